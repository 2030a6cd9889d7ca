// System programs: the strap (boot notice while the resident data loads) and the first save
// (the save file checked or created before the opening movie).
#include "scene/mapsys.h"

#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/HBMenu.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "library/klv_pspr.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_reset.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/goaldirect.h"
#include "match/gui.h"
#include "match/match_entry.h"
#include "match/waza_work.h"
#include "platform/host/options.h"
#include "scene/StrapFile.h"
#include "ui/HelpBar.h"

namespace STRAP {

STRAP_WORK* gpStrap_Work;

namespace {

constexpr const char* kStrapPath = "/strap.bin";
constexpr u32 kButtons = 0xFF0F6;  // every pad bit of the low 20 but those of 0xF09
constexpr u8 kFadeBusy = 0xDD;

bool fading() { return (app_wk.fade_mode & kFadeBusy) != 0; }

void start_loader(void (*entry)()) {
    klvLockMutex(0);
    app_wk.loader_a = entry;
    klvUnlockMutex(0);
    if (!klvCreateThread(&app_wk.mchg_thread)) app_err_prt("failed klvCreateThread");
    klvResumeThread(&app_wk.mchg_thread);
}

// The loader word is cleared by the entry as its last act; the thread record ends just after.
bool loader_done() {
    klvLockMutex(0);
    bool idle = app_wk.loader_a == nullptr;
    klvUnlockMutex(0);
    return idle && klvIsFinishedThread(&app_wk.mchg_thread);
}

void loader_clear() {
    klvLockMutex(0);
    app_wk.loader_a = nullptr;
    klvUnlockMutex(0);
}

// Entry i unpacked into its own buffer at the pool's cursor: the page keeps pointing at it, so the
// next entry must not land on it.
void open_entry(STRAP_WORK* w, int i) {
    STRAP_ENTRY e;
    const char* why = nullptr;
    if (!StrapFile_Entry(w->file, w->file_size, i, &e, &why)) app_err_prt("%s: entry %d: %s", kStrapPath, i, why);
    u8* src = w->file + e.offset;
    if (!klvUnpackHasHeader(src, e.size)) app_err_prt("%s: entry %d: not packed", kStrapPath, i);
    u32 n = klvUnpackGetSize(src, e.size);
    s32 rest = gwork_rest();
    if (rest < 64 || n > u32(rest) - 64) app_err_prt("%s: entry %d: %u bytes do not fit", kStrapPath, i, n);
    u8* dst = (u8*)gwork_alloc(n, 32);
    klvUnpack(src, dst, e.size, n);
    klvTexCheck(dst, n, 132 + i);
    klvTexOpen(dst, 132 + i);
}

}  // namespace

// The picture file into the pool at its cursor, read no further than the pool's room.
void thStrapLoad() {
    STRAP_WORK* w = gpStrap_Work;
    int size = klvSysFileSize(kStrapPath);
    s32 rest = gwork_rest();
    if (size <= 0) app_err_prt("%s: missing or empty", kStrapPath);
    if (rest < 64 || size > rest - 64) app_err_prt("%s: %d bytes do not fit", kStrapPath, size);
    u8* buf = klvPtr<u8>(gwork_align(32));
    int n = klvSysFileLoad(kStrapPath, 0, buf, size);
    if (n != size) app_err_prt("%s: read %d of %d bytes", kStrapPath, n, size);
    gwork_add(u32(n), 32);
    w->file = buf;
    w->file_size = u32(n);
    loader_clear();
}

// Everything that stays resident until the console is switched off.
void thDataLoad() {
    HBMenu_InitData();
    file_init();
    klvMcbOpen(0x3F0000);
    onm_load();
    SNDInit();  // the sound archive is part of the disc: missing, it stops the boot
    if (!klvsys.scn_root) klvCreateScene(256, 512, 8, 8);
    app_wk.wide_rate = 1.0f;
    match_gui_init();
    Result_Regist();
    PLYDEFLoad();
    SavingInfo_Init();
    klvMcbClose();
    WAZInit();
    MatchSetting_Init();
    GoalDirect_Construct();
    Savedata_Construct();
    Savetask_Init();
    loader_clear();
}

void (*pfnDataLoad)() = thDataLoad;

void Loading(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) start_loader(thStrapLoad);
    if (phase != TASK_PHASE_EXEC || !loader_done()) return;
    for (int i = 1; i <= 2; i++) open_entry(w, i);
    w->task.Pop(false);
}

void Strap(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) {
        int tw = 0, th = 0;
        klvTexSize(133, &tw, &th);
        int sw = klvwk.wide ? klvwk.w2d : 640;
        w->spr.tex = 133;
        w->spr.pos[0][0] = s16((sw - tw) / 2 * 16);
        w->spr.pos[0][1] = s16((480 - th) / 2 * 16);
        w->spr.pos[1][0] = s16(tw * 16);
        w->spr.pos[1][1] = s16(th * 16);
        w->spr.uv[1][0] = s16(tw * 16);
        w->spr.uv[1][1] = s16(th * 16);
        appFadeSet(30, 4);
        w->min_count = 1920;
        w->alt_timer = 0;
        w->max_count = 38400;
        w->draw = 1;
        start_loader(pfnDataLoad);
        wiiResetEnable(true);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (w->min_count > 0) {
        if (!fading()) {
            w->min_count -= klvwk.frame_step;
            if (w->min_count <= 0) klvwk.mode &= ~0x40;
        }
        return;
    }
    if ((klvwk.pad[0].pressed & kButtons) || w->max_count <= 0) {
        w->task.Pop(false);
        return;
    }
    w->max_count -= klvwk.frame_step;
    if (w->alt_timer >= 9600) {
        w->spr.tex = w->spr.tex == 133 ? 134 : 133;
        w->alt_timer = 0;
    } else {
        w->alt_timer += klvwk.frame_step;
    }
}

