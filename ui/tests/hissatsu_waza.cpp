// A player's special-move lists on small fixture move tables (levels, learners, enabled flags,
// fusion and scouting lists, fusion forms), the nine slots against the save entries, and the move
// names of container 40005 (hand-written blocks and the sample disc's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/file.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/HissatsuWaza.h"
#include "ui/tests/menu_testing.h"

namespace {

// Must stay above the highest move id a test uses. That is 428, whose scene record starts at byte
// 42800 of 48000; move() does no bounds check.
constexpr int kMoves = 480;
// Fusion rows of the game: player 301 has 404 (row 0, partner 377) and 381 (row 1, partner 385);
// 253 has 428 and 219 (row 0); 192 has only row 1 (210 and 407, partner 389).
constexpr int kFused = 301;
constexpr int kLearner = 20;

// Bits of the flags half-word at offset 134 of a 140-byte move record. They combine: move 219
// below carries both.
constexpr u16 AVATAR = 0x1;
constexpr u16 FUSION = 0x4;

// Points the app_wk globals at vectors the fixture owns, so the code under test reads these small
// tables. A move is split over two tables under the same id: its category in the 100-byte record,
// the rest in the 140-byte one.
class HissatsuList : public testing::Test {
protected:
    std::vector<u8> scenes = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs = std::vector<u8>(140 * kMoves, 0);
    std::vector<PLAYER_DEF> base = std::vector<PLAYER_DEF>(412);
    // Character list pointers taken out of app_wk by SetUp, kept here so that TearDown can put
    // them back.
    const u8* lists[3] = {};

