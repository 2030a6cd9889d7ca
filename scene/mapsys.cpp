// System programs: title, strap and first save. Placeholders until the scene programs are built;
// the strap moves on to the main menu after a second so that the boot reaches a menu.
#include "scene/mapsys.h"

#include "app/mchg.h"

namespace {
int strap_frames;
}

void mpprg_sys_title(int) {}

void mpprg_sys_strap(int step) {
    if (step == 2) strap_frames = 0;
    if (step == 3 && ++strap_frames == 60) MCHGSet(2, 7, 15);
}

void mpprg_sys_firstsave(int) {}
