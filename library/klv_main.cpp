// Start-up and frame loop of the game library: defaults, the application's hooks, the frame's
// logic, scene and drawing passes, the disc check and the frame step.
#include "library/klv_main.h"
#include <algorithm>
#include <cstring>
#include "app/appli.h"
#include "library/HBMenu.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_scene.h"
#include "library/ScnObjCallback.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_debug.h"
#include "library/wii_flash.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "library/wii_pad_flash.h"
#include "library/wii_ppoutline.h"
#include "library/wii_reset.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"

const KLV_APP_HOOKS klvAppHooksDefault = {appInit1, appInit2, appLoop1, appLoop2, appLoop3, appLoop3_PostUpdate, appLoop4};
KLV_APP_HOOKS klvAppHooks = klvAppHooksDefault;

s32 vcnted;
char klv_CapFilename[64];

namespace {
OSTick vsync_prev_tick;

inline void call_hook(void (*f)()) {
    if (f) f();
}

bool disc_err_showing() { return klvwk.disc_err != 0; }

// "Oct 12 2011" style build date and "16:06:26" build time into the banner's version numbers.
void print_banner() {
    int d[3];
    klvDebDateCnv(__DATE__, d);
    const char* t = __TIME__;
    char hm[5] = {t[0], t[1], t[3], t[4], 0};
    cprintf("\n**** Kelvo game library (D9) ver%d.%d.%d.%s ****\n", d[0] - 2000, d[1], d[2], hm);
    cprintf("**** RVL SDKVER      : 11Dec2009 ****\n");
    cprintf("**** RVL_SDKPATCH    : Patch02 ****\n");
    cprintf("**** RVL_SDKVERPATCH : 11Dec2009Patch02 ****\n");
}

void init1_buffers() {
    klvsys.pkt_base = static_cast<u8*>(klvMemGet(klv_pktbf_sz, 64, 0));
    if (!klvsys.pkt_base) sys_err_prt("FAILED klv_main:%d Lines", 112);
    klvsys.ot_base = static_cast<OT_LAYER*>(klvMemGet(sizeof(OT_LAYER) * KLV_OT_LAYERS, 64, 0));
}

void init1_defaults() {
    KLVWK& w = klvwk;
    w.units_per_frame = 32;
    w.frame_step = 32;
    w.frame_step_f = 32.0f;
    w.frames_f = 1.0f;
    w.scr_w = 640;
    w.scr_h = 480;
    w.w2d = 640;
    w.h2d = 480;
    w.deb_x = 16;
    w.deb_y = 24;
    w.pad_count = 4;
    w.vib_off = 0;
    w.cam_fov = 25;
    w.cam_near = 0.1f;
    w.cam_far = 1280.0f;
    w.cam_val = 1.0f;
    w.cam_roll = 0.0f;
    const f32 eye[3] = {0.0f, 4.0f, 4.0f}, trg[3] = {0.0f, 0.0f, 2.0f};
    klvVecCpy(w.cam_eye, eye);
    klvVecCpy(w.cam_trg, trg);
    klvCamCalAng();
    klvLightDefault();
    w.clear_col = 0x606060;
    w.fog_col = 0x606060;
    w.fog_start = 8.0f;
    w.fog_end = 64.0f;
    w.outline_width[0] = 1;
    w.outline_width[1] = 0;
    w.outline_col[0] = 0xFF000000;
    w.outline_col[1] = 0xFF000000;
    w.pause_a = 0;
    w.pause_b = 0;
    w.speed = 128;
    w.frame_count = 0;
    w.total_steps = 0;
    for (u16& v : w.volume) v = 1000;
    klv_CapFilename[0] = '\0';
    klvsys.zcmp_layer = 4101;
    klvsys.deb_text_layer = 4105;
    klvsys.shadow_param = 0.2f;
}

// 0xAARRGGBB to 0xRRGGBBAA, the outline pass's order.
u32 rgba_of(u32 argb) { return (argb << 8) | (argb >> 24); }

void draw_outline() {
    if (!(klvwk.flag & KLV_FLAG_OUTLINE)) return;
    // Without a model in the scene no pixel carries an id: the passes would draw nothing.
    if (klvGetScnRoot()->Size() == 0) return;
    s32 a = klvwk.outline_width[0], b = klvwk.outline_width[1];
    u32 ca = rgba_of(klvwk.outline_col[0]), cb = rgba_of(klvwk.outline_col[1]);
    if (!(klvwk.flag & KLV_FLAG_OUTLINE2)) {
        PostProcessOutline((float)a, ca);
    } else if (a == b || a > 1) {
        PostProcessOutline((int)a, ca, cb);
    } else if (b > 0) {
        PostProcessOutline((int)a, ca, true);
        PostProcessOutline((int)b, cb, false);
    } else {
        PostProcessOutline((float)a, ca);
    }
}

// The scene's drawing between layers 0-31 and the particles.
void draw_scene() {
    nw4r::g3d::ScnRoot* r = klvGetScnRoot();
    GXSetAlphaUpdate(GX_TRUE);
    MdlCB.InitAlphaID();
    r->DrawOpa();
    if (klvwk.flag & KLV_FLAG_ZSCALE_RESET) GXSetZScaleOffset(1.0f, 0.0f);
    call_hook(klvwk.post_opa_hook);
    draw_outline();
    call_hook(klvwk.pre_xlu_hook);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetDstAlpha(GX_FALSE, 0);
    r->DrawXlu();
}

// klvLoop3 step 3: the scene camera read back for the 2D projection and the particles, then
// the particles' frame unless the logic pause or the effect pause holds them.
void read_camera() {
    nw4r::g3d::Camera cam = klvGetScnRoot()->GetCamera(0);
    cam.GetCameraMtx(klvsys.cam_mtx);
    Vec pos;
    cam.GetPosition(&pos);
    klvsys.cam_pos[0] = pos.x;
    klvsys.cam_pos[1] = pos.y;
    klvsys.cam_pos[2] = pos.z;
    if (klvEffIsInit() && (klvwk.pause_a & 0x36) == 0 && !(klvwk.flag & KLV_FLAG_NO_EFF_CALC)) {
        f32 fovy, aspect, nearZ, farZ;
        cam.GetProjectionParam(&fovy, &aspect, &nearZ, &farZ);
        klvEffCalc(klvsys.cam_mtx, klvsys.cam_pos, nearZ, farZ);
    }
}

// klvLoop3 step 4: the scene's update passes.
void update_scene() {
    nw4r::g3d::ScnRoot* r = klvGetScnRoot();
    klvsys.time_scn = OSGetTime();
    if ((klvwk.pause_a & 0x36) == 0) {
        r->UpdateFrame();
        call_hook(klvAppHooks.appLoop3_PostUpdate);
    }
    r->CalcVtx();
    r->CalcWorld();
    call_hook(klvAppHooks.appLoop4);
    call_hook(klvwk.world_hook);
    r->CalcView();
    r->GatherDrawScnObj();
    r->ZSort();
    r->CalcMaterial();
    klvsys.time_scn_end = OSGetTime();
}

// The disc-error picture over a black rectangle (queued last, so drawn first) in layer 4126.
void queue_disc_picture(s8 code) {
    s16 id = (s16)(code == 4 ? 9000 : code == 6 ? 9001 : 9002);
    PRIM_SPR spr;
    int tw = 0, th = 0;
    if (klvwk.disc_err_pic[id - 9000]) klvTexSize(id, &tw, &th);
    std::memset(&spr, 0, sizeof spr);
    spr.col = 0x80808080;
    spr.attr = 0x60;
    spr.tex = id;
    spr.layer = 4126;
    s16 w = (s16)(tw * 16), h = (s16)(th * 16);
    spr.pos[0][0] = (s16)((klvwk.w2d * 16 - w) / 2);
    spr.pos[0][1] = (s16)((456 * 16 - h) / 2);
    spr.pos[1][0] = w;
    spr.pos[1][1] = h;
    spr.uv[1][0] = w;
    spr.uv[1][1] = h;
    if (w > 0 && h > 0) klvSetSprt(&spr);
    std::memset(&spr, 0, sizeof spr);
    spr.col = 0x80000000;
    spr.attr = 0x60;
    spr.tex = -1;
    spr.layer = 4126;
    spr.pos[1][0] = (s16)(klvwk.w2d * 16);
    spr.pos[1][1] = 7680;
    klvSetSprt(&spr);
}

// The frame's rate line of debug builds: retraces since the last frame, frames per second with
// one decimal (from the unscaled step), the frame count, the total steps and the running workers.
void print_rate_line() {
    static s32 last_retrace;
    const s32 retrace = wiiwk.retrace;
    const s32 v = retrace - last_retrace;
    last_retrace = retrace;
    const f32 frames = klvwk.frames_raw_f > 0.0f ? klvwk.frames_raw_f : 1.0f;
    const int fps10 = (int)(600.0f / frames + 0.5f);
    bprintf("v:%2d(%d.%dfps:%d), %d, %d\n", (int)v, fps10 / 10, fps10 % 10, (int)klvwk.frame_count,
            (int)klvwk.total_steps, (int)wiiwk.thread_count);
}
}  // namespace

