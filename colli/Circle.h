// 2-D circles.
#pragma once
#include "colli/Line.h"
#include "colli/Vec2D.h"

namespace colli {

struct _Circle2D {
    _Vec2D center;
    f32 radius;
};
static_assert(sizeof(_Circle2D) == 12);

int Circle_CalcLineInter(const _Circle2D* c, const _Line2D* l, _Vec2D out[2]);

} // namespace colli
