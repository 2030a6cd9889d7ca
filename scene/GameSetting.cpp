// The match rules: board positions and their values, the remembered record, the stadium list.
#include "scene/GameSetting.h"

#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "scene/mapsys.h"

const s8 g_StadiumList[] = {13, 14, 1, 6, 9, 4, 5, 2, 3, 8, 7, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, -1};

int MenuGameSetting_GetStadiumID(int k) { return g_StadiumList[k]; }
const s8* MenuGameSetting_GetStadiumIDTbl(int k) { return &g_StadiumList[k]; }

namespace {
bool selectable(u32 mask, int row) { return row >= 0 && row < 32 && ((mask >> row) & 1u) != 0; }
}  // namespace

int GameSetting_RuleToPos(int row, int value) {
    switch (row) {
    case GS_ROW_LEVEL: return value < 0 ? 0 : value == 0 ? 1 : 2;
    case GS_ROW_HALF: return value == 1 ? 1 : value == 2 ? 0 : 2;
    case GS_ROW_EXTEND:
    case GS_ROW_PK: return value ? 0 : 1;
    default: return 0;
    }
}

int GameSetting_PosToRule(int row, int pos) {
    switch (row) {
    case GS_ROW_LEVEL: return pos - 1;
    case GS_ROW_HALF: return 2 - pos;
    case GS_ROW_EXTEND:
    case GS_ROW_PK: return pos == 0 ? 1 : 0;
    default: return 0;
    }
}

void GameSetting_MakeRule(const int pos[GS_ROWS], s8 commentary, SAVEDATA_RULE* out) {
    s16 flags = 0;
    if (pos[GS_ROW_EXTEND] == 0) flags |= MS_RULE_EXTRA_TIME;
    if (pos[GS_ROW_PK] == 0) flags |= MS_RULE_SHOOTOUT;
    out->kind = flags;
    out->v[0] = u8(s8(GameSetting_PosToRule(GS_ROW_HALF, pos[GS_ROW_HALF])));
    out->v[1] = u8(s8(GameSetting_PosToRule(GS_ROW_LEVEL, pos[GS_ROW_LEVEL])));
    out->v[2] = u8(commentary);
    out->v[3] = 0;
}

int GameSetting_MakeStadiumList(u32 mask, GS_STADIUM_ENTRY out[GS_STADIUM_LIST]) {
    int n = 0;
    out[n++] = {49, GS_STADIUM_RANDOM};
    for (int k = 0; g_StadiumList[k] >= 0 && n < GS_STADIUM_LIST; k++)
        if (selectable(mask, g_StadiumList[k])) out[n++] = {26 + k, g_StadiumList[k]};
    return n;
}

int GameSetting_ChooseStadium(int row, u32 mask, s32 frame, int home_team) {
    if (row != GS_STADIUM_RANDOM) return row;
    int rows[GS_STADIUM_LIST];
    int n = 0;
    for (int k = 0; g_StadiumList[k] >= 0; k++)
        if (selectable(mask, g_StadiumList[k])) rows[n++] = g_StadiumList[k];
    // Nothing unlocked to draw from: the home side's own ground rather than a division by zero.
    if (n == 0) return MatchSetting_GetTeamToStadium(home_team);
    const u32 f = u32(frame);
    return rows[f % u32(n)];
}

// The program is not built yet; it accepts its steps.
void mpprg_game_setting(int) {}
