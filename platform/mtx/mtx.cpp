// Matrix and vector library in plain single precision, evaluated in a fixed order.
#include "platform/mtx/mtx.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>

// A row a store: every rotation starts from here, and the sanitizer build checks each store.
void PSMTXIdentity(Mtx m) {
#if !defined(__SSE2__)
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m[r][c] = (r == c) ? 1.0f : 0.0f;
#else
    // The stores are unaligned because an Mtx is a plain float array and promises no more than
    // float alignment.
    _mm_storeu_ps(m[0], _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
    _mm_storeu_ps(m[1], _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
    _mm_storeu_ps(m[2], _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
#endif
}

// Source and target may be the same matrix. The copy is then skipped, since memcpy must not be
// given overlapping memory.
void PSMTXCopy(const Mtx src, Mtx dst) {
    if (src != dst) std::memcpy(dst, src, sizeof(Mtx));
}

// Four columns at once, each summed in the order (a0 b0 + a1 b1) + a2 b2, then + a3 for the
// translation: the same roundings as one column at a time. -0 added to the other columns leaves
// every value (and the sign of a zero) as it is.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab) {
#if !defined(__SSE2__)
    // The product is collected in a local matrix because writing ab directly would overwrite rows
    // of a or b that later sums still read.
    Mtx t;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) {
            f32 v = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            // A 3x4 matrix stands for a 4x4 one whose last row is 0 0 0 1, so a's own translation
            // enters the fourth column only, with weight 1.
            if (c == 3) v += a[r][3];
            t[r][c] = v;
        }
    }
    std::memcpy(ab, t, sizeof(Mtx));
#else
    // The three rows of b are loaded before anything is stored, and the result waits in t until
    // the loop over a has finished. That is what allows ab to be the same matrix as a or b.
    const __m128 b0 = _mm_loadu_ps(b[0]), b1 = _mm_loadu_ps(b[1]), b2 = _mm_loadu_ps(b[2]);
    __m128 t[3];
    for (int r = 0; r < 3; r++) {
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[r][0]), b0), _mm_mul_ps(_mm_set1_ps(a[r][1]), b1)),
                                    _mm_mul_ps(_mm_set1_ps(a[r][2]), b2));
        t[r] = _mm_add_ps(v, _mm_setr_ps(-0.0f, -0.0f, -0.0f, a[r][3]));
    }
    for (int r = 0; r < 3; r++) _mm_storeu_ps(ab[r], t[r]);
#endif
}

// Inverts the affine matrix through cofactors: the 3x3 part is its adjugate divided by the
// determinant, and the translation is then derived from that inverse.
u32 PSMTXInverse(const Mtx src, Mtx inv) {
    const f32 a = src[0][0], b = src[0][1], c = src[0][2];
    const f32 d = src[1][0], e = src[1][1], f = src[1][2];
    const f32 g = src[2][0], h = src[2][1], i = src[2][2];
    const f32 det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // Only a determinant of exactly zero counts as singular. A very small one still goes through
    // and gives correspondingly large entries.
    if (det == 0.0f) return 0;
    const f32 id = 1.0f / det;
    Mtx t;
    t[0][0] = (e * i - f * h) * id;
    t[0][1] = (c * h - b * i) * id;
    t[0][2] = (b * f - c * e) * id;
    t[1][0] = (f * g - d * i) * id;
    t[1][1] = (a * i - c * g) * id;
    t[1][2] = (c * d - a * f) * id;
    t[2][0] = (d * h - e * g) * id;
    t[2][1] = (b * g - a * h) * id;
    t[2][2] = (a * e - b * d) * id;
    // The inverse translation is the old one taken through the inverted 3x3 part and negated, so
    // this must follow the nine entries above. A scale of 2 with translation 6 on x gives 0.5 and
    // -(0.5 * 6) = -3.
    for (int r = 0; r < 3; r++)
        t[r][3] = -(t[r][0] * src[0][3] + t[r][1] * src[1][3] + t[r][2] * src[2][3]);
    std::memcpy(inv, t, sizeof(Mtx));
    return 1;
}

