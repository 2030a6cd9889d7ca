// The caravan pull and the tyre punch: their rules over a parameter block of their own, and
// scripted runs on the sample disc from the mini-game chain's game select to the results and back
// (input scripts training/tests/tr001_script.txt and tr002_script.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/appli.h"
#include "app/tests/disc_files.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "training/tests/game_fixture.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_main.h"
#include "library/klv_mdl.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuMgCharacterSelect.h"
#include "platform/endian.h"
#include "platform/gx/gx_host.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "scene/tests/front_testing.h"
#include "scene/tests/minigame_testing.h"
#include "training/tr001.h"
#include "training/tr002.h"
#include "training/training.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace {

// A game object as the loader makes it: cleared, then constructed.
template <class T>
struct Fresh {
    Fresh() : p(new (std::calloc(1, sizeof(T))) T()) {}
    // The storage comes from calloc and placement new, so it is given back by an explicit
    // destructor call and free, not by delete.
    ~Fresh() {
        p->~T();
        std::free(p);
    }
    T* operator->() { return p; }
    T& operator*() { return *p; }
    T* p;
};

// A parameter block of the games' own words (section 0 of the training parameter file).
class Words {
public:
    // 900 words of four bytes, zero at the start, so a word that a fixture doesn't set reads as 0.
    Words() : w_(4 * 900, 0) {}
    // Stores the word big-endian at byte 4 * n, so word 522 begins at byte 2088. There is no range
    // check: n has to stay below 900.
    void set(int n, s32 v) { put_be32(&w_[size_t(4 * n)], u32(v)); }
    // Lends the game a pointer into w_, without a copy. The Words object has to outlive the game's
    // use of it, and since w_ is never resized, a later set() shows through the same pointer.
    void into(tkSubCls& g) {
        g.prm_sec[0] = w_.data();
        g.prm_num[0] = 900;
    }

private:
    std::vector<u8> w_;
};

// Drives the pull's rule methods directly on a bare game object, with three participants and no
// models, pads or program loop.
class PullRules : public ::testing::Test {
protected:
    void SetUp() override {
        // One frame is 32 step units. The timers checked below count in these units, so a boost of
        // 60 frames is 60 * 32 = 1920.
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        w.set(512, 1000);  // full power
        w.set(513, 60);    // boost time
        w.set(514, 4);
        w.set(515, 150);
        w.set(516, 600);
        w.set(517, 340);
        const s32 stages[4][3] = {{10, 100, 5}, {20, 90, 6}, {30, 80, 7}, {40, 70, 8}};
        // Each stage takes three words in a row: need, gain, loss. Stage 2's gain, for example, is
        // word 522 + 3 * 2 + 1 = 529.
        for (int s = 0; s < 4; s++)
            for (int i = 0; i < 3; i++) w.set(522 + 3 * s + i, stages[s][i]);
        // The block has to be attached before fill_stages, which builds stage_tbl from it.
        w.into(g);
        g.fill_stages();
        g.ply_num = 3;
        g.com_flag[2] = 1;  // the computer partner counts like the others
        // State 4 is play. The tests set 3 or 5 where they want the caravan's behaviour outside
        // play.
        g.state = 4;
        g.remain = 57600;
    }
    // Declared before the game, so it is destroyed after it and the lent pointer stays valid for
    // the game's whole life.
    Words w;
    Fresh<MAPCLS_MINIGAME_001> fresh;
    // Has to follow fresh: members are initialised in the order of declaration, and this reference
    // is taken from it.
    MAPCLS_MINIGAME_001& g = *fresh;
};

TEST_F(PullRules, StagesFourToThirtyOneRepeatStageTwo) {
    EXPECT_EQ(g.stage_tbl[0].gain, 100);
    EXPECT_EQ(g.stage_tbl[3].need, 40);
    // The repeated row is the third one, 30/80/7, and not the last one set, 40/70/8, so a fill
    // that merely carried the last row on would fail here.
    for (int s = 4; s < MAPCLS_MINIGAME_001::kStages; s++) {
        EXPECT_EQ(g.stage_tbl[s].need, 30) << s;
        EXPECT_EQ(g.stage_tbl[s].gain, 80) << s;
        EXPECT_EQ(g.stage_tbl[s].loss, 7) << s;
    }
}

