// Reactions: the celebrations after a goal, the full-time pose, and what contacts do to a player
// (knocked down, stumbling, hit by a technique), with the judgement whether a knock-down was a foul.
// The three contact actions are offered every frame; each judges the opponents the player touched
// in this frame's collision pass.
#include "match/action.h"

#include <algorithm>
#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/endian.h"

namespace {

constexpr f32 kPi = 3.14159265f;
constexpr f32 kTurn = 0.4363323f;     // 25 degrees a frame
constexpr f32 kDeg30 = 0.5235988f;
constexpr f32 kDeg90 = kPi / 2.0f;
constexpr f32 kDeg135 = 2.3561945f;
constexpr f32 kNear = 0.000001f;
constexpr u8 kNobody = 100;

// The modulo keeps every index built from ply_no inside the per-player arrays of match_info, whose
// length is MI_PLAYERS.
u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
f32 frames() { return klvwk.frames_f; }
const MATCH_PLAYER_PARAM& param(const _PWORK* p) { return match_info.player_param[gidx(p)]; }

bool in_hero(const _PWORK* p) { return p->hero_time > 0.0f; }
bool first_frame(const _PWORK* p) { return (p->act_flag & ACT_FLAG_START) != 0; }
bool is_tech(s32 act) { return act >= ACT_TECH_SKILL && act <= ACT_TECH_LOVE; }

f32 wf(u32 w) { return act_wf(w); }
void setf(u32* w, f32 f) { *w = act_fw(f); }

// The long-lie byte of the down action: the first byte of act_w4 in memory.
u8& long_lie(_PWORK* p) { return reinterpret_cast<u8*>(&p->act_w4)[0]; }

bool anm_ended(_PWORK* p) { return act_anm_ended(p); }

void turn_to(_PWORK* p, f32 dir) { act_turn_to(p, dir, kTurn); }

void set_mvec(_PWORK* p, f32 v, f32 dir) { act_set_mvec(p, v, dir); }

void pose(_PWORK* p) { match_info.pose_flag[gidx(p)] = 1; }

// The direction from `from` to p, p's facing when the two stand on the same spot.
f32 push_dir(const _PWORK* p, const float* from) {
    // On the same spot the fallback equals p's facing, so from_behind then answers true and the
    // victim falls or stumbles forwards.
    return klvCalLen2d(from, p->pos) < kNear ? p->dir : klvCalAng2d(from, p->pos);
}

// `dir` lies within 90 degrees of the facing: the push came from behind.
bool from_behind(const _PWORK* p, f32 dir) { return std::fabs(klvCalDiffAng(p->dir, dir)) <= kDeg90; }

void hit_flash(const float* a, const float* b, f32 height) {
    const float at[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, height};
    Replay_EffCreate("EFF_Hit_Flash01", 0.0f, at);
}

// The attacking team's main player while he dribbles.
bool holds_ball(const _PWORK* p) {
    // The state test matters as much as the two player tests: outside MI_STATE_DRIBBLE nobody
    // counts as holder, so a contact then leaves the ball information alone.
    const u8 t = match_info.off_tm;
    return match_info.mi_state == MI_STATE_DRIBBLE && p->team == t && p->team_no == match_info.main_pl[t & 1];
}

// The holder loses the ball to q's team.
void lose_ball(const _PWORK* p, const _PWORK* q) {
    // The losing side's player is picked by distance from the ball (pwk[1]), not from the holder
    // who was hit. He is passed on together with q, whose team gets the free ball.
    const u8 mate = sel_near(pwk[1].pos, p->team, get_exclude(p->team, 1, 0, 0));
    MI_setInformation(MI_STATE_FREE, q->team, q->team_no, mate, q->team_no, true, false);
}

// Where a contact action stands this frame.
enum class Entry { Start, Frame, Candidate };
// Start means other code already put the player into this action, as knock_out does, so only the
// setup is left to run. Frame is an action under way. Everything else is a Candidate whose
// contacts get judged, including the same action with ACT_FLAG_START but without ACT_FLAG_CHANGED.
// CHANGED has to be tested first because knock_out sets both flags.
Entry entry_of(const _PWORK* p, s32 id) {
    if (p->act == id && (p->act_flag & ACT_FLAG_CHANGED)) return Entry::Start;
    if (p->act == id && !(p->act_flag & ACT_FLAG_START)) return Entry::Frame;
    return Entry::Candidate;
}

// The attacking keeper holding the ball is never touched.
bool keeper_with_ball(const _PWORK* p) {
    return match_info.mi_state == MI_STATE_KEEPER && p->team == match_info.off_tm && p->field_pos == 0;
}
bool may_catch(const _PWORK* p) { return (p->act_req & ACT_BIT(ACT_CATCH)) != 0; }

// The opponent match players touched in this frame's collision pass, in the order touched.
template <class F>
bool each_touched(_PWORK* p, F&& f) {
    // The callback returns true to accept a contact, which ends the scan; on false the next
    // touched opponent is tried. So at most one opponent is accepted per call, the earliest
    // touched one that qualifies.
    const int n = std::clamp<int>(p->touch_num, 0, 8);
    for (int i = 0; i < n; i++) {
        const int slot = p->touch[i];
        // Slots 2 to 23 are the match players; slot 1 is the ball's own record and must not be
        // judged as an opponent.
        if (slot < 2 || slot > 23) continue;
        _PWORK* q = &pwk[slot];
        if (q == p || q->team == p->team) continue;
        if (f(q)) return true;
    }
    return false;
}

// Word 4 of the player's formation-position record.
s32 pos_group(const _PWORK* p) {
    // Without a table or with an index outside it the group is 0, which can never equal the 1001
    // that stumble_by looks for.
    if (app_wk.pos_tbl == nullptr || p->field_pos < 0 || p->field_pos >= app_wk.pos_num) return 0;
    return s32(get_be32(app_wk.pos_tbl + 28 * p->field_pos + 16));
}

// The action a move knocks its victim into (word 9 of the move-kind record); 0 when none.
s32 move_action(s32 move) {
    // Records are 100 bytes of big-endian data, so move 3 is read at byte 336. Index 0 is refused
    // along with the out-of-range ones, and knock_out takes the resulting 0 as no reaction.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return 0;
    return s32(get_be32(app_wk.waza_tbl + 100 * move + 36));
}
// The first value of the move's definition.
s32 move_first(s32 move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * move));
}

