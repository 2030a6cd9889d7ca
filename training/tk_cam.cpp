// The training follow camera: the game's default framing from the parameter file, an eased target
// and an eye that catches up at a bounded speed.
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "training/tkSubCls.h"

// The mini-games' own camera hooks, called by game index (their games build them).
bool tr003_camera_ext();
bool tr004_camera_ext();
bool tr007_camera_ext();
bool tr009_camera_ext();
void tr001_camera_ext();

namespace {
constexpr f32 kDeg = 2.0f * f32(M_PI) / 360.0f;
constexpr f32 kTrgLag = 0.001f;
constexpr f32 kTrgRate = 0.2f;
constexpr f32 kEyeAccel = 0.1f;
constexpr f32 kEyeMax = 0.8f;
}  // namespace

// Each game owns 11 consecutive values, with the kind 1 record starting 5 into them, so game 3
// kind 1 begins at 11 * 3 + 5 = 38. Kind 2 ignores the game and reads the shared record at 110,
// just after ten games' worth of values.
const s16* tkSubCls::trGetCamParam(int kind) const {
    const int at = kind == 2 ? 110 : 11 * game + (kind == 1 ? 5 : 0);
    return cam_tbl + at;
}

namespace {
s16 half(const s16* rec, int i) { return rec[i]; }
}  // namespace

// Lengths are stored in hundredths, so a stored 1250 gives 12.5.
f32 tkSubCls::trGetCamParamLen() const { return f32(half(trGetCamParam(0), 0)) / 100.0f; }

// tkCamPop mirrors this field for field, so a field added to one must be added to the other. The
// field of view is not part of the snapshot.
void tkSubCls::tkCamPush(CAMPUSH* c) {
    c->val = klvwk.cam_val, c->roll = klvwk.cam_roll;
    c->yaw = klvwk.cam_yaw, c->pitch = klvwk.cam_pitch;
    c->dist = klvwk.cam_dist, c->hdist = klvwk.cam_hdist, c->hdiff = klvwk.cam_hdiff;
    std::memcpy(c->eye, klvwk.cam_eye, sizeof c->eye);
    std::memcpy(c->trg, klvwk.cam_trg, sizeof c->trg);
    std::memcpy(c->dir, klvwk.cam_dir, sizeof c->dir);
}

void tkSubCls::tkCamPop(const CAMPUSH* c) {
    klvwk.cam_val = c->val, klvwk.cam_roll = c->roll;
    klvwk.cam_yaw = c->yaw, klvwk.cam_pitch = c->pitch;
    klvwk.cam_dist = c->dist, klvwk.cam_hdist = c->hdist, klvwk.cam_hdiff = c->hdiff;
    std::memcpy(klvwk.cam_eye, c->eye, sizeof c->eye);
    std::memcpy(klvwk.cam_trg, c->trg, sizeof c->trg);
    std::memcpy(klvwk.cam_dir, c->dir, sizeof c->dir);
}

void tkSubCls::tkCamInit(f32* target) {
    cam = static_cast<TKCAM_WORK*>(gwork_alloc(sizeof(TKCAM_WORK), 16));
    if (cam == nullptr) app_err_prt("training: no memory for the camera");
    std::memset(static_cast<void*>(cam), 0, sizeof *cam);
    const s16* r = trGetCamParam(0);
    cam->dist = f32(half(r, 0)) / 100.0f;
    cam->yaw = f32(half(r, 3)) * kDeg;
    cam->pitch = f32(half(r, 2)) * kDeg;
    cam->fov = half(r, 4);
    klvwk.cam_fov = cam->fov;
    klvwk.cam_dist = cam->dist, klvwk.cam_yaw = cam->yaw, klvwk.cam_pitch = cam->pitch;
    klvwk.cam_val = 1.0f, klvwk.cam_roll = 0.0f;
    klvCamCalCam();
    cam->speed = 0.0f;
    std::memcpy(cam->trg, klvwk.cam_trg, sizeof cam->trg);
    // tkCamExec begins by loading snapshot a into klvwk, so a must be filled first, or the zeroed
    // work area would wipe the camera just set up.
    tkCamPush(&cam->a);
    tkCamPush(&cam->b);
    tkCamExec(target, 1);
    tkCamPush(&cam->a);
    tkCamPush(&cam->b);
}

