// Segments of the collision library: a point at t is start + delta.t, the segment is t in [0, 1].
#pragma once
#include "colli/Math.h"
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"

namespace colli {

// A segment kept both as the full offset delta and as its direction dir. The parameter t scales
// delta, so t times the segment's length is a distance. Code that changes delta must refresh dir
// too, as the Init functions do.
struct _Line {
    _Vec3D start;
    _Vec3D delta;
    _Vec3D dir;
};
static_assert(sizeof(_Line) == 36);

struct _Line2D {
    _Vec2D start;
    _Vec2D delta;
    _Vec2D dir;
};
static_assert(sizeof(_Line2D) == 24);

void Line_Init(_Line* line, const _Vec3D* start, const _Vec3D* delta);
void Line_InitPos(_Line* line, const _Vec3D* p0, const _Vec3D* p1);
inline void Line_InitPos(_Line2D* line, const _Vec2D* p0, const _Vec2D* p1) {
    line->start = *p0;
    Vec2D_Sub(&line->delta, p1, p0);
    // The two points must differ, because the length between them is the divisor.
    f32 k = 1.0f / Math_Sqrt1(Vec2D_SquareLength(&line->delta));
    line->dir = {line->delta.x * k, line->delta.y * k};
}
void Line_CalcPos(_Vec3D* out, const _Line* line, f32 t);
void Line_CalcPos(_Vec2D* out, const _Line2D* line, f32 t);
// Measures to the unbounded line, whereas the Line_CalcClosestPointSquare functions stop at the
// segment's ends.
f32 Line_CalcPosPerpInterLength(const _Line* line, const _Vec3D* p);
f32 Line_CalcClosestPointSquare(const _Line* line, const _Vec3D* p);
f32 Line_CalcClosestPointSquare(const _Line* line, const _Vec3D* p, f32* t);
void Line_CalcClosestPoint(const _Line* l1, const _Line* l2, f32* s, f32* t);
f32 Line_CalcClosestPointSquare(const _Line* l1, const _Line* l2, f32* s, f32* t, _Vec3D* c1, _Vec3D* c2);
bool Line_CalcInterPosLineSegment(const _Line2D* l1, const _Line2D* l2, _Vec2D* out, f32* t);

} // namespace colli
