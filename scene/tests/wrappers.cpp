// The mode menus' wrapper programs: each screen's end mapped to its successor.
#include <gtest/gtest.h>

#include <functional>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "app/tests/master_boot.h"
#include "menu/ModeMenus.h"
#include "menu/MenuVictory.h"
#include "platform/addr.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"

namespace {

class Wrappers : public ::testing::Test {
protected:
    // The real screens load from the sample disc.
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
    }
    void SetUp() override {
        static const s8 sp = app_wk.gwork_sp;
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.gwork_sp = sp;
        app_wk.flag = 0;
        g_ModeMenuEnd = {1, 0, 0};
        g_taskMCHG.Clear();
    }
    void TearDown() override { g_ModeMenuEnd = {1, 0, 0}; }

    // Runs a program from its data set to the first frame that changes the program; the loader
    // entry, when it registers one, runs in place. `ended` stands in for the screen's own end
    // once its top loop has run.
    void run(MAPPRG prg, int h, int l, int fromH, int fromL, const std::function<void()>& ended = nullptr) {
        cur_maph = h;
        cur_mapl = l;
        last_maph = fromH;
        last_mapl = fromL;
        app_wk.loader_a = nullptr;
        prg(MAPPRG_DATASET);
        if (app_wk.loader_a != nullptr) app_wk.loader_a();
        app_wk.loader_a = nullptr;
        prg(MAPPRG_TOPLOOP);
        if (ended) ended();
        for (int i = 0; i < 4 && !(app_wk.flag & APPF_MCHG); i++) {
            prg(MAPPRG_EXEC);
            prg(MAPPRG_DRAW);
        }
        prg(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
    }
    bool autosave() const { return (app_wk.flag & APPF_AUTOSAVE_OK) != 0; }
};

TEST_F(Wrappers, OptionsByResultAndChange) {
    struct Case {
        u32 result;
        u8 changed;
        int h, l;
        bool autosave;
    } cases[] = {
        {1, 1, 2, 7, true},    // flags 15
        {1, 0, 2, 7, false},   // flags 47: nothing to save
        {3, 0, 2, 15, false},  // the tutorial
        {2, 0, 2, 21, false},  // the save-slot select
    };
    for (const Case& c : cases) {
        SetUp();
        // the screen's result and saved flag as its last step leaves them
        run(mpprg_setting, 2, 14, 2, 7, [&] {
            MENU_SETTING::CMenuSetting* m = MAPPRG_MENU<MENU_SETTING::CMenuSetting>::menu();
            ASSERT_NE(m, nullptr);
            m->nResult = c.result;
            m->bChanged = c.changed;
            m->pTask->Clear();
        });
        EXPECT_EQ(cur_maph, c.h) << c.result;
        EXPECT_EQ(cur_mapl, c.l) << c.result;
        EXPECT_EQ(autosave(), c.autosave) << c.result << " " << int(c.changed);
    }
}

TEST_F(Wrappers, TutorialReturnsWhereItCameFrom) {
    struct Case {
        int fromH, fromL, h, l;
    } cases[] = {
        {2, 14, 2, 14},  // options
        {2, 21, 2, 7},   // save-slot select: the main menu
        {2, 9, 2, 7},    // anywhere else: the main menu rather than hanging
    };
    for (const Case& c : cases) {
        SetUp();
        // the end question answered: the screen's stack empties
        run(mpprg_tutorial, 2, 15, c.fromH, c.fromL, [] {
            MENU_TUTORIAL::CMenuTutorial* m = MAPPRG_MENU<MENU_TUTORIAL::CMenuTutorial>::menu();
            ASSERT_NE(m, nullptr);
            m->pTask->Clear();
        });
        EXPECT_TRUE(app_wk.flag & APPF_MCHG) << c.fromL;
        EXPECT_EQ(cur_maph, c.h) << c.fromL;
        EXPECT_EQ(cur_mapl, c.l) << c.fromL;
    }
}

TEST_F(Wrappers, SuccessorsOfTheOtherWrappers) {
    // the championship's own end (its timeline and OK) stood in for by emptying its steps
    run(mpprg_victory, 2, 22, 3, 0, [] { MAPPRG_MENU<MENU_VICTORY::CMenuVictory>::menu()->pTask->Clear(); });
    EXPECT_EQ(cur_mapl, 23);
    SetUp();
    run(mpprg_training_record, 2, 10, 2, 13);
    EXPECT_FALSE(app_wk.flag & APPF_MCHG) << "stays until the record is finished";
    SetUp();
    // the records screen's own end (Cancel, closing, clearing) stood in for by emptying its steps
    run(mpprg_training_record, 2, 10, 2, 13, [] {
        ASSERT_NE(MENU_TRAININGRECORD::g_pMenuTrainingRecord, nullptr);
        MENU_TRAININGRECORD::g_pMenuTrainingRecord->m_Task.Clear();
    });
    EXPECT_EQ(cur_mapl, 13);
}

// The records program as a player leaves it: shown after its load, Cancel once the screen takes
// input, closing, the marks cleared, then the mini-game flow's game select.
TEST_F(Wrappers, TrainingRecordProgramLeavesForTheGameSelectWithTheMarksCleared) {
    Savedata_SetFlag(3391 + 20 * 4, true);
    cur_maph = 2, cur_mapl = 10, last_maph = 2, last_mapl = 13;
    app_wk.loader_a = nullptr;
    mpprg_training_record(MAPPRG_DATASET);
    ASSERT_NE(app_wk.loader_a, nullptr) << "the screen loads on the loader";
    app_wk.loader_a();
    app_wk.loader_a = nullptr;
    mpprg_training_record(MAPPRG_TOPLOOP);
    KLV_PAD& pad = klvwk.pad[app_wk.user_pad[0] >= 0 ? app_wk.user_pad[0] : 0];
    pad.kind = PAD_KIND_WII;
    klvwk.frame_step = 32;
    int f = 0;
    for (; f < 600 && !(app_wk.flag & APPF_MCHG); f++) {
        pad.pressed = f >= 120 && f % 30 == 0 ? appButtonMask(BTN_CANCEL, 0) : 0;
        mpprg_training_record(MAPPRG_EXEC);
        mpprg_training_record(MAPPRG_DRAW);
    }
    pad.pressed = 0;
    EXPECT_GT(f, 120) << "it stays until left";
    EXPECT_FALSE(Savedata_ChkFlag(3391 + 20 * 4));
    mpprg_training_record(MAPPRG_CLEANUP);
    g_taskMCHG.Clear();
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 13);
}

}  // namespace
