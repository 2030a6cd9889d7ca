// Mixed-size allocate/free on the expanded heap against the C library's malloc/free.
// Goal: the heap is no slower than 2x malloc. The ratio is printed as the counter "vs_malloc".
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <vector>
#include "platform/mem/mem.h"

namespace {
constexpr int kLive = 512;
constexpr int kOps = 4096;

// Step i allocates sizes[i] into slot slots[i]. The seed is fixed, so both allocators replay the
// same sequence.
struct Pattern {
    std::vector<u32> sizes;
    std::vector<int> slots;
    Pattern() {
        u32 x = 12345;
        for (int i = 0; i < kOps; i++) {
            x = x * 1664525u + 1013904223u;
            u32 r = x >> 8;
            // Mostly small, some medium, a few large blocks.
            u32 sz = (r % 10 < 7) ? 8 + r % 120 : (r % 10 < 9) ? 128 + r % 2048 : 4096 + r % 65536;
            // The last digit of r picks the class: 0 to 6 gives 8 to 124 bytes, 7 or 8 gives 128
            // to 2175, and 9 gives 4097 to 69631.
            sizes.push_back(sz);
            slots.push_back(static_cast<int>((x >> 3) % kLive));
        }
    }
};
const Pattern& pattern() {
    static Pattern p;
    return p;
}

template <class Alloc, class Free> double run(Alloc alloc, Free free, int rounds) {
    // Fetched before the clock starts, so building the pattern on first use isn't timed.
    const Pattern& p = pattern();
    void* live[kLive] = {};
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; r++) {
        for (int i = 0; i < kOps; i++) {
            void*& s = live[p.slots[i]];
            // Emptying the slot first caps the live blocks at 512, at most about 36 MB requested,
            // which the 64 MiB area can hold.
            if (s) free(s);
            s = alloc(p.sizes[i]);
            benchmark::DoNotOptimize(s);
        }
    }
    // Leaves the allocator empty for the next run; this clean-up is timed too.
    for (void*& s : live)
        if (s) free(s);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ExpHeapVsMalloc(benchmark::State& state) {
    static std::vector<unsigned char> area(64u << 20);
    MEMHeapHandle heap = MEMCreateExpHeapEx(area.data(), static_cast<u32>(area.size()), MEM_HEAP_OPT_THREAD_SAFE);
    double heapTime = 0, mallocTime = 0;
    for (auto _ : state) {
        // A negative alignment allocates from the end of the heap, so odd sizes come from the
        // front and even ones from the back.
        heapTime += run([&](u32 n) { return MEMAllocFromExpHeapEx(heap, n, (n & 1) ? 32 : -32); },
                        [&](void* q) { MEMFreeToExpHeap(heap, q); }, 1);
        mallocTime += run([](u32 n) { return std::malloc(n); }, [](void* q) { std::free(q); }, 1);
    }
    // Both sums cover the same number of rounds, so their plain ratio is the result.
    state.counters["vs_malloc"] = heapTime / mallocTime;
    MEMDestroyExpHeap(heap);
}
BENCHMARK(BM_ExpHeapVsMalloc);
} // namespace

BENCHMARK_MAIN();
