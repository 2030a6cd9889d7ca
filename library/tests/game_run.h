// Runs the built game headless, for the tests that play it end to end.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <filesystem>
#include <string>
#include <thread>
#include <system_error>
#include <mutex>
#include <vector>
#include "platform/testing/test_tree.h"

namespace gametest {

// A traced run's "match lineup S" line: each starter as id:code:role bits (hex).
struct Lineup {
    std::set<int> ids, codes;
    std::vector<int> takers, keys;  // penalty role (0x10) and key player (0x4000), keys sorted
    bool whole = true;              // every entry read
};
inline Lineup readLineup(const std::string& out, size_t line) {
    Lineup l;
    const size_t head = out.find_first_of("0123456789", out.find("lineup", line)) + 1;
    std::istringstream players(out.substr(head, out.find('\n', line) - head));
    for (std::string p; players >> p;) {
        int id = 0, code = 0;
        unsigned bits = 0;
        if (std::sscanf(p.c_str(), "%d:%d:%x", &id, &code, &bits) != 3) {
            l.whole = false;
            continue;
        }
        l.ids.insert(id);
        l.codes.insert(code);
        if (bits & 0x10) l.takers.push_back(id);
        if (bits & 0x4000) l.keys.push_back(id);
    }
    std::sort(l.keys.begin(), l.keys.end());
    return l;
}

// The boot notice (the strap) ends on a press once it has stood 60 frames: a script that means
// to go past it presses at kStrapPress (kStrapLines), and the first save then starts kBootShift
// frames later than a boot without the notice would.
inline constexpr int kStrapPress = 200;
inline constexpr int kBootShift = 110;
inline constexpr const char* kStrapLines = "200 0 A\n202 0 -\n";

// Drawing costs about ten times as much under the sanitizers: that build plays the long scripted runs
// undrawn and leaves their pictures to the normal build.
inline const bool kDrawnRuns = !sanitized();

struct GameRun {
    int status = -1;       // exit code; -1 when the game did not exit by itself
    std::string out;       // what it printed
    bool stopped = false;  // ended by runGameUntil once its output held enough
};

// The shell line of `game --headless --save DIR/nand ARGS` with DIR as the working folder (the shell
// gives way to the game, so that the game is the child a caller may end).
inline std::string gameCommand(const std::filesystem::path& dir, const std::string& args, const char* err) {
    return "cd '" + dir.string() + "' && exec '" + GAME_BINARY_DIR + "/game' --headless --save '" +
           (dir / "nand").string() + "' " + args + " " + err;
}

// A shell line run as a child whose standard output comes to `*out` (the pipe's read end); its pid, or
// -1 when it could not start.
inline pid_t startShell(const std::string& cmd, int* out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    *out = fds[0];
    return pid;
}

// `game --headless --save DIR/nand ARGS` with DIR as the working folder, ended (killed) as soon as
// `enough(out)` holds for what it has printed so far: a test that reads only the start of a long
// run need not play the rest. `enough` is asked after every read, with the whole output so far.
// Standard error joins the output unless `err` sends it elsewhere.
template <class Enough>
inline GameRun runGameUntil(const std::filesystem::path& dir, const std::string& args, Enough enough,
                            const char* err = "2>&1") {
    const std::string cmd = gameCommand(dir, args, err);
    GameRun r;
    int fd = -1;
    const pid_t pid = startShell(cmd, &fd);
    if (pid < 0) return r;
    char buf[1 << 16];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        r.out.append(buf, size_t(n));
        if (enough(r.out)) {
            kill(pid, SIGKILL);
            r.stopped = true;
            break;
        }
    }
    close(fd);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// `game --headless --save DIR/nand ARGS` with DIR as the working folder, played to its end.
// Standard error joins the output unless `err` sends it elsewhere.
inline GameRun runGame(const std::filesystem::path& dir, const std::string& args, const char* err = "2>&1") {
    const std::string cmd = gameCommand(dir, args, err);
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Games run side by side (each `game --headless --save DIR/nand ARGS` in its own DIR), each played
// to its end; their runs in the order given.
inline std::vector<GameRun> runGamesSideBySide(const std::vector<std::pair<std::filesystem::path, std::string>>& games) {
    std::vector<GameRun> runs(games.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < games.size(); i++)
        threads.emplace_back([&runs, &games, i] { runs[i] = runGame(games[i].first, games[i].second); });
    for (std::thread& t : threads) t.join();
    return runs;
}

// A game run as a child with its output drained by a thread, for a run that ends when the test says:
// end() asks it to power off (SIGTERM), so what it printed comes out whole.
struct Background {
    pid_t pid = -1;
    std::string out;
    mutable std::mutex guard;  // the reader appends to `out` while the test looks into it
    std::thread reader;

    Background() = default;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { end(1); }

    bool holds(const std::string& text) const {
        return holds_that([&](const std::string& o) { return o.find(text) != std::string::npos; });
    }
    template <class Done>
    bool holds_that(Done done) const {
        const std::lock_guard<std::mutex> l(guard);
        return done(out);
    }
    // `game --headless --save DIR/nand ARGS` in DIR, standard error joining the output.
    bool start(const std::filesystem::path& dir, const std::string& args) {
        int fd = -1;
        pid = startShell(gameCommand(dir, args, "2>&1"), &fd);
        if (pid < 0) return false;
        reader = std::thread([this, fd] {
            char buf[1 << 16];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                const std::lock_guard<std::mutex> l(guard);
                out.append(buf, size_t(n));
            }
            close(fd);
        });
        return true;
    }
    // Powered off (SIGKILL when it does not go within `grace_s`), reaped; its exit code or -1.
    int end(int grace_s = 20) {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        int st = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(grace_s);
        pid_t got = 0;
        while ((got = waitpid(pid, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (got == 0) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
        }
        pid = -1;
        if (reader.joinable()) reader.join();
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

// A frame limit no run reaches: a game of a pair plays until the test has seen what it needs.
inline constexpr const char* kUnlimited = " --frames 2000000000";

// Games run side by side (each `game --headless --save DIR/nand ARGS` in its own DIR, without a
// frame limit unless ARGS give one) until `done(games)` holds, within `seconds` of wall time, then powered off; their runs
// in the order given. Two games' frames hang on each other and on the host's load, so a test of them
// waits on what it needs, never on a frame count.
template <class Done>
inline std::vector<GameRun> runGamesUntil(const std::vector<std::pair<std::filesystem::path, std::string>>& games,
                                          Done done, int seconds = 240) {
    std::vector<Background> bg(games.size());
    std::vector<GameRun> runs(games.size());
    for (size_t i = 0; i < games.size(); i++)
        if (!bg[i].start(games[i].first, games[i].second + (games[i].second.find("--frames") == std::string::npos ? kUnlimited : "")))
            return runs;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done(static_cast<const std::vector<Background>&>(bg)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (size_t i = 0; i < games.size(); i++) {
        runs[i].status = bg[i].end();
        runs[i].out = bg[i].out;
    }
    return runs;
}

// A program of the build tree run as a child with pipes to its standard input and output (standard
// error stays the test's), ended with SIGKILL when the record goes.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string buf;

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { end(); }

    bool start(const std::vector<std::string>& argv) {
        int to[2], from[2];
        if (pipe(to) != 0) return false;
        if (pipe(from) != 0) {
            close(to[0]), close(to[1]);
            return false;
        }
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(to[0], STDIN_FILENO);
            dup2(from[1], STDOUT_FILENO);
            close(to[0]), close(to[1]), close(from[0]), close(from[1]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in = to[1];
        out = from[0];
        signal(SIGPIPE, SIG_IGN);
        return pid > 0;
    }
    // The next line it prints, within `ms`; empty when none came.
    std::string line(int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t nl = buf.find('\n');
            if (nl != std::string::npos) {
                std::string l = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return l;
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0 || out < 0) return "";
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char b[4096];
            const ssize_t n = read(out, b, sizeof b);
            if (n <= 0) return "";
            buf.append(b, size_t(n));
        }
    }
    // Sends one command line; false when the child cannot take it.
    bool tell(const std::string& cmd) {
        const std::string l = cmd + "\n";
        return in >= 0 && write(in, l.data(), l.size()) == ssize_t(l.size());
    }
    // Sends one command line and returns its answer.
    std::string ask(const std::string& cmd, int ms = 8000) { return tell(cmd) ? line(ms) : ""; }
    // A stop is only sent by kill(): the child's threads may still run a moment after it returns, so
    // a SIGSTOP waits (2 s at most) until every thread of the child shows as stopped.
    void signal_(int sig) {
        if (pid <= 0) return;
        kill(pid, sig);
        if (sig != SIGSTOP) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!allStopped() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool allStopped() const {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
            std::FILE* f = std::fopen((t.path() / "stat").c_str(), "r");
            if (f == nullptr) continue;
            char buf[512] = {};
            const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            // The state follows the command name's closing parenthesis.
            const char* close = std::strrchr(buf, ')');
            if (n == 0 || close == nullptr || close[1] == 0 || (close[2] != 'T' && close[2] != 't')) return false;
        }
        return !ec;
    }
    // SIGKILL (or `sig`) and reaped; the exit status, -1 when killed.
    int end(int sig = SIGKILL) {
        int status = -1;
        if (pid > 0) {
            kill(pid, sig);
            int st = 0;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            pid = -1;
        }
        if (in >= 0) close(in);
        if (out >= 0) close(out);
        in = out = -1;
        buf.clear();  // a child started again in this record reads only its own output
        return status;
    }
};

// game-service on 127.0.0.1 with its store in `dir`, on a free port (its first line), ending by
// itself after `lifetime` seconds. The port, or 0 when it did not start.
inline int startService(Child& svc, const std::filesystem::path& dir, int lifetime = 60,
                        const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {std::string(GAME_BINARY_DIR) + "/game-service", "--listen", "127.0.0.1",
                                     "--port", "0", "--dir", dir.string(), "--lifetime", std::to_string(lifetime)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!svc.start(argv)) return 0;
    return std::atoi(svc.line().c_str());
}

// The folders freshDir made, removed when the test program ends (not by a forked child).
struct FreshDirs {
    pid_t owner = getpid();
    std::vector<std::filesystem::path> dirs;
    ~FreshDirs() {
        if (getpid() != owner) return;
        std::error_code ec;
        for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
};

// An empty working folder of this test program under the temporary directory, removed at exit.
// Tests that run two games at once call it from two threads.
inline std::filesystem::path freshDir(const std::string& name) {
    static FreshDirs made;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (std::find(made.dirs.begin(), made.dirs.end(), dir) == made.dirs.end()) made.dirs.push_back(dir);
    return dir;
}

}  // namespace gametest
