// Match core services: placeholders until the match core is built.
#include "match/MatchSetting.h"

#include "chara/pchr.h"
#include "library/klv_work.h"

MATCH_SETTING match_setting;

_PWORK* get_pw(u8 index) { return &pwk[index + 2]; }
int MatchCheckCount() { return klvwk.frame_count; }
int MatchSetting_SelectBGM() { return 0; }       // placeholder: one tune
int MatchSetting_GetSideNum(int) { return 0; }   // placeholder: no users on a side
int MatchSetting_GetStadiumID() { return 0; }    // placeholder: first stadium
int MatchSetting_GetMainUser() { return 0; }
