// Save image and user record: byte layout against hand-written bytes, a new user's values, the
// damaged-image rules, the accessors and the autosave's request bits and snapshot.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <vector>
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/savetask.h"
#include "app/work.h"
#include "library/klv_work.h"

namespace {

const u8* bytes(const void* p) { return static_cast<const u8*>(p); }

// The game parameter block with word 1798 (starting points) and the bonus rows.
std::vector<u8> g_param;
void set_param(int word, s32 v) {
    if (g_param.size() < size_t(word + 1) * 4) g_param.resize(size_t(word + 1) * 4);
    be<s32> b(v);
    std::memcpy(g_param.data() + word * 4, &b, 4);
    app_wk.game_param = g_param.data();
    app_wk.game_param_num = s32(g_param.size() / 4);
}

class SavedataTest : public testing::Test {
protected:
    void SetUp() override {
        g_param.clear();
        set_param(1798, 1500);
        app_wk.flag = 0;
        g_SvMaster = SAVEDATA_MASTER{};
        Savedata_InitSavedata();
    }
    void TearDown() override {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.flag = 0;
        g_SvMaster = SAVEDATA_MASTER{};
    }
};

TEST_F(SavedataTest, FreshImageAndUserRecordBytes) {
    // system block: version 0x27, length 9,608, current slot 0, nickname face 35
    const u8 sys_head[] = {0, 0, 0, 0x27, 0, 0, 0x25, 0x88, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes(&g_Savedata), sys_head, sizeof sys_head), 0);
    const u8 face[] = {0x00, 0x23};
    EXPECT_EQ(std::memcmp(bytes(&g_Savedata) + 0x1EA, face, 2), 0);
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(get_be32(bytes(&g_Savedata) + 9616 + s * 427336), 0u) << s;
        EXPECT_FALSE(Savedata_IsSavedataUse(s));
    }

    Savedata_InitUsrData("ABC", 7);
    const u8* u = bytes(&g_Savedata_Usr);
    const u8 head[] = {0, 0, 0, 0x48, 0x00, 0x06, 0x85, 0x40};
    EXPECT_EQ(std::memcmp(u, head, sizeof head), 0);
    const u8 points[] = {0x00, 0x00, 0x05, 0xDC};  // 1,500 from parameter word 1798
    EXPECT_EQ(std::memcmp(u + 0x1DC, points, 4), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(u + 0x200), "ABC");
    const u8 words228[] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(u + 0x228, words228, 8), 0);
    const u8 face_icon[] = {0x00, 0x07};
    EXPECT_EQ(std::memcmp(u + 0x67764, face_icon, 2), 0);
    const u8 options[] = {0x00, 0x01, 0x01, 0x5F, 0x01, 0x00};  // rumble on, option bits, 1, 0
    EXPECT_EQ(std::memcmp(u + 0x67772, options, sizeof options), 0);
    const u8 rules[] = {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(u + 0x6777A, rules, sizeof rules), 0);
    EXPECT_EQ(u[0x6778C], 0x0E);
    // starting unlocks: teams 50-72 but 67, stadiums 82-102 but 100, supporters in word 101
    EXPECT_TRUE(Savedata_ChkFlag(50) && Savedata_ChkFlag(72) && !Savedata_ChkFlag(67));
    EXPECT_TRUE(Savedata_ChkFlag(82) && !Savedata_ChkFlag(100) && Savedata_ChkFlag(102));
    EXPECT_EQ(get_be32(u + 0x1C + 101 * 4) & 0x1C060000u, 0x1C060000u);
    EXPECT_TRUE(Savedata_IsEnableSupporter(278));

    // the points of a new user are capped
    set_param(1798, 200000000);
    Savedata_InitUsrData(nullptr, 0);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 99999999);
}

