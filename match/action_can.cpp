// Action permissions of a frame, the launch data of passes and shots, the contact point of a
// kick, and the user's kick, shot and clearance input.
#include <algorithm>
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/action.h"
#include "match/input.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

namespace {

constexpr u8 kNobody = 100;
constexpr f32 kPi = 3.14159265f;

// Receiver search windows, tried in turn (40 to 100 degrees).
constexpr f32 kPassWindows[5] = {0.6981317f, 0.9599311f, 1.2217306f, 1.4835298f, 1.7453293f};

// Down, stumble, bit 17, damage and the techniques: what a keeper holding the ball never starts.
constexpr u32 kKeeperHoldOff = 0x78000u | 0x7f00000u;

// Returns the number undivided because units differ: pitch sizes are divided by 100 to metres by
// the callers, while parameter 42 is an angle in degrees.
f32 P(int n) { return f32(MM_getParam(n)); }

// The ball shares the pwk array with the players and sits in slot 1, so it has the same pos, area
// and height fields as a player.
_PWORK* ball_pw() { return &pwk[1]; }
f32 ball_height() { return ball_pw()->height; }

f32 ang_to(const float* from, const _PWORK* q) { return klvCalAng2d(from, q->pos); }

// The pitch direction of a stick angle: the camera's yaw, or online the fixed yaw both consoles use.
f32 world_dir(f32 stick_ang) {
    const f32 yaw = is_wifi_key() ? 2.0f * kPi * P(42) / 360.0f : klvwk.cam_yaw;
    // The quarter turn makes a stick angle of pi/2 mean "along the yaw": yaw + pi/2 - pi/2 leaves
    // the yaw itself.
    return klvCalRegularAng(yaw + stick_ang - kPi / 2.0f);
}

// The user's stick: deflected, and its pitch direction.
bool stick_dir(const _PWORK* p, f32* dir) {
    const BTN_WORK* b = BTNWork(p->user);
    // On false *dir is left unwritten, so a caller has to bring its own default, as calc_user_kick
    // does with p->dir.
    if (b == nullptr || b->magnitude == 0.0f) return false;
    *dir = world_dir(b->angle);
    return true;
}

// The masks keep both indexes inside the table. k = 2 gives the sign of the end the team attacks,
// k = 3 that of its own goal.
f32 dir_sign(u8 team, int k) { return match_info.dir_sign[team & 1][k & 3]; }

// Flight time of a short or through pass over d metres.
f32 short_time(f32 d) {
    // Flat at both ends and linear between, without a jump at 5 or 13 m. For 9 m it gives 0.4 +
    // 0.3 * 4 / 8 = 0.55.
    if (d <= 5.0f) return 0.4f;
    if (d >= 13.0f) return 0.7f;
    return 0.4f + 0.3f * (d - 5.0f) / 8.0f;
}

// Flight time of a long pass over d metres.
f32 long_time(f32 d) {
    // Same shape as short_time: 40 m gives 1.9 + 0.6 * 10 / 20 = 2.2.
    if (d <= 30.0f) return 1.9f;
    if (d >= 50.0f) return 2.5f;
    return 1.9f + 0.6f * (d - 30.0f) / 20.0f;
}

// A point kept 5 m inside the touch and goal lines (2 m more in front of the goal when narrow).
void clamp_pitch(float* pt, bool goal_box) {
    // std::clamp needs its lower bound not above its upper one, so parameters 3 and 4 must stay
    // above 500, and parameter 4 above 700 when goal_box is set.
    const f32 wx = P(3) / 100.0f - 5.0f;
    pt[0] = std::clamp(pt[0], -wx, wx);
    f32 wy = P(4) / 100.0f - 5.0f;
    // Tests x after it was clamped, so the order of the two axes matters.
    if (goal_box && std::fabs(pt[0]) <= P(5) / 100.0f) wy -= 2.0f;
    pt[1] = std::clamp(pt[1], -wy, wy);
}

// The receiver named by a mask of users: the player of the lowest user in it.
_PWORK* user_receiver(unsigned long user_mask) {
    // Only the low eight bits count as users. The zero test has to come before the search loop,
    // which would otherwise never find a set bit. A mask of binary 0110 picks user 1.
    const unsigned long users = user_mask & 0xffu;
    if (users == 0) return nullptr;
    u8 u = 0;
    while (!(users & (1ul << u))) u++;
    return get_user_pw(u);
}

// Fills only the target point, at ball height and not at the height of from; time, spin, kind and
// receiver stay with the caller.
void set_trg(KICK_DATA_PASS* kd, const float* from, f32 ang, f32 d) {
    kd->trg_pos[0] = from[0] + d * std::cos(ang);
    kd->trg_pos[1] = from[1] + d * std::sin(ang);
    kd->trg_pos[2] = ball_height();
}

// The corner of a shot or clearance from the stick (0 centre, 1 towards -x, 2 towards +x).
u8 stick_corner(f32 d) {
    // Needs an angle between -pi and pi. The limits are 130 and 50 degrees: 160 or -160 gives 1,
    // 30 or -30 gives 2, and 90, straight along the pitch, gives 0.
    if (std::fabs(d) >= 2.268928f) return 1;
    if (std::fabs(d) <= 0.8726646f) return 2;
    return 0;
}

// The animation the player's body plays now; -1 without one.
int cur_anim(_PWORK* p) {
    const _PDISP* d = pw_get_pdisp(p);
    return (d != nullptr && d->anm != nullptr) ? d->anm->no : -1;
}

}  // namespace

