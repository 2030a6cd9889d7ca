/*
 * Tests triangles against points, segments, spheres and capsules. Segment queries all go through
 * Triangle_LineParam, while the sphere and capsule tests first reject by distance to the
 * triangle's plane and then measure to the point found by Triangle_CalcClosestPoint. Touching
 * counts as a hit throughout.
 */
#include "colli/Triangle.h"

#include <cmath>

#include "colli/Plane.h"

namespace colli {

void Triangle_Init(_Triangle* tri, const _Vec3D* a, const _Vec3D* b, const _Vec3D* c) {
    tri->a = *a;
    tri->b = *b;
    tri->c = *c;
}

// Solves for the weights u of ab and w of ac that reproduce ap, which lies inside when neither is
// negative and their sum is at most 1. Height above the plane is not looked at: a point off the
// plane is judged by its projection. The triangle must have area, or the divisor is zero.
bool Triangle_ChkInterPos(const _Triangle* tri, const _Vec3D* p) {
    _Vec3D ab, ac, ap;
    Vec3D_Sub(&ab, &tri->b, &tri->a);
    Vec3D_Sub(&ac, &tri->c, &tri->a);
    Vec3D_Sub(&ap, p, &tri->a);
    f32 s00 = Vec3D_Dot(&ab, &ab), s01 = Vec3D_Dot(&ab, &ac), s11 = Vec3D_Dot(&ac, &ac);
    f32 s20 = Vec3D_Dot(&ap, &ab), s21 = Vec3D_Dot(&ap, &ac);
    f32 k = 1.0f / (s00 * s11 - s01 * s01);
    f32 u = k * (s11 * s20 - s01 * s21);
    f32 w = k * (s00 * s21 - s01 * s20);
    return u >= 0.0f && w >= 0.0f && u + w <= 1.0f;
}

// Double-sided: the sign of det says which side the segment comes from.
static bool Triangle_LineParam(const _Triangle* tri, const _Line* line, f32* t) {
    _Vec3D e1, e2, P, T, Q;
    Vec3D_Sub(&e1, &tri->b, &tri->a);
    Vec3D_Sub(&e2, &tri->c, &tri->a);
    Vec3D_Cross(&P, &line->delta, &e2);
    f32 det = Vec3D_Dot(&e1, &P);
    Vec3D_Sub(&T, &line->start, &tri->a);
    Vec3D_Cross(&Q, &T, &e1);
    f32 u = Vec3D_Dot(&T, &P);
    f32 v = Vec3D_Dot(&line->delta, &Q);
    // u and v are still multiplied by det, so they are compared with det rather than 1 and the
    // division waits until a hit is likely. For a negative det every comparison turns round.
    if (det > 0.000001f) {
        if (u < 0.0f || u > det || v < 0.0f || u + v > det) return false;
    } else if (det < -0.000001f) {
        if (u > 0.0f || u < det || v > 0.0f || u + v < det) return false;
    } else {
        // The segment runs parallel to the plane, or the triangle has almost no area.
        return false;
    }
    f32 tt = Vec3D_Dot(&e2, &Q) / det;
    // Written as a negated range so that a tt that is not a number is refused too.
    if (!(tt >= 0.0f && tt <= 1.0f)) return false;
    *t = tt;
    return true;
}

bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line) {
    f32 t;
    return Triangle_LineParam(tri, line, &t);
}

bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line, f32* t) {
    return Triangle_LineParam(tri, line, t);
}

bool Triangle_ChkLineInterPos(const _Triangle* tri, const _Line* line, _Vec3D* point, f32* t) {
    if (!Triangle_LineParam(tri, line, t)) return false;
    Line_CalcPos(point, line, *t);
    return true;
}

static void AddScaled(_Vec3D* out, const _Vec3D* p, const _Vec3D* d, f32 k) {
    out->x = p->x + d->x * k;
    out->y = p->y + d->y * k;
    out->z = p->z + d->z * k;
}

