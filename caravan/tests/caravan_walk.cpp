// The walk on hand-drawn caravan grids: the way to a target, the pad's direction and the pick of a
// road, the walk on over cleared cells, opening a road; the camera's pan and glide; the interface
// requests; the guidance targets and the standing commands; the cells' characters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "app/file.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_pad.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_pad.h"
#include "library/klv_work.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "tools/lib/caravan_build.h"
#include "tools/lib/container.h"
#include "tools/lib/tool_io.h"

namespace {

// Checks the walk over the caravan map, the camera, the interface requests, the targets and the
// cells' characters on small grids drawn by the tests. Helpers write cell values and two-ended
// roads into a ten by ten grid, and the stick is set as raw angle and strength. Some tests call
// one function and read its answer; others push steps and run the task stack frame by frame until
// the top step changes. The work record, pad, camera and save data are globals, so each set-up
// restores the neutral values, and tests that change more put it back themselves.
constexpr f32 kPi = float(M_PI);

// The flag is set after the boot has succeeded: a fatal failure returns early from here and leaves
// it false, so a later call tries again.
void boot_once() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    booted = true;
}

// A character record with a display and an animation record of its own.
struct Chara {
    _PWORK pw{};
    _PDISP disp{};
    _PANM anm{};
    // The record points at its own display and animation members, so a Chara must stay where it
    // was made; a copy would still point into the first one. Animation -1 means none is playing,
    // as 0 is a valid number.
    Chara() {
        pw.disp = &disp;
        disp.anm = &anm;
        anm.no = -1;
        anm.old_no = -1;
    }
};

class CaravanWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(boot_once()); }
    void SetUp() override {
        work = caravantest::freshWork(grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        // -1 marks an empty target slot, since 0 would be a real column or row.
        for (auto& c : work->target_cell) c[0] = c[1] = -1;
        work->roll_cell[0] = work->roll_cell[1] = -1;
        gpCaravan_Work = work.get();
        app_wk.user_pad[0] = 0;
        klvwk.pad[0] = KLV_PAD{};
        // With the camera at this angle the stick's angle can be used as the pad's direction
        // without a correction.
        klvwk.cam_yaw = kPi;
        // This bit takes the save command away, and one test sets it, so it is cleared for each.
        app_wk.flag &= ~0x8000u;
    }
    void TearDown() override {
        caravantest::leaveWork(task);
    }
    void cell(int x, int y, s32 value) { grid[x + 10 * y].value = value; }
    // A road of len steps from (x, y) in direction d, both ends marked.
    void road(int x, int y, int d, int len) {
        // Each step marks the cell it leaves with d and the cell it enters with the opposite, (d +
        // 4) % 8. Going east over four steps, the three cells between carry both 0 and 4. Nothing
        // checks the edge, so the road has to fit the grid.
        for (int k = 0; k < len; k++) {
            CARAVAN_CELL& a = grid[(x + k * g_RouteSetting[d].dx) + 10 * (y + k * g_RouteSetting[d].dy)];
            a.road = u32(a.road) | 1u << d;
            CARAVAN_CELL& b = grid[(x + (k + 1) * g_RouteSetting[d].dx) + 10 * (y + (k + 1) * g_RouteSetting[d].dy)];
            b.road = u32(b.road) | 1u << ((d + 4) % 8);
        }
    }
    // Writes the same full push in two forms, angle with strength and the digital held bits, so
    // that code reading either one sees the stick held.
    void stick(f32 angle) {
        klvwk.pad[0].l_ang = angle;
        klvwk.pad[0].l_mag = 128.0f;
        klvwk.pad[0].stick_held = set_anadig(128.0f, angle);
    }
    // An empty stack gives null, so comparing it with a step just fails instead of reading past
    // the entries.
    TASK_STEP top() const { return task.IsEmpty() ? nullptr : task.entries[task.top].step; }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    cTASK task;
};

// ---- Roads and the walk ----

TEST_F(CaravanWalk, RouteMapLabelsTheWayToTheTarget) {
    // a (1, 1) east to b (5, 1), south to the target c (5, 5); d (8, 8) stands alone
    cell(1, 1, 5), cell(5, 1, 6), cell(5, 5, 7), cell(8, 8, 8);
    road(1, 1, 0, 4);
    road(5, 1, 2, 4);
    s8 map[10][10];
    // -1 means not reached. The labelling starts from the target and writes just the cells it gets
    // to, so the map has to be filled beforehand.
    std::memset(map, -1, sizeof map);
    set_routemap_sub(map, 0, 5, 5);
    // The labels are distances in cells from the target: 0 at c, 4 at b after the south road, and
    // 4 + 4 = 8 at a.
    EXPECT_EQ(map[5][5], 0);
    EXPECT_EQ(map[1][5], 4);
    EXPECT_EQ(map[1][1], 8);
    EXPECT_EQ(map[8][8], -1) << "no way there";
    EXPECT_EQ(map[1][3], -1) << "a road's middle is no stop";
    EXPECT_EQ(route_move_chk(5, 5, map, true), -1) << "already there";
    // The answer is the direction of the road to take next, leading to a smaller label: east from
    // a, then south from b.
    EXPECT_EQ(route_move_chk(1, 1, map, true), 0);
    EXPECT_EQ(route_move_chk(5, 1, map, true), 2);
    EXPECT_EQ(route_move_chk(8, 8, map, true), -1);
    EXPECT_EQ(route_move_chk(1, 1, map, false), -1);
    // a closed road: both of its pieces hidden
    _PDISP normal{}, high{};
    // Bit 0x1 hides a display. Markers go by row, then column, so [1][5] and [5][5] are b and c,
    // each with its own end of the road between them.
    normal.flag = high.flag = 0x1;
    work->marker[1][5].route[2] = work->marker[5][5].route[6] = &normal;  // one road, both ends
    work->marker[1][5].arrow[2] = work->marker[5][5].arrow[6] = &high;
    // Without a fresh fill the labels of the open road would still be there and hide the result.
    std::memset(map, -1, sizeof map);
    set_routemap_sub(map, 0, 5, 5);
    EXPECT_EQ(map[1][5], -1);
}