// ---- permissions ----

void set_act_can(_PWORK* p) {
    // Collects the permissions in a local mask and stores it once at the end. The order of the
    // steps matters: step 6 looks at the catch bit that step 5 may have set, and step 7 comes last
    // so that it removes its bits whichever step added them.
    const MATCH_INFO& mi = match_info;
    const u8 t = p->team & 1;
    // 1.
    u32 req = ACT_REQ_BASE;
    // 2.
    if (MM_chkTechniqueCan() && p->ply_no < MI_PLAYERS && mi.tech_wait[p->ply_no] <= 0.0f) {
        // The player number was checked against MI_PLAYERS before it indexed tech_wait. The entry
        // may be missing, and tech_bit must lie in 0 to 31 because a wider shift of a 32-bit value
        // is undefined.
        const PLAYER_DEF* def = GetPLYIDToPlayerEntry(p->ply_id, p->side);
        if (def != nullptr && def->tech_bit >= 0 && def->tech_bit < 32) req |= 1u << s32(def->tech_bit);
    }
    // 3.
    if (MM_chkNoMoveMode()) req |= match_mgr.state == MM_STATE_FULLTIME ? ACT_BIT(ACT_TIMEUP) : ACT_BIT(ACT_STAND);
    // 4.
    if (match_mgr.state == MM_STATE_GOAL ||
        (match_mgr.state == MM_STATE_STOPPAGE && match_mgr.next_state == MM_STATE_GOAL))
        req |= p->team == match_mgr.setplay_team ? ACT_BIT(ACT_GOAL_SAD) : ACT_BIT(ACT_GOAL_GLAD);
    // 5.
    if (p->field_pos == 0 && p->act != ACT_AS_DRIBBLE) {
        const u8 kicker = ball_pw()->ball_kicker;
        if (mi.mi_state != MI_STATE_KEEPER) {
            const _PWORK* holder = kicker < MI_PLAYERS ? get_pw(kicker) : nullptr;
            // True when nobody or an opponent last had the ball, or when the state lies outside
            // the range from dribble to shoot. A team-mate's dribble, pass or shot therefore gives
            // the keeper no save permission.
            const bool not_ours = kicker == kNobody || (holder != nullptr && holder->team != p->team) ||
                                  mi.mi_state < MI_STATE_DRIBBLE || mi.mi_state > MI_STATE_SHOOT;
            if (not_ours && (p->area & PW_AREA_ATTR30) && MI_chkSide(p->team, 3, p->pos[1], 0.0f))
                req |= ACT_REQ_KEEPER;
        } else if (kicker == p->ply_no) {
            req |= ACT_REQ_KEEPER_HOLD;
            // Clears after adding, so it also takes away bits that came in with ACT_REQ_BASE, and
            // the technique bit of step 2 if it is one of bits 20 to 26.
            req &= ~kKeeperHoldOff;
        }
    }
    // 6.
    if (!(req & ACT_BIT(ACT_CATCH))) {
        if (mi.mi_state == MI_STATE_DRIBBLE) {
            const u8 a = mi.off_tm & 1;
            // main_pl holds a number within the team, so the team has to match as well before the
            // player counts as the holder.
            if (t == a && p->team_no == mi.main_pl[a]) req |= ACT_REQ_HOLDER;
            if (t != a) {
                req |= ACT_REQ_DEFENDER;
                const _PWORK* holder = get_pw(a, mi.main_pl[a]);
                if (holder == nullptr || holder->hero_time <= 0.0f) req |= ACT_BIT(ACT_MOVE);
            }
        } else if (mi.mi_state != MI_STATE_KEEPER) {
            req |= ACT_REQ_LOOSE;
        }
        // Has the last word over the grant just above: a player of the side without the ball who
        // is already in ACT_MOVE loses that bit.
        if (t != (mi.off_tm & 1) && p->act == ACT_MOVE) req &= ~ACT_BIT(ACT_MOVE);
    }
    // 7.
    if (p->hero_time > 0.0f)
        req &= ~(ACT_BIT(ACT_DRB_FEINT) | ACT_BIT(ACT_DRB_JUMP) | ACT_BIT(ACT_DOWN) | ACT_BIT(ACT_STUMBLE));
    p->act_req = req;
}

