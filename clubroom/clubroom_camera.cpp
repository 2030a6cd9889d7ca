// The club room's camera.
#include "clubroom/clubroom_camera.h"

#include <algorithm>
#include <cmath>

#include "app/appli.h"
#include "clubroom/clubroom_event_manager.h"
#include "colli/Math.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "ui/UtilityKit.h"

// The first index is the map (0, or 1 for any other), the second of the Add tables the zoom level.
// The additions narrow the range: map 1 at zoom 2 lets x run from -31 + 3 = -28 to 22 - 3 = 19.
const f32 ClubroomCamera::s_camXMoveMin[2] = {-7.5f, -31.0f};
const f32 ClubroomCamera::s_camXMoveMax[2] = {7.5f, 22.0f};
const f32 ClubroomCamera::s_camYMoveMin[2] = {-14.0f, -23.0f};
const f32 ClubroomCamera::s_camYMoveMax[2] = {2.5f, 25.0f};
const f32 ClubroomCamera::s_camXMoveMinAdd[2][3] = {{0, 1, 3}, {0, 1, 3}};
const f32 ClubroomCamera::s_camXMoveMaxAdd[2][3] = {{0, -1, -3}, {0, -1, -3}};
const f32 ClubroomCamera::s_camYMoveMinAdd[2][3] = {{0, 1, 3}, {0, 1, 3}};
const f32 ClubroomCamera::s_camYMoveMaxAdd[2][3] = {{0, -1, -3}, {0, -1, -3}};
const f32 ClubroomCamera::s_camZAsobiLength = 1.0f;
const f32 ClubroomCamera::s_camMoveAsobiLengthX = 1.0f;
const f32 ClubroomCamera::s_camMoveAsobiLengthY = 1.0f;
const f32 ClubroomCamera::s_camZLengthBase[3] = {15, 15, 15};
// Added to the base in proportion to m_ease: zoom 2 ends at 15 + 18 = 33 from the target.
const f32 ClubroomCamera::s_camZLengthAdd[3] = {1.5f, 9, 18};
const f32 ClubroomCamera::s_camXDegreeBase[3] = {10, 10, 10};
const f32 ClubroomCamera::s_camXDegreeAdd[3] = {1, 7.5f, 15};
const f32 ClubroomCamera::s_viewAngle[3] = {20, 20, 20};
const f32 ClubroomCamera::s_camZoomMoveParm[3] = {0.75f, 1.0f, 1.75f};

namespace {

constexpr f32 kDegToRad = 0.017453292f;

// The one saved copy of pushAllData.
struct Saved {
    ClubroomCamera cam;
    f32 eye[3], at[3], roll, fov, nearZ, farZ;
};
// There is a single slot, so pushes do not nest: a second push overwrites the first.
Saved s_saved;

// A frame_step of 32 counts as 1, which is the unit of m_timer.
f32 step60() { return f32(klvwk.frame_step) / 32.0f; }

}  // namespace

void ClubroomCamera::initialize() {
    m_mode = -1;
    m_map = 0;
    m_mapChanged = 0;
    // Must be set before reset, which indexes the zoom tables with it.
    m_zoom = 1;
    m_zoomFollow = 1.0f;
    reset();
}

void ClubroomCamera::setViewDir() {
    // m_dir points from the eye to the target: pitch 0 looks level along -y, larger values look
    // further down. The cap just under 90 keeps a horizontal part in the direction.
    const f32 p = std::clamp(m_pitch - 15.0f * m_tilt, 0.0f, 89.999f) * kDegToRad;
    m_dir = colli::_Vec3D{0.0f, -std::cos(p), -std::sin(p)};
}

void ClubroomCamera::reset() {
    m_eye = colli::_Vec3D{0.0f, 10.0f, 0.0f};
    m_target = m_base = colli::_Vec3D{};
    m_ease = 0.1f;
    m_pitch = s_camXDegreeBase[m_zoom];
    m_pan = colli::_Vec2D{0.0f, -1.5f};
    m_lag = colli::_Vec2D{};
    m_push = m_height = 0.0f;
    m_fov = s_viewAngle[m_zoom];
    m_tilt = 0.0f;
    m_timer = 0.0f;
    setViewDir();
    // The shared view is written directly as well, so later blending in update starts from here
    // and not from the previous view.
    klvwk.cam_eye[0] = m_eye.x, klvwk.cam_eye[1] = m_eye.y, klvwk.cam_eye[2] = m_eye.z;
    klvwk.cam_trg[0] = m_target.x, klvwk.cam_trg[1] = m_target.y, klvwk.cam_trg[2] = m_target.z;
    klvwk.cam_fov = s32(s_viewAngle[m_zoom]);
}

f32 ClubroomCamera::getDistance() const { return m_ease * s_camZLengthAdd[m_zoom] + s_camZLengthBase[m_zoom]; }

