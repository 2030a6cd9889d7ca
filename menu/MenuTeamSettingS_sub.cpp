// The hub's key player, kicker and opponent information screens: their works, and the start and
// finish steps around each on the hub's logic stack.
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "menu/MenuEnemyInfo.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/MenuCsrPointer.h"

namespace {

TeamSettingS_WORK* W() { return gpTeamSettingS_Work; }
bool flag(u32 f) { return (W()->flags & f) != 0; }
void set(u32 f) { W()->flags |= f; }
void clr(u32 f) { W()->flags &= ~f; }

// Values of the command passed to TeamSettingS_PushSubScreen; others, such as 2 and 4, have no
// sub-screen here.
constexpr int kCmdMemberChange = 0, kCmdKeyman = 1, kCmdKicker = 3, kCmdEnemyInfo = 5;
constexpr int kKeymanLayout = 30554, kKickerLayout = 30532, kKickerMemberLayout = 30534;
constexpr int kKeymanSlot = 12, kKickerSlot = 7;
constexpr int kReserveLayout = 30521;

// Both supporter plates masked while a sub-screen uses the space.
void mask_supporters() {
    MenuCmnTeamMember_SetMaskSupporter(0, true);
    MenuCmnTeamMember_SetMaskSupporter(1, true);
}

// The supporter masks as the hub keeps them.
void restore_supporters() {
    // In the club room both plates are unmasked whatever the mask flags say. Elsewhere plate 0
    // follows the two coach flags and plate 1 the two manager flags, and either flag of a pair is
    // enough to mask.
    if (flag(TSS_CLUB_ROOM)) {
        MenuCmnTeamMember_SetMaskSupporter(0, false);
        MenuCmnTeamMember_SetMaskSupporter(1, false);
        return;
    }
    MenuCmnTeamMember_SetMaskSupporter(0, flag(TSS_COACH_MASKED) || flag(TSS_NO_COACH));
    MenuCmnTeamMember_SetMaskSupporter(1, flag(TSS_MANAGER_MASKED) || flag(TSS_NO_MANAGER));
}

// Runs above the member-change screen's task on the stack. TSS_MEMBER_OPEN makes
// TeamSettingS_SubExec and TeamSettingS_SubDraw include the work, and the pop in the first EXEC
// uncovers the screen's own task.
void Task_MemberChangeStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_MEMBER_OPEN);
        TeamSettingS_HandOver();
        mask_supporters();
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

// Back to the command menu, unless in the club room the user left for the organisation menu:
// then nothing is pushed and the hub's leave step runs next.
void Task_MemberChangeFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_EXEC) {
        clr(TSS_MEMBER_OPEN);
        // Popped before the command menu is opened: Pop takes the top entry, so the other order
        // would remove what the menu has just pushed.
        w->pTask->Pop(false);
        // F_ORGANIZE counts only together with TSS_CLUB_ROOM; outside the club room the command
        // menu opens even if the bit is set.
        if (flag(TSS_CLUB_ROOM) && (w->memberChange[0].flags & MENU_MEMBER_CHANGE::F_ORGANIZE))
            w->memberChangeOrganize = true;
        else
            TeamSettingS_OpenCommandMenu();
    }
    if (phase == TASK_PHASE_END) restore_supporters();
}

// No masking here, unlike the member and kicker starts: TeamSettingS_PushSubScreen puts
// Task_SupporterOut before this step and Task_SupporterIn after the screen.
void Task_SelectKeymanStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_KEYMAN_OPEN);
        MenuCsrPointer_DisableSide(W()->side);
        TeamSettingS_HandOver();
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

void Task_SelectKeymanFinish(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    clr(TSS_KEYMAN_OPEN);
    W()->pTask->Pop(false);
    TeamSettingS_OpenCommandMenu();
}

void Task_SelectKickerStart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        set(TSS_KICKER_OPEN);
        TeamSettingS_HandOver();
        mask_supporters();
    }
    if (phase == TASK_PHASE_EXEC) W()->pTask->Pop(false);
}

// The work stops being run and drawn in EXEC, while the plates get their masks back in END, as
// this step leaves the stack.
void Task_SelectKickerFinish(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        clr(TSS_KICKER_OPEN);
        W()->pTask->Pop(false);
        TeamSettingS_OpenCommandMenu();
    }
    if (phase == TASK_PHASE_END) restore_supporters();
}


// ---- Opponent information: the field goes out, comes back with the other side, and back again ----

void place_side(int side) {
    // Takes the side as an argument because Task_EnemyInfoReady calls it while W()->side still
    // holds the old one. The x of 852 is also what Task_EnemyInfoFinish2 leaves in supX.
    MenuCmnTeamMember_SetSide(side);
    MenuCmnTeamMember_SetUserSide(W()->mainUser, side);
    MenuCmnTeamMember_SetDispOrg(side, 852, 0);
}

