// System programs: title, strap and first save. Placeholders until the scene programs are built;
// the strap moves on to the main menu after a second so that the boot reaches a menu.
#include "scene/mapsys.h"

#include "app/data.h"
#include "app/file.h"
#include "app/mchg.h"
#include "library/klv_file.h"

namespace {
int strap_frames;

// Placeholder of the strap's data thread: only its disc part (archives, load cache and the boot
// block), and only when a disc is there, so that a program test without one still runs.
void strap_data_load() {
    if (!klvSysFileExist("/GRP.BIN")) return;
    file_init();
    klvMcbOpen(0x3F0000);
    klvMcbClose();
}
}

void mpprg_sys_title(int) {}

void mpprg_sys_strap(int step) {
    if (step == MAPPRG_DATASET) strap_data_load();
    if (step == 2) strap_frames = 0;
    if (step == 3 && ++strap_frames == 60) MCHGSet(2, 7, 15);
}

void mpprg_sys_firstsave(int) {}