// ---- act_down ----

// A touched opponent who knocks p down; sets the fall direction and reports a foul.
bool down_by(_PWORK* p, _PWORK* q, bool* foul) {
    bool hero = false;
    // With slow_flag clear, hero time decides first: a hero p is immune to a non-hero q, and a
    // hero q fells a non-hero p by touch alone. If both or neither are heroes, q must be sliding,
    // and a p in ACT_DRB_JUMP escapes even that. With slow_flag set, this whole block is skipped
    // and only the slide counts.
    if (q->slow_flag == 0) {
        const bool ph = in_hero(p), qh = in_hero(q);
        if (ph && !qh) return false;
        hero = !ph && qh;
        if (hero) MP_addLvExp(2639, p);
        else if (p->act == ACT_DRB_JUMP) return false;
    }
    if (!hero) {
        if (q->act != ACT_SLIDING) return false;
        hit_flash(p->pos, q->pos, 0.0f);
        MI_addVelkorPoint(p, 8);
    }
    // act_w0 carries the fall direction into down_start and down_frame, so it has to be set before
    // either of them runs.
    setf(&p->act_w0, push_dir(p, q->pos));
    // A contact never carries over the long lie of an earlier fall.
    long_lie(p) = 0;
    if (holds_ball(p)) {
        p->act = ACT_DOWN;
        lose_ball(p, q);
    }
    // A hero q and a set slow_flag are both ruled out here, so only a slide can become a foul.
    // chk_foul stands last because it draws a random number, which should happen only when the
    // other conditions hold.
    if (klvCalLen2d(p->pos, q->pos) >= kNear && !in_hero(q) && q->slow_flag == 0 && chk_foul(q, p)) {
        *foul = true;
        MI_addVelkorPoint(p, 12);
        MI_addVelkorPoint(q, 11);
    }
    return true;
}

