// The special-move scene's registration for the match suites: the work record made as the boot
// makes it (heaps, a work pool, the loader thread's record) and the frames that let its loader
// thread run, as the frame's retrace wait does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/os/os.h"

namespace wrtest {

constexpr u32 kPool = 0x100000;

// Once per process: heaps, mutexes, a load-cache buffer and the work record on a work pool of its
// own.
inline void start() {
    static bool done = false;
    if (done) return;
    done = true;
    OSInit();
    // a suite may have set up the heaps already
    if (klvsys.mem1_heap == nullptr) ASSERT_EQ(klvInitMem(), 1);
    wiiInitMutex();
    // The load cache's buffer, which the loader's opens of an absent block clear.
    klvsys.mcb_buf = static_cast<u8*>(klvMemGet(0x10000, 32, KLV_MEM2));
    klvsys.mcb_buf_size = 0x10000;
    u8* pool = static_cast<u8*>(klvMemGet(kPool + 64, 64, KLV_MEM2));
    const u32 base = app_wk.gwork_base, top = app_wk.gwork_top, end = app_wk.gwork_end;
    const s8 sp = app_wk.gwork_sp;
    app_wk.gwork_base = app_wk.gwork_top = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + kPool;
    app_wk.gwork_sp = 32;
    WAZInit();
    app_wk.gwork_base = base, app_wk.gwork_top = top, app_wk.gwork_end = end, app_wk.gwork_sp = sp;
}

// Lets the loader thread run (the frame's wait for the retrace).
inline void let_threads_run() { OSSleepMicroseconds(200); }

// No registration under way or left over from an earlier test.
inline void reset() {
    start();
    for (int i = 0; i < 10000 && !klvIsFinishedThread(&g_pWaza->thread); i++) let_threads_run();
    WAZA_REGIST::mTask.Clear();
    klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    WAZA_WORK& w = *g_pWaza;
    w.regist_id = w.side = w.player_num = 0;
    std::memset(w.players, 0, sizeof w.players);
    w.failmode = w.loaded = w.awake = w.special = 0;
}

}  // namespace wrtest
