// Restart placement: where all 22 players stand when a restart state is entered, who takes it,
// the main players of match information and the players handed to the users.
#include <algorithm>
#include <cmath>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/chr_colli.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/action.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/player.h"
#include "platform/endian.h"

namespace {

// Turns match_info.off_tm and match_mgr.setplay_pos into a complete placement for one restart.
// Apart from the kick-off, which starts from DisposeTeam, a restart first computes both teams'
// lines, takes base positions from them, and then picks and moves players by distance. That order
// matters because nearest() reads the positions the earlier steps have just written. Players
// already used are carried as team-number bits, so nobody is placed or handed out twice. The users
// get their players last, once the placement is done.
constexpr f32 HALF_PI = 1.5707963267948966f;
constexpr f32 TEN_DEGREES = 0.17453f;

// Team numbers as bits; a team has 11.
using TeamSet = u32;
constexpr TeamSet bit(u8 team_no) { return 1u << team_no; }

// The parameter is in hundredths and 100 is taken off first, so the limit lies 1.0 inside the raw
// value: 3500 gives 34.0. L() does the same for the length.
f32 W() { return f32(GameParam(3) - 100) / 100.0f; }
f32 L() { return f32(GameParam(4) - 100) / 100.0f; }
f32 clampW(f32 x) { return std::clamp(x, -W(), W()); }

// The mask keeps the result at 0 or 1 whatever the higher bits of team hold.
u8 other(u8 team) { return u8(1 - (team & 1)); }
bool is_keeper(const _PWORK* p) { return p->field_pos == 0; }

// The player of that team nearest to the point, the excluded ones and (when asked) the keepers
// left out; on equal distance the higher team number.
_PWORK* nearest(u8 team, const f32* pt, TeamSet exclude, bool field_only) {
    // best doubles as the "nothing found yet" mark, so the first candidate is taken whatever his
    // distance. The result stays null when everyone is excluded, which callers use to skip a slot
    // or a user.
    _PWORK* best = nullptr;
    f32 bd = 0.0f;
    for (u8 n = 0; n < 11; n++) {
        if (exclude & bit(n)) continue;
        _PWORK* p = get_pw(team, n);
        if (p == nullptr || (field_only && is_keeper(p))) continue;
        const f32 d = klvCalLen2dSQ(p->pos, pt);
        // The <= lets a later team number replace an equal one. A plain < would change who is
        // picked in symmetrical line-ups.
        if (best == nullptr || d <= bd) {
            best = p;
            bd = d;
        }
    }
    return best;
}

_PWORK* first_keeper(u8 team) { return get_gk_pw(team); }

// The first player of the team, by team number, whose definition carries the role; else number 10.
_PWORK* kicker_by_role(u8 team, u32 role) {
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(team, n);
        if (p == nullptr) continue;
        // A player without a definition is passed over, not treated as a match. The role is a flag
        // mask, so one shared bit is enough.
        const PLAYER_DEF* d = GetPLYIDToPlayerEntry(p->ply_id, p->side);
        if (d != nullptr && (u32(d->flags) & role) != 0) return p;
    }
    return get_pw(team, 10);
}

void face(_PWORK* p, const f32* pt) { pw_set_dir(p, klvCalAng2d(p->pos, pt)); }

// The position has to be written before face(), which measures the angle from p->pos. In the other
// order he would look from his old place.
void put(_PWORK* p, f32 x, f32 y, const f32* spot) {
    pw_set_pos(p, x, y, 0.0f);
    face(p, spot);
}

// Everyone at his formation place for the current lines, facing the spot.
void all_at_base(const f32* spot) {
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        f32 b[3];
        calc_base_pos(b, p);
        put(p, b[0], b[1], spot);
    }
}

void lines_for(const f32* ref) {
    const u8 att = match_info.off_tm & 1;
    // The point is copied because callers pass match_mgr.setplay_pos itself; whatever MI_calcLine
    // does with its argument, the restart spot stays as it was.
    f32 r[3] = {ref[0], ref[1], ref[2]};
    MI_calcLine(att, r);
    MI_calcLine(other(att), r);
}

