// Text renderer: Shift-JIS with '#' control codes, ruby and button icons, drawn glyph by glyph
// from a 200-cell glyph cache filled from the font files.
#include "app/mess.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/draw_log.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_debug.h"
#include "library/klv_melt.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/addr.h"

// Draws message text as sprites and measures it with the same walk. MESSTableSet checks the string
// tables that MESSGet reads, and load_zfont sets up the fonts and the glyph cache, which must be
// done before drawing. disp_zenf steps through a string with its state in zc, passing characters
// to one_byte or two_byte, codes to control and readings to disp_rubi; disp_zen1 takes a glyph's
// cell from search_font and emits it with its outline. A start left of -16000 only measures, as
// the aligning wrappers do before they draw. zc and zen_wk are shared, so calls must not overlap.
MESS_TABLE mess_tbl;
ZEN_WORK zen_wk;
u8* zen_font[2];
u32 zen_font_size[2];
KLV_TEXCUT* zen_rubi_cut;
s32 zen_rubi_num;
KLV_TEXCUT* tcut_help_icon;
s32 tcut_help_icon_num;
s16 zen_help_tex = 10;
KLV_TEXCUT* zen_sfont_cut;
s16 zen_sfont_tex;
s32 zen_sfont_num;
u8 kage_alp_tbl[128];
void (*zen_sprt_capture)(const PRIM_SPR& spr);
void (*zen_text_capture)(const char* text, int x, int y, int layer);

const u8 tcut_MenuHelpIcon[46] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16,
                                  18, 19, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35,
                                  37, 38, 39, 40, 41, 42, 43, 53, 54, 55, 56, 57, 58, 59};

// The extra kanji in Shift-JIS; character k has the glyph code 0x200 + k.
static const u16 jis2codes[77] = {
    0xE54B, 0xE54E, 0x9C61, 0xE34A, 0xE7B2, 0x9BD4, 0xE05F, 0xE3C4, 0xE7B3, 0xE056, 0xE0A3, 0xEEE0, 0x9AD4,
    0x9DE3, 0xE49D, 0x9E8A, 0xED95, 0x9B49, 0x9B8F, 0xE555, 0x996A, 0xE256, 0xE944, 0xE282, 0xE3A9, 0xE978,
    0xE8F5, 0xE359, 0x99EA, 0xE0F8, 0x9BF1, 0x9BB3, 0x9CDF, 0xE442, 0x9AD0, 0x9FB9, 0xE34F, 0x9F7E, 0xE183,
    0xE6C8, 0x9A6B, 0xE1BF, 0x9ABD, 0xE485, 0x9C70, 0x9C6A, 0xE36B, 0x9AF8, 0x99E8, 0xE7B0, 0x9947, 0x997B,
    0xE7AF, 0xE748, 0xE669, 0x9A6E, 0x9FB5, 0x9CB1, 0x9FAD, 0x9E58, 0x9E48, 0x9E42, 0x9F54, 0xE290, 0xE2AD,
    0xE187, 0x9D66, 0x9CC9, 0xE690, 0x998B, 0x9980, 0x9B93, 0x98A5, 0x9F4E, 0xE04E, 0xE4BB, 0xE1C1};

const char jis2list[] =
    "\xE5\x4B\xE5\x4E\x9C\x61\xE3\x4A\xE7\xB2\x9B\xD4\xE0\x5F\xE3\xC4\xE7\xB3\xE0\x56\xE0\xA3\xEE\xE0\x9A\xD4"
    "\x9D\xE3\xE4\x9D\x9E\x8A\xED\x95\x9B\x49\x9B\x8F\xE5\x55\x99\x6A\xE2\x56\xE9\x44\xE2\x82\xE3\xA9\xE9\x78"
    "\xE8\xF5\xE3\x59\x99\xEA\xE0\xF8\x9B\xF1\x9B\xB3\x9C\xDF\xE4\x42\x9A\xD0\x9F\xB9\xE3\x4F\x9F\x7E\xE1\x83"
    "\xE6\xC8\x9A\x6B\xE1\xBF\x9A\xBD\xE4\x85\x9C\x70\x9C\x6A\xE3\x6B\x9A\xF8\x99\xE8\xE7\xB0\x99\x47\x99\x7B"
    "\xE7\xAF\xE7\x48\xE6\x69\x9A\x6E\x9F\xB5\x9C\xB1\x9F\xAD\x9E\x58\x9E\x48\x9E\x42\x9F\x54\xE2\x90\xE2\xAD"
    "\xE1\x87\x9D\x66\x9C\xC9\xE6\x90\x99\x8B\x99\x80\x9B\x93\x98\xA5\x9F\x4E\xE0\x4E\xE4\xBB\xE1\xC1";

// Two-byte codes of the ASCII characters 0x20 to 0x7D, indexed by character minus 0x20: 'A' (0x41)
// is entry 33, 0x8260. There is no entry for 0x7E, so callers test the range first.
const u16 zen_code_tbl[94] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C,
    0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147,
    0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268,
    0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285,
    0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170};

// Gives an empty string, not null, for a table number, index or address out of range, so the
// result can be drawn as it is. The first return also keeps a bad t from reaching the blk_size
// lookup.
const char* MESSGet(int t, int n) {
    const be<u32>* tbl = t == 2 ? mess_tbl.ex : (t == 0 || t == 1) ? mess_tbl.tbl[t] : nullptr;
    s32 num = t == 2 ? mess_tbl.ex_num : (t == 0 || t == 1) ? mess_tbl.num[t] : 0;
    if (tbl == nullptr || n < 0 || n >= num) return "";
    u32 a = tbl[n].get();
    if (mess_tbl.blk_size[t] != 0) {
        u32 b = klvAddr(mess_tbl.blk[t]);
        if (a < b || a - b >= mess_tbl.blk_size[t]) return "";
    }
    drawLogFetched(t, n, klvPtr<const char>(a));
    return klvPtr<const char>(a);
}