// The frame-rate bar of debug builds, queued for the next frame in layer 4,120 at the debug text
// origin: the last frame's length, 2 pixels per step unit (64 per 60 Hz frame) on a dark track
// of four frames with a mark at each frame; green within one frame, yellow within two, else red.
void draw_ratebar() {
    const int h = klvwk.scr_h > 0 ? klvwk.scr_h : 456;
    const int scale = 48000 / h;
    const int x0 = klvwk.deb_x * scale * 16 / 100, y0 = klvwk.deb_y * scale * 16 / 100;
    const int unit = klvwk.units_per_frame > 0 ? klvwk.units_per_frame : 32;
    const int step = (int)(klvwk.frames_raw_f * 32.0f + 0.5f);
    auto bar = [&](int x, int w, u32 col) {
        PRIM_SPR s;
        std::memset(&s, 0, sizeof s);
        s.col = col;
        s.attr = 0x60;
        s.tex = -1;
        s.layer = 4120;
        s.pos[0][0] = (s16)(x0 + x * 16);
        s.pos[0][1] = (s16)y0;
        s.pos[1][0] = (s16)(w * 16);
        s.pos[1][1] = (s16)(KLV_RATEBAR_H * 16);
        klvSetSprt(&s);
    };
    const int track = 4 * 64;
    const int len = std::min(track, std::max(0, step * 2));
    const u32 col = step <= unit ? 0x8000FF00u : step <= 2 * unit ? 0x80FFFF00u : 0x80FF0000u;
    // A layer draws its last-queued packet first: marks, then the bar, then the track beneath.
    for (int f = 1; f < 4; f++) bar(f * 64 - 1, 1, 0x80FFFFFFu);
    if (len > 0) bar(0, len, col);
    bar(0, track, 0x40000000u);
}

