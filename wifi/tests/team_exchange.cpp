// The team each console sends the other: the team block's bytes as laid out (checked against
// hand-written bytes, so writer and reader cannot agree on a wrong layout), the local bytes that
// never travel, and a received team checked against the master data before it replaces a side.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"

namespace {

// A team with a value in every field the block carries.
MATCH_SETTING_TEAM sample_team() {
    // The multi-byte values have differing bytes, so a wrong byte order shows: coach_id 0x0102
    // must travel as 01 02, and manager_id -2 as FF FE. The value-initialised record leaves the
    // rest zero, which the expected bytes below rely on.
    MATCH_SETTING_TEAM t{};
    t.team_id = 5;
    t.base_team_id = 6;
    t.formation = 7;
    t.uniform = 1;
    t.coach_id = 0x0102;
    t.manager_id = -2;
    t.keyman[0] = 0x0304;
    t.keyman[1] = 0x0506;
    t.team_point_bonus = 0x0A0B0C0D;
    t.team_variant = 2;
    std::strcpy(t.team_name, "KENTA");
    // First and last elements are set to pin an array's start and length. With item_num[0] at byte
    // 49 and item_num[31] at 49 + 31 = 80, the saved counts start at 81, so item_num_saved[1] is
    // byte 82.
    t.item_num[0] = 9;
    t.item_num[31] = 8;
    t.item_num_saved[1] = 4;
    t.item_use_limit = 3;
    t.item_use_count = 1;
    t.item_use[0] = {0x0011, 0x0022, 0x0033, 1};
    t.item_spent_count = 2;
    t.item_spent[7] = 0x7777;
    t.team_item_flags = 0x81;
    t.saved_team = 1;
    MATCH_SETTING_PLAYER& p = t.player[0];
    p.ply_id = 0x0123;
    p.number = 10;
    p.position = 0x11223344;
    p.flags = 0x80000001u;
    // 30494 is 0x771E, so the four bytes at offset 24 of the player record read 00 00 77 1E.
    p.face_tex = 30494;
    p.waza[0][0] = 0x0201;
    p.waza[3][3] = 0x0303;
    p.union_waza = 0x0404;
    p.param_base[0][0] = 0x55;
    p.param_base[6][1] = 0x66;
    p.param_ext[2] = 0x77;
    p.item_delta[0] = -1;
    p.gp = 0x0A0B;
    p.param[5] = 12;
    p.item_flags = 0x42;
    p.kizuna[15] = 3;
    p.waza_saved[16] = 0x1234;
    t.player[15].ply_id = 0x0199;
    return t;
}

TEST(TeamBlock, FieldsSitAtTheirBytesAndTheLocalBytesStayHome) {
    const MATCH_SETTING_TEAM t = sample_team();
    // The 0xEE filling makes a byte the writer skips visible, as an untouched byte would not read
    // as the zero expected for an empty field.
    std::vector<u8> out(TEAM_BLOCK_SIZE, 0xEE);
    TeamBlock_Write(t, out.data());
    struct At {
        int offset;
        std::vector<u8> bytes;
    };
    // Player records are 176 bytes each and start at byte 412, so the last of the sixteen starts
    // at 412 + 15 * 176 = 3052. Checking its id there pins the record size.
    const int p0 = 412, p15 = 412 + 15 * 176;
    // Offsets follow from the element sizes. Item uses take 8 bytes each from byte 116, so 32 of
    // them end at 372, where the spent count sits. Spent items are 2 bytes each from 374, which
    // puts item_spent[7] at 374 + 14 = 388. The eight zeros at offset 88 of a player stand where
    // the local pointers would be.
    const At expected[] = {
        {0, {5, 6, 7, 1, 0x01, 0x02, 0xFF, 0xFE, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0B, 0x0C, 0x0D, 2}},
        {17, {'K', 'E', 'N', 'T', 'A', 0}},
        {49, {9}}, {80, {8}}, {82, {4}},
        {113, {3, 1, 0, 0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 1, 0}},
        {372, {0x00, 0x02}}, {388, {0x77, 0x77, 0x81, 1}},
        {p0, {0x01, 0x23, 0x00, 0x0A, 0x11, 0x22, 0x33, 0x44}},
        {p0 + 16, {0x80, 0x00, 0x00, 0x01}},
        {p0 + 24, {0x00, 0x00, 0x77, 0x1E}},
        {p0 + 32, {0x02, 0x01}}, {p0 + 62, {0x03, 0x03, 0x04, 0x04, 0x55}},
        {p0 + 79, {0x66, 0, 0, 0x77}},
        {p0 + 88, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}},
        {p0 + 108, {0x0A, 0x0B}}, {p0 + 117, {12, 0x42}},
        {p0 + 137, {3}}, {p0 + 170, {0x12, 0x34, 0, 0, 0, 0}},
        {p15, {0x01, 0x99}},
    };
    for (const At& a : expected)
        for (size_t i = 0; i < a.bytes.size(); i++) EXPECT_EQ(out[a.offset + i], a.bytes[i]) << "byte " << a.offset + i;

