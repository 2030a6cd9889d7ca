// mkdebfont OUT.cpp [FONT.ttf]: rasterises the debug text font (characters 0x21 to 0x7F, one bit
// a pixel) into one IA8 TPL picture, sampled nearest, and its glyph table (left, top, width,
// height in texels), written as C++ source.
// mkdebfont --small TEX CUT [FONT.ttf]: the game's small font for the disc: the same glyphs at the
// same places (the boot loads it into the texture page the debug text draws from, so both agree)
// with 16 small icons below them, as an indexed KVTX and its cut table (16-byte little-endian
// records: entries 0-94 the characters 0x21-0x7F, 95-96 empty, 97-112 the icons).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/lib/tex_format.h"

namespace {

const char* kDefaultFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

constexpr int kPixels = 12;            // glyph height asked of the rasteriser
constexpr int kCellW = 8, kCellH = 14;  // room per glyph in the picture
constexpr int kCols = 16, kRows = 6;    // 96 cells for 95 glyphs
constexpr int kBaseline = 11;           // row of the baseline inside a cell
constexpr int kLineH = 13;              // glyph height in the table: the text's line pitch
constexpr int kFirst = 0x21, kCount = 0x7F - 0x21 + 1;

struct Glyph {
    int left, top, w, h;
};

constexpr int kIcon = 16, kIconRows = 2;  // small-font icons: 16 x 16 cells, 8 a row

void put16(std::vector<uint8_t>& v, int x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// The small font's icons: a coloured disc with a light rim; icon n's colour steps round the hue.
void drawIcons(texfmt::Image& img, int top) {
    static const uint32_t colours[8] = {0xFFD03030, 0xFF3060D0, 0xFF30A040, 0xFFE0C020,
                                        0xFF9040C0, 0xFFF08020, 0xFF20B0C0, 0xFF808080};
    for (int n = 0; n < 8 * kIconRows; n++) {
        const int cx = (n % 8) * kIcon, cy = top + (n / 8) * kIcon;
        for (int y = 0; y < kIcon; y++)
            for (int x = 0; x < kIcon; x++) {
                const int dx = 2 * x - (kIcon - 1), dy = 2 * y - (kIcon - 1), d = dx * dx + dy * dy;
                const int r = kIcon - 2;
                if (d > r * r) continue;
                img.at(cx + x, cy + y) = d > (r - 3) * (r - 3) ? 0xFFF0F0F0 : colours[(n + n / 8) % 8];
            }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool small = argc >= 2 && std::strcmp(argv[1], "--small") == 0;
    if (small ? (argc != 4 && argc != 5) : (argc != 2 && argc != 3)) {
        std::fprintf(stderr, "usage: mkdebfont OUT.cpp [FONT.ttf] | mkdebfont --small TEX CUT [FONT.ttf]\n");
        return 2;
    }
    const int ttfArg = small ? 4 : 2;
    const char* ttf = argc > ttfArg ? argv[ttfArg] : kDefaultFont;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, ttf, 0, &face)) {
        std::fprintf(stderr, "mkdebfont: cannot open font %s\n", ttf);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, kPixels);

    texfmt::Image img;
    img.w = kCols * kCellW;
    img.h = small ? 128 : kRows * kCellH;
    img.argb.assign(size_t(img.w) * img.h, 0x00FFFFFF);  // white, transparent
    Glyph glyphs[kCount];
    for (int i = 0; i < kCount; i++) {
        const int cx = (i % kCols) * kCellW, cy = (i / kCols) * kCellH;
        int advance = kPixels / 2;
        const int ch = kFirst + i;
        // 0x7F has no picture in the font: it shows as an empty box.
        if (ch == 0x7F) {
            for (int x = 0; x < advance - 1; x++)
                img.at(cx + x, cy + 2) = img.at(cx + x, cy + kBaseline - 1) = 0xFFFFFFFF;
            for (int y = 2; y < kBaseline; y++) img.at(cx, cy + y) = img.at(cx + advance - 2, cy + y) = 0xFFFFFFFF;
        } else if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_GlyphSlot g = face->glyph;
            advance = int(g->advance.x >> 6);
            for (unsigned r = 0; r < g->bitmap.rows; r++)
                for (unsigned c = 0; c < g->bitmap.width; c++) {
                    const int x = cx + g->bitmap_left + int(c), y = cy + kBaseline - g->bitmap_top + int(r);
                    if (x < cx || x >= cx + kCellW || y < cy || y >= cy + kCellH) continue;
                    // One bit a pixel: crisp strokes, since the text is drawn at nearly its own size.
                    const unsigned char bits = g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c / 8];
                    if (bits & (0x80 >> (c % 8))) img.at(x, y) = 0xFFFFFFFF;
                }
        } else {
            std::fprintf(stderr, "mkdebfont: no glyph for 0x%02X\n", ch);
            return 1;
        }
        if (advance < 1 || advance > kCellW) advance = kPixels / 2;
        glyphs[i] = Glyph{cx, cy, advance, kLineH};
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    std::string err;
    if (small) {
        drawIcons(img, kRows * kCellH);
        const std::vector<uint8_t> tex = texfmt::makeKvtx(img, texfmt::Kvtx::FS, &err);
        std::vector<uint8_t> cut;
        auto rec = [&](int u, int v, int w, int h) {
            put16(cut, u), put16(cut, v), put16(cut, w), put16(cut, h), put16(cut, 0), put16(cut, 0);
            for (int b = 0; b < 4; b++) cut.push_back(0x80);
        };
        // A character's cut is two texels wider than its advance: the renderer draws width - 2.
        for (int i = 0; i < kCount; i++) rec(glyphs[i].left, glyphs[i].top, std::min(glyphs[i].w + 2, kCellW), kLineH);
        rec(0, 0, 0, 0), rec(0, 0, 0, 0);
        for (int n = 0; n < 8 * kIconRows; n++) rec((n % 8) * kIcon, kRows * kCellH + (n / 8) * kIcon, kIcon, kIcon);
        FILE* t = tex.empty() ? nullptr : std::fopen(argv[2], "wb");
        FILE* c = t ? std::fopen(argv[3], "wb") : nullptr;
        bool ok = t && c && std::fwrite(tex.data(), 1, tex.size(), t) == tex.size() &&
                  std::fwrite(cut.data(), 1, cut.size(), c) == cut.size();
        if (t) ok = std::fclose(t) == 0 && ok;
        if (c) ok = std::fclose(c) == 0 && ok;
        if (!ok) std::fprintf(stderr, "mkdebfont: cannot write the small font %s\n", err.c_str());
        return ok ? 0 : 1;
    }
    texfmt::TplParams nearest;
    nearest.minFilter = nearest.magFilter = 0;
    const std::vector<uint8_t> tpl = texfmt::makeTpl(img, texfmt::IA8, nearest, &err);
    if (tpl.empty()) {
        std::fprintf(stderr, "mkdebfont: %s\n", err.c_str());
        return 1;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by mkdebfont at build time.\n#include \"library/wii_debug.h\"\n\n");
    std::fprintf(f, "alignas(32) const u8 g_debFontTpl[] = {");
    for (size_t i = 0; i < tpl.size(); i++) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n", tpl[i]);
    std::fprintf(f, "\n};\nconst u32 g_debFontTplSize = %zu;\n", tpl.size());
    std::fprintf(f, "const KLV_DEBFONT_GLYPH g_debFontGlyph[%d] = {", kCount);
    for (int i = 0; i < kCount; i++)
        std::fprintf(f, "%s{%d, %d, %d, %d},", i % 6 ? " " : "\n", glyphs[i].left, glyphs[i].top, glyphs[i].w,
                     glyphs[i].h);
    std::fprintf(f, "\n};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
