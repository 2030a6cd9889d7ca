// Match statistics on the small match: counts follow the team across a change of ends, caps, the
// shot rule, possession shares and the goal list.
#include <gtest/gtest.h>

#include <utility>

#include "match/stats.h"
#include "match/tests/match_info.h"

namespace {

using mitest::MatchInfoTest;

class Stats : public MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        StatsInit();
    }
    // What the match manager does at half time: next period, players and goal counts flip ends.
    void change_ends() {
        match_mgr.period++;
        for (int i = 0; i < 22; i++) get_pw(u8(i))->team ^= 1;
        std::swap(match_mgr.goal[0], match_mgr.goal[1]);
        MI_changeSide();
    }
    // A goal as the set-play check books it: recorded first, then counted.
    void goal(u8 team, u8 scorer, bool own, u32 count) {
        match_mgr.goal_player = scorer;
        match_mgr.own_goal = own ? 1 : 0;
        match_mgr.count = count << 5;
        StatsIncGoal(team);
        match_mgr.goal[team]++;
    }
    std::vector<unsigned long> history(u8 screen, int what) {
        unsigned long t[STATS_GOALS], s[STATS_GOALS], p[STATS_GOALS];
        StatsGetGoalHistory(screen, t, s, p);
        const unsigned long* a = what == 0 ? t : what == 1 ? s : p;
        return {a, a + *MM_getGoal(screen, true)};
    }
};

using V = std::vector<unsigned long>;

TEST_F(Stats, HomeKeepsItsOwnCountsAfterTheChangeOfEnds) {
    // Home (current team 0 in the first half): two fouls, a corner, a goal by player 3; away: one foul.
    StatsIncFoul(0);
    StatsIncFoul(0);
    StatsIncCorner(0);
    StatsIncFoul(1);
    goal(0, 3, false, 1200);
    StatsIncShoot(3, false);
    change_ends();
    // Second half: home is current team 1 now; an own goal of away's player 14 counts for home.
    StatsIncCorner(1);
    goal(1, 14, true, 300);
    StatsIncShoot(12, false);

    EXPECT_EQ(*StatsGetFoul(0), 2);
    EXPECT_EQ(*StatsGetFoul(1), 1);
    EXPECT_EQ(*StatsGetCorner(0), 2);
    EXPECT_EQ(*StatsGetCorner(1), 0);
    EXPECT_EQ(*MM_getGoal(0, true), 2);
    EXPECT_EQ(history(0, 0), (V{1200, 300}));
    EXPECT_EQ(history(0, 1), (V{103, 0}));
    EXPECT_EQ(history(0, 2), (V{0, 1}));
    EXPECT_TRUE(history(1, 1).empty());
    // Shots stay with the player: home's 3 and away's 12.
    EXPECT_EQ(StatsGetShootTm(0), 1);
    EXPECT_EQ(StatsGetShootTm(1), 1);
}

TEST_F(Stats, AnOffsideIsOneFoulAndOneOffsideOfTheOffender) {
    float pos[3] = {0.0f, 10.0f, 0.0f};
    MM_reqFoulF(1, pos, false);  // free kick to team 1: team 0 was offside
    EXPECT_EQ(*StatsGetFoul(0), 1);
    EXPECT_EQ(*StatsGetOffside(0), 1);
    EXPECT_EQ(*StatsGetFoul(1), 0);
    EXPECT_EQ(*StatsGetOffside(1), 0);
}

TEST_F(Stats, ShotsOutsidePlayCountOnlyAsSpecialMoveShots) {
    const struct {
        s32 state;
        bool force;
        int counted;
    } cases[] = {
        {MM_STATE_INPLAY, false, 1},   {MM_STATE_FREEKICK, false, 0},  {MM_STATE_PENALTYKICK, false, 0},
        {MM_STATE_WAZAPFM, true, 1},   {MM_STATE_KICKOFF, true, 1},
    };
    for (const auto& c : cases) {
        StatsInit();
        match_mgr.state = c.state;
        StatsIncShoot(5, c.force);
        EXPECT_EQ(StatsGetShootTm(0), c.counted) << c.state << " " << c.force;
    }
}

TEST_F(Stats, CountsStopAt99) {
    for (int k = 0; k < 150; k++) {
        StatsIncFoul(1);
        StatsIncFreekick(1);
        StatsIncPenalty(1);
        StatsIncCorner(1);
        StatsIncOffside(1);
        StatsIncSpecial(1);
        StatsIncShoot(u8(11 + k % 11), false);
    }
    for (const u8* v : {StatsGetFoul(1), StatsGetFreekick(1), StatsGetPenalty(1), StatsGetCorner(1),
                        StatsGetOffside(1), StatsGetSpecial(1)})
        EXPECT_EQ(*v, 99);
    EXPECT_EQ(StatsGetShootTm(1), 99);
    EXPECT_EQ(StatsGetShootTm(0), 0);
}

TEST_F(Stats, TheHundredAndFirstGoalIsNotRecorded) {
    for (int k = 0; k < 100; k++) goal(1, 15, false, u32(k));
    match_mgr.goal[1] = 100;
    goal(1, 16, false, 777);
    EXPECT_EQ(match_mgr.goal[1], 101);
    unsigned long t[STATS_GOALS], s[STATS_GOALS], p[STATS_GOALS];
    StatsGetGoalHistory(1, t, s, p);
    EXPECT_EQ(t[99], 99u);
    EXPECT_EQ(s[99], 115u);
    for (int k = 0; k < STATS_GOALS; k++) EXPECT_NE(t[k], 777u) << k;
}

TEST_F(Stats, PossessionSharesAlwaysMakeAHundred) {
    const struct {
        f32 home, away;  // frame steps while attacking, first half
        u8 want_home;
    } cases[] = {{0, 0, 0}, {0, 5, 0}, {5, 0, 100}, {1, 2, 33}, {2, 1, 66}, {1, 1, 50}, {7, 3, 70}};
    for (const auto& c : cases) {
        StatsInit();
        klvwk.frame_step_f = 1.0f;
        match_info.off_tm = 0;
        for (int k = 0; k < int(c.home); k++) StatsCtrl();
        match_info.off_tm = 1;
        for (int k = 0; k < int(c.away); k++) StatsCtrl();
        match_mgr.state = MM_STATE_GOAL;  // not counted out of play
        StatsCtrl();
        match_mgr.state = MM_STATE_INPLAY;
        u8 h = 0, a = 0;
        StatsGetBallKeepPer(&h, &a);
        EXPECT_EQ(h, c.want_home) << c.home << "/" << c.away;
        EXPECT_EQ(h + a, 100);
    }
    // After the change of ends home's time stays home's.
    StatsInit();
    match_info.off_tm = 0;
    for (int k = 0; k < 3; k++) StatsCtrl();
    change_ends();
    match_info.off_tm = 1;  // home attacks as current team 1
    StatsCtrl();
    u8 h = 0, a = 0;
    StatsGetBallKeepPer(&h, &a);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(a, 0);
}

}  // namespace
