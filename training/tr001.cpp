// Mini-game 1, the caravan pull: the participants, belted and roped to a caravan, drag it down the
// track by pressing for power; when all of them hold full power long enough the team gets a boost.
#include "training/tr001.h"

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
#include "colli/phys_string.h"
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
constexpr int kCaravan = 4018, kRopeFirst = 4019, kMarker = 4030;
// belts by the player definition's body type (0-5)
constexpr s16 kBelt[6] = {4027, 4024, 4023, 4026, 4028, 4025};
constexpr int kEffects = 4;
// Times in this game count in step units, 1920 to the second, so kPlayTime is 57600 / 1920 = 30
// seconds. Parameters multiplied by 32 are given in sixtieths of a second.
constexpr s32 kSec = 1920;
constexpr s32 kPlayTime = 57600;
constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;
constexpr f32 kStartY = -20.0f;
constexpr int kAnmWait = 10, kAnmReady = 0, kAnmPull = 1, kAnmEnd1 = 2, kAnmEnd2 = 3, kAnmSpectator = 4;
constexpr u32 kBtnPull = 0x30;

// The caravan's rope anchor of participant k of n.
const char* anchor(int k, int n) {
    static const char* two[2] = {"P2", "P3"};
    static const char* three[3] = {"P2", "P5", "P3"};
    static const char* four[4] = {"P1", "P2", "P3", "P4"};
    // The masks and the modulo keep the index inside each table. A count other than 2 or 3 takes
    // the table of four.
    return n == 2 ? two[k & 1] : n == 3 ? three[k % 3] : four[k & 3];
}

}  // namespace

MAPCLS_MINIGAME_001* mprg_tr001;
f32 tirerot;

// ---- Construction (loader thread) ----

void MAPCLS_MINIGAME_001::construct(int limit) {
    const int n = tkConstructStart(393216, limit, &spectators);
    tkConstructChrs(393216, n, spectators);
    klvMcbOpen(393217);
    MDLRegist(kCaravan);
    MDLRegist(kMarker);
    // Only as many ropes as participants are loaded, one model each from kRopeFirst up. The belts
    // are all loaded, because toploop picks one by body type later.
    for (int k = 0; k < n; k++) MDLRegist(kRopeFirst + k);
    for (s16 b : kBelt) MDLRegist(b);
    tkConstructStage(kEffects, 262175, kStage);
    ShadowOffset = 0.0f;
    remain = kPlayTime;
    distance = 0.0f;
    fill_stages();
    tkChrTexLoad(n);
    tkSeLoad();
}

void MAPCLS_MINIGAME_001::fill_stages() {
    for (int s = 0; s < kStages; s++) {
        // Stages 0 to 3 read their own rows of three parameters, so stage 3 takes 531 to 533. From
        // stage 4 on the row is that of stage 2, parameters 528 to 530.
        const int from = 522 + 3 * (s < 4 ? s : 2);
        stage_tbl[s] = TR001_STAGE{P(from), P(from + 1), P(from + 2)};
    }
}

// ---- Top loop ----

f32 MAPCLS_MINIGAME_001::row_x(int k) const { return 0.65f * f32(ply_num - 1) - 1.3f * f32(k); }

void MAPCLS_MINIGAME_001::target(f32* t) const {
    // With no caravan the x and z fall back to 0, but the y still follows car_y. The second entry
    // of the camera record is in hundredths of a unit. loop1 calls this after car_ctrl, so the
    // camera aims at where the caravan now stands.
    t[0] = caravan != nullptr ? caravan->pos[0] : 0.0f;
    t[1] = car_y + 1.92f;
    t[2] = (caravan != nullptr ? caravan->pos[2] : 0.0f) + f32(trGetCamParam(0)[1]) / 100.0f;
}

