// The built game headless with --audio-out: the WAV holds exactly the virtual time of the frames
// played, at 32 kHz stereo, the main menu's music is in it, and two runs write the same file.
// The same runs press HOME at the main menu: the HOME button menu opens over it and closes again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "library/tests/game_run.h"
#include "tools/lib/png_io.h"

namespace {

std::vector<unsigned char> readAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

unsigned le32(const std::vector<unsigned char>& v, size_t o) {
    return v[o] | v[o + 1] << 8 | v[o + 2] << 16 | unsigned(v[o + 3]) << 24;
}

TEST(SoundRun, AudioOutHoldsTheFramesVirtualTimeAndRepeats) {
    const auto dir = gametest::freshDir("sound_run");
    // Past the boot notice, an empty flash asks to create the save file first: "yes", then the two
    // opening movies and the title, whose program change ends at about frame 1360; HOME opens the
    // menu there and HOME closes it.
    std::ofstream(dir / "yes.txt") << "0 0 - ext nunchuk\n" << gametest::kStrapLines
                                   << "540 0 A\n542 0 -\n580 0 A\n582 0 -\n"
                                      "1500 0 HOME\n1502 0 -\n1520 0 HOME\n1522 0 -\n";
    // Only the frames just before each picture are drawn: the pictures of a run drawing every frame.
    gametest::GameRun a = gametest::runGame(dir, "--frames 1540 --input yes.txt --audio-out a.wav" +
                                                     std::string(gametest::kDrawnRuns ? " --draw-shots-only --shot 1498:before.png --shot 1510:open.png --shot 1535:closed.png"
                                                                                      : " --no-render"));
    // The second run in a folder of its own: it must not find the save file the first one made.
    std::filesystem::create_directories(dir / "b");
    gametest::GameRun b = gametest::runGame(dir / "b", "--frames 1540 --no-render --input ../yes.txt --audio-out ../b.wav");
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    unsigned long long frames = 0, retraces = 0, us = 0;
    const size_t at = a.out.find("audio: ");
    ASSERT_NE(at, std::string::npos) << a.out;
    ASSERT_EQ(std::sscanf(a.out.c_str() + at, "audio: %llu frames of 32 kHz stereo (%llu retraces, %llu us)", &frames, &retraces, &us), 3)
        << a.out;
    EXPECT_GE(retraces, 800u);  // at least one retrace per frame
    EXPECT_EQ(us, retraces * 16683);
    EXPECT_EQ(frames, us * 32000 / 1000000);

    const std::vector<unsigned char> wa = readAll(dir / "a.wav"), wb = readAll(dir / "b.wav");
    ASSERT_EQ(wa.size(), 44 + frames * 4);
    EXPECT_EQ(le32(wa, 24), 32000u);
    EXPECT_EQ(wa[22], 2);
    EXPECT_EQ(le32(wa, 40), frames * 4);
    EXPECT_TRUE(wa == wb);
    // The title music plays in the last part.
    int peak = 0;
    for (size_t i = 44 + (wa.size() - 44) * 9 / 10 / 2 * 2; i + 1 < wa.size(); i += 2) peak = std::max(peak, std::abs(int(short(wa[i] | wa[i + 1] << 8))));
    EXPECT_GT(peak, 2000);

    // The menu's title bar (dark blue-grey at the top centre) shows only while it is open; the title
    // under it may draw anything but that.
    if (!gametest::kDrawnRuns) return;
    auto pixel = [&](const char* file) {
        texfmt::Image img;
        std::string why;
        EXPECT_TRUE(texfmt::readPng((dir / file).string(), &img, &why)) << file << ": " << why;
        return img.w > 100 && img.h > 40 ? img.at(100, 40) : 0u;
    };
    const uint32_t bar = pixel("open.png");
    const int red = (bar >> 16) & 0xFF, green = (bar >> 8) & 0xFF, blue = bar & 0xFF;
    EXPECT_TRUE(blue > red && blue > 40 && red > 20) << red << "," << green << "," << blue;
    EXPECT_NE(pixel("before.png"), bar);
    EXPECT_NE(pixel("closed.png"), bar);
}

}  // namespace
