// The staging of a match or duel: the characters' entrance, the freeze, the blur and the closing
// camera's hand-over, and what the versus card and the name plate draw; the decision on the offer
// and the roster panel's cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "ui/SprAnim.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"

namespace {

// Plays the caravan's versus staging on a prepared work record and checks what the steps leave in
// the task stack, the camera, the save data and the draw records. The tests push a step and then
// call it themselves with a start, exec or end phase, so it moves on just when the test lets it.
// The second fixture adds two offers, a match and a duel, with a card already on show, and presses
// pad buttons to decide them. Work, pad and camera are globals shared between tests, so the
// fixtures set known values first and detach their own objects at the end.
class CaravanVs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    // The map character stands on cell (4, 6), x first, and the tests that need an offer or an
    // opponent put it on that same cell. A frame step of 32 is one frame at 60 a second, and both
    // the float and the integer form have to agree.
    void SetUp() override {
        work = caravantest::freshWork(grid);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        player.crv_cell[0] = 4, player.crv_cell[1] = 6;
        gpCaravan_Work = work.get();
        klvwk.frame_step_f = 32.0f;
        klvwk.frame_step = 32;
        klvwk.post_eff_hook = nullptr;
    }
    // The hook is cleared before the blur's work is freed, so Blur_Exec is never left installed
    // without the memory it belongs to.
    void TearDown() override {
        klvwk.post_eff_hook = nullptr;
        Blur_FreeWork();
        caravantest::leaveWork(task);
    }
    // Runs the top step until it pops (at most `limit` frames); the frames it took.
    int run(TASK_STEP step, void* arg, int limit = 600) {
        task.Push(step, arg);
        // The depth is taken after the push, and any change of it ends the loop: a step that
        // pushes another one stops the count just as one that pops does.
        const s32 depth = task.top;
        step(TASK_PHASE_START, arg);
        int frames = 0;
        while (task.top == depth && frames < limit) {
            step(TASK_PHASE_EXEC, arg);
            // No main loop runs here, so the fade has to be advanced by hand once a frame; a step
            // that waits for a fade would otherwise run to the limit.
            appFadeExec();
            frames++;
        }
        return frames;
    }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    cTASK task;
    _PWORK player{};
};

TEST_F(CaravanVs, TheTwoCharactersSlideInToTheStandOff) {
    _PWORK opp{}, mp{};
    // Markers are indexed row first, so [6][4] is the cell that crv_cell holds as 4, 6.
    work->marker[6][4].chara = &opp;
    work->match_player = &mp;
    // The parameter is in hundredths: 120 becomes the stand-off of 1.2 on either side of the
    // middle.
    const caravantest::ParamOverride d(0x1EA4, 120);
    opp.pos[0] = 3.5f, mp.pos[0] = -3.5f;
    task.Push(Task_CharaStartMatch, nullptr);
    const s32 depth = task.top;
    int frames = 0;
    f32 last = opp.pos[0];
    // The frame that pops the step is counted too, as the increment runs after the body. The limit
    // of 200 turns a slide that never arrives into a failed count instead of a hang.
    for (; task.top == depth && frames < 200; frames++) {
        Task_CharaStartMatch(TASK_PHASE_EXEC, nullptr);
        EXPECT_LE(opp.pos[0], last);
        EXPECT_FLOAT_EQ(opp.pos[0], -mp.pos[0]) << "both move alike";
        last = opp.pos[0];
    }
    EXPECT_EQ(opp.pos[0], 1.2f);
    EXPECT_EQ(mp.pos[0], -1.2f);
    // 2.3 units in 0.3 seconds: 18 frames at 60 a second, the last one placing them exactly
    EXPECT_NEAR(frames, 19, 1);
}

