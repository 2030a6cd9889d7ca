// The players' conditions as the condition events read and change them.
#pragma once
#include "platform/types.h"

// A player's condition level in the save: 0 bad, 1 normal, 2 good (normal without a record).
int caravan_condition_level(s32 player);
void caravan_condition_set(s32 player, int level);
// One step up: bad to normal, normal to good; good stays.
void caravan_condition_raise(s32 player);
// A spinning player's new level: good 1/3, normal 1/2, bad 1/6.
int caravan_condition_draw();
// The bonus lines of the 4 x 4 grid of levels: 0x1 << row (four equal, not good), 0x10 the
// diagonal, 0x20 the anti-diagonal (a good one alone does not count).
u8 caravan_condition_lines(const int level[16]);
// How many steps the lines raise each player.
void caravan_condition_raise_lines(u8 lines, int times[16]);
// The condition panel's face plates over the map, then the mask behind the panel; while the panel
// is up.
void caravan_condition_panel_draw();
