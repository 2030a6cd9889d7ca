// The match program's controller binding and player flags, and the headless match of the command
// line: refused command lines, and one shared set of short runs for the state hash (the same seed
// writes the same file, another seed another hash, the picture off changes nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chara/pchr.h"
#include "library/tests/game_run.h"
#include "match/MatchSetting.h"
#include "match/match.h"
#include "match/matchmgr.h"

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
    };
    for (const Case& c : cases) {
        const gametest::GameRun run = gametest::runGame(dir, "--no-render " + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_EQ(run.out.find("match state"), std::string::npos) << c.args << ": the match started";
    }
}

// ---- Short matches, shared by the checks below ----

// Console frames: the boot and the change to the match take about 200, the rest are match frames.
// Drawing costs about 30 ms a frame in the normal build and ten times that under the sanitizer, so
// the sanitizer build plays fewer frames and leaves the drawn run to the normal build (`make test`
// compares both builds' hashes of the same match frames: scripts/match-hash).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 400;
constexpr bool kDrawn = false;
#else
constexpr int kFrames = 800;
constexpr bool kDrawn = true;
#endif
constexpr int kFramesDrawn = 500;  // about 300 match frames

std::vector<std::string> lines(const fs::path& f) {
    std::ifstream in(f);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Runs {
    fs::path dir;
    gametest::GameRun seed7, seed7again, seed8, rendered;
    std::vector<std::string> h7, h7again, h8, hRendered;

    Runs() {
        dir = gametest::freshDir("match_runs");
        auto run = [&](const std::string& name, const std::string& args, std::vector<std::string>* hash,
                       int frames = kFrames) {
            const std::string file = (dir / (name + ".hash")).string();
            gametest::GameRun r = gametest::runGame(dir, "--frames " + std::to_string(frames) +
                                                             " --match 1,2 --state-hash " + file + " " + args);
            *hash = lines(file);
            return r;
        };
        seed7 = run("seed7", "--no-render --seed 7 --trace", &h7);
        seed7again = run("seed7again", "--no-render --seed 7", &h7again);
        seed8 = run("seed8", "--no-render --seed 8", &h8);
        if (kDrawn) rendered = run("rendered", "--seed 7", &hRendered, kFramesDrawn);
    }
};

Runs& runs() {
    static Runs r;
    return r;
}

TEST(MatchRun, SetsUpAndPlaysFramesWithAHashLinePerMatchFrame) {
    Runs& r = runs();
    ASSERT_EQ(r.seed7.status, 0) << r.seed7.out;
    // The match program started on the kick-off state and hashed every match frame, numbered from 0.
    EXPECT_NE(r.seed7.out.find("match state 6 frame 0 goals 0-0 teams 0000000000011111111111"), std::string::npos) << r.seed7.out;
    ASSERT_GT(r.h7.size(), 150u);
    for (size_t i = 0; i < r.h7.size(); i++) {
        std::istringstream in(r.h7[i]);
        size_t f = 0;
        std::string h;
        in >> f >> h;
        ASSERT_EQ(f, i) << r.h7[i];
        ASSERT_EQ(h.size(), 16u) << r.h7[i];
        ASSERT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos) << r.h7[i];
    }
}

TEST(MatchRun, OneSeedRepeatsBitForBitAndAnotherChangesTheHash) {
    Runs& r = runs();
    ASSERT_FALSE(r.h7.empty());
    EXPECT_EQ(r.h7, r.h7again);
    ASSERT_EQ(r.h8.size(), r.h7.size());
    EXPECT_NE(r.h8.back(), r.h7.back());
}

TEST(MatchRun, DrawingChangesNoMatchState) {
    if (!kDrawn) GTEST_SKIP() << "the normal build compares the drawn run";
    Runs& r = runs();
    ASSERT_EQ(r.rendered.status, 0) << r.rendered.out;
    const size_t n = r.hRendered.size();
    ASSERT_GT(n, 250u);
    ASSERT_GE(r.h7.size(), n);
    for (size_t i = 0; i < n; i++) ASSERT_EQ(r.h7[i], r.hRendered[i]) << "match frame " << i;
}

}  // namespace
