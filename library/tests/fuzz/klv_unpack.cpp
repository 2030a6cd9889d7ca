// Packed data: klvUnpack over a stream of the input's bytes, with the output room the input's first
// two bytes give (or the header's size, as the loaders allocate it).
#include "library/klv_melt.h"
#include "library/tests/fuzz/fuzz_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    const u32 asked = in.u16();
    fuzz::ArenaBlock src(in.rest(), in.left());
    u32 room = asked;
    // Mode 1: the room a loader gives, the header's size rounded up to 32 bytes (bounded here).
    if ((mode & 1) && src.size() >= KLV_MELT_HEADER_SIZE && klvUnpackHasHeader(src.data(), u32(src.size()))) {
        u32 h = klvUnpackGetSize(src.data(), u32(src.size()));
        room = h > 0x40000 ? 0x40000 : (h + 31) & ~31u;
    }
    fuzz::ArenaBlock dst(room);
    fuzz::run([&] { klvUnpack(src.data(), dst.data(), src.size(), room); });
    return 0;
}
