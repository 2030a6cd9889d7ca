// Program scheduler: boot into the first program, a change to the main menu, and the order of its
// tasks. The programs are the test's own, so no placeholder's behaviour is pinned here.
#include "app/mchg.h"
#include "clubroom/clubroom.h"

#include <gtest/gtest.h>

#include <cmath>

#include <new>
#include <string>
#include <vector>

#include "app/appli.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "platform/nw4r/g3d/g3d.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "platform/testing/test_tree.h"
#include "scene/mapsys.h"
#include "training/training.h"

namespace {

std::vector<std::string> g_log;
int g_frame;
bool g_loads;
bool g_slow;
int g_strapExec;  // logic steps the boot program has run

void log(const std::string& s) { g_log.push_back("F" + std::to_string(g_frame) + " " + s); }

void loader() {
    log("loader");
    if (g_slow) OSSleepMilliseconds(2000);  // a long load: the change waits for it
}

void strap(int step) {
    if (step == MAPPRG_EXEC) g_strapExec++;
    if (step != MAPPRG_EXEC && step != MAPPRG_EXEC2 && step != MAPPRG_DRAW) {
        log("strap " + std::to_string(step));
    }
}

void menu(int step) {
    if (step == MAPPRG_DATASET && g_loads) app_wk.loader_a = loader;
    if (step != MAPPRG_EXEC2 && step != MAPPRG_DRAW) {
        if (step != MAPPRG_EXEC || g_log.back().find("menu 3") == std::string::npos) {
            log("menu " + std::to_string(step));
        }
    }
}

// The boot with its resident data from the sample disc, for the changes to programs that read it.
void strap_with_data(int step) {
    if (step == MAPPRG_DATASET) app_wk.loader_a = STRAP::thDataLoad;
    strap(step);
}

// The title loads from the disc, which this suite has not.
void title(int) {}

const char* fade_name(u8 m) {
    switch (m) {
    case FADE_OUT_BLACK: return "fade-out";
    case FADE_BLACK: return "black";
    case FADE_IN_BLACK: return "fade-in";
    case FADE_NONE: return "clear";
    default: return "fade?";
    }
}

class Scheduler : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        ASSERT_TRUE(klvInitMem());
    }
    void SetUp() override {
        g_log.clear();
        g_frame = 0;
        g_slow = false;
        g_strapExec = 0;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        klvwk.w2d = 640;
        saved_sys = mpprg_sys[1];
        saved_title = mpprg_sys[0];
        saved_menu = mpprg_menu[7];
        mpprg_sys[1] = strap;
        mpprg_sys[0] = title;
        mpprg_menu[7] = menu;
        cur_maph = cur_mapl = last_maph = last_mapl = -1;
        appInit1();
        appInit2();
    }
    void TearDown() override {
        mpprg_sys[1] = saved_sys;
        mpprg_sys[0] = saved_title;
        mpprg_menu[7] = saved_menu;
    }
    // One frame of the library's loop as far as the hooks see it.
    void frame() {
        g_frame++;
        klvwk.frame_count++;
        u8 mode = app_wk.fade_mode;
        appLoop1();
        appLoop2();
        appLoop3();
        appLoop4();
        if (app_wk.fade_mode != mode) log(fade_name(app_wk.fade_mode));
        OSSleepMicroseconds(16683);  // the retrace wait lets the loader thread run
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) frame();
    }
    size_t find(const std::string& what, size_t from = 0) {
        for (size_t i = from; i < g_log.size(); i++) {
            if (g_log[i].substr(g_log[i].find(' ') + 1) == what) return i;
        }
        ADD_FAILURE() << "missing " << what;
        return g_log.size();
    }
    std::string dump() const {
        std::string s;
        for (const std::string& l : g_log) s += l + "\n";
        return s;
    }
    MAPPRG saved_sys, saved_title, saved_menu;
};

// Runs frames until the running change is over (or a bound is reached).
#define RUN_CHANGE()                                              \
    for (int i_ = 0; i_ < 600 && MCHGIsExec(); i_++) frame()

