// Keeper actions (punch, catch, carrying and releasing the held ball) and the keeper judgement
// (the verdict on a struck shot and the reach test along the ball's predicted path).
#include "match/action.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chara/pchr.h"
#include "colli/Circle.h"
#include "colli/Line.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/broadcast.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;
constexpr f32 kDeg45 = 0.785398f;
constexpr f32 kDeg30 = 0.523599f;
constexpr u8 kNobody = 100;
constexpr f32 kHoldRelease = 300.0f;  // frames a keeper keeps the ball before he punts it himself


f32 fstep() { return klvwk.frames_f; }
f32 param_m(int n) { return f32(MM_getParam(n)) / 100.0f; }
// Up the pitch: towards the goal the keeper's team attacks.
f32 forward(const _PWORK* p) { return kPi / 2.0f * match_info.dir_sign[p->team & 1][2]; }
// From player number 32 on the result is 0, so the shift stays defined and such a player never
// counts as holding the claim.
u32 my_bit(const _PWORK* p) { return p->ply_no < 32 ? 1u << p->ply_no : 0u; }
bool holds_claim(const _PWORK* p) { return (match_info.kick_owner & my_bit(p)) != 0; }
// Never takes the claim from someone else, so callers have to check holds_claim afterwards before
// they move the ball.
void claim(const _PWORK* p) {
    if (match_info.kick_owner == 0) match_info.kick_owner = my_bit(p);
}

_PWORK* ball() { return bctrl_get_pw(); }
// Without a ball the area is 0, which makes save_allowed refuse.
u16 ball_area() { return ball() != nullptr ? ball()->area : 0; }
s32 ball_wait() { return ball() != nullptr ? ball()->ball_wait : 0; }
u8 ball_kicker() { return ball() != nullptr ? ball()->ball_kicker : kNobody; }

bool anm_ended(_PWORK* p) { return act_anm_ended(p); }

// `a` kept within `lim` either side of `ref`.
f32 clamp_ang(f32 a, f32 ref, f32 lim) {
    // The signed difference from ref to a. With ref 0, a 100 degrees and lim 45 the result is 45
    // degrees; an angle within the limit comes back unchanged.
    const f32 d = klvCalDiffAng(ref, a);
    if (d > lim) return klvCalRegularAng(ref + lim);
    if (d < -lim) return klvCalRegularAng(ref - lim);
    return a;
}

void turn_by(_PWORK* p, f32 to, f32 max_step) {
    pw_set_dir(p, klvCalRegularAng(p->dir + klvCalMovAng(p->dir, to, max_step)));
}

// Contact data of an animation: frame, angle from the facing, reach, height; frame 20 when missing.
struct Contact {
    f32 frame, ang, dist, height;
};
Contact contact_of(_PWORK* p, int anim) {
    f32 c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The fallback puts the contact on the body itself. Its frame 20 matters to act_catch_kick,
    // which uses it as the countdown to the release.
    if (pw_get_nodepos(p, anim, c) == 0) return Contact{20.0f, 0.0f, 0.0f, 0.0f};
    return Contact{c[0], c[1], c[2], c[3]};
}

u8 mate_of(const _PWORK* p, const float* at) {
    // The keeper's own bit is added so that he isn't chosen as his own receiver.
    return sel_near(at, p->team, get_exclude(p->team, 1, 1, 1) | (p->team_no < 32 ? 1u << p->team_no : 0u));
}
u8 opp_of(const _PWORK* p, const float* at) {
    const u8 o = u8(1 - (p->team & 1));
    return sel_near(at, o, get_exclude(o, 1, 1, 1));
}

// ---- Keeper judgement ----

// Step 2: the distance loss of the shot value.
int dist_loss(f32 d2) {
    // Takes a squared distance: nothing is lost up to 20 m and 180 from 200 m on. At 50 m, 2500,
    // the loss is 180 * 2100 / 39600, cut down to 9.
    if (d2 <= 400.0f) return 0;
    if (d2 >= 40000.0f) return 180;
    return int(180.0f * (d2 - 400.0f) / 39600.0f);
}

// Step 3: the factor of the shot level.
f32 level_factor(_PWORK* shooter) {
    // The shooter's level counts only out of a dribble; from any other state level 2 and so 1.9
    // applies.
    const s32 lv = match_info.mi_state == MI_STATE_DRIBBLE ? MP_getShootLevel(shooter) : 2;
    return lv == 0 ? 1.3f : lv == 1 ? 1.6f : 1.9f;
}

s32 param_of(_PWORK* p, int k) {
    return MI_getPlayerParamValue(p, match_info.player_param[p->ply_no % MI_PLAYERS].param[k], k);
}