TEST_F(CaravanWalk, PadPicksARoadOfTheCellRelativeToTheCamera) {
    // (5, 5) with roads east (0), south (2) and north (6)
    cell(5, 5, 1), cell(9, 5, 2), cell(5, 9, 3), cell(5, 1, 4);
    // The third road is drawn southwards from (5, 1), which gives (5, 5) its north end, direction
    // 6.
    road(5, 5, 0, 4), road(5, 5, 2, 4), road(5, 1, 2, 4);
    // the camera looks along -x: the stick's angle is the pad's
    const struct {
        f32 yaw, angle;
        int dir;  // -1: no tally
    } cases[] = {
        {kPi, 0.0f, 0},
        {kPi, -kPi / 4, -1},  // between the east and the south road: a diagonal the cell lacks
        {kPi, -kPi / 2, 2},
        {kPi + kPi / 2, 0.0f, 6},  // the camera turned a quarter: the same stick two directions on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Tallies add up from frame to frame, so they start at zero for each case. All eight are
        // then checked, which also catches a vote for a wrong direction.
        std::memset(work->tally, 0, sizeof work->tally);
        klvwk.cam_yaw = c.yaw;
        stick(c.angle);
        set_pad_dir(5, 5);
        for (int d = 0; d < 8; d++) EXPECT_EQ(work->tally[d], d == c.dir ? 1 : 0) << d;
    }
}

