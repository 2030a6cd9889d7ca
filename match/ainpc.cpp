// Computer players: short geometric tests against the goal, the ball and the opponents, combined
// with match random numbers so that a replay or the partner console decides the same; the strength
// comes from the game-parameter rows of the team's computer level.
#include "match/ainpc.h"

#include <cmath>

#include "app/nc6uty.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "match/role.h"
#include "platform/endian.h"

// The kick, dribble, charge and slide choices first rule out players who may not decide, then
// measure the pitch and draw a random number. The special-move section works the same way, but
// where the team has users it mostly follows their buttons or leaves the decision to them.
// ComAiGetLevel picks the parameter entry behind many of the odds. The draws come from the match's
// shared sequence, so adding, dropping or reordering one changes what is decided afterwards.
// Distances are mostly compared squared.
s32 g_AiWork[2];

namespace {

constexpr f32 HALF_PI = 1.57079632679f;
constexpr f32 DEG = 0.01745329252f;

// Rows of six entries, one per level -3..2.
constexpr int P_PASS_VETO = 2443;
constexpr int P_CHARGE = 2529;
constexpr int P_SLIDE = 2535;  // four entries per level

constexpr f32 SLIDE_NEAR = 3.6864f;  // 1.92 squared
constexpr f32 SLIDE_FAR = 10.24f;    // 3.2 squared

// The parameters are in hundredths. W and G are half the pitch's width and length, as positions
// are measured from its centre.
f32 W() { return f32(MM_getParam(3)) / 100.0f; }
f32 G() { return f32(MM_getParam(4)) / 100.0f; }
u8 other(u8 team) { return u8(1 - (team & 1)); }
// +1 or -1 along y towards the goal the team attacks; entry 3 of the same row is used for the
// direction of its own goal.
f32 attack_sign(u8 team) { return match_info.dir_sign[team & 1][2]; }
bool has_users(u8 team) { return match_info.user_bit[team & 1] != 0; }
// The hold binds a player only while his user is 8.
bool held(const _PWORK* p) { return (p->flag & PW_AI_HOLD) != 0 && p->user == 8; }

bool stopped_state() {
    const s32 s = match_mgr.state;
    return s == MM_STATE_STOPPAGE || s == MM_STATE_FULLTIME || s == MM_STATE_INTERVAL || s == MM_STATE_FORCEDEND;
}

// The middle of the goal line the team attacks.
void goal_point(u8 team, float* out) {
    out[0] = 0.0f;
    out[1] = f32(MM_getParam(4)) / 100.0f * attack_sign(team);
    out[2] = 0.0f;
}

// Entry of a six-entry row for the team's level; levels outside -3..1 read the last entry.
s32 level_entry(int row, u8 team) {
    const int l = ComAiGetLevel(team);
    return MM_getParam(row + (l >= -3 && l <= 1 ? l + 3 : 5));
}

f32 len2(const float* a, const float* b) {
    const f32 dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// Whether a point lies in the box ahead of pos.
bool in_box(const float* c, const float* pos, float len, float ang, float width) {
    // The distance test below has no direction, so whatever lies behind pos must be thrown out
    // here first.
    const f32 to = std::atan2(c[1] - pos[1], c[0] - pos[0]);
    if (std::fabs(klvCalDiffAng(ang, to)) > HALF_PI) return false;
    const float a[2] = {pos[0] + width * std::cos(ang + HALF_PI), pos[1] + width * std::sin(ang + HALF_PI)};
    const float b[2] = {pos[0] + width * std::cos(ang - HALF_PI), pos[1] + width * std::sin(ang - HALF_PI)};
    // The segment lies across ang through pos, so the box is twice width wide: a length of 5 and a
    // width of 3 make it 5 deep and 6 across. A point beyond either end gives -1 and fails.
    const f32 d = calc_len_point_segline_2d(c, a, b);
    return d >= 0.0f && d <= len;
}

// ---- Kick choice ----

// 1.
bool kick_blocked(_PWORK* p) {
    // A team with a user on it gets no computer kicks, and a player charging a shot is left to
    // finish it.
    return held(p) || has_users(p->team) || stopped_state() || MP_chkShootPowerCharge(p);
}

// 2.
bool kick_shoot(_PWORK* p, const float* g) {
    // The rings overlap, so a player near the goal has several tries in one call. At distance 8
    // the chances are 1 in 3, 21, 41 and 81 in turn; at 12 the first ring falls away.
    const f32 d = len2(p->pos, g);
    static constexpr struct {
        f32 r2;
        long hi;
    } chances[] = {{100.0f, 2}, {169.0f, 20}, {256.0f, 40}, {400.0f, 80}};
    for (const auto& c : chances)
        if (d <= c.r2 && _MatchRandomi(0, c.hi) == 0) return true;
    return false;
}

// 4. The radius inside which an opponent puts a player under pressure.
f32 pressure_r2(const _PWORK* c, const float* g) {
    const f32 b = len2(c->pos, pwk[1].pos);
    // The radius grows from 6 near the ball to 10 far from it. At 20 from the ball b is 400, which
    // gives 36 + 64 * 375 / 875, about 63.4, a radius near 8.
    f32 r2 = b <= 25.0f ? 36.0f : b >= 900.0f ? 100.0f : 36.0f + 64.0f * (b - 25.0f) / 875.0f;
    const f32 e = len2(c->pos, g);
    if (e <= 25.0f) {
        r2 *= 0.7f;
    } else if (e < 225.0f) {
        // Joins the two cases without a jump: the factor is 0.7 at distance 5 from the goal and 1
        // at 15. For e = 125 it is 0.85.
        r2 = 0.7f * r2 + 0.3f * r2 * (e - 25.0f) / 200.0f;
    }
    return r2;
}

// Free means no opponent inside the pressure radius; their keeper is masked out.
bool is_free(const _PWORK* c, const float* g) {
    const u8 opp = other(c->team);
    return chk_exist(opp, c->pos, pressure_r2(c, g), get_exclude(opp, 1, 1, 0)) == 0;
}

// 5. The team's field players by distance to the goal, nearest first; a sort of our own so the
// order of equal distances is the same everywhere.
int kick_candidates(u8 team, const float* g, ROLE_DIST* out) {
    const u32 keeper = get_exclude(team, 1, 1, 0);
    _PWORK* row[11];
    get_team_pw(team, row);
    int n = 0;
    for (int i = 0; i < 11; i++) {
        _PWORK* c = row[i];
        if (c == nullptr || (keeper & (1u << i))) continue;
        ROLE_DIST x{u8(i), len2(c->pos, g), c};
        int j = n++;
        // Only a strictly greater distance moves an entry, so players at equal distance stay in
        // slot order. out needs room for 11.
        while (j > 0 && compare_dist(&out[j - 1], &x) > 0) {
            out[j] = out[j - 1];
            j--;
        }
        out[j] = x;
    }
    return n;
}

// 6. A keeper plays the field player nearest the goal, from his hands only now and then.
void kick_keeper(_PWORK* p, const ROLE_DIST& first, float* dir, MI_STATE* kind) {
    // From the keeper state the ball is played on 3 of 31 draws per call; otherwise dir and kind
    // stay untouched.
    if (match_info.mi_state == MI_STATE_KEEPER && _MatchRandomi(0, 30) > 2) return;
    *dir = klvCalAng2d(p->pos, first.p->pos);
    *kind = MI_STATE_LONGPASS;
}

// 7. The walk over the candidates; the chosen one or null.
_PWORK* kick_select(_PWORK* p, const ROLE_DIST* cand, int n, const float* g) {
    const bool p_free = is_free(p, g);
    const bool p_velkor = MI_chkVelkorState(p);
    const f32 back = match_info.dir_sign[p->team & 1][3];
    // The list is sorted by distance to the goal, so everyone met before p himself is nearer to it
    // and everyone after him farther.
    bool ahead = true;
    for (int i = 0; i < n; i++) {
        _PWORK* c = cand[i].p;
        if (c == p) {
            ahead = false;
            continue;
        }
        // With b at 0 only a draw of 0 passes. The bonuses raise the odds: a free player with a
        // powered-up mate ahead late in off_time has b = 18, so 19 in 71 instead of 1 in 71.
        long b = 0;
        if (MI_chkVelkorState(c) && !p_velkor) b += 8;
        if (match_info.off_time <= 60.0f) b += 10;
        if (ahead) {
            // A player under pressure passes sooner, and soonest to a mate who is free: 31, 51 or
            // 71 equally likely draws.
            const long range = p_free ? 70 : is_free(c, g) ? 30 : 50;
            if (_MatchRandomi(0, range) <= b) return c;
            continue;
        }
        // Leaves out mates more than 10 behind p towards their own goal.
        if (MI_chkSide(p->team, 3, c->pos[1], p->pos[1] + 10.0f * back)) continue;
        // Only a player under pressure plays the ball back.
        if (p_free) continue;
        if (_MatchRandomi(0, is_free(c, g) ? 40 : 90) <= b) return c;
    }
    return nullptr;
}

// 8. The level's veto; drawn whether or not a pass was chosen.
bool kick_vetoed(u8 team) {
    const s32 v = level_entry(P_PASS_VETO, team);
    // The pass survives one draw in 3 * v + 1: one in 4 for v = 1, one in 13 for v = 4. A 5
    // forbids it without a draw, and any other value never does.
    if (v >= 1 && v <= 4) return _MatchRandomi(0, 3 * long(v)) != 0;
    return v == 5;
}

// ---- Dribble direction ----

// 1.
f32 dribble_base(const _PWORK* p, const float* g) {
    if (std::fabs(p->pos[0]) <= 10.0f && std::fabs(p->pos[1]) >= std::fabs(G()) - 10.0f)
        return HALF_PI * attack_sign(p->team);
    return klvCalAng2d(p->pos, g);
}

// 3. The box searched for opponents and whether their keeper counts.
void dribble_box(_PWORK* p, f32* len, f32* width, u32* exclude) {
    const u8 opp = other(p->team);
    *exclude = get_exclude(opp, 1, 1, 0);
    // A charging player looks farther ahead, farthest when the computer charges for a union shot;
    // their keeper is counted only then, and only below shoot level 3.
    if (!MP_chkShootPowerCharge(p)) {
        *len = 5.0f, *width = 3.0f;
    } else if (match_info.ai_union_shoot != 0) {
        *len = 8.0f, *width = 4.0f;
        if (MP_getShootLevel(p) < 3) *exclude = 0;
    } else {
        *len = 6.0f, *width = 3.5f;
    }
}

// 4. The first direction with the fewest opponents ahead; false when every one runs off the pitch.
bool dribble_pick(_PWORK* p, f32 base, f32* out) {
    f32 len, width;
    u32 exclude;
    dribble_box(p, &len, &width, &exclude);
    const f32 w = W(), h = G();
    const bool charging = MP_chkShootPowerCharge(p);
    static constexpr int offsets[] = {0, 45, -45, 90, -90, 135, -135, 180};
    int best = -1;
    for (const int off : offsets) {
        const f32 a = klvCalRegularAng(base + f32(off) * DEG);
        const f32 x = p->pos[0] + 3.0f * std::cos(a), y = p->pos[1] + 3.0f * std::sin(a);
        // A direction is dropped when the point 3 ahead would be on or over a boundary line.
        if (std::fabs(x) >= w || std::fabs(y) >= h) continue;
        int n = chk_exist(other(p->team), p->pos, len, a, width, exclude);
        // In two of three draws one opponent straight ahead is overlooked, so he doesn't always
        // swerve: with 2 ahead and 1 at 45 degrees, straight on then wins the tie.
        if (off == 0 && n > 0 && !charging && _MatchRandomi(0, 2) != 0) n--;
        // Strictly fewer is needed, so on a tie the earlier offset wins, which is the smaller
        // turn, and the positive one before the negative.
        if (best < 0 || n < best) {
            best = n;
            *out = a;
        }
    }
    return best >= 0;
}

// ---- Slide ----

bool slide_blocked(_PWORK* p) {
    // Stopped play holds back only players whose user is 8.
    return (p->flag & PW_FREEZE) != 0 || p->def_sp_time != 4 || held(p) || (stopped_state() && p->user == 8);
}

// 1. A user of the team called for the tackle.
bool slide_called(u8 team) {
    const u32 users = match_info.user_bit[team & 1];
    for (u8 u = 0; u < MI_USERS; u++)
        if ((users & (1u << u)) && MI_chkButton(17, u)) return true;
    return false;
}

// 2.
int slide_with_users(f32 d) {
    // A mate of users within 3.2 slides on one draw in 101. Within 1.92 he gets a second try at
    // one in 81.
    if (d <= SLIDE_FAR && _MatchRandomi(0, 100) == 0) return 1;
    if (d <= SLIDE_NEAR && _MatchRandomi(0, 80) == 0) return 1;
    return 0;
}

// 3.
int slide_computer(_PWORK* p, f32 d) {
    if (d > SLIDE_FAR) return 0;
    const bool near = d <= SLIDE_NEAR;
    // Column within the level's four entries: 0 near and 1 far, or 2 and 3 when MI_chkSide puts
    // him on side 2.
    const int k = MI_chkSide(p->team, 2, p->pos[1], 0.0f) ? (near ? 2 : 3) : (near ? 0 : 1);
    // The index relies on a level of -3 to 2. Level 0 in column 3 reads 2535 + 12 + 3 = 2550.
    const s32 v = MM_getParam(P_SLIDE + 4 * (ComAiGetLevel(p->team) + 3) + k);
    // 0 switches the slide off; otherwise the chance is one in v + 1, so a larger value means
    // fewer slides.
    return v != 0 && _MatchRandomi(0, v) == 0 ? 1 : 0;
}

}  // namespace

void InitAIWork() { g_AiWork[0] = g_AiWork[1] = 0; }

// A team with users counts as level 0. The other teams get the set level, which in modes 5 and 7
// rises while they trail heavily.
int ComAiGetLevel(u8 team) {
    // 1.
    if (has_users(team)) return 0;
    const s16 mode = match_setting.game_mode;
    const bool rally = mode == 5 || mode == 7;
    // 2.
    if ((match_setting.rule_flags & MS_RULE_CPU_WEAK) && (mode == 4 || rally)) return -3;
    // 3.
    int l = match_setting.cpu_level;
    if (!rally) return l;
    // Own goals minus the opponents', so negative when trailing.
    const int d = int(*MM_getGoal(team, false)) - int(*MM_getGoal(other(team), false));
    const bool weak = l == -2 || l == -1;
    const int t1 = weak ? -4 : -3, t2 = weak ? -8 : -6;
    // The larger deficit must be tested first because it also meets the smaller limit. At level 0
    // a deficit of 3 gives 1 and one of 6 gives 2; at level -1 it takes 4 and 8.
    if (d <= t2) {
        l += 2;
    } else if (d <= t1) {
        l += 1;
    }
    // Applies to the rally modes only, so there a level of -3 also comes out as -2.
    return l < -2 ? -2 : l > 2 ? 2 : l;
}

// The decision comes back through dir and kind, which stay untouched when nothing is chosen; the
// return value is 0 on every path. Shooting is tried before passing.
u32 calc_npc_kick(_PWORK* p, float* dir, MI_STATE* kind) {
    // 1.
    if (kick_blocked(p)) return 0;
    // 2.
    float g[3];
    goal_point(p->team, g);
    if (kick_shoot(p, g)) {
        *kind = MI_STATE_SHOOT;
        *dir = klvCalAng2d(p->pos, g);
        return 0;
    }
    // 3.
    if (p->off_sp_time != 4) return 0;
    // 5.
    ROLE_DIST cand[11];
    const int n = kick_candidates(p->team, g, cand);
    // kick_keeper reads the first candidate, so an empty list must stop here.
    if (n == 0) return 0;
    // 6.
    if (p->field_pos == 0) {
        kick_keeper(p, cand[0], dir, kind);
        return 0;
    }
    // 7.
    _PWORK* to = kick_select(p, cand, n, g);
    // 8.
    if (kick_vetoed(p->team)) return 0;
    // 9.
    if (to != nullptr) select_pass(p, to, dir, kind);
    return 0;
}

void select_pass(_PWORK* p, _PWORK* to, float* dir, MI_STATE* kind) {
    *dir = klvCalAng2d(p->pos, to->pos);
    // A kind the caller has already set is kept, and only the direction is filled in.
    if (*kind != MI_STATE_NONE) return;
    const bool wing = ((p->area | pwk[1].area) & PW_AREA_ATTR26) != 0;
    const float front[2] = {0.0f, (f32(MM_getParam(4)) / 100.0f - 8.0f) * attack_sign(p->team)};
    // From the wing, a mate within 8 of the point 8 in front of the goal gets a long pass however
    // near he is. Otherwise the limit between the two kinds is 22.
    if (wing && len2(to->pos, front) <= 64.0f) {
        *kind = MI_STATE_LONGPASS;
    } else {
        *kind = len2(p->pos, to->pos) < 484.0f ? MI_STATE_PASS : MI_STATE_LONGPASS;
    }
}

// Always gives a usable direction: the base one remains when he may not decide or when every way
// leads off the pitch.
f32 calc_npc_dribble(_PWORK* p) {
    float g[3];
    goal_point(p->team, g);
    // 1.
    const f32 base = dribble_base(p, g);
    // 2.
    if (p->off_sp_time != 4) return base;
    // 3., 4.
    f32 dir = base;
    // 5.
    if (!dribble_pick(p, base, &dir)) return base;
    return dir;
}

bool calc_npc_charge(_PWORK* p) {
    if ((p->flag & PW_FREEZE) != 0 || p->def_sp_time != 4 || held(p)) return false;
    const u8 opp = other(p->team);
    // Keeps the loop inside the eight entries read here, whatever touch_num says.
    const int touches = p->touch_num < 0 ? 0 : p->touch_num > 8 ? 8 : p->touch_num;
    for (int i = 0; i < touches; i++) {
        const int slot = p->touch[i];
        if (slot < 2 || slot > 23) continue;
        const _PWORK* t = &pwk[slot];
        // Only touching the opponents' main player counts; other opponents in the list are passed
        // over.
        if (t->team != opp || t->team_no != match_info.main_pl[opp]) continue;
        // Beside users the charge needs no draw. A computer team's chance is one in the entry plus
        // one, so an entry of 0 means always.
        if (has_users(p->team)) return true;
        if (_MatchRandomi(0, level_entry(P_CHARGE, p->team)) == 0) return true;
    }
    return false;
}

// Returns 2 for a slide a user called for, 1 for one the computer chose and 0 for none.
int calc_npc_sliding(_PWORK* p) {
    if (slide_blocked(p)) return 0;
    const u8 opp = other(p->team);
    const _PWORK* h = get_pw(opp, match_info.main_pl[opp]);
    if (h == nullptr) return 0;
    const f32 d = len2(p->pos, h->pos);
    // 1.
    if (d <= 16.0f && slide_called(p->team)) return 2;
    // 2.
    if (has_users(p->team)) return slide_with_users(d);
    // 3.
    return slide_computer(p, d);
}

u32 calc_ai_kick(_PWORK* p, float* dir, MI_STATE* kind) { return calc_npc_kick(p, dir, kind); }
f32 calc_ai_dribble(_PWORK* p) { return calc_npc_dribble(p); }
bool calc_ai_charge(_PWORK* p) { return calc_npc_charge(p); }
int calc_ai_sliding(_PWORK* p) { return calc_npc_sliding(p); }
// Only the speed is written; the last argument is left alone.
void calc_ai_catch_move(_PWORK*, float* speed, float*) { *speed = 0.0f; }

// r2 is a squared radius, and a player exactly on it counts. Bit i of exclude skips slot i of the
// team.
u8 chk_exist(u8 team, const float* pos, float r2, u32 exclude) {
    u8 n = 0;
    _PWORK* row[11];
    get_team_pw(team, row);
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = row[i];
        if (p != nullptr && len2(p->pos, pos) <= r2) n++;
    }
    return n;
}

