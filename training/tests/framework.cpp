// The training framework: the training mode and the return program, the participants' classes,
// the music draw, the ground under a point, the camera's eye, input in the training layout, the
// gauges, the texture-memory choice, the sprite players' slots and the line cutter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/file.h"
#include "app/mchg.h"
#include "library/klv_pspr.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "colli/OctTree.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "training/tkSubCls.h"
#include "training/tr_colli.h"
#include "training/training.h"
#include "tools/lib/octree_build.h"
#include "ui/MenuWork.h"
#include "app/savedata.h"

namespace {

struct Change {
    int h, l;
};
std::vector<Change> g_changes;
void observe(int h, int l, u8) { g_changes.push_back({h, l}); }

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        static int heaps = klvInitMem();
        ASSERT_EQ(heaps, 1);
        g = std::make_unique<tkSubCls>();
        tkSubCls::ret_map_bakf = 0;
        match_setting = MATCH_SETTING{};
        g_Savedata_Usr.flag = 0;
        g_changes.clear();
        MCHGSet_Observer = observe;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
    }
    void TearDown() override {
        MCHGSet_Observer = nullptr;
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }
    std::unique_ptr<tkSubCls> g;
};

// Where the game came from: the flag word, the game mode and the club room's special training.
TEST_F(Framework, TheModeComesFromTheCallerAndTheFlagWord) {
    const struct {
        int lastH;
        u16 flags;
        int game_mode;
        bool tokkun;
        int mode;
    } cases[] = {
        {2, MS_RULE_MG_MODE, 3, false, 1},
        {2, MS_RULE_MG_MODE | MS_RULE_MG_PLAY, 3, false, 3},
        {2, 0, 3, false, 4},
        {2, MS_RULE_MG_MODE, 7, false, 2},
        {492, MS_RULE_MG_MODE, 7, false, 2},
        {2, MS_RULE_MG_MODE, 7, true, 0},
        {6, MS_RULE_MG_MODE, 3, false, -1},
    };
    for (const auto& c : cases) {
        tkSubCls::ret_map_bakf = 0;
        last_maph = c.lastH, last_mapl = 12;
        match_setting.rule_flags = c.flags;
        match_setting.game_mode = s16(c.game_mode);
        g_Savedata_Usr.flag = c.tokkun ? 0x100u : 0u;
        g->choose_mode();
        EXPECT_EQ(g->mode, c.mode) << "from class " << c.lastH << " flags " << c.flags;
        EXPECT_EQ(tkSubCls::ret_maph, c.lastH);
    }
    // a retry keeps the mode and the first caller
    last_maph = 5, last_mapl = 3;
    tkSubCls::ret_map_bakf = 1;
    g->choose_mode();
    EXPECT_EQ(g->mode, -1);
    EXPECT_EQ(tkSubCls::ret_maph, 6) << "the first caller";
    EXPECT_EQ(tkSubCls::ret_map_bakf, 0);
}

// The player-count class: with two participants the humans, else the participants.
TEST_F(Framework, ParticipantsAndTheirClass) {
    const struct {
        int sides[4];
        int num, cls;
    } cases[] = {{{0, 1, 2, 2}, 2, 1}, {{0, 0, 2, 2}, 2, 2}, {{0, 0, 0, 2}, 3, 3}, {{0, 2, 2, 2}, 4, 4}};
    app_wk.user_contype[1] = app_wk.user_contype[2] = app_wk.user_contype[3] = -1;
    for (const auto& c : cases) {
        g = std::make_unique<tkSubCls>();
        g->mode = 1;
        for (int s = 0; s < 4; s++) {
            match_setting.controller[s].side = c.sides[s];
            match_setting.controller[s].character = c.sides[s] < 2 ? 10 + s : 0;
        }
        g->choose_participants();
        const int cls = g->ply_num == 2 ? g->human_num : g->ply_num;
        EXPECT_EQ(g->ply_num, c.num);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(g->mode, 1) << "the mode is kept";
        if (c.num == 4) {
            EXPECT_EQ(g->pad_no[3], 3) << "one character: the debug set of four";
            EXPECT_EQ(g->com_flag[1], 1) << "controller 1 is not connected";
        } else {
            EXPECT_EQ(g->com_flag[1], c.sides[1] == 1 ? 1 : 0);
        }
    }
}