// The club team, the three favourites and the away-training slots of a user slot, written as bytes.
TEST_F(SavedataTest, TeamBlockFavouritesAndTrainingSlotsBytes) {
    static SAVEDATA_USR usr;
    std::memset(&usr, 0, sizeof usr);
    u8* u = reinterpret_cast<u8*>(&usr);
    // club team at 0x63F5C: first word, formation 3, manager 277, coach 281, member 1 = 208 on the
    // bench with kicker bit 4 and the key bit; player 208's first move at 0x640AC + 208 * 34
    const u8 head[] = {0, 1, 0, 14, 0, 0, 0, 3, 0, 0, 1, 0x15, 0, 0, 1, 0x19};
    std::memcpy(u + 0x63F5C, head, sizeof head);
    const u8 member[] = {0, 0, 0, 208, 0, 0, 0, 7, 0, 0, 0, 34, 0, 0, 0, 2, 0, 0, 0x20, 0x11};
    std::memcpy(u + 0x63F5C + 16 + 20, member, sizeof member);
    put_be16(u + 0x640AC + 208 * 34, 55);
    EXPECT_EQ(usr.team.head0, 1);
    EXPECT_EQ(usr.team.emblem, 14);
    EXPECT_EQ(usr.team.formation, 3);
    EXPECT_EQ(usr.team.manager, 277);
    EXPECT_EQ(usr.team.coach, 281);
    const SV_TEAM_MEMBER& m = usr.team.member[1];
    EXPECT_EQ(m.player, 208u);
    EXPECT_EQ(m.number, 7);
    EXPECT_EQ(m.position, 34);
    EXPECT_EQ(m.body, 2);
    EXPECT_EQ(m.flags, SV_MEMBER_KEY | 0x10 | SV_MEMBER_BENCH);
    EXPECT_EQ(usr.wazaset[208][0], 55);

    // favourite n at 560 + n * 14364: the name, then the team block (team, then move settings)
    const u32 fav2 = 560 + 2 * 14364;
    std::memcpy(u + fav2, "ABC", 4);
    put_be32(u + fav2 + 20 + 12, 281);                         // coach
    put_be32(u + fav2 + 20 + 16 + 20 * 15, 301);               // member 15
    put_be16(u + fav2 + 20 + 336 + (301 * 17 + 16) * 2, 12);   // player 301's union move
    EXPECT_STREQ(usr.favorite[2].name, "ABC");
    EXPECT_EQ(usr.favorite[2].data.team.coach, 281);
    EXPECT_EQ(usr.favorite[2].data.team.member[15].player, 301u);
    EXPECT_EQ(usr.favorite[2].data.wazaset[301][16], 12);
    EXPECT_EQ(reinterpret_cast<u8*>(&usr.favorite[3 - 1] + 1), u + 0xAA84) << "the favourites end 4 bytes before the training slots";

    // away-training slot 4 at 0xAA88 + 4 * 96: the state, member ids from byte 12
    put_be32(u + 0xAA88 + 4 * 96, 3);
    put_be32(u + 0xAA88 + 4 * 96 + 12 + 4 * 5, 208);
    EXPECT_EQ(usr.syugyo[4].state, 3);
    EXPECT_EQ(usr.syugyo[4].member[5], 208);
}

// A favourite's member or move out of range makes the image damaged, as the club team's do.
TEST_F(SavedataTest, DamagedFavouriteIsRecognised) {
    static SAVEDATA img;
    std::memcpy(&img, &g_Savedata, sizeof img);
    img.usr[1].marker = SAVEDATA_USR_MARKER;
    EXPECT_FALSE(Savedata_IsBroken(img));
    img.usr[1].favorite[1].data.team.member[2].player = 412;
    EXPECT_TRUE(Savedata_IsBroken(img));
    img.usr[1].favorite[1].data.team.member[2].player = 411;
    img.usr[1].favorite[0].data.wazaset[9][3] = 0x7FFF;
    EXPECT_TRUE(Savedata_IsBroken(img));
}

