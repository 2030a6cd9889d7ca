// Result screen work: placeholders until the results are built.
#include "match/Result.h"

void Result_Init() {}
void Result_ReInit() {}
void Result_Regist() {}

// Placeholders: the result screens finish at once.
void Result_Start() {}
void Result_StartShortCut() {}
int Result_Exec() { return 0; }
void Result_Draw() {}
void Result_ReleaseCapTex() {}
