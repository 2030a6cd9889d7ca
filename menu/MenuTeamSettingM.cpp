// The two-side team setting. Built so far: the match variant's work, its member lists and the
// queries the result screen asks after the screen; the split screen itself (its steps, per-side
// commands and drawing) is still to come, so its steps hand the frame back at once.
#include "menu/MenuTeamSettingM.h"

#include <cstring>

#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuGameSetting.h"
#include "menu/MenuTeamSetting.h"
#include "ui/MenuWork.h"

MenuTeamSettingM_WORK* gpTeamSettingM_Work;

namespace {

constexpr int WORK_TAG = 26;

void pop(void* work) {
    if (work != nullptr) static_cast<cTASK*>(work)->Pop(false);
}

bool listed(const s32* ids, int n, int id) {
    for (int k = 0; k < n; k++)
        if (ids[k] == id) return true;
    return false;
}

}  // namespace

// ---- Set-up and release ----

void MenuTeamSettingM_Match_Init() {
    auto* w = static_cast<MenuTeamSettingM_WORK*>(MEMAlloc(sizeof(MenuTeamSettingM_WORK), 4, MEMAREA_GWORK, WORK_TAG));
    gpTeamSettingM_Work = w;
    if (w == nullptr) return;
    std::memset(w, 0, sizeof *w);
    w->flags = TSM_FLAG_MATCH;
}

// Runs on the shared loader thread when the result screen is about to open the screen.
void MenuTeamSettingM_Match_Restart() {
    MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr) return;
    w->flags |= TSM_FLAG_SIDES;
    for (int side = 0; side < 2; side++) MenuTeamSettingM_SetMemberList(side);
}

void MenuTeamSettingM_BeforeResult() {}

static void term_side(MenuTeamSettingM_WORK* w) {
    if (!(w->flags & TSM_FLAG_SIDES)) return;
    w->flags &= ~u32(TSM_FLAG_SIDES);
}

void MenuTeamSettingM_Match_Term() {
    if (gpTeamSettingM_Work != nullptr) term_side(gpTeamSettingM_Work);
}

void MenuTeamSettingM_Match_Term_All() {
    MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr) return;
    term_side(w);
    gpTeamSettingM_Work = nullptr;  // the work goes with the pool
}

// ---- Queries ----

void MenuTeamSettingM_SetMemberList(int side) {
    MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr || side < 0 || side > 1) return;
    MenuTeamSettingM_SIDE& s = w->side[side];
    s.memberCount = 0;
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    for (int k = 0; k < TSM_MEMBERS; k++) {
        const int id = int(list[k].ply_id);
        if (id == 0 || ChkPlyIDToSupporter(id)) continue;
        s.memberIds[s.memberCount++] = id;
    }
}

int MenuTeamSettingM_GetChangeMember(int side, int* outIds, int* inIds) {
    const MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr || side < 0 || side > 1) return 0;
    const MenuTeamSettingM_SIDE& s = w->side[side];
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return 0;
    const int old_n = s.memberCount < 11 ? s.memberCount : 11;
    s32 now[11];
    for (int k = 0; k < 11; k++) now[k] = s32(list[k].ply_id);
    int ins = 0, outs = 0;
    for (int k = 0; k < 11 && ins < TSM_CHANGE_MAX; k++)
        if (now[k] != 0 && !listed(s.memberIds, old_n, now[k])) inIds[ins++] = now[k];
    for (int k = 0; k < old_n && outs < TSM_CHANGE_MAX; k++)
        if (!listed(now, 11, s.memberIds[k])) outIds[outs++] = s.memberIds[k];
    return ins;
}

// The coach and manager roles stay with the sides' own choice until the screen offers them.
int MenuTeamSettingM_GetSelectedKantoku(int side) { return match_setting.team[side].coach_id; }
int MenuTeamSettingM_GetSelectedManager(int side) { return match_setting.team[side].manager_id; }
bool MenuTeamSettingM_IsSelectKantoku(int) { return false; }
bool MenuTeamSettingM_IsSelectManager(int) { return false; }

// ---- Steps the result screen runs ----

void MenuTeamSettingM_SetHalftime(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    if (gpTeamSettingM_Work != nullptr) gpTeamSettingM_Work->flags |= TSM_FLAG_HALFTIME;
    pop(work);
}

void MenuTeamSettingM_Recovery() {}

// Stubs until the split screen is built: each hands the frame back at once.
void MenuTeamSettingM_Start(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) pop(work);
}
void MenuTeamSettingM_MainTask(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) pop(work);
}
void MenuTeamSettingM_Out(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) pop(work);
}
void MenuTeamSettingM_Exec() {}
void MenuTeamSettingM_Draw() {}

// Program variant: still its least form, reporting "decided" at once.
void MenuTeamSettingM_TaskStart(_stMenuWork* work) { MenuGameSetting_PushDecided(work); }
