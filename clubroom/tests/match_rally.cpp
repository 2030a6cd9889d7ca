// Matches from the room: the bookkeeping a match leaves in the save, the two save records' byte
// layouts and the rally record's functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "match/MatchSetting.h"
#include "match/matchmgr.h"
#include "match/stats.h"
#include "platform/endian.h"
#include "tools/lib/container.h"

namespace {

using namespace NSClubroomMenu;

// Raw byte view of the save, for tests that compare whole ranges by offset and so notice a write
// to a field they don't name.
const u8* slot() { return reinterpret_cast<const u8*>(&g_Savedata_Usr); }

// A friendly match against `team`: the club's players 101-116, the opponent's 201-216, the goals
// scored by the given players of each side.
void friendly(int mode, int team, s8 result, int level, std::vector<int> goals0, std::vector<int> goals1) {
    // The result is set apart from the goal lists, so a caller can pair a loss with more goals
    // scored than conceded; win_lose is 1 for a win, 0 for a draw, -1 for a loss.
    match_setting.game_mode = s16(mode);
    match_setting.win_lose = result;
    match_setting.cpu_level = s8(level);
    // The cast wraps ids above 127: 200 becomes -56, which gives the off-the-board test a negative
    // id as well as 0 and 25.
    match_setting.team[1].team_id = s8(team);
    for (int i = 0; i < MS_PLAYERS; i++) {
        match_setting.team[0].player[i].ply_id = s16(101 + i);
        match_setting.team[1].player[i].ply_id = s16(201 + i);
    }
    StatsInit();
    *MM_getGoal(0, true) = 0;
    *MM_getGoal(1, true) = 0;
    const std::vector<int>* g[2] = {&goals0, &goals1};
    for (int side = 0; side < 2; side++)
        for (int scorer : *g[side]) {
            STATS_TEAM& t = stats->team[side];
            // The side's goal count doubles as the next free index, so it is raised only after the
            // store. {103, 103, 0, 999} fills entries 0 to 3 and leaves the count at 4.
            t.goal_scorer[*MM_getGoal(u8(side), true)] = s16(scorer);
            ++*MM_getGoal(u8(side), true);
        }
}

// Starts each MatchEnd test from a zeroed save and match setting. Tests that loop over cases call
// SetUp again by hand, since gtest runs it just once per test and counters would otherwise carry
// over.
class MatchEndTest : public testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        std::memset(&match_setting, 0, sizeof match_setting);
        match_mgr.period = 0;
        // Without this item a win gets no grade, as the "no medal item" case shows, so it is
        // granted after the wipe.
        g_Savedata_Usr.item[25] = 1;  // the medal item
    }
    SV_BST_MATCH& M() { return g_Savedata_Usr.bst_match; }
};

// Opponent 14 is stored at team[13], as ids start at 1. The opponent never scores here, so the
// goals scored are the margin. Level 2 gives grade 4 for three goals and 3 for two, level 1 by
// three gives 2, and level 0 gives 1.
TEST_F(MatchEndTest, WinsAreGradedByLevelAndMarginAndOnlyABetterGradeSetsTheFlag) {
    struct Case {
        const char* what;
        int level, scored;
        bool medal, beginner;
        int grade, flag;
    } cases[] = {
        {"level 2 by three", 2, 3, true, false, 4, 1},
        {"level 2 by two", 2, 2, true, false, 3, 1},
        {"level 1 by three", 1, 3, true, false, 2, 1},
        {"level 0", 0, 1, true, false, 1, 1},
        {"beginner course", 2, 3, true, true, 0, 7},
        {"no medal item", 2, 3, false, false, 0, 7},
    };
    for (const Case& c : cases) {
        SetUp();
        // 7 is none of the values a graded win leaves (0 or 1), so finding it afterwards proves
        // the flag was not written. This has to follow SetUp, which zeroes the save.
        M().last.medal_up = 7;  // an old flag: kept where no grade is given
        g_Savedata_Usr.item[25] = c.medal ? 1 : 0;
        g_Savedata_Usr.flag = c.beginner ? 0x2 : 0;
        std::vector<int> goals(size_t(c.scored), 101);
        friendly(4, 14, 1, c.level, goals, {});
        MatchEnd();
        EXPECT_EQ(M().team[13].medal, c.grade) << c.what;
        EXPECT_EQ(M().last.medal_up, c.flag) << c.what;
        EXPECT_EQ(M().team[13].wins.get(), 1) << c.what;
        EXPECT_EQ(M().last.pending.get(), 1) << c.what;
        EXPECT_EQ(M().last.result.get(), 1) << c.what;
    }
    // a later level-0 win keeps grade 4 and leaves the flag clear
    SetUp();
    // The win below would earn grade 1, less than the stored 4. A graded win that brings no
    // improvement sets the flag to 0, unlike an ungraded win, which leaves it as it was.
    M().team[13].medal = 4;
    M().last.medal_up = 1;
    friendly(4, 14, 1, 0, {101}, {});
    MatchEnd();
    EXPECT_EQ(M().team[13].medal, 4);
    EXPECT_EQ(M().last.medal_up, 0);
}

