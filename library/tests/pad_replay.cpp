// A scripted headless run gives the same pad words, frame by frame, every time.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1;
    std::string pads;  // the "pads" lines
    int lines = 0;
};

// Drops the program's error output and keeps only the "pads" lines, so other output can't make two
// equal runs differ.
GameRun runGame(const fs::path& dir, const std::string& args) {
    const gametest::GameRun run = gametest::runGame(dir, args, "2>/dev/null");
    GameRun r;
    r.status = run.status;
    size_t at = 0;
    while (at < run.out.size()) {
        size_t end = run.out.find('\n', at);
        // Keeps the newline with its line, and takes the rest of the text if the last line has
        // none, so the loop still ends.
        end = end == std::string::npos ? run.out.size() : end + 1;
        if (run.out.compare(at, 5, "pads ") == 0) {
            r.pads.append(run.out, at, end - at);
            r.lines++;
        }
        at = end;
    }
    return r;
}

class PadReplay : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so tmpl holds the real folder name
        // afterwards. A folder of its own keeps parallel runs apart.
        std::string tmpl = (fs::temp_directory_path() / "pad_replay_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error code, remove_all reports failure without throwing, so a clean-up problem
        // doesn't fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(PadReplay, SameScriptSamePadWords) {
    {
        std::ofstream f(dir / "play.txt");
        // Each line starts with a frame number and a channel, then the buttons held from then on,
        // with "-" for none.
        f << "# a short session\n"
             "0 0 - ext nunchuk\n"
             "10 0 A\n"
             "12 0 -\n"
             "20 0 RIGHT stick 1 0\n"
             "60 0 C+Z stick 0 1 pointer 100 200\n"
             "100 1 B ext classic cstick -1 0\n"
             "150 1 - disconnect\n"
             "200 0 2\n"
             "240 0 -\n";
    }
    GameRun a = runGame(dir, "--input play.txt --frames 300 --trace-pads");
    GameRun b = runGame(dir, "--input play.txt --frames 300 --trace-pads");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_GE(a.lines, 300);
    EXPECT_EQ(a.pads, b.pads);
    // One line per frame, numbered from 0 as the script numbers them.
    size_t at = 0;
    for (int frame = 0; frame < a.lines; frame++) {
        // The colon in the prefix matters: without it "pads 1" would also match the line of frame
        // 10.
        const std::string head = "pads " + std::to_string(frame) + ": ";
        ASSERT_EQ(a.pads.compare(at, head.size(), head), 0) << "line " << frame << ":\n" << a.pads.substr(at, 80);
        at = a.pads.find('\n', at) + 1;
    }
    // The A pressed on script frame 10 is an edge on frame 10, released on 12.
    EXPECT_NE(a.pads.find("pads 10: 1 10 10 10 0 |"), std::string::npos);
    // On frame 11 the button is still held, but the edge is back to 0.
    EXPECT_NE(a.pads.find("pads 11: 1 10 0 "), std::string::npos);
    EXPECT_NE(a.pads.find("pads 12: 1 0 0 0 0 |"), std::string::npos);
    EXPECT_NE(a.pads.find(": 1 30000 0 0 800 |"), std::string::npos);
    EXPECT_NE(a.pads.find("| 2 20 20 20 0 |"), std::string::npos);  // the Classic on channel 1
}

TEST_F(PadReplay, MalformedScriptStopsBeforeTheFirstFrame) {
    {
        std::ofstream f(dir / "bad.txt");
        f << "0 0 -\n5 0 A+JUMP\n";
    }
    const gametest::GameRun run = gametest::runGame(dir, "--input bad.txt --frames 10 --trace-pads");
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(out.find("input script line 2: unknown button 'JUMP'"), std::string::npos) << out;
    // Error output is captured in this run too, so the message can be checked, while a missing
    // "pads " shows that no frame was played.
    EXPECT_EQ(out.find("pads "), std::string::npos);
}

}  // namespace
