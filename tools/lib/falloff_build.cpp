// Fall-off blocks: 20-byte header (count at 8, name table at 12, curves at 16), the name table of
// curve indexes, 28-byte curves, then the keys (frame, value, slope).
#include "tools/lib/falloff_build.h"

#include <cstring>

#include "tools/lib/motion_pack.h"

namespace falloff {

namespace {
// Serialises a set of colour curves into one block whose offsets all count from the block's first
// byte. WriteFalloff fixes the place of the name table and the curve array first, then appends key
// lists behind them, filling in each channel as its keys land. put32 stores big-endian into bytes
// that must already exist, and bits passes floats through unchanged.
void put32(std::vector<u8>& b, size_t at, u32 v) {
    b[at] = (u8)(v >> 24), b[at + 1] = (u8)(v >> 16), b[at + 2] = (u8)(v >> 8), b[at + 3] = (u8)v;
}
u32 bits(f32 f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}
}  // namespace

std::vector<u8> WriteFalloff(const std::vector<Curve>& curves) {
    std::vector<mkmotion::NameEntry> names;
    // The stored value is the curve's index, which ties a name to its 28-byte record.
    for (size_t i = 0; i < curves.size(); i++) names.push_back({curves[i].name, (s32)i});
    std::vector<u8> tbl = mkmotion::WriteNameTable(names, true);
    std::vector<u8> b(20, 0);
    const u32 tblOff = (u32)b.size();
    b.resize(tblOff + tbl.size());
    if (!tbl.empty()) std::memcpy(b.data() + tblOff, tbl.data(), tbl.size());
    while (b.size() % 4) b.push_back(0);
    const u32 arrOff = (u32)b.size();
    b.resize(b.size() + curves.size() * 28);
    put32(b, 8, (u32)curves.size());
    put32(b, 12, tblOff);
    put32(b, 16, arrOff);
    for (size_t i = 0; i < curves.size(); i++) {
        const size_t c = arrOff + i * 28;
        put32(b, c, (u32)curves[i].length);
        for (int ch = 0; ch < 3; ch++) {
            const Channel& k = curves[i].rgb[ch];
            put32(b, c + 4 + ch * 8, (u32)k.keys.size());
            if (k.keys.empty()) {
                // Without keys the second word holds the constant itself, not an offset, so the
                // zero count before it tells them apart.
                put32(b, c + 8 + ch * 8, bits(k.constant));
                continue;
            }
            // The offset is taken before the keys are appended.
            put32(b, c + 8 + ch * 8, (u32)b.size());
            for (const Key& key : k.keys) {
                const size_t at = b.size();
                b.resize(at + 12);
                put32(b, at, bits(key.frame));
                put32(b, at + 4, bits(key.value));
                put32(b, at + 8, bits(key.slope));
            }
        }
    }
    return b;
}

}  // namespace falloff
