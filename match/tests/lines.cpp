// Lines, offside, the claim table, the cover of the ball carrier and the roles, with the sample
// table's pitch and line words (touch lines at +-34, goal lines at +-47.25).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/ball.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/role.h"
#include "platform/endian.h"

namespace {

// The sample table's words 3, 4 and 2033-2052.
const s32 kWords[][2] = {{3, 3400},    {4, 4725},    {2033, 50},   {2034, 0},    {2035, 30},   {2036, 30},
                         {2037, 55},   {2038, 55},   {2039, 80},   {2040, 80},   {2041, 1200}, {2042, 1000},
                         {2043, 2500}, {2044, 3600}, {2045, 500},  {2046, 800},  {2047, 300},  {2048, 2200},
                         {2049, 3000}, {2050, 1500}, {2051, 200},  {2052, 200}};

class Lines : public ::testing::Test {
protected:
    std::vector<u8> params = std::vector<u8>(4 * 2100, 0);

    void SetUp() override {
        for (const auto& w : kWords) put_be32(&params[4 * w[0]], u32(w[1]));
        app_wk.game_param = params.data();
        app_wk.game_param_num = 2100;
        app_wk.pos_tbl = nullptr;
        app_wk.pos_num = 0;
        klvwk.frames_f = 2.0f;
        klvwk.speed = 128;
        match_info = MATCH_INFO{};
        const f32 sign[2][4] = {{1.0f, -1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f, 1.0f}};
        std::memcpy(match_info.dir_sign, sign, sizeof sign);
        match_mgr = MATCH_MGR{};
        bctrl = BCTRL_WORK{};
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            *p = _PWORK{};
            p->pchr = 1;
            p->team = u8(i / 11);
            p->team_no = u8(i % 11);
            p->ply_no = u8(i);
            p->user = 8;
            p->field_pos = p->team_no == 0 ? 0 : 5;
            p->height = 1.8f;
            // keepers on their goal lines, the rest far down the wings
            const f32 own = match_info.dir_sign[p->team][3];
            p->pos[0] = p->team_no == 0 ? 0.0f : (p->team == 0 ? -30.0f : 30.0f);
            p->pos[1] = p->team_no == 0 ? own * 46.0f : own * 40.0f;
        }
        pwk[1] = _PWORK{};
        pwk[1].radius = pwk[1].height = 0.11f;
        pwk[1].pos[2] = 0.11f;
        pwk[1].ball_kicker = 100;
    }
    void TearDown() override {
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        bctrl = BCTRL_WORK{};
    }
    static void Put(u8 team, u8 no, f32 x, f32 y) {
        _PWORK* p = get_pw(team, no);
        p->pos[0] = x, p->pos[1] = y;
    }
};

void ExpectRow(const f32* got, const std::vector<f32>& want, const char* what) {
    for (size_t k = 0; k < want.size(); k++) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " entry " << k;
}

}  // namespace

