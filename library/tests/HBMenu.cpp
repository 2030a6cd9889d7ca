// HOME button menu glue: opening and what it pauses, the three exits, the refusal icon's timing,
// the Classic Controller's digital cursor, and the overlay as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "library/HBMenu.h"
#include "library/tests/lib_testing.h"
#include "library/tests/snd_testing.h"
#include "library/klv_file.h"
#include "library/wii_pad.h"
#include "platform/wpad/wpad.h"
#include "platform/host/present.h"
#include "platform/wpad/wpad_host.h"

using namespace nw4r::snd;
using sndtest::ops;

namespace {

int g_softResets;
void soft_reset() { g_softResets++; }

class HomeMenu : public testing::Test {
protected:
    void SetUp() override {
        static bool once = false;
        if (!once) {
            once = true;
            libtest::start2D(16);
            sndtest::startSound();
            ASSERT_EQ(HBMenu_InitData(), 1);
        }
        sndtest::quiet();
        WPADHostReset();
        wiiPadResetState();
        wiiConInit();
        WPADHostState st;
        st.connected = true;
        WPADHostSetState(0, st);  // a bare Wii Remote on channel 0
        klvwk.mode = 0;
        klvwk.pause_a = 0;
        klvwk.frames_f = 1.0f;
        klvwk.disc_err = 0;
        klvwk.soft_reset_hook = soft_reset;
        wiiwk.reset_req = 0;
        WiiResetFlag = 0;
        HBMenuDisableTime = 0.0f;
        IconAction = 0;
        IconAlpha = 0.0f;
        g_softResets = 0;
        for (auto& p : klvwk.pad) p.sys_pressed = 0;
    }
    // One frame of the glue; HOME pressed on channel 0 when asked.
    static void frame(bool home = false) {
        klvwk.pad[0].sys_pressed = home ? 1 : 0;
        HBMenu_Draw();
        klvwk.pad[0].sys_pressed = 0;
    }
    // Points channel 0 at a place of the menu (menu pixels, y up) and presses A there.
    static void choose(float x, float y) {
        for (int i = 0; i < 12; i++) frame();  // the opening ignores input
        kpad[0].dpd_valid_fg = 1;
        kpad[0].pos.x = x / 304.0f;
        kpad[0].pos.y = -y / 228.0f;
        kpad[0].trig = WPAD_BUTTON_A;
        frame();
        kpad[0].trig = 0;
    }
};

// The layout is text read as a string: its block holds a zero right after the bytes read, so a
// file without a final newline is never read past its end (the sanitizer build sees a read past
// the block).
TEST_F(HomeMenu, LayoutTextEndsInsideItsBlock) {
    const char* l = static_cast<const char*>(HBInfo.layoutBuf);
    ASSERT_NE(l, nullptr);
    const char* names[10] = {"homeBtn.arc",     "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc", "homeBtn_SPA.arc",
                             "homeBtn_ITA.arc", "homeBtn_NED.arc", "homeBtn_CHN.arc", "homeBtn.arc",     "homeBtn_KOR.arc"};
    ASSERT_TRUE(HBInfo.region >= 0 && HBInfo.region < 10);
    const int n = klvSysFileSize((std::string("/HomeButton2/") + names[HBInfo.region]).c_str());
    ASSERT_GT(n, 0);
    // n is the file's length rounded up to 32 bytes, as the disc reads it: the zero follows that.
    EXPECT_EQ(l[n], 0);
}

TEST_F(HomeMenu, HomeOpensPausingMusicVoicesAndSoundThenReturns) {
    klvBgmLoad(0, sndtest::id("BGM_01"), 1000, 1);
    klvVcePlay(sndtest::id("VCE_020"), 0, 1000);
    klvVcePlay(sndtest::id("VCE_021"), 4, 1000);
    wiiSndUpdate();
    wiiSndUpdate();
    SndHostClearLog();
    frame(true);
    EXPECT_TRUE(klvwk.pause_a & 0x4);
    auto master = ops(SNDLOG_MASTER);
    ASSERT_EQ(master.size(), 1u);
    EXPECT_EQ(master[0].value, 0.0f);
    EXPECT_EQ(master[0].frames, 100);
    auto pauses = ops(SNDLOG_PAUSE);
    ASSERT_EQ(pauses.size(), 2u);  // the music and voice channel 0; channel 4 keeps playing
    EXPECT_EQ(pauses[0].soundId, u32(sndtest::id("BGM_01")));
    EXPECT_EQ(pauses[1].soundId, u32(sndtest::id("VCE_020")));
    EXPECT_EQ(HBMenuDisableTime, 0.5f);

    // HOME again closes the menu (after its opening) and resumes everything.
    for (int i = 0; i < 12; i++) frame();
    kpad[0].trig = WPAD_BUTTON_HOME;
    frame();
    kpad[0].trig = 0;
    EXPECT_FALSE(klvwk.pause_a & 0x4);
    EXPECT_EQ(ops(SNDLOG_MASTER).back().value, 1.0f);
    EXPECT_EQ(ops(SNDLOG_PAUSE).back().value, 0.0f);

    // Within half a second of closing, HOME shows the refusal icon instead.
    frame(true);
    EXPECT_FALSE(klvwk.pause_a & 0x4);
    EXPECT_EQ(IconAction, 1);
    for (int i = 0; i < 30; i++) frame();
    frame(true);
    EXPECT_TRUE(klvwk.pause_a & 0x4);
}

TEST_F(HomeMenu, TheThreeExits) {
    struct Case {
        const char* what;
        float x, y;
        s8 discErr;
        int softResets;
        u8 menuReq;
    } cases[] = {
        {"reset", 140, 10, 0, 1, 0},
        {"reset during a disc error leaves to the Wii Menu", 140, 10, 4, 0, 0x8},
        {"Wii Menu", -140, 10, 0, 0, 0x8},
    };
    for (const Case& c : cases) {
        SetUp();
        klvwk.disc_err = c.discErr;
        frame(true);
        ASSERT_TRUE(klvwk.pause_a & 0x4) << c.what;
        choose(c.x, c.y);
        EXPECT_EQ(g_softResets, c.softResets) << c.what;
        EXPECT_EQ(wiiwk.reset_req & 0x8, c.menuReq) << c.what;
        EXPECT_EQ(WiiResetFlag, c.menuReq ? 1 : 0) << c.what;
    }
    // Once leaving, the glue does nothing more.
    klvwk.pause_a = 0;
    frame(true);
    EXPECT_FALSE(klvwk.pause_a & 0x4);
}

TEST_F(HomeMenu, RefusalIconFadesInHoldsAndFadesOut) {
    klvwk.mode = 0x20;
    frame(true);
    EXPECT_FALSE(klvwk.pause_a & 0x4);
    struct Case {
        int frames;  // 60 a second, counted from the press
        float alpha;
        s8 action;
    } cases[] = {{15, 0.5f, 1}, {45, 1.0f, 2}, {105, 0.5f, 3}, {121, 0.0f, 0}};
    int at = 1;
    for (const Case& c : cases) {
        for (; at < c.frames; at++) frame();
        EXPECT_NEAR(IconAlpha, c.alpha, 0.05f) << c.frames;
        EXPECT_EQ(IconAction, c.action) << c.frames;
    }
    // A press while shown keeps it a second longer; with bit 0x40 nothing shows.
    frame(true);
    for (int i = 0; i < 40; i++) frame();
    EXPECT_EQ(IconAction, 2);
    frame(true);
    for (int i = 0; i < 40; i++) frame();
    EXPECT_EQ(IconAction, 2);
    IconAction = 0;
    klvwk.mode = 0x20 | 0x40;
    frame(true);
    EXPECT_EQ(IconAction, 0);
}

TEST_F(HomeMenu, ClassicDPadMovesTheCursor) {
    const float s = 1.0f / 28.444445f, d = 0.7071f * s;
    struct Case {
        u32 buttons;
        int moved;
        float dx, dy;
    } cases[] = {
        {WPAD_CL_BUTTON_UP, 1, 0, -s},
        {WPAD_CL_BUTTON_RIGHT, 1, s, 0},
        {WPAD_CL_BUTTON_DOWN | WPAD_CL_BUTTON_LEFT, 1, -d, d},
        {WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_DOWN, 0, 0, 0},
        {WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_LEFT | WPAD_CL_BUTTON_RIGHT, 0, 0, 0},
        {WPAD_CL_BUTTON_A, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vec2 p{0.5f, 0.5f};
        EXPECT_EQ(calcDigitalCursorPos(c.buttons, &p), c.moved) << c.buttons;
        EXPECT_NEAR(p.x, 0.5f + c.dx, 1e-6f);
        EXPECT_NEAR(p.y, 0.5f + c.dy, 1e-6f);
    }
    Vec2 edge{0.99f, -0.99f};
    calcDigitalCursorPos(WPAD_CL_BUTTON_UP | WPAD_CL_BUTTON_RIGHT, &edge);
    EXPECT_EQ(edge.x, 1.0f);  // 4:3
    EXPECT_EQ(edge.y, -1.0f);
}

TEST_F(HomeMenu, OverlayDrawsItsPanelButtonsAndCursor) {
    frame(true);
    for (int i = 0; i < 12; i++) frame();
    kpad[0].dpd_valid_fg = 1;
    kpad[0].pos.x = 140.0f / 304.0f;  // over the reset choice
    kpad[0].pos.y = 0.0f;
    klvBeforeRender();
    frame();
    EXPECT_EQ(HBMHostHover(0), 2);
    int w, h;
    klvDoneRender();
    GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
    w = rm->fbWidth, h = rm->xfbHeight;
    std::vector<u8> rgb(size_t(w) * h * 3);
    GXHostXfbToRGB(FrameBuffer[FrameBufferNo], w, h, rgb.data());
    auto px = [&](int x, int y) { return rgb.data() + (size_t(y) * w + x) * 3; };
    // The lit reset button is bluer than the plain Wii Menu button on the other side.
    const u8* lit = px(320 + 140 - 90, 228 - 10 + 40);
    const u8* plain = px(320 - 140 - 90, 228 - 10 + 40);
    EXPECT_GT(lit[2], plain[2] + 20);
    if (const char* out = std::getenv("HBM_SHOT")) hostWritePng(out, rgb.data(), u32(w), u32(h));
    kpad[0].trig = WPAD_BUTTON_HOME;
    frame();
    kpad[0].trig = 0;
}

}  // namespace
