// Expanded heap: head and tail allocation, alignment, merging of freed regions, allocators.
#include <gtest/gtest.h>
#include <cstring>
#include "platform/mem/mem.h"
#include "platform/mem/mem_poison.h"
#include "platform/os/os.h"

namespace {
alignas(64) unsigned char area[64 * 1024];

class ExpHeap : public ::testing::Test {
protected:
    void SetUp() override {
        heap = MEMCreateExpHeapEx(area, sizeof area, MEM_HEAP_OPT_THREAD_SAFE);
        ASSERT_NE(heap, nullptr);
        initialFree = MEMGetTotalFreeSizeForExpHeap(heap);
    }
    void TearDown() override { MEMDestroyExpHeap(heap); }
    MEMHeapHandle heap;
    u32 initialFree;
};
uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }
} // namespace

TEST_F(ExpHeap, HeadAndTailAllocationsComeFromTheirEnds) {
    void* h1 = MEMAllocFromExpHeapEx(heap, 100, 32);
    void* h2 = MEMAllocFromExpHeapEx(heap, 100, 32);
    void* t1 = MEMAllocFromExpHeapEx(heap, 100, -32);
    void* t2 = MEMAllocFromExpHeapEx(heap, 100, -64);
    ASSERT_TRUE(h1 && h2 && t1 && t2);
    EXPECT_LT(A(h1), A(h2));
    EXPECT_GT(A(t1), A(t2));
    EXPECT_GT(A(t2), A(h2));
    EXPECT_GE(A(t1) + 100, A(area) + sizeof area - 32);  // the very end, within one alignment step
    for (void* p : {h1, h2, t1}) EXPECT_EQ(A(p) % 32, 0u);
    EXPECT_EQ(A(t2) % 64, 0u);
    EXPECT_GE(MEMGetSizeForMBlockExpHeap(h1), 100u);
}

TEST_F(ExpHeap, FreedRegionsMergeBackIntoOne) {
    void* p[16];
    for (int i = 0; i < 16; i++) p[i] = MEMAllocFromExpHeapEx(heap, 100 + i * 37, i % 2 ? 16 : -8);
    for (int i = 0; i < 16; i += 2) MEMFreeToExpHeap(heap, p[i]);
    for (int i = 1; i < 16; i += 2) MEMFreeToExpHeap(heap, p[i]);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
    // One region again: the largest block is all of it.
    void* all = MEMAllocFromExpHeapEx(heap, MEMGetAllocatableSizeForExpHeapEx(heap, 4), 4);
    EXPECT_NE(all, nullptr);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap, 4, 4), nullptr);
    MEMFreeToExpHeap(heap, all);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
}

TEST_F(ExpHeap, RejectsWhatItCannotServe) {
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap, sizeof area, 4), nullptr);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap, 16, 24), nullptr);  // not a power of two
    int outside = 0;
    MEMFreeToExpHeap(heap, &outside);  // not a block of this heap: ignored
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
    EXPECT_EQ(MEMCreateExpHeapEx(area, 16, 0), nullptr);
}

