// The tree shot's and cannon blocking's rules on games with hand-placed characters and balls, and
// the nodes the two games look up in the sample models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "tools/lib/model_build.h"
#include "training/tr003.h"
#include "training/tr006.h"

namespace {

// Parameter words in the file's byte order.
struct Params {
    std::vector<u8> bytes = std::vector<u8>(900 * 4, 0);
    void set(int n, s32 v) {
        for (int b = 0; b < 4; b++) bytes[size_t(4 * n + b)] = u8(u32(v) >> (24 - 8 * b));
    }
};

std::vector<int> g_se;
void seen_se(int se) { g_se.push_back(se); }

template <class G>
void two_participants(G* g, Params& prm) {
    g->prm_sec[0] = prm.bytes.data();
    g->prm_num[0] = 900;
    g->ply_num = 2, g->human_num = 1, g->ply_class = 1;
    g->com_flag[1] = 1;
    g->pad_no[0] = 0, g->pad_no[1] = 1;
    klvwk.frame_step = 32;
    klvwk.frames_f = 1.0f;
    for (KLV_PAD& p : klvwk.pad) p.pressed = 0, p.l_mag = 0.0f;
    g_se.clear();
    tkSubCls::se_observer = seen_se;
}

// ---- Tree shot ----

class TreeShot : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<MAPCLS_MINIGAME_003>();
        two_participants(g.get(), prm);
        for (int k = 0; k < 2; k++) {
            pw[k] = _PWORK{};
            g->ply[k].pw = &pw[k];
            g->ply[k].scale = 1.0f;
            g->ply[k].ground = 1;
        }
        g->mult = 10;
        g->kickable = 1;
    }
    void TearDown() override { tkSubCls::se_observer = nullptr; }
    std::unique_ptr<MAPCLS_MINIGAME_003> g;
    Params prm;
    _PWORK pw[2];
};

// The ball stands still at (1, 0, z); the participant, facing +x from (0.9, 0), reaches every
// contact. A band stops the scan while the ball is below it, else drops the kicks before it.
TEST_F(TreeShot, TheLowestContactInReachIsTakenWithinTheBallsBand) {
    const struct {
        f32 z;
        int anm;
    } cases[] = {{0.3f, 69}, {1.0f, 56}, {2.0f, 53}, {3.5f, 62}};
    const f32 me[3] = {0.9f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        const TR003_KICK k = MAPCLS_MINIGAME_003::choose_kick(me, 0.0f, 1.8f, 0, 1.0f, 1.0f, [&](int, f32* out) {
            out[0] = 1.0f, out[1] = 0.0f, out[2] = c.z;
        });
        ASSERT_GE(k.row, 0) << c.z;
        EXPECT_EQ(MAPCLS_MINIGAME_003::shoot_kkh[k.row].anm, c.anm) << c.z;
    }
    // the contact row's offset comes off the ball: kick 69 meets it with the left foot
    const TR003_KICK low = MAPCLS_MINIGAME_003::choose_kick(me, 0.0f, 1.8f, 0, 1.0f, 1.0f, [](int, f32* out) {
        out[0] = 1.0f, out[1] = 0.0f, out[2] = 0.3f;
    });
    EXPECT_NEAR(low.contact[0], 1.046f, 1e-4);
    EXPECT_NEAR(low.contact[1], 0.205f, 1e-4);
    EXPECT_NEAR(low.contact[2], 0.023f, 1e-4);
    // out of reach: no kick, the nearest row remembered
    const f32 far[3] = {5.0f, 0.0f, 0.0f};
    const TR003_KICK none = MAPCLS_MINIGAME_003::choose_kick(far, 0.0f, 1.8f, 0, 1.0f, 1.0f, [](int, f32* out) {
        out[0] = 1.0f, out[1] = 0.0f, out[2] = 0.3f;
    });
    EXPECT_EQ(none.row, -1);
    EXPECT_GE(none.nearest, 0);
}

