// The versus screen's steps in-process on empty sprite players: who may start the match, the
// announcer's pairs, the title by mode, the online start (side 0 and side 1), greetings, error
// exits and the countdown digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "scene/OpposingTeam.h"
#include "scene/tests/front_testing.h"
#include "ui/tests/shape_testing.h"
#include "wifi/wifi.h"

namespace {

using fronttest::ProgramLog;

class Versus : public ::testing::Test {
protected:
    // Runs once for the suite. A fatal failure in the boot returns from here, so the sprite system
    // is not initialised on missing master data.
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
    }
    // Has to work when called by hand too: tests with several cases call SetUp and TearDown
    // themselves to give each case a fresh state.
    void SetUp() override {
        wifi_standin_reset();
        match_setting = MATCH_SETTING{};
        match_setting.stadium_row = 3;
        for (int u = 0; u < 4; u++) {
            app_wk.user_pad[u] = s8(u);
            klvwk.pad[u].pressed = klvwk.pad[u].held = 0;
        }
        app_wk.flag = 0;
        app_wk.fade_mode = 0;
        g_taskMCHG.Clear();
        // Time advances 32 units a frame and the countdown holds 1920 units a second, so 60 frames
        // make one second.
        klvwk.frame_step = 32;
        // Also leaves pGreet null, which is how the offline tests run and what lets TearDown
        // delete it without a check.
        std::memset(&work, 0, sizeof work);
        OPPOSING::mpTmp = &work;
        OPPOSING::mTask = task(8);
        OPPOSTASK::mTask = task(8);
        OPPOSTASK::mSs3 = new CSprAnim;
        // Three slots with nothing loaded: the step tests need only the player, while the layout
        // tests load slots 0 and 1 themselves.
        OPPOSTASK::mSs3->SSA_alloc(3);
    }
    void TearDown() override {
        delete work.pGreet;
        // Nulled because TearDown can run twice in a row, by a test's own call and then by the
        // framework's; the second delete then does nothing.
        work.pGreet = nullptr;
        OPPOSING::Term();
        appFadeCancel();
        wifi_standin_reset();
        match_setting = MATCH_SETTING{};
    }
    static cTASK* task(int n) {
        cTASK* t = new cTASK;
        t->Create(n);
        return t;
    }
    // Online with this console on `side`, greeting balloons on an empty 8-slot player.
    void go_online(int side, u32 opponents = 0) {
        match_setting.rule_flags |= MS_RULE_ONLINE;
        // The side decides who announces the start: side 0 sends it, side 1 waits for it. The
        // opponents value has one bit per slot, so 0x5 means slots 0 and 2.
        wifi_standin().match_side = side;
        wifi_standin().opponent_usernum = opponents;
        work.pGreet = new CSprAnim;
        work.pGreet->SSA_alloc(8);
        OPPOSTASK::init_greeting();
    }
    void run_main() { OPPOSING::mTask->Push(OPPOSTASK::Main, &work); }
    // One frame as the program's steps 3 and 5 run it; `decide` is a bit per controller.
    void frame(u32 decide = 0) {
        // The OK mask is looked up per controller because it depends on the attached extension.
        // Bit u presses controller u: 0x4 presses controller 2 alone.
        for (int u = 0; u < 4; u++) klvwk.pad[u].pressed = (decide >> u) & 1 ? appButtonMask(BTN_OK, wiiConGetExtension(u)) : 0;
        appFadeExec();
        mpprg_opposing_team(3);
        // A press lasts a single frame; without this, code run between two frames would still see
        // the button as newly pressed.
        for (int u = 0; u < 4; u++) klvwk.pad[u].pressed = 0;
    }
    // Gives null for an empty stack instead of indexing its entries, so a finished screen compares
    // unequal to each step.
    TASK_STEP top() const {
        const cTASK* t = OPPOSTASK::mTask;
        return t->IsEmpty() ? nullptr : t->entries[t->top].step;
    }
    OPPOSING::WORK work{};
};

