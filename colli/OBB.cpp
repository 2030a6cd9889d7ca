/*
 * Builds oriented boxes and tests them against other boxes, points, spheres, segments and
 * capsules. The tests project offsets onto the box's axes and compare the results with the
 * half-extents, so they need unit, mutually perpendicular axes. The capsule test runs the segment
 * test on a grown copy of the box, then uses the region of the returned point to decide whether
 * box edges must be checked too.
 */
#include "colli/OBB.h"

#include <cmath>

namespace colli {

void OBB_Init(_OBB* obb, const _Vec3D* center, const _Vec3D* half, const _Vec4D* q) {
    obb->center = *center;
    obb->half = *half;
    Quater_MakeMat33(&obb->axes, q);
}

// The cylinder's axis is the box's local y.
void OBB_InitCylinder(_OBB* obb, const _Vec3D* center, f32 radius, f32 height, const _Vec4D* q) {
    // Radius 2 and height 6 give half-extents 2, 3, 2.
    _Vec3D half = {radius, height * 0.5f, radius};
    OBB_Init(obb, center, &half, q);
}

// A cone gets the box of the cylinder around it, so center is the middle of its height, not its
// tip or base.
void OBB_InitCone(_OBB* obb, const _Vec3D* center, f32 radius, f32 height, const _Vec4D* q) {
    OBB_InitCylinder(obb, center, radius, height, q);
}

void OBB_Init(_OBB* obb, const _AABB* aabb) {
    obb->center = aabb->center;
    obb->half = aabb->half;
    Mat33_Init(&obb->axes);
}

void OBB_MulMat(_OBB* out, const _OBB* in, const _Mat44* m) {
    // Built in a local so that out and in may be the same box. The half-extents are copied
    // unchanged, so m must not scale.
    _OBB r;
    Mat44_MulVec(&r.center, m, &in->center);
    for (int i = 0; i < 3; ++i) {
        _Vec3D a = {in->axes.m[i][0], in->axes.m[i][1], in->axes.m[i][2]};
        Mat44_RotVec(&a, m);
        r.axes.m[i][0] = a.x;
        r.axes.m[i][1] = a.y;
        r.axes.m[i][2] = a.z;
    }
    r.half = in->half;
    *out = r;
}

static inline _Vec3D OBB_Axis(const _OBB* o, int i) { return {o->axes.m[i][0], o->axes.m[i][1], o->axes.m[i][2]}; }

// Separating axes; strict comparisons so touching boxes overlap.
bool OBB_IsOverlap(const _OBB* A, const _OBB* B) {
    // When two edges are nearly parallel their cross product is close to zero and both sides of
    // the edge test vanish; this margin keeps rounding from reporting a false gap.
    const f32 EPS = 0.000001f;
    f32 R[3][3], AbsR[3][3], t[3];
    _Vec3D Aax[3] = {OBB_Axis(A, 0), OBB_Axis(A, 1), OBB_Axis(A, 2)};
    _Vec3D Bax[3] = {OBB_Axis(B, 0), OBB_Axis(B, 1), OBB_Axis(B, 2)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R holds B's axes in A's frame, and t below holds the centre offset in that frame.
            R[i][j] = Vec3D_Dot(&Aax[i], &Bax[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + EPS;
        }
    _Vec3D d;
    Vec3D_Sub(&d, &B->center, &A->center);
    for (int i = 0; i < 3; ++i) t[i] = Vec3D_Dot(&d, &Aax[i]);
    const _Vec3D& a = A->half;
    const _Vec3D& b = B->half;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a[i] + b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2]) return false;
    for (int j = 0; j < 3; ++j) {
        f32 p = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(p) > a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j] + b[j]) return false;
    }
    // The two axes that follow i in cyclic order: 1 gives 2 and 0.
    static const int n1[3] = {1, 2, 0}, n2[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        int i1 = n1[i], i2 = n2[i];
        for (int j = 0; j < 3; ++j) {
            int j1 = n1[j], j2 = n2[j];
            // Offset along the cross product of A's axis i and B's axis j. It is not normalised,
            // but both sides carry the same factor.
            f32 lhs = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
            f32 rhs = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j] + b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
            if (lhs > rhs) return false;
        }
    }
    return true;
}

f32 OBB_CalcSquareDist(const _OBB* obb, const _Vec3D* p) {
    _Vec3D w;
    Vec3D_Sub(&w, p, &obb->center);
    f32 d = 0.0f;
    for (int i = 0; i < 3; ++i) {
        _Vec3D ax = OBB_Axis(obb, i);
        f32 k = Vec3D_Dot(&w, &ax);
        f32 e = obb->half[i];
        // Only the part beyond a face counts: half 1 and k 3 add 4, while a point inside adds
        // nothing.
        if (k < -e) d += (k + e) * (k + e);
        else if (k > e) d += (k - e) * (k - e);
    }
    return d;
}