void MESSTableSet(int t, const u8* blk, u32 size, int section, int flab) {
    if (t < 0 || t > 2) return;
    // A container without the section would have its section words read from whatever follows.
    if (size < 12 || section < 0 || u32(section) >= get_be32(blk) || 20 + 8 * u64(section) > size)
        app_err_prt("message table broken : file=%d no section %d\n", flab, section);
    // The directory starts at byte 12 with 8 bytes per section, so section 2 has its words at byte
    // 28 and needs a block of at least 36 bytes. The table and string words are addresses by now,
    // not offsets, hence the comparison with the block's own address.
    const u32 b = klvAddr(blk);
    const u32 at = get_be32(blk + 12 + 8 * section), num = DCCount(blk, section);
    if (at < b || at - b > size || (at & 3) != 0 || num > (size - (at - b)) / 4)
        app_err_prt("message table broken : file=%d section %d\n", flab, section);
    const be<u32>* tbl = klvPtr<const be<u32>>(at);
    // A string word left out of the relocation list still holds an offset, not an address.
    for (u32 i = 0; i < num; i++) {
        const u32 a = tbl[i].get();
        if (a < b || a - b >= size || std::memchr(blk + (a - b), 0, size - (a - b)) == nullptr)
            app_err_prt("message table broken : file=%d entry=%u\n", flab, i);
    }
    if (t == 2) {
        mess_tbl.ex = tbl;
        mess_tbl.ex_num = s32(num);
    } else {
        mess_tbl.tbl[t] = tbl;
        mess_tbl.num[t] = s32(num);
    }
    mess_tbl.blk[t] = blk;
    mess_tbl.blk_size[t] = size;
}

// ---- Set-up ----

namespace {

constexpr u32 OUTLINE_NONE = 0xF0F0F0;

// Colour numbers come from message text: a word outside the block reads as 0.
s32 param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

u8* load_font_file(int flab, u32* bytes) {
    cFile f(1);
    // The font is unpacked straight to the next free place of the work pool, and MEMAlloc claims
    // that place only afterwards. No other pool allocation may come in between, or it would share
    // the font's memory.
    u8* at = klvPtr<u8>(gwork_align(32));
    f.Load(flab, true);
    u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    s32 rest = gwork_rest();
    // size + 32 would wrap for sizes near 4 GiB and let the font unpack past the pool.
    if (rest < 32 || size > u32(rest) - 32) app_err_prt("font gwork ovr : file=%d\n", flab);
    f.Unpack(at);
    zen_font_check(at, size, flab);
    MEMAlloc(size + 32, 32, MEMAREA_GWORK, 29);
    *bytes = size;
    return at;
}

}  // namespace

// The glyph table must lie inside the file and every glyph start in it. Each glyph's stream is
// checked where it is unpacked into the cache (search_font): unpacking all of them here as well
// doubled the boot's time.
void zen_font_check(const u8* font, u32 size, int flab) {
    // The file begins with a little-endian count and that many 4-byte offsets. Dividing the space
    // instead of multiplying n keeps a huge count from wrapping: a file of 100 bytes has room for
    // at most 24 offsets.
    u32 n = size < 4 ? 0 : get_le32(font);
    if (size < 4 || n > (size - 4) / 4) app_err_prt("font file broken : file=%d\n", flab);
    for (u32 i = 0; i < n; i++) {
        if (get_le32(font + 4 + 4 * i) >= size) app_err_prt("font file broken : file=%d glyph=%d\n", flab, int(i));
    }
}

// 0xFFFF stands for no character, and age 0 makes a cell the first to be given away, so afterwards
// the cells fill from 0 upwards. The arrays may still be null here.
void zen_cache_clear() {
    for (int i = 0; i < ZEN_CELLS; i++) {
        if (zen_wk.code) zen_wk.code[i] = 0xFFFF;
        if (zen_wk.age) zen_wk.age[i] = 0;
        if (zen_wk.fset) zen_wk.fset[i] = 0;
    }
}

void load_zfont() {
    std::memset(&zen_wk, 0, sizeof zen_wk);
    zen_wk.ot = ZEN_LAYER_DEFAULT;
    klvFontCodeSet(0x4D8, 0x33C, 0x23C);
    zen_font[0] = load_font_file(30001, &zen_font_size[0]);
    zen_font[1] = load_font_file(30002, &zen_font_size[1]);
    TEXLoad(30009, ZEN_RUBI_TEX);
    zen_rubi_num = TCLoad(30010, &zen_rubi_cut, nullptr);
    zen_wk.code = static_cast<u16*>(MEMAlloc(400, 16, MEMAREA_GWORK, 29));
    zen_wk.age = static_cast<u8*>(MEMAlloc(200, 16, MEMAREA_GWORK, 29));
    zen_wk.fset = static_cast<s8*>(MEMAlloc(200, 16, MEMAREA_GWORK, 29));
    u32 pal[256];
    // Only the low four bits of the index count. Times 0x11 they become the alpha (5 gives 0x55,
    // 15 gives 0xFF) over white, so the sprite's colour tints the glyph.
    for (int i = 0; i < 256; i++) pal[i] = u32((i % 16) * 0x11) << 24 | 0xFFFFFF;
    for (int t = 0; t < 2; t++) {
        u8* at = klvPtr<u8>(gwork_align(64));
        s32 rest = gwork_rest();
        u8* end = klvTexOpen(nullptr, ZEN_TEX_SLOT + t, at, rest < 0 ? 0 : u32(rest));
        gwork_add(u32(end - at), 4);
        klvTexChgPal(ZEN_TEX_SLOT + t, 0, 256, pal);
        klvTexSetTrns(ZEN_TEX_SLOT + t, 2);
    }
    zen_cache_clear();
    for (int a = 0; a < 128; a++) {
        // Outline alpha for a text alpha below 128, on a curve that lags behind it: 0 gives 0, 64
        // gives 38 and 96 gives 64.
        int v = 128 - int(128.0 * std::sqrt(1.0 - a / 128.0));
        kage_alp_tbl[a] = u8(v < 0 ? 0 : v > 128 ? 128 : v);
    }
}

// ---- Settings of the next call ----

void ZENSetOT(int layer) { zen_wk.ot = layer; }
void ZENSetBtnHelpUser(int user) { zen_wk.btn_user = user; }
// Replaces the start colour until the next call that draws; a measuring call leaves it on. The
// fade of ZENSetCAlpha is not ended by drawing and stays until ZENResCAlpha.
void ZENSetCArgb(u32 argb) {
    zen_wk.fix_on = 1;
    zen_wk.fix_col = argb;
}
void ZENResCArgb() { zen_wk.fix_on = 0; }
void ZENSetCAlpha(u8 alpha) {
    zen_wk.fade_alpha = alpha;
    zen_wk.fade_on = 1;
}
void ZENResCAlpha() { zen_wk.fade_on = 0; }
int isZENRubiMode() { return zen_wk.rubi_used; }

