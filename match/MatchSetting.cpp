// Match core services: placeholders until the match core is built.
#include "match/MatchSetting.h"

#include "match/PlayerDef.h"

#include "chara/pchr.h"
#include "app/sound.h"
#include "app/file_res_wk.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"

MATCH_SETTING match_setting;

_PWORK* get_pw(u8 index) { return &pwk[index + 2]; }
int MatchCheckCount() { return klvwk.frame_count; }
int MatchSetting_SelectBGM() {
    int n = 0;
    while (SNDGetParam(23 + n) != 0) n++;
    app_wk.bgm_num = n;
    app_wk.bgm_variant = n > 0 ? klvRndi(0, n - 1) : 0;
    return app_wk.bgm_variant;
}
PLAYER_DEF* GetPLYIDToPlayerEntryTeam(int player, int side) {
    PLAYER_DEF* list = side_list(side);
    if (list == nullptr || player <= 0) return nullptr;
    for (int i = 0; i < 18; i++)
        if (list[i].ply_id == player) return &list[i];
    return nullptr;
}
PLAYER_DEF* GetPLYIDToPlayerEntry(int player, int side) {
    if (PLAYER_DEF* p = GetPLYIDToPlayerEntryTeam(player, side)) return p;
    if (app_wk.plydef_tbl == nullptr || player < 0 || player >= app_wk.plydef_num) return nullptr;
    return &plydef_tbl()[player];
}
PLAYER_DEF* MatchSetting_GetIDToCorvalenPlyDef(int, int, int) { return nullptr; }
int ChkPlyIDToSupporter(int player) {
    if (app_wk.plydef_tbl == nullptr || player <= 0 || player >= app_wk.plydef_num) return 0;
    return (plydef_tbl()[player].flags & (PLYDEF_SUPPORTER_A | PLYDEF_SUPPORTER_B)) != 0 ? 1 : 0;
}
// Placeholders until the player master data's relations are built: no face changes, no extra
// models or pages.
int ChkChangeFaceDallip(PLAYER_DEF*) { return 0; }
void ListupMDLRegist(int, int* models, int* pages) {
    models[0] = 0;
    pages[0] = 0;
}
void ListupMDLOptUse(int*, int* models, int* pages) {
    models[0] = 0;
    pages[0] = 0;
}
void ListupMDLOptNotUseMdl(int, int*, int* out) { out[0] = 0; }
void ListupMDLOptNotUseTex(int*, int* out) { out[0] = 0; }
int MatchSetting_GetSideNum(int) { return 0; }   // placeholder: no users on a side
int MatchSetting_GetStadiumID() { return 0; }    // placeholder: first stadium
int MatchSetting_GetMainUser() { return 0; }

// Placeholders until the match setting's master data is built: no relations, nothing to scout.
void MatchSetting_SetSelectTeam() {}
void MatchSetting_SetSelectStadium() {}
int GetPlayersCompatibility(int, int) { return 0; }
int ChkPlayerEnableScout(int) { return 0; }
int GetPLYIDToListID(int, int) { return 0; }
int ChkPlyIDIsSame(int, int, int) { return 0; }
const void* GetCorvalenData(int) { return nullptr; }
void GetPLYIDToListIDTbl(s32*, int, int) {}
