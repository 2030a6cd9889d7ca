// test_launcher PROGRAM [ARGS...]: runs one test of a test program through the program's fork
// server (testing/fork_server.h), started here when none runs, and ends as the test did. ctest
// runs every test through it: a test then costs a fork of a started program, not the program's
// loading, sanitizer set-up and static start-up. Anything amiss with the server (none can start,
// the socket path is too long, it goes away before the test ends) and the program runs here itself.
//
// A server serves one build of one program, in one working directory and environment: its socket
// (<program's folder>/test_servers/<program>-<key>.sock, GAME_TEST_SERVER_DIR overrides the folder)
// is named by a hash of those. A lock file beside it lets one client start it.
//
// Built without the sanitizers and without the C++ library's start-up: it is started for each test.
#include "platform/testing/fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

using gametest::ForkReply;

[[noreturn]] void runItself(char** args) {
    execv(args[0], args);
    std::fprintf(stderr, "test_launcher: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

struct Hash {
    unsigned long long h = 1469598103934665603ull;
    void add(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void add(const char* s) { add(s, std::strlen(s) + 1); }
};

int connectTo(const char* path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    close(fd);
    return -1;
}

// Starts the program as the server, detached (its own session, no streams of ours), and waits until
// it listens. False if it could not.
bool startServer(const char* program, const char* path) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    const pid_t mid = fork();
    if (mid < 0) return false;
    if (mid == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        const int null = open("/dev/null", O_RDWR);
        for (int i = 0; i < 3; ++i) dup2(null, i);
        if (null > 2) close(null);
        const int w = fcntl(ready[1], F_DUPFD, 3);  // without close-on-exec
        char num[16];
        std::snprintf(num, sizeof num, "%d", w);
        setenv(gametest::kForkServerEnv, path, 1);
        setenv(gametest::kForkReadyEnv, num, 1);
        char* const args[] = {const_cast<char*>(program), nullptr};
        execv(program, args);
        _exit(127);
    }
    close(ready[1]);
    waitpid(mid, nullptr, 0);
    // A sanitizer build's start-up takes a good part of a second on a loaded machine.
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    const bool ok = poll(&p, 1, 60000) == 1 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return ok;
}

bool receive(int fd, ForkReply* r, int32_t kind) {
    for (;;) {
        const ssize_t n = recv(fd, r, sizeof *r, 0);
        if (n < 0 && errno == EINTR) continue;
        return n == ssize_t(sizeof *r) && r->kind == kind;
    }
}

[[noreturn]] void endAs(int status) {
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGABRT;
    // The child dumped its core if it was to: this process ends by the same signal, without one.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_launcher PROGRAM [ARGS...]\n");
        return 2;
    }
    char** args = argv + 1;
    // A closed standard stream is /dev/null here, as the descriptors go to the child.
    for (int i = 0; i < 3; ++i) {
        if (fcntl(i, F_GETFD) < 0) open("/dev/null", O_RDWR);
    }
    // Listing the tests (at build time) needs no server.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) runItself(args);
    }
    char program[4096];
    struct stat st{};
    char cwd[4096];
    if (!realpath(args[0], program) || stat(program, &st) != 0 || !getcwd(cwd, sizeof cwd)) runItself(args);

    Hash key;
    key.add(program);
    key.add(&st.st_dev, sizeof st.st_dev);
    key.add(&st.st_ino, sizeof st.st_ino);
    key.add(&st.st_size, sizeof st.st_size);
    key.add(&st.st_mtim, sizeof st.st_mtim);
    key.add(cwd);
    for (char** e = environ; *e; ++e) key.add(*e);

    char dir[4096];
    if (const char* d = std::getenv("GAME_TEST_SERVER_DIR")) {
        std::snprintf(dir, sizeof dir, "%s", d);
    } else {
        std::snprintf(dir, sizeof dir, "%s", program);
        *std::strrchr(dir, '/') = 0;
        std::strncat(dir, "/test_servers", sizeof dir - std::strlen(dir) - 1);
    }
    const char* name = std::strrchr(program, '/') + 1;
    char path[sizeof(sockaddr_un::sun_path)];
    const int len = std::snprintf(path, sizeof path, "%s/%s-%016llx.sock", dir, name, key.h);
    if (len < 0 || size_t(len) >= sizeof path) runItself(args);

    int fd = connectTo(path);
    if (fd < 0) {
        mkdir(dir, 0700);
        char lockPath[sizeof path + 8];
        std::snprintf(lockPath, sizeof lockPath, "%.*s.lock", len - 5, path);
        const int lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) runItself(args);
        fd = connectTo(path);
        if (fd < 0) {
            unlink(path);
            if (startServer(program, path)) fd = connectTo(path);
        }
        close(lock);
        if (fd < 0) runItself(args);
    }

    // The request: argv, and our streams for the child's.
    size_t size = sizeof gametest::kForkRequest;
    for (char** a = args; *a; ++a) size += std::strlen(*a) + 1;
    char* buf = static_cast<char*>(std::malloc(size));
    if (!buf) runItself(args);
    std::memcpy(buf, gametest::kForkRequest, sizeof gametest::kForkRequest);
    size_t at = sizeof gametest::kForkRequest;
    for (char** a = args; *a; ++a) {
        const size_t n = std::strlen(*a) + 1;
        std::memcpy(buf + at, *a, n);
        at += n;
    }
    const int io[3] = {0, 1, 2};
    alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof io)] = {};
    iovec iov{buf, size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctl;
    msg.msg_controllen = sizeof ctl;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof io);
    std::memcpy(CMSG_DATA(c), io, sizeof io);
    ForkReply r{};
    if (sendmsg(fd, &msg, MSG_NOSIGNAL) != ssize_t(size) || !receive(fd, &r, gametest::kForkStarted)) {
        close(fd);
        runItself(args);  // the server went before starting the test: nothing of it has run
    }
    if (!receive(fd, &r, gametest::kForkStatus)) {
        // The server went with the test (its child does not outlive it): run it here after all.
        std::fprintf(stderr, "test_launcher: the test server of %s went away; running the test itself\n", program);
        close(fd);
        runItself(args);
    }
    endAs(r.value);
}
