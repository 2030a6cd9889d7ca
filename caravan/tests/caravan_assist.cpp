// The assist characters: the entrance to the stand-off and the exit, the two comments in their
// balloon, a present's gesture, the name plate on either screen and a record without a character.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/nc6uty.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/endian.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/SprAnim.h"

namespace assisttest {

// Column and row of the event's cell. The marker table is indexed row first, the grid is flat as
// column + CARAVAN_GRID * row.
constexpr int kX = 4, kY = 6;
// Text ids for the first and last comment. Both must have text in the booted master data, as the
// tests expect a length above 0; an id of 0 stands for no comment.
constexpr s32 kFirst = 7103, kLast = 7105;

}  // namespace assisttest

namespace {

using namespace assisttest;

// Sets the player one cell left of an assist event and drives the task steps by hand: start() runs
// a step's START phase, frame() one EXEC phase, read_through() a whole comment.
class CaravanAssist : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        work = caravantest::freshWork(grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        player.crv_cell[0] = kX - 1, player.crv_cell[1] = kY;
        player.crv_trg_cell[0] = kX, player.crv_trg_cell[1] = kY;
        work->marker[kY][kX].chara = &chara;
        // Ties the cell to events[1], the record event() fills; events[0] stays zeroed.
        grid[kX + CARAVAN_GRID * kY].value = 1;
        event(CARAVAN_SUB_ASSIST, kFirst, kLast);
        work->event = events;
        work->event_num = 2;
        work->spr[CARAVAN_SPR_EFFECT] = &fx.p;
        work->cb.pVsEffect = &plate;
        work->balloon = &balloon;
        work->comment = &comment;
        comment.init(2);
        // The global only borrows the pointer, ownership stays with the fixture.
        gpCaravan_Work = work.get();
        caravantest::steadyFrames();
    }
    void TearDown() override {
        caravantest::leaveWork(task);
    }
    void event(s32 sub, s32 first, s32 last, s32 who = 75) {
        // The whole record is reset first, so a test that calls event() again inherits nothing
        // from SetUp or an earlier case.
        events[1] = CARAVAN_EVENT_DATA{};
        events[1].kind = CARAVAN_EV_OTHER, events[1].sub = sub, events[1].chara = who;
        events[1].text9 = first, events[1].text10 = last;
    }
    u32 ok() { return appButtonMask(BTN_OK, wiiConGetExtension(0)); }
    // One frame of the step on top, the balloon's mode stepping as the map's frame steps it.
    void frame(u32 pressed = 0) {
        // The press lasts for this one step call and is cleared right after it, so it can't
        // confirm a second comment in the next frame.
        klvwk.pad[0].pressed = pressed;
        // The stack must hold a step here; a step may pop itself, so tests check for an empty
        // stack before running on.
        const cTASK::ENTRY& e = task.entries[task.top];
        e.step(TASK_PHASE_EXEC, e.work);
        klvwk.pad[0].pressed = 0;
        balloon.mode.update();
        // Balloon modes go in threes: remainder 1 is opening, 2 is open, 0 is closing or closed.
        // Mode 1 asks for 2 and mode 3 asks for 0, requests written after this frame's update and
        // so left for a later one.
        if (balloon.mode.lMode % 3 == 1) balloon.mode.lNextMode = balloon.mode.lMode + 1;  // opened at once
        if (balloon.mode.lMode % 3 == 0) balloon.mode.lNextMode = 0;                        // closed at once
        comment.exec();
    }
    void start(TASK_STEP step, intptr_t arg = 0) {
        task.Push(step, reinterpret_cast<void*>(arg));
        // frame() runs only the EXEC phase, so START is called here with the same argument that
        // was pushed.
        step(TASK_PHASE_START, reinterpret_cast<void*>(arg));
    }
    // Emptiness is tested first because top names no valid entry on an empty stack.
    bool top_is(TASK_STEP step) const { return !task.IsEmpty() && task.entries[task.top].step == step; }
    bool balloon_open() const { return balloon.mode.lMode != 0 && balloon.mode.lMode % 3 != 0; }
    // Frames of the comment on top until it pops: A pressed whenever the whole text shows with the
    // wait mark.
    int read_through(TASK_STEP step, int* presses) {
        int frames = 0;
        *presses = 0;
        // The cap of 400 frames ends the loop if a step never pops, so the test fails on its later
        // checks instead of hanging.
        while (top_is(step) && frames < 400) {
            // An empty text also satisfies shownCount >= length, as 0 >= 0, so the wait mark has
            // to be up as well.
            const bool press = balloon.showNext != 0 && comment.shownCount >= comment.length;
            *presses += press ? 1 : 0;
            frame(press ? ok() : 0);
            frames++;
        }
        return frames;
    }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    CARAVAN_EVENT_DATA events[2]{};
    cTASK task;
    _PWORK player{}, chara{};
    caravantest::SlotPlayer fx;
    SSA::VS_EFFECT::CSetCallback plate;
    stClubroomBalloon balloon{};
    stClubroomCommentString comment{};
};

