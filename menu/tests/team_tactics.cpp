// The command list: cursor placement, the wrap rule, the enable test, results, and a list too long
// for the layout refused.
#include <gtest/gtest.h>

#include <cstring>

#include "app/nc6uty.h"
#include "app/task.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "menu/MenuTeamSetting_tactics.h"
#include "menu/tests/team_testing.h"
#include "app/work.h"
#include "library/klv_work.h"

namespace {

using namespace MENU_TEAM_TACTICS;

class TeamTacticsTest : public testing::Test {
protected:
    // The list's stack comes from the work pool.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        klvwk.pause_a = 0;
        host.Create(4);
        std::memset(static_cast<void*>(&w), 0, sizeof w);
        w.parentTask = &host;
        w.count = 5;
        for (int i = 0; i < 5; i++) w.entries[i] = {10 + i, 100 + i, 0, 0};
        w.Init(0, 0);
        host.Push(MainTask, &w);
    }
    void TearDown() override {
        w.Term();
        press(0);
    }
    // User 0's pad this frame: `fresh` newly pressed, `repeat` only repeating.
    static void press(u32 fresh, u32 repeat = 0) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.pressed = fresh;
        p.held = fresh | repeat;
        p.repeat = fresh | repeat;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    // One frame of the host with user 0's pad.
    void frame(u32 fresh = 0, u32 repeat = 0) {
        press(fresh, repeat);
        host.Update();
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    // Start, slide-in, then the loop's first frame, which places the cursor.
    void open() {
        for (int i = 0; i < 3; i++) frame();
    }
    cTASK host;
    MenuTactics_WORK w;
};

TEST_F(TeamTacticsTest, FirstFramePlacesTheCursor) {
    w.lastCursor = 3;  // reopened on the entry chosen last
    frame();
    frame();
    EXPECT_FALSE(w.cursorShown);
    frame();
    EXPECT_EQ(w.cursor, 3);
    EXPECT_EQ(w.lastCursor, 3);
    EXPECT_TRUE(w.cursorShown);
    EXPECT_EQ(w.iconMessage, 103);
}

// A held direction stops at the ends; a fresh press wraps.
TEST_F(TeamTacticsTest, WrapOnlyOnAFreshPress) {
    open();
    frame();
    struct Step {
        u32 fresh, repeat;
        int want;
    };
    const Step steps[] = {{0, PAD_UP, 0},  {PAD_UP, 0, 4},  {0, PAD_DOWN, 4}, {PAD_DOWN, 0, 0},
                          {PAD_DOWN, 0, 1}, {0, PAD_DOWN, 2}, {0, PAD_UP, 1}};
    for (const Step& s : steps) {
        frame(s.fresh, s.repeat);
        EXPECT_EQ(w.cursor, s.want) << s.fresh << "/" << s.repeat;
    }
}

TEST_F(TeamTacticsTest, DisabledEntryStaysAndEnabledOneIsChosen) {
    w.isEnabled = [](int, int id) { return id != 11; };
    open();
    frame();
    frame(PAD_DOWN);
    ASSERT_EQ(w.cursor, 1);
    frame(button(BTN_OK));
    EXPECT_EQ(w.Result(), -1) << "a disabled entry is not taken";
    EXPECT_FALSE(host.IsEmpty());
    frame(PAD_DOWN);
    frame(button(BTN_OK));
    for (int i = 0; i < 6 && !host.IsEmpty(); i++) frame();
    EXPECT_TRUE(host.IsEmpty());
    EXPECT_EQ(w.Result(), 12);
    EXPECT_EQ(w.flags & F_RUNNING, 0);
}

TEST_F(TeamTacticsTest, CancelGivesMinusOne) {
    w.resultId = 12;
    w.flags = F_DECIDED;  // an earlier entry's choice
    open();
    frame();
    frame(button(BTN_CANCEL));
    for (int i = 0; i < 6 && !host.IsEmpty(); i++) frame();
    EXPECT_TRUE(host.IsEmpty());
    EXPECT_EQ(w.Result(), -1);
}

TEST_F(TeamTacticsTest, MoreEntriesThanPlatesIsRefused) {
    w.count = 7;
    frame();
    frame();
    EXPECT_TRUE(host.IsEmpty());
    EXPECT_EQ(w.Result(), -1);
}

}  // namespace
