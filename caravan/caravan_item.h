// The item events and the random item games: the prize table's draws and the games' pieces that
// run without the screen.
#pragma once
#include "caravan/caravan_work.h"

constexpr int CARAVAN_ITEM_SLOTS = 15;  // the item-game player's animation slots

// Adds `count` of an item (the save caps it at 99): items 18-24 mark the caravan's rare-item flag,
// `given_flag` its item-given flag.
void caravan_give_item(s32 item, int count, bool given_flag);
// A prize group's run in the table and its length; a missing group stops the game.
const CARAVAN_RANDOM_ITEM_DATA* caravan_prize_run(const CARAVAN_RANDOM_ITEM_DATA* table, u32 num, int group, u32* count);
// The draws: the slot's three reels, the roulette's cells (the filled count in the work's step).
void set_slot_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group);
void set_roulette_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group);
// Equal reels merged into the first: its count grows, the others get record -1.
void caravan_slot_merge();
// The roulette's cells placed on the ring from the callback's centre and radius.
void caravan_roulette_place();
// One frame of the ring (`pressed`: the decide button newly pressed); the spin state after it.
int caravan_roulette_spin(bool pressed);
// The decide button's icon (`offset` from the pad's first icon) drawn at a player's part.
void caravan_button_icon(const PRIM_SPR* part, int offset);
// What the games draw over their player while one runs.
void caravan_item_game_draw();
// The shuffle: where a box at position `pos` moves for a draw d (0 or 1) and with which animation.
int caravan_shuffle_target(int pos, int d, int* anm);
void set_shuffle_item_id(CARAVAN_RANDOM_ITEM_DATA* table, int group);
// One frame of the chain of moves; true once every box stands still and no move is left.
bool caravan_shuffle_moves();
