// The two-side team setting's steps: the entry animation, the main step with both sides' stacks,
// readiness, the decision and cancel pop-ups, the online wait and time limit, and the leave.
#include <cstring>
#include <cstdio>
#include <new>

#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/file.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchmgr.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingM_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "scene/Exhibition.h"
#include "wifi/wifi.h"

using namespace TSM;

namespace {

// Drives the screen through task callbacks that take a phase and a work pointer. The screen's own
// stack carries the entry, the main step, the decision pop-up and the leave, and for those the
// work pointer is that stack itself. The main step updates one further stack per side, where
// readiness and the cancel question run, and reads their outcome from shared bits: READY on both
// sides opens the decision, CLOSE ends the screen. BUSY, READY_SHOWN and DISABLED keep one side
// from interfering with the other's transitions. A separate per-frame function advances animations
// and panels and withdraws a cancel that collides with the other side.
constexpr int kLayerArea = 3843, kLayerAssist = 3844, kLayerReady = 3852, kLayerSideSsa = 3850, kLayerPopup = 3884;
constexpr int kLayerCursor = 4119, kLayerStatus = 3876;
constexpr int kHelpMatch = 810, kHelpProgram = 809;
constexpr int kMsgDecideProgram = 69, kMsgDecideMatch = 70, kMsgDecideOnline = 71, kMsgYes = 2528, kMsgNo = 2529;
constexpr int kVoiceFirst = 60;
constexpr int kPrevGroupRules = 2, kPrevNumberRules = 9;
// The hold set plays the entry and leave animations, the loop set the resting states, and the once
// set the change into and out of ready.
constexpr u32 kPlayOnce = SSA_WIDE, kPlayLoop = SSA_WIDE | SSA_LOOP, kPlayHold = SSA_WIDE | SSA_KEEP;
// First layout entry for the pointers of side 0 and side 1. main_start counts up from here per
// user, so two users on side 1 start at entries 47 and 48, and four on side 0 take 43 to 46, just
// short of side 1's first.
constexpr int kStartPoint[2] = {43, 47};
constexpr u32 kFusionTime = 0x00200000;  // role flags: in fusion time

// A traced run says when the screen opens and when it is decided.
void trace(const char* what, int side = -1) {
    if (!hostOptions().trace) return;
    if (side >= 0) std::printf("team setting two-side %s %d frame %d\n", what, side, hostFrame());
    else std::printf("team setting two-side %s frame %d\n", what, hostFrame());
    // Flushed at once, so the line is out even when stdout is buffered into a pipe or the run ends
    // abruptly.
    std::fflush(stdout);
}

// Takes the current step off a stack that arrives as an untyped work pointer. A null pointer is
// ignored, so a step may be called by hand without a stack.
void pop(void* stack, bool noResume = false) {
    if (stack != nullptr) static_cast<cTASK*>(stack)->Pop(noResume);
}

// True when the user who owns the help bar sits on this side. The range test comes first because
// the number indexes the four user records; an owner outside 0 to 3 belongs to neither side.
bool help_on_side(int side) {
    const int u = HelpBar_GetUser();
    return u >= 0 && u < 4 && W()->user[u].side == side;
}

// Marks missing staff; an id of 0 or below counts as nobody. It sets the bits but does not clear
// them, so a side that gains a coach afterwards needs its bit cleared elsewhere.
void staff_bits(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    if (s.staff[0].id <= 0) sset(side, TSM_SIDE_NO_COACH);
    if (s.staff[1].id <= 0) sset(side, TSM_SIDE_NO_MANAGER);
}

// The field and both benches must have finished, so the slowest of the three decides when the
// entry ends.
bool entry_done() {
    MenuTeamSettingM_WORK* w = W();
    return ended(w->fieldSsa, 0) && ended(S(0).benchSsa, 0) && ended(S(1).benchSsa, 0);
}

// Readies a side that nobody here controls: one without users, or the remote side online. READY
// goes up at once instead of waiting for Task_ReadyWait, so the decision then depends on the other
// side alone. BUSY stays up until the END phase of Task_ReadyStart clears it.
void make_ready(int side) {
    sset(side, TSM_SIDE_READY);
    run(side, {Task_ReadyStart, Task_ReadyWait});
    sset(side, TSM_SIDE_BUSY);
}

}  // namespace

