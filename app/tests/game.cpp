// The game program, headless: boots into its first program through a program change and ends
// through the power-off path.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <filesystem>
#include <string>

namespace {

TEST(Game, HeadlessTracedRunBootsAndPowersOff) {
    const std::filesystem::path dir = gametest::freshDir("app_game");
    const gametest::GameRun run = gametest::runGame(dir, "--frames 90 --trace");
    std::filesystem::remove_all(dir);
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 0) << out;
    size_t boot = out.find("--- mchg start H:0 L:1 ---\n");
    ASSERT_NE(boot, std::string::npos) << out;
    size_t end = out.find("--- mchg end ---\n", boot);
    EXPECT_NE(end, std::string::npos) << out;
    EXPECT_NE(out.find("exit: power off (0)", end), std::string::npos) << out;
}

}  // namespace
