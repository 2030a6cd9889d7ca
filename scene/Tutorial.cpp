// Tutorial program: a wrapper around the tutorial screen, created on the loader thread.
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "menu/ModeMenus.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"

namespace {

using PRG = MAPPRG_MENU<MENU_TUTORIAL::CMenuTutorial>;

void thDataLoad() { PRG::CreateMenu(); }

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
        if (PRG::Create()) app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP:
        if (PRG::menu() == nullptr) break;
        PRG::menu()->OnTopLoop();
        SNDBgmPlay(82, 0);
        break;
    case MAPPRG_EXEC:
        if (PRG::Exec()) tutorial_end();
        break;
    case MAPPRG_DRAW: PRG::Draw(); break;
    case MAPPRG_CLEANUP: PRG::Cleanup(); break;
    default: break;
    }
}