// ---- Entry ----

void MenuTeamSettingM_Start(int phase, void* work) {
    // START launches the entry animations, EXEC waits for them, and END swaps them for the resting
    // loops. END does not use the work pointer, which lets main_start call it directly with null
    // when the screen is being restored.
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr) {
        // Without a work the step takes itself off in EXEC, otherwise the stack would stay on it
        // for good.
        if (phase == TASK_PHASE_EXEC) pop(work);
        return;
    }
    switch (phase) {
    case TASK_PHASE_START:
        for (int k = 0; k < 3; k++) end(w->fieldSsa, k);
        ready_appear_field();
        for (int side = 0; side < 2; side++) {
            MenuTeamSettingM_SIDE& s = S(side);
            staff_bits(side);
            play(s.benchSsa, 0, kLayerArea, 0, 0, kPlayHold, s.benchCb);
            if (program_variant() && s.assistSsa != nullptr) {
                for (int k = 0; k < 3; k++) play(s.assistSsa, k, kLayerAssist, s.assistX, s.assistY, kPlayLoop, s.assistCb);
                // Assist animations 0 and 1 are started but hidden, which leaves animation 2 of
                // the three showing.
                s.assistSsa->ShowSsa(0, false);
                s.assistSsa->ShowSsa(1, false);
            }
            show_side_ssa(side, false);
        }
        play(w->fieldSsa, 0, kLayerArea, 0, 0, kPlayHold, g_fieldCb);
        // Keeps bits 13 to 15 and drops the rest of the earlier state, then adds ACTIVE, without
        // which MenuTeamSettingM_Exec returns at once. For example 0xA005 becomes 0xA000 plus
        // ACTIVE.
        w->flags = (w->flags & 0xE000) | TSM_FLAG_ACTIVE;
        break;
    case TASK_PHASE_EXEC:
        if (entry_done()) pop(work);
        break;
    case TASK_PHASE_END:
        end(w->fieldSsa, 0);
        play(w->fieldSsa, 1, kLayerArea, 0, 0, kPlayLoop, g_fieldCb);
        for (int side = 0; side < 2; side++) {
            MenuTeamSettingM_SIDE& s = S(side);
            end(s.benchSsa, 0);
            play(s.benchSsa, 1, kLayerArea, 0, 0, kPlayLoop, s.benchCb);
            // The side animation runs only where someone is playing. sideSsaShown records the
            // choice, since Task_AskCancel later hides the animation and has to put back what was
            // there.
            if (has_users(side)) {
                play(s.sideSsa, 0, kLayerSideSsa, 0, 0, kPlayLoop, nullptr);
                s.sideSsaShown = 1;
            } else {
                s.sideSsaShown = 0;
            }
            if (s.sideSsa != nullptr) s.sideSsa->ShowSsa(0, s.sideSsaShown != 0);
        }
        break;
    default: break;
    }
}

// ---- The main step ----