// ---- receivers and kick data ----

_PWORK* select_pass_trg(_PWORK* p, float* from, float dir, MI_STATE kind, bool fallback) {
    // Distances and angles are measured from `from`, which need not be the passer's position.
    // Squared limits of 1 and 1600 mean 1 to 40 m for a short pass, 900 and 2500 mean 30 to 50 m
    // for other kinds. Without fallback only the first window is tried and the result may be null.
    const u8 t = p->team & 1;
    // 1.
    const f32 lo = kind == MI_STATE_PASS ? 1.0f : 900.0f, hi = kind == MI_STATE_PASS ? 1600.0f : 2500.0f;
    // 2. a team without users never passes back to its keeper
    const u32 exclude = get_exclude(t, match_info.user_bit[t] == 0 ? 1u : 0u, 0, 0) | (1u << (p->team_no & 31));
    // The nearest (short), the farthest (long) or the first in team order (others).
    auto pick = [&](bool limited, f32 window) -> _PWORK* {
        _PWORK* best = nullptr;
        f32 bd = 0.0f;
        for (int i = 0; i < 11; i++) {
            // The passer's own bit is always in the mask, so he can't be returned as his own
            // receiver, even by the unlimited last search.
            if (exclude & (1u << i)) continue;
            _PWORK* q = get_pw(t, u8(i));
            if (q == nullptr) continue;
            const f32 d2 = klvCalLen2dSQ(from, q->pos);
            if (limited) {
                if (d2 < lo || d2 > hi) continue;
                // The window counts to either side of dir, so the first one, 40 degrees, covers a
                // sector of 80 degrees.
                if (std::fabs(klvCalDiffAng(dir, ang_to(from, q))) > window) continue;
            }
            if (best == nullptr || (kind == MI_STATE_PASS && d2 < bd) || (kind == MI_STATE_LONGPASS && d2 > bd)) {
                best = q;
                bd = d2;
            }
        }
        return best;
    };
    // 3.
    for (int w = 0; w < (fallback ? 5 : 1); w++)
        if (_PWORK* q = pick(true, kPassWindows[w])) return q;
    // 4.
    return fallback ? pick(false, 0.0f) : nullptr;
}