TEST_F(CaravanVs, TheBlurStartsWithTheWaitOrTheCloseUpAndIsFreedAtTheEnd) {
    // With 1 the blur must already be on when the wait starts; with 0 it must still be off there
    // and come with the close-up.
    for (int sw : {1, 0}) {
        SCOPED_TRACE(sw);
        const caravantest::ParamOverride blur(0x1EC4, sw);
        work->flag = CARAVAN_FLAG_CHARACTER;
        klvwk.post_eff_hook = nullptr;
        // The close-up goes in first and so lies under the wait, the order in which an accepted
        // offer stacks them.
        task.Push(Task_CameraStartMatch, nullptr);
        task.Push(Task_CameraStartWait, nullptr);
        Task_CameraStartWait(TASK_PHASE_START, nullptr);
        EXPECT_EQ(klvwk.post_eff_hook == Blur_Exec, sw == 1);
        task.Pop(true);
        Task_CameraStartMatch(TASK_PHASE_START, nullptr);
        EXPECT_TRUE(klvwk.post_eff_hook == Blur_Exec);
        task.Pop(true);
        Task_CameraStartMatch(TASK_PHASE_END, nullptr);
        EXPECT_TRUE(klvwk.post_eff_hook == nullptr);
        task.Clear();
    }
}

TEST_F(CaravanVs, TheCloseUpEndsWithTheWholeStackEmptiedAndTheMapMarked) {
    const caravantest::ParamOverride close(0x1EC8, 500);
    // No fade may be under way at the start, or the frame count would take in more than the step's
    // own fade.
    app_wk.fade_mode = 0;
    task.Push(Task_ControlPlayer, nullptr);  // what ran below the staging
    // The distance is kept in hundredths in the parameter, so the camera begins at the staging's
    // distance and the closing in can be measured from there.
    klvwk.cam_dist = f32(caravan_param(0x1EB8)) / 100.0f;
    const int frames = run(Task_CameraStartMatch, nullptr);
    EXPECT_TRUE(task.IsEmpty()) << "setup_select runs next";
    EXPECT_NEAR(frames, 30, 16) << "half a second, and the fade";
    EXPECT_LT(klvwk.cam_dist, 0.2f) << "the camera closed in";
    // Both bits have to be set: one of them alone would leave 0x2 or 0x4 after the mask.
    EXPECT_EQ(u32(caravan_sv().map_flags[0]) & 0x6, 0x6u);
    Task_CameraStartMatch(TASK_PHASE_END, nullptr);
    // Plays the screen back in, so that the next test does not inherit a dark screen or a busy
    // fade.
    appFadeIn(1);
    for (int i = 0; i < 10 && (app_wk.fade_mode & FADE_BUSY_MASK); i++) appFadeExec();
}

TEST_F(CaravanVs, FreezingTheMapTouchesTheInterfaceOnlyForAnEvent) {
    // The kind travels inside the step's pointer argument as a plain integer. Kind 0 asks for the
    // interface to go out with request 0x40, while kind 2 leaves the requests alone.
    for (intptr_t kind : {0, 2}) {
        SCOPED_TRACE(kind);
        work->ui_request = 0;
        work->flag = 0;
        player.flag = 0;
        task.Push(Task_EffectStartMatch, reinterpret_cast<void*>(kind));
        const s32 depth = task.top;
        Task_EffectStartMatch(TASK_PHASE_START, reinterpret_cast<void*>(kind));
        EXPECT_EQ(work->ui_request, kind == 0 ? 0x40u : 0u);
        Task_EffectStartMatch(TASK_PHASE_EXEC, reinterpret_cast<void*>(kind));
        EXPECT_EQ(task.top, depth) << "waits for the capture";
        // Nothing is drawn in this test, so it raises the capture flag itself to let the step go
        // on.
        work->flag |= CARAVAN_FLAG_CAPTURE;
        Task_EffectStartMatch(TASK_PHASE_EXEC, reinterpret_cast<void*>(kind));
        EXPECT_TRUE(task.IsEmpty());
        EXPECT_EQ(player.flag & 0x81, 0x81u) << "the map character hidden";
        EXPECT_TRUE(klvwk.post_eff_hook == nullptr);
    }
}