// Checks which region p falls in, corners and edges first, and writes the nearest point to out.
// The callers here take the result from out and measure the distance themselves. The dot products
// are reused from step to step, so the order of the tests matters.
f32 Triangle_CalcClosestPoint(const _Triangle* tri, const _Vec3D* p, _Vec3D* out) {
    const _Vec3D *a = &tri->a, *b = &tri->b, *c = &tri->c;
    _Vec3D ab, ac, ap;
    Vec3D_Sub(&ab, b, a);
    Vec3D_Sub(&ac, c, a);
    Vec3D_Sub(&ap, p, a);
    f32 d1 = Vec3D_Dot(&ab, &ap), d2 = Vec3D_Dot(&ac, &ap);
    // p lies behind a along both edges, so no point of the triangle is nearer than the corner.
    if (d1 <= 0.0f && d2 <= 0.0f) {
        *out = *a;
        return 0.0f;
    }
    _Vec3D bp;
    Vec3D_Sub(&bp, p, b);
    f32 d3 = Vec3D_Dot(&ab, &bp), d4 = Vec3D_Dot(&ac, &bp);
    if (d3 >= 0.0f && d4 <= d3) {
        *out = *b;
        return 0.0f;
    }
    // vc, vb and va are the unscaled weights of c, b and a; one that isn't positive puts p on or
    // beyond the edge opposite that corner.
    f32 vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // d1 - d3 equals the squared length of ab. With ab 4 long and p projecting 1 past a, d1 =
        // 4 and d3 = -12, giving 4 / 16 = 0.25.
        AddScaled(out, a, &ab, d1 / (d1 - d3));
        return 0.0f;
    }
    _Vec3D cp;
    Vec3D_Sub(&cp, p, c);
    f32 d5 = Vec3D_Dot(&ab, &cp), d6 = Vec3D_Dot(&ac, &cp);
    if (d6 >= 0.0f && d5 <= d6) {
        *out = *c;
        return 0.0f;
    }
    f32 vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        AddScaled(out, a, &ac, d2 / (d2 - d6));
        return 0.0f;
    }
    f32 va = d3 * d6 - d5 * d4;
    // d4 - d3 is bc.bp and d5 - d6 is cb.cp, so both being non-negative places p between b and c.
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        _Vec3D bc;
        Vec3D_Sub(&bc, c, b);
        AddScaled(out, b, &bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return 0.0f;
    }
    f32 k = 1.0f / (va + vb + vc);
    _Vec3D q;
    AddScaled(&q, a, &ab, vb * k);
    AddScaled(out, &q, &ac, vc * k);
    return 0.0f;
}

bool Triangle_ChkSphere(const _Triangle* tri, const _Sphere* s) {
    _Plane plane;
    Plane_Init(&plane, tri);
    f32 h = Plane_CalcDist(&plane, &s->center);
    f32 r2 = s->radius * s->radius;
    // The plane is never farther away than the triangle, so this cheap test can't reject a real
    // contact.
    if (h * h > r2) return false;
    _Vec3D c;
    Triangle_CalcClosestPoint(tri, &s->center, &c);
    return Vec3D_SquareDistance(&s->center, &c) <= r2;
}

bool Triangle_ChkCapsule(const _Triangle* tri, const _Capsule* cap) {
    _Plane plane;
    Plane_Init(&plane, tri);
    f32 d0 = Plane_CalcDist(&plane, &cap->p0);
    f32 d1 = Plane_CalcDist(&plane, &cap->p1);
    f32 r = cap->radius;
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    // Both ends on one side: the axis can't cross the triangle, and if both are also beyond the
    // radius nothing can touch. Otherwise the axis is tried as a segment first.
    if (d0 * d1 > 0.0f) {
        if (std::fabs(d0) > r && std::fabs(d1) > r) return false;
    } else if (Triangle_ChkLineInterPos(tri, &axis)) {
        return true;
    }
    const _Vec3D* v[3] = {&tri->a, &tri->b, &tri->c};
    for (int i = 0; i < 3; ++i) {
        _Line edge;
        edge.start = *v[i];
        Vec3D_Sub(&edge.delta, v[(i + 1) % 3], v[i]);
        f32 s, t;
        Line_CalcClosestPoint(&axis, &edge, &s, &t);
        _Vec3D q, c;
        Line_CalcPos(&q, &axis, s);
        // The axis point found for this edge is measured against the whole triangle, so contact
        // with the face counts as well as contact with the edge.
        Triangle_CalcClosestPoint(tri, &q, &c);
        if (Vec3D_SquareDistance(&q, &c) <= r * r) return true;
    }
    return false;
}

} // namespace colli
