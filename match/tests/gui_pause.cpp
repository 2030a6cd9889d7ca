// The pause menu with scripted pads: its choices by program, mode and connection, the pause press
// it ignores at first, a cancel, what it stops and gives back, and the online pause's own closing.
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "app/task.h"
#include "library/klv_eff.h"
#include "match/gui_pause.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/tests/gui_testing.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

namespace {

using namespace PAUSEMN;

constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u32 WIFI_PAUSE = 0x10;
constexpr u32 PAD_PAUSE = 0x2000;
constexpr u32 RULE_ONLINE = 0x400;

class GuiPause : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        HELPBAR::InitWithoutData();
        cur_maph = 3;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u), app_wk.user_contype[u] = 0;
        klvwk.flag |= KLV_FLAG_30FPS;
        klvwk.disp_ctrl = KLV_DISP_NOWLOADING;
        GUI::g_Work.captureSprite.col = 0x80404040u;
    }
    void TearDown() override {
        mpWork = nullptr;
        mpTask = nullptr;
        klvwk.pause_b = 0;
        app_wk.wifi_flag = 0;
        klvwk.disp_ctrl = 0;
        wifi_standin_reset();
        HelpBar_Term();
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = klvwk.pad[n].repeat = 0;
        cur_maph = cur_mapl = -1;
        GuiTest::TearDown();
    }
    void build() {
        static WORK w;
        w = WORK{};
        mpWork = &w;
        InitMenus();
    }
    std::vector<int> items() {
        cPopup p{};
        p.alloc(4, 0x1017);
        AddItems(&p);
        std::vector<int> v;
        for (int i = 0; i < p.nItems; i++) v.push_back(p.pItems[i].nId);
        return v;
    }
    // One drawn frame while paused; the capture is taken at once.
    void frame(u32 press = 0, int user = 0) {
        klvwk.pad[user].pressed = press;
        GUI::g_Work.captured = 1;
        Exec();
        klvwk.pad[user].pressed = 0;
        klvResetOT();
    }
    TASK_STEP top() const { return mpTask->IsEmpty() ? nullptr : mpTask->entries[mpTask->top].step; }
    // Frames until the main step runs its menu, at most n.
    void until_open(int n = 60) {
        for (int k = 0; k < n && (top() != pause_Loop || mpWork->menu->sPhase != cPopup::PHASE_OPEN); k++) frame();
        ASSERT_EQ(top(), pause_Loop);
    }
    bool paused() const { return (klvwk.pause_b & PAUSE_B_MENU) != 0; }
};

// The choices after resume (2): guide (3) offline; then by mode the abandon (4), main menu (5),
// room or caravan (6) or give-up (7) questions.
TEST_F(GuiPause, TheChoicesFollowTheProgramModeAndConnection) {
    struct Case {
        int maph, mode;
        u32 wifi, rule;
        std::vector<int> ids;
    } cases[] = {
        {3, 1, 0, 0, {2, 3, 4, 5}},           // exhibition
        {3, 0, 0, 0, {2, 3, 4, 5}},
        {3, 2, 0, 0, {2, 3, 5}},              // tournament
        {3, 5, 0, 0, {2, 3, 6}},              // rally
        {3, 7, 0, 0, {2, 3, 6}},              // caravan
        {3, 4, 0, 0, {2, 3, 6}},              // club room
        {3, 3, 0, 0, {2, 3, 5}},
        {3, 1, 0x3, 0, {2, 7}},               // online: no guide, the give-up question
        {3, 1, 0, RULE_ONLINE, {2, 7}},
        {3, 2, 0x3, 0, {2, 5}},               // except tournaments, rallies and the caravan
        {3, 5, 0, RULE_ONLINE, {2, 6}},
        {3, 7, 0x3, 0, {2, 6}},
        {491, 1, 0, 0, {2, 4, 5}},            // the shoot-out
        {491, 5, 0, 0, {2, 6}},
        {491, 4, 0, 0, {2, 6}},
        {491, 7, 0, 0, {2, 6}},
        {491, 2, 0, 0, {2, 5}},
    };
    for (const Case& c : cases) {
        cur_maph = c.maph;
        match_setting.game_mode = s16(c.mode);
        app_wk.wifi_flag = c.wifi;
        match_setting.rule_flags = u16(c.rule);
        EXPECT_EQ(items(), c.ids) << "program " << c.maph << " mode " << c.mode << " wifi " << c.wifi << " rule "
                                  << c.rule;
    }
}

