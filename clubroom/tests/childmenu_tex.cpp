// The room's resource loading thread on the sample disc: pages handed out from the room's range, a
// label already held answered without a load, the queue run on its thread, the HOME button refused
// while it runs, a release mid-queue, the queue's limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/appli.h"
#include "app/file.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/tests/mcb_hold.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "library/tests/lib_testing.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace NSClubroomMenu;

// Label kLabelA doubles as the mark on a page: TEX_isUse answers the label holding the page, and 0
// for a free one.
constexpr int kLabelA = 30100, kLabelB = 30101;  // two GUI pages of the sample disc

// Every test starts from ChildMenu_TexInit and ends with ChildMenu_TexRel, so neither queued loads
// nor held pages pass from one test to the next. The disc files and the mutexes are set up once
// for the whole suite.
class ChildMenuTex : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!disctest::startFiles(TPAGE_NUM, 0x100000, 0x100000)) return;
        wiiInitMutex();
    }
    void SetUp() override {
        // A fatal failure here skips ChildMenu_TexInit and the test body, but TearDown still runs.
        ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/UI.BIN")) << "sample disc not built";
        ChildMenu_TexInit();
    }
    void TearDown() override { ChildMenu_TexRel(); }
};

TEST_F(ChildMenuTex, EntriesTakeTheRoomsPagesAndAHeldLabelIsNotLoadedAgain) {
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(0, -1), -1);
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(-5, 300), -1);
    EXPECT_EQ(ChildMenu_TexSyncIsLoaded(), 1) << "idle";
    // A page of -1 leaves the choice to the room, which hands out the first free page from
    // CHILDMENU_PAGE_FIRST on.
    const int a = ChildMenu_TexSyncLoadEntry(kLabelA, -1);
    EXPECT_EQ(a, CHILDMENU_PAGE_FIRST);
    EXPECT_EQ(TEX_isUse(a), kLabelA) << "marked at once";
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelA, -1), a);
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelB, -1), CHILDMENU_PAGE_FIRST + 1);
    // kLabelB already stands on the room's second page, yet naming a page outright wins over that:
    // the held page is answered when the caller passes -1.
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelB, 350), 350) << "a page of the caller's";
    EXPECT_FALSE(klvIsTexEnable(a)) << "nothing loads before the start";
}

TEST_F(ChildMenuTex, TheThreadLoadsTheQueueAndTheReleaseFreesThePages) {
    const int a = ChildMenu_TexSyncLoadEntry(kLabelA, -1);
    ChildMenu_SyncLoadMcbEntry(0x3F0000);
    const int b = ChildMenu_TexSyncLoadEntry(kLabelB, -1);
    ChildMenu_TexSyncLoadStart();
    // The retrace wait lets the loader thread run.
    for (int i = 0; i < 5000 && ChildMenu_TexSyncIsLoaded() == 0; i++) OSSleepMicroseconds(1000);
    // The loop gives up after 5000 waits of 1000 microseconds, about five seconds, so a stuck
    // loader fails here instead of hanging the run.
    ASSERT_EQ(ChildMenu_TexSyncIsLoaded(), 1);
    EXPECT_TRUE(klvIsTexEnable(a));
    EXPECT_TRUE(klvIsTexEnable(b));
    // TearDown releases once more, so a second release with nothing left must do no harm.
    ChildMenu_TexRel();
    for (int p : {a, b}) {
        EXPECT_FALSE(klvIsTexEnable(p)) << p;
        EXPECT_EQ(TEX_isUse(p), 0) << p;
    }
}

// The edges of the queue, one case a row: what an entry or free answers and whether it queued.
TEST_F(ChildMenuTex, EntryAndFreeEdges) {
    TEX_PageSet(285, kLabelA);  // a page below the room's range, held by another screen
    struct Case {
        const char* what;
        int label, page;
        int want;  // page answered (-2: the page holding kLabelA)
        int queued;
    } const cases[] = {
        {"label 0", 0, -1, -1, 0},
        {"negative label", -3, 290, -1, 0},
        {"a loaded label answers its page", kLabelA, -1, 285, 0},
        {"a new label takes the first free page", kLabelB, -1, CHILDMENU_PAGE_FIRST, 1},
    };
    // The rows run in order on one queue, so the count is compared before and after each. The last
    // row still gets the first page because the rows above it queued nothing.
    for (const Case& c : cases) {
        const int before = ClubroomThread::getInstance()->count;
        EXPECT_EQ(ChildMenu_TexSyncLoadEntry(c.label, c.page), c.want) << c.what;
        EXPECT_EQ(ClubroomThread::getInstance()->count - before, c.queued) << c.what;
    }
    ChildMenu_TexFree(285);
    EXPECT_EQ(TEX_isUse(285), kLabelA) << "below the room's range: left alone";
    ChildMenu_TexFree(CHILDMENU_PAGE_FIRST);
    EXPECT_EQ(TEX_isUse(CHILDMENU_PAGE_FIRST), 0);
    // ChildMenu_TexFree has just left this page alone, so the mark set at the start is cleared by
    // the general call. While it stands, a request for kLabelA is answered with 285.
    TEXFree(285);
}

