// Penalty shoot-out cameras.
#include "match/PsoCamera.h"

#include <algorithm>
#include <cmath>

#include "chara/pchr.h"
#include "colli/Mat44.h"
#include "colli/Math.h"
#include "colli/Vec3D.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/matchmgr.h"

namespace {

// Runs two kinds of timed camera move and copies the outcome into the scene camera in klvwk. The
// camera init calls store start and end values and show the start view at once; PsoCamera_InitTime
// sets the clock separately, so it has to be called as well before PsoCamera_Update. An update
// advances the clock, turns it into a fraction from 0 to 1, lets PsoCamera_Calculate ease that
// into eye and target, and reports 1 at the end.
constexpr f32 kHalfPi = 1.5707964f;

void lerp3(f32* out, const f32* a, const f32* b, f32 s) {
    for (int k = 0; k < 3; k++) out[k] = a[k] + (b[k] - a[k]) * s;
}

void to_scene(const f32* eye, const f32* target) {
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = target[k];
    // A parameter of zero or less leaves the scene's current field of view in place.
    const s32 fov = MM_getParam(PSO_PRM_FOV);
    if (fov > 0) klvwk.cam_fov = fov;
    klvwk.cam_roll = 0.0f;
    klvCamCalAng();
}

template <class C>
int advance(C* c) {
    // Frames count as sixtieths of a second, so speed 2 over one frame adds 1/30 s.
    c->elapsed += c->speed * klvwk.frames_f / 60.0f;
    int done = 0;
    if (c->elapsed >= c->duration) {
        c->elapsed = c->duration;
        done = 1;
    }
    // A duration of zero or less goes straight to the end view instead of dividing by zero.
    const f32 t = c->duration > 0.0f ? std::clamp(c->elapsed / c->duration, 0.0f, 1.0f) : 1.0f;
    PsoCamera_Calculate(c, t);
    to_scene(c->eye, c->target);
    return done;
}

// A point on the cubic curve through p0, c0, c1, p1 at s.
void bezier(f32* out, const f32* p0, const f32* c0, const f32* c1, const f32* p1, f32 s) {
    const f32 u = 1.0f - s;
    for (int k = 0; k < 3; k++)
        out[k] = u * u * u * p0[k] + 3.0f * u * u * s * c0[k] + 3.0f * u * s * s * c1[k] + s * s * s * p1[k];
}

}  // namespace

// Starts fast and settles slowly: t 0.5 gives about 0.707 and t 1 about 1.0, so half the time
// covers some 71% of the move.
f32 PsoCamera_Ease(f32 t) {
    const f32 a = t * kHalfPi;
    return a * (1.0f + a * a * (0.00761f * a * a - 0.16605f));
}

void PsoCamera_InitTime(PsoChrCamera* c, float duration, float speed) {
    c->elapsed = 0.0f, c->duration = duration, c->speed = speed;
}

void PsoCamera_InitTime(PsoViewCamera* c, float duration, float speed) {
    c->elapsed = 0.0f, c->duration = duration, c->speed = speed;
}

void PsoCamera_InitChrCamera(PsoChrCamera* c, _PWORK* chr, const colli::_Vec3D* offset, const float distance[2],
                             const float firstAngle[2], const float secondAngle[2]) {
    c->chr = chr;
    c->offset[0] = offset->x, c->offset[1] = offset->y, c->offset[2] = offset->z;
    c->dist[1] = distance[0], c->dist[2] = distance[1];
    c->angle1[1] = firstAngle[0], c->angle1[2] = firstAngle[1];
    c->angle2[1] = secondAngle[0], c->angle2[2] = secondAngle[1];
    PsoCamera_Calculate(c, 0.0f);
    to_scene(c->eye, c->target);
}

