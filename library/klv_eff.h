// Particle effects: the switches the application core sets at program changes.
#pragma once
#include "platform/types.h"

void klvEffPause(bool on);
void klvEffDisp(bool show);
void effDraw();
// Sets up the effect system in `buffer` with the given pool counts; the bytes it used (placeholder
// until the effect system is built: it uses none).
int klvEffInit(void* buffer, int numEffect, int numEmitter, int numParticleManager, int numParticle);
// Effect projects (placeholders until the effect system: nothing is registered).
void klvEffAddPrj(void* effectProject, u32 size, void* textureProject, u32 textureSize);
void klvEffRemovePrj(void* effectProject, void* textureProject);
void klvEffDestroyAll();
