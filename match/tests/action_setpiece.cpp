// Set-piece actions: computer takers wait for the restart to be settled, forced restarts take the
// defaults, the computer's corner choice, a waiting user taker turning with the stick, the free
// kick's placing sequence, the throw-in's hold and release, the kick-off's touch and the goal
// kick's long ball, a user's penalty, the penalty keeper's timing and his dives on a right or
// wrong guess, the end of everybody else's restart action once play resumes, and the takers
// every restart hands out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "library/klv_calc.h"
#include "match/ballctrl.h"
#include "match/input.h"
#include "match/matchply.h"
#include "match/tests/kick_testing.h"

using kicktest::KickTest;
using kicktest::Table;

namespace {

constexpr f32 kPi = 3.14159265f;

// The small match on the real ball; team 0 attacks +y. A taker may carry a stand-in body record
// that shows the animation asked for and reports its end on request; without it his ball node
// is his own position.
class SetPieceTest : public KickTest {
protected:
    _PDISP body{};
    _PANM anm{};

    // A penalty taken to the keeper's right guess (side 2, controlled), the ball predicted at height
    // z coming y0 + step per frame: up to the frame the keeper chooses his dive.
    void RightGuessAt(_PWORK* taker, _PWORK* k, u8 strong, f32 y0, f32 step, f32 z) {
        k->disp = &body;
        Restart(MM_STATE_PENALTYKICK, 0.0f, 36.25f, taker, ACT_SP_OTHER);
        k->act = ACT_SP_PKEEPER;
        k->act_flag = ACT_FLAG_START;
        const u8 bytes[4] = {strong, 1, 2, 0};
        std::memcpy(&taker->act_tm, bytes, 4);
        ASSERT_EQ(Frame(k), 1);
        match_mgr.state = MM_STATE_INPLAY;
        Frame(k);
        Frame(k);
        for (int n = 1; n <= BCTRL_FUTURE_NUM; n++) {
            bctrl.future_pos[n - 1][0] = 0.0f;
            bctrl.future_pos[n - 1][1] = y0 + step * f32(n);
            bctrl.future_pos[n - 1][2] = z;
        }
        Frame(k);
    }

    void SetUp() override {
        KickTest::SetUp();
        ActionTableReset();
        param(275, 4700);
        param(277, 650);
        param(278, 450);
        anm = _PANM{};
        anm.no = -1;
        anm.speed = 128;
        body = _PDISP{};
        body.anm = &anm;
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
        match_info.off_tm = 0;
        match_mgr.state_ready = 0;
        for (int i = 0; i < 22; i++) get_pw(u8(i))->act = ACT_SP_OTHER;
    }
    void TearDown() override {
        for (int i = 0; i < 22; i++) get_pw(u8(i))->disp = nullptr;
        for (int u = 0; u < 8; u++) gBtnWork[u] = BTN_WORK{};
        KickTest::TearDown();
    }

    // A restart of state s at (x, y) with the ball resting there and p as its taker.
    void Restart(MM_STATE s, f32 x, f32 y, _PWORK* p, int act) {
        match_mgr.state = s;
        match_mgr.setplay_pos[0] = x, match_mgr.setplay_pos[1] = y, match_mgr.setplay_pos[2] = 0.0f;
        const float at[3] = {x, y, 0.11f}, rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_set_pos(at, rot);
        std::memcpy(pwk[1].pos, at, sizeof at);
        p->act = act;
        p->act_flag = ACT_FLAG_START | ACT_FLAG_CHANGED;
    }
    // One frame of the taker's action as the dispatcher runs it, then the move and the ball.
    int Frame(_PWORK* p, bool ended = false) {
        anm.flag = ended ? 0x2 : 0;
        int r = 0;
        switch (p->act) {
        case ACT_SP_KKICKER: r = act_sp_kkicker(p); break;
        case ACT_SP_GKICKER: r = act_sp_gkicker(p); break;
        case ACT_SP_CKICKER: r = act_sp_ckicker(p); break;
        case ACT_SP_FKICKER: r = act_sp_fkicker(p); break;
        case ACT_SP_PKICKER: r = act_sp_pkicker(p); break;
        case ACT_SP_PKEEPER: r = act_sp_pkeeper(p, nullptr); break;
        case ACT_SP_THROWER: r = act_sp_thrower(p); break;
        default: r = act_sp_other(p); break;
        }
        p->act_flag = 0;
        for (int k = 0; k < 3; k++) p->pos[k] += p->mvec[k], p->mvec[k] = 0.0f;
        world->Frame();
        return r;
    }
    static void BallPos(f32* out) { bctrl_get_pos(out, nullptr); }
    static u8 Byte(u32 w, int k) {
        u8 b[4];
        std::memcpy(b, &w, 4);
        return b[k];
    }
};

// Whether the taker has made his choice (or kicked).
bool Chosen(const _PWORK* p) {
    switch (p->act) {
    case ACT_SP_KKICKER: return p->sp_phase != 0;
    case ACT_SP_FKICKER: return p->act_w0 >= 3;
    default: return p->act_w0 != 0;
    }
}

}  // namespace

