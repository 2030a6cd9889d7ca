// The online menus' steps against a running game-service (127.0.0.1 only), logged in: a search
// nobody answers ends by the matching time with its message, and a second friend inviting while an
// invitation is being answered is refused without a question.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/savedata.h"
#include "app/mess.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "platform/dwc/dwc_wire.h"
#include "platform/endian.h"
#include "wifi/MenuWiFi.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"

namespace {

class MenuService : public wifitest::ServiceTest<MenuService> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        wifitest::freshSave();
        serve("wifi_menu_service");
        w = new MenuWiFi_WORK();
        w->task.Create(12);
        for (cPopup* p : {&w->popup_error, &w->popup_invite}) p->alloc(2, 3910), p->add_item(0, "", 0);
        gpMenuWiFi_Work = w;
        params.assign(4 * (PRM_WIFI_ITEMS + 1), 0);
        app_wk.game_param = params.data();
        app_wk.game_param_num = s32(params.size() / 4);
        wifi_create();
        ASSERT_EQ(gp_wifi->Login(), 0);
        ASSERT_TRUE(wifitest::waitFor([&] { return gp_wifi->GetLoginStatus() == 2; }));
        w->flag = MWF_LOGIN;
    }
    void TearDown() override {
        gpMenuWiFi_Work = nullptr;
        MEMFree(w->task.entries);
        delete w;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        ServiceTest::TearDown();
    }
    std::vector<u8> params;
    MenuWiFi_WORK* w = nullptr;
};

// A screen that stays until the test is done with it, its own steps left aside.
void stay_screen(int, void*) {}

TEST_F(MenuService, ASearchNobodyAnswersEndsByTheMatchingTime) {
    put_be32(&params[4 * PRM_WIFI_MATCHING_TIME], 1);
    match_setting.rule_flags = MS_RULE_ONLINE;
    match_setting.online[MS_ONLINE_MATCH_TYPE] = 1;
    w->task.Push(MenuWiFi_Task_Matching, &w->task);
    // a second of searching, then the close
    EXPECT_TRUE(wifitest::waitFor([&] {
        w->task.Update();
        return w->task.entries[w->task.top].step != MenuWiFi_Task_Matching;
    }));
    EXPECT_EQ(w->task.entries[w->task.top].step, MenuWiFi_Task_MatchingError);
    EXPECT_EQ(MenuWiFi_GetMatchingError(), 7402);
    EXPECT_EQ(w->flag & (MWF_NEXT | MWF_BACK | MWF_MATCHING), MWF_BACK);
    EXPECT_EQ(gp_wifi->match.state, 0);
    EXPECT_TRUE(app_wk.flag & APPF_HOME_OK);
}

TEST_F(MenuService, ASecondInvitingFriendIsRefusedWhileOneIsAnswered) {
    wifi::CUserData& r = gp_wifi->roster;
    const u64 mine = r.svdt->my_code;
    ASSERT_EQ(r.AddFriend(1, dwcwire::friendCode(12)), 0);
    ASSERT_EQ(r.AddFriend(2, dwcwire::friendCode(30)), 0);
    const auto rec = wifitest::friendStatus(mine);
    ASSERT_TRUE(frames([&] {
        DWCHostHearFriend(&r.friends[1], 1, 1, rec.data());
        DWCHostHearFriend(&r.friends[2], 1, 1, rec.data());
        return wifi_func_get_friendstatus(1) == FRIEND_MENU_INVITES && wifi_func_get_friendstatus(2) == FRIEND_MENU_INVITES;
    }, 100));
    cTASK program;
    program.Create(2);
    // the friend in slot 2 is being answered; a screen runs under the question
    w->task.Push(stay_screen, &w->task);
    w->flag |= MWF_INVITE_ACCEPT | MWF_ERROR_CHECK;
    w->invite_slot = 2;
    MenuWiFi_MainTask(TASK_PHASE_EXEC, &program);
    EXPECT_EQ(w->task.entries[w->task.top].step, stay_screen) << "no question for the second friend";
    EXPECT_EQ(wifi_func_chk_refuse(1), 1);
    EXPECT_EQ(wifi_func_chk_refuse(2), 0);
    // answered by now: the friend in slot 2 is the first not refused
    EXPECT_EQ(MenuWiFi_ChkFriendMatch(), 2);
    // without an invitation under way, the same friend is asked about
    w->flag &= ~MWF_INVITE_ACCEPT;
    MenuWiFi_MainTask(TASK_PHASE_EXEC, &program);
    EXPECT_EQ(w->task.entries[w->task.top].step, MenuWiFi_Task_AskInvate);
    EXPECT_EQ(w->invite_slot, 2);
    // the friend withdraws while the question is open: the question goes, the screen stays
    w->task.Update();
    EXPECT_EQ(w->popup_cur, &w->popup_invite);
    const auto gone = wifitest::friendStatus(mine, true);
    ASSERT_TRUE(frames([&] {
        DWCHostHearFriend(&r.friends[2], 1, 1, gone.data());
        return wifi_func_get_friendstatus(2) != FRIEND_MENU_INVITES;
    }, 100));
    w->task.Update();
    EXPECT_EQ(w->task.entries[w->task.top].step, MenuWiFi_Task_MatchingError);
    EXPECT_EQ(w->task.entries[w->task.top + 1].step, stay_screen);
    EXPECT_EQ(MenuWiFi_GetMatchingError(), 7411);
    EXPECT_FALSE(w->flag & MWF_INVITE_ACCEPT);
    MEMFree(program.entries);
}

}  // namespace

