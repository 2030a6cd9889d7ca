// Roles: cleared and given again every frame after the lines, attacking team first.
#include "match/role.h"

#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "match/MatchSetting.h"
#include "match/assist_system.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

namespace {

// Hands some players of both teams a role and a run target, starting afresh on each call.
// RoleSetting clears all 22 roles, then runs the role_setting functions for the attacking team and
// after that for the defending one. They share a bit set of team numbers in which a set bit means
// excluded or already taken: give() adds the chosen player and sel_near is handed the set for the
// next pick. Earlier functions therefore have first claim on the players, and a full set has to be
// ruled out before another pick.
constexpr u32 kFull = 0x7ff;
constexpr f32 kSupport = 7.68f;
constexpr f32 kSupportAhead = 9.6f;
constexpr f32 kSupportPull = 3.0f;
constexpr f32 kMarkGap = 3.2f;

// Bits above 10 are masked off, so only the 11 team numbers decide.
bool full(u32 set) { return (set & kFull) == kFull; }
f32 W() { return f32(MM_getParam(3)) / 100.0f; }
f32 G() { return f32(MM_getParam(4)) / 100.0f; }
u8 holder_no() { return match_info.main_pl[match_info.off_tm & 1]; }
_PWORK* holder() { return get_pw(match_info.off_tm & 1, holder_no()); }

// Role, target and set change together here; a caller that picks from its own copy of the set must
// add the player to that copy as well.
void give(_PWORK* p, s32 role, const float* trg, u32* set) {
    p->role = role;
    klvVecCpy(p->run_trg, trg);
    *set |= 1u << p->team_no;
}

// The formation targets of a team's 11 players with their team numbers.
void base_targets(u8 team, u8* nos, float (*b)[3]) {
    for (int i = 0; i < 11; i++) {
        nos[i] = u8(i);
        calc_base_pos(b[i], get_pw(team, u8(i)));
    }
}

// The own goal centre of a team.
void own_goal(u8 team, float* out) {
    out[0] = 0.0f, out[1] = match_info.dir_sign[team & 1][3] * G(), out[2] = 0.0f;
}

// A point `len` from `from` toward `to` on the ground.
void toward(float* out, const float* from, const float* to, f32 len) {
    const f32 a = klvCalAng2d(from, to);
    out[0] = from[0] + len * std::cos(a), out[1] = from[1] + len * std::sin(a), out[2] = 0.0f;
}

// One fixed sort of our own, so that a comparator that never answers "equal" gives the same order
// on every system.
void insertion_sort(ROLE_DIST* a, int n) {
    for (int i = 1; i < n; i++) {
        const ROLE_DIST x = a[i];
        int j = i;
        // Equal distances compare as -1 and are not shifted, so ties keep the order in which they
        // were filled in.
        while (j > 0 && compare_dist(&a[j - 1], &x) > 0) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = x;
    }
}

}  // namespace

int compare_dist(const void* a, const void* b) {
    return static_cast<const ROLE_DIST*>(a)->dist > static_cast<const ROLE_DIST*>(b)->dist ? 1 : -1;
}

void RoleSetting() {
    // 1.
    for (int i = 0; i < 22; i++) get_pw(u8(i))->role = ROLE_NONE;
    const u8 A = match_info.off_tm & 1, T = u8(1 - A);
    // In the keeper state both teams get only the assist system's role.
    const bool keeper = match_info.mi_state == MI_STATE_KEEPER;
    // 2.
    u32 set = get_exclude(A, 1, 1, 0);
    role_setting_assist_system(A, &set);
    if (!full(set) && !keeper) {
        role_setting_cross(A, &set);
        if (!full(set)) role_setting_support(A, &set);
    }
    // 3.
    set = get_exclude(T, 1, 1, 0);
    role_setting_assist_system(T, &set);
    if (!full(set) && !keeper) {
        role_setting_cover(T, &set);
        if (!full(set)) role_setting_mark(T, &set);
    }
}

void role_setting_assist_system(u8 team, u32* set) {
    const u8 t = team & 1;
    float pt[3] = {0.0f, 0.0f, 0.0f};
    if (!AS_chkPoint(t, pt)) return;
    const bool attacks = t == (match_info.off_tm & 1);
    _PWORK* best = nullptr;
    f32 bd = 0.0f;
    for (int i = 0; i < 11; i++) {
        if ((*set >> i) & 1u) continue;
        if (attacks && i == holder_no()) continue;
        _PWORK* p = get_pw(t, u8(i));
        // A player whose user is below 4 is passed over, even when he is nearest to the point.
        if (p->user < 4) continue;
        const f32 d = klvCalLen2dSQ(p->pos, pt);
        if (best == nullptr || d <= bd) best = p, bd = d;  // the later team number on a tie
    }
    if (best) give(best, ROLE_ASSIST, pt, set);
}

