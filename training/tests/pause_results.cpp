// The training pause menu and the results: the menu's items and questions by mode, the pause reasons,
// plus as cancel, the results menu; ranks, triathlon points, club-room gains and events, the
// announcement order and delays, the decision's wait, saving and the ways on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/mchg.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "platform/addr.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "training/tkSubCls.h"
#include "training/training.h"
#include "ui/Popup.h"

namespace {

// One observed map change, h and l. The equality operator lets EXPECT_EQ compare a recorded change
// with an expected pair such as {492, 1}.
struct Change {
    int h, l;
    bool operator==(const Change& o) const { return h == o.h && l == o.l; }
};
// At namespace scope because the observer is a plain function that can't capture the fixture.
// SetUp empties it, and a test that runs several cases must empty it between them, or the check
// for an empty list would see the previous case's change.
std::vector<Change> g_changes;
void observe(int h, int l, u8) { g_changes.push_back({h, l}); }

class PauseResults : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, but the static makes the heap set-up happen once per
        // process; later tests reuse its result.
        static int heaps = klvInitMem();
        ASSERT_EQ(heaps, 1);
        // the work pool the popups and the task stack take their memory from
        constexpr u32 kPool = 0x100000;
        // Also allocated just once. Later tests get the same block back and rewind the pointers
        // below, so they start with an empty pool without another allocation.
        static u8* pool = static_cast<u8*>(klvMemGet(kPool, 64, 1));
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        g = std::make_unique<tkSubCls>();
        match_setting = MATCH_SETTING{};
        g_changes.clear();
        MCHGSet_Observer = observe;
        // One frame counts 32 step units. The waits checked below depend on it: 4,800 units are
        // 150 frames.
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        klvwk.pause_a = klvwk.pause_b = 0;
        for (KLV_PAD& p : klvwk.pad) p.pressed = p.repeat = 0;
        app_wk.user_pad[0] = 0;
        app_wk.user_contype[0] = 0;
        // app_wk is global and outlives a test, so the flag is cleared here; the tests that need
        // play without save data set it themselves.
        app_wk.flag &= ~u32(APPF_NOSAVE);
        g->popup_flag = 0x1000;
        // Two participants: index 0 is the human and index 1 the computer, marked by com_flag[1].
        g->ply_num = 2, g->human_num = 1, g->com_num = 1, g->ply_class = 1;
        g->com_flag[1] = 1;
        g->pad_no[1] = 1;
        // 900 parameters of four bytes each, all zero until P writes them. prm_sec[0] points
        // straight into this vector, so it must not be resized while g is in use, and a test that
        // builds a new tkSubCls has to set the pointer again.
        params.assign(900 * 4, 0);
        g->prm_sec[0] = params.data();
        g->prm_num[0] = 900;
    }
    // Takes down what lives outside the fixture: the observer, a map change still in the task
    // stack with its flag, and the pause bits. Otherwise the next test would start with them.
    void TearDown() override {
        MCHGSet_Observer = nullptr;
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        klvwk.pause_a = klvwk.pause_b = 0;
        g.reset();
    }
    // Stores v as parameter n, highest byte first: 0x00010007 becomes 00 01 00 07. The index isn't
    // checked, so n must stay below 900.
    void P(int n, u32 v) {
        for (int b = 0; b < 4; b++) params[size_t(4 * n + b)] = u8(v >> (24 - 8 * b));
    }
    // Nothing here clears the bits afterwards. A press stays set until the code under test uses it
    // up or another press call overwrites it, which is why run_until calls press(0) before each
    // frame.
    void press(u32 bits) { klvwk.pad[0].pressed = bits; }
    // Frames of the menu with nothing pressed until `done` holds (at most n frames).
    template <class F>
    bool run_until(F done, int n = 200) {
        // The condition is tested before a frame is run, so one that already holds costs no frame,
        // and it is tested once more after the last frame.
        for (int i = 0; i < n; i++) {
            if (done()) return true;
            press(0);
            g->tr_pause_menu();
        }
        return done();
    }
    // Lists the ids of the selectable items in order. Items without POPUP_CHOICE, such as the text
    // line of a question, are left out.
    static std::vector<int> ids(const cPopup* p) {
        std::vector<int> v;
        for (int i = 0; i < p->nItems; i++)
            if (p->pItems[i].wFlags & POPUP_CHOICE) v.push_back(p->pItems[i].nId);
        return v;
    }
    // Chooses the n-th choice of a popup that is open.
    void choose(cPopup* p, int n) {
        // The wait for the open phase comes first, then the cursor is set directly and 0x8000
        // confirms in a single frame. The cursor counts choices, not items: in a question of one
        // text line, yes and no, 0 is yes and 1 is no. A failed ASSERT returns from this helper
        // alone; the calling test goes on.
        ASSERT_TRUE(run_until([&] { return p->sPhase == cPopup::PHASE_OPEN; }));
        p->nCursor = n;
        press(0x8000);
        g->tr_pause_menu();
    }
    std::unique_ptr<tkSubCls> g;
    std::vector<u8> params;
};

