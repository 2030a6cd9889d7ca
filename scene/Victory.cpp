// Victory program: a wrapper around the victory screen, created on the loader thread.
#include <new>

#include "app/mchg.h"
#include "app/work.h"
#include "menu/ModeMenus.h"
#include "scene/mapsys.h"

namespace {

struct MAPPRG_VICTORY {
    MENU_VICTORY::CMenuVictory* pMenu = nullptr;
};

MAPPRG_VICTORY* g_pMapTemp;

MENU_VICTORY::CMenuVictory* menu() { return g_pMapTemp != nullptr ? g_pMapTemp->pMenu : nullptr; }

void thDataLoad() {
    g_pMapTemp->pMenu = new (std::nothrow) MENU_VICTORY::CMenuVictory;
    if (menu() != nullptr) menu()->OnDatset();
}

}  // namespace

void mpprg_victory(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        g_pMapTemp = new (std::nothrow) MAPPRG_VICTORY;
        if (g_pMapTemp != nullptr) app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP:
        if (menu() == nullptr) break;
        menu()->OnTopLoop();
        break;
    case MAPPRG_EXEC:
        if ((app_wk.flag & APPF_MCHG) || menu() == nullptr) break;
        menu()->OnLoop1();
        if (menu()->pTask == nullptr || menu()->pTask->IsEmpty()) MCHGSet(2, 23, 15);
        break;
    case MAPPRG_DRAW:
        if (menu() != nullptr) menu()->OnLoop3();
        break;
    case MAPPRG_CLEANUP:
        if (menu() != nullptr) {
            menu()->OnExit();
            delete menu();
        }
        delete g_pMapTemp;
        g_pMapTemp = nullptr;
        break;
    default: break;
    }
}
