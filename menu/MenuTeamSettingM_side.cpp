// The two-side team setting's per-side commands: the first user's input on the idle step, the
// status window, the command list and the sub-screens it opens, the formation change this screen
// does itself and the coach/manager assignment.
#include <cstring>

#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/file.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/klv_pad.h"
#include "match/MatchSetting.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingM_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"

using namespace TSM;

namespace {

// The one game mode in which accept_main puts a cancel through Task_AskCancel; in the others a
// permitted cancel closes the whole screen at once.
constexpr int kModeTournament = 2;
constexpr int kLayerArea = 3843, kLayerAssist = 3844, kLayerForm = 3870, kLayerTactics = 3852;
constexpr int kHelpFormation = 804, kHelpStatus = 758, kHelpProgram = 809;
// Inclusive ends of the formation numbers. Stepping stops at them without wrapping, and a number
// is also its bit index in match_setting.formation_mask, so 15 stays well inside a 32-bit shift.
constexpr int kFormFirst = 1, kFormLast = 15;
constexpr int kAssistRect[2] = {61, 62};
// Steps that wait with ended() start their slot with the once or hold form. The looping form is
// started and left running until some step ends it explicitly.
constexpr u32 kPlayOnce = SSA_WIDE, kPlayLoop = SSA_WIDE | SSA_LOOP, kPlayHold = SSA_WIDE | SSA_KEEP;
constexpr u32 kPadLeft = PAD_LEFT, kPadRight = PAD_RIGHT;

// The user's pad: a press or its auto-repeat.
u32 pad_repeat(int user) {
    // A user outside 0-3, or one with no valid pad slot, reads as no buttons held, so callers need
    // no check of their own.
    if (user < 0 || user > 3) return 0;
    const int slot = app_wk.user_pad[user];
    if (slot < 0 || slot >= KLV_PAD_MAX) return 0;
    const KLV_PAD& p = klvwk.pad[slot];
    // Auto-repeat is merged with the fresh press, for both buttons and stick, so that holding a
    // direction keeps stepping through the formations.
    return p.pressed | p.stick_pressed | p.repeat | p.stick_repeat;
}

// The command list's entries (id, message).
constexpr int kTacticsList[5][2] = {{0, 156}, {1, 237}, {2, 158}, {3, 157}, {4, 160}};
// These must equal the first column of kTacticsList, because Task_TacticsFinish switches on the
// list's Result(). Any other result lands in its default branch and counts as a cancel.
enum { CMD_MEMBER = 0, CMD_KEYMAN = 1, CMD_FORMATION = 2, CMD_KICKER = 3, CMD_ITEM = 4 };
// List sprites (set, slot 1, slot 2) by variant and side, and the cursor's.
constexpr s32 kTacticsData[2][2][3] = {{{851, 33043, 33045}, {852, 33044, 33046}},
                                       {{1502, 33694, 33696}, {1503, 33695, 33697}}};
// Unlike the list sprites, the cursor has one row shared by both sides and both variants.
constexpr s32 kTacticsCursor[3] = {878, 33069, 33070};

int variant() { return match_variant() ? 1 : 0; }

// Tells whether the help bar's current user sits on this side. With two sides running at once,
// this keeps one side from changing a help bar that belongs to the other. The range check must
// come before the user index is used.
bool help_on_side(int side) {
    const int u = HelpBar_GetUser();
    return u >= 0 && u < 4 && W()->user[u].side == side;
}

// Gives back the panel bits that close_cursors takes away. A step that closes the cursors relies
// on a later finish step calling this, or the side's panels stay out of panelMask.
void add_access(int side) { W()->panelMask |= S(side).accessMask; }

// Raised by whoever starts a transition and lowered in the END phase of a later step. For example,
// accept_main raises it for the status window and Task_StatusStart lowers it, so each new path
// needs both halves.
void busy(int side) { sset(side, TSM_SIDE_BUSY); }
void not_busy(int side) { sclr(side, TSM_SIDE_BUSY); }

// The stack runs the last pushed step first, so the pushes read backwards: Task_TacticsStart, then
// the list's MainTask, then Task_TacticsFinish, which acts on the choice. Both the idle step and
// the finish of most sub-screens come through here.
void open_tactics(int side) {
    MENU_TEAM_TACTICS::MenuTactics_WORK& t = S(side).tactics;
    cTASK* task = S(side).task;
    task->Push(Task_TacticsFinish, side_work(side));
    task->Push(MENU_TEAM_TACTICS::MainTask, &t);
    task->Push(Task_TacticsStart, side_work(side));
}

}  // namespace

