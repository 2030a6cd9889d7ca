// The match manager: initial values, loss time, the clock and the end of a period, restarts,
// goals and fouls, the timed part of the states, and a scripted match from kick-off to full time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_net.h"
#include "colli/phys_rbody.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/action.h"
#include "match/ainpc.h"
#include "match/ballctrl.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/Result.h"
#include "match/matchmgr.h"
#include "platform/endian.h"
#include "wifi/wifi.h"
#include "platform/testing/test_tree.h"

namespace {

constexpr u32 PERIOD = 3456000;

// The latched decision of net i, as the net's own goal test leaves it.
void net_signal(int i, bool goal) {
    colli::NetWorkBuff[i].status = s16(colli::NET_USED | (goal ? colli::NET_GOAL : colli::NET_LINEOUT));
}

// The pitch of the sample table: touch lines at +-34.00, goal lines at +-47.25, the box 20.16
// wide either side and from 30.75, goal kicks at (9.16, 41.75), the penalty spot at 36.25.
struct Param {
    int word;
    s32 value;
};
const Param PITCH[] = {{3, 3400}, {4, 4725}, {5, 2016}, {6, 3075}, {10, 4175}, {11, 916}, {274, 3625}};

// A ball body with only the speed the manager reads (no scene: the ball update leaves it alone).
colli::_RigidBody ball_body;
void ball_speed(f32 v) { ball_body.linMoment = {v, 0.0f, 0.0f}; }

class MatchMgr : public ::testing::Test {
protected:
    std::vector<u8> params = std::vector<u8>(4 * 300, 0);

    void SetUp() override {
        for (const Param& p : PITCH) {
            const u32 v = u32(p.value);
            const u8 b[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
            std::memcpy(&params[4 * p.word], b, 4);
        }
        app_wk.game_param = params.data();
        app_wk.game_param_num = 300;
        app_wk.flag = app_wk.flag2 = app_wk.flag3 = app_wk.wifi_flag = 0;
        app_wk.fade_mode = 0;
        klvwk.frames_f = 2.0f;
        klvwk.frame_step = 64;
        match_setting = MATCH_SETTING{};
        match_setting.half_length = 2;
        match_setting.game_mode = 2;
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            *p = _PWORK{};
            p->team = u8(i / 11);
            p->side = u8(i / 11);
            p->team_no = u8(i % 11);
            p->ply_no = u8(i);
            p->user = 8;
            p->field_pos = p->team_no == 0 ? 0 : 5;
            p->ply_id = s16(100 + i);
            p->off_sp_time = p->def_sp_time = p->gk_sp_time = 4;
        }
        pwk[1] = _PWORK{};
        pwk[1].radius = 0.11f;
        pwk[1].ball_kicker = 100;
        match_info = MATCH_INFO{};
        const f32 sign[2][4] = {{1.0f, -1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f, 1.0f}};
        std::memcpy(match_info.dir_sign, sign, sizeof sign);
        match_info.mi_state = MI_STATE_FREE;
        colli::NetWorkBuff[0].status = colli::NetWorkBuff[1].status = 0;
        HELP_GUIDE::mpWork = nullptr;
        ball_body = colli::_RigidBody{};
        ball_body.mass = ball_body.invMass = 1.0f;
        ball_body.rot = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl = BCTRL_WORK{};
        bctrl.body = &ball_body;
        klvRndInit(1);
        match_mgr = MATCH_MGR{};
        MM_init();
        MM_setStateF(MM_STATE_INPLAY);
    }

    void TearDown() override {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.flag = app_wk.flag2 = app_wk.flag3 = app_wk.wifi_flag = 0;
        colli::NetWorkBuff[0].status = colli::NetWorkBuff[1].status = 0;
    }

    // The clock as it stands one frame before the period may end.
    void near_end() { match_mgr.count = PERIOD + 32 * u32(match_mgr.loss_time) - 1920; }

