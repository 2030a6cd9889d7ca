// Controller pairing and team select inside the exhibition program on the sample disc: scripted
// pads, the match setting they leave, the result codes, what a frame shows, and pictures for a
// person to look at (build/shots/).
#include <filesystem>

#include "app/tests/disc_files.h"
#include "library/tests/lib_testing.h"
#include "menu/MenuPairing.h"
#include "menu/MenuTeamSelectQX.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "platform/host/present.h"
#include "scene/tests/cut_frame.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "wifi/wifi.h"
#include "platform/testing/test_tree.h"

namespace {

using namespace exhibitiontest;
using PAIRING::gpPairingWork;
using TEAMSELECT_QX::gpMenuTeamSelectQX_Work;

class Screens : public ExhibitionRun {
protected:
    static bool icons_rest() {
        for (const PAIRING::ICON& ic : gpPairingWork->icon)
            if (ic.nState == PAIRING::ICON_ANIMATING) return false;
        return true;
    }
    static bool pairing_ready() {
        return gpPairingWork != nullptr && (gpPairingWork->flags & PAIRING::PF_ICONS) && HelpBar_IsDisp() &&
               gpPairingWork->task.entries[gpPairingWork->task.top].step == PAIRING::pairing_Loop && icons_rest();
    }
    static bool popup_open(cPopup* p) { return p != nullptr && p->sPhase == cPopup::PHASE_OPEN; }
    // Presses and lets the screen answer.
    void press(int ctrl, u32 b) {
        u32 p[4] = {};
        p[ctrl] = b;
        frame(p[0], p[1], p[2], p[3]);
        frame();
    }
    static MenuTeamSelectQX_WORK* ts() { return gpMenuTeamSelectQX_Work; }
    // The step on top of the team select's stack; none while it is empty.
    static TASK_STEP topStep() { return ts()->task.IsEmpty() ? nullptr : ts()->task.entries[ts()->task.top].step; }
    static bool select_ready() {
        return ts() != nullptr && (ts()->flags & TSQX_SELECTING) && HelpBar_IsDisp() &&
               topStep() == TEAMSELECT_QX::task_Loop;
    }
    static bool at_rest(int side) {
        const MenuTeamSelectQX_SIDE& s = ts()->side[side];
        return s.csrX.cur == s.csrX.trg && s.csrY.cur == s.csrY.trg;
    }
    // Moves a side's cursor to a cell with its input user's pad, a press at a time.
    void walk(int side, int cell) {
        const int u = ts()->side[side].nInputUser;
        for (int n = 0; n < 60 && ts()->side[side].nCursor != cell; n++) {
            ASSERT_TRUE(until([&] { return at_rest(side); }, 200));
            const int c = ts()->side[side].nCursor;
            const u32 d = c / 9 < cell / 9 ? PAD_DOWN : c / 9 > cell / 9 ? PAD_UP : c % 9 < cell % 9 ? PAD_RIGHT : PAD_LEFT;
            press(u, d);
        }
        ASSERT_EQ(ts()->side[side].nCursor, cell);
        ASSERT_TRUE(until([&] { return at_rest(side); }, 200));
    }
    void decide_popup(bool yes) {
        ASSERT_TRUE(until([] { return ts() != nullptr && popup_open(ts()->pDecidePopup); }, 400));
        if (!yes) press(ts()->nDecideUser, PAD_DOWN);
        press(ts()->nDecideUser, A);
    }
    static void shot(const char* name) {
        disctest::endSprites();
        if (!klvwk.wide) fronttest::expectNothingCutInShot(name);
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    // Pairing done with controller 0 on `side`.
    void pair_alone(int side) {
        ASSERT_TRUE(until(pairing_ready));
        press(0, side == 0 ? PAD_LEFT : PAD_RIGHT);
        ASSERT_TRUE(until(icons_rest, 200)) << gpPairingWork->icon[0].nState << " " << gpPairingWork->icon[0].nSlot << " "
                                            << gpPairingWork->icon[0].pSpr->SlotFlags(gpPairingWork->icon[0].nSlot) << " "
                                            << gpPairingWork->icon[0].nCode << " " << gpPairingWork->icon[1].nState;
        press(0, A);
        ASSERT_TRUE(until([] { return popup_open(gpPairingWork->pDecide); }, 400))
            << MatchSetting_GetSide(0) << " code " << gpPairingWork->icon[0].nCode << " st " << gpPairingWork->icon[0].nState
            << " help " << HelpBar_IsDisp() << " top " << (void*)gpPairingWork->task.entries[gpPairingWork->task.top].step
            << " loop " << (void*)PAIRING::pairing_Loop << " popup " << gpPairingWork->pDecide->sPhase << " "
            << gpPairingWork->pDecide->bOpen;
        press(0, A);
    }
};

// ---- Pairing ----

TEST_F(Screens, PairingAloneOnAwayWritesTheSidesAndStartsTeamSelect) {
    fakes("T");
    fake().codes = {-1};
    start(0);
    ASSERT_TRUE(until(pairing_ready));
    for (int n = 0; n < 4; n++) frame();
    shot("pairing.png");
    ASSERT_NO_FATAL_FAILURE(pair_alone(1));
    ASSERT_TRUE(until([] { return !fake().recover.empty(); }));
    EXPECT_EQ(fake().log, "T");
    EXPECT_EQ(fake().recover.at(0), 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(MatchSetting_GetSide(i), i == 0 ? 1 : 3) << i;
    // back from team select: pairing again, the earlier side shown unconfirmed
    ASSERT_TRUE(until(pairing_ready));
    EXPECT_EQ(gpPairingWork->icon[0].nCode, PAIRING::CODE_AWAY);
    EXPECT_EQ(MatchSetting_GetSide(0), MS_SIDE_NONE);
}

TEST_F(Screens, PairingCancelOnControllerZeroLeavesForTheMainMenuAfterTheBand) {
    start(0);
    ASSERT_TRUE(until(pairing_ready));
    press(0, B);
    ASSERT_TRUE(until([] { return popup_open(gpPairingWork->pCancel); }, 400));
    shot("pairing_leave.png");
    press(0, PAD_UP);
    press(0, A);
    ASSERT_TRUE(until([] { return false; }, 600) || changed());
    EXPECT_EQ(programs.str(), "(2,7)");
    EXPECT_EQ(programs.last().flags, 15);
}

TEST_F(Screens, PairingAnswerNoLeavesIconsOnTheirSidesUnconfirmed) {
    app_wk.user_contype[1] = 0;
    start(0);
    ASSERT_TRUE(until(pairing_ready));
    press(1, A);  // controller 1 joins
    press(0, PAD_LEFT);
    press(1, PAD_LEFT);  // four on one side is allowed: two here
    ASSERT_TRUE(until(icons_rest, 200));
    press(0, A);
    press(1, A);
    ASSERT_TRUE(until([] { return popup_open(gpPairingWork->pDecide); }, 400));
    press(0, PAD_DOWN);
    press(0, A);
    ASSERT_TRUE(until(pairing_ready, 400));
    for (int i : {0, 1}) {
        EXPECT_EQ(gpPairingWork->icon[i].nCode, PAIRING::CODE_HOME);
        EXPECT_EQ(MatchSetting_GetSide(i), MS_SIDE_NONE);
    }
}

// accept(): who blocks the question, who leaves, who is dropped.
TEST_F(Screens, PairingAcceptRules) {
    start(0);
    ASSERT_TRUE(until(pairing_ready));
    PAIRING::WORK* w = gpPairingWork;
    struct Case {
        const char* what;
        s16 code[4];
        int side[4];
        s32 state1;
        s32 conn1;
        u32 press0;
        int want;         // accept(0)
        s16 code1_after;  // controller 1 after accept(1)
    } cases[] = {
        {"joined without a side blocks", {0, 2, 3, 3}, {2, 2, 2, 2}, 1, 0, A, 0, 2},
        {"never joined does not", {0, 3, 3, 3}, {2, 2, 2, 2}, 1, 0, A, 1, 3},
        {"four on one side", {0, 0, 0, 0}, {2, 0, 0, 0}, 1, 0, A, 1, 0},
        {"controller 1 disconnected is dropped", {0, 1, 3, 3}, {2, 2, 2, 2}, -1, -1, A, 1, 3},
        {"cancel on controller 0 unassigned leaves", {2, 3, 3, 3}, {2, 2, 2, 2}, 1, 0, B, -1, 3},
        {"cancel on a confirmed icon unconfirms", {0, 3, 3, 3}, {0, 2, 2, 2}, 1, 0, B, 0, 3},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; i++) {
            w->icon[i].nCode = c.code[i];
            w->icon[i].nState = PAIRING::ICON_RESTING;
            MatchSetting_SetSide(i, c.side[i]);
        }
        w->icon[1].nState = c.state1;
        app_wk.user_contype[1] = c.conn1;
        klvwk.pad[1] = KLV_PAD{};
        PAIRING::accept(1);
        EXPECT_EQ(w->icon[1].nCode, c.code1_after) << c.what;
        klvwk.pad[0].pressed = c.press0;
        EXPECT_EQ(PAIRING::accept(0), c.want) << c.what;
        klvwk.pad[0].pressed = 0;
        if (c.press0 == B && c.want == 0) EXPECT_EQ(MatchSetting_GetSide(0), MS_SIDE_NONE) << c.what;
    }
}

TEST_F(Screens, PairingControllerZeroDisconnectedPausesWithTheNotice) {
    cPopup notice;
    notice.alloc(1, 3900);
    notice.add_item(0, 508, 0);
    app_wk.disconnect_popup = &notice;
    start(0);
    ASSERT_TRUE(until(pairing_ready));
    app_wk.user_contype[0] = -1;
    frame();
    frame();
    EXPECT_TRUE(gpPairingWork->flags & PAIRING::PF_POPUP);
    EXPECT_EQ(gpPairingWork->pOpen, &notice);
    for (int n = 0; n < 30; n++) frame(PAD_RIGHT);
    EXPECT_EQ(gpPairingWork->icon[0].nCode, PAIRING::CODE_JOINED);  // paused: no input taken
    stop();
    app_wk.disconnect_popup = nullptr;
}

// ---- Team select ----

TEST_F(Screens, TeamSelectAgainstTheComputerDecidesBothSidesAndReportsOneSided) {
    fakes("S");
    fake().codes = {-1};
    g_Savedata_Usr.rule[0].v[0] = u8(-1);  // the computer at level 0
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    EXPECT_EQ(ts()->side[1].nCurUser, TSQX_COM);
    walk(0, 3);
    press(0, A);
    // the computer side's cursor appears on cell 0 and the human picks its team on the random cell
    ASSERT_TRUE(until([] { return (ts()->flags & TSQX_COM_SELECTING) != 0; }, 100));
    EXPECT_EQ(ts()->side[1].nCursor, 0);
    shot("teamselect.png");
    walk(1, TSQX_CELL_RANDOM);
    press(0, A);
    EXPECT_EQ(ts()->side[1].cState, TSQX_RANDOM);
    decide_popup(true);
    ASSERT_TRUE(until([] { return !fake().log.empty(); }));
    const MATCH_SETTING_TEAM* t = match_setting.team;
    EXPECT_EQ(t[0].team_id, TEAMSELECT_QX::ListTeam(3));
    EXPECT_NE(t[1].team_id, t[0].team_id);
    EXPECT_TRUE(MatchSetting_IsTeamUse(t[1].team_id));
    EXPECT_EQ(t[0].saved_team, 0);
    EXPECT_EQ(t[1].saved_team, 3);
    EXPECT_EQ(t[1].team_variant, 0);  // entered at the computer's stored level
    EXPECT_EQ(t[0].team_variant, 1);
    if (MatchSetting_ChkSameTeam(t[0].team_id, t[1].team_id)) EXPECT_NE(t[0].uniform, t[1].uniform);
    EXPECT_EQ(fake().log, "S");
    EXPECT_EQ(gpExhibition_Work->cResult, EXHIBITION_ONE_SIDED);
}

TEST_F(Screens, TeamSelectSameClubTakesTheOtherUniform) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    // teams 1 and 4 count as one club
    int at1 = -1, at4 = -1;
    for (int i = 0; i < 24; i++) {
        if (TEAMSELECT_QX::ListTeam(i) == 1) at1 = i;
        if (TEAMSELECT_QX::ListTeam(i) == 4) at4 = i;
    }
    ASSERT_GE(at1, 0);
    ASSERT_GE(at4, 0);
    walk(0, at1);
    press(0, A);
    ASSERT_TRUE(until([] { return (ts()->flags & TSQX_COM_SELECTING) != 0; }, 100));
    walk(1, at4);
    EXPECT_EQ(ts()->side[1].nUniform, 1);
    press(0, MINUS);  // the uniform cannot change against a decided same club
    EXPECT_EQ(TEAMSELECT_QX::g_nLastSe, TEAMSELECT_QX::SE_BAD);
    press(0, A);
    decide_popup(true);
    ASSERT_TRUE(until([] { return !fake().log.empty(); }));
    EXPECT_EQ(match_setting.team[0].uniform, 0);
    EXPECT_EQ(match_setting.team[1].uniform, 1);
}

TEST_F(Screens, TeamSelectTwoControllersOnTwoSidesReportTwoSided) {
    fakes("PM");
    start(0);
    MatchSetting_SetSide(0, 0);
    MatchSetting_SetSide(1, 1);
    app_wk.user_contype[1] = 0;
    fake().codes = {1};
    ASSERT_TRUE(until(select_ready));
    EXPECT_EQ(ts()->side[0].nCurUser, 0);
    EXPECT_EQ(ts()->side[1].nCurUser, 1);
    EXPECT_EQ(ts()->side[1].nCursor, 1);  // the second human side starts on cell 1
    press(0, A);
    press(1, A);
    decide_popup(true);
    ASSERT_TRUE(until([] { return fake().log.size() >= 2; }));
    EXPECT_EQ(fake().log, "PM");
    EXPECT_TRUE(gpExhibition_Work->nFlags & EXHIBITION_FLOW_TWO_SIDED);
}

TEST_F(Screens, TeamSelectLockedTeamRefusedWithTheErrorSound) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    int locked = -1;
    for (int i = 0; i < 24 && locked < 0; i++)
        if (TEAMSELECT_QX::ListTeam(i) > 0 && !MatchSetting_IsTeamUse(TEAMSELECT_QX::ListTeam(i))) locked = i;
    ASSERT_GE(locked, 0) << "the sample list has a locked team";
    walk(0, locked);
    press(0, A);
    EXPECT_EQ(TEAMSELECT_QX::g_nLastSe, TEAMSELECT_QX::SE_BAD);
    EXPECT_EQ(ts()->side[0].cState, TSQX_CHOOSING);
}

