// Jump over a sliding tackle and the dribble feint: the contest of parameters and elements, when a
// jump starts and what it sets, the closing run that carries the ball, the closing touch ahead (and
// none without the claim), and a jumper's immunity to sliding contacts.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/klv_calc.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/tests/ball_testing.h"
#include "match/tests/drb_world.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr int kH = 5;   // the jumper, holding the ball: team 0, team number 5
constexpr int kT = 14;  // the sliding tackler: team 1, team number 3

std::vector<int> sounds;
void record_se(int se, float*) { sounds.push_back(se); }
void no_voice(_PWORK*, int, _PWORK*) {}
unsigned long no_effect(const char*, float, const float*) { return 0; }
bool never_enabled(u32) { return false; }
void no_follow(u32, float, const float*) {}

// The first draw of _MatchRandomi(0, 100) after seeding the generator with s.
int first_draw(u32 s) {
    klvRndInit(s);
    return klvRndi(0, 100);
}
// A seed whose first draw is at most lo, or above hi.
u32 seed_with(bool low, int bound) {
    for (u32 s = 1;; s++) {
        const int n = first_draw(s);
        if (low ? n <= bound : n > bound) return s;
    }
}

class DrbTest : public drbtest::DrbWorld {
protected:
    void SetUp() override {
        SetUpWorld(kH);
        for (int i = 0; i < 22; i++) pl(i)->def_style = 4;
        match_info.off_tm = 0;
        match_info.main_pl[0] = u8(kH);
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        pwk[1].ball_kicker = u8(kH);
        sounds.clear();
        drb_calls = {no_effect, never_enabled, no_follow, record_se, no_voice};
    }
    // The jumper at the origin facing +x with the ball at x, touched by a sliding tackler.
    void slide_into(f32 ball_x) {
        _PWORK* p = pl(kH);
        at(kH, 0.0f, 0.0f);
        p->dir = 0.0f;
        p->act = ACT_MOVE;
        p->act_flag = ACT_FLAG_START;
        p->touch_num = 1;
        p->touch[0] = s16(pl(kT) - pwk);
        pl(kT)->act = ACT_SLIDING;
        at(kT, 0.5f, 0.5f);
        ball_at(ball_x, 0.0f);
        match_info.kick_owner = 0;
        anm.flag = 0;
    }
    // The launch speed along +x the ball's body waits with (collision frame: x mirrored).
    f32 launch_x() const { return -bctrl.body->force.x * bctrl.body->invMass; }
    void params(int g, s32 p2, s32 p3, s32 p5) {
        match_info.player_param[g].param[2] = p2;
        match_info.player_param[g].param[3] = p3;
        match_info.player_param[g].param[5] = p5;
    }
};

// ---- the contest ----

TEST_F(DrbTest, JumpChanceByDifferenceAndElements) {
    struct Row {
        const char* what;
        s32 j2, j5, t3, t5;
        u8 je, te;  // elements of jumper and tackler
        int chance;
    };
    const Row rows[] = {
        {"d 56", 76, 0, 20, 0, 4, 4, 80},   {"d 55", 75, 0, 20, 0, 4, 4, 75},  {"d 46", 66, 0, 20, 0, 4, 4, 75},
        {"d 45", 65, 0, 20, 0, 4, 4, 70},   {"d 36", 56, 0, 20, 0, 4, 4, 70},  {"d 35", 55, 0, 20, 0, 4, 4, 65},
        {"d 26", 46, 0, 20, 0, 4, 4, 65},   {"d 25", 45, 0, 20, 0, 4, 4, 60},  {"d 16", 36, 0, 20, 0, 4, 4, 60},
        {"d 15", 35, 0, 20, 0, 4, 4, 55},   {"d 6", 26, 0, 20, 0, 4, 4, 55},   {"d 5", 25, 0, 20, 0, 4, 4, 50},
        {"d -5", 15, 0, 20, 0, 4, 4, 50},   {"d -6", 14, 0, 20, 0, 4, 4, 45},  {"d -90", 0, 0, 90, 0, 4, 4, 45},
        // halves of parameter 5 truncate: 11 / 2 = 5, not 6
        {"d 5 by halves", 20, 11, 20, 1, 4, 4, 50},
        // the jumper's element beats the tackler's: +20 for him; the other way: +20 for the tackler
        {"element for the jumper", 20, 0, 20, 0, 1, 0, 60},
        {"element for the tackler", 20, 0, 20, 0, 0, 1, 45},
        {"even elements", 20, 0, 20, 0, 0, 2, 50},
    };
    _PWORK* j = pl(kH);
    _PWORK* t = pl(kT);
    for (const Row& r : rows) {
        params(kH, r.j2, 0, r.j5);
        params(kT, 0, r.t3, r.t5);
        j->def_style = r.je;
        t->def_style = r.te;
        bool seen_edge = false, seen_over = false;
        for (u32 s = 1; s <= 1500; s++) {
            const int n = first_draw(s);
            klvRndInit(s);
            ASSERT_EQ(chk_jump(j, t), n <= r.chance) << r.what << " draw " << n;
            seen_edge |= n == r.chance;
            seen_over |= n == r.chance + 1;
        }
        EXPECT_TRUE(seen_edge && seen_over) << r.what;
    }
}

