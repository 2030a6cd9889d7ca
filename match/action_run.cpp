// Dribble and running: the dribbler claims the ball, touches it a short way ahead and runs after
// it; every player without the ball runs to the target of his move type.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/input.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kTurn = 0.436332f;  // 25 degrees a call

f32 P(int n) { return f32(MM_getParam(n)); }

void setf(u32* w, f32 f) { *w = act_fw(f); }

// The running flag of the dribble: third byte of act_w4.
bool run_flag(const _PWORK* p) { return ((p->act_w4 >> 8) & 0xffu) != 0; }
void set_run_flag(_PWORK* p, bool on) { p->act_w4 = (p->act_w4 & ~0xff00u) | (on ? 0x100u : 0u); }

// The ball's character record, which the ball controller keeps at the ball.
void ball_pos(float* out) { klvVecCpy(out, pwk[1].pos); }

const MATCH_PLAYER_PARAM& param(const _PWORK* p) { return match_info.player_param[p->ply_no % MI_PLAYERS]; }

// The pitch direction of a user's stick; false with the stick at rest (or for the computer).
bool stick_dir(const _PWORK* p, f32* dir) {
    const BTN_WORK* b = p->user < 8 ? BTNWork(p->user) : nullptr;
    if (b == nullptr || b->magnitude == 0.0f) return false;
    const f32 yaw = is_wifi_key() ? 2.0f * kPi * P(42) / 360.0f : klvwk.cam_yaw;
    *dir = klvCalRegularAng(yaw + b->angle - kPi / 2.0f);
    return true;
}

// Turns the facing towards a direction by at most 25 degrees.
void turn_to(_PWORK* p, f32 dir) { act_turn_to(p, dir, kTurn); }

void set_mvec(_PWORK* p, f32 v, f32 dir) { act_set_mvec(p, v, dir); }

// The point d from `from` towards `to`.
void point_towards(float* out, const float* from, const float* to, f32 d) {
    const f32 a = klvCalAng2d(from, to);
    out[0] = from[0] + d * std::cos(a);
    out[1] = from[1] + d * std::sin(a);
    out[2] = 0.0f;
}

// Off the floor: a push of `len` towards the centre spot.
void push_centre(f32* v, const float* pos, f32 len) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const f32 a = klvCalAng2d(pos, zero);
    v[0] += len * std::cos(a);
    v[1] += len * std::sin(a);
}

_PWORK* off_main() {
    const u8 a = match_info.off_tm & 1;
    return get_pw(a, match_info.main_pl[a]);
}

// ---- act_dribble ----

// Start: the claim of a low ball within reach, the dribble direction and the first animation.
void dribble_start(_PWORK* p) {
    const u8 g = p->ply_no;
    // 1.
    const int n = (pwk[1].ball_kicker == g && match_info.mi_state == MI_STATE_DRIBBLE) ? 1 : 2;
    for (int i = 0; i < n; i++) {
        float pt[3];
        if (MI_getCorrectPos(p, pt, i) == 0 || pt[2] > 0.5f) continue;
        // 2.
        f32 dir;
        bool standing = false;
        if (p->user >= 8) {
            dir = calc_ai_dribble(p);
        } else if (!stick_dir(p, &dir)) {
            dir = p->dir;
            standing = true;
        }
        // 3.
        if (match_info.kick_owner == 0 && g < 32) match_info.kick_owner = 1u << g;
        setf(&p->act_tm, 0.0f);
        setf(&p->act_w0, dir);
        setf(&p->act_w1, pt[0]);
        setf(&p->act_w2, pt[1]);
        setf(&p->act_w3, pt[2]);
        if (is_wifi_key()) save_event_data(3);
        // 4.
        if (standing) {
            set_animation(p, 33, false, 128, true);
            MI_useStamina(p, false, true, false, false, false);
        } else {
            set_animation(p, 2, false, 128, true);
        }
        set_run_flag(p, !standing);
        p->act = ACT_MOVE;
    }
}

