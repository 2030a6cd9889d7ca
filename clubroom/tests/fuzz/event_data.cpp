// The club room's event data (container 40089): DCReloc and the check over the input, then every
// table read as the room reads it: actions, places, sets, scripts and the initial teams built.
#include <cstring>

#include "app/file.h"
#include "app/savedata.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "clubroom/clubroom.h"
#include "library/tests/fuzz/fuzz_arena.h"

namespace {

using EM = ClubroomEventManager;

// The heaps are started on every call, ahead of the guard; the work pool is started only once per
// process.
void startOnce() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::startWorkPool(0x100000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    startOnce();
    fuzz::ArenaBlock blk(data, size);
    // A false return ends this input before any table is installed, so the reads below run only
    // after both calls succeed.
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40089);
            ClubroomEventData_Check(blk.data(), blk.size());
        }))
        return 0;
    // The getters below take no block, so the sections go into the static manager first.
    for (int k = 0; k < EM::TBL_NUM; k++) {
        EM::s_evtmgr.table[k] = DCSection(blk.data(), k);
        EM::s_evtmgr.count[k] = s32(DCCount(blk.data(), k));
    }
    // Volatile, so the compiler cannot drop the reads whose values are otherwise unused.
    volatile u32 sink = 0;
    for (int a = 0; a < EM::getTableCount(EM::TBL_ACT); a++) {
        const stRoomAction* r = EM::getActTbl(a);
        // A negative next or item index means none and is skipped.
        if (r->next >= 0) sink = sink + EM::getActTbl(r->next)->anm;
        for (const auto& h : r->item)
            if (h >= 0) sink = sink + EM::getJointItemDataTbl(h)[447];
    }
    for (int set = 0; set < EM::POSSET_NUM; set++) {
        const stRoomIdx* idx = EM::getCharPosIdxTbl(set);
        for (int i = 0; i < idx->count; i++) {
            const stRoomCharPos* p = EM::getCharPosTbl(idx->first + i);
            // The size is in bytes and commands are two each: size 6 reads index 2, the last,
            // while a size under 2 has none.
            for (const auto& s : p->script)
                if (s >= 0 && EM::getActionCommandDataSize(s) >= 2)
                    sink = sink + EM::getActionCommandData(s)[EM::getActionCommandDataSize(s) / 2 - 1];
        }
    }
    // The list has no count here; a null entry ends it.
    for (int i = 0; EM::getInitTeam(i) != nullptr; i++) {
        SV_TEAM_INFO t;
        EM::initTeamInfoFromData(&t, EM::getInitTeam(i));
        sink = sink + s32(t.member[0].player.get());
    }
    sink = sink + EM::getRoomParam(EM::ROOMPARAM_NUM - 1);
    // Runs while blk is still in scope, because the static manager outlives this call.
    EM::releaseResData();
    return 0;
}