// The return program by mode and kind.
TEST_F(Framework, TheReturnProgramByModeAndKind) {
    const struct {
        int mode, kind, game_mode;
        int h, l, startup;
    } cases[] = {
        {-1, 0, 3, 5, 4, -1}, {1, 2, 3, 2, 12, -1}, {3, 1, 3, 2, 13, -1}, {4, 0, 3, 2, 7, -1},
        {2, 0, 7, 492, 1, -1}, {0, 5, 3, 2, 24, -1}, {0, 2, 3, 2, 12, -1}, {0, 1, 3, 4, 5, 2},
        {0, 0, 3, 4, 5, -1},
    };
    for (const auto& c : cases) {
        g_changes.clear();
        cur_maph = 5, cur_mapl = 4;
        ClubroomEventManager::setRoomType(0);  // the club room in summer: label 5
        ClubroomEventManager::setSeason(1);
        ClubroomEventManager::resetBstStartUpMode();
        match_setting.game_mode = s16(c.game_mode);
        g->mode = s8(c.mode);
        g->tkMchgReturn(c.kind);
        ASSERT_EQ(g_changes.size(), 1u) << c.mode << "/" << c.kind;
        EXPECT_EQ(g_changes[0].h, c.h) << c.mode << "/" << c.kind;
        EXPECT_EQ(g_changes[0].l, c.l) << c.mode << "/" << c.kind;
        EXPECT_EQ(ClubroomEventManager::getBstStartUpMode(), c.startup < 0 ? BST_STARTUP_NONE : BST_STARTUP(c.startup))
            << c.mode << "/" << c.kind;
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }
}

// Input in one layout whatever controller is held; computers and missing controllers read zero.
TEST_F(Framework, InputInTheTrainingLayout) {
    const struct {
        int style;
        bool com;
        u32 in, out;
        int ret;
    } cases[] = {
        {0, false, 0x8000, 0x10, 0},   // sideways: 2 is A
        {0, false, 0x800, 0x100, 0},   // the cross's up is left
        {1, false, 0x10000, 0x80, 1},  // Nunchuk C is X
        {1, false, 0x20000, 0x40, 1},  // Z is Y
        {2, false, 0x8010, 0x8010, 2}, // Classic unchanged
        {-1, false, 0x10, 0, -1},
        {0, true, 0x10, 0, -1},
    };
    for (const auto& c : cases) {
        g->ply_num = 2;
        g->pad_no[1] = 1;
        g->com_flag[1] = c.com ? 1 : 0;
        app_wk.user_contype[1] = c.style;
        klvwk.pad[1] = KLV_PAD{};
        klvwk.pad[1].pressed = c.in;
        KLV_PAD out;
        EXPECT_EQ(g->tkPadInput(1, &out), c.ret);
        EXPECT_EQ(out.pressed, c.out) << c.style << " " << c.in;
    }
}

TEST_F(Framework, TheGaugeFollowsByThreeExceptInTwoGames) {
    g->game = 0;
    g->gage[0] = 50;
    std::vector<int> seen;
    for (int i = 0; i < 4; i++) g->tkSetPowGage(0, 40, 1), seen.push_back(g->gage[0]);
    EXPECT_EQ(seen, (std::vector<int>{47, 44, 41, 40}));
    for (int game : {1, 6}) {
        g->game = s8(game);
        g->gage[0] = 50;
        g->tkSetPowGage(0, 40, 0);
        EXPECT_EQ(g->gage[0], 40) << game;
    }
}

// MEM1 while the 8 MB budget holds and a megabyte stays free, else MEM2.
TEST_F(Framework, TextureMemoryKeepsItsBudgetAndAMegabyteSpare) {
    tkSubCls::texmem_mem1_sz = 0;
    const u32 free1 = klvGetMemFreeSize(0);
    ASSERT_GT(free1, 0x200000u);
    const struct {
        u32 used;
        int size;
        int want;
    } cases[] = {
        {0, 0x1000, 0},
        {0x7FF000, 0x1000, 0},
        {0x7FF000, 0x1001, 1},                   // past the 8 MB budget
        {0, int(free1 - 0x100000 + 1), 1},       // less than 1 MB would stay free
    };
    for (const auto& c : cases) {
        tkSubCls::texmem_mem1_sz = c.used;
        EXPECT_EQ(trGetTexMemTyp(c.size), c.want) << c.used << " + " << c.size;
        EXPECT_EQ(tkSubCls::texmem_mem1_sz, c.want == 0 ? c.used + u32(c.size) : c.used);
    }
}

