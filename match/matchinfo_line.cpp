// Lines, offside and the claim of the ball: each team's lanes and depth lines around a reference
// point and the formation targets on them, the offside lines and flags, the cover of the ball
// carrier, and the table of points where each player can claim the ball.
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Circle.h"
#include "colli/Line.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/ainpc.h"
#include "match/ball.h"
#include "match/ballctrl.h"
#include "match/input.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/endian.h"

namespace {

f32 P(int n) { return f32(MM_getParam(n)); }
f32 W() { return P(3) / 100.0f; }
f32 G() { return P(4) / 100.0f; }

// The ball's position: the ball's character record (slot 1).
const f32* ball_pos() { return pwk[1].pos; }

_PWORK* off_main() {
    const u8 a = match_info.off_tm & 1;
    return get_pw(a, match_info.main_pl[a]);
}

// Position-table word of a player's playing position (0 without a table or a row).
s32 pos_word(const _PWORK* p, int word) {
    if (app_wk.pos_tbl == nullptr || p->field_pos < 0 || p->field_pos >= app_wk.pos_num) return 0;
    return s32(get_be32(app_wk.pos_tbl + 28 * p->field_pos + 4 * word));
}

// a lies beyond b toward sign s.
bool beyond(f32 s, f32 a, f32 b) { return s * (a - b) > 0.0f; }

// One fixed sort of our own, so that a comparator that never answers "equal" gives the same order
// on every system.
template <class T> void insertion_sort(T* a, int n, int (*cmp)(const void*, const void*)) {
    for (int i = 1; i < n; i++) {
        T x = a[i];
        int j = i;
        while (j > 0 && cmp(&a[j - 1], &x) > 0) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = x;
    }
}

}  // namespace

// ---- lanes and depth lines ----

void MI_calcLine(u8 team, float* ref) {
    const u8 t = team & 1;
    f32* line = match_info.line[t];
    line[0] = ref[0] * P(2033) / 100.0f;
    for (int k = 1; k <= 6; k++) {
        const f32 s = match_info.dir_sign[t][(k & 1) ? 0 : 1];
        line[k] = line[0] + (P(2034 + k) / 100.0f) * (s * W() - line[0]);
    }
    if (t == (match_info.off_tm & 1)) {
        calc_line_y_off(t, ref);
        return;
    }
    // the defence answers the attackers' lines of the same call sequence
    const f32* a = match_info.line_off[1 - t];
    const f32 v = match_info.dir_sign[t][3], d = v * P(2051) / 100.0f;
    f32* o = match_info.line_off[t];
    o[0] = v * (G() - P(2052) / 100.0f);
    o[1] = o[2] = o[3] = a[7] + d;
    o[4] = a[6] + d;
    o[5] = a[5] + d;
    o[6] = a[4] + d;
    o[7] = a[2] + d;
}

void calc_line_y_off(u8 team, float* ref) {
    const u8 t = team & 1;
    const f32 b = ref[1], u = match_info.dir_sign[t][2];
    // 1.
    const f32 K = -u * (G() - P(2047) / 100.0f);
    // 2.
    f32 D = b - u * P(2048) / 100.0f;
    if (beyond(u, D, u * P(2042) / 100.0f)) D = u * P(2042) / 100.0f;
    if (beyond(-u, D, K + u * P(2041) / 100.0f)) D = K + u * P(2041) / 100.0f;
    // 3.
    f32 M = D + u * P(2050) / 100.0f;
    if (beyond(u, b + u * P(2045) / 100.0f, M)) M = b + u * P(2045) / 100.0f;
    if (beyond(u, M, u * P(2043) / 100.0f)) M = u * P(2043) / 100.0f;
    // 4.
    f32 F = D + u * P(2049) / 100.0f;
    const f32 f_min = b + u * (P(2045) + P(2046)) / 100.0f;
    if (beyond(u, f_min, F)) F = f_min;
    if (beyond(u, F, u * P(2044) / 100.0f)) F = u * P(2044) / 100.0f;
    // 5. thirds of the way between the lines
    f32* o = match_info.line_off[t];
    o[0] = K;
    o[1] = o[2] = D;
    o[3] = D + u * std::fabs(D - M) / 3.0f;
    o[4] = M - u * std::fabs(M - D) / 3.0f;
    o[5] = M;
    o[6] = M + u * std::fabs(M - F) / 3.0f;
    o[7] = F;
}

