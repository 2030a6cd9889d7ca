#pragma once

#include <cstring>
#include <memory>

#include "app/savedata.h"
#include "caravan/caravan_work.h"

namespace caravantest {

// A zeroed caravan work on map 1 over the test's own empty 10 x 10 grid, the save's journey on map 1.
inline std::unique_ptr<Caravan_WORK> freshWork(CARAVAN_CELL (&grid)[100]) {
    std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
    g_Savedata_Usr.work_67788.cur_map = 1;
    auto work = std::make_unique<Caravan_WORK>();
    std::memset(static_cast<void*>(work.get()), 0, sizeof(Caravan_WORK));
    work->map = 1;
    std::memset(grid, 0, sizeof grid);
    work->grid = grid;
    return work;
}

}  // namespace caravantest
