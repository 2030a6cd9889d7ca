// The two-side team setting's per-side commands: the first user's input on the idle step, the
// status window, the command list and the sub-screens it opens, the formation change this screen
// does itself and the coach/manager assignment.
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

constexpr int kModeTournament = 2;
constexpr int kLayerArea = 3843, kLayerAssist = 3844, kLayerForm = 3870, kLayerTactics = 3852;
constexpr int kHelpFormation = 804, kHelpStatus = 758, kHelpProgram = 809;
constexpr int kFormFirst = 1, kFormLast = 15;
constexpr int kAssistRect[2] = {61, 62};
constexpr u32 kPlayOnce = SSA_WIDE, kPlayLoop = SSA_WIDE | SSA_LOOP, kPlayHold = SSA_WIDE | SSA_KEEP;
constexpr u32 kPadLeft = PAD_LEFT, kPadRight = PAD_RIGHT;

// The user's pad: a press or its auto-repeat.
u32 pad_repeat(int user) {
    if (user < 0 || user > 3) return 0;
    const int slot = app_wk.user_pad[user];
    if (slot < 0 || slot >= KLV_PAD_MAX) return 0;
    const KLV_PAD& p = klvwk.pad[slot];
    return p.pressed | p.stick_pressed | p.repeat | p.stick_repeat;
}

// The command list's entries (id, message).
constexpr int kTacticsList[5][2] = {{0, 156}, {1, 237}, {2, 158}, {3, 157}, {4, 160}};
enum { CMD_MEMBER = 0, CMD_KEYMAN = 1, CMD_FORMATION = 2, CMD_KICKER = 3, CMD_ITEM = 4 };
// List sprites (set, slot 1, slot 2) by variant and side, and the cursor's.
constexpr s32 kTacticsData[2][2][3] = {{{851, 33043, 33045}, {852, 33044, 33046}},
                                       {{1502, 33694, 33696}, {1503, 33695, 33697}}};
constexpr s32 kTacticsCursor[3] = {878, 33069, 33070};

int variant() { return match_variant() ? 1 : 0; }

bool help_on_side(int side) {
    const int u = HelpBar_GetUser();
    return u >= 0 && u < 4 && W()->user[u].side == side;
}

void add_access(int side) { W()->panelMask |= S(side).accessMask; }

void busy(int side) { sset(side, TSM_SIDE_BUSY); }
void not_busy(int side) { sclr(side, TSM_SIDE_BUSY); }

// Sub-screens whose own modules are not in yet: they hand the side straight back to the host's
// finish step.
void sub_menu_shell(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) S(side_of(work)).task->Pop(false);
}

void open_tactics(int side) {
    MENU_TEAM_TACTICS::MenuTactics_WORK& t = S(side).tactics;
    cTASK* task = S(side).task;
    task->Push(Task_TacticsFinish, side_work(side));
    task->Push(MENU_TEAM_TACTICS::MainTask, &t);
    task->Push(Task_TacticsStart, side_work(side));
}

}  // namespace

