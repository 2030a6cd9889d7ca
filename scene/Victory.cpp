// Victory program: a wrapper around the victory screen, created on the loader thread.
#include "app/mchg.h"
#include "app/work.h"
#include "menu/MenuVictory.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"

namespace {

using PRG = MAPPRG_MENU<MENU_VICTORY::CMenuVictory>;

void thDataLoad() { PRG::CreateMenu(); }

}  // namespace

void mpprg_victory(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        if (PRG::Create()) app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP:
        if (PRG::menu() != nullptr) PRG::menu()->OnTopLoop();
        break;
    case MAPPRG_EXEC:
        if (PRG::Exec()) MCHGSet(2, 23, 15);
        break;
    case MAPPRG_DRAW: PRG::Draw(); break;
    case MAPPRG_CLEANUP: PRG::Cleanup(); break;
    default: break;
    }
}
