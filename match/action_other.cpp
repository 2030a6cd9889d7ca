// The after-scene actions: how the players a special move involved come back into play once its
// scene has ended. The shooter strikes the ball from where the scene left it, the dribbler carries
// it on, the keeper punches it clear, a chain shooter steps into line, and the players the move hit
// are knocked down, blown over, thrown or dropped from the sky and get up again.
#include "match/action.h"

#include <algorithm>
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/Result.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kTurn = 0.4363323f;  // 25 degrees a frame
constexpr f32 kShotSpeed = 28.0f;
constexpr f32 kShotSpin = 4.0f;
constexpr f32 kPunchHold = 10.0f;
constexpr f32 kChainStep = 3.0f;
constexpr f32 kFallStep = 0.05f;

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
f32 frames() { return klvwk.frames_f; }
bool first_frame(const _PWORK* p) { return (p->act_flag & ACT_FLAG_START) != 0; }
f32 sign(const _PWORK* p, int k) { return match_info.dir_sign[p->team & 1][k & 3]; }
void pose(const _PWORK* p) { match_info.pose_flag[gidx(p)] = 1; }

// Half the pitch: the touch lines at x = +-w, the goal lines at y = +-l.
f32 half_width() { return f32(MM_getParam(3)) / 100.0f; }
f32 half_length() { return f32(MM_getParam(4)) / 100.0f; }

// The centre of the goal line the player's team attacks.
void attacked_goal(const _PWORK* p, f32* g) {
    g[0] = 0.0f;
    g[1] = half_length() * sign(p, 2);
    g[2] = 0.0f;
}

// The launch byte of the shot: the first byte of act_w2 in memory.
u8 launch_byte(const _PWORK* p) { return reinterpret_cast<const u8*>(&p->act_w2)[0]; }

f32 wf(u32 w) { return act_wf(w); }
void setf(u32* w, f32 f) { *w = act_fw(f); }

// ---- The shot ----

int shot_anim(s32 kind) {
    switch (kind) {
    case 2: return 89;
    case 3: return 83;
    case 1: return 93;
    default: return 32;
    }
}

f32 shot_height(s32 kind) {
    switch (kind) {
    case 2: return 2.5f;
    case 3: return 5.5f;
    default: return 1.0f;
    }
}

// 2. The start point: never closer than 5 m to the attacked goal line, then at least 2 m inside the
// touch and goal lines.
void shot_start(const _PWORK* p, const f32* g, f32* s) {
    if (launch_byte(p) != 0) {
        s[0] = p->pos[0], s[1] = p->pos[1], s[2] = p->pos[2];
    } else {
        s[0] = wf(p->act_w3), s[1] = wf(p->act_w4), s[2] = wf(p->act_w5);
    }
    const f32 limit = g[1] + 5.0f * sign(p, 3);
    if (MI_chkSide(p->team, 2, s[1], limit)) s[1] = limit;
    const f32 w = half_width() - 2.0f, l = half_length() - 2.0f;
    s[0] = std::clamp(s[0], -w, w);
    s[1] = std::clamp(s[1], -l, l);
}

// 3. The shooter stands 1 m behind the start point, on the line from the goal through it.
void shot_place(_PWORK* p, const f32* g, const f32* s) {
    f32 dx = s[0] - g[0], dy = s[1] - g[1];
    const f32 n = std::sqrt(dx * dx + dy * dy);
    if (n > 0.0f) dx /= n, dy /= n;
    else dx = 0.0f, dy = -sign(p, 2);
    pw_set_pos(p, s[0] + dx, s[1] + dy, 0.0f);
}

// 4. The ball leaves at the kind's height straight for the goal point.
void shot_launch(_PWORK* p, const f32* g, const f32* s, s32 kind) {
    const f32 from[3] = {s[0], s[1], shot_height(kind)};
    f32 v[3] = {g[0] - from[0], g[1] - from[1], g[2] - from[2]};
    const f32 n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (f32& c : v) c = n > 0.0f ? c / n * kShotSpeed : 0.0f;
    // Launched as a kick, so that the shot draws its trail (tail 2) as every other kicked shot does.
    as_calls.ball_shoot(from, v, kShotSpin, p->ply_no, false, true, BallTailType(2));
    f32 at[3] = {from[0], from[1], from[2]};
    as_calls.se_pos(111, at);
    as_calls.shoot_se();
}

