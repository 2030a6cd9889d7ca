// The condition events: the paid shuffle of the sixteen players' conditions with its bonus lines,
// and the condition up that raises everyone one step, one player after the other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_condition.h"
#include "caravan/caravan_item.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace {

// Slot map of the panel's player: 0 panel coming in, 1 at rest, 2 leaving, 3 moved along with the
// panel, 4 on the column to stop next, 5 and 6 the diagonals, 7 to 10 the rows, then sixteen each
// from 11 (raise effects), 27 (condition marks) and 43 (line effects), indexed by player position.
// The highest in use is 43 + 15 = 58.
constexpr int kSlots = 60;
constexpr int kPriceParam = 0x1EE0;
// Both bits lie inside the 0x1F0000 mask that Task_EndConditionShuffle waits on, so the panel is
// not torn down while such a request is pending.
constexpr u32 kReqInfoIn = 0x10000, kReqInfoOut = 0x80000;
constexpr int kMessUp = 2621;  // the condition up's line on the panel

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }
CSprAnim* player() { return wk()->spr[CARAVAN_SPR_CONDITION]; }
SSA::CONDITION::CSetCallback* cb() { return wk()->cb.pCondition; }

// Without a player this does nothing, and the queries below answer "finished", so a task waiting
// on a slot moves on instead of hanging.
void play(int slot, int layer, u32 flags, SpriteAnimationCallback* c, int x = 0, int y = 0) {
    if (player() != nullptr) player()->PlaySsa(slot, layer, x, y, flags, c);
}
void end(int slot) {
    if (player() != nullptr) player()->EndSsa(slot);
}
bool ended(int slot) { return player() == nullptr || player()->SlotEnded(slot); }
u32 slot_flags(int slot) { return player() != nullptr ? player()->SlotFlags(slot) : 0; }
bool slots_playing(int from, int to) {
    for (int s = from; s <= to; s++)
        if (slot_flags(s) & 0x3) return true;
    return false;
}
void message(int m) {
    if (cb() != nullptr) cb()->nMessage = m;
}
void help(int id) {
    if (HelpBar_SetTextID(id) == 0) HelpBar_Start(id);
}
bool decide() { return IsButtonPushed_OK(0) != 0; }

PLAYER_DEF* def(int p) {
    PLAYER_DEF* list = PlyDefSideList(0);
    return list != nullptr ? &list[p] : nullptr;
}
// Gives 0 when there is no player list. The condition functions take ids of 0 and below as nobody:
// level 1 on reading, nothing done on writing.
s32 ply(int p) {
    const PLAYER_DEF* d = def(p);
    return d != nullptr ? s32(d->ply_id) : 0;
}
int level(int p) { return caravan_condition_level(ply(p)); }

SpriteAnimationCallback* mark_cb(int lv) {
    const CARAVAN_SSA_CALLBACKS& c = wk()->cb;
    return lv == 0 ? static_cast<SpriteAnimationCallback*>(c.pConditionBad)
                   : lv == 1 ? static_cast<SpriteAnimationCallback*>(c.pConditionNormal) : c.pConditionGood;
}

// Position p of the condition layout: the sixteen entries from its first of kind 1.
void layout_pos(int p, int* x, int* y) {
    *x = *y = 0;
    const Caravan_WORK* w = wk();
    // The sixteen positions follow on from the first entry of kind 1: if that is entry 5, position
    // 3 is entry 8. An index past the table leaves 0, 0.
    for (u32 i = 0; w->panel_lo != nullptr && i < w->panel_lo_num; i++)
        if (s16(w->panel_lo[i].kind) == 1) {
            if (i + p < w->panel_lo_num) *x = s16(w->panel_lo[i + p].x), *y = s16(w->panel_lo[i + p].y);
            return;
        }
}

bool has_chara() {
    const CARAVAN_EVENT_DATA* e = nullptr;
    if (const _PWORK* c = wk()->player) e = caravan_cell_event(c->crv_trg_cell[0], c->crv_trg_cell[1]);
    return e != nullptr && s32(e->chara) != 0;
}

