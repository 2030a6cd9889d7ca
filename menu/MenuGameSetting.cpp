// The match rules menu: the work, its start-up and shut-down, the sub-menu host, the main task and
// the task steps of the screen.
#include "menu/MenuGameSetting.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>

#include "app/file.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/Exhibition.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

// Runs the match rules screen as a stack of steps on one shared work, reached through this pointer
// from the end of Init's set-up until Term. A loader thread builds the work and raises g_bBuilt;
// MainTask then stacks the opening animation above the main loop, which pushes groups of steps for
// the start prompt, the commentary panel, the rule board and the control-mode panel. Steps mostly
// start an animation on START, wait for its slot on EXEC and tidy up on END. Leaving clears the
// stack down to the closing step, and an empty stack tells the host that the screen is over. The
// choices stay in the work, so the result getters have to be read before Term.
MenuGameSetting_WORK* gpGameSetting_Work;

namespace RULEPLATE {
// Number of choices per rule row. Positions run from 0 to the count less one, so a row with 3
// choices holds 0, 1 or 2.
const s32 sSelectNum[5] = {3, 3, 2, 2, 0};
}

namespace {

// Does not test for null: steps may use it freely, but code that can run before Init or after Term
// has to check the pointer first.
MenuGameSetting_WORK* W() { return gpGameSetting_Work; }

// Set by the loader once the work is complete: the chain's wait can end on an earlier load.
std::atomic<bool> g_bBuilt{false};

constexpr int kLayerPopup = 3852;
constexpr int kHelpMain = 858, kHelpBroadcast = 750, kHelpRule = 860, kHelpAccept = 859;
constexpr int kVoiceIn = 63;
constexpr u32 kOnce = SSA_WIDE, kLoop = SSA_WIDE | SSA_LOOP;
constexpr int kLayerBoard = 3843, kLayerStadium = 3844, kLayerFrame = 3845, kLayerMarker = 3846, kLayerCursor = 3847,
              kLayerAccept = 3849, kLayerKnob = 3850, kLayerBroadcast = 3851, kLayerOption = 3852;
constexpr u32 DIR_LEFT = 0x100, DIR_RIGHT = 0x200, DIR_DOWN = 0x400, DIR_UP = 0x800;

// True when at least one bit of the mask is set; set and clr take several flags at once in the
// same way.
bool flag(u16 f) { return (W()->wFlags & f) != 0; }
void set(u16 f) { W()->wFlags = u16(W()->wFlags | f); }
void clr(u16 f) { W()->wFlags = u16(W()->wFlags & ~f); }
int game_mode() { return match_setting.game_mode; }
CSprAnim* spr() { return W()->pSpr; }

// Goes from user to pad through app_wk.user_pad: if user 1 has pad 2, this gives klvwk.pad[2]. A
// user or pad outside 0-3 gives null, which pad_new and pad_rep turn into no input.
const KLV_PAD* pad_of(int user) {
    if (user < 0 || user >= 4) return nullptr;
    const int p = app_wk.user_pad[user];
    return p >= 0 && p < 4 ? &klvwk.pad[p] : nullptr;
}
// Merges fresh button and stick presses, so the direction tests below work for both. Used where
// holding a direction must not count again.
u32 pad_new(int user) {
    const KLV_PAD* p = pad_of(user);
    return p != nullptr ? (p->pressed | p->stick_pressed) : 0;
}
u32 pad_rep(int user) {
    const KLV_PAD* p = pad_of(user);
    return p != nullptr ? (p->repeat | p->stick_repeat) : 0;
}

// Without a sprite player each slot counts as ended, so steps that wait for an animation move on
// instead of hanging. The helpers below do nothing in that case.
bool ended(int slot) { return spr() == nullptr || spr()->SlotEnded(slot); }
void play(int slot, int layer, int x, int y, u32 flags, SpriteAnimationCallback* cb) {
    if (spr() != nullptr) spr()->PlaySsa(slot, layer, x, y, flags, cb);
}
void end(int slot) {
    if (spr() != nullptr) spr()->EndSsa(slot);
}
void show(int slot, bool on) {
    if (spr() != nullptr) spr()->ShowSsa(slot, on);
}
void move(int slot, int x, int y) {
    if (spr() != nullptr) spr()->SSA_SetOffset(slot, x, y);
}

// A layout item's place relative to the control-mode panel's origin.
GS_POS accept_pos(int item) {
    const STRUC_LAYOUT* it = MenuGameSetting_Layout(item);
    const STRUC_LAYOUT* base = MenuGameSetting_Layout(82);
    GS_POS p = W()->accept;
    // With the base at (100, 50), the item at (130, 90) and the panel at (400, 200), the result is
    // (430, 240). If either layout row is missing, the panel's own place is returned.
    if (it != nullptr && base != nullptr) {
        p.x += it->x - base->x;
        p.y += it->y - base->y;
    }
    return p;
}

int side_code(int slot) { return MatchSetting_GetSide(slot); }
// Slots on side 0 or 1 get a control-mode switch; other slots get only the fixed sprite.
bool plays(int slot) {
    const int s = side_code(slot);
    return s == 0 || s == 1;
}
// Side codes 4 to 7 are the slots for which the assist guide is shown before the match.
bool supports(int slot) {
    const int s = side_code(slot);
    return s >= 4 && s <= 7;
}

// ---- rules at start ----

int remembered_index() { return game_mode() == 2 ? 1 : 0; }

// Fills match_setting from the save data by game mode. Modes 0-2 use a remembered rule record,
// modes 4, 5 and 7 keep the length, level and low four flag bits they came with, and the remaining
// modes take the general values of the save.
void rules_from_mode() {
    MATCH_SETTING& ms = match_setting;
    const u16 opt = g_Savedata_Usr.option;
    const int mode = game_mode();
    if (mode >= 0 && mode <= 2) {
        const SAVEDATA_RULE& r = g_Savedata_Usr.rule[remembered_index()];
        u16 f = ms.rule_flags;
        // Mode 2 has both extra time and the shootout forced on; modes 0 and 1 replace the low two
        // bits by those of the record. Flags 0x15 with a kind of 2 become 0x16.
        if (mode == 2) f |= MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT;
        else f = u16((f & ~0x3) | (u16(s16(r.kind)) & 0x3));
        // Kept as the record looked on entry, so that remember_rules can tell whether anything has
        // to be saved.
        W()->rule = r;
        ms.half_length = s8(r.v[0]);
        ms.cpu_level = s8(r.v[1]);
        ms.broadcast = s8(r.v[2]);
        // Bits 0xC come from the option word and not from the record: flags 0x16 with option 0x8
        // give 0x1A.
        ms.rule_flags = u16((f & ~0xC) | (opt & 0xC));
    } else if (mode != 4 && mode != 5 && mode != 7) {
        ms.half_length = s8(g_Savedata_Usr.b67776);
        ms.cpu_level = s8(g_Savedata_Usr.b67777);
        ms.rule_flags = u16((ms.rule_flags & ~0xF) | (opt & 0xF));
    }
    // Done in all modes, including those that keep their other rules: these bits follow the option
    // word alone.
    ms.rule_flags = u16((ms.rule_flags & ~0x150) | (opt & 0x150));
}

// Turns the values of match_setting into choice positions. It has to follow rules_from_mode, which
// Init has run by the time gamesetting_Start calls this.
void rule_positions() {
    MenuGameSetting_WORK* w = W();
    const MATCH_SETTING& ms = match_setting;
    w->nRule[GS_ROW_LEVEL] = GameSetting_RuleToPos(GS_ROW_LEVEL, ms.cpu_level);
    w->nRule[GS_ROW_HALF] = GameSetting_RuleToPos(GS_ROW_HALF, ms.half_length);
    w->nRule[GS_ROW_EXTEND] = GameSetting_RuleToPos(GS_ROW_EXTEND, ms.rule_flags & MS_RULE_EXTRA_TIME);
    w->nRule[GS_ROW_PK] = GameSetting_RuleToPos(GS_ROW_PK, ms.rule_flags & MS_RULE_SHOOTOUT);
    w->nRule[4] = 0;
}

cPopup* new_popup(int line0, int line1) {
    cPopup* p = new cPopup();
    p->alloc(4, kLayerPopup);
    p->add_item(0, line0, 0);
    p->add_item(0, line1, 0);
    // The two choices carry the ids 1 and 2; popup_choice hands these back, and the callers take 1
    // as yes.
    p->add_item(1, 2528, POPUP_CHOICE);
    p->add_item(2, 2529, POPUP_CHOICE);
    return p;
}

// Takes the pointer by reference so that the owner's copy is nulled. The entries are released with
// MEMFree, the task itself with delete to match new_task.
void free_task(cTASK*& t) {
    if (t == nullptr) return;
    MEMFree(t->entries);
    delete t;
    t = nullptr;
}

cTASK* new_task(int n) {
    cTASK* t = new cTASK;
    t->Create(n);
    return t;
}

// ---- steps ----

void gamesetting_Out(int phase, void*);
void gamesetting_Save(int phase, void*);
void gamesetting_AskCancel(int phase, void*);
void gamesetting_AskStartGame(int phase, void*);
void gamesetting_DecideStartGame(int phase, void*);
void gamesetting_DecideBroadcast(int phase, void*);
void gamesetting_ChangeStadium(int phase, void*);
void gamesetting_BroadcastIn(int phase, void*);
void gamesetting_BroadcastLoop(int phase, void*);
void gamesetting_BroadcastDecide(int phase, void*);
void gamesetting_BroadcastOut(int phase, void*);
void gamesetting_ChangeRuleStart(int phase, void*);
void gamesetting_ChangeRuleLoop(int phase, void*);
void gamesetting_ChangeRuleOut(int phase, void*);
void gamesetting_ChangeComLev(int phase, void*);
void gamesetting_ChangeHalfTime(int phase, void*);
void gamesetting_ChangeExtend(int phase, void*);
void gamesetting_ChangePK(int phase, void*);
void gamesetting_AcceptSettingStart(int phase, void*);
void gamesetting_AcceptSettingLoop(int phase, void*);
void gamesetting_AcceptSettingOut(int phase, void*);
void gamesetting_AssistGuideStart(int phase, void*);
void gamesetting_AssistGuideFinish(int phase, void*);
void Task_User_Accept(int phase, void*);
void Task_User_ChgAuto(int phase, void*);
void Task_User_ChgManual(int phase, void*);

// Packs a small number, a direction of -1 or 1 or a user slot, into the step's work pointer. It is
// never dereferenced; work_int turns it back.
void* dir_work(int d) { return reinterpret_cast<void*>(intptr_t(d)); }
int work_int(void* p) { return int(reinterpret_cast<intptr_t>(p)); }

// Pushes a group so that it runs in the order given.
void run(std::initializer_list<TASK_STEP> steps, void* work = nullptr) {
    // The stack runs the step pushed last, so the list is walked backwards: for {A, B}, B is
    // pushed first and A on top. The steps of a group share one work pointer.
    for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) W()->pTask->Push(*it, work);
}

