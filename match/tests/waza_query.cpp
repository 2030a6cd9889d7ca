// Special-move data queries: ownership and partners on the pitch, union moves, groups and reaches,
// and move ids outside the tables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/savedata.h"
#include "match/PlayerDef.h"
#include "match/tests/match_info.h"
#include "match/waza.h"

using mitest::MatchInfoTest;

namespace {

// Both tables are sized from this, so legal ids run from 0 to 299. Every id given to move() must
// stay below it, and 300 itself serves as the first id past the end.
constexpr int kMoves = 300;
constexpr int SOLO = 10;
constexpr int TRIO = 11;      // three performers, any team-mate of the right type helps
constexpr int PAIRED = 12;    // two performers, one named partner
constexpr int UNITED = 250;   // union move of three performers, two named partners

// The fixture keeps both move tables in its own zeroed byte vectors and points app_wk at them.
// Tests fill records with move(), give them to players with owns(), then call the queries.
// GoogleTest builds a new fixture for each test, so no record carries over.
class WazQuery : public MatchInfoTest {
protected:
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);

    void SetUp() override {
        MatchInfoTest::SetUp();
        app_wk.waza_tbl = kinds.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs2.data();
        app_wk.waza_tbl2_num = kMoves;
        // Type 1 does not count as a helper for TRIO, so a test has to change a team-mate's type
        // to make him one.
        for (int i = 0; i < 11; i++) defs[0][size_t(i)].body_type = 1;
        // Ranges are stored in hundredths, and a move's row number is added to the first parameter
        // of its group: row 1 from 2106 reads 2107, and 300 comes back as 3.0.
        for (const auto& [n, v] : {std::pair{2106, 200}, {2107, 300}, {2111, 150}, {2112, 250}, {2117, 400}})
            param(n, v);
    }
    void TearDown() override {
        // The vectors die with the fixture, so the global pointers are cleared before then.
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        MatchInfoTest::TearDown();
    }
    // A move of a category with its performers, partner list and flags.
    void move(int id, int cat, int performers, std::initializer_list<int> partners = {}, int flags = 0) {
        // Only the listed partners are written. Calling this again for the same id with a shorter
        // list leaves the old tail in place.
        put_be32(&kinds[100 * size_t(id)], u32(cat));
        u8* d = &defs2[140 * size_t(id)];
        put_be16(d + 20, u16(performers));
        int k = 0;
        for (int p : partners) put_be16(d + WAZ_PARTNER_OFFSET + 2 * k++, u16(p));
        put_be16(d + 134, u16(flags));
    }
    PLAYER_DEF& def(int i) { return defs[0][size_t(i)]; }
    // The index is a place in the side's list, not a player id: index 3 is player 103.
    void owns(int i, int cat, int slot, int id) { def(i).waza[cat][slot] = s16(id); }
};

TEST_F(WazQuery, AMoveIsAvailableWhenOwnedAndEnoughHelpersPlay) {
    move(SOLO, 0, 1);
    move(TRIO, 1, 3);
    move(PAIRED, 0, 2, {105});
    owns(3, 0, 0, SOLO);
    owns(3, 1, 1, TRIO);
    owns(3, 0, 2, PAIRED);
    // Side 0's eleven are ids 100..110.
    EXPECT_EQ(WAZChkAvailable(0, 103, SOLO, false), 1) << "a solo move needs nobody";
    EXPECT_EQ(WAZChkAvailable(0, 104, SOLO, false), 0) << "not his move";
    EXPECT_EQ(WAZChkAvailable(0, 103, TRIO, false), 0) << "no team-mate of a helping type";
    // TRIO needs two helpers besides the performer. Type 4 supplies the first here, and type 0
    // supplies the second below.
    def(6).body_type = 4;
    EXPECT_EQ(WAZChkAvailable(0, 103, TRIO, false), 0) << "one of the two helpers";
    def(7).body_type = 0;
    EXPECT_EQ(WAZChkAvailable(0, 103, TRIO, false), 1);
    EXPECT_EQ(WAZChkAvailable(0, 103, PAIRED, false), 1) << "the named partner plays";
    def(5).ply_id = 120;
    EXPECT_EQ(WAZChkAvailable(0, 103, PAIRED, false), 0) << "the named partner is not on the side";
}

TEST_F(WazQuery, TwoEntriesOfOnePlayerHelpOnce) {
    move(TRIO, 1, 3);
    owns(3, 1, 1, TRIO);
    def(6).body_type = 0;
    def(7).body_type = 0;
    def(7).ply_id = def(6).ply_id.get();
    int out[11];
    // Eleven entries with one id repeated give ten members, so the two type 0 entries count as one
    // helper until index 8 adds another.
    EXPECT_EQ(make_member_list(0, out), 10);
    EXPECT_EQ(WAZChkAvailable(0, 103, TRIO, false), 0);
    def(8).body_type = 5;
    EXPECT_EQ(WAZChkAvailable(0, 103, TRIO, false), 1);
}

TEST_F(WazQuery, AFusionLinkedPartnerWithoutItsModelHelpsOnlyWhenFusionIsNotChecked) {
    // Either flag bit alone makes the fusion check matter. The value 0 is the control, where the
    // linked partner helps in both modes.
    for (const int flags : {0x1, 0x2, 0x0}) {
        move(PAIRED, 0, 2, {105}, flags);
        owns(3, 0, 2, PAIRED);
        def(5).flags = 0x200000;
        const int want = flags != 0 ? 0 : 1;
        EXPECT_EQ(WAZChkAvailable(0, 103, PAIRED, true), want) << flags;
        EXPECT_EQ(WAZChkAvailable(0, 103, PAIRED, false), 1) << flags;
        def(5).flags = 0x200000 | 0x800000;
        EXPECT_EQ(WAZChkAvailable(0, 103, PAIRED, true), 1) << "its model is loaded " << flags;
    }
}

