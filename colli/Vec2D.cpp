#include "colli/Vec2D.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

void Vec2D_Set(_Vec2D* v, f32 x, f32 y) { v->x = x; v->y = y; }
void Vec2D_SetZero(_Vec2D* v) { v->x = 0.0f; v->y = 0.0f; }
void Vec2D_Add(_Vec2D* a, const _Vec2D* b) { a->x += b->x; a->y += b->y; }
void Vec2D_Scalar(_Vec2D* v, f32 s) { v->x *= s; v->y *= s; }
void Vec2D_Scale(_Vec2D* v, f32 s) { Vec2D_Scalar(v, s); }
void Vec2D_Neg(_Vec2D* v) { v->x = -v->x; v->y = -v->y; }
f32 Vec2D_Magnitude(const _Vec2D* v) { return Math_Sqrt1(Vec2D_SquareLength(v)); }
f32 Vec2D_Length(const _Vec2D* v) { return Vec2D_Magnitude(v); }
void Vec2D_Normal(_Vec2D* v) { Vec2D_Scalar(v, 1.0f / Math_Sqrt1(Vec2D_SquareLength(v))); }

// Angle from a to b in -pi to pi, signed by the cross product: (1, 0) to (0, -1) gives -pi/2.
// Exactly opposite vectors give +pi.
f32 Vec2D_GetAngle(const _Vec2D* a, const _Vec2D* b) {
    f32 l = Math_Sqrt1(Vec2D_SquareLength(a) * Vec2D_SquareLength(b));
    f32 c = l > 0.0f ? Vec2D_Dot(a, b) / l : 0.0f;
    // These exits also keep a cosine rounded past the limits away from acos.
    if (c <= -1.0f) return MATH_PI;
    if (c >= 1.0f) return 0.0f;
    f32 cross = a->x * b->y - a->y * b->x;
    f32 ang = std::acos(c);
    return cross < 0.0f ? -ang : ang;
}

void Vec2D_Rot(_Vec2D* v, f32 angle) {
    f32 s = Math_PolySin(angle);
    f32 c = Math_PolyCos(angle);
    // Both results are formed before storing, because y needs the old x.
    f32 x = v->x * c - v->y * s;
    f32 y = v->x * s + v->y * c;
    v->x = x;
    v->y = y;
}

} // namespace colli
