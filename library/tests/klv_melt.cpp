// Packed data: the decoder against hand-written streams, bad input, and round trips through the packer.
#include <gtest/gtest.h>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>
#include "library/klv_melt.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

std::vector<u8> with_header(const std::vector<u8>& tokens, u32 size) {
    const u8 h[12] = {0xFC, 0xAA, 0x55, 0xA7, u8(size), u8(size >> 8), u8(size >> 16), u8(size >> 24), 0, 0, 0, 0};
    std::vector<u8> v(h, h + 12);
    v.resize(12 + tokens.size());
    std::copy(tokens.begin(), tokens.end(), v.begin() + 12);
    return v;
}

// Unpacks a headerless stream into a buffer of `room` bytes (poisoned) and returns what was written.
std::vector<u8> unpack(std::vector<u8> s, size_t room = 8192) {
    std::vector<u8> out(room, 0xEE);
    klvUnpack(s.data(), out.data(), u32(s.size()), u32(room));
    EXPECT_EQ(klvUnpackSrc, s.data() + s.size()) << "input position after the end token";
    EXPECT_EQ(klvUnpackDst, out.data() + klvUnpackSize);
    out.resize(klvUnpackSize);
    return out;
}

struct StreamCase {
    const char* name;
    std::vector<u8> stream;
    std::vector<u8> expect;
};

TEST(KlvMelt, DecodesTokenKinds) {
    std::vector<u8> fill4099(4099, 0x2A);
    std::vector<u8> longlit(300);
    for (size_t i = 0; i < longlit.size(); i++) longlit[i] = u8(i * 7);
    std::vector<u8> longlitStream = {0x21, 0x2C};  // (1 << 8) | 0x2C = 300
    longlitStream.insert(longlitStream.end(), longlit.begin(), longlit.end());
    longlitStream.push_back(0);
    const StreamCase cases[] = {
        {"short literal", {0x03, 0x61, 0x62, 0x63, 0x00}, {0x61, 0x62, 0x63}},
        {"copy distance 1 with continuation", {0x01, 0x61, 0x80, 0x01, 0x62, 0x00}, std::vector<u8>(7, 0x61)},
        {"long fill of four", {0x50, 0x00, 0x2A, 0x00}, std::vector<u8>(4, 0x2A)},
        {"long fill of 4099", {0x5F, 0xFF, 0x2A, 0x00}, fill4099},
        {"short fill", {0x4F, 0x07, 0x00}, std::vector<u8>(19, 0x07)},
        {"empty long literal goes on", {0x20, 0x00, 0x02, 0x41, 0x42, 0x00}, {0x41, 0x42}},
        {"long literal", longlitStream, longlit},
        {"fill in token position ignores bit 0x20", {0x01, 0x10, 0x64, 0x33, 0x00}, {0x10, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}},
        // after a copy, 0x62 continues the copy (two more bytes), then 0x41 is a real fill of 5
        {"0x62 after a copy is a continuation", {0x02, 0x01, 0x02, 0x80, 0x02, 0x62, 0x41, 0x09, 0x00},
         {1, 2, 1, 2, 1, 2, 1, 2, 9, 9, 9, 9, 9}},
        {"copy of seven, far", {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 0xE0, 0x08, 0x00}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7}},
        {"copy with several continuations", {0x02, 5, 6, 0x80, 0x02, 0x7F, 0x60, 0x61, 0x00}, [] {
             std::vector<u8> v;
             for (int i = 0; i < 2 + 4 + 31 + 0 + 1; i++) v.push_back(i % 2 ? 6 : 5);
             return v;
         }()},
        {"only the end token", {0x00}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unpack(c.stream), c.expect);
        EXPECT_EQ(klvUnpackSize, c.expect.size());
        // behind a header it decodes the same
        std::vector<u8> h = with_header(c.stream, u32(c.expect.size()));
        std::vector<u8> out(c.expect.size() + 1, 0xEE);
        klvUnpack(h.data(), out.data());
        EXPECT_EQ(klvUnpackSize, c.expect.size());
        EXPECT_EQ(klvUnpackSrc, h.data() + h.size());
        out.resize(klvUnpackSize);
        EXPECT_EQ(out, c.expect);
        EXPECT_EQ(klvUnpackGetSize(h.data(), u32(h.size())), c.expect.size());
    }
}

