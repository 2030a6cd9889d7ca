// Program scheduler.
#include "app/mchg.h"

#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/lib_if.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/phys_cloth.h"
#include "colli/phys_net.h"
#include "colli/phys_string.h"
#include "library/klv_scene.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/ballctrl.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/endian.h"

// Switches the game from one program, named by a pair of numbers (maph, mapl), to another, and
// keeps the registry of 3D objects to release. A request records the new pair and stacks task
// steps on g_taskMCHG in reverse, so the last one pushed runs first: fade out, clean up, load,
// fade out, top loop, fade in, finish. The step functions share app_wk, klvwk, cur_maph/cur_mapl
// and the task stack, and each pops itself once its wait is over. A program is called with
// MAPPRG_DATASET, MAPPRG_INIT and MAPPRG_TOPLOOP in that order, then with MAPPRG_CLEANUP when the
// next change cleans up. Two further functions choose the program that follows a match from
// match_setting.
MAPPRG mapprg;
cTASK g_taskMCHG;

namespace {

const s16 OT_FADE_CHANGE = 4123;
const s16 OT_FADE_PROGRAM = 4125;
// Used as a mask on fade_mode: any one of these bits set counts as a fade still running.
const u8 FADE_BUSY = 0xDD;

// Decided once when DataSet starts, because the loader thread nulls both loader pointers as it
// ends and they can no longer tell whether a thread was created.
bool has_loads;

// Looks the program up by the current pair and not through mapprg, which does not point at the new
// program until TopLoop starts.
void call_new(int step) {
    MAPPRG p = mpprg_get(cur_maph, cur_mapl);
    if (p != nullptr) p(step);
}

bool disc_error() { return klvwk.disc_err != 0; }

// Reads one big-endian RGBA-style word from the parameter block, its first byte going to the top
// of clear_col. Index 2 gives word 25, so bytes 100 to 103; with game_param_num at 30, index 6
// (word 29) is the last one accepted.
void set_clear_colour_from_param(s32 index) {
    // A stadium beyond the loaded block keeps the clear colour rather than reading past it.
    s32 word = 23 + index;
    if (app_wk.game_param == nullptr || index < 0 || word >= app_wk.game_param_num) return;
    const u8* w = app_wk.game_param + 4 * word;
    klvwk.clear_col = ((u32)w[0] << 24) | ((u32)w[1] << 16) | ((u32)w[2] << 8) | w[3];
}

}  // namespace

// True for h 1, 3, 4, 5, 7 to 488 and 490 to 492, and for h 2 with l 8 alone. The rest, such as
// 489, 493 and negative values, give false.
int MCHGIs30fps(s32 h, s32 l) {
    if (h == 2) return l == 8;
    if (h == 0 || h == 6) return false;
    if (h == 1 || h == 3 || h == 4 || h == 5) return true;
    if (h >= 7 && h <= 488) return true;
    if (h >= 490 && h <= 492) return true;
    return false;
}

// Must run before a change or MCHGLoaderStart, since both reuse the thread record and the stack
// set up here. The entry is fixed to thDataSet; what a load really does is chosen through loader_a
// and loader_b.
void MCHGInit() {
    g_taskMCHG.Create(12);
    std::memset(&app_wk.mchg_thread, 0, sizeof app_wk.mchg_thread);
    app_wk.mchg_thread.entry = MCHG::thDataSet;
    app_wk.mchg_thread.arg = nullptr;
    app_wk.mchg_thread.stack_size = 32768;
    app_wk.mchg_thread.stack = MEMAlloc(32768, 64, MEMAREA_MEM1, 29);
    app_wk.mchg_thread.priority = 31;
    app_wk.resobj_uselist = 0;
    app_wk.resobj_listnum = 0;
}

