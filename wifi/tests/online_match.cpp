// Two games on 127.0.0.1 find each other through game-service and play in lock-step: both hash
// every lock-step frame alike and share the seed; a byte flipped on one console is found and
// repaired by the reset, after which both hash alike again. The games play without a frame limit
// until the test has seen what it needs (a line printed, lock-step frames hashed), bounded by wall
// time: two games' frames hang on each other and on the host's load.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/tests/game_run.h"

namespace {

namespace fs = std::filesystem;

// Lock-step frames both games hash before a plain run ends (the sanitizer build stops sooner).
const size_t kLockStep = gametest::sanitized() ? 400 : 600;

// A hash line's key: which start of the lock-step it belongs to (a kick-off after the sync was off
// starts it again, the relative frames from 0) and its relative frame.
using Key = std::pair<int, int>;

std::map<Key, std::string> hashes(const fs::path& f) {
    std::ifstream in(f);
    std::map<Key, std::string> out;
    int frame = 0, last = -1, start = 0;
    std::string h;
    while (in >> frame >> h) {
        if (frame < last) start++;
        last = frame;
        out[{start, frame}] = h;
    }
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
    std::map<Key, std::string> hash[2];
};

size_t line_count(const fs::path& f) {
    std::ifstream in(f);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n++;
    return n;
}

// Both games have hashed `n` lock-step frames.
struct Hashed {
    size_t n;
    bool operator()(const Pair& p, const std::vector<gametest::Background>&) const {
        return line_count(p.dir[0] / "h.txt") >= n && line_count(p.dir[1] / "h.txt") >= n;
    }
};

// Two games search for each other and play until `enough(pair, games)` holds.
template <class Enough>
Pair play(const std::string& name, const std::string& extra, Enough enough) {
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
        // The home console's seed comes from its calendar: both runs start it at one fixed moment.
        games.emplace_back(p.dir[i], "--no-render --trace --clock '2012-01-01 10:00:00' --online 127.0.0.1:" +
                                         std::to_string(port) + " --online-match " + std::to_string(i + 1) +
                                         " --state-hash h.txt " + extra);
    }
    p.runs = gametest::runGamesUntil(games, [&](const std::vector<gametest::Background>& bg) { return enough(p, bg); });
    svc.end();
    for (int i = 0; i < 2; i++) p.hash[i] = hashes(p.dir[i] / "h.txt");
    return p;
}

// Both runs end by their frame limits mid-match. The one that plays on after its partner's run has
// ended finds the partner gone and ends on the match's notice, without the result asked for.
void expect_frame_limited(const Pair& p) {
    int lost = 0;
    for (int i = 0; i < 2; i++) {
        const gametest::GameRun& r = p.runs[size_t(i)];
        const bool gone = !lines_with(r.out, "game: --online-match: the partner stopped answering: no result").empty() ||
                          !lines_with(r.out, "game: --online-match: an online error: no result").empty();
        if (r.status == 74 && gone) lost++;
        else EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(lines_with(r.out, "result:").empty()) << r.out;
    }
    EXPECT_LE(lost, 1) << "only the later one finds its partner gone";
}

// Frames both files hold, and those of them that differ.
std::vector<Key> differing(const Pair& p, int* common) {
    std::vector<Key> d;
    *common = 0;
    for (const auto& [k, h] : p.hash[0]) {
        auto it = p.hash[1].find(k);
        if (it == p.hash[1].end()) continue;
        ++*common;
        if (it->second != h) d.push_back(k);
    }
    return d;
}

std::string said(const std::vector<Key>& d) {
    return d.empty() ? "none" : "start " + std::to_string(d.front().first) + " frame " + std::to_string(d.front().second);
}