TEST_F(PauseResults, MenusByModeAndState) {
    using Items = std::vector<std::pair<int, int>>;
    // Turns the filled rows of the output array into (item, message) pairs, so that a whole menu
    // can be compared in one line. The array has room for eight items.
    auto items = [](int mode, bool shown, int base) {
        int out[8][2];
        const int n = trPauseMenuItems(mode, shown, base, out);
        Items v;
        for (int i = 0; i < n; i++) v.push_back({out[i][0], out[i][1]});
        return v;
    };
    // In play the message is usually base + item - 1: with base 4384, item 5 gives 4388. Items 3
    // and 4 of the triathlon have messages of their own, 7542 and 7543, whatever the base. The
    // menus after the results don't follow the base either: the club room passes 4378 and gets
    // 4430 to 4433.
    EXPECT_EQ(items(TRMODE_CARAVAN, false, 4384), (Items{{1, 4384}, {2, 4385}, {5, 4388}, {6, 4389}}));
    EXPECT_EQ(items(TRMODE_TRIATHLON, false, 4372), (Items{{2, 4373}, {3, 7542}, {4, 7543}, {5, 4376}, {6, 4377}}));
    EXPECT_EQ(items(TRMODE_SINGLE, false, 4372).size(), 6u);
    EXPECT_EQ(items(TRMODE_ROOM, true, 4378), (Items{{1, 4430}, {3, 4431}, {4, 4432}, {5, 4433}}));
    EXPECT_EQ(items(TRMODE_TRIATHLON, true, 4372), (Items{{3, 7542}, {4, 7543}, {5, 7544}}));
    EXPECT_TRUE(items(TRMODE_CARAVAN, true, 4384).empty());
    EXPECT_EQ(trPauseMenuBase(TRMODE_ROOM), 4378);
    match_setting.game_mode = 7;
    EXPECT_EQ(trPauseMenuBase(TRMODE_CARAVAN), 4384);
    match_setting.game_mode = 3;
    EXPECT_EQ(trPauseMenuBase(TRMODE_SINGLE), 4372);
    // Questions: (item, mode, shown) -> first line, lines, yes, no.
    const struct {
        // In play, yes and no follow the question's lines: first 4390 with 2 lines gives 4392 and
        // 4393, first 4422 with 1 line gives 4423 and 4424. After the results they are separate
        // messages, such as 65 and 66, so each row spells them out.
        int item, mode;
        bool shown;
        int first, lines, yes, no;
    } q[] = {{5, TRMODE_CARAVAN, false, 4422, 1, 4423, 4424}, {1, TRMODE_VERSUS, false, 4470, 1, 4471, 4472},
             {1, TRMODE_DEBUG, false, 4390, 2, 4392, 4393},   {3, TRMODE_ROOM, false, 4410, 2, 4412, 4413},
             {4, TRMODE_TRIATHLON, false, 4454, 2, 4456, 4457}, {5, TRMODE_SINGLE, false, 4398, 2, 4400, 4401},
             {5, TRMODE_ROOM, true, 4434, 1, 65, 66},          {5, TRMODE_TRIATHLON, true, 4429, 1, 4442, 4443},
             {5, TRMODE_CARAVAN, true, 4439, 1, 65, 66}};
    for (const auto& c : q) {
        int first, lines, yes, no;
        ASSERT_TRUE(trPauseConfirm(c.item, c.mode, c.shown, &first, &lines, &yes, &no)) << c.item << " " << c.mode;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
    }
    int a, b, c2, d;
    EXPECT_FALSE(trPauseConfirm(1, TRMODE_SINGLE, true, &a, &b, &c2, &d));  // a retry after the results asks nothing
}

