// Penalty shoot-out: the rules of one penalty.
#include "match/PsoShoot.h"

#include <algorithm>
#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "app/sound.h"
#include "match/MatchSetting.h"
#include "match/PltyShootout.h"
#include "match/PsoResult.h"
#include "match/Result.h"
#include "match/ballctrl.h"
#include "match/match_entry.h"
#include "match/matchmgr.h"

namespace {

// Plays one penalty as two state machines, kicker and keeper, that share a PKMAPBUFF. Once the
// kicker is decided, the start of the run-up settles course, accuracy and whether a save is
// possible; the strike launches the ball and sets struck, which releases the keeper. The keeper
// picks a side, predicts where the ball reaches his line, starts a dive timed to it and tests for
// contact frame by frame. The kicker's wait state then reads goal_seen and books the result. The
// other functions supply targets, chances, contact data and timing.
constexpr f32 kPi = 3.14159265f;

// Parameters hold hundredths: 250 gives 2.5.
f32 param_m(int n) { return f32(MM_getParam(n)) / 100.0f; }

// A random offset within +-range.
f32 jitter(f32 range) { return klvRndf(-range, range); }

}  // namespace

int PsoShoot_GetShootCourseHorizontal(int user) {
    // An invalid user or pad falls back to 1, the middle, just like a pad with no direction held.
    if (user < 0 || user > 3) return 1;
    const int n = app_wk.user_pad[user];
    if (n < 0 || n >= KLV_PAD_MAX) return 1;
    const KLV_PAD& pad = klvwk.pad[n];
    const u32 held = pad.held | pad.stick_held;
    // With both bits held, this first test wins and the course is 0. Course 0 lies on the +x side
    // of the goal and course 2 on the -x side.
    if (held & 0x100) return 0;
    if (held & 0x200) return 2;
    return 1;
}

// The middle column has a third height, 2, which the side columns never get.
int PsoShoot_GetShootCourseVertical(int horizontal) { return horizontal == 1 ? klvRndi(0, 2) : klvRndi(0, 1); }

float PsoShoot_GetShootTarget(int h, int v, bool onTarget, float* out) {
    const f32 W = f32(MM_getParam(PSO_PRM_GOAL_W)), H = f32(MM_getParam(PSO_PRM_GOAL_H));
    // The aiming grid is three by three over the full width but only 90% of the height, which
    // keeps the top row under the bar.
    const f32 w = W / 100.0f, hh = 0.9f * H / 100.0f;
    out[1] = -(47.25f + param_m(PSO_PRM_DEPTH));
    f32 dz = 0.0f;
    if (onTarget) {
        // Aims at the centre of a cell and scatters by at most 80% of half a cell, so the ball
        // stays inside it. With W 600 and H 200, h 0 and v 1 give x 2 +-0.8 and height 0.9 +-0.24.
        // In the middle column only height 2 scatters sideways; the lower two keep x at 0.
        out[0] = f32(1 - h) * w / 3.0f;
        out[2] = f32(v) * hh / 3.0f + hh / 6.0f;
        if (h != 1) out[0] += jitter(0.8f * w / 6.0f);
        else if (v == 2) out[0] += jitter(w / 6.0f);
        dz = jitter(0.8f * hh / 6.0f);
        out[2] += dz;
        return dz;
    }
    // High enough that the downward scatter below cannot bring it back under the bar: with H 200
    // it is 2.5, and at least 2.26 after the scatter, against a bar at 2.0.
    const f32 over = 0.2f + hh / 6.0f + H / 100.0f;
    if (h == 1) {
        out[0] = jitter(w / 2.0f);
        out[2] = over;
    } else {
        // A side miss goes either past the post or over the bar. With W 600 the wide one is
        // centred on x 4 and keeps at least 3.2 after the scatter, beyond the post at 3.
        const f32 side = h == 0 ? 1.0f : -1.0f;
        if (klvRndi(0, 1) == 0) {
            out[0] = side * (w / 2.0f + w / 6.0f);
            out[2] = f32(v) * hh / 3.0f + hh / 6.0f;
        } else {
            out[0] = side * klvRndf(w / 3.0f, w / 2.0f);
            out[2] = over;
        }
    }
    out[0] += jitter(0.8f * w / 6.0f);
    dz = jitter(0.8f * hh / 6.0f);
    out[2] += dz;
    return dz;
}

