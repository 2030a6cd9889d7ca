// Host services of the scheduler for the stand-in modules (DVD, VI, NAND, WPAD...), not for game code.
#pragma once
#include "platform/os/os.h"

// A polling call (DVDGetCommandBlockStatus, a loop on the clock...): a scheduling point at which
// other threads run and, when nothing else is ready, time moves to the next pending event.
void OSHostPoll();
// `while (!done(arg)) OSHostPoll();` with the same schedule, but while the caller is the only
// poller and nothing else is ready the scheduler evaluates `done` itself instead of handing the
// caller the processor only to look: a thread that sleeps and wakes often (a movie's decoder) then
// runs on without a host thread switch each time.
void OSHostPollUntil(bool (*done)(void*), void* arg);

// Queues fn(arg) to run in interrupt context at the first scheduling point at or after `when`
// (OSGetTime scale). Events due at the same time run in the order they were posted.
typedef void (*OSHostEventFn)(void* arg);
void OSHostPostEvent(OSTime when, OSHostEventFn fn, void* arg);

// Now, without the 1 µs step that OSGetTick makes under the virtual clock.
OSTime OSHostNow();
bool OSHostIsVirtualClock();

// Exit kinds and the process exit codes of each.
enum OSHostExitKind {
    OS_EXIT_POWER_OFF = 0,
    OS_EXIT_RESTART = 3,
    OS_EXIT_MENU = 4,
    OS_EXIT_DATA_MANAGER = 5,
    OS_EXIT_BAD_COMMAND_LINE = 2,
    OS_EXIT_FATAL = 70,
    OS_EXIT_OUTPUT = 74,  // an output the command line asked for could not be written
};
// Tests install a handler to catch exits (it must not return: throw or longjmp out).
typedef void (*OSHostExitHandler)(OSHostExitKind kind);
void OSHostSetExitHandler(OSHostExitHandler handler);
// An exit before the game runs (a refused command line, its message already printed): the
// installed handler is called, then the process exits with the kind's code, without the exit line.
[[noreturn]] void OSHostExitEarly(OSHostExitKind kind);
// Ends the run the way the console would (the host's own exits: an output that failed...).
[[noreturn]] void OSHostExit(OSHostExitKind kind);