TEST_F(ChildMenuTex, AnEmptyQueueStartsNoThreadAndTheQueueHoldsOneHundredTwentyEight) {
    ChildMenu_TexSyncLoadStart();
    EXPECT_FALSE(ClubroomThread::isExec());
    EXPECT_EQ(NSClubroomResThread::isCanUseHomeButton_BstLoadThread(), 1);
    // Each entry answers its index in the queue. The same block is entered every time, so equal
    // block entries are not merged.
    for (int i = 0; i < ClubroomThread::ITEM_MAX; i++) ASSERT_EQ(ChildMenu_SyncLoadMcbEntry(0x3F0000), i);
    EXPECT_EQ(ChildMenu_SyncLoadMcbEntry(0x3F0000), -1) << "the 129th";
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelA, -1), -1) << "no room for a page either";
    EXPECT_EQ(TEX_isUse(CHILDMENU_PAGE_FIRST), 0) << "a refused entry keeps no page";
    ClubroomThread::initialize();
}

TEST_F(ChildMenuTex, TheHomeMenuWaitsForTheQueueAndAReleaseDropsTheRest) {
    // app_wk is shared by the whole program, so the flag word is saved here and put back at the
    // end.
    const u32 flag = app_wk.flag;
    app_wk.flag |= APPF_HOME_OK;
    const int home = IsPossibleHBMenu();
    EXPECT_EQ(home, 1) << "the HOME menu may open before the start";
    {
        // The hold must exist before the start. It keeps the block switch at the head of the queue
        // from ending, so the page behind it stays unloaded while the checks run.
        clubroomtest::McbHold hold;
        ChildMenu_SyncLoadMcbEntry(0x3F0000);
        const int a = ChildMenu_TexSyncLoadEntry(kLabelA, -1);
        ChildMenu_TexSyncLoadStart();
        EXPECT_EQ(ChildMenu_TexSyncIsLoaded(), 0);
        EXPECT_EQ(IsPossibleHBMenu(), 0) << "refused while the queue runs";
        EXPECT_EQ(NSClubroomResThread::isCanUseHomeButton_BstLoadThread(), 0);
        // This must come before the wait, which has no limit of its own: with the switch still
        // held the loop would not end.
        hold.letGo();
        while (ChildMenu_TexSyncIsLoaded() == 0) OSSleepMicroseconds(100);
        EXPECT_TRUE(klvIsTexEnable(a));
    }
    EXPECT_EQ(IsPossibleHBMenu(), home) << "as before once the queue ends";
    EXPECT_EQ(NSClubroomResThread::isCanUseHomeButton_BstLoadThread(), 1);

    // The second half needs an empty queue and free pages again.
    ChildMenu_TexRel();
    ChildMenu_TexInit();
    {
        clubroomtest::McbHold hold;
        ChildMenu_SyncLoadMcbEntry(0x3F0000);
        const int b = ChildMenu_TexSyncLoadEntry(kLabelB, -1);
        ChildMenu_TexSyncLoadStart();
        ChildMenu_TexRel();  // asks the worker to stop; the hold lets the block switch end
        // Here 1 means that the queue is idle, not that its pages were loaded, as the next check
        // shows.
        EXPECT_EQ(ChildMenu_TexSyncIsLoaded(), 1);
        EXPECT_FALSE(klvIsTexEnable(b)) << "dropped after the current item";
        EXPECT_EQ(ClubroomThread::getInstance()->count, 0);
        EXPECT_EQ(NSClubroomResThread::isCanUseHomeButton_BstLoadThread(), 1);
    }
    app_wk.flag = flag;
}

}  // namespace
