// Penalty kicker order menu.
#include "scene/MenuPKKickerSelect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/match_gui.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

namespace {

// Lets both sides order their penalty kickers and share them among their controllers, then asks
// whether to start. A menu stack runs caption, opening, editing, question and closing; during
// editing it updates one further stack per side, so both sides work at the same time. The steps
// change acOrder and acUser in gpPKWork, and the sprite callback draws the rows from them as the
// board plays. Init must come first. The getters read the order from the same work, so it has to
// be fetched before Term.
PK_KICKER_WORK* gpPKWork = nullptr;

// The board's animations (opening, ready, exchange, closing) last this long in frame-step units.
constexpr s32 ANIM_UNITS = 20 * 32;

constexpr u32 PAD_UP = 0x800, PAD_DOWN = 0x400, PAD_LEFT = 0x100, PAD_RIGHT = 0x200;

const PLAYER_DEF* side_list(int side) {
    if (side < 0 || side > 1 || app_wk.plydef_list[side] == nullptr) return nullptr;
    return reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[side]);
}

// Goes from user to pad through app_wk.user_pad. Null for a user outside 0 to 3, such as the 4
// that stands for nobody, or without a pad; the two functions below then report no buttons.
const KLV_PAD* user_pad(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int n = app_wk.user_pad[user];
    return n >= 0 && n < KLV_PAD_MAX ? &klvwk.pad[n] : nullptr;
}

u32 repeat_bits(int user) {
    const KLV_PAD* p = user_pad(user);
    return p != nullptr ? p->repeat | p->stick_repeat : 0u;
}

u32 pressed_bits(int user) {
    const KLV_PAD* p = user_pad(user);
    return p != nullptr ? p->pressed | p->stick_pressed : 0u;
}

// The side number itself travels in the task's work pointer. Side 0 is therefore a null pointer,
// and a step must not take null as no work.
int side_of(void* work) { return int(reinterpret_cast<intptr_t>(work)); }
void* side_work(int side) { return reinterpret_cast<void*>(intptr_t(side)); }

// The call itself takes the time off, so a waiting step calls it once per update: 640 units at a
// frame step of 32 last 20 calls. There is one timer for the menu and both sides, and anim_start
// sets it anew for whoever else is waiting.
bool anim_done() {
    PK_KICKER_WORK* w = gpPKWork;
    w->nTimer -= klvwk.frame_step;
    return w->nTimer <= 0;
}

void anim_start() { gpPKWork->nTimer = ANIM_UNITS; }

void help(int message, int user) {
    // Lets only the main user's messages through, so the other side's steps do not overwrite the
    // help bar.
    if (user == gpPKWork->nMainUser) HelpBar_Start(message);
}

// ---- Board graphics ----

constexpr long OT_BOARD = 3843, OT_SOURCE = 3844, OT_ICON = 3845, OT_READY_ROW = 3846, OT_READY = 3847;
// Slots 0 to 2 belong to the board as a whole; the rest are shared out between the sides by
// SIDE_SLOTS.
constexpr int SLOT_OPEN = 0, SLOT_LOOP = 1, SLOT_CLOSE = 2, BOARD_SLOTS = 23;
// Side slot roles (PK_KICKER_SIDE::nSlot).
enum { S_CURSOR, S_SOURCE, S_XCHG, S_USER1, S_USERN, S_PREV, S_NEXT, S_READY_IN, S_READY_LOOP, S_READY_OUT, S_ICON };
// One slot for each of the first ten roles, in the order of the enum. S_ICON has none of its own:
// it repeats the slot of S_USER1 or S_USERN. The numbers also index SLOT_FILE, so the tables
// change together.
constexpr int SIDE_SLOTS[2][10] = {{3, 4, 5, 9, 10, 11, 12, 17, 18, 19}, {6, 7, 8, 13, 14, 15, 16, 20, 21, 22}};
constexpr int SLOT_FILE[BOARD_SLOTS] = {33553, 33554, 33555, 33558, 33557, 33559, 33558, 33557, 33559, 33560, 33561, 33562,
                                        33563, 33560, 33561, 33562, 33563, 33564, 33566, 33568, 33565, 33567, 33569};
// Code below picks textures by their place here: 1 for the row parts, 2 for the keeper mark and
// the controllers' icons.
constexpr int TEX_FILE[PK_KICKER_TEX] = {30577, 30578, 30579, 30580, 30116, 30419, 30418,
                                         30582, 30583, 30585, 30584, 30537, 30581, 30474};
constexpr int TELOP_FILE = 33533, TELOP_TEX = 30091, LAYOUT_FILE = 30586;
// Layout rows: 0-6 the row's parts, 7 the name box, 8 the keeper mark, 9-12 the controllers'
// icons, 13 the order number.
constexpr int LO_NAME = 7, LO_KEEPER = 8, LO_ICON = 9, LO_NUMBER = 13;
// Where a side's parts wait until draw_row has found the cursor's row.
constexpr s32 HIDDEN_Y = 480;

// Null when there is no work or no player, in which case play, stop and show do nothing.
CSprAnim* board() { return gpPKWork != nullptr ? gpPKWork->pBoard : nullptr; }

// The board is laid out for the 640-pixel picture and drawn as laid (not as a wide layout): on a
// wide screen everything played at the board's origin moves to the middle. Places taken from its
// parts (the cursor row) have it already.
long centre_x() { return klvwk.wide ? UtilityKit::getScreenWide34OffSet() : 0; }

