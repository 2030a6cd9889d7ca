// The match program's controller binding and player flags, and the headless match of the command
// line: refused command lines, and one shared set of runs: the state hash (the same seed writes the
// same file, another seed another hash, drawing changes nothing) and a whole match's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chara/pchr.h"
#include "library/tests/game_run.h"
#include "match/MatchSetting.h"
#include "match/match.h"
#include "match/matchmgr.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

void clear_players() {
    for (int i = 0; i < 22; i++) {
        _PWORK* p = get_pw(u8(i));
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        p->team = u8(i / 11);
        p->team_no = u8(i % 11);
        p->ply_no = u8(i);
    }
}

std::vector<int> users() {
    std::vector<int> u;
    for (int i = 0; i < 22; i++) u.push_back(get_pw(u8(i))->user);
    return u;
}

// Users of team 0's first players, then team 1's, the rest 8.
std::vector<int> expect(std::vector<int> t0, std::vector<int> t1) {
    std::vector<int> u(22, 8);
    for (size_t j = 0; j < t0.size(); j++) u[j] = t0[j];
    for (size_t j = 0; j < t1.size(); j++) u[11 + j] = t1[j];
    return u;
}

TEST(MatchSetMatching, ControllersBindToTheFirstPlayersOfTheirSidesTeam) {
    struct Case {
        const char* name;
        int sides[4];
        u32 period;
        std::vector<int> want;
    } cases[] = {
        {"nobody plays", {2, 2, 2, 2}, 0, expect({}, {})},
        {"coaches and managers do not play", {4, 5, 6, 7}, 0, expect({}, {})},
        {"first half", {0, 1, 0, 2}, 0, expect({0, 2}, {1})},
        {"all four on side 1", {1, 1, 1, 1}, 0, expect({}, {0, 1, 2, 3})},
        {"second half: side 0 is team 1", {0, 1, 0, 2}, 1, expect({1}, {0, 2})},
        {"extra time's first half", {0, 3, 1, 1}, 2, expect({0}, {2, 3})},
        {"one user, first half", {0, 2, 2, 2}, 0, expect({0}, {})},
        {"one user, second half: team 1", {0, 2, 2, 2}, 1, expect({}, {0})},
        {"one user, extra time's second half: team 1", {0, 2, 2, 2}, 3, expect({}, {0})},
    };
    for (const Case& c : cases) {
        clear_players();
        for (int i = 0; i < 22; i++) get_pw(u8(i))->user = 0;  // every player bound anew
        match_mgr.period = c.period;
        int matching[4][3] = {};
        for (int k = 0; k < 4; k++) matching[k][0] = c.sides[k];
        match_set_matching(matching);
        EXPECT_EQ(users(), c.want) << c.name;
    }
    match_mgr.period = 0;
}

TEST(MatchSetPwInfo, UserMarksAndHeroTime) {
    clear_players();
    _PWORK* p = get_pw(0);
    p->user = 3, p->hero_time = 0.5f, p->flag = 0x40;
    _PWORK* q = get_pw(12);
    q->user = 4, q->hero_time = 0.0f, q->flag = PW_HEROTIME | PW_FREEZE;
    _PWORK* r = get_pw(21);
    r->user = 8;
    set_pw_info();
    EXPECT_EQ(p->info_flag, 4);
    EXPECT_EQ(p->flag, u32(PW_HEROTIME));
    EXPECT_EQ(q->info_flag, 0) << "a remote user has no mark";
    EXPECT_EQ(q->flag, u32(PW_FREEZE));
    EXPECT_EQ(r->info_flag, 0);
}

TEST(MatchCommandLine, BadMatchOptionsAreRefused) {
    const fs::path dir = gametest::freshDir("match_command_line");
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--match 1", "--match needs two team ids A,B"},
        {"--match 1,x", "--match needs two team ids A,B"},
        {"--match 1,2,3", "--match needs two team ids A,B"},
        {"--match 1,2 --seed -1", "--seed needs a number from 0 to 4294967295"},
        {"--match 1,2 --seed 4294967296", "--seed needs a number from 0 to 4294967295"},
        {"--match 1,2 --seed 7x", "--seed needs a number"},
        {"--match 1,2 --state-hash no_such_folder/h.txt", "--state-hash no_such_folder/h.txt: cannot write"},
        // Checked against the sample disc's team table once it is loaded, before the match.
        {"--match 99,2", "--match: team 99 (side 0) is not in the team table"},
        {"--match 1,0", "--match: team 0 (side 1) is not in the team table"},
        // teams that only lend a club their kit and emblem field no players of their own
        {"--match 25,2", "--match: team 25 (side 0) has no players of its own (it lends a club its kit and emblem); the teams are 1 to 24"},
        {"--match 1,94", "--match: team 94 (side 1) has no players of its own"},
    };
    for (const Case& c : cases) {
        const gametest::GameRun run = gametest::runGame(dir, "--no-render " + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_EQ(run.out.find("match state"), std::string::npos) << c.args << ": the match started";
    }
}

