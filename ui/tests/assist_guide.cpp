// The assist guide from the sample disc: in, loop and out under a menu's stack, closed only by a
// user who plays on a side, with its help text, at half speed when the game runs at 30 frames.
#include <gtest/gtest.h>

#include "app/nc6uty.h"
#include "app/task.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/MenuAssistGuide.h"
#include "ui/tests/menu_testing.h"

namespace {

using menutest::MenuKitTest;
using namespace MENU_ASSIST_GUIDE;

int g_below = 0;  // runs of the menu's step under the guide
void Below(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) g_below++;
}

class AssistGuideTest : public MenuKitTest {
protected:
    void SetUp() override {
        MenuKitTest::SetUp();
        HelpBar_Init();
        owner.Create(4);
        owner.Push(Below, nullptr);
        g = MenuAssistGuide_WORK{};
        g.pOwnerTask = &owner;
        g.nSetLabel = 686, g.nLoopLabel = 32877, g.nOutLabel = 32878;
        g.sMaskOT = 4112, g.sOT = 4113;
        g.Init(0, 0);
        owner.Push(MainTask, &g);
        g_below = 0;
        for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, 2);
    }
    void TearDown() override {
        g.Term();
        MEMFree(owner.entries);
        HelpBar_Term();
        for (int u = 0; u < 4; u++) MatchSetting_SetSide(u, 0);
        MenuKitTest::TearDown();
    }
    // One frame of the menu: its stack, the guide's animations, the help bar.
    void frame(u32 fresh = 0) {
        press(fresh);
        owner.Update();
        press(0);
        g.Exec();
        HelpBar_Exec();
        klvResetOT();
        g.Draw();
    }
    u32 ok() const { return appButtonMask(BTN_OK, wiiConGetExtension(0)); }
    cTASK owner;
    MenuAssistGuide_WORK g;
};

TEST_F(AssistGuideTest, OnlyAUserOnASideClosesIt) {
    int f = 0;
    while (g.pSprAnim->SlotFlags(1) == 0 && f < 60) frame(), f++;
    ASSERT_LT(f, 60) << "the loop follows the in animation";
    frame();  // the loop step's first frame
    EXPECT_EQ(HelpBar_GetTextID(), 807);
    EXPECT_EQ(HelpBar_IsDisp(), 1);
    EXPECT_EQ(packets(4112).size(), 1u) << "the half-dark mask";
    // user 0 (pad 0) is not on a side: the decide button does nothing
    for (int i = 0; i < 10; i++) frame(ok());
    EXPECT_NE(g.pSprAnim->SlotFlags(1), 0u);
    EXPECT_EQ(g_below, 0);
    MatchSetting_SetSide(0, 1);
    frame(ok());
    frame();  // the out step's first frame
    EXPECT_EQ(HelpBar_IsDisp(), 1) << "the help bar slides out";
    EXPECT_EQ(g.pSprAnim->SlotFlags(1), 0u);
    EXPECT_NE(g.pSprAnim->SlotFlags(2), 0u) << "the out animation";
    EXPECT_EQ(packets(4112).size(), 1u) << "the mask stays while the menu draws the guide";
    f = 0;
    while (g_below == 0 && f < 60) frame(), f++;
    EXPECT_LT(f, 30) << "the guide popped itself off the menu's stack";
}

TEST_F(AssistGuideTest, EachExecIsOneSixtiethOfASecond) {
    klvwk.frame_step = 64;  // 30 frames a second
    klvwk.frames_f = 2.0f;
    frame();  // the start step
    frame();  // the in animation starts
    EXPECT_EQ(g.pSprAnim->pstPlay[0].lTime, 0);
    frame();
    EXPECT_EQ(g.pSprAnim->pstPlay[0].lTime, 32) << "one 60 Hz frame per call";
}

}  // namespace
