// --fault windows: one name given twice keeps both windows; windows reaching the largest frame
// do not wrap; numbers that do not fit their field are refused.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/host/faults.h"

namespace {

// Armed windows and the current frame live outside the fixture, so teardown resets both and no
// window leaks into the next test. The tests arm windows by parsing option text, then move the
// frame and peek to see what is active. Windows counted in calls are used up by taking instead.
struct Faults : ::testing::Test {
    void TearDown() override {
        hostFaultsClearAll();
        hostFaultsSetFrame(0);
    }
    static bool at(int frame, s32* v) {
        hostFaultsSetFrame(frame);
        return hostFaultPeek("dvd.status", v);
    }
};

TEST_F(Faults, OneNameTwiceKeepsBothWindows) {
    std::string err;
    ASSERT_TRUE(hostFaultParse("dvd.status=4@frame10x5", &err)) << err;
    ASSERT_TRUE(hostFaultParse("dvd.status=6@frame30x2", &err)) << err;
    // The rows probe both edges of each window: 10x5 covers frames 10 to 14, since 10 + 5 = 15 is
    // the first frame outside, and 30x2 covers 30 and 31.
    struct Row {
        int frame;
        bool active;
        s32 value;
    } rows[] = {{9, false, 0}, {10, true, 4}, {14, true, 4}, {15, false, 0},
                {29, false, 0}, {30, true, 6}, {31, true, 6}, {32, false, 0}};
    for (const Row& r : rows) {
        s32 v = 0;
        EXPECT_EQ(at(r.frame, &v), r.active) << "frame " << r.frame;
        if (r.active) {
            EXPECT_EQ(v, r.value) << "frame " << r.frame;
        }
    }
    // Call windows queue behind each other in the order given.
    hostFaultsClearAll();
    ASSERT_TRUE(hostFaultParse("dvd.status=4x1", &err));
    ASSERT_TRUE(hostFaultParse("dvd.status=11x2", &err));
    s32 v = 0, seen[4] = {};
    // Each successful take uses up one call, so 4x1 answers once, 11x2 twice, and the fourth take
    // finds nothing and stores 0.
    for (s32& s : seen) s = hostFaultTake("dvd.status", &v) ? v : 0;
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(seen[1], 11);
    EXPECT_EQ(seen[2], 11);
    EXPECT_EQ(seen[3], 0);
}

TEST_F(Faults, WindowsAtTheLastFramesDoNotWrap) {
    std::string err;
    // 2147483640 + 100 is past INT_MAX, so only the last eight frames can be inside this window.
    ASSERT_TRUE(hostFaultParse("dvd.status=4@frame2147483640x100", &err)) << err;
    s32 v = 0;
    EXPECT_FALSE(at(2147483639, &v));
    EXPECT_TRUE(at(2147483640, &v));
    EXPECT_TRUE(at(INT_MAX, &v)) << "the window runs to the end, not into negative frames";
    EXPECT_FALSE(at(0, &v));
}

TEST_F(Faults, NumbersThatDoNotFitAreRefused) {
    std::string err;
    // Mostly values one step past a limit; 0x100000000 would become 0 if cut to 32 bits.
    const char* bad[] = {"dvd.status=2147483648",     "dvd.status=-2147483649", "dvd.status=0x100000000",
                         "dvd.status=4x2147483648",   "dvd.status=4x0",         "dvd.status=4@frame2147483648",
                         "dvd.status=4@frame-1",      "dvd.status=99999999999999999999999"};
    for (const char* a : bad) EXPECT_FALSE(hostFaultParse(a, &err)) << a;
    s32 v = 0;
    EXPECT_FALSE(hostFaultPeek("dvd.status", &v)) << "nothing armed by a refused option";
    // The limits themselves are accepted. In the last one, the first x belongs to the hex prefix
    // and the second starts the count.
    const char* good[] = {"dvd.status=2147483647", "dvd.status=-2147483648", "dvd.status=-0x80000000x2147483647"};
    for (const char* a : good) EXPECT_TRUE(hostFaultParse(a, &err)) << a << ": " << err;
}

}  // namespace