// Lanes and depth lines of the attack for reference points in both halves and at the caps, for
// both directions of play, and the defence's lines built from the attack's.
TEST_F(Lines, LanesAndDepthLines) {
    const struct {
        u8 team;
        float ref[3];
        std::vector<f32> lane, depth;
    } cases[] = {
        {0, {10, 20, 0}, {5, 13.7f, -6.7f, 20.95f, -16.45f, 28.2f, -26.2f},
         {-44.25f, -2, -2, 7, 16, 25, 25 + 8.0f / 3, 33}},
        // deep in its own half: the defence line stops 12 in front of the keeper line
        {0, {-6, -30, 0}, {-3, 8.1f, -12.3f, 17.35f, -20.05f, 26.6f, -27.8f},
         {-44.25f, -32.25f, -32.25f, -27.25f, -22.25f, -17.25f, -12.25f, -2.25f}},
        // far up: every line at its cap
        {0, {0, 40, 0}, {0, 10.2f, -10.2f, 18.7f, -18.7f, 27.2f, -27.2f}, {-44.25f, 10, 10, 15, 20, 25, 25 + 11.0f / 3, 36}},
        // the other direction of play mirrors the first case
        {1, {-10, -20, 0}, {-5, -13.7f, 6.7f, -20.95f, 16.45f, -28.2f, 26.2f},
         {44.25f, 2, 2, -7, -16, -25, -25 - 8.0f / 3, -33}},
    };
    for (const auto& c : cases) {
        match_info.off_tm = c.team;
        float ref[3] = {c.ref[0], c.ref[1], c.ref[2]};
        MI_calcLine(c.team, ref);
        ExpectRow(match_info.line[c.team], c.lane, "lane");
        ExpectRow(match_info.line_off[c.team], c.depth, "depth");
    }
    // the defence of the first case: P 2051 goal-side of the attackers' forward, midfield and
    // defence lines, its keeper 2.0 off its goal line
    match_info.off_tm = 0;
    float ref[3] = {10, 20, 0};
    MI_calcLine(0, ref);
    MI_calcLine(1, ref);
    ExpectRow(match_info.line_off[1], {45.25f, 35, 35, 35, 25 + 8.0f / 3 + 2, 27, 18, 0}, "defence depth");
    ExpectRow(match_info.line[1], {5, -6.7f, 13.7f, -16.45f, 20.95f, -26.2f, 28.2f}, "defence lane");

    // a formation target: lane 3 and depth line 5 of the position row, with its offsets
    std::vector<u8> row(28 * 6, 0);
    put_be32(&row[28 * 5 + 8], 3);
    put_be32(&row[28 * 5 + 12], 5);
    put_be32(&row[28 * 5 + 20], 150);
    put_be32(&row[28 * 5 + 24], u32(-200));
    app_wk.pos_tbl = row.data();
    app_wk.pos_num = 6;
    float out[3];
    calc_base_pos(out, get_pw(0, 4));
    EXPECT_NEAR(out[0], 20.95f - 1.5f, 1e-4f);
    EXPECT_NEAR(out[1], 25.0f - 2.0f, 1e-4f);
    calc_base_pos(out, get_pw(1, 4));
    EXPECT_NEAR(out[0], -16.45f + 1.5f, 1e-4f);
    EXPECT_NEAR(out[1], 27.0f + 2.0f, 1e-4f);
    app_wk.pos_tbl = nullptr;
}

// The defending team's offside line: its second-last player, the ball when it is nearer the goal,
// never inside the attacking team's half.
TEST_F(Lines, OffsideLines) {
    const struct {
        const char* what;
        f32 second, last, ball;
        f32 want;
    } cases[] = {
        {"second-last player", 30, 46, 5, 30},
        {"ball nearer the goal", 30, 46, 40, 40},
        {"second-last in the other half", -5, -3, -20, 0},
        {"two at the same y", 30, 30, 5, 30},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int i = 0; i < 11; i++) Put(1, u8(i), 0.0f, -10.0f - i);
        Put(1, 0, 0.0f, c.last);
        Put(1, 6, 2.0f, c.second);
        pwk[1].pos[1] = c.ball;
        cal_offside();
        EXPECT_EQ(match_info.offside_line_y[1], c.want) << c.what;
    }
    // the other team's line, toward -y: its own half
    SetUp();
    for (int i = 0; i < 11; i++) Put(0, u8(i), 0.0f, 10.0f + i);
    Put(0, 0, 0.0f, -46.0f);
    Put(0, 3, 0.0f, -20.0f);
    cal_offside();
    EXPECT_EQ(match_info.offside_line_y[0], -20.0f);
}