TEST_F(SavedataTest, SlotsAreStoredDatedAndMadeCurrentOnlyWhenWhole) {
    Savedata_InitUsrData("P1", 1);
    Savedata_SetVelkorPoint(42);
    Savedata_UpdateUsr(2);
    EXPECT_TRUE(Savedata_IsSavedataUse(2));
    int y = 0, mo = 0, d = 0, h = -1, mi = -1;
    Savedata_GetSavedata_Date(2, &y, &mo, &d, &h, &mi);
    EXPECT_GE(y, 2000);
    EXPECT_GE(mo, 1);
    EXPECT_LE(mo, 12);
    Savedata_SetVelkorPoint(0);
    Savedata_SetUsr(2);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 42);
    EXPECT_EQ(g_Savedata.sys.cur_slot, 2);
    // a marker without the right length word is listed but never made current
    g_Savedata.usr[1] = g_Savedata.usr[2];
    g_Savedata.usr[1].length = 427312;
    g_Savedata.usr[1].point = 7;
    EXPECT_TRUE(Savedata_IsSavedataUse(1));
    Savedata_SetUsr(1);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 42);
    EXPECT_EQ(g_Savedata.sys.cur_slot, 2);
    // play time caps
    g_Savedata.usr[2].play_hour = 5000;
    g_Savedata.usr[2].play_unit = 200 * SAVEDATA_PLAYTIME_MINUTE;
    int hours, minutes;
    Savedata_GetSavedata_PlayTime(2, &hours, &minutes);
    EXPECT_EQ(hours, 999);
    EXPECT_EQ(minutes, 59);
    // without saving no slot is in use
    app_wk.flag |= 0x8000;
    EXPECT_FALSE(Savedata_IsSavedataUse(2));
}

TEST_F(SavedataTest, DamagedImagesAreRecognised) {
    Savedata_InitUsrData("P", 0);
    Savedata_UpdateUsr(0);
    EXPECT_FALSE(Savedata_IsBroken(g_Savedata));
    struct Case {
        const char* what;
        void (*spoil)(SAVEDATA&);
    } cases[] = {
        {"version", [](SAVEDATA& s) { s.sys.version = 0x26; }},
        {"marker", [](SAVEDATA& s) { s.usr[3].marker = 0x49; }},
        {"current slot", [](SAVEDATA& s) { s.sys.cur_slot = 4; }},
        {"negative slot", [](SAVEDATA& s) { s.sys.cur_slot = -1; }},
        {"team member id", [](SAVEDATA& s) { s.usr[0].team.member[3].player = 412; }},
        {"move id", [](SAVEDATA& s) { s.usr[0].wazaset[10][2] = 468; }},
        {"extra move id", [](SAVEDATA& s) { s.usr[0].player[5].waza_ex[0] = -3; }},
    };
    static SAVEDATA copy;
    for (const Case& c : cases) {
        copy = g_Savedata;
        c.spoil(copy);
        EXPECT_TRUE(Savedata_IsBroken(copy)) << c.what;
    }
    // an empty slot's contents are not looked at
    copy = g_Savedata;
    copy.usr[1].team.member[0].player = 9999;
    EXPECT_FALSE(Savedata_IsBroken(copy));
}

TEST_F(SavedataTest, FlagFamiliesShareOneArray) {
    Savedata_InitUsrData(nullptr, 0);
    struct Case {
        void (*set)();
        int flag;
    } cases[] = {
        {[] { Savedata_SetPlayerFlag(10, 0, true); }, 113},
        {[] { Savedata_SetPlayerFlag(10, 2, true); }, 10 + 2 * 416 + 103},
        {[] { Savedata_SetItemFlag(3, 1, true); }, 3 + 32 + 1771},
        {[] { Savedata_SetUniformFlag(5, 1, true); }, 1881 + 5},
        {[] { Savedata_SetWazaEnableFlag(407, true); }, 2523},
        {[] { Savedata_SetWazaZukanNotNewFlag(1, true); }, 2617},
        {[] { Savedata_SetWazaGetFlag(129, true); }, 3245},
    };
    for (const Case& c : cases) {
        std::memset(g_Savedata_Usr.flags, 0, sizeof g_Savedata_Usr.flags);
        c.set();
        EXPECT_TRUE(Savedata_ChkFlag(c.flag)) << c.flag;
        // flag n is bit n % 32 of big-endian word n / 32
        const u8* w = bytes(&g_Savedata_Usr) + 0x1C + (c.flag / 32) * 4;
        EXPECT_EQ(get_be32(w), 1u << (c.flag % 32)) << c.flag;
    }
    // the obtained flag of move 129 is supporter 201's flag
    std::memset(g_Savedata_Usr.flags, 0, sizeof g_Savedata_Usr.flags);
    Savedata_SetWazaGetFlag(129, true);
    EXPECT_TRUE(Savedata_IsEnableSupporter(201));
    EXPECT_EQ(Savedata_GetSupporterFlag(204), -1);
    for (int n = 0; n < 3584; n++) Savedata_SetFlag(n, true);
    EXPECT_FALSE(Savedata_IsEnableSupporter(204));
}