// A defender struck by a flying special shot.
bool down_by_shot(_PWORK* p) {
    if (p->team == match_info.off_tm || !(p->area & PW_AREA_BALLHIT)) return false;
    if (match_info.mi_state != MI_STATE_WAZASHOOT || match_mgr.waza_after != 0) return false;
    const float* ball = pwk[1].pos;
    hit_flash(p->pos, ball, 0.0f);
    f32 dir = push_dir(p, ball);
    float v[3] = {0.0f, 0.0f, 0.0f};
    // The victim normally falls away from the ball, but a ball moving more than 30 degrees off
    // that line takes him along its own path. With a push of 0 degrees, a ball moving at 40 makes
    // him fall at 40, while one moving at 20 leaves the fall at 0. A ball without horizontal
    // motion has no direction to offer, so the push stands.
    if (bctrl_get_move_vec(v) && (v[0] != 0.0f || v[1] != 0.0f)) {
        const f32 motion = std::atan2(v[1], v[0]);
        if (std::fabs(klvCalDiffAng(dir, motion)) > kDeg30) dir = motion;
    }
    setf(&p->act_w0, dir);
    p->act_w4 = 0;
    return true;
}

// Expects the fall direction in act_w0. The side it derives goes into act_w1 and selects the
// animations of every later phase, so act_w1 must not change during the fall.
void down_start(_PWORK* p, bool foul) {
    p->act_w1 = from_behind(p, wf(p->act_w0)) ? 1 : 0;
    setf(&p->act_w3, 0.01f);
    set_animation(p, p->act_w1 ? 48 : 47, false, 128, false);
    p->act = ACT_DOWN;
    p->act_w2 = 0;
    MP_playVoice(p, 14, nullptr);
    pose(p);
    MP_setViberation(p, 0);
    if (foul) {
        MM_reqFoul(p->team, p->pos, true);
        MP_addLvExp(2640, p);
    }
}

// act_w2 steps through five phases: fall (0), a 10-frame wait (1), a second animation (2), the lie
// (3) and getting up (4). Phases 1 and 3 end by the countdown in act_tm, the others when their
// animation ends. The result is 1 until the last animation is over, then 0.
int down_frame(_PWORK* p, bool* hh) {
    const bool behind = p->act_w1 != 0;
    // The phase this frame began in decides the slide and the lift.
    const u32 phase = p->act_w2;
    switch (phase) {
    case 0:
        if (anm_ended(p)) {
            set_animation(p, behind ? 46 : 43, false, 128, false);
            p->act_w2 = 1;
            setf(&p->act_tm, 10.0f);
        }
        break;
    case 1:
        setf(&p->act_tm, wf(p->act_tm) - frames());
        if (wf(p->act_tm) <= 0.0f) {
            set_animation(p, behind ? 45 : 44, false, 128, false);
            p->act_w2 = 2;
        }
        break;
    case 2:
        if (anm_ended(p)) {
            set_animation(p, behind ? 42 : 39, false, 128, false);
            p->act_w2 = 3;
            // The lie lasts 16 frames unless the long-lie byte is set, in which case parameter
            // 2098 gives its length.
            setf(&p->act_tm, long_lie(p) ? f32(MM_getParam(2098)) : 16.0f);
        }
        break;
    case 3:
        setf(&p->act_tm, wf(p->act_tm) - frames());
        if (wf(p->act_tm) <= 0.0f) {
            set_animation(p, behind ? 41 : 40, false, 128, false);
            p->act_w2 = 4;
        }
        break;
    default:
        if (anm_ended(p)) return 0;
        break;
    }
    // He slides along the push until the lie begins. Hit from behind he turns to face the way he
    // slides; hit from the front he turns the opposite way and so keeps facing what hit him.
    if (phase <= 2) {
        const f32 dir = wf(p->act_w0);
        set_mvec(p, frames() * param(p).spd_down, dir);
        turn_to(p, behind ? dir : klvCalRegularAng(dir + kPi));
    }
    // The lift shrinks by 0.005 a frame from the 0.01 set in down_start. At one frame per call he
    // rises 0.01, then 0.005, and then the value is 0 and the lift stops. hh is raised only on
    // calls that wrote mvec[2].
    if (phase <= 1 && wf(p->act_w3) > 0.0f) {
        p->mvec[2] = wf(p->act_w3) * frames();
        setf(&p->act_w3, wf(p->act_w3) - 0.005f * frames());
        *hh = true;
    }
    return 1;
}