bool OBB_IsOverlap(const _OBB* obb, const _BSphere* s) {
    return OBB_CalcSquareDist(obb, &s->center) <= s->radius * s->radius;
}
bool OBB_ChkSphere(const _OBB* obb, const _Sphere* s) { return OBB_IsOverlap(obb, s); }

bool OBB_ChkLineSegment(const _OBB* obb, const _Line* line, _Vec3D* point, f32* t) {
    _Vec3D w;
    Vec3D_Sub(&w, &obb->center, &line->start);
    // These limits survive if the segment has no length; the hit is then the start, at 0.
    f32 tmin = -3.4e38f, tmax = 3.4e38f;
    for (int i = 0; i < 3; ++i) {
        _Vec3D ax = OBB_Axis(obb, i);
        f32 e = Vec3D_Dot(&ax, &w);
        f32 f = Vec3D_Dot(&ax, &line->delta);
        f32 h = obb->half[i];
        // A segment parallel to the faces can't be divided by f; it misses only if its start lies
        // outside them.
        if (std::fabs(f) > 1e-20f) {
            // With e 5, h 1 and f 10 the faces are crossed at 0.6 and 0.4, swapped below into
            // entry 0.4 and exit 0.6.
            f32 t1 = (e + h) / f, t2 = (e - h) / f;
            if (t1 > t2) {
                f32 tt = t1;
                t1 = t2;
                t2 = tt;
            }
            if (t1 > tmin) tmin = t1;
            if (t2 < tmax) tmax = t2;
            if (tmin > tmax || tmax < 0.0f) return false;
        } else if (-e - h > 0.0f || -e + h < 0.0f) {
            return false;
        }
    }
    f32 hit;
    if (tmin >= 0.0f) {
        if (tmin > 1.0f) return false;
        hit = tmin;
    } else {
        hit = tmax <= 1.0f ? tmax : 0.0f; // start inside: the exit, or the start when it stays inside
    }
    *t = hit;
    Line_CalcPos(point, line, hit);
    return true;
}

static void OBB_Frame(_Mat44* m, const _OBB* obb) { Mat44_Init(m, &obb->axes, &obb->center); }

// Bit i of k picks the positive side of axis i, so 5 is +x, -y, +z.
static void OBB_Corner(_Vec3D* out, const _OBB* obb, const _Mat44* frame, int k) {
    _Vec3D c;
    for (int i = 0; i < 3; ++i) c[i] = (k & (1 << i)) ? obb->half[i] : -obb->half[i];
    Mat44_MulVec(out, frame, &c);
}

// The capsule as a sphere swept along its axis: grown box first, then the corner or edge regions.
bool OBB_ChkCapsule(const _OBB* obb, const _Capsule* cap) {
    f32 r = cap->radius;
    _Line L;
    Line_Init(&L, &cap->p0, &cap->delta);
    _OBB E = *obb;
    E.half.x += r;
    E.half.y += r;
    E.half.z += r;
    _Vec3D p;
    f32 t;
    if (!OBB_ChkLineSegment(&E, &L, &p, &t)) return false;
    _Mat44 frame, inv;
    OBB_Frame(&frame, obb);
    Mat44_MakeTransposeMat(&inv, &frame);
    _Vec3D q;
    Mat44_MulVec(&q, &inv, &p);
    int u = 0, v = 0;
    for (int i = 0; i < 3; ++i) {
        if (q[i] < -obb->half[i]) u |= 1 << i;
        if (q[i] > obb->half[i]) v |= 1 << i;
    }
    int m = u | v;
    // The radius moves from the sweep to the box edge, leaving the axis a bare segment.
    auto edgeHit = [&](int k0, int k1) {
        _Vec3D c0, c1;
        OBB_Corner(&c0, obb, &frame, k0);
        OBB_Corner(&c1, obb, &frame, k1);
        _Capsule edge;
        Capsule_InitPos(&edge, &c0, &c1, r);
        return Capsule_ChkLineSegment(&edge, &L);
    };
    // Outside on all three axes: v is the nearest corner, and flipping one bit gives the other end
    // of each edge that meets there.
    if (m == 7) {
        for (int k = 0; k < 3; ++k)
            if (edgeHit(v, v ^ (1 << k))) return true;
        return false;
    }
    if ((m & (m - 1)) == 0) return true; // face region (or inside)
    // Two axes are outside, so the corners differ only in the third: u 1 and v 2 give corners 6
    // and 2, the edge along z.
    return edgeHit(u ^ 7, v);
}

} // namespace colli
