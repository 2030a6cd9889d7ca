// Distance between convex shapes (box, sphere, cylinder, cone) by the GJK iteration.
#pragma once
#include "colli/BSphere.h"
#include "colli/Mat44.h"
#include "colli/OBB.h"
#include "colli/Quater.h"
#include "colli/Vec3D.h"

namespace colli {

enum {
    GJK_BOX = 0,
    GJK_SPHERE = 1,
    GJK_CYLINDER = 2,
    GJK_CONE = 3,
};

struct _Gjk {
    s8 type;
    _Vec3D position;
    _Vec4D rotation;
    f32 size[3];    // box half-extents; sphere radius; cylinder/cone radius, half-height, cone apex factor
    _BSphere bound; // radius set by the owner
    _OBB box;       // rebuilt by Gjk_SetPosRot for boxes, cylinders and cones
};

struct _GjkSimplex {
    s8 n;
    s8 warm;
    f32 tolerance;
    f32 dist2;
    _Vec3D pA, pB;
    _Vec3D a[4], b[4];
    _Vec3D w[4];
    _Vec3D v;
};

void Gjk_InitSphere(_Gjk* g, f32 r);
void Gjk_SetPosRot(_Gjk* g, const _Mat44* m);
bool Gjk_IsOverlap(const _Gjk* a, const _Gjk* b);
void Gjk_InitSimplex(_GjkSimplex* s, f32 tolerance);
bool Gjk_CalcDist(_GjkSimplex* s, const _Gjk* a, const _Gjk* b);
bool Gjk_GetWorldClosestPt(const _GjkSimplex* s, const _Gjk* a, const _Gjk* b, _Vec3D* pa, _Vec3D* pb);

// The steps of the iteration, exposed for the rigid bodies and the tests.
void Gjk_Support(_Vec3D* out, const _Gjk* g, const _Vec3D* d);
f32 Gjk_DistanceSqr(_GjkSimplex* s, int m);
void Gjk_ClosestPoint(_GjkSimplex* s);

} // namespace colli
