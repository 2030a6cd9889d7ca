// The test launcher and its fork server (platform/testing/test_launcher.cpp): a served test's output
// and ending come through as the program's own would, a killed launcher takes its test with it, and
// without a server the program runs itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/fork_server.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/test_tree.h"

extern char** environ;

namespace {

// The probes are disabled: they run only when a LauncherTest asks for them by name, with a folder of
// theirs in GAME_LAUNCHER_PROBE.
const char* probeDir() { return std::getenv("GAME_LAUNCHER_PROBE"); }

TEST(LauncherProbe, DISABLED_Fails) {
    std::printf("probe out served=%d\n", int(gametest::forkServed()));
    std::fprintf(stderr, "probe err\n");
    FAIL() << "probe failure";
}

TEST(LauncherProbe, DISABLED_Aborts) {
    std::fflush(stdout);
    std::abort();
}

TEST(LauncherProbe, DISABLED_Sleeps) {
    ASSERT_NE(probeDir(), nullptr);
    std::ofstream(std::string(probeDir()) + "/pid.tmp") << getpid() << "\n";
    std::rename((std::string(probeDir()) + "/pid.tmp").c_str(), (std::string(probeDir()) + "/pid").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

// What a test leaves to its program's exit (a function-local static's destructor) still runs.
TEST(LauncherProbe, DISABLED_LeavesWorkToItsExit) {
    ASSERT_NE(probeDir(), nullptr);
    std::printf("served=%d\n", int(gametest::forkServed()));
    static struct AtExit {
        ~AtExit() { std::ofstream(std::string(probeDir()) + "/exited") << "yes\n"; }
    } atExit;
    (void)atExit;
}

struct Launched {
    pid_t pid = -1;
    std::string out;  // stdout and stderr
};

// Starts test_launcher on `program` with `args`, its output to `dir`/out, the probe variable and
// `extra` set.
Launched launch(const std::string& dir, std::vector<std::string> argv, const std::vector<std::string>& extra = {}) {
    argv.insert(argv.begin(), std::string(GAME_BINARY_DIR) + "/test_launcher");
    std::vector<std::string> env{"GAME_LAUNCHER_PROBE=" + dir};
    for (const std::string& e : extra) env.push_back(e);
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("GAME_LAUNCHER_PROBE=", 0) != 0 && std::string(*e).rfind("GAME_TEST_SERVER_DIR=", 0) != 0)
            env.push_back(*e);
    }
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    Launched l;
    l.out = dir + "/out";
    l.pid = fork();
    if (l.pid == 0) {
        const int fd = open(l.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execve(a[0], a.data(), e.data());
        _exit(126);
    }
    return l;
}

int waitFor(const Launched& l) {
    int status = -1;
    waitpid(l.pid, &status, 0);
    return status;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string program() { return std::string(GAME_BINARY_DIR) + "/test_platform"; }

// The command line that runs one probe.
std::vector<std::string> probe(const std::string& name) {
    return {program(), "--gtest_also_run_disabled_tests", "--gtest_filter=LauncherProbe.DISABLED_" + name};
}

TEST(LauncherTest, ServedTestsEndAndPrintAsTheProgramWould) {
    const std::string dir = testdir::make("launcher");
    ASSERT_FALSE(dir.empty());
    // Twice: the first starts the server, the second finds it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Launched l = launch(dir, probe("Fails"));
        const int status = waitFor(l);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string out = slurp(l.out);
        EXPECT_NE(out.find("probe out served=1"), std::string::npos) << out;
        EXPECT_NE(out.find("probe err"), std::string::npos) << out;
        EXPECT_NE(out.find("[  FAILED  ] LauncherProbe.DISABLED_Fails"), std::string::npos) << out;
    }
    const Launched l = launch(dir, probe("Aborts"));
    const int status = waitFor(l);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

TEST(LauncherTest, AServedTestsExitHandlersRun) {
    const std::string dir = testdir::make("launcher");
    ASSERT_FALSE(dir.empty());
    const Launched l = launch(dir, probe("LeavesWorkToItsExit"));
    const int status = waitFor(l);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << slurp(l.out);
    EXPECT_NE(slurp(l.out).find("served=1"), std::string::npos) << slurp(l.out);
    EXPECT_EQ(slurp(dir + "/exited"), "yes\n");
}

TEST(LauncherTest, AKilledLauncherTakesItsTestWithIt) {
    const std::string dir = testdir::make("launcher");
    ASSERT_FALSE(dir.empty());
    const Launched l = launch(dir, probe("Sleeps"));
    pid_t test = 0;
    for (int i = 0; i < 1200 && test == 0; ++i) {
        std::ifstream(dir + "/pid") >> test;
        if (test == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(test, 0) << slurp(l.out);
    EXPECT_NE(test, l.pid);  // a child of the server, not the launcher become the program
    kill(l.pid, SIGKILL);
    waitFor(l);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = kill(test, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone);
    if (!gone) kill(test, SIGKILL);
}

TEST(LauncherTest, WithoutAServerTheProgramRunsItself) {
    const std::string dir = testdir::make("launcher");
    ASSERT_FALSE(dir.empty());
    // No folder for the socket.
    Launched l = launch(dir, probe("Fails"), {"GAME_TEST_SERVER_DIR=/proc/none"});
    int status = waitFor(l);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(slurp(l.out).find("probe out served=0"), std::string::npos) << slurp(l.out);
    // A program that never becomes a server.
    l = launch(dir, {"/bin/sh", "-c", "echo plain; exit 3"}, {"GAME_TEST_SERVER_DIR=" + dir});
    status = waitFor(l);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(slurp(l.out), "plain\n");
}

}  // namespace
