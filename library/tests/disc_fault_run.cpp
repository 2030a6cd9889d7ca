// A drive fault given on the game's command line follows the frame counter: the picture changes
// while the drive reports "no disc" and is back once the fault's frames are over.
#include <gtest/gtest.h>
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
    fs::path dir = fs::temp_directory_path() / ("disc_fault_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = "cd '" + dir.string() + "' && '" GAME_BINARY_DIR "/game' --headless --frames 40 --save '" +
                      (dir / "nand").string() +
                      "' --fault dvd.status=4@frame10x20 --shot 5:before.png --shot 15:during.png --shot 35:after.png"
                      " >log.txt 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    ASSERT_EQ(WEXITSTATUS(st), 0) << cmd;
    std::vector<u8> before, during, after;
    ASSERT_TRUE(toolReadFile((dir / "before.png").string(), before));
    ASSERT_TRUE(toolReadFile((dir / "during.png").string(), during));
    ASSERT_TRUE(toolReadFile((dir / "after.png").string(), after));
    EXPECT_NE(before, during) << "no-disc picture shown from frame 10";
    EXPECT_EQ(before, after) << "gone again after frame 29";
    fs::remove_all(dir);
}

} // namespace
