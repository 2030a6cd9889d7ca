// Kicks and trap: short pass, long pass, shot, clearance and trap. Each looks ahead along the ball's
// predicted path on its first frame, picks a contact animation by the height the ball will arrive at,
// claims the kick and glides to the spot where the foot (chest, head) meets the ball on the
// animation's contact frame; there it hands the ball to the ball interface and reports the new ball
// state to match information.
#include "match/action.h"

#include <cmath>
#include <cstring>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/broadcast.h"
#include "match/input.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/stats.h"
#include "wifi/wifi.h"

namespace {

constexpr f32 kPi = 3.14159265f;
// Stands for no opponent in trap_contact, and shoot_started takes it as a ball nobody has kicked.
constexpr u8 kNobody = 100;
constexpr f32 kNoContactFrame = 20.0f;

// The rows of a table are tried in order and the first that passes the height test, the look-ahead
// and the kick decision is used. Both bounds are inclusive, so a ball exactly on a shared bound
// such as 0.8 fits two rows: it takes the lower one, and reaches the upper one only if the lower
// is refused.
struct ANM_ROW {
    s32 anm;
    f32 min, max;  // ball height at contact, fractions of the player's height (inclusive)
};

// For a player 1.8 tall the first row covers balls from 0 to 1.44 and the second from 1.44 to 3.6.
// A ball higher than the last row's maximum starts no kick at all. kick_start tests the row index
// (row 1 here, row 2 of the shots) to set the pose flag, so reordering or inserting rows changes
// that too.
const ANM_ROW spass_anm_tbl[] = {{31, 0.0f, 0.8f}, {63, 0.8f, 2.0f}};
const ANM_ROW lpass_anm_tbl[] = {{67, 0.0f, 0.8f}};
const ANM_ROW shoot_anm_tbl[] = {{32, 0.0f, 0.4f}, {57, 0.4f, 0.8f}, {62, 0.8f, 2.0f}};
const ANM_ROW trap_anm_tbl[] = {{60, 0.0f, 0.5f}, {58, 0.5f, 1.0f}};

// The four contact values of an animation; a character without them kicks on frame 20 at its centre.
void contact_data(_PWORK* p, int anm, f32* out) {
    // The values are used as out[0] the contact frame, out[1] an angle added to the kick
    // direction, out[2] the horizontal distance from the player to the contact point and out[3]
    // its height.
    if (pw_get_nodepos(p, anm, out) == 0) {
        out[0] = kNoContactFrame;
        out[1] = out[2] = out[3] = 0.0f;
    }
}

bool anm_ended(_PWORK* p) { return act_anm_ended(p); }

// The claim is one bit per ply_no in a 32-bit mask; the range test keeps the shift defined.
bool holds_claim(const _PWORK* p) { return p->ply_no < 32 && ((match_info.kick_owner >> p->ply_no) & 1) != 0; }

void claim_kick(const _PWORK* p) {
    // The first player to start takes the claim and later ones are ignored without notice. Their
    // start still goes through and plays the animation, but kick_frame stops at holds_claim, so
    // they neither glide nor touch the ball.
    if (match_info.kick_owner == 0 && p->ply_no < 32) match_info.kick_owner = 1u << p->ply_no;
}

f32 frame_step() { return klvwk.frames_f; }

f32 dir_sign2(const _PWORK* p) { return match_info.dir_sign[p->team & 1][2]; }

// These parameters are kept in hundredths: a stored 5000 gives 50.0.
f32 param_m(int n) { return f32(MM_getParam(n)) / 100.0f; }

// The camera yaw a stick angle is turned by (online both consoles use one fixed yaw).
f32 stick_yaw() { return is_wifi_key() ? 2.0f * kPi * f32(MM_getParam(42)) / 360.0f : klvwk.cam_yaw; }

bool in_play() { return match_mgr.state == MM_STATE_INPLAY; }

_PWORK* ball_pw() { return &pwk[1]; }

// Step 6 of the start: where the player stands so that the contact point meets the ball.
void stand_position(const f32* ball, f32 dir, const f32* c, f32* out) {
    // The contact point lies c[2] away from the player at angle dir + c[1], so the stand point is
    // the ball minus that offset. With dir 0, c[1] 0, c[2] 0.5, c[3] 0.2 and the ball at (10, 5,
    // 0.3), the player must stand at (9.5, 5, 0.1).
    const f32 a = klvCalRegularAng(dir + c[1]);
    out[0] = ball[0] - c[2] * std::cos(a);
    out[1] = ball[1] - c[2] * std::sin(a);
    out[2] = ball[2] - c[3];
    // A ball lower than the animation's contact height would put the player below the ground, so
    // the height stops at zero.
    if (out[2] < 0.0f) out[2] = 0.0f;
}

// Steps 4 and 5 of every frame: the share of the way covered this frame, turning and gliding.
void approach(_PWORK* p, f32 left, f32 dir, const f32* stand, bool* height_handled) {
    // Dividing by the frames still left, not by the total, spreads the way evenly: with 4 frames
    // left and a step of 1 the player covers 1/4 of the rest, then 1/3, 1/2 and all of it. With
    // nothing left the share is 1 and the whole remainder is covered at once, which also avoids a
    // division by zero.
    f32 t = 1.0f;
    if (left > 0.0f) {
        t = frame_step() / left;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    pw_set_dir(p, klvCalRegularAng(p->dir + t * klvCalDiffAng(p->dir, dir)));
    for (int k = 0; k < 3; k++) p->mvec[k] = t * (stand[k] - p->pos[k]);
    if (height_handled) *height_handled = true;
}

// Stops once zero is reached or passed, so the result can rest slightly below zero: 0.5 left with
// a step of 1 becomes -0.5. Callers therefore test for <= 0, not for equality.
f32 count_down(f32 left) { return left > 0.0f ? left - frame_step() : left; }

// The team mate (receiver) or opponent nearest to a point, by team number.
u8 nearest(u8 team, const f32* pos, u32 exclude) { return sel_near(pos, team, exclude); }
u8 nearest_opponent(const _PWORK* p, const f32* pos) {
    const u8 other = u8(1 - (p->team & 1));
    return nearest(other, pos, get_exclude(other, 1, 1, 1));
}
u8 nearest_mate(const _PWORK* p, const f32* pos) {
    // The kicker's own bit is added to the excluded set, otherwise he could be found as the mate
    // nearest to his own target.
    return nearest(p->team, pos, get_exclude(p->team, 0, 1, 1) | (p->team_no < 32 ? 1u << p->team_no : 0));
}

void cutin(const _PWORK* p) {
    if (match_gui_check_cutin_finish(-1)) match_gui_cutin_start(p->ply_id, p->side, p->team == 1, -1);
}

// The shoot button guide of the user of the team's main player (user 0 when the computer has him).
void shoot_guide(const _PWORK* p) {
    if (match_info.user_bit[p->team & 1] == 0) return;
    const _PWORK* m = get_pw(p->team, match_info.main_pl[p->team & 1]);
    match_gui_btn_guide_shoot_start(m != nullptr && m->user < 8 ? m->user : 0);
}

// A user pass: the receiver is the player of the lowest user bit; the kicker calls his name.
_PWORK* called_receiver(_PWORK* p, u32 users, int voice) {
    // Bits without a player behind them are skipped, so the next higher user gets his chance. The
    // voice, the excla entry and the cut-in happen only when a receiver is found; nullptr means
    // nothing was triggered and the caller must choose a receiver itself.
    for (u8 u = 0; u < 8; u++) {
        if (((users >> u) & 1) == 0) continue;
        _PWORK* r = get_user_pw(u);
        if (r == nullptr) continue;
        MP_playVoice(p, voice, nullptr);
        if (p->ply_no < MI_PLAYERS) match_info.excla[3][p->ply_no] = 60.0f;
        cutin(p);
        return r;
    }
    return nullptr;
}

// Start step 4: the online event log of passes and shots.
void wifi_event(int id) {
    if (!is_wifi_key()) return;
    if (id == ACT_SPASS || id == ACT_LPASS) save_event_data(4);
    else if (id == ACT_SHOOT) save_event_data(5);
}

// ---- The kick decision of the start (step 3) ----

struct Decision {
    // A fresh Decision is made for each row tried. The default kind MI_STATE_NONE matters: if
    // npc_decision fills nothing in, no decide function accepts it and the kick is refused.
    f32 dir = 0.0f;
    MI_STATE kind = MI_STATE_NONE;
    u32 users = 0;
    // shot
    u8 aim = 0, direct_kind = 0;
    bool direct = false;
    s32 anm = 0;  // the shot's header row picks its own animation
    // clearance
    u8 side = 0;
    // trap
    bool chest = false;
    // long pass
    bool centre = false;
};

bool npc_decision(_PWORK* p, Decision* d) {
    // Out of range, the decision stays untouched. Callers ignore the result and rely on kind still
    // being MI_STATE_NONE.
    if (p->ply_no >= MI_PLAYERS) return false;
    const MI_NPC_KICK& k = match_info.npc_kick[p->ply_no];
    d->dir = k.dir;
    d->kind = MI_STATE(k.kind);
    d->users = k.user_bits;
    return true;
}

bool decide_pass(_PWORK* p, Decision* d) {
    // User number 8 marks a player run by the computer; his kick was stored in match_info
    // beforehand, while a user's is worked out from his input now.
    if (p->user == 8) npc_decision(p, d);
    else calc_user_kick(p, &d->dir, &d->kind);
    return d->kind == MI_STATE_PASS || d->kind == MI_STATE_ATTACKPASS;
}

// The centre: the far post area of the goal attacked, from the wide area in the attacking half.
void centre_point(const _PWORK* p, f32* out) {
    out[0] = 0.0f;
    // The target is in the middle across the pitch and 8 short of the line that decide_shoot aims
    // at, on the side the team attacks. With param_m(4) at 50 and a direction sign of -1, y is
    // -42.
    out[1] = (param_m(4) - 8.0f) * dir_sign2(p);
    out[2] = 3.0f;
}

bool decide_lpass(_PWORK* p, Decision* d, const f32* ball) {
    if (p->user == 8) npc_decision(p, d);
    else calc_user_kick(p, &d->dir, &d->kind);
    if (d->kind != MI_STATE_LONGPASS) return false;
    const _PWORK* b = ball_pw();
    // It is enough that either the player or the ball is in the wide area, but the looked-ahead
    // ball must also pass the side test.
    d->centre = ((p->area | b->area) & PW_AREA_ATTR26) != 0 && MI_chkSide(p->team, 2, ball[1], 0.0f);
    if (d->centre) {
        f32 c[3];
        centre_point(p, c);
        // The chosen direction is replaced by the one to the centre point, because the stand
        // point, the turn and the contact are all derived from it.
        d->dir = std::atan2(c[1] - p->pos[1], c[0] - p->pos[0]);
    }
    return true;
}

bool decide_clear(_PWORK* p, Decision* d) {
    if (p->user == 8) {
        npc_decision(p, d);
        // For the computer a clearance is stored as a shot; it is turned into a long pass below,
        // so that the contact handles both sources alike.
        if (d->kind != MI_STATE_SHOOT) return false;
    } else {
        if (!calc_user_clear(p, &d->side)) return false;
        const f32 x = d->side == 1 ? -1.0f : d->side == 2 ? 1.0f : 0.0f;
        // Three parts forward to one part sideways: side 1 or 2 sends the ball about 18 degrees
        // off the straight line, side 0 straight ahead.
        d->dir = std::atan2(3.0f * dir_sign2(p), x);
    }
    d->kind = MI_STATE_LONGPASS;
    return true;
}

// An all-computer team aims at random only when the match is level at nil or it trails by two.
bool npc_aims_at_random(const _PWORK* p) {
    // With a user on the team this is true at any score. Otherwise 0-0 and 0-2 down give true,
    // while 1-1 and 0-1 down give false, and decide_shoot then uses aim 0.
    if (match_info.user_bit[p->team & 1] != 0) return true;
    const s32 own = *MM_getGoal(p->team, false), opp = *MM_getGoal(u8(1 - (p->team & 1)), false);
    return (own == 0 && opp == 0) || opp - own >= 2;
}

bool decide_shoot(_PWORK* p, Decision* d, s32 row_anm) {
    if (p->user == 8) {
        npc_decision(p, d);
        if (d->kind != MI_STATE_SHOOT) return false;
        d->aim = npc_aims_at_random(p) ? u8(_MatchRandomi(0, 2)) : 0;
    } else {
        if (!calc_user_shoot(p, &d->aim, &d->direct)) return false;
        d->kind = MI_STATE_SHOOT;
    }
    // Aim 0 is the middle of the goal, 1 the negative x side and 2 the positive x side. The
    // direction runs from where the player is now, not from the stand point, which is not known
    // until the direction is.
    const f32 ax = d->aim == 1 ? -1.0f : d->aim == 2 ? 1.0f : 0.0f;
    const f32 tx = ax * f32(MM_getParam(13)) / 100.0f, ty = param_m(4) * dir_sign2(p);
    d->dir = std::atan2(ty - p->pos[1], tx - p->pos[0]);
    d->anm = row_anm;
    d->direct_kind = 0;
    // Only the highest shot row varies its animation, and direct_kind records which one was drawn
    // so that shoot_contact can show the matching effect. The other rows keep 0 and get the
    // ordinary shot effect.
    if (row_anm == 62) {
        const s32 r = _MatchRandomi(0, 4);
        if (r == 0) {
            d->direct_kind = 3;
            d->anm = 55;
        } else if (r == 1) {
            d->direct_kind = 2;
            d->anm = 53;
        } else {
            d->direct_kind = 1;
        }
    }
    return true;
}

bool decide_trap(_PWORK* p, Decision* d, s32 row_anm, const f32* ball) {
    const bool fast = bctrl_get_speed() >= 18.0f;
    // A ball that is both low and slow is not trapped. At height 0.5 it needs a speed of at least
    // 3, from 0.6 up any speed will do, and from a speed of 18 any height will do.
    if (!(fast || ball[2] >= 0.6f || (ball[2] >= 0.4f && bctrl_get_speed() >= 3.0f))) return false;
    if (p->user == 8) {
        d->dir = calc_ai_dribble(p);
    } else {
        const BTN_WORK* b = BTNWork(p->user);
        // A released stick keeps the present facing. Otherwise the stick angle is turned by the
        // camera yaw less a quarter turn, which gives a direction on the pitch.
        d->dir = (b == nullptr || b->magnitude == 0.0f) ? p->dir : klvCalRegularAng(b->angle + stick_yaw() - kPi / 2.0f);
    }
    d->chest = row_anm == 58;
    if (d->chest) {
        // A chest trap can turn the ball at most 90 degrees from ball_dir. With ball_dir 0 and a
        // wish of 2.5 rad the direction becomes 1.57, and a wish of -2.5 becomes -1.57.
        const f32 off = klvCalDiffAng(p->ball_dir, d->dir);
        if (off > kPi / 2.0f) d->dir = klvCalRegularAng(p->ball_dir + kPi / 2.0f);
        else if (off < -kPi / 2.0f) d->dir = klvCalRegularAng(p->ball_dir - kPi / 2.0f);
    }
    return true;
}

// ---- The common start ----

template <size_t N>
bool kick_start(_PWORK* p, int id, const ANM_ROW (&tbl)[N]) {
    // The wrappers call this every frame; the start flag lets it act only when an action begins.
    // When it returns false, p->act, the work words and the claim are as they were.
    if ((p->act_flag & ACT_FLAG_START) == 0 || !chk_correct(p)) return false;
    for (size_t row = 0; row < N; row++) {
        // 1. the look-ahead of half the contact frames
        f32 c[4];
        contact_data(p, tbl[row].anm, c);
        f32 ball[3];
        // The frame count is cut to a whole number: a contact on frame 25 looks 12 frames ahead. A
        // zero result means no usable point, and the next row is tried with its own contact frame.
        if (MI_getCorrectPos(p, ball, s32(c[0] * 0.5f)) == 0) continue;
        // 2.
        if (!(tbl[row].min * p->height <= ball[2] && ball[2] <= tbl[row].max * p->height)) continue;
        // 3.
        Decision d;
        d.anm = tbl[row].anm;
        bool ok = false;
        switch (id) {
        case ACT_SPASS: ok = decide_pass(p, &d); break;
        case ACT_LPASS: ok = decide_lpass(p, &d, ball); break;
        case ACT_CLEAR: ok = decide_clear(p, &d); break;
        case ACT_SHOOT: ok = decide_shoot(p, &d, tbl[row].anm); break;
        case ACT_TRAP: ok = decide_trap(p, &d, tbl[row].anm, ball); break;
        default: break;
        }
        // A refusal moves on to the next row instead of ending the start, but that row must still
        // pass the height test for its own look-ahead.
        if (!ok) continue;
        // 4.
        wifi_event(id);
        // 5.
        const s32 anm = get_lr_anm_id(d.anm, d.dir, p->ball_dir);
        contact_data(p, anm, c);
        // 6.
        f32 stand[3];
        stand_position(ball, d.dir, c, stand);
        // 7.
        claim_kick(p);
        // 8.
        bool pose = false;
        // The work words carry the decision to the later frames in three layouts: shot, trap, and
        // pass or clearance. kick_frame and the contact functions read them back by the same
        // layout, so a word moved here must be moved there as well.
        switch (id) {
        case ACT_SHOOT:
            p->act_w0 = shoot_work(d.aim, d.direct_kind, d.direct);
            p->act_tm = act_fw(d.dir);
            p->act_w1 = act_fw(c[0]);
            p->act_w2 = act_fw(stand[0]);
            p->act_w3 = act_fw(stand[1]);
            p->act_w4 = act_fw(stand[2]);
            p->act_w5 = d.users;
            pose = row == 2;
            break;
        case ACT_TRAP:
            p->act_w0 = act_fw(d.dir);
            p->act_tm = act_fw(c[0]);
            p->act_w1 = act_fw(stand[0]);
            p->act_w2 = act_fw(stand[1]);
            p->act_w3 = act_fw(stand[2]);
            // The chest flag sits in the second byte, where trap_contact looks for it.
            p->act_w4 = u32(d.chest ? 1 : 0) << 8;
            break;
        default:
            // The kind takes the low byte, which spass_contact masks out; a clearance puts its
            // side in the byte above.
            p->act_w0 = u32(d.kind) | (id == ACT_CLEAR ? u32(d.side) << 8 : 0);
            p->act_tm = act_fw(d.dir);
            p->act_w1 = d.users;
            p->act_w2 = act_fw(c[0]);
            p->act_w3 = act_fw(stand[0]);
            p->act_w4 = act_fw(stand[1]);
            p->act_w5 = act_fw(stand[2]);
            pose = id == ACT_SPASS && row == 1;
            break;
        }
        // For a long pass this field carries the centre decision to lpass_contact. It is written
        // for both outcomes, so an earlier centre cannot leak into a plain long pass.
        if (id == ACT_LPASS) p->cam_flag = d.centre ? 1 : 0;
        p->act = id;
        set_animation(p, anm, false, 128, false);
        // Set for the highest row of the shot and of the short pass, and cleared for every other
        // start.
        if (p->ply_no < MI_PLAYERS) match_info.pose_flag[p->ply_no] = pose ? 1 : 0;
        return true;
    }
    return false;
}

// ---- Contacts ----

void ball_at_contact(_PWORK* p, f32* stand, f32 dir, f32* out) { get_kick_position(p, stand, dir, out, false, false); }
// The same for a pass or a clearance, whose stand point is kept in act_w3 to act_w5.
void pass_from(_PWORK* p, f32 dir, f32* out) {
    // A local copy, so the stored stand point stays the same whatever happens to the array in the
    // call.
    f32 stand[3] = {act_wf(p->act_w3), act_wf(p->act_w4), act_wf(p->act_w5)};
    ball_at_contact(p, stand, dir, out);
}

// Steps 3 to 7 of a pass contact, shared by the members (the pass data is made by the caller).
void pass_contact(_PWORK* p, const KICK_DATA_PASS& kd, const f32* from, u32 users, int voice, bool through,
                  int se) {
    // 3. the receiver and the award
    _PWORK* recv = users != 0 ? called_receiver(p, users, voice) : nullptr;
    // A called user as receiver earns award 13, any other pass award 2.
    int award = 13;
    u8 recv_no;
    if (recv != nullptr) {
        recv_no = recv->team_no;
        MI_addVelkorPoint(p, award);
    } else {
        award = 2;
        // The target player counts only for a through pass; otherwise the receiver is whichever
        // mate is nearest to the target point, the kicker excluded.
        recv_no = through && kd.trg_pw != nullptr ? kd.trg_pw->team_no : nearest_mate(p, kd.trg_pos);
        MI_addVelkorPoint(p, award);
    }
    // 4.
    const u8 opp = nearest_opponent(p, kd.trg_pos);
    // 5.
    MI_setInformation(kd.kind, p->team, recv_no, opp, p->team_no, true, false);
    // 6.
    BallSetPass(from, kd.trg_pos, kd.time, kd.spin, true, p->ply_no, false, true,
                through ? BallTailType(2) : BallTailType(0));
    // 7.
    f32 pos[3] = {from[0], from[1], from[2]};
    Replay_SeRegistPos(se, pos);
    Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, pos);
}

void spass_contact(_PWORK* p) {
    const f32 dir = act_wf(p->act_tm);
    const u32 users = p->act_w1;
    f32 from[3];
    pass_from(p, dir, from);
    KICK_DATA_PASS kd{};
    bool through = false;
    if (MI_STATE(p->act_w0 & 0xff) == MI_STATE_ATTACKPASS) {
        make_through_pass_data(&kd, p, from, dir, users);
        const u8 other = u8(1 - (p->team & 1));
        // A through pass needs a target player and no opponent found within 3 of the target point.
        // If either fails, the data is thrown away and the kick becomes an ordinary pass in the
        // same direction.
        through = kd.trg_pw != nullptr && chk_exist(other, kd.trg_pos, 3.0f, get_exclude(other, 1, 1, 1)) == 0;
    }
    if (through) {
        // The flight time is turned into frames at 60 a second: 1.5 gives 90.
        match_info.ctrl_timer = 60.0f * kd.time;
        std::memcpy(match_info.through_pos, kd.trg_pos, sizeof match_info.through_pos);
    } else {
        // Cleared first so that nothing of the rejected through pass, its target player included,
        // is carried over.
        kd = KICK_DATA_PASS{};
        make_pass_data(&kd, p, from, dir, MI_STATE_PASS, users);
    }
    pass_contact(p, kd, from, users, 4, through, 107);
    if (through) {
        BallEffectStart(false, "IND_PENETRATING", nullptr, false, false, 0, 0);
        shoot_guide(p);
        MI_addVelkorPoint(p, 19);
    }
}

void lpass_contact(_PWORK* p) {
    const f32 dir = act_wf(p->act_tm);
    const u32 users = p->act_w1;
    f32 from[3];
    pass_from(p, dir, from);
    KICK_DATA_PASS kd{};
    const bool centre = (p->cam_flag & 0xff) != 0;
    if (centre) {
        // A centre does not use make_pass_data: target, flight time, spin and kind are fixed here,
        // and without a target player pass_contact picks the called user or the nearest mate.
        centre_point(p, kd.trg_pos);
        kd.time = 1.0f;
        kd.spin = -4.0f;
        kd.kind = MI_STATE_THROUGH;
        kd.trg_pw = nullptr;
        if (_MatchRandomi(0, 1) != 0) BroadcastReq(40);
    } else {
        make_pass_data(&kd, p, from, dir, MI_STATE_LONGPASS, users);
    }
    pass_contact(p, kd, from, users, 4, false, 108);
    if (centre) {
        shoot_guide(p);
        MI_addVelkorPoint(p, 21);
    }
}

void clear_contact(_PWORK* p) {
    const f32 dir = act_wf(p->act_tm);
    const u32 users = p->act_w1;
    f32 from[3];
    pass_from(p, dir, from);
    KICK_DATA_PASS kd{};
    // No users are passed on, so a calling user changes the voice and the award but not where the
    // clearance goes.
    make_pass_data(&kd, p, from, dir, MI_STATE_LONGPASS, 0);
    // the receiver is always the nearest mate; the callers decide the award and the voice
    if (users != 0 && called_receiver(p, users, 5) != nullptr) {
        MI_addVelkorPoint(p, 13);
    } else {
        MI_addVelkorPoint(p, 2);
    }
    const u8 recv = nearest_mate(p, kd.trg_pos), opp = nearest_opponent(p, kd.trg_pos);
    MI_setInformation(kd.kind, p->team, recv, opp, p->team_no, true, false);
    BallSetPass(from, kd.trg_pos, kd.time, kd.spin, true, p->ply_no, false, true, BallTailType(0));
    Replay_SeRegistPos(108, from);
    Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, from);
}

