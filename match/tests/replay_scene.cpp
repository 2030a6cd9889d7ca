// Replay scene analysis and cameras over small synthetic rings: which marks become scenes, with which
// cameras, how far back the goal replay begins, the slow window around the kick and the goal camera.
#include <gtest/gtest.h>

#include <vector>

#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/Result.h"
#include "match/replay.h"
#include "match/replay_cam.h"
#include "match/replay_scene.h"
#include "platform/host/options.h"

namespace {

struct Chr {
    int slot;
    float x, y;
    int anm;
};

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        Replay_InitWork();
        ASSERT_NE(Replay_GetWork(), nullptr);
        ASSERT_NE(RepScene_GetWork(), nullptr);
        ASSERT_NE(RepCam_GetWork(), nullptr);
        for (int i = 0; i < 4; i++) pwk[10 + i].height = 1.8f;
    }
    void TearDown() override {
        Replay_Cleanup();
        klvwk.post_eff_hook = nullptr;
        Blur_FreeWork();
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    // n sampled frames of play, the ball at (bx, by) on the ground, nobody near it.
    void ring(int n) {
        w().count = s16(n);
        w().writeIndex = s16(n % REPLAY_FRAME_NUM);
        for (int i = 0; i < n; i++) {
            ReplayFrame& f = w().ring[i];
            f = ReplayFrame{};
            f.flags = RFF_SAMPLED;
            f.wazaId = -1;
            f.stepReal = f.stepScaled = 1.0f / 30.0f;
            ball(i, 0.0f, 0.0f);
        }
    }
    // The ball of frame i at (x, y) of the library frame (its body is kept in the collision frame).
    void ball(int i, float x, float y) {
        ReplayBall& b = w().ring[i].ball;
        b.pos[0] = -x, b.pos[1] = 0.1f, b.pos[2] = y;
        b.rot[3] = 1.0f;
    }
    void chr(int i, const Chr& c) {
        ReplayFrame& f = w().ring[i];
        ReplayChr& r = f.chr[f.chrCount++];
        r = ReplayChr{};
        r.pwork = &pwk[c.slot];
        r.pos[0] = c.x, r.pos[1] = c.y;
        r.anm.no = s16(c.anm);
        r.anm.old_no = r.anm.mix_no = -1;
        r.head[3] = 1.0f;
    }
    void analyse(s8 kind = 2) {
        w().kind = kind;
        RepCam_InitWork();
        RepScene_InitWork();
        RepScene_Analysis(&w());
    }
    std::vector<int> types() {
        std::vector<int> t;
        const RepSceneWork* s = RepScene_GetWork();
        for (int i = s->firstCat; i < s->catCount; i++)
            if (s->cat[i].type != RCAT_REMOVED) t.push_back(s->cat[i].type);
        return t;
    }
    const RepCat& cat(int type) {
        const RepSceneWork* s = RepScene_GetWork();
        for (int i = 0; i < s->catCount; i++)
            if (s->cat[i].type == type) return s->cat[i];
        static RepCat none{};
        ADD_FAILURE() << "no category of type " << type;
        return none;
    }
};

TEST_F(Scene, ADribbleMetByASlidingTackleIsOneTwoCharacterScene) {
    struct Case {
        float tackler;  // distance of the tackler from the ball
        bool big;
    } cases[] = {{3.0f, true}, {5.5f, true}, {7.0f, false}};
    for (const Case& c : cases) {
        ring(60);
        for (int i = 10; i < 20; i++) {
            chr(i, {10, 0.5f, 0.0f, 3});        // dribbling at the ball
            chr(i, {11, c.tackler, 0.0f, 7});   // sliding
        }
        analyse();
        const std::vector<int> t = types();
        ASSERT_EQ(t.size(), 1u) << c.tackler;
        EXPECT_EQ(RepScene_GetWork()->cat[RepScene_GetWork()->firstCat].chapter, c.big ? RCH_BIGSCENE : RCH_DRIBBLE)
            << c.tackler;
        EXPECT_EQ(RepCam_GetCamType(RepScene_GetWork()->cat[RepScene_GetWork()->firstCat].camera),
                  c.big ? RCT_CHRCHR : RCT_FIXED)
            << c.tackler;
    }
}

TEST_F(Scene, TwoShotsWithinTwentyFramesKeepTheLater) {
    ring(100);
    chr(20, {10, 0.5f, 0.0f, 32});
    chr(35, {11, 0.5f, 0.0f, 52});
    analyse();
    const RepSceneWork* s = RepScene_GetWork();
    ASSERT_EQ(s->catCount, 1);
    EXPECT_EQ(s->cat[0].chapter, RCH_SHOOT2);
    EXPECT_EQ(s->cat[0].startFrame, 35);
    EXPECT_EQ(RepCam_GetCamType(s->cat[0].camera), RCT_BALL3) << "a shot that does not score: the ball view";
}

