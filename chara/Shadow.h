// Projected shadows of characters.
#pragma once
#include "chara/pchr.h"

void Shadow_Init(_PDISP* d, int a, int b, int c, int e);
void Shadow_SetRGBA(_PDISP* d, u32 rgba);
void Shadow_ClrTexDrawOrtho(_PDISP* d);
// The match's shadow set-up and release (placeholders).
void Shadow_InitOffset();
void Shadow_InitTexDrawOrtho();
void Shadow_CleanupTexDrawOrtho();
