// Training record program: a wrapper around the training record screen, loaded in the data set.
#include <new>

#include "app/mchg.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "menu/ModeMenus.h"
#include "scene/mapsys.h"

namespace {
// Runs the training record screen as one program: the screen is created and loaded in the dataset
// step, driven and drawn by the later steps, and program (2, 13) is asked for once bFinished is
// set.
MENU_TRAININGRECORD::CMenuTrainingRecord* g_pMapTemp;
}

void mpprg_training_record(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        g_pMapTemp = new (std::nothrow) MENU_TRAININGRECORD::CMenuTrainingRecord;
        // A failed allocation leaves the pointer null, and the later steps then skip their work.
        if (g_pMapTemp == nullptr) break;
        klvMcbOpen(0x3F0024);
        g_pMapTemp->OnDatset();
        klvMcbClose();
        break;
    case MAPPRG_TOPLOOP:
        if (g_pMapTemp != nullptr) g_pMapTemp->OnTopLoop();
        break;
    case MAPPRG_EXEC:
        if ((app_wk.flag & APPF_MCHG) || g_pMapTemp == nullptr) break;
        g_pMapTemp->OnLoop1();
        if (g_pMapTemp->bFinished) MCHGSet(2, 13, 7);
        break;
    case MAPPRG_DRAW:
        if (g_pMapTemp != nullptr) g_pMapTemp->OnLoop3();
        break;
    case MAPPRG_CLEANUP:
        if (g_pMapTemp != nullptr) g_pMapTemp->OnExit();
        delete g_pMapTemp;
        g_pMapTemp = nullptr;
        break;
    default: break;
    }
}
