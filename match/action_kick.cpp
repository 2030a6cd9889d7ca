// Kicks and trap: placeholders until they are built.
#include "match/action.h"

#include "chara/pchr.h"

int act_spass(_PWORK*, bool*) { return 0; }
int act_lpass(_PWORK*, bool*) { return 0; }
int act_shoot(_PWORK*, bool*) { return 0; }
int act_clear(_PWORK*, bool*) { return 0; }
int act_trap(_PWORK*, bool*) { return 0; }
