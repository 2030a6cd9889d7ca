// Charge and sliding tackle: placeholders until they are built (they never start).
#include "match/action.h"

#include "chara/pchr.h"

int act_charge(_PWORK*) { return 0; }
int act_sliding(_PWORK*) { return 0; }
