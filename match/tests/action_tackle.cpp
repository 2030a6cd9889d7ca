// Charge and sliding tackle: the charge's wind-up and pace, its homing cone and its run to the ball
// once the team has it; the slide's start by its choice, its phases and speeds, its homing, which
// touches win the ball and where a won ball goes; the commentary on three special slides at once.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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
constexpr int kT = 14;  // the tackler: team 1, team number 3
constexpr int kH = 5;   // the ball holder: team 0, team number 5

// Scripted computer choices and the recorded commentary requests.
int ai_choice = 0;
int scripted(_PWORK*) { return ai_choice; }
std::vector<unsigned long> comments;
void record_comment(unsigned long code) { comments.push_back(code); }

class TackleTest : public MatchInfoTest {
protected:
    _PDISP body{};
    _PANM anm{};
    TACKLE_CALLS saved = tackle_calls;

    void SetUp() override {
        MatchInfoTest::SetUp();
        Prepare();
    }
    // Team 0 attacks, its player 5 dribbling; every player in open play, nobody in a special time.
    void Prepare() {
        for (int i = 0; i < 22; i++) {
            _PWORK* p = pl(i);
            p->corv_lv = 255;
            p->hero_time = -1.0f;
            MI_getPlInfo(p)->stamina = 300.0f;
        }
        klvwk.frames_f = 1.0f;
        match_info.off_tm = 0;
        match_info.main_pl[0] = u8(kH);
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        pwk[1].ball_kicker = u8(kH);
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        anm = _PANM{};
        anm.no = -1;
        anm.speed = 128;
        body = _PDISP{};
        body.anm = &anm;
        pl(kT)->disp = &body;
        ai_choice = 0;
        comments.clear();
        tackle_calls = {scripted, scripted, record_comment};
    }
    void TearDown() override {
        tackle_calls = saved;
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        MatchInfoTest::TearDown();
    }
    void claim_at(int g, f32 x, f32 y) {
        std::memset(match_info.correct_ok[g], 0, sizeof match_info.correct_ok[g]);
        float pt[3] = {x, y, 0.11f};
        MI_setCorrectPos(u8(g), 0, 1, pt);
    }
    f32 speed(int g) const { return std::hypot(get_pw(u8(g))->mvec[0], get_pw(u8(g))->mvec[1]); }
    f32 heading(int g) const { return std::atan2(get_pw(u8(g))->mvec[1], get_pw(u8(g))->mvec[0]); }
    f32 run_v() const { return match_info.player_param[kT].spd_normal; }
    f32 slide_v() const { return match_info.player_param[kT].spd_sliding; }
    // The tackler sliding in a phase, facing +x.
    void sliding(u32 phase, f32 start_dir = 0.0f) {
        _PWORK* p = pl(kT);
        p->act = ACT_SLIDING;
        p->act_flag = 0;
        p->act_tm = phase;
        p->act_w0 = act_fw(start_dir);
        p->act_w1 = act_fw(10.0f);
        p->act_w2 = p->act_w3 = 0;
        p->dir = 0.0f;
        p->ball_dir = 0.0f;
        anm.flag = 0;
    }
    u8 touched() const { return reinterpret_cast<const u8*>(&pl_c(kT)->act_w2)[0]; }
    const _PWORK* pl_c(int g) const { return get_pw(u8(g)); }
};

// ---- charge ----

