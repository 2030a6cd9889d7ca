// The players a special move involved, once its scene has ended: the shooter's strike from where the
// scene left the ball, the dribbler's touch, the keeper's punch clear, the chain shooter's step into
// line and the four knock-downs with their times on the ground.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "match/action.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;

struct Shot {
    f32 from[3], vel[3], spin;
    u8 kicker;
    bool kick;
    s32 tail;
};
struct Pass {
    f32 from[3], to[3];
};
std::vector<Shot> g_shots;
std::vector<Pass> g_passes;
std::vector<std::string> g_effs;  // effects and ball effects by name
std::vector<int> g_ses;
std::vector<std::pair<const _PWORK*, int>> g_voices;
int g_rumbles = 0, g_detaches = 0, g_shoot_se = 0;

void rec_shoot(const float* from, const float* vel, float spin, u8 kicker, bool, bool kick, BallTailType tail) {
    g_shots.push_back({{from[0], from[1], from[2]}, {vel[0], vel[1], vel[2]}, spin, kicker, kick, s32(tail)});
}
void rec_pass(const float* from, const float* to, float, float, bool, u8, bool, bool, BallTailType) {
    g_passes.push_back({{from[0], from[1], from[2]}, {to[0], to[1], to[2]}});
}
void rec_ball_eff(bool, const char* e0, const char*, bool, bool, int, int) { g_effs.push_back(e0 ? e0 : ""); }
void rec_detach() { g_detaches++; }
unsigned long rec_eff(const char* name, float, const float*) {
    g_effs.push_back(name);
    return 0;
}
void rec_se(int se, float*) { g_ses.push_back(se); }
void rec_shoot_se() { g_shoot_se++; }
void rec_voice(_PWORK* p, int kind, _PWORK*) { g_voices.push_back({p, kind}); }
void rec_rumble(_PWORK*, int) { g_rumbles++; }

class AfterSceneTest : public MatchInfoTest {
protected:
    _PDISP body[22]{};
    _PANM anm[22]{};
    AS_CALLS keep{};

    void SetUp() override {
        MatchInfoTest::SetUp();
        for (int i = 0; i < 22; i++) {
            anm[i] = _PANM{};
            anm[i].no = -1;
            anm[i].speed = 128;
            body[i] = _PDISP{};
            body[i].anm = &anm[i];
            pl(i)->disp = &body[i];
            pl(i)->hero_time = -1.0f;
        }
        match_info.dir_sign[0][2] = 1.0f, match_info.dir_sign[0][3] = -1.0f;
        match_info.dir_sign[1][2] = -1.0f, match_info.dir_sign[1][3] = 1.0f;
        match_info.off_tm = 0;
        keep = as_calls;
        as_calls = {rec_shoot, rec_pass, rec_ball_eff, rec_detach, rec_eff, rec_se, rec_shoot_se, rec_voice, rec_rumble};
        g_shots.clear(), g_passes.clear(), g_effs.clear(), g_ses.clear(), g_voices.clear();
        g_rumbles = g_detaches = g_shoot_se = 0;
    }
    void TearDown() override {
        as_calls = keep;
        ActionTableReset();
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        MatchInfoTest::TearDown();
    }
    int anim(int g) const { return anm[g].no; }
    void end_anim(int g) { anm[g].flag |= 0x2; }
    // The action's first frame, as ChangeAction leaves it.
    void start(_PWORK* p, int id) {
        p->act = id;
        p->act_flag = ACT_FLAG_START | ACT_FLAG_CHANGED;
    }
    static void next_frame(_PWORK* p) { p->act_flag = 0; }
};

f32 wf(u32 w) { return act_wf(w); }

// ---- The shot ----

