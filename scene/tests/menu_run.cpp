// The game from power-on to a match, scripted (scene/tests/boot_script.txt, menu_script.txt, then
// exhibition_script.txt): the title, a new user in slot 0 of the save-slot select, the main menu, the
// exhibition's pairing, team select against the computer, team setting and match rules, the versus
// screen and the kick-off; the file holds the user and the rules, and the next power-on loads it; the same script gives the same file and
// pictures (kept in build/shots/ for a person to look at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <cstring>
#include <sstream>
#include <set>
#include <vector>

#include "app/pad_mem.h"
#include "app/savedata.h"
#include "ui/MenuTpData.h"
#include "app/mchg.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/tests/game_run.h"
#include "match/matchmgr.h"
#include "match/tests/user_play.h"
#include "menu/MenuKizunaResult.h"
#include "platform/host/input.h"
#include "platform/endian.h"
#include "scene/tests/front_testing.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

const char* kSave = "nand/title/00010000/47414d45/data/savedata.bin";
constexpr size_t kSlot0 = 9616;  // the first user record

std::vector<char> bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Save flag `flag` of the first user record (big-endian words from 0x1C).
void setFlag(std::vector<char>& save, int flag) {
    char* word = save.data() + kSlot0 + 0x1C + flag / 32 * 4;
    put_be32(word, get_be32(word) | 1u << (flag % 32));
}
bool flagOf(const std::vector<char>& save, int flag) {
    return (get_be32(save.data() + kSlot0 + 0x1C + flag / 32 * 4) >> (flag % 32) & 1) != 0;
}
// Flag `kind` (0 revealed, 1 seen, 2 scouted) of player `id` in the first user record of a save.
bool playerFlag(const std::vector<char>& save, int id, int kind) { return flagOf(save, id + kind * 416 + 103); }
void setPlayerFlag(std::vector<char>& save, int id, int kind) { setFlag(save, id + kind * 416 + 103); }

// Drawing costs ten times as much under the sanitizer: that build plays the same scripts undrawn and
// leaves the pictures to the normal build.
const bool kDrawn = !gametest::sanitized();

struct Shot {
    int frame;
    const char* name;
};
const Shot kMenuShots[] = {{1790, "select.png"},  {1955, "name.png"},       {2440, "menu.png"},
                           {2840, "pairing.png"}, {3390, "teamselect.png"}, {3490, "teamselect_decide.png"},
                           {4450, "teamsetting.png"}};
const Shot kMatchShots[] = {{4890, "rules_board.png"}, {4990, "rules_start.png"}, {5470, "versus.png"},
                            {5980, "kickoff.png"}};
constexpr int kMenus = 4700;    // to the match rules' opening
constexpr int kKickOff = 6000;  // on to the match's first frames

// A run's arguments with its pictures: only the frames just before each shot are drawn (the pictures
// are those of a run that draws every frame, byte for byte, at a small part of the cost), or none at
// all under the sanitizers.
template <size_t N> std::string shot_args(std::string args, const Shot (&shots)[N]) {
    if (!kDrawn) return args + " --no-render";
    for (const Shot& s : shots) args += " --shot " + std::to_string(s.frame) + ":" + s.name;
    return args + " --draw-shots-only";
}

// A script of scene/tests/ up to frame `end`, where a test's own script takes over.
void script_until(std::ostream& s, const std::string& name, int end) {
    std::ifstream script(GAME_SOURCE_DIR "/scene/tests/" + name);
    for (std::string line; std::getline(script, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame >= end) break;
        s << line << "\n";
    }
}

template <size_t N> gametest::GameRun run(const fs::path& dir, int frames, const Shot (&shots)[N]) {
    {
        std::ofstream s(dir / "script.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/menu_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/exhibition_script.txt").rdbuf();
    }
    return gametest::runGame(dir, shot_args("--wide --trace --frames " + std::to_string(frames) + " --input script.txt", shots));
}

void keep_shots(const fs::path& dir, const Shot* first, const Shot* last) {
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    for (const Shot* s = first; s != last && kDrawn; s++) {
        std::error_code ec;
        fs::copy_file(dir / s->name, shots / (std::string("run_") + s->name), fs::copy_options::overwrite_existing, ec);
    }
}

// The match states a traced run from the menus says, in order.
std::vector<int> match_states(const std::string& out) {
    std::vector<int> s;
    for (size_t at = out.find("match state "); at != std::string::npos; at = out.find("match state ", at + 1)) {
        int state = -1;
        if (std::sscanf(out.c_str() + at, "match state %d", &state) == 1) s.push_back(state);
    }
    return s;
}

TEST(MenuRun, PowerOnThroughANewUserAndTheExhibitionToTheMatchRules) {
    const fs::path dir = gametest::freshDir("scene_menu_run");
    const gametest::GameRun first = run(dir, kMenus, kMenuShots);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(first.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,0)");
    EXPECT_NE(first.out.find("mcb open id=3f0005"), std::string::npos) << "the match rules loaded";
    const std::vector<char> file = bytes(dir / kSave);
    ASSERT_GT(file.size(), kSlot0 + 0x220);
    EXPECT_EQ(get_be32(file.data() + kSlot0), 0x48u) << "slot 0 holds the new user";
    EXPECT_EQ(file[0xC], 0) << "the current slot";
    EXPECT_EQ(std::string(file.data() + kSlot0 + 0x200, 6), "\x82\xED\x82\xED\x82\xED") << "the name entered";

    // the same script in a fresh folder: the same file and pictures
    const fs::path again = gametest::freshDir("scene_menu_run_again");
    ASSERT_EQ(run(again, kMenus, kMenuShots).status, 0);
    EXPECT_EQ(bytes(again / kSave), file);
    for (const Shot& shot : kMenuShots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(again / shot.name)) << shot.name;
    keep_shots(dir, std::begin(kMenuShots), std::end(kMenuShots));
    fs::remove_all(again);

    // the next power-on loads the file with its user
    const gametest::GameRun second = gametest::runGame(
        dir, std::string("--trace --no-render --frames 700 --input '") + GAME_SOURCE_DIR "/scene/tests/boot_script.txt'");
    EXPECT_NE(second.out.find("savetask: loaded\n"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("savetask: slot 0 current\n"), std::string::npos) << second.out;
    fs::remove_all(dir);
}


// The same script on: the match rules (stadium turned, half length shortened, the rules saved), the
// versus screen and the kick-off: the match starts on the stadium chosen with its statistics
// cleared, in state 6, then plays.
TEST(MenuRun, TheMatchRulesAndTheVersusScreenToTheKickOff) {
    const fs::path dir = gametest::freshDir("scene_menu_run_kickoff");
    const gametest::GameRun r = run(dir, kKickOff, kMatchShots);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,0)(2,6)(3,13)");
    EXPECT_NE(r.out.find("match stats cleared 1\n"), std::string::npos) << r.out;
    const std::vector<int> states = match_states(r.out);
    ASSERT_GE(states.size(), 2u) << r.out;
    EXPECT_EQ(states[0], 6);
    EXPECT_EQ(states[1], 0);
    // the exhibition's remembered rules: half-length code 0 (the shortest)
    const std::vector<char> file = bytes(dir / kSave);
    ASSERT_GT(file.size(), kSlot0 + 0x67786);
    EXPECT_EQ(file[kSlot0 + 0x6777A + 2], 0) << "half-length code";
    keep_shots(dir, std::begin(kMatchShots), std::end(kMatchShots));
    fs::remove_all(dir);
}

// Two controllers on two sides: team select hands on past the one-sided team setting (its load-cache
// block never opens) to the match rules and the versus screen.
TEST(MenuRun, TwoControllersOnTwoSidesReachTheVersusScreen) {
    const fs::path dir = gametest::freshDir("scene_menu_run_pair");
    {
        std::ofstream s(dir / "script.txt");
        for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_pair_script.txt"})
            s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
    }
    const gametest::GameRun r =
        gametest::runGame(dir, "--wide --trace --no-render --frames 4600 --input script.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,0)(2,6)");
    EXPECT_NE(r.out.find("mcb open id=3f0018"), std::string::npos) << "team select loaded";
    EXPECT_EQ(r.out.find("mcb open id=3f000c"), std::string::npos) << "the one-sided team setting opened";
    fs::remove_all(dir);
}