TEST_F(TackleTest, ChargeStandsForSixFramesThenReachesFullPaceAt20) {
    _PWORK* p = pl(kT);
    give(0, u8(kT));
    at(kT, 0.0f, 0.0f);
    at(kH, 10.0f, 0.0f);
    p->dir = 0.5f;

    // No press, no charge.
    p->act_flag = ACT_FLAG_START;
    EXPECT_EQ(act_charge(p), 0);
    EXPECT_EQ(p->act, ACT_NONE);
    EXPECT_EQ(anm.no, -1);

    match_info.button[0][4] = 1;
    ASSERT_EQ(act_charge(p), 1);
    EXPECT_EQ(p->act, ACT_CHARGE);
    EXPECT_EQ(anm.no, 70);
    EXPECT_EQ(match_info.button[0][4], 0) << "the press is used up";
    EXPECT_EQ(match_info.pose_flag[kT], 1);
    EXPECT_NEAR(act_wf(p->act_w0), 0.0f, 1e-6f) << "aimed at the holder";

    // Speed share by frames since the start; the kick buttons stay quiet while he charges.
    const struct {
        int t;
        f32 share;
    } rows[] = {{1, 0.0f}, {6, 0.0f}, {13, 0.5f}, {20, 1.0f}, {30, 1.0f}};
    p->act_flag = 0;
    int t = 1;
    for (const auto& r : rows) {
        for (; t < r.t; t++) ASSERT_EQ(act_charge(p), 1);
        match_info.button[0][0] = match_info.button[0][1] = 1;
        ASSERT_EQ(act_charge(p), 1);
        t++;
        EXPECT_NEAR(speed(kT), r.share * run_v(), 1e-6f) << r.t;
        if (r.share > 0.0f) { EXPECT_NEAR(heading(kT), 0.0f, 1e-5f) << r.t; }
        EXPECT_EQ(match_info.button[0][0], 0) << r.t;
        EXPECT_EQ(match_info.button[0][1], 0) << r.t;
    }
    EXPECT_NEAR(p->dir, 0.0f, 1e-6f) << "the facing turned to the run";

    // A second start is not tried while he charges; the end of the animation ends the charge.
    p->act_flag = ACT_FLAG_START;
    match_info.button[0][4] = 1;
    EXPECT_EQ(act_charge(p), 1);
    EXPECT_EQ(match_info.button[0][4], 1);
    anm.flag |= 0x2;
    EXPECT_EQ(act_charge(p), 0);
}

TEST_F(TackleTest, ComputerChargesOnItsChoice) {
    _PWORK* p = pl(kT);
    for (const int choice : {0, 1}) {
        p->act = ACT_NONE;
        p->act_flag = ACT_FLAG_START;
        ai_choice = choice;
        EXPECT_EQ(act_charge(p), choice) << choice;
        EXPECT_EQ(p->act, choice ? ACT_CHARGE : ACT_NONE) << choice;
    }
}

// Charging along +x at full pace, he bends towards the holder only within 45 degrees of the start.
TEST_F(TackleTest, ChargeHomesOnTheHolderOnlyWithin45Degrees) {
    _PWORK* p = pl(kT);
    const struct {
        f32 holder;  // direction of the holder now
        f32 run;     // direction of the charge
    } rows[] = {{30.0f * kDeg, 30.0f * kDeg}, {-44.0f * kDeg, -44.0f * kDeg}, {46.0f * kDeg, 0.0f},
                {-60.0f * kDeg, 0.0f},        {180.0f * kDeg, 0.0f}};
    for (const auto& r : rows) {
        at(kT, 0.0f, 0.0f);
        at(kH, 8.0f * std::cos(r.holder), 8.0f * std::sin(r.holder));
        p->act = ACT_CHARGE;
        p->act_flag = 0;
        p->act_w0 = act_fw(0.0f);
        p->act_tm = act_fw(25.0f);
        p->dir = 0.0f;
        ASSERT_EQ(act_charge(p), 1);
        EXPECT_NEAR(heading(kT), r.run, 1e-5f) << r.holder / kDeg;
        EXPECT_NEAR(speed(kT), run_v(), 1e-6f) << r.holder / kDeg;
        EXPECT_NEAR(p->dir, klvCalMovAng(0.0f, r.run, kTurn), 1e-5f) << r.holder / kDeg;
    }
}