TEST(KlvMeltDeath, GetSizeWithoutMagicStops) {
    std::vector<u8> s = {0xFC, 0xAA, 0x55, 0xA6, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_DEATH(klvUnpackGetSize(s.data(), u32(s.size())), "klvUnpackGetSize\\(\\) : no header");
    std::vector<u8> bare = {0x03, 0x61, 0x62, 0x63, 0x00};
    EXPECT_DEATH(klvUnpackGetSize(bare.data(), u32(bare.size())), "no header");
    // Read from a file: the file is named, wherever in the read the stream starts.
    klvUnpackNameSource(s.data(), u32(s.size()), "/UI.BIN", 0x1800);
    EXPECT_DEATH(klvUnpackGetSize(s.data(), u32(s.size())), "no header\nin /UI.BIN at 0x1800");
    std::vector<u8> cut = {0xFC, 0xAA, 0x55, 0xA7, 9, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x61};
    klvUnpackNameSource(cut.data(), u32(cut.size()), "/GRP.BIN", 0x800);
    std::vector<u8> out(16);
    EXPECT_DEATH(klvUnpack(cut.data(), out.data(), u32(cut.size()), u32(out.size())), "in /GRP.BIN at 0x800");
}

// A buffer shorter than a header is refused from its size alone: its bytes, whatever follows them
// in memory, are never compared with the magic.
TEST(KlvMeltDeath, BufferShorterThanAHeaderStops) {
    const std::vector<u8> whole = {0xFC, 0xAA, 0x55, 0xA7, 3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(klvUnpackGetSize(whole.data(), u32(whole.size())), 3u);
    for (u32 n : {0u, 1u, 3u, 4u, 8u, 11u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(klvUnpackHasHeader(whole.data(), n), n >= 4);
        EXPECT_DEATH(klvUnpackGetSize(whole.data(), n), "no header");
    }
    EXPECT_FALSE(klvUnpackHasHeader(nullptr, 0));
}

// Damaged streams stop with a message naming the problem, never writing or reading out of bounds.
TEST(KlvMeltDeath, BadStreamsStop) {
    struct Bad {
        std::vector<u8> stream;
        u32 header;  // 0: headerless, room 16
        const char* msg;
    } bads[] = {
        {{0x80, 0x01, 0x00}, 0, "copy before the start"},
        {{0x02, 1, 2, 0x80, 0x03, 0x00}, 0, "copy before the start"},
        {{0x01, 1, 0x80, 0x00, 0x00}, 0, "copy before the start"},       // distance 0
        {{0x5F, 0xFF, 0x2A, 0x00}, 0, "beyond the unpacked size"},       // 4099 into 16
        {{0x4F, 0x01, 0x00}, 10, "beyond the unpacked size"},           // header says 10, fill of 19
        {{0x01, 1, 0x80, 0x01, 0x7F, 0x00}, 0, "beyond the unpacked size"},
        {{0x05, 1, 2}, 0, "ends inside a literal"},
        {{0x01, 1, 0x80}, 0, "ends inside a copy"},
        {{0x50, 0x01}, 0, "ends inside a fill"},
        {{0x02, 1, 2}, 0, "ends before the end token"},
        {{0x03, 1, 2, 3, 0x00}, 10, "output shorter than the unpacked size"},  // header says 10, stream 3
        {{0x00}, 1, "output shorter than the unpacked size"},
    };
    for (const auto& b : bads) {
        std::vector<u8> s = b.header ? with_header(b.stream, b.header) : b.stream;
        std::vector<u8> out(16);
        EXPECT_DEATH(klvUnpack(s.data(), out.data(), u32(s.size()), u32(out.size())), b.msg);
    }
}

// Copies with their continuations at distances around the word sizes the decoder moves at once,
// each once in the middle of the output (room for whole words past it) and once ending exactly at
// the output's end; one byte less room is refused.
TEST(KlvMelt, CopiesAtEveryDistanceClass) {
    std::vector<u8> prefix(40);
    for (size_t i = 0; i < prefix.size(); i++) prefix[i] = u8(i * 37 + 11);
    std::vector<u8> tail(40, 0);
    for (size_t i = 0; i < tail.size(); i++) tail[i] = u8(200 - i);
    for (u32 d : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 40u}) {
        for (bool last : {false, true}) {
            SCOPED_TRACE("distance " + std::to_string(d) + (last ? ", ending the output" : ", in the middle"));
            // 40 literal bytes, a copy of 7 + 31 + 31 + 9 bytes at distance d, then (or not) 40 more.
            std::vector<u8> tokens = {u8(0x20), u8(prefix.size())};
            tokens.insert(tokens.end(), prefix.begin(), prefix.end());
            tokens.insert(tokens.end(), {u8(0xE0 | (d >> 8)), u8(d), 0x7F, 0x7F, 0x69});
            std::vector<u8> expect = prefix;
            for (int i = 0; i < 7 + 31 + 31 + 9; i++) expect.push_back(expect[expect.size() - d]);
            if (!last) {
                tokens.insert(tokens.end(), {u8(0x20), u8(tail.size())});
                tokens.insert(tokens.end(), tail.begin(), tail.end());
                expect.insert(expect.end(), tail.begin(), tail.end());
            }
            tokens.push_back(0);
            EXPECT_EQ(unpack(tokens), expect) << "bare";
            const std::vector<u8> in = with_header(tokens, u32(expect.size()));
            std::vector<u8> out(expect.size() + 16, 0xEE);
            klvUnpack(const_cast<u8*>(in.data()), out.data());
            ASSERT_EQ(klvUnpackSize, expect.size());
            EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out.begin())) << "with a header";
            EXPECT_EQ(std::count(out.begin() + long(expect.size()), out.end(), u8(0xEE)), 16) << "bytes after the output";
            if (last) {
                std::vector<u8> shortOut(expect.size() - 1);
                EXPECT_DEATH(klvUnpack(const_cast<u8*>(in.data()), shortOut.data(), u32(in.size()), u32(shortOut.size())),
                             "beyond the unpacked size");
            }
        }
    }
}

