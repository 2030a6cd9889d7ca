// Kicks and trap: the contact row chosen by the predicted height, the look-ahead of a character
// without contact data, the claim of two kickers in one frame, the trap of a slow low ball, and
// where an all-computer team aims its shots.
#include <gtest/gtest.h>

#include <cmath>

#include "library/klv_calc.h"
#include "match/ballctrl.h"
#include "match/matchslow.h"
#include "match/tests/kick_testing.h"

using kicktest::KickTest;
using kicktest::Table;

// Rows are tried in order with both bounds inclusive: a ball predicted at exactly 0.8 x height is
// met by the low pass (31), just above it by the high one (63, head held: the pose flag set); a
// kick to the right of the ball plays the mirrored twin 68 with its own contact point. The player
// stands so that the contact point meets the predicted ball, and glides there by the contact frame.
TEST_F(KickTest, ShortPassRowByPredictedHeight) {
    _PWORK* p = get_pw(3);
    const f32 h08 = 0.8f * p->height;
    struct {
        f32 z, dir;
        int anm;   // 0: no start
        u8 pose;
    } cases[] = {
        {0.11f, 0.5f, 31, 0},
        {h08, 0.5f, 31, 0},
        {std::nextafter(h08, 9.0f), 0.5f, 63, 1},
        {2.0f * p->height, 0.5f, 63, 1},
        {std::nextafter(2.0f * p->height, 9.0f), 0.5f, 0, 0},
        {0.11f, -0.5f, 68, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " dir " << c.dir);
        p->act = ACT_MOVE;
        p->pos[0] = p->pos[1] = p->pos[2] = 0.0f;
        p->dir = p->ball_dir = 0.0f;
        match_info.kick_owner = 0;
        match_info.pose_flag[3] = 7;
        const int cf = c.anm ? Table().at(c.anm).contact_frame : 12;
        Predict(p, cf / 2, 1.0f, 0.5f, c.z);
        NpcKick(p, MI_STATE_PASS, c.dir);
        const int busy = Run(act_spass, p, true);
        if (c.anm == 0) {
            EXPECT_EQ(busy, 0);
            EXPECT_EQ(p->act, ACT_MOVE);
            EXPECT_EQ(match_info.kick_owner, 0u);
            continue;
        }
        ASSERT_EQ(busy, 1);
        EXPECT_EQ(p->act, ACT_SPASS);
        EXPECT_EQ(match_info.kick_owner, 1u << 3);
        EXPECT_EQ(match_info.pose_flag[3], c.pose);
        EXPECT_EQ(p->act_w0, u32(MI_STATE_PASS));
        EXPECT_EQ(Fl(p->act_tm), c.dir);
        EXPECT_EQ(Fl(p->act_w2), f32(cf - 1)) << "frames to contact, one frame counted";
        const AnimRow& a = Table().at(c.anm);
        const f32 ang = klvCalRegularAng(c.dir + f32(a.angle));
        const f32 want[3] = {1.0f - f32(a.reach) * std::cos(ang), 0.5f - f32(a.reach) * std::sin(ang),
                             std::fmax(0.0f, c.z - f32(a.height))};
        EXPECT_FLOAT_EQ(Fl(p->act_w3), want[0]);
        EXPECT_FLOAT_EQ(Fl(p->act_w4), want[1]);
        EXPECT_FLOAT_EQ(Fl(p->act_w5), want[2]);
        // the glide covers 1/(frames left) of the way each frame and arrives on the contact frame
        EXPECT_FLOAT_EQ(p->pos[0], want[0] / f32(cf - 1));
        for (int f = 1; f < cf - 1; f++) ASSERT_EQ(Run(act_spass, p, false), 1);
        EXPECT_EQ(Fl(p->act_w2), 1.0f);
        EXPECT_NEAR(p->pos[0], want[0], 1e-5f);
        EXPECT_NEAR(p->pos[1], want[1], 1e-5f);
        EXPECT_NEAR(p->pos[2], want[2], 1e-5f);
        p->act = ACT_MOVE;  // stop short of the contact: the ball stays where it is
    }
}

