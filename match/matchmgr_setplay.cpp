// Restarts, goals and fouls: the ball out of play, where the restart is taken, what a goal counts
// and what happens when two players in special time run into each other.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_net.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "match/action.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/broadcast.h"
#include "match/camera.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/stats.h"
#include "match/waza.h"
#include "platform/endian.h"

namespace {

// The value ball_kicker holds while nobody is recorded as having kicked the ball. It lies outside
// the player indexes 0 to 21, so it must be tested before get_pw is called with ball_kicker.
constexpr u8 NO_KICKER = 100;

// Match parameters are integers in hundredths: a stored 150 comes back as 1.5.
float P(int n) { return f32(MM_getParam(n)) / 100.0f; }

_PWORK* ball_pw() { return &pwk[1]; }

// Players are numbered team by team, eleven each, so team 1 with main_pl 4 is player 15. Masking
// the team keeps the lookup within the two rows.
_PWORK* main_player(u8 team) { return get_pw(u8((team & 1) * 11 + match_info.main_pl[team & 1])); }

bool signalled() {
    return colli::GoalNet_ChkGoal(0) || colli::GoalNet_ChkGoal(1) || colli::GoalNet_ChkLineOut(0) ||
           colli::GoalNet_ChkLineOut(1);
}

// Goal bookkeeping after the stoppage is requested: commentary and the goal display.
void show_goal(u8 scoring, u8 goals_before[2], u8 scorer) {
    BroadcastReq(12);
    // The count is emptied first, so a goal from ordinary play does not inherit the assists of the
    // goal before it.
    match_mgr.assist_num = 0;
    // A special-move shot: its other participants are the assists.
    if (match_info.mi_state == MI_STATE_WAZASHOOT)
        for (int i = 0; i < match_info.shoot_pw_num && match_mgr.assist_num < 3; i++)
            match_mgr.assist_pw[match_mgr.assist_num++] = match_info.shoot_pw[i];
    const u8 side0 = MM_getUiTm(0), side1 = MM_getUiTm(1);
    // An id of 0 stands for no name; an own goal keeps all three at 0, so neither a scorer nor
    // assists are passed on.
    int ids[3] = {0, 0, 0};
    if (!match_mgr.own_goal) {
        ids[0] = get_pw(scorer)->ply_id;
        // Up to three assists are recorded but only the first two reach the display; the third
        // stays in match_mgr alone.
        for (int i = 0; i < 2 && i < match_mgr.assist_num; i++)
            if (match_mgr.assist_pw[i] != nullptr) ids[1 + i] = match_mgr.assist_pw[i]->ply_id;
    }
    // The display takes the old score and the increment separately, each ordered by screen side
    // rather than by team. When team 0 scores at 2-1 and is side 0, the numbers are 2, 1 and 1, 0.
    // Passing the raised score here would count the goal twice.
    match_gui_goal_start(goals_before[side0], scoring == side0 ? 1 : 0, goals_before[side1], scoring == side1 ? 1 : 0,
                         ids[0], ids[1], ids[2]);
    MM_endPlayersTimes();
}

}  // namespace

