// Sound choice: placeholders until the sound choice is built.
#include "app/sound.h"

void SNDBgmFadeOut(int, int) {}
void SNDLoadSeGrp_Init() {}
int SNDLoadSeGrp_Exec() { return 0; }  // placeholder: no group to load
void SNDUnloadSEGrp() {}
void SNDSeSysBAD(int) {}
void SNDSeSysSaveComplete() {}