TEST_F(PauseResults, CaravanDuelQuitFromPlay) {
    g->mode = TRMODE_CARAVAN;
    match_setting.game_mode = 7;
    g->pmenu_enable(1);
    g->tr_pause_menu();
    EXPECT_EQ(g->popup_main, nullptr);  // nothing without plus
    press(0x2000);
    g->tr_pause_menu();
    ASSERT_NE(g->popup_main, nullptr);
    EXPECT_EQ(ids(g->popup_main), (std::vector<int>{1, 2, 5, 6}));
    EXPECT_EQ(klvwk.pad[0].pressed & 0x2000u, 0u);  // the press is used up
    // Opening the menu sets one bit in each of the two pause words. Both must be gone again once
    // the menu is left, which is checked after the quit.
    EXPECT_TRUE(klvwk.pause_a & 0x20);
    EXPECT_TRUE(klvwk.pause_b & 0x100);
    // The argument is a position, not an item number: position 2 in {1, 2, 5, 6} is item 5.
    choose(g->popup_main, 2);  // quit
    ASSERT_TRUE(run_until([&] { return g->confirm_open != 0; }));
    EXPECT_EQ(g->popup_confirm->nItems, 3);  // one line, yes, no
    EXPECT_EQ(g->popup_confirm->nCursor, 1);  // in play the cursor starts on no
    choose(g->popup_confirm, 0);
    ASSERT_TRUE(run_until([&] { return !g_changes.empty(); }));
    EXPECT_EQ(g_changes.back(), (Change{492, 1}));
    EXPECT_EQ(klvwk.pause_a & 0x20, 0);
    EXPECT_EQ(klvwk.pause_b & 0x100, 0);
    EXPECT_EQ(g->popup_main, nullptr);
    EXPECT_EQ(g->pause_open, 0);
}

TEST_F(PauseResults, PlusCancelsButNotOverTheHowToPlayWindow) {
    g->mode = TRMODE_SINGLE;
    g->pmenu_enable(1);
    press(0x2000);
    g->tr_pause_menu();
    ASSERT_TRUE(run_until([&] { return g->popup_main->sPhase == cPopup::PHASE_OPEN; }));
    press(0x2000);  // plus again: a cancel
    g->tr_pause_menu();
    ASSERT_TRUE(run_until([&] { return g->pause_open == 0; }));
    EXPECT_EQ(klvwk.pause_a & 0x20, 0);
    EXPECT_TRUE(g_changes.empty());

    press(0x2000);
    g->tr_pause_menu();
    choose(g->popup_main, 1);  // how to play
    ASSERT_TRUE(run_until([&] { return g->howto_open != 0; }));
    // Thirty presses in a row, any of which would close the menu if it were taken as a cancel, as
    // it was in the first half of this test. Both the menu and the window must still be open
    // afterwards.
    for (int i = 0; i < 30; i++) {
        press(0x2000);
        g->tr_pause_menu();
    }
    EXPECT_EQ(g->pause_open, 1);
    EXPECT_EQ(g->howto_open, 1);

    // A game that forbids the pause closes an open menu.
    g->howto_open = 0;
    // The window's flag was just cleared by hand, so the main popup is opened again by hand too.
    // That leaves a plain open menu for the frame in which the pause is forbidden.
    g->popup_main->open(-1000, 0x1000);
    g->pmenu_enable(0);
    press(0);
    g->tr_pause_menu();
    EXPECT_EQ(g->pause_open, 0);
    EXPECT_EQ(klvwk.pause_b & 0x100, 0);
}