void play(int slot, long ot, u32 flags, SpriteAnimationCallback* cb, long x = 0, long y = 0) {
    if (CSprAnim* b = board()) b->PlaySsa(slot, ot, x, y, flags, cb);
}
void stop(int slot) {
    if (CSprAnim* b = board()) b->EndSsa(slot);
}
// Only a playing slot is shown or hidden: a hide mark on an idle slot would make the player count
// it as playing already when it starts.
void show(int slot, bool on) {
    CSprAnim* b = board();
    if (b != nullptr && (b->SlotFlags(slot) & (SSA_START | SSA_PLAY | SSA_END)) != 0) b->ShowSsa(slot, on);
}
void side_play(int side, int role, long ot, u32 flags, long x = 0, long y = HIDDEN_Y) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    play(s.nSlot[role], ot, flags, s.pRowCb, x, y);
}
void side_stop(int side, int role) { stop(gpPKWork->side[side].nSlot[role]); }
void side_show(int side, int role, bool on) { show(gpPKWork->side[side].nSlot[role], on); }

// The side's icon: the several-controllers one when it has two or more.
void icon_start(int side) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    // Stores the chosen slot as S_ICON, so later calls that show, move or stop the icon need not
    // know which of the two is playing.
    s.nSlot[S_ICON] = s.nSlot[s.nUserNum >= 2 ? S_USERN : S_USER1];
    play(s.nSlot[S_ICON], OT_ICON, SSA_LOOP, s.pRowCb, s.anCursorPos[0], s.anCursorPos[1]);
}

// Full opacity is 128, not 255: 0.5 gives 64. Values outside 0 to 1 are clamped.
u8 alpha_byte(f32 a) { return u8(a <= 0.0f ? 0 : a >= 1.0f ? 128 : int(a * 128.0f)); }

void text16(const char* text, int x16, int y16, int scale, int layer, f32 alpha) {
    ZENSetOT(layer);
    // The text alpha is a shared setting, so it is put back after the text.
    ZENSetCAlpha(alpha_byte(alpha));
    disp_zenf(text, x16, y16, scale);
    ZENResCAlpha();
}

// A part's box in 1/16 pixel.
void part_box(const PRIM_SPR* prim, long x, long y, int* l, int* t, int* r, int* b) {
    if (prim == nullptr) {
        *l = *r = int(x), *t = *b = int(y);
        return;
    }
    // A sprite with free corners may be turned or mirrored, so its box is the smallest and largest
    // of its corner places. Otherwise pos[1] is a size and is added to the top-left.
    if (prim->attr & SPR_FREE_POS) {
        *l = *r = prim->pos[0][0], *t = *b = prim->pos[0][1];
        for (const auto& c : prim->pos) *l = std::min(*l, int(c[0])), *r = std::max(*r, int(c[0])), *t = std::min(*t, int(c[1])), *b = std::max(*b, int(c[1]));
    } else {
        *l = prim->pos[0][0], *t = prim->pos[0][1], *r = *l + prim->pos[1][0], *b = *t + prim->pos[1][1];
    }
}

// A layout part as a sprite at (x16, y16) plus its place.
PRIM_SPR layout_spr(int row, int tex, long layer) {
    PRIM_SPR p{};
    const PK_KICKER_WORK* w = gpPKWork;
    // A missing layout or row gives an empty sprite.
    if (w->pLayout == nullptr || u32(row) >= w->nLayoutRows) return p;
    const STRUC_LAYOUT& l = w->pLayout[row];
    p.attr = sprt_kind_attr(l.kind) | SPR_SUBPIXEL;
    p.col = l.col;
    p.tex = s16(tex);
    p.layer = s16(layer);
    // Sizes and texture places go in sixteenths, to match SPR_SUBPIXEL: a width of 20 becomes 320.
    // The sprite's own place is left at 0, and put_at fills it in.
    p.pos[1][0] = s16(l.dw * 16), p.pos[1][1] = s16(l.dh * 16);
    p.uv[0][0] = s16(l.tu * 16), p.uv[0][1] = s16(l.tv * 16), p.uv[1][0] = s16(l.w * 16), p.uv[1][1] = s16(l.h * 16);
    return p;
}

// Works on a copy, so the prepared sprite in the work stays as it was. The row is not checked
// here: draw_row stops when there is no layout, and graphics_init keeps a layout only when it has
// all the rows used.
void put_at(PRIM_SPR p, int row, int x16, int y16, f32 alpha) {
    const STRUC_LAYOUT& l = gpPKWork->pLayout[row];
    p.pos[0][0] = s16(x16 + l.x * 16), p.pos[0][1] = s16(y16 + l.y * 16);
    // Scales the top byte alone: an alpha of 0x80 at 0.5 becomes 0x40, and the colour stays.
    if (alpha < 1.0f) p.col = (p.col & 0x00FFFFFFu) | (u32(f32(p.col >> 24) * std::max(alpha, 0.0f)) << 24);
    klvSetSprt(&p);
}

void layout_text(const char* text, int row, int x16, int y16, int scale, int layer, f32 alpha) {
    const STRUC_LAYOUT& l = gpPKWork->pLayout[row];
    text16(text, x16 + l.x * 16, y16 + l.y * 16, scale, layer, alpha);
}