namespace TSM {

// Makes every user of the side point at nothing and withdraws the side's bits from panelMask. It
// is called when a sub-screen takes over, so that no stale plate or status mark remains behind it.
void close_cursors(int side) {
    MenuTeamSettingM_WORK* w = W();
    for (int i = 0; i < S(side).userCount; i++) {
        MenuTeamSettingM_USER& u = w->user[S(side).users[i]];
        u.cursorPlayer = -1;
        u.statusMark = 0;
    }
    MenuCsrPointer_ResRolloverSide(side);
    // The complement is computed as int, so the cast brings it back to 16 bits before the mask is
    // applied.
    w->panelMask &= u16(~S(side).accessMask);
}

// Sets the side's player plates again from main layout row 1. It follows each
// SelectFormation_ChangeFormation call here, so that the plates match the formation just applied.
void replace_plates(int side) {
    MenuCmnTeamMember_SetPrimPlayer(side, side == 1, const_cast<STRUC_LAYOUT*>(main_entry(1)), nullptr, nullptr,
                                    nullptr, nullptr, true);
}

// Value is 1 for pointed at, -1 for not pointed at and 0 for switched off while a sub-screen is
// open. The state is kept on the side's first user only; a firstUser of 4 or more means the side
// has none.
void set_rollover_assist(int side, int value) {
    if (match_variant()) return;
    MenuTeamSettingM_SIDE& s = S(side);
    if (s.firstUser < 4) W()->user[s.firstUser].assistRollover = value;
    if (s.assistSsa == nullptr) return;
    // Exactly one of the slots 0-2 is shown: -1 shows slot 0, 1 shows slot 1 and 0 shows slot 2.
    const int shown = value < 0 ? 0 : value > 0 ? 1 : 2;
    for (int k = 0; k < 3; k++) s.assistSsa->ShowSsa(k, k == shown);
}

// Handles one user's input on the idle step. The tests run in priority order and the first that
// applies wins: popup, cancel, command list, ready, plate, then the coach/manager area. Returns -1
// after a cancel, 1 when ready, the list or the status window was started, and 0 otherwise.
int accept_main(int side, int user) {
    MenuTeamSettingM_WORK* w = W();
    MenuTeamSettingM_SIDE& s = S(side);
    // 1.
    if (flag(TSM_FLAG_POPUP)) return 0;
    // 2.
    const bool forced = is_wifi_key() != 0 && (app_wk.wifi_flag & APPW_PEER_OK);
    // 3.
    if (!forced && IsButtonPushed_Cancel(user)) {
        // A cancel is refused outright in the match variant, while a sub-screen is busy, and in
        // modes 0 and 1 for anyone but user 0. Returning here also keeps the later tests from
        // running in that frame.
        const int mode = match_setting.game_mode;
        if (match_variant() || flag(TSM_FLAG_SUB_BUSY) || ((mode == 0 || mode == 1) && user != 0)) return 0;
        if (mode != kModeTournament) {
            // Leaving concerns the whole screen, so both sides' stacks are emptied, not just that
            // of the user who pressed.
            w->flags |= TSM_FLAG_FULL_OUT | TSM_FLAG_CLOSE;
            S(0).task->Clear();
            S(1).task->Clear();
        } else {
            // While this bit is up, Task_TacticsFinish on the other side holds still, so that side
            // cannot open a new sub-screen under the question.
            sset(side, TSM_SIDE_CANCEL);
            s.task->Push(Task_AskCancel, side_work(side));
        }
        SNDSeSysCANCEL(-1);
        return -1;
    }
    // 4.
    if (!forced && IsButtonPushed_Setting(user)) {
        // Pushed before the list, so it lies beneath the list's three steps and is reached only
        // after them.
        s.task->Push(Task_HelpBar_Root, side_work(side));
        open_tactics(side);
        SNDSeSysOK(-1);
        return 1;
    }
    // 5.
    if (forced || IsButtonPushed_Ready(user)) {
        run(side, {Task_ReadyStart, Task_ReadyWait});
        busy(side);
        SNDSeSysOK2();
        return 1;
    }
    // 6.
    const int plate = MenuCmnTeamMember_GetCsrToPlayer(user, false);
    if (plate >= 0) {
        // The plate is recorded even without a press. While a plate is pointed at, the function
        // returns before the coach/manager area is looked at, so the two are not active together.
        w->user[user].cursorPlayer = plate;
        if (IsButtonPushed_OK(user) || IsButtonPushed_Status(user)) {
            busy(side);
            // run order: own start, the window's steps, own finish
            s.task->Push(Task_StatusFinish, side_work(side));
            MenuCmnTeamMember_StatusWindow_TaskStartUp(s.firstUser, side, plate, side == 1, nullptr, nullptr, s.task);
            s.task->Push(Task_StatusStart, side_work(side));
            SNDSeSysOK(-1);
            return 1;
        }
        // The pointer is on a plate, so the coach/manager area is put back to its not-pointed
        // look.
        if (!sflag(side, TSM_SIDE_NO_ASSIST)) set_rollover_assist(side, -1);
        return 0;
    }
    // 7.
    if (sflag(side, TSM_SIDE_NO_ASSIST)) return 0;
    // The area's rectangle comes from main layout row 61 for side 0 and 62 for side 1. If the row
    // is absent, inside stays -1 and the area cannot be chosen.
    const STRUC_LAYOUT* r = main_entry(kAssistRect[side]);
    int inside = -1;
    if (r != nullptr) {
        const int x = s16(r->x), y = s16(r->y);
        // The test takes two corners while the row holds a position and a size, hence the sums.
        // The result is turned into 1 or -1 to compare directly with assistRollover.
        inside = MenuCsrPointer_GetInnerToRect(user, x, y, x + s16(r->w), y + s16(r->h), 0, 0) ? 1 : -1;
    }
    // A change of state only updates the look; a press counts only when the pointer was already
    // inside on an earlier pass. Since inside is never 0, the 0 left by an opened sub-screen
    // differs from it and forces a refresh on return.
    if (inside != w->user[user].assistRollover) {
        set_rollover_assist(side, inside);
    } else if (inside > 0 && IsButtonPushed_OK(user)) {
        // Pushed in reverse: the press animation runs first, then the start step, the assignment
        // screen and the finish step. Task_WaitAssistAnm lowers the busy bit raised here.
        s.task->Push(Task_SelectAssistFinish, side_work(side));
        s.task->Push(MENU_SELECT_ASSIST::MainTask, &s.assist);
        s.task->Push(Task_SelectAssistStart, side_work(side));
        s.task->Push(Task_WaitAssistAnm, side_work(side));
        busy(side);
        SNDSeSysOK(-1);
    }
    return 0;
}

// ---- Status window ----

void Task_StatusStart(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        // Pushed rather than replaced, because Task_StatusFinish pops it to bring back the
        // previous help text. Both ends use the same side test so that push and pop stay paired.
        if (help_on_side(side)) HelpBar_Push(kHelpStatus);
        sset(side, TSM_SIDE_STATUS | TSM_SIDE_DIM);
        s.fade = 64;
        MenuCsrPointer_DisableSide(side);
        close_cursors(side);
        set_rollover_assist(side, 0);
        MenuCmnTeamMember_WazaWindow_EditSetting(side, false);
        MenuCmnTeamMember_StatusWindow_EnableWaza(side, true);
        // While the window is up the side has its status bit in panelMask, in place of the access
        // bits just removed by close_cursors. Task_StatusFinish makes the opposite exchange.
        W()->panelMask |= side == 0 ? 0x0800 : 0x1000;
        show_side_ssa(side, false);
    } else if (phase == TASK_PHASE_EXEC) {
        s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Ends the busy state from accept_main: the opening is over and the window itself takes
        // input from here.
        not_busy(side);
    }
}