// Two controllers on two sides through the whole split-screen road (exhibition_pair_match_script.txt
// after the pair script): the pre-match split screen, the match, the split screen at half time and
// again at the interval before extra time (the match stays 0-0), each decided by both sides; the
// screen opens a second time in the same match with its own sprites and question.
TEST(MenuRun, TwoControllersSetUpOnTheSplitScreenBeforeTheMatchAndAtEachInterval) {
    const fs::path dir = gametest::freshDir("scene_menu_run_pair_match");
    {
        std::ofstream s(dir / "script.txt");
        for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_pair_script.txt", "exhibition_pair_match_script.txt"})
            s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
    }
    const gametest::GameRun r = gametest::runGame(dir, "--wide --trace --no-render --frames 19000 --input script.txt");
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    std::vector<size_t> decided, intervals;
    for (size_t at = r.out.find("team setting two-side decided"); at != std::string::npos;
         at = r.out.find("team setting two-side decided", at + 1))
        decided.push_back(at);
    for (size_t at = r.out.find("match result state 12 "); at != std::string::npos; at = r.out.find("match result state 12 ", at + 1))
        intervals.push_back(at);
    ASSERT_EQ(decided.size(), 3u) << "before the match, at half time, before extra time";
    ASSERT_EQ(intervals.size(), 2u);
    const size_t match = r.out.find("mchg start H:3 L:4");
    ASSERT_NE(match, std::string::npos);
    EXPECT_LT(decided[0], match);
    EXPECT_LT(intervals[0], decided[1]);
    EXPECT_LT(decided[1], intervals[1]);
    EXPECT_LT(intervals[1], decided[2]);
    fs::remove_all(dir);
}

// The same two controllers on to the end of the road (exhibition_pair_end_script.txt after the pair
// scripts): extra time with the split screen between its periods, full time at 0-0 with its result
// screen, the shoot-out won 1-0 by side 0 after its ten kicks, the game set and the post-match menu;
// each of its choices, one run each (side by side), opens its own scene: team setting opens the
// split screen again (both sides still have their users), team select its screen, the main menu
// its own after its question. The normal build keeps pictures of the full-time result, the menu and
// each scene in build/shots/.
TEST(MenuRun, TwoControllersPlayToTheShootOutAndEachPostMatchChoiceOpensItsScene) {
    struct Choice {
        const char* name;
        const char* presses;  // after the menu opens with its cursor on the first choice
        const char* program;  // the program it leads to
        const char* opened;   // a line of that scene's opening, after the change
    };
    const Choice choices[] = {
        {"team_setting", "30019 0 A\n30022 0 -\n", "(2,3)", "team setting two-side open"},
        {"team_select", "30019 0 DOWN\n30022 0 -\n30059 0 A\n30062 0 -\n", "(2,1)", "mcb open id=3f0018"},
        {"main_menu", "30019 0 DOWN\n30022 0 -\n30059 0 DOWN\n30062 0 -\n30099 0 A\n30102 0 -\n30179 0 A\n30182 0 -\n", "(2,7)",
         "mcb open id=3f0007"},
    };
    constexpr size_t N = std::size(choices);
    std::vector<fs::path> dirs;
    for (const Choice& c : choices) dirs.push_back(gametest::freshDir(std::string("scene_menu_run_pair_end_") + c.name));
    gametest::GameRun runs[N];
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < N; i++) {
            {
                std::ofstream s(dirs[i] / "script.txt");
                for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_pair_script.txt", "exhibition_pair_match_script.txt",
                                      "exhibition_pair_end_script.txt"})
                    s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
                s << choices[i].presses;
            }
            std::string args = "--wide --trace --frames 31220 --input script.txt";
            if (kDrawn) {
                args += " --draw-shots-only --shot 30919:scene.png";
                if (i == 1) args += " --shot 26415:fulltime.png --shot 29999:postmatch.png";
            } else {
                args += " --no-render";
            }
            threads.emplace_back([&runs, &dirs, i, args] { runs[i] = gametest::runGame(dirs[i], args); });
        }
        for (std::thread& t : threads) t.join();
    }
    for (size_t i = 0; i < N; i++) {
        const Choice& c = choices[i];
        const std::string& out = runs[i].out;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(runs[i].status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(out)),
                  std::string("(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,0)(2,6)(3,4)(491,4)") + c.program);
        // the split screen before the match and at each of the three intervals; results at the two
        // intervals of play, then at full time
        size_t decided = 0;
        for (size_t at = out.find("team setting two-side decided"); at != std::string::npos; at = out.find("team setting two-side decided", at + 1))
            decided++;
        EXPECT_EQ(decided, 4u);
        std::string results;
        for (size_t at = out.find("match result state "); at != std::string::npos; at = out.find("match result state ", at + 1))
            results += out.substr(at + 19, 2) + " ";
        EXPECT_EQ(results, "12 12 12 11 ");
        const size_t full = out.find("match state 11 ");
        ASSERT_NE(full, std::string::npos);
        EXPECT_NE(out.find(" goals 0-0 ", full), std::string::npos) << out.substr(full, 60);
        // the shoot-out's last kick: ten kicks, 1-0
        const size_t last = std::max(out.rfind("pk goal "), out.rfind("pk miss "));
        ASSERT_NE(last, std::string::npos) << "no shoot-out";
        int kicks = 0, side = 0, g0 = -1, g1 = -1;
        ASSERT_EQ(std::sscanf(out.c_str() + last + 8, "%d %d %d %d", &kicks, &side, &g0, &g1), 4);
        EXPECT_EQ(kicks, 10);
        EXPECT_EQ(g0, 1);
        EXPECT_EQ(g1, 0);
        // the chosen scene opens after the change
        const size_t change = out.rfind("--- mchg start");
        EXPECT_NE(out.find(c.opened, change), std::string::npos) << out.substr(change, 400);
        if (kDrawn) {
            const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
            fs::create_directories(shots);
            std::error_code ec;
            for (const char* f : {"scene.png", "fulltime.png", "postmatch.png"}) {
                if (!fs::exists(dirs[i] / f)) continue;
                const std::string name = std::string(f) == "scene.png" ? std::string("run_after_") + c.name + ".png" : std::string("run_") + f;
                fs::copy_file(dirs[i] / f, shots / name, fs::copy_options::overwrite_existing, ec);
            }
        }
        fs::remove_all(dirs[i]);
    }
}

// A member change on the hub before an exhibition match (exhibition_member_script.txt): the bench
// player brought in starts the match and the starter he replaced does not.
TEST(MenuRun, AMemberChangeOnTheHubShowsInTheMatchLineup) {
    const fs::path dir = gametest::freshDir("scene_menu_run_member");
    {
        std::ofstream s(dir / "script.txt");
        for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_member_script.txt"})
            s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
    }
    const gametest::GameRun r = gametest::runGame(dir, "--wide --trace --no-render --frames 6600 --input script.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("member change side ");
    ASSERT_NE(at, std::string::npos) << "no exchange on the hub";
    int side = -1, out = 0, in = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "member change side %d out %d in %d", &side, &out, &in), 3);
    const std::string head = "match lineup " + std::to_string(side);
    const size_t line = r.out.find(head, at);
    ASSERT_NE(line, std::string::npos) << "the match did not start";
    const std::string lineup = r.out.substr(line, r.out.find('\n', line) - line) + " ";
    EXPECT_NE(lineup.find(" " + std::to_string(in) + ":"), std::string::npos) << lineup;
    EXPECT_EQ(lineup.find(" " + std::to_string(out) + ":"), std::string::npos) << lineup;
    fs::remove_all(dir);
}

// The team edited on the hub before an exhibition (exhibition_team_edit_script.txt): a member change,
// the second formation, the penalty role to the bench player brought in, the sample's first key
// player's role dropped on another starter; the match starts with all of it: the formation, eleven
// starters on eleven codes, the incoming player the one penalty taker, the key role moved.
TEST(MenuRun, TeamEditsOnTheHubReachTheMatch) {
    const fs::path dir = gametest::freshDir("scene_menu_run_team_edit");
    {
        std::ofstream s(dir / "script.txt");
        for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_team_edit_script.txt"})
            s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
    }
    const gametest::GameRun r = gametest::runGame(dir, "--wide --trace --no-render --frames 8400 --input script.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("member change side ");
    ASSERT_NE(at, std::string::npos) << "no exchange on the hub";
    int side = -1, out = 0, in = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "member change side %d out %d in %d", &side, &out, &in), 3);
    const size_t form = r.out.find("match formation " + std::to_string(side) + " ", at);
    ASSERT_NE(form, std::string::npos) << "the match did not start";
    int formSide = -1, formation = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + form, "match formation %d %d", &formSide, &formation), 2);
    EXPECT_EQ(formation, 2) << "the list's second formation";
    const size_t line = r.out.find("match lineup " + std::to_string(side), form);
    ASSERT_NE(line, std::string::npos);
    const gametest::Lineup l = gametest::readLineup(r.out, line);
    ASSERT_TRUE(l.whole) << r.out.substr(line, r.out.find('\n', line) - line);
    EXPECT_EQ(l.ids.size(), 11u);
    EXPECT_EQ(l.codes.size(), 11u) << "every starter on a code of his own";
    EXPECT_TRUE(l.ids.count(in));
    EXPECT_FALSE(l.ids.count(out));
    EXPECT_EQ(l.takers, std::vector<int>{in}) << "the penalty role moved to the incoming player";
    // the sample's key players are 7 and 11; 7's role went to 6
    EXPECT_EQ(l.keys, (std::vector<int>{6, 11}));
    fs::remove_all(dir);
}

