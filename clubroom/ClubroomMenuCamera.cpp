// The menu scenes' cameras over the room and the frozen picture of the room behind a child menu.
#include <cmath>

#include "app/file_res.h"
#include "clubroom/clubroom.h"
#include "colli/Mat44.h"
#include "colli/Vec3D.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"

namespace {

constexpr f32 kDeg = 3.14159265f / 180.0f;

colli::_Vec3D eye() { return {klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]}; }
colli::_Vec3D target() { return {klvwk.cam_trg[0], klvwk.cam_trg[1], klvwk.cam_trg[2]}; }
void set_eye(const colli::_Vec3D& v) { klvwk.cam_eye[0] = v.x, klvwk.cam_eye[1] = v.y, klvwk.cam_eye[2] = v.z; }
void set_target(const colli::_Vec3D& v) { klvwk.cam_trg[0] = v.x, klvwk.cam_trg[1] = v.y, klvwk.cam_trg[2] = v.z; }

// dist along normalise(0, 1, dz): its y part.
f32 along_y(f32 dist, f32 dz) {
    // With y fixed at 1, the normalised y is 1 / sqrt(1 + dz * dz): dz 0.5 gives about 0.894, so
    // dist 0.9 comes out near 0.805.
    colli::_Vec3D v{0.0f, 1.0f, dz};
    colli::Vec3D_Normal(&v);
    return dist * v.y;
}

}  // namespace

// Turns the eye about the z axis through the origin and leaves the target alone. The eye's turns
// add up from call to call, but the light is rebuilt from (1, 1, 1) with this call's angle only.
void ClubroomMenu::addCameraRot(f32 deg) {
    while (deg < 0.0f) deg += 360.0f;
    colli::_Mat44 m;
    colli::Mat44_MakeMat(&m, 'z', deg * kDeg);
    colli::_Vec3D e = eye();
    colli::Mat44_RotVec(&e, &m);
    set_eye(e);
    colli::_Vec3D l{1.0f, 1.0f, 1.0f};
    colli::Vec3D_Normal(&l);
    colli::Mat44_MakeMat(&m, 'y', deg * kDeg);
    colli::Mat44_RotVec(&l, &m);
    klvwk.light_dir[0] = l.x, klvwk.light_dir[1] = l.y, klvwk.light_dir[2] = l.z;
}

void ClubroomMenu::addCameraSlideOffSet(f32 side, f32 up) {
    const colli::_Vec3D e = eye(), t = target(), z{0.0f, 0.0f, 1.0f};
    colli::_Vec3D d, r;
    colli::Vec3D_Sub(&d, &t, &e);
    colli::Vec3D_Normal(&d);
    colli::Vec3D_Cross(&r, &z, &d);
    colli::Vec3D_Normal(&r);
    colli::Vec3D_Scale(&r, side);
    // The cross product with z made r horizontal, so up goes in after the scaling as a plain
    // height that side does not affect. Eye and target then take the same shift, which keeps the
    // view direction.
    r.z += up;
    colli::_Vec3D ne = e, nt = t;
    colli::Vec3D_Add(&ne, &r);
    colli::Vec3D_Add(&nt, &r);
    set_eye(ne);
    set_target(nt);
}

void ClubroomMenu::setMenuCameraCharViewParm(f32 x, f32 y, f32 z, f32 d) {
    set_target({x, y, z + 0.75f});
    // Only d places the eye: 0 puts it at y 7, z 0.75, and 1 at y 4, z 0.85.
    set_eye({0.0f, 7.0f - 3.0f * d, 0.75f + 0.1f * d});
}

void ClubroomMenu::setMenuCameraParm(f32 dist, f32 dz, f32 up) {
    set_target({-1.0f, 0.0f, 1.2f});
    set_eye({-1.0f, along_y(dist, dz), 1.2f + up});
    klvwk.cam_fov = 30;
}

void ClubroomMenu::setMenuCameraParm_ManagerKantoku(f32 k) {
    set_target({0.0f, 0.0f, 1.2f});
    set_eye({0.0f, along_y(0.9f * k, 0.5f), 1.2f});
    klvwk.cam_fov = 30;
}

void ClubroomMenu::makeScreeCaptureSprite() {
    OT_FUNC f{screenCapCallBack, this};
    klvSetOTFunc(3842, &f);
    m_bCaptureReady = 0;
}

void ClubroomMenu::screenCapCallBack(void* menu) {
    ClubroomMenu* m = static_cast<ClubroomMenu*>(menu);
    if (m == nullptr) return;
    if (m->m_tex[kCaptureTex] >= 0) klvTexScreenCap(m->m_tex[kCaptureTex], true);
    // Set even when the slot is negative and no picture was taken.
    m->m_bCaptureReady = 1;
}

void ClubroomMenu::endScreeCaptureSprite() { m_bCaptureReady = 0; }

void ClubroomMenu::freeScreeCaptureSprite() {
    m_bCaptureReady = 0;
    if (m_tex[kCaptureTex] > 0) TEXFree(m_tex[kCaptureTex]);
    // A callback that runs after this finds a negative slot and skips the capture.
    m_tex[kCaptureTex] = -1;
}
