// Mini-game 2, the tyre punch: each participant shoves its hanging tyre away, charges a punch as it
// swings back and hits it; a tyre worn to nothing bursts, drops and is hung anew.
#include "training/tr002.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/data.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/sound.h"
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
// The four numbers from kRopeFirst up to the frame model are the ropes, one for each possible
// participant.
constexpr int kRopeFirst = 4031, kFrame = 4035, kBase = 4036;
constexpr int kEffects = 4;
constexpr s32 kSec = 1920;
constexpr f32 kPi = 3.14159265f;
constexpr f32 kRad = 180.0f / kPi;
constexpr int kAnmReady = 0, kAnmGrab = 1, kAnmHold = 2, kAnmShove = 3, kAnmPunch = 4, kAnmEnd1 = 5, kAnmEnd2 = 6;
constexpr int kAnmCharged = 7, kAnmSpectator = 8;
constexpr u32 kBtn = 0x10;
// The last node of a rope is the tyre; those before it are the rope's joints, with node 0 at the
// hang point.
constexpr int kTyre = TR002_ROPE::kNodes - 1;
// An animation without sound events (the sample's) lands its punch this long after it starts.
constexpr s32 kHitLate = 320;

void set_anm_speed(_PWORK* pw, int speed) {
    if (pw != nullptr && pw->disp != nullptr && pw->disp->anm != nullptr) pw->disp->anm->speed = u16(speed);
}