void role_setting_cross(u8 team, u32* set) {
    const u8 A = team & 1;
    // 1.
    u32 c = *set | (1u << holder_no());
    // The holder is blocked only in the local copy c, so *set does not count him and the support
    // step has to add him again.
    if (full(c)) return;
    // 2. only from the crossing area, and not from the own half
    const _PWORK* h = holder();
    if (!((h->area | pwk[1].area) & PW_AREA_ATTR26)) return;
    if (MI_chkSide(A, 3, h->pos[1], 0.0f)) return;
    // 3.
    const f32 s = pwk[1].pos[0] < 0.0f ? -1.0f : 1.0f, u = match_info.dir_sign[A][2], g = G();
    // With g = 47, u = 1 and the ball at x >= 0 the points are (0, 39), (5, 41) and (-5, 40). The
    // central one is filled first, then the ball's side, so a shortage of players costs the far
    // side.
    const float pts[3][3] = {{0.0f, u * (g - 8.0f), 0.0f}, {s * 5.0f, u * (g - 6.0f), 0.0f}, {-s * 5.0f, u * (g - 7.0f), 0.0f}};
    // 4.
    for (const auto& q : pts) {
        _PWORK* p = get_pw(A, sel_near(q, A, c));
        give(p, ROLE_CROSS, q, set);
        c |= 1u << p->team_no;
        if (full(c)) return;
    }
}

void role_setting_support(u8 team, u32* set) {
    const u8 A = team & 1;
    // 1.
    float R[3];
    MI_getOffMainCorrectPos(R);
    u32 c = *set | (1u << holder_no());
    if (full(c)) return;
    // 2. the wide point toward the nearer touch line, the inside point, the point behind
    const f32* ds = match_info.dir_sign[A];
    const f32 u = ds[2];
    float Q[3][3];
    for (auto& q : Q) klvVecCpy(q, R);
    const bool first_side = MI_chkSide(A, 0, R[0], 0.0f);
    Q[0][0] = R[0] + kSupport * (first_side ? ds[0] : ds[1]);
    Q[1][0] = R[0] + kSupport * (first_side ? ds[1] : ds[0]);
    Q[2][1] = R[1] - u * kSupport;
    // 3.
    bool dropped[3] = {false, false, false};
    // A wide point past the touch line becomes a point straight ahead: with W() = 34 and R at x =
    // 30, 37.68 is too wide, so the supporter goes to x = 30, 9.6 further up. If that lies beyond
    // the goal line, the point is dropped.
    for (int k = 0; k < 2; k++)
        if (std::fabs(Q[k][0]) > W()) {
            Q[k][0] = R[0];
            Q[k][1] = R[1] + u * kSupportAhead;
            dropped[k] = std::fabs(Q[k][1]) > G();
        }
    dropped[2] = std::fabs(Q[2][1]) > G();
    // 4.
    u8 nos[11];
    float B[11][3];
    base_targets(A, nos, B);
    // 5.
    for (int k = 0; k < 3; k++) {
        if (dropped[k]) continue;
        // The choice goes by formation targets, not by where the players stand now.
        const u8 n = sel_near(Q[k], 11, nos, B, c);
        float V[3];
        klvVecSub(V, B[n], Q[k]);
        const f32 len = klvVecLen(V);
        if (len > 0.000001f) {
            float moved[3];
            // The point is pulled toward the player's formation target by at most 3: a gap of 10
            // scales by 0.3, a gap of 2 by 1, which lands on the target. The length test above
            // keeps the division away from zero.
            klvVecScMul(V, V, std::fmin(len, kSupportPull) / len);
            klvVecAdd(moved, Q[k], V);
            // A pull that would bring the supporter closer to R is discarded, so he keeps his
            // spacing.
            if (!(klvCalLen2dSQ(moved, R) < klvCalLen2dSQ(Q[k], R))) klvVecCpy(Q[k], moved);
        }
        give(get_pw(A, n), ROLE_SUPPORT, Q[k], set);
        c |= 1u << n;
        if (full(c)) return;
    }
}

void role_setting_cover(u8 team, u32* set) {
    const u8 T = team & 1;
    float goal[3], X[3];
    own_goal(T, goal);
    toward(X, holder()->pos, goal, kMarkGap);
    u8 nos[11];
    float B[11][3];
    base_targets(T, nos, B);
    // No check for a full set here: RoleSetting calls this only while a defender is free.
    give(get_pw(T, sel_near(X, 11, nos, B, *set)), ROLE_COVER, X, set);
}

void role_setting_mark(u8 team, u32* set) {
    const u8 T = team & 1, A = u8(1 - T);
    float goal[3];
    own_goal(T, goal);
    // 1.
    const u32 ex = get_exclude(A, 1, 1, 0) | (1u << holder_no());
    ROLE_DIST cand[11];
    int n = 0;
    for (int i = 0; i < 11; i++) {
        // The holder is left out because the cover role already deals with him.
        if ((ex >> i) & 1u) continue;
        _PWORK* p = get_pw(A, u8(i));
        cand[n++] = ROLE_DIST{u8(i), klvCalLen2dSQ(p->pos, goal), p};
    }
    if (n == 0) return;
    // 2.
    insertion_sort(cand, n);
    // 3.
    u8 nos[11];
    float B[11][3];
    base_targets(T, nos, B);
    for (int k = 0; k < n; k++) {
        float X[3];
        toward(X, cand[k].p->pos, goal, kMarkGap);
        give(get_pw(T, sel_near(X, 11, nos, B, *set)), ROLE_MARK, X, set);
        // Tested after each marker, since the next sel_near needs a free defender.
        if (full(*set)) return;
    }
}
