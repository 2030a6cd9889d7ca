// The online match menu, match entry and stadium select on the sample disc's data, driven frame by
// frame under the online menus' work: the choices, the panels' states with the start question,
// the deadline and the disconnect notice, the carousel and its random entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "menu/tests/team_testing.h"
#include "scene/GameSetting.h"
#include "ui/HelpBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/WIFI_ENTRY.h"
#include "wifi/WIFI_MATCHMENU.h"
#include "wifi/WIFI_STADIUM.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace {

// Shared base of the three screens' fixtures. Each test gets its own online work from
// MenuWiFi_Init, opens one screen on that work's task and plays it through frame(). The flags, the
// screen's task and its work tell the test how it went.
class OnlineScreens : public testing::Test {
protected:
    // Runs once for each suite built on this class, not for each test, so the tests of a suite
    // share what the boot loaded. SetUp has to put back whatever a test may have changed.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_with_sprites()); }
    void SetUp() override {
        teamtest::fresh_help_menu();
        klvwk.frames_f = 1.0f;
        app_wk.flag = 0;
        // Controller state outlives a test in the global work, so each one starts with a pad of
        // kind 0 in slot 0 and nothing in slots 1 to 3.
        for (int s = 0; s < 4; s++) controller(s, s == 0 ? 0 : -1);
        release();
        disconnect.alloc(2, 3910);
        disconnect.add_item(0, "", 0);
        disconnect.add_item(1, 65, POPUP_CHOICE);
        app_wk.disconnect_popup = &disconnect;
        MenuWiFi_Init();
        w = gpMenuWiFi_Work;
        // Fatal, because the next line and every test write through this pointer.
        ASSERT_NE(w, nullptr);
        w->flag = 0;
    }
    // The notice is a member of the fixture and dies with the test, so the global pointer to it
    // has to be dropped here or it would dangle into the next test.
    void TearDown() override {
        release();
        MenuWiFi_Term();
        app_wk.disconnect_popup = nullptr;
    }

    // The kind is kept in two places that have to agree: the app's own table, where -1 means no
    // controller, and the pad itself, which has PAD_KIND_NONE for that. Passing -1 pulls the
    // controller.
    static void controller(int slot, s32 kind) {
        app_wk.user_contype[slot] = kind;
        klvwk.pad[slot].kind = s8(kind < 0 ? PAD_KIND_NONE : kind);
    }
    static void release() {
        for (int s = 0; s < 4; s++) {
            KLV_PAD& p = klvwk.pad[s];
            p.held = p.pressed = p.repeat = 0;
            p.stick_held = p.stick_pressed = p.stick_repeat = 0;
        }
    }
    // The mask depends on the extension in that slot, so a press by player 3 needs slot 2 both
    // here and in frame(). Call it after controller() has set the slot.
    static u32 button(int btn, int slot = 0) { return appButtonMask(btn, wiiConGetExtension(slot)); }
    // One frame of the online menus with `bits` newly pressed on `slot`'s pad.
    void frame(u32 bits = 0, int slot = 0) {
        // Clears all four pads first, so that no other slot has input in this frame.
        release();
        KLV_PAD& p = klvwk.pad[slot];
        // The same bits go to all three fields, so two calls in a row with one button look like a
        // new press and a repeat both times.
        p.held = p.pressed = p.repeat = bits;
        klvwk.frame_count++;
        // The screen's step takes the input before the menus' own Exec, and drawing comes last, so
        // it shows the state this frame produced. Drawing also runs the draw code of every state a
        // test passes through.
        w->task.Update();
        MenuWiFi_Exec();
        klvResetOT();
        MenuWiFi_Draw();
        release();
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) frame();
    }
    // Runs frames until `done` holds (false after `limit` frames).
    template <class F> bool until(F done, int limit = 600) {
        for (int i = 0; i < limit; i++) {
            // Tested before the frame is run, so a condition that already holds costs no frame and
            // the state is left as it was.
            if (done()) return true;
            frame();
        }
        // One last look after the final frame, so a condition met by frame number `limit` still
        // counts.
        return done();
    }
    // An empty task gives nullptr, which equals no step, so callers can compare without checking
    // for a closed screen first.
    static TASK_STEP top(const cTASK& t) { return t.IsEmpty() ? nullptr : t.entries[t.top].step; }
    void open(TASK_STEP screen) { w->task.Push(screen, &w->task); }

    MenuWiFi_WORK* w = nullptr;
    cPopup disconnect;
};

