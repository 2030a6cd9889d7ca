// The caravan's common container (40119) or prize container (40127) as the loader takes them: the
// first byte picks which, the rest is the container, relocated and checked; an accepted prize table
// is then walked as the item games draw from it, group by group.
#include <cstring>

#include "app/file.h"
#include "caravan/caravan_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::startHeaps();
    const bool items = data[0] & 1;
    const int label = items ? 40127 : 40119;
    fuzz::ArenaBlock blk(data + 1, size - 1);
    // an item game naming each group 0-2 (the sample's)
    CARAVAN_EVENT_DATA ev[4];
    std::memset(static_cast<void*>(ev), 0, sizeof ev);
    for (int g = 0; g < 3; g++) {
        ev[1 + g].kind = CARAVAN_EV_OTHER;
        ev[1 + g].sub = CARAVAN_SUB_ITEMGAME;
        ev[1 + g].arg4 = g;
    }
    u32 n = 0;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), label);
            if (items) n = CaravanItems_Check(blk.data(), blk.size(), label, ev, 4);
            else CaravanCommon_Check(blk.data(), blk.size(), label);
        }))
        return 0;
    volatile u32 sink = 0;
    if (items) {
        const auto* t = reinterpret_cast<const CARAVAN_RANDOM_ITEM_DATA*>(DCSection(blk.data(), 0));
        for (s32 g = 0; g < 3; g++) {
            u32 i = 0;
            while (i < n && s32(t[i].group) != g) i++;
            if (i == n) std::abort();  // the check let a named group go missing
            for (; i < n && s32(t[i].group) == g; i++) sink = sink + s32(t[i].item);
        }
    } else {
        const auto* bg = reinterpret_cast<const CARAVAN_BG_DATA*>(DCSection(blk.data(), 0));
        for (int m = 1; m <= 3; m++) sink = sink + s32(bg[m].band_h);
        const u8* names = DCSection(blk.data(), 2);
        for (u32 k = 1; get_be32(names + 8 * k) != 0; k++) sink = sink + s32(get_be32(names + 8 * k + 4));
    }
    return 0;
}