u8 chk_exist(u8 team, const float* pos, float len, float ang, float width, u32 exclude) {
    u8 n = 0;
    _PWORK* row[11];
    get_team_pw(team, row);
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = row[i];
        if (p != nullptr && in_box(p->pos, pos, len, ang, width)) n++;
    }
    return n;
}

// The box is laid from pos, but the choice is made by distance to near. Returns the team slot or
// 100 for nobody; on equal distance the lower slot wins.
u8 get_exist(u8 team, const float* pos, const float* near, float len, float ang, float width, u32 exclude) {
    u8 best = 100;
    f32 bd = 0.0f;
    _PWORK* row[11];
    get_team_pw(team, row);
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = row[i];
        if (p == nullptr || !in_box(p->pos, pos, len, ang, width)) continue;
        const f32 d = len2(p->pos, near);
        if (best == 100 || d < bd) {
            best = u8(i);
            bd = d;
        }
    }
    return best;
}

f32 calc_len_point_segline_2d(const float* p, const float* a, const float* b) {
    const f32 ux = b[0] - a[0], uy = b[1] - a[1];
    const f32 l2 = ux * ux + uy * uy;
    const f32 wx = p[0] - a[0], wy = p[1] - a[1];
    // Both ends coincide, so there is no direction to project on and the plain distance to that
    // point is returned.
    if (l2 <= 0.0f) return std::sqrt(wx * wx + wy * wy);
    const f32 t = (wx * ux + wy * uy) / l2;
    // The foot of the perpendicular falls outside the segment. Callers must check for the negative
    // value before using the result as a length.
    if (t < 0.0f || t > 1.0f) return -1.0f;
    const f32 dx = wx - t * ux, dy = wy - t * uy;
    return std::sqrt(dx * dx + dy * dy);
}

