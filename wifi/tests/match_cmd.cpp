// The match manager's in-play signals and the user-mode barrier without a partner console.
#include <gtest/gtest.h>

#include "app/work.h"
#include "match/matchmgr.h"
#include "wifi/wifi.h"

TEST(MatchCommands, InPlaySignalsSetTheirOwnBytes) {
    match_mgr = MATCH_MGR{};
    MMW_setInPlayInput(102);
    EXPECT_EQ(match_mgr.restart_input, 1);
    // This has to be checked before the force call below, which sets the same byte.
    EXPECT_EQ(match_mgr.restart_force, 0);
    MMW_setInPlayForce(102);
    EXPECT_EQ(match_mgr.restart_force, 1);
    EXPECT_EQ(match_mgr.state_ready, 0);
}

TEST(MatchCommands, ChkInPlayOffersEachSignalOnlyWhenAsked) {
    struct Case {
        u8 ready, force, input;
        bool normal, want_force, want_input;
        bool result;
    };
    // Each signal is tried with its own request flag on and then with only the others on. Force
    // set with want_force passes in row 4, while the same byte with only want_input fails in row
    // 5.
    const Case cases[] = {
        {0, 0, 0, true, true, true, false},
        {1, 0, 0, true, false, false, true},
        {1, 0, 0, false, true, true, false},
        {0, 1, 0, false, true, false, true},
        {0, 1, 0, false, false, true, false},
        {0, 0, 1, false, false, true, true},
        {0, 0, 1, false, true, false, false},
    };
    app_wk.wifi_flag = 0;
    for (const Case& c : cases) {
        // Cleared for each case, so a signal byte set by one row cannot pass the next.
        match_mgr = MATCH_MGR{};
        match_mgr.state_ready = c.ready;
        match_mgr.restart_force = c.force;
        match_mgr.restart_input = c.input;
        // Offline nobody is asked for a user mode, so every mode passes alike.
        for (short mode : {short(0), short(101), short(102)})
            EXPECT_EQ(MMW_chkInPlay(mode, c.normal, c.want_force, c.want_input) != 0, c.result)
                << int(c.ready) << int(c.force) << int(c.input) << " mode " << mode;
    }
}

TEST(MatchCommands, UserModesWithoutUsersSelectNobody) {
    app_wk.wifi_flag = 0;
    EXPECT_EQ(UserInfo(0), nullptr);
    // Neither call has a result to check; they only have to return with no user record present.
    send_user_mode(200);
    clear_user_mode(-2);
    for (signed char who : {(signed char)0, (signed char)1, (signed char)-1, (signed char)-2}) {
        // With no user record even -2, the own record, passes, and so does 999, which a connected
        // partner on mode 1005 would fail.
        EXPECT_NE(check_user_mode(200, who), 0);
        EXPECT_NE(check_user_mode_result(999, who), 0);
    }
}