// Gives the matrix that carries surface normals when the source scales unevenly: a pure scale of
// (2, 1, 1) becomes (0.5, 1, 1). When PSMTXInverse refuses the source, invX is left as it was.
u32 PSMTXInvXpose(const Mtx src, Mtx invX) {
    Mtx inv;
    if (!PSMTXInverse(src, inv)) return 0;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) invX[r][c] = inv[c][r];
        invX[r][3] = 0.0f;
    }
    return 1;
}

// Works through a local copy so that xPose may be src. For a pure rotation the result is also its
// inverse.
void PSMTXTranspose(const Mtx src, Mtx xPose) {
    Mtx t;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) t[r][c] = src[c][r];
        t[r][3] = 0.0f;
    }
    std::memcpy(xPose, t, sizeof(Mtx));
}

// Starts from identity and overwrites the four entries of the turning plane, so an unknown axis
// letter leaves the identity. With axis 'z', s = 1 and c = 0, the vector (1, 0, 0) goes to (0, 1,
// 0).
void PSMTXRotTrig(Mtx m, char axis, f32 s, f32 c) {
    PSMTXIdentity(m);
    switch (axis) {
    case 'x': case 'X':
        m[1][1] = c; m[1][2] = -s; m[2][1] = s; m[2][2] = c;
        break;
    case 'y': case 'Y':
        m[0][0] = c; m[0][2] = s; m[2][0] = -s; m[2][2] = c;
        break;
    case 'z': case 'Z':
        m[0][0] = c; m[0][1] = -s; m[1][0] = s; m[1][1] = c;
        break;
    default:
        break;
    }
}

void PSMTXRotRad(Mtx m, char axis, f32 rad) { PSMTXRotTrig(m, axis, std::sin(rad), std::cos(rad)); }

// Rotation about an arbitrary axis by Rodrigues' formula. The axis may have any length except
// zero, because it is normalized first; a zero axis fills the 3x3 part with NaN. For the axis (0,
// 0, 1) the entries reduce to those of PSMTXRotTrig with 'z'.
void PSMTXRotAxisRad(Mtx m, const Vec* axis, f32 rad) {
    Vec n;
    PSVECNormalize(axis, &n);
    const f32 s = std::sin(rad), c = std::cos(rad), t = 1.0f - c;
    m[0][0] = t * n.x * n.x + c;
    m[0][1] = t * n.x * n.y - s * n.z;
    m[0][2] = t * n.x * n.z + s * n.y;
    m[1][0] = t * n.x * n.y + s * n.z;
    m[1][1] = t * n.y * n.y + c;
    m[1][2] = t * n.y * n.z - s * n.x;
    m[2][0] = t * n.x * n.z - s * n.y;
    m[2][1] = t * n.y * n.z + s * n.x;
    m[2][2] = t * n.z * n.z + c;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void PSMTXTrans(Mtx m, f32 x, f32 y, f32 z) {
    PSMTXIdentity(m);
    m[0][3] = x; m[1][3] = y; m[2][3] = z;
}

// Equals a translation matrix times src: the offset is added after src has acted, so src's
// rotation and scale do not affect it. It also works in place.
void PSMTXTransApply(const Mtx src, Mtx dst, f32 x, f32 y, f32 z) {
    PSMTXCopy(src, dst);
    dst[0][3] += x; dst[1][3] += y; dst[2][3] += z;
}

void PSMTXScale(Mtx m, f32 x, f32 y, f32 z) {
    PSMTXIdentity(m);
    m[0][0] = x; m[1][1] = y; m[2][2] = z;
}

// Equals a scale matrix times src, which is why the translation column is scaled too: a
// translation of 3 on x with x = 2 becomes 6. Each entry depends only on itself, so dst may be
// src.
void PSMTXScaleApply(const Mtx src, Mtx dst, f32 x, f32 y, f32 z) {
    const f32 s[3] = {x, y, z};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) dst[r][c] = src[r][c] * s[r];
}

