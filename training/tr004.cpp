// Mini-game 4, the drag sprint: a race over 100 units dragging a weight on a rope. Presses build
// running power and cost stamina; full power held long enough gives a dash; pressing in the short
// window before the go gives a start dash, pressing before it a false start.
#include "training/tr004.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/data.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr_node.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

constexpr int kStage = 31;
// Rope models are numbered upward from kRopeFirst, one per participant. 4042 is already a belt, so
// the range has room for four ropes, 4038 to 4041.
constexpr int kRopeFirst = 4038, kMarker = 4029;
// belts by the player definition's body type (0-5)
constexpr s16 kBelt[6] = {4046, 4043, 4042, 4045, 4047, 4044};
constexpr int kEffects = 4;
constexpr f32 kPi = 3.14159265f;
// The race runs along +Y, from kStartY to kGoalY. A runner who has finished carries on to
// kRunOutY. kMidX is the centre of the lanes and of the camera view.
constexpr f32 kStartY = -50.0f, kGoalY = 50.0f, kRunOutY = 70.0f, kMidX = 10.0f;
constexpr int kAnmReady = 4, kAnmRun = 5, kAnmSpectator = 6;
// Two button bits, and a press of either one counts as a running press.
constexpr u32 kBtnRun = 0x30;

}  // namespace

MAPCLS_MINIGAME_004* mprg_tr004;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_004::construct(int limit) {
    const int n = tkConstructStart(393246, limit, &spectators);
    tkConstructChrs(393246, n, spectators);
    klvMcbOpen(393247);
    for (int k = 0; k < n; k++) MDLRegist(kRopeFirst + k);
    // All six belts are registered, whoever takes part, because toploop picks one only later from
    // each player definition's body type.
    for (s16 b : kBelt) MDLRegist(b);
    MDLRegist(kMarker);
    tkConstructStage(kEffects, 262175, kStage);
    ShadowOffset = 0.0f;
    race_tm = 0;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

void MAPCLS_MINIGAME_004::toploop() {
    const int n = ply_num;
    // 1. the stage and the ropes
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    // Tells restore_light that saved values exist; without it only the light flag is cleared.
    lit = 1;
    for (int k = 0; k < n; k++) {
        TR004_PLY& p = ply[k];
        p.rope = pw_aloc(nullptr, s16(kRopeFirst + k), 1);
        if (p.rope == nullptr) continue;
        p.rope->flag |= PW_NOCOLLI;
        pw_set_pos(p.rope, kMidX, kStartY, 0.5f);
        p.rope->dir = 0.0f;
    }
    // One callback moves every rope, so it hangs on the first rope alone. The game object travels
    // as the integer argument and is cast back in rope_pw_cb.
    if (ply[0].rope != nullptr) {
        ply[0].rope->proc = rope_pw_cb;
        ply[0].rope->proc_arg = reinterpret_cast<uintptr_t>(this);
    }
    // 2. the runners with their belts
    for (int k = 0; k < n; k++) {
        TR004_PLY& p = ply[k];
        PLAYER_DEF* def = tkGetPlyDef(k);
        p.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
        // P(726) is also the cap that recovery stops at, so a runner begins with full stamina.
        p.stamina = P(726);
        if (p.pw == nullptr) continue;
        p.pw->flag |= PW_NOCOLLI;
        // A body type outside 0 to 5 falls back to the first belt instead of indexing past the
        // table.
        const int bt = def->body_type.get();
        p.belt = trBeltAttach(p.pw, kBelt[bt >= 0 && bt < 6 ? bt : 0], &p.attach);
        // Lanes lie 1.3 apart and are centred on kMidX for four runners: x = 11.95, 10.65, 9.35
        // and 8.05.
        pw_set_pos(p.pw, 11.95f - 1.3f * f32(k), kStartY, 0.0f);
        p.pw->dir = kPi / 2;
        tkSetGndFit(p.pw);
        trShadowSize(p.pw, 100);
        pw_ini_anm(p.pw, kAnmReady, 0);
    }
    // 3. spectators along both sides of the course
    for (int j = 0; j < spectators; j++) {
        PLAYER_DEF* def = tkGetGalleryDef(j);
        crowd[j] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[j] == nullptr) continue;
        crowd[j]->flag |= PW_NOCOLLI;
        const bool even = j % 2 == 0;
        // Spectators alternate between the sides, 10 units further along each time: the first at
        // (6, 2.5), the second at (14, 12.5). The directions below turn both sides towards the
        // course.
        pw_set_pos(crowd[j], even ? 6.0f : 14.0f, 2.5f + 10.0f * f32(j), 0.0f);
        crowd[j]->dir = even ? 0.0f : kPi;
        tkSetGndFit(crowd[j]);
        trShadowSize(crowd[j], 100);
        pw_ini_anm(crowd[j], kAnmSpectator, 0);
    }
    // 4. the start and finish markers
    for (int m = 0; m < 4; m++) {
        // Markers 0 and 1 stand at the start, 2 and 3 at the finish, with the even ones on the
        // low-x side.
        marker[m] = pw_aloc(nullptr, kMarker, 1);
        if (marker[m] == nullptr) continue;
        marker[m]->flag |= PW_NOCOLLI;
        pw_set_pos(marker[m], m % 2 == 0 ? 6.0f : 13.0f, m < 2 ? kStartY : kGoalY, 0.0f);
    }
    // 5. the camera and the light
    cal_cam_trg(trg);
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    tkLoopTop();
    state = 0;
    app_wk.flag |= APPF_HOME_OK | APPF_CHR_LIGHT;
    trOutlineFromParam(&saved_outline);
}

