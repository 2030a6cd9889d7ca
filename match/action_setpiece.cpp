// Set-piece actions: the takers of the kick-off, goal kick, corner, free kick, penalty and throw-in,
// the keeper facing a penalty, and everybody else at a restart. A taker stands at the ball in a
// ready pose, waits until the match manager has settled the restart, takes the user's, the
// computer's or a forced choice, may be turned with the stick while he waits, glides to the ball
// along his kick animation's contact data and hands the ball over on the contact frame.
#include "match/action.h"

#include <algorithm>
#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/PsoShoot.h"
#include "match/Result.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/stats.h"
#include "wifi/wifi.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kHalfPi = kPi / 2.0f;
constexpr f32 k45 = 0.785398f;        // the steering aims' offset
// About 2 degrees. steer applies it once a call and does not scale it by frames(), so a 45 degree
// turn takes 23 calls (0.785398 / 0.0349066 = 22.5).
constexpr f32 kTurnStep = 0.0349066f;  // the most a waiting taker turns a frame
// The user number of a player the computer runs. Real users are 0 to 7, which is why stick_bits
// and penalty_user test for below 8.
constexpr u8 kComputer = 8;
constexpr u32 kStickA = 0x100, kStickB = 0x200;

// ---- Small helpers ----

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
u8 team_of(const _PWORK* p) { return u8(p->team & 1); }
u8 other_team(const _PWORK* p) { return u8(1 - (p->team & 1)); }
f32 frames() { return klvwk.frames_f; }
f32 sign(const _PWORK* p, int k) { return match_info.dir_sign[team_of(p)][k]; }
// Match parameters are stored in hundredths: 250 reads as 2.5.
f32 param_m(int n) { return f32(MM_getParam(n)) / 100.0f; }
bool first_frame(const _PWORK* p) { return (p->act_flag & ACT_FLAG_START) != 0; }
_PWORK* ball_pw() { return &pwk[1]; }
void set_pose(const _PWORK* p, bool on) { match_info.pose_flag[gidx(p)] = on ? 1 : 0; }

// Byte k of a work word, as it lies in memory.
u8& byte_of(u32& w, int k) { return reinterpret_cast<u8*>(&w)[k]; }

void play(_PWORK* p, int anim, u8 speed = 128) { set_animation(p, anim, false, speed, false); }

bool anm_ended(_PWORK* p) { return act_anm_ended(p); }

// The four contact values of an animation (frame, angle, reach, height); frame 20 at the centre
// without them.
void contact_data(_PWORK* p, int anim, f32* c) {
    if (pw_get_nodepos(p, anim, c) == 0) {
        // The fallback frame must stay above 0: glide returns false at once for a timer that
        // starts at 0, and the contact would not come. With reach 0, stand_for puts him right on
        // the ball point.
        c[0] = 20.0f;
        c[1] = c[2] = c[3] = 0.0f;
    }
}

// Where the player stands so that the contact point of his animation meets the point.
void stand_for(const f32* at, f32 dir, const f32* c, f32* out) {
    // Works back from the ball: with facing 0, contact angle 0 and reach 1.5, a ball at x 10 gives
    // a stand at x 8.5. The facing must be final before this is called, because the result holds
    // for that facing alone.
    out[0] = at[0] - c[2] * std::cos(dir + c[1]);
    out[1] = at[1] - c[2] * std::sin(dir + c[1]);
    // Clamped so that a contact point higher than the ball does not put him below the ground: ball
    // 0.3, contact 0.5 gives 0, not -0.2.
    out[2] = std::max(0.0f, at[2] - c[3]);
}

// The launch point: the restart spot at the ball's height.
void launch_point(f32* out) {
    out[0] = match_mgr.setplay_pos[0];
    out[1] = match_mgr.setplay_pos[1];
    out[2] = ball_pw()->height;
}

void ball_record_pos(f32* out) {
    for (int k = 0; k < 3; k++) out[k] = ball_pw()->pos[k];
}

// Puts the player 1.0 behind the point against his facing, on the ground.
void stand_behind(_PWORK* p, const f32* ball) {
    pw_set_pos(p, ball[0] - std::cos(p->dir), ball[1] - std::sin(p->dir), 0.0f);
}

void ball_node(_PWORK* p, f32* out) {
    f32 base[3] = {p->pos[0], p->pos[1], p->pos[2]};
    get_kick_position(p, base, p->dir, out, false, true);
}

f32 along(const f32* from, f32 dir, f32 d, f32* out) {
    out[0] = from[0] + d * std::cos(dir);
    out[1] = from[1] + d * std::sin(dir);
    // The height is dropped, so a caller that wants the point level with the ball sets it
    // afterwards, as the kick-off does.
    out[2] = 0.0f;
    return d;
}

u8 mate_of(const _PWORK* p, const f32* pt) {
    const u8 t = team_of(p);
    // His own bit is added to the excluded set, otherwise the nearest mate to a close target could
    // be the kicker himself.
    return sel_near(pt, t, get_exclude(t, 1, 1, 1) | (1u << p->team_no));
}

u8 opponent_of(const _PWORK* p, const f32* pt) {
    const u8 t = other_team(p);
    return sel_near(pt, t, get_exclude(t, 1, 1, 1));
}

