// The online menus' program without the disc: both transition tables row by row, the main task's
// start and end, the hand-over to the versus screen, where an error leads, the settings countdown
// and the announcement text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/endian.h"
#include "wifi/MenuWiFi.h"
#include "wifi/WIFI_MATCHMENU.h"
#include "wifi/WIFI_TOPMENU.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace {

struct Change {
    int h, l, f;
    bool operator==(const Change&) const = default;
};
// The observer's lambda captures nothing, so what it records has to live outside the fixture.
// SetUp empties the list, and a test that runs several cases clears it in between.
std::vector<Change> g_changes;

class MenuProgram : public wifitest::ServiceTest<MenuProgram> {
protected:
    // The base class is set up first and torn down last, so the menus' state exists only while the
    // service's does.
    void SetUp() override {
        ServiceTest::SetUp();
        Savedata_InitSavedata();
        wifi_standin_reset();
        app_wk.flag = 0;
        app_wk.wifi_flag = 0;
        w = new MenuWiFi_WORK();
        w->task.Create(12);
        gpMenuWiFi_Work = w;
        // A second stack, apart from the work's: this one holds the main task and Result_WiFi, the
        // work's holds the screens the main task steps through.
        program.Create(8);
        g_changes.clear();
        MCHGSet_Observer = [](int h, int l, u8 f) { g_changes.push_back({h, l, f}); };
        // Four bytes for each parameter word: those before the item list, then two words for each
        // item pair. The count handed to app_wk is in words, not bytes.
        params.assign(4 * (PRM_WIFI_ITEMS + 2 * MENUWIFI_ITEM_PAIRS_MAX), 0);
        app_wk.game_param = params.data();
        app_wk.game_param_num = s32(params.size() / 4);
    }
    void TearDown() override {
        MCHGSet_Observer = nullptr;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        app_wk.flag = 0;
        gpMenuWiFi_Work = nullptr;
        // The entries are freed by hand, and before the work is deleted, because the work holds
        // the pointer to them.
        MEMFree(w->task.entries);
        MEMFree(program.entries);
        delete w;
        ServiceTest::TearDown();
    }
    // Parameters are big-endian 32-bit words, so word 3 fills bytes 12 to 15.
    void param(int word, s32 v) { put_be32(&params[size_t(4 * word)], u32(v)); }
    // The menus' steps, the one that runs next first.
    std::vector<TASK_STEP> steps() const {
        // The entries in use run from top to the end of the array, so an empty stack has top at
        // capacity and gives an empty list.
        std::vector<TASK_STEP> s;
        for (int i = w->task.top; i < w->task.capacity; i++) s.push_back(w->task.entries[i].step);
        return s;
    }
    // Zero means that there is no own code yet, which is what sends several transitions through
    // the connection sequence.
    void own_code(bool on) { SavedataSys()->online.my_code = on ? 123456789012ull : 0; }
    // The main task past its first frame, its first screen not yet run.
    void start_main() {
        // The start phase is called by hand, and runs is then set to 1 so that the next Update
        // does not start the task again and push its first screen twice. The main task must
        // already be on top of program, since the top entry is the one changed.
        MenuWiFi_MainTask(TASK_PHASE_START, &program);
        program.entries[program.top].runs = 1;
    }

    MenuWiFi_WORK* w = nullptr;
    cTASK program;
    std::vector<u8> params;
};

// The connection sequence, as it runs: notice, connection screen, then the nickname's check.
const std::vector<TASK_STEP> kConnection = {MenuWiFi_Task_AskConnectWiFiConnection, WIFI_CONNECTION::Task_Main,
                                            MenuWiFi_Task_CheckNickname};
// The same flag step stands on both sides of team select, so it runs once before the screen and
// once after it.
const std::vector<TASK_STEP> kTeamSelect = {MenuWiFi_Task_SetFlagMatchingTime, MenuTeamSelectQX_MainTask,
                                            MenuWiFi_Task_SetFlagMatchingTime};

// One row type serves both directions. A flag in set must be on afterwards, one in clear must be
// off, and a flag in neither is not checked.
struct Row {
    const char* what;
    int from;
    u32 flags;        // the work's flags before
    bool code;        // an own friend code
    int choice;       // the top menu's or the match menu's
    std::vector<TASK_STEP> want;
    u32 set, clear;   // flags after
    int screen;       // screen id after
    int result;       // BranchPrevMenu's (ignored for forward rows)
};

