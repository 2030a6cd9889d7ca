// Work pool, MEMAlloc areas and the character pools.
#include "app/work.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/mem/mem_poison.h"
#include "platform/os/os.h"

namespace {

class WorkPool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        // A small pool at a known alignment: base ends in ...00, 4 KB long.
        block = (u8*)klvMemGet(0x1000 + 64, 64, 1);
        ASSERT_NE(block, nullptr);
        app_wk.gwork_base = klvAddr(block);
        app_wk.gwork_end = app_wk.gwork_base + 0x1000;
        app_wk.gwork_top = app_wk.gwork_base;
        app_wk.gwork_reset = app_wk.gwork_base;
        app_wk.gwork_sp = 32;
        gworkMemoryMode = 0;
    }
    void TearDown() override {
        gworkEx_freeMem();
        klvMemFree(block);
    }
    u32 base() const { return app_wk.gwork_base; }
    // How far a claim at an aligned cursor moves it: the game rounds to 4 bytes; the sanitizer
    // build puts a red zone of its own behind, to the next 8.
    static u32 claimed(u32 size) { return MEM_POISON ? (size + 8) & ~7u : (size + 3) & ~3u; }
    u8* block = nullptr;
};

TEST_F(WorkPool, AllocAlignsAndRoundsTheCursor) {
    app_wk.gwork_top = base() + 4;
    EXPECT_EQ(klvAddr(gwork_alloc(10, 32)), base() + 0x20);
    EXPECT_EQ(app_wk.gwork_top, base() + 0x20 + claimed(10));
    // size 0 returns the aligned cursor and does not move it further (but for a red zone)
    EXPECT_EQ(klvAddr(gwork_alloc(0, 4)), base() + 0x20 + claimed(10));
    EXPECT_EQ(app_wk.gwork_top, base() + 0x20 + claimed(10) + claimed(0));
    gwork_add(5, 16);
    EXPECT_EQ(app_wk.gwork_top, base() + 0x40);
    EXPECT_EQ(gwork_align(64), base() + 0x40);
    EXPECT_EQ(gwork_rest(0), 0x1000 - 0x40);
}

TEST_F(WorkPool, RequestBeyondTheEndIsRefused) {
    EXPECT_NE(gwork_alloc(0xF00, 4), nullptr);
    EXPECT_EQ(gwork_alloc(0x200, 4), nullptr);
    EXPECT_EQ(app_wk.gwork_top, base() + claimed(0xF00));
    gwork_add(0x1000, 4);
    EXPECT_EQ(app_wk.gwork_top, app_wk.gwork_end);
}

TEST_F(WorkPool, MarksNestAndProgramChangeResets) {
    gwork_alloc(0x100, 4);
    app_wk.gwork_reset = app_wk.gwork_top;  // boot data stays below the reset point
    gwork_push();
    gwork_alloc(0x40, 4);
    gwork_push();
    gwork_alloc(0x40, 4);
    gwork_pop();
    EXPECT_EQ(app_wk.gwork_top, base() + claimed(0x100) + claimed(0x40));
    gwork_pop();
    EXPECT_EQ(app_wk.gwork_top, base() + claimed(0x100));
    gwork_pop();  // empty mark stack: nothing happens
    EXPECT_EQ(app_wk.gwork_sp, 32);
    for (int i = 0; i < 40; i++) gwork_push();  // beyond 32 marks: ignored
    EXPECT_EQ(app_wk.gwork_sp, 0);
    gwork_alloc(0x300, 4);
    gwork_sp_init();
    EXPECT_EQ(app_wk.gwork_top, base() + claimed(0x100));
    EXPECT_EQ(app_wk.gwork_sp, 32);
}

