// Game allocator, work pool and the character pools.
#include "app/work.h"

#include <algorithm>
#include <cstring>

#include "chara/pchr.h"
#include "app/lib_if.h"
#include "platform/addr.h"
#include "platform/mem/mem_poison.h"
#include "platform/os/os.h"

APP_WORK app_wk;

// The program id lives beside the pools, which are reallocated by it.
s32 cur_maph = -1, cur_mapl = -1;
s32 last_maph = -1, last_mapl = -1;

u32 pgworkEx;
u32 pgworkEx_top;
u32 pgworkEx_end;
u32 pgworkEx_size;
s32 gworkMemoryMode;

_PDISP* pdsp;
s32 pdsp_num;
_PANM* panm;
s32 panm_num;

namespace {

const int MEM_MUTEX = 5;

bool online() { return (app_wk.wifi_flag & APPW_MODE) != 0; }

bool extend_mode() { return gworkMemoryMode == 1; }

u32& cursor() { return extend_mode() ? pgworkEx_top : app_wk.gwork_top; }
u32 pool_end() { return extend_mode() ? pgworkEx_end : app_wk.gwork_end; }

u32 align_up(u32 v, u32 align) { return (v + align - 1) & (0u - align); }

// Sanitizer build: the bytes above a pool's cursor are poisoned, except while a loader uses
// them as scratch (from gwork_align until its next claim), and a red zone follows each claim:
// at least one byte, up to the sanitizer's 8-byte granule, so the pool's packing changes as
// little as it can. A normal build compiles all of this away.
bool scratch_open[2] = {true, true};  // a new pool is one unpoisoned block

int pool_index() { return extend_mode() ? 1 : 0; }

// End of a claim of `size` bytes at p: the red zone, and the next block on a fresh granule. A
// claim that reaches the pool's end has what lies beyond the pool as its red zone, so a request
// for all that is left is served as in a normal build.
u32 claim_end(u32 p, u32 size) {
    if (!MEM_POISON) return p + size;
    u32 end = align_up(p + size + 1, 8);
    return end > pool_end() && p + size >= p && p + size <= pool_end() ? pool_end() : end;
}

void poison_claim(u32 p, u32 size, u32 next) {
    if (!MEM_POISON) return;
    MEMUnpoison(klvPtr<void>(p), size);
    int i = pool_index();
    u32 to = scratch_open[i] ? pool_end() : next;
    if (to > p + size) MEMPoison(klvPtr<void>(p + size), to - (p + size));
    scratch_open[i] = false;
}

void poison_free(int pool, u32 from, u32 end) {
    if (!MEM_POISON) return;
    if (from != 0 && end > from) MEMPoison(klvPtr<void>(from), end - from);
    scratch_open[pool] = false;
}

}  // namespace

void* MEMAlloc(u32 size, int align, int area, int tag) {
    bool locked = false;
    if (online() && area >= MEMAREA_MEM1 && area <= MEMAREA_GWORK) {
        klvLockMutex(MEM_MUTEX);
        locked = true;
    }
    void* p = nullptr;
    switch (area) {
    case MEMAREA_GWORK:
        p = gwork_alloc(size, (u32)align);
        break;
    case MEMAREA_MEM1_2:
        p = MEMAlloc(size, align, MEMAREA_MEM1, tag);
        if (p == nullptr) p = klvMemGet(size, align, 1);
        break;
    case MEMAREA_MEM2_1:
        p = MEMAlloc(size, align, MEMAREA_MEM2, tag);
        if (p == nullptr) p = klvMemGet(size, align, 0);
        break;
    case MEMAREA_MEM1:
    case MEMAREA_MEM2:
        p = klvMemGet(size, align, (s8)area);
        break;
    default:
        break;
    }
    if (locked) klvUnlockMutex(MEM_MUTEX);
    return p;
}

void MEMFree(void* p) {
    bool locked = online();
    if (locked) klvLockMutex(MEM_MUTEX);
    u32 a = klvAddr(p);
    if (!OSIsMEM2Address(p)) {
        klvMemFree(p);
    } else if ((a >= app_wk.gwork_base && a < app_wk.gwork_end) || (pgworkEx != 0 && a >= pgworkEx && a < pgworkEx_end)) {
        // Pool blocks vanish with the next program change (the extension's with its next restart);
        // handed to the heap, a block inside the extension would free part of the extension itself.
    } else {
        klvMemFree(p);
    }
    if (locked) klvUnlockMutex(MEM_MUTEX);
}