void calc_base_pos(float* out, _PWORK* p) {
    const u8 t = p->team & 1;
    const s32 lane = pos_word(p, 2), depth = pos_word(p, 3);
    out[0] = match_info.line[t][lane >= 0 && lane < 7 ? lane : 0] + (f32(pos_word(p, 5)) / 100.0f) * match_info.dir_sign[t][1];
    out[1] = match_info.line_off[t][depth >= 0 && depth < 8 ? depth : 0] +
             (f32(pos_word(p, 6)) / 100.0f) * match_info.dir_sign[t][2];
    out[2] = 0.0f;
}

// ---- offside ----

bool MI_chkSide(u8 team, u32 k, float a, float b) {
    if (match_info.dir_sign[team & 1][k & 3] < 0.0f) return a < b;
    return a > b;
}

// Nearer his own goal line first; equal is never answered.
int compare_mg(const void* a, const void* b) {
    const _PWORK* pa = *static_cast<_PWORK* const*>(a);
    const _PWORK* pb = *static_cast<_PWORK* const*>(b);
    return MI_chkSide(pa->team, 3, pa->pos[1], pb->pos[1]) ? -1 : 1;
}

void cal_offside() {
    for (u8 t = 0; t < 2; t++) {
        // 1.
        _PWORK* list[11];
        for (int i = 0; i < 11; i++) list[i] = get_pw(t, u8(i));
        insertion_sort(list, 11, compare_mg);
        // 2.-4.
        f32 L = list[1]->pos[1];
        if (MI_chkSide(t, 3, ball_pos()[1], L)) L = ball_pos()[1];
        if (MI_chkSide(t, 2, L, 0.0f)) L = 0.0f;
        // 5.
        match_info.offside_line_y[t] = L;
    }
}

void set_offside(u8 kicker) {
    const u8 A = match_info.off_tm & 1;
    const f32 u = match_info.dir_sign[A][2], L = match_info.offside_line_y[1 - A], by = ball_pos()[1];
    const bool throw_in = match_mgr.state == MM_STATE_THROWIN;
    for (int i = 0; i < 11; i++) {
        const f32 y = get_pw(A, u8(i))->pos[1];
        const bool clear = throw_in || i == kicker || MI_chkSide(A, 3, y - u, L) || MI_chkSide(A, 3, y - u, by) ||
                           MI_chkSide(A, 3, y, 0.0f);
        match_info.offside_flag[i] = clear ? 0 : 1;
    }
}

bool MI_chkOffside(u8 team_no) {
    if (team_no >= 11 || !match_info.offside_flag[team_no]) return false;
    const u8 A = match_info.off_tm & 1;
    return MI_chkSide(A, 2, get_pw(A, team_no)->pos[1], 0.0f);
}

// ---- claim table ----

void MI_setCorrectPos(u8 global, int step, u32 ok, float* pos) {
    if (global >= MI_PLAYERS || step < 0 || step >= MI_CORRECT_STEPS) return;
    std::memcpy(match_info.correct_pt[global][step], pos, sizeof match_info.correct_pt[0][0]);
    match_info.correct_ok[global][step] = ok;
}