// Steps 7 and 9: true when the keeper wins one of 51 draws.
bool keeper_wins(s32 s, s32 k) {
    // The keeper loses only if he loses all 51 draws. The margin of 10 means that a shot value
    // from 0 to 10 can't beat him as long as k isn't negative.
    for (int i = 0; i < 51; i++) {
        const s32 a = _MatchRandomi(0, s);
        const s32 b = _MatchRandomi(0, k);
        if (b + 10 >= a) return true;
    }
    return false;
}

// Step 8.
u8 verdict(s32 s, s32 k, bool stamina) {
    // c is the percentage for verdict 1. A shot of 120 against 100 gives 30, so draws up to 30
    // succeed, though without stamina some of them turn into 2.
    const s32 c = k + 50 - s;
    const s32 n = _MatchRandomi(0, 100);
    if (c >= n) return (!stamina && _MatchRandomi(0, 2) != 0) ? 2 : 1;
    // For a shot of 190 against 100, c is -40: verdict 0 then has a chance of about 40 percent and
    // the rest becomes 2.
    if (c < 0 && f32(std::abs(c)) >= _MatchRandomf(0.0f, 100.0f)) return 0;
    return 2;
}

// ---- Punch and catch ----

struct Save {
    int id;          // ACT_PUNCH or ACT_CATCH
    int button;      // action button cleared every frame
    int anim[5][2];  // front low/mid/high, side 1 low/high (side 2 below)
    int side2[2];
    int getup[3];    // front, side 1, side 2
};
constexpr Save kPunch = {ACT_PUNCH, 8, {{95, 0}, {97, 0}, {98, 0}, {22, 23}, {0, 0}}, {19, 20}, {96, 24, 21}};
constexpr Save kCatch = {ACT_CATCH, 7, {{9, 0}, {11, 0}, {12, 0}, {16, 17}, {0, 0}}, {13, 14}, {10, 18, 15}};

// Refusals of the start (steps 1 to 5).
bool save_allowed(const _PWORK* p, bool punch) {
    const MATCH_INFO& mi = match_info;
    if (ball_wait() >= 4) return false;
    // During a shot the save can start only while gk_sp_time is exactly 4, not before or after.
    if (mi.mi_state == MI_STATE_SHOOT && p->gk_sp_time != 4) return false;
    if (mi.mi_state == MI_STATE_WAZASHOOT) return false;
    if (punch) {
        const u8 kicker = ball_kicker();
        // A loose ball last played by a team-mate may be punched while ctrl_timer2 runs. Player
        // numbers run 11 to a team, so kicker 14 belongs to team 14 / 11 = 1.
        const bool mate_loose = mi.mi_state == MI_STATE_FREE && kicker < MI_PLAYERS && kicker != p->ply_no &&
                                kicker / 11 == p->team && mi.ctrl_timer2 > 0.0f;
        if (!mate_loose && (mi.shoot_slowed != 0 || mi.mi_state != MI_STATE_SHOOT)) return false;
    } else if (mi.mi_state == MI_STATE_SHOOT && mi.shoot_slowed != 1) {
        return false;
    }
    return (ball_area() & 0x20) != 0;
}

// walk is the reach speed for a front save, dive the one for a sideways save. search_point turns
// both into a radius through chk_gk_front.
void reach_speeds(bool punch, f32* walk, f32* dive) {
    if (punch) {
        *walk = 2.0f * MOV_SPD_CATCH_F, *dive = 2.0f * MOV_SPD_CATCH_S;
        return;
    }
    *walk = MOV_SPD_CATCH_F, *dive = MOV_SPD_CATCH_S;
    const s32 st = match_info.mi_state;
    if (st == MI_STATE_SHOOT || st == MI_STATE_WAZASHOOT) *walk *= 2.0f, *dive *= 2.0f;
    if (st == MI_STATE_DRIBBLE) {
        const u8 k = ball_kicker();
        // The ball may have no kicker, so the number is checked before it is used to fetch a
        // player.
        const _PWORK* d = k < MI_PLAYERS ? get_pw(k) : nullptr;
        if (d != nullptr && d->hero_time > 0.0f) *walk *= 1.5f, *dive *= 2.0f;
    }
}