// Player 103 starts at 9998 and scores twice, so a plain sum would be 10000; the saved counter
// stops at 9999 while the match tally still says 2. The club leads 4 to 1 on goals yet is passed
// in as the loser, so the record checks also show that the result comes from win_lose.
TEST_F(MatchEndTest, PlayersCountEveryListedMemberAndTheirGoalsUpTo9999) {
    SAVEDATA_PLAYER* scorer = Savedata_getPlayerData(103);
    scorer->goals = 9998;
    Savedata_getPlayerData(116)->matches = 9999;
    // A marker value: MatchEnd must neither clear nor recompute the experience results.
    match_setting.result[0][0].tp_exp = 55;
    friendly(4, 5, -1, 0, {103, 103, 0, 999}, {201});
    MatchEnd();
    EXPECT_EQ(scorer->goals.get(), 9999) << "the counter stops";
    EXPECT_EQ(scorer->matches.get(), 1);
    // Tally index 2 is player 103, since friendly() numbers the club's players from 101.
    EXPECT_EQ(MatchTally(0, 2).goals, 2) << "own goals (0) and unknown scorers count for nobody";
    EXPECT_EQ(MatchTally(1, 0).goals, 1);
    for (int i = 0; i < MS_PLAYERS; i++) {
        EXPECT_EQ(MatchTally(0, i).took_part & 1, 1) << "bench included: " << i;
        // At least 1 rather than exactly 1, because player 116 enters the match with 9999.
        EXPECT_GE(Savedata_getPlayerData(101 + i)->matches.get(), 1) << i;
    }
    EXPECT_EQ(Savedata_getPlayerData(116)->matches.get(), 9999);
    EXPECT_EQ(Savedata_getPlayerData(201)->matches.get(), 0) << "only the club's side";
    EXPECT_EQ(match_setting.result[0][0].tp_exp, 55) << "the experience records stay";
    // the record: a loss
    EXPECT_EQ(M().team[4].games.get(), 1);
    EXPECT_EQ(M().team[4].losses.get(), 1);
    EXPECT_EQ(M().team[4].wins.get(), 0);
    EXPECT_EQ(M().last.result.get(), -1);
}

TEST_F(MatchEndTest, CountersStopAt9999AndADrawAddsOnlyTheGame) {
    // The first three values are games, wins and losses, the fourth is the medal grade.
    M().team[0] = {9999, 9999, 9999, 0, 0};
    friendly(4, 1, 1, 0, {}, {});
    MatchEnd();
    EXPECT_EQ(M().team[0].games.get(), 9999);
    EXPECT_EQ(M().team[0].wins.get(), 9999);
    SetUp();
    // 24 is the highest id on the board and maps to the last entry, team[23].
    friendly(4, 24, 0, 0, {}, {});
    MatchEnd();
    EXPECT_EQ(M().team[23].games.get(), 1);
    EXPECT_EQ(M().team[23].wins.get() + M().team[23].losses.get(), 0);
    // The last match is marked pending after a draw too, not just after a win or loss.
    EXPECT_EQ(M().last.pending.get(), 1);
}

