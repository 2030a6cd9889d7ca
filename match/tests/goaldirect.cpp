// The goal cut-scene on the sample disc's scenes: the hand-shake bit against the scene's length,
// a scene without its animation, the music, the camera's side flip and shift, a second load while
// one is held; the list's checks and the expressions by scene group and slot kind.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/goaldirect.h"
#include "match/matchmgr.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "tools/lib/container.h"

namespace {

constexpr u32 SCENE_LOADING = 0x800000, SCENE_LOADED = 0x1000000, SCENE_RUN = 0x400000;

class GoalDirect : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        static bool ok = [] {
            if (!disctest::startFiles(8, 0x40000)) return false;
            klvCreateScene(64, 128, 8, 8);
            WAZInit();  // the scene models' blocks, as the boot makes them
            GoalDirect_Construct();
            return true;
        }();
        ASSERT_TRUE(ok) << "the sample disc is not built";
    }
    void SetUp() override {
        app_wk.flag = 0;
        params.assign(4 * 300, 0);
        put_be32(&params[4 * 109], 0xFF112233u);
        put_be32(&params[4 * 110], 0xFF000000u);
        put_be32(&params[4 * 273], 1500);
        put_be32(&params[4 * 22], 2000);  // the keeper position
        app_wk.game_param = params.data();
        app_wk.game_param_num = 300;
        sound.assign(4 * 60, 0);
        put_be32(&sound[4 * 43], 7);   // the goal music
        put_be32(&sound[4 * 57], 9);   // the own-goal music
        app_wk.snd_tbl[0] = sound.data();
        app_wk.snd_tbl_num[0] = 60;
        match_setting.rule_flags = 0;
        match_mgr.period = 0;
        cur_maph = 3;
        if (g_pWaza == nullptr) WAZInit();
        GoalDirect_Init();
    }
    void TearDown() override {
        finish();
        GoalDirect_Term();
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.snd_tbl[0] = nullptr;
        app_wk.snd_tbl_num[0] = 0;
    }
    // One frame as the application and the match manager run it: the loader's step, the scene's
    // step, the scene root's frame; the loader thread gets the processor while the main thread waits.
    void frame() {
        klvSceneFrameBegin();
        if (app_wk.flag & SCENE_LOADING) GoalDirect_RegistExec();
        GoalDirect_Exec();
        klvGetScnRoot()->UpdateFrame();
        OSSleepMilliseconds(1);
    }
    // The loader has handed over the file: Loop's set-up ran in this frame.
    void until_loop() {
        for (int f = 0; f < 2000 && !g_pGoalDirect->group; f++) frame();
        ASSERT_NE(g_pGoalDirect->group, nullptr);
    }
    void finish() {
        // the loader thread may still be reading: let it end before the release frees its buffers
        for (int f = 0; f < 2000 && (app_wk.flag & SCENE_LOADING); f++) frame();
        GoalDirect_Release();
    }
    void start(int scene, int side = 0) {
        const int players[4] = {0, 0, 0, 0};
        GoalDirect_Start(scene, players, side);
    }
    std::vector<u8> params, sound;
};

// With goal replays off the hand-shake bit clears on Finish's first frame, the frame after the
// scene's last one; the release then gives everything back.
TEST_F(GoalDirect, TheSceneRunsItsLengthAndClearsTheBitTheNextFrame) {
    start(5);
    EXPECT_TRUE(app_wk.flag & SCENE_RUN);
    EXPECT_EQ(g_pGoalDirect->running, 1);
    until_loop();
    GOALDIRECT_WORK& w = *g_pGoalDirect;
    ASSERT_NE(w.scene_anim, nullptr);
    EXPECT_EQ(klvGetScnRoot()->GetAnmScn(), w.scene_anim);
    EXPECT_GT(w.end_frame, 100);
    EXPECT_EQ(klvwk.outline_col[0], 0xFF112233u);
    // Loop sees the end frame in one frame and pops; Finish clears the bit in the next.
    int frames = 0, last = -1;
    while ((app_wk.flag & SCENE_RUN) && frames < 1000) {
        const s32 at = s32(w.scene_anim->GetFrame());
        frame();
        if (at >= w.end_frame && last < 0) last = frames;
        frames++;
    }
    EXPECT_EQ(last, frames - 2);
    EXPECT_EQ(frames, w.end_frame - 1);  // the set-up's frame played frame 2
    EXPECT_EQ(s32(w.scene_anim->GetFrame()), w.end_frame);
    GoalDirect_Release();
    EXPECT_EQ(klvGetScnRoot()->GetAnmScn(), nullptr);
    EXPECT_EQ(w.group, nullptr);
    EXPECT_EQ(w.packed, nullptr);
    EXPECT_EQ(app_wk.flag & (SCENE_LOADED | 0x800u | 0x40000u | 0x20000000u), 0u);
    EXPECT_EQ(klvwk.outline_col[0], 0xFF000000u);
}