// The map handed back to the user (a character's closing comment does it otherwise).
void give_map_back() {
    Caravan_WORK* w = wk();
    if (has_chara()) return;
    caravan_hand_back();
    // On a first visit the walk still has to be finished, so two more tasks go on the stack.
    // Clearing the flag keeps this from happening twice.
    if (w->flag & CARAVAN_FLAG_FIRST_VISIT) {
        tasks()->Push(Task_StopPlayer, nullptr);
        tasks()->Push(Task_TurnMovePlayer, nullptr);
        w->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
        w->flag &= ~CARAVAN_FLAG_FIRST_VISIT;
    }
}
void close_event() {
    Caravan_WORK* w = wk();
    if (const _PWORK* c = w->player) {
        const int x = c->crv_trg_cell[0], y = c->crv_trg_cell[1];
        // The grid index is row-major, x + CARAVAN_GRID * y. Map numbers start at 1, hence the - 1
        // where the cell is stored in the save.
        caravan_set_cleared(w->map, x + CARAVAN_GRID * y);
        caravan_sv().cell[w->map - 1][0] = s8(x), caravan_sv().cell[w->map - 1][1] = s8(y);
    }
    // Cleared before the character check, so the face plates stop being drawn in either case. With
    // a character on the cell, the player flags, the models and the capture flag are left as they
    // are.
    w->flag &= ~CARAVAN_FLAG_CONDITION;
    if (has_chara()) return;
    if (w->player != nullptr) w->player->flag &= ~0x81u;
    disp_mdl(true);
    w->flag &= ~CARAVAN_FLAG_CAPTURE;
}

// Cut k of a table drawn in the part's box.
void draw_cut(const PRIM_SPR* part, const KLV_TEXCUT* cuts, int k) {
    if (cuts == nullptr) return;
    PRIM_SPR s = *part;
    s.attr &= ~0x180u;
    set_tcut_to_uv(&cuts[k], &s, 0);
    // The cut supplies the picture, but the size must stay the part's own, so it is copied back
    // after the cut has been applied.
    s.pos[1][0] = part->pos[1][0], s.pos[1][1] = part->pos[1][1];
    // Positions are in sixteenths of a pixel, so this moves the picture 1696 / 16 = 106 pixels to
    // the left on a 4:3 screen.
    if (klvwk.wide == 0) s.pos[0][0] = s16(s.pos[0][0] - 1696);
    klvSetSprt(&s);
}

}  // namespace

// ---- Conditions ----

int caravan_condition_level(s32 id) {
    const SAVEDATA_PLAYER* s = id > 0 ? Savedata_getPlayerData(id) : nullptr;
    if (s == nullptr) return 1;
    const u32 f = s->flag;
    // Bit 0 means good (2), bit 1 bad (0), neither normal (1). If both were set, good would win.
    return (f & 0x1) ? 2 : (f & 0x2) ? 0 : 1;
}
void caravan_condition_set(s32 id, int lv) {
    SAVEDATA_PLAYER* s = id > 0 ? Savedata_getPlayerData(id) : nullptr;
    if (s == nullptr) return;
    // Both condition bits are cleared first so that good and bad can't end up set together; the
    // other flag bits are kept. A level other than 0 or 2 is stored as normal.
    const u32 f = u32(s->flag) & ~0x3u;
    s->flag = f | (lv == 2 ? 0x1u : lv == 0 ? 0x2u : 0u);
}
void caravan_condition_raise(s32 id) { caravan_condition_set(id, std::min(caravan_condition_level(id) + 1, 2)); }

int caravan_condition_draw() {
    // The repeats are the weights: with an even draw over 0 to 5, bad comes up 1 time in 6, normal
    // 3 in 6 and good 2 in 6.
    static const int kTable[6] = {0, 1, 1, 1, 2, 2};
    return kTable[klvRndi(0, 5)];
}

