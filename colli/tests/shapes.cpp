// Segment, sphere, capsule, plane, box and triangle tests, and the convex distance.
#include <gtest/gtest.h>

#include <random>

#include "colli/AABB.h"
#include "colli/BSphere.h"
#include "colli/Capsule.h"
#include "colli/Circle.h"
#include "colli/GJK.h"
#include "colli/Line.h"
#include "colli/OBB.h"
#include "colli/Plane.h"
#include "colli/Sphere.h"
#include "colli/Triangle.h"

using namespace colli;

namespace {
_Line Seg(_Vec3D a, _Vec3D b) {
    _Line l;
    Line_InitPos(&l, &a, &b);
    return l;
}
_Capsule Cap(_Vec3D a, _Vec3D b, float r) {
    _Capsule c;
    Capsule_InitPos(&c, &a, &b, r);
    return c;
}
_OBB Box(_Vec3D c, _Vec3D h) {
    _Vec4D q = {0, 0, 0, 1};
    _OBB o;
    OBB_Init(&o, &c, &h, &q);
    return o;
}
} // namespace

TEST(Segments, PointAndSegmentDistances) {
    _Line l = Seg({0, 0, 0}, {4, 0, 0});
    struct { _Vec3D p; float d2, t; } cases[] = {
        {{6, 0, 0}, 4, 1}, {{-1, 1, 0}, 2, 0}, {{2, 3, 0}, 9, 0.5f},
    };
    for (auto& c : cases) {
        float t = -1;
        EXPECT_FLOAT_EQ(Line_CalcClosestPointSquare(&l, &c.p, &t), c.d2);
        EXPECT_FLOAT_EQ(t, c.t);
    }
    // Two degenerate segments: s = t = 0 and the distance between the starts.
    _Line d1 = Seg({0, 0, 0}, {0, 0, 0.0001f}), d2 = Seg({3, 0, 0}, {3, 0, 0});
    float s, t;
    _Vec3D c1, c2;
    EXPECT_NEAR(Line_CalcClosestPointSquare(&d1, &d2, &s, &t, &c1, &c2), 9.0f, 1e-6f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
    // Parallel overlapping: denom 0, s = 0, t from the projection of l1's start.
    _Line p1 = Seg({1, 1, 0}, {3, 1, 0}), p2 = Seg({0, 0, 0}, {4, 0, 0});
    EXPECT_FLOAT_EQ(Line_CalcClosestPointSquare(&p1, &p2, &s, &t, &c1, &c2), 1.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(Line_CalcPosPerpInterLength(&p2, &c1), 1.0f);
}

TEST(Segments, TwoDimensionalCrossingsAndCircles) {
    _Line2D a, b;
    _Vec2D a0 = {0, 0}, a1 = {2, 0}, b0 = {2, 0}, b1 = {2, 2}, out;
    Line_InitPos(&a, &a0, &a1);
    Line_InitPos(&b, &b0, &b1);
    float t;
    ASSERT_TRUE(Line_CalcInterPosLineSegment(&a, &b, &out, &t)); // shared end point
    EXPECT_FLOAT_EQ(t, 1.0f);
    _Vec2D c0 = {3, 0}, c1 = {5, 0};
    _Line2D col;
    Line_InitPos(&col, &c0, &c1);
    EXPECT_FALSE(Line_CalcInterPosLineSegment(&a, &col, &out, &t)); // collinear

    _Circle2D circle = {{0, 0}, 1};
    _Vec2D pts[2], s0 = {0, 0}, s1 = {3, 0}, g0 = {-2, 1}, g1 = {2, 1}, f0 = {-3, 0}, f1 = {3, 0};
    _Line2D inside, tangent, through;
    Line_InitPos(&inside, &s0, &s1);
    Line_InitPos(&tangent, &g0, &g1);
    Line_InitPos(&through, &f0, &f1);
    ASSERT_EQ(Circle_CalcLineInter(&circle, &inside, pts), 1); // only the exit
    EXPECT_NEAR(pts[0].x, 1.0f, 1e-6f);
    EXPECT_EQ(Circle_CalcLineInter(&circle, &tangent, pts), 1);
    ASSERT_EQ(Circle_CalcLineInter(&circle, &through, pts), 2);
    EXPECT_NEAR(pts[0].x, -1.0f, 1e-6f);
    EXPECT_NEAR(pts[1].x, 1.0f, 1e-6f);
}

TEST(Shapes, SpheresCapsulesAndPlanes) {
    _Sphere s = {{0, 0, 0}, 1};
    _Line in = Seg({0.5f, 0, 0}, {5, 0, 0});
    float t = -1;
    _Vec3D p;
    ASSERT_TRUE(Sphere_ChkLineSegment(&s, &in, &p, &t));
    EXPECT_EQ(t, 0.0f); // a start inside reports distance 0
    _Line hit = Seg({-3, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(Sphere_ChkLineSegment(&s, &hit, &p, &t));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_NEAR(p.x, -1.0f, 1e-6f);
    _Line away = Seg({2, 0, 0}, {5, 0, 0}), shortSeg = Seg({-5, 0, 0}, {-3, 0, 0});
    EXPECT_FALSE(Sphere_ChkLineSegment(&s, &away, &t));
    EXPECT_FALSE(Sphere_ChkLineSegment(&s, &shortSeg, &t));

    struct { _Capsule a, b; bool hit; } caps[] = {
        {Cap({0, 0, 0}, {0, 4, 0}, 1), Cap({3, 0, 0}, {3, 4, 0}, 2), true},     // exactly r1 + r2: touching
        {Cap({0, 0, 0}, {0, 4, 0}, 1), Cap({3.01f, 0, 0}, {3.01f, 4, 0}, 2), false},
        {Cap({0, 0, 0}, {0, 4, 0}, 0.5f), Cap({-2, 5, 0}, {2, 5, 0}, 0.5f), true},  // end region
        {Cap({0, 0, 0}, {0, 4, 0}, 0.5f), Cap({-2, 5.1f, 0}, {2, 5.1f, 0}, 0.5f), false},
    };
    for (auto& c : caps) EXPECT_EQ(Capsule_ChkCapsule(&c.a, &c.b), c.hit);
    _Capsule cap = Cap({0, 0, 0}, {0, 4, 0}, 1);
    _Sphere sp = {{0, 6, 0}, 1};
    EXPECT_TRUE(Capsule_ChkSphere(&cap, &sp));
    _Vec3D q = {0.5f, 2, 0};
    EXPECT_TRUE(Capsule_ChkPos(&cap, &q, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    q = {3, 8, 0};
    EXPECT_FALSE(Capsule_ChkPos(&cap, &q, &t));
    EXPECT_FLOAT_EQ(t, 1.0f); // written whatever the result
    _BSphere b1 = {{0, 0, 0}, 1}, b2 = {{2, 0, 0}, 1};
    EXPECT_TRUE(BSphere_IsOverlap(&b1, &b2));

    _Plane pl;
    _Vec3D pt = {0, 1, 0}, n = {0, 2, 0};
    Plane_Init(&pl, &pt, &n);
    EXPECT_FLOAT_EQ(pl.d, -1.0f);
    _Capsule above = Cap({0, 3, 0}, {1, 3, 0}, 1.5f); // both at 2 = margin 0.5 + radius
    EXPECT_TRUE(Plane_ChkCapsule(&pl, &above, 0.5f));
    EXPECT_FALSE(Plane_ChkCapsule(&pl, &above, 0.49f));
    _Line par = Seg({0, 0, 0}, {1, 0, 0}), cross = Seg({0, 0, 0}, {0, 4, 0});
    _Vec3D out = {9, 9, 9};
    EXPECT_FALSE(Plane_CalcLineInter(&out, &pl, &par));
    EXPECT_EQ(out.x, 9.0f);
    ASSERT_TRUE(Plane_CalcLineInter3(&out, &t, &pl, &cross));
    EXPECT_FLOAT_EQ(t, 0.25f);
}

TEST(Boxes, OrientedBoxSeparationAndSegments) {
    struct { float dx; bool hit; } obb[] = {{0, true}, {2.0f, true}, {2.0001f, false}, {-2.0f, true}};
    for (auto& c : obb) {
        _OBB a = Box({0, 0, 0}, {1, 1, 1}), b = Box({c.dx, 0, 0}, {1, 1, 1});
        EXPECT_EQ(OBB_IsOverlap(&a, &b), c.hit) << c.dx;
    }
    // Rotated 45 degrees about y: the corner reaches sqrt(2).
    _Vec3D c = {2.4f, 0, 0}, h = {1, 1, 1};
    _Vec4D q = {0, 0.38268343f, 0, 0.9238795f};
    _OBB rot, a = Box({0, 0, 0}, {1, 1, 1});
    OBB_Init(&rot, &c, &h, &q);
    EXPECT_TRUE(OBB_IsOverlap(&a, &rot));
    c = {2.5f, 0, 0};
    OBB_Init(&rot, &c, &h, &q);
    EXPECT_FALSE(OBB_IsOverlap(&a, &rot));

    _Vec3D p;
    float t = -1;
    _Line inside = Seg({-0.5f, 0, 0}, {0.5f, 0, 0});
    ASSERT_TRUE(OBB_ChkLineSegment(&a, &inside, &p, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(p.x, -0.5f);
    _Line leaving = Seg({0, 0, 0}, {4, 0, 0});
    ASSERT_TRUE(OBB_ChkLineSegment(&a, &leaving, &p, &t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    _Line entering = Seg({-3, 0.5f, 0}, {0, 0.5f, 0});
    ASSERT_TRUE(OBB_ChkLineSegment(&a, &entering, &p, &t));
    EXPECT_FLOAT_EQ(p.x, -1.0f);
    _Line shortOf = Seg({-3, 0, 0}, {-2, 0, 0});
    EXPECT_FALSE(OBB_ChkLineSegment(&a, &shortOf, &p, &t));

    // Capsule regions: face, edge and corner.
    struct { _Capsule cap; bool hit; } caps[] = {
        {Cap({0, 1.4f, -3}, {0, 1.4f, 3}, 0.5f), true},            // face region
        {Cap({0, 1.6f, -3}, {0, 1.6f, 3}, 0.5f), false},
        {Cap({1.3f, 1.3f, -3}, {1.3f, 1.3f, 3}, 0.5f), true},      // edge: distance 0.424
        {Cap({1.4f, 1.4f, -3}, {1.4f, 1.4f, 3}, 0.5f), false},     // edge: distance 0.566
        {Cap({1.25f, 1.25f, 1.25f}, {3, 3, 3}, 0.5f), true},       // corner: distance 0.433
        {Cap({1.35f, 1.35f, 1.35f}, {3, 3, 3}, 0.5f), false},      // corner: distance 0.606
    };
    for (auto& cc : caps) EXPECT_EQ(OBB_ChkCapsule(&a, &cc.cap), cc.hit) << cc.cap.p0.x << "," << cc.cap.p0.y;
    _Sphere s = {{2, 0, 0}, 1};
    EXPECT_TRUE(OBB_ChkSphere(&a, &s));
    EXPECT_FLOAT_EQ(OBB_CalcSquareDist(&a, &s.center), 1.0f);
}

TEST(Boxes, AxisAlignedBoxes) {
    _AABB box;
    _Vec3D lo = {-1, -1, -1}, hi = {1, 1, 1};
    AABB_Init(&box, &lo, &hi);
    long flags = -1;
    _Sphere s = {{0, 0, 0}, 1};
    EXPECT_TRUE(AABB_IsInternal(&box, &s, &flags));
    EXPECT_EQ(flags, 0);
    s.radius = 1.01f;
    EXPECT_FALSE(AABB_IsInternal(&box, &s, &flags));
    EXPECT_EQ(flags, 8 | 2 | 32);
    s = {{0.5f, 0.5f, 0}, 0.6f};
    EXPECT_FALSE(AABB_IsInternal(&box, &s, &flags));
    EXPECT_EQ(flags, 4 | 1);

    // Slab form: a segment stopping short still reports true and leaves outputs alone.
    _Line shortOf = Seg({-5, 0, 0}, {-3, 0, 0}), hit = Seg({-3, 0, 0}, {1, 0, 0}), miss = Seg({-3, 2, 0}, {3, 2, 0});
    _Vec3D p = {7, 7, 7};
    float t = 7;
    EXPECT_TRUE(AABB_ChkLineSegment(&box, &shortOf, &p, &t));
    EXPECT_EQ(t, 7.0f);
    EXPECT_EQ(p.x, 7.0f);
    ASSERT_TRUE(AABB_ChkLineSegment(&box, &hit, &p, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(AABB_ChkLineSegment(&box, &miss, &p, &t));
    // Separating-axis form rejects what stops short.
    EXPECT_FALSE(AABB_ChkLineSegment(&box, &shortOf));
    EXPECT_TRUE(AABB_ChkLineSegment(&box, &hit));
    _Line diag = Seg({-1, 3.1f, 0}, {3.1f, -1, 0});
    EXPECT_FALSE(AABB_ChkLineSegment(&box, &diag)); // fails only on a cross axis

    _Sphere touch = {{2, 0, 0}, 1};
    EXPECT_TRUE(AABB_IsOverlap(&box, &touch));
    _Capsule cap = Cap({2.4f, -3, 0}, {2.4f, 3, 0}, 1.5f);
    EXPECT_TRUE(AABB_IsOverlap(&box, &cap));
    _AABB other, merged;
    _Vec3D lo2 = {2, 2, 2}, hi2 = {3, 4, 5};
    AABB_Init(&other, &lo2, &hi2);
    AABB_Merge(&merged, &box, &other);
    EXPECT_FLOAT_EQ(merged.center.z, 2.0f);
    EXPECT_FLOAT_EQ(merged.half.z, 3.0f);
    _OBB rot;
    _Vec3D c = {0, 0, 0}, h = {1, 1, 1};
    _Vec4D q = {0, 0, 0.38268343f, 0.9238795f};
    OBB_Init(&rot, &c, &h, &q);
    AABB_Init(&other, &rot);
    EXPECT_NEAR(other.half.x, 1.41421356f, 1e-5f);
    EXPECT_NEAR(other.half.z, 1.0f, 1e-6f);
}

TEST(Triangles, SegmentsClosestPointsSpheresAndCapsules) {
    _Triangle tri = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}};
    _Plane pl;
    Plane_Init(&pl, &tri);
    // (a - b) x (c - a) = (-2,0,0) x (0,0,2) = (0, 4, 0): a, b, c run clockwise seen from +y.
    EXPECT_FLOAT_EQ(pl.normal.y, 1.0f);

    _Line down = Seg({0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}), up = Seg({0.5f, -1, 0.5f}, {0.5f, 1, 0.5f});
    _Line inPlane = Seg({-1, 0, 0.5f}, {3, 0, 0.5f});
    _Vec3D p;
    float t;
    ASSERT_TRUE(Triangle_ChkLineInterPos(&tri, &down, &p, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(Triangle_ChkLineInterPos(&tri, &up)); // both sides
    EXPECT_FALSE(Triangle_ChkLineInterPos(&tri, &inPlane));

    _Vec3D beyondB = {5, 0, -1}, above = {0.5f, 3, 0.5f}, out;
    Triangle_CalcClosestPoint(&tri, &beyondB, &out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.z, 0.0f);
    Triangle_CalcClosestPoint(&tri, &above, &out);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_TRUE(Triangle_ChkInterPos(&tri, &above));

    _Sphere s = {{0.5f, 0.5f, 0.5f}, 0.5f}, far = {{3, 0.5f, 3}, 0.5f};
    EXPECT_TRUE(Triangle_ChkSphere(&tri, &s));
    EXPECT_FALSE(Triangle_ChkSphere(&tri, &far));
    // Lying flat just above the triangle: found through the edge loop.
    _Capsule flat = Cap({-1, 0.3f, 0.5f}, {3, 0.3f, 0.5f}, 0.4f);
    EXPECT_TRUE(Triangle_ChkCapsule(&tri, &flat));
    _Capsule high = Cap({-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0.4f);
    EXPECT_FALSE(Triangle_ChkCapsule(&tri, &high));
    _Capsule through = Cap({0.5f, 2, 0.5f}, {0.5f, -2, 0.5f}, 0.1f);
    EXPECT_TRUE(Triangle_ChkCapsule(&tri, &through));
}

namespace {
_Gjk Shape(int type, float s0, float s1, float s2, _Vec3D pos, _Vec4D rot, float bound) {
    _Gjk g{};
    g.type = static_cast<s8>(type);
    g.size[0] = s0;
    g.size[1] = s1;
    g.size[2] = s2;
    g.bound.radius = bound;
    _Mat44 m;
    Quater_MakeMat44(&m, &rot);
    m.m[3][0] = pos.x;
    m.m[3][1] = pos.y;
    m.m[3][2] = pos.z;
    Gjk_SetPosRot(&g, &m);
    return g;
}

// The world support value h(d) = max over the shape of x.d.
float SupportValue(const _Gjk& g, const _Vec3D& d) {
    _Vec3D local, p, w;
    Quater_InvRotVec(&local, &g.rotation, &d);
    Gjk_Support(&p, &g, &local);
    Quater_RotVec(&w, &g.rotation, &p);
    Vec3D_Add(&w, &g.position);
    return Vec3D_Dot(&w, &d);
}

// Brute force: the distance of two separated convex shapes is the largest gap
// min(B.d) - max(A.d) over unit directions d; sampled, then refined around the best.
float BruteForceDistance(const _Gjk& A, const _Gjk& B) {
    std::mt19937 rng(7);
    std::normal_distribution<float> nd;
    auto gap = [&](_Vec3D d) {
        Vec3D_Normal(&d);
        _Vec3D nd2;
        Vec3D_Neg(&nd2, &d);
        return -SupportValue(B, nd2) - SupportValue(A, d);
    };
    _Vec3D best = {1, 0, 0};
    float bestGap = gap(best);
    for (int i = 0; i < 4000; ++i) {
        _Vec3D d = {nd(rng), nd(rng), nd(rng)};
        float g = gap(d);
        if (g > bestGap) bestGap = g, best = d;
    }
    for (float step = 0.2f; step > 1e-5f; step *= 0.7f)
        for (int i = 0; i < 60; ++i) {
            _Vec3D d = {best.x + step * nd(rng), best.y + step * nd(rng), best.z + step * nd(rng)};
            float g = gap(d);
            if (g > bestGap) bestGap = g, best = d;
        }
    return bestGap;
}
} // namespace

TEST(Gjk, SpheresBoxesAndCylindersAgainstBruteForce) {
    _Vec4D id = {0, 0, 0, 1};
    _Gjk a{}, b{};
    Gjk_InitSphere(&a, 1);
    Gjk_InitSphere(&b, 1);
    _Mat44 m;
    Mat44_Init(&m);
    Gjk_SetPosRot(&a, &m);
    m.m[3][0] = 3;
    Gjk_SetPosRot(&b, &m);
    _GjkSimplex s;
    Gjk_InitSimplex(&s, 0.001f);
    ASSERT_TRUE(Gjk_CalcDist(&s, &a, &b));
    EXPECT_NEAR(s.dist2, 1.0f, 1e-5f);
    _Vec3D pa, pb;
    ASSERT_TRUE(Gjk_GetWorldClosestPt(&s, &a, &b, &pa, &pb));
    EXPECT_NEAR(pa.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pb.x, 2.0f, 1e-5f);
    EXPECT_NEAR(pa.y, 0.0f, 1e-5f);

    // Same position: at once, distance 0, closest points the positions.
    Gjk_InitSimplex(&s, 0.001f);
    Gjk_CalcDist(&s, &a, &a);
    EXPECT_EQ(s.dist2, 0.0f);

    // A box resting against a sphere: touching within the tolerance.
    _Gjk box = Shape(GJK_BOX, 1, 1, 1, {0, 0, 0}, id, 1.8f);
    _Gjk ball = Shape(GJK_SPHERE, 0.5f, 0, 0, {0, 1.5f, 0}, id, 0.5f);
    Gjk_InitSimplex(&s, 0.001f);
    Gjk_CalcDist(&s, &box, &ball);
    EXPECT_LE(s.dist2, 0.001f);
    EXPECT_TRUE(Gjk_IsOverlap(&box, &ball));

    // Bounds apart: the boxes are not tested.
    _Gjk far = Shape(GJK_BOX, 1, 1, 1, {5, 0, 0}, id, 1.8f);
    EXPECT_FALSE(Gjk_IsOverlap(&box, &far));

    std::mt19937 rng(99);
    std::uniform_real_distribution<float> U(-1, 1);
    int checked = 0;
    for (int i = 0; i < 40; ++i) {
        _Vec4D qa = {U(rng), U(rng), U(rng), U(rng)}, qb = {U(rng), U(rng), U(rng), U(rng)};
        Quater_Normal(&qa);
        Quater_Normal(&qb);
        int ta = i % 3 == 0 ? GJK_BOX : (i % 3 == 1 ? GJK_CYLINDER : GJK_SPHERE);
        int tb = i % 2 == 0 ? GJK_BOX : GJK_CYLINDER;
        _Gjk A = Shape(ta, 0.5f + 0.5f * std::fabs(U(rng)), 0.5f + 0.5f * std::fabs(U(rng)), 0.6f, {0, 0, 0}, qa, 2);
        _Vec3D pos = {3 + U(rng), U(rng), U(rng)};
        _Gjk B = Shape(tb, 0.5f, 0.7f, 0.4f, pos, qb, 2);
        float ref = BruteForceDistance(A, B);
        Gjk_InitSimplex(&s, 0.0001f);
        Gjk_CalcDist(&s, &A, &B);
        if (s.dist2 > 0.0001f) {
            // GJK never reports less than a true separation, and converges to it.
            EXPECT_GE(std::sqrt(s.dist2), ref - 1e-3f) << i;
            EXPECT_NEAR(std::sqrt(s.dist2), ref, 0.02f) << i;
            Gjk_GetWorldClosestPt(&s, &A, &B, &pa, &pb);
            EXPECT_NEAR(Vec3D_SquareDistance(&pa, &pb), s.dist2, 0.02f) << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

// Near contact at the rigid bodies' own tolerance (0.001 on the squared distance): random pairs
// are placed so that they almost touch, and every pair whose true distance is well inside the
// tolerance must be reported as touching, and no pair closer than it really is.
TEST(Gjk, NearContactsAtTheContactTolerance) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> U(-1, 1), gapU(0.0f, 0.06f);
    const int types[3] = {GJK_BOX, GJK_CYLINDER, GJK_SPHERE};
    int inside = 0;
    for (int i = 0; i < 120; ++i) {
        _Vec4D qa = {U(rng), U(rng), U(rng), U(rng)}, qb = {U(rng), U(rng), U(rng), U(rng)};
        Quater_Normal(&qa);
        Quater_Normal(&qb);
        _Vec3D dir = {U(rng), U(rng), U(rng)};
        Vec3D_Normal(&dir);
        _Gjk A = Shape(types[i % 3], 0.4f + 0.4f * std::fabs(U(rng)), 0.4f + 0.4f * std::fabs(U(rng)), 0.5f, {0, 0, 0}, qa, 2);
        _Gjk B0 = Shape(types[(i / 3) % 3], 0.3f + 0.4f * std::fabs(U(rng)), 0.3f + 0.4f * std::fabs(U(rng)), 0.5f, {0, 0, 0}, qb, 2);
        // Along dir the two are apart by the chosen gap, so the true distance is at least that;
        // since it changes no faster than the place, stepping back by the excess closes in on it
        // without ever making the two overlap.
        _Vec3D back;
        Vec3D_Neg(&back, &dir);
        const float gap = gapU(rng);
        float t = SupportValue(A, dir) + SupportValue(B0, back) + gap;
        auto at = [&](float tt) { return Shape(B0.type, B0.size[0], B0.size[1], B0.size[2], {dir.x * tt, dir.y * tt, dir.z * tt}, qb, 2); };
        _Gjk B = at(t);
        float ref = BruteForceDistance(A, B);
        for (int step = 0; step < 4 && ref > gap + 1e-4f; ++step) {
            t -= ref - gap;
            B = at(t);
            ref = BruteForceDistance(A, B);
        }
        _GjkSimplex s;
        Gjk_InitSimplex(&s, 0.001f);
        Gjk_CalcDist(&s, &A, &B);
        if (ref * ref <= 0.0008f) {
            ++inside;
            EXPECT_LE(s.dist2, 0.001f) << i << ": true distance " << ref;
        } else if (s.dist2 > 0.001f) {
            // Apart: never nearer than the truth, and the closest points are as far apart as reported.
            EXPECT_GE(std::sqrt(s.dist2), ref - 1e-3f) << i;
            _Vec3D pa, pb;
            Gjk_GetWorldClosestPt(&s, &A, &B, &pa, &pb);
            EXPECT_NEAR(Vec3D_SquareDistance(&pa, &pb), s.dist2, 2e-4f) << i;
        }
    }
    EXPECT_GT(inside, 30);
}

// Support points worked out by hand for each shape, since the brute-force reference above relies
// on the same support function.
TEST(Gjk, SupportPointsOfEachShape) {
    struct { int type; float s0, s1, s2; _Vec3D d, want; } cases[] = {
        {GJK_BOX, 1, 2, 3, {1, -1, 0}, {1, -2, -3}},           // zero counts as negative
        {GJK_SPHERE, 2, 0, 0, {0, 3, 4}, {0, 1.2f, 1.6f}},
        {GJK_CYLINDER, 0.5f, 2, 0, {3, -1, 4}, {0.3f, -2, 0.4f}},
        {GJK_CYLINDER, 0.5f, 2, 0, {0, 1, 0}, {0, 2, 0}},      // along the axis: the cap's centre
        {GJK_CONE, 1, 1, 0.5f, {0, 1, 0}, {0, 1, 0}},          // apex
        {GJK_CONE, 1, 1, 0.5f, {1, 0.6f, 0}, {0, 1, 0}},       // 0.6 > 0.5 * sqrt(1.36): apex
        {GJK_CONE, 1, 1, 0.5f, {1, 0.4f, 0}, {1, -1, 0}},      // 0.4 < 0.5 * sqrt(1.16): base rim
        {GJK_CONE, 2, 1, 0.5f, {0, -1, 0}, {0, -1, 0}},        // straight down: base centre
        {5, 1, 1, 1, {1, 1, 1}, {7, 8, 9}},                    // unknown type: left as it was
    };
    for (auto& c : cases) {
        _Gjk g{};
        g.type = static_cast<s8>(c.type);
        g.size[0] = c.s0, g.size[1] = c.s1, g.size[2] = c.s2;
        _Vec3D out = {7, 8, 9};
        Gjk_Support(&out, &g, &c.d);
        EXPECT_TRUE(Vec3D_Same(&out, &c.want, 1e-5f))
            << "type " << c.type << ": " << out.x << "," << out.y << "," << out.z;
    }
}

// A kept simplex warm-starts the next query between the same two shapes.
TEST(Gjk, WarmStartFollowsAMovedShape) {
    _Gjk a{}, b{};
    Gjk_InitSphere(&a, 1);
    Gjk_InitSphere(&b, 1);
    _Mat44 m;
    Mat44_Init(&m);
    Gjk_SetPosRot(&a, &m);
    m.m[3][0] = 3;
    Gjk_SetPosRot(&b, &m);
    _GjkSimplex s;
    Gjk_InitSimplex(&s, 0.001f);
    Gjk_CalcDist(&s, &a, &b);
    ASSERT_EQ(s.warm, 1);
    m.m[3][0] = 5;
    m.m[3][1] = 1;
    Gjk_SetPosRot(&b, &m);
    Gjk_CalcDist(&s, &a, &b);
    float d = std::sqrt(26.0f) - 2.0f;
    EXPECT_NEAR(s.dist2, d * d, 1e-3f);
    _Vec3D pa, pb;
    ASSERT_TRUE(Gjk_GetWorldClosestPt(&s, &a, &b, &pa, &pb));
    EXPECT_NEAR(Vec3D_Length(&pa), 1.0f, 1e-3f); // on the surface of a
    EXPECT_NEAR(pa.x * 1.0f - pa.y * 5.0f, 0.0f, 0.05f); // near the centre line (stops on a small gain)
    // The same answer as a cold start.
    _GjkSimplex cold;
    Gjk_InitSimplex(&cold, 0.001f);
    Gjk_CalcDist(&cold, &a, &b);
    EXPECT_NEAR(s.dist2, cold.dist2, 2e-3f);
}
