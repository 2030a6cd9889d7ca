/*
 * Pushes the listed characters out of each other and out of the stadium walls, then writes the
 * settled positions back to their work records. ChrColliCtrl loads each character into a slot of
 * gPressResult and repeats ChrCollision over the list until a pass finds no overlap or the pass
 * limit is reached. Meanwhile no record moves: pushes gather in entries keyed by their pusher, and
 * a position is start + move + pushes, so later characters see what earlier ones have just caused.
 * ChrBallCollision reads the records, so it sees the settled positions only after ChrColliCtrl.
 */
#include "colli/chr_colli.h"

#include <cmath>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/Capsule.h"
#include "colli/Math.h"
#include "colli/Sphere.h"
#include "colli/Vec2D.h"
#include "colli/klv_colli.h"
#include "colli/phys_rbody.h"
#include "match/ballctrl.h"

namespace colli {

// Slots go by list index, not by pwk index. Each colli_res points in here, and the next
// ChrColliCtrl call overwrites the contents.
_PressResult gPressResult[96];

namespace {

_Vec3D Pushes(const _PressResult* p) {
    _Vec3D s = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < p->pressNum; i++) Vec3D_Add(&s, &p->press[i].push);
    return s;
}

// start + move + the pushes so far.
_Vec3D Candidate(const _PressResult* p) {
    _Vec3D c, s = Pushes(p);
    Vec3D_Add(&c, &p->start, &p->move);
    Vec3D_Add(&c, &s);
    return c;
}

// The list entries must be elements of pwk. Their indices are not negative, so they cannot clash
// with CHR_KEY_MAP.
s16 Key(const _PWORK* pw) { return s16(pw - pwk); }

// Side-push factor: game parameter word at byte 0x1C14, in hundredths.
f32 SideFactor() {
    // The bound is checked in words, the read is in bytes, high byte first: 00 00 00 32 gives 50,
    // a factor of 0.5. Without the parameter the factor is 0.
    const int word = 0x1C14 / 4;
    if (app_wk.game_param == nullptr || word >= app_wk.game_param_num) return 0.0f;
    const u8* w = app_wk.game_param + 0x1C14;
    const s32 v = s32(u32(w[0]) << 24 | u32(w[1]) << 16 | u32(w[2]) << 8 | u32(w[3]));
    return f32(v) / 100.0f;
}

// The side vector: d turned a quarter towards D2's side, scaled.
_Vec3D SideVector(const _Vec2D& d, const _Vec2D& D2, f32 scale) {
    // For d = (1, 0) the choice is between (0, 1) and (0, -1); an angle of zero takes the first.
    const _Vec2D S = Vec2D_GetAngle(&d, &D2) >= 0.0f ? _Vec2D{-d.y, d.x} : _Vec2D{d.y, -d.x};
    return {S.x * scale, S.y * scale, 0.0f};
}

// Passes meet the same pair again, so a known key is ignored. Once the list is full, further keys
// are dropped.
void AddTouch(_PressResult* p, s16 key) {
    for (int i = 0; i < p->touchNum; i++)
        if (p->touch[i] == key) return;
    if (p->touchNum < CHR_TOUCH_MAX) p->touch[p->touchNum++] = key;
}

// Common form of the hits of both wall queries; t has a meaning only for the swept one.
struct MapContact {
    _Vec3D pos, normal;
    f32 depth, t;
    u32 attr;
    _OctNode* node;
};

}  // namespace

// Pushes b along v by the overlap times factor; a negative factor reverses the direction. Radii of
// 0.4 each and a v of length 0.6 overlap by 0.2, so a factor of 0.5 moves b by 0.1.
void SetPress(_PressResult* a, _PressResult* b, const _Vec3D* v, f32 factor, s16 key) {
    // 1.
    _Vec3D V = *v;
    f32 depth;
    const f32 m = Vec3D_Length(&V);
    // Too short a vector gives no direction. The flat line between the starts replaces it, and if
    // that is too short as well nothing is pushed.
    if (m < 1e-4f) {
        Vec3D_Sub(&V, &b->start, &a->start);
        V.z = 0.0f;
        if (Vec3D_SquareLength(&V) < 1e-8f) return;
        depth = a->radius > b->radius ? a->radius : b->radius;
    } else {
        depth = a->radius + b->radius - m;
    }
    // 2.
    _Vec3D push;
    Vec3D_Normal(&push, &V);
    Vec3D_Scale(&push, depth * factor);
    // 3.
    for (int i = 0; i < b->pressNum; i++)
        if (b->press[i].key == key) {
            // A pusher met again in a later pass adds to its entry, so it takes up one place only.
            Vec3D_Add(&b->press[i].push, &push);
            return;
        }
    if (b->pressNum < CHR_PRESS_MAX) b->press[b->pressNum++] = _PressEntry{a->pri, key, push};
}

