// The pointer cursors from the sample disc: moving with the pad and its clamp, a lost controller,
// rectangle tests, the rollover highlight, and disable / recover.
#include <gtest/gtest.h>

#include "ui/MenuCsrPointer.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;

class PointerTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        klvwk.deb_x = 33;
        klvwk.deb_y = 10;
        MenuCsrPointer_Init(false);
        ASSERT_TRUE(MenuCsrPointer_IsExec());
    }
    void TearDown() override {
        app_wk.user_pad[0] = 0;
        MenuCsrPointer_Term();
        MenuKitTest::TearDown();
    }
    static void frames(int n, u32 held) {
        for (int f = 0; f < n; f++) {
            klvwk.pad[0].held = held;
            MenuCsrPointer_Exec();
        }
        klvwk.pad[0].held = 0;
    }
    static const MENUCSRPOINTER::USER& user(int u) { return MENUCSRPOINTER::GetWork()->user[u]; }
    static int x(int u) {
        int v = 0;
        MenuCsrPointer_GetCsr(u, &v, nullptr);
        return v;
    }
};

TEST_F(PointerTest, HeldLeftMovesSixPixelsAFrameAndStopsAtTheMargin) {
    MenuCsrPointer_Start(0, 300, 200, 200);
    EXPECT_EQ(MenuCsrPointer_GetOT(0), 300);
    frames(10, PAD_LEFT);
    EXPECT_EQ(x(0), 140);
    frames(40, PAD_LEFT);
    EXPECT_EQ(x(0), 33);
    // diagonal input is normalised; the stick replaces the pad
    MenuCsrPointer_SetCsr(0, 400, 200);
    frames(1, PAD_RIGHT | PAD_DOWN);
    EXPECT_EQ(user(0).nX, 400 * 16 + int(0.70710677f * 96.0f));
    // on a 4:3 screen the start moves into the narrow picture
    wiiSetWideMode(0);
    MenuCsrPointer_Start(1, 300, 200, 100);
    EXPECT_EQ(x(1), 94);
    frames(60, PAD_RIGHT);  // user 1's pad is slot 1: nothing held
    EXPECT_EQ(x(1), 94);
}

TEST_F(PointerTest, InnerToRect) {
    MenuCsrPointer_Start(0, 300, 0, 0);
    struct Case {
        int x, y, w, h, want;
    };
    for (const Case& c : {Case{100, 150, 0, 0, 1}, Case{99, 150, 0, 0, 0}, Case{200, 100, 0, 0, 1},
                          Case{201, 100, 0, 0, 0}, Case{90, 150, 10, 0, 1}, Case{89, 150, 10, 0, 0},
                          Case{150, 151, 0, 0, 0}, Case{150, 90, 0, 10, 1}}) {
        MenuCsrPointer_SetCsr(0, c.x, c.y);
        EXPECT_EQ(MenuCsrPointer_GetInnerToRect(0, 100, 100, 200, 150, c.w, c.h), c.want) << c.x << "," << c.y;
    }
    // on 4:3 the cursor's screen position is moved back into the layout space
    wiiSetWideMode(0);
    MenuCsrPointer_SetCsr(0, 0, 150);
    cRect r{100, 100, 200, 150};
    EXPECT_EQ(MenuCsrPointer_GetInnerToRect(0, r, nullptr), 1);
}

TEST_F(PointerTest, ALostControllerDimsAndFreezesUntilItReturns) {
    MenuCsrPointer_Start(0, 300, 200, 200);
    frames(3, 0);
    app_wk.user_pad[0] = -1;
    frames(1, 0);
    EXPECT_EQ(user(0).nState, -1);
    const SSA_PLAYSLOT& loop = user(0).pSprAnim->pstPlay[1];
    EXPECT_EQ(loop.fAlpha, 0.5f);
    EXPECT_NE(loop.ulFlags & SSA_PAUSE, 0u);
    const s32 t = loop.lTime;
    frames(5, 0);
    EXPECT_EQ(loop.lTime, t) << "frozen";
    app_wk.user_pad[0] = 0;
    frames(1, PAD_LEFT);
    EXPECT_EQ(user(0).nState, -1) << "back only when no direction is held";
    frames(1, 0);
    EXPECT_EQ(user(0).nState, 1);
    EXPECT_EQ(loop.fAlpha, 1.0f);
    EXPECT_EQ(loop.ulFlags & SSA_PAUSE, 0u);
}

