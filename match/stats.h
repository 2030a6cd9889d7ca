// Match statistics: what the match core counts during one match and the result screens read.
#pragma once
#include "platform/types.h"

constexpr int STATS_GOALS = 100;
constexpr int STATS_PLAYERS = 24;

// One team's counts, kept under the match core's current team index (swapped at a change of ends).
struct STATS_TEAM {
    u8 foul;
    u8 freekick;
    u8 penalty;
    u8 corner;
    u8 offside;
    u8 special;
    f32 ball_keep;                 // frame-step units while this team attacked
    u32 goal_time[STATS_GOALS];    // MM_getCount at the goal
    s16 goal_scorer[STATS_GOALS];  // player id; 0 for an own goal
    u32 goal_period[STATS_GOALS];
};

struct STATS_WORK {
    STATS_TEAM team[2];
    u8 shoot[STATS_PLAYERS];  // per match player number, not swapped
};
extern STATS_WORK* stats;
// What one shot adds to a player's count.
extern u8 stats_shoot_step;

// Counting: team is the match core's current index.
void StatsInit();
void StatsCtrl();
void StatsChangeSide();
void StatsIncShoot(unsigned char player, bool force);
void StatsIncGoal(unsigned char team);
void StatsIncFoul(unsigned char team);
void StatsIncFreekick(unsigned char team);
void StatsIncPenalty(unsigned char team);
void StatsIncCorner(unsigned char team);
void StatsIncOffside(unsigned char team);
void StatsIncSpecial(unsigned char team);

// Reading: team is the team as shown (0 home, 1 away).
u8 StatsGetShootTm(u8 team);
const u8* StatsGetFoul(u8 team);
const u8* StatsGetFreekick(u8 team);
const u8* StatsGetPenalty(u8 team);
const u8* StatsGetCorner(u8 team);
const u8* StatsGetOffside(u8 team);
const u8* StatsGetSpecial(u8 team);
void StatsGetBallKeepPer(u8* home, u8* away);
// Copies the team's goal list (clock time, scorer widened with sign, period); the caller reads the
// count with MM_getGoal(team, true) and hands arrays of STATS_GOALS entries.
void StatsGetGoalHistory(unsigned char team, unsigned long* times, unsigned long* scorers, unsigned long* periods);
