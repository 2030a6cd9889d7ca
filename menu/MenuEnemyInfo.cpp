// Opponent information: the hub hands the member panel over to the other side, and this screen
// shows that side's bench, name and formation beside it; nothing of the other side is edited.
#include "menu/MenuEnemyInfo.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/file_res.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

ENEMY_INFOS::WORK* gpEnemyInfoS_Work = nullptr;

namespace {

using ENEMY_INFOS::WORK;

constexpr int kTitleSlot = 10, kTitleTex = 30431;
constexpr int kHelpText = 769, kHelpStatus = 758;
constexpr int kHeadStarters = 178, kHeadBench = 177, kHeadFormation = 179;
constexpr int kFormationName = 1134;
constexpr int kPanelW = 248;
// the panel shares the bench row's animation order; its texts lie above it, under the row's plates
constexpr int kLayer = 3855, kTextLayer = 3857;
// the bench row's draw orders: animation, text, base, face, held copy; and its pointer highlight
constexpr s32 kBenchOt[5] = {3855, 3856, 3858, 3859, 3857};
// above the panel and the row's faces, or the panel would hide it
constexpr s32 kBenchRollover = 3860;
// the supporter masks, over the plates where they lie
constexpr int kMaskOt = 3852, kNoMove = -10000;
// the panel's sprite set and its files at rest and going out
constexpr int kPanelSet = 794, kPanelLoop = 32986, kPanelOut = 32985;
// A 4:3 screen shows 640 of the layout's 852 pixels, fewer than the field and the panel beside it
// take: there the panel stands against the screen's right edge and the field, its right edge
// meeting the panel's, keeps its left touch line on the screen.
constexpr int kPanelShift43 = -108, kFieldShift43 = -28;

WORK* W() { return gpEnemyInfoS_Work; }

void Task_Out(int phase, void*);

void Task_Start(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(TeamSettingS_GetTPage(kTitleSlot), 0, 0);
        HelpBar_Start(kHelpText);
    }
    if (phase == TASK_PHASE_EXEC) W()->task->Pop(false);
}

// The panel's animation: 0 in, 1 at rest, 2 out.
void play(int slot) {
    WORK* w = W();
    if (w->ssa == nullptr) return;
    for (int n = 0; n < 3; n++) w->ssa->EndSsa(n);
    w->ssa->PlaySsa(slot, kLayer, EnemyInfoS_PanelShiftX(), 0, SSA_WIDE | (slot == 1 ? SSA_LOOP : SSA_KEEP), w->callback);
}

bool played(int slot) { return W()->ssa == nullptr || W()->ssa->SlotEnded(slot); }

void Task_PlateIn(int phase, void*) {
    if (phase == TASK_PHASE_START) play(0);
    if (phase == TASK_PHASE_EXEC && played(0)) W()->task->Pop(false);
    if (phase == TASK_PHASE_END) play(1);
}

void Task_StatusStart(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Push(kHelpStatus);
        w->flags |= ENEMY_INFOS::F_STATUS;
        MenuCsrPointer_DisableSide(1 - w->side);
        // the other side's special moves are looked at, never edited
        MenuCmnTeamMember_WazaWindow_EnableEdit(w->side, false);
        MenuCmnTeamMember_StatusWindow_EnableWaza(w->side, true);
        MenuCsrPointer_ResRollover(w->user);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_StatusFinish(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Pop();
        w->flags &= ~ENEMY_INFOS::F_STATUS;
        MenuCsrPointer_RecoverSide(1 - w->side);
        MenuCmnTeamMember_ResRolloverAllUser();
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// The player under the cursor: a starter's plate, or a bench plate, which counts only the bench's
// real players and so is not a place in the side's list.
int pointed_player(const WORK* w) {
    if (w->cursor < 11) return MenuCmnTeamMember_GetIndexToPlyID(w->cursor, w->side);
    const int n = w->cursor - 11;
    return n < w->bench.reserveCount ? w->bench.reserve[n].plyid : 0;
}

void Task_Loop(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
        w->access = MenuCmnTeamMember_GetUserToAccessFlag(w->user);
        MenuCsrPointer_ResRollover(w->user);
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(w->user)) {
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        SNDSeSysCANCEL(-1);
        return;
    }
    w->cursor = MenuCmnTeamMember_GetCsrToPlayer(w->user, false);
    MenuCmnTeamMember_Exec(w->access | 0x0001);
    if (w->cursor < 0) {
        const int n = w->bench.GetCsrToMember(0, 0);
        if (n >= 0) {
            w->bench.SetRollover(n);
            w->cursor = 11 + n;
        }
    }
    // OK opens nothing here; the status window is the one way to look closer
    if (w->cursor >= 0 && IsButtonPushed_Status(w->user)) {
        const int page = MenuCmnTeamMember_StatusWindow_GetPlyIDToPage(w->side, pointed_player(w));
        if (page < 0) return;
        w->task->Push(Task_StatusFinish, w);
        MenuCmnTeamMember_StatusWindow_TaskStart(w->user, w->side, page, w->task);
        w->task->Push(Task_StatusStart, w);
        SNDSeSysOK(-1);
        return;
    }
    if (w->cursor < 0) MenuCsrPointer_ResRollover(w->user);
}

void Task_Out(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        play(2);
        MenuCsrPointer_ResRollover(w->user);
    }
    if (phase == TASK_PHASE_EXEC && played(2)) w->task->Pop(false);
    if (phase == TASK_PHASE_END && w->ssa != nullptr) w->ssa->EndSsa(2);
}

