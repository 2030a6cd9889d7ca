/*
 * Builds, merges and transforms axis-aligned boxes and tests them against spheres, capsules and
 * segments. Boxes are kept as centre and half-extents, and the functions derive the two ends of an
 * axis as centre minus and plus half where they need them. The capsule test reduces to the segment
 * test on a box grown by the radius, and the sphere test to a squared distance. Results that could
 * alias an input are gathered in locals and written last.
 */
#include "colli/AABB.h"

#include <cmath>

#include "colli/OBB.h"

namespace colli {

// For an axis from 2 to 6 the half is 2 and the centre 4. Ends given in the wrong order yield a
// negative half.
void AABB_Init(_AABB* box, const _Vec3D* min, const _Vec3D* max) {
    _Vec3D d;
    Vec3D_Sub(&d, max, min);
    Vec3D_Scale(&box->half, &d, 0.5f);
    Vec3D_Add(&box->center, min, &box->half);
}

void AABB_Init(_AABB* box, const _BSphere* s) {
    box->center = s->center;
    box->half = {s->radius, s->radius, s->radius};
}

// Along each world axis the box's reach is the sum of its three halves, each weighted by the
// absolute component of its own axis. A square of half 1 turned by 45 degrees reaches 0.707 +
// 0.707 = 1.414.
void AABB_Init(_AABB* box, const _OBB* obb) {
    _Vec3D h = {0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) h[j] += obb->half[i] * std::fabs(obb->axes.m[i][j]);
    box->center = obb->center;
    box->half = h;
}

// Corners of both boxes, so negative half-extents are tolerated.
void AABB_Merge(_AABB* out, const _AABB* a, const _AABB* b) {
    _Vec3D lo = {0.0f, 0.0f, 0.0f}, hi = lo;  // each axis set below (the compiler cannot tell)
    for (int i = 0; i < 3; ++i) {
        f32 v[4] = {a->center[i] - a->half[i], a->center[i] + a->half[i], b->center[i] - b->half[i],
                    b->center[i] + b->half[i]};
        f32 mn = v[0], mx = v[0];
        for (int k = 1; k < 4; ++k) {
            mn = std::fmin(mn, v[k]);
            mx = std::fmax(mx, v[k]);
        }
        lo[i] = mn;
        hi[i] = mx;
    }
    AABB_Init(out, &lo, &hi);
}
// Works in place because the three-argument form reads both boxes completely before it writes.
void AABB_Merge(_AABB* a, const _AABB* b) { AABB_Merge(a, a, b); }

// The centre is transformed as a point, while the halves use absolute matrix entries so that a
// rotation or mirroring cannot shrink them by cancelling. The result encloses the turned box and
// may be larger than it.
void AABB_MulMat(_AABB* out, const _AABB* in, const _Mat44* m) {
    _Vec3D c, h = {0.0f, 0.0f, 0.0f};
    Mat44_MulVec(&c, m, &in->center);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) h[j] += in->half[i] * std::fabs(m->m[i][j]);
    out->center = c;
    out->half = h;
}

// Zero inside the box. For a box from 0 to 2 on each axis, the point (3, 3, 1) gives 1 + 1 + 0 =
// 2.
f32 AABB_CalcSquareDist(const _AABB* box, const _Vec3D* p) {
    f32 d = 0.0f;
    for (int i = 0; i < 3; ++i) {
        f32 mn = box->center[i] - box->half[i];
        f32 mx = box->center[i] + box->half[i];
        f32 v = (*p)[i];
        if (v < mn) d += (mn - v) * (mn - v);
        else if (v > mx) d += (v - mx) * (v - mx);
    }
    return d;
}

bool AABB_IsOverlap(const _AABB* box, const _Sphere* s) {
    return AABB_CalcSquareDist(box, &s->center) <= s->radius * s->radius;
}

// Conservative: the grown corners are square.
bool AABB_IsOverlap(const _AABB* box, const _Capsule* cap) {
    // With radius 1, an axis point 0.9 past a corner on all three axes is about 1.56 away from the
    // box, yet still passes.
    _AABB grown = *box;
    grown.half.x += cap->radius;
    grown.half.y += cap->radius;
    grown.half.z += cap->radius;
    _Line axis;
    Capsule_GetAxis(&axis, cap);
    return AABB_ChkLineSegment(&grown, &axis);
}