void report(const _PWORK* p, MI_STATE kind, const f32* target) {
    MI_setInformation(kind, p->team, mate_of(p, target), opponent_of(p, target), p->team_no, true, false);
}

void sound(int se, const f32* at) {
    f32 pos[3] = {at[0], at[1], at[2]};
    Replay_SeRegistPos(se, pos);
}

// Glide: the timer counts down and the player covers his share of the way to the stand position;
// true on the contact frame (the timer reaching 0).
bool glide(_PWORK* p, u32* timer_w, const f32* stand) {
    // A spent timer returns false, so callers may go on calling this each frame after the contact
    // and still get true just once.
    f32 left = act_wf(*timer_w);
    if (left <= 0.0f) return false;
    left -= frames();
    *timer_w = act_fw(left);
    // The share is taken of the way still left, measured afresh from where he is now, so drift
    // from other movement corrects itself. At one frame a call and 3 left, the shares are 1/2, 1
    // and 1: he is sent the whole remaining way by the last frame before contact.
    const f32 t = left <= 0.0f ? 1.0f : std::clamp(frames() / left, 0.0f, 1.0f);
    for (int k = 0; k < 3; k++) p->mvec[k] = t * (stand[k] - p->pos[k]);
    return left <= 0.0f;
}

// A kick animation starts: its contact data give the frames to contact and the stand position.
void start_kick(_PWORK* p, int anim, const f32* ball, u32* timer_w, u32* stand_w) {
    play(p, anim);
    f32 c[4];
    contact_data(p, anim, c);
    f32 stand[3];
    stand_for(ball, p->dir, c, stand);
    *timer_w = act_fw(c[0]);
    // Writes three words in a row from stand_w, so the caller must pass the first of three
    // consecutive work words that it does not need for anything else. The values are floats kept
    // as raw words; read them back with act_wf.
    for (int k = 0; k < 3; k++) stand_w[k] = act_fw(stand[k]);
}

void read_stand(const _PWORK* p, f32* out) {
    // Fits takers that gave start_kick &act_w1. The penalty taker keeps his stand one word further
    // on and reads it himself.
    out[0] = act_wf(p->act_w1), out[1] = act_wf(p->act_w2), out[2] = act_wf(p->act_w3);
}

// The stick bits a user holds.
u32 stick_bits(u8 user) {
    const BTN_WORK* b = user < 8 ? BTNWork(user) : nullptr;
    return b != nullptr ? (b->held | b->dir) & (kStickA | kStickB) : 0;
}

// ---- The waiting taker (goal kick, corner, free kick, throw-in) ----

enum Taker { GOAL, CORNER, FREE, THROW };

// The point a corner or throw-in taker turns toward with the stick: the far or near end of the
// pitch by which way the stick is held and which touch line he stands on.
bool touchline_aim(Taker t, u32 bits, f32* aim) {
    const f32* s = match_mgr.setplay_pos;
    const f32 y = param_m(4) - 1.0f;
    const bool right = t == CORNER ? s[0] >= 0.0f : s[0] > 0.0f;
    // The bits swap between the touch lines so that A means the same turn on both: toward the
    // larger angle, seen by a taker facing the pitch. From x > 0 that is the -y end, from x < 0
    // the +y end. The goal kick and free kick in steering_aim follow the same sense.
    const u32 to_minus = right ? kStickA : kStickB, to_plus = right ? kStickB : kStickA;
    f32 pt[3] = {0.0f, 0.0f, 0.0f};
    if (bits & to_minus) pt[1] = -y;
    else if (bits & to_plus) pt[1] = y;
    else return false;
    *aim = klvCalAng2d(s, pt);
    return true;
}

f32 goal_dir(const _PWORK* p) {
    // The point on the centre line (x 0) at the end given by the team's direction sign.
    const f32 goal[3] = {0.0f, param_m(4) * sign(p, 2), 0.0f};
    return klvCalAng2d(match_mgr.setplay_pos, goal);
}

bool steering_aim(_PWORK* p, Taker t, u32 bits, f32* aim) {
    switch (t) {
    case GOAL:
    case FREE: {
        // The offset is measured from the fixed base direction, not from his present facing, so
        // holding the stick stops at 45 degrees instead of spinning him. For a goal kick with sign
        // 1 the base is 90 degrees, A aims at 135 and B at 45.
        const f32 base = t == GOAL ? kHalfPi * sign(p, 2) : goal_dir(p);
        if (bits & kStickB) *aim = base - k45;
        else if (bits & kStickA) *aim = base + k45;
        else return false;
        return true;
    }
    default: return touchline_aim(t, bits, aim);
    }
}

u8 default_choice(_PWORK* p, Taker t) {
    switch (t) {
    case GOAL: return 2;
    case CORNER:
        if (p->user != kComputer) return 2;
        // Weighted toward the lofted corner: a draw of 0.5 gives 2, a draw of 0.9 gives the short
        // pass, 1.
        return _MatchRandomf(0.0f, 1.0f) <= 0.7f ? 2 : 1;
    case FREE: return MI_chkSide(p->team, 3, match_mgr.setplay_pos[1], 0.0f) ? 4 : 3;
    default: return 1;
    }
}