    // Read back over a record whose local bytes (the prepared fused forms) are set.
    MATCH_SETTING_TEAM back{};
    PLAYER_DEF form{};
    // This pointer means something on this console alone, so reading a peer's block must leave it
    // standing.
    back.player[0].corv_def[0] = &form;
    out[p0 + 88] = 0xAB;  // whatever a peer puts there is not taken
    TeamBlock_Read(out.data(), &back);
    EXPECT_EQ(back.player[0].corv_def[0], &form);
    EXPECT_EQ(back.player[0].waza_saved[16], 0x1234);
    EXPECT_EQ(back.item_use[0].ply_id, 0x0033);
    // This buffer starts as zeros while the first started as 0xEE, so the full comparison also
    // fails on a byte the writer leaves untouched, even one the table above does not list.
    std::vector<u8> again(TEAM_BLOCK_SIZE);
    TeamBlock_Write(back, again.data());
    // The writer sends zero in the local bytes, so the planted 0xAB has to be undone before the
    // two blocks can match.
    out[p0 + 88] = 0;
    EXPECT_EQ(again, out);
}

TEST(TeamBlock, AHandWrittenBlockReadsIntoItsFieldsWithTheNameEnded) {
    std::vector<u8> in(TEAM_BLOCK_SIZE, 0);
    in[0] = 12;
    in[3] = 1;
    // The name field runs from byte 17 to byte 48. Filled to the brim it has no terminator, so the
    // reader must end the name itself or strlen would run on into the next fields.
    std::memset(&in[17], 'A', 32);  // no end inside the field
    in[412] = 0x00, in[413] = 0x2A;  // player 0 is id 42, number 7
    in[414] = 0x00, in[415] = 0x07;
    // Player 1 starts at 412 + 176 = 588 and the combined move is at offset 64 of a record, so
    // these are bytes 652 and 653, high byte first.
    in[412 + 176 + 64] = 0x01, in[412 + 176 + 65] = 0x02;  // player 1's combined move
    MATCH_SETTING_TEAM t{};
    TeamBlock_Read(in.data(), &t);
    EXPECT_EQ(t.team_id, 12);
    EXPECT_EQ(t.uniform, 1);
    EXPECT_EQ(std::strlen(t.team_name), size_t(MS_TEAM_NAME_LEN - 1));
    EXPECT_EQ(t.player[0].ply_id, 42);
    EXPECT_EQ(t.player[0].number, 7);
    EXPECT_EQ(t.player[1].union_waza, 0x0102);
}

// Runs the rival side's build, check and apply against real master data. Side 1's definition list
// is swapped for a vector owned by the test, so that each test can set and inspect the slots
// directly.
class RivalSide : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        // Takes the first id whose master record carries that same id and a body type that is not
        // negative. A gap in the master table is passed over, and the loop stops as soon as
        // `player` is set.
        for (int id = 1; id <= PLYDEF_ID_MAX && player == 0; id++) {
            const PLAYER_DEF* m = GetPlayerDefMaster(id);
            if (m != nullptr && s32(m->ply_id) == id && s32(m->body_type) >= 0) player = id;
        }
        ASSERT_GT(player, 0);
        // The global list must be put back in TearDown, as it would otherwise point into a vector
        // that dies with the test.
        saved_list = app_wk.plydef_list[1];
        app_wk.plydef_list[1] = reinterpret_cast<u8*>(side_list.data());
    }
    void TearDown() override { app_wk.plydef_list[1] = saved_list; }

    // A sent team: team 1 with one player, its definition the master's.
    std::vector<u8> payload() const {
        // The other players, the other definitions and the position and flags pairs stay zero. The
        // check accepts that, as the first assertion of the next test shows.
        std::vector<u8> p(RIVAL_SIDE_SIZE, 0);
        MATCH_SETTING_TEAM t{};
        t.team_id = 1;
        t.base_team_id = 1;
        t.uniform = 1;
        t.player[0].ply_id = s16(player);
        t.player[0].number = 9;
        TeamBlock_Write(t, p.data());
        std::memcpy(&p[RIVAL_SIDE_DEFS], GetPlayerDefMaster(player), sizeof(PLAYER_DEF));
        return p;
    }
    // Refers to the first definition inside the payload itself, so a change through it alters what
    // is sent. It holds as long as the vector is not resized.
    PLAYER_DEF& sent_def(std::vector<u8>& p) const { return *reinterpret_cast<PLAYER_DEF*>(&p[RIVAL_SIDE_DEFS]); }

    int player = 0;
    std::vector<PLAYER_DEF> side_list = std::vector<PLAYER_DEF>(SIDE_LIST_LEN);
    u8* saved_list = nullptr;
};

