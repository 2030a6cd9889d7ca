// The outputs a command line asks for, closed and checked at the end of a run.
#include "platform/host/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ax/ax_host.h"
#include "platform/host/present.h"
#include "platform/os/os_host.h"

namespace {
std::vector<HostOutputCloseFn>& closers() {
    static std::vector<HostOutputCloseFn> list;
    return list;
}
bool g_noResult = false;
}  // namespace

void hostOutputNoResult() { g_noResult = true; }
bool hostOutputResultMissing() { return g_noResult; }

FILE* hostOpenOutput(const std::string& path, const char* mode, std::string* why) {
    // Without O_NONBLOCK the open of a named pipe waits for a reader, for ever and deaf to signals.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *why = errno == ENXIO ? "a named pipe that nobody reads" : std::strerror(errno);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* f = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, mode);
    if (f == nullptr) {
        *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

void hostOutputFailed(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "game: %s\n", what.c_str());
    OSHostExit(OS_EXIT_OUTPUT);
}

void hostOutputOnClose(HostOutputCloseFn close) {
    for (HostOutputCloseFn f : closers())
        if (f == close) return;
    closers().push_back(close);
}

bool hostOutputsClose() {
    bool ok = AXHostCloseSinks();
    for (HostOutputCloseFn f : closers()) ok = f() && ok;
    return hostPresentCheckShots() && ok;
}