// Before a touch by a player of the defending team: opponents close by (and the holder while he
// dribbles) stumble; one in after-move time stops the dribble instead. Gives the nearest opponent.
bool dribble_tackle(_PWORK* p, u8* nearest) {
    const u8 o = u8(1 - (p->team & 1));
    *nearest = sel_near(p->pos, o, 0);
    const _PWORK* holder = off_main();
    for (int i = 0; i < 11; i++) {
        _PWORK* q = get_pw(o, u8(i));
        if (q == nullptr) continue;
        const bool near = klvCalLen2dSQ(p->pos, q->pos) < 1.6384f;
        if (!near && !(q == holder && match_info.mi_state == MI_STATE_DRIBBLE)) continue;
        if (q->act_tm2 != 0.0f) return false;
        setf(&q->act_tm, q->dir);
        ChangeAction(q, ACT_STUMBLE);
    }
    return true;
}

// The holder of the claim: runs to the target and touches the ball ahead. False when the touch
// was stopped.
bool dribble_touch(_PWORK* p, int cls) {
    const f32 dir = act_wf(p->act_w0);
    float trg[3] = {act_wf(p->act_w1), act_wf(p->act_w2), act_wf(p->act_w3)};
    turn_to(p, dir);
    const f32 d = klvCalLen2d(p->pos, trg);
    set_mvec(p, std::min(klvwk.frames_f * param(p).spd_normal, d), klvCalAng2d(p->pos, trg));
    if (act_wf(p->act_tm) <= 0.0f) {
        f32 time = 0.10f, reach = 0.65f;
        const f32 spin = -4.0f;
        if (cls == 1)
            time = 0.09f, reach = 0.72f;
        else if (cls == 2 || cls == 5)
            reach = 0.9f;
        u8 nearest = 100;
        if (p->team != match_info.off_tm && !dribble_tackle(p, &nearest)) return false;
        MI_setInformation(MI_STATE_DRIBBLE, p->team, p->team_no, nearest, p->team_no, true, false);
        float k[3];
        get_kick_position(p, trg, p->dir, k, true, false);
        if (!run_flag(p)) {
            float at[3] = {p->pos[0] + p->mvec[0] + 0.32f * std::cos(dir), p->pos[1] + p->mvec[1] + 0.32f * std::sin(dir),
                           p->pos[2] + pwk[1].height};
            BallStop(at, p->ply_no, false);
        } else {
            float to[3] = {k[0] + reach * std::cos(dir), k[1] + reach * std::sin(dir), k[2]};
            BallSetPass(k, to, time, spin, true, p->ply_no, false, false, BALL_TAIL_01);
            Replay_SeRegistPos(102, k);
        }
    }
    if (act_wf(p->act_tm) > 0.0f) setf(&p->act_tm, act_wf(p->act_tm) - klvwk.frames_f);
    return true;
}

// After the touch: runs after the ball without touching it.
void dribble_follow(_PWORK* p, int cls) {
    const f32 dir = act_wf(p->act_w0);
    float bp[3];
    ball_pos(bp);
    const f32 d = klvCalLen2d(p->pos, bp);
    const f32 v = std::min(klvwk.frames_f * param(p).spd_dribble * get_move_spd_rate(cls), d);
    f32 dummy;
    const bool at_rest = p->user < 8 && !stick_dir(p, &dummy);
    if (at_rest && !run_flag(p)) {
        float mv[3] = {0.0f, 0.0f, 0.0f};
        const bool moving = bctrl_get_move_vec(mv) && (std::fabs(mv[0]) > 0.1f || std::fabs(mv[1]) > 0.1f);
        turn_to(p, dir);
        if (moving || d > 0.4f) {
            set_mvec(p, v, klvCalAng2d(p->pos, bp));
            set_animation(p, 2, false, 128, true);
        } else {
            set_mvec(p, 0.0f, dir);
            set_animation(p, 33, false, 128, true);
            MI_useStamina(p, false, true, false, false, false);
        }
        return;
    }
    turn_to(p, dir);
    if (d > 1e-6f) {
        // After the touch the ball may roll off the line he runs (touched from his side, or
        // stopped by a body): he runs at it, so he can play it again instead of running away.
        set_mvec(p, v, klvCalAng2d(p->pos, bp));
        set_animation(p, 2, false, 128, true);
    } else {
        set_mvec(p, 0.0f, dir);
        set_animation(p, 33, false, 128, true);
    }
    set_run_flag(p, false);
}