void tkSubCls::tkCamExec(f32* target, int immediate) {
    // 1.-2.
    if (cam == nullptr || scn_mode != 0 || cam_freeze) return;
    // Snapshot b takes the camera as last shown, with its delayed eye, while a brings back the
    // undelayed one that the steps below advance.
    tkCamPush(&cam->b);
    tkCamPop(&cam->a);
    // 3.-4.
    for (int i = 0; i < 3; i++) {
        // The followed point trails the target by at most 0.001 on each axis: with the target at 5
        // and the point at 4, it becomes 4.999. Movement inside that band leaves it alone.
        if (cam->trg[i] > target[i] + kTrgLag) cam->trg[i] = target[i] + kTrgLag;
        if (cam->trg[i] < target[i] - kTrgLag) cam->trg[i] = target[i] - kTrgLag;
    }
    if (immediate) {
        std::memcpy(cam->trg, target, sizeof cam->trg);
        std::memcpy(klvwk.cam_trg, target, sizeof cam->trg);
    } else {
        // A fifth of the remaining gap is closed per call, whatever frames_f says: a gap of 1
        // shrinks to 0.8, then 0.64.
        for (int i = 0; i < 3; i++) klvwk.cam_trg[i] += (cam->trg[i] - klvwk.cam_trg[i]) * kTrgRate;
    }
    for (int i = 0; i < 3; i++) klvwk.cam_eye[i] = klvwk.cam_trg[i] - klvwk.cam_dist * klvwk.cam_dir[i];
    // 5.-8.
    klvCamCalAng();
    bool changed = false;
    if (immediate) {
        // An immediate call also returns pitch and distance to the values from the parameter
        // record, while yaw is not reset here.
        klvwk.cam_pitch = cam->pitch, klvwk.cam_dist = cam->dist;
        changed = true;
    }
    // The hook stands left of the || so that it runs even when changed is already true.
    switch (game) {
    case 2: changed = tr003_camera_ext() || changed; break;
    case 3: changed = tr004_camera_ext() || changed; break;
    case 6: changed = tr007_camera_ext() || changed; break;
    case 8: changed = tr009_camera_ext() || changed; break;
    default: break;
    }
    if (changed) klvCamCalCam();
    // 9.-10.
    tkCamPush(&cam->a);
    // Snapshot a was saved just above, before the eye is slowed down, so the delay never feeds
    // back into the ideal camera.
    if (immediate) {
        std::memcpy(cam->b.eye, klvwk.cam_eye, sizeof cam->b.eye);
    } else {
        f32 v[3];
        for (int i = 0; i < 3; i++) v[i] = klvwk.cam_eye[i] - cam->b.eye[i];
        std::memcpy(klvwk.cam_eye, cam->b.eye, sizeof cam->b.eye);
        const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The speed limit falls with the distance once that is under 1: 3 away allows 0.8, 0.5
        // away allows 0.4, so the eye slows as it arrives.
        const f32 limit = std::fmin(kEyeMax * len, kEyeMax);
        const f32 f = klvwk.frames_f;
        if (cam->speed < limit) cam->speed = std::fmin(cam->speed + kEyeAccel * f, limit);
        else if (cam->speed > limit) cam->speed = std::fmax(cam->speed - kEyeAccel * f, limit);
        if (cam->speed != 0.0f && len > 0.0f) {
            // Capping the step at len stops the eye from overshooting, and the len test above
            // avoids dividing by zero.
            const f32 step = std::fmin(cam->speed * f, len);
            for (int i = 0; i < 3; i++) klvwk.cam_eye[i] += v[i] / len * step;
        }
    }
    // 11.-12.
    if (game == 0) tr001_camera_ext();
    // Runs last because the eye has moved since the angles were last worked out.
    klvCamCalAng();
}
