// Dribble techniques: a user's chain of up to three bursts, each with its animation, effect, voice
// and sound. The player carries the ball through it, knocks over the opponents he touches while
// the hit is live, and ends with a soft touch of the ball ahead. Computer players never start or
// chain one.
#include <algorithm>
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/action.h"
#include "match/ball.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"

namespace {

// Each act_tech_ function hands one constant Member to tech_act, which answers 1 while the
// technique runs and 0 when it did not start or is over. The start frame goes through tech_start;
// a later frame checks the carry and then steps the member's phase machine. Unless that ends the
// technique, tech_move and tech_follow finish the frame. What lasts between frames sits in the
// player's work words, cam_flag (the ball is being carried), dmg_flag (the hit is live) and
// tech_eff. tech_move reads the phase and timers, so it has to come after the machine.
constexpr f32 kTurn = 0.4363323f;  // 25 degrees a frame
constexpr u8 kNobody = 100;

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
// The timers here move by this amount and not by 1, so test them with <= or >= and never for
// equality.
f32 frames() { return klvwk.frames_f; }
const MATCH_PLAYER_PARAM& param(const _PWORK* p) { return match_info.player_param[gidx(p)]; }
bool is_user(const _PWORK* p) { return p->user < MI_USERS; }
// The range test comes first because a shift by 32 or more is undefined; such a player simply
// holds no claim.
bool holds_claim(const _PWORK* p) { return p->ply_no < 32 && ((match_info.kick_owner >> p->ply_no) & 1u) != 0; }

// Work words: act_w0 the phase, act_tm the move direction, act_w1 the closing timer, act_w2 the
// phase timer, act_w3-act_w5 the start position.
u32 phase(const _PWORK* p) { return p->act_w0; }
// The work words are integers, so f32 values go in through act_fw and must come out through
// act_wf.
f32 dir_of(const _PWORK* p) { return act_wf(p->act_tm); }
f32 closing(const _PWORK* p) { return act_wf(p->act_w1); }
void set_closing(_PWORK* p, f32 t) { p->act_w1 = act_fw(t); }
f32 timer(const _PWORK* p) { return act_wf(p->act_w2); }
void set_timer(_PWORK* p, f32 t) { p->act_w2 = act_fw(t); }
// Returns the value after the step. It does not stop at zero, so a timer that keeps being counted
// goes negative.
f32 count_down(_PWORK* p) {
    set_timer(p, timer(p) - frames());
    return timer(p);
}
f32 count_up(_PWORK* p) {
    set_timer(p, timer(p) + frames());
    return timer(p);
}

// The camera-relative stick direction of a user; false with the stick at rest.
bool stick_dir(const _PWORK* p, f32* dir) {
    const BTN_WORK* b = is_user(p) ? BTNWork(p->user) : nullptr;
    // *dir is left as it was on this path. tech_start relies on that to keep the player's own
    // facing as the default.
    if (b == nullptr || b->magnitude == 0.0f) return false;
    *dir = cnv_input_dir(b->angle);
    return true;
}

// With the stick at rest, or without a user, the burst goes on in the old direction.
void dir_from_stick(_PWORK* p) {
    f32 d;
    if (stick_dir(p, &d)) p->act_tm = act_fw(d);
}

// A tired player can't chain; tech_act works this out anew on each frame after the start.
bool tired(_PWORK* p) {
    const int c = get_move_spd_type(p, false, false, false);
    return c == 3 || c == 6;
}

// What a member does in its steps.
struct Step {
    int anim;  // -1: the running animation goes on
    u8 speed;
    // Set where a burst can follow the same animation number: roll plays 170 after 170, jump and
    // heat 151 after 151.
    bool restart;
    const char* eff;  // null: no effect
    int se;
};

// A null name leaves tech_eff as it is, so an earlier handle would live on; tech_start clears it
// first for that reason.
void new_effect(_PWORK* p, const char* eff) {
    if (eff != nullptr) p->tech_eff = u32(drb_calls.eff_create(eff, dir_of(p), p->pos));
}

// A chained step: the stick's direction, the animation, the effect, the voice and the sound.
void chain_step(_PWORK* p, u32 next, const Step& s, int voice, f32 t) {
    // The direction must be taken before new_effect, which creates the effect along dir_of.
    dir_from_stick(p);
    if (s.anim >= 0) set_animation(p, s.anim, s.restart, s.speed, false);
    p->act_w0 = next;
    set_timer(p, t);
    new_effect(p, s.eff);
    drb_calls.voice(p, voice, nullptr);
    drb_calls.se(s.se, p->pos);
}

// What the phase machines need to know of this frame, worked out once in tech_act after tech_carry
// has settled whether the ball is still there.
struct Frame {
    bool chain;  // a press that may chain: pressed, carrying, not tired
    bool tired;
};

// ---- The members: their data and phase machines (false ends the technique) ----

struct Member {
    s32 id;
    Step first;
    u32 first_phase;
    // A starting count for machines that count down from the first phase (36 for skill, 14 for the
    // dashes); 0 where the phase counts up or goes by the animation.
    f32 first_timer;
    // Factor on the player's own spd_dribble, applied in tech_move.
    f32 speed;
    bool ahead;                                // the ball runs 0.32 m ahead rather than at the "ball" node
    bool (*roll_flag)(u32 phase);              // BallCorrect's first flag
    bool (*early_end)(u32 phase);              // button 25 ends it here
    bool (*run)(_PWORK* p, const Frame& f);    // the phase machine
    bool (*moving)(const _PWORK* p);           // null: always
};

bool always(u32) { return true; }
bool never(u32) { return false; }
// In roll, sumo and the dashes phases 6 to 9 come after the last burst the user got, so button 25
// cuts off only the closing animations there.
bool closing_runs(u32 ph) { return ph >= 6 && ph <= 9; }

// -- skill --
bool skill_run(_PWORK* p, const Frame& f) {
    // Phases 0, 2 and 4 are the bursts. Phases 1 and 3 hold an accepted press until the running
    // animation is over, so a burst is never cut short by the next.
    switch (phase(p)) {
    case 0:
    case 2:
        // tech_move takes the same amount off later in the frame, so the approach to the ball runs
        // about twice as fast in these phases.
        if (p->cam_flag) set_closing(p, closing(p) - frames());
        // A press counts only once the burst's timer has run out, 36 frames into the first and 50
        // into the second. Without one, the technique ends with the animation.
        if (timer(p) <= 0.0f && f.chain)
            p->act_w0 = phase(p) + 1;
        else if (act_anm_ended(p))
            return false;
        else
            count_down(p);
        break;
    case 1:
        if (act_anm_ended(p)) chain_step(p, 2, {159, 128, false, "TEC_VARNEL_TURN", 208}, 12, 50.0f);
        break;
    case 3:
        // The old timer is merely handed on, since phase 4 goes by the animation alone.
        if (act_anm_ended(p)) chain_step(p, 4, {160, 128, false, "TEC_VARNEL_LIFT", 209}, 13, timer(p));
        break;
    default:
        if (act_anm_ended(p)) return false;
        break;
    }
    // The hit is live in all phases of this member; tech_end switches it off.
    p->dmg_flag = 1;
    return true;
}

// -- roll --
const Step kRoll2 = {170, 128, true, "TEC_ROLL_GROUND", 210};
const Step kRoll3 = {171, 128, false, "TEC_ROLL_GROUND_JUMP", 211};

// Phase 0 is the run-up, 1, 3 and 5 the rolls, 2 and 4 a roll whose successor is already booked, 7
// and 8 the rise after a roll without one, 6 and 9 the landing after the third.
bool roll_run(_PWORK* p, const Frame& f) {
    const u32 ph = phase(p);
    p->dmg_flag = 0;
    switch (ph) {
    case 0:
        if (act_anm_ended(p)) {
            set_animation(p, 170, false, 128, false);
            p->act_w0 = 1;
            set_timer(p, 30.0f);
        }
        return true;
    case 1:
    case 3:
        p->dmg_flag = 1;
        // The press is taken in the last 10 frames of a roll. With a timer of 30 the window opens
        // 20 frames in, and phase 2 or 4 then waits out the rest.
        if (count_down(p) <= 10.0f && f.chain) {
            p->act_w0 = ph + 1;
        } else if (timer(p) <= 0.0f) {
            set_animation(p, 175, false, 128, false);
            p->act_w0 = ph == 1 ? 7 : 8;
            set_timer(p, 0.0f);
        }
        return true;
    case 2:
    case 4:
        p->dmg_flag = 1;
        // The booked roll starts only when the current one has used up its time, so an early press
        // gains no speed.
        if (count_down(p) > 0.0f) return true;
        if (ph == 2)
            chain_step(p, 3, kRoll2, 12, 30.0f);
        else
            chain_step(p, 5, kRoll3, 13, 28.0f);
        return true;
    case 5:
        // Read before the count goes down, so the hit is still live on the frame in which the roll
        // lands.
        p->dmg_flag = timer(p) > 0.0f ? 1 : 0;
        if (count_down(p) <= 0.0f) {
            drb_calls.se(212, p->pos);
            new_effect(p, "TEC_LANDING_IMPACT");
            set_animation(p, 172, false, 128, false);
            p->act_w0 = 6;
            set_timer(p, 20.0f);
        }
        return true;
    case 6:
        if (count_down(p) <= 0.0f) {
            set_animation(p, 176, false, 128, false);
            p->act_w0 = 9;
        }
        return true;
    case 7:
    case 8:
        // A late press is still good for 8 frames after the roll. It starts the next roll at once,
        // with no booked phase between.
        if (count_up(p) <= 8.0f && f.chain) {
            if (ph == 7)
                chain_step(p, 3, kRoll2, 12, 30.0f);
            else
                chain_step(p, 5, kRoll3, 13, 28.0f);
            // The flag was cleared at the top, and the new roll must hit from this frame on.
            p->dmg_flag = 1;
            return true;
        }
        return !act_anm_ended(p);
    default: return !act_anm_ended(p);
    }
}

// -- jump: the air rolls' hit runs from their second frame to the landing frame (32) --
constexpr f32 kJumpHitFrom = 2.0f, kJumpLand = 32.0f, kJumpMoveEnd = 34.0f;

bool jump_roll(u32 ph) { return ph == 1 || ph == 3 || ph == 5; }

// From phase 1 or 2 comes the second roll, from 3 or 4 the third. Both start at timer 0 because
// the rolls count up.
void jump_next_roll(_PWORK* p, u32 ph) {
    if (ph < 3)
        chain_step(p, 3, {151, 128, true, "TEC_ROLL_AIR", 214}, 12, 0.0f);
    else
        chain_step(p, 5, {152, 128, false, "TEC_ROLL_AIR_LONG", 214}, 13, 0.0f);
}

// Unlike roll, a press during the animation is not kept. It counts on the frame the animation ends
// or in the 6 frames after it, which phase 2 or 4 provides.
bool jump_run(_PWORK* p, const Frame& f) {
    const u32 ph = phase(p);
    p->dmg_flag = 0;
    if (jump_roll(ph)) {
        // Both values are kept so that passing the landing frame is seen exactly once, even when a
        // step is longer than one frame: 31.5 to 33 still fires the effect.
        const f32 before = timer(p), t = count_up(p);
        p->dmg_flag = t >= kJumpHitFrom && t < kJumpLand ? 1 : 0;
        if (before < kJumpLand && t >= kJumpLand) new_effect(p, "TEC_LANDING_SOFT");
        if (!act_anm_ended(p)) return true;
        if (ph == 5) {
            set_animation(p, 148, false, 128, false);
            p->act_w0 = 6;
            set_timer(p, 26.0f);
        } else if (f.chain) {
            jump_next_roll(p, ph);
        } else {
            set_animation(p, 148, false, 128, false);
            p->act_w0 = ph + 1;
            set_timer(p, 6.0f);
        }
        return true;
    }
    switch (ph) {
    case 2:
    case 4:
        if (f.chain) {
            jump_next_roll(p, ph);
        } else if (count_down(p) <= 0.0f) {
            p->act_w0 = 6;
            // The pause grows with the chain: 10 frames after one roll, 16 after two, and 26 after
            // the third, set where that roll ends.
            set_timer(p, ph == 2 ? 10.0f : 16.0f);
        }
        return true;
    case 6:
        if (count_down(p) <= 0.0f) {
            set_animation(p, 153, false, 128, false);
            p->act_w0 = 7;
        }
        return true;
    default: return !act_anm_ended(p);
    }
}

// The player stands still from frame 34 of a roll to the end of its animation, and travels again
// in the phases between and after.
bool jump_moving(const _PWORK* p) { return !jump_roll(phase(p)) || timer(p) < kJumpMoveEnd; }
bool jump_early(u32 ph) { return ph == 6 || ph == 7; }

// -- sumo --
bool sumo_step(u32 ph) { return ph == 1 || ph == 3 || ph == 5; }

// Phases 1, 3 and 5 are the stomps, 2 and 4 the wait for a press, 6 to 8 the pause by length of
// chain, 9 the closing animation.
bool sumo_run(_PWORK* p, const Frame& f) {
    const u32 ph = phase(p);
    p->dmg_flag = 0;
    if (sumo_step(ph)) {
        // The third stomp comes down later than the first two. The hit runs from frame 2 up to
        // this frame, where sound and effect mark the ground.
        const f32 impact = ph == 5 ? 28.0f : 22.0f;
        const f32 before = timer(p), t = count_up(p);
        p->dmg_flag = t >= 2.0f && t < impact ? 1 : 0;
        if (before < impact && t >= impact) {
            drb_calls.se(212, p->pos);
            new_effect(p, "TEC_LANDING_IMPACT");
        }
        if (!act_anm_ended(p)) return true;
        if (ph == 5) {
            set_animation(p, 182, false, 128, false);
            p->act_w0 = 8;
            set_timer(p, 24.0f);
        } else {
            set_animation(p, 180, false, 128, false);
            p->act_w0 = ph + 1;
            set_timer(p, 10.0f);
        }
        return true;
    }
    switch (ph) {
    case 2:
    case 4:
        // A press is looked at only in this wait of 10 frames, not during the stomp itself.
        if (f.chain) {
            if (ph == 2)
                chain_step(p, 3, {178, 128, false, nullptr, 213}, 12, 0.0f);
            else
                chain_step(p, 5, {179, 128, false, nullptr, 213}, 13, 0.0f);
        } else if (count_down(p) <= 0.0f) {
            p->act_w0 = ph == 2 ? 6 : 7;
            set_timer(p, ph == 2 ? 10.0f : 16.0f);
        }
        return true;
    case 6:
    case 7:
    case 8:
        if (count_down(p) <= 0.0f) {
            set_animation(p, ph == 8 ? 187 : 185, false, 128, false);
            p->act_w0 = 9;
        }
        return true;
    default: return !act_anm_ended(p);
    }
}

bool sumo_roll_flag(u32 ph) { return sumo_step(ph); }

// -- warp and heat: dashes; heat slows down with animation 152 --
struct Dash {
    // The second and third bursts, which are where warp and heat differ besides the slow-down. An
    // anim of -1 lets the dash already playing run on.
    Step second, third;
    bool heat;
};
const Dash kWarpDash = {{-1, 128, false, "TEC_DASH_BLUR", 208}, {-1, 128, false, "TEC_DASH_BLUR_LONG", 209}, false};
const Dash kHeatDash = {{151, 128, true, "TEC_TACKLE_BLUR", 228}, {-1, 128, false, "TEC_TACKLE_BLUR_LONG", 229}, true};

bool dash_run(_PWORK* p, const Frame& f, const Dash& d) {
    const u32 ph = phase(p);
    // Taken from the phase at the start of the frame, so the frame that runs out a dash still
    // hits.
    p->dmg_flag = ph >= 1 && ph <= 5 ? 1 : 0;
    switch (ph) {
    case 1:
    case 3:
    case 5: {
        const f32 t = count_down(p);
        // A press is taken in the last 6 frames of the first dash and the last 4 of the second.
        // The third has no successor.
        if (ph != 5 && t <= (ph == 1 ? 6.0f : 4.0f) && f.chain) {
            p->act_w0 = ph + 1;
        } else if (t <= 0.0f) {
            // The phase remembers how many dashes were made: 6 after one, 7 after two, 8 after
            // three.
            p->act_w0 = ph == 1 ? 6 : ph == 3 ? 7 : 8;
            set_timer(p, 0.0f);
            if (d.heat) set_animation(p, 152, false, 128, false);
        }
        return true;
    }
    case 2:
    case 4:
        if (count_down(p) <= 0.0f) {
            if (ph == 2)
                chain_step(p, 3, d.second, 12, 14.0f);
            else
                chain_step(p, 5, d.third, 13, 18.0f);
        }
        return true;
    case 6:
    case 7:
    case 8: {
        const f32 t = count_up(p);
        // A press up to 8 frames late still links the next dash directly; after the third there is
        // nothing left to link.
        if (ph != 8 && t <= 8.0f && f.chain) {
            if (ph == 6)
                chain_step(p, 3, d.second, 12, 14.0f);
            else
                chain_step(p, 5, d.third, 13, 18.0f);
            // ph was a closing phase when the flag was worked out above, so it has to be set again
            // for the new dash.
            p->dmg_flag = 1;
        } else if (t >= (ph == 6 ? 10.0f : ph == 7 ? 16.0f : 30.0f)) {
            set_animation(p, 155, false, 128, false);
            p->act_w0 = 9;
        }
        return true;
    }
    default: return !act_anm_ended(p);
    }
}

bool warp_run(_PWORK* p, const Frame& f) { return dash_run(p, f, kWarpDash); }
bool heat_run(_PWORK* p, const Frame& f) { return dash_run(p, f, kHeatDash); }
// The same phases in which dash_run keeps the hit live.
bool dash_roll_flag(u32 ph) { return ph >= 1 && ph <= 5; }

// -- love --
bool love_run(_PWORK* p, const Frame& f) {
    // Phases 1, 3 and 5 are the turns, 2 and 4 a wait of 10 frames for the press, 6 the closing
    // animation.
    const u32 ph = phase(p);
    switch (ph) {
    case 1:
    case 3:
    case 5:
        p->dmg_flag = 1;
        if (!act_anm_ended(p)) return true;
        if (ph == 5) {
            set_animation(p, 156, false, 128, false);
            p->act_w0 = 6;
        } else {
            p->act_w0 = ph + 1;
            set_timer(p, 10.0f);
        }
        return true;
    case 2:
    case 4:
        p->dmg_flag = 0;
        if (f.chain) {
            if (ph == 2)
                chain_step(p, 3, {150, 255, false, "TEC_TURN_ONE", 215}, 12, 0.0f);
            else
                chain_step(p, 5, {151, 255, false, "TEC_TURN_LAST", 216}, 13, 0.0f);
            p->dmg_flag = 1;
        } else if (count_down(p) <= 0.0f || p->cam_flag == 0 || f.tired) {
            // Losing the ball or getting tired ends the wait early, as no press could chain any
            // more.
            set_animation(p, ph == 2 ? 154 : 155, false, 128, false);
            p->act_w0 = 6;
        }
        return true;
    default:
        p->dmg_flag = 0;
        return !act_anm_ended(p);
    }
}

bool love_early(u32 ph) { return ph == 6; }

// In these tables skill starts in phase 0 with a count of 36 before a press is accepted, and may
// not be ended early by button 25.
const Member kSkill = {ACT_TECH_SKILL, {158, 128, false, "TEC_VARNEL_TURN", 208}, 0, 36.0f, 1.0f, false, always, never,
                       skill_run, nullptr};
const Member kRoll = {ACT_TECH_ROLL, {173, 255, false, "TEC_ROLL_GROUND", 210}, 0, 0.0f, 1.75f * 0.7f, false, never,
                      closing_runs, roll_run, nullptr};
const Member kJump = {ACT_TECH_JUMP, {151, 128, false, "TEC_ROLL_AIR", 214}, 1, 0.0f, 1.2f, false, never, jump_early,
                      jump_run, jump_moving};
const Member kSumo = {ACT_TECH_SUMO, {177, 128, false, nullptr, 213}, 1, 0.0f, 1.5f, true, sumo_roll_flag, closing_runs,
                      sumo_run, nullptr};
const Member kWarp = {ACT_TECH_WARP, {150, 128, false, "TEC_DASH_BLUR", 208}, 1, 14.0f, 2.3f * 0.75f, true,
                      dash_roll_flag, closing_runs, warp_run, nullptr};
const Member kHeat = {ACT_TECH_HEAT, {151, 128, false, "TEC_TACKLE_BLUR", 228}, 1, 14.0f, 2.3f * 0.75f, true,
                      dash_roll_flag, closing_runs, heat_run, nullptr};
const Member kLove = {ACT_TECH_LOVE, {149, 255, false, "TEC_TURN_ONE", 215}, 1, 0.0f, 0.9f, false, never, love_early,
                      love_run, nullptr};

// ---- The pattern every member shares ----

void tech_start(_PWORK* p, const Member& m) {
    // 1.
    f32 dir = p->dir;
    // The result can be ignored: without a stick direction dir keeps the player's facing.
    stick_dir(p, &dir);
    // 2.
    p->cam_flag = 0;
    if (act_holds_ball(p)) {
        // The limit is squared, so the ball may be about 1.58 away. A holder farther off than that
        // gives the ball free and performs the technique without it.
        if (klvCalLen2dSQ(p->pos, pwk[1].pos) <= 2.5f)
            p->cam_flag = 1;
        else
            MI_setInformation(MI_STATE_FREE, p->team, p->team_no, kNobody, kNobody, true, false);
    }
    // 3.
    p->act_w0 = m.first_phase;
    set_animation(p, m.first.anim, m.first.restart, m.first.speed, false);
    set_timer(p, m.first_timer);
    drb_calls.se(m.first.se, p->pos);
    p->act = m.id;
    p->dmg_flag = 0;
    // 4.
    p->act_tm = act_fw(dir);
    if (p->cam_flag) {
        // The claim is taken only when nobody has it. If it belongs to someone else, tech_carry
        // drops the ball on the next frame.
        if (match_info.kick_owner == 0 && p->ply_no < 32) match_info.kick_owner = 1u << p->ply_no;
        set_closing(p, 6.0f);
        p->act_w3 = act_fw(p->pos[0]);
        p->act_w4 = act_fw(p->pos[1]);
        p->act_w5 = act_fw(p->pos[2]);
    } else {
        set_closing(p, 0.0f);
    }
    // 5.
    drb_calls.voice(p, 11, nullptr);
    // Cleared before new_effect because sumo's first step has no effect and would otherwise go on
    // moving an old handle.
    p->tech_eff = 0;
    new_effect(p, m.first.eff);
    MI_addVelkorPoint(p, 17);
    match_info.pose_flag[gidx(p)] = 1;
}

// Can only end the carry, never start it again: once cam_flag is 0 the technique runs on without
// the ball and without further chaining.
void tech_carry(_PWORK* p) {
    if (p->cam_flag == 0) return;
    if (!holds_claim(p) || !act_holds_ball(p)) {
        p->cam_flag = 0;
        return;
    }
    // When play has stopped the ball is given free, but cam_flag stays set for this frame.
    if (match_mgr.state != MM_STATE_INPLAY)
        MI_setInformation(MI_STATE_FREE, p->team, p->team_no, kNobody, p->team_no, true, false);
}

// The soft touch ahead at the end.
void tech_end(_PWORK* p) {
    if (p->cam_flag) {
        float k[3];
        get_kick_position(p, p->pos, p->dir, k, true, false);
        const f32 dir = dir_of(p);
        // The touch starts at the kick position for the player's facing and aims one unit on in
        // the move direction. The two can differ while he is still turning.
        const float to[3] = {k[0] + std::cos(dir), k[1] + std::sin(dir), k[2]};
        BallSetPass(k, to, 0.15f, -5.0f, true, p->ply_no, false, false, BALL_TAIL_01);
        drb_calls.se(102, k);
    }
    p->cam_flag = 0;
    p->dmg_flag = 0;
}

// First the player is drawn to the ball while the closing timer runs, then he moves at dribble
// speed and the ball is placed by him.
void tech_move(_PWORK* p, const Member& m) {
    const f32 dir = dir_of(p);
    // 1.
    if (p->cam_flag && closing(p) > 0.0f) {
        set_closing(p, closing(p) - frames());
        if (closing(p) > 0.0f) {
            // The share grows as the timer falls, so he arrives on time: from 6 at one frame a
            // step, the shares are 1/5, 1/4, 1/3, 1/2 and 1. The clamp guards steps longer than
            // what is left.
            const f32 k = std::clamp(frames() / closing(p), 0.0f, 1.0f);
            pw_set_dir(p, klvCalRegularAng(p->dir + k * klvCalDiffAng(p->dir, dir)));
            // The goal is a point 0.3 behind the ball as seen along the move direction, so he ends
            // up facing it.
            const f32 bx = pwk[1].pos[0] - 0.3f * std::cos(dir), by = pwk[1].pos[1] - 0.3f * std::sin(dir);
            p->mvec[0] = k * (bx - p->pos[0]);
            p->mvec[1] = k * (by - p->pos[1]);
            return;
        }
    }
    // 2.
    act_turn_to(p, dir, kTurn);
    const bool moving = m.moving == nullptr || m.moving(p);
    act_set_mvec(p, moving ? frames() * param(p).spd_dribble * m.speed : 0.0f, dir);
    if (!p->cam_flag) return;
    float at[3];
    if (m.ahead) {
        // mvec is added because the ball must fit where the player will stand after this frame's
        // move, not where he is now.
        at[0] = p->pos[0] + p->mvec[0] + 0.32f * std::cos(p->dir);
        at[1] = p->pos[1] + p->mvec[1] + 0.32f * std::sin(p->dir);
        at[2] = pwk[1].height;
    } else {
        get_kick_position(p, p->pos, p->dir, at, false, true);
        at[0] += p->mvec[0];
        at[1] += p->mvec[1];
    }
    BallCorrect(at, p->ply_no, m.roll_flag(phase(p)), false, false);
}

void tech_follow(_PWORK* p) {
    if (!drb_calls.eff_enabled(p->tech_eff)) return;
    // The same look-ahead as for the ball, so the effect doesn't trail by a frame.
    const float at[3] = {p->pos[0] + p->mvec[0], p->pos[1] + p->mvec[1], p->pos[2] + p->mvec[2]};
    drb_calls.eff_set_pos(p->tech_eff, dir_of(p), at);
}

int tech_act(_PWORK* p, const Member& m) {
    const bool pressed = is_user(p) && MI_chkButton(3, p->user);
    // A technique already running is not begun again by the start flag; it carries on below as
    // usual.
    const bool start_frame = (p->act_flag & ACT_FLAG_START) != 0 && p->act != m.id;
    if (start_frame) {
        if (!pressed) return 0;
        tech_start(p, m);
    } else {
        if (p->act != m.id) return 0;
        tech_carry(p);
        // This way out skips tech_end, so there is no touch of the ball. It leaves tech_wait at 20
        // and clears the flags itself.
        if (is_user(p) && MI_chkButton(25, p->user) && m.early_end(phase(p))) {
            match_info.tech_wait[gidx(p)] = 20.0f;
            p->cam_flag = 0;
            p->dmg_flag = 0;
            return 0;
        }
        // tech_carry has to run before this line, since a ball lost in this frame must also forbid
        // the chain.
        const Frame f = {pressed && p->cam_flag != 0 && !tired(p), tired(p)};
        if (!m.run(p, f)) {
            tech_end(p);
            return 0;
        }
    }
    tech_move(p, m);
    tech_follow(p);
    if (is_user(p)) {
        // The presses are used up so that nothing later in the frame acts on them too. This is not
        // reached when the technique ends.
        MI_clearButton(3, p->user);
        MI_clearButton(32, p->user);
    }
    return 1;
}

}  // namespace

int act_tech_skill(_PWORK* p) { return tech_act(p, kSkill); }
int act_tech_roll(_PWORK* p) { return tech_act(p, kRoll); }
int act_tech_jump(_PWORK* p) { return tech_act(p, kJump); }
int act_tech_sumo(_PWORK* p) { return tech_act(p, kSumo); }
int act_tech_warp(_PWORK* p) { return tech_act(p, kWarp); }
int act_tech_heat(_PWORK* p) { return tech_act(p, kHeat); }
int act_tech_love(_PWORK* p) { return tech_act(p, kLove); }