void* gwork_alloc(u32 size, u32 align) {
    u32& top = cursor();
    u32 p = align_up(top, align);
    u32 next = MEM_POISON ? claim_end(p, size) : (p + size + 3) & ~3u;
    // A request beyond the pool's end is refused rather than handed out past the pool.
    if (p < top || next < p || next > pool_end()) return nullptr;
    top = next;
    poison_claim(p, size, next);
    return klvPtr<void>(p);
}

void gwork_add(u32 size, u32 align) {
    u32& top = cursor();
    u32 at = top;
    u32 next = align_up(claim_end(top, size), align);
    if (next < top || next > pool_end()) next = pool_end();
    top = next;
    poison_claim(at, next > at ? std::min(next - at, size) : 0, next);  // a clamp cuts the claim
}

u32 gwork_align(u32 align) {
    u32& top = cursor();
    u32 next = align_up(top, align);
    if (next <= pool_end()) top = next;
    // What follows is the caller's scratch until it claims it.
    if (MEM_POISON && top < pool_end()) {
        MEMUnpoison(klvPtr<void>(top), pool_end() - top);
        scratch_open[pool_index()] = true;
    }
    return top;
}

s32 gwork_rest(int pool) {
    if (pool == 1) return (s32)(pgworkEx_end - pgworkEx_top);
    return (s32)(app_wk.gwork_end - app_wk.gwork_top);
}

s32 gwork_rest() { return gwork_rest(extend_mode() ? 1 : 0); }

void gwork_sp_init() {
    app_wk.gwork_top = app_wk.gwork_reset;
    app_wk.gwork_sp = 32;
    poison_free(0, app_wk.gwork_top, app_wk.gwork_end);
}

void gwork_push() {
    if (app_wk.gwork_sp <= 0) return;  // mark stack full
    app_wk.gwork_sp -= 1;
    app_wk.gwork_mark[app_wk.gwork_sp] = app_wk.gwork_top;
}

void gwork_pop() {
    if (app_wk.gwork_sp >= 32) return;  // nothing marked
    app_wk.gwork_top = app_wk.gwork_mark[app_wk.gwork_sp];
    app_wk.gwork_sp += 1;
    poison_free(0, app_wk.gwork_top, app_wk.gwork_end);
}

int gwork_getMemoryMode() { return gworkMemoryMode; }
void gwork_setMemoryMode(int mode) { gworkMemoryMode = mode; }
void gwork_setNormalMode() { gworkMemoryMode = 0; }
void gwork_setExtendMode() { gworkMemoryMode = 1; }

void* gworkEx_allocMem(u32 size) {
    void* p = MEMAlloc(size, 32, MEMAREA_MEM2, 2);
    if (p == nullptr) return nullptr;
    pgworkEx = pgworkEx_top = klvAddr(p);
    pgworkEx_end = pgworkEx + size;
    pgworkEx_size = size;
    if (MEM_POISON) scratch_open[1] = true;
    return p;
}

void gworkEx_restart() {
    pgworkEx_top = pgworkEx;
    poison_free(1, pgworkEx, pgworkEx_end);
}

void gworkEx_freeMem() {
    if (pgworkEx != 0) {
        void* block = klvPtr<void>(pgworkEx);
        // Closed before the free: MEMFree keeps whatever lies inside an open extension, the
        // extension's own block too, and each program that opened one would lose it to the heap.
        pgworkEx = pgworkEx_top = pgworkEx_end = pgworkEx_size = 0;
        MEMFree(block);
    }
    gworkMemoryMode = 0;
}

extern s32 cur_maph, last_maph;

void pdsp_reset() {
    bool realloc = false;
    if (cur_maph == last_maph && cur_maph != -1) {
        realloc = false;
    } else if (cur_maph == -1 || cur_maph == 492 || last_maph == 492) {
        realloc = true;
    }
    if (pdsp == nullptr || panm == nullptr) realloc = true;
    if (realloc) {
        if (pdsp != nullptr) MEMFree(pdsp);
        if (panm != nullptr) MEMFree(panm);
        pdsp_num = 256;
        panm_num = 256;
        pdsp = (_PDISP*)MEMAlloc(sizeof(_PDISP) * pdsp_num, -32, MEMAREA_MEM1, 29);
        panm = (_PANM*)MEMAlloc(sizeof(_PANM) * panm_num, -32, MEMAREA_MEM1, 29);
    }
    if (pdsp != nullptr) std::memset((void*)pdsp, 0, sizeof(_PDISP) * pdsp_num);
    if (panm != nullptr) std::memset((void*)panm, 0, sizeof(_PANM) * panm_num);
}