// Fills every field of kd from a receiver or, without one, from the bare direction. A player named
// by user_mask is taken before any search. trg_pw can end up null, and the caller has to cope with
// that.
void make_pass_data(KICK_DATA_PASS* kd, _PWORK* p, float* from, float dir, MI_STATE kind, unsigned long user_mask) {
    // 1.
    _PWORK* r = user_receiver(user_mask);
    if (r == nullptr) r = select_pass_trg(p, from, dir, kind, false);
    f32 ang = dir, d, spin, time;
    if (kind == MI_STATE_PASS) {
        // 2. nobody within 13 m: a long pass record over 13 m
        d = 13.0f;
        bool near = false;
        if (r != nullptr) {
            const f32 rd = klvCalLen2d(from, r->pos);
            // A receiver at 9 m gives d = 9, time 0.55 and kind PASS. One at 20 m only gives the
            // direction: d stays 13, the time is 0.7 and the kind turns into LONGPASS, with trg_pw
            // still naming him.
            if (rd < 13.0f) {
                d = rd;
                near = true;
            }
            ang = ang_to(from, r);
            spin = -5.0f;
        } else {
            spin = -7.0f;
        }
        if (!near) kind = MI_STATE_LONGPASS;
        time = short_time(d);
    } else {
        // 3.
        if (r != nullptr) {
            ang = ang_to(from, r);
            d = klvCalLen2d(from, r->pos);
            spin = -4.0f;
        } else {
            spin = -6.0f;
            float pt[3] = {from[0] + 50.0f * std::cos(dir), from[1] + 50.0f * std::sin(dir), 0.0f};
            clamp_pitch(pt, false);
            const f32 a = klvCalAng2d(from, pt);
            // Clamping moves x and y separately and so bends the direction. The bent angle is
            // accepted only within 30 degrees of the one asked for; beyond that dir stays and only
            // the distance comes from the clamped point.
            if (std::fabs(klvCalDiffAng(dir, a)) <= 0.5235988f) ang = a;
            // The lower bound holds even if the clamped point is nearer: 12 m becomes 30, to stay
            // in the range of a long pass.
            d = std::clamp(klvCalLen2d(from, pt), 30.0f, 50.0f);
        }
        time = long_time(d);
    }
    // 4.
    set_trg(kd, from, ang, d);
    kd->time = time;
    kd->spin = spin;
    // May differ from the kind passed in, so callers should read it back from kd, as throw_out
    // does.
    kd->kind = kind;
    kd->trg_pw = r;
}

// Aims at a point ahead of the receiver instead of at the receiver himself. The search is that of
// a short pass, 1 to 40 m within 40 degrees, and the resulting kind is ATTACKPASS with or without
// a receiver.
void make_through_pass_data(KICK_DATA_PASS* kd, _PWORK* p, float* from, float dir, unsigned long user_mask) {
    // 1.
    _PWORK* r = user_receiver(user_mask);
    if (r == nullptr) r = select_pass_trg(p, from, dir, MI_STATE_PASS, false);
    f32 d = 13.0f, ang, spin;
    float pt[3] = {0.0f, 0.0f, 0.0f};
    if (r != nullptr) {
        // 2. a lead of 4 to 6 m towards the goal the receiver attacks
        const f32 rd = klvCalLen2d(from, r->pos);
        // At 11.5 m the lead is 4 + 2 * 8.5 / 17 = 5 m.
        const f32 lead = rd <= 3.0f ? 4.0f : rd >= 20.0f ? 6.0f : 4.0f + 2.0f * (rd - 3.0f) / 17.0f;
        const f32 s = dir_sign(r->team, 2);
        const float goal[3] = {0.0f, P(4) / 100.0f * s, 0.0f};
        const f32 g = klvCalAng2d(r->pos, goal);
        pt[0] = r->pos[0] + lead * std::cos(g);
        pt[1] = r->pos[1] + lead * std::sin(g);
        const f32 ar = ang_to(from, r);
        const f32 dp = std::fabs(klvCalDiffAng(ar, klvCalAng2d(from, pt)));
        if (dp > 0.3490659f) {
            const float q[3] = {r->pos[0], r->pos[1] + lead * s, 0.0f};
            if (std::fabs(klvCalDiffAng(ar, klvCalAng2d(from, q))) > dp) pt[0] = q[0], pt[1] = q[1];
        }
        // Has to come before the angle and distance are taken, or a lead near the goal line would
        // send the ball beyond the margin.
        clamp_pitch(pt, true);
        ang = klvCalAng2d(from, pt);
        // A farther lead point only sets the direction: at 18 m the target still lies 13 m from
        // the kick.
        d = std::min(klvCalLen2d(from, pt), 13.0f);
        spin = -5.0f;
    } else {
        // 3.
        spin = -7.0f;
        pt[0] = from[0] + 13.0f * std::cos(dir);
        pt[1] = from[1] + 13.0f * std::sin(dir);
        clamp_pitch(pt, true);
        ang = klvCalAng2d(from, pt);
        d = klvCalLen2d(from, pt);
    }
    // 4.
    set_trg(kd, from, ang, d);
    kd->time = short_time(d);
    kd->spin = spin;
    kd->kind = MI_STATE_ATTACKPASS;
    kd->trg_pw = r;
}