// Clear removes the main loop as well, so the screen ends after gamesetting_Out. Steps that should
// still run before it must be pushed after this call.
void leave_to_out() {
    W()->pTask->Clear();
    W()->pTask->Push(gamesetting_Out, nullptr);
}

// Opens the screen: slot 0 plays the entry, slot 1 takes over as the resting loop on END, and slot
// 2 is left for gamesetting_Out.
void gamesetting_Start(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Start(w->nTex[17], 0, 0);
        play(0, kLayerBoard, 0, 0, kOnce, w->pMainCb);
        play(9, kLayerStadium, 0, 480, kLoop, w->pMainCb);
        play(10, kLayerStadium, 0, 480, kLoop, w->pMainCb);
        show(10, false);
        w->nRuleRow = 0;
        rule_positions();
        // The panel's cursor and the committed value start equal; only OK in the commentary panel
        // copies the cursor back.
        w->cCursor = w->cBroadcast = s8(match_setting.broadcast & 0xFF);
        play(3, kLayerBoard, 0, 0, kLoop, w->pPlateCb[0]);
        play(4, kLayerBoard, 0, 0, kLoop, w->pPlateCb[0]);
        play(6, kLayerBoard, 0, 0, kLoop, w->pPlateCb[1]);
        play(7, kLayerBoard, 0, 0, kLoop, w->pPlateCb[1]);
        // No item is highlighted during the entry animation; gamesetting_Loop picks the first one.
        MenuGameSetting_SetRollover(-1);
        break;
    case TASK_PHASE_EXEC:
        if (ended(0)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(0);
        play(1, kLayerBoard, 0, 0, kLoop, w->pMainCb);
        SNDVcePlay(kVoiceIn, 0);
        break;
    default: break;
    }
}

