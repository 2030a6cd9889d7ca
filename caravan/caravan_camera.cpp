// The caravan map's camera and the steps that open a map: the fade-in wait, the start shots with
// their cross-fades, the start banner, the tips, the glide to a target and the bird's-eye view.
#include <cmath>
#include <cstdio>
#include <new>

#include "app/appli.h"
#include "app/debug.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

using namespace nw4r::g3d;

namespace {

// Moves the shared camera in klvwk, either by playing scene animations or by changing its target
// and distance and then calling klvCamCalCam. Each task's exec phase pops the task once its own
// condition holds; the end phase, where a task has one, restores or records state in the caravan
// work. Panning keeps its speed, direction and velocity there between frames: ctrl_map_camera
// updates them, and set_camera_trg adds them to the target and pulls it back at the rectangle's
// edge. Leaving the bird's-eye view pushes Task_AdjustCamera, which reads req_trg and req_dist.
constexpr f32 kPi = float(M_PI);

Caravan_WORK* wk() { return gpCaravan_Work; }

// Seconds of the cross-fade between shots.
f32 fade_seconds() { return f32(wk()->cam_param[13]) / 1000.0f; }

// The step stored is one more than the shot's index, so it is also the index of the next shot, and
// step - 1 is the one playing. The hold is in units of 1920 per second: a cam_param[12] of 2000
// gives 3840.
void start_shot(int i) {
    Caravan_WORK* w = wk();
    AnmScnRes* a = w->scn_anm[i];
    if (a != nullptr) a->SetFrame(0.0f);
    app_wk.scn_anm = a;
    app_wk.flag = (app_wk.flag | APPF_MAP_SCNANM) & ~APPF_MAP_SCNANM_SET;
    w->step_timer = 1920.0f * (f32(w->cam_param[12]) / 1000.0f);
    w->step = u8(i + 1);
}

// The range check lets callers pass step - 1 without testing it first.
void freeze_shot(int i) {
    if (i >= 0 && i < 4 && wk()->scn_anm[i] != nullptr) wk()->scn_anm[i]->SetUpdateRate(0.0f);
}

// Only begins the fade. Task_StartCamera sees fade_pending on its next exec and changes the shot
// or pops there.
void cross_fade() {
    CrossFade_InitWork(fade_seconds());
    wk()->fade_pending = 1;
}

// The point (x, y) in the camera-aligned frame of a kind's rectangle, around the map origin.
void to_frame(f32 x, f32 y, f32 yaw, f32* u, f32* v) {
    const Caravan_WORK* w = wk();
    const f32 dx = x - w->anchor[0], dy = y - w->anchor[1];
    *u = dx * std::cos(yaw) - dy * std::sin(yaw);
    *v = dx * std::sin(yaw) + dy * std::cos(yaw);
}
// The inverse of to_frame: it turns by minus the yaw and then adds the anchor back, so both need
// the same yaw for a point to survive the round trip.
void from_frame(f32 u, f32 v, f32 yaw, f32& x, f32& y) {
    const Caravan_WORK* w = wk();
    x = u * std::cos(-yaw) - v * std::sin(-yaw) + w->anchor[0];
    y = u * std::sin(-yaw) + v * std::cos(-yaw) + w->anchor[1];
}
const s32* rect(int kind) { return kind == 0 ? wk()->limit : wk()->limit2; }  // left, top, right, bottom

}  // namespace

// A hard clamp, without the pan velocity or the soft pull of set_camera_trg. The rectangle's top
// is its larger v, so v is held between r[3] and r[1].
void reset_camera_trg(f32& x, f32& y, f32 yaw, int kind) {
    const s32* r = rect(kind);
    f32 u, v;
    to_frame(x, y, yaw, &u, &v);
    u = std::fmin(std::fmax(u, f32(r[0])), f32(r[2]));
    v = std::fmin(std::fmax(v, f32(r[3])), f32(r[1]));
    from_frame(u, v, yaw, x, y);
}

// Adds the pan velocity and lets the target pass the edge, then moves it by a share of the
// overshoot. The result tells whether the panned point was outside before that correction, not
// whether it still is.
int set_camera_trg(f32& x, f32& y, f32 yaw, f32 angle, f32 strength, int kind) {
    Caravan_WORK* w = wk();
    const s32* r = rect(kind);
    f32 u, v;
    to_frame(x, y, yaw, &u, &v);
    u += w->pan_vel[0];
    v += w->pan_vel[1];
    // The overshoot is signed towards the inside: with a right edge of 10 and u at 10.8, ou is
    // -0.8. Inside the rectangle both are zero and the correction below vanishes.
    const f32 ou = u < r[0] ? r[0] - u : u > r[2] ? r[2] - u : 0.0f;
    const f32 ov = v < r[3] ? r[3] - v : v > r[1] ? r[1] - v : 0.0f;
    const f32 k = kind == 0 ? 2.0f : 4.0f;
    const f32 a = klvCalRegularAng(angle + std::atan2(ov, ou));
    u += std::fabs(ou) / k * strength * std::cos(a);
    v += std::fabs(ov) / k * strength * std::sin(a);
    from_frame(u, v, yaw, x, y);
    return ou != 0.0f || ov != 0.0f ? 1 : 0;
}