// Runs fn(arg) on the loader thread outside a program change. The function pointer must be stored
// before the thread is resumed, because thDataSet picks it up from app_wk. The caller gets BUSY
// while an earlier load is pending, and FAILED leaves no loader registered.
int MCHGLoaderStart(void (*fn)(void*), void* arg) {
    KLV_THREAD& t = app_wk.mchg_thread;
    // One record, one load at a time: a second creation would fail on a live thread.
    if (!klvIsFinishedThread(&t) || app_wk.loader_a != nullptr || app_wk.loader_b != nullptr) return MCHG_LOADER_BUSY;
    app_wk.loader_b = fn;
    app_wk.loader_b_arg = arg;
    if (!klvCreateThread(&t)) {
        // Without this withdrawal the non-null pointer would make each later call answer BUSY.
        app_wk.loader_b = nullptr;
        app_wk.loader_b_arg = nullptr;
        return MCHG_LOADER_FAILED;
    }
    klvResumeThread(&t);
    return MCHG_LOADER_STARTED;
}

// Optional hook, called for accepted requests only and before the current pair is replaced, so
// cur_maph and cur_mapl still name the old program inside it.
void (*MCHGSet_Observer)(int maph, int mapl, u8 flags);

void MCHGSet(int maph, int mapl, u8 flags) {
    // A second request is dropped without notice from the moment one is accepted until TopLoop
    // ends. After that, during the fade in, a new request is accepted and clears the steps that
    // remain.
    if (app_wk.flag & APPF_MCHG) return;
    if (MCHGSet_Observer) MCHGSet_Observer(maph, mapl, flags);
    last_maph = cur_maph;
    last_mapl = cur_mapl;
    cur_maph = maph;
    cur_mapl = mapl;

    // The pushes below read bottom to top in running order; a step inserted here must be placed
    // with that in mind.
    g_taskMCHG.Clear();
    g_taskMCHG.Push(MCHG::Finish, nullptr);
    if (flags & MCHG_FLAG_FADEIN) g_taskMCHG.Push(MCHG::FadeIn, nullptr);
    g_taskMCHG.Push(MCHG::TopLoop, nullptr);
    g_taskMCHG.Push(MCHG::FadeOut, nullptr);
    g_taskMCHG.Push(MCHG::DataSet, nullptr);
    // Program (0, 1) gets no CleanUp step, so neither the old program's release call nor the
    // resets made there happen for it.
    if (!(maph == 0 && mapl == 1)) g_taskMCHG.Push(MCHG::CleanUp, nullptr);
    if (flags & MCHG_FLAG_FADEOUT) {
        g_taskMCHG.Push(MCHG::FadeOut, nullptr);
    } else if (flags & MCHG_FLAG_FADEIN) {
        // A change that will fade in but was not asked to fade out still has to start from a
        // covered screen, so the fade is made in a single step.
        appFadeOut(1);
    }

    app_wk.flag |= APPF_MCHG;
    app_wk.flag &= ~(0x20000000u | 0x80000u | 0x40000u | 0x4000u | 0x1000u | 0x200u | 0x100u |
                     0x80u | 0x4u | 0x2u);
    app_wk.flag2 &= ~0x2u;
    app_wk.flag2 |= 0x8000u;
    app_wk.fade_ot = OT_FADE_CHANGE;
    app_wk.app_pause = 0;

    if (maph == 0 && (mapl == 1 || mapl == 2)) app_wk.flag2 |= APPF2_BOOTPRG;

    if (flags & MCHG_FLAG_BGMOUT) {
        SNDBgmFadeOut(0, 60);
        SNDBgmFadeOut(1, 60);
    }
    if (flags & MCHG_FLAG_NOALPHA) app_wk.flag |= APPF_FB_NOALPHA;

    if (!(flags & MCHG_FLAG_NOAUTOSAVE) && !(app_wk.flag & APPF_NOSAVE)) {
        // Marks the autosave here, but it is started at the end of TopLoop. Apart from a pending
        // or running save request, the target decides: maph 2 to 5 and 492 upwards qualify, 6 to
        // 491 do not.
        bool req = (app_wk.flag & APPF_AUTOSAVE_PEND) || Savetask_IsExecSave() ||
                   (maph >= 2 && maph <= 5) || maph >= 492;
        if (req) app_wk.flag |= APPF_AUTOSAVE_OK;
    }

    klvwk.pause_a = 0;
    klvwk.pause_b = 0;
    klvEffPause(false);
    app_wk.loop_hook = nullptr;
    klvwk.flag |= KLV_FLAG_NO_RATEBAR;
    klvwk.flag &= ~0x880000u;
    SavingInfo_Stop();

    cprintf("--- mchg start H:%d L:%d ---\n", maph, mapl);
}

