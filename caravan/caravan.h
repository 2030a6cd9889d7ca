// Caravan mode: the program (class 492) and the services other programs call on it.
#pragma once
#include "platform/types.h"

// The hand-over of a caravan match or duel to the match and mini-game programs.
struct CARAVAN_MATCH_DATA {
    s32 team;       // opponent team (match) or the opposing character's team (duel)
    s32 level;      // opponent's player level (match)
    s32 cpu_level;  // the match setting's computer level (match)
    s32 minigame;   // mini-game 0-8 (duel); the mini-game program reads it again to restart
    s16 own_chara;  // the user's side character (duel)
    s16 vs_chara;   // the opposing side character (duel)
    s32 vs_player;  // player id of the opposing character (duel)
};
extern CARAVAN_MATCH_DATA g_CaravanData;

struct CARAVAN_EVENT_DATA;

void mpprg_caravan(int step);
void MenuCaravan_Init();
void MenuCaravan_Exec();
void MenuCaravan_Draw();
void MenuCaravan_Term();
void MenuCaravan_RESLoad();
void MenuCaravan_PreStart();
int MenuCaravan_IsExec();
// The event under the map character; null on a plain, start or waypoint cell or a do-nothing event.
CARAVAN_EVENT_DATA* MenuCaravan_GetCurSettingData();
CARAVAN_MATCH_DATA* MenuCaravan_GetCaravanData();
void MenuCaravan_SetWinLose(s8 result);
s8 MenuCaravan_GetWinLose();
int MenuCaravan_IsStaffRoll();
// Starts the match, duel or map jump of the event under the marker (the task stack ran empty).
void setup_select();
// The uniform side (0 or 1) an opponent of this team wears against the room team.
int get_uniform_side(int team);
