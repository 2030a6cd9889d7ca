// The club room's part of the special training's container 40107: DCReloc and the check of its
// section 0 over the input, then every word of the section read.
#include "app/file.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "clubroom/clubroom.h"
#include "library/tests/fuzz/fuzz_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    const u8* tbl = nullptr;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40107);
            tbl = ClubroomTrainingParam_Check(blk.data(), blk.size());
        }))
        return 0;
    volatile u32 sink = 0;
    for (u32 i = 0; i < DCCount(blk.data(), 0); i++) sink = sink + get_be32(tbl + 4 * i);
    return 0;
}