TEST_F(Scheduler, BootsIntoTheFirstProgramThenChangesOnRequest) {
    g_loads = true;
    EXPECT_EQ(cur_maph, 0);
    EXPECT_EQ(cur_mapl, 1);
    EXPECT_EQ(mapprg, nullptr);
    EXPECT_TRUE(app_wk.flag & APPF_MCHG);
    for (int i = 0; i < 200 && mapprg != strap; i++) frame();
    EXPECT_EQ(mapprg, strap);
    EXPECT_FALSE(app_wk.flag & APPF_MCHG);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);
    frames(10);
    MCHGSet(2, 7, 15);
    ASSERT_EQ(cur_maph, 2);
    ASSERT_EQ(cur_mapl, 7);
    MCHGSet(1, 0, 15);  // ignored while the change runs
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 7);
    EXPECT_EQ(last_maph, 0);
    frames(400);
    EXPECT_EQ(mapprg, menu);
    EXPECT_EQ(MCHGIsExec(), 0);
    EXPECT_EQ(app_wk.fade_mode, FADE_NONE);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);

    // Boot: strap steps 0, 1, 2 with no clean-up before.
    size_t s0 = find("strap 0"), s1 = find("strap 1"), s2 = find("strap 2");
    EXPECT_LT(s0, s1);
    EXPECT_LT(s1, s2);
    // The change: fade-out, old step 6, new step 0, loader, step 1, step 2, fade-in.
    size_t out = find("fade-out", s2);
    size_t black = find("black", out);
    size_t clean = find("strap 6", black);
    size_t d0 = find("menu 0", clean);
    size_t ld = find("loader", d0);
    size_t m1 = find("menu 1", ld);
    size_t out2 = find("fade-out", m1);
    size_t m2 = find("menu 2", out2);
    size_t in = find("fade-in", m2);
    size_t m3 = find("menu 3", m2);
    size_t clear = find("clear", in);
    EXPECT_LT(clean, d0);
    EXPECT_LT(m3, clear) << "the program runs while it fades in";
    EXPECT_LT(clear, g_log.size()) << dump();
    // the fade-out lasts 60 frames plus the 5-frame hold
    auto at = [](const std::string& l) { return std::stoi(l.substr(1)); };
    EXPECT_EQ(at(g_log[black]) - at(g_log[out]), 64) << dump();
}

TEST_F(Scheduler, ProgramWithoutLoadsGoesStraightToInit) {
    g_loads = false;
    RUN_CHANGE();
    MCHGSet(2, 7, 15);
    RUN_CHANGE();
    size_t d0 = find("menu 0");
    size_t m1 = find("menu 1", d0);
    // no thread, no now-loading mark: the data set ends in the update that started it
    EXPECT_EQ(m1, d0 + 1) << dump();
    EXPECT_EQ(g_log[m1].substr(0, g_log[m1].find(' ')), g_log[d0].substr(0, g_log[d0].find(' ')));
    EXPECT_FALSE(app_wk.flag & APPF_NOWLOADING);
}

TEST_F(Scheduler, DiscErrorStopsProgramStepsButNotTheChange) {
    g_loads = false;
    for (int i = 0; i < 200 && mapprg != strap; i++) frame();
    ASSERT_EQ(mapprg, strap);
    frames(3);
    const int ran = g_strapExec;
    ASSERT_GT(ran, 0);
    klvwk.disc_err = 4;
    frames(20);
    EXPECT_EQ(g_strapExec, ran) << "no program step while the disc error shows";
    klvwk.disc_err = 0;
    frames(2);
    EXPECT_EQ(g_strapExec, ran + 2);
    MCHGSet(2, 7, 15);
    EXPECT_EQ(cur_maph, 2);
    // during a change a disc error cancels the fade-outs, so the change reaches the new program
    klvwk.disc_err = 4;
    frames(10);
    EXPECT_EQ(mapprg, menu);
    EXPECT_EQ(app_wk.fade_mode, FADE_IN_BLACK);
    klvwk.disc_err = 0;
    for (int i = 0; i < 400 && MCHGIsExec(); i++) frame();
    EXPECT_EQ(mapprg, menu);
}