void MAPCLS_MINIGAME_004::restore_light() {
    app_wk.flag &= ~APPF_CHR_LIGHT;
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
    klvwk.outline_col[0] = saved_outline;
}

// ---- Per frame ----

void MAPCLS_MINIGAME_004::loop1() {
    // Nothing below advances in these conditions, so the race clock, the start window and the dash
    // timers all stand still together.
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    // The flow goes first, so runners act on this frame's state and clock. The camera target comes
    // after they have moved, or it would trail them by a frame.
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    tkGalleryCtrl(crowd, spectators, kAnmSpectator);
    cal_cam_trg(trg);
    tkCamExec(trg, 0);
    if (state == 9) tkResultExe();
}

bool MAPCLS_MINIGAME_004::all_finished() const {
    for (int k = 0; k < ply_num; k++)
        if (ply[k].finish == 0) return false;
    // With no participants the answer is false, so state 6 would not end on an empty field.
    return ply_num > 0;
}

// States 2 and 3 play the opening, 4 is the count-down, 5 the start window, 6 the race, 7 and 8
// the finish display, and 9 the results. chr_ctrl and com_press compare these numbers directly, so
// renumbering a state means changing them too.
void MAPCLS_MINIGAME_004::game_ctrl() {
    const s32 step = s32(klvwk.frame_step);
    switch (state) {
    case 0:
    case 1: tkFlowCommon(&state); break;
    case 2:
        tkOpeningStart();
        trSe(36);
        state = 3;
        break;
    case 3:
        if (tkOpeningExec()) break;
        // Timers count in frame_step units, hence the factor 32. The score code divides by 192 to
        // get tenths, so 1920 units make one second.
        state_tm = P(731) * 32;
        ssa_tr.start(15, 0);
        beep = 1, beep_tm = 0;
        state = 4;
        break;
    case 4:
        state_tm -= step;
        if (state_tm > 0) break;
        state_tm = 0;
        // window_on stays set once the window has opened. start_marks tells "not yet open" from
        // "already over" by reading it together with window_tm.
        window_on = 1;
        window_tm = P(732) * 32;
        state = 5;
        break;
    case 5:
        // The window may run out before animation 15 does. The state changes only when the
        // animation ends, so runners can spend some frames here with window_tm at 0.
        window_tm = window_tm > step ? window_tm - step : 0;
        if (ssa_tr.running(15)) break;
        disp_tm = 1920;
        state = 6;
        break;
    case 6:
        pmenu_enable(1);
        disp_tm = disp_tm > step ? disp_tm - step : 0;
        // This check sees the finishes of the previous frame, since the runners move after
        // game_ctrl. The clock has then already been advanced when chr_ctrl stores a finish time.
        if (all_finished()) state = 7;
        else race_tm += step;
        break;
    case 7:
        pmenu_enable(0);
        trSe(39);
        tkTelopFinish();
        tkClearBgm();
        state = 8;
        break;
    case 8:
        if (IsTelopRun()) break;
        set_score();
        tkResultCam(kMidX, kGoalY);
        tkClearGage();
        state = 9;
        break;
    default: break;
    }
    // the count-down beeps
    if (beep >= 1 && beep <= 4) {
        beep_tm += step;
        // beep_tm is not reset between beeps, so P(751) to P(754) are all measured from the start
        // of the count-down and have to rise. Three beeps use sound 37; the fourth uses 36 and
        // switches the sequence off.
        if (beep < 4 && beep_tm > P(750 + beep) * 32) {
            beep++;
            trSe(37);
        } else if (beep == 4 && beep_tm > P(754) * 32) {
            beep = 0;
            trSe(36);
        }
    }
}

