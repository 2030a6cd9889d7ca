// Application hooks: the game's entry points called by the library's start-up and frame loop.
#include "app/appli.h"

#include <cstring>

#include "app/lib_if.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_tex.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/ballctrl.h"
#include "match/waza.h"
#include "menu/MenuMgCharacterSelect.h"
#include "clubroom/clubroom.h"
#include "colli/phys_cloth.h"
#include "colli/phys_net.h"
#include "colli/phys_string.h"
#include "platform/addr.h"
#include "platform/host/options.h"
#include "ui/SprAnim.h"

namespace {

const u32 GWORK_SIZE = 16u << 20;
const u32 MCB_BUF_SIZE = 3u << 20;

bool disc_error() { return klvwk.disc_err != 0; }
bool program_running() { return mapprg != nullptr; }
bool online() { return (app_wk.wifi_flag & APPW_MODE) != 0; }

}  // namespace

void appInit1() {
    // 1. application record; disc-error pictures
    std::memset(&app_wk, 0, sizeof app_wk);
    for (int i = 0; i < 3; i++) klvwk.disc_err_pic[i] = (void*)g_discErrPic[i];
    // 2. work pool and load-cache buffer in MEM2
    void* pool = MEMAlloc(GWORK_SIZE, 32, MEMAREA_MEM2, 1);
    klvsys.mcb_buf = (u8*)MEMAlloc(MCB_BUF_SIZE, 32, MEMAREA_MEM2, 3);
    klvsys.mcb_buf_size = MCB_BUF_SIZE;
    if (pool == nullptr || klvsys.mcb_buf == nullptr) sys_err_prt("FAILED appli:%d Lines", __LINE__);
    // 3. library set-up the application chooses
    klvsys.tex_num = 422;
    klvsys.deb_font_tex = 0;
    klvsys.deb_text_layer = 4122;
    klvwk.clear_col = 0;
    // 4. characters
    for (int i = 0; i < 96; i++) pwk[i].act = 0;
    pdsp_reset();
    // 5. work pool bounds
    app_wk.gwork_base = klvAddr(pool);
    app_wk.gwork_top = app_wk.gwork_base;
    app_wk.gwork_reset = app_wk.gwork_base;
    app_wk.gwork_end = app_wk.gwork_base + GWORK_SIZE;
    app_wk.gwork_sp = 32;
    // 6.
    klvwk.mode |= 0x1;
    klvwk.flag &= ~0x20016u;
    if (hostOptions().trace) klvwk.flag |= KLV_FLAG_CPRINT;  // a traced run shows program changes
}

void appInit2() {
    // 1. debug text origin; camera matrix
    klvwk.deb_x = klvwk.wide ? 33 : 28;
    klvwk.deb_y = 10;
    std::memset(klvsys.cam_mtx, 0, sizeof klvsys.cam_mtx);
    klvsys.cam_mtx[0][0] = klvsys.cam_mtx[1][1] = klvsys.cam_mtx[2][2] = 1.0f;
    // 2.
    klvRndInit(Calendar_GetDateID());
    // 3. resident tables from the work pool, then the pool's reset point above them
    void* next = klvTexInit(klvPtr<void>(app_wk.gwork_top));
    app_wk.gwork_top = klvAddr(next);
    app_wk.gwork_reset = app_wk.gwork_top;
    SprAnim_Initialize();
    Result_Init();
    MENU_TP_DATA::Initialize();
    MCHGInit();
    app_wk.gwork_reset = gwork_align(64);
    // 4.
    klvwk.light_dir[0] = 1.0f;
    klvwk.light_dir[1] = -1.0f;
    klvwk.light_dir[2] = 0.0f;
    klvsys.anm_snd_cb = pw_anm_snd_cb;
    // 5. the strap program is the first
    MCHGSet(0, 1, 1);
    mapprg = nullptr;
    // 6.
    app_wk.flag |= APPF_INIT;
    app_wk.flag3 |= 0x600000u;
    app_wk.flag4 |= 0x620u;
    app_wk.wifi_flag |= 0x4u | 0x4000000u | 0x8000000u;
    klvwk.mode |= 0x10;
    klvsys.shadow_param = 0.02f;
    klvwk.flag |= 0x30000u;
    klvwk.flag &= ~0x6u;
    // A traced run keeps the console print on, so that program changes show.
    if (hostOptions().trace) klvwk.flag |= KLV_FLAG_CPRINT;
    klvwk.pad_count = 4;
    // 7. string, cloth and goal-net work
    colli::String_InitWorks();
    colli::Cloth_InitWorks();
    colli::GoalNet_InitWorks();
    // 8. HOME button menu's reset choice; HOME not allowed until appLoop3 says otherwise
    klvwk.soft_reset_hook = appResetFromHome;
    klvwk.mode |= 0x20;
}

