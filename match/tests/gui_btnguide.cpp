// The button guide: the blinking shot and kick-off icons by pad type, one prompt at a time, and
// the ready-to-battle prompt from its loop through its acceptance to its end.
#include <array>

#include "library/wii_pad.h"
#include "match/gui_btnguide.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace BTN_GUIDE;

constexpr int kCtl = 1;  // the controller the prompts follow
constexpr int kPlayer = 14;

class GuiBtnGuide : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        row(173, 400, 300, 34, 34);
        Init();
        ASSERT_NE(mpWork, nullptr);
        saved_ext = extension_typ[kCtl];
        give(kCtl, kPlayer);
    }
    void TearDown() override {
        extension_typ[kCtl] = saved_ext;
        mpWork = nullptr;
        GuiTest::TearDown();
    }
    // The player with its ten slots: slot 1 the layout (with the places named, each only when
    // given), every other slot a 10-frame animation of one part.
    void load_player(bool left, bool right) {
        player.SSA_alloc(SLOT_NUM);
        for (int i = 1; i < SLOT_NUM; i++) {
            ssadtest::Ssad f(10, i == 1 ? 3 : 2);
            f.part(1, 0, -1);
            if (i == 1) {
                f.part(0, 0, -1, {0, 0, 2, 2}, 0, 0, 0).keys("POSX", {{0, 213000, 0, 0, 0, 0, 0}});
                f.keys("POSY", {{0, 330000, 0, 0, 0, 0, 0}}).name(left ? "Button_pos_L" : "elsewhere");
                f.part(0, 1, -1, {0, 0, 2, 2}, 0, 0, 0).keys("POSX", {{0, 639000, 0, 0, 0, 0, 0}});
                f.keys("POSY", {{0, 320000, 0, 0, 0, 0, 0}}).name(right ? "Button_pos_R" : "nowhere");
            } else {
                f.part(0, 0, -1, {0, 0, 16, 16}, 0, 0, 0);
            }
            files[size_t(i)] = f.b;
            ASSERT_EQ(player.SSA_load_data(i, files[size_t(i)].data(), int(files[size_t(i)].size())), 0);
        }
        player.SSA_set_DirectUseTextureMax(0);
        player.SSA_set_texture(GUI_TEX_BUTTONS, 0);
        long n = 0;
        mpWork->layouts = player.GetLayoutData(SLOT_LAYOUT, &n);
        mpWork->layoutCount = s32(n);
        mpWork->posLeft = CSprAnim::SearchLayoutData("Button_pos_L", mpWork->layouts, n);
        mpWork->posRight = CSprAnim::SearchLayoutData("Button_pos_R", mpWork->layouts, n);
        mpWork->player = &player;
    }
    static bool showing() { return (GUI::g_Work.state & GUI_ST_BTN_GUIDE) != 0; }
    u32 flags(int slot) const { return player.SlotFlags(slot); }
    std::vector<int> played() const {
        std::vector<int> v;
        for (int i = 0; i < SLOT_NUM; i++)
            if (flags(i) != 0) v.push_back(i);
        return v;
    }
    // One frame of the guide: its logic, then its drawing into a fresh order table.
    void frame() {
        klvResetOT();
        Exec();
        Draw();
        klvwk.frame_count++;
    }

    s8 saved_ext = 0;
    CSprAnim player;
    std::array<std::vector<u8>, SLOT_NUM> files;
};

// The shot and kick-off icons take their cut by pad type, the next one on frames with bit 0x10,
// and follow a change of pad at once.
TEST_F(GuiBtnGuide, IconsBlinkBetweenTwoCutsByPadType) {
    struct Case {
        bool kickoff;
        s8 ext;  // wiiConGetExtension: 2 Classic, 1 Nunchuk, else the remote alone
        int cut;
    } cases[] = {
        {false, 2, 11}, {false, 1, 19}, {false, 0, 21}, {false, -1, 21},
        {true, 2, 15},  {true, 1, 17},  {true, 0, 23},  {true, 3, 23},
    };
    for (const Case& c : cases) {
        GUI::g_Work.state = 0;
        extension_typ[kCtl] = c.ext;
        c.kickoff ? match_gui_btn_guide_kickoff_start(kCtl) : match_gui_btn_guide_shoot_start(kCtl);
        ASSERT_TRUE(showing());
        for (u32 fc : {0x20u, 0x10u, 0x2Fu, 0x31u}) {
            klvwk.frame_count = fc;
            klvResetOT();
            Exec();
            Draw();
            ASSERT_EQ(sprites(GUI_OT_CAPTURE).size(), 1u);
            EXPECT_TRUE(shows(mpWork->sprite, buttons, c.cut + ((fc & 0x10) ? 1 : 0)))
                << (c.kickoff ? "kick-off" : "shot") << " ext " << int(c.ext) << " frame " << fc;
        }
    }
    // plugging in a Classic Controller changes the shown kick-off icon on the next frame
    klvwk.frame_count = 0;
    extension_typ[kCtl] = 2;
    klvResetOT();
    Exec();
    Draw();
    EXPECT_TRUE(shows(mpWork->sprite, buttons, 15));
}