    void SetUp() override {
        app_wk.waza_tbl = scenes.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs.data();
        app_wk.waza_tbl2_num = kMoves;
        app_wk.plydef_tbl = reinterpret_cast<u8*>(base.data());
        app_wk.plydef_num = 412;
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        // every move is "no level" until a test makes it
        for (int m = 0; m < kMoves; m++) put_be16(&defs[140 * size_t(m)], 9);
        // The index and the stored id must agree, as in a real player table; the other fields stay
        // zero.
        for (int p = 0; p < 412; p++) base[size_t(p)].ply_id = p;
        // no character lists: a player is only himself
        for (int t = 0; t < 3; t++) {
            lists[t] = app_wk.chara_list[t];
            app_wk.chara_list[t] = nullptr;
        }
    }
    // The vectors die with the fixture, so the globals must let go of them here or they would
    // dangle into the next test.
    void TearDown() override {
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        app_wk.plydef_tbl = nullptr;
        app_wk.plydef_num = 0;
        for (int t = 0; t < 3; t++) app_wk.chara_list[t] = lists[t];
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    }
    // A move: category, tier, its learners, flags and performers; enabled in the save data.
    void move(int id, int cat, int tier, std::initializer_list<int> learners, u16 flags = 0, int players = 1) {
        put_be32(&scenes[100 * size_t(id)], u32(cat));
        u8* d = &defs[140 * size_t(id)];
        put_be16(d, u16(tier));
        put_be16(d + 20, u16(players));
        int k = 0;
        // Learners are consecutive half-words from offset 26: {7, kLearner} puts 7 at 26 and 20 at
        // 28. At most 54 fit before the flags at 134.
        for (int l : learners) put_be16(d + 26 + 2 * k++, u16(l));
        put_be16(d + 134, flags);
        // A test that wants a move disabled has to clear the flag after calling move(), since this
        // sets it again.
        Savedata_SetWazaEnableFlag(id, true);
    }
    // Compares only the first num ids of a cell, in order; whatever lies behind the count is
    // ignored.
    static std::vector<int> cell(const stHissatsuWazaList& l, int c, int lv) {
        return std::vector<int>(l.id[c][lv], l.id[c][lv] + l.num[c][lv]);
    }
    static int total(const stHissatsuWazaList& l) {
        int n = 0;
        for (auto& row : l.num)
            for (s16 v : row) n += v;
        return n;
    }
};

using V = std::vector<int>;

// Without a special case the level is 3 minus the tier, but not below 1: tier 0 gives 3, tier 1
// gives 2, tiers 2 and 3 give 1. Two performers or the avatar group override that.
TEST_F(HissatsuList, MovesAreFiledByCategoryAndLevel) {
    move(5, 0, 3, {kLearner});
    move(6, 0, 0, {kLearner}, 0, 2);          // two performers: level 0 whatever the tier
    move(7, 3, 0, {kLearner}, AVATAR);        // avatar group of category 3: level 1
    move(8, 1, 1, {kLearner});                // category 1, level 2
    move(9, 2, 2, {7, kLearner});             // the second learner
    move(10, 0, 4, {kLearner});               // tier outside 0..3: no level
    move(11, 0, 0, {kLearner + 1});           // somebody else's
    move(12, 0, 0, {kLearner});
    move(13, 2, 0, {kLearner}, AVATAR);       // avatar group: level 0
    stHissatsuWazaList l{};
    // Player 22 learns nothing here. The same list object is then refilled for player 20, so a
    // second call has to replace the first result.
    l.genWazalist(kLearner + 2, false, false);
    EXPECT_EQ(total(l), 0) << "a player with no moves";
    l.genWazalist(kLearner, false, false);
    EXPECT_EQ(cell(l, 0, 1), V{5});
    EXPECT_EQ(cell(l, 0, 0), V{6});
    EXPECT_EQ(cell(l, 3, 1), V{7});
    EXPECT_EQ(cell(l, 1, 2), V{8});
    EXPECT_EQ(cell(l, 2, 1), V{9});
    EXPECT_EQ(cell(l, 0, 3), V{12});
    EXPECT_EQ(cell(l, 2, 0), V{13});
    // Nine moves were made; 10 and 11 must be missing. The sum also catches a move filed twice or
    // in a cell not checked above.
    EXPECT_EQ(total(l), 7);
}

TEST_F(HissatsuList, OnlyNineCellsAreSlotsAndEachKeepsItsSaveEntry) {
    // category 1 and 2 moves of any level are chosen for the single level-3 slot
    const struct {
        // Entries run down from level 3: category 0 has 0, 1, 2 for levels 3, 2, 1, and category 3
        // has 12, 13, 14. Level 0 of category 0 breaks the run with entry 16.
        int cat, lv, entry;
    } table[] = {{0, 0, 16}, {0, 1, 2}, {0, 2, 1}, {0, 3, 0}, {1, 3, 4}, {2, 3, 8}, {3, 1, 14}, {3, 2, 13}, {3, 3, 12}};
    // An assert, because the loop below indexes g_HissatsuSlot by the size of this table.
    ASSERT_EQ(std::size(table), size_t(HISSATSU_SLOTS));
    for (size_t i = 0; i < std::size(table); i++) {
        EXPECT_EQ(g_HissatsuSlot[i].category, table[i].cat);
        EXPECT_EQ(g_HissatsuSlot[i].level, table[i].lv);
        EXPECT_EQ(g_HissatsuSlot[i].entry, table[i].entry);
    }
    for (const auto& s : g_HissatsuSlot) {
        if (s.category == 1 || s.category == 2) EXPECT_EQ(s.level, 3);
    }
}

TEST_F(HissatsuList, ACellKeepsSixteenMovesInIdOrder) {
    // Twenty moves for one cell, made from the highest id down, so creation order cannot produce
    // the expected result. Ids 21 to 36 fill the sixteen places and 37 to 40 are dropped.
    for (int m = 40; m > 20; m--) move(m, 0, 0, {kLearner});
    stHissatsuWazaList l{};
    l.genWazalist(kLearner, false, false);
    V want;
    for (int m = 21; m <= 36; m++) want.push_back(m);
    EXPECT_EQ(cell(l, 0, 3), want);
}

// The two switches act separately: useSave drops the disabled move 31, while fusion adds 404 from
// his row and takes out the avatar-group move 32.
TEST_F(HissatsuList, SavedFlagsAndFusionChooseTheMoves) {
    move(30, 0, 0, {kFused});
    move(31, 0, 0, {kFused});
    Savedata_SetWazaEnableFlag(31, false);
    // Tier 1 alone would mean level 2; the avatar flag moves it to level 0.
    move(32, 0, 1, {kFused}, AVATAR);
    move(404, 0, 0, {kFused}, FUSION);
    Savedata_SetWazaEnableFlag(404, false);  // fusion moves never ask the flag
    struct Case {
        bool useSave, fusion;
        V lv3, lv0;
    } cases[] = {
        {false, false, {30, 31}, {32}},
        {true, false, {30}, {32}},
        {true, true, {30, 404}, {}},
        {false, true, {30, 31, 404}, {}},
    };
    for (const Case& c : cases) {
        stHissatsuWazaList l{};
        l.genWazalist(kFused, c.useSave, c.fusion);
        EXPECT_EQ(cell(l, 0, 3), c.lv3) << c.useSave << c.fusion;
        EXPECT_EQ(cell(l, 0, 0), c.lv0) << c.useSave << c.fusion;
    }
}

TEST_F(HissatsuList, AScoutingListKeepsSetMovesAndOpensACellWithHisFusionMove) {
    move(30, 0, 0, {kFused});
    move(31, 0, 0, {kFused});
    move(33, 0, 0, {kFused});
    move(420, 0, 0, {kFused});
    move(404, 0, 0, {}, FUSION);   // his row: no learner needed
    // Has the fusion flag and him as learner, yet must not appear in any list below: for fusion
    // moves the row decides.
    move(416, 0, 0, {kFused}, FUSION);  // another player's row
    for (int m : {31, 33}) Savedata_SetWazaEnableFlag(m, false);
    // Moves 31 and 33 are both disabled and get in by different routes: 31 through this slot
    // entry, 33 through the half-word at offset 44 of his record.
    g_Savedata_Usr.wazaset[kFused][0] = 31;                            // set in a saved slot
    put_be16(reinterpret_cast<u8*>(&g_Savedata_Usr.player[kFused]) + 44, 33);  // his further move
    stHissatsuWazaList l{};
    l.genWazalistForScout(kFused, true, false);
    EXPECT_EQ(cell(l, 0, 3), (V{30, 31, 33, 420}));
    l.genWazalistForScout(kFused, true, true);
    // Moves are taken in id order, so 30, 31 and 33 are already in the cell when 404 clears it,
    // and 420 is added afterwards.
    EXPECT_EQ(cell(l, 0, 3), (V{404, 420})) << "the fusion move drops the cell's earlier moves";
    // Emptying the slot removes the only reason for 31 to be listed; 33 stays because his record
    // still names it.
    g_Savedata_Usr.wazaset[kFused][0] = 0;
    l.genWazalistForScout(kFused, true, false);
    EXPECT_EQ(cell(l, 0, 3), (V{30, 33, 420}));
}

// The data of a player built without the save's flags, his fusion slots as the test sets them.
struct Built {
    // init() gets the address of this record, and later changes to it show up in d, so it has to
    // live as long as d.
    PLAYER_DEF def{};
    stHissatsuWazaData d{};
};

TEST_F(HissatsuList, AFusionFormShowsItsRowsMovesAndHidesTheAvatarGroup) {
    move(219, 3, 0, {253}, AVATAR | FUSION);
    move(428, 3, 1, {253}, FUSION);
    move(50, 3, 0, {253}, AVATAR);
    move(52, 0, 0, {253}, AVATAR);
    move(51, 0, 0, {253});
    Built b;
    b.def.ply_id = 253;
    // Permission bit of fusion slot 1, which is row 0; 0x02000000 is the one for slot 2, row 1.
    b.def.flags = 0x01000000u;
    b.d.init(&b.def, false);
    // Move 219 would also be filed at level 1 of category 3, but fusion moves stay out of the list
    // in the own form.
    EXPECT_EQ(cell(b.d, 3, 1), V{50});
    b.d.set[0][0] = 52;
    b.d.set[0][3] = 51;
    b.d.set[3][2] = 50;
    b.d.createWazList();
    EXPECT_EQ(b.d.setView[0][0], 52) << "the own form hides nothing";
    EXPECT_EQ(b.d.setView[3][2], 50);
    // The form is stored in the player record, not in d, so createWazList() must run again before
    // the view and the lists follow it.
    SetCTranceLevel(&b.def, 1);
    b.d.createWazList();
    EXPECT_EQ(b.d.setView[3][2], 428) << "tier 1 of category 3: level 2";
    // The view places 219 by its tier, 0, at level 3, while the list below files it at level 1 for
    // its avatar flag.
    EXPECT_EQ(b.d.setView[3][3], 219) << "219 stays though it is in the avatar group";
    EXPECT_EQ(b.d.setView[0][0], 0) << "an avatar-group move is hidden";
    EXPECT_EQ(b.d.setView[0][3], 51);
    EXPECT_EQ(b.d.set[0][0], 52) << "the set moves stay";
    EXPECT_EQ(cell(b.d, 3, 1), V{219}) << "the fusion list: fusion moves, no other avatar-group move";
    EXPECT_EQ(cell(b.d, 3, 2), V{428});
    EXPECT_EQ(cell(b.d, 0, 0), V{});
}

TEST_F(HissatsuList, FusionFormsCycleThroughTheAvailableSlots) {
    Built b;
    b.def.ply_id = 192;
    b.def.serial = 90;
    b.d.init(&b.def, false);
    EXPECT_EQ(b.d.acceptCTrance(), 0) << "no slot: back to the own form, already shown";
    EXPECT_EQ(GetCTranceLevel(&b.def), 0);
    b.def.flags = 0x02000000u;  // only slot 2 (row 1)
    // formPage is indexed by form level, so this is the face page for slot 2. The page for the own
    // form, 90, comes from def.serial through init().
    b.d.formPage[2] = 91;
    b.d.faceLoading = 1;
    EXPECT_EQ(b.d.acceptCTrance(), 0) << "refused while the faces load";
    b.d.faceLoading = 0;
    EXPECT_EQ(b.d.acceptCTrance(), 1);
    EXPECT_EQ(GetCTranceLevel(&b.def), 2);
    EXPECT_EQ(b.d.facePage, 91);
    // After slot 2 the cycle wraps to the own form. Slot 1 was skipped on the way up because its
    // permission bit is not set.
    EXPECT_EQ(b.d.acceptCTrance(), 1);
    EXPECT_EQ(GetCTranceLevel(&b.def), 0);
    EXPECT_EQ(b.d.facePage, 90);
}

TEST_F(HissatsuList, InitTakesTheSavedRecordAndItsFusionPermissions) {
    u8* rec = reinterpret_cast<u8*>(&g_Savedata_Usr.player[kFused]);
    put_be32(rec, 0x10u | 0x40u);
    rec[8] = 7;
    rec[9] = 12;
    put_be32(rec + 36, 2);
    Built b;
    b.def.ply_id = kFused;
    b.def.flags = 0x02000000u | 0x1u;
    b.def.element = 3;
    b.d.init(&b.def, true);
    // The record's two bits become 0x01000000 and 0x10000000. The old permission 0x02000000 is
    // cleared, and the unrelated bit 0x1 survives.
    EXPECT_EQ(b.def.flags, 0x01000000u | 0x10000000u | 0x1u);
    EXPECT_EQ(b.d.tp, 7);
    // The shown maximum starts at the current value, 7, not at the cap of 12.
    EXPECT_EQ(b.d.tpMaxShown, 7);
    EXPECT_EQ(b.d.tpCap, 12);
    EXPECT_EQ(b.d.awakeLevel, 2);
    EXPECT_EQ(b.d.element, 3);
    EXPECT_EQ(b.d.partnerId, 0);
    b.def.flags = b.def.flags | 0x04000000u;
    // Run without the save, so the flags set above are kept; 377 is the partner in row 0 of player
    // 301.
    b.d.init(&b.def, false);
    EXPECT_EQ(b.d.partnerId, 377);
}

TEST_F(HissatsuList, SavedSlotsAreReadAndWrittenBackUnchanged) {
    // Each value names its entry: 116 in set[0][0] means it was read from entry 16.
    for (int e = 0; e < 17; e++) g_Savedata_Usr.wazaset[kFused][e] = s16(100 + e);
    std::vector<be<s16>> before(g_Savedata_Usr.wazaset[kFused], g_Savedata_Usr.wazaset[kFused] + 17);
    Built b;
    b.def.ply_id = kFused;
    b.d.init(&b.def, false);
    b.d.setFromSaveData();
    EXPECT_EQ(b.d.set[0][0], 116);
    EXPECT_EQ(b.d.set[0][3], 100);
    EXPECT_EQ(b.d.set[2][3], 108);
    EXPECT_EQ(b.d.set[3][1], 114);
    EXPECT_EQ(b.d.set[1][1], 0) << "no slot";
    b.d.writeSaveData();
    // Compares the raw bytes of the 17 entries, so those that belong to no slot are covered too.
    EXPECT_EQ(std::memcmp(before.data(), g_Savedata_Usr.wazaset[kFused], sizeof(be<s16>) * 17), 0);
    b.d.set[3][3] = -5;
    b.d.writeSaveData();
    EXPECT_EQ(g_Savedata_Usr.wazaset[kFused][12], -5);
    EXPECT_EQ(g_Savedata_Usr.wazaset[kFused][11], 111) << "entries outside the slots are left";
}

// ---- move names ----

// Container 40005 by hand: section 0 "AB", "" and "C" (count 3), section 1 their addresses.
std::vector<u8> nameContainer() {
    std::vector<u8> b(80, 0);
    put_be32(&b[0], 2);
    put_be32(&b[4], 64);   // relocation table
    // From here the header holds pairs of offset and count, one pair for each section.
    put_be32(&b[12], 32);  // section 0
    put_be32(&b[16], 3);
    put_be32(&b[20], 48);  // section 1
    put_be32(&b[24], 3);
    // Six bytes with the literal's own terminator: "AB" starts at 32, the empty name at 35 and "C"
    // at 36, matching the addresses below.
    std::memcpy(&b[32], "AB\0\0C", 6);
    put_be32(&b[48], 32);
    put_be32(&b[52], 35);
    put_be32(&b[56], 36);
    // The relocation table: a count, then the offsets of the three address fields that DCReloc has
    // to turn from block offsets into pointers.
    put_be32(&b[64], 3);
    put_be32(&b[68], 48);
    put_be32(&b[72], 52);
    put_be32(&b[76], 56);
    return b;
}

class WazaStr : public menutest::MenuKitTest {
protected:
    void TearDown() override {
        // The names sit in memory from MEMAlloc, so they are released before the base class takes
        // its set-up down.
        relWazaStr();
        MenuKitTest::TearDown();
    }
    static const u8* place(const std::vector<u8>& b) {
        u8* blk = static_cast<u8*>(MEMAlloc(u32(b.size()), 16, MEMAREA_GWORK, 0));
        std::memcpy(blk, b.data(), b.size());
        // Relocation must follow the copy, because it works on the block at its final address.
        DCReloc(blk, u32(b.size()), 40005);
        return blk;
    }
};

TEST_F(WazaStr, NamesComeByIndexAndNothingOutsideTheTable) {
    EXPECT_STREQ(getWazaStr(1), "") << "nothing loaded";
    setWazaStr(place(nameContainer()), 80);
    EXPECT_EQ(nWazaStr, 3);
    EXPECT_STREQ(getWazaStr(0), "AB");
    EXPECT_STREQ(getWazaStr(1), "");
    EXPECT_STREQ(getWazaStr(2), "C");
    // One below the range, the first index past the three names, and one far outside; the result
    // is an empty string, not a null pointer.
    for (int i : {-1, 3, 1000}) EXPECT_STREQ(getWazaStr(i), "") << i;
    relWazaStr();
    EXPECT_EQ(pWazaStr, nullptr);
    EXPECT_EQ(nWazaStr, 0);
}

TEST_F(WazaStr, ABrokenNameContainerStopsTheGame) {
    std::vector<u8> b = nameContainer();
    put_be32(&b[16], 5);  // more names than addresses
    // EXPECT_DEATH runs the statement in a child process, so the parent goes on to the next case
    // with its state untouched.
    EXPECT_DEATH(setWazaStr(place(b), 80), "container=40005");
    b = nameContainer();
    put_be32(&b[56], 80 - 16);  // an address past the strings: the relocation table has no 0 after it
    const u8* blk = place(b);
    // Overwritten only after place(), since DCReloc still needs the real table. Name 2 now starts
    // at 64 and finds no terminator up to the end of the block at 80.
    std::memset(const_cast<u8*>(blk) + 64, 0xff, 16);
    EXPECT_DEATH(setWazaStr(blk, 80), "container=40005 name 2");
    b = nameContainer();
    put_be32(&b[52], 200);  // outside the block
    EXPECT_DEATH(setWazaStr(place(b), 80), "container=40005");
}

TEST_F(WazaStr, TheDiscNamesTheMovesAsTheirTable) {
    loadWazaStr();
    // Checked first because an index past the count would give an empty string, and the
    // comparisons below would then fail without showing why.
    ASSERT_GT(nWazaStr, 200);
    EXPECT_STREQ(getWazaStr(0), "");
    EXPECT_STREQ(getWazaStr(1), "Comet Drive");
    EXPECT_STREQ(getWazaStr(3), "Phantom Tackle");
}

}  // namespace
