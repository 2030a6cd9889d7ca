// Options program: a wrapper around the options screen, which it creates in its data set.
#include <new>

#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "menu/ModeMenus.h"
#include "scene/mapsys.h"

namespace {

class CMapprgSetting {
public:
    MENU_SETTING::CMenuSetting* pMenu = nullptr;
};

CMapprgSetting* g_pMapTemp;

// A screen that could not be created is skipped by every hook.
MENU_SETTING::CMenuSetting* menu() { return g_pMapTemp != nullptr ? g_pMapTemp->pMenu : nullptr; }

void setting_end(MENU_SETTING::CMenuSetting* m) {
    switch (m->nResult) {
    case 1: MCHGSet(2, 7, m->bChanged ? 15 : 47); break;  // unchanged options need no autosave
    case 3: MCHGSet(2, 15, 47); break;
    case 2: MCHGSet(2, 21, 39); break;
    default: break;
    }
}

}  // namespace

void mpprg_setting(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        g_pMapTemp = new (std::nothrow) CMapprgSetting;
        if (g_pMapTemp == nullptr) break;
        g_pMapTemp->pMenu = new (std::nothrow) MENU_SETTING::CMenuSetting;
        if (menu() != nullptr) menu()->OnDatset();
        break;
    case MAPPRG_TOPLOOP:
        if (menu() == nullptr) break;
        menu()->OnTopLoop();
        if (!(last_maph == 2 && last_mapl == 21)) SNDBgmPlayGameSetting();
        break;
    case MAPPRG_EXEC:
        if ((app_wk.flag & APPF_MCHG) || menu() == nullptr) break;
        menu()->OnLoop1();
        if (menu()->pTask == nullptr || menu()->pTask->IsEmpty()) setting_end(menu());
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