// One prompt at a time: a kick-off start while the shot prompt shows keeps the shot prompt; only
// finishing it lets the next one start, and nothing shows once it is finished.
TEST_F(GuiBtnGuide, APromptShowsUntilItIsFinished) {
    extension_typ[kCtl] = 0;
    match_gui_btn_guide_shoot_start(kCtl);
    match_gui_btn_guide_kickoff_start(2);
    match_gui_btn_guide_rtb_start(3);
    EXPECT_EQ(mpWork->kind, KIND_SHOOT);
    EXPECT_EQ(mpWork->controller, kCtl);
    EXPECT_EQ(mpWork->active, 1);
    for (int i = 0; i < 100; i++) frame();
    EXPECT_TRUE(showing()) << "a shot prompt stays until its caller finishes it";
    match_gui_btn_guide_finish();
    EXPECT_FALSE(showing());
    EXPECT_EQ(mpWork->active, 0);
    EXPECT_EQ(mpWork->step, 0);
    frame();
    EXPECT_TRUE(sprites(GUI_OT_CAPTURE).empty());
    match_gui_btn_guide_kickoff_start(2);
    EXPECT_EQ(mpWork->kind, KIND_KICKOFF);
    EXPECT_EQ(mpWork->controller, 2);
    // a decision without a ready-to-battle prompt changes nothing; nor does a finish with none
    match_gui_btn_guide_finish();
    match_gui_btn_guide_rtb_decide();
    EXPECT_EQ(mpWork->step, 0);
    EXPECT_FALSE(showing());
}

// The prompt loops on the defending player's half (his side's slots at its place), turns into the
// acceptance once decided, and ends itself when that has played; the pad type picks what is drawn.
TEST_F(GuiBtnGuide, ReadyToBattlePromptLoopsThenPlaysItsAcceptanceOnce) {
    struct Case {
        u8 team;
        s8 ext;
        int prompt[2], decided[2];  // Classic, other
        long x, y;
        int drawn;  // the Classic slots (2) or the others (4), relative to the side's first
    } cases[] = {
        {0, 2, {2, 4}, {3, 5}, 213, 330, 2},
        {1, 1, {6, 8}, {7, 9}, 639, 320, 4},
    };
    for (const Case& c : cases) {
        GUI::g_Work.state = 0;
        load_player(true, true);
        pl(kPlayer)->team = c.team;
        extension_typ[kCtl] = c.ext;
        match_gui_btn_guide_rtb_start(kCtl);
        EXPECT_EQ(mpWork->step, STEP_PLAY);
        frame();
        EXPECT_EQ(played(), (std::vector<int>{c.prompt[0], c.prompt[1]}));
        for (int s : c.prompt) {
            EXPECT_EQ(flags(s) & (SSA_LOOP | SSA_WIDE), SSA_LOOP | SSA_WIDE);
            EXPECT_EQ(player.pstPlay[s].lX, c.x);
            EXPECT_EQ(player.pstPlay[s].lY, c.y);
        }
        for (int i = 0; i < 40; i++) frame();
        EXPECT_EQ(mpWork->step, STEP_SHOW) << "the prompt loops until it is decided";
        match_gui_btn_guide_rtb_decide();
        frame();
        EXPECT_EQ(played(), (std::vector<int>{c.decided[0], c.decided[1]}));
        for (int s : c.decided) {
            EXPECT_TRUE(flags(s) & SSA_KEEP);
            EXPECT_FALSE(flags(s) & SSA_LOOP);
            EXPECT_EQ(player.pstPlay[s].lX, c.x);
        }
        int n = 0;
        while (showing() && n < 60) frame(), n++;
        EXPECT_FALSE(showing()) << "team " << int(c.team);
        EXPECT_GT(n, 5) << "the acceptance plays before the prompt ends";
        EXPECT_TRUE(played().empty());
    }
}

// A decision before the prompt has started playing goes straight to the acceptance.
TEST_F(GuiBtnGuide, DecisionBeforeThePromptPlaysGoesToTheAcceptance) {
    load_player(true, true);
    pl(kPlayer)->team = 0;
    extension_typ[kCtl] = 0;
    match_gui_btn_guide_rtb_start(kCtl);
    match_gui_btn_guide_rtb_decide();
    frame();
    EXPECT_EQ(mpWork->step, STEP_DECIDED);
    EXPECT_EQ(played(), (std::vector<int>{3, 5}));
    // what is drawn: the other controllers' acceptance only
    EXPECT_FALSE(sprites(GUI_OT_CAPTURE).empty());
}

// Without its side's place the prompt never plays and never ends by itself; the caller's finish
// still ends it. The other side's place does not stand in.
TEST_F(GuiBtnGuide, PromptWithoutItsPlaceNeverPlays) {
    load_player(false, true);
    pl(kPlayer)->team = 0;
    match_gui_btn_guide_rtb_start(kCtl);
    for (int i = 0; i < 30; i++) frame();
    match_gui_btn_guide_rtb_decide();
    for (int i = 0; i < 30; i++) frame();
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(showing());
    EXPECT_TRUE(sprites(GUI_OT_CAPTURE).empty());
    match_gui_btn_guide_finish();
    EXPECT_FALSE(showing());
    EXPECT_EQ(mpWork->active, 0);
}

// A controller that plays no player has no half to prompt on: nothing plays, nothing breaks.
TEST_F(GuiBtnGuide, PromptForAControllerWithoutAPlayerWaits) {
    load_player(true, true);
    pl(kPlayer)->user = 8;
    match_gui_btn_guide_rtb_start(kCtl);
    for (int i = 0; i < 10; i++) frame();
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(showing());
    match_gui_btn_guide_finish();
    EXPECT_FALSE(showing());
}

}  // namespace