// Run after the input has moved m_pan and m_lag. The order matters: easing feeds the limits and
// pitch, these feed the direction and distance, and the eye is derived last from the target.
void ClubroomCamera::calcNormalMode() {
    const int m = m_map != 0 ? 1 : 0, z = m_zoom;
    // 1.
    m_tilt *= 0.93f;
    // Approaches 1 by an eighth of the gap per call: 0 becomes 0.125, then about 0.234.
    m_zoomFollow = 0.875f * m_zoomFollow + 0.125f;
    m_ease = 0.8f * m_ease + 0.2f;
    // 2.
    f32 xmin = s_camXMoveMin[m] + s_camXMoveMinAdd[m][z], xmax = s_camXMoveMax[m] + s_camXMoveMaxAdd[m][z];
    const f32 ymin = s_camYMoveMin[m] + s_camYMoveMinAdd[m][z], ymax = s_camYMoveMax[m] + s_camYMoveMaxAdd[m][z];
    if (UtilityKit::is43Monitor()) {
        const f32 t = std::clamp(m_ease, 0.0f, 1.0f);
        xmin -= 0.25f * t;
        xmax += 0.25f * t;
    }
    // 3.
    m_pitch = std::clamp(colli::Math_SphereInterpolate(f32(s32(s_camXDegreeBase[z])), s32(s_camXDegreeBase[z]) + s_camXDegreeAdd[z], m_ease), 0.0f, 89.0f);
    // 4.
    m_push = std::clamp(m_push, -1.0f, 1.0f) * (m_ease > 0.0f && m_ease < 1.0f ? 0.7f : 0.9f);
    m_ease = std::clamp(m_ease, 0.0f, 1.0f);
    // 5.
    m_lag.x = std::clamp(m_lag.x, -s_camMoveAsobiLengthX, s_camMoveAsobiLengthX);
    m_lag.y = std::clamp(m_lag.y, -s_camMoveAsobiLengthY, s_camMoveAsobiLengthY);
    m_pan.x = std::clamp(m_pan.x, xmin, xmax);
    m_pan.y = std::clamp(m_pan.y, ymin, ymax);
    // The clamp above puts the pan exactly on a limit, so the strict comparisons detect the
    // border. The lag fades more slowly there: with a steady input of 0.05 per call it settles
    // near 0.45 instead of 0.12, and the view gives a little past the limit.
    m_lag.x *= m_pan.x > xmin && m_pan.x < xmax ? 0.7f : 0.9f;
    m_lag.y *= m_pan.y > ymin && m_pan.y < ymax ? 0.7f : 0.9f;
    // 6.-7.
    setViewDir();
    const f32 dist = getDistance();
    // 8.
    m_target = colli::_Vec3D{m_base.x + m_pan.x + s_camMoveAsobiLengthX * m_lag.x, m_base.y + m_pan.y + s_camMoveAsobiLengthY * m_lag.y,
                             m_base.z + m_height + 10.0f * m_tilt};
    const f32 d = dist + s_camZAsobiLength * m_push;
    // Steps back from the target against the view direction, which places the eye on the +y side
    // and at or above the target's height.
    m_eye = colli::_Vec3D{m_target.x - m_dir.x * d, m_target.y - m_dir.y * d, m_target.z - m_dir.z * d};
    m_fov = s_viewAngle[z];
}

