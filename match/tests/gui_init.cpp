// The match GUI's boot-time creation and per-match loads on the sample disc: every cut table and
// layout holds the rows the GUI reads, the resident pages stay, the match pages and the capture page
// go with the clean-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/file.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "match/gui.h"
#include "match/tests/gui_testing.h"
#include "match/gui_phase.h"
#include "match/gui_score.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "ui/SprAnim.h"

namespace {

using GuiInit = guitest::DiscGuiTest;

TEST_F(GuiInit, TheBootLoadsEveryTableAndTheResidentPages) {
    const GUI_WORK& w = GUI::g_Work;
    for (KLV_TEXCUT* t : {w.cutFace, w.cutEmblem, w.cutA, w.cutGoal, w.cutAwake, w.cutResult, w.cutB, w.cutCutin,
                          w.cutParts, w.cutButtons})
        EXPECT_NE(t, nullptr);
    EXPECT_NE(w.layout, nullptr);
    EXPECT_NE(w.layout2, nullptr);
    for (int p : {12, 13, 14, 15, 16, 17, 18, 19, 20}) EXPECT_TRUE(klvIsTexEnable(p)) << p;
    // The score board and the clock come from their layout cells, on the main page.
    ASSERT_NE(GUI_SCORE::mpWork, nullptr);
    ASSERT_NE(GUI_PHASE::mpWork, nullptr);
    EXPECT_EQ(GUI_SCORE::mpWork[0].pos[0][0], s16(w.layout[2].x));
    EXPECT_EQ(GUI_PHASE::mpWork[5].pos[0][1], s16(w.layout[14].y));
    EXPECT_EQ(GUI_SCORE::mpWork[0].tex, 12);
    EXPECT_EQ(GUI_PHASE::mpWork[0].layer, 0x1004);
    EXPECT_EQ(w.emblemSprites[1].tex, 81);
    EXPECT_EQ(w.emblemSprites[1].layer, 0x1005);
    EXPECT_EQ(w.effectPlayer.SSA_getTexturePage(0), 28);
}

TEST_F(GuiInit, AMatchLoadsItsPagesAndTheCleanUpFreesThemWithTheCapture) {
    klvwk.w2d = 852;
    klvwk.scr_w = 640;
    klvwk.scr_h = 456;
    match_gui_texload();
    for (int p : {21, 23, 24, 25, 26, 27, 28, 29, 30, 31}) EXPECT_TRUE(klvIsTexEnable(p)) << p;
    const PRIM_SPR& s = GUI::g_Work.captureSprite;
    EXPECT_EQ(s.col, 0x80404040u);
    EXPECT_EQ(s.attr, 0x20u);
    EXPECT_EQ(s.tex, 5);
    EXPECT_EQ(s.layer, 0xffd);
    EXPECT_EQ(s.pos[1][0], 852);
    EXPECT_EQ(s.pos[1][1], 480);
    EXPECT_EQ(s.uv[1][0], 640 * 16);
    EXPECT_EQ(s.uv[1][1], 456 * 16);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_HELP_TASK);
    match_gui_term(false);
    for (int p : {21, 28, 31}) EXPECT_FALSE(klvIsTexEnable(p)) << p;
    for (int p : {12, 20}) EXPECT_TRUE(klvIsTexEnable(p)) << p;
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_HELP_TASK);
}

}  // namespace
