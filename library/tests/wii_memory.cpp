// The library heaps: selectors, head and tail, the tail flag, global new before and after.
#include <gtest/gtest.h>
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"

namespace {
// Constructed before main, before any heap exists.
struct EarlyUser {
    bool ok = false;
    uintptr_t addr = 0;
    EarlyUser() {
        int* p = new int[16];
        p[15] = 7;
        addr = reinterpret_cast<uintptr_t>(p);
        ok = p[15] == 7;
        delete[] p;
    }
};
EarlyUser early;

uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class Heaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!klvsys.mem1_heap) ASSERT_EQ(klvInitMem(), 1);
    }
    void TearDown() override { klvwk.flag &= ~KLV_FLAG_MEM_TAIL; }
};
} // namespace

TEST_F(Heaps, StaticObjectAllocatesBeforeTheHeapsExist) {
    EXPECT_TRUE(early.ok);
    EXPECT_FALSE(OSIsArenaAddress(reinterpret_cast<void*>(early.addr)));
}

TEST_F(Heaps, SelectorsChooseTheArena) {
    void* m1 = klvMemGet(256, 32, KLV_MEM1);
    void* m2 = klvMemGet(256, 32, KLV_MEM2);
    ASSERT_TRUE(m1 && m2);
    EXPECT_FALSE(OSIsMEM2Address(m1));
    EXPECT_TRUE(OSIsMEM2Address(m2));
    EXPECT_EQ(klvMemGet(256, 32, 4), nullptr);
    u32 free2 = klvGetMemFreeSize(1);
    klvMemFree(m2);
    EXPECT_GT(klvGetMemFreeSize(1), free2);
    klvMemFree(m1);
}

TEST_F(Heaps, FullMem1FallsBackToMem2) {
    void* fill[64];
    int n = 0;
    while (n < 64) {
        u32 left = MEMGetAllocatableSizeForExpHeapEx(klvsys.mem1_heap, 4);
        if (left < 64) break;
        fill[n++] = klvMemGet(left, 4, KLV_MEM1);
    }
    void* q = klvMemGet(4096, 32, KLV_MEM1_OR_2);
    void* none = klvMemGet(4096, 32, KLV_MEM1);
    for (int i = 0; i < n; i++) klvMemFree(fill[i]);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(OSIsMEM2Address(q));
    EXPECT_EQ(none, nullptr);
    EXPECT_LE(A(q), 0xFFFFFFFFu);
    klvMemFree(q);
}

TEST_F(Heaps, TailByNegativeAlignmentOrByTheFlag) {
    void* head = klvMemGet(128, 32, KLV_MEM1);
    void* tail = klvMemGet(128, -32, KLV_MEM1);
    klvwk.flag |= KLV_FLAG_MEM_TAIL;
    void* flagged = klvMemGet(128, 32, KLV_MEM1);
    klvwk.flag &= ~KLV_FLAG_MEM_TAIL;
    ASSERT_TRUE(head && tail && flagged);
    const uintptr_t mid = OS_MEM1_BASE + OS_MEM1_SIZE / 2;
    EXPECT_LT(A(head), mid);
    EXPECT_GT(A(tail), mid);
    EXPECT_GT(A(flagged), mid);
    EXPECT_LT(A(flagged), A(tail));  // taken below the earlier tail block
    EXPECT_EQ(A(flagged) % 32, 0u);
    for (void* p : {head, tail, flagged}) klvMemFree(p);
}

TEST_F(Heaps, NewAndDeleteUseMem1OnceItExists) {
    int* p = new int(5);
    EXPECT_TRUE(OSIsArenaAddress(p));
    EXPECT_FALSE(OSIsMEM2Address(p));
    EXPECT_LE(A(p), 0xFFFFFFFFu);
    delete p;
    std::string s(1000, 'x');  // the C++ library's own allocations go the same way
    EXPECT_TRUE(OSIsArenaAddress(s.data()));
}

TEST_F(Heaps, ListingAllocatorFreesWhatIsLeftInOneGo) {
    MEMAllocator* a = klvGetAllocator2(1);
    u32 before = klvGetMemFreeSize(1);
    void* kept[3];
    for (void*& p : kept) {
        p = MEMAllocFromAllocator(a, 5000);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(A(p) % 32, 0u);
    }
    MEMFreeToAllocator(a, kept[1]);
    klvFreeMemAllocList();
    EXPECT_EQ(klvGetMemFreeSize(1), before);
    MEMAllocator* plain = klvGetAllocator(0);
    void* p = MEMAllocFromAllocator(plain, 100);
    EXPECT_FALSE(OSIsMEM2Address(p));
    MEMFreeToAllocator(plain, p);
}