// ---- Special moves ----
// A computer team's answer is a draw of 0..99 against a percentage from the game parameters;
// rows of six run over the levels -3..2, and a level outside them reads the level-0 entry.

namespace {

constexpr f32 QUARTER_PI = 0.78539816340f;
constexpr f32 GK_NEAR = 16.0f;  // the opponents' keeper within 4

int sp_level(u8 team) {
    const int l = ComAiGetLevel(team);
    return l >= -3 && l <= 2 ? l : 0;
}
s32 sp_row(int first, u8 team) { return MM_getParam(first + sp_level(team) + 3); }
// An entry of 100 always succeeds and 0 never does; the draw is made either way.
bool chance(int n) { return _MatchRandomi(0, 99) < MM_getParam(n); }

// The team's goals against the opponents': -1 trailing, 0 level, 1 leading.
int score(u8 team) {
    const int d = int(*MM_getGoal(team, false)) - int(*MM_getGoal(other(team), false));
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// One of the team's users has the action counted this frame, or holds it now.
bool users_button(u8 team, int action) {
    const u32 users = match_info.user_bit[team & 1];
    for (u8 u = 0; u < MI_USERS; u++)
        if ((users & (1u << u)) && MI_chkButton(action, u)) return true;
    return false;
}
bool users_hold(u8 team, int action) {
    const u32 users = match_info.user_bit[team & 1];
    for (u8 u = 0; u < MI_USERS; u++)
        if ((users & (1u << u)) && BTNGetAssign(u, action, false)) return true;
    return false;
}

u8 gidx(const _PWORK* p) { return u8(p->ply_no % MI_PLAYERS); }
MP_UNION_WORK& union_of(const _PWORK* p) { return match_info.union_work[gidx(p)]; }
PLAYER_DEF* def_of(const _PWORK* p) { return GetPLYIDToPlayerEntryTeam(p->ply_id, p->side); }

// The first non-zero move of a kind in slots from..2; 0 none.
s32 first_move(const _PWORK* p, int kind, int from) {
    for (int s = from < 0 ? 0 : from; s <= 2; s++)
        if (const s32 m = MP_getWazaId(gidx(p), kind, s)) return m;
    return 0;
}

// A keeper who can pay his keeper move keeps himself for it.
bool keeper_free(_PWORK* p) {
    const s32 m = first_move(p, 3, 0);
    return m == 0 || !MI_chkGenkiPoint(p, m);
}

bool gk_near(const _PWORK* p) {
    const _PWORK* gk = get_gk_pw(other(p->team));
    return gk != nullptr && len2(gk->pos, p->pos) <= GK_NEAR;
}
bool own_half(const _PWORK* p, f32 y) { return MI_chkSide(p->team, 3, y, 0.0f); }
// Opponents within squared distance r2; their keeper left out when asked.
int opponents_near(const _PWORK* p, f32 r2, bool keeper) {
    const u8 opp = other(p->team);
    return chk_exist(opp, p->pos, r2, keeper ? 0u : get_exclude(opp, 1, 1, 0));
}
// A percentage from four entries by how many players are near: none, one, two, three or more.
bool chance_by_count(int first, int n) { return chance(first + (n > 3 ? 3 : n)); }

// The player definition's kind of play, 1-4; 0 for any other value.
int ai_kind(const _PWORK* p) {
    const PLAYER_DEF* d = def_of(p);
    const s32 k = d != nullptr ? s32(d->ai_kind) : 0;
    return k >= 1 && k <= 4 ? k : 0;
}

// Position group of the player's definition (word 4 of its position row): 1001 defender,
// 1002 midfielder, 1003 forward; 0 when it has none.
s32 position_group(const _PWORK* p) {
    const PLAYER_DEF* d = def_of(p);
    if (d == nullptr || app_wk.pos_tbl == nullptr) return 0;
    const s32 row = d->position;
    if (row < 0 || row >= app_wk.pos_num) return 0;
    // A row is 28 bytes with big-endian words, so word 4 starts at byte 16. The range check above
    // keeps the read inside the table.
    return s32(get_be32(app_wk.pos_tbl + 28 * row + 16));
}

// Performers a move record calls for (its halfword at byte 20); 0 for a move outside the table.
s32 move_performers(s32 move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return 0;
    return s16(get_be16(app_wk.waza_tbl2 + 140 * move + 20));
}

// The direction from p to the ball against the one from the middle of p's own goal line.
bool facing_the_shot(const _PWORK* p) {
    const f32* b = pwk[1].pos;
    const float goal[2] = {0.0f, G() * match_info.dir_sign[p->team & 1][3]};
    const f32 a1 = std::atan2(b[1] - p->pos[1], b[0] - p->pos[0]);
    const f32 a2 = std::atan2(b[1] - goal[1], b[0] - goal[0]);
    // The two directions agree when he stands between the ball and his goal, and up to 45 degrees
    // apart is accepted. Past the ball they point opposite ways and the test fails.
    return std::fabs(klvCalDiffAng(a1, a2)) <= QUARTER_PI;
}

// p stands in his own half in the band in front of his penalty area.
bool in_front_of_box(const _PWORK* p) {
    const f32 depth = std::fabs(f32(MM_getParam(6)) / 100.0f);
    const f32 half_width = std::fabs(f32(MM_getParam(5)) / 100.0f);
    const f32 y = std::fabs(p->pos[1]);
    // y is the distance from the halfway line, so the band is the 8 units before the area's front
    // line on the side of midfield.
    return own_half(p, p->pos[1]) && y > depth - 8.0f && y < depth && std::fabs(p->pos[0]) < half_width;
}

// ---- calc_ai_sp_shoot_start ----

// 4. The move the charge would fire: from the shot level's slot on, else the union move; 0 none.
s32 charged_move(_PWORK* p) {
    const s32 s = MP_getShootLevel(p);
    // Level 3 searches all three slots, level 4 starts at the second and level 5 at the third.
    // Below 3 only the union move is left.
    s32 m = s >= 3 ? first_move(p, 0, s - 3) : 0;
    // If the move found is too dear, later slots are not tried; the union move is the one
    // fallback.
    if (m != 0 && !MI_chkGenkiPoint(p, m)) m = 0;
    if (m == 0) {
        m = union_of(p).union_waza;
        if (m != 0 && !MI_chkGenkiPoint(p, m)) m = 0;
    }
    return m;
}

// 5.
bool shoot_now(_PWORK* p) {
    // An opposing keeper close by is treated like a crowd and takes the last of the four entries.
    const int n = gk_near(p) ? 3 : opponents_near(p, f32(MM_getParam(2298)), true);
    return chance_by_count(2299, n);
}

// ---- calc_ai_sp_defense ----

// 3. Against a special shot in flight.
bool defend_the_shot(_PWORK* p) {
    // Teams below level 0 never go for the block. The draw for the others comes before the tests
    // of position.
    if (sp_level(p->team) < 0) return false;
    const int sc = score(p->team);
    if (!chance(sc < 0 ? 2440 : sc == 0 ? 2441 : 2442)) return false;
    if (!in_front_of_box(p)) return false;
    if ((pwk[1].area & PW_AREA_ATTR30) && own_half(p, pwk[1].pos[1])) return false;
    return facing_the_shot(p);
}

}  // namespace

bool calc_ai_shoot_collect(_PWORK* p) {
    // 1.
    s32 m = first_move(p, 0, 0);
    // The union move stands in when he has no shoot move, and it is then the one whose cost is
    // checked.
    if (m == 0) m = union_of(p).union_waza;
    if (m == 0) return false;
    // 2.
    const s32 st = match_mgr.state;
    if (st != MM_STATE_INPLAY && st != MM_STATE_WAZAAFTER && st != MM_STATE_TACTICS) return false;
    if (!MI_chkVelkorState(p) || !MI_chkGenkiPoint(p, m)) return false;
    // 3.
    if (p->shoot_power > 0.0f) return true;
    // 4.
    if (has_users(p->team)) {
        if (!users_button(p->team, 19)) return false;
        match_info.ai_union_shoot = 0;
        return true;
    }
    // 5.
    if (calc_ai_shoot_collect_union(p)) {
        match_info.ai_union_shoot = 1;
        return true;
    }
    if (calc_ai_shoot_collect_only(p)) {
        match_info.ai_union_shoot = 0;
        return true;
    }
    return false;
}

bool calc_ai_shoot_collect_union(_PWORK* p) {
    if (!chance(2264 + sp_level(p->team) + 3)) return false;
    for (int s = 0; s <= 2; s++) {
        const s32 m = MP_getWazaId(gidx(p), 0, s);
        // One shoot move he can't pay for rules the union charge out, even if the union move
        // itself is affordable.
        if (m != 0 && !MI_chkGenkiPoint(p, m)) return false;
    }
    const s32 u = union_of(p).union_waza;
    if (u == 0 || !MI_chkGenkiPoint(p, u)) return false;
    const s32 every = MM_getParam(2263);
    // Early in the state every call may try; after the frames in 2262 only those that fall on the
    // timing do. An interval of 0 lifts that limit.
    if (u32(match_info.state_frames) > u32(MM_getParam(2262)) && every != 0 && !CheckFrameTiming(every)) return false;
    const u32 period = match_mgr.period;
    const bool second = period == 1 || period == 3;
    // Four entries per kind of play: trailing adds 2, and period 1 or 3 adds 1. Kind 2, trailing
    // in such a period, reads 2270 + 8 + 2 + 1 = 2281.
    return chance(2270 + 4 * ai_kind(p) + (score(p->team) < 0 ? 2 : 0) + (second ? 1 : 0));
}

bool calc_ai_shoot_collect_only(_PWORK* p) {
    if (!CheckFrameTiming(MM_getParam(2290))) return false;
    const int sc = score(p->team);
    const int k = sc == 0 ? 0 : sc > 0 ? 2 : 4;
    // Pairs for level, leading and trailing, with the second of each for the opponents' half:
    // leading there reads 2291 + 2 + 1 = 2294.
    return chance(2291 + k + (own_half(p, p->pos[1]) ? 0 : 1));
}

bool calc_ai_sp_shoot_start(_PWORK* p) {
    // 1.
    if (has_users(p->team)) return users_button(p->team, 19);
    // 2.
    if (!chance(2297) || union_of(p).union_on != 0) return false;
    // 3.
    if (match_info.ai_union_shoot != 0) return MP_getShootLevel(p) > 2 && gk_near(p);
    // 4.
    if (charged_move(p) == 0) return MP_getShootPower(p) >= 0.9f;
    // 5.
    return shoot_now(p);
}

bool calc_ai_union_shoot_start(_PWORK* p) {
    const s32 u = union_of(p).union_on;
    if (u == 0) return false;
    // A move that calls for several performers starts at once; for a single one the draws or a
    // near keeper decide.
    if (move_performers(u) > 1) return true;
    if (chance(2303) && chance_by_count(2305, opponents_near(p, f32(MM_getParam(2304)), true))) return true;
    return gk_near(p);
}

bool calc_ai_sp_shoot_block(_PWORK* p) {
    if (!keeper_free(p)) return false;
    if (has_users(p->team)) return users_button(p->team, 22);
    if (sp_level(p->team) < 0) return false;
    const int sc = score(p->team);
    return chance(sc < 0 ? 2437 : sc == 0 ? 2438 : 2439);
}

bool calc_ai_sp_shoot_chain(_PWORK* p, bool allowed) {
    if (!keeper_free(p)) return false;
    if (has_users(p->team)) return users_hold(p->team, 22);
    if (!allowed) return false;
    // Three entries per level, in the order leading, level, trailing. Level 0 when trailing reads
    // 2320 + 2 = 2322.
    return chance(2320 + 3 * sp_level(p->team) + (1 - score(p->team)));
}

bool calc_ai_sp_offense(_PWORK* p) {
    // 1.
    if (p->act >= 1 && p->act <= 4) return false;
    if (has_users(p->team)) return users_button(p->team, 20);
    // 2.
    if (p->shoot_power > 0.0f) return false;
    // 3. The shoot moves afresh from his definition, up to the first he has.
    s16* w = match_info.pl_waza[gidx(p)];
    bool shooter = false;
    for (int s = 0; s <= 2 && !shooter; s++) {
        // This overwrites the match's move list as a side effect. The loop stops at the first move
        // found, so the slots after it keep their old value.
        w[s] = s16(GetPLYIDToWazID(p->ply_id, p->side, s, 0));
        shooter = w[s] != 0;
    }
    const s32 every = MM_getParam(shooter || union_of(p).union_waza != 0 ? 2330 : 2329);
    if (every != 0 && !CheckFrameTiming(every)) return false;
    // 4.
    return chance_by_count(2331, opponents_near(p, f32(sp_row(2335, p->team)), false));
}

bool calc_ai_sp_defense(_PWORK* p) {
    // 1.
    if (!keeper_free(p)) return false;
    const f32 to_ball = len2(p->pos, pwk[1].pos);
    // 2.
    if (has_users(p->team)) return to_ball <= f32(MM_getParam(2349)) && users_button(p->team, 21);
    // 3.
    if (match_info.mi_state == MI_STATE_WAZASHOOT) return defend_the_shot(p);
    // 4.
    if (!CheckFrameTiming(MM_getParam(2341))) return false;
    return to_ball <= f32(sp_row(2343, p->team)) && chance(2342);
}

bool calc_ai_sp_rtb(u8 team) {
    if (has_users(team)) return false;
    const int sc = score(team);
    return chance(sc > 0 ? 2350 : sc == 0 ? 2351 : 2352);
}

// *out is written only when the result is true.
bool calc_ai_hero_time(long team, _PWORK** out) {
    if (team < 0 || team > 1) return false;
    const u8 t = u8(team);
    if (has_users(t)) return false;
    const s32 every = sp_row(2224, t);
    // Here an interval of 0 switches the feature off, unlike the shoot and offense checks, where
    // it means no waiting.
    if (every == 0 || !CheckFrameTiming(every)) return false;
    const int sc = score(t);
    // Even offsets are for the team that off_tm names and odd ones for the other, in pairs for
    // level, leading and trailing.
    const int k = (match_info.off_tm == t ? 0 : 1) + (sc > 0 ? 2 : sc < 0 ? 4 : 0);
    if (!chance(2231 + k)) return false;
    _PWORK* hero = nullptr;
    // A squared distance, so a player more than about 31.6 from the ball is not considered.
    f32 best = 999.0f;
    for (int i = 0; i < 11; i++) {
        _PWORK* c = get_pw(t, u8(i));
        if (c == nullptr) continue;
        const f32 d = len2(c->pos, pwk[1].pos);
        if (d < best) {
            best = d;
            hero = c;
        }
    }
    // If the nearest is the player in slot 0 nobody is chosen; the next nearest is not tried.
    if (hero == nullptr || hero->team_no == 0) return false;
    *out = hero;
    return true;
}

bool calc_ai_corvalen_collect(_PWORK* p) {
    if (has_users(p->team)) return false;
    // Once the charge is under way it simply goes on, and corv_lv keeps the form picked at its
    // start.
    if (p->corv_power > 0.0f) return true;
    if (!MI_chkCorvEnable(p)) return false;
    const s32 kind = position_group(p);
    if (kind < 1001 || kind > 1003) return false;
    const int sc = score(p->team);
    // Three timings each for level, leading and trailing, one per position group: a midfielder who
    // is trailing reads 2577 + 1 = 2578.
    const int first = sc == 0 ? 2571 : sc > 0 ? 2574 : 2577;
    if (!CheckFrameTiming(MM_getParam(first + kind - 1001))) return false;
    const s32 c = sp_row(2581, p->team);
    const s32 most = sp_row(2587, p->team);
    // The draw comes last, so it is made only when the chance is above 0 and the team is below its
    // limit.
    if (c <= 0 || MI_chkCorvNum(p->team) >= most || _MatchRandomi(0, 99) >= c) return false;
    u8 form = 0;
    if (GetCorvalenPlyID(p->ply_id, 1) > 0) {
        const PLAYER_DEF* d = def_of(p);
        const u32 f = d != nullptr ? u32(d->flags) : 0;
        const bool lv = (f & PLYDEF_CORV_LV) != 0, stage2 = (f & PLYDEF_CORV_STAGE2) != 0;
        if (lv && !stage2) {
            form = 1;
        } else if (lv && stage2) {
            // With both flags set, the entry is the percentage for form 0; the rest of the draws
            // give form 1.
            form = _MatchRandomi(0, 99) >= MM_getParam(2580) ? 1 : 0;
        }
    }
    // Kept for calc_ai_corvalen_start, which waits until the charge has reached this level.
    p->corv_lv = form;
    return true;
}

bool calc_ai_corvalen_start(_PWORK* p) {
    if (has_users(p->team)) return false;
    const s8 want = s8(p->corv_lv);
    if (want < 0 || MP_getCorvLevel(p) < want) return false;
    // This parameter is a plain distance and is squared here, while most others in this section
    // are already squares.
    const f32 r = f32(MM_getParam(2602));
    return len2(pwk[1].pos, p->pos) <= r * r;
}

bool calc_ai_corvalen_keeper(_PWORK* p) {
    if (has_users(p->team)) return false;
    if (!MI_chkCorvEnable(p) || MI_chkCorvTime(p) || !ChkCorvalenGK(p->ply_id)) return false;
    const int sc = score(p->team);
    const int first = sc == 0 ? 2593 : sc > 0 ? 2596 : 2599;
    // An empty stamina takes the third entry even in the powered-up state, because it is tested
    // first.
    const int k = !MI_chkStamina(p) ? 2 : MI_chkVelkorState(p) ? 1 : 0;
    return chance(first + k);
}

int calc_ai_avatar_shoot_power(u8 team, bool second) {
    // Eight entries per level, trailing ones first, each group holding two lower limits and then
    // the two upper ones. Level 0 trailing with second set draws between entries 2414 and 2416.
    const int e = 2413 + 8 * sp_level(team) + 4 * (score(team) < 0 ? 0 : 1) + (second ? 1 : 0);
    return _MatchRandomi(MM_getParam(e), MM_getParam(e + 2));
}

int calc_ai_sp_gk_power(u8 team) {
    // Four entries per level: a lower and an upper limit for trailing, then the same for not
    // trailing. Level -3 when not trailing uses 2367 and 2368.
    const int e = 2377 + 4 * sp_level(team) + 2 * (score(team) < 0 ? 0 : 1);
    return _MatchRandomi(MM_getParam(e), MM_getParam(e + 1));
}
