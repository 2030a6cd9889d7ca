// The post-match menu: the branch question's refusal, the online notices' order, the ranking
// upload's failure, and the score notice's text.
#include <string>
#include <vector>

#include "app/nc6uty.h"
#include "app/task.h"
#include "match/MatchSetting.h"
#include "match/gui_exmenu.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/tests/gui_testing.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

namespace {

using namespace EXHIBITION_MENU;

constexpr u32 RULE_ONLINE = 0x400;

class GuiExMenu : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        wifi_standin_reset();
        HELPBAR::InitWithoutData();
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        match_setting.game_mode = 1;
    }
    void TearDown() override {
        mpWork = nullptr;
        mpTask = nullptr;
        klvwk.pause_b = 0;
        wifi_standin_reset();
        HelpBar_Term();
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = 0;
        GuiTest::TearDown();
    }
    TASK_STEP top() const { return mpTask->IsEmpty() ? nullptr : mpTask->entries[mpTask->top].step; }
    std::vector<TASK_STEP> stack() const {
        std::vector<TASK_STEP> v;
        for (int i = mpTask->top; i < mpTask->capacity; i++) v.push_back(mpTask->entries[i].step);
        return v;
    }
    void frame(u32 press = 0) {
        const int u = MatchSetting_GetMainUser();
        klvwk.pad[u].pressed = press;
        mpTask->Update();
        klvwk.pad[u].pressed = 0;
    }
    // Frames until the current popup takes input, then its choice at `cursor` decided.
    void decide(int cursor) {
        cPopup* p = mpWork->current;
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 60 && p->sPhase != cPopup::PHASE_OPEN; k++) frame();
        p->nCursor = cursor;
        frame(appButtonMask(BTN_OK, 0));
        for (int k = 0; k < 60 && p->sPhase != cPopup::PHASE_CLOSED; k++) frame();
        frame();  // the decision is taken
        frame();  // and what it pushed has started
    }
};

// Declining "go back to team select?" returns to the main menu with its cursor where it was and
// sub-mode 1 left in the match setting until a choice overwrites it.
TEST_F(GuiExMenu, DecliningTheBranchQuestionKeepsTheCursorAndSubModeOne) {
    Init();
    match_gui_exhibition_menu_start();
    EXPECT_EQ(stack(), (std::vector<TASK_STEP>{Task_MainMenu}));
    frame();
    decide(2);  // item 1: the branch question
    EXPECT_EQ(top(), Task_AskBranch);
    EXPECT_EQ(match_setting.sub_mode, 1);
    decide(1);  // no
    EXPECT_EQ(top(), Task_MainMenu);
    EXPECT_EQ(mpWork->main->nCursor, 2);
    EXPECT_EQ(mpWork->current, mpWork->main);
    EXPECT_EQ(match_setting.sub_mode, 1);
    decide(0);  // item 3
    EXPECT_EQ(match_setting.sub_mode, 3);
    EXPECT_EQ(top(), Task_WaitHideHelpBar);
}

// Online: a dropout (state 13) comes first, then the score when points were earned, the upload, the
// save and the menu; no points, no score notice.
TEST_F(GuiExMenu, OnlineNoticesComeInOrder) {
    match_setting.rule_flags = RULE_ONLINE;
    Init();
    struct Case {
        s32 state, score;
        std::vector<TASK_STEP> steps;
    } cases[] = {
        {MM_STATE_FULLTIME, 0, {Task_Ranking, Task_Save, Task_MainMenu}},
        {MM_STATE_FULLTIME, 12, {Task_Score, Task_Ranking, Task_Save, Task_MainMenu}},
        {13, 0, {Task_Dropout, Task_Ranking, Task_Save, Task_MainMenu}},
        {13, 12, {Task_Dropout, Task_Score, Task_Ranking, Task_Save, Task_MainMenu}},
    };
    for (const Case& c : cases) {
        match_mgr.state = c.state;
        match_setting.ranking_score = c.score;
        match_gui_exhibition_menu_start();
        EXPECT_EQ(stack(), c.steps) << c.state << " " << c.score;
    }
}

// The score notice stays on screen for the seconds of the game parameter word at byte 0x1df0 (the
// sample's word 1916, 5 seconds) unless a button closes it.
TEST_F(GuiExMenu, TheScoreNoticeStaysItsParameterTime) {
    match_setting.rule_flags = RULE_ONLINE;
    param(0x1df0 / 4, 5);
    Init();
    match_mgr.state = MM_STATE_FULLTIME;
    match_setting.ranking_score = 40;
    match_gui_exhibition_menu_start();
    ASSERT_EQ(top(), Task_Score);
    frame();
    EXPECT_EQ(mpWork->current, mpWork->score) << "the notice is the popup on screen";
    int f = 1;
    while (top() == Task_Score && f < 2000) frame(), f++;
    EXPECT_GE(f * klvwk.frame_step, 5 * 1920) << "frames the notice stood: " << f;
    EXPECT_LE(f * klvwk.frame_step, 5 * 1920 + 2 * klvwk.frame_step) << "frames the notice stood: " << f;
    EXPECT_EQ(top(), Task_Ranking);
}

// A failed upload shows its notice, then the save and the menu follow.
TEST_F(GuiExMenu, AFailedRankingShowsItsNoticeThenSaves) {
    match_setting.rule_flags = RULE_ONLINE;
    Init();
    match_mgr.state = MM_STATE_FULLTIME;
    match_setting.ranking_score = 0;
    wifi_standin().ranking = {1, 1, -1};
    match_gui_exhibition_menu_start();
    for (int k = 0; k < 3; k++) frame();
    EXPECT_EQ(top(), Task_RankingError);
    frame();
    decide(0);
    EXPECT_EQ(stack(), (std::vector<TASK_STEP>{Task_Save, Task_MainMenu}));
}

// The score notice formats the points into its text with the first %d only; other conversions are
// copied as they stand, and a long text is cut at the item's 256 bytes.
TEST(GuiExMenuText, TheScoreIsFormattedSafely) {
    struct Case {
        std::string format;
        std::string out;
    } cases[] = {
        {"%d points", "120 points"},
        {"+%d (%d)", "+120 (%d)"},
        {"%s%n%d", "%s%n120"},
        {"100%% %d", "100% 120"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[256];
        FormatScore(out, sizeof out, c.format.c_str(), 120);
        EXPECT_EQ(std::string(out), c.out) << c.format;
    }
    const std::string longText(400, 'a');
    char out[256];
    FormatScore(out, sizeof out, (longText + "%d").c_str(), 7);
    EXPECT_EQ(std::string(out), std::string(255, 'a'));
}

}  // namespace
