// Match camera stand-in: a broadcast camera high beyond one touch line that follows the ball and
// hands its eye and target to the library camera. It replaces the match camera's own shots until
// they are built; it draws no random numbers and writes no match state.
#include "match/camera.h"

#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "match/ballctrl.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

// Library frame: x across the pitch (touch lines at +-34), y along it (goals at +-47.25), z up.
constexpr f32 kEyeX = -50.0f;      // above the near stand, beyond the touch line
constexpr f32 kEyeZ = 30.0f;
constexpr f32 kFollowY = 0.8f;     // the eye runs along the line this share of the ball's y
constexpr f32 kTrgXRate = 0.6f;    // the target leans to the ball's x by this share
constexpr f32 kEase = 0.12f;       // share of the gap closed per draw frame
constexpr int kFov = 30;

struct CameraWork {
    f32 trg[3];
    f32 eye[3];
} cam_wk;

void aim_at(const f32* ball, f32 ease) {
    const f32 want_trg[3] = {ball[0] * kTrgXRate, ball[1], 0.0f};
    const f32 want_eye[3] = {kEyeX, ball[1] * kFollowY, kEyeZ};
    for (int k = 0; k < 3; k++) {
        cam_wk.trg[k] += (want_trg[k] - cam_wk.trg[k]) * ease;
        cam_wk.eye[k] += (want_eye[k] - cam_wk.eye[k]) * ease;
    }
}

// The stand-in owns the view: a stadium scene animation keeps its lights but no longer moves the
// scene camera over the broadcast one.
void take_scene_camera() {
    nw4r::g3d::ScnRoot* root = klvGetScnRoot();
    if (root != nullptr && root->GetAnmScn() != nullptr) root->RemoveAnmScn();
}

void set_library_camera() {
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = cam_wk.eye[k], klvwk.cam_trg[k] = cam_wk.trg[k];
    klvwk.cam_fov = kFov;
    klvwk.cam_roll = 0.0f;
}

void ball_pos(f32* out) {
    out[0] = out[1] = out[2] = 0.0f;
    bctrl_get_pos(out, nullptr);
}

}  // namespace

void CameraInit() {
    cam_wk = CameraWork{};
    const f32 centre[3] = {0.0f, 0.0f, 0.0f};
    aim_at(centre, 1.0f);
    set_library_camera();
}

void CameraRestart() {
    f32 b[3];
    ball_pos(b);
    aim_at(b, 1.0f);
    set_library_camera();
}

void CameraCrash() {}
void CameraGoScene() {}  // the stand-in camera keeps its shot across a scene

void CameraCtrl(bool draw) {
    if (!draw) return;
    f32 b[3];
    ball_pos(b);
    aim_at(b, kEase);
    take_scene_camera();
    set_library_camera();
}
int CameraGetMode() { return 0; }  // the stand-in camera has one mode

void camera_count_reset() {}