// ---- act_stumble ----

enum class Hit { None, Stumble, KnockOut };

// The tests run from strongest to weakest and the first that applies decides: slow_flag or a
// requested catch or punch, then hero time, then a running act_tm2, and last a plain charge. Equal
// standing, where both or neither have hero time or act_tm2, falls through to the next test.
// KnockOut is only a proposal, since knock_out can still refuse it.
Hit stumble_by(_PWORK* p, _PWORK* q) {
    if (q->slow_flag != 0) return Hit::Stumble;
    if (q->act_req & (ACT_BIT(ACT_CATCH) | ACT_BIT(ACT_PUNCH))) return Hit::Stumble;
    const bool ph = in_hero(p), qh = in_hero(q);
    if (ph && !qh) return Hit::None;
    if (!ph && qh) {
        MP_addLvExp(2639, p);
        return Hit::Stumble;
    }
    const bool pa = p->act_tm2 != 0.0f, qa = q->act_tm2 != 0.0f;
    if (pa && !qa) return Hit::None;
    if (!pa && qa) return Hit::KnockOut;
    if (q->act != ACT_CHARGE) return Hit::None;
    hit_flash(p->pos, q->pos, 0.35f);
    MI_addVelkorPoint(p, 8);
    MP_addLvExp(2632, q);
    // A charger of group 1001 also gains MP_addKizunaExp with each teammate of the same group,
    // himself excluded.
    if (pos_group(q) == 1001) {
        for (int i = 0; i < 11; i++) {
            _PWORK* m = get_pw(q->team, u8(i));
            if (m != nullptr && m != q && pos_group(m) == 1001) MP_addKizunaExp(2606, q, m);
        }
    }
    return Hit::Stumble;
}

// q's offense move throws p into the move's own reaction at once; false when p is in it already.
bool knock_out(_PWORK* p, _PWORK* q) {
    const s32 w = MP_getWazaId(q->ply_no, 1, 0);
    const s32 a = move_action(w);
    // A move without a valid reaction in its record knocks nobody out.
    if (a <= ACT_NONE || a > ACT_AS_POSE_C) return false;
    // Refusing here keeps a contact that lasts several frames from restarting the reaction on each
    // of them.
    if (p->act == a) return false;
    setf(&p->act_w0, push_dir(p, q->pos));
    setf(&p->act_tm, f32(MM_getParam(2122)));
    p->act_w2 = u32(move_first(w));
    p->act = a;
    // CHANGED makes entry_of answer Start for the contact actions, so the reaction is set up
    // instead of being judged as a new contact. START is what first_frame looks at.
    p->act_flag |= ACT_FLAG_START | ACT_FLAG_CHANGED;
    if (a == ACT_DOWN) long_lie(p) = 0;
    TakeAction(p);
    return true;
}