// A character without contact data kicks on frame 20 and looks 10 frames ahead; the prediction of
// frame 6 (a 12-frame kick's) does not start him.
TEST_F(KickTest, NoContactDataKicksOnFrame20) {
    defs[0][4].body_mdl = 0;  // no animation set: no contact data
    _PWORK* p = get_pw(4);
    p->act = ACT_MOVE;
    NpcKick(p, MI_STATE_PASS, 0.0f);
    Predict(p, 6, 1.0f, 0.0f, 0.11f);
    EXPECT_EQ(Run(act_spass, p, true), 0);
    EXPECT_EQ(p->act, ACT_MOVE);
    Predict(p, 10, 1.0f, 0.0f, 0.11f);
    ASSERT_EQ(Run(act_spass, p, true), 1);
    EXPECT_EQ(p->act, ACT_SPASS);
    EXPECT_EQ(Fl(p->act_w2), 19.0f);
    // the contact point is the centre: he stands on the predicted ball
    EXPECT_EQ(Fl(p->act_w3), 1.0f);
    EXPECT_EQ(Fl(p->act_w5), 0.11f);
}

// Two players starting a kick in one frame: the lower global index holds the claim and glides to
// the ball; the other plays his animation without moving and never asks for the ball, and when
// the claimant's contact comes the ball is his.
TEST_F(KickTest, TwoKickersOneClaim) {
    _PWORK* a = get_pw(3);
    _PWORK* b = get_pw(14);
    const int cf = Table().at(31).contact_frame;
    for (_PWORK* p : {a, b}) {
        p->act = ACT_MOVE;
        p->dir = p->ball_dir = 0.0f;
        p->pos[2] = 0.0f;
        Predict(p, cf / 2, 0.0f, 0.0f, 0.11f);
        NpcKick(p, MI_STATE_PASS, 0.2f);
    }
    a->pos[0] = -1.0f, a->pos[1] = 0.0f;
    get_pw(4)->pos[0] = 5.0f, get_pw(4)->pos[1] = 1.0f;  // the mate the pass is for
    b->pos[0] = 1.0f, b->pos[1] = 0.3f;
    const f32 b_at[2] = {b->pos[0], b->pos[1]};
    ASSERT_EQ(Run(act_spass, a, true), 1);
    ASSERT_EQ(Run(act_spass, b, true), 1);
    EXPECT_EQ(a->act, ACT_SPASS);
    EXPECT_EQ(b->act, ACT_SPASS);
    EXPECT_EQ(match_info.kick_owner, 1u << 3);
    EXPECT_NE(a->pos[0], -1.0f) << "the claimant glides";
    for (int f = 1; f < cf; f++) {
        SCOPED_TRACE(f);
        ASSERT_EQ(Run(act_spass, a, false), 1);
        ASSERT_EQ(Run(act_spass, b, false), 1);
        world->Frame();
    }
    EXPECT_EQ(b->pos[0], b_at[0]);
    EXPECT_EQ(b->pos[1], b_at[1]);
    EXPECT_EQ(pwk[1].ball_kicker, 3) << "the claimant kicked on his contact frame";
    EXPECT_EQ(match_info.mi_state, MI_STATE_PASS);
    // the other plays on without touching the ball
    for (int f = 0; f < 3; f++) ASSERT_EQ(Run(act_spass, b, false), 1);
    EXPECT_EQ(pwk[1].ball_kicker, 3);
}

// The trap meets only a fast or a high ball: a ball slower than 3 below 0.4 is left to run.
TEST_F(KickTest, TrapNeedsAFastOrHighBall) {
    _PWORK* p = get_pw(5);
    const int cf = Table().at(60).contact_frame;
    struct {
        f32 speed, z;
        bool trap;
    } cases[] = {
        {0.0f, 0.39f, false}, {2.5f, 0.39f, false}, {2.5f, 0.45f, false},
        {0.0f, 0.6f, true},   {5.0f, 0.4f, true},   {19.0f, 0.11f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " z " << c.z);
        // the real ball rolling (or resting) at that speed
        float at[3];
        bctrl_get_pos(at, nullptr);
        const float still[3] = {0.0f, 0.0f, 0.0f};
        const float vel[3] = {c.speed, 0.0f, 0.0f};
        BallSetShoot(at, c.speed > 0.0f ? vel : still, 0.0f, 100, false, false, BallTailType(0));
        bctrl_disable_friction();
        world->Frame();
        world->Frame();
        ASSERT_NEAR(bctrl_get_speed(), c.speed, 0.3f);
        pwk[1].ball_wait = 0;
        p->act = ACT_MOVE;
        match_info.kick_owner = 0;
        Predict(p, cf / 2, p->pos[0] + 1.0f, p->pos[1], c.z);
        EXPECT_EQ(Run(act_trap, p, true), c.trap ? 1 : 0);
        EXPECT_EQ(p->act, c.trap ? ACT_TRAP : ACT_MOVE);
    }
}

