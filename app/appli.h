// Application hooks: the game's entry points called by the library's start-up and frame loop.
#pragma once

void appInit1();
void appInit2();
void appLoop1();
void appLoop2();
void appLoop3();
void appLoop3_PostUpdate();
void appLoop4();
void appExit();
int IsPossibleHBMenu();
int IsRoom();
void pchrLight();
void CameraSetPerspective();
// The game placed klvwk's camera in this frame's logic: the picture keeps it over the camera of an
// attached scene animation.
void appCameraPlaced();
