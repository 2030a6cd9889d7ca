// Poisoning for AddressSanitizer of memory the game carves itself (arenas, heaps, the work pool).
// A normal build compiles every call here to nothing and keeps its layout: red zones are zero.
#pragma once
#include <cstddef>
#include "platform/types.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEM_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_POISON 1
#endif
#endif
#ifndef MEM_POISON
#define MEM_POISON 0
#endif

#if MEM_POISON
#include <sanitizer/asan_interface.h>
// An allocator's own walk over its (poisoned) records is not checked.
#define MEM_NO_POISON_CHECK __attribute__((no_sanitize_address))
// Least poisoned bytes after every block. Blocks end on the sanitizer's 8-byte granule so
// that the next block's unpoisoning never reaches back into this red zone.
constexpr u32 MEM_REDZONE = 16;
inline void MEMPoison(const void* p, size_t n) {
    if (n) ASAN_POISON_MEMORY_REGION(p, n);
}
inline void MEMUnpoison(const void* p, size_t n) {
    if (n) ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
#define MEM_NO_POISON_CHECK
constexpr u32 MEM_REDZONE = 0;
inline void MEMPoison(const void*, size_t) {}
inline void MEMUnpoison(const void*, size_t) {}
#endif