TEST_F(Scheduler, FrameRateIsChosenAtTheEndOfEachChange) {
    g_loads = false;
    DVDHostSetRoot(std::string(GAME_BINARY_DIR) + "/disc");
    DVDHostSetLatency(0);
    mpprg_sys[1] = strap_with_data;
    RUN_CHANGE();
    ASSERT_EQ(mapprg, strap_with_data);
    // Nothing leaves the strap before its boot loads are done (the strap itself waits for them):
    // a change under them would hand the pool they are writing to the next program.
    for (int i = 0; i < 1200 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) frame();
    ASSERT_TRUE(klvIsFinishedThread(&app_wk.mchg_thread));
    app_wk.gwork_reset = gwork_align(64);  // as the strap keeps the resident data below the changes' pool
    struct Row {
        s32 h, l;
        bool fps30;
    };
    // Class 1 row 13 has no program: a 30-frame class whose change loads nothing; the training game
    // (its real program) and the staff roll load from the sample disc (the match, class 3, would
    // load a whole match).
    const Row rows[] = {{5, 0, true}, {489, 0, false}, {2, 8, true}, {6, 0, false},
                        {1, 13, true}, {2, 7, false}, {492, 1, true}, {0, 0, false}};
    training_shell.frames = -1;  // the game stays on its program
    for (const Row& r : rows) {
        MCHGSet(r.h, r.l, 1);
        RUN_CHANGE();
        EXPECT_EQ(MCHGIsExec(), 0) << r.h << "," << r.l;
        EXPECT_EQ((klvwk.flag & KLV_FLAG_30FPS) != 0, r.fps30) << r.h << "," << r.l;
    }
    training_shell = TRAINING_SHELL{0, 150};
}

TEST_F(Scheduler, ProgramChangeResetsTheWorkPoolAboveTheBootData) {
    g_loads = false;
    RUN_CHANGE();
    // The strap's data thread ends and the strap raises the base above the boot's loads.
    for (int i = 0; i < 50 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) frame();
    frame();
    u32 reset = app_wk.gwork_reset;
    EXPECT_GT(reset, app_wk.gwork_base) << "the texture tables stay below the reset point";
    EXPECT_EQ(reset % 64, 0u);
    ASSERT_NE(gwork_alloc(0x10000, 32), nullptr);
    gwork_push();
    gwork_alloc(0x100, 4);
    MCHGSet(2, 7, 1);
    RUN_CHANGE();
    EXPECT_EQ(app_wk.gwork_top, reset);
    EXPECT_EQ(app_wk.gwork_sp, 32);
}

