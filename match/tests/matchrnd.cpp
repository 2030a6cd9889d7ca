// Match random numbers: the library's generator offline; online counted, drawn only in executed
// frames, raw 32-bit draws reduced by the match itself.
#include <gtest/gtest.h>

#include "app/work.h"
#include "library/klv_calc.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

extern u32 rndx[521];
extern s32 jrnd;

namespace {

struct Online {
    Online() {
        app_wk.wifi_flag = 0x3;
        wifi_standin_set_frame(true);
        MatchRandomInit();
    }
    ~Online() {
        app_wk.wifi_flag = 0;
        wifi_standin_set_frame(true);
    }
};

}  // namespace

TEST(MatchRandom, OfflineIsTheLibraryGeneratorFromOneSeed) {
    app_wk.wifi_flag = 0;
    rnd_call_count = 0;
    const long ranges[][2] = {{0, 10}, {0, 60}, {-5, 5}, {7, 7}, {0, 30}, {100, 1000}};
    klvRndInit(12345);
    std::vector<int> ref;
    std::vector<float> reff;
    for (int round = 0; round < 20; round++)
        for (const auto& r : ranges) {
            ref.push_back(klvRndi(int(r[0]), int(r[1])));
            reff.push_back(klvRndf(-1.0f, 3.0f));
        }
    klvRndInit(12345);
    size_t i = 0;
    for (int round = 0; round < 20; round++)
        for (const auto& r : ranges) {
            EXPECT_EQ(_MatchRandomi(r[0], r[1]), ref[i]);
            EXPECT_EQ(_MatchRandomf(-1.0f, 3.0f), reff[i]);
            i++;
        }
    EXPECT_EQ(MatchRandomCount(), 0) << "offline draws are not counted";
}

TEST(MatchRandom, OnlineEqualBoundsCountWithoutDrawing) {
    Online on;
    klvRndInit(99);
    const u32 first = klvRnd();
    klvRndInit(99);
    EXPECT_EQ(_MatchRandomi(5, 5), 5);
    EXPECT_EQ(MatchRandomCount(), 1);
    EXPECT_EQ(klvRnd(), first) << "nothing was drawn";
}

TEST(MatchRandom, OnlineUnexecutedFrameReturnsTheLowerBoundUncounted) {
    Online on;
    klvRndInit(99);
    const u32 first = klvRnd();
    klvRndInit(99);
    wifi_standin_set_frame(false);
    EXPECT_EQ(_MatchRandomi(3, 9), 3);
    EXPECT_EQ(_MatchRandomf(2.5f, 4.0f), 2.5f);
    EXPECT_EQ(MatchRandomCount(), 0);
    EXPECT_EQ(klvRnd(), first);
}

TEST(MatchRandom, OnlineDrawsReachBothBoundsAndReduceTheRawValue) {
    Online on;
    klvRndInit(4242);
    bool lo = false, hi = false;
    for (int n = 0; n < 2000; n++) {
        const s32 r = _MatchRandomi(0, 10);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 10);
        EXPECT_EQ(u32(r), last_random % 11u);
        lo |= r == 0;
        hi |= r == 10;
    }
    EXPECT_TRUE(lo && hi);
    EXPECT_EQ(MatchRandomCount(), 2000);
    // A negative lower bound: the modulus is taken on the raw value, then lo is added.
    const s32 r = _MatchRandomi(-3, 3);
    EXPECT_EQ(r, s32(u32(-3) + last_random % 7u));
}

TEST(MatchRandom, OnlineFloatOfTheLargestDrawIsOne) {
    Online on;
    // The next draw is the high word of the state times the multiplier: a state whose product is
    // 0xFFFFFFFF00000000 (the multiplier's inverse modulo 2^64 times it).
    u64 inv = MATCH_RND_MUL;
    for (int i = 0; i < 6; i++) inv *= 2 - MATCH_RND_MUL * inv;
    online_rnd_state = inv * 0xFFFFFFFF00000000ull;
    EXPECT_EQ(_MatchRandomf(0.0f, 1.0f), 1.0f);
    EXPECT_EQ(last_random, 0xFFFFFFFFu);
    EXPECT_EQ(MatchRandomCount(), 1);
}