namespace {

// Restores a previous visit if there was one, resets both sides' bits and stacks, gives each side
// its opening steps, then sets up plates and pointers. The bits have to be reset before the stacks
// are filled, because make_ready sets READY again.
void main_start(void* work) {
    MenuTeamSettingM_WORK* w = W();
    // 1.
    (void)work;
    const _stMenuWork* menu = program_menu();
    // True when the menu flow's previous screen was group 2, number 9.
    const bool fromRules = program_variant() && menu != nullptr && menu->nPrevMapH == kPrevGroupRules &&
                           menu->nPrevMapL == kPrevNumberRules;
    if (fromRules || ((w->flags & TSM_FLAG_PROGRAM) && Exhibition_IsRecover() == 1)) {
        MenuTeamSettingM_Recovery();
        // Runs the entry's END phase by hand, which puts the field, the benches and the side
        // animations straight into their resting loops.
        MenuTeamSettingM_Start(TASK_PHASE_END, nullptr);
    }
    // 2.
    if (match_variant()) w->flags |= TSM_FLAG_MATCH_SEEN;
    // 3.
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = S(side);
        staff_bits(side);
        // A READY bit left from an earlier visit on both sides would make main_exec ask for the
        // decision in its first frame.
        sclr(side, TSM_SIDE_NO_ASSIST | TSM_SIDE_READY_SHOWN | TSM_SIDE_READY);
        if (match_variant()) {
            sset(side, TSM_SIDE_NO_ASSIST | TSM_SIDE_MATCH);
        } else {
            // Outside a match the assist is off for a lone user, and also when both staff posts
            // are empty. Two users with a manager but no coach keep it.
            if (s.userCount == 1) sset(side, TSM_SIDE_NO_ASSIST);
            if (sflag(side, TSM_SIDE_NO_COACH) && sflag(side, TSM_SIDE_NO_MANAGER)) sset(side, TSM_SIDE_NO_ASSIST);
        }
        s.task->Clear();
    }
    // 4.
    for (int side = 0; side < 2; side++) {
        // Online, the other machine's side counts as remote even if it has users, so it takes the
        // make_ready branch and gets no input step here.
        const bool remote = online_match() && side != local_side();
        if (has_users(side) && !remote) {
            run(side, {Task_Start, Task_HelpBar_Root, Task_AcceptMain});
        } else {
            make_ready(side);
            SNDSeSysOK2();
        }
    }
    // 5.
    for (int side = 0; side < 2; side++) {
        SelectFormation_ReassignFormation(side);
        MenuCmnTeamMember_ShowPlayer(side, true);
        replace_plates(side);
    }
    // 6.
    MenuCmnTeamMember_SetDispItemEff(true);
    HelpBar_SetUser(w->mainUser);
    // 7.
    int next[2] = {0, 0};
    for (int i = 0; i < w->userCount; i++) {
        const int u = w->users[i];
        const int side = w->user[u].side;
        w->user[u].assistRollover = 999;
        const STRUC_LAYOUT* p = main_entry(kStartPoint[side] + next[side]++);
        // Without a layout entry the pointer falls back to x 213 for side 0 and 639 for side 1,
        // the middles of the two halves of an 852-wide screen.
        MenuCsrPointer_Start(u, kLayerCursor, p != nullptr ? s16(p->x) : 213 + 426 * side, p != nullptr ? s16(p->y) : 240);
        MenuCsrPointer_SetSide(u, side);
        // Hidden for now; Task_AcceptMain shows the pointers when its side starts to take input.
        MenuCsrPointer_Show(u, false);
        MenuCmnTeamMember_SetUserSide(u, side);
    }
    // 8.
    MenuCmnTeamMember_SetRolloverCB(set_rollover_cb, res_rollover_cb);
    (void)kLayerStatus;
    w->panelMask &= u16(~0x0040u);
    w->flags |= TSM_FLAG_RUNNING;
    trace("open");
}

// Online countdown of the main step, 32 units per call; a value of 0 or less means that no limit
// is running. On expiry the local side is forced into the ready steps wherever its user happens to
// be.
void time_limit() {
    MenuTeamSettingM_WORK* w = W();
    if (!online_match() || w->countdown <= 0) return;
    w->countdown -= 32;
    if (w->countdown > 0) return;
    w->countdown = 0;
    S(0).task->Clear();
    S(1).task->Clear();
    // The mask keeps the index at 0 or 1 whatever local_side returns; -1, for instance, becomes 1.
    const int side = local_side() & 1;
    // The sub-menu steps went with the cleared stacks, so the side bits that belong to them are
    // dropped as well.
    sclr(side, TSM_SIDE_DIM | TSM_SIDE_TACTICS | TSM_SIDE_MEMBER | TSM_SIDE_ITEM | TSM_SIDE_FORMATION | TSM_SIDE_KICKER |
                   TSM_SIDE_KEYMAN);
    // Switches off bit 0, which Task_AcceptMain had switched on, and bits 11 to 14; the others
    // stay.
    w->panelMask &= 0x87FE;
    // The same two steps as in make_ready, but READY is not set here: the local side still has to
    // exchange settings and standby with the peer first.
    run(side, {Task_ReadyStart, Task_ReadyWait});
    sset(side, TSM_SIDE_BUSY);
}

