// Match statistics: placeholders until they are built (nothing is counted).
#include "match/stats.h"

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
// Placeholder: no goal is recorded yet, so every team's history is empty.
void StatsGetGoalHistory(unsigned char, unsigned long*, unsigned long*, unsigned long*) {}