// However long the restart lasts and whatever the signals say, a computer taker chooses nothing
// before the match manager has settled the restart; the first frame after, he does. The free-kick
// taker meanwhile places the ball and steps back (his animations end at once here).
TEST_F(SetPieceTest, ComputerTakersWaitForStateReady) {
    const struct {
        int act;
        MM_STATE state;
        f32 x, y;
        u8 taker;
    } cases[] = {
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0},   {ACT_SP_CKICKER, MM_STATE_CORNERKICK, 33.0f, 46.25f, 9},
        {ACT_SP_FKICKER, MM_STATE_FREEKICK, 5.0f, 10.0f, 9},      {ACT_SP_THROWER, MM_STATE_THROWIN, -34.0f, 10.0f, 9},
        {ACT_SP_KKICKER, MM_STATE_KICKOFF, 0.0f, 0.0f, 9},        {ACT_SP_PKICKER, MM_STATE_PENALTYKICK, 0.0f, 36.25f, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.act);
        _PWORK* p = get_pw(0, c.taker);
        p->disp = &body;
        Restart(c.state, c.x, c.y, p, c.act);
        match_mgr.state_ready = 0;
        match_mgr.restart_force = match_mgr.restart_input = 1;
        for (int f = 0; f < 150; f++) {
            ASSERT_EQ(Frame(p, c.act == ACT_SP_FKICKER), 1) << f;
            ASSERT_FALSE(Chosen(p)) << f;
        }
        EXPECT_EQ(match_mgr.state, c.state);
        EXPECT_EQ(match_mgr.step, 0);
        if (c.act == ACT_SP_FKICKER) {
            EXPECT_EQ(p->act_w0, 2u);
        }
        match_mgr.state_ready = 1;
        Frame(p);
        EXPECT_TRUE(Chosen(p));
        if (c.act != ACT_SP_KKICKER) {
            EXPECT_EQ(match_mgr.step, 1);
        }
        p->disp = nullptr;
        p->act = ACT_SP_OTHER;
        match_mgr.step = 0;
    }
}

// The computer's corner: a cross (67) when its draw is at most 0.7, a short pass (31) otherwise;
// the contact puts the ball back in play with 120 frames on the ball timer.
TEST_F(SetPieceTest, ComputerCornerCrossesOnADrawUpTo07) {
    // seeds whose first draw lies just below or at 0.7 (a cross) and just above it (a pass)
    u32 seed[2] = {0, 0};
    bool found[2] = {false, false};
    for (u32 s = 1; s < 5000 && !(found[0] && found[1]); s++) {
        klvRndInit(s);
        const f32 r = klvRndf(0.0f, 1.0f);
        if (std::fabs(r - 0.7f) > 0.02f) continue;
        const int k = r <= 0.7f ? 0 : 1;
        if (!found[k]) seed[k] = s, found[k] = true;
    }
    ASSERT_TRUE(found[0] && found[1]);
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const bool cross = k == 0;
        _PWORK* p = get_pw(0, 9);
        p->disp = &body;
        match_info.mi_state = MI_STATE_NONE;
        Restart(MM_STATE_CORNERKICK, 33.0f, 46.25f, p, ACT_SP_CKICKER);
        match_mgr.state_ready = 1;
        match_mgr.restart_input = 1;
        klvRndInit(seed[k]);
        ASSERT_EQ(Frame(p), 1);
        EXPECT_EQ(p->act_w0, cross ? 2u : 1u);
        EXPECT_EQ(anm.no, cross ? 67 : 31);
        const int frames = Table().at(cross ? 67 : 31).contact_frame;
        for (int f = 1; f < frames; f++) ASSERT_EQ(Frame(p), 1);
        EXPECT_EQ(match_mgr.state, MM_STATE_CORNERKICK) << "not before the contact frame";
        Frame(p);
        EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
        EXPECT_EQ(match_mgr.ball_timer, 120.0f);
        if (cross) EXPECT_EQ(match_info.mi_state, MI_STATE_LONGPASS);
        else EXPECT_TRUE(match_info.mi_state == MI_STATE_PASS || match_info.mi_state == MI_STATE_LONGPASS);
        EXPECT_EQ(Frame(p, true), 0) << "over when the kick animation ends";
        p->disp = nullptr;
    }
}

