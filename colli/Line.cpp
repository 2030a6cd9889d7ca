/*
 * Answers closest-point and crossing queries on segments, mostly as a parameter t that
 * Line_CalcPos turns into a position. The closest-point functions keep t within [0, 1], and the
 * Square ones return squared distances, which saves a root when distances are only compared.
 * Line_CalcPosPerpInterLength instead works on the unbounded line.
 */
#include "colli/Line.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

static constexpr f32 LINE_EPS = 0.000001f;

void Line_Init(_Line* line, const _Vec3D* start, const _Vec3D* delta) {
    line->start = *start;
    line->delta = *delta;
    Vec3D_Normal(&line->dir, delta);
}

void Line_InitPos(_Line* line, const _Vec3D* p0, const _Vec3D* p1) {
    line->start = *p0;
    Vec3D_Sub(&line->delta, p1, p0);
    Vec3D_Normal(&line->dir, &line->delta);
}

void Line_CalcPos(_Vec3D* out, const _Line* line, f32 t) {
    out->x = line->start.x + line->delta.x * t;
    out->y = line->start.y + line->delta.y * t;
    out->z = line->start.z + line->delta.z * t;
}

void Line_CalcPos(_Vec2D* out, const _Line2D* line, f32 t) {
    out->x = line->start.x + line->delta.x * t;
    out->y = line->start.y + line->delta.y * t;
}

// k is not clamped, so the foot may lie beyond either end. delta must not be zero, since its
// squared length is the divisor.
f32 Line_CalcPosPerpInterLength(const _Line* line, const _Vec3D* p) {
    _Vec3D w, foot;
    Vec3D_Sub(&w, p, &line->start);
    f32 k = Vec3D_Dot(&w, &line->delta) / Vec3D_Dot(&line->delta, &line->delta);
    Line_CalcPos(&foot, line, k);
    return Vec3D_Distance(p, &foot);
}

f32 Line_CalcClosestPointSquare(const _Line* line, const _Vec3D* p, f32* t) {
    _Vec3D w;
    Vec3D_Sub(&w, p, &line->start);
    f32 e = Vec3D_Dot(&w, &line->delta);
    if (e <= 0.0f) {
        *t = 0.0f;
        return Vec3D_Dot(&w, &w);
    }
    f32 f = Vec3D_Dot(&line->delta, &line->delta);
    if (e >= f) {
        *t = 1.0f;
        _Vec3D end;
        Vec3D_Add(&end, &line->start, &line->delta);
        return Vec3D_SquareDistance(p, &end);
    }
    *t = e / f;
    // Pythagoras: w squared less its part along delta. For w = (3, 4, 0) and delta = (10, 0, 0), e
    // is 30 and f is 100, so t is 0.3 and the result 25 - 9 = 16.
    return Vec3D_Dot(&w, &w) - e * e / f;
}

f32 Line_CalcClosestPointSquare(const _Line* line, const _Vec3D* p) {
    f32 t;
    return Line_CalcClosestPointSquare(line, p, &t);
}

static inline f32 Clamp01(f32 x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

void Line_CalcClosestPoint(const _Line* l1, const _Line* l2, f32* s, f32* t) {
    const _Vec3D* d1 = &l1->delta;
    const _Vec3D* d2 = &l2->delta;
    _Vec3D r;
    Vec3D_Sub(&r, &l1->start, &l2->start);
    f32 a = Vec3D_Dot(d1, d1);
    f32 e = Vec3D_Dot(d2, d2);
    f32 f = Vec3D_Dot(d2, &r);
    if (a <= LINE_EPS && e <= LINE_EPS) {
        *s = *t = 0.0f;
        return;
    }
    if (a <= LINE_EPS) {
        *s = 0.0f;
        *t = Clamp01(f / e);
        return;
    }
    f32 c = Vec3D_Dot(d1, &r);
    if (e <= LINE_EPS) {
        *t = 0.0f;
        *s = Clamp01(-c / a);
        return;
    }
    f32 b = Vec3D_Dot(d1, d2);
    // Parallel segments make denom zero and have no single nearest pair, so s starts at 0 and t is
    // fitted to it.
    f32 denom = a * e - b * b;
    *s = denom != 0.0f ? Clamp01((b * f - c * e) / denom) : 0.0f;
    f32 tn = b * *s + f;
    // Once t is clamped to an end of l2, the earlier s no longer belongs to it and is solved again
    // for that end.
    if (tn < 0.0f) {
        *t = 0.0f;
        *s = Clamp01(-c / a);
    } else if (tn > e) {
        *t = 1.0f;
        *s = Clamp01((b - c) / a);
    } else {
        *t = tn / e;
    }
}

f32 Line_CalcClosestPointSquare(const _Line* l1, const _Line* l2, f32* s, f32* t, _Vec3D* c1, _Vec3D* c2) {
    Line_CalcClosestPoint(l1, l2, s, t);
    Line_CalcPos(c1, l1, *s);
    Line_CalcPos(c2, l2, *t);
    return Vec3D_SquareDistance(c1, c2);
}

static inline f32 Cross2(const _Vec2D* u, const _Vec2D* v) { return u->x * v->y - u->y * v->x; }

// Near-parallel segments return false, even when they overlap, which keeps the cross products
// below away from zero. For l1 from (0, 0) by (2, 0) and l2 from (1, -1) by (0, 4), u2 is 2 / 8 =
// 0.25, t1 is -4 / -8 = 0.5 and out is (1, 0). On false, out and t stay unwritten.
bool Line_CalcInterPosLineSegment(const _Line2D* l1, const _Line2D* l2, _Vec2D* out, f32* t) {
    if (std::fabs(Vec2D_Dot(&l1->dir, &l2->dir)) > 0.99999f) return false;
    const _Vec2D* d1 = &l1->delta;
    const _Vec2D* d2 = &l2->delta;
    _Vec2D s21, s12;
    Vec2D_Sub(&s21, &l2->start, &l1->start);
    Vec2D_Sub(&s12, &l1->start, &l2->start);
    f32 u2 = Cross2(&s21, d1) / Cross2(d1, d2);
    if (u2 < 0.0f || u2 > 1.0f) return false;
    f32 t1 = Cross2(&s12, d2) / Cross2(d2, d1);
    if (t1 < 0.0f || t1 > 1.0f) return false;
    Line_CalcPos(out, l1, t1);
    *t = t1;
    return true;
}

} // namespace colli
