// Character collision: pushes between characters by priority, walls of a small stadium mesh (also a
// move longer than the radius), the pass and list caps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/OctTree.h"
#include "colli/chr_colli.h"
#include "library/wii_memory.h"
#include "tools/lib/octree_build.h"

using namespace colli;

namespace {

class ChrColli : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset((void*)pwk, 0, sizeof pwk);
        app_wk.colli_blk = nullptr;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
    }
    void TearDown() override { app_wk.colli_blk = nullptr; }

    // Character k at (x, y) with radius r, priority and move.
    _PWORK* Chr(int k, f32 x, f32 y, f32 r = 0.5f, u8 pri = 1, f32 mx = 0.0f, f32 my = 0.0f) {
        _PWORK* pw = &pwk[k];
        pw->pchr = 1;
        pw->pos[0] = x, pw->pos[1] = y, pw->pos[2] = 0.0f;
        pw->mvec[0] = mx, pw->mvec[1] = my, pw->mvec[2] = 0.0f;
        pw->radius = r;
        pw->height = 1.8f;
        pw->colli_pri = pri;
        list.push_back(pw);
        return pw;
    }
    void Run() { ChrColliCtrl(list.data(), int(list.size())); }
    std::vector<_PWORK*> list;
};

// The 20 x 20 floor (collision frame) with one wall at collision x = 5 facing -x: the library's
// x = -5 facing +x, 3 high.
void* Room() {
    std::vector<octb::Tri> t = {
        {{{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}}, 0},
        {{{10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}, 0},
        {{{5, 0, -10}, {5, 0, 10}, {5, 3, -10}}, 0x01000000},
        {{{5, 3, -10}, {5, 0, 10}, {5, 3, 10}}, 0x01000000},
    };
    octb::Options o;
    o.depth = 2;
    const std::vector<uint8_t> blk = octb::buildOctree(t, o);
    static int heaps = klvInitMem();
    EXPECT_EQ(heaps, 1);
    void* p = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, blk.data(), blk.size());
    EXPECT_EQ(OctTree_Init(p, u32(blk.size())), 1);
    return p;
}

}  // namespace

// Two characters meeting, by priority: equal ones share the overlap, a higher one pushes the other
// by all of it; the touch lists and contact bits are written back and the moves are used up.
TEST_F(ChrColli, PushesByPriority) {
    struct {
        const char* what;
        u8 priA, priB;
        f32 moveA;  // A moves along +x into B
        f32 wantA, wantB;
    } rows[] = {
        {"equal priorities overlapping by 0.2: 0.1 each", 1, 1, 0.2f, 0.1f, 1.1f},
        {"higher moving priority pushes by the whole overlap", 2, 1, 0.2f, 0.2f, 1.2f},
        {"lower moving priority is pushed back", 1, 2, 0.2f, 0.0f, 1.0f},
    };
    for (const auto& r : rows) {
        SetUp();
        list.clear();
        _PWORK* a = Chr(2, 0.0f, 0.0f, 0.5f, r.priA, r.moveA);
        _PWORK* b = Chr(3, 1.0f, 0.0f, 0.5f, r.priB);
        Run();
        EXPECT_NEAR(a->pos[0], r.wantA, 1e-6f) << r.what;
        EXPECT_NEAR(b->pos[0], r.wantB, 1e-6f) << r.what;
        EXPECT_EQ(a->mvec[0], 0.0f);
        EXPECT_EQ(a->touch_num, 1) << r.what;
        EXPECT_EQ(a->touch[0], 3);
        EXPECT_EQ(b->touch[0], 2);
        EXPECT_EQ(a->area & 0xF, 0x2) << r.what;
        EXPECT_EQ(b->colli_res, &gPressResult[1]);
    }
}

TEST_F(ChrColli, SamePlaceTouchesWithoutPushes) {
    // Same start and same candidate: the fall-back direction is too short, so nobody is pushed.
    _PWORK* a = Chr(2, 3.0f, 4.0f, 0.5f, 1, 0.5f);
    _PWORK* b = Chr(3, 3.0f, 4.0f, 0.5f, 1, 0.5f);
    Run();
    EXPECT_EQ(a->pos[0], 3.5f);
    EXPECT_EQ(b->pos[0], 3.5f);
    EXPECT_EQ(b->pos[1], 4.0f);
    EXPECT_EQ(a->touch_num, 1);
    EXPECT_EQ(b->touch_num, 1);
}

// A chain in reverse list order moves on by one character a pass: the sixth pass is the last, so
// the eighth character is never reached.
TEST_F(ChrColli, AtMostSixPasses) {
    for (int k = 7; k >= 1; k--) Chr(10 + k, f32(k), 0.0f, 0.5f, u8(20 - k));
    Chr(10, 0.0f, 0.0f, 0.5f, 20, 0.5f);
    Run();
    for (int k = 0; k <= 6; k++) EXPECT_NEAR(pwk[10 + k].pos[0], f32(k) + 0.5f, 1e-5f) << k;
    EXPECT_EQ(pwk[17].pos[0], 7.0f);
    EXPECT_EQ(pwk[17].touch_num, 0);
}

TEST_F(ChrColli, TouchAndPressListsHoldEight) {
    // Ten characters in a ring around one that moves a little: it touches all ten.
    _PWORK* c = Chr(40, 0.0f, 0.0f, 0.5f, 5, 0.01f);
    for (int k = 0; k < 10; k++) {
        const f32 a = 0.6283185f * f32(k);
        Chr(41 + k, 0.8f * std::cos(a), 0.8f * std::sin(a), 0.5f, 1);
    }
    Run();
    EXPECT_EQ(c->touch_num, 8);
    for (int k = 0; k < 8; k++) EXPECT_EQ(c->touch[k], 41 + k);
    EXPECT_LE(gPressResult[0].pressNum, 8);
    for (int k = 1; k <= 10; k++) EXPECT_LE(gPressResult[k].pressNum, 8);
}

// Walls: a character running three radii into a wall in one frame is stopped at it (a swept capsule),
// one standing at the wall is held there; the floor's attribute is read after the pass.
TEST_F(ChrColli, WallsStopCharacters) {
    app_wk.colli_blk = Room();
    _PWORK* a = Chr(2, -4.0f, 1.0f, 0.5f, 1, -1.5f);
    a->flag = 0x4;  // keeps the pitch-area bits
    Run();
    EXPECT_NEAR(a->pos[0], -4.5f, 1e-4f);
    EXPECT_EQ(a->area & 0x8, 0x8);
    EXPECT_EQ(a->mvec[0], 0.0f);
    // Next frame it pushes on, a radius at a time: held at the wall by the sphere test.
    list.clear();
    list.push_back(a);
    a->mvec[0] = -0.3f;
    Run();
    EXPECT_NEAR(a->pos[0], -4.5f, 1e-4f);
    // Without the octree the same move goes through.
    app_wk.colli_blk = nullptr;
    a->mvec[0] = -1.5f;
    Run();
    EXPECT_NEAR(a->pos[0], -6.0f, 1e-5f);
}