// The first k (2..15) at which the keeper meets the predicted path; kind 0 front, 1 and 2 sides.
bool search_point(_PWORK* p, bool punch, int* k_out, int* kind_out, float* pt) {
    f32 walk, dive;
    reach_speeds(punch, &walk, &dive);
    const f32 fwd = forward(p);
    // Going up from 2 finds the earliest meeting point. k becomes the number of frames to arrival,
    // while the path test uses half of it: k = 9 tests frame 4.
    for (int k = 2; k <= 15; k++) {
        const int frame = k / 2;
        if (chk_gk_front(p, frame, walk, pt)) {
            *k_out = k, *kind_out = 0;
            return true;
        }
        // Against a dribble a catch is tried only from the front, so the sideways test is skipped.
        if (!punch && match_info.mi_state == MI_STATE_DRIBBLE) continue;
        // The front test at walk speed comes first; the dive counts only for points more than 45
        // degrees off the way up the pitch.
        if (chk_gk_front(p, frame, dive, pt) && std::fabs(klvCalDiffAng(fwd, klvCalAng2d(p->pos, pt))) > kDeg45) {
            *k_out = k;
            *kind_out = klvCalDiffAng(fwd, klvCalAng2d(pt, p->pos)) > 0.0f ? 1 : 2;
            return true;
        }
    }
    return false;
}

f32 dive_dir(_PWORK* p, bool punch, int kind, const float* pt) {
    const f32 fwd = forward(p);
    // Sideways saves face up the pitch, wherever the ball is; only front saves turn towards the
    // meeting point.
    if (kind != 0) return fwd;
    const f32 bd = p->ball_dir;
    f32 d = clamp_ang(klvCalAng2d(p->pos, pt), bd, kDeg45);
    // Applied only if the ball itself lies in front of him. Otherwise the limit would pull him
    // away from a ball that is behind him.
    if (std::fabs(klvCalDiffAng(fwd, bd)) <= kPi / 2.0f) d = clamp_ang(d, fwd, kPi / 2.0f);
    // Repeated because the limit before it may have moved the angle away from the ball; during a
    // shot the ball's direction has the last word.
    if (!punch && match_info.mi_state == MI_STATE_SHOOT) d = clamp_ang(d, bd, kDeg45);
    return d;
}

int save_anim(const _PWORK* p, const Save& s, int kind, f32 z, bool* getup) {
    const f32 h = p->height;
    // With a height of 1.8 a ball up to 0.54 counts as low. Low and sideways saves ask for a
    // get-up animation; standing ones end with their own.
    const bool low = z <= 0.3f * h;
    *getup = true;
    if (kind == 1) return s.anim[3][low ? 0 : 1];
    if (kind == 2) return s.side2[low ? 0 : 1];
    if (low) return s.anim[0][0];
    *getup = false;
    return z < h ? s.anim[1][0] : s.anim[2][0];
}

// Nothing of the player is changed until the refusals and the search have passed, so a false
// return leaves him in his former act.
bool save_start(_PWORK* p, const Save& s) {
    const bool punch = s.id == ACT_PUNCH;
    if (!save_allowed(p, punch)) return false;
    int k = 0, kind = 0;
    float pt[3] = {0.0f, 0.0f, 0.0f};
    if (!search_point(p, punch, &k, &kind, pt)) return false;
    p->act = s.id;
    p->act_w0 = act_fw(f32(k));
    const f32 d = dive_dir(p, punch, kind, pt);
    if (kind != 0) MP_playVoice(p, 9, nullptr);
    // Must come before claim, which takes only a free claim: while ball_timer runs, a catch takes
    // the ball over from whoever held it.
    if (!punch && match_mgr.ball_timer > 0.0f) match_info.kick_owner = 0;
    claim(p);
    bool getup = false;
    const int anim = save_anim(p, s, kind, pt[2], &getup);
    // The speed fits the animation into k frames: k = 12 gives 128, k = 24 gives 64, and k = 6
    // would give 256 and is capped at 255.
    set_animation(p, anim, false, get_gk_anm_speed(k), false);
    // Stand where the animation's contact point meets the ball.
    const Contact c = contact_of(p, anim);
    const f32 a = klvCalRegularAng(d + c.ang);
    // act_tm holds the x of the standing place here, not a time. With the ball at x = 10 and a
    // reach of 0.5 at angle 0 he has to stand at 9.5.
    p->act_tm = act_fw(pt[0] - c.dist * std::cos(a));
    p->act_w1 = act_fw(pt[1] - c.dist * std::sin(a));
    // Kept at zero or above so that a low ball doesn't pull him under the pitch.
    p->act_w2 = act_fw(std::max(0.0f, pt[2] - c.height));
    p->act_w3 = act_fw(d);
    // Stored as a plain integer and read back as one, unlike the neighbouring words, which go
    // through act_fw and act_wf.
    p->act_w4 = u32(kind);
    p->act_w5 = getup ? 1u : 0u;
    match_info.pose_flag[p->ply_no % MI_PLAYERS] = 0;
    return true;
}

