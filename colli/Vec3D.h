// 3-D vectors of the collision library, laid out like the platform's 3-float vector.
#pragma once
#include "platform/types.h"

namespace colli {

struct _Vec3D {
    f32 x, y, z;
    f32& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    f32 operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
static_assert(sizeof(_Vec3D) == 12);

bool Vec3D_IsValid(const _Vec3D* v);
void Vec3D_Set(_Vec3D* v, f32 x, f32 y, f32 z);
void Vec3D_SetZero(_Vec3D* v);
// The smallest ones are inline, the platform's vector sums written out: the collisions call them
// in their innermost loops (and the sanitizer build, at -O1, would not inline them from a file of
// their own).
inline void Vec3D_Add(_Vec3D* out, const _Vec3D* a, const _Vec3D* b) {
    out->x = a->x + b->x; out->y = a->y + b->y; out->z = a->z + b->z;
}
inline void Vec3D_Add(_Vec3D* a, const _Vec3D* b) { Vec3D_Add(a, a, b); }
inline void Vec3D_Sub(_Vec3D* out, const _Vec3D* a, const _Vec3D* b) {
    out->x = a->x - b->x; out->y = a->y - b->y; out->z = a->z - b->z;
}
inline void Vec3D_Sub(_Vec3D* a, const _Vec3D* b) { Vec3D_Sub(a, a, b); }
void Vec3D_MulAdd(_Vec3D* out, const _Vec3D* a, const _Vec3D* b);
inline f32 Vec3D_Dot(const _Vec3D* a, const _Vec3D* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
inline void Vec3D_Cross(_Vec3D* out, const _Vec3D* a, const _Vec3D* b) {
    const _Vec3D r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
}
inline void Vec3D_Scalar(_Vec3D* out, const _Vec3D* v, f32 s) {
    out->x = v->x * s; out->y = v->y * s; out->z = v->z * s;
}
inline void Vec3D_Scalar(_Vec3D* v, f32 s) { Vec3D_Scalar(v, v, s); }
inline void Vec3D_Scale(_Vec3D* out, const _Vec3D* v, f32 s) { Vec3D_Scalar(out, v, s); }
inline void Vec3D_Scale(_Vec3D* v, f32 s) { Vec3D_Scalar(v, v, s); }
void Vec3D_Neg(_Vec3D* out, const _Vec3D* v);
void Vec3D_Neg(_Vec3D* v);
f32 Vec3D_Magnitude(const _Vec3D* v);
f32 Vec3D_Length(const _Vec3D* v);
f32 Vec3D_SquareLength(const _Vec3D* v);
f32 Vec3D_Distance(const _Vec3D* a, const _Vec3D* b);
f32 Vec3D_SquareDistance(const _Vec3D* a, const _Vec3D* b);
void Vec3D_Normal(_Vec3D* out, const _Vec3D* v);
void Vec3D_Normal(_Vec3D* v);
bool Vec3D_Same(const _Vec3D* a, const _Vec3D* b);
bool Vec3D_Same(const _Vec3D* a, const _Vec3D* b, f32 eps);
void Vec3D_Interpolate(_Vec3D* out, const _Vec3D* a, const _Vec3D* b, f32 t);
int Vec3D_DominantAxis(const _Vec3D* v);
int Vec3D_InferiorityAxis(const _Vec3D* v);
void Vec3D_CalcBezier(_Vec3D* out, f32 t, const _Vec3D* p0, const _Vec3D* p3, const _Vec3D* p1,
                      const _Vec3D* p2);
void Vec3D_CalcHermite(_Vec3D* out, f32 t, const _Vec3D* p0, const _Vec3D* p1, const _Vec3D* a,
                       const _Vec3D* b);

// Bit test shared with the matrix check: an all-ones exponent is infinite or not a number.
bool Math_IsFiniteBits(f32 f);

} // namespace colli