void main_defender(const f32* spot) {
    const u8 def = other(match_info.off_tm);
    // Keepers are left out and the current positions count, so this belongs after the defence has
    // been placed.
    if (_PWORK* d = nearest(def, spot, 0, true)) MI_setMainPl(def, d->team_no);
}

// Each user of the team in ascending order: the first gets `first` (when given), every later one
// the team's nearest field player to the point not handed out yet.
void hand_team(u8 team, _PWORK* first, TeamSet given, const f32* pt) {
    // Without a first player the flag starts true, and every user of the team goes through the
    // distance search.
    bool first_done = first == nullptr;
    for (u8 u = 0; u < MI_USERS; u++) {
        // user_bit holds one bit per user. With users 1 and 3 on the team (binary 1010), user 1
        // gets `first` and user 3 the nearest field player left.
        if (!(match_info.user_bit[team] & bit(u))) continue;
        _PWORK* to = nullptr;
        if (!first_done) {
            to = first;
            first_done = true;
        } else {
            to = nearest(team, pt, given, true);
        }
        // When no field player is left, the user keeps the one he controls now.
        if (to == nullptr) continue;
        // given is passed by value, so the marks added here last for this one call and keep two
        // users off the same player.
        given |= bit(to->team_no);
        MP_changeUserPw(u, get_user_pw(u), to, false, true, true);
    }
}

// The users of both teams; the attacking team's first user gets the taker.
void hand_users(_PWORK* taker, const f32* spot, const f32* def_point) {
    const u8 att = match_info.off_tm & 1;
    hand_team(att, taker, taker != nullptr ? bit(taker->team_no) : 0, spot);
    // The defence has no taker, so each of its users gets a player by distance to def_point, which
    // the kick-off sets to the partner's position instead of the spot.
    hand_team(other(att), nullptr, 0, def_point);
}

// Fills slots [from, to] of a position table for one team: each slot's point takes the nearest
// player not placed yet.
void fill_slots(u8 team, TeamSet& placed, int table, int from, int to, void (*data)(int, int, float*),
                f32 sx, f32 sy, const f32* spot) {
    for (int k = from; k <= to; k++) {
        f32 row[2];
        data(table, k, row);
        const f32 pt[3] = {row[0] * sx, row[1] * sy, 0.0f};
        // The search is greedy in slot order, so low slots get first choice and a different order
        // would change the line-up. Players still waiting are measured from their base positions.
        // Keepers are not filtered here; the caller must have marked them in placed if they are to
        // stay out.
        _PWORK* p = nearest(team, pt, placed, false);
        // Once the team has run out of players, the remaining slots stay empty.
        if (p == nullptr) return;
        put(p, pt[0], pt[1], spot);
        placed |= bit(p->team_no);
    }
}

s32 pos_word(int code, int word) {
    if (app_wk.pos_tbl == nullptr || code < 0 || code >= app_wk.pos_num) return 0;
    // An entry is seven big-endian words, 28 bytes, so word 3 of code 2 starts at byte 68. A
    // missing table or a code out of range reads as 0.
    return s32(get_be32(app_wk.pos_tbl + 28 * code + 4 * word));
}

// The first index is 0 for the kicking team and 1 for the other; row 10 is the default row. The
// values are written for positive x and y, and the caller mirrors them with signs to the corner in
// use.
const f32 CK_TBL[2][11][2] = {
    {{-22.32f, 27.28f}, {24.8f, 40.92f}, {9.92f, 42.16f}, {2.48f, 37.2f}, {-11.16f, 39.68f}, {14.88f, 24.8f},
     {0.0f, 19.84f}, {-13.64f, 22.32f}, {6.2f, 2.48f}, {-6.2f, 7.44f}, {0.0f, 37.2f}},
    {{2.0f, 44.0f}, {18.6f, 42.16f}, {7.44f, 43.4f}, {4.96f, 39.68f}, {-1.24f, 40.92f}, {-9.92f, 35.96f},
     {13.64f, 28.52f}, {0.0f, 24.8f}, {-12.4f, 27.28f}, {0.0f, 9.92f}, {7.44f, 39.68f}},
};