TEST_F(PullRules, WithNobodyPressingTheCaravanStopsAndNeverRollsBack) {
    // A starting speed stands in for an earlier pull; with no presses there is no power to add to
    // it.
    g.speed = 0.05f;
    f32 last = g.car_y, v = g.speed;
    for (int f = 0; f < 3000; f++) {
        for (int k = 0; k < 3; k++) g.pull_power(k, false);
        g.car_ctrl();
        ASSERT_GE(g.car_y, last) << f;
        // Speed may only fall or hold and may not pass below zero; together these keep car_y from
        // going backwards.
        ASSERT_LE(g.speed, v) << f;
        ASSERT_GE(g.speed, 0.0f) << f;
        last = g.car_y, v = g.speed;
    }
    EXPECT_LT(g.speed, 1e-6f) << "the drag alone brings it to rest";
    EXPECT_FLOAT_EQ(g.distance, g.car_y - g.car_y0);
    // before play and after the time the brake stops it outright, and it stays
    for (s8 st : {s8(3), s8(5)}) {
        g.speed = 0.05f, g.state = st;
        for (int i = 0; i < 1000; i++) g.car_ctrl();
        // Outside play the speed has to reach exactly 0, so exact comparison is meant. In play the
        // drag is only asked to bring it below 1e-6.
        EXPECT_EQ(g.speed, 0.0f) << int(st);
        const f32 at = g.car_y;
        for (int i = 0; i < 50; i++) g.car_ctrl();
        EXPECT_EQ(g.car_y, at) << int(st);
    }
}

// Every participant presses every frame except the one named (-1 none); the frame the boost came,
// -1 for none in `frames`.
int boost_frame(MAPCLS_MINIGAME_001& g, int slacker, int frames) {
    // Each frame pulls for all participants first and checks afterwards, since the start depends
    // on all of them. The result counts from 0, so 18 means the nineteenth frame.
    for (int f = 0; f < frames; f++) {
        for (int k = 0; k < g.ply_num; k++) g.pull_power(k, k != slacker);
        // Participant 0's timer stands for the whole team, because the boost starts for all in the
        // same frame.
        if (g.ply[0].boost_tm > 0) return f;
    }
    return -1;
}

TEST_F(PullRules, OneParticipantBelowFullPowerHoldsTheBoostBack) {
    // 400 frames is far beyond the 19 that a team pressing together needs, so -1 here means held
    // back and not merely late.
    EXPECT_EQ(boost_frame(g, 1, 400), -1);
    EXPECT_EQ(g.ply[1].full_tm, 0) << "below full power its time is 0";
    for (int k = 0; k < 3; k++) EXPECT_EQ(g.ply[k].boost_tm, 0) << k;
    EXPECT_EQ(g.ply[0].stage, 0);
}

TEST_F(PullRules, TheBoostStartsForEveryoneInOneFrame) {
    const int at = boost_frame(g, -1, 400);
    ASSERT_GE(at, 0);
    // full power at the tenth press, then the stage's need of 10 x 32 step units
    EXPECT_EQ(at, 9 + 9);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(g.ply[k].boost_tm, 60 * 32) << k;
        EXPECT_EQ(g.ply[k].stage, 1) << k;
        EXPECT_EQ(g.ply[k].full_tm, 0) << k;
    }
    EXPECT_EQ(g.bcam, 1) << "participant 0's boost wakes the camera";
    // the boost keeps the power up without presses, then clears it
    for (int f = 0; f < 59; f++)
        for (int k = 0; k < 3; k++) g.pull_power(k, false);
    // After 59 of the 60 frames 32 units of the boost are left, and the power is still above the
    // full 1000 though nobody pressed.
    EXPECT_GT(g.ply[2].power, 1000);
    // The sixtieth round uses up the last 32 units; timer and power both go to 0 in it, so the
    // next boost has to be built from nothing.
    for (int k = 0; k < 3; k++) g.pull_power(k, false);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(g.ply[k].boost_tm, 0) << k;
        EXPECT_EQ(g.ply[k].power, 0) << k;
    }
    // the next boost: full power at the twelfth press of 90, then stage 1's 20 x 32 step units
    const int again = boost_frame(g, -1, 400);
    // Eleven presses of 90 give 990, one short of enough, so full power comes with the twelfth, in
    // frame 11. Frames 11 to 30 are the twenty that make up 20 * 32 = 640 units.
    EXPECT_EQ(again, 11 + 19);
    EXPECT_EQ(g.ply[1].stage, 2);
}

TEST_F(PullRules, BoostedPullsFasterAndTheStageStopsAt31) {
    // Power is set by hand so that both car_ctrl calls below work from the same pull and differ in
    // the boost timer alone.
    for (int k = 0; k < 3; k++) g.ply[k].power = 1000;
    g.car_ctrl();
    const f32 plain = g.speed;
    // Back to rest, so that the second step also shows the gain of a single frame and the two can
    // be compared as a ratio.
    g.speed = 0.0f;
    for (int k = 0; k < 3; k++) g.ply[k].boost_tm = 100;
    g.car_ctrl();
    EXPECT_NEAR(g.speed, plain * 1.5f, 1e-7f);
    // Stage 31 is the last row of stage_tbl. With no boost running and a full_tm far above the
    // row's need of 30 * 32 = 960, boost_start has every reason to start one, yet the stage must
    // not step past the table.
    for (int k = 0; k < 3; k++) g.ply[k].boost_tm = 0, g.ply[k].stage = 31, g.ply[k].full_tm = 100000;
    g.boost_start();
    EXPECT_EQ(g.ply[0].stage, 31);
}