// The formula holds for unit length only; other lengths would distort the result. With z = w =
// 0.7071, zz and wz are both 0.5, so m[0][0] is 0 and m[1][0] is 1: a quarter turn about z.
void PSMTXQuat(Mtx m, const Quaternion* q) {
    const f32 xx = q->x * q->x, yy = q->y * q->y, zz = q->z * q->z;
    const f32 xy = q->x * q->y, xz = q->x * q->z, yz = q->y * q->z;
    const f32 wx = q->w * q->x, wy = q->w * q->y, wz = q->w * q->z;
    m[0][0] = 1.0f - 2.0f * (yy + zz); m[0][1] = 2.0f * (xy - wz); m[0][2] = 2.0f * (xz + wy);
    m[1][0] = 2.0f * (xy + wz); m[1][1] = 1.0f - 2.0f * (xx + zz); m[1][2] = 2.0f * (yz - wx);
    m[2][0] = 2.0f * (xz - wy); m[2][1] = 2.0f * (yz + wx); m[2][2] = 1.0f - 2.0f * (xx + yy);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void PSMTXMultVec(const Mtx m, const Vec* s, Vec* d) {
    // The input is copied first because d may point to the same vector, and y and z still need the
    // old x.
    const Vec v = *s;
    d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

// Leaves the translation out, as directions need: moving an object must not change where its axes
// or velocities point.
void PSMTXMultVecSR(const Mtx m, const Vec* s, Vec* d) {
    const Vec v = *s;
    d->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
    d->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
    d->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
}

// Transforming an array in place works, since each element is read before it is written. Arrays
// that overlap at an offset would feed results back in as input.
void PSMTXMultVecArray(const Mtx m, const Vec* src, Vec* dst, u32 count) {
    for (u32 i = 0; i < count; i++) PSMTXMultVec(m, &src[i], &dst[i]);
}

// Builds three perpendicular axes and uses them as rows. look runs from the target back to the
// camera, so the view faces down negative z. camUp need not be unit length, but if it is parallel
// to the view direction the cross product is zero and the normalize gives NaN.
void C_MTXLookAt(Mtx m, const Point3d* camPos, const Vec* camUp, const Point3d* target) {
    Vec look, right, up;
    PSVECSubtract(camPos, target, &look);
    PSVECNormalize(&look, &look);
    PSVECCrossProduct(camUp, &look, &right);
    PSVECNormalize(&right, &right);
    PSVECCrossProduct(&look, &right, &up);
    const Vec* rows[3] = {&right, &up, &look};
    for (int r = 0; r < 3; r++) {
        m[r][0] = rows[r]->x; m[r][1] = rows[r]->y; m[r][2] = rows[r]->z;
        // Chosen so that the camera's own position maps to the origin of view space.
        m[r][3] = -PSVECDotProduct(rows[r], camPos);
    }
}

// Row 3 puts -z into w for the perspective divide. With n = 1 and f = 3 the depth row is -0.5 and
// -1.5: z = -1 gives -1 with w = 1, and z = -3 gives 0. Equal n and f, or opposite sides that
// coincide, divide by zero.
void C_MTXFrustum(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f * n / (r - l);
    m[0][2] = (r + l) / (r - l);
    m[1][1] = 2.0f * n / (t - b);
    m[1][2] = (t + b) / (t - b);
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

void C_MTXPerspective(Mtx44 m, f32 fovY, f32 aspect, f32 n, f32 f) {
    // fovY is the full vertical angle in degrees, hence the half. At 90 degrees cot is 1, and an
    // aspect of 2 then makes m[0][0] 0.5.
    const f32 cot = 1.0f / std::tan(MTXDegToRad(fovY) * 0.5f);
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

// Here w stays 1, so no perspective arises. Depth still runs from -1 at the near plane to 0 at the
// far plane: for z = -n the row gives (n - f) / (f - n) = -1.
void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    std::memset(m, 0, sizeof(Mtx44));
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    m[3][3] = 1.0f;
}

void C_MTXLightFrustum(Mtx m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 sS, f32 sT, f32 tS, f32 tT) {
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = 2.0f * n / (r - l) * sS;
    // The third row yields -z as divisor, so a term multiplied by z changes sign in the divide.
    // Subtracting tS here therefore adds tS to the final coordinate; scale and translation of 0.5
    // map -1..1 to 0..1.
    m[0][2] = (r + l) / (r - l) * sS - tS;
    m[1][1] = 2.0f * n / (t - b) * sT;
    m[1][2] = (t + b) / (t - b) * sT - tT;
    m[2][2] = -1.0f;
}

void C_MTXLightPerspective(Mtx m, f32 fovY, f32 aspect, f32 sS, f32 sT, f32 tS, f32 tT) {
    const f32 cot = 1.0f / std::tan(MTXDegToRad(fovY) * 0.5f);
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = cot / aspect * sS;
    m[0][2] = -tS;
    m[1][1] = cot * sT;
    m[1][2] = -tT;
    m[2][2] = -1.0f;
}

void C_MTXLightOrtho(Mtx m, f32 t, f32 b, f32 l, f32 r, f32 sS, f32 sT, f32 tS, f32 tT) {
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = 2.0f / (r - l) * sS;
    // The third row is the constant 1, so the divide changes nothing and the translation is added
    // directly, unlike in the two perspective versions.
    m[0][3] = -(r + l) / (r - l) * sS + tS;
    m[1][1] = 2.0f / (t - b) * sT;
    m[1][3] = -(t + b) / (t - b) * sT + tT;
    m[2][3] = 1.0f;
}

void PSMTX44Identity(Mtx44 m) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void PSMTX44Copy(const Mtx44 src, Mtx44 dst) {
    if (src != dst) std::memcpy(dst, src, sizeof(Mtx44));
}

void PSMTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab) {
    Mtx44 t;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            t[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
    std::memcpy(ab, t, sizeof(Mtx44));
}

// Takes the input as a point with w = 1 and divides by the resulting w. A point for which w comes
// out as 0 gives infinities or NaN.
void PSMTX44MultVec(const Mtx44 m, const Vec* s, Vec* d) {
    const Vec v = *s;
    const f32 w = m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3];
    d->x = (m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3]) / w;
    d->y = (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3]) / w;
    d->z = (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]) / w;
}