u8 button_choice(const _PWORK* p, Taker t) {
    // Free kick choices start at 3 because act_sp_fkicker stores the choice as its phase, and 0 to
    // 2 are taken by placing, stepping back and waiting. 3 is a pass, 4 a long pass, 5 a shot. For
    // the other takers 1 is a pass and 2 a lofted ball. When several buttons are down the first
    // one tested wins.
    if (t == FREE) {
        if (MI_chkButton(0, p->user)) return 3;
        if (MI_chkButton(1, p->user)) return 4;
        if (MI_chkButton(2, p->user)) return 5;
        return 0;
    }
    if (MI_chkButton(0, p->user)) return 1;
    if (MI_chkButton(1, p->user) || MI_chkButton(2, p->user)) return 2;
    return 0;
}

// Turns the waiting user taker with the stick and keeps him 1.0 behind the ball.
void steer(_PWORK* p, Taker t, const f32* ball) {
    const u32 bits = stick_bits(p->user);
    f32 aim = 0.0f;
    if (steering_aim(p, t, bits, &aim)) {
        pw_set_dir(p, klvCalRegularAng(p->dir + klvCalMovAng(p->dir, aim, kTurnStep)));
        // Turning alone would leave him beside the line through the ball, so he is moved round it
        // to match the new facing.
        stand_behind(p, ball);
        play(p, t == THROW ? 77 : 74);
    } else {
        play(p, t == THROW ? 77 : 33);
    }
}

// The choice of this frame, 0 while he waits. The free kick's corner byte is written here.
u8 wait_choice(_PWORK* p, Taker t, const f32* ball) {
    if (!match_mgr.state_ready) return 0;
    const bool user = p->user != kComputer;
    // Cleared on every ready frame, so a corner picked earlier cannot leak into a kick that is
    // forced or taken by the computer.
    if (t == FREE) byte_of(p->act_w4, 0) = 0;
    // 1.
    if (match_mgr.restart_force) {
        const u8 c = default_choice(p, t);
        // A forced goal kick still honours a user who is pressing for the short pass on that very
        // frame; without it he would get the default, 2.
        if (t == GOAL && user && button_choice(p, t) == 1) return 1;
        return c;
    }
    // 2.
    if (!user) return match_mgr.restart_input ? default_choice(p, t) : 0;
    // 3.
    if (const u8 c = button_choice(p, t)) {
        if (t == FREE) {
            const u32 bits = stick_bits(p->user);
            // The stick is sampled on the frame of the button press and kept for the contact
            // frames later. It survives start_kick because that fills act_w1 to act_w3 and leaves
            // act_w4 alone. B wins if both bits are held.
            byte_of(p->act_w4, 0) = (bits & kStickB) ? 2 : (bits & kStickA) ? 1 : 0;
        }
        return c;
    }
    // Reached just by a user who has pressed nothing on an unforced frame, so the facing no longer
    // changes here once a kick is chosen and its stand position is worked out.
    steer(p, t, ball);
    return 0;
}

// ---- Contacts ----

// A pass made from the kick data to the nearest mate of its target (goal kick, corner, throw-in).
void pass_contact(_PWORK* p, const f32* from, bool report_kind, int se) {
    KICK_DATA_PASS d{};
    f32 src[3] = {from[0], from[1], from[2]};
    make_pass_data(&d, p, src, p->dir, MI_STATE_PASS, 0);
    // The corner and throw-in report the kind that came back in the pass data; the goal kick
    // reports a plain pass whatever that kind is.
    report(p, report_kind ? d.kind : MI_STATE_PASS, d.trg_pos);
    BallSetPass(from, d.trg_pos, d.time, d.spin, true, p->ply_no, false, true, BallTailType(0));
    sound(se, from);
}

// A lofted kick along the facing: horizontal speed h, vertical v, its target d ahead.
void lofted_contact(_PWORK* p, const f32* from, f32 h, f32 v, f32 reach, f32 spin, int se) {
    const f32 vel[3] = {h * std::cos(p->dir), h * std::sin(p->dir), v};
    f32 target[3];
    // The reach serves the report alone, to pick the nearest mate and opponent. The flight comes
    // from the velocity, so changing the reach does not change where the ball goes.
    along(from, p->dir, reach, target);
    report(p, MI_STATE_LONGPASS, target);
    BallSetShoot(from, vel, spin, p->ply_no, false, true, BallTailType(0));
    sound(se, from);
}

void goal_contact(_PWORK* p, u8 choice) {
    f32 from[3];
    launch_point(from);
    if (choice == 1) pass_contact(p, from, false, 107);
    else lofted_contact(p, from, 22.0f, 13.0f, 40.0f, -1.0f, 108);
    MM_setStateF(MM_STATE_INPLAY);
    Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, from);
    MI_addVelkorPoint(p, 2);
}

