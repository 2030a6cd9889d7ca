// Axis-aligned boxes: centre and half-extents.
#pragma once
#include "colli/Capsule.h"
#include "colli/Line.h"
#include "colli/Mat44.h"
#include "colli/Sphere.h"
#include "colli/Vec3D.h"

namespace colli {

// A declaration is enough, since the box functions here take it by pointer only.
struct _OBB;

// Spans center - half to center + half on each axis; the half-extents are distances, not full
// widths.
struct _AABB {
    _Vec3D center;
    _Vec3D half;
};
static_assert(sizeof(_AABB) == 24);

// Face bits of AABB_IsInternal.
enum {
    // One bit per face, so that a sphere crossing several can report them together: 4 + 1 means
    // positive x and positive y.
    AABB_FACE_POS_Y = 1,
    AABB_FACE_NEG_Y = 2,
    AABB_FACE_POS_X = 4,
    AABB_FACE_NEG_X = 8,
    AABB_FACE_POS_Z = 16,
    AABB_FACE_NEG_Z = 32,
};

void AABB_Init(_AABB* box, const _Vec3D* min, const _Vec3D* max);
void AABB_Init(_AABB* box, const _BSphere* s);
void AABB_Init(_AABB* box, const _OBB* obb);
void AABB_Merge(_AABB* out, const _AABB* a, const _AABB* b);
void AABB_Merge(_AABB* a, const _AABB* b);
void AABB_MulMat(_AABB* out, const _AABB* in, const _Mat44* m);
f32 AABB_CalcSquareDist(const _AABB* box, const _Vec3D* p);
bool AABB_IsOverlap(const _AABB* box, const _Sphere* s);
bool AABB_IsOverlap(const _AABB* box, const _Capsule* cap);
bool AABB_ChkLineSegment(const _AABB* box, const _Line* line);
// Callers must not read point or t on the strength of a true result alone, as both can be left
// unwritten.
bool AABB_ChkLineSegment(const _AABB* box, const _Line* line, _Vec3D* point, f32* t);
bool AABB_IsInternal(const _AABB* box, const _Sphere* s, long* flags);

} // namespace colli