void appLoop1() {
    // 1.
    g_taskMCHG.Update();
    // 2. a disc error stops the program's logic and ends an online session
    if (disc_error()) {
        if (is_wifi_connect()) {
            if (can_wifi_func_close_match() && can_wifi_func_logout()) {
                wifi_func_close_match();
                if (cur_maph != 3) wifi_func_logout();
            }
            if (!wifi_func_chk_error()) wifi::CError::Inst()->SetAppError(ERROR_TYPE_APPLI_DISC);
        }
        return;
    }
    // 3.
    if (program_running() && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_EXEC);
    // 4.
    if (online() && ((app_wk.flag & APPF_MCHG) || check_same_frame() || check_exec_frame())) {
        app_wk.wifi_flag |= APPW_GAME_STEP;
    }
}

void appLoop2() {
    if (disc_error() || app_wk.app_pause) return;
    // 1.
    if (is_wifi_key() && !(app_wk.wifi_flag & APPW_SYNC_BYPASS) && !check_same_frame() &&
        !check_sync_none()) {
        set_sync_pause(true);
    }
    // 2. during the online sync pause the displays keep the last work positions
    if (app_wk.wifi_flag & APPW_SYNC_PAUSE) {
        for (int i = 0; i <= 22; i++) {
            _PWORK* pw = i < 22 ? get_pw((u8)i) : &pwk[1];
            _PDISP* d = pw_get_pdisp(pw);
            if (d == nullptr) continue;
            std::memcpy(d->pos, pw->pos, sizeof d->pos);
            d->ang = pw->dir;
        }
    } else {
        // 3.
        if (program_running()) mapprg(MAPPRG_EXEC2);
        // 4. characters 0 to 94
        for (int i = 0; i < 95; i++) {
            _PWORK* pw = &pwk[i];
            if (pw->act <= 0 || (pw->flag & 0x1)) continue;
            if (!(app_wk.flag & APPF_FREEZE_CHR)) {
                if (!(pw->ctrl & 0x3)) {
                    pw->colli_res = 0;
                } else {
                    pd_update_pos(pw);
                }
            }
            _PDISP* d = pw_get_pdisp(pw);
            if ((pw->ctrl & 0x60000) == 0x60000 && (pw->flag & 0x8) && d != nullptr &&
                d->face.cur != d->face.next) {
                pw_change_anm2face(pw);
            }
        }
    }
}