// The uv of a layout part on a sprite the player made.
void set_uv(PRIM_SPR* p, int row) {
    const PK_KICKER_WORK* w = gpPKWork;
    if (p == nullptr || w->pLayout == nullptr || u32(row) >= w->nLayoutRows) return;
    const STRUC_LAYOUT& c = w->pLayout[row];
    const s16 u0 = s16(c.tu * 16), v0 = s16(c.tv * 16), u1 = s16((c.tu + c.w) * 16), v1 = s16((c.tv + c.h) * 16);
    // Free texture corners are written one by one: top-left, bottom-left, bottom-right, top-right.
    // The plain form takes a corner and a size instead.
    if (p->attr & SPR_FREE_UV) {
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        std::memcpy(p->uv, uv, sizeof uv);
    } else {
        p->uv[0][0] = u0, p->uv[0][1] = v0, p->uv[1][0] = s16(c.w * 16), p->uv[1][1] = s16(c.h * 16);
    }
}

// A kicker row (order position `pos` of `side`) at the part's top-left.
void draw_row(int side, int pos, int x16, int y16, int cx, int cy, f32 alpha) {
    // Draws one row and, on the way, finds out where the side's marks belong. Row places are known
    // only here, from the board part being played, so the cursor, icon and arrows follow the row
    // as it moves.
    PK_KICKER_WORK* w = gpPKWork;
    PK_KICKER_SIDE& s = w->side[side];
    if (w->pLayout == nullptr) return;
    if (!s.bReady && pos == s.cCursor) {
        s.anCursorPos[0] = cx, s.anCursorPos[1] = cy;
        if (CSprAnim* b = board()) {
            b->SSA_SetOffset(s.nSlot[S_CURSOR], cx, cy);
            b->SSA_SetOffset(s.nSlot[S_ICON], cx, cy);
            b->SSA_SetOffset(s.nSlot[S_PREV], cx, cy);
            b->SSA_SetOffset(s.nSlot[S_NEXT], cx, cy);
            // While the exchange plays, its sprite stays where it was started.
            if (!s.bXchgShown) b->SSA_SetOffset(s.nSlot[S_XCHG], cx, cy);
        }
    }
    if (pos == s.cSource)
        if (CSprAnim* b = board()) b->SSA_SetOffset(s.nSlot[S_SOURCE], cx, cy);
    for (int k = 0; k < 7; k++) {
        put_at(w->astRow[k], k, x16, y16, alpha);
        // On a ready side the overlay covers every row but the cursor's. A side without
        // controllers keeps a cursor of -1, so all its rows are covered.
        if (s.bReady && pos != s.cCursor) put_at(w->astReadyRow[k], k, x16, y16, alpha);
    }
    const PLAYER_DEF* list = side_list(side);
    const int idx = s.acOrder[pos];
    char text[256];
    std::snprintf(text, sizeof text, "%d", pos + 1);
    layout_text(text, LO_NUMBER, x16, y16, 750, int(OT_BOARD) + 1, alpha);
    // Without a list or a fitting index the row still shows its number, but neither name nor
    // keeper mark.
    if (list != nullptr && idx >= 0 && idx < 16) {
        const char* name = NameTblGet(list[idx].name_no);
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 12), MESSGet(0, 26), name != nullptr ? name : "");
        layout_text(text, LO_NAME, x16, y16, 750, int(OT_BOARD) + 1, alpha);
        if (list[idx].position == POSITION_KEEPER) put_at(w->stKeeper, LO_KEEPER, x16, y16, alpha);
    }
    if (s.nUserNum > 0) {
        // Two steps: acUser holds a place in the side's own list, and anUser turns it into a
        // controller number. With anUser {1, 3}, an entry of 1 means controller 3.
        const int user = s.anUser[s.acUser[pos]];
        if (user >= 0 && user < 4) put_at(w->astUserIcon[user], LO_ICON + user, x16, y16, alpha);
    }
}

// Shows each side's cursor, source marker and icon as its state says.
void sync_marks() {
    // Runs after the task stacks in each Exec, so the steps only set state and leave showing and
    // hiding to this place. Sides without controllers have no marks.
    PK_KICKER_WORK* w = gpPKWork;
    const bool board_on = w->bBoardShown != 0;
    for (int side = 0; side < 2; side++) {
        PK_KICKER_SIDE& s = w->side[side];
        if (s.nUserNum == 0) continue;
        const bool editing = board_on && !s.bReadyShown && s.cCursor >= 0;
        side_show(side, S_CURSOR, editing && !s.bXchgShown);
        side_show(side, S_SOURCE, editing && s.cSource >= 0);
        // The icon gives way to the arrow while a change of controller is pending.
        side_show(side, S_ICON, editing && s.nPending < 0);
    }
}

// ---- Side steps ----

void kickerselect_Side_ReadyStart(int phase, void* work);
void kickerselect_Side_ReadyLoop(int phase, void* work);
void kickerselect_Side_ReadyOut(int phase, void* work);
void kickerselect_Side_SrcAccept(int phase, void* work);
void kickerselect_Side_TrgAccept(int phase, void* work);
void kickerselect_Side_SrcDecide(int phase, void* work);
void kickerselect_Side_Change(int phase, void* work);
void kickerselect_Side_Xchg(int phase, void* work);