// ---- Matches, shared by the checks below ----

// Console frames: the boot and the change to the match take about 200, the rest are match frames.
// Drawing costs about 30 ms a frame in the normal build and ten times that under the sanitizer, so
// the sanitizer build plays shorter runs and leaves the drawn run to the normal build (`make test`
// compares both builds' hashes of the same match frames: scripts/match-hash).
const bool kNormalBuild = !gametest::sanitized();
const int kPrefix = kNormalBuild ? 800 : 400;
constexpr int kFramesDrawn = 820;  // about 620 match frames
constexpr int kWhole = 10000;  // a cap: a whole match ends within about 4,200, about 95 more a move scene, and waits for the commentary

std::vector<std::string> lines(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Trace {
    int state, frame, g0, g1;
    std::string teams;
};

std::vector<Trace> trace(const std::string& out) {
    std::vector<Trace> t;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        Trace e;
        char teams[32];
        // a file read made on a loader thread meanwhile prints its line without an end
        const size_t at = l.find("match state ");
        if (at != std::string::npos &&
            std::sscanf(l.c_str() + at, "match state %d frame %d goals %d-%d teams %31s", &e.state, &e.frame, &e.g0,
                        &e.g1, teams) == 5) {
            e.teams = teams;
            t.push_back(e);
        }
    }
    return t;
}

// Computer players take the kick-off and pass or shoot in open play.
bool plays(const gametest::GameRun& r) {
    return r.out.find("match state 0 ") != std::string::npos && r.out.find("match kick ") != std::string::npos;
}

// Each check's process plays only the runs it reads, each once.
struct Runs {
    fs::path dir = gametest::freshDir("match_runs");
    std::map<std::string, gametest::GameRun> got;
    std::map<std::string, std::vector<std::string>> hashes;

    const gametest::GameRun& run(const std::string& name, const std::string& args, int frames, bool render = false) {
        auto it = got.find(name);
        if (it != got.end()) return it->second;
        const std::string file = (dir / (name + ".hash")).string();
        gametest::GameRun r = gametest::runGame(dir, std::string(render ? "" : "--no-render ") + "--frames " +
                                                         std::to_string(frames) + " --match 1,2 --state-hash " +
                                                         file + " " + args);
        hashes[name] = lines(file);
        return got.emplace(name, std::move(r)).first->second;
    }
    // A whole match takes about 4 s in the normal build and ten times that under the sanitizer: the
    // normal build plays it, the sanitizer build its first frames.
    static bool whole() { return kNormalBuild; }
    int length() { return whole() ? kWhole : kPrefix; }
    const gametest::GameRun& seed8() { return run("seed8", "--seed 8 --trace", kPrefix); }
    const gametest::GameRun& seed7() { return run("seed7", "--seed 7 --trace", length()); }
    const std::vector<std::string>& h(const std::string& name) { return hashes[name]; }
    const std::vector<std::string>& h7() { return seed7(), h("seed7"); }
    const std::vector<std::string>& h7again() { return run("seed7again", "--seed 7", length()), h("seed7again"); }
    const std::vector<std::string>& h8() { return seed8(), h("seed8"); }
    const gametest::GameRun& rendered() { return run("rendered", "--seed 7", kFramesDrawn, true); }
};

Runs& runs() {
    static Runs r;
    return r;
}

TEST(MatchRun, SetsUpAndPlaysFramesWithAHashLinePerMatchFrame) {
    Runs& r = runs();
    const gametest::GameRun& run = r.seed7();
    const std::vector<std::string>& h7 = r.h7();
    ASSERT_EQ(run.status, 0) << run.out;
    // The match program started on the kick-off state and hashed every match frame, numbered from 0.
    EXPECT_NE(run.out.find("match state 6 frame 0 goals 0-0 teams 0000000000011111111111"), std::string::npos)
        << run.out;
    ASSERT_GT(h7.size(), 150u);
    for (size_t i = 0; i < h7.size(); i++) {
        std::istringstream in(h7[i]);
        size_t f = 0;
        std::string h;
        in >> f >> h;
        ASSERT_EQ(f, i) << h7[i];
        ASSERT_EQ(h.size(), 16u) << h7[i];
        ASSERT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << h7[i];
    }
}

TEST(MatchRun, OneSeedRepeatsBitForBitAndAnotherChangesTheHash) {
    Runs& r = runs();
    const std::vector<std::string>&h7 = r.h7(), &again = r.h7again(), &h8 = r.h8();
    ASSERT_GT(again.size(), 150u);
    ASSERT_GE(h7.size(), again.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), h7.begin()));
    if (r.whole()) {
        EXPECT_EQ(again, h7) << "the whole files";
    }
    const size_t n = std::min(h7.size(), h8.size());
    ASSERT_GT(n, 150u);
    EXPECT_NE(h8[n - 1], h7[n - 1]);
}