// Judges the frame in a fixed order: touch line, then goal, then goal line. The collision side
// raises the signals, and this function turns them into at most one restart request and then
// clears them. The result r stays MM_STATE_INPLAY when nothing happened.
void setplay_check() {
    MATCH_MGR& m = match_mgr;
    if (m.state != MM_STATE_INPLAY) {
        // Signals raised while play is stopped are dropped, otherwise a leftover one would be
        // judged as soon as play resumes.
        colli::GoalNet_ClearGoal();
        return;
    }
    _PWORK* ball = ball_pw();
    // Unlike the other early exits, this one leaves the signals standing, so they can still be
    // judged once a kicker is recorded.
    if (ball->ball_kicker == NO_KICKER) return;
    // A technique of the ball holder off a material bounce is not a line-out.
    if (signalled() && bctrl_get_bound_material() != 0 && match_info.mi_state == MI_STATE_DRIBBLE &&
        main_player(match_info.off_tm)->act == 20)
        colli::GoalNet_ClearGoal();
    // A kicker index outside the 22 players names nobody: nothing can be judged.
    if (ball->ball_kicker >= 22) {
        colli::GoalNet_ClearGoal();
        return;
    }
    const _PWORK* t = get_pw(ball->ball_kicker);
    MM_STATE r = MM_STATE_INPLAY;
    // The team handed to MM_reqStateF. For a throw-in, corner or goal kick it is the side that did
    // not kick the ball last; for a goal it is the side that conceded, which is why the scoring
    // team is written as 1 - c further down.
    u8 c = 0;
    u8 scorer = 0;
    float pos[3];
    std::memcpy(pos, ball->pos, sizeof pos);
    // While the keeper state lasts, goal and goal-line signals are not judged, only cleared; the
    // touch line still counts.
    const bool keeper = match_info.mi_state == MI_STATE_KEEPER;
    // The whole ball has to be over the line: with a half-width of 34.0 and a radius of 0.11, the
    // centre must pass 34.11. Since this test comes first, a ball that is also signalled elsewhere
    // becomes a throw-in.
    if (std::fabs(ball->pos[0]) > P(3) + ball->radius) {
        r = MM_STATE_THROWIN;
        c = u8(1 - t->team);
        BroadcastReq(23);
    } else if ((colli::GoalNet_ChkGoal(0) || colli::GoalNet_ChkGoal(1)) && !keeper) {
        BallShadowSize(false);
        r = MM_STATE_GOAL;
        c = colli::GoalNet_ChkGoal(1) ? 1 : 0;
        scorer = ball->ball_kicker != NO_KICKER ? ball->ball_kicker : main_player(u8(1 - c))->ply_no;
        m.goal_player = scorer;
        // The goal's index is also the team that concedes. A signal in goal 1 with a last kicker
        // from team 1 gives c = 1 and an own goal, and the point still goes to team 0.
        m.own_goal = get_pw(scorer)->team == c ? 1 : 0;
        if (!m.own_goal) MP_addTPExp(2619, get_pw(scorer));
        StatsIncGoal(u8(1 - c));
        MI_iniGkStamina();
    } else if ((colli::GoalNet_ChkLineOut(0) || colli::GoalNet_ChkLineOut(1)) && !keeper) {
        c = u8(1 - t->team);
        const bool over1 = colli::GoalNet_ChkLineOut(1), over0 = colli::GoalNet_ChkLineOut(0);
        if ((over1 && c == 0) || (over0 && c == 1)) {
            r = MM_STATE_CORNERKICK;
            BroadcastReq(26);
        } else {
            r = MM_STATE_GOALKICK;
            BroadcastReq(29);
        }
    }
    colli::GoalNet_ClearGoal();
    if (r == MM_STATE_INPLAY) return;
    // Taken before the increment below, because show_goal needs the old score.
    u8 before[2] = {m.goal[0], m.goal[1]};
    float wait;
    if (r == MM_STATE_GOAL) {
        const u8 scoring = u8(1 - c);
        // The score stops at 99.
        if (m.goal[scoring] < 99) m.goal[scoring]++;
        Replay_SeRegist(96);
        wait = 180.0f;
        for (int i = 0; i < 22; i++) {
            _PWORK* p = get_pw(u8(i));
            if (p->team == scoring) {
                MI_addVelkorPoint(p, 5);
            } else {
                MI_addVelkorPoint(p, 6);
                MP_addLvExp(2630, p);
            }
        }
    } else {
        Replay_SeRegist(95);
        wait = 90.0f;
    }
    MM_reqStateF(r, c, pos, false, wait, false);
    if (r == MM_STATE_GOAL) show_goal(u8(1 - c), before, scorer);
}

// Turns the spot where play stopped into the spot where it restarts. out and pos must be different
// arrays, since out[2] is zeroed before pos[2] is read.
void make_setplay_pos(float out[3], MM_STATE s, u8 team, const float pos[3]) {
    static const float zero[3] = {0.0f, 0.0f, 0.0f};
    if (pos == nullptr) pos = zero;
    // Two signs for the team's two ends: the corner and the penalty use d2, the goal kick d3.
    const float d2 = match_info.dir_sign[team & 1][2], d3 = match_info.dir_sign[team & 1][3];
    out[2] = 0.0f;
    switch (s) {
    case MM_STATE_KICKOFF:
        out[0] = out[1] = 0.0f;
        break;
    case MM_STATE_CORNERKICK:
        // The side follows the sign of x, with 0 going to the positive side. With a half-width of
        // 34.0, a ball out at x = -20 is placed at -33.936.
        out[0] = pos[0] < 0.0f ? -(P(3) - 0.064f) : P(3) - 0.064f;
        out[1] = (P(4) - 0.064f) * d2;
        break;
    case MM_STATE_GOALKICK:
        out[0] = pos[0] < 0.0f ? -P(11) : P(11);
        out[1] = P(10) * d3;
        break;
    case MM_STATE_PENALTYKICK:
        out[0] = 0.0f;
        // fabs drops the parameter's own sign, so d2 alone decides the end.
        out[1] = std::fabs(P(274)) * d2;
        break;
    case MM_STATE_FREEKICK: {
        // Keeps the kick one unit inside every line: with P(4) at 52.5, a stop at y = 52.2 moves
        // to 51.5. std::clamp needs its lower bound not above the upper, so both parameters must
        // be at least 1.0 in size.
        const float wx = std::fabs(P(3)) - 1.0f, wy = std::fabs(P(4)) - 1.0f;
        out[0] = std::clamp(pos[0], -wx, wx);
        out[1] = std::clamp(pos[1], -wy, wy);
        out[2] = pos[2];
        break;
    }
    case MM_STATE_THROWIN: {
        // Only y is limited, 1.5 short of each goal line; x stays where the ball went out.
        const float wy = P(4) - 1.5f;
        out[0] = pos[0];
        out[1] = std::clamp(pos[1], -wy, wy);
        out[2] = pos[2];
        break;
    }
    default:
        out[0] = pos[0];
        out[1] = pos[1];
        out[2] = pos[2];
        break;
    }
}

