/*
 * Measures the distance between two convex shapes by growing a simplex of their Minkowski
 * difference towards the origin, and offers a cheaper overlap test on bounding volumes.
 * Gjk_SetPosRot has to place both shapes before either query, which read the position, rotation,
 * bound and box it stores. Each growth step takes a support point of each shape in local space,
 * turns the pair into a difference point and lets Gjk_DistanceSqr cut the simplex down to the part
 * nearest the origin. The local points stay in the simplex between calls, so a later query on the
 * moved shapes can start from them.
 */
#include "colli/GJK.h"

#include <cmath>

#include "colli/Math.h"

namespace colli {

void Gjk_InitSphere(_Gjk* g, f32 r) {
    g->type = GJK_SPHERE;
    g->size[0] = r;
    g->bound.radius = r;
}

void Gjk_SetPosRot(_Gjk* g, const _Mat44* m) {
    g->position = {m->m[3][0], m->m[3][1], m->m[3][2]};
    Mat44_MakeQuater(&g->rotation, m);
    // Only the centre moves; the radius is carried over, so it must have been set before the first
    // call.
    BSphere_Init(&g->bound, &g->position, g->bound.radius);
    switch (g->type) {
    case GJK_BOX: {
        _Vec3D half = {g->size[0], g->size[1], g->size[2]};
        OBB_Init(&g->box, &g->position, &half, &g->rotation);
        break;
    }
    case GJK_CYLINDER:
        OBB_InitCylinder(&g->box, &g->position, g->size[0], 2.0f * g->size[1], &g->rotation);
        break;
    case GJK_CONE:
        OBB_InitCone(&g->box, &g->position, g->size[0], 2.0f * g->size[1], &g->rotation);
        break;
    default:
        break;
    }
}

// The bounding spheres reject distant pairs first and already decide the sphere pair. Cylinders
// and cones are then tested through their boxes, so an overlap can be reported where only a box
// corner reaches the other shape.
bool Gjk_IsOverlap(const _Gjk* a, const _Gjk* b) {
    if (a->type == GJK_SPHERE && b->type == GJK_SPHERE) return BSphere_IsOverlap(&a->bound, &b->bound);
    if (!BSphere_IsOverlap(&a->bound, &b->bound)) return false;
    if (a->type == GJK_SPHERE) return OBB_IsOverlap(&b->box, &a->bound);
    if (b->type == GJK_SPHERE) return OBB_IsOverlap(&a->box, &b->bound);
    return OBB_IsOverlap(&a->box, &b->box);
}

void Gjk_InitSimplex(_GjkSimplex* s, f32 tolerance) {
    s->n = 0;
    s->warm = 0;
    s->tolerance = tolerance;
    s->dist2 = 0.0f;
    s->pA = {0.0f, 0.0f, 0.0f};
    s->pB = {0.0f, 0.0f, 0.0f};
}

// Scales the xz part of d to length r and leaves out->y to the caller. For d = (3, y, 4) and r =
// 10, sg is 5 and f is 2, giving x = 6 and z = 8. A direction along the axis favours no rim point,
// so the centre is used.
static void Gjk_RimPoint(_Vec3D* out, const _Vec3D* d, f32 r) {
    if (std::fabs(d->x) > 0.00001f || std::fabs(d->z) > 0.00001f) {
        f32 sg = Math_Sqrt1(d->x * d->x + d->z * d->z);
        f32 f = sg > 0.00001f ? r / sg : 0.0f;
        out->x = d->x * f;
        out->z = d->z * f;
    } else {
        out->x = 0.0f;
        out->z = 0.0f;
    }
}

// Gives the point of the shape farthest along d, with both the point and d in the shape's local
// space.
void Gjk_Support(_Vec3D* out, const _Gjk* g, const _Vec3D* d) {
    switch (g->type) {
    case GJK_BOX:
        for (int i = 0; i < 3; ++i) (*out)[i] = (*d)[i] > 0.0f ? g->size[i] : -g->size[i];
        break;
    case GJK_SPHERE:
        Vec3D_Normal(out, d);
        Vec3D_Scale(out, g->size[0]);
        break;
    case GJK_CYLINDER:
        Gjk_RimPoint(out, d, g->size[0]);
        out->y = d->y > 0.0f ? g->size[1] : -g->size[1];
        break;
    case GJK_CONE: {
        f32 r = g->size[0], h = g->size[1], k = g->size[2];
        // The apex at +h beats the rim at -h when 2h * d.y exceeds r times the xz length of d.
        // That equals d.y > r * |d| / sqrt(r*r + 4*h*h), so k has to be one over that root for the
        // switch to come at the right angle.
        f32 s = k * Math_Sqrt1(r * r * Vec3D_Dot(d, d));
        if (d->y > s) {
            *out = {0.0f, h, 0.0f};
        } else {
            Gjk_RimPoint(out, d, r);
            out->y = -h;
        }
        break;
    }
    default:
        break; // no support function: the point is left as it is
    }
}

static void Gjk_World(_Vec3D* out, const _Gjk* g, const _Vec3D* local) {
    Quater_RotVec(out, &g->rotation, local);
    Vec3D_Add(out, &g->position);
}

// Rebuilds the difference point from the local points, so points kept from an earlier call follow
// the shapes to their present placement.
static void Gjk_MinkowskiPoint(_GjkSimplex* s, int i, const _Gjk* A, const _Gjk* B) {
    _Vec3D wa, wb;
    Gjk_World(&wa, A, &s->a[i]);
    Gjk_World(&wb, B, &s->b[i]);
    Vec3D_Sub(&s->w[i], &wa, &wb);
}

// Keeps the listed simplex points, in the order given.
static void Gjk_Reduce(_GjkSimplex* s, const int* idx, int k) {
    _Vec3D a[4], b[4], w[4];
    for (int i = 0; i < k; ++i) {
        a[i] = s->a[idx[i]];
        b[i] = s->b[idx[i]];
        w[i] = s->w[idx[i]];
    }
    for (int i = 0; i < k; ++i) {
        s->a[i] = a[i];
        s->b[i] = b[i];
        s->w[i] = w[i];
    }
    s->n = static_cast<s8>(k);
}

// N x edge points into the triangle, and the origin must lie on that side of all three edges. N
// has to follow the winding wi, wj, wk, so the caller passes N and not the flipped u. A projection
// exactly on an edge fails and is left to the edge stage.
static bool Gjk_FaceContainsOrigin(const _Vec3D* N, const _Vec3D* wi, const _Vec3D* wj, const _Vec3D* wk) {
    const _Vec3D* p[3] = {wi, wj, wk};
    for (int e = 0; e < 3; ++e) {
        _Vec3D edge, c, neg;
        Vec3D_Sub(&edge, p[(e + 1) % 3], p[e]);
        Vec3D_Cross(&c, N, &edge);
        Vec3D_Neg(&neg, p[e]);
        if (!(Vec3D_Dot(&neg, &c) > 0.0f)) return false;
    }
    return true;
}

// Finds the point nearest the origin on the simplex of the first m points, stores it in v, drops
// the points it does not depend on and returns its squared length. When the origin is enclosed it
// returns 0, keeps all m points and leaves v alone.
f32 Gjk_DistanceSqr(_GjkSimplex* s, int m) {
    if (m == 1) {
        s->v = s->w[0];
        s->n = 1;
        return Vec3D_Dot(&s->v, &s->v);
    }
    bool haveFace = false, haveEdge = false;
    f32 bestFace = 0.0f, bestEdge = 0.0f;
    _Vec3D faceP{}, edgeP{};
    int faceIdx[3] = {0, 0, 0}, edgeIdx[2] = {0, 0}, edgeCount = 0;

    // 1. Faces: an unshadowed face holding the origin's projection is the answer.
    if (m >= 3) {
        for (int i = 0; i < m; ++i)
            for (int j = i + 1; j < m; ++j)
                for (int k = j + 1; k < m; ++k) {
                    _Vec3D e1, e2, N, u;
                    Vec3D_Sub(&e1, &s->w[j], &s->w[i]);
                    Vec3D_Sub(&e2, &s->w[k], &s->w[i]);
                    Vec3D_Cross(&N, &e1, &e2);
                    Vec3D_Normal(&N);
                    // u is N turned towards w[0], so a plane with the origin between it and w[0]
                    // gets a negative d and is dropped below.
                    if (Vec3D_Dot(&s->w[0], &N) < 0.0f) Vec3D_Neg(&u, &N);
                    else u = N;
                    f32 d = Vec3D_Dot(&u, &s->w[i]);
                    // The four indices add up to 6, so this is the one left out: 2 for the face 0,
                    // 1, 3. With three points it is 3, which l < m rejects.
                    int l = 6 - i - j - k;
                    bool shadowed = false;
                    // A fourth point lower along u means the simplex reaches past this face
                    // towards the origin, so the face is at best a fallback.
                    if (l < m && Vec3D_Dot(&u, &s->w[l]) < d) {
                        shadowed = true;
                        d = Vec3D_Dot(&u, &s->w[l]);
                    }
                    if (d <= 0.0f) continue;
                    if (!Gjk_FaceContainsOrigin(&N, &s->w[i], &s->w[j], &s->w[k])) continue;
                    _Vec3D p;
                    Vec3D_Scale(&p, &u, Vec3D_Dot(&u, &s->w[i]));
                    f32 pp = Vec3D_Dot(&p, &p);
                    if (!shadowed) {
                        s->v = p;
                        int idx[3] = {i, j, k};
                        Gjk_Reduce(s, idx, 3);
                        return pp;
                    }
                    if (!haveFace || pp < bestFace) {
                        haveFace = true;
                        bestFace = pp;
                        faceP = p;
                        faceIdx[0] = i;
                        faceIdx[1] = j;
                        faceIdx[2] = k;
                    }
                }
    }

    // 2. Edges and vertices: a candidate whose nearest simplex point is its own is the answer.
    for (int i = 0; i < m; ++i)
        for (int j = i + 1; j < m; ++j) {
            _Vec3D e, neg;
            Vec3D_Sub(&e, &s->w[j], &s->w[i]);
            Vec3D_Neg(&neg, &s->w[i]);
            // t is where the origin's perpendicular meets the edge's line. For w[i] = (-1, 1, 0)
            // and w[j] = (3, 1, 0), e is (4, 0, 0), t is 4 / 16 = 0.25 and p becomes (0, 1, 0).
            // The two points must differ, or e.e is zero.
            f32 t = Vec3D_Dot(&neg, &e) / Vec3D_Dot(&e, &e);
            int idx[2];
            int cnt;
            if (t <= 0.0f) {
                t = 0.0f;
                idx[0] = i;
                cnt = 1;
            } else if (t >= 1.0f) {
                t = 1.0f;
                idx[0] = j;
                cnt = 1;
            } else {
                idx[0] = i;
                idx[1] = j;
                cnt = 2;
            }
            _Vec3D p = s->w[i];
            p.x += e.x * t;
            p.y += e.y * t;
            p.z += e.z * t;
            // Looks for the simplex point least far along p. If that is an end of this edge, the
            // simplex has nothing nearer the origin than p; if it is at zero or below, p does not
            // separate the simplex from the origin.
            int q = 0;
            f32 qmin = Vec3D_Dot(&p, &s->w[0]);
            for (int r = 1; r < m; ++r) {
                f32 dv = Vec3D_Dot(&p, &s->w[r]);
                if (dv < qmin) {
                    qmin = dv;
                    q = r;
                }
            }
            if (qmin <= 0.0f) continue;
            f32 pp = Vec3D_Dot(&p, &p);
            if (q == i || q == j) {
                s->v = p;
                Gjk_Reduce(s, idx, cnt);
                return pp;
            }
            if (!haveEdge || pp < bestEdge) {
                haveEdge = true;
                bestEdge = pp;
                edgeP = p;
                edgeIdx[0] = idx[0];
                edgeIdx[1] = idx[1];
                edgeCount = cnt;
            }
        }

    // 3. The best kept candidate, the face winning a tie; nothing kept: the origin is enclosed.
    if (haveFace && (!haveEdge || bestFace <= bestEdge)) {
        s->v = faceP;
        Gjk_Reduce(s, faceIdx, 3);
        return bestFace;
    }
    if (haveEdge) {
        s->v = edgeP;
        Gjk_Reduce(s, edgeIdx, edgeCount);
        return bestEdge;
    }
    s->n = static_cast<s8>(m);
    return 0.0f;
}

void Gjk_ClosestPoint(_GjkSimplex* s) {
    switch (s->n) {
    case 1:
        s->pA = s->a[0];
        s->pB = s->b[0];
        break;
    case 2: {
        _Vec3D d;
        Vec3D_Sub(&d, &s->w[0], &s->w[1]);
        f32 l2 = Vec3D_Dot(&d, &d);
        // t is the share of point 1 in the nearest point. The same share applies to the local
        // points of both shapes, because each difference point is linear in them.
        f32 t = l2 > 0.000001f ? Vec3D_Dot(&d, &s->w[0]) / l2 : 0.0f;
        _Vec3D da, db;
        Vec3D_Sub(&da, &s->a[1], &s->a[0]);
        Vec3D_Sub(&db, &s->b[1], &s->b[0]);
        Vec3D_Scale(&da, t);
        Vec3D_Scale(&db, t);
        Vec3D_Add(&s->pA, &s->a[0], &da);
        Vec3D_Add(&s->pB, &s->b[0], &db);
        break;
    }
    case 3: {
        // Solves v = l0*w[0] + l1*w[1] + l2*w[2] with weights that add up to 1. Taking off w[2]
        // leaves p = l0*e0 + l1*e1, solved on axes i and j by eliminating l0 first.
        _Vec3D e0, e1, p;
        Vec3D_Sub(&e0, &s->w[0], &s->w[2]);
        Vec3D_Sub(&e1, &s->w[1], &s->w[2]);
        Vec3D_Sub(&p, &s->v, &s->w[2]);
        int i = Vec3D_DominantAxis(&e0);
        f32 g = std::fabs(e0[i]) < 0.000001f ? 0.0f : 1.0f / e0[i];
        int j = 0;
        f32 c = 0.0f;
        bool found = false;
        for (int ax = 0; ax < 3; ++ax) {
            if (ax == i) continue;
            c = e1[ax] - g * e0[ax] * e1[i];
            if (std::fabs(c) > 0.0002f) {
                j = ax;
                found = true;
                break;
            }
        }
        if (!found) j = 0; // the denominator stays the last one computed
        // A vanishing pivot gives its point no weight instead of dividing by zero.
        f32 h = std::fabs(c) < 0.000001f ? 0.0f : 1.0f / c;
        f32 l1 = (p[j] - g * e0[j] * p[i]) * h;
        f32 l0 = g * (p[i] - l1 * e1[i]);
        f32 l2 = 1.0f - l0 - l1;
        for (int ax = 0; ax < 3; ++ax) {
            s->pA[ax] = l0 * s->a[0][ax] + l1 * s->a[1][ax] + l2 * s->a[2][ax];
            s->pB[ax] = l0 * s->b[0][ax] + l1 * s->b[1][ax] + l2 * s->b[2][ax];
        }
        break;
    }
    default:
        break; // four points: the previous closest points stay
    }
}

// Every path returns true, so the answer is in s->dist2. The early returns, for enclosed or within
// the tolerance, skip step 4 and leave pA and pB as they were.
bool Gjk_CalcDist(_GjkSimplex* s, const _Gjk* A, const _Gjk* B) {
    // 1. Warm start from the kept support points, or 2. cold start from the two origins.
    if (s->warm != 0 && s->n != 0) {
        for (int i = 0; i < s->n; ++i) Gjk_MinkowskiPoint(s, i, A, B);
        s->dist2 = Gjk_DistanceSqr(s, s->n);
        if (s->dist2 == 0.0f) return true;
    } else {
        if (A->type != 4) s->a[0] = {0.0f, 0.0f, 0.0f};
        if (B->type != 4) s->b[0] = {0.0f, 0.0f, 0.0f};
        Vec3D_Sub(&s->v, &A->position, &B->position);
        s->dist2 = Vec3D_Dot(&s->v, &s->v);
        if (s->dist2 == 0.0f) return true;
        s->warm = 1;
        s->n = 1;
        s->w[0] = s->v;
    }
    // 3. Grow the simplex towards the origin until nothing new or too little is gained (at most
    // 64 steps: a curved shape can go on giving small gains).
    for (int iter = 0; iter < 64 && s->n < 4 && s->dist2 != 0.0f; ++iter) {
        f32 prev = s->dist2;
        int n = s->n;
        _Vec3D dA, dB, negV;
        // The difference point lowest along v comes from A's farthest point along -v and B's
        // farthest along +v, each direction first turned into local space.
        Vec3D_Neg(&negV, &s->v);
        Quater_InvRotVec(&dA, &A->rotation, &negV);
        Gjk_Support(&s->a[n], A, &dA);
        Quater_InvRotVec(&dB, &B->rotation, &s->v);
        Gjk_Support(&s->b[n], B, &dB);
        Gjk_MinkowskiPoint(s, n, A, B);
        bool repeated = false;
        for (int i = 0; i < n; ++i)
            if (Vec3D_Same(&s->w[n], &s->w[i])) repeated = true;
        // A repeated point cannot bring the simplex closer; s->n still counts only the old points,
        // so the new slot is ignored.
        if (repeated) break;
        // The step rewrites the simplex; a copy keeps the previous one for a step that gains nothing.
        const _GjkSimplex before = *s;
        // The support point's plane bounds the distance from below: (v.w)^2 / v.v.
        f32 vw = Vec3D_Dot(&s->v, &s->w[n]);
        // For v = (0, 2, 0) and a new point (1, 1, 0), vw is 2 and prev is 4, so the squared
        // distance cannot be below 1.
        f32 lower2 = vw > 0.0f ? vw * vw / prev : 0.0f;
        s->dist2 = Gjk_DistanceSqr(s, n + 1);
        // The tolerance is compared with a squared distance, so it must be given squared as well.
        if (s->dist2 < s->tolerance) return true;
        // Too small a gain ends the loop once the plane through the new support point shows the
        // shapes lie more than the tolerance apart (or nothing was gained at all): a small gain
        // alone does not mean the distance is known, and stopping on it missed contacts within
        // the tolerance. The nearer of the two results is kept, with its own simplex.
        if (prev - s->dist2 <= s->tolerance && (lower2 > s->tolerance || s->dist2 >= prev)) {
            if (s->dist2 > prev) *s = before;
            break;
        }
    }
    // 4. Closest points on the final simplex.
    Gjk_ClosestPoint(s);
    return true;
}

// pA and pB are local, so a and b must be the shapes of the last Gjk_CalcDist, still in the same
// placement. False means the simplex holds no points, though pa and pb are written even then.
bool Gjk_GetWorldClosestPt(const _GjkSimplex* s, const _Gjk* a, const _Gjk* b, _Vec3D* pa, _Vec3D* pb) {
    Gjk_World(pa, a, &s->pA);
    Gjk_World(pb, b, &s->pB);
    return s->n != 0;
}

} // namespace colli