// Order matters here. The side stacks run first so that the bits they change are seen in the same
// frame, and closing is tested before the decision so that a closed screen does not open a pop-up.
void main_exec(void* work) {
    MenuTeamSettingM_WORK* w = W();
    // 1.
    S(0).task->Update();
    S(1).task->Update();
    // 2.
    if (flag(TSM_FLAG_POPUP)) {
        // While one side is asked about cancelling, the other gets a blocking step on its stack.
        // DISABLED, set by that step, keeps it from being pushed again in the following frames.
        const int other = 1 - (w->askingSide & 1);
        if (!sflag(other, TSM_SIDE_DISABLED)) S(other).task->Push(Task_DisableSide, side_work(other));
    }
    // 3.
    time_limit();
    cTASK* stack = static_cast<cTASK*>(work);
    // 4.
    if (flag(TSM_FLAG_CLOSE)) {
        pop(stack);
        if (flag(TSM_FLAG_FULL_OUT)) {
            // Popping the main step runs main_end, which clears RUNNING. It is raised again for
            // the leave, whose own END clears it for good.
            w->flags |= TSM_FLAG_RUNNING;
            if (stack != nullptr) stack->Push(MenuTeamSettingM_AllOut, stack);
        }
        return;
    }
    // 5.
    if (sflag(0, TSM_SIDE_READY) && sflag(1, TSM_SIDE_READY) && !flag(TSM_FLAG_DECIDED)) {
        w->flags |= TSM_FLAG_DECIDED;
        if (stack != nullptr) stack->Push(MainTask_AskDecide, stack);
    }
}

void main_end() {
    MenuTeamSettingM_WORK* w = W();
    HelpBar_Hide();
    MatchSetting_SetKeyman(0);
    MatchSetting_SetKeyman(1);
    MenuCsrPointer_DisableAllUser();
    // Writes the fusion data kept in saved[] back into the player list when a match screen closes.
    // Entries are matched by player id rather than by index, so a changed order of the list does
    // not matter.
    if (match_variant() && flag(TSM_FLAG_SAVED)) {
        for (int side = 0; side < 2; side++) {
            PLAYER_DEF* list = PlyDefSideList(side);
            if (list == nullptr) continue;
            for (int k = 0; k < 11; k++) {
                const TSM_SAVED& sv = S(side).saved[k];
                // Id 0 marks an unused entry.
                if (sv.ply_id == 0) continue;
                for (int n = 0; n < TSM_MEMBERS; n++) {
                    PLAYER_DEF& d = list[n];
                    // Only players still flagged as in fusion time get their data back.
                    if (int(d.ply_id) != sv.ply_id || !(u32(d.flags) & kFusionTime)) continue;
                    // The data is addressed as the bytes right after the flags field, blocks first
                    // and then the value. Moving or inserting members behind flags in PLAYER_DEF
                    // breaks this copy.
                    u8* fusion = reinterpret_cast<u8*>(&d.flags) + sizeof d.flags;
                    std::memcpy(fusion, sv.blocks, sizeof sv.blocks);
                    std::memcpy(fusion + sizeof sv.blocks, &sv.value, sizeof sv.value);
                }
            }
        }
    }
    w->flags &= ~u32(TSM_FLAG_RUNNING);
}

}  // namespace

// Needs a work with SIDES set. Otherwise START sets up nothing and EXEC pops the step, so the
// stack moves on.
void MenuTeamSettingM_MainTask(int phase, void* work) {
    if (W() == nullptr || !flag(TSM_FLAG_SIDES)) {
        if (phase == TASK_PHASE_EXEC) pop(work);
        return;
    }
    switch (phase) {
    case TASK_PHASE_START: main_start(work); break;
    case TASK_PHASE_EXEC: main_exec(work); break;
    case TASK_PHASE_END: main_end(); break;
    default: break;
    }
}

