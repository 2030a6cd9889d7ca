// The match setting record and the match core services the application core calls.
#pragma once
#include "platform/types.h"

struct _PWORK;

struct MATCH_SETTING {
    s16 game_mode;
    s8 post_choice;
    s8 result;
    u8 tournament;
    u8 broadcast;
};
extern MATCH_SETTING match_setting;

_PWORK* get_pw(u8 index);
int MatchCheckCount();
int MatchSetting_SelectBGM();
int MatchSetting_GetSideNum(int side);
int MatchSetting_GetStadiumID();
int MatchSetting_GetMainUser();
void mpprg_match(int step);