// Turns a corner into a launch velocity. The aim point only supplies the direction; speed comes
// from the shot level and is then altered for a chip.
void make_shoot_data(KICK_DATA_SHOOT* kd, _PWORK* p, float* from, unsigned char corner, bool chip) {
    const f32 s2 = dir_sign(p->team, 2);
    // 1. half a metre behind the goal line, inside the posts
    const f32 s = corner == 2 ? 1.0f : corner == 1 ? -1.0f : 0.0f;
    // An alias of the output, so the random offsets added below also end up in trg_pos.
    f32* aim = kd->trg_pos;
    aim[0] = s * (P(13) / 100.0f - 0.6f);
    aim[1] = (P(4) + 50.0f) / 100.0f * s2;
    aim[2] = 0.5f;
    // Together with the 0.6 taken off above, corner 2 ends between 1.0 m inside and 0.2 m beyond
    // parameter 13. Corner 1 mirrors these ranges.
    if (corner == 2)
        aim[0] += _MatchRandomf(-0.4f, 0.8f);
    else if (corner == 1)
        aim[0] += _MatchRandomf(-0.8f, 0.4f);
    else
        aim[0] += _MatchRandomf(-0.5f, 0.5f);
    // 2.
    f32 v[3];
    // From the aim point itself there is no direction to normalise, so a fixed one towards the
    // attacked goal is used.
    if (klvCalLen2d(from, aim) <= 0.000001f) {
        v[0] = 0.0f, v[1] = 0.7f * s2, v[2] = 0.3f;
    } else {
        klvVecSub(v, aim, from);
        klvCalNormal(v);
        if (v[2] > 0.0f) {
            // The lift is replaced by 0.17 to 0.20 and the level part by the rest up to 1, so v is
            // no longer a unit vector. With 0.18 and a speed of 40 the ball gets 32.8 level and
            // 7.2 up, about 33.6 in all.
            v[2] = 0.18f + _MatchRandomf(-0.01f, 0.02f);
            const f32 a = klvCalAng2d(from, aim);
            v[0] = (1.0f - v[2]) * std::cos(a);
            v[1] = (1.0f - v[2]) * std::sin(a);
        } else {
            v[2] += _MatchRandomf(0.0f, 0.05f);
            klvCalNormal(v);
        }
    }
    // 3.
    f32 speed = 40.0f;
    // Reads the state in force before the shot, so this must run before the shot itself is
    // registered. After a through pass the level isn't consulted and the full 40 applies.
    if (match_info.mi_state != MI_STATE_ATTACKPASS) {
        const s32 lv = MP_getShootLevel(p);
        speed = lv == 0 ? 25.0f : lv == 1 ? 30.0f : 40.0f;
    }
    klvVecScMul(kd->vel, v, speed);
    // 4.
    if (chip) {
        // Only the level part depends on the shot level; the rise is fixed. The 32.8 of the
        // example above becomes 19.7.
        kd->vel[0] *= 0.6f;
        kd->vel[1] *= 0.6f;
        kd->vel[2] = 8.0f;
    }
    // 5.
    kd->spin = -4.0f;
}

// Writes the ball's point to out in one of three ways: the "ball" node of the body, a fixed 0.32 m
// ahead, or the contact point of the current animation. ball_node wins if reach is set too.
void get_kick_position(_PWORK* p, float* base, float dir, float* out, bool reach, bool ball_node) {
    const f32 bh = ball_height();
    if (ball_node) {
        static const float zero[3] = {0.0f, 0.0f, 0.0f};
        if (_PDISP* d = pw_get_pdisp(p))
            klvNodeCalPos(d, "ball", zero, out, dir);
        else
            klvVecCpy(out, p->pos);
        return;
    }
    if (reach) {
        out[0] = base[0] + 0.32f * std::cos(dir);
        out[1] = base[1] + 0.32f * std::sin(dir);
        out[2] = bh;
        return;
    }
    // The contact point of the animation: angle a off the facing, reach r, height h.
    float c[4];
    // Without contact data angle, reach and height are zero, which leaves a point one ball height
    // ahead of base.
    if (pw_get_nodepos(p, cur_anim(p), c) == 0) c[0] = 20.0f, c[1] = c[2] = c[3] = 0.0f;
    // With dir 0, contact angle 0, reach 0.5 and ball height 0.1 the point lies 0.6 ahead of base.
    out[0] = base[0] + c[2] * std::cos(dir + c[1]) + bh * std::cos(dir);
    out[1] = base[1] + c[2] * std::sin(dir + c[1]) + bh * std::sin(dir);
    out[2] = base[2] + c[3];
    // Changes the caller's array: a caller that passes p->pos gets the player's own z raised to
    // ball height. It follows the line that computes out[2], which still uses the old z.
    if (base[2] < bh) base[2] = bh;
}