// Step 3: the approach of a frame.
void save_approach(_PWORK* p) {
    const f32 fs = fstep();
    const f32 left = act_wf(p->act_w0);
    if (holds_claim(p)) {
        // Needs left above zero, which save_frame checks. Here the time before this frame's step
        // is used: from 4 the shares are 1/4, 1/3, 1/2 and 1, equal steps that end exactly on the
        // spot.
        const f32 t = std::clamp(fs / left, 0.0f, 1.0f);
        pw_set_dir(p, klvCalRegularAng(p->dir + t * klvCalDiffAng(p->dir, act_wf(p->act_w3))));
        const f32 stand[3] = {act_wf(p->act_tm), act_wf(p->act_w1), act_wf(p->act_w2)};
        for (int i = 0; i < 3; i++) p->mvec[i] = t * (stand[i] - p->pos[i]);
    } else {
        // Lost the claim: go for the ball, or 10 to the dive's side when the ball lies well off it.
        float to[3];
        bctrl_get_pos(to, nullptr);
        if (p->act_w4 != 0) {
            const f32 side = klvCalRegularAng(act_wf(p->act_w3) + (p->act_w4 == 1 ? kPi / 2.0f : -kPi / 2.0f));
            if (std::fabs(klvCalDiffAng(side, p->ball_dir)) >= kDeg30) {
                to[0] = p->pos[0] + 10.0f * std::cos(side);
                to[1] = p->pos[1] + 10.0f * std::sin(side);
            }
        }
        const f32 dx = to[0] - p->pos[0], dy = to[1] - p->pos[1];
        const f32 len = std::sqrt(dx * dx + dy * dy);
        // Capped at the distance left, so he doesn't run past the ball.
        const f32 v = std::min(MOV_SPD_CATCH_S * fs, len);
        if (len > 0.000001f) {
            const f32 a = std::atan2(dy, dx);
            turn_by(p, a, 25.0f * kDeg);
            p->mvec[0] = v * std::cos(a);
            p->mvec[1] = v * std::sin(a);
        }
    }
    p->act_w0 = act_fw(left - fs);
}

// Step 4: whether the save happens at arrival.
bool save_happens(_PWORK* p, bool punch) {
    const MATCH_INFO& mi = match_info;
    const int id = punch ? ACT_PUNCH : ACT_CATCH;
    float b[3];
    bctrl_get_pos(b, nullptr);
    // The conditions are checked again on arrival because permission, state and ball position may
    // have changed during the approach.
    if ((p->act_req & ACT_BIT(id)) == 0) return false;
    if (!MI_chkSide(p->team, 3, b[1], 0.0f)) return false;
    if ((ball_area() & 0x20) == 0) return false;
    if (mi.mi_state == MI_STATE_WAZASHOOT) return false;
    // Someone who lost the claim can still save, but only if the ball actually touches him.
    if (!holds_claim(p) && (p->area & PW_AREA_BALLHIT) == 0) return false;
    // A sideways punch misses a shot with verdict 0 that is still at 20 or faster; a front punch
    // doesn't have this limit.
    if (punch && mi.mi_state == MI_STATE_SHOOT && mi.shoot_slowed == 0 && bctrl_get_speed() >= 20.0f && p->act_w4 != 0)
        return false;
    return true;
}

// The hand: the contact point of the current animation.
void hand_pos(_PWORK* p, float* out) {
    bctrl_get_pos(out, nullptr);
    get_kick_position(p, p->pos, p->dir, out, false, false);
}

void save_stamina(_PWORK* p) {
    if (match_info.mi_state != MI_STATE_SHOOT) return;
    const bool from_pass = match_info.shot_from_pass != 0;
    MI_useStamina(p, true, true, from_pass, !from_pass, false);
}