bool PsoShoot_ChkShootControl(int kind, int skill) {
    const int bonus = MM_getParam(kind == 1 ? PSO_PRM_BONUS0 : PSO_PRM_BONUS1);
    // A percentage chance: skill 80 with bonus 30 gives 70, so rolls 0 to 69 succeed. A negative
    // sum is raised to 0 and never succeeds; 100 or more always does.
    return klvRndi(0, 99) < std::max(0, skill / 2 + bonus);
}

bool PsoShoot_ChkShootSaving(bool check, int skill, int keeper) {
    if (!check) return true;
    // True means the shot can be saved. Shooter 70, base 10 and keeper 50 give 30, so rolls from
    // 30 up allow the save; a better keeper lowers the limit. Without the check the answer is true
    // straight away.
    return klvRndi(0, 99) >= std::max(0, skill + MM_getParam(PSO_PRM_SAVEBASE) - keeper);
}

int PsoShoot_GetVoiceTop(_PWORK* p) {
    if (p == nullptr || p->ply_id == 169 || p->side > 1 || app_wk.plydef_list[p->side] == nullptr) return -1;
    const PLAYER_DEF* list = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[p->side]);
    for (int k = 0; k < SIDE_LIST_LEN; k++)
        if (list[k].ply_id == p->ply_id) return list[k].voice_no;
    return -1;
}

const PSO_SAN_DATA* PsoShoot_GetSanData(_PWORK* p, long anim) {
    // One static record serves all calls, so a returned pointer shows new data after the next
    // call. Use or copy the values before asking about another animation.
    static PSO_SAN_DATA rec;
    f32 c[4];
    if (pw_get_nodepos(p, int(anim), c) == 0) return nullptr;
    rec = PSO_SAN_DATA{1, 1, s32(c[0]), c[1], c[2], c[3]};
    return &rec;
}

int PsoShoot_GetShootTiming(_PWORK* p, long anim) {
    const PSO_SAN_DATA* s = PsoShoot_GetSanData(p, anim);
    return s != nullptr && s->count > 0 && s->flag != 0 ? s->frame : 0;
}

// Gives the contact point as an offset from the player's position, turned by his facing and scaled
// to his body. On 0, out is left untouched, so callers preset it or test the result.
int PsoShoot_GetKickPosition(_PWORK* p, long anim, float* out) {
    const PSO_SAN_DATA* s = PsoShoot_GetSanData(p, anim);
    if (s == nullptr || s->count <= 0 || s->flag == 0) return 0;
    f32 ang = p->dir + s->angle;
    while (ang > kPi) ang -= 2.0f * kPi;
    while (ang < -kPi) ang += 2.0f * kPi;
    const f32 sx = p->disp != nullptr ? p->disp->scale[0] : 1.0f;
    const f32 sz = p->disp != nullptr ? p->disp->scale[2] : 1.0f;
    out[0] = s->dist * sx * std::cos(ang);
    out[1] = s->dist * sx * std::sin(ang);
    out[2] = s->height * sz;
    return 1;
}

void PsoShoot_DeflectBall(_PWORK*, const float* ball) {
    // Pushed away from the goal and out past the nearer post.
    const f32 side = ball[0] >= 0.0f ? 1.0f : -1.0f;
    // A ball at (-1, -46) is sent to (-5, -43); one exactly in the centre goes to the +x side.
    const f32 to[3] = {ball[0] + side * 4.0f, ball[1] + 3.0f, 0.5f};
    bctrl_set_pass(ball, to, 0.6f, 2.0f, true, false, BallTailType(0));
}

