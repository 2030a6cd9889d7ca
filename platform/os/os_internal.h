// Shared inside platform/os only.
#pragma once
#include "platform/os/os_host.h"

void OSiInitArenas();
void OSiInitScheduler();
// Ends the process with the kind's exit code (or hands the kind to a test's exit handler).
[[noreturn]] void OSiExit(OSHostExitKind kind);
