// A caravan map container as the loader takes it: relocated and checked, then (when accepted) the
// waypoint pass, every road's length and condition and every cell's event analysis run over it.
#include <cstring>
#include <memory>

#include "app/file.h"
#include "app/savedata.h"
#include "caravan/caravan_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40121);
            CaravanMap_Check(blk.data(), blk.size(), 40121);
        }))
        return 0;
    auto w = std::make_unique<Caravan_WORK>();
    std::memset(static_cast<void*>(w.get()), 0, sizeof(Caravan_WORK));
    w->map = 1;
    w->event = reinterpret_cast<CARAVAN_EVENT_DATA*>(DCSection(blk.data(), 0));
    w->event_num = DCCount(blk.data(), 0);
    w->road = reinterpret_cast<CARAVAN_ROAD_SETTING_DATA*>(DCSection(blk.data(), 1));
    w->grid = reinterpret_cast<CARAVAN_CELL*>(DCSection(blk.data(), 2));
    w->road_map[1] = w->road;
    gpCaravan_Work = w.get();
    std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
    remake_settingdata();
    volatile unsigned sink = 0;
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++) {
            const s32 v = caravan_cell(x, y)->value;
            for (int d = 0; d < 8; d++) {
                const int n = get_route_length(x, y, d, false) + get_route_length(x, y, d, true);
                if (n < 0 || n > 2 * CARAVAN_GRID) std::abort();
                sink = sink + road_pass_chk(v, d, nullptr);
            }
            if (v != 0 && v != CARAVAN_CELL_START && v != CARAVAN_CELL_WAYPOINT && caravan_event(v) == nullptr)
                std::abort();  // the check let a cell name a record outside the table
            for (CARAVAN_ROAD_SETTING_DATA* r = get_roaddata(v, nullptr); r != nullptr; r = get_roaddata(v, r)) sink = sink + 1;
        }
    w->other_route = 0;
    for (CARAVAN_ROAD_SETTING_DATA* r = get_roaddata_other_map(1, 0, nullptr); r != nullptr;
         r = get_roaddata_other_map(1, 0, r))
        sink = sink + 1;
    gpCaravan_Work = nullptr;
    return 0;
}