void Task_StatusFinish(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_START) {
        if (help_on_side(side)) HelpBar_Pop();
        sclr(side, TSM_SIDE_STATUS | TSM_SIDE_DIM);
        MenuCsrPointer_RecoverSide(side);
        add_access(side);
        W()->panelMask &= u16(~(side == 0 ? 0x0800 : 0x1000));
        // A side without users has no side sprite to bring back, so it stays hidden.
        if (has_users(side)) show_side_ssa(side, true);
    } else if (phase == TASK_PHASE_EXEC) {
        S(side).task->Pop(false);
    }
}

// ---- Command list ----

void Task_TacticsStart(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        // This bit makes exec_side step the list and draw_sub_menu draw it. Without it the list's
        // MainTask would run with nothing advancing or showing its work.
        sset(side, TSM_SIDE_TACTICS | TSM_SIDE_DIM);
        s.fade = 64;
        MenuCsrPointer_DisableSide(side);
        close_cursors(side);
        set_rollover_assist(side, 0);
        if (help_on_side(side)) HelpBar_Hide();
        show_side_ssa(side, false);
    } else if (phase == TASK_PHASE_EXEC) {
        s.task->Pop(false);
    }
}

// Turns the list's result into the next set of steps. The list's bit goes down in START, before a
// sub-screen raises its own, because exec_side and draw_sub_menu test the list first and would
// otherwise keep serving it.
void Task_TacticsFinish(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        sclr(side, TSM_SIDE_TACTICS | TSM_SIDE_DIM);
        add_access(side);
    }
    // Without a Pop this step simply runs again next time, so the choice waits until the other
    // side's cancel question is settled.
    if (phase != TASK_PHASE_EXEC || sflag(1 - side, TSM_SIDE_CANCEL)) return;
    // Removed before the pushes, so that the new steps take this one's place on the stack instead
    // of being laid on top of it.
    s.task->Pop(true);
    switch (s.tactics.Result()) {
    case CMD_MEMBER:
        // Runs from the bottom line up: start, area out, the screen, area in, finish. The area is
        // moved out before the screen opens and returns only after it has closed.
        s.task->Push(Task_MemberChangeFinish, work);
        s.task->Push(Task_SupporterIn, work);
        s.task->Push(MENU_MEMBER_CHANGE::MainTask, &s.memberChange);
        s.task->Push(Task_SupporterOut, work);
        s.task->Push(Task_MemberChangeStart, work);
        break;
    case CMD_KEYMAN:
        s.task->Push(Task_SelectKeymanFinish, work);
        s.task->Push(Task_SupporterIn, work);
        s.task->Push(MENU_SELECT_KEYMAN::MainTask, &s.keyman);
        s.task->Push(Task_SupporterOut, work);
        s.task->Push(Task_SelectKeymanStart, work);
        break;
    case CMD_FORMATION:
        busy(side);
        // Listed in the order they run, unlike the pushes around it. Task_FormationOut reopens the
        // command list itself, so no finish step is needed.
        run(side, {Task_SupporterOut, Task_FormationStart, Task_FormationLoop, Task_FormationOut});
        break;
    case CMD_KICKER:
        // Kicker and item selection leave the coach/manager area where it is, so the two Supporter
        // steps are absent here.
        s.task->Push(Task_SelectKickerFinish, work);
        s.task->Push(MENU_KICKER_SELECT::MainTask, &s.kicker);
        s.task->Push(Task_SelectKickerStart, work);
        break;
    case CMD_ITEM:
        s.task->Push(Task_SelectItemFinish, work);
        s.task->Push(MENU_SELECT_ITEM::MainTask, &s.item);
        s.task->Push(Task_SelectItemStart, work);
        break;
    default:
        // cancelled: back to the idle step below
        if (has_users(side)) show_side_ssa(side, true);
        MenuCsrPointer_RecoverSide(side);
        // The step beneath is sent its RESUME phase by hand after the Pop(true) above. The
        // emptiness check comes first because top is no valid index on an empty stack.
        if (!s.task->IsEmpty()) s.task->entries[s.task->top].step(TASK_PHASE_RESUME, s.task->entries[s.task->top].work);
        break;
    }
}

