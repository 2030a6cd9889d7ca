// The HOME button menu over a match, booted in this process (once: the program boots once per
// process) and fed from an input script: while the menu is open no match frame runs, the clock and
// the state stand still; once it closes the match plays on from where it stood.
#include <gtest/gtest.h>

#include <string>

#include "library/klv_main.h"
#include "library/klv_work.h"
#include "match/bench/boot_match.h"
#include "match/match_entry.h"
#include "match/matchmgr.h"

namespace {

constexpr u16 PAUSE_A_HOME = 0x4;
constexpr u16 PAUSE_B_MENU = 0x400;

bool home_open() { return (klvwk.pause_a & PAUSE_A_HOME) != 0; }

struct Held {
    s32 frames;
    u32 clock;
    u64 hash;
};
Held now() { return {MatchEntry_Frames(), match_mgr.count, MatchStateHash()}; }

TEST(MatchHome, TheHomeMenuHoldsTheMatchUntilItIsClosed) {
    const std::string script = std::string(GAME_SOURCE_DIR) + "/match/tests/input/home.txt";
    ASSERT_TRUE(benchmatch::boot("match_home", "3,4", 1, {"--no-render", "--match-pad", "0:side0", "--input", script}));
    // The script's frames count from the first frame of the program.
    int frame = 0;
    for (; frame < 1000 && !home_open(); frame++) klvFrame();
    ASSERT_TRUE(home_open()) << "HOME during play opens the menu";
    ASSERT_GT(MatchEntry_Frames(), 100) << "the match was in play";
    EXPECT_EQ(match_mgr.state, MM_STATE_INPLAY);
    const Held at = now();
    int open_frames = 0;
    for (; frame < 1000 && home_open(); frame++, open_frames++) {
        klvFrame();
        const Held h = now();
        ASSERT_EQ(h.frames, at.frames) << "no match frame while the menu is open";
        ASSERT_EQ(h.clock, at.clock) << "the clock stands still";
        ASSERT_EQ(h.hash, at.hash) << "the state stands still";
        ASSERT_EQ(klvwk.pause_b & PAUSE_B_MENU, 0) << "HOME is not the match's pause menu";
    }
    EXPECT_FALSE(home_open()) << "the second HOME returns to the game";
    EXPECT_NEAR(open_frames, 120, 3) << "open from the first HOME to the second";
    for (int k = 0; k < 60; k++) klvFrame();
    const Held after = now();
    EXPECT_EQ(after.frames, at.frames + 60) << "the match plays on, a frame per frame";
    EXPECT_GT(after.clock, at.clock);
    EXPECT_FALSE(MatchEntry_Done());
    benchmatch::removeSave();
}

}  // namespace