TEST_F(CaravanWalk, GatheredTalliesPickDiagonalsFirstThenTheLowest) {
    Chara p;
    work->player = &p.pw;
    stick(0.0f);
    // Odd directions are diagonals. They are compared first, and a straight one takes over just
    // with a higher count: 2 against 2 stays with the diagonal 1, while 3 against 2 goes to 0.
    const struct {
        s8 tally[8];
        int pick;
    } cases[] = {
        {{2, 2, 0, 0, 0, 0, 0, 0}, 1},  // equal: the diagonal
        {{0, 0, 0, 2, 0, 2, 0, 0}, 3},  // two diagonals: the lower
        {{3, 2, 0, 0, 0, 0, 0, 0}, 0},  // a straight one only when strictly more
        {{0, 0, 0, 0, 0, 0, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        task.Clear();
        task.Push(Task_ControlPlayer, nullptr);
        std::memcpy(work->tally, c.tally, sizeof c.tally);
        // The time for gathering has run out, so this frame has to decide. The grid has no roads
        // here, so the held stick adds no votes of its own.
        work->gather = 0;
        work->flag = 0;
        Task_ControlPlayer(TASK_PHASE_EXEC, nullptr);
        if (c.pick < 0) {
            EXPECT_EQ(top(), Task_ControlPlayer);
            EXPECT_GT(work->gather, 0) << "the gathering starts again";
            continue;
        }
        EXPECT_EQ(top(), Task_TurnMovePlayer);
        // The entry after the top is the one below it: the walk runs first and the stop follows
        // when it pops.
        EXPECT_EQ(task.entries[task.top + 1].step, Task_StopPlayer);
        EXPECT_EQ(work->move_dir, c.pick);
        EXPECT_EQ(work->flag & (CARAVAN_FLAG_ARMED | CARAVAN_FLAG_PASSED), CARAVAN_FLAG_ARMED | CARAVAN_FLAG_PASSED);
    }
}

TEST_F(CaravanWalk, AWalkGoesOnOnlyOverACellClearedWithTheStickOnItsRoad) {
    Chara p;
    work->player = &p.pw;
    cell(1, 5, 1), cell(5, 5, 2), cell(9, 5, 3);
    road(1, 5, 0, 4), road(5, 5, 0, 4);
    // The character stands on the middle cell, with a road on either side, and the stick points on
    // to the east.
    p.pw.crv_cell[0] = 5, p.pw.crv_cell[1] = 5;
    stick(0.0f);
    work->flag = CARAVAN_FLAG_PASSED;
    EXPECT_EQ(pass_marker_chk(), -1) << "not cleared";
    caravan_set_cleared(1, 5 + 10 * 5);
    EXPECT_EQ(pass_marker_chk(), 0);
    work->flag = CARAVAN_FLAG_PASSED | CARAVAN_FLAG_POINTER;
    EXPECT_EQ(pass_marker_chk(), -1) << "not under the pointer";
    work->flag = 0;
    EXPECT_EQ(pass_marker_chk(), -1) << "no walk chain";
    work->flag = CARAVAN_FLAG_PASSED;
    // A quarter turn upwards means direction 6, and the middle cell has roads to the east and west
    // alone.
    stick(kPi / 2);
    EXPECT_EQ(pass_marker_chk(), -1) << "the stick points at no road of the cell";
}

TEST_F(CaravanWalk, AHeldWalkGoesOnOverAClearedCellUnlessARoadChanged) {
    // (1, 5) east to the cleared (5, 5) and on east to (9, 5), the stick held east; the grid has
    // no nodes here, so the walk's target is the one set below and one step reaches it
    Chara p;
    work->player = &p.pw;
    cell(1, 5, 1), cell(5, 5, 2), cell(9, 5, 3);
    road(1, 5, 0, 4), road(5, 5, 0, 4);
    caravan_set_cleared(1, 5 + 10 * 5);
    stick(0.0f);
    klvwk.frames_f = 1.0f;
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // The walk changes the cell, place and flags, so both rounds begin again from (1, 5).
        p.pw.crv_cell[0] = 1, p.pw.crv_cell[1] = 5;
        p.pw.pos[0] = p.pw.pos[1] = 0.0f;
        p.pw.crv_trg[0] = 20.0f, p.pw.crv_trg[1] = 0.0f;
        p.pw.dir = 0.0f;
        p.pw.crv_dir = 0;
        // The movement of 30 is more than the 20 units to the target, so the first step reaches
        // it.
        p.anm.move[2] = 30.0f;
        work->move_dir = 0;
        work->flag = CARAVAN_FLAG_PASSED | CARAVAN_FLAG_ARMED | (changed ? CARAVAN_FLAG_ROUTE_CHANGED : 0);
        task.Clear();
        task.Push(Task_TurnMovePlayer, nullptr);
        task.Update();
        EXPECT_EQ(p.pw.crv_cell[0], 5) << "arrived";
        if (!changed) {
            EXPECT_EQ(top(), Task_TurnMovePlayer) << "on over the cleared cell";
            EXPECT_EQ(work->move_dir, 0);
        } else {
            EXPECT_TRUE(task.IsEmpty()) << "a changed road ends the walk";
            // The chain mark has to go, or the next arrival could walk on by itself; the change
            // mark goes with it, so that one changed road ends one walk.
            EXPECT_FALSE(work->flag & (CARAVAN_FLAG_PASSED | CARAVAN_FLAG_ROUTE_CHANGED));
        }
    }
}

TEST_F(CaravanWalk, ARoadOpensOnceAndItsCellMustBeThere) {
    cell(2, 2, 4), cell(6, 2, 5);
    road(2, 2, 0, 4);
    _PDISP piece{};
    piece.flag = 0x1;
    work->marker[2][2].route[0] = &piece;
    work->spacing = 5.0f;
    CARAVAN_ROAD_SETTING_DATA r{};
    // The road is named by a cell's value and a direction, not by a place: key 4 finds the cell at
    // (2, 2).
    r.key = 4;
    r.dir = 0;
    EXPECT_EQ(set_enable_route(&r, false), 1);
    // Opening clears the hidden bit. The answer is 1 when something was opened, so the second call
    // on the same road gives 0.
    EXPECT_EQ(piece.flag & 0x1, 0);
    EXPECT_EQ(set_enable_route(&r, true), 0) << "open already";
    r.key = 9;
    EXPECT_EQ(set_enable_route(&r, false), 0) << "no cell of that value";
}

// ---- Camera ----

TEST_F(CaravanWalk, APanPushedOutOvershootsAndSettlesInside) {
    s32 limit[4] = {-5, 5, 5, -5};  // left, top, right, bottom
    std::memcpy(work->limit, limit, sizeof limit);
    f32 x = 0, y = 0;
    // A push of 8 goes past the limit of 5, and the first call is allowed to leave the point
    // outside.
    work->pan_vel[0] = 8.0f;
    EXPECT_EQ(set_camera_trg(x, y, 0.0f, kPi, -0.37f, 0), 1);
    EXPECT_GT(x, 5.0f) << "a soft edge";
    work->pan_vel[0] = 0.0f;
    // With no more push the point is drawn back a little each frame. It must come to rest at the
    // edge, not spring back far into the map.
    for (int f = 0; f < 200; f++) set_camera_trg(x, y, 0.0f, kPi, -0.37f, 0);
    EXPECT_LE(x, 5.0f + 1e-3f);
    EXPECT_GT(x, 4.9f);
    f32 fx = 40.0f, fy = -30.0f;
    reset_camera_trg(fx, fy, 0.7f, 0);
    f32 u, v;
    // The point from the first clamp is clamped again and the difference taken. A clamp that
    // turned the limits with the camera wrongly would move it a second time.
    f32 cx = fx, cy = fy;
    reset_camera_trg(cx, cy, 0.7f, 0);
    u = cx - fx, v = cy - fy;
    EXPECT_NEAR(u, 0.0f, 1e-4f) << "a clamped point stays";
    EXPECT_NEAR(v, 0.0f, 1e-4f);
}

// A held direction pans the view the way it points on the screen, whatever way the camera looks:
// right along the screen's right (the look turned a quarter clockwise), up along the look.
TEST_F(CaravanWalk, APanGoesTheWayTheStickPointsOnTheScreen) {
    s32 limit[4] = {-50, 50, 50, -50};
    // Both sets of limits are made wide because the kinds of view use different ones; a pan of a
    // few frames must not be bent by an edge.
    std::memcpy(work->limit, limit, sizeof limit);
    std::memcpy(work->limit2, limit, sizeof limit);
    struct Case {
        int kind;
        bool world;
        f32 yaw;
    };
    for (const Case c : {Case{1, false, kPi / 2}, Case{1, false, -kPi / 2}, Case{1, false, 0.4f}, Case{0, false, kPi / 2},
                         Case{0, false, -2.0f}, Case{0, true, kPi / 2}, Case{0, true, 1.1f}}) {
        for (const f32 stick : {0.0f, kPi / 2, -kPi / 2, kPi}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " world " << c.world << " yaw " << c.yaw << " stick " << stick);
            work->limit_world = c.world ? 1 : 0;
            // Each case starts from rest, or the speed left by the one before would mix its
            // direction into the result.
            work->pan_speed = 0.0f;
            klvwk.cam_yaw = c.yaw;
            klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
            klvwk.pad[0].l_ang = stick;
            for (int f = 0; f < 5; f++) ctrl_map_camera(c.kind, true);
            const f32 dx = klvwk.cam_trg[0], dy = klvwk.cam_trg[1], len = std::sqrt(dx * dx + dy * dy);
            // The length divides the result below, so a pan that did not move has to stop the test
            // here.
            ASSERT_GT(len, 0.1f);
            // the screen's direction of the stick in the world: the look turned by stick - quarter
            const f32 want = c.yaw + stick - kPi / 2;
            // This is the cosine of the angle between the actual and the wanted direction; above
            // 0.999 they are less than 3 degrees apart.
            EXPECT_GT((dx * std::cos(want) + dy * std::sin(want)) / len, 0.999f);
        }
    }
    klvwk.pad[0].l_ang = 0.0f;
    work->limit_world = 0;
}

