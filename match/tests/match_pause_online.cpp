// The pause button in an online match, booted in this process (once: the program boots once per
// process) with the online layer scripted from before the match's set-up, so that the match binds
// the partner console's four users (4 to 7) to the other side itself. Their pause presses reach the
// button work and the match plays on; this console's user 0 presses pause and the pause menu opens
// over the running match.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_main.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/bench/boot_match.h"
#include "match/input.h"
#include "match/match_entry.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/host/input.h"
#include "platform/host/present.h"
#include "wifi/wifi.h"

namespace {

constexpr u16 PAUSE_B_MENU = 0x400;
constexpr u32 WIFI_MODE = 0x1, WIFI_KEY = 0x2;
constexpr u32 APPF_SCENE = 0x8;

bool pause_open() { return (klvwk.pause_b & PAUSE_B_MENU) != 0; }
// The online pause: the menu shows and the match runs on.
bool online_pause_open() { return (app_wk.wifi_flag & 0x10) != 0; }

// What MatchPauseStart leaves behind: effects stopped and players frozen.
bool pause_started() {
    if (klvwk.flag & KLV_FLAG_NO_EFF_CALC) return true;
    for (int i = 0; i < 22; i++)
        if (get_pw(u8(i))->flag & PW_FREEZE) return true;
    return false;
}

// In play with the regular time running and no scene: an online pause press is looked at.
bool pause_may_open() {
    return MatchEntry_Frames() > 0 && !MatchEntry_Done() && match_mgr.state == MM_STATE_INPLAY && MM_chkPauseOk() &&
           !MM_chkLossTime() && !(app_wk.flag & APPF_SCENE);
}

// One program frame whose match frame, if it runs one, takes the partner's four users' keys, each on
// a Wii Remote holding `held`.
void frame_with_partner(u16 held) {
    std::array<wifi::KEY_DATA, 4> keys = {};
    for (wifi::KEY_DATA& k : keys) {
        k.kind = 1;
        k.btn = held;
    }
    wifi_standin().partner_keys.clear();
    wifi_standin().partner_keys.push_back(keys);
    klvFrame();
}

// Plays until a pause press would be looked at; false if it never is.
bool play_to_a_pause_moment(int limit) {
    for (int k = 0; k < limit && !pause_may_open(); k++) frame_with_partner(0);
    return pause_may_open();
}

TEST(MatchPauseOnline, ThePartnersUsersNeverOpenThePauseThisConsolesUserDoes) {
    ASSERT_TRUE(benchmatch::boot("match_pause_online", "3,4", 1, {"--no-render", "--match-pad", "0:side0"}));
    wifi_standin_reset();
    for (int j = 0; j < 4; j++) wifi_standin().user_info[1].setting.pad[j] = 1;
    app_wk.wifi_flag |= WIFI_MODE | WIFI_KEY;

    // With users on both sides the kick-off waits for its restart time.
    ASSERT_TRUE(play_to_a_pause_moment(2000)) << "the match never came into play";
    ASSERT_FALSE(MatchEntry_Done());
    EXPECT_TRUE(wifi_standin().partner_keys.empty()) << "the match frame took the partner's keys";
    for (int u = 0; u < 8; u++)
        EXPECT_EQ(get_user_pw(u8(u)) != nullptr, u == 0 || u >= 4) << "user " << u << " controls a player";

    // All four of the partner's users press pause together and hold it a frame.
    const s32 played = MatchEntry_Frames();
    const u32 clock = match_mgr.count;
    frame_with_partner(PAD_PLUS);
    for (int u = 0; u < 8; u++)
        EXPECT_EQ((gBtnWork[u].pressed & PAD_PLUS) != 0, u >= 4) << "user " << u << "'s pause press";
    frame_with_partner(PAD_PLUS);
    EXPECT_EQ(gBtnWork[4].held & PAD_PLUS, PAD_PLUS);
    for (int k = 0; k < 60; k++) {
        frame_with_partner(0);
        ASSERT_FALSE(pause_open()) << "frame " << k;
        ASSERT_FALSE(pause_started()) << "frame " << k;
    }
    EXPECT_EQ(MatchEntry_Frames() - played, 62) << "a match frame in every frame";
    EXPECT_GT(match_mgr.count, clock) << "the clock moves on";

    // This console's user 0 presses pause on the next frame.
    ASSERT_TRUE(play_to_a_pause_moment(2000));
    const int at = hostFrame() + 1;
    std::string error;
    ASSERT_TRUE(hostInputLoadScript(std::to_string(at) + " 0 PLUS\n" + std::to_string(at + 2) + " 0 -\n", &error))
        << error;
    for (int k = 0; k < 4 && !online_pause_open(); k++) frame_with_partner(0);
    ASSERT_TRUE(online_pause_open()) << "user 0's press opens the pause menu";
    EXPECT_FALSE(pause_open()) << "online the menu only overlays the match";
    EXPECT_FALSE(pause_started());
    const s32 paused = MatchEntry_Frames();
    const u32 clock2 = match_mgr.count;
    for (int k = 0; k < 10; k++) frame_with_partner(0);
    EXPECT_TRUE(online_pause_open());
    EXPECT_EQ(MatchEntry_Frames(), paused + 10) << "the match runs on under the menu";
    EXPECT_GT(match_mgr.count, clock2) << "and so does the clock";
    benchmatch::removeSave();
}

}  // namespace