TEST(PullScore, TenthsOfTheDistanceRounded) {
    // Halves go up: 12.35 is 123.5 tenths and scores 124, 0.05 is half a tenth and scores 1, while
    // 0.04 scores 0.
    const struct {
        f32 dist;
        s32 score;
    } cases[] = {{12.34f, 123}, {12.35f, 124}, {0.0f, 0}, {0.04f, 0}, {0.05f, 1}, {30.0f, 300}};
    for (const auto& c : cases) EXPECT_EQ(MAPCLS_MINIGAME_001::distance_score(c.dist), c.score) << c.dist;
}

// Does for the punch what PullRules does for the pull: two participants on a bare game object,
// with hit_calc, tyre_near and rope_step called directly.
class PunchRules : public ::testing::Test {
protected:
    void SetUp() override {
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        w.set(550, 1000);
        // The power of a full charge; hit_calc treats 1920 and 1919 differently.
        w.set(551, 1920);
        w.set(552, 300);
        w.set(553, 40);
        w.set(557, 800);
        w.set(558, 1100);
        w.set(559, 150);
        w.set(560, 60);
        w.set(561, 300);
        // Points for a hit by its grade, 0 to 2. The burst points are words 569 to 571, of which
        // the tests below reach the first, 50, and the last, 200.
        w.set(563, 10), w.set(564, 20), w.set(565, 40);
        w.set(566, 100), w.set(567, 300);
        w.set(569, 50), w.set(570, 100), w.set(571, 200);
        w.into(g);
        g.ply_num = 2;
    }
    Words w;
    Fresh<MAPCLS_MINIGAME_002> fresh;
    MAPCLS_MINIGAME_002& g = *fresh;
};

TEST_F(PunchRules, AFullChargeCountsFourTimesButWearsByItsPower) {
    // Wear follows the raw power, 300 * power / 1920 with the fraction dropped: 1919 gives 299.8,
    // so 299, and 640 gives 100. D is what the full charge multiplies: 4 * 1920 = 7680.
    const struct {
        s32 power;
        f32 y;
        s32 D, wear, h, grade;
        bool critical;
    } cases[] = {
        {1920, 0.5f, 7680, 300, 2, 2, false},  // full: four times for flight and grades
        {1919, 0.5f, 1919, 299, 1, 0, false},  // a step short: plain
        {960, 0.5f, 960, 150, 0, 0, false},
        {1920, 1.0f, 7680, 450, 2, 2, true},   // in the critical window: wear times 1.5
        {640, 1.2f, 640, 100, 0, 0, false},    // the window's edge is outside
    };
    for (const auto& c : cases) {
        // The third argument is the life the tyre has left. At 1000 even the critical wear of 450
        // doesn't burst it, so these cases show the hit alone.
        const TR002_HIT h = g.hit_calc(c.power, c.y, 1000);
        EXPECT_EQ(h.D, c.D) << c.power;
        // A full charge flies 0.04 * 7680 / 1920 = 0.16, and one step less gives just under 0.04.
        EXPECT_FLOAT_EQ(h.flight, 0.04f * f32(c.D) / 1920.0f) << c.power;
        EXPECT_EQ(h.wear, c.wear) << c.power << " at " << c.y;
        EXPECT_EQ(h.h, c.h) << c.power;
        EXPECT_EQ(h.grade, c.grade) << c.power;
        EXPECT_EQ(h.critical, c.critical) << c.power << " at " << c.y;
    }
    EXPECT_EQ(g.hit_calc(1920, 0.5f, 1000).q, 3);
    EXPECT_EQ(g.hit_calc(700, 0.5f, 1000).c, 1);
}

TEST_F(PunchRules, ABurstAddsTheHitAndTheBurstPoints) {
    EXPECT_EQ(g.hit_calc(1920, 0.5f, 1000).points, 40) << "no burst: the hit alone";
    // Wear of 300 against a life of exactly 300: using up the life to the last point is already a
    // burst.
    const TR002_HIT b = g.hit_calc(1920, 0.5f, 300);
    EXPECT_TRUE(b.burst);
    EXPECT_EQ(b.points, 40 + 200);
    // A weak hit can burst a worn tyre too: 300 * 100 / 1920 is 15 after truncation, against a
    // life of 10. Both point values then come from the bottom of their tables.
    const TR002_HIT small = g.hit_calc(100, 0.5f, 10);
    EXPECT_TRUE(small.burst);
    EXPECT_EQ(small.points, 10 + 50);
}