// Same layout as CK_TBL, but its callers flip y alone. Row 10 of table 0 is the place of the
// kicking team's own keeper, far back in his own half.
const f32 PK_TBL[2][11][2] = {
    {{6.2f, 12.4f}, {9.92f, 24.8f}, {-9.92f, 24.8f}, {17.36f, 24.8f}, {-17.36f, 24.8f}, {-6.2f, 12.4f},
     {19.84f, 9.92f}, {-19.84f, 9.92f}, {6.2f, 2.48f}, {-6.2f, 2.48f}, {0.0f, 37.2f}},
    {{6.2f, 24.8f}, {-6.2f, 24.8f}, {13.64f, 24.8f}, {-13.64f, 24.8f}, {19.84f, 31.0f}, {-19.84f, 31.0f},
     {0.0f, 16.12f}, {18.6f, 13.64f}, {-18.6f, 13.64f}, {0.0f, 4.96f}, {0.0f, 0.0f}},
};

void table_row(const f32 (*tbl)[11][2], int table, int kind, float* out) {
    const int t = table == 0 ? 0 : 1;
    // Kind 10 is reached through the fallback too, so callers can ask for the default row by
    // passing 10.
    const int k = kind >= 0 && kind <= 9 ? kind : 10;
    out[0] = tbl[t][k][0];
    out[1] = tbl[t][k][1];
}

}  // namespace

void setplay_data_ck(int table, int kind, float* out) { table_row(CK_TBL, table, kind, out); }
void setplay_data_pk(int table, int kind, float* out) { table_row(PK_TBL, table, kind, out); }

// ---- kick-off ----

void rinit_kickoff() {
    const u8 att = match_info.off_tm & 1, def = other(att);
    const f32* s = match_mgr.setplay_pos;
    // 1.
    const s8 f = get_pw(u8(0))->team == 1 ? 1 : 0;
    DisposeTeam(1, f);
    DisposeTeam(0, s8(1 - f));
    // 2.
    _PWORK* kicker = nearest(att, s, 0, true);
    _PWORK* d = nearest(def, s, 0, true);
    // 3.
    pw_set_pos(kicker, s[0], s[1], 0.0f);
    MI_setMainPl(att, kicker->team_no);
    MI_setMainPl(def, d->team_no);
    ChangeAction(kicker, ACT_SP_KKICKER);
    // 4.
    _PWORK* partner = nearest(att, s, bit(kicker->team_no), true);
    // The partner stands 1.92 to one side and 0.1 back toward his own goal, which keeps him on his
    // own side of the spot. The kicker is excluded from the search, since he is already standing
    // on it.
    pw_set_pos(partner, s[0] + 1.92f * match_info.dir_sign[att][0], s[1] + 0.1f * match_info.dir_sign[att][3], 0.0f);
    // 5.
    const f32 centre[3] = {0.0f, 0.0f, 0.0f};
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(att, n);
        // The kicker is skipped, so he keeps the direction he has after his action change. The
        // defending team is not turned here either.
        if (p == nullptr || p == kicker) continue;
        // The partner looks along the y axis with ten degrees added: about 100 degrees for team 0
        // and -80 for team 1.
        if (p == partner) pw_set_dir(p, (att == 1 ? -HALF_PI : HALF_PI) + TEN_DEGREES);
        else face(p, centre);
    }
    // 6.
    hand_users(kicker, s, partner->pos);
}

// ---- throw-in ----

