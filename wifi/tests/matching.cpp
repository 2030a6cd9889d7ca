// The matching service's friend match against a running game-service (127.0.0.1 only): while the
// search runs, the chosen friend's status decides whether it waits or closes and with which code.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "platform/dwc/dwc_wire.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi_manager.h"

namespace {

class Matching : public wifitest::ServiceTest<Matching> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Savedata_InitSavedata();
        app_wk.wifi_flag = 0;
        wifi::CError::Inst()->Clear();
        serve("wifi_matching");
    }
    // Frames of the main loop until `done` or `limit`.
    template <class Done>
    bool frames(Done done, int limit = 600) {
        for (int f = 0; f < limit; f++) {
            if (done()) return true;
            wifi_loop1();
            OSSleepMilliseconds(16);
        }
        return done();
    }
};

// A friend's status record: text, invite target (big-endian), face, withdrawn flag.
std::array<u8, 88> record(u64 target, bool withdrawn) {
    std::array<u8, 88> rec{};
    std::memcpy(rec.data(), "Ann", 4);
    for (int i = 0; i < 8; i++) rec[size_t(64 + i)] = u8(target >> (56 - 8 * i));
    rec[74] = withdrawn ? 1 : 0;
    return rec;
}

TEST_F(Matching, AFriendMatchEndsByTheFriendsStatus) {
    wifi_create();
    wifi::CManager* m = gp_wifi;
    ASSERT_EQ(m->Login(), 0);
    ASSERT_TRUE(frames([&] { return m->GetLoginStatus() == 2; }));
    wifi::CUserData& r = m->roster;
    const u64 mine = r.svdt->my_code, other = dwcwire::friendCode(12), third = dwcwire::friendCode(30);
    ASSERT_EQ(r.AddFriend(2, other), 0);
    match_setting.rule_flags = 0;  // a friend match
    match_setting.online[MS_ONLINE_FRIEND_SLOT] = 2;
    struct Case {
        const char* what;
        u8 flags;        // 0 not mutual, 1 mutual
        u8 presence;     // the library status
        int target;      // 0 none, 1 this player, 2 someone else
        bool withdrawn;
        int want;        // 2: still waiting after a second
    };
    const Case cases[] = {
        {"the friend invites this player", 1, 1, 1, false, 2},
        {"not mutual", 0, 1, 1, false, -2},
        {"withdrawn", 1, 1, 1, true, -3},
        {"inviting someone else", 1, 1, 2, false, -3},
        {"gone offline", 1, 0, 0, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u64 targets[] = {0, mine, third};
        const auto rec = record(targets[c.target], c.withdrawn);
        EXPECT_EQ(wifi_func_matching(1), 1);
        int got = 1;
        // The friend's notices keep coming while the roster's update runs.
        frames([&] {
            DWCHostHearFriend(&r.friends[2], c.flags, c.presence, rec.data());
            got = wifi_func_matching(0);
            return got != 1 && got != 2;
        }, 60);
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(wifi::CError::Inst()->IsError());
        if (got == 2) {
            EXPECT_EQ(wifi_func_matching(-1), -1);
        }
        EXPECT_TRUE(frames([&] { return m->match.state == 0; }, 100));
    }
}

}  // namespace
