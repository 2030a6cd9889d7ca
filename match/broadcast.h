// Commentary: what the match manager calls of it.
#pragma once

void BroadcastReq(unsigned long code);
void BroadcastInit();
void BroadcastCtrl();