// A buffer sized to the output exactly (as the game allocates it) keeps every byte after it: the
// decoder writes no scratch past the last byte of a copy, with or without bounds given.
TEST(KlvMelt, WritesNothingPastTheOutput) {
    const std::vector<u8> far = {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0x08, 0x00};           // 8 + copy of 4
    const std::vector<u8> cont = {0x08, 1, 2, 3, 4, 5, 6, 7, 8, 0xE0, 0x08, 0x6B, 0x00};    // 8 + 7 + 11
    for (const auto* s : {&far, &cont}) {
        std::vector<u8> ref = unpack(*s);
        for (bool header : {false, true}) {
            SCOPED_TRACE(std::to_string(ref.size()) + (header ? " with header" : " bare"));
            std::vector<u8> in = header ? with_header(*s, u32(ref.size())) : *s;
            std::vector<u8> out(ref.size() + 16, 0xEE);
            klvUnpack(in.data(), out.data());
            ASSERT_EQ(klvUnpackSize, ref.size());
            EXPECT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
            EXPECT_EQ(std::count(out.begin() + long(ref.size()), out.end(), u8(0xEE)), 16) << "bytes after the output";
        }
    }
}

std::vector<u8> corpus(int kind, size_t n, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u8> v(n);
    static const char* words[] = {"player ", "ball ", "goal ", "keeper ", "pass ", "shot ", "the ", "a ", "\n"};
    size_t i = 0;
    switch (kind) {
    case 0:  // incompressible
        for (auto& b : v) b = u8(rng());
        break;
    case 1:  // zeros
        break;
    case 2:  // runs of random length and value
        while (i < n) {
            size_t r = rng() % 6000 + 1;
            u8 b = u8(rng());
            for (size_t k = 0; k < r && i < n; k++) v[i++] = b;
        }
        break;
    case 3:  // text
        while (i < n) {
            const char* w = words[rng() % 9];
            while (*w && i < n) v[i++] = u8(*w++);
        }
        break;
    default:  // repeats at many distances, with noise
        while (i < n) {
            if (i > 16 && rng() % 3) {
                size_t d = rng() % std::min<size_t>(i, 12000) + 1, len = rng() % 300 + 1;
                for (size_t k = 0; k < len && i < n; k++, i++) v[i] = v[i - d];
            } else {
                v[i++] = u8(rng() % 16);
            }
        }
    }
    return v;
}

