// The game program, headless: boots, changes programs as the placeholder programs ask, and ends
// through the power-off path.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(Game, HeadlessTracedRunChangesProgramsAndPowersOff) {
    const std::filesystem::path dir = gametest::freshDir("app_game");
    const gametest::GameRun run = gametest::runGame(dir, "--frames 600 --trace");
    std::filesystem::remove_all(dir);
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 0) << out;
    size_t boot = out.find("--- mchg start H:0 L:1 ---\n");
    size_t menu = out.find("--- mchg start H:2 L:7 ---\n");
    ASSERT_NE(boot, std::string::npos) << out;
    ASSERT_NE(menu, std::string::npos) << out;
    EXPECT_LT(boot, menu);
    EXPECT_NE(out.find("--- mchg end ---\n", menu), std::string::npos) << out;
}

}  // namespace
