// The two memory arenas, mapped at fixed low addresses so heap addresses fit 32 bits.
#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "platform/mem/mem_poison.h"
#if MEM_POISON
#include <sanitizer/lsan_interface.h>
#endif
#include "platform/os/os_internal.h"

namespace {
u8* arenaLo[2];
u8* arenaHi[2];

// True when no mapping of this process overlaps [base, base + size).
bool rangeIsFree(uintptr_t base, uintptr_t size) {
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return false;
    bool freeRange = true;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        if (std::sscanf(line, "%lx-%lx", &lo, &hi) == 2 && lo < base + size && hi > base) {
            freeRange = false;
            break;
        }
    }
    std::fclose(f);
    return freeRange;
}

u8* mapArena(const char* name, u32 base, u32 size) {
    // Under AddressSanitizer an arena stays closed until the process first asks for it (openArena).
    const int prot = MEM_POISON ? PROT_NONE : PROT_READ | PROT_WRITE;
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(base));
    void* p = mmap(want, size, prot, flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != MAP_FAILED && p != want) {
        // The flag was ignored (an old kernel or a tool's own mmap): check the range ourselves.
        munmap(p, size);
        p = rangeIsFree(base, size) ? mmap(want, size, prot, flags | MAP_FIXED, -1, 0) : MAP_FAILED;
        if (p == MAP_FAILED) errno = EEXIST;
    }
    if (p == MAP_FAILED || p != want) {
        std::fprintf(stderr, "cannot map the %s arena at 0x%08x (%u bytes): %s\n", name, base, size,
                     std::strerror(errno));
        std::fflush(stderr);
        _exit(OS_EXIT_FATAL);
    }
    // In huge pages: the game fills its heaps densely, and a page fault a 4 KB page was a quarter
    // of a short game run's processor time.
    madvise(p, size, MADV_HUGEPAGE);
#if MEM_POISON
    // the game keeps pointers to the host's blocks in its own heaps: the leak check reads them there
    __lsan_register_root_region(p, size);
#endif
    return static_cast<u8*>(p);
}

u8* alignUp(u8* p, u32 align) {
    if (align < 1) align = 1;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<u8*>((a + align - 1) / align * align);
}

void openArena(int i);

void* allocLo(int i, u32 size, u32 align) {
    openArena(i);
    u8* p = alignUp(arenaLo[i], align);
    if (p + size > arenaHi[i] || p + size < p) return nullptr;
    arenaLo[i] = alignUp(p + size, align);
    MEMUnpoison(p, size);
    return p;
}
#if MEM_POISON
// The sanitizer's shadow of an arena in huge pages: poisoning the 320 MB of arenas writes 40 MB of
// shadow, ten thousand small page faults, which were half of a test process's start-up. The shadow's
// offset is not a multiple of a huge page: the advice takes in the huge pages at both ends, whose
// other part shadows the memory beside the arena, else their 4 KB pages fault one by one.
void adviseHugeShadow(const u8* p, size_t n) {
    size_t scale = 0, offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    const uintptr_t page = 2u << 20;
    const uintptr_t lo = ((reinterpret_cast<uintptr_t>(p) >> scale) + offset) & ~(page - 1);
    const uintptr_t hi = (((reinterpret_cast<uintptr_t>(p) + n) >> scale) + offset + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
}
#endif

// An arena is opened the first time the process asks for it. Under AddressSanitizer it is mapped
// without access until then and its shadow poisoned only then: writing the shadow of 320 MB was
// most of a test process's start-up, and most test processes never use an arena. A stray access
// into an arena nobody asked for faults.
void openArena(int i) {
    OSInit();
#if MEM_POISON
    static std::once_flag opened[2];
    std::call_once(opened[i], [i] {
        const u32 size = i == 0 ? OS_MEM1_SIZE : OS_MEM2_SIZE;
        u8* base = reinterpret_cast<u8*>(static_cast<uintptr_t>(i == 0 ? OS_MEM1_BASE : OS_MEM2_BASE));
        if (mprotect(base, size, PROT_READ | PROT_WRITE) != 0) {
            std::fprintf(stderr, "cannot open the %s arena: %s\n", i == 0 ? "MEM1" : "MEM2", std::strerror(errno));
            std::fflush(stderr);
            _exit(OS_EXIT_FATAL);
        }
        // Nothing is usable until it is handed out.
        adviseHugeShadow(base, size);
        MEMPoison(base, size);
    });
#else
    (void)i;
#endif
}
} // namespace

void OSiInitArenas() {
    arenaLo[0] = mapArena("MEM1", OS_MEM1_BASE, OS_MEM1_SIZE);
    arenaHi[0] = arenaLo[0] + OS_MEM1_SIZE;
    arenaLo[1] = mapArena("MEM2", OS_MEM2_BASE, OS_MEM2_SIZE);
    arenaHi[1] = arenaLo[1] + OS_MEM2_SIZE;
}

void* OSGetMEM1ArenaLo() { openArena(0); return arenaLo[0]; }
void* OSGetMEM1ArenaHi() { openArena(0); return arenaHi[0]; }
void* OSGetMEM2ArenaLo() { openArena(1); return arenaLo[1]; }
void* OSGetMEM2ArenaHi() { openArena(1); return arenaHi[1]; }
void OSSetMEM1ArenaLo(void* p) { openArena(0); arenaLo[0] = static_cast<u8*>(p); }
void OSSetMEM1ArenaHi(void* p) { openArena(0); arenaHi[0] = static_cast<u8*>(p); }
void OSSetMEM2ArenaLo(void* p) { openArena(1); arenaLo[1] = static_cast<u8*>(p); }
void OSSetMEM2ArenaHi(void* p) { openArena(1); arenaHi[1] = static_cast<u8*>(p); }
void* OSAllocFromMEM1ArenaLo(u32 size, u32 align) { return allocLo(0, size, align); }
void* OSAllocFromMEM2ArenaLo(u32 size, u32 align) { return allocLo(1, size, align); }