TEST_F(TreeShot, TheFirstPairWhoseLimitHoldsTheComboGivesTheMultiplier) {
    g->ply_class = 2;  // class 2's pairs from word 646
    const int pairs[3][2] = {{2, 12}, {5, 15}, {9, 20}};
    for (int j = 0; j < 3; j++) prm.set(646 + 2 * j, pairs[j][0]), prm.set(647 + 2 * j, pairs[j][1]);
    for (int j = 3; j < 10; j++) prm.set(646 + 2 * j, 1), prm.set(647 + 2 * j, 99);  // limits below the next combos
    const int cases[][2] = {{0, 12}, {2, 12}, {3, 15}, {5, 15}, {9, 20}, {10, 10}, {99, 10}};
    for (const auto& c : cases) EXPECT_EQ(g->multiplier(c[0]), c[1]) << c[0];
}

TEST_F(TreeShot, AVolleyAddsToTheComboAndAnyOtherKickClearsIt) {
    prm.set(626, 99), prm.set(627, 20);  // x2.0 for every combo
    prm.set(599, 60), prm.set(598, 30);  // kick 62 (a participant without animations): volley, off the ground
    g->combo = 4, g->contacts = 0;
    g->shot(0);
    EXPECT_EQ(g->combo, 5);
    EXPECT_EQ(g->ply[0].volleys, 1);
    EXPECT_EQ(g->ply[0].score, 120);
    EXPECT_EQ(g->kickable, 0) << "until it comes back off the tree";
    g->combo = 99;
    g->shot(0);
    EXPECT_EQ(g->combo, 99) << "at most 99";
    g->contacts = 1;
    g->shot(0);
    EXPECT_EQ(g->combo, 0);
    EXPECT_EQ(g->contacts, 0);
    EXPECT_EQ(g->ply[0].score, 120 + 120 + 60);
}

// One ground contact resets the combo and the multiplier; a second ends the ball and the next drops
// 1,920 later; the game ends 3,840 after the last ball dies.
TEST_F(TreeShot, GroundContactsEndTheBallAndTheLastBallEndsTheGame) {
    g->state = 4;
    g->remain = 60 * 1920;
    g->ball_left = 1;
    g->combo = 3, g->mult = 15;
    g->ground_contact();
    EXPECT_EQ(g->contacts, 1);
    EXPECT_EQ(g->combo, 0);
    EXPECT_EQ(g->mult, 10);
    EXPECT_EQ(g->next_delay, 0) << "still in play";
    g->ground_contact();
    EXPECT_EQ(g->next_delay, 1920);
    int frames = 0;
    while (g->ball_left == 1 && frames < 200) g->game_ctrl(), frames++;
    EXPECT_EQ(frames, 60) << "1,920 step units at 32 a frame";
    EXPECT_EQ(g->contacts, 0);
    EXPECT_EQ(g->state, 4);
    // the last ball dies
    g->contacts = 0;
    g->ground_contact();
    g->ground_contact();
    g->game_ctrl();
    EXPECT_EQ(g->state, 6);
    frames = 0;
    while (g->state == 6 && frames < 400) g->game_ctrl(), frames++;
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(g->state, 5) << "the finish";
}

TEST_F(TreeShot, TreeHitsShakeOutExtraBallsButNeverASixth) {
    prm.set(618, 1), prm.set(619, 2);  // class 1: the first and the second hit
    g->ball_left = 4;
    g->tree_hit = 1;
    g->tree_ctrl();
    EXPECT_EQ(g->hit_count, 1);
    EXPECT_EQ(g->ball_left, 5);
    EXPECT_EQ(g->shaking, 1);
    g->tree_hit = 2;
    g->tree_ctrl();
    EXPECT_EQ(g->hit_count, 2);
    EXPECT_EQ(g->ball_left, 5) << "no extra ball with 5 left";
}

