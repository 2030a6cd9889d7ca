// Item events and the random item games' frame: a treasure box or key found on a cell, the prize
// table's draws, the slot, the roulette and the shuffle, the result popup and the way back to the map.
#include <cmath>

#include <algorithm>

#include "app/debug.h"
#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "caravan/caravan_item.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_anm.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pspr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "ui/ClubroomComment.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace {

constexpr f32 kPi = float(M_PI);
// Item number of a key. Task_AskGetItem shows it like an item but doesn't add it to the item
// counts.
constexpr int kKey = 99;
constexpr int kOtGame = 3861, kOtIcon = 3870, kOtCell = 3863;
constexpr int kIconTex = 13;
constexpr u32 kSvRareItem = 0x20, kSvItemGiven = 0x400;

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }
CARAVAN_ITEM_GAME& ig() { return wk()->ig; }
CSprAnim* player() { return wk()->spr[CARAVAN_SPR_ITEM]; }
SSA::ITEM::CSetCallback* cb() { return wk()->cb.pItem; }

void play(int slot, int ot, u32 flags) {
    if (player() != nullptr) player()->PlaySsa(slot, ot, 0, 0, flags, cb());
}
void end(int slot) {
    if (player() != nullptr) player()->EndSsa(slot);
}
// Without a sprite player each slot counts as ended, so the game tasks run on instead of waiting
// for an animation.
bool ended(int slot) { return player() == nullptr || player()->SlotEnded(slot); }
void guide(int msg) {
    if (cb() != nullptr) cb()->nGuide = msg;
}

// The event's cell: where the map character's walk ended.
void event_cell(int* x, int* y) {
    const _PWORK* p = wk()->player;
    if (p != nullptr) {
        *x = p->crv_trg_cell[0], *y = p->crv_trg_cell[1];
        return;
    }
    caravan_player_cell(x, y);
}
const CARAVAN_EVENT_DATA* item_event() {
    int x, y;
    event_cell(&x, &y);
    return caravan_cell_event(x, y);
}
// Decides who stages the event. With a character the box close-up, the hand-back of the map and
// the resumed walk are all left out, since the character's own scene is still going on.
bool has_chara() {
    const CARAVAN_EVENT_DATA* e = item_event();
    return e != nullptr && s32(e->chara) != 0;
}
// For a random game arg4 is the prize group, while Task_AskGetItem reads the same field as the
// number of items.
s32 event_group() {
    const CARAVAN_EVENT_DATA* e = item_event();
    return e != nullptr ? s32(e->arg4) : 0;
}

// Box 0 of the event cell's box kind.
_PDISP* cell_box() {
    // The second index picks the gold or the plain box. A cell outside the grid counts as plain,
    // so the marker table isn't read out of range.
    int x, y;
    event_cell(&x, &y);
    const bool gold = x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID && wk()->marker[y][x].gold;
    return wk()->shuffle_box[0][gold ? 1 : 0];
}
void box_anm(_PDISP* d, int no) {
    if (d != nullptr && d->anm != nullptr) pa_set_anm(d->anm, no);
}
// A box without model or animation reads as ended, which keeps the waiting tasks from hanging and
// lets callers use d->anm freely once this is false.
bool box_anm_ended(const _PDISP* d) { return d == nullptr || d->anm == nullptr || (d->anm->flag & 0x3) != 0; }
// Clears 0x1, the bit that hides the box when the event is over, along with 0x4000, then stands it
// in the row at x. pos[2] is left for the caller.
void place(_PDISP* d, f32 x) {
    if (d == nullptr) return;
    d->flag = u16(d->flag & ~0x4001u);
    d->pos[0] = x, d->pos[1] = 0.0f;
    d->ang = kPi / 2;
}
// Looks at the point h above the origin, where the box was placed. Angles are in radians:
// -0.2617994 is -15 degrees.
void close_camera(f32 h, f32 yaw, f32 pitch, f32 dist) {
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
    klvwk.cam_trg[2] = h;
    klvwk.cam_yaw = yaw, klvwk.cam_pitch = pitch, klvwk.cam_dist = dist;
    klvCamCalCam();
}
// One effect is held at a time and 0 means none, so the old one is destroyed before its handle is
// overwritten.
void effect(const char* name, f32 yaw, const f32* pos) {
    Caravan_WORK* w = wk();
    if (w->eff != 0) klvEffDestroy(w->eff);
    w->eff = klvEffCreate(name, yaw, pos);
}
void effect_off() {
    Caravan_WORK* w = wk();
    if (w->eff != 0) klvEffDestroy(w->eff);
    w->eff = 0;
}

// Records are 12 bytes long, so item 3 starts at byte 36. Null is returned for a missing table or
// a number outside it, and callers have to test for that.
const u8* item_row(s32 item) {
    const Caravan_WORK* w = wk();
    if (w->item_tbl == nullptr || item < 0 || item >= w->item_num) return nullptr;
    return static_cast<const u8*>(w->item_tbl) + 12 * item;
}
const char* item_name(s32 item) {
    const u8* r = item_row(item);
    // The first two bytes of a record are its text number, stored high byte first and signed.
    return r != nullptr ? MESSGet(1, s16(get_be16(r))) : "";
}
// An item's icon sprite (texture slot -1 when the item or the cuts are missing).
void make_icon(s32 item, PRIM_SPR* spr, int x, int y, s8 attr, int layer) {
    // Byte 9 of the record is the signed index of the icon's cut. A texture of -1 is the mark that
    // the drawing code tests, so a missing icon is simply not drawn.
    const u8* r = item_row(item);
    const KLV_TEXCUT* cuts = wk()->item_cut;
    if (r == nullptr || cuts == nullptr) {
        spr->tex = -1;
        return;
    }
    make_sprtprim(&cuts[s8(r[9])], spr, x, y, attr, 1.0f);
    spr->tex = kIconTex;
    spr->layer = s16(layer);
}

// `out` must hold POPUP_TEXT_SIZE characters, as the last of them is always overwritten with the
// terminator. The name is argument 0 of the text, the count argument 1.
void popup_line(char* out, int msg, s32 item, int count) {
    const COMMENT_ARG a[2] = {{0, item_name(item)}, {count, nullptr}};
    ClubroomComment_Format(out, MESSGet(1, msg), a, 2);
    out[POPUP_TEXT_SIZE - 1] = '\0';
}