// Input of the main screen, read from the main user only. Rollover 3 is the stadium, 1 the start
// plate and 2 the commentary plate, laid out in that order from top to bottom. Cancel climbs one
// item, and from the stadium it leaves the screen.
void accept_main() {
    MenuGameSetting_WORK* w = W();
    const int u = w->nMainUser;
    const u32 rep = pad_rep(u);
    switch (w->nRollover) {
    case 1:
        if (IsButtonPushed_Cancel(u)) {
            MenuGameSetting_SetRollover(3);
            SNDSeSysCANCEL(-1);
            return;
        }
        if (IsButtonPushed_OK(u)) {
            // The pressed plate animation comes first, then the question.
            run({gamesetting_DecideStartGame, gamesetting_AskStartGame});
            SNDSeSysOK(-1);
            return;
        }
        if (rep & DIR_UP) {
            MenuGameSetting_SetRollover(3);
            SNDSeSysCLICK(-1);
        } else if (rep & DIR_DOWN) {
            MenuGameSetting_SetRollover(2);
            SNDSeSysCLICK(-1);
        }
        break;
    case 2:
        if (rep & DIR_UP) {
            MenuGameSetting_SetRollover(1);
            SNDSeSysCLICK(-1);
        } else if (IsButtonPushed_Cancel(u)) {
            MenuGameSetting_SetRollover(1);
            SNDSeSysCANCEL(-1);
            return;
        } else if (IsButtonPushed_OK(u)) {
            // Pressed plate, panel in, panel loop, panel out; after the last one the main loop is
            // on top again.
            run({gamesetting_DecideBroadcast, gamesetting_BroadcastIn, gamesetting_BroadcastLoop, gamesetting_BroadcastOut});
            SNDSeSysOK(-1);
            return;
        }
        break;
    case 3:
        if (IsButtonPushed_Cancel(u)) {
            // Run inside a menu chain, the screen cancels at once; on its own it asks first.
            if (flag(GSF_SUBMENU)) {
                set(GSF_CANCEL);
                leave_to_out();
            } else {
                w->pTask->Push(gamesetting_AskCancel, nullptr);
            }
            SNDSeSysCANCEL(-1);
            return;
        }
        if (IsButtonPushed_OK(u)) {
            MenuGameSetting_SetRollover(1);
            SNDSeSysOK(-1);
            return;
        }
        if (rep & DIR_LEFT) {
            w->pTask->Push(gamesetting_ChangeStadium, dir_work(-1));
            return;
        }
        if (rep & DIR_RIGHT) {
            w->pTask->Push(gamesetting_ChangeStadium, dir_work(1));
            return;
        }
        if (rep & DIR_DOWN) {
            MenuGameSetting_SetRollover(1);
            SNDSeSysCLICK(-1);
        }
        break;
    default: break;
    }
    // Reached only if nothing above pushed a step, since those branches return. That keeps it to
    // one group of steps per frame; a mere move up or down can still be followed by one of these
    // buttons.
    if (IsButtonPushed_Status(u)) {
        run({gamesetting_AcceptSettingStart, gamesetting_AcceptSettingLoop, gamesetting_AcceptSettingOut});
        SNDSeSysOK(-1);
    } else if (IsButtonPushed_Setting(u)) {
        run({gamesetting_ChangeRuleStart, gamesetting_ChangeRuleLoop, gamesetting_ChangeRuleOut});
        SNDSeSysOK(-1);
    }
}

// There is no RESUME case, so a step that changes the rollover or replaces the help text has to
// put it right itself before the loop goes on.
void gamesetting_Loop(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        MenuGameSetting_SetRollover(3);
        HelpBar_Start(kHelpMain);
    } else if (phase == TASK_PHASE_EXEC) {
        accept_main();
    }
}

// Shared by the start plate (slots 3, 4, 5) and the commentary plate (6, 7, 8): hides the two
// standing sprites and plays the pressed one in their place.
void pressed_step(int phase, int hide0, int hide1, int pressed, const GS_POS& at) {
    switch (phase) {
    case TASK_PHASE_START:
        show(hide0, false);
        show(hide1, false);
        // The callback is picked by the first slot: 3 means the start plate, anything else the
        // commentary plate.
        play(pressed, kLayerBoard, at.x, at.y, kOnce, W()->pPlateCb[hide0 == 3 ? 0 : 1]);
        break;
    case TASK_PHASE_EXEC:
        if (ended(pressed)) W()->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(pressed);
        // Only the first sprite returns here. The second stays hidden until later steps set the
        // rollover.
        show(hide0, true);
        break;
    default: break;
    }
}

void gamesetting_DecideStartGame(int phase, void*) { pressed_step(phase, 3, 4, 5, W()->startPlate); }
void gamesetting_DecideBroadcast(int phase, void*) { pressed_step(phase, 6, 7, 8, W()->broadcastPlate); }

// Makes the popup the current one and pushes its help text. A caller that goes back to the main
// loop must pop that text, while the leaving path has gamesetting_Out hide the whole bar.
void popup_open(cPopup* p, int cursor) {
    W()->pPopup = p;
    p->open(cursor, POPUP_MARKER);
    set(GSF_POPUP);
    HelpBar_Push(p->get_selectnum_to_helpid());
}

// The chosen value: 0 none yet, else the item's id (2 for a cancel).
int popup_choice(cPopup* p) {
    const int r = p->exec(W()->nMainUser);
    if (r == 0) return 0;
    // A cancel is reported as 2, the same as the second choice, so callers need only tell 1 from
    // other non-zero values.
    return r > 0 ? p->nDecideId : 2;
}

bool any_supporter() {
    for (int s = 0; s < 4; s++)
        if (supports(s)) return true;
    return false;
}

void gamesetting_AskStartGame(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START: popup_open(w->pStart, 0); break;
    case TASK_PHASE_EXEC: {
        const int c = popup_choice(w->pStart);
        if (c == 1) {
            set(GSF_START);
            w->pTask->Pop(true);
            leave_to_out();
            if (any_supporter()) {
                // Pushed after leave_to_out, whose Clear would have dropped them. They run as
                // guide start, guide, guide finish, and then gamesetting_Out below them.
                w->pTask->Push(gamesetting_AssistGuideFinish, nullptr);
                w->pTask->Push(MENU_ASSIST_GUIDE::MainTask, &w->guide);
                w->pTask->Push(gamesetting_AssistGuideStart, nullptr);
            }
        } else if (c != 0) {
            HelpBar_Pop();
            // The pressed plate step left the start plate's second sprite hidden, so the rollover
            // is set again when the question is refused.
            MenuGameSetting_SetRollover(1);
            w->pTask->Pop(false);
        }
        break;
    }
    case TASK_PHASE_END: clr(GSF_POPUP); break;
    default: break;
    }
}