// ---- start-up ------------------------------------------------------------------------------------
void klvInit1() {
    klvwk.flag |= 0x2 | 0x4 | 0x8 | KLV_FLAG_OUTLINE;
    if (!klvIsReleaseBuild()) print_banner();
    init1_buffers();
    init1_defaults();
    klvPadInit();
    klvRndInit(klvGetTimeMSec());
    call_hook(klvAppHooks.appInit1);
}

void klvInit2() {
    call_hook(klvAppHooks.appInit2);
    klvResetOT();
}

u32 klvGetTimeMSec() { return (u32)(OSGetTick() * (u32)(OS_TIMER_CLOCK / 1000)); }

int klvStartUp() {
    std::memset(&klvwk, 0, sizeof klvwk);
    std::memset(&klvsys, 0, sizeof klvsys);
    std::memset((void*)&wiiwk, 0, sizeof wiiwk);
    while (SCCheckStatus() == SC_STATUS_BUSY) OSYieldThread();
    OSSetPowerCallback(power_cb_func);
    OSSetResetCallback(reset_cb_func);
    if (!klvInitMem()) return 0;
    klvInit1();
    if (!klvInitGrp()) return 0;
    wiiInitMutex();
    Flash_Init();
    WPFlash_Init();
    VISetPostRetraceCallback(vint_cb);
    wiiwk.retrace = 0;
    wiiwk.tvout = 1;
    wiiConInit();
    klvInit2();
    klvPadInput();
    vsync_prev_tick = OSGetTick();
    return 1;
}