void corner_contact(_PWORK* p, u8 choice) {
    f32 from[3];
    launch_point(from);
    if (choice == 1) {
        pass_contact(p, from, true, 107);
    } else {
        // The draws spread corners over a horizontal speed of 21 to 23 and a vertical speed of 8
        // to 9.5, so two lofted corners from the same facing need not fly alike.
        const f32 h = 21.0f + _MatchRandomf(0.0f, 2.0f);
        const f32 v = 8.0f + _MatchRandomf(0.0f, 1.5f);
        lofted_contact(p, from, h, v, 25.0f, 2.0f, 108);
    }
    MM_setStateF(MM_STATE_INPLAY);
    match_mgr.ball_timer = 120.0f;
    Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, from);
    MI_addVelkorPoint(p, 2);
}

void throw_contact(_PWORK* p, u8 choice) {
    f32 from[3];
    // The ball leaves from his hands, so the start is the ball node and not the restart spot the
    // kicks use.
    ball_node(p, from);
    if (choice == 1) pass_contact(p, from, true, 118);
    else lofted_contact(p, from, 12.0f, 8.0f, 12.0f, 2.0f, 119);
    MI_addVelkorPoint(p, 2);
}

// ---- Goal kick, corner, throw-in ----

int simple_taker(_PWORK* p, Taker t) {
    const f32* s = match_mgr.setplay_pos;
    const bool first = first_frame(p);
    // the first frame
    if (first) {
        MP_rinitMoveItem(p);
        // act_w0 is the choice and doubles as the state: 0 means he is waiting, anything else
        // means the kick or throw is running. act_tm counts down to contact and act_w1 to act_w3
        // hold the stand position.
        p->act_w0 = 0;
        p->act_tm = act_fw(0.0f);
        f32 dir = 0.0f;
        if (t == GOAL) {
            dir = kHalfPi * sign(p, 2);
        } else {
            // A corner taker first faces a point 6.0 short of the one a thrower faces, toward the
            // halfway line.
            const f32 y = param_m(4) - 1.0f - (t == CORNER ? 6.0f : 0.0f);
            const f32 pt[3] = {0.0f, y * sign(p, 2), 0.0f};
            dir = klvCalAng2d(s, pt);
        }
        pw_set_dir(p, dir);
        play(p, t == THROW ? 77 : 33);
        stand_behind(p, s);
        set_pose(p, true);
    }
    u8 choice = u8(p->act_w0);
    // the thrower holds the ball at his ball node until it leaves his hands
    if (t == THROW && !first && (choice == 0 || act_wf(p->act_tm) > 0.0f)) {
        // The timer is tested before it is counted down further below, so on the release frame the
        // ball is placed at the node once more and then thrown from it in the same call.
        f32 node[3];
        ball_node(p, node);
        BallCorrect(node, p->ply_no, false, true, false);
    }
    if (choice == 0) {
        choice = wait_choice(p, t, s);
        if (choice != 0) {
            p->act_w0 = choice;
            if (t == THROW) {
                play(p, 79);
                // The throw uses a fixed 26 frames to release instead of contact data, and he does
                // not glide: the thrower stays where he stands.
                p->act_tm = act_fw(26.0f);
            } else {
                f32 ball[3];
                launch_point(ball);
                start_kick(p, choice == 1 ? 31 : 67, ball, &p->act_tm, &p->act_w1);
            }
            match_mgr.step = 1;
        }
    } else if (t == THROW) {
        f32 left = act_wf(p->act_tm);
        if (left > 0.0f) {
            left -= frames();
            p->act_tm = act_fw(left);
            if (left <= 0.0f) throw_contact(p, choice);
        }
    } else {
        f32 stand[3];
        read_stand(p, stand);
        if (glide(p, &p->act_tm, stand)) {
            if (t == GOAL) goal_contact(p, choice);
            else corner_contact(p, choice);
        }
    }
    return anm_ended(p) ? 0 : 1;
}

// ---- Free kick ----

void free_first_frame(_PWORK* p) {
    const f32* s = match_mgr.setplay_pos;
    MP_rinitMoveItem(p);
    pw_set_pos(p, s[0], s[1], 0.0f);
    pw_set_dir(p, goal_dir(p));
    f32 ball[3];
    // Facing comes before start_kick, which works out the stand position from it. The placing
    // animation goes through the same path as a kick, with its contact being the moment the ball
    // is set down.
    launch_point(ball);
    start_kick(p, 71, ball, &p->act_tm, &p->act_w1);
    p->act_w0 = 0;
    byte_of(p->act_w4, 0) = 0;
    match_mgr.step = 1;
    set_pose(p, true);
}

// Phase 0: he carries the ball at his node and sets it down on the placing animation's contact.
void free_placing(_PWORK* p, bool first) {
    // Stops once the timer is spent, so the ball is no longer tied to his node after it has been
    // set down.
    if (!first && act_wf(p->act_tm) > 0.0f) {
        f32 node[3];
        ball_node(p, node);
        BallCorrect(node, p->ply_no, false, false, false);
    }
    f32 stand[3];
    read_stand(p, stand);
    if (!glide(p, &p->act_tm, stand)) return;
    f32 at[3];
    bctrl_get_pos(at, nullptr);
    at[2] = ball_pw()->height;
    BallCorrect(at, p->ply_no, false, false, false);
    p->act_w0 = 1;
    f32 c[4];
    contact_data(p, 71, c);
    // The placing words are reused for the step back: he gets what is left of 100 frames, so a
    // contact at frame 20 leaves 80, and act_w1 to act_w3 now hold the spot 1.0 behind the ball.
    p->act_tm = act_fw(100.0f - c[0]);
    p->act_w1 = act_fw(at[0] - std::cos(p->dir));
    p->act_w2 = act_fw(at[1] - std::sin(p->dir));
    p->act_w3 = act_fw(0.0f);
}

