// The setting resources: one background load at a time of the in-match team-setting screen. What it
// loads lives above the work-pool mark set when it starts, which the unload releases.
#include "match/gui_settingres.h"

#include "app/debug.h"
#include "app/mchg.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/match_gui.h"
#include "menu/MenuTeamSetting.h"
#include "platform/os/os.h"

namespace SETTING_RES {

cTASK* mpTask;
s32 mStatus;

namespace {

bool thread_started;

void th_LoadRes(void*) { MenuTeamSettingM_Match_Restart(); }

// Hands the load to the shared loader thread; a thread busy with another load is asked again next
// frame.
void start_thread() {
    const int r = MCHGLoaderStart(th_LoadRes, nullptr);
    if (r == MCHG_LOADER_FAILED) app_err_prt("failed klvCreateThread\n");
    thread_started = r == MCHG_LOADER_STARTED;
}

bool thread_done() {
    return klvIsFinishedThread(&app_wk.mchg_thread) && app_wk.loader_a == nullptr && app_wk.loader_b == nullptr;
}

void LoadRes_Start() {
    if (app_wk.loader_use < LOADER_USE_MAX) app_wk.loader_use++;
    klvwk.flag |= KLV_FLAG_MEM_TAIL;
    gwork_push();
    start_thread();
    mStatus = STATUS_LOADING;
}

void LoadRes_Exec() {
    if (!thread_started) {
        start_thread();
        return;
    }
    if (thread_done()) mpTask->Pop(false);
}

void LoadRes_End() {
    mStatus = STATUS_LOADED;
    MenuTeamSettingM_BeforeResult();
    klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    if (app_wk.loader_use > 0) app_wk.loader_use--;
}

}  // namespace

void Task_LoadRes(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START: LoadRes_Start(); break;
    case TASK_PHASE_EXEC: LoadRes_Exec(); break;
    case TASK_PHASE_END: LoadRes_End(); break;
    default: break;
    }
}

}  // namespace SETTING_RES

// A request while a load is queued, under way or done pushes nothing: a second load would set a
// second work-pool mark that one unload does not release.
void match_gui_settingres_load() {
    using namespace SETTING_RES;
    if (mpTask == nullptr || mStatus != STATUS_NONE || !mpTask->IsEmpty()) return;
    mpTask->Push(Task_LoadRes, nullptr);
}

void match_gui_settingres_unload() {
    using namespace SETTING_RES;
    if (mStatus != STATUS_LOADED) return;
    mStatus = STATUS_NONE;
    MenuTeamSettingM_Match_Term();
    gwork_pop();
}

// The match ends: a load under way is waited for and undone (the heaps' top-end mode, the loader-use
// count and the work-pool mark go with it), a finished one unloaded; a queued one never started.
void match_gui_settingres_term() {
    using namespace SETTING_RES;
    if (mStatus == STATUS_LOADING) {
        if (thread_started)
            while (!thread_done()) OSSleepMilliseconds(1);
        thread_started = false;
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
        if (app_wk.loader_use > 0) app_wk.loader_use--;
        mStatus = STATUS_LOADED;
    }
    match_gui_settingres_unload();
    if (mpTask != nullptr) mpTask->Clear();
    mStatus = STATUS_NONE;
}

int match_gui_check_settingres_loaded() { return SETTING_RES::mStatus == SETTING_RES::STATUS_LOADED ? 1 : 0; }