// ---- The keeper's punch ----

struct PUNCH {
    f32 speed, rise, reach;
};
constexpr PUNCH kPunch0 = {15.0f, 7.0f, 25.0f};
constexpr PUNCH kPunch1 = {21.0f, 10.0f, 35.0f};

int gk_punch(_PWORK* p, const PUNCH& k) {
    if (first_frame(p)) {
        // 1.
        f32 g[3];
        attacked_goal(p, g);
        const f32 a = klvCalAng2d(p->pos, g);
        set_animation(p, 34, false, 128, false);
        pw_set_dir(p, a);
        // 2.
        const f32 from[3] = {p->pos[0] + std::cos(a), p->pos[1] + std::sin(a), 0.8f * p->height};
        // 3.
        const f32 b = kPi / 2.0f * sign(p, 2) + 2.0f * kPi * f32(_MatchRandomi(-5, 5)) / 360.0f;
        const f32 s = k.speed + _MatchRandomf(-1.0f, 1.0f);
        const f32 v = k.rise + _MatchRandomf(-1.0f, 1.0f);
        // 4.
        const f32 aim[3] = {from[0] + k.reach * std::cos(b), from[1] + k.reach * std::sin(b), 0.0f};
        const f32 vel[3] = {s * std::cos(b), s * std::sin(b), v};
        as_calls.ball_shoot(from, vel, 2.0f, p->ply_no, false, true, BallTailType(1));
        // 5.
        const u8 t = p->team & 1;
        const u8 mate = sel_near(aim, t, p->team_no < 32 ? 1u << p->team_no : 0u);
        const u8 opp = sel_near(aim, u8(1 - t), get_exclude(u8(1 - t), 1, 0, 0));
        MI_setInformation(MI_STATE_FREE, t, mate, opp, p->team_no, true, false);
        // 6.
        as_calls.eff("EFF_Chr_DirectShoot01", 0.0f, from);
        as_calls.ball_effect(true, "EFF_Ball_DirectShoot01", nullptr, false, false, 0, 0);
        // 7.
        setf(&p->act_w0, kPunchHold);
    }
    // 8.
    if (wf(p->act_w0) <= 0.0f) return 0;
    setf(&p->act_w0, wf(p->act_w0) - frames());
    return 1;
}

// ---- Knock-downs ----

struct DAMAGE {
    int first_anim;
    f32 reduction;
    int voice;       // -1 none
    f32 start_z;     // below 0: stays where he is
    s32 first_phase;
    int getup_anim;
    bool drops;      // lowers himself from the sky
};
constexpr DAMAGE kDown = {92, 120.0f, 14, -1.0f, 2, 91, false};
constexpr DAMAGE kOver = {42, 54.0f, -1, -1.0f, 2, 41, false};
constexpr DAMAGE kFly = {43, 92.0f, 15, 1.0f, 0, 40, false};
constexpr DAMAGE kFall = {43, 136.0f, 15, 4.0f, 0, 40, true};

bool is_target(const _PWORK* p) {
    const _PWORK* t = match_mgr.waza.target;
    return t != nullptr && t->ply_no == p->ply_no;
}

int damage(_PWORK* p, const DAMAGE& k, bool* height_handled) {
    if (first_frame(p)) {
        set_animation(p, k.first_anim, false, 128, false);
        setf(&p->act_tm, wf(p->act_tm) - k.reduction);
        p->act_w1 = u32(k.first_phase);
        pose(p);
        if (k.voice >= 0 && is_target(p)) as_calls.voice(p, k.voice, nullptr);
        as_calls.rumble(p, 0);
        if (k.start_z >= 0.0f) p->pos[2] = k.start_z;
    }
    const s32 phase = s32(p->act_w1);
    // In the air and landing he slides along the push with his back to it.
    if (phase == 0 || phase == 1) {
        const f32 push = wf(p->act_w0);
        const f32 v = frames() * match_info.player_param[gidx(p)].spd_down * (k.drops ? 0.5f : 1.0f);
        act_set_mvec(p, v, push);
        act_turn_to(p, klvCalRegularAng(push + kPi), kTurn);
    }
    switch (phase) {
    case 0:
        if (k.drops) {
            *height_handled = true;
            p->pos[2] = std::max(0.0f, p->pos[2] - kFallStep);
        }
        if (p->pos[2] <= 0.0f) {
            set_animation(p, 44, false, 128, false);
            p->act_w1 = 1;
        }
        return 1;
    case 1:
        if (act_anm_ended(p)) {
            set_animation(p, 39, false, 128, false);
            p->act_w1 = 2;
        }
        return 1;
    case 2:
        setf(&p->act_tm, wf(p->act_tm) - frames());
        if (wf(p->act_tm) <= 0.0f) {
            set_animation(p, k.getup_anim, false, 128, false);
            p->act_w1 = 3;
        }
        return 1;
    default: return act_anm_ended(p) ? 0 : 1;
    }
}