// A screen that stays until the test is done with it, its own steps left aside.
void stay_screen(int, void*) {}

// Each row starts with an empty stack, so the steps found afterwards are exactly those the branch
// pushed. Screens 2, 10, 14 and 0 have no way forward: they push nothing and leave screen 0.
TEST_F(MenuProgram, ForwardTransitionsRowByRow) {
    using namespace WIFI_TOPMENU;
    const u32 L = MWF_LOGIN;
    const std::vector<Row> rows = {
        {"nickname, first connection", 1, 0, false, 0, kConnection, MWF_FIRST_CONNECT, 0, 0, 0},
        {"nickname, not logged in", 1, 0, true, 0, {WIFI_CONNECTION::Task_Main, WIFI_TOPMENU::Task_Main}, 0, 0, 0, 0},
        {"nickname, logged in", 1, L, true, 0, {WIFI_TOPMENU::Task_Main}, 0, 0, 0, 0},
        {"top menu friend list", 3, 0, true, 2, {WIFI_FRIENDLIST::Task_Main}, 0, 0, 0, 0},
        {"top menu ranking, not logged in", 3, 0, true, 0, {WIFI_CONNECTION::Task_Main}, MWF_TOP_RANKING, 0, 0, 0},
        {"top menu match, not logged in", 3, MWF_TOP_RANKING, true, 1, {WIFI_CONNECTION::Task_Main}, 0, MWF_TOP_RANKING, 0, 0},
        {"top menu ranking", 3, L, true, 0, {WIFI_RANKINGLIST::Task_Confirm}, 0, 0, 0, 0},
        {"top menu match", 3, L, true, 1, {WIFI_ENTRY::Task_Main}, 0, 0, 0, 0},
        {"match menu friend", 4, 0, true, 1, {WIFI_FRIENDSELECT::Task_Main}, MWF_FRIEND_MATCH, 0, 0, 0},
        {"match menu anybody", 4, MWF_FRIEND_MATCH, true, 0, {MenuWiFi_Task_MatchSelect}, 0, MWF_FRIEND_MATCH, 5, 0},
        {"match type", 5, 0, true, 0, {MenuWiFi_Task_Matching}, 0, 0, 12, 0},
        {"entry", 6, 0, true, 0, kTeamSelect, 0, 0, 9, 0},
        {"stadium, invitation", 7, MWF_INVITE_ACCEPT | MWF_CONNECTED, true, 0, {MenuWiFi_Task_Matching_Fin}, 0, MWF_CONNECTED, 0, 0},
        {"stadium", 7, 0, true, 0, {WIFI_MATCHMENU::Task_Main}, 0, 0, 0, 0},
        {"connection, ranking", 8, 0, true, 0, {WIFI_RANKINGLIST::Task_Confirm}, 0, 0, 0, 0},
        {"connection, match", 8, 0, true, 1, {WIFI_ENTRY::Task_Main}, 0, 0, 0, 0},
        {"connection, friends", 8, 0, true, 2, {WIFI_FRIENDLIST::Task_Main}, 0, 0, 0, 0},
        {"team select", 9, 0, true, 0, {WIFI_STADIUM::Task_Main}, 0, 0, 0, 0},
        {"friend select", 11, 0, true, 0, {MenuWiFi_Task_Matching}, 0, 0, 12, 0},
        {"matching", 12, MWF_BACK, true, 0, {}, MWF_NEXT, MWF_BACK, 0, 0},
        {"ranking list", 13, 0, true, 0, {WIFI_MYRECORD::Task_Main}, 0, 0, 0, 0},
        {"friend code", 2, 0, true, 0, {}, 0, 0, 0, 0},
        {"friend list", 10, 0, true, 0, {}, 0, 0, 0, 0},
        {"own record", 14, 0, true, 0, {}, 0, 0, 0, 0},
        {"nothing", 0, 0, true, 0, {}, 0, 0, 0, 0},
    };
    WIFI_TOPMENU::WORK top;  // only the choice the top menu was left with is read
    // The menu's pointer is aimed at a local object, so it is set back to null at the end of the
    // test.
    WIFI_TOPMENU::mpMenu_TopMenu_Work = &top;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        w->task.Clear();
        own_code(r.code);
        // The choice goes into both menus' cursors, because the screen decides which is read: the
        // top menu's for 3 and 8, the match menu's for 4.
        top.cursor = s8(r.choice);
        // the match menu's own cursor
        WIFI_MATCHMENU::WORK match_menu;
        match_menu.cursor = s8(r.choice);
        WIFI_MATCHMENU::mpMenu_MatchMenu_Work = &match_menu;
        w->flag = r.flags | MWF_NEXT;
        w->screen = s8(r.from);
        MenuWiFi_BranchNextMenu();
        // match_menu lives for one row only, so the pointer must not outlast it.
        WIFI_MATCHMENU::mpMenu_MatchMenu_Work = nullptr;
        EXPECT_EQ(steps(), r.want);
        // One comparison covers both demands. For "top menu match, not logged in" the mask is
        // MWF_TOP_RANKING and the wanted value 0, so the mark of an earlier ranking choice must be
        // gone.
        EXPECT_EQ(w->flag & (r.set | r.clear), r.set);
        // Screen 12 is left out because it keeps MWF_NEXT and drops MWF_BACK; the main task needs
        // that flag for one more branch before it ends.
        if (r.from != 12) EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), 0u);
        // The branch itself sets the id for match type (5), team select (9) and matching (12). The
        // other rows expect 0, as no pushed step has run yet.
        EXPECT_EQ(w->screen, r.screen);
    }
    WIFI_TOPMENU::mpMenu_TopMenu_Work = nullptr;
}