// The right and left edges wrap only on a new press with the cursor at rest; up and down on a new
// press.
TEST_F(Screens, TeamSelectGridWrapRules) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    MenuTeamSelectQX_SIDE& s = ts()->side[0];
    struct Case {
        int from;
        u32 fresh, repeat;
        bool rest;
        int to;
    } cases[] = {
        {8, 0, PAD_RIGHT, true, 8},          // held: stops at the edge
        {8, PAD_RIGHT, 0, false, 8},         // still moving
        {8, PAD_RIGHT, 0, true, 0},          // a new press at rest wraps to the row's start
        {9, PAD_LEFT, 0, true, 17},
        {9, 0, PAD_LEFT, true, 9},
        {4, 0, PAD_RIGHT, false, 5},         // inside the row repeats move
        {2, PAD_UP, 0, false, 20},           // up from the top row on a new press
        {2, 0, PAD_UP, true, 2},
        {20, PAD_DOWN, 0, true, 2},
    };
    for (const Case& c : cases) {
        s.nCursor = c.from;
        s.cState = TSQX_CHOOSING;
        s.csrX.cur = s.csrX.trg = 0;
        s.csrY.cur = s.csrY.trg = 0;
        if (!c.rest) s.csrX.cur = 512;
        KLV_PAD& pad = klvwk.pad[0];
        pad = KLV_PAD{};
        pad.pressed = c.fresh;
        pad.repeat = c.fresh | c.repeat;
        TEAMSELECT_QX::accept(0);
        EXPECT_EQ(s.nCursor, c.to) << c.from << " " << c.fresh << " " << c.repeat;
    }
    klvwk.pad[0] = KLV_PAD{};
}

