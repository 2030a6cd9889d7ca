// Master data the save accessors read (bond levels, special bond rows, player lists, move
// definitions, the awakening table). Filled by the loaders that own the data; null until then.
#pragma once
#include "platform/types.h"

struct SAVEDATA_MASTER {
    const s16* kizuna_level = nullptr;      // rows of 3: threshold by compatibility 0, >= 1, < 0
    const s32* side0 = nullptr;             // the first 16 player definitions of side 0
    const u8* special_group_of = nullptr;   // a group per player id
    const s16* special_groups = nullptr;    // groups of six entries of four s16
    s32 special_group_num = 0;
    const s32* list_tbl = nullptr;          // rows of six words: list id, then up to five player ids
    s32 list_num = 0;
    const u8* wazadef = nullptr;            // 140-byte move definitions (big-endian)
    s32 wazadef_num = 0;
    const s32* awake_tbl = nullptr;         // rows of 17: player id, 8 moves at level 1, 8 at level 3
};
extern SAVEDATA_MASTER g_SvMaster;
