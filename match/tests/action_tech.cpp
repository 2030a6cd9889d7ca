// Dribble techniques: the skill's chain by scripted presses, one row per other member (its steps'
// animations, effects, sounds and voices in order, its chain window, its end, its speed, where the
// ball is carried, where button 25 ends it), refused chains, a start away from the ball, the turn
// limit, the effect following the player, and computer players never starting one. On the real
// ball: a live sumo step knocks a defender over, and a carried ball off the floor ends in a stumble.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/klv_calc.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/tests/ball_testing.h"
#include "match/tests/drb_world.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr int kH = 5;    // the user's player holding the ball: team 0, team number 5
constexpr int kMate = 6; // the second user's player of team 0
constexpr int kD = 14;   // a computer defender: team 1, team number 3
constexpr int kLen = 40; // the animations of these tests play for 40 frames, but for the skill's second
                         // turn, which outlasts its phase timer of 50
int length(int anim) { return anim == 159 ? 60 : kLen; }

struct Log {
    std::vector<int> se, voice;
    std::vector<std::string> eff;
    std::vector<u32> followed;
    std::vector<float> follow_at;
} rec;

unsigned long record_eff(const char* name, float, const float*) {
    rec.eff.emplace_back(name);
    return rec.eff.size();
}
bool enabled(u32 h) { return h != 0; }
void record_follow(u32 h, float, const float* pos) {
    rec.followed.push_back(h);
    rec.follow_at.assign(pos, pos + 3);
}
void record_se(int se, float*) { rec.se.push_back(se); }
void record_voice(_PWORK*, int kind, _PWORK*) { rec.voice.push_back(kind); }

using TechFn = int (*)(_PWORK*);

struct Member {
    const char* name;
    s32 id;
    TechFn fn;
    f32 speed;
    bool ahead;
};
const Member kMembers[] = {
    {"skill", ACT_TECH_SKILL, act_tech_skill, 1.0f, false},     {"roll", ACT_TECH_ROLL, act_tech_roll, 1.225f, false},
    {"jump", ACT_TECH_JUMP, act_tech_jump, 1.2f, false},        {"sumo", ACT_TECH_SUMO, act_tech_sumo, 1.5f, true},
    {"warp", ACT_TECH_WARP, act_tech_warp, 1.725f, true},       {"heat", ACT_TECH_HEAT, act_tech_heat, 1.725f, true},
    {"love", ACT_TECH_LOVE, act_tech_love, 0.9f, false},
};
const Member& member(s32 id) { return kMembers[id - ACT_TECH_SKILL]; }

class TechTest : public drbtest::DrbWorld {
protected:
    std::vector<int> anims;  // the animations set, in order (a restart counts again)
    int anm_last = -1, anm_frames = 0;

    void SetUp() override {
        SetUpWorld(kH);
        give(0, u8(kH));
        give(1, u8(kMate));
        drb_calls = {record_eff, enabled, record_follow, record_se, record_voice};
        holding(0.3f);
    }
    // The user's player at the origin facing +x, dribbling with the ball at x; nothing recorded.
    void holding(f32 x) {
        _PWORK* p = pl(kH);
        at(kH, 0.0f, 0.0f);
        p->dir = 0.0f;
        p->act = ACT_MOVE;
        p->cam_flag = p->dmg_flag = 0;
        match_info.off_tm = 0;
        match_info.main_pl[0] = u8(kH);
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        match_info.kick_owner = 0;
        pwk[1].ball_kicker = u8(kH);
        ball_at(x, 0.0f);
        anm = _PANM{};
        anm.no = -1;
        anm.speed = 128;
        anims.clear();
        anm_last = -1;
        rec = Log{};
    }
    void press(int b) { match_info.button[0][b] = 1; }
    // One frame of the action: the running animation advances and ends after kLen frames; the
    // animations the action sets are logged.
    int frame(TechFn fn, bool start = false) {
        if (anm.no >= 0 && ++anm_frames >= length(anm.no)) anm.flag |= 0x2;
        pl(kH)->act_flag = start ? ACT_FLAG_START : 0;
        const int r = fn(pl(kH));
        if (anm.no != anm_last || (anm.flag & 0x8000)) {
            anims.push_back(anm.no);
            anm_last = anm.no;
            anm_frames = 0;
            anm.flag &= u16(~0x8000);
        }
        return r;
    }
    // A whole technique: started with a press on frame 0, then a press on the frames press_on
    // chooses; the frame on which it ends (0 for never within 400).
    template <class F>
    int run(TechFn fn, F press_on) {
        press(3);
        if (frame(fn, true) != 1) return -1;
        for (int k = 1; k <= 400; k++) {
            if (press_on(k)) press(3);
            if (frame(fn) == 0) return k;
        }
        return 0;
    }
    int run_no_press(TechFn fn) {
        return run(fn, [](int) { return false; });
    }
    int run_pressing(TechFn fn) {
        return run(fn, [](int) { return true; });
    }
    f32 launch_x() const { return -bctrl.body->force.x * bctrl.body->invMass; }
};

