// Users in the headless match: controllers joined by --match-pad and played from an input script
// (a full charge, the pause menu), and the refused --match-pad command lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string kInput = std::string(GAME_SOURCE_DIR) + "/match/tests/input/";

// The normal build plays the whole match (about 5 s a run); the sanitizer build, ten times slower,
// a prefix.
const bool kWhole = !gametest::sanitized();

std::string slurp(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_with(const std::string& out, const std::string& head) {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(head, 0) == 0) v.push_back(l);
    return v;
}

TEST(MatchUser, ABadMatchPadIsRefused) {
    const fs::path dir = gametest::freshDir("match_pad_bad");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"--match 3,4 --match-pad 4:side0", "--match-pad 4:side0: the controller must be 0 to 3"},
        {"--match 3,4 --match-pad 0:side2", "--match-pad 0:side2: the role must be side0"},
        {"--match-pad 0:side0", "--match-pad needs --match"},
    };
    for (const Case& c : cases) {
        const gametest::GameRun run = gametest::runGame(dir, std::string("--no-render ") + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
    }
}

// Controller 0 plays side 0 from the script: holding the charge on the ball reaches shoot level 3,
// and the same script plays the same match twice.
TEST(MatchUser, AScriptedUserChargesAFullShotAndRepeatsBitForBit) {
    const fs::path dir = gametest::freshDir("match_user_charge");
    // The gauges allow a full charge only late in the match: in this seed team 8's side-0 forward reaches
    // it on the ball in the second half. The script does not answer the game set, which waits for it:
    // the frame limit ends the run there.
    const std::string args = std::string("--no-render --trace --match 8,7 --match-pad 0:side0 --seed 12 ") +
                             (kWhole ? "--frames 12000 " : "--frames 700 ") + "--input " + kInput +
                             "user_charge.txt --state-hash ";
    const gametest::GameRun a = gametest::runGame(dir, args + "a.hash");
    const gametest::GameRun b = gametest::runGame(dir, args + "b.hash");
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    const std::string ha = slurp(dir / "a.hash"), hb = slurp(dir / "b.hash");
    EXPECT_GT(ha.size(), 1000u);
    EXPECT_EQ(ha, hb);
    if (!kWhole) return;
    EXPECT_NE(a.out.find("result: 8 "), std::string::npos) << a.out;
    bool on_ball = false;
    for (const std::string& l : lines_with(a.out, "match user 0 shoot3 "))
        on_ball = on_ball || l.find(" ball 1") != std::string::npos;
    EXPECT_TRUE(on_ball) << a.out;
}

struct Pause {
    std::string how;
    int frame;
    std::string hash;
};

std::vector<Pause> pauses(const std::string& out) {
    std::vector<Pause> v;
    for (const std::string& l : lines_with(out, "match pause ")) {
        char how[8], hash[32];
        int f = 0;
        if (std::sscanf(l.c_str(), "match pause %7s frame %d hash %31s", how, &f, hash) == 3) v.push_back({how, f, hash});
    }
    return v;
}

// The pause user's press stops the match (frames and state stand still) until his next press; a
// controller without a player opens nothing and does not resume it.
TEST(MatchUser, APauseHoldsTheMatchUntilTheSameUserPressesAgain) {
    const fs::path dir = gametest::freshDir("match_user_pause");
    const std::string common = "--no-render --trace --match 3,4 --match-pad 0:side0 --seed 7 --frames 900 ";
    const gametest::GameRun paused = gametest::runGame(dir, common + "--input " + kInput + "pause.txt --state-hash p.hash");
    const gametest::GameRun plain = gametest::runGame(dir, common + "--state-hash q.hash");
    ASSERT_EQ(paused.status, 0) << paused.out;
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::vector<Pause> p = pauses(paused.out);
    ASSERT_EQ(p.size(), 2u) << paused.out;
    EXPECT_EQ(p[0].how, "on");
    EXPECT_EQ(p[1].how, "off");
    EXPECT_EQ(p[0].frame, p[1].frame) << "no match frame while paused";
    EXPECT_EQ(p[0].hash, p[1].hash) << "the state stood still";
    EXPECT_TRUE(pauses(plain.out).empty());
    // The paused run played fewer match frames by the pause (the 120 frames to the second press and
    // the 10 of the menu's help bar leaving), each the same as the plain run's.
    std::vector<std::string> hp, hq;
    {
        std::istringstream a(slurp(dir / "p.hash")), b(slurp(dir / "q.hash"));
        for (std::string l; std::getline(a, l);) hp.push_back(l);
        for (std::string l; std::getline(b, l);) hq.push_back(l);
    }
    ASSERT_GT(hq.size(), hp.size());
    EXPECT_NEAR(double(hq.size() - hp.size()), 130.0, 2.0);
    ASSERT_GT(hp.size(), size_t(p[0].frame));
    for (size_t i = 0; i < size_t(p[0].frame); i++) ASSERT_EQ(hp[i], hq[i]) << "before the pause, frame " << i;
}

}  // namespace
