// The ending through the program scheduler on the sample disc: entered at (2, 8), the staff roll
// runs to its end into the photo room (2, 23), whose script runs to its end and leaves for the
// growth results with an autosave asked for (no item 25).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/data.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "scene/Photo.h"
#include "scene/StaffRoll.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "ui/SprAnim.h"
#include "platform/testing/test_tree.h"

namespace {

// An empty program, so that mapprg is not null when the first change is asked for; TearDown knows
// it by its address and sends it no cleanup.
void neighbour(int) {}

class EndingRun : public ::testing::Test {
protected:
    // The boot is done once per process. A failed boot returns before `booted` is set, so a later
    // set-up of the suite tries it again.
    static void SetUpTestSuite() {
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
        wiiInitMutex();
        booted = true;
    }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        // A blank save, so the route after the photo room does not hang on what an earlier test
        // left there.
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        match_setting.game_mode = 1;
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        wiiSetWideMode(1);
        // The current place is set to something other than (2, 8), with `neighbour` standing in as
        // its program.
        cur_maph = 2, cur_mapl = 7, last_maph = 2, last_mapl = 21;
        mapprg = neighbour;
    }
    void TearDown() override {
        // A test that stopped at a failed assertion leaves its program running; it is cleaned up
        // here, while `log` and `sink` still exist.
        if (mapprg != nullptr && mapprg != neighbour) mapprg(MAPPRG_CLEANUP);
        mapprg = nullptr;
        g_taskMCHG.Clear();
        app_wk.flag = 0;
    }
    // One frame. The change task goes first and may replace or clear mapprg, so the pointer and
    // the suspend flag are tested afresh before both the step and the draw.
    void tick() {
        klvwk.frame_count++;
        g_taskMCHG.Update();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_EXEC);
        appFadeExec();
        // Comes before the draw, so the sprites queued by MAPPRG_DRAW are still there for `shot`
        // when tick returns.
        sink.Frame();
        if (mapprg != nullptr && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_DRAW);
        // the loader threads' time (a frame here is far shorter than the console's)
        if (MCHGIsExec() || !NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) OSSleepMilliseconds(1);
    }
    // Returns the frames played before `cond` held: 0 if it holds already, `max` if only after the
    // last frame, -1 if never. A condition that is always false thus plays exactly `max` frames.
    int until(const std::function<bool()>& cond, int max) {
        for (int i = 0; i < max; i++) {
            if (cond()) return i;
            tick();
        }
        return cond() ? max : -1;
    }
    void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    fronttest::ProgramLog log;
    fronttest::FrameSink sink;
};

TEST_F(EndingRun, TheStaffRollLeadsIntoThePhotoRoomAndOn) {
    MCHGSet(2, 8, 15);
    ASSERT_GE(until([] { return mapprg == mpprg_staffroll && !MCHGIsExec(); }, 3000), 0);
    ASSERT_NE(gpStaffRollWork, nullptr);
    ASSERT_EQ(gpStaffRollWork->strip_num, 4) << "the sample disc's credits";
    // pictures for a person to look at: a strip passing, then the card standing
    ASSERT_EQ(until([] { return false; }, 1500), -1);
    shot("staff_roll.png");
    // strip_num is 4, so index 4 is the entry after the credits' strips: the card.
    ASSERT_GE(until([] { return gpStaffRollWork->strip[4].y <= 2304; }, 12000), 0);
    shot("staff_roll_card.png");
    // The first logged change is the entry to (2, 8), the second the roll's own exit. `roll`
    // counts frames from the card's picture, so 240 is four seconds at 60 a second.
    const int roll = until([this] { return log.changes().size() >= 2; }, 20000);
    ASSERT_GE(roll, 0) << "the roll did not end";
    EXPECT_GE(roll, 240) << "the card stands four seconds at least";
    EXPECT_EQ(log.last(), (fronttest::ProgramChange{2, 23, 10}));
    // A logged change does not show that the program runs yet, so the wait is for mapprg and for
    // the change task to finish.
    ASSERT_GE(until([] { return mapprg == mpprg_photo && !MCHGIsExec(); }, 3000), 0);
    EXPECT_EQ(gpStaffRollWork, nullptr) << "cleaned up";
    ASSERT_GE(until([this] { return log.changes().size() >= 3; }, 3000), 0) << "the script did not end";
    EXPECT_EQ(log.last(), (fronttest::ProgramChange{2, 24, 15}));
    // The whole route is compared, since last() alone would miss an extra change in between.
    EXPECT_EQ(log.str(), "(2,8)(2,23)(2,24)");
}

}  // namespace