// First step of the opponent screen. TSS_OPPONENT_OPEN goes up here, two steps before
// EnemyInfoS_MainTask, so EnemyInfoS_Exec and EnemyInfoS_Draw already run while the other side is
// brought in.
void Task_EnemyInfoStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuCsrPointer_ShowAllUser(false);
        TeamSettingS_FieldAnim(1);
        TeamSettingS_SupporterAnim(2);
        set(TSS_OPPONENT_OPEN);
        clr(TSS_PLATE_PRESENT);
    }
    // either exit ending is enough
    if (phase == TASK_PHASE_EXEC && (TeamSettingS_FieldAnimEnded(1) || TeamSettingS_SupporterAnimEnded(2))) w->pTask->Pop(false);
    // Set once the exit is over and kept through the whole opponent screen; Task_EnemyInfoFinish2
    // clears it.
    if (phase == TASK_PHASE_END) set(TSS_SUPPORTER_HIDDEN);
}

void Task_EnemyInfoReady(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Sides are 0 and 1, so side 0 gives 1 - 0 = 1 and side 1 gives 0.
        const int other = 1 - w->side;
        SelectFormation_ReassignFormation(other);
        MenuCmnTeamMember_SetPrimPlayer(other, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
        MenuCmnTeamMember_ShowPlayer(w->side, false);
        place_side(other);
        // Both plates get 4 instead of a user index for as long as the opponent is shown;
        // Task_EnemyInfoFinish1 selects the real users again.
        MenuCmnTeamMember_SelectSupporter(0, 4);
        MenuCmnTeamMember_SelectSupporter(1, 4);
        // Task_EnemyInfoFinish1 passes the same shift for the way out, so the two animations have
        // to stay matched.
        TeamSettingS_FieldAnim(0, EnemyInfoS_FieldShiftX());
        TeamSettingS_EnemyAnim(0);
        // Changed last, because ShowPlayer above still needs the old side. From here until the END
        // of Task_EnemyInfoFinish1, W()->side means the opponent, so code run in between must not
        // take it for the user's own side.
        w->side = other;
    }
    // The way in waits for both animations, unlike the exits, where the first to end is enough.
    if (phase == TASK_PHASE_EXEC && TeamSettingS_FieldAnimEnded(0) && TeamSettingS_EnemyAnimEnded(0)) w->pTask->Pop(false);
    if (phase == TASK_PHASE_END) TeamSettingS_EnemyAnim(1);
}

void Task_EnemyInfoFinish1(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TeamSettingS_FieldAnim(1, EnemyInfoS_FieldShiftX());
        TeamSettingS_EnemyAnim(2);
    }
    // either exit ending is enough
    if (phase == TASK_PHASE_EXEC && (TeamSettingS_FieldAnimEnded(1) || TeamSettingS_EnemyAnimEnded(2))) w->pTask->Pop(false);
    if (phase == TASK_PHASE_END) {
        // Undoes the swap of Task_EnemyInfoReady: with the user on side 0, side is 1 here, so
        // other becomes 1 and side returns to 1 - 1 = 0. The opponent's players are hidden and the
        // user's own shown before the panel is placed.
        const int other = w->side;
        w->side = 1 - other;
        MenuCmnTeamMember_ShowPlayer(other, false);
        MenuCmnTeamMember_ShowPlayer(w->side, true);
        place_side(w->side);
        // the users who held the coach and manager roles go back on their plates
        for (int i = 0; i < w->userNum; i++) {
            // users lists indexes into user, so the loop runs over userNum entries and goes
            // through c to reach the user's record.
            const int c = w->users[i];
            // The role value doubles as the plate index given to SelectSupporter, so the two role
            // constants must stay in step with the plate numbers.
            if (w->user[c].role == TSS_ROLE_COACH || w->user[c].role == TSS_ROLE_MANAGER) MenuCmnTeamMember_SelectSupporter(w->user[c].role, c);
        }
        // The step can be popped when just the field's exit has ended, so enemy animation 2 may
        // still be playing at this point.
        if (w->pEnemy != nullptr) w->pEnemy->EndSsa(2);
    }
}

