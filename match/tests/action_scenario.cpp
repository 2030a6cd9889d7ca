// Open play on the real ball through the dispatcher: a user's short pass to a team mate 10 m away
// leaves on the contact frame of its animation, and a fast ball at that team mate is trapped.
#include <gtest/gtest.h>

#include <cmath>

#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/tests/kick_testing.h"

using kicktest::KickTest;
using kicktest::Table;

namespace {

class ScenarioTest : public KickTest {
protected:
    _PWORK* kicker = nullptr;
    _PWORK* receiver = nullptr;

    void SetUp() override {
        KickTest::SetUp();
        // everybody else far away: the two stand alone in their own half, 10 m apart
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            p->pos[0] = i < 11 ? -30.0f : 30.0f;
            p->pos[1] = (i < 11 ? 1.0f : -1.0f) * 20.0f * match_info.dir_sign[0][2] + f32(i % 11);
            match_info.player_param[i].spd_normal = MOV_SPD_NORMAL;
            match_info.player_param[i].spd_dribble = MOV_SPD_DRIBBLE;
        }
        kicker = get_pw(5);
        receiver = get_pw(6);
        const f32 y = -10.0f * match_info.dir_sign[0][2];
        kicker->pos[0] = 0.0f, kicker->pos[1] = y;
        receiver->pos[0] = 10.0f, receiver->pos[1] = y;
        kicker->dir = 0.0f;
        receiver->dir = 3.14159265f;
        give(0, 5);
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.mi_state = MI_STATE_DRIBBLE;
        const float at[3] = {0.5f, y, 0.11f}, still[3] = {0, 0, 0};
        BallSetShoot(at, still, 0.0f, 5, false, false, BallTailType(0));
        pwk[1].ball_wait = 0;
    }
    // One match frame of the two players and the ball.
    void Frame() {
        for (_PWORK* p : {kicker, receiver}) calc_ball_correct(p);
        for (_PWORK* p : {kicker, receiver}) {
            TakeAction(p);
            for (int k = 0; k < 3; k++) {
                p->pos[k] += p->mvec[k];
                p->mvec[k] = 0.0f;
            }
        }
        world->Frame();
    }
};

}  // namespace

// The pass button pressed once: the kicker starts the short pass that frame and the ball leaves on
// the contact frame of animation 31 from the table; the receiver becomes the team's main player.
// A fast ball at the receiver is trapped: the claim is his while he meets it, and at his contact
// the ball state turns from pass to dribble with the ball his.
TEST_F(ScenarioTest, UserPassLeavesAndAFastBallIsTrapped) {
    const int contact = Table().at(31).contact_frame;
    match_info.button[0][0] = 1;
    Frame();
    match_info.button[0][0] = 0;
    ASSERT_EQ(kicker->act, ACT_SPASS);
    EXPECT_EQ(match_info.kick_owner, 1u << 5);
    for (int frame = 2; frame < contact; frame++) {
        Frame();
        ASSERT_EQ(match_info.mi_state, MI_STATE_DRIBBLE) << frame;
        ASSERT_EQ(pwk[1].ball_kicker, 5);
        ASSERT_LT(bctrl_get_speed(), 1.0f) << frame;
    }
    Frame();
    EXPECT_EQ(match_info.mi_state, MI_STATE_PASS) << "the ball left on frame " << contact;
    EXPECT_EQ(match_info.main_pl[0], 6) << "the receiver is the main player";
    for (int f = 0; f < 3; f++) Frame();
    EXPECT_GT(bctrl_get_speed(), 10.0f);

    // a ball driven at him along the ground at 30 m/s
    const float from[3] = {receiver->pos[0] - 8.0f, receiver->pos[1], 0.11f}, vel[3] = {30.0f, 0.0f, 0.0f};
    BallSetShoot(from, vel, 0.0f, 5, false, true, BallTailType(0));
    MI_setInformation(MI_STATE_PASS, 0, 6, 0, 5, true, false);
    bool claimed = false;
    for (int f = 0; f < 40 && match_info.mi_state == MI_STATE_PASS; f++) {
        Frame();
        claimed |= receiver->act == ACT_TRAP && match_info.kick_owner == 1u << 6;
    }
    EXPECT_TRUE(claimed);
    EXPECT_EQ(receiver->act, ACT_TRAP);
    EXPECT_EQ(match_info.mi_state, MI_STATE_DRIBBLE);
    EXPECT_EQ(pwk[1].ball_kicker, 6);
    EXPECT_EQ(match_info.main_pl[0], 6);
}

// The real 10 m pass is collected by the receiver: it flies too low and too slowly for a trap, so
// he claims it with his first touch on the run, and the ball state turns from pass to dribble with
// the ball and the main player his.
TEST_F(ScenarioTest, TheRealPassIsCollectedByTheReceiver) {
    match_info.button[0][0] = 1;
    Frame();
    match_info.button[0][0] = 0;
    ASSERT_EQ(kicker->act, ACT_SPASS);
    bool left = false;
    for (int f = 0; f < 120; f++) {
        Frame();
        left |= match_info.mi_state == MI_STATE_PASS;
        if (left && match_info.mi_state != MI_STATE_PASS) break;
    }
    ASSERT_TRUE(left);
    EXPECT_EQ(match_info.mi_state, MI_STATE_DRIBBLE);
    EXPECT_NE(receiver->act, ACT_TRAP);
    EXPECT_EQ(pwk[1].ball_kicker, 6);
    EXPECT_EQ(match_info.main_pl[0], 6);
}

