// Commentary: what the match manager calls of it.
#pragma once

void BroadcastReq(unsigned long code);
void BroadcastInit();
void BroadcastCtrl();
// What the commentary placeholder was given (it keeps the requests until commentary is built).
struct BROADCAST_LOG {
    int num;
    unsigned long code;  // the latest request
};
extern BROADCAST_LOG broadcast_log;