void free_contact(_PWORK* p, u8 phase) {
    f32 from[3];
    launch_point(from);
    MI_STATE kind;
    f32 target[3];
    // Phase is the choice made in wait_choice. A shot, 5, comes from a user's button alone, since
    // default_choice answers 3 or 4 for the computer and for a forced kick.
    if (phase == 5) {
        KICK_DATA_SHOOT s{};
        make_shoot_data(&s, p, from, byte_of(p->act_w4, 0), false);
        BallSetShoot(from, s.vel, s.spin, p->ply_no, false, true, BallTailType(1));
        MI_addVelkorPoint(p, 3);
        kind = MI_STATE_SHOOT;
        for (int k = 0; k < 3; k++) target[k] = s.trg_pos[k];
    } else {
        KICK_DATA_PASS d{};
        make_pass_data(&d, p, from, p->dir, phase == 3 ? MI_STATE_PASS : MI_STATE_LONGPASS, 0);
        BallSetPass(from, d.trg_pos, d.time, d.spin, true, p->ply_no, false, true, BallTailType(0));
        MI_addVelkorPoint(p, 2);
        // Taken from the filled pass data, not from the button, so the report, the sound and the
        // effect agree with the pass that was really made.
        kind = d.kind;
        for (int k = 0; k < 3; k++) target[k] = d.trg_pos[k];
    }
    report(p, kind, target);
    sound(kind == MI_STATE_PASS ? 107 : kind == MI_STATE_LONGPASS ? 108 : 110, from);
    MM_setStateF(MM_STATE_INPLAY);
    if (kind == MI_STATE_SHOOT) {
        Replay_EffCreate("EFF_Chr_Shoot02", 0.0f, from);
        StatsIncShoot(p->ply_no, false);
    } else {
        Replay_EffCreate("EFF_Chr_Shoot01", 0.0f, from);
    }
}

// ---- Penalty ----

// The user a penalty taker or keeper plays for: his own, else the lowest user of his team.
u8 penalty_user(const _PWORK* p) {
    if (p->user < 8) return p->user;
    // Lets a user act for a computer-run taker or keeper of his team: with bits 2 and 5 set, user
    // 2 does.
    const u32 bits = match_info.user_bit[team_of(p)];
    for (u8 u = 0; u < 8; u++)
        if ((bits >> u) & 1) return u;
    return kComputer;
}

// The side of the goal a user picks with the stick: 1 or 0 by the bit held, 2 for the centre.
u8 stick_side(u8 user) {
    const u32 bits = stick_bits(user);
    const bool plus = match_mgr.setplay_pos[1] >= 0.0f;
    // Side 1 is the +x side of the goal, where pkeeper_choose puts its meeting point at 3.0. The
    // bits swap with the end of the pitch. Taker and keeper both pick through here, so their sides
    // can be compared directly; 1 wins if both bits are held.
    const u32 one = plus ? kStickB : kStickA, zero = plus ? kStickA : kStickB;
    if (bits & one) return 1;
    if (bits & zero) return 0;
    return 2;
}

// The dive to side 1 or 0, by the end of the pitch the penalty is taken at.
int side_dive(u8 side) {
    const bool plus = match_mgr.setplay_pos[1] >= 0.0f;
    return (side == 1) == plus ? 16 : 13;
}

int get_up_anim(u8 side) {
    if (side == 2) return 10;
    const bool plus = match_mgr.setplay_pos[1] >= 0.0f;
    // Must pair with side_dive: dive 16 is followed by 18 and dive 13 by 15; the centre uses 10.
    return (side == 1) == plus ? 18 : 15;
}

void pk_shot(_PWORK* p, u8 aim, bool strong) {
    p->act_w0 = 1;
    // act_tm is no timer here but three bytes the keeper reads from outside: strong, controlled,
    // aim. The controlled byte stays 0 until the contact decides it. The taker's countdown
    // therefore lives in act_w1.
    byte_of(p->act_tm, 0) = strong ? 1 : 0;
    byte_of(p->act_tm, 1) = 0;
    byte_of(p->act_tm, 2) = aim;
    play(p, 2);
    p->act_w1 = act_fw(30.0f);
    match_mgr.step = 1;
}

void pk_wait(_PWORK* p) {
    if (!match_mgr.state_ready) return;
    const u8 user = penalty_user(p);
    const auto computer_shot = [p]() {
        const u8 aim = u8(_MatchRandomi(0, 2));
        const bool strong = _MatchRandomi(0, 1) != 0;
        pk_shot(p, aim, strong);
    };
    if (match_mgr.restart_force) {
        // When time is up the computer still draws a random shot, while a user who did not press
        // gets a weak one down the centre.
        if (user == kComputer) computer_shot();
        else pk_shot(p, 2, false);
        return;
    }
    if (user == kComputer) {
        // Drawn anew each call, so the computer's wait varies in length and cannot be read by the
        // keeper's user.
        if (_MatchRandomi(0, 30) == 0) computer_shot();
        return;
    }
    const bool strong = MI_chkButton(34, user);
    // The side is read on the frame of the press and fixed from then on. The strong button wins
    // when both are down.
    if (strong || MI_chkButton(35, user)) pk_shot(p, stick_side(user), strong);
}

