// What the save task needs of the game before it runs outside a boot: a work pool for its stacks,
// the game word that times its autosave, a frame step and the flash memory on a host folder.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/savetask.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_flash.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nand/nand_host.h"

namespace savetest {

// False when the heaps could not be made.
inline bool startSaveTask(const std::string& nandRoot) {
    if (klvInitMem() != 1) return false;
    u8* pool = static_cast<u8*>(klvMemGet(0x100000, 64, 1));
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x100000;
    app_wk.gwork_sp = 32;
    static std::vector<u8> param(1799 * 4);
    be<s32> start(1500);
    std::memcpy(param.data() + 1798 * 4, &start, 4);
    app_wk.game_param = param.data();
    app_wk.game_param_num = s32(param.size() / 4);
    klvwk.frame_step = 32;
    NANDHostSetRoot(nandRoot);
    Flash_Init();
    Savetask_Init();
    return true;
}

}  // namespace savetest
