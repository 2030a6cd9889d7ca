// Data containers: DCReloc over a block of the work pool's kind, then every section read as the
// loaders read it (each relocated word must point inside the block).
#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] { DCReloc(blk.data(), blk.size()); })) return 0;
    const u32 sections = get_be32(blk.data());
    volatile u8 sink = 0;
    for (u32 k = 0; k < sections; k++) {
        const u8* s = DCSection(blk.data(), int(k));
        if (s != blk.data() + blk.size()) sink = sink + *s;
    }
    return 0;
}