void rinit_throwin() {
    const u8 att = match_info.off_tm & 1, def = other(att);
    const f32* s = match_mgr.setplay_pos;
    // 1.
    lines_for(s);
    // 2. The two back lines of the defence drop to the throw but stay in front of the keeper.
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        f32 b[3];
        calc_base_pos(b, p);
        const s32 depth = pos_word(p->field_pos, 3);
        if (p->team == def && (depth == 1 || depth == 2)) {
            // Take a defence whose own goal is at negative y, a base y of -10 and a throw at -30:
            // the player drops to -30. With the keeper's line at -40, y2 is -38 and changes
            // nothing; for a throw at -39 it would hold him at -38.
            if (MI_chkSide(def, 3, s[1], b[1])) b[1] = s[1];
            const s32 gk_depth = pos_word(0, 3);
            const f32 y2 = match_info.line_off[def][gk_depth >= 0 && gk_depth < 8 ? gk_depth : 0] +
                           2.0f * match_info.dir_sign[p->team & 1][2];
            if (MI_chkSide(def, 2, y2, s[1])) b[1] = y2;
        }
        put(p, b[0], b[1], s);
    }
    // 3.
    _PWORK* thrower = nearest(att, s, 0, true);
    MI_setMainPl(att, thrower->team_no);
    ChangeAction(thrower, ACT_SP_THROWER);
    // 4. Nobody of the defence closer than 6.0.
    for (u8 n = 0; n < 11; n++) {
        _PWORK* p = get_pw(def, n);
        if (p == nullptr || klvCalLen2dSQ(p->pos, s) >= 36.0f) continue;
        // Defenders are shifted in x alone, toward the middle of the pitch. With the throw at x
        // -34, one standing at -31 goes to -25.
        p->pos[0] += s[0] < 0.0f ? 6.0f : -6.0f;
    }
    // 5. A receiver toward each goal.
    TeamSet taken = bit(thrower->team_no);
    for (int k = 0; k < 2; k++) {
        // The first pass aims at the goal under attack, the second at the team's own. Marking the
        // thrower and the first receiver in taken gives three different players.
        const f32 g[3] = {0.0f, L() * match_info.dir_sign[att][k == 0 ? 2 : 3], 0.0f};
        const f32 a = klvCalAng2d(s, g);
        const f32 pt[3] = {clampW(s[0] + 5.0f * std::cos(a)), s[1] + 5.0f * std::sin(a), 0.0f};
        _PWORK* r = nearest(att, pt, taken, true);
        if (r == nullptr) continue;
        put(r, pt[0], pt[1], s);
        taken |= bit(r->team_no);
    }
    // 6.
    rinit_collision();
    // 7.
    main_defender(s);
    hand_users(thrower, s, s);
}

// ---- goal kick ----

void rinit_goalkick() {
    const u8 att = match_info.off_tm & 1;
    const f32* s = match_mgr.setplay_pos;
    // 1. The lines of a ball 12.8 into the kicking team's own half.
    const f32 ref[3] = {0.0f, 12.8f * match_info.dir_sign[att][3], 0.0f};
    // The lines come from ref while the players face the real spot s, so where exactly the ball
    // lies does not move the formation.
    lines_for(ref);
    // 2.
    all_at_base(s);
    // 3.
    _PWORK* keeper = first_keeper(att);
    MI_setMainPl(att, keeper->team_no);
    main_defender(s);
    ChangeAction(keeper, ACT_SP_GKICKER);
    // 4.
    rinit_collision();
    hand_users(keeper, s, s);
}

// ---- push-apart ----

void rinit_collision() {
    _PWORK* list[MI_PLAYERS];
    for (int i = 0; i < MI_PLAYERS; i++) list[i] = get_pw(u8(i));
    // One call draws 22 x 2 x 5 = 220 numbers from the match generator. Changing the passes, the
    // order or the number of draws shifts every later match random number and breaks replays.
    for (int pass = 0; pass < 5; pass++) {
        for (_PWORK* p : list) {
            // Both consoles and the replay draw the same numbers: x first, then y.
            p->mvec[0] = _MatchRandomf(0.0f, 0.002f);
            p->mvec[1] = _MatchRandomf(0.0f, 0.002f);
            p->mvec[2] = 0.0f;
        }
        colli::ChrColliCtrl(list, MI_PLAYERS);
    }
}

// ---- corner kick ----