TEST(MatchRun, DrawingChangesNoMatchState) {
    if (!kNormalBuild) GTEST_SKIP() << "the normal build compares the drawn run";
    Runs& r = runs();
    ASSERT_EQ(r.rendered().status, 0) << r.rendered().out;
    const std::vector<std::string>&drawn = r.h("rendered"), &h7 = r.h7();
    const size_t n = drawn.size();
    ASSERT_GE(n, 600u);
    ASSERT_GE(h7.size(), n);
    for (size_t i = 0; i < n; i++) ASSERT_EQ(h7[i], drawn[i]) << "match frame " << i;
}

// Without a hash file the result line still carries the last match frame's hash, as with one.
TEST(MatchRun, TheResultLineHashesTheLastFrameWithoutAHashFile) {
    if (!Runs::whole()) GTEST_SKIP() << "the normal build plays the whole match";
    Runs& r = runs();
    const gametest::GameRun& with = r.seed7();
    const gametest::GameRun plain =
        gametest::runGame(r.dir, "--no-render --frames " + std::to_string(kWhole) + " --match 1,2 --seed 7");
    ASSERT_EQ(plain.status, 0) << plain.out;
    auto result = [](const std::string& out) {
        const size_t at = out.find("result: ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    ASSERT_FALSE(result(with.out).empty()) << with.out;
    EXPECT_EQ(result(plain.out), result(with.out));
}

// The states of a whole match: 6 -> 0 ... 9 -> 12 -> 6 with every team flipped and the goals
// swapped ... 9 -> 11; nothing but play lasts over 2,000 match frames; the result line agrees with
// the trace, the hash file and win_lose.
TEST(MatchRun, AWholeMatchFromKickOffToFullTime) {
    if (!Runs::whole()) GTEST_SKIP() << "the normal build plays the whole match";
    Runs& r = runs();
    const gametest::GameRun& run = r.seed7();
    const std::vector<std::string>& h7 = r.h7();
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(plays(run)) << "the computer players take the kick-off and pass or shoot\n" << run.out;
    const std::vector<Trace> t = trace(run.out);
    ASSERT_GE(t.size(), 6u) << run.out;
    EXPECT_EQ(t[0].state, 6);
    EXPECT_EQ(t[1].state, 0);
    EXPECT_EQ(t[t.size() - 2].state, 9);
    EXPECT_EQ(t.back().state, 11);
    EXPECT_EQ(run.out.find("match replay on"), std::string::npos) << "the command line's rules have no goal replay";
    int intervals = 0;
    for (size_t i = 0; i + 2 < t.size(); i++) {
        if (t[i].state != 9 || t[i + 1].state != 12 || t[i + 2].state != 6) continue;
        intervals++;
        for (int k = 0; k < 22; k++) EXPECT_NE(t[i + 2].teams[size_t(k)], t[i + 1].teams[size_t(k)]) << "player " << k;
        EXPECT_EQ(t[i + 2].g0, t[i + 1].g1);
        EXPECT_EQ(t[i + 2].g1, t[i + 1].g0);
    }
    EXPECT_EQ(intervals, 1);
    for (size_t i = 0; i + 1 < t.size(); i++) {
        if (t[i].state != 0) {
            EXPECT_LE(t[i + 1].frame - t[i].frame, 2000) << "state " << t[i].state;
        }
    }
    int a = 0, g0 = -1, g1 = -1, b = 0, frames = -1;
    char hash[17] = {};
    const size_t at = run.out.find("result: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "result: %d %d-%d %d frames=%d hash=%16s", &a, &g0, &g1, &b,
                          &frames, hash), 6);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(size_t(frames), h7.size());
    EXPECT_EQ(h7.back(), std::to_string(frames - 1) + " " + hash);
    int win_lose = 9;
    const size_t wl = run.out.find("match win_lose ");
    ASSERT_NE(wl, std::string::npos);
    ASSERT_EQ(std::sscanf(run.out.c_str() + wl, "match win_lose %d", &win_lose), 1);
    EXPECT_EQ(win_lose, g0 > g1 ? 1 : g0 < g1 ? -1 : 0);
    // The statistics' goal list holds one entry per goal of each team as shown, across the change of ends.
    int h0 = -1, h1 = -1;
    const size_t gh = run.out.find("match goal history ");
    ASSERT_NE(gh, std::string::npos);
    ASSERT_EQ(std::sscanf(run.out.c_str() + gh, "match goal history %d-%d", &h0, &h1), 2);
    EXPECT_EQ(h0, g0);
    EXPECT_EQ(h1, g1);
    // Players call out, and quiet spells of open play bring event cut-ins.
    int voices = 0, slows = 0, cutins = 0;
    const size_t pr = run.out.find("match voices ");
    ASSERT_NE(pr, std::string::npos);
    ASSERT_EQ(std::sscanf(run.out.c_str() + pr, "match voices %d slows %d cutins %d", &voices, &slows, &cutins), 3);
    EXPECT_GT(voices, 0);
    EXPECT_GT(cutins, 0);
}

// A script of random presses for controllers 0 and 1 (Nunchuks): from frame 300, about when the first
// kick-off's display has played, every 15 to 60 frames each takes a stick direction and a set of
// buttons drawn from `seed`. Random play passes, shoots, clears, charges and slides anywhere, so the
// ball leaves the pitch over every line.
// With `settingOpen` (the frame the half-time team setting opens in that match) both controllers
// also press ready (plus) there and controller 0 answers the decision pop-up, ten times over in
// case a random cancel took a side back.
std::string randomPresses(unsigned seed, int settingOpen = 0) {
    std::mt19937 rnd(seed);
    const char* const buttons[] = {"-", "-", "A", "B", "B", "Z", "C", "A+Z"};
    const char* const axis[] = {"-1", "-0.7", "0", "0.7", "1"};
    std::vector<std::pair<int, std::string>> ev;
    for (int f = 300; f < kWhole; f += 15 + int(rnd() % 46))
        for (int ch = 0; ch < 2; ch++)
            ev.emplace_back(f + ch, std::to_string(ch) + " " + buttons[rnd() % 8] + " stick " + axis[rnd() % 5] + " " +
                                        axis[rnd() % 5]);
    for (int k = 0; settingOpen > 0 && k < 10; k++) {
        const int f = settingOpen + 30 + 220 * k;
        for (int ch = 0; ch < 2; ch++)
            for (int at : {f, f + 50}) {  // cancel twice: out of a command list or formation change, each after its animation
                ev.emplace_back(at + ch, std::to_string(ch) + " B stick 0 0");
                ev.emplace_back(at + 2 + ch, std::to_string(ch) + " - stick 0 0");
            }
        for (int ch = 0; ch < 2; ch++) {
            ev.emplace_back(f + 100 + ch, std::to_string(ch) + " PLUS stick 0 0");
            ev.emplace_back(f + 102 + ch, std::to_string(ch) + " - stick 0 0");
        }
        // a held stick would move the pop-up's cursor: up to yes, then decide
        ev.emplace_back(f + 140, "0 UP stick 0 0");
        ev.emplace_back(f + 142, "0 - stick 0 0");
        ev.emplace_back(f + 144, "0 A stick 0 0");
        ev.emplace_back(f + 146, "0 - stick 0 0");
    }
    std::stable_sort(ev.begin(), ev.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (const auto& [f, what] : ev) s += std::to_string(f) + " " + what + "\n";
    return s;
}

// Host frames at which the half-time team setting opens in the user seeds' matches.
constexpr int kUserSettingOpen[8] = {4564, 2924, 4132, 2945, 3619, 3609, 3551, 3255};

// Eight whole matches of teams 3 and 4, seeds 100 to 107, played at once (normal build only), each
// with its hash file: the computer plays both sides, or, with `users`, controllers 0 and 1 play
// sides 0 and 1 from random presses (script 32 + k for seed 100 + k: the sticks follow the broadcast
// camera's yaw, and with it, the waits for cut-ins and telops and the kick-off display's real length,
// these scripts still draw a foul, which is rare in random play).
struct Seeds {
    std::vector<gametest::GameRun> got = std::vector<gametest::GameRun>(8);
    std::vector<fs::path> hash = std::vector<fs::path>(8);
    explicit Seeds(bool users) {
        const fs::path dir = gametest::freshDir(users ? "match_user_seeds" : "match_seeds");
        std::vector<std::thread> th;
        for (int s = 0; s < 8; s++)
            th.emplace_back([&, s] {
                const fs::path d = dir / std::to_string(s);
                fs::create_directories(d);
                hash[size_t(s)] = d / "state.hash";
                std::string pads;
                if (users) {
                    std::ofstream(d / "presses.txt") << randomPresses(unsigned(32 + s), kUserSettingOpen[s]);
                    pads = " --match-pad 0:side0 --match-pad 1:side1 --input " + (d / "presses.txt").string();
                }
                got[size_t(s)] = gametest::runGame(d, "--no-render --trace --frames " + std::to_string(kWhole) +
                                                          " --match 3,4 --seed " + std::to_string(100 + s) +
                                                          " --state-hash " + hash[size_t(s)].string() + pads);
            });
        for (std::thread& t : th) t.join();
    }
};

Seeds& seeds() {
    static Seeds s(false);
    return s;
}

Seeds& userSeeds() {
    static Seeds s(true);
    return s;
}

// What one match's trace and summary lines count.
struct Tally {
    int restarts[8] = {};  // entries of states 1 (throw-in), 2 (corner), 4 (goal kick), 7 (free kick)
    int goals = 0, slows = 0;
};

Tally tally(const gametest::GameRun& r) {
    Tally t;
    for (const Trace& e : trace(r.out))
        if (e.state >= 0 && e.state < 8) t.restarts[e.state]++;
    int a = 0, g0 = 0, g1 = 0, b = 0, v = 0, c = 0;
    const size_t res = r.out.find("result: "), pr = r.out.find("match voices ");
    if (res != std::string::npos && std::sscanf(r.out.c_str() + res, "result: %d %d-%d %d", &a, &g0, &g1, &b) == 4)
        t.goals = g0 + g1;
    if (pr != std::string::npos) std::sscanf(r.out.c_str() + pr, "match voices %d slows %d cutins %d", &v, &t.slows, &c);
    return t;
}

// Over eight seeds both sides pass in every match and every match has shots and ends with its
// result; players call out and event cut-ins come. A side has two or three shots a match, so one
// without a shot happens now and then: each side must shoot in six of the eight. Shots aimed at a
// corner go wide (goal kicks) while the goals stay between one and four a match on average.
TEST(MatchRun, EightSeedsBothSidesPassAndShootWideAndScore) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    int goals = 0, voices = 0, cutins = 0, shot[2] = {0, 0}, kicks = 0;
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = seeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        EXPECT_TRUE(plays(r)) << "seed " << 100 + s;
        int wl, p0 = 0, p1 = 0, s0 = 0, s1 = 0;
        const size_t at = r.out.find("match win_lose ");
        ASSERT_NE(at, std::string::npos) << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at, "match win_lose %d passes %d-%d shots %d-%d", &wl, &p0, &p1, &s0, &s1), 5);
        EXPECT_GT(p0, 0) << "seed " << 100 + s;
        EXPECT_GT(p1, 0) << "seed " << 100 + s;
        // a special shot is a shot too: a match with many special moves may have no other
        int special = 0;
        const size_t sp = r.out.find("match waza shoot ");
        if (sp != std::string::npos) std::sscanf(r.out.c_str() + sp, "match waza shoot %d", &special);
        EXPECT_GT(s0 + s1 + special, 0) << "seed " << 100 + s;
        shot[0] += s0 > 0 ? 1 : 0;
        shot[1] += s1 > 0 ? 1 : 0;
        int a, g0, g1, b;
        const size_t res = r.out.find("result: ");
        ASSERT_NE(res, std::string::npos);
        ASSERT_EQ(std::sscanf(r.out.c_str() + res, "result: %d %d-%d %d", &a, &g0, &g1, &b), 4);
        goals += g0 + g1;
        int v = 0, sl = 0, c = 0;  // slow motions: below
        const size_t pr = r.out.find("match voices ");
        ASSERT_NE(pr, std::string::npos);
        ASSERT_EQ(std::sscanf(r.out.c_str() + pr, "match voices %d slows %d cutins %d", &v, &sl, &c), 3);
        voices += v, cutins += c;
        kicks += tally(r).restarts[4];
    }
    EXPECT_GE(shot[0], 6);
    EXPECT_GE(shot[1], 6);
    EXPECT_GT(voices, 0);
    EXPECT_GT(cutins, 0);
    EXPECT_GT(kicks, 0) << "goal kicks";
    EXPECT_GE(goals, 8);
    EXPECT_LE(goals, 32);
}

