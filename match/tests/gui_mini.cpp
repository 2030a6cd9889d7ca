// The radar: where a dot lies, its colour, which icon each player shows, and the ball's place in
// the icons' stack.
#include <algorithm>

#include "match/gui_mini.h"
#include "match/tests/gui_testing.h"

namespace {

using namespace GUI_MINI;

constexpr int CUT_BALL = 109, CUT_VELKOR = 135, CUT_TIRED = 136, CUT_USER = 111, CUT_SIDE = 113;
constexpr s16 OT_ICON = 0x1007, OT_BOARD = 0x1006;
constexpr u32 SIDE0 = 0x00102030, SIDE1 = 0x00405060, USER1 = 0x00a0b0c0;

class GuiMini : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        row(45, 600, 300, 200, 140);      // the board: centre (700, 370)
        cut(parts, 108, 0, 64, 98, 69);   // the map: 1 pixel per metre across, 34/34.5 down
        param(201, s32(USER1));
        for (int g = 0; g < 22; g++) {
            pl(g)->kind = u16(PW_KIND_PLAYER | (g < 11 ? PW_KIND_SIDE0 : 0));
            MI_PL_INFO* e = MI_getPlInfo(pl(g));
            e->gp = e->gp_max = 100;
            e->stamina = 300.0f;
            e->velkor = 0;
        }
        Init();
        mpMini_Work->colourSide0 = SIDE0;
        mpMini_Work->colourSide1 = SIDE1;
    }
    // The cuts of the queued icons, in queuing order.
    std::vector<int> icon_cuts() {
        std::vector<int> v;
        for (const ENTRY_PRM& e : sprites(OT_ICON)) {
            int c = -1;
            for (int k : {CUT_BALL, CUT_VELKOR, CUT_TIRED, CUT_USER, CUT_SIDE})
                if (shows(e, parts, k)) c = k;
            v.push_back(c);
        }
        return v;
    }
    // The icon player g shows.
    int icon_of(int g) {
        klvResetOT();
        Draw();
        const std::vector<ENTRY_PRM> v = sprites(OT_ICON);
        for (const ENTRY_PRM& e : v) {
            const f32 x = e.xy[0][0] + 4.0f, y = e.xy[0][1] + 4.0f;
            if (x == 700.0f + pl(g)->pos[1] && std::abs(y - (370.0f + pl(g)->pos[0] * 34.0f / 34.5f)) < 1.0f)
                for (int k : {CUT_VELKOR, CUT_TIRED, CUT_USER, CUT_SIDE})
                    if (shows(e, parts, k)) return k;
        }
        return -1;
    }
};

// A dot is centred on its character: the pitch's length across the board, its width down.
TEST_F(GuiMini, DotsLieWhereTheirPlayersStand) {
    at(3, 5.0f, 20.0f);
    pwk[1].pos[0] = -10.0f, pwk[1].pos[1] = -49.0f;
    Draw();
    bool ball = false, player = false;
    for (const ENTRY_PRM& e : sprites(OT_ICON)) {
        // 8 x 8 icons, placed by their centre
        if (shows(e, parts, CUT_BALL)) {
            ball = true;
            EXPECT_FLOAT_EQ(e.xy[0][0], 700.0f - 49.0f - 4.0f);
            EXPECT_NEAR(e.xy[0][1], 370.0f - 10.0f * 34.0f / 34.5f - 4.0f, 1.0f / 16);
        } else if (e.xy[0][0] == 700.0f + 20.0f - 4.0f) {
            player = true;
            EXPECT_NEAR(e.xy[0][1], 370.0f + 5.0f * 34.0f / 34.5f - 4.0f, 1.0f / 16);
        }
    }
    EXPECT_TRUE(ball);
    EXPECT_TRUE(player);
    ASSERT_EQ(sprites(OT_BOARD).size(), 1u);
    EXPECT_FLOAT_EQ(sprites(OT_BOARD)[0].xy[0][0], 600.0f);
}