// ---- Match menu ----

class MatchMenu : public OnlineScreens {
protected:
    WIFI_MATCHMENU::WORK* m() { return WIFI_MATCHMENU::mpMenu_MatchMenu_Work; }
    // Tests wait for this before pressing anything, since another step may still be on top just
    // after the screen opens.
    bool choosing() { return top(m()->task) == WIFI_MATCHMENU::Task_Loop; }
};

TEST_F(MatchMenu, TheCursorDoesNotWrapAndOkLeavesWithIt) {
    struct Case {
        int from;
        u32 press;
        int to;
    };
    // Both ends pushed outwards and both moves inwards. From 0, PAD_RIGHT gives 1 on the first
    // press and the second press leaves it there.
    const Case cases[] = {{0, PAD_LEFT, 0}, {1, PAD_RIGHT, 1}, {0, PAD_RIGHT, 1}, {1, PAD_LEFT, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 10000 + int(c.press));
        w->task.Clear();
        // The last case left MWF_NEXT set, which would pass the check below without this case's
        // OK.
        w->flag = 0;
        m()->task.Clear();
        m()->cursor = s8(c.from);
        open(WIFI_MATCHMENU::Task_Main);
        ASSERT_TRUE(until([&] { return choosing(); }));
        EXPECT_EQ(w->screen, MWS_MATCHMENU);
        frame(c.press);
        frame(c.press);  // held: repeats do not pass the ends either
        EXPECT_EQ(WIFI_MATCHMENU::GetCursor(), c.to);
        frame(button(BTN_OK));
        ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
        // Masking with both bits proves that NEXT is set and that BACK is not.
        EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
        EXPECT_EQ(WIFI_MATCHMENU::GetCursor(), c.to);
    }
}

TEST_F(MatchMenu, AConnectedOpponentEndsItWithBackWithoutInput) {
    open(WIFI_MATCHMENU::Task_Main);
    ASSERT_TRUE(until([&] { return choosing(); }));
    // Quiet frames first, to show that the menu does not end by itself and that the flag below is
    // what closes it.
    frames(5);
    EXPECT_TRUE(choosing());
    w->flag |= MWF_CONNECTED;
    ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_BACK);
}

// ---- Entry ----

class Entry : public OnlineScreens {
protected:
    WIFI_ENTRY::WORK* e() { return WIFI_ENTRY::mpMenu_Entry_Work; }
    s8 state(int n) { return e()->panel[n].state; }
    // A question that is pushed but has not run yet does not count. This is why the tests that
    // time it start one frame in.
    bool asking() {
        const cTASK& t = e()->task;
        return top(t) == WIFI_ENTRY::Task_AskStart && t.entries[t.top].runs > 0;
    }
    bool in_loop() { return top(e()->task) == WIFI_ENTRY::Task_Loop; }
    // The screen open and choosing, its countdown far from the deadline.
    void start() {
        open(WIFI_ENTRY::Task_Main);
        // Waits for the help bar as well as the loop, so that presses come after the screen has
        // fully appeared.
        ASSERT_TRUE(until([&] { return in_loop() && HelpBar_IsDisp(); }));
        frame();
        w->countdown = 1 << 30;
        // Player 1 is entered without pressing anything, while the others begin at present or
        // without a controller and need OK to get here.
        ASSERT_EQ(state(0), WIFI_ENTRY::ST_ENTERED);
    }
    // Sets the connected flag together with a countdown of 0. start() has put the countdown far
    // away, so the deadline comes just when a test asks for it.
    void deadline() {
        w->flag |= MWF_CONNECTED;
        w->countdown = 0;
    }
    // Answers the open start question: 1 the first choice, 2 the second.
    void answer(int value) {
        // The press has to wait for the popup to be fully open. The cursor is then on the first
        // choice, so one PAD_DOWN reaches the second.
        ASSERT_TRUE(until([&] { return e()->popup.sPhase == cPopup::PHASE_OPEN; }));
        if (value == 2) frame(PAD_DOWN);
        frame(button(BTN_OK));
        ASSERT_TRUE(until([&] { return !asking(); }));
    }
};