TEST_F(CaravanWalk, ABirdsEyePanReleasedSlowsByAThirdAndAGlideKeepsItsDistance) {
    s32 limit[4] = {-25, 25, 25, -25};
    std::memcpy(work->limit2, limit, sizeof limit);
    work->pan_speed = 0.5f;
    work->pan_dir = 0.0f;
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = 0.0f;
    EXPECT_EQ(ctrl_map_camera(1, false), 1);
    // One frame keeps 0.65 of the speed: 0.5 becomes 0.325. At that rate it falls below 0.05 after
    // six frames.
    EXPECT_FLOAT_EQ(work->pan_speed, 0.325f);
    for (int f = 0; f < 40 && ctrl_map_camera(1, false) == 1; f++) {
    }
    EXPECT_EQ(ctrl_map_camera(1, false), 0) << "then it reports the camera still";
    // the status button closes the view only once the pan has come to rest
    task.Push(Task_BirdViewCamera, nullptr);
    task.Update();  // its start stops the pan
    work->pan_speed = 0.5f;
    // Nothing clears the pad in this part, so the button stays pressed through the whole glide.
    // The view must still wait for the pan to end before it closes.
    klvwk.pad[0].pressed = appButtonMask(BTN_STATUS, wiiConGetExtension(0));
    task.Update();
    EXPECT_EQ(top(), Task_BirdViewCamera) << "still gliding";
    EXPECT_GT(work->pan_speed, 0.0f);
    for (int f = 0; f < 40 && top() == Task_BirdViewCamera; f++) task.Update();
    EXPECT_EQ(top(), Task_AdjustCamera) << "closed once still";
    EXPECT_LT(work->pan_speed, 0.05f);
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_BIRD_VIEW);
    klvwk.pad[0].pressed = 0;
    task.Clear();
    // a glide without a distance moves only the target
    klvwk.cam_dist = 34.0f;
    work->req_trg[0] = 10.0f, work->req_trg[1] = -4.0f;
    // A requested distance of 0 means keep the present one, so the 34 set above has to come
    // through the glide unchanged.
    work->req_dist = 0.0f;
    task.Push(Task_AdjustCamera, nullptr);
    for (int f = 0; f < 200 && top() == Task_AdjustCamera; f++) task.Update();
    EXPECT_NE(top(), Task_AdjustCamera);
    EXPECT_FLOAT_EQ(klvwk.cam_trg[0], 10.0f);
    EXPECT_FLOAT_EQ(klvwk.cam_trg[1], -4.0f);
    EXPECT_FLOAT_EQ(klvwk.cam_dist, 34.0f);
}

// ---- The start shots ----