TEST_F(TreeShot, AContactTooHighKicksWithoutAShot) {
    prm.set(598, 30), prm.set(599, 60);
    TR003_PLY& p = g->ply[0];
    for (int kind : {2, 1}) {
        g_se.clear();
        p.mode = 1, p.contact = s8(kind), p.anm_tm = 0;
        p.ctime = 9 * 32, p.ctimer = p.ctime - 32;
        g->contacts = 0, g->combo = 2, g->kickable = 1;
        const s32 before = p.score;
        g->chr_kick(0, nullptr);
        EXPECT_EQ(p.contact, 0);
        if (kind == 2) {
            EXPECT_EQ(p.score, before);
            EXPECT_EQ(g->combo, 2);
            EXPECT_EQ(g_se, std::vector<int>{70});
        } else {
            EXPECT_GT(p.score, before);
            EXPECT_EQ(g->combo, 3);
            EXPECT_EQ(g_se, std::vector<int>{50});
        }
    }
}

// From x = 8.5 on, the camera backs off 1.7 a unit, up to x = 11; back at its distance below.
TEST_F(TreeShot, TheCameraBacksOffAsPlayMovesOut) {
    TKCAM_WORK cam = {};
    cam.dist = 20.0f;
    g->cam = &cam;
    klvwk.cam_dist = 20.0f;
    const struct {
        f32 ball, ply;
        f32 dist;
    } cases[] = {{5.0f, 8.0f, 20.0f}, {9.5f, 7.0f, 21.7f}, {6.0f, 10.0f, 22.55f}, {13.0f, 12.0f, 24.25f}, {8.49f, 0.0f, 20.0f}};
    for (const auto& c : cases) {
        g->bpos[0] = c.ball;
        pw[0].pos[0] = c.ply, pw[1].pos[0] = 0.0f;
        const f32 before = klvwk.cam_dist;
        EXPECT_EQ(g->camera_ext(), before != c.dist) << c.ball << " " << c.ply;
        EXPECT_NEAR(klvwk.cam_dist, c.dist, 1e-4) << c.ball << " " << c.ply;
    }
    g->cam = nullptr;
}

// ---- Cannon blocking ----

class Cannon : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<MAPCLS_MINIGAME_006>();
        two_participants(g.get(), prm);
        for (int k = 0; k < 2; k++) {
            pw[k] = _PWORK{};
            g->ply[k].pw = &pw[k];
            g->ply[k].target = -1;
            pw[k].pos[0] = -2.5f + 5.0f * f32(k), pw[k].pos[1] = 13.0f;
        }
        for (int b = 0; b < TR006_BALLS; b++) balls[b] = _PWORK{}, g->ball[b].pw = &balls[b];
        g->X0 = -8.0f, g->X1 = 8.0f, g->Y0 = 10.0f, g->Y1 = 16.0f;
        prm.set(831, 120), prm.set(833, 400), prm.set(834, 500), prm.set(826, 45), prm.set(827, 180), prm.set(829, 180);
        g->state = 4;
    }
    void TearDown() override { tkSubCls::se_observer = nullptr; }
    // Ball b in play with its path far outside the field but for point i, d from participant 0.
    void path_point(int b, int i, f32 d) {
        TR006_BALL& B = g->ball[b];
        B.in_play = 1, B.kicked = 0;
        for (auto& q : B.path) q[0] = 50.0f, q[1] = 50.0f;
        B.path[i][0] = pw[0].pos[0] + d, B.path[i][1] = pw[0].pos[1];
    }
    std::unique_ptr<MAPCLS_MINIGAME_006> g;
    Params prm;
    _PWORK pw[2];
    _PWORK balls[TR006_BALLS];
};