void shoot_contact(_PWORK* p) {
    f32 stand[3] = {act_wf(p->act_w2), act_wf(p->act_w3), act_wf(p->act_w4)};
    const f32 dir = act_wf(p->act_tm);
    const u8 aim = shoot_aim(p->act_w0), direct_kind = shoot_direct_kind(p->act_w0);
    const bool direct = shoot_direct(p->act_w0);
    const u32 users = p->act_w5;
    // Read before MI_setInformation reports the shot, because the effect of an ordinary shot below
    // depends on the state that led up to it.
    const s32 state_before = match_info.mi_state;
    // 1.
    f32 from[3];
    ball_at_contact(p, stand, dir, from);
    KICK_DATA_SHOOT kd{};
    make_shoot_data(&kd, p, from, aim, direct);
    judge_gk(p);
    const u8 mate = nearest_mate(p, kd.trg_pos), opp = nearest_opponent(p, kd.trg_pos);
    // 2.
    MI_setInformation(MI_STATE_SHOOT, p->team, mate, opp, p->team_no, true, false);
    BallSetShoot(from, kd.vel, kd.spin, p->ply_no, false, true, BallTailType(1));
    // 3.
    match_info.shot_pos[0] = from[0];
    match_info.shot_pos[1] = from[1];
    Replay_SeRegistPos(direct ? 112 : 110, from);
    // 4.
    switch (direct_kind) {
    case 3:
        Replay_EffCreate("EFF_Chr_DirectShoot01", dir, from);
        BallEffectStart(false, "EFF_Ball_DirectShoot01", nullptr, false, false, 0, 0);
        break;
    case 2:
        Replay_EffCreate("EFF_Chr_DirectShoot02", dir, from);
        BallEffectStart(false, "EFF_Ball_DirectShoot02", nullptr, false, false, 0, 0);
        break;
    case 1:
        Replay_EffCreate("EFF_Chr_DirectShoot03", dir, from);
        BallEffectStart(false, "EFF_Ball_DirectShoot03", nullptr, false, false, 0, 0);
        break;
    default:
        Replay_EffCreate("EFF_Chr_Shoot02", dir, from);
        // An ordinary shot gets a ball effect only when it follows an MI_STATE_ATTACKPASS state.
        if (state_before == MI_STATE_ATTACKPASS)
            BallEffectStart(false, "EFF_Ball_DirectShoot01", nullptr, false, false, 0, 0);
        break;
    }
    // 5.
    StatsIncShoot(p->ply_no, false);
    MP_resetShootPower(p);
    // 6.
    bool called = false;
    // As in called_receiver the lowest user bit with a player wins, but here the voice is
    // addressed to him and the cut-in is left to the end, where it is asked for with or without a
    // caller, provided the ball is in play.
    for (u8 u = 0; u < 8 && users != 0; u++) {
        if (((users >> u) & 1) == 0) continue;
        _PWORK* r = get_user_pw(u);
        if (r == nullptr) continue;
        MP_playVoice(p, 5, r);
        if (p->ply_no < MI_PLAYERS) match_info.excla[3][p->ply_no] = 60.0f;
        MI_addVelkorPoint(p, 14);
        called = true;
        break;
    }
    if (!called) {
        MP_playVoice(p, 8, nullptr);
        MI_addVelkorPoint(p, 3);
    }
    // 7.
    if (in_play()) cutin(p);
}

