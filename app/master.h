// Master data at boot (everything the game keeps resident, reached through app_wk) and the match
// sides' player lists built from the team definitions.
#pragma once
#include "platform/endian.h"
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
// The boot's reads of resident master container n (40007, 40009, 40011, 40013, 40015, 40017,
// 40079, 40081, 40085, 40091, 40103, 40109 or 40115) from its relocated block of size bytes, into
// app_wk as onm_load, PLYDEFLoad and exvoice_load make them; a container the reads cannot use
// stops the game naming it.
void MasterContainerSet(int n, u8* blk, u32 size);
// A shop entry of container 40109 (section 1, in display order); app_wk.shop_sec[1] holds the
// entries the boot kept (those with a price above 0), app_wk.shop_num[1] their number.
struct SHOP_ENTRY {
    be<s16> kind;         // 0 item, any other value uniform
    be<s16> id;           // item id, or the team id whose uniform is sold
    be<s16> icon;         // negative: the default
    be<s16> unused;
    be<s32> name;         // an item's 0 or below: its record's name
    be<s32> description;  // an item's 0 or below: its record's description
    be<s16> price;        // points per piece
    be<s16> max;          // the most one may own (a uniform: 1 when owned)
    be<s16> listType, listValue;
    be<s16> saleType, saleValue;
};
static_assert(sizeof(SHOP_ENTRY) == 28);

// Team body look-ups use the club room's body list until cleanup_data.
void roombodylist_load();

// Checks a relocated team container (container n, size bytes): every definition of its list, the
// member list (up to 16 entries or a zero player id) and the item list (up to a negative item) lie
// inside the block, or "data container broken : container=N …" stops the game. Returns the list
// of definition addresses and their number in *variants.
const be<u32>* TeamDefCheck(const u8* blk, u32 size, int n, s32* variants);

// The model builder's tables from section 10 of the relocated registries container (blk, size
// bytes): an index of five (address, count) pairs, the texture names, the 12-byte character
// table, the node-position pairs and tables and the cloth pairs and definitions. Every address,
// count, row and name is checked against the block ("data container broken : container=40075 …"
// stops the game); the string and cloth rows are read once into a MEM2 block for the physics.
void MDLTablesSet(const u8* blk, u32 size);

// The special-team body overrides of a player (13 halfwords, the first his id) in a team; null
// when none.
const be<s16>* getBodyID_FromSpecialTeamChange(int key, int body);

// The resident name table's entry n ("" when there is none).
const char* NameTblGet(int n);
