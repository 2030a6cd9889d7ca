// Dribble and running: the act left to a player running after a scene, the 25-degree turn, the
// back-pedal from a ball close behind, the through-pass runner, and the dribbler's claim, touch
// and run after the ball on the real ball, with the tackle of a defender who wins it.
#include <cmath>
#include <cstring>
#include <memory>

#include "colli/phys_rbody.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/input.h"
#include "match/tests/ball_testing.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;
constexpr f32 kTurn = 25.0f * kDeg;


class ActionRunTest : public MatchInfoTest {
protected:
    _PDISP body{};
    _PANM anm{};

    void SetUp() override {
        MatchInfoTest::SetUp();
        Prepare();
    }
    // Play on: team 0 attacks with player 5 its main player, nobody in a special time.
    void Prepare() {
        param(9, 3075);
        param(10, 4175);
        param(42, 90);
        param(2102, 1300);
        param(2103, 1000);
        param(2104, 800);
        for (int i = 0; i < 22; i++) {
            _PWORK* p = pl(i);
            p->corv_lv = 255;
            p->hero_time = -1.0f;
            MI_getPlInfo(p)->stamina = 300.0f;
        }
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        anm = _PANM{};
        anm.no = -1;
        anm.speed = 128;
        body = _PDISP{};
        body.anm = &anm;
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
    }
    void TearDown() override {
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
        MatchInfoTest::TearDown();
    }
    // The player's claim table: the ball claimable at step 0 at `x`, y, 0.11.
    void claim_at(int g, f32 x, f32 y) {
        std::memset(match_info.correct_ok[g], 0, sizeof match_info.correct_ok[g]);
        float pt[3] = {x, y, 0.11f};
        MI_setCorrectPos(u8(g), 0, 1, pt);
    }
    f32 run_v(int g) { return klvwk.frames_f * match_info.player_param[g].spd_normal; }
};

// ---- running ----

TEST_F(ActionRunTest, MoveLeavesTheAfterSceneRunAndClearsEveryOtherAction) {
    _PWORK* p = pl(7);
    const struct {
        s32 act, after;
    } rows[] = {{ACT_AS_MOVE, ACT_AS_MOVE}, {ACT_MOVE, ACT_NONE}, {ACT_SP_OTHER, ACT_NONE}, {ACT_SPASS, ACT_NONE}};
    for (const auto& r : rows) {
        p->act = r.act;
        match_info.pose_flag[7] = 1;
        act_move(p);
        EXPECT_EQ(p->act, r.after) << r.act;
        EXPECT_EQ(match_info.pose_flag[7], 0);
        EXPECT_EQ(act_wf(p->act_w0), std::hypot(p->mvec[0], p->mvec[1])) << "the speed of the call";
    }
}

// The main player chases the ball's claim point: facing +x, he turns at most 25 degrees a call.
TEST_F(ActionRunTest, TurnsAreCappedAt25Degrees) {
    _PWORK* p = pl(5);
    const struct {
        f32 to;     // direction of the claim point (and the ball)
        f32 turn;   // facing after one call
    } rows[] = {{10.0f * kDeg, 10.0f * kDeg}, {24.0f * kDeg, 24.0f * kDeg}, {90.0f * kDeg, kTurn},
                {-90.0f * kDeg, -kTurn},      {179.0f * kDeg, kTurn},       {-179.0f * kDeg, -kTurn}};
    for (const auto& r : rows) {
        at(5, 0.0f, 0.0f);
        p->dir = 0.0f;
        claim_at(5, 5.0f * std::cos(r.to), 5.0f * std::sin(r.to));
        pwk[1].pos[0] = 5.0f * std::cos(r.to);
        pwk[1].pos[1] = 5.0f * std::sin(r.to);
        p->ball_dir = r.to;
        act_move(p);
        EXPECT_NEAR(p->dir, r.turn, 1e-5f) << r.to / kDeg;
        // The run itself goes straight at the point at full speed.
        EXPECT_NEAR(p->mvec[0], run_v(5) * std::cos(r.to), 1e-5f) << r.to / kDeg;
        EXPECT_NEAR(p->mvec[1], run_v(5) * std::sin(r.to), 1e-5f) << r.to / kDeg;
    }
    // Three more calls finish a half turn.
    claim_at(5, -5.0f, 0.0f);
    p->dir = 0.0f;
    p->ball_dir = kPi;
    pwk[1].pos[0] = -5.0f, pwk[1].pos[1] = 0.0f;
    for (int k = 1; k <= 8; k++) {
        act_move(p);
        EXPECT_NEAR(std::fabs(p->dir), std::fmin(f32(k) * kTurn, kPi), 1e-4f) << k;
    }
}