// Offline: the capture runs before the menu, the pause press is ignored for 60 frames and then
// closes the menu; the closing gives back the display word, the 30 fps bit and the picture's colour,
// and only then clears the pause.
TEST_F(GuiPause, ThePausePressClosesOnlyAfterSixtyFrames) {
    match_setting.game_mode = 1;
    build();
    match_gui_pause_start(0);
    EXPECT_TRUE(paused());
    EXPECT_EQ(top(), Task_Capture) << "the capture pops before the menu's step runs";
    GUI::g_Work.captured = 0;
    Exec();
    EXPECT_EQ(top(), Task_Capture);
    until_open();
    EXPECT_EQ(klvwk.disp_ctrl, 0u);
    EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);
    EXPECT_EQ(GUI::g_Work.captureSprite.col, 0x80808080u);
    for (int k = 0; k < 30; k++) frame(PAD_PAUSE);
    EXPECT_EQ(top(), pause_Loop) << "the press in the first 60 frames does nothing";
    for (int k = 0; k < 30; k++) frame();
    frame(PAD_PAUSE);
    EXPECT_NE(top(), pause_Loop);
    EXPECT_EQ(klvwk.disp_ctrl, KLV_DISP_NOWLOADING);
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS);
    EXPECT_EQ(GUI::g_Work.captureSprite.col, 0x80404040u);
    int n = 0;
    while (paused() && n < 100) frame(), n++;
    EXPECT_LT(n, 100);
    EXPECT_TRUE(mpTask->IsEmpty());
    // another user's press never closed it
}

// A cancel in the main menu resumes the match.
TEST_F(GuiPause, ACancelResumes) {
    match_setting.game_mode = 1;
    build();
    match_gui_pause_start(1);
    until_open();
    frame(appButtonMask(BTN_CANCEL, wiiConGetExtension(1)), 1);
    int n = 0;
    while (paused() && n < 100) frame(), n++;
    EXPECT_LT(n, 100);
    EXPECT_TRUE(mpTask->IsEmpty());
}

// Online the match runs on under the menu (only the online pause bit), and the menu closes by
// itself at loss time, half time, full time and on an online error.
TEST_F(GuiPause, AnOnlinePauseClosesItselfWhenTheMatchMovesOn) {
    struct Case {
        const char* what;
        s32 state;
        bool error;
    } cases[] = {{"half time", MM_STATE_INTERVAL, false}, {"full time", MM_STATE_FULLTIME, false},
                 {"an online error", MM_STATE_INPLAY, true}};
    for (const Case& c : cases) {
        app_wk.wifi_flag = 0x3;
        match_setting.game_mode = 1;
        build();
        match_mgr.state = MM_STATE_INPLAY;
        match_gui_pause_start(0);
        EXPECT_FALSE(paused()) << c.what;
        EXPECT_TRUE(app_wk.wifi_flag & WIFI_PAUSE) << c.what;
        EXPECT_EQ(top(), pause_Loop) << "no capture online";
        frame();
        EXPECT_TRUE(app_wk.wifi_flag & WIFI_PAUSE) << c.what;
        match_mgr.state = c.state;
        wifi_standin().error = c.error;
        frame();
        EXPECT_FALSE(app_wk.wifi_flag & WIFI_PAUSE) << c.what;
        EXPECT_TRUE(mpTask->IsEmpty()) << c.what;
        wifi_standin().error = false;
    }
}

// The match manager's close: only while the menu runs, and never under the HOME button menu.
TEST_F(GuiPause, TheManagersCloseWaitsForTheHomeMenu) {
    match_setting.game_mode = 1;
    build();
    match_gui_pause_start(0);
    klvwk.pause_a = 0x4;
    match_gui_pause_close();
    EXPECT_TRUE(paused());
    klvwk.pause_a = 0;
    match_gui_pause_close();
    EXPECT_FALSE(paused());
}

