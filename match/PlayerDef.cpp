// Player and team definitions: look-ups on the master data the boot loaded.
#include "match/PlayerDef.h"

#include "app/work.h"
#include "platform/addr.h"

const s32 g_TeamFlab[TEAM_FILE_NUM + 1] = {0,     40023, 40027, 40043, 40025, 40029, 40031, 40035, 40019,
                                           40039, 40021, 40033, 40041, 40037, 40047, 40045, 40065, 40057,
                                           40059, 40049, 40051, 40053, 40055, 40061, 40063};

const TEAM_DEF* getTeamDef(int team, int variant) {
    if (team < 0 || team >= TEAM_NUM || app_wk.team_def_tbl[team] == nullptr) team = 1;
    const be<u32>* list = app_wk.team_def_tbl[team];
    if (list == nullptr) return nullptr;
    // The boot checked every listed definition; a variant past the list takes the first.
    if (variant < 0 || variant >= app_wk.team_def_var[team] || list[variant].get() == 0) variant = 0;
    return klvPtr<const TEAM_DEF>(list[variant].get());
}

const TEAM_MEMBER* TeamDefMembers(const TEAM_DEF* def) {
    return def == nullptr || def->member.get() == 0 ? nullptr : klvPtr<const TEAM_MEMBER>(def->member.get());
}

PLAYER_DEF* GetPlayerDefMaster(int player) {
    if (app_wk.plydef_tbl == nullptr || player < 0 || player >= app_wk.plydef_num) return nullptr;
    return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_tbl) + player;
}

// Placeholders until the match core's body models and fusions are built.
void SetTeamDefToBodyEx(PLAYER_DEF*, int, int, const TEAM_DEF*) {}
int GetCorvalenPlyID(int, int) { return 0; }
void MatchSetting_SetupCorvalen(int, PLAYER_DEF*) {}
int MatchSetting_GetDefTeamNameID(int) { return 0; }
const char* MatchSetting_GetDefTeamName(int) { return nullptr; }