void MAPCLS_MINIGAME_001::toploop() {
    const int n = ply_num;
    // 1. the stage and the caravan
    MAPCreate(kStage, false);
    trDaylightSet(&saved_mode, &saved_clear);
    // restore_light does nothing until this is set, so it must come after trDaylightSet has filled
    // the saved mode and clear values.
    lit = 1;
    car_y0 = car_y = kStartY;
    tirerot = 0.0f;
    caravan = pw_aloc(nullptr, kCaravan, 1);
    if (caravan != nullptr) {
        caravan->flag |= PW_NOCOLLI;
        pw_set_pos(caravan, 0.0f, car_y, 0.0f);
        caravan->dir = kPi / 2;
    }
    // 2. the participants with their belts
    const colli::_Vec3D grav{-4.2f, -7.2f, 0.0f};
    for (int k = 0; k < n; k++) {
        TR001_PLY& p = ply[k];
        PLAYER_DEF* def = tkGetPlyDef(k);
        p.pw = pw_aloc_id(def, nullptr, def->ply_id, trGetCharacter(k), 0x11);
        if (p.pw == nullptr) continue;
        p.pw->flag |= PW_NOCOLLI;
        const int bt = def->body_type.get();
        // A body type outside 0 to 5 takes the first belt instead of reading past the table.
        p.belt = trBeltAttach(p.pw, kBelt[bt >= 0 && bt < 6 ? bt : 0], &p.attach);
        if (p.belt != nullptr && p.belt->disp != nullptr) colli::String_SetGravity(p.belt->disp, &grav);
        // row_x centres the row on 0 with 1.3 between neighbours: four participants stand at x
        // 1.95, 0.65, -0.65 and -1.95. The track runs toward rising y, so they start ahead of the
        // caravan at -20.
        pw_set_pos(p.pw, row_x(k), -18.3f, 0.0f);
        p.pw->dir = kPi / 2;
        tkSetGndFit(p.pw);
        trShadowSize(p.pw, 0);
        pw_ini_anm(p.pw, kAnmWait, 0);
        if (p.pw->disp != nullptr) colli::String_SetGravity(p.pw->disp, &grav);
    }
    // 3. the ropes
    for (int k = 0; k < n; k++) {
        TR001_PLY& p = ply[k];
        p.rope = pw_aloc(nullptr, s16(kRopeFirst + k), 1);
        if (p.rope == nullptr) continue;
        p.rope->flag |= PW_NOCOLLI;
        pw_set_pos(p.rope, row_x(k), -15.0f, 0.5f);
        p.rope->dir = 0.0f;
    }
    // This one callback poses every rope, so without the first rope none of them is posed. The
    // argument carries the game object, which the static callback cannot reach otherwise.
    if (ply[0].rope != nullptr) {
        ply[0].rope->proc = rope_pw_cb;
        ply[0].rope->proc_arg = reinterpret_cast<uintptr_t>(this);
    }
    // 4. spectators along both sides of the track
    for (int i = 0; i < spectators; i++) {
        PLAYER_DEF* def = tkGetGalleryDef(i);
        crowd[i] = pw_aloc_id(def, nullptr, def->ply_id, 0, 0x11);
        if (crowd[i] == nullptr) continue;
        crowd[i]->flag |= PW_NOCOLLI;
        const bool even = i % 2 == 0;
        // With three or four participants the spectators alternate, one every 5 units: the first
        // at -12.5 on one side, the second at -7.5 on the other. With fewer they stand in facing
        // pairs, so the first two are both at -12.5.
        const f32 y = n > 2 ? -12.5f + 5.0f * f32(i) : -12.5f + 5.0f * f32(i / 2);
        pw_set_pos(crowd[i], even ? -4.0f : 4.0f, y, 0.0f);
        crowd[i]->dir = even ? 0.0f : kPi;
        tkSetGndFit(crowd[i]);
        trShadowSize(crowd[i], 0);
        pw_ini_anm(crowd[i], kAnmSpectator, 0);
    }
    // 5. the track-side markers
    for (int m = 0; m < 22; m++) {
        marker[m] = pw_aloc(nullptr, kMarker, 1);
        if (marker[m] == nullptr) continue;
        marker[m]->flag |= PW_NOCOLLI;
        // Two by two on opposite sides, 5 units apart: markers 0 and 1 stand at the caravan's
        // start, y -20, and the last pair at y 30.
        pw_set_pos(marker[m], m % 2 == 0 ? -4.0f : 4.0f, kStartY + 5.0f * f32(m / 2), 0.0f);
    }
    // 6. the camera
    target(trg);
    tkCamInit(trg);
    app_wk.loop_hook = CameraSetPerspective;
    tkLoopTop();
    state = 0;
    app_wk.flag |= 0x04080000u;
    trOutlineFromParam(&saved_outline);
}

void MAPCLS_MINIGAME_001::restore_light() {
    if (!lit) return;
    trDaylightRestore(saved_mode, saved_clear);
    klvwk.outline_col[0] = saved_outline;
}

// ---- Per frame ----