TEST_F(CaravanWalk, StartShotsHoldWholeFramesAndCrossFadeBetween) {
    // shots without animations: each of the first three holds for its time, the fourth ends at once
    work->cam_param[12] = 1000;  // 1920 units of 1/32 frame: 60 frames and the one that falls below 0
    work->cam_param[13] = 500;
    const u32 cancel = appButtonMask(BTN_CANCEL, wiiConGetExtension(0));
    const u32 app_flag = app_wk.flag;
    // The hold takes frames 0 to 60, so the first cross-fade starts at 60. The next two shots need
    // 62 frames each, giving 122 and 184, and the fourth follows at 186. A cancel at frame 10
    // fades at once and skips the rest. The 30 fps case expects the same numbers, as the hold
    // counts frames and not time.
    const struct {
        const char* name;
        f32 frames_f;  // 1 at 60 frames a second, 2 at 30
        int cancel_at;
        std::vector<int> fades;
        int pop;
    } cases[] = {
        {"60 fps", 1.0f, -1, {60, 122, 184, 186}, 187},
        {"30 fps: as many frames, twice the time", 2.0f, -1, {60, 122, 184, 186}, 187},
        {"cancelled in the first shot", 1.0f, 10, {10}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        klvwk.frames_f = c.frames_f;
        klvwk.frame_step_f = 32.0f * c.frames_f;
        klvwk.frame_step = s32(klvwk.frame_step_f);
        work->flag = CARAVAN_FLAG_START_WAIT;
        caravan_sv().map_flags[0] = 0;
        task.Clear();
        task.Push(Task_StartCameraWait, nullptr);
        task.Push(Task_StartCamera, nullptr);
        std::vector<int> fades;
        int pop = -1;
        for (int f = 0; f < 400 && pop < 0; f++) {
            // Cleared before each update, so a hook found afterwards was installed in that very
            // frame and each cross-fade is listed once.
            klvwk.post_eff_hook = nullptr;
            // The button is down for one frame. With -1 it is never pressed, as f starts at 0.
            klvwk.pad[0].pressed = f == c.cancel_at ? cancel : 0;
            task.Update();
            if (klvwk.post_eff_hook == CrossFade_Exec) fades.push_back(f);
            if (top() != Task_StartCamera) pop = f;
        }
        klvwk.pad[0].pressed = 0;
        EXPECT_EQ(fades, c.fades);
        EXPECT_EQ(pop, c.pop) << "the step ends the frame after the last cross-fade starts";
        EXPECT_EQ(app_wk.loop_hook, play_marker_cb);
        // the wait holds while the last cross-fade runs, then marks the map seen
        EXPECT_FALSE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_START_SEEN);
        // Stands in for a cross-fade that is still running: the wait looks at the hook itself and
        // must not pop until it is gone.
        klvwk.post_eff_hook = CrossFade_Exec;
        task.Update();
        EXPECT_EQ(top(), Task_StartCameraWait);
        klvwk.post_eff_hook = nullptr;
        task.Update();
        EXPECT_TRUE(task.IsEmpty());
        EXPECT_TRUE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_START_SEEN);
        EXPECT_FALSE(work->flag & CARAVAN_FLAG_START_WAIT);
    }
    // The shots change global frame times, flags and hooks, so these are put back for the tests
    // that follow.
    CrossFade_FreeWork();
    klvwk.frames_f = 1.0f;
    klvwk.frame_step_f = 32.0f;
    klvwk.frame_step = 32;
    app_wk.flag = app_flag;
    app_wk.scn_anm = nullptr;
    app_wk.loop_hook = nullptr;
}

// ---- Interface requests ----

TEST_F(CaravanWalk, RequestChainsOfTheInterface) {
    // with players that hold nothing every animation has ended at once
    const struct {
        u32 ask, left;
        int result;
    } cases[] = {
        {0, 0, 0},
        {0x4, 0, 1},               // in, loop
        {0x40, 0, 1},              // out, end
        {0x1000, 0x20, 1},         // the menu out: the interface loops on
        {0x1000 | 0x2000, 0, 1},   // both: everything out
        {0x80000, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ask);
        work->ui_request = c.ask;
        work->flag = CARAVAN_FLAG_UI | CARAVAN_FLAG_UI_ACTION;
        EXPECT_EQ(ui_action_chk(), c.result);
        EXPECT_EQ(work->ui_request, c.left);
    }
    // the bird's-eye banner hidden while fading in fades out from where it is
    CSprAnim scroll;
    SSA_PLAYSLOT slot{};
    slot.ulFlags = 0x3;
    scroll.pstPlay = &slot;
    scroll.sSlotNum = 1;
    scroll.sPlayNum = 1;
    work->spr[CARAVAN_SPR_SCROLL] = &scroll;
    work->scroll_fade = 100.0f;
    klvwk.frame_step_f = 32.0f;
    // Both fades are asked for together. The fade-in has to be used up first, leaving just the
    // fade-out's bit for the next call.
    work->ui_request = 0x400000 | 0x800000;
    ui_action_chk();
    EXPECT_FLOAT_EQ(work->scroll_fade, 100.0f) << "the fade-in's last step and the first back";
    EXPECT_EQ(work->ui_request, 0x800000u);
    ui_action_chk();
    // The fade goes down by one frame step per call: 100 - 32 = 68.
    EXPECT_FLOAT_EQ(work->scroll_fade, 68.0f);
    // The player and its slot are locals of this test, so the links to them are cut before they go
    // out of scope.
    work->spr[CARAVAN_SPR_SCROLL] = nullptr;
    scroll.pstPlay = nullptr;
}

// ---- Targets and commands ----

TEST_F(CaravanWalk, TargetsFillTwoSlotsPerTriggerAndSetTheMusic) {
    cell(1, 1, 1), cell(2, 2, 2), cell(3, 3, 3), cell(4, 4, 4);
    CARAVAN_TARGET_DATA t[5]{};
    // A record names the cell value that triggers it, the cell value to point at, the goal's
    // number and the music.
    auto rec = [](CARAVAN_TARGET_DATA& r, s32 trigger, s32 target, s32 goal, s32 music) {
        r.type = 1;
        r.w[0] = trigger, r.w[1] = target, r.w[2] = goal, r.w[3] = music;
    };
    rec(t[0], 1, 2, 700, -10);
    rec(t[1], 1, 3, 701, -10);
    work->target = t;
    work->bgm_map = 5555;
    // Clearing the cell with value 1 sets off each record that has trigger 1. Their targets are
    // values 2 and 3, found at (2, 2) and (3, 3).
    caravan_set_cleared(1, 1 + 10 * 1);
    set_target_marker();
    EXPECT_EQ(work->target_cell[0][0], 2);
    EXPECT_EQ(work->target_cell[1][0], 3);
    EXPECT_EQ(work->target_cell[2][0], 2) << "the mark on the target";
    // When several records apply, the goal of the last one stays.
    EXPECT_EQ(work->next_goal, 701);
    EXPECT_EQ(work->bgm_req, 5555) << "-10 keeps the map's music";
    rec(t[2], 1, 4, 702, -10);
    set_target_marker();
    EXPECT_EQ(work->target_cell[0][0], 4) << "a third starts again at slot 0";
    // The third record takes slot 0 again and also empties slot 1, so an old target is not left
    // beside the new one.
    EXPECT_EQ(work->target_cell[1][0], -1);
}

