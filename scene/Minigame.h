// Mini-game flow: what its sub-menus report to it.
#pragma once

// Least form until the flow exists: the code is kept, and no sub-menu is resumed.
void Minigame_SetResult(signed char code);
int Minigame_IsRecover();
// The code last reported (tests read it).
signed char Minigame_GetResult();