TEST_F(Entry, TheJoinPressBringsTheStartQuestion960UnitsLater) {
    for (u32 press : {button(BTN_OK), u32(PAD_UP)}) {
        SCOPED_TRACE(press);
        // The first pass ends with the question still open, so both the menus' task and the
        // screen's own have to be emptied before the screen is opened again.
        w->task.Clear();
        e()->task.Clear();
        ASSERT_NO_FATAL_FAILURE(start());
        frame(press);
        EXPECT_EQ(state(0), WIFI_ENTRY::ST_JOINING);
        ASSERT_TRUE(until([&] { return state(0) == WIFI_ENTRY::ST_JOINED; }));
        int waited = 0;
        while (!asking() && waited < 100) frame(), waited++;
        // 30 frames of waiting, the pause-error steps' frames around them
        EXPECT_GE(waited * 32, 960);
        // At 32 units a frame, 960 units are 30 frames, and up to 6 more are allowed: 30 to 36
        // frames in all.
        EXPECT_LE(waited * 32, 960 + 6 * 32);
        EXPECT_EQ(w->popup_cur, &e()->popup);
        EXPECT_TRUE(w->flag & MWF_POPUP);
    }
}

TEST_F(Entry, TheStartQuestionsAnswers) {
    ASSERT_NO_FATAL_FAILURE(start());
    // the second choice: player 1 waits for the join press again, and a new press asks again
    frame(button(BTN_OK));
    ASSERT_TRUE(until([&] { return asking(); }));
    ASSERT_NO_FATAL_FAILURE(answer(2));
    EXPECT_EQ(state(0), WIFI_ENTRY::ST_ENTERED);
    EXPECT_FALSE(w->flag & (MWF_POPUP | MWF_NEXT));
    // A few idle frames show that the question does not come back without a new join press.
    frames(3);
    EXPECT_EQ(state(0), WIFI_ENTRY::ST_ENTERED);
    // players 1 and 3 join, 2 stays present, 4 has no controller: value 1 sets their sides
    controller(1, 1);
    controller(2, 2);
    frame();
    // Player 3 needs two presses: OK goes from present to entered, then PAD_UP joins. Player 2
    // never presses, and the question comes all the same.
    frame(button(BTN_OK, 2), 2);
    EXPECT_EQ(state(2), WIFI_ENTRY::ST_ENTERED);
    frame(PAD_UP, 2);
    frame(button(BTN_OK));
    ASSERT_TRUE(until([&] { return asking(); }));
    EXPECT_EQ(state(1), WIFI_ENTRY::ST_PRESENT);
    EXPECT_EQ(state(3), WIFI_ENTRY::ST_NO_CONTROLLER);
    ASSERT_NO_FATAL_FAILURE(answer(1));
    // Joined players get side 0. Side 2 goes both to player 2, who has a controller but did not
    // join, and to player 4, who has none.
    const int sides[4] = {0, 2, 0, 2};
    for (int s = 0; s < 4; s++) EXPECT_EQ(MatchSetting_GetSide(s), sides[s]) << s;
    ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
}