f32 PsoShoot_ArrivalTime(int frame) {
    // Frame 0 means the ball was never seen reaching the line and counts as a full second.
    // Otherwise prediction frames run at 30 per second, so frame 16 gives 0.5 s; the lower bound
    // keeps later divisions away from zero.
    if (frame <= 0) return 1.0f;
    return std::clamp(f32(frame - 1) / 30.0f, 1.0f / 30.0f, 1.0f);
}

s32 PsoShoot_DiveSpeed(s32 contactFrame, f32 arrival) {
    const f32 t = arrival > 0.0f ? arrival : 1.0f / 30.0f;
    // Scales playback so that the contact frame, counted at 60 per second, falls on the ball's
    // arrival; 128 is normal speed. Contact frame 30 with arrival 0.25 s needs double speed, 256.
    return s32(std::clamp((f32(contactFrame) / 60.0f) / t, 0.01f, 10.0f) * 128.0f);
}

// ---- The kicker's and keeper's actions ----

namespace {

f32 dt() { return klvwk.frames_f / 60.0f; }

_PANM* body_anm(_PWORK* p) {
    _PDISP* d = p != nullptr ? pw_get_pdisp(p) : nullptr;
    return d != nullptr ? d->anm : nullptr;
}

void anim(_PWORK* p, int no, int blend) {
    if (p == nullptr) return;
    pw_ini_anm(p, no, 0);
    if (_PANM* a = body_anm(p)) {
        // These settings follow pw_ini_anm so that they apply to the new animation. Clearing
        // 0x0002 matters because anim_ended reads that bit and could otherwise report the new
        // animation as finished.
        a->speed = 128;
        a->flag &= u16(~0x0002);
        a->anm_on = blend;
    }
}

int cur_anim(_PWORK* p) {
    const _PANM* a = body_anm(p);
    return a != nullptr ? a->no : -1;
}

bool anim_ended(_PWORK* p) {
    const _PANM* a = body_anm(p);
    // A character without a body animation counts as finished.
    return a == nullptr || (a->flag & 0x2) != 0;
}

void anim_speed(_PWORK* p, s32 speed) {
    if (_PANM* a = body_anm(p)) a->speed = u16(speed);
}

// The match-player record keeps no shooting and saving values of their own: the first two of the
// six parameters stand for them.
const MATCH_SETTING_PLAYER* player_param(_PWORK* p) {
    return p != nullptr && p->side <= 1 ? MatchSetting_GetPlayerInfo(p->side, p->ply_id) : nullptr;
}
int shoot_skill(_PWORK* p) {
    const MATCH_SETTING_PLAYER* m = player_param(p);
    return m != nullptr ? std::max(0, int(m->param[0])) : 0;
}
int save_skill(_PWORK* p) {
    const MATCH_SETTING_PLAYER* m = player_param(p);
    return m != nullptr ? std::max(0, int(m->param[1])) : 0;
}

void voice(_PWORK* p, int add, int ch) {
    const int top = PsoShoot_GetVoiceTop(p);
    if (top >= 0) SNDVcePlay(top + add, ch);
}

int body_type(_PWORK* p) {
    const PLAYER_DEF* d = p != nullptr ? GetPLYIDToPlayerEntry(p->ply_id, p->side) : nullptr;
    return d != nullptr ? s32(d->body_type) : 0;
}

int celebration(_PWORK* p) {
    const int t = body_type(p);
    return t == 2 || t == 3 ? 125 : t == 1 ? 124 : 123;
}

f32 spot_y() { return f32(MM_getParam(PSO_PRM_SPOT)) / 100.0f; }

int contact_frame(_PWORK* p, int a) {
    const int f = PsoShoot_GetShootTiming(p, a);
    // Without contact data, frame 20 stands in so that the kick still has a moment of contact.
    return f > 0 ? f : 20;
}

void hand_over_result(PKMAPBUFF* w, bool goal) {
    // Slots run through the pairs side by side: slot 7 is pair 3, side 1. The slot must stay
    // within 0 to 9, the size of marks.
    const int slot = w->board_slot, side = slot % 2;
    if (goal) w->goals[side] += 1;
    w->marks[slot / 2][side] = goal ? 1 : 0;
    w->kicks += 1;
    if (w->board != nullptr) {
        // The marks and goals must be updated first, because the board takes its copy here.
        w->board->SetResult(w->marks);
        w->board->SetGoalNum(w->goals);
    }
    w->watch_kicker = goal ? 1 : 0;
    MatchEntry_ShootoutTrace(goal ? "goal" : "miss", w->kicks, side, w->goals[0], w->goals[1]);
    MatchEntry_ShootoutTrace("shot", w->shot_choice, w->course_h * 10 + w->course_v, w->keeper_dive,
                             w->on_target * 100 + w->save_possible * 10 + (w->ball_held ? 1 : w->ball_deflected ? 2 : 0));
}

// Waits for kicker_decided, then settles the whole shot before the ball moves; later states only
// carry it out.
void Kicker_Act_Stand(PKMAPBUFF* w) {
    if (!w->kicker_decided) return;
    _PWORK* k = w->kicker;
    w->kicker_act = 1;
    anim(k, 2, 10);
    voice(k, 8, 0);
    for (int i = 0; i < 3; i++) w->runup_start[i] = k != nullptr ? k->pos[i] : 0.0f;
    w->kicker_duration = 0.5f;
    w->kicker_timer = 0.0f;
    const int skill = shoot_skill(k);
    // Choice 1 can always be saved, since the saving check is switched off for it. The other shot
    // rolls against the keeper and may come out as unstoppable.
    if (w->shot_choice == 1) {
        w->on_target = PsoShoot_ChkShootControl(0, skill);
        w->save_possible = PsoShoot_ChkShootSaving(false, skill, 0);
        w->kick_anim = 31;
    } else {
        w->on_target = PsoShoot_ChkShootControl(1, skill);
        w->save_possible = PsoShoot_ChkShootSaving(true, skill, save_skill(w->keeper));
        w->kick_anim = 32;
    }
    f32 c[3] = {0.0f, 0.0f, 0.0f};
    if (k != nullptr) PsoShoot_GetKickPosition(k, w->kick_anim, c);
    // Stops the run-up where the foot's contact point lands on the ball. With an offset of (0.2,
    // -0.5) the kicker ends at x -0.2 and y spot + 0.5. The kick animation must be chosen before
    // this, as the offset depends on it.
    w->runup_end[0] = 0.0f - c[0];
    w->runup_end[1] = spot_y() - c[1];
    w->runup_end[2] = 0.0f;
    // A user's direction is read at this one moment, so pressing later does not change the shot.
    // Without a user the column is random, or the middle when the flag bit is set.
    if (w->kicker_user >= 0) w->course_h = PsoShoot_GetShootCourseHorizontal(w->kicker_user);
    else w->course_h = (app_wk.flag3 & 0x20) ? 1 : klvRndi(0, 2);
    w->course_v = PsoShoot_GetShootCourseVertical(w->course_h);
}

void Kicker_Act_Runup(PKMAPBUFF* w) {
    _PWORK* k = w->kicker;
    w->kicker_timer += dt();
    w->runup_frac = std::clamp(w->kicker_duration > 0.0f ? w->kicker_timer / w->kicker_duration : 1.0f, 0.0f, 1.0f);
    f32 at[3];
    for (int i = 0; i < 3; i++) at[i] = w->runup_start[i] + (w->runup_end[i] - w->runup_start[i]) * w->runup_frac;
    if (k != nullptr) pw_set_pos(k, at[0], at[1], at[2]);
    if (w->runup_frac < 1.0f) return;
    w->kicker_act = 2;
    anim(k, w->kick_anim, 0);
    // The wait ends two frames before contact: contact frame 20 gives 18/60 = 0.3 s.
    // Kicker_Act_PreShoot then adds its own parameter delay.
    w->kicker_timer = f32(contact_frame(k, w->kick_anim) - 2) / 60.0f;
}

void Kicker_Act_PreShoot(PKMAPBUFF* w) {
    w->kicker_timer -= dt();
    if (w->kicker_timer > 0.0f) return;
    w->kicker_act = 3;
    w->kicker_timer = f32(MM_getParam(PSO_PRM_PRESHOT)) / 1000.0f;
    // This bit stays set for the delay before the strike; Kicker_Act_Shoot clears it.
    if (w->kicker != nullptr) w->kicker->flag |= 0x2000;
    const f32 at[3] = {0.0f, spot_y(), 0.19f};
    Replay_EffCreate(w->shot_choice == 1 ? "EFF_Chr_Shoot01" : "EFF_Chr_Shoot02", 0.0f, at);
    SNDSeMatch(w->shot_choice == 1 ? 107 : 110);
}

void Kicker_Act_Shoot(PKMAPBUFF* w) {
    w->kicker_timer -= dt();
    if (w->kicker_timer > 0.0f) return;
    // Releases the keeper, whose stand state does nothing until this is set.
    w->struck = 1;
    w->kicker_act = 4;
    if (w->kicker != nullptr) w->kicker->flag &= ~0x2000u;
    f32 target[3];
    // The scatter is rolled here, while course and accuracy were fixed at the start of the run-up.
    PsoShoot_GetShootTarget(w->course_h, w->course_v, w->on_target != 0, target);
    const f32 from[3] = {0.0f, spot_y(), 0.19f};
    const bool one = w->shot_choice == 1;
    const f32 speed = f32(MM_getParam(one ? PSO_PRM_SPEED1 : PSO_PRM_SPEED0)) / 1000.0f;
    bctrl_set_pass(from, target, speed, one ? 2.0f : 3.0f, true, true, BallTailType(1));
}

void Kicker_Act_ShootWait(PKMAPBUFF* w) {
    _PWORK* k = w->kicker;
    // First lets the kick animation finish, then holds the standing one for 1.5 s before judging
    // the kick.
    if (cur_anim(k) != 0) {
        if (anim_ended(k)) {
            anim(k, 0, 10);
            w->kicker_timer = 1.5f;
        }
        if (k != nullptr && body_anm(k) != nullptr) return;
    }
    w->kicker_timer -= dt();
    if (w->kicker_timer > 0.0f) return;
    w->kick_done = 1;
    // Read once, so goal_seen must be final by now. A goal noticed later would not reach the
    // score.
    const bool goal = w->goal_seen != 0;
    if (goal) {
        anim(k, celebration(k), 10);
        if (k != nullptr) pw_change_face(k, 20);
        w->kicker_act = 5;
        voice(k, 17, 0);
    } else {
        anim(k, 112, 10);
        if (k != nullptr) pw_change_face(k, 40);
        w->kicker_act = 6;
    }
    w->kicker_timer = 2.0f;
    // The state has already moved on to 5 or 6, so one kick is booked only once.
    hand_over_result(w, goal);
}

void Kicker_Act_GoalRun(PKMAPBUFF*) {}

// Pose to follow a finished reaction; -1 keeps the present one. A chain ends after one step, since
// 81, 82 and 110 have no follower.
int pose_after(int a) { return a == 112 ? 81 : a == 113 ? 82 : a == 114 ? 110 : -1; }

void Kicker_Act_Miss(PKMAPBUFF* w) {
    _PWORK* k = w->kicker;
    if (anim_ended(k)) {
        const int next = pose_after(cur_anim(k));
        if (next >= 0) anim(k, next, 10);
    }
    w->kicker_timer -= dt();
    if (w->kicker_timer > 0.0f) return;
    w->kick_done = 1;
    // State 7 lies just past the end of KickerActTbl, so PsoShoot_KickerAct does nothing more for
    // this kick.
    w->kicker_act = 7;
}

// Indexed by kicker_act, so the order must match the numbers the states assign.
void (*const KickerActTbl[])(PKMAPBUFF*) = {Kicker_Act_Stand,     Kicker_Act_Runup,   Kicker_Act_PreShoot,
                                            Kicker_Act_Shoot,     Kicker_Act_ShootWait, Kicker_Act_GoalRun,
                                            Kicker_Act_Miss};

void Keeper_Act_Stand(PKMAPBUFF* w) {
    if (!w->kicker_decided || !w->struck) return;
    // The direction is read only after the strike and uses the same 0 to 2 as course_h, so the two
    // can be compared directly.
    if (w->keeper_user >= 0) w->keeper_dive = PsoShoot_GetShootCourseHorizontal(w->keeper_user);
    else w->keeper_dive = (app_wk.flag3 & 0x20) ? 1 : klvRndi(0, 2);
    w->keeper_act = 2;
}

void Keeper_Act_BallWait(PKMAPBUFF* w) {
    if (w->struck) w->keeper_act = 2;
}

void Keeper_Act_TgtChk(PKMAPBUFF* w) {
    // The ball travels towards negative y, so reaching the line means its y has dropped to within
    // 0.5 of the keeper's.
    const f32 line = w->keeper != nullptr ? w->keeper->pos[1] : -46.75f;
    int n = 0;
    f32 at[3] = {0.0f, line, 0.0f};
    for (int f = 1; f <= 89; f++) {
        bctrl_get_future_pos(f, at);
        if (at[1] - 0.5f <= line) {
            n = f;
            break;
        }
    }
    w->arrival = PsoShoot_ArrivalTime(n);
    // If the line is not reached within 89 frames, this keeps the last predicted position and the
    // arrival time is 1 s.
    for (int i = 0; i < 3; i++) w->ball_predict[i] = at[i];
    w->keeper_act = 3;
}

void Keeper_Act_Step(PKMAPBUFF* w) {
    // Takes off this frame's time, as the prediction was made in the state before.
    w->arrival -= dt();
    SetKeeperSavingMotion(w);
    w->keeper_act = 4;
}

void Keeper_Act_Catch(PKMAPBUFF* w) {
    _PWORK* g = w->keeper;
    if (g == nullptr) return;
    // After a catch or a deflection the test is skipped, so the ball is touched only once.
    if (!w->ball_held && !w->ball_deflected) {
        // 1.
        f32 ball[3], rot[4];
        bctrl_get_pos(ball, rot);
        f32 c[3] = {0.0f, 0.0f, 0.0f};
        PsoShoot_GetKickPosition(g, cur_anim(g), c);
        const f32 contact[3] = {g->pos[0] + c[0], g->pos[1] + c[1], g->pos[2] + c[2]};
        const _PDISP* d = pw_get_pdisp(g);
        // At scale 1 the keeper reaches 1.0 from the contact point, at scale 1.2 he reaches 1.1.
        // Without contact data that point is the keeper's own position.
        const f32 reach = 0.5f + 0.5f * (d != nullptr ? d->scale[0] : 1.0f);
        f32 dd = 0.0f;
        for (int i = 0; i < 3; i++) dd += (ball[i] - contact[i]) * (ball[i] - contact[i]);
        // 2.
        if (dd < reach * reach) {
            // Ends the speed-up or slow-down that made the dive meet the ball.
            anim_speed(g, 128);
            const int a = cur_anim(g);
            // An unstoppable shot on target throws the keeper back. The ball is not redirected and
            // neither flag is set, so it carries on along its path.
            if (w->on_target && !w->save_possible) {
                anim(g, 43, 10);
                w->keeper_act = 8;
                w->blow_back = -0.8f / 30.0f;
                w->blow_up = 2.45f;
                voice(g, 15, 1);
                DispCutin(3);
                MatchEntry_ShootoutTrace("knocked", w->kicks, a, 0, 0);
                return;
            }
            // The dives from the middle group hold the ball; the side dives 19, 20, 22 and 23 only
            // push it away.
            if (a >= 9 && a <= 12) {
                w->ball_held = 1;
                for (int i = 0; i < 4; i++) w->ball_rot[i] = rot[i];
                bctrl_set_pos(contact, rot);
                Replay_EffCreate("EFF_Chr_Catch01", 0.0f, contact);
                SNDSeMatch(130);
                DispCutin(1);
                MatchEntry_ShootoutTrace("caught", w->kicks, a, 0, 0);
            } else {
                w->ball_deflected = 1;
                Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, contact);
                SNDSeMatch(133);
                DispCutin(1);
                MatchEntry_ShootoutTrace("deflected", w->kicks, a, 0, 0);
                PsoShoot_DeflectBall(g, ball);
            }
        }
    }
    // 3.
    if (anim_ended(g)) {
        anim_speed(g, 128);
        SetKeeperStandupMotion(g);
        w->keeper_act = 5;
        return;
    }
    w->slide_time -= dt();
    // The sideways speed is kept until the ball should have arrived, then drops by a fifth per
    // call: 0.3, 0.24, 0.192.
    if (w->slide_time <= 0.0f) w->lateral_speed *= 0.8f;
    g->mvec[0] = w->lateral_speed * klvwk.frames_f;
}

