// The library heaps: selectors, head and tail, the tail flag, global new before and after.
#include <gtest/gtest.h>
#include <cstring>
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_state.h"
#include "platform/mem/mem_poison.h"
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
        if (!klvsys.mem1_heap) {
            ASSERT_EQ(klvInitMem(), 1);
        }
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
    // MEM2 full as well: the fallback has nowhere to go.
    void* big2 = klvMemGet(MEMGetAllocatableSizeForExpHeapEx(klvsys.mem2_heap, 32), 32, KLV_MEM2);
    void* neither = klvMemGet(4096, 32, KLV_MEM1_OR_2);
    void* neither2 = klvMemGet(4096, 32, KLV_MEM2_OR_1);
    klvMemFree(big2);
    for (int i = 0; i < n; i++) klvMemFree(fill[i]);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(OSIsMEM2Address(q));
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(big2, nullptr);
    EXPECT_EQ(neither, nullptr);
    EXPECT_EQ(neither2, nullptr);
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

namespace {
struct alignas(64) Wide {
    unsigned char bytes[200];
};
} // namespace

TEST_F(Heaps, NewKeepsTheAlignmentTheHostPromises) {
    // Plain new must give 16-byte alignment on this host; over-aligned types ask for more.
    // Kept alive together, so that odd sizes shift where the next block starts.
    char* small[5];
    const size_t sizes[5] = {1, 8, 24, 40, 100};
    for (int i = 0; i < 5; i++) {
        small[i] = new char[sizes[i]];
        EXPECT_TRUE(OSIsArenaAddress(small[i]));
        EXPECT_EQ(A(small[i]) % alignof(std::max_align_t), 0u) << sizes[i];
    }
    for (char* p : small) delete[] p;
    // A size beyond 32 bits is refused, not cut down to a small block.
    volatile size_t huge = (size_t(1) << 32) + 16;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    auto* w = new Wide;
    auto* ws = new Wide[3];
    EXPECT_TRUE(OSIsArenaAddress(w));
    EXPECT_TRUE(OSIsArenaAddress(ws));
    EXPECT_EQ(A(w) % 64, 0u);
    EXPECT_EQ(A(ws) % 64, 0u);
    u32 before = klvGetMemFreeSize(0);
    delete w;
    delete[] ws;
    EXPECT_GT(klvGetMemFreeSize(0), before);
}

TEST_F(Heaps, ListingAllocatorKeepsSixtyFourBlocks) {
    MEMAllocator* a = klvGetAllocator2(0);
    void* blocks[65];
    for (void*& p : blocks) {
        p = MEMAllocFromAllocator(a, 64);
        ASSERT_NE(p, nullptr);
    }
    // The 65th is handed out but not listed: the bulk free leaves it alone.
    klvFreeMemAllocList();
    u32 afterBulk = klvGetMemFreeSize(0);
    void* again = klvMemGet(64, 32, KLV_MEM1);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, blocks[64]);
    klvMemFree(again);
    MEMFreeToAllocator(a, blocks[64]);  // not in the list: freed anyway, only a line is printed
    EXPECT_GT(klvGetMemFreeSize(0), afterBulk);
    for (void* slot : AllocList) EXPECT_EQ(slot, nullptr);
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

#if MEM_POISON
// The sanitizer sees the library heaps and the global new: one byte past a block, or a block
// given back, is reported.
namespace {
class HeapsDeathTest : public Heaps {
protected:
    static void SetUpTestSuite() {
        Heaps::SetUpTestSuite();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};
// Through a pointer the compiler cannot follow, so the sanitizer, not the compiler, sees it.
void poke(void* p, ptrdiff_t at) {
    u8* volatile q = static_cast<u8*>(p);
    q[at] = 1;
}
} // namespace

TEST_F(HeapsDeathTest, OverrunByOneByteIsReported) {
    struct Case {
        const char* what;
        u32 size;
        int align;
        s8 selector;
    };
    const Case cases[] = {{"MEM1 head", 24, 32, KLV_MEM1}, {"MEM2 tail", 13, -4, KLV_MEM2}};
    for (const Case& c : cases) {
        u8* p = static_cast<u8*>(klvMemGet(c.size, c.align, c.selector));
        ASSERT_NE(p, nullptr) << c.what;
        std::memset(p, 0x5A, c.size);  // every byte asked for is the caller's
        EXPECT_DEATH(poke(p, c.size), "AddressSanitizer") << c.what;
        klvMemFree(p);
    }
    u8* listed = static_cast<u8*>(MEMAllocFromAllocator(klvGetAllocator2(1), 50));
    EXPECT_DEATH(poke(listed, 50), "AddressSanitizer");
    MEMFreeToAllocator(klvGetAllocator2(1), listed);
    int* ints = new int[4];
    EXPECT_TRUE(OSIsArenaAddress(ints));
    EXPECT_DEATH(poke(ints, 4 * sizeof(int)), "AddressSanitizer");
    delete[] ints;
}

TEST_F(HeapsDeathTest, UseAfterFreeIsReported) {
    u8* p = static_cast<u8*>(klvMemGet(64, 32, KLV_MEM2));
    ASSERT_NE(p, nullptr);
    klvMemFree(p);
    EXPECT_DEATH(poke(p, 8), "AddressSanitizer");
    // Freed memory is reused at once (first fit, no quarantine): the death test's own small
    // allocations may take the start of a freed block, never the end of a large one.
    char* chars = new char[4096];
    delete[] chars;
    EXPECT_DEATH(poke(chars, 4000), "AddressSanitizer");
}
#endif

// The renderer decodes a picture the first time it is drawn; the decoded texels and the cache's
// copies are the host's memory, so a game whose heaps are nearly full can still draw new faces.
TEST_F(Heaps, DecodingATextureTakesNothingFromTheGameHeaps) {
    static u8 texels[64 * 64 * 4];
    for (size_t i = 0; i < sizeof texels; i++) texels[i] = u8(i * 7);
    const u32 free1 = klvGetMemFreeSize(0), free2 = klvGetMemFreeSize(1);
    GXTexObj obj;
    GXInitTexObj(&obj, texels, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&obj, GX_TEXMAP2);
    const gxi::Decoded* d = gxi::textureResolve(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->texels.size(), 64u * 64u);
    EXPECT_FALSE(OSIsArenaAddress(d->texels.data()));
    EXPECT_EQ(klvGetMemFreeSize(0), free1);
    EXPECT_EQ(klvGetMemFreeSize(1), free2);
}