// ---- skill ----

TEST_F(TechTest, SkillStartsWithTheFirstTurnAndCarriesTheBall) {
    _PWORK* p = pl(kH);
    prec_word(kH, 17, 9);
    press(32);
    // Without a press nothing starts.
    p->act_flag = ACT_FLAG_START;
    EXPECT_EQ(act_tech_skill(p), 0);
    EXPECT_EQ(p->act, ACT_MOVE);

    press(3);
    ASSERT_EQ(frame(act_tech_skill, true), 1);
    EXPECT_EQ(p->act, ACT_TECH_SKILL);
    EXPECT_EQ(anims, std::vector<int>{158});
    EXPECT_EQ(rec.eff, std::vector<std::string>{"TEC_VARNEL_TURN"});
    EXPECT_EQ(rec.se, std::vector<int>{208});
    EXPECT_EQ(rec.voice, std::vector<int>{11});
    EXPECT_EQ(MI_getPlInfo(p)->velkor, 9);
    EXPECT_EQ(match_info.pose_flag[kH], 1);
    EXPECT_EQ(p->cam_flag, 1);
    EXPECT_EQ(match_info.kick_owner, 1u << kH);
    EXPECT_EQ(p->act_w0, 0u);
    EXPECT_EQ(act_wf(p->act_w2), 36.0f);
    EXPECT_EQ(match_info.button[0][3], 0);
    EXPECT_EQ(match_info.button[0][32], 0);
    // The closing timer (6, then 5 after the start frame's closing) falls twice a frame in phase 0.
    const f32 c = act_wf(p->act_w1);
    ASSERT_EQ(frame(act_tech_skill), 1);
    EXPECT_EQ(act_wf(p->act_w1), c - 2.0f);
    EXPECT_EQ(p->dmg_flag, 1);
}

TEST_F(TechTest, SkillChainsTurnsByPressesInTheirWindows) {
    // No second press: only the first turn, then the touch 1.0 ahead.
    EXPECT_EQ(run_no_press(act_tech_skill), kLen);
    EXPECT_EQ(anims, std::vector<int>{158});
    EXPECT_EQ(rec.se, (std::vector<int>{208, 102}));
    EXPECT_EQ(rec.voice, std::vector<int>{11});
    EXPECT_NEAR(launch_x(), 1.0f / 0.15f, 2e-2f);

    // Presses in the windows: the second turn (phase timer 50) and the lift.
    holding(0.3f);
    const _PWORK* p = pl(kH);
    bool saw_50 = false;
    const int end = run(act_tech_skill, [&](int) {
        saw_50 |= p->act_w0 == 2 && act_wf(p->act_w2) == 50.0f;
        return true;
    });
    EXPECT_GT(end, 0);
    EXPECT_TRUE(saw_50);
    EXPECT_EQ(anims, (std::vector<int>{158, 159, 160}));
    EXPECT_EQ(rec.eff, (std::vector<std::string>{"TEC_VARNEL_TURN", "TEC_VARNEL_TURN", "TEC_VARNEL_LIFT"}));
    EXPECT_EQ(rec.se, (std::vector<int>{208, 208, 209, 102}));
    EXPECT_EQ(rec.voice, (std::vector<int>{11, 12, 13}));
}