// A match's stadium animation leaves the scene's lights as its last frame had them (light 0 off and
// dim, another light on, the ambient coloured), and the club room its own dim light handed to the
// library; the next program's scene is lit as the library set it up, in the library's own light, and
// the game lights it again unless that program hands it to the library.
TEST_F(Scheduler, AProgramChangeSetsTheScenesLightsUpAgain) {
    g_loads = false;
    RUN_CHANGE();
    if (klvGetScnRoot() == nullptr) ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
    nw4r::g3d::LightSetting& ls = klvGetScnRoot()->GetLightSetting();
    nw4r::g3d::LightObj* l = ls.GetLightObjArray();
    l[0].Disable();
    l[0].color = GXColor{30, 30, 60, 255};
    l[0].dir = Vec{1.0f, 0.0f, 0.0f};
    l[1].Enable();
    ls.GetAmbLightObjArray()[0] = nw4r::g3d::AmbLightObj{90, 90, 120, 255};
    klvwk.mode &= u16(~0x10u);
    klvwk.light_col = 0x404040;
    klvwk.light_dir[0] = klvwk.light_dir[1] = klvwk.light_dir[2] = 0.57735f;
    MCHGSet(2, 7, 1);
    RUN_CHANGE();
    EXPECT_NE(klvwk.mode & 0x10, 0) << "the game lights the scene";
    EXPECT_EQ(klvwk.light_col, 0xFFFFFFu);
    EXPECT_EQ(klvwk.ambient_col, 0x404040u);
    const nw4r::g3d::LightSet set = ls.GetLightSet(0);
    EXPECT_EQ(set.GetLightObjIdx(0), 0);
    EXPECT_EQ(set.GetAmbLightObjIdx(), 0);
    EXPECT_TRUE(l[0].IsColorEnable()) << "light 0 on again";
    EXPECT_EQ(l[0].color.r + l[0].color.g + l[0].color.b, 3 * 255) << "white";
    // the library's light from (1, 0.5, -2), in the 3D library's frame (y up): a direction, not none
    // (a light without one draws every lit model black)
    EXPECT_NEAR(l[0].dir.x, 0.5f / std::sqrt(5.25f), 1e-5f);
    EXPECT_NEAR(l[0].dir.y, -2.0f / std::sqrt(5.25f), 1e-5f);
    EXPECT_NEAR(l[0].dir.z, 1.0f / std::sqrt(5.25f), 1e-5f);
    EXPECT_FALSE(l[1].IsEnable());
    const nw4r::g3d::AmbLightObj a = ls.GetAmbLightObjArray()[0];
    EXPECT_EQ(a.r + a.g + a.b, 3 * 0x40) << "the library's grey ambient";
}

TEST_F(Scheduler, AbortDuringTheLoadsAbandonsTheChange) {
    g_loads = true;
    g_slow = true;
    RUN_CHANGE();
    MCHGSet(2, 7, 15);
    ASSERT_EQ(cur_maph, 2);
    for (int i = 0; i < 400 && !(app_wk.flag & APPF_NOWLOADING); i++) frame();
    ASSERT_TRUE(app_wk.flag & APPF_NOWLOADING) << dump();
    frame();
    app_wk.flag2 |= APPF2_ABORT;
    frame();
    EXPECT_EQ(MCHGIsExec(), 1) << "the change flag stays: no further change is taken";
    EXPECT_TRUE(g_taskMCHG.IsEmpty());
    EXPECT_EQ(mapprg, nullptr);
    EXPECT_FALSE(app_wk.flag & APPF_NOWLOADING);
    // let the loader thread end before the next test clears its record
    for (int i = 0; i < 400 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) frame();
    EXPECT_TRUE(klvIsFinishedThread(&app_wk.mchg_thread));
    MCHGSet(0, 0, 1);
    EXPECT_EQ(cur_maph, 2) << "ignored";
    for (const std::string& l : g_log) EXPECT_EQ(l.find("menu 1"), std::string::npos) << dump();
}

// The tasks queued by MCHGSet, from the first to run to the last.
std::vector<TASK_STEP> queued() {
    std::vector<TASK_STEP> v;
    for (s32 i = g_taskMCHG.top; i < g_taskMCHG.capacity; i++) v.push_back(g_taskMCHG.entries[i].step);
    return v;
}

