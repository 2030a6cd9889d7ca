// The save module on the sample disc's own boot data: a new user made from the real starting
// tables survives a save and a load, the accessors' master tables are those the boot loaded (union
// moves, bond levels, special bond rows, the moves' awakening levels), and a new user's volumes
// are the sound layer's defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/master.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/sound.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"

namespace {

class SavedataBoot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    }
    void SetUp() override {
        app_wk.flag = 0;
        Savedata_InitSavedata();
        Savedata_LoadUsrDataResource();
        Savedata_InitUsrData("NEW", 3);
        Savedata_ReleaseUsrDataResource();
    }
};

// The move ids a user record holds: the move sets and the further move of every player.
int largest_move_held(const SAVEDATA_USR& u) {
    int most = 0;
    for (u32 p = 0; p < SAVEDATA_PLAYERS; p++) {
        for (const auto& w : u.wazaset[p]) most = std::max(most, int(w.get()));
        most = std::max(most, int(u.player[p].waza_ex[0].get()));
    }
    return most;
}

TEST_F(SavedataBoot, ANewUserFromTheBootDataIsSavedAndLoadedAsSound) {
    // the starting move rows were copied, the teams' spirit shots among them
    const int most = largest_move_held(g_Savedata_Usr);
    EXPECT_GE(most, 200) << "the starting move rows hold the spirit shots";
    EXPECT_LT(most, 468) << "above the move flags a record keeps";
    Savedata_UpdateUsr(1);
    // the file's bytes, read back into a fresh image
    std::vector<u8> file(sizeof(SAVEDATA));
    std::memcpy(file.data(), &g_Savedata, file.size());
    Savedata_InitSavedata();
    std::memcpy(&g_Savedata, file.data(), file.size());
    EXPECT_FALSE(Savedata_IsBroken(g_Savedata));
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    Savedata_SetUsr(1);
    EXPECT_EQ(g_Savedata.sys.cur_slot, 1);
    EXPECT_STREQ(g_Savedata_Usr.user_name, "NEW");
    EXPECT_EQ(std::memcmp(&g_Savedata_Usr.wazaset, &g_Savedata.usr[1].wazaset, sizeof g_Savedata_Usr.wazaset), 0);
}