void MM_reqFoul(u8 team, float* pos, bool foul) { MM_reqFoulF(team, pos, foul); }

// team is the side that gets the kick and must be 0 or 1, as the offence is booked on 1 - team.
// With foul false the stop is an offside, which is counted both as a foul and as an offside.
// Requests outside play are ignored, so a second one cannot follow once the state has changed.
void MM_reqFoulF(u8 team, float* pos, bool foul) {
    if (match_mgr.state != MM_STATE_INPLAY) return;
    MM_reqStateF(MM_STATE_FREEKICK, team, pos, false, 90.0f, foul);
    Replay_SeRegist(97);
    StatsIncFoul(u8(1 - team));
    if (!foul) {
        StatsIncOffside(u8(1 - team));
        BroadcastReq(38);
        match_gui_telop_phase_start(510);
    } else if (match_mgr.next_state == MM_STATE_FREEKICK) {
        BroadcastReq(32);
        match_gui_telop_phase_start(500);
    } else {
        BroadcastReq(35);
        match_gui_telop_phase_start(550);
    }
    match_gui_cutin_stop();
}

namespace {

// SP_SKIP players are left out of the pair test. Two SP_ACTIVE players can knock each other down,
// while a pair with an SP_KEEPER in it only loses its special times.
enum SpClass { SP_SKIP, SP_ACTIVE, SP_KEEPER };

struct SpPlayer {
    SpClass cls;
    // Zero also decides the outcome in sp_time_end_check: an active player without a range
    // prevails over one who has a range.
    float range;
    bool mash;
};

// Bits 0-1 of a move record's flag half-word (byte 134 of the 140-byte record).
bool waza_mash(s32 id) {
    // A missing table or an id outside it counts as a move without the flag.
    if (app_wk.waza_tbl2 == nullptr || id < 0 || id >= app_wk.waza_tbl2_num) return false;
    return (get_be16(app_wk.waza_tbl2 + 140 * id + 134) & 0x3) != 0;
}

// The first match wins: a running special time, then act_tm2, then the keeper test. The value 4
// means no special time. When both times run, the offensive one supplies the move. touch is only
// raised here, never lowered, so the caller has to start it at false.
SpPlayer sp_classify(const _PWORK* p, bool* touch) {
    if (p->off_sp_time != 4 || p->def_sp_time != 4) {
        const s32 id = MP_getWazaId(p->ply_no, p->off_sp_time == 4 ? 2 : 1, 0);
        return {SP_ACTIVE, WAZGetOutputRange(id), waza_mash(id)};
    }
    if (p->act_tm2 != 0.0f) {
        *touch = true;
        return {SP_ACTIVE, 0.0f, false};
    }
    if (p->field_pos == 0 && MI_chkSide(p->team, 3, p->pos[1], 0.0f) && (p->area & 0x20)) return {SP_KEEPER, 0.0f, false};
    return {SP_SKIP, 0.0f, false};
}

void sp_end(_PWORK* p) {
    MP_endOffSpTime(p, 2);
    MP_endDefSpTime(p, 2);
    MP_resetCorvPower(p);
}

// The angle runs from the midpoint m to the player, so two colliding players go in opposite
// directions. With touch set nobody falls and the player pays points instead, but the special
// times end either way.
void sp_fall(_PWORK* p, const float m[3], bool both, bool touch, bool attacker) {
    if (!touch) {
        // The fall starts its reaction afresh; a stumble takes its direction from act_tm, a
        // knock-down from act_w0, and the knock-down alone lies long.
        const float ang = klvCalAng2d(m, p->pos);
        if (both) {
            p->act_tm = act_fw(ang);
            ChangeAction(p, ACT_STUMBLE);
        } else {
            p->act_w0 = act_fw(ang);
            ChangeAction(p, ACT_DOWN);
            p->act_w4 = 1;
        }
        // An attacker who is dribbling as his team's main player loses the ball by falling, so the
        // match state goes to free.
        if (attacker && match_info.mi_state == MI_STATE_DRIBBLE && p->team_no == match_info.main_pl[p->team & 1])
            MI_setInformation(MI_STATE_FREE, p->team, p->team_no, 100, 100, true, false);
    } else {
        MI_useVelkorPoint(p, 3);
    }
    sp_end(p);
}

}  // namespace

