// The club team written into a Wii Remote team record, byte by byte against a hand-written image,
// and read back by team select and by the match setting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/pad_mem.h"
#include "app/savedata.h"
#include "clubroom/clubroom.h"
#include "clubroom/tests/room_program.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSelectQX.h"

namespace {

using clubroomtest::RoomProgram;

class TeamRecord : public RoomProgram {
protected:
    // Members in slots 0, 1 and 3; slot 2 empty.
    static void fixture() {
        SAVEDATA_USR& u = g_Savedata_Usr;
        u.marker = SAVEDATA_USR_MARKER;
        u.length = SAVEDATA_USR_LENGTH;
        std::memset(&u.team, 0, sizeof u.team);
        std::memcpy(u.team_name, "KICKERS", 8);
        u.team.head0 = 1;
        u.team.emblem = 2;
        u.team.formation = 1;
        u.team.manager = 196;
        u.team.coach = 203;
        const u32 ids[4] = {20, 21, 0, 25};
        for (int k = 0; k < 4; k++) {
            if (ids[k] == 0) continue;
            u.team.member[k].player = ids[k];
            u.team.member[k].number = k + 1;
            u.team.member[k].position = 0;
        }
        u.team.member[3].flags = SV_MEMBER_BENCH;
        u.player[20].param[0] = 0x31;
        u.player[21].param[0] = 0x32;
        u.player[25].param[0] = 0x35;
        u.player[25].awake_lv = 1;
        u.wazaset[25][0] = 0x0102;
        Savedata_getPlayeData_KizunaData(20, 25)->level = 300;
        Savedata_getPlayeData_KizunaData(21, 25)->level = 7;
        u.emblem = 2;
        u.item[0] = 4;
        u.item[31] = 1;
    }
};

TEST_F(TeamRecord, ClubTeamAtTheRecordsOffsets) {
    fixture();
    static SAVEDATA_RIM rim;
    std::memset(&rim, 0xEE, sizeof rim);
    SetRimData(&rim, -1);
    struct Bytes {
        int at;
        std::vector<u8> v;
    };
    const Bytes want[] = {
        {8, {0, 0, 0, 18}},
        {12, {'K', 'I', 'C', 'K', 'E', 'R', 'S'}},
        {32, {0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 196, 0, 0, 0, 203}},
        {48, {0, 0, 0, 20, 0, 0, 0, 1}},
        {68, {0, 0, 0, 21, 0, 0, 0, 2}},
        {108, {0, 0, 0, 25, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {368 + 8, {0x31}},                    // entry 0: slot 0
        {448 + 8, {0x32}},                    // entry 1: slot 1
        {528 + 8, {0x35}},                    // entry 2: slot 3, packed after slot 2's gap
        {528 + 36, {0, 0, 0, 1}},
        {528 + 44, {1, 2}},
        {1648, {0, 2}},
        {1650 + 3, {44}},                     // bond of slots 0 and 3: 300 keeps its low byte
        {1650 + 16 + 3, {7}},
        {1650 + 48, {44, 7}},                 // row 3, by slot, not by entry
        {1906, {4}},
        {1906 + 31, {1}},
    };
    u8 image[SAVEDATA_RIM_SIZE] = {};
    for (const Bytes& b : want) std::memcpy(image + b.at, b.v.data(), b.v.size());
    const u8* got = reinterpret_cast<const u8*>(&rim);
    for (u32 i = 8; i < SAVEDATA_RIM_SIZE; i++) EXPECT_EQ(got[i], image[i]) << "byte " << i;
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));

    // team select reads another slot's club team into the same bytes, and plays it
    static SAVEDATA_RIM copy;
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(static_cast<void*>(&g_Savedata.usr[3]), &g_Savedata_Usr, sizeof g_Savedata_Usr);
    TEAMSELECT_QX::copyWiiSavedata(3, &copy);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const u8*>(&copy) + 12, got + 12, SAVEDATA_RIM_SIZE - 12), 0);
    std::memset(static_cast<void*>(&g_Savedata.usr[3]), 0, sizeof(SAVEDATA_USR));
    EXPECT_TRUE(TEAMSELECT_QX::ChkOrgTeam(&rim));
    MatchSetting_SetTeamID(1, &rim);
    EXPECT_EQ(match_setting.team[1].team_id, 2);
    EXPECT_STREQ(match_setting.team[1].team_name, "KICKERS");
}

// A favourite slot exports its own line-up (the user record's favourite block at 0x244 + slot *
// 0x381C), with the user's name, emblem and items.
TEST_F(TeamRecord, FavouriteSlotExportsItsLineUp) {
    fixture();
    u8* usr = reinterpret_cast<u8*>(&g_Savedata_Usr);
    u8* fav = usr + 0x244 + 0x381C;
    std::memset(fav, 0, 336);
    fav[3] = 0;
    fav[7] = 2;                        // formation
    fav[16 + 3] = 25;                  // slot 0: player 25
    static SAVEDATA_RIM rim;
    SetRimData(&rim, 1);
    const u8* got = reinterpret_cast<const u8*>(&rim);
    EXPECT_EQ(got[36 + 3], 2);
    EXPECT_EQ(got[48 + 3], 25);
    EXPECT_EQ(got[68 + 3], 0) << "the favourite has one member";
    EXPECT_EQ(got[368 + 8], 0x35) << "entry 0 is player 25";
    EXPECT_EQ(got[1648 + 1], 2);
    EXPECT_EQ(got[1906], 4);
    EXPECT_TRUE(PADMEM_IsValid(&rim, true));
}

}  // namespace
