// Sound choice: the calls the application core makes.
#pragma once

void SNDBgmFadeOut(int c, int frames);
void SNDLoadSeGrp_Init();
int SNDLoadSeGrp_Exec();
void SNDUnloadSEGrp();
void SNDSeSysBAD(int n);
void SNDSeSysSaveComplete();