// ---- the members ----

// A full chain (a press every frame) and no chain (no further press), with the frames on which a
// single press chains the second step, for every member.
TEST_F(TechTest, EveryMemberStepsInOrder) {
    struct Row {
        s32 id;
        std::vector<int> anims;
        std::vector<std::string> eff;
        std::vector<int> se;
        int window[2];  // single presses on these frames chain the second step
        int end;        // the frame a technique without a second press ends
    };
    const std::string ground = "TEC_ROLL_GROUND", air = "TEC_ROLL_AIR", soft = "TEC_LANDING_SOFT",
                      impact = "TEC_LANDING_IMPACT", dash = "TEC_DASH_BLUR", tackle = "TEC_TACKLE_BLUR";
    const Row rows[] = {
        {ACT_TECH_SKILL, {158, 159, 160}, {"TEC_VARNEL_TURN", "TEC_VARNEL_TURN", "TEC_VARNEL_LIFT"}, {208, 208, 209, 102},
         {37, 40}, 40},
        {ACT_TECH_ROLL, {173, 170, 170, 171, 172, 176}, {ground, ground, "TEC_ROLL_GROUND_JUMP", impact},
         {210, 210, 211, 212, 102}, {60, 78}, 110},
        {ACT_TECH_JUMP, {151, 151, 152, 148, 153}, {air, soft, air, soft, "TEC_ROLL_AIR_LONG", soft},
         {214, 214, 214, 102}, {40, 46}, 96},
        {ACT_TECH_SUMO, {177, 180, 178, 180, 179, 182, 187}, {impact, impact, impact},
         {213, 212, 213, 212, 213, 212, 102}, {41, 50}, 100},
        {ACT_TECH_WARP, {150, 155}, {dash, dash, "TEC_DASH_BLUR_LONG"}, {208, 208, 209, 102}, {8, 22}, 64},
        {ACT_TECH_HEAT, {151, 151, 152, 155}, {tackle, tackle, "TEC_TACKLE_BLUR_LONG"}, {228, 228, 229, 102},
         {8, 22}, 64},
        {ACT_TECH_LOVE, {149, 150, 151, 156}, {"TEC_TURN_ONE", "TEC_TURN_ONE", "TEC_TURN_LAST"}, {215, 215, 216, 102},
         {41, 50}, 90},
    };
    for (const Row& r : rows) {
        const Member& m = member(r.id);
        holding(0.3f);
        EXPECT_GT(run_pressing(m.fn), 0) << m.name;
        EXPECT_EQ(anims, r.anims) << m.name;
        EXPECT_EQ(rec.eff, r.eff) << m.name;
        EXPECT_EQ(rec.se, r.se) << m.name;
        EXPECT_EQ(rec.voice, (std::vector<int>{11, 12, 13})) << m.name;

        holding(0.3f);
        EXPECT_EQ(run_no_press(m.fn), r.end) << m.name;
        EXPECT_EQ(rec.voice, std::vector<int>{11}) << m.name;
        EXPECT_EQ(rec.se.back(), 102) << m.name << ": the closing touch";

        int first = -1, last = -1;
        for (int k = 1; k <= 120; k++) {
            holding(0.3f);
            run(m.fn, [k](int f) { return f == k; });
            if (rec.voice.size() < 2) continue;
            if (first < 0) first = k;
            last = k;
        }
        EXPECT_EQ(first, r.window[0]) << m.name;
        EXPECT_EQ(last, r.window[1]) << m.name;
    }
}