// Moves the cursor by the operating user's up and down; true when it moved.
bool move_cursor(PK_KICKER_SIDE& s, int user) {
    // The repeat bits move the cursor, but going round the end also needs a fresh press. Holding
    // up stops at the first row; pressing up again there goes to the last.
    const u32 rep = repeat_bits(user), fresh = pressed_bits(user);
    s8 c = s.cCursor;
    if (rep & PAD_UP) {
        if (c > 0) c--;
        else if (fresh & PAD_UP) c = PK_KICKERS - 1;
    } else if (rep & PAD_DOWN) {
        if (c < PK_KICKERS - 1) c++;
        else if (fresh & PAD_DOWN) c = 0;
    }
    if (c == s.cCursor) return false;
    s.cCursor = c;
    // Control follows the row: from now on the side listens to the controller that the new row
    // belongs to.
    s.cOpUser = s8(s.anUser[s.acUser[c]]);
    s.nPending = -1;
    SNDSeSysCLICK(0);
    return true;
}

// One update does at most one thing, tried in this order: move the cursor, change the row's
// controller, mark the row for an exchange, declare the side ready.
void accept_src(int side, int user) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (move_cursor(s, user)) return;
    const u32 rep = repeat_bits(user);
    if ((rep & (PAD_LEFT | PAD_RIGHT)) && s.nUserNum > 1) {
        const int dir = (rep & PAD_LEFT) ? -1 : 1;
        s8& u = s.acUser[s.cCursor];
        // Adding the count keeps the sum from going negative: with 3 controllers, going left from
        // 0 gives (0 - 1 + 3) % 3 = 2.
        u = s8((u + dir + s.nUserNum) % s.nUserNum);
        s.nPending = dir < 0 ? 0 : 1;
        // The newly chosen controller also takes over the input, so the next press is read from
        // that one.
        s.cOpUser = s8(s.anUser[u]);
        s.pTask->Push(kickerselect_Side_Change, side_work(side));
        return;
    }
    if (IsButtonPushed_Setting(user)) {
        s.pTask->Push(kickerselect_Side_TrgAccept, side_work(side));
        // Goes on top, so it stores the source row before kickerselect_Side_TrgAccept starts
        // reading input.
        s.pTask->Push(kickerselect_Side_SrcDecide, side_work(side));
        SNDSeSysOK(0);
        return;
    }
    if (IsButtonPushed_OK(user)) {
        s.pTask->Push(kickerselect_Side_ReadyLoop, side_work(side));
        // The opening animation lies above the loop, so the side counts as ready only once it is
        // over.
        s.pTask->Push(kickerselect_Side_ReadyStart, side_work(side));
    }
}

// Takes the second row of an exchange. Cancelling drops the marked row and goes back to the step
// below; confirming swaps this step for the exchange. Choosing the marked row itself is allowed
// and changes nothing, as it is swapped with itself.
void accept_trg(int side, int user) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (move_cursor(s, user)) return;
    if (IsButtonPushed_Cancel(user)) {
        s.pTask->Pop(false);
        s.cSource = -1;
        SNDSeSysCANCEL(0);
        return;
    }
    if (IsButtonPushed_OK(user)) {
        s.pTask->Pop(true);
        s.pTask->Push(kickerselect_Side_Xchg, side_work(side));
        SNDSeSysOK(0);
    }
}

void kickerselect_Side_SrcAccept(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0 || phase == 1) s.bReady = 0;
    if (phase == 2) accept_src(side, s.cOpUser);
}

void kickerselect_Side_Change(int phase, void* work) {
    // Plays the arrow for the direction in nPending, 0 for previous and 1 for next. The controller
    // was already changed by accept_src; this step only holds back input until the arrow is done.
    PK_KICKER_SIDE& s = gpPKWork->side[side_of(work)];
    const int side = side_of(work);
    if (phase == 0) {
        anim_start();
        side_stop(side, S_PREV);
        side_stop(side, S_NEXT);
        side_play(side, s.nPending == 0 ? S_PREV : S_NEXT, OT_ICON, SSA_KEEP, s.anCursorPos[0], s.anCursorPos[1]);
        SNDSeSysCLICK(0);
    } else if (phase == 2 && anim_done()) {
        s.nPending = -1;
        side_stop(side, S_PREV);
        side_stop(side, S_NEXT);
        s.pTask->Pop(false);
    }
}

void kickerselect_Side_SrcDecide(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0) {
        help(802, s.cOpUser);
    } else if (phase == 2) {
        s.pTask->Pop(false);
    } else if (phase == 3) {
        // Stored in the end phase, just as the step makes way for the choice of the second row.
        s.cSource = s.cCursor;
    }
}

void kickerselect_Side_TrgAccept(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 2) {
        accept_trg(side, s.cOpUser);
        // accept_trg clears the source on a cancel, so the help goes back to the text for choosing
        // a first row.
        if (s.cSource < 0) help(801, s.cOpUser);
    }
}

