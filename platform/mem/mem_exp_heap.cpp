// Expanded heap: an address-ordered list of free regions; head allocations take the first
// region that fits from the low end, tail allocations the last one from the high end.
// Under AddressSanitizer everything in the heap but the callers' bytes is poisoned: free
// regions, block headers and a red zone of at least MEM_REDZONE bytes after every block.
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include "platform/gx/gx_memory.h"
#include "platform/mem/mem.h"
#include "platform/mem/mem_poison.h"

namespace {
constexpr u32 kHeapMagic = 0x45585048;  // "EXPH"
constexpr u16 kUsedMagic = 0x5544;      // "UD"
constexpr u32 kFreeMagic = 0x46524545;  // "FREE"
constexpr uintptr_t kHdr = 16;          // header before every block
constexpr uintptr_t kMinRegion = 32;    // smallest free region kept on its own
// Smallest rest of a region kept free after a block carved from it. Under AddressSanitizer a block
// takes at least 40 bytes with its header and red zone, so a rest under 64 bytes seldom served one:
// such slivers piled up by the hundred at the heap's low end, and every allocation and free walked
// past them (an eighth of an undrawn match's time there). They go to the block's red zone instead.
constexpr uintptr_t kMinRest = MEM_POISON ? 64 : kMinRegion;

struct FreeRegion {
    u32 magic;
    u32 size;  // whole region in bytes
    FreeRegion* prev;
    FreeRegion* next;
};

#if !MEM_POISON
struct UsedHdr {
    u16 magic;
    u16 tail;  // 1: allocated from the tail
    u32 gap;   // bytes between the region start and this header
    u32 size;  // bytes of the block after the header
    u32 heap;  // low 32 bits of the heap head, to catch frees to the wrong heap
};
#else
// The same header with room for the size the caller asked for: only that much is unpoisoned.
struct UsedHdr {
    u16 magic;
    u8 tail;
    u8 gap;     // below kMinRegion: a larger gap is a free region of its own
    u32 size;
    u32 heap;
    u32 asked;
};
#endif
static_assert(sizeof(UsedHdr) == kHdr);
} // namespace

struct MEMiHeapHead {
    u32 magic;
    u16 opt;
    pthread_mutex_t lock;
    u8* start;  // first byte managed
    u8* end;
    FreeRegion* head;
    FreeRegion* tail;
};