// The event cell cleared and kept as the map's saved cell.
void clear_event_cell() {
    int x, y;
    event_cell(&x, &y);
    SV_CARAVAN& sv = caravan_sv();
    const int m = wk()->map;
    // Cells are numbered row by row, x + CARAVAN_GRID * y. set_target_marker comes after both
    // writes, when the new state is in place.
    caravan_set_cleared(m, x + CARAVAN_GRID * y);
    sv.cell[m - 1][0] = s8(x), sv.cell[m - 1][1] = s8(y);
    set_target_marker();
}
void sv_flag(u32 f) { caravan_sv().flags = u32(caravan_sv().flags) | f; }

// The walk resumes: the turn, the stop, then (for an item event) the route display.
void resume_walk() {
    // Pushed in reverse, because the task pushed last runs first. A task that should follow the
    // stop has to be pushed before this is called.
    tasks()->Push(Task_StopPlayer, nullptr);
    tasks()->Push(Task_TurnMovePlayer, nullptr);
    wk()->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
}

void show_map_again() {
    Caravan_WORK* w = wk();
    if (w->player != nullptr) w->player->flag &= ~0x81u;
    disp_mdl(true);
    w->flag &= ~CARAVAN_FLAG_CAPTURE;
    caravan_map_camera();
}

// The close-up of a game's box on a cell without a character.
void game_close_up(f32 h, f32 yaw, f32 pitch, f32 dist) {
    // With a character the camera stays on him and no box is brought up.
    if (has_chara()) return;
    _PDISP* b = cell_box();
    box_anm(b, 1);
    place(b, 0.0f);
    if (b != nullptr) b->pos[2] = 0.0f;
    close_camera(h, yaw, pitch, dist);
}

// `kind` is 1 for the slot, 2 for the roulette and 3 for the shuffle; caravan_item_game_draw and
// game_out choose by it. The slots of an earlier game are ended before the opening plays, and the
// wheel's centre and reference start at 0 until the callback fills them.
void game_start(int opening, s16 kind) {
    if (SSA::ITEM::CSetCallback* c = cb()) {
        c->pPlayer = player();
        c->nGuide = c->nState = 0;
        c->fRadius = 0.0f;
        c->nCenter[0] = c->nCenter[1] = c->nRef[0] = c->nRef[1] = 0;
    }
    for (int i = 0; i < CARAVAN_ITEM_SLOTS; i++) end(i);
    play(opening, kOtGame, 0x50);
    guide(2607);
    wk()->flag |= CARAVAN_FLAG_ITEM_GAME;
    ig().kind = kind;
}

// Animation 8 is the opening; the tasks wait for its end with box_anm_ended and then switch to 2.
// Without a box the effect still plays, at the origin.
void box_open_effect(_PDISP* b) {
    box_anm(b, 8);
    const f32 origin[3] = {0, 0, 0};
    effect("EVT_BOX_OPEN", kPi / 2, b != nullptr ? b->pos : origin);
    SNDSePlay(327, 128, 128);
}

// The result popup of a game; `prize` is moved beside its first line.
void result_open(s32 item, int count, PRIM_SPR* prize, bool shift_narrow) {
    Caravan_WORK* w = wk();
    char line[POPUP_TEXT_SIZE];
    popup_line(line, count > 1 ? 2590 : 2589, item, count);
    caravan_popup_open(line, 0xD0);
    if (cPopup* p = static_cast<cPopup*>(w->popup)) {
        p->set_window_pos_y(300);
        // The icon is aligned with the x of the popup's first item. The slot and the roulette
        // convert it from screen to layout coordinates, the shuffle takes it as it is.
        prize->pos[0][0] = s16(shift_narrow ? UtilityKit::LayoutFromScreenX(p->pItems[0].x) : p->pItems[0].x);
    }
    prize->pos[0][1] = 320;
    SNDSePlay(89, 128, 128);
    SNDSePlay(332, 128, 128);
    // The cell is cleared and the prize given as the popup opens, not when it closes, so
    // result_exec has nothing left to do but fade the icon and wait.
    clear_event_cell();
    caravan_give_item(item, count, true);
}
bool result_exec(PRIM_SPR* prize) {
    // The icon fades with the popup. Its alpha is the top byte of col and runs from 0 to 128, so a
    // popup alpha of 0.5 gives 0x40; the colour below it is kept.
    if (cPopup* p = static_cast<cPopup*>(wk()->popup))
        prize->col = (prize->col & 0x00FFFFFFu) | (u32(std::clamp(p->fAlpha, 0.0f, 1.0f) * 128.0f) << 24);
    if (!caravan_popup_done()) return false;
    tasks()->Pop(false);
    return true;
}

// The closing of a game: its idle slots end and its closing slot plays; back on the map.
void game_out(int phase, std::initializer_list<int> idle, int closing, bool clear_in_exec) {
    // Shared by the three games' closing tasks, which hand their phase through. The slot has the
    // game flag cleared in the exec phase; the roulette and the shuffle pass false and clear it
    // themselves in their end phase.
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        for (int s : idle) end(s);
        play(closing, kOtGame, 0x50);
        break;
    case TASK_PHASE_EXEC:
        if (!ended(closing)) break;
        tasks()->Pop(false);
        // The closing slot has ended by now and is taken down with the rest, so no slot of the
        // game stays behind.
        for (int i = 0; i < CARAVAN_ITEM_SLOTS; i++) end(i);
        if (clear_in_exec) w->flag &= ~CARAVAN_FLAG_ITEM_GAME;
        if (!has_chara()) {
            int x, y;
            event_cell(&x, &y);
            pdisp_to_joint(x, y);
            caravan_hand_back();
            resume_walk();
        }
        break;
    case TASK_PHASE_END:
        if (!has_chara()) {
            int x, y;
            event_cell(&x, &y);
            w->flag &= ~CARAVAN_FLAG_FIRST_VISIT;
            pdisp_to_pwork(x, y);
            // The shuffle is left out because it has three boxes on show; Task_RandomShuffleOut
            // hides them itself.
            if (ig().kind != 3)
                if (_PDISP* b = cell_box()) b->flag |= 0x1;
            effect_off();
            show_map_again();
        }
        break;
    default: break;
    }
}

// ---- The slot ----