// The ball is stopped half a metre ahead of the trapping player (a chest trap drops it closer).
void trap_contact(_PWORK* p) {
    f32 stand[3] = {act_wf(p->act_w1), act_wf(p->act_w2), act_wf(p->act_w3)};
    const f32 dir = act_wf(p->act_w0);
    const bool chest = ((p->act_w4 >> 8) & 0xff) != 0;
    f32 from[3];
    ball_at_contact(p, stand, dir, from);
    const f32 ahead = chest ? 0.4f : 0.5f;
    // The trap is a very short pass along the chosen direction at unchanged target height. From
    // (10, 5) with direction 0 the ball goes to (10.5, 5), or to (10.4, 5) off the chest.
    const f32 to[3] = {from[0] + ahead * std::cos(dir), from[1] + ahead * std::sin(dir), from[2]};
    BallSetPass(from, to, chest ? 0.07f : 0.09f, chest ? 1.0f : 0.0f, true, p->ply_no, false, false, BallTailType(0));
    if (chest) bctrl_set_ontime_reflection(0.3f);
    u8 opp = kNobody;
    // off_tm must be compared before MI_setInformation reports this player as having the ball.
    // When his team already had it, nobody stumbles and the opponent stays kNobody.
    if (p->team != match_info.off_tm) {
        // an interception: the opponents at arm's length stumble
        const u8 other = u8(1 - (p->team & 1));
        for (u8 n = 0; n < 11; n++) {
            _PWORK* o = get_pw(other, n);
            if (o == nullptr) continue;
            const f32 dx = o->pos[0] - p->pos[0], dy = o->pos[1] - p->pos[1];
            // Squared distances are compared, which saves the root: 1.6384 is 1.28 squared.
            if (dx * dx + dy * dy < 1.6384f) {
                // The stumble is forced from outside: the opponent's present facing is stored as
                // its direction, and the start flag makes the new action begin afresh.
                o->act_tm = act_fw(o->dir);
                o->act = ACT_STUMBLE;
                o->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
            }
        }
        opp = nearest_opponent(p, p->pos);
    }
    // The trapping player is reported as both receiver and kicker, since he keeps the ball.
    MI_setInformation(MI_STATE_DRIBBLE, p->team, p->team_no, opp, p->team_no, true, false);
    Replay_SeRegistPos(115, from);
}

