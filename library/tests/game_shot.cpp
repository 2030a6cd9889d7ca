// The game run headless for a number of frames ends through its own power-off path and writes
// the requested screenshot in the frame buffer's size.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tools/lib/png_io.h"

TEST(GameShot, HeadlessRunWritesTheFrameBufferPicture) {
    namespace fs = std::filesystem;
    struct Case {
        const char* tv;
        int h;
    } cases[] = {{"ntsc", 456}, {"pal", 528}};
    for (const Case& c : cases) {
        const fs::path dir = gametest::freshDir(std::string("game_shot_") + c.tv);
        const gametest::GameRun run = gametest::runGame(dir, std::string("--frames 60 --shot 59:out.png --tv ") + c.tv);
        EXPECT_EQ(run.status, 0) << run.out;
        texfmt::Image img;
        std::string why;
        ASSERT_TRUE(texfmt::readPng((dir / "out.png").string(), &img, &why)) << why;
        EXPECT_EQ(img.w, 640) << c.tv;
        EXPECT_EQ(img.h, c.h) << c.tv;
        // Only the requested shot: no default shots folder when frames are given.
        EXPECT_FALSE(fs::exists(dir / "shots")) << c.tv;
        fs::remove_all(dir);
    }
}

// The headless run of a new user (no options): its screenshots are of the frames it plays, and the
// last of them shows the first save's screen (the boot notice ran its full 20 seconds before it)
// rather than the black of the power-off.
TEST(GameShot, DefaultHeadlessRunEndsOnAPicture) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("game_shot_default");
    const gametest::GameRun run = gametest::runGame(dir, "");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "shots")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> want = {"frame000300.png", "frame000600.png", "frame000900.png", "frame001200.png",
                                           "frame001500.png"};
    EXPECT_EQ(names, want);
    texfmt::Image img;
    std::string why;
    ASSERT_TRUE(texfmt::readPng((dir / "shots" / "frame001500.png").string(), &img, &why)) << why;
    size_t lit = 0;
    for (uint32_t px : img.argb) lit += (px & 0xFFFFFF) != 0;
    EXPECT_GT(lit, img.argb.size() / 20) << "the last screenshot is nearly black";
    fs::remove_all(dir);
}

// A run that draws only the frames before its screenshot gives the picture of a run drawing every
// frame, byte for byte: the match's hair and capes move on the undrawn frames too (they stood where
// the last drawn frame had left them, and the players' hair differed).
TEST(GameShot, DrawingOnlyTheFramesBeforeTheShotGivesTheDrawnPicture) {
    namespace fs = std::filesystem;
    const fs::path drawn = gametest::freshDir("game_shot_drawn"), shot = gametest::freshDir("game_shot_draw_only");
    const std::string args = "--match 3,4 --match-pad 0:side0 --seed 7 --frames 341 ";
    ASSERT_EQ(gametest::runGame(drawn, args + "--shot 340:out.png").status, 0);
    ASSERT_EQ(gametest::runGame(shot, args + "--draw-shots-only --shot 340:out.png").status, 0);
    auto bytes = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string picture = bytes(drawn / "out.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(picture == bytes(shot / "out.png")) << "the pictures differ";
    fs::remove_all(drawn);
    fs::remove_all(shot);
}
