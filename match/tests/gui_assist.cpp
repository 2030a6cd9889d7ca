// The assist panel: the life gauge and its pulse, the characters' animations by life and tactics,
// and the level lamps.
#include <vector>

#include "match/assist_system.h"
#include "match/gui_assist.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace ASSIST;

constexpr s16 OT_BAR = 0x100a, OT_LAMP = 0x100b;

class GuiAssist : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // character 0's gauge: frame, bar (100 pixels), pulse, three lamp bases
        row(220, 100, 100, 120, 12);
        row(221, 104, 102, 100, 8);
        for (int i = 0; i < 3; i++) row(222 + i, 104 + 12 * i, 116, 8, 8);
        row(213, 104, 202, 100, 8);
        saved = as_p;
        aw = ASSIST_WORK{};
        as_p = &aw;
        work = WORK{};
        mpWork = &work;
        MakeSprites();
        work.player = &player;
        player.SSA_alloc(SLOTS);
        for (int i = 0; i < SLOTS; i++) {
            ssadtest::Ssad f(10, 2);
            f.part(1, 0, -1).part(0, 1, -1, {0, 0, 8, 8}, 0, 0, 0);
            files.push_back(f.b);
            ASSERT_EQ(player.SSA_load_data(i, files.back().data(), int(files.back().size())), 0);
        }
    }
    void TearDown() override {
        mpWork = nullptr;
        as_p = saved;
        GuiTest::TearDown();
    }
    bool playing(int slot) const { return (player.SlotFlags(slot) & (SSA_START | SSA_PLAY)) != 0; }
    // The bar sprites drawn for character 0 at a life: their widths in pixels, in drawing order.
    std::vector<int> bars(int life) {
        klvResetOT();
        match_disp_as_entry(0, 0, 0, life);
        std::vector<int> v;
        for (const ENTRY_PRM& e : sprites(OT_BAR)) v.push_back(int(e.xy[2][0] - e.xy[0][0] + 0.5f));
        return v;
    }

    ASSIST_WORK aw{};
    ASSIST_WORK* saved = nullptr;
    WORK work{};
    CSprAnim player;
    std::vector<std::vector<u8>> files;
};

// Life 100 shows the full bar without the pulse and stops the animation; a life below shows the
// pulse over a bar of that share; life 0 shows the frame only.
TEST_F(GuiAssist, TheGaugeFollowsTheLifeAndFullLifeStopsTheAnimation) {
    EXPECT_EQ(bars(50), (std::vector<int>{50, 50})) << "pulse and bar";
    EXPECT_TRUE(playing(AnimSlot(0)));
    EXPECT_EQ(bars(100), (std::vector<int>{100})) << "the full bar alone";
    EXPECT_FALSE(playing(AnimSlot(0)));
    EXPECT_TRUE(bars(0).empty()) << "the frame only";
    EXPECT_TRUE(playing(AnimSlot(0)));
}

// A coach whose side goes from tactics 1 to 2 keeps both animations until his life is full.
TEST_F(GuiAssist, ACoachKeepsBothTacticsAnimationsUntilFullLife) {
    aw.mgr[0].tactics = 1;
    match_disp_as_entry(1, 0, 0, 40);
    EXPECT_TRUE(playing(AnimSlot(1)));
    EXPECT_TRUE(playing(TacticsSlot(1, 1)));
    EXPECT_FALSE(playing(TacticsSlot(1, 2)));
    aw.mgr[0].tactics = 2;
    match_disp_as_entry(1, 0, 0, 60);
    EXPECT_TRUE(playing(TacticsSlot(1, 1))) << "only the missing slot is started";
    EXPECT_TRUE(playing(TacticsSlot(1, 2)));
    aw.mgr[0].tactics = 0;
    match_disp_as_entry(1, 0, 0, 70);
    EXPECT_FALSE(playing(TacticsSlot(1, 1))) << "no tactics: both end";
    EXPECT_FALSE(playing(TacticsSlot(1, 2)));
    aw.mgr[0].tactics = 2;
    match_disp_as_entry(1, 0, 0, 80);
    match_disp_as_entry(1, 0, 0, 100);
    EXPECT_FALSE(playing(AnimSlot(1)));
    EXPECT_FALSE(playing(TacticsSlot(1, 2)));
}

// Lamp i is a mark from the level on and a base below it.
TEST_F(GuiAssist, LampsShowMarksFromTheLevelOn) {
    struct Case {
        int level;
        int bases;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const Case& c : cases) {
        klvResetOT();
        match_disp_as_entry(0, 0, c.level, 100);
        int bases = 0, marks = 0;
        // at the lamps' row: the mark's cut (139) lies below texel row 32 of the page, the bases' above
        for (const ENTRY_PRM& e : sprites(OT_LAMP)) {
            if (e.xy[0][1] < 115.0f || e.xy[0][1] > 117.0f) continue;
            if (e.uv[0][1] * guitest::kPage > 32.0f) marks++;
            else bases++;
        }
        EXPECT_EQ(bases, c.bases) << "level " << c.level;
        EXPECT_EQ(marks, 3 - c.bases) << "level " << c.level;
    }
}

}  // namespace