namespace {

// The connection screen on a listed nickname: the first connection forgets the name and sends the
// player back to the nickname screen after the notice; a later one takes the stand-in name.
class ConnectionScreen : public wifitest::ServiceTest<ConnectionScreen> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        serve("wifi_connection_screen", words());
        // the screen's work comes from the program's work pool
        pool = static_cast<u8*>(klvMemGet(0x40000, 64, 1));
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x40000;
        app_wk.gwork_sp = 32;
    }
    void TearDown() override {
        gpMenuWiFi_Work = nullptr;
        ServiceTest::TearDown();
        if (pool) klvMemFree(pool);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = app_wk.gwork_end = 0;
    }
    u8* pool = nullptr;
};

TEST_F(ConnectionScreen, AListedNicknameIsRefusedAtConnection) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first connection" : "later connection");
        Savedata_InitSavedata();
        wifi::CError::Inst()->Clear();
        app_wk.flag = 0;
        app_wk.wifi_flag = 0;
        Savedata_SetNickname("xgrumble", 3);
        MenuWiFi_WORK w;
        w.task.Create(12);
        gpMenuWiFi_Work = &w;
        WIFI_CONNECTION::Init();
        WIFI_CONNECTION::WORK* c = WIFI_CONNECTION::mpMenu_Connection_Work;
        w.flag = first ? MWF_FIRST_CONNECT : 0;
        wifi_create();
        w.task.Push(WIFI_CONNECTION::Task_Main, &w.task);
        const bool left = wifitest::waitFor([&] {
            w.task.Update();
            return c->task.entries[c->task.top].step == WIFI_CONNECTION::Task_ConnectError;
        });
        ASSERT_TRUE(left);
        EXPECT_EQ(w.flag & (MWF_LOGIN | MWF_NAME_REJECTED | MWF_NAME_REPLACED | MWF_NEXT | MWF_BACK),
                  MWF_LOGIN | MWF_NAME_REJECTED | MWF_NAME_REPLACED | MWF_NEXT);
        EXPECT_EQ(w.screen, MWS_CONNECTION);
        EXPECT_EQ(c->task.entries[c->task.top].work, &c->popup_name);
        // below the notice: the nickname screen on a first connection, nothing otherwise
        const int below = c->task.top + 1;
        if (first) {
            ASSERT_LT(below, c->task.capacity);
            EXPECT_EQ(c->task.entries[below].step, WIFI_NICKNAME::Task_Main);
            EXPECT_EQ(SavedataSys()->flag & 1u, 0u);
        } else {
            EXPECT_EQ(below, c->task.capacity);
            EXPECT_EQ(SavedataSys()->flag & 1u, 1u);
            EXPECT_EQ(std::string(SavedataSys()->online.nickname), std::string(MESSGet(1, 7391)));
            EXPECT_EQ(s16(SavedataSys()->online.nick_face), 3);
        }
        EXPECT_FALSE(wifi::CError::Inst()->IsError());
        WIFI_CONNECTION::Term();
        MEMFree(w.task.entries);
        gpMenuWiFi_Work = nullptr;
        wifi_release();
    }
}

}  // namespace
