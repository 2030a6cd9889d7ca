// The info bar from the sample disc: a text that fits drawn once and centred, the format's prefix,
// a clear overridden within 15 frames, the ticker's start and speed, and pictures of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/InfoBar.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

std::vector<PRIM_SPR>* g_glyphs = nullptr;

class InfoBarTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        klvwk.deb_x = 33;
        InfoBar_Init();
        ASSERT_NE(INFOBAR::GetWork(), nullptr);
    }
    void TearDown() override {
        InfoBar_Term();
        zen_sprt_capture = nullptr;
        MenuKitTest::TearDown();
    }
    static const INFOBAR::WORK& w() { return *INFOBAR::GetWork(); }
    static void frames(int n) {
        for (int i = 0; i < n; i++) InfoBar_Exec();
    }
    // Frames until the pending text is taken.
    static int until_taken() {
        int n = 0;
        while (w().nNextId != -1 && n < 200) InfoBar_Exec(), n++;
        return n;
    }
    static std::string text() {
        char t[640];
        INFOBAR::BuildText(t, sizeof t);
        return t;
    }
    // The glyph sprites one draw queues.
    static std::vector<PRIM_SPR> glyphs() {
        std::vector<PRIM_SPR> v;
        g_glyphs = &v;
        zen_sprt_capture = [](const PRIM_SPR& s) { g_glyphs->push_back(s); };
        klvResetOT();
        InfoBar_Draw();
        zen_sprt_capture = nullptr;
        return v;
    }
};

TEST_F(InfoBarTest, ATextThatFitsIsDrawnOnceAndCentred) {
    InfoBar_setString(2530, 7, -1);
    EXPECT_EQ(InfoBar_getString(), 2530) << "the new id at once";
    until_taken();
    EXPECT_EQ(w().nCurArg, 7);
    frames(30);
    EXPECT_EQ(w().fTextAlpha, 1.0f);
    const std::vector<PRIM_SPR> g = glyphs();
    ASSERT_FALSE(g.empty());
    // one copy: as many glyphs as the text has, the first where a centred text starts
    std::vector<PRIM_SPR> one;
    g_glyphs = &one;
    zen_sprt_capture = [](const PRIM_SPR& s) { g_glyphs->push_back(s); };
    const std::string t = text();
    const int width = disp_zenf(t.c_str(), ZEN_MEASURE_X, 404 * 16, 750);
    disp_zenf(t.c_str(), (852 * 16 - width) / 2, 404 * 16, 750);
    zen_sprt_capture = nullptr;
    ASSERT_EQ(g.size(), one.size());
    EXPECT_EQ(g[0].pos[0][0], one[0].pos[0][0]);
    frames(200);
    EXPECT_EQ(glyphs()[0].pos[0][0], one[0].pos[0][0]) << "it never scrolls";
}

TEST_F(InfoBarTest, TheFormatPrefixesItsControlString) {
    InfoBar_setString(5, 0, -1);
    InfoBar_setFormat(2);
    until_taken();
    EXPECT_EQ(text(), std::string("#r5#Q0#Re3") + MESSGet(0, 4) + MESSGet(1, 5));
    InfoBar_setFormat(2);  // before the text: the text drops it
    InfoBar_setString(5, 0, -1);
    frames(20);
    until_taken();
    EXPECT_EQ(text(), std::string("#r5#Q0#Re3") + MESSGet(1, 5));
}

TEST_F(InfoBarTest, AClearOverriddenWithinFifteenFramesKeepsTheBar) {
    InfoBar_setString(2530, 0, -1);
    until_taken();
    frames(30);
    InfoBar_setString(0, 0, -1);
    frames(5);
    EXPECT_EQ(w().mode.lMode, INFOBAR::MODE_OUT);
    InfoBar_setString(2531, 0, -1);
    for (int i = 0; i < 60; i++) {
        InfoBar_Exec();
        ASSERT_EQ(w().fBarAlpha, 1.0f) << i;
    }
    EXPECT_EQ(w().nCurId, 2531);
    // a clear left alone takes the text, then the bar away
    InfoBar_setString(0, 0, -1);
    int n = 0;
    while (w().fBarAlpha > 0.0f && n < 100) InfoBar_Exec(), n++;
    EXPECT_GT(n, 15);
    frames(5);
    EXPECT_LE(w().nCurId, 0) << "no text left";
    EXPECT_EQ(w().fBarAlpha, 0.0f);
    glyphs();
    EXPECT_TRUE(packets(3842).empty()) << "nothing drawn";
}

TEST_F(InfoBarTest, TheTickerStartsAfterSixtyFramesAtTwoPixelsAFrame) {
    InfoBar_setString(744, 0, -1);
    until_taken();
    frames(61);
    EXPECT_EQ(w().fPosX[0], 0.0f);
    EXPECT_EQ(w().fPosX[1], 866.0f);
    frames(10);
    EXPECT_EQ(w().fPosX[0], -20.0f);
    EXPECT_EQ(w().fPosX[1], 846.0f);
    // a copy past -866 comes round to +866
    frames(424);
    EXPECT_EQ(w().fPosX[0], 866.0f);
}

TEST_F(InfoBarTest, Pictures) {
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        InfoBar_setString(wide ? 2531 : 691, 0, -1);
        until_taken();
        frames(90);
        klvResetOT();
        backdrop();
        InfoBar_Draw();
        EXPECT_FALSE(packets(3842).empty());
        shot(wide ? "infobar_16x9.png" : "infobar_4x3.png");
    }
}

}  // namespace