void PsoCamera_InitViewCamera(PsoViewCamera* c, const colli::_Vec3D* targetStart, const colli::_Vec3D* targetEnd,
                              const colli::_Vec3D* eyeStart, const colli::_Vec3D* eyeEnd) {
    for (int k = 0; k < 3; k++) {
        c->trg_start[k] = (*targetStart)[k], c->trg_end[k] = (*targetEnd)[k];
        c->eye_start[k] = (*eyeStart)[k], c->eye_end[k] = (*eyeEnd)[k];
    }
    const f32 d[3] = {c->eye_end[0] - c->eye_start[0], c->eye_end[1] - c->eye_start[1], c->eye_end[2] - c->eye_start[2]};
    const f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // (0, 0, 1) x d: a side-step across the travel
    const f32 n[3] = {-d[1], d[0], 0.0f};
    const f32 nl = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    // Both control points share one place, a quarter of the way along and half the travel length
    // to the side. An eye going from (0,0,0) to (4,0,0) gets (1,2,0), and its curve passes
    // (1.25,1.5,0) at s 0.5. A vertical move has no sideways direction to normalise, so the end
    // points serve as control points and the path is straight.
    if (len > 0.001f && nl > 0.0f) {
        for (int k = 0; k < 3; k++) {
            const f32 p = c->eye_start[k] + d[k] / 4.0f + n[k] / nl * len / 2.0f;
            c->ctrl[0][k] = c->ctrl[1][k] = p;
        }
    } else {
        for (int k = 0; k < 3; k++) c->ctrl[0][k] = c->eye_start[k], c->ctrl[1][k] = c->eye_end[k];
    }
    PsoCamera_Calculate(c, 0.0f);
    to_scene(c->eye, c->target);
}

int PsoCamera_Update(PsoChrCamera* c) { return advance(c); }
int PsoCamera_Update(PsoViewCamera* c) { return advance(c); }

void PsoCamera_Calculate(PsoChrCamera* c, float t) {
    const f32 s = PsoCamera_Ease(t);
    // The position is read on every call, so the camera follows a character that moves. With no
    // character the offset alone is the target.
    const f32* at = c->chr != nullptr ? c->chr->pos : nullptr;
    for (int k = 0; k < 3; k++) c->target[k] = (at != nullptr ? at[k] : 0.0f) + c->offset[k];
    c->dist[0] = c->dist[1] + (c->dist[2] - c->dist[1]) * s;
    // Wrapped only after blending, so the turn follows the stored numbers and not the shorter way:
    // 0 to 6.28 makes a full circle.
    c->angle1[0] = colli::Math_NormalizeRadian(c->angle1[1] + (c->angle1[2] - c->angle1[1]) * s);
    c->angle2[0] = colli::Math_NormalizeRadian(c->angle2[1] + (c->angle2[2] - c->angle2[1]) * s);
    colli::_Mat44 my, mz, m;
    colli::Mat44_MakeMat(&my, 'y', c->angle1[0]);
    colli::Mat44_MakeMat(&mz, 'z', c->angle2[0]);
    colli::Mat44_Mul(&m, &my, &mz);
    const colli::_Vec3D v{c->dist[0], 0.0f, 0.0f};
    colli::_Vec3D e;
    colli::Mat44_MulVec(&e, &m, &v);
    c->eye[0] = c->target[0] + e.x, c->eye[1] = c->target[1] + e.y, c->eye[2] = c->target[2] + e.z;
}

void PsoCamera_Calculate(PsoViewCamera* c, float t) {
    const f32 s = PsoCamera_Ease(t);
    lerp3(c->trg_cur, c->trg_start, c->trg_end, s);
    const f32 d[3] = {c->eye_end[0] - c->eye_start[0], c->eye_end[1] - c->eye_start[1], c->eye_end[2] - c->eye_start[2]};
    // An eye that does not travel stays exactly where it is.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 0.001f * 0.001f) lerp3(c->eye_cur, c->eye_start, c->eye_end, s);
    else bezier(c->eye_cur, c->eye_start, c->ctrl[0], c->ctrl[1], c->eye_end, s);
    for (int k = 0; k < 3; k++) c->target[k] = c->trg_cur[k], c->eye[k] = c->eye_cur[k];
}