// Works out the camera's own eye and target for the current mode, then blends them into the shared
// view with weight b, where 1 means an immediate jump.
void ClubroomCamera::update(colli::_Vec3D* eye, colli::_Vec3D* target) {
    const f32 s = s_camZoomMoveParm[m_zoom];
    f32 b = 1.0f;
    switch (m_mode) {
    case MODE_CURSOR: {
        // In this mode target carries a cursor movement, not a point, and null means no movement.
        // Eye is not used.
        const f32 dx = target != nullptr ? target->x : 0.0f, dy = target != nullptr ? target->y : 0.0f;
        m_pan.y += s * 0.3f * dy, m_pan.x -= s * 0.3f * dx;
        m_lag.y += s * 0.05f * dy, m_lag.x -= s * 0.05f * dx;
        calcNormalMode();
        // Right after a map change b stays 1, so the view jumps instead of gliding across. After a
        // zoom change the weight starts at 0.25 * 0.125 and grows towards 0.25.
        if (!m_mapChanged) b = 0.25f * m_zoomFollow;
        break;
    }
    case MODE_PAD: {
        colli::_Vec2D st{};
        if (UtilityKit::getPadAnalog_L(0, &st)) {
            m_pan.x += s * 0.3f * st.x, m_pan.y += s * 0.3f * st.y;
            m_lag.x += s * 0.05f * st.x, m_lag.y += s * 0.05f * st.y;
        } else {
            const struct {
                int button;
                f32 x, y;
            } keys[4] = {{0x800, 0, -1}, {0x400, 0, 1}, {0x100, 1, 0}, {0x200, -1, 0}};
            // Held directions add up, so two at once move the full step on both axes.
            for (const auto& k : keys)
                if (UtilityKit::isPad(0, k.button, UtilityKit::PADSTATE_HOLD)) {
                    m_pan.x += s * 0.3f * k.x, m_pan.y += s * 0.3f * k.y;
                    m_lag.x += s * 0.05f * k.x, m_lag.y += s * 0.05f * k.y;
                }
        }
        calcNormalMode();
        b = 0.25f * m_zoomFollow;
        break;
    }
    case MODE_FIX:
    case MODE_FIX2:
        if (eye == nullptr || target == nullptr) return;
        // Coinciding points give no view direction, so the previous view stays and the timer does
        // not advance.
        if (std::fabs(eye->x - target->x) <= 0.00001f && std::fabs(eye->y - target->y) <= 0.00001f &&
            std::fabs(eye->z - target->z) <= 0.00001f)
            return;
        m_target = *target;
        m_eye = *eye;
        m_fov = s_viewAngle[0];
        break;
    case MODE_FIRST: {
        const bool data = ClubroomEventManager::isResData();
        const f32 dist = data ? f32(ClubroomEventManager::getRoomParam(28)) / 100.0f : 10.0f;
        const f32 p = (data ? f32(ClubroomEventManager::getRoomParam(27)) : 30.0f) * kDegToRad;
        if (target != nullptr) m_target = *target;
        // With the fallback of 30 degrees and distance 10 the eye sits about 8.66 along y and 5
        // above the target.
        m_eye = colli::_Vec3D{m_target.x, m_target.y + std::cos(p) * dist, m_target.z + std::sin(p) * dist};
        m_fov = s_viewAngle[0];
        // The weight climbs from 1/60 at timer 0 to 1 at 59, so the opening view is reached
        // exactly before isCameraFirstMotionEnd reports the end at 60.
        if (m_timer <= 59.0f) b = (1.0f + m_timer) / 60.0f;
        break;
    }
    default: return;
    }
    const f32 own[2][3] = {{m_eye.x, m_eye.y, m_eye.z}, {m_target.x, m_target.y, m_target.z}};
    for (int k = 0; k < 3; k++) {
        // m_eye and m_target keep the unblended goal; a weight of 0.25 closes a quarter of the
        // remaining gap per call.
        klvwk.cam_eye[k] = b * own[0][k] + (1.0f - b) * klvwk.cam_eye[k];
        klvwk.cam_trg[k] = b * own[1][k] + (1.0f - b) * klvwk.cam_trg[k];
    }
    klvwk.cam_fov = s32(m_fov);
    appCameraPlaced();  // over the map's scene animation
    if (m_timer < 600.0f) m_timer += step60();
    m_mapChanged = 0;
}

// The timer restarts even when the mode is unchanged, which also restarts the opening motion.
void ClubroomCamera::changeCameraMode(CameraMode mode) {
    m_mode = mode;
    m_timer = 0.0f;
}

void ClubroomCamera::changeMap(int map) {
    m_map = map;
    m_pan = m_lag = colli::_Vec2D{};
    m_target = colli::_Vec3D{};
    m_eye = colli::_Vec3D{0.0f, 10.0f, 0.0f};
    // Holds until the next update that runs through to its end.
    m_mapChanged = 1;
}

void ClubroomCamera::setZoomLevel(int level) {
    m_zoom = std::clamp(level, 0, 2);
    m_zoomFollow = 1.0f;
}

// Unlike setZoomLevel, this makes the view glide to the new level. Asking for the current level
// must not reset the follow weight, or repeated calls would hold the view back.
void ClubroomCamera::changeZoomLevel(int level) {
    level = std::clamp(level, 0, 2);
    if (level == m_zoom) return;
    m_zoom = level;
    m_zoomFollow = 0.0f;
}

bool ClubroomCamera::isCameraFirstMotionEnd() const { return m_mode != MODE_FIRST || m_timer >= 60.0f; }

// Not limited here; the next calcNormalMode clamps it to the map's range. The pointer must not be
// null.
void ClubroomCamera::setCameraAtMove(const colli::_Vec2D* pan) { m_pan = *pan; }

void ClubroomCamera::pushAllData() {
    s_saved.cam = *this;
    for (int k = 0; k < 3; k++) s_saved.eye[k] = klvwk.cam_eye[k], s_saved.at[k] = klvwk.cam_trg[k];
    s_saved.roll = klvwk.cam_roll;
    s_saved.fov = f32(klvwk.cam_fov);
    s_saved.nearZ = klvwk.cam_near;
    s_saved.farZ = klvwk.cam_far;
}

// Needs an earlier pushAllData. Mode and timer come back too, so an interrupted motion resumes
// where it stood.
void ClubroomCamera::popAllData() {
    *this = s_saved.cam;
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = s_saved.eye[k], klvwk.cam_trg[k] = s_saved.at[k];
    klvwk.cam_roll = s_saved.roll;
    klvwk.cam_fov = s32(s_saved.fov);
    klvwk.cam_near = s_saved.nearZ;
    klvwk.cam_far = s_saved.farZ;
}