void rinit_cornerkick() {
    const u8 att = match_info.off_tm & 1;
    const f32* s = match_mgr.setplay_pos;
    lines_for(s);
    all_at_base(s);
    // 1.
    const bool left = s[0] <= 0.0f;
    // The role depends on both team and side: team 0 uses CK2 on the left and CK1 on the right,
    // team 1 the reverse. A spot at x 0 counts as left here.
    const u32 role = att == 0 ? (left ? PLYDEF_KICKER_CK2 : PLYDEF_KICKER_CK1) : (left ? PLYDEF_KICKER_CK1 : PLYDEF_KICKER_CK2);
    _PWORK* kicker = kicker_by_role(att, role);
    MI_setMainPl(att, kicker->team_no);
    ChangeAction(kicker, ACT_SP_CKICKER);
    // 2.
    const f32 sx = s[0] < 0.0f ? -1.0f : 1.0f, sy = s[1] < 0.0f ? -1.0f : 1.0f;
    for (u8 t = 0; t < 2; t++) {
        _PWORK* gk = first_keeper(t);
        const f32 own = match_info.dir_sign[t][3];
        f32 row[2];
        if (t == (match_mgr.setplay_team & 1)) {
            TeamSet placed = bit(kicker->team_no);
            int from = 0;
            // With a field player kicking, his keeper stays back at row 10 and slots 1-9 take the
            // other nine. If the keeper kicks himself, slots 0-9 take all ten team-mates.
            if (!is_keeper(kicker) && gk != nullptr) {
                setplay_data_ck(0, 10, row);
                put(gk, row[0], row[1] * own, s);
                placed |= bit(gk->team_no);
                from = 1;
            }
            fill_slots(t, placed, 0, from, 9, setplay_data_ck, sx, sy, s);
        } else {
            TeamSet placed = 0;
            if (gk != nullptr) {
                setplay_data_ck(1, 0, row);
                // The defending keeper goes toward his own goal, 2.0 off the middle on the
                // corner's side and 44.0 up the pitch. Slots 1-10 then fit the ten others exactly.
                put(gk, row[0] * sx, row[1] * own, s);
                placed = bit(gk->team_no);
            }
            fill_slots(t, placed, 1, 1, 10, setplay_data_ck, sx, sy, s);
        }
    }
    // 3.
    main_defender(s);
    // 4.
    hand_users(kicker, s, s);
}

// ---- free kick ----