// Step 1's start marks and the computer's start decision.
void MAPCLS_MINIGAME_004::start_marks(int k) {
    TR004_PLY& p = ply[k];
    const s32 M = full();
    // Drawn once per computer: 0 is undecided, 1 will try the start dash, 255 will not.
    if (com_flag[k] && p.com_start == 0) p.com_start = klvRndi(0, 100) < P(736 + level()) ? 1 : 255;
    if (!window_on) {
        if (p.power > M / 10) p.start_mark = MARK_FALSE;
    } else if (window_tm > 0) {
        // Any power left counts here, so an earlier press that stayed within a tenth of full also
        // earns the mark.
        if (p.power > 0 && p.start_mark == MARK_NONE) p.start_mark = MARK_DASH;
    } else if (p.start_mark == MARK_DASH && p.power < M / 10) {
        // After the window the mark must be kept alive: it is lost once power decays below a tenth
        // of full before the race begins.
        p.start_mark = MARK_NONE;
    }
    // Refilled every frame, so presses before the race cost nothing in the end.
    p.stamina = P(726);
}

// Step 2: whether a computer presses in this frame.
bool MAPCLS_MINIGAME_004::com_press(int k) {
    TR004_PLY& p = ply[k];
    if (state < 4) return false;
    if (p.com_start == 1 && state < 6) {
        // a start dash: nothing before the window, every chance inside it
        return window_on && window_tm > 0;
    }
    const s32 step = s32(klvwk.frame_step);
    // After a press the computer waits until hold has run out. hold is counted directly in
    // frame_step units, without the factor 32.
    if (p.hold > 0) {
        p.hold = p.hold > step ? p.hold - step : 0;
        return false;
    }
    const int L = level();
    // Separate chances and waits apply below and above this power. The values for each level lie
    // side by side in pairs, such as 738 and 739, so level() has to be 0 or 1 here.
    const bool low = p.power < P(742 + L);
    // The chance is in thousandths per 32 units of step, which keeps the press rate independent of
    // frame length. With a value of 100, a step of 32 gives 100 in 1000 and a step of 64 gives
    // 200.
    if (klvRndi(0, 1000) >= step * P((low ? 738 : 744) + L) / 32) return false;
    p.hold = P((low ? 740 : 746) + L);
    return true;
}

// Step 3: a press (or a running dash) builds power, an exhausted participant's drops.
void MAPCLS_MINIGAME_004::power_ctrl(int k, bool pressed) {
    TR004_PLY& p = ply[k];
    const s32 M = full(), gain = P(749);
    const bool dashing = p.dash_tm > 0;
    bool grow = pressed || dashing;
    // Only an ordinary press costs stamina. During a dash presses are free, and an exhausted
    // runner's press neither costs nor builds anything.
    if (pressed && !dashing) {
        if (p.exhausted) grow = false;
        else p.stamina -= P(727);
    }
    if (grow) {
        p.power += gain;
        // Power may exceed full by one gain. This reserve absorbs the decay between presses;
        // without it, the first frame without a press would drop below full and reset the dash
        // timer in dash_ctrl.
        if (p.power > M + gain) p.power = M + gain;
    } else {
        p.power -= s32(klvwk.frame_step) * P(750) / 32;
        if (p.power < 0) p.power = 0;
    }
    // 7.
    if (p.stamina <= 0) {
        p.stamina = 0;
        if (!p.exhausted && state == 6) trChrVce(k, p.pw, 18);
        // Stays set until stamina is completely refilled, not merely above zero. The voice above
        // therefore plays once per exhaustion.
        p.exhausted = 1;
    }
}

