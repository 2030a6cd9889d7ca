// A drive fault given on the game's command line follows the frame counter: the picture changes
// while the drive reports "no disc" and is back once the fault's frames are over.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tools/lib/png_io.h"
#include "tools/lib/tool_io.h"

namespace {

TEST(DiscFaultRun, NoDiscWindowFollowsFrames) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_fault_run");
    const gametest::GameRun run = gametest::runGame(
        dir, "--frames 40 --fault dvd.status=4@frame10x20 --shot 5:before.png --shot 15:during.png --shot 35:after.png");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<u8> before, during, after;
    ASSERT_TRUE(toolReadFile((dir / "before.png").string(), before));
    ASSERT_TRUE(toolReadFile((dir / "during.png").string(), during));
    ASSERT_TRUE(toolReadFile((dir / "after.png").string(), after));
    EXPECT_NE(before, during) << "no-disc picture shown from frame 10";
    EXPECT_EQ(before, after) << "gone again after frame 29";
    fs::remove_all(dir);
}

// The disc cannot be opened while the boot loads (from frame 60, once the strap shows): the loads
// retry while the frames go on with the disc-error picture, and complete once the fault is over.
TEST(DiscFaultRun, PersistentOpenFailureKeepsFramesAndRecovers) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_open_fault_run");
    const gametest::GameRun run = gametest::runGame(
        dir, "--frames 110 --trace --fault dvd.open=0@frame60x30 --fault dvd.status=4@frame60x30 --shot 75:during.png "
             "--shot 105:after.png");
    ASSERT_EQ(run.status, 0) << run.out;
    texfmt::Image during, after;
    std::string why;
    ASSERT_TRUE(texfmt::readPng((dir / "during.png").string(), &during, &why)) << why;
    ASSERT_TRUE(texfmt::readPng((dir / "after.png").string(), &after, &why)) << why;
    // The picture's panel is blue in the middle of the screen.
    const u32 mid = during.argb[size_t(during.h / 2) * size_t(during.w) + size_t(during.w / 2)];
    EXPECT_GT(mid & 0xFF, ((mid >> 16) & 0xFF) + 40) << std::hex << mid;
    EXPECT_NE(during.argb, after.argb);
    const size_t retry = run.out.find("File Read Error : mcb0.bln");
    ASSERT_NE(retry, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("mcb open id=3f0000", retry), std::string::npos) << "the boot's loads completed";
    fs::remove_all(dir);
}

} // namespace
