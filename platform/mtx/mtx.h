// Matrix and vector library: 3x4 affine matrices, 4x4 projections, 3-float vectors, quaternions.
// Matrices are row-major with the translation in column 3; vectors are columns (m * v).
#pragma once
#include "platform/types.h"

typedef f32 Mtx[3][4];
typedef f32 Mtx44[4][4];
typedef f32 Mtx23[2][3];
typedef f32 (*MtxPtr)[4];
typedef f32 (*Mtx44Ptr)[4];

struct Vec {
    f32 x, y, z;
};
typedef Vec* VecPtr;
typedef Vec Point3d;
struct S16Vec {
    s16 x, y, z;
};
struct Quaternion {
    f32 x, y, z, w;
};
typedef Quaternion* QuaternionPtr;

#define MTXDegToRad(a) ((a) * 0.01745329252f)
#define MTXRadToDeg(a) ((a) * 57.29577951f)
#define MTXRowCol(m, r, c) ((m)[(r)][(c)])

// 3x4 matrices
void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);  // ab = a * b; ab may alias a or b
u32 PSMTXInverse(const Mtx src, Mtx inv);            // 0 when singular (inv untouched)
u32 PSMTXInvXpose(const Mtx src, Mtx invX);          // inverse transpose of the 3x3 part, no translation
void PSMTXTranspose(const Mtx src, Mtx xPose);       // 3x3 transposed, translation cleared
void PSMTXRotRad(Mtx m, char axis, f32 rad);         // axis 'x'/'X', 'y'/'Y', 'z'/'Z'
void PSMTXRotTrig(Mtx m, char axis, f32 sinA, f32 cosA);
void PSMTXRotAxisRad(Mtx m, const Vec* axis, f32 rad);
void PSMTXTrans(Mtx m, f32 x, f32 y, f32 z);
void PSMTXTransApply(const Mtx src, Mtx dst, f32 x, f32 y, f32 z);
void PSMTXScale(Mtx m, f32 x, f32 y, f32 z);
void PSMTXScaleApply(const Mtx src, Mtx dst, f32 x, f32 y, f32 z);
void PSMTXQuat(Mtx m, const Quaternion* q);  // rotation of a unit quaternion
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);  // rotation/scale only
void PSMTXMultVecArray(const Mtx m, const Vec* src, Vec* dst, u32 count);

// view and projection matrices (GX clip space: z in [-w, 0])
void C_MTXLookAt(Mtx m, const Point3d* camPos, const Vec* camUp, const Point3d* target);
void C_MTXFrustum(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void C_MTXPerspective(Mtx44 m, f32 fovYDeg, f32 aspect, f32 n, f32 f);
void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
// texture projection matrices: map view space to texture space with scale and translation
void C_MTXLightFrustum(Mtx m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 scaleS, f32 scaleT, f32 transS, f32 transT);
void C_MTXLightPerspective(Mtx m, f32 fovYDeg, f32 aspect, f32 scaleS, f32 scaleT, f32 transS, f32 transT);
void C_MTXLightOrtho(Mtx m, f32 t, f32 b, f32 l, f32 r, f32 scaleS, f32 scaleT, f32 transS, f32 transT);

// 4x4 matrices
void PSMTX44Identity(Mtx44 m);
void PSMTX44Copy(const Mtx44 src, Mtx44 dst);
void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab);
void PSMTX44MultVec(const Mtx44 m, const Vec* src, Vec* dst);  // with the perspective divide

