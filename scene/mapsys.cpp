// System programs: title, strap and first save. Placeholders until the scene programs are built;
// the strap moves on after a second to the first save, which checks the save file and then goes to
// the main menu, so that the boot reaches a menu.
#include "scene/mapsys.h"

#include "app/data.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/task.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/HBMenu.h"
#include "library/klv_file.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/goaldirect.h"
#include "match/gui.h"
#include "match/match_entry.h"
#include "match/waza_work.h"
#include "platform/host/options.h"

namespace {
int strap_frames;
bool strap_loading;

// Placeholder of the strap's data thread: its disc part (archives, load cache and the boot block
// with the resident master data and the saving indicator), the save data, the sound layer and the
// HOME button menu.
void strap_data_load() {
    if (!klvsys.scn_root) klvCreateScene(256, 512, 8, 8);
    file_init();
    klvMcbOpen(0x3F0000);
    onm_load();
    PLYDEFLoad();
    SavingInfo_Init();
    klvMcbClose();
    Savedata_Construct();
    Savetask_Init();
    match_gui_init();
    WAZInit();
    GoalDirect_Construct();
    // The sound archive is part of the disc: missing, it stops the boot as a damaged one does.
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
            if (MatchEntry_Requested()) {  // the command line's match instead of the menus
                MatchEntry_Start();
                return;
            }
            // with the save task the first save checks the file before the menu
            if (app_wk.flag & 0x2000) MCHGSet(0, 2, 15);
            else MCHGSet(2, 7, 15);
        }
    }
}

namespace {
cTASK firstsave_task;
bool firstsave_done;

// The save popups' extra texts (the resident text data came with the boot); into the work pool of
// this program, so again at every start of it.
void firstsave_text_load() { MESSTLoad(); }
}  // namespace

void mpprg_sys_firstsave(int step) {
    if (step == MAPPRG_INIT) {
        firstsave_text_load();
        app_wk.flag &= ~0x8000u;
        if (!firstsave_task.entries) firstsave_task.Create(4);
        firstsave_task.Clear();
        firstsave_task.Push(Savetask_MainTask_1st, &firstsave_task);
        firstsave_done = false;
    } else if (step == MAPPRG_EXEC && !firstsave_done) {
        firstsave_task.Update();
        if (firstsave_task.IsEmpty()) {
            firstsave_done = true;
            MCHGSet(2, 7, 15);
        }
    }
}
