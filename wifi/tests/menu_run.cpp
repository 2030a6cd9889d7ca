// The online menus from the main menu's online icon, two games on 127.0.0.1 against game-service:
// the nickname and face of a first visit, the first connection's notice, the connection screen, the
// top menu's match, the entry, team select, the stadium, the match menu's anybody and the match
// type, the search with its animation, and both games through the versus screen to the kick-off of
// the online match; a third game whose login is refused ends in the error dialog and the main menu.
// Each run is bounded by its frames; the service ends with the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"

namespace {

namespace fs = std::filesystem;

// The boot and menu scripts up to the main menu, then the online menus' own script up to `end`.
void write_script(const fs::path& file, int end) {
    std::ofstream s(file);
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    for (const char* name : {"/scene/tests/menu_script.txt", "/wifi/tests/online_menu_script.txt"}) {
        std::ifstream in(std::string(GAME_SOURCE_DIR) + name);
        const bool menu = std::string(name) == "/scene/tests/menu_script.txt";
        for (std::string line; std::getline(in, line);) {
            int frame = 0;
            const bool timed = std::sscanf(line.c_str(), "%d", &frame) == 1;
            if (timed && ((menu && frame >= 2450) || frame >= end)) continue;
            s << line << "\n";
        }
    }
}

// The programs a traced run entered, as "(class,entry)" in order.
std::string programs(const std::string& out) {
    std::string got;
    for (size_t at = out.find("mchg start H:"); at != std::string::npos; at = out.find("mchg start H:", at + 1)) {
        int h = 0, l = 0;
        if (std::sscanf(out.c_str() + at, "mchg start H:%d L:%d", &h, &l) == 2)
            got += "(" + std::to_string(h) + "," + std::to_string(l) + ")";
    }
    return got;
}

const bool kDrawn = !gametest::sanitized();

void keep(const fs::path& from, const std::string& name) {
    if (!kDrawn) return;
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    std::error_code ec;
    fs::copy_file(from, shots / name, fs::copy_options::overwrite_existing, ec);
}

TEST(OnlineMenuRun, TwoGamesFromTheOnlineIconKickOff) {
    const fs::path root = gametest::freshDir("wifi_menu_run");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 240);
    ASSERT_GT(port, 0);
    std::vector<std::pair<fs::path, std::string>> games;
    for (int i = 0; i < 2; i++) {
        const fs::path dir = root / ("game" + std::to_string(i));
        fs::create_directories(dir);
        write_script(dir / "script.txt", 1 << 30);
        std::string args = "--wide --trace --frames 6400 --input script.txt --online 127.0.0.1:" + std::to_string(port);
        // the first game's pictures: the connecting pop-up and the search's animation
        if (i == 0 && kDrawn) args += " --shot 3438:connecting.png --shot 4300:matching.png --draw-shots-only";
        else args += " --no-render";
        games.emplace_back(dir, args);
    }
    const std::vector<gametest::GameRun> runs = gametest::runGamesSideBySide(games);
    svc.end();
    ASSERT_EQ(runs.size(), 2u);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const std::string& out = runs[size_t(i)].out;
        EXPECT_EQ(runs[size_t(i)].status, 0) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        const std::string p = programs(out);
        EXPECT_NE(p.find("(2,7)(2,29)(2,6)(3,14)"), std::string::npos) << p;
        // the load-cache block of the online menus is opened by their loader
        EXPECT_NE(out.find("mcb open id=3f002f"), std::string::npos);
        EXPECT_NE(out.find("Login Success"), std::string::npos);
        EXPECT_NE(out.find("Match err:0, cancel:0"), std::string::npos);
        // the search's settings exchange: the own team sent, the partner's settings taken
        EXPECT_NE(out.find("set teamid 1 ["), std::string::npos);
        EXPECT_NE(out.find("set teamid 2 ["), std::string::npos);
        // the online match runs: the lock-step's check is on and the match's frames go past the
        // kick-off
        const size_t sync = out.find("WFF_SYNC_CHECK on");
        EXPECT_NE(sync, std::string::npos);
        int state = -1, frame = 0;
        for (size_t at = out.find("match state ", sync == std::string::npos ? 0 : sync); at != std::string::npos;
             at = out.find("match state ", at + 1))
            std::sscanf(out.c_str() + at, "match state %d frame %d", &state, &frame);
        EXPECT_GT(frame, 0) << "the match step ran no frame after the kick-off";
    }
    keep(root / "game0" / "connecting.png", "online_connecting.png");
    keep(root / "game0" / "matching.png", "online_matching.png");
}

TEST(OnlineMenuRun, ARefusedLoginEndsInTheErrorDialogAndTheMainMenu) {
    const fs::path root = gametest::freshDir("wifi_menu_run_refused");
    gametest::Child svc;
    fs::create_directories(root / "service");
    const int port = gametest::startService(svc, root / "service", 120);
    ASSERT_GT(port, 0);
    const fs::path dir = root / "game";
    fs::create_directories(dir);
    // up to the OK over the dialog
    write_script(dir / "script.txt", 3650);
    std::string args = "--wide --trace --frames 3850 --input script.txt --fault dwc.login=-20101 --online 127.0.0.1:" +
                       std::to_string(port);
    args += kDrawn ? " --shot 3450:error.png --draw-shots-only" : " --no-render";
    const gametest::GameRun r = gametest::runGame(dir, args);
    svc.end();
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    const std::string p = programs(r.out);
    EXPECT_NE(p.find("(2,7)(2,29)(2,7)"), std::string::npos) << p;
    EXPECT_NE(r.out.find("ErrorType [3]"), std::string::npos);
    keep(dir / "error.png", "online_error_dialog.png");
}

}  // namespace