TEST_F(ActionRunTest, BackPedalsFromABallCloseBehindBeyond135Degrees) {
    _PWORK* p = pl(5);
    p->disp = &body;
    struct Row {
        const char* what;
        f32 run;     // direction of the run
        f32 ball;    // direction of the ball
        f32 dist;    // distance of the ball
        f32 trg;     // distance of the run's target
        int anim;
        f32 face;    // the direction the facing turns to
    };
    const Row rows[] = {
        {"136 degrees off, ball at 5 m", 0.0f, 136.0f * kDeg, 5.0f, 5.0f, 51, 136.0f * kDeg},
        {"134 degrees off", 0.0f, 134.0f * kDeg, 5.0f, 5.0f, 2, 0.0f},
        {"ball beyond 8 m", 0.0f, 170.0f * kDeg, 8.5f, 5.0f, 2, 0.0f},
        {"ball at 8 m", 0.0f, 170.0f * kDeg, 8.0f, 5.0f, 51, 170.0f * kDeg},
        {"slow: faces the ball", 0.0f, 90.0f * kDeg, 5.0f, 0.05f, 74, 90.0f * kDeg},
    };
    for (const Row& r : rows) {
        at(5, 0.0f, 0.0f);
        p->dir = r.run;
        claim_at(5, r.trg * std::cos(r.run), r.trg * std::sin(r.run));
        pwk[1].pos[0] = r.dist * std::cos(r.ball);
        pwk[1].pos[1] = r.dist * std::sin(r.ball);
        p->ball_dir = r.ball;
        anm.no = -1;
        act_move(p);
        EXPECT_EQ(anm.no, r.anim) << r.what;
        EXPECT_NEAR(p->dir, r.run + klvCalMovAng(r.run, r.face, kTurn), 1e-5f) << r.what;
        // The feet keep running the way they went.
        const f32 v = std::fmin(run_v(5), r.trg);
        EXPECT_NEAR(p->mvec[0], v * std::cos(r.run), 1e-5f) << r.what;
        EXPECT_NEAR(p->mvec[1], v * std::sin(r.run), 1e-5f) << r.what;
    }
}

TEST_F(ActionRunTest, ThroughPassRunnerReachingTheTargetClearsIt) {
    _PWORK* p = pl(5);
    match_info.mi_state = MI_STATE_ATTACKPASS;
    match_info.ctrl_timer = 40.0f;
    at(5, 0.0f, 10.0f);
    p->dir = kPi / 2.0f;
    match_info.through_pos[0] = 0.0f, match_info.through_pos[1] = 20.0f, match_info.through_pos[2] = 0.11f;
    act_move(p);
    EXPECT_NEAR(p->mvec[1], run_v(5), 1e-6f);
    EXPECT_EQ(match_info.ctrl_timer, 40.0f);
    EXPECT_EQ(match_info.through_pos[1], 20.0f);

    // Within this call's run: he stops on it, and the target and the pass time are gone.
    match_info.through_pos[1] = 10.0f + 0.5f * run_v(5);
    act_move(p);
    EXPECT_NEAR(p->mvec[1], 0.5f * run_v(5), 1e-6f);
    EXPECT_EQ(match_info.ctrl_timer, -60.0f);
    EXPECT_EQ(match_info.through_pos[0], 0.0f);
    EXPECT_EQ(match_info.through_pos[1], 0.0f);
    EXPECT_EQ(match_info.through_pos[2], 0.0f);
}

// ---- dribbling on the real ball ----

class DribbleTest : public ActionRunTest {
protected:
    std::unique_ptr<balltest::BallWorld> ball;

    void SetUp() override {
        MatchInfoTest::SetUp();
        // The ball world clears match information and the parameters: set them again.
        ball = std::make_unique<balltest::BallWorld>();
        in_play();
        Prepare();
        for (int i = 0; i < 22; i++) pl(i)->act_req = ACT_BIT(ACT_MOVE);
    }
    void TearDown() override {
        ball.reset();
        ActionRunTest::TearDown();
    }
    void ball_at(f32 x, f32 y) {
        const float pos[3] = {x, y, 0.11f}, rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_set_pos(pos, rot);
    }
    bool claimed(int g) const { return (match_info.kick_owner >> g) & 1u; }
};