// One game is killed once both have played some lock-step frames: the other runs on alone, finds
// the partner gone (the service's notice leaves it the only host), and leaves the match by its
// time-out dialog for the error program, without a result line for a match that was never finished:
// the result asked for cannot be given, a failed run. Its OK is pressed over the dialog, again and
// again from a frame the partner has passed. Neither has a frame limit: the test ends the survivor
// once it has left for the error program, bounded by wall time.
TEST(OnlineMatch, APartnerKilledMidMatchEndsTheOtherThroughItsError) {
    const fs::path root = gametest::freshDir("online_match_kill");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 90);
    ASSERT_GT(port, 0);
    fs::path dir[2];
    std::vector<std::string> words[2];
    for (int i = 0; i < 2; i++) {
        dir[i] = root / ("game" + std::to_string(i));
        fs::create_directories(dir[i]);
        words[i] = {"--headless", "--save", (dir[i] / "nand").string(), "--no-render", "--trace", "--clock",
                    "2012-01-01 10:00:00", "--frames", "2000000000", "--online",
                    "127.0.0.1:" + std::to_string(port), "--online-match", std::to_string(i + 1), "--state-hash",
                    (dir[i] / "h.txt").string()};
    }
    {
        // the victim is killed after 150 lock-step frames, some way past its first 1,000 frames
        std::ofstream press(dir[1] / "ok.txt");
        for (int f = 1000; f < 100000; f += 10) press << f << " 0 A\n" << f + 2 << " 0 -\n";
    }
    words[1].insert(words[1].end(), {"--input", (dir[1] / "ok.txt").string()});
    gametest::Background other;
    std::string line;
    for (size_t k = 3; k < words[1].size(); k++) line += " '" + words[1][k] + "'";
    ASSERT_TRUE(other.start(dir[1], line));
    gametest::Child victim;
    std::vector<std::string> argv = {std::string(GAME_BINARY_DIR) + "/game"};
    argv.insert(argv.end(), words[0].begin(), words[0].end());
    ASSERT_TRUE(victim.start(argv));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    size_t played = 0;
    while ((played = line_count(dir[0] / "h.txt")) < 150 && std::chrono::steady_clock::now() < until) victim.line(100);
    victim.end(SIGKILL);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!other.holds("mchg start H:1 L:28") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gametest::GameRun survivor;
    survivor.status = other.end();
    survivor.out = other.out;
    svc.end();
    ASSERT_GE(played, 150u) << "the victim never reached the lock-step";
    EXPECT_EQ(survivor.status, 74) << survivor.out;
    EXPECT_EQ(lines_with(survivor.out, ": no result").size(), 1u) << survivor.out;
    EXPECT_FALSE(lines_with(survivor.out, "mchg start H:1 L:28").empty()) << "left for the error program\n"
                                                                          << survivor.out;
    EXPECT_FALSE(lines_with(survivor.out, "match abandoned").empty());
    EXPECT_TRUE(lines_with(survivor.out, "result:").empty()) << "an abandoned match has no result";
    EXPECT_TRUE(lines_with(survivor.out, "Sync Error").empty()) << "a lost partner is no desync";
}

// A link without faults and one whose every datagram comes 60 ms late: the later the partner's
// input, the more frames one console holds while the other runs, and a held frame moves nothing.
TEST(OnlineMatch, TwoGamesPlayInLockStepWithOneSeedAndAlikeHashes) {
    for (const char* link : {"", "--fault net.delay=60"}) {
        SCOPED_TRACE(*link ? link : "no faults");
        const Pair p = play("online_match_plain", link, Hashed{kLockStep});
        expect_frame_limited(p);
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(lines_with(p.runs[size_t(i)].out, "Sync Error").empty()) << "no reset";
            EXPECT_FALSE(lines_with(p.runs[size_t(i)].out, "WFF_SYNC_CHECK on").empty());
        }
        const std::vector<std::string> seeds[2] = {lines_with(p.runs[0].out, "Random Init [seed="),
                                                  lines_with(p.runs[1].out, "Random Init [seed=")};
        ASSERT_FALSE(seeds[0].empty());
        EXPECT_EQ(seeds[0].front(), seeds[1].front()) << "both take AID 0's seed";
        int common = 0;
        const std::vector<Key> d = differing(p, &common);
        EXPECT_GT(common, 300);
        EXPECT_TRUE(d.empty()) << "first differing lock-step frame: " << said(d);
    }
}

// A whole match on a fast clock (a half in about 360 frames): the sync is off for half time's result
// screen, which runs to its end on both consoles, the second half kicks off in lock-step again and
// both reach full time with one result. A console whose frames are held under the result screen
// never gets past half time.
TEST(OnlineMatch, AWholeMatchPassesHalfTimesResultScreenAndEndsAtFullTimeOnBoth) {
    // each prints its result at full time and powers off
    const Pair p = play("online_match_whole", "--fault match.clock=300", [](const Pair&, const auto& bg) {
        return bg[0].holds("result: ") && bg[1].holds("result: ");
    });
    std::string result[2];
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const std::string& out = p.runs[size_t(i)].out;
        EXPECT_EQ(p.runs[size_t(i)].status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        EXPECT_TRUE(lines_with(out, "Sync Error").empty());
        const size_t half = out.find("match state 12 ");
        ASSERT_NE(half, std::string::npos) << "half time never came";
        const size_t kickoff = out.find("match state 6 ", half);
        ASSERT_NE(kickoff, std::string::npos) << "the second half never kicked off";
        EXPECT_NE(out.find("WFF_SYNC_CHECK on", kickoff), std::string::npos) << "the lock-step's check is on again";
        EXPECT_NE(out.find("match state 11 ", kickoff), std::string::npos) << "full time never came";
        const std::vector<std::string> r = lines_with(out, "result: ");
        ASSERT_EQ(r.size(), 1u);
        result[i] = r.front().substr(r.front().find("hash="));
    }
    EXPECT_EQ(result[0], result[1]) << "one match, one final state";
    int common = 0;
    const std::vector<Key> d = differing(p, &common);
    EXPECT_GT(common, 600);
    EXPECT_TRUE(d.empty()) << "first differing lock-step frame: " << said(d);
}