TEST(KlvMelt, RoundTripsThroughThePacker) {
    const size_t sizes[] = {0, 1, 3, 4, 7, 8, 31, 32, 33, 4099, 4100, 8191, 8192, 8193, 70000, 3u << 20};
    for (int kind = 0; kind < 5; kind++) {
        for (size_t n : sizes) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " size " + std::to_string(n));
            std::vector<u8> in = corpus(kind, n, u32(n * 31 + kind));
            std::vector<u8> packed = klvPack(in.data(), in.size());
            ASSERT_EQ(klvUnpackGetSize(packed.data(), u32(packed.size())), n);
            std::vector<u8> out(n + 1);
            klvUnpack(packed.data(), out.data(), u32(packed.size()), u32(n));
            ASSERT_EQ(klvUnpackSize, n);
            ASSERT_EQ(klvUnpackSrc, packed.data() + packed.size());
            out.resize(n);
            ASSERT_TRUE(out == in);
            if (kind == 1 && n >= 8192) { EXPECT_LT(packed.size(), n / 100); }
            if (kind == 0) { EXPECT_LT(packed.size(), n + n / 100 + 16) << "incompressible data grows little"; }
        }
    }
}

// The packer never writes a fill in 0x60-0x7F: walking its streams sees fills only as 0x40-0x5F.
TEST(KlvMelt, PackerWritesOnlyLegalTokens) {
    std::vector<u8> in = corpus(2, 200000, 5);
    std::vector<u8> more = corpus(4, 200000, 6);
    in.insert(in.end(), more.begin(), more.end());
    std::vector<u8> s = klvPack(in.data(), in.size(), false);
    size_t p = 0;
    bool afterCopy = false;
    for (;;) {
        u8 t = s[p++];
        if (afterCopy && (t & 0xE0) == 0x60) continue;
        afterCopy = false;
        if (t == 0) break;
        ASSERT_NE(t & 0xE0, 0x60) << "fill written in continuation space at " << p - 1;
        if (t & 0x80) { p++; afterCopy = true; }
        else if (t & 0x40) p += (t & 0x10) ? 2 : 1;
        else if (t & 0x20) { size_t n = size_t(t & 0x1F) << 8 | s[p]; p += 1 + n; }
        else p += t;
    }
    EXPECT_EQ(p, s.size()) << "end token last";
}

// The klvpack tool writes what the game's decoder reads, and reads it back.
TEST(KlvMelt, ToolPacksAndUnpacks) {
    char dir[] = "/tmp/klvmeltXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir, tool = std::string(GAME_BINARY_DIR) + "/tools/klvpack";
    std::vector<u8> in = corpus(4, 1u << 20, 77);
    ASSERT_TRUE(toolWriteFile(d + "/in", in));
    ASSERT_EQ(std::system((tool + " pack " + d + "/in " + d + "/p").c_str()), 0);
    std::vector<u8> packed, back;
    ASSERT_TRUE(toolReadFile(d + "/p", packed));
    std::vector<u8> out(in.size());
    klvUnpack(packed.data(), out.data(), u32(packed.size()), u32(out.size()));
    EXPECT_TRUE(out == in);
    ASSERT_EQ(std::system((tool + " unpack " + d + "/p " + d + "/u").c_str()), 0);
    ASSERT_TRUE(toolReadFile(d + "/u", back));
    EXPECT_TRUE(back == in);
    // Input it cannot convert never exits 0: no header, a stream shorter than its header says, a
    // size beyond what the stream could ever unpack to.
    ASSERT_TRUE(toolWriteFile(d + "/short", with_header({0x03, 1, 2, 3, 0x00}, 10)));
    ASSERT_TRUE(toolWriteFile(d + "/huge", with_header({0x5F, 0xFF, 0x2A, 0x00}, 0xFFFFFFF0u)));
    for (const char* bad : {"/in", "/short", "/huge"}) {
        std::string out = d + "/x";
        std::remove(out.c_str());
        EXPECT_NE(std::system((tool + " unpack " + d + bad + " " + out + " 2>/dev/null").c_str()), 0) << bad;
    }
    std::system(("rm -rf " + d).c_str());
}

} // namespace
