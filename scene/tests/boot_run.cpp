// The game from power-on, scripted (scene/tests/boot_script.txt): strap, first save, both movies,
// the title, the save-slot select; the save file created once and loaded the next time; the same
// script gives the same file and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "scene/tests/front_testing.h"

namespace {

namespace fs = std::filesystem;

const char* kScript = GAME_SOURCE_DIR "/scene/tests/boot_script.txt";
const char* kSave = "nand/title/00010000/47414d45/data/savedata.bin";

std::vector<char> bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

const char* const kShots[] = {"strap.png", "movie.png", "title.png"};

gametest::GameRun boot(const fs::path& dir) {
    const std::string args = std::string("--trace --frames 1560 --input '") + kScript + "'";
    if (!gametest::kDrawnRuns) return gametest::runGame(dir, args + " --no-render");
    // only the frames just before each picture drawn: the same pictures as a run drawing every frame
    return gametest::runGame(dir, args + " --draw-shots-only --shot 150:strap.png --shot 1000:movie.png --shot 1420:title.png");
}

TEST(BootRun, PowerOnThroughTheMoviesAndTheTitle) {
    const fs::path dir = gametest::freshDir("scene_boot_run");
    const gametest::GameRun first = boot(dir);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(first.out)), "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)") << first.out;
    EXPECT_NE(first.out.find("savetask: saved\n"), std::string::npos) << first.out;
    ASSERT_TRUE(fs::exists(dir / kSave));

    // a second run from a fresh folder gives the same file and the same pictures
    const fs::path again = gametest::freshDir("scene_boot_run_again");
    ASSERT_EQ(boot(again).status, 0);
    EXPECT_EQ(bytes(dir / kSave), bytes(again / kSave));
    for (const char* shot : kShots) {
        if (!gametest::kDrawnRuns) break;
        EXPECT_EQ(bytes(dir / shot), bytes(again / shot)) << shot;
    }
    fs::remove_all(again);

    // the next power-on loads the file instead of creating it
    const gametest::GameRun second = gametest::runGame(
        dir, std::string("--trace --no-render --frames 700 --input '") + kScript + "'");
    EXPECT_NE(second.out.find("savetask: loaded\n"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("savetask: saved\n"), std::string::npos) << second.out;
    fs::remove_all(dir);
}

}  // namespace