void gamesetting_AskCancel(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    // Opens with cursor 1, where the start question opens with 0.
    case TASK_PHASE_START: popup_open(w->pCancel, 1); break;
    case TASK_PHASE_EXEC: {
        const int c = popup_choice(w->pCancel);
        if (c == 1) {
            set(GSF_CANCEL);
            w->pTask->Pop(true);
            leave_to_out();
        } else if (c != 0) {
            HelpBar_Pop();
            w->pTask->Pop(false);
        }
        break;
    }
    case TASK_PHASE_END: clr(GSF_POPUP); break;
    default: break;
    }
}

// Moves the stadium choice by the direction in work. Slot 12 animates a step left and slot 11 a
// step right, with the standing slot 10 hidden meanwhile.
void gamesetting_ChangeStadium(int phase, void* work) {
    MenuGameSetting_WORK* w = W();
    const int d = work_int(work);
    const int slot = d < 0 ? 12 : 11;
    switch (phase) {
    case TASK_PHASE_START:
        play(slot, kLayerStadium, w->stadiumPanel.x, w->stadiumPanel.y, kOnce, w->pMainCb);
        show(10, false);
        SNDSeSysCLICK(-1);
        break;
    case TASK_PHASE_EXEC:
        if (ended(slot)) w->pTask->Pop(true);
        break;
    case TASK_PHASE_END: {
        end(slot);
        show(10, true);
        // The position changes only once the animation is over, and wraps round: with 5 stadiums,
        // 0 - 1 gives -1 and then 4, and 4 + 1 gives 5 and then 0.
        int p = w->nStadiumPos + d;
        if (p < 0) p += w->nStadiumNum;
        if (p >= w->nStadiumNum) p -= w->nStadiumNum;
        w->nStadiumPos = p;
        break;
    }
    default: break;
    }
}

// ---- commentary panel ----

void gamesetting_BroadcastIn(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START: {
        const GS_POS& o = w->option[w->cBroadcast ? 1 : 0];
        // The slide works in 1/32 of a layout unit, so an x of 300 is held as 9600. Current and
        // target are equal: the marker starts on the committed option without travelling.
        w->slideX.cur = w->slideX.trg = o.x * 32;
        w->slideY.cur = w->slideY.trg = o.y * 32;
        // The loop reads no input until MoveToTrg has raised both arrived marks.
        w->slideX.arrived = w->slideY.arrived = 0;
        w->broadcastPanel.x = 852;
        play(61, kLayerBroadcast, 0, 0, kOnce, w->pMainCb);
        set(GSF_BROADCAST);
        HelpBar_Hide();
        // Drops a cursor move that an earlier visit cancelled.
        w->cCursor = w->cBroadcast;
        w->nPulse = 2880;
        break;
    }
    case TASK_PHASE_EXEC:
        if (ended(61)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(61);
        play(62, kLayerBroadcast, 0, 0, kLoop, w->pMainCb);
        break;
    default: break;
    }
}

// Both highlights play at once and only their visibility changes: slot 64 for option 0, slot 66
// for the other.
void show_option_highlight() {
    show(64, W()->cCursor == 0);
    show(66, W()->cCursor != 0);
}

void gamesetting_BroadcastLoop(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        HelpBar_Start(kHelpBroadcast);
        play(64, kLayerOption, 0, 0, kLoop, nullptr);
        play(66, kLayerOption, 0, 0, kLoop, nullptr);
        show_option_highlight();
        break;
    case TASK_PHASE_EXEC: {
        w->slideX.MoveToTrg();
        w->slideY.MoveToTrg();
        // Input and the pulse rest while the marker is sliding, so a second move cannot start
        // halfway.
        if (!w->slideX.arrived || !w->slideY.arrived) break;
        const int u = w->nMainUser;
        const u32 fresh = pad_new(u);
        int c = w->cCursor;
        // Fresh presses only, and the cursor stays within 0 and 1 without wrapping.
        if ((fresh & DIR_LEFT) && c >= 1) c--;
        else if ((fresh & DIR_RIGHT) && c == 0) c++;
        if (c != w->cCursor) {
            w->cCursor = s8(c);
            show_option_highlight();
            w->nPulse = 2880;
            w->slideX.trg = w->option[c].x * 32;
            w->slideY.trg = w->option[c].y * 32;
            // Both marks are cleared even if just one axis changes, since the test above needs the
            // two of them to be raised again.
            w->slideX.arrived = w->slideY.arrived = 0;
            SNDSeSysCLICK(-1);
            break;
        }
        if (IsButtonPushed_Cancel(u)) {
            w->pTask->Pop(false);
            SNDSeSysCANCEL(-1);
        } else if (IsButtonPushed_OK(u)) {
            // OK is the only place that commits the cursor; Cancel leaves cBroadcast as it was.
            w->cBroadcast = w->cCursor;
            w->pTask->Pop(false);
            // Pushed after the pop, so the confirming pulse plays above gamesetting_BroadcastOut
            // and before it.
            w->pTask->Push(gamesetting_BroadcastDecide, nullptr);
            SNDSeSysOK(-1);
        }
        // A cycle of 5760 that wraps with its remainder kept: at 5700 with a frame_step of 32,
        // adding 128 gives 5828, which becomes 68.
        w->nPulse += 4 * klvwk.frame_step;
        if (w->nPulse >= 5760) w->nPulse -= 5760;
        break;
    }
    case TASK_PHASE_END:
        end(64);
        end(66);
        HelpBar_Hide();
        break;
    default: break;
    }
}

void gamesetting_BroadcastDecide(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->nPulse = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        // Runs once from 0 to 2880 at twice the loop's speed and stops exactly there. With a
        // frame_step of 32 it grows by 256 a frame and ends on the twelfth.
        w->nPulse += 8 * klvwk.frame_step;
        if (w->nPulse >= 2880) {
            w->nPulse = 2880;
            w->pTask->Pop(false);
        }
    }
}

