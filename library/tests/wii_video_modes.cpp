// The video mode chosen from the console's settings: 16:9, 480p and PAL 60 Hz (EURGB60), beside
// the NTSC and PAL 50 Hz modes of the frame-loop tests.
#include <gtest/gtest.h>

#include <cstring>

#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/host/options.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_host.h"

namespace {

// Sets the console options and TV format for each row of a table, runs klvInitGrp and compares
// what it leaves in klvsys and klvwk with the row. Screen origins are checked as offsets from a
// stock render mode, not as absolute numbers. The heap is set up once for the suite, so each pass
// ends by giving back the frame buffers and the FIFO. A second test goes through the same cycle to
// check the vertical filter.
struct Mode {
    const char* what;
    u32 tv;
    bool wide, prog;
    // expected
    s8 group;
    u32 modeBits;
    const GXRenderModeObj* base;
    s16 xOffset;  // added to the base mode's horizontal origin
    s8 units;     // units per frame
    f32 aspect;
    s16 w2d;
};

class VideoModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(klvInitMem(), 1);
        VIInit();
    }
    void TearDown() override {
        // The host options are global and would carry over into the next test.
        hostOptions().wide = false;
        hostOptions().progressive = false;
    }
    // Gives back what klvInitGrp took, so that every mode can start from the same heap.
    static void release() {
        klvMemFree(FrameBuffer[1]);
        klvMemFree(FrameBuffer[0]);
        klvMemFree(klvsys.fifo);
    }
};

TEST_F(VideoModes, WideProgressiveAndPal60) {
    // In the last row the PAL setting keeps its own mode bit 0x2 and 39 units per frame, yet its
    // base is the same 60 Hz progressive mode as for EURGB60.
    const Mode modes[] = {
        {"NTSC 16:9", VI_NTSC, true, false, 0, 0, &GXNtsc480IntDf, -22, 32, 16.0f / 9.0f, 852},
        {"NTSC 480p", VI_NTSC, false, true, 0, 0, &GXNtsc480Prog, -22, 32, 640.0f / 480.0f, 640},
        {"EURGB60", VI_EURGB60, false, false, 1, 0x4, &GXEurgb60Hz480Int, -18, 32, 640.0f / 480.0f, 640},
        {"EURGB60 480p 16:9", VI_EURGB60, true, true, 1, 0x4, &GXEurgb60Hz480Prog, -18, 32, 16.0f / 9.0f, 852},
        {"PAL 50 Hz 480p", VI_PAL, false, true, 1, 0x2, &GXEurgb60Hz480Prog, -18, 39, 640.0f / 480.0f, 640},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.what);
        hostOptions().wide = m.wide;
        hostOptions().progressive = m.prog;
        VIHostSetTvFormat(m.tv);
        // Cleared on each pass, or the 0x4 of a EURGB60 row could still be set when the PAL row
        // expects 0x2 alone. The units also restart from 32, the value that the PAL row expects to
        // see changed.
        klvwk.mode = 0;
        klvwk.units_per_frame = 32;
        ASSERT_EQ(klvInitGrp(), 1);
        EXPECT_EQ(klvsys.wide, m.wide ? 1 : 0);
        EXPECT_EQ(klvsys.prog, m.prog ? 1 : 0);
        EXPECT_EQ(klvsys.tv_group, m.group);
        EXPECT_EQ(klvwk.mode & 0x6u, m.modeBits);
        EXPECT_EQ(klvwk.units_per_frame, m.units);
        EXPECT_FLOAT_EQ(klvwk.aspect, m.aspect);
        EXPECT_EQ(klvwk.w2d, m.w2d);
        EXPECT_EQ(klvwk.h2d, 480);
        // Every mode but PAL 50 Hz interlaced draws 456 lines and shows the same 456.
        const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
        ASSERT_NE(rm, nullptr);
        EXPECT_EQ(rm->viTVmode, m.base->viTVmode);
        EXPECT_EQ(rm->fbWidth, 640);
        EXPECT_EQ(rm->efbHeight, 456);
        EXPECT_EQ(rm->xfbHeight, 456);
        EXPECT_EQ(rm->viWidth, 688);
        EXPECT_EQ(rm->viHeight, 456);
        EXPECT_EQ(rm->viXOrigin, m.base->viXOrigin + m.xOffset);
        EXPECT_EQ(rm->viYOrigin, m.base->viYOrigin + 16);
        EXPECT_EQ(klvwk.vid_x, rm->viXOrigin);
        EXPECT_EQ(klvwk.vid_y, rm->viYOrigin);
        EXPECT_EQ(klvwk.scr_w, 640);
        EXPECT_EQ(klvwk.scr_h, 456);
        EXPECT_EQ(klvsys.pal_lines, 0);
        // 456 drawn lines copied to 456 shown lines need no vertical stretch, hence 1.
        EXPECT_FLOAT_EQ(klvsys.copy_yscale, 1.0f);
        // The video interface shows the mode: progressive scan for 480p.
        EXPECT_EQ(VIGetScanMode(), m.prog ? u32(VI_PROGRESSIVE) : u32(VI_INTERLACE));
        release();
    }
}

TEST_F(VideoModes, ProgressiveFilterOnlyInNtsc480p) {
    // Both sets of weights add up to 64, the filter's unit gain, so they change the sharpness and
    // not the brightness.
    const u8 blur[7] = {4, 6, 12, 20, 12, 6, 4}, sharp[7] = {0, 0, 21, 22, 21, 0, 0};
    for (bool prog : {true, false}) {
        hostOptions().progressive = prog;
        VIHostSetTvFormat(VI_NTSC);
        klvwk.mode = 0;
        ASSERT_EQ(klvInitGrp(), 1);
        GXRenderModeObj* rm = static_cast<GXRenderModeObj*>(klvsys.rmode);
        // A copy is needed because rm points at the live mode, whose filter the calls change in
        // place. In the interlaced pass both calls must leave it equal to this copy.
        u8 before[7];
        std::memcpy(before, rm->vfilter, 7);
        wiiSetProgFilter(true);
        EXPECT_EQ(std::memcmp(rm->vfilter, prog ? blur : before, 7), 0) << prog;
        wiiSetProgFilter(false);
        EXPECT_EQ(std::memcmp(rm->vfilter, prog ? sharp : before, 7), 0) << prog;
        release();
    }
}

}  // namespace