// Step 4: the race's first frame turns the start mark into no power or a dash.
void MAPCLS_MINIGAME_004::race_start(int k) {
    TR004_PLY& p = ply[k];
    if (p.start_mark == MARK_FALSE) {
        p.power = 0, p.dash_tm = 0, p.full_tm = 0;
    } else if (p.start_mark == MARK_DASH) {
        dash_start(k, true);
    }
    // Clearing the mark keeps this from running again on later race frames.
    p.start_mark = MARK_NONE;
}

// The timers are set before the check for a missing character, so the dash itself does not depend
// on the model. from_start marks a dash that dash_ctrl will not charge to stamina.
void MAPCLS_MINIGAME_004::dash_start(int k, bool from_start) {
    TR004_PLY& p = ply[k];
    p.dash_tm = P(734) * 32;
    p.full_tm = 0;
    p.start_dash = from_start ? 1 : 0;
    if (p.pw == nullptr) return;
    // The old aura has to go first, because its handle is overwritten on the next line.
    trEffDestroy(p.aura);
    p.aura = trAuraFull(this, k, p.pw);
    trChrVce(k, p.pw, 17);
    trSe(69);
}

// Step 6: full power held starts a dash; a running dash drains stamina (not a start dash) and ends
// at its time or when the stamina is gone.
void MAPCLS_MINIGAME_004::dash_ctrl(int k) {
    TR004_PLY& p = ply[k];
    const s32 step = s32(klvwk.frame_step), M = full();
    if (p.dash_tm <= 0) {
        // The time must be unbroken: one frame below full sets it back to zero.
        p.full_tm = p.power < M ? 0 : p.full_tm + step;
        if (p.full_tm >= P(748) * 32) dash_start(k, false);
        return;
    }
    if (p.aura != 0 && p.pw != nullptr) {
        f32 at[3];
        tkCalPosFront(p.pw->pos, p.pw->dir, 0.2f, at);
        klvEffSetPos(u32(p.aura), p.pw->dir, at);
    }
    bool over = false;
    if (!p.start_dash) {
        p.stamina -= step * P(728) / 32;
        if (p.stamina <= 0) {
            p.stamina = 0;
            over = true;
        }
    }
    p.dash_tm -= step;
    if (p.dash_tm <= 0 || over) {
        p.dash_tm = 0;
        p.start_dash = 0;
        // The dash leaves between 3 and 7 tenths of full power, for example 300 to 700 if full is
        // 1000, so another dash needs power to be rebuilt first.
        p.power = klvRndi(3 * M / 10, 7 * M / 10);
        trEffDestroy(p.aura);
        p.aura = 0;
    }
}

// Step 5: forward by the power; stamina recovers unless dashing.
void MAPCLS_MINIGAME_004::run_ctrl(int k) {
    TR004_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const s32 step = s32(klvwk.frame_step), M = full();
    const bool dashing = p.dash_tm > 0;
    // Power above full adds no speed; a dash counts as 1.25 times full whatever the power is.
    const f32 b = dashing ? 1.25f * f32(M) : f32(p.power < M ? p.power : M);
    // The constant 0.01 keeps even a runner without power moving, so everyone can reach the
    // finish. If P(735) were 400, full power would give 0.13 units per frame and a dash 0.16.
    p.last_speed = klvwk.frames_f * (0.0003f * f32(P(735)) * b / f32(M) + 0.01f);
    if (pw != nullptr) {
        tkChgAnm(pw, kAnmRun);
        // The animation follows power: for runner 0 it is 96 at none, 144 at half and 192 at full.
        // Adding k keeps the runners from moving in step.
        trAnmSpeed(pw, dashing ? 255 : k + 96 + 96 * p.power / M);
        pw_set_pos(pw, pw->pos[0], pw->pos[1] + p.last_speed, pw->pos[2]);
    }
    if (!dashing) {
        p.stamina += step * P(p.exhausted ? 730 : 729) / 32;
        // This is where exhaustion ends during the race, at full stamina only. The rate above
        // differs while exhausted.
        if (p.stamina >= P(726)) p.stamina = P(726), p.exhausted = 0;
    }
}

