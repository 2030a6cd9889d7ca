// Planes: signed distance of p is normal.p + d.
#pragma once
#include "colli/Line.h"
#include "colli/Vec3D.h"

namespace colli {

struct _Triangle;
struct _Capsule;

// Both Plane_Init overloads leave normal at unit length and d = -normal.point. The distance and
// line code reads only normal and d, so moving point alone doesn't move the plane.
struct _Plane {
    _Vec3D point;
    _Vec3D normal;
    f32 d;
};
static_assert(sizeof(_Plane) == 28);

void Plane_Init(_Plane* plane, const _Vec3D* point, const _Vec3D* normal);
void Plane_Init(_Plane* plane, const _Triangle* tri);
f32 Plane_CalcDist(const _Plane* plane, const _Vec3D* p);
bool Plane_CalcLineInter(_Vec3D* out, const _Plane* plane, const _Line* line);
// t is a fraction of line->delta, not a distance.
bool Plane_CalcLineInter3(_Vec3D* out, f32* t, const _Plane* plane, const _Line* line);
bool Plane_ChkCapsule(const _Plane* plane, const _Capsule* cap, f32 margin);

} // namespace colli