// The exhibition road played through (exhibition_match_script.txt after the versus screen): the
// match with its result screen at half time and at full time, the game set, and the post-match
// menu's "team select" back to the team select, with goal replays after the goals; the same script
// leaves the same save file.
TEST(MenuRun, TheExhibitionMatchShowsItsResultsAndGoesBackToTeamSelect) {
    auto play = [](const fs::path& dir) {
        {
            std::ofstream s(dir / "script.txt");
            for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_script.txt", "exhibition_match_script.txt"})
                s << std::ifstream(std::string(GAME_SOURCE_DIR "/scene/tests/") + f).rdbuf();
        }
        return gametest::runGame(dir, "--wide --trace --no-render --frames 35000 --input script.txt");
    };
    // The second play, whose save file must be the same, runs beside the first.
    const fs::path dir = gametest::freshDir("scene_menu_run_match");
    const fs::path again = gametest::freshDir("scene_menu_run_match_again");
    gametest::GameRun second;
    std::thread other([&] { second = play(again); });
    const gametest::GameRun r = play(dir);
    other.join();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,0)(2,6)(3,13)(2,1)");
    const size_t half = r.out.find("match result state 12"), full = r.out.find("match result state 11");
    EXPECT_NE(half, std::string::npos) << "the half-time result screen";
    EXPECT_NE(full, std::string::npos) << "the full-time result screen";
    EXPECT_LT(half, full);
    // The rules' goal replay follows the goals (the script's presses cancel them); each gives back the
    // players, animations, ball and camera it found.
    EXPECT_NE(r.out.find("match replay on"), std::string::npos) << "a goal replay";
    EXPECT_NE(r.out.find("match replay restored 1"), std::string::npos);
    EXPECT_EQ(r.out.find("match replay restored 0"), std::string::npos);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(bytes(again / kSave), bytes(dir / kSave));
    fs::remove_all(dir);
    fs::remove_all(again);
}

// The same road with the presses that would cancel a replay left out, replay after replay: each
// replay runs to its end and gives back the match it found; a special move its ring holds plays its
// scene at normal speed to the scene's end.
TEST(MenuRun, GoalReplaysLeftAloneRunToTheirEndAndGiveTheMatchBack) {
    std::vector<std::string> lines;
    {
        for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_script.txt", "exhibition_match_script.txt"}) {
            std::ifstream in(std::string(GAME_SOURCE_DIR "/scene/tests/") + f);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
    }
    // The number after each place the key is found.
    auto numbers_after = [](const std::string& out, const std::string& key) {
        std::vector<int> v;
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) v.push_back(std::atoi(out.c_str() + at + key.size()));
        return v;
    };
    const fs::path dir = gametest::freshDir("scene_menu_run_replay_waza");
    // A replay left alone: its cancelling presses are left out and the later presses come as much
    // later as the replay now lasts longer (the half-time setting's presses meet their screens).
    struct Cut {
        int from, to;  // the script's frames of the cancelled replay
        int longer;    // how much longer it lasts played to its end
    };
    std::vector<Cut> cuts;
    auto later = [&](int f) {
        int d = 0;
        for (const Cut& c : cuts) d += f >= c.to ? c.longer : 0;
        return d;
    };
    gametest::GameRun r;
    int whole = 0;
    for (int round = 0; round < 6; round++) {
        {
            std::ofstream s(dir / "script.txt");
            for (const std::string& l : lines) {
                if (l.empty() || l[0] == '#') continue;
                const int f = std::atoi(l.c_str());
                bool drop = false;
                for (const Cut& c : cuts) drop = drop || (f >= c.from - 13 && f <= c.to);
                if (!drop) s << f + later(f) << l.substr(l.find(' ')) << '\n';
            }
        }
        fs::remove_all(dir / "nand");
        // The rounds before the last read up to the replay they learn about (the one left alone last
        // round, else the first still cancelled): the game ends once its off line is printed. The
        // last round plays the whole road.
        const size_t needed = cuts.size() + (cuts.empty() || cuts.back().longer != 800 ? 1 : 0);
        const std::string key = "match replay off";
        auto enough = [&, seen = size_t(0), offs = size_t(0)](const std::string& out) mutable {
            for (size_t at; (at = out.find(key, seen)) != std::string::npos; seen = at + 1, offs++) {
                if (out.find('\n', at) == std::string::npos) {
                    seen = at;
                    return false;
                }
            }
            seen = std::max(seen, out.size() - std::min(out.size(), key.size()));
            return offs >= needed;
        };
        const std::string args = "--wide --trace --no-render --frames 40000 --input script.txt";
        r = round < 5 ? gametest::runGameUntil(dir, args, enough) : gametest::runGame(dir, args);
        ASSERT_TRUE(r.stopped || r.status == 0) << r.status << "\n" << r.out;
        EXPECT_EQ(r.out.find("match replay restored 0"), std::string::npos);
        size_t at = r.out.find("match replay on");
        for (size_t n = 0; at != std::string::npos; n++, at = r.out.find("match replay on", at + 1)) {
            const size_t off = r.out.find("match replay off", at);
            ASSERT_NE(off, std::string::npos);
            const int on_at = std::atoi(r.out.c_str() + r.out.find("global ", at) + 7);
            const int off_at = std::atoi(r.out.c_str() + r.out.find("global ", off) + 7);
            if (n == cuts.size()) {
                // A replay still cancelled: next round leaves it alone, as long as it may last.
                const int from = on_at - later(on_at);
                cuts.push_back({from, from + off_at - on_at, 800});
                break;
            }
            if (cuts[n].longer == 800) {
                // Its length played whole is known now.
                cuts[n].longer = off_at - on_at - (cuts[n].to - cuts[n].from);
                break;
            }
            const std::string replay = r.out.substr(at, off - at);
            if (round == 5) whole++;
            const size_t restored = r.out.rfind("match replay restored", off);
            ASSERT_TRUE(restored != std::string::npos && restored > at);
            EXPECT_EQ(r.out.compare(restored, 23, "match replay restored 1"), 0) << r.out.substr(restored, 60);
            if (replay.find("--- replay waza ") == std::string::npos) continue;
            EXPECT_NE(replay.find("WAZStart move="), std::string::npos) << replay;
            // Every move's scene starts and ends at the normal speed, then the replay goes on.
            const std::vector<int> speeds = numbers_after(replay, " speed ");
            for (int v : speeds) EXPECT_EQ(v, 128) << replay;
            EXPECT_EQ(numbers_after(replay, "--- replay waza end").size() * 2, speeds.size()) << "each scene ends by itself";
        }
    }
    EXPECT_GE(whole, 2) << "replays played whole";
    fs::remove_all(dir);
}

// The boot and menu scripts up to the main menu (the menu script before the exhibition's choice).
void to_main_menu(std::ofstream& s) {
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    std::ifstream menu(GAME_SOURCE_DIR "/scene/tests/menu_script.txt");
    for (std::string line; std::getline(menu, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame >= 2450) continue;  // the exhibition's choice
        s << line << "\n";
    }
}

// The main menu's mini-game row (minigame_script.txt in place of the menu script's exhibition
// choice): mode select's free play, team select's first team, the character select's two picks (the
// second the computer's), the game select's three triathlon picks (the first game 3) and the game's
// program (5, 3), whose opening runs on; undrawn, the pictures are the screens' own tests'.
TEST(MenuRun, TheMiniGameRowThroughModeAndTeamSelectToAGame) {
    const fs::path dir = gametest::freshDir("scene_menu_run_minigame");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/minigame_script.txt").rdbuf();
    }
    const gametest::GameRun r = gametest::runGame(dir, "--wide --trace --no-render --frames 5010 --input script.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,11)(5,3)");
    const size_t mode = r.out.find("mcb open id=3f001a"), team = r.out.find("mcb open id=3f0018"),
                 chara = r.out.find("mcb open id=3f001b"), game = r.out.find("mcb open id=3f001f");
    EXPECT_NE(mode, std::string::npos) << "mode select loaded";
    EXPECT_NE(team, std::string::npos) << "team select loaded";
    EXPECT_NE(game, std::string::npos) << "game select loaded";
    EXPECT_LT(mode, team);
    EXPECT_LT(team, chara);
    EXPECT_LT(chara, game);
    EXPECT_NE(r.out.find("threadExec mcb"), std::string::npos) << "the picks' models loaded on the select's thread";
    fs::remove_all(dir);
}

// A mini-game run from the main menu (`script` writes what follows it) played twice: the first
// run's folder and output; the second run's program log and pictures are checked alike.
struct Twice {
    fs::path dir, again;
    gametest::GameRun run;
};
template <size_t N, class Script> Twice play_twice(const std::string& name, int frames, const Shot (&shots)[N], Script script) {
    const auto play = [&](const std::string& folder) {
        const fs::path dir = gametest::freshDir(folder);
        {
            std::ofstream s(dir / "script.txt");
            to_main_menu(s);
            script(s);
        }
        const std::string args = "--wide --trace --frames " + std::to_string(frames) + " --input script.txt";
        return std::make_pair(dir, gametest::runGame(dir, shot_args(args, shots)));
    };
    const auto [dir, r] = play(name);
    const auto [again, second] = play(name + "_again");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(fronttest::programLogOfTrace(second.out), fronttest::programLogOfTrace(r.out));
    for (const Shot& shot : shots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(again / shot.name)) << shot.name;
    return {dir, again, r};
}