// vectors
// The smallest ones are inline: the game calls them in its innermost loops.
inline void PSVECAdd(const Vec* a, const Vec* b, Vec* ab) {
    ab->x = a->x + b->x; ab->y = a->y + b->y; ab->z = a->z + b->z;
}
inline void PSVECSubtract(const Vec* a, const Vec* b, Vec* a_b) {
    a_b->x = a->x - b->x; a_b->y = a->y - b->y; a_b->z = a->z - b->z;
}
inline void PSVECScale(const Vec* src, Vec* dst, f32 scale) {
    dst->x = src->x * scale; dst->y = src->y * scale; dst->z = src->z * scale;
}
void PSVECNormalize(const Vec* src, Vec* unit);  // a zero vector gives NaN components
inline f32 PSVECSquareMag(const Vec* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
f32 PSVECMag(const Vec* v);
inline f32 PSVECDotProduct(const Vec* a, const Vec* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
inline void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* axb) {
    const Vec r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *axb = r;
}
f32 PSVECSquareDistance(const Vec* a, const Vec* b);
f32 PSVECDistance(const Vec* a, const Vec* b);
void C_VECHalfAngle(const Vec* a, const Vec* b, Vec* half);
void C_VECReflect(const Vec* src, const Vec* normal, Vec* dst);

// quaternions
void PSQUATAdd(const Quaternion* p, const Quaternion* q, Quaternion* r);
void PSQUATMultiply(const Quaternion* p, const Quaternion* q, Quaternion* pq);
void PSQUATScale(const Quaternion* q, Quaternion* r, f32 scale);
f32 PSQUATDotProduct(const Quaternion* p, const Quaternion* q);
void PSQUATNormalize(const Quaternion* src, Quaternion* unit);
void PSQUATInverse(const Quaternion* src, Quaternion* inv);
void C_QUATMtx(Quaternion* r, const Mtx m);
void C_QUATRotAxisRad(Quaternion* r, const Vec* axis, f32 rad);
void C_QUATSlerp(const Quaternion* p, const Quaternion* q, Quaternion* r, f32 t);

// the generic names the game also uses
#define MTXIdentity PSMTXIdentity
#define MTXCopy PSMTXCopy
#define MTXConcat PSMTXConcat
#define MTXInverse PSMTXInverse
#define MTXInvXpose PSMTXInvXpose
#define MTXTranspose PSMTXTranspose
#define MTXRotRad PSMTXRotRad
#define MTXRotTrig PSMTXRotTrig
#define MTXRotAxisRad PSMTXRotAxisRad
#define MTXRotDeg(m, axis, deg) PSMTXRotRad(m, axis, MTXDegToRad(deg))
#define MTXTrans PSMTXTrans
#define MTXTransApply PSMTXTransApply
#define MTXScale PSMTXScale
#define MTXScaleApply PSMTXScaleApply
#define MTXQuat PSMTXQuat
#define MTXMultVec PSMTXMultVec
#define MTXMultVecSR PSMTXMultVecSR
#define MTXMultVecArray PSMTXMultVecArray
#define MTXLookAt C_MTXLookAt
#define MTXFrustum C_MTXFrustum
#define MTXPerspective C_MTXPerspective
#define MTXOrtho C_MTXOrtho
#define MTXLightFrustum C_MTXLightFrustum
#define MTXLightPerspective C_MTXLightPerspective
#define MTXLightOrtho C_MTXLightOrtho
#define MTX44Identity PSMTX44Identity
#define MTX44Copy PSMTX44Copy
#define MTX44Concat PSMTX44Concat
#define MTX44MultVec PSMTX44MultVec
#define VECAdd PSVECAdd
#define VECSubtract PSVECSubtract
#define VECScale PSVECScale
#define VECNormalize PSVECNormalize
#define VECSquareMag PSVECSquareMag
#define VECMag PSVECMag
#define VECDotProduct PSVECDotProduct
#define VECCrossProduct PSVECCrossProduct
#define VECSquareDistance PSVECSquareDistance
#define VECDistance PSVECDistance
#define VECHalfAngle C_VECHalfAngle
#define VECReflect C_VECReflect
#define QUATAdd PSQUATAdd
#define QUATMultiply PSQUATMultiply
#define QUATScale PSQUATScale
#define QUATDotProduct PSQUATDotProduct
#define QUATNormalize PSQUATNormalize
#define QUATInverse PSQUATInverse
#define QUATMtx C_QUATMtx
#define QUATRotAxisRad C_QUATRotAxisRad
#define QUATSlerp C_QUATSlerp