// Pans by one frame and returns 1 only if the target really moved. The pan state is updated even
// when 0 is returned, so a call is needed on each frame for the speed to build up or die away.
int ctrl_map_camera(int kind, bool held) {
    Caravan_WORK* w = wk();
    const f32 acc = kind == 0 ? 0.05f : 0.075f, top = kind == 0 ? 0.37f : 0.5f, damp = kind == 0 ? 0.75f : 0.65f;
    const bool world = kind == 0 && w->limit_world;
    const f32 yaw = world ? 0.0f : klvwk.cam_yaw;
    const f32 offset = world ? klvCalRegularAng(klvwk.cam_yaw - kPi / 2) : 0.0f;
    // The stick's angle (right 0, up a quarter turn) is the screen's; the pan runs in the frame
    // the target is taken into, which comes back to the world turned by minus the yaw. Screen
    // right is the yaw less a quarter turn in the world, so the stick turns by twice the yaw less
    // a quarter turn to get there (in the world frame by the yaw less a quarter turn).
    const f32 stick = world ? offset : klvCalRegularAng(2.0f * klvwk.cam_yaw - kPi / 2);
    // Holding adds a fixed step up to the top speed, for kind 1 from 0 to 0.5 in seven frames.
    // Releasing shrinks the speed but keeps pan_dir, so the camera coasts on in the last
    // direction.
    if (held) {
        w->pan_speed = std::fmin(w->pan_speed + acc, top);
        w->pan_dir = klvCalRegularAng(caravan_main_pad()->l_ang + stick);
    } else {
        w->pan_speed *= damp;
    }
    w->pan_vel[0] = w->pan_speed * std::cos(w->pan_dir);
    w->pan_vel[1] = w->pan_speed * std::sin(w->pan_dir);
    f32 x = klvwk.cam_trg[0], y = klvwk.cam_trg[1];
    // For the turned frame the added half turn and the negative strength cancel out, which leaves
    // a pull inwards. With kind 1 that is 0.5 / 4, an eighth of the overshoot: 0.8 outside is
    // drawn back by 0.1.
    set_camera_trg(x, y, yaw, world ? offset : offset + kPi, -top, kind);
    const f32 trg[2] = {klvwk.cam_trg[0], klvwk.cam_trg[1]}, moved[2] = {x, y};
    // Moves of 0.01 or less are dropped, which gives the coast an end: from a speed of 0.5, the
    // tenth released frame falls below it.
    if (klvCalLen2d(moved, trg) <= 0.01f) return 0;
    klvwk.cam_trg[0] = x;
    klvwk.cam_trg[1] = y;
    rollover_chk();
    klvCamCalCam();
    return 1;
}

// Installed as app_wk.loop_hook while the start shots run; Task_StartCamera replaces it with
// play_marker_cb at its end.
void start_camera_cb() {
    Caravan_WORK* w = wk();
    ScnRoot* root = klvGetScnRoot();
    if (root == nullptr || w == nullptr) return;
    Camera cam = root->GetCamera(0);
    CameraSetPerspective();
    Mtx m;
    cam.GetCameraMtx(m);
    // the shots are authored around the map origin: move them to the map's place
    Mtx t;
    // The translation is the right-hand factor, so it acts on scene points before the camera
    // matrix does. The map's second coordinate goes to the scene's x and its first to z, with no
    // change in height.
    PSMTXTrans(t, -w->bg_anchor[1], 0.0f, -w->bg_anchor[0]);
    PSMTXConcat(m, t, m);
    cam.SetCameraMtxDirectly(m);
}

void Task_WaitFadeIn(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        // The request is consumed here, and a track equal to the current one is left playing
        // instead of being started again.
        if (w->bgm_req != 0) {
            if (w->bgm_req != w->bgm_cur) SNDBgmPlayCaravan(w->bgm_req);
            w->bgm_cur = w->bgm_req;
            w->bgm_req = 0;
        }
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // With the start wait flag set the task does not wait for the textures or the fade.
    if (w->flag & CARAVAN_FLAG_START_WAIT) {
        w->task->Pop(false);
        return;
    }
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded() && (app_wk.fade_mode & ~0x22) == 0) w->task->Pop(false);
}

