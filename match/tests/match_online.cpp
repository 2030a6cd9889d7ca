// The match program behind the online layer's stand-in, switched online and scripted: the frame
// gate's errors, time-out, holds and waiting popup, the dropout, the dialogs, and the online binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "match/match.h"
#include "match/matchmgr.h"
#include "match/tests/match_info.h"
#include "ui/SprAnim.h"
#include "wifi/wifi.h"

namespace {

constexpr u32 WIFI_MODE = 0x1, WIFI_KEY = 0x2, HOLD_REQ = 0x8, HOLD_DONE = 0x4, NO_ERRCHK = 0x20,
              SYNC_CHECK = 0x200, STOP = 0x800;

class MatchOnline : public mitest::MatchInfoTest {
protected:
    static void SetUpTestSuite() {
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
        // Menu texts 2528 to 2538 read "m<id>", so a popup line shows which message it holds.
        static char* text = static_cast<char*>(klvMemGet(kMessages * 8, 32, 0));
        static be<u32> table[kMessages];
        for (int n = 0; n < kMessages; n++) {
            char* at = text + 8 * n;
            std::snprintf(at, 8, n >= 2528 ? "m%d" : "", n);
            table[n] = klvAddr(at);
        }
        messages = table;
    }
    static constexpr int kMessages = 2539;
    static inline const be<u32>* messages = nullptr;
    MESS_TABLE savedMess{};
    // The dialogs come from the program's work pool: a small one of the test's.
    u8* pool = nullptr;
    void SetUp() override {
        MatchInfoTest::SetUp();
        savedMess = mess_tbl;
        mess_tbl = MESS_TABLE{};
        mess_tbl.tbl[1] = messages;
        mess_tbl.num[1] = kMessages;
        pool = static_cast<u8*>(klvMemGet(0x2000, 64, 1));
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x2000;
        app_wk.gwork_sp = 32;
        wifi_standin_reset();
        app_wk.wifi_flag = WIFI_MODE | WIFI_KEY;
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        is_dialog = 0;
        no_chk_error_cnt = no_check_stop_cnt = message_timer = 0;
        DIALOG::Init(0x101d);
        ASSERT_NE(DIALOG::pDialog, nullptr);
        ASSERT_NE(DIALOG::pMessage, nullptr);
        // the help bar's state without its pictures (the match never loads them)
        HELPBAR::InitWithoutData();
        cur_maph = cur_mapl = -1;
    }
    void TearDown() override {
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        DIALOG::pDialog = DIALOG::pMessage = nullptr;
        HelpBar_Term();
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = app_wk.gwork_end = 0;
        klvMemFree(pool);
        mess_tbl = savedMess;
        MatchInfoTest::TearDown();
    }
    // Frames through the gate; how many it let through.
    int frames(int n) {
        int through = 0;
        for (int k = 0; k < n; k++) through += match_online_frame_gate() ? 1 : 0;
        return through;
    }
    bool called(const char* name) {
        const std::vector<std::string>& c = wifi_standin().calls;
        return std::find(c.begin(), c.end(), name) != c.end();
    }
    std::string item0(cPopup* p) { return p->nItems > 0 ? p->pItems[0].pText : "?"; }
    // The message shown in item 0 (its text "m<id>"), or -2.
    int message0(cPopup* p) {
        int id = -2;
        return p->nItems > 0 && std::sscanf(p->pItems[0].pText, "m%d", &id) == 1 ? id : -2;
    }
};

TEST_F(MatchOnline, APendingErrorStopsAndTheErrorCountReloadsWhileSuppressed) {
    EXPECT_EQ(frames(1), 1);
    EXPECT_FALSE(app_wk.wifi_flag & STOP);
    // Errors are not looked at while suppressed: the count reloads, the dialog does not run.
    app_wk.wifi_flag |= NO_ERRCHK;
    wifi_standin().error = true;
    frames(1);
    EXPECT_TRUE(app_wk.wifi_flag & STOP);
    EXPECT_EQ(no_chk_error_cnt, 480);
    EXPECT_FALSE(called("wifi_func_error_dialog_exec"));
    // Unsuppressed, it runs down by the frame step, not below 0; then the dialog runs.
    app_wk.wifi_flag &= ~NO_ERRCHK;
    wifi_standin().dialog_exec_left = 100;
    frames(1);
    EXPECT_EQ(no_chk_error_cnt, 480 - 32);
    frames(13);
    EXPECT_EQ(no_chk_error_cnt, 32);
    EXPECT_FALSE(called("wifi_func_error_dialog_exec"));
    EXPECT_EQ(frames(1), 0) << "the error dialog has the frame";
    EXPECT_EQ(no_chk_error_cnt, 0);
    EXPECT_TRUE(called("wifi_func_error_dialog_exec"));
    EXPECT_TRUE(called("wifi_func_error_dialog_draw"));
    // The goal cut-scene suppresses errors as well.
    app_wk.flag |= 0x00400000;
    frames(1);
    EXPECT_EQ(no_chk_error_cnt, 480);
}

TEST_F(MatchOnline, AFinishedErrorDialogClosesTheMatchAndChangesProgramByModeAndKind) {
    struct Case {
        s16 mode;
        WIFI_STANDIN::ErrorKind kind;
        int maph, mapl;
        std::vector<std::string> calls;
    } cases[] = {
        {8, WIFI_STANDIN::ERR_RETURN_MATCH, 2, 7, {"wifi_func_close_match", "wifi_func_logout", "wifi_func_clear_error"}},
        {8, WIFI_STANDIN::ERR_DISCONNECT, 2, 7,
         {"wifi_func_close_match", "wifi_func_clear_error", "wifi_func_repair_error_disconnect"}},
        {8, WIFI_STANDIN::ERR_OTHER, 2, 29, {"wifi_func_close_match", "wifi_func_clear_error"}},
        {2, WIFI_STANDIN::ERR_RETURN_MATCH, 1, 28, {"wifi_func_close_match", "wifi_func_logout", "wifi_func_clear_error"}},
        {2, WIFI_STANDIN::ERR_OTHER, 1, 28, {"wifi_func_close_match", "wifi_func_clear_error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " kind " + std::to_string(c.kind));
        app_wk.flag = 0;
        cur_maph = cur_mapl = -1;
        match_setting.game_mode = c.mode;
        wifi_standin().error = true;
        wifi_standin().error_kind = c.kind;
        wifi_standin().dialog_exec_left = 2;
        wifi_standin().calls.clear();
        EXPECT_EQ(frames(2), 0);
        EXPECT_EQ(cur_maph, -1) << "the dialog still runs";
        EXPECT_EQ(frames(1), 0);
        EXPECT_EQ(cur_maph, c.maph);
        EXPECT_EQ(cur_mapl, c.mapl);
        std::vector<std::string> after;
        for (const std::string& s : wifi_standin().calls)
            if (s.rfind("wifi_func_error_dialog", 0) != 0) after.push_back(s);
        EXPECT_EQ(after, c.calls);
    }
    // A fatal error leaves its dialog up.
    app_wk.flag = 0;
    cur_maph = -1;
    wifi_standin().error = true;
    wifi_standin().error_kind = WIFI_STANDIN::ERR_FATAL;
    EXPECT_EQ(frames(30), 0);
    EXPECT_EQ(cur_maph, -1);
    EXPECT_TRUE(wifi_standin().error);
}

TEST_F(MatchOnline, ASilentPartnerGetsTheTimeOutDialogAfter600Frames) {
    wifi_standin().partner_silent = true;
    EXPECT_EQ(frames(600), 600) << "the lock-step waits, the frames go on";
    EXPECT_EQ(is_dialog, 0);
    EXPECT_EQ(frames(1), 0);
    EXPECT_EQ(is_dialog, 1);
    EXPECT_TRUE(app_wk.wifi_flag & STOP);
    EXPECT_TRUE(DIALOG::isOpen);
    EXPECT_TRUE(DIALOG::pDialog->bOpen);
    EXPECT_EQ(message0(DIALOG::pDialog), MESS_MATCH_TIMEOUT);
    EXPECT_EQ(DIALOG::pDialog->wOpenFlags, 0x10) << "cancelling disabled";
    EXPECT_EQ(DIALOG::pDialog->nCursor, 0);
    EXPECT_TRUE(HelpBar_IsDisp()) << "the help bar shows with the notice";
    EXPECT_EQ(HelpBar_GetTextID(), 2530);
    EXPECT_EQ(HELPBAR::GetWork()->nOT, 4125) << "on the notice's layer";
    EXPECT_TRUE(called("wifi_func_close_match"));
    // Once the notice is closed the match is left for the menus.
    match_setting.game_mode = 8;
    DIALOG::isOpen = 0;
    frames(1);
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 29);
    app_wk.flag = 0;
}

TEST_F(MatchOnline, TheOnlineLayersOwnTimeOutOpensTheDialogAtOnce) {
    wifi_standin().only_timer = true;
    EXPECT_EQ(frames(1), 0);
    EXPECT_EQ(is_dialog, 1);
}

TEST_F(MatchOnline, AWaitingLockStepShowsTheWaitPopupAfter1920StepUnits) {
    wifi_standin_set_frame(false);  // the partner's frame has not come: not in step
    EXPECT_EQ(frames(59), 59);
    EXPECT_EQ(message_timer, 59 * 32);
    EXPECT_FALSE(DIALOG::isMessInit);
    frames(1);
    EXPECT_EQ(message_timer, 1920);
    EXPECT_TRUE(DIALOG::isMessInit);
    EXPECT_EQ(message0(DIALOG::pMessage), MESS_MATCH_WAIT);
    // In step again: the timer and the indicator stop.
    wifi_standin_set_frame(true);
    frames(1);
    EXPECT_EQ(message_timer, 0);
    EXPECT_FALSE(DIALOG::isMessInit);
}

TEST_F(MatchOnline, HoldsSyncResetAndTheSyncCheck) {
    struct Case {
        const char* name;
        u32 bits;
        bool sync_frame, exec_frame, reset;
        bool through;
    } cases[] = {
        {"nothing asked", 0, true, true, false, true},
        {"hold asked, not granted", HOLD_REQ, true, true, false, false},
        {"hold asked and granted", HOLD_REQ | HOLD_DONE, true, true, false, true},
        {"sync check, lock-step stopped", SYNC_CHECK, false, true, false, false},
        {"sync check, frame not executed", SYNC_CHECK, true, false, false, false},
        {"no sync check, frame not executed", 0, true, false, false, true},
        {"sync reset", 0, true, true, true, false},
    };
    for (const Case& c : cases) {
        app_wk.wifi_flag = WIFI_MODE | WIFI_KEY | c.bits;
        wifi_standin().sync_frame = c.sync_frame;
        wifi_standin().sync_reset = c.reset;
        wifi_standin_set_frame(c.exec_frame);
        wifi_standin().calls.clear();
        EXPECT_EQ(match_online_frame_gate(), c.through) << c.name;
        if (!c.through) {
            EXPECT_TRUE(called("ResetFrameTimer")) << c.name;
            EXPECT_TRUE(app_wk.wifi_flag & 0x400) << c.name << ": the lock-step is paused";
        }
    }
    EXPECT_EQ(item0(DIALOG::pMessage), "同期ずれを修正中です　　");
    EXPECT_TRUE(DIALOG::isMessInit);
}

TEST_F(MatchOnline, AStoppedSyncHoldsTheFrameAfter2880StepUnits) {
    app_wk.wifi_flag |= STOP;
    EXPECT_EQ(frames(89), 89);
    EXPECT_EQ(no_check_stop_cnt, 89 * 32);
    EXPECT_EQ(frames(1), 0);
    // Not after full time, nor once the opponent has dropped out.
    no_check_stop_cnt = 0;
    match_mgr.dropout = 1;
    EXPECT_EQ(frames(100), 100);
    EXPECT_EQ(no_check_stop_cnt, 0);
    app_wk.wifi_flag &= ~STOP;
    match_mgr.dropout = 0;
    no_check_stop_cnt = 500;
    frames(1);
    EXPECT_EQ(no_check_stop_cnt, 0);
}

// The sync stays stopped while half time's and full time's result screens are read, for as long as
// the pages take: those frames are never held (or the match would stand still under the screen),
// and the frame timer starts again in each of them. Other states are held after 2880 step units.
TEST_F(MatchOnline, TheResultScreensRunOnWithTheSyncStoppedForAsLongAsTheyTake) {
    struct Case {
        const char* name;
        s32 state;
        bool runs_on;
    } cases[] = {
        {"half time", MM_STATE_INTERVAL, true},
        {"full time", MM_STATE_FULLTIME, true},
        {"forced end", MM_STATE_FORCEDEND, false},
        {"stoppage", MM_STATE_STOPPAGE, false},
    };
    for (const Case& c : cases) {
        match_mgr.state = c.state;
        app_wk.wifi_flag = WIFI_MODE | WIFI_KEY | STOP;
        no_check_stop_cnt = 0;
        wifi_standin().calls.clear();
        EXPECT_EQ(frames(1), 1) << c.name;
        EXPECT_EQ(called("ResetFrameTimer"), c.runs_on) << c.name << ": the frame timer starts again";
        EXPECT_EQ(frames(600), c.runs_on ? 600 : 88) << c.name;  // 89 in all
    }
    match_mgr.state = MM_STATE_INPLAY;
}

TEST_F(MatchOnline, DropoutNowShowsTheNoticeThenThePostMatchMenu) {
    app_wk.wifi_flag |= SYNC_CHECK;
    set_dropout(true);
    EXPECT_EQ(is_dialog, 2);
    EXPECT_EQ(match_mgr.step, 0);
    EXPECT_TRUE(DIALOG::isOpen);
    EXPECT_EQ(message0(DIALOG::pDialog), MESS_MATCH_DROPOUT);
    EXPECT_FALSE(app_wk.wifi_flag & SYNC_CHECK);
    EXPECT_TRUE(app_wk.wifi_flag & STOP);
    frames(3);
    EXPECT_EQ(match_mgr.step, 0) << "the notice is still up";
    DIALOG::isOpen = 0;
    frames(1);
    EXPECT_EQ(match_mgr.step, 1);
    // The post-match menu's end leaves the match.
    match_mgr.step = 2;
    frames(1);
    EXPECT_TRUE(app_wk.flag & APPF_MCHG);
    app_wk.flag = 0;
}

TEST_F(MatchOnline, DropoutLaterLetsTheClockRunOut) {
    app_wk.wifi_flag |= SYNC_CHECK;
    set_dropout(false);
    EXPECT_EQ(match_mgr.dropout, 1);
    EXPECT_EQ(is_dialog, 0);
    EXPECT_FALSE(DIALOG::isOpen);
    EXPECT_FALSE(app_wk.wifi_flag & SYNC_CHECK);
    EXPECT_TRUE(app_wk.wifi_flag & STOP);
}

TEST_F(MatchOnline, TheDialogsAreBuiltOnTheirLayer) {
    DIALOG::Init(0x101d);
    ASSERT_NE(DIALOG::pDialog, nullptr);
    ASSERT_NE(DIALOG::pMessage, nullptr);
    // the notice: room for three items, an empty line and the OK choice, closed
    const cPopup& d = *DIALOG::pDialog;
    EXPECT_EQ(d.nCapacity, 3);
    EXPECT_EQ(d.nItems, 2);
    EXPECT_STREQ(d.pItems[0].pText, "");
    EXPECT_EQ(d.pItems[0].wFlags, 0);
    EXPECT_STREQ(d.pItems[1].pText, "m2528");
    EXPECT_EQ(d.pItems[1].nId, 1);
    EXPECT_EQ(d.pItems[1].wFlags, 1);
    EXPECT_EQ(d.nLayer, 4125);
    EXPECT_FALSE(d.bOpen);
    // the waiting message: one line, open at once with its hook for the saving ball and no mask
    const cPopup& m = *DIALOG::pMessage;
    EXPECT_EQ(m.nCapacity, 1);
    EXPECT_EQ(m.nItems, 1);
    EXPECT_EQ(m.nLayer, 4125);
    EXPECT_TRUE(m.bOpen);
    EXPECT_EQ(m.wOpenFlags, 0x440);
    EXPECT_EQ(m.pfnDrawCb, &DIALOG::popup_cbdraw_ball);
}

TEST_F(MatchOnline, AnUnexecutedFrameHasNoLength) {
    app_wk.flag |= 0x8;  // a special-move scene plays: the frame runs no pitch logic
    after_waza_end = 0;
    wifi_standin_set_frame(false);
    mpprg_match(MAPPRG_EXEC);
    EXPECT_EQ(g_frame_cnted, 0);
    EXPECT_EQ(g_frame_cntedf, 0.0f);
    EXPECT_EQ(g_frame_rate, 0.0f);
    wifi_standin_set_frame(true);
    mpprg_match(MAPPRG_EXEC);
    EXPECT_EQ(g_frame_cnted, 32);
    EXPECT_EQ(g_frame_rate, 1.0f);
    app_wk.flag = 0;
}

// The online binding follows the change of ends: this console's controllers to the team shown as
// their side, the partner's users 4 to 7 on the other.
TEST_F(MatchOnline, OnlineBindingGoesThroughTheTeamShownAsTheSide) {
    wifi_standin().user_info[1].setting.pad[0] = 1;
    wifi_standin().user_info[1].setting.pad[2] = 1;
    struct Case {
        int rows[4];
        u32 period;
        std::vector<int> team0, team1;  // users of the first four players
    } cases[] = {
        {{0, 2, 0, 2}, 0, {0, 2, 8, 8}, {4, 8, 6, 8}},
        {{0, 2, 0, 2}, 1, {4, 8, 6, 8}, {0, 2, 8, 8}},
        {{1, 1, 2, 2}, 0, {4, 8, 6, 8}, {0, 1, 8, 8}},
        {{1, 1, 2, 2}, 3, {0, 1, 8, 8}, {4, 8, 6, 8}},
        {{2, 0, 0, 0}, 0, {8, 8, 8, 8}, {8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        match_mgr.period = c.period;
        int matching[4][3] = {};
        for (int k = 0; k < 4; k++) matching[k][0] = c.rows[k];
        match_set_matching(matching);
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(get_pw(u8(j))->user, c.team0[size_t(j)]) << "period " << c.period << " player " << j;
            EXPECT_EQ(get_pw(u8(11 + j))->user, c.team1[size_t(j)]) << "period " << c.period << " player " << 11 + j;
        }
    }
    match_mgr.period = 0;
}

}  // namespace