f32 dist3(const f32* a, const f32* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

MAPCLS_MINIGAME_002* mprg;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_002::construct(int limit) {
    const int n = tkConstructStart(393226, limit, &spectators);
    tkConstructChrs(393226, n, spectators);
    klvMcbOpen(393227);
    MDLRegist(kFrame);
    MDLRegist(kBase);
    for (int k = 0; k < n; k++) MDLRegist(kRopeFirst + k);
    tkConstructStage(kEffects, 262175, kStage);
    ShadowOffset = 0.0f;
    // Here the play time is a parameter in seconds.
    remain = P(554) * kSec;
    for (int k = 0; k < 4; k++) ply[k].wear = P(550), ply[k].gone = 0;
    tkChrTexLoad(n);
    tkSeLoad();
}

// ---- Top loop ----

f32 MAPCLS_MINIGAME_002::hang_x(int k) const { return f32(ply_num - 1) - 2.0f * f32(k); }

void MAPCLS_MINIGAME_002::target(f32* t) const {
    t[0] = frame_pw != nullptr ? frame_pw->pos[0] : 0.0f;
    t[1] = (frame_pw != nullptr ? frame_pw->pos[1] : 0.0f) + 1.0f;
    t[2] = (frame_pw != nullptr ? frame_pw->pos[2] : 0.0f) + f32(trGetCamParam(0)[1]) / 100.0f;
}

void MAPCLS_MINIGAME_002::toploop() {
    const int n = ply_num;
    // 1. the stage, the frame, the base models and the ropes
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    lit = 1;
    frame_pw = pw_aloc(nullptr, kFrame, 1);
    if (frame_pw != nullptr) {
        frame_pw->flag |= PW_NOCOLLI;
        pw_set_pos(frame_pw, 0.0f, 0.0f, -0.3f);
        frame_pw->dir = -kPi / 2;
    }
    for (int k = 0; k < n; k++) {
        TR002_PLY& p = ply[k];
        for (_PWORK** m : {&p.base, &p.rope}) {
            *m = pw_aloc(nullptr, s16(m == &p.base ? kBase : kRopeFirst + k), 1);
            if (*m == nullptr) continue;
            (*m)->flag |= PW_NOCOLLI;
            pw_set_pos(*m, 0.0f, 0.0f, 0.0f);
            (*m)->dir = -kPi / 2;
        }
        // From 0 trope_ctrl counts the set-up frames. The rope model stands at the origin until
        // that code moves it to the frame.
        rope[k].setup = 0;
    }
    // 2. the participants, numbered for the sound callback
    for (int k = 0; k < n; k++) {
        TR002_PLY& p = ply[k];
        PLAYER_DEF* def = tkGetPlyDef(k);
        p.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
        if (p.pw == nullptr) continue;
        p.pw->flag |= PW_NOCOLLI;
        // The sound callback is static and only gets the character, so this number is how it finds
        // the participant again.
        p.pw->sub_id = s16(kSoundNo + k);
        // Neighbouring tyres hang 2 units apart, for four at x 3, 1, -1 and -3, and each
        // participant stands 0.4 to the side of its own.
        p.rest_x = hang_x(k) + 0.4f;
        pw_set_pos(p.pw, p.rest_x, 2.0f, 0.0f);
        p.pw->dir = -kPi / 2;
        tkSetGndFit(p.pw);
        pw_ini_anm(p.pw, kAnmReady, 0);
        p.pw->anmsnd_cb = chr_anmsnd_cb;
    }
    // 3. spectators on a ring about the frame
    for (int i = 0; i < spectators; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        const f32 a = -1.7453293f + 0.1570796f * f32(i);
        // The ring starts at -100 degrees and goes on by 9 degrees a head. Every second spectator
        // stands 2 to 3 units further back, and all face the centre.
        const f32 r = i % 2 == 0 ? 7.0f : 7.0f + klvRndf(2.0f, 3.0f);
        pw_set_pos(crowd[i], r * std::cos(a), r * std::sin(a), 0.0f);
        crowd[i]->dir = a + kPi;
        tkSetGndFit(crowd[i]);
        pw_ini_anm(crowd[i], kAnmSpectator, 0);
    }
    // 4. the camera
    target(trg);
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    tkLoopTop();
    state = 0;
    app_wk.flag |= 0x04080000u;
    // The colour is saved before the game sets its own, so restore_light can put it back.
    saved_outline = klvwk.outline_col[0];
    klvwk.outline_col[0] = u32(GameParam(110));
}

void MAPCLS_MINIGAME_002::restore_light() {
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
    klvwk.outline_col[0] = saved_outline;
}

// ---- Per frame ----

void MAPCLS_MINIGAME_002::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    tkLoop1();
    game_ctrl();
    // All characters go before the ropes, because a punch, a shove or a hold only leaves values in
    // the rope record. trope_ctrl picks them up in the same frame.
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    for (int k = 0; k < ply_num; k++) trope_ctrl(k);
    tkGalleryCtrl(crowd, spectators, kAnmSpectator);
    target(trg);
    tkCamExec(trg, 0);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_002::game_ctrl() {
    switch (state) {
    case 4: tkFlowCountdown(&state, &remain); break;
    default:
        if (tkFlowCommon(&state)) {
            set_score();
            tkResultCam(0.0f, 1.0f);
            state = 7;
        }
        break;
    }
}

void MAPCLS_MINIGAME_002::chr_anmsnd_cb(_PWORK* pw, const u8*, PCHRDT*) {
    MAPCLS_MINIGAME_002* g = mprg;
    // Characters whose number is outside the participants' range are ignored.
    if (g == nullptr || pw == nullptr || pw->sub_id < kSoundNo || pw->sub_id >= kSoundNo + g->ply_num) return;
    TR002_PLY& p = g->ply[pw->sub_id - kSoundNo];
    // Only a mark is left here; chr_ctrl lands the punch at its next turn in the punch animation.
    p.hit = 1;
    p.hit_anm = p.anm;
}

// The participant's animation as the game asked for it (the display may show it on the head's
// record, which the framework's number does not read).
void MAPCLS_MINIGAME_002::set_anm(int k, int anm) {
    ply[k].anm = s8(anm);
    // The timer starts over with each animation, since both anm_done's one-second limit and the
    // late hit are measured from its start.
    ply[k].anm_tm = 0;
    tkChgAnm(ply[k].pw, short(anm));
}

bool MAPCLS_MINIGAME_002::tyre_near(int k) const {
    const TR002_NODE& t = rope[k].node[kTyre];
    // The tyre has to be close to its rest position and almost still. One that swings through the
    // middle at speed does not count.
    return std::fabs(t.pos[1]) < 0.45f && std::fabs(t.vel[1]) < 0.02f;
}

// A one-shot animation has ended; one that reports no end (a looping or missing clip) is held no
// longer than a second.
bool MAPCLS_MINIGAME_002::anm_done(int k) {
    TR002_PLY& p = ply[k];
    // The call itself moves the timer on, so it may be made only once per participant and frame; a
    // second call would cut the animation short.
    p.anm_tm += s32(klvwk.frame_step);
    return tkChkAnmEnd(p.pw) || p.anm_tm >= kSec;
}

void MAPCLS_MINIGAME_002::charge_eff(int k, int level) {
    TR002_PLY& p = ply[k];
    // The effect is made anew only when the level changes; at the same level it just follows the
    // character. Level 0 removes it.
    if (level != p.eff_lv) {
        trEffDestroy(p.eff);
        p.eff = 0;
        p.eff_lv = s8(level);
        if (level > 0) {
            char name[24];
            std::snprintf(name, sizeof name, "EFF_charge%02d", level);
            p.eff = trEffCreate(name, p.pw->dir, p.pw->pos, 0.0f);
        }
    }
    if (p.eff != 0) klvEffSetPos(u32(p.eff), p.pw->dir, p.pw->pos);
}

TR002_HIT MAPCLS_MINIGAME_002::hit_calc(s32 power, f32 tyre_y, s32 wear_left) const {
    TR002_HIT h{};
    const s32 full = P(551) > 0 ? P(551) : 1;
    // 1. a full charge counts four times for the flight and the grades
    h.D = power >= full ? 4 * power : power;
    h.flight = 0.001f * f32(P(553)) * f32(h.D) / f32(full);
    // 3. the wear by the plain power
    h.wear = power * P(552) / full;
    // The participant stands at y 2.0, so parameters 557 and 558 are the near and far limits of
    // the band, in thousandths of a unit away from it. With 500 and 900 the tyre would have to be
    // between y 1.1 and 1.5.
    h.critical = tyre_y > 2.0f - f32(P(558)) / 1000.0f && tyre_y < 2.0f - f32(P(557)) / 1000.0f;
    if (h.critical) h.wear = h.wear * P(559) / 100;
    // 4.
    h.c = power < full / 3 ? 0 : power < 2 * full / 3 ? 1 : 2;
    h.q = power * 3 / full + 1;
    if (h.q > 3) h.q = 3;
    // 5.-6.
    h.burst = wear_left - h.wear <= 0;
    // The limits are percentages of a full charge. As D reaches 400 percent, a limit above 100 can
    // be met by a full charge only.
    h.grade = h.D > full * P(567) / 100 ? 2 : h.D > full * P(566) / 100 ? 1 : 0;
    h.h = h.D > full * P(561) / 100 ? 2 : h.D > full * P(560) / 100 ? 1 : 0;
    h.points = P(563 + h.h) + (h.burst ? P(569 + h.grade) : 0);
    return h;
}

void MAPCLS_MINIGAME_002::punch(int k) {
    TR002_PLY& p = ply[k];
    TR002_ROPE& r = rope[k];
    const f32* tyre = r.node[kTyre].pos;
    // The punch meets the tyre only when it has swung toward the participant and is not too high.
    // Otherwise nothing happens: no wear, no points, no sound.
    if (!(tyre[1] > 0.3f && tyre[2] < 1.7f)) return;
    const TR002_HIT h = hit_calc(p.power, tyre[1], p.wear);
    // 2. the tyre's flight
    r.vy = -(h.flight + klvRndf(0.04f, 0.07f));
    r.vz = klvRndf(-0.02f, 0.01f);
    // rope_step takes the speeds over and clears the marks. The negative y sends the tyre away
    // from the participant, and the random part moves it even after a weak punch.
    r.set_vy = r.set_vz = 1;
    // Both are set to the same value because rope_pose fades the wobble by their ratio.
    r.wobble = r.wobble0 = klvRndi(320, 480);
    f32 hand[3];
    trNodeWorld(p.pw, "arm2R", nullptr, hand);
    char name[24];
    // 5.
    p.wear -= h.wear;
    if (!h.burst) {
        trChrVce(k, p.pw, klvRndi(3, 6));
    } else {
        // The wear is held at 0 for the gauge in loop3. Setting gone to 1 also starts the timer
        // with which trope_ctrl lets the tyre fall and hangs a new one.
        p.wear = 0;
        p.gone = 1;
        std::snprintf(name, sizeof name, "EFF_smash%02d", h.q);
        trEffCreate(name, p.pw->dir, tyre, 0.0f);
        p.grade = s8(h.grade);
        bonus_kind[k] = p.grade;
        trChrVce(k, p.pw, 7);
        trSe(56 + h.c);
        ssa_tr.start(k + 1, 0);
    }
    // 6.
    p.score += h.points;
    // 7.
    if (h.critical) {
        trEffCreate("EFF_critical", p.pw->dir, hand, 0.0f);
    } else {
        std::snprintf(name, sizeof name, "EFF_Hit%02d", h.q);
        trEffCreate(name, p.pw->dir, hand, 0.0f);
    }
    trSe(51 + h.c);
    // A critical hit plays its own sound on top of the usual one, both chosen by the same third of
    // the charge.
    if (h.critical) trSe(72 + h.c);
}

void MAPCLS_MINIGAME_002::chr_ctrl(int k) {
    TR002_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return;
    const s32 step = s32(klvwk.frame_step);
    const s32 full = P(551) > 0 ? P(551) : 1;
    const s32 shove_full = P(555) > 0 ? P(555) : 1;
    // 1. before play
    if (state < 4) {
        set_anm_speed(pw, 128);
        if (p.anm != kAnmReady) set_anm(k, kAnmReady);
        // The place is set again once, on the second frame; after that the counter stays at 2 and
        // the line does nothing.
        if (p.frames < 2 && ++p.frames == 2) pw_set_pos(pw, p.rest_x, 2.0f, pw->pos[2]);
        tkSetGndFit(pw);
        return;
    }
    // 9. after play
    if (state > 4) {
        // Play can end while a charge is shown, so the effect is removed here, and the button
        // prompt with it.
        charge_eff(k, 0);
        p.prompt = 0;
        if (p.anm != kAnmEnd1 && p.anm != kAnmEnd2) set_anm(k, kAnmEnd1);
        else if (p.anm == kAnmEnd1 && anm_done(k)) set_anm(k, kAnmEnd2);
        return;
    }
    // 2. a gone tyre (and one not hung up yet): wait for the new one
    if (p.gone || rope[k].setup != -1) {
        if (p.anm != kAnmReady && anm_done(k)) set_anm(k, kAnmReady);
        charge_eff(k, 0);
        tkSetPowGage(k, 0, 0);
        return;
    }
    const int L = special ? 1 : 0;
    KLV_PAD pad;
    const bool human = tkPadInput(k, &pad) >= 0;
    const f32* tyre = rope[k].node[kTyre].pos;
    int gauge = 0;
    // Cleared each turn, so the tyre is held only in frames where the hold animation sets it
    // again.
    rope[k].hold = 0;
    switch (p.anm) {
    case kAnmPunch:
        // 4.
        if (!p.hit && p.anm_tm >= kHitLate) p.hit = 1;
        if (p.hit == 1) {
            // The 2 marks the punch as landed, so neither the timer above nor this test fires
            // again in the following frames.
            p.hit = 2;
            punch(k);
        }
        if (anm_done(k)) set_anm(k, kAnmReady);
        break;
    case kAnmGrab:
        // 5.
        p.shove = 0;
        // The shove timer runs at half the pace of the step. In the grab it stops at 832, past the
        // end of the step forward, so the participant waits at the tyre.
        p.shove_tm += step / 2;
        if (p.shove_tm > 832) p.shove_tm = 832;
        if (anm_done(k)) {
            set_anm(k, kAnmHold);
            p.prompt = 1;
        }
        gauge = p.shove * 100 / shove_full;
        break;
    case kAnmHold: {
        // 6.
        p.shove_tm = 832;
        rope[k].hold = 1;
        // The computer lets go with a chance of about 5 percent per 32 step units.
        const bool held = human ? (pad.held & kBtn) != 0 : !(klvRndi(0, 1000) <= step * 50 / 32);
        if (held) {
            p.shove += step;
            if (p.shove > shove_full) p.shove = shove_full;
        } else if (p.shove > 0) {
            set_anm(k, kAnmShove);
            p.shoved = 0;
            p.prompt = 0;
        }
        gauge = p.shove * 100 / shove_full;
        break;
    }
    case kAnmShove:
        // 7.
        p.shove_tm += step / 2;
        // From 832 the timer takes about a fifth of a second to get here. The mark makes the tyre
        // be pushed once per shove.
        if (p.shove_tm >= 1024 && !p.shoved) {
            p.shoved = 1;
            // The 128 gives even the shortest push some speed.
            rope[k].vy = -(0.001f * f32(P(556)) * f32(p.shove + 128) / f32(P(555) - 640));
            rope[k].vz = -klvRndf(0.1f, 0.2f);
            rope[k].set_vy = rope[k].set_vz = 1;
            p.shove = 0;
        }
        if (anm_done(k) || p.shove_tm >= 1728) {
            set_anm(k, kAnmReady);
            // Without this the timer would stay past 1728, and the step at the end of this method
            // would go on placing the participant at rest.
            p.shove_tm = 0;
            pw_set_pos(pw, p.rest_x, 2.0f, pw->pos[2]);
        }
        gauge = p.shove * 100 / shove_full;
        break;
    default: {
        // 3. ready
        if (p.anm != kAnmReady) set_anm(k, kAnmReady);
        // A tyre at rest cannot be punched, so it is grabbed first and any charge is dropped.
        if (tyre_near(k)) {
            set_anm(k, kAnmGrab);
            p.shove_tm = 0;
            p.hit = 0;
            p.charge = 0;
            break;
        }
        bool held;
        if (human) held = (pad.held & kBtn) != 0;
        else held = !(tyre[1] > 0.2f && klvRndi(0, 999) < step * P(574 + L) / 32);
        if (held) {
            // Compared before the charge is raised, so the voice sounds only in the frame that
            // reaches full and not while the button stays down.
            const bool below = p.charge < full;
            p.charge += step;
            if (p.charge >= full) {
                p.charge = full;
                if (below) trChrVce(k, pw, 8);
            }
        } else if (p.charge > 0) {
            set_anm(k, kAnmPunch);
            p.hit = 0;
            // The charge is kept for the hit, which comes later in the animation, after the charge
            // itself has been cleared.
            p.power = p.charge;
            p.charge = 0;
        }
        tkSetAnmBlendRate(pw, f32(p.charge) / f32(full));
        gauge = p.charge * 100 / full;
        break;
    }
    }
    // 8. the step toward the tyre and back while the shove timer runs
    const s32 t = p.shove_tm;
    if (t >= 128 && t <= 768) {
        const f32 s = f32(t - 128) / 640.0f;
        // From 128 to 768 the participant moves from y 2.0 to 0.95 and 0.29 to the side, and from
        // 1472 to 1727 back again. At 448 it is halfway, at y 1.475. Between the two stretches it
        // stays where it was last put.
        pw_set_pos(pw, p.rest_x - 0.29f * s, 2.0f - 1.05f * s, pw->pos[2]);
    } else if (t >= 1472 && t <= 1727) {
        const f32 s = f32(t - 1472) / 256.0f;
        pw_set_pos(pw, p.rest_x - 0.29f + 0.29f * s, 0.95f + 1.05f * s, pw->pos[2]);
    } else if (t >= 1728) {
        pw_set_pos(pw, p.rest_x, 2.0f, pw->pos[2]);
    }
    tkSetGndFit(pw);
    tkSetPowGage(k, gauge, 0);
    // 10. the charge effect
    const bool punching = p.charge > 0;
    const s32 c = punching ? p.charge : p.shove;
    const s32 most = punching ? full : shove_full;
    // The level goes by thirds: with 960 as the most, 300 gives 1, 320 gives 2 and 640 gives 3. A
    // full charge would give 4, so it is capped to the last effect.
    int level = c > 0 ? 1 + c * 3 / most : 0;
    if (level > 3) level = 3;
    charge_eff(k, level);
}

// ---- The tyre ropes ----

void MAPCLS_MINIGAME_002::trope_ctrl(int k) {
    TR002_PLY& p = ply[k];
    TR002_ROPE& r = rope[k];
    if (p.rope == nullptr) return;
    // 1. a gone tyre falls loose for a second, then a new one hangs
    if (p.gone) {
        // The same field is mark and timer. Once past a second it goes back to 0, the rope is
        // reset, and the code runs on so the new tyre swings in this very frame.
        p.gone += s32(klvwk.frame_step);
        if (p.gone > kSec) {
            p.gone = 0;
            p.wear = P(550);
            rope_reset(k);
        } else {
            rope_step(k, true);
            rope_pose(k);
            return;
        }
    }
    // 2. the set-up frames
    if (r.setup >= 0) {
        r.setup++;
        // The model is placed on the second frame and its joints are read on the third, so that
        // the joints are not read in the same frame the model is moved. The -1 tells chr_ctrl that
        // play with this tyre may begin.
        if (r.setup == 2) {
            if (frame_pw != nullptr) trNodeWorld(frame_pw, "P1", nullptr, r.hang);
            r.hang[0] = hang_x(k);
            r.hang[2] -= 0.1f;
            pw_set_pos(p.rope, r.hang[0], r.hang[1], r.hang[2]);
        } else if (r.setup >= 3) {
            rope_first(k);
            r.setup = -1;
        }
        return;
    }
    rope_step(k, false);
    rope_pose(k);
}

// The rope's first running frame: the nodes where the model's joints stand.
void MAPCLS_MINIGAME_002::rope_first(int k) {
    TR002_ROPE& r = rope[k];
    _PWORK* m = ply[k].rope;
    for (int i = 0; i < TR002_ROPE::kNodes; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "J%02d", i);
        trNodeWorld(m, i == kTyre ? "tire_center" : name, nullptr, r.rest[i]);
        TR002_NODE& n = r.node[i];
        std::memcpy(n.pos, r.rest[i], sizeof n.pos);
        std::memcpy(n.old, n.pos, sizeof n.old);
        n.vel[0] = n.vel[1] = n.vel[2] = 0.0f;
        n.damp = i == kTyre ? 0.0f : 0.01f;
        n.grav = i == kTyre ? -0.009f : -0.003f;
        // Each length is measured to the node before, so node 0 has none. These lengths and the
        // rest positions are taken once and used again for every new tyre.
        n.len = i == 0 ? 0.0f : dist3(r.rest[i], r.rest[i - 1]);
    }
    // The tyre is moved only after the lengths are taken, so it starts a unit too high and drops
    // into a swing without stretching the rope.
    r.node[kTyre].pos[1] += klvRndf(-0.2f, 0.2f);
    r.node[kTyre].pos[2] += 1.0f;
}

