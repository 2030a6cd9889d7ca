// The outputs a command line asks for, closed and checked at the end of a run.
#include "platform/host/output.h"

#include <cstdio>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/host/present.h"
#include "platform/os/os_host.h"

namespace {
std::vector<HostOutputCloseFn>& closers() {
    static std::vector<HostOutputCloseFn> list;
    return list;
}
}  // namespace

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
