// The server side of testing/fork_server.h. It runs before OSInit and before GoogleTest reads its
// flags: the child starts the program as a new process would, from the end of the static start-up.
#include "platform/testing/fork_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gametest {
namespace {

bool gServed = false;
bool gEnding = false;
int gStatus = 0;

// Registered before any static object of the program is made, so run after all of their
// destructors: a served child ends here, without the modules' teardown (the sanitizer
// unregistering every global, a write to the shadow of each), which would copy pages the child
// shares with its server, about a third of an empty test's cost.
void servedExit() {
    if (!gEnding) return;
    std::fflush(nullptr);
    std::_Exit(gStatus);
}
__attribute__((constructor(101))) void armServedExit() { std::atexit(servedExit); }

// A server with no child running ends after this long without a request.
constexpr int kIdleMs = 20000;

struct Child {
    pid_t pid;
    int pidfd;
    int conn;  // -1 once the client is gone
};

void reply(int conn, int32_t kind, int32_t value) {
    const ForkReply r{kind, value};
    (void)send(conn, &r, sizeof r, MSG_NOSIGNAL);
}

// One request: the argv and the three descriptors. False for anything else.
bool readRequest(int conn, std::vector<std::string>* args, int fds[3]) {
    std::vector<char> buf(1 << 18);
    iovec iov{buf.data(), buf.size()};
    alignas(cmsghdr) char ctl[CMSG_SPACE(3 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = ctl;
    msg.msg_controllen = sizeof ctl;
    pollfd p{conn, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    const ssize_t n = recvmsg(conn, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    int got = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const int count = int((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            for (int i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (got < 3) fds[got++] = fd;
                else close(fd);
            }
        }
    }
    const size_t head = sizeof kForkRequest;
    bool ok = got == 3 && n > ssize_t(head) && !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) &&
              std::memcmp(buf.data(), kForkRequest, head) == 0 && buf[size_t(n) - 1] == 0;
    if (ok) {
        for (size_t at = head; at < size_t(n);) {
            const size_t len = std::strlen(buf.data() + at);
            args->emplace_back(buf.data() + at, len);
            at += len + 1;
        }
        ok = !args->empty();
    }
    if (!ok) {
        for (int i = 0; i < got; ++i) close(fds[i]);
    }
    return ok;
}

// Ends the process, but in a forked child, where it returns.
void serve(const char* path, int ready, int* argc, char*** argv) {
    signal(SIGPIPE, SIG_IGN);
    const int ls = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (ls < 0 || std::strlen(path) >= sizeof addr.sun_path) _exit(1);
    std::strcpy(addr.sun_path, path);
    if (bind(ls, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(ls, 64) != 0) _exit(1);
    struct stat mine{};
    stat(path, &mine);
    if (ready >= 0) {
        (void)!write(ready, "1", 1);
        close(ready);
    }
    const pid_t server = getpid();
    std::vector<Child> children;
    for (;;) {
        std::vector<pollfd> fds{{ls, POLLIN, 0}};
        for (const Child& c : children) {
            fds.push_back({c.pidfd, POLLIN, 0});
            fds.push_back({c.conn, c.conn >= 0 ? short(POLLIN) : short(0), 0});
        }
        const int n = poll(fds.data(), fds.size(), children.empty() ? kIdleMs : -1);
        if (n < 0 && errno != EINTR) _exit(1);
        if (n == 0) {
            // Idle: the socket goes (unless a newer server has it already); a client that
            // connected meanwhile sees the connection closed and runs the program itself.
            struct stat now{};
            if (stat(path, &now) == 0 && now.st_ino == mine.st_ino && now.st_dev == mine.st_dev) unlink(path);
            _exit(0);
        }
        if (n < 0) continue;
        for (size_t i = 0; i < children.size(); ++i) {
            Child& c = children[i];
            const pollfd& done = fds[1 + 2 * i];
            const pollfd& client = fds[2 + 2 * i];
            if (c.conn >= 0 && (client.revents & (POLLIN | POLLHUP | POLLERR))) {
                // The client is gone (killed at its time-out): so is its test.
                kill(-c.pid, SIGKILL);
                kill(c.pid, SIGKILL);
                close(c.conn);
                c.conn = -1;
            }
            if (done.revents & POLLIN) {
                int status = 0;
                if (waitpid(c.pid, &status, 0) == c.pid) {
                    // What the test left running in its group goes with it.
                    kill(-c.pid, SIGKILL);
                    if (c.conn >= 0) reply(c.conn, kForkStatus, status);
                }
                if (c.conn >= 0) close(c.conn);
                close(c.pidfd);
                c.pid = -1;
            }
        }
        std::erase_if(children, [](const Child& c) { return c.pid < 0; });
        if (!(fds[0].revents & POLLIN)) continue;
        const int conn = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        // Only our own user's launchers: the socket's folder is private, and this holds if it is not.
        ucred peer{};
        socklen_t len = sizeof peer;
        if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
            close(conn);
            continue;
        }
        std::vector<std::string> args;
        int io[3];
        if (!readRequest(conn, &args, io)) {
            close(conn);
            continue;
        }
        // _Fork, not fork: the server holds no lock, and the sanitizer's fork handlers (which lock
        // and unlock every bucket of its stack table, a copy of each of its pages in the child and
        // again in the server) were half of a served test's cost.
        const pid_t pid = _Fork();
        if (pid == 0) {
            // The child: the client's streams, a process group of its own (killed whole with the
            // client), and no life beyond the server's.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != server) _exit(1);
            setpgid(0, 0);
            signal(SIGPIPE, SIG_DFL);
            close(ls);
            close(conn);
            for (const Child& c : children) {
                close(c.pidfd);
                if (c.conn >= 0) close(c.conn);
            }
            for (int i = 0; i < 3; ++i) {
                dup2(io[i], i);
                if (io[i] > 2) close(io[i]);
            }
            static std::vector<std::string> keep;
            static std::vector<char*> ptrs;
            keep = std::move(args);
            for (std::string& a : keep) ptrs.push_back(a.data());
            ptrs.push_back(nullptr);
            *argc = int(keep.size());
            *argv = ptrs.data();
            return;
        }
        for (int i = 0; i < 3; ++i) close(io[i]);
        if (pid < 0) {
            close(conn);
            continue;
        }
        setpgid(pid, pid);
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(conn);
            continue;
        }
        fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        reply(conn, kForkStarted, pid);
        children.push_back({pid, pidfd, conn});
    }
}

}  // namespace

void forkServeIfAsked(int* argc, char*** argv) {
    const char* path = std::getenv(kForkServerEnv);
    if (!path) return;
    const std::string own = path;
    const char* r = std::getenv(kForkReadyEnv);
    const int ready = r ? std::atoi(r) : -1;
    unsetenv(kForkServerEnv);
    unsetenv(kForkReadyEnv);
    serve(own.c_str(), ready, argc, argv);
    gServed = true;
}

bool forkServed() { return gServed; }

void servedEnding(int status) {
    if (!gServed) return;
    gStatus = status;
    gEnding = true;
}

}  // namespace gametest