void SetTouch(_PressResult* a, _PressResult* b, s16 keyA, s16 keyB) {
    AddTouch(a, keyB);
    AddTouch(b, keyA);
}

void ChrMapCollision(const _Vec3D* P, _PressResult* press) {
    // 1.
    _Vec3D M;
    Vec3D_Sub(&M, P, &press->start);
    M.z = 0.0f;
    const f32 r = press->radius;
    // The centre lies a radius and 0.01 above the feet, which keeps the sphere just clear of a
    // level floor at foot height.
    const f32 h = press->start.z + r + 0.01f;
    // Polygons with a mask bit in their attribute are left out: bit 22 for everyone, bit 25 unless
    // PRESS_STATE_WALLFLAG is set.
    const u32 mask = (press->state & PRESS_STATE_WALLFLAG) ? 0x400000u : 0x2400000u;
    const f32 len = Vec3D_Length(&M);
    MapContact kept[OCT_RESULT_MAX];
    int n = 0;
    const bool swept = len > r;
    if (swept) {
        // 2. A swept capsule, so a long move cannot pass through a thin wall.
        const _Vec3D B = {press->start.x, press->start.y, h}, E = {B.x + M.x, B.y + M.y, h};
        _ResultCapsuleWork res;
        CheckCapsule(app_wk.colli_blk, press->node, true, mask, &B, &E, r, &res);
        f32 tmin = 3.4e38f;
        for (int i = 0; i < res.count; i++) {
            const _ResultCapsule& e = res.hit[i];
            if (e.t < tmin) tmin = e.t;
            bool matched = false;
            for (int k = 0; k < n; k++) {
                // Normals within about 11 degrees count as one wall, of which the earliest contact
                // on the path is kept.
                if (Vec3D_Dot(&kept[k].normal, &e.normal) < 0.98f) continue;
                matched = true;
                if (e.t < kept[k].t) {
                    kept[k].pos = e.pos;
                    kept[k].depth = e.depth;
                    kept[k].t = e.t;
                    kept[k].attr = e.attr;
                    kept[k].node = e.node;
                }
            }
            if (!matched) kept[n++] = MapContact{e.pos, e.normal, e.depth, e.t, e.attr, e.node};
        }
        // Contacts more than a diameter beyond the first are dropped. With r = 0.4, a move of 2
        // and tmin = 0.3, the cut is 0.3 + 0.8 / 2 = 0.7.
        const f32 cut = tmin + 2.0f * r / len;
        int m = 0;
        for (int k = 0; k < n; k++)
            if (!(kept[k].t > cut)) kept[m++] = kept[k];
        n = m;
    } else {
        // 3.
        const _Vec3D c = {P->x, P->y, h};
        _ResultSphereWork res;
        CheckSphere(app_wk.colli_blk, press->node, true, mask, &c, &M, r, &res);
        for (int i = 0; i < res.count; i++) {
            const _ResultSphere& e = res.hit[i];
            bool matched = false;
            for (int k = 0; k < n && !matched; k++) {
                // Here contacts merge only if they are also close together, and the deepest one
                // wins.
                if (Vec3D_Dot(&kept[k].normal, &e.normal) < 0.999f || !Vec3D_Same(&kept[k].pos, &e.pos, 0.9f * r)) continue;
                matched = true;
                if (e.depth > kept[k].depth) {
                    kept[k].pos = e.pos;
                    kept[k].depth = e.depth;
                    kept[k].attr = e.attr;
                    kept[k].node = e.node;
                }
            }
            if (!matched) kept[n++] = MapContact{e.pos, e.normal, e.depth, 0.0f, e.attr, e.node};
        }
    }
    // 4.
    if (n > 0) press->node = kept[0].node;
    // 5.
    const f32 vertical = swept ? 0.99f : 0.999f;
    for (int k = 0; k < n; k++) {
        const MapContact& c = kept[k];
        // Floors and ceilings give no sideways push.
        if (std::fabs(c.normal.z) >= vertical) continue;
        _Vec3D push;
        if (swept) {
            // The flattened normal is stretched back to unit length, so the push has the full
            // depth. The other branch just drops z: normal (0.8, 0, 0.6) and depth 0.1 give 0.1
            // here and 0.08 there.
            push = {c.normal.x, c.normal.y, 0.0f};
            Vec3D_Normal(&push);
            Vec3D_Scale(&push, c.depth);
        } else {
            Vec3D_Scale(&push, &c.normal, c.depth);
            push.z = 0.0f;
        }
        if (c.attr & 0x2000000u) press->state |= PRESS_STATE_MAP25;
        _PressEntry* entry = nullptr;
        for (int i = 0; i < press->pressNum; i++)
            if (press->press[i].key == CHR_KEY_MAP) entry = &press->press[i];
        // All walls share one entry, so the two walls of a corner add up.
        if (entry != nullptr) {
            Vec3D_Add(&entry->push, &push);
            continue;
        }
        press->area |= 0x8;
        if (press->pressNum >= CHR_PRESS_MAX) break;
        press->press[press->pressNum++] = _PressEntry{0xFF, CHR_KEY_MAP, push};
        press->state |= PRESS_STATE_MAP;
    }
}