TEST_F(CaravanVs, TheCardDrawsOnlyWhatItsKindShows) {
    // a team whose rating word is 3, for the stars
    int team = -1, level = 0;
    // Both loops stop at the first hit because team and level are set together. A pair without a
    // definition gives null and is passed over.
    for (int t = 0; t < TEAM_NUM && team < 0; t++)
        for (int l = 0; l < 4 && team < 0; l++)
            if (const TEAM_DEF* d = getTeamDef(t, l); d != nullptr && d->team_w14 == 3) team = t, level = l;
    ASSERT_GE(team, 0) << "the sample teams carry ratings";
    CARAVAN_EVENT_DATA match{}, duel{};
    match.kind = CARAVAN_EV_MATCH, match.team = team, match.sub = level;
    duel.kind = CARAVAN_EV_DUEL, duel.sub = 2;
    SSA::VS_DIALOGUE::CSetCallback cb;
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    prim.pos[2][0] = 200 * 16;
    // Kind and argument go in through the first two rectangle values of the user data. The
    // callback answers 1 when the part is to be left out and 0 when it is to be drawn.
    auto call = [&](const CARAVAN_EVENT_DATA* e, int kind, int arg) {
        cb.pEvent = e;
        ud.lRect[0] = kind, ud.lRect[1] = arg;
        return cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim);
    };
    EXPECT_EQ(call(nullptr, 0, 0), 1) << "no event: nothing drawn";
    for (int k : {2, 3, 4, 5}) EXPECT_EQ(call(&duel, k, 1), 1) << "a duel shows no team, emblem or stars: " << k;
    for (int k : {6, 7, 8}) EXPECT_EQ(call(&match, k, 1), 1) << "a match shows no mini-game: " << k;
    // Each of the five places is asked for a full and an empty star, and exactly one of the two
    // may be drawn. With a rating of 3, place 3 gives full 0 and empty 1, and place 4 the reverse.
    for (int star = 1; star <= 5; star++) {
        SCOPED_TRACE(star);
        EXPECT_EQ(call(&match, 4, star), star <= 3 ? 0 : 1) << "full star";
        EXPECT_EQ(call(&match, 5, star), star <= 3 ? 1 : 0) << "empty star";
    }
    // Mini-games are numbered from 1 and the icons from 0, so the duel's sub value 2 reads icon 1.
    work->duel_icon[0][1] = 77;
    EXPECT_EQ(call(&duel, 6, 0), 0);
    EXPECT_EQ(prim.tex, 77) << "the picture of mini-game 2";
    // Sprite corners are in sixteenths of a pixel: 300 * 16 comes back as row 300. Kind 9 draws
    // nothing and is there just to note that row.
    prim.pos[0][1] = 300 * 16;
    EXPECT_EQ(call(&match, 9, 2), 1);
    EXPECT_EQ(cb.nNoRow, 300) << "the no option's row";
}

TEST_F(CaravanVs, TheMatchNamePlateIsLeftOutOnANarrowScreen) {
    SSA::VS_EFFECT::CSetCallback cb;
    PRIM_SPR prim{};
    const u8 wide = klvwk.wide;
    // A plate marked as wide only is dropped on a narrow screen, and an unmarked one is drawn
    // there. Page 0 means there is no picture, so the last case draws nothing even on a wide
    // screen.
    const struct {
        u8 wide, wide_only;
        s32 page;
        int result;
    } cases[] = {{0, 1, 5, 1}, {0, 0, 5, 0}, {1, 1, 5, 0}, {1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.wide) << " " << int(c.wide_only) << " " << c.page);
        klvwk.wide = c.wide;
        cb.bWideOnly = c.wide_only;
        cb.nTexPage = c.page;
        // Cleared before each call, so that page 5 can only have come from the callback.
        prim.tex = 0;
        EXPECT_EQ(cb.CallbackFunction(nullptr, nullptr, 0, 0, 1.0f, &prim), c.result);
        if (c.result == 0) {
            EXPECT_EQ(prim.tex, c.page);
        }
    }
    klvwk.wide = wide;
}

// ---- The decision ----