// ---- Every frame ----

int kick_frame(_PWORK* p, int id, bool* height_handled) {
    // 1. the end test comes first: an animation that ends before its contact frame never kicks
    if (anm_ended(p)) return 0;
    // 2.
    if (p->act != id) return 0;
    // 3.
    if (!holds_claim(p)) return 1;
    // The countdown lies in a different word in each layout of kick_start.
    u32* left_w = id == ACT_SHOOT ? &p->act_w1 : id == ACT_TRAP ? &p->act_tm : &p->act_w2;
    f32 left = act_wf(*left_w);
    // 4.
    if (id != ACT_SHOOT) left = count_down(left);
    *left_w = act_fw(left);
    // 5.
    f32 stand[3];
    f32 dir;
    if (id == ACT_SHOOT) {
        stand[0] = act_wf(p->act_w2), stand[1] = act_wf(p->act_w3), stand[2] = act_wf(p->act_w4);
        dir = act_wf(p->act_tm);
    } else if (id == ACT_TRAP) {
        stand[0] = act_wf(p->act_w1), stand[1] = act_wf(p->act_w2), stand[2] = act_wf(p->act_w3);
        dir = act_wf(p->act_w0);
    } else {
        stand[0] = act_wf(p->act_w3), stand[1] = act_wf(p->act_w4), stand[2] = act_wf(p->act_w5);
        dir = act_wf(p->act_tm);
    }
    approach(p, left, dir, stand, height_handled);
    // 6.
    if (left <= 0.0f) {
        switch (id) {
        case ACT_SPASS: spass_contact(p); break;
        case ACT_LPASS: lpass_contact(p); break;
        case ACT_CLEAR: clear_contact(p); break;
        case ACT_SHOOT: shoot_contact(p); break;
        case ACT_TRAP: trap_contact(p); break;
        default: break;
        }
    }
    if (id == ACT_SHOOT) *left_w = act_fw(count_down(left));
    // 7.
    return 1;
}

