// The score and the clock: digits by goal count, the clock's digits and loss-time colour, and the
// period label, which changes only with the period.
#include <array>

#include "match/gui_phase.h"
#include "match/gui_score.h"
#include "match/tests/gui_testing.h"

namespace {

class GuiScore : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (PRIM_SPR* set : {score.data(), phase.data()})
            for (int i = 0; i < 7; i++) {
                set[i] = PRIM_SPR{};
                set[i].col = 0x80808080;
                set[i].tex = GUI_TEX_MAIN;
                set[i].layer = GUI_OT_SCORE;
                set[i].pos[1][0] = set[i].pos[1][1] = 16;
            }
        GUI_SCORE::mpWork = score.data();
        GUI_PHASE::mpWork = phase.data();
    }
    std::array<PRIM_SPR, 7> score{}, phase{};
};

// One digit below 10, two below 100, and 99 from 100 on; each side reads its screen side's goals.
TEST_F(GuiScore, GoalsShowInOneOrTwoDigitsUpTo99) {
    using namespace GUI_SCORE;
    struct Case {
        u8 goals;
        int digit, tens, units;  // cuts shown, -1 not queued
    } cases[] = {
        {0, 0, -1, -1}, {7, 7, -1, -1}, {10, -1, 1, 0}, {42, -1, 4, 2}, {99, -1, 9, 9}, {100, -1, 9, 9}, {255, -1, 9, 9},
    };
    for (const Case& c : cases)
        for (int side = 0; side < 2; side++) {
            klvResetOT();
            for (PRIM_SPR& p : score) p.uv[0][0] = p.uv[0][1] = -1;
            match_mgr.goal[side] = c.goals;
            match_mgr.goal[1 - side] = 3;
            Draw();
            const PRIM_SPR* s = &score[size_t(SPR_SIDE_STEP * side)];
            if (c.digit >= 0) {
                EXPECT_TRUE(shows(s[SPR_DIGIT], parts, c.digit)) << int(c.goals);
            }
            if (c.tens >= 0) {
                EXPECT_TRUE(shows(s[SPR_TENS], parts, c.tens)) << int(c.goals);
            }
            if (c.units >= 0) {
                EXPECT_TRUE(shows(s[SPR_UNITS], parts, c.units)) << int(c.goals);
            }
            EXPECT_TRUE(shows(score[size_t(SPR_SIDE_STEP * (1 - side) + SPR_DIGIT)], parts, 3));
            // the board and the digits as one batch
            const auto q = queued(GUI_OT_SCORE);
            ASSERT_EQ(q.size(), 1u);
            EXPECT_EQ(q[0]->count, 1 + (c.digit >= 0 ? 1 : 2) + 1) << int(c.goals);
        }
}

// Minutes and seconds from the period clock (in frames); 30:00 at the half's end.
TEST_F(GuiScore, TheClockShowsMinutesAndSeconds) {
    using namespace GUI_PHASE;
    struct Case {
        u32 frames;
        u32 period;
        std::array<int, 4> digits;
    } cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {3599, 0, {0, 0, 5, 9}},
        {12 * 3600 + 34 * 60 + 59, 1, {1, 2, 3, 4}},
        {108000, 0, {3, 0, 0, 0}},
        {108000 + 500, 0, {3, 0, 0, 0}},  // loss time stands at 30:00
        {54000, 2, {1, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        klvResetOT();
        match_mgr.count = c.frames * 32;
        match_mgr.period = c.period;
        Draw();
        for (int i = 0; i < 4; i++) EXPECT_TRUE(shows(phase[size_t(SPR_MIN10 + i)], parts, 10 + c.digits[size_t(i)])) << c.frames;
        const auto q = queued(GUI_OT_SCORE);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0]->count, 1);  // the label
        EXPECT_EQ(q[1]->count, 5);  // the piece between the numbers and the four digits
    }
}

// Loss time colours the clock (not its label); before it the clock is uncoloured.
TEST_F(GuiScore, LossTimeColoursTheClock) {
    using namespace GUI_PHASE;
    for (u32 frames : {107999u, 108000u, 110000u}) {
        match_mgr.count = frames * 32;
        Draw();
        const u32 want = frames >= 108000 ? 0x807e5d02u : 0x80808080u;
        for (int i = SPR_COLON; i < SPRITES; i++) EXPECT_EQ(phase[size_t(i)].col, want) << frames;
        EXPECT_EQ(phase[SPR_LABEL].col, 0x80808080u);
    }
    EXPECT_EQ(COLOUR_LOSS_TIME, 0x807e5d02u);
}

// The label is set after a start and at a period change, and not in between.
TEST_F(GuiScore, APeriodChangeRedrawsTheLabel) {
    using namespace GUI_PHASE;
    match_mgr.period = 0;
    Draw();
    EXPECT_TRUE(shows(phase[SPR_LABEL], parts, 33));
    EXPECT_EQ(GUI::g_Work.phaseValue, 0);

    phase[SPR_LABEL].uv[0][0] = 0;  // left alone while the period lasts
    Draw();
    EXPECT_EQ(phase[SPR_LABEL].uv[0][0], 0);

    match_mgr.period = 1;
    Draw();
    EXPECT_TRUE(shows(phase[SPR_LABEL], parts, 34));
    EXPECT_EQ(GUI::g_Work.phaseValue, 1);

    GUI::g_Work.phaseValue = -1;  // as a (re)start leaves it
    phase[SPR_LABEL].uv[0][0] = 0;
    Draw();
    EXPECT_TRUE(shows(phase[SPR_LABEL], parts, 34));
}

}  // namespace
