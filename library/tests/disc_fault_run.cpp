// A drive fault given on the game's command line follows the frame counter: the picture changes
// on the window's first frame, stays through its last one and the frame the drive recovers on
// (shown once more with the code it had), and is gone on the frame after. The window lies where
// the boot notice stands still, after the boot's program change and the notice's fade-in.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"
#include <filesystem>
#include <string>
#include <vector>
#include "tools/lib/png_io.h"
#include "tools/lib/tool_io.h"

namespace {

TEST(DiscFaultRun, NoDiscWindowFollowsFrames) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_fault_run");
    const int shots[] = {149, 150, 169, 170, 171};
    std::string args = "--frames 172 --fault dvd.status=4@frame150x20";
    for (int f : shots) args += " --shot " + std::to_string(f) + ":f" + std::to_string(f) + ".png";
    const gametest::GameRun run = gametest::runGame(dir, args);
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<u8> png[172];
    for (int f : shots) ASSERT_TRUE(toolReadFile((dir / ("f" + std::to_string(f) + ".png")).string(), png[f])) << f;
    EXPECT_NE(png[149], png[150]) << "no-disc picture from frame 150";
    EXPECT_EQ(png[150], png[169]) << "through the window's last frame";
    EXPECT_EQ(png[150], png[170]) << "the frame the drive recovers on still shows it";
    EXPECT_EQ(png[149], png[171]) << "gone the frame after";
    fs::remove_all(dir);
}

// The disc cannot be opened while the boot loads (from frame 69, once the strap's picture is in): the loads
// retry while the frames go on with the disc-error picture, and complete once the fault is over.
TEST(DiscFaultRun, PersistentOpenFailureKeepsFramesAndRecovers) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_open_fault_run");
    const gametest::GameRun run = gametest::runGame(
        dir, "--frames 120 --trace --fault dvd.open=0@frame69x30 --fault dvd.status=4@frame69x30 --shot 84:during.png "
             "--shot 118:after.png");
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