// The mini-game row in single-game mode (minigame_single_script.txt in place of the menu script's
// exhibition choice): mode select's two pages, team select, the character select's plate 3 and the
// computer's plate 5, then the game select: C opens the how-to-play window and B closes it; the
// shown game (the caravan pull, program (5, 0)) is started and pulled to a score the sample table
// takes in fourth place; "change game" on the results menu brings the select back, whose ranking
// view shows the new entry marked; B leaves it, and B leaves the select for the character select,
// the picks standing. Twice alike; pictures of the window, the results menu, the ranking view, the
// select after it and the character select.
TEST(MenuRun, TheSingleGameSelectPlaysAGameAndShowsItsEntryInTheRankingView) {
    const Shot shots[] = {{4380, "mg_howtoplay.png"},      {6250, "mg_results_menu.png"}, {7010, "mg_ranking.png"},
                          {7250, "mg_after_ranking.png"}, {7840, "mg_back_to_characters.png"}};
    const auto [dir, again, r] = play_twice("scene_menu_run_minigame_single", 7850, shots, [](std::ostream& s) {
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/minigame_single_script.txt").rdbuf();
    });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,11)(5,0)(2,13)")
        << "the game, then the game select again by the results menu's change";
    const size_t chara = r.out.find("mcb open id=3f001b"), game = r.out.find("mcb open id=3f001f");
    ASSERT_NE(chara, std::string::npos);
    ASSERT_NE(game, std::string::npos) << "game select loaded";
    EXPECT_LT(chara, game);
    EXPECT_NE(r.out.find("idx=0363", game), std::string::npos) << "the embedded records screen's title texture loaded";
    const size_t back = r.out.rfind("mcb open id=3f001f");
    EXPECT_NE(r.out.find("mcb open id=3f001b", back), std::string::npos) << "back in the character select";
    if (kDrawn) EXPECT_NE(bytes(dir / "mg_ranking.png"), bytes(dir / "mg_after_ranking.png")) << "the ranking view was shown";
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {dir, again}) fs::remove_all(d);
}

// The single game select's rubber-belt shot (list position 4) and the way back (the single script to
// its game select, then minigame_round_script.txt): its how-to-play window opened and closed, the game
// played to its clock with dashes and kicks, the result, "change game", the ranking view of that game
// with the run's entry marked, then back through character, team and mode select to the main menu,
// and the mini-game row again for a triathlon pick of list positions 3, 4 and 5 whose first game
// starts. Twice alike; pictures of each screen.
TEST(MenuRun, TheRubberBeltShotFromTheSingleSelectIntoItsRankingAndBackToTheMainMenuForATriathlon) {
    const Shot shots[] = {{4380, "round_howtoplay.png"}, {5200, "round_game.png"},     {6600, "round_result.png"},
                          {7550, "round_ranking.png"},   {7750, "round_after_ranking.png"}, {10190, "round_main_menu.png"},
                          {10580, "round_mode_select.png"}, {11960, "round_triathlon_picks.png"}};
    const auto [dir, again, r] = play_twice("scene_menu_run_minigame_round", 12300, shots, [](std::ostream& s) {
        script_until(s, "minigame_single_script.txt", 4150);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/minigame_round_script.txt").rdbuf();
    });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,11)(5,4)(2,13)(2,7)(2,11)(5,3)")
        << "the rubber-belt shot, the game select again, the main menu, then the triathlon's first game";
    // The results saved the run's entry into the game's table of one player with the computer
    // (records of 16 bytes from 0x67800, game by game, four classes of five), with its new-entry
    // mark (flag 3391 + 20 game + 5 class + row), which the ranking view shows; the sample entries
    // have no participants.
    {
        constexpr int kGame = 4;
        const std::vector<char> file = bytes(dir / kSave);
        ASSERT_GT(file.size(), kSlot0 + 0x67800 + 16 * 20 * 9);
        EXPECT_EQ(u8(file[kSlot0 + 0x6776B]), kGame) << "the last training game";
        int entered = -1;
        for (int row = 0; row < 5; row++) {
            const char* e = file.data() + kSlot0 + 0x67800 + 16 * (20 * kGame + row);
            if (s16(get_be16(e + 8)) > 0) entered = row;
        }
        ASSERT_GE(entered, 0) << "no entry of the run in the table";
        const char* e = file.data() + kSlot0 + 0x67800 + 16 * (20 * kGame + entered);
        EXPECT_GT(s32(get_be32(e)), 0) << "balls were kicked";
        EXPECT_GT(s16(get_be16(e + 10)), 0) << "the computer's partner";
        for (int row = 0; row < 5; row++) {
            const int flag = 3391 + 20 * kGame + row;
            EXPECT_EQ(flagOf(file, flag), row == entered) << "row " << row;
        }
    }
    const size_t game = r.out.find("mcb open id=3f001f");
    ASSERT_NE(game, std::string::npos) << "game select loaded";
    EXPECT_NE(r.out.find("idx=0363", game), std::string::npos) << "the embedded records screen's title texture loaded";
    const size_t menu = r.out.rfind("mchg start H:2 L:7");
    ASSERT_NE(menu, std::string::npos);
    for (const char* block : {"mcb open id=3f001a", "mcb open id=3f0018", "mcb open id=3f001b", "mcb open id=3f001f"})
        EXPECT_NE(r.out.find(block, menu), std::string::npos) << block << " again after the main menu";
    if (kDrawn) EXPECT_NE(bytes(dir / "round_ranking.png"), bytes(dir / "round_after_ranking.png")) << "the ranking view was shown";
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {dir, again}) fs::remove_all(d);
}

// A new game's first visit of the club room (clubroom_script.txt after the menu script): the main
// menu's club room icon, the first visit's tutorial (2, 25), skipped, and the room (4, 5: the club room in
// summer, a new save's); its first load opens the room's blocks, and the room is drawn.
TEST(MenuRun, ANewGameEntersTheClubRoom) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
    }
    std::string args = "--wide --trace --frames 3172 --input script.txt";
    args += kDrawn ? " --shot 3162:clubroom.png --draw-shots-only" : " --no-render";
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,25)(4,5)");
    for (const char* block : {"mcb open id=50005", "mcb open id=50105", "mcb open id=1c002", "mcb open id=1c00c9"})
        EXPECT_NE(r.out.find(block), std::string::npos) << block;
    const Shot shot = {3162, "clubroom.png"};
    keep_shots(dir, &shot, &shot + 1);
    fs::remove_all(dir);
}

// A new game's first visit with its tutorial played (clubroom_tutorial_name_script.txt after the menu
// script): the camera flight, the guide over the captured room, the team name shortened in the name
// entry, the emblem with that name, the guide's last lines and the room. Pictures of each.
TEST(MenuRun, TheClubRoomTutorialWithATeamNameAndItsEmblem) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_tutorial");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_tutorial_name_script.txt").rdbuf();
    }
    const Shot shots[] = {{2650, "tutorial_flight.png"}, {2880, "tutorial_guide.png"}, {3070, "tutorial_name.png"},
                          {3230, "tutorial_emblem.png"}, {3320, "tutorial_icons.png"}};
    std::string args = shot_args("--wide --trace --frames 3600 --input script.txt", shots);
    // the frames that capture the room behind the guide are drawn too
    if (kDrawn)
        for (int f = 2740; f < 2750; f++) args += " --shot " + std::to_string(f) + ":cap.png";
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,25)(4,5)");
    std::vector<int> steps;
    for (size_t at = r.out.find("tutorial step "); at != std::string::npos; at = r.out.find("tutorial step ", at + 1))
        steps.push_back(std::atoi(r.out.c_str() + at + 14));
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 21}))
        << "played through: the name entry decided, the emblem, no skip";
    EXPECT_NE(r.out.find("mcb open id=2c000"), std::string::npos) << "the guide's block";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

// The room under the pointer (clubroom_pointer_script.txt after the room's entry): the calendar, the
// item box, a player and the coach; the item box's lid sound starts once as the pointer comes and
// its closing sound once as it leaves; the info bar names what the pointer rests on (the
// characters by their short names, traced as the bar takes each text).
TEST(MenuRun, TheClubRoomUnderThePointer) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_pointer");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_pointer_script.txt").rdbuf();
    }
    const Shot shots[] = {{3222, "room_calendar.png"}, {3302, "room_itembox.png"}, {3362, "room_player.png"}, {3940, "room_coach.png"}};
    const std::string args = shot_args("--wide --frames 3950 --input script.txt --sound-log sounds.txt --trace", shots);
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream log(dir / "sounds.txt");
    int open = 0, close = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find(" S SE_0243") != std::string::npos) open++;
        if (line.find(" S SE_0244") != std::string::npos) close++;
    }
    EXPECT_EQ(open, 1) << "once per approach";
    EXPECT_EQ(close, 1);
    // the bar's texts in order: the pointer rests on the member of id 14 from frame 3332 and on the
    // coach (201) from 3909; it passes other members on its ways
    std::vector<std::string> bar;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind("infobar: ", 0) == 0) bar.push_back(line.substr(9));
    const auto at = [&](const char* text) { return std::find(bar.begin(), bar.end(), text); };
    ASSERT_NE(at("Nokren Silrafen"), bar.end()) << r.out;
    EXPECT_LT(at("Nokren Silrafen"), at("Dojunok Torfen"));
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), "Dojunok Torfen") << "the coach's name stays while the pointer rests on him";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