// Ground under a point of a synthetic stage (collision frame, y up): a floor, a step over part of
// it, a hole whose faces are not ground.
std::vector<u8> g_blk;
void* Stage() {
    std::vector<octb::Tri> t;
    auto quad = [&](float x0, float x1, float z0, float z1, float y, u32 attr) {
        t.push_back({{{x0, y, z0}, {x0, y, z1}, {x1, y, z0}}, attr});
        t.push_back({{{x1, y, z0}, {x0, y, z1}, {x1, y, z1}}, attr});
    };
    quad(-10, 10, -10, 0, 0, 0);
    quad(-10, 0, 0, 10, 0, 0);
    quad(0, 10, 0, 10, 0, 0x400000);  // the hole
    quad(-8, -6, -8, -6, 0.5f, 0);    // the step
    octb::Options o;
    o.depth = 2;
    g_blk = octb::buildOctree(t, o);
    void* p = klvMemGet(u32(g_blk.size()) + 32, 32, KLV_MEM2);
    std::memcpy(p, g_blk.data(), g_blk.size());
    EXPECT_EQ(colli::OctTree_Init(p, u32(g_blk.size())), 1);
    return p;
}

TEST_F(Framework, GroundHeightOverTheStage) {
    app_wk.colli_blk = Stage();
    // library (x, y) = (-collision x, collision z)
    EXPECT_FLOAT_EQ(colli::trGetGroundHigh(3.0f, 6.0f), 0.0f);
    EXPECT_FLOAT_EQ(colli::trGetGroundHigh(30.0f, 0.0f), -200.0f) << "off the mesh";
    EXPECT_FLOAT_EQ(colli::trGetGroundHigh(-3.0f, 6.0f), -200.0f) << "over the hole";
    const f32 step = colli::trGetGroundHigh(7.0f, -7.3f);
    EXPECT_TRUE(step == 0.0f || step == 0.5f) << "the first face met, floor or step";
    // a segment from the floor's plane exactly (s1 * s2 = 0) still meets it
    colli::_ResultCapsuleWork r;
    colli::_Vec3D a = {3.0f, 6.0f, 0.0f}, b = {3.0f, 6.0f, 3.0f};
    EXPECT_EQ(colli::trCheckLine(app_wk.colli_blk, nullptr, true, 0, &a, &b, &r), 1);
    app_wk.colli_blk = nullptr;
}

TEST_F(Framework, AHitLowerThanTheFirstIsDroppedAHigherOneKept) {
    colli::_ResultCapsuleWork r{};
    colli::_Vec3D p = {0, 1, 0}, n = {0, 1, 0};
    colli::SetLineResult(false, &r, &p, &n, 0.0f, 0.5f, 0, nullptr);
    colli::_Vec3D low = {0, 0.5f, 0}, high = {0, 2, 0};
    colli::SetLineResult(false, &r, &low, &n, 0.0f, 0.5f, 0, nullptr);
    EXPECT_EQ(r.count, 1);
    colli::SetLineResult(false, &r, &high, &n, 0.0f, 0.5f, 0, nullptr);
    ASSERT_EQ(r.count, 2);
    EXPECT_FLOAT_EQ(r.hit[1].pos.y, 2.0f);
}