// Stays 1 longer than APPF_MCHG does, as the fade in and finish steps are still on the stack after
// TopLoop has cleared the flag.
int MCHGIsExec() {
    return ((app_wk.flag & APPF_MCHG) || !g_taskMCHG.IsEmpty()) ? 1 : 0;
}

void MCHG::FadeOut(int phase, void*) {
    if (phase == TASK_PHASE_START) appFadeOut(60);
    if (phase == TASK_PHASE_EXEC) {
        if (disc_error()) appFadeCancel();
        // Waiting for the autosave too keeps the steps below, CleanUp among them, from starting
        // while a save is being written.
        if (!(app_wk.fade_mode & FADE_BUSY) && !Savedata_IsAutosaveExec()) g_taskMCHG.Pop(false);
    }
}

void MCHG::SceneLightReset() {
    klvLightDefault();
    klvwk.mode |= 0x10;  // the game lights its scenes itself unless a program hands it to the library
    klvSceneLightInit();
}

// Does all its work in one EXEC call and pops itself. The order matters: the old program is called
// first, while the registries and pools it may refer to still exist, and only then are these torn
// down and reset.
void MCHG::CleanUp(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    // 1. the old program releases what it holds
    if (mapprg != nullptr) mapprg(MAPPRG_CLEANUP);
    // Cleared so that the released program cannot be called again through mapprg while the new one
    // is loading.
    mapprg = nullptr;
    // 2-3. library and registries
    klvTexSetAllocMem(1);
    klvMchgCleanup();
    cleanup_data();
    klvwk.flag &= ~KLV_FLAG_MEM_TAIL;
    // 4. characters, effects, ball, results
    pwk_clr();
    panm_clr();
    pdsp_clr();
    klvEffDisp(true);
    klvEffPause(false);
    bctrl_mapchg_init();
    Result_ReInit();
    colli::String_InitWorks();
    colli::Cloth_InitWorks();
    colli::GoalNet_InitWorks();
    Blur_FreeWork();
    CrossFade_FreeWork();
    // 5. library defaults
    klvwk.post_eff_hook = nullptr;
    klvwk.pause_b = 0;
    klvwk.speed = 128;
    klvwk.cam_far = 1000.0f;
    klvwk.cam_near = 0.4f;
    klvwk.clear_col = 0;
    // the scene's lights as the library set them up: the last program's scene animation (a
    // match's stadium light) does not go on lighting the next program's scene, and a program that
    // lights nothing itself starts in the library's own light
    MCHG::SceneLightReset();
    PADSetBtnRepeatNormal();
    klvwk.flag &= ~KLV_FLAG_30FPS;
    // 6. per-program records
    app_wk.tex_trns[0] = app_wk.tex_trns[1] = 0;
    std::memset(app_wk.prg_rec, 0, sizeof app_wk.prg_rec);
    std::memset(app_wk.pointer_want, 0, sizeof app_wk.pointer_want);
    app_wk.prg_words[0] = 1;
    app_wk.prg_words[1] = 0;
    app_wk.prg_words[2] = -1;
    // 7. work pool and character pools
    gwork_sp_init();
    pdsp_reset();
    // 8. fades; HOME waits for the end of the change
    app_wk.fadein_frames = 30;
    app_wk.fadeout_frames = 30;
    // Set for the rest of the change; Finish puts it back to 0.
    app_wk.mchg_nest = 1;
    // 9. flags
    if (app_wk.flag & 0x8000000u) wiiSetProgFilter(false);
    app_wk.flag &= ~(0x8000000u | APPF_FREEZE_ANM | APPF_FREEZE_GRP);
    app_wk.flag |= APPF_HOME_OK;
    app_wk.flag2 &= ~(APPF2_ABORT | APPF2_BOOTPRG);
    app_wk.wifi_flag &= ~(0x10000000u | 0x2000000u | 0x1000000u | 0x800u | 0x400u | 0x200u |
                          0x100u | 0x20u | 0x10u | 0x8u);
    // 10.
    SNDUnloadSEGrp();
    g_taskMCHG.Pop(false);
}

