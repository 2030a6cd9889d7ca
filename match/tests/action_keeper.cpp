// Keepers: the verdict on a shot and its distance loss, the reach test in the box, which saves
// may start, the punch's direction and the side-dive rule, a caught ball carried at the "ball"
// node, and the punt of a keeper who holds the ball too long.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/appli.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "match/action.h"
#include "match/input.h"
#include "match/tests/ball_testing.h"
#include "match/tests/match_info.h"

namespace {

constexpr f32 kPi = 3.14159265f;


// The match of the match-information suites with the real ball; team 0 attacks +y, so its
// keeper guards the goal line at y = -47.25 and his box is |x| <= 20.16, -47.25 <= y <= -30.75.
class KeeperTest : public mitest::MatchInfoTest {
protected:
    std::unique_ptr<balltest::BallWorld> ball_world;
    _PWORK* keeper = nullptr;

    void SetUp() override {
        ball_world = std::make_unique<balltest::BallWorld>();
        const _PWORK ball_rec = pwk[1];
        MatchInfoTest::SetUp();
        pwk[1] = ball_rec;
        param(20, 170);  // reach height 2.0
        keeper = get_gk_pw(0);
        ASSERT_NE(keeper, nullptr);
        keeper->pos[0] = 0.0f, keeper->pos[1] = -44.0f, keeper->pos[2] = 0.0f;
        keeper->dir = keeper->ball_dir = kPi / 2.0f;
        ball()->area = 0x20;  // in the keeper's area
        ball()->ball_wait = 0;
        for (int i = 0; i < 22; i++) MI_getPlInfo(get_pw(u8(i)))->stamina = 300.0f;
    }
    void TearDown() override {
        MatchInfoTest::TearDown();
        ball_world.reset();
    }