TEST_F(Screens, TeamSelectRandomDrawIsReproducibleAndNeverTheExcludedTeam) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    const int ex[1] = {TEAMSELECT_QX::ListTeam(0)};
    std::vector<int> a, b;
    for (int run = 0; run < 2; run++) {
        klvRndInit(11);
        std::vector<int>& v = run == 0 ? a : b;
        for (int n = 0; n < 40; n++) v.push_back(TEAMSELECT_QX::get_teamid_random(ex, 1));
    }
    EXPECT_EQ(a, b);
    for (int t : a) {
        EXPECT_NE(t, ex[0]);
        EXPECT_TRUE(MatchSetting_IsTeamUse(t));
    }
    // nothing left to draw: no team, and the side stays undecided
    const u32 mask = match_setting.team_mask;
    match_setting.team_mask = 1u << ex[0];
    EXPECT_EQ(TEAMSELECT_QX::get_teamid_random(ex, 1), 0);
    MenuTeamSelectQX_SIDE& s = ts()->side[0];
    s.nCursor = TSQX_CELL_RANDOM;
    s.cState = TSQX_CHOOSING;
    ts()->side[1].cState = TSQX_LIST;
    ts()->side[1].nCursor = 0;
    klvwk.pad[0] = KLV_PAD{};
    klvwk.pad[0].pressed = A;
    EXPECT_EQ(TEAMSELECT_QX::accept(0), 0);
    EXPECT_EQ(s.cState, TSQX_CHOOSING);
    klvwk.pad[0] = KLV_PAD{};
    match_setting.team_mask = mask;
}