TEST_F(Entry, WhileAnOpponentWaitsCancelDoesNothingAndTheQuestionGivesUp) {
    ASSERT_NO_FATAL_FAILURE(start());
    w->flag |= MWF_CONNECTED;
    frames(2);
    EXPECT_EQ(HelpBar_GetTextID(), 749);
    frame(button(BTN_CANCEL));
    frames(2);
    EXPECT_FALSE(w->flag & MWF_BACK);
    EXPECT_TRUE(in_loop());
    EXPECT_EQ(state(0), WIFI_ENTRY::ST_ENTERED);
    frame(button(BTN_OK));
    ASSERT_TRUE(until([&] { return asking(); }));
    // nobody answers: -1 after 28,800 units, and player 1 waits for the join press again
    int waited = 0;
    while (asking() && waited < 1000) frame(), waited++;
    // 28,800 units at 32 a frame are 900 frames. asking() turns true only after the question's
    // first run, hence the one added, so `waited` may be 899 to 901.
    EXPECT_GE((waited + 1) * 32, 28800);  // the first frame counts too
    EXPECT_LE((waited + 1) * 32, 28800 + 2 * 32);
    EXPECT_EQ(state(0), WIFI_ENTRY::ST_ENTERED);
    EXPECT_FALSE(w->flag & MWF_NEXT);
}

TEST_F(Entry, AtTheDeadlineEveryEnteredPlayerJoinsWithoutTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(start());
    controller(1, 0);
    controller(2, 1);
    frame();
    // One OK takes player 2 to entered but not to joined. Player 3 stays at present, so the
    // deadline meets both kinds.
    frame(button(BTN_OK, 1), 1);
    ASSERT_EQ(state(1), WIFI_ENTRY::ST_ENTERED);
    deadline();
    ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
    EXPECT_NE(e()->popup.sPhase, cPopup::PHASE_OPEN);
    EXPECT_EQ(state(0), WIFI_ENTRY::ST_JOINED);
    EXPECT_EQ(state(1), WIFI_ENTRY::ST_JOINED);
    EXPECT_EQ(state(2), WIFI_ENTRY::ST_PRESENT);
    // The deadline joins players 1 and 2, who were entered, and they get side 0. Being present is
    // not enough, so player 3 ends on side 2 like the empty slot 4.
    const int sides[4] = {0, 0, 2, 2};
    for (int s = 0; s < 4; s++) EXPECT_EQ(MatchSetting_GetSide(s), sides[s]) << s;
}

TEST_F(Entry, PullingControllerOneShowsTheNoticeUnlessTheDeadlineHasCome) {
    for (bool late : {false, true}) {
        SCOPED_TRACE(late);
        // The pass without the deadline ends with the screen still choosing, so it has to be
        // cleared away before the second pass opens it again.
        w->task.Clear();
        e()->task.Clear();
        w->flag = 0;
        controller(0, 0);
        ASSERT_NO_FATAL_FAILURE(start());
        // The deadline has to be set before the controller is pulled, or the notice could come up
        // first.
        if (late) deadline();
        controller(0, -1);
        if (!late) {
            // A limit of 5 frames, so the notice has to follow the pull almost at once.
            ASSERT_TRUE(until([&] { return top(e()->task) == Task_1PDisconnect; }, 5));
            EXPECT_EQ(w->popup_cur, &disconnect);
            EXPECT_TRUE(w->flag & MWF_POPUP);
            // back again: the notice closes and choosing goes on
            controller(0, 0);
            ASSERT_TRUE(until([&] { return disconnect.sPhase == cPopup::PHASE_OPEN; }));
            frame(button(BTN_OK));
            ASSERT_TRUE(until([&] { return in_loop(); }));
            EXPECT_FALSE(w->flag & MWF_POPUP);
        } else {
            frames(3);
            EXPECT_NE(w->popup_cur, &disconnect);
            ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
            // Player 1 joins at the deadline even though the controller is gone.
            EXPECT_EQ(state(0), WIFI_ENTRY::ST_JOINED);
        }
    }
}

