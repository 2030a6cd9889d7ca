// 4x4 matrices of the collision library: row-major, row vectors (p' = p.M), row 3 the translation.
#pragma once
#include "colli/Mat33.h"
#include "colli/Quater.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

namespace colli {

struct _Mat44 {
    f32 m[4][4];
};
static_assert(sizeof(_Mat44) == 64);

// The platform's 3x4 matrix: column vectors, translation in column 3.
struct _Mat34 {
    f32 m[3][4];
};
static_assert(sizeof(_Mat34) == 48);

enum MatMulType : s32 {
    MATMUL_XYZ = 0,
    MATMUL_XZY = 1,
    MATMUL_YXZ = 2,
    MATMUL_YZX = 3,
    MATMUL_ZXY = 4,
    MATMUL_ZYX = 5,
};

enum LookAtType : s32 {
    LOOKAT_0 = 0, // forward x, up y, side z
    LOOKAT_1 = 1, // view along -z, x right, y up
    LOOKAT_2 = 2, // view along +z
    LOOKAT_4 = 4,
    LOOKAT_5 = 5,
    LOOKAT_6 = 6,
};

void Mat44_Init(_Mat44* m);
void Mat44_Init(_Mat44* m, const _Mat33* r, const _Vec3D* t);
void Mat44_Mul(_Mat44* out, const _Mat44* a, const _Mat44* b);
void Mat44_Mul(_Mat44* a, const _Mat44* b);
void Mat44_MakeTransposeMat(_Mat44* out, const _Mat44* m);
void Mat44_MakeTransposeMat(_Mat44* out, const _Mat33* r, const _Vec3D* t);
void Mat44_MulVec(_Vec3D* out, const _Mat44* m, const _Vec3D* v);
void Mat44_MulVec(_Vec3D* v, const _Mat44* m);
void Mat44_MulVec(_Vec3D* v, const _Mat44* m, int n);
void Mat44_MulVec(_Vec4D* out, const _Mat44* m, const _Vec4D* v);
void Mat44_RotVec(_Vec3D* out, const _Mat44* m, const _Vec3D* v);
void Mat44_RotVec(_Vec3D* v, const _Mat44* m);
void Mat44_InvRotVec(_Vec3D* out, const _Mat44* m, const _Vec3D* v);
void Mat44_InvRotVec(_Vec3D* v, const _Mat44* m);
void Mat44_NormalRotVec(_Mat44* out, const _Mat44* m);
void Mat44_NormalRotVec(_Mat44* m);
bool Mat44_IsValid(const _Mat44* m);
void Mat44_ConvertMat34(_Mat34* out, const _Mat44* m);
void Mat34_ConvertMat44(_Mat44* m, const _Mat34* in);
void Mat44_MakeMat(_Mat44* m, char axis, f32 a);
void Mat44_MakeMat(_Mat44* m, char kind, f32 x, f32 y, f32 z);
void Mat44_MakeMat(_Mat44* m, char kind, const _Vec3D* v);
void Quater_MakeMat44(_Mat44* m, const _Vec4D* q);
void Mat44_MakeAxisAngle(_Mat44* m, const _Vec3D* axis, f32 angle);
void Mat44_MakeQuater(_Vec4D* q, const _Mat44* m);
void Mat44_MakeFromToRot(_Mat44* m, const _Vec3D* from, const _Vec3D* to);
void Mat44_GetEulerAngle(_Vec3D* out, const _Mat44* m, MatMulType type);
// pos, dir and up may be null (not given).
void Mat44_LookAt(_Mat44* m, const _Vec3D* pos, const _Vec3D* dir, const _Vec3D* up, LookAtType type);
void Mat44_LookAtTgt(_Mat44* m, const _Vec3D* pos, const _Vec3D* target, const _Vec3D* up, LookAtType type);
void Mat44_Interpolate(_Mat44* out, const _Mat44* a, const _Mat44* b, f32 t);

} // namespace colli