TEST_F(WorkPool, ExtensionPoolByMode) {
    const u32 free2 = klvGetMemFreeSize(1);
    ASSERT_NE(gworkEx_allocMem(0x800), nullptr);
    EXPECT_EQ(gworkMemoryMode, 0);
    gwork_setExtendMode();
    void* p = MEMAlloc(16, 32, MEMAREA_GWORK, 0);
    EXPECT_EQ(klvAddr(p), pgworkEx);
    EXPECT_EQ(gwork_rest(), s32(0x800 - claimed(16)));
    EXPECT_EQ(app_wk.gwork_top, base());  // main pool untouched
    gworkEx_restart();
    EXPECT_EQ(pgworkEx_top, pgworkEx);
    gworkEx_freeMem();
    EXPECT_EQ(pgworkEx, 0u);
    EXPECT_EQ(gworkMemoryMode, 0);
    // the heap has the extension back: a program opening one each time does not run the heap dry
    EXPECT_EQ(klvGetMemFreeSize(1), free2);
}

// A block of the extension given back to MEMFree stays the extension's: the heap hands out nothing
// inside the extension afterwards.
TEST_F(WorkPool, FreeingAnExtensionBlockKeepsTheExtension) {
    const u32 free2 = klvGetMemFreeSize(1);
    ASSERT_NE(gworkEx_allocMem(0x4000), nullptr);
    gwork_setExtendMode();
    std::vector<void*> blocks;
    for (int i = 0; i < 8; i++) blocks.push_back(MEMAlloc(0x100, 32, MEMAREA_GWORK, 0));
    for (void* b : blocks) MEMFree(b);
    std::vector<void*> heap;
    for (int i = 0; i < 16; i++) {
        heap.push_back(MEMAlloc(0x100, 32, MEMAREA_MEM2, 0));
        const u32 a = klvAddr(heap.back());
        EXPECT_FALSE(a >= pgworkEx && a < pgworkEx_end) << i;
    }
    for (void* h : heap) MEMFree(h);
    gworkEx_freeMem();
    EXPECT_EQ(klvGetMemFreeSize(1), free2);
}

TEST_F(WorkPool, MemAllocAreas) {
    void* m1 = MEMAlloc(64, 32, MEMAREA_MEM1, 0);
    void* m2 = MEMAlloc(64, 32, MEMAREA_MEM2, 0);
    void* m3 = MEMAlloc(64, 32, MEMAREA_MEM1_2, 0);
    void* m4 = MEMAlloc(64, 32, MEMAREA_MEM2_1, 0);
    void* pool = MEMAlloc(64, 32, MEMAREA_GWORK, 0);
    EXPECT_FALSE(OSIsMEM2Address(m1));
    EXPECT_TRUE(OSIsMEM2Address(m2));
    EXPECT_FALSE(OSIsMEM2Address(m3));
    EXPECT_TRUE(OSIsMEM2Address(m4));
    EXPECT_EQ(klvAddr(pool), base());
    // freeing a pool block changes nothing
    MEMFree(pool);
    EXPECT_EQ(app_wk.gwork_top, base() + claimed(64));
    MEMFree(m1);
    MEMFree(m2);
    MEMFree(m3);
    MEMFree(m4);
}