// ---- act_move ----

struct Move {
    f32 v;     // speed this call
    f32 dir;   // direction of the run
    int anim;
};

// Stands facing `dir`.
void stand(_PWORK* p, Move& m, f32 dir) {
    m.dir = dir;
    m.v = 0.0f;
    m.anim = 33;
    MI_useStamina(p, false, true, false, false, false);
}

// Runs to x, never beyond it; stands facing `rest` once there.
void run_to(_PWORK* p, Move& m, const float* x, f32 rest) {
    const f32 d = klvCalLen2d(p->pos, x);
    m.v = std::min(m.v, d);
    if (d > 1e-6f) {
        m.dir = klvCalAng2d(p->pos, x);
        m.anim = 2;
    } else {
        stand(p, m, rest);
    }
}

// Type 1: the computer's position (his reaction point, or his formation or role target).
void move_position(_PWORK* p, Move& m, f32 b) {
    const MI_NPC_KICK& npc = match_info.npc_kick[p->ply_no % MI_PLAYERS];
    if (npc.react_time > 0.0f && npc.react_on) {
        m.dir = b, m.v = 0.0f, m.anim = 85;
        return;
    }
    if (npc.react_time > 0.0f) {
        run_to(p, m, npc.react_w, b);
        return;
    }
    const u8 t = p->team & 1;
    const f32 s3 = match_info.dir_sign[t][3];
    float trg[3] = {0.0f, 0.0f, 0.0f};
    if (p->role == 4) {
        float base[3] = {0.0f, 0.0f, 0.0f};
        calc_base_pos(base, p);
        const float goal[3] = {0.0f, P(4) / 100.0f * s3, 0.0f};
        klvVecCpy(trg, klvCalLen2dSQ(base, goal) <= klvCalLen2dSQ(p->run_trg, goal) ? base : p->run_trg);
    } else if (p->role != 0) {
        klvVecCpy(trg, p->run_trg);
    } else {
        calc_base_pos(trg, p);
    }
    // Kept 1 m on this side of the other team's offside line.
    const f32 line = match_info.offside_line_y[1 - t];
    if (MI_chkSide(t, 2, trg[1], line)) trg[1] = line + s3;
    run_to(p, m, trg, b);
    if (m.v == 0.0f && m.anim == 33 && p->act == ACT_SP_OTHER) {
        if (_PDISP* d = pw_get_pdisp(p))
            if (d->anm != nullptr) d->anm->blend_cnt = 0;
    }
}

// Type 6: the keeper meets the ball, inside his box unless he alone can reach a slow ball there.
void move_keeper(_PWORK* p, Move& m, f32 b) {
    const MATCH_INFO& mi = match_info;
    float trg[3];
    ball_pos(trg);
    const s32 st = mi.mi_state;
    if (match_mgr.ball_timer <= 0.0f &&
        (st == MI_STATE_LONGPASS || st == MI_STATE_THROUGH || st == MI_STATE_SHOOT || st == MI_STATE_WAZASHOOT))
        MI_getCorrectPos(p, trg, -1);
    bool free_run = bctrl_get_speed() < 5.0f && (p->act_req & ACT_BIT(ACT_CATCH)) && (pwk[1].area & PW_AREA_ATTR30) &&
                    st != MI_STATE_DRIBBLE;
    const int mine = MI_getCorrectFrame(p);
    free_run = free_run && mine >= 0;
    for (int i = 0; free_run && i < MI_PLAYERS; i++) {
        _PWORK* q = get_pw(u8(i));
        if (q == p) continue;
        const int f = MI_getCorrectFrame(q);
        if (f >= 0 && f <= mine - 30) free_run = false;
    }
    if (!free_run) {
        const f32 s3 = mi.dir_sign[p->team & 1][3];
        const f32 wx = P(10) / 100.0f, y0 = P(9) / 100.0f * s3, y1 = P(4) / 100.0f * s3;
        trg[0] = std::clamp(trg[0], -wx, wx);
        trg[1] = std::clamp(trg[1], std::min(y0, y1), std::max(y0, y1));
    }
    run_to(p, m, trg, b);
}