TEST_F(PauseResults, CaravanResultsAskToQuitAtOnceAndNoGoesOn) {
    g->mode = TRMODE_CARAVAN;
    g->result_shown = 1;
    g->res.decided = 1;
    g->pmenu_enable(1);
    // No button is pressed here. Once the results are shown the caravan has no menu items, so a
    // decision already taken leads straight to the question for item 5, without a main menu first.
    g->tr_pause_menu();
    ASSERT_EQ(g->confirm_open, 1);
    EXPECT_EQ(g->pause_item, 5);
    EXPECT_EQ(g->popup_confirm->nCursor, 0);  // with the result shown the cursor starts on yes
    EXPECT_EQ(klvwk.pause_a & 0x20, 0);       // no pause reason after the results
    choose(g->popup_confirm, 1);              // no
    ASSERT_TRUE(run_until([&] { return g->pause_open == 0; }));
    EXPECT_EQ(g->res.decided, 0);  // the results go on
    EXPECT_EQ(g->pause_ok, 0);
    EXPECT_TRUE(g_changes.empty());
}

TEST_F(PauseResults, RetryInClubRoomTrainingClearsGainsAndEvents) {
    g->mode = TRMODE_ROOM;
    // A retry loads the current map again, so this pair is also the change expected at the end.
    cur_maph = 2, cur_mapl = 4;
    g->pmenu_enable(1);
    ClubroomEventManager::setEventFlag(0x10);
    ClubroomEventManager::setTokkunType(4);
    std::vector<PLAYER_DEF> list(16);
    std::memset(static_cast<void*>(list.data()), 0, list.size() * sizeof(PLAYER_DEF));
    list[0].ply_id = 5;
    // The global list is borrowed for this test. The old pointer has to be put back at the end,
    // because the local vector is freed when the test returns.
    u8* keep = app_wk.plydef_list[0];
    app_wk.plydef_list[0] = reinterpret_cast<u8*>(list.data());
    // Id 5 is entered both in the player list and in team 0, and the lookup below must find a
    // result for it. The 30 points written there stand for gains that the retry has to take back
    // to 0.
    match_setting.team[0].player[0].ply_id = 5;
    MATCH_PLAYER_RESULT* r = MatchSetting_GetPlayerResult(0, 5);
    ASSERT_NE(r, nullptr);
    r->tp_exp = 30;
    press(0x2000);
    g->tr_pause_menu();
    choose(g->popup_main, 0);  // retry
    ASSERT_TRUE(run_until([&] { return g->confirm_open != 0; }));
    choose(g->popup_confirm, 0);
    ASSERT_TRUE(run_until([&] { return !g_changes.empty(); }));
    EXPECT_EQ(g_changes.back(), (Change{2, 4}));
    EXPECT_EQ(tkSubCls::ret_map_bakf, 1);
    EXPECT_EQ(r->tp_exp, 0);
    EXPECT_FALSE(ClubroomEventManager::isEventFlag(0x10));
    EXPECT_EQ(ClubroomEventManager::getTokkunType(), -1);
    app_wk.plydef_list[0] = keep;
    tkSubCls::ret_map_bakf = 0;
}