// The controls guide asks for its three textures on its first visit of a pause only: a second
// visit reuses them, and the close gives them back.
TEST_F(GuiPause, TheGuideLoadsItsTexturesOnTheFirstVisitOnly) {
    // the room's texture queue hands out pages up to the last of the table
    if (klvsys.tex_num < TPAGE_NUM) {
        klvsys.tex_num = TPAGE_NUM;
        klvTexInit(klvMemGet(0x80000, 32, 0));
    }
    match_setting.game_mode = 1;
    build();
    match_gui_pause_start(0);
    until_open();
    const int labels[3] = {30523, 30415, 30668};
    const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0)), cancel = appButtonMask(BTN_CANCEL, wiiConGetExtension(0));
    // Chooses the guide (the second choice) and waits for its page; true when its load step ran.
    const auto visit = [&] {
        for (int k = 0; k < 4 && mpWork->menu->nCursor != 1; k++) {
            klvwk.pad[0].repeat = PAD_DOWN;
            frame(PAD_DOWN);
            klvwk.pad[0].repeat = 0;
        }
        EXPECT_EQ(mpWork->menu->nCursor, 1);
        frame(ok);
        bool loaded = false;
        for (int k = 0; k < 200 && top() != pause_GuideLoop; k++) loaded |= top() == pause_GuideTexLoad, frame();
        EXPECT_EQ(top(), pause_GuideLoop);
        return loaded;
    };
    const auto leave = [&] {
        frame(cancel);
        for (int k = 0; k < 200 && top() != pause_Loop; k++) frame();
        until_open();
    };
    EXPECT_TRUE(visit()) << "first visit";
    int pages[3];
    for (int i = 0; i < 3; i++) {
        pages[i] = mpWork->guideTex[i];
        ASSERT_GE(pages[i], 0);
        EXPECT_EQ(TEX_getFileLabel(pages[i]), labels[i]);
    }
    leave();
    // a reload would name the pages again
    for (int p : pages) TEX_PageSet(p, 0);
    EXPECT_FALSE(visit()) << "second visit";
    for (int p : pages) EXPECT_EQ(TEX_getFileLabel(p), 0);
    for (int i = 0; i < 3; i++) TEX_PageSet(pages[i], labels[i]);
    leave();
    frame(cancel);
    for (int k = 0; k < 100 && paused(); k++) frame();
    EXPECT_FALSE(paused());
    EXPECT_EQ(mpWork->guideLoaded, 0);
    for (int p : pages) EXPECT_EQ(TEX_getFileLabel(p), 0) << "given back on close";
}

// Leaving the match through a question's yes drops the main step without its end; what the pause
// took (the display word that draws the players, the picture's colour) is given back all the same,
// so the fade out never shows the pitch without its players.
TEST_F(GuiPause, LeavingTheMatchGivesBackTheDisplayWord) {
    const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
    struct Case {
        const char* what;
        int cursor;  // the choice in the main menu: resume, guide, abort, main menu
        TASK_STEP ask, leave;
        cPopup* WORK::*popup;
    } cases[] = {{"abort", 2, pause_AskAbort, pause_ExecAbort, &WORK::askAbort},
                 {"main menu", 3, pause_AskMainMenu, pause_GotoMainMenu, &WORK::askMainMenu}};
    for (const Case& c : cases) {
        match_setting.game_mode = 1;
        build();
        match_gui_pause_start(0);
        until_open();
        ASSERT_EQ(klvwk.disp_ctrl, 0u) << c.what;
        for (int k = 0; k < 12 && mpWork->menu->nCursor != c.cursor; k++) {
            klvwk.pad[0].repeat = PAD_DOWN;
            frame(PAD_DOWN);
            klvwk.pad[0].repeat = 0;
        }
        ASSERT_EQ(mpWork->menu->nCursor, c.cursor) << c.what;
        frame(ok);
        for (int k = 0; k < 60 && (top() != c.ask || (mpWork->*c.popup)->sPhase != cPopup::PHASE_OPEN); k++) frame();
        ASSERT_EQ(top(), c.ask) << c.what;
        cPopup* q = mpWork->*c.popup;
        for (int k = 0; k < 12 && q->nCursor != 0; k++) {
            klvwk.pad[0].repeat = PAD_UP;
            frame(PAD_UP);
            klvwk.pad[0].repeat = 0;
        }
        ASSERT_EQ(q->nCursor, 0) << c.what << ": on yes";
        frame(ok);
        for (int k = 0; k < 60 && top() == c.ask; k++) frame();
        ASSERT_NE(top(), pause_Loop) << c.what << ": answered yes";
        // on to the program change, which ends the menu
        for (int k = 0; k < 100 && top() != c.leave; k++) frame();
        ASSERT_EQ(top(), c.leave) << c.what;
        EXPECT_EQ(klvwk.disp_ctrl, KLV_DISP_NOWLOADING) << c.what;
        EXPECT_EQ(GUI::g_Work.captureSprite.col, 0x80404040u) << c.what;
        klvwk.disp_ctrl = KLV_DISP_NOWLOADING;
        g_taskMCHG.Clear();
    }
}

}  // namespace
