// Commentary: a placeholder until it is built (nothing is said).
#include "match/broadcast.h"

void BroadcastReq(unsigned long) {}
void BroadcastInit() {}
void BroadcastCtrl() {}
