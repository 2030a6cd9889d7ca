// Application hooks: the game's entry points called by the library's start-up and frame loop.
#include "app/appli.h"

#include <cmath>
#include <cstring>

#include "app/lib_if.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savetask.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "library/klv_anm.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klvScnMdl.h"
#include "library/klv_tex.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/ballctrl.h"
#include "match/waza.h"
#include "menu/MenuMgCharacterSelect.h"
#include "clubroom/clubroom.h"
#include "colli/chr_colli.h"
#include "colli/phys_cloth.h"
#include "colli/phys_net.h"
#include "colli/phys_string.h"
#include "platform/addr.h"
#include "platform/gx/gx_host.h"
#include "platform/host/options.h"
#include "platform/mem/mem_poison.h"
#include "ui/SprAnim.h"

namespace {

// The sanitizer build's red zones cost up to 8 bytes a claim; its pool has room for 32,768 of
// them more, so what fits the game's pool fits there as well.
const u32 GWORK_SIZE = (16u << 20) + (MEM_POISON ? 256u << 10 : 0);
const u32 MCB_BUF_SIZE = 3u << 20;

bool disc_error() { return klvwk.disc_err != 0; }
bool program_running() { return mapprg != nullptr; }
bool online() { return (app_wk.wifi_flag & APPW_MODE) != 0; }

using namespace nw4r::g3d;

// The training class, or the class being left during a program change, draws near models only.
bool force_near() {
    if (cur_maph == 5) return true;
    return (app_wk.flag & APPF_MCHG) && last_maph == 5;
}

bool frozen(const _PDISP* d) {
    return (d->flag & 0xC000) ? (app_wk.flag & APPF_FREEZE_GRP) != 0 : (app_wk.flag & APPF_FREEZE_ANM) != 0;
}

// Step 8, 2: the animation, matrix and children move from the current pair to the chosen one.
void choose_pair(_PDISP* d) {
    KlvScnMdl* cur = d->mdl;
    ScnMdlExpand* curx = d->mdlx;
    AnmObj* anm = cur ? cur->RemoveAnmObj(ANMOBJTYPE_CHR) : nullptr;
    ScnObj* kids[8];
    u32 nk = 0;
    if (curx)
        while (curx->Size() > 0 && nk < 8) kids[nk++] = curx->Remove(0);
    Mtx m;
    PSMTXIdentity(m);
    if (cur) cur->GetMtx(ScnObj::MTX_LOCAL, m);
    bool near;
    if ((d->flag & 0x8) || (app_wk.flag2 & APPF2_FORCE_HIGH)) {
        near = true;
    } else if ((d->flag & 0x10) || (app_wk.flag2 & APPF2_FORCE_LOW)) {
        near = false;
    } else {
        f32 dx = d->pos[0] - klvwk.cam_eye[0], dy = d->pos[1] - klvwk.cam_eye[1], dz = d->pos[2] - klvwk.cam_eye[2];
        near = dx * dx + dy * dy + dz * dz <= d->lod_dist * d->lod_dist;
    }
    d->mdl = near ? d->mdl_near : d->mdl_far;
    d->mdlx = near ? d->mdlx_near : d->mdlx_far;
    d->mdl->SetMtx(ScnObj::MTX_LOCAL, m);
    if (anm) d->mdl->SetAnmObj(anm, ANMOBJTYPE_CHR);
    for (u32 i = 0; i < nk; i++) d->mdlx->PushBack(i == 0 ? getNodeNameHead() : getNodeNameMant(), kids[i]);
}

// appLoop3 step 8: the visible models entered into the scene again.
void models_into_scene() {
    const f32 dt = klvwk.frames_f / 60.0f;
    const bool forceNear = force_near();
    for (int i = 0; i < pdsp_num && pdsp; i++) {
        _PDISP* d = &pdsp[i];
        if (!d->use || (d->flag & 0x1) || frozen(d) || !d->mdl_near) continue;
        if (!d->mdl_far || !d->mdlx_far || forceNear) {
            d->mdl = d->mdl_near;
            d->mdlx = d->mdlx_near;
        } else {
            choose_pair(d);
        }
        for (KlvScnMdl* m : {d->mdl_near, d->mdl_far}) {
            if (!m) continue;
            m->SetAlphaID(0);
            m->UpdateFalloff(dt);
        }
        klvScenePushBack(d->mdlx ? static_cast<ScnObj*>(d->mdlx) : static_cast<ScnObj*>(d->mdl));
        for (ScnObj* o : d->attach)
            if (o) klvScenePushBack(o);
    }
}

}  // namespace

