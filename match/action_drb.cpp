// Dribble feint and the jump over a sliding tackle: the holder keeps the ball through the move,
// closes onto it, runs on carrying it and ends with a soft touch ahead.
#include <algorithm>
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ball.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"

// Sounds in this file go through this table, so replacing an entry changes what the moves call.
// constinit has it filled before any dynamic initialisation runs. The lambda captures nothing and
// so converts to a plain function pointer.
constinit DRB_CALLS drb_calls = {Replay_EffCreate, klvEffIsEnable, [](u32 h, float yaw, const float* pos) { klvEffSetPos(h, yaw, pos); },
                                 Replay_SeRegistPos, MP_playVoice};

namespace {

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
f32 frames() { return klvwk.frames_f; }
const MATCH_PLAYER_PARAM& param(const _PWORK* p) { return match_info.player_param[gidx(p)]; }
f32 wf(u32 w) { return act_wf(w); }
void setf(u32* w, f32 f) { *w = act_fw(f); }

// The bound protects the shift, which is undefined from 32 on for a 32-bit value.
bool holds_claim(const _PWORK* p) { return p->ply_no < 32 && ((match_info.kick_owner >> p->ply_no) & 1u) != 0; }

s32 param_value(_PWORK* p, int k) { return MI_getPlayerParamValue(p, param(p).param[k], k); }

// Start: the holder touched a sliding opponent close to the ball.
bool jump_may_start(_PWORK* p) {
    if (!(p->act_flag & ACT_FLAG_START) || p->act == ACT_DRB_JUMP) return false;
    if (!act_holds_ball(p) || p->touch_num == 0) return false;
    // The limit is a squared distance: 1.5 means about 1.22 m.
    return klvCalLen2dSQ(p->pos, pwk[1].pos) <= 1.5f;
}

_PWORK* jump_over(_PWORK* p) {
    const int n = std::clamp<int>(p->touch_num, 0, 8);
    for (int i = 0; i < n; i++) {
        const int slot = p->touch[i];
        // Slot 1 is the ball, so only slots from 2 on can be an opponent.
        if (slot < 2 || slot > 23) continue;
        _PWORK* q = &pwk[slot];
        if (q == p || q->team == p->team || q->act != ACT_SLIDING || q->hero_time > 0.0f) continue;
        // Makes a random draw for each sliding opponent in turn; the first success ends the
        // search.
        if (chk_jump(p, q)) return q;
    }
    return nullptr;
}

// Sets up what move_frame reads: a countdown of 3 frames in act_tm and the direction of the move
// in act_w0. The kick claim is taken only if it is free; without it the animation merely plays
// out.
void jump_start(_PWORK* p) {
    // 1.
    setf(&p->act_tm, 3.0f);
    set_animation(p, 73, false, 128, false);
    drb_calls.se(120, p->pos);
    p->act = ACT_DRB_JUMP;
    // 2.
    if (match_info.kick_owner == 0 && p->ply_no < 32) match_info.kick_owner = 1u << p->ply_no;
    // 3.
    setf(&p->act_w0, p->dir);
    setf(&p->act_w1, p->pos[0]);
    setf(&p->act_w2, p->pos[1]);
    setf(&p->act_w3, p->pos[2]);
    MI_addVelkorPoint(p, 10);
    match_info.pose_flag[gidx(p)] = 1;
}

// The soft touch ahead along the move's direction.
void touch_ahead(_PWORK* p, f32 dist, f32 dir) {
    float k[3];
    get_kick_position(p, p->pos, p->dir, k, true, false);
    // Measured from the contact point, which lies 0.32 m ahead of him, so a distance of 1.0 along
    // his facing ends 1.32 m away.
    const float to[3] = {k[0] + dist * std::cos(dir), k[1] + dist * std::sin(dir), k[2]};
    BallSetPass(k, to, 0.15f, -5.0f, true, p->ply_no, false, false, BALL_TAIL_01);
    drb_calls.se(102, k);
}

f32 jump_touch_dist(_PWORK* p) {
    MP_addLvExp(2635, p);
    const s32 n = _MatchRandomi(0, 100);
    // A value of 60 succeeds on draws up to 60 and keeps the ball at 1.0 m; a higher draw lets it
    // run to 1.7 m.
    if (param_value(p, 4) < n) return 1.7f;
    MP_addLvExp(2636, p);
    return 1.0f;
}

// The common frame of both moves; ahead is how far in front of him the carried ball runs.
int move_frame(_PWORK* p, bool jump) {
    // 1.
    if (act_anm_ended(p)) {
        // The claim may have been lost during the move, and then the ball isn't his to touch.
        if (holds_claim(p)) touch_ahead(p, jump ? jump_touch_dist(p) : 1.0f, wf(p->act_w0));
        return 0;
    }
    // 2.
    if (!holds_claim(p)) return 1;
    const f32 dir = wf(p->act_w0);
    f32 t = wf(p->act_tm);
    if (t > 0.0f) {
        t -= frames();
        setf(&p->act_tm, t);
    }
    if (t > 0.0f) {
        // Uses the time left after this frame was taken off. From 3 with steps of 1 the shares are
        // 1/2 and then 1, so he is on the ball after two frames and runs from the third. The test
        // above keeps t from being zero here.
        const f32 k = std::clamp(frames() / t, 0.0f, 1.0f);
        pw_set_dir(p, klvCalRegularAng(p->dir + k * klvCalDiffAng(p->dir, dir)));
        for (int i = 0; i < 3; i++) p->mvec[i] = k * (pwk[1].pos[i] - p->pos[i]);
        return 1;
    }
    act_set_mvec(p, frames() * param(p).spd_feint, dir);
    p->mvec[2] = 0.0f;
    const f32 ahead = jump ? 0.5f : 0.0f;
    // Adds this frame's movement, so the ball is placed where he will be and doesn't trail one
    // frame behind.
    const float at[3] = {p->pos[0] + p->mvec[0] + ahead * std::cos(dir), p->pos[1] + p->mvec[1] + ahead * std::sin(dir),
                         pwk[1].height};
    BallCorrect(at, p->ply_no, jump, false, false);
    return 1;
}

}  // namespace