void point_reels() {
    // A reel holds an index into the prize table, not an item number, so the item is read through
    // the table first. The texture cut alone is replaced; position and colour stay.
    for (int i = 0; i < 3; i++) {
        const s16 r = ig().reel[i];
        const u8* row = r >= 0 ? item_row(wk()->random_item[r].item) : nullptr;
        if (row != nullptr && wk()->item_cut != nullptr) set_tcut_to_uv(&wk()->item_cut[s8(row[9])], &ig().spr[i], 0);
    }
}

// ---- The roulette ----

f32 cell_deg() { return ig().cell_step * 57.2957764f; }

// ---- The shuffle ----

constexpr f32 kBoxX[3] = {2.4f, 0.0f, -2.4f};

// Null for a number outside 0 to 2, which lets callers pass the -1 of chosen_box straight in.
_PDISP* box(int b) {
    int x, y;
    event_cell(&x, &y);
    const bool gold = x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID && wk()->marker[y][x].gold;
    return b >= 0 && b < 3 ? wk()->shuffle_box[b][gold ? 1 : 0] : nullptr;
}
void box_screen(int b, f32* out) {
    const _PDISP* d = box(b);
    // The fallback indexes kBoxX with b, so b has to be 0 to 2 here even though box() itself
    // accepts others; cursor_to_box replaces -1 for that reason.
    f32 in[3] = {d != nullptr ? d->pos[0] : kBoxX[b], d != nullptr ? d->pos[1] : 0.0f, d != nullptr ? d->pos[2] : 0.0f};
    klvCnvScreen(out, in);
}
// The cursor holds a position in the row, and box_at says which box stands there after the
// shuffling. The result is -1 while that position is empty; without a callback the middle position
// is taken.
int chosen_box() {
    const int pos = cb() != nullptr ? cb()->nState : 1;
    return ig().box_at[std::clamp(pos, 0, 2)];
}
// The number is kept in the game's work as well as given to the model, because
// caravan_shuffle_moves tells moving boxes from resting ones by it.
void set_box(int b, int no) {
    if (b < 0 || b > 2) return;
    ig().box_anm[b] = s16(no);
    box_anm(box(b), no);
}
void all_boxes(int no) {
    for (int b = 0; b < 3; b++) set_box(b, no);
}
// Box at position p starts its move in direction d; the move's half length in frame-step units.
void start_move(int p, int d) {
    CARAVAN_ITEM_GAME& g = ig();
    const int b = g.box_at[p];
    int anm;
    // Example: the box at position 0 with d = 0 goes to 2 by animation 6. Position 0 becomes empty
    // and vacate is 2, so the box standing at 2 is the next to leave.
    const int to = caravan_shuffle_target(p, d, &anm);
    g.box_dest[b] = s16(to);
    g.vacate = s16(to);
    g.box_at[p] = -1;
    set_box(b, anm);
    const _PDISP* m = box(b);
    const f32 len = m != nullptr && m->anm != nullptr && m->anm->frames != nullptr && anm < m->anm->anm_num ? m->anm->frames[anm] : 0.0f;
    // A 30 frame move gives 480, which is half its length at 32 units a frame. The next box starts
    // when this runs out, so moves overlap. Without an animation the length is 0 and nothing is
    // waited for.
    g.timer = int(32.0f * 0.5f * len);
    SNDSePlay(329, 128, 128);
}
void cursor_to_box() {
    f32 at[3];
    const int b = chosen_box();
    box_screen(b < 0 ? 1 : b, at);
    if (player() != nullptr) player()->SSA_SetOffset(7, UtilityKit::LayoutFromScreenX(int(at[0]) - 99), int(at[1]) - 40);
}

}  // namespace

// ---- Shared services ----

void caravan_give_item(s32 item, int count, bool given_flag) {
    Savedata_SetItemNum(item, Savedata_GetItemNum(item) + count);
    // Items 18 to 24 also raise a flag of their own in the save.
    if (item >= 18 && item <= 24) sv_flag(kSvRareItem);
    if (given_flag) sv_flag(kSvItemGiven);
}

// Returns the first record of the group and sets count to the records that follow on from it. A
// group's records must stand together, since the run ends at the first other group. A group that
// isn't found is reported and counts 0.
const CARAVAN_RANDOM_ITEM_DATA* caravan_prize_run(const CARAVAN_RANDOM_ITEM_DATA* table, u32 num, int group, u32* count) {
    u32 first = 0;
    while (first < num && s32(table[first].group) != group) first++;
    if (first == num) app_err_prt("caravan prize group %d missing\n", group);
    u32 end = first;
    while (end < num && s32(table[end].group) == group) end++;
    *count = end - first;
    return table + first;
}

namespace {
// The index (in the run) of the k-th record of a rank; a rank the run lacks stops the game.
u32 rank_record(const CARAVAN_RANDOM_ITEM_DATA* run, u32 n, int group, int rank) {
    // Records of the rank are counted, one is drawn by number, and the second loop walks to it, so
    // each has the same chance. With ranks 1, 2, 1, 1 and rank 1 there are three; k = 2 passes
    // indices 0 and 2 and returns 3.
    int have = 0;
    for (u32 i = 0; i < n; i++) have += s32(run[i].rank) == rank;
    if (have == 0) app_err_prt("caravan prize group %d lacks rank %d\n", group, rank);
    int k = klvRndi(0, have - 1);
    for (u32 i = 0; i < n; i++)
        if (s32(run[i].rank) == rank && k-- == 0) return i;
    return 0;
}
}  // namespace

void set_slot_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group) {
    u32 n;
    const CARAVAN_RANDOM_ITEM_DATA* run = caravan_prize_run(table, wk()->random_item_num, group, &n);
    int rank[3], sum = 0;
    // The ranks of the three reels may add up to 6 at most, with a single rank 3. Draws of 120,
    // 2000 and 900 give 3, then 2 for a sum of 5, then 1, because another 2 would make 7. A low
    // draw that can't have rank 3 falls through to rank 2 if the sum allows it.
    bool three = false;
    for (int i = 0; i < 3; i++) {
        const int r = klvRndi(0, 9999);
        if (!three && sum + 3 <= 6 && r < 500) {
            rank[i] = 3;
            three = true;
        } else if (sum + 2 <= 6 && r < 3500) {
            rank[i] = 2;
        } else {
            rank[i] = 1;
        }
        sum += rank[i];
    }
    // rank_record counts from the start of the run, so the run's offset is added to make an index
    // into the whole table. Two reels can get the same record; caravan_slot_merge deals with that.
    for (int i = 0; i < 3; i++) ig().reel[i] = s16((run - table) + rank_record(run, n, group, rank[i]));
}