TEST_F(WorkPool, FallbackToTheOtherHeap) {
    // Exhaust MEM1, then area 3 falls back to MEM2; area 4 with MEM2 free stays in MEM2.
    std::vector<void*> held;
    for (;;) {
        void* p = klvMemGet(1u << 20, 32, 0);
        if (p == nullptr) break;
        held.push_back(p);
    }
    for (;;) {
        void* p = klvMemGet(4096, 32, 0);
        if (p == nullptr) break;
        held.push_back(p);
    }
    EXPECT_EQ(MEMAlloc(4096, 32, MEMAREA_MEM1, 0), nullptr);
    void* p = MEMAlloc(4096, 32, MEMAREA_MEM1_2, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(OSIsMEM2Address(p));
    MEMFree(p);
    for (void* h : held) klvMemFree(h);
}

TEST_F(WorkPool, CharacterPoolsFollowTheCaravan) {
    struct Step {
        s32 last, cur;
        bool moved;  // reallocated
    };
    cur_maph = -1;
    last_maph = -1;
    pdsp_reset();
    ASSERT_NE(pdsp, nullptr);
    ASSERT_EQ(pdsp_num, 256);
    const Step steps[] = {{-1, 2, false}, {2, 2, false}, {2, 492, true}, {492, 492, false},
                          {492, 3, true}, {3, 4, false}};
    for (const Step& s : steps) {
        // Swap in a block from the heap's head: a reallocation frees it and takes the tail.
        _PDISP* old = pdsp;
        _PDISP* mine = (_PDISP*)klvMemGet(sizeof(_PDISP) * 256, 32, 0);
        ASSERT_NE(mine, nullptr);
        pdsp = mine;
        pdsp[0].flag = 0x1234;
        last_maph = s.last;
        cur_maph = s.cur;
        pdsp_reset();
        EXPECT_EQ(pdsp != mine, s.moved) << s.last << "->" << s.cur;
        EXPECT_EQ(pdsp[0].flag, 0) << "cleared";
        klvMemFree(old);
    }
}

#if MEM_POISON
// The sanitizer sees the pool: one byte past a claim, space released by a mark or a program
// change, and MEMAlloc's blocks in every area.
class WorkPoolDeathTest : public WorkPool {
protected:
    static void SetUpTestSuite() {
        WorkPool::SetUpTestSuite();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Through a pointer the compiler cannot follow, so the sanitizer, not the compiler, sees it.
void poke(void* p, ptrdiff_t at) {
    u8* volatile q = static_cast<u8*>(p);
    q[at] = 1;
}

TEST_F(WorkPoolDeathTest, OverrunByOneByteIsReported) {
    struct Case {
        u32 size, align;
    };
    for (const Case& c : {Case{10, 32}, Case{0, 4}}) {
        u8* p = static_cast<u8*>(gwork_alloc(c.size, c.align));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x77, c.size);
        EXPECT_DEATH(poke(p, c.size), "AddressSanitizer") << c.size;
    }
    for (int area : {MEMAREA_GWORK, MEMAREA_MEM1}) {
        u8* p = static_cast<u8*>(MEMAlloc(33, 32, area, 0));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0, 33);
        EXPECT_DEATH(poke(p, 33), "AddressSanitizer") << "area " << area;
        MEMFree(p);
    }
    // A loader's scratch above the cursor, claimed by gwork_add: the rest is not its.
    u8* at = klvPtr<u8>(gwork_align(16));
    std::memset(at, 1, 200);
    gwork_add(100, 16);
    EXPECT_DEATH(poke(at, 150), "AddressSanitizer");
}

TEST_F(WorkPoolDeathTest, ReleasedSpaceIsPoisonedAgain) {
    u8* boot = static_cast<u8*>(gwork_alloc(0x40, 4));
    app_wk.gwork_reset = app_wk.gwork_top;
    gwork_push();
    u8* marked = static_cast<u8*>(gwork_alloc(0x40, 4));
    gwork_pop();
    EXPECT_DEATH(poke(marked, 0), "AddressSanitizer");
    u8* prog = static_cast<u8*>(gwork_alloc(0x80, 4));
    ASSERT_EQ(prog, marked);  // the same space, claimed again, is usable
    std::memset(prog, 2, 0x80);
    gwork_sp_init();
    EXPECT_DEATH(poke(prog, 0x10), "AddressSanitizer");
    std::memset(boot, 3, 0x40);  // below the reset point stays
    // MEMAlloc's heap blocks and the extension pool.
    u8* m = static_cast<u8*>(MEMAlloc(48, 16, MEMAREA_MEM2, 0));
    ASSERT_NE(m, nullptr);
    MEMFree(m);
    EXPECT_DEATH(poke(m, 0), "AddressSanitizer");
    ASSERT_NE(gworkEx_allocMem(0x400), nullptr);
    gwork_setExtendMode();
    u8* ex = static_cast<u8*>(MEMAlloc(32, 32, MEMAREA_GWORK, 0));
    ASSERT_EQ(klvAddr(ex), pgworkEx);
    gworkEx_restart();
    EXPECT_DEATH(poke(ex, 0), "AddressSanitizer");
    gwork_setNormalMode();
}
#endif

}  // namespace
