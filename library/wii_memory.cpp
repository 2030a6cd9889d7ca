// The two heaps over the whole MEM1 and MEM2 arenas, their allocators, the movie library's
// block list, and the global new/delete.
#include "library/wii_memory.h"
#include <cstddef>
#include <cstdlib>
#include <new>
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "platform/mem/mem.h"
#include "platform/os/os.h"

// klvInitMem turns both arenas into two expanded heaps. klvMemGet picks a heap by selector and
// klvMemFree finds it again from the address, so callers free without remembering where a block
// came from. The MEMAllocator forms wrap the same heaps; the list forms also record blocks in
// AllocList, under its mutex, so that klvFreeMemAllocList can free the leftovers in one go. Global
// new uses the MEM1 heap once it exists and the C library before that.
void* Arena1;
void* Arena2;
void* AllocList[64];
OSMutex AllocListMutex;

namespace {
// An address outside MEM2 is taken to be MEM1, so only blocks from these two heaps may be passed.
MEMHeapHandle heapOf(const void* p) { return OSIsMEM2Address(p) ? klvsys.mem2_heap : klvsys.mem1_heap; }

void* plainAlloc(MEMAllocator* a, u32 size) {
    return MEMAllocFromExpHeapEx(static_cast<MEMHeapHandle>(a->pHeap), size, 32);
}
void plainFree(MEMAllocator* a, void* p) { MEMFreeToExpHeap(static_cast<MEMHeapHandle>(a->pHeap), p); }

void* listAlloc(MEMAllocator* a, u32 size) {
    void* p = plainAlloc(a, size);
    if (!p) return p;
    OSLockMutex(&AllocListMutex);
    int i = 0;
    while (i < 64 && AllocList[i]) i++;
    // With all 64 slots taken the block is still handed out, but klvFreeMemAllocList will not know
    // of it and the owner must free it.
    if (i < 64) AllocList[i] = p;
    else cprintf("*** klvPushMemAllocList list over ***\n");
    OSUnlockMutex(&AllocListMutex);
    return p;
}

void listFree(MEMAllocator* a, void* p) {
    plainFree(a, p);
    OSLockMutex(&AllocListMutex);
    int i = 0;
    while (i < 64 && AllocList[i] != p) i++;
    // A block that never got a slot ends in the else branch; it has been freed above all the same.
    if (i < 64) AllocList[i] = nullptr;
    else cprintf("*** klvPopMemAllocList unknown addr ***\n");
    OSUnlockMutex(&AllocListMutex);
}

const MEMAllocatorFunc plainFuncs = {plainAlloc, plainFree};
const MEMAllocatorFunc listFuncs = {listAlloc, listFree};

void setAllocator(MEMAllocator* a, const MEMAllocatorFunc* f, MEMHeapHandle heap) {
    a->pFunc = f;
    a->pHeap = heap;
    a->heapParam1 = 32;
    a->heapParam2 = 0;
}

// Before the heaps exist (static construction), and while MEMHostNew holds, the C library serves
// new. The host's C++ ABI promises 16-byte alignment from plain new, so that is the least we ask
// the heap for.
void* newBlock(size_t size, size_t align = alignof(std::max_align_t)) {
    // Raising the alignment first lets plain malloc serve requests up to that minimum.
    if (align < alignof(std::max_align_t)) align = alignof(std::max_align_t);
    if (!klvsys.mem1_heap || MEMHostNew) {
        // malloc(0) may return null, which operator new would take for a failure.
        if (align <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
        // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
        return std::aligned_alloc(align, (size + align - 1) / align * align);
    }
    // Checked before the casts below, which would otherwise cut a large size to a small one.
    if (size > 0xFFFFFFFFu || align > 0x40000000u) return nullptr;
    return klvMemGet(static_cast<u32>(size), static_cast<int>(align), KLV_MEM1);
}

void deleteBlock(void* p) {
    if (!p) return;
    // Decided by address, not by the present state: a block malloc'd before the heaps existed may
    // be deleted long after.
    if (!OSIsArenaAddress(p)) std::free(p);
    else klvMemFree(p);
}
} // namespace

int klvInitMem() {
    // Both sizes are measured first, because the allocations below move the arenas' low ends.
    klvsys.mem1_size = static_cast<u32>(static_cast<u8*>(OSGetMEM1ArenaHi()) - static_cast<u8*>(OSGetMEM1ArenaLo()));
    klvsys.mem2_size = static_cast<u32>(static_cast<u8*>(OSGetMEM2ArenaHi()) - static_cast<u8*>(OSGetMEM2ArenaLo()));
    Arena1 = OSAllocFromMEM1ArenaLo(klvsys.mem1_size, 32);
    Arena2 = OSAllocFromMEM2ArenaLo(klvsys.mem2_size, 32);
    MEMHeapHandle h1 = MEMCreateExpHeapEx(Arena1, klvsys.mem1_size, MEM_HEAP_OPT_THREAD_SAFE);
    MEMHeapHandle h2 = MEMCreateExpHeapEx(Arena2, klvsys.mem2_size, MEM_HEAP_OPT_THREAD_SAFE);
    if (!h1) cprintf("Mem1 CreateHeap Error\n");
    if (!h2) cprintf("Mem2 CreateHeap Error\n");
    if (!h1 || !h2) return 0;
    // Stored only once both heaps exist; from here on newBlock leaves malloc for the MEM1 heap.
    klvsys.mem1_heap = h1;
    klvsys.mem2_heap = h2;
    setAllocator(&klvsys.alloc1, &plainFuncs, h1);
    setAllocator(&klvsys.alloc2, &plainFuncs, h2);
    setAllocator(&klvsys.alloc_list1, &listFuncs, h1);
    setAllocator(&klvsys.alloc_list2, &listFuncs, h2);
    OSInitMutex(&AllocListMutex);
    for (void*& slot : AllocList) slot = nullptr;
    return 1;
}

void* klvMemGet(u32 size, int align, s8 selector) {
    // A negative alignment makes the heap allocate from its end. The test for a positive value
    // keeps the fallback calls below from changing it again.
    if ((klvwk.flag & KLV_FLAG_MEM_TAIL) && align > 0) align = -align;
    MEMHeapHandle heap = selector == KLV_MEM1 || selector == KLV_MEM1_OR_2   ? klvsys.mem1_heap
                         : selector == KLV_MEM2 || selector == KLV_MEM2_OR_1 ? klvsys.mem2_heap
                                                                             : nullptr;
    if (!heap) return nullptr;
    void* p = MEMAllocFromExpHeapEx(heap, size, align);
    // The second try names a single heap, so it cannot bounce back.
    if (!p && selector == KLV_MEM1_OR_2) return klvMemGet(size, align, KLV_MEM2);
    if (!p && selector == KLV_MEM2_OR_1) return klvMemGet(size, align, KLV_MEM1);
    return p;
}

void klvMemFree(void* p) {
    if (!p) return;
    MEMFreeToExpHeap(heapOf(p), p);
}

// This is the sum of the free blocks; a smaller request can still fail when they are scattered.
u32 klvGetMemFreeSize(int heap) {
    return MEMGetTotalFreeSizeForExpHeap(heap ? klvsys.mem2_heap : klvsys.mem1_heap);
}

MEMAllocator* klvGetAllocator(int heap) { return heap ? &klvsys.alloc2 : &klvsys.alloc1; }
MEMAllocator* klvGetAllocator2(int heap) { return heap ? &klvsys.alloc_list2 : &klvsys.alloc_list1; }

// Both list allocators share one table, so the heap is looked up for each slot. Pointers still
// held to these blocks are dead afterwards.
void klvFreeMemAllocList() {
    OSLockMutex(&AllocListMutex);
    for (void*& slot : AllocList) {
        if (slot) {
            MEMFreeToExpHeap(heapOf(slot), slot);
            slot = nullptr;
        }
    }
    OSUnlockMutex(&AllocListMutex);
}

// MEM2 only, with no fallback: null once that heap cannot serve the request.
void* __sys_alloc(u32 size) { return klvMemGet(size, 4, KLV_MEM2); }
void __sys_free(void* p) { klvMemFree(p); }

// A failed allocation throws (the nothrow forms return null): returning null from new would
// only move the crash to the caller.
void* operator new(size_t size) {
    if (void* p = newBlock(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = newBlock(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return newBlock(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return newBlock(size); }
void operator delete(void* p) noexcept { deleteBlock(p); }
void operator delete[](void* p) noexcept { deleteBlock(p); }
// The size is not needed, as the heap is found from the address alone.
void operator delete(void* p, size_t) noexcept { deleteBlock(p); }
void operator delete[](void* p, size_t) noexcept { deleteBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { deleteBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { deleteBlock(p); }

// Over-aligned types take the same heaps, so their delete finds the block again.
void* operator new(size_t size, std::align_val_t al) {
    if (void* p = newBlock(size, static_cast<size_t>(al))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t al) {
    if (void* p = newBlock(size, static_cast<size_t>(al))) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newBlock(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return newBlock(size, static_cast<size_t>(al));
}
// The alignment can be ignored: free also takes aligned_alloc blocks, and the heaps need only the
// address.
void operator delete(void* p, std::align_val_t) noexcept { deleteBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { deleteBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { deleteBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { deleteBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { deleteBlock(p); }
