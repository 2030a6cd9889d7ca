// The kick-off display (its parts' side across the halves, the end it reports), the special-move
// effect overlay (on, off, held still) and the setting resources' load and unload on the shared
// loader thread.
#include <array>

#include "app/mchg.h"
#include "app/task.h"
#include "library/wii_thread.h"
#include "match/gui_kickoff.h"
#include "match/gui_settingres.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/tests/gui_testing.h"
#include "platform/os/os.h"
#include "ui/tests/ssad_testing.h"

namespace {

class GuiKickoff : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // a 10-frame animation of one part
        ssadtest::Ssad f(10, 2);
        f.part(1, 0, -1).part(0, 0, -1, {0, 0, 16, 16}, 0, 0, 0);
        file = f.b;
        player = CSprAnim{};
        player.SSA_alloc(1);
        ASSERT_EQ(player.SSA_load_data(0, file.data(), int(file.size())), 0);
        player.SSA_set_DirectUseTextureMax(0);
        player.SSA_set_texture(GUI_TEX_MAIN, 0);
        match_mgr.period = 0;
    }
    void TearDown() override {
        KICKOFF::Forget();
        match_mgr.period = 0;
        app_wk.flag2 = 0;
        GuiTest::TearDown();
    }
    std::vector<u8> file;
    CSprAnim player;
};

// The emblem part takes its side's emblem page, the other team's in the second half and its
// extra-time counterpart; the name part is written as text and every part but the emblem is hidden.
TEST_F(GuiKickoff, PartsShowTheSideOfTheHalf) {
    KICKOFF::CSetCallback cb;
    struct Case {
        u32 period;
        s32 side;  // user-data word 4
        s16 page;
    } cases[] = {{0, 0, 80}, {0, 1, 81}, {1, 0, 81}, {1, 1, 80}, {2, 0, 80}, {3, 0, 81}, {3, 1, 80}};
    for (const Case& c : cases) {
        match_mgr.period = c.period;
        SSAL_USER_DATA ud{};
        ud.lRect[0] = KICKOFF::CB_EMBLEM;
        ud.lRect[2] = c.side;
        PRIM_SPR p{};
        p.tex = -1;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0);
        EXPECT_EQ(p.tex, c.page) << "period " << c.period << " side " << c.side;
    }
    for (s32 id : {s32(KICKOFF::CB_NAME), 0, 7}) {
        SSAL_USER_DATA ud{};
        ud.lRect[0] = id;
        PRIM_SPR p{};
        p.col = 0x80808080u;
        p.layer = 0x1017;
        p.pos[3][0] = 320 * 16;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 100 * 16, 200 * 16, 1.0f, &p), 1) << id;
    }
}

// Nothing plays before the first start; a start plays the display once, which reports 1 until its
// end, without advancing it itself.
TEST_F(GuiKickoff, ExecReportsTheDisplayUntilItEnds) {
    EXPECT_EQ(match_gui_kickoff_exec(), 0) << "no work yet";
    static KICKOFF::WORK work;
    static KICKOFF::CSetCallback cb;
    work = {&player, &cb};
    KICKOFF::gpKickoff_Work = &work;
    EXPECT_EQ(match_gui_kickoff_exec(), 0) << "never started";
    match_gui_kickoff_start();
    EXPECT_EQ(player.SlotFlags(0) & (SSA_WIDE | SSA_LOOP), SSA_WIDE);
    EXPECT_EQ(player.pstPlay[0].lOT, 0x1017);
    EXPECT_EQ(player.pstPlay[0].pCallback, &cb);
    for (int i = 0; i < 5; i++) EXPECT_EQ(match_gui_kickoff_exec(), 1);
    int frames = 0;
    while (match_gui_kickoff_exec() == 1 && frames < 60) KICKOFF::Exec(GUI_FRAME_STEP), frames++;
    EXPECT_EQ(match_gui_kickoff_exec(), 0);
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 12);
}

// The overlay loops on its layer until stopped; held still by the application it is drawn all the
// same and its time stands.
TEST_F(GuiKickoff, EffectOverlayIsDrawnWhileHeldStill) {
    CSprAnim& e = GUI::g_Work.effectPlayer;
    e = player;
    match_gui_wazaeff_start();
    EXPECT_EQ(e.SlotFlags(0) & (SSA_WIDE | SSA_LOOP), SSA_WIDE | SSA_LOOP);
    EXPECT_EQ(e.pstPlay[0].lOT, 0x1000);
    for (int i = 0; i < 3; i++) match_gui_wazaeff_play();
    const s32 t = e.pstPlay[0].lTime;
    EXPECT_GT(t, 0);
    app_wk.flag2 |= 0x2;
    klvResetOT();
    match_gui_wazaeff_play();
    EXPECT_EQ(e.pstPlay[0].lTime, t);
    EXPECT_FALSE(sprites(0x1000).empty());
    app_wk.flag2 = 0;
    for (int i = 0; i < 30; i++) match_gui_wazaeff_play();
    EXPECT_NE(e.SlotFlags(0), 0u) << "it loops";
    match_gui_wazaeff_stop();
    klvResetOT();
    match_gui_wazaeff_play();
    EXPECT_TRUE(sprites(0x1000).empty());
    e = CSprAnim{};
}

class SettingRes : public guitest::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        static bool once = false;
        if (once) return;
        once = true;
        wiiInitMutex();
        MCHGInit();
    }
    void SetUp() override {
        GuiTest::SetUp();
        task.Create(4);
        SETTING_RES::mpTask = &task;
        SETTING_RES::mStatus = 0;
        app_wk.loader_use = 0;
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    }
    void TearDown() override {
        for (int i = 0; i < 50 && !klvIsFinishedThread(&app_wk.mchg_thread); i++) OSSleepMicroseconds(16683);
        SETTING_RES::mpTask = nullptr;
        SETTING_RES::mStatus = 0;
        GuiTest::TearDown();
    }
    // Updates of the stack, each followed by a frame's wait for the loader thread.
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            task.Update();
            OSSleepMicroseconds(16683);
        }
    }
    cTASK task;
};

