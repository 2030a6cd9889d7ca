// Tutorial program: a wrapper around the tutorial screen, created on the loader thread.
#include <new>

#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "menu/ModeMenus.h"
#include "scene/mapsys.h"

namespace {

struct MAPPRG_TUTORIAL {
    MENU_TUTORIAL::CMenuTutorial* pMenu = nullptr;
};

MAPPRG_TUTORIAL* g_pMapTemp;

MENU_TUTORIAL::CMenuTutorial* menu() { return g_pMapTemp != nullptr ? g_pMapTemp->pMenu : nullptr; }

void thDataLoad() {
    g_pMapTemp->pMenu = new (std::nothrow) MENU_TUTORIAL::CMenuTutorial;
    if (menu() != nullptr) menu()->OnDatset();
}

// Back where it came from; an entry from elsewhere has nowhere to return to, so it goes to the
// main menu rather than sitting on an ended screen.
void tutorial_end() {
    if (last_maph == 2 && last_mapl == 14) MCHGSet(2, 14, 15);
    else MCHGSet(2, 7, 15);
}

}  // namespace

void mpprg_tutorial(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        g_pMapTemp = new (std::nothrow) MAPPRG_TUTORIAL;
        if (g_pMapTemp != nullptr) app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP:
        if (menu() == nullptr) break;
        menu()->OnTopLoop();
        SNDBgmPlay(82, 0);
        break;
    case MAPPRG_EXEC:
        if ((app_wk.flag & APPF_MCHG) || menu() == nullptr) break;
        menu()->OnLoop1();
        if (menu()->pTask == nullptr || menu()->pTask->IsEmpty()) tutorial_end();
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
