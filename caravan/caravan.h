// Caravan mode services the application core calls.
#pragma once
#include "platform/types.h"

void MenuCaravan_SetWinLose(s8 result);
// The last caravan duel's result as set (1 won, 0 lost).
s8 MenuCaravan_GetWinLose();
int MenuCaravan_IsStaffRoll();
void mpprg_caravan(int step);

// The caravan's match data (least form until the caravan is built: what a test set).
struct CARAVAN_DATA {
    s32 minigame;  // the mini-game number the caravan plays
};
CARAVAN_DATA* MenuCaravan_GetCaravanData();