    // Runs logic frames until the state changes (at most n); returns the frames run.
    int until_state_changes(int n) {
        const s32 s = match_mgr.state;
        for (int i = 1; i <= n; i++) {
            MM_calc();
            if (match_mgr.state != s) return i;
        }
        return -1;
    }
};

TEST_F(MatchMgr, InitDrawsTheLossTimeAndTakesTheClockRate) {
    const struct {
        s8 half;
        s32 rate;
    } rates[] = {{0, 6}, {1, 10}, {2, 30}, {3, 0}, {-1, 0}};
    for (const auto& r : rates) {
        match_setting.half_length = r.half;
        klvRndInit(77);
        const int r1 = klvRndi(0, 10);
        const int r2 = klvRndi(0, 60);
        klvRndInit(77);
        MM_init();
        EXPECT_EQ(match_mgr.clock_rate, r.rate) << int(r.half);
        EXPECT_EQ(match_mgr.loss_time, 3600 + 60 * r1 + r2);
        EXPECT_EQ(match_mgr.period, 0u);
        EXPECT_EQ(match_mgr.first_kickoff, 1);
        EXPECT_EQ(match_mgr.slow_timer, -1.0f);
        EXPECT_EQ(match_mgr.ai_flag, 1);
        EXPECT_EQ(klvwk.speed, 128);
    }
}

TEST_F(MatchMgr, LossTimeByKindWithItsCap) {
    const struct {
        int kind;
        s32 base;  // 60 x (base + r)
    } kinds[] = {{0, 8}, {1, 10}, {2, 14}, {3, 12}, {4, 10}};
    for (const auto& k : kinds) {
        for (u32 seed : {3u, 4u, 5u}) {
            klvRndInit(seed);
            const int r = klvRndi(0, 2);
            klvRndInit(seed);
            match_mgr.loss_time = 4000;
            add_loss_time(k.kind);
            EXPECT_EQ(match_mgr.loss_time, 4000 + 60 * (k.base + r)) << k.kind;
        }
    }
    // A charging frame adds the frame step times the clock rate and draws nothing.
    klvRndInit(9);
    const u32 next = klvRnd();
    klvRndInit(9);
    match_mgr.loss_time = 4000;
    add_loss_time(5);
    EXPECT_EQ(match_mgr.loss_time, 4000 + 64 * 30);
    EXPECT_EQ(klvRnd(), next);
    match_mgr.loss_time = 4000;
    add_loss_time(6);
    EXPECT_EQ(match_mgr.loss_time, 4000);
    match_mgr.loss_time = 10700;
    add_loss_time(2);
    EXPECT_EQ(match_mgr.loss_time, 10800);
    add_loss_time(5);
    EXPECT_EQ(match_mgr.loss_time, 10800);
}

TEST_F(MatchMgr, PeriodEndsAfterRegularAndLossTimeThenAStoppageThenTheInterval) {
    match_mgr.loss_time = 3631;  // 60.5 frames of loss time at rate 30
    int frames = 0;
    bool regular_over = false;
    while (match_mgr.state == MM_STATE_INPLAY && frames < 3000) {
        MM_calc();
        frames++;
        if (frames == 1800) regular_over = MM_chkLossTime() && MM_getCount() == 108000;
        if (frames == 1799) {
            EXPECT_FALSE(MM_chkLossTime());
        }
    }
    EXPECT_TRUE(regular_over);
    EXPECT_EQ(frames, 1800 + 61);
    EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
    EXPECT_EQ(match_mgr.next_state, MM_STATE_INTERVAL);
    EXPECT_EQ(match_mgr.state_wait, 60.0f);
    EXPECT_EQ(MM_getCount(), 108000u) << "the display stops at the end of regular time";
    const u32 stopped = match_mgr.count;
    EXPECT_EQ(until_state_changes(100), 30);
    EXPECT_EQ(match_mgr.state, MM_STATE_INTERVAL);
    EXPECT_EQ(match_mgr.count, stopped) << "the clock stands during the stoppage";
}

TEST_F(MatchMgr, TheEndIsHeldBackWhileTheBallIsInATakingMoment) {
    const struct {
        const char* what;
        s32 mi_state;
        s32 frames;
        f32 speed;
        u32 flag;
        f32 charge;
        bool ends;
    } cases[] = {
        {"loose ball", MI_STATE_FREE, 0, 0.0f, 0, 0.0f, true},
        {"shot in its first frames", MI_STATE_SHOOT, 2, 0.0f, 0, 0.0f, false},
        {"fast shot", MI_STATE_SHOOT, 10, 3.0f, 0, 0.0f, false},
        {"slow shot after three frames", MI_STATE_SHOOT, 3, 2.9f, 0, 0.0f, true},
        {"special-move shot", MI_STATE_WAZASHOOT, 50, 0.0f, 0, 0.0f, false},
        {"keeper holds the ball", MI_STATE_KEEPER, 50, 0.0f, 0, 0.0f, false},
        {"special-move scene", MI_STATE_FREE, 0, 0.0f, 0x8, 0.0f, false},
        {"charging a shot adds loss time", MI_STATE_DRIBBLE, 0, 0.0f, 0, 0.5f, false},
    };
    for (const auto& c : cases) {
        SetUp();
        match_info.mi_state = c.mi_state;
        match_info.state_frames = c.frames;
        ball_speed(c.speed);
        app_wk.flag = c.flag;
        get_pw(u8(match_info.off_tm * 11 + match_info.main_pl[match_info.off_tm]))->shoot_power = c.charge;
        near_end();
        ctrl_match_count();
        EXPECT_EQ(match_mgr.state == MM_STATE_STOPPAGE, c.ends) << c.what;
    }
    // The hard cap ends the period whatever the loss time.
    SetUp();
    match_mgr.loss_time = 10800;
    match_mgr.count = 11518080 - 100;
    ctrl_match_count();
    EXPECT_EQ(match_mgr.count, 11518080u);
    EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
}

TEST_F(MatchMgr, WhatFollowsTheEndOfAPeriod) {
    const struct {
        u32 period;
        u8 g0, g1;
        u16 rules;
        s32 end;
    } cases[] = {
        {0, 0, 0, 0x3, MM_STATE_INTERVAL}, {2, 1, 1, 0x3, MM_STATE_INTERVAL}, {1, 2, 1, 0x3, MM_STATE_FULLTIME},
        {1, 1, 1, 0x3, MM_STATE_INTERVAL}, {1, 1, 1, 0x2, MM_STATE_FULLTIME}, {1, 1, 1, 0x0, MM_STATE_FULLTIME},
        {3, 1, 1, 0x2, MM_STATE_FULLTIME}, {3, 0, 1, 0x0, MM_STATE_FULLTIME},
    };
    for (const auto& c : cases) {
        SetUp();
        match_setting.rule_flags = c.rules;
        match_mgr.period = c.period;
        match_mgr.goal[0] = c.g0;
        match_mgr.goal[1] = c.g1;
        match_mgr.count = (c.period < 2 ? PERIOD : PERIOD / 2) + 32 * u32(match_mgr.loss_time);
        ctrl_match_count();
        EXPECT_EQ(match_mgr.next_state, c.end) << c.period << " " << int(c.g0) << "-" << int(c.g1);
    }
    // An opponent's dropout ends the period at once, even during the stoppage before half-time.
    SetUp();
    match_mgr.dropout = 1;
    MM_calc();
    EXPECT_EQ(match_mgr.next_state, MM_STATE_FORCEDEND);
    SetUp();
    MM_reqStateF(MM_STATE_INTERVAL, 0, nullptr, false, 60.0f, false);
    match_mgr.dropout = 1;
    MM_calc();
    EXPECT_EQ(match_mgr.next_state, MM_STATE_FORCEDEND);
    // Without a clock rate the clock never moves.
    SetUp();
    match_mgr.clock_rate = 0;
    for (int i = 0; i < 10; i++) MM_calc();
    EXPECT_EQ(match_mgr.count, 0u);
}

TEST_F(MatchMgr, TiedExtraTimeWithShootOutChangesToTheShootOut) {
    match_setting.rule_flags = 0x3;
    match_mgr.period = 3;
    match_mgr.goal[0] = match_mgr.goal[1] = 2;
    cur_mapl = 7;
    match_mgr.count = PERIOD / 2 + 32 * u32(match_mgr.loss_time);
    MM_calc();
    ASSERT_EQ(match_mgr.next_state, MM_STATE_FULLTIME);
    for (int i = 0; i < 40 && !(app_wk.flag & APPF_MCHG); i++) {
        MM_calc();
        MM_calc3(true);
    }
    EXPECT_EQ(match_mgr.state, MM_STATE_FULLTIME);
    EXPECT_EQ(cur_maph, 491);
    EXPECT_EQ(cur_mapl, 7);
    EXPECT_EQ(match_setting.win_lose, 0) << "no result is stored before the shoot-out";
}

TEST_F(MatchMgr, NextPeriodChangesEnds) {
    match_mgr.goal[0] = 2;
    match_mgr.goal[1] = 1;
    klvRndInit(5);
    const int r1 = klvRndi(0, 10), r2 = klvRndi(0, 60);
    klvRndInit(5);
    match_mgr.count = 12345;
    inc_program();
    EXPECT_EQ(match_mgr.period, 1u);
    EXPECT_EQ(match_mgr.count, 0u);
    EXPECT_EQ(match_mgr.loss_time, 3600 + 60 * r1 + r2);
    for (int i = 0; i < 22; i++) EXPECT_EQ(get_pw(u8(i))->team, 1 - i / 11) << i;
    EXPECT_EQ(match_mgr.goal[0], 1);
    EXPECT_EQ(match_mgr.goal[1], 2);
    // Side 0 is now internal team 1, which keeps side 0's two goals.
    EXPECT_EQ(MM_getUiTm(0), 1);
    EXPECT_EQ(*MM_getGoal(0, true), 2);
    EXPECT_EQ(MM_getCount(), 0u);
}

TEST_F(MatchMgr, RestartsFromTheBallAndTheNets) {
    struct Case {
        const char* what;
        u8 kicker;
        f32 x, y;
        int net;       // -1 none; 0/1 with goal or line-out
        bool goal;
        s32 mi_state;
        s32 next;      // -1: play goes on
        u8 team;
        f32 wait;
    };
    const Case cases[] = {
        {"nobody touched it yet", 100, 40.0f, 0.0f, 1, true, MI_STATE_FREE, -1, 0, 0},
        {"throw-in past the line and the ball's radius", 3, 34.12f, 46.5f, -1, false, MI_STATE_FREE, MM_STATE_THROWIN, 1, 90.0f},
        {"touching the line is still in", 3, 34.10f, 0.0f, -1, false, MI_STATE_FREE, -1, 0, 0},
        {"throw-in on the left to team 0", 14, -35.0f, 0.0f, -1, false, MI_STATE_FREE, MM_STATE_THROWIN, 0, 90.0f},
        {"goal in net 1 for team 0", 3, 0.0f, 48.0f, 1, true, MI_STATE_SHOOT, MM_STATE_GOAL, 1, 180.0f},
        {"goal in net 0 for team 1", 15, 0.0f, -48.0f, 0, true, MI_STATE_SHOOT, MM_STATE_GOAL, 0, 180.0f},
        {"no goal while the keeper holds the ball", 3, 0.0f, 48.0f, 1, true, MI_STATE_KEEPER, -1, 0, 0},
        {"over line 1 off a defender: corner", 15, 5.0f, 47.5f, 1, false, MI_STATE_FREE, MM_STATE_CORNERKICK, 0, 90.0f},
        {"over line 1 off an attacker: goal kick", 3, 5.0f, 47.5f, 1, false, MI_STATE_FREE, MM_STATE_GOALKICK, 1, 90.0f},
        {"over line 0 off a defender: corner", 4, -5.0f, -47.5f, 0, false, MI_STATE_FREE, MM_STATE_CORNERKICK, 1, 90.0f},
        {"over line 0 off an attacker: goal kick", 16, -5.0f, -47.5f, 0, false, MI_STATE_FREE, MM_STATE_GOALKICK, 0, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        pwk[1].ball_kicker = c.kicker;
        pwk[1].pos[0] = c.x;
        pwk[1].pos[1] = c.y;
        match_info.mi_state = c.mi_state;
        if (c.net >= 0) net_signal(c.net, c.goal);
        setplay_check();
        if (c.kicker != 100) {
            EXPECT_FALSE(colli::GoalNet_ChkGoal(0) || colli::GoalNet_ChkGoal(1) || colli::GoalNet_ChkLineOut(0) ||
                         colli::GoalNet_ChkLineOut(1))
                << "the signals are cleared once judged";
        }
        if (c.next < 0) {
            EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
            continue;
        }
        EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
        EXPECT_EQ(match_mgr.next_state, c.next);
        EXPECT_EQ(match_mgr.setplay_team, c.team);
        EXPECT_EQ(match_mgr.state_wait, c.wait);
        if (c.next == MM_STATE_GOAL) {
            EXPECT_EQ(match_mgr.goal[1 - c.team], 1);
            EXPECT_EQ(match_mgr.goal[c.team], 0);
            EXPECT_EQ(match_mgr.goal_player, c.kicker);
            EXPECT_EQ(match_mgr.own_goal, 0);
        }
    }
    // Own goal: the scorer plays for the team that kicks off.
    SetUp();
    pwk[1].ball_kicker = 14;
    net_signal(1, true);
    setplay_check();
    EXPECT_EQ(match_mgr.own_goal, 1);
    EXPECT_EQ(match_mgr.goal[0], 1);
    // A special-move shot's other participants become the assists, at most three; any other
    // shot has none.
    struct AssistCase {
        const char* what;
        s32 mi_state;
        int listed, assists;
    } assist_cases[] = {
        {"special shot with four team-mates", MI_STATE_WAZASHOOT, 4, 3},
        {"special shot with one", MI_STATE_WAZASHOOT, 1, 1},
        {"special shot alone", MI_STATE_WAZASHOOT, 0, 0},
        {"plain shot", MI_STATE_SHOOT, 2, 0},
    };
    for (const AssistCase& c : assist_cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        match_mgr.assist_num = 2;
        pwk[1].ball_kicker = 3;
        pwk[1].pos[1] = 48.0f;
        match_info.mi_state = c.mi_state;
        match_info.shoot_pw_num = c.listed;
        for (int i = 0; i < c.listed; i++) match_info.shoot_pw[i] = get_pw(u8(4 + i));
        net_signal(1, true);
        setplay_check();
        ASSERT_EQ(match_mgr.next_state, MM_STATE_GOAL);
        EXPECT_EQ(match_mgr.assist_num, c.assists);
        for (int i = 0; i < c.assists; i++) EXPECT_EQ(match_mgr.assist_pw[i], get_pw(u8(4 + i))) << i;
    }
    // The count stops at 99.
    SetUp();
    match_mgr.goal[0] = 99;
    pwk[1].ball_kicker = 3;
    net_signal(1, true);
    setplay_check();
    EXPECT_EQ(match_mgr.goal[0], 99);
    // Outside play nothing is judged and the signals are dropped.
    SetUp();
    MM_setStateF(MM_STATE_THROWIN);
    pwk[1].ball_kicker = 3;
    net_signal(1, true);
    setplay_check();
    EXPECT_EQ(match_mgr.state, MM_STATE_THROWIN);
    EXPECT_FALSE(colli::GoalNet_ChkGoal(1));
}

TEST_F(MatchMgr, RestartPositions) {
    const struct {
        MM_STATE s;
        u8 team;
        f32 in[3];
        f32 out[3];
    } cases[] = {
        {MM_STATE_KICKOFF, 1, {5, 6, 7}, {0, 0, 0}},
        {MM_STATE_CORNERKICK, 0, {3, 47, 1}, {33.936f, 47.186f, 0}},
        {MM_STATE_CORNERKICK, 1, {-3, -47, 1}, {-33.936f, -47.186f, 0}},
        {MM_STATE_GOALKICK, 0, {-1, -47, 1}, {-9.16f, -41.75f, 0}},
        {MM_STATE_GOALKICK, 1, {1, 47, 1}, {9.16f, 41.75f, 0}},
        {MM_STATE_PENALTYKICK, 0, {5, 40, 1}, {0, 36.25f, 0}},
        {MM_STATE_PENALTYKICK, 1, {5, 40, 1}, {0, -36.25f, 0}},
        {MM_STATE_FREEKICK, 0, {40, -50, 0.5f}, {33.0f, -46.25f, 0.5f}},
        {MM_STATE_FREEKICK, 0, {10, 20, 0}, {10, 20, 0}},
        {MM_STATE_THROWIN, 1, {34.2f, 47, 0.3f}, {34.2f, 45.75f, 0.3f}},
        {MM_STATE_THROWIN, 1, {-34.2f, -46, 0}, {-34.2f, -45.75f, 0}},
        {MM_STATE_GOAL, 1, {1, 48, 0.5f}, {1, 48, 0.5f}},
    };
    for (const auto& c : cases) {
        float out[3] = {9, 9, 9};
        make_setplay_pos(out, c.s, c.team, c.in);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.s << " team " << int(c.team) << " axis " << i;
    }
}

TEST_F(MatchMgr, FoulsInTheBoxArePenaltiesAndOnlyInPlay) {
    const struct {
        u8 team;
        f32 x, y;
        bool foul;
        s32 next;
    } cases[] = {
        {0, 20.16f, 31.0f, true, MM_STATE_PENALTYKICK},   // on the line of the box
        {0, -20.16f, 40.0f, true, MM_STATE_PENALTYKICK},
        {0, 20.17f, 31.0f, true, MM_STATE_FREEKICK},
        {0, 0.0f, 30.75f, true, MM_STATE_FREEKICK},        // on the front line: not beyond it
        {0, 0.0f, -40.0f, true, MM_STATE_FREEKICK},        // in the team's own box
        {1, 0.0f, -31.0f, true, MM_STATE_PENALTYKICK},
        {0, 0.0f, 40.0f, false, MM_STATE_FREEKICK},        // offside stays a free kick
    };
    for (const auto& c : cases) {
        SetUp();
        float pos[3] = {c.x, c.y, 0.0f};
        MM_reqFoulF(c.team, pos, c.foul);
        EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
        EXPECT_EQ(match_mgr.next_state, c.next) << int(c.team) << " " << c.x << "," << c.y;
        EXPECT_EQ(match_mgr.state_wait, 90.0f);
        EXPECT_EQ(match_mgr.setplay_team, c.team);
    }
    SetUp();
    MM_reqStateF(MM_STATE_THROWIN, 1, nullptr, false, 90.0f, false);
    float pos[3] = {0.0f, 40.0f, 0.0f};
    MM_reqFoulF(0, pos, true);
    EXPECT_EQ(match_mgr.next_state, MM_STATE_THROWIN) << "a foul outside play is ignored";
}

TEST_F(MatchMgr, StateEntryAndQueries) {
    // The after-goal bit: cleared on entering the goal, set on leaving it.
    app_wk.flag = 0x04000000;
    MM_setStateF(MM_STATE_GOAL);
    EXPECT_EQ(app_wk.flag & 0x04000000u, 0u);
    MM_setStateF(MM_STATE_KICKOFF);
    EXPECT_NE(app_wk.flag & 0x04000000u, 0u);
    // Keeper-move input: only the defending keeper is left out of the freeze.
    match_info.off_tm = 0;
    MM_setStateF(MM_STATE_GKWAZA);
    for (int i = 0; i < 22; i++) EXPECT_EQ((get_pw(u8(i))->kind & PW_KIND_NOFREEZE) != 0, i == 11) << i;
    // Move performance: the user stays free only for defense and keeper moves.
    for (s8 kind = 0; kind < 5; kind++) {
        match_mgr.waza.kind = kind;
        match_mgr.waza.user = get_pw(5);
        MM_setStateF(MM_STATE_WAZAPFM);
        EXPECT_EQ((get_pw(5)->kind & PW_KIND_NOFREEZE) != 0, kind == 2 || kind == 3) << int(kind);
        EXPECT_EQ(get_pw(11)->kind & PW_KIND_NOFREEZE, 0);
    }
    // Every entry starts the state afresh.
    match_mgr.step = 7;
    match_mgr.state_ready = match_mgr.restart_input = match_mgr.restart_force = 1;
    match_mgr.state_timer = 50.0f;
    match_mgr.ball_timer = 10.0f;
    MM_setStateF(MM_STATE_CORNERKICK);
    EXPECT_EQ(match_mgr.step, 0);
    EXPECT_EQ(match_mgr.state_ready | match_mgr.restart_input | match_mgr.restart_force, 0);
    EXPECT_EQ(match_mgr.state_timer, 0.0f);
    EXPECT_EQ(match_mgr.ball_timer, -1.0f);
    EXPECT_EQ(match_mgr.avatar_timer, -1.0f);
    // Bad state numbers are never entered: a debug build stops, a release build ignores them.
    for (int bad : {-1, 22, 1000}) {
        if (gametest::asserts()) {
            EXPECT_DEATH(MM_setStateF(MM_STATE(bad)), "");
        } else {
            MM_setStateF(MM_STATE(bad));
        }
        EXPECT_EQ(match_mgr.state, MM_STATE_CORNERKICK);
    }
    // Pause and no-move queries.
    MM_setStateF(MM_STATE_GOAL);
    EXPECT_TRUE(MM_chkPauseOk());
    MM_setStateF(MM_STATE_GOALREPLAY);
    EXPECT_TRUE(MM_chkPauseOk());
    MM_setStateF(MM_STATE_STOPPAGE);
    EXPECT_FALSE(MM_chkPauseOk());
    match_mgr.next_state = MM_STATE_GOAL;
    match_mgr.state_timer = 29.0f;
    EXPECT_FALSE(MM_chkNoMoveMode());
    match_mgr.state_timer = 30.0f;
    EXPECT_TRUE(MM_chkNoMoveMode());
    MM_setStateF(MM_STATE_KICKOFF);
    EXPECT_FALSE(MM_chkPauseOk());
    match_mgr.step = 2;
    EXPECT_TRUE(MM_chkPauseOk());
    app_wk.fade_mode = 0x1;
    EXPECT_FALSE(MM_chkPauseOk());
    app_wk.fade_mode = 0;
    // Goals by side.
    match_mgr.goal[0] = 3;
    match_mgr.goal[1] = 1;
    match_mgr.period = 1;
    EXPECT_EQ(*MM_getGoal(0, true), 1);
    EXPECT_EQ(*MM_getGoal(0, false), 3);
}

TEST_F(MatchMgr, AnOpenHelpGuideStopsEverything) {
    match_mgr.count = 1000;
    pwk[1].ball_kicker = 3;
    pwk[1].pos[0] = 40.0f;
    // the help guide's page is open (its press taken, the page not yet closed)
    HELP_GUIDE::WORK help{};
    help.open = 1;
    HELP_GUIDE::mpWork = &help;
    ASSERT_TRUE(match_gui_helpguide_isopen());
    for (int i = 0; i < 5; i++) MM_calc();
    EXPECT_EQ(match_mgr.count, 1000u);
    EXPECT_EQ(match_mgr.state_timer, 0.0f);
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    help.open = 0;
    MM_calc();
    HELP_GUIDE::mpWork = nullptr;
    EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
}

TEST_F(MatchMgr, PlayIsReadyAfterEighteenFrames) {
    for (int i = 0; i < 8; i++) MM_calc();
    EXPECT_EQ(match_mgr.state_ready, 0);
    MM_calc();
    EXPECT_EQ(match_mgr.state_ready, 1);
}

TEST_F(MatchMgr, RestartsAreForcedByTheirTime) {
    // A computer team: one chance in 31 per frame once the set play is ready, at 240 frames at
    // the latest.
    // Seeds 1-4, and the first seed whose draws never hit before the time runs out.
    std::vector<std::pair<u32, int>> runs;
    for (u32 seed = 1; seed < 1000; seed++) {
        klvRndInit(seed);
        int expect = 120;  // 240 frames at two per match frame
        for (int f = 31; f < 120; f++)
            if (klvRndi(0, 30) == 0) {
                expect = f;
                break;
            }
        if (seed <= 4 || expect == 120) runs.push_back({seed, expect});
        if (expect == 120) break;
    }
    ASSERT_EQ(runs.back().second, 120);
    for (const auto& [seed, expect] : runs) {
        SetUp();
        // The computer players decide nothing, so the restart draws alone.
        for (int i = 0; i < 22; i++) get_pw(u8(i))->flag |= PW_AI_HOLD;
        MM_setStateF(MM_STATE_THROWIN);
        klvRndInit(seed);
        int forced = -1;
        for (int f = 1; f <= 200 && forced < 0; f++) {
            MM_calc();
            if (match_mgr.restart_force) forced = f;
        }
        EXPECT_EQ(forced, expect) << seed;
    }
    // A user team that never presses the restart button.
    SetUp();
    match_info.user_bit[0] = 0x1;
    MM_setStateF(MM_STATE_FREEKICK);
    int forced = -1;
    for (int f = 1; f <= 300 && forced < 0; f++) {
        MM_calc();
        if (match_mgr.restart_force) forced = f;
    }
    EXPECT_EQ(forced, 180);
    EXPECT_EQ(match_mgr.restart_input, 0);
}

// Two players whose special times run into each other (no move ranges yet: they must stand on one
// spot) both stumble, and the stumble starts afresh rather than running on stale work words.
TEST_F(MatchMgr, ClashingSpecialTimesStartAStumbleForBoth) {
    match_info.off_tm = 0;
    _PWORK* a = get_pw(3);
    _PWORK* b = get_pw(15);
    a->off_sp_time = 0;
    b->def_sp_time = 0;
    for (_PWORK* p : {a, b}) {
        p->pos[0] = 5.0f;
        p->pos[1] = -2.0f;
        p->act = ACT_MOVE;
        p->act_flag = 0;
        p->act_tm = act_fw(99.0f);
    }
    sp_time_end_check();
    for (_PWORK* p : {a, b}) {
        EXPECT_EQ(p->act, ACT_STUMBLE);
        EXPECT_EQ(p->act_flag & (ACT_FLAG_START | ACT_FLAG_CHANGED), ACT_FLAG_START | ACT_FLAG_CHANGED);
        EXPECT_NE(act_wf(p->act_tm), 99.0f) << "the stumble's direction is set";
    }
    EXPECT_EQ(get_pw(4)->act, 0) << "players out of special time are left alone";
}

TEST_F(MatchMgr, AfterTheGoal) {
    // Goal replays on: the replay comes between the goal and the kick-off.
    match_setting.rule_flags = 0x10;
    MM_setStateF(MM_STATE_GOAL);
    match_mgr.setplay_team = 1;
    MM_calc();
    EXPECT_EQ(match_mgr.state, MM_STATE_GOALREPLAY);
    MM_calc3(true);
    EXPECT_EQ(match_mgr.state, MM_STATE_KICKOFF);
    EXPECT_EQ(match_mgr.setplay_team, 1);
    // Online the rule brings no replay: the kick-off follows the goal.
    SetUp();
    match_setting.rule_flags = 0x10;
    app_wk.wifi_flag = 0x3;
    ASSERT_TRUE(is_wifi_mode() && is_wifi_key());
    MM_setStateF(MM_STATE_GOAL);
    MM_calc();
    EXPECT_EQ(match_mgr.state, MM_STATE_KICKOFF);
    EXPECT_FALSE(Replay_IsReplay());
    app_wk.wifi_flag = 0;
    // Replays off and a team-setting request: the short result screen first.
    SetUp();
    MM_setStateF(MM_STATE_GOAL);
    match_mgr.tactics_req[1] = 1;
    MM_calc();
    EXPECT_EQ(match_mgr.tactics_req[1], 0) << "the team-setting screen was entered";
    EXPECT_EQ(match_mgr.state, MM_STATE_KICKOFF);
    // The goal cut-scene holds the goal state while it runs.
    SetUp();
    MM_setStateF(MM_STATE_GOAL);
    app_wk.flag |= 0x00400000;
    MM_calc();
    EXPECT_EQ(match_mgr.state, MM_STATE_GOAL);
}

TEST_F(MatchMgr, AStoppageWithATeamSettingRequest) {
    MM_reqStateF(MM_STATE_CORNERKICK, 0, nullptr, false, 90.0f, false);
    match_mgr.tactics_req[0] = 1;
    EXPECT_EQ(until_state_changes(100), 45);
    EXPECT_EQ(match_mgr.tactics_req[0], 0);
    EXPECT_EQ(match_mgr.state, MM_STATE_CORNERKICK);
    // Not before the interval: the request waits and is dropped at the period's end.
    SetUp();
    MM_reqStateF(MM_STATE_INTERVAL, 0, nullptr, false, 60.0f, false);
    match_mgr.tactics_req[0] = 1;
    EXPECT_EQ(until_state_changes(100), 30);
    EXPECT_EQ(match_mgr.state, MM_STATE_INTERVAL);
}

// A match played by a driver: the manager's logic and display halves each frame, and a taker
// who plays the ball as soon as a restart is signalled.
class ScriptedMatch : public MatchMgr {
protected:
    std::vector<s32> states;

    void frame() {
        MM_calc();
        MM_calc3(true);
        if (MM_chkSetPlayState(match_mgr.state) && MMW_chkInPlay(0, false, true, true)) {
            MM_setStateF(MM_STATE_INPLAY);
            pwk[1].ball_kicker = u8(match_mgr.setplay_team * 11 + 9);
        }
        if (states.empty() || states.back() != match_mgr.state) states.push_back(match_mgr.state);
    }
    int run_until(s32 s, int n) {
        for (int i = 1; i <= n; i++) {
            frame();
            if (match_mgr.state == s) return i;
        }
        return -1;
    }
};

TEST_F(ScriptedMatch, KickOffGoalIntervalAndFullTime) {
    match_setting.game_mode = 2;
    match_setting.rule_flags = 0x3;
    MM_reqStateF(MM_STATE_KICKOFF, 0, nullptr, true, 0.0f, false);
    states.clear();
    ASSERT_GT(run_until(MM_STATE_INPLAY, 400), 0);
    EXPECT_EQ(match_mgr.first_kickoff, 0);
    EXPECT_EQ(states, (std::vector<s32>{MM_STATE_KICKOFF, MM_STATE_INPLAY}));

    // Team 0 scores in net 1: a 180-frame stoppage, the goal, and team 1 kicks off.
    states.clear();
    pwk[1].ball_kicker = 4;
    net_signal(1, true);
    frame();
    EXPECT_EQ(match_mgr.state, MM_STATE_STOPPAGE);
    EXPECT_EQ(match_mgr.next_state, MM_STATE_GOAL);
    EXPECT_EQ(run_until(MM_STATE_KICKOFF, 200), 90);
    EXPECT_NE(app_wk.flag & 0x04000000u, 0u) << "the goal state was entered and left";
    EXPECT_EQ(match_mgr.goal[0], 1);
    EXPECT_EQ(match_mgr.setplay_team, 1);
    ASSERT_GT(run_until(MM_STATE_INPLAY, 400), 0);

    // The end of the first half: a stoppage, the interval, and the teams change ends.
    states.clear();
    near_end();
    ASSERT_GT(run_until(MM_STATE_INTERVAL, 100), 0);
    ASSERT_GT(run_until(MM_STATE_KICKOFF, 10), 0);
    EXPECT_EQ(states, (std::vector<s32>{MM_STATE_STOPPAGE, MM_STATE_INTERVAL, MM_STATE_KICKOFF}));
    EXPECT_EQ(app_wk.flag & APPF_FREEZE_ANM, 0u) << "the players froze for the result screen only";
    EXPECT_EQ(match_mgr.period, 1u);
    EXPECT_EQ(get_pw(4)->team, 1);
    EXPECT_EQ(get_pw(15)->team, 0);
    EXPECT_EQ(match_mgr.goal[1], 1) << "the goal moved with the team";
    EXPECT_EQ(*MM_getGoal(0, true), 1);
    ASSERT_GT(run_until(MM_STATE_INPLAY, 400), 0);

    // Full time: side 0 leads, so the match is won; then the next program.
    states.clear();
    near_end();
    ASSERT_GT(run_until(MM_STATE_FULLTIME, 100), 0);
    for (int i = 0; i < 10 && !(app_wk.flag & APPF_MCHG); i++) frame();
    EXPECT_EQ(states, (std::vector<s32>{MM_STATE_STOPPAGE, MM_STATE_FULLTIME}));
    EXPECT_EQ(match_setting.win_lose, 1);
    EXPECT_NE(app_wk.flag & APPF_MCHG, 0u);
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 19);
}

// The stadium's scene animation that lights the match: it never moves and notes being destroyed.
struct SceneAnimation : nw4r::g3d::AnmScn {
    bool destroyed = false;
    SceneAnimation() : AnmScn(nullptr) {}
    ~SceneAnimation() override { destroyed = true; }
    void SetFrame(f32) override {}
    f32 GetFrame() const override { return 0.0f; }
    void UpdateFrame() override {}
    void SetUpdateRate(f32) override {}
    f32 GetUpdateRate() const override { return 1.0f; }
    void SetPlayPolicy(nw4r::g3d::PlayPolicyFunc) override {}
    nw4r::g3d::PlayPolicyFunc GetPlayPolicy() const override { return nullptr; }
    bool GetCameraResult(nw4r::g3d::CameraAnmResult*, u32) const override { return false; }
    bool GetLightResult(nw4r::g3d::LightAnmResult*, u32) const override { return false; }
    bool GetAmbLightResult(nw4r::g3d::AmbLightAnmResult*, u32) const override { return false; }
    bool GetFogResult(nw4r::g3d::FogAnmResult*, u32) const override { return false; }
};

// The result screen of the interval plays over the stadium's own scene; the second half gets the
// first half's scene animation (its light and fog) back, bound again by the next frame's scene.
TEST_F(ScriptedMatch, TheSecondHalfIsLitAsTheFirst) {
    SceneAnimation opening;
    app_wk.scn_anm = &opening;
    app_wk.flag |= 0x20 | 0x40;  // bound to the scene at the kick-off
    MM_reqStateF(MM_STATE_KICKOFF, 0, nullptr, true, 0.0f, false);
    ASSERT_GT(run_until(MM_STATE_INPLAY, 400), 0);
    near_end();
    ASSERT_GT(run_until(MM_STATE_INTERVAL, 100), 0);
    ASSERT_GT(run_until(MM_STATE_KICKOFF, 10), 0);
    EXPECT_EQ(match_mgr.period, 1u);
    EXPECT_EQ(app_wk.scn_anm, &opening);
    EXPECT_FALSE(opening.destroyed);
    EXPECT_EQ(app_wk.flag & (0x20 | 0x40 | 0x00100000), 0x20u | 0x00100000u)
        << "the slot is to be bound again, with the scene light";
    app_wk.scn_anm = nullptr;
}

}  // namespace