// Step 2: the run of the move type; returns the type that ran.
u8 move_by_type(_PWORK* p, Move& m, u8 type, f32 b) {
    const MATCH_INFO& mi = match_info;
    float bp[3];
    ball_pos(bp);
    const bool stoppage = match_mgr.state == MM_STATE_STOPPAGE;
    switch (type) {
    case 4: {
        f32 dir;
        if (!stick_dir(p, &dir)) {
            stand(p, m, b);
            return type;
        }
        m.dir = dir;
        m.anim = 2;
        if (std::fabs(klvCalDiffAng(dir, b)) <= kTurn && klvCalLen2dSQ(p->pos, bp) <= 4.0f &&
            !(stoppage && match_mgr.state_timer < 30.0f))
            return move_by_type(p, m, 0, b);
        return type;
    }
    case 0: {
        if (stoppage && match_mgr.state_timer >= 30.0f) {
            move_position(p, m, b);
            return 1;
        }
        float x[3];
        MI_getCorrectPos(p, x, -1);
        run_to(p, m, x, b);
        return type;
    }
    case 5: {
        const int c = MatchCheckCount() % 120;
        if (p->def_sp_time == 4 && c >= 60) {
            if (c < 85) {
                move_position(p, m, b);
            } else if (c < 105) {
                m.dir = klvCalRegularAng(b + kPi), m.anim = 2;
            } else {
                m.dir = b, m.v = 0.0f, m.anim = 33;
            }
        } else {
            m.dir = b, m.anim = 2;
        }
        return type;
    }
    case 1:
        move_position(p, m, b);
        return type;
    case 6:
        move_keeper(p, m, b);
        return type;
    case 7: {
        float* tp = match_info.through_pos;
        const bool reached = klvCalLen2d(p->pos, tp) <= m.v;
        run_to(p, m, tp, b);
        if (reached) {
            match_info.ctrl_timer = -60.0f;
            tp[0] = tp[1] = tp[2] = 0.0f;
        }
        return type;
    }
    case 8: {
        const _PWORK* h = off_main();
        float x[3];
        if (h != nullptr && h != p)
            point_towards(x, h->pos, p->pos, 4.0f);
        else
            klvVecCpy(x, p->pos);
        run_to(p, m, x, p->dir);
        return type;
    }
    case 10:
    case 11: {
        float x[3] = {0.0f, 0.0f, 0.0f};
        get_tactics_trg_pos(p, type, x);
        run_to(p, m, x, b);
        return type;
    }
    case 9:
        run_to(p, m, p->run_trg, b);
        return type;
    case 3:
        m.dir = b, m.v = 0.0f, m.anim = 85;
        return type;
    case 12: {
        const _PWORK* h = off_main();
        const float goal[3] = {0.0f, P(4) / 100.0f * mi.dir_sign[mi.off_tm & 1][2], 0.0f};
        float x[3];
        if (h != nullptr)
            point_towards(x, h->pos, goal, 2.0f);
        else
            klvVecCpy(x, p->pos);
        run_to(p, m, x, b);
        return type;
    }
    case 13: {
        const float goal[3] = {0.0f, P(4) / 100.0f * mi.dir_sign[mi.off_tm & 1][2], 0.0f};
        m.dir = klvCalAng2d(p->pos, goal), m.anim = 2;
        return type;
    }
    case 14:
        m.dir = klvCalAng2d(p->pos, bp), m.anim = 2;
        return type;
    default:
        stand(p, m, b);
        return type;
    }
}

}  // namespace

