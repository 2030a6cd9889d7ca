#include "colli/Vec3D.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "colli/Math.h"
#include "platform/mtx/mtx.h"

namespace colli {

// The casts below are only valid while both structs share size and member positions; a layout
// change stops the build here.
static_assert(sizeof(_Vec3D) == sizeof(Vec) && offsetof(_Vec3D, z) == offsetof(Vec, z));
static inline const Vec* V(const _Vec3D* v) { return reinterpret_cast<const Vec*>(v); }
static inline Vec* V(_Vec3D* v) { return reinterpret_cast<Vec*>(v); }

// Tests the exponent bits, so it doesn't depend on floating-point comparisons, which optimisation
// flags may simplify away. 1.0f is 0x3F800000 and passes; infinity is 0x7F800000 and fails. memcpy
// reads the bits without breaking aliasing rules.
bool Math_IsFiniteBits(f32 f) {
    u32 b;
    std::memcpy(&b, &f, sizeof b);
    return (b & 0x7F800000u) != 0x7F800000u;
}

bool Vec3D_IsValid(const _Vec3D* v) {
    return Math_IsFiniteBits(v->x) && Math_IsFiniteBits(v->y) && Math_IsFiniteBits(v->z);
}

void Vec3D_Set(_Vec3D* v, f32 x, f32 y, f32 z) { v->x = x; v->y = y; v->z = z; }
void Vec3D_SetZero(_Vec3D* v) { v->x = v->y = v->z = 0.0f; }

// Accumulates component-wise products into out, which must already hold a value.
void Vec3D_MulAdd(_Vec3D* out, const _Vec3D* a, const _Vec3D* b) {
    out->x += a->x * b->x;
    out->y += a->y * b->y;
    out->z += a->z * b->z;
}

void Vec3D_Neg(_Vec3D* out, const _Vec3D* v) {
    out->x = -v->x;
    out->y = -v->y;
    out->z = -v->z;
}
void Vec3D_Neg(_Vec3D* v) { Vec3D_Neg(v, v); }

f32 Vec3D_SquareLength(const _Vec3D* v) { return PSVECSquareMag(V(v)); }
f32 Vec3D_Magnitude(const _Vec3D* v) { return PSVECMag(V(v)); }
f32 Vec3D_Length(const _Vec3D* v) { return Vec3D_Magnitude(v); }

f32 Vec3D_SquareDistance(const _Vec3D* a, const _Vec3D* b) {
    _Vec3D d;
    Vec3D_Sub(&d, a, b);
    return Vec3D_SquareLength(&d);
}
f32 Vec3D_Distance(const _Vec3D* a, const _Vec3D* b) { return PSVECDistance(V(a), V(b)); }

// Unguarded: a zero vector yields non-numbers, as callers test lengths first.
void Vec3D_Normal(_Vec3D* out, const _Vec3D* v) { PSVECNormalize(V(v), V(out)); }
void Vec3D_Normal(_Vec3D* v) { Vec3D_Normal(v, v); }

bool Vec3D_Same(const _Vec3D* a, const _Vec3D* b, f32 eps) {
    return Math_Same(a->x, b->x, eps) && Math_Same(a->y, b->y, eps) && Math_Same(a->z, b->z, eps);
}
bool Vec3D_Same(const _Vec3D* a, const _Vec3D* b) { return Vec3D_Same(a, b, MATH_EPSILON); }

// t isn't clamped, so values outside 0 to 1 extrapolate along the line.
void Vec3D_Interpolate(_Vec3D* out, const _Vec3D* a, const _Vec3D* b, f32 t) {
    out->x = a->x + (b->x - a->x) * t;
    out->y = a->y + (b->y - a->y) * t;
    out->z = a->z + (b->z - a->z) * t;
}

// Index of the largest component by absolute value. Ties go to the later axis: (1, 1, 0) gives 1
// and the zero vector gives 2.
int Vec3D_DominantAxis(const _Vec3D* v) {
    f32 ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    int i = ay >= ax ? 1 : 0;
    f32 m = i == 1 ? ay : ax;
    return az >= m ? 2 : i;
}

// Smallest component by absolute value, ties again to the later axis: (0, 0, 5) gives 1.
int Vec3D_InferiorityAxis(const _Vec3D* v) {
    f32 ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    int i = ay <= ax ? 1 : 0;
    f32 m = i == 1 ? ay : ax;
    return az <= m ? 2 : i;
}

static void Vec3D_Weighted(_Vec3D* out, const f32 w[4], const _Vec3D* q0, const _Vec3D* q1,
                           const _Vec3D* q2, const _Vec3D* q3) {
    out->x = w[0] * q0->x + w[1] * q1->x + w[2] * q2->x + w[3] * q3->x;
    out->y = w[0] * q0->y + w[1] * q1->y + w[2] * q2->y + w[3] * q3->y;
    out->z = w[0] * q0->z + w[1] * q1->z + w[2] * q2->z + w[3] * q3->z;
}

// Each weight is one column of basis applied to the powers t^3, t^2, t, 1, so rows run from the
// cubic term down to the constant.
static void Vec3D_BasisWeights(f32 w[4], f32 t, const f32 basis[4][4]) {
    f32 v[4] = {t * t * t, t * t, t, 1.0f};
    for (int j = 0; j < 4; ++j) w[j] = v[0] * basis[0][j] + v[1] * basis[1][j] + v[2] * basis[2][j] + v[3] * basis[3][j];
}

// The end points come first in the argument list and the control points after them; the blend
// below puts them back in curve order. At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8.
void Vec3D_CalcBezier(_Vec3D* out, f32 t, const _Vec3D* p0, const _Vec3D* p3, const _Vec3D* p1,
                      const _Vec3D* p2) {
    static const f32 basis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
    f32 w[4];
    Vec3D_BasisWeights(w, t, basis);
    Vec3D_Weighted(out, w, p0, p1, p2, p3);
}

// a and b are points, not tangents: the curve leaves p0 along a - p0 and reaches p1 along p1 - b.
// At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
void Vec3D_CalcHermite(_Vec3D* out, f32 t, const _Vec3D* p0, const _Vec3D* p1, const _Vec3D* a,
                       const _Vec3D* b) {
    static const f32 basis[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    f32 w[4];
    Vec3D_BasisWeights(w, t, basis);
    _Vec3D ta, tb;
    Vec3D_Sub(&ta, a, p0);
    Vec3D_Sub(&tb, p1, b);
    Vec3D_Weighted(out, w, p0, p1, &ta, &tb);
}

} // namespace colli