void Keeper_Act_Standup(PKMAPBUFF* w) {
    if (!anim_ended(w->keeper)) return;
    anim(w->keeper, 0, 10);
    w->keeper_timer = 0.0f;
    w->ball_held = 0;
    w->keeper_act = 6;
}

void Keeper_Act_GoalWait(PKMAPBUFF* w) {
    _PWORK* g = w->keeper;
    w->keeper_timer += dt();
    if (w->keeper_timer < 1.0f) return;
    // Reacts to the outcome a full second after getting up, then sets keeper_finished.
    if (w->goal_seen) {
        anim(g, 112, 10);
        if (g != nullptr) pw_change_face(g, 40);
    } else {
        anim(g, celebration(g), 10);
        if (g != nullptr) pw_change_face(g, 20);
        voice(g, 9, 1);
    }
    w->keeper_timer = 2.0f;
    w->keeper_act = 7;
    w->keeper_finished = 1;
}

void Keeper_Act_Pose(PKMAPBUFF* w) {
    if (!anim_ended(w->keeper)) return;
    const int next = pose_after(cur_anim(w->keeper));
    if (next >= 0) anim(w->keeper, next, 0);
}

void Keeper_Act_Blow(PKMAPBUFF* w) {
    _PWORK* g = w->keeper;
    if (g == nullptr) return;
    // Pushes towards the goal, since blow_back is negative, while the height follows a throw.
    // Starting at 2.45 with gravity 9.8, the keeper rises for about 0.25 s to roughly 0.3 and
    // lands after about 0.5 s.
    g->mvec[1] += w->blow_back;
    g->pos[2] += w->blow_up * dt();
    w->blow_up -= 9.8f * dt();
    // Landing counts only while falling, so the take-off from the ground cannot be taken for it.
    if (w->blow_up < 0.0f && g->pos[2] <= 0.0f) {
        g->pos[2] = 0.0f;
        anim(g, 39, 10);
        w->keeper_timer = 0.0f;
        w->keeper_act = 9;
    }
}