// A technique carrying the ball off the floor: the player stumbles back and the ball rolls on.
bool stumble_off_floor(_PWORK* p) {
    if (!is_tech(p->act) || p->cam_flag == 0 || !(p->area & PW_AREA_NOFLOOR)) return false;
    // act_tm holds the stumble direction. Pointing it straight behind him makes stumble_start
    // choose the frontal version, so he staggers backwards while still facing the way he was
    // going.
    setf(&p->act_tm, klvCalRegularAng(p->dir + kPi));
    MI_setInformation(MI_STATE_FREE, p->team, p->team_no, kNobody, kNobody, true, false);
    float from[3];
    klvVecCpy(from, pwk[1].pos);
    // Caps the height the ball is released from at 0.2 below parameter 20 taken in hundredths: a
    // parameter of 220 would give 2.0.
    from[2] = std::min(from[2], f32(MM_getParam(20) - 20) / 100.0f);
    const float vel[3] = {2.0f * std::cos(p->dir), 2.0f * std::sin(p->dir), 0.05f};
    BallSetShoot(from, vel, 0.0f, kNobody, false, false, BALL_TAIL_01);
    return true;
}

// Reads the push direction from act_tm and leaves in act_w0 the number of frames stumble_frame
// keeps pushing: 32 from behind, 48 from the front.
void stumble_start(_PWORK* p) {
    if (from_behind(p, wf(p->act_tm))) {
        p->act_w1 = 1;
        setf(&p->act_w0, 32.0f);
        set_animation(p, 37, false, 128, false);
    } else {
        p->act_w1 = 0;
        setf(&p->act_w0, 48.0f);
        set_animation(p, 38, false, 128, false);
    }
    p->act = ACT_STUMBLE;
    MP_playVoice(p, 14, nullptr);
    pose(p);
}

int stumble_frame(_PWORK* p) {
    if (p->user < 8) MI_clearButton(3, p->user);
    // The animation alone ends the stumble. The countdown in act_w0 only limits the push, so he
    // may stand still for the rest of the animation.
    if (anm_ended(p)) return 0;
    if (wf(p->act_w0) > 0.0f) {
        const f32 dir = wf(p->act_tm);
        set_mvec(p, 1.2f * frames() * param(p).spd_stumble, dir);
        turn_to(p, p->act_w1 ? dir : klvCalRegularAng(dir + kPi));
        setf(&p->act_w0, wf(p->act_w0) - frames());
    }
    return 1;
}

// ---- act_damage_tech ----

void damage_start(_PWORK* p) {
    static constexpr int anim[] = {86, 87, 88};
    // Here act_tm is a plain integer from damaged_by, not a float as in the other reactions. The
    // cap keeps the index inside the table whatever value the word holds when the action is
    // started from elsewhere.
    set_animation(p, anim[std::min<u32>(p->act_tm, 2)], false, 128, false);
    p->act = ACT_DAMAGE_TECH;
    MP_playVoice(p, 14, nullptr);
    pose(p);
}

bool damaged_by(_PWORK* p, _PWORK* q) {
    if (in_hero(p) && !in_hero(q)) return false;
    if (!is_tech(q->act) || q->dmg_flag == 0) return false;
    hit_flash(p->pos, q->pos, 0.0f);
    const f32 dir = push_dir(p, q->pos);
    setf(&p->act_w0, dir);
    p->act_w1 = from_behind(p, dir) ? 1 : 0;
    // The technique picks the animation that damage_start plays: ACT_TECH_ROLL gives 1 and so
    // animation 87, ACT_TECH_WARP gives 2 and 88, and any technique not listed gives 0 and 86.
    switch (q->act) {
    case ACT_TECH_ROLL:
    case ACT_TECH_SUMO:
    case ACT_TECH_HEAT: p->act_tm = 1; break;
    case ACT_TECH_JUMP:
    case ACT_TECH_WARP: p->act_tm = 2; break;
    default: p->act_tm = 0; break;
    }
    if (holds_ball(p)) lose_ball(p, q);
    MI_addVelkorPoint(p, 16);
    MI_addVelkorPoint(q, 18);
    return true;
}

// ---- the poses ----