// START lets the new program register its loaders and launches the thread, EXEC polls for its end,
// and END makes the program's INIT call, which can therefore count on the loaded data.
void MCHG::DataSet(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        cprintf("--- MAPPRG_DATSET ---\n");
        // Programs with maph 4 run with sound archives 1 and 2 shut down; the others set them up
        // again, except (0, 1), which leaves them as they are.
        if (cur_maph == 4) {
            wiiSndArchiveShutdown(1);
            wiiSndArchiveShutdown(2);
        } else if (!(cur_maph == 0 && cur_mapl == 1)) {
            wiiSndArchiveSetup(1);
            wiiSndArchiveSetup(2);
        }
        SNDLoadSeGrp_Init();
        MDLSyncLoadInitTask();
        // Emptied before the DATASET call, so that a pointer found afterwards was registered by
        // this program.
        app_wk.loader_a = nullptr;
        app_wk.loader_b = nullptr;
        app_wk.loader_b_arg = nullptr;
        call_new(MAPPRG_DATASET);
        has_loads = app_wk.loader_a != nullptr || app_wk.loader_b != nullptr;
        if (has_loads) {
            if (!app_wk.no_nowloading) NLDStart();
            if (!klvCreateThread(&app_wk.mchg_thread)) app_err_prt("failed klvCreateThread");
            // Suppresses the loading display for one load only; a program that registers no loader
            // leaves the request standing.
            app_wk.no_nowloading = 0;
            klvResumeThread(&app_wk.mchg_thread);
        }
    } else if (phase == TASK_PHASE_EXEC) {
        if (app_wk.flag2 & APPF2_ABORT) {
            // The change is abandoned: no program runs until the fatal error stops the console.
            NLDStop();
            mapprg = nullptr;
            // APPF_MCHG stays set on this path, so later MCHGSet calls are refused and MCHGIsExec
            // goes on returning 1.
            g_taskMCHG.Clear();
            return;
        }
        // Without loaders no thread was created for this change, so there is nothing to wait for.
        if (!has_loads || klvIsFinishedThread(&app_wk.mchg_thread)) g_taskMCHG.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        cprintf("--- MAPPRG_INIT ---\n");
        call_new(MAPPRG_INIT);
        // The change's own fade order applies up to here; fades from now on use the program's.
        app_wk.fade_ot = OT_FADE_PROGRAM;
        appFadeOut(60);
    }
}

// Body of the loader thread, shared by DataSet and MCHGLoaderStart. loader_a runs before loader_b,
// and the pointers are cleared last because a non-null one tells MCHGLoaderStart that a load is
// under way.
void MCHG::thDataSet(void*) {
    if (app_wk.loader_a != nullptr) app_wk.loader_a();
    if (app_wk.loader_b != nullptr) app_wk.loader_b(app_wk.loader_b_arg);
    app_wk.loader_a = nullptr;
    app_wk.loader_b = nullptr;
    app_wk.loader_b_arg = nullptr;
}

// Makes the new program current and calls it once, then holds it suspended until the sound effect
// groups are loaded. END lifts the suspension, reopens MCHGSet and applies the settings that were
// put off during the change: frame buffer format, frame rate and autosave.
void MCHG::TopLoop(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        cprintf("--- MAPPRG_TOPLOOP ---\n");
        klvwk.flag &= ~KLV_FLAG_NO_RATEBAR;
        if (cur_maph == 3 || cur_maph == 5 || (cur_maph == 2 && cur_mapl == 33)) {
            MatchSetting_SelectBGM();
        }
        // From here the program is reachable through mapprg, which is also how the next change's
        // CleanUp finds it.
        mapprg = mpprg_get(cur_maph, cur_mapl);
        if (mapprg != nullptr) mapprg(MAPPRG_TOPLOOP);
        app_wk.flag |= APPF_STEP_SUSPEND;
    } else if (phase == TASK_PHASE_EXEC) {
        if (SNDLoadSeGrp_Exec() == 0) g_taskMCHG.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.flag &= ~(APPF_MCHG | APPF_STEP_SUSPEND);
        app_wk.flag2 &= ~0x400000u;
        NLDStop();
        wiiSetFrameBufferFormat((app_wk.flag & APPF_FB_NOALPHA) ? 1 : 0);
        if (MCHGIs30fps(cur_maph, cur_mapl)) {
            klvwk.flag |= KLV_FLAG_30FPS;
        } else {
            klvwk.flag &= ~KLV_FLAG_30FPS;
        }
        wiiTVoutput(true);
        g_Savedata_Usr.flag = g_Savedata_Usr.flag & ~0x1u;
        if (app_wk.flag & APPF_AUTOSAVE_OK) Savetask_StartAutosave();
    }
}