TEST_F(SavedataTest, UniformsByTeam) {
    struct Case {
        int team, kind;
        bool setFirst, want;
        int emblem;
    } cases[] = {
        {14, 2, false, false, 3}, {14, 2, true, true, 3}, {58, 0, true, true, 1},
        {86, 0, false, true, 1},   // uniform -1 needs no flag
        {0, 0, true, false, 0},    // not a team
        {120, 0, true, false, 0},  // beyond the ids
        {70, 1, true, false, 0},   // not in the table
    };
    for (const Case& c : cases) {
        std::memset(g_Savedata_Usr.flags, 0, sizeof g_Savedata_Usr.flags);
        if (c.setFirst) Savedata_SetUniformFlagFromTeamID(c.team, c.kind, true);
        EXPECT_EQ(Savedata_ChkUniformFlagFromTeamID(c.team, c.kind), c.want) << c.team;
        EXPECT_EQ(Savedata_ChkExistUniformEmblem(c.team), c.emblem) << c.team;
    }
}

// A new club owns team 14's uniform (and team 60's, which is the same) and the outfits that need
// no unlocking; every other team's is to be bought or won.
TEST_F(SavedataTest, ANewClubOwnsTheStartingUniformOnly) {
    std::memset(g_Savedata_Usr.flags, 0, sizeof g_Savedata_Usr.flags);
    Savedata_InitFlagSaveData(g_Savedata_Usr.team);
    const std::set<int> owned = {14, 60, 81, 82, 83, 84, 86, 93, 94};
    for (int t = 1; t <= 119; t++) EXPECT_EQ(Savedata_ChkUniformFlagFromTeamID(t, 2), owned.count(t) == 1) << "team " << t;
    // won or bought: team 8's uniform is the classic one of team 58 too
    Savedata_SetUniformFlagFromTeamID(8, 2, true);
    EXPECT_TRUE(Savedata_ChkUniformFlagFromTeamID(58, 2));
    EXPECT_FALSE(Savedata_ChkUniformFlagFromTeamID(1, 2));
}

TEST_F(SavedataTest, PointsItemsAndCaps) {
    Savedata_SetVelkorPoint(123456789);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 99999999);
    Savedata_SetVelkorPoint(10);
    Savedata_SubVelkorPoint(25);
    EXPECT_EQ(Savedata_GetVelkorPoint(), -15);  // not floored
    Savedata_SubVelkorPoint(-200000000);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 99999999);
    Savedata_SetItemNum(4, 150);
    EXPECT_EQ(Savedata_GetItemNum(4), 99);
    Savedata_SetItemNum(4, -3);
    EXPECT_EQ(Savedata_GetItemNum(4), -3);
    Savedata_SetItemNum(40, 5);  // no such item kind
    EXPECT_EQ(Savedata_GetItemNum(40), 0);
    Savedata_SetItemNum(26, 1);
    EXPECT_TRUE(Savedata_IsOwnedMisanga());
    EXPECT_FALSE(Savedata_IsBouquet());
    Savedata_SetCaravanMapClear(9);
    EXPECT_EQ(g_Savedata_Usr.work_67788.map_clear, 0);
    EXPECT_FALSE(Savedata_IsCaravanMapClear(9));
    Savedata_SetCaravanMapClear(66);  // map mod 64
    EXPECT_TRUE(Savedata_IsCaravanMapClear(2));

    // the earlier-title bonus: points, then (item, count) pairs up to an item outside 0-31
    set_param(1860, 500);
    set_param(1861, 3);
    set_param(1862, 98);
    set_param(1863, 5);
    set_param(1864, 2);
    set_param(1865, 40);
    set_param(1866, 7);
    Savedata_InitUsrData(nullptr, 0);
    Savedata_SetItemNum(3, 4);
    long before = Savedata_GetVelkorPoint();
    Savedata_GetBonus(3, 4);
    EXPECT_EQ(Savedata_GetVelkorPoint(), before + 500);
    EXPECT_EQ(Savedata_GetItemNum(3), 99);
    EXPECT_EQ(Savedata_GetItemNum(5), 2);
    Savedata_GetBonus(3, 1);  // slot 1 is not in use: nothing
    EXPECT_EQ(g_Savedata.usr[1].point, 0);
}

