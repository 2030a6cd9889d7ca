// The in-match help guide: who may open its page, the pause bit it holds while shown, and the
// controller each row names.
#include "app/nc6uty.h"
#include "app/task.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"

namespace {

constexpr u16 PAUSE_B_HELP = 0x800;

class GuiHelpGuide : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        task.Create(4);
        work = HELP_GUIDE::WORK{};
        work.task = &task;
        HELP_GUIDE::mpWork = &work;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
    }
    void TearDown() override {
        HELP_GUIDE::mpWork = nullptr;
        klvwk.pause_b = 0;
        for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, 2), klvwk.pad[u].pressed = 0;
        GuiTest::TearDown();
    }
    void frame(int pressing = -1) {
        if (pressing >= 0) klvwk.pad[pressing].pressed = appButtonMask(BTN_SETTING, wiiConGetExtension(pressing));
        match_gui_helpguide_exec();
        if (pressing >= 0) klvwk.pad[pressing].pressed = 0;
        klvResetOT();
    }
    cTASK task;
    HELP_GUIDE::WORK work{};
};

// A controller on side 0 or 1 opens the page: the logic stops under pause bit 0x800 until a
// press closes it again.
TEST_F(GuiHelpGuide, ThePageHoldsThePauseBitWhileShown) {
    for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, u == 2 ? 1 : 2);
    match_gui_helpguide_start(0, 2, 0);
    frame();
    EXPECT_FALSE(match_gui_helpguide_isopen());
    frame(2);
    EXPECT_TRUE(match_gui_helpguide_isopen());
    frame();
    frame();
    EXPECT_TRUE(work.shown);
    EXPECT_TRUE(klvwk.pause_b & PAUSE_B_HELP);
    frame(2);
    EXPECT_FALSE(work.shown);
    EXPECT_FALSE(klvwk.pause_b & PAUSE_B_HELP);
    EXPECT_FALSE(match_gui_helpguide_isopen());
}

// With no controller on side 0 or 1 (coaches, managers, nobody) the page never opens, but the
// hint is drawn.
TEST_F(GuiHelpGuide, WithoutAPlayingControllerOnlyTheHintShows) {
    const int codes[4] = {4, 7, 2, 5};
    for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, codes[u]);
    match_gui_helpguide_start(1, 0, 0);
    for (int u = 0; u < 4; u++) {
        frame(u);
        frame();
        EXPECT_FALSE(match_gui_helpguide_isopen()) << "controller " << u;
    }
    EXPECT_FALSE(match_gui_helpguide_isopen());
    EXPECT_FALSE(work.shown);
    EXPECT_EQ(work.userCount, 0);
}

// A row without the controller flag names userA, or userB when userA is negative; the keeper's row
// names userB.
TEST_F(GuiHelpGuide, RowsNameTheirController) {
    struct Case {
        int userA, userB, row, shown;
    } cases[] = {{1, 3, 2, 1}, {-1, 3, 2, 3}, {1, 3, 9, 3}, {-1, 2, 9, 2}};
    for (const Case& c : cases) {
        work.userA = c.userA, work.userB = c.userB;
        EXPECT_EQ(HELP_GUIDE::RowController(c.row), c.shown) << c.userA << " " << c.userB << " row " << c.row;
    }
}

}  // namespace
