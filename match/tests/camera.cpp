// The match camera on scripted match states with the small match of the match-information suites:
// the goal view's timing, the shake, the broadcast distance and its field of view, the close
// restart views and when they are used, the match-up view, and the online free kick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "match/camera.h"
#include "match/tests/match_info.h"

namespace {

constexpr f32 kPi = 3.14159265f;
f32 rad(f32 d) { return d * kPi / 180.0f; }

class MatchCamera : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        const struct {
            int n;
            s32 v;
        } words[] = {{42, 180}, {43, -24}, {44, 45}, {2657, -18}, {2658, 900}, {2659, 150}, {2660, -10}, {2661, 750},
                     {2662, 130}, {2663, -20}, {2664, 850}, {2665, 150}, {2666, -15}, {2667, 650}, {2668, 130}};
        for (const auto& w : words) param(w.n, w.v);
        wifi_standin_reset();
        klvwk.aspect = 16.0f / 9.0f;
        klvwk.frame_count = 0;
        factor(1.0f);
        const f32 eye[3] = {-30.0f, 0.0f, 12.0f}, trg[3] = {0.0f, 0.0f, 0.0f};
        klvVecCpy(klvwk.cam_eye, eye);
        klvVecCpy(klvwk.cam_trg, trg);
        klvCamCalAng();
        ball()->pos[0] = ball()->pos[1] = ball()->pos[2] = 0.0f;
        match_mgr.state = MM_STATE_KICKOFF;
        CameraInit();
    }
    void TearDown() override {
        app_wk.wifi_flag = 0;
        wifi_standin_reset();
        MatchInfoTest::TearDown();
    }
    static _PWORK* ball() { return &pwk[1]; }
    static void factor(f32 f) {
        klvwk.frames_f = f;
        klvwk.frame_step = s32(32.0f * f);
    }
    // One logic frame of the library: the frame counter, then the camera.
    static void frame() {
        klvwk.frame_count++;
        CameraCtrl(false);
    }
    // Enters a match state as the match manager does: the state, then the camera's restart.
    static void enter(s32 state) {
        match_mgr.state = state;
        match_mgr.state_timer = 0.0f;
        CameraRestart();
    }
};

// ---- Open play: the broadcast view ----

TEST_F(MatchCamera, TheBroadcastViewKeepsTwentyMetresWithNoControlledPlayerAndNeverMoreThanThirtyFive) {
    enter(MM_STATE_INPLAY);
    frame();
    EXPECT_FLOAT_EQ(klvwk.cam_dist, 20.0f) << "nobody to frame";
    EXPECT_NEAR(std::fabs(klvwk.cam_yaw), kPi, 1e-5f) << "from beside the +x touch line";
    EXPECT_NEAR(klvwk.cam_pitch, rad(-24.0f), 1e-5f);
    EXPECT_EQ(klvwk.cam_fov, 45);
    // Four users far apart along the pitch: the wanted distance is capped.
    for (u8 u = 0; u < 4; u++) give(u, u8(1 + u * 5));
    for (int g : {1, 6, 11, 16}) at(g, 20.0f, g < 11 ? -40.0f : 40.0f);
    for (int k = 0; k < 400; k++) {
        ball()->pos[1] = 30.0f * std::sin(f32(k) / 40.0f);
        frame();
        ASSERT_LE(klvwk.cam_dist, 35.0f + 1e-4f) << k;
        ASSERT_GE(klvwk.cam_dist, 20.0f - 1e-4f) << k;
    }
    EXPECT_GT(klvwk.cam_dist, 34.0f) << "eased up to the cap";
}

// The half field of view is taken in whole degrees: 45 gives 22, which frames a player 12 metres
// along the pitch from the ball at 12 / tan 22 (aspect 1 makes the horizontal angle the same).
TEST_F(MatchCamera, AFieldOfViewOfFortyFiveFramesWithAHalfAngleOfTwentyTwoDegrees) {
    klvwk.aspect = 1.0f;
    give(0, 3);
    at(3, 0.0f, 9.0f);  // the slack at x = 0 is 2 + 34 / 34 = 3: the far point lies 12 m from the ball
    enter(MM_STATE_INPLAY);     // a cut: the wanted distance at once
    frame();
    EXPECT_NEAR(klvwk.cam_dist, 12.0f / std::tan(rad(22.0f)), 1e-3f);
    EXPECT_GT(std::fabs(klvwk.cam_dist - 12.0f / std::tan(rad(22.5f))), 0.5f);
}