// Once his team has won the ball he makes for the point where he can claim it, at half pace.
TEST_F(TackleTest, ChargeRunsToTheBallOnceHisTeamHasIt) {
    _PWORK* p = pl(kT);
    match_info.off_tm = 1;
    const struct {
        const char* what;
        f32 claim;   // distance of the claim point straight up +y
        bool hero;
        f32 v;       // expected share of the running speed
    } rows[] = {{"far", 5.0f, false, 0.5f}, {"in hero time", 5.0f, true, 0.75f}, {"close", 0.01f, false, -1.0f}};
    for (const auto& r : rows) {
        at(kT, 0.0f, 0.0f);
        claim_at(kT, 0.0f, r.claim);
        p->act = ACT_CHARGE;
        p->act_flag = 0;
        p->act_w0 = act_fw(0.0f);
        p->act_tm = act_fw(2.0f);
        p->dir = 0.0f;
        p->hero_time = r.hero ? 100.0f : -1.0f;
        ASSERT_EQ(act_charge(p), 1) << r.what;
        EXPECT_NEAR(speed(kT), r.v < 0.0f ? r.claim : r.v * run_v(), 1e-6f) << r.what;
        EXPECT_NEAR(heading(kT), kPi / 2.0f, 1e-5f) << r.what;
        EXPECT_NEAR(p->dir, kTurn, 1e-5f) << r.what;
    }
}

// ---- sliding: start, phases, homing ----

TEST_F(TackleTest, SlideStartsByItsChoice) {
    _PWORK* p = pl(kT);
    prec_word(kT, 7, 1);
    prec_word(kT, 15, 100);
    const struct {
        int choice;
        bool starts;
        u32 special;
        s16 velkor;
    } rows[] = {{0, false, 0, 0}, {1, true, 0, 1}, {2, true, 1, 100}};
    for (const auto& r : rows) {
        p->act = ACT_NONE;
        p->act_flag = ACT_FLAG_START;
        p->ball_dir = 1.0f;
        p->act_w3 = 7;
        MI_getPlInfo(p)->velkor = 0;
        ai_choice = r.choice;
        EXPECT_EQ(act_sliding(p), r.starts ? 1 : 0) << r.choice;
        if (!r.starts) {
            EXPECT_EQ(p->act, ACT_NONE);
            continue;
        }
        EXPECT_EQ(p->act, ACT_SLIDING);
        EXPECT_EQ(anm.no, 6);
        EXPECT_EQ(act_wf(p->act_w0), 1.0f) << "the start direction is the ball's";
        EXPECT_EQ(p->act_w3, r.special) << r.choice;
        EXPECT_EQ(MI_getPlInfo(p)->velkor, r.velkor) << r.choice;
    }
}

// A user's slide: 0.2 of the pace while it sets off, full through the slide time (20 frames, 30 in
// hero time or slow motion), 0.3 getting up; slow motion slides at double pace without a press.
TEST_F(TackleTest, SlidePhasesAndSpeeds) {
    _PWORK* p = pl(kT);
    give(0, u8(kT));
    const struct {
        const char* what;
        bool hero;
        u8 slow;
        int frames;   // slide time
        f32 pace;     // multiple of the sliding speed
    } rows[] = {{"plain", false, 0, 20, 1.0f}, {"hero time", true, 0, 30, 1.5f}, {"slow motion", false, 1, 30, 2.0f}};
    for (const auto& r : rows) {
        at(kT, 0.0f, 0.0f);
        p->act = ACT_NONE;
        p->act_flag = ACT_FLAG_START;
        p->dir = p->ball_dir = 0.0f;
        p->hero_time = r.hero ? 500.0f : -1.0f;
        p->slow_flag = r.slow;
        match_info.button[0][5] = r.slow ? 0 : 1;
        match_info.pose_flag[kT] = 1;
        anm.flag = 0;
        ASSERT_EQ(act_sliding(p), 1) << r.what;
        EXPECT_EQ(match_info.button[0][5], 0) << r.what;
        EXPECT_EQ(match_info.pose_flag[kT], 0) << r.what;
        EXPECT_EQ(anm.no, 6) << r.what;
        EXPECT_NEAR(speed(kT), 0.2f * r.pace * slide_v(), 1e-6f) << r.what;

        // It sets off until its animation ends.
        p->act_flag = 0;
        ASSERT_EQ(act_sliding(p), 1);
        EXPECT_EQ(anm.no, 6) << r.what;

        anm.flag |= 0x2;
        ASSERT_EQ(act_sliding(p), 1);
        EXPECT_EQ(anm.no, 7) << r.what;
        EXPECT_NEAR(speed(kT), r.pace * slide_v(), 1e-6f) << r.what;
        int n = 0;
        while (anm.no == 7 && n < 100) {
            ASSERT_EQ(act_sliding(p), 1);
            n++;
        }
        EXPECT_EQ(n, r.frames) << r.what;
        EXPECT_EQ(anm.no, 8) << r.what;
        EXPECT_NEAR(speed(kT), 0.3f * r.pace * slide_v(), 1e-6f) << r.what;
        ASSERT_EQ(act_sliding(p), 1) << "getting up";
        anm.flag |= 0x2;
        EXPECT_EQ(act_sliding(p), 0) << r.what;
        p->slow_flag = 0;
    }
    // Another action took over: the slide is over.
    p->act = ACT_DOWN;
    p->act_flag = 0;
    EXPECT_EQ(act_sliding(p), 0);
}