// The free-kick taker carries the ball at his node (animation 71), sets it down on the contact
// frame, steps back to 1.0 behind it and only then takes a choice: button 2 with the stick at
// bit 0x200 shoots at corner 2.
TEST_F(SetPieceTest, FreeKickPlacesTheBallStepsBackThenChooses) {
    _PWORK* p = get_pw(0, 9);
    give(0, p->ply_no);
    p->disp = &body;
    Restart(MM_STATE_FREEKICK, 5.0f, 20.0f, p, ACT_SP_FKICKER);
    match_mgr.state_ready = 1;
    match_info.button[0][0] = 1;  // pressed all along: no choice before he stands ready
    ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(anm.no, 71);
    EXPECT_EQ(match_mgr.step, 1);
    const f32 goal[3] = {0.0f, 47.25f, 0.0f};
    EXPECT_FLOAT_EQ(p->dir, klvCalAng2d(match_mgr.setplay_pos, goal));
    p->disp = nullptr;  // his ball node is now his position
    const int cf = Table().at(71).contact_frame;
    f32 ball[3];
    for (int f = 1; f < cf; f++) {
        SCOPED_TRACE(f);
        const f32 at[3] = {p->pos[0], p->pos[1], p->pos[2]};
        anm.flag = 0;
        ASSERT_EQ(act_sp_fkicker(p), 1);
        BallPos(ball);
        for (int k = 0; k < 2; k++) ASSERT_NEAR(ball[k], at[k], 1e-4f);
        for (int k = 0; k < 3; k++) p->pos[k] += p->mvec[k], p->mvec[k] = 0.0f;
        if (f < cf - 1) {
            ASSERT_EQ(p->act_w0, 0u);
        }
    }
    ASSERT_EQ(p->act_w0, 1u) << "set down on the contact frame";
    BallPos(ball);
    EXPECT_NEAR(ball[2], 0.11f, 1e-4f);
    EXPECT_FLOAT_EQ(act_wf(p->act_tm), 100.0f - f32(cf));
    world->Frame();
    BallPos(ball);
    for (int f = 0; f < 100 - cf; f++) ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(p->act_w0, 1u) << "stepping back until the animation ends";
    EXPECT_NEAR(p->pos[0], ball[0] - std::cos(p->dir), 1e-3f);
    EXPECT_NEAR(p->pos[1], ball[1] - std::sin(p->dir), 1e-3f);
    p->disp = &body;
    ASSERT_EQ(Frame(p, true), 1);
    EXPECT_EQ(p->act_w0, 2u);
    EXPECT_EQ(anm.no, 33);
    EXPECT_EQ(match_mgr.step, 0);
    match_info.button[0][0] = 0;
    match_info.button[0][2] = 1;
    gBtnWork[0].held = 0x200;
    ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(p->act_w0, 5u);
    EXPECT_EQ(Byte(p->act_w4, 0), 2);
    EXPECT_EQ(anm.no, 32);
    EXPECT_EQ(match_mgr.step, 1);
    match_info.button[0][2] = 0;
    for (int f = 1; f < Table().at(32).contact_frame; f++) ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(match_mgr.state, MM_STATE_FREEKICK);
    ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    EXPECT_EQ(match_info.mi_state, MI_STATE_SHOOT);
}

// The thrower stands still for the 26 frames after his choice with the ball at his node; play
// resumes on the first frame the thrown ball is inside the touch line.
TEST_F(SetPieceTest, ThrowInHoldsTheBallThenPlayResumesInsideTheLine) {
    _PWORK* p = get_pw(0, 9);
    Restart(MM_STATE_THROWIN, -34.0f, 10.0f, p, ACT_SP_THROWER);
    match_info.mi_state = MI_STATE_NONE;
    match_mgr.state_ready = 1;
    match_mgr.restart_input = 1;
    ASSERT_EQ(Frame(p), 1);
    ASSERT_EQ(p->act_w0, 1u);
    EXPECT_LT(p->pos[0], -34.0f) << "1.0 behind the ball, outside the line";
    const f32 stand[3] = {p->pos[0], p->pos[1], p->pos[2]};
    int held = 0;
    while (match_info.mi_state == MI_STATE_NONE && held < 40) {
        ASSERT_EQ(act_sp_thrower(p), 1);
        f32 ball[3];
        BallPos(ball);
        if (match_info.mi_state == MI_STATE_NONE) {
            for (int k = 0; k < 2; k++) ASSERT_NEAR(ball[k], stand[k], 1e-4f) << held;
        }
        for (int k = 0; k < 3; k++) ASSERT_EQ(p->pos[k] + p->mvec[k], stand[k]) << held;
        held++;
        world->Frame();
    }
    EXPECT_EQ(held, 26);
    ASSERT_TRUE(match_info.mi_state == MI_STATE_PASS || match_info.mi_state == MI_STATE_LONGPASS);
    f32 ball[3];
    for (int f = 0; f < 60 && match_mgr.state == MM_STATE_THROWIN; f++) {
        BallPos(ball);
        ASSERT_GT(std::fabs(ball[0]), 34.0f) << f;
        Frame(p);
    }
    ASSERT_EQ(match_mgr.state, MM_STATE_INPLAY);
    BallPos(ball);
    EXPECT_LE(std::fabs(ball[0]), 34.0f);
}