void gamesetting_BroadcastOut(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        end(62);
        play(63, kLayerBroadcast, 0, 0, kOnce, w->pMainCb);
        break;
    case TASK_PHASE_EXEC:
        if (ended(63)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(63);
        clr(GSF_BROADCAST);
        // The panel started and hid its own help text instead of pushing it, so the main text has
        // to be started afresh.
        HelpBar_Start(kHelpMain);
        MenuGameSetting_SetRollover(2);
        break;
    default: break;
    }
}

// ---- rule board ----

constexpr int kRowSlots[4][4] = {{16, 17, 18, 19}, {20, 21, 22, 23}, {24, 25, 26, 27}, {29, 30, 31, 32}};

void gamesetting_ChangeRuleStart(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        play(13, kLayerFrame, 0, 0, kOnce, w->pMainCb);
        play(16, kLayerMarker, 0, 480, kLoop, nullptr);
        play(20, kLayerMarker, 0, 480, kLoop, nullptr);
        // A row whose rule the mode fixes gets another marker slot: 28 in place of 24, and 33 in
        // place of 29 below.
        play(flag(GSF_FIX_EXTEND) ? 28 : 24, kLayerMarker, 0, 480, kLoop, nullptr);
        play(flag(GSF_FIX_PK) ? 33 : 29, kLayerMarker, 0, 480, kLoop, nullptr);
        w->nRuleRow = 0;
        // Copy of the positions before editing, from which Cancel in the loop restores them.
        std::memcpy(w->nRuleSaved, w->nRule, sizeof w->nRule);
        break;
    case TASK_PHASE_EXEC:
        if (ended(13)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(13);
        play(14, kLayerFrame, 0, 0, kLoop, w->pMainCb);
        break;
    default: break;
    }
}

// Moves between the rows or starts a change in the current row. A vertical direction uses up the
// frame, even if the row stays the same, so left and right are not looked at.
void accept_rulesetting() {
    MenuGameSetting_WORK* w = W();
    const u32 rep = pad_rep(w->nMainUser), fresh = pad_new(w->nMainUser);
    const bool fixed = flag(GSF_FIX_EXTEND);
    int row = w->nRuleRow;
    if (rep & DIR_UP) {
        // Holding the direction walks as far as the end row; going round to the other end takes a
        // fresh press. With the last two rules fixed, rows 2 and 3 are out of reach and row 0
        // wraps to row 1.
        if (row >= 1 && row <= 3) row--;
        else if (row == 0 && (fresh & DIR_UP)) row = fixed ? 1 : 3;
        if (row != w->nRuleRow) {
            w->nRuleRow = row;
            MenuGameSetting_SetRolloverRuleSetting();
            SNDSeSysCLICK(-1);
        }
        return;
    }
    if (rep & DIR_DOWN) {
        if (row == 0) row = 1;
        else if (row == 1) row = fixed ? ((fresh & DIR_DOWN) ? 0 : 1) : 2;
        else if (row == 2) row = 3;
        else if (row == 3 && (fresh & DIR_DOWN)) row = 0;
        if (row != w->nRuleRow) {
            w->nRuleRow = row;
            MenuGameSetting_SetRolloverRuleSetting();
            SNDSeSysCLICK(-1);
        }
        return;
    }
    if (row < 0 || row > 3) return;
    static constexpr TASK_STEP kChange[4] = {gamesetting_ChangeComLev, gamesetting_ChangeHalfTime,
                                             gamesetting_ChangeExtend, gamesetting_ChangePK};
    // Choices do not wrap. In a row with 3 choices, position 2 ignores right and position 0
    // ignores left, so no animation starts without a change behind it.
    if ((rep & DIR_LEFT) && w->nRule[row] >= 1) w->pTask->Push(kChange[row], dir_work(-1));
    else if ((rep & DIR_RIGHT) && w->nRule[row] < RULEPLATE::sSelectNum[row] - 1) w->pTask->Push(kChange[row], dir_work(1));
}

// START falls through to RESUME, so the row highlight is set on opening and again whenever the
// loop is resumed.
void gamesetting_ChangeRuleLoop(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        HelpBar_Push(kHelpRule);
        set(GSF_RULE);
        w->bDim = 1;
        [[fallthrough]];
    case TASK_PHASE_RESUME: MenuGameSetting_SetRolloverRuleSetting(); break;
    case TASK_PHASE_EXEC:
        if (IsButtonPushed_Cancel(w->nMainUser)) {
            // Undoes the edits made since the board opened. OK just keeps them in nRule;
            // match_setting is not written here.
            std::memcpy(w->nRule, w->nRuleSaved, sizeof w->nRule);
            w->pTask->Pop(false);
            MenuGameSetting_SetRollover(1);
            SNDSeSysCANCEL(-1);
        } else if (IsButtonPushed_OK(w->nMainUser)) {
            w->pTask->Pop(false);
            MenuGameSetting_SetRollover(1);
            SNDSeSysOK(-1);
        } else {
            accept_rulesetting();
        }
        break;
    case TASK_PHASE_END: HelpBar_Pop(); break;
    default: break;
    }
}

void gamesetting_ChangeRuleOut(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        // The loop sprites go at once, while the row markers stay until the closing animation has
        // finished.
        for (int s : {17, 21, 25, 30, 14}) end(s);
        play(15, kLayerFrame, 0, 0, kOnce, w->pMainCb);
        clr(GSF_RULE);
        w->bDim = 0;
        break;
    case TASK_PHASE_EXEC:
        if (ended(15)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        // Ends both the normal and the fixed marker slots without asking which of them this visit
        // played.
        for (int s : {16, 20, 24, 28, 29, 33}) end(s);
        end(15);
        break;
    default: break;
    }
}