// Returns 1 if the character overlapped another one; a wall contact alone does not ask for another
// pass.
int ChrCollision(int i, _PWORK** list, int n) {
    _PressResult* pi = list[i]->colli_res;
    // 1.
    _Vec3D P = Candidate(pi);
    P.z = 0.0f;
    if (!(pi->state & PRESS_STATE_MAP) && Vec3D_Same(&P, &pi->last)) return 0;
    // 2.
    if (app_wk.colli_blk != nullptr) ChrMapCollision(&P, pi);
    // 3.
    const f32 s = SideFactor();
    // 4.
    int result = 0;
    const s16 ki = Key(list[i]);
    for (int j = 0; j < n; j++) {
        if (j == i) continue;
        _PressResult* pj = list[j]->colli_res;
        const s16 kj = Key(list[j]);
        // Q includes the pushes given so far, while P stays as it was before this turn's wall and
        // character pushes.
        _Vec3D Q = Candidate(pj);
        Q.z = 0.0f;
        _Vec3D D;
        Vec3D_Sub(&D, &Q, &P);
        const f32 rr = pi->radius + pj->radius;
        if (!(Vec3D_SquareLength(&D) < rr * rr)) continue;
        pi->area |= 0x2;
        pj->area |= 0x2;
        SetTouch(pi, pj, ki, kj);
        result = 1;
        auto halfEach = [&]() {
            // D points from pi to pj, hence the opposite signs: each gives way by half the
            // overlap.
            SetPress(pi, pj, &D, 0.5f, ki);
            SetPress(pj, pi, &D, -0.5f, kj);
        };
        // The order of the cases matters. A character held by a bit 25 wall does not yield, so the
        // other takes the whole overlap; any other wall contact splits it; only then does the
        // higher priority push the lower one away.
        if (pi->state & PRESS_STATE_MAP25) {
            SetPress(pi, pj, &D, 1.0f, ki);
        } else if (pj->state & PRESS_STATE_MAP25) {
            SetPress(pj, pi, &D, -1.0f, kj);
        } else if ((pi->state | pj->state) & PRESS_STATE_MAP) {
            halfEach();
        } else if (pi->pri > pj->pri) {
            const _Vec2D D2 = {D.x, D.y};
            const _Vec3D own = Pushes(pi);
            const _Vec2D d = {pi->move.x + own.x, pi->move.y + own.y};
            const f32 ld = Vec2D_Length(&d), lD = Vec2D_Length(&D2);
            if (Vec2D_SquareLength(&D2) <= 1e-9f) {
                halfEach();
            } else if (ld > 1e-6f && lD > 1e-6f) {
                SetPress(pi, pj, &D, 1.0f, ki);
                // The length of S shortens the side push instead of setting it. With ld = 0.1, lD
                // = 0.5 and radii of 0.4, S is 0.02 long, so SetPress pushes by (0.8 - 0.02) * s.
                const _Vec3D S = SideVector(d, D2, ld / lD);
                SetPress(pi, pj, &S, s, ki);
            } else {
                SetPress(pi, pj, &D, 1.0f, ki);
            }
        } else if (pi->pri < pj->pri) {
            // D is reversed so that D2 again points from the stronger character to the weaker one.
            const _Vec2D D2 = {-D.x, -D.y};
            const _Vec3D own = Pushes(pj);
            const _Vec2D d = {pj->move.x + own.x, pj->move.y + own.y};
            const f32 ld = Vec2D_Length(&d), lD = Vec2D_Length(&D2);
            if (Vec2D_SquareLength(&D2) <= 1e-9f) {
                halfEach();
            } else if (ld > 1e-6f && lD > 1e-6f) {
                SetPress(pj, pi, &D, -1.0f, kj);
                const _Vec3D S = SideVector(d, D2, lD / ld);
                SetPress(pj, pi, &S, -s, kj);
            } else {
                SetPress(pj, pi, &D, -1.0f, kj);
            }
        } else {
            halfEach();
        }
    }
    // 5.
    pi->last = Candidate(pi);
    return result;
}