// Team 14 calls for 90, teams 1, 4 and 8 for 105, and team 18 for 6548, in that order whichever
// side a team is on: 18-14 gives 90, 6548 just as 14-18 does. A pair with another team (14-2), two
// teams sharing a voice (1-4), a saved match or modes 4 and 5 fall back to 37 with -1 for no
// second voice.
TEST(VersusTables, AnnouncerPairs) {
    const struct {
        int mode;
        bool saved;
        int a, b;
        s32 v0, v1;
    } cases[] = {
        {1, false, 14, 1, 90, 105}, {1, false, 4, 14, 90, 105},   {0, false, 14, 8, 90, 105},
        {2, false, 14, 18, 90, 6548}, {1, false, 18, 14, 90, 6548}, {1, false, 18, 4, 105, 6548},
        {1, false, 1, 18, 105, 6548}, {1, false, 14, 2, 37, -1},   {1, false, 1, 4, 37, -1},
        {1, true, 14, 1, 37, -1},     {4, false, 14, 1, 37, -1},   {5, false, 18, 8, 37, -1},
    };
    for (const auto& c : cases) {
        // Zero is not an expected value in the table, so an entry that SelectVoice leaves
        // unwritten fails the check.
        s32 v[2] = {};
        OPPOSING::SelectVoice(c.mode, c.saved, false, c.a, c.b, v);
        EXPECT_EQ(v[0], c.v0) << c.mode << " " << c.a << "-" << c.b;
        EXPECT_EQ(v[1], c.v1) << c.mode << " " << c.a << "-" << c.b;
    }
    s32 v[2] = {};
    // The third argument alone forces the general voice: the pair 14-1 in mode 1 gave 90 above.
    OPPOSING::SelectVoice(1, false, true, 14, 1, v);
    EXPECT_EQ(v[0], 37);
}

// In mode 2 the last stage has its own title: of four stages, stage 0 gives 13 and stage 2 gives
// 15, but stage 3 gives 19 rather than 16. Online matters for mode 1, which moves from 11 to 47.
TEST(VersusTables, TitleByMode) {
    const struct {
        int mode;
        bool online;
        int stage, stages, rank, team;
        int want;
    } cases[] = {
        {1, false, 0, 0, 0, 0, 11},  {0, false, 0, 0, 0, 0, 11},   {1, true, 0, 0, 0, 0, 47},
        {4, false, 0, 0, 0, 0, 12},  {7, false, 0, 0, 0, 0, 48},   {2, false, 0, 4, 0, 0, 13},
        {2, false, 2, 4, 0, 0, 15},  {2, false, 3, 4, 0, 0, 19},   {5, false, 0, 0, 0, 0, 3621},
        {5, false, 0, 0, 0, 1, 3621}, {5, false, 0, 0, 2, 3, 3629},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OPPOSING::TitleEntry(c.mode, c.online, c.stage, c.stages, c.rank, c.team), c.want) << c.mode;
}

TEST_F(Versus, OfflineOnlyTheFirstControllerStartsThenTheMatchFollowsTheFade) {
    match_setting.game_mode = 1;
    // Voices are filled in by hand, with the values SelectVoice gives for a pair such as 14-1.
    work.nVoice[0] = 90;
    work.nVoice[1] = 105;
    ProgramLog log;
    run_main();
    for (int k = 0; k < 5; k++) frame();
    ASSERT_EQ(top(), OPPOSTASK::TeamLoop);
    for (int k = 0; k < 20; k++) frame(0x2);  // controller 1
    EXPECT_EQ(top(), OPPOSTASK::TeamLoop);
    // The press is followed by a plain frame, since the change of step is looked for one frame
    // after the decision.
    frame(0x1);
    frame();
    ASSERT_EQ(top(), OPPOSTASK::Next);
    EXPECT_EQ(work.bPromptHidden, 1);
    int frames = 0;
    while (top() == OPPOSTASK::Next && frames < 1000) frame(), frames++;
    // Next holds for 2880 time units, which at 32 a frame is 90 frames; one frame either way is
    // allowed for the edges of the count.
    EXPECT_NEAR(frames, 2880 / 32, 1);
    EXPECT_EQ(app_wk.fadeout_frames, 30);
    // Leaving Next only starts the fade. The program change must not be requested until the screen
    // is dark, which the next loop waits for.
    EXPECT_TRUE(log.empty());
    int fade = 0;
    while (log.empty() && fade < 1000) frame(), fade++;
    ASSERT_FALSE(log.empty());
    EXPECT_GE(fade, 30);  // the fade, and its last black frames
    EXPECT_LE(fade, 40);
    EXPECT_EQ(log.last().h, 3);
    // Compared with the getter, so the test follows the stadium row chosen in SetUp instead of
    // repeating its ID.
    EXPECT_EQ(log.last().l, MatchSetting_GetStadiumID());
    EXPECT_EQ(log.last().flags, 3);
}