// Players whose dismay after a goal takes the second set.
constexpr s16 kSadSecond[] = {4,   5,   10,  11,  17,  18,  21,  22,  34,  35,  36,  37,  73,
                              82,  87,  88,  92,  95,  96,  129, 130, 134, 139, 141, 149, 152,
                              153, 155, 160, 161, 166, 176, 178, 179, 189, 191, 193, 312, 336};

bool sad_second(s16 ply_id) { return std::find(std::begin(kSadSecond), std::end(kSadSecond), ply_id) != std::end(kSadSecond); }

}  // namespace

// Runs for the centre spot, aiming afresh on every call, and never returns 0, so the celebration
// lasts until something else replaces the action. act_w0 remembers the drawn animation so that the
// same one is repeated.
int act_goal_glad(_PWORK* p) {
    // 1.
    if (first_frame(p)) {
        if (_MatchRandomi(0, 1) != 0) {
            set_animation(p, 80, true, 128, false);
            p->act_w0 = 0;
        } else {
            set_animation(p, 36, true, 128, false);
            p->act_w0 = 1;
        }
        p->act = ACT_GOAL_GLAD;
        pose(p);
    }
    // 2.
    const float spot[3] = {0.0f, 0.0f, 0.0f};
    const f32 to = klvCalAng2d(p->pos, spot);
    turn_to(p, to);
    set_mvec(p, frames() * param(p).spd_normal, to);
    if (anm_ended(p)) set_animation(p, p->act_w0 == 0 ? 80 : 36, true, 128, false);
    return 1;
}

int act_goal_sad(_PWORK* p) {
    // 1.
    if (first_frame(p)) {
        // The team number spreads the players over four sets. A listed player with team number 4
        // moves from set 0 to set 1: he starts with animation 112, stores 3 in act_w0 and later
        // loops 81. Unlisted, he would start with 113 and loop 82.
        u32 k = p->team_no % 4;
        if (k == 0 && sad_second(p->ply_id)) k = 1;
        static constexpr int start[] = {113, 112, 114, 115};
        set_animation(p, start[k], false, 128, false);
        p->act_w0 = k + 2;
        p->act = ACT_GOAL_SAD;
        pose(p);
    }
    // 2.
    if (anm_ended(p)) {
        static constexpr int loop[] = {82, 81, 110, 111};
        set_animation(p, loop[std::clamp<u32>(p->act_w0, 2, 5) - 2], true, 128, false);
    }
    return 1;
}

int act_timeup(_PWORK* p) {
    // Everything is decided on the first frame; later calls only keep the pose going.
    if (!first_frame(p)) return 1;
    const u8 own = *MM_getGoal(p->team, false), opp = *MM_getGoal(u8(1 - p->team), false);
    const PLAYER_DEF* d = GetPLYIDToPlayerEntry(p->ply_id, p->side);
    const s32 m = d != nullptr ? s32(d->motion_kind) : 0;
    struct Pose {
        int base, choices;
    };
    // Rows won, lost, drawn; columns motion kind 0, 1, other.
    static constexpr Pose poses[3][3] = {{{145, 3}, {137, 3}, {130, 2}},
                                         {{142, 3}, {134, 3}, {128, 2}},
                                         {{140, 2}, {132, 2}, {126, 2}}};
    const Pose& ps = poses[own > opp ? 0 : own < opp ? 1 : 2][m == 0 ? 0 : m == 1 ? 1 : 2];
    // Body type 3 uses a parallel block 22 numbers higher. A beaten player of motion kind 1 with
    // that body gets 134 + 22 = 156 plus a draw of 0 to 2, so 156 to 158. Without a player
    // definition he counts as motion kind 0 with no shift.
    int anim = ps.base + (d != nullptr && s32(d->body_type) == 3 ? 22 : 0);
    anim += _MatchRandomi(0, ps.choices - 1);
    set_animation(p, anim, false, 128, false);
    // The old action has to be checked before the next line overwrites it, or a ball attached
    // during a catch would stay attached through the pose.
    if (p->act == ACT_CATCH || p->act == ACT_CATCH_MOVE || p->act == ACT_CATCH_KICK) bctrl_detach_node();
    p->act = ACT_TIMEUP;
    pose(p);
    return 1;
}