// The penalty keeper stands until he sees play resume and chooses two frames later. On a wrong
// guess he dives to the fixed point 3.0 to his side and 1.0 in front of his goal line (the centre
// on a centre guess, where a shot that is not controlled sends him high and he stays down);
// otherwise he gets up after the dive.
TEST_F(SetPieceTest, PenaltyKeeperTimingAndWrongGuesses) {
    _PWORK* taker = get_pw(0, 9);
    match_info.main_pl[0] = 9;
    _PWORK* k = get_pw(1, 0);
    give(1, k->ply_no);
    const struct {
        u8 controlled, aim;
        u32 stick;
        f32 x;       // the point dived to
        int anim, get_up;  // get_up 0: stays down
    } cases[] = {
        {0, 2, 0, 0.0f, 12, 0},         // the centre, not controlled
        {1, 2, 0x200, 3.0f, 16, 18},    // side 1 against a centre shot
        {1, 1, 0x100, -3.0f, 13, 15},   // side 0 against side 1
        {0, 1, 0x200, 3.0f, 16, 18},    // the right side of a shot that is not controlled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.controlled) << " " << int(c.aim) << " " << c.stick);
        k->disp = &body;
        Restart(MM_STATE_PENALTYKICK, 0.0f, 36.25f, taker, ACT_SP_OTHER);
        k->act = ACT_SP_PKEEPER;
        k->act_flag = ACT_FLAG_START;
        const u8 bytes[4] = {0, c.controlled, c.aim, 0};
        std::memcpy(&taker->act_tm, bytes, 4);
        gBtnWork[1].held = c.stick;
        for (int f = 0; f < 5; f++) ASSERT_EQ(Frame(k), 1);
        EXPECT_EQ(k->pos[1], 47.0f);
        EXPECT_EQ(k->act_w0, 0u);
        match_mgr.state = MM_STATE_INPLAY;
        Frame(k);
        Frame(k);
        EXPECT_EQ(anm.no, 33) << "nothing chosen yet";
        Frame(k);
        ASSERT_EQ(k->act_w0, 3u);
        ASSERT_EQ(anm.no, c.anim);
        EXPECT_EQ(anm.speed, 128);
        const AnimRow& a = Table().at(c.anim);
        EXPECT_EQ(act_wf(k->act_tm), f32(a.contact_frame));
        const f32 dir = -kPi / 2.0f, ang = dir + f32(a.angle);
        for (int f = 0; f < a.contact_frame; f++) ASSERT_EQ(Frame(k), 1);
        EXPECT_NEAR(k->pos[0], c.x - f32(a.reach) * std::cos(ang), 1e-3f);
        EXPECT_NEAR(k->pos[1], 46.25f - f32(a.reach) * std::sin(ang), 1e-3f);
        EXPECT_EQ(k->act, ACT_SP_PKEEPER);
        if (c.get_up == 0) {
            EXPECT_EQ(Frame(k, true), 0);
        } else {
            EXPECT_EQ(Frame(k, true), 1);
            EXPECT_EQ(anm.no, c.get_up);
            EXPECT_EQ(Frame(k, true), 0);
        }
        k->disp = nullptr;
        anm.no = -1;
    }
}

// Everybody else's restart action lasts while the match manager is in a restart state; at a
// kick-off four characters hold a pose (one of them only when fused).
TEST_F(SetPieceTest, OthersLastWhileTheRestartLasts) {
    for (s32 s = 0; s < MM_STATE_NUM; s++) {
        match_mgr.state = s;
        _PWORK* p = get_pw(3);
        p->act_flag = ACT_FLAG_START;
        const bool restart = s == 1 || s == 2 || s == 4 || s == 6 || s == 7 || s == 8;
        EXPECT_EQ(act_sp_other(p), restart ? 1 : 0) << s;
    }
    const struct {
        s16 ply_id;
        u32 flag;
        MM_STATE state;
        u8 pose;
    } cases[] = {{388, 0, MM_STATE_KICKOFF, 1},       {96, 0, MM_STATE_KICKOFF, 1},
                 {357, 0, MM_STATE_KICKOFF, 1},       {302, PW_CORV, MM_STATE_KICKOFF, 1},
                 {302, 0, MM_STATE_KICKOFF, 0},       {388, 0, MM_STATE_CORNERKICK, 0},
                 {105, 0, MM_STATE_KICKOFF, 0}};
    for (const auto& c : cases) {
        _PWORK* p = get_pw(4);
        p->disp = &body;
        p->ply_id = c.ply_id;
        p->flag = c.flag;
        match_mgr.state = c.state;
        match_info.pose_flag[4] = 7;
        p->act_flag = ACT_FLAG_START;
        act_sp_other(p);
        EXPECT_EQ(match_info.pose_flag[4], c.pose) << c.ply_id << " " << c.state;
        EXPECT_EQ(anm.no, 33);
        p->disp = nullptr;
    }
}

// Through the dispatcher: at a kick-off nobody moves before the restart is settled; once the
// kicker has played the ball every other player has left his restart action by the next frame.
TEST_F(SetPieceTest, OnceThePlayResumesEveryOtherPlayerRunsOnTheNextFrame) {
    _PWORK* kicker = get_pw(0, 9);
    Restart(MM_STATE_KICKOFF, 0.0f, 0.0f, kicker, ACT_SP_KKICKER);
    kicker->pos[0] = kicker->pos[1] = kicker->pos[2] = 0.0f;
    for (int i = 0; i < 22; i++) get_pw(u8(i))->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    match_mgr.restart_input = 1;
    for (int f = 0; f < 3; f++) {
        for (u8 t : {u8(0), u8(1)})
            for (u8 n = 0; n < 11; n++) TakeAction(get_pw(t, n));
        world->Frame();
        for (int i = 0; i < 22; i++) {
            const _PWORK* p = get_pw(u8(i));
            ASSERT_EQ(p->act, p == kicker ? ACT_SP_KKICKER : ACT_SP_OTHER) << f << " " << i;
        }
    }
    match_mgr.state_ready = 1;
    for (u8 t : {u8(0), u8(1)})
        for (u8 n = 0; n < 11; n++) TakeAction(get_pw(t, n));
    ASSERT_EQ(match_mgr.state, MM_STATE_INPLAY);
    EXPECT_EQ(kicker->act, ACT_SP_KKICKER);
    world->Frame();
    for (u8 t : {u8(0), u8(1)})
        for (u8 n = 0; n < 11; n++) TakeAction(get_pw(t, n));
    for (int i = 0; i < 22; i++) {
        const _PWORK* p = get_pw(u8(i));
        if (p != kicker) {
            EXPECT_NE(p->act, ACT_SP_OTHER) << i;
        }
    }
}

