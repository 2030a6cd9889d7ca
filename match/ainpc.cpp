// Computer players: the area searches; the decisions are placeholders until they are built (the
// computer never answers and plays at level 0).
#include "match/ainpc.h"

#include <cmath>

#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "match/matchinfo.h"

bool calc_ai_sp_rtb(u8) { return false; }
u32 calc_npc_kick(_PWORK*, float*, MI_STATE* kind) {
    *kind = MI_STATE_NONE;
    return 0;
}
f32 calc_ai_dribble(_PWORK* p) { return p->dir; }
int calc_ai_charge(_PWORK*) { return 0; }
int calc_ai_sliding(_PWORK*) { return 0; }
void calc_ai_catch_move(_PWORK*, float* speed, float*) { *speed = 0.0f; }
u32 calc_ai_kick(_PWORK*, float*, MI_STATE* kind) {
    *kind = MI_STATE_NONE;
    return 0;
}
int ComAiGetLevel(u8) { return 0; }

namespace {

constexpr f32 HALF_PI = 1.57079632679f;

f32 len2(const float* a, const float* b) {
    const f32 dx = a[0] - b[0], dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// Whether a point lies in the box ahead of pos.
bool in_box(const float* c, const float* pos, float len, float ang, float width) {
    const f32 to = std::atan2(c[1] - pos[1], c[0] - pos[0]);
    if (std::fabs(klvCalDiffAng(ang, to)) > HALF_PI) return false;
    const float a[2] = {pos[0] + width * std::cos(ang + HALF_PI), pos[1] + width * std::sin(ang + HALF_PI)};
    const float b[2] = {pos[0] + width * std::cos(ang - HALF_PI), pos[1] + width * std::sin(ang - HALF_PI)};
    const f32 d = calc_len_point_segline_2d(c, a, b);
    return d >= 0.0f && d <= len;
}

}  // namespace

u8 chk_exist(u8 team, const float* pos, float r2, u32 exclude) {
    u8 n = 0;
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = get_pw(team, u8(i));
        if (p != nullptr && len2(p->pos, pos) <= r2) n++;
    }
    return n;
}

u8 chk_exist(u8 team, const float* pos, float len, float ang, float width, u32 exclude) {
    u8 n = 0;
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = get_pw(team, u8(i));
        if (p != nullptr && in_box(p->pos, pos, len, ang, width)) n++;
    }
    return n;
}

u8 get_exist(u8 team, const float* pos, const float* near, float len, float ang, float width, u32 exclude) {
    u8 best = 100;
    f32 bd = 0.0f;
    for (int i = 0; i < 11; i++) {
        if (exclude & (1u << i)) continue;
        const _PWORK* p = get_pw(team, u8(i));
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
    if (l2 <= 0.0f) return std::sqrt(wx * wx + wy * wy);
    const f32 t = (wx * ux + wy * uy) / l2;
    if (t < 0.0f || t > 1.0f) return -1.0f;
    const f32 dx = wx - t * ux, dy = wy - t * uy;
    return std::sqrt(dx * dx + dy * dy);
}
