// Bounding spheres (the layout of _Sphere).
#pragma once
#include "colli/Sphere.h"

namespace colli {

void BSphere_Init(_BSphere* s, const _Vec3D* center, f32 r);
bool BSphere_IsOverlap(const _BSphere* a, const _BSphere* b);

} // namespace colli
