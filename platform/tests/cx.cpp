// The run-length coder: a stream laid out by hand, the round trip of key-data-like blocks, and the
// decoder's refusals (room, truncation, stray bytes).
#include <gtest/gtest.h>

#include <vector>

#include "platform/cx/cx.h"

TEST(RunLength, HandLaidStreamRoundTripAndRefusals) {
    // 0x30 and 10 in 24 bits; a run of 5 sevens (flag 0x82); 5 literals (flag 0x04).
    const u8 stream[] = {0x30, 10, 0, 0, 0x82, 7, 0x04, 1, 2, 3, 4, 5};
    u8 out[10];
    ASSERT_EQ(CXSecureUncompressRL(stream, sizeof stream, out, sizeof out), 10);
    const u8 want[10] = {7, 7, 7, 7, 7, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::vector<u8>(out, out + 10), std::vector<u8>(want, want + 10));
    const u8 in[10] = {7, 7, 7, 7, 7, 1, 2, 3, 4, 5};
    u8 packed[10];
    EXPECT_EQ(CXCompressRL(in, 10, packed), 0u) << "not shorter than its input";

    struct Case {
        std::vector<u8> s;
        u32 room;
        s32 result;
    } cases[] = {
        {{0x30, 10, 0, 0, 0x82, 7, 0x04, 1, 2, 3, 4, 5}, 9, CX_ERR_DEST_TOO_SMALL},
        {{0x30, 10, 0, 0, 0x82, 7, 0x04, 1, 2, 3}, 10, CX_ERR_SRC_SHORTAGE},
        {{0x30, 10, 0, 0, 0x82}, 10, CX_ERR_SRC_SHORTAGE},
        {{0x30, 4, 0, 0, 0x82, 7}, 10, CX_ERR_SRC_REMAINDER},  // a run past the announced size
        {{0x30, 3, 0, 0, 0x80, 7, 9}, 10, CX_ERR_SRC_REMAINDER},  // a byte after the stream
        {{0x10, 3, 0, 0, 0x80, 7}, 10, CX_ERR_UNSUPPORTED},
        {{0x30, 3}, 10, CX_ERR_UNSUPPORTED},
    };
    for (const Case& c : cases) EXPECT_EQ(CXSecureUncompressRL(c.s.data(), u32(c.s.size()), out, c.room), c.result);

    // 800 bytes of 20 mostly empty key frames.
    std::vector<u8> keys(800, 0);
    for (int f = 0; f < 20; f++) keys[size_t(40 * f)] = 1, keys[size_t(40 * f + 7)] = u8(100 - f), keys[size_t(40 * f + 12)] = 0x08;
    std::vector<u8> z(800), back(800);
    const u32 n = CXCompressRL(keys.data(), 800, z.data());
    ASSERT_GT(n, 0u);
    EXPECT_LT(n, 300u);
    ASSERT_EQ(CXSecureUncompressRL(z.data(), n, back.data(), 800), 800);
    EXPECT_EQ(back, keys);
}
