// GameCube controller ports: present as an interface, always empty.
#include "platform/pad/pad.h"
#include <cstring>

namespace {
u32 g_reset_mask = 0;
u32 g_recal_mask = 0;
}  // namespace

BOOL PADInit() { return TRUE; }

// The caller's array must hold PAD_MAX_CONTROLLERS entries. Each is zeroed before err is set, so
// no stale buttons or sticks remain; a null pointer also gives 0.
u32 PADRead(PADStatus* status) {
    if (!status) return 0;
    for (s32 i = 0; i < PAD_MAX_CONTROLLERS; i++) {
        std::memset(&status[i], 0, sizeof(PADStatus));
        status[i].err = PAD_ERR_NO_CONTROLLER;
    }
    return 0;
}

void PADClamp(PADStatus*) {}

// Each call replaces the stored mask instead of adding to it.
BOOL PADReset(u32 mask) {
    g_reset_mask = mask;
    return TRUE;
}

BOOL PADRecalibrate(u32 mask) {
    g_recal_mask = mask;
    return TRUE;
}

u32 PADHostLastResetMask() { return g_reset_mask; }
u32 PADHostLastRecalibrateMask() { return g_recal_mask; }