namespace TSM {

// Asks for the final go-ahead once both sides are ready. "Yes" takes off both this step and the
// main step; "no" or a cancel sends the local sides back out of ready.
void MainTask_AskDecide(int phase, void* work) {
    MenuTeamSettingM_WORK* w = W();
    cTASK* stack = static_cast<cTASK*>(work);
    switch (phase) {
    case TASK_PHASE_START: {
        const bool online = online_match();
        // Built on the first ask and kept, so the question and the number of choices follow the
        // mode at that time. Online there is no "no" to choose.
        if (w->decidePopup == nullptr) {
            cPopup* p = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
            p->alloc(3, kLayerPopup);
            p->add_item(0, program_variant() ? kMsgDecideProgram : online ? kMsgDecideOnline : kMsgDecideMatch, 0);
            p->add_item(1, kMsgYes, POPUP_CHOICE);
            if (!online) p->add_item(2, kMsgNo, POPUP_CHOICE);
            w->decidePopup = p;
        }
        cPopup* p = w->decidePopup;
        const int mode = match_setting.game_mode;
        p->open(0, online || mode == 4 || mode == 5 || mode == 7 ? 0 : POPUP_MARKER);
        w->popup = p;
        w->flags |= TSM_FLAG_POPUP;
        MenuCsrPointer_DisableAllUser();
        HelpBar_SetUser(w->mainUser);
        HelpBar_Push(p->get_selectnum_to_helpid());
        // 1920 is 60 steps of 32, so a parameter of 10 gives 19200, or 600 steps of that size. The
        // field is the one time_limit counts down in the main step.
        w->countdown = MM_getParam(TSM_PARAM_DECIDE_LIMIT) * 1920;
        break;
    }
    case TASK_PHASE_EXEC: {
        if (app_wk.flag & APPF_MCHG) {
            pop(stack);
            return;
        }
        bool accept = false;
        // With a wireless key the question can settle itself: at once when the peer has accepted,
        // otherwise when the countdown runs out.
        if (is_wifi_key() != 0) {
            if (app_wk.wifi_flag & APPW_PEER_OK) {
                accept = true;
            } else {
                w->countdown -= klvwk.frame_step;
                if (w->countdown <= 0) accept = true;
            }
        }
        if (!accept) {
            const int r = w->popup->exec(w->mainUser);
            // 0 means the pop-up is still open. A positive result with id 1 is "yes"; every other
            // result is handled as "no".
            if (r == 0) return;
            if (r > 0 && w->popup->nDecideId == 1) {
                accept = true;
            } else {
                for (int side = 0; side < 2; side++) {
                    // Sides without users and the remote side stay ready, since nobody here could
                    // ready them again.
                    if (!has_users(side) || (online_match() && side != local_side())) continue;
                    S(side).task->Pop(false);
                    S(side).task->Push(Task_ReadyCancel, side_work(side));
                }
                pop(stack);
                MenuCsrPointer_RecoverAllUser();
                HelpBar_SetUser(w->mainUser);
                HelpBar_Pop();
                // The question may be asked again. main_exec updates the side stacks before it
                // tests READY, so Task_ReadyCancel has taken the bit back by then.
                w->flags &= ~u32(TSM_FLAG_DECIDED);
                return;
            }
        }
        sclr(0, TSM_SIDE_DIM);
        sclr(1, TSM_SIDE_DIM);
        trace("decided");
        pop(stack);
        // The first pop removes this step and the second the main step below it, whose main_end
        // clears RUNNING; hence the flag is raised again next.
        pop(stack);
        w->flags |= TSM_FLAG_RUNNING;
        if (program_variant() && stack != nullptr) stack->Push(MenuTeamSettingM_AllOut, stack);
        break;
    }
    case TASK_PHASE_END:
        w->popup = nullptr;
        w->flags &= ~u32(TSM_FLAG_POPUP);
        break;
    default: break;
    }
}

// ---- Per-side steps ----

void Task_Start(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) S(side_of(work)).task->Pop(false);
}

// Brings up the help bar if its owner sits on this side. The opening voice is guarded by one field
// in the shared work, so the side that gets here first plays it and the other stays silent.
void Task_HelpBar_Root(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_EXEC) {
        S(side).task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (help_on_side(side)) HelpBar_Start(flag(TSM_FLAG_MATCH_SEEN) ? kHelpMatch : kHelpProgram);
        if (program_variant() && W()->voicePlayed == 0) {
            W()->voicePlayed = 1;
            SNDVcePlay(kVoiceFirst + klvRndi(0, 1), 0);
        }
    }
}

