// Set-piece actions: placeholders until they are built (they never start).
#include "match/action.h"

#include "chara/pchr.h"

int act_sp_kkicker(_PWORK*) { return 0; }
int act_sp_gkicker(_PWORK*) { return 0; }
int act_sp_ckicker(_PWORK*) { return 0; }
int act_sp_fkicker(_PWORK*) { return 0; }
int act_sp_pkicker(_PWORK*) { return 0; }
int act_sp_pkeeper(_PWORK*, bool*) { return 0; }
int act_sp_thrower(_PWORK*) { return 0; }
int act_sp_other(_PWORK*) { return 0; }
