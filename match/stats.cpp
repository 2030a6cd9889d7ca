// Match statistics: placeholders until they are built (nothing is counted).
#include "match/stats.h"

#include "match/matchmgr.h"

void StatsCtrl() {}
void StatsIncGoal(unsigned char) {}
void StatsIncFoul(unsigned char) {}
void StatsIncFreekick(unsigned char) {}
void StatsIncPenalty(unsigned char) {}
void StatsIncCorner(unsigned char) {}
void StatsIncOffside(unsigned char) {}
void StatsInit() {}
void StatsIncShoot(unsigned char, bool) {}
void StatsChangeSide() {}

int stats_special_log[2];
// Placeholder: counts the special moves per internal team; nothing else is kept yet.
void StatsIncSpecial(unsigned char team) { stats_special_log[team & 1]++; }
// Placeholder: no goal is recorded yet; the history is what a test put in stats_goal_scorers.
unsigned long stats_goal_scorers[2][100];
void StatsGetGoalHistory(unsigned char team, unsigned long* times, unsigned long* scorers, unsigned long* periods) {
    const int n = *MM_getGoal(team, true);
    for (int k = 0; k < n && k < 100; k++) {
        times[k] = 0;
        scorers[k] = stats_goal_scorers[team & 1][k];
        periods[k] = 0;
    }
}