namespace TSM {

void close_cursors(int side) {
    MenuTeamSettingM_WORK* w = W();
    for (int i = 0; i < S(side).userCount; i++) {
        MenuTeamSettingM_USER& u = w->user[S(side).users[i]];
        u.cursorPlayer = -1;
        u.statusMark = 0;
    }
    MenuCsrPointer_ResRolloverSide(side);
    w->panelMask &= u16(~S(side).accessMask);
}

void replace_plates(int side) {
    MenuCmnTeamMember_SetPrimPlayer(side, side == 1, const_cast<STRUC_LAYOUT*>(main_entry(1)), nullptr, nullptr,
                                    nullptr, nullptr, true);
}

void set_rollover_assist(int side, int value) {
    if (match_variant()) return;
    MenuTeamSettingM_SIDE& s = S(side);
    if (s.firstUser < 4) W()->user[s.firstUser].assistRollover = value;
    if (s.assistSsa == nullptr) return;
    const int shown = value < 0 ? 0 : value > 0 ? 1 : 2;
    for (int k = 0; k < 3; k++) s.assistSsa->ShowSsa(k, k == shown);
}

int accept_main(int side, int user) {
    MenuTeamSettingM_WORK* w = W();
    MenuTeamSettingM_SIDE& s = S(side);
    // 1.
    if (flag(TSM_FLAG_POPUP)) return 0;
    // 2.
    const bool forced = is_wifi_key() != 0 && (app_wk.wifi_flag & APPW_PEER_OK);
    // 3.
    if (!forced && IsButtonPushed_Cancel(user)) {
        const int mode = match_setting.game_mode;
        if (match_variant() || flag(TSM_FLAG_SUB_BUSY) || ((mode == 0 || mode == 1) && user != 0)) return 0;
        if (mode != kModeTournament) {
            w->flags |= TSM_FLAG_FULL_OUT | TSM_FLAG_CLOSE;
            S(0).task->Clear();
            S(1).task->Clear();
        } else {
            sset(side, TSM_SIDE_CANCEL);
            s.task->Push(Task_AskCancel, side_work(side));
        }
        SNDSeSysCANCEL(-1);
        return -1;
    }
    // 4.
    if (!forced && IsButtonPushed_Setting(user)) {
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
        w->user[user].cursorPlayer = plate;
        if (IsButtonPushed_OK(user) || IsButtonPushed_Status(user)) {
            busy(side);
            // the status window's own steps come with the panel's windows
            run(side, {Task_StatusStart, Task_StatusFinish});
            SNDSeSysOK(-1);
            return 1;
        }
        if (!sflag(side, TSM_SIDE_NO_ASSIST)) set_rollover_assist(side, -1);
        return 0;
    }
    // 7.
    if (sflag(side, TSM_SIDE_NO_ASSIST)) return 0;
    const STRUC_LAYOUT* r = main_entry(kAssistRect[side]);
    int inside = -1;
    if (r != nullptr) {
        const int x = s16(r->x), y = s16(r->y);
        inside = MenuCsrPointer_GetInnerToRect(user, x, y, x + s16(r->w), y + s16(r->h), 0, 0) ? 1 : -1;
    }
    if (inside != w->user[user].assistRollover) {
        set_rollover_assist(side, inside);
    } else if (inside > 0 && IsButtonPushed_OK(user)) {
        run(side, {Task_WaitAssistAnm, Task_SelectAssistStart, sub_menu_shell, Task_SelectAssistFinish});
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
        if (help_on_side(side)) HelpBar_Push(kHelpStatus);
        sset(side, TSM_SIDE_STATUS | TSM_SIDE_DIM);
        s.fade = 64;
        MenuCsrPointer_DisableSide(side);
        close_cursors(side);
        set_rollover_assist(side, 0);
        W()->panelMask |= side == 0 ? 0x0800 : 0x1000;
        show_side_ssa(side, false);
    } else if (phase == TASK_PHASE_EXEC) {
        s.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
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

void Task_TacticsFinish(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        sclr(side, TSM_SIDE_TACTICS | TSM_SIDE_DIM);
        add_access(side);
    }
    if (phase != TASK_PHASE_EXEC || sflag(1 - side, TSM_SIDE_CANCEL)) return;
    s.task->Pop(true);
    switch (s.tactics.Result()) {
    case CMD_MEMBER:
        run(side, {Task_MemberChangeStart, Task_SupporterOut, sub_menu_shell, Task_SupporterIn, Task_MemberChangeFinish});
        break;
    case CMD_KEYMAN:
        run(side, {Task_SelectKeymanStart, Task_SupporterOut, sub_menu_shell, Task_SupporterIn, Task_SelectKeymanFinish});
        break;
    case CMD_FORMATION:
        busy(side);
        run(side, {Task_SupporterOut, Task_FormationStart, Task_FormationLoop, Task_FormationOut});
        break;
    case CMD_KICKER: run(side, {Task_SelectKickerStart, sub_menu_shell, Task_SelectKickerFinish}); break;
    case CMD_ITEM: run(side, {Task_SelectItemStart, sub_menu_shell, Task_SelectItemFinish}); break;
    default:
        // cancelled: back to the idle step below
        if (has_users(side)) show_side_ssa(side, true);
        MenuCsrPointer_RecoverSide(side);
        if (!s.task->IsEmpty()) s.task->entries[s.task->top].step(TASK_PHASE_RESUME, s.task->entries[s.task->top].work);
        break;
    }
}

// A sub-screen's finish: its bit off, then the command list again.
static void finish_to_tactics(int phase, void* work, u32 bit) {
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
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.formationSsa, 4);
        end(s.formationSsa, 5);
        play(s.formationSsa, 3, kLayerForm + side, 0, 292, kPlayOnce, s.formationCb);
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
        s.formationSaved = s.formation;
        if (help_on_side(side)) HelpBar_Start(kHelpFormation);
    }
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        end(s.formationSsa, 0);
        play(s.formationSsa, 0, kLayerForm + side, s.formX, s.formY, kPlayLoop, s.formationCb);
    }
    if (phase != TASK_PHASE_EXEC || s.firstUser >= 4) return;
    const int user = s.firstUser;
    if (IsButtonPushed_OK(user)) {
        s.task->Pop(false);
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_Cancel(user)) {
        s.formation = s.formationSaved;
        SelectFormation_ChangeFormation(side, s.formationSaved);
        replace_plates(side);
        s.task->Pop(false);
        SNDSeSysCANCEL(-1);
        return;
    }
    const u32 pad = pad_repeat(user);
    int step = 0;
    if ((pad & kPadLeft) && s.formation > kFormFirst) step = -1;
    else if ((pad & kPadRight) && s.formation < kFormLast) step = +1;
    if (step == 0) return;
    s.formationStep = step;
    s.changeTimer = 0;
    busy(side);
    s.task->Push(Task_FormationChange, work);
    SNDSeSysCLICK(-1);
}