TEST_F(PunchRules, AStillTyreIsNear) {
    // Both conditions have to hold, and both limits are exclusive on either side: the position
    // within 0.45 of the middle and the speed below 0.02. Hence 0.44 with 0.019 is near, while
    // 0.45 at rest is not.
    const struct {
        f32 y, vy;
        bool near;
    } cases[] = {{0.0f, 0.0f, true}, {0.44f, 0.019f, true}, {-0.44f, -0.019f, true}, {0.45f, 0.0f, false},
                 {0.0f, 0.02f, false}, {-0.5f, 0.0f, false}, {0.1f, -0.03f, false}};
    for (const auto& c : cases) {
        // Node 11, the last of the rope, is the tyre, and only its y position and y speed are
        // varied here.
        g.rope[0].node[11].pos[1] = c.y;
        g.rope[0].node[11].vel[1] = c.vy;
        EXPECT_EQ(g.tyre_near(0), c.near) << c.y << " " << c.vy;
    }
}

// A straight rope of 12 nodes hanging from (0, 0, 3), 0.15 apart.
void hang(TR002_ROPE& r) {
    for (int i = 0; i < TR002_ROPE::kNodes; i++) {
        TR002_NODE& n = r.node[i];
        // The tyre, node 11, ends up at 3.0 - 11 * 0.15 = 1.35.
        n.pos[0] = 0.0f, n.pos[1] = 0.0f, n.pos[2] = 3.0f - 0.15f * f32(i);
        // len is the distance to the node above, so node 0, which has none, gets 0.
        n.len = i == 0 ? 0.0f : 0.15f;
        // The tyre falls with three times the gravity of a rope node and, on the next line,
        // without damping.
        n.grav = i == 11 ? -0.009f : -0.003f;
        n.damp = i == 11 ? 0.0f : 0.01f;
        std::memcpy(r.rest[i], n.pos, sizeof n.pos);
    }
    r.hang[0] = 0.0f, r.hang[1] = 0.0f, r.hang[2] = 3.0f;
    r.setup = -1;
}

TEST_F(PunchRules, EightConstraintPassesOneWhileTheTyreFallsLoose) {
    hang(g.rope[0]);
    // The shove is handed over through vy together with the flag set_vy; rope_step turns it into
    // the motion of the tyre checked below.
    g.rope[0].vy = -0.2f, g.rope[0].set_vy = 1;
    g.rope_step(0, false);
    EXPECT_EQ(g.rope[0].passes, 8);
    EXPECT_EQ(g.rope[0].node[0].pos[2], 3.0f) << "the hang point stays";
    for (int i = 1; i < 12; i++) {
        const f32* a = g.rope[0].node[i].pos;
        const f32* b = g.rope[0].node[i - 1].pos;
        // The passes only approach the link length, so it is checked to 2 mm in 150 and not
        // exactly. x is left out because the rope hangs and swings in the plane x = 0.
        EXPECT_NEAR(std::hypot(a[1] - b[1], a[2] - b[2]), 0.15f, 2e-3f) << i;
    }
    EXPECT_LT(g.rope[0].node[11].pos[1], 0.0f) << "the shove swung it away";
    EXPECT_LT(g.rope[0].node[11].vel[1], 0.0f);
    // The second argument says that the tyre is falling loose; the step then makes do with a
    // single pass.
    g.rope_step(0, true);
    EXPECT_EQ(g.rope[0].passes, 1);
    // loose, the whole rope falls and nothing goes below 0.1
    for (int f = 0; f < 400; f++) g.rope_step(0, true);
    // 0.1 is the floor for rope nodes and tyre alike; 400 further steps give the whole rope time
    // to come down.
    for (int i = 0; i < 12; i++) EXPECT_GE(g.rope[0].node[i].pos[2], 0.1f) << i;
    EXPECT_LT(g.rope[0].node[0].pos[2], 3.0f) << "node 0 falls with it";
}

// ---- Scripted runs ----

struct RunLog {
    // The run as text, compared word for word: program changes up to the game, T and the index of
    // a triathlon game, S and each new state, the pause result, the rank and what followed, then
    // the full list of program changes.
    std::string log;
    s32 score[4] = {};
    s32 total = 0;
    s32 tri[4] = {};
    // Stays -1 if the run never gets to a decided result.
    s8 rank = -1;
    std::vector<std::vector<u8>> shots;
};

// A script: per game the pads' play ("pull PAD EVERY", "punch PAD RELEASE_Y HOLD_FRAMES"), pictures
// at play frames ("shot FRAME NAME") and the pause menu opened and closed ("pause FRAME").
struct Script {
    struct Play {
        std::string kind;
        int pad;
        // The two numbers depend on kind. For a punch a is the y at which to let go and b the
        // frames a grabbed tyre is held; for a pull b is the press interval and a is unused.
        f32 a;
        int b;
    };
    std::vector<Play> play;
    std::vector<std::pair<int, std::string>> shots;
    // Play frames count from 1, so -1 means no pause.
    int pause = -1;
    explicit Script(const std::string& file) {
        std::ifstream in(std::string(GAME_SOURCE_DIR "/training/tests/") + file);
        // A missing file fails the test but doesn't stop it; the script is then simply empty.
        EXPECT_TRUE(in.good()) << file;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            std::string w;
            s >> w;
            if (w == "pull") {
                Play p{w, 0, 0.0f, 0};
                // The interval is used as a divisor in play_pads, so a script has to give at least
                // 1.
                s >> p.pad >> p.b;
                play.push_back(p);
            } else if (w == "punch") {
                Play p{w, 0, 0.0f, 0};
                s >> p.pad >> p.a >> p.b;
                play.push_back(p);
            } else if (w == "shot") {
                int f;
                std::string name;
                s >> f >> name;
                shots.push_back({f, name});
            } else if (w == "pause") {
                s >> pause;
            } else {
                ADD_FAILURE() << "unknown script word " << w;
            }
        }
    }
};

