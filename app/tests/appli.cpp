// The application's frame hooks: the users' controller types and pointers, the HOME button
// permission, and the walks over character records 0 to 94.
#include "app/appli.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "menu/MenuMgCharacterSelect.h"
#include "platform/os/os.h"
#include "platform/wpad/kpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

class Hooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        ASSERT_TRUE(klvInitMem());
    }
    void SetUp() override {
        appInit1();
        appInit2();
        // No program and no change: only the hooks' own work runs.
        mapprg = nullptr;
        app_wk.flag &= ~APPF_MCHG;
        app_wk.mchg_nest = 0;
        cur_maph = 2;
        cur_mapl = 7;
        klvwk.pause_a = 0;
        std::memset(pwk, 0, sizeof pwk);
    }
    void TearDown() override {
        std::memset(pwk, 0, sizeof pwk);
        WPADHostReset();
    }
};

// A coach's or manager's remote points at the pitch during a match: the match's start asks for its
// pointer and the next frame switches it on, so the position the controller (or the mouse) points
// at reaches the pad; a player's remote keeps its pointer off.
TEST_F(Hooks, ACoachsRemotePointsDuringTheMatchAndAPlayersDoesNot) {
    for (int c = 0; c < 2; c++) {
        connectf[c] = 1;
        extension_typ[c] = 1;
        WPADHostState s;
        s.connected = true;
        s.pointer = true;
        s.px = 400.0f;
        s.py = 200.0f;
        WPADHostSetState(c, s);
        KPADDisableDPD(c);
        klvwk.pad[c].dpd_enabled = 0;
    }
    const MATCH_CONTROLLER saved[2] = {match_setting.controller[0], match_setting.controller[1]};
    match_setting.controller[0].side = MS_SIDE_COACH0;
    match_setting.controller[1].side = 0;
    MatchSetting_EnableAssistDPD();
    appLoop3();
    EXPECT_TRUE(WPADIsDpdEnabled(0)) << "the coach's pointer";
    EXPECT_FALSE(WPADIsDpdEnabled(1)) << "the player's";
    KPADStatus k[1];
    ASSERT_EQ(KPADRead(0, k, 1), 1);
    EXPECT_GT(k[0].dpd_valid_fg, 0);
    EXPECT_FLOAT_EQ(k[0].pos.x, (400.0f - 320.0f) / 300.0f);
    ASSERT_EQ(KPADRead(1, k, 1), 1);
    EXPECT_EQ(k[0].dpd_valid_fg, 0);
    match_setting.controller[0] = saved[0];
    match_setting.controller[1] = saved[1];
    std::memset(app_wk.pointer_want, 0, sizeof app_wk.pointer_want);
    for (int c = 0; c < 2; c++) connectf[c] = 0;
}

TEST_F(Hooks, Loop3SetsControllerTypesAndSwitchesPointersThatDisagree) {
    // Channels 0-2 connected (2 with a low battery), 3 not; channel 0's extension not read yet.
    const s8 conn[4] = {1, 1, 1, 0}, low[4] = {0, 0, 1, 0}, ext[4] = {-1, 1, 2, 2};
    for (int c = 0; c < 4; c++) {
        connectf[c] = conn[c];
        lowbat[c] = low[c];
        extension_typ[c] = ext[c];
        WPADHostState s;
        s.connected = conn[c] != 0;
        WPADHostSetState(c, s);
    }
    // Pointer wanted / the pad record's pointer byte / the pointer as the controller has it.
    struct Row {
        s8 want, recordOn;
        bool controllerOn, after;
    } rows[3] = {
        {1, 0, false, true},   // wanted and off: switched on
        {0, 1, true, false},   // not wanted and on: switched off
        {1, 1, false, false},  // wanted and already on by the record: left alone
    };
    auto arm = [&] {
        for (int c = 0; c < 3; c++) {
            app_wk.pointer_want[c] = rows[c].want;
            klvwk.pad[c].dpd_enabled = rows[c].recordOn;
            if (rows[c].controllerOn) KPADEnableDPD(c);
            else KPADDisableDPD(c);
        }
    };
    arm();
    for (int u = 0; u < 4; u++) {
        app_wk.user_contype[u] = 99;
        app_wk.user_pad[u] = -5;
    }
    appLoop3();
    const s32 type[4] = {0, 1, 2, -1};
    for (int u = 0; u < 4; u++) {
        EXPECT_EQ(app_wk.user_contype[u], type[u]) << "user " << u;
        EXPECT_EQ(app_wk.user_pad[u], u) << "user " << u;
    }
    for (int c = 0; c < 3; c++) EXPECT_EQ(WPADIsDpdEnabled(c) != 0, rows[c].after) << "channel " << c;

    // While the HOME button menu is open the pointers are the menu's.
    arm();
    klvwk.pause_a |= 0x4;
    appLoop3();
    klvwk.pause_a = 0;
    for (int c = 0; c < 3; c++) EXPECT_EQ(WPADIsDpdEnabled(c) != 0, rows[c].controllerOn) << "channel " << c;
    for (int c = 0; c < 4; c++) connectf[c] = lowbat[c] = 0;
}