// The free room of a new save's first visit (clubroom_free_script.txt after the room's entry): the
// welcome tutorial, the balloon over an icon, the calendar and a player, the calendar's menu over
// the captured room and back, looking around, focusing and browsing, the riverbed (its first
// visit's program, then its own tutorial) and back to the room's next tutorial, and leaving through
// the return question with a save for the main menu. The pointed objects' balloon sounds, the
// notices' sound and the bar's texts; pictures of each step.
TEST(MenuRun, TheFreeRoomFromIconsToRiverbedAndALeaveWithASave) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_free");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_free_script.txt").rdbuf();
    }
    const Shot shots[] = {{3077, "free_tutorial.png"},      {3207, "free_icons.png"}, {3247, "free_balloon.png"},
                          {3362, "free_calendar_menu.png"}, {3522, "free_focus.png"}, {4373, "free_riverbed_tutorial.png"},
                          {4443, "free_riverbed.png"},      {4743, "free_return_question.png"}};
    std::string args = "--wide --frames 5123 --input script.txt --sound-log sounds.txt --trace";
    if (kDrawn) {
        for (const Shot& s : shots) args += " --shot " + std::to_string(s.frame) + ":" + s.name;
        // the frame that captures the room behind the calendar's menu is drawn too
        for (int f = 3322; f < 3362; f++) args += " --shot " + std::to_string(f) + ":cap.png";
        args += " --draw-shots-only";
    } else {
        args += " --no-render";
    }
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,25)(4,5)(2,26)(4,5)(2,7)")
        << "the room, the riverbed's first visit, the riverbed, the main menu";
    std::ifstream log(dir / "sounds.txt");
    int balloon = 0, notice = 0;
    for (std::string line; std::getline(log, line);) {
        if (line.find(" S SE_0190") != std::string::npos) balloon++;
        if (line.find(" S SE_0277") != std::string::npos) notice++;
    }
    EXPECT_GE(balloon, 3) << "the balloon opens on each pointed object";
    EXPECT_EQ(notice, 3) << "the three tutorials";
    std::vector<std::string> bar;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind("infobar: ", 0) == 0) bar.push_back(line.substr(9));
    EXPECT_FALSE(bar.empty()) << "the pointed players are named";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

// A new save's first visit with its tutorial skipped, then a new season from the calendar
// (clubroom_season_script.txt after the free room's way to the calendar): the room is built again
// for the season without leaving its program.
TEST(MenuRun, ASeasonFromTheCalendarRebuildsTheRoom) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_season");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        script_until(s, "clubroom_free_script.txt", 3372);  // to the calendar's B
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_season_script.txt").rdbuf();
    }
    const Shot shots[] = {{3440, "season_question.png"}, {3700, "season_spring.png"}};
    const std::string args = shot_args("--wide --frames 3710 --input script.txt --trace", shots);
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,25)(4,5)")
        << "the season changes inside the room's program";
    size_t placements = 0;
    for (size_t at = r.out.find("posset["); at != std::string::npos; at = r.out.find("posset[", at + 1)) placements++;
    EXPECT_EQ(placements, 2u) << "the room placed its characters again after the reload";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

// A club saved after its first visit, in DIR's save folder (the free room's first script, then a save).
void save_club_after_first_visit(const fs::path& dir) {
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_save_script.txt").rdbuf();
    }
    ASSERT_EQ(gametest::runGame(dir, "--wide --no-render --frames 3500 --input script.txt").status, 0);
}

// A run in a fresh folder NAME on SETUP's save folder with SAVE's bytes as its save, playing the boot
// script and then the presses of `script`.
std::pair<fs::path, gametest::GameRun> play_on_save_text(const fs::path& setup, const std::vector<char>& save,
                                                         const char* name, const std::string& script, const std::string& args) {
    const fs::path dir = gametest::freshDir(name);
    fs::copy(setup / "nand", dir / "nand", fs::copy_options::recursive);
    std::ofstream(dir / kSave, std::ios::binary | std::ios::trunc).write(save.data(), std::streamsize(save.size()));
    {
        std::ofstream s(dir / "script.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf() << script;
    }
    return {dir, gametest::runGame(dir, args)};
}
// The same with SCRIPT a file under scene/tests/.
std::pair<fs::path, gametest::GameRun> play_on_save(const fs::path& setup, const std::vector<char>& save,
                                                    const char* name, const char* script, const std::string& args) {
    std::ifstream in(std::string(GAME_SOURCE_DIR "/scene/tests/") + script);
    return play_on_save_text(setup, save, name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, args);
}

// The team menus from the room (clubroom_team_script.txt on a club saved after its first visit,
// with one club player beyond its members: the flags a scouted player carries, seen, met and owned):
// the team icon opens the hub; the organisation puts that player into slot 15 and swaps slots 15
// and 14; the companions sorted by kick open a status; the export writes a checked record to the
// remote's memory (a file under the save root) holding the new order; a player picked in the room
// is posed with his status, turned, zoomed and heard. Twice alike; pictures of each step.
TEST(MenuRun, TheTeamMenusFromTheRoomOrganiseListExportAndPoseAPlayer) {
    constexpr int kScouted = 20;
    const fs::path setup = gametest::freshDir("scene_menu_run_team_setup");
    ASSERT_NO_FATAL_FAILURE(save_club_after_first_visit(setup));
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0x63F5C + 16 + 20 * 16);
    for (int kind = 0; kind < 3; kind++) setPlayerFlag(save, kScouted, kind);
    const Shot shots[] = {{2790, "team_top.png"},        {3150, "team_organize_list.png"}, {3390, "team_organize_swapped.png"},
                          {3635, "team_companions.png"}, {3690, "team_companions_kick.png"}, {3890, "team_list_status.png"},
                          {4440, "team_export.png"},     {4890, "team_posed.png"},          {4990, "team_posed_turned.png"}};
    const auto play = [&](const char* name) {
        return play_on_save(setup, save, name, "clubroom_team_script.txt",
                            shot_args("--wide --trace --frames 5060 --input script.txt --sound-log sounds.txt", shots));
    };
    const auto [dir, r] = play("scene_menu_run_team");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos);
    EXPECT_NE(r.out.find("mcb open id=50504"), std::string::npos) << "the hub's block: the team icon was picked";
    EXPECT_NE(r.out.find("mcb open id=50508"), std::string::npos) << "the status's block";
    // the export: a checked record whose team has the scouted player in slot 14, slot 15's member in 15
    const std::vector<char> remote = bytes(dir / "nand/wiiremote-memory/remote0.bin");
    const SAVEDATA_RIM* rec = nullptr;
    for (size_t at = 0; at + sizeof(SAVEDATA_RIM) <= remote.size() && rec == nullptr; at += 4)
        if (PADMEM_IsValid(reinterpret_cast<const SAVEDATA_RIM*>(remote.data() + at), true))
            rec = reinterpret_cast<const SAVEDATA_RIM*>(remote.data() + at);
    ASSERT_NE(rec, nullptr) << "a checked team record on the remote";
    const u8* entries = reinterpret_cast<const u8*>(rec) + 48;
    EXPECT_EQ(get_be32(entries + 20 * 14), u32(kScouted)) << "put into 15, then swapped into 14";
    EXPECT_EQ(get_be32(entries + 20 * 15), 15u) << "slot 14's member";
    // the posed player's line
    std::ifstream log(dir / "sounds.txt");
    int lines = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(" S VCE_") != std::string::npos) lines++;
    EXPECT_GE(lines, 1) << "a line played";
    std::vector<std::string> bar;
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind("infobar: ", 0) == 0) bar.push_back(line.substr(9));
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), "Hallu Berralo") << "the player the pointer rests on";
    // the same script again: the same record and pictures
    const auto [again, second] = play("scene_menu_run_team_again");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(bytes(again / "nand/wiiremote-memory/remote0.bin"), remote);
    for (const Shot& shot : shots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(again / shot.name)) << shot.name;
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir, again}) fs::remove_all(d);
}