namespace {
struct Guard {
    MEMiHeapHead* h;
    explicit Guard(MEMiHeapHead* heap) : h(heap->opt & MEM_HEAP_OPT_THREAD_SAFE ? heap : nullptr) {
        if (h) pthread_mutex_lock(&h->lock);
    }
    ~Guard() {
        if (h) pthread_mutex_unlock(&h->lock);
    }
};

inline uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline u8* P(uintptr_t a) { return reinterpret_cast<u8*>(a); }

MEM_NO_POISON_CHECK FreeRegion* makeFree(uintptr_t start, uintptr_t size) {
    FreeRegion* r = reinterpret_cast<FreeRegion*>(start);
    r->magic = kFreeMagic;
    r->size = static_cast<u32>(size);
    r->prev = r->next = nullptr;
    return r;
}

MEM_NO_POISON_CHECK void unlink(MEMiHeapHead* h, FreeRegion* r) {
    if (r->prev) r->prev->next = r->next;
    else h->head = r->next;
    if (r->next) r->next->prev = r->prev;
    else h->tail = r->prev;
}

// Puts `r` in place of `old` (or after `prev` when old is null).
MEM_NO_POISON_CHECK void linkAfter(MEMiHeapHead* h, FreeRegion* prev, FreeRegion* r) {
    r->prev = prev;
    r->next = prev ? prev->next : h->head;
    if (r->next) r->next->prev = r;
    else h->tail = r;
    if (prev) prev->next = r;
    else h->head = r;
}

// Inserts a region, merging it with free neighbours.
MEM_NO_POISON_CHECK void insertFree(MEMiHeapHead* h, uintptr_t start, uintptr_t size) {
    FreeRegion* prev = nullptr;
    FreeRegion* next = h->head;
    // Walk from the nearer end of the list: head blocks sit low, tail blocks high.
    if (start > (A(h->start) + A(h->end)) / 2) {
        prev = h->tail;
        next = nullptr;
        while (prev && A(prev) > start) {
            next = prev;
            prev = prev->prev;
        }
    } else {
        while (next && A(next) < start) {
            prev = next;
            next = next->next;
        }
    }
    if (prev && A(prev) + prev->size == start) {
        prev->size += static_cast<u32>(size);
        if (next && A(prev) + prev->size == A(next)) {
            prev->size += next->size;
            unlink(h, next);
        }
        return;
    }
    FreeRegion* r = makeFree(start, size);
    if (next && start + size == A(next)) {
        r->size += next->size;
        unlink(h, next);
    }
    linkAfter(h, prev, r);
}

// Carves a block out of free region r; returns the user pointer.
// `asked` is the caller's size; `size` adds the red zone and the rounding.
MEM_NO_POISON_CHECK void* carve(MEMiHeapHead* h, FreeRegion* r, uintptr_t hdr, uintptr_t size, u32 asked, bool fromTail) {
    uintptr_t rs = A(r), re = rs + r->size;
    uintptr_t user = hdr + kHdr;
    uintptr_t end = user + size;
    FreeRegion* prev = r->prev;
    unlink(h, r);
    uintptr_t gap = hdr - rs;
    if (gap >= kMinRegion) {
        linkAfter(h, prev, makeFree(rs, gap));
        prev = reinterpret_cast<FreeRegion*>(rs);
        gap = 0;
    }
    if (re - end >= kMinRest) linkAfter(h, prev, makeFree(end, re - end));
    else end = re;
    UsedHdr* u = reinterpret_cast<UsedHdr*>(hdr);
    u->magic = kUsedMagic;
    u->tail = fromTail;
    u->gap = static_cast<u32>(gap);
    u->size = static_cast<u32>(end - user);
    u->heap = static_cast<u32>(A(h));
#if MEM_POISON
    u->asked = asked;
    MEMUnpoison(P(user), asked);
    if (h->opt & MEM_HEAP_OPT_0_CLEAR) std::memset(P(user), 0, asked);
#else
    (void)asked;
    if (h->opt & MEM_HEAP_OPT_0_CLEAR) std::memset(P(user), 0, size);
#endif
    return P(user);
}

// Where a block of `size` with alignment `align` would start inside r (head or tail), or 0.
MEM_NO_POISON_CHECK uintptr_t fitHead(const FreeRegion* r, uintptr_t size, uintptr_t align) {
    uintptr_t rs = A(r), re = rs + r->size;
    uintptr_t user = (rs + kHdr + align - 1) & ~(align - 1);
    return user + size <= re ? user - kHdr : 0;
}

MEM_NO_POISON_CHECK uintptr_t fitTail(const FreeRegion* r, uintptr_t size, uintptr_t align) {
    uintptr_t rs = A(r), re = rs + r->size;
    if (re < size + kHdr + rs) return 0;
    uintptr_t user = (re - size) & ~(align - 1);
    return user >= rs + kHdr ? user - kHdr : 0;
}
} // namespace

MEMHeapHandle MEMCreateExpHeapEx(void* start, u32 size, u16 opt) {
    uintptr_t s = (A(start) + 7) & ~uintptr_t(7);
    uintptr_t e = (A(start) + size) & ~uintptr_t(7);
    if (!start || e < s + sizeof(MEMiHeapHead) + kMinRegion * 2) return nullptr;
    GXHostTouchMemory(start, size);  // a queued display copy may still write it
    MEMiHeapHead* h = reinterpret_cast<MEMiHeapHead*>(s);
    std::memset(static_cast<void*>(h), 0, sizeof *h);
    h->magic = kHeapMagic;
    h->opt = opt;
    pthread_mutex_init(&h->lock, nullptr);
    uintptr_t first = (s + sizeof(MEMiHeapHead) + 15) & ~uintptr_t(15);
    h->start = P(first);
    h->end = P(e);
    h->head = h->tail = makeFree(first, e - first);
    MEMPoison(P(first), e - first);
    return h;
}

void* MEMDestroyExpHeap(MEMHeapHandle heap) {
    if (!heap) return nullptr;
    pthread_mutex_destroy(&heap->lock);
    heap->magic = 0;
    GXHostTouchMemory(heap->start, A(heap->end) - A(heap->start));
    MEMUnpoison(heap->start, heap->end - heap->start);  // the owner's memory again
    return heap;
}