TEST_F(CaravanAssist, TheCharacterSlidesToTheStandOffAndLeavesAtItsOwnPace) {
    const caravantest::ParamOverride q(0x1ECC, 200);
    // Set before the start because the START phase hands this page to the name plate, checked
    // below as nTexPage 9.
    work->name_tex_slot[0] = 9;
    chara.pos[0] = 3.5f;
    start(Task_CharaStartAssist);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_CHARACTER);
    EXPECT_TRUE(caravan_is_cleared(1, kX + CARAVAN_GRID * kY)) << "marked before the comments";
    EXPECT_EQ(caravan_sv().cell[0][0], kX);
    EXPECT_EQ(caravan_sv().cell[0][1], kY);
    EXPECT_TRUE(fx.playing(6)) << "the name plate appears";
    EXPECT_EQ(plate.nTexPage, 9);
    EXPECT_EQ(plate.bWideOnly, 0) << "the assist plate shows on 4:3 too";
    chara.pos[0] = 3.5f;  // where the staging put it
    int frames = 0;
    f32 last = chara.pos[0];
    // The exact float comparison works because the last frame of the slide places the character at
    // 2.0 rather than adding one more step.
    while (chara.pos[0] != 2.0f && frames < 100) {
        frame();
        EXPECT_LT(chara.pos[0], last);
        last = chara.pos[0];
        frames++;
    }
    // 1.5 units in 0.3 seconds: 18 frames at 60 a second, the last placing it exactly
    EXPECT_NEAR(frames, 18, 1);
    EXPECT_EQ(chara.pos[0], 2.0f);
    for (int f = 0; f < 5; f++) frame();
    EXPECT_TRUE(top_is(Task_CharaStartAssist)) << "waits for the plate's entrance";
    // Ending the entrance by hand releases the step: its next frame starts animation 7 and pops.
    fx.finish(6);
    frame();
    EXPECT_TRUE(task.IsEmpty());
    EXPECT_TRUE(fx.playing(7)) << "the plate shown";

    // the exit: 5.5 units in 0.3 seconds, stopping once the rest is below one step
    work->flag |= CARAVAN_FLAG_CAPTURE;
    start(Task_WaitEndAssist);
    // Distance per frame: 5.5 / 0.3 is about 18.33 units a second, and 32 / 1920 is 1/60 second,
    // so about 0.306 units. 5.5 units take 18 such steps, within the 19 give or take 1 allowed
    // below.
    const f32 step = 5.5f / 0.3f * (32.0f / 1920.0f);
    frames = 0;
    while (top_is(Task_WaitEndAssist) && frames < 100) {
        const f32 before = chara.pos[0];
        frame();
        // The frame that pops the step is left out, as it need not move a full step.
        if (top_is(Task_WaitEndAssist)) EXPECT_NEAR(before - chara.pos[0], step, 1e-4f);
        frames++;
    }
    EXPECT_NEAR(frames, 19, 1);
    EXPECT_FALSE(work->flag & (CARAVAN_FLAG_CHARACTER | CARAVAN_FLAG_CAPTURE)) << "the staging ended";
}

TEST_F(CaravanAssist, AnAssistCommentKeepsItsBalloonOpenBetweenItsTwoComments) {
    int presses = 0;
    start(Task_CommentStartAssist, 1);
    EXPECT_GT(comment.length, 0);
    EXPECT_EQ(comment.shownCount, 0) << "the text types";
    read_through(Task_CommentStartAssist, &presses);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(balloon_open()) << "the last comment follows in the same balloon";
    EXPECT_EQ(comment.length, 0) << "the first text cleared";
    task.Push(Task_ChkScout, nullptr);  // what the last comment leaves below itself
    task.Pop(true);
    start(Task_CommentEndAssist);
    // -1 means no mode change is requested, so the balloon left open by the first comment is used
    // again.
    EXPECT_EQ(balloon.mode.lNextMode, -1) << "not opened again";
    EXPECT_GT(comment.length, 0);
    read_through(Task_CommentEndAssist, &presses);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(balloon_open());
    EXPECT_EQ(balloon.showNext, 0) << "the wait mark gone with it";
    EXPECT_TRUE(top_is(Task_WaitEndAssist));
}

TEST_F(CaravanAssist, APresentsFirstCommentClosesItsBalloon) {
    const struct {
        s32 sub;
        intptr_t animate;
        s32 last;
        // Whether the balloon stays open after the first comment. Of these cases only the assist
        // event with a nonzero argument and a last comment keeps it.
        bool kept;
    } cases[] = {
        {CARAVAN_SUB_ITEM, 0, kLast, false},       // the present's gesture follows
        {CARAVAN_SUB_ITEMGAME, 1, kLast, false},   // the game's own screens follow
        {CARAVAN_SUB_ASSIST, 1, 0, false},         // no last comment
        {CARAVAN_SUB_ASSIST, 1, kLast, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.animate << " " << c.last);
        task.Clear();
        event(c.sub, kFirst, c.last);
        int presses = 0;
        start(Task_CommentStartAssist, c.animate);
        read_through(Task_CommentStartAssist, &presses);
        EXPECT_EQ(balloon_open(), c.kept);
        // The last comment that would close a kept balloon isn't run here, so the mode is reset by
        // hand and each case begins with a closed balloon.
        balloon.mode = UtilityKit::CModeSwitch{};
        balloon.showNext = 0;
    }
}