TEST_F(PauseResults, RanksPointsAndCaravanTie) {
    g->ply_num = 3;
    // A rank counts the participants who are strictly better, so ties share a rank and the next
    // one is skipped: 9, 9, 5 gives 0, 0, 2. With the order reversed, 5 is first and both nines
    // get 1.
    g->res.score[0] = 9, g->res.score[1] = 9, g->res.score[2] = 5;
    g->res_cal_rank();
    EXPECT_EQ(g->res.rank[0], 0);
    EXPECT_EQ(g->res.rank[1], 0);
    EXPECT_EQ(g->res.rank[2], 2);
    g->res.score_kind = 2;  // lower is better
    g->res_cal_rank();
    EXPECT_EQ(g->res.rank[2], 0);
    EXPECT_EQ(g->res.rank[0], 1);

    // Triathlon game 1 (index 1): ranks 1, 1, 0 give P[498], P[498], P[497]; participant 2 is boosted.
    tkSubCls::g_tri_game_idx = 1;
    for (s32& t : tkSubCls::g_tri_ttlpnt) t = 0;
    tkSubCls::g_tri_ttlpnt[0] = 100;
    tkSubCls::g_tri_ply_atc[0] = 2, tkSubCls::g_tri_ply_atc[1] = 2, tkSubCls::g_tri_ply_atc[2] = 1;
    // P[505] works as a percentage: participant 2 gets 50 * 150 / 100 = 75, the other two 33 each.
    // The totals become 133, 33 and 75, so participant 0 leads through the 100 points brought
    // along, participant 2 is second and participant 1 third.
    P(497, 50), P(498, 33), P(505, 150);
    g->res_cal_ttlrank();
    EXPECT_EQ(g->res.tri_pnt[2], 75);
    EXPECT_EQ(g->res.tri_pnt[0], 33);
    EXPECT_EQ(tkSubCls::g_tri_ttlpnt[0], 133);
    EXPECT_EQ(g->res.tri_rank[0], 0);
    EXPECT_EQ(g->res.tri_rank[2], 1);
    EXPECT_EQ(g->res.tri_rank[1], 2);
    tkSubCls::g_tri_game_idx = 0;

    // A caravan duel that ends level is lost.
    g->ply_num = 2;
    g->mode = TRMODE_CARAVAN;
    g->res.score_kind = 0;
    g->res.score[0] = g->res.score[1] = 4;
    // Set to won beforehand, so the 0 read afterwards can only come from tkResultExe.
    MenuCaravan_SetWinLose(1);
    g->tkResultExe();
    EXPECT_EQ(MenuCaravan_GetWinLose(), 0);
    EXPECT_EQ(g->res.win, 0);
}

TEST_F(PauseResults, ClubRoomGainsEventsAndAnnouncementDelays) {
    g->mode = TRMODE_ROOM;
    g->game = 4, g->result_rank = 0, g->ply_class = 1;
    g->ply_idx[0] = 2, g->ply_idx[1] = 5;
    g->chr_id[0] = 21, g->chr_id[1] = 22;
    // The index comes to 13 + 192 + 0 + 0 = 205. Three parameters in a row, 205 to 207, hold the
    // bond, TP and awakening gains.
    const int w = 13 + 48 * 4 + 12 * 0 + 3 * 0;
    P(w, 0x00010007);  // bond: the low half, 7
    P(w + 1, 0xFFFF);  // TP: -1 as a signed half
    P(w + 2, 3);
    // Both results start from zero, so the values read afterwards are exactly the gains of this
    // one call.
    match_setting.result[0][2] = MATCH_PLAYER_RESULT{};
    match_setting.result[0][5] = MATCH_PLAYER_RESULT{};
    ClubroomEventManager::resetEventParamAll();
    g->res_room_gains();
    EXPECT_EQ(match_setting.result[0][2].tp_exp, -1);
    EXPECT_EQ(match_setting.result[0][5].awake_exp, 3);
    // Bond is kept per partner, by player index: player 2 gains in slot 5 and player 5 in slot 2,
    // while a player's own slot stays at 0.
    EXPECT_EQ(match_setting.result[0][2].kizuna_exp[5], 7);
    EXPECT_EQ(match_setting.result[0][5].kizuna_exp[2], 7);
    EXPECT_EQ(match_setting.result[0][2].kizuna_exp[2], 0);
    EXPECT_TRUE(ClubroomEventManager::isEventFlag(0x10));
    EXPECT_EQ(ClubroomEventManager::getTokkunType(), 4);
    EXPECT_EQ(ClubroomEventManager::getTokkunPlayerID(1), 22);

    // Delays: 3,840 alone, 5,440 behind a banner.
    app_wk.ply_result.waza_get_num = 3;
    app_wk.ply_result.join_event_num = 0;
    app_wk.ply_result.awake_num = 0;
    for (int b : {0, 1}) {
        // Put back to 0 on each pass, since res_ann_pending leaves it at -1. At 32 units a frame
        // the two delays are 120 and 170 frames.
        g->res.grp_state[1] = 0;
        g->res.banners = s8(b);
        g->res_ann_pending();
        EXPECT_EQ(g->res.grp_state[1], -1);
        EXPECT_EQ(g->res.grp_delay[1], b ? 5440 : 3840);
        EXPECT_EQ(g->res.ann_done, 0);
    }
    // Three new moves: the third shows first.
    for (int e = 0; e < 3; e++) app_wk.ply_result.waza_get[e] = WAZA_GET_INFO{s16(100 + e), {21, 0, 0}};
    // One frame's worth of delay is left, so a single res_announce call ends the wait and opens
    // the announcement.
    g->res.grp_delay[1] = 32;
    g->res_announce();
    ASSERT_EQ(g->res.grp_state[1], 1);
    ASSERT_FALSE(g->res.ann.IsEmpty());
    // The work pointer carries the index of the move as a number, not an address. The stack fills
    // from its high end downwards, so capacity - top is the number of entries, and the last one
    // pushed, index 2, is on top.
    EXPECT_EQ(reinterpret_cast<intptr_t>(g->res.ann.entries[g->res.ann.top].work), 2);
    EXPECT_EQ(g->res.ann.capacity - g->res.ann.top, 3);
    app_wk.ply_result.waza_get_num = 0;
}

