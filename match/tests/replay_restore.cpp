// Restoring recorded frames: looping animation frames, the ball across a kick, the camera across a
// cut, effects and sounds fired once per pass.
#include <cstring>
#include <string>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "match/tests/presentation.h"
#include "tools/lib/effect_build.h"

namespace {

class Restore : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        Replay_InitWork();
        ASSERT_NE(Replay_GetWork(), nullptr);
        bctrl.body = &ball;
    }
    void TearDown() override {
        bctrl.body = nullptr;
        Replay_Cleanup();
        prtest::PresentationTest::TearDown();
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    static ReplayFrame frame_at(float x, float cam) {
        ReplayFrame f{};
        f.flags = RFF_SAMPLED;
        f.stepScaled = f.stepReal = 1.0f / 30.0f;
        f.ball.pos[0] = x;
        f.ball.rot[3] = 1.0f;
        for (int i = 0; i < 6; i++) f.camera[i] = cam;
        f.ballLogIndex = -1;
        return f;
    }
    colli::_RigidBody ball{};
};

// Frames of a looping animation blend across the loop point; forward frames blend plainly.
TEST(ReplayAnm, LoopingFramesBlendAcrossTheLoopPoint) {
    struct Case {
        float cur, next, length, t, want;
    } cases[] = {
        {58.0f, 2.0f, 60.0f, 0.5f, 0.0f},
        {58.0f, 2.0f, 60.0f, 0.25f, 59.0f},
        {58.0f, 2.0f, 60.0f, 0.75f, 1.0f},
        {10.0f, 20.0f, 60.0f, 0.5f, 15.0f},
        {10.0f, 10.0f, 60.0f, 0.3f, 10.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Replay_LerpAnmFrame(c.cur, c.next, c.length, c.t), c.want, 1e-4f) << c.cur << "->" << c.next << " t=" << c.t;
}

// The ball is not blended into a kick; otherwise it moves between the two frames. A camera cut
// keeps the current frame's camera, else the camera blends.
TEST_F(Restore, NoBlendAcrossAKickOrACameraCut) {
    ReplayFrame& cur = w().ring[1];
    ReplayFrame& next = w().ring[2];
    w().ring[0] = frame_at(0.0f, 0.0f);
    cur = frame_at(2.0f, 10.0f);
    next = frame_at(4.0f, 20.0f);
    w().curIndex = 1;
    struct Case {
        const char* name;
        u8 kicked;
        s16 cut;
        float ball, cam;
    } cases[] = {
        {"plain", 0, 0, 3.0f, 15.0f},
        {"kick", 1, 0, 2.0f, 15.0f},
        {"camera cut", 0, RFF_CAMCUT, 3.0f, 10.0f},
    };
    for (const Case& c : cases) {
        next.kicked = c.kicked;
        next.flags = s16(RFF_SAMPLED | c.cut | (c.kicked ? RFF_KICK : 0));
        Replay_Replay(&cur, &next, 0.5f);
        EXPECT_FLOAT_EQ(ball.pos.x, c.ball) << c.name;
        EXPECT_FLOAT_EQ(klvwk.cam_eye[0], c.cam) << c.name;
        EXPECT_FLOAT_EQ(klvwk.cam_trg[2], c.cam) << c.name;
    }
    // One frame restores the ball's whole state.
    cur.ball.lin[1] = 7.0f;
    cur.ball.prev[0] = 1.5f;
    Replay_Replay(&cur, false);
    EXPECT_FLOAT_EQ(ball.pos.x, 2.0f);
    EXPECT_FLOAT_EQ(ball.linMoment.y, 7.0f);
    EXPECT_FLOAT_EQ(ball.prevPos.x, 1.5f);
    EXPECT_FLOAT_EQ(klvwk.cam_eye[1], 10.0f);
}

// A replayed sound plays once per pass and keeps the recorded handle beside the live one.
TEST_F(Restore, SoundKeepsTheRecordedHandleBesideTheLiveOne) {
    ReplayFrame& f = w().ring[0];
    f = frame_at(0.0f, 0.0f);
    f.seCount = 1;
    f.se[0] = ReplaySe{95, 1, 0, 1234u, 100u, 1234u};
    for (ReplaySe& s : w().sounds) s.id = -1;
    const int plays = replay_se_log.num;
    Replay_ReplaySe(&f);
    int slots = 0;
    const ReplaySe* got = nullptr;
    for (const ReplaySe& s : w().sounds)
        if (s.id >= 0) slots++, got = &s;
    ASSERT_EQ(slots, 1);
    EXPECT_EQ(got->handle, 1234u);
    EXPECT_EQ(got->volume, 100u);
    EXPECT_EQ(f.se[0].played, 1);
    EXPECT_EQ(replay_se_log.num, plays) << "a replayed sound is not recorded again";
    // The sound has ended (nothing sounds here): its slot is freed and it is not played again.
    Replay_ReplaySe(&f);
    for (const ReplaySe& s : w().sounds) EXPECT_LT(s.id, 0) << "played twice";
}

// A recorded effect is created again once per pass, in the slot of its recorded index, and dies
// with its record.
TEST_F(Restore, EffectFiresOncePerPass) {
    g3dtest::startScene();
    klvEffReset();
    klvEffInit(nullptr, 8, 8, 8, 64);
    std::vector<u8> e, t;
    std::string err;
    ASSERT_TRUE(effbuild::build("emitter EFF_Kept frames=0 rate=1 life=10 col0=FF0000FF col1=0000FF00 size0=20 size1=40\n", &e,
                                &t, &err))
        << err;
    u8* eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
    u8* tex = static_cast<u8*>(klvMemGet(t.empty() ? 32 : u32(t.size()), 32, 0));
    std::memcpy(eff, e.data(), e.size());
    if (!t.empty()) std::memcpy(tex, t.data(), t.size());
    klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
    klvEffRelocate();

    ReplayFrame& a = w().ring[0];
    ReplayFrame& b = w().ring[1];
    ReplayFrame& c = w().ring[2];
    a = frame_at(0.0f, 0.0f);
    b = frame_at(0.0f, 0.0f);
    c = frame_at(0.0f, 0.0f);
    ReplayEffect r{};
    r.handle = 99;
    r.index = 5;
    r.alive = 1;
    r.is_new = 1;
    std::strcpy(r.name, "EFF_Kept");
    for (int k = 0; k < 3; k++) r.mtx[k][k] = 1.0f;
    r.scale[0] = r.scale[1] = r.scale[2] = 1.0f;
    a.effCount = b.effCount = c.effCount = 1;
    a.eff[0] = r;
    b.eff[0] = r;
    b.eff[0].is_new = 0;
    b.eff[0].mtx[0][3] = 4.0f;
    c.eff[0] = r;
    c.eff[0].is_new = 0;
    c.eff[0].alive = 0;

    Replay_ReplayEffect(&a, &b, 0.5f);
    const u32 h = w().effects[5].handle;
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(klvEffIsEnable(h));
    EXPECT_NEAR(reinterpret_cast<nw4r::ef::Effect*>(uintptr_t(h))->GetRootMtx()[0][3], 2.0f, 1e-4f) << "halfway to the next frame";
    Replay_ReplayEffect(&a, &b, 0.7f);
    EXPECT_EQ(w().effects[5].handle, h) << "not fired twice in one pass";
    Replay_ReplayEffect(&b);
    EXPECT_FLOAT_EQ(reinterpret_cast<nw4r::ef::Effect*>(uintptr_t(h))->GetRootMtx()[0][3], 4.0f);
    Replay_ReplayEffect(&c);
    EXPECT_EQ(w().effects[5].handle, 0u) << "the effect died with its record";
    klvEffDestroyAll();
    klvEffReset();
}

}  // namespace
