// The game run headless for a number of frames ends through its own power-off path and writes
// the requested screenshot in the frame buffer's size.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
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
