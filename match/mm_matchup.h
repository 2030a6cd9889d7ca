// The one-on-one contest the match manager sets up for the match-up screen: the two players and
// the special moves they hold.
#pragma once

struct _PWORK;

// Registers the contest: the attacker and the defender with their moves (0 none).
void mm_matchup_set(_PWORK* attacker, long attackerMove, _PWORK* defender, long defenderMove);
// The two players' ids, side 0's first (0 when none is registered).
void mm_matchup_get_plyid(int* a, int* b);
// Both triggered special moves: 1 the attacker holds, -1 the defender wins.
int mm_matchup_judge_waza();