// A plain shot that scores: two views of the shooter, then the ball slowing to 0.1 around the kick,
// then the net's camera; a goal in side 1's net uses preset camera 0, in side 0's camera 3.
TEST_F(Scene, AScoringShotGivesThreeViewsAndTheGoalCamera) {
    struct Case {
        s16 goal;
        int camera;
    } cases[] = {{RFF_GOAL1, 0}, {RFF_GOAL0, 3}};
    for (const Case& c : cases) {
        ring(120);
        chr(40, {10, 0.5f, 0.0f, 52});
        for (int i = 80; i < 120; i++) w().ring[i].flags |= c.goal;
        analyse();
        EXPECT_EQ(types(), (std::vector<int>{RCAT_SHOOT1, RCAT_SHOOT2, RCAT_SHOOT_BALL, RCAT_GOAL}));
        EXPECT_EQ(RepCam_GetCamType(cat(RCAT_SHOOT1).camera), RCT_SHOOT11);
        EXPECT_EQ(RepCam_GetCamType(cat(RCAT_SHOOT2).camera), RCT_SHOOT12);
        const RepCat& b = cat(RCAT_SHOOT_BALL);
        EXPECT_EQ(RepCam_GetCamType(b.camera), RCT_BALL6);
        EXPECT_EQ(b.slowStart, 30);
        EXPECT_EQ(b.slowEnd, 50);
        EXPECT_EQ(cat(RCAT_GOAL).camera, c.camera);
        EXPECT_EQ(cat(RCAT_GOAL).algo, 2);

        // Played: in the middle of the slow window the speed is at its least.
        Replay_Start(2);
        Replay_Exec();
        RepSceneWork* s = RepScene_GetWork();
        s->curCat = s8(&b - s->cat);
        w().curIndex = 40;
        w().lerp = 0.0f;
        RepScene_Exec(&w());
        EXPECT_FLOAT_EQ(w().speed, 0.1f);
        w().curIndex = 60;
        RepScene_Exec(&w());
        EXPECT_FLOAT_EQ(w().speed, 0.8f);
        Replay_Cancel();
        for (int f = 0; f < 5 && Replay_IsReplay(); f++) Replay_Exec();
        klvwk.speed = 128;
    }
}

TEST_F(Scene, TheGoalReplayStopsGoingBackAtTheLastSetPlay) {
    ring(240);
    // A throw-in, then passes, then a dribble.
    w().ring[10].matchState = 1;
    chr(10, {10, 0.5f, 0.0f, 78});
    chr(60, {11, 0.5f, 0.0f, 31});
    chr(120, {12, 0.5f, 0.0f, 31});
    chr(180, {13, 0.5f, 0.0f, 3});
    analyse();
    const RepSceneWork* s = RepScene_GetWork();
    ASSERT_EQ(s->catCount, 4);
    EXPECT_EQ(s->cat[s->firstCat].type, RCAT_THROWFREE);
    EXPECT_EQ(s->cat[s->catCount - 1].algo, 2);
    EXPECT_EQ(s->cat[s->catCount - 1].endFrame, 239);
}

TEST_F(Scene, AnEmptyAnalysisPlaysTheWholeRing) {
    ring(50);
    analyse();
    const RepSceneWork* s = RepScene_GetWork();
    ASSERT_EQ(s->catCount, 1);
    EXPECT_EQ(s->cat[0].startFrame, 0);
    EXPECT_EQ(s->cat[0].endFrame, 49);
    EXPECT_EQ(s->cat[0].algo, 2);
    EXPECT_EQ(RepCam_GetCamType(s->cat[0].camera), RCT_GAME);
}

// The analysis's category lines are debug output: the released game prints them only with --trace.
TEST_F(Scene, TheCategoryLinesAreTraceOutputOnly) {
    HostOptions& o = hostOptions();
    const bool trace = o.trace;
    const u32 flag = klvwk.flag;
    klvwk.flag |= KLV_FLAG_CPRINT;
    for (bool on : {false, true}) {
        o.trace = on;
        ring(100);
        chr(35, {11, 0.5f, 0.0f, 52});
        testing::internal::CaptureStdout();
        analyse();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("cat(0)") != std::string::npos, on || !klvIsReleaseBuild()) << out;
    }
    o.trace = trace;
    klvwk.flag = flag;
}

TEST(RepCam, GoalCameraByNet) {
    struct Case {
        int flags, camera;
    } cases[] = {{RFF_GOAL0, 3}, {RFF_GOAL1, 0}, {RFF_STICK0, 3}, {RFF_STICK1, 0}, {RFF_GOAL1 | RFF_STICK0, 0}};
    for (const Case& c : cases) EXPECT_EQ(RepCam_GetGoalFixedCamera(c.flags), c.camera) << c.flags;
}

// A shot camera's blur is applied on its first frame in use only, and never while cancelling.
TEST_F(Scene, APostEffectIsAppliedOncePerCameraAndNotWhileCancelling) {
    const long cam = RepCam_SetChrCamera(&pwk[10], 11, 52, 0.0f);
    ASSERT_GE(cam, 0);
    const RepCamera& c = RepCam_GetWork()->cam[cam];
    EXPECT_EQ(c.blur, 2);
    RepCam_SetUseCamera(cam);
    RepCam_Exec(RF_PLAY | RF_CANCEL, 0);
    EXPECT_FALSE(c.state & RCS_POSTEFF) << "cancelling";
    RepCam_Exec(RF_PLAY | RF_END, 0);
    EXPECT_FALSE(c.state & RCS_POSTEFF) << "ending";
    RepCam_Exec(RF_PLAY, 0);
    EXPECT_TRUE(c.state & RCS_POSTEFF);
}

TEST(RepCam, AHeaderShotCameraHasNoYawOffsetButTheHeaderPitch) {
    EXPECT_FLOAT_EQ(RepCam_ShootYawOffset(62), 0.0f);
    EXPECT_FLOAT_EQ(RepCam_ShootYawOffset(54), 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(RepCam_ShootYawOffset(53), -3.14159265f / 4.0f);
}

}  // namespace