// Swaps the cursor's row with the marked row. The swap waits for the end of the animation, so the
// rows show the old order until then.
void kickerselect_Side_Xchg(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0) {
        anim_start();
        s.bXchgShown = 1;
        side_play(side, S_XCHG, OT_BOARD, SSA_KEEP, s.anCursorPos[0], s.anCursorPos[1]);
    } else if (phase == 2 && anim_done()) {
        s.bXchgShown = 0;
        side_stop(side, S_XCHG);
        const int a = s.cCursor, b = s.cSource;
        if (b >= 0) {
            // The controller moves along with its kicker, so an exchange changes the order but not
            // who takes which player's kick.
            std::swap(s.acUser[a], s.acUser[b]);
            std::swap(s.acOrder[a], s.acOrder[b]);
        }
        // The cursor stayed, but its row now belongs to another kicker and maybe another
        // controller, so control is read anew.
        s.cOpUser = s8(s.anUser[s.acUser[a]]);
        s.cSource = -1;
        help(801, s.cOpUser);
        s.pTask->Pop(false);
    }
}

// Plays the way into the ready state. bReadyShown is set at once and hides the side's marks;
// bReady, which the menu waits for, is set by the loop step beneath.
void kickerselect_Side_ReadyStart(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0) {
        if (s.nUserNum > 0) SNDSeSysOK2();
        s.nPending = -1;
        s.bReadyShown = 1;
        side_stop(side, S_PREV);
        side_stop(side, S_NEXT);
        side_stop(side, S_READY_LOOP);
        side_stop(side, S_READY_OUT);
        side_play(side, S_READY_IN, OT_READY, SSA_KEEP, centre_x(), 0);
        anim_start();
    } else if (phase == 2 && (s.nUserNum == 0 || anim_done())) {
        s.pTask->Pop(false);
    } else if (phase == 3) {
        side_stop(side, S_READY_IN);
        side_play(side, S_READY_LOOP, OT_READY, SSA_LOOP, centre_x(), 0);
    }
}

void kickerselect_Side_ReadyLoop(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0 || phase == 1) s.bReady = 1;
    // A side without controllers stays ready, as nobody could take it back.
    if (phase != 2 || s.nUserNum == 0) return;
    // Once the other side is ready too the order stands.
    if (gpPKWork->side[side ^ 1].bReady) return;
    if (IsButtonPushed_Cancel(s.cOpUser)) {
        s.pTask->Pop(true);
        // Lies above the editing step, which was left on the stack, so editing resumes when the
        // closing animation is done.
        s.pTask->Push(kickerselect_Side_ReadyOut, work);
        s.bReady = 0;
        s.bReadyShown = 0;
        SNDSeSysCANCEL(0);
    }
}

void kickerselect_Side_ReadyOut(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0) {
        anim_start();
        side_stop(side, S_READY_IN);
        side_stop(side, S_READY_LOOP);
        side_play(side, S_READY_OUT, OT_READY, 0, centre_x(), 0);
    } else if (phase == 2 && anim_done()) {
        s.pTask->Pop(false);
    }
}

// ---- Menu steps ----

void kickerselect_Out(int phase, void*);
void kickerselect_AskStart(int phase, void*);

// Shows the caption before the board opens. The step lasts the full time even without a caption
// player, so the order of the steps does not depend on it.
void kickerselect_Telop(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        anim_start();
        if (w->pTelop != nullptr) w->pTelop->PlaySsa(0, OT_BOARD, centre_x(), 0, SSA_KEEP, w->pTelopCb);
    } else if (phase == 2 && anim_done()) {
        w->pTask->Pop(false);
    } else if (phase == 3 && w->pTelop != nullptr) {
        w->pTelop->EndSsa(0);
    }
}

void kickerselect_Start(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        // With a cursor of -1 no row matches in draw_row, so the opening board places no marks.
        for (PK_KICKER_SIDE& s : w->side) s.cCursor = -1, s.cSource = -1;
        anim_start();
        w->bBoardShown = 1;
        play(SLOT_OPEN, OT_BOARD, SSA_KEEP, w->pBoardCb, centre_x());
    } else if (phase == 2 && anim_done()) {
        w->pTask->Pop(false);
    } else if (phase == 3) {
        // The opening slot is exchanged for the looping one in the end phase, so the board stays
        // on screen for the editing.
        stop(SLOT_OPEN);
        play(SLOT_LOOP, OT_BOARD, SSA_LOOP, w->pBoardCb, centre_x());
    }
}

// Puts a side at the start of editing, or straight into the ready state when it has no controller,
// so that the menu need not wait for it.
void side_loop_start(int side) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    s.pTask->Clear();
    if (s.nUserNum > 0) {
        s.cCursor = 0;
        s.cSource = -1;
        s.bReady = 0;
        s.nPending = -1;
        s.cOpUser = s8(s.nFirstUser);
        s.pTask->Push(kickerselect_Side_SrcAccept, side_work(side));
        // The marks start out of sight and take their place when draw_row next meets the cursor's
        // row.
        s.anCursorPos[0] = 0, s.anCursorPos[1] = HIDDEN_Y;
        side_play(side, S_CURSOR, OT_SOURCE, SSA_LOOP);
        side_play(side, S_SOURCE, OT_SOURCE, SSA_LOOP);
        icon_start(side);
    } else {
        s.pTask->Push(kickerselect_Side_ReadyLoop, side_work(side));
        s.pTask->Push(kickerselect_Side_ReadyStart, side_work(side));
    }
}

