// The menu background from the sample disc: each variant's texture table (free pages left empty),
// the base and looping pattern, and the band that waits for the fade and then half a second.
#include <gtest/gtest.h>

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "library/klv_tex.h"
#include "ui/MenuBG.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

// Plays the menu background and reads the result from its work, its sprite player's slots and the
// packets queued per layer. MenuBG_Init creates the work and binds textures, MenuBG_TopLoop starts
// the base and pattern, and the bands are started by tasks or direct calls, with MenuBG_Exec
// advancing them. An Init over existing work changes nothing, so a test must call MenuBG_Term
// before trying another variant. player() needs live work, between Init and Term.
class MenuBGTest : public MenuKitTest {
protected:
    void TearDown() override {
        // Also reached when the test has already ended the background, so it has to work with no
        // work present.
        MenuBG_Term();
        // A test that stops early may leave its fade running.
        appFadeCancel();
        MenuKitTest::TearDown();
    }
    static const CSprAnim& player() { return *MENUBG::GetWork()->pSprAnim; }
    // Empties the layers first, so packets() afterwards shows the last frame alone.
    static void frame() {
        klvResetOT();
        MenuBG_Exec();
        MenuBG_Draw();
    }
};

TEST_F(MenuBGTest, EachVariantBindsItsPagesAndLeavesFreeOnesEmpty) {
    struct Case {
        s8 variant;
        int base, glow;  // labels on indexes 0 and 4
        bool spares;     // indexes 11 to 14 hold pictures
    };
    for (const Case c : {Case{1, 30109, 30113, false}, Case{0, 30108, 30112, true}, Case{2, 30109, 30499, false}}) {
        SCOPED_TRACE(int(c.variant));
        MenuBG_Init(c.variant);
        ASSERT_NE(MENUBG::GetWork(), nullptr);
        const CSprAnim& a = player();
        EXPECT_EQ(a.SSA_getTextureMax(), 15);
        // Two kinds of empty are told apart here: these indexes have no page at all, while a free
        // page among 11 to 14 has a valid number but no picture.
        for (int i : {1, 6, 7, 8}) EXPECT_EQ(a.SSA_getTexturePage(i), -1) << "index " << i << " is unbound";
        const int base = a.SSA_getTexturePage(0), glow = a.SSA_getTexturePage(4);
        EXPECT_EQ(TEX_getFileLabel(base), c.base);
        EXPECT_EQ(TEX_getFileLabel(glow), c.glow);
        EXPECT_TRUE(klvIsTexEnable(base));
        for (int i : {0, 2, 3, 4, 5, 9, 10}) {
            EXPECT_GE(a.SSA_getTexturePage(i), 158);
            EXPECT_LT(a.SSA_getTexturePage(i), 422);
        }
        EXPECT_EQ(TEX_getFileLabel(a.SSA_getTexturePage(2)), 30110) << "a page of its own range, not the help bar's";
        for (int i = 11; i <= 14; i++) {
            const int page = a.SSA_getTexturePage(i);
            EXPECT_GE(page, 158) << "index " << i;
            EXPECT_LT(page, 422);
            if (c.spares) {
                EXPECT_NE(TEX_getFileLabel(page), 0) << "index " << i;
            } else {
                EXPECT_EQ(TEX_getFileLabel(page), 0) << "index " << i << " is a free page";
                EXPECT_FALSE(klvIsTexEnable(page)) << "index " << i << " has nothing loaded";
                EXPECT_EQ(a.SSA_getFileLabel(i), 0);
            }
        }
        // Asks for a different variant on purpose, so that a second Init which took effect would
        // show in cVariant.
        MenuBG_Init(c.variant == 0 ? 1 : 0);
        EXPECT_EQ(MENUBG::GetWork()->cVariant, c.variant) << "a second Init keeps the work";
        MenuBG_Term();
        EXPECT_EQ(MENUBG::GetWork(), nullptr);
    }
}