// Online the sync check goes off while the scene loads; once the scene is done Finish gives way to
// the adjust, which turns the check on again, and the steps run out.
TEST_F(GoalDirect, OnlineTheAdjustAfterTheSceneTurnsTheSyncCheckOnAgain) {
    app_wk.wifi_flag = 0x3 | 0x200u;
    start(5);
    until_loop();
    EXPECT_EQ(app_wk.wifi_flag & 0x200u, 0u);
    for (int f = 0; f < 1000 && g_pGoalDirect->running; f++) frame();
    EXPECT_EQ(g_pGoalDirect->running, 0);
    frame();  // the adjust's first frame
    EXPECT_NE(app_wk.wifi_flag & 0x200u, 0u);
    app_wk.wifi_flag = 0;
}

// A record whose scene animation the file lacks: Loop pops on its first frame, Finish clears the
// bit on the next; the ball is still built and drawn.
TEST_F(GoalDirect, ASceneWithoutItsAnimationEndsAtOnce) {
    GOALDIRECT_REC* r = const_cast<GOALDIRECT_REC*>(GoalDirect_GetRec(6));
    const ptr32<const char> name = r->name;
    // the list holds 32-bit addresses: the name lives in the arena
    static char* missing = static_cast<char*>(klvMemGet(16, 4, 1));
    std::strcpy(missing, "NO_SUCH_SCENE");
    r->name = missing;
    start(6);
    until_loop();
    r->name = name;
    EXPECT_EQ(g_pGoalDirect->scene_anim, nullptr);
    EXPECT_TRUE(app_wk.flag & SCENE_RUN);
    EXPECT_EQ(g_pGoalDirect->ball_disp.use, 1);
    frame();
    EXPECT_FALSE(app_wk.flag & SCENE_RUN);
}

// Music, the camera's side flip and the shift of scenes 31-34, in the two halves.
TEST_F(GoalDirect, MusicSideFlipAndCameraShift) {
    struct Case {
        int scene, side;
        u32 period;
        int bgm, flip;
        bool shifted;
    } cases[] = {
        {17, 0, 0, 9, 1, false}, {18, 1, 1, 9, 1, false}, {5, 0, 0, 7, 0, false},  {5, 0, 1, 7, 1, false},
        {20, 0, 1, 7, 0, false}, {31, 1, 0, 7, 0, true},  {34, 0, 3, 7, 0, true},  {30, 1, 2, 7, 1, false},
    };
    for (const Case& c : cases) {
        match_mgr.period = c.period;
        start(c.scene, c.side);
        until_loop();
        EXPECT_EQ(g_BgmStatus[1], c.bgm) << c.scene;
        // The scene stands at the keeper position (2 m), on the far side and turned when flipped;
        // scenes 31-34 move on by 1.5 m, the camera with them.
        const WAZA_WORK& w = *g_pWaza;
        const float shift = c.shifted ? 1.5f : 0.0f;
        EXPECT_FLOAT_EQ(w.dir, c.flip ? 1.5707964f : -1.5707964f) << c.scene << " period " << c.period;
        EXPECT_FLOAT_EQ(w.pos[0], c.flip ? -2.0f - shift : 2.0f + shift) << c.scene << " period " << c.period;
        EXPECT_FLOAT_EQ(w.pos[2], 0.0f);
        EXPECT_FLOAT_EQ(w.cam_ofs[2], 2.0f + shift) << c.scene;
        EXPECT_FLOAT_EQ(w.cam_ofs[0], 0.0f);
        nw4r::g3d::ScnGroup* g = g_pGoalDirect->group;
        ASSERT_NE(g, nullptr);
        Mtx m;
        g->GetMtx(nw4r::g3d::ScnObj::MTX_LOCAL, m);
        EXPECT_FLOAT_EQ(m[0][3], w.pos[0]) << c.scene;
        EXPECT_NEAR(m[0][2], c.flip ? 1.0f : -1.0f, 1e-6f) << "the group faces the scene's way";
        finish();
    }
}

// The side flip: scenes outside 17-23 / 31-34 flip in periods 1 and 3, those of the group in 0
// and 2; outside the match program nothing flips.
TEST_F(GoalDirect, SideFlipTable) {
    for (int scene : {1, 16, 17, 23, 24, 30, 31, 34})
        for (u32 period = 0; period < 4; period++)
            for (int side : {0, 1}) {
                const bool group = (scene >= 17 && scene <= 23) || scene >= 31;
                const bool odd = period == 1 || period == 3;
                const int want = (group != odd) ? 1 - side : side;
                EXPECT_EQ(GoalDirect_SideFlip(scene, side, period, true), want) << scene << " " << period;
                EXPECT_EQ(GoalDirect_SideFlip(scene, side, period, false), side);
            }
}