namespace {
OSThread* frame_thread;  // the thread of the frame loop, once it runs
}  // namespace

bool klvOnFrameThread() { return frame_thread != nullptr && OSGetCurrentThread() == frame_thread; }

void klvDiscWaitFrame() {
    // Only the disc-error layers are drawn; they are emptied for this frame and then given back.
    constexpr int kFirst = 4126, kEnd = 4128;
    OT_LAYER saved[kEnd - kFirst] = {};
    for (int i = kFirst; i < kEnd && klvsys.ot; i++) saved[i - kFirst] = klvsys.ot[i], klvsys.ot[i] = OT_LAYER{0, 0};
    klvBeforeRender();
    if (s8 shown = klvDiscCheck()) queue_disc_picture(shown);
    render_ot(kFirst, kEnd);
    klvDoneRender();
    klvSwapBuffers();
    for (int i = kFirst; i < kEnd && klvsys.ot; i++) klvsys.ot[i] = saved[i - kFirst], klvMarkOTLayer(i);
    wiiResetChk();
}

void klvFrame() {
    frame_thread = OSGetCurrentThread();
    klvsys.time_logic_end_prev = klvsys.time_logic_end;
    klvsys.time_frame = OSGetTime();
    klvLoop1();
    Flash_Exec();
    WPFlash_Exec();
    wiiSndUpdate();
    wiiResetChk();
    klvLoop3();
    calc_vsync_cnted();
    if (!klvIsReleaseBuild() && (klvwk.flag & 0x8) && !(klvwk.flag & 0x10)) {
        auto us = [](OSTime t) { return (long long)OSTicksToMicroseconds(t * 1000); };
        long long c = us(klvsys.time_logic_end - klvsys.time_logic);
        long long r = us(klvsys.time_scn_end - klvsys.time_scn);
        long long g = us(klvsys.time_draw_end - klvsys.time_draw);
        long long a = us(klvsys.time_draw_end - klvsys.time_frame);
        cprintf("C:%5lld.%03lldus R:%5lld.%03lldus G:%5lld.%03lldus <ALL=%5lld.%03lld>\n", c / 1000, c % 1000,
                r / 1000, r % 1000, g / 1000, g % 1000, a / 1000, a % 1000);
    }
}

// ---- the frame ---------------------------------------------------------------------------------
void klvLoop1() {
    klvwk.frame_count += 1;
    klvwk.total_steps += klvwk.frame_step;
    if (klvDebugBuild() && (klvwk.flag & KLV_FLAG_DEBTEXT)) print_rate_line();
    klvsys.time_logic = OSGetTime();
    klvPadInput();
    if (klvwk.pause_a == 0 && klvwk.pause_b == 0) {
        call_hook(klvAppHooks.appLoop1);
        call_hook(klvAppHooks.appLoop2);
    }
    klvsys.time_logic_end = OSGetTime();
}

