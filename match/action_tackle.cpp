// Charge and sliding tackle: the two ways a defender goes for the ball holder. The charge winds up
// and runs at the holder; the slide skids along the ground, bends towards a ball close to its line
// and knocks the ball loose when it touches it. Knocking the holder over is judged on his side.
#include "match/action.h"

#include <algorithm>
#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/Result.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/broadcast.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

// The computer's choices as plain numbers (the charge's is a yes or no).
constinit TACKLE_CALLS tackle_calls = {[](_PWORK* p) -> int { return calc_ai_charge(p) ? 1 : 0; },
                                       [](_PWORK* p) -> int { return int(calc_ai_sliding(p)); }, BroadcastReq};

namespace {

constexpr f32 kTurn = 0.436332f;  // 25 degrees a frame
constexpr f32 kHome = 0.785398f;  // 45 degrees
constexpr u8 kNobody = 100;
constexpr s32 kDefenders = 1001;  // position group whose members bond through won tackles

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
f32 frames() { return klvwk.frames_f; }
const MATCH_PLAYER_PARAM& param(const _PWORK* p) { return match_info.player_param[gidx(p)]; }
bool is_user(const _PWORK* p) { return p->user < MI_USERS; }

bool anm_ended(_PWORK* p) { return act_anm_ended(p); }

void turn_to(_PWORK* p, f32 dir) { act_turn_to(p, dir, kTurn); }

void set_mvec(_PWORK* p, f32 v, f32 dir) { act_set_mvec(p, v, dir); }

bool within(f32 a, f32 ref, f32 limit) { return std::fabs(klvCalDiffAng(ref, a)) <= limit; }

// A user's press of an action button, used up by reading it.
bool take_button(const _PWORK* p, int b) {
    if (!is_user(p) || !MI_chkButton(b, p->user)) return false;
    MI_clearButton(b, p->user);
    return true;
}

void clear_buttons(const _PWORK* p, int a, int b) {
    if (!is_user(p)) return;
    MI_clearButton(a, p->user);
    MI_clearButton(b, p->user);
}

bool hero_class(_PWORK* p) { return get_move_spd_type(p, false, false, false) == 1; }

// The other team's main player: the ball holder while it attacks.
_PWORK* opp_main(const _PWORK* p) {
    const u8 o = u8(1 - (p->team & 1));
    return get_pw(o, match_info.main_pl[o]);
}

// The player who last played the ball; null for a free ball.
_PWORK* ball_holder() {
    const u8 k = pwk[1].ball_kicker;
    return k < MI_PLAYERS ? get_pw(k) : nullptr;
}

s32 pos_group(const _PWORK* p) {
    if (app_wk.pos_tbl == nullptr || p->field_pos < 0 || p->field_pos >= app_wk.pos_num) return 0;
    return s32(get_be32(app_wk.pos_tbl + 28 * p->field_pos + 16));
}

// ---- act_charge ----

bool charge_decision(_PWORK* p) { return is_user(p) ? take_button(p, 4) : tackle_calls.ai_charge(p) != 0; }

void charge_start(_PWORK* p) {
    if (is_wifi_key()) save_event_data(1);
    const _PWORK* h = opp_main(p);
    p->act_w0 = act_fw(h != nullptr ? klvCalAng2d(p->pos, h->pos) : p->dir);
    p->act_tm = act_fw(0.0f);
    set_animation(p, 70, false, 128, false);
    p->act = ACT_CHARGE;
    MP_playVoice(p, 10, nullptr);
    match_info.pose_flag[gidx(p)] = 1;
}

// His team has the ball now: at half pace to where he can claim it.
void charge_to_ball(_PWORK* p) {
    f32 v = 0.5f * frames() * param(p).spd_normal;
    if (hero_class(p)) v *= 1.5f;
    float trg[3];
    MI_getCorrectPos(p, trg, -1);
    const f32 d = klvCalLen2d(p->pos, trg);
    const f32 a = d > 1e-6f ? klvCalAng2d(p->pos, trg) : p->dir;
    set_mvec(p, std::min(v, d), a);
    turn_to(p, a);
}

// At the holder: still through the wind-up, then gathering pace to full at 20 frames.
void charge_at_holder(_PWORK* p) {
    f32 dir = act_wf(p->act_w0);
    if (const _PWORK* h = opp_main(p)) {
        const f32 a = klvCalAng2d(p->pos, h->pos);
        if (within(a, dir, kHome)) dir = a;
    }
    const f32 t = act_wf(p->act_tm);
    const f32 k = t <= 6.0f ? 0.0f : t >= 20.0f ? 1.0f : (t - 6.0f) / 14.0f;
    set_mvec(p, frames() * param(p).spd_normal * k, dir);
    turn_to(p, dir);
}

// ---- act_sliding ----

// act_tm holds the phase, act_w1 the slide time left, the first byte of act_w2 the touch.
u32 phase(const _PWORK* p) { return p->act_tm; }
void set_touched(_PWORK* p) { reinterpret_cast<u8*>(&p->act_w2)[0] = 1; }

// 0 none, 1 a slide, 2 a special slide, 3 a slide in slow motion.
int slide_decision(_PWORK* p) {
    if (p->slow_flag != 0) return 3;
    if (!is_user(p)) return tackle_calls.ai_sliding(p);
    return take_button(p, 5) ? 1 : 0;
}

int special_sliders(u8 team) {
    int n = 0;
    for (int i = 0; i < MI_PLAYERS; i++) {
        const _PWORK* q = get_pw(u8(i));
        if (q->team == team && q->act == ACT_SLIDING && q->act_w3 != 0) n++;
    }
    return n;
}

void slide_start(_PWORK* p, int d) {
    if (is_wifi_key()) save_event_data(2);
    set_animation(p, 6, false, 128, false);
    p->act = ACT_SLIDING;
    p->act_w0 = act_fw(p->ball_dir);
    p->act_tm = 0;
    p->act_w1 = act_fw(d == 3 || hero_class(p) ? 30.0f : 20.0f);
    p->act_w2 = 0;
    p->act_w3 = 0;
    if (d == 2) {
        MP_playVoice(p, 6, nullptr);
        p->act_w3 = 1;
        MI_addVelkorPoint(p, 15);
    } else if (d == 1) {
        MP_playVoice(p, 10, nullptr);
        MI_addVelkorPoint(p, 7);
    }
    if (special_sliders(p->team) >= 3) tackle_calls.broadcast(42);
}

void slide_phase(_PWORK* p) {
    switch (phase(p)) {
    case 0:
        if (!anm_ended(p)) break;
        set_animation(p, 7, false, 128, false);
        p->act_tm = 1;
        Replay_SeRegistPos(116, p->pos);
        break;
    case 1: {
        const f32 left = act_wf(p->act_w1) - frames();
        p->act_w1 = act_fw(left);
        if (left > 0.0f) break;
        set_animation(p, 8, false, 128, false);
        p->act_tm = 2;
        break;
    }
    default: break;
    }
}

f32 slide_speed(_PWORK* p) {
    f32 v = frames() * param(p).spd_sliding;
    if (p->slow_flag != 0)
        v *= 2.0f;
    else if (hero_class(p))
        v *= 1.5f;
    if (phase(p) == 0) v *= 0.2f;
    if (phase(p) == 2) v *= 0.3f;
    return v;
}

// A free ball, or one an opponent plays without jumping over the slide, draws the slide towards
// it when it lies within 45 degrees of the slide's line.
void slide_move(_PWORK* p, f32 v) {
    f32 dir = p->dir;
    bool chase = pwk[1].ball_kicker == kNobody;
    if (!chase) {
        const _PWORK* h = ball_holder();
        chase = h != nullptr && h->team != p->team &&
                !(h->act == ACT_DRB_JUMP && match_info.mi_state == MI_STATE_DRIBBLE);
    }
    const f32 ref = phase(p) == 1 ? p->dir : act_wf(p->act_w0);
    if (chase && within(p->ball_dir, ref, kHome)) dir = p->ball_dir;
    set_mvec(p, v, dir);
    turn_to(p, dir);
}

bool slide_wins(const _PWORK* p) {
    if (is_wifi_key() && BallSide() == p->team) return false;
    if (pwk[1].ball_kicker == kNobody) return true;
    if (p->slow_flag == 1) return true;
    if (p->slow_flag == 2) return false;
    const _PWORK* h = ball_holder();
    if (h == nullptr) return false;
    const bool escapes = h->hero_time > 0.0f || h->act_tm2 != 0.0f || h->act == ACT_DRB_JUMP;
    if (match_info.mi_state == MI_STATE_DRIBBLE && escapes) return false;
    return h->team != p->team;
}

// The ball knocked ahead along his facing, a short way when his tackling beats the draw; his
// nearest outfield team-mate to where it lands becomes the main player.
void slide_win(_PWORK* p) {
    MP_addLvExp(2633, p);
    f32 dist = 3.0f;
    if (p->slow_flag != 0 ||
        MI_getPlayerParamValue(p, param(p).param[4], 4) >= _MatchRandomi(0, 100, "action_tackle", __LINE__)) {
        dist = 1.6f;
        MP_addLvExp(2634, p);
    }
    float k[3];
    get_kick_position(p, p->pos, p->dir, k, true, false);
    const float to[3] = {k[0] + dist * std::cos(p->dir), k[1] + dist * std::sin(p->dir), k[2]};
    BallSetPass(k, to, 0.2f, -4.0f, true, p->ply_no, false, false, BALL_TAIL_01);
    Replay_SeRegistPos(146, k);
    const u8 mate = sel_near(to, p->team, get_exclude(p->team, 1, 0, 0));
    MI_setInformation(MI_STATE_FREE, p->team, mate, kNobody, p->team_no, true, false);
    MI_addVelkorPoint(p, 9);
    if (pos_group(p) != kDefenders) return;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* m = get_pw(u8(i));
        if (m != p && m->team == p->team && pos_group(m) == kDefenders) MP_addKizunaExp(2606, p, m);
    }
}

