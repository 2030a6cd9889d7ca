// On-screen debug text, the error loop of debug builds, strings, the build date and font glyphs.
#include "library/klv_debug.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "library/klv_melt.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/endian.h"
#include "platform/gx/gx.h"

char textbuff[2048];
s32 textbuff_top;
char errdisp_txt[256];
s16 errdisp_cnt;
s16 han1_code_top, han2_code_top, sjis2_code_top;

// The debug font's glyph table, one entry per character 0x21 to 0x7F.
const KLV_DEBFONT_GLYPH* DebFontTbl = g_debFontGlyph;
int DebDispAscOT;

namespace {
constexpr int kRateBarH = 8;  // pixels of the frame-rate bar of debug builds
constexpr u32 kDebTextCol = 0x80808080;

// The font's texture: the built-in picture is opened into the debug font slot whenever text is
// drawn while the slot is free (its copy stays in the heap while the slot holds it).
bool debFontReady() {
    const int slot = klvsys.deb_font_tex;
    if (!DebFontTbl || !texwk.slot || slot < 0 || slot >= klvsys.tex_num) return false;
    if (klvIsTexEnable(slot)) return true;
    u8* copy = static_cast<u8*>(klvMemGet(g_debFontTplSize, 32, KLV_MEM1_OR_2));
    if (!copy) return false;
    klvTplOpen(const_cast<u8*>(g_debFontTpl), g_debFontTplSize, slot, copy, g_debFontTplSize);
    return true;
}

void appendText(const char* s) {
    int len = static_cast<int>(std::strlen(s));
    if (textbuff_top + len > static_cast<int>(sizeof textbuff) - 1) return;
    std::memcpy(textbuff + textbuff_top, s, len + 1);
    textbuff_top += len;
}
} // namespace

void bprintf(const char* fmt, ...) {
    if (!klvDebugBuild() || !(klvwk.flag & KLV_FLAG_DEBTEXT)) return;
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    appendText(buf);
}

void eprintf(const char* fmt, ...) {
    if (!klvDebugBuild() || !(klvwk.flag & KLV_FLAG_DEBTEXT)) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(errdisp_txt, sizeof errdisp_txt, fmt, ap);
    va_end(ap);
    errdisp_cnt = 9600;
}

void bprintf_clr() {
    textbuff[0] = 0;
    textbuff_top = 0;
}

int klvDebDispAscM(u8 ch, int x, int y, u32 colour, int scale) {
    if (!DebFontTbl || ch < 0x21 || ch > 0x7F) return 0;
    const KLV_DEBFONT_GLYPH& g = DebFontTbl[ch - 0x21];
    PRIM_SPR s{};
    s.col = colour;
    s.attr = 0x10061;
    s.tex = static_cast<s16>(klvsys.deb_font_tex);
    s.layer = static_cast<s16>(DebDispAscOT);
    s.pos[0][0] = static_cast<s16>(x);
    s.pos[0][1] = static_cast<s16>(y);
    s.pos[1][0] = static_cast<s16>(g.w * 16 * scale / 100);
    s.pos[1][1] = static_cast<s16>(g.h * 16 * scale / 100);
    s.uv[0][0] = static_cast<s16>(g.left * 16);
    s.uv[0][1] = static_cast<s16>(g.top * 16);
    s.uv[1][0] = static_cast<s16>(g.w * 16);
    s.uv[1][1] = static_cast<s16>(g.h * 16);
    klvSetSprtM(&s);
    return g.w * 16;
}

namespace {
// Step 1: the timed error line blinks every 256 units while it lasts.
void bprintOutErrLine() {
    if (!errdisp_cnt) return;
    int speed = klvwk.speed ? klvwk.speed : 128;
    errdisp_cnt = static_cast<s16>(errdisp_cnt - klvwk.frame_step * 128 / speed);
    if (errdisp_cnt & 0x100) bprintf("%s", errdisp_txt);
    if (errdisp_cnt < 0) errdisp_cnt = 0;
}

// Steps 2 and 3: lay the text out glyph by glyph.
void bprintOutText() {
    if (!textbuff[0] || !debFontReady()) return;
    int h = klvwk.scr_h > 0 ? klvwk.scr_h : 456;
    int scale = 48000 / h;
    int x0 = klvwk.deb_x * scale * 16 / 100;
    int y = klvwk.deb_y * scale * 16 / 100;
    if (klvwk.flag & KLV_FLAG_RATEBAR) y += (kRateBarH + 6) * 16;
    DebDispAscOT = klvsys.deb_text_layer + 1;
    int lineH = DebFontTbl['1' - 0x21].h * 16 * scale / 100;
    int x = x0;
    for (const char* p = textbuff; *p; p++) {
        u8 c = static_cast<u8>(*p);
        if (c == '\r' || c == '\n') {
            y += lineH;
            x = x0;
            if (y >= 7681) break;
            continue;
        }
        if (c < 0x20 || c > 0x7F) continue;
        if (c == ' ') x += 64;
        else x += klvDebDispAscM(c, x, y, kDebTextCol, scale);
        if (x >= 9985) {
            y += lineH;
            x = x0;
            if (y >= 7681) break;
        }
    }
}
} // namespace