void appLoop3() {
    if (!(app_wk.flag & APPF_INIT)) return;
    // 1. users' controllers and pointers
    for (int u = 0; u < 4; u++) {
        if (wiiConGetStat(u) == 0) {
            app_wk.user_contype[u] = -1;
        } else {
            int ext = wiiConGetExtension(u);
            app_wk.user_contype[u] = ext < 0 ? 0 : ext;
        }
        app_wk.user_pad[u] = (s8)u;
        if (!(klvwk.pause_a & 0x4)) {
            bool want = app_wk.pointer_want[u] != 0;
            bool on = klvwk.pad[u].dpd_enabled != 0;
            if (want != on) wiiPadControlDpd(u, want ? 1 : 0);
        }
    }
    // 2-3.
    wifi_loop1();
    wifi_loop3();
    Replay_Exec();
    if (app_wk.flag & APPF_SCN_DIRLIGHT) {
        klvGetSceneDirLight();
        app_wk.flag &= ~APPF_SCN_DIRLIGHT;
    }
    // 4. fade
    if (!online() || (app_wk.wifi_flag & APPW_GAME_STEP)) appFadeExec();
    // 5. the program's 2D drawing
    if (program_running() && !(app_wk.flag & APPF_STEP_SUSPEND)) mapprg(MAPPRG_DRAW);
    // 7. camera
    if (!(app_wk.flag & 0x20000000u)) klvCalCamMat();
    // 9. HOME button permission
    if (IsPossibleHBMenu()) {
        klvwk.mode &= ~0x20;
    } else {
        klvwk.mode |= 0x20;
    }
    // 10. texture transfer requests
    for (int i = 0; i < 2; i++) {
        if (app_wk.tex_trns[i] != 0) {
            klvTexSetTrns(2 + i, app_wk.tex_trns[i]);
            app_wk.tex_trns[i] = 0;
        }
    }
    // 11-12.
    if (app_wk.flag & APPF_WAZ_REGIST) WAZRegistExec();
    if (app_wk.flag & APPF_GOALDIRECT) GoalDirect_RegistExec();
    Savedata_ExecAutosave();
    SavingInfo_Exec();
    if (app_wk.flag & APPF_NOWLOADING) NLDPlay();
    // 13. fade overlay
    appFadeDraw();
    // 14.
    klvBprintOut();
    wiiTlutInit();
    // 15.
    if (online()) app_wk.wifi_flag &= ~APPW_GAME_STEP;
}

void appLoop3_PostUpdate() {}

void appLoop4() {
    if (app_wk.app_pause) return;
    // 1.
    if (app_wk.flag & APPF_WAZ_CAM) WAZCamCustm();
    if (app_wk.loop_hook != nullptr) app_wk.loop_hook();
    // 2.
    if (app_wk.wifi_flag & APPW_SYNC_PAUSE) return;
    if (is_wifi_key() && !(app_wk.wifi_flag & APPW_SYNC_BYPASS) && !check_same_frame() &&
        !check_sync_none()) {
        return;
    }
    // 3. per-character callbacks and the ball attachment
    u32 f = app_wk.flag;
    bool run = !(f & (APPF_MCHG | APPF_FREEZE_ANM | APPF_FREEZE_CHR));
    bool training = cur_maph == 5 && !(f & (APPF_MCHG | APPF_FREEZE_ANM));
    if (!run && !training) return;
    for (int i = 0; i < 95; i++) {
        _PWORK* pw = &pwk[i];
        if (pw->act <= 0 || (pw->flag & 0x1) || (pw->ctrl & 0x1)) continue;
        if (pw->cb != nullptr) pw->cb(pw->cb_arg);
    }
    colli::String_Exec();
    colli::Cloth_Exec();
    if (run && bctrl_attach_exec() != 0) Replay_SamplingBallInfo();
}

void appExit() {}

int IsPossibleHBMenu() {
    if ((cur_maph == 0 && cur_mapl == 2) || (cur_maph == 2 && cur_mapl == 8)) return 0;
    u32 f = app_wk.flag;
    if (!(f & APPF_HOME_OK)) return 0;
    if (f & (APPF_MCHG | 0x400000u | 0x8u | 0x2u)) return 0;
    if (klvwk.pause_a & (0x4 | 0x10)) return 0;
    if (Movie_IsPlay()) return 0;
    if (SAVING::sAction <= 1) return 0;
    if (!NSClubroomResThread::isCanUseHomeButton_BstLoadThread()) return 0;
    if (!MenuMgCharacterSelectThread_isCanUseHomeButton()) return 0;
    if (Padmemtask_IsAccess()) return 0;
    if (app_wk.mchg_nest != 0) return 0;
    if (online()) return 0;
    return 1;
}

int IsRoom() {
    if (cur_maph == 4) return 1;
    if ((app_wk.flag & APPF_MCHG) && last_maph == 4) return 1;
    return 0;
}