void slide_touch(_PWORK* p) {
    if (!(p->area & PW_AREA_BALLHIT) || match_info.mi_state == MI_STATE_KEEPER || MM_chkSetPlayState(match_mgr.state))
        return;
    if (slide_wins(p)) slide_win(p);
    set_touched(p);
}

}  // namespace

int act_charge(_PWORK* p) {
    // 1.
    if ((p->act_flag & ACT_FLAG_START) && p->act != ACT_CHARGE && charge_decision(p)) charge_start(p);
    if (p->act != ACT_CHARGE) return 0;
    // 2.
    if (anm_ended(p)) return 0;
    // 3, 4.
    if (p->team == match_info.off_tm)
        charge_to_ball(p);
    else
        charge_at_holder(p);
    // 5.
    p->act_tm = act_fw(act_wf(p->act_tm) + frames());
    clear_buttons(p, 0, 1);
    return 1;
}

int act_sliding(_PWORK* p) {
    // 1.
    if (p->act_flag & ACT_FLAG_START) {
        const int d = slide_decision(p);
        if (d != 0) slide_start(p, d);
    }
    // 2.
    if (p->act != ACT_SLIDING || (phase(p) == 2 && anm_ended(p))) return 0;
    // 3, 4, 5.
    slide_phase(p);
    slide_move(p, slide_speed(p));
    // 6.
    slide_touch(p);
    // 7.
    clear_buttons(p, 2, 3);
    match_info.pose_flag[gidx(p)] = 0;
    return 1;
}