// Turns input into movement for one runner: up to state 5 it only builds power and marks the
// start, in state 6 it races until finish is set, and from then on it coasts.
void MAPCLS_MINIGAME_004::chr_ctrl(int k) {
    TR004_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    const s32 step = s32(klvwk.frame_step), M = full();
    // presses count from the count-down on
    bool pressed = false;
    if (state >= 4 && state <= 6 && p.finish == 0) {
        if (com_flag[k]) {
            pressed = com_press(k);
        } else {
            KLV_PAD pad;
            // A negative result from tkPadInput counts as no press, and the pad is then not read.
            pressed = tkPadInput(k, &pad) >= 0 && (pad.pressed & kBtnRun) != 0;
        }
    }
    if (state <= 5) {
        // 1.
        if (pw != nullptr) {
            tkChgAnm(pw, kAnmReady);
            trAnmSpeed(pw, 128 + 6 * k);
        }
        if (state >= 4) power_ctrl(k, pressed);
        // Follows power_ctrl so that a press is judged in its own frame and the stamina it cost is
        // given back.
        start_marks(k);
    } else if (p.finish == 0 && state == 6) {
        // 4.
        if (p.start_mark != MARK_NONE) race_start(k);
        // 3., 6., 5.
        power_ctrl(k, pressed);
        dash_ctrl(k);
        run_ctrl(k);
        // 8.
        tkSetPowGage(k, p.power * 100 / M, p.dash_tm > 0 ? 1 : 0);
        // 9.
        if (pw != nullptr && p.power > 128) {
            p.dust_tm -= step;
            if (p.dust_tm <= 0) {
                // More power means denser dust: the gap is 768 units at half power and 448 at
                // full.
                p.dust_tm = 1088 - 640 * p.power / M;
                f32 back[3];
                tkCalPosFront(pw->pos, pw->dir, -4.6f, back);
                trEffCreate("EFF_Dust01", pw->dir, back, 0.0f);
            }
            // Running voices are left out during a dash, which has its own voice from dash_start.
            if (p.dash_tm <= 0) trChrVceRnd(k, pw, 15, 16, &p.vce_tm);
        }
        if (pw != nullptr && p.exhausted) {
            p.sweat_tm -= step;
            if (p.sweat_tm <= 0) {
                p.sweat_tm = klvRndi(448, 640);
                f32 head[3];
                trNodeWorld(pw, "head", nullptr, head);
                trEffCreate("EFF_Rush01", pw->dir, head, 0.0f);
            }
        }
        // 10.
        if (pw != nullptr && pw->pos[1] >= kGoalY) {
            // finish doubles as the "has finished" flag, with 0 meaning still running, so a time
            // of 0 is stored as 1.
            p.finish = race_tm > 0 ? race_tm : 1;
            if (!first_done) {
                first_done = 1;
                trChrVce(k, pw, 19);
            }
            // Power is cleared but last_speed is kept, because the run-out below moves the runner
            // with it.
            p.power = 0, p.dash_tm = 0, p.full_tm = 0;
            trEffDestroy(p.aura);
            p.aura = 0;
            tkSetPowGage(k, 0, 0);
        }
    } else if (p.finish != 0) {
        // 10. run out at the last speed
        if (pw != nullptr && pw->pos[1] < kRunOutY) {
            tkChgAnm(pw, kAnmRun);
            // fmin stops the runner exactly at the run-out line even when the last step would pass
            // it.
            pw_set_pos(pw, pw->pos[0], std::fmin(pw->pos[1] + p.last_speed, kRunOutY), pw->pos[2]);
        }
        p.stamina += step * P(729) / 32;
        if (p.stamina >= P(726)) p.stamina = P(726), p.exhausted = 0;
    }
    if (pw != nullptr) tkColliCalc(pw);
}

