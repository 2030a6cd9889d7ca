// Mini-game 5, the rubber-belt shot: each participant runs against a rubber rope tied to its post,
// kicks the balls that drop in front of the goal into it and is flung back by the rope.
#include "training/tr005.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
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
#include "match/ball.h"
#include "match/ballctrl.h"
#include "platform/nw4r/g3d/g3d.h"
#include "training/tr_program.h"
#include "training/training.h"

using namespace nw4r::g3d;

namespace {

constexpr int kStage = 31;
constexpr int kBall = 3889;
constexpr int kBeltFirst = 4048, kRopeFirst = 4054, kPost = 4058, kGoal = 4059;
constexpr int kEffects = 4;
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
constexpr f32 kKickReach = 0.8f;
constexpr s32 kFlight = 7680;
constexpr f32 kBallOut = 35.0f;
constexpr f32 kMinY = 22.4f, kXMax = 6.0f;
constexpr int kAnmReady = 7, kAnmRun = 2, kAnmKick = 9, kAnmFlung = 8, kAnmFall = 6, kAnmUp = 5;
constexpr int kAnmSpectator = 10;
constexpr u32 kBtnDash = 0x10, kBtnKick = 0x20;
const f32 kRest[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // a ball placed without a turn

f32 dist2d(const f32* a, const f32* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

}  // namespace

MAPCLS_MINIGAME_005* mprg_tr005;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_005::construct(int limit) {
    const int n = tkConstructStart(393256, limit, &spectators);
    tkConstructChrs(393256, n, spectators);
    klvMcbOpen(393257);
    for (int k = 0; k < n; k++) MDLRegist(kRopeFirst + k);
    for (int b = 0; b < 6; b++) MDLRegist(kBeltFirst + b);
    MDLRegist(kPost);
    MDLRegist(kGoal);
    tkConstructStage(kEffects, 262175, kStage);
    klvMcbOpen(163840);
    MDLRegist(kBall);
    klvMcbClose();
    bctrl_work_alloc(12);
    ShadowOffset = 0.0f;
    remain = P(771) * kSec;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

f32 MAPCLS_MINIGAME_005::row_x(int k) const { return 1.25f * f32(ply_num - 1) - 2.5f * f32(k); }

void MAPCLS_MINIGAME_005::toploop() {
    // 1.
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    const int n = ply_num;
    // 2. six balls
    for (int b = 0; b < 6; b++) {
        TR005_BALL& B = ball[b];
        B.pw = pw_aloc(nullptr, kBall, 1);
        if (B.pw == nullptr) continue;
        B.pw->kind |= PW_KIND_AREA;
        if (b < n) B.pos[0] = row_x(b), B.pos[1] = 29.0f, B.pos[2] = 0.0f;
        else B.pos[0] = 20.0f, B.pos[1] = 32.0f, B.pos[2] = 20.0f;
        pw_set_pos(B.pw, B.pos[0], B.pos[1], B.pos[2]);
    }
    // 3. the participants with their belts
    for (int k = 0; k < n; k++) {
        TR005_PLY& p = ply[k];
        PLAYER_DEF* def = tkGetPlyDef(k);
        p.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
        if (p.pw == nullptr) continue;
        p.pw->flag |= PW_NOCOLLI;
        pw_set_pos(p.pw, row_x(k), 23.0f, 0.0f);
        p.pw->dir = kPi / 2;
        tkSetGndFit(p.pw);
        pw_ini_anm(p.pw, kAnmReady, 0);
        const int bt = def->body_type.get();
        p.belt = trBeltAttach(p.pw, s16(kBeltFirst + (bt >= 0 && bt < 6 ? bt : 0)), &p.attach);
        p.phase = PH_READY;
    }
    // 4. spectators on a ring behind the goal
    for (int i = 0; i < spectators; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        const f32 a = 2.6179940f + 0.2908882f * f32(i);
        f32 x = 0.0f, y = 0.0f;
        for (int d = 0; d < 64; d++) {
            const f32 r = klvRndf(6.0f, i == 5 ? 14.0f : 12.0f);
            x = r * std::cos(a), y = 28.0f + r * std::sin(a);
            if (y > 21.0f && x > -7.0f && x < 7.0f) continue;
            if (i == spectators - 1) {
                y = 20.0f;
                break;
            }
            if (y >= 17.0f) break;
        }
        pw_set_pos(crowd[i], x, y, 0.0f);
        crowd[i]->dir = std::atan2(28.0f - y, -x);
        tkSetGndFit(crowd[i]);
        pw_ini_anm(crowd[i], kAnmSpectator, 0);
    }
    // 5. posts and ropes
    for (int k = 0; k < n; k++) {
        TR005_PLY& p = ply[k];
        p.post[0] = row_x(k), p.post[1] = 22.0f;
        p.post_pw = pw_aloc(nullptr, kPost, 1);
        if (p.post_pw != nullptr) {
            p.post_pw->flag |= PW_NOCOLLI;
            pw_set_pos(p.post_pw, p.post[0], p.post[1], 0.0f);
        }
        p.rope = pw_aloc(nullptr, s16(kRopeFirst + k), 1);
        if (p.rope != nullptr) {
            p.rope->flag |= PW_NOCOLLI;
            pw_set_pos(p.rope, p.post[0], 23.0f, 1.0f);
        }
    }
    if (ply[0].rope != nullptr) {
        ply[0].rope->proc = rope_pw_cb;
        ply[0].rope->proc_arg = reinterpret_cast<uintptr_t>(this);
    }
    // 6. the goal
    goal = pw_aloc(nullptr, kGoal, 1);
    if (goal != nullptr) {
        goal->flag |= PW_NOCOLLI;
        pw_set_pos(goal, 0.0f, 34.75f, 0.0f);
        goal->dir = -kPi / 2;
        if (goal->disp != nullptr) goal->disp->scale[0] = goal->disp->scale[1] = goal->disp->scale[2] = 4.9f;
    }
    // 7. the ball controllers
    for (int b = 0; b < 6; b++) {
        TR005_BALL& B = ball[b];
        if (B.pw == nullptr) continue;
        bctrl = BCTRL_WORK{};
        bctrl_work_init();
        BallInit(B.pw);
        bctrl_start();
        bctrl_disable_future();
        bctrl_set_pos(B.pos, kRest);
        if (b >= n) {
            bctrl_disable_gravity();
            bctrl_hide_ball();
            B.shadow = 0;
        } else {
            B.shadow = 1;
        }
        bctrl_get_work(&B.bc);
    }
    in_play = n;
    // 8.
    trg[0] = 0.0f, trg[1] = 28.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    app_wk.flag |= APPF_HOME_OK;
    tkLoopTop();
    state = 0;
}

void MAPCLS_MINIGAME_005::restore_light() {
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
}

// ---- Per frame ----

void MAPCLS_MINIGAME_005::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    for (int b = 0; b < 6; b++) {
        if (ball[b].pw == nullptr) continue;
        bctrl_set_work(&ball[b].bc);
        ball_ctrl(b);
        bctrl_get_work(&ball[b].bc);
    }
    tkGalleryCtrl(crowd, spectators, kAnmSpectator);
    goalnet_ctrl(goal);
    trg[0] = 0.0f, trg[1] = 28.0f, trg[2] = f32(trGetCamParam(0)[1]) / 100.0f;
    tkCamExec(trg, 0);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_005::game_ctrl() {
    const int c = ply_class;
    const s32 step = s32(klvwk.frame_step);
    switch (state) {
    case 4:
        pmenu_enable(1);
        remain -= step;
        if (remain <= 0) {
            remain = 0;
            state = 5;
            break;
        }
        // 1. the hurry moment
        if (!hurry && remain <= P(786 + 3 * (c - 1)) * kSec) {
            hurry = 1;
            trSe(36);
            ssa_tr.start(17, 0);
        }
        // 2.-3. more balls, one a frame
        if (first_kick) {
            const int most = P((hurry ? 787 : 785) + 3 * (c - 1));
            if (in_play < most && in_play < 6) {
                const int b = in_play++;
                bctrl_set_work(&ball[b].bc);
                cal_ball_setpos(b);
                ball_drop(b);
                bctrl_get_work(&ball[b].bc);
            }
        }
        break;
    default:
        if (tkFlowCommon(&state, &sub_timer)) {
            set_score();
            tkResultCam(0.0f, 23.0f);
            state = 7;
        }
        break;
    }
}

// Dash power from the A presses (play only).
void MAPCLS_MINIGAME_005::dash_power(int k, u32 pressed) {
    TR005_PLY& p = ply[k];
    const s32 full = P(772), add = P(773), step = s32(klvwk.frame_step);
    // 1.
    if (p.power_reset) {
        p.power = 0, p.full_tm = 0;
        p.power_reset = 0;
    } else if (state < 5 && (pressed & kBtnDash)) {
        // 2.
        p.power += add;
        if (p.power > full + add) p.power = full + add;
    } else {
        p.power -= P(774) * step / 32;
        if (p.power < 0) p.power = 0;
    }
    // 3.
    if (p.power >= full) {
        p.full_tm += step;
        if (p.full_tm > 19200) p.full_tm = 19200;
    } else {
        p.full_tm = 0;
    }
    // 4.
    tkSetPowGage(k, full > 0 ? p.power * 100 / full : 0, 0);
    // 5.
    if (p.power > 128 && full > 0) {
        p.rush_tm -= step;
        if (p.rush_tm <= 0) {
            p.rush_tm = 1088 - 640 * p.power / full;
            if (p.pw != nullptr) trEffCreate("EFF_Rush01", p.pw->dir, p.pw->pos, 1.6f);
        }
    }
}

void MAPCLS_MINIGAME_005::chr_ctrl(int k) {
    TR005_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return;
    if (state < 4) {
        set_anm_speed(pw, 128 + 6 * k);
        return;
    }
    const s32 step = s32(klvwk.frame_step);
    const f32 f = klvwk.frames_f;
    const s32 full = P(772) > 0 ? P(772) : 1;
    KLV_PAD pad;
    const bool human = tkPadInput(k, &pad) >= 0 && state < 5;
    u32 pressed = human ? pad.pressed : 0;
    // the computer dashes with presses of its own
    if (com_flag[k] && state < 5 && klvRndi(0, 99) < P(775)) pressed |= kBtnDash;
    f32 mv[2] = {0.0f, 0.0f};
    p.rope_idle = 0;
    switch (p.phase) {
    case PH_GETUP:
        p.power_reset = 1;
        if (anm_done(k)) set_phase(k, PH_READY);
        break;
    case PH_LYING:
        p.power_reset = 1;
        p.phase_tm -= step;
        if (p.phase_tm <= 0) set_phase(k, PH_GETUP);
        break;
    case PH_FALLING:
        p.power_reset = 1;
        if (anm_done(k)) {
            set_phase(k, PH_LYING);
            p.phase_tm = klvRndi(128, 640);
        } else if (p.phase_tm > 0) {
            p.phase_tm -= step;
            mv[0] += 0.04f * f * std::cos(pw->dir), mv[1] += 0.04f * f * std::sin(pw->dir);
        }
        break;
    case PH_LANDING:
        p.power_reset = 1;
        if (anm_done(k)) set_phase(k, PH_READY);
        break;
    case PH_FLUNG: {
        p.power_reset = 1;
        f32 fx, fy;
        cal_gomlen_pow(k, &fx, &fy, 2, 0);
        if (human && (pressed & (kBtnDash | kBtnKick))) p.recover = P(784) * 32;
        else if (com_flag[k] && klvRndi(0, 99) < 10) p.recover = 3200;
        else if (p.recover > 0) p.recover = p.recover > step ? p.recover - step : 0;
        break;
    }
    case PH_KICK:
        if (p.windup > 0) {
            // 1.
            pw->dir = kPi / 2;
            p.windup -= step;
            p.rope_idle = 1;
            if (p.windup <= 0) {
                // 2.
                p.windup = 0;
                const int got = chr_ball_kick(pw, k);
                p.recover = 0;
                p.kicked = p.missed_close = 0;
                p.pullback = 320;
                if (got > 0) {
                    p.score += got;
                    p.kicked = 1;
                    trSe(50);
                    if (klvRndi(0, 99) < 50) trChrVce(k, pw, 23);
                } else {
                    if (p.stretch <= f32(P(782)) / 1000.0f) p.missed_close = 1;
                    trSe(70);
                    trChrVce(k, pw, 22);
                }
            }
        } else {
            // 3.
            p.power_reset = 1;
            p.pullback -= step;
            if (p.pullback <= 0) {
                set_phase(k, PH_FLUNG);
                trSe(71);
            }
        }
        break;
    case PH_RUN:
    case PH_READY:
    default: {
        if (pressed & kBtnKick) {
            // 1.
            set_phase(k, PH_KICK);
            set_anm_speed(pw, 128);
            p.windup = 384;
            p.rope_idle = 1;
            break;
        }
        // 2.
        const f32 s = 0.28f * f * f32(p.power) / f32(full);
        if (p.power > 0) {
            if (p.phase != PH_RUN) set_phase(k, PH_RUN);
            set_anm_speed(pw, 128 + 128 * p.power / full);
        }
        if (p.power > 0 && com_flag[k]) {
            // 3. the computer goes for the nearest ball in play
            int best = -1;
            f32 bd = 1000.0f;
            for (int b = 0; b < in_play; b++) {
                const f32 d = std::sqrt((ball[b].pos[0] - pw->pos[0]) * (ball[b].pos[0] - pw->pos[0]) +
                                        (ball[b].pos[1] - pw->pos[1]) * (ball[b].pos[1] - pw->pos[1]) +
                                        (ball[b].pos[2] - pw->pos[2]) * (ball[b].pos[2] - pw->pos[2]));
                if (d < bd) bd = d, best = b;
            }
            if (best >= 0) {
                const f32* bp = ball[best].pos;
                const f32 d2 = dist2d(bp, pw->pos);
                const int level = mode >= TRMODE_CARAVAN ? 1 : 0;
                if (d2 < kKickReach && state < 5 && klvRndi(0, 999) < P(776 + level) * step / 32) {
                    set_phase(k, PH_KICK);
                    set_anm_speed(pw, 128);
                    p.windup = 384;
                    p.rope_idle = 1;
                    break;
                }
                pw->dir = std::atan2(bp[1] - pw->pos[1], bp[0] - pw->pos[0]);
                if (d2 > 0.5f) {
                    mv[0] += s * std::cos(pw->dir), mv[1] += s * std::sin(pw->dir);
                } else {
                    f32 fx, fy;
                    cal_gomlen_pow(k, &fx, &fy, 0, 1);
                    mv[0] += fx, mv[1] += fy;
                    p.rope_idle = 1;  // the straight pull is the whole move
                }
            }
        } else if (p.power > 0) {
            // 4.
            mv[1] += s;
            if (pad.l_mag > 40.0f) {
                const f32 across = 0.1f * f * (pad.l_mag - 40.0f) / 128.0f *
                                   std::cos(pad.l_ang + klvwk.cam_yaw - kPi / 2);
                mv[0] += across;
            }
            pw->dir = std::atan2(pw->pos[1] - p.post[1], pw->pos[0] - p.post[0]);
        } else {
            // 5.
            if (p.phase != PH_READY) set_phase(k, PH_READY);
            set_anm_speed(pw, 128);
        }
        break;
    }
    }
    dash_power(k, pressed);
    move(k, mv);
}

void MAPCLS_MINIGAME_005::set_phase(int k, int phase) {
    TR005_PLY& p = ply[k];
    p.phase = s8(phase);
    p.anm_tm = 0;
    static const s16 anm[PH_NUM] = {kAnmFall, kAnmFall, kAnmFlung, kAnmKick, kAnmUp, kAnmUp, kAnmRun, kAnmReady};
    if (p.pw != nullptr && phase >= 0 && phase < PH_NUM) tkChgAnm(p.pw, anm[phase]);
}

// A one-shot phase animation has ended; a character whose animation reports no end (no animation
// bound) is held no longer than a second.
bool MAPCLS_MINIGAME_005::anm_done(int k) {
    TR005_PLY& p = ply[k];
    p.anm_tm += s32(klvwk.frame_step);
    return tkChkAnmEnd(p.pw) || p.anm_tm >= kSec;
}

void MAPCLS_MINIGAME_005::set_anm_speed(_PWORK* pw, int speed) {
    if (pw != nullptr && pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = u16(speed);
}

// Movement after the phase logic: the limits, the landing at the post, the rope's pull.
void MAPCLS_MINIGAME_005::move(int k, f32* mv) {
    TR005_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    // 3. the rope's pull
    if (!p.rope_idle) {
        f32 fx, fy;
        cal_gomlen_pow(k, &fx, &fy, p.phase == PH_FLUNG || p.phase == PH_KICK ? 2 : 0, 0);
        const f32 pull = std::hypot(fx, fy), to_post = dist2d(pw->pos, p.post);
        if (pull > 0.000001f && pull > to_post) {
            mv[0] = to_post > 0.0f ? fx / pull * to_post : 0.0f;
            mv[1] = to_post > 0.0f ? fy / pull * to_post : 0.0f;
        } else {
            mv[0] += fx, mv[1] += fy;
        }
    }
    // 1. the limits
    if (pw->pos[0] + mv[0] > kXMax) mv[0] = kXMax - pw->pos[0];
    if (pw->pos[0] + mv[0] < -kXMax) mv[0] = -kXMax - pw->pos[0];
    if (pw->pos[1] + mv[1] < kMinY) mv[1] = kMinY - pw->pos[1];
    pw_set_pos(pw, pw->pos[0] + mv[0], pw->pos[1] + mv[1], pw->pos[2]);
    tkSetGndFit(pw);
    // 2. the landing
    if (p.phase == PH_FLUNG && pw->pos[1] <= kMinY + 0.0001f && dist2d(pw->pos, p.post) < 0.5f) {
        if (p.recover > 0 || p.kicked || p.missed_close) {
            set_phase(k, PH_LANDING);
            trChrVce(k, pw, klvRndi(3, 6));
            trEffCreate("EFF_Dust01", 0.0f, pw->pos, 0.0f);
        } else {
            set_phase(k, PH_FALLING);
            trSe(65);
            p.phase_tm = 448;
            trEffCreate("EFF_Hit03", 0.0f, pw->pos, 1.6f);
        }
        p.recover = 0;
        p.kicked = p.missed_close = 0;
    }
    // 4. dust and chatter while straining
    if (p.stretch > 0.3f && p.power > 0 && state < 5) {
        p.dust_tm -= s32(klvwk.frame_step);
        if (p.dust_tm <= 0) {
            const int m = int(p.stretch) + 1;
            p.dust_tm = 1088 - 64 * (m < 10 ? m : 10);
            trEffCreate("EFF_Dust01", 0.0f, pw->pos, 0.0f);
            trChrVceRnd(k, pw, 20, 21, &p.chatter_tm);
        }
    }
}

f32 MAPCLS_MINIGAME_005::cal_gomlen_pow(int k, f32* fx, f32* fy, int mode_, int straight) {
    TR005_PLY& p = ply[k];
    const f32* c = p.pw->pos;
    const f32 dx = std::fabs(c[0] - p.post[0]), dy = std::fabs(c[1] - p.post[1]);
    const f32 L = dy > 5.0f ? dy : (dx > dy ? dx : dy);
    f32 stretch = mode_ == 2 ? 6.0f : L - 1.0f;
    if (stretch < 0.0f) stretch = 0.0f;
    const f32 pull = 0.05f * stretch * klvwk.frames_f;
    if (straight) {
        *fx = 0.0f, *fy = -pull;
    } else {
        const f32 vx = p.post[0] - c[0], vy = p.post[1] - c[1], len = std::hypot(vx, vy);
        *fx = len > 0.0f ? vx / len * pull : 0.0f;
        *fy = len > 0.0f ? vy / len * pull : 0.0f;
    }
    p.stretch = L - 1.0f < 0.0f ? 0.0f : L - 1.0f;
    return stretch;
}

int MAPCLS_MINIGAME_005::chr_ball_kick(_PWORK* pw, int k) {
    f32 at[3];
    tkCalPosFront(pw->pos, pw->dir, 0.3f, at);
    at[2] += 0.2f;
    int got = 0;
    for (int b = 0; b < 6; b++) {
        TR005_BALL& B = ball[b];
        if (B.pw == nullptr || std::fabs(B.pos[2] - at[2]) >= kKickReach || dist2d(B.pos, at) >= kKickReach) continue;
        const f32 to[3] = {klvRndf(-2.5f, 2.5f), 34.0f, klvRndf(0.5f, 1.7f)};
        const f32 height = klvRndf(0.2f, 2.0f);
        BallTailType tail;
        const char* eff;
        trKickerTrail(*this, k, &tail, &eff);
        if (B.bc.body != nullptr) {  // a ball with its controller built
            bctrl_set_work(&B.bc);
            bctrl_enable_gravity();
            bctrl_set_pass(at, to, 0.2f, height, true, true, tail);
            bctrl_get_work(&B.bc);
        }
        trEffCreate(eff, pw->dir, at, 0.0f);
        B.flight = kFlight;
        B.respawn = 0;
        got++;
        first_kick = 1;
    }
    return got;
}

void MAPCLS_MINIGAME_005::ball_drop(int b) {
    TR005_BALL& B = ball[b];
    B.respawn = 0;
    bctrl_enable_gravity();
    bctrl_show_ball();
    B.shadow = 1;
}

void MAPCLS_MINIGAME_005::cal_ball_setpos(int b) {
    TR005_BALL& B = ball[b];
    f32 lo = 0.0f, hi = 0.0f;
    for (int k = 0; k < ply_num; k++) {
        lo = k == 0 || ply[k].post[0] < lo ? ply[k].post[0] : lo;
        hi = k == 0 || ply[k].post[0] > hi ? ply[k].post[0] : hi;
    }
    f32 at[3] = {0.0f, 29.0f, 10.0f};
    for (int d = 0; d < 64; d++) {
        at[0] = klvRndf(lo - 1.0f, hi + 1.0f);
        at[1] = 29.0f + klvRndf(-0.75f, 0.75f);
        bool near = false;
        for (int o = 0; o < 6; o++)
            if (o != b && dist2d(ball[o].pos, at) < 0.4f) near = true;
        if (!near) break;
    }
    bctrl_disable_gravity();
    bctrl_hide_ball();
    B.shadow = 0;
    trEffCreate("EFF_Hit03", 0.0f, B.pos, 0.0f);
    bctrl_set_pos(at, kRest);
    std::memcpy(B.pos, at, sizeof at);
    B.flight = 0;
    B.respawn = 32 * klvRndi(P(797), P(798)) + 1;
}

void MAPCLS_MINIGAME_005::ball_ctrl(int b) {
    TR005_BALL& B = ball[b];
    const s32 step = s32(klvwk.frame_step);
    if (B.flight > 0) {
        B.flight -= step;
        if (B.flight <= 0) {
            B.flight = 0;
            cal_ball_setpos(b);
        } else if (B.pos[1] > kBallOut) {
            goal_hit = 1;
            cal_ball_setpos(b);
        }
    }
    if (B.respawn > 0) {
        B.respawn -= step;
        if (B.respawn <= 0) ball_drop(b);
    }
    BallCtrl();
    bctrl_get_pos(B.pos, nullptr);
}

void MAPCLS_MINIGAME_005::goalnet_ctrl(_PWORK* g) {
    const s32 step = s32(klvwk.frame_step);
    if (goal_hit) {
        goal_hit = 0;
        shake_T = klvRndi(1280, 1600);
        shake_R = shake_T;
        shake_phase = 0.0f;
    }
    f32 a = 0.0f;
    if (shake_T > 0) {
        a = f32(shake_R) / f32(shake_T);
        if (a < 0.05f) a = 0.05f;
        shake_phase += shake_R > 0 ? 16.0f + 16.0f * f32(shake_R) / f32(shake_T) : 16.0f;
        shake_R = shake_R > step ? shake_R - step : 0;
    }
    trGoalNetPose(g, a, unsigned(shake_phase));
}

// The first rope's character callback: every rope's joints, then the scene's world matrices.
void MAPCLS_MINIGAME_005::rope_pw_cb(void* pw, unsigned long arg) {
    (void)pw;
    auto* g = reinterpret_cast<MAPCLS_MINIGAME_005*>(arg);
    if (g == nullptr) return;
    for (int k = 0; k < g->ply_num; k++) g->rope_ctrl(k);
}

void MAPCLS_MINIGAME_005::rope_ctrl(int k) {
    if (frame == 1) return;
    TR005_PLY& p = ply[k];
    if (p.pw == nullptr || p.rope == nullptr) return;
    // the ends: the belt's back, the post's top
    const f32 from[3] = {p.pw->pos[0], p.pw->pos[1] - 0.04f, p.pw->pos[2] + 1.0f};
    const f32 to[3] = {p.post[0], p.post[1] + 0.05f, 0.85f};
    pw_set_pos(p.rope, from[0], from[1], from[2]);
    if (!(klvwk.pause_a | klvwk.pause_b)) {
        f32* h = p.rope_h;
        h[0] = from[2], h[10] = to[2];
        const s32 full = P(772) > 0 ? P(772) : 1;
        for (int i = 1; i <= 9; i++) {
            const f32 t = from[2] + (to[2] - from[2]) * f32(i) / 10.0f;
            const f32 c = t == 0.0f ? 0.3f : 0.6f;
            f32 v = h[i] + c * ((h[i - 1] - h[i]) + (h[i + 1] - h[i]));
            v += 0.1f * (t - v);
            v -= 0.05f - 0.03f * f32(p.power) / f32(full);
            const f32 vel = v - h[i];
            v += 0.6f * p.rope_v[i];
            p.rope_v[i] = vel;
            h[i] = v < 0.01f ? 0.01f : v;
        }
    }
    if (p.rope->disp == nullptr || p.rope->disp->mdl == nullptr) return;
    ResMdl mdl = p.rope->disp->mdl->GetResMdl();
    if (!mdl.IsValid()) return;
    for (int i = 1; i <= 10; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "J%02d", i);
        ResNode n = mdl.GetResNode(name);
        if (!n.IsValid()) continue;
        // the 3D library's axes: (library y, library z, library x)
        n.SetTranslate(Vec{(to[1] - from[1]) / 10.0f, p.rope_h[i] - p.rope_h[i - 1], (to[0] - from[0]) / 10.0f});
    }
}

void MAPCLS_MINIGAME_005::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].score, 4366);
    res.score_kind = 0;
    tkScoreRank(799);
}