    _PWORK* ball() { return &pwk[1]; }
    // Predicted ball positions n/30 s ahead (the next real ball step writes them again).
    void predict(int n, f32 x, f32 y, f32 z) {
        bctrl.future_pos[n - 1][0] = x, bctrl.future_pos[n - 1][1] = y, bctrl.future_pos[n - 1][2] = z;
    }
    void predict_all(f32 x, f32 y, f32 z) {
        for (int n = 1; n <= BCTRL_FUTURE_NUM; n++) predict(n, x, y, z);
    }
    void place_ball(f32 x, f32 y, f32 z) {
        const float at[3] = {x, y, z}, rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_set_pos(at, rot);
    }
    // The launch frame does not move the ball: the next one does.
    void flight() {
        ball_world->Frame();
        ball_world->Frame();
    }
    // The character collision's share of a frame: the move is applied and cleared.
    void apply_move(_PWORK* p) {
        for (int i = 0; i < 3; i++) p->pos[i] += p->mvec[i], p->mvec[i] = 0.0f;
    }
    // A keeper met by the ball this frame: claim, stand and dive set, the arrival due now.
    void arriving(int id, u32 kind) {
        keeper->act = id;
        keeper->act_flag = 0;
        keeper->act_req = ACT_BIT(id);
        keeper->act_w0 = act_fw(1.0f);
        keeper->act_tm = act_fw(keeper->pos[0]);
        keeper->act_w1 = act_fw(keeper->pos[1]);
        keeper->act_w2 = act_fw(keeper->pos[2]);
        keeper->act_w3 = act_fw(keeper->dir);
        keeper->act_w4 = kind;
        keeper->act_w5 = 0;
        match_info.kick_owner = 1u << keeper->ply_no;
    }
    void shot_at_keeper(f32 speed) {
        const float from[3] = {keeper->pos[0], keeper->pos[1] + 1.0f, 1.0f}, vel[3] = {0.0f, -speed, 0.0f};
        BallSetShoot(from, vel, 0.0f, 15, false, true, BALL_TAIL_02);
        flight();
        ball()->ball_wait = 0;
        match_info.mi_state = MI_STATE_SHOOT;
        match_info.shoot_slowed = 0;
    }
};

TEST(JudgeGk, DistanceLoss) {
    const struct {
        f32 d2;
        int loss;
    } cases[] = {{0.0f, 0}, {400.0f, 0}, {620.0f, 1}, {20200.0f, 90}, {39999.0f, 179}, {40000.0f, 180}, {1.0e6f, 180}};
    for (const auto& c : cases) EXPECT_EQ(judge_gk_dist_loss(c.d2), c.loss) << c.d2;
}

// A strong keeper facing a weak shot always catches it; a shot from a pass is marked as such.
TEST_F(KeeperTest, VerdictAndShotFromPass) {
    _PWORK* shooter = get_pw(15);
    shooter->pos[0] = 0.0f, shooter->pos[1] = -30.0f;
    match_info.player_param[shooter->ply_no].param[0] = 10;
    match_info.player_param[keeper->ply_no].param[1] = 100;
    match_info.player_param[keeper->ply_no].param[3] = 100;
    const struct {
        MI_STATE st;
        u8 from_pass;
    } cases[] = {{MI_STATE_DRIBBLE, 0}, {MI_STATE_THROUGH, 1}, {MI_STATE_ATTACKPASS, 1}, {MI_STATE_FREE, 0}};
    for (u32 seed = 1; seed <= 20; seed++) {
        for (const auto& c : cases) {
            klvRndInit(seed);
            match_info.mi_state = c.st;
            match_info.shoot_slowed = 9;
            judge_gk(shooter);
            EXPECT_EQ(match_info.shoot_slowed, 1) << seed << " " << c.st;
            EXPECT_EQ(match_info.shot_from_pass, c.from_pass) << c.st;
        }
    }
}

TEST_F(KeeperTest, ReachInTheBox) {
    const struct {
        const char* name;
        f32 kx, ky;     // keeper
        f32 a[3], b[3];  // predicted points 2 and 3 (frame 1)
        f32 speed;
        bool met;
        f32 out[3];
    } cases[] = {
        {"within reach", 0, -44, {0.5f, -44, 0.5f}, {0.6f, -44, 0.4f}, 0.23f, true, {0.5f, -44, 0.4f}},
        {"higher than the reach at both points", 0, -44, {0.5f, -44, 2.1f}, {0.6f, -44, 2.1f}, 0.23f, false, {}},
        {"dropping below the reach", 0, -44, {0.5f, -44, 2.5f}, {0.6f, -44, 1.5f}, 0.23f, true, {0.5f, -44, 1.5f}},
        {"crossing the circle", 0, -44, {5.0f, -44, 1.0f}, {-5.0f, -44, 1.2f}, 0.23f, true, {0.92f, -44, 1.2f}},
        {"out of reach", 0, -44, {5.0f, -44, 1.0f}, {4.0f, -44, 1.0f}, 0.23f, false, {}},
        {"in front of the box", 0, -31, {0.0f, -30.5f, 0.5f}, {0.0f, -30.5f, 0.5f}, 0.23f, false, {}},
        {"beside the box", 20, -40, {20.5f, -40, 0.5f}, {20.5f, -40, 0.5f}, 0.23f, false, {}},
        {"the other half", 0, 44, {0.0f, 44, 0.5f}, {0.0f, 44, 0.5f}, 0.23f, false, {}},
    };
    for (const auto& c : cases) {
        keeper->pos[0] = c.kx, keeper->pos[1] = c.ky;
        predict(2, c.a[0], c.a[1], c.a[2]);
        predict(3, c.b[0], c.b[1], c.b[2]);
        float out[3] = {-99.0f, -99.0f, -99.0f};
        ASSERT_EQ(chk_gk_front(keeper, 1, c.speed, out), c.met) << c.name;
        if (!c.met) continue;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.name << " " << i;
    }
}

// Which saves start against the ball's state: a struck shot is punched before it has slowed and
// caught after; a loose ball is caught, and punched only after a team mate's kick while the
// control timer runs.
TEST_F(KeeperTest, SaveStarts) {
    const struct {
        const char* name;
        int id;
        s32 st;
        u8 slowed;
        u8 gk_sp;
        s32 wait;
        u16 area;
        u8 kicker;
        f32 timer2;
        bool starts;
    } cases[] = {
        {"punch a fast shot", ACT_PUNCH, MI_STATE_SHOOT, 0, 4, 0, 0x20, 15, 0.0f, true},
        {"no punch once slowed", ACT_PUNCH, MI_STATE_SHOOT, 1, 4, 0, 0x20, 15, 0.0f, false},
        {"catch once slowed", ACT_CATCH, MI_STATE_SHOOT, 1, 4, 0, 0x20, 15, 0.0f, true},
        {"no catch of a fast shot", ACT_CATCH, MI_STATE_SHOOT, 0, 4, 0, 0x20, 15, 0.0f, false},
        {"no save when beaten", ACT_CATCH, MI_STATE_SHOOT, 2, 4, 0, 0x20, 15, 0.0f, false},
        {"catch a loose ball", ACT_CATCH, MI_STATE_FREE, 0, 4, 0, 0x20, 15, 0.0f, true},
        {"no punch of a loose ball", ACT_PUNCH, MI_STATE_FREE, 0, 4, 0, 0x20, 15, 1.0f, false},
        {"punch after a mate's kick", ACT_PUNCH, MI_STATE_FREE, 0, 4, 0, 0x20, 3, 1.0f, true},
        {"not once the timer ran out", ACT_PUNCH, MI_STATE_FREE, 0, 4, 0, 0x20, 3, 0.0f, false},
        {"just played", ACT_CATCH, MI_STATE_FREE, 0, 4, 4, 0x20, 15, 0.0f, false},
        {"played a while ago", ACT_CATCH, MI_STATE_FREE, 0, 4, 3, 0x20, 15, 0.0f, true},
        {"in a special time", ACT_PUNCH, MI_STATE_SHOOT, 0, 2, 0, 0x20, 15, 0.0f, false},
        {"a special shot", ACT_CATCH, MI_STATE_WAZASHOOT, 1, 4, 0, 0x20, 15, 0.0f, false},
        {"out of the area", ACT_CATCH, MI_STATE_FREE, 0, 4, 0, 0x00, 15, 0.0f, false},
    };
    predict_all(0.2f, -43.7f, 0.5f);
    for (const auto& c : cases) {
        keeper->act = ACT_MOVE;
        keeper->act_flag = ACT_FLAG_START;
        keeper->act_req = ACT_BIT(c.id);
        keeper->gk_sp_time = c.gk_sp;
        match_info.mi_state = c.st;
        match_info.shoot_slowed = c.slowed;
        match_info.ctrl_timer2 = c.timer2;
        match_info.kick_owner = 0;
        ball()->ball_wait = c.wait;
        ball()->area = c.area;
        ball()->ball_kicker = c.kicker;
        bool hh = false;
        const int busy = c.id == ACT_PUNCH ? act_punch(keeper, &hh) : act_catch(keeper, &hh);
        EXPECT_EQ(busy != 0, c.starts) << c.name;
        EXPECT_EQ(keeper->act == c.id, c.starts) << c.name;
        if (!c.starts) continue;
        EXPECT_EQ(match_info.kick_owner, 1u << keeper->ply_no) << c.name;
        EXPECT_TRUE(hh) << c.name;
        EXPECT_EQ(act_wf(keeper->act_w0), 0.0f) << c.name;  // met at the first look (2 frames), one frame gone
    }
}

// The save is timed to the first point the keeper reaches: a ball met 4 frames ahead plays the
// save at the fastest speed; 15 frames ahead at 102.
TEST_F(KeeperTest, ArrivalTimesTheSave) {
    for (int n = 1; n <= BCTRL_FUTURE_NUM; n++) predict(n, 0.0f, -44.0f + 3.0f - 0.5f * f32(n), 0.5f);
    match_info.mi_state = MI_STATE_SHOOT;
    keeper->act_flag = ACT_FLAG_START;
    keeper->act_req = ACT_BIT(ACT_PUNCH);
    bool hh = false;
    ASSERT_EQ(act_punch(keeper, &hh), 1);
    EXPECT_EQ(act_wf(keeper->act_w0), 4.0f - 2.0f);
    EXPECT_EQ(keeper->act_w4, 0u);  // from the front
    EXPECT_EQ(get_gk_anm_speed(4), 255);
    EXPECT_EQ(get_gk_anm_speed(12), 128);
    EXPECT_EQ(get_gk_anm_speed(15), 102);
}

// A punched ball leaves within 45 degrees of the keeper's facing, whatever the draws.
TEST_F(KeeperTest, PunchLeavesWithinFortyFiveDegrees) {
    const f32 facings[] = {kPi / 2.0f, kPi / 2.0f + 1.2f, kPi / 2.0f - 1.2f, -kPi / 2.0f, 0.0f};
    for (const f32 facing : facings) {
        for (u32 seed = 1; seed <= 8; seed++) {
            klvRndInit(seed);
            keeper->dir = facing;
            place_ball(0.2f, -43.5f, 1.0f);
            match_info.mi_state = MI_STATE_SHOOT;
            match_info.shoot_slowed = 0;
            arriving(ACT_PUNCH, 0);
            bool hh = false;
            ASSERT_EQ(act_punch(keeper, &hh), 1);
            ASSERT_EQ(match_info.mi_state, MI_STATE_FREE) << facing;
            flight();
            float v[3];
            ASSERT_TRUE(bctrl_get_move_vec(v));
            const f32 off = klvCalDiffAng(keeper->dir, std::atan2(v[1], v[0]));
            EXPECT_LE(std::fabs(off), 0.785398f + 1e-3f) << facing << " " << seed;
            const f32 hs = std::sqrt(v[0] * v[0] + v[1] * v[1]);
            EXPECT_GT(hs, 11.5f);
            EXPECT_LT(hs, 14.5f);
        }
    }
}

// A fast shot is punched only from the front: a side dive lets a shot of 20 or more through.
TEST_F(KeeperTest, FastShotNotPunchedFromASideDive) {
    const struct {
        u32 kind;
        f32 speed;
        bool punched;
    } cases[] = {{1, 25.0f, false}, {2, 20.5f, false}, {1, 15.0f, true}, {0, 25.0f, true}};
    for (const auto& c : cases) {
        shot_at_keeper(c.speed);
        ASSERT_EQ(bctrl_get_speed() >= 20.0f, c.speed >= 20.0f);
        arriving(ACT_PUNCH, c.kind);
        bool hh = false;
        EXPECT_EQ(act_punch(keeper, &hh), 1);
        EXPECT_EQ(match_info.mi_state == MI_STATE_FREE, c.punched) << c.kind << " " << c.speed;
    }
}

// A slowed shot is caught at the keeper's "ball" node and stays there while he carries it.
TEST_F(KeeperTest, CaughtBallStaysAtTheBallNodeWhileCarried) {
    // the keeper's model
    _PWORK saved = *keeper;
    ASSERT_EQ(pw_aloc(keeper, charatest::BODY, 0), keeper);
    const _PWORK fresh = *keeper;
    *keeper = saved;
    keeper->guid = fresh.guid, keeper->disp = fresh.disp, keeper->pchr = fresh.pchr, keeper->kind = fresh.kind;
    _PDISP* kd = pw_get_pdisp(keeper);
    auto show = [&]() {
        pd_update_pos(keeper);
        Mtx id;
        PSMTXIdentity(id);
        klvUpdateMdl(kd);
        kd->mdl->CalcWorldMtx(id, nullptr);
    };
    auto node = [&](float* out) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        klvNodeCalPos(kd, "ball", zero, out, 0.0f);
    };
    give(0, keeper->ply_no);
    show();
    // a slowed shot rolling at him
    const float from[3] = {0.0f, -42.0f, 0.11f}, vel[3] = {0.0f, -2.0f, 0.0f};
    BallSetShoot(from, vel, 0.0f, 15, false, true, BALL_TAIL_02);
    flight();
    ball()->ball_wait = 0;
    match_info.mi_state = MI_STATE_SHOOT;
    match_info.shoot_slowed = 1;
    keeper->act_flag = ACT_FLAG_START;
    int frames = 0;
    for (; frames < 30 && match_info.mi_state != MI_STATE_KEEPER; frames++) {
        keeper->act_req = ACT_BIT(ACT_CATCH);
        bool hh = false;
        ASSERT_EQ(act_catch(keeper, &hh), 1) << frames;
        keeper->act_flag = 0;
        apply_move(keeper);
        show();
        ball()->area = 0x20;
        ball_world->Frame();
        appLoop4();
    }
    ASSERT_EQ(match_info.mi_state, MI_STATE_KEEPER);
    EXPECT_EQ(bctrl_chk_attach_node(), 1);
    // carried to the right by the stick
    BTNWork(0)->magnitude = 10.0f;
    BTNWork(0)->angle = 0.0f;
    klvwk.cam_yaw = kPi / 2.0f;
    match_info.player_param[keeper->ply_no].spd_dribble = 0.088f;
    const f32 x0 = keeper->pos[0];
    for (int f = 0; f < 10; f++) {
        keeper->act_req = ACT_BIT(ACT_CATCH_MOVE);
        keeper->act_flag = ACT_FLAG_START;
        ASSERT_EQ(act_catch_move(keeper), 1);
        EXPECT_EQ(keeper->act, ACT_CATCH_MOVE);
        apply_move(keeper);
        show();
        ball_world->Frame();
        appLoop4();
        float at[3], b[3];
        node(at);
        ball_world->Pos(b);
        for (int i = 0; i < 3; i++) ASSERT_NEAR(b[i], at[i], 1e-4f) << f << " " << i;
    }
    EXPECT_NEAR(keeper->pos[0] - x0, 10 * 2.0f * 0.088f, 1e-3f);
    EXPECT_EQ(match_info.pose_flag[keeper->ply_no], 1);
    EXPECT_EQ(act_wf(keeper->act_w0), 20.0f);
    BTNWork(0)->magnitude = 0.0f;
}

