// The club room's camera on its own: zoom levels, the opening move's blend, fixed views, a change
// of map, the pan limits with the lag's decay and the ease after a reset.
#include <gtest/gtest.h>

#include <cmath>

#include "clubroom/clubroom_camera.h"
#include "library/klv_work.h"
#include "ui/UtilityKit.h"

namespace {

// Checks the room camera through its public calls, comparing its own eye and target with the ones
// it writes to klvwk, the library camera. Each test starts from a freshly initialized camera with
// a fixed frame step, then picks a mode and calls update once per frame. Since klvwk is global,
// tests that depend on earlier values set them first or read them before the step being checked.
class RoomCamera : public testing::Test {
protected:
    ClubroomCamera cam;
    void SetUp() override {
        klvwk.frame_step = 32;
        cam.initialize();
    }
};

TEST_F(RoomCamera, ZoomLevels) {
    // Levels are held to 0 to 2: 5 becomes 2 and -3 becomes 0. Setting a level leaves the follow
    // value at 1, while changing it restarts the value at 0.
    cam.setZoomLevel(5);
    EXPECT_EQ(cam.getZoomLevel(), 2);
    EXPECT_EQ(cam.getZoomFollow(), 1.0f);
    cam.changeZoomLevel(1);
    EXPECT_EQ(cam.getZoomFollow(), 0.0f) << "eases to the new level";
    cam.changeCameraMode(ClubroomCamera::MODE_CURSOR);
    colli::_Vec3D eye{}, move{};
    cam.update(&eye, &move);
    const f32 follow = cam.getZoomFollow();
    EXPECT_FLOAT_EQ(follow, 0.125f);
    cam.changeZoomLevel(1);
    EXPECT_EQ(cam.getZoomFollow(), follow) << "the same level changes nothing";
    cam.setZoomLevel(-3);
    EXPECT_EQ(cam.getZoomLevel(), 0);
}

TEST_F(RoomCamera, TheOpeningMoveBlendsInOverASecond) {
    // With the starting eye at zero, the blended height is the weight times the camera's own
    // height, so one update gives own.y / 60.
    klvwk.cam_eye[0] = klvwk.cam_eye[1] = klvwk.cam_eye[2] = 0.0f;
    cam.changeCameraMode(ClubroomCamera::MODE_FIRST);
    colli::_Vec3D at{2.0f, 3.0f, 1.0f};
    cam.update(nullptr, &at);
    const colli::_Vec3D& own = cam.getEye();
    EXPECT_NEAR(klvwk.cam_eye[1], own.y / 60.0f, 1e-4f) << "1/60 at timer 0";
    EXPECT_FALSE(cam.isCameraFirstMotionEnd());
    for (int f = 1; f < 60; f++) {
        cam.update(nullptr, &at);
        EXPECT_EQ(cam.isCameraFirstMotionEnd(), f >= 59) << f;
    }
    cam.update(nullptr, &at);
    EXPECT_NEAR(klvwk.cam_eye[1], own.y, 1e-4f) << "whole from timer 60 on";
    cam.changeCameraMode(ClubroomCamera::MODE_CURSOR);
    EXPECT_TRUE(cam.isCameraFirstMotionEnd()) << "only the opening move waits";
}

TEST_F(RoomCamera, FixedViewsAndAChangeOfMap) {
    cam.changeCameraMode(ClubroomCamera::MODE_FIX);
    colli::_Vec3D eye{1.0f, 2.0f, 3.0f}, at{4.0f, 5.0f, 6.0f};
    cam.update(&eye, &at);
    EXPECT_EQ(klvwk.cam_eye[0], 1.0f);
    EXPECT_EQ(klvwk.cam_trg[2], 6.0f);
    const f32 timer = cam.getModeTimer();
    colli::_Vec3D same{7.0f, 7.0f, 7.0f};
    // Passing one point as both eye and target gives no view direction, and the update leaves the
    // view and timer alone.
    cam.update(&same, &same);
    EXPECT_EQ(klvwk.cam_eye[0], 1.0f) << "the same point: the frame is frozen";
    EXPECT_EQ(cam.getModeTimer(), timer);

    // the first free frame after a change of map jumps; the next ones blend
    cam.changeCameraMode(ClubroomCamera::MODE_CURSOR);
    cam.changeMap(1);
    colli::_Vec3D none{}, move{};
    cam.update(&none, &move);
    EXPECT_FLOAT_EQ(klvwk.cam_eye[1], cam.getEye().y);
    EXPECT_FLOAT_EQ(klvwk.cam_trg[0], cam.getTarget().x);
    const f32 before = klvwk.cam_trg[0];
    move.x = -10.0f;  // a pan to the right
    cam.update(&none, &move);
    EXPECT_LT(std::fabs(klvwk.cam_trg[0] - before), std::fabs(cam.getTarget().x - before)) << "blended";
}

TEST_F(RoomCamera, PanLimitsAndTheLagsDecay) {
    cam.changeCameraMode(ClubroomCamera::MODE_CURSOR);
    colli::_Vec3D none{}, move{};
    cam.update(&none, &move);
    // Taken before the second update, because that update moves the ease one step on before the
    // limit is worked out: 0.5 would become 0.6.
    const f32 t = cam.getEase() > 1.0f ? 1.0f : cam.getEase();
    const colli::_Vec2D far{100.0f, -1.5f};
    cam.setCameraAtMove(&far);
    cam.setLag(colli::_Vec2D{0.5f, 0.5f});
    cam.update(&none, &move);
    const f32 ease = std::fmin(1.0f, 0.8f * t + 0.2f);
    // The pan limit is 6.5, or up to 6.75 on a 4:3 screen as the ease nears 1. The request of 100
    // is cut to it, while -1.5 lies inside its range.
    const f32 xmax = 7.5f - 1.0f + (UtilityKit::is43Monitor() ? 0.25f * ease : 0.0f);
    EXPECT_NEAR(cam.getPan().x, xmax, 1e-5f);
    EXPECT_FLOAT_EQ(cam.getLag().x, 0.45f) << "0.9 at the limit";
    EXPECT_FLOAT_EQ(cam.getLag().y, 0.35f) << "0.7 inside";
}

TEST_F(RoomCamera, AfterAResetTheDistanceEasesOut) {
    cam.reset();
    EXPECT_FLOAT_EQ(cam.getDistance(), 15.0f + 0.1f * 9.0f);
    cam.changeCameraMode(ClubroomCamera::MODE_CURSOR);
    colli::_Vec3D none{}, move{};
    f32 last = 0.0f;
    for (int f = 0; f < 30; f++) {
        cam.update(&none, &move);
        const f32 d = std::sqrt((cam.getEye().x - cam.getTarget().x) * (cam.getEye().x - cam.getTarget().x) +
                                (cam.getEye().y - cam.getTarget().y) * (cam.getEye().y - cam.getTarget().y) +
                                (cam.getEye().z - cam.getTarget().z) * (cam.getEye().z - cam.getTarget().z));
        // One step takes the ease from 0.1 to 0.8 * 0.1 + 0.2 = 0.28, so the distance is 17.52.
        if (f == 0) EXPECT_NEAR(d, 15.0f + 0.28f * 9.0f, 1e-4f);
        EXPECT_GT(d, last);
        last = d;
    }
    // The gap to 24 starts at 8.1 and shrinks to 0.8 of itself each frame, which leaves about 0.01
    // after 30.
    EXPECT_NEAR(last, 24.0f, 0.02f);
    // saved and restored whole, the library camera with it
    cam.pushAllData();
    const f32 eye0 = klvwk.cam_eye[0];
    cam.setZoomLevel(0);
    klvwk.cam_eye[0] = eye0 + 5.0f;
    cam.popAllData();
    EXPECT_EQ(cam.getZoomLevel(), 1);
    EXPECT_EQ(klvwk.cam_eye[0], eye0);
}

}  // namespace