// Tests each attacker against each defender. The attacker is classified once, before the inner
// loop, so he keeps that class and range for the whole row even after sp_end; a defender is
// classified anew for every attacker.
void sp_time_end_check() {
    const u8 at = match_info.off_tm & 1;
    bool touch = false;
    for (int i = 0; i < 11; i++) {
        _PWORK* a = get_pw(u8(at * 11 + i));
        const SpPlayer ca = sp_classify(a, &touch);
        if (ca.cls == SP_SKIP) continue;
        for (int j = 0; j < 11; j++) {
            _PWORK* b = get_pw(u8((1 - at) * 11 + j));
            const SpPlayer cb = sp_classify(b, &touch);
            if (cb.cls == SP_SKIP) continue;
            const float reach = ca.range + cb.range;
            // Squared values are compared, which avoids a root: ranges 2.0 and 1.5 give 3.5,
            // tested as 12.25. A distance exactly equal to the reach counts as contact.
            if (klvCalLen2dSQ(a->pos, b->pos) > reach * reach) continue;
            if (ca.cls != SP_ACTIVE || cb.cls != SP_ACTIVE) {
                sp_end(a);
                sp_end(b);
                continue;
            }
            const float m[3] = {(a->pos[0] + b->pos[0]) * 0.5f, (a->pos[1] + b->pos[1]) * 0.5f, 0.0f};
            if (!touch) {
                Replay_EffCreate("DEF_AREA_Break", 0.0f, m);
                float mp[3] = {m[0], m[1], m[2]};
                Replay_SeRegistPos(206, mp);
                CameraCrash();
                MP_setViberation(a, 1);
                MP_setViberation(b, 1);
            }
            // The outcome: 0 brings both down, 1 the defender b, 2 the attacker a. With any other
            // value nobody falls.
            int o;
            if (ca.mash && cb.mash) {
                o = waza_off_vs_def(a, MP_getWazaId(a->ply_no, a->off_sp_time == 4 ? 2 : 1, 0), b,
                                    MP_getWazaId(b->ply_no, b->off_sp_time == 4 ? 2 : 1, 0));
            } else if ((ca.mash && cb.range == 0.0f) || (cb.mash && ca.range == 0.0f)) {
                // A flagged move against a player without a range is left undecided: nobody falls
                // and no special time ends.
                continue;
            } else if (ca.range == 0.0f && cb.range == 0.0f) {
                o = 0;
            } else if (ca.range == 0.0f) {
                o = 1;
            } else if (cb.range == 0.0f) {
                o = 2;
            } else {
                o = waza_off_vs_def(a, MP_getWazaId(a->ply_no, a->off_sp_time == 4 ? 2 : 1, 0), b,
                                    MP_getWazaId(b->ply_no, b->off_sp_time == 4 ? 2 : 1, 0));
            }
            if (o == 0 || o == 2) sp_fall(a, m, o == 0, touch, true);
            if (o == 0 || o == 1) sp_fall(b, m, o == 0, touch, false);
        }
    }
}

// Returns true only when the form was given up in this call. No running form, an unknown kind and
// enough points all return false.
bool check_ctrance_release_own(_PWORK* p) {
    // 1.
    if (!MI_chkCorvTime(p)) return false;
    // 2. The cost word of the move about to start.
    QX_WAZA_DATA& w = match_mgr.waza;
    int k;
    switch (w.kind) {
    // The parameter index depends on the kind, and for kinds 0 and 3 on the level too: kind 0 at
    // level 2 reads 2649, kind 3 at level 1 reads 2654.
    case 0: k = 2647 + w.level; break;
    case 1: k = 2651; break;
    case 2: k = 2652; break;
    case 3:
        if (w.level >= 3) return false;
        k = 2653 + w.level;
        break;
    default: return false;
    }
    // 3. Too few points: the form is given up.
    if (MI_getVelkorPoint(p->ply_no) <= MM_getParam(k)) {
        ResetCorvalenPlayerDef(p);
        w.flags = u8(w.flags | 0x2);
        return true;
    }
    // 4. Enough: an ended form comes back.
    const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(p->ply_id, p->side);
    // The entry may not be found, in which case nothing is restored. Flag 0x2 is cleared only
    // together with the form's return, mirroring the branch above that sets it.
    if (d != nullptr && (d->flags & PLYDEF_CORV_OFF)) {
        SetCorvalenPlayerDef(p, -1);
        w.flags = u8(w.flags & ~0x2);
    }
    return false;
}