// ---- Ropes ----

// The first rope's character callback: every rope after the characters have moved.
void MAPCLS_MINIGAME_004::rope_pw_cb(void* pw, unsigned long arg) {
    (void)pw;
    auto* g = reinterpret_cast<MAPCLS_MINIGAME_004*>(arg);
    if (g == nullptr) return;
    for (int k = 0; k < g->ply_num; k++) g->rope_ctrl(k);
}

void MAPCLS_MINIGAME_004::rope_ctrl(int k) {
    if (frame == 1) return;
    TR004_PLY& p = ply[k];
    if (p.pw == nullptr || p.belt == nullptr || p.rope == nullptr) return;
    static const f32 hook[3] = {0.0f, 0.04f, 0.06f};
    f32 from[3], to[3];
    trNodeWorld(p.belt, "P0", hook, from);
    // The far end of the rope is placed 3.2 units behind the runner, so the load follows without
    // any motion of its own.
    tkCalPosFront(p.pw->pos, p.pw->dir, -3.2f, to);
    to[2] = p.pw->pos[2] + 0.2f;
    f32* h = p.rope_h;
    // Both ends are pinned again each frame to the belt and the load; the heights between them
    // persist in rope_h from frame to frame.
    h[0] = from[2], h[10] = to[2];
    // While paused the sag does not advance, but the joints below are still set from the stored
    // heights.
    if (!(klvwk.pause_a | klvwk.pause_b)) {
        // The last argument falls from 0.05 without power to 0.02 at full power.
        trRopeSag(h, p.rope_d, state >= 6, 0.05f - 0.03f * f32(p.power) / f32(full()));
    }
    // J01 at the belt, J02-J10 a ninth of the way each at the profile's heights; the rope faces
    // 0: the 3D library's axes are (y, z, x)
    const f32* at = p.rope->pos;
    trResNode(p.rope, "J00").SetTranslate(Vec{0.0f, 0.0f, 0.0f});
    // J00 is zeroed, so J01 carries the whole offset from the rope's own position to the belt.
    trResNode(p.rope, "J01").SetTranslate(Vec{from[1] - at[1], h[0] - at[2], from[0] - at[0]});
    for (int j = 2; j <= 10; j++) {
        char name[8];
        std::snprintf(name, sizeof name, "J%02d", j);
        // Each joint is placed relative to the one before. J01 sits at h[0], so J02 measures from
        // there and h[1] is skipped. The rises add up to h[10] - h[0] and the nine horizontal
        // steps to the full distance, which puts J10 exactly at the far end.
        const f32 rise = h[j] - (j == 2 ? h[0] : h[j - 1]);
        trResNode(p.rope, name).SetTranslate(Vec{(to[1] - from[1]) / 9.0f, rise, (to[0] - from[0]) / 9.0f});
    }
    trResNode(p.rope, "J10").SetRotate(Vec{0.0f, 0.0f, 90.0f});
}

// ---- Camera ----

void MAPCLS_MINIGAME_004::cal_cam_trg(f32* t) {
    // near and far enclose the runners along the course, with a margin of 1 widened by the lane
    // offset. At the start, lane x = 11.95 gives -52.95 and -47.05, so the target lies at -50.
    f32 near = kGoalY, far = -1000.0f;
    bool any = false;
    for (int k = 0; k < ply_num; k++) {
        const _PWORK* pw = ply[k].pw;
        if (pw == nullptr) continue;
        any = true;
        near = std::fmin(near, pw->pos[1] - 1.0f - (pw->pos[0] - kMidX));
        far = std::fmax(far, pw->pos[1] + 1.0f + (pw->pos[0] - kMidX));
    }
    if (!any) near = far = kStartY;
    // Both ends stop at the finish line, so the camera does not follow runners into the run-out.
    near = std::fmin(near, kGoalY), far = std::fmin(far, kGoalY);
    const bool wide = klvwk.wide != 0;
    const f32 h = wide ? 9.0f : 6.5f, l = wide ? 0.8f : 1.0f;
    const f32 d = far - near;
    cam_dist = trGetCamParamLen();
    // Beyond spread h the camera backs away, up to a spread of 17. That adds at most 10.5 on a
    // normal screen and 6.4 on a wide one.
    if (d > h) cam_dist += l * (std::fmin(d, 17.0f) - h);
    // A wider field no longer fits, so the rear is dropped and the view stays with the leader.
    if (d > 17.0f) near = far - 17.0f;
    t[0] = kMidX, t[1] = (near + far) / 2.0f, t[2] = f32(trGetCamParam(0)[1]) / 100.0f;
}