u32 MI_getCorrectPos(_PWORK* p, float* out, int step) {
    const u8 g = p->ply_no < MI_PLAYERS ? p->ply_no : 0;
    if (step < 0) {
        for (int n = 0; n < MI_CORRECT_STEPS; n++)
            if (match_info.correct_ok[g][n]) {
                std::memcpy(out, match_info.correct_pt[g][n], sizeof match_info.correct_pt[0][0]);
                return match_info.correct_ok[g][n];
            }
        std::memcpy(out, match_info.correct_pt[g][MI_CORRECT_STEPS - 1], sizeof match_info.correct_pt[0][0]);
        return 0;
    }
    if (step >= MI_CORRECT_STEPS) step = MI_CORRECT_STEPS - 1;
    std::memcpy(out, match_info.correct_pt[g][step], sizeof match_info.correct_pt[0][0]);
    return match_info.correct_ok[g][step];
}

void MI_setCorrectFrame(_PWORK* p, int step) {
    if (p->ply_no < MI_PLAYERS) match_info.correct_frame[p->ply_no] = step;
}

int MI_getCorrectFrame(_PWORK* p) { return p->ply_no < MI_PLAYERS ? match_info.correct_frame[p->ply_no] : -1; }

namespace {

// The ball's steps ahead are the same for every player of a frame: each step's point and segment are
// set up once and kept while the ball's position and its prediction stay as they were.
struct ClaimSteps {
    bool valid = false;
    float ball[3];
    float fut[MI_CORRECT_STEPS][3];  // BallGetFuturePos(n + 2)
    colli::_Line2D seg[MI_CORRECT_STEPS];
};
ClaimSteps claim_steps;

const ClaimSteps& claim_steps_now() {
    ClaimSteps& c = claim_steps;
    const f32(*future)[3] = bctrl_get_cnst_work()->future_pos;
    static_assert(MI_CORRECT_STEPS + 1 <= BCTRL_FUTURE_NUM);
    if (c.valid && std::memcmp(c.ball, ball_pos(), sizeof c.ball) == 0 &&
        std::memcmp(c.fut, future + 1, sizeof c.fut) == 0)
        return c;
    klvVecCpy(c.ball, ball_pos());
    float prev[3];
    klvVecCpy(prev, c.ball);
    for (int n = 0; n < MI_CORRECT_STEPS; n++) {
        BallGetFuturePos(n + 2, c.fut[n]);
        const colli::_Vec2D s0 = {prev[0], prev[1]}, s1 = {c.fut[n][0], c.fut[n][1]};
        colli::Line_InitPos(&c.seg[n], &s0, &s1);
        klvVecCpy(prev, c.fut[n]);
    }
    c.valid = true;
    return c;
}

// A step of a player's row of the claim table, word by word: each player fills 89 steps a frame,
// and in the sanitizer build a memcpy of 12 bytes is a checked call and each index into the whole
// table a check of its own.
inline void set_correct(f32 (*pts)[3], u32* oks, int step, u32 ok, const float* pos) {
    pts[step][0] = pos[0], pts[step][1] = pos[1], pts[step][2] = pos[2];
    oks[step] = ok;
}

}  // namespace

