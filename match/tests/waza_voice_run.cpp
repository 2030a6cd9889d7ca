// Special-move scenes as a listener hears them: the built game plays a computer match headless with
// --sound-log, and every scene of the sample disc's moves that has lines speaks them from its data:
// the numbered lines in order, one at a time, the fusion-trance voice of the fused move, the
// combination row and the line of the alternative pair that the side and half take.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"

namespace {

struct Sound {
    std::string label;
    long start = 0, end = -1;  // output frames; end -1: still sounding when the run ended
};

TEST(WazaVoiceRun, ScenesSpeakTheirLinesFromTheSampleData) {
    const auto dir = gametest::freshDir("waza_voice_run");
    const gametest::GameRun run = gametest::runGame(dir, "--match 3,4 --seed 7 --no-render --sound-log s.txt");
    ASSERT_EQ(run.status, 0) << run.out;

    std::ifstream log(dir / "s.txt");
    std::vector<Sound> sounds;
    std::map<std::string, int> starts;
    for (std::string text; std::getline(log, text);) {
        std::istringstream in(text);
        long at = 0;
        std::string op, label;
        ASSERT_TRUE(in >> at >> op >> label) << text;
        if (label.rfind("WZ", 0) != 0 && label.rfind("CTRANCE_", 0) != 0) continue;
        if (op == "S") {
            sounds.push_back({label, at});
            starts[label]++;
        } else {
            for (auto it = sounds.rbegin(); it != sounds.rend(); ++it)
                if (it->label == label && it->end < 0) {
                    it->end = at;
                    break;
                }
        }
    }
    // Move 235 (player 350, fused with 390): the trance voice, then the numbered lines.
    EXPECT_EQ(starts["CTRANCE_390"], 1);
    EXPECT_EQ(starts["WZ235_A0_350_0"], 1);
    EXPECT_EQ(starts["WZ235_A0_350_1"], 1);
    // Move 2 of player 350 (his opponent has no voice in it) speaks lines 0 and 1 in each of its
    // scenes; line 2 is loaded on the second line's cue and never asked to play.
    EXPECT_EQ(starts["WZ002_A0_350_0"], 2);
    EXPECT_EQ(starts["WZ002_A0_350_1"], 2);
    EXPECT_EQ(starts["WZ002_A0_350_2"], 0);
    // Move 183 of player 301 against 56 and 51: the combination row that excludes 56 as a team-mate
    // is taken, 56 being an opponent here.
    EXPECT_EQ(starts["WZ183_C1_0"], 1);
    EXPECT_EQ(starts["WZ183_C2_0"], 0);
    // Player 301's move 1 on side 0 in the first half takes the second of the pair.
    EXPECT_EQ(starts["WZ001_B0_301_0"], 1);
    EXPECT_EQ(starts["WZ001_B0_301_1"], 1);
    EXPECT_EQ(starts["WZ001_A0_301_0"], 0);
    // A line starts only after the one before it ended.
    for (size_t k = 0; k < sounds.size(); k++) {
        const std::string& l = sounds[k].label;
        if (l.size() < 2 || l.back() == '0' || l.rfind("WZ", 0) != 0) continue;
        const std::string before = l.substr(0, l.size() - 1) + char(l.back() - 1);
        const Sound* b = nullptr;
        for (size_t j = k; j-- > 0 && b == nullptr;)
            if (sounds[j].label == before) b = &sounds[j];
        ASSERT_NE(b, nullptr) << l;
        EXPECT_GE(b->end, 0) << before;
        EXPECT_GE(sounds[k].start, b->end) << l;
    }
}

}  // namespace
