// Special-move and goal cut-scene loaders: placeholders until the presentation is built.
#include "match/waza.h"

void WAZRegistExec() {}
void WAZCamCustm() {}
void GoalDirect_RegistExec() {}
int WAZIsCorvalen(int) { return 0; }  // placeholder until the move data is built