unsigned long eff_create(const char* name, float angle, const float* pos) { return Replay_EffCreate(name, angle, pos); }

}  // namespace

AS_CALLS as_calls = {BallSetShoot, BallSetPass, BallEffectStart, bctrl_detach_node, eff_create,
                     Replay_SeRegistPos, MP_SpShootEffectSe, MP_playVoice, MP_setViberation};

void act_after_scene_dribble_get_pos(const _PWORK* p, float* out) {
    const f32 w = half_width() - 1.0f, l = half_length() - 1.0f;
    out[0] = std::clamp(p->pos[0], -w, w);
    out[1] = std::clamp(p->pos[1], -l, l);
    out[2] = p->pos[2];
}

int act_after_scene_shoot(_PWORK* p) {
    if (first_frame(p)) {
        const s32 kind = s32(p->act_w0);
        const bool launch = launch_byte(p) != 0;
        // 1-3.
        f32 g[3], s[3];
        attacked_goal(p, g);
        shot_start(p, g, s);
        shot_place(p, g, s);
        // 4.
        if (launch) shot_launch(p, g, s, kind);
        // 5.
        set_animation(p, shot_anim(kind), false, 128, false);
        pw_set_dir(p, klvCalAng2d(p->pos, g));
        // 6.
        if (launch) MI_setInformation(MI_STATE_WAZASHOOT, p->team, p->team_no, 100, p->team_no, true, false);
        // 7.
        pose(p);
        return 1;
    }
    return act_anm_ended(p) ? 0 : 1;
}

int act_after_scene_dribble(_PWORK* p) {
    // 1.
    f32 g[3];
    attacked_goal(p, g);
    const f32 a = klvCalAng2d(p->pos, g);
    // 2.
    f32 at[3];
    act_after_scene_dribble_get_pos(p, at);
    pw_set_pos(p, at[0], at[1], at[2]);
    // 3.
    f32 k[3];
    get_kick_position(p, p->pos, a, k, true, false);
    const f32 to[3] = {k[0] + std::cos(a), k[1] + std::sin(a), k[2]};
    // 4.
    MI_setInformation(MI_STATE_DRIBBLE, p->team, p->team_no, 100, p->team_no, true, false);
    // 5.
    as_calls.ball_pass(k, to, 0.11f, -4.0f, true, p->ply_no, false, false, BallTailType(0));
    as_calls.se_pos(102, k);
    // 6.
    pw_set_dir(p, a);
    p->act = ACT_MOVE;
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    as_calls.detach();
    return 0;
}

int act_after_scene_gk_punch0(_PWORK* p) { return gk_punch(p, kPunch0); }
int act_after_scene_gk_punch1(_PWORK* p) { return gk_punch(p, kPunch1); }

int act_after_scene_chain_prepare0(_PWORK* p) {
    f32 g[3];
    attacked_goal(p, g);
    const f32* b = pwk[1].pos;
    if (g[1] != b[1]) {
        const f32 x = b[0] * (g[1] - p->pos[1]) / (g[1] - b[1]);
        const f32 step = std::clamp(x - p->pos[0], -kChainStep, kChainStep);
        pw_set_pos(p, p->pos[0] + step, p->pos[1], p->pos[2]);
    }
    p->act = p->user < MI_USERS ? ACT_NONE : ACT_AS_MOVE;
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    return 0;
}

int act_after_scene_damage_down(_PWORK* p, bool* height_handled) { return damage(p, kDown, height_handled); }
int act_after_scene_damage_over(_PWORK* p, bool* height_handled) { return damage(p, kOver, height_handled); }
int act_after_scene_damage_fly(_PWORK* p, bool* height_handled) { return damage(p, kFly, height_handled); }
int act_after_scene_damage_fall(_PWORK* p, bool* height_handled) { return damage(p, kFall, height_handled); }