// The shot's calls once its animation runs: the button guide ends, the shooter calls the passer.
void shoot_started(_PWORK* p) {
    if (in_play()) match_gui_btn_guide_finish();
    const u8 last = ball_pw()->ball_kicker;
    // Nobody, the shooter himself and numbers outside the player range are ruled out before the
    // number is used as an index further down.
    if (last == kNobody || last == p->ply_no || last >= MI_PLAYERS) return;
    _PWORK* passer = get_pw(last);
    if (passer == nullptr || passer->team != p->team) return;
    // This runs before kick_frame, so the state is still the one from before the shot. The calls
    // are made only after a through or attack pass.
    if (match_info.mi_state != MI_STATE_THROUGH && match_info.mi_state != MI_STATE_ATTACKPASS) return;
    MP_playVoice(p, 5, passer);
    if (p->ply_no < MI_PLAYERS) match_info.excla[3][p->ply_no] = 60.0f;
    // While the passer's own entry is still running he does not answer again; the shooter's call
    // above has been made by then.
    if (match_info.excla[1][last] > 0.0f) return;
    MP_playVoice(passer, 1, p);
    match_info.excla[1][last] = 60.0f;
}

}  // namespace

int act_spass(_PWORK* p, bool* height_handled) {
    // The result is not needed. On the start frame kick_frame follows at once, so the glide and
    // the countdown begin in the same frame.
    kick_start(p, ACT_SPASS, spass_anm_tbl);
    return kick_frame(p, ACT_SPASS, height_handled);
}

int act_lpass(_PWORK* p, bool* height_handled) {
    kick_start(p, ACT_LPASS, lpass_anm_tbl);
    return kick_frame(p, ACT_LPASS, height_handled);
}

int act_shoot(_PWORK* p, bool* height_handled) {
    // The extra calls are made once for each shot, on the frame it starts, and before kick_frame
    // can reach a contact that changes the match state.
    if (kick_start(p, ACT_SHOOT, shoot_anm_tbl)) shoot_started(p);
    return kick_frame(p, ACT_SHOOT, height_handled);
}

int act_clear(_PWORK* p, bool* height_handled) {
    // Shares the long pass table, so a clearance too is only possible for a ball up to 0.8 of the
    // player's height.
    kick_start(p, ACT_CLEAR, lpass_anm_tbl);
    return kick_frame(p, ACT_CLEAR, height_handled);
}

int act_trap(_PWORK* p, bool* height_handled) {
    kick_start(p, ACT_TRAP, trap_anm_tbl);
    return kick_frame(p, ACT_TRAP, height_handled);
}