// Runs the whole program frame by frame on the sample disc. The games are booted once for the
// suite, and each test enters and leaves the ground around its runs.
class GameRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(trtest::boot_games()); }
    void SetUp() override { trtest::enter_ground(); }
    void TearDown() override { trtest::leave_ground(); }
    static tkSubCls* game() {
        // The pull's object is looked at first, then the punch's. Between games both pointers may
        // be null, so callers have to check the result.
        return mprg_tr001 != nullptr ? static_cast<tkSubCls*>(mprg_tr001) : static_cast<tkSubCls*>(mprg);
    }
    static int state() { return mprg_tr001 != nullptr ? mprg_tr001->state : mprg != nullptr ? mprg->state : -1; }
    void frame() {
        klvResetOT();
        klvwk.frame_count++;
        // A pause stops the two program loops but not klvLoop3 below, so drawing and fades go on.
        if (klvwk.pause_a == 0 && klvwk.pause_b == 0) {
            appLoop1();
            appLoop2();
        }
        // the library's third loop runs the fade, the program's drawing step and puts the models
        // into the scene (their nodes' places follow)
        app_wk.flag |= APPF_INIT;
        // Rendering is switched off except for pictures; the third loop still has to run each time
        // because it places the model nodes.
        GXHostSetNoRender(!render_next);
        if (render_next && app_wk.loop_hook != nullptr) app_wk.loop_hook();
        if (render_next) disctest::endSprites();
        klvLoop3();
        GXHostSetNoRender(false);
        // Written back each frame, so a change the program makes to the controller assignment
        // doesn't last into the next one.
        for (int u = 0; u < 4; u++) app_wk.user_contype[u] = contype[u], app_wk.user_pad[u] = s8(u);
        // While a map change is running, a short sleep gives other threads time to get on with it.
        if (MCHGIsExec()) OSSleepMilliseconds(1);
    }
    bool render_next = false;
    static inline s8 contype[4] = {-1, -1, -1, -1};
    std::vector<u8> picture(const std::string& name) {
        // The two drawn frames also move the game on, but run() doesn't count them as play frames.
        // Both runs of a script take the same pictures, so they stay in step.
        render_next = true;
        frame();
        frame();
        render_next = false;
        return trtest::drawn_frame(name);
    }
    int until(const std::function<bool()>& cond, int max) {
        // Returns the number of frames run, 0 if the condition holds at once. It is tested once
        // more after the last frame, and -1 means that it never came true.
        for (int i = 0; i < max; i++) {
            if (cond()) return i;
            frame();
        }
        return cond() ? max : -1;
    }
    // Participants from the controller slots: `humans` people on pads 0.., the computer on the rest.
    static void participants(int humans, int total) {
        MatchSetting_SetTeamID(0, 1);
        MatchSetting_EntryPlayerForMatch(0, 1, 0);
        const PLAYER_DEF* home = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[0]);
        for (int s = 0; s < 4; s++) {
            // Kind 0 is a person, 1 the computer and 2 an empty slot. With humans 1 and total 2
            // the slots become 0, 1, 2, 2.
            match_setting.controller[s] = s < total ? MATCH_CONTROLLER{s < humans ? 0 : 1, s32(home[s].ply_id), 0}
                                                    : MATCH_CONTROLLER{2, 0, 0};
            app_wk.user_pad[s] = s8(s);
            app_wk.user_contype[s] = contype[s] = s8(s < humans ? 1 : -1);
            klvwk.pad[s] = KLV_PAD{};
            klvwk.pad[s].kind = PAD_KIND_WII;
        }
    }
    // Into the game select's chosen game (single games, or a triathlon of `order`).
    void start(int game_index, int humans, int total, const s8* order) {
        wiiSetWideMode(1);
        // A fixed seed, without which two runs of one script could not be compared picture by
        // picture.
        klvRndInit(7);
        tkSubCls::bgm_last = -1;
        // Has to come before the settings below and before participants(), which write into the
        // structure it initialises.
        MatchSetting_Init();
        match_setting.game_mode = 3;
        match_setting.rule_flags = order != nullptr ? 0 : MS_RULE_MG_MODE;
        if (order != nullptr)
            for (int i = 0; i < 3; i++) match_setting.minigame_order[i] = order[i];
        participants(humans, total);
        app_wk.flag |= APPF_NOSAVE;
        mgtest::script_game_select(game_index);
        for (int k = 0; k < 4; k++) hold_frames[k] = 0, last_held[k] = 0;
        MCHGSet(2, 13, 15);
    }

    // This frame's pads for the script's players in play.
    void play_pads(const Script& sc, int play) {
        for (const Script::Play& p : sc.play) {
            KLV_PAD& pad = klvwk.pad[p.pad];
            u32 bits = 0;
            if (p.kind == "pull" && mprg_tr001 != nullptr) {
                // Presses on each play frame that b divides: with b = 3 on frames 3, 6, 9. pressed
                // and held are set together, so each one counts as a new press, even with b = 1.
                bits = play % p.b == 0 ? 0x8010u : 0u;
                pad.pressed = pad.held = bits;
            } else if (p.kind == "punch" && mprg != nullptr) {
                // the tyre: charge while it swings out, let go as it comes back past the mark; hold a
                // grabbed tyre a while, then shove
                const TR002_PLY& me = mprg->ply[p.pad];
                const TR002_NODE& t = mprg->rope[p.pad].node[11];
                const int anm = me.anm;
                bool hold = false;
                // Holds for b frames and then lets go, which is the shove. In animations other
                // than 0 and 2 the button stays up.
                if (anm == 2) hold = hold_frames[p.pad]++ < p.b;
                else if (anm == 0) hold = !(t.vel[1] > 0.0f && t.pos[1] > p.a), hold_frames[p.pad] = 0;
                // Unlike the pull, a charge is one long hold: pressed is set just in the frame
                // where the button goes down, which last_held from the frame before tells.
                bits = hold ? 0x8010u : 0u;
                pad.pressed = bits & ~last_held[p.pad];
                pad.held = bits;
                last_held[p.pad] = bits;
            }
        }
    }
    int hold_frames[4] = {};
    u32 last_held[4] = {};

    // Called after each play frame so that no button carries over into frames where the script
    // doesn't act.
    void clear_pads() {
        for (KLV_PAD& p : klvwk.pad) p.pressed = p.held = 0;
    }
    void press(u32 bits) {
        // The button is down for a single frame. With bits 0 this is a plain frame without input.
        klvwk.pad[0].pressed = klvwk.pad[0].held = bits;
        frame();
        klvwk.pad[0].pressed = klvwk.pad[0].held = 0;
    }

    // The run: the opening passed with A, the script's play, the results with the medal, then
    // the results menu's quit.
    RunLog run(int game_index, const std::string& script, int humans, int total, const s8* order = nullptr) {
        RunLog r;
        const Script sc(script);
        // Has to exist before start(), so that the change to the game select is recorded as well.
        fronttest::ProgramLog log;
        start(game_index, humans, total, order);
        EXPECT_GE(until([&] { return log.changes().size() >= 2 && !MCHGIsExec() && game() != nullptr; }, 4000), 0);
        r.log = log.str();
        const u32 kA = 0x8010, kPlus = 0x2000;
        // A single game makes three program changes: select, game and the way out. A triathlon has
        // two more for its second and third games. The loop ends once the last one is logged.
        const size_t changes = order != nullptr ? 5 : 3;
        size_t seen = 0;
        int last_state = -1, play = 0;
        bool decided = false, quit = false, opened = false;
        std::string prefix;
        // The frame limit keeps a stuck run from hanging; its log comes out short and the
        // comparison in the test fails.
        for (int f = 0; f < 30000 && log.changes().size() < changes; f++) {
            tkSubCls* g = game();
            if (g == nullptr || MCHGIsExec()) {
                frame();
                continue;
            }
            // A new program change with a game present means that another game has begun: the
            // counters start over, and last_state = -1 makes its first state appear in the log.
            // seen starts at 0, so the first game comes through here too.
            if (log.changes().size() != seen) {
                seen = log.changes().size();
                last_state = -1, play = 0;
                decided = quit = opened = false;
                prefix = std::to_string(int(g->game) + 1) + "_";
                if (order != nullptr) r.log += " T" + std::to_string(tkSubCls::g_tri_game_idx);
            }
            if (state() != last_state) {
                last_state = state();
                r.log += " S" + std::to_string(last_state);
            }
            if (state() == 1 && g->scn_state == 3 && !opened) {
                opened = true;
                if (order == nullptr) r.shots.push_back(picture("tr00" + prefix + "opening.png"));
                press(kA);
                continue;
            }
            if (state() == 1 && (g->scn_state == 1 || g->scn_state == 5)) {
                // One press in ten frames, so that the game sees separate presses and not one long
                // hold.
                press(f % 10 == 0 ? kA : 0);
                continue;
            }
            if (state() == 4) {
                play++;
                for (const auto& [at, name] : sc.shots)
                    if (play == at && order == nullptr) r.shots.push_back(picture(name + ".png"));
                if (play == sc.pause && order == nullptr) {
                    press(kPlus);
                    // Gives the menu time to open before pause_open is read; closing it is then
                    // awaited for up to 60 frames.
                    for (int i = 0; i < 20; i++) frame();
                    r.log += g->pause_open ? " pause" : " no-pause";
                    press(kPlus);
                    for (int i = 0; i < 60 && g->pause_open; i++) frame();
                    r.log += g->pause_open ? " still-paused" : " resumed";
                    continue;
                }
                play_pads(sc, play);
                frame();
                clear_pads();
                continue;
            }
            if (state() == 7 && !decided) {
                // Modes from TRMODE_CARAVAN on don't wait for a medal; for the others medal_stage
                // has to reach 5 before the results are confirmed.
                const bool medal = g->res.mode >= TRMODE_CARAVAN || g->ssa_rs.medal_stage >= 5;
                if (medal && g->res.elapsed >= 4800 && g->res.ann_done) {
                    if (order == nullptr) r.shots.push_back(picture("tr00" + prefix + "results.png"));
                    // Scores, total and rank are copied before A is pressed, while the results are
                    // still on show.
                    for (int k = 0; k < g->ply_num; k++) r.score[k] = g->res.score[k];
                    r.total = g->res.total, r.rank = g->result_rank;
                    r.log += " rank" + std::to_string(int(g->result_rank));
                    press(kA);
                    // Tells whether the press was accepted. If not, "no-menu" goes into the log
                    // and the next turn tries again.
                    decided = g->res.decided != 0;
                    const bool last = order == nullptr || tkSubCls::g_tri_game_idx == 2;
                    r.log += !decided ? " no-menu" : last ? " menu" : " next";
                    continue;
                }
                frame();
                continue;
            }
            if (decided && !quit && g->popup_main != nullptr && g->popup_main->sPhase == cPopup::PHASE_OPEN) {
                // Puts the cursor straight on the last choice, the quit, instead of steering it
                // there with the pad. The press counts only once the popup is fully open.
                g->popup_main->nCursor = g->popup_main->nChoices - 1;
                press(kA);
                quit = true;
                continue;
            }
            if (quit && g->popup_confirm != nullptr && g->popup_confirm->sPhase == cPopup::PHASE_OPEN) {
                press(kA);
                continue;
            }
            frame();
        }
        r.log += " " + log.str();
        for (int k = 0; k < 4; k++) r.tri[k] = tkSubCls::g_tri_ttlpnt[k];
        return r;
    }
    void twice_alike(int game_index, const std::string& script, int humans, const char* expect) {
        const RunLog a = run(game_index, script, humans, 2);
        EXPECT_EQ(a.log, expect);
        // The fixture's own hooks are called by hand between the runs, so that the second one
        // starts from freshly entered ground and not from what the first left.
        TearDown();
        SetUp();
        const RunLog b = run(game_index, script, humans, 2);
        EXPECT_EQ(a.log, b.log);
        EXPECT_EQ(a.total, b.total);
        for (int k = 0; k < 2; k++) EXPECT_EQ(a.score[k], b.score[k]) << k;
        // Has to stop here on a mismatch, since the loop below indexes both lists by the first
        // one's size.
        ASSERT_EQ(a.shots.size(), b.shots.size());
        for (size_t i = 0; i < a.shots.size(); i++) EXPECT_TRUE(a.shots[i] == b.shots[i]) << "picture " << i;
        last = a;
    }
    RunLog last;
};