TEST_F(Scheduler, TasksAndStateByFlags) {
    using namespace MCHG;
    struct Row {
        s32 h, l;
        u8 flags;
        std::vector<TASK_STEP> tasks;
        u8 fade;  // fade mode right after the call
    };
    const Row rows[] = {
        {2, 7, 15, {FadeOut, CleanUp, DataSet, FadeOut, TopLoop, FadeIn, Finish}, FADE_NONE},
        {2, 7, 1, {CleanUp, DataSet, FadeOut, TopLoop, Finish}, FADE_NONE},
        {2, 7, 2, {CleanUp, DataSet, FadeOut, TopLoop, FadeIn, Finish}, FADE_OUT_BLACK},
        {0, 1, 4, {FadeOut, DataSet, FadeOut, TopLoop, Finish}, FADE_NONE},
    };
    for (const Row& r : rows) {
        app_wk.flag &= ~APPF_MCHG;
        appFadeCancel();
        MCHGSet(r.h, r.l, r.flags);
        EXPECT_TRUE(queued() == r.tasks) << r.h << "," << r.l << " flags " << int(r.flags);
        EXPECT_EQ(app_wk.fade_mode, r.fade) << int(r.flags);
        EXPECT_EQ(app_wk.fade_ot, 4123);
    }
    app_wk.flag &= ~APPF_MCHG;
    MCHGSet(2, 7, 2);
    EXPECT_EQ(app_wk.fade_time, 32) << "flags 2 alone: a 1-frame fade-out at once";
    // flag 0x10: the next program draws without destination alpha; boot programs mark state 2
    app_wk.flag &= ~(APPF_MCHG | APPF_FB_NOALPHA);
    app_wk.flag2 &= ~APPF2_BOOTPRG;
    MCHGSet(0, 2, 0x11);
    EXPECT_TRUE(app_wk.flag & APPF_FB_NOALPHA);
    EXPECT_TRUE(app_wk.flag2 & APPF2_BOOTPRG);
    EXPECT_TRUE(app_wk.flag2 & 0x8000u);
}

TEST_F(Scheduler, AutosavePermissionByClassAndFlags) {
    struct Row {
        s32 h;
        u8 flags;
        u32 state;  // APPF_AUTOSAVE_PEND / APPF_NOSAVE set before the call
        bool allowed;
    };
    const Row rows[] = {
        {0, 15, 0, false},   {1, 15, 0, false},  {2, 15, 0, true},    {3, 15, 0, true},
        {4, 15, 0, true},    {5, 15, 0, true},   {6, 15, 0, false},   {7, 15, 0, false},
        {491, 15, 0, false}, {492, 15, 0, true}, {600, 15, 0, true},  {2, 0x2F, 0, false},
        {0, 15, APPF_AUTOSAVE_PEND, true},       {0, 0x21, APPF_AUTOSAVE_PEND, false},
        {2, 15, APPF_NOSAVE, false},             {6, 15, APPF_AUTOSAVE_PEND | APPF_NOSAVE, false},
    };
    for (const Row& r : rows) {
        app_wk.flag &= ~(APPF_MCHG | APPF_AUTOSAVE_PEND | APPF_NOSAVE);
        app_wk.flag |= APPF_AUTOSAVE_OK | r.state;  // cleared by every request
        MCHGSet(r.h, 0, r.flags);
        EXPECT_EQ((app_wk.flag & APPF_AUTOSAVE_OK) != 0, r.allowed)
            << r.h << " flags " << int(r.flags) << " state " << std::hex << r.state;
    }
    app_wk.flag &= ~(APPF_AUTOSAVE_PEND | APPF_NOSAVE);
}

