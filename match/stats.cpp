// Match statistics: shots, fouls, set pieces, special moves, possession and the goal list.
#include "match/stats.h"

#include <cstring>
#include <utility>

#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

namespace {

// Keeps the match counts in one work area that the StatsInc functions and StatsCtrl fill and the
// StatsGet functions read. Writers index teams through cur(), the match core's current index,
// while readers go through shown(), which maps the displayed team to that index. StatsChangeSide
// must run when the index changes ends, or the two would disagree.
STATS_WORK stats_work;

constexpr u8 kCap = 99;

// Saturates at 99 instead of wrapping: 98 with a step of 5 gives 103, stored as 99.
void inc(u8& v, int step = 1) {
    const int n = v + step;
    v = u8(n >= 100 ? kCap : n);
}

STATS_TEAM& cur(u8 team) { return stats->team[team & 1]; }
STATS_TEAM& shown(u8 team) { return stats->team[MM_getUiTm(team) & 1]; }

}  // namespace

STATS_WORK* stats = &stats_work;
u8 stats_shoot_step = 1;

void StatsInit() { std::memset(stats, 0, sizeof *stats); }

void StatsCtrl() {
    if (match_mgr.state != MM_STATE_INPLAY) return;
    cur(match_info.off_tm).ball_keep += klvwk.frame_step_f;
}

// The whole records change places, goal lists included; shots are counted per player and stay put.
void StatsChangeSide() { std::swap(stats->team[0], stats->team[1]); }

void StatsIncShoot(unsigned char player, bool force) {
    if (!force && match_mgr.state != MM_STATE_INPLAY) return;
    // force lifts the in-play condition only, not this bounds check.
    if (player >= STATS_PLAYERS) return;
    inc(stats->shoot[player], stats_shoot_step);
}

void StatsIncGoal(unsigned char team) {
    // 1. The entry's index is the count before the match core adds this goal.
    const int n = *MM_getGoal(team, false);
    // 2.
    if (n >= STATS_GOALS) return;
    // 3.
    s16 scorer = 0;
    // The scorer stays 0 for an own goal, and also when no player is found.
    if (!match_mgr.own_goal) {
        if (const _PWORK* p = get_pw(match_mgr.goal_player)) scorer = p->ply_id;
    }
    // 4.
    STATS_TEAM& t = cur(team);
    // Must run before the goal is added to the score, otherwise the entry lands one slot late and
    // leaves a gap.
    t.goal_time[n] = MM_getCount();
    t.goal_scorer[n] = scorer;
    t.goal_period[n] = match_mgr.period;
}

void StatsIncFoul(unsigned char team) { inc(cur(team).foul); }
void StatsIncFreekick(unsigned char team) { inc(cur(team).freekick); }
void StatsIncPenalty(unsigned char team) { inc(cur(team).penalty); }
void StatsIncCorner(unsigned char team) { inc(cur(team).corner); }
void StatsIncOffside(unsigned char team) { inc(cur(team).offside); }
void StatsIncSpecial(unsigned char team) { inc(cur(team).special); }

u8 StatsGetShootTm(u8 team) {
    const u8 t = MM_getUiTm(team);
    int sum = 0;
    for (u8 i = 0; i < 11; i++) {
        const _PWORK* p = get_pw(t, i);
        if (p == nullptr || p->ply_no >= STATS_PLAYERS) continue;
        sum += stats->shoot[p->ply_no];
        // Stopping here also keeps the sum within u8.
        if (sum > kCap) return kCap;
    }
    return u8(sum);
}

// The pointer leads into the live record, so after a StatsChangeSide it shows the other team's
// count; fetch it again.
const u8* StatsGetFoul(u8 team) { return &shown(team).foul; }
const u8* StatsGetFreekick(u8 team) { return &shown(team).freekick; }
const u8* StatsGetPenalty(u8 team) { return &shown(team).penalty; }
const u8* StatsGetCorner(u8 team) { return &shown(team).corner; }
const u8* StatsGetOffside(u8 team) { return &shown(team).offside; }
const u8* StatsGetSpecial(u8 team) { return &shown(team).special; }

void StatsGetBallKeepPer(u8* home, u8* away) {
    const f32 total = stats->team[0].ball_keep + stats->team[1].ball_keep;
    u8 h = 0;
    if (total > 0.0f) {
        // The share is truncated and the away side gets the remainder, so both add up to 100:
        // keeps of 1 and 2 give 33 and 67.
        const f32 per = 100.0f * shown(0).ball_keep / total;
        h = u8(per >= 100.0f ? 100 : per <= 0.0f ? 0 : int(per));
    }
    *home = h;
    *away = u8(100 - h);
}

void StatsGetGoalHistory(unsigned char team, unsigned long* times, unsigned long* scorers, unsigned long* periods) {
    const STATS_TEAM& t = shown(team);
    int n = *MM_getGoal(team, true);
    // Goals past the list's capacity were not recorded, so the copy stops there.
    if (n > STATS_GOALS) n = STATS_GOALS;
    for (int k = 0; k < n; k++) {
        times[k] = t.goal_time[k];
        scorers[k] = static_cast<unsigned long>(static_cast<long>(t.goal_scorer[k]));
        periods[k] = t.goal_period[k];
    }
}