// A new tyre after a burst.
void MAPCLS_MINIGAME_002::rope_reset(int k) {
    TR002_ROPE& r = rope[k];
    if (frame_pw != nullptr) trNodeWorld(frame_pw, "P1", nullptr, r.hang);
    r.hang[0] = hang_x(k);
    r.hang[2] -= 0.1f;
    if (ply[k].rope != nullptr) pw_set_pos(ply[k].rope, r.hang[0], r.hang[1], r.hang[2]);
    for (int i = 0; i < TR002_ROPE::kNodes; i++) {
        TR002_NODE& n = r.node[i];
        std::memcpy(n.pos, r.rest[i], sizeof n.pos);
        n.vel[0] = n.vel[1] = n.vel[2] = 0.0f;
    }
    // A push still waiting from the old tyre must not reach the new one.
    r.set_vy = r.set_vz = 0;
    // The random offset makes the new tyre start with a swing of its own.
    r.node[kTyre].pos[1] = klvRndf(-0.5f, 0.5f);
    r.wobble = r.wobble0 = klvRndi(960, 1280);
}

void MAPCLS_MINIGAME_002::rope_step(int k, bool loose) {
    TR002_ROPE& r = rope[k];
    TR002_NODE* N = r.node;
    // The end of this method divides by f, so a frame of no length counts as one.
    const f32 f = klvwk.frames_f > 0.0f ? klvwk.frames_f : 1.0f;
    // The speeds are worked out at the end from the way each node has moved, so the corrections
    // for length count in them too.
    for (TR002_NODE& n : r.node) std::memcpy(n.old, n.pos, sizeof n.old);
    // A hanging rope keeps node 0 fixed at the frame. When it is loose that node falls with the
    // rest.
    const int first = loose ? 0 : 1;
    // 3.
    for (int i = 1; i < TR002_ROPE::kNodes; i++) {
        if (i == kTyre && loose) continue;
        for (f32& v : N[i].vel) v *= 1.0f - f * N[i].damp;
    }
    // Set after the damping, so a punch or shove arrives at its full speed, and cleared so that it
    // acts once.
    if (r.set_vy) N[kTyre].vel[1] = r.vy, r.set_vy = 0;
    if (r.set_vz) N[kTyre].vel[2] = r.vz, r.set_vz = 0;
    for (int i = first; i < TR002_ROPE::kNodes; i++) N[i].vel[2] += f * N[i].grav;
    if (r.hold) {
        // Half of the sideways offset goes each time, so a held tyre settles at the middle: 0.4,
        // then 0.2, then 0.1.
        N[kTyre].vel[1] *= 0.5f;
        N[kTyre].pos[1] *= 0.5f;
    }
    for (int i = first; i < TR002_ROPE::kNodes; i++)
        for (int a = 0; a < 3; a++) N[i].pos[a] += f * N[i].vel[a];
    f32* tyre = N[kTyre].pos;
    if (loose) {
        // 4. the tyre bounces off the ground
        if (tyre[2] < 0.5f) {
            tyre[2] = 0.51f;
            N[kTyre].vel[2] = klvRndf(0.2f, 0.3f);
            r.wobble = r.wobble0 = klvRndi(640, 1280);
            trEffCreate("EFF_Tire_Drop", 0.0f, tyre, -0.3f);
            // The sound grows weaker to the sides: 128 at y 0, 64 at 25, and from 50 on it is not
            // played.
            const int v = int(128.0f - 128.0f * std::fabs(tyre[1]) / 50.0f);
            if (v > 0) {
                if (se_observer != nullptr) se_observer(60);
                SNDSePlay(60, v, v);
            }
        }
    } else {
        // 5. the rope kept taut: the tyre drawn out along it
        const f32 dy = tyre[1] - r.hang[1], dz = tyre[2] - r.hang[2];
        const f32 len = std::sqrt(dy * dy + dz * dz);
        if (len > 0.0f) tyre[1] += 0.02f * f * dy / len, tyre[2] += 0.02f * f * dz / len;
    }
    // 6. the lengths, from the tyre up, then from the hang down
    r.passes = loose ? 1 : 8;
    for (int pass = 0; pass < r.passes; pass++) {
        const bool last = pass == r.passes - 1;
        for (int i = kTyre - 1; i >= first; i--) {
            f32* a = N[i].pos;
            const f32* b = N[i + 1].pos;
            f32 d = dist3(a, b);
            // Two nodes on the same spot would otherwise divide by 0.
            if (d < 0.001f) d = 0.001f;
            const f32 s = N[i + 1].len / d;
            for (int c = 0; c < 3; c++) a[c] = b[c] + (a[c] - b[c]) * s;
            if (loose && a[2] < 0.1f) a[2] = 0.1f;
        }
        for (int i = 1; i <= kTyre; i++) {
            // The tyre keeps its place while the rope settles between it and the hang point. Only
            // the last pass draws it in to the rope's length.
            if (i == kTyre && !last) break;
            f32* a = N[i].pos;
            const f32* b = N[i - 1].pos;
            f32 d = dist3(a, b);
            if (d < 0.001f) d = 0.001f;
            const f32 s = N[i].len / d;
            for (int c = 0; c < 3; c++) a[c] = b[c] + (a[c] - b[c]) * s;
            if (loose && a[2] < 0.1f) a[2] = 0.1f;
        }
    }
    // The falling rope's top node carries the model along; a hanging one stays where it was set
    // up.
    if (loose && ply[k].rope != nullptr) pw_set_pos(ply[k].rope, N[0].pos[0], N[0].pos[1], N[0].pos[2]);
    // 7.
    for (TR002_NODE& n : r.node)
        for (int a = 0; a < 3; a++) n.vel[a] = (n.pos[a] - n.old[a]) / f;
}