int act_down(_PWORK* p, bool* height_handled) {
    switch (entry_of(p, ACT_DOWN)) {
    case Entry::Start: down_start(p, false); return 1;
    case Entry::Frame: return down_frame(p, height_handled);
    case Entry::Candidate: break;
    }
    if (keeper_with_ball(p)) return 0;
    bool foul = false;
    bool down = false;
    if (!may_catch(p)) down = each_touched(p, [&](_PWORK* q) { return down_by(p, q, &foul); });
    // A requested catch shields the player from touches only; a flying special shot can still fell
    // him.
    if (!down) down = down_by_shot(p);
    if (!down) return 0;
    down_start(p, foul);
    return 1;
}

int act_stumble(_PWORK* p) {
    switch (entry_of(p, ACT_STUMBLE)) {
    case Entry::Start: stumble_start(p); return 1;
    case Entry::Frame: return stumble_frame(p);
    case Entry::Candidate: break;
    }
    if (keeper_with_ball(p) || may_catch(p)) return 0;
    // The touched opponents are judged even when this already succeeded, so a contact in the same
    // frame can replace the direction or turn the stumble into a knock-out.
    bool hit = stumble_off_floor(p);
    bool knocked_out = false;
    const bool by_contact = each_touched(p, [&](_PWORK* q) {
        switch (stumble_by(p, q)) {
        case Hit::None: return false;
        case Hit::KnockOut:
            // A refused knock-out counts as no hit, and the scan goes on to the next opponent.
            if (!knock_out(p, q)) return false;
            knocked_out = true;
            return true;
        case Hit::Stumble: break;
        }
        setf(&p->act_tm, push_dir(p, q->pos));
        if (holds_ball(p)) {
            lose_ball(p, q);
            match_info.ctrl_timer2 = 18.0f;
        }
        return true;
    });
    // knock_out has already put p into another action, and stumble_start would overwrite it.
    if (knocked_out) return 1;
    hit = hit || by_contact;
    if (!hit) return 0;
    stumble_start(p);
    return 1;
}

int act_damage_tech(_PWORK* p) {
    switch (entry_of(p, ACT_DAMAGE_TECH)) {
    case Entry::Start: damage_start(p); return 1;
    case Entry::Frame:
        // He stays on the spot for the whole animation; only the horizontal movement is cleared.
        p->mvec[0] = p->mvec[1] = 0.0f;
        return anm_ended(p) ? 0 : 1;
    case Entry::Candidate: break;
    }
    if (keeper_with_ball(p) || may_catch(p)) return 0;
    if (!each_touched(p, [&](_PWORK* q) { return damaged_by(p, q); })) return 0;
    damage_start(p);
    return 1;
}

bool chk_foul(_PWORK* tackler, _PWORK* victim) {
    // 1.
    if (!(match_setting.rule_flags & MS_RULE_FOUL)) return false;
    // 2.
    const s32 r = param(tackler).param[6];
    // The angle is 0 when the tackler is straight ahead of the victim and 180 degrees when he is
    // straight behind.
    const f32 d = std::fabs(klvCalDiffAng(victim->dir, klvCalAng2d(victim->pos, tackler->pos)));
    const s32 n = _MatchRandomi(0, 99);
    // 3. From the front there is nothing to judge (the draw is still made).
    if (d < kDeg90) return false;
    // With r = 40, a tackle from 135 degrees or more gives 55, a foul on 56 of the 100 possible
    // draws. From the side it gives 27, a foul on 28 of them.
    const s32 v = d >= kDeg135 ? r + 15 : r / 2 + 7;
    // 4.
    return v >= n;
}