// ---- user input ----

void calc_user_kick(_PWORK* p, float* dir_out, MI_STATE* kind_out) {
    // *kind_out is written on every path, *dir_out only when a kick was chosen. Button 0 is looked
    // at before button 1.
    const u8 t = p->team & 1;
    const _PWORK* ball = ball_pw();
    // 1.
    MI_STATE kind;
    if (MI_chkButton(0, p->user)) {
        // Button 0 becomes a through pass only if player and ball both pass the side 2 check. In
        // that case the ATTR26 area bit on either of them makes it a long pass instead.
        if (MI_chkSide(t, 2, p->pos[1], 0.0f) && MI_chkSide(t, 2, ball->pos[1], 0.0f))
            kind = ((p->area | ball->area) & PW_AREA_ATTR26) ? MI_STATE_LONGPASS : MI_STATE_ATTACKPASS;
        else
            kind = MI_STATE_PASS;
    } else if (MI_chkButton(1, p->user)) {
        kind = MI_STATE_LONGPASS;
    } else {
        *kind_out = MI_STATE_NONE;
        return;
    }
    // 2.
    f32 d;
    if (stick_dir(p, &d)) {
        // A through pass must point within 90 degrees of the attacking direction, and a centred
        // stick can't ask for one; both cases become a short pass.
        if (kind == MI_STATE_ATTACKPASS && std::fabs(klvCalDiffAng(kPi / 2.0f * dir_sign(t, 2), d)) > kPi / 2.0f)
            kind = MI_STATE_PASS;
    } else {
        d = p->dir;
        if (kind == MI_STATE_ATTACKPASS) kind = MI_STATE_PASS;
    }
    // 3.
    if (kind == MI_STATE_LONGPASS) {
        *dir_out = d;
    } else {
        // Passing ATTACKPASS on would make select_pass_trg use the 30 to 50 m range and take the
        // first player instead of the nearest.
        const MI_STATE search = kind == MI_STATE_ATTACKPASS ? MI_STATE_PASS : kind;
        const _PWORK* r = select_pass_trg(p, p->pos, d, search, true);
        *dir_out = r != nullptr ? ang_to(p->pos, r) : d;
        // The wider search windows can find someone far off the stick, so a through pass survives
        // only if the receiver is less than 45 degrees away from it.
        if (kind == MI_STATE_ATTACKPASS && std::fabs(klvCalDiffAng(d, *dir_out)) >= 0.7853982f) kind = MI_STATE_PASS;
    }
    // 4.
    *kind_out = kind;
}

// *chip_out is written only when the stick is deflected, so the caller has to set it to false
// beforehand. Both outputs stay untouched when the button isn't pressed.
bool calc_user_shoot(_PWORK* p, unsigned char* corner_out, bool* chip_out) {
    if (!MI_chkButton(2, p->user)) return false;
    *corner_out = 0;
    f32 d;
    if (stick_dir(p, &d)) {
        *corner_out = stick_corner(d);
        // The stick pulled back towards the own goal chips the ball.
        *chip_out = std::fabs(klvCalDiffAng(kPi / 2.0f * dir_sign(p->team, 3), d)) <= 1.2217306f;
    }
    return true;
}

// Same pattern as calc_user_shoot but without a chip: a centred stick means corner 0, and no press
// leaves the output alone.
bool calc_user_clear(_PWORK* p, unsigned char* corner_out) {
    if (!MI_chkButton(6, p->user)) return false;
    *corner_out = 0;
    f32 d;
    if (stick_dir(p, &d)) *corner_out = stick_corner(d);
    return true;
}
