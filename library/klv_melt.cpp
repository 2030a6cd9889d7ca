// Packed data: reads the header and unpacks the token stream in one forward pass.
#include "library/klv_melt.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "library/wii_debug.h"
#include "platform/endian.h"

u8* klvUnpackSrc;
u8* klvUnpackDst;
u32 klvUnpackSize;

namespace {

// The last reads, newest last: what a broken stream came from.
struct Source {
    uintptr_t at = 0;
    u32 size = 0, offset = 0;
    char file[64] = {};
};
constexpr int kSources = 16;
Source sources[kSources];
int next_source = 0;
std::mutex sources_lock;

// "FILE at OFFSET" of the read that holds p, or "" when no kept read does.
void source_of(const void* p, char* out, size_t cap) {
    std::lock_guard<std::mutex> l(sources_lock);
    out[0] = 0;
    const uintptr_t a = uintptr_t(p);
    for (int k = 1; k <= kSources; k++) {
        const Source& s = sources[(next_source - k + kSources) % kSources];
        if (s.size != 0 && a >= s.at && a - s.at < s.size) {
            std::snprintf(out, cap, "\nin %s at 0x%x", s.file, s.offset);
            return;
        }
    }
}

[[noreturn]] void melt_fatal(int line, const char* what, const void* src) {
    char msg[128], from[96];
    std::snprintf(msg, sizeof msg, "%s", what);
    source_of(src, from, sizeof from);
    sys_err_prt("FAILED klv_melt:%d Lines\n%s%s", line, msg, from);
    std::abort();  // sys_err_prt does not return; never go on with a broken stream
}

// Bytes of slack the fast paths need in both the input and the output.
constexpr size_t kSlack = 32;

// Long runs go to the C library's copy and fill: inlined with their bounded sizes they become
// string instructions, several times slower on unaligned runs.
[[gnu::noinline]] void copy_run(u8* q, const u8* p, size_t n) { std::memcpy(q, p, n); }
[[gnu::noinline]] void fill_run(u8* q, u8 v, size_t n) { std::memset(q, v, n); }

inline size_t room_of(u32 size) { return size == KLV_MELT_NOLIMIT ? SIZE_MAX : size; }

// Copy at distance d >= 8: eight bytes at a time, each read lying wholly before its write, then the
// remainder; nothing is written past q + n.
inline void copy_far8(u8* q, size_t d, size_t n) {
    const u8* s = q - d;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 v;
        std::memcpy(&v, s + i, 8);
        std::memcpy(q + i, &v, 8);
    }
    if (i < n) std::memcpy(q + i, s + i, n - i);
}

// Copy of n bytes at distance d, byte by byte where the ranges overlap so short distances repeat.
inline void copy_back(u8* q, size_t d, size_t n) {
    if (d >= 8) {
        copy_far8(q, d, n);
    } else if (d >= n) {
        std::memcpy(q, q - d, n);
    } else if (d == 1) {
        std::memset(q, q[-1], n);
    } else {
        const u8* s = q - d;
        for (size_t i = 0; i < n; i++) q[i] = s[i];
    }
}

} // namespace

void klvUnpackNameSource(const void* buf, u32 size, const char* file, u32 offset) {
    std::lock_guard<std::mutex> l(sources_lock);
    Source& s = sources[next_source];
    next_source = (next_source + 1) % kSources;
    s.at = uintptr_t(buf);
    s.size = size;
    s.offset = offset;
    std::snprintf(s.file, sizeof s.file, "%s", file != nullptr ? file : "?");
}

bool klvUnpackHasHeader(const u8* src, u32 size) {
    return src != nullptr && size >= 4 && std::memcmp(src, KLV_MELT_MAGIC, 4) == 0;
}

u32 klvUnpackGetSize(const u8* src, u32 size) {
    if (size < KLV_MELT_HEADER_SIZE || !klvUnpackHasHeader(src, size)) melt_fatal(__LINE__, "klvUnpackGetSize() : no header", src);
    return get_le32(src + 4);
}