class CaravanDecide : public CaravanVs {
protected:
    // The base set-up comes first because it makes the work record filled in here. A cell's value
    // is the index of its event, so value 1 offers the match and value 2 the duel; events[0] stays
    // blank.
    void SetUp() override {
        CaravanVs::SetUp();
        events[1].kind = CARAVAN_EV_MATCH, events[1].team = 7, events[1].sub = 2, events[1].arg3 = 3;
        events[2].kind = CARAVAN_EV_DUEL, events[2].team = 9, events[2].sub = 4, events[2].chara = 0;
        work->event = events;
        work->event_num = 3;
        work->spr[CARAVAN_SPR_VS] = &vs.p;
        work->cb.pVsDialogue = &card;
        // -1 stands for no cell under the pointer, as 0 would name a real one.
        work->roll_cell[0] = work->roll_cell[1] = -1;
        grid[4 + 10 * 6].value = 1;
        app_wk.user_pad[0] = 0;
        klvwk.pad[0] = KLV_PAD{};
        g_CaravanData = CARAVAN_MATCH_DATA{};
    }
    // The sprite player and the card are members of this fixture, so the work lets go of them
    // before the base tear-down.
    void TearDown() override {
        klvwk.pad[0] = KLV_PAD{};
        work->spr[CARAVAN_SPR_VS] = nullptr;
        work->cb.pVsDialogue = nullptr;
        CaravanVs::TearDown();
    }
    void press(u32 bits) { klvwk.pad[0].pressed = bits; }
    // The bits of a button depend on the controller's extension, so tests ask for the mask instead
    // of using fixed bits.
    u32 button(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    // The asking step with the card's options shown and yes selected.
    void ask(TASK_STEP step) {
        task.Push(step, nullptr);
        step(TASK_PHASE_START, nullptr);
        // The step that brings the card in is not run, so its result is built by hand: the event,
        // the choice and the running animations.
        card.pEvent = caravan_cell_event(4, 6);
        card.nSelect = 0;
        // The choice is added to a base number: 8 is yes and 9 is no while selected, 10 and 11 the
        // same once decided.
        vs.p.PlaySsa(8, 0, 0, 0, 0x48, nullptr);
        vs.p.PlaySsa(7, 0, 0, 0, 0x48, nullptr);
    }
    void frame(TASK_STEP step, u32 bits) {
        // The press lasts for one exec and is then cleared, so a later frame does not see the
        // button again.
        press(bits);
        step(TASK_PHASE_EXEC, nullptr);
        press(0);
    }
    // Runs the asking step to its decision: the decided option played out.
    void settle(TASK_STEP step) {
        // To be called after a decision has been made. It ends the decided option's animation, and
        // one frame without buttons then lets the step act on the choice.
        vs.finish(10 + card.nSelect);
        frame(step, 0);
    }
    std::string stack() const {
        std::string out;
        // The stack grows towards lower indices, so reading from top to capacity lists the steps
        // in the order they will run. A step without a name here shows as a question mark.
        for (s32 i = task.top; i < task.capacity; i++) {
            const TASK_STEP s = task.entries[i].step;
            out += s == Task_VsDialogueOut ? "out " : s == Task_CameraStartWait ? "wait " : s == Task_CameraStartMatch ? "camera "
                 : s == Task_TurnMovePlayer ? "turn " : s == Task_StopPlayer ? "stop " : s == Task_ChangeMatchPlayerUIIn ? "panel-in "
                 : s == Task_ChangeMatchPlayer ? "change " : s == Task_ChangeMatchPlayerUIOut ? "panel-out " : s == Task_VsDialogueIn ? "in "
                 : s == Task_AskStartMatch ? "ask " : s == Task_AskStartReMatch ? "reask " : "? ";
        }
        return out;
    }

    CARAVAN_EVENT_DATA events[3]{};
    caravantest::SlotPlayer vs;
    SSA::VS_DIALOGUE::CSetCallback card;
};

TEST_F(CaravanDecide, TheOptionsMoveWithoutWrappingAndCancelAlwaysDeclines) {
    ask(Task_AskStartMatch);
    frame(Task_AskStartMatch, PAD_UP);
    EXPECT_EQ(card.nSelect, 0) << "no wrap above yes";
    frame(Task_AskStartMatch, PAD_DOWN);
    EXPECT_EQ(card.nSelect, 1);
    EXPECT_NE(vs.p.SlotFlags(9), 0u) << "no shown selected";
    frame(Task_AskStartMatch, PAD_DOWN);
    EXPECT_EQ(card.nSelect, 1) << "no wrap below no";
    frame(Task_AskStartMatch, PAD_UP);
    EXPECT_EQ(card.nSelect, 0);
    frame(Task_AskStartMatch, button(BTN_CANCEL));
    EXPECT_EQ(card.nSelect, 1) << "cancel declines from yes too";
    EXPECT_NE(vs.p.SlotFlags(11), 0u) << "no decided";
    frame(Task_AskStartMatch, 0);
    EXPECT_EQ(stack(), "ask ") << "waits for the decided option";
}

TEST_F(CaravanDecide, DecliningWalksBackOneRoad) {
    // The way back is the direction plus 4, modulo 8: 2 gives 6, and -1 gives 3. The target lies
    // 1.5 units off, so a diagonal has 1.5 * 0.7071, about 1.06, on each axis.
    const struct {
        s8 dir;
        int r;
        f32 dx, dy;
    } cases[] = {{2, 6, -1.5f, 0.0f}, {-1, 3, 1.5f * 0.70710677f, -1.5f * 0.70710677f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.dir));
        task.Clear();
        player.crv_dir = c.dir;
        player.pos[0] = 10.0f, player.pos[1] = 20.0f;
        // Set beforehand so that the check below can tell that declining drops it.
        work->flag = CARAVAN_FLAG_FIRST_VISIT;
        work->ui_request = 0;
        ask(Task_AskStartMatch);
        frame(Task_AskStartMatch, button(BTN_CANCEL));
        settle(Task_AskStartMatch);
        EXPECT_EQ(work->move_dir, c.r);
        EXPECT_NEAR(player.pos[0] - 10.0f, c.dx, 1e-5f);
        EXPECT_NEAR(player.pos[1] - 20.0f, c.dy, 1e-5f);
        EXPECT_EQ(stack(), "out turn stop ");
        EXPECT_TRUE(work->ui_request & 0x4) << "the map interface back";
        EXPECT_FALSE(work->flag & CARAVAN_FLAG_FIRST_VISIT);
        EXPECT_EQ(u32(caravan_sv().flags) & 0x40u, 0u) << "nothing handed over";
    }
}