// The rope model's joints turned to the nodes, and the tyre's wobble.
void MAPCLS_MINIGAME_002::rope_pose(int k) {
    TR002_ROPE& r = rope[k];
    _PWORK* m = ply[k].rope;
    if (m == nullptr) return;
    // 8.
    f32 above = kPi;
    for (int i = 0; i < TR002_ROPE::kNodes; i++) {
        // The slope from this node to the next, in the plane of the swing. The tyre has no next
        // node and takes the slope of the joint above.
        const f32 a = i < kTyre ? -std::atan2(r.node[i + 1].pos[2] - r.node[i].pos[2], r.node[i + 1].pos[1] - r.node[i].pos[1])
                                : above;
        r.angle[i] = a;
        char name[8];
        std::snprintf(name, sizeof name, "J%02d", i);
        // Every joint turns by its difference from the one above, since the turns add up down the
        // rope. Hanging straight, J00 is at -90 degrees and the others at 0.
        trResNode(m, i == kTyre ? "tire_center" : name).SetRotate(Vec{(a - above) * kRad, 0.0f, 0.0f});
        above = a;
    }
    // 9.
    f32 s = 0.0f;
    if (r.wobble > 0 && r.wobble0 > 0) {
        // A wave of a quarter second that fades in step with the time left. With 360 of 480 left
        // it is 0.8 * 0.75 * 1 = 0.6, so the tyre is scaled by 1.6 in y and 0.4 in z. At 0 the
        // scale is plain again.
        s = 0.8f * (f32(r.wobble) / f32(r.wobble0)) * std::sin(2.0f * kPi * f32(r.wobble0 - r.wobble) / 480.0f);
        r.wobble -= s32(klvwk.frame_step);
        if (r.wobble < 0) r.wobble = 0;
    }
    trResNode(m, "tire_center").SetScale(Vec{1.0f, 1.0f + s, 1.0f - s});
}

