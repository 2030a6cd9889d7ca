// Controlled players: the look-ups of match players, control handed over on ball events and by the
// switch button, the periodic main defender, speech bubbles and the collision priority.
#include <cmath>

#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/ainpc.h"
#include "match/input.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "wifi/wifi.h"

// Decides which user controls which player. The ball-event functions and the switch button each
// find a user and a player through the look-ups, then hand over through MP_changeUserPw;
// chg_main_def instead names a new main defender through MI_setMainPl. Choices by distance build a
// bit mask of team numbers to leave out and pass it to sel_near. The timers that calc_order runs
// down are the ones disp_excla reads to show bubbles, and set_colli_pri ranks players for
// collisions from the same match_info.
u8 MI_dirSwitch = 0;

namespace {

// Team numbers run from 0 to 10, so 100 can never be mistaken for a player.
constexpr u8 NOBODY = 100;
constexpr int ACT_CHARGE = 9, ACT_SLIDING = 10, ACT_CATCH = 11, ACT_CATCH_MOVE = 12, ACT_CATCH_KICK = 13, ACT_PUNCH = 14,
              ACT_DOWN = 15;

// Squared distance over the first two coordinates; the third is ignored. Limits compared with it
// must be squared too, so 100.0 stands for a distance of 10.
f32 len2(const float* a, const float* b) {
    const f32 dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// Bits of the team numbers that the team's users other than `except` control.
u32 other_users_players(u8 team, s32 except) {
    u32 bits = 0;
    for (int i = 0; i < 11; i++) {
        const _PWORK* p = get_pw(team, u8(i));
        // A user number of 8 or more means that no user controls the player. The player of
        // `except` is not in the mask, so callers add his bit themselves.
        if (p != nullptr && p->user < 8 && p->user != except) bits |= 1u << i;
    }
    return bits;
}

// The n-th set bit of a mask, counted from the lowest.
s32 nth_bit(u32 mask, s32 n) {
    for (int u = 0; u < 32; u++)
        if ((mask >> u) & 1) {
            // For mask 0b10100 and n = 1, bit 2 only lowers n to 0 and bit 4 is returned.
            if (n-- == 0) return u;
        }
    return -1;
}

// One user of a candidate mask: none, the only one, or one drawn.
s32 pick_user(u32 mask) {
    int count = 0;
    // m & (m - 1) drops the lowest set bit, so the loop runs once per candidate.
    for (u32 m = mask; m != 0; m &= m - 1) count++;
    if (count == 0) return -1;
    // A single candidate is returned without a draw, so no match random number is used up for it.
    if (count == 1) return nth_bit(mask, 0);
    return nth_bit(mask, _MatchRandomi(0, count - 1, "matchinfo", __LINE__));
}

// The point the switch and the main defender aim at: the ball moved 3.0 toward the team's own goal.
void aim_point(u8 team, float out[3]) {
    const _PWORK* ball = &pwk[1];
    out[0] = ball->pos[0];
    out[1] = ball->pos[1];
    out[2] = ball->pos[2];
    // The parameter is in hundredths. Its sign is removed so that dir_sign alone decides which end
    // of the pitch is meant.
    const f32 gy = std::fabs(f32(MM_getParam(4)) / 100.0f) * match_info.dir_sign[team & 1][3];
    const f32 dx = 0.0f - out[0], dy = gy - out[1], dz = 0.0f - out[2];
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // With the ball on the goal point there is no direction to move in; the ball's own position is
    // returned and the division by zero is avoided.
    if (d <= 0.000001f) return;
    out[0] += dx / d * 3.0f;
    out[1] += dy / d * 3.0f;
    out[2] += dz / d * 3.0f;
}

}  // namespace

// ---- Look-ups ----

_PWORK* get_pw(u8 team, u8 team_no) {
    // Players start at pwk[2], since pwk[1] is the ball. The result is null when nobody has that
    // team and number, so callers have to test it.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = &pwk[i + 2];  // get_pw(i)
        if (p->team == team && p->team_no == team_no) return p;
    }
    return nullptr;
}

