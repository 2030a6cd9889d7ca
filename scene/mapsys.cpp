// System programs: title, strap and first save. Placeholders until the scene programs are built;
// the strap moves on to the main menu after a second so that the boot reaches a menu.
#include "scene/mapsys.h"

#include "app/data.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/HBMenu.h"
#include "library/klv_file.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "platform/host/options.h"

namespace {
int strap_frames;
bool strap_loading;

// Stand-in of the boot loader's sound tables until the resident-data loader exists.
void sound_tables_load() {
    u8* blk = static_cast<u8*>(DCLoad(40103, 1));
    for (int k = 0; k < 5; k++) {
        app_wk.snd_tbl[k] = DCSection(blk, k);
        app_wk.snd_tbl_num[k] = DCCount(blk, k);
    }
}

// Placeholder of the strap's data thread: its disc part (archives, load cache and the boot block),
// the sound layer and the HOME button menu (when the disc has the sound archive).
void strap_data_load() {
    if (!klvsys.scn_root) klvCreateScene(256, 512, 8, 8);
    file_init();
    klvMcbOpen(0x3F0000);
    klvMcbClose();
    if (!klvSysFileExist("/VelkorWii.brsar")) return;
    sound_tables_load();
    SNDInit();
    HBMenu_InitData();
}

// The data thread starts once the strap shows, on the shared loader thread, so that the frames
// (and a disc-error picture) go on while the disc is at fault.
void strap_start_data_load() {
    app_wk.loader_a = strap_data_load;
    if (!klvCreateThread(&app_wk.mchg_thread)) app_err_prt("failed klvCreateThread");
    klvResumeThread(&app_wk.mchg_thread);
    strap_loading = true;
}

// Once the data thread is done, what the boot put in the work pool stays for the whole run: every
// program change resets the pool to this base.
bool strap_data_done() {
    if (strap_loading) {
        if (!klvIsFinishedThread(&app_wk.mchg_thread)) return false;
        strap_loading = false;
        app_wk.gwork_reset = gwork_align(64);
    }
    return true;
}
}  // namespace

void mpprg_sys_title(int) {}

void mpprg_sys_strap(int step) {
    if (hostOptions().modelView) {  // the debug way to a 3D scene: the model viewer runs as the strap
        if (step == MAPPRG_DATASET) {
            strap_data_load();
            app_wk.gwork_reset = gwork_align(64);
        }
        mpprg_deb_mdlview(step);
        if (step == MAPPRG_TOPLOOP) appFadeIn(30);
        return;
    }
    if (step == 2) {
        strap_frames = 0;
        strap_start_data_load();
    }
    if (step == 3) {
        if (strap_frames < 60) strap_frames++;
        if (strap_data_done() && strap_frames == 60) {
            strap_frames++;
            MCHGSet(2, 7, 15);
        }
    }
}

void mpprg_sys_firstsave(int) {}