MEM_NO_POISON_CHECK void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, u32 size, int align) {
    if (!heap) return nullptr;
    bool fromTail = align < 0;
    uintptr_t a = static_cast<uintptr_t>(fromTail ? -static_cast<s64>(align) : align);
    if (a & (a - 1)) return nullptr;  // not a power of two
    // Every region boundary stays 8-aligned so that free-region records are aligned.
    if (a < 8) a = 8;
    uintptr_t sz = (static_cast<uintptr_t>(size ? size : 1) + MEM_REDZONE + 7) & ~uintptr_t(7);
    Guard g(heap);
    if (!fromTail) {
        for (FreeRegion* r = heap->head; r; r = r->next)
            if (uintptr_t hdr = fitHead(r, sz, a)) return carve(heap, r, hdr, sz, size, false);
    } else {
        for (FreeRegion* r = heap->tail; r; r = r->prev)
            if (uintptr_t hdr = fitTail(r, sz, a)) return carve(heap, r, hdr, sz, size, true);
    }
    return nullptr;
}

MEM_NO_POISON_CHECK void MEMFreeToExpHeap(MEMHeapHandle heap, void* block) {
    if (!heap || !block) return;
    UsedHdr* u = reinterpret_cast<UsedHdr*>(P(A(block) - kHdr));
    // Checked under the lock, so two threads freeing one block cannot both pass.
    Guard g(heap);
    if (A(block) < A(heap->start) + kHdr || A(block) >= A(heap->end) || u->magic != kUsedMagic ||
        u->heap != static_cast<u32>(A(heap)))
        return;  // not a live block of this heap
    u->magic = 0;
    uintptr_t start = A(u) - u->gap;
    uintptr_t end = A(block) + u->size;
    GXHostTouchMemory(P(start), end - start);  // a queued display copy may still write it
    MEMPoison(block, u->size);
    insertFree(heap, start, end - start);
}

MEM_NO_POISON_CHECK u32 MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap) {
    if (!heap) return 0;
    Guard g(heap);
    u32 total = 0;
    for (FreeRegion* r = heap->head; r; r = r->next) total += r->size > kHdr ? r->size - kHdr : 0;
    return total;
}

MEM_NO_POISON_CHECK u32 MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int align) {
    if (!heap) return 0;
    uintptr_t a = static_cast<uintptr_t>(align < 0 ? -static_cast<s64>(align) : align);
    if (a < 8) a = 8;
    Guard g(heap);
    u32 best = 0;
    for (FreeRegion* r = heap->head; r; r = r->next) {
        uintptr_t user = (A(r) + kHdr + a - 1) & ~(a - 1);
        uintptr_t re = A(r) + r->size;
        if (user >= re) continue;
        uintptr_t room = (re - user) & ~uintptr_t(7);
        room = room > MEM_REDZONE ? room - MEM_REDZONE : 0;  // the red zone is not the caller's
        if (room > best) best = static_cast<u32>(room);
    }
    return best;
}

MEM_NO_POISON_CHECK u32 MEMGetSizeForMBlockExpHeap(const void* block) {
    const UsedHdr* u = reinterpret_cast<const UsedHdr*>(static_cast<const u8*>(block) - kHdr);
#if MEM_POISON
    return u->asked;  // the red zone and the rounding stay poisoned
#else
    return u->size;
#endif
}

bool MEMIsInExpHeap(MEMHeapHandle heap, const void* block) {
    return heap && A(block) >= A(heap->start) && A(block) < A(heap->end);
}

// ---- allocators ----
namespace {
void* expAlloc(MEMAllocator* a, u32 size) {
    return MEMAllocFromExpHeapEx(static_cast<MEMHeapHandle>(a->pHeap), size, static_cast<int>(a->heapParam1));
}
void expFree(MEMAllocator* a, void* block) { MEMFreeToExpHeap(static_cast<MEMHeapHandle>(a->pHeap), block); }
const MEMAllocatorFunc expFuncs = {expAlloc, expFree};
} // namespace

void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int align) {
    allocator->pFunc = &expFuncs;
    allocator->pHeap = heap;
    allocator->heapParam1 = static_cast<u32>(align);
    allocator->heapParam2 = 0;
}

void* MEMAllocFromAllocator(MEMAllocator* allocator, u32 size) { return allocator->pFunc->pfAlloc(allocator, size); }
void MEMFreeToAllocator(MEMAllocator* allocator, void* block) { allocator->pFunc->pfFree(allocator, block); }

thread_local bool MEMHostNew = false;
