// Projected shadows: placeholders until the shadows are built.
#include "chara/Shadow.h"

void Shadow_Init(_PDISP*, int, int, int, int) {}
void Shadow_SetRGBA(_PDISP*, u32) {}
void Shadow_ClrTexDrawOrtho(_PDISP*) {}
void Shadow_InitOffset() {}
void Shadow_InitTexDrawOrtho() {}
void Shadow_CleanupTexDrawOrtho() {}