TEST_F(SavedataTest, BondIndexAndLevelClimb) {
    struct Idx {
        int a, b, want;
    } idx[] = {{0, 0, 0}, {5, 5, 5 + 5 * 6 / 2}, {2, 7, 2 + 7 * 8 / 2}, {7, 2, 2 + 7 * 8 / 2}, {411, 411, 411 + 411 * 412 / 2}};
    for (const Idx& c : idx) EXPECT_EQ(Savedata_getPlayeData_KizunaIndex(c.a, c.b), c.want) << c.a << "," << c.b;
    EXPECT_EQ(Savedata_getPlayeData_KizunaIndex(411, 411), 85077) << "the last entry of the table";

    // every level threshold at most 7,000: one call climbs from 40 to 100
    // the tables as the disc stores them: big-endian; side 0's list holds 328-byte definitions
    static be<s16> level[101 * 3];
    for (int i = 0; i < 101 * 3; i++) level[i] = s16(100 + i);
    static u8 side0[16 * 328];
    put_be32(side0, 11);
    put_be32(side0 + 328, 12);
    static u8 groupOf[412];
    static be<s16> groups[2 * 24];
    groupOf[11] = 1;
    struct Case {
        int col;  // which of the 50/75/100 columns of group 1 is set; 0 none
        bool special;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        std::memset(groups, 0, sizeof groups);
        if (c.col) groups[24 + 4 * 2 + c.col] = 1;  // entry 2 of group 1
        g_SvMaster.kizuna_level = reinterpret_cast<const u8*>(level);
        g_SvMaster.kizuna_level_num = 101;
        g_SvMaster.side0 = side0;
        g_SvMaster.special_group_of = groupOf;
        g_SvMaster.special_group_of_num = 412;
        g_SvMaster.special_groups = reinterpret_cast<const u8*>(groups);
        g_SvMaster.special_group_num = 2;
        SAVEDATA_KIZUNA* e = Savedata_getPlayeData_KizunaData(11, 12);
        e->level = 40;
        e->point = 7000;
        u32 up[13] = {}, sp[13] = {};
        Savedata_AddKizuna(11, 12, 10, up, sp);
        EXPECT_EQ(e->level, 100);
        EXPECT_EQ(e->point, 7000);
        EXPECT_EQ(up[0], (1u << 11) | (1u << 12));
        EXPECT_EQ(sp[0], c.special ? (1u << 11) | (1u << 12) : 0u) << c.col;
    }
    // a threshold stops the climb; a level of 100 is left alone
    level[45 * 3] = 8000;
    SAVEDATA_KIZUNA* e = Savedata_getPlayeData_KizunaData(3, 3);
    e->level = 40;
    e->point = 6990;
    u32 up[13] = {};
    Savedata_AddKizuna(3, 3, 100, up, nullptr);
    EXPECT_EQ(e->level, 45);
    EXPECT_EQ(e->point, 7000);
    EXPECT_EQ(up[0], 1u << 3);
    e->level = 100;
    e->point = 5;
    Savedata_AddKizuna(3, 3, 100, nullptr, nullptr);
    EXPECT_EQ(e->point, 5);
}