// Fills the whole row in one pass instead of one search per number. Numbers without a player stay
// null, and of two players with the same number the first is kept, as in get_pw.
void get_team_pw(u8 team, _PWORK* out[11]) {
    for (int n = 0; n < 11; n++) out[n] = nullptr;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = &pwk[i + 2];  // get_pw(i)
        if (p->team == team && p->team_no < 11 && out[p->team_no] == nullptr) out[p->team_no] = p;
    }
}

_PWORK* get_user_pw(u8 user) {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (p->user == user) return p;
    }
    return nullptr;
}

_PWORK* get_gk_pw(u8 team) {
    _PWORK* row[11];
    get_team_pw(team, row);
    for (int i = 0; i < 11; i++) {
        _PWORK* p = row[i];
        // Field position 0 marks the keeper; if several players had it, the lowest team number
        // would win.
        if (p != nullptr && p->field_pos == 0) return p;
    }
    return nullptr;
}

u32 get_exclude(u8 team, u32 keeper, u32, u32) {
    if (keeper == 0) return 0;
    const _PWORK* k = get_gk_pw(team);
    // The result is a mask with the keeper's bit, or 0 when there is no keeper, so callers can OR
    // further players into it.
    return k != nullptr && k->team_no < 32 ? 1u << k->team_no : 0;
}

u8 sel_near(const float* pos, u8 team, u32 exclude) {
    // With every player excluded the exclusions are ignored rather than naming nobody.
    if ((exclude & 0x7ff) == 0x7ff) exclude = 0;
    u8 best = 0;
    f32 bd = 0.0f;
    bool found = false;
    _PWORK* row[11];
    get_team_pw(team, row);
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = row[i];
        if (p == nullptr) continue;
        const f32 d = len2(p->pos, pos);
        // The <= lets a later player replace an equally near one, so a tie goes to the higher team
        // number. The result is a team number, and it is 0 when no player was found at all.
        if (!found || d <= bd) {
            best = u8(i);
            bd = d;
            found = true;
        }
    }
    return best;
}

u8 sel_near(const float* pos, u8 n, const u8* team_nos, const float (*points)[3], u32 exclude) {
    bool any = false;
    for (int k = 0; k < n; k++) any = any || !(exclude & (1u << team_nos[k]));
    // As in the other overload, a mask that rules out every listed player is dropped, so a listed
    // number is still returned.
    if (!any) exclude = 0;
    u8 best = n > 0 ? team_nos[0] : 0;
    f32 bd = 0.0f;
    bool found = false;
    for (int k = 0; k < n; k++) {
        if (exclude & (1u << team_nos[k])) continue;
        const f32 d = len2(points[k], pos);
        // The list may be in any order, so the tie rule of the other overload, higher number
        // first, has to be spelled out here.
        if (!found || d < bd || (d == bd && team_nos[k] > best)) {
            best = team_nos[k];
            bd = d;
            found = true;
        }
    }
    return best;
}

bool TeamInPLYID(s8 team, s32 ply_id, bool same) {
    for (int i = 0; i < 11; i++) {
        const _PWORK* p = get_pw(u8(team), u8(i));
        if (p == nullptr) continue;
        // With `same` set, ChkPlyIDIsSame decides whether two ids match; otherwise they must be
        // equal.
        if (same ? ChkPlyIDIsSame(p->ply_id, ply_id, 0) != 0 : p->ply_id == ply_id) return true;
    }
    return false;
}

// Positive when the team leads. Both scores are read by real team number, without the side swap of
// MM_getUiTm.
s32 GoalDiff(s8 team) { return s32(*MM_getGoal(u8(team), false)) - s32(*MM_getGoal(u8(1 - team), false)); }

