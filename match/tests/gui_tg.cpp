// The tension gauges: the bar's length, the indicators around the threshold, and the button icons.
#include <array>

#include "app/savedata.h"
#include "match/assist_system.h"
#include "match/gui_tg.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace GUI_TG;

constexpr s32 kThreshold = 1000;  // game parameter 2060 of the match fixture
constexpr u16 OPTION_BUTTON_GUIDE = 0x40;

class GuiTg : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        row(169, 100, 40, 24, 24);
        row(170, 700, 40, 24, 24);
        static WORK work;
        work = WORK{};
        mpWork = &work;
        // Each slot: a root and a 100 x 8 bar part whose callback key names the slot's side.
        mSs3.SSA_alloc(SLOT_NUM);
        for (int i = 0; i < SLOT_NUM; i++) {
            ssadtest::Ssad f(10, 2);
            f.part(1, 0, -1).part(0, 1, -1, {0, 0, 100, 8}, 0, 0, 0).user({{0, 2, {i & 1, 0, 0, 0}, ""}});
            files[size_t(i)] = f.b;
            ASSERT_EQ(mSs3.SSA_load_data(i, files[size_t(i)].data(), int(files[size_t(i)].size())), 0);
        }
        mSs3.SSA_set_DirectUseTextureMax(0);
        mSs3.SSA_set_texture(GUI_TEX_MAIN, 0);
        g_Savedata_Usr.option = OPTION_BUTTON_GUIDE;
    }
    void TearDown() override {
        g_Savedata_Usr.option = 0;
        GuiTest::TearDown();
    }
    void gauge(int side, s32 v) { match_info.tension[side].value = v; }
    bool playing(int slot) const { return mSs3.SlotFlags(slot) != 0; }
    bool shown(int slot) const { return playing(slot) && !(mSs3.SlotFlags(slot) & SSA_HIDE); }
    std::array<std::vector<u8>, SLOT_NUM> files;
};

// The bar keeps its right edge and shows gauge / 200 of its part, all of it from 200 on; at 0
// nothing is left of it.
TEST_F(GuiTg, TheBarFollowsTheGaugeFromItsRightEdge) {
    struct Case {
        s32 v;
        s16 left, ul;  // the left corners' x and u afterwards
        s16 right, ur;
    } cases[] = {
        {0, 1600, 16, 1600, 16},       // zero width: the left edge stays
        {100, 2432, 816, 3200, 1616},  // half, from the right
        {200, 1632, 16, 3200, 1616},   // whole
        {250, 1632, 16, 3200, 1616},
    };
    for (const Case& c : cases) {
        gauge(1, c.v);
        PRIM_SPR p{};
        // corners top-left, bottom-left, bottom-right, top-right; 1/16 pixel and 1/16 texel
        const s16 xs[4] = {1600, 1600, 3200, 3200}, us[4] = {16, 16, 1616, 1616};
        for (int i = 0; i < 4; i++) p.pos[i][0] = xs[i], p.uv[i][0] = us[i];
        SSAL_USER_DATA ud{};
        ud.lRect[0] = 1;
        EXPECT_EQ(gSScb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0);
        EXPECT_EQ(p.pos[0][0], c.left) << c.v;
        EXPECT_EQ(p.pos[1][0], c.left) << c.v;
        EXPECT_EQ(p.uv[0][0], c.ul) << c.v;
        EXPECT_EQ(p.uv[1][0], c.ul) << c.v;
        EXPECT_EQ(p.pos[2][0], c.right) << c.v;
        EXPECT_EQ(p.pos[3][0], c.right) << c.v;
        EXPECT_EQ(p.uv[2][0], c.ur) << c.v;
        EXPECT_EQ(p.uv[3][0], c.ur) << c.v;
    }
}

// Drawn through the player, each side's bar reads its own gauge from its part's callback key.
TEST_F(GuiTg, EachSidesBarIsScaledByItsOwnGauge) {
    gauge(0, 200);
    gauge(1, 50);
    Start();
    Exec();
    Draw();
    std::vector<f32> widths;
    for (const ENTRY_PRM& e : sprites(GUI_OT_SCORE))
        if (e.xy[2][0] > e.xy[0][0]) widths.push_back(e.xy[2][0] - e.xy[0][0]);
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_FLOAT_EQ(widths[0], 98.0f);  // side 0, whole (kept 2 pixels inside the right edge)
    EXPECT_FLOAT_EQ(widths[1], 23.0f);  // side 1, a quarter
}