bool act_holds_ball(const _PWORK* p) {
    const u8 t = match_info.off_tm;
    return match_info.mi_state == MI_STATE_DRIBBLE && p->team == t && p->team_no == match_info.main_pl[t & 1];
}

// Weighs parameters and elements into a percentage. Example: 60 + 40 / 2 = 80 against 50 + 30 / 2
// = 65, element edge +20, gives d = 35 and c = 65.
bool chk_jump(_PWORK* jumper, _PWORK* tackler) {
    // 1.
    s32 j = param_value(jumper, 2) + param_value(jumper, 5) / 2;
    s32 t = param_value(tackler, 3) + param_value(tackler, 5) / 2;
    // 2.
    const int e = MM_judgeElement(jumper->def_style, tackler->def_style);
    if (e == 1) j += 20;
    if (e == -1) t += 20;
    // 3.
    const s32 d = j - t;
    // Stays in force for differences below -5, so even a much weaker jumper keeps this chance.
    s32 c = 45;
    if (d >= 56) c = 80;
    else if (d >= 46) c = 75;
    else if (d >= 36) c = 70;
    else if (d >= 26) c = 65;
    else if (d >= 16) c = 60;
    else if (d >= 6) c = 55;
    else if (d >= -5) c = 50;
    // 4.
    return c >= _MatchRandomi(0, 100);
}

int act_drb_jump(_PWORK* p) {
    // The cheap conditions come first, so no draw is made unless a jump could start. The starting
    // frame returns at once and move_frame takes over on the next call.
    if (jump_may_start(p) && jump_over(p) != nullptr) {
        jump_start(p);
        return 1;
    }
    if (p->act != ACT_DRB_JUMP) return 0;
    return move_frame(p, true);
}

// Only continues a feint. The act, its direction in act_w0 and the countdown in act_tm must
// already be set.
int act_drb_feint(_PWORK* p) {
    if (p->act != ACT_DRB_FEINT) return 0;
    return move_frame(p, false);
}
