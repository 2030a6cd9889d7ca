// A scripted headless run gives the same pad words, frame by frame, every time.
#include <gtest/gtest.h>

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

GameRun runGame(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && '" GAME_BINARY_DIR "/game' --headless --save '" +
                      (dir / "nand").string() + "' " + args + " 2>/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        if (std::string(line).rfind("pads ", 0) == 0) {
            r.pads += line;
            r.lines++;
        }
    }
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class PadReplay : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pad_replay_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(PadReplay, SameScriptSamePadWords) {
    {
        std::ofstream f(dir / "play.txt");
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
    // Something was actually pressed: the A edge and the C+Z hold show up.
    EXPECT_NE(a.pads.find(": 1 10 10 10 0 |"), std::string::npos);
    EXPECT_NE(a.pads.find(": 1 30000 0 0 800 |"), std::string::npos);
    EXPECT_NE(a.pads.find("| 2 20 20 20 0 |"), std::string::npos);  // the Classic on channel 1
}

TEST_F(PadReplay, MalformedScriptStopsBeforeTheFirstFrame) {
    {
        std::ofstream f(dir / "bad.txt");
        f << "0 0 -\n5 0 A+JUMP\n";
    }
    std::string cmd = "cd '" + dir.string() + "' && '" GAME_BINARY_DIR "/game' --headless --save '" +
                      (dir / "nand").string() + "' --input bad.txt --frames 10 --trace-pads 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    int st = pclose(p);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 2);
    EXPECT_NE(out.find("input script line 2: unknown button 'JUMP'"), std::string::npos) << out;
    EXPECT_EQ(out.find("pads "), std::string::npos);
}

}  // namespace
