// The online top menu in-process on the sample disc, not logged in: the cursor's wrap rules, an
// opponent found while it is open, the status button's explanation, the friend-code line and the
// question before leaving; and its pictures in 16:9 and 4:3.
#include <gtest/gtest.h>

#include <string>

#include "app/mess.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "wifi/WIFI_TOPMENU.h"
#include "wifi/tests/menu_screen_testing.h"
#include "wifi/wifi_screens.h"

namespace {

// Starts the menus with a registered name and a friend code and hands each test a top menu that is
// waiting for input, with the cursor on the match.
class TopMenu : public wifitest::MenuScreenTest<TopMenu> {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        Savedata_SetNickname("\x83\x7E\x83\x49", 12);  // a registered name: no nickname screen first
        // Set before start(), because the plate shows the code the menus started with.
        SavedataSys()->online.my_code = 12345;
        start();
        ASSERT_TRUE(at_choices());
    }
    // Null while the top menu does not exist, which is why at_choices tests it before looking at
    // the task.
    static WIFI_TOPMENU::WORK* top() { return WIFI_TOPMENU::mpMenu_TopMenu_Work; }
    // The panel is in and the choices wait for input.
    bool at_choices() {
        return until([] { return top() != nullptr && wifitest::top_step(top()->task) == WIFI_TOPMENU::Task_Loop; });
    }
    // The plate slot shown for choice k: the highlighted one or the plain one.
    static bool lit(int k) {
        const u32 on = top()->spr.SlotFlags(WIFI_TOPMENU::SLOT_PLATE_ON + k), off = top()->spr.SlotFlags(WIFI_TOPMENU::SLOT_PLATE + k);
        // Both slots are examined, so a choice whose two plates are shown together, or hidden
        // together, does not count as lit.
        return !(on & SSA_HIDE) && (off & SSA_HIDE);
    }
};

TEST_F(TopMenu, TheCursorWrapsOnlyOnAFreshPress) {
    struct Step {
        const char* what;
        u32 fresh, held;
        int cursor;
        int info;  // the info line once the frame after has run
    };
    // Each step goes on from the cursor the previous one left: 1 to 2, held at 2, wrapped to 0,
    // held at 0, wrapped back to 2, then 1. Reordering the rows changes the expected values.
    const Step steps[] = {
        {"starts on the match", 0, 0, 1, 7375},
        {"held right", 0, PAD_RIGHT, 2, 7377},
        {"held right on the last choice stays", 0, PAD_RIGHT, 2, 7377},
        {"a fresh right wraps to the first", PAD_RIGHT, 0, 0, 7376},
        {"held left on the first choice stays", 0, PAD_LEFT, 0, 7376},
        {"a fresh left wraps to the last", PAD_LEFT, 0, 2, 7377},
        {"held left", 0, PAD_LEFT, 1, 7375},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame(s.fresh, s.held);
        EXPECT_EQ(top()->cursor, s.cursor);
        EXPECT_EQ(WIFI_TOPMENU::GetCursor(), s.cursor);
        // Exactly one plate may be highlighted, so the other choices are checked for having gone
        // back to plain.
        for (int k = 0; k < 3; k++) EXPECT_EQ(lit(k), k == s.cursor) << k;
        // The info line follows the cursor one frame late, hence the empty frame before it is
        // read.
        frame();
        EXPECT_EQ(InfoBar_getString(), s.info);
        EXPECT_EQ(HelpBar_GetTextID(), s.cursor == 0 ? 7384 : 7383);
    }
    EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_Loop);
}

TEST_F(TopMenu, AnOpponentFoundLeavesAtOnceForTheMatchEntry) {
    // Moving off the match first makes the menu's own jump back to it visible in the cursor.
    frame(PAD_LEFT);  // on the ranking
    ASSERT_EQ(top()->cursor, 0);
    // Raises by hand the flags that stand for a found opponent, as no service is logged in to
    // here.
    menus()->flag |= MWF_CONNECTED | MWF_LOGIN;
    frame();
    EXPECT_EQ(top()->cursor, 1);
    EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_Out);
    EXPECT_TRUE(menus()->flag & MWF_NEXT);
    // the panel goes out, then the menus branch to the entry
    ASSERT_TRUE(until([] { return wifitest::top_step(menus()->task) != WIFI_TOPMENU::Task_Main; }));
    EXPECT_EQ(wifitest::top_step(menus()->task), WIFI_ENTRY::Task_Main);
}

