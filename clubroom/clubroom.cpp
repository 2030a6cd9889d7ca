// The club room program: the manager's life over the program's steps.
#include "clubroom/clubroom.h"

#include <cstring>

#include "app/data.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "ui/MenuCsrPointer.h"

namespace {
u8 s_bExit = 0;
u32 s_uUnpackBufSizeOld = 0;
}  // namespace

void mpprg_clubroom(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        s_bExit = 0;
        gworkEx_allocMem(ClubroomManager::_EX_GWORK_SIZE);
        s_uUnpackBufSizeOld = UnpackbfSetSize(0x100000);
        ClubroomManager::create();
        ClubroomManager::getInstance()->registLoad();
        break;
    case MAPPRG_TOPLOOP:
        if (klvsys.prog) {
            app_wk.flag |= 0x08000000u;
            wiiSetProgFilter(true);
        }
        ClubroomManager::getInstance()->preMain();
        app_wk.flag |= APPF_HOME_OK;
        break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) {
            MenuCsrPointer_Show(0, false);
        } else if (!s_bExit && ClubroomManager::getInstance()->main() != 0) {
            s_bExit = 1;
        }
        break;
    case MAPPRG_DRAW: ClubroomManager::getInstance()->draw(); break;
    case MAPPRG_CLEANUP:
        if (ClubroomManager* m = ClubroomManager::getInstance()) m->terminate();
        ClubroomManager::release();
        UnpackbfSetSize(s_uUnpackBufSizeOld);
        gworkEx_freeMem();
        break;
    default: break;
    }
}

// Slot 0-2 carries that favourite line-up, any other value the current team; the players' move
// settings come from the user's current ones either way.
void SetRimData(SAVEDATA_RIM* rim, int slot) {
    std::memset(static_cast<void*>(rim), 0, sizeof *rim);
    rim->version = SAVEDATA_RIM_VERSION;
    const SV_TEAM_INFO& team = slot >= 0 && slot < SAVEDATA_FAVORITES ? g_Savedata_Usr.favorite[slot].data.team : g_Savedata_Usr.team;
    PADMEM_PackTeam(rim, g_Savedata_Usr, team);
    PADMEM_SetCheck(rim);
}