// Button 25 in a closing phase ends the technique at once and holds off the next for 20 frames.
TEST_F(TechTest, Button25EndsClosingPhases) {
    struct Row {
        s32 id;
        std::vector<u32> ending;
    };
    const Row rows[] = {{ACT_TECH_SKILL, {}},           {ACT_TECH_ROLL, {6, 7, 8, 9}}, {ACT_TECH_JUMP, {6, 7}},
                        {ACT_TECH_SUMO, {6, 7, 8, 9}}, {ACT_TECH_WARP, {6, 7, 8, 9}}, {ACT_TECH_HEAT, {6, 7, 8, 9}},
                        {ACT_TECH_LOVE, {6}}};
    _PWORK* p = pl(kH);
    for (const Row& r : rows) {
        const Member& m = member(r.id);
        for (u32 ph = 0; ph <= 9; ph++) {
            holding(0.3f);
            p->act = r.id;
            p->act_w0 = ph;
            p->act_w2 = act_fw(5.0f);
            match_info.tech_wait[kH] = -1.0f;
            press(25);
            const bool ends = std::find(r.ending.begin(), r.ending.end(), ph) != r.ending.end();
            EXPECT_EQ(frame(m.fn), ends ? 0 : 1) << m.name << " phase " << ph;
            EXPECT_EQ(match_info.tech_wait[kH], ends ? 20.0f : -1.0f) << m.name << " phase " << ph;
        }
    }
}

// Past the closing run each member runs at its share of the dribbling pace along its direction,
// the ball at his "ball" node (none in this fixture: the origin) or 0.32 m ahead, plus his move.
TEST_F(TechTest, SpeedAndCarriedBall) {
    _PWORK* p = pl(kH);
    const f32 v = match_info.player_param[kH].spd_dribble;
    for (const Member& m : kMembers) {
        holding(0.3f);
        press(3);
        ASSERT_EQ(frame(m.fn, true), 1) << m.name;
        p->act_w1 = act_fw(0.0f);  // closed onto the ball
        ASSERT_EQ(frame(m.fn), 1) << m.name;
        EXPECT_NEAR(p->mvec[0], v * m.speed, 1e-4f) << m.name;
        EXPECT_NEAR(p->mvec[1], 0.0f, 1e-5f) << m.name;
        float bp[3];
        ball->Pos(bp);
        EXPECT_NEAR(bp[0], p->mvec[0] + (m.ahead ? 0.32f : 0.0f), 1e-4f) << m.name;
        EXPECT_NEAR(bp[1], 0.0f, 1e-4f) << m.name;
        // The effect follows him with his move.
        if (!rec.eff.empty()) {
            ASSERT_FALSE(rec.followed.empty()) << m.name;
            EXPECT_EQ(rec.followed.back(), rec.eff.size()) << m.name;
            EXPECT_NEAR(rec.follow_at[0], p->mvec[0], 1e-5f) << m.name;
        }
    }
}

// ---- refusals and limits ----

TEST_F(TechTest, ChainsRefusedWhenTiredOrWithoutTheBall) {
    _PWORK* p = pl(kH);
    for (const Member& m : kMembers) {
        // tired: out of stamina
        holding(0.3f);
        MI_getPlInfo(p)->stamina = 0.0f;
        EXPECT_GT(run_pressing(m.fn), 0) << m.name;
        EXPECT_EQ(rec.voice, std::vector<int>{11}) << m.name << " tired";
        MI_getPlInfo(p)->stamina = 300.0f;
        // the claim taken by someone else after the start
        holding(0.3f);
        press(3);
        ASSERT_EQ(frame(m.fn, true), 1);
        match_info.kick_owner = 1u << 3;
        for (int k = 1; k <= 400; k++) {
            press(3);
            if (frame(m.fn) == 0) break;
        }
        EXPECT_EQ(rec.voice, std::vector<int>{11}) << m.name << " without the ball";
        EXPECT_EQ(p->cam_flag, 0) << m.name;
        EXPECT_EQ(std::count(rec.se.begin(), rec.se.end(), 102), 0) << m.name << ": no touch without the ball";
    }
}