// Animates one step of a rule row. Of the row's four slots the first two are the standing markers,
// the third moves left and the fourth right: row 0 with d = 1 plays slot 19, row 3 with d = -1
// plays slot 31.
void change_rule(int phase, int row, int d) {
    MenuGameSetting_WORK* w = W();
    const int* s = kRowSlots[row];
    const int slot = d < 0 ? s[2] : s[3];
    switch (phase) {
    case TASK_PHASE_START: {
        show(s[0], false);
        show(s[1], false);
        // The moving sprite is placed at the old choice, because nRule does not change until END.
        const GS_POS& at = w->choice[row][w->nRule[row]];
        play(slot, kLayerCursor, at.x, at.y, kOnce, nullptr);
        SNDSeSysCLICK(-1);
        break;
    }
    case TASK_PHASE_EXEC:
        if (ended(slot)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END: {
        int p = w->nRule[row] + d;
        // Clamps although the caller has tested the range, so that p is a valid index into choice
        // below.
        if (p < 0) p = 0;
        if (p > RULEPLATE::sSelectNum[row] - 1) p = RULEPLATE::sSelectNum[row] - 1;
        w->nRule[row] = p;
        end(slot);
        show(s[0], true);
        show(s[1], true);
        const GS_POS& at = w->choice[row][p];
        // Both standing markers are carried to the new choice, as they were hidden at the old one.
        move(s[0], at.x, at.y);
        move(s[1], at.x, at.y);
        break;
    }
    default: break;
    }
}

void gamesetting_ChangeComLev(int phase, void* work) { change_rule(phase, GS_ROW_LEVEL, work_int(work)); }
void gamesetting_ChangeHalfTime(int phase, void* work) { change_rule(phase, GS_ROW_HALF, work_int(work)); }
void gamesetting_ChangeExtend(int phase, void* work) { change_rule(phase, GS_ROW_EXTEND, work_int(work)); }
void gamesetting_ChangePK(int phase, void* work) { change_rule(phase, GS_ROW_PK, work_int(work)); }

// ---- control-mode panel ----

SpriteAnimationCallback* arrow_cb(int mode) {
    // The arrow points to the mode that can be chosen next: from mode 0 it is reached by pressing
    // left, from mode 1 by pressing right. The cast gives both branches one common type.
    return mode == 0 ? static_cast<SpriteAnimationCallback*>(W()->pLeftCb) : W()->pRightCb;
}

// Places the switch sprites from the panel's current origin. The three panel steps call it on each
// EXEC, so the switches follow the panel when that origin changes.
void place_switches() {
    for (int i = 0; i < 4; i++) {
        const int mode = match_setting.control_option[i];
        const GS_POS a = accept_pos(83 + i), m = accept_pos(87 + i);
        // Layout items 83 + i are the places for mode 0 and 87 + i those for mode 1. The knob (53
        // + i) sits on the current mode's place and the arrow (49 + i) on the opposite one.
        move(53 + i, mode == 0 ? a.x : m.x, mode == 0 ? a.y : m.y);
        move(49 + i, mode == 0 ? m.x : a.x, mode == 0 ? m.y : a.y);
        move(57 + i, a.x, a.y);
    }
}

void gamesetting_AcceptSettingStart(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        for (int i = 0; i < 4; i++) {
            if (plays(i)) {
                // The 480 is only a starting place; place_switches puts the sprites right on EXEC.
                play(53 + i, kLayerKnob, 0, 480, kLoop, nullptr);
                play(49 + i, kLayerKnob, 0, 480, kLoop, arrow_cb(match_setting.control_option[i]));
            } else {
                play(57 + i, kLayerKnob, 0, 480, kLoop, nullptr);
            }
        }
        play(34, kLayerAccept, 0, 0, kOnce, w->pAcceptCb);
        set(GSF_ACCEPT);
        break;
    case TASK_PHASE_EXEC:
        place_switches();
        if (ended(34)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        end(34);
        play(35, kLayerAccept, 0, 0, kLoop, w->pAcceptCb);
        break;
    default: break;
    }
}

// Lets the listed users change their own control mode at the same time, each on a task stack of
// his own. Only the main user can close the panel, and closing keeps the changes.
void gamesetting_AcceptSettingLoop(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        for (int k = 0; k < w->nUserNum; k++) {
            const int s = w->nUser[k];
            // Drops a change step that was still running when the panel was last closed.
            w->pUserTask[s]->Clear();
            if (plays(s)) w->pUserTask[s]->Push(Task_User_Accept, dir_work(s));
        }
        HelpBar_Push(kHelpAccept);
        w->bDim = 1;
        break;
    case TASK_PHASE_EXEC:
        place_switches();
        if (IsButtonPushed_Cancel(w->nMainUser)) {
            w->pTask->Pop(false);
            SNDSeSysCANCEL(-1);
            break;
        }
        for (int k = 0; k < w->nUserNum; k++) w->pUserTask[w->nUser[k]]->Update();
        break;
    default: break;
    }
}

void gamesetting_AcceptSettingOut(int phase, void*) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        w->bDim = 0;
        end(35);
        play(36, kLayerAccept, 0, 0, kOnce, w->pAcceptCb);
        break;
    case TASK_PHASE_EXEC:
        place_switches();
        if (ended(36)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        // Includes the moving sprites 37 + i and 41 + i: closing the panel stops the user tasks,
        // so a change caught halfway never ends its own slot.
        for (int i = 0; i < 4; i++)
            for (int s : {53, 49, 37, 41, 57}) end(s + i);
        end(36);
        clr(GSF_ACCEPT);
        HelpBar_Pop();
        break;
    default: break;
    }
}

// Reads one user's switch: left goes from mode 0 to 1 and right from 1 to 0. While the change step
// lies on top of the user's stack, this one waits and takes no further press.
void Task_User_Accept(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    const int s = work_int(work);
    const u32 fresh = pad_new(s);
    s8& mode = match_setting.control_option[s];
    int next = mode;
    if ((fresh & DIR_LEFT) && mode == 0) next = 1;
    else if ((fresh & DIR_RIGHT) && mode == 1) next = 0;
    if (next == mode) return;
    W()->pUserTask[s]->Push(next == 0 ? Task_User_ChgAuto : Task_User_ChgManual, work);
    // The new mode is stored at once, before the animation, so place_switches already works with
    // it.
    mode = s8(next);
    SNDSeSysCLICK(-1);
}

// Animates a switch to the given mode. The moving sprite is played at the knob's new place, and
// the arrow is ended now and played again at the end, with the callback for the opposite
// direction.
void user_change(int phase, int s, int mode) {
    const int moving = (mode == 0 ? 37 : 41) + s;
    const GS_POS a = accept_pos(83 + s), m = accept_pos(87 + s);
    const GS_POS knob = mode == 0 ? a : m, arrow = mode == 0 ? m : a;
    switch (phase) {
    case TASK_PHASE_START:
        end(49 + s);
        play(moving, kLayerKnob, knob.x, knob.y, kOnce, nullptr);
        break;
    case TASK_PHASE_EXEC:
        if (ended(moving)) W()->pUserTask[s]->Pop(false);
        break;
    case TASK_PHASE_END:
        play(49 + s, kLayerKnob, arrow.x, arrow.y, kLoop, arrow_cb(mode));
        move(53 + s, knob.x, knob.y);
        end(moving);
        break;
    default: break;
    }
}

