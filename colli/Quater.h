// Quaternions (x, y, z vector part, w scalar part) of the collision library.
#pragma once
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {

// Vector part first, scalar last: the identity is (0, 0, 0, 1), not (1, 0, 0, 0).
struct _Vec4D {
    f32 x, y, z, w;
    // Indices aren't checked: anything other than 0, 1 or 2 selects w.
    f32& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    f32 operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};
static_assert(sizeof(_Vec4D) == 16);

void Quater_Init(_Vec4D* q);
void Quater_Add(_Vec4D* out, const _Vec4D* a, const _Vec4D* b);
void Quater_Add(_Vec4D* a, const _Vec4D* b);
void Quater_Sub(_Vec4D* out, const _Vec4D* a, const _Vec4D* b);
void Quater_MulAdd(_Vec4D* out, const _Vec4D* a, const _Vec4D* b);
void Quater_Scalar(_Vec4D* out, const _Vec4D* q, f32 s);
void Quater_Scalar(_Vec4D* q, f32 s);
f32 Quater_Magnitude(const _Vec4D* q);
void Quater_Normal(_Vec4D* out, const _Vec4D* q);
void Quater_Normal(_Vec4D* q);
// out must not be a or b here; use the two-argument form to multiply in place, which stores a * b
// in a.
void Quater_Mul(_Vec4D* out, const _Vec4D* a, const _Vec4D* b);
void Quater_Mul(_Vec4D* a, const _Vec4D* b);
// The rotated value p comes before the rotation q, whereas Quater_RotVec takes the rotation first.
void Quater_Rot(_Vec4D* out, const _Vec4D* p, const _Vec4D* q);
void Quater_RotVec(_Vec3D* out, const _Vec4D* q, const _Vec3D* v);
void Quater_InvRotVec(_Vec3D* out, const _Vec4D* q, const _Vec3D* v);
void Quater_InvRotVec(_Vec3D* v, const _Vec4D* q);
// t = 0 yields a; t = 1 yields b or its negative, which is the same rotation.
void Quater_Slerp(_Vec4D* out, const _Vec4D* a, const _Vec4D* b, f32 t);
void Quater_MakeAxisAngle(_Vec4D* q, const _Vec3D* axis, f32 angle);
void Quater_MakeVecNorm(_Vec4D* q, const _Vec3D* from, const _Vec3D* to);
void Quater_MakeVec(_Vec4D* q, const _Vec3D* from, const _Vec3D* to);

} // namespace colli