// On each sample map the NEXT box names a goal from the start to the end: before any event, and
// once every event (the map's goal among them) has been won.
TEST_F(CaravanWalk, TheSampleMapsNextBoxNamesAGoalAtTheStartAndOnceAllIsWon) {
    for (int map = 1; map <= 3; map++) {
        SCOPED_TRACE("map " + std::to_string(map));
        std::vector<u8> src;
        ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/caravan/map" + std::to_string(map) + ".txt", src));
        std::vector<DcSection> secs;
        std::string err;
        ASSERT_TRUE(caravanParseMap(std::string(src.begin(), src.end()), secs, &err)) << err;
        const std::vector<u8> bytes = dcBuild(secs, &err);
        ASSERT_FALSE(bytes.empty()) << err;
        fuzz::ArenaBlock blk(bytes.data(), bytes.size());
        // The tables are read in place, so their offsets have to be relocated before any section
        // is asked for.
        DCReloc(blk.data(), blk.size(), 40119 + 2 * map);
        const auto* cells = reinterpret_cast<const CARAVAN_CELL*>(DCSection(blk.data(), 2));
        for (int c = 0; c < 100; c++) grid[c] = cells[c];
        work->map = map;
        // Unlike the cells, which are copied into the grid, the targets stay in the block. The
        // pointer is therefore cleared at the end of the round, before the block is gone.
        work->target = reinterpret_cast<CARAVAN_TARGET_DATA*>(DCSection(blk.data(), 3));
        std::memset(caravan_sv().cleared[map - 1], 0, sizeof caravan_sv().cleared[map - 1]);
        set_target_marker();
        EXPECT_NE(work->next_goal, 0) << "at the start";
        // Values from 1 to 999 are taken as the cells with events and marked as won, the map's
        // goal among them.
        for (int c = 0; c < 100; c++)
            if (s32(grid[c].value) > 0 && s32(grid[c].value) < 1000) caravan_set_cleared(map, c);
        set_target_marker();
        EXPECT_NE(work->next_goal, 0) << "with the goal won";
        work->target = nullptr;
    }
}

TEST_F(CaravanWalk, RolloverTakesTheLowerRowThenColumnOnScreenAndBalloonsOnce) {
    MenuCsrPointer_Init(true);
    _PDISP mdl{};
    SSA::INFO_BALLOON::CSetCallback balloon;
    work->cb.pInfoBalloon = &balloon;
    std::vector<CARAVAN_EVENT_DATA> events(2);
    events[1].kind = CARAVAN_EV_OTHER;
    events[1].sub = CARAVAN_SUB_SHUFFLE;
    work->event = events.data();
    work->event_num = 2;
    // a box of corners around (cx, cy), half size h
    auto place = [&](int x, int y, int cx, int cy, int h) {
        // Gives the cell a model and four screen corners, as if it had been drawn, and value 1 so
        // that it has an event to show.
        Caravan_WORK::_MARKER& m = work->marker[y][x];
        m.mdl = &mdl;
        const int c[4][2] = {{cx - h, cy - h}, {cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}};
        for (int k = 0; k < 4; k++) m.corner[k][0] = c[k][0], m.corner[k][1] = c[k][1], m.corner[k][2] = 0;
        cell(x, y, 1);
    };
    place(6, 3, 200, 200, 30);  // overlapping boxes: row 3 before row 4, then the lower column
    place(2, 4, 210, 200, 30);
    place(4, 3, 215, 205, 30);
    place(1, 1, -20, 100, 40);  // its centre off the screen, its box reaching in
    // The point lies inside the first three boxes. Row 3 comes before row 4, and within row 3
    // column 4 comes before column 6, so cell (4, 3) wins whatever the order of placing.
    MenuCsrPointer_SetCsr(0, 210, 205);
    rollover_chk();
    EXPECT_EQ(work->roll_cell[0], 4);
    EXPECT_EQ(work->roll_cell[1], 3);
    EXPECT_EQ(work->marker[3][4].roll & 1, 1);
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_ROLLOVER) << "no balloon until the menu asks";
    work->flag |= CARAVAN_FLAG_MENU;
    rollover_chk();
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_ROLLOVER);
    EXPECT_STREQ(balloon.szLine1, MESSGet(1, 2601));
    // The text is emptied as a probe: if the balloon were started again, the message would be
    // written back.
    balloon.szLine1[0] = '\0';
    rollover_chk();
    EXPECT_EQ(balloon.szLine1[0], '\0') << "not played again while the pointer stays";
    // This point is inside the box around (-20, 100), which reaches to x = 20, but its centre is
    // off the screen. The old roll-over ends and no new one starts.
    MenuCsrPointer_SetCsr(0, 10, 100);
    rollover_chk();
    EXPECT_EQ(work->roll_cell[0], -1) << "a centre off the screen is never rolled over";
    EXPECT_EQ(work->marker[3][4].roll & 1, 0);
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_ROLLOVER | CARAVAN_FLAG_MENU));
    work->cb.pInfoBalloon = nullptr;
    MenuCsrPointer_Term();
}