// The frame the gauge reaches the threshold only starts the full animation (the indicators hide);
// the frame it drops below only ends it; the indicators answer again the frame after.
TEST_F(GuiTg, AtTheThresholdOnlyTheFullAnimationPlays) {
    gauge(0, 100);
    gauge(1, 100);
    Start();
    gauge(0, 150);
    gauge(1, 150);
    Exec();
    ASSERT_TRUE(shown(SLOT_UP));
    ASSERT_TRUE(shown(SLOT_UP + 1));

    gauge(0, kThreshold);
    Exec();
    EXPECT_TRUE(shown(SLOT_FULL));
    EXPECT_FALSE(shown(SLOT_UP));
    EXPECT_FALSE(shown(SLOT_DOWN));
    EXPECT_FALSE(shown(SLOT_UP_TACTICS));
    EXPECT_EQ(GUI::g_Work.state & GUI_ST_TG_FULL0, GUI_ST_TG_FULL0);
    EXPECT_EQ(mpWork->lastValue[0], 150);
    // side 1 carries on
    EXPECT_FALSE(playing(SLOT_FULL + 1));
    EXPECT_TRUE(shown(SLOT_UP + 1));
    EXPECT_EQ(GUI::g_Work.state & GUI_ST_TG_FULL1, 0u);

    gauge(0, kThreshold + 50);  // still full: nothing again
    Exec();
    EXPECT_TRUE(shown(SLOT_FULL));
    EXPECT_FALSE(shown(SLOT_UP));

    gauge(0, 0);
    Exec();
    EXPECT_FALSE(playing(SLOT_FULL));
    EXPECT_EQ(GUI::g_Work.state & GUI_ST_TG_FULL0, 0u);
    EXPECT_FALSE(shown(SLOT_DOWN));
    EXPECT_EQ(mpWork->lastValue[0], 150);

    Exec();
    EXPECT_TRUE(shown(SLOT_DOWN));
    EXPECT_EQ(mpWork->lastValue[0], 0);
}

// Rising shows the up indicator (the tactics one under coach tactics), falling the down one; an
// unchanged gauge leaves them in play and shows the up indicator in a stoppage.
TEST_F(GuiTg, TheIndicatorsTellRiseFallAndStoppage) {
    gauge(0, 100);
    Start();
    EXPECT_FALSE(shown(SLOT_UP));
    EXPECT_FALSE(shown(SLOT_DOWN));
    EXPECT_FALSE(shown(SLOT_UP_TACTICS));
    EXPECT_TRUE(shown(SLOT_BAR));

    gauge(0, 90);
    Exec();
    EXPECT_TRUE(shown(SLOT_DOWN));
    Exec();  // unchanged in play: as it was
    EXPECT_TRUE(shown(SLOT_DOWN));
    EXPECT_FALSE(shown(SLOT_UP));

    match_mgr.state = 1;  // a stoppage
    Exec();
    EXPECT_TRUE(shown(SLOT_UP));
    EXPECT_FALSE(shown(SLOT_DOWN));
    match_mgr.state = MM_STATE_INPLAY;

    gauge(0, 95);
    as_p->mgr[0].tactics = 1;
    Exec();
    EXPECT_TRUE(shown(SLOT_UP_TACTICS));
    EXPECT_FALSE(shown(SLOT_UP));
    as_p->mgr[0].tactics = 0;
}

// One icon per side with human players, at the side's place, in the full variant once the side's
// gauge is full; none while paused or with the button guides switched off.
TEST_F(GuiTg, ButtonIconsOnlyForSidesWithHumans) {
    Init_Sprites();
    struct Case {
        const char* name;
        s8 humans0, humans1;
        u16 option;
        u16 pause;
        int icons;
    } cases[] = {
        {"side 0 only", 1, 0, OPTION_BUTTON_GUIDE, 0, 1},
        {"both sides", 1, 2, OPTION_BUTTON_GUIDE, 0, 2},
        {"no humans", 0, 0, OPTION_BUTTON_GUIDE, 0, 0},
        {"button guides off", 1, 1, 0, 0, 0},
        {"paused", 1, 1, OPTION_BUTTON_GUIDE, 0x400, 0},
    };
    Start();
    for (const Case& c : cases) {
        klvResetOT();
        GUI_WORK& g = GUI::g_Work;
        g.humanCount[0] = c.humans0, g.humanCount[1] = c.humans1;
        g.listCount[0] = c.humans0, g.listCount[1] = c.humans1;
        g.listUser[0][0] = 0, g.listUser[1][0] = 1;
        g_Savedata_Usr.option = c.option;
        klvwk.pause_b = c.pause;
        Draw();
        const std::vector<ENTRY_PRM> v = sprites(GUI_OT_CAPTURE);
        EXPECT_EQ(int(v.size()), c.icons) << c.name;
        if (c.icons == 1) {
            EXPECT_FLOAT_EQ(v[0].xy[0][0], 100.0f) << c.name;
        }
        if (c.icons == 2) {
            EXPECT_FLOAT_EQ(v[1].xy[0][0], 700.0f) << c.name;
        }
    }
    klvwk.pause_b = 0;
    g_Savedata_Usr.option = OPTION_BUTTON_GUIDE;
    GUI::g_Work.humanCount[0] = 1, GUI::g_Work.humanCount[1] = 0;
    gauge(0, kThreshold);
    Exec();
    klvResetOT();
    Draw();
    ASSERT_EQ(sprites(GUI_OT_CAPTURE).size(), 1u);
    // a Wii Remote alone: cut 5 when full
    EXPECT_TRUE(shows(mpWork->buttonSprites[0][PAD_REMOTE][1], buttons, 5, false));
    EXPECT_EQ(queued(GUI_OT_CAPTURE)[0]->count, 1);
}

}  // namespace
