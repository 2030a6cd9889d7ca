// Sound layer: the archive group calls of the program scheduler.
#pragma once

void wiiSndArchiveSetup();
void wiiSndArchiveShutdown();
void wiiSndUpdate();
int klvBgmPlayChk(int player);
void klvVceStop(int ch);
void wiiSndFinish1();
void wiiSndFinish2();