// Flags at a reported kick: 1.0 beyond both the line and the ball in the opponent's half.
TEST_F(Lines, OffsideFlags) {
    match_info.off_tm = 0;
    match_info.offside_line_y[1] = 30.0f;
    pwk[1].pos[1] = 20.0f;
    const struct {
        u8 no;
        f32 y;
        bool flagged;
    } players[] = {{1, 31.0f, true}, {2, 30.99f, false}, {3, 35.0f, true}, {4, 35.0f, false /* kicker */}, {5, 10.0f, false}};
    for (const auto& p : players) Put(0, p.no, 0.0f, p.y);
    set_offside(4);
    for (const auto& p : players) EXPECT_EQ(match_info.offside_flag[p.no], p.flagged ? 1 : 0) << int(p.no);
    EXPECT_TRUE(MI_chkOffside(1));
    EXPECT_FALSE(MI_chkOffside(2));
    // the ball ahead of the line decides
    pwk[1].pos[1] = 34.5f;
    set_offside(4);
    EXPECT_EQ(match_info.offside_flag[3], 0);
    EXPECT_EQ(match_info.offside_flag[1], 0);
    // nobody at a throw-in
    pwk[1].pos[1] = 20.0f;
    match_mgr.state = MM_STATE_THROWIN;
    set_offside(4);
    for (const auto& p : players) EXPECT_EQ(match_info.offside_flag[p.no], 0);
    // flagged at the kick, then on the halfway line: no offside until strictly past it
    match_mgr.state = MM_STATE_INPLAY;
    match_info.offside_line_y[1] = 0.0f;
    pwk[1].pos[1] = -10.0f;
    Put(0, 7, 0.0f, 1.0f);
    set_offside(4);
    ASSERT_EQ(match_info.offside_flag[7], 1);
    Put(0, 7, 0.0f, 0.0f);
    EXPECT_FALSE(MI_chkOffside(7));
    Put(0, 7, 0.0f, 0.01f);
    EXPECT_TRUE(MI_chkOffside(7));
}

// The cover of the ball carrier in front of a user's defence.
TEST_F(Lines, CoverOfTheBallCarrier) {
    const struct {
        const char* what;
        s32 mi_state;
        u32 users;
        f32 near_x, near_y;
        bool chosen;
    } cases[] = {
        {"free to cover", MI_STATE_DRIBBLE, 1, 0.0f, 6.5f, true},
        {"a defender within 3.0", MI_STATE_DRIBBLE, 1, 2.9f, 10.0f, false},
        {"a defender in the box ahead", MI_STATE_DRIBBLE, 1, 6.0f, 14.0f, false},
        {"a shot in flight", MI_STATE_SHOOT, 1, 0.0f, 6.5f, false},
        {"a computer defence", MI_STATE_DRIBBLE, 0, 0.0f, 6.5f, false},
    };
    for (const auto& c : cases) {
        SetUp();
        match_info.off_tm = 0;
        match_info.main_pl[0] = 9;
        match_info.mi_state = c.mi_state;
        match_info.user_bit[1] = c.users;
        match_info.state_timer2 = -1.0f;
        Put(0, 9, 0.0f, 10.0f);
        Put(1, 5, c.near_x, c.near_y);
        Put(1, 2, 1.0f, 25.0f);  // nearest to the cover point (0, 18), but a user's
        get_pw(1, 2)->user = 0;
        Put(1, 3, -2.0f, 26.0f);
        calc_cover2nd();
        if (c.chosen) {
            EXPECT_EQ(match_info.state_timer2, 60.0f) << c.what;
            EXPECT_EQ(match_info.state_pl, 3) << c.what;
        } else {
            EXPECT_EQ(match_info.state_timer2, -1.0f) << c.what;
        }
    }
    // a choice holds while its time runs
    SetUp();
    match_info.off_tm = 0;
    match_info.main_pl[0] = 9;
    match_info.mi_state = MI_STATE_DRIBBLE;
    match_info.user_bit[1] = 1;
    match_info.state_timer2 = 30.0f;
    match_info.state_pl = 7;
    calc_cover2nd();
    EXPECT_EQ(match_info.state_timer2, 28.0f);
    EXPECT_EQ(match_info.state_pl, 7);
}