void ChrColliCtrl(_PWORK** list, int n) {
    // Characters past the 96 slots are left untouched.
    if (n > 96) n = 96;
    // 1.
    for (int i = 0; i < n; i++) {
        _PWORK* pw = list[i];
        _PressResult* p = &gPressResult[i];
        pw->colli_res = p;
        p->radius = pw->radius;
        // Clears the contact bits of the last frame and keeps the rest of area.
        p->area = u16(pw->area & ~0xFu);
        p->pri = pw->colli_pri;
        p->state = (pw->flag & 0x4) ? PRESS_STATE_WALLFLAG : 0;
        p->start = {pw->pos[0], pw->pos[1], pw->pos[2]};
        p->last = p->start;
        p->move = {pw->mvec[0], pw->mvec[1], pw->mvec[2]};
        p->node = nullptr;
        p->touchNum = 0;
        p->pressNum = 0;
    }
    // 2.
    for (int pass = 0; pass < CHR_PASS_MAX; pass++) {
        int touched = 0;
        // The |= does not short-circuit, so every character gets its turn in a pass.
        for (int i = 0; i < n; i++) touched |= ChrCollision(i, list, n);
        if (!touched) break;
    }
    // 3.
    for (int i = 0; i < n; i++) {
        _PWORK* pw = list[i];
        _PressResult* p = pw->colli_res;
        const _Vec3D s = Pushes(p);
        Vec3D_Add(&p->move, &s);
        pw->pos[0] = p->start.x + p->move.x;
        pw->pos[1] = p->start.y + p->move.y;
        pw->pos[2] = p->start.z + p->move.z;
        // The move is now part of the position; left in place it would be applied again.
        pw->mvec[0] = pw->mvec[1] = pw->mvec[2] = 0.0f;
        pw->touch_num = s16(p->touchNum);
        // Copies the whole array; only the first touch_num entries belong to this frame.
        std::memcpy(pw->touch, p->touch, sizeof pw->touch);
        pw->area = p->area;
        pw_update_pos(pw);
    }
}

void ChrBallCollision(_PWORK** list, int n) {
    _PWORK* ball = bctrl_get_pw();
    _RigidBody* body = bctrl_get_rbody();
    if (ball == nullptr || body == nullptr || n <= 0) return;
    ball->area &= u16(~0xFu);
    pw_update_pos(ball);
    _Vec3D cur, prev;
    CoordinateCollisionToKlv(&cur, &body->pos);
    CoordinateCollisionToKlv(&prev, &body->prevPos);
    const f32 r = ball->radius;
    // A ball that moved more than half its radius, 0.055 for a radius of 0.11, is tested as a
    // capsule along its path, so it cannot skip over a character between two steps.
    const bool swept = Vec3D_Distance(&cur, &prev) > 0.5f * r;
    _Capsule ballCap;
    _Sphere ballSph;
    if (swept) Capsule_InitPos(&ballCap, &prev, &cur, r);
    else Sphere_Init(&ballSph, &cur, r);
    for (int i = 0; i < n; i++) {
        _PWORK* pw = list[i];
        const _Vec3D foot = {pw->pos[0], pw->pos[1], pw->pos[2]}, head = {foot.x, foot.y, foot.z + pw->height};
        _Capsule body2;
        Capsule_InitPos(&body2, &foot, &head, pw->radius);
        if (swept ? Capsule_ChkCapsule(&body2, &ballCap) : Capsule_ChkSphere(&body2, &ballSph)) pw->area |= 0x4;
    }
}

}  // namespace colli