TEST_F(PointerTest, TheRolloverIsDrawnOnlyInsideThePicture) {
    MenuCsrPointer_Start(0, 300, 200, 200);
    frames(1, 0);
    for (int rx : {851, 852}) {
        MenuCsrPointer_SetRollover(0, 500, rx, 100);
        klvResetOT();
        MenuCsrPointer_Draw();
        klvSetSprtMend();
        EXPECT_EQ(packets(500).size(), rx == 851 ? 1u : 0u) << rx;
    }
    MenuCsrPointer_SetRollover(0, 500, 300, 100);
    MenuCsrPointer_ResRollover(0);
    klvResetOT();
    MenuCsrPointer_Draw();
    EXPECT_TRUE(packets(500).empty());
    EXPECT_FALSE(packets(300).empty()) << "the cursor itself";
}

// Every screen puts the highlight on a face cell's corner (the icon set's 48 x 48 cell, entry 0, with
// its plate, entry 1): the frame drawn there rings that one cell, never its neighbour on a 56 pitch.
TEST_F(PointerTest, TheRolloverFramesOneFaceCell) {
    const STRUC_LAYOUT* l = MENUCSRPOINTER::GetWork()->pLayout;
    ASSERT_NE(l, nullptr);
    const int cell = l[0].dw, plateX = l[1].x, plate = l[1].dw;
    ASSERT_EQ(cell, 48);
    MenuCsrPointer_Start(0, 300, 200, 200);
    frames(1, 0);
    MenuCsrPointer_SetRollover(0, 500, 300, 100);
    klvResetOT();
    MenuCsrPointer_Draw();
    klvSetSprtMend();
    const std::vector<OT_TAG*> p = packets(500);
    ASSERT_EQ(p.size(), 1u);
    const ENTRY_INFO* e = klvPtr<ENTRY_INFO>(p[0]->payload);
    ASSERT_EQ(e->count, 1);
    const ENTRY_PRM* s = klvPtr<ENTRY_PRM>(e->prm);
    const float x0 = s->xy[0][0], y0 = s->xy[0][1], x1 = s->xy[2][0], y1 = s->xy[2][1];
    // round the cell at (300, 100) and its plate, a few pixels either side of the plate at most
    EXPECT_LE(x0, 300 + plateX);
    EXPECT_GE(x1, 300 + plateX + plate);
    EXPECT_LE(y0, 100 + plateX);
    EXPECT_GE(y1, 100 + plateX + plate);
    EXPECT_LE(x1 - x0, plate + 4) << "one cell wide";
    EXPECT_LE(y1 - y0, plate + 4);
    EXPECT_NEAR((x0 + x1) / 2, 300 + cell / 2, 1.0f) << "centred on the cell";
    EXPECT_NEAR((y0 + y1) / 2, 100 + cell / 2, 1.0f);
}

TEST_F(PointerTest, DisableAndRecoverRestoreWhatWasShownAndUsed) {
    MenuCsrPointer_Start(0, 300, 200, 200);
    MenuCsrPointer_Start(1, 300, 300, 200);
    MenuCsrPointer_Show(1, false);
    MenuCsrPointer_Use(1, false);
    MenuCsrPointer_DisableAllUser();
    EXPECT_FALSE(MenuCsrPointer_IsShow(0));
    EXPECT_EQ(user(0).bOff, 1);
    frames(5, PAD_LEFT);
    EXPECT_EQ(x(0), 200) << "input ignored";
    MenuCsrPointer_RecoverAllUser();
    EXPECT_TRUE(MenuCsrPointer_IsShow(0));
    EXPECT_EQ(user(0).bOff, 0);
    EXPECT_FALSE(MenuCsrPointer_IsShow(1)) << "it was hidden before";
    EXPECT_EQ(user(1).bOff, 1) << "and not in use";
    // sides
    MenuCsrPointer_SetSide(0, 0);
    MenuCsrPointer_HideSide(0, true);
    EXPECT_TRUE(MenuCsrPointer_IsHide(0));
    klvResetOT();
    MenuCsrPointer_Draw();
    EXPECT_TRUE(packets(300).empty());
    MenuCsrPointer_HideSide(0, false);
    MenuCsrPointer_Gray(0, true);
    EXPECT_EQ(user(0).pSprAnim->pstPlay[1].fAlpha, 0.5f);
    MenuCsrPointer_EndAllUser();
    EXPECT_EQ(user(0).nState, 0);
}

}  // namespace