// Against the computer: decide popup yes, the versus animation, the wait, the way out; the frame
// shows both cursors and both cells' decided frames.
TEST_F(Screens, TeamSelectScriptedAgainstTheComputerShowsBothCursorsAndTheVersus) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    press(0, A);  // cell 0
    ASSERT_TRUE(until([] { return (ts()->flags & TSQX_COM_SELECTING) != 0; }, 100));
    ASSERT_TRUE(until([] { return at_rest(1); }, 200));
    frame();
    EXPECT_EQ(fronttest::FrameSink::sprites(3898, 3899).size(), 2u);  // two cursors
    press(0, A);  // the computer's team on cell 1
    ASSERT_TRUE(until([] { return popup_open(ts()->pDecidePopup); }, 400));
    // both cells framed in the decided colour
    int decided = 0;
    for (const fronttest::QueuedSprite& sp : fronttest::FrameSink::sprites(3892, 3893))
        if ((sp.col & 0x00FFFFFFu) == 0xF0C020u || (sp.col & 0x00FFFFFFu) == 0x20C0F0u) decided++;
    EXPECT_GE(decided, 2) << [] {
        std::string c;
        for (const fronttest::QueuedSprite& sp : fronttest::FrameSink::sprites(3892, 3893)) c += std::to_string(sp.col) + " ";
        return c;
    }();
    shot("teamselect_decide.png");
    press(0, A);
    ASSERT_TRUE(until([] { return topStep() == TEAMSELECT_QX::task_VS; }, 100));
    ASSERT_TRUE(until([] { return topStep() == Task_WaitTime; }, 400));
    int waited = 0;
    while (ts() != nullptr && topStep() == Task_WaitTime && waited < 400) {
        frame();
        waited++;
    }
    EXPECT_NEAR(waited, 2880 / 32, 3);
    EXPECT_EQ(topStep(), TEAMSELECT_QX::task_Out);
    ASSERT_TRUE(until([] { return !fake().log.empty(); }));
}