// The start point is the shooter's spot (launch byte set) or the stored point, never nearer than 5 m
// to the attacked goal line and at least 2 m inside both lines; the shooter stands 1 m behind it on
// the line from the goal; the ball leaves at the kind's height at 28 m/s straight for the goal, as a
// kick with trail 2.
TEST_F(AfterSceneTest, ShotStartsInsideThePitchTowardTheGoal) {
    struct Case {
        const char* what;
        int g;        // shooter
        bool launch;
        f32 at[2];    // his spot (launch) or the stored point
        s32 kind;
        f32 start[2];  // the start point after the limits
        f32 height;
        int anim;
    } cases[] = {
        {"in the pitch, kind 2", 9, true, {3.0f, 20.0f}, 2, {3.0f, 20.0f}, 2.5f, 89},
        {"kind 3 stays 5 m off the goal line", 9, true, {-4.0f, 46.0f}, 3, {-4.0f, 42.25f}, 5.5f, 83},
        {"kind 1 off the touch line", 9, true, {40.0f, 10.0f}, 1, {32.0f, 10.0f}, 1.0f, 93},
        {"other kinds: beyond both own lines", 9, false, {-36.0f, -49.0f}, 7, {-32.0f, -45.25f}, 1.0f, 32},
        {"the other team attacks -y", 15, true, {2.0f, -47.0f}, 2, {2.0f, -42.25f}, 2.5f, 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        _PWORK* p = pl(c.g);
        const f32 gy = c.g < 11 ? 47.25f : -47.25f;
        if (c.launch) {
            at(c.g, c.at[0], c.at[1]);
        } else {
            at(c.g, 0.0f, 0.0f);
            p->act_w3 = act_fw(c.at[0]), p->act_w4 = act_fw(c.at[1]), p->act_w5 = act_fw(0.0f);
        }
        p->act_w0 = u32(c.kind);
        p->act_w2 = 0;
        reinterpret_cast<u8*>(&p->act_w2)[0] = c.launch ? 1 : 0;
        start(p, ACT_AS_SHOOT);
        EXPECT_EQ(act_after_scene_shoot(p), 1);
        // 1 m behind the start point, away from the goal.
        const f32 dx = c.start[0], dy = c.start[1] - gy, n = std::sqrt(dx * dx + dy * dy);
        EXPECT_NEAR(p->pos[0], c.start[0] + dx / n, 1e-4f);
        EXPECT_NEAR(p->pos[1], c.start[1] + dy / n, 1e-4f);
        EXPECT_NEAR(p->dir, std::atan2(gy - p->pos[1], -p->pos[0]), 1e-4f) << "faces the goal";
        EXPECT_EQ(anim(c.g), c.anim);
        EXPECT_EQ(match_info.pose_flag[c.g], 1);
        if (!c.launch) {
            EXPECT_TRUE(g_shots.empty());
            EXPECT_NE(match_info.mi_state, MI_STATE_WAZASHOOT);
            continue;
        }
        ASSERT_EQ(g_shots.size(), 1u);
        const Shot& s = g_shots[0];
        EXPECT_NEAR(s.from[0], c.start[0], 1e-4f);
        EXPECT_NEAR(s.from[1], c.start[1], 1e-4f);
        EXPECT_FLOAT_EQ(s.from[2], c.height);
        const f32 v[3] = {-c.start[0], gy - c.start[1], -c.height};
        const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(s.vel[k], v[k] / len * 28.0f, 1e-3f) << k;
        EXPECT_FLOAT_EQ(s.spin, 4.0f);
        EXPECT_EQ(s.kicker, p->ply_no);
        EXPECT_EQ(s.tail, 2);
        EXPECT_TRUE(s.kick) << "a launch without the kick flag draws no trail";
        EXPECT_EQ(g_ses, std::vector<int>{111});
        EXPECT_EQ(g_shoot_se, 1);
        EXPECT_EQ(match_info.mi_state, MI_STATE_WAZASHOOT);
        // Busy until the follow-through has played.
        next_frame(p);
        EXPECT_EQ(act_after_scene_shoot(p), 1);
        end_anim(c.g);
        EXPECT_EQ(act_after_scene_shoot(p), 0);
    }
}

// ---- The dribble ----

// Wherever he faced, the dribbler is held 1 m inside the pitch and touches the ball 1 m on toward the
// attacked goal; the action ends at once and the dispatcher offers the others in the same frame.
TEST_F(AfterSceneTest, DribblerTouchesTheBallOnAndHandsOver) {
    _PWORK* p = pl(9);
    at(9, 40.0f, 50.0f);
    p->dir = -kPi / 2.0f;
    f32 held[3];
    act_after_scene_dribble_get_pos(p, held);
    EXPECT_FLOAT_EQ(held[0], 33.0f);
    EXPECT_FLOAT_EQ(held[1], 46.25f);

    at(9, 40.0f, 10.0f);
    start(p, ACT_AS_DRIBBLE);
    EXPECT_EQ(act_after_scene_dribble(p), 0);
    EXPECT_FLOAT_EQ(p->pos[0], 33.0f);
    const f32 a = std::atan2(47.25f - 10.0f, -40.0f);  // aimed from where the scene left him
    EXPECT_NEAR(p->dir, a, 1e-5f);
    ASSERT_EQ(g_passes.size(), 1u);
    const Pass& b = g_passes[0];
    EXPECT_NEAR(b.from[0], 33.0f + 0.32f * std::cos(a), 1e-4f);
    EXPECT_NEAR(b.from[1], 10.0f + 0.32f * std::sin(a), 1e-4f);
    EXPECT_NEAR(b.to[0] - b.from[0], std::cos(a), 1e-4f);
    EXPECT_NEAR(b.to[1] - b.from[1], std::sin(a), 1e-4f);
    EXPECT_FLOAT_EQ(b.to[2], b.from[2]);
    EXPECT_EQ(g_ses, std::vector<int>{102});
    EXPECT_EQ(g_detaches, 1);
    EXPECT_EQ(match_info.mi_state, MI_STATE_DRIBBLE);
    EXPECT_EQ(p->act, ACT_MOVE);

    // Through the dispatcher: a permitted action starts in the same frame.
    static int shots;
    shots = 0;
    act_table.can = [](_PWORK* q) { q->act_req = ACT_BIT(ACT_SHOOT); };
    act_table.act[ACT_SHOOT] = [](_PWORK*, bool*) {
        shots++;
        return 1;
    };
    ChangeAction(p, ACT_AS_DRIBBLE);
    TakeAction(p);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(g_passes.size(), 2u);
}

// ---- The keeper's punches ----

// Straight up the pitch within 5 degrees at the action's speeds (+-1), from 1 m ahead at 0.8 of the
// keeper's height; the receivers are the players nearest the aim point 25 or 35 m on; held 10 frames.
TEST_F(AfterSceneTest, KeeperPunchesStayNearTheLongAxis) {
    struct Case {
        int (*act)(_PWORK*);
        f32 speed, rise;
        u8 mate;  // nearest team-mate to the aim point
    } cases[] = {{act_after_scene_gk_punch0, 15.0f, 7.0f, 4}, {act_after_scene_gk_punch1, 21.0f, 10.0f, 6}};
    for (const Case& c : cases) {
        for (int team = 0; team < 2; team++) {
            SCOPED_TRACE(testing::Message() << "speed " << c.speed << " team " << team);
            const f32 u = team == 0 ? 1.0f : -1.0f;
            int keeper = 11 * team;
            f32 worst = 0.0f;
            for (int run = 0; run < 60; run++) {
                SetUp();
                _PWORK* k = pl(keeper);
                for (int i = 0; i < 11; i++) at(11 * team + i, 20.0f + i, u * -40.0f);  // out of the way
                at(keeper, 0.0f, u * -45.0f);
                at(11 * team + 4, 0.0f, u * -19.0f);  // 25 m on
                at(11 * team + 6, 0.0f, u * -9.0f);   // 35 m on
                at(11 * (1 - team) + 3, 1.0f, u * -12.0f);
                k->height = 2.0f;
                for (int r = 0; r < run; r++) _MatchRandomi(0, 9);
                start(k, c.act == act_after_scene_gk_punch0 ? ACT_AS_GK_PUNCH0 : ACT_AS_GK_PUNCH1);
                EXPECT_EQ(c.act(k), 1);
                ASSERT_EQ(g_shots.size(), 1u);
                const Shot& s = g_shots[0];
                EXPECT_NEAR(s.from[0], 0.0f, 1e-4f);
                EXPECT_NEAR(s.from[1], u * -44.0f, 1e-4f);
                EXPECT_NEAR(s.from[2], 1.6f, 1e-5f);
                const f32 h = std::hypot(s.vel[0], s.vel[1]);
                EXPECT_GE(h, c.speed - 1.0f);
                EXPECT_LE(h, c.speed + 1.0f);
                EXPECT_GE(s.vel[2], c.rise - 1.0f);
                EXPECT_LE(s.vel[2], c.rise + 1.0f);
                const f32 off = std::fabs(std::atan2(s.vel[0], u * s.vel[1]));
                worst = std::max(worst, off);
                EXPECT_TRUE(s.kick);
                EXPECT_EQ(s.tail, 1);
                EXPECT_EQ(anim(keeper), 34);
                EXPECT_EQ(match_info.mi_state, MI_STATE_FREE);
                EXPECT_EQ(match_info.main_pl[team], c.mate);
                EXPECT_EQ(match_info.main_pl[1 - team], 3);
                EXPECT_EQ(g_effs, (std::vector<std::string>{"EFF_Chr_DirectShoot01", "EFF_Ball_DirectShoot01"}));
                // Held for 10 frames (2 a call here), then done.
                int calls = 1;
                next_frame(k);
                while (c.act(k) == 1 && calls < 20) calls++;
                EXPECT_EQ(calls, 5);
            }
            EXPECT_LE(worst, 5.0f * kDeg + 1e-5f);
            EXPECT_GT(worst, 0.0f) << "the punch does vary";
        }
    }
}

// ---- The chain shooter ----

// He steps sideways onto the line from the ball to the goal, at most 3 m; a user's player stands,
// a computer's moves on.
TEST_F(AfterSceneTest, ChainShooterStepsIntoLineByAtMostThreeMetres) {
    struct Case {
        f32 ball[2], at[2];
        u8 user;
        f32 x;
        s32 act;
    } cases[] = {
        {{10.0f, 20.0f}, {5.0f, 30.0f}, 8, 10.0f * 17.25f / 27.25f, ACT_AS_MOVE},
        {{10.0f, 20.0f}, {0.0f, 30.0f}, 0, 3.0f, ACT_NONE},
        {{-20.0f, 20.0f}, {0.0f, 30.0f}, 8, -3.0f, ACT_AS_MOVE},
        {{10.0f, 47.25f}, {2.0f, 30.0f}, 8, 2.0f, ACT_AS_MOVE},  // ball level with the goal: stays
    };
    for (const Case& c : cases) {
        SetUp();
        _PWORK* p = pl(7);
        pwk[1].pos[0] = c.ball[0], pwk[1].pos[1] = c.ball[1];
        at(7, c.at[0], c.at[1]);
        p->user = c.user;
        start(p, ACT_AS_CHAIN_PREPARE0);
        EXPECT_EQ(act_after_scene_chain_prepare0(p), 0);
        EXPECT_NEAR(p->pos[0], c.x, 1e-4f) << c.ball[0] << " " << c.at[0];
        EXPECT_FLOAT_EQ(p->pos[1], c.at[1]);
        EXPECT_EQ(p->act, c.act);
        EXPECT_EQ(p->act_flag & (ACT_FLAG_START | ACT_FLAG_CHANGED), ACT_FLAG_START | ACT_FLAG_CHANGED);
    }
}

// ---- Knock-downs ----

struct DamageRow {
    const char* what;
    int (*act)(_PWORK*, bool*);
    s32 id;
    int first_anim;
    f32 reduction;
    int voice;  // -1 none
    f32 start_z;  // -1: stays
    bool airborne;
    int getup;
};
const DamageRow kDamage[] = {
    {"down", act_after_scene_damage_down, ACT_AS_DAMAGE_DOWN, 92, 120.0f, 14, -1.0f, false, 91},
    {"over", act_after_scene_damage_over, ACT_AS_DAMAGE_OVER, 42, 54.0f, -1, -1.0f, false, 41},
    {"fly", act_after_scene_damage_fly, ACT_AS_DAMAGE_FLY, 43, 92.0f, 15, 1.0f, true, 40},
    {"fall", act_after_scene_damage_fall, ACT_AS_DAMAGE_FALL, 43, 136.0f, 15, 4.0f, true, 40},
};

// The table: first animation, time taken off, voice of the move's target, start height; in the air
// the player slides along the push at his down speed (half when dropping) turning his back to it by
// at most 25 degrees a frame; on the ground he lies out his time and gets up.
TEST_F(AfterSceneTest, KnockDownsFollowTheirTable) {
    for (const DamageRow& r : kDamage) {
        for (bool target : {true, false}) {
            SCOPED_TRACE(testing::Message() << r.what << (target ? " (target)" : ""));
            SetUp();
            _PWORK* p = pl(14);
            match_info.player_param[14].spd_down = 0.1f;
            match_mgr.waza.target = target ? p : pl(15);
            p->dir = 0.0f;
            p->act_w0 = act_fw(kPi / 2.0f);  // pushed toward +y
            p->act_tm = act_fw(300.0f);
            start(p, r.id);
            bool hh = false;
            EXPECT_EQ(r.act(p, &hh), 1);
            EXPECT_EQ(match_info.pose_flag[14], 1);
            EXPECT_EQ(g_rumbles, 1);
            if (target && r.voice >= 0) {
                ASSERT_EQ(g_voices.size(), 1u);
                EXPECT_EQ(g_voices[0].second, r.voice);
            } else {
                EXPECT_TRUE(g_voices.empty());
            }
            if (!r.airborne) {
                EXPECT_EQ(anim(14), r.first_anim);
                EXPECT_FLOAT_EQ(wf(p->act_tm), 300.0f - r.reduction - 2.0f) << "lying from the first frame";
                EXPECT_EQ(p->act_w1, 2u);
                EXPECT_FLOAT_EQ(p->mvec[0], 0.0f);
            } else {
                EXPECT_EQ(anim(14), r.first_anim);
                EXPECT_FLOAT_EQ(wf(p->act_tm), 300.0f - r.reduction);
                EXPECT_EQ(p->act_w1, 0u);
                const bool drops = r.id == ACT_AS_DAMAGE_FALL;
                EXPECT_NEAR(p->pos[2], drops ? r.start_z - 0.05f : r.start_z, 1e-5f);
                EXPECT_EQ(hh, drops) << "a drop lowers himself";
                const f32 v = 2.0f * 0.1f * (drops ? 0.5f : 1.0f);
                EXPECT_NEAR(p->mvec[0], 0.0f, 1e-6f);
                EXPECT_NEAR(p->mvec[1], v, 1e-6f);
                EXPECT_NEAR(std::fabs(p->dir), 25.0f * kDeg, 1e-4f) << "turns 25 degrees at most";
                // Down to the ground and the landing.
                next_frame(p);
                p->pos[2] = 0.0f;
                EXPECT_EQ(r.act(p, &hh), 1);
                EXPECT_EQ(anim(14), 44);
                EXPECT_EQ(p->act_w1, 1u);
                EXPECT_EQ(r.act(p, &hh), 1);
                EXPECT_EQ(anim(14), 44) << "until the landing has played";
                end_anim(14);
                EXPECT_EQ(r.act(p, &hh), 1);
                EXPECT_EQ(anim(14), 39);
                EXPECT_EQ(p->act_w1, 2u);
            }
            // Lying out the rest of his time, 2 frames a call.
            next_frame(p);
            int calls = 0;
            while (p->act_w1 == 2u && calls < 1000) {
                r.act(p, &hh);
                calls++;
            }
            const f32 left = 300.0f - r.reduction - (r.airborne ? 0.0f : 2.0f);
            EXPECT_EQ(calls, int(std::ceil(left / 2.0f)));
            EXPECT_EQ(anim(14), r.getup);
            EXPECT_EQ(r.act(p, &hh), 1);
            end_anim(14);
            EXPECT_EQ(r.act(p, &hh), 0);
        }
    }
}

// A scene time below the reduction: up as soon as he has landed (or at once when he never flew).
TEST_F(AfterSceneTest, ShortSceneTimeGetsUpRightAfterLanding) {
    for (const DamageRow& r : kDamage) {
        SCOPED_TRACE(r.what);
        SetUp();
        _PWORK* p = pl(14);
        p->act_tm = act_fw(r.reduction - 10.0f);
        start(p, r.id);
        bool hh = false;
        r.act(p, &hh);
        if (r.airborne) {
            next_frame(p);
            p->pos[2] = 0.0f;
            r.act(p, &hh);
            end_anim(14);
            r.act(p, &hh);
            EXPECT_EQ(anim(14), 39);
            r.act(p, &hh);
        }
        EXPECT_EQ(anim(14), r.getup);
        EXPECT_EQ(p->act_w1, 3u);
    }
}

}  // namespace
