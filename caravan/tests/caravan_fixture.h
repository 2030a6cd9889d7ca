#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"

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

// A 32-unit frame each frame, no pad held and no fade: the steps run at their own pace, pressed by
// the test.
inline void steadyFrames() {
    klvwk.pad[0] = KLV_PAD{};
    klvwk.frame_step = 32;
    klvwk.frame_step_f = 32.0f;
    klvwk.frames_f = 1.0f;
    app_wk.user_pad[0] = 0;
    app_wk.fade_mode = 0;
}

// A fixture's work left: no pad held, no current work, its task stack freed.
inline void leaveWork(cTASK& task) {
    klvwk.pad[0] = KLV_PAD{};
    gpCaravan_Work = nullptr;
    MEMFree(task.entries);
}

// The name of a step of the return and of what a clearing opens ("?" for others).
inline std::string return_step_name(TASK_STEP s) {
#define RETURN_STEP_NAME(n) \
    if (s == n) return std::string(#n).substr(5);
    CARAVAN_RETURN_TASK_LIST(RETURN_STEP_NAME)
    CARAVAN_ROUTE_TASK_LIST(RETURN_STEP_NAME)
#undef RETURN_STEP_NAME
    if (s == Task_TurnMovePlayer) return "TurnMovePlayer";
    if (s == Task_StopPlayer) return "StopPlayer";
    return "?";
}

// A word of the game parameter block changed for one test.
class ParamOverride {
public:
    ParamOverride(int byte, s32 value) : at_(const_cast<u8*>(app_wk.game_param) + byte), old_(s32(get_be32(at_))) { put_be32(at_, u32(value)); }
    ~ParamOverride() { put_be32(at_, u32(old_)); }

private:
    u8* at_;
    s32 old_;
};

// A sprite player whose slots play without pictures: what the steps start and end shows in its flags.
struct SlotPlayer {
    CSprAnim p;
    SSADATA data[16]{};
    SSA_PLAYSLOT slot[16]{};
    SlotPlayer() {
        for (auto& d : data) d.stData.lEndTime = 10;
        p.pstData = data;
        p.pstPlay = slot;
        p.sSlotNum = 16;
    }
    ~SlotPlayer() { p.pstData = nullptr, p.pstPlay = nullptr; }
    void finish(int s) { slot[s].ulFlags |= SSA_END; }
    bool playing(int s) const { return slot[s].ulFlags != 0 && !(slot[s].ulFlags & SSA_END); }
};

}  // namespace caravantest