// A sub-screen's finish: its bit off, then the command list again.
static void finish_to_tactics(int phase, void* work, u32 bit) {
    // Reopening the list here closes a loop: list, sub-screen, list again, until the user cancels
    // the list. The bit must drop before the list returns, or it would stay set beside the list's
    // own.
    const int side = side_of(work);
    if (phase == TASK_PHASE_START) sclr(side, bit);
    if (phase == TASK_PHASE_EXEC) {
        S(side).task->Pop(true);
        open_tactics(side);
    }
}

void Task_MemberChangeStart(int phase, void* work) {
    if (phase == TASK_PHASE_START) sset(side_of(work), TSM_SIDE_MEMBER);
    if (phase == TASK_PHASE_EXEC) S(side_of(work)).task->Pop(false);
}
void Task_MemberChangeFinish(int phase, void* work) { finish_to_tactics(phase, work, TSM_SIDE_MEMBER); }

void Task_SelectItemStart(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_START) {
        sset(side, TSM_SIDE_ITEM);
        // Here the side's pointers are disabled as well as closed; the key player and kicker start
        // steps only close them.
        MenuCsrPointer_DisableSide(side);
        close_cursors(side);
    }
    if (phase == TASK_PHASE_EXEC) S(side).task->Pop(false);
}
void Task_SelectItemFinish(int phase, void* work) { finish_to_tactics(phase, work, TSM_SIDE_ITEM); }

void Task_SelectKeymanStart(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_START) {
        sset(side, TSM_SIDE_KEYMAN);
        close_cursors(side);
    }
    if (phase == TASK_PHASE_EXEC) S(side).task->Pop(false);
}
void Task_SelectKeymanFinish(int phase, void* work) { finish_to_tactics(phase, work, TSM_SIDE_KEYMAN); }

void Task_SelectKickerStart(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_START) {
        sset(side, TSM_SIDE_KICKER);
        close_cursors(side);
    }
    if (phase == TASK_PHASE_EXEC) S(side).task->Pop(false);
}
void Task_SelectKickerFinish(int phase, void* work) { finish_to_tactics(phase, work, TSM_SIDE_KICKER); }

// ---- Coach/manager area around member change and key player ----

void Task_SupporterOut(int phase, void* work) {
    // The area's sprite uses slot 2 for leaving, slot 0 for arriving and slot 1 for standing. Each
    // step ends the slots it does not need before playing its own.
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.benchSsa, 0);
        end(s.benchSsa, 1);
        play(s.benchSsa, 2, kLayerArea, 0, 0, kPlayHold, s.benchCb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(s.benchSsa, 2)) s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(s.benchSsa, 2);
        // Set only once slot 2 has finished. exec_side stops stepping the area's sprite under this
        // bit, so raising it in START would freeze the animation and the wait above would not end.
        sset(side, TSM_SIDE_AREA_OUT);
    }
}

void Task_SupporterIn(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.benchSsa, 1);
        end(s.benchSsa, 2);
        play(s.benchSsa, 0, kLayerArea, 0, 0, kPlayHold, s.benchCb);
        // Cleared at the start, the mirror of Task_SupporterOut: exec_side must step the sprite
        // again for slot 0 to reach its end.
        sclr(side, TSM_SIDE_AREA_OUT);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(s.benchSsa, 0)) s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(s.benchSsa, 0);
        play(s.benchSsa, 1, kLayerArea, 0, 0, kPlayHold, s.benchCb);
    }
}

// ---- Formation change ----

void Task_FormationStart(int phase, void* work) {
    // Slots 3, 4 and 5 of the formation sprite are the opening, the standing loop and the closing.
    // Slots 0, 1 and 2 are the formation at rest and the two directions of change.
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.formationSsa, 4);
        end(s.formationSsa, 5);
        play(s.formationSsa, 3, kLayerForm + side, 0, 292, kPlayOnce, s.formationCb);
        // Needed from the first frame on, since exec_side advances formationSsa only under this
        // bit and EXEC waits for slot 3 to end.
        sset(side, TSM_SIDE_FORMATION);
        MenuCsrPointer_DisableSide(side);
        close_cursors(side);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(s.formationSsa, 3)) s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        end(s.formationSsa, 3);
        play(s.formationSsa, 4, kLayerForm + side, 0, 292, kPlayLoop, s.formationCb);
        not_busy(side);
    }
}

void Task_FormationLoop(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        // Saved in START only. RESUME follows each formation change, and saving there would
        // overwrite the value that cancel must go back to.
        s.formationSaved = s.formation;
        if (help_on_side(side)) HelpBar_Start(kHelpFormation);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        // Task_FormationChange ends slot 0, so it is started again on RESUME as well as on entry.
        end(s.formationSsa, 0);
        play(s.formationSsa, 0, kLayerForm + side, s.formX, s.formY, kPlayLoop, s.formationCb);
    }
    // A side without a first user has nobody to read input from, so the step just stays.
    if (phase != TASK_PHASE_EXEC || s.firstUser >= 4) return;
    const int user = s.firstUser;
    if (IsButtonPushed_OK(user)) {
        s.task->Pop(false);
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_Cancel(user)) {
        // Entering at 4 and stepping to 6 before cancelling sets 4 again, reapplies it and
        // rebuilds the plates. OK and cancel both pop, which leads on to Task_FormationOut.
        s.formation = s.formationSaved;
        SelectFormation_ChangeFormation(side, s.formationSaved);
        replace_plates(side);
        s.task->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    const u32 pad = pad_repeat(user);
    int step = 0;
    // The limits are part of the test, so at 15 a press to the right gives step 0: no change, no
    // sound and no busy bit.
    if ((pad & kPadLeft) && s.formation > kFormFirst) step = -1;
    else if ((pad & kPadRight) && s.formation < kFormLast) step = +1;
    if (step == 0) return;
    s.formationStep = step;
    s.changeTimer = 0;
    busy(side);
    // Pushed on top of this loop, which stays beneath and takes over again when the change is
    // done.
    s.task->Push(Task_FormationChange, work);
    SNDSeSysCLICK(-1);
}