// Shots 0 to 2 last for the timer, shot 3 until its animation reaches scn_anm_frames. After each
// one a cross-fade is begun, and the next exec starts the shot numbered by step, or pops when step
// is already 4.
void Task_StartCamera(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        start_shot(0);
        w->fade_pending = 0;
        app_wk.loop_hook = start_camera_cb;
        disp_all_object(false);
        break;
    case TASK_PHASE_EXEC:
        if (w->fade_pending) {
            if (w->step >= 4) w->task->Pop(false);
            else start_shot(w->step);
            w->fade_pending = 0;
        } else if (IsButtonPushed_Cancel(0)) {
            // Cancel freezes the running shot and sets step to 4, so the pending fade leads
            // straight to the pop instead of to another shot.
            freeze_shot(w->step - 1);
            cross_fade();
            w->step = 4;
        } else if (w->step >= 4) {
            AnmScnRes* a = w->scn_anm[3];
            if (a == nullptr || a->GetFrame() >= f32(w->scn_anm_frames)) {
                freeze_shot(3);
                cross_fade();
            }
        } else {
            // the hold counts whole frames of 32 units, whatever the frame rate
            w->step_timer -= 32.0f;
            // The test is for below zero: a hold of 3840 units reaches 0 after 120 frames and
            // fades on the 121st.
            if (w->step_timer < 0.0f) cross_fade();
        }
        break;
    case TASK_PHASE_END:
        // The end phase has to undo the whole takeover: objects shown again, the scene animation
        // removed, the hook replaced and the camera matrix recalculated from klvwk.
        disp_all_object(true);
        if (ScnRoot* root = klvGetScnRoot()) root->RemoveAnmScn();
        app_wk.scn_anm = nullptr;
        app_wk.loop_hook = play_marker_cb;
        klvCalCamMat();
        break;
    default: break;
    }
}

void Task_StartCameraWait(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_EXEC && !CrossFade_IsFade()) w->task->Pop(false);
    if (phase == TASK_PHASE_END) {
        // Maps are numbered from 1, hence the index map - 1. The start counts as seen only once
        // the closing cross-fade is over.
        caravan_sv().map_flags[w->map - 1] = u32(caravan_sv().map_flags[w->map - 1]) | CARAVAN_MAP_START_SEEN;
        w->flag &= ~CARAVAN_FLAG_START_WAIT;
    }
}

void Task_StartSprite(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        w->ui_request |= 0x1;
        w->flag |= CARAVAN_FLAG_UI;
        if (w->clr_anm[2] != nullptr) {
            caravan_bg_colour(2, 2.0f);
            w->clr_state = 2;
        }
        SNDSePlay(260, 128, 128);
        break;
    case TASK_PHASE_EXEC:
        // Only bit 0x1 is requested above, but the task stays as long as either 0x1 or 0x2 is set.
        if (!(w->ui_request & 0x3)) w->task->Pop(false);
        break;
    case TASK_PHASE_END:
        w->ui_request |= 0x4;
        w->flag |= CARAVAN_FLAG_UI;
        play_marker_effect();
        if (w->player != nullptr) disp_target_route(w->player->crv_cell[0], w->player->crv_cell[1]);
        if (w->clr_anm[1] != nullptr) {
            caravan_bg_colour(1, 2.0f);
            w->clr_state = 1;
        }
        break;
    default: break;
    }
}

// roll_cell holds x then y, while marker is indexed by row first; -1 means no cell is under the
// pointer. The two flags are cleared even then.
void caravan_rollover_end() {
    Caravan_WORK* w = wk();
    if (w->roll_cell[0] >= 0 && w->roll_cell[1] >= 0) {
        w->marker[w->roll_cell[1]][w->roll_cell[0]].roll &= ~1u;
        if (w->spr[CARAVAN_SPR_MAIN] != nullptr) w->spr[CARAVAN_SPR_MAIN]->EndSsa(9);
        w->roll_cell[0] = w->roll_cell[1] = -1;
        InfoBar_setString(0, -1, -1);
    }
    w->flag &= ~(CARAVAN_FLAG_ROLLOVER | CARAVAN_FLAG_MENU);
}

