// Player actions: a placeholder until the actions are built (players do nothing).
#include "match/action.h"

void TakeAction(_PWORK*) {}