TEST_F(MatchEndTest, RallyAndCaravanMatchesChangeOnlyPlayersAndEventParameters) {
    for (int mode : {5, 7}) {
        SetUp();
        friendly(mode, 14, 1, 2, {101, 101, 101}, {});
        // The range ends at 0xAD74, where the player records begin, so the players' own counters
        // may change without upsetting the comparison. The copy is taken after friendly() and just
        // before MatchEnd, to isolate what MatchEnd writes.
        const std::vector<u8> before(slot() + 0xAA88, slot() + 0xAD74);
        MatchEnd();
        EXPECT_EQ(std::memcmp(before.data(), slot() + 0xAA88, before.size()), 0) << "journeys, rally and match record: " << mode;
        EXPECT_EQ(Savedata_getPlayerData(101)->goals.get(), 3) << mode;
        EXPECT_EQ(ClubroomEventManager::getEventTeamParam(EVE_TEAM_GOALS), 3) << mode;
    }
    // a friendly match counts toward every journey course's bonus
    SetUp();
    friendly(4, 14, 1, 0, {}, {});
    MatchEnd();
    // SetUp zeroed the bonuses, so 1 means each of the five courses was raised once by the single
    // match.
    for (int c = 0; c < 5; c++) EXPECT_EQ(g_Savedata_Usr.syugyo[c].bonus[0].get(), 1) << c;
}

TEST_F(MatchEndTest, TheEightEventTeamParameters) {
    friendly(4, 3, -1, 0, {101}, {201, 202});
    stats->team[0].freekick = 4;
    stats->team[0].corner = 5;
    stats->team[0].offside = 6;
    stats->team[0].foul = 7;
    stats->team[0].ball_keep = 3.0f;
    stats->team[1].ball_keep = 1.0f;
    MatchEnd();
    u8 keep[2];
    StatsGetBallKeepPer(&keep[0], &keep[1]);
    // In order: result, possession, goals for, goals against, then free kicks, corners, offsides
    // and fouls. The four counts differ from one another so that two swapped parameters would
    // fail.
    const int want[EVE_TEAM_PARM_NUM] = {-1, keep[0], 1, 2, 4, 5, 6, 7};
    for (int p = 0; p < EVE_TEAM_PARM_NUM; p++) EXPECT_EQ(ClubroomEventManager::getEventTeamParam(EVE_TEAM_PARM(p)), want[p]) << p;
    // The expected possession comes from the same function the game uses, so this separate check
    // makes sure that the 3 to 1 split favours the club's side.
    EXPECT_GT(keep[0], 50);
}

TEST_F(MatchEndTest, AnOpponentOffTheBoardWritesNoRecordButPlayersStillCount) {
    for (int team : {0, 25, 200}) {
        SetUp();
        friendly(4, team, 1, 2, {101, 101, 101}, {});
        // The team records start 8 bytes into the match record, after the last-match entry at
        // 0xACAC, and take 24 times 8 bytes. The last-match entry is left out of the comparison.
        const std::vector<u8> before(slot() + 0xACB4, slot() + 0xACB4 + 24 * 8);
        MatchEnd();
        EXPECT_EQ(std::memcmp(before.data(), slot() + 0xACB4, before.size()), 0) << team;
        EXPECT_EQ(Savedata_getPlayerData(101)->goals.get(), 3) << team;
        // The event parameters don't depend on the opponent's id, so the win is still reported.
        EXPECT_EQ(ClubroomEventManager::getEventTeamParam(EVE_TEAM_RESULT), 1) << team;
    }
}

