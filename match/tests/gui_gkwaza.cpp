// The keeper's special-move choice: when it opens and closes, a keeper without moves, the
// transitions between choices and the button icons by user.
#include <array>
#include <new>

#include "match/gui_gkwaza.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace GK_WAZA;

enum { BASE = 0, LIST = 4, CURSOR = 5, FRAME1 = 6, FRAME2 = 7, FRAME3 = 8, BURST = 9, FLAME = 10, DOWN = 11,
       DOWN_MOVE = 12, DOWN_NONE = 13, UP = 14, UP_MOVE = 15, UP_NONE = 16 };

class GuiGkWaza : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        row(300, 130, 300, 0, 0);
        row(307, 135, 310, 0, 0);
        row(310, 140, 306, 200, 24);
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        new (&player) CSprAnim;
        player.SSA_alloc(SLOT_NUM);
        for (int i = 0; i < SLOT_NUM; i++) {
            ssadtest::Ssad f(10, 2);
            f.part(1, 0, -1);
            f.part(0, 0, -1, {0, 0, 16, 16}, 0, 0, 0);
            files[size_t(i)] = f.b;
            ASSERT_EQ(player.SSA_load_data(i, files[size_t(i)].data(), int(files[size_t(i)].size())), 0);
        }
        player.SSA_set_DirectUseTextureMax(0);
        player.SSA_set_texture(GUI_TEX_MAIN, 0);
        work.player = &player;
        work.setCallback = &set;
        work.fireCallback = &fire;
        work.kind = -1;
        work.scale = 1.0f;
        work.upState = work.downState = -2;
        gpGK_Waza_Work = &work;
    }
    void TearDown() override {
        gpGK_Waza_Work = nullptr;
        GuiTest::TearDown();
    }
    // One frame as the match runs it: the display's request (kind, or none), then the GUI's Exec.
    void frame(int kind) {
        klvResetOT();
        if (kind >= 0) match_disp_gk_waza(kind, 0, 0, 0.8f);
        Exec();
    }
    bool played(int slot) const { return player.SlotFlags(slot) != 0; }
    bool any_arrow() const {
        for (int s : {DOWN, DOWN_MOVE, DOWN_NONE, UP, UP_MOVE, UP_NONE})
            if (played(s)) return true;
        return false;
    }
    WORK work;
    CSprAnim player;
    CSetCallback set;
    CFireCallback fire;
    std::array<std::vector<u8>, SLOT_NUM> files;
};

TEST_F(GuiGkWaza, OpensOneExecAfterTheFirstRequestAndClosesOnTheFirstWithout) {
    frame(-1);
    EXPECT_EQ(work.open, 0);
    match_disp_gk_waza(1, 0, 0, 0.8f);
    EXPECT_EQ(work.open, 0) << "the request alone opens nothing";
    EXPECT_FALSE(played(BASE));
    Exec();
    EXPECT_EQ(work.open, 1);
    EXPECT_TRUE(played(BASE));
    EXPECT_TRUE(played(FLAME));
    for (int f = 0; f < 3; f++) {
        frame(1);
        EXPECT_EQ(work.open, 1);
        EXPECT_EQ(work.kind, 1);
    }
    frame(-1);
    EXPECT_EQ(work.open, 0);
    EXPECT_EQ(work.kind, -1);
    for (int s = 0; s < SLOT_NUM; s++) EXPECT_FALSE(played(s)) << s;
}

// A keeper with no keeper move and no fused move: the single frame at its own entry, the fixed
// message, no list panel and no arrows.
TEST_F(GuiGkWaza, NoMoveShowsOneFrameTheFixedMessageAndNoArrows) {
    frame(0);
    frame(0);
    ASSERT_EQ(work.open, 1);
    EXPECT_EQ(work.noMove, 1);
    EXPECT_TRUE(played(FRAME1));
    EXPECT_EQ(player.pstPlay[FRAME1].lX, 135);
    EXPECT_EQ(player.pstPlay[FRAME1].lY, 310);
    EXPECT_FALSE(played(FRAME2));
    EXPECT_FALSE(played(FRAME3));
    EXPECT_FALSE(played(LIST));
    EXPECT_FALSE(any_arrow());
    EXPECT_EQ(std::string(work.text[0]).rfind("#W#I1#=", 0), 0u);
    EXPECT_EQ(player.pstPlay[CURSOR].lX, 135) << "the cursor on the single frame";
    for (int f = 0; f < 5; f++) frame(0);
    EXPECT_FALSE(any_arrow());
    // The mashing threshold's burst plays once beside it.
    match_disp_gk_waza_ef();
    EXPECT_TRUE(played(BURST));
    EXPECT_EQ(player.SlotFlags(BURST) & SSA_LOOP, 0u);
}

// The first choice after opening plays no transition; a later one up or down does, and the
// transition ends by itself.
TEST_F(GuiGkWaza, TheFirstChoicePlaysNoTransitionLaterOnesDo) {
    frame(1);
    frame(1);
    EXPECT_FALSE(played(UP_MOVE));
    EXPECT_FALSE(played(DOWN_MOVE));
    frame(2);
    EXPECT_TRUE(played(UP_MOVE));
    EXPECT_EQ(work.upState, 1);
    EXPECT_FALSE(played(DOWN_MOVE));
    for (int f = 0; f < 15; f++) frame(2);
    EXPECT_FALSE(played(UP_MOVE)) << "the transition ends by itself";
    EXPECT_NE(work.upState, 1);
    frame(1);
    EXPECT_TRUE(played(DOWN_MOVE));
    EXPECT_EQ(work.downState, 1);
    // The fused move shows only the fused row: its frame alone.
    frame(4);
    EXPECT_TRUE(played(FRAME3));
    EXPECT_FALSE(played(FRAME1));
    EXPECT_FALSE(played(FRAME2));
}

// Button icons: none for a user of 4 or more; otherwise one of the two, by the controller.
TEST_F(GuiGkWaza, AUserOfFourOrMoreShowsNoButtonIcons) {
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    auto hidden = [&](int user, s32 id) {
        work.user = s8(user);
        ud.lRect[0] = id;
        return set.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim) != 0;
    };
    for (int user : {4, 5, 7}) {
        EXPECT_TRUE(hidden(user, 200)) << user;
        EXPECT_TRUE(hidden(user, 210)) << user;
    }
    for (int user : {0, 1}) EXPECT_NE(hidden(user, 200), hidden(user, 210)) << user;
}

}  // namespace
