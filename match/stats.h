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