void FadeOut(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_START) appFadeSet(30, 1);
    if (phase == TASK_PHASE_EXEC && !fading()) w->task.Pop(false);
}

void Finish(int phase, void* work) {
    STRAP_WORK* w = static_cast<STRAP_WORK*>(work);
    if (phase == TASK_PHASE_EXEC && loader_done()) {
        w->task.Pop(false);
        MCHGSet(0, 2, 19);
    }
    // what the boot put in the pool stays: every later change resets the pool to this base
    if (phase == TASK_PHASE_END) app_wk.gwork_reset = gwork_align(64);
}

void mpTOPLOOP() {
    STRAP_WORK* w = gpStrap_Work;
    klvwk.clear_col = 0xFFFFFF;
    std::memset(&w->spr, 0, sizeof w->spr);
    w->spr.col = 0x80808080;
    w->spr.layer = 4120;
    w->spr.attr = SPR_SUBPIXEL;
    w->task.Clear();
    w->task.Push(Finish, w);
    w->task.Push(FadeOut, w);
    w->task.Push(Strap, w);
    w->task.Push(Loading, w);
    wiiResetEnable(false);
    wiiTVoutput(true);
    klvwk.mode |= 0x40;
    app_wk.flag &= ~APPF_HOME_OK;
}

namespace {

// The command line's match: once the boot data is in (and a second of frames has gone), the
// match starts in place of the first save; no picture.
int match_frames;

void match_way(int step) {
    if (step == MAPPRG_TOPLOOP) {
        match_frames = 0;
        start_loader(thDataLoad);
    } else if (step == MAPPRG_EXEC && match_frames <= 60) {
        if (match_frames < 60) match_frames++;
        if (match_frames == 60 && loader_done()) {
            match_frames++;
            app_wk.gwork_reset = gwork_align(64);
            MatchEntry_Start();
        }
    }
}

}  // namespace

}  // namespace STRAP

void mpprg_sys_strap(int step) {
    using namespace STRAP;
    if (hostOptions().modelView) {  // the debug way to a 3D scene: the model viewer runs as the strap
        if (step == MAPPRG_DATASET) {
            thDataLoad();
            app_wk.gwork_reset = gwork_align(64);
        }
        mpprg_deb_mdlview(step);
        if (step == MAPPRG_TOPLOOP) appFadeIn(30);
        return;
    }
    if (MatchEntry_Requested()) {
        match_way(step);
        return;
    }
    STRAP_WORK* w = gpStrap_Work;
    switch (step) {
    case MAPPRG_DATASET:
        klvwk.flag |= 0x10000000u;
        w = gpStrap_Work = (STRAP_WORK*)gwork_alloc(sizeof(STRAP_WORK), 32);
        std::memset(w, 0, sizeof *w);
        w->task.Create(12);
        break;
    case MAPPRG_TOPLOOP: mpTOPLOOP(); break;
    case MAPPRG_EXEC: w->task.Update(); break;
    case MAPPRG_DRAW:
        if (w->draw) klvSetSprt(&w->spr);
        break;
    case MAPPRG_CLEANUP:
        TEXFree(133);
        TEXFree(134);
        MEMFree(w->task.entries);
        gpStrap_Work = nullptr;
        break;
    default: break;
    }
}

namespace {

cTASK* firstsave_task;

// The help bar and the new-user save tables; the save popups' extra texts come with them.
void firstsave_data_load() {
    HelpBar_Init();
    Savedata_LoadUsrDataResource();
    MESSTLoad();
}

}  // namespace

void mpprg_sys_firstsave(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        firstsave_task = (cTASK*)gwork_alloc(sizeof(cTASK), 4);
        *firstsave_task = cTASK{};
        firstsave_task->Create(4);
        app_wk.loader_a = firstsave_data_load;
        app_wk.flag &= ~APPF_NOSAVE;
        break;
    case MAPPRG_TOPLOOP:
        firstsave_task->Clear();
        firstsave_task->Push(Savetask_MainTask_1st, firstsave_task);
        wiiSndSetMasterVolume(1.0f, 100);
        break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        HelpBar_Exec();
        if (firstsave_task->IsEmpty()) MCHGSet(6, 0, 7);
        break;
    case MAPPRG_DRAW:
        // the save task runs here, so that its popups draw with it
        firstsave_task->Update();
        HelpBar_Draw();
        break;
    case MAPPRG_CLEANUP:
        MEMFree(firstsave_task->entries);
        firstsave_task = nullptr;
        HelpBar_Term();
        Savedata_ReleaseUsrDataResource();
        wiiResetEnable(true);
        break;
    default: break;
    }
}

// Title placeholder: its music, and decide leads on to the save-slot select.
void mpprg_sys_title(int step) {
    if (step == MAPPRG_TOPLOOP) SNDBgmPlayTitle();
    if (step == MAPPRG_EXEC && !(app_wk.flag & APPF_MCHG) && IsButtonPushed_OK(0)) MCHGSet(2, 21, 43);
}