// Finds the complete lines in the 4 by 4 grid of levels. Bits 0 to 3 are the rows, 0x10 the
// diagonal 0, 5, 10, 15 and 0x20 the diagonal 3, 6, 9, 12; columns don't count. If positions 4 to
// 7 are all normal, for example, the result has bit 0x02.
u8 caravan_condition_lines(const int lv[16]) {
    u8 bits = 0;
    for (int r = 0; r < 4; r++) {
        const int* row = lv + 4 * r;
        // A row that is already all good earns nothing, since nobody in it could be raised
        // further.
        if (row[0] != 2 && row[1] == row[0] && row[2] == row[0] && row[3] == row[0]) bits |= u8(1 << r);
    }
    if (lv[0] == lv[5] && lv[0] == lv[10] && lv[0] == lv[15]) bits |= 0x10;
    if (lv[3] == lv[6] && lv[3] == lv[9] && lv[3] == lv[12]) bits |= 0x20;
    // Taken before either bit is cleared, so the two tests below see what was really on the grid.
    // A lone diagonal of good players is dropped like a good row, but when both are complete both
    // stay, even if good, because together they raise the whole team.
    const u8 diag = bits & 0x30;
    if (diag == 0x10 && lv[0] == 2) bits &= ~0x10;
    if (diag == 0x20 && lv[3] == 2) bits &= ~0x20;
    return bits;
}

// Turns the line bits into the number of steps each position is raised. Lines add up: bits 0x11
// (row 0 and the first diagonal) give position 0 two steps, and 1, 2, 3, 5, 10 and 15 one each.
void caravan_condition_raise_lines(u8 bits, int times[16]) {
    static const int kDiag[2][4] = {{0, 5, 10, 15}, {3, 6, 9, 12}};
    for (int p = 0; p < 16; p++) times[p] = 0;
    for (int r = 0; r < 4; r++)
        if (bits & (1 << r))
            for (int k = 0; k < 4; k++) times[4 * r + k]++;
    // Both diagonals together give all sixteen one step in place of the eight on the diagonals.
    // With row 0 as well (0x31), positions 0 to 3 get two and the others one.
    if ((bits & 0x30) == 0x30) {
        for (int p = 0; p < 16; p++) times[p]++;
    } else {
        for (int d = 0; d < 2; d++)
            if (bits & (0x10 << d))
                for (int p : kDiag[d]) times[p]++;
    }
}

// ---- The shuffle ----

namespace {

// The panel comes in with the team's 16 faces.
void panel_in() {
    // Must be set before anything is played, because the callback moves the other slots through
    // this pointer.
    if (cb() != nullptr) cb()->pPlayer = player();
    for (int s = 0; s < kSlots; s++) end(s);
    play(0, 0xF06, 0x50, cb());
    play(3, 0xF0A, 0x48, cb());
    for (int p = 0; p < 16; p++) {
        // Made at 0, 0 for now. The callback makes each face again at its part's place, from the
        // definition kept in pDef.
        make_face_spr(p, def(p), 0, 0);
        if (cb() != nullptr) cb()->pDef[p] = def(p);
    }
}

// Once the panel has come in (and no window is up), the task ends and the panel rests.
void panel_settled(Caravan_WORK* w) {
    if (w->flag & CARAVAN_FLAG_UI) return;
    if (!ended(0)) return;
    tasks()->Pop(false);
    // The entry animation gives way to the resting one, which stays until Task_EndConditionShuffle
    // ends slot 1.
    end(0);
    play(1, 0xF06, 0x48, cb());
}

}  // namespace

void Task_PreStartConditionShuffle(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        panel_in();
        message(0);
        caravan_sv().flags = u32(caravan_sv().flags) | 0x200u;
        // caravan_condition_panel_draw draws the face plates only while this flag is set;
        // close_event clears it.
        w->flag |= CARAVAN_FLAG_CONDITION;
    } else if (phase == TASK_PHASE_EXEC) {
        panel_settled(w);
    }
}

void Task_WaitStartConditionShuffle(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        help(2625);
    } else if (phase == TASK_PHASE_EXEC && decide()) {
        tasks()->Pop(false);
        SNDSeSysOK(-1);
    }
}