void Task_FormationChange(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.formationSsa, 0);
        // A step up plays slot 2 and a step down slot 1; the opposite slot is ended first in case
        // the direction has just reversed.
        end(s.formationSsa, s.formationStep > 0 ? 1 : 2);
        play(s.formationSsa, s.formationStep > 0 ? 2 : 1, kLayerForm + side, s.formX, s.formY, kPlayHold, nullptr);
        const int next = s.formation + s.formationStep;
        // a locked formation is shown but not applied
        if ((u32(match_setting.formation_mask) >> next) & 1u) {
            SelectFormation_ChangeFormation(side, next);
            replace_plates(side);
        }
        // The number moves on for a locked formation too; otherwise the user could not step past
        // it to those beyond.
        s.formation = next;
    } else if (phase == TASK_PHASE_EXEC) {
        // The timer is a signed byte read back as unsigned. It grows by 8 a pass from 0, so 16
        // passes bring it to 128, stored as -128, and the 17th pops. Compared as signed it would
        // not reach 128.
        if (int(u8(s.changeTimer)) >= 128) {
            s.task->Pop(false);
            return;
        }
        s.changeTimer = s8(int(u8(s.changeTimer)) + 8);
    } else if (phase == TASK_PHASE_END) {
        s.formationStep = 0;
        end(s.formationSsa, 1);
        end(s.formationSsa, 2);
        not_busy(side);
    }
}

void Task_FormationOut(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        // Clears all six slots, including the standing loop and the formation at rest, so that
        // only the closing animation is left to show.
        for (int k = 0; k < 6; k++) end(s.formationSsa, k);
        play(s.formationSsa, 5, kLayerForm + side, 0, 292, kPlayOnce, s.formationCb);
        if (help_on_side(side)) HelpBar_Hide();
        busy(side);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!ended(s.formationSsa, 5)) return;
        s.task->Pop(true);
        // The same three steps as open_tactics, with Task_SupporterIn on top so that the
        // coach/manager area is back before the list opens.
        s.task->Push(Task_TacticsFinish, work);
        s.task->Push(MENU_TEAM_TACTICS::MainTask, &s.tactics);
        s.task->Push(Task_TacticsStart, work);
        s.task->Push(Task_SupporterIn, work);
    } else if (phase == TASK_PHASE_END) {
        end(s.formationSsa, 5);
        add_access(side);
        // The formation bit is held until here because the closing animation in slot 5 is stepped
        // and drawn only under it.
        sclr(side, TSM_SIDE_FORMATION | TSM_SIDE_BUSY);
    }
}

// ---- Coach/manager assignment ----

void Task_WaitAssistAnm(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        // Slot 3 takes the place of slot 0 while the press animation plays, and END swaps them
        // back.
        if (s.assistSsa != nullptr) s.assistSsa->ShowSsa(0, false);
        play(s.assistSsa, 3, kLayerAssist, s.assistX, s.assistY, kPlayOnce, s.assistCb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(s.assistSsa, 3)) s.task->Pop(true);
    } else if (phase == TASK_PHASE_END) {
        if (s.assistSsa != nullptr) {
            s.assistSsa->ShowSsa(0, true);
            s.assistSsa->ShowSsa(3, false);
        }
        not_busy(side);
    }
}

void Task_SelectAssistStart(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        sset(side, TSM_SIDE_ASSIST);
        // The screen's users are cleared and entered afresh from the current roles. Users who are
        // neither coach nor manager are left out; for the others the role doubles as the index.
        s.assist.ResUser();
        for (int i = 0; i < s.userCount; i++) {
            const int u = s.users[i];
            const int role = W()->user[u].role;
            if (role == TSM_ROLE_COACH || role == TSM_ROLE_MANAGER) s.assist.SetUser(role, u);
        }
        // Normally only the first user's pointer is active. Here all of the side's users choose a
        // role, so none may stay gray.
        for (int i = 0; i < s.userCount; i++) MenuCsrPointer_Gray(s.users[i], false);
        MenuCsrPointer_EnableSide(side);
        close_cursors(side);
        set_rollover_assist(side, 0);
        show_side_ssa(side, false);
    } else if (phase == TASK_PHASE_EXEC) {
        s.task->Pop(false);
    }
}

void Task_SelectAssistFinish(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        sclr(side, TSM_SIDE_ASSIST);
        // Roles are written back only if the screen ended with this flag; otherwise the earlier
        // assignment stands.
        if (s.assist.flags & MENU_SELECT_ASSIST::F_END) {
            // Everyone becomes a player first, so that a user who gave up a role loses it. The
            // loop below then hands out the two roles from the result.
            for (int i = 0; i < s.userCount; i++) W()->user[s.users[i]].role = TSM_ROLE_PLAYER;
            for (int role = 0; role < 2; role++) {
                const int u = s.assist.assist[role].assistUser;
                if (u < 0 || u >= 4) continue;
                W()->user[u].role = role;
                s.staff[role].user = u;
            }
        }
        add_access(side);
        for (int i = 0; i < s.userCount; i++) {
            const int u = s.users[i];
            MenuCsrPointer_Show(u, true);
            MenuCsrPointer_Use(u, true);
            // Command goes back to the first user alone; the other pointers stay visible but gray.
            MenuCsrPointer_Gray(u, u != s.firstUser);
        }
        if (has_users(side)) show_side_ssa(side, true);
    } else if (phase == TASK_PHASE_EXEC) {
        s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (help_on_side(side)) HelpBar_SetTextID(kHelpProgram);
    }
}