// Computer players show their side's colour, a user's player its user's; the dot keeps its alpha.
TEST_F(GuiMini, DotsAreColouredBySideOrUser) {
    give(0, 4);
    for (int g : {3, 4, 15}) {
        klvResetOT();
        DrawSub(pl(g), g == 4 ? ICON_USER : g < 11 ? ICON_SIDE0 : ICON_SIDE1, g == 4 ? COLOUR_USER : COLOUR_SIDE);
    }
    EXPECT_EQ(mpMini_Work->icons[ICON_SIDE0].col & 0xffffff, SIDE0);
    EXPECT_EQ(mpMini_Work->icons[ICON_SIDE1].col & 0xffffff, SIDE1);
    EXPECT_EQ(mpMini_Work->icons[ICON_USER].col, 0xff000000u | USER1);
    // not a player on the pitch, or no colouring: uncoloured
    pl(3)->kind = 0;
    DrawSub(pl(3), ICON_SIDE0, COLOUR_SIDE);
    EXPECT_EQ(mpMini_Work->icons[ICON_SIDE0].col, 0x80808080u);
    DrawSub(pl(0), ICON_TIRED, COLOUR_NONE);
    EXPECT_EQ(mpMini_Work->icons[ICON_TIRED].col & 0xffffff, 0x808080u);
}

// Only keepers show the Velkor and tired icons; a user's player shows the user's icon whatever it
// is; a keeper without a GP maximum is not tired for it.
TEST_F(GuiMini, OnlyKeepersShowTheVelkorAndTiredIcons) {
    struct Case {
        const char* name;
        int g;  // 0 and 11 are the keepers
        s16 velkor, gp, gp_max;
        f32 stamina;
        bool user;
        int icon;
    } cases[] = {
        {"keeper, Velkor full", 0, 1000, 100, 100, 300, false, CUT_VELKOR},
        {"keeper, GP at a fifth", 11, 0, 20, 100, 300, false, CUT_TIRED},
        {"keeper, GP above a fifth", 11, 0, 21, 100, 300, false, CUT_SIDE},
        {"keeper, no stamina", 0, 0, 100, 100, 0, false, CUT_TIRED},
        {"keeper, no GP maximum", 0, 0, 0, 0, 300, false, CUT_SIDE},
        {"keeper of a user, Velkor full", 0, 1000, 10, 100, 0, true, CUT_USER},
        {"field player, Velkor full", 5, 1000, 100, 100, 300, false, CUT_SIDE},
        {"field player, tired", 16, 0, 5, 100, 0, false, CUT_SIDE},
    };
    for (const Case& c : cases) {
        MI_PL_INFO* e = MI_getPlInfo(pl(c.g));
        e->velkor = c.velkor, e->gp = c.gp, e->gp_max = c.gp_max, e->stamina = c.stamina;
        pl(c.g)->user = c.user ? 0 : 8;
        EXPECT_EQ(icon_of(c.g), c.icon) << c.name;
        e->velkor = 0, e->gp = e->gp_max = 100, e->stamina = 300.0f;
        pl(c.g)->user = 8;
    }
}

// The icons share a layer, which is a stack: the ball is queued before the users' and keepers' own
// icons ("under" them in the stack) for 72 frames, after them for 54, in cycles of 126 frames.
// The other players always come after the ball. A paused game keeps the ball where it is.
TEST_F(GuiMini, TheBallLiesUnderThePlayers72FramesAndOver54) {
    give(0, 4);
    MI_getPlInfo(pl(0))->velkor = 1000;  // a keeper with its own icon
    std::vector<bool> under;
    for (int frame = 0; frame < 2 * 126; frame++) {
        klvResetOT();
        Draw();
        const std::vector<int> v = icon_cuts();
        ASSERT_EQ(v.size(), 23u);
        const auto at = [&](int cut) { return int(std::find(v.begin(), v.end(), cut) - v.begin()); };
        const int ball = at(CUT_BALL);
        const int last_own = std::max(at(CUT_USER), at(CUT_VELKOR));
        EXPECT_LT(ball, at(CUT_SIDE)) << frame;
        under.push_back(ball < last_own);
    }
    for (int cycle = 0; cycle < 2; cycle++)
        for (int f = 0; f < 126; f++) EXPECT_EQ(under[size_t(126 * cycle + f)], f < 72) << cycle << " " << f;

    mpMini_Work->blink = 1000;
    klvwk.pause_b = 0x400;
    const s16 blink = mpMini_Work->blink;
    Draw();
    EXPECT_EQ(mpMini_Work->blink, blink);
    klvwk.pause_b = 0;
}

}  // namespace