// The two records against hand-written bytes: big-endian, at the slot's offsets.
TEST(RoomSaveLayout, MatchAndRallyRecordsAndThePlayersCounters) {
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    u8* s = reinterpret_cast<u8*>(&g_Savedata_Usr);
    // Record 0 reads as position 5, result -1 (0xFFFF), pending 1, then one byte each for the
    // medal flag and level. Record 1 holds games 0x0102, which is 258, wins 3, losses 4 and medal
    // 4.
    const u8 match[] = {0x00, 0x05, 0xFF, 0xFF, 0x00, 0x01, 0x01, 0x02,   // record 0
                        0x01, 0x02, 0x00, 0x03, 0x00, 0x04, 0x04, 0x00};  // record 1
    std::memcpy(s + 0xACAC, match, sizeof match);
    // 0x270F is 9999 and 0x03E7 is 999. The length is given explicitly because the literal
    // contains zero bytes.
    std::memcpy(s + 0xACAC + 24 * 8, "\x27\x0F\x03\xE7\x00\x00\x02\x00", 8);  // record 24
    const SV_BST_MATCH& m = g_Savedata_Usr.bst_match;
    EXPECT_EQ(m.last.position.get(), 5);
    EXPECT_EQ(m.last.result.get(), -1);
    EXPECT_EQ(m.last.pending.get(), 1);
    EXPECT_EQ(m.last.medal_up, 1);
    EXPECT_EQ(m.last.level, 2);
    EXPECT_EQ(m.team[0].games.get(), 258);
    EXPECT_EQ(m.team[0].wins.get(), 3);
    EXPECT_EQ(m.team[0].losses.get(), 4);
    EXPECT_EQ(m.team[0].medal, 4);
    EXPECT_EQ(m.team[23].games.get(), 9999);
    EXPECT_EQ(m.team[23].wins.get(), 999);
    EXPECT_EQ(m.team[23].medal, 2);
    EXPECT_EQ(s[0xACB3], 2) << "the exhibition's level byte";

    // The header takes 20 bytes and three 16-byte game records follow, which makes 68. The team
    // bytes 0x0E, 0xFF and 0x12 read as 14, -1 and 18, so -1 marks an empty place.
    u8 rally[68] = {0x01, 0x06, 0x01, 0x00, 0x08, 0x0E, 0xFF, 0x12,  // flags, result, sub, rank, teams
                    0x00, 0x00, 0x00, 0x01,                          // game flags
                    0x00, 0x03, 0x00, 0x02, 0x00, 0x06, 0x00, 0x07};  // games, set up, levels
    const u8 game1[16] = {0, 0, 0, 18, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 3};
    // Skips the 20-byte header and game 0, landing on game 1.
    std::memcpy(rally + 20 + 16, game1, 16);
    std::memcpy(s + 0xAC68, rally, sizeof rally);
    EXPECT_EQ(g_Savedata_Usr.rally.flags.get(), 0x106);
    EXPECT_EQ(RallyIsVictory(), 1);
    EXPECT_EQ(RallyIsEasyMode(), 0);
    EXPECT_EQ(RallyGetRank(), 8);
    EXPECT_EQ(RallyGetTeamID(0), 14);
    EXPECT_EQ(RallyGetTeamID(1), -1);
    EXPECT_EQ(RallyGetTeamID(2), 18);
    // Rank 8's trophy flag is 2010, and the zeroed save has it clear, so this victory counts as
    // the first.
    EXPECT_EQ(RallyIsVictoryFirst(), 1);
    EXPECT_EQ(RallyGetTeamIdx(), 2);
    // Two of three games are set up, so one is left.
    EXPECT_EQ(RallyIsNextGame(), 1);
    int com = 0, prm = 0;
    // The raw levels are 6 and 7. The first is lowered by 2 and held to -2..2, so 6 gives 4 and
    // then 2; the second is held to 0..4, so 7 gives 4.
    RallyGetLevel(&com, &prm);
    EXPECT_EQ(com, 2);
    EXPECT_EQ(prm, 4);
    EXPECT_EQ(get_be32(g_Savedata_Usr.rally.game[1]), 18u);
    EXPECT_EQ(get_be32(g_Savedata_Usr.rally.game[1] + 12), 3u);

    // the player record's counters: +28 matches, +32 goals
    Savedata_getPlayerData(7)->matches = 0x1234;
    Savedata_getPlayerData(7)->goals = 0x56;
    // Player records are 60 bytes each and indexed directly by id. Reading the bytes back shows
    // that a plain assignment stores big-endian.
    const u8* p = s + 0xAD74 + 7 * 60;
    const u8 want[8] = {0, 0, 0x12, 0x34, 0, 0, 0, 0x56};
    EXPECT_EQ(std::memcmp(p + 28, want, 8), 0);
}