void appInit1() {
    // 1. application record; disc-error pictures
    std::memset(&app_wk, 0, sizeof app_wk);
    app_wk.wide_rate = 1.0f;  // the match layout is drawn for the wide picture already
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
    for (int i = 0; i < 96; i++) pwk[i].pchr = 0;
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
    void* next = klvTexInit(klvPtr<void>(gwork_align(32)));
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
    PostEffect_Debug();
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
        // 4. characters 0 to 94: the collision list, then the character and ball passes
        _PWORK* list[95];
        int n = 0;
        for (int i = 0; i < 95; i++) {
            _PWORK* pw = &pwk[i];
            if (pw->pchr <= 0 || (pw->kind & PW_KIND_SLEEP)) continue;
            if (!(app_wk.flag & APPF_FREEZE_CHR)) {
                if (!(pw->flag & (PW_HIDE | PW_NOCOLLI))) {
                    list[n++] = pw;
                    pw->touch_num = 0;
                } else {
                    pd_update_pos(pw);
                }
            }
            // the face follows the body's animation while it changes
            _PDISP* d = pw_get_pdisp(pw);
            if ((pw->flag & (PW_FACE_ANM | PW_RESOBJ)) == (PW_FACE_ANM | PW_RESOBJ) && (pw->kind & PW_KIND_HEAD) &&
                d != nullptr && d->anm != nullptr && d->anm->no != d->anm->old_no) {
                pw_change_anm2face(pw);
            }
        }
        if (!(app_wk.flag & APPF_FREEZE_CHR)) {
            colli::ChrColliCtrl(list, n);
            colli::ChrBallCollision(list, n);
        }
    }
    // 5. animations (not while the online sync pause holds the characters)
    if (!(app_wk.flag & APPF_FREEZE_ANM) && !(app_wk.wifi_flag & APPW_SYNC_PAUSE))
        for (int i = 0; i < panm_num && panm; i++)
            if (panm[i].use) klvAnmExec(&panm[i]);
    // 6. models
    for (int i = 0; i < pdsp_num && pdsp; i++) {
        _PDISP* d = &pdsp[i];
        if (!d->use || (d->flag & 0x200)) continue;
        if (d->flag & 0xC000) {
            if (!(app_wk.flag & APPF_FREEZE_GRP)) klvUpdateMdl(d);
        } else if (!(app_wk.flag & APPF_FREEZE_ANM)) {
            klvUpdateMdl(d);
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
    // 6. scene animation
    if ((app_wk.flag & 0x20) && !(app_wk.flag & (0x40 | 0x80)) && app_wk.scn_anm && klvGetScnRoot()) {
        klvGetScnRoot()->RemoveAnmScn();
        klvGetScnRoot()->SetAnmScn(app_wk.scn_anm);
        app_wk.flag |= 0x40 | APPF_SCN_DIRLIGHT;
    }
    // 7. camera
    if (!(app_wk.flag & 0x20000000u)) klvCalCamMat();
    // 8. models
    if (!app_wk.app_pause && klvGetScnRoot()) models_into_scene();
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
    SAVETASK::ExecUnderPause();  // a save error's popup, while its pause holds the hooks above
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

void appLoop3_PostUpdate() {
    // The scene animation has just set the scene camera: a camera the game placed in this frame
    // wins; in a frame that left it alone (the end of a period) the animation drives the view.
    if (app_wk.cam_placed != 0 && app_wk.cam_placed == klvwk.frame_count && !(app_wk.flag & 0x20000000u) &&
        klvGetScnRoot() != nullptr && klvGetScnRoot()->GetAnmScn() != nullptr)
        klvCalCamMat();
    // A frame the online sync pause holds moved no animation: its end flags and root motion stay
    // those of the last frame both consoles ran.
    if (app_wk.app_pause || (app_wk.wifi_flag & APPW_SYNC_PAUSE)) return;
    for (int i = 0; i < panm_num && panm; i++)
        if (panm[i].use) klvAnmExec_PostUpdate(&panm[i]);
}

void appLoop4() {
    if (app_wk.app_pause) return;
    // 1.
    if (app_wk.flag & APPF_WAZ_CAM) WAZCamCustm();
    if (app_wk.flag & APPF_CHR_LIGHT) pchrLight();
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
        if (pw->pchr <= 0 || (pw->kind & PW_KIND_SLEEP) || (pw->flag & PW_HIDE)) continue;
        if (pw->proc != nullptr) pw->proc(pw, pw->proc_arg);
    }
    // Hair and capes move nothing but what is drawn: a run that draws nothing leaves them. A run that
    // draws only the frames before its screenshots moves them on every frame, as a drawn run does.
    if (!GXHostNoRender() || hostOptions().drawShotsOnly) {
        colli::String_Exec();
        colli::Cloth_Exec();
    }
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

void pchrLight() {
    ScnRoot* r = klvGetScnRoot();
    if (!r) return;
    LightSetting& ls = r->GetLightSetting();
    LightSet set = ls.GetLightSet(0);
    LightObj* l[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; i++) {
        int li = set.GetLightObjIdx((u32)i);
        if (li >= 0 && (u32)li < ls.GetNumLightObj()) l[i] = &ls.GetLightObjArray()[li];
    }
    // 1.
    for (int i = 0; i < 2; i++) {
        if (!l[i]) continue;
        if (app_wk.chr_light_sw & (1u << i)) {
            l[i]->flag = (l[i]->flag | 0x4) & ~0x30u;
        } else {
            l[i]->flag = (l[i]->flag & ~0x4u) | 0x30;
        }
    }
    if (!l[1]) return;
    // 2.
    const f32 a = std::atan2(klvwk.cam_dir[1], klvwk.cam_dir[0]);
    Vec d{std::sin(a), klvwk.cam_dir[2], std::cos(a)};
    PSVECNormalize(&d, &d);
    const f32 dist = (f32)app_wk.chr_light_dist / 1000.0f, h = (f32)app_wk.chr_light_height / 1000.0f;
    l[1]->InitLightDir(d.x, d.y, d.z);
    l[1]->InitLightPos(klvwk.cam_eye[1] + d.x * dist, klvwk.cam_eye[2] + h + d.y * dist, klvwk.cam_eye[0] + d.z * dist);
}

void appCameraPlaced() { app_wk.cam_placed = klvwk.frame_count; }

void CameraSetPerspective() {
    Camera cam = klvGetScnRoot()->GetCamera(0);
    f32 fovy, aspect, n, f;
    cam.GetProjectionParam(&fovy, &aspect, &n, &f);
    cam.SetPerspective(fovy, klvwk.wide ? 16.0f / 9.0f : 4.0f / 3.0f, n, f);
}

int IsRoom() {
    if (cur_maph == 4) return 1;
    if ((app_wk.flag & APPF_MCHG) && last_maph == 4) return 1;
    return 0;
}