// Claim steps from scripted predictions: the ball rolls along +x at 0.5 a step.
TEST_F(Lines, ClaimTable) {
    for (int k = 0; k < 90; k++) {
        bctrl.future_pos[k][0] = 0.5f * f32(k + 1);
        bctrl.future_pos[k][1] = 0.0f;
        bctrl.future_pos[k][2] = 0.11f;
    }
    for (int g = 0; g < 22; g++) match_info.player_param[g].spd_normal = 0.1f;
    const struct {
        u8 no;
        f32 x, y;
        int first;
        f32 px;
    } cases[] = {
        {1, 0.2f, 0.0f, 0, 0.0f},      // within reach of the ball where it lies
        {2, 5.0f, 2.0f, 9, 5.0f},      // reach 2.1 at step 9 covers the step's start
        {3, 10.0f, 0.5f, 13, 10.0f - std::sqrt(2.9f * 2.9f - 0.25f)},  // the step crosses the reach
    };
    for (const auto& c : cases) {
        _PWORK* p = get_pw(0, c.no);
        Put(0, c.no, c.x, c.y);
        calc_ball_correct(p);
        EXPECT_EQ(MI_getCorrectFrame(p), c.first) << int(c.no);
        float pt[3];
        EXPECT_EQ(MI_getCorrectPos(p, pt, -1), 1u);
        EXPECT_NEAR(pt[0], c.px, 1e-4f) << int(c.no);
        EXPECT_NEAR(pt[1], 0.0f, 1e-6f);
        EXPECT_NEAR(pt[2], 0.11f, 1e-6f);
        if (c.first > 0) {
            EXPECT_EQ(MI_getCorrectPos(p, pt, c.first - 1), 0u);
            EXPECT_NEAR(pt[0], 0.5f * f32(c.first + 1), 1e-6f);  // the predicted ball
        }
    }

    // a ball above 1.5 x his height at both ends of a step cannot be claimed
    _PWORK* p = get_pw(0, 4);
    Put(0, 4, 0.0f, 0.0f);
    pwk[1].pos[0] = 0.0f, pwk[1].pos[2] = 3.0f;
    for (int k = 0; k < 90; k++) bctrl.future_pos[k][0] = 0.0f, bctrl.future_pos[k][2] = k < 10 ? 3.0f : 0.11f;
    calc_ball_correct(p);
    EXPECT_EQ(MI_getCorrectFrame(p), 9);  // step 9 ends at 0.11
    float pt[3];
    MI_getCorrectPos(p, pt, 9);
    EXPECT_EQ(pt[2], 0.11f);

    // reach 0.2 at step 0 only, for the user holding the ball with the third analogue value
    pwk[1].pos[2] = 0.11f;
    for (int k = 0; k < 90; k++) bctrl.future_pos[k][2] = 0.11f;
    for (int g = 0; g < 22; g++) match_info.player_param[g].spd_normal = 0.0f;
    Put(0, 4, 0.15f, 0.0f);
    match_info.off_tm = 0;
    match_info.main_pl[0] = 4;
    match_info.mi_state = MI_STATE_DRIBBLE;
    p->user = 2;
    for (f32 value : {0.5f, 0.0f}) {
        BTNWork(2)->value = value;
        calc_ball_correct(p);
        EXPECT_EQ(MI_getCorrectFrame(p), value != 0.0f ? 0 : -1);
        EXPECT_EQ(MI_getCorrectPos(p, pt, 1), 0u);
    }
    BTNWork(2)->value = 0.0f;
    // no claim at all: step 88's predicted ball, result 0
    EXPECT_EQ(MI_getCorrectPos(p, pt, -1), 0u);
    EXPECT_EQ(pt[0], 0.0f);

    // a point 1.5 beyond the touch line fills the rest of the row
    for (int k = 0; k < 90; k++) bctrl.future_pos[k][0] = 30.0f + 2.0f * f32(k + 1);
    pwk[1].pos[0] = 30.0f;
    calc_ball_correct(p);
    MI_getCorrectPos(p, pt, 1);
    EXPECT_EQ(pt[0], 36.0f);
    for (int n : {2, 40, 88}) {
        EXPECT_EQ(MI_getCorrectPos(p, pt, n), 0u);
        EXPECT_EQ(pt[0], 35.5f) << n;
    }
}