// The side's resting step, which takes input from the side's first user. START and RESUME both
// restore the pointers, because the steps stacked above may have disabled them.
void Task_AcceptMain(int phase, void* work) {
    MenuTeamSettingM_WORK* w = W();
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) w->panelMask |= u16(0x0001 | w->allAccess);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        for (int i = 0; i < s.userCount; i++) {
            const int u = s.users[i];
            MenuCsrPointer_Show(u, true);
            MenuCsrPointer_Use(u, true);
            // The side's other users keep a visible pointer, but a grey one.
            MenuCsrPointer_Gray(u, u != s.firstUser);
        }
        if ((s.sideFlags & TSM_SIDE_MATCH) == TSM_SIDE_MATCH) sset(side, TSM_SIDE_STAFF_DIM);
        sclr(side, TSM_SIDE_DIM);
    }
    if (phase == TASK_PHASE_EXEC) accept_main(side, s.firstUser);
}

// Plays the change into ready and darkens the side. Online, the local side sends its settings
// here, before Task_ReadyWait sends the standby.
void Task_ReadyStart(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    switch (phase) {
    case TASK_PHASE_START:
        end(s.readySsa, 1);
        end(s.readySsa, 2);
        play(s.readySsa, 0, kLayerReady, 0, 0, kPlayOnce, s.readyCb);
        s.fade = 0;
        sset(side, TSM_SIDE_READY_SHOWN | TSM_SIDE_DIM | TSM_SIDE_STAFF_DIM);
        set_rollover_assist(side, 0);
        show_side_ssa(side, false);
        if (online_match() && side == local_side()) {
            wifi_func_send_match_setting();
            HelpBar_Hide();
        }
        MenuCsrPointer_DisableSide(side);
        break;
    case TASK_PHASE_EXEC:
        // Rises by 8 per frame and stops at 64, so a full fade takes eight frames.
        s.fade = s.fade + 8 > 64 ? 64 : s.fade + 8;
        if (ended(s.readySsa, 0)) s.task->Pop(false);
        break;
    case TASK_PHASE_END:
        end(s.readySsa, 0);
        play(s.readySsa, 1, kLayerReady, 0, 0, kPlayLoop, s.readyCb);
        sclr(side, TSM_SIDE_BUSY);
        break;
    default: break;
    }
}