// The slide follows the ball when it lies within 45 degrees of the reference (the facing while it
// slides, the start direction otherwise), unless it is a team-mate's or its dribbler jumps.
TEST_F(TackleTest, SlideHomesOnAFreeOrOpponentsBallWithin45Degrees) {
    _PWORK* p = pl(kT);
    struct Row {
        const char* what;
        u8 kicker;
        s32 state;
        s32 holder_act;
        u32 phase;
        f32 start;   // act_w0
        f32 ball;    // ball_dir
        f32 run;     // expected direction (the facing is 0)
    };
    const Row rows[] = {
        {"free, 40", 100, MI_STATE_FREE, ACT_NONE, 1, 0.0f, 40.0f * kDeg, 40.0f * kDeg},
        {"free, 50", 100, MI_STATE_FREE, ACT_NONE, 1, 0.0f, 50.0f * kDeg, 0.0f},
        {"dribbler", kH, MI_STATE_DRIBBLE, ACT_MOVE, 1, 0.0f, -40.0f * kDeg, -40.0f * kDeg},
        {"dribbler jumps", kH, MI_STATE_DRIBBLE, ACT_DRB_JUMP, 1, 0.0f, 40.0f * kDeg, 0.0f},
        {"opponent's pass", kH, MI_STATE_PASS, ACT_DRB_JUMP, 1, 0.0f, 40.0f * kDeg, 40.0f * kDeg},
        {"team-mate's pass", 15, MI_STATE_PASS, ACT_NONE, 1, 0.0f, 40.0f * kDeg, 0.0f},
        {"sliding: by the facing", 100, MI_STATE_FREE, ACT_NONE, 1, 60.0f * kDeg, 10.0f * kDeg, 10.0f * kDeg},
        {"sliding: not by the start", 100, MI_STATE_FREE, ACT_NONE, 1, 60.0f * kDeg, 100.0f * kDeg, 0.0f},
        {"setting off: by the start", 100, MI_STATE_FREE, ACT_NONE, 0, 60.0f * kDeg, 100.0f * kDeg, 100.0f * kDeg},
        {"setting off: not by the facing", 100, MI_STATE_FREE, ACT_NONE, 0, 60.0f * kDeg, 10.0f * kDeg, 0.0f},
        {"getting up: by the start", 100, MI_STATE_FREE, ACT_NONE, 2, 60.0f * kDeg, 100.0f * kDeg, 100.0f * kDeg},
    };
    for (const Row& r : rows) {
        sliding(r.phase, r.start);
        p->ball_dir = r.ball;
        pwk[1].ball_kicker = r.kicker;
        match_info.mi_state = r.state;
        pl(kH)->act = r.holder_act;
        ASSERT_EQ(act_sliding(p), 1) << r.what;
        EXPECT_NEAR(heading(kT), r.run, 1e-5f) << r.what;
        EXPECT_NEAR(p->dir, klvCalMovAng(0.0f, r.run, kTurn), 1e-5f) << r.what;
    }
}

TEST_F(TackleTest, ThreeSpecialSlidesOfOneTeamAskForTheRemark) {
    // A special slide of the other team does not count.
    pl(kH + 1)->act = ACT_SLIDING;
    pl(kH + 1)->act_w3 = 1;
    ai_choice = 2;
    const int starters[] = {12, 13, kT};
    for (int i = 0; i < 3; i++) {
        _PWORK* p = pl(starters[i]);
        p->act_flag = ACT_FLAG_START;
        ASSERT_EQ(act_sliding(p), 1);
        p->act_flag = 0;
        EXPECT_EQ(comments.size(), i < 2 ? 0u : 1u) << i;
    }
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0], 42u);
    // Sliding on does not ask again.
    ASSERT_EQ(act_sliding(pl(kT)), 1);
    EXPECT_EQ(comments.size(), 1u);
}