// A computer shot: an all-computer team leading 1-0 aims at the centre of the goal without a
// draw; level at nil or two down it draws the aim; a team with users always draws.
TEST_F(KickTest, ComputerShotAim) {
    _PWORK* p = get_pw(6);
    const int cf = Table().at(32).contact_frame;
    const f32 goal_y = 47.25f * match_info.dir_sign[0][2], post = 3.66f;
    struct {
        u8 own, opp;
        bool users, draws;
    } cases[] = {
        {1, 0, false, false}, {3, 1, false, false}, {0, 1, false, false},
        {0, 0, false, true},  {0, 2, false, true},  {1, 4, false, true}, {1, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.own) << "-" << int(c.opp) << (c.users ? " users" : ""));
        match_mgr.goal[0] = c.own;
        match_mgr.goal[1] = c.opp;
        match_info.user_bit[0] = c.users ? 2u : 0u;
        p->act = ACT_MOVE;
        p->pos[0] = 2.0f, p->pos[1] = 20.0f * match_info.dir_sign[0][2], p->pos[2] = 0.0f;
        match_info.kick_owner = 0;
        Predict(p, cf / 2, p->pos[0], p->pos[1] + 0.5f * match_info.dir_sign[0][2], 0.11f);
        NpcKick(p, MI_STATE_SHOOT, 0.0f);
        const f32 from[2] = {p->pos[0], p->pos[1]};
        klvRndInit(7);
        ASSERT_EQ(Run(act_shoot, p, true), 1);
        const u32 next = klvRnd();
        EXPECT_EQ(p->act, ACT_SHOOT);
        // the same generator again: one draw of the aim (0 centre, 1 left, 2 right) or none
        klvRndInit(7);
        const int want = c.draws ? klvRndi(0, 2) : 0;
        EXPECT_EQ(klvRnd(), next);
        const u8 aim = u8(p->act_w0 & 0xff);
        EXPECT_EQ(aim, want);
        const f32 x = aim == 0 ? 0.0f : aim == 1 ? -post : post;
        EXPECT_FLOAT_EQ(Fl(p->act_tm), std::atan2(goal_y - from[1], x - from[0]));
        EXPECT_EQ(Fl(p->act_w1), f32(cf - 1));
    }
}

// A computer volley (the ball met at head height) is marked as a fine shot, and the slow motion
// picks it up from the shot's own work word at once; a shot along the ground is not.
TEST_F(KickTest, AVolleyPlaysInSlowMotion) {
    _PWORK* p = get_pw(6);
    struct {
        f32 z;
        int row;
        bool slow;
    } cases[] = {{1.2f * p->height, 62, true}, {0.11f, 32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z);
        p->act = ACT_MOVE;
        p->pos[0] = 2.0f, p->pos[1] = 20.0f * match_info.dir_sign[0][2], p->pos[2] = 0.0f;
        match_info.kick_owner = 0;
        match_mgr.state = MM_STATE_INPLAY;
        match_mgr.slow_timer = -1.0f;
        match_info.mi_state = MI_STATE_LONGPASS;
        Predict(p, Table().at(c.row).contact_frame / 2, p->pos[0], p->pos[1] + 0.5f * match_info.dir_sign[0][2], c.z);
        NpcKick(p, MI_STATE_SHOOT, 0.0f);
        ASSERT_EQ(Run(act_shoot, p, true), 1);
        ASSERT_EQ(p->act, ACT_SHOOT);
        EXPECT_EQ(shoot_direct_kind(p->act_w0) != 0, c.slow);
        slow_ctrl(true);
        EXPECT_EQ(match_mgr.slow_on, c.slow ? 1 : 0);
        EXPECT_EQ(klvwk.speed, c.slow ? 64 : 128);
        if (c.slow) {
            EXPECT_EQ(match_mgr.slow_player, p);
        }
        slow_ctrl(true);  // nothing carried into the next case
    }
}