TEST_F(GameRun, TheCaravanPullFromTheOpeningToTheResultsAlike) {
    twice_alike(0, "tr001_script.txt", 1, "(2,13)(5,0) S1 S2 S3 S4 pause resumed S5 S6 S7 rank0 menu (2,13)(5,0)(2,7)");
    EXPECT_GT(last.total, 0) << "the caravan moved";
    EXPECT_GT(last.score[0], last.score[1]) << "the script presses faster than the computer";
    EXPECT_GT(last.score[1], 0) << "the computer presses";
}

TEST_F(GameRun, TheCaravanPullWithTwoUsers) {
    const RunLog a = run(0, "tr001_two.txt", 2, 2);
    EXPECT_EQ(a.log, "(2,13)(5,0) S1 S2 S3 S4 S5 S6 S7 rank1 menu (2,13)(5,0)(2,7)");
    EXPECT_GT(a.score[1], 0) << "the second user pulled";
    EXPECT_GT(a.score[0], a.score[1]);
}

TEST_F(GameRun, TheTyrePunchFromTheOpeningToTheResultsAlike) {
    twice_alike(1, "tr002_script.txt", 1, "(2,13)(5,1) S1 S2 S3 S4 pause resumed S5 S6 S7 rank1 menu (2,13)(5,1)(2,7)");
    EXPECT_GT(last.score[0], 0) << "the script's punches landed";
    EXPECT_GT(last.score[1], 0) << "the computer's punches landed";
}