void Keeper_Act_BlowDown(PKMAPBUFF* w) {
    w->keeper_timer += dt();
    // Stays down for 1.5 s, then joins the normal stand-up path; animation 39 leads to 40 there.
    if (w->keeper_timer < 1.5f) return;
    SetKeeperStandupMotion(w->keeper);
    w->keeper_act = 5;
}

// Indexed by keeper_act; reordering entries would break the numbers set in the states.
void (*const KeeperActTbl[])(PKMAPBUFF*) = {Keeper_Act_Stand,    Keeper_Act_BallWait, Keeper_Act_TgtChk,
                                            Keeper_Act_Step,     Keeper_Act_Catch,    Keeper_Act_Standup,
                                            Keeper_Act_GoalWait, Keeper_Act_Pose,     Keeper_Act_Blow,
                                            Keeper_Act_BlowDown};

// Contact height of an animation, 0 without contact data.
f32 contact_height(_PWORK* p, int a) {
    const PSO_SAN_DATA* s = PsoShoot_GetSanData(p, a);
    return s != nullptr && s->count > 0 && s->flag != 0 ? s->height : 0.0f;
}

// Of the candidates, the one whose contact height is nearest; on equal distances the later one.
int nearest(_PWORK* p, const int* cand, int n, f32 z) {
    int best = cand[0];
    f32 bd = 1e30f;
    for (int i = 0; i < n; i++) {
        const f32 d = std::fabs(contact_height(p, cand[i]) - z);
        // With contact heights 0.5 and 1.5 and a ball at 1.2, the gaps are 0.7 and 0.3, so the
        // second is taken.
        if (d <= bd) bd = d, best = cand[i];
    }
    return best;
}

}  // namespace

