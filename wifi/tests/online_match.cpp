// Two games on 127.0.0.1 find each other through game-service and play in lock-step: both hash
// every lock-step frame alike and share the seed; a byte flipped on one console is found and
// repaired by the reset, after which both hash alike again. Each run is bounded by its frames.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"

namespace {

namespace fs = std::filesystem;

// Console frames of each game: the boot, the search, the match's set-up and about 600 lock-step
// frames (the sanitizer build stops sooner).
const int kFrames = gametest::sanitized() ? 1900 : 2600;

std::map<int, std::string> hashes(const fs::path& f) {
    std::ifstream in(f);
    std::map<int, std::string> out;
    int frame = 0;
    std::string h;
    while (in >> frame >> h) out[frame] = h;
    return out;
}

std::vector<std::string> lines_with(const std::string& out, const std::string& what) {
    std::vector<std::string> got;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.find(what) != std::string::npos) got.push_back(l.substr(l.find(what)));
    return got;
}

struct Pair {
    fs::path dir[2];
    std::vector<gametest::GameRun> runs;
    std::map<int, std::string> hash[2];
};

// Held frames still move some hashed state, so the consoles part; a link delayed by 60 ms makes that
// happen in every run rather than now and then, so these checks fail alike until it is mended.
const std::string kDelayed = " --fault net.delay=60";

Pair play(const std::string& name, const std::string& extra) {
    Pair p;
    const fs::path root = gametest::freshDir(name);
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 90);
    EXPECT_GT(port, 0);
    if (port <= 0) return p;
    std::vector<std::pair<fs::path, std::string>> games;
    for (int i = 0; i < 2; i++) {
        p.dir[i] = root / ("game" + std::to_string(i));
        fs::create_directories(p.dir[i]);
        games.emplace_back(p.dir[i], "--no-render --trace --frames " + std::to_string(kFrames) + " --online 127.0.0.1:" +
                                         std::to_string(port) + " --online-match " + std::to_string(i + 1) +
                                         " --state-hash h.txt " + extra);
    }
    p.runs = gametest::runGamesSideBySide(games);
    svc.end();
    for (int i = 0; i < 2; i++) p.hash[i] = hashes(p.dir[i] / "h.txt");
    return p;
}

// Frames both files hold, and those of them that differ.
std::vector<int> differing(const Pair& p, int* common) {
    std::vector<int> d;
    *common = 0;
    for (const auto& [f, h] : p.hash[0]) {
        auto it = p.hash[1].find(f);
        if (it == p.hash[1].end()) continue;
        ++*common;
        if (it->second != h) d.push_back(f);
    }
    return d;
}

TEST(OnlineMatch, TwoGamesPlayInLockStepWithOneSeedAndAlikeHashes) {
    const Pair p = play("online_match_plain", kDelayed);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(p.runs[size_t(i)].status, 0) << p.runs[size_t(i)].out;
        EXPECT_TRUE(lines_with(p.runs[size_t(i)].out, "Sync Error").empty()) << "no reset";
        EXPECT_FALSE(lines_with(p.runs[size_t(i)].out, "WFF_SYNC_CHECK on").empty());
    }
    const std::vector<std::string> seeds[2] = {lines_with(p.runs[0].out, "Random Init [seed="),
                                              lines_with(p.runs[1].out, "Random Init [seed=")};
    ASSERT_FALSE(seeds[0].empty());
    EXPECT_EQ(seeds[0].front(), seeds[1].front()) << "both take AID 0's seed";
    int common = 0;
    const std::vector<int> d = differing(p, &common);
    EXPECT_GT(common, 300);
    EXPECT_TRUE(d.empty()) << "first differing lock-step frame " << d.front();
}

TEST(OnlineMatch, AFlippedByteIsFoundAndTheResetRealignsBoth) {
    const Pair p = play("online_match_poke", "--fault match.poke=600" + kDelayed);
    int poked = -1;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(p.runs[size_t(i)].status, 0) << p.runs[size_t(i)].out;
        if (!lines_with(p.runs[size_t(i)].out, "match poke frame 600").empty()) poked = i;
    }
    ASSERT_NE(poked, -1) << "the AID 1 console flips the byte";
    // Hash lines differ only from the flip to the reset; the adjust after it ends both at one frame,
    // from which they agree to the end.
    int common = 0;
    const std::vector<int> d = differing(p, &common);
    ASSERT_FALSE(d.empty());
    EXPECT_GE(d.front(), 600);
    EXPECT_LE(d.back(), 620);
    // The frames the reset skipped (its 60 and the adjust) are missing from both files alike.
    int resumed[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        auto it = p.hash[i].upper_bound(d.back());
        ASSERT_NE(it, p.hash[i].end());
        resumed[i] = it->first;
    }
    EXPECT_EQ(resumed[0], resumed[1]);
    EXPECT_GE(resumed[0], d.back() + 60);
    EXPECT_GT(common, 300);
}

// Both links lose, delay, reorder and repeat datagrams: the lock-step still runs every frame alike.
TEST(OnlineMatch, ALossyLinkInBothDirectionsKeepsTheLockStep) {
    const std::string faults =
        "--fault net.loss=10 --fault net.delay=20 --fault net.jitter=20 --fault net.reorder=10 --fault net.dup=5";
    const Pair p = play("online_match_lossy", faults);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(p.runs[size_t(i)].status, 0) << p.runs[size_t(i)].out;
        EXPECT_TRUE(lines_with(p.runs[size_t(i)].out, "Sync Error").empty()) << "no reset";
    }
    int common = 0;
    const std::vector<int> d = differing(p, &common);
    EXPECT_GT(common, 100);
    EXPECT_TRUE(d.empty()) << "first differing lock-step frame " << d.front();
}

}  // namespace