void Task_User_ChgAuto(int phase, void* work) { user_change(phase, work_int(work), 0); }
void Task_User_ChgManual(int phase, void* work) { user_change(phase, work_int(work), 1); }

// ---- assist guide, leaving ----

void gamesetting_AssistGuideStart(int phase, void*) {
    // Waits one EXEC and raises the flag on leaving, just before the guide's own step takes over;
    // from then on the guide is executed along with the sprites.
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
    else if (phase == TASK_PHASE_END) set(GSF_ASSIST);
}

void gamesetting_AssistGuideFinish(int phase, void*) {
    if (phase == TASK_PHASE_START) clr(GSF_ASSIST);
    else if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(true);
}

// Remembers the rules of modes 0-2; a changed record is saved.
void remember_rules() {
    MenuGameSetting_WORK* w = W();
    const int mode = game_mode();
    // Other modes did not take their rules from a remembered record, so they write none back.
    if (mode < 0 || mode > 2) return;
    SAVEDATA_RULE r{};
    GameSetting_MakeRule(w->nRule, w->cBroadcast, &r);
    // Compared with the copy taken on entry: unchanged rules push no save step, and the screen
    // ends directly.
    if (std::memcmp(&r, &w->rule, sizeof r) == 0) return;
    g_Savedata_Usr.rule[remembered_index()] = r;
    w->pTask->Push(gamesetting_Save, nullptr);
}

void gamesetting_Out(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START:
        TitleBar_Hide(false);
        HelpBar_Hide();
        end(1);
        play(2, kLayerBoard, 0, 0, kOnce, W()->pMainCb);
        break;
    case TASK_PHASE_EXEC:
        if (!ended(2)) break;
        // The pop has to come before remember_rules, which may push gamesetting_Save; the other
        // way round it would take that step off again. This path is also used after a cancel, so
        // edited rules are remembered then too.
        W()->pTask->Pop(false);
        remember_rules();
        break;
    default: break;
    }
}

void gamesetting_Save(int phase, void*) {
    if (phase == TASK_PHASE_START) SavingInfo_Start(0);
    else if (phase == TASK_PHASE_EXEC && !SavingInfo_IsExec()) W()->pTask->Pop(false);
}

// ---- sub-menu host (work: the chain's menu work) ----

void task_Ready(int phase, void* work) {
    // The acquire pairs with the release at the end of Init, so the work filled in by the loader
    // is fully visible before it is touched here.
    if (phase != TASK_PHASE_EXEC || !g_bBuilt.load(std::memory_order_acquire)) return;
    set(GSF_SUBMENU);
    static_cast<_stMenuWork*>(work)->pTaskExec->Pop(false);
}

// Runs the screen within a menu chain. It updates the step stack directly and advances the sprites
// only while steps remain.
void task_Exec(int phase, void* work) {
    _stMenuWork* menu = static_cast<_stMenuWork*>(work);
    switch (phase) {
    case TASK_PHASE_START: MenuGameSetting_MainTask(TASK_PHASE_START, nullptr); break;
    case TASK_PHASE_EXEC:
        W()->pTask->Update();
        if (W()->pTask->IsEmpty()) {
            menu->pTaskExec->Pop(false);
        } else {
            if (spr() != nullptr) spr()->Exec(klvwk.frame_step, 0);
            if (flag(GSF_ASSIST)) W()->guide.Exec();
        }
        break;
    case TASK_PHASE_END: {
        // Whatever did not end in a confirmed start is reported as -1.
        const int r = flag(GSF_START) ? 1 : -1;
        GameSetting_ResultSetup(r);
        Exhibition_SetResult(s8(r));
        MenuGameSetting_MainTask(TASK_PHASE_END, nullptr);
        break;
    }
    default: break;
    }
}

// GSF_DRAW stays set once the screen has begun, whereas GSF_MAIN falls when it ends. Neither means
// not begun yet, so the step waits; GSF_DRAW alone means finished, so it pops itself.
void task_Draw(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC || W() == nullptr || !flag(GSF_DRAW)) return;
    if (flag(GSF_MAIN)) MenuGameSetting_Draw();
    else static_cast<_stMenuWork*>(work)->pTaskDraw->Pop(false);
}

void task_Data(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) {
        if (W() != nullptr && flag(GSF_DRAW) && !flag(GSF_MAIN)) static_cast<_stMenuWork*>(work)->pTaskData->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (W() == nullptr) return;
        // The texture numbers live in the work, so they are freed before Term gives it back.
        // Entries below 1 hold nothing to free.
        for (s32& t : W()->nTex) {
            if (t >= 1) TEXFree(t);
            t = -1;
        }
        MenuGameSetting_Term();
    }
}

}  // namespace

void MenuGameSetting_TaskStart(_stMenuWork* menu) {
    GameSetting_Setup();
    menu->pTaskExec->Push(task_Exec, menu);
    // Pushed above task_Exec, so the chain waits for the loader before the screen starts.
    menu->pTaskExec->Push(task_Ready, menu);
    menu->pTaskDraw->Push(task_Draw, menu);
    menu->pTaskData->Push(task_Data, menu);
    menu->pfnLoad = MenuGameSetting_RESLoadThread;
}

void MenuGameSetting_RESLoadThread() {
    klvMcbOpen(0x3F0005);
    MenuGameSetting_Init();
    klvMcbClose();
}

