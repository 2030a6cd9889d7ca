// The rally table's container 40093: DCReloc and the check of its section 0 over the input, then
// every game record read as the rally and the caravan read them.
#include "app/file.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "library/tests/fuzz/fuzz_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    const u8* tbl = nullptr;
    u32 count = 0;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), NSClubroomMenu::RALLY_TABLE_DC);
            tbl = NSClubroomMenu::RallyTable_Check(blk.data(), blk.size(), &count);
        }))
        return 0;
    volatile u32 sink = 0;
    for (u32 i = 0; i < count; i++)
        for (u32 w = 0; w < 4; w++) sink = sink + get_be32(tbl + NSClubroomMenu::RALLY_GAME_SIZE * i + 4 * w);
    return 0;
}