// Step 5.
void punch_contact(_PWORK* p) {
    float hand[3];
    hand_pos(p, hand);
    const f32 aim = klvCalRegularAng(forward(p) + f32(_MatchRandomi(-45, 45)) * kDeg);
    // The punch leaves at most 45 degrees off his facing: facing 0 with an aim of 90 degrees gives
    // 45.
    const f32 d = klvCalRegularAng(p->dir + klvCalMovAng(p->dir, aim, kDeg45));
    const f32 hs = 13.0f + _MatchRandomf(-1.0f, 1.0f);
    const f32 up = _MatchRandomi(0, 1) != 0 ? 3.0f : 8.0f;
    const f32 vs = up + _MatchRandomf(-1.0f, 1.0f);
    const float vel[3] = {hs * std::cos(d), hs * std::sin(d), vs};
    // Serves only to pick the nearest players 25 m out; the ball itself flies by vel.
    const float target[3] = {p->pos[0] + 25.0f * std::cos(d), p->pos[1] + 25.0f * std::sin(d), 0.0f};
    // Has to come before MI_setInformation sets the new state, since save_stamina acts only while
    // the state is still SHOOT.
    save_stamina(p);
    const u8 mate = mate_of(p, target), opp = opp_of(p, target);
    MI_setInformation(MI_STATE_FREE, p->team, mate, opp, p->team_no, true, false);
    BallSetShoot(hand, vel, 2.0f, p->ply_no, false, true, BALL_TAIL_02);
    Replay_SeRegistPos(133, hand);
    Replay_EffCreate("EFF_Chr_Catch01", p->dir, hand);
    MI_addVelkorPoint(p, 4);
    MP_addTPExp(2621, p);
    MP_setViberation(p, 0);
}

// Step 6.
void catch_contact(_PWORK* p) {
    float hand[3];
    hand_pos(p, hand);
    // Comes before the state changes to KEEPER, or no stamina would be used for the shot.
    save_stamina(p);
    const u8 opp = opp_of(p, hand);
    MI_setInformation(MI_STATE_KEEPER, p->team, p->team_no, opp, p->team_no, true, false);
    BallCorrect(hand, p->ply_no, false, false, false);
    BallAttachNode(p);
    Replay_SeRegistPos(130, hand);
    Replay_EffCreate("EFF_Chr_Catch01", p->dir, hand);
    MI_addVelkorPoint(p, 4);
    BroadcastReq(43);
    for (int i = 0; i < 11; i++) {
        _PWORK* m = get_pw(p->team, u8(i));
        if (m != nullptr && m != p) MP_addKizunaExp(2607, p, m);
    }
    MP_addTPExp(2620, p);
    MP_setViberation(p, 0);
}

// The held ball at the keeper's "ball" node, moved on by `move` when given.
void ball_to_hand(_PWORK* p, const float* move) {
    float at[3];
    bctrl_get_pos(at, nullptr);
    get_kick_position(p, p->pos, p->dir, at, false, true);
    // The carried ball is put where the hand will be after this frame's movement, so it keeps up
    // with a walking keeper.
    if (move != nullptr)
        for (int i = 0; i < 3; i++) at[i] += move[i];
    BallCorrect(at, p->ply_no, false, false, false);
}

// Runs one frame of either save: start, approach, contact on arrival, then hold or get up. It
// returns 0 once the act is over or couldn't start.
int save_frame(_PWORK* p, bool* height_handled, const Save& s) {
    const bool punch = s.id == ACT_PUNCH;
    if ((p->act_flag & ACT_FLAG_START) && !save_start(p, s)) return 0;
    // 1.
    if (p->act != s.id) return 0;
    // 2.
    if (anm_ended(p)) {
        // act_w5 is cleared once the get-up begins, so the next animation end finishes the act.
        if (p->act_w5 == 0) return 0;
        set_animation(p, s.getup[std::min<u32>(p->act_w4, 2)], false, 128, false);
        p->act_w5 = 0;
    }
    // 3.
    bool moved = false;
    if (act_wf(p->act_w0) > 0.0f) {
        save_approach(p);
        moved = true;
        if (height_handled) *height_handled = true;
    }
    // 4. to 6.
    if (moved && act_wf(p->act_w0) <= 0.0f) {
        // Reached only in the frame in which the countdown passes zero, so contact is tried once.
        // From 2 it goes to 1 and then to 0, and the second frame makes the save.
        if (save_happens(p, punch)) {
            if (punch) punch_contact(p);
            else catch_contact(p);
        }
    } else if (!punch && !moved && match_info.mi_state == MI_STATE_KEEPER && ball_kicker() == p->ply_no) {
        // After a catch the ball follows the hand each frame until the animation is over.
        ball_to_hand(p, nullptr);
    }
    // 7.
    p->flag |= PW_ACT_TMP;
    if (p->user < MI_USERS) MI_clearButton(s.button, p->user);
    return 1;
}

// ---- Carrying and releasing the held ball ----

// Camera yaw of the user's stick (online both consoles share a fixed one).
f32 stick_yaw() { return is_wifi_key() ? 2.0f * kPi * f32(MM_getParam(42)) / 360.0f : klvwk.cam_yaw; }