TEST_F(GameRun, TheTyrePunchWithTwoUsers) {
    const RunLog a = run(1, "tr002_two.txt", 2, 2);
    EXPECT_EQ(a.log, "(2,13)(5,1) S1 S2 S3 S4 S5 S6 S7 rank1 menu (2,13)(5,1)(2,7)");
    EXPECT_GT(a.score[1], 0);
}

TEST_F(GameRun, ATriathlonOfPullPunchPull) {
    // A static that outlives a run, so it is set back before each of the two triathlons.
    tkSubCls::ret_map_bakf = 0;
    const s8 order[3] = {0, 1, 0};
    const RunLog a = run(0, "tr_pull_punch_tri.txt", 1, 2, order);
    // The first two games lead to "next" and just the third to the menu; the closing list holds
    // all five program changes.
    EXPECT_EQ(a.log, "(2,13)(5,0) T0 S1 S2 S3 S4 S5 S6 S7 rank0 next T1 S1 S2 S3 S4 S5 S6 S7 rank1 next T2 S1 S2 S3 S4 S5 "
                     "S6 S7 rank0 menu (2,13)(5,0)(5,1)(5,0)(2,7)");
    EXPECT_GT(a.tri[0] + a.tri[1], 0);
    TearDown();
    SetUp();
    tkSubCls::ret_map_bakf = 0;
    const RunLog b = run(0, "tr_pull_punch_tri.txt", 1, 2, order);
    EXPECT_EQ(a.log, b.log);
    for (int k = 0; k < 2; k++) EXPECT_EQ(a.tri[k], b.tri[k]) << k;
}

