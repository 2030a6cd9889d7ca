// Caravan mode services the application core calls.
#pragma once
#include "platform/types.h"

void MenuCaravan_SetWinLose(s8 result);
int MenuCaravan_IsStaffRoll();
void mpprg_caravan(int step);
