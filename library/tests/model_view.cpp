// The model viewer run headless: by frame 119 the humanoid runs on the lit pitch; a lasting disc
// fault does not stop its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/tests/game_run.h"
#include "tools/lib/png_io.h"

TEST(ModelView, HumanoidOnThePitchByFrame119) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("model_view");
    const gametest::GameRun run = gametest::runGame(dir, "--frames 120 --model-view --shot 119:out.png");
    EXPECT_EQ(run.status, 0) << run.out;
    texfmt::Image img;
    std::string why;
    ASSERT_TRUE(texfmt::readPng((dir / "out.png").string(), &img, &why)) << why;
    // Grass fills most of the lower half; the runner's blue shirt is near the middle.
    int grass = 0, shirt = 0;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            const uint32_t c = img.at(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (y >= img.h / 2 && g > 100 && g > r + 40 && g > b + 40) grass++;
            const bool middle = x > img.w / 4 && x < img.w * 3 / 4 && y > img.h / 4 && y < img.h * 3 / 4;
            if (middle && b > 120 && b > r + 60 && b > g + 40) shirt++;
        }
    EXPECT_GT(grass, img.w * img.h / 4);
    EXPECT_GT(shirt, 300);
    fs::remove_all(dir);
}

// Under a lasting disc-open fault the viewer's data loads, run on the frame loop's thread, retry a
// frame at a time: the run still ends at --frames (it used to spin on the first read for good).
TEST(ModelView, LastingDiscFaultStillEndsAtFrames) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("model_view_fault");
    const gametest::GameRun run = gametest::runGame(dir, "--frames 60 --no-render --trace --model-view --fault dvd.open=0");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("File Read Error"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("POWEROFF"), std::string::npos) << run.out;
    fs::remove_all(dir);
}