TEST_F(DrbTest, EqualPlayersClearExactlyDrawsZeroToFifty) {
    params(kH, 40, 0, 10);
    params(kT, 0, 40, 10);
    bool cleared[101] = {}, drawn[101] = {};
    for (u32 s = 1; s <= 3000; s++) {
        const int n = first_draw(s);
        klvRndInit(s);
        drawn[n] = true;
        cleared[n] = chk_jump(pl(kH), pl(kT));
    }
    int count = 0;
    for (int n = 0; n <= 100; n++) {
        ASSERT_TRUE(drawn[n]) << n;
        EXPECT_EQ(cleared[n], n <= 50) << n;
        count += cleared[n];
    }
    EXPECT_EQ(count, 51);
}

// ---- the jump's start ----

TEST_F(DrbTest, JumpStartsOnlyOverATouchingSliderNearTheBall) {
    _PWORK* p = pl(kH);
    param(2635, 0);
    prec_word(kH, 10, 7);
    params(kH, 60, 0, 0);
    params(kT, 0, 60, 0);
    const u32 win = seed_with(true, 45), lose = seed_with(false, 80);
    struct Row {
        const char* what;
        f32 ball_x;
        f32 hero;          // the tackler's hero time
        s32 tackler_act;
        s16 touches;
        u8 main;           // the main player of team 0
        u32 flag;
        u32 seed;
        u32 owner;         // kick_owner before
        bool starts;
    };
    const Row rows[] = {
        {"slider touching", 0.5f, -1.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, win, 0, true},
        {"the claim stays another's", 0.5f, -1.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, win, 1u << 3, true},
        {"ball at 1.22", 1.22f, -1.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, win, 0, true},
        {"ball at 1.23", 1.23f, -1.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, win, 0, false},
        {"slider in hero time", 0.5f, 30.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, win, 0, false},
        {"charger", 0.5f, -1.0f, ACT_CHARGE, 1, kH, ACT_FLAG_START, win, 0, false},
        {"no touch", 0.5f, -1.0f, ACT_SLIDING, 0, kH, ACT_FLAG_START, win, 0, false},
        {"not the holder", 0.5f, -1.0f, ACT_SLIDING, 1, 4, ACT_FLAG_START, win, 0, false},
        {"no start frame", 0.5f, -1.0f, ACT_SLIDING, 1, kH, 0, win, 0, false},
        {"contest lost", 0.5f, -1.0f, ACT_SLIDING, 1, kH, ACT_FLAG_START, lose, 0, false},
    };
    for (const Row& r : rows) {
        slide_into(r.ball_x);
        pl(kT)->hero_time = r.hero;
        pl(kT)->act = r.tackler_act;
        p->touch_num = r.touches;
        p->act_flag = r.flag;
        match_info.main_pl[0] = r.main;
        match_info.kick_owner = r.owner;
        MI_getPlInfo(p)->velkor = 0;
        match_info.pose_flag[kH] = 0;
        sounds.clear();
        klvRndInit(r.seed);
        EXPECT_EQ(act_drb_jump(p), r.starts ? 1 : 0) << r.what;
        if (!r.starts) {
            EXPECT_EQ(p->act, ACT_MOVE) << r.what;
            EXPECT_TRUE(sounds.empty()) << r.what;
            continue;
        }
        EXPECT_EQ(p->act, ACT_DRB_JUMP) << r.what;
        EXPECT_EQ(act_wf(p->act_tm), 3.0f) << r.what;
        EXPECT_EQ(anm.no, 73) << r.what;
        EXPECT_EQ(sounds, std::vector<int>{120}) << r.what;
        EXPECT_EQ(match_info.kick_owner, r.owner != 0 ? r.owner : 1u << kH) << r.what;
        EXPECT_EQ(act_wf(p->act_w0), 0.0f) << r.what;
        EXPECT_EQ(MI_getPlInfo(p)->velkor, 7) << r.what;
        EXPECT_EQ(match_info.pose_flag[kH], 1) << r.what;
    }
}

// A jumper is not knocked down by the slide he jumps; the same contact fells a plain dribbler.
TEST_F(DrbTest, JumperIsNotFelledBySlidingContact) {
    _PWORK* p = pl(kH);
    for (const s32 act : {ACT_DRB_JUMP, ACT_MOVE}) {
        slide_into(0.5f);
        p->act = act;
        p->act_flag = 0;
        bool hh = false;
        EXPECT_EQ(act_down(p, &hh), act == ACT_DRB_JUMP ? 0 : 1) << act;
    }
}

// ---- the closing run and the touch ----

