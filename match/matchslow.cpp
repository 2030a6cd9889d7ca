// Slow motion, goal performance and cut-ins: placeholders until they are built. The game runs at
// normal speed.
#include "match/matchslow.h"

#include "library/klv_work.h"

void slow_ctrl(bool) { klvwk.speed = 128; }
void goalpfm_start() {}
void event_cutin() {}