void catch_move_input(_PWORK* p, f32* speed, f32* dir) {
    *speed = 0.0f;
    *dir = p->dir;
    if (p->user >= MI_USERS) {
        calc_ai_catch_move(p, speed, dir);
        return;
    }
    const BTN_WORK* bw = BTNWork(p->user);
    // A centred stick leaves speed 0 and his own facing, which act_catch_move takes as standing
    // still.
    if (bw == nullptr || bw->magnitude == 0.0f) return;
    *speed = fstep() * match_info.player_param[p->ply_no % MI_PLAYERS].spd_dribble;
    *dir = klvCalRegularAng(bw->angle + stick_yaw() - kPi / 2.0f);
}

// The release decision: kind 0 none.
MI_STATE catch_kick_decide(_PWORK* p, f32* dir) {
    MI_STATE kind = MI_STATE_NONE;
    *dir = p->dir;
    if (p->user >= MI_USERS) {
        calc_ai_kick(p, dir, &kind);
    } else if (MI_chkButton(22, p->user)) {
        kind = MI_STATE_LONGPASS;
        *dir = p->dir;
    } else {
        calc_user_kick(p, dir, &kind);
    }
    // The act is tested first because act_w0 counts frames only in ACT_CATCH_MOVE; in
    // ACT_CATCH_KICK the same word holds the kick's kind.
    if (kind == MI_STATE_NONE && p->act == ACT_CATCH_MOVE && act_wf(p->act_w0) >= kHoldRelease) {
        kind = MI_STATE_LONGPASS;
        *dir = forward(p);
    }
    // A held ball has no through pass; it goes out as a short throw.
    if (kind == MI_STATE_ATTACKPASS) kind = MI_STATE_PASS;
    return kind;
}

bool catch_kick_start(_PWORK* p) {
    f32 dir = 0.0f;
    const MI_STATE kind = catch_kick_decide(p, &dir);
    if (kind == MI_STATE_NONE) return false;
    const int anim = get_lr_anm_id(kind == MI_STATE_PASS ? 30 : 5, dir, p->dir);
    const Contact c = contact_of(p, anim);
    const f32 a = klvCalRegularAng(dir + c.ang);
    // Steps back from his present place by the contact offset, so that the contact point falls
    // where he stands now.
    float stand[3] = {p->pos[0] - c.dist * std::cos(a), p->pos[1] - c.dist * std::sin(a), p->pos[2]};
    if (kind == MI_STATE_LONGPASS) {
        const f32 lim = param_m(4) - 1.0f;
        // Keeps the standing place of a punt at least 1 m inside the goal line.
        stand[1] = std::clamp(stand[1], -lim, lim);
    }
    claim(p);
    // Kept as a plain integer, and act_catch_kick reads it back without act_wf.
    p->act_w0 = u32(kind);
    p->act_tm = act_fw(dir);
    p->act_w1 = 0;
    p->act_w2 = act_fw(c.frame);
    p->act_w3 = act_fw(stand[0]);
    p->act_w4 = act_fw(stand[1]);
    p->act_w5 = act_fw(stand[2]);
    p->act = ACT_CATCH_KICK;
    set_animation(p, anim, false, 128, false);
    match_info.pose_flag[p->ply_no % MI_PLAYERS] = 0;
    return true;
}

void punt(_PWORK* p, float* from, f32 dir) {
    const float vel[3] = {22.0f * std::cos(dir), 22.0f * std::sin(dir), 13.0f};
    // Only used to choose the nearest players 40 m out; the flight follows vel.
    const float target[3] = {p->pos[0] + 40.0f * std::cos(dir), p->pos[1] + 40.0f * std::sin(dir), 0.0f};
    MI_setInformation(MI_STATE_LONGPASS, p->team, mate_of(p, target), opp_of(p, target), p->team_no, true, false);
    // The ball must come off the keeper's node before it is launched, or it would still be tied to
    // his hand.
    bctrl_detach_node();
    BallSetShoot(from, vel, -1.0f, p->ply_no, false, true, BALL_TAIL_01);
    Replay_SeRegistPos(108, from);
}

void throw_out(_PWORK* p, float* from, f32 dir, MI_STATE kind) {
    KICK_DATA_PASS kd{};
    kd.trg_pos[0] = from[0] + 10.0f * std::cos(dir);
    kd.trg_pos[1] = from[1] + 10.0f * std::sin(dir);
    kd.time = 1.0f;
    kd.kind = kind;
    // Replaces the defaults set above. With a user mask of 0 the receiver comes from the search
    // along dir alone, and trg_pw may be null.
    make_pass_data(&kd, p, from, dir, kind, 0);
    const u8 mate = kd.trg_pw != nullptr && kd.trg_pw->team == p->team ? kd.trg_pw->team_no : mate_of(p, kd.trg_pos);
    // Uses kd.kind, not kind: a throw with nobody within 13 m has been turned into a long pass.
    MI_setInformation(kd.kind, p->team, mate, opp_of(p, kd.trg_pos), p->team_no, true, false);
    bctrl_detach_node();
    BallSetPass(from, kd.trg_pos, kd.time, kd.spin, true, p->ply_no, false, true, BALL_TAIL_01);
    Replay_SeRegistPos(107, from);
    MI_addVelkorPoint(p, 2);
    Replay_EffCreate("EFF_Chr_Shoot01", dir, from);
}

}  // namespace