TEST_F(TechTest, StartAwayFromTheBallReleasesIt) {
    _PWORK* p = pl(kH);
    for (const f32 x : {1.58f, 1.59f}) {
        holding(x);
        press(3);
        ASSERT_EQ(frame(act_tech_warp, true), 1) << x;
        EXPECT_EQ(p->act, ACT_TECH_WARP) << x;
        const bool far = x > 1.581f;
        EXPECT_EQ(p->cam_flag, far ? 0 : 1) << x;
        EXPECT_EQ(match_info.mi_state, far ? MI_STATE_FREE : MI_STATE_DRIBBLE) << x;
        EXPECT_EQ(match_info.kick_owner, far ? 0u : 1u << kH) << x;
    }
    // It runs on without the ball and ends without a touch.
    EXPECT_GT(run_no_press(act_tech_warp), 0);
}

TEST_F(TechTest, TurnsAtMost25DegreesAFrame) {
    _PWORK* p = pl(kH);
    press(3);
    ASSERT_EQ(frame(act_tech_love, true), 1);
    p->act_w1 = act_fw(0.0f);
    p->act_tm = act_fw(3.0f);
    ASSERT_EQ(frame(act_tech_love), 1);
    EXPECT_NEAR(p->dir, 0.4363323f, 1e-5f);
    ASSERT_EQ(frame(act_tech_love), 1);
    EXPECT_NEAR(p->dir, 2.0f * 0.4363323f, 1e-5f);
}

TEST_F(TechTest, ComputerPlayersNeverStartOne) {
    _PWORK* p = pl(kH);
    p->user = 8;
    MI_setUserBit();
    for (const Member& m : kMembers) {
        holding(0.3f);
        press(3);
        EXPECT_EQ(frame(m.fn, true), 0) << m.name;
        EXPECT_EQ(p->act, ACT_MOVE) << m.name;
        EXPECT_TRUE(rec.se.empty()) << m.name;
    }
}

// ---- on the real ball, with two users against computer defenders ----

TEST_F(TechTest, LiveSumoStepKnocksADefenderOver) {
    _PWORK* p = pl(kH);
    _PWORK* d = pl(kD);
    press(3);
    ASSERT_EQ(frame(act_tech_sumo, true), 1);
    ASSERT_EQ(pl(kMate)->user, 1);
    at(kD, 0.6f, 0.0f);
    d->act = ACT_MOVE;
    d->touch_num = 1;
    d->touch[0] = s16(p - pwk);
    // The hit is live from the step's second frame until its impact.
    for (int k = 1; k <= 24; k++) {
        ASSERT_EQ(frame(act_tech_sumo), 1);
        EXPECT_EQ(p->dmg_flag, k >= 2 && k < 22 ? 1 : 0) << k;
    }
    for (const bool live : {false, true}) {
        p->dmg_flag = live ? 1 : 0;
        d->act = ACT_MOVE;
        d->act_flag = 0;
        EXPECT_EQ(act_damage_tech(d), live ? 1 : 0) << live;
        EXPECT_EQ(d->act, live ? ACT_DAMAGE_TECH : ACT_MOVE) << live;
    }
    EXPECT_EQ(d->act_tm, 1u) << "the sumo's reaction";
}

TEST_F(TechTest, CarriedBallOffTheFloorEndsInAStumble) {
    _PWORK* p = pl(kH);
    press(3);
    ASSERT_EQ(frame(act_tech_warp, true), 1);
    ASSERT_EQ(p->cam_flag, 1);
    p->area = PW_AREA_NOFLOOR;
    p->act_flag = 0;
    EXPECT_EQ(act_stumble(p), 1);
    EXPECT_EQ(p->act, ACT_STUMBLE);
    EXPECT_EQ(match_info.mi_state, MI_STATE_FREE);
    EXPECT_NE(launch_x(), 0.0f) << "the ball rolls on";
}

}  // namespace