// A keeper who holds the ball and does nothing punts it up the pitch after 300 frames (150 match
// frames at frame step 2).
TEST_F(KeeperTest, IdleKeeperPuntsAfterThreeHundredFrames) {
    give(0, keeper->ply_no);
    place_ball(0.0f, -43.6f, 1.0f);
    MI_setInformation(MI_STATE_KEEPER, 0, keeper->team_no, 100, keeper->team_no, true, false);
    keeper->act = ACT_CATCH;
    int started = 0;
    for (int f = 1; f <= 160 && started == 0; f++) {
        keeper->act_flag = ACT_FLAG_START;
        keeper->act_req = ACT_BIT(ACT_CATCH_KICK) | ACT_BIT(ACT_CATCH_MOVE);
        if (act_catch_kick(keeper) != 0) {
            started = f;
            break;
        }
        ASSERT_EQ(act_catch_move(keeper), 1);
        apply_move(keeper);
    }
    EXPECT_EQ(started, 151);
    ASSERT_EQ(keeper->act, ACT_CATCH_KICK);
    for (int f = 0; f < 40 && match_info.mi_state == MI_STATE_KEEPER; f++) {
        keeper->act_flag = 0;
        ASSERT_EQ(act_catch_kick(keeper), 1);
        apply_move(keeper);
    }
    EXPECT_EQ(match_info.mi_state, MI_STATE_LONGPASS);
    flight();
    float v[3];
    ASSERT_TRUE(bctrl_get_move_vec(v));
    EXPECT_NEAR(std::atan2(v[1], v[0]), kPi / 2.0f, 1e-3f);  // up the pitch
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1]), 22.0f, 0.5f);
}

}  // namespace
