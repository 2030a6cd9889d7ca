// The condition events: the bonus lines on 4 x 4 grids of levels, what they raise, the spin's
// draw, the paid offer and the one-step raise.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_condition.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/endian.h"
#include "ui/Popup.h"

namespace {

// Checks how condition levels 0, 1 and 2 behave on a grid of sixteen cells and in the caravan's
// steps. The plain tests call the rules directly: levels become line bits, line bits become raises
// for each cell, and a draw gives one level. The fixture tests run on a zeroed work and put the
// save back afterwards, because the offer spends points and a raise alters a player record. The
// offer is driven frame by frame through the pad, and the step it leaves on the stack tells how it
// ended.
constexpr int B = 0, N = 1, G = 2;

// Bits 0x1 to 0x8 stand for rows 0 to 3, 0x10 for the diagonal from cell 0 and 0x20 for the one
// from cell 3. Columns have no bit, so a grid of all 0 gives 0x3F. A grid of all 2 gives 0x30,
// since good rows do not count but two full diagonals do.
TEST(CaravanConditionLines, FourEqualInALineCountUnlessARowOrALoneDiagonalIsGood) {
    const struct {
        const char* name;
        int lv[16];
        u8 bits;
    } cases[] = {
        {"row 1 good", {N, B, N, B, G, G, G, G, B, N, B, N, N, B, N, B}, 0x00},
        {"row 1 bad", {N, G, N, G, B, B, B, B, G, N, G, N, N, G, N, G}, 0x02},
        {"diagonal good, anti mixed", {G, N, B, N, B, G, N, B, N, B, G, N, B, N, B, G}, 0x00},
        {"diagonal normal alone", {N, G, B, G, B, N, G, B, G, B, N, G, B, G, B, N}, 0x10},
        {"anti-diagonal good alone", {N, B, N, G, B, N, G, B, N, G, B, N, G, B, N, B}, 0x00},
        {"both diagonals, any level", {G, B, N, N, B, G, N, B, N, N, G, B, N, B, N, G}, 0x30},
        {"all bad", {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, B}, 0x3F},
        {"all good", {G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G}, 0x30},
    };
    for (const auto& c : cases) EXPECT_EQ(caravan_condition_lines(c.lv), c.bits) << c.name;
}

TEST(CaravanConditionLines, BothDiagonalsRaiseAllOnceAndACountedRowTwice) {
    int times[16];
    caravan_condition_raise_lines(0x30 | 0x4, times);
    for (int p = 0; p < 16; p++) EXPECT_EQ(times[p], p / 4 == 2 ? 2 : 1) << p;
    // The same array goes in again, so the old counts must be overwritten: cell 8 falls from 2 to
    // 0. Cell 0 lies on both row 0 and the diagonal and gets 2.
    caravan_condition_raise_lines(0x10 | 0x1, times);
    const int want[16] = {2, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int p = 0; p < 16; p++) EXPECT_EQ(times[p], want[p]) << p;
}

TEST(CaravanConditionLines, TheSpinDrawsGoodAThirdNormalAHalfBadASixth) {
    // The fixed seed makes the counts repeatable. About 20000, 30000 and 10000 of the 60000 draws
    // are expected, each within 600.
    klvRndInit(3);
    int n[3] = {};
    const int total = 60000;
    for (int i = 0; i < total; i++) n[caravan_condition_draw()]++;
    EXPECT_NEAR(n[G] / double(total), 1.0 / 3, 0.01);
    EXPECT_NEAR(n[N] / double(total), 1.0 / 2, 0.01);
    EXPECT_NEAR(n[B] / double(total), 1.0 / 6, 0.01);
}

class CaravanCondition : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        saved = std::make_unique<SAVEDATA_USR>(g_Savedata_Usr);
        work = std::make_unique<Caravan_WORK>();
        std::memset(static_cast<void*>(work.get()), 0, sizeof(Caravan_WORK));
        work->map = 1;
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        gpCaravan_Work = work.get();
        caravantest::steadyFrames();
    }
    void TearDown() override {
        caravantest::leaveWork(task);
        g_Savedata_Usr = *saved;
    }
    // Runs the offer, pressing OK with the cursor moved down `down` times; the step on top after it.
    TASK_STEP offer(int down) {
        task.Push(Task_StartConditionShuffle, nullptr);
        const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
        int f = 0;
        for (; f < 600 && task.entries[task.top].step == Task_StartConditionShuffle; f++) {
            klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
            // The first press falls on frame 64, then one comes every fourth frame. With down = 1,
            // frame 64 moves the cursor and frame 68 presses OK; the count drops in the second
            // assignment, after the first has read it.
            if (f > 60 && f % 4 == 0) {
                klvwk.pad[0].pressed = down > 0 ? u32(PAD_DOWN) : ok;
                klvwk.pad[0].repeat = down-- > 0 ? u32(PAD_DOWN) : 0;
            }
            // The first Update has opened the popup by now, so its choices are read before any
            // press. The hook runs here to change the save while the question stands.
            if (f == 1) {
                const cPopup* p = static_cast<const cPopup*>(work->popup);
                choices = p != nullptr ? p->get_selectnum() : -1;
                if (after_open) after_open();
            }
            task.Update();
        }
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
        return task.IsEmpty() ? nullptr : task.entries[task.top].step;
    }
    s32 price() const { return caravan_param(0x1EE0); }

    std::unique_ptr<SAVEDATA_USR> saved;
    std::unique_ptr<Caravan_WORK> work;
    cTASK task;
    int choices = 0;
    void (*after_open)() = nullptr;
};

TEST_F(CaravanCondition, TheOfferTakesThePriceOnlyWhenTheBalanceCoversItAtAcceptance) {
    ASSERT_GT(price(), 0);
    Savedata_SetVelkorPoint(price());
    EXPECT_EQ(offer(0), Task_ChangeConditionShuffle);
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_POPUP);

    task.Clear();
    Savedata_SetVelkorPoint(price() - 1);
    EXPECT_EQ(offer(0), Task_EndConditionShuffle);
    EXPECT_EQ(choices, 1) << "only the closing line";
    EXPECT_EQ(Savedata_GetVelkorPoint(), price() - 1);

    task.Clear();
    // Twice the price, so the refusal alone decides and not a lack of points.
    Savedata_SetVelkorPoint(price() * 2);
    EXPECT_EQ(offer(1), Task_EndConditionShuffle) << "declined";
    EXPECT_EQ(Savedata_GetVelkorPoint(), price() * 2);

    task.Clear();
    Savedata_SetVelkorPoint(price());
    after_open = [] { Savedata_SetVelkorPoint(0); };
    EXPECT_EQ(offer(0), Task_EndConditionShuffle) << "the balance fell while the offer was open";
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
}

TEST_F(CaravanCondition, ARaiseIsOneStepAndGoodStays) {
    const s32 id = 1;
    ASSERT_NE(Savedata_getPlayerData(id), nullptr);
    const struct {
        int from, to;
    } cases[] = {{B, N}, {N, G}, {G, G}};
    for (const auto& c : cases) {
        // Set anew in each round, because the rounds share one player record.
        caravan_condition_set(id, c.from);
        EXPECT_EQ(caravan_condition_level(id), c.from);
        caravan_condition_raise(id);
        EXPECT_EQ(caravan_condition_level(id), c.to) << c.from;
        // The low two bits of the flag must not both be set after a raise, even one from the top
        // level.
        EXPECT_NE(u32(Savedata_getPlayerData(id)->flag) & 0x3, 0x3u);
    }
    EXPECT_EQ(caravan_condition_level(0), N) << "an empty slot reads as normal";
}

}  // namespace
