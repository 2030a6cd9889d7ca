// Master data at boot (everything the game keeps resident, reached through app_wk) and the match
// sides' player lists built from the team definitions.
#pragma once
#include "platform/types.h"

// The resident master data, on the boot program's loader thread right after file_init.
void onm_load();
// The player definitions, their 96-byte records and the awakening rows.
void PLYDEFLoad();
// Fills side `side`'s player list and its match_setting block from team `team` (variant
// `variant`); a team without a container takes the side block's own team and player records.
void PLYDEFLoad_Team(int side, int team, int variant);
// The extra voice tables (container 40085).
void exvoice_load();
// Team body look-ups use the club room's body list until cleanup_data.
void roombodylist_load();

// The resident name table's entry n ("" when there is none).
const char* NameTblGet(int n);
