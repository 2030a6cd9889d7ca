// Particle effects: the switches the application core sets at program changes.
#pragma once

void klvEffPause(bool on);
void klvEffDisp(bool show);
void effDraw();
// Sets up the effect system in `buffer` with the given pool counts; the bytes it used (placeholder
// until the effect system is built: it uses none).
int klvEffInit(void* buffer, int numEffect, int numEmitter, int numParticleManager, int numParticle);