namespace {

// End-of-match experience: side 0 with three players of whom two played, side 1 with one who
// played. Words 2603 (bond), 2629 (played) and 2631 (result bonus) are 3, 10 and 20.
struct DestCase {
    s8 win_lose;
    s16 bonus0, bonus1;  // the result bonus each side gets
};

class MatchDest : public ::testing::Test {
protected:
    std::vector<u8> params = std::vector<u8>(4 * 2700, 0);
    PLAYER_DEF lists[2][20] = {};

    void set_word(int n, u32 v) {
        const u8 b[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
        std::memcpy(&params[4 * n], b, 4);
    }

    void SetUp() override {
        set_word(2603, 3);
        set_word(2629, 10);
        set_word(2631, 20);
        app_wk.game_param = params.data();
        app_wk.game_param_num = 2700;
        match_setting = MATCH_SETTING{};
        match_mgr = MATCH_MGR{};
        const s16 ids[2][3] = {{11, 12, 13}, {21, 0, 0}};
        for (int side = 0; side < 2; side++) {
            for (int i = 0; i < 3; i++) {
                lists[side][i].ply_id = ids[side][i];
                match_setting.team[side].player[i].ply_id = ids[side][i];
            }
            app_wk.plydef_list[side] = reinterpret_cast<u8*>(lists[side]);
        }
        _PWORK p{};
        for (const auto& [side, id] : {std::pair{0, 11}, {0, 13}, {1, 21}}) {
            p.side = u8(side);
            p.ply_id = s16(id);
            MM_setInMatch(&p);
        }
    }

    void TearDown() override {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.plydef_list[0] = app_wk.plydef_list[1] = nullptr;
    }
};

TEST_F(MatchDest, PlayersWhoPlayedGainExperienceAndBondsWithEachOther) {
    EXPECT_EQ(match_mgr.in_match[0][0], 1);
    EXPECT_EQ(match_mgr.in_match[0][1], 0);
    EXPECT_EQ(match_mgr.in_match[0][2], 1);
    EXPECT_EQ(match_mgr.in_match[1][0], 1);
    const DestCase cases[] = {{-1, 20, 0}, {0, 0, 0}, {1, 0, 20}};
    for (const DestCase& c : cases) {
        SCOPED_TRACE(int(c.win_lose));
        for (auto& side : match_setting.result)
            for (auto& r : side) r = MATCH_PLAYER_RESULT{};
        match_setting.win_lose = c.win_lose;
        MM_dest();
        const auto& r0 = match_setting.result[0];
        EXPECT_EQ(r0[0].awake_exp, c.bonus0 + 10);
        EXPECT_EQ(r0[1].awake_exp, c.bonus0);  // on the list, never played
        EXPECT_EQ(r0[2].awake_exp, c.bonus0 + 10);
        EXPECT_EQ(match_setting.result[1][0].awake_exp, c.bonus1 + 10);
        // The pair 0-2 is visited from both ends: 6 each way; nobody bonds with the one who sat out.
        EXPECT_EQ(r0[0].kizuna_exp[2], 6);
        EXPECT_EQ(r0[2].kizuna_exp[0], 6);
        EXPECT_EQ(r0[0].kizuna_exp[1], 0);
        EXPECT_EQ(r0[1].kizuna_exp[0], 0);
        EXPECT_EQ(r0[0].kizuna_exp[0], 0);
        EXPECT_EQ(match_setting.result[1][0].kizuna_exp[0], 0);
    }
}

}  // namespace