// ---- Keeper actions ----

// The save animation's 12 frames squeezed or stretched into the k frames left.
u8 get_gk_anm_speed(int k) { return u8(std::clamp(128 * 12 / std::max(k, 1), 64, 255)); }

int act_punch(_PWORK* p, bool* height_handled) { return save_frame(p, height_handled, kPunch); }
int act_catch(_PWORK* p, bool* height_handled) { return save_frame(p, height_handled, kCatch); }

int act_catch_move(_PWORK* p) {
    // 1.
    f32 speed = 0.0f, dir = 0.0f;
    catch_move_input(p, &speed, &dir);
    // 2.
    int anim = 25;
    float move[3] = {0.0f, 0.0f, 0.0f};
    if (speed <= 0.0f) {
        anim = 100;
        // Standing, he turns up the pitch whatever he faced before.
        dir = forward(p);
    } else {
        move[0] = p->mvec[0] = speed * std::cos(dir);
        move[1] = p->mvec[1] = speed * std::sin(dir);
    }
    // 3.
    turn_by(p, dir, 25.0f * kDeg);
    ball_to_hand(p, move);
    // 4. A keeper handed the ball by a scene starts his count afresh too.
    p->act_tm = act_fw(speed);
    // The word may hold a value of another act, so it is reset on entry. It then counts the frames
    // that catch_kick_decide compares with kHoldRelease.
    if (p->act != ACT_CATCH_MOVE || (p->act_flag & ACT_FLAG_CHANGED)) p->act_w0 = act_fw(0.0f);
    p->act_w0 = act_fw(act_wf(p->act_w0) + fstep());
    p->act = ACT_CATCH_MOVE;
    set_animation(p, anim, false, 128, false);
    p->flag |= PW_ACT_TMP;
    match_info.pose_flag[p->ply_no % MI_PLAYERS] = 1;
    return 1;
}

int act_catch_kick(_PWORK* p) {
    if ((p->act_flag & ACT_FLAG_START) && !catch_kick_start(p)) return 0;
    if (anm_ended(p)) return 0;
    if (p->act != ACT_CATCH_KICK) return 0;
    // Without the claim the animation plays on, but he neither moves to the spot nor releases the
    // ball.
    if (!holds_claim(p)) return 1;
    const f32 fs = fstep();
    const f32 dir = act_wf(p->act_tm);
    f32 left = act_wf(p->act_w2);
    if (left > 0.0f) left -= fs;
    p->act_w2 = act_fw(left);
    // Taken from the time after this frame's step: from 3 the shares are 1/2 and 1, and the third
    // frame, at 0, releases the ball.
    const f32 t = left <= 0.0f ? 1.0f : std::clamp(fs / left, 0.0f, 1.0f);
    pw_set_dir(p, klvCalRegularAng(p->dir + t * klvCalDiffAng(p->dir, dir)));
    float stand[3] = {act_wf(p->act_w3), act_wf(p->act_w4), act_wf(p->act_w5)};
    for (int i = 0; i < 3; i++) p->mvec[i] = t * (stand[i] - p->pos[i]);
    if (left > 0.0f) {
        ball_to_hand(p, nullptr);
        return 1;
    }
    // The animation outlasts the release, so this flag keeps the ball from being launched again in
    // later frames.
    if (p->act_w1 != 0) return 1;  // released already
    p->act_w1 = 1;
    float from[3] = {stand[0], stand[1], stand[2]};
    // Measured from the planned standing place, because p->pos gets there only once mvec has been
    // applied.
    get_kick_position(p, stand, dir, from, false, false);
    const MI_STATE kind = MI_STATE(p->act_w0);
    if (kind == MI_STATE_LONGPASS) punt(p, from, dir);
    else throw_out(p, from, dir, kind);
    return 1;
}

// ---- Keeper judgement ----

int judge_gk_dist_loss(float d2) { return dist_loss(d2); }