// ---- Hand-over on ball events ----

s32 select_main_user_offense(u8 team, u8 old_main, u8 player) {
    const u32 users = match_info.user_bit[team & 1];
    const _PWORK* om = get_pw(team, old_main);
    const _PWORK* pl = player != NOBODY ? get_pw(team, player) : nullptr;
    const u32 om_bit = om != nullptr && om->user < 8 ? 1u << om->user : 0;
    const u32 pl_bit = pl != nullptr && pl->user < 8 ? 1u << pl->user : 0;
    // Prefers a user who holds neither the old main player nor `player`, then relaxes step by
    // step. With users 0, 1 and 2, where 0 holds the old main and 1 holds `player`, user 2 is
    // chosen; with only users 0 and 1 the first mask is empty and the second leaves user 0.
    u32 cand = users & ~om_bit & ~pl_bit;
    if (cand == 0) cand = users & ~pl_bit;
    if (cand == 0) cand = users & ~om_bit;
    if (cand == 0) cand = users;
    return pick_user(cand);
}

void user_pw_change_offense(const MI_CHANGE& c, u8 player, bool end_mode) {
    if (c.team > 1 || c.main_new == NOBODY) return;
    // An event that changed neither the state, the attacking team nor the main player moves no
    // control.
    if (c.state_old == c.state_new && c.off_old == c.off_new && c.main_old == c.main_new) return;
    _PWORK* main = get_pw(c.team, c.main_new);
    if (main == nullptr) return;
    // 1.
    if (main->user >= 8) {
        const s32 u = select_main_user_offense(c.team, c.main_old, player);
        // u is -1 when the team has no users, and the new main player then stays without one.
        if (u >= 0) MP_changeUserPw(u8(u), get_user_pw(u8(u)), main, true, true, end_mode);
    }
    // 2. A user's keeper who passed on takes the mate nearest the new main player.
    _PWORK* old = get_pw(c.team, c.main_old);
    // old->user is read after step 1, so this test sees any control which that step has already
    // moved.
    if (old == nullptr || old == main || old->field_pos != 0 || old->user >= 8) return;
    u32 ex = get_exclude(c.team, 1, 1, 1) | (1u << old->team_no) | other_users_players(c.team, old->user);
    const u8 to = sel_near(main->pos, c.team, ex);
    // sel_near drops the mask when it covers the whole team and may then name the old player
    // himself, hence the test against old.
    if (_PWORK* t = get_pw(c.team, to); t != nullptr && t != old)
        MP_changeUserPw(old->user, old, t, true, true, end_mode);
}

s32 select_main_user_defense(u8 team, u8) {
    u32 cand = 0;
    const u32 users = match_info.user_bit[team & 1];
    for (int u = 0; u < MI_USERS; u++) {
        if (!((users >> u) & 1)) continue;
        // Users of the partner console have no option and always count.
        if (u < 4 && match_setting.control_option[u] == 1) continue;
        cand |= 1u << u;
    }
    // When every user of the team has opted out the mask is empty and -1 comes back, so the caller
    // changes nothing.
    return pick_user(cand);
}

void user_pw_change_defense_semiauto(const MI_CHANGE& c, bool end_mode) {
    if (c.team > 1) return;
    const bool pass_or_shot = c.state_new >= MI_STATE_PASS && c.state_new <= MI_STATE_SHOOT;
    // Control moves only when the attack changes sides or the new state lies in the range from
    // pass to shot.
    if (c.off_old == c.off_new && !pass_or_shot) return;
    const u8 d = u8(1 - c.team);
    // The main player named for the defending side comes first; without one the best defender is
    // looked up, leaving out the keeper.
    const u8 no = c.opp_main_new != NOBODY ? c.opp_main_new : MP_selectBestDefender(d, get_exclude(d, 1, 1, 1));
    _PWORK* def = get_pw(d, no);
    // A defender who already has a user is left alone, so no control is taken from another user.
    if (def == nullptr || def->user < 8) return;
    const s32 u = select_main_user_defense(d, no);
    if (u >= 0) MP_changeUserPw(u8(u), get_user_pw(u8(u)), def, true, true, end_mode);
}