void set_roulette_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group) {
    u32 n;
    const CARAVAN_RANDOM_ITEM_DATA* run = caravan_prize_run(table, wk()->random_item_num, group, &n);
    s16 list[12];
    // The wheel holds 12 cells at most, so further records of the group are not used. Unlike the
    // reels, the cells keep item numbers.
    int len = int(std::min<u32>(n, 12));
    for (int i = 0; i < len; i++) list[i] = s16(s32(run[i].item));
    for (s16& c : ig().cell) c = -1;
    // The number of filled cells is kept in step; the angle between cells and the winning cell are
    // both worked out from it.
    wk()->step = u8(len);
    // Each pass draws one of the items left and closes the gap in the list, so each listed record
    // lands on the wheel exactly once. The cells behind them stay at -1, the end mark for the
    // loops that place and draw.
    for (int k = 0; len > 0; k++) {
        const int r = klvRndi(0, len - 1);
        ig().cell[k] = list[r];
        for (int j = r; j + 1 < len; j++) list[j] = list[j + 1];
        len--;
    }
}

// Reels that show the same record become one prize with a higher count, kept on the first of them.
// Reels 5, 9, 5 become 5, 9, -1 with counts 2, 1, 0. The sprites are not touched, so all three
// pictures remain.
void caravan_slot_merge() {
    CARAVAN_ITEM_GAME& g = ig();
    for (int i = 0; i < 3; i++) {
        g.reel_num[i] = 0;
        if (g.reel[i] < 0) continue;
        g.reel_num[i] = 1;
        for (int j = i + 1; j < 3; j++)
            if (g.reel[j] == g.reel[i]) {
                g.reel[j] = -1;
                g.reel_num[i]++;
            }
    }
}

void caravan_roulette_place() {
    CARAVAN_ITEM_GAME& g = ig();
    const SSA::ITEM::CSetCallback* c = cb();
    if (c == nullptr) return;
    // Cell 0 stands at the top when the angle is 0 and the others follow clockwise: sine moves
    // right, and cosine is subtracted because y grows downwards. At 90 degrees a cell is right of
    // the centre.
    f32 a = g.angle * kPi / 180.0f;
    for (int k = 0; k < 12 && g.cell[k] >= 0; k++, a += g.cell_step) {
        g.spr[k].pos[0][0] = s16(f32(c->nCenter[0]) + c->fRadius * std::sin(a) - 19.0f);
        g.spr[k].pos[0][1] = s16(f32(c->nCenter[1]) - c->fRadius * std::cos(a) - 19.0f);
    }
}

int caravan_roulette_spin(bool pressed) {
    CARAVAN_ITEM_GAME& g = ig();
    const f32 d = cell_deg();
    if (g.spin == 3) return 3;
    // spin goes from 0, turning freely, to 1, slowing down, 2, creeping at speed 1, and 3,
    // stopped. In state 2 the wheel runs on until the last step has crossed a cell boundary, then
    // turns back by the excess so that a cell is exactly at the top.
    if (g.spin == 2) {
        f32 past = g.angle;
        while (past >= d) past -= d;
        if (past < g.speed) {
            g.angle -= past;
            // The wheel turns clockwise, so the cells come to the top in falling order. With 8
            // cells of 45 degrees, an angle of 90 gives 8 - 2 = 6, and cell 6 stands at 270 + 90 =
            // 360, the top. Angle 0 leaves cell 0 there.
            g.result = u8(g.angle > 0.0f ? wk()->step - int(g.angle / d) : 0);
            g.spin = 3;
        }
    }
    if (g.spin == 1) {
        // Each call takes off 2.5 percent. From the starting speed of 10 that is 91 calls until
        // the speed is down to 1.
        g.speed -= 0.025f * g.speed;
        if (g.speed <= 1.0f) {
            g.speed = 1.0f;
            g.spin = 2;
        }
    }
    if (g.spin < 3) {
        g.angle += g.speed;
        if (g.angle >= 360.0f) g.angle -= 360.0f;
        // tick counts down the degrees to the next cell, so the sound follows the turning and
        // slows down with it.
        g.tick -= g.speed;
        if (g.tick <= 0.0f) {
            SNDSePlay(335, 128, 128);
            g.tick = d;
        }
    }
    // Tested last, so a press starts the slowing on the next call; once spin has left 0, further
    // presses do nothing.
    if (g.spin == 0 && pressed) {
        end(14);
        g.spin = 1;
        SNDSePlay(336, 128, 128);
    }
    return g.spin;
}

// ---- The item event ----

void Task_AskGetItem(int phase, void*) {
    Caravan_WORK* w = wk();
    const CARAVAN_EVENT_DATA* e = item_event();
    if (e == nullptr) return;
    // arg3 is the item and arg4 the count.
    const s32 item = e->arg3, count = e->arg4;
    const bool chara = s32(e->chara) != 0;
    int x, y;
    event_cell(&x, &y);
    switch (phase) {
    case TASK_PHASE_START: {
        // close-up of the key or the box (a character hands it over itself)
        if (!chara && item == kKey) {
            _PDISP* k = w->marker[y][x].holder;
            if (k != nullptr) {
                k->flag = u16(k->flag & ~0x4000u);
                k->pos[0] = k->pos[1] = 0.0f;
                k->ang = kPi / 2;
                close_camera(0.5f, -1.3089970f, 0.0f, 12.0f);
                effect("DCO_KEY", 0.0f, k->pos);
            }
            SNDSePlay(318, 128, 128);
        } else if (!chara) {
            _PDISP* b = cell_box();
            box_anm(b, 0);
            place(b, 0.0f);
            close_camera(0.3f, -1.3089970f, 0.0f, 9.0f);
            if (b != nullptr) effect("DCO_TREASUREBOX", 0.0f, b->pos);
        }
        char line[POPUP_TEXT_SIZE];
        popup_line(line, count >= 2 ? 2592 : 2591, item, count);
        caravan_popup_open(line, 0xD0);
        if (cPopup* p = static_cast<cPopup*>(w->popup)) p->set_window_pos_y(300);
        w->flag &= ~(CARAVAN_FLAG_ROLLOVER | CARAVAN_FLAG_MENU);
        SNDSePlay(89, 128, 128);
        // The cell and the item are settled as the popup opens. The given flag is set only when
        // there is no character.
        clear_event_cell();
        if (item != kKey) caravan_give_item(item, count, !chara);
        break;
    }
    case TASK_PHASE_EXEC:
        if (caravan_popup_done()) {
            tasks()->Pop(false);
            if (!chara) {
                // Pushed under the tasks of resume_walk, so the route is shown after the turn and
                // the stop.
                tasks()->Push(Task_SetInitDispRoute, nullptr);
                resume_walk();
            }
        }
        disp_bmask(2, 0x40000000, 0, 0, 852, 480);
        break;
    case TASK_PHASE_END:
        caravan_popup_close();
        if (chara) break;
        w->flag &= ~CARAVAN_FLAG_FIRST_VISIT;
        pdisp_to_pwork(x, y);
        if (_PDISP* b = cell_box()) b->flag |= 0x1;
        // Comes after the box is hidden and while x and y still name the event's cell.
        pdisp_to_joint(x, y);
        effect_off();
        show_map_again();
        break;
    default: break;
    }
}

