// Keeper actions and the keeper judgement: placeholders until they are built.
#include "match/action.h"

#include "chara/pchr.h"

int act_punch(_PWORK*, bool*) { return 0; }
int act_catch(_PWORK*, bool*) { return 0; }
int act_catch_move(_PWORK*) { return 0; }
int act_catch_kick(_PWORK*) { return 0; }
void judge_gk(_PWORK*) { }
bool chk_gk_front(_PWORK*, int, float, float*) { return false; }
