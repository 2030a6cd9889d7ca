// The stadium octree: the block's bytes, preparation and its checks, and the floor, sphere, capsule
// and segment queries against the same queries over a one-node tree (every triangle tested).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "colli/OctTree.h"
#include "colli/klv_colli.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "tools/lib/octree_build.h"

using namespace colli;

namespace {

// Prepared blocks hold 32-bit addresses, so they live in the arena.
u8* ArenaCopy(const std::vector<u8>& bytes) {
    static int heaps = klvInitMem();
    EXPECT_EQ(heaps, 1);
    u8* p = static_cast<u8*>(klvMemGet(static_cast<u32>(bytes.size()) + 32, 32, KLV_MEM2));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

_OctTree* Prepared(const std::vector<u8>& bytes) {
    u8* p = ArenaCopy(bytes);
    EXPECT_EQ(OctTree_Init(p, u32(bytes.size())), 1);
    return reinterpret_cast<_OctTree*>(p);
}

octb::Tri T(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz, u32 attr) {
    return octb::Tri{{{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}}, attr};
}

// A quad facing up (collision frame) as two triangles.
void Floor(std::vector<octb::Tri>& t, float x0, float x1, float z0, float z1, float y, u32 attr) {
    t.push_back(T(x0, y, z0, x0, y, z1, x1, y, z0, attr));
    t.push_back(T(x1, y, z0, x0, y, z1, x1, y, z1, attr));
}

// The 20 x 20 floor in four quadrants of their own attributes, a 2 x 2 step 0.5 high, and one wall
// at x = 5 facing -x, 3 high.
std::vector<octb::Tri> Room() {
    std::vector<octb::Tri> t;
    Floor(t, -10, 0, -10, 0, 0, 0x10);
    Floor(t, 0, 10, -10, 0, 0, 0x20);
    Floor(t, -10, 0, 0, 10, 0, 0x40);
    Floor(t, 0, 10, 0, 10, 0, 0x80000000);
    Floor(t, -8, -6, 6, 8, 0.5f, 0x4000);
    t.push_back(T(5, 0, -10, 5, 3, -10, 5, 0, 10, 0x01000000));
    t.push_back(T(5, 3, -10, 5, 3, 10, 5, 0, 10, 0x01000000));
    return t;
}

std::vector<u8> Build(const std::vector<octb::Tri>& t, int depth) {
    octb::Options o;
    o.depth = depth;
    return octb::buildOctree(t, o);
}

}  // namespace

// One floor triangle at y = 1 with attribute 0x40000000, laid out by hand from the format's tables.
TEST(OctTree, BlockBytesAgainstTheTable) {
    const std::vector<u8> hand = {
        0x4F, 0x54, 0x52, 0x45, 1, 2, 2, 0,                  // magic, format, flags
        0, 0, 0, 0x30, 0, 0, 0, 1,                           // nodes, node count
        0, 0, 0, 0x70, 0, 0, 0, 0x74, 0, 0, 0, 1,            // index list, polygons, polygon count
        0, 0, 0, 0x88, 0, 0, 0, 3, 0, 0, 0, 0xAC, 0, 0, 0, 1,  // vertices (3), normals (1)
        0, 0, 0, 0,                                          // search counter
        // node 0: stamp, 1 polygon, box (-1, 0, -1) .. (5, 6, 5), first 0, no children, no neighbours
        0, 0, 0, 0, 0, 0, 0, 1,
        0xBF, 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0,
        0x40, 0xA0, 0, 0, 0x40, 0xC0, 0, 0, 0x40, 0xA0, 0, 0,
        0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0,                                          // index list: polygon 0, padding
        // polygon 0: stamp, vertices 0 1 2, normal 0, d = -1, attribute
        0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0xBF, 0x80, 0, 0, 0x40, 0, 0, 0,
        // vertices (0, 1, 0), (0, 1, 4), (4, 1, 0); normal (0, 1, 0)
        0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0x40, 0x80, 0, 0,
        0x40, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0,
    };
    ASSERT_EQ(hand.size(), 0xB8u);
    EXPECT_EQ(Build({T(0, 1, 0, 0, 1, 4, 4, 1, 0, 0x40000000)}, 0), hand);

    u8* p = ArenaCopy(hand);
    ASSERT_EQ(OctTree_Init(p, u32(hand.size())), 1);
    auto* t = reinterpret_cast<_OctTree*>(p);
    EXPECT_EQ(t->flags, 0x80);
    EXPECT_EQ(u32(t->nodes), klvAddr(p) + 0x30);
    EXPECT_EQ(u32(t->nml), klvAddr(p) + 0xAC);
    // Prepared twice: the addresses stay.
    ASSERT_EQ(OctTree_Init(p, u32(hand.size())), 1);
    EXPECT_EQ(u32(t->polys), klvAddr(p) + 0x74);
    // Collision (1, 3, 1) is the library's (-1, 1, 3); the floor is 1 below in the library's z.
    _ResultFloor f;
    ASSERT_EQ(CheckFloor(p, -1, 1, 3, &f), 1);
    EXPECT_FLOAT_EQ(f.pos.x, -1);
    EXPECT_FLOAT_EQ(f.pos.y, 1);
    EXPECT_FLOAT_EQ(f.pos.z, 1);
    EXPECT_EQ(f.attr, 0x40000000u);
    EXPECT_EQ(f.node, OctTree_GetNode(t, 0));
    // A wrong magic or format byte leaves the block alone.
    std::vector<u8> other = hand;
    other[5] = 3;
    u8* q = ArenaCopy(other);
    EXPECT_EQ(OctTree_Init(q, u32(other.size())), 0);
    EXPECT_EQ(std::memcmp(q, other.data(), other.size()), 0);
}

TEST(OctTreeDeathTest, BlocksThatLeaveThemselvesAreFatal) {
    const std::vector<u8> good = Build(Room(), 3);
    const u32 nodes = 0x30;
    struct Case {
        const char* what;
        size_t at;
        std::vector<u8> bytes;
    } cases[] = {
        {"node array", 0x0c, {0, 1, 0, 0}},
        {"polygon array", 0x18, {0, 1, 0, 0}},
        {"vertex array", 0x1c, {0x7F, 0, 0, 0}},
        {"child node index", nodes + 0x24 + 6, {0xFF, 0xFF}},
        {"child node index", nodes + 0x24 + 2, {0, 0}},  // an internal node needs all eight
        {"neighbour node index", nodes + 64 + 0x34, {0xFF, 0xF0}},
        {"node polygon list", nodes + 64 * 9 + 0x20, {0x7F, 0, 0, 0}},
    };
    // Normals read from the polygons' bytes: stamps written by a query would change them.
    const std::vector<u8> polys(good.begin() + 0x14, good.begin() + 0x18);
    const Case overlap = {"tables overlap", 0x24, polys};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(overlap);
    for (const Case& c : all) {
        std::vector<u8> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        u8* p = ArenaCopy(bad);
        EXPECT_DEATH(OctTree_Init(p, u32(bad.size())), std::string("octree block broken : ") + c.what) << c.what;
    }
    // A cut block: its last normal is outside.
    u8* p = ArenaCopy(good);
    EXPECT_DEATH(OctTree_Init(p, u32(good.size() - 4)), "octree block broken : normal index");
    // A block claiming to be prepared must point inside itself.
    std::vector<u8> fixed = good;
    fixed[7] = 0x80;
    p = ArenaCopy(fixed);
    EXPECT_DEATH(OctTree_Init(p, u32(fixed.size())), "octree block broken : node array");
}

TEST(OctTree, ChildOrderBoundariesAndBoxes) {
    _OctTree* t = Prepared(Build(Room(), 3));
    _OctNode* root = OctTree_GetNode(t, 0);
    ASSERT_NE(root->child[0], 0);
    // The root is the cube x, z -11..11, y -1..21; its centre is (0, 10, 0).
    struct {
        _Vec3D p;
        int child;
    } rows[] = {
        {{-1, 1, -1}, 0}, {{-1, 1, 1}, 1}, {{1, 1, -1}, 2}, {{1, 1, 1}, 3},
        {{-1, 11, -1}, 4}, {{1, 11, 1}, 7}, {{0, 10, 0}, 0},  // on every centre plane: the lower child
    };
    for (const auto& r : rows) {
        _OctNode* leaf = OctTree_SerchNode(t, nullptr, &r.p);
        ASSERT_NE(leaf, nullptr);
        _OctNode* c = OctTree_GetNode(t, root->child[r.child]);
        EXPECT_TRUE(OctTree_ChkBBoxIn(c, &r.p)) << r.child;
        EXPECT_EQ(OctTree_SerchNode(t, c, &r.p), leaf) << r.child;
    }
    // The root's surface is inside, a hair beyond is not.
    const _Vec3D corner = {11, 21, -11}, beyond = {11.001f, 5, 0};
    EXPECT_TRUE(OctTree_ChkBBoxIn(root, &corner));
    EXPECT_NE(OctTree_SerchNode(t, nullptr, &corner), nullptr);
    EXPECT_EQ(OctTree_SerchNode(t, nullptr, &beyond), nullptr);
}

// Library frame: (x, y, z) here is the collision frame's (-x, z, y).
TEST(OctTree, FloorHeightAndAttributeUnderPoints) {
    _OctTree* t = Prepared(Build(Room(), 4));
    struct {
        f32 x, y, z;
        int found;
        f32 height;
        u32 attr;
    } rows[] = {
        {3, -3, 1, 1, 0, 0x10},          // collision (-3, 1, -3)
        {-3, -3, 1, 1, 0, 0x20},         // collision (3, 1, -3)
        {3, 3, 0.1f, 1, 0, 0x40},
        {-3, 3, 15, 1, 0, 0x80000000},   // high above: the walk goes down through the -Y neighbours
        {7, 7, 2, 1, 0.5f, 0x4000},      // on the step
        {7, 7, 0.3f, 1, 0, 0x40},        // under the step's top: the floor below
        {-5, 1, 1, 1, 0, 0x80000000},    // at the wall's foot (x = 5): the wall is no floor
        {-10.5f, 0, 1, 0, 0, 0},         // beside the floor, inside the root
        {20, 0, 1, 0, 0, 0},             // outside the root
        {3, -3, -0.5f, 0, 0, 0},         // below the floor
    };
    for (const auto& r : rows) {
        _ResultFloor f;
        ASSERT_EQ(CheckFloor(t, r.x, r.y, r.z, &f), r.found) << r.x << " " << r.y << " " << r.z;
        if (!r.found) continue;
        EXPECT_NEAR(f.pos.z, r.height, 1e-5f);
        EXPECT_FLOAT_EQ(f.pos.x, r.x);
        EXPECT_EQ(f.attr, r.attr);
        const _Vec3D c = {-f.pos.x, f.pos.z, f.pos.y};
        EXPECT_TRUE(OctTree_ChkBBoxIn(f.node, &c));
    }
}

TEST(OctTree, StampsWrapAndClear) {
    _OctTree* t = Prepared(Build(Room(), 3));
    EXPECT_EQ(OctTree_GetSerchID(t), 1u);
    EXPECT_EQ(OctTree_GetSerchID(t), 2u);
    _ResultFloor f;
    ASSERT_EQ(CheckFloor(t, 3, -3, 1, &f), 1);  // stamps 3 on what it walked
    t->serch = 0xFFFFFFFFu;
    EXPECT_EQ(OctTree_GetSerchID(t), 1u);
    for (u32 i = 0; i < t->nodeNum; i++) EXPECT_EQ(u32(OctTree_GetNode(t, i)->stamp), 0u);
    for (u32 i = 0; i < t->polyNum; i++) EXPECT_EQ(u32(OctTree_GetColiPoly(t, i)->stamp), 0u);
    // A stamp left from before the wrap does not hide anything from the next search.
    OctTree_GetNode(t, 0)->stamp = 2u;
    EXPECT_EQ(CheckFloor(t, 3, -3, 1, &f), 1);
}

namespace {

using Hit = std::tuple<f32, f32, f32, f32, f32, f32, f32, f32, u32>;

std::vector<Hit> Sorted(const _ResultSphereWork& r) {
    std::vector<Hit> v;
    for (int i = 0; i < r.count; i++) {
        const _ResultSphere& e = r.hit[i];
        v.emplace_back(e.pos.x, e.pos.y, e.pos.z, e.normal.x, e.normal.y, e.normal.z, e.depth, 0.0f, e.attr);
    }
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<Hit> Sorted(const _ResultCapsuleWork& r) {
    std::vector<Hit> v;
    for (int i = 0; i < r.count; i++) {
        const _ResultCapsule& e = r.hit[i];
        v.emplace_back(e.pos.x, e.pos.y, e.pos.z, e.normal.x, e.normal.y, e.normal.z, e.depth, e.t, e.attr);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// The room and a few hundred small triangles scattered over it.
std::vector<octb::Tri> Clutter(std::mt19937& rng) {
    std::vector<octb::Tri> t = Room();
    std::uniform_real_distribution<float> u(-9.5f, 9.5f), h(0.0f, 4.0f), s(-0.8f, 0.8f);
    const u32 attrs[] = {0, 0x1, 0x00400000, 0x01000000, 0x40000000};
    for (int i = 0; i < 300; i++) {
        const float x = u(rng), y = h(rng), z = u(rng);
        t.push_back(T(x, y, z, x + s(rng), y + s(rng), z + s(rng), x + s(rng), y + s(rng), z + s(rng), attrs[i % 5]));
    }
    return t;
}

}  // namespace

// The same queries over a split tree and over a tree of one node (every triangle tested) agree.
TEST(OctTree, QueriesAgreeWithAWalkOverAllTriangles) {
    std::mt19937 rng(1234);
    const std::vector<octb::Tri> mesh = Clutter(rng);
    // Leaves of 1.375: a sphere walk steps only to the one side of each axis where the sphere
    // leaves its node, so the spheres stay smaller than a leaf.
    _OctTree* tree = Prepared(Build(mesh, 4));
    _OctTree* all = Prepared(Build(mesh, 0));
    ASSERT_GT(u32(tree->nodeNum), 100u);
    ASSERT_EQ(u32(all->nodeNum), 1u);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f), h(-0.5f, 4.5f), r(0.05f, 0.65f), m(-1.5f, 1.5f);
    const u32 masks[] = {0, 0x1, 0x03800000, 0x40000001};
    int sphereHits = 0, capsuleHits = 0, lineHits = 0;
    for (int q = 0; q < 400; q++) {
        const u32 mask = masks[q % 4];
        const _Vec3D c = {u(rng), h(rng), u(rng)};
        const _Vec3D dir = {m(rng), m(rng), m(rng)};
        const f32 rad = r(rng);
        const bool useDir = q % 3 == 0;
        _ResultSphereWork a, b;
        const int na = CheckSphere(tree, nullptr, false, mask, &c, useDir ? &dir : nullptr, rad, &a);
        const int nb = CheckSphere(all, nullptr, false, mask, &c, useDir ? &dir : nullptr, rad, &b);
        ASSERT_EQ(na, nb) << "sphere " << q;
        if (nb < OCT_RESULT_MAX) {
            EXPECT_EQ(Sorted(a), Sorted(b)) << "sphere " << q;
        }
        sphereHits += nb > 0;

        const _Vec3D e = {c.x + dir.x, c.y + dir.y, c.z + dir.z};
        _ResultCapsuleWork ca, cb;
        const int ma = CheckCapsule(tree, nullptr, false, mask, &c, &e, rad * 0.5f, &ca);
        const int mb = CheckCapsule(all, nullptr, false, mask, &c, &e, rad * 0.5f, &cb);
        ASSERT_EQ(ma, mb) << "capsule " << q;
        if (mb < OCT_RESULT_MAX) {
            EXPECT_EQ(Sorted(ca), Sorted(cb)) << "capsule " << q;
        }
        capsuleHits += mb > 0;

        _Line line;
        const _Vec3D d = {dir.x * 6, dir.y * 6 - 3, dir.z * 6};
        Line_Init(&line, &c, &d);
        _ResultLine la, lb;
        la.t = lb.t = 3.4e38f;
        CheckLineSub(tree, OctTree_GetSerchID(tree), OctTree_GetNode(tree, 0), mask, &line, &la);
        CheckLineSub(all, OctTree_GetSerchID(all), OctTree_GetNode(all, 0), mask, &line, &lb);
        EXPECT_EQ(la.t, lb.t) << "line " << q;
        if (lb.t <= 1.0f) {
            EXPECT_EQ(la.attr, lb.attr) << "line " << q;
            lineHits++;
        }
    }
    // The queries did meet things.
    EXPECT_GT(sphereHits, 50);
    EXPECT_GT(capsuleHits, 50);
    EXPECT_GT(lineHits, 50);
}

TEST(OctTree, SphereAtANodeBoundaryFindsBothNodes) {
    std::vector<octb::Tri> t = Room();
    // Two small floor pieces 0.01 either side of x = 0, a plane where the tree splits.
    Floor(t, -0.08f, -0.01f, 2.5f, 2.6f, 0.02f, 0x100);
    Floor(t, 0.01f, 0.08f, 2.5f, 2.6f, 0.02f, 0x200);
    _OctTree* tree = Prepared(Build(t, 5));
    const _Vec3D c = {0, 0.1f, 2.55f};
    _OctNode* leaf = OctTree_SerchNode(tree, nullptr, &c);
    ASSERT_FLOAT_EQ(leaf->max[0], 0.0f);  // the lower child holds the centre
    _ResultSphereWork r;
    const int n = CheckSphere(tree, nullptr, false, 0, &c, nullptr, 0.1f, &r);
    u32 seen = 0;
    for (int i = 0; i < n; i++) seen |= r.hit[i].attr;
    EXPECT_EQ(seen & 0x300u, 0x300u);
    bool other = false;
    for (int i = 0; i < n; i++) other |= r.hit[i].node != leaf;
    EXPECT_TRUE(other);
}

TEST(OctTree, FiltersDirectionAndTheContactCap) {
    std::vector<octb::Tri> t = Room();
    // 40 small triangles around one point, attribute 0.
    for (int i = 0; i < 40; i++) {
        const float a = 0.15f * float(i);
        t.push_back(T(-2, 1, -2, -2 + 0.3f * std::cos(a + 0.1f), 1.0f, -2 + 0.3f * std::sin(a + 0.1f), -2 + 0.3f * std::cos(a), 1.05f, -2 + 0.3f * std::sin(a), 0));
    }
    _OctTree* tree = Prepared(Build(t, 4));
    const _Vec3D c = {-2, 1.1f, -2};
    _ResultSphereWork r;
    EXPECT_EQ(CheckSphere(tree, nullptr, false, 0, &c, nullptr, 0.4f, &r), OCT_RESULT_MAX);
    _ResultCapsuleWork cr;
    const _Vec3D c2 = {-2, 1.3f, -2};
    EXPECT_EQ(CheckCapsule(tree, nullptr, false, 0, &c2, &c, 0.4f, &cr), OCT_RESULT_MAX);
    // Mask bit 0 drops attribute 0 for the sphere, not for the capsule.
    EXPECT_EQ(CheckSphere(tree, nullptr, false, 1, &c, nullptr, 0.4f, &r), 0);
    EXPECT_EQ(CheckCapsule(tree, nullptr, false, 1, &c2, &c, 0.4f, &cr), OCT_RESULT_MAX);
    // The floor under a sphere: found moving down, not moving up; in the library frame converted.
    const _Vec3D k = {3, -3, 0.2f}, down = {0, 0, -1}, up = {0, 0, 1};
    ASSERT_EQ(CheckSphere(tree, nullptr, true, 0, &k, &down, 0.3f, &r), 1);
    EXPECT_FLOAT_EQ(r.hit[0].pos.x, 3);
    EXPECT_FLOAT_EQ(r.hit[0].pos.y, -3);
    EXPECT_FLOAT_EQ(r.hit[0].pos.z, 0);
    EXPECT_FLOAT_EQ(r.hit[0].normal.z, 1);
    EXPECT_NEAR(r.hit[0].depth, 0.1f, 1e-6f);
    EXPECT_EQ(CheckSphere(tree, nullptr, true, 0, &k, &up, 0.3f, &r), 0);
    // A centre just behind the floor counts its distance behind the plane into the depth.
    const _Vec3D under = {3, -3, -0.05f};
    ASSERT_EQ(CheckSphere(tree, nullptr, true, 0, &under, nullptr, 0.3f, &r), 1);
    EXPECT_NEAR(r.hit[0].depth, 0.3f, 1e-6f);
}

// The pointer's pick: the screen centre of a camera looking down at the room meets the floor under
// the target; a masked attribute is seen through; a ray leaving the room's box first finds nothing.
TEST(OctTree, ScreenPointToMapHit) {
    _OctTree* tree = Prepared(Build(Room(), 3));
    klvwk.cam_fov = 30;
    klvwk.cam_near = 0.5f;
    klvwk.wide = 0;
    klvwk.aspect = 640.0f / 480.0f;
    const f32 eye[3] = {3, -6, 8}, trg[3] = {3, -3, 0};
    std::memcpy(klvwk.cam_eye, eye, sizeof eye);
    std::memcpy(klvwk.cam_trg, trg, sizeof trg);
    _ResultLine r;
    ASSERT_EQ(GetScreenPosToMapHit(320, 240, tree, 0, &r), 1);
    EXPECT_NEAR(r.pos.x, 3, 1e-3f);
    EXPECT_NEAR(r.pos.y, -3, 1e-3f);
    EXPECT_NEAR(r.pos.z, 0, 1e-4f);
    EXPECT_NEAR(r.normal.z, 1, 1e-6f);
    EXPECT_EQ(r.attr, 0x10u);
    EXPECT_EQ(GetScreenPosToMapHit(320, 240, tree, 0x10, &r), 0);
    // Straight up from the eye: out of the box before any polygon.
    const f32 sky[3] = {3, -3, 30};
    std::memcpy(klvwk.cam_trg, sky, sizeof sky);
    EXPECT_EQ(GetScreenPosToMapHit(320, 240, tree, 0, &r), 0);
    // A degenerate camera picks nothing.
    std::memcpy(klvwk.cam_trg, eye, sizeof eye);
    EXPECT_EQ(GetScreenPosToMapHit(320, 240, tree, 0, &r), 0);
}
