// On-screen debug output drawn through the GPU: the debug text with the built-in font, the timed
// error line, the fatal error's screen, the frame's rate line and the frame-rate bar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/klv_main.h"
#include "library/klv_pspr.h"
#include "library/tests/lib_testing.h"
#include "library/wii_debug.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/vi/vi.h"

namespace {

struct Frame {
    int w = 0, h = 0;
    std::vector<u8> rgb;
    u32 at(int x, int y) const {
        const u8* p = &rgb[(size_t(y) * w + x) * 3];
        return u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
    }
    bool ink(int x, int y) const { return (at(x, y) & 0xFF) > 0x60; }  // bright: white text
    // Bright pixels inside [x0, x1) x [y0, y1).
    int inkIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); y++)
            for (int x = std::max(0, x0); x < std::min(w, x1); x++) n += ink(x, y);
        return n;
    }
};

class DebugText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The fatal error's screen swaps buffers, which waits for the retrace.
        hostOptions().headless = true;
        hostOptions().frames = 100000;
        hostPresentOpen();
        OSInit();
        VIInit();
        libtest::start2D(32);
    }
    void SetUp() override {
        trace_ = hostOptions().trace;
        hostOptions().trace = true;  // debug output on, as in a debug build
        klvwk.flag |= KLV_FLAG_DEBTEXT;
        klvwk.flag &= ~(KLV_FLAG_RATEBAR | KLV_FLAG_NO_RATEBAR);
        klvsys.deb_font_tex = 0;
        klvsys.deb_text_layer = 4122;
        klvwk.deb_x = 28;
        klvwk.deb_y = 10;
        klvwk.clear_col = 0;
        errdisp_cnt = 0;
        bprintf_clr();
        klvResetOT();
        GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    }
    void TearDown() override {
        hostOptions().trace = trace_;
        klvwk.flag &= ~KLV_FLAG_DEBTEXT;
    }
    static Frame render() {
        Frame f;
        f.rgb = libtest::renderRGB(f.w, f.h);
        klvResetOT();
        return f;
    }
    static Frame text(const char* s) {
        bprintf("%s", s);
        klvBprintOut();
        Frame f = render();
        if (const char* dump = std::getenv("DEBUG_TEXT_PNG")) hostWritePng(dump, f.rgb.data(), f.w, f.h);
        return f;
    }
    bool trace_ = false;
};

// The text origin (28, 10) at 105 % on the 456-line screen: (29.4, 10.5) pixels; a glyph is
// 6.3 pixels wide, a line 13.65 pixels high.
constexpr int kX = 29, kY = 10;

}  // namespace

TEST_F(DebugText, TextIsDrawnWithTheBuiltInFont) {
    ASSERT_EQ(klvwk.scr_h, 456);
    const Frame f = text("HELLO, WORLD 0123");
    const int right = kX + int(17 * 6.3) + 2;
    EXPECT_GT(f.inkIn(kX, kY, right, kY + 14), 150);
    // Nothing outside the line.
    EXPECT_EQ(f.inkIn(0, 0, f.w, kY - 1), 0);
    EXPECT_EQ(f.inkIn(0, kY + 15, f.w, f.h), 0);
    EXPECT_EQ(f.inkIn(right + 1, 0, f.w, f.h), 0);
    // The slot holds the font now; the text buffer is emptied after drawing.
    EXPECT_TRUE(klvIsTexEnable(0));
    EXPECT_EQ(textbuff_top, 0);
}

