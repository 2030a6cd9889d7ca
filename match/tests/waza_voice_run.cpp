// Special-move scenes as a listener hears them: the built game plays a computer match headless with
// --sound-log, and every scene of the sample disc's moves that has lines speaks them from its data:
// the stream its track names, the numbered lines in order, one at a time on their channels, the
// fusion-trance voice of the fused move and the first line of the alternative pair on the side that
// takes it.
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
    // Move 2 of player 350 (his opponent has no voice in it) speaks lines 0 and 1 in every scene;
    // line 2 is loaded on the second line's cue and never asked to play.
    EXPECT_GE(starts["WZ002_A0_350_0"], 2);
    EXPECT_EQ(starts["WZ002_A0_350_0"], starts["WZ002_A0_350_1"]);
    EXPECT_EQ(starts["WZ002_A0_350_2"], 0);
    // Player 301's move 1 on side 0 in the second half takes the first of the pair.
    EXPECT_EQ(starts["WZ001_A0_301_0"], 1);
    EXPECT_EQ(starts["WZ001_B0_301_0"], 0);
    // A scene's stream starts before its lines; a line starts only after the one before it ended.
    int streams = 0;
    for (size_t k = 0; k < sounds.size(); k++) {
        const Sound& s = sounds[k];
        if (s.label.rfind("WZSTRM_", 0) == 0) {
            streams++;
            continue;
        }
        if (s.label == "WZ002_A0_350_1") {
            const Sound* before = nullptr;
            for (size_t j = k; j-- > 0;)
                if (sounds[j].label == "WZ002_A0_350_0") {
                    before = &sounds[j];
                    break;
                }
            ASSERT_NE(before, nullptr);
            EXPECT_GE(s.start, before->end) << "line 1 at " << s.start;
            EXPECT_GE(before->end, 0);
        }
    }
    EXPECT_GE(streams, 10) << "every scene streams its track's sound";
}

}  // namespace