// A far target jump: the eye speeds up by 0.1 a frame up to 0.8 and never passes the eye it follows.
TEST_F(Framework, TheEyeCatchesUpAtABoundedSpeed) {
    g->cam_tbl[0] = 900, g->cam_tbl[2] = 10, g->cam_tbl[3] = 90, g->cam_tbl[4] = 40;
    static TKCAM_WORK w;
    g->cam = &w;
    std::memset(&w, 0, sizeof w);
    f32 trg[3] = {0, 0, 1};
    w.dist = 9.0f, w.pitch = 0.17f, w.yaw = 1.57f;
    klvwk.cam_dist = 9.0f, klvwk.cam_pitch = 0.17f, klvwk.cam_yaw = 1.57f;
    g->tkCamExec(trg, 1);
    tkSubCls::tkCamPush(&w.a);
    tkSubCls::tkCamPush(&w.b);
    f32 far[3] = {50, 0, 1};
    f32 prev_eye[3];
    for (int f = 0; f < 12; f++) {
        std::memcpy(prev_eye, klvwk.cam_eye, sizeof prev_eye);
        g->tkCamExec(far, 0);
        const f32 moved = std::hypot(klvwk.cam_eye[0] - prev_eye[0], klvwk.cam_eye[1] - prev_eye[1], klvwk.cam_eye[2] - prev_eye[2]);
        EXPECT_NEAR(w.speed, std::fmin(0.1f * f32(f + 1), 0.8f), 1e-4f) << f;
        EXPECT_NEAR(moved, w.speed, 1e-3f) << "far away the eye moves by its speed";
    }
}

TEST(TrainingText, LinesAreCutOnCharacterBoundaries) {
    char out[8];
    str_get_1line("ab#ncd#nef", 1, out, sizeof out);
    EXPECT_STREQ(out, "cd");
    str_get_1line("ab#ncd", 5, out, sizeof out);
    EXPECT_STREQ(out, "");
    // two-byte characters never split, even at the output's end
    str_get_1line("\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 0, out, 6);
    EXPECT_STREQ(out, "\x82\xA0\x82\xA2");
}

}  // namespace

namespace {

// Without data a player runs nothing and clears its flags.
TEST_F(Framework, APlayerWithoutDataRunsNothing) {
    cSSA_TR tr;
    tr.set_cssa_work(18, tr.run_, tr.t_, nullptr);
    tr.run_[3] = 1;
    EXPECT_FALSE(tr.exec());
    EXPECT_EQ(tr.run_[3], 0);
}

// A combo of 12 shows 1 in the tens part and 2 in the units part, nothing in the one-digit part.
TEST_F(Framework, TheComboShowsItsTwoDigits) {
    cSSA_TR tr;
    signed char run[18] = {};
    unsigned long times[18] = {};
    static cSSA::SSA_TBL tbl[18] = {};
    tr.set_cssa_work(18, run, times, tbl);
    tr.game = g.get();
    tr.drawing = 9;
    tr.combo[0] = 12;
    SSAL_PARTS part{};
    PRIM_SPR prim{};
    const struct {
        const char* name;
        int drawn;
    } cases[] = {{"Combo_1_pos", 1}, {"Combo_01_pos", 0}, {"Combo_10_pos", 0}};
    for (const auto& c : cases) {
        std::snprintf(part.szName, sizeof part.szName, "%s", c.name);
        EXPECT_EQ(tr.CallbackFunction(&part, nullptr, 0, 0, 1.0f, &prim), c.drawn) << c.name;
    }
    tr.combo[0] = 7;
    std::snprintf(part.szName, sizeof part.szName, "Combo_01_pos");
    EXPECT_EQ(tr.CallbackFunction(&part, nullptr, 0, 0, 1.0f, &prim), 1) << "no tens below 10";
    std::snprintf(part.szName, sizeof part.szName, "Combo_1_pos");
    EXPECT_EQ(tr.CallbackFunction(&part, nullptr, 0, 0, 1.0f, &prim), 0);
}

// The inset texture cut: one texel in from each edge.
TEST_F(Framework, ACutLosesATexelAtEachEdge) {
    KLV_TEXCUT cut{};
    cut.u = 10, cut.v = 20, cut.w = 30, cut.h = 40;
    PRIM_SPR prim{};
    cSSA::set_tcut_to_uv4(&cut, &prim, 0, 136);
    EXPECT_EQ(prim.uv[0][0], 11 * 16);
    EXPECT_EQ(prim.uv[0][1], 21 * 16);
    EXPECT_EQ(prim.uv[1][0], (39 - 11) * 16);
    EXPECT_EQ(prim.uv[1][1], (59 - 21) * 16);
    EXPECT_EQ(prim.tex, 136);
}

}  // namespace