// Holds a ready side. Offline READY is set at START; online the local side announces standby and
// moves on through Task_WiFi_ReceiveSetting and Task_WiFi_ReceiveStandby, which sets READY once
// the peer has answered.
void Task_ReadyWait(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    const bool online = online_match();
    if (phase == TASK_PHASE_START) {
        if (online) {
            if (side == local_side()) wifi_func_send_match_standby();
        } else {
            sset(side, TSM_SIDE_READY);
        }
        trace("ready", side);
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (online) {
        if (side == local_side()) {
            s.task->Pop(true);
            s.task->Push(Task_WiFi_ReceiveSetting, work);
        }
        return;
    }
    // Readiness can be taken back only until the other side has begun its own ready animation.
    // After that the way back is the "no" of the decision pop-up.
    if (!has_users(side) || sflag(1 - side, TSM_SIDE_READY_SHOWN)) return;
    if (IsButtonPushed_Cancel(s.firstUser)) {
        s.task->Pop(false);
        s.task->Push(Task_ReadyCancel, work);
        sclr(side, TSM_SIDE_READY);
        SNDSeSysCANCEL(-1);
        trace("unready", side);
    }
}

void Task_WiFi_ReceiveSetting(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    if (wifi_func_get_match_setting() >= 1) {
        MenuTeamSettingM_SIDE& s = S(side_of(work));
        s.task->Pop(true);
        s.task->Push(Task_WiFi_ReceiveStandby, work);
    }
}

// Last step of the online exchange. READY is set both when the standby arrives and in END,
// whichever way that phase is reached.
void Task_WiFi_ReceiveStandby(int phase, void* work) {
    const int side = side_of(work);
    if (phase == TASK_PHASE_EXEC && wifi_func_get_match_standby() >= 1) {
        sset(side, TSM_SIDE_READY);
        wifi_func_clear_match_setting();
        S(side).task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        sset(side, TSM_SIDE_READY);
    }
}

// Mirror of Task_ReadyStart: plays the way out of ready, lowers the fade by 8 per frame to 0 and
// gives the pointers back.
void Task_ReadyCancel(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    switch (phase) {
    case TASK_PHASE_START:
        end(s.readySsa, 1);
        play(s.readySsa, 2, kLayerReady, 0, 0, kPlayOnce, s.readyCb);
        sclr(side, TSM_SIDE_READY | TSM_SIDE_BUSY);
        sset(side, TSM_SIDE_BUSY);
        break;
    case TASK_PHASE_EXEC:
        s.fade = s.fade - 8 < 0 ? 0 : s.fade - 8;
        if (none_playing(s.readySsa)) s.task->Pop(false);
        break;
    case TASK_PHASE_END:
        MenuCsrPointer_RecoverSide(side);
        end(s.readySsa, 2);
        if (has_users(side)) show_side_ssa(side, true);
        // READY_SHOWN falls only now, so the other side cannot take its own readiness back while
        // this animation runs.
        sclr(side, TSM_SIDE_BUSY | TSM_SIDE_READY_SHOWN | TSM_SIDE_STAFF_DIM);
        break;
    default: break;
    }
}

// ---- Cancelling the program variant ----

void Task_AskCancel(int phase, void* work) {
    // Asks one side whether to leave. askingSide tells main_exec which side to block, and the
    // panel mask and the other side's animation state are saved so that a "no" can restore them.
    MenuTeamSettingM_WORK* w = W();
    const int side = side_of(work), other = 1 - side;
    MenuTeamSettingM_SIDE& s = S(side);
    switch (phase) {
    case TASK_PHASE_START:
        w->askingSide = side;
        w->popup = w->cancelPopup;
        w->popup->open(1, POPUP_MARKER);
        sclr(side, TSM_SIDE_CANCEL);
        w->flags |= TSM_FLAG_POPUP;
        HelpBar_SetUser(s.firstUser);
        HelpBar_Push(w->popup->get_selectnum_to_helpid());
        w->savedPanelMask = w->panelMask;
        for (MenuTeamSettingM_USER& u : w->user) u.cursorPlayer = -1, u.statusMark = 0;
        MenuCsrPointer_ResRolloverSide(0);
        MenuCsrPointer_ResRolloverSide(1);
        // Takes both sides' access bits out of the mask, so the panels stop answering the pointers
        // behind the pop-up.
        w->panelMask &= u16(~(S(0).accessMask | S(1).accessMask));
        set_rollover_assist(0, 0);
        set_rollover_assist(1, 0);
        // Must be read before the two hides below, which overwrite sideSsaShown.
        S(other).sideSsaWasShown = S(other).sideSsaShown;
        show_side_ssa(0, false);
        show_side_ssa(1, false);
        MenuCsrPointer_DisableSide(side);
        MenuCsrPointer_HideSide(other, true);
        break;
    case TASK_PHASE_EXEC: {
        const int r = w->popup->exec(s.firstUser);
        if (r == 0) return;
        if (r > 0 && w->popup->nDecideId == 1) {
            // CLOSE has to be up before the pops, because the END phases here and in
            // Task_DisableSide test it to leave things as they are. The two pops remove this step
            // and the one below it.
            w->flags |= TSM_FLAG_CLOSE;
            HelpBar_Hide();
            s.task->Pop(true);
            s.task->Pop(false);
        } else {
            HelpBar_SetUser(w->mainUser);
            HelpBar_Pop();
            if (has_users(side)) show_side_ssa(side, true);
            show_side_ssa(other, S(other).sideSsaWasShown != 0);
            s.task->Pop(false);
        }
        break;
    }
    case TASK_PHASE_END:
        w->flags &= ~u32(TSM_FLAG_POPUP);
        // On a close the pointers and the mask stay off; restoring them would bring input back for
        // a screen that is going away.
        if (!flag(TSM_FLAG_CLOSE)) {
            MenuCsrPointer_RecoverSide(side);
            MenuCsrPointer_HideSide(other, false);
            w->panelMask = w->savedPanelMask;
        }
        break;
    default: break;
    }
}

// Sits on top of the other side's stack and so keeps that side's steps from running. It waits four
// frames, then until the pop-up has gone.
void Task_DisableSide(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    switch (phase) {
    case TASK_PHASE_START:
        sset(side, TSM_SIDE_DISABLED);
        s.disableWait = 4;
        break;
    case TASK_PHASE_EXEC:
        if (s.disableWait > 0) s.disableWait--;
        else if (!flag(TSM_FLAG_POPUP)) s.task->Pop(false);
        break;
    case TASK_PHASE_END:
        // On a close the bit stays set, so the side does not wake up before the screen leaves.
        if (!flag(TSM_FLAG_CLOSE)) sclr(side, TSM_SIDE_DISABLED);
        break;
    default: break;
    }
}

}  // namespace TSM

