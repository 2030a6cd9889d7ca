// Animation channels of a motion pack (relocated with the pack; not evaluated here).
#pragma once
#include <vector>

#include "platform/endian.h"
#include "platform/types.h"

namespace colli {

struct AnmChannel {
    s8 kind;   // 0 curve with slopes, other sampled keys
    s8 format; // sampled keys: 0 three f32, 4 four f32, 5 one f32, other three s16
    u8 unused2;
    s8 components; // per key, curves
    u8 unused4[4];
    be<u32> keyCount;
    be<u32> times;  // K f32
    be<u32> values; // curve: K x components f32; sampled: K values
    be<u32> curve2; // 0 = none
    be<u32> curve3; // 0 = none
    be<u32> raw;    // 0 = none, not converted
};
static_assert(sizeof(AnmChannel) == 32);

// The bytes of a pack its relocation has taken: each piece it writes (relocates or converts) and
// each name is taken once, so that no piece can rewrite another one that is already relocated or
// checked (overlaps are fatal). Data left as it is may be shared.
struct MotionPackClaims {
    std::vector<u8> bits;  // one bit per byte of the pack
    explicit MotionPackClaims(u32 size) : bits((size + 7u) / 8u, 0) {}
    void Claim(u32 off, u64 len);
};

// base: the pack's address; size: the pack's length in bytes (offsets outside it are fatal);
// claims: where the pieces of the pack already taken are kept (none: not checked).
void AnmData_LocationFix(AnmChannel* ch, unsigned long base, bool swap, u32 size, MotionPackClaims* claims = nullptr);

} // namespace colli

namespace colli {

// Shared by the pack's relocation: byte reversal of stored fields and the block bounds.
void MotionPack_Swap16(void* p, u32 n = 1);
void MotionPack_Swap32(void* p, u32 n = 1);
// Fatal unless [off, off + count * unit) lies inside the pack and, with claims, overlaps no piece
// taken before (it is taken then); returns base + off.
u8* MotionPack_At(unsigned long base, u32 size, u32 off, u64 count, u32 unit, MotionPackClaims* claims = nullptr);
// Converts (if swap) and relocates one offset word; zero stays zero when optional.
u32 MotionPack_Fix(be<u32>* word, unsigned long base, u32 size, bool swap, bool optional);

} // namespace colli
