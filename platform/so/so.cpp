/*
 * Keeps two flags under one lock so that SOStartup succeeds only after SOInit, and a repeat of
 * either gives SO_EALREADY. Injected faults return first, leaving both flags unchanged.
 */
#include "platform/so/so.h"

#include <mutex>
#include "platform/host/faults.h"

namespace {
std::mutex g_lock;
bool g_init = false;
bool g_up = false;
}  // namespace

s32 SOInit(const SOLibraryConfig* config) {
    s32 fault = 0;
    if (hostFaultTake("so.init", &fault)) return fault;
    std::lock_guard<std::mutex> l(g_lock);
    if (!config || !config->alloc || !config->free) return -1;
    if (g_init) return SO_EALREADY;
    g_init = true;
    return SO_SUCCESS;
}

s32 SOStartup() {
    s32 fault = 0;
    if (hostFaultTake("so.startup", &fault)) return fault;
    std::lock_guard<std::mutex> l(g_lock);
    if (!g_init) return -1;
    if (g_up) return SO_EALREADY;
    g_up = true;
    return SO_SUCCESS;
}

s32 SOCleanup() {
    std::lock_guard<std::mutex> l(g_lock);
    // g_init stays set, so SOStartup may follow without another SOInit.
    g_up = false;
    return SO_SUCCESS;
}

s32 SOFinish() {
    std::lock_guard<std::mutex> l(g_lock);
    g_init = false;
    g_up = false;
    return SO_SUCCESS;
}

// 51000 for the library that would not start, 51001 to 51999 from the result's size.
s32 NETGetStartupErrorCode(s32 result) {
    if (result == s32(0x80000000u)) return 51000;
    // Widened before negating, so no s32 overflows. -1 gives 51001, -999 gives 51999 and -1000
    // wraps to 51001.
    const s64 magnitude = result < 0 ? -s64(result) : s64(result);
    return s32(51000 + 1 + (magnitude - 1) % 999);
}