// ---- The slot's steps ----

void Task_RandomSlotStart(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        game_close_up(0.3f, -kPi / 2, -0.2617994f, 12.0f);
        set_slot_item_id(wk()->random_item, event_group());
        // The icons are made off the screen at -200 because their place comes from the panel: the
        // callback draws a copy of each at its part.
        for (int i = 0; i < 3; i++) make_icon(wk()->random_item[g.reel[i]].item, &g.spr[i], -200, -200, 0x20, kOtIcon);
        // The draw function reads step as signed, so -1 means that no prize stands beside a popup
        // yet.
        wk()->step = u8(-1);
        game_start(0, 1);
    } else if (phase == TASK_PHASE_EXEC && ended(0)) {
        tasks()->Pop(false);
        end(0);
        play(1, kOtGame, 0x48);
        play(14, 3862, 0x48);
        guide(2608);
        SNDSePlay(328, 128, 128);
    }
}

void Task_RandomSlot01(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START: w->step_timer = 96.0f; break;
    case TASK_PHASE_EXEC:
        if (IsButtonPushed_OK(0)) {
            tasks()->Pop(false);
            end(14);
            play(3, 3862, 0x50);
            SNDSePlay(336, 128, 128);
            break;
        }
        // While no button is pressed, all three reels are drawn anew each time the timer runs out.
        // The press comes first in the call and returns before a redraw, so the prizes are those
        // already on show.
        if (w->step_timer <= 0.0f) {
            set_slot_item_id(w->random_item, event_group());
            point_reels();
            w->step_timer = 96.0f;
            SNDSePlay(335, 128, 128);
        }
        w->step_timer -= klvwk.frame_step_f;
        break;
    // Merged only when the reels stand still, because the merge overwrites reels with -1.
    case TASK_PHASE_END: caravan_slot_merge(); break;
    default: break;
    }
}

void Task_RandomSlot02(int phase, void*) {
    if (phase != TASK_PHASE_EXEC || !ended(3)) return;
    tasks()->Pop(false);
    guide(2609);
    box_open_effect(cell_box());
}

// Waits for the opening started by the step before it, then leaves the box in animation 2. The
// roulette uses this step too.
void Task_RandomSlot03(int phase, void*) {
    if (phase != TASK_PHASE_EXEC || !box_anm_ended(cell_box())) return;
    box_anm(cell_box(), 2);
    tasks()->Pop(false);
}

void Task_RandomSlotEnd(int phase, void* work) {
    CARAVAN_ITEM_GAME& g = ig();
    // The task runs once per prize, with the reel number as its argument. Reel 0 always has one,
    // as the merge keeps the first of equal reels.
    const int reel = int(reinterpret_cast<intptr_t>(work));
    switch (phase) {
    case TASK_PHASE_START:
        result_open(wk()->random_item[g.reel[reel]].item, g.reel_num[reel], &g.spr[reel], true);
        break;
    case TASK_PHASE_EXEC: {
        wk()->step = u8(reel);
        if (!result_exec(&g.spr[reel])) break;
        // Merged reels are skipped: after 5, -1, 9 the popup of reel 0 is followed by that of reel
        // 2. With none left step becomes 3, and the draw function shows no icon.
        int next = reel + 1;
        while (next < 3 && g.reel[next] < 0) next++;
        wk()->step = u8(next);
        if (next < 3) tasks()->Push(Task_RandomSlotEnd, reinterpret_cast<void*>(intptr_t(next)));
        break;
    }
    case TASK_PHASE_END: caravan_popup_close(); break;
    default: break;
    }
}

void Task_RandomSlotOut(int phase, void*) { game_out(phase, {1, 3}, 2, true); }

// ---- The roulette's steps ----

void Task_RandomRouletteStart(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        game_close_up(0.75f, -kPi / 2, -0.2617994f, 12.0f);
        set_roulette_item_id(wk()->random_item, event_group());
        for (int k = 0; k < 12; k++) {
            if (g.cell[k] < 0) g.spr[k].tex = -1;
            else make_icon(g.cell[k], &g.spr[k], 0, 0, 0x20, kOtCell);
        }
        // Keeps the prize from being drawn until Task_RandomRouletteEnd has copied the winning
        // icon into it.
        g.prize.tex = -1;
        game_start(8, 2);
        play(12, 3864, 0x48);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!ended(8)) {
            // Repeated in each exec while the opening plays, since the centre and radius come from
            // the panel's parts and change as it moves. For 12 cells cell_step is about 0.524, 30
            // degrees in radians.
            g.angle = 0.0f;
            g.cell_step = wk()->step > 0 ? (360.0f / f32(wk()->step)) * kPi / 180.0f : 0.0f;
            g.tick = 0.0f;
            caravan_roulette_place();
            return;
        }
        tasks()->Pop(false);
        end(8);
        play(9, kOtGame, 0x48);
        play(14, 3863, 0x48);
        guide(2612);
        SNDSePlay(328, 128, 128);
    }
}

void Task_RandomRoulette01(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        g.speed = 10.0f;
        g.spin = 0;
        // A full cell is preset so that the first tick sounds after one cell has passed and not at
        // once.
        g.tick = cell_deg();
    } else if (phase == TASK_PHASE_EXEC) {
        if (g.spin == 3) {
            tasks()->Pop(false);
            guide(2609);
            return;
        }
        caravan_roulette_spin(IsButtonPushed_OK(0) != 0);
    }
}

