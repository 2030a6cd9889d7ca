// Stored byte orders and 32-bit arena addresses.
#include <gtest/gtest.h>
#include <cstring>
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "platform/testing/test_tree.h"

TEST(ByteOrder, FieldsReadAndWriteTheirOwnOrder) {
    const u8 bytes[] = {0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(get_be32(bytes), 0x12345678u);
    EXPECT_EQ(get_le32(bytes), 0x78563412u);
    EXPECT_EQ(get_be16(bytes + 1), 0x3456u);  // unaligned
    EXPECT_EQ(get_le16(bytes + 1), 0x5634u);
    EXPECT_EQ(get_be_f32(bytes + 4), 1.0f);
    be<s16> neg;
    std::memcpy(&neg, bytes + 8, 2);
    EXPECT_EQ(neg.get(), -2);

    struct Stored {
        be<u16> kind;
        le<u32> size;
        be<u32> offset;
    } rec;
    static_assert(sizeof(Stored) == 10);
    static_assert(offsetof(Stored, size) == 2 && offsetof(Stored, offset) == 6);
    rec.kind = 0xA1B2;
    rec.size = 0x01020304u;
    rec.offset = 0x0A0B0C0Du;
    const u8 want[] = {0xA1, 0xB2, 0x04, 0x03, 0x02, 0x01, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(std::memcmp(&rec, want, sizeof want), 0);
    u8 out[4];
    put_be32(out, 0xCAFEF00Du);
    EXPECT_EQ(out[0], 0xCA);
    EXPECT_EQ(out[3], 0x0D);
    put_le16(out, 0x1234);
    EXPECT_EQ(out[0], 0x34);
}

TEST(ArenaAddresses, FitThirtyTwoBitsAndStayPositive) {
    void* m1 = OSAllocFromMEM1ArenaLo(64, 32);
    void* m2 = OSAllocFromMEM2ArenaLo(64, 32);
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(klvAddr(m1) % 32, 0u);
    EXPECT_GE(klvAddr(m1), OS_MEM1_BASE);
    EXPECT_FALSE(OSIsMEM2Address(m1));
    EXPECT_TRUE(OSIsMEM2Address(m2));
    // Both arenas end below 2 GiB: every address is a positive s32 as well.
    EXPECT_GT(static_cast<s32>(klvAddr(OSGetMEM2ArenaHi()) - 1), 0);
    EXPECT_EQ(klvPtr<void>(klvAddr(m2)), m2);
    struct Node {
        int value;
        ptr32<Node> next;
    };
    static_assert(sizeof(ptr32<Node>) == 4);
    Node* a = static_cast<Node*>(m1);
    Node* b = static_cast<Node*>(m2);
    *b = Node{2, nullptr};
    *a = Node{1, b};
    EXPECT_EQ(a->next->value, 2);
    EXPECT_FALSE(b->next);
    // The arenas are writable from end to end: the rest of MEM1, taken, reaches its last byte.
    u8* lo = static_cast<u8*>(OSGetMEM1ArenaLo());
    u8* hi = static_cast<u8*>(OSGetMEM1ArenaHi());
    u8* rest = static_cast<u8*>(OSAllocFromMEM1ArenaLo(static_cast<u32>(hi - lo), 1));
    ASSERT_EQ(rest, lo);
    rest[hi - lo - 1] = 0x5A;
    EXPECT_EQ(hi[-1], 0x5A);
}

// Under the sanitizer an arena is closed until the process first asks for it: a stray read faults.
// Once asked for, what is not handed out reads as poisoned. (memcpy through a pointer: the
// sanitizer's own copy checks the range, as this file's code is compiled without the checks.)
TEST(ArenaAddressesDeathTest, AnArenaIsClosedUntilAskedForAndPoisonedPastWhatIsHandedOut) {
    if (!gametest::sanitized()) {
        // Mapped for use from the start.
        volatile u8* m2 = static_cast<u8*>(OSGetMEM2ArenaHi()) - 1;
        *m2 = 7;
        EXPECT_EQ(*m2, 7);
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* (*volatile copy)(void*, const void*, size_t) = std::memcpy;
    u8 byte = 0;
    const void* far = reinterpret_cast<const void*>(static_cast<uintptr_t>(OS_MEM2_BASE + (32u << 20)));
    EXPECT_DEATH(copy(&byte, far, 1), "SEGV");
    ASSERT_TRUE(OSGetMEM2ArenaLo());
    EXPECT_DEATH(copy(&byte, far, 1), "use-after-poison");
    const void* handed = OSAllocFromMEM2ArenaLo(16, 32);
    copy(&byte, handed, 1);
}