TEST_F(Cannon, AShotIsCloseReachableOrNoneByItsDistanceAndPoint) {
    const struct {
        f32 d;
        int i;
        int kmode;  // -1 close, 1 reachable, 0 none
    } cases[] = {{1.0f, 3, -1}, {1.19f, 17, -1}, {1.0f, 2, 1}, {1.0f, 18, 1}, {1.25f, 10, 1},
                 {3.0f, 1, 0}, {2.9f, 1, 1}, {4.2f, 10, 0}};
    for (const auto& c : cases) {
        path_point(0, c.i, c.d);
        TR006_PLY& p = g->ply[0];
        p.kmode = 0, p.act_tm = 0;
        const int got = g->chk_npc_kick(0);
        EXPECT_EQ(got, c.kmode == 0 ? -1 : 0) << c.d << " " << c.i;
        if (c.kmode != 0) EXPECT_EQ(p.kmode, c.kmode) << c.d << " " << c.i;
        EXPECT_EQ(p.act_tm, c.kmode == 1 ? 960 : 0) << c.d << " " << c.i;
        EXPECT_EQ(p.arrive, 32 * (c.i + 1));
    }
    // a kicked ball is passed over; a point outside the field does not count
    path_point(0, 5, 1.0f);
    g->ball[0].kicked = 1;
    EXPECT_EQ(g->chk_npc_kick(0), -1);
    path_point(0, 5, 1.0f);
    g->Y1 = 12.9f;
    EXPECT_EQ(g->chk_npc_kick(0), -1);
}

TEST_F(Cannon, WithAllTenBallsInPlayAShotIsSkipped) {
    const f32 from[3] = {0.0f, 0.0f, 1.0f}, to[3] = {0.0f, 15.0f, 0.0f};
    for (TR006_BALL& B : g->ball) B.in_play = 1;
    g->ball_fire(from, to);
    EXPECT_TRUE(g_se.empty()) << "no firing sound";
    g->ball[7].in_play = 0;
    g->ball_fire(from, to);
    EXPECT_EQ(g->ball[7].in_play, 1);
    EXPECT_EQ(g->ball[7].life, 32 * 180);
    EXPECT_EQ(g_se, std::vector<int>{61});
}

// A ball crossing participant 0's body strikes it once; a kicked ball, or a participant that is
// kicking, diving or stunned, is never struck.
TEST_F(Cannon, OnlyAnUnkickedBallStrikesAFreeBodyAndOnlyOnce) {
    const f32 before[3] = {-2.5f, 11.0f, 1.0f}, after[3] = {-2.5f, 14.0f, 1.0f};
    for (int action : {1, 2, 3, 4}) {
        g->ply[0].action = s8(action), g->ply[1].action = s8(action);
        g->ball[0].in_play = 1, g->ball[0].kicked = 0;
        g->ball_bodyhit(0, before, after);
        EXPECT_EQ(g->ball[0].kicked, 0) << action;
        EXPECT_EQ(g->ply[0].hit, 0) << action;
    }
    g->ply[0].action = g->ply[1].action = 0;
    g->ball_bodyhit(0, before, after);
    EXPECT_EQ(g->ply[0].hit, 1);
    EXPECT_EQ(g->ball[0].kicked, 1);
    EXPECT_EQ(g->ball[0].life, 1) << "it vanishes next frame";
    EXPECT_NEAR(g->ply[0].hit_dir, 1.5707964f, 1e-3) << "pushed on from where it was struck";
    g->ply[0].hit = 0;
    g->ball_bodyhit(0, before, after);
    EXPECT_EQ(g->ply[0].hit, 0) << "a struck ball strikes no more";
    // nor is a kicked ball kicked again, nor does it score
    g->ply[0].action = MAPCLS_MINIGAME_006::ACT_DIRECT, g->ply[0].act_tm = 400, g->ply[0].target = -1;
    g->ball[0].pos[0] = pw[0].pos[0], g->ball[0].pos[1] = pw[0].pos[1];
    g->chr_direct_kick(0, nullptr);
    EXPECT_EQ(g->ply[0].blocks, 0);
}

