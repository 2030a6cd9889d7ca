// Commentary: a placeholder until it is built (nothing is said).
#include "match/broadcast.h"

BROADCAST_LOG broadcast_log;
void BroadcastReq(unsigned long code) { broadcast_log = BROADCAST_LOG{broadcast_log.num + 1, code}; }
void BroadcastInit() {}
void BroadcastCtrl() {}