TEST_F(DribbleTest, DribblerTouchesOnceThenRunsAfterTheBallUntilHeClaimsAgain) {
    _PWORK* p = pl(5);
    // A user holds the stick along +x.
    give(0, 5);
    klvwk.cam_yaw = 0.0f;
    gBtnWork[0].magnitude = 10.0f;
    gBtnWork[0].angle = kPi / 2.0f;
    at(5, 0.0f, 0.0f);
    p->dir = 0.0f;
    ball_at(0.3f, 0.0f);
    claim_at(5, 0.3f, 0.0f);

    // The claim and the touch: 0.65 ahead of the contact point 0.32 past the target, in 0.1 s.
    ASSERT_EQ(act_dribble(p), 1);
    EXPECT_EQ(p->act, ACT_MOVE);
    EXPECT_FALSE(claimed(5)) << "the touch gives the claim up";
    EXPECT_EQ(pwk[1].ball_kicker, 5);
    EXPECT_EQ(pwk[1].ball_wait, 5);
    EXPECT_EQ(match_info.pose_flag[5], 1);
    float pos[3], mv[3];
    bctrl_get_pos(pos, nullptr);
    EXPECT_NEAR(pos[0], 0.62f, 1e-4f);
    // The launch waits in the body for its next step (collision frame: x mirrored, y up, z along y).
    const f32 im = bctrl.body->invMass;
    EXPECT_NEAR(-bctrl.body->force.x * im, 6.5f, 1e-3f);
    EXPECT_NEAR(bctrl.body->force.z * im, 0.0f, 1e-4f);
    EXPECT_NEAR(p->mvec[0], std::fmin(run_v(5), 0.3f), 1e-6f) << "towards the target";

    // While the ball is just kicked he runs after it along his direction and never touches it.
    int touches = 0;
    for (int f = 0; f < 4; f++) {
        ball->Frame();
        claim_at(5, pwk[1].pos[0], pwk[1].pos[1]);
        const s32 wait = pwk[1].ball_wait;
        ASSERT_EQ(act_dribble(p), 1) << f;
        if (pwk[1].ball_wait != wait) touches++;
        EXPECT_FALSE(claimed(5)) << f;
        EXPECT_GT(p->mvec[0], 0.0f) << f;
        EXPECT_NEAR(p->mvec[1], 0.0f, 1e-6f) << f;
    }
    EXPECT_EQ(touches, 0);
    ASSERT_TRUE(bctrl_get_move_vec(mv));
    EXPECT_GT(mv[0], 1.0f) << "the ball still rolls on its own";

    // Once the ball may be claimed again he claims and touches it again.
    ball->Frame();
    ASSERT_EQ(pwk[1].ball_wait, 0);
    claim_at(5, pwk[1].pos[0], pwk[1].pos[1]);
    ASSERT_EQ(act_dribble(p), 1);
    EXPECT_EQ(pwk[1].ball_wait, 5);
    EXPECT_FALSE(claimed(5));
}

// A ball that left his line after the touch (touched from his side, or stopped by a body) is
// run at, not run away from: he reaches it and plays it again.
TEST_F(DribbleTest, AfterHisTouchHeRunsAtABallThatLeftHisLine) {
    _PWORK* p = pl(5);  // the computer's main player, dribbling along +x
    at(5, 0.0f, 0.0f);
    p->dir = 0.0f;
    p->act = ACT_MOVE;
    p->act_w0 = act_fw(0.0f);
    ball_at(-1.0f, 1.0f);  // lying still behind him, to his left
    pwk[1].ball_kicker = 5;
    match_info.kick_owner = 0;
    int touched_at = -1;
    for (int f = 0; f < 30 && touched_at < 0; f++) {
        ball->Frame();
        // The claim of the next step: a ball within 0.3 (the reach of a player of normal speed).
        std::memset(match_info.correct_ok[5], 0, sizeof match_info.correct_ok[5]);
        if (klvCalLen2d(p->pos, pwk[1].pos) <= 0.3f) claim_at(5, pwk[1].pos[0], pwk[1].pos[1]);
        const s32 wait = pwk[1].ball_wait;
        ASSERT_EQ(act_dribble(p), 1) << f;
        if (pwk[1].ball_wait > wait) {
            touched_at = f;
            break;
        }
        if (f == 0) {
            EXPECT_NEAR(std::atan2(p->mvec[1], p->mvec[0]), 0.75f * kPi, 1e-3f) << "straight at the ball";
        }
        EXPECT_LE(klvCalLen2d(p->pos, pwk[1].pos), std::sqrt(2.0f) + 1e-4f) << "never farther away " << f;
        p->pos[0] += p->mvec[0];
        p->pos[1] += p->mvec[1];
    }
    EXPECT_GE(touched_at, 1) << "he reached the ball and touched it again";
}

