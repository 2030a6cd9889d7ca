// Capsules: a sphere of radius swept along the segment p0 -> p1.
#pragma once
#include "colli/Line.h"
#include "colli/Sphere.h"
#include "colli/Vec3D.h"

namespace colli {

struct _Capsule {
    _Vec3D p0;
    _Vec3D p1;
    _Vec3D delta;
    f32 radius;
};
static_assert(sizeof(_Capsule) == 40);

void Capsule_InitPos(_Capsule* cap, const _Vec3D* p0, const _Vec3D* p1, f32 r);
bool Capsule_ChkCapsule(const _Capsule* a, const _Capsule* b);
bool Capsule_ChkLineSegment(const _Capsule* cap, const _Line* line);
bool Capsule_ChkLineSegmentFast(const _Capsule* cap, const _Line* line, _Vec3D* onLine, _Vec3D* onAxis,
                                f32* sLine, f32* tAxis);
bool Capsule_ChkSphere(const _Capsule* cap, const _Sphere* sphere);
bool Capsule_ChkPos(const _Capsule* cap, const _Vec3D* p, f32* t);

// The capsule's axis as a segment (dir is not needed by the tests and left unset).
void Capsule_GetAxis(_Line* out, const _Capsule* cap);

} // namespace colli