TEST_F(CaravanWalk, ARisingMarkerCarriesItsCharacterAndPutsItBack) {
    ASSERT_NO_FATAL_FAILURE(g3dtest::startScene());
    nw4r::g3d::ResFile f = g3dtest::build(
        "file mk.glb\nmodel mk\nnode root - 0 0 0\nmat m color 1 1 1 1\nbox root m 1 1 1\n");
    _PDISP marker{}, body{}, other{};
    for (_PDISP* d : {&marker, &body, &other}) d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    // The fourth argument makes the marker a host that can carry another model; the two bodies are
    // made without it.
    klvCreateMdl(&marker, f.GetResMdl(0).p, nullptr, true);
    klvCreateMdl(&body, f.GetResMdl(0).p, nullptr, false);
    klvCreateMdl(&other, f.GetResMdl(0).p, nullptr, false);
    marker.pos[0] = 10.0f, marker.pos[1] = 20.0f, marker.pos[2] = 0.25f;
    marker.ang = kPi / 2;
    _PWORK chara{};
    chara.disp = &body;
    body.pos[0] = 11.0f, body.pos[1] = 20.0f, body.pos[2] = 0.5f;
    body.ang = 0.3f;
    Caravan_WORK::_MARKER& m = work->marker[2][3];
    m.mdl = &marker;
    m.chara = &chara;

    rollover_mark_joint_flag(m, true);
    // The character is 1 unit along x from the marker, offset (1, 0). Turned back by the marker's
    // quarter turn this becomes (0, -1), and its angle loses the same quarter.
    EXPECT_NEAR(body.pos[0], 0.0f, 1e-5f) << "the offset turned into the marker's frame";
    EXPECT_NEAR(body.pos[1], -1.0f, 1e-5f);
    EXPECT_EQ(body.pos[2], 0.25f);
    EXPECT_NEAR(body.ang, 0.3f - kPi / 2, 1e-6f);
    EXPECT_EQ(chara.pos[1], body.pos[1]) << "the character's record follows";
    // Converting the place and joining the models are two separate calls, so after the first one
    // the marker still has no child.
    EXPECT_EQ(marker.mdlx->Size(), 0u) << "carried out in the drawing step";
    rollover_mark_joint(m, 3, 2);
    ASSERT_EQ(marker.mdlx->Size(), 1u);
    EXPECT_EQ(marker.mdlx->GetChild(0), body.mdl);
    EXPECT_EQ(m.roll_disp, &body);
    EXPECT_EQ(m.roll & 0x6, 0);
    // The same request is made twice to show that a joined character is left alone; converting (0,
    // -1) once more would throw it far off.
    rollover_mark_joint_flag(m, true);
    rollover_mark_joint(m, 3, 2);
    EXPECT_NEAR(body.pos[1], -1.0f, 1e-5f) << "a joined record is not converted again";
    EXPECT_EQ(marker.mdlx->Size(), 1u) << "nor carried twice";

    rollover_mark_joint_flag(m, false);
    // The comparison is exact, so a place worked back through the marker's angle with rounding
    // errors would not pass.
    EXPECT_EQ(body.pos[0], 11.0f) << "back on its own place";
    EXPECT_EQ(body.pos[1], 20.0f);
    EXPECT_EQ(body.pos[2], 0.5f);
    EXPECT_EQ(body.ang, 0.3f);
    rollover_mark_joint(m, 3, 2);
    EXPECT_EQ(marker.mdlx->Size(), 0u);
    EXPECT_EQ(body.mdl->GetParent(), nullptr);
    EXPECT_EQ(m.roll_disp, nullptr);

    // a marker with no room left: the character stays on its own place
    ASSERT_TRUE(marker.mdlx->PushBack("root", other.mdl));
    rollover_mark_joint_flag(m, true);
    rollover_mark_joint(m, 3, 2);
    EXPECT_EQ(m.roll_disp, nullptr);
    EXPECT_EQ(body.pos[0], 11.0f);
    EXPECT_EQ(chara.pos[0], 11.0f);
    EXPECT_EQ(body.ang, 0.3f);
    marker.mdlx->RemoveChild(other.mdl);
    // a marker without a host carries nothing
    _PDISP plain{};
    klvCreateMdl(&plain, f.GetResMdl(0).p, nullptr, false);
    m.mdl = &plain;
    // Without a host the request is dropped at once: the place is not converted and no request
    // bits stay behind for the drawing step.
    rollover_mark_joint_flag(m, true);
    EXPECT_EQ(body.pos[0], 11.0f);
    EXPECT_EQ(m.roll & 0x6, 0);
}

TEST_F(CaravanWalk, TheSaveCommandIsAbsentWithoutSaving) {
    Chara p;
    work->player = &p.pw;
    // The press stays on for all three calls, so the differing answers come from the save bit and
    // the interface request alone.
    klvwk.pad[0].pressed = 0x2000;
    app_wk.flag |= 0x8000u;
    EXPECT_EQ(common_maker_ctrl(), 0);
    EXPECT_TRUE(task.IsEmpty());
    app_wk.flag &= ~0x8000u;
    EXPECT_EQ(common_maker_ctrl(), 1);
    EXPECT_EQ(top(), Task_AskSaveCaravan);
    task.Clear();
    // A pending interface request must hold the command back even though saving is possible and
    // the button is down.
    work->ui_request = 0x10;
    EXPECT_EQ(common_maker_ctrl(), 0) << "nothing while the interface changes";
}

// ---- Characters ----

