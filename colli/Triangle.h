// Triangles and their point, segment, sphere and capsule tests.
#pragma once
#include "colli/Capsule.h"
#include "colli/Line.h"
#include "colli/Sphere.h"
#include "colli/Vec3D.h"

namespace colli {

// Corner order decides which way the normal from Plane_Init points; the segment tests accept hits
// from either side.
struct _Triangle {
    _Vec3D a, b, c;
};
static_assert(sizeof(_Triangle) == 36);

void Triangle_Init(_Triangle* tri, const _Vec3D* a, const _Vec3D* b, const _Vec3D* c);
// Ignores the distance of p from the triangle's plane.
bool Triangle_ChkInterPos(const _Triangle* tri, const _Vec3D* p);
bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line);
bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line, f32* t);
// t is the fraction of line->delta at the hit; point and t are left alone when there is none.
bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line, _Vec3D* point, f32* t);
f32 Triangle_CalcClosestPoint(const _Triangle* tri, const _Vec3D* p, _Vec3D* out);
bool Triangle_ChkSphere(const _Triangle* tri, const _Sphere* s);
bool Triangle_ChkCapsule(const _Triangle* tri, const _Capsule* cap);

} // namespace colli
