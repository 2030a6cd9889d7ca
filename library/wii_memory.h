// The two heaps over the MEM1 and MEM2 arenas, and allocators over them.
#pragma once
#include "platform/mem/mem.h"
#include "platform/os/os.h"
#include "platform/types.h"

// klvMemGet selectors.
enum { KLV_MEM1 = 0, KLV_MEM2 = 1, KLV_MEM1_OR_2 = 2, KLV_MEM2_OR_1 = 3 };

int klvInitMem();

// While one is alive, new on this thread is served by the host's C library, as before the heaps
// exist: code of the host's own (the data tools) run inside a game process keeps the memory it
// has as a program of its own. delete finds either kind of block.
using KlvHostNew = MEMHostNewScope;
// Positive alignment: from the head; negative: from the tail.
void* klvMemGet(u32 size, int align, s8 selector);
void klvMemFree(void* p);
u32 klvGetMemFreeSize(int heap);
MEMAllocator* klvGetAllocator(int heap);
MEMAllocator* klvGetAllocator2(int heap);
void klvFreeMemAllocList();
// The arena blocks taken at start-up, and the listing allocators' block list.
extern void* Arena1;
extern void* Arena2;
extern void* AllocList[64];
extern OSMutex AllocListMutex;

void* __sys_alloc(u32 size);
void __sys_free(void* p);
