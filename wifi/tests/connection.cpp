// The connection service against a running game-service (127.0.0.1): login, the first login's
// save, the nickname check and every way it can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi_manager.h"

namespace {

// Each test runs against a served "wifi_connection" service and drives the connection by polling:
// a call with true starts a step, calls with false move it on and report its code. Positive codes
// mean still under way, zero or below is final for the login. The tests write the save's nickname
// themselves before they start, since that is the name the service checks.
class Connection : public wifitest::ServiceTest<Connection> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        serve("wifi_connection", words());
    }
    void TearDown() override {
        ServiceTest::TearDown();
        // app_wk outlives the fixture, so an APPF_NOSAVE left here by a case would reach the next
        // test.
        app_wk.flag = 0;
    }
};

TEST_F(Connection, LoginSaveAndNicknameCheck) {
    struct Case {
        const char* what;
        const char* fault;  // with value 1, or the login's code
        s32 value;
        u32 app_flag;
        const char* nickname;
        std::vector<int> codes;  // the distinct codes in order, the last one final
        int error_type;
    };
    const Case cases[] = {
        {"parental controls", "sc.msgrestrict", 1, 0, "Kenta", {1, -4}, 5},
        {"no save data", nullptr, 0, APPF_NOSAVE, "Kenta", {1, -2}, 5},
        {"refused login", "dwc.login", -20101, 0, "Kenta", {1, -1}, 3},
        {"listed nickname", nullptr, 0, 0, "xgrumble", {1, 2, 3, -3}, 0},
        {"first login", nullptr, 0, 0, "Kenta", {1, 2, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Savedata_InitSavedata();
        wifi::CError::Inst()->Clear();
        app_wk.flag = c.app_flag;
        app_wk.wifi_flag = 0;
        // Set before wifi_create() so that the fault is in place when the login starts.
        if (c.fault) hostFaultSet(c.fault, c.value, -1);
        std::snprintf(SavedataSys()->online.nickname, sizeof SavedataSys()->online.nickname, "%s", c.nickname);
        wifi_create();
        std::vector<int> seen = {wifi_func_connect_wificonnection(true)};
        // Only a change of code is recorded, so the number of polls doesn't matter: 1, 1, 2, 3, 3,
        // -3 gives {1, 2, 3, -3}. The starting call's code goes in first, which also keeps
        // seen.back() valid.
        wifitest::waitFor([&] {
            const int r = wifi_func_connect_wificonnection(false);
            if (r != seen.back()) seen.push_back(r);
            return r <= 0;
        });
        EXPECT_EQ(seen, c.codes);
        // Later calls: the same failure, or -1 while the error it raised is pending.
        EXPECT_EQ(wifi_func_connect_wificonnection(false), c.error_type != 0 ? -1 : c.codes.back());
        EXPECT_EQ(wifi::CError::Inst()->GetErrorType(), c.error_type);
        if (c.codes.back() == 0) EXPECT_FALSE(gp_wifi->roster.ChkDirtyFlag());  // the identity was saved
        wifi_release();
        // Cleared for each case, or the parental controls fault could still be set when the next
        // case logs in.
        hostFaultsClearAll();
    }
}

TEST_F(Connection, NicknameCheckOnItsOwn) {
    Savedata_InitSavedata();
    std::snprintf(SavedataSys()->online.nickname, sizeof SavedataSys()->online.nickname, "%s", "Kenta");
    wifi_create();
    wifi_func_connect_wificonnection(true);
    int r = 1;
    wifitest::waitFor([&] { return (r = wifi_func_connect_wificonnection(false)) <= 0; });
    ASSERT_EQ(r, 0);
    // Set by hand, so that the check after the refusal shows that the bit was taken away.
    app_wk.wifi_flag |= APPW_RANKING_FRESH;
    std::snprintf(SavedataSys()->online.nickname, sizeof SavedataSys()->online.nickname, "%s", "vexlump");
    EXPECT_EQ(wifi_func_check_nickname(true), 3);
    // Both outcomes end the wait: a listed name that is wrongly accepted gives 2 and fails the
    // comparison below.
    wifitest::waitFor([&] {
        r = wifi_func_check_nickname(false);
        return r < 0 || r == 2;
    });
    EXPECT_EQ(r, -3);
    // A refusal stays on later calls, whereas the accepted name below reports 2 once and then 0.
    EXPECT_EQ(wifi_func_check_nickname(false), -3);
    EXPECT_EQ(app_wk.wifi_flag & APPW_RANKING_FRESH, 0u);
    std::snprintf(SavedataSys()->online.nickname, sizeof SavedataSys()->online.nickname, "%s", "Mio");
    wifi_func_check_nickname(true);
    r = 3;
    wifitest::waitFor([&] { return (r = wifi_func_check_nickname(false)) != 3; });
    EXPECT_EQ(r, 2);
    EXPECT_EQ(wifi_func_check_nickname(false), 0);  // clean once, then idle
}

}  // namespace
