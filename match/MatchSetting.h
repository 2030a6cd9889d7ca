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
    struct {
        u8 team;     // team number
        u8 emblem;   // emblem team
    } side[2];
};
extern MATCH_SETTING match_setting;

_PWORK* get_pw(u8 index);
int MatchCheckCount();
int MatchSetting_SelectBGM();
int MatchSetting_GetSideNum(int side);
int MatchSetting_GetStadiumID();
int MatchSetting_GetMainUser();
// The definition of a player id on a side, then in the resident table; null when absent.
struct PLAYER_DEF;
PLAYER_DEF* GetPLYIDToPlayerEntry(int player, int side);
void mpprg_match(int step);

// Selectable teams and stadiums of the current user, and the player master data's relations.
void MatchSetting_SetSelectTeam();
void MatchSetting_SetSelectStadium();
int GetPlayersCompatibility(int a, int b);
int ChkPlayerEnableScout(int player);
int GetPLYIDToListID(int player, int kind);
int ChkPlyIDIsSame(int a, int b, int kind);
const void* GetCorvalenData(int kind);
void GetPLYIDToListIDTbl(s32* out, int player, int kind);
