// Start-up and the frame loop on a PAL 50 Hz console, run headless (one start-up per process).
#include <gtest/gtest.h>
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {
int g_loops;
void hNone() {}
void hLoop1() { g_loops++; }
}  // namespace

TEST(KlvFrameLoopPal, FiftyHertzModeAndFrameStep) {
    hostOptions().headless = true;
    hostOptions().frames = 100000;
    hostOptions().tv = HOST_TV_PAL;
    hostPresentOpen();
    OSInit();
    DVDInit();
    VIInit();
    klvAppHooks = KLV_APP_HOOKS{hNone, hNone, hLoop1, hNone, hNone, hNone, hNone};
    ASSERT_EQ(klvStartUp(), 1);

    // Video mode: a 456-line EFB copied onto 528 lines.
    EXPECT_EQ(klvwk.mode & 0x6, 0x2);
    EXPECT_EQ(klvsys.tv_group, 1);
    const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->efbHeight, 456);
    EXPECT_EQ(rm->xfbHeight, 528);
    EXPECT_EQ(klvsys.pal_lines, 72);
    EXPECT_FLOAT_EQ(klvsys.copy_yscale, 456.0f / 528.0f);
    EXPECT_EQ(klvwk.scr_h, 456);

    // The first frame uses the start-up step; after that each 20 ms frame measures 38.
    EXPECT_EQ(klvwk.units_per_frame, 39);
    EXPECT_EQ(klvwk.frame_step, 39);
    EXPECT_FLOAT_EQ(klvwk.frames_f, 1.21875f);
    klvFrame();
    EXPECT_EQ(klvwk.total_steps, 39);
    for (int i = 0; i < 30; i++) {
        u32 r0 = VIGetRetraceCount();
        klvFrame();
        EXPECT_EQ(VIGetRetraceCount() - r0, 1u);
        EXPECT_EQ(klvwk.frame_step, 38) << "frame " << i;
    }
    // Two retraces a swap at 30 frames per second.
    klvwk.flag |= KLV_FLAG_30FPS;
    klvFrame();
    for (int i = 0; i < 10; i++) {
        klvFrame();
        EXPECT_EQ(klvwk.frame_step, 77) << "frame " << i;
    }
    EXPECT_EQ(g_loops, 42);
}
