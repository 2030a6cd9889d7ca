// 3x3 matrices of the collision library: row-major, row vectors (p' = p.M).
#pragma once
#include "colli/Quater.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {

// Holds nine floats by row, so a vector's x is multiplied by row 0, y by row 1 and z by row 2, and
// in a rotation each row is the image of one axis.
struct _Mat33 {
    f32 m[3][3];
};
static_assert(sizeof(_Mat33) == 36);

void Mat33_Init(_Mat33* m);
void Mat33_Mul(_Mat33* out, const _Mat33* a, const _Mat33* b);
void Mat33_MakeTransposeMat(_Mat33* out, const _Mat33* m);
void Mat33_MulVec(_Vec3D* out, const _Mat33* m, const _Vec3D* v);
void Mat33_MulVec(_Vec3D* v, const _Mat33* m);
void Mat33_MulVecTransposeMat(_Vec3D* out, const _Mat33* m, const _Vec3D* v);
bool Mat33_MakeInverseMat(_Mat33* out, const _Mat33* m);
void Mat33_MakeAxisAngle(_Mat33* m, const _Vec3D* axis, f32 angle);
void Mat33_MakeQuater(_Vec4D* q, const _Mat33* m);
void Quater_MakeMat33(_Mat33* m, const _Vec4D* q);
// Replaces a by its factors; keep a copy if the matrix is still needed, and solve only after a
// true result.
bool Mat33_LUfact(_Mat33* a, int indx[3]);
void Mat33_SolveLU(const _Mat33* lu, _Vec3D* out, const _Vec3D* in, const int indx[3]);

} // namespace colli
