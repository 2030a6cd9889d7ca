// Debug output, the fatal error, string helpers and the font glyph lookup.
#pragma once
#include "platform/types.h"

void cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void bprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void eprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void bprintf_clr();
[[noreturn]] void sys_err_prt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* get_sys_err_txt();
[[noreturn]] void wiiErrDisp(char* text);
// One frame of wiiErrDisp's loop: the text drawn on the dark red screen and shown.
void wiiErrDispFrame(const char* text);
void klvBprintOut();
int klvDebDispAscM(u8 ch, int x, int y, u32 colour, int scale);

// Debug output is on in a debug build, or with --trace.
bool klvDebugBuild();

void hstrcpy(char* dst, const char* src);
void hstrcat(char* dst, const char* src);
int hstrlen(const char* s);
int hstrcmp(const char* a, const char* b);
int hstrncmp(const char* a, const char* b, int n);
void klvDebDateCnv(const char* date, int out[3]);
u32 SjisToJis(u32 code);
void klvFontCodeSet(int sjis2, int han1, int han2);
// size: the font file's length; no glyph is read past it. Returns the bytes unpacked (0: no glyph).
u32 klvFontGet(void* font, u32 size, int code, void* out);

// One glyph of the debug text font, in texels (the further values of an entry are not read).
struct KLV_DEBFONT_GLYPH {
    s16 left, top, w, h;
};
constexpr int KLV_DEBFONT_GLYPHS = 0x7F - 0x21 + 1;
extern const KLV_DEBFONT_GLYPH* DebFontTbl;
// The built-in debug text font, made at build time: a one-image TPL and its glyph table. It is
// opened into the debug font's texture slot when debug text is first drawn, if the slot is free.
extern const u8 g_debFontTpl[];
extern const u32 g_debFontTplSize;
extern const KLV_DEBFONT_GLYPH g_debFontGlyph[KLV_DEBFONT_GLYPHS];
extern int DebDispAscOT;
extern s16 han1_code_top, han2_code_top, sjis2_code_top;

extern char textbuff[2048];
extern s32 textbuff_top;
extern char errdisp_txt[256];
extern s16 errdisp_cnt;
extern char errtxt_buff[2048];