TEST_F(Entry, OnlyPlayersTwoToFourStepBackFromEntered) {
    ASSERT_NO_FATAL_FAILURE(start());
    w->flag |= MWF_CONNECTED;  // cancel of player 1 does not end the screen then
    for (int n = 1; n < 4; n++) controller(n, 0);
    // One frame for the screen to see the new controllers before their first press.
    frame();
    for (int n = 1; n < 4; n++) {
        frame(button(BTN_OK, n), n);
        ASSERT_EQ(state(n), WIFI_ENTRY::ST_ENTERED) << n;
    }
    for (int n = 0; n < 4; n++) {
        SCOPED_TRACE(n);
        frame(button(BTN_CANCEL, n), n);
        EXPECT_EQ(state(n), n == 0 ? WIFI_ENTRY::ST_ENTERED : WIFI_ENTRY::ST_PRESENT);
    }
    // a joined player leaves with cancel
    frame(button(BTN_OK, 2), 2);
    frame(button(BTN_OK, 2), 2);
    ASSERT_TRUE(until([&] { return state(2) == WIFI_ENTRY::ST_JOINED; }));
    frame(button(BTN_CANCEL, 2), 2);
    EXPECT_EQ(state(2), WIFI_ENTRY::ST_ENTERED);
    EXPECT_FALSE(w->flag & MWF_BACK);
}

// ---- Stadium ----

class Stadium : public OnlineScreens {
protected:
    // Read anew on each call, because remake() ends the screen's work and makes it again. A
    // pointer kept from before would be stale.
    WIFI_STADIUM::WORK* s() { return WIFI_STADIUM::mpMenu_Stadium_Work; }
    bool choosing() { return top(s()->task) == WIFI_STADIUM::Task_Loop; }
    // The screen made again for a selectable-stadium mask.
    void remake(u32 mask) {
        // Set before Init, which builds the entries from it. Bit n stands for stadium ID n, so 1
        // << 7 leaves stadium 7 alone.
        match_setting.stadium_mask = mask;
        WIFI_STADIUM::Term();
        WIFI_STADIUM::Init();
    }
    std::vector<int> stadiums() {
        std::vector<int> v;
        for (int k = 0; k < s()->num; k++) v.push_back(s()->entries[k].stadium);
        return v;
    }
    void start() {
        w->task.Clear();
        // Drops the result of an earlier visit and keeps the other flags. The cursor is not
        // touched, so a test can check that it survives between visits.
        w->flag &= ~(MWF_NEXT | MWF_BACK);
        open(WIFI_STADIUM::Task_Main);
        ASSERT_TRUE(until([&] { return choosing(); }));
        frame();
        w->countdown = 1 << 30;
    }
    void scroll(u32 dir) {
        frame(dir);
        // Waits until the loop is on top again, so that the next press is not lost while the
        // carousel moves.
        ASSERT_TRUE(until([&] { return choosing(); }));
    }
    int choose() {
        frame(button(BTN_OK));
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns int.
        EXPECT_TRUE(until([&] { return w->task.IsEmpty(); }));
        EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
        return MatchSetting_GetStadiumID();
    }
};

TEST_F(Stadium, OnlySelectableStadiumsHaveEntriesBehindTheRandomOne) {
    const u32 mask = (1u << 1) | (1u << 5) | (1u << 13) | (1u << 21);
    remake(mask);
    std::vector<int> want = {WIFI_STADIUM::RANDOM_STADIUM};
    // A negative ID ends the list. The wanted entries follow the order of this list, not the order
    // of the mask's bits.
    for (int k = 0; MenuGameSetting_GetStadiumID(k) >= 0; k++)
        if (mask & (1u << MenuGameSetting_GetStadiumID(k))) want.push_back(MenuGameSetting_GetStadiumID(k));
    EXPECT_EQ(stadiums(), want);
    // The random entry and the four of the mask. A smaller count would mean that one of those IDs
    // is not in the list at all.
    EXPECT_EQ(want.size(), 5u);
    // every entry's picture is on a page
    for (int k = 0; k < s()->num; k++) EXPECT_GT(w->tex[s()->entries[k].tex_slot].page, 0) << k;
}