// Every restart hands its takers their actions and everybody else waits in 39, all of them on
// their first frame; a frame of the dispatcher before the restart is settled keeps them there.
TEST_F(SetPieceTest, EveryRestartHandsOutItsTakers) {
    const s32 lines[][2] = {{2033, 0},    {2034, 0},    {2035, 30},   {2036, 30},   {2037, 55},
                            {2038, 55},   {2039, 80},   {2040, 80},   {2041, 1200}, {2042, 1000},
                            {2043, 2500}, {2044, 3600}, {2045, 500},  {2046, 800},  {2047, 300},
                            {2048, 2200}, {2049, 3000}, {2050, 1500}, {2051, 200},  {2052, 200}};
    for (const auto& w : lines) param(w[0], w[1]);
    // position rows: the keeper on his line, the others spread over lanes and depth lines
    const auto row = [this](int code, s32 x, s32 y, s32 lane, s32 depth) {
        const s32 w[7] = {x, y, lane, depth, 0, 0, 0};
        for (int k = 0; k < 7; k++) put_be32(&pos[28 * size_t(code) + 4 * size_t(k)], u32(w[k]));
    };
    row(0, 0, -4600, 0, 0);
    for (int n = 1; n <= 10; n++) row(n, n * 300 - 1200, -1500 - n * 200, n % 7, 1 + n % 7);
    const struct {
        MM_STATE state;
        f32 x, y;
        int taker, keeper;  // keeper: the defending keeper's action, 0 none
    } cases[] = {
        {MM_STATE_KICKOFF, 0.0f, 0.0f, ACT_SP_KKICKER, 0},       {MM_STATE_THROWIN, -34.0f, 10.0f, ACT_SP_THROWER, 0},
        {MM_STATE_GOALKICK, 9.16f, -41.75f, ACT_SP_GKICKER, 0},  {MM_STATE_CORNERKICK, 33.0f, 46.25f, ACT_SP_CKICKER, 0},
        {MM_STATE_FREEKICK, 5.0f, 10.0f, ACT_SP_FKICKER, 0},     {MM_STATE_PENALTYKICK, 0.0f, 36.25f, ACT_SP_PKICKER, ACT_SP_PKEEPER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            p->field_pos = p->team_no;
            p->pchr = 1;
            p->act = ACT_MOVE;
            p->pos[0] = f32(p->team_no) - 5.0f;
            p->pos[1] = (i < 11 ? -1.0f : 1.0f) * (5.0f + f32(p->team_no));
        }
        match_info.off_tm = 0;
        match_mgr.setplay_team = 0;
        match_mgr.state = c.state;
        match_mgr.state_ready = 0;
        match_mgr.setplay_pos[0] = c.x, match_mgr.setplay_pos[1] = c.y, match_mgr.setplay_pos[2] = 0.0f;
        MP_rinit();
        const auto acts = [](u8 team, int act) {
            int n = 0;
            for (u8 k = 0; k < 11; k++) n += get_pw(team, k)->act == act ? 1 : 0;
            return n;
        };
        EXPECT_EQ(acts(0, c.taker), 1);
        EXPECT_EQ(acts(0, ACT_SP_OTHER), 10);
        EXPECT_EQ(acts(1, ACT_SP_OTHER), c.keeper ? 10 : 11);
        if (c.keeper) {
            EXPECT_EQ(get_gk_pw(1)->act, c.keeper);
        }
        for (int i = 0; i < 22; i++) EXPECT_EQ(get_pw(u8(i))->act_flag & 3u, 3u) << i;
        for (u8 t : {u8(0), u8(1)})
            for (u8 n = 0; n < 11; n++) TakeAction(get_pw(t, n));
        EXPECT_EQ(acts(0, c.taker), 1);
        EXPECT_EQ(acts(0, ACT_SP_OTHER) + acts(1, ACT_SP_OTHER), c.keeper ? 20 : 21);
    }
}

