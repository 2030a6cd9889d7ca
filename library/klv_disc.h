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
inline const u32 klv_disc_arc_stamp[KLV_DISC_ARC_COUNT] = {0x20120008u, 0x20120001u, 0x20120001u, 0x20120006u, 0x20120006u};

// Load-cache block ids: boot data, the stadiums (0x40000 + stadium ids 1 to 21), the team textures of teams 1 to 24, then the match's loads: the
// two animation blocks, one block per player id (0 to 411), the option models of the two kits of
// every team id a side can hold (0 to 119: a club may carry any emblem's id), the ball and the
// match's resources, one block per special move id (1 to 467) that a registered scene opens, the
// pause menu's guide and the game set's greetings.
inline constexpr auto klv_disc_mcb_ids = [] {
    std::array<u32, 1 + 8 + 2 + 3 + 21 + 24 + 2 + 412 + 2 * 120 + 2 + 467 + 3 + 3 + 5 + 5 + 1 + 2 + 3 + 412 + 31 + 24 + 2 * 50 * 7 + 412 + 18 + 1 + 412 + 6 + 4 + 5 + 2 + 2 + 3 + 4 + 1 + 1> a{};
    size_t n = 0;
    a[n++] = 0x3F0000u;
    // the title (0x3F0001, 0x3F0002) and the mode menus' wrappers (the tutorial's three loads last)
    for (u32 id : {0x3F0001u, 0x3F0002u, 0x3F0022u, 0x3F0024u, 0x3F0027u, 0x3F0028u, 0x3F0029u, 0x3F002Au}) a[n++] = id;
    // the save-slot select and the main menu
    a[n++] = 0x3F0021u;
    a[n++] = 0x3F0007u;
    // the match rules as a program and as a sub-menu, the versus screen
    for (u32 id : {0x3F0004u, 0x3F0005u, 0x3F0006u}) a[n++] = id;
    for (u32 s = 1; s <= 21; s++) a[n++] = 0x40000u + s;
    for (u32 t = 1; t <= 24; t++) a[n++] = 0x3E0002u + t;
    a[n++] = 0x1C000u;
    a[n++] = 0x1C001u;
    for (u32 p = 0; p < 412; p++) a[n++] = 0x18000u + p;
    for (u32 t = 0; t < 120; t++) a[n++] = 0x20000u + t, a[n++] = 0x20100u + t;
    a[n++] = 0x28000u;
    a[n++] = 0x3F000u;
    for (u32 m = 1; m < 468; m++) a[n++] = 0x30000u + m;
    a[n++] = 0x3F003u;  // the pause menu's controls guide
    a[n++] = 0x3F005u;  // the game set's greetings
    a[n++] = 0x3F004u;  // the match-up screen
    // the controller pairing and the team select's two blocks
    for (u32 id : {0x3F000Au, 0x3F0017u, 0x3F0018u}) a[n++] = id;
    // the team setting's textures, panels and sub-screens, the coach and manager faces, and the
    // club room's team setting textures
    for (u32 id : {0x3F000Bu, 0x3F000Cu, 0x3F000Du, 0x3E0040u, 0x3F000Fu}) a[n++] = id;
    // the two-side team setting: its panel, textures and sides before a match, and its two match
    // blocks (five-digit ids, as the match's own 0x3F000)
    for (u32 id : {0x3F0025u, 0x3F0011u, 0x3F0012u, 0x3F001u, 0x3F002u}) a[n++] = id;
    // the mini-game flow, its character select (its menu, the same for special training and the
    // caravan, their stages) and game select, the character select's animations
    for (u32 id : {0x3F001Au, 0x3F001Bu, 0x3F001Cu, 0x3F001Du, 0x3F001Eu, 0x3F001Fu, 0x1C00Du}) a[n++] = id;
    // the special-move dictionary's resource loads
    for (u32 id : {0x3F0031u, 0x3F0032u}) a[n++] = id;
    // the online menus' own loads
    a[n++] = 0x3F002Fu;
    // the ending: the photo room's set, the staff roll's models and path, and the ending's players
    for (u32 id : {0x3C001u, 0x3C002u, 0x3C003u}) a[n++] = id;
    for (u32 p = 0; p < 412; p++) a[n++] = 0x18200u + p;
    // the training games (framework, models, animations by game) and their stage
    for (u32 g = 0; g < 9; g++)
        for (u32 k = 0; k < 3; k++) a[n++] = 0x60000u + 10u * g + k;
    a[n++] = 0x4001Fu;
    a[n++] = 0x40020u;  // mini-game 6's stage
    // the board ride's slope (map 33) and the field of map 34
    a[n++] = 0x40021u;
    a[n++] = 0x40022u;
    // the club room: its menus, its resources, maps 22-30, the seasons' objects, the room items,
    // the players' animations of the room and the riverbed, the medals and the trophies
    for (u32 id : {0x50000u, 0x50001u, 0x50002u, 0x50003u, 0x50004u, 0x50005u, 0x55000u, 0x1C002u, 0x1C003u, 0x3C000u}) a[n++] = id;
    // the caravan select's, the calendar's and the change-room menu's textures, the first visits
    for (u32 id : {0x50501u, 0x5050Bu, 0x5050Cu, 0x50006u, 0x50007u}) a[n++] = id;
    for (u32 k = 0; k <= 8; k++) a[n++] = 0x50100u + k;
    // the team hub and the player status child menu
    a[n++] = 0x50504u;
    a[n++] = 0x50508u;
    for (u32 k = 0x51004u; k <= 0x5100Cu; k++) a[n++] = k;
    // the bodies of the room's players by team (1 to 24, and 0, and the uniform rows' teams past 24)
    // and kit: the first matching body model j (0 to 5), or 0x10 for none
    constexpr u32 kOtherKitTeams[] = {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 41, 42,
                                      43, 44, 58, 59, 60, 81, 82, 83, 84, 86, 93, 94};
    for (u32 kit : {0x100000u, 0x180000u}) {
        for (u32 t = 0; t <= 24; t++)
            for (u32 j : {0u, 1u, 2u, 3u, 4u, 5u, 0x10u}) a[n++] = kit + t * 256 + j;
        for (u32 t : kOtherKitTeams)
            for (u32 j : {0u, 1u, 2u, 3u, 4u, 5u, 0x10u}) a[n++] = kit + t * 256 + j;
    }
    // the coach and the manager: one block per supporter id
    for (u32 p = 0; p < 412; p++) a[n++] = 0x1C0000u + p;
    // the caravan: six load sets per map and its characters' animations
    for (u32 set = 0x3FF000u; set <= 0x3FF500u; set += 0x100u)
        for (u32 m = 1; m <= 3; m++) a[n++] = set + m;
    a[n++] = 0x1C00Eu;
    // the championship's players
    for (u32 p = 0; p < 412; p++) a[n++] = 0x18400u + p;
    // the room's tournament and match menus
    a[n++] = 0x50502u;
    a[n++] = 0x50503u;
    // the item shop, scouting and the item box
    a[n++] = 0x50500u;
    a[n++] = 0x50507u;
    a[n++] = 0x5050Du;
    // the room's special training, training journey, manager and coach menus
    for (u32 id : {0x50505u, 0x50506u, 0x50509u, 0x5050Au}) a[n++] = id;
    // the first visits' guide
    a[n++] = 0x2C000u;
    return a;
}();
constexpr int KLV_DISC_MCB_ENTRIES = 4096;  // index entries of "mcb0.bln"
static_assert(klv_disc_mcb_ids.size() <= KLV_DISC_MCB_ENTRIES - 16, "the load cache's index keeps 16 entries free");