void MAPCLS_MINIGAME_001::loop1() {
    if ((klvwk.pause_a & 0x4) || (app_wk.flag & APPF_MCHG)) return;
    // The order matters. game_ctrl comes first so a change of state counts in the same frame, the
    // characters then set the power that car_ctrl turns into speed, and the camera target is taken
    // from the moved caravan. The result screen can run in the very frame that game_ctrl enters
    // state 7.
    tkLoop1();
    game_ctrl();
    for (int k = 0; k < ply_num; k++) chr_ctrl(k);
    car_ctrl();
    tkGalleryCtrl(crowd, spectators, kAnmSpectator);
    target(trg);
    tkCamExec(trg, 0);
    if (state == 7) tkResultExe();
}

void MAPCLS_MINIGAME_001::game_ctrl() {
    switch (state) {
    case 4: tkFlowCountdown(&state, &remain); break;
    default: {
        // The state is kept from before the call because tkFlowCommon gets its address and may
        // change it. In state 2 the players are put at y -16.8, which is the start of the caravan
        // plus 3.2. That is the spot chr_ctrl gives them in play with no lean, so they do not jump
        // when the pull begins.
        const s8 was = state;
        if (tkFlowCommon(&state)) {
            set_score();
            tkResultCam(0.0f, car_y + 3.2f);
            state = 7;
        } else if (was == 2) {
            // The opening shows the players on their start row.
            for (int k = 0; k < ply_num; k++)
                if (ply[k].pw != nullptr) pw_set_pos(ply[k].pw, row_x(k), -16.8f, 0.0f);
        }
        break;
    }
    }
}

bool MAPCLS_MINIGAME_001::boost_ready() const {
    for (int k = 0; k < ply_num; k++) {
        const TR001_PLY& p = ply[k];
        // One participant still boosting, or short of the time its own stage needs, holds the
        // boost back for the whole team.
        if (p.boost_tm > 0 || p.full_tm < stage_tbl[p.stage].need * 32) return false;
    }
    // An empty team would pass the loop untested, so it is refused here.
    return ply_num > 0;
}

void MAPCLS_MINIGAME_001::boost_start() {
    for (int k = 0; k < ply_num; k++) {
        TR001_PLY& p = ply[k];
        p.boost_tm = P(513) * 32;
        // The time starts over, so the next boost has to be earned with a new unbroken hold.
        p.full_tm = 0;
        if (p.pw != nullptr) {
            // The old aura goes before its handle is overwritten; afterwards nothing could remove
            // it.
            trEffDestroy(p.aura);
            p.aura = trAuraFull(this, k, p.pw);
            trChrVce(k, p.pw, 2);
        }
        // The stage stops at the last entry because it indexes stage_tbl directly.
        if (p.stage < kStages - 1) p.stage++;
        // The camera is shared, so it is armed once per boost and only when it is off.
        // tr001_camera_ext counts the delay down and then switches the view.
        if (k == 0 && bcam == 0) {
            bcam = 1;
            bcam_delay = P(514) * 32;
        }
    }
    trSe(68);
    ssa_tr.start(16, 0);
}

// Steps 4-7 of the pull: the press, the power, the boost's run and the full-power time; after the
// last participant the boost starts for all once everyone has held full power long enough.
void MAPCLS_MINIGAME_001::pull_power(int k, bool pressed) {
    TR001_PLY& p = ply[k];
    const s32 step = s32(klvwk.frame_step);
    // M is full power. It is held to at least 1 because chr_ctrl and rope_ctrl divide by the same
    // value.
    const s32 M = P(512) > 0 ? P(512) : 1;
    const TR001_STAGE& st = stage_tbl[p.stage];
    // 4.
    if (pressed) p.presses++;
    // 5.
    if (pressed || p.boost_tm > 0) {
        p.power += st.gain;
        // Power may pass full by one press, which leaves a little slack before it drops below M.
        // With a full power of 1000, a gain of 50 and a loss of 10 per 32 units, the cap is 1050
        // and five such steps without a press still count as full.
        if (p.power > M + st.gain) p.power = M + st.gain;
    } else {
        p.power -= step * st.loss / 32;
        if (p.power < 0) p.power = 0;
    }
    // 6.-7.
    if (p.boost_tm > 0) {
        if (p.aura != 0 && p.pw != nullptr) klvEffSetPos(u32(p.aura), p.pw->dir, p.pw->pos);
        p.boost_tm -= step;
        // When the boost runs out the power drops to nothing, so everyone has to build it up
        // again. All boosts start together with the same length, so the first participant can
        // switch the shared camera off for the team.
        if (p.boost_tm <= 0) {
            p.boost_tm = 0;
            p.power = 0;
            p.full_tm = 0;
            trEffDestroy(p.aura);
            p.aura = 0;
            if (k == 0 && bcam != 0) {
                bcam = 0;
                if (cam != nullptr) tkCamExec(trg, 1);
            }
        }
    } else {
        // This is an unbroken hold, not a sum: a single frame below full power puts it back to 0.
        p.full_tm = p.power < M ? 0 : p.full_tm + step;
    }
    // The test waits for the last participant so that all full-power times belong to this frame.
    // Started earlier, the boost would already be shortened for those whose turn in the loop was
    // still to come.
    if (k == ply_num - 1 && boost_ready()) boost_start();
}