// ---- Score and HUD ----

void MAPCLS_MINIGAME_002::set_score() {
    // Cleared before the lines; unlike in the caravan game, nothing is written over the total
    // after them.
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].score, 4363);
    res.score_kind = 1;
    tkScoreRank(576);
}

void MAPCLS_MINIGAME_002::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (int k = 0; k < ply_num; k++)
        for (_PWORK* m : {ply[k].pw, ply[k].base, ply[k].rope})
            if (m != nullptr) pd_update_pos(m);
    if (frame_pw != nullptr) pd_update_pos(frame_pw);
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    if (IsSceneAnmExec() || cam_freeze || pause_open || tkOpeningExec()) return;
    tkHudPages();
    constexpr int layer = 4106;
    tkAnnNumb((remain + 1600) / kSec, 52, layer);
    const int base = tkScoreBase();
    // The tyre gauges have separate runs of numbers: 91 and 92 for two participants, 93 to 95 for
    // three, and from 96 otherwise.
    const int bottom = ply_num == 2 ? 91 : ply_num == 3 ? 93 : 96;
    for (int k = 0; k < ply_num; k++) {
        tkScorePnt(k, ply[k].score, base + k, layer);
        tkTyreGage(ply[k].wear, P(550), bottom + k, layer);
        // The button is shown to people only, from the end of the grab until they let go.
        if (state == 4 && !com_flag[k] && ply[k].prompt) tkTyreBtn(k, bottom + k, layer);
    }
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    for (int k = 0; k < ply_num; k++) trMarkerDraw(ply[k].pw, k);
}

void mpprg_minigame_002(int step) { program<MAPCLS_MINIGAME_002, mprg, 10>(step); }