TEST_F(Scheduler, NextProgramAfterAMatch) {
    struct Row {
        s16 mode;
        s8 choice;
        u8 tournament;
        u32 online;  // online flags
        s32 h, l;
    };
    const Row rows[] = {
        {1, 2, 0, 0, 2, 1},   {1, 3, 0, 0, 2, 2},          {1, 0, 0, 0, 2, 7},
        {2, 0, 1, 0, 2, 20},  {2, 0, 0, 0, 2, 19},         {4, 0, 0, 0, 2, 24},
        {5, 0, 0, 0, 2, 24},  {6, 0, 0, 0, 2, 24},         {7, 0, 0, 0, 2, 24},
        {8, 4, 0, 0, 2, 31},  {8, 5, 0, 0, 2, 32},         {8, 1, 0, 0, 2, 29},
        {8, 4, 0, 0x80000000u, 3, 0},                      {9, 0, 0, 0, 1, 28},
        {9, 0, 0, 0x80000000u, 3, 0},                      {0, 0, 0, 0, 2, 7},
        {3, 0, 0, 0, 2, 7},   {42, 0, 0, 0, 2, 7},
    };
    for (const Row& r : rows) {
        app_wk.flag &= ~APPF_MCHG;
        app_wk.wifi_flag = r.online;
        match_setting.game_mode = r.mode;
        match_setting.sub_mode = r.choice;
        match_setting.tournament.flag = r.tournament;
        match_setting.win_lose = 0;
        MCHGSet_MatchEnd();
        EXPECT_EQ(cur_maph, r.h) << "mode " << r.mode << " choice " << int(r.choice);
        EXPECT_EQ(cur_mapl, r.l) << "mode " << r.mode << " choice " << int(r.choice);
    }
    // after the bond results
    const Row kizuna[] = {{7, 0, 0, 0, 492, 1}, {8, 0, 0, 0, 2, 29}, {9, 0, 0, 0, 1, 28},
                          {1, 0, 0, 0, 2, 7},   {4, 0, 0, 0, 4, 2}};
    // the club room answers the room to return to (the old club room in autumn: 2); mode 4 asks
    // for the riverbed and the match child menu first
    ClubroomEventManager::initialize();
    g_Savedata_Usr.w228 = 1;
    g_Savedata_Usr.w22c = 2;
    for (const Row& r : kizuna) {
        app_wk.flag &= ~APPF_MCHG;
        match_setting.game_mode = r.mode;
        MCHGSet_KizunaResultEnd();
        EXPECT_EQ(cur_maph, r.h) << "mode " << r.mode;
        EXPECT_EQ(cur_mapl, r.l) << "mode " << r.mode;
    }
    EXPECT_EQ(ClubroomEventManager::getStartMapType(), 1);
    EXPECT_EQ(ClubroomEventManager::getBstStartUpMode(), BST_STARTUP_1);
    ClubroomEventManager::initialize();
    app_wk.wifi_flag = 0;
    match_setting = MATCH_SETTING{};
}

TEST(SchedulerRate, FramesPerSecondByClass) {
    struct Row {
        s32 h, l;
        int fps30;
    };
    const Row rows[] = {{0, 1, 0}, {1, 5, 1}, {2, 7, 0}, {2, 8, 1}, {3, 0, 1},  {4, 9, 1},
                        {5, 0, 1}, {6, 0, 0}, {7, 0, 1}, {488, 0, 1}, {489, 0, 0}, {490, 0, 1},
                        {491, 0, 1}, {492, 1, 1}, {493, 0, 0}};
    for (const Row& r : rows) EXPECT_EQ(MCHGIs30fps(r.h, r.l), r.fps30) << r.h << "," << r.l;
}

namespace {
// A 3D object that counts its destruction (no heap: the block is not freed).
int g_destroyed;
struct Probe : nw4r::g3d::G3dObj {
    Probe() : G3dObj(nullptr) {}
    ~Probe() override { g_destroyed++; }
};
}  // namespace

TEST(SchedulerRegistry, AddAndRelease) {
    // placed in static storage: Destroy runs their destructors, nothing runs them again
    alignas(Probe) static unsigned char store[3][sizeof(Probe)];
    Probe* p = nullptr;
    for (int i = 2; i >= 0; i--) p = new (store[i]) Probe;
    g_destroyed = 0;
    EXPECT_EQ(RESObjAdd(nullptr, 1), -1);
    RESObjRelease();
    EXPECT_EQ(RESObjAdd(&p[0], 1), 0);
    RESObjSetUseAddList(true);
    EXPECT_EQ(RESObjAdd(&p[1], 2), 1);
    EXPECT_EQ(RESObjAdd(&p[2], 3), 2);
    EXPECT_EQ(app_wk.resobj_listnum, 2);
    RESObjReleaseAddList();
    EXPECT_EQ(g_destroyed, 2);  // the two on the add list
    EXPECT_EQ(app_wk.resobj[1].obj, nullptr);
    EXPECT_EQ(app_wk.resobj[0].obj, &p[0]);
    EXPECT_EQ(app_wk.resobj_uselist, 0);
    RESObjReleaseSub(5000);  // out of range: ignored
    RESObjRelease();
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(app_wk.resobj[0].obj, nullptr);
    RESObjRelease();  // released slots are not destroyed twice
    EXPECT_EQ(g_destroyed, 3);
}

}  // namespace