// The right to start follows the sides here, not the controller number: controller 0 is refused
// although it is the one that starts an ordinary offline match, and controller 2 is accepted.
TEST_F(Versus, TournamentAnyUserWithASideStarts) {
    match_setting.game_mode = 2;
    MatchSetting_SetSide(0, 2);
    MatchSetting_SetSide(2, 1);
    run_main();
    for (int k = 0; k < 3; k++) frame();
    frame(0x1);  // controller 0 plays no side
    EXPECT_EQ(top(), OPPOSTASK::TeamLoop);
    frame(0x4);
    frame();
    EXPECT_EQ(top(), OPPOSTASK::Next);
}

TEST_F(Versus, OnlineSideOneWaitsForThePeerOrTheCountdown) {
    for (int how = 0; how < 2; how++) {
        SetUp();
        go_online(1);
        // Five seconds, or 300 frames at 32 units each. The second pass runs that many after the
        // opening frames, so the count has surely ended.
        work.nCount = 5 * 1920;
        run_main();
        for (int k = 0; k < 3; k++) frame();
        ASSERT_EQ(top(), OPPOSTASK::TeamLoop) << how;
        // Side 1's own OK must change nothing; only the peer's signal or the end of the count
        // moves it on.
        frame(0x1);
        frame();
        EXPECT_EQ(top(), OPPOSTASK::TeamLoop) << how;
        if (how == 0) wifi_standin().is_match_start = true;
        else
            for (int k = 0; k < 5 * 60; k++) frame();
        frame();
        EXPECT_EQ(top(), OPPOSTASK::Next) << how;
        // Side 1 never announces the start, whichever way it leaves.
        EXPECT_EQ(wifi_standin().match_start_sent, 0) << how;
        TearDown();
    }
}

TEST_F(Versus, OnlineSideZeroAnnouncesOnDecideOrAtTheEnd) {
    go_online(0);
    work.nCount = 2 * 1920;
    run_main();
    for (int k = 0; k < 3; k++) frame();
    frame(0x1);
    frame();
    EXPECT_EQ(top(), OPPOSTASK::Next);
    EXPECT_EQ(wifi_standin().match_start_sent, 1);
    // A fresh state between the two halves brings the sent counter back to zero, so the second
    // half can expect exactly 1 again.
    TearDown();
    SetUp();
    go_online(0);
    work.nCount = 1920;
    run_main();
    // A 1920 count lasts 60 frames; the limit of 80 leaves room for the opening steps and still
    // ends the loop if the screen hangs.
    for (int k = 0; k < 80 && top() != OPPOSTASK::Next; k++) frame();
    EXPECT_EQ(top(), OPPOSTASK::Next);
    EXPECT_EQ(wifi_standin().match_start_sent, 1);
}

TEST_F(Versus, OnlineErrorsLeaveByKind) {
    const struct {
        WIFI_STANDIN::ErrorKind kind;
        int h, l, flags;  // h < 0: no change, the console stays on the dialog
    } cases[] = {
        {WIFI_STANDIN::ERR_RETURN_MATCH, 2, 7, 7},
        {WIFI_STANDIN::ERR_DISCONNECT, 2, 7, 7},
        {WIFI_STANDIN::ERR_OTHER, 2, 29, 30},
        {WIFI_STANDIN::ERR_FATAL, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        ProgramLog log;
        go_online(0);
        // A full minute, so the countdown cannot end the wait during the few frames run here and
        // be mistaken for the error exit.
        work.nCount = 60 * 1920;
        run_main();
        for (int k = 0; k < 3; k++) frame();
        wifi_standin().error = true;
        wifi_standin().error_kind = c.kind;
        wifi_standin().dialog_exec_left = 2;
        for (int k = 0; k < 20; k++) frame();
        if (c.h < 0) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(top(), OPPOSTASK::Task_ConnectError);
            EXPECT_EQ(work.bError, 1);
        } else {
            ASSERT_FALSE(log.empty()) << c.kind;
            // The outer parentheses keep the commas inside the braces from splitting the macro's
            // arguments, and the u8 cast avoids a narrowing error in the brace list.
            EXPECT_EQ(log.changes().front(), (fronttest::ProgramChange{c.h, c.l, u8(c.flags)})) << c.kind;
        }
        TearDown();
    }
}