// ---- Frame ----

void MenuTeamSettingM_Exec() {
    // Runs once per frame beside the task stacks and does nothing before the entry has set ACTIVE.
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr || !flag(TSM_FLAG_ACTIVE) || !flag(TSM_FLAG_SIDES)) return;
    u32 mask = w->panelMask;
    bool busy[2] = {false, false};
    // The field's entry and rest run here (the entry waits for its end); its leave is advanced by
    // the leaving step.
    if (w->fieldSsa != nullptr && ended(w->fieldSsa, 2)) w->fieldSsa->Exec(32, 0);
    for (int side = 0; side < 2; side++) exec_side(side, mask, busy[side]);
    // A cancel asked while the other side is in a transition or a busy sub-menu is withdrawn, so
    // the two sides never run two pop-ups at once.
    for (int side = 0; side < 2; side++) {
        const int other = 1 - side;
        if (!sflag(side, TSM_SIDE_CANCEL)) continue;
        if (!sflag(other, TSM_SIDE_BUSY) && !busy[other]) continue;
        // CANCEL is still up only while the START of Task_AskCancel has not run, so that step has
        // saved nothing yet. CLOSE is raised just around the pop to make its END skip the restore,
        // then dropped again so that main_exec does not close the screen.
        w->flags |= TSM_FLAG_CLOSE;
        sclr(side, TSM_SIDE_CANCEL);
        S(side).task->Pop(false);
        w->flags &= ~u32(TSM_FLAG_CLOSE);
        break;
    }
    if (busy[0] || busy[1]) w->flags |= TSM_FLAG_SUB_BUSY;
    else w->flags &= ~u32(TSM_FLAG_SUB_BUSY);
    MenuCmnTeamMember_Exec(mask);
    MenuCmnTeamMember_ExecStatusWindow();
    // the match has no menu program to move the pointers and the help bar
    if (match_variant()) {
        MenuCsrPointer_Exec();
        HelpBar_Exec();
    }
}

// ---- Leaving ----

void MenuTeamSettingM_AllOut(int phase, void* work) {
    // The animated leave: starts the field's and benches' leave animations, advances them itself
    // and pops once all three have ended. Until then the panels run with bits 6 to 8 only.
    MenuTeamSettingM_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        for (int k = 0; k < 3; k++) end(w->fieldSsa, k);
        play(w->fieldSsa, 2, kLayerArea, 0, 0, kPlayHold, g_fieldCb);
        for (int side = 0; side < 2; side++) {
            MenuTeamSettingM_SIDE& s = S(side);
            sset(side, TSM_SIDE_AREA_OUT);
            sclr(side, TSM_SIDE_DIM);
            play(s.benchSsa, 2, kLayerArea, 0, 0, kPlayHold, s.benchCb);
            end(s.readySsa, 1);
            show_side_ssa(side, false);
        }
        break;
    case TASK_PHASE_EXEC:
        if (w->fieldSsa != nullptr) w->fieldSsa->Exec(32, 0);
        for (int side = 0; side < 2; side++)
            if (S(side).benchSsa != nullptr) S(side).benchSsa->Exec(32, 0);
        if (ended(w->fieldSsa, 2) && ended(S(0).benchSsa, 2) && ended(S(1).benchSsa, 2)) pop(work);
        else MenuCmnTeamMember_Exec(0x01C0);
        break;
    case TASK_PHASE_END:
        end(w->fieldSsa, 2);
        end(S(0).benchSsa, 2);
        end(S(1).benchSsa, 2);
        w->flags &= ~u32(TSM_FLAG_RUNNING);
        break;
    default: break;
    }
}

// The plain leave, without animations: hides the help bar, pops in its first EXEC and hides both
// side animations at END.
void MenuTeamSettingM_Out(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        pop(work);
    } else if (phase == TASK_PHASE_END && W() != nullptr) {
        show_side_ssa(0, false);
        show_side_ssa(1, false);
    }
}