// The name's offset below the part: a user's own team sits higher; a club's from its record.
int name_offset(int side) {
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    if (t.saved_team == 1) return -6;
    const int team = t.team_id;
    if (app_wk.team_info == nullptr || team < 0 || team >= app_wk.team_info_num) return 0;
    return s32(get_be32(app_wk.team_info + 100 * team + 96));
}

// "#W": the text moves with its wide-laid panel on a 4:3 screen, as the panel's sprites do.
std::string styled(const char* text) { return std::string("#W") + MESSGet(0, 24) + text; }

}  // namespace

int EnemyInfoS_PanelShiftX() { return UtilityKit::is43Monitor() ? kPanelShift43 : 0; }
int EnemyInfoS_FieldShiftX() { return UtilityKit::is43Monitor() ? kFieldShift43 : 0; }

void EnemyInfoS_Init(int user, int side) {
    void* mem = MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 26);
    gpEnemyInfoS_Work = new (mem) WORK{};
    WORK* w = W();
    w->task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->task->Create(12);
    w->side = side;
    w->user = user;
    w->cursor = -1;
    TeamSettingS_SlotLoad(kTitleTex, kTitleSlot);
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& b = w->bench;
    b.otAnim = kBenchOt[0];
    b.otText = kBenchOt[1];
    b.otBase = kBenchOt[2];
    b.otFace = kBenchOt[3];
    b.otHeld = kBenchOt[4];
    b.rolloverValue = kBenchRollover;
    b.Init(side, user, -1);
    w->ssa = new CSprAnim;
    w->ssa->SSA_alloc(3);
    SSALoadSet2(w->ssa, 0, kPanelSet);
    SSALoadSub(w->ssa, 1, kPanelLoop);
    SSALoadSub(w->ssa, 2, kPanelOut);
    w->callback = new ENEMY_INFOS::SSCB::CSetCallback;
}

void EnemyInfoS_Term() {
    WORK* w = W();
    if (w == nullptr) return;
    delete w->ssa;
    delete w->callback;
    w->bench.Term();
    MEMFree(w->task->entries);
    MEMFree(w->task);
    MEMFree(w);
    gpEnemyInfoS_Work = nullptr;
}

void EnemyInfoS_Exec() {
    WORK* w = W();
    if (w != nullptr && w->ssa != nullptr) w->ssa->Exec(32, 0);
}

void EnemyInfoS_Draw() {
    WORK* w = W();
    if (w == nullptr || !(w->flags & ENEMY_INFOS::F_ALIVE) || w->ssa == nullptr) return;
    w->ssa->Draw();
    if (w->flags & ENEMY_INFOS::F_MASK_COACH) MenuCmnTeamMember_MaskKantoku(kMaskOt, kNoMove, kNoMove);
    if (w->flags & ENEMY_INFOS::F_MASK_MANAGER) MenuCmnTeamMember_MaskManager(kMaskOt, kNoMove, kNoMove);
}

namespace ENEMY_INFOS::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long px, long py, f32, PRIM_SPR*) {
    WORK* w = W();
    if (ud == nullptr || w == nullptr) return 0;
    const int x = int(px / 16), y = int(py / 16), s = w->side;
    switch (ud->lRect[0]) {
    case 10:
    case 20:
    case 30: {
        static const int kHead[3] = {kHeadStarters, kHeadBench, kHeadFormation};
        // The starters' heading stands over the field at the screen's left edge, left of what a
        // 4:3 screen shows of the layout: there it keeps its screen place rather than go with the
        // panel. The others move with the panel (#W).
        const bool starters = ud->lRect[0] == 10;
        const std::string head = std::string(starters ? "" : "#W") + MESSGet(0, 20) + MESSGet(0, 26) + MESSGet(1, kHead[ud->lRect[0] / 10 - 1]);
        // the part's place is in 1/16 pixel like every other key's; passed as it comes the headings
        // would land sixteen times as far, off the screen
        disp_zen_ot(head.c_str(), starters ? x - EnemyInfoS_PanelShiftX() : x, y, 65, kTextLayer);
        return 1;
    }
    case 100:
        disp_zenRect_ot(styled(match_setting.team[s].team_name).c_str(), x, y + name_offset(s), kPanelW - 8, 100, kTextLayer);
        return 1;
    case 300:
        if (const s32* form = MatchSetting_GetForm(s))
            disp_zenRect_ot(styled(MESSGet(1, kFormationName + form[0])).c_str(), x, y, kPanelW - 16, 80, kTextLayer);
        return 1;
    case 200:
        // the row's origin follows the part, so the pointer finds the plates where they are drawn
        w->bench.areaX = int(px);
        w->bench.areaY = int(py);
        w->bench.DrawReserver(x, y);
        return 1;
    default: return 0;
    }
}
}  // namespace ENEMY_INFOS::SSCB

void EnemyInfoS_MainTask(int phase, void* hostTask) {
    WORK* w = W();
    if (w == nullptr) {
        if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(hostTask)->Pop(false);
        return;
    }
    switch (phase) {
    case TASK_PHASE_START: {
        w->flags = ENEMY_INFOS::F_RUNNING | ENEMY_INFOS::F_ALIVE;
        w->task->Clear();
        w->task->Push(Task_Loop, w);
        w->task->Push(Task_PlateIn, w);
        w->task->Push(Task_Start, w);
        w->bench.InitReserver(w->side);
        w->bench.SetReserver(nullptr, nullptr, nullptr, nullptr);
        MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
        break;
    }
    case TASK_PHASE_EXEC:
        w->task->Update();
        if (w->task->IsEmpty()) static_cast<cTASK*>(hostTask)->Pop(false);
        break;
    case TASK_PHASE_END: w->flags &= ~ENEMY_INFOS::F_ALIVE; break;
    default: break;
    }
}