void pk_contact(_PWORK* p) {
    const bool strong = byte_of(p->act_tm, 0) != 0;
    const u8 aim = byte_of(p->act_tm, 2);
    const s32 row = aim == 2 ? _MatchRandomi(0, 2) : _MatchRandomi(0, 1);
    const int column = aim == 1 ? 0 : aim == 2 ? 1 : 2;
    const bool controlled = PsoShoot_ChkShootControl(strong ? 1 : 0, 0);
    // Written before the state goes to in play below, which is what releases the keeper from his
    // waiting phase; he then reads this byte to see whether a right guess can reach the ball.
    byte_of(p->act_tm, 1) = controlled ? 1 : 0;
    f32 target[3];
    PsoShoot_GetShootTarget(column, int(row), controlled, target);
    target[1] *= sign(p, 3);
    f32 from[3];
    launch_point(from);
    if (strong) {
        BallSetPass(from, target, f32(MM_getParam(278)) / 1000.0f, 3.0f, true, p->ply_no, false, true, BallTailType(1));
        sound(110, from);
    } else {
        BallSetPass(from, target, f32(MM_getParam(277)) / 1000.0f, 2.0f, true, p->ply_no, false, true, BallTailType(1));
        sound(107, from);
    }
    // Called directly instead of through report, because the shooter names himself as the player
    // concerned and mate_of would leave him out.
    MI_setInformation(MI_STATE_SHOOT, p->team, p->team_no, opponent_of(p, target), p->team_no, true, false);
    MM_setStateF(MM_STATE_INPLAY);
    Replay_EffCreate("EFF_Chr_Shoot02", 0.0f, from);
    StatsIncShoot(p->ply_no, false);
    MI_addVelkorPoint(p, 3);
}

// The keeper's dive (phase 2): the side, the meeting point, the animation and its speed.
void pkeeper_choose(_PWORK* p) {
    const _PWORK* taker = get_pw(match_info.off_tm, match_info.main_pl[match_info.off_tm & 1]);
    // A copy, because byte_of needs a word it may write to and the taker is const here. Without a
    // taker all three bytes read as 0.
    u32 taker_tm = taker != nullptr ? taker->act_tm : 0;
    const bool strong = byte_of(taker_tm, 0) != 0, controlled = byte_of(taker_tm, 1) != 0;
    const u8 aim = byte_of(taker_tm, 2);
    const u8 user = penalty_user(p);
    const u8 side = user == kComputer ? u8(_MatchRandomi(0, 2)) : stick_side(user);
    // Guessing the side is not enough: for a shot that was not controlled the keeper takes the
    // wrong-guess branch below even when the sides match.
    const bool right = controlled && side == aim;
    byte_of(p->act_w4, 0) = right ? 1 : 0;
    byte_of(p->act_w4, 1) = 0;
    byte_of(p->act_w4, 2) = side;
    f32 meet[3];
    f32 time = 0.0f;
    int anim;
    if (right) {
        const f32 reach = strong ? 2.0f : 1.4f;
        int k = 1;
        // Looks for the first predicted ball position within reach of the keeper's line. With the
        // keeper at 50 from the halfway line, a weak shot stops the search at 48.6 and a strong
        // one at 48.0. If none qualifies the last step is used.
        for (; k <= MI_CORRECT_STEPS; k++) {
            BallGetFuturePos(k, meet);
            if (std::fabs(meet[1]) + reach >= std::fabs(p->pos[1])) break;
        }
        if (k > MI_CORRECT_STEPS) {
            k = MI_CORRECT_STEPS;
            BallGetFuturePos(k, meet);
        }
        // Each prediction step counts as 2 frames and step 1 as now: a match at step 6 leaves 10
        // frames.
        time = 2.0f * f32(k - 1);
        if (side == 2) {
            f32 c9[4], c11[4], c12[4];
            contact_data(p, 9, c9);
            contact_data(p, 11, c11);
            contact_data(p, 12, c12);
            // The contact heights of the three centre saves set the limits. With heights 0.4, 1.2
            // and 2.2 the limits are 0.8 and 1.4: a ball at 0.7 takes 9, one at 1.3 takes 11, one
            // at 1.5 takes 12.
            if (meet[2] <= c9[3] + 0.5f * (c11[3] - c9[3])) anim = 9;
            else if (meet[2] <= c11[3] + 0.2f * (c12[3] - c11[3])) anim = 11;
            else anim = 12;
            // 11 and 12 are marked as needing no get-up, so the action ends with the animation
            // itself.
            if (anim != 9) byte_of(p->act_w4, 1) = 1;
        } else {
            anim = side_dive(side);
        }
    } else {
        meet[0] = side == 2 ? 0.0f : side == 1 ? 3.0f : -3.0f;
        meet[1] = (param_m(4) - 1.0f) * sign(p, 3);
        meet[2] = 0.0f;
        if (side == 2) {
            anim = controlled ? 9 : 12;
            if (!controlled) byte_of(p->act_w4, 1) = 1;
        } else {
            anim = side_dive(side);
        }
    }
    f32 c[4];
    contact_data(p, anim, c);
    f32 end[3];
    stand_for(meet, p->dir, c, end);
    p->act_w1 = act_fw(end[0]), p->act_w2 = act_fw(end[1]), p->act_w3 = act_fw(end[2]);
    if (right) {
        p->act_tm = act_fw(time);
        // a ball met at once plays the dive at its fastest
        const f32 speed = time > 0.0f ? std::trunc(128.0f * c[0] / time) : 255.0f;
        // The speed is scaled so that the contact frame falls when the ball arrives: contact 20
        // with 16 frames left plays at 160, where 128 is normal. It is clamped before the cast, as
        // contact 20 with 8 left gives 320, which does not fit a u8.
        play(p, anim, u8(std::clamp(speed, 10.0f, 255.0f)));
    } else {
        p->act_tm = act_fw(c[0]);
        play(p, anim);
    }
}