// Computer matches go out of play over the touch lines (throw-ins) and over the defenders' goal line
// (corners) as well. A known gap: in hundreds of seeded computer matches, whatever the sample data's
// aim, keeper, lane, pass and tackle words, the ball stays within about 32 of a 34 touch line and no
// defender sends it over his own goal line (his clearances, passes and a keeper's punches go up the
// pitch, tackles push it away from the ball holder, and no ball bounces off a player).
TEST(MatchRun, EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    int throwins = 0, corners = 0;
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = seeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        const Tally t = tally(r);
        throwins += t.restarts[1], corners += t.restarts[2];
    }
    EXPECT_GT(throwins, 0) << "throw-ins in eight computer matches";
    EXPECT_GT(corners, 0) << "corners in eight computer matches";
}

// Users playing at random on both sides bring every restart: throw-ins, corners, goal kicks and free
// kicks all occur over the eight matches, and fine shots or sliding hits play in slow motion.
TEST(MatchRun, ScriptedUsersBringEveryRestartAndSlowMotion) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    Tally sum;
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = userSeeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        ASSERT_NE(r.out.find("result: 3 "), std::string::npos) << "seed " << 100 + s << "\n" << r.out;
        const Tally t = tally(r);
        for (int k = 0; k < 8; k++) sum.restarts[k] += t.restarts[k];
        sum.slows += t.slows;
    }
    const char* what[8] = {"", "throw-ins", "corners", "", "goal kicks", "", "", "free kicks"};
    for (int k : {1, 2, 4, 7}) EXPECT_GT(sum.restarts[k], 0) << what[k] << " in eight matches";
    EXPECT_GT(sum.slows, 0) << "slow motions in eight matches";
}