// The attack's reference point: the ball during a slow motion, the holder while he dribbles, else
// the copied claim point.
TEST_F(Lines, ReferencePointOfTheAttack) {
    match_info.off_tm = 1;
    match_info.main_pl[1] = 6;
    Put(1, 6, 3.0f, 4.0f);
    pwk[1].pos[0] = 7.0f;
    const float copied[3] = {9.0f, 9.0f, 0.0f};
    std::memcpy(match_info.correct_pos, copied, sizeof copied);
    float out[3];
    match_info.mi_state = MI_STATE_DRIBBLE;
    MI_getOffMainCorrectPos(out);
    EXPECT_EQ(out[0], 3.0f);
    match_info.mi_state = MI_STATE_PASS;
    MI_getOffMainCorrectPos(out);
    EXPECT_EQ(out[0], 9.0f);
    klvwk.speed = 64;
    MI_getOffMainCorrectPos(out);
    EXPECT_EQ(out[0], 7.0f);
}

namespace {
// Every player's formation target at `at` (no position rows: lane 0 and depth line 0).
void TargetsAt(f32 x, f32 y) {
    for (int t = 0; t < 2; t++) match_info.line[t][0] = x, match_info.line_off[t][0] = y;
}
int Count(u8 team, s32 role) {
    int n = 0;
    for (int i = 0; i < 11; i++) n += get_pw(team, u8(i))->role == role;
    return n;
}
}  // namespace

// Cross runners, supporters, the cover and markers; none for keepers and the holder; only move
// orders while the keeper holds the ball.
TEST_F(Lines, Roles) {
    match_info.off_tm = 0;
    match_info.main_pl[0] = 9;
    match_info.mi_state = MI_STATE_DRIBBLE;
    // the holder in the crossing area on the right, in the opponent's half
    Put(0, 9, 25.0f, 35.0f);
    get_pw(0, 9)->area = PW_AREA_ATTR26;
    pwk[1].pos[0] = 25.0f;
    Put(0, 3, 0.0f, 39.0f);   // nearest to (0, 39.25)
    Put(0, 5, 5.0f, 41.0f);   // nearest to (5, 41.25)
    Put(0, 7, -5.0f, 40.0f);  // nearest to (-5, 40.25)
    TargetsAt(25.0f, 35.0f);
    RoleSetting();
    EXPECT_EQ(get_pw(0, 3)->role, ROLE_CROSS);
    EXPECT_EQ(get_pw(0, 3)->run_trg[1], 39.25f);
    EXPECT_EQ(get_pw(0, 5)->role, ROLE_CROSS);
    EXPECT_EQ(get_pw(0, 5)->run_trg[0], 5.0f);
    EXPECT_EQ(get_pw(0, 7)->role, ROLE_CROSS);
    EXPECT_EQ(get_pw(0, 7)->run_trg[0], -5.0f);
    EXPECT_EQ(Count(0, ROLE_SUPPORT), 3);
    for (u8 t : {0, 1}) EXPECT_EQ(get_pw(t, 0)->role, ROLE_NONE);
    EXPECT_EQ(get_pw(0, 9)->role, ROLE_NONE);
    EXPECT_EQ(Count(1, ROLE_COVER), 1);
    EXPECT_EQ(Count(1, ROLE_MARK), 9);  // the defence is then complete

    // in his own half, or outside the area: no cross runners
    for (f32 y : {-5.0f, 35.0f}) {
        get_pw(0, 9)->area = y < 0.0f ? PW_AREA_ATTR26 : 0;
        Put(0, 9, 25.0f, y);
        RoleSetting();
        EXPECT_EQ(Count(0, ROLE_CROSS), 0) << y;
    }
    // on the halfway line it is allowed
    get_pw(0, 9)->area = PW_AREA_ATTR26;
    Put(0, 9, 25.0f, 0.0f);
    RoleSetting();
    EXPECT_EQ(Count(0, ROLE_CROSS), 3);

    // the keeper holds the ball: no move order is given, so nobody has a role
    match_info.mi_state = MI_STATE_KEEPER;
    RoleSetting();
    for (u8 t : {0, 1}) EXPECT_EQ(Count(t, ROLE_NONE), 11);
}