// Phase 3 arrival with a right guess: kept, or beaten and down. False when he went down.
bool pkeeper_arrive(_PWORK* p) {
    // After a wrong guess he just finishes his dive; no save is judged.
    if (byte_of(p->act_w4, 0) == 0) return true;
    const _PWORK* taker = get_pw(match_info.off_tm, match_info.main_pl[match_info.off_tm & 1]);
    u32 taker_tm = taker != nullptr ? taker->act_tm : 0;
    const bool strong = byte_of(taker_tm, 0) != 0;
    if (PsoShoot_ChkShootSaving(strong, 0, 0)) {
        f32 node[3];
        ball_node(p, node);
        MI_setInformation(MI_STATE_KEEPER, p->team, p->team_no, opponent_of(p, node), p->team_no, true, false);
        BallCorrect(node, p->ply_no, false, false, false);
        BallAttachNode(p);
        MI_addVelkorPoint(p, 4);
        return true;
    }
    p->act = ACT_DOWN;
    // The start flag makes the next action see its first frame. act_w0 stops being the phase
    // number here and carries a direction for that action, so the caller has to return at once
    // without touching the phase again.
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    byte_of(p->act_w4, 0) = 0;
    p->act_w0 = act_fw(kHalfPi * sign(p, 3));
    return false;
}

}  // namespace

int act_sp_gkicker(_PWORK* p) { return simple_taker(p, GOAL); }
int act_sp_ckicker(_PWORK* p) { return simple_taker(p, CORNER); }
int act_sp_thrower(_PWORK* p) { return simple_taker(p, THROW); }

int act_sp_fkicker(_PWORK* p) {
    const bool first = first_frame(p);
    if (first) free_first_frame(p);
    const u32 phase = p->act_w0;
    if (phase == 0) {
        free_placing(p, first);
    } else if (phase == 1) {
        f32 stand[3];
        read_stand(p, stand);
        // The result is ignored, since this glide is just the walk back from the ball. The end of
        // the animation moves him on.
        glide(p, &p->act_tm, stand);
        if (anm_ended(p)) {
            p->act_w0 = 2;
            play(p, 33);
            match_mgr.step = 0;
        }
    } else if (phase == 2) {
        f32 ball[3];
        ball_record_pos(ball);
        const u8 choice = wait_choice(p, FREE, ball);
        if (choice != 0) {
            // The choice, 3 to 5, becomes the phase, which sends later frames to the last branch
            // and tells free_contact what to play.
            p->act_w0 = choice;
            start_kick(p, choice == 3 ? 31 : choice == 4 ? 67 : 32, ball, &p->act_tm, &p->act_w1);
            match_mgr.step = 1;
        }
    } else {
        f32 stand[3];
        read_stand(p, stand);
        if (glide(p, &p->act_tm, stand)) free_contact(p, u8(phase));
        if (anm_ended(p)) return 0;
    }
    return 1;
}

int act_sp_kkicker(_PWORK* p) {
    if (first_frame(p)) {
        MP_rinitMoveItem(p);
        p->sp_phase = 0;
        play(p, 107);
        set_pose(p, true);
    }
    if (p->sp_phase == 0) {
        if (!match_mgr.state_ready) return 1;
        bool kick = match_mgr.restart_force != 0;
        if (!kick && p->user != kComputer)
            kick = MI_chkButton(0, p->user) || MI_chkButton(1, p->user) || MI_chkButton(2, p->user);
        if (!kick && p->user == kComputer) kick = match_mgr.restart_input != 0;
        if (!kick) return 1;
        if (is_wifi_key()) app_wk.wifi_flag &= ~0x01000000u;
        // 45 degrees for sign 1 and -135 for sign -1, so the two teams' kick-offs are exact
        // half-turns of each other.
        const f32 d = kHalfPi * sign(p, 2) - kPi / 4.0f;
        f32 base[3] = {p->pos[0], p->pos[1], p->pos[2]}, from[3];
        get_kick_position(p, base, p->dir, from, true, false);
        f32 target[3];
        along(from, d, 0.3f, target);
        target[2] = from[2];
        report(p, MI_STATE_LONGPASS, target);
        BallSetPass(from, target, 0.128f, -4.0f, true, p->ply_no, false, false, BallTailType(0));
        match_mgr.technique_ok = 0;
        sound(107, from);
        MM_setStateF(MM_STATE_INPLAY);
        // The ball has already gone on the frame of the choice, without a glide. The action then
        // lasts until both these 18 frames have passed and the animation has ended.
        p->sp_tm = 18.0f;
        p->sp_phase = 1;
        play(p, 106);
        return 1;
    }
    p->sp_tm -= frames();
    return p->sp_tm <= 0.0f && anm_ended(p) ? 0 : 1;
}

