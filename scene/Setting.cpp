// Options program: a wrapper around the options screen, which it creates in its data set.
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "menu/ModeMenus.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"

namespace {

using PRG = MAPPRG_MENU<MENU_SETTING::CMenuSetting>;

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
        if (PRG::Create()) PRG::CreateMenu();
        break;
    case MAPPRG_TOPLOOP:
        if (PRG::menu() == nullptr) break;
        PRG::menu()->OnTopLoop();
        if (!(last_maph == 2 && last_mapl == 21)) SNDBgmPlayGameSetting();
        break;
    case MAPPRG_EXEC:
        if (PRG::Exec()) setting_end(PRG::menu());
        break;
    case MAPPRG_DRAW: PRG::Draw(); break;
    case MAPPRG_CLEANUP: PRG::Cleanup(); break;
    default: break;
    }
}
