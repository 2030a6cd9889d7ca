// The online layer in its offline form: every query answers "not online", every step is accepted.
#include <gtest/gtest.h>
#include "app/work.h"
#include "wifi/wifi.h"

TEST(OnlineOffline, QueriesAnswerOfflineAndTheDebugSlotDoesNothing) {
    app_wk.wifi_flag = 0;
    EXPECT_EQ(is_wifi_mode(), 0);
    EXPECT_EQ(is_wifi_connect(), 0);
    EXPECT_EQ(is_wifi_key(), 0);
    EXPECT_EQ(wifi_func_chk_error(), 0);
    // Offline, every frame is a game frame and no sync is pending.
    EXPECT_NE(check_same_frame(), 0);
    EXPECT_NE(check_exec_frame(), 0);
    EXPECT_EQ(check_sync_none(), 1);
    wifi_loop1();
    wifi_loop3();
    wifi_log_frame_info();
    for (int step = 0; step <= 6; step++) mpprg_deb_wifi_test(step);
    EXPECT_EQ(app_wk.wifi_flag, 0u);
}

TEST(OnlineOffline, SyncPauseSetsAndClearsItsFlag) {
    app_wk.wifi_flag = 0x1;
    set_sync_pause(true);
    EXPECT_EQ(app_wk.wifi_flag, 0x401u);
    set_sync_pause(false);
    EXPECT_EQ(app_wk.wifi_flag, 0x1u);
    EXPECT_EQ(is_wifi_mode(), 1);
    app_wk.wifi_flag = 0;
}