TEST_F(SavedataTest, AutosaveRequestsSnapshotAndPlayTime) {
    Savedata_InitUsrData(nullptr, 0);
    struct Step {
        u32 flags;        // app_wk flags before the request
        void (*change)(); // what changes first
        bool pending;     // pending after the request
    } steps[] = {
        {0x4000, [] { Savedata_SetVelkorPoint(5); }, true},
        {0x4000, [] {}, false},                                          // nothing changed since
        {0x4000, [] { g_Savedata_Usr.play_unit = 777; }, false},          // play time only
        {0x4000, [] { g_Savedata.sys.bonus_mask = 1; }, true},            // the system block
        {0x4000 | 0x8000, [] { Savedata_SetVelkorPoint(9); }, false},    // without saving
        {0, [] { Savedata_SetVelkorPoint(10); }, false},                 // not allowed
    };
    for (const Step& s : steps) {
        app_wk.flag = s.flags;
        s.change();
        Savedata_ReqAutosave();
        EXPECT_EQ((app_wk.flag & 0x10000) != 0, s.pending) << s.flags;
    }
    EXPECT_EQ(g_Savedata_Usr.play_unit, 777u) << "the play time is put back after the comparison";

    // a failed autosave writes again at the next request, even with nothing changed
    app_wk.flag = 0x4000;
    Savedata_ReqAutosave();
    app_wk.flag &= ~0x10000u;
    Savedata_MarkAutosaveFailed();
    Savedata_ReqAutosave();
    EXPECT_TRUE(app_wk.flag & 0x10000);

    // a pending request is dropped when the autosave is not allowed
    app_wk.flag = 0x10000;
    Savedata_ExecAutosave();
    EXPECT_FALSE(app_wk.flag & 0x10000);

    // play time: hours roll over, then stay at 999 with the units full
    klvwk.frame_step = 32;
    g_Savedata_Usr.play_hour = 3;
    g_Savedata_Usr.play_unit = SAVEDATA_PLAYTIME_HOUR - 10;
    Savedata_ExecAutosave();
    EXPECT_EQ(g_Savedata_Usr.play_hour, 4u);
    EXPECT_EQ(g_Savedata_Usr.play_unit, 22u);
    g_Savedata_Usr.play_hour = 999;
    g_Savedata_Usr.play_unit = SAVEDATA_PLAYTIME_HOUR;
    Savedata_ExecAutosave();
    EXPECT_EQ(g_Savedata_Usr.play_hour, 999u);
    EXPECT_EQ(g_Savedata_Usr.play_unit, SAVEDATA_PLAYTIME_HOUR);
}

}  // namespace

namespace {

// Corrupted files: whatever an image holds, the load check either refuses it or every value the
// game then uses as an index stays inside its table (the sanitizer build watches the accesses).
TEST_F(SavedataTest, CorruptedImagesAreRefusedOrSafeToUse) {
    Savedata_InitUsrData("P", 0);
    for (int s = 0; s < 4; s += 2) Savedata_UpdateUsr(s);
    static SAVEDATA good;
    good = g_Savedata;
    u32 seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 300; round++) {
        g_Savedata = good;
        u8* img = reinterpret_cast<u8*>(&g_Savedata);
        int flips = 1 + int(rnd() % 8);
        for (int i = 0; i < flips; i++) {
            // mostly the fields with meaning: the system block head, slot heads, teams, move sets
            static const u32 kHot[] = {0, 12, 9616, 9616 + 0x63F5C + 16, 9616 + 0x640AC, 9616 + 0xAD74 + 0x2C};
            u32 at = rnd() % 2 ? kHot[rnd() % 6] + rnd() % 64 : rnd() % SAVEDATA_SIZE;
            img[at] = u8(rnd());
        }
        if (Savedata_IsBroken(g_Savedata)) {
            refused++;
            continue;
        }
        int slot = g_Savedata.sys.cur_slot;
        Savedata_SetUsr(slot);
        for (int p = 0; p < 412; p++) Savedata_SetWazaEnableFlag_PlyID(p);
        Savedata_InitFlagSaveData(g_Savedata_Usr.team);
        Savedata_ChangePlayerCondition();
        Savedata_GetSavedata_PlayTime(slot, nullptr, nullptr);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 300);
}

}  // namespace