void klvUnpack(u8* src, u8* dst, u32 srcSize, u32 dstSize) {
    u8* p = src;
    size_t in = room_of(srcSize);
    size_t room = room_of(dstSize);
    bool header = false;
    size_t hsize = 0;
    if (in >= 4 && klvUnpackHasHeader(src, 4)) {
        if (in < KLV_MELT_HEADER_SIZE) melt_fatal(__LINE__, "klvUnpack() : header cut short", src);
        header = true;
        hsize = get_le32(src + 4);
        if (hsize < room) room = hsize;
        p += KLV_MELT_HEADER_SIZE;
        in -= KLV_MELT_HEADER_SIZE;
    }
    u8* q = dst;
    // Unpacking in place (the input inside the output's range) keeps to exact writes.
    const uintptr_t s0 = uintptr_t(p), d0 = uintptr_t(dst);
    const bool apart = d0 + room <= s0 || (srcSize != KLV_MELT_NOLIMIT && s0 + in <= d0);
    const bool wide = header && apart;
    for (;;) {
        if (in == 0) melt_fatal(__LINE__, "klvUnpack() : packed data ends before the end token", src);
        u32 t = *p++;
        in--;
        if (t == 0) break;
        // With a header every byte up to the unpacked size belongs to the output, which later tokens
        // overwrite (or the final size check refuses): while there is slack, short literals and
        // copies move whole words and may write up to 31 bytes past their end.
        const bool fast = wide && in >= kSlack && room >= kSlack;
        if (fast && t < 0x20 && t != 0) {
            u32 n = t;
            std::memcpy(q, p, 16);
            std::memcpy(q + 16, p + 16, 16);
            p += n;
            in -= n;
            q += n;
            room -= n;
            continue;
        }
        if (t & 0x80) {
            if (in == 0) melt_fatal(__LINE__, "klvUnpack() : packed data ends inside a copy", src);
            size_t d = ((t & 0x1F) << 8) | *p++;
            in--;
            if (d == 0 || d > size_t(q - dst)) melt_fatal(__LINE__, "klvUnpack() : copy before the start of the output", src);
            // The continuations extend the same copy: it is made once, at its whole length.
            size_t n = ((t >> 5) & 3) + 4;
            while (in != 0 && (*p & 0xE0) == 0x60) {
                n += *p++ & 0x1F;
                in--;
            }
            if (n > room) melt_fatal(__LINE__, "klvUnpack() : output beyond the unpacked size", src);
            if (wide && d >= 8 && n + kSlack <= room) {
                // Whole chunks, each read wholly before it is written; up to a chunk past the end.
                if (d >= 32) {
                    for (size_t k = 0; k < n; k += 32) std::memcpy(q + k, q + k - d, 32);
                } else if (d >= 16) {
                    for (size_t k = 0; k < n; k += 16) std::memcpy(q + k, q + k - d, 16);
                } else {
                    for (size_t k = 0; k < n; k += 8) {
                        u64 v;
                        std::memcpy(&v, q + k - d, 8);
                        std::memcpy(q + k, &v, 8);
                    }
                }
            } else {
                copy_back(q, d, n);
            }
            q += n;
            room -= n;
        } else if (t & 0x40) {
            u32 n;
            if (t & 0x10) {
                if (in < 2) melt_fatal(__LINE__, "klvUnpack() : packed data ends inside a fill", src);
                n = (((t & 0x0F) << 8) | *p++) + 4;
                in--;
            } else {
                if (in < 1) melt_fatal(__LINE__, "klvUnpack() : packed data ends inside a fill", src);
                n = (t & 0x0F) + 4;
            }
            u8 v = *p++;
            in--;
            if (n > room) melt_fatal(__LINE__, "klvUnpack() : output beyond the unpacked size", src);
            if (fast && n <= kSlack) std::memset(q, v, kSlack);
            else fill_run(q, v, n);
            q += n;
            room -= n;
        } else {
            u32 n;
            if (t & 0x20) {
                if (in == 0) melt_fatal(__LINE__, "klvUnpack() : packed data ends inside a literal run", src);
                n = ((t & 0x1F) << 8) | *p++;
                in--;
            } else {
                n = t & 0x1F;
            }
            if (n > in) melt_fatal(__LINE__, "klvUnpack() : packed data ends inside a literal run", src);
            if (n > room) melt_fatal(__LINE__, "klvUnpack() : output beyond the unpacked size", src);
            copy_run(q, p, n);
            p += n;
            in -= n;
            q += n;
            room -= n;
        }
    }
    // A stream that ends early would leave the rest of the promised output as it was.
    if (header && size_t(q - dst) != hsize) melt_fatal(__LINE__, "klvUnpack() : output shorter than the unpacked size", src);
    klvUnpackSrc = p;
    klvUnpackDst = q;
    klvUnpackSize = u32(q - dst);
}
