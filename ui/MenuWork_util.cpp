// Menu cursor rules, scrolled lists, button slots and the small sprite helpers of the menus.
#include "ui/MenuWork.h"

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "ui/SprAnim.h"

namespace {

// Moves a menu cursor over a grid from pad bits, works out list scrolling and queues menu sprites.
// A move runs read_pad first, which turns buttons into -1, 0 or 1 per axis, then step_x and
// step_y, which change the cursor and clear a direction that is blocked. The sprite helpers share
// s_prim, so layout_sprite must fill it before finish_sprite queues it. The team face part keeps
// one texture page per slot, with -1 for an empty one.
enum : u32 { DIR_LEFT = 0x100, DIR_RIGHT = 0x200, DIR_DOWN = 0x400, DIR_UP = 0x800 };

// A left/right (or up/down) pair read as -1, 0 or 1; a tie goes to `neg` or `pos` when asked.
int axis(u32 buttons, u32 negBit, u32 posBit, bool negWins, bool posWins) {
    const bool n = (buttons & negBit) != 0, p = (buttons & posBit) != 0;
    if (n && p) return negWins ? -1 : posWins ? 1 : 0;
    return n ? -1 : p ? 1 : 0;
}

struct Read {
    u32 fresh;
    int dx, dy;
};

// With MWCSR_ONE_AXIS at most one of dx and dy is non-zero: the axis tried first hides the other,
// and left held with right gives left unless MWCSR_RIGHT_WINS is set. Without it both may be set.
Read read_pad(const PAD_DATA* pad, unsigned long flags) {
    Read r;
    r.fresh = pad->pressed | pad->stick_pressed;
    u32 buttons = r.fresh;
    if (!(flags & MWCSR_TRIGGER_ONLY)) buttons |= pad->repeat | pad->stick_repeat;
    const bool one = (flags & MWCSR_ONE_AXIS) != 0;
    auto horizontal = [&] {
        if (flags & MWCSR_NO_X) return 0;
        if (one) return axis(buttons, DIR_LEFT, DIR_RIGHT, !(flags & MWCSR_RIGHT_WINS), true);
        return axis(buttons, DIR_LEFT, DIR_RIGHT, (flags & MWCSR_LEFT_WINS) != 0, (flags & MWCSR_RIGHT_WINS) != 0);
    };
    auto vertical = [&] {
        if (flags & MWCSR_NO_Y) return 0;
        if (one) return axis(buttons, DIR_UP, DIR_DOWN, !(flags & MWCSR_DOWN_WINS), true);
        return axis(buttons, DIR_UP, DIR_DOWN, (flags & MWCSR_UP_WINS) != 0, (flags & MWCSR_DOWN_WINS) != 0);
    };
    if (!one) {
        r.dx = horizontal();
        r.dy = vertical();
    } else if (flags & MWCSR_X_FIRST) {
        r.dx = horizontal();
        r.dy = r.dx != 0 ? 0 : vertical();
    } else {
        r.dy = vertical();
        r.dx = r.dy != 0 ? 0 : horizontal();
    }
    return r;
}

void step_x(int* cursor, int* dx, u32 fresh, int count, int cols, int mode, unsigned long flags) {
    const bool freshPress = (fresh & (*dx < 0 ? DIR_LEFT : DIR_RIGHT)) != 0;
    // A repeat from a held button stops at the edge; wrapping needs a fresh press unless
    // MWCSR_WRAP_X_REPEAT is set, and MWCSR_NO_WRAP_X beats both.
    const bool wrap = !(flags & MWCSR_NO_WRAP_X) && ((flags & MWCSR_WRAP_X_REPEAT) || freshPress);
    const int row = *cursor / cols;
    if (mode == 1 && row == 0) {  // paging: the first row only reports the direction
        if (!wrap) *dx = 0;
        return;
    }
    const int rows = (count - 1) / cols + 1;
    // The last row may be short: with count 10 and cols 4, cursor 9 sits in row 2 with width 2, so
    // right wraps to 8.
    const int width = row == rows - 1 ? count - row * cols : cols;
    const int col = *cursor - row * cols;
    if (*dx < 0 && col > 0) --*cursor;
    else if (*dx > 0 && col < width - 1) ++*cursor;
    else if (wrap) *cursor = row * cols + (*dx < 0 ? width - 1 : 0);
    else *dx = 0;
}

void step_y(int* cursor, int* dy, u32 fresh, int count, int cols, int mode, unsigned long flags) {
    const bool freshPress = (fresh & (*dy < 0 ? DIR_UP : DIR_DOWN)) != 0;
    const bool wrap = !(flags & MWCSR_NO_WRAP_Y) && ((flags & MWCSR_WRAP_Y_REPEAT) || freshPress);
    const int rows = (count - 1) / cols + 1;
    const int row = *cursor / cols, col = *cursor % cols;
    int colRows = rows;
    // With count 10 and cols 4, column 3 has two rows, so down from 7 wraps to 3. Mode 2 keeps
    // three rows and lands on 11, which the clamp below turns into 9.
    if (mode != 2 && col > (count - 1) % cols) colRows--;  // the short last row ends before this column
    int to = row;
    if (*dy < 0 && row > 0) to = row - 1;
    else if (*dy > 0 && row < colRows - 1) to = row + 1;
    else if (wrap) to = *dy < 0 ? colRows - 1 : 0;
    else {
        *dy = 0;
        return;
    }
    *cursor = to * cols + col;
    if (mode == 2 && (*cursor < 0 || *cursor > count - 1)) *cursor = count - 1;
}

// The sprite record the drawing helpers share.
PRIM_SPR s_prim;

// Colour mode 1 replaces the whole colour, 2 takes just the top byte, and other values keep what
// the layout set: 0x80112233 with 0x40FFFFFF in mode 2 gives 0x40112233.
void finish_sprite(int tex, int layer, unsigned long colour, int colourMode) {
    s_prim.tex = s16(tex);
    s_prim.layer = s16(layer);
    if (colourMode == 1) s_prim.col = u32(colour);
    else if (colourMode == 2) s_prim.col = (s_prim.col & 0x00FFFFFFu) | (u32(colour) & 0xFF000000u);
    klvSetSprt(&s_prim);
}

void layout_sprite(const STRUC_LAYOUT* cell, int dx, int dy, bool inset) {
    s_prim = PRIM_SPR{};
    // flag 0x20: laid out for the wide screen; mode 2 takes the texture rectangle exactly
    make_sprt_layout(cell, &s_prim, s8(0x20 | (inset ? 0 : 2)), cell->x + dx, cell->y + dy, 1.0f);
}

}  // namespace