f32 PSVECMag(const Vec* v) { return std::sqrt(PSVECSquareMag(v)); }

// A zero vector yields 0 * inf = NaN in every component, which callers test for.
void PSVECNormalize(const Vec* s, Vec* d) {
    const f32 inv = 1.0f / std::sqrt(PSVECSquareMag(s));
    d->x = s->x * inv; d->y = s->y * inv; d->z = s->z * inv;
}
f32 PSVECSquareDistance(const Vec* a, const Vec* b) {
    Vec d;
    PSVECSubtract(a, b, &d);
    return PSVECSquareMag(&d);
}
f32 PSVECDistance(const Vec* a, const Vec* b) { return std::sqrt(PSVECSquareDistance(a, b)); }

// Both inputs are negated first, so they are taken as pointing towards the surface while the
// result points away from it. For (0, -1, 0) and (-1, 0, 0) it is (0.7071, 0.7071, 0).
void C_VECHalfAngle(const Vec* a, const Vec* b, Vec* half) {
    Vec na, nb, s;
    PSVECScale(a, &na, -1.0f);
    PSVECScale(b, &nb, -1.0f);
    PSVECNormalize(&na, &na);
    PSVECNormalize(&nb, &nb);
    PSVECAdd(&na, &nb, &s);
    // Exactly opposite directions sum to zero; that zero vector is returned as it is, because
    // normalizing it would give NaN.
    if (PSVECDotProduct(&s, &s) > 0.0f) PSVECNormalize(&s, half);
    else *half = s;
}

// Mirrors the direction as 2(n.i)n - i, where i is the reversed input. (1, -1, 0) on the normal
// (0, 1, 0) gives (0.7071, 0.7071, 0). The result has unit length, so the input's length is lost.
void C_VECReflect(const Vec* src, const Vec* normal, Vec* dst) {
    Vec ni, nn, r;
    PSVECScale(src, &ni, -1.0f);
    PSVECNormalize(&ni, &ni);
    PSVECNormalize(normal, &nn);
    const f32 c = PSVECDotProduct(&ni, &nn);
    PSVECScale(&nn, &r, 2.0f * c);
    PSVECSubtract(&r, &ni, &r);
    PSVECNormalize(&r, dst);
}