TEST_F(CaravanDecide, AcceptingHandsTheMatchOverAndMarksTheEndingOnlyForTheFirstGoalMatch) {
    player.crv_dir = 5;
    ask(Task_AskStartMatch);
    frame(Task_AskStartMatch, button(BTN_OK));
    settle(Task_AskStartMatch);
    EXPECT_EQ(stack(), "out wait camera ");
    EXPECT_EQ(g_CaravanData.team, 7);
    EXPECT_EQ(g_CaravanData.level, 2);
    EXPECT_EQ(g_CaravanData.cpu_level, 3);
    const SV_CARAVAN& sv = caravan_sv();
    EXPECT_EQ(sv.result[0], 0);
    EXPECT_EQ(sv.last_dir[0], 5);
    EXPECT_EQ(sv.cell[0][0], 4);
    EXPECT_EQ(sv.cell[0][1], 6);
    // Masked with both bits, the value shows that 0x40 was set and also that 0x1 stayed clear.
    EXPECT_EQ(u32(sv.flags) & 0x41u, 0x40u);
    // the goal match of the last map, first and again
    for (bool rematch : {false, true}) {
        SCOPED_TRACE(rematch);
        task.Clear();
        caravan_sv().flags = 0u;
        // Both the work and the save have to name map 3. Per-map save fields are indexed from 0,
        // hence map_flags[2] below.
        work->map = 3;
        g_Savedata_Usr.work_67788.cur_map = 3;
        grid[4 + 10 * 6].road = CARAVAN_ROAD_GOAL;
        const TASK_STEP step = rematch ? Task_AskStartReMatch : Task_AskStartMatch;
        ask(step);
        // Read before any button is pressed: the mark belongs to asking for a rematch, not to
        // accepting it.
        EXPECT_EQ((u32(caravan_sv().map_flags[2]) & CARAVAN_MAP_REMATCH) != 0, rematch);
        frame(step, button(BTN_OK));
        settle(step);
        EXPECT_EQ(stack(), rematch ? "out camera " : "out wait camera ");
        EXPECT_EQ((u32(caravan_sv().flags) & CARAVAN_SV_ENDING) != 0, !rematch);
    }
}

TEST_F(CaravanDecide, TheSettingButtonChangesADuelsPlayerEvenWhileTheChoiceAnimates) {
    ask(Task_AskStartMatch);
    frame(Task_AskStartMatch, button(BTN_SETTING));
    EXPECT_EQ(stack(), "ask ") << "a match has no player change";
    grid[4 + 10 * 6].value = 2;
    task.Clear();
    ask(Task_AskStartMatch);
    frame(Task_AskStartMatch, button(BTN_OK));
    // The OK above has been taken but its animation is not finished, and the change of player
    // still gets through. The steps end with the question itself, so it is asked anew afterwards.
    frame(Task_AskStartMatch, button(BTN_SETTING));
    EXPECT_EQ(stack(), "out panel-in change panel-out in ask ");
    // the duel accepted: the mini-game, the opponent
    task.Clear();
    ask(Task_AskStartMatch);
    frame(Task_AskStartMatch, button(BTN_OK));
    settle(Task_AskStartMatch);
    // The duel's sub value 4 is handed over as 3, since the mini-games count from 0 there.
    EXPECT_EQ(g_CaravanData.minigame, 3);
    EXPECT_EQ(g_CaravanData.team, 9);
    EXPECT_EQ(u32(caravan_sv().flags) & 0x100u, 0x100u);
}