// Asks whether to pay for a shuffle. Both outcomes of a shuffle, with or without a bonus line,
// push this task again, so the user can go on paying until they decline or can't afford the price.
void Task_StartConditionShuffle(int phase, void*) {
    Caravan_WORK* w = wk();
    const s32 price = caravan_param(kPriceParam);
    switch (phase) {
    case TASK_PHASE_START: {
        // Opens the work area the popup is allocated from; the END phase closes it again, so the
        // two must stay paired.
        gwork_push();
        // No column has been stopped yet: the callback shows all the column buttons again and slot
        // 4 goes back to the first column.
        if (cb() != nullptr) cb()->nStopped = 0;
        char question[POPUP_TEXT_SIZE];
        std::snprintf(question, sizeof question, MESSGet(1, 2613), int(price));
        const bool afford = Savedata_GetVelkorPoint() >= price;
        // The question plus two choices, or plus a single one when the points don't cover the
        // price.
        const int items = afford ? 3 : 2;
        void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(items), 16);
        if (mem == nullptr) app_err_prt("caravan condition gwork_alloc error\n");
        cPopup* p = new (mem) cPopup();
        p->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), items, 0xF1D);
        char text[POPUP_TEXT_SIZE * 2 + 2];
        std::snprintf(text, sizeof text, "%s\n%s", question, MESSGet(1, afford ? 2614 : 2615));
        p->add_item(0, text, 0);
        p->add_item(1, 2528, POPUP_CHOICE);
        if (afford) p->add_item(2, 2529, POPUP_CHOICE);
        p->open(0, afford ? 0x40 : 0xD0);
        if (!afford) SNDSePlay(0x59, 0x80, 0x80);
        w->popup = p;
        w->flag |= CARAVAN_FLAG_POPUP;
        help(afford ? 2622 : 2623);
        w->ui_request |= kReqInfoIn;
        w->flag |= CARAVAN_FLAG_UI;
        break;
    }
    case TASK_PHASE_EXEC: {
        cPopup* p = static_cast<cPopup*>(w->popup);
        if (p != nullptr && p->exec(0) == 0) break;
        w->ui_request |= kReqInfoOut;
        const long balance = Savedata_GetVelkorPoint();
        // Item 1 exists in both forms of the window. The balance test keeps the lone choice of the
        // "can't afford" form from starting a shuffle.
        const bool take = p != nullptr && p->nDecideId == 1 && balance >= price;
        tasks()->Pop(true);
        if (take) {
            tasks()->Push(Task_ChangeConditionShuffle, nullptr);
            // The price is taken up front, before a single condition is drawn.
            Savedata_SetVelkorPoint(balance - price);
        } else {
            tasks()->Push(Task_EndConditionShuffle, nullptr);
        }
        break;
    }
    case TASK_PHASE_END:
        // The popup lives in the memory that gwork_pop gives back, so the pointer is dropped
        // first.
        w->popup = nullptr;
        w->flag &= ~CARAVAN_FLAG_POPUP;
        gwork_pop();
        break;
    default: break;
    }
}

