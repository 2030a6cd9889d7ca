// The strap picture file's header.
#include "scene/StrapFile.h"

namespace {

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// Only the low 6 bits of the shift count, as a 32-bit right shift takes them; 32 and beyond empty
// the word.
u64 entry_offset(const u8* file, int i) {
    u32 shift = le32(file + 12) & 63;
    u32 pos = shift >= 32 ? 0 : le32(file + 16 + 4 * i) >> shift;
    return u64(pos) * le32(file + 4);
}

}  // namespace

bool StrapFile_Entry(const u8* file, u32 size, int i, STRAP_ENTRY* out, const char** why) {
    const char* dummy;
    if (why == nullptr) why = &dummy;
    if (file == nullptr || i < 0 || u64(20) + 4u * u64(i) > size) {
        *why = "header too short";
        return false;
    }
    u64 off = entry_offset(file, i);
    if (off >= size) {
        *why = "entry outside the file";
        return false;
    }
    // An entry ends where another begins above it, so a damaged stream cannot read into the next.
    u64 end = size;
    for (int k = 0; u64(20) + 4u * u64(k) <= size && u64(16) + 4u * u64(k) < off; k++) {
        u64 o = entry_offset(file, k);
        if (o > off && o < end) end = o;
    }
    out->offset = u32(off);
    out->size = u32(end - off);
    return true;
}