TEST_F(Stadium, ScrollingWrapsBetweenTheRandomEntryAndTheLast) {
    remake((1u << 2) | (1u << 6) | (1u << 9));
    const std::vector<int> all = stadiums();
    ASSERT_EQ(all.size(), 4u);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(s()->cursor, 0);
    // Entry 0 is the random one and the three stadiums are 1 to 3, so left from 0 lands on 3 and
    // right from there returns to 0.
    ASSERT_NO_FATAL_FAILURE(scroll(PAD_LEFT));
    EXPECT_EQ(s()->cursor, 3);
    ASSERT_NO_FATAL_FAILURE(scroll(PAD_RIGHT));
    EXPECT_EQ(s()->cursor, 0);
    ASSERT_NO_FATAL_FAILURE(scroll(PAD_LEFT));
    EXPECT_EQ(choose(), all.back());
    // the cursor is kept for the next visit: OK alone takes the same entry
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(s()->cursor, 3);
    EXPECT_EQ(choose(), all.back());
}

TEST_F(Stadium, TheRandomEntryDrawsASelectableStadium) {
    remake((1u << 3) | (1u << 8) | (1u << 14));
    const std::vector<int> all = stadiums();
    std::set<int> got;
    // The frame number decides the draw, so 300 frames in a row stand in for chance and the result
    // is the same on every run.
    for (u32 f = 0; f < 300; f++) got.insert(WIFI_STADIUM::ChooseStadium(s(), 0, f));
    // Skips the first element, the random entry itself, which must never be the stadium drawn.
    // Equal sets also mean that each of the three came up.
    EXPECT_EQ(got, std::set<int>(all.begin() + 1, all.end()));
    // through the screen, at some frame
    ASSERT_NO_FATAL_FAILURE(start());
    const int st = choose();
    EXPECT_NE(st, WIFI_STADIUM::RANDOM_STADIUM);
    EXPECT_TRUE(got.count(st));
    // one selectable stadium: always that one
    remake(1u << 7);
    for (u32 f = 0; f < 50; f++) EXPECT_EQ(WIFI_STADIUM::ChooseStadium(s(), 0, f), 7);
    // none: the own team's ground rather than a division by zero
    remake(0);
    // With an empty mask just the random entry is left, so there is nothing to draw from.
    ASSERT_EQ(s()->num, 1);
    match_setting.team[0].team_id = 3;
    EXPECT_EQ(WIFI_STADIUM::ChooseStadium(s(), 0, 12345), MatchSetting_GetTeamToStadium(3));
}

TEST_F(Stadium, AtTheDeadlineTheScreenEndsWithTheCursorsEntry) {
    remake((1u << 4) | (1u << 10));
    const std::vector<int> all = stadiums();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(scroll(PAD_RIGHT));
    ASSERT_NO_FATAL_FAILURE(scroll(PAD_RIGHT));
    // Two steps right from 0 reach the last of the three entries, a real stadium, so the result
    // does not depend on a draw.
    ASSERT_EQ(s()->cursor, 2);
    w->flag |= MWF_CONNECTED;
    w->countdown = 0;
    // No OK is pressed: the deadline alone takes the entry under the cursor and ends the screen
    // with NEXT, as a choice would.
    ASSERT_TRUE(until([&] { return w->task.IsEmpty(); }));
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
    EXPECT_EQ(MatchSetting_GetStadiumID(), all[2]);
}

}  // namespace
