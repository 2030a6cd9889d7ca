// Match camera: once per logic frame it picks a view from the match state (open play, a special
// move, a goal, each kind of restart), works out the wanted eye and target and moves the library
// camera of klvwk toward them with smoothing and speed limits, so that the picture only jumps at a
// cut. It also hides the stadium props that would block the close restart views and shakes the
// picture on an impact.
#pragma once
#include "platform/types.h"

// View modes.
enum CAMERA_MODE : s32 {
    CAMERA_MODE_NORMAL = 0,    // open play
    CAMERA_MODE_KICKOFF = 1,   // open play, back to 0 once the kick-off is taken
    CAMERA_MODE_GOALKICK = 2,
    CAMERA_MODE_FREEKICK = 3,
    CAMERA_MODE_CORNER = 4,
    CAMERA_MODE_PENALTY = 5,
    CAMERA_MODE_THROWIN = 6,
    CAMERA_MODE_GOAL = 7,      // orbit around the scorer
};

struct CAMERA_WORK {
    s32 mode;
    u8 cut;            // this frame places the camera exactly and applies it at once
    f32 hold_time;     // goal-kick close view: frames left to hold after the kick
    u8 close_view;     // goal kick, corner, throw-in: the close view is on; free kick, penalty: the taker
    u8 close_view2;    // free kick, penalty: the close view is on
    u8 smooth2;        // the broadcast view asks for the distance-keeping speed limit
    s32 zoom_time;     // time in the current zoom-up or goal view, frame-step units
    f32 shake_time;    // frames of shake left; negative: none
};
extern CAMERA_WORK camera;

// What a view hands back for one frame. Kind 2: target (x, y, z), distance, yaw, pitch. Kind 0:
// target (x, y, z), eye (x, y, z).
struct CTRL_PARAM {
    s32 kind;
    f32 v[6];
};

void CameraInit();
void CameraRestart();
// The logic step's update; the drawing step's call (true) does nothing.
void CameraCtrl(bool draw_pass);
// A special-move scene takes the picture over: the camera keeps its state.
void CameraGoScene();
// The running zoom-up takes its start values again from the current camera.
void camera_count_reset();
void CameraCrash();
// Whether a close restart view is on (the replay records at full rate then).
bool CameraChkFps();
int CameraGetMode();
// The special-move scenes' speed lines, at the camera's eye along its yaw.
u32 CreateHerotimeLine();
void DestroyHerotimeLine(u32 handle);
// Hide the throw-in or corner props of the corner region of pos.
void hide_node_throwin(const float* pos);
void hide_node_cornerkick(const float* pos);