void Task_RandomRoulette02(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        play(11, 3862, 0x50);
        play(13, 3865, 0x50);
    } else if (phase == TASK_PHASE_EXEC && ended(11)) {
        tasks()->Pop(false);
        end(11);
        end(13);
        box_open_effect(cell_box());
    }
}

void Task_RandomRoulette03(int phase, void* work) { Task_RandomSlot03(phase, work); }

void Task_RandomRouletteEnd(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    switch (phase) {
    case TASK_PHASE_START:
        // A copy, so that moving and fading the prize leaves the icon on the wheel alone. The
        // remainder keeps the index inside the 12 cells.
        g.prize = g.spr[g.result % 12];
        g.prize.col = (g.prize.col & 0x00FFFFFFu) | 0x80000000u;
        g.prize.layer = kOtIcon;
        result_open(g.cell[g.result % 12], 1, &g.prize, true);
        break;
    case TASK_PHASE_EXEC: result_exec(&g.prize); break;
    case TASK_PHASE_END: caravan_popup_close(); break;
    default: break;
    }
}

void Task_RandomRouletteOut(int phase, void*) {
    game_out(phase, {9}, 10, false);
    if (phase == TASK_PHASE_END) {
        wk()->step = 0;
        wk()->flag &= ~CARAVAN_FLAG_ITEM_GAME;
    }
}

// ---- The shuffle ----

int caravan_shuffle_target(int pos, int d, int* anm) {
    // Each row holds the two other positions, so a box always leaves its place. The animation
    // depends on the distance: 5 goes one position up, 3 one down, 6 from 0 to 2 and 4 from 2 to
    // 0. Position 1 with d = 1 gives 2 and animation 5.
    static const int kTo[3][2] = {{2, 1}, {0, 2}, {0, 1}};
    static const int kAnm[3][2] = {{6, 5}, {3, 5}, {4, 3}};
    *anm = kAnm[pos][d & 1];
    return kTo[pos][d & 1];
}

void set_shuffle_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group) {
    u32 n;
    const CARAVAN_RANDOM_ITEM_DATA* run = caravan_prize_run(table, wk()->random_item_num, group, &n);
    // The three boxes get one prize each of ranks 1, 2 and 3 in random order, so the best one is
    // always in play. Drawn ranks are taken out of the list, and the item itself is then any of
    // that rank in the group.
    int ranks[3] = {1, 2, 3}, left = 3, order[3];
    for (int i = 0; i < 3; i++) {
        const int r = klvRndi(0, left - 1);
        order[i] = ranks[r];
        for (int j = r; j + 1 < left; j++) ranks[j] = ranks[j + 1];
        left--;
    }
    for (int b = 0; b < 3; b++) ig().box_item[b] = s16(s32(run[rank_record(run, n, group, order[b])].item));
}

bool caravan_shuffle_moves() {
    CARAVAN_ITEM_GAME& g = ig();
    Caravan_WORK* w = wk();
    // Read before the boxes land. True means that the last mover is heading for an empty position,
    // so once it arrives all three places are filled again.
    const bool closed = g.vacate >= 0 && g.box_at[g.vacate] == -1;
    bool idle = true;
    for (int b = 0; b < 3; b++) {
        // Animations up to 2 are at rest. 3 to 6 carry a box along the row; 7 and above play on
        // the spot.
        if (g.box_anm[b] <= 2) continue;
        idle = false;
        _PDISP* d = box(b);
        if (box_anm_ended(d)) {
            set_box(b, 1);
            if (g.box_dest[b] >= 0) {
                g.box_at[g.box_dest[b]] = s16(b);
                // The per-frame movement adds up inexactly, so a landed box is set to its exact
                // place. box_at is filled only now, which is what marks the position as taken.
                if (d != nullptr) d->pos[0] = kBoxX[g.box_dest[b]];
                g.box_dest[b] = -1;
            }
        } else if (g.box_anm[b] <= 6 && d != nullptr && d->anm != nullptr) {
            d->pos[0] -= d->anm->move[0];
        }
    }
    if (idle && w->step == 0) {
        all_boxes(9);
        return true;
    }
    if (g.timer > 0) {
        g.timer -= klvwk.frame_step;
        return false;
    }
    // The next to move is the box at the last mover's destination, and it has to be at rest. It
    // makes room for the arriving box or, when the row was whole, is the box that has just landed.
    const int p = g.vacate;
    const int b = p >= 0 ? g.box_at[p] : -1;
    if (b < 0 || s8(w->step) <= 0 || g.box_anm[b] != 1) return false;
    const int d = klvRndi(0, 1);
    // With one move left the count drops to 0 only when the row is whole; otherwise a further move
    // is made without counting. The shuffle therefore can't stop with an empty place or two boxes
    // on one.
    if (!(closed && w->step == 1)) start_move(p, d);
    if (w->step > 1 || closed) w->step--;
    return false;
}

void Task_RandomShufflePreStart(int phase, void*) {
    Caravan_WORK* w = wk();
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        if (has_chara()) {
            int x, y;
            event_cell(&x, &y);
            if (_PWORK* c = w->marker[y][x].chara) c->flag |= 0x81u;
        }
        close_camera(0.7f, -kPi / 2, -0.4363323f, 14.0f);
        for (int b = 0; b < 3; b++) {
            set_box(b, 2);
            place(box(b), kBoxX[b]);
            g.box_at[b] = s16(b);
            g.box_dest[b] = -1;
            // The game flag set below makes the draw function run from now on, before the icons
            // have been made, so their textures are marked as absent.
            g.spr[b].tex = -1;
        }
        g.vacate = -1;
        w->flag |= CARAVAN_FLAG_ITEM_GAME;
        g.kind = 3;
    } else if (phase == TASK_PHASE_EXEC) {
        tasks()->Pop(false);
    }
}

void Task_RandomShuffleIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        game_start(4, 3);
    } else if (phase == TASK_PHASE_EXEC && ended(4)) {
        tasks()->Pop(false);
        end(4);
        play(5, kOtGame, 0x48);
        SNDSePlay(328, 128, 128);
    }
}