TEST_F(RivalSide, ATeamFailingAnyMasterCheckIsDropped) {
    // The unspoiled payload has to pass first; otherwise the rejections below would prove nothing
    // about the single change each case makes.
    ASSERT_TRUE(RivalSide_Check(payload().data()));
    struct Case {
        const char* what;
        void (*spoil)(std::vector<u8>&, PLAYER_DEF&);
    };
    // Raw indices are team block offsets: 0 is the team id, where 0xFF reads as -1, 3 the kit, and
    // 114 the number of items used, which has room for 32. In player 0's record, 27 is the low
    // byte of the face label and 64 the high byte of the combined move.
    const Case cases[] = {
        {"team id past the teams", [](std::vector<u8>& p, PLAYER_DEF&) { p[0] = u8(TEAM_NUM); }},
        {"negative team id", [](std::vector<u8>& p, PLAYER_DEF&) { p[0] = 0xFF; }},
        {"kit 2", [](std::vector<u8>& p, PLAYER_DEF&) { p[3] = 2; }},
        {"33 items used", [](std::vector<u8>& p, PLAYER_DEF&) { p[114] = 33; }},
        {"record of an unknown player", [](std::vector<u8>& p, PLAYER_DEF&) { p[412] = 0x7F; }},
        {"record with a foreign face", [](std::vector<u8>& p, PLAYER_DEF&) { p[412 + 27] ^= 0x5A; }},
        {"record with a move past the table", [](std::vector<u8>& p, PLAYER_DEF&) { p[412 + 64] = 0x7F; }},
        {"definition of an unknown player", [](std::vector<u8>&, PLAYER_DEF& d) { d.ply_id = 9999; }},
        {"definition's body model past the models", [](std::vector<u8>&, PLAYER_DEF& d) { d.body_mdl = app_wk.mdl_num + 5; }},
        {"definition's face model negative", [](std::vector<u8>&, PLAYER_DEF& d) { d.face_mdl[1] = -7; }},
        {"definition's face label", [](std::vector<u8>&, PLAYER_DEF& d) { d.face_tex = s32(d.face_tex) + 1234567; }},
        {"definition's move", [](std::vector<u8>&, PLAYER_DEF& d) { d.waza[2][1] = s16(0x7FFF); }},
        {"definition's body type", [](std::vector<u8>&, PLAYER_DEF& d) { d.body_type = s32(d.body_type) + 1000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> p = payload();
        c.spoil(p, sent_def(p));
        EXPECT_FALSE(RivalSide_Check(p.data()));
        // A dropped team leaves the side as it was.
        match_setting.team[1].team_id = 3;
        side_list[0] = PLAYER_DEF{};
        side_list[0].ply_id = 1;
        // Apply has to refuse by itself, before its first write: the side keeps team 3 although
        // the payload names team 1.
        EXPECT_EQ(RivalSide_Apply(1, p.data()), 0);
        EXPECT_EQ(match_setting.team[1].team_id, 3);
        EXPECT_EQ(s32(side_list[0].ply_id), 1);
    }
}

TEST_F(RivalSide, AppliedTeamReplacesTheSideButOnlyDefinitionsInUse) {
    std::vector<u8> p = payload();
    // A second valid definition is sent so that slot 1 staying empty is due to the receiver's
    // empty slot and not to an empty one in the payload.
    std::memcpy(&p[RIVAL_SIDE_DEFS + sizeof(PLAYER_DEF)], GetPlayerDefMaster(player), sizeof(PLAYER_DEF));
    PLAYER_DEF form{};
    match_setting.team[1] = MATCH_SETTING_TEAM{};
    match_setting.team[1].player[0].corv_def[1] = &form;
    // Assigning the same length keeps the vector's storage, so the global list pointer set in
    // SetUp stays valid.
    side_list.assign(SIDE_LIST_LEN, PLAYER_DEF{});
    side_list[0].ply_id = 1;  // in use: replaced; slot 1 empty: stays empty
    ASSERT_EQ(RivalSide_Apply(1, p.data()), 1);
    EXPECT_EQ(match_setting.team[1].team_id, 1);
    EXPECT_EQ(match_setting.team[1].player[0].ply_id, player);
    EXPECT_EQ(match_setting.team[1].player[0].corv_def[1], &form);
    EXPECT_EQ(s32(side_list[0].ply_id), player);
    EXPECT_EQ(s32(side_list[1].ply_id), 0);
    // The body models come from the receiving side's kit.
    PLAYER_DEF want = *GetPlayerDefMaster(player);
    // The expected models come from running the same body set-up on a copy of the master
    // definition, after the apply has put the new team in place.
    SetTeamDefToBody(&want, want.position, 1, getTeamDef(1, 0));
    EXPECT_EQ(s32(side_list[0].body_mdl), s32(want.body_mdl));
    EXPECT_EQ(s32(side_list[0].body_mdl2), s32(want.body_mdl2));
}

// What one side sends is what the other applies.
TEST_F(RivalSide, ABuiltTeamPassesItsOwnChecks) {
    match_setting.team[1] = MATCH_SETTING_TEAM{};
    match_setting.team[1].team_id = 1;
    match_setting.team[1].base_team_id = 1;
    match_setting.team[1].player[0].ply_id = s16(player);
    side_list.assign(SIDE_LIST_LEN, PLAYER_DEF{});
    side_list[0] = *GetPlayerDefMaster(player);
    // The 0xCC filling stands in for stale memory: a checked field that Build failed to write
    // would carry it into the check.
    std::vector<u8> p(RIVAL_SIDE_SIZE, 0xCC);
    RivalSide_Build(1, p.data());
    // Each pair is the definition's position followed by its flags, four bytes apiece, compared as
    // raw memory because the payload holds them in the definition's own byte order.
    EXPECT_EQ(std::memcmp(&p[RIVAL_SIDE_PAIRS], &side_list[0].position, 4), 0);
    EXPECT_EQ(std::memcmp(&p[RIVAL_SIDE_PAIRS + 4], &side_list[0].flags, 4), 0);
    EXPECT_EQ(std::memcmp(&p[RIVAL_SIDE_DEFS], &side_list[0], sizeof(PLAYER_DEF)), 0);
    EXPECT_TRUE(RivalSide_Check(p.data()));
}

}  // namespace

namespace {

// The menus' poll of the opponent's team: a team that fails its checks counts as not received,
// so the wait goes on while the peer stays and ends once it has gone.
TEST_F(RivalSide, ThePollAppliesOnceAndWaitsOverADroppedTeam) {
    Savedata_InitSavedata();
    wifi_create();
    wifi::CMatch& m = gp_wifi->match;
    // With the own side set to 0, the received team belongs to side 1, whose list the fixture has
    // replaced.
    match_setting.online[MS_ONLINE_OWN_SIDE] = 0;
    side_list.assign(SIDE_LIST_LEN, PLAYER_DEF{});
    side_list[0].ply_id = 1;
    m.hosts = 2;
    std::vector<u8> bad = payload();
    bad[0] = 0xFF;
    std::memcpy(g_RivalSide, bad.data(), RIVAL_SIDE_SIZE);
    // The flag is 1 for a payload waiting to be looked at, 0 for none and 2 for one already
    // applied. It is raised after the bytes are in place.
    g_RivalSideRenewFlag = 1;
    EXPECT_EQ(wifi_func_get_match_setting(), 0);
    // The dropped team uses up the flag, so the next poll does not check the same bytes again and
    // simply keeps waiting.
    EXPECT_EQ(g_RivalSideRenewFlag, 0);
    EXPECT_EQ(wifi_func_get_match_setting(), 0);
    const std::vector<u8> good = payload();
    std::memcpy(g_RivalSide, good.data(), RIVAL_SIDE_SIZE);
    g_RivalSideRenewFlag = 1;
    EXPECT_EQ(wifi_func_get_match_setting(), 1);
    EXPECT_EQ(g_RivalSideRenewFlag, 2);
    EXPECT_EQ(s32(side_list[0].ply_id), player);
    // A team already applied keeps answering 1 until the clear below, after which the poll waits
    // again.
    EXPECT_EQ(wifi_func_get_match_setting(), 1);
    wifi_func_clear_match_setting();
    EXPECT_EQ(wifi_func_get_match_setting(), 0);
    m.hosts = 1;  // the peer has gone
    // Here 1 ends the wait without any team having been applied, so the result alone does not
    // prove that one arrived.
    EXPECT_EQ(wifi_func_get_match_setting(), 1);
    wifi_release();
}

}  // namespace