// A direct kick with no target kicks any ball that comes within reach in its 640-unit window.
TEST_F(Cannon, ADirectKickWithNoTargetStillKicksWithinItsWindow) {
    for (bool late : {false, true}) {
        g->ply[0].blocks = 0;
        g->set_direct_kick(&pw[0], -1);
        EXPECT_EQ(g->ply[0].action, MAPCLS_MINIGAME_006::ACT_DIRECT);
        TR006_BALL& B = g->ball[0];
        B.in_play = 1, B.kicked = 0;
        B.pos[0] = pw[0].pos[0] + 5.0f, B.pos[1] = pw[0].pos[1];
        const int frames = late ? 20 : 12;  // the window closes after 20 frames
        for (int f = 0; f < frames; f++) g->chr_direct_kick(0, nullptr);
        B.pos[0] = pw[0].pos[0] + 1.0f;  // the ball comes into reach
        g->chr_direct_kick(0, nullptr);
        EXPECT_EQ(g->ply[0].blocks, late ? 0 : 1) << late;
        EXPECT_EQ(B.kicked, late ? 0 : 1) << late;
    }
}

TEST_F(Cannon, TheFourthFiringPhaseNeverEnds) {
    const int words[][2] = {{854, 10}, {855, 100}, {856, 100}, {857, 20}, {858, 60}, {859, 60},
                            {860, 30}, {861, 40}, {862, 40}, {863, 35}, {864, 25}, {865, 25}};
    for (const auto& w : words) prm.set(w[0], w[1]);
    _PWORK gun = {};
    g->gun[1].pw = &gun;
    g->total = 600 * 1920;
    const struct {
        int elapsed_s;
        s32 interval;
    } cases[] = {{0, 100}, {15, 60}, {25, 40}, {31, 25}, {36, 25}, {500, 25}};
    for (const auto& c : cases) {
        g->remain = g->total - c.elapsed_s * 1920;
        g->gun[1].fire = 0;
        for (TR006_BALL& B : g->ball) B.in_play = 0;
        g->gun_ctrl(1);
        EXPECT_EQ(g->gun[1].fire, 32 * c.interval) << c.elapsed_s;
    }
}

// ---- The sample models ----

// Every node the two games look up is in its sample model: the tree's trunk and leaves, the
// cannon's joints, the goal net's joints, stage 32's root and net place, the body's nodes.
TEST(TreeCannonModels, EveryNodeTheGamesNameIsInTheSampleModels) {
    auto nodes = [](const char* file, const char* model) {
        std::ifstream in(std::string(GAME_SOURCE_DIR "/data/models/") + file);
        std::stringstream text;
        text << in.rdbuf();
        std::set<std::string> out;
        for (const mdlb::File& f : mdlb::parseModelText(text.str()))
            for (const mdlb::Model& m : f.models)
                if (m.name == model)
                    for (const mdlb::Node& n : m.nodes) out.insert(n.name);
        return out;
    };
    std::vector<std::string> tree = {"J01", "J02", "J03", "J04", "J05"};
    for (int i = 0; i < 15; i++) tree.push_back((i < 10 ? "leaf0" : "leaf1") + std::to_string(i % 10));
    const struct {
        const char* file;
        const char* model;
        std::vector<std::string> names;
    } cases[] = {{"training.txt", "tr003_tree", tree},
                 {"training.txt", "tr006_cannon", {"joint2", "joint3", "joint4"}},
                 {"training.txt", "tr005_goal", {"Goal_Jnt_L", "Goal_Jnt_R", "Goal_Jnt_CL", "Goal_Jnt_CC", "Goal_Jnt_CR"}},
                 {"training.txt", "tr006_stage", {"nw4r_root", "goalnet_R"}},
                 {"sample.txt", "humanoid", {"head", "chest", "waist", "root"}}};
    for (const auto& c : cases) {
        const std::set<std::string> have = nodes(c.file, c.model);
        ASSERT_FALSE(have.empty()) << c.model;
        for (const std::string& n : c.names) EXPECT_EQ(have.count(n), 1u) << c.model << " lacks " << n;
    }
}

}  // namespace
