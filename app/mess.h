// Shift-JIS text with '#' control codes, drawn glyph by glyph from the font files through a glyph
// cache texture; message tables; button icons; the small ASCII font.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"

struct PRIM_SPR;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;

// Message tables: big-endian string addresses (relocated container sections).
struct MESS_TABLE {
    const be<u32>* tbl[2];  // 0 the common table, 1 the menu texts
    s32 num[2];
    const be<u32>* ex;      // the extra table
    s32 ex_num;
    // The container block each table was loaded from (tables 0, 1, 2), when known: strings are
    // taken only from inside it.
    const u8* blk[3];
    u32 blk_size[3];
};
extern MESS_TABLE mess_tbl;
// Message n of table t (0, 1, or 2 for the extra table); "" when there is none.
const char* MESSGet(int t, int n);
// Installs section `section` of a relocated container block (size bytes, from file `flab`) as table
// t. The section must exist and every string pointer lie inside the block with its terminator;
// otherwise "message table broken : file=%d…" stops the program.
void MESSTableSet(int t, const u8* blk, u32 size, int section, int flab);

constexpr int ZEN_CELLS = 200;
constexpr int ZEN_LAYER_DEFAULT = 0x1019;
constexpr int ZEN_MEASURE_X = -32000;

struct ZEN_WORK {
    s32 ot;
    s32 btn_user;
    s8 mode;
    s8 font;
    u8 fade_alpha;
    s8 fade_on;
    s8 fix_on;
    u32 fix_col;
    s32 rubi_sw, rubi_sh;
    s16 rubi_pitch;
    s8 rubi_used;
    u16* code;
    u8* age;
    s8* fset;
};
extern ZEN_WORK zen_wk;

// The two font files, the ruby cuts, the help-icon and small-font cuts and textures.
extern u8* zen_font[2];
extern u32 zen_font_size[2];  // bytes of each font file
extern KLV_TEXCUT* zen_rubi_cut;
extern s32 zen_rubi_num;
extern KLV_TEXCUT* tcut_help_icon;  // help-icon texture cuts
extern s32 tcut_help_icon_num;      // and their count
extern s16 zen_help_tex;            // texture id 10
extern KLV_TEXCUT* zen_sfont_cut;   // the library's small font (entry = code - 33)
extern s16 zen_sfont_tex;
extern s32 zen_sfont_num;
extern const u8 tcut_MenuHelpIcon[46];
extern const char jis2list[];       // the 77 extra kanji, Shift-JIS
extern const u16 zen_code_tbl[94];  // full-width forms of 0x20-0x7D
extern u8 kage_alp_tbl[128];

constexpr int ZEN_TEX_SLOT = 2;     // cache textures 2 and 3
constexpr int ZEN_RUBI_TEX = 4;

// Every sprite the renderer emits also goes here when set (tools and tests read the layout).
extern void (*zen_sprt_capture)(const PRIM_SPR& spr);
// Every text the renderer draws (not those it only measures) also goes here when set: position
// in 1/16 pixel and layer.
extern void (*zen_text_capture)(const char* text, int x, int y, int layer);

void load_zfont();
// Refuses (fatally) a font file whose glyph table or glyphs reach past its size bytes.
void zen_font_check(const u8* font, u32 size, int flab);
void zen_cache_clear();
int disp_zenf(const char* text, int x, int y, int scale);
int disp_zen(const char* text, int x, int y, int scale);
int disp_zen_ot(const char* text, int x, int y, int scale, int layer);
int disp_zenRect(const char* text, int x, int y, int w, int scale);
int disp_zenRect_ot(const char* text, int x, int y, int w, int scale, int layer);
int disp_zenRectR(const char* text, int x, int y, int w, int scale);
int disp_zenCX_ot(const char* text, int y, int scale, int layer);
void DispText(int message, int layer, const PRIM_SPR* sprite, int dx, int dy, int flags, int scale);
void DispText(const char* text, int layer, const PRIM_SPR* sprite, int dx, int dy, int flags, int scale);
void DispText(int message, int layer, const STRUC_LAYOUT* layout, int dx, int dy, int flags, int scale);
void DispText(const char* text, int layer, const STRUC_LAYOUT* layout, int dx, int dy, int flags, int scale);
void DispMenuText(int message, int layer, const PRIM_SPR* sprite, bool selected, int scale);
void DispMenuText(const char* text, int layer, const PRIM_SPR* sprite, bool selected, int scale);
void ZENSetOT(int layer);
void ZENSetBtnHelpUser(int user);
void ZENSetCArgb(u32 argb);
void ZENResCArgb();
void ZENSetCAlpha(u8 alpha);
void ZENResCAlpha();
int isZENRubiMode();
int disp_str(const char* text, int x, int y, int scale, u32 colour, int layer);
int disp_asc(char c, int x, int y, int scale, u32 colour, int layer);

void disp_zen1(int code, int x, int y, int hs, int vs, u32 colour, u32 ecolour);
void search_font(int code, int* texture, int* u, int* v);
const char* disp_rubi(const char* text, int baseWidth, int x, int y, int palette);
int disp_MenuHelpIcon(int icon, int x, int y, int alpha, int scale);
