// A drawn match with the shoot-out rule goes to the shoot-out: controllers 0 and 1 on the two sides
// order their kickers and take every kick with scripted shot choices and directions
// (match/tests/shootout_script.txt) until the shoot-out is decided in sudden death; the program log
// shows the shoot-out after the match and the post-match successor after it. The same seed gives
// the same kicks. The normal build keeps pictures of the kicker order, a run-up, a save and the
// board in sudden death in build/shots/ for a person to look at; only the frames before the
// pictures are drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "scene/tests/front_testing.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

const bool kDrawn = !gametest::sanitized();

const std::string kArgs = "--match 3,4 --seed 2 --match-pad 0:side0 --match-pad 1:side1 --match-shootout --trace "
                          "--input '" GAME_SOURCE_DIR "/match/tests/shootout_script.txt' ";

// The traced kicks ("pk goal|miss KICKS SIDE G0 G1" and the shot line after each), without frames.
std::vector<std::string> kicks(const std::string& out) {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("pk ");
        if (at == std::string::npos) continue;
        const std::string l = line.substr(at);
        if (l.rfind("pk goal", 0) == 0 || l.rfind("pk miss", 0) == 0 || l.rfind("pk shot", 0) == 0 ||
            l.rfind("pk caught", 0) == 0 || l.rfind("pk deflected", 0) == 0 || l.rfind("pk knocked", 0) == 0)
            v.push_back(l.substr(0, l.find(" frame")));
    }
    return v;
}

std::string resultLine(const std::string& out) {
    const size_t at = out.find("result: ");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST(ShootoutRun, DrawnMatchGoesToTheShootoutAndOnAfterIt) {
    const fs::path dir = gametest::freshDir("shootout_run");
    const gametest::GameRun a = gametest::runGame(dir, kArgs + "--frames 20000 --no-render ");
    ASSERT_EQ(a.status, 0) << a.out.substr(a.out.size() > 3000 ? a.out.size() - 3000 : 0);
    const auto log = fronttest::programLogOfTrace(a.out);
    size_t match = log.size(), pk = log.size();
    for (size_t i = 0; i < log.size(); i++) {
        if (log[i].h == 3 && match == log.size()) match = i;
        if (log[i].h == 491 && pk == log.size()) pk = i;
    }
    ASSERT_LT(match, log.size());
    ASSERT_EQ(pk, match + 1) << "the shoot-out follows the match";
    EXPECT_EQ(log[pk].l, log[match].l) << "in the match's stadium";
    ASSERT_EQ(log.size(), pk + 2) << "one program after the shoot-out";
    EXPECT_EQ(log[pk + 1].h, 2) << "the post-match successor is a menu program";

    int g0 = -1, g1 = -1, n = 0, s0 = -1, s1 = -1;
    const size_t at = a.out.find("result: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(a.out.c_str() + at, "result: 3 %d-%d 4 frames=%*d hash=%*x pk %d-%d kicks=%d", &s0, &s1,
                          &g0, &g1, &n),
              5)
        << a.out.substr(at, 120);
    EXPECT_EQ(s0, s1) << "a drawn match";
    EXPECT_NE(g0, g1) << "the shoot-out is decided";
    EXPECT_GT(n, 10) << "in sudden death";
    EXPECT_EQ(n % 2, 0) << "sudden death is decided after a pair of kicks";

    const std::vector<std::string> k = kicks(a.out);
    int goals = 0, misses = 0, choice0 = 0, choice1 = 0, saves = 0;
    for (const std::string& l : k) {
        goals += l.rfind("pk goal", 0) == 0;
        misses += l.rfind("pk miss", 0) == 0;
        choice0 += l.rfind("pk shot 0", 0) == 0;
        choice1 += l.rfind("pk shot 1", 0) == 0;
        saves += l.rfind("pk caught", 0) == 0 || l.rfind("pk deflected", 0) == 0;
    }
    EXPECT_EQ(goals + misses, n);
    EXPECT_EQ(goals, g0 + g1);
    EXPECT_GT(choice0, 0);
    EXPECT_GT(choice1, 0);
    EXPECT_GT(saves, 0);

    const gametest::GameRun b = gametest::runGame(dir, kArgs + "--frames 20000 --no-render ");
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(kicks(b.out), k) << "one seed and script, the same kicks";
    EXPECT_EQ(resultLine(b.out), resultLine(a.out));
}

// The pictures: the kicker order, a run-up, a save and the board in sudden death (4-4 after the
// columns have scrolled).
// Without a person nobody passes the shoot-out's game set: the run ends there with the result
// line, the shoot-out's score added (seed 4 draws 0-0).
TEST(ShootoutRun, WithoutAUserTheRunEndsAtTheShootoutsGameSet) {
    const fs::path dir = gametest::freshDir("shootout_nobody");
    const gametest::GameRun a = gametest::runGame(dir, "--match 3,4 --seed 4 --match-shootout --no-render --frames 14000");
    ASSERT_EQ(a.status, 0) << a.out;
    const std::string r = resultLine(a.out);
    EXPECT_EQ(r.rfind("result: 3 0-0 4 ", 0), 0u) << a.out;
    EXPECT_NE(r.find(" pk "), std::string::npos) << r;
    fs::remove_all(dir);
}

TEST(ShootoutRun, Pictures) {
    if (!kDrawn) GTEST_SKIP() << "pictures are the normal build's";
    const fs::path dir = gametest::freshDir("shootout_pictures");
    const gametest::GameRun a = gametest::runGame(
        dir, kArgs + "--draw-shots-only --frames 8951 --shot 5600:kicker.png --shot 5875:runup.png --shot 5902:save.png "
                     "--shot 8950:board.png ");
    ASSERT_EQ(a.status, 0);
    std::error_code ec;
    fs::create_directories(std::string(GAME_BINARY_DIR) + "/shots", ec);
    for (const char* f : {"kicker.png", "runup.png", "save.png", "board.png"}) {
        EXPECT_TRUE(fs::exists(dir / f)) << f;
        fs::copy_file(dir / f, (fs::path(GAME_BINARY_DIR) / "shots") / (std::string("shootout_") + f),
                      fs::copy_options::overwrite_existing, ec);
    }
}

}  // namespace