// Own-side participants take frame 21 outside the group and 42 in it; the other side's the reverse.
TEST_F(GoalDirect, ExpressionsByGroupAndKind) {
    for (int kind : {1, 2, 5, 6}) {
        EXPECT_EQ(GoalDirect_FaceFrame(5, kind), 21) << kind;
        EXPECT_EQ(GoalDirect_FaceFrame(22, kind), 42) << kind;
    }
    for (int kind : {3, 4, 7, 8}) {
        EXPECT_EQ(GoalDirect_FaceFrame(5, kind), 42) << kind;
        EXPECT_EQ(GoalDirect_FaceFrame(31, kind), 21) << kind;
    }
}

// A start while a scene file is being read or is held reads nothing: the first load's buffers and
// scene stay, and the scene is built from the file that is held.
TEST_F(GoalDirect, ASecondLoadWhileOneIsHeldReadsNothing) {
    start(3);
    frame();
    ASSERT_TRUE(app_wk.flag & SCENE_LOADING);
    void* packed = g_pGoalDirect->packed;
    start(4);
    frame();
    EXPECT_EQ(g_pGoalDirect->packed, packed);
    EXPECT_EQ(g_pGoalDirect->load_scene, 3);
    until_loop();
    EXPECT_TRUE(app_wk.flag & SCENE_LOADED);
    ASSERT_NE(g_pGoalDirect->scene_anim, nullptr);
    EXPECT_EQ(g_pGoalDirect->end_frame, 240);  // scene 3's length, not scene 4's 150
    start(7);
    frame();
    EXPECT_EQ(g_pGoalDirect->load_scene, 3);
    EXPECT_EQ(g_pGoalDirect->packed, packed);
}

// The match program's clean-up while the loader thread still reads: the release and the clean-up
// wait for it before they free its buffers and its stack.
TEST_F(GoalDirect, ACleanUpWhileTheFileIsReadWaitsForTheReader) {
    start(9);
    GoalDirect_Exec();  // Load: the buffers and the loading steps
    ASSERT_TRUE(app_wk.flag & SCENE_LOADING);
    // the loading steps' waits, then the thread's start; the thread has not run yet
    for (int f = 0; f < 8 && !g_pGoalDirect->reading; f++) GoalDirect_RegistExec();
    ASSERT_EQ(g_pGoalDirect->reading, 1);
    ASSERT_TRUE(app_wk.flag & SCENE_LOADING);
    GoalDirect_Release();
    EXPECT_EQ(g_pGoalDirect->reading, 0);
    EXPECT_EQ(g_pGoalDirect->packed, nullptr);
    EXPECT_FALSE(app_wk.flag & SCENE_LOADING) << "the reader ended before the buffers went";
    GoalDirect_Term();
    GoalDirect_Init();  // for the fixture's own clean-up
}

// The list: every record of the sample disc names its scene; records that leave the block stop
// the game naming the container.
TEST_F(GoalDirect, TheListIsCheckedBeforeItIsRead) {
    for (int s = 1; s <= GOALDIRECT_SCENES; s++) {
        const GOALDIRECT_REC* r = GoalDirect_GetRec(s);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(s32(r->label), 200 + s);
        EXPECT_GT(s32(r->unpacked_size), s32(r->packed_size) / 2);
        EXPECT_NE(s32(r->kinds[0]), 0);
    }
    EXPECT_EQ(GoalDirect_GetRec(0), nullptr);
    EXPECT_EQ(GoalDirect_GetRec(35), nullptr);
    // A hand-made list: scene 1's record, and a table word that points into the middle of it.
    auto build = [](u32 at) {
        std::vector<DcSection> s(3);
        s[0].data.assign(4 * 35, 0);
        s[0].count = 35;
        s[1].data.assign(36, 0);
        s[1].count = 1;
        put_be32(&s[1].data[4], 201);
        s[0].pointers.push_back({4, 1, at});
        s[1].pointers.push_back({8, 2, 0});
        s[2].data = {'G', 'D', '0', '1', 0, 0, 0, 0};
        s[2].count = 8;
        std::string err;
        return dcBuild(s, &err);
    };
    std::vector<u8> good = build(0);
    DCReloc(good.data(), u32(good.size()), GOALDIRECT_LIST_CONTAINER);
    const ptr32<GOALDIRECT_REC>* list = GoalDirect_SetList(good.data(), u32(good.size()));
    ASSERT_NE(list[1].get(), nullptr);
    EXPECT_STREQ(list[1]->name.get(), "GD01");
    EXPECT_EQ(list[2].get(), nullptr);
    std::vector<u8> bad = build(4);
    DCReloc(bad.data(), u32(bad.size()), GOALDIRECT_LIST_CONTAINER);
    EXPECT_DEATH(GoalDirect_SetList(bad.data(), u32(bad.size())), "container=40131");
}

}  // namespace