void MAPCLS_MINIGAME_005::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (int k = 0; k < ply_num; k++) {
        if (ply[k].pw != nullptr) pd_update_pos(ply[k].pw);
        if (ply[k].post_pw != nullptr) pd_update_pos(ply[k].post_pw);
        if (ply[k].rope != nullptr) pd_update_pos(ply[k].rope);
    }
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    if (goal != nullptr) pd_update_pos(goal);
    if (IsSceneAnmExec() || cam_freeze) return;
    tkHudPages();
    constexpr int layer = 4106;
    tkAnnNumb((remain + 1600) / kSec, 52, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScoreHon(k, ply[k].score, base + k, layer);
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    _PWORK* pws[4] = {};
    for (int k = 0; k < ply_num; k++) pws[k] = ply[k].pw;
    trMarkersRightToLeft(*this, pws);
}

void trMarkersRightToLeft(tkSubCls& g, _PWORK* const* pws) {
    int order[4] = {0, 1, 2, 3};
    for (int i = 0; i < g.ply_num; i++)
        for (int j = i + 1; j < g.ply_num; j++)
            if (pws[order[j]] != nullptr && pws[order[i]] != nullptr && pws[order[j]]->pos[0] > pws[order[i]]->pos[0])
                std::swap(order[i], order[j]);
    for (int i = 0; i < g.ply_num; i++) g.trMarkerDraw(pws[order[i]], order[i]);
}

