// A headless run whose drive reports "no disc" from frame 10 shows the disc-error picture over
// a black screen.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tools/lib/png_io.h"

namespace {
int channelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int sh : {0, 8, 16}) d = std::max(d, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
    return d;
}
}  // namespace

TEST(DiscPicture, NoDiscShowsPicture9000) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_picture");
    const gametest::GameRun run =
        gametest::runGame(dir, "--frames 60 --fault dvd.status=4@frame10 --shot 5:ok.png --shot 59:err.png");
    ASSERT_EQ(run.status, 0) << run.out;
    texfmt::Image err, ok;
    std::string why;
    ASSERT_TRUE(texfmt::readPng((dir / "err.png").string(), &err, &why)) << why;
    ASSERT_TRUE(texfmt::readPng((dir / "ok.png").string(), &ok, &why)) << why;
    ASSERT_EQ(err.w, 640);
    // The 256 x 128 picture is centred on the 2D screen; around it the screen is black.
    const int cx = err.w / 2, cy = err.h / 2;
    const uint32_t panel = 0x10215A, white = 0xFFFFFF;
    EXPECT_LE(channelDiff(err.at(cx - 110, cy + 40), panel), 12);
    EXPECT_LE(channelDiff(err.at(cx - 123, cy), white), 12);    // the frame
    EXPECT_LE(channelDiff(err.at(cx + 122, cy), white), 12);
    EXPECT_LE(channelDiff(err.at(40, 40), 0), 8);
    EXPECT_LE(channelDiff(err.at(cx + 200, cy), 0), 8);
    // The title is there: light pixels in the upper half of the panel.
    int light = 0;
    for (int y = cy - 45; y < cy - 15; y++)
        for (int x = cx - 100; x < cx + 100; x++) light += (err.at(x, y) & 0xFF) > 0xC0;
    EXPECT_GT(light, 300);
    // Before the fault there is no picture.
    EXPECT_GT(channelDiff(ok.at(cx - 110, cy + 40), panel), 12);
    fs::remove_all(dir);
}