// The move's frames with the ball at (0.6, 0.3): closing onto it while act_tm runs, then running on
// along the move's direction with the ball carried (at him for the feint, 0.5 m ahead for the jump).
TEST_F(DrbTest, ClosingRunCarriesTheBall) {
    _PWORK* p = pl(kH);
    const f32 feint_v = match_info.player_param[kH].spd_feint;
    for (const s32 id : {ACT_DRB_FEINT, ACT_DRB_JUMP}) {
        slide_into(0.6f);
        ball_at(0.6f, 0.3f);
        p->act = id;
        p->act_flag = 0;
        p->dir = 1.0f;
        p->act_w0 = act_fw(0.0f);
        p->act_tm = act_fw(3.0f);
        match_info.kick_owner = 1u << kH;
        const auto run = [&] { return id == ACT_DRB_FEINT ? act_drb_feint(p) : act_drb_jump(p); };
        // act_tm 3 -> 2: a half of the way and of the turn
        ASSERT_EQ(run(), 1) << id;
        EXPECT_NEAR(p->dir, 0.5f, 1e-5f) << id;
        EXPECT_NEAR(p->mvec[0], 0.3f, 1e-4f) << id;
        EXPECT_NEAR(p->mvec[1], 0.15f, 1e-4f) << id;
        // 2 -> 1: all of what is left
        ASSERT_EQ(run(), 1) << id;
        EXPECT_NEAR(p->dir, 0.0f, 1e-5f) << id;
        EXPECT_NEAR(p->mvec[0], 0.6f, 1e-4f) << id;
        // 1 -> 0: running on along +x with the ball
        at(kH, 0.6f, 0.3f);
        ASSERT_EQ(run(), 1) << id;
        EXPECT_NEAR(p->mvec[0], feint_v, 1e-5f) << id;
        EXPECT_NEAR(p->mvec[1], 0.0f, 1e-5f) << id;
        float bp[3];
        ball->Pos(bp);
        EXPECT_NEAR(bp[0], 0.6f + feint_v + (id == ACT_DRB_JUMP ? 0.5f : 0.0f), 1e-4f) << id;
        EXPECT_NEAR(bp[1], 0.3f, 1e-4f) << id;
        EXPECT_NEAR(bp[2], pwk[1].height, 1e-4f) << id;
        EXPECT_EQ(pwk[1].ball_kicker, kH) << id;
    }
}

TEST_F(DrbTest, FeintNeedsItsActionSet) {
    _PWORK* p = pl(kH);
    slide_into(0.5f);
    p->mvec[0] = p->mvec[1] = 0.0f;
    match_info.kick_owner = 1u << kH;
    EXPECT_EQ(act_drb_feint(p), 0);
    EXPECT_EQ(p->act, ACT_MOVE);
    EXPECT_EQ(p->mvec[0], 0.0f);
    EXPECT_TRUE(sounds.empty());
}

// At the animation's end the ball is touched ahead along the move: the jump 1.0 when parameter 4
// beats the draw (with both experiences), else 1.7; the feint 1.0; nothing without the claim.
TEST_F(DrbTest, EndTouchesTheBallAhead) {
    _PWORK* p = pl(kH);
    param(2635, 6);
    param(2636, 4);
    struct Row {
        const char* what;
        s32 id;
        s32 p4;
        bool claim;
        f32 dist;  // 0: no touch
        s16 exp;
    };
    const Row rows[] = {{"jump, parameter beats any draw", ACT_DRB_JUMP, 100, true, 1.0f, 10},
                        {"jump, parameter beats no draw", ACT_DRB_JUMP, -1, true, 1.7f, 6},
                        {"feint", ACT_DRB_FEINT, -1, true, 1.0f, 0},
                        {"jump without the claim", ACT_DRB_JUMP, 100, false, 0.0f, 0},
                        {"feint without the claim", ACT_DRB_FEINT, 100, false, 0.0f, 0}};
    for (const Row& r : rows) {
        ball.reset();
        ball = std::make_unique<balltest::BallWorld>();
        in_play();
        match_info.off_tm = 0;
        match_info.main_pl[0] = u8(kH);
        match_info.mi_state = MI_STATE_DRIBBLE;
        slide_into(0.4f);
        p->act = r.id;
        p->act_flag = 0;
        p->act_w0 = act_fw(0.0f);
        p->act_tm = act_fw(0.0f);
        match_info.player_param[kH].param[4] = r.p4;
        match_info.kick_owner = r.claim ? 1u << kH : 1u << 3;
        std::memset(match_setting.result, 0, sizeof match_setting.result);
        sounds.clear();
        anm.flag = 0x2;
        EXPECT_EQ(r.id == ACT_DRB_FEINT ? act_drb_feint(p) : act_drb_jump(p), 0) << r.what;
        const MATCH_PLAYER_RESULT* res = MatchSetting_GetPlayerResult(0, p->ply_id);
        ASSERT_NE(res, nullptr);
        if (r.dist == 0.0f) {
            EXPECT_TRUE(sounds.empty()) << r.what;
            EXPECT_EQ(launch_x(), 0.0f) << r.what;
            EXPECT_EQ(res->awake_exp, 0) << r.what;
            continue;
        }
        EXPECT_EQ(sounds, std::vector<int>{102}) << r.what;
        EXPECT_NEAR(launch_x(), r.dist / 0.15f, 2e-2f) << r.what;
        EXPECT_EQ(pwk[1].ball_kicker, kH) << r.what;
        EXPECT_EQ(res->awake_exp, r.exp) << r.what;
    }
}

}  // namespace