// ---- The switch button ----

void chg_user_pw() {
    MATCH_INFO& mi = match_info;
    // These states return before any button is cleared, so this function does not consume a press
    // made during them.
    switch (match_mgr.state) {
    case MM_STATE_STOPPAGE: case MM_STATE_FULLTIME: case MM_STATE_INTERVAL: case MM_STATE_FORCEDEND:
    case MM_STATE_THROWIN: case MM_STATE_CORNERKICK: case MM_STATE_GOALKICK: case MM_STATE_KICKOFF:
    case MM_STATE_FREEKICK: case MM_STATE_PENALTYKICK: return;
    default: break;
    }
    const bool online = is_wifi_key() != 0;
    for (int t = 0; t < 2; t++) {
        for (int u = 0; u < MI_USERS; u++) {
            if (!((mi.user_bit[t] >> u) & 1)) continue;
            // 1.
            if (!MI_chkButton(9, u8(u))) continue;
            // The press is consumed before the checks below, so one press gives one attempt even
            // if no switch follows.
            MI_clearButton(9, u8(u));
            _PWORK* cur = get_user_pw(u8(u));
            if (cur == nullptr) continue;
            // The user on the attacking side's main player cannot switch away from him.
            if (t == mi.off_tm && cur->team_no == mi.main_pl[t]) continue;
            // 2.
            const u32 ex = get_exclude(u8(t), 1, 1, 1) | (1u << cur->team_no) | other_users_players(u8(t), u);
            // 3.
            float aim[3];
            aim_point(u8(t), aim);
            _PWORK* target = nullptr;
            const BTN_WORK* bw = BTNWork(u);
            if (MI_dirSwitch && bw != nullptr && bw->magnitude > 0.0f) {
                const u8 no = get_exist(u8(t), cur->pos, aim, 20.0f, bw->angle, 8.0f, ex);
                target = no != NOBODY ? get_pw(u8(t), no) : nullptr;
                if (target != nullptr) {
                    const float* b = pwk[1].pos;
                    // Both the current player and the target must pass. Online the test uses
                    // distances alone, at most 10 from the ball (squared, 100.0); offline
                    // pw_check_inner decides. A failure falls back to the nearest player in step
                    // 4.
                    const bool drop = online ? (len2(cur->pos, b) > 100.0f || len2(target->pos, b) > 100.0f)
                                             : (!pw_check_inner(cur, nullptr, nullptr, 1.0f, false) ||
                                                !pw_check_inner(target, nullptr, nullptr, 1.0f, false));
                    if (drop) target = nullptr;
                }
            }
            // 4.
            if (target == nullptr) target = get_pw(u8(t), sel_near(t == mi.off_tm ? pwk[1].pos : aim, u8(t), ex));
            // The target can still be the current player, because sel_near ignores a mask that
            // covers the whole team.
            if (target == nullptr || target == cur) continue;
            // 5.
            MP_changeUserPw(u8(u), cur, target, true, true, true);
            MP_playVoice(target, 16, nullptr);
        }
    }
}

