// Match statistics: what the match manager calls of them.
#pragma once

void StatsCtrl();
void StatsIncGoal(unsigned char team);
void StatsIncFoul(unsigned char team);
void StatsIncFreekick(unsigned char team);
void StatsIncPenalty(unsigned char team);
void StatsIncCorner(unsigned char team);
void StatsIncOffside(unsigned char team);
void StatsInit();
void StatsIncShoot(unsigned char player, bool force);
void StatsChangeSide();
void StatsIncSpecial(unsigned char team);
// What the statistics placeholders were given that a caller's test reads: special moves per team.
extern int stats_special_log[2];
// Copies a team's goal list: clock time, scorer and period of each goal, as many as its goal count
// (MM_getGoal). Nothing is written while no statistics are kept.
void StatsGetGoalHistory(unsigned char team, unsigned long* times, unsigned long* scorers, unsigned long* periods);
// What the placeholder's goal history hands out per screen team until goals are recorded: the
// scorers' player ids, oldest first (tests fill it; the clock times and periods read 0).
extern unsigned long stats_goal_scorers[2][100];
