// Oriented boxes: centre, half-extents and the three local axes as rows.
#pragma once
#include "colli/AABB.h"
#include "colli/Capsule.h"
#include "colli/Line.h"
#include "colli/Mat33.h"
#include "colli/Mat44.h"
#include "colli/Quater.h"
#include "colli/Sphere.h"

namespace colli {

struct _OBB {
    _Vec3D center;
    // Distance from the centre to each face, half the full width.
    _Vec3D half;
    // Row i is the direction that half[i] is measured along; rows must stay unit length, since dot
    // products with them are used as distances.
    _Mat33 axes;
};
static_assert(sizeof(_OBB) == 60);

void OBB_Init(_OBB* obb, const _Vec3D* center, const _Vec3D* half, const _Vec4D* q);
void OBB_InitCylinder(_OBB* obb, const _Vec3D* center, f32 radius, f32 height, const _Vec4D* q);
void OBB_InitCone(_OBB* obb, const _Vec3D* center, f32 radius, f32 height, const _Vec4D* q);
void OBB_Init(_OBB* obb, const _AABB* aabb);
void OBB_MulMat(_OBB* out, const _OBB* in, const _Mat44* m);
bool OBB_IsOverlap(const _OBB* a, const _OBB* b);
f32 OBB_CalcSquareDist(const _OBB* obb, const _Vec3D* p);
bool OBB_IsOverlap(const _OBB* obb, const _BSphere* s);
bool OBB_ChkSphere(const _OBB* obb, const _Sphere* s);
// point and t are written only on a hit; t is a fraction of line->delta from 0 to 1.
bool OBB_ChkLineSegment(const _OBB* obb, const _Line* line, _Vec3D* point, f32* t);
bool OBB_ChkCapsule(const _OBB* obb, const _Capsule* cap);

} // namespace colli
