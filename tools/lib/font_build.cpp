// Font file builder over FreeType.
#include "tools/lib/font_build.h"

#include <cstring>
#include <iconv.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/mess.h"
#include "platform/endian.h"
#include "tools/lib/klv_pack.h"

// Turns glyph indexes into Unicode characters, draws each with FreeType into a 4-bit cell, and
// packs the cells behind an offset table. fontBuild drives it, asking fontGlyphChar for the
// character and FontRaster for its pixels, so open must have succeeded for real glyphs to appear.
// Characters without a glyph become blank cells.
u32 sjisToUnicode(u16 sjis) {
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == (iconv_t)-1) return 0;
    char in[2] = {char(sjis >> 8), char(sjis & 0xFF)};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || ol != 4) return 0;
    return get_le32(out);
}

u32 fontGlyphChar(int i) {
    if (i >= 796 && i < 796 + 256) {
        int b = i - 796;
        if (b >= 0x20 && b <= 0x7E) return u32(b);
        // Half-width katakana are contiguous in Unicode: byte 0xB1 gives 0xFF71.
        if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + u32(b - 0xA1);
        return 0;
    }
    if (i >= 1240 && i < 1240 + 77) {
        // The extra kanji sit where the game's renderer looks them up.
        int k = i - 1240;
        return sjisToUnicode(u16(u8(jis2list[2 * k]) << 8 | u8(jis2list[2 * k + 1])));
    }
    int row = i / 94 + 1, cell = i % 94 + 1;
    // JIS row and cell to Shift-JIS.
    int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
    // Odd rows take the lower trail bytes and skip 0x7F from cell 64 on; even rows start at 0x9F.
    // Index 1410 is row 16, cell 1, giving 0x889F.
    int trail = (row & 1) ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
    return sjisToUnicode(u16(lead << 8 | trail));
}

FontRaster::~FontRaster() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

bool FontRaster::open(const std::string& ttf, std::string* err) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        *err = "FreeType cannot start";
        return false;
    }
    // Stored before the face is opened, so the destructor frees the library even when that fails.
    lib_ = lib;
    FT_Face face;
    if (FT_New_Face(lib, ttf.c_str(), 0, &face)) {
        *err = "cannot open font " + ttf;
        return false;
    }
    face_ = face;
    FT_Set_Pixel_Sizes(face, 0, 22);
    return true;
}

bool FontRaster::cell(u32 ch, u8 out[FONT_CELL_BYTES]) {
    // Cleared before any early return, because fontBuild packs the cell even when this returns
    // false.
    std::memset(out, 0, FONT_CELL_BYTES);
    FT_Face face = static_cast<FT_Face>(face_);
    if (ch == 0 || face == nullptr) return false;
    FT_UInt gi = FT_Get_Char_Index(face, ch);
    if (gi == 0) return false;
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER)) return false;
    FT_GlyphSlot g = face->glyph;
    const int baseline = 20;
    // One-byte characters are narrow and start 6 pixels in instead of 1, nearer the middle of the
    // cell.
    int ox = g->bitmap_left + (ch < 0x100 || (ch >= 0xFF61 && ch <= 0xFF9F) ? 6 : 1);
    int oy = baseline - g->bitmap_top;
    for (unsigned y = 0; y < g->bitmap.rows; y++) {
        for (unsigned x = 0; x < g->bitmap.width; x++) {
            int px = ox + int(x), py = oy + int(y);
            // Pixels outside the cell are cropped, not wrapped into a neighbouring row.
            if (px < 0 || px >= 24 || py < 0 || py >= 25) continue;
            u8 v = g->bitmap.buffer[y * g->bitmap.pitch + x] >> 4;
            u8& b = out[py * 12 + px / 2];
            b = (px & 1) ? u8((b & 0x0F) | v << 4) : u8((b & 0xF0) | v);
        }
    }
    return true;
}

std::vector<u8> fontBuild(FontRaster& r, std::string*) {
    std::vector<u8> head(4 + 4 * FONT_GLYPHS), body;
    put_le32(&head[0], FONT_GLYPHS);
    std::vector<u8> blank;
    for (int i = 0; i < FONT_GLYPHS; i++) {
        u8 c[FONT_CELL_BYTES];
        u32 ch = fontGlyphChar(i);
        bool have = r.cell(ch, c);
        // Offsets count from the file's start, so the table's size is included.
        put_le32(&head[4 + 4 * i], u32(head.size() + body.size()));
        if (!have && !blank.empty()) {
            // Empty cells share one packed glyph.
            put_le32(&head[4 + 4 * i], u32(head.size()) + get_le32(blank.data()));
            continue;
        }
        std::vector<u8> p = klvPack(c, FONT_CELL_BYTES);
        if (!have) {
            // Remembers where in body the first blank glyph starts; later blanks point there.
            blank.resize(4);
            put_le32(blank.data(), u32(body.size()));
        }
        body.insert(body.end(), p.begin(), p.end());
        while (body.size() & 3) body.push_back(0);
    }
    head.insert(head.end(), body.begin(), body.end());
    return head;
}
