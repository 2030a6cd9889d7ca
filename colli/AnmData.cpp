/*
 * Relocates an animation channel of a motion pack in place, turning stored offsets into addresses
 * and, on request, reversing the byte order of its fields and arrays. Each offset word is fixed
 * first, then the array it names is checked against the pack's length and, when it will be
 * converted, claimed. Arrays are converted only after their checks have been made. A channel must
 * pass through once only, since a second pass would take addresses for offsets.
 */
#include "colli/AnmData.h"

#include "library/wii_debug.h"
#include "platform/addr.h"


namespace colli {

void MotionPack_Swap16(void* p, u32 n) {
    u8* b = static_cast<u8*>(p);
    for (u32 i = 0; i < n; ++i, b += 2) {
        u8 t = b[0];
        b[0] = b[1];
        b[1] = t;
    }
}

// Works byte by byte, so the words need no alignment: 01 02 03 04 becomes 04 03 02 01.
void MotionPack_Swap32(void* p, u32 n) {
    u8* b = static_cast<u8*>(p);
    for (u32 i = 0; i < n; ++i, b += 4) {
        u8 t0 = b[0], t1 = b[1];
        b[0] = b[3];
        b[1] = b[2];
        b[2] = t1;
        b[3] = t0;
    }
}

void MotionPackClaims::Claim(u32 off, u64 len) {
    for (u64 i = off; i < off + len; ++i) {
        // Byte 10 of the pack is bit 2 of bits[1]. There is no bounds check here, so the range
        // must already be known to lie inside the pack.
        u8& b = bits[i >> 3];
        const u8 m = static_cast<u8>(1u << (i & 7));
        if (b & m) sys_err_prt("FAILED MotionData:%d Lines\nmotion pack tables overlap (offset %u)", __LINE__, static_cast<u32>(i));
        b |= m;
    }
}

// Offsets or counts leaving the pack would relocate wild pointers: the pack is refused.
u8* MotionPack_At(unsigned long base, u32 size, u32 off, u64 count, u32 unit, MotionPackClaims* claims) {
    // The offset is compared first so that size - off cannot wrap below zero; the 64-bit count
    // keeps the product from overflowing.
    if (off > size || count * unit > size - off)
        sys_err_prt("FAILED MotionData:%d Lines\nmotion pack data outside its block (offset %u)", __LINE__, off);
    if (claims) claims->Claim(off, count * unit);
    return reinterpret_cast<u8*>(base) + off;
}

// Returns the plain offset because the word itself holds an address afterwards, and the caller
// still needs the offset for checking the array.
u32 MotionPack_Fix(be<u32>* word, unsigned long base, u32 size, bool swap, bool optional) {
    if (swap) MotionPack_Swap32(word);
    u32 off = word->get();
    if (off == 0 && optional) return 0;
    // An offset equal to the size is refused too, since no byte of the pack lies there.
    if (off >= size)
        sys_err_prt("FAILED MotionData:%d Lines\nmotion pack offset outside its block (%u)", __LINE__, off);
    *word = klvAddr(reinterpret_cast<u8*>(base) + off);
    return off;
}

void AnmData_LocationFix(AnmChannel* ch, unsigned long base, bool swap, u32 size, MotionPackClaims* claims) {
    // Words at 8 to 28: count and five offsets.
    if (swap) MotionPack_Swap32(&ch->keyCount);
    // Read only after the swap above: the array lengths below all depend on it.
    u32 k = ch->keyCount;
    u32 tOff = MotionPack_Fix(&ch->times, base, size, swap, false);
    u32 vOff = MotionPack_Fix(&ch->values, base, size, swap, false);
    u32 c2 = MotionPack_Fix(&ch->curve2, base, size, swap, true);
    u32 c3 = MotionPack_Fix(&ch->curve3, base, size, swap, true);
    MotionPack_Fix(&ch->raw, base, size, swap, true);
    // The arrays are taken only when they are converted: unconverted data may be shared.
    MotionPackClaims* data = swap ? claims : nullptr;
    u8* times = MotionPack_At(base, size, tOff, k, 4, data);
    if (ch->kind == 0) {
        // A negative component count is taken as zero, which leaves the value arrays empty.
        u32 n = ch->components > 0 ? static_cast<u32>(ch->components) : 0;
        u8* v = MotionPack_At(base, size, vOff, static_cast<u64>(k) * n, 4, data);
        u8* a2 = c2 ? MotionPack_At(base, size, c2, static_cast<u64>(k) * n, 4, data) : nullptr;
        u8* a3 = c3 ? MotionPack_At(base, size, c3, static_cast<u64>(k) * n, 4, data) : nullptr;
        if (!swap) return;
        MotionPack_Swap32(times, k);
        // The 32-bit product cannot overflow here, because MotionPack_At has already held the same
        // count times four to the pack's size.
        MotionPack_Swap32(v, k * n);
        if (a2) MotionPack_Swap32(a2, k * n);
        if (a3) MotionPack_Swap32(a3, k * n);
        return;
    }
    // Zero stands for the three s16 layout. Ten keys take 160 bytes in format 4, but 60 in that
    // layout.
    u32 floats = ch->format == 0 ? 3 : ch->format == 4 ? 4 : ch->format == 5 ? 1 : 0;
    u8* v = floats ? MotionPack_At(base, size, vOff, static_cast<u64>(k) * floats, 4, data)
                   : MotionPack_At(base, size, vOff, static_cast<u64>(k) * 3, 2, data);
    // Comes after the bounds checks, so unconverted packs are checked as well.
    if (!swap) return;
    MotionPack_Swap32(times, k);
    if (floats) MotionPack_Swap32(v, k * floats);
    else MotionPack_Swap16(v, k * 3);
}

} // namespace colli
