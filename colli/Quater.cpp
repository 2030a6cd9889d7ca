/*
 * Quaternion arithmetic, rotation of vectors and construction of rotations from an axis or a pair
 * of directions. Rotating a vector wraps it as a quaternion with w = 0 and runs it through
 * Quater_Rot, which rests on Quater_Mul. The builders halve the angle because that product applies
 * q twice, and they fall back to the identity when no axis can be found.
 */
#include "colli/Quater.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

void Quater_Init(_Vec4D* q) { *q = {0.0f, 0.0f, 0.0f, 1.0f}; }

void Quater_Add(_Vec4D* out, const _Vec4D* a, const _Vec4D* b) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}
void Quater_Add(_Vec4D* a, const _Vec4D* b) { Quater_Add(a, a, b); }
void Quater_Sub(_Vec4D* out, const _Vec4D* a, const _Vec4D* b) {
    *out = {a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}
// Adds the component-wise products to what out already holds; this is not a quaternion product,
// and out must be set beforehand.
void Quater_MulAdd(_Vec4D* out, const _Vec4D* a, const _Vec4D* b) {
    out->x += a->x * b->x;
    out->y += a->y * b->y;
    out->z += a->z * b->z;
    out->w += a->w * b->w;
}
void Quater_Scalar(_Vec4D* out, const _Vec4D* q, f32 s) { *out = {q->x * s, q->y * s, q->z * s, q->w * s}; }
void Quater_Scalar(_Vec4D* q, f32 s) { Quater_Scalar(q, q, s); }

f32 Quater_Magnitude(const _Vec4D* q) {
    return Math_Sqrt1(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
}
// q must not have zero length, since the scale is the reciprocal of its magnitude.
void Quater_Normal(_Vec4D* out, const _Vec4D* q) { Quater_Scalar(out, q, 1.0f / Quater_Magnitude(q)); }
void Quater_Normal(_Vec4D* q) { Quater_Normal(q, q); }

// out is written while a and b are still being read, so it must be a different object from both.
// The in-place overload below goes through a temporary for this reason.
void Quater_Mul(_Vec4D* out, const _Vec4D* a, const _Vec4D* b) {
    out->w = a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z;
    out->x = a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y;
    out->y = a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z;
    out->z = a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x;
}
void Quater_Mul(_Vec4D* a, const _Vec4D* b) {
    _Vec4D r;
    Quater_Mul(&r, a, b);
    *a = r;
}

// Computes q * p * conj(q). The conjugate equals the inverse only for a unit q; a q of length 2
// would also scale the result by 4. out may be p or q, because the last product reads only locals.
void Quater_Rot(_Vec4D* out, const _Vec4D* p, const _Vec4D* q) {
    _Vec4D conj = {-q->x, -q->y, -q->z, q->w};
    _Vec4D t;
    Quater_Mul(&t, q, p);
    Quater_Mul(out, &t, &conj);
}

void Quater_RotVec(_Vec3D* out, const _Vec4D* q, const _Vec3D* v) {
    _Vec4D p = {v->x, v->y, v->z, 0.0f};
    _Vec4D r;
    Quater_Rot(&r, &p, q);
    *out = {r.x, r.y, r.z};
}

// For a unit q this undoes Quater_RotVec. v is copied before out is written, so both may be the
// same vector.
void Quater_InvRotVec(_Vec3D* out, const _Vec4D* q, const _Vec3D* v) {
    _Vec4D conj = {-q->x, -q->y, -q->z, q->w};
    Quater_RotVec(out, &conj, v);
}
void Quater_InvRotVec(_Vec3D* v, const _Vec4D* q) { Quater_InvRotVec(v, q, v); }

void Quater_Slerp(_Vec4D* out, const _Vec4D* a, const _Vec4D* b, f32 t) {
    f32 c = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    _Vec4D bb = *b;
    // q and -q are the same rotation, so flipping b takes the shorter way round. With a dot
    // product of -0.5, c becomes 0.5 and th 60 degrees; at t = 0.5 both weights are sin 30 / sin
    // 60, about 0.577.
    if (c < 0.0f) {
        Quater_Scalar(&bb, -1.0f);
        c = -c;
    }
    f32 k0, k1;
    // Close to c = 1 the sine in the divisor vanishes, so plain linear weights take over. A c
    // rounded slightly above 1 also goes there and never reaches acos.
    if (1.0f - c > MATH_NEAR_ZERO) {
        f32 th = std::acos(c);
        f32 s = Math_PolySin(th);
        k0 = Math_PolySin(th * (1.0f - t)) / s;
        k1 = Math_PolySin(th * t) / s;
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    *out = {a->x * k0 + bb.x * k1, a->y * k0 + bb.y * k1, a->z * k0 + bb.z * k1, a->w * k0 + bb.w * k1};
}

void Quater_MakeAxisAngle(_Vec4D* q, const _Vec3D* axis, f32 angle) {
    f32 d = Vec3D_Dot(axis, axis);
    if (d <= MATH_NEAR_ZERO) {
        Quater_Init(q);
        return;
    }
    f32 h = angle * 0.5f;
    // Dividing by the axis length lets the caller pass an axis of any usable length. Axis (0, 2,
    // 0) with angle pi gives k = 0.5 and q = (0, 1, 0, 0).
    f32 k = Math_PolySin(h) / Math_Sqrt1(d);
    *q = {axis->x * k, axis->y * k, axis->z * k, Math_PolyCos(h)};
}

static void Quater_FromCosine(_Vec4D* q, const _Vec3D* from, const _Vec3D* to, f32 d) {
    // Rounding can push d just past 1 or -1, where acos has no value.
    f32 th = std::acos(Math_Clamp(d, -1.0f, 1.0f));
    _Vec3D n;
    Vec3D_Cross(&n, from, to);
    if (d < 0.0f && Vec3D_Length(&n) < MATH_EPSILON) {
        // Opposite vectors: any axis perpendicular to from gives the half turn.
        int i = Vec3D_DominantAxis(from);
        int j = (i + 1) % 3, k = (i + 2) % 3;
        // Swapping two components and negating one makes n.from zero, and starting at the largest
        // component keeps n from vanishing. For from = (0, 0, 1), i is 2 and j is 0, so n is (1,
        // 0, 0).
        n[i] = -(*from)[j];
        n[j] = (*from)[i];
        n[k] = 0.0f;
    }
    f32 nn = Vec3D_Dot(&n, &n);
    // With the opposite case handled above, a vanishing cross product here means the directions
    // agree, so no turn is needed.
    if (nn <= MATH_NEAR_ZERO) {
        Quater_Init(q);
        return;
    }
    f32 k = Math_PolySin(th * 0.5f) / Math_Sqrt1(nn);
    *q = {n.x * k, n.y * k, n.z * k, Math_PolyCos(th * 0.5f)};
}

// Both vectors must have unit length, as their dot product is taken directly as the cosine.
void Quater_MakeVecNorm(_Vec4D* q, const _Vec3D* from, const _Vec3D* to) {
    Quater_FromCosine(q, from, to, Vec3D_Dot(from, to));
}

void Quater_MakeVec(_Vec4D* q, const _Vec3D* from, const _Vec3D* to) {
    f32 l = Vec3D_Length(to) * Vec3D_Length(from);
    if (l <= MATH_NEAR_ZERO) {
        Quater_Init(q);
        return;
    }
    Quater_FromCosine(q, from, to, Vec3D_Dot(from, to) / l);
}

} // namespace colli
