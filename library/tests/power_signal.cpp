// A termination signal presses the power button: the game's own reset check ends the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    int status = -1;   // exit code, or -1 when it did not exit normally
    int signal = 0;    // the signal that ended it, if any
    std::string out;   // stdout and stderr
};

// Starts a long headless run, sends `sig` once a few frames have been played, and collects it.
GameRun runAndSignal(const fs::path& dir, int sig) {
    GameRun r;
    int fd[2];
    if (pipe(fd) != 0) return r;
    std::string save = (dir / "nand").string();
    const std::string game = std::string(GAME_BINARY_DIR) + "/game";
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        dup2(fd[1], 1);
        dup2(fd[1], 2);
        close(fd[0]);
        close(fd[1]);
        if (chdir(dir.c_str()) != 0) _exit(99);
        execl(game.c_str(), "game", "--headless", "--save", save.c_str(), "--frames", "1000000",
              "--trace-pads", (char*)nullptr);
        _exit(98);
    }
    close(fd[1]);
    FILE* in = fdopen(fd[0], "r");
    char line[512];
    bool sent = false;
    while (in && std::fgets(line, sizeof line, in)) {
        r.out += line;
        if (!sent && std::string(line).rfind("pads 5:", 0) == 0) {
            kill(pid, sig);
            sent = true;
        }
    }
    if (in) std::fclose(in);
    int st = 0;
    waitpid(pid, &st, 0);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
    return r;
}

class PowerSignal : public ::testing::TestWithParam<int> {
protected:
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "power_signal_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_P(PowerSignal, PowersOffThroughTheGame) {
    GameRun r = runAndSignal(dir, GetParam());
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("exit: power off (0)"), std::string::npos) << r.out;
    // Frames went on until the request was honoured, and not many more.
    size_t last = r.out.rfind("pads ");
    ASSERT_NE(last, std::string::npos);
    int frame = std::atoi(r.out.c_str() + last + 5);
    EXPECT_GT(frame, 5);
    EXPECT_LT(frame, 1000);
}

INSTANTIATE_TEST_SUITE_P(Signals, PowerSignal, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