// The camera stands still once a period's end has settled, while players must stand still (but not
// for a goal about to be shown) and while the goal cut-scene runs.
TEST_F(MatchCamera, StandsStillAtThePeriodsEndAndDuringTheGoalScene) {
    struct Case {
        const char* name;
        s32 state, next;
        u8 ready;
        f32 timer;
        u32 flag;
        bool still;
    } cases[] = {
        {"full time settled", MM_STATE_FULLTIME, 0, 1, 10.0f, 0, true},
        {"half time settled", MM_STATE_INTERVAL, 0, 1, 10.0f, 0, true},
        {"full time, players still", MM_STATE_FULLTIME, 0, 0, 90.0f, 0, true},
        {"full time's first frames", MM_STATE_FULLTIME, 0, 0, 10.0f, 0, false},
        {"the stoppage before a goal", MM_STATE_STOPPAGE, MM_STATE_GOAL, 0, 40.0f, 0, false},
        {"the goal cut-scene", MM_STATE_GOAL, 0, 0, 10.0f, 0x400000, true},
        {"in play", MM_STATE_INPLAY, 0, 1, 10.0f, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        ball()->pos[1] = 20.0f;
        match_mgr.state = c.state;
        match_mgr.next_state = c.next;
        match_mgr.state_ready = c.ready;
        match_mgr.state_timer = c.timer;
        app_wk.flag |= c.flag;
        f32 eye[3];
        klvVecCpy(eye, klvwk.cam_eye);
        frame();
        EXPECT_EQ(klvCalLen3d(eye, klvwk.cam_eye) == 0.0f, c.still) << c.name;
        app_wk.flag &= ~c.flag;
    }
}

// ---- The goal view ----

class MatchCameraGoal : public MatchCamera, public ::testing::WithParamInterface<f32> {};

TEST_P(MatchCameraGoal, KeepsItsYawForOneHundredTwentyFramesReachesTheGoalMouthAtSixtyAndTurnsByOneHundredEighty) {
    factor(GetParam());
    const int per = int(std::lround(GetParam()));  // frames of 60 Hz per logic frame
    match_mgr.setplay_team = 1;                     // team 1 conceded: its goal at +y
    match_mgr.next_state = MM_STATE_GOAL;
    enter(MM_STATE_STOPPAGE);
    const f32 yaw0 = klvwk.cam_yaw;
    for (int f = per; f <= 180; f += per) {
        match_mgr.state_timer = f32(f);
        frame();
        if (f <= 120) ASSERT_NEAR(klvwk.cam_yaw, yaw0, 1e-5f) << "frame " << f;
        if (f == 60) {
            EXPECT_NEAR(klvwk.cam_trg[0], 0.0f, 1e-4f);
            EXPECT_NEAR(klvwk.cam_trg[1], 47.25f, 1e-4f) << "the goal mouth";
        }
        if (f == 150) EXPECT_GT(std::fabs(klvCalDiffAng(yaw0, klvwk.cam_yaw)), 0.01f) << "turning";
    }
    EXPECT_NEAR(klvwk.cam_yaw, rad(120.0f), 1e-4f);
    EXPECT_NEAR(klvwk.cam_pitch, rad(-10.0f), 1e-4f);
    EXPECT_NEAR(klvwk.cam_dist, 10.0f, 1e-4f);
    EXPECT_EQ(CameraGetMode(), CAMERA_MODE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Factors, MatchCameraGoal, ::testing::Values(1.0f, 2.0f));

// ---- The shake ----

// A zoom-up places the camera afresh on every frame (a cut), so each shaken frame differs from the
// same run without the shake by 0.2 along x and y, and no other frame does.
TEST_F(MatchCamera, ACrashShakesTwentyFiveUpdatesAtFullRateAndThirteenAtHalfAlsoOnCutFrames) {
    struct Case {
        f32 factor;
        int shaken;
    } cases[] = {{1.0f, 25}, {2.0f, 13}};
    for (const Case& c : cases) {
        std::vector<f32> eyes[2];
        for (int run = 0; run < 2; run++) {
            SetUp();
            factor(c.factor);
            match_info.off_tm = 0;
            enter(MM_STATE_GKWAZA);  // zoom-up on team 1's keeper
            if (run == 1) CameraCrash();
            for (int k = 0; k < 40; k++) {
                frame();
                eyes[run].push_back(klvwk.cam_eye[0]);
            }
        }
        int shaken = 0;
        for (size_t k = 0; k < eyes[0].size(); k++) {
            const f32 d = std::fabs(eyes[1][k] - eyes[0][k]);
            if (d > 1e-4f) {
                EXPECT_NEAR(d, 0.2f, 1e-4f) << k;
                shaken++;
            }
        }
        EXPECT_EQ(shaken, c.shaken) << "factor " << c.factor;
    }
}

// ---- Close restart views ----

TEST_F(MatchCamera, AComputerKeepersGoalKickNeverUsesTheCloseViewAndEndsWithTheKick) {
    match_mgr.setplay_team = 0;
    pl(0)->dir = rad(90.0f);
    enter(MM_STATE_GOALKICK);
    EXPECT_EQ(CameraGetMode(), CAMERA_MODE_GOALKICK);
    for (int k = 0; k < 30; k++) {
        frame();
        ASSERT_FALSE(CameraChkFps()) << k;
        ASSERT_EQ(app_wk.flag2 & 0x20000u, 0x20000u) << "player effects stay on";
    }
    match_mgr.state = MM_STATE_INPLAY;
    frame();
    EXPECT_EQ(CameraGetMode(), CAMERA_MODE_NORMAL) << "the first frame after the restart";
}

TEST_F(MatchCamera, AUsersGoalKickStandsBehindTheKeeperAndHoldsAfterTheKick) {
    match_mgr.setplay_team = 0;
    give(0, 0);
    pl(0)->dir = rad(90.0f);
    ball()->pos[0] = 9.16f, ball()->pos[1] = -41.75f;
    enter(MM_STATE_GOALKICK);
    frame();
    EXPECT_TRUE(CameraChkFps());
    EXPECT_NEAR(klvwk.cam_yaw, rad(90.0f), 1e-5f) << "looking where the keeper faces";
    EXPECT_NEAR(klvwk.cam_dist, 9.0f, 1e-4f);
    EXPECT_NEAR(klvwk.cam_trg[2], 1.5f, 1e-5f);
    EXPECT_LT(klvwk.cam_eye[1], ball()->pos[1]) << "behind the ball";
    EXPECT_EQ(app_wk.flag2 & 0x20000u, 0u) << "no player effects in the close view";
    // The kick: the view holds 30 frames while the ball is not yet reported kicked, then play.
    match_mgr.state = MM_STATE_INPLAY;
    match_info.mi_state = MI_STATE_FREE;
    int held = 0;
    while (CameraGetMode() == CAMERA_MODE_GOALKICK && held < 100) frame(), held++;
    EXPECT_EQ(held, 30);
    EXPECT_EQ(app_wk.flag2 & 0x20000u, 0x20000u);
}

TEST_F(MatchCamera, CloseViewsDependOnWhoTakesTheRestart) {
    struct Case {
        const char* name;
        s32 state;
        bool user;
        bool close;
        f32 dist;
    } cases[] = {
        {"computer corner", MM_STATE_CORNERKICK, false, false, 20.0f},
        {"user corner", MM_STATE_CORNERKICK, true, true, 8.5f},
        {"computer throw-in", MM_STATE_THROWIN, false, false, 20.0f},
        {"user throw-in", MM_STATE_THROWIN, true, true, 6.5f},
        {"computer free kick", MM_STATE_FREEKICK, false, false, 20.0f},
        {"user free kick", MM_STATE_FREEKICK, true, true, 7.5f},
        {"computer penalty", MM_STATE_PENALTYKICK, false, true, 12.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        match_info.off_tm = 0;
        match_info.main_pl[0] = 7;
        if (c.user) give(1, 7);
        pl(7)->dir = rad(30.0f);
        enter(c.state);
        frame();
        EXPECT_EQ(CameraChkFps(), c.close) << c.name;
        EXPECT_NEAR(klvwk.cam_dist, c.dist, 1e-3f) << c.name;
        if (c.user) EXPECT_NEAR(klvwk.cam_yaw, rad(30.0f), 1e-5f) << c.name;
    }
}

// Online the free kick is placed where it is wanted on every frame; offline the speed limit
// (0.4 a frame) lets it trail a ball that jumps 3 metres a frame.
TEST_F(MatchCamera, ALoggedInUsersFreeKickIsPlacedEveryFrameWithoutSmoothing) {
    for (bool online : {true, false}) {
        SetUp();
        match_info.off_tm = 0;
        match_info.main_pl[0] = 7;
        give(0, 7);
        if (online) app_wk.wifi_flag |= 0x2;  // logged in
        ASSERT_EQ(is_wifi_key() != 0, online);
        enter(MM_STATE_FREEKICK);
        f32 worst = 0.0f;
        for (int k = 0; k < 10; k++) {
            ball()->pos[1] = 3.0f * f32(k);
            frame();
            worst = std::max(worst, std::fabs(klvwk.cam_trg[1] - ball()->pos[1]));
        }
        if (online) EXPECT_LT(worst, 1e-4f);
        else EXPECT_GT(worst, 10.0f);
    }
}

// The penalty is seen from behind the spot, off to one side, whoever takes it; after the kick the
// picture holds while the shot flies and goes back to play once it bounces off something.
TEST_F(MatchCamera, ThePenaltyViewStandsBehindTheSpotUntilTheShotBounces) {
    struct Case {
        f32 spot_y, yaw, trg_x;
    } cases[] = {{-36.25f, -95.0f, 1.0f}, {36.25f, 85.0f, -1.0f}};
    for (const Case& c : cases) {
        SetUp();
        match_mgr.setplay_pos[0] = 0.0f, match_mgr.setplay_pos[1] = c.spot_y, match_mgr.setplay_pos[2] = 0.0f;
        enter(MM_STATE_PENALTYKICK);
        frame();
        EXPECT_NEAR(klvCalDiffAng(rad(c.yaw), klvwk.cam_yaw), 0.0f, 1e-5f) << c.spot_y;
        EXPECT_NEAR(klvwk.cam_trg[0], c.trg_x, 1e-5f);
        EXPECT_NEAR(klvwk.cam_trg[2], 1.0f, 1e-5f);
        EXPECT_NEAR(klvwk.cam_dist, 12.0f, 1e-4f);
        match_mgr.state = MM_STATE_INPLAY;
        match_info.mi_state = MI_STATE_SHOOT;
        for (int k = 0; k < 20; k++) frame();
        EXPECT_EQ(CameraGetMode(), CAMERA_MODE_PENALTY) << "held while the shot flies";
        match_info.mi_state = MI_STATE_FREE;
        frame();
        EXPECT_EQ(CameraGetMode(), CAMERA_MODE_NORMAL);
    }
}

// After a goal the camera circles the scorer: from 145 degrees off his facing at the cut, then half
// a degree a frame, 12 metres off and 5 degrees above his middle.
TEST_F(MatchCamera, TheGoalOrbitCirclesTheScorerHalfADegreeAFrame) {
    match_mgr.goal_player = 14;
    at(14, 3.0f, 30.0f);
    pl(14)->dir = rad(10.0f);
    enter(MM_STATE_GOAL);
    EXPECT_EQ(CameraGetMode(), CAMERA_MODE_GOAL);
    frame();
    EXPECT_NEAR(klvwk.cam_yaw, rad(155.0f), 1e-5f);
    for (int k = 0; k < 20; k++) frame();
    EXPECT_NEAR(klvwk.cam_yaw, rad(165.0f), 1e-4f);
    EXPECT_NEAR(klvwk.cam_dist, 12.0f, 1e-4f);
    EXPECT_NEAR(klvwk.cam_pitch, rad(-5.0f), 1e-5f);
    EXPECT_NEAR(klvwk.cam_trg[0], 3.0f, 1e-5f);
    EXPECT_NEAR(klvwk.cam_trg[2], 0.9f, 1e-5f) << "half his height";
}

// Slow motion follows the ball at 15 metres with the broadcast angles.
TEST_F(MatchCamera, SlowMotionWatchesTheBallFromFifteenMetres) {
    enter(MM_STATE_INPLAY);
    match_mgr.slow_on = 1;
    ball()->pos[0] = 4.0f, ball()->pos[1] = -20.0f, ball()->pos[2] = 1.0f;
    for (int k = 0; k < 200; k++) frame();
    EXPECT_NEAR(klvwk.cam_dist, 15.0f, 1e-3f);
    EXPECT_NEAR(klvwk.cam_trg[1], -20.0f, 1e-3f);
    EXPECT_NEAR(klvwk.cam_trg[2], 1.0f, 1e-3f);
}

// ---- Special moves ----

// A zoom-up closes in on the move's user over 60 frames; the count's reset starts it again from the
// camera where it stands.
TEST_F(MatchCamera, AZoomUpReachesSixMetresInSixtyFramesAndStartsAgainAfterTheCountsReset) {
    at(5, 0.0f, 10.0f);
    match_mgr.waza.user = pl(5);
    match_mgr.waza.target = pl(15);
    match_mgr.waza.waza_id = 12;
    match_mgr.step = 3;
    enter(MM_STATE_WAZAPFM);
    for (int k = 0; k < 30; k++) frame();
    const f32 half = klvwk.cam_dist;
    EXPECT_GT(half, 6.5f) << "still closing in";
    for (int k = 0; k < 30; k++) frame();
    EXPECT_NEAR(klvwk.cam_dist, 6.0f, 1e-4f);
    EXPECT_NEAR(klvwk.cam_pitch, rad(-10.0f), 1e-5f);
    EXPECT_NEAR(klvwk.cam_trg[2], 0.6f * 1.8f, 1e-5f) << "his chest";
    klvwk.cam_dist = 30.0f;
    klvCamCalCam();
    camera_count_reset();
    frame();
    EXPECT_GT(klvwk.cam_dist, 25.0f) << "from the camera as it stood";
}


TEST_F(MatchCamera, StateFifteenAtStepNinetyFiveTakesTheMatchUpViewOverTheReadyToBattlePan) {
    struct Case {
        s32 step;
        bool matchup;
    } cases[] = {{95, true}, {50, false}};
    for (const Case& c : cases) {
        SetUp();
        match_info.off_tm = 0;
        at(5, 0.0f, 10.0f);
        at(15, 4.0f, 14.0f);
        match_mgr.waza.user = pl(5);
        match_mgr.waza.target = pl(15);
        match_mgr.waza.waza_id = 12;
        match_mgr.waza.phase = 3;  // the duel is decided: the pan's stage
        match_mgr.step = c.step;
        enter(MM_STATE_WAZAPFM);
        f32 eye0[3];
        klvVecCpy(eye0, klvwk.cam_eye);
        for (int k = 0; k < 40; k++) frame();
        const f32 moved = klvCalLen3d(eye0, klvwk.cam_eye);
        if (c.matchup) {
            EXPECT_NEAR(klvwk.cam_dist, 10.0f, 1e-4f);
            EXPECT_NEAR(klvwk.cam_trg[0], 2.0f, 1e-4f) << "between the two";
            EXPECT_NEAR(klvwk.cam_trg[1], 12.0f, 1e-4f);
            EXPECT_GT(moved, 1.0f);
        } else {
            EXPECT_LT(moved, 1e-4f) << "the pan keeps its eye";
        }
    }
}

}  // namespace
