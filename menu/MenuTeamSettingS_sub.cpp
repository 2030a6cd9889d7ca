// The hub's key player, kicker and opponent information screens: their works, and the start and
// finish steps around each on the hub's logic stack.
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/MenuCsrPointer.h"

namespace {

TeamSettingS_WORK* W() { return gpTeamSettingS_Work; }
bool flag(u32 f) { return (W()->flags & f) != 0; }
void set(u32 f) { W()->flags |= f; }
void clr(u32 f) { W()->flags &= ~f; }

constexpr int kCmdKeyman = 1, kCmdKicker = 3;
constexpr int kKeymanLayout = 30554, kKickerLayout = 30532, kKickerMemberLayout = 30534;
constexpr int kKeymanSlot = 12, kKickerSlot = 7;

// Both supporter plates masked while a sub-screen uses the space.
void mask_supporters() {
    MenuCmnTeamMember_SetMaskSupporter(0, true);
    MenuCmnTeamMember_SetMaskSupporter(1, true);
}

// The supporter masks as the hub keeps them.
void restore_supporters() {
    if (flag(TSS_CLUB_ROOM)) {
        MenuCmnTeamMember_SetMaskSupporter(0, false);
        MenuCmnTeamMember_SetMaskSupporter(1, false);
        return;
    }
    MenuCmnTeamMember_SetMaskSupporter(0, flag(TSS_COACH_MASKED) || flag(TSS_NO_COACH));
    MenuCmnTeamMember_SetMaskSupporter(1, flag(TSS_MANAGER_MASKED) || flag(TSS_NO_MANAGER));
}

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

void Task_SelectKickerFinish(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        clr(TSS_KICKER_OPEN);
        W()->pTask->Pop(false);
        TeamSettingS_OpenCommandMenu();
    }
    if (phase == TASK_PHASE_END) restore_supporters();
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
    s32 origin[1][2];
    offsets(l, rows, 0, 1, origin);
    k.kickerY = origin[0][1];
    s32 title[1][2];
    offsets(l, rows, 1, 1, title);
    k.titleOffset[0] = title[0][0], k.titleOffset[1] = title[0][1];
    offsets(l, rows, 2, MENU_KICKER_SELECT::ROLE_NUM, k.roleOffset);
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
    offsets(l, rows, 2, 11, k.memberOffset);
    free_layout(l);
    (void)kKickerSlot;
    k.Init(w->side, w->mainUser);
    k.flags |= MENU_KICKER_SELECT::F_HELP;
    // kickerY and memberY survive Init
}

}  // namespace

void TeamSettingS_SubInit() {
    setup_keyman();
    setup_kicker();
}

void TeamSettingS_SubTerm() {
    W()->keyman.Term();
    W()->kicker.Term();
}

void TeamSettingS_SubExec() {
    if (flag(TSS_KEYMAN_OPEN)) W()->keyman.Exec();
    if (flag(TSS_KICKER_OPEN)) W()->kicker.Exec();
}

void TeamSettingS_SubDraw() {
    if (flag(TSS_KEYMAN_OPEN)) W()->keyman.Draw();
    if (flag(TSS_KICKER_OPEN)) W()->kicker.Draw();
}

bool TeamSettingS_PushSubScreen(int command) {
    TeamSettingS_WORK* w = W();
    switch (command) {
    case kCmdKeyman:
        w->pTask->Push(Task_SelectKeymanFinish, w);
        w->pTask->Push(Task_SupporterIn, w);
        w->pTask->Push(MENU_SELECT_KEYMAN::MainTask, &w->keyman);
        w->pTask->Push(Task_SelectKeymanStart, w);
        w->pTask->Push(Task_SupporterOut, w);
        return true;
    case kCmdKicker:
        w->pTask->Push(Task_SelectKickerFinish, w);
        w->pTask->Push(MENU_KICKER_SELECT::MainTask, &w->kicker);
        w->pTask->Push(Task_SelectKickerStart, w);
        return true;
    default: return false;
    }
}