TEST_F(DebugText, EachCharacterShowsItsOwnGlyph) {
    // A bar is tall and thin, a dash wide and flat; a space draws nothing but moves on.
    struct {
        const char* s;
        int minRows, maxRows, minCols, maxCols;
    } cases[] = {{"|", 8, 14, 1, 2}, {"-", 1, 2, 3, 7}, {"_", 1, 2, 4, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        const Frame f = text(c.s);
        int rows = 0, cols = 0;
        for (int y = kY - 1; y < kY + 16; y++) rows += f.inkIn(kX - 1, y, kX + 8, y + 1) > 0;
        for (int x = kX - 1; x < kX + 8; x++) cols += f.inkIn(x, kY - 1, x + 1, kY + 16) > 0;
        EXPECT_GE(rows, c.minRows);
        EXPECT_LE(rows, c.maxRows);
        EXPECT_GE(cols, c.minCols);
        EXPECT_LE(cols, c.maxCols);
    }
    // "A B": the space advances 4 pixels, so B starts past 6.3 + 4 pixels.
    const Frame f = text("A B");
    EXPECT_GT(f.inkIn(kX, kY, kX + 6, kY + 14), 5);
    EXPECT_EQ(f.inkIn(kX + 7, kY, kX + 10, kY + 14), 0);
    EXPECT_GT(f.inkIn(kX + 10, kY, kX + 17, kY + 14), 5);
}

TEST_F(DebugText, LinesBreakAtNewlinesAndTheRateBarLowersTheText) {
    Frame f = text("AAAA\nBBBB");
    EXPECT_GT(f.inkIn(kX, kY, kX + 26, kY + 13), 20);
    EXPECT_GT(f.inkIn(kX, kY + 14, kX + 26, kY + 27), 20);
    // With the rate bar the text starts 8 + 6 rows lower.
    klvwk.flag |= KLV_FLAG_RATEBAR;
    f = text("AAAA");
    klvwk.flag &= ~KLV_FLAG_RATEBAR;
    EXPECT_EQ(f.inkIn(kX, kY - 1, kX + 26, kY + 12), 0);
    EXPECT_GT(f.inkIn(kX, kY + 13, kX + 26, kY + 27), 20);
}

TEST_F(DebugText, TheErrorLineShowsAndBlinks) {
    eprintf("DISC %d", 4);
    Frame f = text("");  // 9,600 - 32 keeps bit 0x100: shown
    EXPECT_GT(f.inkIn(kX, kY, kX + 40, kY + 14), 20);
    errdisp_cnt = 0x200 + 32;  // after this frame's 32 units bit 0x100 is clear: hidden
    f = text("");
    EXPECT_EQ(f.inkIn(0, 0, f.w, f.h), 0);
    errdisp_cnt = 0;
}

TEST_F(DebugText, FatalErrorScreenShowsItsMessage) {
    // The dark red is the copy's clear, so it shows from the second frame on.
    wiiErrDispFrame("FATAL: NO MEMORY");
    wiiErrDispFrame("FATAL: NO MEMORY");
    int W = 0, H = 0;
    GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
    W = rm->fbWidth, H = rm->xfbHeight;
    Frame f;
    f.w = W, f.h = H;
    f.rgb.resize(size_t(W) * H * 3);
    // The frame just shown is the one before the swap.
    GXHostXfbToRGB(FrameBuffer[FrameBufferNo ^ 1], W, H, f.rgb.data());
    const u32 red = f.at(W - 10, H - 10);
    EXPECT_GT(int(red >> 16), 0xC0);
    EXPECT_LT(int((red >> 8) & 0xFF), 0x20);
    int white = 0;
    for (int y = kY; y < kY + 14; y++)
        for (int x = kX; x < kX + 100; x++) {
            u32 p = f.at(x, y);
            white += ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0x80;  // green and blue: not the red ground
        }
    EXPECT_GT(white, 40);
    klvwk.clear_col = 0;
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    render();  // its copy clears the frame to black again
}

TEST_F(DebugText, RateLineOfTheFrame) {
    const KLV_APP_HOOKS keep = klvAppHooks;
    klvAppHooks = KLV_APP_HOOKS{};
    klvwk.frames_raw_f = 2.0f;  // 30 frames a second
    klvwk.frame_step = 64;
    const s32 count = klvwk.frame_count, steps = klvwk.total_steps;
    klvLoop1();
    EXPECT_EQ(std::string(textbuff).substr(0, 2), "v:");
    char expect[96];
    std::snprintf(expect, sizeof expect, "(30.0fps:%d), %d, 0\n", count + 1, steps + 64);
    EXPECT_NE(std::string(textbuff).find(expect), std::string::npos) << textbuff;
    bprintf_clr();
    klvwk.flag &= ~KLV_FLAG_DEBTEXT;
    klvLoop1();
    EXPECT_EQ(textbuff_top, 0);
    klvAppHooks = keep;
}

TEST_F(DebugText, RateBarShowsTheFrameLength) {
    struct {
        f32 frames;
        int len;   // pixels of the bar
        u32 col;   // its colour, as drawn
    } cases[] = {{1.0f, 64, 0x00FF00}, {1.5f, 96, 0xFFFF00}, {2.5f, 160, 0xFF0000}, {9.0f, 256, 0xFF0000}};
    klvwk.units_per_frame = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        klvwk.frames_raw_f = c.frames;
        draw_ratebar();
        const Frame f = render();
        auto near = [](u32 a, u32 b) {
            for (int sh : {0, 8, 16})
                if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > 12) return false;
            return true;
        };
        const int y = kY + 4;
        EXPECT_TRUE(near(f.at(kX + 2, y), c.col)) << std::hex << f.at(kX + 2, y);
        EXPECT_TRUE(near(f.at(kX + c.len - 3, y), c.col)) << std::hex << f.at(kX + c.len - 3, y);
        if (c.len < 256) {
            EXPECT_FALSE(near(f.at(kX + c.len + 3, y), c.col));
        }
        EXPECT_TRUE(near(f.at(kX + 2, kY + 12), 0));  // 8 rows high
    }
}