// The out values are cleared before the guard, so a refused call reports no move. The cursor must
// already lie in 0 to count - 1.
void MenuWork_CursorMove(int* cursor, int* outDx, int* outDy, const PAD_DATA* pad, int count, int cols, int mode,
                         unsigned long flags) {
    if (outDx) *outDx = 0;
    if (outDy) *outDy = 0;
    if (cursor == nullptr || pad == nullptr || count <= 0 || cols <= 0) return;
    if (cols > count) cols = count;
    Read r = read_pad(pad, flags);
    auto vertical = [&] {
        if (r.dy != 0) step_y(cursor, &r.dy, r.fresh, count, cols, mode, flags);
    };
    auto horizontal = [&] {
        if (r.dx != 0) step_x(cursor, &r.dx, r.fresh, count, cols, mode, flags);
    };
    // The second step starts from the cursor the first one left. With count 10, cols 4, cursor 5
    // and mode 0, fresh down and right end on 8 when vertical goes first and on 2 when horizontal
    // does.
    if (flags & MWCSR_X_FIRST) {
        horizontal();
        vertical();
    } else {
        vertical();
        horizontal();
    }
    if (outDx) *outDx = r.dx;
    if (outDy) *outDy = r.dy;
}

bool MenuWork_CursorMove(int* cursor, const PAD_DATA* pad, int count, int cols, int mode, unsigned long flags) {
    int dx = 0, dy = 0;
    MenuWork_CursorMove(cursor, &dx, &dy, pad, count, cols, mode, flags);
    return dx != 0 || dy != 0;
}

bool MenuWork_CursorMoveXOnly(int* cursor, int* outDx, const PAD_DATA* pad, int count, unsigned long flags) {
    int dx = 0;
    // Passing count as cols makes the list a single row, and clearing MWCSR_NO_X keeps a caller's
    // flag from disabling the one axis in use.
    MenuWork_CursorMove(cursor, &dx, nullptr, pad, count, count, 0, (flags & ~MWCSR_NO_X) | MWCSR_NO_Y);
    if (outDx) *outDx = dx;
    return dx != 0;
}

bool MenuWork_CursorMoveYOnly(int* cursor, int* outDy, const PAD_DATA* pad, int count, unsigned long flags) {
    int dy = 0;
    MenuWork_CursorMove(cursor, nullptr, &dy, pad, count, 1, 0, (flags & ~MWCSR_NO_Y) | MWCSR_NO_X);
    if (outDy) *outDy = dy;
    return dy != 0;
}

// Keeps one row of margin around the cursor. With 40 items in 4 columns and 5 visible rows, cursor
// 24 gives r = 7, so scroll 2 becomes 3 and rows 3 to 7 surround row 6. The first two rows pin the
// list to its top and the last two to its end.
int MenuWork_CalcScrollY(int cursor, int scroll, int count, int cols, int visibleRows) {
    if (cols <= 0) return 0;
    const int rows = (count - 1) / cols + 1;
    const int maxScroll = rows - visibleRows;
    if (maxScroll <= 0) return 0;
    const int r = cursor / cols + 1;
    if (r >= rows - 1) return maxScroll;
    if (r <= 2) return 0;
    if (r - scroll >= visibleRows) return r - visibleRows + 1;
    if (r - scroll <= 1) return r - 2;
    return scroll;
}