void MAPCLS_MINIGAME_001::chr_ctrl(int k) {
    TR001_PLY& p = ply[k];
    _PWORK* pw = p.pw;
    if (pw == nullptr) return;
    const s32 step = s32(klvwk.frame_step);
    const f32 f = klvwk.frames_f;
    if (state == 4) {
        const s32 M = P(512) > 0 ? P(512) : 1;
        // The special flag picks the second parameter of each computer pair: 519 instead of 518
        // and 521 instead of 520.
        const int L = special ? 1 : 0;
        // 1.
        tkChgAnm(pw, kAnmPull);
        // The participant's number is added so that identical clips drift apart. At half power
        // participant 2 plays at 96 + 2 + 48 = 146, and a boost sets 255 for all.
        trAnmSpeed(pw, p.boost_tm > 0 ? 255 : 96 + k + 96 * p.power / M);
        // 2.
        p.total += p.power;
        const f32 lean_to = 2.0f * f32(p.power) / f32(M), most = 0.004f * f;
        // The lean follows the power, 2 units at full, but moves by at most 0.004 per frame unit
        // either way. The fmin makes the last move land on the goal instead of swinging past it.
        p.lean += lean_to > p.lean ? std::fmin(lean_to - p.lean, most) : -std::fmin(p.lean - lean_to, most);
        pw_set_pos(pw, pw->pos[0], car_y + 3.2f + p.lean, pw->pos[2]);
        // 3.-4.
        bool pressed = false;
        if (com_flag[k]) {
            // The chance grows with the frame step, so the rate of pressing stays about the same
            // for long and short frames. After a press the computer waits out the hold-off, which
            // stops at 0.
            if (p.hold == 0 && klvRndi(0, 1000) < step * P(518 + L) / 32) {
                pressed = true;
                p.hold = P(520 + L);
            } else {
                p.hold = p.hold > step ? p.hold - step : 0;
            }
        } else {
            KLV_PAD pad;
            pressed = tkPadInput(k, &pad) >= 0 && (pad.pressed & kBtnPull) != 0;
        }
        pull_power(k, pressed);
        // 8.
        tkSetPowGage(k, p.power * 100 / M, p.boost_tm > 0 ? 1 : 0);
        // 9.
        if (p.power > 128) {
            p.rush_tm -= step;
            if (p.rush_tm <= 0) {
                // The stronger the pull, the closer together the effects: 768 step units apart at
                // half power and 448 at full.
                p.rush_tm = 1088 - 640 * p.power / M;
                f32 head[3];
                trNodeWorld(pw, "head", nullptr, head);
                trEffCreate("EFF_Rush01", pw->dir, head, 0.0f);
                if (bcam == 2) {
                    f32 front[3];
                    tkCalPosFront(pw->pos, pw->dir, 0.5f, front);
                    trEffCreate("EFF_Dust01", pw->dir, front, 0.0f);
                }
            }
            if (bcam == 2) trChrVceRnd(k, pw, 3, 6, &p.vce_tm);
        }
    } else if (state > 4) {
        trAnmSpeed(pw, 96 + 10 * k);
        // Play can end in the middle of a boost. pull_power no longer runs then, so the aura has
        // to be removed here.
        trEffDestroy(p.aura);
        p.aura = 0;
        // the second after the first has ended (one that reports no end is held a second)
        p.anm_tm += step;
        if (p.end_anm == 0) {
            p.end_anm = 1, p.anm_tm = 0;
            tkChgAnm(pw, kAnmEnd1);
        } else if (p.end_anm == 1 && (tkChkAnmEnd(pw) || p.anm_tm >= kSec)) {
            p.end_anm = 2;
            tkChgAnm(pw, kAnmEnd2);
        }
    } else {
        trAnmSpeed(pw, 128 + 6 * k);
        if (!p.wait_drawn) {
            p.wait_drawn = 1;
            // A wait of half a second to three seconds, different for each participant, so they do
            // not all take the ready pose at once. It only counts down from state 2 on.
            p.wait = klvRndi(960, 5760);
        }
        if (state >= 2) {
            p.wait = p.wait > step ? p.wait - step : 0;
            if (p.wait == 0) tkChgAnm(pw, kAnmReady);
        } else {
            tkChgAnm(pw, kAnmWait);
        }
    }
    tkColliCalc(pw);
}