void trKickerTrail(const tkSubCls& g, int k, BallTailType* tail, const char** eff) {
    static const char* const user_eff[4] = {"EFF_Shoot_Ply01", "EFF_Shoot_Ply02", "EFF_Shoot_Ply03", "EFF_Shoot_Ply04"};
    *tail = BALL_TAIL_01, *eff = "EFF_Chr_DirectShoot01";
    if (g.com_flag[k]) {
        *tail = BALL_TAIL_MGCOM, *eff = "EFF_Shoot_Ply05";
    } else if (g.pad_no[k] >= 0 && g.pad_no[k] < 4) {
        *tail = BallTailType(BALL_TAIL_MG1P + g.pad_no[k]), *eff = user_eff[int(g.pad_no[k])];
    }
}

void trGoalNetPose(_PWORK* g, f32 a, unsigned t) {
    if (g == nullptr || g->disp == nullptr || g->disp->mdl == nullptr) return;
    ResMdl mdl = g->disp->mdl->GetResMdl();
    if (!mdl.IsValid()) return;
    using T = tkSubCls;
    const f32 w[3] = {T::tkCalSinVal(0.18f, 0.0f, 0.04f, t), T::tkCalCosVal(0.18f, 0.0f, 0.04f, t), T::tkCalSinVal(0.18f, 0.0f, 0.04f, t)};
    const f32 c = T::tkCalCosVal(0.18f, 0.0f, 0.012f, t);
    static const char* centre[3] = {"Goal_Jnt_CL", "Goal_Jnt_CC", "Goal_Jnt_CR"};
    for (int i = 0; i < 3; i++) {
        ResNode n = mdl.GetResNode(centre[i]);
        if (!n.IsValid()) continue;
        Vec v;
        n.GetTranslate(&v);
        v.z = -0.068286f + a * w[i];  // depth is the model's z
        n.SetTranslate(v);
    }
    for (int side = 0; side < 2; side++) {
        ResNode n = mdl.GetResNode(side == 0 ? "Goal_Jnt_L" : "Goal_Jnt_R");
        if (!n.IsValid()) continue;
        Vec v;
        n.GetTranslate(&v);
        v.x = side == 0 ? -0.28672f + a * c : 0.28672f - a * c;
        n.SetTranslate(v);
    }
}

void mpprg_minigame_005(int step) { program<MAPCLS_MINIGAME_005, mprg_tr005, 9>(step); }
