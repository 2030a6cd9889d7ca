// Reactions, knock-downs, goal and full-time poses and the foul judgement: placeholders until they
// are built (they never start; nothing is a foul).
#include "match/action.h"

#include "chara/pchr.h"

int act_down(_PWORK*, bool*) { return 0; }
int act_stumble(_PWORK*) { return 0; }
int act_damage_tech(_PWORK*) { return 0; }
int act_goal_glad(_PWORK*) { return 0; }
int act_goal_sad(_PWORK*) { return 0; }
int act_timeup(_PWORK*) { return 0; }
bool chk_foul(_PWORK*, _PWORK*) { return false; }