int act_dribble(_PWORK* p) {
    if (chk_correct(p)) dribble_start(p);
    if (p->act != ACT_MOVE) return 0;
    const int cls = get_move_spd_type(p, true, false, true);
    if (p->ply_no < 32 && (match_info.kick_owner & (1u << p->ply_no))) {
        if (!dribble_touch(p, cls)) return 0;
    } else {
        dribble_follow(p, cls);
    }
    if (p->area & PW_AREA_NOFLOOR) {
        push_centre(p->mvec, p->pos, 0.1f);
        float bp[3], rot[4];
        bctrl_get_pos(bp, rot);
        push_centre(bp, bp, 0.1f);
        bctrl_set_pos(bp, rot);
    }
    match_info.pose_flag[p->ply_no % MI_PLAYERS] = 1;
    return 1;
}

void act_move(_PWORK* p) {
    const u8 g = p->ply_no % MI_PLAYERS;
    float bp[3];
    ball_pos(bp);
    // 1.
    const u8 type = sel_move_type(p);
    const int cls = get_move_spd_type(p, true, type == 8, true);
    const f32 run = param(p).spd_normal;
    const f32 b = p->ball_dir;
    Move m{klvwk.frames_f * run * get_move_spd_rate(cls), p->dir, 33};
    // 2.
    const u8 ran = move_by_type(p, m, type, b);
    // 3.
    set_mvec(p, m.v, m.dir);
    // 4. a user's player raises a hand while he calls for the ball
    int hand = 0;
    if (type == 4 && p->hero_time <= 0.0f) {
        if (match_info.excla[1][g] > 0.0f)
            hand = 1;
        else if (match_info.excla[0][g] > 0.0f)
            hand = 2;
    }
    // 5.
    if (m.anim == 2 && p->def_sp_time == 4 && p->hero_time <= 0.0f && ran != 7 && cls != 2 && cls != 5) {
        if (m.v <= 0.6f * run) {
            m.dir = b;
            m.anim = (p->field_pos == 0 && (p->act_req & ACT_BIT(ACT_CATCH))) ? 26 : 74;
        } else if ((klvCalLen2dSQ(p->pos, bp) <= 64.0f || hand != 0) && std::fabs(klvCalDiffAng(m.dir, b)) > 2.356195f) {
            // Running away from a ball close by: back-pedal facing it.
            m.dir = b;
            m.anim = 51;
        }
    }
    // 6.
    if (m.anim == 33) {
        const bool defends = p->team != match_info.off_tm;
        if (p->field_pos == 0 && ((defends && (p->area & PW_AREA_ATTR30)) || (p->act_req & ACT_BIT(ACT_PUNCH))))
            m.anim = 1;
        else if (defends && klvCalLen2dSQ(p->pos, bp) <= 100.0f)
            m.anim = 34;
    }
    // 7.
    setf(&p->act_w0, m.v);
    if (p->act != ACT_AS_MOVE) p->act = ACT_NONE;
    // 8.
    turn_to(p, m.dir);
    // 9.
    if (hand == 1)
        pw_mix_anm(p, m.anim, 76, 0, nullptr);
    else if (hand == 2)
        pw_mix_anm(p, m.anim, 75, 0, nullptr);
    else
        set_animation(p, m.anim, false, 128, true);
    // 10. the heading of the run, for the computer
    MI_NPC_KICK& npc = match_info.npc_kick[g];
    if (npc.react_time <= 0.0f) {
        const f32 wx = (P(3) - 100.0f) / 100.0f, wy = (P(4) - 100.0f) / 100.0f;
        npc.react_w[0] = std::clamp(p->pos[0] + 1000.0f * p->mvec[0], -wx, wx);
        npc.react_w[1] = std::clamp(p->pos[1] + 1000.0f * p->mvec[1], -wy, wy);
        npc.react_w[2] = 0.0f;
    }
    // 11.
    if ((p->area & PW_AREA_NOFLOOR) && (ran == 0 || ran == 7)) {
        p->mvec[0] = p->mvec[1] = 0.0f;
        push_centre(p->mvec, p->pos, 0.3f);
    }
    // 12.
    match_info.pose_flag[g] = 0;
}