TEST(MatchRun, EightSeedsChargeArmAndTakeHeroTimes) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    int n[10] = {};  // shoot level 3, offense, defense, hero time, shots; per side
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = seeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        const size_t at = r.out.find("match special "), wl = r.out.find("match win_lose ");
        ASSERT_NE(at, std::string::npos) << r.out;
        ASSERT_NE(wl, std::string::npos) << r.out;
        int v[10], w, p0, p1;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at, "match special shoot3 %d-%d offense %d-%d defense %d-%d hero %d-%d",
                              &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 8);
        ASSERT_EQ(std::sscanf(r.out.c_str() + wl, "match win_lose %d passes %d-%d shots %d-%d", &w, &p0, &p1, &v[8], &v[9]), 5);
        for (int k = 0; k < 10; k++) n[k] += v[k];
    }
    // Each side charges a shot to level 3, arms an offense and a defense move and takes a hero time.
    const char* what[4] = {"a shot charged to level 3", "an offense special time", "a defense special time", "a hero time"};
    for (int k = 0; k < 8; k++) EXPECT_GT(n[k], 0) << what[k / 2] << ", side " << k % 2;
}

// Both sample teams start a fusion player: over the eight matches the computer gathers fusion power
// on each side up to a ready fusion.
TEST(MatchRun, EightSeedsGatherFusionPower) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    int ready[2] = {0, 0};
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = seeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        EXPECT_TRUE(plays(r)) << "seed " << 100 + s;
        const size_t at = r.out.find("match special ");
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t f = r.out.find(" fusion ", at);
        ASSERT_NE(f, std::string::npos) << r.out.substr(at, 120);
        int a = 0, b = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str() + f, " fusion %d-%d", &a, &b), 2);
        ready[0] += a, ready[1] += b;
    }
    EXPECT_GT(ready[0], 0);
    EXPECT_GT(ready[1], 0);
}

