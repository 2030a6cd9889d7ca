/*
 * Finds where a segment first enters a sphere by solving a quadratic along the line's direction.
 * Both public overloads share Sphere_Entry, and outputs are written only on a hit.
 */
#include "colli/Sphere.h"

#include "colli/Math.h"

namespace colli {

void Sphere_Init(_Sphere* s, const _Vec3D* center, f32 r) {
    s->center = *center;
    s->radius = r;
}

// First entry of the segment; a start inside reports distance 0.
static bool Sphere_Entry(const _Sphere* s, const _Line* line, f32* h, f32* t) {
    _Vec3D m;
    Vec3D_Sub(&m, &line->start, &s->center);
    f32 b = Vec3D_Dot(&m, &line->dir);
    f32 c = Vec3D_Dot(&m, &m) - s->radius * s->radius;
    // Outside the sphere and heading away from it.
    if (c > 0.0f && b > 0.0f) return false;
    f32 disc = b * b - c;
    if (disc < 0.0f) return false;
    f32 hh = -b - Math_Sqrt1(disc);
    if (hh < 0.0f) hh = 0.0f;
    // hh is a distance along the unit dir, tt a fraction of delta. For radius 1 at the origin,
    // start (-3, 0, 0) and delta (4, 0, 0): b = -3, c = 8, hh = 2, tt = 0.5.
    f32 tt = hh / Vec3D_Length(&line->delta);
    if (tt > 1.0f) return false;
    *h = hh;
    *t = tt;
    return true;
}

bool Sphere_ChkLineSegment(const _Sphere* s, const _Line* line, f32* t) {
    f32 h;
    return Sphere_Entry(s, line, &h, t);
}

bool Sphere_ChkLineSegment(const _Sphere* s, const _Line* line, _Vec3D* point, f32* t) {
    f32 h;
    if (!Sphere_Entry(s, line, &h, t)) return false;
    point->x = line->start.x + line->dir.x * h;
    point->y = line->start.y + line->dir.y * h;
    point->z = line->start.z + line->dir.z * h;
    return true;
}

} // namespace colli
