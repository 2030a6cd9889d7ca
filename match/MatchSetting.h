// The match setting record and the match core services the application core calls.
#pragma once
#include "platform/types.h"

struct _PWORK;

// A side's player record: what the match takes of a member, and the team's parameter row.
struct MATCH_SETTING_PLAYER {
    s16 ply_id;
    s16 number;
    s32 position;
    s32 param_row;
    u32 flags;
    s32 face_tex;
    s32 face_tex2;
    s32 entry_w20;
    s16 waza[16];
    s16 union_waza;
    u8 param[20];  // the team's 20-byte parameter row at the member's row
};

struct MATCH_SETTING {
    s16 game_mode;
    s8 post_choice;
    s8 result;
    u8 tournament;
    u8 broadcast;
    struct {
        u8 team;        // team number
        u8 emblem;      // emblem team
        u8 formation;   // from the team definition
        s16 coach_id;
        s16 manager_id;
        u8 uniform;     // second-kit flag
        u8 custom;      // custom team
        MATCH_SETTING_PLAYER player[16];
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
PLAYER_DEF* GetPLYIDToPlayerEntryTeam(int player, int side);
PLAYER_DEF* MatchSetting_GetIDToCorvalenPlyDef(int team, int player, int partner);
// Non-zero when the player's master definition is a supporter (either kind).
int ChkPlyIDToSupporter(int player);
// May switch a player's face for the match; 1 for the one player it concerns.
int ChkChangeFaceDallip(PLAYER_DEF* p);
// A player's extra models and {texture list, first page} pairs, each list ended by a value of 0
// or below; the arrays hold 64 words.
void ListupMDLRegist(int player, int* models, int* pages);
// The option models and texture pages the zero-ended player list uses, and what is not in them.
void ListupMDLOptUse(int* players, int* models, int* pages);
void ListupMDLOptNotUseMdl(int player, int* used, int* out);
void ListupMDLOptNotUseTex(int* used, int* out);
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