// Supporters around a holder near the right touch line: the wide point beyond it becomes the
// point 9.6 ahead, which is dropped beyond the goal line. Every formation target stands at the
// holder, so no point is pulled.
TEST_F(Lines, SupportPoints) {
    match_info.off_tm = 0;
    match_info.main_pl[0] = 9;
    match_info.mi_state = MI_STATE_DRIBBLE;
    Put(0, 9, 30.0f, 10.0f);
    TargetsAt(30.0f, 10.0f);
    RoleSetting();
    // equal distances go to the later team number
    ASSERT_EQ(get_pw(0, 10)->role, ROLE_SUPPORT);
    EXPECT_NEAR(get_pw(0, 10)->run_trg[0], 30.0f, 1e-5f);
    EXPECT_NEAR(get_pw(0, 10)->run_trg[1], 19.6f, 1e-5f);
    ASSERT_EQ(get_pw(0, 8)->role, ROLE_SUPPORT);
    EXPECT_NEAR(get_pw(0, 8)->run_trg[0], 22.32f, 1e-5f);
    EXPECT_NEAR(get_pw(0, 8)->run_trg[1], 10.0f, 1e-5f);
    ASSERT_EQ(get_pw(0, 7)->role, ROLE_SUPPORT);
    EXPECT_NEAR(get_pw(0, 7)->run_trg[1], 2.32f, 1e-5f);
    // near the goal line the point ahead is dropped
    Put(0, 9, 30.0f, 40.0f);
    TargetsAt(30.0f, 40.0f);
    RoleSetting();
    EXPECT_EQ(Count(0, ROLE_SUPPORT), 2);
    EXPECT_NEAR(get_pw(0, 10)->run_trg[0], 22.32f, 1e-5f);
    EXPECT_NEAR(get_pw(0, 8)->run_trg[1], 32.32f, 1e-5f);
}

// Markers go to the attackers nearest the defended goal first and stop when the set is full.
TEST_F(Lines, MarkersStopWhenTheSetIsFull) {
    match_info.off_tm = 0;
    match_info.main_pl[0] = 9;
    for (int i = 1; i < 11; i++) Put(0, u8(i), 0.0f, 10.0f + f32(i));  // player 10 nearest team 1's goal
    Put(0, 9, 0.0f, 0.0f);
    TargetsAt(0.0f, 40.0f);
    u32 set = 0x7ff & ~((1u << 2) | (1u << 5) | (1u << 6));
    role_setting_mark(1, &set);
    EXPECT_EQ(set, 0x7ffu);
    EXPECT_EQ(Count(1, ROLE_MARK), 3);
    // the three nearest the goal (10, 8, 7; the holder 9 is not marked), each 3.2 goal-side
    std::vector<f32> marked;
    for (int i = 0; i < 11; i++)
        if (get_pw(1, u8(i))->role == ROLE_MARK) marked.push_back(get_pw(1, u8(i))->run_trg[1]);
    std::sort(marked.begin(), marked.end());
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_NEAR(marked[0], 17.0f + 3.2f, 1e-5f);
    EXPECT_NEAR(marked[1], 18.0f + 3.2f, 1e-5f);
    EXPECT_NEAR(marked[2], 20.0f + 3.2f, 1e-5f);
}