// A result of 0 means there is nothing to go back to: the nickname at the start, the top menu, and
// screens 2 and 0. The replaced nickname pushes nothing either but returns 1, so the step list
// alone does not tell these apart.
TEST_F(MenuProgram, BackwardTransitionsRowByRow) {
    const u32 C = MWF_CONNECTED;
    const std::vector<Row> rows = {
        {"nickname rejected at connection", 1, MWF_NAME_REJECTED, true, 0, {MenuWiFi_Task_Save}, MWF_BACK,
         MWF_NAME_REJECTED, 1, 1},
        {"nickname rejected and replaced", 1, MWF_NAME_REJECTED | MWF_NAME_REPLACED, true, 0, {}, MWF_BACK,
         MWF_NAME_REJECTED | MWF_NAME_REPLACED, 1, 1},
        {"nickname from the top menu", 1, MWF_NAME_FROM_TOP, true, 0, {WIFI_TOPMENU::Task_Main}, MWF_BACK, 0, 0, 1},
        {"nickname from the top menu, no code", 1, MWF_NAME_FROM_TOP, false, 0, kConnection, MWF_BACK, 0, 0, 1},
        {"nickname at the start", 1, 0, true, 0, {}, MWF_BACK, 0, 0, 0},
        {"top menu", 3, 0, true, 0, {}, MWF_BACK, 0, 0, 0},
        {"match menu, connected", 4, C, true, 0, {MenuWiFi_Task_Matching_Fin}, 0, C, 0, 1},
        {"match menu", 4, 0, true, 0, {WIFI_STADIUM::Task_Main}, 0, 0, 0, 1},
        {"match type", 5, 0, true, 0, {WIFI_MATCHMENU::Task_Main}, 0, 0, 0, 1},
        {"friend select", 11, 0, true, 0, {WIFI_MATCHMENU::Task_Main}, 0, 0, 0, 1},
        {"matching", 12, 0, true, 0, {WIFI_MATCHMENU::Task_Main}, 0, 0, 0, 1},
        {"entry, connected", 6, C, true, 0, {WIFI_ENTRY::Task_Main}, C, 0, 0, 1},
        {"entry", 6, 0, true, 0, {WIFI_TOPMENU::Task_Main}, 0, 0, 0, 1},
        {"friend list, no code", 10, 0, false, 0, kConnection, 0, 0, 0, 1},
        {"ranking list", 13, 0, true, 0, {WIFI_TOPMENU::Task_Main}, 0, 0, 0, 1},
        {"stadium", 7, 0, true, 0, kTeamSelect, 0, 0, 9, 1},
        {"connection", 8, 0, true, 0, {WIFI_TOPMENU::Task_Main}, 0, 0, 0, 1},
        {"connection, no code", 8, 0, false, 0, kConnection, 0, 0, 0, 1},
        {"team select", 9, 0, true, 0, {WIFI_ENTRY::Task_Main}, 0, 0, 0, 1},
        {"own record, connected", 14, C, true, 0, {WIFI_ENTRY::Task_Main}, 0, 0, 0, 1},
        {"own record", 14, 0, true, 0, {WIFI_RANKINGLIST::Task_Main}, 0, 0, 0, 1},
        {"friend code", 2, 0, true, 0, {}, 0, 0, 0, 0},
        {"nothing", 0, 0, true, 0, {}, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        w->task.Clear();
        own_code(r.code);
        // Bit 0 of the save's flag says that a nickname is set. It is raised for each row, or the
        // check for the forgotten name below could pass without the branch having cleared
        // anything.
        SavedataSys()->flag = 1;
        w->flag = r.flags | MWF_BACK;
        w->screen = s8(r.from);
        EXPECT_EQ(MenuWiFi_BranchPrevMenu(), r.result);
        EXPECT_EQ(steps(), r.want);
        // The rows from screens 1 and 3 want MWF_BACK still on after the branch; the others do not
        // look at it.
        EXPECT_EQ(w->flag & (r.set | r.clear), r.set);
        EXPECT_EQ(w->screen, r.screen);
        // a rejected name the player has not replaced is forgotten
        if (r.from == 1 && r.flags == MWF_NAME_REJECTED) EXPECT_EQ(SavedataSys()->flag & 1u, 0u);
    }
}

TEST_F(MenuProgram, LeavingTheTopMenuRefusesTheInvitationBeingAccepted) {
    w->flag = MWF_INVITE_ACCEPT;
    w->invite_slot = 3;
    w->screen = MWS_TOPMENU;
    EXPECT_EQ(MenuWiFi_BranchPrevMenu(), 0);
    const auto& calls = wifi_standin().calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "wifi_func_cancel_invite"), calls.end());
    EXPECT_EQ(MenuWiFi_GetResult(), -1);
}