// The same user in a save file that the game itself loads at boot: the load check passes and the
// slot becomes current (the broken-file popup 8 would offer to delete it).
TEST_F(SavedataBoot, TheGameLoadsASaveHoldingANewUser) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("savedata_boot_new_user");
    const fs::path home = dir / "nand/title/00010000/47414d45/data";
    // the strap's picture ends on a press after its first 60 frames; then the popups
    std::ofstream(dir / "yes.txt") << "0 0 - ext nunchuk\n200 0 A\n202 0 -\n650 0 A\n652 0 -\n690 0 A\n692 0 -\n";
    gametest::GameRun r = gametest::runGame(dir, "--trace --no-render --frames 850 --input yes.txt");
    ASSERT_NE(r.out.find("savetask: saved\n"), std::string::npos) << r.out;
    // the file: the image with the new user in slot 0, padded as the game writes it
    Savedata_UpdateUsr(0);
    std::vector<char> file(size_t(fs::file_size(home / "savedata.bin")), 0);
    ASSERT_GE(file.size(), sizeof(SAVEDATA));
    std::memcpy(file.data(), &g_Savedata, sizeof(SAVEDATA));
    std::ofstream(home / "savedata.bin", std::ios::binary).write(file.data(), std::streamsize(file.size()));
    std::ofstream(dir / "on.txt") << "200 0 A\n202 0 -\n";
    r = gametest::runGame(dir, "--trace --no-render --frames 650 --input on.txt");
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("savetask: slot 0 current\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("savetask: popup 8\n"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

// A new user starts with the club room's first initial team (team 1's players with its staff):
// the last five on the bench, the first marked, and favourites named in Shift-JIS from the
// initial teams 0, 1 and 2 (the disc holds three).
TEST_F(SavedataBoot, ANewUserStartsWithTheRoomsFirstTeamAndThreeFavourites) {
    const SV_TEAM_INFO& t = g_Savedata_Usr.team;
    EXPECT_EQ(t.coach.get(), 201);
    EXPECT_EQ(t.manager.get(), 198);
    for (int m = 0; m < 16; m++) EXPECT_EQ(t.member[m].player.get(), u32(m + 1)) << m;
    EXPECT_EQ(t.member[0].flags.get() & 0x8, 0x8);
    for (int m = 0; m < 16; m++) EXPECT_EQ((t.member[m].flags.get() & SV_MEMBER_BENCH) != 0, m >= 11) << m;
    const char* const names[3] = {"\x82\xa8\x82\xab\x82\xc9\x82\xa2\x82\xe8\x82\x50",
                                  "\x82\xa8\x82\xab\x82\xc9\x82\xa2\x82\xe8\x82\x51",
                                  "\x82\xa8\x82\xab\x82\xc9\x82\xa2\x82\xe8\x82\x52"};
    for (int i = 0; i < 3; i++) {
        const SV_FAVORITE& f = g_Savedata_Usr.favorite[i];
        EXPECT_STREQ(f.name, names[i]) << i;
        EXPECT_EQ(f.data.team.member[1].player.get(), u32(16 * i + 2)) << "initial team " << i;
        EXPECT_EQ(std::memcmp(f.data.wazaset, g_Savedata_Usr.wazaset, sizeof f.data.wazaset), 0) << "moves copied";
    }
}

// A team's union move as the disc defines it: the move and one partner it names.
struct Union {
    int move = 0, partner = 0;
};
Union team_union(int team) {
    Union u;
    const TEAM_DEF* d = getTeamDef(team, 0);
    for (int k = 0; d && k < 16 && d->member[k].ply_id != 0; k++)
        if (d->member[k].union_waza != 0) u.move = d->member[k].union_waza;
    if (u.move > 0 && u.move < app_wk.waza_tbl2_num) u.partner = s16(get_be16(app_wk.waza_tbl2 + 140 * u.move + 26));
    return u;
}

// A new club starts with points enough to scout a player of the cheapest price and buy from the
// shop's first goods, as its first visits offer.
TEST_F(SavedataBoot, ANewClubStartsWithPointsToScoutAndShop) {
    int cheapest = 1 << 30;
    for (int id = 1; id <= 411; id++)
        if (ChkPlyIDEnableScout(id)) cheapest = std::min(cheapest, int(GetPlayerDefMaster(id)->scout_price.get()));
    ASSERT_LT(cheapest, 1 << 30) << "scoutable players";
    EXPECT_GE(Savedata_GetVelkorPoint(), cheapest + 200);
}

TEST_F(SavedataBoot, AUnionMoveIsEnabledWhenItsPartnerJoins) {
    const Union u = team_union(2);  // a new save starts with team 1's players
    ASSERT_GT(u.move, 0);
    ASSERT_GT(u.partner, 0);
    ASSERT_FALSE(Savedata_ChkPlayerFlag(u.partner, 2)) << "the partner is not in the starting team";
    EXPECT_FALSE(Savedata_ChkWazaEnableFlag(u.move));
    Savedata_SetPlayerFlag(u.partner, 2, true);
    EXPECT_TRUE(Savedata_ChkWazaEnableFlag(u.move));
}

// A key player of team 1 and a team-mate outside any character list.
struct Pair {
    int key = 0, mate = 0;
};
Pair side0_pair() {
    PLYDEFLoad_Team(0, 1, 0);
    Pair pr;
    const PLAYER_DEF* list = PlyDefSideList(0);
    for (int k = 0; k < 11; k++) {
        const int id = list[k].ply_id;
        if (GetPLYIDToListID(id, 2) != 0) continue;
        if ((list[k].flags & PLYDEF_KEYMAN) && pr.key == 0) pr.key = id;
        else if (!(list[k].flags & PLYDEF_KEYMAN) && pr.mate == 0) pr.mate = id;
    }
    return pr;
}

TEST_F(SavedataBoot, BondsClimbTheBootLevelsAndReachTheSpecialRows) {
    const Pair pr = side0_pair();
    ASSERT_GT(pr.key, 0);
    ASSERT_GT(pr.mate, 0);
    SAVEDATA_KIZUNA* e = Savedata_getPlayeData_KizunaData(pr.key, pr.mate);
    ASSERT_EQ(e->level, 0);
    // a few events of a match (6 points each) take a new pair over its first level
    int events = 0;
    u32 up[13] = {};
    while (e->level == 0 && events < 10) {
        Savedata_AddKizuna(pr.key, pr.mate, 6, up, nullptr);
        events++;
    }
    EXPECT_GE(e->level, 1) << "after " << events << " events";
    EXPECT_LE(events, 5);
    EXPECT_TRUE(up[pr.key / 32] & (1u << (pr.key % 32)));
    EXPECT_TRUE(up[pr.mate / 32] & (1u << (pr.mate % 32)));
    // the full 7,000 points climb every level, and the key player's bonus row fires on the way
    u32 sp[13] = {};
    Savedata_AddKizuna(pr.key, pr.mate, 7000, nullptr, sp);
    EXPECT_EQ(e->level, 100);
    EXPECT_EQ(e->point, 7000);
    EXPECT_TRUE(sp[pr.key / 32] & (1u << (pr.key % 32)));
    EXPECT_TRUE(sp[pr.mate / 32] & (1u << (pr.mate % 32)));
    // the bond table's levels rise with the points, and every compatibility reaches level 100
    const u8* lv = app_wk.kizuna_level;
    ASSERT_NE(lv, nullptr);
    for (int col = 0; col < 3; col++)
        for (int l = 2; l < 100; l++) {
            EXPECT_GT(s16(get_be16(lv + 6 * l + 2 * col)), s16(get_be16(lv + 6 * (l - 1) + 2 * col))) << l;
            EXPECT_LE(s16(get_be16(lv + 6 * l + 2 * col)), 7000) << l;
        }
}

TEST_F(SavedataBoot, AwakenedMovesAnswerTheirLevels) {
    // the union shooter of team 1 has three shoot moves and leads the union move
    const TEAM_DEF* d = getTeamDef(1, 0);
    ASSERT_NE(d, nullptr);
    int shooter = 0;
    for (int k = 0; k < 16 && d->member[k].ply_id != 0; k++)
        if (d->member[k].union_waza != 0) shooter = d->member[k].ply_id;
    const PLAYER_DEF* p = GetPlayerDefMaster(shooter);
    ASSERT_NE(p, nullptr);
    const int first = p->waza[0][0], second = p->waza[0][1], third = p->waza[0][2], unionMove = p->union_waza;
    ASSERT_TRUE(first && second && third && unionMove);
    struct Case {
        int move, level;
        bool awake;
    } cases[] = {
        {first, 0, false},  {first, 1, true},      {second, 1, false},   {second, 2, true},
        {third, 2, false},  {third, 3, true},      {unionMove, 2, false}, {unionMove, 3, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isWazaAwakeLevel(c.level, shooter, c.move), c.awake) << c.move << " at " << c.level;
    // a player without moves has no row: level 2 for every move
    EXPECT_FALSE(isWazaAwakeLevel(1, 0, first));
    EXPECT_TRUE(isWazaAwakeLevel(2, 0, first));
}

TEST_F(SavedataBoot, ANewUsersVolumesAreTheSoundLayersDefaults) {
    EXPECT_NE(SNDGetParam(4), SNDGetParam(7)) << "the voice and effect defaults differ, so a swap shows";
    SNDSetDefVolume();
    const u16 bgm = klvwk.volume[KLV_VOL_BGM], se = klvwk.volume[KLV_VOL_SE], voice = klvwk.volume[KLV_VOL_VCE];
    klvwk.volume[KLV_VOL_SE] = klvwk.volume[KLV_VOL_VCE] = 1;
    Savedata_InitSetting(true);
    EXPECT_EQ(g_Savedata_Usr.vol_bgm, bgm);
    EXPECT_EQ(g_Savedata_Usr.vol_se, se);
    EXPECT_EQ(g_Savedata_Usr.vol_voice, voice);
    EXPECT_EQ(klvwk.volume[KLV_VOL_SE], se);
    EXPECT_EQ(klvwk.volume[KLV_VOL_VCE], voice);
    // a slot that cannot be made current falls back on the same defaults
    klvwk.volume[KLV_VOL_SE] = klvwk.volume[KLV_VOL_VCE] = 1;
    Savedata_SetUsr(3);
    EXPECT_EQ(klvwk.volume[KLV_VOL_SE], se);
    EXPECT_EQ(klvwk.volume[KLV_VOL_VCE], voice);
}

}  // namespace