// Over the eight matches every kind of special move is performed: each scene starts from the
// performance (state 15, entered from play) and hands back to play or to the supporters' cut-in
// (state 0 or 16); a special shot scores, a player takes his fused form, and every match ends. A
// second run of one seed writes the same hash file.
TEST(MatchRun, EightSeedsPlayEveryKindOfMoveThroughItsScene) {
    if (!kNormalBuild) GTEST_SKIP() << "eight whole matches are for the normal build";
    const std::vector<std::string> kinds = {"shoot", "offense", "defense", "keeper", "fusion"};
    std::map<std::string, int> started;
    int goals = 0, fused = 0;
    for (int s = 0; s < 8; s++) {
        const gametest::GameRun& r = seeds().got[size_t(s)];
        ASSERT_EQ(r.status, 0) << "seed " << 100 + s << "\n" << r.out;
        EXPECT_TRUE(plays(r)) << "seed " << 100 + s;
        ASSERT_NE(r.out.find("result: 3 "), std::string::npos) << "seed " << 100 + s;
        const size_t at = r.out.find("match scenes ");
        ASSERT_NE(at, std::string::npos) << r.out;
        int n[10], to0 = 0, to16 = 0, g = 0, f = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at,
                              "match scenes shoot %d-%d offense %d-%d defense %d-%d keeper %d-%d fusion %d-%d to %d-%d "
                              "special_goals %d fused %d",
                              &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &to0, &to16, &g, &f),
                  14);
        int ended = 0;
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(n[2 * k], n[2 * k + 1]) << kinds[size_t(k)] << " scenes started and ended, seed " << 100 + s;
            started[kinds[size_t(k)]] += n[2 * k];
            ended += n[2 * k + 1];
        }
        EXPECT_EQ(to0 + to16, ended) << "seed " << 100 + s;
        goals += g, fused += f;
        // State 0 -> 15 -> the scene -> 0 or 16, line by line.
        std::istringstream in(r.out);
        int state = -1, before = -1;
        for (std::string l; std::getline(in, l);) {
            int v = 0, fr = 0;
            const size_t at_state = l.find("match state ");
            if (at_state != std::string::npos && std::sscanf(l.c_str() + at_state, "match state %d frame %d", &v, &fr) == 2) {
                before = state;
                state = v;
            } else if (l.rfind("match scene start ", 0) == 0) {
                EXPECT_EQ(state, 15) << l << ", seed " << 100 + s;
                EXPECT_TRUE(before == 0 || before == 16) << "state " << before << " before " << l << ", seed " << 100 + s;
            } else if (std::sscanf(l.c_str(), "match scene end kind %*d state %d", &v) == 1) {
                EXPECT_TRUE(v == 0 || v == 16) << l << ", seed " << 100 + s;
            }
        }
    }
    for (const std::string& k : kinds) EXPECT_GT(started[k], 0) << k << " scenes in eight matches";
    EXPECT_GT(goals, 0) << "a goal of a special shot";
    EXPECT_GT(fused, 0) << "a fused form taken";
    const fs::path dir = gametest::freshDir("match_seed_again");
    const gametest::GameRun again = gametest::runGame(dir, "--no-render --frames " + std::to_string(kWhole) +
                                                               " --match 3,4 --seed 100 --state-hash again.hash");
    ASSERT_EQ(again.status, 0) << again.out;
    const std::vector<std::string> first = lines(seeds().hash[0]), second = lines(dir / "again.hash");
    ASSERT_GT(first.size(), 4000u);
    EXPECT_EQ(first, second);
}