// Runs after Task_FieldIn has brought the user's own field back. It reverses the flags set by
// Task_EnemyInfoStart and the last SetPrimPlayer argument, which Task_EnemyInfoReady passed as
// true.
void Task_EnemyInfoFinish2(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, false);
        clr(TSS_SUPPORTER_HIDDEN);
        set(TSS_PLATE_PRESENT);
    }
    if (phase == TASK_PHASE_EXEC) {
        w->pTask->Pop(false);
        TeamSettingS_OpenCommandMenu();
    }
    if (phase == TASK_PHASE_END) {
        w->supX = 852;
        // Until this point the opponent work is still run and drawn, including during
        // Task_FieldIn.
        clr(TSS_OPPONENT_OPEN);
    }
}

// A member-change work on the hub's stack with its sprite set (set, at rest, out) and layout.
void setup_member_change_work(MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m, const s32 (&set)[3], int layout) {
    TeamSettingS_WORK* w = W();
    m.hostTask = w->pTask;
    // set is a reference to an array of three, so sizeof gives the full 12 bytes and not the size
    // of a pointer.
    std::memcpy(m.ssaLabel, set, sizeof set);
    // the row's plates on the panel's own orders, the dragged copy in front of everything
    m.otAnim = 3847;
    m.otText = 3844;
    m.otBase = 3847;
    m.otFace = 3846;
    m.otHeld = 3863;
    m.otDrop = 3845;
    m.rolloverValue = 3851;
    m.titleId = 0;
    // Zeroed first so that area is empty, not left over, when no layout 2 is returned.
    std::memset(&m.area, 0, sizeof m.area);
    if (const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexLayout(2)) m.area = *e;
    m.Init(w->side, w->mainUser, layout);
}

void setup_member_change() {
    static const s32 kSet[3] = {767, 32959, 32958};
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = W()->memberChange[0];
    setup_member_change_work(m, kSet, -1);
    // Added after Init, so the bit stands whatever Init does with the flags.
    m.flags |= MENU_MEMBER_CHANGE::F_HELP;
}

void setup_keyman() {
    TeamSettingS_WORK* w = W();
    MENU_SELECT_KEYMAN::MenuSelectKeyman_WORK& k = w->keyman;
    k.parentTask = w->pTask;
    k.layoutLabel = kKeymanLayout;
    // in front of the supporter panel's place and the plates (3845-3849)
    static const s16 kOt[5] = {3848, 3849, 3850, 3849, 3851};
    std::memcpy(k.ot, kOt, sizeof kOt);
    k.titleTex = 0;
    k.texPage = TeamSettingS_GetTPage(kKeymanSlot);
    static const s32 kWindow[3] = {806, 32998, 32997};
    std::memcpy(k.ssaData, kWindow, sizeof kWindow);
    k.Init(w->side, w->mainUser);
    k.flags |= MENU_SELECT_KEYMAN::F_HELP;
}

// Offsets of a layout's entries [first, first + n) into pairs.
void offsets(const STRUC_LAYOUT* l, u32 rows, int first, int n, s32 (*out)[2]) {
    for (int i = 0; i < n; i++) {
        const bool ok = l != nullptr && u32(first + i) < rows;
        out[i][0] = ok ? s16(l[first + i].x) : 0;
        out[i][1] = ok ? s16(l[first + i].y) : 0;
    }
}

void free_layout(STRUC_LAYOUT* l) {
    // The pointer from LOLoad lies 8 bytes into its allocation, so the block's start is recovered
    // before freeing. Pass only layouts loaded that way, not the one from
    // MenuCmnTeamMember_GetIndexLayout.
    if (l != nullptr) MEMFree(reinterpret_cast<u8*>(l) - 8);
}

void setup_kicker() {
    TeamSettingS_WORK* w = W();
    MENU_KICKER_SELECT::MenuKickerSelect_WORK& k = w->kicker;
    k.parentTask = w->pTask;
    // in front of the supporter panel and the plates (3845-3849)
    k.otKicker = 3848;
    k.otMember = 3848;
    k.otPlate = 3850;
    k.rolloverValue = 3851;
    k.titleTex = 0;
    u32 rows = 0;
    STRUC_LAYOUT* l = LOLoad(kKickerLayout, &rows);
    // A one-row array lets offsets read a single entry with its bounds checks; only the y is used.
    s32 origin[1][2];
    offsets(l, rows, 0, 1, origin);
    k.kickerY = origin[0][1];
    s32 title[1][2];
    offsets(l, rows, 1, 1, title);
    k.titleOffset[0] = title[0][0], k.titleOffset[1] = title[0][1];
    offsets(l, rows, 2, MENU_KICKER_SELECT::ROLE_NUM, k.roleOffset);
    // Row 7 is indexed directly, not through offsets, so this test does the bounds check; labelBox
    // is written only when the row exists.
    if (l != nullptr && rows > 7) {
        const STRUC_LAYOUT& b = l[7];
        k.labelBox[0] = s16(b.x), k.labelBox[1] = s16(b.y), k.labelBox[2] = s16(b.w), k.labelBox[3] = s16(b.h);
    }
    free_layout(l);
    l = LOLoad(kKickerMemberLayout, &rows);
    offsets(l, rows, 0, 1, origin);
    k.memberY = origin[0][1];
    offsets(l, rows, 1, 1, title);
    k.memberTitleOffset[0] = title[0][0], k.memberTitleOffset[1] = title[0][1];
    // Eleven member positions, from rows 2 to 12.
    offsets(l, rows, 2, 11, k.memberOffset);
    free_layout(l);
    (void)kKickerSlot;
    static const s32 kPanel[3] = {785, 32977, 32976}, kMembers[3] = {797, 32989, 32988};
    std::memcpy(k.kickerData, kPanel, sizeof kPanel);
    std::memcpy(k.memberData, kMembers, sizeof kMembers);
    k.Init(w->side, w->mainUser);
    k.flags |= MENU_KICKER_SELECT::F_HELP;
    // kickerY and memberY survive Init
}

}  // namespace