void Task_RandomShuffleStart(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        set_shuffle_item_id(wk()->random_item, event_group());
        // 20 moves for the shuffling. The timer first holds the icons above the boxes until it is
        // down to 960, then lowers and fades them over the rest.
        wk()->step = 20;
        g.timer = 1920;
        for (int b = 0; b < 3; b++) {
            f32 at[3];
            box_screen(b, at);
            make_icon(g.box_item[b], &g.spr[b], int(at[0]), int(at[1]) - 110, klvwk.wide != 0 ? 0x20 : 0, kOtIcon);
            // Moved left by half of its width, so that the icon is centred over its box.
            g.spr[b].pos[0][0] = s16(g.spr[b].pos[0][0] - g.spr[b].pos[1][0] / 2);
        }
        if (cb() != nullptr) cb()->nState = 1;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (g.timer > 0) {
        g.timer -= klvwk.frame_step;
        if (g.timer > 960) return;
        f32 at[3];
        box_screen(1, at);
        // f falls from 1 to 0 over the last 960 units. At 480 it is 0.5: the icons stand 65 pixels
        // above the box point and their alpha is 0x40. At f = 1 the offset is 110, the height they
        // were made at, so there is no jump.
        const f32 f = g.timer > 0 ? f32(g.timer) / 960.0f : 0.0f;
        for (PRIM_SPR* s : {&g.spr[0], &g.spr[1], &g.spr[2]}) {
            s->pos[0][1] = s16(int(at[1]) - int(90.0f * f) - 20);
            s->col = (s->col & 0x00FFFFFFu) | (u32(2147483648.0 * f) & 0xFF000000u);
        }
        return;
    }
    // Box 0 stands for all three, as they are switched together: still open in 2 they are closed
    // with 7, and when that has ended they rest in 1.
    if (g.box_anm[0] == 2) {
        all_boxes(7);
        SNDSePlay(326, 128, 128);
    } else if (box_anm_ended(box(0))) {
        all_boxes(1);
        tasks()->Pop(false);
        guide(2610);
    }
}

void Task_RandomShuffle01(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    if (phase == TASK_PHASE_START) {
        const int m = klvRndi(0, 2), d = klvRndi(0, 1);
        // No position is being vacated before the first move, so caravan_shuffle_moves waits for
        // start_move to name one.
        g.vacate = -1;
        if (g.box_at[m] >= 0) start_move(m, d);
    } else if (phase == TASK_PHASE_EXEC && caravan_shuffle_moves()) {
        tasks()->Pop(false);
    }
}

void Task_RandomShuffle02(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    switch (phase) {
    case TASK_PHASE_START: {
        play(7, kOtGame, 0x48);
        cursor_to_box();
        guide(2611);
        play(14, 3862, 0x48);
        const _PDISP* b = box(chosen_box());
        const f32 origin[3] = {0, 0, 0};
        effect("EVT_BOX_SELECT", kPi / 2, b != nullptr ? b->pos : origin);
        SNDSePlay(330, 128, 128);
        break;
    }
    case TASK_PHASE_EXEC: {
        // The reaction of a box the cursor came to is played out and then goes back to rest.
        for (int b = 0; b < 3; b++)
            if (g.box_anm[b] > 2 && box_anm_ended(box(b))) set_box(b, 1);
        if (IsButtonPushed_OK(0)) {
            tasks()->Pop(false);
            end(14);
            end(7);
            guide(2609);
            SNDSePlay(331, 128, 128);
            break;
        }
        const KLV_PAD* pad = caravan_main_pad();
        const u32 in = pad != nullptr ? pad->pressed | pad->stick_pressed : 0;
        SSA::ITEM::CSetCallback* c = cb();
        if (c == nullptr) break;
        const int was = c->nState;
        if (in & 0x100) c->nState = std::max(0, c->nState - 1);
        else if (in & 0x200) c->nState = std::min(2, c->nState + 1);
        // At either end of the row the position doesn't change, so no sound or reaction follows.
        if (c->nState == was) break;
        SNDSePlay(330, 128, 128);
        cursor_to_box();
        set_box(chosen_box(), 9);
        if (const _PDISP* b = box(chosen_box()); b != nullptr && wk()->eff != 0) klvEffSetPos(wk()->eff, kPi / 2, b->pos);
        break;
    }
    case TASK_PHASE_END: {
        effect_off();
        const int chosen = chosen_box();
        for (int b = 0; b < 3; b++)
            if (b != chosen) set_box(b, 1);
        if (chosen < 0) break;
        // box_open_effect starts the animation on the model directly, without set_box, so its
        // number is entered by hand.
        ig().box_anm[chosen] = 8;
        box_open_effect(box(chosen));
        break;
    }
    default: break;
    }
}

void Task_RandomShuffle03(int phase, void*) {
    const int chosen = chosen_box();
    _PDISP* open = box(chosen);
    if (phase == TASK_PHASE_EXEC) {
        if (box_anm_ended(open)) {
            tasks()->Pop(false);
            return;
        }
        // open and its animation exist here, because box_anm_ended is true for a box that lacks
        // either.
        const _PANM* a = open->anm;
        const f32 len = a->frames != nullptr && a->anm_num > 8 ? a->frames[8] : 0.0f;
        // The other boxes shrink as the chosen one opens: at frame 10 of 40 they are at 0.75. The
        // end phase sets them to exactly 0.
        const f32 f = len > 0.0f ? 1.0f - a->last_frame / len : 1.0f;
        for (int b = 0; b < 3; b++)
            if (b != chosen)
                if (_PDISP* d = box(b)) d->scale[0] = d->scale[1] = d->scale[2] = f;
    } else if (phase == TASK_PHASE_END) {
        for (int b = 0; b < 3; b++)
            if (b != chosen)
                if (_PDISP* d = box(b)) d->scale[0] = d->scale[1] = d->scale[2] = 0.0f;
        set_box(chosen, 2);
    }
}

void Task_RandomShuffleEnd(int phase, void*) {
    CARAVAN_ITEM_GAME& g = ig();
    // Raised to 0 since it indexes the sprites and items, which chosen_box's -1 must not reach.
    const int chosen = std::max(0, chosen_box());
    switch (phase) {
    case TASK_PHASE_START: {
        PRIM_SPR& s = g.spr[chosen];
        // The icon had faded out before the shuffling, so its alpha is raised by 0x80, with 0xFF
        // as the limit to keep it from running over the top byte.
        s.col = (s.col & 0x00FFFFFFu) | (std::min<u32>((s.col >> 24) + 0x80, 0xFF) << 24);
        result_open(g.box_item[chosen], 1, &s, false);
        break;
    }
    case TASK_PHASE_EXEC: result_exec(&g.spr[chosen]); break;
    case TASK_PHASE_END: caravan_popup_close(); break;
    default: break;
    }
}