void PSQUATAdd(const Quaternion* p, const Quaternion* q, Quaternion* r) {
    r->x = p->x + q->x; r->y = p->y + q->y; r->z = p->z + q->z; r->w = p->w + q->w;
}
// As a rotation, pq turns by q first and then by p. The product is built in a local so that pq may
// be p or q.
void PSQUATMultiply(const Quaternion* p, const Quaternion* q, Quaternion* pq) {
    const Quaternion r = {
        p->w * q->x + p->x * q->w + p->y * q->z - p->z * q->y,
        p->w * q->y + p->y * q->w + p->z * q->x - p->x * q->z,
        p->w * q->z + p->z * q->w + p->x * q->y - p->y * q->x,
        p->w * q->w - p->x * q->x - p->y * q->y - p->z * q->z,
    };
    *pq = r;
}
void PSQUATScale(const Quaternion* q, Quaternion* r, f32 s) {
    r->x = q->x * s; r->y = q->y * s; r->z = q->z * s; r->w = q->w * s;
}
f32 PSQUATDotProduct(const Quaternion* p, const Quaternion* q) {
    return p->x * q->x + p->y * q->y + p->z * q->z + p->w * q->w;
}
void PSQUATNormalize(const Quaternion* s, Quaternion* u) {
    const f32 m = PSQUATDotProduct(s, s);
    // The test is on the squared length, so quaternions shorter than about 0.00316 become all zero
    // here, where PSVECNormalize would let NaN through.
    if (m <= 0.00001f) {
        *u = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    PSQUATScale(s, u, 1.0f / std::sqrt(m));
}
// The conjugate divided by the squared length, so it is right for quaternions that are not of unit
// length too. A zero quaternion gives zero.
void PSQUATInverse(const Quaternion* s, Quaternion* inv) {
    const f32 m = PSQUATDotProduct(s, s);
    const f32 k = m > 0.0f ? 1.0f / m : 0.0f;
    inv->x = -s->x * k; inv->y = -s->y * k; inv->z = -s->z * k; inv->w = s->w * k;
}

// Picks its formula by the trace so that it never divides by a tiny root. With a positive trace w
// is large enough to divide by: the identity has trace 3, s = 2 and w = 1.
void C_QUATMtx(Quaternion* r, const Mtx m) {
    const f32 tr = m[0][0] + m[1][1] + m[2][2];
    if (tr > 0.0f) {
        f32 s = std::sqrt(tr + 1.0f);
        r->w = s * 0.5f;
        s = 0.5f / s;
        r->x = (m[2][1] - m[1][2]) * s;
        r->y = (m[0][2] - m[2][0]) * s;
        r->z = (m[1][0] - m[0][1]) * s;
        return;
    }
    // Otherwise the largest diagonal entry tells which of x, y and z is largest, and the others
    // are derived from it. A half turn about x has the diagonal 1, -1, -1: i = 0, s = 2, so x = 1
    // and w = 0.
    int i = 0;
    if (m[1][1] > m[0][0]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    f32 s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    f32 q[3];
    q[i] = s * 0.5f;
    if (s != 0.0f) s = 0.5f / s;
    r->w = (m[k][j] - m[j][k]) * s;
    q[j] = (m[i][j] + m[j][i]) * s;
    q[k] = (m[i][k] + m[k][i]) * s;
    r->x = q[0]; r->y = q[1]; r->z = q[2];
}

void C_QUATRotAxisRad(Quaternion* r, const Vec* axis, f32 rad) {
    Vec n;
    PSVECNormalize(axis, &n);
    const f32 s = std::sin(rad * 0.5f);
    r->x = n.x * s; r->y = n.y * s; r->z = n.z * s; r->w = std::cos(rad * 0.5f);
}

void C_QUATSlerp(const Quaternion* p, const Quaternion* q, Quaternion* r, f32 t) {
    f32 c = PSQUATDotProduct(p, q);
    f32 sign = 1.0f;
    // q and -q are the same rotation; when the dot product is negative, one side is flipped so
    // that the blend takes the shorter arc.
    if (c < 0.0f) { c = -c; sign = -1.0f; }
    f32 tp, tq;
    // Near c = 1 the sine of the angle approaches zero and the division would lose its precision,
    // so nearly equal inputs are blended linearly. This also keeps a c that rounding pushed above
    // 1 away from acos. At c = 0 and t = 0.5 both weights are 0.7071.
    if (c <= 0.99999f) {
        const f32 th = std::acos(c), s = std::sin(th);
        tp = std::sin((1.0f - t) * th) / s;
        tq = std::sin(t * th) / s;
    } else {
        tp = 1.0f - t;
        tq = t;
    }
    tq *= sign;
    r->x = tp * p->x + tq * q->x; r->y = tp * p->y + tq * q->y;
    r->z = tp * p->z + tq * q->z; r->w = tp * p->w + tq * q->w;
}
