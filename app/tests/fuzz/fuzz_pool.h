// The application's work pool for a harness: one block of the game's second heap, the pool's
// fields pointed at it with an empty mark stack.
#pragma once
#include "app/work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"

namespace fuzz {

inline void startWorkPool(u32 size) {
    u8* pool = static_cast<u8*>(klvMemGet(size, 64, KLV_MEM2));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + size;
    app_wk.gwork_sp = 32;
}

}  // namespace fuzz