TEST(OnlineMatch, AFlippedByteIsFoundAndTheResetRealignsBoth) {
    // the flip at 600, its reset and the hashes alike again well after it
    const Pair p = play("online_match_poke", "--fault match.poke=600", Hashed{kLockStep + 500});
    int poked = -1;
    size_t found = 0;  // the reset is one: either console or both at once find the flip, once
    expect_frame_limited(p);
    for (int i = 0; i < 2; i++) {
        const size_t n = lines_with(p.runs[size_t(i)].out, "Sync Error").size();
        EXPECT_LE(n, 1u);
        found += n;
        if (!lines_with(p.runs[size_t(i)].out, "match poke frame 600").empty()) poked = i;
    }
    ASSERT_NE(poked, -1) << "the AID 1 console flips the byte";
    EXPECT_GE(found, 1u);
    // Hash lines differ only from the flip to the reset (found once the hash check is not suspended);
    // the adjust after it ends both at one frame, from which they agree to the end.
    int common = 0;
    const std::vector<Key> d = differing(p, &common);
    ASSERT_FALSE(d.empty());
    EXPECT_GE(d.front().second, 600);
    // The reset skips 60 frames and an adjust: both files resume at one frame after that gap. Before
    // it the console that did not find the flip may have run a few frames more than the other.
    Key resumed[2];
    for (int i = 0; i < 2; i++) {
        auto it = p.hash[i].lower_bound(d.front());
        for (Key last = it->first; it != p.hash[i].end(); last = it->first, ++it)
            if (it->first.first == last.first && it->first.second >= last.second + 60) break;
        ASSERT_NE(it, p.hash[i].end()) << "console " << i << " never resumed after the reset";
        resumed[i] = it->first;
    }
    EXPECT_EQ(resumed[0], resumed[1]);
    EXPECT_LT(d.back(), resumed[0]) << "the hashes part again after the reset";
    EXPECT_GT(common, 300);
}

// The AID 1 game leaves mid-match as its pause menu's leave does: its 1100 ends the other's match by
// the dropout, a forced end with its result line, while the leaver waits on its own notice until the
// test ends it and, without a result, fails.
TEST(OnlineMatch, ALeaveFromThePauseEndsThePartnersMatchByTheDropout) {
    // the partner's forced end gives its result line
    const Pair p = play("online_match_leave", "--fault match.leave=300", [](const Pair&, const auto& bg) {
        return bg[0].holds("result: ") || bg[1].holds("result: ");
    });
    int leaver = -1;
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(lines_with(p.runs[size_t(i)].out, "Sync Error").empty()) << "no reset";
        if (!lines_with(p.runs[size_t(i)].out, "match leave frame 300").empty()) leaver = i;
    }
    ASSERT_NE(leaver, -1) << "the AID 1 console leaves";
    const gametest::GameRun& other = p.runs[size_t(1 - leaver)];
    EXPECT_EQ(other.status, 0) << other.out;
    EXPECT_FALSE(lines_with(other.out, "match state 13 ").empty()) << "a forced end\n" << other.out;
    EXPECT_EQ(lines_with(other.out, "result:").size(), 1u) << other.out;
    const gametest::GameRun& left = p.runs[size_t(leaver)];
    EXPECT_TRUE(lines_with(left.out, "result:").empty()) << "the leaver has no result";
    EXPECT_EQ(left.status, 74) << left.out;
    EXPECT_EQ(lines_with(left.out, "game: --online-match: this game left the match: no result").size(), 1u) << left.out;
}