// A user taker waiting for his choice turns toward the stick's aim by at most 2 degrees a frame,
// always 1.0 behind the ball, in the turning pose (the thrower in his ready pose); with the stick
// at rest he stands. Both poses loop, so a long wait never ends the restart.
TEST_F(SetPieceTest, WaitingUserTakerTurnsWithTheStick) {
    EXPECT_TRUE(Table().at(74).loop);
    EXPECT_TRUE(Table().at(77).loop);
    const auto toward = [](f32 x, f32 y, f32 tx, f32 ty) { return std::atan2(ty - y, tx - x); };
    const struct {
        int act;
        MM_STATE state;
        f32 x, y;
        u8 taker;
        u32 bits;
        f32 aim;
        int turning, standing;
    } cases[] = {
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, 0x200, kPi / 2.0f - 0.785398f, 74, 33},
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, 0x300, kPi / 2.0f - 0.785398f, 74, 33},
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, 0x100, kPi / 2.0f + 0.785398f, 74, 33},
        {ACT_SP_CKICKER, MM_STATE_CORNERKICK, 33.0f, 46.25f, 9, 0x100, toward(33.0f, 46.25f, 0.0f, -46.25f), 74, 33},
        {ACT_SP_CKICKER, MM_STATE_CORNERKICK, 0.0f, 46.25f, 9, 0x100, toward(0.0f, 46.25f, 0.0f, -46.25f), 74, 33},
        {ACT_SP_CKICKER, MM_STATE_CORNERKICK, -33.0f, 46.25f, 9, 0x100, toward(-33.0f, 46.25f, 0.0f, 46.25f), 74, 33},
        {ACT_SP_THROWER, MM_STATE_THROWIN, -34.0f, 10.0f, 9, 0x200, toward(-34.0f, 10.0f, 0.0f, -46.25f), 77, 77},
        {ACT_SP_THROWER, MM_STATE_THROWIN, 0.0f, 10.0f, 9, 0x200, toward(0.0f, 10.0f, 0.0f, -46.25f), 77, 77},
        {ACT_SP_THROWER, MM_STATE_THROWIN, 34.0f, 10.0f, 9, 0x200, toward(34.0f, 10.0f, 0.0f, 46.25f), 77, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.act << " x " << c.x << " bits " << c.bits);
        _PWORK* p = get_pw(0, c.taker);
        give(0, p->ply_no);
        p->disp = &body;
        Restart(c.state, c.x, c.y, p, c.act);
        match_mgr.state_ready = 0;
        ASSERT_EQ(Frame(p), 1);
        match_mgr.state_ready = 1;
        gBtnWork[0].held = c.bits;
        for (int f = 0; f < 120; f++) {
            const f32 before = p->dir;
            ASSERT_EQ(Frame(p), 1);
            ASSERT_LE(std::fabs(klvCalDiffAng(before, p->dir)), 0.0349066f + 1e-6f) << f;
            ASSERT_NEAR(p->pos[0], c.x - std::cos(p->dir), 1e-4f) << f;
            ASSERT_NEAR(p->pos[1], c.y - std::sin(p->dir), 1e-4f) << f;
            ASSERT_EQ(anm.no, c.turning) << f;
        }
        EXPECT_NEAR(klvCalDiffAng(p->dir, c.aim), 0.0f, 0.002f);
        EXPECT_EQ(p->act_w0, 0u);
        gBtnWork[0].held = 0;
        const f32 dir = p->dir;
        ASSERT_EQ(Frame(p), 1);
        EXPECT_EQ(p->dir, dir);
        EXPECT_EQ(anm.no, c.standing);
        p->disp = nullptr;
        p->user = 8;
        p->act = ACT_SP_OTHER;
        MI_setUserBit();
    }
}

// A user's penalty: button 35 with the stick at bit 0x200 (the spot at positive y) is a placed
// shot at side 1; he runs up for 30 frames at 0.08 a frame toward goal, then the placed kick (31)
// glides to the spot and its contact puts the ball back in play as a shot.
TEST_F(SetPieceTest, UserPenaltyRunsUpThenShoots) {
    _PWORK* p = get_pw(0, 9);
    p->disp = &body;
    give(0, p->ply_no);
    Restart(MM_STATE_PENALTYKICK, 0.0f, 36.25f, p, ACT_SP_PKICKER);
    ASSERT_EQ(Frame(p), 1);
    EXPECT_NEAR(p->pos[1], 34.25f, 1e-5f) << "2.0 behind the spot";
    EXPECT_EQ(anm.no, 33);
    match_mgr.state_ready = 1;
    gBtnWork[0].held = 0x200;
    match_info.button[0][35] = 1;
    ASSERT_EQ(Frame(p), 1);
    ASSERT_EQ(p->act_w0, 1u);
    EXPECT_EQ(Byte(p->act_tm, 0), 0) << "placed";
    EXPECT_EQ(Byte(p->act_tm, 2), 1) << "side 1";
    EXPECT_EQ(match_mgr.step, 1);
    match_info.button[0][35] = 0;
    const f32 y0 = p->pos[1];
    for (int f = 0; f < 30; f++) ASSERT_EQ(Frame(p), 1);
    EXPECT_NEAR(p->pos[1], y0 + 30 * 0.08f, 1e-4f);
    EXPECT_EQ(p->act_w0, 1u);
    ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(p->act_w0, 2u);
    EXPECT_EQ(anm.no, 31);
    for (int f = 0; f < Table().at(31).contact_frame - 1; f++) ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(match_mgr.state, MM_STATE_PENALTYKICK);
    ASSERT_EQ(Frame(p), 1);
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    EXPECT_EQ(match_info.mi_state, MI_STATE_SHOOT);
    EXPECT_EQ(Frame(p, true), 0);
}