TEST_F(TopMenu, TheStatusButtonExplainsOnlyTheRanking) {
    frame(btn(BTN_STATUS));
    // One more frame, so that an explanation opening late would be caught too.
    frame();
    EXPECT_FALSE(top()->explain_shown) << "on the match";
    EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_Loop);
    frame(PAD_LEFT);
    frame(btn(BTN_STATUS));
    // The running step comes first and the queued ones follow, so closing the explanation leads
    // back to the choices and the way out stays last.
    EXPECT_EQ(wifitest::steps(top()->task),
              (std::vector<TASK_STEP>{WIFI_TOPMENU::Task_In_Explain, WIFI_TOPMENU::Task_Loop_Explain, WIFI_TOPMENU::Task_Out_Explain, WIFI_TOPMENU::Task_Loop, WIFI_TOPMENU::Task_Out}));
    frame();
    EXPECT_TRUE(top()->explain_shown);
    EXPECT_TRUE(menus()->flag & MWF_DIM_IN);
    ASSERT_TRUE(until([] { return wifitest::top_step(top()->task) == WIFI_TOPMENU::Task_Loop_Explain; }));
    prg.shots("wifi_top_explain");
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(at_choices());
    EXPECT_FALSE(top()->explain_shown);
    EXPECT_EQ(HelpBar_GetTextID(), 7384);
    // The dimming may outlast the return to the choices, so it is waited for separately.
    EXPECT_TRUE(until([] { return !(menus()->flag & (MWF_DIM_IN | MWF_DIM_OUT)); }));
}

TEST_F(TopMenu, TheFriendCodeLine) {
    struct Case {
        u64 code;
        std::string want;
    };
    const Case cases[] = {
        {12345, std::string(MESSGet(0, 86)) + "000000012345"},
        {0, std::string(MESSGet(0, 86)) + MESSGet(0, 14746)},
        {999999999999ull, std::string(MESSGet(0, 86)) + "999999999999"},
    };
    // The code is padded with zeros to twelve digits: 12345 gets seven in front, and 999999999999
    // fills the width exactly. Zero stands for no code and gives message 14746 in place of digits.
    for (const Case& c : cases) {
        char line[WIFI_TOPMENU::CODE_LINE_BYTES];
        WIFI_TOPMENU::MakeCodeLine(line, sizeof line, c.code);
        EXPECT_EQ(std::string(line), c.want) << c.code;
    }
    // the plate shows the line of the code the menus started with
    EXPECT_EQ(std::string(top()->code_line), cases[0].want);
    // The sink has to exist before the frame runs, as it sees the text drawn while it is there.
    fronttest::FrameSink sink;
    sink.Frame();
    frame();
    EXPECT_TRUE(sink.hasText("000000012345"));
    EXPECT_TRUE(sink.hasText(MESSGet(1, 7371)));
    prg.shots("wifi_top_menu");
}

TEST_F(TopMenu, TheLeaveQuestion) {
    // The second choice goes first because it returns to the choices, where the question can be
    // asked again; the first choice leaves the menu for good.
    for (int value : {2, 1}) {
        SCOPED_TRACE(value);
        frame(btn(BTN_CANCEL));
        EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_AskCancel);
        ASSERT_TRUE(popup_open(&top()->popup_leave));
        EXPECT_EQ(top()->popup_leave.nCursor, 1) << "the question opens on its second choice";
        if (value == 1) frame(PAD_UP, PAD_UP);
        frame(btn(BTN_OK));
        // The answer takes effect some frames after the button, so the step is read once the
        // question has ended.
        ASSERT_TRUE(until([] { return wifitest::top_step(top()->task) != WIFI_TOPMENU::Task_AskCancel; }));
        if (value == 2) {
            EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_Loop);
            EXPECT_EQ(HelpBar_GetTextID(), 7384);
            EXPECT_FALSE(menus()->flag & MWF_BACK);
            EXPECT_FALSE(menus()->flag & MWF_POPUP);
        } else {
            EXPECT_EQ(wifitest::top_step(top()->task), WIFI_TOPMENU::Task_Out);
            EXPECT_TRUE(menus()->flag & MWF_BACK);
        }
    }
    // the online menus end for the main menu
    fronttest::ProgramLog log;
    // The comparison after the wait covers the whole log, so a second entry by then would fail it
    // as well.
    EXPECT_TRUE(until([&] { return !log.empty(); }, 600));
    EXPECT_EQ(log.str(), "(2,7)");
}

TEST_F(TopMenu, TheSettingButtonOpensTheNicknameAndComesBack) {
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(until([] { return wifitest::top_step(menus()->task) == WIFI_NICKNAME::Task_Main; }));
    EXPECT_TRUE(menus()->flag & MWF_NAME_FROM_TOP);
    // With the nickname screen running, just the hiding of the title bar is queued behind it.
    EXPECT_EQ(wifitest::steps(menus()->task),
              (std::vector<TASK_STEP>{WIFI_NICKNAME::Task_Main, MenuWiFi_TaskCmn_TitleBar_Hide}));
}

}  // namespace
