// 2-D circles.
#pragma once
#include "colli/Line.h"
#include "colli/Math.h"
#include "colli/Vec2D.h"

namespace colli {

struct _Circle2D {
    _Vec2D center;
    f32 radius;
};
static_assert(sizeof(_Circle2D) == 12);

// The crossings of a segment with the circle (0-2), nearest the start first; inline, as the claim
// table asks it for every step of every player.
inline int Circle_CalcLineInter(const _Circle2D* c, const _Line2D* l, _Vec2D out[2]) {
    f32 l2 = Vec2D_SquareLength(&l->delta);
    if (l2 < 0.000001f) return 0;
    _Vec2D m;
    Vec2D_Sub(&m, &l->start, &c->center);
    f32 b = Vec2D_Dot(&m, &l->dir);
    f32 cc = Vec2D_Dot(&m, &m) - c->radius * c->radius;
    if (cc > 0.0f && b > 0.0f) return 0;
    f32 disc = b * b - cc;
    if (disc < 0.0f) return 0;
    f32 q = Math_Sqrt1(disc);
    f32 len = Math_Sqrt1(l2);
    f32 t1 = (-b - q) / len;
    f32 t2 = (-b + q) / len;
    int n = 0;
    if (t1 >= 0.0f && t1 <= 1.0f) Line_CalcPos(&out[n++], l, t1);
    if (t2 >= 0.0f && t2 <= 1.0f && q > 0.00001f) Line_CalcPos(&out[n++], l, t2);
    return n;
}

} // namespace colli