// A user on side 0 pages the result screen: it opens at half time and, after the result line, at
// full time; the script's presses answer its pages and the post-match menu, and the run ends. With
// nobody playing there is no result screen.
TEST(MatchRun, WithAUserTheResultScreenShowsAtHalfAndFullTime) {
    if (!kNormalBuild) GTEST_SKIP() << "whole matches are for the normal build";
    const fs::path dir = gametest::freshDir("match_result_screen");
    // A every 40 frames pages the result screens and answers the pop-ups; ready (plus) once on the
    // half-time team setting, which opens at frame 3863 in this match.
    std::string presses;
    for (int f = 300; f < 30000; f += 40) {
        presses += std::to_string(f) + " 0 A\n" + std::to_string(f + 3) + " 0 -\n";
        if (f == 3860) presses += "3880 0 PLUS\n3883 0 -\n";
    }
    std::ofstream(dir / "presses.txt") << presses;
    const gametest::GameRun r = gametest::runGame(
        dir, "--no-render --trace --match 3,4 --seed 7 --match-pad 0:side0 --input " + (dir / "presses.txt").string());
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t half = r.out.find("match result state 12 "), res = r.out.find("result: 3 "),
                 full = r.out.find("match result state 11 ");
    ASSERT_NE(half, std::string::npos) << r.out;
    ASSERT_NE(res, std::string::npos) << r.out;
    ASSERT_NE(full, std::string::npos) << r.out;
    EXPECT_LT(half, res);
    EXPECT_LT(res, full);
    // the half-time split screen waits for the side with a user, the computer's side is ready at once
    const size_t open = r.out.find("team setting two-side open"), decided = r.out.find("team setting two-side decided");
    ASSERT_NE(decided, std::string::npos) << r.out;
    EXPECT_LT(half, open);
    EXPECT_LT(open, decided);
    EXPECT_LT(decided, res);
    const gametest::GameRun cpu = gametest::runGame(dir, "--no-render --trace --match 3,4 --seed 7");
    ASSERT_EQ(cpu.status, 0) << cpu.out;
    EXPECT_NE(cpu.out.find("result: 3 "), std::string::npos);
    EXPECT_EQ(cpu.out.find("match result state"), std::string::npos);
}

// A member change on the half-time split screen: the user's side opens its command list (C), the
// member change (A), drags the first bench player (the pointer, where the command list left it, moved
// with the pad 6 frames down onto his plate, then 9 frames right and 47 up onto player 36) onto a
// starter, leaves both (B, B) and is ready (plus, then A on the question).
// The second half starts with the bench player in the line-up and without the starter he replaced;
// the models of the starter who left go unless a player on the pitch uses them too, so the restart
// finds every model it builds its players from.
// Plays match 3,4 seed 7 with side 0 pressed by `presses` and reads the split screen's exchange at
// half time from the trace (its place in the output in `at`).
gametest::GameRun halftime_run(const fs::path& dir, const std::string& presses, int& side, int& out, int& in,
                               size_t& at) {
    std::ofstream(dir / "presses.txt") << presses;
    gametest::GameRun r = gametest::runGame(dir, "--wide --no-render --trace --match 3,4 --seed 7 --match-pad 0:side0 --input " +
                                                     (dir / "presses.txt").string());
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    at = r.out.find("member change side ");
    if (r.status != 0 || at == std::string::npos ||
        std::sscanf(r.out.c_str() + at, "member change side %d out %d in %d", &side, &out, &in) != 3)
        ADD_FAILURE() << "no exchange on the split screen";
    return r;
}

TEST(MatchRun, AHalfTimeMemberChangeOnTheSplitScreenPlaysTheSecondHalf) {
    if (!kNormalBuild) GTEST_SKIP() << "whole matches are for the normal build";
    const fs::path dir = gametest::freshDir("match_halftime_member");
    std::string presses;
    for (int f = 300; f < 3844; f += 40) presses += std::to_string(f) + " 0 A\n" + std::to_string(f + 3) + " 0 -\n";
    // the setting opens at frame 3863 in this match; each sub-screen and the command list come in and
    // go out with their own animations
    presses += "3915 0 C\n3918 0 -\n4012 0 A\n4015 0 -\n";
    presses += "4147 0 DOWN\n4153 0 -\n4164 0 A\n4167 0 -\n";
    presses += "4168 0 RIGHT\n4177 0 UP\n4224 0 -\n4254 0 A\n4257 0 -\n";
    presses += "4361 0 B\n4364 0 -\n4518 0 B\n4521 0 -\n4675 0 PLUS\n4678 0 -\n";
    for (int f = 4718; f < 30000; f += 40) presses += std::to_string(f) + " 0 A\n" + std::to_string(f + 3) + " 0 -\n";
    int side = -1, out = 0, in = 0;
    size_t at = 0;
    const gametest::GameRun r = halftime_run(dir, presses, side, out, in, at);
    if (HasFailure()) return;
    EXPECT_EQ(side, 0);
    const size_t decided = r.out.find("team setting two-side decided", at);
    ASSERT_NE(decided, std::string::npos);
    const std::string head = "match lineup " + std::to_string(side);
    const size_t line = r.out.find(head, decided);
    ASSERT_NE(line, std::string::npos) << "the second half did not start";
    const std::string lineup = r.out.substr(line, r.out.find('\n', line) - line) + " ";
    EXPECT_NE(lineup.find(" " + std::to_string(in) + ":"), std::string::npos) << lineup;
    EXPECT_EQ(lineup.find(" " + std::to_string(out) + ":"), std::string::npos) << lineup;
    EXPECT_LT(line, r.out.find("result: 3 "));
}