// 0 until the stack runs the load step, 1 while the thread loads, 2 once it has finished (the
// heaps' top-end mode only meanwhile); a request while loading or loaded pushes nothing; the unload
// releases the work-pool mark and reads 0.
TEST_F(SettingRes, StatusFollowsTheLoadAndTheUnloadReleasesTheMark) {
    const u32 top = app_wk.gwork_top;
    match_gui_settingres_load();
    EXPECT_EQ(SETTING_RES::mStatus, 0);
    EXPECT_EQ(match_gui_check_settingres_loaded(), 0);
    match_gui_settingres_load();  // still queued: no second step
    task.Update();
    EXPECT_EQ(SETTING_RES::mStatus, 1);
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_MEM_TAIL);
    EXPECT_EQ(app_wk.loader_use, 1);
    match_gui_settingres_load();
    for (int i = 0; i < 50 && SETTING_RES::mStatus != 2; i++) frames(1);
    ASSERT_EQ(SETTING_RES::mStatus, 2);
    EXPECT_TRUE(task.IsEmpty()) << "one load step, popped";
    EXPECT_EQ(match_gui_check_settingres_loaded(), 1);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_MEM_TAIL);
    EXPECT_EQ(app_wk.loader_use, 0);
    match_gui_settingres_load();
    EXPECT_TRUE(task.IsEmpty());
    // something loaded above the mark
    ASSERT_NE(MEMAlloc(256, 16, MEMAREA_GWORK, 20), nullptr);
    EXPECT_NE(app_wk.gwork_top, top);
    match_gui_settingres_unload();
    EXPECT_EQ(SETTING_RES::mStatus, 0);
    EXPECT_EQ(app_wk.gwork_top, top);
    match_gui_settingres_unload();  // nothing loaded: nothing released
    EXPECT_EQ(app_wk.gwork_top, top);
}

// Another load holding the shared loader thread: the load step waits a frame at a time without
// taking the thread over, then loads once it is free.
TEST_F(SettingRes, ABusyLoaderThreadIsWaitedFor) {
    static void (*const other)() = [] {};
    app_wk.loader_a = other;
    match_gui_settingres_load();
    for (int i = 0; i < 5; i++) task.Update();
    EXPECT_EQ(SETTING_RES::mStatus, 1);
    EXPECT_EQ(app_wk.loader_a, other) << "the other load keeps the thread";
    EXPECT_EQ(app_wk.loader_b, nullptr);
    EXPECT_FALSE(task.IsEmpty());
    app_wk.loader_a = nullptr;
    for (int i = 0; i < 50 && SETTING_RES::mStatus != 2; i++) frames(1);
    EXPECT_EQ(SETTING_RES::mStatus, 2);
    EXPECT_TRUE(task.IsEmpty());
    match_gui_settingres_unload();
}

// An unload while loading does nothing; the load still ends loaded.
TEST_F(SettingRes, UnloadWhileLoadingDoesNothing) {
    match_gui_settingres_load();
    task.Update();
    ASSERT_EQ(SETTING_RES::mStatus, 1);
    const s32 sp = app_wk.gwork_sp;
    match_gui_settingres_unload();
    EXPECT_EQ(SETTING_RES::mStatus, 1);
    EXPECT_EQ(app_wk.gwork_sp, sp);
    for (int i = 0; i < 50 && SETTING_RES::mStatus != 2; i++) frames(1);
    EXPECT_EQ(SETTING_RES::mStatus, 2);
    match_gui_settingres_unload();
    EXPECT_EQ(app_wk.gwork_sp, sp + 1);
}

// The match ends while the load runs: the end waits for the thread and gives back the top-end
// mode, the loader-use count and the work-pool mark; a loaded one is unloaded; the next match
// starts clean.
TEST_F(SettingRes, MatchEndWhileLoadingReleasesWhatTheLoadMarked) {
    const s32 sp = app_wk.gwork_sp;
    const u32 top = app_wk.gwork_top;
    match_gui_settingres_load();
    task.Update();
    ASSERT_EQ(SETTING_RES::mStatus, 1);
    ASSERT_TRUE(klvwk.flag & KLV_FLAG_MEM_TAIL);
    match_gui_settingres_term();
    EXPECT_TRUE(klvIsFinishedThread(&app_wk.mchg_thread));
    EXPECT_EQ(SETTING_RES::mStatus, 0);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_MEM_TAIL);
    EXPECT_EQ(app_wk.loader_use, 0);
    EXPECT_EQ(app_wk.gwork_sp, sp);
    EXPECT_EQ(app_wk.gwork_top, top);
    EXPECT_TRUE(task.IsEmpty());
    // Loaded and never unloaded: the end unloads it.
    match_gui_settingres_load();
    for (int i = 0; i < 50 && SETTING_RES::mStatus != 2; i++) frames(1);
    ASSERT_EQ(SETTING_RES::mStatus, 2);
    match_gui_settingres_term();
    EXPECT_EQ(app_wk.gwork_sp, sp);
    EXPECT_EQ(app_wk.gwork_top, top);
    // Queued only: nothing was marked.
    match_gui_settingres_load();
    match_gui_settingres_term();
    EXPECT_TRUE(task.IsEmpty());
    EXPECT_EQ(app_wk.gwork_sp, sp);
    EXPECT_EQ(app_wk.loader_use, 0);
}

}  // namespace