void MAPCLS_MINIGAME_001::car_ctrl() {
    const f32 f = klvwk.frames_f;
    // 1.
    f32 a = -0.001f * speed * f32(P(516));
    if (state == 4) {
        for (int k = 0; k < ply_num; k++) {
            f32 power = f32(ply[k].power);
            // During a boost the power counts by a percentage, parameter 515; the participant's
            // stored power stays as it is.
            if (ply[k].boost_tm > 0) power = power * f32(P(515)) / 100.0f;
            a += 0.00001f * power / 1000.0f * f32(P(517));
        }
    } else if (state > 4) {
        // After play the caravan brakes hard instead of stopping dead, and car_y goes on growing
        // while it rolls.
        a -= 0.05f;
    } else {
        a -= 0.003f;
    }
    // 2.
    speed += 0.01f * a * f;
    // Without this the braking would send the caravan backwards.
    if (speed < 0.0f) speed = 0.0f;
    // 3.
    if (speed > 0.0f) car_y += speed * f;
    if (speed > 0.0f && caravan != nullptr) {
        // The wheels turn one degree for every 0.014 units travelled, so a full turn takes 5.04
        // units. The angle is kept below 360 degrees.
        tirerot += (speed / 0.014f) * 0.0174533f * f / kDeg;
        tirerot = std::fmod(tirerot, 360.0f);
        rock = std::fmod(rock + 7.0f * speed * f, 2.0f * kPi);
        // The body rocks with the distance covered, so it stops when the caravan does. The swing
        // grows with speed up to 0.2618 radians, 15 degrees, reached at a speed of about 0.0214.
        // SetRotate takes degrees, hence the division.
        const f32 A = std::fmin(12.217f * speed, 0.2618f);
        for (const char* t : {"tire1", "tire2", "tire3"}) trResNode(caravan, t).SetRotate(Vec{tirerot, 0.0f, 0.0f});
        trResNode(caravan, "caravan").SetRotate(Vec{0.0f, 0.0f, A * std::sin(rock) / kDeg});
    }
    // 4.
    if (caravan != nullptr) {
        pw_set_pos(caravan, caravan->pos[0], car_y, caravan->pos[2]);
        tkColliCalc(caravan);
    }
    distance = car_y - car_y0;
    // 5.
    if (state == 4 && remain > 2240) {
        creak_tm -= s32(klvwk.frame_step);
        if (creak_tm <= 0) {
            trSe(66);
            creak_tm = klvRndi(1280, 2560);
        }
    }
}

// The first rope's character callback: every rope after the characters have moved.
void MAPCLS_MINIGAME_001::rope_pw_cb(void* pw, unsigned long arg) {
    (void)pw;
    auto* g = reinterpret_cast<MAPCLS_MINIGAME_001*>(arg);
    if (g == nullptr) return;
    for (int k = 0; k < g->ply_num; k++) g->rope_ctrl(k);
}

void MAPCLS_MINIGAME_001::rope_ctrl(int k) {
    if (frame == 1) return;
    TR001_PLY& p = ply[k];
    if (p.pw == nullptr || p.belt == nullptr || p.rope == nullptr || caravan == nullptr) return;
    static const f32 hook[3] = {0.0f, 0.04f, -0.04f};
    f32 from[3], to[3];
    trNodeWorld(p.belt, "P0", hook, from);
    trNodeWorld(caravan, anchor(k, ply_num), nullptr, to);
    f32* h = p.rope_h;
    // The ends are pinned to the belt and the caravan before the sag is worked out, so the rope
    // stays attached at both.
    h[0] = from[2], h[10] = to[2];
    // In a pause the ends are still followed but the sag does not move on.
    if (!(klvwk.pause_a | klvwk.pause_b)) {
        const s32 M = P(512) > 0 ? P(512) : 1;
        // The last value falls from 0.05 with no power to 0.02 at full power.
        trRopeSag(h, p.rope_d, state == 4, 0.05f - 0.03f * f32(p.power) / f32(M));
    }
    // the joints evenly between the ends; the rope faces 0: the 3D library's axes are (y, z, x)
    const f32* at = p.rope->pos;
    trResNode(p.rope, "J00").SetTranslate(Vec{from[1] - at[1], h[0] - at[2], from[0] - at[0]});
    for (int j = 1; j <= 10; j++) {
        char name[8];
        std::snprintf(name, sizeof name, "J%02d", j);
        // Each joint is placed relative to the one before. Ten equal parts of the span and the
        // height differences add up to the whole way from belt to anchor, so J10 lands on the
        // anchor.
        trResNode(p.rope, name).SetTranslate(Vec{(to[1] - from[1]) / 10.0f, h[j] - h[j - 1], (to[0] - from[0]) / 10.0f});
    }
}