// ---- sliding: winning the ball, on the real ball ----

class TackleBallTest : public TackleTest {
protected:
    std::unique_ptr<balltest::BallWorld> ball;

    void SetUp() override {
        MatchInfoTest::SetUp();
        ball = std::make_unique<balltest::BallWorld>();
        in_play();
        Prepare();
    }
    void TearDown() override {
        ball.reset();
        TackleTest::TearDown();
    }
    void ball_at(f32 x, f32 y) {
        const float pos[3] = {x, y, 0.11f}, rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bctrl_set_pos(pos, rot);
    }
    // The tackler in the slide at the origin facing +x with the ball just ahead touching him.
    void touching() {
        at(kT, 0.0f, 0.0f);
        sliding(1);
        pl(kT)->area = PW_AREA_BALLHIT;
        ball_at(0.3f, 0.0f);
        match_info.off_tm = 0;
        match_mgr.state = MM_STATE_INPLAY;
    }
    bool won() const {
        return match_info.off_tm == 1 && pwk[1].ball_kicker == kT && match_info.mi_state == MI_STATE_FREE;
    }
};

TEST_F(TackleBallTest, WhichTouchesWinTheBall) {
    _PWORK* p = pl(kT);
    _PWORK* h = pl(kH);
    struct Row {
        const char* what;
        u8 kicker;
        s32 state;
        u8 slow;
        f32 hero, after;   // the holder's hero and after-move time
        s32 holder_act;
        s32 mm_state;
        u16 area;
        bool won;
        u8 touched;
    };
    const u16 hit = PW_AREA_BALLHIT;
    const Row rows[] = {
        {"free ball", 100, MI_STATE_FREE, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit, true, 1},
        {"dribbler", kH, MI_STATE_DRIBBLE, 0, -1.0f, 0.0f, ACT_MOVE, MM_STATE_INPLAY, hit, true, 1},
        {"dribbler in hero time", kH, MI_STATE_DRIBBLE, 0, 50.0f, 0.0f, ACT_MOVE, MM_STATE_INPLAY, hit, false, 1},
        {"dribbler in after-move time", kH, MI_STATE_DRIBBLE, 0, -1.0f, 30.0f, ACT_MOVE, MM_STATE_INPLAY, hit, false,
         1},
        {"dribbler jumps", kH, MI_STATE_DRIBBLE, 0, -1.0f, 0.0f, ACT_DRB_JUMP, MM_STATE_INPLAY, hit, false, 1},
        {"opponent's pass, passer in hero time", kH, MI_STATE_PASS, 0, 50.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit,
         true, 1},
        {"team-mate's pass", 15, MI_STATE_PASS, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit, false, 1},
        {"slow 1, team-mate's pass", 15, MI_STATE_PASS, 1, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit, true, 1},
        {"slow 1, dribbler jumps", kH, MI_STATE_DRIBBLE, 1, -1.0f, 0.0f, ACT_DRB_JUMP, MM_STATE_INPLAY, hit, true, 1},
        {"slow 2, dribbler", kH, MI_STATE_DRIBBLE, 2, -1.0f, 0.0f, ACT_MOVE, MM_STATE_INPLAY, hit, false, 1},
        {"slow 2, opponent's pass", kH, MI_STATE_PASS, 2, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit, false, 1},
        {"keeper holds", kH, MI_STATE_KEEPER, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, hit, false, 0},
        {"free kick", 100, MI_STATE_FREE, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_FREEKICK, hit, false, 0},
        {"throw-in", 100, MI_STATE_FREE, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_THROWIN, hit, false, 0},
        {"stoppage", 100, MI_STATE_FREE, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_STOPPAGE, hit, true, 1},
        {"no touch", 100, MI_STATE_FREE, 0, -1.0f, 0.0f, ACT_NONE, MM_STATE_INPLAY, 0, false, 0},
    };
    for (const Row& r : rows) {
        touching();
        p->area = r.area;
        p->slow_flag = r.slow;
        pwk[1].ball_kicker = r.kicker;
        match_info.mi_state = r.state;
        match_mgr.state = r.mm_state;
        h->hero_time = r.hero;
        h->act_tm2 = r.after;
        h->act = r.holder_act;
        ASSERT_EQ(act_sliding(p), 1) << r.what;
        EXPECT_EQ(won(), r.won) << r.what;
        if (!r.won) { EXPECT_EQ(pwk[1].ball_kicker, r.kicker) << r.what; }
        EXPECT_EQ(touched(), r.touched) << r.what;
    }
}

