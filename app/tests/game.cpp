// The game program, headless: boots, changes programs as the placeholder programs ask, and ends
// through the power-off path.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(Game, HeadlessTracedRunChangesProgramsAndPowersOff) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("app_game_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cmd = std::string("cd '") + dir.string() + "' && '" GAME_BINARY_DIR
                      "/game' --headless --frames 600 --trace --save '" +
                      (dir / "nand").string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    int st = pclose(p);
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    size_t boot = out.find("--- mchg start H:0 L:1 ---\n");
    size_t menu = out.find("--- mchg start H:2 L:7 ---\n");
    ASSERT_NE(boot, std::string::npos) << out;
    ASSERT_NE(menu, std::string::npos) << out;
    EXPECT_LT(boot, menu);
    EXPECT_NE(out.find("--- mchg end ---\n", menu), std::string::npos) << out;
}

}  // namespace
