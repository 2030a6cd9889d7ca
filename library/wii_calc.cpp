// The klvwk camera handed to the scene camera, and projection of world points to the 2D screen.
#include <cmath>
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {
// Projection last given to the scene camera.
Mtx44 scn_cam_proj;
// The posture handed to the scene camera: look at the target, up y.
const nw4r::g3d::PostureInfo g_info = {0, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};

// Library frame to the 3D library's frame: (x, y, z) -> (y, z, x).
Vec to_g3d(const f32* v) { return Vec{v[1], v[2], v[0]}; }

// Step 1: the look-at matrix needs a direction.
void cam_nudge() {
    KLVWK& w = klvwk;
    if (w.cam_eye[0] == w.cam_trg[0] && w.cam_eye[1] == w.cam_trg[1]) {
        w.cam_trg[1] += 0.001f;
        if (w.cam_eye[2] == w.cam_trg[2]) w.cam_trg[2] += 1.0f;
    }
}

// Step 4: perspective, or orthographic with flag 0x400000.
void cam_projection(Mtx44 p) {
    KLVWK& w = klvwk;
    if (!(w.flag & KLV_FLAG_ORTHO)) {
        C_MTXPerspective(p, (f32)w.cam_fov, w.aspect, w.cam_near, w.cam_far);
        return;
    }
    f32 h = MTXDegToRad((f32)w.cam_fov) / 2.0f;
    f32 hh = 0.1f * w.cam_dist * (std::cos(h) / w.cam_near) * std::sin(h);
    f32 hw = hh * w.aspect;
    C_MTXOrtho(p, hh, -hh, -hw, hw, w.cam_near, w.cam_far);
}
}  // namespace

// Steps 1 to 3: nudge, look-at from eye to target (up y of the 3D frame), roll about the view axis.
void klvCamMakeMtx(f32 m[3][4]) {
    cam_nudge();
    Vec eye = to_g3d(klvwk.cam_eye), trg = to_g3d(klvwk.cam_trg), up = {0.0f, 1.0f, 0.0f};
    Mtx look, roll;
    C_MTXLookAt(look, &eye, &up, &trg);
    PSMTXRotRad(roll, 'z', klvwk.cam_roll);
    PSMTXConcat(roll, look, m);
}

void klvCalCamMat() {
    if (!klvsys.scn_root) return;
    Mtx m;
    klvCamMakeMtx(m);
    cam_projection(scn_cam_proj);
    // Step 5: the camera matrix goes to the scene camera, read back by the frame loop.
    nw4r::g3d::Camera cam = static_cast<nw4r::g3d::ScnRoot*>(klvsys.scn_root)->GetCamera(0);
    if (!(klvwk.flag & KLV_FLAG_ORTHO)) {
        cam.SetPerspective((f32)klvwk.cam_fov, klvwk.aspect, klvwk.cam_near, klvwk.cam_far);
    } else {
        cam.SetProjectionMtxDirectly(scn_cam_proj, GX_ORTHOGRAPHIC);
    }
    cam.SetCameraMtxDirectly(m);
    cam.SetPosture(g_info);
    PSMTXCopy(m, klvsys.cam_mtx);
}

// Projects a world point through the scene camera: x in the 2D space (852 wide in 16:9),
// y in screen pixels, and the projected depth.
void klvCnvScreen(f32* out, const f32* in) {
    Vec p = to_g3d(in), v;
    PSMTXMultVec(klvsys.cam_mtx, &p, &v);
    f32 cx = scn_cam_proj[0][0] * v.x + scn_cam_proj[0][1] * v.y + scn_cam_proj[0][2] * v.z + scn_cam_proj[0][3];
    f32 cy = scn_cam_proj[1][0] * v.x + scn_cam_proj[1][1] * v.y + scn_cam_proj[1][2] * v.z + scn_cam_proj[1][3];
    f32 cz = scn_cam_proj[2][0] * v.x + scn_cam_proj[2][1] * v.y + scn_cam_proj[2][2] * v.z + scn_cam_proj[2][3];
    f32 cw = scn_cam_proj[3][0] * v.x + scn_cam_proj[3][1] * v.y + scn_cam_proj[3][2] * v.z + scn_cam_proj[3][3];
    if (cw == 0.0f) cw = 1.0f;
    f32 sw = klvwk.scr_w, sh = klvwk.scr_h;
    f32 x = (cx / cw + 1.0f) * 0.5f * sw;
    f32 y = (1.0f - cy / cw) * 0.5f * sh;
    out[0] = sw != 0.0f ? x * klvwk.w2d / sw : x;
    out[1] = y;
    out[2] = cz / cw;
}
