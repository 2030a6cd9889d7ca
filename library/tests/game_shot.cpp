// The game run headless for a number of frames ends through its own power-off path and writes
// the requested screenshot in the frame buffer's size.
#include <gtest/gtest.h>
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
        fs::path dir = fs::temp_directory_path() / ("game_shot_" + std::to_string(getpid()) + "_" + c.tv);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string cmd = "cd '" + dir.string() + "' && '" GAME_BINARY_DIR "/game' --headless --frames 60 --tv " +
                          c.tv + " --save '" + (dir / "nand").string() + "' --shot 59:out.png >log.txt 2>&1";
        int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st)) << cmd;
        EXPECT_EQ(WEXITSTATUS(st), 0) << cmd;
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
