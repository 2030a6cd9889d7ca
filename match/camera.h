// Match camera: what the match manager calls of it.
#pragma once

void CameraRestart();
void CameraCrash();