int act_sp_pkicker(_PWORK* p) {
    if (first_frame(p)) {
        MP_rinitMoveItem(p);
        p->act_w0 = 0;
        p->act_tm = 0;
        play(p, 33);
        pw_set_dir(p, kHalfPi * sign(p, 2));
        pw_set_pos(p, match_mgr.setplay_pos[0] - 2.0f * std::cos(p->dir),
                   match_mgr.setplay_pos[1] - 2.0f * std::sin(p->dir), 0.0f);
        set_pose(p, true);
    }
    switch (p->act_w0) {
    case 0: pk_wait(p); break;
    case 1:
        if (act_wf(p->act_w1) <= 0.0f) {
            f32 spot[3];
            launch_point(spot);
            start_kick(p, byte_of(p->act_tm, 0) != 0 ? 32 : 31, spot, &p->act_w1, &p->act_w2);
            p->act_w0 = 2;
        } else {
            p->act_w1 = act_fw(act_wf(p->act_w1) - frames());
        }
        // A slow drift forward during the run-up. It does not spoil the contact, because glide
        // measures the way left from his actual position each frame.
        p->mvec[1] = 0.08f * sign(p, 2);
        break;
    default: {
        // Shifted one word from the other takers: act_w1 is the timer, so the stand sits in act_w2
        // to act_w4, and act_tm stays untouched for the keeper, who reads it when he dives and
        // again when he arrives.
        const f32 stand[3] = {act_wf(p->act_w2), act_wf(p->act_w3), act_wf(p->act_w4)};
        if (glide(p, &p->act_w1, stand)) pk_contact(p);
        if (anm_ended(p)) return 0;
        break;
    }
    }
    return 1;
}

int act_sp_pkeeper(_PWORK* p, bool*) {
    if (first_frame(p)) {
        MP_rinitMoveItem(p);
        p->act_w0 = 0;
        p->act_w4 = 0;
        play(p, 33);
        pw_set_pos(p, 0.0f, std::fabs(param_m(275)) * sign(p, 3), 0.0f);
        // Placed first and turned second, since the direction to the spot is measured from his
        // position.
        pw_set_dir(p, klvCalAng2d(p->pos, match_mgr.setplay_pos));
        set_pose(p, false);
    }
    switch (p->act_w0) {
    case 0:
        // pk_contact sets this state, so he cannot pick a side before the ball is struck.
        if (match_mgr.state == MM_STATE_INPLAY) p->act_w0 = 1;
        break;
    case 1: p->act_w0 = 2; break;
    case 2:
        pkeeper_choose(p);
        p->act_w0 = 3;
        break;
    default: {
        f32 end[3];
        read_stand(p, end);
        // False from pkeeper_arrive means he has been switched to the down action, so nothing
        // below may run on its work words.
        if (glide(p, &p->act_tm, end) && !pkeeper_arrive(p)) return 0;
        break;
    }
    }
    // 5. the kept ball stays in his hands
    if (match_info.mi_state == MI_STATE_KEEPER && ball_pw()->ball_kicker == p->ply_no) {
        f32 node[3];
        ball_node(p, node);
        BallCorrect(node, p->ply_no, false, false, false);
    }
    // 6.
    if (!anm_ended(p)) return 1;
    u8& no_get_up = byte_of(p->act_w4, 1);
    if (no_get_up != 0) return 0;
    // The first ended animation starts the get-up and sets the byte; when that one ends the byte
    // is found set and the action finishes. Saves that set the byte beforehand skip this step.
    play(p, get_up_anim(byte_of(p->act_w4, 2)));
    no_get_up = 1;
    return 1;
}

int act_sp_other(_PWORK* p) {
    if (first_frame(p)) {
        play(p, 33);
        MP_rinitMoveItem(p);
        bool pose = false;
        if (match_mgr.state == MM_STATE_KICKOFF)
            pose = p->ply_id == 388 || p->ply_id == 96 || p->ply_id == 357 || (p->ply_id == 302 && (p->flag & PW_CORV));
        set_pose(p, pose);
    }
    switch (match_mgr.state) {
    case MM_STATE_THROWIN:
    case MM_STATE_CORNERKICK:
    case MM_STATE_GOALKICK:
    case MM_STATE_KICKOFF:
    case MM_STATE_FREEKICK:
    case MM_STATE_PENALTYKICK: return 1;
    // Any state outside the listed restarts ends the action, so these players are released as soon
    // as the ball is in play.
    default: return 0;
    }
}