void MenuGameSetting_Init() {
    // 1.
    gwork_push();
    auto* w = static_cast<MenuGameSetting_WORK*>(gwork_alloc(sizeof(MenuGameSetting_WORK), 8));
    // Later steps count on the zeros: nUserNum counts up from 0, no flag is set, and option places
    // stay at 0 if their layout rows are missing.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    // Constructed after the memset, which would otherwise wipe its initial values.
    new (&w->guide) MENU_ASSIST_GUIDE::MenuAssistGuide_WORK{};
    w->pTask = new_task(8);
    // 2.
    static constexpr int kPrefix[3] = {32, 34, 20};
    for (int i = 0; i < 3; i++) {
        std::snprintf(w->szText[i], GS_TEXT, "%s%s", MESSGet(0, kPrefix[i]), MESSGet(0, 26));
        // Points at the terminating zero, so that text can be written behind the fixed prefix: for
        // a prefix of 3 characters it is szText + 3.
        w->pText[i] = w->szText[i] + std::strlen(w->szText[i]);
    }
    // 3.
    for (int s = 0; s < 4; s++) {
        // Packs the matching slots without gaps: if slots 0 and 2 qualify, nUser starts with 0, 2
        // and nUserNum is 2. The task stacks are made for all four slots and are indexed by slot.
        if (MatchSetting_GetSideEx(s) <= 1) w->nUser[w->nUserNum++] = s;
        w->pUserTask[s] = new_task(4);
    }
    // 4.
    w->nMainUser = MatchSetting_GetMainUser();
    // Published before the rest is built, because helpers such as rules_from_mode reach the work
    // through W(). Until g_bBuilt is raised, a non-null pointer does not mean a finished work.
    gpGameSetting_Work = w;
    // 5.
    MenuGameSetting_TexLoad();
    MenuGameSetting_SetupSsa();
    // 6.
    MENU_ASSIST_GUIDE::MenuAssistGuide_WORK& g = w->guide;
    g.nSetLabel = 686, g.nLoopLabel = 32877, g.nOutLabel = 32878;
    g.sMaskOT = 4112, g.sOT = 4113;
    g.pOwnerTask = w->pTask;
    g.Init(0, w->nMainUser);
    // 7.
    w->pLayout = LOLoad(30575, &w->nLayoutRows);
    TCLoad(30653, &w->pCutBadge, nullptr);
    TCLoad(30576, &w->pCutBroadcast, nullptr);
    for (int i = 0; i < 2; i++)
        if (const STRUC_LAYOUT* it = MenuGameSetting_Layout(i == 0 ? 2 : 10)) w->option[i] = {it->x, it->y};
    w->slideX.rate = w->slideY.rate = 8;
    // 8.
    w->pStart = new_popup(261, 262);
    w->pCancel = new_popup(263, 264);
    // 9.
    rules_from_mode();
    // Must remain the last step: it releases task_Ready on the other side.
    g_bBuilt.store(true, std::memory_order_release);
}

void MenuGameSetting_MainTask(int phase, void* stack) {
    MenuGameSetting_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        w->pTask->Clear();
        // The loop lies under the opening step and starts when that one pops.
        w->pTask->Push(gamesetting_Loop, nullptr);
        w->pTask->Push(gamesetting_Start, nullptr);
        w->nStadiumNum = GameSetting_MakeStadiumList(match_setting.stadium_mask, w->stadium);
        w->nStadiumPos = 0;
        // Mode 2 forces extra time and the shootout on, so their rows are closed to editing.
        if (game_mode() == 2) set(GSF_FIX_EXTEND | GSF_FIX_PK);
        HelpBar_SetUser(w->nMainUser);
        clr(GSF_CANCEL | GSF_START);
        set(GSF_MAIN | GSF_DRAW);
        break;
    case TASK_PHASE_EXEC:
        w->pTask->Update();
        // The stack may be null; then the caller has to watch for the empty task itself.
        if (w->pTask->IsEmpty() && stack != nullptr) static_cast<cTASK*>(stack)->Pop(false);
        break;
    // The work outlives this, so the results can still be read until Term.
    case TASK_PHASE_END: clr(GSF_MAIN); break;
    default: break;
    }
}

// Gives back what Init built; a second call finds a null pointer and returns.
void MenuGameSetting_Term() {
    MenuGameSetting_WORK* w = W();
    if (w == nullptr) return;
    // Lowered first, so that the next opening waits for its own load and not for this one.
    g_bBuilt.store(false, std::memory_order_release);
    free_task(w->pTask);
    for (cTASK*& t : w->pUserTask) free_task(t);
    w->guide.Term();
    delete w->pSpr;
    delete w->pMainCb;
    delete w->pPlateCb[0];
    delete w->pPlateCb[1];
    delete w->pLeftCb;
    delete w->pRightCb;
    delete w->pAcceptCb;
    delete w->pStart;
    delete w->pCancel;
    gpGameSetting_Work = nullptr;
    // Last, since the work itself lies in the memory that this releases.
    gwork_pop();
}

int MenuGameSetting_GetResult() {
    // A cancel outranks a start; 0 means that neither has happened yet.
    if (flag(GSF_CANCEL)) return -1;
    return flag(GSF_START) ? 1 : 0;
}
// Positions 0, 1 and 2 stand for levels -1, 0 and 1.
int MenuGameSetting_GetResult_ComLev() { return W()->nRule[GS_ROW_LEVEL] - 1; }
int MenuGameSetting_GetResult_HalfTime() { return W()->nRule[GS_ROW_HALF]; }
// Position 0 is the "on" choice, so it gives 1 and position 1 gives 0. The shootout below works
// the same way.
int MenuGameSetting_GetResult_Extend() { return W()->nRule[GS_ROW_EXTEND] == 0 ? 1 : 0; }
int MenuGameSetting_GetResult_PK() { return W()->nRule[GS_ROW_PK] == 0 ? 1 : 0; }
int MenuGameSetting_GetResult_Stadium() {
    MenuGameSetting_WORK* w = W();
    // An empty stadium list also ends here, since position 0 is then not below the count of 0.
    if (w->nStadiumPos < 0 || w->nStadiumPos >= w->nStadiumNum) return GS_STADIUM_RANDOM;
    return w->stadium[w->nStadiumPos].row;
}
int MenuGameSetting_GetResult_Broadcast() { return W()->cBroadcast; }

// Advances the sprites for a host that drives the screen through MainTask, which itself updates
// only the steps.
void MenuGameSetting_Exec() {
    MenuGameSetting_WORK* w = W();
    if (w == nullptr) return;
    if (w->pSpr != nullptr) w->pSpr->Exec(klvwk.frame_step, 0);
    if (flag(GSF_ASSIST)) w->guide.Exec();
}

void MenuGameSetting_PushDecided(_stMenuWork* work) {
    struct Local {
        static void task_Decided(int phase, void* p) {
            _stMenuWork* m = static_cast<_stMenuWork*>(p);
            // Pops on its first EXEC; the result is set on END, and with pfnLoad null no load is
            // requested.
            if (phase == TASK_PHASE_EXEC) m->pTaskExec->Pop(false);
            if (phase == TASK_PHASE_END) Exhibition_SetResult(EXHIBITION_DECIDED);
        }
    };
    work->pfnLoad = nullptr;
    work->pTaskExec->Push(Local::task_Decided, work);
}
