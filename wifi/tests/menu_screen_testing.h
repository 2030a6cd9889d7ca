// The online menus' program in-process on the sample disc for the tests of its screens: a fresh save
// and pads, the program started from the main menu, frames with scripted pads (the online loop and
// the saving indicator run as the frame hooks run them), and what the menus' and a screen's task
// stacks hold.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <chrono>
#include <functional>
#include <vector>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "scene/tests/program_testing.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "wifi/MenuWiFi.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"

namespace wifitest {

// The steps of a task stack, the one that runs next first.
inline std::vector<TASK_STEP> steps(const cTASK& t) {
    std::vector<TASK_STEP> s;
    for (int i = t.top; i < t.capacity; i++) s.push_back(t.entries[i].step);
    return s;
}
inline TASK_STEP top_step(const cTASK& t) { return t.IsEmpty() ? nullptr : t.entries[t.top].step; }

template <class Suite>
class MenuScreenTest : public ServiceTest<Suite> {
protected:
    // The boot makes the heaps the service tests make otherwise.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(progtest::boot()); }
    void SetUp() override {
        ServiceTest<Suite>::SetUp();
        progtest::fresh(1);
        Savedata_InitSavedata();
        app_wk.wifi_flag = 0;
        wifi::CError::Inst()->Clear();
    }
    void TearDown() override {
        prg.stop();
        ServiceTest<Suite>::TearDown();
        app_wk.flag = 0;
        app_wk.wifi_flag = 0;
    }
    // The online menus entered from the main menu's online icon.
    void start() { prg.start(2, 29, 2, 7); }
    static MenuWiFi_WORK* menus() { return gpMenuWiFi_Work; }
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    // One frame with `fresh` newly pressed and `held` repeating on the first controller.
    bool frame(u32 fresh = 0, u32 held = 0) {
        const u32 now[4] = {fresh, 0, 0, 0};
        const bool on = prg.frame(now, held);
        wifi_loop1();
        SavingInfo_Exec();
        return on;
    }
    // Frames until `cond`: `max` of them, and while the service has not answered (its process runs
    // in its own time on a loaded machine) as many more as a minute of wall time takes.
    bool until(const std::function<bool()>& cond, int max = 600) {
        const auto patient = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (int i = 0; i < max || ((app_wk.wifi_flag & 0x2) && std::chrono::steady_clock::now() < patient); i++) {
            if (cond()) return true;
            if (!frame()) return cond();
            if (app_wk.wifi_flag & 0x2) OSSleepMilliseconds(4);  // the service answers in its own time
        }
        return cond();
    }
    // The current pop-up of the menus once it stands open.
    bool popup_open(const cPopup* p) {
        return until([p] { return menus()->popup_cur == p && (menus()->flag & MWF_POPUP) && p->sPhase == cPopup::PHASE_OPEN; });
    }
    // Answers the current pop-up: `down` moves of its cursor, then OK; true once it has closed.
    bool answer(const cPopup* p, int down = 0) {
        if (!popup_open(p)) return false;
        for (int i = 0; i < down; i++) frame(PAD_DOWN, PAD_DOWN);
        frame(btn(BTN_OK));
        return until([p] { return menus()->popup_cur != p; });
    }
    // Logs this console in to the service (started with serve() before start()) and waits for it.
    void log_in() {
        ASSERT_NE(gp_wifi, nullptr);
        ASSERT_EQ(gp_wifi->Login(), 0);
        ASSERT_TRUE(until([] { return gp_wifi->GetLoginStatus() == 2; }, 1000));
        menus()->flag |= MWF_LOGIN;
    }

    progtest::Program prg{mpprg_wifimenu};
};

}  // namespace wifitest