// Fills memberChange[1] with its own sprites and layout, and without the help flag. The Sub
// functions below handle memberChange[0] alone, so calling this does not bring the second work
// into them.
void setup_member_change_bottom() {
    static const s32 kSet[3] = {1189, 33380, 33381};
    setup_member_change_work(W()->memberChange[1], kSet, kReserveLayout);
}

void TeamSettingS_SubInit() {
    setup_member_change();
    setup_keyman();
    setup_kicker();
    // The opponent screen is set up for the other side, so the hub's side must be settled before
    // this call.
    EnemyInfoS_Init(W()->mainUser, 1 - W()->side);
}

void TeamSettingS_SubTerm() {
    W()->memberChange[0].Term();
    W()->keyman.Term();
    W()->kicker.Term();
    EnemyInfoS_Term();
}

// Runs works by their open flags and not by the stack: the start steps raise a flag and the finish
// steps lower it, so a work also runs during neighbouring steps.
void TeamSettingS_SubExec() {
    if (flag(TSS_MEMBER_OPEN)) W()->memberChange[0].Exec();
    if (flag(TSS_KEYMAN_OPEN)) W()->keyman.Exec();
    if (flag(TSS_KICKER_OPEN)) W()->kicker.Exec();
    if (flag(TSS_OPPONENT_OPEN)) EnemyInfoS_Exec();
}

void TeamSettingS_SubDraw() {
    if (flag(TSS_MEMBER_OPEN)) W()->memberChange[0].Draw();
    if (flag(TSS_KEYMAN_OPEN)) W()->keyman.Draw();
    if (flag(TSS_KICKER_OPEN)) W()->kicker.Draw();
    if (flag(TSS_OPPONENT_OPEN)) EnemyInfoS_Draw();
}

// Returns true when the command has a sub-screen and its steps were pushed. The last task pushed
// runs first, so the steps read from bottom to top.
bool TeamSettingS_PushSubScreen(int command) {
    TeamSettingS_WORK* w = W();
    switch (command) {
    case kCmdMemberChange:
        w->pTask->Push(Task_MemberChangeFinish, w);
        w->pTask->Push(MENU_MEMBER_CHANGE::MainTask, &w->memberChange[0]);
        w->pTask->Push(Task_MemberChangeStart, w);
        return true;
    case kCmdKeyman:
        w->pTask->Push(Task_SelectKeymanFinish, w);
        w->pTask->Push(Task_SupporterIn, w);
        w->pTask->Push(MENU_SELECT_KEYMAN::MainTask, &w->keyman);
        w->pTask->Push(Task_SelectKeymanStart, w);
        // Resulting order: supporters out, start, the key player screen, supporters in, finish.
        w->pTask->Push(Task_SupporterOut, w);
        return true;
    case kCmdKicker:
        w->pTask->Push(Task_SelectKickerFinish, w);
        w->pTask->Push(MENU_KICKER_SELECT::MainTask, &w->kicker);
        w->pTask->Push(Task_SelectKickerStart, w);
        return true;
    case kCmdEnemyInfo:
        // pushed in reverse: start, ready, the screen, out, the field back, finish
        w->pTask->Push(Task_EnemyInfoFinish2, w);
        w->pTask->Push(Task_FieldIn, w);
        w->pTask->Push(Task_EnemyInfoFinish1, w);
        // This task receives the stack itself as its work, not the hub's work like its neighbours.
        w->pTask->Push(EnemyInfoS_MainTask, w->pTask);
        w->pTask->Push(Task_EnemyInfoReady, w);
        w->pTask->Push(Task_EnemyInfoStart, w);
        return true;
    default: return false;
    }
}