// The selected button takes index 0 and the rest fill 1 upwards in order: with button 2 selected,
// buttons 0 to 3 give 1, 2, 0, 3.
int MenuWork_GetButtonSsaIdx(int selected, int button) {
    if (button == selected) return 0;
    return button < selected ? button + 1 : button;
}

void MenuWork_HelpBarStart(int textId) {
    if (HelpBar_IsDisp()) HelpBar_SetTextID(textId);
    else HelpBar_Start(textId);
}

void MenuWork_DrawSprite(STRUC_LAYOUT* cell, int tex, int layer, int dx, int dy, unsigned long colour, int colourMode,
                         bool inset) {
    if (cell == nullptr) return;
    layout_sprite(cell, dx, dy, inset);
    finish_sprite(tex, layer, colour, colourMode);
}

void MenuWork_DrawSprite(STRUC_LAYOUT* cell, KLV_TEXCUT* cut, int tex, int layer, int dx, int dy, unsigned long colour,
                         int colourMode, bool inset) {
    if (cell == nullptr) return;
    layout_sprite(cell, dx, dy, inset);
    // The cut must follow the layout step, which resets s_prim and would wipe the new texture
    // rectangle.
    if (cut != nullptr) set_tcut_to_uv(cut, &s_prim, inset ? 0 : 2);
    finish_sprite(tex, layer, colour, colourMode);
}

void MenuWork_DrawSpriteRange(STRUC_LAYOUT* cells, int first, int last, int tex, int layer, int dx, int dy,
                              unsigned long colour, int colourMode, bool inset) {
    if (cells == nullptr) return;
    for (int i = first; i <= last; i++) MenuWork_DrawSprite(&cells[i], tex, layer, dx, dy, colour, colourMode, inset);
}

void MenuWork_SettingSprite(PRIM_SPR* prim, KLV_TEXCUT* cut, int tex, int layer) {
    if (prim == nullptr || cut == nullptr) return;
    prim->tex = s16(tex);
    prim->layer = s16(layer);
    prim->attr |= SPR_FREE_UV;
    // Texture coordinates are in sixteenths: u 10 with w 32 gives 160 and 672. An edge of 2048 or
    // more no longer fits the s16 fields.
    const int u0 = cut->u * 16, v0 = cut->v * 16, u1 = (cut->u + cut->w) * 16, v1 = (cut->v + cut->h) * 16;
    const int c[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};  // top-left, bottom-left, bottom-right, top-right
    for (int i = 0; i < 4; i++) {
        prim->uv[i][0] = s16(c[i][0]);
        prim->uv[i][1] = s16(c[i][1]);
    }
}

void disp_bmask(int layer, unsigned long colour, int x, int y, int w, int h) {
    PRIM_SPR p{};
    p.col = u32(colour);
    p.attr = 0x2021;  // blended, laid out for the wide screen
    p.tex = -1;
    p.layer = s16(layer);
    p.pos[0][0] = s16(x);
    p.pos[0][1] = s16(y);
    p.pos[1][0] = s16(w);
    p.pos[1][1] = s16(h);
    klvSetSprt(&p);
}

// ---- team face textures ----

s32 _stTeamFaceTex::page[_stTeamFaceTex::NUM];

namespace {
// Slot to team number; slots 25 to 28 hold teams out of sequence, and slot 0 is skipped by both
// lookups below.
constexpr int kFaceTeam[_stTeamFaceTex::NUM] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10, 11, 12, 13, 14,
                                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 88, 89, 102, 87};

int face_label(int i, int at) {
    if (i < 1 || i >= _stTeamFaceTex::NUM) return -1;
    const int team = kFaceTeam[i];
    if (app_wk.team_info == nullptr || team >= app_wk.team_info_num) return -1;
    // Records are 100 bytes with big-endian fields, so slot 27 (team 102) at offset 36 reads from
    // byte 10236.
    const s32 label = s32(get_be32(app_wk.team_info + 100 * team + at));
    return label > 0 ? label : -1;
}
}  // namespace

void _stTeamFaceTex::init() {
    for (s32& p : page) p = -1;
}

void _stTeamFaceTex::texFreeAll() {
    for (int i = 0; i < NUM; i++) texFree(i);
}

// Resetting the slot to -1 makes a second call free nothing.
void _stTeamFaceTex::texFree(int i) {
    if (i < 0 || i >= NUM) return;
    if (page[i] > 0) TEXFree(page[i]);
    page[i] = -1;
}

void _stTeamFaceTex::setTexpage(int i, int texpage) {
    if (i >= 0 && i < NUM) page[i] = texpage;
}

int _stTeamFaceTex::getTexpageFromTeam(int team) {
    for (int i = 1; i < NUM; i++)
        if (kFaceTeam[i] == team) return page[i];
    return -1;
}

int _stTeamFaceTex::getFlabScout(int i) { return face_label(i, 36); }
int _stTeamFaceTex::getFlabTeamN(int i) { return face_label(i, 40); }
