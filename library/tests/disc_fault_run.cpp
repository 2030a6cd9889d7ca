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

} // namespace
