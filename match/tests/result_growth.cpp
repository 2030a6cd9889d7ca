// Player growth on a fixture save written here, with the master data as the boot loads it: bonds
// of two forms of one character, level-ups, TP at its maximum, awakening limits, the rally bonus,
// joining after special training, the snapshot, and the new-move list's room.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/player_result.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "platform/endian.h"

namespace {

// Each test sets up a small side, gives it gains in match_setting and a prepared save, runs
// Result_CollectPlayerResult, and then reads both the changed save data and the report left in
// app_wk.ply_result. The working order is side, then bonds, player records and gains, then save,
// then the collection. A player's slot in the side list ties everything together: it indexes the
// match results, the report's info rows and the gains toward partners. Tests with several cases
// call SetUp again for each one, which clears the settings, the save and the g_trTPKZupf bits.
PLAYER_RESULT_TABLES& R() { return app_wk.ply_result; }

// The record's own ply_id must equal the id asked for, so an id answered with another player's
// record is refused. List 2 is the one two_forms searches for shared characters; a player found
// there is refused too, which keeps the merging of forms out of the other tests.
bool plain(int id) {
    const PLAYER_DEF* m = GetPlayerDefMaster(id);
    return m != nullptr && m->ply_id == id && !ChkPlyIDToSupporter(id) && GetPLYIDToListID(id, 2) < 1;
}

class ResultGrowth : public testing::Test {
protected:
    // The master data is loaded once for the whole suite, so tests must not leave changes in its
    // tables.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }

    std::vector<PLAYER_DEF> list = std::vector<PLAYER_DEF>(20);
    std::unique_ptr<RESULT::WORK> work = std::make_unique<RESULT::WORK>();
    u8* savedList = nullptr;
    RESULT::WORK* savedWork = nullptr;

    void SetUp() override {
        savedList = app_wk.plydef_list[0];
        savedWork = RESULT::mpResult_Work;
        app_wk.plydef_list[0] = reinterpret_cast<u8*>(list.data());
        RESULT::mpResult_Work = work.get();
        std::memset(&match_setting, 0, sizeof match_setting);
        match_setting.game_mode = 1;
        // The collection reports through bits here: 0x01 for a bond level-up, 0x02 for a TP rise
        // and 0x04 for an announced awakening. They are cleared so that a bit seen later comes
        // from the case at hand.
        g_trTPKZupf = 0;
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    }
    void TearDown() override {
        app_wk.plydef_list[0] = savedList;
        RESULT::mpResult_Work = savedWork;
    }

    // The side list: the players in slots 0.. with their match slots.
    void side(std::initializer_list<int> ids) {
        // Slots follow the order of the ids, and entry_no repeats the slot, so the third id is
        // found at result[0][2] and info[2]. Slots past the given ids stay zero and are not
        // counted: four ids give an info_num of 4. There may be at most 20 ids, each with a master
        // record, since the pointer is read at once.
        std::memset(list.data(), 0, list.size() * sizeof(PLAYER_DEF));
        int s = 0;
        for (int id : ids) {
            list[size_t(s)] = *GetPlayerDefMaster(id);
            list[size_t(s)].entry_no = s;
            s++;
        }
    }
    // Writes the working record into slot 0 and reads it back, as a loaded save.
    void save() {
        // The marker and the length have to be in the record before it is written, as SetUp has
        // zeroed them.
        g_Savedata_Usr.marker = SAVEDATA_USR_MARKER;
        g_Savedata_Usr.length = SAVEDATA_USR_LENGTH;
        Savedata_UpdateUsr(0);
        // Filling the working record with 0xCD shows that what follows comes from slot 0: had the
        // read done nothing, the marker check would fail and the old values could not pass for
        // loaded ones.
        std::memset(&g_Savedata_Usr, 0xCD, sizeof g_Savedata_Usr);
        Savedata_SetUsr(0);
        ASSERT_EQ(g_Savedata_Usr.marker.get(), SAVEDATA_USR_MARKER);
    }
    static SAVEDATA_KIZUNA& bond(int a, int b) { return *Savedata_getPlayeData_KizunaData(a, b); }
    // The points needed for a bond level, where row is the level minus one. A row holds three
    // big-endian 16-bit columns, picked by the pair's compatibility: zero takes the first,
    // positive the second, negative the third. Level 48 with a compatibility of 1 reads row 47, at
    // byte 6 * 47 + 2 = 284.
    static int threshold(int a, int b, int row) {
        const int c = GetPlayersCompatibility(a, b);
        return s16(get_be16(app_wk.kizuna_level + 6 * row + 2 * (c == 0 ? 0 : c >= 1 ? 1 : 2)));
    }
    // The experience needed to rise from the given TP. The table starts at TP 100 with two bytes
    // per entry, so 101 reads byte 2 and a value below 100 must not be passed.
    static int tp_need(int value) { return s16(get_be16(app_wk.tp_exp_tbl + 2 * (value - 100))); }

