// The program's entry point: the host side first (options, window or headless, input), then
// the library's start-up and its frame loop, which never returns.
#include <cstdio>
#include <cstdlib>
#include <string>
#include "library/klv_disc.h"
#include "library/klv_main.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/vi/vi.h"

namespace {
// A disc root without any of the game's archives is a wrong --disc (or an unbuilt sample disc):
// said before the first frame, as a bad command line.
void check_disc() {
    for (const char* name : klv_disc_arc_name)
        if (DVDConvertPathToEntrynum((std::string("/") + name).c_str()) >= 0) return;
    const std::string& root = DVDHostGetRoot();
    std::string names;
    for (const char* name : klv_disc_arc_name) names += std::string(names.empty() ? "" : ", ") + name;
    if (hostOptions().disc.empty())
        std::fprintf(stderr, "game: the sample disc %s is missing or empty; build it (make build) or give a disc "
                             "folder with --disc DIR (see --help)\n", root.c_str());
    else
        std::fprintf(stderr, "game: --disc %s holds none of the game's archives (%s) (see --help)\n",
                     hostOptions().disc.c_str(), names.c_str());
    std::exit(OS_EXIT_BAD_COMMAND_LINE);
}

// One game per save folder: a second one would replace the first one's saves with its own. Held
// before anything of the folder is read.
void hold_save_folder() {
    const NANDHostLock held = NANDHostLockRoot();
    if (held == NANDHostLock::IN_USE)
        std::fprintf(stderr, "game: save folder %s is in use by another game; end that game or give another folder "
                             "with --save DIR\n", NANDHostGetRoot().c_str());
    else if (held == NANDHostLock::BLOCKED)
        std::fprintf(stderr, "game: save folder %s cannot be held for this game alone: %s; remove that or give another "
                             "folder with --save DIR\n", NANDHostGetRoot().c_str(), NANDHostLockWhy().c_str());
    else
        return;
    std::exit(OS_EXIT_BAD_COMMAND_LINE);
}
}  // namespace

int main(int argc, char** argv) {
    hostParseOptions(argc, argv);
    hold_save_folder();
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    check_disc();
    VIInit();
    if (!klvStartUp()) return 70;
    for (;;) klvFrame();
}