// A hostile partner: mid-match the AID 1 game sends one well-framed packet of each kind a peer must
// refuse (among them a split message that is itself a split transfer's first piece, which would be
// reassembled again without end), then powers off. The other names each once and drops it, stays in
// lock-step until the partner goes, then ends on its lost-partner notice, which nobody is there to
// answer, without a result.
TEST(OnlineMatch, EveryRefusedPacketOfAHostilePartnerIsNamedAndDropped) {
    static const char* const kRefused[] = {
        "wifi cmd 4 rejected: piece outside the transfer", "wifi cmd 4 rejected: split message inside a split message",
        "wifi cmd 1011 rejected: outside phase 14",
        "wifi cmd 1007 rejected: outside phase 2", "wifi cmd 101 rejected: nickname without NUL",
        "wifi cmd 1002 rejected: pad count outside 0-3", "wifi cmd 1015 rejected: count below 0",
        "wifi cmd 203 rejected: wrong payload size", "wifi cmd 103 rejected: length 100 outside the datagram"};
    const Pair p = play("online_match_rogue", "--fault match.rogue=300",
                        [](const Pair&, const auto& bg) { return bg[0].holds("exit: ") && bg[1].holds("exit: "); });
    int rogue = -1;
    for (int i = 0; i < 2; i++)
        if (!lines_with(p.runs[size_t(i)].out, "match rogue frame 300").empty()) rogue = i;
    ASSERT_NE(rogue, -1) << "the AID 1 console sends them";
    const gametest::GameRun& victim = p.runs[size_t(1 - rogue)];
    EXPECT_EQ(victim.status, 74) << victim.out;
    EXPECT_EQ(lines_with(victim.out, "game: --online-match: ").size(), 1u) << victim.out;
    EXPECT_EQ(lines_with(victim.out, "match abandoned").size(), 1u) << "the notice's outcome";
    EXPECT_EQ(lines_with(victim.out, "exit: the result could not be given (74)").size(), 1u) << victim.out;
    for (const char* line : kRefused) EXPECT_EQ(lines_with(victim.out, line).size(), 1u) << line;
    EXPECT_TRUE(lines_with(victim.out, "Sync Error").empty()) << "nothing of them reached the match";
    EXPECT_TRUE(lines_with(victim.out, "result:").empty()) << "the partner went before full time";
    int common = 0;
    const std::vector<Key> d = differing(p, &common);
    EXPECT_GT(common, 300);
    EXPECT_TRUE(d.empty()) << "first differing lock-step frame: " << said(d);
}

// A game whose frames run out on the way to the match has no result to give: a failure, not the
// plain end of a frame-limited run.
TEST(OnlineMatch, AFrameLimitBeforeTheMatchStartsEndsTheRunAsAFailure) {
    const fs::path root = gametest::freshDir("online_match_alone");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 60);
    ASSERT_GT(port, 0);
    fs::create_directories(root / "game");
    const gametest::GameRun r = gametest::runGame(
        root / "game", "--no-render --frames 400 --online 127.0.0.1:" + std::to_string(port) + " --online-match 1");
    svc.end();
    EXPECT_EQ(r.status, 74) << r.out;
    EXPECT_NE(r.out.find("the frame limit came before the match"), std::string::npos) << r.out;
    // the exit says what ended the run, not a failed output
    EXPECT_EQ(lines_with(r.out, "exit: the result could not be given (74)").size(), 1u) << r.out;
    EXPECT_TRUE(lines_with(r.out, "result:").empty());
    // the online library's debug lines wait for --trace
    for (const char* debug : {"DWC_Init()", "SOInit()", "Login Success", "Match filster"})
        EXPECT_TRUE(lines_with(r.out, debug).empty()) << debug;
}

// What the command line asks that cannot be: a team outside the table (once the boot has read it),
// a frame limit that comes before the boot has even started the way to the match. No service is
// needed for either.
TEST(OnlineMatch, ATeamOutsideTheTableOrNoFramesForTheMatchAreRefused) {
    const fs::path root = gametest::freshDir("online_match_refused");
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"--online-match 99 --frames 400", 2, "game: --online-match: team 99 is not in the team table"},
        {"--online-match 1 --frames 10", 74, "game: --online-match: the run ended before the match: no result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::create_directories(root / "game");
        const gametest::GameRun r = gametest::runGame(root / "game", std::string("--no-render --online 127.0.0.1:9 ") + c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(lines_with(r.out, c.says).size(), 1u) << r.out;
        EXPECT_EQ(lines_with(r.out, "exit: the result could not be given (74)").size(), c.status == 74 ? 1u : 0u) << r.out;
    }
}

// Both links lose, delay, reorder and repeat datagrams: the lock-step still runs every frame alike.
TEST(OnlineMatch, ALossyLinkInBothDirectionsKeepsTheLockStep) {
    const std::string faults =
        "--fault net.loss=10 --fault net.delay=20 --fault net.jitter=20 --fault net.reorder=10 --fault net.dup=5";
    const Pair p = play("online_match_lossy", faults, Hashed{kLockStep / 2});
    expect_frame_limited(p);
    for (int i = 0; i < 2; i++) EXPECT_TRUE(lines_with(p.runs[size_t(i)].out, "Sync Error").empty()) << "no reset";
    int common = 0;
    const std::vector<Key> d = differing(p, &common);
    EXPECT_GT(common, 100);
    EXPECT_TRUE(d.empty()) << "first differing lock-step frame: " << said(d);
}

}  // namespace
