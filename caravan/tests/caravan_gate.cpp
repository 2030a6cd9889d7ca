// Route gates: a shut gate sends the walker back unchanged, an open one opens all its roads at once
// and lets the walk end on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"

namespace {

// Runs the gate steps on a small map with one gate and checks where they leave the walker, the
// flags and the task stack. Each test pushes the steps itself and then lets OK presses close
// whatever they open. A shut gate and an opened one leave the same two steps behind, so the
// cleared mark and the route-changed flag are what tell them apart. The save is copied before each
// test and put back after it, since opening a gate writes to it.
class CaravanGate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        saved = std::make_unique<SAVEDATA_USR>(g_Savedata_Usr);
        work = caravantest::freshWork(grid);
        std::memset(static_cast<void*>(events), 0, sizeof events);
        events[1].kind = CARAVAN_EV_OTHER, events[1].sub = CARAVAN_SUB_GATE, events[1].arg3 = 2;
        events[1].text9 = 2595, events[1].text10 = 2595;
        work->event = events;
        work->event_num = 2;
        // Cells are stored row by row, so (5, 3) is index 35; the value 1 ties the cell to
        // events[1] and to the roads with key 1.
        grid[5 + 10 * 3].value = 1;  // the gate at (5, 3)
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        work->spacing = 2.0f;
        player.crv_trg_cell[0] = 5, player.crv_trg_cell[1] = 3;
        gpCaravan_Work = work.get();
        caravantest::steadyFrames();
    }
    void TearDown() override {
        caravantest::leaveWork(task);
        g_Savedata_Usr = *saved;
    }
    // Runs until `step` has left the stack, pressing OK every other frame.
    void run_off(TASK_STEP step) {
        const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
        // The whole stack is searched and not just its top, because the step may wait below others
        // that it has pushed.
        auto on = [&] {
            for (s32 i = task.top; i < task.capacity; i++)
                if (task.entries[i].step == step) return true;
            return false;
        };
        for (int f = 0; f < 600 && on(); f++) {
            // OK is down on odd frames only, so each press is a new one and the first Update runs
            // without it.
            klvwk.pad[0].pressed = (f & 1) ? ok : 0;
            task.Update();
        }
        klvwk.pad[0].pressed = 0;
    }
    std::vector<TASK_STEP> stack() const {
        std::vector<TASK_STEP> s;
        // The top comes first, so the list reads in the order the steps will run.
        for (s32 i = task.top; i < task.capacity; i++) s.push_back(task.entries[i].step);
        return s;
    }

    std::unique_ptr<SAVEDATA_USR> saved;
    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    CARAVAN_EVENT_DATA events[2];
    cTASK task;
    _PWORK player{};
};

TEST_F(CaravanGate, AShutGateSendsTheWalkerBackOneAndAHalfAndStaysShut) {
    // stopped short on the way in from the cell below (moving in direction 0, up)
    work->flag = CARAVAN_FLAG_FIRST_VISIT;
    work->move_dir = 0;
    player.crv_trg[0] = 4.0f, player.crv_trg[1] = 6.0f;
    player.crv_cell[0] = 5, player.crv_cell[1] = 4;
    // The second visit shows that the first left nothing behind that would skip the gate. The
    // player's cell is then still the gate, but the target position is unchanged, so the same 4.5
    // must come out.
    for (int visit = 0; visit < 2; visit++) {
        SCOPED_TRACE(visit);
        task.Clear();
        task.Push(Task_AskStopRoute, nullptr);
        run_off(Task_AskStopRoute);
        EXPECT_EQ(player.crv_cell[0], 5);
        EXPECT_EQ(player.crv_cell[1], 3) << "it stood on the gate for the close-up";
        EXPECT_NEAR(player.pos[0], 4.0f, 1e-5f);
        EXPECT_NEAR(player.pos[1], 6.0f - 1.5f, 1e-5f) << "1.5 back towards the cell it came from";
        EXPECT_EQ(work->move_dir, 4);
        const std::vector<TASK_STEP> want = {Task_TurnMovePlayer, Task_StopPlayer};
        EXPECT_EQ(stack(), want);
        EXPECT_FALSE(caravan_is_cleared(1, 5 + 10 * 3)) << "asked again on the next walk";
        EXPECT_FALSE(work->flag & (CARAVAN_FLAG_POPUP | CARAVAN_FLAG_FIRST_VISIT | CARAVAN_FLAG_ROUTE_CHANGED));
        // The visit cleared the flag and turned the direction to 4, so both are put back for the
        // next round.
        work->flag = CARAVAN_FLAG_FIRST_VISIT;
        work->move_dir = 0;
    }
}

TEST_F(CaravanGate, AnOpenedGateOpensEveryRoadInOneFrameAndTheWalkEndsOnIt) {
    static _PDISP pieces[3], marks[3];
    for (auto* p : {&pieces[0], &pieces[1], &pieces[2]}) p->flag = 0x1;
    for (auto* p : {&marks[0], &marks[1], &marks[2]}) p->flag = 0;
    work->marker[3][5].route[2] = &pieces[0];
    work->marker[3][5].route[5] = &pieces[1];
    work->marker[3][5].event_route[2] = &marks[0];
    work->marker[3][5].event_route[5] = &marks[1];
    // Its key 7 differs from the gate's 1, which makes its road the control that must stay as it
    // was.
    grid[1 + 10 * 1].value = 7;  // another cell with its own road
    work->marker[1][1].route[0] = &pieces[2];
    CARAVAN_ROAD_SETTING_DATA roads[4];
    std::memset(static_cast<void*>(roads), 0, sizeof roads);
    roads[0].key = 1, roads[0].dir = 2, roads[0].type = 1;
    roads[1].key = 7, roads[1].dir = 0, roads[1].type = 1;
    // The only road of type 2: its bit 6 must be the only one recorded in the save. The type 1
    // roads have bit 0 here, so recording them would show as an extra 1.
    roads[2].key = 1, roads[2].dir = 5, roads[2].type = 2, roads[2].bit = 6;
    work->road = roads;
    // The last step pushed runs first: the roads open, and the asking step below waits for its
    // turn.
    task.Push(Task_AskOpenRoute, nullptr);
    task.Push(Task_DispOpenRoute, nullptr);
    task.Update();
    EXPECT_FALSE(pieces[0].flag & 0x1);
    EXPECT_FALSE(pieces[1].flag & 0x1) << "both roads in the same frame";
    EXPECT_TRUE(pieces[2].flag & 0x1) << "another cell's road stays";
    EXPECT_EQ(marks[0].flag & 0x201, 0x201);
    EXPECT_EQ(marks[1].flag & 0x201, 0x201);
    EXPECT_EQ(u32(caravan_sv().opened_route), 1u << 6);
    EXPECT_FALSE(caravan_is_cleared(1, 5 + 10 * 3)) << "cleared after the popup";
    run_off(Task_AskOpenRoute);
    EXPECT_TRUE(caravan_is_cleared(1, 5 + 10 * 3));
    const std::vector<TASK_STEP> want = {Task_TurnMovePlayer, Task_StopPlayer};
    EXPECT_EQ(stack(), want);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_ROUTE_CHANGED) << "the walk ends on the gate";
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_POPUP | CARAVAN_FLAG_FIRST_VISIT));
}

}  // namespace