// The team customisation from the hub (clubroom_custom_script.txt after the team script's way in, on
// a club saved after its first visit that owns one more team's uniform): the team renamed, two
// members' numbers swapped, the team uniform played away, the other team's emblem chosen; B leaves
// each screen, the menu and the hub (clubroom_outfit_script.txt): a player picked in the room, his
// outfit from his status in the keeper version, then given to all. Pictures of each screen and of
// the room afterwards.
TEST(MenuRun, TheTeamCustomisationRenamesSwapsNumbersPlaysAwayAndChangesTheEmblem) {
    const fs::path setup = gametest::freshDir("scene_menu_run_custom_setup");
    ASSERT_NO_FATAL_FAILURE(save_club_after_first_visit(setup));
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0x6776A);
    // the emblem beside the saved one in the grid, its team's uniform owned (the flag its setter sets)
    MENU_TP_DATA::Initialize();
    const int saved = s16(get_be16(save.data() + kSlot0 + 0x67768));
    int at = -1;
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++)
        if (MENU_TP_DATA::GetEmblemData(i)->emblem == saved) at = i;
    const int next = at >= 0 && at % 4 < 3 ? at + 1 : (at > 0 ? at - 1 : 1);
    const int team = MENU_TP_DATA::GetEmblemData(next)->emblem;
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    Savedata_SetUniformFlagFromTeamID(team, 2, true);
    for (size_t w = 0; w < std::size(g_Savedata_Usr.flags); w++)
        if (const u32 bits = g_Savedata_Usr.flags[w].get()) {
            char* word = save.data() + kSlot0 + 0x1C + 4 * w;
            put_be32(word, get_be32(word) | bits);
        }
    const fs::path dir = gametest::freshDir("scene_menu_run_custom");
    fs::copy(setup / "nand", dir / "nand", fs::copy_options::recursive);
    std::ofstream(dir / kSave, std::ios::binary | std::ios::trunc).write(save.data(), std::streamsize(save.size()));
    {
        std::ofstream s(dir / "script.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
        std::ifstream team(GAME_SOURCE_DIR "/scene/tests/clubroom_team_script.txt");
        for (std::string line; std::getline(team, line) && line.rfind("# the hub", 0) != 0;) s << line << "\n";
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_custom_script.txt").rdbuf();
        s << "4200 0 " << (next > at ? "RIGHT" : "LEFT") << "\n4202 0 -\n4230 0 A\n4232 0 -\n";
        for (int f : {4400, 4460, 4520}) s << f << " 0 B\n" << f + 2 << " 0 -\n";
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_outfit_script.txt").rdbuf();
    }
    const Shot shots[] = {{2950, "custom_menu.png"},    {3045, "custom_name.png"},   {3330, "custom_numbers.png"},
                          {3480, "custom_swap.png"},    {3540, "custom_dial.png"},   {3930, "custom_uniform.png"},
                          {4280, "custom_emblem.png"},  {4380, "custom_back.png"},   {4690, "custom_room.png"},
                          {5070, "outfit_list.png"},    {5150, "outfit_keeper.png"}, {5330, "outfit_all.png"},
                          {5690, "outfit_room.png"}};
    const gametest::GameRun r =
        gametest::runGame(dir, shot_args("--wide --trace --frames 5700 --input script.txt", shots));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("mcb open id=3f000f"), std::string::npos) << "the customisation loaded the team's textures";
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir}) fs::remove_all(d);
}

// A script's presses with a player's presses merged in: from frame `from` to `to`, every `step` frames
// the next of `buttons` in turn (a frame the script presses itself is left to the script).
std::string with_play(const std::string& script, int from, int to, int step, const std::vector<std::string>& buttons) {
    std::vector<std::pair<int, std::string>> lines;
    std::set<int> own;
    std::ifstream in(std::string(GAME_SOURCE_DIR "/scene/tests/") + script);
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) != 1) continue;
        lines.emplace_back(frame, line);
        own.insert(frame);
    }
    for (int f = from, i = 0; f < to; f += step, i++) {
        if (own.count(f)) continue;
        lines.emplace_back(f, std::to_string(f) + " 0 " + buttons[size_t(i) % buttons.size()]);
        lines.emplace_back(f + 2, std::to_string(f + 2) + " 0 -");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& l : lines) out += l.second + "\n";
    return out;
}

// A friendly match from the riverbed's board (clubroom_match_script.txt on a club saved after its
// first visit, with opponent 14 open and a medal item): the board, the first opponent at level 0, the
// room left for the match, the match played through both halves (the player shoots and passes; the
// half-time team setting made ready), the growth results and the room again, where the board tells
// the result and its cursor moves right and back; the room is left with a save. The file holds the
// match: the opponent's games and its win or loss counted, the medal grade of the result, record 0
// taken by the board's visit, a match for every member listed, the club's goals on their scorers.
// Two plays side by side leave the same file; pictures of the board, the level select and the
// result's line.
TEST(MenuRun, AFriendlyMatchFromTheRiverbedsBoardWritesItsResultIntoTheSave) {
    constexpr int kTeam = 14;
    const fs::path setup = gametest::freshDir("scene_menu_run_friendly_setup");
    ASSERT_NO_FATAL_FAILURE(save_club_after_first_visit(setup));
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0xAD74 + 60 * 412);
    // opponent 14 open and announced; the board's greeting (1969) and its level select's (1975)
    // given before; the riverbed's first visit (3278) done; one medal item
    for (int f : {kTeam, kTeam + 1975, 1969, 1975, 3278}) setFlag(save, f);
    save[kSlot0 + 0x1E0 + 25] = 1;
    const Shot shots[] = {{3490, "friendly_board.png"}, {3700, "friendly_level.png"}, {24200, "friendly_result_line.png"}};
    const std::string script = with_play("clubroom_match_script.txt", 5200, 23700, 15, {"B", "A", "B"});
    const auto play = [&](const char* name) {
        return play_on_save_text(setup, save, name, script, shot_args("--wide --trace --frames 25600 --input script.txt", shots));
    };
    std::pair<fs::path, gametest::GameRun> second;
    std::thread other([&] { second = play("scene_menu_run_friendly_again"); });
    const auto [dir, r] = play("scene_menu_run_friendly");
    other.join();
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(4,5)(2,27)(2,6)(3,10)(2,24)(4,5)(2,7)")
        << "the room, the hub, the versus screen, the match, the growth results, the room, the main menu";
    // both halves played, then the full-time result
    const size_t full = r.out.find("match state 11 ");
    ASSERT_NE(full, std::string::npos) << "the match did not reach full time";
    EXPECT_NE(r.out.find("team setting two-side decided"), std::string::npos) << "the half-time team setting";
    int a = -1, b = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(" goals ", full), " goals %d-%d", &a, &b), 2);
    // back in the room the board's visit tells the result
    const size_t back = r.out.rfind("mchg start H:4 L:5");
    ASSERT_NE(back, std::string::npos);
    const size_t line = r.out.find("match board comment ", back);
    ASSERT_NE(line, std::string::npos) << "the board did not open after the match";
    const std::string said = r.out.substr(line + 20, r.out.find('\n', line) - line - 20);
    // then its cursor goes right onto an opponent not open and back
    const size_t refused = r.out.find("match board comment SELNG", line);
    ASSERT_NE(refused, std::string::npos) << "the cursor did not move";
    EXPECT_NE(r.out.find("match board comment SEL13", refused), std::string::npos);

    const std::vector<char> file = bytes(dir / kSave);
    ASSERT_EQ(file.size(), save.size());
    // the match record at 0xACAC: record 0 (position s16, result s16, pending u16, medal flag,
    // level), then per opponent games, wins, losses (s16) and the medal grade
    const char* rec = file.data() + kSlot0 + 0xACAC;
    const char* team = rec + 8 + 8 * (kTeam - 1);
    EXPECT_EQ(s16(get_be16(team)), 1) << "games";
    const int wins = s16(get_be16(team + 2)), losses = s16(get_be16(team + 4));
    EXPECT_EQ(wins + losses, a == b ? 0 : 1);
    EXPECT_EQ(s16(get_be16(rec)), 0) << "the position picked";
    EXPECT_EQ(get_be16(rec + 4), 0u) << "the board's visit took the result";
    EXPECT_EQ(rec[6], 0) << "no better medal";
    EXPECT_EQ(rec[7], 0) << "level 0";
    for (int t = 0; t < 24; t++)
        if (t != kTeam - 1) EXPECT_EQ(std::string(rec + 8 + 8 * t, 8), std::string(8, '\0')) << "opponent " << t + 1;
    // every listed member played a match; the club's goals went to its scorers
    int goals = 0;
    for (int row = 0; row < 16; row++) {
        const int id = s32(get_be32(file.data() + kSlot0 + 0x63F6C + 20 * row));
        ASSERT_GT(id, 0);
        ASSERT_LT(id, 412);
        const char* p = file.data() + kSlot0 + 0xAD74 + 60 * id;
        const char* before = save.data() + kSlot0 + 0xAD74 + 60 * id;
        EXPECT_EQ(s32(get_be32(p + 28)) - s32(get_be32(before + 28)), 1) << "member " << id << "'s matches";
        goals += s32(get_be32(p + 32)) - s32(get_be32(before + 32));
    }
    // the club's goals are one side of the full-time score; the result follows them
    ASSERT_TRUE(goals == a || goals == b) << goals << " of " << a << "-" << b;
    const int theirs = goals == a ? b : a;
    EXPECT_GT(goals, 0) << "the player's shots scored";
    EXPECT_EQ(wins, goals > theirs ? 1 : 0);
    EXPECT_EQ(losses, goals < theirs ? 1 : 0);
    EXPECT_EQ(team[6], wins ? 1 : 0) << "the medal grade: a win at level 0 gives 1, a loss none";
    EXPECT_EQ(said.substr(0, 4), goals > theirs ? "WIN0" : goals < theirs ? "LOSE" : "DRAW") << said;
    ASSERT_EQ(second.second.status, 0);
    EXPECT_EQ(bytes(second.first / kSave), file);
    for (const Shot& shot : shots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(second.first / shot.name)) << shot.name;
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir, second.first}) fs::remove_all(d);
}

