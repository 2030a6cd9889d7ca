// The title bar from the sample disc: its in, loop and out steps, hiding early, a forced loop
// hidden on the bar's own layer, and the callback's title picture or flat plate.
#include <gtest/gtest.h>

#include "app/task.h"
#include "ui/TitleBar.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

// Starts the bar on top of the menu kit and stops it before the kit goes down. The tests drive it
// with frame() and watch the player's three slots: 0 slides in, 1 loops, 2 slides out.
class TitleBarTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        TitleBar_Init();
        // A failed assertion here skips the test body, which dereferences the work without
        // checking.
        ASSERT_NE(TITLEBAR::GetWork(), nullptr);
    }
    void TearDown() override {
        TitleBar_Term();
        MenuKitTest::TearDown();
    }
    static const CSprAnim& player() { return *TITLEBAR::GetWork()->pSprAnim; }
    static void frame() {
        klvResetOT();
        TitleBar_Exec();
        TitleBar_Draw();
    }
};

TEST_F(TitleBarTest, HidingDuringTheInAnimationDoesNothing) {
    // The position given here reaches the loop slot unchanged, as the checks on slot 1 show.
    TitleBar_Start(7, 40, 24);
    EXPECT_EQ(TITLEBAR::GetWork()->nOT, 3842);
    frame();
    EXPECT_NE(player().SlotFlags(0), 0u);
    TitleBar_Hide(false);
    // The bar counts as displayed only from its loop on, so this is 0 while it is still sliding
    // in.
    EXPECT_EQ(TitleBar_IsDisp(), 0);
    int f = 0;
    while (!TitleBar_IsDisp() && f < 60) frame(), f++;
    EXPECT_LT(f, 30) << "it goes on to its loop";
    EXPECT_NE(player().SlotFlags(1), 0u);
    EXPECT_EQ(player().pstPlay[1].lX, 40);
    EXPECT_EQ(player().pstPlay[1].lY, 24);
    TitleBar_Hide(false);
    EXPECT_NE(player().SlotFlags(2), 0u) << "now it slides out";
    f = 0;
    while (TitleBar_IsDisp() && f < 60) frame(), f++;
    EXPECT_LT(f, 30);
    // hidden at once
    TitleBar_Start(7, 0, 0);
    // Thirty frames are enough to be in the loop, since the first part needed fewer.
    for (int i = 0; i < 30; i++) frame();
    TitleBar_Hide(true);
    EXPECT_EQ(TitleBar_IsDisp(), 0);
    // An immediate hide skips the slide out: no slot is left playing and the task is emptied.
    for (int s = 0; s < 3; s++) EXPECT_EQ(player().SlotFlags(s), 0u);
    EXPECT_TRUE(TITLEBAR::GetWork()->pTask->IsEmpty());
}

TEST_F(TitleBarTest, AForcedLoopHidesOnTheBarsOwnLayer) {
    TitleBar_Start(7, 0, 0);
    while (!TitleBar_IsDisp()) frame();
    // Layer 100 applies to the loop alone. The slide out goes back to 3842, the layer in nOT.
    TitleBar_SetLoop(100);
    EXPECT_EQ(player().pstPlay[1].lOT, 100);
    EXPECT_EQ(player().SlotFlags(0), 0u);
    TitleBar_Hide(false);
    EXPECT_NE(player().SlotFlags(2), 0u);
    EXPECT_EQ(player().pstPlay[2].lOT, 3842);
}

TEST_F(TitleBarTest, TheCallbackShowsTheTitlePictureOrAFlatPlate) {
    TITLEBAR::CSetCallback cb;
    PRIM_SPR p{};
    // Four corners in 1/16 pixel, from (10, 20) to (110, 50). The callback rewrites them as a
    // position and a size, so pos[1] becomes 1760 - 160 = 1600 by 800 - 320 = 480.
    const s16 corners[4][2] = {{160, 320}, {160, 800}, {1760, 800}, {1760, 320}};
    // The callback changes the primitive in place, so each case needs a fresh one.
    auto part = [&] {
        p = PRIM_SPR{};
        p.attr = 0x1E1;
        p.col = 0x80808080u;
        for (int i = 0; i < 4; i++) p.pos[i][0] = corners[i][0], p.pos[i][1] = corners[i][1];
    };
    part();
    cb.nTex = 30;  // an empty slot
    EXPECT_EQ(cb.CallbackFunction(nullptr, nullptr, 160, 320, 1.0f, &p), 0);
    EXPECT_EQ(p.tex, -1);
    // The flat plate halves the three lower colour bytes and keeps the top one.
    EXPECT_EQ(p.col, 0x80404040u);
    EXPECT_EQ(p.attr, 0x60u);
    EXPECT_EQ(p.pos[1][0], 1600) << "the part's own size";
    EXPECT_EQ(p.pos[1][1], 480);
    part();
    cb.nTex = 7;  // the window skin, 256 x 256
    cb.CallbackFunction(nullptr, nullptr, 160, 320, 1.0f, &p);
    EXPECT_EQ(p.tex, 7);
    EXPECT_EQ(p.pos[0][0], 160);
    // With a picture the size comes from the texture and not from the part.
    EXPECT_EQ(p.pos[1][0], 256 * 16);
    EXPECT_EQ(p.uv[0][0], 16);
    // One texel is trimmed on each side: the cell starts at 1 and is 256 - 2 = 254 wide.
    EXPECT_EQ(p.uv[1][0], 254 * 16);
    EXPECT_EQ(p.col, 0x80808080u) << "the part's colour";
}

}  // namespace