void Task_FormationChange(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
        end(s.formationSsa, 0);
        end(s.formationSsa, s.formationStep > 0 ? 1 : 2);
        play(s.formationSsa, s.formationStep > 0 ? 2 : 1, kLayerForm + side, s.formX, s.formY, kPlayHold, nullptr);
        const int next = s.formation + s.formationStep;
        // a locked formation is shown but not applied
        if ((u32(match_setting.formation_mask) >> next) & 1u) {
            SelectFormation_ChangeFormation(side, next);
            replace_plates(side);
        }
        s.formation = next;
    } else if (phase == TASK_PHASE_EXEC) {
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
        for (int k = 0; k < 6; k++) end(s.formationSsa, k);
        play(s.formationSsa, 5, kLayerForm + side, 0, 292, kPlayOnce, s.formationCb);
        if (help_on_side(side)) HelpBar_Hide();
        busy(side);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!ended(s.formationSsa, 5)) return;
        s.task->Pop(true);
        s.task->Push(Task_TacticsFinish, work);
        s.task->Push(MENU_TEAM_TACTICS::MainTask, &s.tactics);
        s.task->Push(Task_TacticsStart, work);
        s.task->Push(Task_SupporterIn, work);
    } else if (phase == TASK_PHASE_END) {
        end(s.formationSsa, 5);
        add_access(side);
        sclr(side, TSM_SIDE_FORMATION | TSM_SIDE_BUSY);
    }
}

// ---- Coach/manager assignment ----

void Task_WaitAssistAnm(int phase, void* work) {
    const int side = side_of(work);
    MenuTeamSettingM_SIDE& s = S(side);
    if (phase == TASK_PHASE_START) {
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
        // the assist sub-menu reports no decision until it is in: the roles stay as they are
        add_access(side);
        for (int i = 0; i < s.userCount; i++) {
            const int u = s.users[i];
            MenuCsrPointer_Show(u, true);
            MenuCsrPointer_Use(u, true);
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
    MenuTeamSettingM_SIDE& s = S(side);
    if (s.readySsa != nullptr) s.readySsa->Exec(32, 0);
    if (!sflag(side, TSM_SIDE_AREA_OUT)) {
        if (s.benchSsa != nullptr) s.benchSsa->Exec(32, 0);
        if (program_variant() && s.assistSsa != nullptr) s.assistSsa->Exec(32, 0);
    }
    if (sflag(side, TSM_SIDE_TACTICS)) {
        s.tactics.Exec();
        if (s.tactics.flags & MENU_TEAM_TACTICS::F_RUNNING) busyNow = true;
    } else if (sflag(side, TSM_SIDE_FORMATION)) {
        if (s.formationSsa != nullptr) s.formationSsa->Exec(32, 0);
    }
    (void)mask;
    if (s.sideSsa != nullptr) s.sideSsa->Exec(32, 0);
}

// ---- Sub-menu set-up ----

void setup_menu_tactics(int side) {
    MenuTeamSettingM_SIDE& s = S(side);
    MENU_TEAM_TACTICS::MenuTactics_WORK& t = s.tactics;
    t.parentTask = s.task;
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
    t.Init(side, s.firstUser < 4 ? s.firstUser : 0);
    // the list waits for a help bar that runs
    if (help_on_side(side) && HELPBAR::GetWork() != nullptr) t.flags |= MENU_TEAM_TACTICS::F_HELP;
}

// Hosted as shells until their modules are in: nothing to fill.
void setup_member_change(int) {}
void setup_kicker(int) {}
void setup_item(int) {}
void setup_keyman(int) {}
void setup_assist(int) {}

void term_sub_menus(int side) { S(side).tactics.Term(); }

}  // namespace TSM