// The same friendly match played in the test's process: the script leads from the boot through the
// board (the first opponent at level 0, with the medal item) to the kick-off; the club's side is then
// played as a person plays it (userplay::play) and the rest pressed through (the restarts, the
// half-time team setting, the result pages and the growth results) back into the room. The new club
// wins, and the match record holds the win with the medal grade of a level-0 win and its medal flag.
TEST(MenuRun, AFriendlyMatchPlayedFromTheBoardIsWonAndGivesTheLevelsMedal) {
    constexpr int kTeam = 14;
    const fs::path setup = gametest::freshDir("scene_menu_run_friendly_won_setup");
    ASSERT_NO_FATAL_FAILURE(save_club_after_first_visit(setup));
    std::vector<char> save = bytes(setup / kSave);
    for (int f : {kTeam, kTeam + 1975, 1969, 1975, 3278}) setFlag(save, f);
    save[kSlot0 + 0x1E0 + 25] = 1;
    const fs::path dir = gametest::freshDir("scene_menu_run_friendly_won");
    fs::copy(setup / "nand", dir / "nand", fs::copy_options::recursive);
    std::ofstream(dir / kSave, std::ios::binary | std::ios::trunc).write(save.data(), std::streamsize(save.size()));
    {
        std::ofstream s(dir / "script.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
        std::ifstream in(GAME_SOURCE_DIR "/scene/tests/clubroom_match_script.txt");
        for (std::string line; std::getline(in, line);) {
            int frame = 0;
            if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame >= 5200) break;  // the kick-off
            s << line << '\n';
        }
    }
    std::vector<std::string> args = {"friendly", "--headless", "--wide", "--no-render", "--save", (dir / "nand").string(), "--disc",
                                     std::string(GAME_BINARY_DIR) + "/disc", "--input", (dir / "script.txt").string(), "--frames", "1000000"};
    ASSERT_TRUE(benchboot::boot(args));
    const auto pad = [](float x, float y, const char* press) {
        char text[256];
        const int at = hostFrame() + 1;
        if (press != nullptr)
            std::snprintf(text, sizeof text, "%d 0 %s stick %.2f %.2f\n%d 0 - stick %.2f %.2f\n", at, press, x, y, at + 2, x, y);
        else
            std::snprintf(text, sizeof text, "%d 0 - stick %.2f %.2f\n", at, x, y);
        std::string err;
        ASSERT_TRUE(hostInputLoadScript(text, &err)) << err;
    };
    int f = 0;
    for (; f < 8000 && cur_maph != 3; f++) klvFrame();
    ASSERT_EQ(cur_maph, 3) << "the match (at " << cur_maph << ", " << cur_mapl << ")";
    // the score as the match hands over to the growth results
    static int club = -1, opponent = -1;
    MCHGSet_Observer = [](int maph, int, u8) {
        if (cur_maph == 3 && maph != 3) club = *MM_getGoal(0, true), opponent = *MM_getGoal(1, true);
    };
    const SV_BST_MATCH& m = g_Savedata_Usr.bst_match;
    int at = -1, since = 0, tick = 0;
    bool playing = false, room = false;
    for (f = 0; f < 60000 && !room; f++) {
        if (cur_maph * 1000 + cur_mapl != at) {
            at = cur_maph * 1000 + cur_mapl;
            since = f;
        }
        const bool was = playing;
        playing = userplay::play(f, pad);
        if (was && !playing) pad(0, 0, nullptr);
        if (!playing) userplay::press_through(f, since, tick, pad);
        klvFrame();
        room = cur_maph == 4 && cur_mapl == 5 && m.team[kTeam - 1].games.get() > 0;
    }
    MCHGSet_Observer = nullptr;
    ASSERT_TRUE(room) << "back in the room (at " << cur_maph << ", " << cur_mapl << ")";
    EXPECT_GT(club, opponent) << "the club's goals " << club << ", the opponent's " << opponent;
    const SV_BST_MATCH_TEAM& t = m.team[kTeam - 1];
    EXPECT_EQ(t.games.get(), 1);
    EXPECT_EQ(t.wins.get(), 1);
    EXPECT_EQ(t.losses.get(), 0);
    EXPECT_EQ(t.medal, 1) << "a win at level 0 gives grade 1";
    EXPECT_EQ(m.last.result.get(), 1);
    EXPECT_EQ(m.last.medal_up, 1) << "a better medal than none";
    EXPECT_EQ(m.last.level, 0);
    fs::remove_all(setup);
    fs::remove_all(dir);
}

// A club whose players wear the uniforms of the other teams in the room (outfits of the teams past
// 24 given in the save, some in their away or keeper versions) and whose emblem is one of theirs:
// the room's characters load those kits and the wall the emblem; a picture for a person to look at.
TEST(MenuRun, TheRoomDressesItsPlayersInTheOtherTeamsUniformsAndHangsTheirEmblem) {
    const fs::path setup = gametest::freshDir("scene_menu_run_other_kits_setup");
    ASSERT_NO_FATAL_FAILURE(save_club_after_first_visit(setup));
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0x6776A);
    const int kits[] = {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 41, 42, 43, 44, 58};
    for (int k = 0; k < 16; k++) {
        char* member = save.data() + kSlot0 + 0x63F5C + 16 + 20 * k;
        put_be32(member + 12, u32(kits[k]));
        put_be32(member + 16, (get_be32(member + 16) & ~6u) | (k % 3 == 1 ? 4u : 0u));
    }
    put_be16(save.data() + kSlot0 + 0x67768, 41);
    const Shot shots[] = {{2330, "room_other_kits.png"}};
    const auto [dir, r] = play_on_save(setup, save, "scene_menu_run_other_kits", "clubroom_team_script.txt",
                                       shot_args("--wide --trace --frames 2340 --input script.txt", shots));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos);
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir}) fs::remove_all(d);
}

// A new save's first visit, then the caravan's icon (clubroom_caravan_script.txt after the free
// room's way in): the select loads its block, turns to the second map and is cancelled; the room
// takes its menu back without leaving its program for the caravan.
TEST(MenuRun, TheCaravanSelectFromItsIconAndCancelledBackToTheRoom) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_caravan");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        script_until(s, "clubroom_free_script.txt", 3172);  // to the pointer's way
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_caravan_script.txt").rdbuf();
    }
    const Shot shots[] = {{3360, "caravan_select.png"}, {3480, "caravan_cancelled.png"}};
    const std::string args = shot_args("--wide --frames 3500 --input script.txt --trace", shots);
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(2,25)(4,5)")
        << "cancelled: no change to the caravan";
    const size_t open = r.out.find("mcb open id=50501"), close = r.out.find("mcb close id=50501");
    ASSERT_NE(open, std::string::npos) << "the caravan select's block";
    EXPECT_LT(open, close);
    EXPECT_NE(r.out.find("infobar: ", close), std::string::npos) << "the room's free menu names the icon again";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

