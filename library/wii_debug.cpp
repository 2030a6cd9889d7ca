// Console print and the fatal error.
#include "library/wii_debug.h"
#include <cstdarg>
#include <cstdio>
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "platform/host/options.h"
#include "platform/os/os.h"

char errtxt_buff[2048];

bool klvDebugBuild() { return !klvIsReleaseBuild() || hostOptions().trace; }

void cprintf(const char* fmt, ...) {
    if (!klvDebugBuild() || !(klvwk.flag & KLV_FLAG_CPRINT)) return;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    OSLockMutex(&wiiwk.mutex_print);
    OSReport("%s", buf);
    OSUnlockMutex(&wiiwk.mutex_print);
}

char* get_sys_err_txt() { return errtxt_buff; }

namespace {
void formatError(const char* fmt, va_list ap) {
    std::vsnprintf(errtxt_buff, sizeof errtxt_buff, fmt, ap);
    klvwk.flag |= KLV_FLAG_DEBTEXT | KLV_FLAG_CPRINT;
}

// The host's console for errors is standard error; this is the one place the text is printed.
void reportError() {
    std::fflush(stdout);
    std::fprintf(stderr, "\n###### sys error ######\n%s\n###### sys error ######\n\n", errtxt_buff);
    std::fflush(stderr);
}

void wrapError() {
    // The message is cut so that the frame around it always fits.
    char text[sizeof errtxt_buff - 64];
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(sizeof text - 1), errtxt_buff);
    std::snprintf(errtxt_buff, sizeof errtxt_buff, "\n\n  ###### sys error ######\n\n   %s\n\n  ###### sys error ######",
                  text);
}
} // namespace

void sys_err_prt(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    formatError(fmt, ap);
    va_end(ap);
    reportError();
    // On the host a stop that never ends helps nobody: a debug build with a worker running, or
    // without a window to show the text on, ends like the release build.
    const bool showOnScreen = klvDebugBuild() && !klvIsReleaseBuild() && !wiiIsExecThread() && !hostOptions().headless;
    wrapError();
    if (showOnScreen) wiiErrDisp(errtxt_buff);
    // The text is on standard error already; the panic only names the stop.
    OSPanic("wii_debug", 56, "sys error");
}