// Compares a shot value with the keeper's value and leaves the verdict in shoot_slowed. It reads
// the state that led to the shot, so it must run before that state is replaced.
void judge_gk(_PWORK* shooter) {
    MATCH_INFO& mi = match_info;
    // 6. (the pass flag does not depend on the keeper)
    mi.shot_from_pass = (mi.mi_state == MI_STATE_THROUGH || mi.mi_state == MI_STATE_ATTACKPASS) ? 1 : 0;
    // 1.
    _PWORK* k = get_gk_pw(u8(1 - (shooter->team & 1)));
    if (k == nullptr) {
        mi.shoot_slowed = 2;  // nobody to save it
        return;
    }
    const f32 dx = k->pos[0] - shooter->pos[0], dy = k->pos[1] - shooter->pos[1];
    // Kept squared for dist_loss and the limits below: 100, 400 and 25 mean 10, 20 and 5 m.
    const f32 d2 = dx * dx + dy * dy;
    // 2. to 4.
    s32 s = s32(level_factor(shooter) * f32(param_of(shooter, 0))) - dist_loss(d2);
    // For scale: a shooter's 80 at factor 1.9 is 152, less 9 at 50 m gives 143 to set against this
    // sum.
    s32 kv = param_of(k, 3) + param_of(k, 1);
    // 5.
    const int el = MM_judgeElement(shooter->def_style, k->def_style);
    if (el == 1) s += 20;
    else if (el == -1) kv += 20;
    const bool stamina = MI_chkStamina(k);
    // Counts here and again in verdict, where a tired keeper can also lose a verdict of 1.
    if (!stamina) kv -= 40;
    // 6.
    if (mi.mi_state == MI_STATE_THROUGH) s += 40;
    else if (mi.mi_state == MI_STATE_ATTACKPASS) s += d2 < 100.0f ? 40 : d2 < 400.0f ? 30 : 20;
    // Comes on top of the bonus for a pass: a shot from 4 m after a through pass gets 40 + 20.
    if (d2 < 25.0f) s += 20;
    // 7. and 8.
    u8 v = keeper_wins(s, kv) ? verdict(s, kv, stamina) : 0;
    // 9.
    if (v == 0 && keeper_wins(s, kv)) v = 2;
    // During a shot save_allowed reads this as 0 for a punch, 1 for a catch and 2 for neither. A 0
    // gets through only if the keeper also loses the second round of draws.
    mi.shoot_slowed = v;
}

// Tests whether the keeper can reach the ball's path near the given frame, from two neighbouring
// path points and a circle around him. out is written only on success.
bool chk_gk_front(_PWORK* keeper, int frame, float speed, float* out) {
    // 1.
    const f32 h = f32(MM_getParam(20) + 30) / 100.0f;
    // The radius grows with the time available: frame 4 gives 10 times the speed.
    const f32 r = 2.0f * f32(frame + 1) * speed;
    // 2.
    float a[3], b[3];
    if (frame == 0) bctrl_get_pos(a, nullptr);
    else BallGetFuturePos(frame + 1, a);
    const bool b_ok = BallGetFuturePos(frame + 2, b);
    // 3.
    if (!(a[2] <= h || (b_ok && b[2] <= h))) return false;
    // 4.
    float pt[3];
    bool found = false;
    const f32 ax = a[0] - keeper->pos[0], ay = a[1] - keeper->pos[1];
    // The first path point already lies within reach. If the line to the next point also crosses
    // the circle, that crossing replaces it.
    if (ax * ax + ay * ay <= r * r) {
        std::memcpy(pt, a, sizeof pt);
        found = true;
    }
    if (b_ok) {
        colli::_Line2D line;
        const colli::_Vec2D p0{a[0], a[1]}, p1{b[0], b[1]};
        colli::Line_InitPos(&line, &p0, &p1);
        const colli::_Circle2D circle{{keeper->pos[0], keeper->pos[1]}, r};
        colli::_Vec2D cross[2];
        if (colli::Circle_CalcLineInter(&circle, &line, cross) > 0) {
            // The height comes from the later path point and is settled again below, where the
            // point that is low enough is preferred.
            pt[0] = cross[0].x, pt[1] = cross[0].y, pt[2] = b[2];
            found = true;
        }
    }
    if (!found) return false;
    // 5.
    pt[2] = (b_ok && b[2] <= h) ? b[2] : a[2];
    if (std::fabs(pt[0]) > param_m(5)) return false;
    const f32 ay2 = std::fabs(pt[1]);
    // Together with the x limit and the side check this keeps the save inside a box at his own
    // end, between parameters 6 and 4 along the pitch.
    if (ay2 > param_m(4) || ay2 < param_m(6)) return false;
    if (!MI_chkSide(keeper->team, 3, pt[1], 0.0f)) return false;
    if (out != nullptr) std::memcpy(out, pt, sizeof pt);
    return true;
}
