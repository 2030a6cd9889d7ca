// The packer's parse is the cheapest token sequence: on small inputs its stream is exactly as long
// as an exhaustive search over every literal run, fill and copy allows.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "library/klv_melt.h"
#include "tools/lib/klv_pack.h"

namespace {

size_t literal_cost(size_t n) { return n + (n <= 31 ? 1 : 2); }

// Cheapest stream length (end token included) by brute force: every distance is tried.
size_t cheapest(const std::vector<u8>& d) {
    const size_t n = d.size(), inf = size_t(-1) / 4;
    std::vector<size_t> longest(n, 0);
    for (size_t i = 0; i < n; i++)
        for (size_t dist = 1; dist <= std::min<size_t>(i, 8191); dist++) {
            size_t len = 0;
            while (i + len < n && d[i + len] == d[i + len - dist]) len++;
            longest[i] = std::max(longest[i], len);
        }
    std::vector<size_t> P(n + 1, inf), Q(n + 1, inf);  // ending on a copy/fill, on literals
    P[0] = 0;
    for (size_t k = 1; k <= n; k++) {
        for (size_t j = 0; j < k; j++)
            if (P[j] < inf) Q[k] = std::min(Q[k], P[j] + literal_cost(k - j));
        for (size_t L = 4; L <= k; L++) {
            size_t from = k - L, b = std::min(P[from], Q[from]);
            if (longest[from] >= L) P[k] = std::min(P[k], b + 2 + (L > 7 ? (L - 7 + 30) / 31 : 0));
            if (L <= 4099 && std::all_of(d.begin() + from, d.begin() + k, [&](u8 c) { return c == d[from]; }))
                P[k] = std::min(P[k], b + (L <= 19 ? 2 : 3));
        }
    }
    return std::min(P[n], Q[n]) + 1;
}

TEST(KlvPack, ParseIsAsCheapAsExhaustiveSearch) {
    std::mt19937 rng(99);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Few symbols, short runs and near repeats: many overlapping ways to cut the input.
        std::vector<u8> in;
        size_t n = 60 + rng() % 200;
        u32 symbols = 2 + rng() % 4;
        while (in.size() < n) {
            switch (rng() % 4) {
            case 0: in.insert(in.end(), rng() % 24 + 1, u8(rng() % symbols)); break;
            case 1:
                if (in.size() > 8) {
                    size_t dist = rng() % in.size() + 1, len = rng() % 40 + 1;
                    for (size_t k = 0; k < len; k++) in.push_back(in[in.size() - dist]);
                }
                break;
            default: in.push_back(u8(rng() % symbols));
            }
        }
        std::vector<u8> s = klvPack(in.data(), in.size(), false);
        EXPECT_EQ(s.size(), cheapest(in));
        std::vector<u8> out(in.size());
        klvUnpack(s.data(), out.data(), u32(s.size()), u32(out.size()));
        EXPECT_EQ(klvUnpackSize, in.size());
        EXPECT_TRUE(out == in);
    }
}

// Long runs and long repeats take the shortcut without weighing alternatives; they still cost the
// fewest bytes the tokens allow.
TEST(KlvPack, LongRunsAndRepeats) {
    struct Case {
        std::vector<u8> in;
        size_t size;  // stream length without header, end token included
    };
    std::mt19937 rng(7);
    std::vector<u8> noise(1000);
    for (u8& b : noise) b = u8(rng());
    std::vector<u8> twice = noise;
    twice.insert(twice.end(), noise.begin(), noise.end());
    const Case cases[] = {
        {std::vector<u8>(4099, 0), 3 + 1},                   // one long fill
        {std::vector<u8>(4100, 7), 3 + 2 + 1},               // a long fill and a literal
        {std::vector<u8>(8198, 1), 3 + 3 + 1},               // two long fills
        {std::vector<u8>(19, 5), 2 + 1},                     // one short fill
        {twice, 1002 + 2 + 33 + 1},                          // literals, then a copy of 1,000 (7 + 32 x 31 + 1)
    };
    for (const Case& c : cases) {
        std::vector<u8> s = klvPack(c.in.data(), c.in.size(), false);
        EXPECT_EQ(s.size(), c.size) << "input of " << c.in.size();
        std::vector<u8> out(c.in.size());
        klvUnpack(s.data(), out.data(), u32(s.size()), u32(out.size()));
        EXPECT_TRUE(out == c.in);
    }
}

} // namespace

namespace {

// Stored packing: the header, then literal runs of at most 8191 bytes (short tokens up to 31), then
// the end token; the unpacker gives the bytes back.
TEST(KlvPack, StoredIsLiteralRunsThatUnpackToTheData) {
    const u8 three[] = {7, 8, 9};
    const std::vector<u8> want = {0xFC, 0xAA, 0x55, 0xA7, 3, 0, 0, 0, 0, 0, 0, 0, 0x03, 7, 8, 9, 0x00};
    EXPECT_EQ(klvPackStored(three, 3), want);
    for (size_t n : {size_t(0), size_t(31), size_t(32), size_t(8191), size_t(8192), size_t(20000)}) {
        std::vector<u8> d(n);
        for (size_t i = 0; i < n; i++) d[i] = u8(i * 7 + (i >> 5));
        std::vector<u8> p = klvPackStored(d.data(), n);
        const size_t runs = (n + 8190) / 8191, tail = n % 8191;
        // two token bytes a run, one for a last run of up to 31 bytes
        EXPECT_EQ(p.size(), KLV_MELT_HEADER_SIZE + n + 2 * runs - (tail && tail <= 31 ? 1 : 0) + 1) << n;
        if (n >= 32) {
            EXPECT_EQ(p[KLV_MELT_HEADER_SIZE], 0x20 | (std::min<size_t>(n, 8191) >> 8)) << n;
        }
        std::vector<u8> out(n + 64, 0xEE);
        klvUnpack(p.data(), out.data(), u32(p.size()), u32(n));
        EXPECT_EQ(klvUnpackSize, n);
        EXPECT_TRUE(std::equal(d.begin(), d.end(), out.begin())) << n;
    }
}

}  // namespace
