// Telops: one caption at a time, only the requested caption's parts and the untagged ones drawn, the
// caption page loaded per telop in a match and kept in training, nothing before the first request.
#include <gtest/gtest.h>

#include "app/file_res.h"
#include "app/task.h"
#include "clubroom/clubroom.h"
#include "match/gui_telop.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace TELOP;

constexpr int kFrames = 10;

class Telops : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        static cTASK task;
        task = cTASK{};
        task.Create(4);
        mpTask = &task;
        mSs3.SSA_alloc(2);
        // slot 0: an untagged band and the captions 0 and 10; slot 1: caption 500
        for (int slot = 0; slot < 2; slot++) {
            ssadtest::Ssad f(kFrames, slot == 0 ? 4 : 3);
            f.part(1, 0, -1);
            f.part(0, 0, -1, {1, 1, 16, 16});
            if (slot == 0) {
                f.part(0, 1, -1, {1, 1, 16, 16}).user({{0, 2, {0, 0, 0, 0}, ""}});
                f.part(0, 2, -1, {1, 1, 16, 16}).user({{0, 2, {10, 0, 0, 0}, ""}});
            } else {
                f.part(0, 1, -1, {1, 1, 16, 16}).user({{0, 2, {500, 0, 0, 0}, ""}});
            }
            files[slot] = f.b;
            ASSERT_EQ(mSs3.SSA_load_data(slot, files[slot].data(), int(files[slot].size())), 0);
        }
        mSs3.SSA_set_DirectUseTextureMax(0);
        mSs3.SSA_set_texture(GUI_TEX_MAIN, 0);
        mTRAININGf = 0;
        mFileIndex = 1343;
        gSScb_Phase.slot = SLOT_IDLE;
        g_sTexFlag[22] = 30091;  // the caption page as a telop leaves it loaded
    }
    void TearDown() override {
        mpTask = nullptr;
        g_sTexFlag[22] = 0;
        GuiTest::TearDown();
    }
    // The sprites a telop frame draws on the telop layer.
    size_t drawn_frame() {
        klvResetOT();
        SprAnim_ResetCalcBuff();
        const int r = match_gui_telop_exec();
        return r == 0 ? 0 : sprites(0x1010).size();
    }
    std::vector<u8> files[2];
};

TEST_F(Telops, NothingBeforeTheFirstRequest) {
    EXPECT_FALSE(match_gui_telop_is_exec());
    klvResetOT();
    EXPECT_EQ(match_gui_telop_exec(), 0);
    EXPECT_TRUE(queued(0x1010).empty());
}

TEST_F(Telops, TwoRequestsShowOnlyTheSecondAndTheFirstKeepsItsPage) {
    mTRAININGf = 1;  // no load step: the caption shows at once
    match_gui_telop_phase_start(0);
    EXPECT_EQ(drawn_frame(), 2u);  // the band and caption 0
    match_gui_telop_phase_start(500);
    EXPECT_EQ(g_sTexFlag[22], 30091) << "the dropped telop frees nothing";
    EXPECT_EQ(mSs3.SlotFlags(0), 0u);
    // the band of slot 1 and caption 500, nothing of slot 0
    EXPECT_EQ(drawn_frame(), 2u);
    EXPECT_EQ(gSScb_Phase.slot, 1);
    int n = 1;
    while (match_gui_telop_exec() != 0 && n < 50) n++;
    EXPECT_GE(n, kFrames);
    EXPECT_LE(n, kFrames + 2);
    // its end frees the caption page, in training too
    EXPECT_EQ(g_sTexFlag[22], 0);
    EXPECT_FALSE(match_gui_telop_is_exec());
}

TEST_F(Telops, AMatchLoadsTheCaptionPageFirstTrainingDoesNot) {
    for (int training : {0, 1}) {
        mTRAININGf = s8(training);
        mpTask->Clear();
        match_gui_telop_phase_start(10);
        EXPECT_TRUE(match_gui_telop_is_exec());
        const bool loadStep = mpTask->entries[mpTask->top].step == Task_LoadRes;
        EXPECT_EQ(loadStep, training == 0);
        EXPECT_EQ(mpTask->capacity - mpTask->top, training == 0 ? 2 : 1);
    }
}

TEST_F(Telops, TheCallbackDrawsTheRequestedCaptionOnly) {
    gSScb_Phase.id = 40;
    PRIM_SPR p{};
    SSAL_USER_DATA ud{};
    struct Case {
        s32 id;
        int hidden;
    } cases[] = {{40, 0}, {0, 1}, {50, 1}};
    for (const Case& c : cases) {
        ud.lRect[0] = c.id;
        EXPECT_EQ(gSScb_Phase.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), c.hidden) << c.id;
    }
    EXPECT_EQ(gSScb_Phase.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, nullptr), 1);
}

}  // namespace
