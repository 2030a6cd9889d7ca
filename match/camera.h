// Match camera: what the match manager calls of it.
#pragma once

void CameraRestart();
// Sets the camera up for the pitch that comes back from a special-move scene.
void CameraGoScene();
void CameraCrash();
// The match camera's set-up and frame (placeholders: the camera stays where the scene put it).
void CameraInit();
void CameraCtrl(bool draw);
// The current camera mode (mode 5 hides the off-screen pointers).
int CameraGetMode();
// Restarts the match camera's counters (the stand-in has none).
void camera_count_reset();