// The penalty's shot is controlled by the penalty rules' chance, taken from the library generator:
// game parameter 279 for a placed shot, 280 for a strong one (the taker's skill counts 0). At 0
// no shot is controlled, at 100 every one.
TEST_F(SetPieceTest, PenaltyControlFollowsTheControlChance) {
    const struct {
        bool strong;
        s32 placed, strong_bonus;
        u8 controlled;
    } cases[] = {{false, 0, 100, 0}, {false, 100, 0, 1}, {true, 100, 0, 0}, {true, 0, 100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strong " << c.strong << " bonus " << c.placed << "/" << c.strong_bonus);
        param(279, c.placed);
        param(280, c.strong_bonus);
        _PWORK* p = get_pw(0, 9);
        p->disp = &body;
        give(0, p->ply_no);
        Restart(MM_STATE_PENALTYKICK, 0.0f, 36.25f, p, ACT_SP_PKICKER);
        ASSERT_EQ(Frame(p), 1);
        match_mgr.state_ready = 1;
        match_info.button[0][c.strong ? 34 : 35] = 1;
        ASSERT_EQ(Frame(p), 1);
        match_info.button[0][34] = match_info.button[0][35] = 0;
        for (int f = 0; f < 200 && match_mgr.state == MM_STATE_PENALTYKICK; f++) Frame(p);
        ASSERT_EQ(match_mgr.state, MM_STATE_INPLAY);
        EXPECT_EQ(Byte(p->act_tm, 1), c.controlled);
        p->disp = nullptr;
        p->user = 8;
        p->act = ACT_SP_OTHER;
        MI_setUserBit();
    }
}

// A keeper who guesses the side of a controlled shot meets the ball where its predicted path
// first comes within his reach (1.4 for a placed shot, 2.0 for a strong one) of his line: the
// dive by the ball's height there, timed to arrive 2 (k - 1) frames on at a speed of
// 128 x contact frame / time within 10..255. A ball never in reach is met at the last prediction;
// one in reach at once is met at the fastest speed.
TEST_F(SetPieceTest, PenaltyKeeperRightGuessMeetsThePredictedBall) {
    _PWORK* taker = get_pw(0, 9);
    match_info.main_pl[0] = 9;
    _PWORK* k = get_pw(1, 0);
    give(1, k->ply_no);
    const struct {
        u8 strong;
        f32 y0, step, z;  // the predicted path: y0 + step x n at height z
        int meet;         // the prediction met
        int anim;
        bool stays_down;
    } cases[] = {
        {0, 36.25f, 0.5f, 0.6f, 19, 9, false},  {0, 36.25f, 0.5f, 0.61f, 19, 11, true},
        {0, 36.25f, 0.5f, 1.24f, 19, 11, true}, {0, 36.25f, 0.5f, 1.25f, 19, 12, true},
        {1, 36.25f, 0.5f, 0.3f, 18, 9, false},  {0, 36.25f, 0.0f, 0.3f, 89, 9, false},
        {0, 46.0f, 0.0f, 0.3f, 1, 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strong " << int(c.strong) << " z " << c.z << " step " << c.step);
        ASSERT_NO_FATAL_FAILURE(RightGuessAt(taker, k, c.strong, c.y0, c.step, c.z));
        ASSERT_EQ(k->act_w0, 3u);
        EXPECT_EQ(Byte(k->act_w4, 0), 1) << "a right guess";
        EXPECT_EQ(anm.no, c.anim);
        EXPECT_EQ(Byte(k->act_w4, 1), c.stays_down ? 1 : 0);
        const f32 t = 2.0f * f32(c.meet - 1);
        EXPECT_EQ(act_wf(k->act_tm), t);
        const AnimRow& a = Table().at(c.anim);
        const int speed = t > 0.0f ? std::clamp(int(128.0f * f32(a.contact_frame) / t), 10, 255) : 255;
        EXPECT_EQ(anm.speed, speed);
        const f32 py = c.y0 + c.step * f32(c.meet);
        EXPECT_NEAR(act_wf(k->act_w1), 0.0f, 1e-5f);
        EXPECT_NEAR(act_wf(k->act_w2), py + f32(a.reach), 1e-4f);
        EXPECT_NEAR(act_wf(k->act_w3), std::fmax(0.0f, c.z - f32(a.height)), 1e-5f);
        k->disp = nullptr;
        anm.no = -1;
    }
}

// A keeper who guessed a strong shot right keeps it by the penalty rules' save chance (game
// parameter 282, the library generator): at 100 he never keeps it and goes down on arrival, at 0
// he always does. A placed shot is always kept.
TEST_F(SetPieceTest, PenaltySaveFollowsTheSaveChance) {
    _PWORK* taker = get_pw(0, 9);
    match_info.main_pl[0] = 9;
    _PWORK* k = get_pw(1, 0);
    give(1, k->ply_no);
    const struct {
        u8 strong;
        s32 base;
        bool kept;
    } cases[] = {{1, 100, false}, {1, 0, true}, {0, 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strong " << int(c.strong) << " base " << c.base);
        param(282, c.base);
        match_info.off_tm = 0;  // a kept ball gave the keeper's side possession
        match_info.main_pl[0] = 9;
        ASSERT_NO_FATAL_FAILURE(RightGuessAt(taker, k, c.strong, 36.25f, 0.5f, 0.3f));
        ASSERT_EQ(Byte(k->act_w4, 0), 1) << "a right guess";
        int f = 0;
        for (; f < 120 && k->act == ACT_SP_PKEEPER && match_info.mi_state != MI_STATE_KEEPER; f++) Frame(k);
        ASSERT_LT(f, 120) << "he arrives";
        EXPECT_EQ(match_info.mi_state == MI_STATE_KEEPER, c.kept);
        EXPECT_EQ(k->act == ACT_DOWN, !c.kept);
        k->act = ACT_SP_OTHER;
        k->disp = nullptr;
        anm.no = -1;
        match_info.mi_state = MI_STATE_NONE;
    }
}

// When the restart is forced the takers take their defaults at once: the goal kick goes long
// unless its user presses button 0 in that frame, a user's corner is a cross, the free kick is a
// long pass from the own half and a short one elsewhere, the throw-in a short throw, a user's
// penalty a placed shot at the centre.
TEST_F(SetPieceTest, ForcedRestartsTakeTheDefaults) {
    const struct {
        int act;
        MM_STATE state;
        f32 x, y;
        u8 taker;
        int button;  // pressed by the taker's user; -1 none
        u32 choice;
    } cases[] = {
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, -1, 2},
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, 0, 1},
        {ACT_SP_GKICKER, MM_STATE_GOALKICK, 3.0f, -41.75f, 0, 1, 2},
        {ACT_SP_CKICKER, MM_STATE_CORNERKICK, 33.0f, 46.25f, 9, 0, 2},
        {ACT_SP_THROWER, MM_STATE_THROWIN, -34.0f, 10.0f, 9, 1, 1},
        {ACT_SP_FKICKER, MM_STATE_FREEKICK, 5.0f, -10.0f, 9, 2, 4},
        {ACT_SP_FKICKER, MM_STATE_FREEKICK, 5.0f, 10.0f, 9, 2, 3},
        {ACT_SP_PKICKER, MM_STATE_PENALTYKICK, 0.0f, 36.25f, 9, 34, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.act << " button " << c.button);
        _PWORK* p = get_pw(0, c.taker);
        give(0, p->ply_no);
        p->disp = &body;
        Restart(c.state, c.x, c.y, p, c.act);
        match_mgr.state_ready = 0;
        Frame(p);
        // the free kick places the ball and stands ready (his animations end at once here)
        for (int f = 0; f < 40 && c.act == ACT_SP_FKICKER && p->act_w0 != 2; f++) Frame(p, true);
        match_mgr.state_ready = 1;
        match_mgr.restart_force = 1;
        gBtnWork[0].held = 0x200;
        if (c.button >= 0) match_info.button[0][c.button] = 1;
        Frame(p);
        EXPECT_EQ(p->act_w0, c.choice);
        if (c.act == ACT_SP_FKICKER) {
            EXPECT_EQ(Byte(p->act_w4, 0), 0) << "a forced kick goes to the centre";
        }
        if (c.act == ACT_SP_PKICKER) {
            EXPECT_EQ(Byte(p->act_tm, 0), 0) << "placed";
            EXPECT_EQ(Byte(p->act_tm, 2), 2) << "at the centre";
        }
        if (c.button >= 0) match_info.button[0][c.button] = 0;
        gBtnWork[0].held = 0;
        match_mgr.restart_force = 0;
        p->disp = nullptr;
        p->user = 8;
        p->act = ACT_SP_OTHER;
        MI_setUserBit();
    }
}

// The kick-off is a short touch 45 degrees to the right of forward from in front of the kicker;
// play resumes at once and his action lasts 18 frames and until his animation ends. The goal
// kick's long ball leaves along his facing at 22 a second.
TEST_F(SetPieceTest, KickOffTouchAndGoalKickLongBall) {
    for (u8 att : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(att));
        match_info.off_tm = att;
        _PWORK* p = get_pw(att, 9);
        p->disp = &body;
        Restart(MM_STATE_KICKOFF, 0.0f, 0.0f, p, ACT_SP_KKICKER);
        const f32 fwd = att == 0 ? kPi / 2.0f : -kPi / 2.0f;
        pw_set_pos(p, 0.0f, 0.0f, 0.0f);
        pw_set_dir(p, fwd);
        match_mgr.state_ready = 1;
        match_mgr.restart_input = 1;
        match_mgr.technique_ok = 1;
        ASSERT_EQ(Frame(p), 1);
        EXPECT_EQ(anm.no, 106);
        EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
        EXPECT_EQ(match_mgr.technique_ok, 0);
        EXPECT_EQ(match_info.mi_state, MI_STATE_LONGPASS);
        f32 b[3];
        for (int f = 0; f < 3; f++) world->Frame();
        BallPos(b);
        const f32 from[2] = {0.32f * std::cos(fwd), 0.32f * std::sin(fwd)};
        EXPECT_NEAR(std::atan2(b[1] - from[1], b[0] - from[0]), fwd - kPi / 4.0f, 0.05f);
        for (int f = 1; f < 18; f++) ASSERT_EQ(Frame(p, true), 1) << f;
        EXPECT_EQ(Frame(p), 1) << "the animation still runs";
        EXPECT_EQ(Frame(p, true), 0);
        p->disp = nullptr;
        p->act = ACT_SP_OTHER;
    }
    match_info.off_tm = 0;
    _PWORK* k = get_pw(0, 0);
    match_info.mi_state = MI_STATE_NONE;
    Restart(MM_STATE_GOALKICK, 3.0f, -41.75f, k, ACT_SP_GKICKER);
    match_mgr.state_ready = 1;
    match_mgr.restart_input = 1;
    ASSERT_EQ(Frame(k), 1);
    ASSERT_EQ(k->act_w0, 2u);
    for (int f = 0; f < Table().at(67).contact_frame; f++) Frame(k);
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    EXPECT_EQ(match_info.mi_state, MI_STATE_LONGPASS);
    f32 a[3], b[3];
    world->Frame();
    BallPos(a);
    world->Frame();
    BallPos(b);
    EXPECT_NEAR(b[0] - a[0], 0.0f, 0.01f);
    EXPECT_NEAR((b[1] - a[1]) * 60.0f / klvwk.frames_f, 22.0f, 1.0f);
}
