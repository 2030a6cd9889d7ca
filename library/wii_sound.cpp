// Sound layer: placeholders until the sound layer is built.
#include "library/wii_sound.h"

void wiiSndArchiveSetup() {}
void wiiSndArchiveShutdown() {}
// Placeholders until the sound layer is built: nothing plays.
void wiiSndUpdate() {}
int klvBgmPlayChk(int) { return 0; }
void klvVceStop(int) {}  // placeholder until the sound layer is built: no voice plays
// Placeholders until the sound layer is built: nothing to stop before an exit.
void wiiSndFinish1() {}
void wiiSndFinish2() {}