// ---- Glyphs ----

namespace {

void put_sprt(PRIM_SPR& s, bool batched) {
    if (zen_sprt_capture) zen_sprt_capture(s);
    if (batched) {
        klvSetSprtM(&s);
    } else {
        klvSetSprt(&s);
    }
}

}  // namespace

// Finds the cache cell of a character, by code and font set together, and gives its texture slot
// and texel position. On a miss the cell with the lowest age is reused, the lowest index on a tie.
// Ages drop by 1 only on misses and stop at 0, while a hit or a new glyph gets 255.
void search_font(int code, int* texture, int* u, int* v) {
    int cell = 0;
    bool miss = false;
    if (zen_wk.code != nullptr) {
        cell = -1;
        for (int i = 0; i < ZEN_CELLS; i++) {
            if (zen_wk.code[i] == u16(code) && zen_wk.fset[i] == zen_wk.font) {
                cell = i;
                zen_wk.age[i] = 255;
                break;
            }
        }
        if (cell < 0) {
            miss = true;
            cell = 0;
            for (int i = 1; i < ZEN_CELLS; i++)
                if (zen_wk.age[i] < zen_wk.age[cell]) cell = i;
            for (int i = 0; i < ZEN_CELLS; i++)
                if (zen_wk.age[i] != 0) zen_wk.age[i]--;
            zen_wk.code[cell] = u16(code);
            zen_wk.age[cell] = 255;
            zen_wk.fset[cell] = zen_wk.font;
        }
    }
    // A texture holds 100 cells, 10 to a row, of 24 by 25 texels: cell 137 is in the second
    // texture at column 7, row 3, which is u 168, v 75.
    int slot = ZEN_TEX_SLOT + cell / 100, k = cell % 100;
    *texture = slot;
    *u = (k % 10) * 24;
    *v = (k / 10) * 25;
    const int set = zen_wk.font == 1 ? 1 : 0;
    u8* font = zen_font[set];
    if (miss && font != nullptr && klvIsTexEnable(slot)) {
        u8 img[12 * 25];
        std::memset(img, 0, sizeof img);
        // A glyph smaller than a cell would be drawn with a part missing: the file is broken. A font
        // with neither the code nor the fallback glyph leaves the cell blank.
        const u32 got = klvFontGet(font, zen_font_size[set], code, img);
        if (got != 0 && got != sizeof img)
            app_err_prt("font file broken : file=%d code=0x%x\n", 30001 + set, code);
        klvTexChgImg4(slot, *u, *v, 24, 25, img);
        app_wk.tex_trns[slot - ZEN_TEX_SLOT] = 1;
    }
}

namespace {

struct Off {
    s8 dx, dy;
};

// Fills o with the pixel offsets of the outline copies and returns their number; a mode not
// listed, such as 0, gives none. Modes 6 and 10 give 24 (four rings of 6, and a 5 by 5 square
// without its centre), which is exactly the size of the caller's array, so a larger mode needs a
// larger array.
int outline_offsets(int mode, Off* o) {
    int n = 0;
    switch (mode) {
    case 1:
    case 8: o[n++] = {1, 1}; break;
    case 2:
        o[n++] = {1, 1};
        o[n++] = {-1, -1};
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        for (int k = 1; k <= mode - 2; k++) {
            o[n++] = {s8(k), s8(k)};
            o[n++] = {s8(-k), s8(-k)};
            o[n++] = {s8(-k), s8(k)};
            o[n++] = {s8(k), s8(-k)};
            if (mode >= 4) {
                o[n++] = {0, s8(-k)};
                o[n++] = {0, s8(k)};
            }
        }
        break;
    case 9:
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (dx || dy) o[n++] = {s8(dx), s8(dy)};
        break;
    case 10:
        for (int dy = -2; dy <= 2; dy++)
            for (int dx = -2; dx <= 2; dx++)
                if (dx || dy) o[n++] = {s8(dx), s8(dy)};
        break;
    case 11:
        for (int dy = -2; dy <= 2; dy += 2)
            for (int dx = -2; dx <= 2; dx += 2)
                if (dx || dy) o[n++] = {s8(dx), s8(dy)};
        break;
    default: break;
    }
    return n;
}

}  // namespace

// Places are in 1/16 pixel and scales per mille: at 1000 a glyph is 352 by 384, that is 22 by 24
// pixels. A plain ASCII code is swapped for its two-byte form and squeezed to 10/16 of the width;
// in hankaku mode one_byte adds 0x100 to the code, which gets it past this.
void disp_zen1(int code, int x, int y, int hs, int vs, u32 colour, u32 ecolour) {
    if (x < -16000) return;
    if (code < 0x100 && code >= 0x20 && code <= 0x7D) {
        code = zen_code_tbl[code - 0x20];
        hs = hs * 10 / 16;
    }
    // Moves by whole pixels, since the division comes before the times 16: 8 pixels at hs 1000,
    // but 5 for an ASCII '.', whose hs has become 625.
    if (code == 0x8144) x += 8 * hs / 1000 * 16;
    int tex, u, v;
    search_font(code, &tex, &u, &v);
    PRIM_SPR s{};
    s.attr = SPR_SEMI1 | SPR_SUBPIXEL | 0x20;
    s.tex = s16(tex);
    s.layer = s16(zen_wk.ot);
    s.col = colour;
    s.pos[0][0] = s16(x);
    s.pos[0][1] = s16(y);
    s.pos[1][0] = s16(352 * hs / 1000);
    s.pos[1][1] = s16(384 * vs / 1000);
    s.uv[0][0] = s16(u * 16 + 8);
    s.uv[0][1] = s16(v * 16 + 8);
    s.uv[1][0] = 24 * 16;
    s.uv[1][1] = 25 * 16;
    put_sprt(s, true);
    if (ecolour == OUTLINE_NONE) return;  // all 32 bits: 0xF0F0F0 with an alpha is drawn
    u32 ta = colour >> 24, ea;
    // Mode 8 uses the outline colour's own alpha, or the text's when that is 0. The other modes
    // look up text alphas below 128 in kage_alp_tbl, so a text at 64 gets an outline at 38.
    if (zen_wk.mode == 8) {
        ea = (ecolour >> 24) ? (ecolour >> 24) : ta;
    } else {
        ea = ta < 128 ? kage_alp_tbl[ta] : ta;
    }
    Off o[24];
    int n = outline_offsets(zen_wk.mode, o);
    s.col = ea << 24 | (ecolour & 0xFFFFFF);
    for (int i = 0; i < n; i++) {
        s.pos[0][0] = s16(x + o[i].dx * 16);
        s.pos[0][1] = s16(y + o[i].dy * 16);
        put_sprt(s, true);
    }
}