// Points spent from the room (clubroom_points_script.txt on a club saved after its first visit, every
// player revealed but one hidden player whose rule the club has met, 5000 points): the scout icon
// announces the hidden player, the first cell's player is bought from his status; the shop sells two
// of its first item; the item box uses its one kind of item (dribble + 9) on the first member, whose
// dribble 35 (cap 55) it lifts into the next rank (an item that lifts no rank is refused); the room
// is left with a save. The file holds the purchases and the use; twice alike; pictures of the notice, the
// status with its price, the grid after the purchase, the shop's buy window and the item box's
// question over the rank preview.
TEST(MenuRun, TheClubScoutsAPlayerBuysItemsWithItsPointsAndUsesOne) {
    constexpr int kHidden = 54, kRuleMet = 53, kPoints = 5000, kItem = 20;
    const fs::path setup = gametest::freshDir("scene_menu_run_points_setup");
    {
        std::ofstream s(setup / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_save_script.txt").rdbuf();
    }
    ASSERT_EQ(gametest::runGame(setup, "--wide --no-render --frames 3500 --input script.txt").status, 0);
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0x1E0 + 28);
    for (int id = 1; id < 412; id++)
        if (id != kHidden) setPlayerFlag(save, id, 0);
    setPlayerFlag(save, kRuleMet, 2);
    put_be32(save.data() + kSlot0 + 0x1DC, kPoints);
    save[kSlot0 + 0x1E0 + kItem] = 2;
    // the first member's dribble (value, cap) at record bytes 14 and 15
    const u32 first = get_be32(save.data() + kSlot0 + 0x63F6C);
    ASSERT_LT(first, 412u);
    save[kSlot0 + 0xAD74 + 60 * first + 14] = 35;
    save[kSlot0 + 0xAD74 + 60 * first + 15] = 55;
    const Shot shots[] = {{2700, "points_scout_notice.png"}, {2840, "points_scout_status.png"},
                          {2960, "points_scout_bought.png"}, {3390, "points_shop_buy.png"},
                          {3480, "points_shop_bought.png"}, {3700, "points_ibox.png"}, {3930, "points_ibox_preview.png"}};
    const auto play = [&](const char* name) {
        return play_on_save(setup, save, name, "clubroom_points_script.txt",
                            shot_args("--wide --trace --frames 4400 --input script.txt --sound-log sounds.txt", shots));
    };
    const auto [dir, r] = play("scene_menu_run_points");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("mcb open id=50507"), std::string::npos) << "the scout's block";
    EXPECT_NE(r.out.find("mcb open id=50500"), std::string::npos) << "the shop's block";
    EXPECT_NE(r.out.find("mcb open id=5050d"), std::string::npos) << "the item box's block";
    std::ifstream log(dir / "sounds.txt");
    int reveal = 0, scouted = 0, sold = 0;
    for (std::string line; std::getline(log, line);) {
        reveal += line.find(" S SE_0276") != std::string::npos;
        scouted += line.find(" S SE_0274") != std::string::npos;
        sold += line.find(" S SE_0237") != std::string::npos;
    }
    EXPECT_EQ(reveal, 0) << "the revealed player's cell lies below the four rows shown: no cell opens";
    EXPECT_EQ(scouted, 1);
    EXPECT_EQ(sold, 1) << "two items paid at once";
    const std::vector<char> file = bytes(dir / kSave);
    ASSERT_EQ(file.size(), save.size());
    EXPECT_TRUE(playerFlag(file, kHidden, 0)) << "revealed";
    std::vector<int> bought;
    for (int id = 1; id < 412; id++)
        if (playerFlag(file, id, 2) && !playerFlag(save, id, 2)) bought.push_back(id);
    ASSERT_EQ(bought.size(), 1u) << "one player scouted";
    // the scouted player's price and two of item 0 at its price are taken from the balance
    const int spent = kPoints - s32(get_be32(file.data() + kSlot0 + 0x1DC));
    EXPECT_GT(spent, 0);
    EXPECT_EQ(file[kSlot0 + 0x1E0], 2) << "two of the first item";
    EXPECT_EQ(file[kSlot0 + 0x1E0 + kItem], 1) << "one piece used";
    EXPECT_EQ(file[kSlot0 + 0xAD74 + 60 * first + 14], 44) << "the first member's dribble 35 + 9";
    // the same script again: the same file and pictures
    const auto [again, second] = play("scene_menu_run_points_again");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(bytes(again / kSave), file);
    for (const Shot& shot : shots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(again / shot.name)) << shot.name;
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir, again}) fs::remove_all(d);
}

// The shop's uniform and the item box's staff roll (clubroom_uniform_script.txt on a club saved
// after its first visit, the uniform's sale flag 2 set, 5000 points, one staff-roll item): the
// shop's eleventh entry, the first uniform, is bought; the item box asks about the staff roll, which
// starts, is cut short with A and leaves for the photo room (the room is left without a save, so the
// purchase shows in its sound and its pictures). Twice alike; pictures of the uniform's buy window,
// the item box's question and the roll.
TEST(MenuRun, TheShopSellsAUniformAndTheItemBoxStartsTheStaffRoll) {
    constexpr int kPoints = 5000, kStaffRoll = 25, kSaleFlag = 2;
    const fs::path setup = gametest::freshDir("scene_menu_run_uniform_setup");
    {
        std::ofstream s(setup / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_save_script.txt").rdbuf();
    }
    ASSERT_EQ(gametest::runGame(setup, "--wide --no-render --frames 3500 --input script.txt").status, 0);
    std::vector<char> save = bytes(setup / kSave);
    ASSERT_GT(save.size(), kSlot0 + 0x1E0 + 32);
    // the flags are big-endian words from 0x1C of the user
    const auto flagByte = [](int f) { return kSlot0 + 0x1C + size_t(f / 32) * 4 + size_t(3 - (f % 32) / 8); };
    save[flagByte(kSaleFlag)] = char(save[flagByte(kSaleFlag)] | (1 << (kSaleFlag % 8)));
    put_be32(save.data() + kSlot0 + 0x1DC, kPoints);
    save[kSlot0 + 0x1E0 + kStaffRoll] = 1;
    const Shot shots[] = {{2820, "uniform_shop_buy.png"}, {3300, "uniform_ibox_staffroll.png"}, {3800, "uniform_staffroll.png"}};
    const auto play = [&](const char* name) {
        return play_on_save(setup, save, name, "clubroom_uniform_script.txt",
                            shot_args("--wide --trace --frames 4300 --input script.txt --sound-log sounds.txt", shots));
    };
    const auto [dir, r] = play("scene_menu_run_uniform");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("mcb open id=50500"), std::string::npos) << "the shop's block";
    EXPECT_NE(r.out.find("mcb open id=5050d"), std::string::npos) << "the item box's block";
    const std::string programs = fronttest::programString(fronttest::programLogOfTrace(r.out));
    const size_t roll = programs.find("(2,8)");
    ASSERT_NE(roll, std::string::npos) << programs;
    EXPECT_NE(programs.find("(2,23)", roll), std::string::npos) << "the roll ends into the photo room: " << programs;
    const auto sold = [](const fs::path& d) {
        std::ifstream log(d / "sounds.txt");
        int n = 0;
        for (std::string line; std::getline(log, line);) n += line.find(" S SE_0237") != std::string::npos;
        return n;
    };
    EXPECT_EQ(sold(dir), 1) << "the uniform on sale under its flag is paid";
    const auto [again, second] = play("scene_menu_run_uniform_again");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(bytes(again / "sounds.txt"), bytes(dir / "sounds.txt"));
    for (const Shot& shot : shots)
        if (kDrawn) EXPECT_EQ(bytes(dir / shot.name), bytes(again / shot.name)) << shot.name;
    keep_shots(dir, std::begin(shots), std::end(shots));
    for (const fs::path& d : {setup, dir, again}) fs::remove_all(d);
}

// A saved user whose room shows its signboard (a first visit played with a save, then the signboard's
// flag set in the file as its start-up event would), the next power-on: the room, the signboard's
// change-room menu, the old room chosen and agreed to (clubroom_room_type_script.txt); the room is
// built again as the old room inside its program.
TEST(MenuRun, TheSignboardChangesTheRoomType) {
    const fs::path dir = gametest::freshDir("scene_menu_run_clubroom_room_type");
    {
        std::ofstream s(dir / "script.txt");
        to_main_menu(s);
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_free_script.txt").rdbuf();
    }
    const gametest::GameRun first = gametest::runGame(dir, "--wide --no-render --frames 5123 --input script.txt");
    ASSERT_EQ(first.status, 0) << first.out;
    {
        // flag 3284: the signboard introduced (the flags are big-endian words from 0x1C of the user)
        constexpr int kFlag = 3284;
        std::vector<char> file = bytes(dir / kSave);
        const size_t at = kSlot0 + 0x1C + (kFlag / 32) * 4 + (3 - (kFlag % 32) / 8);
        ASSERT_GT(file.size(), at);
        file[at] = char(file[at] | (1 << (kFlag % 8)));
        std::ofstream(dir / kSave, std::ios::binary).write(file.data(), std::streamsize(file.size()));
    }
    {
        std::ofstream s(dir / "script.txt");
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
        s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/clubroom_room_type_script.txt").rdbuf();
    }
    const Shot shots[] = {{2335, "room_type_signboard.png"},
                          {2450, "room_type_menu.png"},
                          {2520, "room_type_question.png"},
                          {2890, "room_type_old_room.png"}};
    const std::string args = shot_args("--wide --frames 2900 --input script.txt --trace", shots);
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(r.out)), "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(4,5)")
        << "the room type changes inside the room's program";
    EXPECT_NE(r.out.find("mcb open id=5050c"), std::string::npos) << "the change-room menu's block";
    std::vector<std::string> placements;
    for (size_t at = r.out.find("posset["); at != std::string::npos; at = r.out.find("posset[", at + 1))
        placements.push_back(r.out.substr(at, r.out.find(']', at) - at));
    ASSERT_EQ(placements.size(), 2u) << "the room placed its characters again after the reload";
    EXPECT_NE(placements[0], placements[1]) << "by the other room's placements";
    keep_shots(dir, std::begin(shots), std::end(shots));
    fs::remove_all(dir);
}

}  // namespace