void MCHG::FadeIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // CleanUp left the clear colour at 0, and that stays when the look-up refuses the index.
        // The stadium index is mapl for maph 3 and 491, but app_wk.stadium for 488.
        if (cur_maph == 3 || cur_maph == 491) {
            set_clear_colour_from_param(cur_mapl);
        } else if (cur_maph == 488) {
            set_clear_colour_from_param(app_wk.stadium);
        }
        appFadeIn(60);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!(app_wk.fade_mode & FADE_BUSY)) g_taskMCHG.Pop(false);
    }
}

void MCHG::Finish(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        g_taskMCHG.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.mchg_nest = 0;
        cprintf("--- mchg end ---\n");
    }
}

// Picks the next program from game_mode and, in some modes, the result. Saved state is updated
// before MCHGSet is called, so it is already in place if the change triggers an autosave.
void MCHGSet_MatchEnd() {
    s8 result = match_setting.win_lose;
    switch (match_setting.game_mode) {
    case 1:
        if (match_setting.sub_mode == 2) {
            MCHGSet(2, 1, 15);
        } else if (match_setting.sub_mode == 3) {
            // Both sides need a non-zero side number for (2, 3); if either is 0 the choice is (2,
            // 2).
            bool both = MatchSetting_GetSideNum(0) != 0 && MatchSetting_GetSideNum(1) != 0;
            MCHGSet(2, both ? 3 : 2, 15);
        } else {
            MCHGSet(2, 7, 15);
        }
        break;
    case 2:
        MCHGSet(2, match_setting.tournament.flag ? 20 : 19, 15);
        break;
    case 4:
        NSClubroomMenu::MatchEnd();
        Savedata_ChangePlayerCondition();
        MCHGSet(2, 24, 15);
        break;
    case 5:
        NSClubroomMenu::MatchEnd();
        // Kept in the save data because MCHGSet_KizunaResultEnd reads it later to decide whether
        // the rally goes on.
        g_Savedata_Usr.rally.result = s8(result);
        NSClubroomMenu::RallyInterruptOff();
        if (result <= 0) {
            // Closes the rally by setting bit 0 and clearing bit 2, the other bits being kept: 0x6
            // becomes 0x3. A win with a further game to play skips this and leaves the flags
            // alone.
            g_Savedata_Usr.rally.flags = u16((g_Savedata_Usr.rally.flags | 0x1) & ~0x4);
            Savedata_ChangePlayerCondition();
            MCHGSet(2, 24, 15);
        } else if (NSClubroomMenu::RallyIsNextGame()) {
            if (NSClubroomMenu::RallyCanInterrupt(2)) NSClubroomMenu::RallyInterruptOn(2);
            MCHGSet(2, 24, 15);
        } else {
            g_Savedata_Usr.rally.flags = u16((g_Savedata_Usr.rally.flags | 0x1) & ~0x4);
            Savedata_ChangePlayerCondition();
            // Reached with a positive result and no next game; the trophy is given before the
            // change to (2, 22).
            if (NSClubroomMenu::RallyIsVictory()) {
                NSClubroomMenu::RallyGetTrophy();
                MCHGSet(2, 22, 15);
            } else {
                MCHGSet(2, 24, 15);
            }
        }
        break;
    case 6:
        MCHGSet(2, 24, 15);
        break;
    case 7:
        MenuCaravan_SetWinLose(result);
        NSClubroomMenu::MatchEnd();
        Savedata_ChangePlayerCondition();
        MCHGSet(2, MenuCaravan_IsStaffRoll() ? 8 : 24, 15);
        break;
    case 8:
        // With this bit set the match program is entered again at the same stadium; otherwise the
        // connection's match is closed first and sub_mode picks the menu: 4 gives 31, 5 gives 32,
        // anything else 29.
        if (app_wk.wifi_flag & 0x80000000u) {
            MCHGSet(3, MatchSetting_GetStadiumID(), 15);
        } else {
            wifi_func_close_match();
            int l = match_setting.sub_mode == 4 ? 31 : match_setting.sub_mode == 5 ? 32 : 29;
            MCHGSet(2, l, 30);
        }
        break;
    case 9:
        if (app_wk.wifi_flag & 0x80000000u) {
            MCHGSet(3, MatchSetting_GetStadiumID(), 15);
        } else {
            MCHGSet(1, 28, 7);
        }
        break;
    default:
        MCHGSet(2, 7, 15);
        break;
    }
}

