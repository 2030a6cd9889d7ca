// The match rules as a program of its own, entered and left through the program scheduler as the
// game does: a start confirmed hands on to the versus screen with the rules remembered, a cancel
// confirmed goes back where it came from, and each visit gives back what it took.
#include <cstring>

#include "app/data.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "menu/MenuGameSetting.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"

namespace {

using namespace exhibitiontest;

constexpr u32 RIGHT = 0x200, DOWN = 0x400, UP = 0x800, SETTING = 0x10;

// The programs around the rules stand in as empty ones, so that only the rules load.
void neighbour(int) {}

class GameSettingProgram : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        match_setting.game_mode = 1;
        gpGameSetting_Work = nullptr;
        SAVING::sAction = 2;  // no saving indicator running
        for (int l : {6, 7}) saved[l] = mpprg_menu[l], mpprg_menu[l] = neighbour;
        // the main menu runs; its change to the rules is asked
        cur_maph = 2, cur_mapl = 7, last_maph = 2, last_mapl = 21;
        mapprg = neighbour;
        app_wk.flag = 0;
        zen_text_capture = nullptr;  // no texts kept: the heaps hold the game's blocks only
        g_taskMCHG.Clear();
    }
    void TearDown() override {
        if (mapprg == mpprg_game_setting) mpprg_game_setting(MAPPRG_CLEANUP);
        mapprg = nullptr;
        g_taskMCHG.Clear();
        app_wk.flag = 0;
        for (int l : {6, 7}) mpprg_menu[l] = saved[l];
        ExhibitionRun::TearDown();
    }
    MenuGameSetting_WORK* W() const { return gpGameSetting_Work; }
    bool has(u16 f) const { return W() != nullptr && (W()->wFlags & f) != 0; }
    // One frame of the application's loop as the program sees it: the scheduler, the program's
    // logic, the fade, the program's drawing. A save asked for ends at once and is noted.
    void tick(u32 pressed = 0) {
        for (int u = 0; u < 4; u++) {
            KLV_PAD& pad = klvwk.pad[u];
            pad.kind = PAD_KIND_WII;
            pad.pressed = pad.repeat = pad.held = u == 0 ? pressed : 0;
        }
        klvwk.frame_count++;
        g_taskMCHG.Update();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_EXEC);
        appFadeExec();
        sink.Frame();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_DRAW);
        if (SavingInfo_IsExec()) saves++, SAVING::sAction = 2;
        if (MCHGIsExec()) OSSleepMilliseconds(1);  // the loader thread's time
    }
    bool wait(const std::function<bool()>& cond, int max) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            tick();
        }
        return cond();
    }
    // The change into the rules program, until its main screen reads input.
    void enter() {
        MCHGSet(2, 9, 15);
        ASSERT_TRUE(wait([] { return !MCHGIsExec(); }, 2000));
        ASSERT_EQ(mapprg, mpprg_game_setting);
        ASSERT_TRUE(wait([this] { return has(GSF_MAIN) && W()->nRollover == 3; }, 900));
    }
    // The level one up on the rule board, the board closed.
    void level_up() {
        tick(SETTING);
        ASSERT_TRUE(wait([this] { return has(GSF_RULE); }, 120));
        tick(RIGHT);
        ASSERT_TRUE(wait([this] { return W()->nRule[GS_ROW_LEVEL] == 2; }, 60));
        tick(A);
        ASSERT_TRUE(wait([this] { return !has(GSF_RULE); }, 120));
        for (int i = 0; i < 30; i++) tick();
    }
    void answer_yes() {
        ASSERT_TRUE(wait([this] { return has(GSF_POPUP); }, 120));
        for (int i = 0; i < 300 && has(GSF_POPUP); i++) tick(W()->pPopup->nCursor == 0 ? A : UP);
        ASSERT_FALSE(has(GSF_POPUP));
    }
    // Until the change out of the rules is over and the next program runs.
    void leave(int h, int l) {
        ASSERT_TRUE(wait([] { return (app_wk.flag & APPF_MCHG) != 0; }, 900));
        EXPECT_EQ(programs.last(), (fronttest::ProgramChange{h, l, u8(h == 2 && l == 6 ? 15 : 7)}));
        ASSERT_TRUE(wait([] { return !MCHGIsExec(); }, 2000));
        EXPECT_EQ(cur_maph, h);
        EXPECT_EQ(cur_mapl, l);
        EXPECT_EQ(mapprg, neighbour);
        EXPECT_EQ(W(), nullptr) << "the menu's work ended with the program";
    }
    MAPPRG saved[8] = {};
    int saves = 0;
};

// Start and yes: the versus screen next, with the changed rules written and saved; cancel and yes:
// back to the program it came from. Once two visits of each kind have filled the lasting caches (and
// this test's own log), a visit leaves both heaps as it found them.
TEST_F(GameSettingProgram, StartAndCancelThroughTheScheduler) {
    for (int visit = 0; visit < 6; visit++) {
        SCOPED_TRACE(visit);
        const bool start = visit % 2 == 0;
        programs.clear();
        const u32 mark[2] = {klvGetMemFreeSize(0), klvGetMemFreeSize(1)};
        saves = 0;
        ASSERT_NO_FATAL_FAILURE(enter());
        ASSERT_NO_FATAL_FAILURE(level_up());
        tick(UP);  // the stadium
        ASSERT_EQ(W()->nRollover, 3);
        if (start) {
            tick(DOWN);  // the start plate
            ASSERT_TRUE(wait([this] { return W()->nRollover == 1; }, 5));
            tick(A);
        } else {
            tick(B);
        }
        ASSERT_NO_FATAL_FAILURE(answer_yes());
        if (start) {
            ASSERT_NO_FATAL_FAILURE(leave(2, 6));
            EXPECT_EQ(match_setting.cpu_level, 1) << "the rules written into the match setting";
        } else {
            ASSERT_NO_FATAL_FAILURE(leave(2, 7));
        }
        EXPECT_EQ(saves, 1) << "the changed record is saved";
        EXPECT_EQ(s8(g_Savedata_Usr.rule[0].v[1]), 1);
        if (visit >= 4) {
            EXPECT_EQ(klvGetMemFreeSize(0), mark[0]);
            EXPECT_EQ(klvGetMemFreeSize(1), mark[1]);
        }
        // the next visit starts from the main menu with a fresh record
        std::memset(&g_Savedata_Usr.rule, 0, sizeof g_Savedata_Usr.rule);
        cur_maph = 2, cur_mapl = 7;
    }
}

}  // namespace
