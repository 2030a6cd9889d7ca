// Special-move scenes of the sample disc in a computer match played headless: with --sound-log every
// scene that has lines speaks them from its data (the numbered lines in order, one at a time, the
// fusion-trance voice of the fused move, the combination row and the line of the alternative pair
// that the side and half take); the trace shows the head animations and the capes' swing bound and
// the faces the facial rows give.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

// One run of the sample match for the tests of this file: its folder (with the sound log) and output.
struct SampleMatch {
    std::filesystem::path dir = gametest::freshDir("waza_sample_run");
    gametest::GameRun run = gametest::runGame(dir, "--match 3,4 --seed 7 --no-render --trace --sound-log s.txt");
};
const SampleMatch& sampleMatch() {
    static const SampleMatch m;
    return m;
}

// The scene lines a run's sound log shows: each start with its end, and the starts by label.
struct SceneLines {
    std::vector<Sound> sounds;
    std::map<std::string, int> starts;
};
void readSceneLines(const std::filesystem::path& file, SceneLines& out) {
    std::ifstream log(file);
    for (std::string text; std::getline(log, text);) {
        std::istringstream in(text);
        long at = 0;
        std::string op, label;
        ASSERT_TRUE(in >> at >> op >> label) << text;
        if (label.rfind("WZ", 0) != 0 && label.rfind("CTRANCE_", 0) != 0) continue;
        if (label.rfind("WZSTRM_", 0) == 0) continue;  // the scenes' streams, not lines
        if (op == "S") {
            out.sounds.push_back({label, at});
            out.starts[label]++;
        } else {
            for (auto it = out.sounds.rbegin(); it != out.sounds.rend(); ++it)
                if (it->label == label && it->end < 0) {
                    it->end = at;
                    break;
                }
        }
    }
}
// A line starts only after the one before it ended.
void expectLinesInTurn(const std::vector<Sound>& sounds) {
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

TEST(WazaSampleRun, ScenesSpeakTheirLinesFromTheSampleData) {
    const gametest::GameRun& run = sampleMatch().run;
    ASSERT_EQ(run.status, 0) << run.out;
    SceneLines sample;
    ASSERT_NO_FATAL_FAILURE(readSceneLines(sampleMatch().dir / "s.txt", sample));
    std::map<std::string, int>& starts = sample.starts;
    // Move 235 (player 350, fused with 390): the trance voice, then the numbered lines.
    EXPECT_EQ(starts["CTRANCE_390"], 1);
    EXPECT_EQ(starts["WZ235_A0_350_0"], 1);
    EXPECT_EQ(starts["WZ235_A0_350_1"], 1);
    // Move 2 of player 350 (his opponent has no voice in it) speaks lines 0 and 1 in each of its
    // three scenes; line 2 is loaded on the second line's cue and never asked to play.
    EXPECT_EQ(starts["WZ002_A0_350_0"], 3);
    EXPECT_EQ(starts["WZ002_A0_350_1"], 3);
    EXPECT_EQ(starts["WZ002_A0_350_2"], 0);
    expectLinesInTurn(sample.sounds);

    // Two more matches of the same teams: in seed 9 player 301's move 183 against 56 and 58 takes
    // the combination row that excludes 56 as a team-mate, 56 being an opponent there; in seed 41
    // his move 1 on side 0 in the first half takes the second line of the alternative pair.
    const std::filesystem::path dir = gametest::freshDir("waza_lines_run");
    const struct {
        int seed;
        std::map<std::string, int> want;
    } runs[] = {
        {9, {{"WZ183_C1_0", 1}, {"WZ183_C2_0", 0}}},
        {41, {{"WZ001_B0_301_0", 1}, {"WZ001_B0_301_1", 1}, {"WZ001_A0_301_0", 0}}},
    };
    for (const auto& r : runs) {
        const std::string args = "--match 3,4 --seed " + std::to_string(r.seed) + " --no-render --sound-log s.txt";
        const gametest::GameRun other = gametest::runGame(dir, args);
        ASSERT_EQ(other.status, 0) << args << "\n" << other.out;
        SceneLines lines;
        ASSERT_NO_FATAL_FAILURE(readSceneLines(dir / "s.txt", lines));
        for (const auto& [label, n] : r.want) EXPECT_EQ(lines.starts[label], n) << args << ": " << label;
        expectLinesInTurn(lines.sounds);
    }
}

// Each scene of the sample match streams its track's sound: the stream its track's first labelled
// event names (the shoot, duel, keeper and fusion templates' WZSTRM_0..3; a failed move without a
// failure track has none) starts as the scene plays and the scene's end stops it ("T"), before the
// stream, which lasts longer than its scene, would end by itself.
TEST(WazaSampleRun, EachSceneStreamsItsTracksSoundUntilItsEnd) {
    const gametest::GameRun& run = sampleMatch().run;
    ASSERT_EQ(run.status, 0) << run.out;
    struct Scene {
        int move = 0, fail = 0, kind = -1;
    };
    std::vector<Scene> scenes;
    std::istringstream in(run.out);
    for (std::string l; std::getline(in, l);) {
        Scene s;
        int side = 0, awake = 0, kind = 0, move = 0;
        if (std::sscanf(l.c_str(), "WAZStart move=%d side=%d awake=%d fail=%d", &s.move, &side, &awake, &s.fail) == 4)
            scenes.push_back(s);
        else if (std::sscanf(l.c_str(), "match scene start kind %d move %d", &kind, &move) == 2 && !scenes.empty() &&
                 scenes.back().move == move)
            scenes.back().kind = kind;
    }
    ASSERT_GE(scenes.size(), 10u) << "the sample match's scenes";
    // Kinds 0 shoot, 1 offense, 2 defense, 3 keeper, 4 fusion, by their templates.
    const char* const byKind[] = {"WZSTRM_0", "WZSTRM_1", "WZSTRM_1", "WZSTRM_2", "WZSTRM_3"};
    const std::map<int, int> frames = {{0, 100}, {1, 90}, {2, 90}, {3, 90}, {4, 120}};
    std::vector<std::string> want;
    std::vector<int> wantFrames;
    for (const Scene& s : scenes) {
        ASSERT_TRUE(s.kind >= 0 && s.kind <= 4) << "move " << s.move;
        if (s.fail && s.move != 242) continue;  // 242 is the sample's move with a failure track
        want.push_back(s.fail ? "WZSTRM_F" : byKind[s.kind]);
        wantFrames.push_back(s.fail ? 70 : frames.at(s.kind));
    }

    // The sound log's times are 32 kHz sample frames; the match runs 30 frames a second.
    constexpr double kPerFrame = 32000.0 / 30.0;
    std::ifstream log(sampleMatch().dir / "s.txt");
    std::vector<std::string> started;
    std::vector<long> at;
    std::string playing;
    for (std::string text; std::getline(log, text);) {
        std::istringstream l(text);
        long t = 0;
        std::string op, label;
        ASSERT_TRUE(l >> t >> op >> label) << text;
        if (label.rfind("WZSTRM_", 0) != 0) continue;
        if (op == "S") {
            EXPECT_EQ(playing, "") << "a stream starts while " << playing << " still plays";
            playing = label;
            started.push_back(label);
            at.push_back(t);
        } else if (op == "T") {
            ASSERT_EQ(label, playing) << "the scene stops its own stream";
            const size_t k = started.size() - 1;
            const double held = (t - at[k]) / kPerFrame;
            if (k < wantFrames.size()) {
                EXPECT_LE(held, wantFrames[k]) << "scene " << k << " " << label << ": stopped by the scene's end";
                EXPECT_GE(held, wantFrames[k] - 10) << "scene " << k << " " << label;
            }
            playing.clear();
        } else {
            EXPECT_EQ(playing, "") << label << " ended by itself before its scene did";
        }
    }
    EXPECT_EQ(started, want);
}

// Move 2's own head animation for player 350, "P<slot>_head" for players 40 and 49 (whose
// definitions ask for it), and player 49's and 50's capes (part 3895) swinging with "P<slot>_mant".
// Player 50 takes part in a scene of the sample match's teams in seed 30, in slot 1.
TEST(WazaSampleRun, ScenesMoveTheHeadsAndCapesTheirDataNames) {
    const gametest::GameRun& run = sampleMatch().run;
    ASSERT_EQ(run.status, 0) << run.out;
    const gametest::GameRun other =
        gametest::runGame(gametest::freshDir("waza_capes_run"), "--match 3,4 --seed 30 --no-render --trace");
    ASSERT_EQ(other.status, 0) << other.out;
    std::map<std::string, int> bound, boundOther;
    const auto readBound = [](const std::string& out, std::map<std::string, int>& into) {
        std::istringstream in(out);
        for (std::string l; std::getline(in, l);) {
            char anim[32];
            int player = 0, slot = 0, at = 0, part = 0;
            if (std::sscanf(l.c_str(), "wazSetup head %31s player %d slot %d bound %d", anim, &player, &slot, &at) == 4)
                into[std::string(anim) + " " + std::to_string(player)] += at >= 0 ? 1 : -1000;
            else if (std::sscanf(l.c_str(), "WAZCreateMdl part %d player %d slot %d cape animation %d", &part, &player, &slot, &at) == 4)
                into["part " + std::to_string(part) + " P" + std::to_string(slot) + "_mant " + std::to_string(player)] += at >= 0 ? 1 : -1000;
        }
    };
    readBound(run.out, bound);
    readBound(other.out, boundOther);
    EXPECT_EQ(bound["WZ_head_shake 350"], 3) << "the three move 2 scenes";
    EXPECT_GE(bound["P1_head 40"], 2);
    EXPECT_GE(bound["P0_head 49"], 2);
    EXPECT_GE(bound["part 3895 P0_mant 49"], 2);
    EXPECT_GE(boundOther["part 3895 P1_mant 50"], 1) << "seed 30";
    for (const auto& [what, n] : bound) EXPECT_GT(n, 0) << what << " failed to bind";
    for (const auto& [what, n] : boundOther) EXPECT_GT(n, 0) << what << " failed to bind (seed 30)";
}

// The facial rows of the sample data: player 350's face takes frame 23 on the track's code 910 in
// his move 235 and in his three move 2 scenes, through the face animation bound to his head.
TEST(WazaSampleRun, FacialRowsTurnTheFacesTheirDataNames) {
    const gametest::GameRun& run = sampleMatch().run;
    ASSERT_EQ(run.status, 0) << run.out;
    std::map<std::string, int> shown;
    std::istringstream in(run.out);
    for (std::string l; std::getline(in, l);) {
        const size_t at = l.find("wazFacial ");
        int move = 0, slot = 0, player = 0, frame = 0, on = 0;
        if (at != std::string::npos &&
            std::sscanf(l.c_str() + at, "wazFacial move %d participant %d player %d frame %d shown %d", &move, &slot, &player, &frame, &on) == 5)
            shown["move " + std::to_string(move) + " P" + std::to_string(slot) + " " + std::to_string(player) + " frame " +
                  std::to_string(frame) + (on ? "" : " not shown")]++;
    }
    EXPECT_EQ(shown, (std::map<std::string, int>{{"move 2 P0 350 frame 23", 3}, {"move 235 P0 350 frame 23", 1}}));
}

// Each scene's release gives back the resource files its models, their textures and capes were
// read from: the files left open after a release do not grow from scene to scene.
TEST(WazaSampleRun, AScenesReleaseGivesBackItsModelFiles) {
    const gametest::GameRun& run = sampleMatch().run;
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<unsigned> live;
    std::istringstream in(run.out);
    for (std::string l; std::getline(in, l);) {
        const size_t at = l.find("WAZRelease files ");
        unsigned n = 0;
        if (at != std::string::npos && std::sscanf(l.c_str() + at, "WAZRelease files %u", &n) == 1) live.push_back(n);
    }
    ASSERT_GE(live.size(), 10u) << "the sample match's scenes";
    for (size_t k = 1; k < live.size(); k++) EXPECT_LE(live[k], live[0]) << "after scene " << k;
}

// The other extra body parts in the scenes of computer matches of the teams their wearers start for:
// the costume list's part 3891 and 191's 3892 swing with the scene's "P<slot>_mant", the others
// (92's 3901, 189's 3894, 312's 3904, 336's 3905) are built without; every scene's release gives
// back the files it read. (74's 3897 and 83's 3899 show only when they play for teams 2 and 3.)
TEST(WazaSampleRun, ExtraPartsOfOtherTeamsAreBuiltSwingAndAreReleased) {
    const struct Run {
        const char* teams;
        int seed;
        std::map<int, bool> parts;  // part: swings
    } runs[] = {
        {"18,20", 3, {{3891, true}, {3904, false}}},
        {"12,6", 7, {{3892, true}, {3901, false}}},
        {"12,6", 8, {{3894, false}, {3901, false}}},
        {"21,18", 2, {{3905, false}}},
    };
    const std::filesystem::path dir = gametest::freshDir("waza_parts_run");
    for (const Run& r : runs) {
        const std::string args = std::string("--match ") + r.teams + " --seed " + std::to_string(r.seed) + " --no-render --trace";
        const gametest::GameRun run = gametest::runGame(dir, args);
        ASSERT_EQ(run.status, 0) << args << "\n" << run.out;
        std::map<int, int> built, swung;
        std::vector<unsigned> live;
        std::istringstream in(run.out);
        for (std::string l; std::getline(in, l);) {
            int part = 0, player = 0, slot = 0, at = 0;
            unsigned n = 0;
            // a file read on a loader thread meanwhile prints its line without an end
            const size_t rel = l.find("WAZRelease files "), made = l.find("WAZCreateMdl part ");
            if (made != std::string::npos &&
                std::sscanf(l.c_str() + made, "WAZCreateMdl part %d player %d slot %d cape animation %d", &part, &player, &slot, &at) == 4) {
                built[part]++;
                swung[part] += at >= 0 ? 1 : 0;
            } else if (rel != std::string::npos && std::sscanf(l.c_str() + rel, "WAZRelease files %u", &n) == 1) {
                live.push_back(n);
            }
        }
        for (const auto& [part, swings] : r.parts) {
            EXPECT_GE(built[part], 1) << args << ": part " << part;
            // (a goal cut-scene builds the scorers' parts too; its scene has no cape animation)
            if (swings) EXPECT_GE(swung[part], 1) << args << ": part " << part;
            else EXPECT_EQ(swung[part], 0) << args << ": part " << part;
        }
        ASSERT_FALSE(live.empty()) << args;
        for (size_t k = 1; k < live.size(); k++) EXPECT_LE(live[k], live[0]) << args << ": after scene " << k;
    }
}

// Team 4's first shooter (59) fires his spirit shot, move 243, whose spirit comes armed, in a
// computer match: the scene loads his armed and avatar voices and its track plays them, the armed
// one on the track's frame 10 and the avatar's 40 frames later, both while the scene shows.
TEST(WazaSampleRun, AnArmedSpiritShotSpeaksItsArmedAndAvatarVoices) {
    const std::filesystem::path dir = gametest::freshDir("waza_armed_run");
    const gametest::GameRun run = gametest::runGame(dir, "--match 4,5 --seed 36 --no-render --trace --sound-log s.txt");
    ASSERT_EQ(run.status, 0) << run.out;
    int shot = -1, on = -1, off = -1, armed = -1, avatar = -1;
    std::istringstream in(run.out);
    for (std::string l; std::getline(in, l);) {
        int user = 0, player = 0, kind = 0, move = 0, f = 0;
        const size_t setup = l.find("wazVceSetup WZ243");
        if (std::sscanf(l.c_str(), "match waza user %d player %d kind %d move %d frame %d", &user, &player, &kind, &move, &f) == 5 &&
            move == 243 && shot < 0)
            shot = f;
        else if (shot >= 0 && on < 0 && std::sscanf(l.c_str(), "match scene on frame %d", &f) == 1) on = f;
        else if (on >= 0 && off < 0 && std::sscanf(l.c_str(), "match scene off frame %d", &f) == 1) off = f;
        else if (setup != std::string::npos && armed < 0)
            ASSERT_EQ(std::sscanf(l.c_str() + l.find("armed="), "armed=%d avatar=%d", &armed, &avatar), 2) << l;
    }
    ASSERT_GE(shot, 0) << "no spirit shot 243 in the match";
    ASSERT_GE(off, on);
    EXPECT_GE(armed, 0) << "ARMED_059 loaded";
    EXPECT_GE(avatar, 0) << "AVATAR_059 loaded";

    // The sound log's times are 32 kHz sample frames; the match's music starts with its frame 0 and
    // the match runs 30 frames a second.
    constexpr double kPerFrame = 32000.0 / 30.0;
    std::ifstream log(dir / "s.txt");
    long music = -1;
    std::map<std::string, std::vector<long>> starts;
    for (std::string text; std::getline(log, text);) {
        std::istringstream l(text);
        long at = 0;
        std::string op, label;
        ASSERT_TRUE(l >> at >> op >> label) << text;
        if (op != "S") continue;
        if (music < 0 && label.rfind("BGM_", 0) == 0) music = at;
        starts[label].push_back(at);
    }
    ASSERT_GE(music, 0);
    ASSERT_EQ(starts["ARMED_059"].size(), 1u);
    ASSERT_EQ(starts["AVATAR_059"].size(), 1u);
    EXPECT_TRUE(starts["ARMED_350"].empty() && starts["AVATAR_350"].empty()) << "the performer's own lines";
    const double a = (starts["ARMED_059"][0] - music) / kPerFrame, v = (starts["AVATAR_059"][0] - music) / kPerFrame;
    EXPECT_NEAR(v - a, 40.0, 2.0) << "the track's codes 810 and 820";
    EXPECT_GT(a, on) << "after the scene shows";
    EXPECT_LT(v, off) << "before it is gone";
}

}  // namespace