bool MAPCLS_MINIGAME_004::tr004_camera_ext() {
    // Returns true only if the distance was changed. A cam_dist of zero or less is not applied.
    if (klvwk.cam_dist == cam_dist || cam_dist <= 0.0f) return false;
    klvwk.cam_dist = cam_dist;
    return true;
}

// Can be called when the mini-game does not exist; it then reports no change.
bool tr004_camera_ext() { return mprg_tr004 != nullptr && mprg_tr004->tr004_camera_ext(); }

// ---- Score and HUD ----

s8 MAPCLS_MINIGAME_004::time_rank(s32 tenths) const {
    // Each class, counted from 1, owns four consecutive numbers: class 1 starts at 755, class 2 at
    // 759. Only the first three serve as limits here.
    const int at = 755 + 4 * (ply_class - 1);
    // Converts tenths to sixtieths of a second for the limits: 12.3 seconds is 123 tenths and
    // becomes 738. Rank 0 is the fastest.
    const s32 t = 6 * tenths;
    return s8(t <= P(at) ? 0 : t <= P(at + 1) ? 1 : t <= P(at + 2) ? 2 : 3);
}

// Called after all_finished has held, so every finish is a real time by then.
void MAPCLS_MINIGAME_004::set_score() {
    res.total = 0;
    s32 sum = 0;
    for (int k = 0; k < ply_num; k++) {
        // For example, 23616 units give 123 tenths, shown as 12 and 3. The raw units go into
        // res.score, while the average in res.total is built from these truncated tenths.
        const s32 t = ply[k].finish / 192;
        char whole[16], tenth[16];
        std::snprintf(whole, sizeof whole, "%d", int(t / 10));
        std::snprintf(tenth, sizeof tenth, "%d", int(t % 10));
        const char* a[2] = {whole, tenth};
        trFormat(res.score_text[k], sizeof res.score_text[k], MESSGet(1, 4365), "dd", a);
        res.score[k] = ply[k].finish;
        sum += t;
    }
    res.total = ply_num > 0 ? sum / ply_num : 0;
    res.score_kind = 2;
    result_rank = time_rank(res.total);
    result_flags |= 1;
}

void MAPCLS_MINIGAME_004::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    // Models are updated before the HUD check below, so they keep their places on screen while the
    // HUD is hidden.
    for (int k = 0; k < ply_num; k++) {
        if (ply[k].pw != nullptr) pd_update_pos(ply[k].pw);
        if (ply[k].rope != nullptr) pd_update_pos(ply[k].rope);
    }
    for (int j = 0; j < spectators; j++)
        if (crowd[j] != nullptr) pd_update_pos(crowd[j]);
    for (_PWORK* m : marker)
        if (m != nullptr) pd_update_pos(m);
    if (IsSceneAnmExec() || cam_freeze || pause_open || tkOpeningExec()) return;
    tkHudPages();
    constexpr int layer = 4106;
    tkAnnTime2(race_tm / 192, 52, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) {
        const TR004_PLY& p = ply[k];
        // -1 stands for a runner with no time yet; the stamina gauge uses the same row until the
        // time is known.
        tkScoreTime(k, p.finish != 0 ? p.finish / 192 : -1, base + k, layer);
        if (p.finish == 0) tkStaminaGage(p.exhausted, p.stamina, P(726), base + k, 4108);
    }
    for (int r : {54, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    for (int k = 0; k < ply_num; k++)
        if (ply[k].finish == 0) trMarkerDraw(ply[k].pw, k);
}

void mpprg_minigame_004(int step) { program<MAPCLS_MINIGAME_004, mprg_tr004, 6>(step); }