TEST_F(MenuProgram, TheMainTaskStartsByTheSaveAndTheLowId) {
    struct Case {
        const char* what;
        bool named;
        int mapl;
        bool code;
        std::vector<TASK_STEP> want;
    };
    // The order shows what takes precedence: a missing nickname beats the low id, 31 and 32 lead
    // straight to team select and the match menu, and with 29 the own code decides between the
    // connection sequence and the top menu.
    const Case cases[] = {
        {"no nickname, even back from a match", false, 31, true, {WIFI_NICKNAME::Task_Main, MenuWiFi_TaskCmn_TitleBar_Hide}},
        {"back from a match", true, 31, true, kTeamSelect},
        {"back to the match menu", true, 32, true, {WIFI_MATCHMENU::Task_Main}},
        {"first connection", true, 29, false, kConnection},
        {"with a friend code", true, 29, true, {WIFI_TOPMENU::Task_Main}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->task.Clear();
        // Left over from an earlier visit on purpose, so that the start has something to drop.
        w->flag = MWF_NEXT | MWF_CONNECTED;
        SavedataSys()->flag = c.named ? 1 : 0;
        own_code(c.code);
        cur_mapl = c.mapl;
        MenuWiFi_MainTask(TASK_PHASE_START, &program);
        EXPECT_EQ(steps(), c.want);
        // An exact comparison: apart from MWF_FIRST_CONNECT, which is not judged here, only
        // MWF_ERROR_CHECK may remain.
        EXPECT_EQ(w->flag & ~MWF_FIRST_CONNECT, MWF_ERROR_CHECK);
    }
}

// A found match: one frame with "next", one with no result, then the main task ends and the
// result hands the match over.
TEST_F(MenuProgram, ASearchThatFoundAMatchEndsTheMenusThroughScreen12) {
    // Pushed first so that it lies under the main task and comes to the top when that one ends.
    program.Push(Result_WiFi, &program);
    program.Push(MenuWiFi_MainTask, &program);
    SavedataSys()->flag = 1;
    own_code(true);
    cur_mapl = 29;
    start_main();  // the screens before the search are left out
    w->task.Clear();
    w->screen = MWS_MATCHING;
    // Screen 12 with an empty stack and MWF_NEXT is how a successful search leaves the work.
    w->flag |= MWF_NEXT | MWF_CONNECTED;
    program.Update();
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
    // The frame before moved the screen from 12 to 0 and kept MWF_NEXT. This one branches from 0,
    // which pushes nothing and clears the flag; with no step and no flag left, the following frame
    // ends the main task.
    program.Update();
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), 0u);
    EXPECT_EQ(program.entries[program.top].step, MenuWiFi_MainTask);
    program.Update();
    EXPECT_EQ(program.entries[program.top].step, Result_WiFi);
    program.Update();
    EXPECT_EQ(g_changes, (std::vector<Change>{{2, 6, 15}}));
}