// Messages run from 7413 for code 1 to 7416 for code 4, and code 9 falls back to 7413. Records are
// packed over the slots in use: with 0x5, slot 0 fills record 0 and slot 2 fills record 1. The
// first index of greet is 1 for the peer and 0 for this console.
TEST_F(Versus, ReceivedGreetingsShowOnceAndCountOtherCodesAsTheFirst) {
    go_online(0, 0x5);  // the peer's slots 0 and 2
    work.nCount = 60 * 1920;
    run_main();
    for (int k = 0; k < 3; k++) frame();
    const struct {
        int slot, code;
        int record, want;
    } steps[] = {{0, 2, 0, 7414}, {2, 9, 1, 7413}, {0, 4, 0, 7416}, {2, 3, 1, 7415}};
    for (const auto& s : steps) {
        wifi_standin().opponent_greeting[s.slot] = s.code;
        frame();
        EXPECT_EQ(work.greet[1][s.record].nMess, s.want) << s.slot << " " << s.code;
        EXPECT_EQ(work.greet[1][s.record].bShow, 1);
        // The same code again is not a new greeting: the balloon settles and fades.
        for (int k = 0; k < 3; k++) frame();
        EXPECT_EQ(work.greet[1][s.record].bShow, 0);
        EXPECT_EQ(work.greet[1][s.record].bFade, 1);
    }
    // Own users send theirs: up on controller 0 is code 1.
    klvwk.pad[0].held = 0x800;
    frame();
    klvwk.pad[0].held = 0;
    ASSERT_FALSE(wifi_standin().greetings_sent.empty());
    EXPECT_EQ(wifi_standin().greetings_sent.back(), 1);
    EXPECT_EQ(work.greet[0][0].nMess, 7413);
}

// Part 410 is the tens and 420 the units. A count of 9 * 1920 + 100 is still nine whole seconds,
// so the tens hide; at exactly 10 * 1920 they show.
TEST_F(Versus, CountdownHidesTheTensBelowTenSeconds) {
    go_online(0);
    OPPOSTASK::CSetCallback cb;
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    const struct {
        s32 count;
        int id, hidden;
    } cases[] = {{9 * 1920 + 100, 410, 1}, {9 * 1920, 420, 0}, {10 * 1920, 410, 0}, {25 * 1920, 420, 0}};
    for (const auto& c : cases) {
        work.nCount = c.count;
        ud.lRect[0] = c.id;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim), c.hidden) << c.count << " " << c.id;
    }
}

// On 4:3 the texts of the wide-laid parts (a side's name, its caption and its win count) start
// 106 pixels left of their 16:9 places, as their parts are drawn.
TEST_F(Versus, OnFourThreeThePartsTextsMoveWithTheirParts) {
    go_online(1);
    std::snprintf(match_setting.team[1].team_name, sizeof match_setting.team[1].team_name, "Away");
    match_setting.online[2] = 0, match_setting.online[3] = 5;
    OPPOSTASK::CSetCallback cb;
    SSAL_USER_DATA ud{};
    PRIM_SPR prim{};
    prim.attr = SPR_WIDE;
    prim.layer = 3000;
    // Positions are in sixteenths of a pixel. Corners 0 and 1 are the left edge and 2 and 3 the
    // right, making a part 200 pixels wide.
    prim.pos[0][0] = prim.pos[1][0] = 620 * 16, prim.pos[2][0] = prim.pos[3][0] = 820 * 16;
    prim.pos[0][1] = prim.pos[3][1] = 300 * 16, prim.pos[1][1] = prim.pos[2][1] = 330 * 16;
    const auto draw = [&] {
        klvResetOT();
        for (int id : {200, 440, 450}) {
            ud.lRect[0] = id;
            ud.lRect[1] = 1;
            // Ids 200, 440 and 450 give heights 320, 344 and 345, so each text can be told apart
            // by its height in both pictures.
            prim.pos[0][1] = s16((300 + id / 10) * 16);  // one height each
            EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim), 1) << id;
        }
    };
    const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    shapetest::expectTextsMoveOnce(narrow, wide, 3000, 3001, 3);
}

