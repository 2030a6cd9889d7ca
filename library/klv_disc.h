// The sample disc as the game and the tools both see it: the five archives, their time stamps
// (the load cache is valid only for archives with these stamps) and every load-cache block id
// that the game's loaders open. Each loader adds its ids to the table.
#pragma once
#include "platform/types.h"

constexpr int KLV_DISC_ARC_COUNT = 5;
inline const char* const klv_disc_arc_name[KLV_DISC_ARC_COUNT] = {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN", "UI.BIN", "DAT.BIN"};
// Raised whenever the archives' contents change, so a recorded cache of older archives is refused.
inline const u32 klv_disc_arc_stamp[KLV_DISC_ARC_COUNT] = {0x20120004u, 0x20120001u, 0x20120001u, 0x20120004u, 0x20120004u};

// Load-cache block ids: boot data, then the team textures of teams 1 to 24.
inline constexpr u32 klv_disc_mcb_ids[] = {
    0x3F0000u,
    0x3E0003u, 0x3E0004u, 0x3E0005u, 0x3E0006u, 0x3E0007u, 0x3E0008u, 0x3E0009u, 0x3E000Au,
    0x3E000Bu, 0x3E000Cu, 0x3E000Du, 0x3E000Eu, 0x3E000Fu, 0x3E0010u, 0x3E0011u, 0x3E0012u,
    0x3E0013u, 0x3E0014u, 0x3E0015u, 0x3E0016u, 0x3E0017u, 0x3E0018u, 0x3E0019u, 0x3E001Au,
};
constexpr int KLV_DISC_MCB_ENTRIES = 4096;  // index entries of "mcb0.bln"