// Runs the shuffle: step counts the columns stopped so far, 0 to 4. Each press stops one column
// from the left, and after the fourth the lines are worked out and the next tasks chosen.
void Task_ChangeConditionShuffle(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        play(4, 0xF07, 0x48, cb());
        message(2617);
        help(2623);
        w->step = 0;
        w->cond_snd = 96.0f;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (w->step < 4) {
        // Conditions are redrawn on each run and written straight to the save data, so a stopped
        // column simply keeps its last draw. At step 2, columns 0 and 1 hold while 2 and 3 go on
        // changing. Empty positions are skipped.
        for (int p = 0; p < 16; p++)
            if (ply(p) > 0 && p % 4 >= w->step) caravan_condition_set(ply(p), caravan_condition_draw());
        // Repeats the shuffle sound each time 96 units of frame time have run down.
        if (w->cond_snd <= 0.0f) {
            SNDSePlay(0x14F, 0x80, 0x80);
            w->cond_snd = 96.0f;
        }
        w->cond_snd -= klvwk.frame_step_f;
        if (decide()) {
            // Marks the four players of the column just stopped with the levels drawn a moment
            // ago. At step 1 these are positions 1, 5, 9 and 13, in slots 28, 32, 36 and 40.
            for (int p = w->step; p < 16; p += 4) play(27 + p, 0xF0C, 0x40, mark_cb(level(p)));
            if (w->step == 3) end(4);
            // Kept in line with step for the callback, which hides the buttons of stopped columns
            // and moves slot 4 on to the next.
            if (cb() != nullptr) cb()->nStopped++;
            w->step++;
            SNDSePlay(0x150, 0x80, 0x80);
        }
        return;
    }
    // Slot 42 is 27 + 15, the mark of the last position, which is among the last four started.
    if (slot_flags(42) != 0) return;
    tasks()->Pop(true);
    int lv[16];
    for (int p = 0; p < 16; p++) lv[p] = level(p);
    w->cond_lines = caravan_condition_lines(lv);
    if (w->cond_lines == 0) {
        tasks()->Push(Task_DispConditionShuffle, nullptr);
        return;
    }
    // Pushed in reverse, as the task pushed last runs first: the line effects, then the wait, then
    // the raise.
    tasks()->Push(Task_BonusConditionShuffle02, nullptr);
    app_wk.wait_time = 960;
    tasks()->Push(Task_WaitTime, tasks());
    tasks()->Push(Task_BonusConditionShuffle01, nullptr);
}

void Task_DispConditionShuffle(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        message(2618);
        help(2625);
    } else if (phase == TASK_PHASE_EXEC && decide()) {
        tasks()->Pop(true);
        tasks()->Push(Task_StartConditionShuffle, nullptr);
        SNDSeSysOK(-1);
    }
}

// Plays the effects of the complete lines three times over. START sets step to 1 and each replay
// adds one, so the task ends when the third round has finished. The opening sound belongs to START
// and isn't repeated.
void Task_BonusConditionShuffle01(int phase, void*) {
    Caravan_WORK* w = wk();
    const u8 bits = w->cond_lines;
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (phase == TASK_PHASE_START) SNDSePlay(0x151, 0x80, 0x80);
        for (int r = 0; r < 4; r++)
            if (bits & (1 << r)) {
                for (int k = 0; k < 4; k++) play(43 + 4 * r + k, 0xF0C, 0x50, cb());
                play(7 + r, 0xF09, 0x50, cb());
            }
        if (bits & 0x10) {
            // These are 43 plus the diagonal's positions 0, 5, 10 and 15; the other diagonal's
            // slots are 43 plus 3, 6, 9 and 12.
            for (int s : {43, 48, 53, 58}) play(s, 0xF0C, 0x50, cb());
            play(5, 0xF09, 0x50, cb());
        }
        if (bits & 0x20) {
            for (int s : {46, 49, 52, 55}) play(s, 0xF0C, 0x50, cb());
            play(6, 0xF09, 0x50, cb());
        }
        message(2619);
        w->step = phase == TASK_PHASE_START ? 1 : u8(w->step + 1);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    for (int s = 43; s <= 58; s++)
        if (!ended(s) && slot_flags(s) != 0) return;
    if (w->step >= 3) tasks()->Pop(true);
    else Task_BonusConditionShuffle01(TASK_PHASE_RESUME, nullptr);
}