// The popup's second answer against the computer goes back to the computer side's choice.
TEST_F(Screens, TeamSelectRefusedAgainstTheComputerReturnsToTheComputersChoice) {
    fakes("S");
    start(0);
    ASSERT_NO_FATAL_FAILURE(pair_alone(0));
    ASSERT_TRUE(until(select_ready));
    press(0, A);
    ASSERT_TRUE(until([] { return (ts()->flags & TSQX_COM_SELECTING) != 0; }, 100));
    ASSERT_TRUE(until([] { return at_rest(1); }, 200));
    press(0, A);
    decide_popup(false);
    ASSERT_TRUE(until(select_ready, 400));
    frame();
    EXPECT_EQ(ts()->side[0].cState, TSQX_LIST);
    EXPECT_EQ(ts()->side[1].cState, TSQX_CHOOSING);
    EXPECT_TRUE(ts()->flags & TSQX_COM_SELECTING);
}

// Online, played by the stand-in: the matching countdown runs out while side 0 stands on a team
// cell, the choice is taken without the popup, the result is written at decision time and the
// online layer reads the team when matching ends.
TEST_F(Screens, TeamSelectOnlineCountdownTakesTheCurrentChoice) {
    wifi_standin_reset();
    cur_maph = 2;
    cur_mapl = 29;
    last_maph = 2;
    last_mapl = 7;
    HelpBar_Init();
    TitleBar_Init();
    MenuTeamSelectQX_Init();
    ASSERT_NE(ts(), nullptr);
    EXPECT_TRUE(ts()->flags & TSQX_ONLINE);
    cTASK host;
    host.Create(4);
    host.Push(MenuTeamSelectQX_MainTask, &host);
    auto step = [&] {
        klvwk.frame_count++;
        host.Update();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuTeamSelectQX_Exec();
        sink.Frame();
        MenuTeamSelectQX_Draw();
    };
    for (int n = 0; n < 600 && !(topStep() == TEAMSELECT_QX::task_Loop_minigame &&
                                 HelpBar_IsDisp());
         n++)
        step();
    ASSERT_EQ(topStep(), TEAMSELECT_QX::task_Loop_minigame);
    // the countdown on: leaving is refused
    wifi_matching_standin().countdown = 10 * 32;
    klvwk.pad[0] = KLV_PAD{};
    klvwk.pad[0].pressed = B;
    step();
    klvwk.pad[0] = KLV_PAD{};
    EXPECT_EQ(wifi_matching_standin().result, 0);
    ts()->side[0].nCursor = 5;
    for (int n = 0; n < 40 && !(ts()->flags & TSQX_DECIDED); n++) step();
    EXPECT_TRUE(ts()->flags & TSQX_DECIDED);
    EXPECT_FALSE(ts()->flags & TSQX_POPUP);  // no question once the time is up
    EXPECT_EQ(wifi_matching_standin().result, 1);
    EXPECT_EQ(match_setting.team[0].team_id, TEAMSELECT_QX::ListTeam(5));
    wifi_func_matching_end();
    EXPECT_EQ(wifi_matching_standin().selected_team, TEAMSELECT_QX::ListTeam(5));
    MenuTeamSelectQX_Term();
    MEMFree(host.entries);
    HelpBar_Term();
    TitleBar_Term();
    wifi_standin_reset();
}

}  // namespace