TEST_F(CaravanAssist, AnEmptyCommentIsSkippedWithoutAPressAndTheWalkGoesOn) {
    event(CARAVAN_SUB_ASSIST, 0, 0);
    // A plain assignment clears the other flags, so ROUTE_CHANGED found set at the end must come
    // from the steps.
    work->flag = CARAVAN_FLAG_FIRST_VISIT;
    start(Task_CommentStartAssist, 1);
    frame();
    EXPECT_TRUE(task.IsEmpty()) << "no first text: gone in its first frame";
    EXPECT_FALSE(balloon_open());
    start(Task_CommentEndAssist);
    frame();
    std::string order;
    // The top entry has the lowest index and runs first, so walking up to capacity spells the
    // steps in running order. One string compare then checks both their order and that no other
    // step is present.
    for (s32 i = task.top; i < task.capacity; i++) {
        const TASK_STEP s = task.entries[i].step;
        order += s == Task_WaitEndAssist ? "leave " : s == Task_TurnMovePlayer ? "walk " : s == Task_StopPlayer ? "stop "
               : s == Task_ChkScout ? "scout " : "? ";
    }
    EXPECT_EQ(order, "leave walk stop scout ");
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_FIRST_VISIT);
    EXPECT_TRUE(work->flag & CARAVAN_FLAG_ROUTE_CHANGED);
}

TEST_F(CaravanAssist, ARecordNamingNoCharacterRunsItsCommentsWithoutASlide) {
    event(CARAVAN_SUB_ASSIST, kFirst, kLast, 0);
    work->marker[kY][kX].chara = nullptr;
    start(Task_CharaStartAssist);
    // The plate still plays without a character, so its entrance has to end before the step can
    // pop.
    fx.finish(6);
    frame();
    EXPECT_TRUE(task.IsEmpty()) << "nothing to slide";
    int presses = 0;
    start(Task_CommentStartAssist, 1);
    read_through(Task_CommentStartAssist, &presses);
    EXPECT_EQ(presses, 1) << "the comment still read";
    start(Task_CommentEndAssist);
    read_through(Task_CommentEndAssist, &presses);
    EXPECT_EQ(presses, 1);
    // A fatal check, because frame() below needs this step on the stack.
    ASSERT_TRUE(top_is(Task_WaitEndAssist));
    frame();
    EXPECT_TRUE(top_is(Task_ChkScout)) << "the exit has nothing to wait for";
    EXPECT_FALSE(work->flag & CARAVAN_FLAG_CHARACTER);
}

TEST_F(CaravanAssist, ThePresentWaitsForItsGestureThenTalksAgain) {
    _PDISP body{};
    _PANM anm{};
    body.anm = &anm;
    chara.disp = &body;
    event(CARAVAN_SUB_ITEM, kFirst, kLast);
    start(Task_PresentAnimAssist);
    EXPECT_EQ(chara.crv_anm, 6) << "the present gesture";
    // With both low bits clear the gesture counts as still playing; setting bit 0 further down
    // ends it. They are cleared after the start so that the START phase can't change them again.
    anm.flag &= ~0x3;
    for (int f = 0; f < 10; f++) frame();
    EXPECT_TRUE(top_is(Task_PresentAnimAssist)) << "while the gesture plays";
    anm.flag |= 0x1;
    frame();
    EXPECT_TRUE(task.IsEmpty());
    EXPECT_EQ(chara.crv_anm, 4) << "back to the talking pose";
    // body and anm are locals of this test while chara belongs to the fixture, so the pointer is
    // dropped before they go out of scope.
    chara.disp = nullptr;
}

TEST_F(CaravanAssist, TheAssistNamePlateIsDrawnOnANarrowScreen) {
    PRIM_SPR prim{};
    // The screen setting is global, so it is saved here and put back at the end for the tests that
    // follow.
    const u8 wide = klvwk.wide;
    // The START phase sets bWideOnly to 0 on the plate, which the narrow pass depends on.
    start(Task_CharaStartAssist);
    work->name_tex_slot[0] = 5;
    for (u8 w : {u8(0), u8(1)}) {
        klvwk.wide = w;
        plate.nTexPage = 5;
        // Cleared in each pass, so a 5 left by the narrow screen can't pass for the wide one's
        // result.
        prim.tex = 0;
        EXPECT_EQ(plate.CallbackFunction(nullptr, nullptr, 0, 0, 1.0f, &prim), 0) << int(w);
        EXPECT_EQ(prim.tex, 5);
    }
    klvwk.wide = wide;
}

}  // namespace