TEST_F(ExpHeap, AllocatorUsesItsHeapAndAlignment) {
    MEMAllocator a;
    MEMInitAllocatorForExpHeap(&a, heap, 32);
    void* p = MEMAllocFromAllocator(&a, 1000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(A(p) % 32, 0u);
    EXPECT_TRUE(MEMIsInExpHeap(heap, p));
    MEMFreeToAllocator(&a, p);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
}

TEST_F(ExpHeap, MixedHeadAndTailTrafficNeverOverlapsAndMergesBack) {
    struct Live {
        u8* p;
        u32 n;
        u8 fill;
    };
    Live live[48] = {};
    u32 x = 99;
    for (int step = 0; step < 4000; step++) {
        x = x * 1664525u + 1013904223u;
        Live& s = live[(x >> 8) % 48];
        if (s.p) {
            // Nobody wrote over this block while it was live.
            for (u32 i = 0; i < s.n; i++) ASSERT_EQ(s.p[i], s.fill) << "step " << step;
            MEMFreeToExpHeap(heap, s.p);
            s.p = nullptr;
            continue;
        }
        const int aligns[] = {4, 8, 16, 32, 64, -4, -8, -32, -128};
        int al = aligns[(x >> 16) % 9];
        u32 n = (x >> 4) % 700;
        s.p = static_cast<u8*>(MEMAllocFromExpHeapEx(heap, n, al));
        if (!s.p) continue;
        const u32 mag = static_cast<u32>(al < 0 ? -al : al);
        EXPECT_EQ(A(s.p) % mag, 0u);
        ASSERT_GE(A(s.p), A(area));
        ASSERT_LE(A(s.p) + n, A(area) + sizeof area);
        EXPECT_GE(MEMGetSizeForMBlockExpHeap(s.p), n);
        s.n = n;
        s.fill = static_cast<u8>(step);
        std::memset(s.p, s.fill, n);
    }
    for (Live& s : live)
        if (s.p) MEMFreeToExpHeap(heap, s.p);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
    // A second free of a block already given back changes nothing.
    void* p = MEMAllocFromExpHeapEx(heap, 100, 8);
    MEMFreeToExpHeap(heap, p);
    MEMFreeToExpHeap(heap, p);
    EXPECT_EQ(MEMGetTotalFreeSizeForExpHeap(heap), initialFree);
}

#if MEM_POISON
// The sanitizer build poisons everything of a heap but the callers' bytes, and an arena
// beyond what was handed out.
namespace {
class ExpHeapDeathTest : public ExpHeap {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
// Through a pointer the compiler cannot follow, so the sanitizer, not the compiler, sees it.
void poke(void* p, ptrdiff_t at) {
    u8* volatile q = static_cast<u8*>(p);
    q[at] = 1;
}
} // namespace

TEST_F(ExpHeapDeathTest, OverrunByOneByteIsReported) {
    struct Case {
        u32 size;
        int align;
    };
    const Case cases[] = {{13, 32}, {64, -8}};
    for (const Case& c : cases) {
        u8* p = static_cast<u8*>(MEMAllocFromExpHeapEx(heap, c.size, c.align));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, c.size);  // every byte asked for is the caller's
        EXPECT_DEATH(poke(p, c.size), "AddressSanitizer") << c.size << " align " << c.align;
    }
    u8* p = static_cast<u8*>(MEMAllocFromExpHeap(heap, 8));
    EXPECT_DEATH(poke(p, -1), "AddressSanitizer") << "the header before";
    MEMAllocator a;
    MEMInitAllocatorForExpHeap(&a, heap, 32);
    u8* q = static_cast<u8*>(MEMAllocFromAllocator(&a, 40));
    EXPECT_DEATH(poke(q, 40), "AddressSanitizer");
    EXPECT_EQ(MEMGetSizeForMBlockExpHeap(q), 40u);  // the whole block, no more
}

TEST_F(ExpHeapDeathTest, UseAfterFreeIsReported) {
    u8* p = static_cast<u8*>(MEMAllocFromExpHeapEx(heap, 100, 16));
    u8* keep = static_cast<u8*>(MEMAllocFromExpHeapEx(heap, 100, 16));
    ASSERT_TRUE(p && keep);
    MEMFreeToExpHeap(heap, p);
    EXPECT_DEATH(poke(p, 0), "AddressSanitizer");
    // A block carved again from the freed space is usable; the rest of it is not.
    u8* again = static_cast<u8*>(MEMAllocFromExpHeapEx(heap, 8, 16));
    ASSERT_EQ(again, p);
    std::memset(again, 1, 8);
    EXPECT_DEATH(poke(p, 50), "AddressSanitizer");
}

TEST(ArenaDeathTest, SpaceNotHandedOutIsPoisoned) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OSInit();
    u8* lo = static_cast<u8*>(OSGetMEM2ArenaLo());
    u8* hi = static_cast<u8*>(OSGetMEM2ArenaHi());
    ASSERT_LT(lo + 64, hi);
    EXPECT_DEATH(poke(lo, 0), "AddressSanitizer");
    u8* got = static_cast<u8*>(OSAllocFromMEM2ArenaLo(32, 32));
    ASSERT_EQ(got, lo);
    std::memset(got, 0, 32);
    EXPECT_DEATH(poke(got, 32), "AddressSanitizer");
}
#endif