// The longest team name a side can have, drawn by the screen's own layout (offline and online),
// stays on a 4:3 screen: its glyphs inside the 640 pixels, both sides.
TEST_F(Versus, OnFourThreeTheLongestNamesStayOnTheScreen) {
    // Offline goes first because go_online() sets the online rule and nothing clears it between
    // the passes.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "online" : "offline");
        if (on) go_online(0);
        for (MATCH_SETTING_TEAM& t : match_setting.team) {
            // full-width letters (two bytes each) up to the name's end
            std::memset(t.team_name, 0, sizeof t.team_name);
            // The bound keeps the end of the name zero: a field of 8 bytes would take letters at
            // 0, 2 and 4 and leave bytes 6 and 7 as terminator.
            for (size_t k = 0; k + 2 < sizeof t.team_name; k += 2) t.team_name[k] = char(0x82), t.team_name[k + 1] = char(0x76);
        }
        CSprAnim* ss = OPPOSTASK::mSs3;
        SSALoadSet2(ss, 0, on ? 1974 : 1360);
        SSALoadSub(ss, 1, on ? 34165 : 33551);
        OPPOSTASK::CSetCallback cb;
        ss->PlaySsa(1, 3842, 0, 0, 72, &cb);
        const auto draw = [&] {
            klvResetOT();
            ss->Exec(32, 0);
            ss->Draw();
        };
        const shapetest::Frame narrow = shapetest::drawOn(false, draw);
        int glyphs = 0;
        for (const shapetest::Piece& g : narrow.pieces) {
            // Only the pieces on pages 2 and 3 are counted as glyphs; the layout's other pieces
            // are not held to the screen's edges.
            if (g.tex != 2 && g.tex != 3) continue;
            SCOPED_TRACE(testing::Message() << "glyph x " << g.x0 << " to " << g.x1 << " y " << g.y0);
            EXPECT_GE(std::min(g.x0, g.x1), -0.5f);
            EXPECT_LE(std::max(g.x0, g.x1), 640.5f);
            glyphs++;
        }
        // Guards the checks above, which would pass on an empty picture. More than 30 glyphs
        // cannot come from a single name of 15 letters.
        EXPECT_GT(glyphs, 2 * 15) << "both names drawn";
        ss->EndSsa(1);
    }
}

// Online, while the screen waits for the start, the waiting line, the stadium's name and the line
// before the countdown stand apart from each other, and the countdown's two digits show beside
// "until the start", on both shapes.
TEST_F(Versus, OnlineTheWaitingLinesAndTheCountdownDigitsShowApart) {
    go_online(1);
    match_setting.stadium_name = "Stadium";
    // Twenty-five seconds needs both digits, 2 and 5; below ten the tens would be hidden and the
    // count of two pieces would fail.
    work.nCount = 25 * 1920;
    // the screen's loader loads the greeting page with its menu textures
    const int page = MenuTEXLoad_Alloc(30867);
    TCLoad(30885, &work.pDigit, nullptr);
    CSprAnim* ss = OPPOSTASK::mSs3;
    SSALoadSet2(ss, 0, 1974);
    SSALoadSub(ss, 1, 34165);
    OPPOSTASK::CSetCallback cb;
    ss->PlaySsa(1, 3842, 0, 0, 72, &cb);
    const auto draw = [&] {
        klvResetOT();
        ss->Exec(32, 0);
        ss->Draw();
    };
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        const shapetest::Frame f = shapetest::drawOn(wide, draw);
        std::vector<const shapetest::Text*> lines;
        for (const shapetest::Text& t : f.texts)
            if (t.layer == 3843) lines.push_back(&t);
        // With fewer than two lines the pairwise check below would compare nothing and pass.
        ASSERT_GE(lines.size(), 2u);
        // 24 * 16 is 24 pixels in sixteenths, the least distance allowed between two lines.
        for (size_t i = 0; i < lines.size(); i++)
            for (size_t j = i + 1; j < lines.size(); j++)
                EXPECT_GE(std::abs(lines[i]->y - lines[j]->y), 24 * 16) << "\"" << lines[i]->s << "\" and \"" << lines[j]->s << "\" on one line";
        // the digits: two pieces of the digits' page, whole on the picture
        int digits = 0;
        for (const shapetest::Piece& p : f.pieces)
            if (p.tex == page) {
                digits++;
                EXPECT_GE(std::min(p.x0, p.x1), 0.0f);
                EXPECT_LE(std::max(p.x0, p.x1), wide ? 852.0f : 640.0f);
            }
        EXPECT_EQ(digits, 2) << "the countdown's tens and units";
    }
    for (const int wide : {1, 0}) {
        wiiSetWideMode(wide);
        draw();
        disctest::shot(wide ? "versus_online_wait_16x9.png" : "versus_online_wait_4x3.png");
    }
    // The screen shape is global, so it is put back to wide for the tests that follow.
    wiiSetWideMode(1);
    ss->EndSsa(1);
    TEXFree(page);
}

TEST_F(Versus, OfflineDrawsNoGreetings) {
    run_main();
    frame();
    // Step 3 runs in frame(); step 5 is called directly because the path through a null greeting
    // player is what is tested.
    mpprg_opposing_team(5);  // no greeting player exists offline: nothing of it may run
    EXPECT_EQ(work.pGreet, nullptr);
}

}  // namespace