// ---- Per-side frame ----

void exec_side(int side, u32& mask, bool& busyNow) {
    // Steps the side's sprites and the one sub-screen that is open. The caller's mask and busyNow
    // are changed in place: branches that do not assign busyNow, such as the kicker's, leave its
    // value alone.
    MenuTeamSettingM_SIDE& s = S(side);
    const u16 statusBit = side == 0 ? 0x0800 : 0x1000;
    if (s.readySsa != nullptr) s.readySsa->Exec(32, 0);
    // With the area out, neither the area nor the coach/manager sprite advances.
    if (!sflag(side, TSM_SIDE_AREA_OUT)) {
        if (s.benchSsa != nullptr) s.benchSsa->Exec(32, 0);
        if (program_variant() && s.assistSsa != nullptr) s.assistSsa->Exec(32, 0);
    }
    bool status = false;
    // An else-if chain, so one sub-screen at most is stepped. Its order is repeated in
    // draw_sub_menu, and a new sub-screen has to be added to both at the same place.
    if (sflag(side, TSM_SIDE_TACTICS)) {
        s.tactics.Exec();
        busyNow = (s.tactics.flags & MENU_TEAM_TACTICS::F_RUNNING) != 0;
    } else if (sflag(side, TSM_SIDE_MEMBER)) {
        MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = s.memberChange;
        m.Exec();
        busyNow = (m.flags & (MENU_MEMBER_CHANGE::F_STATUS | MENU_MEMBER_CHANGE::F_PLATE_IN)) != 0;
        // a dragged plate is not pointed at by the side's own cursors
        if (m.flags & MENU_MEMBER_CHANGE::F_SIZE_TEST) mask &= ~u32(s.accessMask);
        status = (m.flags & MENU_MEMBER_CHANGE::F_STATUS) != 0;
    } else if (sflag(side, TSM_SIDE_KICKER)) {
        s.kicker.Exec();
        status = (s.kicker.flags & MENU_KICKER_SELECT::F_STATUS) != 0;
    } else if (sflag(side, TSM_SIDE_ITEM)) {
        s.item.Exec();
        busyNow = (s.item.flags & MENU_SELECT_ITEM::F_BUSY) != 0;
        status = (s.item.flags & MENU_SELECT_ITEM::F_STATUS) != 0;
    } else if (sflag(side, TSM_SIDE_FORMATION)) {
        if (s.formationSsa != nullptr) s.formationSsa->Exec(32, 0);
    } else if (sflag(side, TSM_SIDE_KEYMAN)) {
        s.keyman.Exec();
        status = (s.keyman.flags & MENU_SELECT_KEYMAN::F_STATUS) != 0;
    } else if (sflag(side, TSM_SIDE_ASSIST)) {
        s.assist.Exec();
        busyNow = (s.assist.flags & MENU_SELECT_ASSIST::F_OUT) != 0;
    }
    // Status windows opened inside sub-screens use the same per-side bit as the one opened from
    // the idle step.
    if (status) mask |= statusBit;
    if (s.sideSsa != nullptr) s.sideSsa->Exec(32, 0);
}

// Draws by the same order of tests as exec_side, so what is drawn is what was stepped.
void draw_sub_menu(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    if (sflag(side, TSM_SIDE_TACTICS)) s.tactics.Draw();
    else if (sflag(side, TSM_SIDE_MEMBER)) s.memberChange.Draw();
    else if (sflag(side, TSM_SIDE_KICKER)) s.kicker.Draw();
    else if (sflag(side, TSM_SIDE_ITEM)) s.item.Draw();
    else if (sflag(side, TSM_SIDE_FORMATION) && s.formationSsa != nullptr) s.formationSsa->Draw();
    else if (sflag(side, TSM_SIDE_KEYMAN)) s.keyman.Draw();
    else if (sflag(side, TSM_SIDE_ASSIST)) s.assist.Draw();
}

// ---- Sub-menu set-up ----

void setup_menu_tactics(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_TEAM_TACTICS::MenuTactics_WORK& t = s.tactics;
    t.parentTask = s.task;
    // Must match the number of rows in kTacticsList, which the loop below reads by this count.
    t.count = 5;
    for (int i = 0; i < t.count; i++) t.entries[i] = {kTacticsList[i][0], kTacticsList[i][1], 0, 0};
    t.titleTex = -1;
    t.isEnabled = nullptr;
    t.listOrder = t.cursorOrder = kLayerTactics;
    // the list's own sprites when the disc has them, else its plain form
    if (sprite_set_present(kTacticsData[variant()][side][0])) {
        for (int i = 0; i < 3; i++) t.listData[i] = kTacticsData[variant()][side][i];
        for (int i = 0; i < 3; i++) t.cursorData[i] = kTacticsCursor[i];
    }
    // With no first user on the side, user 0 is passed so that the index stays valid.
    t.Init(side, s.firstUser < 4 ? s.firstUser : 0);
    // the list waits for a help bar that runs
    if (help_on_side(side) && HELPBAR::GetWork() != nullptr) t.flags |= MENU_TEAM_TACTICS::F_HELP;
}

