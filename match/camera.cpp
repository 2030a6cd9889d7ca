// Match camera: placeholders until it is built (the camera does nothing).
#include "match/camera.h"

void CameraRestart() {}
void CameraCrash() {}
void CameraInit() {}
void CameraCtrl(bool) {}