void chg_main_def() {
    MATCH_INFO& mi = match_info;
    // Runs once every 60 counts and only in play, so the main defender does not flicker between
    // two players at similar distances.
    if (match_mgr.state != MM_STATE_INPLAY || MatchCheckCount() % 60 != 0) return;
    const u8 t = u8(1 - mi.off_tm);
    float aim[3];
    aim_point(t, aim);
    const u8 cur_no = mi.main_pl[t];
    // The current main defender is masked out, so this finds his best challenger. The test against
    // 11 keeps NOBODY (100) out of the shift.
    const u8 cand_no = sel_near(aim, t, get_exclude(t, 1, 1, 1) | (cur_no < 11 ? 1u << cur_no : 0));
    const _PWORK* cur = get_pw(t, cur_no);
    const _PWORK* cand = get_pw(t, cand_no);
    if (cand == nullptr) return;
    // The current defender stays while he is at least as near as the challenger, ties included.
    // One who is down is replaced even if he is nearer.
    if (cur != nullptr && cur->act != ACT_DOWN && len2(cur->pos, aim) <= len2(cand->pos, aim)) return;
    MI_setMainPl(t, cand_no);
}

// ---- Bubbles and timers ----

void disp_excla() {
    const MATCH_MGR& m = match_mgr;
    const s32 s = m.state;
    if (s == MM_STATE_GOAL || (s == MM_STATE_STOPPAGE && m.next_state == MM_STATE_GOAL)) return;
    if (s == MM_STATE_KICKOFF && m.first_kickoff) return;
    if ((s == MM_STATE_FULLTIME || s == MM_STATE_INTERVAL || s == MM_STATE_FORCEDEND) && m.step > 0) return;
    if (s == MM_STATE_TEAMSETTING || s == MM_STATE_GOALREPLAY || s == MM_STATE_PENALTYKICK) return;
    const bool setplay = MM_chkSetPlayState(s);
    // During a set play the bubbles wait until the state timer reaches 6.0.
    if (setplay && m.state_timer < 6.0f) return;
    const MATCH_INFO& mi = match_info;
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        int size = 0;
        // In play a running timer in rows 1 to 3 shows the large bubble; row 0 is not looked at.
        if (s == MM_STATE_INPLAY && (mi.excla[1][i] > 0.0f || mi.excla[2][i] > 0.0f || mi.excla[3][i] > 0.0f)) size = 100;
        else if (setplay && p->user <= 3) size = 70;
        if (size == 0 || mi.screen_out_user[i] < 8) continue;
        long x = 0, y = 0;
        match_disp_fuki_face(p, p, -1, &x, &y, size);
    }
}

void calc_order() {
    for (auto& row : match_info.excla)
        for (f32& t : row) {
            if (t > 0.0f) {
                t -= klvwk.frames_f;
                // -1.0 marks a timer that has run out. Values of 0 or below are not counted down
                // again, so it stays there until a new time is written.
                if (t <= 0.0f) t = -1.0f;
            }
        }
}

void set_colli_pri(_PWORK* p) {
    const MATCH_INFO& mi = match_info;
    int level;
    if (p->act == ACT_CATCH || p->act == ACT_CATCH_MOVE || p->act == ACT_CATCH_KICK || p->act == ACT_PUNCH) {
        level = 10;
    } else if (p->ply_no < 32 && (mi.kick_owner >> p->ply_no) & 1) {
        level = 9;
    } else if (p->team == mi.off_tm) {
        const bool main = p->team_no == mi.main_pl[p->team & 1];
        // A dribbling main player ranks above a tackling defender (7 against 6), but once he is no
        // longer dribbling he ranks below him (5).
        level = main ? (mi.mi_state == MI_STATE_DRIBBLE ? 7 : 5) : 3;
    } else if (p->act == ACT_CHARGE || p->act == ACT_SLIDING) {
        level = 6;
    } else if (p->team_no == mi.main_pl[mi.off_tm & 1]) {
        level = 4;
    } else if (p->field_pos == 0) {
        // This is reached only by a defending keeper who is not catching or punching; those
        // actions were given level 10 at the top.
        level = 8;
    } else {
        level = 2;
    }
    // Levels are 22 apart, so with player numbers 0 to 21 they never overlap and no two players
    // share a priority. Level 7 and player 3 give 157; the highest, 10 * 22 + 21 = 241, still fits
    // in a u8.
    p->colli_pri = u8(level * 22 + p->ply_no);
}
