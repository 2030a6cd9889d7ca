// Console print, panic, reset/power callbacks and the exits.
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/host/input.h"
#include "platform/host/output.h"
#include "platform/os/os_internal.h"

namespace {
OSHostExitHandler exitHandler;
OSResetCallback resetCallback;
OSPowerCallback powerCallback;

const char* exitName(OSHostExitKind kind) {
    switch (kind) {
    case OS_EXIT_POWER_OFF: return "power off";
    case OS_EXIT_RESTART: return "restart";
    case OS_EXIT_MENU: return "return to the menu";
    case OS_EXIT_DATA_MANAGER: return "go to the data manager";
    case OS_EXIT_BAD_COMMAND_LINE: return "bad command line";
    case OS_EXIT_FATAL: return "fatal error";
    case OS_EXIT_OUTPUT: return "an output could not be written";
    }
    return "exit";
}
} // namespace

void OSVReport(const char* fmt, va_list ap) {
    char line[2048];
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(line, sizeof line, fmt, again);
    va_end(again);
    if (n >= 0 && size_t(n) < sizeof line) {
        std::fputs(line, stdout);
        hostInputHeard(line);
    } else {
        std::vfprintf(stdout, fmt, ap);
    }
    std::fflush(stdout);
}

void OSReport(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    OSVReport(fmt, ap);
    va_end(ap);
}

void OSHostSetExitHandler(OSHostExitHandler handler) { exitHandler = handler; }

void OSHostExitEarly(OSHostExitKind kind) {
    if (exitHandler) exitHandler(kind);
    std::exit(static_cast<int>(kind));
}

void OSiExit(OSHostExitKind kind) {
    // What the run printed comes before its exit line; a standard output that could not take it
    // (a full disc, a closed descriptor) fails the run like any other output.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && kind == OS_EXIT_POWER_OFF) {
        std::fprintf(stderr, "game: standard output cannot be written (%s)\n", std::strerror(errno));
        kind = OS_EXIT_OUTPUT;
    }
    // The outputs asked for are finished first (a WAV gets its sizes): one that could not be
    // written makes a power-off a failed run.
    if (!hostOutputsClose() && kind == OS_EXIT_POWER_OFF) kind = OS_EXIT_OUTPUT;
    const char* name = kind == OS_EXIT_OUTPUT && hostOutputResultMissing() ? "the result could not be given" : exitName(kind);
    std::fprintf(stderr, "exit: %s (%d)\n", name, static_cast<int>(kind));
    std::fflush(stderr);
    if (exitHandler) exitHandler(kind);
    // Worker threads may be blocked on the scheduler: end the process without unwinding them.
    _exit(static_cast<int>(kind));
}

void OSHostExit(OSHostExitKind kind) { OSiExit(kind); }

void OSPanic(const char* file, int line, const char* fmt, ...) {
    std::fflush(stdout);
    std::fprintf(stderr, "panic %s:%d: ", file, line);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "\n");
    OSiExit(OS_EXIT_FATAL);
}

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
    OSResetCallback old = resetCallback;
    resetCallback = callback;
    return old;
}
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
    OSPowerCallback old = powerCallback;
    powerCallback = callback;
    return old;
}
BOOL OSGetResetButtonState() { return FALSE; }
void OSShutdownSystem() { OSiExit(OS_EXIT_POWER_OFF); }
void OSRestart(u32) { OSiExit(OS_EXIT_RESTART); }
void OSReturnToMenu() { OSiExit(OS_EXIT_MENU); }
void OSReturnToDataManager() { OSiExit(OS_EXIT_DATA_MANAGER); }
