// Hand-made sprite-animation files for the player's tests: a header, then chunks written word by
// word (little-endian), so each test shows the bytes it feeds the loader.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"

namespace ssadtest {

// Builds a sprite-animation file in `b` by appending: the constructor writes a 32-byte header,
// then each call adds bytes at the end and returns the object, so calls chain. Chunks name no
// part, so keys, names and user data belong to the part() called last. The header's part count is
// written as given and must match the part() calls. The fixture below keeps a copy of the finished
// bytes and hands that to the player.
struct Ssad {
    std::vector<u8> b;
    // Leaves `b` empty, for a test that puts in a whole file made elsewhere.
    Ssad() = default;
    explicit Ssad(u32 endFrame, u32 parts = 2, u32 unit = 1000, u32 version = 0x31500) {
        b = {'S', 'S', 'A', 'D'};
        // The last word, at byte 28, scales the key values: with 1000 a key of 500 means 0.5, with
        // 10000 a key of 15708 means 1.5708.
        for (u32 w : {version, 0u, endFrame, 0u, parts, 60u, unit}) word(w);
    }
    Ssad& word(u32 v) {
        // The resize may move the buffer, so the address is taken after it.
        b.resize(b.size() + 4);
        put_le32(&b[b.size() - 4], v);
        return *this;
    }
    Ssad& tag(const char* t, u32 size) {
        b.insert(b.end(), t, t + 4);
        return word(size);
    }
    // A chunk of whole words.
    Ssad& chunk(const char* t, std::initializer_list<s32> body) {
        tag(t, u32(4 * body.size()));
        for (s32 v : body) word(u32(v));
        return *this;
    }
    // Starts a new part. The area is left, top, right, bottom, so {10, 20, 42, 52} is 32 by 32,
    // and the origin counts from its top-left corner.
    Ssad& part(s32 type, s32 id, s32 parent, std::array<s32, 4> area = {0, 0, 0, 0}, s32 ox = 0, s32 oy = 0,
               s32 picture = 0) {
        chunk("PART", {type});
        chunk("AREA", {area[0], area[1], area[2], area[3]});
        chunk("ORGX", {ox});
        chunk("ORGY", {oy});
        chunk("MYID", {id});
        chunk("PAID", {parent});
        return chunk("PCID", {picture});
    }
    Ssad& name(const char* n) {
        tag("NAME", 32);
        const size_t at = b.size();
        b.resize(at + 32, 0);
        // A name of 32 characters or more is cut and has no terminating zero.
        std::memcpy(&b[at], n, std::strlen(n) < 32 ? std::strlen(n) : 32);
        return *this;
    }
    // Data keys {frame, value, curve, p0..p3}, with the inheritance record.
    Ssad& keys(const char* t, const std::vector<std::array<s32, 7>>& k, s32 flag = 0, s32 rate = 10000) {
        // The size covers the key count and the keys but not the two words of the inheritance
        // record: two keys give 60, though 68 bytes follow.
        tag(t, u32(4 + 28 * k.size()));
        word(u32(flag)).word(u32(rate)).word(u32(k.size()));
        for (const auto& r : k)
            for (s32 v : r) word(u32(v));
        return *this;
    }
    // Flag keys {frame, value}.
    Ssad& params(const char* t, const std::vector<std::array<s32, 2>>& k, s32 flag = 0) {
        tag(t, u32(4 + 8 * k.size()));
        word(u32(flag)).word(10000).word(u32(k.size()));
        for (const auto& r : k) word(u32(r[0])).word(u32(r[1]));
        return *this;
    }
    // Colour keys {frame, kind, op, curve, p0..p3, c0..c3}.
    Ssad& colours(const std::vector<std::array<u32, 12>>& k) {
        tag("PCOL", u32(4 + 48 * k.size()));
        word(0).word(10000).word(u32(k.size()));
        for (const auto& r : k)
            for (u32 v : r) word(v);
        return *this;
    }
    // Vertex keys {frame, 8 offsets, curve, p0..p3}.
    Ssad& vertices(const std::vector<std::array<s32, 14>>& k) {
        tag("VERT", u32(4 + 56 * k.size()));
        word(0).word(10000).word(u32(k.size()));
        for (const auto& r : k)
            for (s32 v : r) word(u32(v));
        return *this;
    }
    struct UKey {
        s32 frame, flags;
        std::array<s32, 4> rect;
        std::string text;
    };
    // Sizes stand before contents, so each key is built in its own buffer before the chunk around
    // it is written.
    Ssad& user(const std::vector<UKey>& k) {
        std::vector<u8> body;
        auto w = [&](std::vector<u8>& v, u32 x) {
            v.resize(v.size() + 4);
            put_le32(&v[v.size() - 4], x);
        };
        auto sub = [&](std::vector<u8>& v, const char* t, const std::vector<u8>& in) {
            v.insert(v.end(), t, t + 4);
            w(v, u32(in.size()));
            v.insert(v.end(), in.begin(), in.end());
        };
        for (const UKey& u : k) {
            std::vector<u8> key, x;
            w(x, u32(u.frame)), sub(key, "KEYT", x), x.clear();
            w(x, u32(u.flags)), sub(key, "KEYN", x), x.clear();
            for (s32 r : u.rect) w(x, u32(r));
            sub(key, "KEYR", x), x.clear();
            if (!u.text.empty()) {
                x.assign(u.text.begin(), u.text.end());
                // Rounds up to whole words with at least one zero: 3 characters take 4 bytes, 4
                // take 8.
                x.resize((x.size() + 4) & ~size_t(3), 0);
                sub(key, "KEYS", x);
            }
            sub(body, "UKEY", key);
        }
        // Again the size leaves out the inheritance record; unlike the other key chunks there is
        // no key count.
        tag("UDAT", u32(body.size()));
        word(0).word(10000);
        b.insert(b.end(), body.begin(), body.end());
        return *this;
    }
};

// The heaps, the drawing order table, one texture slot table, a work pool and the scratch pools.
class SsadTest : public ::testing::Test {
protected:
    // Each suite derived from this fixture calls it, but the flag lets the setup run once per
    // process.
    static void SetUpTestSuite() {
        static bool once = false;
        if (once) return;
        once = true;
        libtest::start2D(32);
        pool() = static_cast<u8*>(klvMemGet(kPool, 64, 1));
        SprAnim_Initialize();
    }
    void SetUp() override {
        ASSERT_NE(pool(), nullptr);
        // Every test starts with the whole pool free again.
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool());
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        app_wk.flag = 0;
        SprAnim_ResetCalcBuff();
        g_ssaCallbackNeed_f = 0;
    }
    static constexpr u32 kPool = 0x200000;
    static u8*& pool() {
        static u8* p = nullptr;
        return p;
    }
    // A one-slot player holding `f` (the bytes stay alive in `keep`).
    int load(CSprAnim& a, const Ssad& f, int slots = 1) {
        // The outer vector may grow on a later load, but moving the inner vectors leaves their
        // bytes at the same address.
        keep.push_back(f.b);
        // A player that already has enough slots keeps them.
        if (a.sSlotNum < slots) a.SSA_alloc(slots);
        return a.SSA_load_data(0, keep.back().data(), int(keep.back().size()));
    }
    std::vector<std::vector<u8>> keep;
};

}  // namespace ssadtest
