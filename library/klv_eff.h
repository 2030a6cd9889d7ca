// Particle effects: the switches the application core sets at program changes.
#pragma once

void klvEffPause(bool on);
void klvEffDisp(bool show);
void effDraw();
