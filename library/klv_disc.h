// The sample disc as the game and the tools both see it: the five archives, their time stamps
// (the load cache is valid only for archives with these stamps) and every load-cache block id
// that the game's loaders open. Each loader adds its ids to the table.
#pragma once
#include <array>
#include <cstddef>
#include "platform/types.h"

constexpr int KLV_DISC_ARC_COUNT = 5;
inline const char* const klv_disc_arc_name[KLV_DISC_ARC_COUNT] = {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN", "UI.BIN", "DAT.BIN"};
// Raised whenever the archives' contents change, so a recorded cache of older archives is refused.
inline const u32 klv_disc_arc_stamp[KLV_DISC_ARC_COUNT] = {0x20120005u, 0x20120001u, 0x20120001u, 0x20120004u, 0x20120004u};

// Load-cache block ids: boot data, the sample stadium (0x40000 + stadium id 1), the team textures of teams 1 to 24, then the match's loads: the
// two animation blocks, one block per player id (0 to 411) and the option models of each team's
// two kits.
inline constexpr auto klv_disc_mcb_ids = [] {
    std::array<u32, 1 + 1 + 24 + 2 + 412 + 48> a{};
    size_t n = 0;
    a[n++] = 0x3F0000u;
    a[n++] = 0x40001u;
    for (u32 t = 1; t <= 24; t++) a[n++] = 0x3E0002u + t;
    a[n++] = 0x1C000u;
    a[n++] = 0x1C001u;
    for (u32 p = 0; p < 412; p++) a[n++] = 0x18000u + p;
    for (u32 t = 1; t <= 24; t++) a[n++] = 0x20000u + t, a[n++] = 0x20100u + t;
    return a;
}();
constexpr int KLV_DISC_MCB_ENTRIES = 4096;  // index entries of "mcb0.bln"
static_assert(klv_disc_mcb_ids.size() <= KLV_DISC_MCB_ENTRIES - 16, "the load cache's index keeps 16 entries free");
