// Formation selection: the two line-up operations every team screen uses. The list screen itself
// is not built yet: Init and Term hold nothing.
#include "menu/MenuSelectFormation.h"

#include "app/task.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"

namespace {

constexpr u32 kPlacedMark = 0x80000000u;

// The table record of a formation id (14 words), or null.
bool form_record(int id, s32 out[14]) {
    if (app_wk.formation_tbl == nullptr || id < 1 || id >= app_wk.formation_num) return false;
    for (int k = 0; k < 14; k++) out[k] = s32(get_be32(app_wk.formation_tbl + 56 * id + 4 * k));
    return true;
}

void clear_marks(PLAYER_DEF* list) {
    for (int i = 0; i < 11; i++) list[i].flags = u32(list[i].flags) & ~kPlacedMark;
}

// The first starter not yet marked who plays `code`, marked; -1 none.
int take(PLAYER_DEF* list, int code) {
    for (int i = 0; i < 11; i++) {
        if ((u32(list[i].flags) & kPlacedMark) || list[i].position != code) continue;
        list[i].flags = u32(list[i].flags) | kPlacedMark;
        return i;
    }
    return -1;
}

}  // namespace

void SelectFormation_ChangeFormation(int side, int formationId) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const s32* cur = MatchSetting_GetForm(side);
    s32 next[14];
    if (list == nullptr || cur == nullptr || !form_record(formationId, next)) return;
    s32 old[14];
    for (int k = 0; k < 14; k++) old[k] = cur[k];
    clear_marks(list);
    for (int n = 0; n < 11; n++) {
        const int i = take(list, old[3 + n]);
        if (i < 0) continue;  // nobody stands on this slot: nobody changes
        if (MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, list[i].ply_id)) r->position = next[3 + n];
        list[i].position = next[3 + n];
    }
    match_setting.team[side].formation = u8(formationId);
}

int SelectFormation_ReassignFormation(int side) {
    PLAYER_DEF* list = PlyDefSideList(side);
    const s32* form = MatchSetting_GetForm(side);
    if (list == nullptr || form == nullptr) return 11;
    clear_marks(list);
    bool filled[11] = {};
    for (int n = 0; n < 11; n++) filled[n] = take(list, form[3 + n]) >= 0;
    for (int i = 0; i < 11; i++) {
        if (u32(list[i].flags) & kPlacedMark) continue;
        int k = 0;
        while (k < 11 && filled[k]) k++;
        if (k == 11) break;
        filled[k] = true;
        list[i].position = form[3 + k];
        list[i].flags = u32(list[i].flags) | kPlacedMark;
    }
    return 11;
}

// Stubs until the list screen exists: it keeps the side's formation and ends at once.
namespace {
int g_side = 0;
}
void SelectFormation_Init(int, int side) { g_side = side; }
void SelectFormation_Term() {}
void SelectFormation_MainTask(int phase, void* hostTask) {
    if (phase == TASK_PHASE_EXEC) static_cast<cTASK*>(hostTask)->Pop(false);
}
int SelectFormation_GetSelectFormID() { return match_setting.team[g_side].formation; }