TEST_F(CaravanWalk, AnimationKindsAndTheirVariants) {
    be<s32> tbl[CARAVAN_ANM_KINDS * 4];
    // Each entry gets its own number, so the animation found shows which kind and variant were
    // read: kind 11, variant 3 is entry 47 and animation 57.
    for (int i = 0; i < CARAVAN_ANM_KINDS * 4; i++) tbl[i] = 10 + i;
    work->anm_tbl = tbl;
    Chara c;
    c.pw.ply_id = 362;
    EXPECT_EQ(set_anm(&c.pw, 11, 6, 0), 1);
    EXPECT_EQ(c.anm.no, 10 + 11 * 4 + 3) << "player 362 takes variant 3 for kind 11";
    EXPECT_EQ(c.anm.fade_len, 6);
    EXPECT_EQ(set_anm(&c.pw, 11, 2, 0), 0) << "the same animation again";
    // The second request asks for a blend of 2, but the animation is already playing, so the
    // running blend of 6 must not be replaced.
    EXPECT_EQ(c.anm.fade_len, 6) << "keeps its blend";
    EXPECT_EQ(set_anm(&c.pw, 9, 1, 0), 1);
    EXPECT_TRUE(c.anm.flag & 0x1000) << "the walk's root runs through";
    set_anm(&c.pw, 0, 1, 0);
    EXPECT_FALSE(c.anm.flag & 0x1000);
}

TEST_F(CaravanWalk, VersusHeightsBetweenTheSmallestAndTheTallest) {
    work->h_min = 1.5f, work->h_max = 2.0f;
    const f32 s = f32(caravan_param(0x1E84)) / 1000.0f;
    const f32 a = s * f32(caravan_param(0x1EAC)) / 100.0f, b = s * f32(caravan_param(0x1EB0)) / 100.0f;
    Chara c;
    // Covers both sides of the range and its two ends. At 1.75, halfway from 1.5 to 2.0, the
    // head's height is halfway between a and b; beyond the ends it stays at a or b.
    for (f32 h : {1.2f, 1.5f, 1.75f, 2.0f, 2.4f}) {
        SCOPED_TRACE(h);
        c.pw.height = h;
        const f32 hh = h * s;
        // The result is where the feet go, so the character's scaled height is taken off the
        // height chosen for the head.
        const f32 want = h >= 2.0f ? b - hh : h <= 1.5f ? a - hh : a + (hh - 1.5f * s) / (0.5f * s) * (b - a) - hh;
        EXPECT_NEAR(get_vs_init_height(&c.pw), want, 1e-5f);
    }
    c.pw.height = 2.0f;
    EXPECT_NEAR(get_vs_init_height(&c.pw) + 2.0f * s, b, 1e-5f) << "the tallest's head ends at B";
}

TEST_F(CaravanWalk, ACellCharacterStepsAsideWalksHomeAndTurnsBack) {
    // The table is all zeros, so whichever kind the character code asks for gives a valid
    // animation number.
    be<s32> tbl[CARAVAN_ANM_KINDS * 4]{};
    work->anm_tbl = tbl;
    Chara p, c;
    _PDISP marker{};
    work->player = &p.pw;
    work->marker[5][5].mdl = &marker;
    work->marker[5][5].chara = &c.pw;
    c.pw.crv_cell[0] = c.pw.crv_cell[1] = 5;
    c.pw.crv_home[0] = 10.0f, c.pw.crv_home[1] = 10.0f;
    p.pw.crv_trg_cell[0] = 2, p.pw.crv_trg_cell[1] = 2;  // walking past, to another cell
    klvwk.frames_f = 1.0f;
    for (int ply : {24, 183, 7}) {
        SCOPED_TRACE(ply);
        c.pw.ply_id = s16(ply);
        c.pw.pos[0] = c.pw.pos[1] = 10.0f;
        c.pw.flag = 0x4;
        // The map character is 0.8 away, between the two distances: inside 0.9, so player 7 steps
        // aside, but outside 0.7, so players 24 and 183 stay.
        p.pw.pos[0] = 10.8f, p.pw.pos[1] = 10.0f;
        chr_ctrl();
        const bool moved = c.pw.pos[0] != 10.0f || c.pw.pos[1] != 10.0f;
        EXPECT_EQ(moved, ply == 7) << "0.7 for players 24 and 183, else 0.9";
    }
    // the map character gone by: home at walking pace, a turn, the flag dropped right on its home
    c.pw.ply_id = 7;
    c.pw.pos[0] = 10.5f, c.pw.pos[1] = 10.0f;
    c.pw.flag = 0x4;
    p.pw.pos[0] = 0.0f, p.pw.pos[1] = 10.0f;
    int frames = 0;
    for (; frames < 200 && (c.pw.flag & 0x4); frames++) chr_ctrl();
    EXPECT_FALSE(c.pw.flag & 0x4);
    // The way home is 0.5 units. At 0.025 a frame that takes about 20 frames, and fewer than 18
    // would mean it was jumped.
    EXPECT_GE(frames, 0.45f / 0.025f) << "walked, not jumped";
    EXPECT_EQ(c.pw.pos[0], 10.0f);
    EXPECT_EQ(c.pw.pos[1], 10.0f);
    // The map character is straight towards -x, where the angle may come out as plus or minus pi,
    // so the sign is dropped.
    EXPECT_NEAR(std::fabs(c.pw.dir), kPi, 1e-3f) << "facing the map character";
    // idle characters do not turn under the pointer
    c.pw.dir = 0.3f;
    // From 0.3 the character would have to turn to face -x; under the pointer it keeps its angle,
    // and once the flag is gone the same call turns it.
    work->flag = CARAVAN_FLAG_POINTER;
    chr_ctrl();
    EXPECT_EQ(c.pw.dir, 0.3f);
    work->flag = 0;
    chr_ctrl();
    EXPECT_NE(c.pw.dir, 0.3f);
}

}  // namespace