// Sprite data (set, slot 1, slot 2) by variant and side of the sub-menus; a set the disc has no
// row for leaves the sub-menu in its plain form.
constexpr s32 kMemberData[2][2][3] = {{{857, 33049, 33051}, {858, 33050, 33052}},
                                      {{1511, 33703, 33705}, {1512, 33704, 33706}}};
constexpr s32 kKickerData[2][2][3] = {{{863, 33055, 33057}, {864, 33056, 33058}},
                                      {{1517, 33709, 33711}, {1518, 33710, 33712}}};
constexpr s32 kKickerMemberData[2][2][3] = {{{882, 33074, 33076}, {881, 33073, 33075}},
                                            {{1534, 33726, 33728}, {1533, 33725, 33727}}};
constexpr s32 kItemData[2][2][3] = {{{888, 33080, 33082}, {887, 33079, 33081}},
                                    {{1539, 33732, 33733}, {1540, 33731, 33734}}};
constexpr s32 kItemCursor[2][2] = {{33085, 33084}, {33737, 33736}};
constexpr s32 kKeymanData[2][2][3] = {{{896, 33088, 33090}, {897, 33089, 33091}},
                                      {{1548, 33740, 33742}, {1549, 33741, 33743}}};
// Indexed by side alone: setup_assist returns early in the match variant, so there is no second
// set.
constexpr s32 kAssistWindow[2][3] = {{821, 33012, 33013}, {824, 33015, 33016}};
constexpr int kMemberLayout = 30553, kBenchFrame[2] = {57, 58};
constexpr int kKeymanLayout = 30554;
constexpr int kItemMark[2] = {59, 60};
constexpr int kKeymanTexSlot = 27;
// Where a side's plain sub-menu windows stop: inside the side's half.
constexpr int kPlainRest[2] = {180, 606};

// Copies all three values or three zeros, judged by the set number alone. Set 888, if present,
// gives 888, 33080, 33082; if absent, 0, 0, 0. Callers can therefore test the first value to learn
// which form is in use.
void copy_data(s32* out, const s32 (&data)[3]) {
    const bool present = sprite_set_present(data[0]);
    for (int i = 0; i < 3; i++) out[i] = present ? data[i] : 0;
}

// The sub-menus wait for the help bar they own: only one that runs is owned.
bool help_owner(int side) { return help_on_side(side) && HELPBAR::GetWork() != nullptr; }

int first_user(int side) { return S(side).firstUser < 4 ? S(side).firstUser : 0; }

// Layout rows [first, first + n) as offsets.
void offsets(int table, int first, int n, s32 (*out)[2]) {
    // A missing row gives the offset 0, 0, so the output is filled in any case. Coordinates are
    // read as signed 16-bit and may be negative.
    for (int i = 0; i < n; i++) {
        const STRUC_LAYOUT* e = layout_entry(table, first + i);
        out[i][0] = e != nullptr ? s16(e->x) : 0;
        out[i][1] = e != nullptr ? s16(e->y) : 0;
    }
}

void setup_member_change(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = s.memberChange;
    m.hostTask = s.task;
    copy_data(m.ssaLabel, kMemberData[variant()][side]);
    m.otAnim = 3843;
    m.otText = 3848;
    m.otBase = 3846;
    m.otFace = 3849;
    m.otHeld = 3861;
    m.otDrop = 3847;
    m.rolloverValue = 3859;
    m.titleId = 0;
    std::memset(&m.area, 0, sizeof m.area);
    // The same layout row that replace_plates uses. If it is missing, the area stays zeroed from
    // the line above.
    if (const STRUC_LAYOUT* e = main_entry(1)) m.area = *e;
    // the bench row stands in the side's bench frame
    const STRUC_LAYOUT* bench = main_entry(kBenchFrame[side]);
    m.plainX = bench != nullptr ? s16(bench->x) : 0;
    m.plainY = bench != nullptr ? s16(bench->y) : 0;
    m.flags = 0;
    // The flags are cleared before Init and the options joined with OR afterwards, which keeps
    // whatever Init has set. The other sub-menu set-ups follow the same order.
    m.Init(side, first_user(side), kMemberLayout);
    m.flags |= MENU_MEMBER_CHANGE::F_FLIP | (help_owner(side) ? MENU_MEMBER_CHANGE::F_HELP : 0u);
}