void klvLoop3() {
    klvCalNormal(klvwk.light_dir);
    nw4r::g3d::G3dReset();
    klvSceneFrameBegin();
    if (!disc_err_showing()) {
        call_hook(klvAppHooks.appLoop3);
        if (klvsys.scn_root) read_camera();
    }
    if (!disc_err_showing() && klvsys.scn_root) update_scene();

    klvsys.time_draw = OSGetTime();
    klvBeforeRender();
    if (!disc_err_showing()) {
        render_ot(0, 32);
        if (klvsys.scn_root && !(klvwk.flag & KLV_FLAG_NO_SCENE_DRAW)) draw_scene();
        GXSetAlphaUpdate(GX_FALSE);
        if (!(klvwk.flag & (KLV_FLAG_NO_EFF_DRAW1 | KLV_FLAG_NO_EFF_DRAW2))) effDraw();
        call_hook(klvwk.post_eff_hook);
    }
    render_ot(32, 4126);
    if (s8 shown = klvDiscCheck()) {
        if (!(klvwk.pause_a & 0x4)) queue_disc_picture(shown);
        Movie_Pause();
    }
    if (!(wiiwk.reset_req & 0x1B)) HBMenu_Draw();
    render_ot(4126, 4128);
    u32 cc = (klvwk.pause_a & 0x4) ? 0 : klvwk.clear_col;
    GXSetCopyClear(GXColor{(u8)(cc >> 16), (u8)(cc >> 8), (u8)cc, 0}, 0xFFFFFF);
    klvDoneRender();
    klvsys.time_draw_end = OSGetTime();
    wiiResetGP();
    klvSwapBuffers();
    klvResetOT();
    klvsys.rs_light_mask = 0;
    if (klvDebugBuild() && (klvwk.flag & KLV_FLAG_RATEBAR) && !(klvwk.flag & KLV_FLAG_NO_RATEBAR)) draw_ratebar();
}

s8 klvDiscCheck() {
    s32 st = DVDGetDriveStatus();
    s8 code = 0;
    switch (st) {
    case DVD_STATE_FATAL_ERROR:
    case DVD_STATE_NO_DISK: code = 4; break;
    case DVD_STATE_WRONG_DISK: code = 6; break;
    case DVD_STATE_RETRY: code = 11; break;
    default: break;
    }
    if (code) {
        klvwk.disc_err = code;
        return code;
    }
    // Shown this frame with the code it had (its own picture, even when the code is cleared
    // now); cleared once nothing streams from the disc, or once the disc is identified again.
    s8 shown = klvwk.disc_err;
    if (!shown) return 0;
    bool streaming = Movie_IsPlay() || klvBgmPlayChk(0) || klvBgmPlayChk(1);
    if (!streaming || DVDIsDiskIdentified() == 1) klvwk.disc_err = 0;
    return shown;
}

// ---- frame step --------------------------------------------------------------------------------
void klvSetFrameStep(u32 elapsedUs) {
    KLVWK& w = klvwk;
    u32 s = elapsedUs / 515;
    u32 cap = 4u * (u32)w.units_per_frame;
    if (s > cap) s = cap;
    if (w.flag & KLV_FLAG_FIXED_STEP) s = 2u * (u32)w.units_per_frame;
    s32 m = w.speed;
    vcnted = (s32)s * m;
    w.frame_step = vcnted / 128;
    w.frame_step_f = (f32)vcnted / 128.0f;
    w.frames_f = (f32)vcnted / 4096.0f;
    w.frames_raw_f = (f32)s / 32.0f;
}

void calc_vsync_cnted() {
    OSTick t = OSGetTick();
    u32 e = (u32)(((u64)(u32)(t - vsync_prev_tick) * 8u) / (u64)(OS_TIMER_CLOCK / 125000));
    klvSetFrameStep(e);
    vsync_prev_tick = t;
}

void klvMchgCleanup() {
    klvSetSprtMend();
    // The load cache keeps no overrun count of its own: nothing to clear there.
    for (int i = 0; i < KLV_PAD_WII_MAX; i++) klvwk.pad[i].no_dpad_stick = 0;
    for (int ch = 0; ch < 4; ch++) klvVceStop(ch);
    // effects unpaused and shown by both switches: a match hides the library's drawing with the
    // second while it draws them itself, and the programs after it show theirs again
    klvEffPause(false);
    klvEffDisp(true);
    klvEffDisp2(true);
}
