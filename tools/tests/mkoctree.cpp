// mkoctree's side of the model description: collision parts placed by an octree's uses, turned from
// the 3D library's frame into a block whose floor the game reads back; octree lines outside their
// fields are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "colli/OctTree.h"
#include "library/wii_memory.h"
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"
#include "tools/lib/tool_io.h"

namespace {

// What mkoctree does with one octree of a description: the block, prepared in the arena.
void* Block(const mdlb::Desc& d, const mdlb::OctreeDesc& o) {
    std::vector<octb::Tri> tris;
    for (const mdlb::ColliTri& t : mdlb::collisionTriangles(d, o)) {
        octb::Tri c;
        for (int k = 0; k < 3; k++) c.v[k][0] = -t.v[k].z, c.v[k][1] = t.v[k].y, c.v[k][2] = t.v[k].x;
        c.attr = t.attr;
        tris.push_back(c);
    }
    octb::Options opt;
    opt.depth = o.depth;
    const std::vector<uint8_t> blk = octb::buildOctree(tris, opt);
    static int heaps = klvInitMem();
    EXPECT_EQ(heaps, 1);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    EXPECT_EQ(colli::OctTree_Init(p, u32(blk.size())), 1);
    return p;
}

}  // namespace

// A 20 x 20 collision floor and a 2 x 2 step 1 high placed at 3D (3, 0, -4), the model used 1 up:
// the library frame's (x, y, z) is the 3D library's (z, x, y).
TEST(MkOctree, CollisionPartsPlacedIntoTheLibraryFrame) {
    const mdlb::Desc d = mdlb::parseModelDesc(
        "file room.glb\n"
        "model room\n"
        "node root - 0 0 0\n"
        "mat m color 1 1 1 1\n"
        "box root m 1 1 1 at 0 5 0\n"  // drawn only: not in the octree
        "cquad root 0x40000000 20 0 20\n"
        "cbox root 0x10 2 1 2 at 3 0.5 -4\n"
        "octree room.oct depth 2\n"
        "use room at 0 1 0\n");
    ASSERT_EQ(d.octrees.size(), 1u);
    EXPECT_EQ(mdlb::collisionTriangles(d, d.octrees[0]).size(), 2u + 12u);
    void* t = Block(d, d.octrees[0]);
    const struct {
        float x, y;
        float height;
        unsigned attr;
    } rows[] = {
        {-4.0f, 3.0f, 2.0f, 0x10},  // on the step
        {5.0f, 5.0f, 1.0f, 0x40000000},
        {-4.0f, -3.0f, 1.0f, 0x40000000},  // the step mirrored in y: floor only
        {0.0f, 0.0f, 1.0f, 0x40000000},    // under the drawn box
    };
    for (const auto& r : rows) {
        colli::_ResultFloor f;
        ASSERT_EQ(colli::CheckFloor(t, r.x, r.y, 10.0f, &f), 1) << r.x << "," << r.y;
        EXPECT_NEAR(f.pos.z, r.height, 1e-5f) << r.x << "," << r.y;
        EXPECT_EQ(f.attr, r.attr) << r.x << "," << r.y;
    }
    colli::_ResultFloor f;
    EXPECT_EQ(colli::CheckFloor(t, 11.0f, 0.0f, 10.0f, &f), 0) << "beyond the floor";
}

TEST(MkOctree, NumbersOutsideTheirFieldsAreRefused) {
    const std::string head = "file a.glb\nmodel a\nnode root - 0 0 0\nmat m\n";
    const struct {
        const char* line;
        const char* why;
    } rows[] = {
        {"cbox root 0 1 1 1 div 0\n", "div runs 1-64"},
        {"cbox root 0 1 1 1 div 1e30\n", "numbers run from"},
        {"octree a.oct depth 6\n", "octree depth 0-5"},
        {"octree a.oct depth -1e30\n", "numbers run from"},
        {"cquad root 0x100000000 1 0 1\n", "bad attribute"},
        {"octree a.oct\nuse nobody\n", nullptr},  // parsed; refused when its triangles are made
    };
    for (const auto& r : rows) {
        if (r.why == nullptr) {
            const mdlb::Desc d = mdlb::parseModelDesc(head + r.line);
            EXPECT_THROW(mdlb::collisionTriangles(d, d.octrees[0]), std::runtime_error) << r.line;
            continue;
        }
        try {
            mdlb::parseModelDesc(head + r.line);
            ADD_FAILURE() << r.line << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << r.line << ": " << e.what();
        }
    }
}

// The sample stadium's floor, in the library frame (x across, y along the pitch): bit 30 over the
// penalty areas at the game parameters 5 and 6 (|x| <= 20.16, |y| >= 30.75) with bit 29 over the goal
// areas, bit 31 in front of them, bit 26 over the wide zones of the final thirds, bit 28 beyond the
// lines, nothing in the middle, no floor past the run-off.
TEST(MkOctree, SampleStadiumFloorZones) {
    std::vector<u8> text;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/models/sample.txt", text));
    const mdlb::Desc d = mdlb::parseModelDesc(std::string(text.begin(), text.end()));
    const mdlb::OctreeDesc* o = nullptr;
    for (const mdlb::OctreeDesc& k : d.octrees)
        if (k.name == "stadium.oct") o = &k;
    ASSERT_NE(o, nullptr);
    void* t = Block(d, *o);
    const struct {
        float x, y;
        unsigned attr;
    } rows[] = {
        {0, 0, 0},           {25, 10, 0},         {-25, -10, 0},
        {0, 40, 0x40000000}, {19.9f, 31, 0x40000000}, {-19.9f, -46.9f, 0x40000000},
        {0, -45, 0x60000000}, {8, 46, 0x60000000},
        {0, 29, 0x80000000}, {-20, -16, 0x80000000},
        {20.5f, 35, 0x04000000}, {-25, 20, 0x04000000}, {30, -46, 0x04000000},
        {0, 50, 0x10000000}, {33, 0, 0x10000000}, {-37, -54, 0x10000000},
    };
    for (const auto& r : rows) {
        colli::_ResultFloor f;
        ASSERT_EQ(colli::CheckFloor(t, r.x, r.y, 0.5f, &f), 1) << r.x << "," << r.y;
        EXPECT_NEAR(f.pos.z, 0.0f, 1e-4f) << r.x << "," << r.y;
        EXPECT_EQ(f.attr, r.attr) << r.x << "," << r.y;
    }
    colli::_ResultFloor f;
    EXPECT_EQ(colli::CheckFloor(t, 0.0f, 56.0f, 0.5f, &f), 0) << "past the run-off";
}