void setup_kicker(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_KICKER_SELECT::MenuKickerSelect_WORK& k = s.kicker;
    k.parentTask = s.task;
    k.otKicker = k.otMember = 3852;
    k.otPlate = 3855;
    k.rolloverValue = 3853;
    k.titleTex = 0;
    copy_data(k.kickerData, kKickerData[variant()][side]);
    copy_data(k.memberData, kKickerMemberData[variant()][side]);
    // the panel's origin (entry 0), then per side the role plates, the title and the role label's
    // box: entries 9-15 for side 0, 1-7 for side 1
    const int first = side == 0 ? 9 : 1;
    s32 origin[1][2], title[1][2];
    offsets(LO_KICKER_TABLE, 0, 1, origin);
    k.kickerY = origin[0][1];
    offsets(LO_KICKER_TABLE, first, MENU_KICKER_SELECT::ROLE_NUM, k.roleOffset);
    offsets(LO_KICKER_TABLE, first + 5, 1, title);
    k.titleOffset[0] = title[0][0], k.titleOffset[1] = title[0][1];
    if (const STRUC_LAYOUT* b = layout_entry(LO_KICKER_TABLE, first + 6)) {
        k.labelBox[0] = s16(b->x), k.labelBox[1] = s16(b->y), k.labelBox[2] = s16(b->w), k.labelBox[3] = s16(b->h);
    }
    offsets(LO_KMEMBER_TABLE, 0, 1, origin);
    k.memberY = origin[0][1];
    offsets(LO_KMEMBER_TABLE, 13, 1, title);
    k.memberTitleOffset[0] = title[0][0], k.memberTitleOffset[1] = title[0][1];
    // Rows 2 to 12 are the eleven members; row 0 read above is the panel's origin and row 13 its
    // title.
    offsets(LO_KMEMBER_TABLE, 2, 11, k.memberOffset);
    k.restX = kPlainRest[side];
    k.flags = 0;
    k.Init(side, first_user(side));
    k.flags |= MENU_KICKER_SELECT::F_NO_PITCH | (help_owner(side) ? MENU_KICKER_SELECT::F_HELP : 0);
}

void setup_item(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_SELECT_ITEM::MenuSelectItem_WORK& it = s.item;
    it.hostTask = s.task;
    it.ot = 3870;
    it.titleTex = 0;
    // Each popup is 360 wide and stands inside its own half: 40 to 400 for side 0, 466 to 826 for
    // side 1, where the halves meet at 426.
    it.popupX = side == 0 ? 40 : 466, it.popupY = 200, it.popupW = 360;
    // the mask covers the side's own half
    it.maskRect[0] = side == 0 ? 0 : 426, it.maskRect[1] = 0, it.maskRect[2] = 426, it.maskRect[3] = 480;
    copy_data(it.menuData, kItemData[variant()][side]);
    // The cursor sprites are used only together with the list's own; copy_data leaves menuData[0]
    // at 0 when the set is absent.
    for (int i = 0; i < 2; i++) it.hiData[i] = it.menuData[0] > 0 ? kItemCursor[variant()][i] : 0;
    it.flags = 0;
    it.Init(side, first_user(side));
    // side 0's list and popups stand in the left half
    MENU_SELECT_ITEM::SetHostPlaces(it, side == 0 ? -426 : 0);
    MenuCmnTeamMember_SetItemTeamOrg(side, main_entry(kItemMark[side]));
    it.flags |= MENU_SELECT_ITEM::F_WIDE | (help_owner(side) ? MENU_SELECT_ITEM::F_HELP : 0u);
}

void setup_keyman(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_SELECT_KEYMAN::MenuSelectKeyman_WORK& k = s.keyman;
    k.parentTask = s.task;
    k.layoutLabel = kKeymanLayout;
    static const s16 kOt[5] = {3843, 3844, 3845, 3846, 3847};
    // Copies five 16-bit values as raw bytes, so the type of kOt must stay in step with that of
    // k.ot.
    std::memcpy(k.ot, kOt, sizeof kOt);
    k.titleTex = 0;
    k.texPage = W()->tex[kKeymanTexSlot];
    copy_data(k.ssaData, kKeymanData[variant()][side]);
    k.restX = kPlainRest[side];
    k.flags = 0;
    k.Init(side, first_user(side));
    k.flags |= MENU_SELECT_KEYMAN::F_TWO_SIDE | (help_owner(side) ? MENU_SELECT_KEYMAN::F_HELP : 0);
}

void setup_assist(int side) {
    // coaches and managers are handed out before the match only
    if (match_variant()) return;
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_SELECT_ASSIST::MenuSelectAssist_WORK& a = s.assist;
    a.hostTask = s.task;
    a.ot = 3852, a.maskOt = 3853;
    a.layout = layout_entry(LO_ASSIST_TABLE, 0);
    a.layoutRows = W()->layoutRows[LO_ASSIST_TABLE];
    a.titleTex = 0;
    copy_data(a.windowData, kAssistWindow[side]);
    const bool present = a.windowData[0] > 0;
    // The button sprites are 33021 to 33023 and the role sprites below 33024 and 33025. They
    // depend on the window's set, so the screen is either fully in sprites or fully plain.
    for (int i = 0; i < 3; i++) a.buttonData[i] = present ? 33021 + i : 0;
    for (int i = 0; i < 2; i++) a.roleData[i] = present ? 33024 + i : 0;
    for (int i = 0; i < 5; i++) a.joinData[i] = 0;
    a.Init(side, first_user(side), false);
    a.flags |= MENU_SELECT_ASSIST::F_SIDE | (help_owner(side) ? MENU_SELECT_ASSIST::F_HELP : 0u);
    // A staff id of 0 or less means nobody holds the post, and texture 0 is passed instead of its
    // page.
    a.SetAssistTexture(s.staff[0].id > 0 ? s.staff[0].page : 0, s.staff[1].id > 0 ? s.staff[1].page : 0);
    a.SetAssistID(s.staff[0].id, s.staff[1].id);
    a.activeCount = s.userCount;
    for (int i = 0; i < s.userCount; i++) a.activeUser[i] = s.users[i];
}

void term_sub_menus(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    // The command list is ended in any case, while the other sub-menus depend on subReady.
    // Clearing that flag at the end makes a second call skip them.
    s.tactics.Term();
    if (!s.subReady) return;
    s.memberChange.Term();
    s.kicker.Term();
    s.item.Term();
    s.keyman.Term();
    if (program_variant()) s.assist.Term();
    s.subReady = 0;
}

}  // namespace TSM