void PsoShoot_KickerAct(PKMAPBUFF* w) {
    const int n = int(sizeof KickerActTbl / sizeof KickerActTbl[0]);
    // The range test is also how a finished kicker rests: state 7 has no entry.
    if (w->kicker_act >= 0 && w->kicker_act < n) KickerActTbl[w->kicker_act](w);
}

void PsoShoot_KeeperAct(PKMAPBUFF* w) {
    const int n = int(sizeof KeeperActTbl / sizeof KeeperActTbl[0]);
    if (w->keeper_act >= 0 && w->keeper_act < n) KeeperActTbl[w->keeper_act](w);
}

void SetKeeperSavingMotion(PKMAPBUFF* w) {
    _PWORK* g = w->keeper;
    int a;
    f32 lateral;
    const bool right_side = w->keeper_dive == w->course_h;
    // Only a correct guess aims at the predicted ball. A wrong guess, or a miss that was also
    // unstoppable, plays a fixed dive to the chosen side.
    if (right_side && (w->on_target || w->save_possible)) {
        const f32 gx = g != nullptr ? g->pos[0] : 0.0f;
        const f32 dx = w->ball_predict[0] - gx;
        const f32 z = w->ball_predict[2];
        // More than 1.2 to either side needs a full dive; +x takes 19 or 20 and -x takes 22 or 23.
        // Nearer balls use the middle group.
        if (dx > 1.2f) {
            const int c[2] = {19, 20};
            a = nearest(g, c, 2, z);
        } else if (dx < -1.2f) {
            const int c[2] = {22, 23};
            a = nearest(g, c, 2, z);
        } else if (w->course_v == 2) {
            a = 12;
        } else {
            const int c[3] = {9, 11, 12};
            a = nearest(g, c, 3, z);
        }
        lateral = 0.0f;
        f32 kp[3];
        // Slides by the gap between ball and contact point, so the hands and not the body's centre
        // meet the ball. Animations 9 and 11 stay on the spot.
        if (a != 9 && a != 11 && g != nullptr && PsoShoot_GetKickPosition(g, a, kp) != 0)
            lateral = w->ball_predict[0] - (gx + kp[0]);
    } else if (w->keeper_dive == 0) {
        a = 19, lateral = 1.5f;
    } else if (w->keeper_dive == 2) {
        a = 22, lateral = -1.5f;
    } else {
        a = 12, lateral = 0.0f;
    }
    const f32 arrival = w->arrival > 0.0f ? w->arrival : 1.0f / 30.0f;
    // Spreads the distance over the frames left: 1.5 in 0.5 s is 0.05 per frame. The cap of 0.3
    // means a very late dive falls short.
    w->lateral_speed = std::clamp(lateral / (60.0f * arrival), -0.3f, 0.3f);
    w->slide_time = w->arrival;
    anim(g, a, 0);
    // Must follow anim, which sets the speed back to 128.
    anim_speed(g, PsoShoot_DiveSpeed(g != nullptr ? PsoShoot_GetShootTiming(g, a) : 0, arrival));
}

void SetKeeperStandupMotion(_PWORK* g) {
    const int a = cur_anim(g);
    int to = -1;
    if (a == 9) to = 10;
    else if (a == 13 || a == 14) to = 15;
    else if (a == 16 || a == 17) to = 18;
    else if (a == 19 || a == 20) to = 21;
    else if (a == 22 || a == 23) to = 24;
    else if (a == 39) to = 40;
    // Animations without an entry, such as 11 and 12, start nothing new here.
    if (to >= 0) anim(g, to, 0);
}