void kickerselect_Loop(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        side_loop_start(0);
        side_loop_start(1);
        help(801, w->nMainUser);
    } else if (phase == 2) {
        w->side[0].pTask->Update();
        w->side[1].pTask->Update();
        // The question comes only when both sides are ready. Both stacks have been updated by
        // then, so a cancel in this same frame still counts.
        if (!w->side[0].bReady || !w->side[1].bReady) return;
        // Nobody could answer the start question when no controller plays.
        if (w->nMainUser >= 4) {
            w->pTask->Clear();
            w->pTask->Push(kickerselect_Out, nullptr);
            return;
        }
        w->pTask->Push(kickerselect_AskStart, nullptr);
    }
}

void kickerselect_AskStart(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        w->pPopup->open(0, match_setting.game_mode == 7 ? 0 : 4096);
        w->uFlags |= PK_KICKER_ASKING;
        HelpBar_Start(w->pPopup->get_selectnum_to_helpid());
    } else if (phase == 2) {
        const int got = w->pPopup->exec(w->nMainUser < 4 ? w->nMainUser : 0);
        if (got == 0) return;
        // A negative result closes the question without a choice, and the id of -1 makes it count
        // as a no.
        const int id = got > 0 ? w->pPopup->nDecideId : -1;
        w->pTask->Pop(true);
        if (id == 1) {
            HelpBar_Hide();
            // Drops the editing loop as well, so that only the closing step is left.
            w->pTask->Clear();
            w->pTask->Push(kickerselect_Out, nullptr);
            return;
        }
        help(801, w->nMainUser);
        // After a no, each side with controllers goes back to editing with its order and cursor
        // kept. Taking back bReady also keeps the loop from asking again at once. Sides without
        // controllers stay ready.
        for (int side = 0; side < 2; side++) {
            PK_KICKER_SIDE& s = w->side[side];
            if (s.nUserNum == 0) continue;
            s.pTask->Clear();
            s.bReady = 0;
            s.bReadyShown = 0;
            s.pTask->Push(kickerselect_Side_SrcAccept, side_work(side));
            // On top of the editing step, so the ready sign closes before input is read again.
            s.pTask->Push(kickerselect_Side_ReadyOut, side_work(side));
        }
    } else if (phase == 3) {
        w->uFlags &= ~PK_KICKER_ASKING;
    }
}

// Closes the board and stops the sides' parts. Clearing bBoardShown makes sync_marks hide what is
// left, and the end phase drops PK_KICKER_RUNNING, which ends Exec's run and the drawing.
void kickerselect_Out(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        HelpBar_Hide();
        anim_start();
        stop(SLOT_LOOP);
        play(SLOT_CLOSE, OT_BOARD, 0, w->pBoardCb, centre_x());
        for (int side = 0; side < 2; side++) {
            side_stop(side, S_CURSOR);
            side_stop(side, S_XCHG);
            side_stop(side, S_SOURCE);
            side_stop(side, S_ICON);
            side_stop(side, S_READY_IN);
            side_stop(side, S_READY_LOOP);
            side_play(side, S_READY_OUT, OT_READY, 0, centre_x(), 0);
        }
        w->bBoardShown = 0;
    } else if (phase == 2) {
        w->side[0].pTask->Update();
        w->side[1].pTask->Update();
        if (anim_done()) w->pTask->Pop(false);
    } else if (phase == 3) {
        w->uFlags &= ~PK_KICKER_RUNNING;
    }
}

