// The match-up's players and the verdict on their two moves.
#include "match/mm_matchup.h"

#include "chara/pchr.h"
#include "match/waza.h"

namespace {

struct MM_MATCHUP {
    _PWORK* attacker;
    _PWORK* defender;
    long attackerMove;
    long defenderMove;
};
MM_MATCHUP mm_matchup;

}  // namespace

void mm_matchup_set(_PWORK* attacker, long attackerMove, _PWORK* defender, long defenderMove) {
    mm_matchup = MM_MATCHUP{attacker, defender, attackerMove, defenderMove};
}

void mm_matchup_get_plyid(int* a, int* b) {
    const MM_MATCHUP& m = mm_matchup;
    int id[2] = {0, 0};
    for (_PWORK* p : {m.attacker, m.defender})
        if (p != nullptr) id[p->side & 1] = p->ply_id;
    *a = id[0];
    *b = id[1];
}

// The offense-against-defense contest: only the attacker's win holds; even goes to the defender.
int mm_matchup_judge_waza() {
    const MM_MATCHUP& m = mm_matchup;
    if (m.attacker == nullptr || m.defender == nullptr) return -1;
    return waza_off_vs_def(m.attacker, m.attackerMove, m.defender, m.defenderMove) == 1 ? 1 : -1;
}
