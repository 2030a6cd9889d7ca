// The ball: launches and the prediction, bounces, net hits and the temporary restitution, node
// attachment, the touch bookkeeping of the interface, and the trajectory logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/appli.h"
#include "colli/phys_rbody.h"
#include "colli/phys_scene.h"
#include "library/klv_mdl.h"
#include "match/MatchSetting.h"
#include "match/tests/ball_testing.h"

using balltest::BallWorld;

namespace {

f32 Dist(const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The velocity a launch left waiting in the body for its next step (collision frame).
colli::_Vec3D Launched() {
    colli::_Vec3D v = bctrl.body->force;
    colli::Vec3D_Scale(&v, bctrl.body->invMass);
    return v;
}

}  // namespace

// A loft pass of one second flies the parabola to its target; the launch frame itself does not
// move the ball, and a pass to its own start spins nothing.
TEST(Ball, LoftPassReachesItsTarget) {
    BallWorld w;
    const float from[3] = {0.0f, 0.0f, 0.11f}, to[3] = {10.0f, 0.0f, 0.11f};
    bctrl_disable_friction();
    bctrl_set_pass(from, to, 1.0f, 2.0f, true, false, BALL_TAIL_01);
    const colli::_Vec3D v = Launched();
    EXPECT_NEAR(v.x, -10.0f, 1e-5f);
    EXPECT_NEAR(v.y, 4.9f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    EXPECT_GT(colli::Vec3D_Length(&bctrl.body->torque), 0.0f);
    EXPECT_EQ(bctrl.touch, 1);
    float pos[3];
    for (int f = 0; f < 30; f++) w.Frame();
    w.Pos(pos);
    EXPECT_LT(Dist(pos, to), 0.1f) << pos[0] << " " << pos[1] << " " << pos[2];

    // the same pass through the interface: the kick frame shows the ball where it was kicked
    bctrl_enable_friction();
    BallSetPass(from, to, 1.0f, 0.0f, true, 3, true, false, BALL_TAIL_01);
    w.Frame();
    w.Pos(pos);
    EXPECT_LT(Dist(pos, from), 1e-5f);
    for (int n = 1; n <= 90; n++) {
        float f[3];
        ASSERT_TRUE(BallGetFuturePos(n, f));
        ASSERT_LT(Dist(f, from), 1e-5f) << n;
    }
    w.Frame();
    w.Pos(pos);
    EXPECT_GT(pos[0], 0.2f);  // the next frame flies

    // a pass to its own start has no direction to spin about
    bctrl_set_pass(from, from, 1.0f, 5.0f, false, false, BALL_TAIL_01);
    EXPECT_EQ(colli::Vec3D_Length(&bctrl.body->torque), 0.0f);
}

// In a flight without contacts the table of frame f holds the real positions of the next 90 frames;
// a request outside 1..90 reads the nearest end of the table.
TEST(Ball, PredictionIsTheRealFlight) {
    BallWorld w;
    app_wk.colli_blk = nullptr;
    const float from[3] = {0.0f, 0.0f, 30.0f}, vel[3] = {6.0f, -3.0f, 12.0f};
    bctrl_set_shoot(from, vel, 1.0f, false, BALL_TAIL_01);
    w.Frame();
    float table[90][3];
    for (int n = 1; n <= 90; n++) BallGetFuturePos(n, table[n - 1]);
    float low[3], high[3];
    BallGetFuturePos(0, low);
    BallGetFuturePos(1000, high);
    EXPECT_EQ(std::memcmp(low, table[0], sizeof low), 0);
    EXPECT_EQ(std::memcmp(high, table[89], sizeof high), 0);
    for (int n = 1; n <= 90; n++) {
        if (n > 1) w.Frame();
        float pos[3];
        w.Pos(pos);
        ASSERT_LT(Dist(pos, table[n - 1]), 1e-5f) << n;
    }
}

// Most frames move the last prediction down a step and run only its last step; each frame's table
// and the prediction body's state are still those of a whole run: a shot that bounces and rolls, a
// second kick, a drop, played once as usual and once with every prediction run
// whole.
TEST(Ball, PredictionMovedDownIsTheWholeRun) {
    struct Frame {
        f32 table[BCTRL_FUTURE_NUM][3];
        colli::_RigidBody body;
    };
    auto play = [](bool whole) {
        std::vector<Frame> frames;
        BallWorld w;
        const float from[3] = {0.0f, 0.0f, 0.11f}, vel[3] = {8.0f, 3.0f, 6.0f};
        bctrl_set_shoot(from, vel, 2.0f, false, BALL_TAIL_01);
        for (int f = 0; f < 600; f++) {
            if (f == 120) {
                float at[3];
                w.Pos(at);
                const float again[3] = {-5.0f, 2.0f, 4.0f};
                bctrl_set_shoot(at, again, 1.0f, false, BALL_TAIL_01);
            }
            if (f == 300) {  // dropped, to bounce and come to rest
                const float drop[3] = {5.0f, 5.0f, 1.0f};
                float rot[4], at[3];
                bctrl_get_pos(at, rot);
                bctrl_set_pos(drop, rot);
            }
            if (whole) bctrl.future_pos[0][0] += 1.0f;  // not the table the last run left: run whole
            w.Frame();
            Frame r;
            std::memcpy(r.table, bctrl.future_pos, sizeof r.table);
            std::memcpy(&r.body, bctrl.fbody, sizeof r.body);
            frames.push_back(r);
        }
        return frames;
    };
    const std::vector<Frame> moved = play(false), run = play(true);
    ASSERT_EQ(moved.size(), run.size());
    int down = 0;  // frames whose table is the last one's moved down, as a free flight or roll gives
    for (size_t f = 1; f < moved.size(); f++)
        down += std::memcmp(moved[f].table[0], moved[f - 1].table[1], sizeof moved[f].table - sizeof moved[f].table[0]) == 0;
    EXPECT_GT(down, 500);
    EXPECT_LT(down, 599) << "the kicks and the drop start new tables";
    for (size_t f = 0; f < moved.size(); f++) {
        ASSERT_EQ(std::memcmp(moved[f].table, run[f].table, sizeof moved[f].table), 0) << "frame " << f;
        ASSERT_EQ(std::memcmp(&moved[f].body, &run[f].body, sizeof moved[f].body), 0) << "frame " << f;
    }
}

// Dropped from 1 m the ball bounces at 0.6 and comes to rest; a temporary restitution holds until
// the first reported bounce; a net hit is a bounce of material 1 that frees the kick claim and
// hides the next stadium contact.
TEST(Ball, BouncesRestitutionAndNetHit) {
    BallWorld w;
    const float drop[3] = {5.0f, 5.0f, 1.0f};
    float rot[4], pos[3];
    bctrl_get_pos(pos, rot);
    bctrl_set_pos(drop, rot);
    bctrl_set_ontime_reflection(0.3f);
    // per bounce: the speed at the contact and the rising speed it left (before a step's gravity)
    std::vector<f32> impact, rebound;
    int last_bounce = 0;
    for (int f = 0; f < 300; f++) {
        w.Frame();
        const f32 vz = bctrl.body->linMoment.y * bctrl.body->invMass;
        if (bctrl_chk_bound()) {
            EXPECT_EQ(bctrl_get_bound_material(), 0);
            if (impact.empty()) {
                EXPECT_EQ(bctrl.body->reflection, 0.6f) << "restored in the update of the first bounce";
                EXPECT_EQ(bctrl.reflect_tmp, 0);
            }
            impact.push_back(bctrl.bound.contactSpeed);
            last_bounce = f;
        } else if (impact.empty()) {
            ASSERT_EQ(bctrl.body->reflection, 0.3f);
        }
        if (rebound.size() < impact.size() && vz > 0.0f) rebound.push_back(vz + 9.8f / 30.0f);
    }
    ASSERT_GE(rebound.size(), 2u);
    EXPECT_NEAR(rebound[0] / impact[0], 0.3f, 0.05f);
    EXPECT_NEAR(rebound[1] / impact[1], 0.6f, 0.06f);
    // at rest on the pitch: no bounce in the last 100 frames
    EXPECT_LT(last_bounce, 200);
    w.Pos(pos);
    EXPECT_NEAR(pos[2], 0.11f, 0.01f);

    // the net: hit while falling onto the pitch; the contact of the next step is not reported,
    // the net hit is, as material 1, and it frees the claim
    const float from[3] = {0.0f, 20.0f, 0.3f}, vel[3] = {0.0f, 8.0f, -3.0f};
    BallSetShoot(from, vel, 0.0f, 5, true, false, BALL_TAIL_01);
    ASSERT_EQ(match_info.kick_owner, 1u << 5);
    w.Frame();
    w.Frame();
    EXPECT_EQ(bctrl_chk_bound(), 0);
    bctrl_set_net_hit();
    w.Frame();
    EXPECT_TRUE(bctrl.body->state & colli::RBODY_STATE_HITMAP);
    EXPECT_EQ(bctrl_chk_bound(), 1);
    EXPECT_EQ(bctrl_get_bound_material(), 1);
    EXPECT_EQ(match_info.kick_owner, 0u);
    EXPECT_GT(bctrl.bound.contactNormal.y, 0.0f);  // against the flight, which went down
    EXPECT_LT(bctrl.bound.contactNormal.z, -0.9f);
}

// Held on a player's "ball" node the ball follows it without gravity and cannot be shot;
// letting go gives gravity back.
TEST(Ball, FollowsANodeWhileAttached) {
    BallWorld w;
    _PWORK* keeper = pw_aloc(nullptr, charatest::BODY, 0);
    ASSERT_NE(keeper, nullptr);
    _PDISP* kd = pw_get_pdisp(keeper);
    auto place = [&](f32 x, f32 y) {
        keeper->pos[0] = x, keeper->pos[1] = y, keeper->pos[2] = 0.0f;
        pd_update_pos(keeper);
        Mtx id;
        PSMTXIdentity(id);
        klvUpdateMdl(kd);
        kd->mdl->CalcWorldMtx(id, nullptr);
    };
    place(1.0f, 2.0f);
    EXPECT_FALSE(BallAttachNode(nullptr));
    ASSERT_TRUE(BallAttachNode(keeper));
    EXPECT_EQ(bctrl_chk_attach_node(), 1);
    EXPECT_EQ(bctrl.gravity_on, 0);
    EXPECT_TRUE(bctrl.scene->flags & colli::PHYS_FLAG_NOGRAVITY);
    EXPECT_TRUE(bctrl.fscene->flags & colli::PHYS_FLAG_NOGRAVITY);
    for (int f = 0; f < 4; f++) {
        place(1.0f + 0.5f * f, 2.0f - 0.25f * f);
        w.Frame();
        // the application's fourth frame hook moves the ball after the characters
        appLoop4();
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        float node[3], pos[3];
        klvNodeCalPos(kd, "ball", zero, node, 0.0f);
        w.Pos(pos);
        ASSERT_LT(Dist(pos, node), 1e-4f) << f;
        EXPECT_LT(Dist(w.ball->pos, node), 1e-4f);
    }
    // a shot while held changes nothing
    const colli::_Vec3D before = bctrl.body->pos;
    const float from[3] = {0.0f, 0.0f, 1.0f}, vel[3] = {20.0f, 0.0f, 0.0f};
    bctrl_set_shoot(from, vel, 0.0f, true, BALL_TAIL_02);
    EXPECT_EQ(std::memcmp(&before, &bctrl.body->pos, sizeof before), 0);
    EXPECT_EQ(Launched().x, 0.0f);
    EXPECT_EQ(bctrl.touch, 0);
    EXPECT_TRUE(bctrl_attach_exec());
    klvwk.pause_a = 0x4;  // nothing while the library is halted
    EXPECT_FALSE(bctrl_attach_exec());
    klvwk.pause_a = 0;
    bctrl_detach_node();
    EXPECT_EQ(bctrl.gravity_on, 1);
    EXPECT_FALSE(bctrl.scene->flags & colli::PHYS_FLAG_NOGRAVITY);
    EXPECT_FALSE(bctrl_attach_exec());
}

// What every touch leaves behind, and the frames after it.
TEST(Ball, TouchBookkeeping) {
    BallWorld w;
    const float at[3] = {1.0f, 1.0f, 0.0f}, to[3] = {5.0f, 1.0f, 0.0f};
    struct {
        const char* what;
        int call;  // 0 pass, 1 stop, 2 correction
        u8 kicker;
        bool claim;
        u8 want_kicker;
        s32 want_wait;
        u32 want_owner;
    } cases[] = {
        {"pass with a claim", 0, 7, true, 7, 5, 1u << 7},
        {"pass without one", 0, 7, false, 7, 5, 0},
        {"nobody keeps the last kicker", 0, 100, true, 9, 2, 0},
        {"a stop without a claim", 1, 4, false, 4, 5, 0},
        {"a correction claims", 2, 21, false, 21, 5, 1u << 21},
    };
    for (const auto& c : cases) {
        w.ball->ball_kicker = 9;
        w.ball->ball_wait = 2;
        match_info.kick_owner = 0xFFFF;
        match_mgr.technique_ok = 0;
        match_mgr.ball_timer = 30.0f;
        if (c.call == 0) BallSetPass(at, to, 1.0f, 0.0f, false, c.kicker, c.claim, false, BALL_TAIL_01);
        else if (c.call == 1) BallStop(at, c.kicker, c.claim);
        else BallCorrect(at, c.kicker, false, false, false);
        EXPECT_EQ(w.ball->ball_kicker, c.want_kicker) << c.what;
        EXPECT_EQ(w.ball->ball_wait, c.want_wait) << c.what;
        EXPECT_EQ(match_info.kick_owner, c.want_owner) << c.what;
        EXPECT_EQ(w.ball->ball_kicked, 1) << c.what;
        EXPECT_EQ(bctrl.step_on, 0) << c.what;
        EXPECT_EQ(match_mgr.technique_ok, 1) << c.what;
        EXPECT_EQ(match_mgr.ball_timer, -1.0f) << c.what;
    }
    // a stopped ball never lies below its height
    float pos[3];
    w.Pos(pos);
    EXPECT_EQ(pos[2], 0.11f);
    // the wait falls by one a frame; the kicked flag lasts one update
    BallStop(at, 3, true);
    for (int f = 1; f <= 6; f++) {
        w.Frame();
        EXPECT_EQ(w.ball->ball_wait, std::max(0, 5 - f));
        EXPECT_EQ(w.ball->ball_kicked, 0);
    }
    // a restart: at the set-play spot at the ball's height, nobody's
    match_mgr.setplay_pos[0] = -3.0f, match_mgr.setplay_pos[1] = 12.0f;
    BallRestart();
    w.Pos(pos);
    EXPECT_NEAR(pos[0], -3.0f, 1e-5f);
    EXPECT_NEAR(pos[1], 12.0f, 1e-5f);
    EXPECT_NEAR(pos[2], 0.11f, 1e-5f);
    EXPECT_EQ(w.ball->ball_kicker, 100);
    EXPECT_EQ(w.ball->ball_wait, 0);
}

// A thrown ball puts the match back in play on the first frame it is inside the touch line.
TEST(Ball, ThrowInResumesPlayInsideTheTouchLine) {
    for (f32 start : {35.0f, -35.0f}) {
        BallWorld w;
        const f32 s = start > 0 ? 1.0f : -1.0f;
        match_mgr.state = MM_STATE_THROWIN;
        match_info.mi_state = MI_STATE_PASS;
        bctrl_disable_friction();
        bctrl_disable_gravity();
        const float from[3] = {start, 0.0f, 1.0f}, vel[3] = {-s * 3.0f, 0.0f, 0.0f};
        BallSetShoot(from, vel, 0.0f, 2, true, false, BALL_TAIL_01);
        bctrl_disable_friction();
        bctrl_disable_gravity();
        int inside = -1, resumed = -1;
        for (int f = 0; f < 20 && resumed < 0; f++) {
            w.Frame();
            float pos[3];
            w.Pos(pos);
            if (inside < 0 && std::fabs(pos[0]) <= 34.0f) inside = f;
            if (match_mgr.state == MM_STATE_INPLAY) resumed = f;
        }
        EXPECT_GE(inside, 1);
        EXPECT_EQ(resumed, inside);
    }
    // exactly on the line counts as inside
    BallWorld w;
    match_mgr.state = MM_STATE_THROWIN;
    match_info.mi_state = MI_STATE_LONGPASS;
    const float on[3] = {34.0f, 3.0f, 0.11f};
    float rot[4] = {0, 0, 0, 1};
    bctrl_execute(on, rot);
    w.Frame();
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
}

// Four logs: a fifth kick takes the one that has faded longest; a slow ball stops recording; a
// finished log is free again within 15 frames.
TEST(Ball, TrajectoryLogs) {
    BallWorld w;
    BCTRL_LOGWORK* lw = bctrl_get_logwork();
    ASSERT_NE(lw, nullptr);
    ASSERT_NE(w.ball->disp->attach[0], nullptr);  // the trail's draw procedure
    EXPECT_EQ(lw->cur, -1);
    EXPECT_EQ(lw->enable, 1);
    bctrl_disable_gravity();
    bctrl_disable_friction();
    float at[3] = {0.0f, 0.0f, 1.0f};
    const float fast[3] = {0.0f, 20.0f, 0.0f};
    for (int k = 0; k < 4; k++) {
        bctrl_set_shoot(at, fast, 0.0f, true, BallTailType(k));
        EXPECT_EQ(lw->cur, k);
        EXPECT_EQ(bctrl_get_kick(), 1);
        for (int f = 0; f < 10; f++) bctrl_update();
        EXPECT_EQ(lw->logs[k].num, 10);
        bctrl_draw();
    }
    // every log now fades: the first has faded longest
    EXPECT_LT(lw->logs[0].age, lw->logs[1].age);
    lw->logs[2].age = lw->logs[0].age;  // a tie goes to the lower index
    bctrl_set_shoot(at, fast, 0.0f, true, BALL_TAIL_03);
    EXPECT_EQ(lw->cur, 0);
    EXPECT_EQ(lw->logs[0].tail, BALL_TAIL_03);
    EXPECT_EQ(lw->logs[0].num, 0);
    EXPECT_EQ(lw->logs[0].alpha, 1.0f);

    // recording: 15 points at most, newest at top
    for (int f = 0; f < 20; f++) bctrl_update();
    EXPECT_EQ(lw->logs[0].num, 15);
    EXPECT_EQ(lw->cur, 0);
    // below 1.5 m/s the recording stops
    const float slow[3] = {0.0f, 1.4f, 0.0f};
    bctrl_set_shoot(at, slow, 0.0f, true, BALL_TAIL_01);
    const int slow_log = lw->cur;
    ASSERT_GE(slow_log, 0);
    bctrl_update();
    EXPECT_EQ(lw->cur, -1);
    EXPECT_EQ(lw->logs[slow_log].num, 0);
    // a finished log with 15 points is free after at most 15 frames, fading all the while
    bctrl_set_shoot(at, fast, 0.0f, true, BALL_TAIL_01);
    const int full = lw->cur;
    for (int f = 0; f < 15; f++) bctrl_update();
    ASSERT_EQ(lw->logs[full].num, 15);
    bctrl_hide_ball();
    EXPECT_EQ(lw->cur, -1);
    int frames = 0;
    while (lw->logs[full].use && frames < 20) {
        const f32 a = lw->logs[full].alpha;
        bctrl_draw();
        frames++;
        if (a > 0.0f) {
            EXPECT_LT(lw->logs[full].alpha, a);
        }
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(lw->logs[full].age, 250);
}

// The save image gives back every field, so two balls can take turns in the one controller.
TEST(Ball, SaveImageRoundTrip) {
    BallWorld w;
    const float from[3] = {1.0f, 2.0f, 0.5f}, vel[3] = {3.0f, 0.0f, 4.0f};
    bctrl_set_shoot(from, vel, 0.0f, true, BALL_TAIL_02);
    bctrl_update();
    BCTRL_WORK saved;
    bctrl_get_work(&saved);
    bctrl_hide_ball();
    bctrl_disable_future();
    bctrl_set_work(&saved);
    EXPECT_EQ(std::memcmp(&saved, &bctrl, sizeof saved), 0);
    EXPECT_EQ(bctrl.visible, 1);
    EXPECT_EQ(bctrl.future_on, 1);
}