// Covers the rally functions that need only the save record, so no master data is loaded here.
class RallyState : public testing::Test {
protected:
    void SetUp() override { std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr); }
    SV_RALLY& R() { return g_Savedata_Usr.rally; }
};

TEST_F(RallyState, InterruptRulesAndLevels) {
    R().team[0] = 5;
    R().team[1] = R().team[2] = -1;
    // There are three team places, 0 to 2; an index past them answers -1 just as an empty place
    // does.
    EXPECT_EQ(RallyGetTeamID(3), -1);
    EXPECT_EQ(RallyGetTeamID(1), -1);
    struct Can {
        long point;
        int set, can;
    } cans[] = {{0, 1, 0}, {0, 2, 1}, {1, 1, 0}, {1, 3, 0}, {2, 2, 0}, {2, 3, 0}, {5, 1, 1}, {5, 0, 0}, {3, 1, 1}};
    for (const Can& c : cans) {
        R().game_idx = s16(c.set);
        EXPECT_EQ(RallyCanInterrupt(c.point), c.can) << c.point << " with " << c.set;
    }
    struct On {
        long point;
        int set, after;
    } ons[] = {{0, 2, 1}, {1, 2, 1}, {0, 0, 0}, {2, 2, 2}, {4, 3, 3}};
    for (const On& c : ons) {
        R().flags = 0x100;
        R().game_idx = s16(c.set);
        RallyInterruptOn(c.point);
        EXPECT_EQ(R().game_idx.get(), c.after) << c.point << " with " << c.set;
        // Interrupting sets bit 0x4 whatever the point, and switching it off clears that bit while
        // keeping 0x100.
        EXPECT_EQ(R().flags.get(), 0x104);
        RallyInterruptOff();
        EXPECT_EQ(R().flags.get(), 0x100);
    }
    struct Lv {
        int raw, prm, com, prmOut;
    } lvs[] = {{0, 7, -2, 4}, {6, -3, 2, 0}, {2, 2, 0, 2}, {-40, 0, -2, 0}};
    for (const Lv& c : lvs) {
        R().com_level = s16(c.raw);
        R().prm_level = s16(c.prm);
        int com = 9, prm = 9;
        RallyGetLevel(&com, &prm);
        EXPECT_EQ(com, c.com) << c.raw;
        EXPECT_EQ(prm, c.prmOut) << c.prm;
    }
}

TEST_F(RallyState, ARankOutsideTheNineReadsAsNoRally) {
    for (int rank : {-1, 9, 100}) {
        R().rank = s8(rank);
        R().flags = 0x10F;
        EXPECT_FALSE(RallyIsSane()) << rank;
        // The sanity check also repairs the record: for a bad rank it clears bits 0x1 and 0x4,
        // turning 0x10F into 0x10A, and keeps the rest. It therefore has to run before this line.
        EXPECT_EQ(R().flags.get(), 0x10A) << rank;
        RallyGetTrophy();
    }
    for (int f = 2002; f < 2002 + 16; f++) EXPECT_FALSE(Savedata_ChkFlag(f)) << f;
    R().rank = 8;
    EXPECT_TRUE(RallyIsSane());
    RallyGetTrophy();
    // A rank's trophy flag is 2002 plus the rank, so rank 8 sets 2010.
    EXPECT_TRUE(Savedata_ChkFlag(2010));
}