// Raises the players on the lines, in step with the effect: the callback moves cond_stage from 0
// to 1 at the animation's cue, and only then are the conditions changed.
void Task_BonusConditionShuffle02(int phase, void*) {
    Caravan_WORK* w = wk();
    int times[16];
    caravan_condition_raise_lines(w->cond_lines, times);
    if (phase == TASK_PHASE_START) {
        w->cond_stage = 0;
        for (int p = 0; p < 16; p++)
            if (times[p] > 0) play(11 + p, 0xF0C, 0x40, cb());
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (w->cond_stage == 1) {
        // Raising stops at good, so two steps take a bad player to good but a normal one up by
        // only one.
        for (int p = 0; p < 16; p++)
            for (int k = 0; k < times[p]; k++) caravan_condition_raise(ply(p));
        for (int s = 43; s <= 58; s++) end(s);
        message(2620);
        // A stage the callback doesn't react to, so cues from the other effects still playing
        // can't trigger a second raise.
        w->cond_stage = 10;
    } else if (w->cond_stage == 10 && !slots_playing(11, 26) && decide()) {
        tasks()->Pop(true);
        tasks()->Push(Task_StartConditionShuffle, nullptr);
        for (int s = 5; s <= 10; s++) end(s);
    }
}

// Takes the panel away and closes the event; the condition up ends through here too.
void Task_EndConditionShuffle(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        end(1);
        play(2, 0xF06, 0x50, cb());
        HelpBar_Hide();
        break;
    case TASK_PHASE_EXEC:
        // Waits for the window requests to be dealt with as well as for the leaving animation.
        // Slot 3 stays up until then.
        if ((w->ui_request & 0x1F0000) || !ended(2)) break;
        tasks()->Pop(false);
        end(2);
        end(3);
        give_map_back();
        break;
    case TASK_PHASE_END: close_event(); break;
    default: break;
    }
}

// ---- The condition up ----

// The panel comes in with the team's faces and says what happens: the raise effects and the marks
// then play on the faces they belong to (without it they were plain squares over the map).
void Task_StartConditionUp(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        panel_in();
        message(kMessUp);
        w->flag |= CARAVAN_FLAG_CONDITION;
    } else if (phase == TASK_PHASE_EXEC) {
        panel_settled(w);
    }
}

// Raises the players one at a time, step being the position. For each, cond_stage goes 0, 1
// (callback cue), 2 (raised), 3 (second cue), 10 (done), so this task and the callback take turns.
void Task_ChangeConditionUp(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        w->step = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const int c = w->step;
    if (c >= 16) {
        tasks()->Pop(false);
        return;
    }
    if (slot_flags(11 + c) == 0) {
        int x, y;
        layout_pos(c, &x, &y);
        play(11 + c, 0xF0B, 0x40, cb(), x, y);
        w->cond_stage = 0;
        return;
    }
    if (w->cond_stage == 1) {
        caravan_condition_raise(ply(c));
        // The plate was built with the old condition, so its picture is changed here. The cuts run
        // in level order from 0x5A: a player raised from normal to good gets 0x5C.
        if (w->panel_cut[3] != nullptr) set_tcut_to_uv(&w->panel_cut[3][0x5A + level(c)], &w->face_row[c].prim[3], 0);
        w->cond_stage = 2;
    } else if (w->cond_stage == 3) {
        // The effect may still be running when the next player's turn comes. Stage 10 makes the
        // callback ignore it until the next effect starts and sets 0.
        w->cond_stage = 10;
        w->step = u8(c + 1);
    }
}

void Task_EffectConditionUp(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        for (int p = 0; p < 16; p++) {
            const int lv = level(p);
            // Levels are read after the raise; a player who is still bad gets no mark.
            if (lv == 0) continue;
            int x, y;
            layout_pos(p, &x, &y);
            play(27 + p, 0xF0B, 0x40, mark_cb(lv), x, y);
        }
        SNDSePlay(0x14E, 0x80, 0x80);
    } else if (phase == TASK_PHASE_EXEC && !slots_playing(27, 42)) {
        tasks()->Pop(false);
    }
}

void Task_DispConditionUp(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(2625);
    } else if (phase == TASK_PHASE_EXEC && decide()) {
        // the panel leaves as after a shuffle, which gives the map back and closes the event
        tasks()->Pop(true);
        tasks()->Push(Task_EndConditionShuffle, nullptr);
        SNDSeSysOK(-1);
    }
}

// ---- The panel's face plates ----