TEST_F(MenuProgram, TheResultSetsUpTheOnlineMatch) {
    // Side 1 rather than 0, so that writing to the first team by default would be noticed.
    wifi_standin().match_side = 1;
    std::snprintf(SavedataSys()->online.nickname, sizeof SavedataSys()->online.nickname, "%s", "Kenta");
    // items 3 x 2 and 5 x 1; item 40 is none a side has; item 6 lies past the list's end
    const s32 list[] = {3, 2, 40, 1, 5, 1, 101, 0, 6, 9};
    for (int k = 0; k < 10; k++) param(PRM_WIFI_ITEMS + k, list[k]);
    MATCH_SETTING& ms = match_setting;
    ms.rule_flags = MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT;
    // The half length, the broadcast word and the online bytes start at values other than those
    // wanted, so each check below needs a real write to pass.
    ms.half_length = 2;
    ms.broadcast = 0x01000000;
    std::memset(ms.online, 0x7F, sizeof ms.online);
    // Each kind starts at 7, so the zeros wanted for unlisted items show that the old stock is
    // wiped and not added to.
    for (int i = 0; i < MS_ITEM_KINDS; i++) MatchSetting_SetItemNum(1, i, 7, true);
    program.Push(Result_WiFi, &program);
    program.Update();
    EXPECT_EQ(g_changes, (std::vector<Change>{{2, 6, 15}}));
    EXPECT_TRUE(program.IsEmpty());
    // The mask looks at bits 0 to 3 and 10; 0x40C wants bits 2, 3 and 10 on and bits 0 and 1 off.
    EXPECT_EQ(ms.rule_flags & 0x40F, 0x40Cu);
    EXPECT_EQ(ms.half_length, 1);
    EXPECT_EQ(ms.broadcast, 0);
    EXPECT_EQ(ms.online[MS_ONLINE_OWN_SIDE], 1);
    for (int b = 0; b < 4; b++) EXPECT_EQ(ms.online[b], 0) << "rank byte " << b;
    EXPECT_STREQ(ms.team[1].team_name, "Kenta");
    for (int i = 0; i < MS_ITEM_KINDS; i++) {
        // Item 5 comes after the unknown item 40 in the list, so its count of 1 also shows that an
        // unknown item is skipped and does not end the reading.
        const int want = i == 3 ? 2 : i == 5 ? 1 : 0;
        EXPECT_EQ(ms.team[1].item_num[i], want) << "item " << i;
        EXPECT_EQ(ms.team[1].item_num_saved[i], want) << "item " << i;
    }

    g_changes.clear();
    app_wk.flag = 0;
    // With MWF_BACK the same step asks for low id 7, the main menu, instead of 6, the versus
    // screen.
    w->flag = MWF_BACK;
    program.Push(Result_WiFi, &program);
    program.Update();
    EXPECT_EQ(g_changes, (std::vector<Change>{{2, 7, 15}}));
}

