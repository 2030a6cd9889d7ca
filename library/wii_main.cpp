// The program's entry point: the host side first (options, window or headless, input), then
// the library's start-up and its frame loop, which never returns.
#include "library/klv_main.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

int main(int argc, char** argv) {
    hostParseOptions(argc, argv);
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    VIInit();
    if (!klvStartUp()) return 70;
    for (;;) klvFrame();
}
