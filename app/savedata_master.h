// Master data the save accessors read (bond levels, special bond rows, player lists, move
// definitions, the awakening table), as the disc stores it (big-endian). Savedata_SetMaster takes
// them from the boot's resident master data; null (and counts of 0) until then.
#pragma once
#include "platform/types.h"

struct SAVEDATA_MASTER {
    const u8* kizuna_level = nullptr;      // rows of three s16 by level: threshold by compatibility 0, >= 1, < 0
    s32 kizuna_level_num = 0;
    const u8* side0 = nullptr;             // side 0's player list: PLAYER_DEF records, the id in the first word
    const u8* special_group_of = nullptr;  // a group per player id
    s32 special_group_of_num = 0;
    const u8* special_groups = nullptr;    // 48-byte groups: six entries of four s16
    s32 special_group_num = 0;
    const u8* list_tbl = nullptr;          // 24-byte rows: list id, then up to five player ids (s32)
    s32 list_num = 0;
    const u8* wazadef = nullptr;           // 140-byte move definitions by move id
    s32 wazadef_num = 0;
    const u8* awake_tbl = nullptr;         // 68-byte rows of s32: player id, 8 moves at level 1, 8 at level 3
    s32 awake_num = 0;
};
extern SAVEDATA_MASTER g_SvMaster;

// Points g_SvMaster at the resident master data of app_wk (after onm_load and PLYDEFLoad).
void Savedata_SetMaster();