// ---- Button icons ----

namespace {

struct IconPics {
    s8 n;
    s8 pic[2];
};

// Pictures of icons 80-100 by controller type (89 is no icon).
const IconPics icon_tbl[21][3] = {
    {{1, {18}}, {2, {18, 39}}, {2, {18, 25}}},  // 80
    {{1, {19}}, {2, {40, 19}}, {2, {26, 19}}},  // 81
    {{1, {20}}, {1, {41}}, {1, {27}}},          // 82
    {{1, {3}}, {1, {0}}, {1, {8}}},             // 83
    {{1, {2}}, {1, {1}}, {1, {9}}},             // 84
    {{1, {5}}, {1, {5}}, {1, {5}}},             // 85
    {{1, {4}}, {1, {4}}, {1, {4}}},             // 86
    {{1, {0}}, {1, {16}}, {1, {10}}},           // 87
    {{1, {1}}, {1, {17}}, {1, {11}}},           // 88
    {{0, {}}, {0, {}}, {0, {}}},                // 89
    {{1, {0}}, {1, {16}}, {1, {10}}},           // 90
    {{1, {2}}, {1, {1}}, {1, {11}}},            // 91
    {{1, {3}}, {1, {0}}, {1, {9}}},             // 92
    {{1, {3}}, {1, {0}}, {1, {9}}},             // 93
    {{1, {3}}, {1, {0}}, {1, {9}}},             // 94
    {{1, {3}}, {1, {0}}, {1, {9}}},             // 95
    {{1, {18}}, {1, {25}}, {1, {25}}},          // 96
    {{1, {2}}, {1, {1}}, {1, {11}}},            // 97
    {{1, {3}}, {1, {0}}, {1, {9}}},             // 98
    {{1, {39}}, {1, {39}}, {1, {39}}},          // 99
    {{1, {41}}, {1, {41}}, {1, {41}}},          // 100
};

// The result picks one of the three columns of icon_tbl, so it has to be 0 to 2. An unknown user,
// a negative type or an extension beyond that range gives column 0.
int icon_contype(int user) {
    if (user < 0 || user > 3 || app_wk.user_contype[user] < 0) return 0;
    int t = wiiConGetExtension(user);
    return (t < 0 || t > 2) ? 0 : t;
}

}  // namespace

// Draws an icon and returns its width in 1/16 pixel, or 0 for a number without pictures. Numbers 0
// to 45 name a picture directly; 80 to 100 depend on the controller of zen_wk.btn_user and may
// take two pictures, set side by side.
int disp_MenuHelpIcon(int icon, int x, int y, int alpha, int scale) {
    IconPics p{};
    if (icon >= 0 && icon <= 45) {
        p.n = 1;
        p.pic[0] = s8(icon);
    } else if (icon >= 80 && icon <= 100) {
        p = icon_tbl[icon - 80][icon_contype(zen_wk.btn_user)];
    }
    // The cut table comes from the disc with its count: pictures beyond it are not drawn.
    if (p.n == 0 || tcut_help_icon == nullptr || tcut_help_icon_num < 1) return 0;
    int adv = 0;
    const KLV_TEXCUT* cut0 = &tcut_help_icon[0];
    for (int i = 0; i < p.n; i++) {
        const int cut = tcut_MenuHelpIcon[int(p.pic[i])];
        if (cut >= tcut_help_icon_num) continue;
        const KLV_TEXCUT* c = &tcut_help_icon[cut];
        int w = c->w, h = c->h;
        if (x + adv < -16000) {
            adv += int(s64(w) * 16 * scale / 1000);
            continue;
        }
        PRIM_SPR s{};
        s.attr = SPR_SEMI1 | SPR_SUBPIXEL | 0x20;
        s.tex = zen_help_tex;
        s.layer = s16(zen_wk.ot);
        s.col = u32(alpha) << 24 | 0x808080;
        set_uv_to_prm(&s, c->u, c->v, w, h, 0);
        int px = x + adv, py = y - (cut0->h * 16 - 384) / 2;
        if (scale == 1000) {
            s.pos[0][0] = s16(px);
            s.pos[0][1] = s16(py);
            s.pos[1][0] = s16(w * 16);
            s.pos[1][1] = s16(h * 16);
            adv += w * 16;
        } else {
            set_prim_scale(&s, px, py, w * 16, h * 16, scale / 10);
            s.pos[0][1] = s16(s.pos[0][1] - (((h - s64(h) * scale / 1000) * 16) / 2 - 32));
            adv += s.pos[1][0] + 192 * scale / 1000;
        }
        put_sprt(s, false);
    }
    return adv;
}

// ---- The renderer ----

