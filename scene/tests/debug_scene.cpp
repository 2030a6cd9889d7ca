// The window test scene (1, 5): its menu, the chosen test's run and the restart button, which only
// some tests leave to the scene; the status window, special-move window, character view and
// loading-thread tests driven by the pad.
#include <atomic>

#include "app/file_res.h"
#include "app/savedata.h"
#include "clubroom/tests/mcb_hold.h"
#include "library/klv_pad.h"
#include "scene/menu_dbg.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"

namespace {

using namespace exhibitiontest;
using namespace DEB_05KIT;

class DebugScene : public ExhibitionRun {
protected:
    void TearDown() override {
        if (gpWork != nullptr) mpprg_deb_05kit(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        ExhibitionRun::TearDown();
    }
    void step(u32 pad = 0) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pad;
        klvwk.frame_count++;
        mpprg_deb_05kit(MAPPRG_EXEC);
        mpprg_deb_05kit(MAPPRG_DRAW);
        sink.Frame();
    }
    void press(u32 pad) {
        step(pad);
        step();
    }
    // The scene started and menu item `item` (1-6) chosen; the test runs.
    void open(int item) {
        programs.clear();
        mpprg_deb_05kit(MAPPRG_DATASET);
        mpprg_deb_05kit(MAPPRG_TOPLOOP);
        step();
        step();
        for (int i = 0; i < 60; i++) step();  // the menu opens
        for (int k = 1; k < item; k++) press(PAD_DOWN);
        step(A);
        for (int i = 0; i < 40 && gpWork->mode.lMode != 3; i++) step();
        ASSERT_EQ(gpWork->mode.lMode, 3);
        ASSERT_EQ(gpWork->test, item - 1);
    }
    template <class T> T* test() { return reinterpret_cast<T*>(gpWork->area); }
    bool restarted() const { return !programs.empty() && programs.last().h == 1 && programs.last().l == 5; }
    void close() {
        mpprg_deb_05kit(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }
};

// Item k of the menu (1-6) chosen with the pad: test k - 1 starts; the restart button brings the
// menu back for tests 0, 3 and 4 only.
TEST_F(DebugScene, MenuStartsTheChosenTestAndTheRestartButtonIsLeftToSomeTests) {
    const struct {
        int item;
        bool restarts;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, true}, {5, true}, {6, false}};
    for (const auto& c : cases) {
        open(c.item);
        for (int i = 0; i < 3; i++) step(0x20);
        EXPECT_EQ(restarted(), c.restarts) << "item " << c.item;
        close();
    }
}

// The status window shows one page per player of the saved team; R1 and L1 turn the pages round,
// A lends the parameter under the cursor a temporary item (its letter one higher), Y registers the
// pages afresh without it, and the restart button goes back to the menu.
TEST_F(DebugScene, StatusWindowPagesTheSavedTeamAndUsesItems) {
    const int ids[] = {10, 11, 12};
    for (int i = 0; i < 3; i++) g_Savedata_Usr.team.member[i].player = u32(ids[i]);
    open(1);
    STATUS_TEST* t = test<STATUS_TEST>();
    ASSERT_EQ(t->win.pageCount, 3);
    ASSERT_NE(t->win.page(), nullptr);
    EXPECT_EQ(t->win.page()->playerId, ids[0]);
    auto turn = [&](u32 pad) {
        press(pad);
        for (int i = 0; i < 20; i++) step();
        return t->win.page() != nullptr ? t->win.page()->playerId : -1;
    };
    EXPECT_EQ(turn(PAD_R), ids[1]);
    EXPECT_EQ(turn(PAD_L), ids[0]);
    EXPECT_EQ(turn(PAD_L), ids[2]) << "back from the first page to the last";
    EXPECT_EQ(turn(PAD_R), ids[0]);

    press(PAD_DOWN);  // parameter 1
    press(PAD_A);
    EXPECT_EQ(t->win.shownRank(1), t->win.GetRank(1) + 1);
    EXPECT_EQ(t->win.shownRank(0), t->win.GetRank(0)) << "only the parameter under the cursor";
    press(PAD_Y);
    ASSERT_EQ(t->win.pageCount, 3) << "registered afresh, not added";
    EXPECT_EQ(t->win.shownRank(1), t->win.GetRank(1));

    step(0x20);
    EXPECT_TRUE(restarted());
    close();
    EXPECT_EQ(gpWork, nullptr);
}

// The special-move window waits closed with a page per listed player: A opens it, B (while closed)
// switches full and compact, and the restart button is the test's own.
TEST_F(DebugScene, SpecialMoveWindowOpensAndSwitchesItsType) {
    open(2);
    HISSATSU_TEST* t = test<HISSATSU_TEST>();
    EXPECT_EQ(t->pages, int(std::size(kHissatsuPlayers)));
    EXPECT_EQ(t->win.pageCount, t->pages);
    EXPECT_FALSE(t->win.isOpen());
    press(B);
    EXPECT_EQ(t->type, stHissatsuWazaWindow::TYPE_MULTI);
    EXPECT_EQ(t->win.winType, stHissatsuWazaWindow::TYPE_MULTI);
    EXPECT_EQ(t->win.pageCount, t->pages) << "the pages again, not added";
    press(A);
    for (int i = 0; i < 40; i++) step();
    EXPECT_TRUE(t->win.isOpen());
    EXPECT_FALSE(restarted());
    close();
}

// The character view: decide closes it; a decide before the close has ended does nothing; once
// closed, decide opens it again on other data; the restart button goes back to the menu.
TEST_F(DebugScene, CharacterViewClosesAndReopensOnOtherData) {
    open(4);
    CHARVIEW_TEST* t = test<CHARVIEW_TEST>();
    for (int i = 0; i < 40; i++) step();
    EXPECT_EQ(t->win.ctrl->getAnm(), stCharViewWindow::ANM_SHOWN);
    const int player = t->win.playerId, team = t->win.teamId;
    press(A);
    EXPECT_EQ(t->win.ctrl->getAnm(), stCharViewWindow::ANM_CLOSE);
    press(A);
    EXPECT_EQ(t->win.playerId, player) << "still closing";
    for (int i = 0; i < 40 && !t->win.isCloseEnd(); i++) step();
    ASSERT_TRUE(t->win.isCloseEnd());
    press(A);
    EXPECT_EQ(t->win.ctrl->getAnm(), stCharViewWindow::ANM_OPEN);
    EXPECT_NE(t->win.playerId, player);
    EXPECT_NE(t->win.teamId, team);
    step(0x20);
    EXPECT_TRUE(restarted());
}

// The loading thread: each press queues a texture load on the room's resource thread and starts
// it; the load lands in its page. A press while the thread runs releases it: the running item
// ends, the items after it never run and the thread has ended when the press returns.
TEST_F(DebugScene, LoadingThreadLoadsOnAPressAndAPressWhileRunningReleasesIt) {
    open(5);
    ASYNC_TEST* t = test<ASYNC_TEST>();
    for (int n = 1; n <= 2; n++) {
        press(PAD_A);
        EXPECT_EQ(t->count, n);
        while (ClubroomThread::isExec()) OSSleepMicroseconds(100);
        EXPECT_EQ(TEX_getFileLabel(t->page[n - 1]), kAsyncLabel) << "the load's page";
    }

    const s32 page = t->page[2];
    ClubroomThread::initialize();
    {
        clubroomtest::McbHold hold;
        const ClubroomThreadLoadItem block{ClubroomThreadLoadItem::KIND_MCB, 0x3F0000, 0};
        const ClubroomThreadLoadItem load{ClubroomThreadLoadItem::KIND_TEX, kAsyncLabel, page};
        ASSERT_EQ(ClubroomThread::entryItem(&block), 0);
        ASSERT_EQ(ClubroomThread::entryItem(&load), 1);
        ClubroomThread::start(false);
        ASSERT_TRUE(ClubroomThread::isExec());
        press(PAD_A);
    }
    EXPECT_FALSE(ClubroomThread::isExec());
    EXPECT_NE(TEX_getFileLabel(page), kAsyncLabel) << "skipped after the release";
    EXPECT_EQ(t->count, 2) << "the press released, it did not start another";
    EXPECT_EQ(ClubroomThread::getInstance()->count, 0);
    step(0x20);
    EXPECT_TRUE(restarted());
    close();
}

}  // namespace