// The object is built in place in pool memory, so it must not be passed to delete.
cTASK* new_stack() {
    cTASK* t = static_cast<cTASK*>(gwork_alloc(sizeof(cTASK), 16));
    if (t == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    new (t) cTASK();
    t->Create(8);
    return t;
}

void side_init(int side) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    s.pTask = new_stack();
    // 4 stands for no controller and holds when the loop below finds none for this side. The loop
    // goes upwards, so the first controller is the one with the lowest number.
    s.nFirstUser = 4;
    for (int u = 0; u < 4; u++) {
        if (MatchSetting_GetSide(u) != side) continue;
        if (s.nUserNum == 0) s.nFirstUser = u;
        // Counts up from 0, which relies on Init having cleared the work.
        s.anUser[s.nUserNum++] = u;
    }
    s.nPending = -1;
    s.cSource = -1;
    for (int k = 0; k < PK_KICKERS; k++) {
        s.acUser[k] = 0;
        // The starting order runs backwards through the list: position 0 gets the last index,
        // PK_KICKERS - 1, and the last position gets 0. GetKickerToPlyID falls back to the same
        // order.
        s.acOrder[k] = s8(PK_KICKERS - 1 - k);
    }
    s.cOpUser = s8(s.nFirstUser);
    for (int r = 0; r < 10; r++) s.nSlot[r] = SIDE_SLOTS[side][r];
    // A default until icon_start chooses by the number of controllers.
    s.nSlot[S_ICON] = s.nSlot[S_USER1];
    void* cb = gwork_alloc(sizeof(PK_KICKER_SELECT::PLATE::CSetCallback), 16);
    if (cb == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    s.pRowCb = new (cb) PK_KICKER_SELECT::PLATE::CSetCallback(side);
}

CSprAnim* new_player(int slots) {
    void* mem = gwork_alloc(sizeof(CSprAnim), 16);
    if (mem == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    CSprAnim* p = new (mem) CSprAnim;
    p->SSA_alloc(slots);
    return p;
}

// The sprite players, their textures and the row sprites.
void graphics_init() {
    PK_KICKER_WORK* w = gpPKWork;
    for (int k = 0; k < PK_KICKER_TEX; k++) w->anTex[k] = TEXLoad_Alloc(TEX_FILE[k]);
    w->pBoard = new_player(BOARD_SLOTS);
    for (int k = 0; k < BOARD_SLOTS; k++) SSALoadSub(w->pBoard, k, SLOT_FILE[k]);
    // The player is told which loaded page stands for which texture number in its files, so the
    // pages may lie anywhere.
    for (int k = 0; k < PK_KICKER_TEX; k++) w->pBoard->SSA_set_texture(w->anTex[k], TEX_FILE[k]);
    void* cb = gwork_alloc(sizeof(PK_KICKER_SELECT::PLATE::CSetCallback), 16);
    void* tcb = gwork_alloc(sizeof(PK_KICKER_SELECT::TELOP::CSetCallback), 16);
    if (cb == nullptr || tcb == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    w->pBoardCb = new (cb) PK_KICKER_SELECT::PLATE::CSetCallback(-1);
    w->pTelopCb = new (tcb) PK_KICKER_SELECT::TELOP::CSetCallback;
    w->pTelop = new_player(1);
    SSALoadSub(w->pTelop, 0, TELOP_FILE);
    w->nTelopTex = TEXLoad_Alloc(TELOP_TEX);
    w->pTelop->SSA_set_texture(w->nTelopTex, TELOP_TEX);
    w->pLayout = LOLoad(LAYOUT_FILE, &w->nLayoutRows);
    // Row LO_NUMBER is the highest one used, so a layout needs at least 14 rows. A shorter one is
    // dropped whole, draw_row then draws nothing, and the title and team names stay empty because
    // of the early return.
    if (w->pLayout == nullptr || w->nLayoutRows <= LO_NUMBER) {
        w->pLayout = nullptr;
        w->nLayoutRows = 0;
        return;
    }
    for (int k = 0; k < 7; k++) {
        w->astRow[k] = layout_spr(k, w->anTex[1], OT_BOARD);
        // A second set of row sprites without texture, at a quarter-range alpha of 0x40, serves as
        // the dark cover on a ready side.
        w->astReadyRow[k] = layout_spr(k, -1, OT_READY_ROW);
        w->astReadyRow[k].col = 0x40000000u;
        w->astReadyRow[k].attr |= SPR_SEMI1;
    }
    w->stKeeper = layout_spr(LO_KEEPER, w->anTex[2], OT_SOURCE);
    for (int u = 0; u < 4; u++) w->astUserIcon[u] = layout_spr(LO_ICON + u, w->anTex[2], OT_SOURCE);
    std::snprintf(w->szTitle, sizeof w->szTitle, "%s%s", MESSGet(0, 24), MESSGet(1, 231));
    for (int side = 0; side < 2; side++) {
        std::snprintf(w->aszTeam[side], sizeof w->aszTeam[side], "%s%s", MESSGet(0, 24), match_setting.team[side].team_name);
        // Drawing far off the screen is a way to measure: disp_zenf gives back the width, which
        // the callback needs to align the first team's name to the right.
        w->anTeamWidth[side] = disp_zenf(w->aszTeam[side], -16000, -16000, 1000);
    }
}

}  // namespace

namespace PK_KICKER_SELECT {

PLATE::CSetCallback::~CSetCallback() {}

// Handles a board part by the key in its user data. Rows and team names are drawn here and give 1;
// parts whose sprite is only adjusted, the title and unknown keys give 0.
int PLATE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                          PRIM_SPR* prim) {
    PK_KICKER_WORK* w = gpPKWork;
    if (ud == nullptr || w == nullptr) return 0;
    const int key = ud->lRect[0];
    // A side's own callback knows its side. The board's callback carries -1 and takes the side
    // from the lowest bit of the part's data.
    const int side = mSide >= 0 ? mSide : ud->lRect[2] & 1;
    int l, t, r, b;
    part_box(prim, x, y, &l, &t, &r, &b);
    const int layer = prim != nullptr ? prim->layer : int(OT_BOARD);
    if (key >= 1 && key <= 22) {
        // Keys 1 to 22 count through the first side's rows and then the second's: with 11 kickers,
        // key 13 is side 1, position 1.
        const int s = (key - 1) / PK_KICKERS, pos = (key - 1) % PK_KICKERS;
        // The middle is passed in whole pixels: half the sum, divided by 16. Edges of 160 and 480
        // give 20.
        draw_row(s, pos, l, t, (l + r) / 32, (t + b) / 32, alpha);
        return 1;
    }
    switch (key) {
    case 500: {
        const int user = w->side[side].cOpUser;
        // With nobody in control there is no icon to choose, and the part is left at that.
        if (user < 0 || user > 3) return 1;
        set_uv(prim, LO_ICON + user);
        if (prim != nullptr) prim->tex = s16(w->anTex[2]);
        return 0;
    }
    case 130:
        if (prim != nullptr) {
            prim->tex = s16(80 + side);
            if (const KLV_TEXCUT* c = match_gui_get_tcut_to_emblem(2)) set_tcut_to_uv2(c, prim, 0);
        }
        return 0;
    case 800:
        // Centred in the part by measuring the text first at the same size, and set 6 pixels below
        // its top.
        text16(w->szTitle, (l + r - disp_zenf(w->szTitle, -16000, -16000, 850)) / 2, t + 6 * 16, 850, layer + 1, alpha);
        return 0;
    case 801:
        // The first team's name ends at its part's right edge, the second's starts at its part's
        // left edge.
        text16(w->aszTeam[0], r - w->anTeamWidth[0], t, 1000, layer, alpha);
        return 1;
    case 802:
        text16(w->aszTeam[1], l, t, 1000, layer, alpha);
        return 1;
    default: return 0;
    }
}

TELOP::CSetCallback::~CSetCallback() {}

int TELOP::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR*) {
    // Gives 0 for key 90 and 1 for everything else, a missing user data record included.
    return ud != nullptr && ud->lRect[0] == 90 ? 0 : 1;
}

}  // namespace PK_KICKER_SELECT