    // Returns the lowest n plain ids counting up from the given start, so the choice is the same
    // on every run. The result is shorter than n if the master runs out first.
    std::vector<int> plains(int n, int from = 1) {
        std::vector<int> out;
        for (int id = from; id < app_wk.plydef_num && int(out.size()) < n; id++)
            if (plain(id)) out.push_back(id);
        return out;
    }
};

// Two forms of one character: the first character-list row whose first two players are both
// ordinary players.
bool two_forms(int* a, int* b) {
    for (int r = 0; r < app_wk.chara_list_num[2]; r++) {
        // A row is 24 bytes, with the first two player ids as big-endian words at bytes 4 and 8.
        // Zero or negative ids mean the row has no such pair.
        const u8* row = app_wk.chara_list[2] + 24 * r;
        const int x = s32(get_be32(row + 4)), y = s32(get_be32(row + 8));
        if (x <= 0 || y <= 0 || ChkPlyIDToSupporter(x) || ChkPlyIDToSupporter(y) || !ChkPlyIDIsSame(x, y, 2)) continue;
        if (GetPlayerDefMaster(x) == nullptr || GetPlayerDefMaster(y) == nullptr) continue;
        *a = x;
        *b = y;
        return true;
    }
    // The outputs are left untouched here, so a caller has to test the result before using them.
    return false;
}

TEST_F(ResultGrowth, TwoFormsOfOneCharacterGetTheLargerGainTowardEveryOtherPlayer) {
    int f1 = 0, f2 = 0;
    ASSERT_TRUE(two_forms(&f1, &f2)) << "the sample's character lists name two forms of a character";
    const std::vector<int> o = plains(2);
    side({f1, o[0], f2, o[1]});
    // table: 0 f1, 1 o0, 2 f2, 3 o1
    match_setting.result[0][0].kizuna_exp[1] = 10;
    // Form one gained 10 toward the first other player and form two gained 30. The expected 30 for
    // both shows that the larger gain is taken, not the sum of 40, and it also applies in the
    // opposite direction.
    match_setting.result[0][2].kizuna_exp[1] = 30;
    match_setting.result[0][2].kizuna_exp[3] = 25;
    match_setting.result[0][0].kizuna_exp[2] = 5;  // the forms toward each other
    ASSERT_NO_FATAL_FAILURE(save());
    const int before = bond(f1, f2).point;
    Result_CollectPlayerResult(0, list.data());

    ASSERT_EQ(R().info_num, 4);
    // The earlier form's row points at the slot of the later one, while the later row holds -1, so
    // the pair is linked from one side only.
    EXPECT_EQ(R().info[0].same_num, 2);
    EXPECT_EQ(R().info[2].same_num, -1);
    const struct {
        int a, b, gain;
    } table[] = {{0, 1, 30}, {2, 1, 30}, {1, 0, 30}, {1, 2, 30}, {0, 3, 25}, {2, 3, 25}, {3, 0, 25}, {3, 2, 25}, {1, 3, 0}};
    for (const auto& c : table) EXPECT_EQ(R().info[c.a].kizuna_gain[c.b], c.gain) << c.a << " toward " << c.b;
    EXPECT_GT(bond(f1, f2).point, before) << "the pair of forms is raised itself";
    EXPECT_EQ(Result_GetPlyListID(f2), 2);
    EXPECT_EQ(Result_GetPlyListID(9999), -1);
}

TEST_F(ResultGrowth, BondRaisesCountLevelsOnceAndTheSnapshotKeepsTheValuesBefore) {
    const std::vector<int> p = plains(3);
    side({p[0], p[1], p[2]});
    ASSERT_NE(app_wk.kizuna_level, nullptr);
    struct Case {
        int from, to, lvups;
    };
    // 48 -> 80 crosses 50 and 75: one level-up; 40 -> 45 none; 74 -> 75 one
    const Case cases[] = {{48, 80, 1}, {40, 45, 0}, {74, 75, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Each case starts from a cleared save and cleared settings, so the side has to be built
        // again as well.
        SetUp();
        side({p[0], p[1], p[2]});
        bond(p[0], p[1]).level = s16(c.from);
        // The points start exactly on the threshold of the starting level. The gain is then the
        // distance to the target's threshold, so this assignment must come before the next line
        // reads the points back.
        bond(p[0], p[1]).point = s16(threshold(p[0], p[1], c.from - 1));
        match_setting.result[0][0].kizuna_exp[1] = s16(threshold(p[0], p[1], c.to - 1) - bond(p[0], p[1]).point);
        ASSERT_NO_FATAL_FAILURE(save());
        Result_CollectPlayerResult(0, list.data());
        EXPECT_EQ(bond(p[0], p[1]).level, c.to);
        EXPECT_EQ(R().info[0].kizuna_lvup[1], c.lvups);
        EXPECT_EQ(R().info[1].kizuna_lvup[0], c.lvups);
        EXPECT_EQ(g_trTPKZupf & 0x01, c.lvups ? 0x01 : 0);
        EXPECT_EQ(work->bond_snapshot[Savedata_getPlayeData_KizunaIndex(p[0], p[1])].level, c.from) << "taken before the raises";
        EXPECT_EQ(R().info[0].kizuna_before[1], c.from);
        // Only the pair that gained counts as partners; the third player took part without a gain
        // and stays at 0.
        EXPECT_EQ(R().info[0].partners, 1);
        EXPECT_EQ(R().info[2].partners, 0);
        EXPECT_EQ(R().info[0].kizuna_rank, 3) << "a gain far above the rank 3 average";
    }
}

TEST_F(ResultGrowth, TheRallyBonusComesWithoutAGainAndOtherModesNeedOne) {
    const std::vector<int> p = plains(2);
    for (int mode : {5, 1}) {
        SetUp();
        side({p[0], p[1]});
        match_setting.game_mode = s16(mode);
        // No kizuna_exp is set in either mode, so the 7 points can only come from the bonus. The
        // bond starts at zero and must equal the gain afterwards.
        match_setting.result_exp_bonus[0] = 7;
        ASSERT_NO_FATAL_FAILURE(save());
        Result_CollectPlayerResult(0, list.data());
        EXPECT_EQ(R().info[0].kizuna_gain[1], mode == 5 ? 7 : 0) << "mode " << mode;
        EXPECT_EQ(R().info[1].kizuna_gain[0], mode == 5 ? 7 : 0) << "mode " << mode;
        EXPECT_EQ(bond(p[0], p[1]).point, mode == 5 ? 7 : 0);
    }
}

TEST_F(ResultGrowth, TPRisesByTheTableAndStaysAtItsMaximumWithTheExperienceReset) {
    const std::vector<int> p = plains(1);
    ASSERT_NE(app_wk.tp_exp_tbl, nullptr);
    struct Case {
        int tp, max, exp, gain;
        int tpAfter, expAfter, lvups;
    };
    const int n100 = tp_need(100), n101 = tp_need(101);
    // In the first row the gain pays for the steps from 100 and from 101 and leaves 5. In the
    // third the remainder is dropped, as TP 150 is the maximum. In the last, 3 + n100 - 4 is one
    // point short of the step.
    const Case cases[] = {
        {100, 150, 0, n100 + n101 + 5, 102, 5, 2},  // two rises and a rest
        {120, 120, 50, 30, 120, 0, 0},              // at its maximum
        {149, 150, 0, 10000, 150, 0, 1},            // reaches the maximum
        {100, 150, 3, n100 - 4, 100, n100 - 1, 0},  // short of a rise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tp " << c.tp << " exp " << c.exp << " gain " << c.gain);
        SetUp();
        side({p[0]});
        SAVEDATA_PLAYER& s = *Savedata_getPlayerData(p[0]);
        // param[0] is the current TP and param[1] its maximum; the collection raises the first and
        // leaves off at the second.
        s.param[0] = u8(c.tp);
        s.param[1] = u8(c.max);
        s.tp_exp = c.exp;
        match_setting.result[0][0].tp_exp = s16(c.gain);
        ASSERT_NO_FATAL_FAILURE(save());
        Result_CollectPlayerResult(0, list.data());
        EXPECT_EQ(Savedata_getPlayerData(p[0])->param[0], c.tpAfter);
        EXPECT_EQ(Savedata_getPlayerData(p[0])->tp_exp, c.expAfter);
        EXPECT_EQ(R().info[0].tp_lvup, c.lvups);
        EXPECT_EQ(g_trTPKZupf & 0x02, c.lvups ? 0x02 : 0);
    }
}

TEST_F(ResultGrowth, AwakeningExperienceStopsAt9999AndRisesOneStagePerCall) {
    // a player whose awakening row has three stages
    int id = 0;
    for (int i = 1; i < app_wk.plydef_num && id == 0; i++) {
        const PLAYER_DEF* m = GetPlayerDefMaster(i);
        if (m != nullptr && m->awake_num == 3 && !ChkPlyIDToSupporter(i) && GetPLYIDToListID(i, 2) < 1) id = i;
    }
    ASSERT_NE(id, 0);
    const int tp0 = 100;
    side({id});
    SAVEDATA_PLAYER& s = *Savedata_getPlayerData(id);
    s.param[0] = u8(tp0);
    s.param[1] = u8(tp0 + 20);
    s.param[2] = 30;
    // 9990 plus a gain of 100 would be 10090, so the first call already meets the cap. The later
    // calls add the same 100 again and must stay at 9999.
    s.awake_exp = 9990;
    s.waza_ex[1] = 0;   // stage 2 unlocks no move
    s.waza_ex[4] = 0;   // nor stage 3: it is reached silently
    match_setting.result[0][0].awake_exp = 100;
    // Saved once, before the loop: every call builds on the stage the previous one reached. The
    // fourth shows that nothing rises past the third stage.
    ASSERT_NO_FATAL_FAILURE(save());
    const struct {
        int stage;
        bool announced;
    } calls[] = {{1, true}, {2, true}, {3, false}, {3, false}};
    for (const auto& c : calls) {
        SCOPED_TRACE(testing::Message() << "to stage " << c.stage);
        // Cleared before each call, as a bit left from the previous stage would make the silent
        // third stage look announced.
        g_trTPKZupf = 0;
        Result_CollectPlayerResult(0, list.data());
        const SAVEDATA_PLAYER& a = *Savedata_getPlayerData(id);
        EXPECT_EQ(a.awake_lv, c.stage);
        EXPECT_EQ(a.awake_exp, 9999);
        EXPECT_EQ(R().awake_num, c.announced ? 1 : 0);
        EXPECT_EQ(g_trTPKZupf & 0x04, c.announced ? 0x04 : 0);
        EXPECT_EQ(R().info[0].new_waza, 0) << "no move came with the stage";
    }
    const SAVEDATA_PLAYER& a = *Savedata_getPlayerData(id);
    // Four calls and three stages later the raise is still counted once, so it belongs to the
    // first stage alone.
    EXPECT_EQ(a.param[0], tp0 + GameParam(RESULT::GP_AWAKE_TP)) << "the first awakening raises the TP once";
    EXPECT_EQ(a.param[2], 30 + GameParam(RESULT::GP_AWAKE_PARAM));
    EXPECT_TRUE(a.flag.get() & 0x08u);
}

TEST_F(ResultGrowth, SpecialTrainingNeverMeetsTheRowsNeedingAWin) {
    ASSERT_NE(GetPlayerDefMaster(194), nullptr);
    ASSERT_NE(GetPlayerDefMaster(304), nullptr);
    for (bool training : {false, true}) {
        SCOPED_TRACE(training ? "from special training" : "a match");
        SetUp();
        side({194, 304});
        // The win and the opponent are the same in both runs, so the 0x100 flag in the save is the
        // only difference. It takes away event 4, which belongs to player 194, while player 304
        // joins through event 10 either way.
        match_setting.win_lose = 1;
        match_setting.team[1].team_id = 20;
        Savedata_getPlayerData(304)->awake_lv = 3;
        if (training) g_Savedata_Usr.flag = g_Savedata_Usr.flag | 0x100u;
        ASSERT_NO_FATAL_FAILURE(save());
        Result_CollectPlayerResult(0, list.data());
        std::vector<int> events(R().join_event, R().join_event + R().join_event_num);
        const std::vector<int> want = training ? std::vector<int>{10} : std::vector<int>{4, 10};
        EXPECT_EQ(events, want);
        EXPECT_EQ((Savedata_getPlayerData(194)->flag.get() & 0x10u) != 0, !training);
        EXPECT_TRUE(Savedata_getPlayerData(304)->flag.get() & 0x10u);
        // joined players do not join again, and the earlier result's joins are not listed again
        Result_CollectPlayerResult(0, list.data());
        EXPECT_EQ(R().join_event_num, 0);
    }
}

// The union shooters' bond rows of the boot's table: a bond of 50 obtains the first move, and
// having it learns the union move, credited to its partners.
TEST_F(ResultGrowth, ABondMoveLearnsTheUnionMoveForItsUsers) {
    ASSERT_GT(app_wk.kizuna_waza_num, 0);
    ASSERT_GT(app_wk.waza_learn_num, 0);
    // A bond row starts with three player ids, the third being zero for a pair, followed by the
    // moves for bond 50 and bond 75. A learn row starts with the move gained and then the move it
    // requires.
    const u8* row = app_wk.kizuna_waza_tbl;
    const int a = s16(get_be16(row)), b = s16(get_be16(row + 2)), c = s16(get_be16(row + 4));
    const int m50 = s16(get_be16(row + 6)), m75 = s16(get_be16(row + 8));
    const int learned = s16(get_be16(app_wk.waza_learn_tbl));
    // The two tables have to fit together for this test: the first learn row must require the very
    // move that the bond of 50 brings.
    ASSERT_EQ(s16(get_be16(app_wk.waza_learn_tbl + 2)), m50);
    if (c != 0) side({a, b, c});
    else side({a, b});
    // 60 lies between the two limits, so the first move is obtained and the second is not. With a
    // third player all three pairs are raised to it.
    bond(a, b).level = 60;
    if (c != 0) bond(a, c).level = bond(b, c).level = 60;
    g_Savedata_Usr.team.member[0].player = u32(b);
    ASSERT_NO_FATAL_FAILURE(save());
    Result_CollectPlayerResult(0, list.data());
    EXPECT_TRUE(Savedata_ChkWazaGetFlag(m50));
    EXPECT_FALSE(Savedata_ChkWazaGetFlag(m75)) << "bond 75 not reached";
    EXPECT_TRUE(Savedata_ChkWazaEnableFlag(learned));
    ASSERT_GE(R().waza_get_num, 1);
    EXPECT_EQ(R().waza_get[0].waza_id, learned);
    EXPECT_EQ(R().waza_get[0].ply_id[0], a);
    EXPECT_EQ(R().info[1].new_waza, 1) << "the partner uses the union move";
    EXPECT_EQ(R().info[0].new_waza, 0);
    ASSERT_EQ(R().learner_num, 1);
    EXPECT_EQ(R().learner[0], b);
    // the growth screen's order: reversed, the learner counted once more
    std::vector<PLAYER_DEF> rev(list.rbegin() + ptrdiff_t(20 - (c != 0 ? 3 : 2)), list.rend());
    // Brings the reversed list back to 20 entries by adding zeroed ones, the same length as the
    // side list. A trio in slots 0, 1, 2 becomes c, b, a, so a is expected at 2; a pair puts it at
    // 1.
    rev.resize(20);
    Result_SortPlayerResult(rev.data());
    EXPECT_EQ(Result_GetPlyListID(a), c != 0 ? 2 : 1);
    EXPECT_EQ(R().info[Result_GetPlyListID(b)].new_waza, 2);
}

// More new moves than the list holds: every move is learned, 48 are listed, each listed record
// cleared of what the list held before.
TEST_F(ResultGrowth, TheNewMoveListHolds48RecordsAndClearsEachOne) {
    std::vector<u8> learn(8 * 60, 0);
    // The 60 rows carry the moves 20 to 79 and zeros elsewhere, so no row names a required move.
    for (int i = 0; i < 60; i++) put_be16(&learn[size_t(8 * i)], u16(20 + i));
    std::vector<u8> bondRow(12, 0);
    u8* const saved[2] = {app_wk.waza_learn_tbl, app_wk.kizuna_waza_tbl};
    const s32 savedNum[2] = {app_wk.waza_learn_num, app_wk.kizuna_waza_num};
    app_wk.waza_learn_tbl = learn.data();
    app_wk.waza_learn_num = 60;
    app_wk.kizuna_waza_tbl = bondRow.data();
    app_wk.kizuna_waza_num = 1;
    side({plains(1)[0]});
    ASSERT_NO_FATAL_FAILURE(save());
    // 777 is no value the collection would write here, so an id that was not cleared shows up in
    // the checks below.
    for (auto& w : R().waza_get) w = WAZA_GET_INFO{777, {777, 777, 777}};
    Result_CollectPlayerResult(0, list.data());
    // Pointer and count go back in pairs, since the boot's table with a count of 60 would be read
    // at the wrong length.
    app_wk.waza_learn_tbl = saved[0];
    app_wk.waza_learn_num = savedNum[0];
    app_wk.kizuna_waza_tbl = saved[1];
    app_wk.kizuna_waza_num = savedNum[1];
    EXPECT_EQ(R().waza_get_num, 48);
    for (int i = 0; i < 48; i++) {
        EXPECT_EQ(R().waza_get[i].waza_id, 20 + i);
        for (int k = 0; k < 3; k++) EXPECT_EQ(R().waza_get[i].ply_id[k], 0);
    }
    // Moves 20 to 67 fill the list. Moves 68 to 79 no longer fit, yet they must be enabled as
    // well: the limit cuts the report, not the learning.
    for (int i = 0; i < 60; i++) EXPECT_TRUE(Savedata_ChkWazaEnableFlag(20 + i)) << "move " << 20 + i;
}

}  // namespace
