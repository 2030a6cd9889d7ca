// Spheres; a bounding sphere has the same layout and either is accepted where the other is.
#pragma once
#include "colli/Line.h"
#include "colli/Vec3D.h"

namespace colli {

struct _Sphere {
    _Vec3D center;
    f32 radius;
};
static_assert(sizeof(_Sphere) == 16);
using _BSphere = _Sphere;

void Sphere_Init(_Sphere* s, const _Vec3D* center, f32 r);
bool Sphere_ChkLineSegment(const _Sphere* s, const _Line* line, f32* t);
bool Sphere_ChkLineSegment(const _Sphere* s, const _Line* line, _Vec3D* point, f32* t);

} // namespace colli
