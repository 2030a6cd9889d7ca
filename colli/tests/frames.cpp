// The three frames and the library camera's screen mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "library/tests/scene_testing.h"
#include "colli/Math.h"
#include "colli/klv_colli.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"

using namespace colli;

TEST(Frames, ConvertersRoundTrip) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> U(-50, 50);
    for (int i = 0; i < 200; ++i) {
        _Vec3D p = {U(rng), U(rng), U(rng)}, n, c, back, c2, n2;
        // library -> 3D -> collision -> library
        CoordinateKlvToNw4r(&n, &p);
        CoordinateNw4rToCollision(&c, &n);
        CoordinateCollisionToKlv(&back, &c);
        EXPECT_TRUE(Vec3D_Same(&back, &p, 0.0f + 1e-9f));
        CoordinateKlvToCollision(&c2, &p);
        EXPECT_TRUE(Vec3D_Same(&c2, &c, 1e-9f));
        CoordinateCollisionToNw4r(&n2, &c);
        EXPECT_TRUE(Vec3D_Same(&n2, &n, 1e-9f));
        CoordinateNw4rToKlv(&back, &n);
        EXPECT_TRUE(Vec3D_Same(&back, &p, 1e-9f));
    }
    _Vec3D up = {0, 0, 1}, out;
    CoordinateKlvToCollision(&out, &up);
    EXPECT_EQ(out.y, 1.0f); // z up becomes y up
    CoordinateKlvToNw4r(&out, &up);
    EXPECT_EQ(out.y, 1.0f);
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        klvwk.cam_fov = 25;
        klvwk.cam_near = 0.4f;
        klvwk.cam_far = 1000.0f;
        klvwk.cam_roll = 0.0f;
        klvwk.wide = 0;
        klvwk.aspect = 640.0f / 480.0f;
        klvwk.scr_w = 640;
        klvwk.scr_h = 480;
        klvwk.w2d = 640;
        Set({3, -20, 8}, {0, 0, 1});
    }
    void Set(_Vec3D eye, _Vec3D trg) {
        klvwk.cam_eye[0] = eye.x, klvwk.cam_eye[1] = eye.y, klvwk.cam_eye[2] = eye.z;
        klvwk.cam_trg[0] = trg.x, klvwk.cam_trg[1] = trg.y, klvwk.cam_trg[2] = trg.z;
    }
};

TEST_F(Screen, CentreTargetAndWideMode) {
    _Vec3D dir, target = {0, 0, 1};
    ASSERT_EQ(ScreenPosToWorldVec(&dir, 320, 240), 1);
    _Vec3D view = {-3, 20, -7};
    Vec3D_Normal(&view);
    EXPECT_TRUE(Vec3D_Same(&dir, &view, 1e-5f));
    s32 sx, sy;
    ASSERT_EQ(WorldPosToScreenPos(&target, &sx, &sy), 1);
    EXPECT_EQ(sx, 320);
    EXPECT_EQ(sy, 239);
    klvwk.wide = 1;
    klvwk.aspect = 16.0f / 9.0f;
    ASSERT_EQ(WorldPosToScreenPos(&target, &sx, &sy), 1);
    EXPECT_EQ(sx, 426);
    ASSERT_EQ(ScreenPosToWorldVec(&dir, 426, 240), 1);
    EXPECT_TRUE(Vec3D_Same(&dir, &view, 1e-5f));
}

TEST_F(Screen, DegenerateParallelAndBehind) {
    _Vec3D p = {1, 1, 1}, dir;
    s32 sx, sy;
    Set({1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(ScreenPosToWorldVec(&dir, 10, 10), 0);
    EXPECT_EQ(WorldPosToScreenPos(&p, &sx, &sy), 0);
    Set({0, 0, 0}, {0, 10, 0});
    _Vec3D eye = {0, 0, 0}, side = {5, 0, 0}, ahead = {1, 10, 2}, behind = {1, -10, 2};
    ASSERT_EQ(WorldPosToScreenPos(&eye, &sx, &sy), 1);
    EXPECT_EQ(sx, 320);
    EXPECT_EQ(sy, 240);
    EXPECT_EQ(WorldPosToScreenPos(&side, &sx, &sy), 0); // parallel to the projection plane
    s32 ax, ay, bx, by;
    ASSERT_EQ(WorldPosToScreenPos(&ahead, &ax, &ay), 1);
    ASSERT_EQ(WorldPosToScreenPos(&behind, &bx, &by), 1); // mirrored about the centre
    EXPECT_NEAR(ax - 320, -(bx - 320), 1);
    EXPECT_NEAR(ay - 240, -(by - 240), 2); // the half point is subtracted in y
    // Nearly parallel to the plane: the crossing lies far off the screen and is held at the limit.
    _Vec3D farRight = {1e6f, 1e-4f, 0}, farLeft = {-1e6f, 1e-4f, 0};
    ASSERT_EQ(WorldPosToScreenPos(&farRight, &sx, &sy), 1);
    EXPECT_EQ(sx, INT32_MAX);
    EXPECT_EQ(sy, 239);
    ASSERT_EQ(WorldPosToScreenPos(&farLeft, &sx, &sy), 1);
    EXPECT_EQ(sx, INT32_MIN);
}

// The library camera's own projection (perspective through the scene camera) against ours.
TEST_F(Screen, AgreesWithTheLibraryCamera) {
    void* saved = klvsys.scn_root;
    klvsys.scn_root = scenetest::hostScnRoot(); // the camera is handed over only while a scene exists
    klvCalCamMat();
    klvsys.scn_root = saved;
    const float h = 25 * 0.5f * 3.1415927f / 180.0f;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> U(-4, 4);
    for (int i = 0; i < 100; ++i) {
        _Vec3D p = {U(rng), U(rng), 1 + U(rng) * 0.5f};
        float lib[3];
        float in[3] = {p.x, p.y, p.z};
        klvCnvScreen(lib, in);
        // The direction through the library camera's pixel points at the world point.
        _Vec3D dir, toP = {p.x - 3, p.y + 20, p.z - 8};
        ASSERT_EQ(ScreenPosToWorldVec(&dir, std::lround(lib[0]), std::lround(lib[1])), 1);
        Vec3D_Normal(&toP);
        EXPECT_GT(Vec3D_Dot(&dir, &toP), std::cos(0.003f)) << i;
        // The world-to-screen mapping lands 1 / cos h farther from the centre.
        s32 sx, sy;
        ASSERT_EQ(WorldPosToScreenPos(&p, &sx, &sy), 1);
        float k = 1.0f / std::cos(h);
        EXPECT_NEAR(sx - 320, (lib[0] - 320) * k, 1.5f) << i;
        EXPECT_NEAR(sy - 240, (lib[1] - 240) * k, 1.5f) << i;
    }
}