// Looks for a separating axis: first the three box axes, then the cross products of these with the
// segment. Only start and delta are read, so a line without a direction, as Capsule_GetAxis makes
// it, will do.
bool AABB_ChkLineSegment(const _AABB* box, const _Line* line) {
    // Widens the cross-product limits a little: for a segment nearly parallel to a box axis both
    // sides approach zero, and rounding could otherwise report a separation.
    const f32 EPS = 0.000001f;
    _Vec3D h, m;
    Vec3D_Scale(&h, &line->delta, 0.5f);
    Vec3D_Add(&m, &line->start, &h);
    Vec3D_Sub(&m, &box->center);
    const _Vec3D& e = box->half;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(m[i]) > e[i] + std::fabs(h[i])) return false;
    f32 ahx = std::fabs(h.x), ahy = std::fabs(h.y), ahz = std::fabs(h.z);
    if (std::fabs(m.y * h.z - m.z * h.y) > e.y * (ahz + EPS) + e.z * (ahy + EPS)) return false;
    if (std::fabs(m.z * h.x - m.x * h.z) > e.x * (ahz + EPS) + e.z * (ahx + EPS)) return false;
    if (std::fabs(m.x * h.y - m.y * h.x) > e.x * (ahy + EPS) + e.y * (ahx + EPS)) return false;
    return true;
}

// A conservative pre-test: true also when the candidate lies beyond the segment (nothing written).
bool AABB_ChkLineSegment(const _AABB* box, const _Line* line, _Vec3D* point, f32* t) {
    // Parameters are in units of delta: 0 is the segment's start and 1 its end. Each axis narrows
    // the interval in which the line is inside the box.
    f32 tmin = -3.4e38f, tmax = 3.4e38f;
    for (int i = 0; i < 3; ++i) {
        f32 mn = box->center[i] - box->half[i];
        f32 mx = box->center[i] + box->half[i];
        f32 s = line->start[i], d = line->delta[i];
        // Parallel to this pair of faces: dividing would blow up, so the start just has to lie
        // between them.
        if (std::fabs(d) < 0.000001f) {
            if (s < mn || s > mx) return false;
            continue;
        }
        f32 t1 = (mn - s) / d, t2 = (mx - s) / d;
        if (t1 > t2) {
            f32 tt = t1;
            t1 = t2;
            t2 = tt;
        }
        if (t1 > tmin) tmin = t1;
        if (t2 < tmax) tmax = t2;
        if (tmin > tmax) return false;
    }
    // From outside, the entry counts; from inside, tmin is negative and the exit is taken. For an
    // axis from 2 to 4 and a delta of 10, a start at 0 gives 0.2 and a start at 3 gives 0.1.
    f32 cand = tmin >= 0.0f ? tmin : tmax;
    if (cand <= 1.0f) {
        *t = cand;
        Line_CalcPos(point, line, cand);
    }
    return true;
}

// Reports at most one face per axis, on the side towards which the sphere's centre is displaced. A
// sphere that just touches a face still counts as inside; one centred on an axis but too large for
// it gets the negative face.
bool AABB_IsInternal(const _AABB* box, const _Sphere* s, long* flags) {
    _Vec3D d;
    Vec3D_Sub(&d, &s->center, &box->center);
    long f = 0;
    if (box->half.x < s->radius + std::fabs(d.x)) f |= d.x > 0.0f ? AABB_FACE_POS_X : AABB_FACE_NEG_X;
    if (box->half.y < s->radius + std::fabs(d.y)) f |= d.y > 0.0f ? AABB_FACE_POS_Y : AABB_FACE_NEG_Y;
    if (box->half.z < s->radius + std::fabs(d.z)) f |= d.z > 0.0f ? AABB_FACE_POS_Z : AABB_FACE_NEG_Z;
    *flags = f;
    return f == 0;
}

} // namespace colli