TEST_F(MenuProgram, WhereAnErrorLeadsByItsType) {
    struct Case {
        const char* what;
        WIFI_STANDIN::ErrorKind kind;
        s16 mode;
        std::vector<Change> want;
        bool logout, cleared;
    };
    // The game mode makes the difference for ERR_OTHER: 8 starts the online menus again at 2, 29,
    // while 7 goes to the main menu at 2, 7. A fatal error asks for no change and is not cleared,
    // so it stays raised.
    const Case cases[] = {
        {"return to the match", WIFI_STANDIN::ERR_RETURN_MATCH, 8, {{2, 7, 15}}, true, true},
        {"disconnection", WIFI_STANDIN::ERR_DISCONNECT, 8, {{2, 7, 7}}, false, true},
        {"fatal", WIFI_STANDIN::ERR_FATAL, 8, {}, false, false},
        {"other, online mode", WIFI_STANDIN::ERR_OTHER, 8, {{2, 29, 30}}, false, true},
        {"other, elsewhere", WIFI_STANDIN::ERR_OTHER, 7, {{2, 7, 15}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wifi_standin_reset();
        g_changes.clear();
        app_wk.flag = 0;
        wifi_standin().error = true;
        wifi_standin().error_kind = c.kind;
        match_setting.game_mode = c.mode;
        MenuWiFi_Task_ConnectErrorAfter(TASK_PHASE_START, &w->task);
        EXPECT_EQ(g_changes, c.want);
        const auto& calls = wifi_standin().calls;
        auto called = [&](const char* n) { return std::find(calls.begin(), calls.end(), n) != calls.end(); };
        EXPECT_EQ(called("wifi_func_logout"), c.logout);
        EXPECT_EQ(called("wifi_func_clear_error"), c.cleared);
    }
}

TEST_F(MenuProgram, TheErrorDialogOffersTheOwnRecordWhileTheRankingsAreInUse) {
    struct Case {
        const char* what;
        u32 flags;
        WIFI_STANDIN::ErrorKind kind;
        TASK_STEP want;
    };
    const Case cases[] = {
        {"rankings in use", MWF_RANKING_USE, WIFI_STANDIN::ERR_OTHER, MenuWiFi_Task_AskRanking},
        {"rankings in use, fatal", MWF_RANKING_USE, WIFI_STANDIN::ERR_FATAL, MenuWiFi_Task_ConnectErrorAfter},
        {"elsewhere", 0, WIFI_STANDIN::ERR_OTHER, MenuWiFi_Task_ConnectErrorAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wifi_standin_reset();
        wifi_standin().error = true;
        wifi_standin().error_kind = c.kind;
        w->task.Clear();
        w->flag = c.flags | MWF_CONNECTED;
        wifi_standin().dialog_exec_left = 1;
        w->task.Push(MenuWiFi_Task_ConnectError, &w->task);
        w->task.Update();
        EXPECT_TRUE(w->flag & MWF_ERROR_DIALOG);
        // The connection flag falls as soon as the dialog opens, not when it closes.
        EXPECT_FALSE(w->flag & MWF_CONNECTED);
        if (c.kind == WIFI_STANDIN::ERR_FATAL) {
            // the fatal error's dialog never closes
            for (int f = 0; f < 10; f++) w->task.Update();
            EXPECT_EQ(steps(), std::vector<TASK_STEP>{MenuWiFi_Task_ConnectError});
            continue;
        }
        w->task.Update();
        EXPECT_EQ(steps(), std::vector<TASK_STEP>{c.want});
        EXPECT_FALSE(w->flag & MWF_ERROR_DIALOG);
    }
}

TEST_F(MenuProgram, TheMainTaskOpensTheErrorOnceAndNotDuringAPauseQuestion) {
    SavedataSys()->flag = 1;
    own_code(true);
    cur_mapl = 29;
    program.Push(MenuWiFi_MainTask, &program);
    start_main();
    w->task.Clear();
    // A step that never ends keeps the stack filled; on an empty one the main task would branch or
    // end instead of only watching for the error.
    w->task.Push(stay_screen, &w->task);
    program.Update();
    wifi_standin().error = true;
    // Long enough for the dialog to be still open at the last check.
    wifi_standin().dialog_exec_left = 100;
    MenuWiFi_PauseErrorConfirm(1);
    program.Update();
    EXPECT_EQ(steps()[0], stay_screen);
    MenuWiFi_PauseErrorConfirm(0);
    program.Update();
    EXPECT_EQ(steps()[0], MenuWiFi_Task_ConnectError);
    // The error is still raised in this frame, so a main task that did not notice its own open
    // dialog would push a second one and the count would be 2.
    program.Update();
    const std::vector<TASK_STEP> s = steps();
    EXPECT_EQ(std::count(s.begin(), s.end(), MenuWiFi_Task_ConnectError), 1);
}

TEST_F(MenuProgram, TheCountdownsDigitsAndColours) {
    struct Case {
        int seconds;
        std::vector<int> cuts;   // tens first
        std::vector<bool> warn;
    };
    // A cut is the digit plus 9: 30 gives 3 + 9 = 12 and 0 + 9 = 9, and a lone 9 gives 18. The
    // warning colour starts at 10 seconds, and below 10 the tens are left out instead of drawn as
    // a zero.
    const Case cases[] = {
        {30, {12, 9}, {false, false}},
        {11, {10, 10}, {false, false}},
        {10, {10, 9}, {true, true}},
        {9, {18}, {true}},
        {0, {9}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        MENUWIFI_DIGIT d[2];
        // the part of a second left does not count
        const int n = MenuWiFi_CountdownDigits(c.seconds * 1920 + 1919, d);
        ASSERT_EQ(n, int(c.cuts.size()));
        for (int k = 0; k < n; k++) {
            // Place 0 is the tens and place 1 the ones. A lone digit keeps the ones' place, so it
            // does not jump when the tens disappear.
            EXPECT_EQ(d[k].place, n == 2 ? k : 1);
            EXPECT_EQ(d[k].cut, c.cuts[size_t(k)]);
            EXPECT_EQ(d[k].warn, c.warn[size_t(k)]);
        }
    }
}

TEST_F(MenuProgram, TheCountdownRunsOnlyWhileItIsDrawn) {
    struct Case {
        const char* what;
        u32 flags;
        s8 pause;
        bool runs;
    };
    const u32 on = MWF_CONNECTED | MWF_TIME_WANTED;
    const Case cases[] = {
        {"drawn", on, 0, true},
        {"not asked for", MWF_CONNECTED, 0, false},
        {"no opponent", MWF_TIME_WANTED, 0, false},
        {"under a pause question", on, 1, false},
        {"shown under a pause question", on | MWF_TIME_IN_PAUSE, 1, true},
    };
    param(PRM_WIFI_TEAMSELECT_TIME, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled from the parameter for each case, so that a case which counts down does not
        // shorten the next.
        MenuWiFi_SetMatchingTime();
        ASSERT_EQ(w->countdown, 30 * 1920);
        w->flag = c.flags;
        w->pause_error = c.pause;
        MenuWiFi_Draw();
        // One drawn frame takes 32 units, 60 frames to the second: 57600 becomes 57568 when the
        // countdown runs and stays 57600 when it does not.
        EXPECT_EQ(w->countdown, c.runs ? 30 * 1920 - 32 : 30 * 1920);
        EXPECT_EQ(MenuWiFi_IsMatchingTimeout(), 0);
    }
    w->flag = on;
    w->pause_error = 0;
    // Less than one frame's 32 units, so the count has to stop at 0 and not pass below it; at 0
    // both timeout queries answer 1.
    w->countdown = 20;
    MenuWiFi_Draw();
    EXPECT_EQ(w->countdown, 0);
    EXPECT_EQ(MenuWiFi_IsEnableMatchingTimeout(), 1);
    EXPECT_EQ(MenuWiFi_IsMatchingTimeout(), 1);
}

TEST_F(MenuProgram, AnnouncementLines) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
    };
    // In the two-byte case 0x6E is also the letter n and 0x23 is also #. Reading byte by byte
    // would find a #n inside the second character and its neighbour, and break the line there.
    const Case cases[] = {
        {"#n breaks the line", "Looking#nPlease wait", {"Looking", "Please wait", "", ""}},
        {"#R stays", "A#R3B", {"A#R3B", "", "", ""}},
        {"another code goes with its letter", "A#cB#", {"AB", "", "", ""}},
        {"a two-byte character is whole", "\x83\x6E#n\x83\x23n", {"\x83\x6E", "\x83\x23n", "", ""}},
        {"a fifth line is dropped", "1#n2#n3#n4#n5", {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char lines[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES];
        // Filled with x so that the unused lines are empty only if the call ends them itself.
        std::memset(lines, 'x', sizeof lines);
        MenuWiFi_SplitAnnounce(c.text, lines);
        for (int k = 0; k < MENUWIFI_ANN_LINES; k++) EXPECT_EQ(std::string(lines[k]), c.lines[size_t(k)]) << k;
    }
    // a long line ends inside its 128 bytes, never in the middle of a character
    std::string longText(300, 'a');
    // A line holds 127 bytes and its closing zero. The 126 letters before this character leave
    // room for one byte, but the character needs two, so it is dropped whole and the length is
    // 126, not 127.
    longText[126] = '\x83';
    longText[127] = '\x6E';
    char lines[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES];
    MenuWiFi_SplitAnnounce(longText.c_str(), lines);
    EXPECT_EQ(std::strlen(lines[0]), 126u);
}

TEST_F(MenuProgram, ANameGoesIntoItsMessageAsPlainText) {
    char out[64];
    // The # in the name becomes a space, so it cannot start a text code, and the name's own %s is
    // not expanded. In the format only %s and %% are replaced; %d stays as it stands.
    MenuWiFi_FormatName(out, sizeof out, "%s invites you %d%%", "Ann#c%s");
    EXPECT_STREQ(out, "Ann c%s invites you %d%");
    // Eight bytes take seven characters and the closing zero, so the cut falls right after the
    // space.
    MenuWiFi_FormatName(out, 8, "%s!", "Longer name");
    EXPECT_STREQ(out, "Longer ");
}

TEST_F(MenuProgram, TheMatchTypeSetsUpAnOpenSearchOrGoesBack) {
    w->popup_type.alloc(4, 3910);
    match_setting.rule_flags = 0;
    // A positive answer is the match type itself; -1 is the pop-up left without a choice.
    for (int answer : {2, -1}) {
        SCOPED_TRACE(answer);
        w->flag = 0;
        w->task.Clear();
        w->task.Push(MenuWiFi_Task_MatchSelect, &w->task);
        w->task.Update();
        EXPECT_EQ(w->popup_cur, &w->popup_type);
        // the pop-up closed with the answer
        w->popup_type.sPhase = cPopup::PHASE_CLOSED;
        // The phase and the answer are written by hand, as no input is played here; the step reads
        // them in its next frame.
        w->popup_type.nDecideId = answer;
        w->task.Update();
        EXPECT_TRUE(w->task.IsEmpty());
        // Both answers must release the pop-up, or the work would go on pointing at a closed one.
        EXPECT_EQ(w->popup_cur, nullptr);
        if (answer > 0) {
            EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_NEXT);
            // The type is kept twice, in the work and in the match setting's online bytes, and the
            // two must agree.
            EXPECT_EQ(w->match_type, 2);
            EXPECT_EQ(match_setting.online[MS_ONLINE_MATCH_TYPE], 2);
            EXPECT_TRUE(match_setting.rule_flags & MS_RULE_ONLINE);
        } else {
            EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK), MWF_BACK);
        }
    }
}

// The settings exchange after a match must end within the notice time: with nobody answering, the
// notice stays the whole time, then the menus start again under the error.
TEST_F(MenuProgram, TheExchangeAfterAMatchEndsByTheNoticeTime) {
    param(PRM_WIFI_NOTICE_TIME, 1);
    own_code(true);
    w->flag = MWF_MATCHING | MWF_INVITE_ACCEPT;
    w->task.Push(MenuWiFi_Task_Matching_Fin, &w->task);
    int frames = 0;
    // The bound of 200 ends the loop should the step never give up. Reading the first step is
    // valid because the step leaves others on the stack when it ends.
    for (; frames < 200 && steps()[0] == MenuWiFi_Task_Matching_Fin; frames++) w->task.Update();
    EXPECT_EQ(frames, 60);  // a second of frames
    // The error notice lies above the top menu, so the player sees it before the menu starts.
    EXPECT_EQ(steps(), (std::vector<TASK_STEP>{MenuWiFi_Task_MatchingError, WIFI_TOPMENU::Task_Main}));
    EXPECT_EQ(MenuWiFi_GetMatchingError(), 7402);
    // Only MWF_BACK may be left: the search, the accepted invitation and the pop-up are all over.
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK | MWF_MATCHING | MWF_INVITE_ACCEPT | MWF_POPUP), MWF_BACK);
}

TEST_F(MenuProgram, TheMatchedNoticeClosesByItsTimeAndClearsTheResult) {
    param(PRM_WIFI_NOTICE_TIME, 1);
    w->popup_matched.alloc(2, 3910);
    w->flag = MWF_NEXT | MWF_CONNECTED;
    w->task.Push(MenuWiFi_Task_AnnMatchingSuccess, &w->task);
    w->task.Update();
    EXPECT_EQ(w->popup_cur, &w->popup_matched);
    // Starts at 1 because the Update that opened the notice already used one of the 60 frames.
    int frames = 1;
    for (; frames < 200 && !w->task.IsEmpty(); frames++) w->task.Update();
    EXPECT_EQ(frames, 60);
    // The search's MWF_NEXT must not outlive the notice, while MWF_CONNECTED has to, since the
    // opponent is still there.
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK | MWF_POPUP), 0u);
    EXPECT_TRUE(w->flag & MWF_CONNECTED);
}

}  // namespace