namespace {

struct ZenCtx {
    const char* p;
    // All in 1/16 pixel: the current place, the line start lsx, the width lw of the current line
    // and the widest line wmax.
    int x, y, lsx, lw, wmax;
    u32 col, prev, ecol;
    // Per mille: sh for two-byte widths, sa for one-byte widths, sv for heights, iscale for icons.
    // scale stays as the call gave it.
    int sh, sa, sv, iscale, scale;
    int pitch;      // line pitch, pixels
    int fixp;       // fixed pitch, pixels (0 proportional)
    int raise;      // pixels
    int base_ofs;   // 1/16 pixel
    bool nobreak, zenkaku, hankaku, narrow;
    s8 fmode_saved;
    bool fmode_set;
    // ruby
    bool rubi_open;
    int rbx, rby, rbw;
    int rxo, ryo, rpal;
};
ZenCtx zc;

// Numbers from message text are computed wide and kept within ranges whose later products and
// sums fit an int: scales (per mille) up to 100 times, sizes and offsets (pixels) to 2^20, places
// (1/16 pixel) to 2^28.
constexpr s64 kScaleMax = 100000, kDimMax = 1 << 20, kPosMax = 1 << 28;
int clamp_to(s64 v, s64 lim) { return int(v < -lim ? -lim : v > lim ? lim : v); }
int add_pos(int a, s64 b) { return clamp_to(s64(a) + b, kPosMax); }

// -16000 is 1000 pixels left of the origin, in 1/16 pixel. The test looks at the current place,
// not the starting one, so a measuring start has to be far enough left for the text's whole width.
bool measuring() { return zc.x < -16000; }

u32 text_colour() {
    u32 c = zc.col;
    // A fade of 128 leaves the alpha as it is; 64 turns 0x80 into 0x40. zc.col itself stays
    // unfaded, so the factor is applied just once.
    if (zen_wk.fade_on) c = ((c >> 24) * zen_wk.fade_alpha / 128) << 24 | (c & 0xFFFFFF);
    return c;
}

// Decimal number with an optional '-'; without digits it is 0. Never reads past the terminator.
int read_dec() {
    bool neg = false;
    const char* q = zc.p;
    if (*q == '-') {
        neg = true;
        q++;
    }
    long v = 0;
    while (*q >= '0' && *q <= '9') {
        // Digits beyond this limit are read but not counted, so the result stays at or below
        // 999999999 and fits an int.
        if (v < 100000000) v = v * 10 + (*q - '0');
        q++;
    }
    zc.p = q;
    return int(neg ? -v : v);
}

int hexdig(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One hex digit per channel, each becoming the high half of its byte, alpha first: 8F00 gives
// 0x80F00000. With three digits, or a 0 in front, the alpha becomes 0x80, so F00 gives the same
// colour. Digits after the fourth are skipped.
u32 read_colour() {
    u32 v = 0;
    int d;
    for (int i = 0; (d = hexdig(*zc.p)) >= 0; i++, zc.p++)
        if (i < 4) v = v * 256 + u32(d) * 16;
    if (v < 0x1000000) v |= 0x80000000u;
    return v;
}

// The finished line's width goes into wmax before lw starts again; the last line, which has no
// break, is taken in at the end of disp_zenf. The new line starts at lsx, which #X can move.
void line_break() {
    if (zc.nobreak) return;
    if (zc.lw > zc.wmax) zc.wmax = zc.lw;
    zc.y = add_pos(zc.y, s64(zc.pitch) * 16);
    zc.x = zc.lsx;
    zc.lw = 0;
}

void advance(int a) {
    zc.x = add_pos(zc.x, a);
    zc.lw = add_pos(zc.lw, a);
    if (zc.rubi_open) zc.rbw = add_pos(zc.rbw, a);
}

void set_colour(u32 c) {
    zc.prev = zc.col;
    zc.col = c;
}

// Codes above 0x9872 are looked for among the extra kanji; one not found there keeps its code. The
// wide space 0x8140 draws nothing but still advances, and 0x8141 and 0x8142 are set 4 pixels right
// and 2 up.
void two_byte(int code) {
    if (code > 0x9872) {
        for (int k = 0; k < 77; k++)
            if (jis2codes[k] == code) {
                code = 0x200 + k;
                break;
            }
    }
    if (code != 0x8140) {
        int dx = 0, dy = 0;
        if (code == 0x8141 || code == 0x8142) {
            dx = 4 * 16;
            dy = -2 * 16;
        }
        disp_zen1(code, zc.x + dx, zc.y - zc.raise * 16 + dy, zc.sh, zc.sv, text_colour(), zc.ecol);
    }
    advance(zc.fixp ? zc.fixp * 16 : 352 * zc.sh / 1000);
}

// A one-byte character advances half as far as a two-byte one, 11 pixels against 22 at scale 1000.
// Narrow mode changes only the glyph: it gets 70 per cent of the width and moves right by 52
// sixteenths at sa 1000 to stay centred, with the advance unchanged.
void one_byte(int c) {
    if (c != ' ') {
        int sa = zc.sa, dx = 0;
        if (zc.narrow) {
            sa = zc.sa * 7 / 10;
            dx = int((zc.sa - zc.sa * 0.7) * 352 / 1000 / 2);
        }
        disp_zen1(zc.hankaku ? c + 0x100 : c, zc.x + dx, zc.y - zc.raise * 16 + zc.base_ofs, sa, zc.sv,
                  text_colour(), zc.ecol);
    }
    advance(zc.fixp ? zc.fixp * 16 / 2 : zc.sa * 352 / 1000 / 2);
}

// The #Rz/#Ru scale times the game parameter block's word (per mille; 0 gives no ruby).
int rubi_scale(int s, int byteOfs) { return clamp_to(s64(s) * param_word(byteOfs / 4) / 1000, kScaleMax); }

// A scale in per cent of the text's own.
int scaled(int n) { return clamp_to(s64(zc.scale) * n / 100, kScaleMax); }

void scale_all(int n) {
    // The percentage applies to the call's scale, not the current one, so codes do not multiply:
    // #z50 twice in a text of scale 1000 leaves 500. The line pitch stays as it was.
    zc.sh = zc.sa = zc.sv = scaled(n);
    zc.base_ofs = int((2 * (24 * s64(zc.scale) / 1000 - (384 * s64(zc.sa) / 1000))) / 3);
}

// Carries out the code after a '#'. At the end of the text it returns without moving on, so that
// disp_zenf still sees the terminator. A number runs as far as its digits go, so #= has to stand
// before a digit that is to be shown: #x20#=5 shows a 5.
void control() {
    char c = *zc.p;
    if (c == 0) return;
    zc.p++;
    int n;
    switch (c) {
    case '#': one_byte('#'); break;
    case 'n':
    case 'N': line_break(); break;
    case 'v': zc.nobreak = true; break;
    case 'X': zc.lsx = zc.x; break;
    case 'W':
        if (!klvwk.wide && !measuring()) {
            zc.lsx -= 106 * 16;
            zc.x = zc.lsx;
        }
        break;
    // Moves only the place, not the line width, so such a shift is not part of the width that is
    // returned.
    case 'o': {
        char a = *zc.p;
        if (a == 0) break;
        zc.p++;
        if (a == 'x') {
            zc.x = add_pos(zc.x, s64(read_dec()) * 16);
        } else if (a == 'y') {
            zc.y = add_pos(zc.y, s64(read_dec()) * 16);
        }
        break;
    }
    case 'x': zc.fixp = clamp_to(read_dec(), kDimMax); break;
    // #y scales the whole pitch, while #Y adds a fixed gap to the scaled line height: at sv 500,
    // #y30 gives 15 pixels and #Y4 gives 12 + 4 = 16.
    case 'y': zc.pitch = clamp_to(s64(read_dec()) * zc.sv / 1000, kDimMax); break;
    case 'Y': zc.pitch = clamp_to(24 * s64(zc.sv) / 1000 + read_dec(), kDimMax); break;
    case 'e': zc.raise = clamp_to(read_dec(), kDimMax); break;
    case 'E': zc.raise = 0; break;
    case 'z': scale_all(read_dec()); break;
    case 'Z': scale_all(100); break;
    case 'u': zc.sh = zc.sa = scaled(read_dec()); break;
    case 'U': zc.sh = scaled(read_dec()); break;
    case 'S': zc.iscale = clamp_to(s64(read_dec()) * 10, kScaleMax); break;
    case 'c': set_colour(read_colour()); break;
    case 'P': set_colour(u32(param_word(217 + read_dec()))); break;
    case 'M':
        n = read_dec();
        set_colour(u32(param_word(217 + n)));
        zc.ecol = u32(param_word(218 + n));
        zen_wk.mode = 8;
        break;
    case 'C': zc.col = zc.prev; break;
    // A digit f gives 0xF0, so #dfff yields 0xF0F0F0, the value of OUTLINE_NONE, and switches the
    // outline off.
    case 'd': zc.ecol = read_colour() & 0xFFFFFF; break;
    case 'm':
        zc.ecol = 0x808080;
        zen_wk.mode = 8;
        zc.pitch = 24 * zc.sv / 1000 + 2;
        break;
    case 'q': zen_wk.mode = 0; break;
    case 'Q':
        // The number is read even where the mode is then left alone; otherwise its digits would be
        // drawn as text.
        n = read_dec();
        if (!(cur_maph == 1 && cur_mapl == 27)) zen_wk.mode = s8(n);
        break;
    case 'f':
        zc.fmode_saved = zen_wk.mode;
        zc.fmode_set = true;
        zen_wk.mode = 3;
        break;
    case 'T':
        if (zc.fmode_set) zen_wk.mode = zc.fmode_saved;
        zc.fmode_set = false;
        break;
    case 'I':
        // A negative set is treated like any other set beyond the two.
        zen_wk.font = (read_dec() == 1) ? 1 : 0;
        break;
    case 'j': zc.zenkaku = !zc.zenkaku; break;
    case 'h': zc.hankaku = !zc.hankaku; break;
    case '>': zc.narrow = true; break;
    case '<': zc.narrow = false; break;
    case 's': zen_wk.btn_user = read_dec(); break;
    case 'b': {
        n = read_dec();
        int a = int(text_colour() >> 24);
        advance(disp_MenuHelpIcon(n, zc.x, zc.y, a, zc.iscale));
        break;
    }
    case 'B':
        n = read_dec();
        if (!measuring() && zen_sfont_cut != nullptr && n >= 0 && 97 + n < zen_sfont_num) {
            PRIM_SPR s{};
            s.tex = zen_sfont_tex;
            s.layer = s16(zen_wk.ot);
            make_sprtprim(&zen_sfont_cut[97 + n], &s, zc.x, zc.y + zc.base_ofs, 0x11,
                          f32(text_colour() >> 24) / 128.0f);
            if (zen_sprt_capture) zen_sprt_capture(s);
        }
        advance(26 * 16);
        break;
    case 'R': {
        char a = *zc.p;
        if (a == 'z' || a == 'u' || a == 'x' || a == 'e' || a == 'm') {
            zc.p++;
            n = read_dec();
            if (a == 'z') zen_wk.rubi_sw = zen_wk.rubi_sh = clamp_to(s64(n) * 10, kScaleMax);
            if (a == 'u') zen_wk.rubi_sw = clamp_to(s64(n) * 10, kScaleMax);
            if (a == 'x') zen_wk.rubi_pitch = s16(clamp_to(n, 0x7FFF));
            if (a == 'e') zc.ryo = clamp_to(n, kDimMax);
            if (a == 'm') zc.rxo = clamp_to(n, kDimMax);
        } else {
            // Opens a reading over the text that follows: its place is noted and advance adds up
            // its width. The next one-byte character outside a '#' code makes disp_zenf call
            // disp_rubi, so the base text has to be two-byte characters.
            zc.rubi_open = true;
            zc.rbx = zc.x;
            zc.rby = zc.y;
            zc.rbw = 0;
        }
        break;
    }
    case 'r': zc.rpal = read_dec(); break;
    default: break;  // codes without a meaning are skipped; '=' only ends a number
    }
}

// Bytes 0xA0 to 0xDF are not lead bytes: in Shift-JIS the one-byte katakana lie there.
bool lead_byte(u8 c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

}  // namespace

// Draws the reading over the base text and returns where the main text goes on. One opening
// character is skipped. The reading ends after ')' or after a two-byte character without a ruby
// picture, while another one-byte character ends it unread. Kana past 64 are read but not drawn.
const char* disp_rubi(const char* text, int baseWidth, int x, int y, int palette) {
    const u8* p = reinterpret_cast<const u8*>(text);
    if (*p >= 0x20 && !lead_byte(*p)) p++;  // the opening character
    u16 codes[64];
    int count = 0;
    while (*p) {
        if (lead_byte(*p)) {
            if (p[1] == 0) {
                p++;
                break;
            }
            int code = p[0] << 8 | p[1];
            p += 2;
            int idx = (code >= 0x829F && code <= 0x82F1) ? code - 0x829F : code == 0x815B ? 83 : -1;
            if (idx < 0) break;
            if (count < 64) codes[count++] = u16(idx);
            continue;
        }
        if (*p == ')') p++;
        break;
    }
    // Done before the early return, so that a measuring call also closes the reading and sets the
    // mark for isZENRubiMode.
    zen_wk.rubi_used = 1;
    zc.rubi_open = false;
    if (x < -16000 || zen_rubi_cut == nullptr) return reinterpret_cast<const char*>(p);
    int sw = rubi_scale(zen_wk.rubi_sw, 0x1FC), shs = rubi_scale(zen_wk.rubi_sh, 0x200);
    int pitch16 = zen_wk.rubi_pitch * 16;
    // Centres the row on the base: three kana at pitch 11 take 528 and two base characters at full
    // scale 704, so with no offset the row starts 88, or 5.5 pixels, to the right of the base.
    int rx = add_pos(x, s64(zc.rxo) * 16 - (s64(count) * pitch16 - baseWidth) / 2);
    int ry = add_pos(y, -s64(zc.raise) * 16 + s64(zc.ryo) * 16 - (s64(zen_rubi_cut[0].h) * 16 * shs / 1000));
    u32 col = zen_wk.fade_on ? (u32(zen_wk.fade_alpha) << 24 | 0x808080) : 0x80808080u;
    for (int i = 0; i < count; i++) {
        if (codes[i] >= zen_rubi_num) continue;
        const KLV_TEXCUT& c = zen_rubi_cut[codes[i]];
        PRIM_SPR s{};
        s.attr = SPR_SEMI1 | SPR_SUBPIXEL | 0x20;
        s.tex = s16(palette > 0 ? ZEN_RUBI_TEX + (palette << 11) : ZEN_RUBI_TEX);
        s.layer = s16(zen_wk.ot);
        s.col = col;
        s.pos[0][0] = s16(s64(rx) + s64(pitch16) * i);
        s.pos[0][1] = s16(ry);
        s.pos[1][0] = s16(s64(c.w) * 16 * sw / 1000);
        s.pos[1][1] = s16(s64(c.h) * 16 * shs / 1000);
        s.uv[0][0] = s16(c.u * 16);
        s.uv[0][1] = s16(c.v * 16);
        s.uv[1][0] = s16(c.w * 16);
        s.uv[1][1] = s16(c.h * 16);
        put_sprt(s, true);
    }
    return reinterpret_cast<const char*>(p);
}

// Draws or measures the text from x, y in 1/16 pixel at a scale per mille, and returns the width
// of the widest line in 1/16 pixel. The font set, the ruby settings and zc start afresh in each
// call, so codes in one text do not carry them into the next; the outline mode is put back at the
// end.
int disp_zenf(const char* text, int x, int y, int scale) {
    const DrawLogText logged(text, x);
    s8 mode_before = zen_wk.mode;
    zc = ZenCtx{};
    zc.p = text ? text : "";
    zc.x = zc.lsx = x;
    zc.y = y;
    zc.col = zen_wk.fix_on ? zen_wk.fix_col : 0x80808080u;
    zc.prev = zc.col;
    zc.ecol = 0x101010;
    zen_wk.mode = 10;
    zc.scale = zc.sh = zc.sa = zc.sv = zc.iscale = scale;
    zc.pitch = 24 * scale / 1000;
    zen_wk.font = 0;
    zen_wk.rubi_sw = zen_wk.rubi_sh = 1000;
    zen_wk.rubi_pitch = app_wk.game_param ? s16(s8(param_word(0x204 / 4) & 0xFF)) : 11;
    zc.rxo = clamp_to(param_word(0x208 / 4), kDimMax);
    zen_wk.rubi_used = 0;
    if (zen_text_capture && x >= -16000) zen_text_capture(zc.p, x, y, zen_wk.ot);
    for (;;) {
        u8 c = u8(*zc.p);
        if (c == 0) break;
        if (c == 0x0A) {
            zc.p++;
            line_break();
        } else if (c == '#') {
            zc.p++;
            control();
        } else if (lead_byte(c)) {
            u8 t = u8(zc.p[1]);
            // A lead byte with no partner stops the walk here; otherwise the terminator would be
            // taken as its second byte and passed over.
            if (t == 0) break;
            zc.p += 2;
            two_byte(c << 8 | t);
        } else if (c < 0x20) {
            break;
        } else if (zc.rubi_open) {
            zc.p = disp_rubi(zc.p, zc.rbw, zc.rbx, zc.rby, zc.rpal);
        } else if (zc.zenkaku && c <= 0x7D) {
            zc.p++;
            two_byte(zen_code_tbl[c - 0x20]);
        } else {
            zc.p++;
            one_byte(c);
        }
    }
    if (zc.lw > zc.wmax) zc.wmax = zc.lw;
    zen_wk.mode = mode_before;
    // A measuring call keeps the layer, the button user and the fixed colour for the drawing call
    // that follows it; a drawing call uses them up.
    if (zc.x >= -16000) {
        zen_wk.ot = ZEN_LAYER_DEFAULT;
        zen_wk.btn_user = 0;
        zen_wk.fix_on = 0;
    }
    klvSetSprtMend();
    return zc.wmax;
}

// ---- Wrappers ----

int disp_zen(const char* text, int x, int y, int scale) { return disp_zenf(text, x * 16, y * 16, scale * 10) / 16; }

int disp_zen_ot(const char* text, int x, int y, int scale, int layer) {
    ZENSetOT(layer);
    return disp_zen(text, x, y, scale);
}

// Measures first, then draws in the middle of a box given in pixels: with x 20, w 200 and a width
// of 1600, drawing starts at 320 + 800 = 1120, which is pixel 70. Returns 1/16 pixel, while
// disp_zenRect_ot returns whole pixels.
int disp_zenRect(const char* text, int x, int y, int w, int scale) {
    int width = disp_zenf(text, ZEN_MEASURE_X, y * 16, scale * 10);
    return disp_zenf(text, x * 16 + (w * 16 - width) / 2, y * 16, scale * 10);
}

int disp_zenRect_ot(const char* text, int x, int y, int w, int scale, int layer) {
    ZENSetOT(layer);
    return disp_zenRect(text, x, y, w, scale) / 16;
}

int disp_zenRectR(const char* text, int x, int y, int w, int scale) {
    int width = disp_zenf(text, ZEN_MEASURE_X, y * 16, scale * 10);
    return disp_zenf(text, x * 16 + w * 16 - width, y * 16, scale * 10);
}

int disp_zenCX_ot(const char* text, int y, int scale, int layer) {
    ZENSetOT(layer);
    return disp_zenRect(text, 0, y, klvwk.w2d, scale) / 16;
}

namespace {

// The box edges are in pixels. Flag 0x1 draws from the left edge and wins over 0x4, which draws
// against the right edge; without either the text is centred. Flag 0x8 sets a grey start colour,
// which colour codes in the text can still change.
void box_text(const char* text, int layer, int l, int t, int r, int dx, int dy, int flags, int scale) {
    if (flags & 0x8) ZENSetCArgb((u32(zen_wk.fade_alpha) << 24) + 0x404040);
    ZENSetOT(layer);
    int x = l + dx, y = t + dy, w = r - l;
    if (flags & 0x1) {
        disp_zen(text, x, y, scale);
    } else if (flags & 0x4) {
        disp_zenRectR(text, x, y, w, scale);
    } else {
        disp_zenRect(text, x, y, w, scale);
    }
}

// The common prefix, "#r6" for an unselected item and the text, bounded.
void build(char* out, size_t n, bool menu, bool grey, const char* body) {
    // snprintf cuts a long text off and still ends it with a terminator. If the cut parts a
    // two-byte character, disp_zenf stops at the lone first byte.
    std::snprintf(out, n, "%s%s%s%s", menu ? MESSGet(0, 22) : "", MESSGet(0, 26), grey ? "#r6" : "", body);
}

}  // namespace

namespace {
// The markup "#W" (a "##" is a plain '#', not a code).
bool holds_wide_code(const char* text) {
    // Going byte by byte is enough, since the second byte of a Shift-JIS pair is 0x40 or higher
    // and cannot be taken for '#'. In ##W the second '#' is skipped with the first, so no wide
    // code is found.
    for (const char* p = text; p != nullptr && *p != 0; p++) {
        if (*p != '#') continue;
        if (p[1] == 'W') return true;
        if (p[1] == '#') p++;
        if (p[1] == 0) break;
    }
    return false;
}
}  // namespace

void DispText(const char* text, int layer, const PRIM_SPR* sp, int dx, int dy, int flags, int scale) {
    // A sprite laid out for the wide screen is drawn 106 pixels further left on a 4:3 one: its text
    // goes with it, unless the text holds the renderer's wide code, which moves it itself.
    if ((sp->attr & SPR_WIDE) && !klvwk.wide && !holds_wide_code(text)) dx -= 106;
    box_text(text, layer, sp->pos[0][0] / 16, sp->pos[0][1] / 16, sp->pos[2][0] / 16, dx, dy, flags, scale);
}

void DispText(int message, int layer, const PRIM_SPR* sp, int dx, int dy, int flags, int scale) {
    const DrawLogMessage logged(message);
    char buf[1024];
    // Special-move names come from the move tables, which are not part of the resident messages.
    build(buf, sizeof buf, false, flags & 0x8, (flags & 0x10) ? "" : MESSGet(1, message));
    DispText(buf, layer, sp, dx, dy, flags, scale);
}

void DispText(const char* text, int layer, const STRUC_LAYOUT* l, int dx, int dy, int flags, int scale) {
    const DrawLogPart logged(l);
    // The box is the layout's rectangle (x, y and its width), not the mirrored display size.
    box_text(text, layer, l->x, l->y, l->x + l->w, dx, dy, flags, scale);
}

void DispText(int message, int layer, const STRUC_LAYOUT* l, int dx, int dy, int flags, int scale) {
    const DrawLogMessage logged(message);
    char buf[1024];
    build(buf, sizeof buf, false, flags & 0x8, (flags & 0x10) ? "" : MESSGet(1, message));
    DispText(buf, layer, l, dx, dy, flags, scale);
}

void DispMenuText(const char* text, int layer, const PRIM_SPR* sp, bool selected, int scale) {
    DispText(text, layer, sp, 0, 0, selected ? 0 : 0x8, scale);
}

void DispMenuText(int message, int layer, const PRIM_SPR* sp, bool selected, int scale) {
    const DrawLogMessage logged(message);
    char buf[1024];
    // An unselected item is marked twice: #r6 picks the palette of its readings, and flag 0x8
    // below greys the text.
    build(buf, sizeof buf, true, !selected, MESSGet(1, message));
    DispText(buf, layer, sp, 0, 0, selected ? 0 : 0x8, scale);
}

// ---- The small ASCII font ----

int disp_asc(char ch, int x, int y, int scale, u32 colour, int layer) {
    int code = u8(ch);
    if (zen_sfont_cut == nullptr || code < 33 || code - 33 >= zen_sfont_num) return 0;
    const KLV_TEXCUT& c = zen_sfont_cut[code - 33];
    PRIM_SPR s{};
    s.attr = SPR_SEMI1 | 0x20;
    s.tex = zen_sfont_tex;
    s.layer = s16(layer);
    s.col = colour;
    s.pos[0][0] = s16(x);
    s.pos[0][1] = s16(y);
    // Places are whole pixels here and the scale is per cent. The sprite is narrower than the
    // step: a cut of 12 at scale 50 is drawn 5 wide and moves on by 6.
    s.pos[1][0] = s16((c.w - 2) * scale / 100);
    s.pos[1][1] = s16(c.h * scale / 100);
    set_uv_to_prm(&s, c.u, c.v, c.w, c.h, 0);
    put_sprt(s, true);
    return c.w * scale / 100;
}

// Stops at the first byte below 0x20, so a line feed ends the text as the terminator does. Bytes
// from 0x80 up are passed over without any width, and a space is 4 pixels at every scale. Returns
// the width in whole pixels.
int disp_str(const char* text, int x, int y, int scale, u32 colour, int layer) {
    int x0 = x;
    for (const u8* p = reinterpret_cast<const u8*>(text); *p >= 0x20; p++) {
        if (*p >= 0x80) continue;
        if (*p == ' ') {
            x += 4;
            continue;
        }
        x += disp_asc(char(*p), x, y, scale, colour, layer);
    }
    klvSetSprtMend();
    return x - x0;
}
