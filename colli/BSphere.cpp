/*
 * Sets up bounding spheres and tests two of them by squared distance, so touching spheres count as
 * overlapping.
 */
#include "colli/BSphere.h"

namespace colli {

void BSphere_Init(_BSphere* s, const _Vec3D* center, f32 r) {
    s->center = *center;
    s->radius = r;
}

bool BSphere_IsOverlap(const _BSphere* a, const _BSphere* b) {
    f32 r = a->radius + b->radius;
    return Vec3D_SquareDistance(&a->center, &b->center) <= r * r;
}

} // namespace colli