TEST_F(Hooks, HomeMenuAllowedOnlyWhenNothingHoldsIt) {
    auto ready = [] {
        cur_maph = 2;
        cur_mapl = 7;
        app_wk.flag = APPF_INIT | APPF_HOME_OK;
        app_wk.wifi_flag = 0;
        app_wk.mchg_nest = 0;
        klvwk.pause_a = 0;
        SAVING::sAction = 2;
    };
    ready();
    ASSERT_EQ(IsPossibleHBMenu(), 1);
    appLoop3();
    EXPECT_EQ(klvwk.mode & 0x20, 0) << "allowed: the library may open it";
    struct Row {
        const char* what;
        void (*hold)();
    } rows[] = {
        {"first-save program", [] { cur_maph = 0, cur_mapl = 2; }},
        {"staff roll", [] { cur_maph = 2, cur_mapl = 8; }},
        {"permission bit clear", [] { app_wk.flag &= ~APPF_HOME_OK; }},
        {"program change", [] { app_wk.flag |= APPF_MCHG; }},
        {"state bit 0x400000", [] { app_wk.flag |= 0x400000u; }},
        {"state bit 0x8", [] { app_wk.flag |= 0x8u; }},
        {"state bit 0x2", [] { app_wk.flag |= 0x2u; }},
        {"HOME menu open", [] { klvwk.pause_a |= 0x4; }},
        {"pause word bit 0x10", [] { klvwk.pause_a |= 0x10; }},
        {"saving indicator running", [] { SAVING::sAction = 1; }},
        {"change nested", [] { app_wk.mchg_nest = 1; }},
        {"online", [] { app_wk.wifi_flag |= 0x1; }},
        {"the character select's loader running", [] {
             static MenuMgCharacterSelectThread loader;
             loader.running.store(1);
             MenuMgCharacterSelectThread::s_pThread = &loader;
         }},
    };
    for (const Row& r : rows) {
        ready();
        r.hold();
        EXPECT_EQ(IsPossibleHBMenu(), 0) << r.what;
        MenuMgCharacterSelectThread::s_pThread = nullptr;
    }
    // appLoop3 turns the answer into the library's "not allowed" bit every frame.
    ready();
    app_wk.mchg_nest = 1;
    appLoop3();
    EXPECT_EQ(klvwk.mode & 0x20, 0x20);
    ready();
    appLoop3();
    EXPECT_EQ(klvwk.mode & 0x20, 0);
    SAVING::sAction = 0;
}

int g_called[96];
void count(void*, uintptr_t arg) { g_called[reinterpret_cast<_PWORK*>(arg) - pwk]++; }

TEST_F(Hooks, CharacterWalksStopAtRecord94) {
    std::memset(g_called, 0, sizeof g_called);
    // Active, shown records without control bits: listed for the collision pass by appLoop2 (touch
    // count cleared, press record given) and called back by appLoop4. Record 95, the last of the 96,
    // is never walked; hidden and idle ones neither.
    for (int i : {0, 50, 94, 95}) {
        pwk[i].pchr = 1;
        pwk[i].touch_num = 5;
        pwk[i].colli_res = nullptr;
        pwk[i].proc = count;
        pwk[i].proc_arg = uintptr_t(&pwk[i]);
    }
    pwk[50].kind = PW_KIND_SLEEP;                // left out
    pwk[60] = pwk[0], pwk[60].proc_arg = uintptr_t(&pwk[60]);
    pwk[60].pchr = 0;                            // not active
    pwk[70] = pwk[0], pwk[70].proc_arg = uintptr_t(&pwk[70]);
    pwk[70].flag = PW_HIDE;                         // collided by appLoop2's other path; no callback
    app_wk.flag = APPF_INIT;
    appLoop2();
    for (int i : {0, 94}) {
        EXPECT_EQ(pwk[i].touch_num, 0) << i;
        EXPECT_NE(pwk[i].colli_res, nullptr) << i;
    }
    for (int i : {95, 50, 60, 70}) {
        EXPECT_EQ(pwk[i].touch_num, 5) << i;
        EXPECT_EQ(pwk[i].colli_res, nullptr) << i << (i == 70 ? ": control bits set, its position is updated instead" : "");
    }
    appLoop4();
    EXPECT_EQ(g_called[0], 1);
    EXPECT_EQ(g_called[94], 1);
    EXPECT_EQ(g_called[95], 0);
    EXPECT_EQ(g_called[50], 0);
    EXPECT_EQ(g_called[60], 0);
    EXPECT_EQ(g_called[70], 0);
    // State bit 0x200 freezes the characters: no collision entry and (outside training) no callback.
    pwk[0].touch_num = 5;
    app_wk.flag = APPF_INIT | APPF_FREEZE_CHR;
    appLoop2();
    appLoop4();
    EXPECT_EQ(pwk[0].touch_num, 5);
    EXPECT_EQ(g_called[0], 1);
}

}  // namespace