void klvBprintOut() {
    bprintOutErrLine();
    bprintOutText();
    klvSetSprtMend();
    bprintf_clr();
}

void wiiErrDisp(char* text) {
    klvwk.clear_col = 0xE00000;
    bprintf_clr();
    for (;;) wiiErrDispFrame(text);
}

void wiiErrDispFrame(const char* text) {
    bprintf("%s", text);
    klvResetOT();
    klvResetRenderFlag();
    klvBprintOut();
    klvBeforeRender();
    render_ot(32, 4128);
    // The frame loop no longer runs, so the dark red is set as the copy's clear here.
    GXSetCopyClear(GXColor{0xE0, 0x00, 0x00, 0x00}, 0xFFFFFF);
    klvDoneRender();
    wiiResetGP();
    klvSwapBuffers();
}

// ---- strings ----
void hstrcpy(char* dst, const char* src) {
    while ((*dst++ = *src++)) {}
}

void hstrcat(char* dst, const char* src) { hstrcpy(dst + hstrlen(dst), src); }

int hstrlen(const char* s) {
    int n = 0;
    while (s[n]) n++;
    return n;
}

int hstrcmp(const char* a, const char* b) {
    for (;; a++, b++) {
        if (*a != *b) return 1;
        if (!*a) return 0;
    }
}

int hstrncmp(const char* a, const char* b, int n) {
    for (int i = 0; i < n; i++) {
        if (a[i] != b[i]) return 1;
        if (!a[i]) return 0;
    }
    return 0;
}

void klvDebDateCnv(const char* date, int out[3]) {
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A shorter text is read up to its terminator only; a missing or non-digit place counts 0.
    const int len = static_cast<int>(strnlen(date, 11));
    auto digit = [&](int i) { return i < len && date[i] >= '0' && date[i] <= '9' ? date[i] - '0' : 0; };
    int m = 0;
    while (m < 12 && (len < 3 || std::strncmp(date, months[m], 3) != 0)) m++;
    int day = digit(4) * 10 + digit(5);
    int year = 0;
    for (int i = 7; i < 11; i++) year = year * 10 + digit(i);
    out[0] = year;
    out[1] = m + 1;  // 13: not a month name
    out[2] = day;
}

// ---- Shift-JIS and font glyphs ----
u32 SjisToJis(u32 code) {
    u32 h = (code >> 8) & 0xFF, l = code & 0xFF;
    u32 r;
    if (h >= 0x81 && h <= 0x9F) r = h - 0x81;
    else if (h >= 0xE0 && h <= 0xEF) r = h - 0xC1;
    else return 0;  // not a two-byte code
    if (l >= 0x40 && l <= 0x7E) return (r * 2 + 0x21) << 8 | (l - 0x1F);
    if (l >= 0x80 && l <= 0x9E) return (r * 2 + 0x21) << 8 | (l - 0x20);
    if (l >= 0x9F && l <= 0xFC) return (r * 2 + 0x22) << 8 | (l - 0x7E);
    return 0;
}

void klvFontCodeSet(int sjis2, int han1, int han2) {
    sjis2_code_top = static_cast<s16>(sjis2);
    han1_code_top = static_cast<s16>(han1);
    han2_code_top = static_cast<s16>(han2);
}

namespace {
int glyphIndex(int code) {
    if (code < 256) return code + han1_code_top - 32;
    if (code < 512) return code + han2_code_top - 32;
    if (code < 768) return code + sjis2_code_top - 512;
    u32 j = SjisToJis(static_cast<u32>(code));
    if (!j) return -1;
    return static_cast<int>(j & 0xFF) - 33 + (static_cast<int>(j >> 8) - 33) * 94;
}
} // namespace

u32 klvFontGet(void* font, u32 size, int code, void* out) {
    u8* f = static_cast<u8*>(font);
    if (!f || size < 4) return 0;
    // Only offsets that lie in the file count as glyphs.
    u32 n = std::min<u32>(get_le32(f), (size - 4) / 4);
    int index = glyphIndex(code);
    // A code the font lacks (or that is no character at all) shows the full-width "＠".
    if (index < 0 || static_cast<u32>(index) >= n) index = glyphIndex(0x8197);
    if (index < 0 || static_cast<u32>(index) >= n) return 0;
    u32 off = get_le32(f + 4 + 4 * index);
    if (off >= size) return 0;
    // A packed glyph cut by the file's end stops as broken data instead of reading on.
    klvUnpack(f + off, static_cast<u8*>(out), size - off, 12 * 25);
    return klvUnpackSize;
}
