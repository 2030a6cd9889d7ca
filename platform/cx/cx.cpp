// Run-length compression: runs of 3 or more equal bytes become a run, the rest literals.
#include "platform/cx/cx.h"

namespace {
constexpr u8 CX_TYPE_RL = 0x30;
// A flag's low 7 bits hold the length less its least value, so runs span 3 to 130 bytes and
// literals 1 to 128; the decoder adds the same bases back.
constexpr u32 RUN_MIN = 3, RUN_MAX = 130, LIT_MAX = 128;

// Needs i < size and returns 1 to RUN_MAX; what is left of a longer run is met on the caller's
// next turn.
u32 run_at(const u8* src, u32 size, u32 i) {
    u32 n = 1;
    while (i + n < size && n < RUN_MAX && src[i + n] == src[i]) n++;
    return n;
}
}  // namespace

u32 CXCompressRL(const u8* src, u32 size, u8* dst) {
    if (size <= CX_RL_HEADER || size > 0xFFFFFF) return 0;
    u32 out = 0;
    dst[out++] = CX_TYPE_RL;
    for (int k = 0; k < 3; k++) dst[out++] = u8(size >> (8 * k));
    u32 i = 0;
    while (i < size) {
        const u32 run = run_at(src, size, i);
        if (run >= RUN_MIN) {
            // The stream must stay shorter than the input even with these two bytes, which also
            // keeps the writes inside dst. Ten equal bytes become six: the header, 0x87 and the
            // byte.
            if (out + 2 >= size) return 0;
            dst[out++] = u8(0x80 | (run - RUN_MIN));
            dst[out++] = src[i];
            i += run;
            continue;
        }
        u32 lit = 0;
        while (i + lit < size && lit < LIT_MAX && run_at(src, size, i + lit) < RUN_MIN) lit++;
        if (out + 1 + lit >= size) return 0;
        // lit is at least 1, since the run test at i has just failed, so lit - 1 cannot wrap. For
        // A B C C C it is 2.
        dst[out++] = u8(lit - 1);
        for (u32 k = 0; k < lit; k++) dst[out++] = src[i + k];
        i += lit;
    }
    return out;
}

u32 CXGetUncompressedSize(const void* src, u32 srcLen) {
    const u8* s = static_cast<const u8*>(src);
    if (srcLen < CX_RL_HEADER || s[0] != CX_TYPE_RL) return 0;
    return u32(s[1]) | u32(s[2]) << 8 | u32(s[3]) << 16;
}

s32 CXSecureUncompressRL(const void* src, u32 srcLen, void* dst, u32 dstLen) {
    const u8* s = static_cast<const u8*>(src);
    u8* d = static_cast<u8*>(dst);
    if (srcLen < CX_RL_HEADER || s[0] != CX_TYPE_RL) return CX_ERR_UNSUPPORTED;
    const u32 size = CXGetUncompressedSize(src, srcLen);
    if (size > dstLen) return CX_ERR_DEST_TOO_SMALL;
    u32 in = CX_RL_HEADER, out = 0;
    while (out < size) {
        if (in >= srcLen) return CX_ERR_SRC_SHORTAGE;
        const u8 flag = s[in++];
        if (flag & 0x80) {
            const u32 n = (flag & 0x7Fu) + RUN_MIN;
            if (in >= srcLen) return CX_ERR_SRC_SHORTAGE;
            // Checked before the copy, so a run past the announced size writes nothing.
            if (out + n > size) return CX_ERR_SRC_REMAINDER;
            for (u32 k = 0; k < n; k++) d[out++] = s[in];
            in++;
        } else {
            const u32 n = (flag & 0x7Fu) + 1;
            if (in + n > srcLen) return CX_ERR_SRC_SHORTAGE;
            if (out + n > size) return CX_ERR_SRC_REMAINDER;
            for (u32 k = 0; k < n; k++) d[out++] = s[in++];
        }
    }
    if (in != srcLen) return CX_ERR_SRC_REMAINDER;
    return s32(size);
}
