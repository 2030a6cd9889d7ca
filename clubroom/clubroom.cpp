// The club room program: the manager's life over the program's steps.
#include "clubroom/clubroom.h"


#include "app/data.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "ui/MenuCsrPointer.h"

namespace {
// The step function brackets the manager's life: the data step reserves extra work memory before
// creating the manager, and the clean-up step terminates and releases it before giving that memory
// back. The unpack buffer size is saved on entry and restored on exit. Once main returns non-zero,
// s_bExit keeps it from being called again, while drawing goes on.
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
        // During a program change the pointer is hidden and the manager's main is not run.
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