TEST_F(WazQuery, AUnionMoveNeedsItsPartnersOnTheSide) {
    // The list names 103 himself, so the three performers are him plus 104 and 105.
    move(UNITED, 0, 3, {103, 104, 105});
    def(3).union_waza = UNITED;
    EXPECT_EQ(WAZGetUnited(103, 0, true), UNITED) << "the player himself in the list is passed over";
    EXPECT_EQ(WAZChkUnited(103, 0), 1);
    def(5).ply_id = 130;
    EXPECT_EQ(WAZGetUnited(103, 0, true), 0) << "one partner of two";
    def(3).union_waza = 0;
    EXPECT_EQ(WAZGetUnited(103, 0, true), 0);
    EXPECT_EQ(WAZGetUnited(199, 0, true), 0) << "not on the side";
}

TEST_F(WazQuery, GroupsFusionAndRanges) {
    // Kinds 5 to 8 answer exactly as 1 to 4 do, while 0 and 9 belong to no group.
    const struct {
        int kind, enemy_side, own, enemy, own_group, enemy_group;
    } groups[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, {2, 0, 0, 0, 1, 0}, {3, 1, 0, 1, 0, 0}, {4, 1, 0, 0, 0, 1},
                  {5, 0, 1, 0, 0, 0}, {6, 0, 0, 0, 1, 0}, {7, 1, 0, 1, 0, 0}, {8, 1, 0, 0, 0, 1}, {9, 0, 0, 0, 0, 0}};
    for (const auto& g : groups) {
        EXPECT_EQ(WAZIsGroupEnemySide(g.kind), g.enemy_side) << g.kind;
        EXPECT_EQ(WAZIsGroupOwn(g.kind), g.own) << g.kind;
        EXPECT_EQ(WAZIsGroupEnemy(g.kind), g.enemy) << g.kind;
        EXPECT_EQ(WAZIsGroupOwnGroup(g.kind), g.own_group) << g.kind;
        EXPECT_EQ(WAZIsGroupEnemyGroup(g.kind), g.enemy_group) << g.kind;
    }
    move(SOLO, 0, 1, {}, 0x4);
    move(TRIO, 0, 1, {}, 0x2);
    EXPECT_EQ(WAZIsCorvalen(SOLO), 1);
    EXPECT_EQ(WAZIsCorvalen(TRIO), 0);
    // No record was written for 219, so its flags are zero and the id alone decides.
    EXPECT_EQ(WAZIsCorvalen(219), 1) << "whatever its flags";
    EXPECT_EQ(WAZIsAvatarGroup(TRIO), 1);
    EXPECT_EQ(WAZIsAvatarArmed(TRIO), 1);
    EXPECT_EQ(WAZIsAvatarArmed(SOLO), 0);
    u8* d = &defs2[140 * size_t(SOLO)];
    // Offset 12 holds the output row, 14 the normal effect row and 16 the awakened one. Awakened
    // SOLO therefore reads 2112, giving 2.5, and its assist range reads 2117, giving 4.0.
    put_be16(d + 12, 1);
    put_be16(d + 14, 0);
    put_be16(d + 16, 1);
    EXPECT_FLOAT_EQ(WAZGetOutputRange(SOLO), 3.0f);
    EXPECT_FLOAT_EQ(WAZGetOutputRange(TRIO), 2.0f);
    EXPECT_FLOAT_EQ(WAZGetEffectRange(SOLO, false), 1.5f);
    EXPECT_FLOAT_EQ(WAZGetEffectRange(SOLO, true), 2.5f) << "the awakened row";
    EXPECT_FLOAT_EQ(WAZGetEffectRangeAssist(SOLO, true), 4.0f);
}

TEST_F(WazQuery, PossibleUseStopsAtTheFirstMatchingUser) {
    // Player 103 is listed second, so the search has to go past 104 to find him.
    move(SOLO, 0, 1, {104, 103});
    Savedata_SetWazaEnableFlag(SOLO, false);
    EXPECT_EQ(WAZChkPossibleUse(103, SOLO, true), 1);
    EXPECT_EQ(WAZChkPossibleUse(103, SOLO, false), 0);
    EXPECT_EQ(WAZChkPossibleUse(109, SOLO, true), 0) << "not a listed user";
    Savedata_SetWazaEnableFlag(SOLO, true);
    EXPECT_EQ(WAZChkPossibleUse(103, SOLO, false), 1);
    // TearDown does not touch this save flag, so the test switches it off again itself.
    Savedata_SetWazaEnableFlag(SOLO, false);
}

TEST_F(WazQuery, AMoveIdOutsideTheTablesStopsTheGame) {
    // EXPECT_EXIT runs the call in a child process, so the test goes on after each exit and can
    // check the next case.
    EXPECT_EXIT(WAZGetOutputRange(kMoves), ::testing::ExitedWithCode(70), "special move 300");
    EXPECT_EXIT(WAZIsCorvalen(-2), ::testing::ExitedWithCode(70), "special move -2");
    u8* d = &defs2[140 * size_t(SOLO)];
    // The id is valid this time, but the row stored in its record is out of range. The message
    // names both.
    put_be16(d + 12, 7);
    EXPECT_EXIT(WAZGetOutputRange(SOLO), ::testing::ExitedWithCode(70), "special move 10: range row 7");
}

}  // namespace