void calc_ball_correct(_PWORK* p) {
    const u8 g = p->ply_no;
    if (g >= MI_PLAYERS) return;
    const ClaimSteps& steps = claim_steps_now();
    f32(*const pts)[3] = match_info.correct_pt[g];
    u32* const oks = match_info.correct_ok[g];
    // 1.
    match_info.correct_frame[g] = -1;
    const float* prev = steps.ball;
    const f32 h = 1.5f * p->height, mx = 1.5f + W(), my = 1.5f + G();
    const bool holder = match_info.mi_state == MI_STATE_DRIBBLE && p == off_main() && p->user < 8 &&
                        BTNWork(p->user) != nullptr && BTNWork(p->user)->value != 0.0f;
    const f32 spd = match_info.player_param[g].spd_normal;
    const colli::_Vec2D at = {p->pos[0], p->pos[1]};
    // 2.
    for (int n = 0; n < MI_CORRECT_STEPS; n++) {
        // a.
        const float* fut = steps.fut[n];
        // b.
        u32 ok = 0;
        float pt[3];
        if (prev[2] <= h || fut[2] <= h) {
            // c.
            f32 r = (n == 0 && holder) ? 0.2f : 0.1f;
            r += 2.0f * f32(n + 1) * spd;
            // d.
            const f32 dx = prev[0] - p->pos[0], dy = prev[1] - p->pos[1], sq = dx * dx + dy * dy;
            if (r >= (sq <= 0.0f ? 0.0f : std::sqrt(sq))) {  // klvCalLen2d(p->pos, prev), inline
                ok = 1;
                pt[0] = prev[0], pt[1] = prev[1];
            } else {
                // e. the first crossing of the step with the player's reach
                const colli::_Circle2D c = {at, r};
                colli::_Vec2D x[2];
                if (colli::Circle_CalcLineInter(&c, &steps.seg[n], x) > 0) {
                    ok = 1;
                    pt[0] = x[0].x, pt[1] = x[0].y;
                }
            }
        }
        // f.
        if (ok) {
            pt[2] = fut[2] <= h ? fut[2] : prev[2];
            if (match_info.correct_frame[g] == -1) match_info.correct_frame[g] = n;
        } else {
            pt[0] = fut[0], pt[1] = fut[1], pt[2] = fut[2];
        }
        // g.
        set_correct(pts, oks, n, ok, pt);
        // h. a point 1.5 beyond a line ends the row
        bool clamped = false;
        if (std::fabs(pt[0]) >= mx) pt[0] = pt[0] < 0.0f ? -mx : mx, clamped = true;
        if (std::fabs(pt[1]) >= my) pt[1] = pt[1] < 0.0f ? -my : my, clamped = true;
        if (clamped) {
            for (int k = n + 1; k < MI_CORRECT_STEPS; k++) set_correct(pts, oks, k, ok, pt);
            return;
        }
        // i.
        prev = fut;
    }
}

void MI_getOffMainCorrectPos(float* out) {
    if (klvwk.speed != 128) {
        klvVecCpy(out, ball_pos());
        return;
    }
    if (match_info.mi_state == MI_STATE_DRIBBLE) {
        klvVecCpy(out, off_main()->pos);
        return;
    }
    klvVecCpy(out, match_info.correct_pos);
}

// ---- cover of the ball carrier ----

void calc_cover2nd() {
    const u8 A = match_info.off_tm & 1, T = u8(1 - A);
    // 1.
    const s32 st = match_info.mi_state;
    if (match_mgr.state != MM_STATE_INPLAY || (st >= MI_STATE_SHOOT && st <= MI_STATE_WAZASHOOT) ||
        match_info.user_bit[T] == 0) {
        match_info.state_timer2 = -1.0f;
        return;
    }
    // 2.
    match_info.state_timer2 -= klvwk.frames_f;
    if (match_info.state_timer2 > 0.0f) return;
    match_info.state_timer2 = -1.0f;
    // 3.
    u32 exclude = get_exclude(T, 1, 1, 0);
    float C[3];
    klvVecCpy(C, off_main()->pos);
    const float goal[3] = {0.0f, match_info.dir_sign[T][3] * G(), 0.0f};
    const f32 a = klvCalAng2d(C, goal);
    // 4.
    if (chk_exist(T, C, 9.0f, exclude) > 0 || chk_exist(T, C, 5.0f, a, 9.0f, exclude) > 0) return;
    // 5.
    const float Q[3] = {C[0] + 8.0f * std::cos(a), C[1] + 8.0f * std::sin(a), 0.0f};
    match_info.state_timer2 = 60.0f;
    for (int i = 0; i < 11; i++)
        if (get_pw(T, u8(i))->user < 8) exclude |= 1u << i;
    match_info.state_pl = sel_near(Q, T, exclude);
}
