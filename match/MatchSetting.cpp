// Match core services: placeholders until the match core is built.
#include "match/MatchSetting.h"

#include "chara/pchr.h"
#include "app/sound.h"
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
// Placeholder until the player tables are loaded: no player has a definition.
PLAYER_DEF* GetPLYIDToPlayerEntry(int, int) { return nullptr; }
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
