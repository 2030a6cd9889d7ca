// Dribble and running: placeholders until they are built.
#include "match/action.h"

#include "chara/pchr.h"

int act_dribble(_PWORK*) { return 0; }
void act_move(_PWORK*) { }
