// A user's special shot in a headless match: controller 0 plays side 0 from an input script that
// charges toward goal; his player on the ball reaches shoot level 3 and fires the special shot,
// which plays its scene and hands the match back in play or after the move.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "match/matchwaza.h"

namespace {

namespace fs = std::filesystem;

// The match in which the scripted forward, on the ball with his gauges full, charges to level 3
// and fires his shoot move.
constexpr const char* kTeams = "5,4";
constexpr int kSideZeroTeam = 5;

std::string slurp(const fs::path& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The trace's lines in order: states, the user's full charges, moves and scenes.
struct Event {
    enum Kind { STATE, SHOOT3, WAZA, SCENE_ON, SCENE_OFF } kind;
    int frame;
    int a = 0, b = 0, c = 0;  // STATE: state; SHOOT3: user, player, ball; WAZA: user, player, kind
};

// The run's trace and result lines, for failure messages.
std::string trace(const std::string& out) {
    std::string t;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("match ", 0) == 0 || l.rfind("result: ", 0) == 0) t += l + "\n";
    return t;
}

std::vector<Event> events(const std::string& out) {
    std::vector<Event> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        // a file read made on a loader thread meanwhile prints its line without an end
        const size_t at = l.find("match ");
        if (at != std::string::npos) l.erase(0, at);
        int a = 0, b = 0, c = 0, d = 0, f = 0;
        char on[4] = "";
        if (std::sscanf(l.c_str(), "match state %d frame %d", &a, &f) == 2) v.push_back({Event::STATE, f, a});
        else if (std::sscanf(l.c_str(), "match user %d shoot3 player %d frame %d ball %d", &a, &b, &f, &c) == 4)
            v.push_back({Event::SHOOT3, f, a, b, c});
        else if (std::sscanf(l.c_str(), "match waza user %d player %d kind %d move %d frame %d", &a, &b, &c, &d, &f) == 5)
            v.push_back({Event::WAZA, f, a, b, c});
        else if (std::sscanf(l.c_str(), "match scene %3s frame %d", on, &f) == 2)
            v.push_back({std::string(on) == "on" ? Event::SCENE_ON : Event::SCENE_OFF, f});
    }
    return v;
}

TEST(MatchSpecialShot, AScriptedUsersFullChargeFiresHisSpecialShotThroughItsScene) {
    if (!WAZA_TRIGGERS_IN_MATCH) GTEST_SKIP() << "special moves are not triggered in matches yet (WAZA_TRIGGERS_IN_MATCH)";
    const fs::path dir = gametest::freshDir("match_user_shot");
    // The script does not answer the game set, which waits for it: the frame limit ends the run.
    const std::string args = std::string("--no-render --trace --match ") + kTeams +
                             " --match-pad 0:side0 --seed 37 --frames 12000 --input " GAME_SOURCE_DIR
                             "/match/tests/input/user_shot.txt --state-hash ";
    const gametest::GameRun a = gametest::runGame(dir, args + "a.hash");
    ASSERT_EQ(a.status, 0) << trace(a.out);
    EXPECT_NE(a.out.find("result: " + std::to_string(kSideZeroTeam) + " "), std::string::npos) << trace(a.out);

    const std::vector<Event> ev = events(a.out);
    // Controller 0's player reaches level 3 on the ball, then fires his shoot move (kind 0) from
    // play: 0 → 15.
    size_t shot = ev.size();
    int player = -1;
    for (size_t k = 0; k < ev.size() && shot == ev.size(); k++) {
        if (ev[k].kind == Event::SHOOT3 && ev[k].a == 0 && ev[k].c == 1) player = ev[k].b;
        if (ev[k].kind == Event::WAZA && player >= 0 && ev[k].a == 0 && ev[k].b == player && ev[k].c == 0) shot = k;
    }
    ASSERT_GE(player, 0) << "no full charge of controller 0's player on the ball\n" << trace(a.out);
    ASSERT_LT(shot, ev.size()) << "no special shot of his\n" << trace(a.out);
    const int f15 = ev[shot].frame;
    int before = -1;
    for (size_t k = 0; k < shot; k++)
        if (ev[k].kind == Event::STATE && ev[k].frame <= f15 && ev[k].a != 15) before = ev[k].a;
    EXPECT_EQ(before, 0) << "the shot starts from play";
    // Its scene starts once the move is performed; the match comes back in play (0) or after the
    // move (16).
    int scene_on = -1, back = -1, back_frame = -1;
    for (size_t k = shot + 1; k < ev.size() && back < 0; k++) {
        if (ev[k].kind == Event::SCENE_ON && scene_on < 0) scene_on = ev[k].frame;
        if (ev[k].kind == Event::STATE && ev[k].a != 15) back = ev[k].a, back_frame = ev[k].frame;
    }
    ASSERT_GE(back, 0) << "the match stays in the performance\n" << trace(a.out);
    EXPECT_TRUE(back == 0 || back == 16) << "back in state " << back;
    EXPECT_GE(scene_on, f15) << "the special shot plays its scene\n" << trace(a.out);
    EXPECT_LE(scene_on, back_frame) << "before the match comes back";

    // The same script again: the same match, frame for frame.
    const gametest::GameRun b = gametest::runGame(dir, args + "b.hash");
    ASSERT_EQ(b.status, 0) << trace(b.out);
    const std::string ha = slurp(dir / "a.hash"), hb = slurp(dir / "b.hash");
    EXPECT_GT(ha.size(), 1000u);
    EXPECT_EQ(ha, hb);
}

}  // namespace