void caravan_condition_panel_draw() {
    Caravan_WORK* w = wk();
    if (w == nullptr || !(w->flag & CARAVAN_FLAG_CONDITION)) return;
    // placed from the panel's parts, laid out for the wide screen: they move with it on 4:3
    for (const CARAVAN_FACE_ROW& r : w->face_row)
        if (r.used)
            for (const PRIM_SPR& p : r.prim)
                if (p.tex >= 0) {
                    // Works on a copy, so the stored plate doesn't keep the added attribute.
                    PRIM_SPR s = p;
                    s.attr |= SPR_WIDE;
                    klvSetSprt(&s);
                }
    disp_bmask(2, 0x40000000, 0, 0, 852, 480);
}

// ---- The panel's callbacks ----

int SSA::CONDITION::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                   PRIM_SPR* prim) {
    Caravan_WORK* w = wk();
    // The part's user data says what to do: the first value picks the case, the second is a face,
    // row, column, button or cue number depending on it.
    const int kind = ud->lRect[0], a = ud->lRect[1];
    const int px = prim->pos[0][0] / 16, py = prim->pos[0][1] / 16;
    switch (kind) {
    case 1:
        if (pPlayer != nullptr) pPlayer->SSA_SetOffset(3, px, py);
        return 0;
    case 2:
        if (a < 0 || a >= 16) return 1;
        make_face_spr(a, pDef[a], px, py);
        // The raise effect, the mark and the line effect of this position all follow its face,
        // which keeps them in place while the panel moves.
        if (pPlayer != nullptr)
            for (int s : {11 + a, 27 + a, 43 + a}) pPlayer->SSA_SetOffset(s, px, py);
        return 1;
    case 3: {
        if (nMessage == 0) return 1;
        const CARAVAN_PART_BOX b = caravan_part_box(prim);
        // The text starts 4 lower in ruby mode.
        caravan_fitted_text(MESSGet(1, nMessage), b, b.y + (isZENRubiMode() ? 4 : 0), 75);
        return 1;
    }
    case 4:
        if (w != nullptr && a >= nStopped) caravan_button_icon(prim, 0);
        return 1;
    case 5:
        if (w != nullptr) caravan_button_icon(prim, a);
        return 1;
    case 6:
        if (a == nStopped && pPlayer != nullptr) pPlayer->SSA_SetOffset(4, px, py);
        return 0;
    case 7:
        if (w == nullptr) return 0;
        // Each cue counts only in the stage that waits for it. With several raise effects running
        // at once, the first cue to arrive moves the stage and plays the sound, and the rest do
        // nothing.
        if (a == 1 && w->cond_stage == 0) {
            w->cond_stage = 1;
            SNDSePlay(0x14D, 0x80, 0x80);
        } else if (a == 2 && w->cond_stage == 2) {
            w->cond_stage = 3;
        }
        return 0;
    case 8:
        if (pPlayer != nullptr) {
            // Both diagonals hang from the same point; the rows in case 9 have one each.
            pPlayer->SSA_SetOffset(5, px, py);
            pPlayer->SSA_SetOffset(6, px, py);
        }
        return 0;
    case 9:
        if (pPlayer != nullptr) pPlayer->SSA_SetOffset(7 + a, px, py);
        return 0;
    case 10: prim->layer = 0xF08; return 0;
    default: return 0;
    }
}

// The three marks differ only in the cut they draw from panel_cut[0]; mark_cb chooses among them
// by level.
#define CARAVAN_CONDITION_MARK(cls, cut)                                                                  \
    int SSA::CONDITION::cls::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32,  \
                                              PRIM_SPR* prim) {                                          \
        if (wk() != nullptr) draw_cut(prim, wk()->panel_cut[0], cut);                                   \
        return 1;                                                                                          \
    }
CARAVAN_CONDITION_MARK(CSetBadCallback, 3)
CARAVAN_CONDITION_MARK(CSetNormalCallback, 4)
CARAVAN_CONDITION_MARK(CSetGoodCallback, 2)
#undef CARAVAN_CONDITION_MARK
