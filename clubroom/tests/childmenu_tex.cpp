// The room's texture queue on the sample disc: pages handed out from the room's range, a label
// already held answered without a load, the queue run on its loader thread, the release.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/file.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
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

constexpr int kLabelA = 30100, kLabelB = 30101;  // two GUI pages of the sample disc

class ChildMenuTex : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!disctest::startFiles(TPAGE_NUM, 0x100000, 0x100000)) return;
        wiiInitMutex();
    }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(GAME_BINARY_DIR) + "/disc/UI.BIN")) << "sample disc not built";
        ChildMenu_TexInit();
    }
    void TearDown() override { ChildMenu_TexRel(); }
};

TEST_F(ChildMenuTex, EntriesTakeTheRoomsPagesAndAHeldLabelIsNotLoadedAgain) {
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(0, -1), -1);
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(-5, 300), -1);
    EXPECT_EQ(ChildMenu_TexSyncIsLoaded(), 1) << "idle";
    const int a = ChildMenu_TexSyncLoadEntry(kLabelA, -1);
    EXPECT_EQ(a, CHILDMENU_PAGE_FIRST);
    EXPECT_EQ(TEX_isUse(a), kLabelA) << "marked at once";
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelA, -1), a);
    EXPECT_EQ(ChildMenu_TexSyncLoadEntry(kLabelB, -1), CHILDMENU_PAGE_FIRST + 1);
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
    ASSERT_EQ(ChildMenu_TexSyncIsLoaded(), 1);
    EXPECT_TRUE(klvIsTexEnable(a));
    EXPECT_TRUE(klvIsTexEnable(b));
    ChildMenu_TexRel();
    for (int p : {a, b}) {
        EXPECT_FALSE(klvIsTexEnable(p)) << p;
        EXPECT_EQ(TEX_isUse(p), 0) << p;
    }
}

}  // namespace