// Every node the two games look up is in the sample's models (four participants: every rope).
TEST_F(GameRun, EveryNodeTheGamesNameIsThere) {
    // A missing work or display counts as a missing node, so it shows up as a named failure and
    // not as a crash.
    auto has = [](_PWORK* pw, const char* name) {
        if (pw == nullptr || pw->disp == nullptr) return false;
        _PDISP* d = pw->disp;
        // A work of the HEAD kind with a second model in its chain is searched in that second
        // model instead of the first.
        if (d->next != nullptr && d->next->mdl != nullptr && (pw->kind & PW_KIND_HEAD)) d = d->next;
        return klvGetNodeID(d, name) >= 0;
    };
    // In the order of the rope's twelve nodes, the tyre last. The pull's rope has no tyre, so only
    // the first eleven are looked up there.
    const char* joints[12] = {"J00", "J01", "J02", "J03", "J04", "J05", "J06", "J07", "J08", "J09", "J10", "tire_center"};
    for (int game_index : {0, 1}) {
        SCOPED_TRACE(game_index);
        start(game_index, 1, 4, nullptr);
        ASSERT_GE(until([&] { return !MCHGIsExec() && game() != nullptr && state() >= 1; }, 4000), 0);
        if (game_index == 0) {
            MAPCLS_MINIGAME_001* g = mprg_tr001;
            for (const char* n : {"tire1", "tire2", "tire3", "caravan", "P1", "P2", "P3", "P4", "P5"})
                EXPECT_TRUE(has(g->caravan, n)) << n;
            for (int k = 0; k < 4; k++) {
                EXPECT_TRUE(has(g->ply[k].belt, "P0")) << k;
                EXPECT_TRUE(has(g->ply[k].pw, "head")) << k;
                EXPECT_TRUE(has(g->ply[k].pw, "waist")) << k;
                for (int j = 0; j < 11; j++) EXPECT_TRUE(has(g->ply[k].rope, joints[j])) << k << joints[j];
            }
        } else {
            MAPCLS_MINIGAME_002* g = mprg;
            EXPECT_TRUE(has(g->frame_pw, "P1"));
            for (int k = 0; k < 4; k++) {
                EXPECT_TRUE(has(g->ply[k].pw, "arm2R")) << k;
                for (const char* j : joints) EXPECT_TRUE(has(g->ply[k].rope, j)) << k << j;
            }
            // the tyre joint's scale reaches the drawn tyre
            nw4r::g3d::ResNode t = g->ply[0].rope->disp->mdl->GetResMdl().GetResNode("tire_center");
            t.SetScale(Vec{1.0f, 1.5f, 0.5f});
            // Reads the scale back through the same node; y and z differ from 1 and from each
            // other, so a swapped or ignored axis would show.
            Vec s{};
            t.GetScale(&s);
            EXPECT_FLOAT_EQ(s.y, 1.5f);
            EXPECT_FLOAT_EQ(s.z, 0.5f);
        }
        // Leaves the first game before the second is started. After the second game the SetUp also
        // gives the fixture's final TearDown something to match.
        TearDown();
        SetUp();
    }
}

}  // namespace
