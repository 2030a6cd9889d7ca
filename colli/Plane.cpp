/*
 * Builds planes in the form normal.p + d = 0 and answers distance, line and capsule queries on
 * them. Both Plane_Init overloads store a unit normal, which lets Plane_CalcDist return true
 * lengths that Plane_ChkCapsule can compare with a radius.
 */
#include "colli/Plane.h"

#include <cmath>

#include "colli/Capsule.h"
#include "colli/Triangle.h"

namespace colli {

void Plane_Init(_Plane* plane, const _Vec3D* point, const _Vec3D* normal) {
    plane->point = *point;
    Vec3D_Normal(&plane->normal, normal);
    plane->d = -Vec3D_Dot(point, &plane->normal);
}

// The normal points to the side from which a, b, c run clockwise.
void Plane_Init(_Plane* plane, const _Triangle* tri) {
    _Vec3D ab, ca, n;
    Vec3D_Sub(&ab, &tri->a, &tri->b);
    Vec3D_Sub(&ca, &tri->c, &tri->a);
    Vec3D_Cross(&n, &ab, &ca);
    Vec3D_Normal(&plane->normal, &n);
    plane->point = tri->a;
    plane->d = -Vec3D_Dot(&tri->a, &plane->normal);
}

f32 Plane_CalcDist(const _Plane* plane, const _Vec3D* p) { return Vec3D_Dot(&plane->normal, p) + plane->d; }

bool Plane_CalcLineInter3(_Vec3D* out, f32* t, const _Plane* plane, const _Line* line) {
    f32 k = Vec3D_Dot(&plane->normal, &line->delta);
    // A line nearly parallel to the plane is refused before the division; out and t then keep
    // their old values.
    if (std::fabs(k) < 0.00001f) return false;
    // tt counts in lengths of delta and isn't clamped, so hits behind start or past the end also
    // return true.
    f32 tt = -(plane->d + Vec3D_Dot(&plane->normal, &line->start)) / k;
    Line_CalcPos(out, line, tt);
    *t = tt;
    return true;
}

bool Plane_CalcLineInter(_Vec3D* out, const _Plane* plane, const _Line* line) {
    f32 t;
    return Plane_CalcLineInter3(out, &t, plane, line);
}

bool Plane_ChkCapsule(const _Plane* plane, const _Capsule* cap, f32 margin) {
    f32 d0 = Plane_CalcDist(plane, &cap->p0);
    f32 d1 = Plane_CalcDist(plane, &cap->p1);
    f32 lim = margin + cap->radius;
    // End points on opposite sides give a negative product, which catches a capsule whose ends
    // both lie farther out than lim.
    return d0 * d1 <= 0.0f || std::fabs(d0) <= lim || std::fabs(d1) <= lim;
}

} // namespace colli
