/*
 * Tests capsules against capsules, segments, spheres and points. Each test takes the capsule's
 * axis as a segment and compares the closest squared distance with the squared radius, or with the
 * squared sum of radii, so touching counts as a hit.
 */
#include "colli/Capsule.h"

namespace colli {

// The delta is stored beside the end points, so code that moves one end must renew it: the tests
// use p0 and delta, not p1.
void Capsule_InitPos(_Capsule* cap, const _Vec3D* p0, const _Vec3D* p1, f32 r) {
    cap->p0 = *p0;
    cap->p1 = *p1;
    Vec3D_Sub(&cap->delta, p1, p0);
    cap->radius = r;
}

void Capsule_GetAxis(_Line* out, const _Capsule* cap) {
    out->start = cap->p0;
    out->delta = cap->delta;
    out->dir = {0.0f, 0.0f, 0.0f};
}

bool Capsule_ChkCapsule(const _Capsule* a, const _Capsule* b) {
    _Line la, lb;
    Capsule_GetAxis(&la, a);
    Capsule_GetAxis(&lb, b);
    f32 s, t;
    _Vec3D c1, c2;
    f32 r = a->radius + b->radius;
    return Line_CalcClosestPointSquare(&la, &lb, &s, &t, &c1, &c2) <= r * r;
}

bool Capsule_ChkLineSegment(const _Capsule* cap, const _Line* line) {
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    f32 s, t;
    _Vec3D c1, c2;
    return Line_CalcClosestPointSquare(line, &axis, &s, &t, &c1, &c2) <= cap->radius * cap->radius;
}

// The outputs are written on a hit only. Since the line is passed first, s and c1 belong to it,
// and t and c2 to the capsule's axis.
bool Capsule_ChkLineSegmentFast(const _Capsule* cap, const _Line* line, _Vec3D* onLine, _Vec3D* onAxis,
                                f32* sLine, f32* tAxis) {
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    f32 s, t;
    _Vec3D c1, c2;
    if (Line_CalcClosestPointSquare(line, &axis, &s, &t, &c1, &c2) > cap->radius * cap->radius) return false;
    *onLine = c1;
    *onAxis = c2;
    *sLine = s;
    *tAxis = t;
    return true;
}

bool Capsule_ChkSphere(const _Capsule* cap, const _Sphere* sphere) {
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    // Adding the sphere's radius to the capsule's reduces the test to a point against a segment.
    f32 r = cap->radius + sphere->radius;
    return Line_CalcClosestPointSquare(&axis, &sphere->center) <= r * r;
}

bool Capsule_ChkPos(const _Capsule* cap, const _Vec3D* p, f32* t) {
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    return Line_CalcClosestPointSquare(&axis, p, t) <= cap->radius * cap->radius;
}

} // namespace colli
