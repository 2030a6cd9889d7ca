// MEM: expanded heaps (head and tail allocation) and allocator objects over them.
#pragma once
#include "platform/types.h"

struct MEMiHeapHead;
typedef MEMiHeapHead* MEMHeapHandle;

// Heap creation options.
constexpr u16 MEM_HEAP_OPT_0_CLEAR = 0x0001;      // new blocks are zero-filled
constexpr u16 MEM_HEAP_OPT_DEBUG_FILL = 0x0002;   // accepted, not used
constexpr u16 MEM_HEAP_OPT_THREAD_SAFE = 0x0004;  // calls are serialised by the heap's own lock

// A heap managed inside [start, start + size). Returns null when the block is too small.
MEMHeapHandle MEMCreateExpHeapEx(void* start, u32 size, u16 opt);
inline MEMHeapHandle MEMCreateExpHeap(void* start, u32 size) { return MEMCreateExpHeapEx(start, size, 0); }
void* MEMDestroyExpHeap(MEMHeapHandle heap);
// A positive alignment allocates from the head, a negative one from the tail (magnitude >= 4).
void* MEMAllocFromExpHeapEx(MEMHeapHandle heap, u32 size, int align);
inline void* MEMAllocFromExpHeap(MEMHeapHandle heap, u32 size) { return MEMAllocFromExpHeapEx(heap, size, 4); }
void MEMFreeToExpHeap(MEMHeapHandle heap, void* block);
u32 MEMGetTotalFreeSizeForExpHeap(MEMHeapHandle heap);
u32 MEMGetAllocatableSizeForExpHeapEx(MEMHeapHandle heap, int align);
u32 MEMGetSizeForMBlockExpHeap(const void* block);
// True when the block lies inside the heap's range.
bool MEMIsInExpHeap(MEMHeapHandle heap, const void* block);

// Allocator objects: a function pair and its heap, handed to libraries that allocate.
struct MEMAllocator;
typedef void* (*MEMFuncAllocatorAlloc)(MEMAllocator* allocator, u32 size);
typedef void (*MEMFuncAllocatorFree)(MEMAllocator* allocator, void* block);
struct MEMAllocatorFunc {
    MEMFuncAllocatorAlloc pfAlloc;
    MEMFuncAllocatorFree pfFree;
};
struct MEMAllocator {
    const MEMAllocatorFunc* pFunc;
    void* pHeap;
    u32 heapParam1;  // alignment
    u32 heapParam2;
};
void MEMInitAllocatorForExpHeap(MEMAllocator* allocator, MEMHeapHandle heap, int align);
void* MEMAllocFromAllocator(MEMAllocator* allocator, u32 size);
void MEMFreeToAllocator(MEMAllocator* allocator, void* block);

// While true on a thread, the program's new on that thread is served by the host's C library, not
// the console's heaps (the game's operator new reads it): memory the host keeps for itself.
extern thread_local bool MEMHostNew;

// MEMHostNew held while one is alive on this thread.
class MEMHostNewScope {
public:
    MEMHostNewScope() : prev_(MEMHostNew) { MEMHostNew = true; }
    ~MEMHostNewScope() { MEMHostNew = prev_; }
    MEMHostNewScope(const MEMHostNewScope&) = delete;
    MEMHostNewScope& operator=(const MEMHostNewScope&) = delete;

private:
    bool prev_;
};