TEST_F(PauseResults, TheDecisionWaitsThenSavesOrNot) {
    // A single game: A is taken from 4,800 step units on, and the first decision saves.
    const struct {
        const char* what;
        s8 mode;
        bool nosave;
        bool saves;
    } cases[] = {{"single game", TRMODE_SINGLE, false, true},
                 {"without save data", TRMODE_SINGLE, true, false},
                 {"versus", TRMODE_VERSUS, false, false},
                 {"triathlon's last game", TRMODE_TRIATHLON, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh object, because the results keep their state in it. What SetUp
        // had put into the old one is therefore filled in again below; app_wk and the static
        // members carry over and are set per case.
        g = std::make_unique<tkSubCls>();
        g->popup_flag = 0x1000;
        g->ply_num = 2, g->human_num = 1, g->ply_class = 1, g->com_flag[1] = 1;
        g->prm_sec[0] = params.data(), g->prm_num[0] = 900;
        g->mode = c.mode;
        g->res.total = 3;
        tkSubCls::g_tri_game_idx = 2;
        if (c.nosave) app_wk.flag |= APPF_NOSAVE;
        else app_wk.flag &= ~u32(APPF_NOSAVE);
        app_wk.user_contype[0] = 1;
        press(0x10);
        g->tkResultExe();                 // the first call: set-up only
        g->ssa_rs.medal_stage = 5;        // the medal is already in place
        int frames = 0;
        // A is pressed anew on every frame, so the loop ends on the first frame that accepts it.
        // The limit of 400 stops a case that never decides. The set-up call above isn't counted.
        while (!g->res.decided && g->res.saving == 0 && frames < 400) {
            press(0x10);
            g->tkResultExe();
            frames++;
        }
        EXPECT_EQ(frames, 150);  // 4,800 / 32
        // With a save, saving turns to 1 and the decision is still open at this point. Without
        // one, saving goes to -1 and the decision is taken in the same frame.
        EXPECT_EQ(g->res.saving, c.saves ? 1 : -1);
        EXPECT_EQ(g->res.decided, c.saves ? 0 : 1);
        if (!c.saves) EXPECT_NE(g->popup_main, nullptr);  // the results menu
    }
    tkSubCls::g_tri_game_idx = 0;
    app_wk.flag &= ~u32(APPF_NOSAVE);
}

TEST_F(PauseResults, ClubRoomReturnAndTriathlonChain) {
    const struct {
        const char* what;
        s8 mode;
        s8 tri;
        int contype;
        u32 pressed;
        Change to;
        s8 bakf;
    } cases[] = {{"club room with a Nunchuk: C returns", TRMODE_ROOM, 0, 1, 0x10000, {2, 24}, 0},
                 {"triathlon game 1: A starts game 2", TRMODE_TRIATHLON, 0, 1, 0x10, {2, 6}, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g = std::make_unique<tkSubCls>();
        g->popup_flag = 0x1000;
        g->ply_num = 2, g->human_num = 1, g->ply_class = 1, g->com_flag[1] = 1;
        g->prm_sec[0] = params.data(), g->prm_num[0] = 900;
        g->mode = c.mode;
        cur_maph = 2;
        tkSubCls::g_tri_game_idx = c.tri;
        // The triathlon case is at index 0, so the next game is entry 1 of this table; its 6
        // becomes the second half of the expected change {2, 6}.
        tkSubCls::g_tri_game_no[1] = 6;
        // Without save data the decision isn't held up by a save, so the change can come as soon
        // as the button is accepted.
        app_wk.flag |= APPF_NOSAVE;
        app_wk.user_contype[0] = c.contype;
        g_changes.clear();
        // Drops the change requested by the previous case together with its flag, so that this
        // case starts with none pending.
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        g->tkResultExe();
        g->res.ann_done = 1;
        g->ssa_rs.medal_stage = 5;
        // The button is accepted after 150 frames, so 160 leaves a margin of ten.
        for (int i = 0; i < 160 && g_changes.empty(); i++) {
            press(c.pressed);
            g->tkResultExe();
        }
        ASSERT_FALSE(g_changes.empty());
        EXPECT_EQ(g_changes.back(), c.to);
        EXPECT_EQ(tkSubCls::ret_map_bakf, c.bakf);
        tkSubCls::ret_map_bakf = 0;
    }
    // With a Nunchuk in club-room training A opens the results menu.
    g_taskMCHG.Clear();
    app_wk.flag &= ~APPF_MCHG;
    g = std::make_unique<tkSubCls>();
    g->popup_flag = 0x1000;
    g->ply_num = 2, g->human_num = 1, g->ply_class = 1, g->com_flag[1] = 1;
    g->prm_sec[0] = params.data(), g->prm_num[0] = 900;
    // The same club-room set-up as the first case, with user_contype[0] still 1 from the loop. The
    // only difference is the button: 0x10 has to open the menu and request no map change, where
    // 0x10000 went back at once.
    g->mode = TRMODE_ROOM;
    g_changes.clear();
    g->tkResultExe();
    g->res.ann_done = 1;
    g->ssa_rs.medal_stage = 5;
    for (int i = 0; i < 160 && !g->res.decided; i++) {
        press(0x10);
        g->tkResultExe();
    }
    EXPECT_EQ(g->res.decided, 1);
    EXPECT_NE(g->popup_main, nullptr);
    EXPECT_TRUE(g_changes.empty());
    tkSubCls::g_tri_game_idx = 0;
    app_wk.flag &= ~u32(APPF_NOSAVE);
}

TEST_F(PauseResults, MessagesTakeOnlyTheirConversions) {
    char out[32];
    const char* two[2] = {"AB", "C"};
    // The letters in kinds must match the conversions of the format in type and number; otherwise
    // the format comes out unchanged, as for "%s and %s" with one s or "%s" with two. "%%" takes
    // no argument. A number is passed as text too, and "%4d" pads "AB" to four places.
    const struct {
        const char* fmt;
        const char* kinds;
        const char* want;
    } cases[] = {{"%sと%sが", "ss", "ABとCが"}, {"%s and %s", "s", "%s and %s"}, {"%d回", "s", "%d回"},
                 {"x%%y%s", "s", "x%yAB"},    {"%4d|", "d", "  AB|"},           {"%s", "ss", "%s"},
                 // a conversion cut off by the end: the format as it stands, nothing read past it
                 {"%s and %", "s", "%s and %"}, {"%s%12", "s", "%s%12"}};
    for (const auto& c : cases) {
        trFormat(out, sizeof out, c.fmt, c.kinds, two);
        EXPECT_STREQ(out, c.want) << c.fmt;
    }
    const char* longer[1] = {"0123456789012345678901234567890123456789"};
    // A size of 8 leaves seven characters and the terminating zero; the rest of the text is cut
    // off.
    trFormat(out, 8, "%s", "s", longer);
    EXPECT_STREQ(out, "0123456");
}

}  // namespace