// Games set up one after the other on the master data: the opponent, its stadium and commentator,
// the levels, and whether the rank's trophy is still to be won.
class RallyGames : public RallyState {
protected:
    // Loaded once for the whole suite, since the per-test SetUp clears just the save.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    // Fills one game record, with the team at +0 and the raw levels at +8 and +12, all big-endian;
    // the word at +4 stays zero. The team also goes into the header list, which is what
    // RallyGetTeamID reads.
    void put(int g, int team, int raw, int prm) {
        u8* r = R().game[g];
        put_be32(r, u32(team));
        put_be32(r + 8, u32(raw));
        put_be32(r + 12, u32(prm));
        R().team[g] = s8(team);
    }
};

TEST_F(RallyGames, EachGameIsSetUpInTurnUntilNoneIsLeft) {
    for (bool trophy : {false, true}) {
        SetUp();
        R().rank = 3;
        // 2005 is the trophy flag of rank 3. It must be set after SetUp, which would wipe it.
        Savedata_SetFlag(2005, trophy);
        R().games = 3;
        put(0, 18, 3, 1);
        put(1, 5, 6, 2);
        put(2, 12, 0, 9);
        // The raw levels 3, 6 and 0 lowered by 2 give 1, 4 and -2, and the 4 is held to 2.
        const int want_com[3] = {1, 2, -2};
        for (int g = 0; g < 3; g++) {
            // RallyIsNextGame only asks, while RallyNextGame advances the count. ASSERT is used
            // because the checks below mean nothing if no game was set up.
            ASSERT_EQ(RallyIsNextGame(), 1);
            ASSERT_EQ(RallyNextGame(), 1) << g;
            const int team = RallyGetTeamID(g);
            EXPECT_EQ(match_setting.team[1].team_id, team) << g;
            EXPECT_EQ(match_setting.team[1].uniform, 0) << g;
            EXPECT_EQ(match_setting.broadcast, team == 18 ? 1 : 0) << g;
            EXPECT_EQ(match_setting.stadium_row, MatchSetting_GetTeamToStadium(team)) << g;
            EXPECT_EQ(match_setting.cpu_level, want_com[g]) << g;
            EXPECT_EQ(RallyGetTeamIdx(), g + 1);
            // Setting up games awards no trophy, so the answer stays the same through all three.
            EXPECT_EQ(RallyIsVictoryFirst(), trophy ? 0 : 1) << g;
        }
        EXPECT_EQ(RallyIsNextGame(), 0);
        EXPECT_EQ(RallyNextGame(), 0);
        // The refused call leaves the count at 3 rather than pushing it past the last game.
        EXPECT_EQ(RallyGetTeamIdx(), 3);
    }
}

// The rally table: records lie inside the container; a short section stops the reader.
using RallyTable = RallyGames;

TEST_F(RallyTable, TheCheckedTableAndABrokenContainer) {
    // Builds a container, copies it into a 16-byte aligned game-heap block and relocates it there
    // before checking, because the check works on the relocated block.
    const auto check = [](std::vector<DcSection> secs, u32* n) {
        std::string err;
        const std::vector<u8> b = dcBuild(secs, &err);
        u8* blk = static_cast<u8*>(MEMAlloc(u32(b.size()), 16, MEMAREA_GWORK, 0));
        std::memcpy(blk, b.data(), b.size());
        DCReloc(blk, u32(b.size()), RALLY_TABLE_DC);
        return RallyTable_Check(blk, u32(b.size()), n);
    };
    std::vector<DcSection> secs(1);
    secs[0].count = 4;
    secs[0].data.assign(4 * RALLY_GAME_SIZE, 0);
    u32 n = 0;
    EXPECT_NE(check(secs, &n), nullptr);
    EXPECT_EQ(n, 4u);
    // The declared count stays 4 while the data now holds three records, so the fourth would lie
    // outside the section.
    secs[0].data.resize(3 * RALLY_GAME_SIZE);
    // gtest runs the statement in a child process, so the expected abort doesn't end the test run;
    // the message must name the container and the section.
    EXPECT_DEATH(check(secs, &n), "data container broken : container=40093 section 0");
}

}  // namespace