void MAPCLS_MINIGAME_001::set_score() {
    res.total = 0;
    for (int k = 0; k < ply_num; k++) tkScoreLine(k, ply[k].presses, 4362);
    // Written after the lines so that the team's total is the distance, whatever tkScoreLine left
    // there; the presses stay each participant's own score. A distance of 12.34 gives 123.
    res.total = distance_score(distance);
    res.score_kind = 0;
    tkScoreRank(534);
}

void MAPCLS_MINIGAME_001::loop3() {
    if (klvwk.pause_a & 0x4) return;
    tkLoop3();
    for (int k = 0; k < ply_num; k++) {
        if (ply[k].pw != nullptr) pd_update_pos(ply[k].pw);
        if (ply[k].rope != nullptr) pd_update_pos(ply[k].rope);
    }
    if (caravan != nullptr) pd_update_pos(caravan);
    for (int i = 0; i < spectators; i++)
        if (crowd[i] != nullptr) pd_update_pos(crowd[i]);
    for (_PWORK* m : marker)
        if (m != nullptr) pd_update_pos(m);
    // The models above are updated all the same; only the display on top is left out during
    // scenes, a frozen camera, the pause or the opening.
    if (IsSceneAnmExec() || cam_freeze || pause_open || tkOpeningExec()) return;
    tkHudPages();
    constexpr int layer = 4106;
    // The sum shows 30 at the start and turns to 29 when less than 56000 is left. It reaches 0 in
    // the last sixth of a second.
    tkAnnNumb((remain + 1600) / kSec, 52, layer);
    tkScoreLen(distance_score(distance), 54, layer);
    const int base = tkScoreBase();
    for (int k = 0; k < ply_num; k++) tkScorePnt(k, ply[k].presses, base + k, layer);
    for (int r : {53, 55, 45, 46, 47, 48, 49, 50, 51}) tkLot1Draw(r, layer);
    for (int k = 0; k < ply_num; k++) trMarkerDraw(ply[k].pw, k);
}

// ---- The boost camera ----

void tr001_camera_ext() {
    MAPCLS_MINIGAME_001* g = mprg_tr001;
    if (g == nullptr) return;
    if (g->bcam == 1) {
        // When the delay runs out the code goes straight on to the boost view in the same frame.
        g->bcam_delay -= s32(klvwk.frame_step);
        if (g->bcam_delay > 0) return;
        g->bcam = 2;
        g->bcam_tm = 0;
    }
    if (g->bcam != 2) return;
    const s16* rec = g->trGetCamParam(2);
    if (rec[0] <= 0) return;  // no boost view in the file: the eye cannot stand on the target
    // The swing of the view stands still while the pause is open.
    if (!g->pause_open) g->bcam_tm += u32(klvwk.frame_step);
    klvwk.cam_dist = f32(rec[0]) / 100.0f;
    klvwk.cam_pitch = f32(rec[2]) * kDeg;
    klvwk.cam_yaw = (f32(rec[3]) - tkSubCls::tkCalCosVal(f32(rec[5]), 0.0f, f32(rec[4]) / 2.0f, g->bcam_tm)) * kDeg;
    klvwk.cam_trg[0] = g->trg[0], klvwk.cam_trg[1] = g->trg[1];
    klvwk.cam_trg[2] = (g->caravan != nullptr ? g->caravan->pos[2] : 0.0f) + f32(rec[1]) / 100.0f;
    // Called last, because the distance, angles and target written above are what it has to work
    // from.
    klvCamCalCam();
}

void mpprg_minigame_001(int step) { program<MAPCLS_MINIGAME_001, mprg_tr001, 10>(step); }