void Task_CaravanTips(int phase, void* work) {
    Caravan_WORK* w = wk();
    cPopup* p = static_cast<cPopup*>(w->popup);
    switch (phase) {
    case TASK_PHASE_START: {
        gwork_push();
        void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(6), 16);
        if (mem == nullptr) app_err_prt("caravan tips gwork_alloc error\n");
        p = new (mem) cPopup();
        p->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), 6, 3869);
        // Each row is a button message, passed through caravan_pad_help, then the text and an
        // optional ending, where 0 means none. The five rows and the choice make up the six items
        // reserved above.
        static const int kLines[5][3] = {{4811, 4812, 0}, {4813, 4814, 0}, {4815, 4816, 4819}, {4815, 4817, 4820}, {4815, 4818, 4821}};
        for (int i = 0; i < 5; i++) {
            char text[POPUP_TEXT_SIZE];
            // the first words name the button, for user 0's controller
            std::snprintf(text, sizeof text, "%s%s%s", MESSGet(1, caravan_pad_help(kLines[i][0])), MESSGet(1, kLines[i][1]),
                          kLines[i][2] ? MESSGet(1, kLines[i][2]) : "");
            p->add_item(i, text, 0);
        }
        p->add_item(5, 2528, POPUP_CHOICE);
        p->open(0, 0x90);
        w->popup = p;
        w->flag |= CARAVAN_FLAG_POPUP;
        caravan_rollover_end();
        SNDSePlay(277, 128, 128);
        caravan_set_help(2530);
        break;
    }
    case TASK_PHASE_EXEC:
        if (p != nullptr && p->exec(0) != 0) w->task->Pop(false);
        break;
    case TASK_PHASE_END:
        // The pointer is cleared before gwork_pop, because the popup lives in the block taken
        // after gwork_push.
        w->popup = nullptr;
        w->flag &= ~CARAVAN_FLAG_POPUP;
        gwork_pop();
        w->tips = 0;
        // A non-null work pointer asks for the help bar to be hidden rather than set back to the
        // map's help.
        if (work == nullptr) caravan_set_help(caravan_map_help(false));
        else HelpBar_Hide();
        break;
    default: break;
    }
}

void Task_AdjustCamera(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_END) {
        // A req_dist of 0 means the distance is left alone, so it is reset here to keep a later
        // glide from inheriting this one's.
        w->req_dist = 0.0f;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // a fixed share of the way each frame, not scaled by the frame rate
    klvwk.cam_trg[0] += 0.2f * (w->req_trg[0] - klvwk.cam_trg[0]);
    klvwk.cam_trg[1] += 0.2f * (w->req_trg[1] - klvwk.cam_trg[1]);
    const f32 d = klvCalLen2d(klvwk.cam_trg, w->req_trg);
    f32 e = 0.0f;
    if (w->req_dist > 0.0f) {
        klvwk.cam_dist += 0.2f * (w->req_dist - klvwk.cam_dist);
        e = std::fabs(w->req_dist - klvwk.cam_dist);
    }
    // A fixed share never quite arrives, so the rest is snapped once it is under 0.01. A target
    // 1.0 away takes 21 frames, as 0.8 to the 21st power is about 0.009.
    if (d < 0.01f && e < 0.01f) {
        klvwk.cam_trg[0] = w->req_trg[0];
        klvwk.cam_trg[1] = w->req_trg[1];
        if (w->req_dist > 0.0f) klvwk.cam_dist = w->req_dist;
        w->task->Pop(false);
    }
    klvCamCalCam();
}

void Task_BirdViewCamera(int phase, void*) {
    Caravan_WORK* w = wk();
    switch (phase) {
    case TASK_PHASE_START:
        w->ui_request |= 0x200000;
        w->flag |= CARAVAN_FLAG_BIRD_VIEW;
        // Clears any coast left from earlier panning, which would otherwise move the view on the
        // first frame.
        w->pan_speed = w->pan_dir = 0.0f;
        w->pan_vel[0] = w->pan_vel[1] = 0.0f;
        break;
    case TASK_PHASE_EXEC: {
        const KLV_PAD* pad = caravan_main_pad();
        const bool held = ((pad->held | pad->stick_held) & 0xF00) != 0;
        // While the view still moves, coasting included, the buttons that leave it are not looked
        // at.
        if (ctrl_map_camera(1, held) == 1) break;
        if (IsButtonPushed_Status(0) || IsButtonPushed_Cancel(0)) {
            w->task->Pop(true);
            w->task->Push(Task_AdjustCamera, nullptr);
            // Without a player req_trg keeps its earlier value. The distance is the same one
            // caravan_map_camera uses.
            if (w->player != nullptr) {
                w->req_trg[0] = w->player->pos[0];
                w->req_trg[1] = w->player->pos[1];
            }
            w->req_dist = f32(w->cam_param[0]) / 100.0f;
            SNDSeSysCANCEL(-1);
        }
        break;
    }
    case TASK_PHASE_END:
        w->ui_request |= 0x800000;
        MenuCsrPointer_Recover(0);
        caravan_set_help(caravan_map_help(false));
        if (w->clr_anm[1] != nullptr) {
            caravan_bg_colour(1, 1.0f);
            w->clr_state = 1;
        }
        w->flag &= ~CARAVAN_FLAG_BIRD_VIEW;
        break;
    default: break;
    }
}