void MCHGSet_KizunaResultEnd() {
    switch (match_setting.game_mode) {
    case 4:
        ClubroomEventManager::setBstStartUpMode(BST_STARTUP_1);
        ClubroomEventManager::setStartMapType(1);
        MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
        break;
    case 5:
        NSClubroomMenu::RallyInterruptOff();
        // The order of the test matters: RallyNextGame is called only after a positive result, so
        // a lost rally does not reach it.
        if (g_Savedata_Usr.rally.result > 0 && NSClubroomMenu::RallyNextGame()) {
            MCHGSet(2, 27, 3);
        } else {
            ClubroomEventManager::setBstStartUpMode(BST_STARTUP_0);
            MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
        }
        break;
    case 6: MCHGSet(4, ClubroomEventManager::getMapLabel(), 15); break;
    case 7: MCHGSet(492, 1, 15); break;
    case 8: MCHGSet(2, 29, 30); break;
    case 9: MCHGSet(1, 28, 7); break;
    default: MCHGSet(2, 7, 15); break;
    }
}

// ---- Registry of 3D objects to release -----------------------------------------------------

namespace {
void resobj_destroy(void* obj) { static_cast<nw4r::g3d::G3dObj*>(obj)->Destroy(); }
void resobj_list_clear() { app_wk.resobj_listnum = 0; }
}  // namespace

// Stores obj in the lowest free slot and returns the slot number, or -1 for null or when all 4096
// are taken. Duplicates are not looked for, so an object must be added once only, or Destroy would
// be called on it twice.
int RESObjAdd(void* obj, int tag) {
    if (obj == nullptr) return -1;
    for (int i = 0; i < 4096; i++) {
        if (app_wk.resobj[i].obj == nullptr) {
            app_wk.resobj[i].obj = obj;
            app_wk.resobj[i].tag = tag;
            // While the list is on, the slot is also noted so that this group can be released on
            // its own.
            if (app_wk.resobj_uselist && app_wk.resobj_listnum < 4096) {
                app_wk.resobj_list[app_wk.resobj_listnum++] = (s16)i;
            }
            return i;
        }
    }
    return -1;
}

// Switching in either direction empties the list, but repeating the current setting keeps it.
// Turning it off does not release the objects: they stay registered, and RESObjReleaseAddList must
// be called first if they are to go as a group.
void RESObjSetUseAddList(bool on) {
    if ((app_wk.resobj_uselist != 0) != on) resobj_list_clear();
    app_wk.resobj_uselist = on ? 1 : 0;
}

void RESObjRelease() {
    for (int i = 0; i < 4096; i++) {
        if (app_wk.resobj[i].obj != nullptr) resobj_destroy(app_wk.resobj[i].obj);
        app_wk.resobj[i].obj = nullptr;
        app_wk.resobj[i].tag = 0;
    }
    app_wk.resobj_uselist = 0;
    resobj_list_clear();
}

// An out-of-range slot, including the -1 of a failed RESObjAdd, is ignored, and an empty slot is
// harmless.
void RESObjReleaseSub(int slot) {
    if (slot < 0 || slot >= 4096) return;
    if (app_wk.resobj[slot].obj != nullptr) resobj_destroy(app_wk.resobj[slot].obj);
    app_wk.resobj[slot].obj = nullptr;
    app_wk.resobj[slot].tag = 0;
}

// A slot freed and refilled while the list was on appears in it twice; the second pass finds it
// empty and does nothing. Objects added with the list off are left registered.
void RESObjReleaseAddList() {
    for (int i = 0; i < app_wk.resobj_listnum; i++) RESObjReleaseSub(app_wk.resobj_list[i]);
    app_wk.resobj_uselist = 0;
    resobj_list_clear();
}