TEST_F(MenuBGTest, TheTopLoopShowsTheBaseAndTheLoopingPatternExceptInVariantTwo) {
    MenuBG_Init(0);
    MenuBG_TopLoop();
    EXPECT_EQ(player().pstPlay[0].lOT, 2);
    EXPECT_EQ(player().pstPlay[1].lOT, 3);
    EXPECT_NE(player().SlotFlags(1) & SSA_LOOP, 0u);
    // The layers are emptied every frame, so layer 3 holds packets afterwards only if the pattern
    // is still drawing at the 300th.
    for (int f = 0; f < 300; f++) frame();
    EXPECT_FALSE(packets(2).empty()) << "the base";
    EXPECT_FALSE(packets(3).empty()) << "the pattern keeps looping";
    MenuBG_Term();
    MenuBG_Init(2);
    MenuBG_TopLoop();
    frame();
    EXPECT_FALSE(packets(2).empty());
    EXPECT_TRUE(packets(3).empty()) << "the base only";
    EXPECT_EQ(player().SlotFlags(1), 0u);
}

TEST_F(MenuBGTest, TheBandStartsHalfASecondAfterTheFadeIn) {
    MenuBG_Init(0);
    MenuBG_TopLoop();
    cTASK task;
    task.Create(8);
    appFadeIn(10);
    task.Push(MenuBG_Task_AppearOBI, &task);
    int fadeEnd = -1, bandStart = -1;
    for (int f = 0; f < 120 && bandStart < 0; f++) {
        // The fade moves before the task within a frame, so the task sees the fade's end in the
        // same frame that fadeEnd records.
        appFadeExec();
        if (fadeEnd < 0 && app_wk.fade_mode == FADE_NONE) fadeEnd = f;
        task.Update();
        MenuBG_Exec();
        if (player().SlotFlags(2) != 0) bandStart = f;
        if (fadeEnd < 0) {
            EXPECT_EQ(MENUBG::GetWork()->bObi, 0) << "frame " << f;
        }
    }
    ASSERT_GE(fadeEnd, 10);
    // With the fade over at frame 10, frames 11 to 40 pass without the band and it starts at 41.
    EXPECT_EQ(bandStart - fadeEnd, 31) << "thirty frames of waiting between";
    EXPECT_EQ(MENUBG::GetWork()->bObi, 1);
    EXPECT_EQ(player().pstPlay[2].lOT, 3841);
    // bObi is set as soon as the band starts, but this stays 0 until the band-in has finished.
    EXPECT_EQ(MenuBG_IsAppearOBI(), 0);
    int f = 0;
    while (!task.IsEmpty() && f < 60) task.Update(), MenuBG_Exec(), f++;
    EXPECT_LT(f, 30) << "the band-in step pops once the band is in";
    EXPECT_EQ(MenuBG_IsAppearOBI(), 1);
    EXPECT_NE(player().SlotFlags(2), 0u) << "and the band stays";
    // out again, as a step
    task.Push(MenuBG_Task_DisappearOBI, &task);
    task.Update();
    // The way out plays in slot 4, and slot 2 stops in the same update.
    EXPECT_EQ(player().SlotFlags(2), 0u);
    EXPECT_NE(player().SlotFlags(4), 0u);
    f = 0;
    while (!task.IsEmpty() && f < 60) task.Update(), MenuBG_Exec(), f++;
    EXPECT_LT(f, 30);
    EXPECT_EQ(MENUBG::GetWork()->bObi, 1) << "the flag stays";
    // The queue made by Create(8) is given back by hand.
    MEMFree(task.entries);
}

TEST_F(MenuBGTest, TheSecondBandPlaysOnItsOwnLayer) {
    MenuBG_Init(1);
    // 1 means that no band-in is running, not that a band is visible.
    EXPECT_EQ(MenuBG_IsAppearOBI2(), 1) << "nothing playing";
    MenuBG_AppearOBI2();
    EXPECT_EQ(MENUBG::GetWork()->bObi2, 1);
    EXPECT_EQ(player().pstPlay[5].lOT, 3840);
    EXPECT_EQ(MenuBG_IsAppearOBI2(), 0);
    for (int f = 0; f < 30; f++) frame();
    EXPECT_EQ(MenuBG_IsAppearOBI2(), 1);
    EXPECT_FALSE(packets(3840).empty()) << "kept on its last frame";
}

}  // namespace