void Task_RandomShuffleOut(int phase, void*) {
    Caravan_WORK* w = wk();
    game_out(phase, {5}, 6, false);
    if (phase != TASK_PHASE_END) return;
    for (int b = 0; b < 3; b++)
        if (_PDISP* d = box(b)) {
            d->flag |= 0x1;
            // Task_RandomShuffle03 left the other boxes at scale 0; without this they would be
            // invisible the next time they are used.
            d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
        }
    effect_off();
    if (has_chara()) {
        int x, y;
        event_cell(&x, &y);
        if (_PWORK* c = w->marker[y][x].chara) {
            c->flag &= ~0x81u;
            set_anm(c, 4, 1, 0);
            // The new animation is run once so that the head height is measured in the pose it
            // gives, then the camera is aimed from that height.
            if (_PANM* a = caravan_anm(c)) klvAnmExec(a);
            const f32 head = get_head_height(caravan_body(c), &w->marker[y][x].def);
            klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
            klvwk.cam_trg[2] = head + f32(caravan_param(0x1ED4)) / 1000.0f;
            klvwk.cam_yaw = kPi / 2;
            klvwk.cam_dist = f32(caravan_param(0x1ED8)) / 100.0f;
            klvwk.cam_pitch = f32(caravan_param(0x1EDC)) * 2 * kPi / 360.0f;
            klvCamCalCam();
        }
    }
    w->flag &= ~CARAVAN_FLAG_ITEM_GAME;
}

// ---- Drawing ----

void caravan_item_game_draw() {
    Caravan_WORK* w = wk();
    if (w == nullptr || !(w->flag & CARAVAN_FLAG_ITEM_GAME)) return;
    CARAVAN_ITEM_GAME& g = w->ig;
    // step names the reel whose popup is open; -1 before the first and 3 after the last fail the
    // range test.
    if (g.kind == 1 && s8(w->step) >= 0 && s8(w->step) < 3 && g.spr[s8(w->step)].tex >= 0) klvSetSprt(&g.spr[s8(w->step)]);
    if (g.kind == 2 && g.prize.tex >= 0) klvSetSprt(&g.prize);
    if (g.kind == 3)
        for (int b = 0; b < 3; b++)
            if (g.spr[b].tex >= 0) klvSetSprt(&g.spr[b]);
    disp_bmask(2, 0x40000000, 0, 0, 852, 480);
}

void caravan_button_icon(const PRIM_SPR* part, int offset) {
    const KLV_TEXCUT* cuts = wk() != nullptr ? wk()->panel_cut[1] : nullptr;
    if (cuts == nullptr) return;
    const int ext = wiiConGetExtension(0);
    // The controller's extension picks the first cut of its set of icons, and the offset counts on
    // from there.
    const int cut = (ext == 1 ? 17 : ext == 2 ? 13 : 23) + offset;
    // the player's part is a quad of corners in 1/16 pixel: the icon is a sprite of its own at the
    // part's corner, on the part's page, colour and drawing order
    PRIM_SPR s{};
    make_sprtprim(&cuts[cut], &s, UtilityKit::PartTextX(part->pos[0][0] / 16), part->pos[0][1] / 16, 0, 1.0f);
    s.tex = part->tex;
    s.col = part->col;
    s.layer = part->layer;
    klvSetSprt(&s);
}

int SSA::ITEM::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                              PRIM_SPR* prim) {
    const int kind = ud->lRect[0], p = ud->lRect[1];
    // Part corners are in sixteenths of a pixel, while the offsets and sprites used below are in
    // whole pixels.
    const int px = prim->pos[0][0] / 16, py = prim->pos[0][1] / 16;
    switch (kind) {
    case 1: {
        if (nGuide == 0) return 1;
        const CARAVAN_PART_BOX b = caravan_part_box(prim);
        caravan_fitted_text(MESSGet(1, nGuide), b, b.y + (isZENRubiMode() ? 4 : 0), 75);
        return 1;
    }
    case 2: {
        if (wk() == nullptr || p < 0 || p >= 12) return 1;
        // A copy is placed at the part, so the stored sprite keeps its own position for later,
        // when it is shown beside the popup.
        PRIM_SPR s = wk()->ig.spr[p];
        if (s.tex < 0) return 1;
        s.pos[0][0] = s16(px), s.pos[0][1] = s16(py);
        s.col = prim->col;
        s.layer = prim->layer;
        klvSetSprt(&s);
        return 1;
    }
    case 3:
    case 7:
        // Slot 14 is the button prompt; it is tied to this part's position so that it follows the
        // panel. The cases below tie slots 3, 11, 12 and 13 in the same way.
        if (pPlayer != nullptr) pPlayer->SSA_SetOffset(14, px, py);
        caravan_button_icon(prim, 0);
        return 1;
    case 4:
        if (pPlayer != nullptr) pPlayer->SSA_SetOffset(3, px, py);
        return 0;
    // Gives 1 for part 0 at the first position and part 1 at the last, the ends where the cursor
    // can't go further that way.
    case 5: return (p == 0 && nState == 0) || (p == 1 && nState == 2) ? 1 : 0;
    case 6:
        if (pPlayer != nullptr) pPlayer->SSA_SetOffset(11, px, py);
        return 0;
    case 8:
        if (pPlayer != nullptr) {
            pPlayer->SSA_SetOffset(12, px, py);
            pPlayer->SSA_SetOffset(13, px, py);
        }
        return 1;
    case 9:
        if (p == 0) {
            nCenter[0] = px, nCenter[1] = py;
            // The radius is the distance from the centre to the reference part: centre (100, 100)
            // and reference (130, 140) give 50. The cells are placed right after it and before
            // they are drawn, so they follow the panel in the same frame.
            fRadius = std::hypot(f32(nRef[0] - nCenter[0]), f32(nRef[1] - nCenter[1]));
            if (wk() != nullptr) {
                caravan_roulette_place();
                for (int k = 0; k < 12 && wk()->ig.cell[k] >= 0; k++)
                    if (wk()->ig.spr[k].tex >= 0) klvSetSprt(&wk()->ig.spr[k]);
            }
        } else {
            nRef[0] = px, nRef[1] = py;
        }
        return 1;
    case 10: caravan_button_icon(prim, p); return 1;
    case 11: prim->layer = 4; return 0;
    default: return 0;
    }
}