// Every team edit on the half-time split screen: the member change above, then from the command
// list the formation (two down, A; one right, A: the sample side's formation 3 becomes 4), the
// kickers (one down, A; the pointer right onto the penalty role, A; down the member list's left
// column onto the bench player just brought in, A; the pointer back up, B), the key player (two up,
// A; the pointer onto the sample's key player 39, A to lift him, up onto player 41, A to drop the
// role; B), B, ready. The second half starts with the formation, the incoming player the one penalty
// taker and the key role on 41 beside the sample's other key player 43.
TEST(MatchRun, HalfTimeTeamEditsOnTheSplitScreenReachTheSecondHalf) {
    if (!kNormalBuild) GTEST_SKIP() << "whole matches are for the normal build";
    const fs::path dir = gametest::freshDir("match_halftime_team_edit");
    std::string presses;
    for (int f = 300; f < 3844; f += 40) presses += std::to_string(f) + " 0 A\n" + std::to_string(f + 3) + " 0 -\n";
    // the setting opens at frame 3863 in this match; (frame, pad) pairs, "-" lets go
    const std::vector<std::pair<int, const char*>> edits = {
        // member change
        {3915, "C"}, {3918, "-"}, {4012, "A"}, {4015, "-"}, {4147, "DOWN"}, {4153, "-"}, {4164, "A"}, {4167, "-"},
        {4168, "RIGHT"}, {4177, "UP"}, {4224, "-"}, {4254, "A"}, {4257, "-"}, {4361, "B"}, {4364, "-"},
        // formation
        {4518, "DOWN"}, {4520, "-"}, {4596, "DOWN"}, {4598, "-"}, {4674, "A"}, {4676, "-"}, {4832, "RIGHT"},
        {4834, "-"}, {4950, "A"}, {4952, "-"},
        // kickers
        {5108, "DOWN"}, {5110, "-"}, {5186, "A"}, {5188, "-"}, {5384, "RIGHT"}, {5394, "-"}, {5404, "A"}, {5406, "-"},
        {5562, "DOWN"}, {5589, "-"}, {5607, "A"}, {5609, "-"}, {5622, "UP"}, {5638, "-"}, {5662, "B"}, {5664, "-"},
        // key player
        {5780, "UP"}, {5782, "-"}, {5800, "UP"}, {5802, "-"}, {5820, "A"}, {5822, "-"}, {6018, "RIGHT"}, {6028, "-"},
        {6038, "DOWN"}, {6048, "-"}, {6058, "A"}, {6060, "-"}, {6078, "UP"}, {6088, "-"}, {6108, "A"}, {6110, "-"},
        {6206, "B"}, {6208, "-"},
        // the command list left, ready
        {6364, "B"}, {6366, "-"}, {6522, "PLUS"}, {6524, "-"}};
    for (const auto& [f, pad] : edits) presses += std::to_string(f) + " 0 " + pad + "\n";
    for (int f = 6564; f < 30000; f += 40) presses += std::to_string(f) + " 0 A\n" + std::to_string(f + 3) + " 0 -\n";
    int side = -1, out = 0, in = 0;
    size_t at = 0;
    const gametest::GameRun r = halftime_run(dir, presses, side, out, in, at);
    if (HasFailure()) return;
    ASSERT_EQ(side, 0);
    const size_t decided = r.out.find("team setting two-side decided", at);
    ASSERT_NE(decided, std::string::npos);
    const size_t form = r.out.find("match formation 0 ", decided);
    ASSERT_NE(form, std::string::npos) << "the second half did not start";
    EXPECT_EQ(std::atoi(r.out.c_str() + form + std::strlen("match formation 0 ")), 4) << "one step on from formation 3";
    const size_t line = r.out.find("match lineup 0", form);
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(line, r.out.find("result: 3 "));
    const gametest::Lineup l = gametest::readLineup(r.out, line);
    ASSERT_TRUE(l.whole) << r.out.substr(line, r.out.find('\n', line) - line);
    EXPECT_EQ(l.ids.size(), 11u);
    EXPECT_EQ(l.codes.size(), 11u) << "every starter on a code of his own";
    EXPECT_TRUE(l.ids.count(in));
    EXPECT_FALSE(l.ids.count(out));
    EXPECT_EQ(l.takers, std::vector<int>{in}) << "the penalty role moved to the incoming player";
    // the sample side's key players are 39 and 43; 39's role went to 41
    EXPECT_EQ(l.keys, (std::vector<int>{41, 43}));
}

}  // namespace
