/*
 * Packs files into one archive by trying unit sizes until every file's offset and size fit
 * together in one 32-bit index word. Each trial first lays the files out on paper; the first that
 * fits is written by a second pass using the same arithmetic. The two passes must stay in step,
 * since the first sets the buffer's size.
 */
#include "tools/lib/arc_build.h"
#include <algorithm>
#include "library/klv_file.h"
#include "platform/endian.h"

namespace {
// The bits needed to hold v: 0 for 0, 11 for 2047, 12 for 2048.
u32 bits_for(u64 v) {
    u32 b = 0;
    while (v >> b) b++;
    return b;
}
u64 round_up(u64 v, u64 unit) { return (v + unit - 1) / unit * unit; }
} // namespace

bool arcBuild(const std::vector<std::vector<u8>>& files, std::vector<u8>& out, std::string* err, ArcLayout* layout) {
    const u64 n = files.size();
    if (n > KLV_ARC_INDEX_MAX) {
        *err = std::to_string(n) + " files do not fit the index (at most " + std::to_string(KLV_ARC_INDEX_MAX) + ")";
        return false;
    }
    u64 maxSize = 0;
    for (const auto& f : files) maxSize = std::max<u64>(maxSize, f.size());
    // Smallest units first: exact sizes (size unit 1) and sector offsets are preferred.
    for (u64 sunit = 1; sunit <= (1ull << 31); sunit <<= 1) {
        for (u64 ounit = 2048; ounit <= (1ull << 31); ounit <<= 1) {
            // The index is five header words and one word a file, so 3 files need 32 bytes and the
            // first starts at 2048.
            u64 pos = round_up((n + 5) * 4, ounit), lastOffset = 0;
            for (const auto& f : files) {
                // Offsets only rise, so the last one decides the width of the offset field.
                lastOffset = pos;
                pos = round_up(pos + round_up(f.size(), sunit), ounit);  // room for the size the entry gives
            }
            u32 sbits = bits_for((maxSize + sunit - 1) / sunit);
            u32 obits = bits_for(lastOffset / ounit);
            // The read channel takes offsets as signed 32-bit numbers.
            if (sbits + obits > 32 || pos > 0x7FFFFFFFull) continue;
            ArcLayout L;
            L.offsetUnit = u32(ounit);
            L.sizeUnit = u32(sunit);
            L.shift = sbits;
            // Shifting a 32-bit value by 32 is undefined, hence the separate case.
            L.mask = sbits >= 32 ? 0xFFFFFFFFu : (1u << sbits) - 1;
            // The game reads the first 32,768 bytes at boot: the archive is at least that long.
            out.assign(std::max<u64>(pos, KLV_ARC_INDEX_BYTES), 0);
            put_le32(&out[0], u32(n));
            put_le32(&out[4], L.offsetUnit);
            put_le32(&out[8], L.sizeUnit);
            put_le32(&out[12], L.shift);
            put_le32(&out[16], L.mask);
            u64 at = round_up((n + 5) * 4, ounit);
            for (u64 i = 0; i < n; i++) {
                const auto& f = files[i];
                u64 sfield = (f.size() + sunit - 1) / sunit;
                // The size sits in the low bits and the offset above them: with 17 size bits and
                // unit 2048, offset 4096 is stored as 2 << 17.
                u64 word = (L.shift >= 32 ? 0 : ((at / ounit) << L.shift)) | sfield;
                put_le32(&out[20 + 4 * i], u32(word));
                std::copy(f.begin(), f.end(), out.begin() + long(at));
                at = round_up(at + sfield * sunit, ounit);
            }
            if (layout) *layout = L;
            return true;
        }
    }
    *err = "the files are too large for one archive";
    return false;
}