void rinit_freekick() {
    const u8 att = match_info.off_tm & 1, def = other(att);
    const f32* s = match_mgr.setplay_pos;
    lines_for(s);
    all_at_base(s);
    const f32 goal[3] = {0.0f, L() * match_info.dir_sign[att][2], 0.0f};
    // 1.
    _PWORK* kicker = nullptr;
    if (MI_chkSide(att, 3, s[1], 0.0f)) {
        const f32 x5 = std::fabs(f32(GameParam(5) - 100) / 100.0f), y6 = std::fabs(f32(GameParam(6) - 100) / 100.0f);
        // In his own half the keeper takes kicks from a central strip near the goal line: x at
        // most x5 from the middle, y at least y6 from halfway. Elsewhere there the nearest player
        // kicks, and that may still be the keeper.
        if (std::fabs(s[0]) <= x5 && std::fabs(s[1]) >= y6) kicker = first_keeper(att);
        if (kicker == nullptr) kicker = nearest(att, s, 0, false);
    } else {
        // 625 is 25.0 squared, so at up to 25.0 from the attacked goal the near-range kicker is
        // chosen, beyond it the far-range one.
        kicker = kicker_by_role(att, klvCalLen2dSQ(s, goal) <= 625.0f ? PLYDEF_KICKER_FK_NEAR : PLYDEF_KICKER_FK_FAR);
    }
    MI_setMainPl(att, kicker->team_no);
    ChangeAction(kicker, ACT_SP_FKICKER);
    // 2. Everybody but the keepers and the kicker 8.0 further off when closer than 8.0.
    const f32 xm = std::fabs(f32(GameParam(3) - 200) / 100.0f), ym = std::fabs(f32(GameParam(4) - 200) / 100.0f);
    for (int i = 0; i < MI_PLAYERS; i++) {
        _PWORK* p = get_pw(u8(i));
        if (is_keeper(p) || p == kicker || klvCalLen2dSQ(s, p->pos) >= 64.0f) continue;
        const f32 a = klvCalAng2d(s, p->pos);
        // The 8.0 is added to the distance he already has: a player 3.0 from the ball ends 11.0
        // away, unless the clamp at the edge shortens it.
        const f32 x = std::clamp(p->pos[0] + 8.0f * std::cos(a), -xm, xm);
        const f32 y = std::clamp(p->pos[1] + 8.0f * std::sin(a), -ym, ym);
        put(p, x, y, s);
    }
    // 3. A short option toward the attacked goal.
    {
        const f32 a = klvCalAng2d(s, goal);
        const f32 pt[3] = {clampW(s[0] + 5.0f * std::cos(a)), s[1] + 5.0f * std::sin(a), 0.0f};
        // Has to follow the clearing above, which would push a player at 5.0 away again.
        if (_PWORK* p = nearest(att, pt, bit(kicker->team_no), true)) put(p, pt[0], pt[1], s);
    }
    // 4. The wall between the ball and the defended goal.
    {
        const f32 own[3] = {0.0f, L() * match_info.dir_sign[def][3], 0.0f};
        const f32 a = klvCalAng2d(s, own);
        const f32 pt[3] = {clampW(s[0] + 8.0f * std::cos(a)), s[1] + 8.0f * std::sin(a), 0.0f};
        // One defender is set exactly 8.0 from the ball on the line to his goal. The search allows
        // everyone but the keeper.
        if (_PWORK* p = nearest(def, pt, 0, true)) put(p, pt[0], pt[1], s);
    }
    // 5.
    main_defender(s);
    rinit_collision();
    hand_users(kicker, s, s);
}

// ---- penalty kick ----

void rinit_penaltykick() {
    const u8 att = match_info.off_tm & 1, def = other(att);
    const f32* s = match_mgr.setplay_pos;
    lines_for(s);
    all_at_base(s);
    // 1.
    _PWORK* kicker = kicker_by_role(att, PLYDEF_KICKER_PK);
    MI_setMainPl(att, kicker->team_no);
    ChangeAction(kicker, ACT_SP_PKICKER);
    _PWORK* keeper = first_keeper(def);
    if (keeper != nullptr) {
        MI_setMainPl(def, keeper->team_no);
        ChangeAction(keeper, ACT_SP_PKEEPER);
    }
    // 2. Nobody is mirrored in x; y follows the goal under attack.
    const f32 sg = match_info.dir_sign[match_mgr.setplay_team & 1][2];
    for (u8 t = 0; t < 2; t++) {
        _PWORK* gk = first_keeper(t);
        if (t == (match_mgr.setplay_team & 1)) {
            TeamSet placed = bit(kicker->team_no);
            int from = 0;
            if (!is_keeper(kicker) && gk != nullptr) {
                f32 row[2];
                setplay_data_pk(0, 10, row);
                put(gk, row[0], row[1] * match_info.dir_sign[t][3], s);
                placed |= bit(gk->team_no);
                from = 1;
            }
            fill_slots(t, placed, 0, from, 9, setplay_data_pk, 1.0f, sg, s);
        } else {
            // The defending keeper gets no table point. His bit only keeps him out of the slots,
            // so he stays where the earlier steps left him, and slots 0-9 take the ten others.
            TeamSet placed = gk != nullptr ? bit(gk->team_no) : 0;
            fill_slots(t, placed, 1, 0, 9, setplay_data_pk, 1.0f, sg, s);
        }
    }
    // 3.
    hand_team(att, kicker, bit(kicker->team_no), s);
    // hand_users() would give the defence no fixed first player. Here its first user must get the
    // keeper, so hand_team() is called directly for both sides.
    hand_team(def, keeper, keeper != nullptr ? bit(keeper->team_no) : 0, s);
}
