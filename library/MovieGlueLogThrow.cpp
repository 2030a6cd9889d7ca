// The movie middleware's log: its remarks on the debug console, its fatal errors stop the game.
#include "library/MovieGlueLogThrow.h"

#include <cstdint>

#include "library/wii_debug.h"
#include "platform/addr.h"
#include "platform/os/os.h"

namespace {
unsigned idOf(const MOInstance* in) { return unsigned(reinterpret_cast<uintptr_t>(in)); }
}  // namespace

void MoDebug(MOInstance* instance, const char* text) { cprintf("[Debug] Instance %08x : %s\n", idOf(instance), text); }

// The console stopped its scheduler and waited forever; the host's fatal stop ends the run instead.
void MoError(MOInstance* instance, const char* text) {
    cprintf("[FATAL ERROR] Instance %08x : %s\n", idOf(instance), text);
    OSPanic(__FILE__, __LINE__, "[FATAL ERROR] Instance %08x : %s\n", idOf(instance), text);
}