void MenuPKKickerSelect_Init() {
    gpPKWork = static_cast<PK_KICKER_WORK*>(gwork_alloc(sizeof(PK_KICKER_WORK), 16));
    if (gpPKWork == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    // The rest of the set-up counts on zeroes, among them the controller counts and the flags.
    std::memset(gpPKWork, 0, sizeof *gpPKWork);
    PK_KICKER_WORK* w = gpPKWork;
    w->pTask = new_stack();
    side_init(0);
    side_init(1);
    // The lowest controller in play on either side, or 4 when there is none. It answers the start
    // question and decides whose help is shown.
    w->nMainUser = std::min(w->side[0].nFirstUser, w->side[1].nFirstUser);
    void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(3), 16);
    if (mem == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    w->pPopup = new (mem) cPopup();
    // The popup's entries lie in the same block, from the object's size rounded up to 16: a size
    // of 100 puts them at 112. The block was sized for 3 entries, the number added below.
    w->pPopup->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), 3, 3900);
    w->pPopup->add_item(0, 192, 0);
    w->pPopup->add_item(1, 2528, POPUP_CHOICE);
    w->pPopup->add_item(2, 2529, POPUP_CHOICE);
    graphics_init();
    HelpBar_Init();
    // Pushed in reverse: the caption is on top and runs first, then the board opens, then the
    // editing loop starts.
    w->pTask->Push(kickerselect_Loop, nullptr);
    w->pTask->Push(kickerselect_Start, nullptr);
    w->pTask->Push(kickerselect_Telop, nullptr);
    w->uFlags |= PK_KICKER_RUNNING;
}

int MenuPKKickerSelect_Exec() {
    if (gpPKWork == nullptr) return 0;
    PK_KICKER_WORK* w = gpPKWork;
    w->pTask->Update();
    // Comes between the steps and the players, so a change of state shows in the same frame.
    sync_marks();
    if (w->pBoard != nullptr) w->pBoard->Exec(32, 0);
    if (w->pTelop != nullptr) w->pTelop->Exec(32, 0);
    HelpBar_Exec();
    // 1 while the menu runs, 0 once it has closed or when there is no work.
    return (gpPKWork->uFlags & PK_KICKER_RUNNING) ? 1 : 0;
}

void MenuPKKickerSelect_Draw() {
    PK_KICKER_WORK* w = gpPKWork;
    if (w == nullptr || !(w->uFlags & PK_KICKER_RUNNING)) return;
    if (w->pBoard != nullptr) w->pBoard->Draw();
    if (w->pTelop != nullptr) w->pTelop->Draw();
    if (w->uFlags & PK_KICKER_ASKING) w->pPopup->draw();
    HelpBar_Draw();
}

void MenuPKKickerSelect_Term() {
    // The stacks, the players and the popup live in the work pool, given back with the program.
    PK_KICKER_WORK* w = gpPKWork;
    if (w != nullptr) {
        HelpBar_Term();
        for (s32 t : w->anTex)
            if (t >= 0) TEXFree(t);
        if (w->nTelopTex >= 0) TEXFree(w->nTelopTex);
        // These objects were built in place in pool memory, so their destructors are called by
        // hand and the memory itself is not freed here.
        if (w->pBoard != nullptr) w->pBoard->~CSprAnim();
        if (w->pTelop != nullptr) w->pTelop->~CSprAnim();
    }
    gpPKWork = nullptr;
}

int MenuPKKickerSelect_GetKickerToPlyID(int side, int n) {
    // Without the menu's work, or for a bad side or position, the answer is the starting order:
    // with 11 kickers, n = 12 gives 10 - 1 = 9.
    if (gpPKWork == nullptr || side < 0 || side > 1 || n < 0 || n >= PK_KICKERS) return PK_KICKERS - 1 - (n % PK_KICKERS);
    return gpPKWork->side[side].acOrder[n];
}

int MenuPKKickerSelect_GetKickerToUser(int side, int n) {
    if (gpPKWork == nullptr || side < 0 || side > 1 || n < 0 || n >= PK_KICKERS) return -1;
    const PK_KICKER_SIDE& s = gpPKWork->side[side];
    // Gives the controller number, not the place in the side's list; -1 means that no controller
    // takes this kick.
    return s.nUserNum > 0 ? s.anUser[s.acUser[n]] : -1;
}

PK_KICKER_WORK* MenuPKKickerSelect_GetWork() { return gpPKWork; }