TEST_F(CaravanDecide, ThePlayerOfTheMapCharacterNeedsNoLoad) {
    player.ply_id = 0;
    if (const PLAYER_DEF* lead = caravan_lead_def()) player.ply_id = lead->ply_id;
    ASSERT_NE(player.ply_id, 0) << "side 0 has a lead player";
    // A step underneath makes the two outcomes differ: the top is the loading step if a load is
    // needed, and this one if the step simply popped.
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_ChangeMatchPlayerMdlPre, reinterpret_cast<void*>(intptr_t(player.ply_id + 1)));
    Task_ChangeMatchPlayerMdlPre(TASK_PHASE_EXEC, reinterpret_cast<void*>(intptr_t(player.ply_id + 1)));
    EXPECT_EQ(task.entries[task.top].step, Task_ChangeMatchPlayerMdl) << "another player loads first";
    task.Clear();
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_ChangeMatchPlayerMdlPre, reinterpret_cast<void*>(intptr_t(player.ply_id)));
    Task_ChangeMatchPlayerMdlPre(TASK_PHASE_EXEC, reinterpret_cast<void*>(intptr_t(player.ply_id)));
    EXPECT_EQ(task.entries[task.top].step, Task_ControlPlayer) << "rebuilt at once, no load step";
    // The rebuilt player was left in the work record, so the test frees it and clears the pointer.
    if (work->match_player != nullptr) pw_free(work->match_player);
    work->match_player = nullptr;
}

// ---- The roster panel's cursor ----

TEST_F(CaravanVs, TheRosterCursorMovesOverTheGridAndWrapsOnlyOnAPress) {
    SSA::TEAM::CSetCallback cb;
    work->cb.pTeam = &cb;
    app_wk.user_pad[0] = 0;
    // Cells count from 0 in rows of four, so 13 is row 3, column 1. The result is 0 without a
    // direction, 1 for a move and 2 when the cursor is held against an edge.
    const struct {
        int from;
        u32 repeat, pressed;
        int to, result;
    } cases[] = {
        {1, PAD_UP, 0, 1, 2},                 // held on row 0: stays
        {1, PAD_UP, PAD_UP, 13, 1},           // a fresh press wraps to row 3
        {13, PAD_DOWN, 0, 13, 2},
        {13, PAD_DOWN, PAD_DOWN, 1, 1},
        {6, PAD_LEFT | PAD_UP, 0, 2, 1},      // left with up: up only
        {4, PAD_LEFT, PAD_LEFT, 7, 1},
        {7, PAD_RIGHT, 0, 7, 2},
        {5, PAD_RIGHT, 0, 6, 1},
        {5, 0, 0, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        cb.nCursor = c.from;
        klvwk.pad[0] = KLV_PAD{};
        // Holding a direction shows in the repeat bits alone, while a fresh press sets both; that
        // difference decides whether the cursor wraps.
        klvwk.pad[0].repeat = c.repeat;
        klvwk.pad[0].pressed = c.pressed;
        EXPECT_EQ(team_cursor_ctrl(false, false), c.result);
        EXPECT_EQ(cb.nCursor, c.to);
    }
    klvwk.pad[0] = KLV_PAD{};
    work->cb.pTeam = nullptr;
}

// The knob's place is index * travel / (count - 1): 1 * 90 / 3 is 30 and 3 * 90 / 3 is 90. With
// one item the divisor would be 0, so that case must answer 0.
TEST(CaravanItemStrip, TheKnobMovesAThirdPerStepWithFourItems) {
    EXPECT_EQ(caravan_item_knob(0, 4, 90), 0);
    EXPECT_EQ(caravan_item_knob(1, 4, 90), 30);
    EXPECT_EQ(caravan_item_knob(3, 4, 90), 90);
    EXPECT_EQ(caravan_item_knob(1, 1, 90), 0) << "one item: no move";
}

}  // namespace