TEST_F(DribbleTest, UserWithTheStickAtRestDribblesStanding) {
    _PWORK* p = pl(5);
    give(0, 5);
    p->disp = &body;
    at(5, 1.0f, 2.0f);
    p->dir = kPi / 2.0f;
    ball_at(1.0f, 2.3f);
    claim_at(5, 1.0f, 2.3f);
    ASSERT_EQ(act_dribble(p), 1);
    EXPECT_EQ(anm.no, 33);
    // The ball is stopped 0.32 ahead of where his run ends, at his height plus the ball's.
    float pos[3], mv[3] = {0.0f, 0.0f, 0.0f};
    bctrl_get_pos(pos, nullptr);
    EXPECT_NEAR(pos[0], 1.0f + p->mvec[0], 1e-4f);
    EXPECT_NEAR(pos[1], 2.0f + p->mvec[1] + 0.32f, 1e-4f);
    EXPECT_NEAR(pos[2], 0.11f, 1e-4f);
    EXPECT_FALSE(bctrl_get_move_vec(mv));
    EXPECT_EQ(pwk[1].ball_kicker, 5);
}

TEST_F(DribbleTest, DefenderWinningTheBallTripsOpponentsUnlessOneIsInAfterMoveTime) {
    // Player 14 (team 1) holds the claim and touches now; team 0 attacks with player 5 dribbling.
    auto ready = [this] {
        _PWORK* p = pl(14);
        p->act = ACT_MOVE;
        p->act_tm = act_fw(0.0f);
        p->act_w0 = act_fw(0.0f);
        p->act_w1 = act_fw(0.3f), p->act_w2 = act_fw(0.0f), p->act_w3 = act_fw(0.11f);
        p->act_w4 = 0x100;  // running
        p->dir = 0.0f;
        at(14, 0.0f, 0.0f);
        at(6, 1.0f, 0.5f);    // within 1.28
        at(7, 1.2f, 0.5f);    // 1.3 away
        at(5, 10.0f, 0.0f);   // the dribbling holder, far
        for (int g : {5, 6, 7}) {
            pl(g)->act = ACT_NONE;
            pl(g)->act_flag = 0;
            pl(g)->dir = 0.5f + 0.1f * f32(g);
        }
        ball_at(0.3f, 0.0f);
        match_info.kick_owner = 1u << 14;
        match_info.off_tm = 0;
        match_info.mi_state = MI_STATE_DRIBBLE;
    };
    ready();
    pl(6)->act_tm2 = 0.0f;
    ASSERT_EQ(act_dribble(pl(14)), 1);
    for (int g : {5, 6}) {
        EXPECT_EQ(pl(g)->act, ACT_STUMBLE) << g;
        EXPECT_EQ(pl(g)->act_flag, ACT_FLAG_START | ACT_FLAG_CHANGED) << g;
        EXPECT_EQ(act_wf(pl(g)->act_tm), pl(g)->dir) << "the stumble keeps his facing";
    }
    EXPECT_EQ(pl(7)->act, ACT_NONE);
    EXPECT_EQ(match_info.off_tm, 1);
    EXPECT_EQ(match_info.main_pl[1], 3);
    EXPECT_EQ(match_info.main_pl[0], 6) << "the nearest opponent marks him";
    EXPECT_EQ(pwk[1].ball_kicker, 14);

    // An opponent close by in after-move time stops the dribble before the touch.
    ready();
    pl(6)->act_tm2 = 64.0f;
    pwk[1].ball_kicker = 100;
    EXPECT_EQ(act_dribble(pl(14)), 0);
    EXPECT_EQ(match_info.off_tm, 0);
    EXPECT_EQ(pwk[1].ball_kicker, 100) << "no touch";
    EXPECT_TRUE(claimed(14));
}

}  // namespace