// A won ball is knocked 1.6 ahead when the tackler's parameter beats the draw (always in slow
// motion), else 3.0; the outfield team-mate nearest where it lands becomes the main player.
TEST_F(TackleBallTest, WonBallGoesAheadToTheNearestOutfieldMate) {
    _PWORK* p = pl(kT);
    param(2633, 3);
    param(2634, 5);
    param(2606, 4);
    prec_word(kT, 9, 10);
    // Field position 5 is a defender's, 6 a midfielder's: player 16 (team number 5) plays in midfield.
    put_be32(&pos[28 * 5 + 16], 1001);
    put_be32(&pos[28 * 6 + 16], 1002);
    pl(16)->field_pos = 6;
    const f32 k = 0.32f;  // the foot ahead of him
    struct Row {
        const char* what;
        u8 slow;
        s32 tackling;   // parameter 4
        f32 dist;
        u8 main;        // team number of the new main player
        s16 exp;
    };
    const Row rows[] = {{"slow motion", 1, -1, 1.6f, 5, 8},
                        {"tackling beats any draw", 0, 100, 1.6f, 5, 8},
                        {"tackling beats no draw", 0, -1, 3.0f, 6, 3}};
    for (const Row& r : rows) {
        touching();
        p->slow_flag = r.slow;
        pwk[1].ball_kicker = u8(kH);
        match_info.mi_state = MI_STATE_DRIBBLE;
        match_info.player_param[kT].param[4] = r.tackling;
        at(11, k + 1.6f, 0.0f);    // the keeper right on the short landing point
        at(16, k + 1.6f, 0.4f);    // team number 5
        at(17, k + 3.0f, 0.4f);    // team number 6
        MI_getPlInfo(p)->velkor = 0;
        std::memset(match_setting.result, 0, sizeof match_setting.result);
        ASSERT_EQ(act_sliding(p), 1) << r.what;
        ASSERT_TRUE(won()) << r.what;
        float bp[3];
        ball->Pos(bp);
        EXPECT_NEAR(bp[0], k, 1e-4f) << r.what;
        EXPECT_NEAR(bp[1], 0.0f, 1e-4f) << r.what;
        // The launch waits in the body (collision frame: x mirrored, y up): dist in 0.2 s.
        const f32 im = bctrl.body->invMass;
        EXPECT_NEAR(-bctrl.body->force.x * im, r.dist / 0.2f, 1e-2f) << r.what;
        EXPECT_EQ(match_info.main_pl[1], r.main) << r.what;
        EXPECT_EQ(match_info.main_pl[0], kH) << "the other team keeps its main player";
        EXPECT_EQ(MI_getPlInfo(p)->velkor, 10) << r.what;
        const MATCH_PLAYER_RESULT* res = MatchSetting_GetPlayerResult(1, p->ply_id);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->awake_exp, r.exp) << r.what;
        // Bonds with the defenders of his team: not with the keeper, the midfielder or an opponent.
        for (int i = 0; i < 22; i++) {
            if (i == kT) continue;
            const _PWORK* m = pl(i);
            const MATCH_PLAYER_RESULT* mr = MatchSetting_GetPlayerResult(m->side, m->ply_id);
            ASSERT_NE(mr, nullptr);
            const s16 want = (m->team == 1 && i != 11 && i != 16) ? 4 : 0;
            EXPECT_EQ(mr->kizuna_exp[3], want) << r.what << " " << i;
            if (m->team == 1) { EXPECT_EQ(res->kizuna_exp[m->team_no], want) << r.what << " " << i; }
        }
    }
}

}  // namespace
