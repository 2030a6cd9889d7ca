// Key-frame evaluation: the state of every part at one time, built in fixed scratch pools (no
// allocation while drawing), with parents' motion handed down to children and the draw order.
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "library/wii_debug.h"
#include "ui/SprAnim.h"

// Turns key-framed animation data into a snapshot of every part at one time.
// SsdataMakeCurrentFrameData evaluates each channel into a single key, in records taken from fixed
// pools; when parts have parents it also evaluates time 0 and composes both copies from parent to
// child. ssdataCalcFrameDrawPriority can then sort the parts for drawing. Time runs in 1/32 frame
// while keys hold whole frames, and channel values are fixed point over the data's value unit.
// SprAnim_Initialize must have allocated the pools, and SprAnim_ResetCalcBuff ends the life of
// every snapshot at once.
CALC_POOL g_CalcData[CALC_POOL_NUM];
u8 g_ssaCallbackNeed_f;

namespace {

struct PoolDef {
    s32 capacity;
    u32 size;
    const char* msg;
};
// Indexed by the CALC_ values, so the rows must keep that enum's order. Capacity counts records;
// size is the bytes of one record.
const PoolDef g_astCalcBuffSize[CALC_POOL_NUM] = {
    {32, sizeof(SSAL_DATA), "Calc SSAL_DATA alloc over max=%d\n"},
    {512, sizeof(SSAL_PARTS), "Calc SSAL_PARTS alloc over max=%d\n"},
    {256, 4, "Calc ChildID alloc over max=%d\n"},
    {7168, sizeof(SSAL_KEYFRAMEDATA), "Calc SSAL_KEYFRAMEDATA alloc over max=%d\n"},
    {2048, sizeof(SSAL_KEYFRAMEPARAM), "Calc SSAL_KEY_FRAME_PARAM alloc over max=%d\n"},
    {1024, sizeof(SSAL_USER_DATA), "Calc SSAL_USER_DATA alloc over max=%d\n"},
    {768, sizeof(SSAL_KEYFRAMECOLOR), "Calc SSAL_KEYFRAMECOLOR alloc over max=%d\n"},
    {768, sizeof(SSAL_KEYFRAMEVERTEX), "Calc SSAL_KEYFRAMEVERTEX alloc over max=%d\n"},
    {32, sizeof(SSAL_PRIORITY), "SSAL_PRIORITY alloc over max=%d\n"},
    {256, 4, "Parts ID alloc over max=%d\n"},
    {256, 4, "Priority alloc over max=%d\n"},
};

template <class T> T* take(int pool, int n) {
    CALC_POOL& p = g_CalcData[pool];
    // Records are handed out by moving `used` forward and are not cleared. The test is >=, so the
    // last record stays unused: a pool of 32 gives out 31. A refusal takes nothing.
    if (p.buff == nullptr || n < 0 || p.used + n >= p.capacity) {
        cprintf(g_astCalcBuffSize[pool].msg, p.capacity);
        return nullptr;
    }
    T* r = static_cast<T*>(p.buff) + p.used;
    p.used += n;
    return r;
}

// Float to int toward zero, saturating (a broken file must not make the conversion undefined).
s32 trunc_i(f32 v) {
    // NaN is the only value that differs from itself.
    if (!(v == v)) return 0;
    // The bounds are the floats next to 2^31 in size, because 2^31 itself does not fit an s32.
    if (v >= 2147483520.0f) return 0x7FFFFF80;
    if (v <= -2147483520.0f) return -0x7FFFFF80;
    return s32(v);
}
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
s32 round_i(f32 v) { return trunc_i(v >= 0 ? v + 0.5f : v - 0.5f); }
f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Key lookup over keys sorted by frame: prev is the last key at or before T, next the first after
// it (0 when none). Answers false when T lies before the first key (or there are no keys).
template <class K> bool key_pos(s32 T, s32 num, const K* keys, s32 bin, s32* prev, s32* next) {
    *prev = *next = 0;
    // T is in 1/32 frame, so frame 15 is 480. The products are 64-bit because a large frame number
    // times 32 would overflow 32 bits.
    if (num <= 0 || keys == nullptr || s64(T) < 32 * s64(keys[0].lFrame)) return false;
    s32 lo = 0, hi = num - 1;
    // Halves the range until fewer than `bin` keys are left for the scan below. The key at lo
    // stays at or before T, and hi keeps the key after T in range. `bin` must be at least 3: with
    // two keys left, hi = mid would not shrink the range.
    while (hi - lo + 1 >= bin) {
        const s32 mid = lo + (hi - lo + 1) / 2;
        const s64 t = 32 * s64(keys[mid].lFrame);
        if (T == t) {
            *prev = mid;
            *next = mid == num - 1 ? mid : mid + 1;
            return true;
        }
        if (T < t) hi = mid;
        else lo = mid;
    }
    // With keys at frames 0, 10 and 20, T = 480 gives prev 1 and next 2. T = 960 gives prev 2 and
    // leaves next at 0, which callers recognise as no later key because next is not above prev.
    for (s32 i = lo; i <= hi; i++) {
        if (32 * s64(keys[i].lFrame) <= T) {
            *prev = i;
        } else {
            *next = i;
            break;
        }
    }
    return true;
}

// Position t of time T between keys A and B for A's curve (0 for a step or equal frames).
f32 rate_between(s32 T, s32 curve, s32 fa, s32 fb) {
    if (curve < 1 || curve > 3 || fa == fb) return 0.0f;
    // From frame 10 to 20, T = 480 gives 160 / 320 = 0.5. Past the last key, B is key 0 and the
    // result is zero or negative: from frame 20 back to 0, T = 960 gives -0.5. Callers clamp that
    // to 0, which holds the last key.
    return f32(s64(T) - 32 * s64(fa)) / f32(32 * (s64(fb) - s64(fa)));
}

// Passes through y0 at t = 0 and y1 at t = 1, leaving with slope c1 - y0 and arriving with slope
// c3 - y1. Steep slopes can push the result beyond both ends.
f32 hermite(f32 t, f32 y0, f32 y1, f32 c1, f32 c3) {
    const f32 t2 = t * t, t3 = t2 * t;
    return y0 * (2 * t3 - 3 * t2 + 1) + y1 * (-2 * t3 + 3 * t2) + (c1 - y0) * (t3 - 2 * t2 + t) + (c3 - y1) * (t3 - t2);
}

// Blend factor of a colour or vertex key pair: the key's curve run from 0 to 1.
f32 blend_rate(s32 T, f32 inv, s32 curve, const s32* param, s32 fa, s32 fb, bool hold) {
    f32 t = clampf(rate_between(T, curve, fa, fb), 0, 1);
    switch (curve) {
    case 1: return t;
    case 2: return hermite(t, 0, 1, f32(param[1]) * inv, f32(param[3]) * inv);
    case 3: {
        // The Bezier search only comes near its end points, so holding a key exactly needs its own
        // answer.
        if (hold) return 0;
        POSPARAM pp{f32(fa), 0, f32(fb), 1, f32(param[0]) * inv, f32(param[1]) * inv, f32(param[2]) * inv,
                    f32(param[3]) * inv};
        return ssdataCalcBezier(&pp, t);
    }
    default: return 0;
    }
}

// A channel without a key list counts as empty, whatever its lKeyNum says.
template <class K> s32 key_num(const SSAL_CHANNEL<K>& ch) { return ch.pKey ? ch.lKeyNum : 0; }

// The value of a data channel at T, or its default.
s32 data_value(s32 T, s32 unit, f32 inv, const SSAL_CHANNEL<SSAL_KEYFRAMEDATA>& ch, f32 mn, f32 mx, f32 def) {
    s32 a, b;
    // Before the first key the default applies, not that key's value. It is returned in fixed
    // point: a scale of 1 at unit 1000 gives 1000.
    if (T < 0 || !key_pos(T, key_num(ch), ch.pKey, 10, &a, &b)) return round_i(def * f32(unit));
    const SSAL_KEYFRAMEDATA& A = ch.pKey[a];
    const bool past = b <= a;  // no key after T: the last key holds
    const SSAL_KEYFRAMEDATA& B = ch.pKey[b];
    const f32 y0 = f32(A.lValue) * inv, y1 = f32(B.lValue) * inv;
    // Linear example at unit 1000: values 2000 and 6000 with t = 0.25 give 2 + 0.25 * 4 = 3,
    // returned as 3000.
    f32 t = rate_between(T, A.lCurve, A.lFrame, B.lFrame);
    f32 r;
    switch (A.lCurve) {
    case 1: r = y0 + clampf(t, 0, 1) * (y1 - y0); break;
    case 2: r = hermite(clampf(t, 0, 1), y0, y1, f32(A.lParam[1]) * inv, f32(A.lParam[3]) * inv); break;
    case 3:
        if (past || A.lFrame == B.lFrame) {
            r = y0;
        } else {
            POSPARAM pp{f32(A.lFrame), y0, f32(B.lFrame), y1, f32(A.lParam[0]) * inv, f32(A.lParam[1]) * inv,
                        f32(A.lParam[2]) * inv, f32(A.lParam[3]) * inv};
            r = ssdataCalcBezier(&pp, t);
        }
        break;
    default: r = y0; break;
    }
    s32 v = trunc_i(r * f32(unit));
    // The limits are applied in fixed point, after curves that may overshoot: for a 0 to 1 channel
    // at unit 1000 the result stays within 0 and 1000.
    const s32 lo = trunc_i(mn * f32(unit)), hi = trunc_i(mx * f32(unit));
    return v < lo ? lo : v > hi ? hi : v;
}

// An evaluated channel holds its result in key 0, with the time itself as the frame.
void put_data(SSAL_CHANNEL<SSAL_KEYFRAMEDATA>& out, s32 T, s32 v) {
    SSAL_KEYFRAMEDATA& e = out.pKey[0];
    e = SSAL_KEYFRAMEDATA{};
    e.lFrame = T;
    e.lValue = v;
}

// A flag channel: the value of the key in force; before the first key `before`, without keys 0.
s32 param_value(s32 T, const SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>& ch, s32 before) {
    if (key_num(ch) == 0) return 0;
    s32 a, b;
    if (T < 0 || !key_pos(T, key_num(ch), ch.pKey, 10, &a, &b)) return before;
    return ch.pKey[a].lValue;
}

void put_param(SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>& out, s32 T, s32 v) {
    out.pKey[0].lFrame = T;
    out.pKey[0].lValue = v;
}

// Keeps the colour and clears the top byte, so a blend towards nothing fades the alpha without
// shifting the hue.
u32 no_alpha(u32 c) { return c & 0x00FFFFFFu; }

void color_value(s32 T, f32 inv, const SSAL_CHANNEL<SSAL_KEYFRAMECOLOR>& ch, SSAL_KEYFRAMECOLOR& e) {
    e = SSAL_KEYFRAMECOLOR{};
    e.lFrame = T;
    s32 a, b;
    // Returning here leaves kind 0: no colour applies before the first key.
    if (T < 0 || !key_pos(T, key_num(ch), ch.pKey, 5, &a, &b)) return;
    const SSAL_KEYFRAMECOLOR& A = ch.pKey[a];
    const SSAL_KEYFRAMECOLOR& B = ch.pKey[b];
    const f32 r = blend_rate(T, inv, A.lCurve, A.lParam, A.lFrame, B.lFrame, b <= a || A.lFrame == B.lFrame);
    // A's kind and operation stand unless a branch below has to widen them to what B needs.
    e.lKind = A.lKind;
    e.lOp = A.lOp;
    auto bl = [&](u32 x, u32 y) { return ssdataGetBlendColor(x, y, r); };
    const s32 ka = A.lKind, kb = B.lKind;
    if (ka == 1 && kb == 1) {
        e.ulColor[0] = bl(A.ulColor[0], B.ulColor[0]);
    } else if (ka == 1 && kb == 2) {
        // Four results are needed as soon as one side has a colour per corner; the single colour
        // then serves as all four corners of its side.
        e.lKind = 2;
        for (int i = 0; i < 4; i++) e.ulColor[i] = bl(A.ulColor[0], B.ulColor[i]);
    } else if (ka == 1) {
        // B has no colour, so A fades out over its own colour with alpha 0.
        e.ulColor[0] = bl(A.ulColor[0], no_alpha(A.ulColor[0]));
    } else if (ka == 2 && kb == 2) {
        for (int i = 0; i < 4; i++) e.ulColor[i] = bl(A.ulColor[i], B.ulColor[i]);
    } else if (ka == 2 && kb == 1) {
        for (int i = 0; i < 4; i++) e.ulColor[i] = bl(A.ulColor[i], B.ulColor[0]);
    } else if (ka == 2) {
        for (int i = 0; i < 4; i++) e.ulColor[i] = bl(A.ulColor[i], no_alpha(A.ulColor[i]));
    } else if (kb == 1) {
        // A has no colour to take a kind or operation from, so B supplies both, and its colour
        // fades in from alpha 0.
        e.lKind = 1;
        e.lOp = B.lOp;
        e.ulColor[0] = bl(no_alpha(B.ulColor[0]), B.ulColor[0]);
    } else if (kb == 2) {
        e.lKind = 2;
        e.lOp = B.lOp;
        for (int i = 0; i < 4; i++) e.ulColor[i] = bl(no_alpha(B.ulColor[i]), B.ulColor[i]);
    } else {
        e.lKind = 0;
    }
}

void vertex_value(s32 T, f32 inv, const SSAL_CHANNEL<SSAL_KEYFRAMEVERTEX>& ch, SSAL_KEYFRAMEVERTEX& e) {
    e = SSAL_KEYFRAMEVERTEX{};
    e.lFrame = T;
    s32 a, b;
    if (T < 0 || !key_pos(T, key_num(ch), ch.pKey, 10, &a, &b)) return;
    const SSAL_KEYFRAMEVERTEX& A = ch.pKey[a];
    const SSAL_KEYFRAMEVERTEX& B = ch.pKey[b];
    const f32 r = blend_rate(T, inv, A.lCurve, A.lParam, A.lFrame, B.lFrame, b <= a || A.lFrame == B.lFrame);
    // Offsets are plain integers, not fixed point: 10 and 15 at r = 0.5 give 12.5, rounded to 13.
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 2; k++)
            e.lOffset[i][k] = round_i(f32(A.lOffset[i][k]) * (1 - r) + f32(B.lOffset[i][k]) * r);
}

// The user-data key in force at T: the key of that frame, else the last earlier one, else key 0.
void user_value(s32 T, const SSAL_CHANNEL<SSAL_USER_DATA>& ch, SSAL_USER_DATA& e) {
    const s32 n = key_num(ch);
    if (n == 0) {
        std::memset(&e, 0, sizeof e);
        return;
    }
    // Only whole frames count here: T = 330 is frame 10. With keys at frames 5 and 12 that picks
    // the key of frame 5.
    const s32 f = T / 32;
    s32 pick = -1;
    for (s32 i = 0; i < n; i++)
        if (ch.pKey[i].lFrame == f) {
            pick = i;
            break;
        }
    if (pick < 0)
        for (s32 i = 0; i < n; i++)
            if (ch.pKey[i].lFrame < f) pick = i;
    // The whole record is copied, so lFrame remains the key's own frame, unlike the other
    // channels, which store T. Before the first key this still answers key 0.
    e = ch.pKey[pick < 0 ? 0 : pick];
}

// `pose` only: the channels a child reads of its parent's pose at time 0 (position, angle, scale,
// transparency, hide and flips); the others are never read from that copy.
void calc_part(SSAL_PARTS* dst, SSAL_PARTS* src, s32 T, s32 unit, bool pose) {
    // `unit` must not be zero; SsdataMakeCurrentFrameData checks this before any evaluation.
    const f32 inv = 1.0f / f32(unit);
    constexpr f32 P = 9999.99f, S = 99.99f;
    put_data(dst->POSX, T, data_value(T, unit, inv, src->POSX, -P, P, 0));
    put_data(dst->POSY, T, data_value(T, unit, inv, src->POSY, -P, P, 0));
    put_data(dst->TRAN, T, data_value(T, unit, inv, src->TRAN, 0, 1, 1));
    // The 1 hides a part that has hide keys until the first of them is reached; a part without
    // hide keys is shown.
    put_param(dst->HIDE, T, param_value(T, src->HIDE, 1));
    put_data(dst->ANGL, T, data_value(T, unit, inv, src->ANGL, -P, P, 0));
    put_data(dst->SCAX, T, data_value(T, unit, inv, src->SCAX, -S, S, 1));
    put_data(dst->SCAY, T, data_value(T, unit, inv, src->SCAY, -S, S, 1));
    put_param(dst->FLPH, T, param_value(T, src->FLPH, 0));
    put_param(dst->FLPV, T, param_value(T, src->FLPV, 0));
    // The channels below keep unset scratch records in a pose copy, so nothing may read them from
    // it.
    if (pose) return;
    user_value(T, src->UDAT, dst->UDAT.pKey[0]);
    put_data(dst->PRIO, T, data_value(T, unit, inv, src->PRIO, -128, 127, 0));
    color_value(T, inv, src->PCOL, dst->PCOL.pKey[0]);
    vertex_value(T, inv, src->VERT, dst->VERT.pKey[0]);
    put_data(dst->IMGX, T, data_value(T, unit, inv, src->IMGX, -P, P, 0));
    put_data(dst->IMGY, T, data_value(T, unit, inv, src->IMGY, -P, P, 0));
    put_data(dst->IMGW, T, data_value(T, unit, inv, src->IMGW, -P, P, 0));
    put_data(dst->IMGH, T, data_value(T, unit, inv, src->IMGH, -P, P, 0));
    put_data(dst->ORFX, T, data_value(T, unit, inv, src->ORFX, -P, P, 0));
    put_data(dst->ORFY, T, data_value(T, unit, inv, src->ORFY, -P, P, 0));
}

// Scratch copy of `src` evaluated at T, or null when a pool is full.
SSAL_DATA* evaluate(const SSAL_DATA* src, s32 T, bool pose) {
    const s32 n = src->lPartsNum;
    SSAL_DATA* cur = CSprAnim::GetCalcSsaData(n);
    if (cur == nullptr) return nullptr;
    cur->lPartsNum = n;
    cur->lValueUnit = src->lValueUnit;
    cur->lFrameRate = src->lFrameRate;
    // An end time of 0 marks evaluated data: ssdataCalcFrameDrawPriority then reads keys by index,
    // and SsdataMakeCurrentFrameData refuses such data as a source.
    cur->lEndTime = 0;
    for (s32 i = 0; i < n; i++) {
        SSAL_PARTS* s = &src->pParts[i];
        SSAL_PARTS* d = &cur->pParts[i];
        *d = *s;
        // a root keeps a child count without a list: it needs no ids
        const s32 children = s->lplChildID ? s->lChildNum : 0;
        // The struct copy still points at the source's keys and child list. This swaps in scratch
        // ones, so that writing the results cannot change the loaded data, and leaves each
        // channel's stSucceed as copied.
        if (!CSprAnim::SsdataGetPartsKeyFrameData(d, children, 1)) return nullptr;
        if (children > 0) std::memcpy(d->lplChildID, s->lplChildID, size_t(children) * 4);
        calc_part(d, s, T, src->lValueUnit, pose);
    }
    return cur;
}

// Lets data without any hierarchy skip the second evaluation and the composing.
bool has_parent_child(const SSAL_DATA* d) {
    for (s32 i = 0; i < d->lPartsNum; i++)
        if (d->pParts[i].lParentID != -1 || d->pParts[i].lChildNum != 0) return true;
    return false;
}

// What a part without a usable parent is combined with: adding 0 and multiplying by 1 change
// nothing.
FRAMESTATE identity() { return FRAMESTATE{0, 0, 0, 1, 1, 1, 0, 0, 0}; }

FRAMESTATE state_of(const SSAL_PARTS& q, f32 inv) {
    FRAMESTATE s;
    s.x = f32(q.POSX.pKey[0].lValue) * inv;
    s.y = f32(q.POSY.pKey[0].lValue) * inv;
    s.angle = f32(q.ANGL.pKey[0].lValue) * inv;
    s.scaleX = f32(q.SCAX.pKey[0].lValue) * inv;
    s.scaleY = f32(q.SCAY.pKey[0].lValue) * inv;
    s.trans = f32(q.TRAN.pKey[0].lValue) * inv;
    s.hide = q.HIDE.pKey[0].lValue;
    s.flipH = q.FLPH.pKey[0].lValue;
    s.flipV = q.FLPV.pKey[0].lValue;
    return s;
}

// The parent of part i: the first part from index 1 on, not a root, whose id is i's parent id.
s32 parent_index(const SSAL_DATA* d, s32 i) {
    const SSAL_PARTS& p = d->pParts[i];
    if (p.lParentID == -1 || p.lParentID == p.lMyID) return -1;
    // Index 0 and roots are passed over, so a child of a root gets -1 and is composed with the
    // identity state.
    for (s32 j = 1; j < d->lPartsNum; j++)
        if (d->pParts[j].lType != 1 && d->pParts[j].lMyID == p.lParentID) return j;
    return -1;
}

// The part a child's flip and hide follow: index parent id + 1, when there is such a part.
s32 follow_index(const SSAL_DATA* d, const SSAL_PARTS& p) {
    // Parent id 3 means index 4. The sum is 64-bit so that the largest id cannot overflow.
    const s64 k = s64(p.lParentID) + 1;
    return p.lParentID >= 0 && k < d->lPartsNum ? s32(k) : -1;
}

// Hidden by itself or, when it follows its parent's hiding, by any part up its chain; a looping
// chain stops after as many steps as there are parts.
bool hide_of(const SSAL_DATA* d, s32 i) {
    for (s32 depth = 0; depth <= d->lPartsNum; depth++) {
        const SSAL_PARTS& p = d->pParts[i];
        if (p.HIDE.pKey[0].lValue != 0) return true;
        const s32 k = follow_index(d, p);
        // The climb ends at the first part that does not follow its parent's hiding, even if parts
        // above it are hidden.
        if (!p.HIDE.stSucceed.lFlag || k < 0) return false;
        i = k;
    }
    return false;
}

// Rewrites part i in place from its own pose and its parent's. S is the parent's state now and A
// its state in the time-0 copy; a channel's rate chooses between them. D's parent should already
// be composed, since its stored values are taken as final.
void adjust(SSAL_DATA* D, const SSAL_DATA* Bd, s32 i) {
    SSAL_PARTS& P = D->pParts[i];
    const s32 unit = D->lValueUnit;
    const f32 inv = 1.0f / f32(unit);
    const s32 q = parent_index(D, i);
    const FRAMESTATE S = q >= 0 ? state_of(D->pParts[q], inv) : identity();
    const FRAMESTATE A = q >= 0 ? state_of((Bd ? Bd : D)->pParts[q], inv) : identity();
    const FRAMESTATE& B = S;
    const FRAMESTATE o = state_of(P, inv);
    f32 xo = o.x, yo = o.y;
    const s32 k = follow_index(D, P);
    const bool hasParent = k >= 0;
    s32 flipH = o.flipH != 0, flipV = o.flipV != 0;
    if (P.FLPH.stSucceed.lFlag && hasParent) {
        const bool pf = D->pParts[k].FLPH.pKey[0].lValue != 0;
        // Two flips cancel out, so the result is set only when exactly one of parent and child is
        // flipped.
        flipH = pf != (o.flipH != 0);
        // A flipped parent mirrors the child's offset, cut to whole units: 12.7 becomes -12.
        if (pf) xo = -f32(trunc_i(f32(P.POSX.pKey[0].lValue) * inv));
        else if (o.flipH) xo = f32(trunc_i(f32(P.POSX.pKey[0].lValue) * inv));
    }
    if (P.FLPV.stSucceed.lFlag && hasParent) {
        const bool pf = D->pParts[k].FLPV.pKey[0].lValue != 0;
        flipV = pf != (o.flipV != 0);
        if (pf) yo = -f32(trunc_i(f32(P.POSY.pKey[0].lValue) * inv));
        else if (o.flipV) yo = f32(trunc_i(f32(P.POSY.pKey[0].lValue) * inv));
    }
    s32 hidden = o.hide != 0;
    if (P.HIDE.stSucceed.lFlag && P.lParentID >= 0) hidden = hide_of(D, i);
    // The offset is scaled first and then rotated, as the child lies in the parent's scaled space.
    // A parent scale of exactly 1 skips the step and so keeps the fraction.
    if (P.SCAX.stSucceed.lFlag && S.scaleX != 1) xo = f32(round_i(xo * S.scaleX));
    if (P.SCAY.stSucceed.lFlag && S.scaleY != 1) yo = f32(round_i(yo * S.scaleY));
    if (P.ANGL.stSucceed.lFlag && S.angle != 0) {
        // Turns by the negative angle: with a parent angle of pi/2, the offset (10, 0) becomes (0,
        // -10). Both results are computed before either is stored, because each needs the old
        // pair.
        const f32 c = std::cos(-S.angle), s = std::sin(-S.angle);
        const f32 x2 = f32(round_i(xo * c - yo * s)), y2 = f32(round_i(yo * c + xo * s));
        xo = x2, yo = y2;
    }
    // Rate 0 gives the parent's time-0 value and 10000 its present one. A parent at x 100 then and
    // 140 now, with rate 5000, counts as 120, and a child offset of 10 lands at 130.
    auto L = [](const SSAL_SUCCEEDVALUE& sv, f32 a, f32 b) { return a + f32(sv.lRate) / 10000.0f * (b - a); };
    // A position channel that does not follow falls back to o.x, dropping the flip, scale and
    // rotation worked out above.
    f32 x = P.POSX.stSucceed.lFlag ? xo + L(P.POSX.stSucceed, A.x, B.x) : o.x;
    f32 y = P.POSY.stSucceed.lFlag ? yo + L(P.POSY.stSucceed, A.y, B.y) : o.y;
    f32 sx = P.SCAX.stSucceed.lFlag ? o.scaleX * L(P.SCAX.stSucceed, A.scaleX, B.scaleX) : o.scaleX;
    f32 sy = P.SCAY.stSucceed.lFlag ? o.scaleY * L(P.SCAY.stSucceed, A.scaleY, B.scaleY) : o.scaleY;
    f32 ang = o.angle;
    if (P.ANGL.stSucceed.lFlag) {
        const f32 la = L(P.ANGL.stSucceed, A.angle, B.angle);
        const bool mirrored = hasParent && ((P.FLPH.stSucceed.lFlag && flipH) || (P.FLPV.stSucceed.lFlag && flipV));
        // Mirroring reverses the direction of turning, so the part's own angle is subtracted:
        // parent 1.0 and own 0.25 give 0.75 instead of 1.25.
        ang = mirrored ? la - o.angle : o.angle + la;
    }
    f32 tr = P.TRAN.stSucceed.lFlag ? o.trans * L(P.TRAN.stSucceed, A.trans, B.trans) : o.trans;
    constexpr f32 PL = 9999.99f, SL = 99.99f;
    const f32 u = f32(unit);
    // Stored back clamped and in fixed point; parts later in the list read these values as their
    // parent's state.
    P.POSX.pKey[0].lValue = trunc_i(clampf(x, -PL, PL) * u);
    P.POSY.pKey[0].lValue = trunc_i(clampf(y, -PL, PL) * u);
    P.ANGL.pKey[0].lValue = trunc_i(clampf(ang, -PL, PL) * u);
    P.SCAX.pKey[0].lValue = trunc_i(clampf(sx, -SL, SL) * u);
    P.SCAY.pKey[0].lValue = trunc_i(clampf(sy, -SL, SL) * u);
    P.TRAN.pKey[0].lValue = trunc_i(clampf(tr, 0, 1) * u);
    P.HIDE.pKey[0].lValue = hidden;
    P.FLPH.pKey[0].lValue = flipH;
    P.FLPV.pKey[0].lValue = flipV;
}

void adjust_all(SSAL_DATA* D, const SSAL_DATA* Bd) {
    // Index order matters: a parent stored before its child is already composed when the child
    // reads it, which is how motion travels down several levels.
    for (s32 i = 1; i < D->lPartsNum; i++) {
        const SSAL_PARTS& p = D->pParts[i];
        if (p.lType == 1 || p.lParentID == -1) continue;
        adjust(D, Bd, i);
    }
}

}  // namespace

void SprAnim_Initialize() {
    for (int i = 0; i < CALC_POOL_NUM; i++) {
        CALC_POOL& p = g_CalcData[i];
        p.capacity = g_astCalcBuffSize[i].capacity;
        p.used = 0;
        // A repeated call keeps the existing buffers and only empties the pools.
        if (p.buff == nullptr)
            p.buff = MEMAlloc(u32(g_astCalcBuffSize[i].capacity) * g_astCalcBuffSize[i].size, 32, MEMAREA_MEM1, 21);
    }
}

// The buffers stay allocated, but everything taken from them may be overwritten by the next
// evaluation, so no earlier snapshot may be used after this.
void SprAnim_ResetCalcBuff() {
    for (CALC_POOL& p : g_CalcData) p.used = 0;
}

SSAL_DATA* CSprAnim::GetCalcSsaData(int n) {
    SSAL_DATA* d = take<SSAL_DATA>(CALC_DATA, 1);
    if (d == nullptr) return nullptr;
    *d = SSAL_DATA{0, 1000, 30, 0, nullptr};
    if (n > 0) {
        d->pParts = take<SSAL_PARTS>(CALC_PARTS, n);
        if (d->pParts == nullptr) {
            // Gives the header back; this works because it was the last record taken from its
            // pool.
            g_CalcData[CALC_DATA].used--;
            return nullptr;
        }
        d->lPartsNum = n;
    }
    return d;
}

bool CSprAnim::SsdataGetPartsKeyFrameData(SSAL_PARTS* part, int childNum, int keys) {
    bool ok = true;
    part->lChildNum = childNum;
    part->lplChildID = nullptr;
    if (childNum > 0) ok &= (part->lplChildID = take<s32>(CALC_CHILD, childNum)) != nullptr;
    auto give = [&](auto& ch, int pool) {
        using K = std::remove_pointer_t<decltype(ch.pKey)>;
        ch.lKeyNum = keys;
        // One record more than asked for is taken per channel. With keys = 1 a part uses 26
        // key-data records over 13 channels, so that pool of 7168 serves 275 parts between resets,
        // counting both copies of parented data.
        ch.pKey = take<K>(pool, keys + 1);
        ok &= ch.pKey != nullptr;
    };
    give(part->PRIO, CALC_KEYDATA);
    give(part->POSX, CALC_KEYDATA);
    give(part->POSY, CALC_KEYDATA);
    give(part->ANGL, CALC_KEYDATA);
    give(part->SCAX, CALC_KEYDATA);
    give(part->SCAY, CALC_KEYDATA);
    give(part->TRAN, CALC_KEYDATA);
    give(part->HIDE, CALC_KEYPARAM);
    give(part->FLPH, CALC_KEYPARAM);
    give(part->FLPV, CALC_KEYPARAM);
    give(part->UDAT, CALC_USERDATA);
    give(part->PCOL, CALC_KEYCOLOR);
    give(part->VERT, CALC_KEYVERTEX);
    give(part->IMGX, CALC_KEYDATA);
    give(part->IMGY, CALC_KEYDATA);
    give(part->IMGW, CALC_KEYDATA);
    give(part->IMGH, CALC_KEYDATA);
    give(part->ORFX, CALC_KEYDATA);
    give(part->ORFY, CALC_KEYDATA);
    // A failure does not stop the other channels, and records already taken stay taken until the
    // next reset.
    return ok;
}

SSAL_DATA* CSprAnim::SsdataMakeCurrentFrameData(const SSAL_DATA* src, int T) {
    if (src == nullptr || src->pParts == nullptr || src->lPartsNum <= 0 || src->lEndTime == 0) return nullptr;
    // The unit is a divisor throughout the evaluation, and T may equal the end time but not pass
    // it.
    if (src->lValueUnit <= 0 || T < 0 || T > src->lEndTime) return nullptr;
    SSAL_DATA* cur = evaluate(src, T, false);
    if (cur == nullptr) return nullptr;
    if (has_parent_child(src)) {
        SSAL_DATA* base = evaluate(src, 0, true);
        if (base == nullptr) return nullptr;
        // The time-0 copy is composed first, against itself, because composing `cur` reads
        // finished parent states from it.
        adjust_all(base, base);
        adjust_all(cur, base);
    }
    return cur;
}

// Null on any shortage; what was taken up to then stays in use until the pools are reset.
SSAL_PRIORITY* CSprAnim::SsdataAllocDrawPriority(int records, int parts) {
    if (records <= 0 || parts <= 0) return nullptr;
    SSAL_PRIORITY* p = take<SSAL_PRIORITY>(CALC_PRIORITY, records);
    if (p == nullptr) return nullptr;
    p->plPartsID = take<s32>(CALC_PRIO_ID, parts);
    if (p->plPartsID == nullptr) return nullptr;
    p->plPriority = take<s32>(CALC_PRIO_VALUE, parts);
    if (p->plPriority == nullptr) return nullptr;
    return p;
}

f32 ssdataCalcBezier(const POSPARAM* p, f32 t) {
    if (p == nullptr) return 0;
    t = clampf(t, 0, 1);
    const f32 target = p->x0 + t * (p->x1 - p->x0);
    // The inner control points are offsets from the nearer end: c0 and c1 from the start, c2 and
    // c3 from the end.
    const f32 px[4] = {p->x0, p->x0 + p->c0, p->x1 + p->c2, p->x1};
    const f32 py[4] = {p->y0, p->y0 + p->c1, p->y1 + p->c3, p->y1};
    auto at = [](const f32* v, f32 s) {
        const f32 r = 1 - s;
        return r * r * r * v[0] + 3 * r * r * s * v[1] + 3 * r * s * s * v[2] + s * s * s * v[3];
    };
    // Finds the curve parameter whose x is the target by bisection, which relies on x rising along
    // the curve. Eight steps, from 1/4 down to 1/512, leave s between 1/512 and 511/512, so the
    // ends are approached but not hit.
    f32 s = 0.5f, step = 0.5f;
    for (int i = 0; i < 8; i++) {
        step *= 0.5f;
        if (at(px, s) > target) s -= step;
        else s += step;
    }
    return at(py, s);
}

u32 ssdataGetBlendColor(u32 a, u32 b, f32 r) {
    u32 out = 0;
    for (int k = 0; k < 4; k++) {
        const f32 x = f32((a >> (8 * k)) & 0xFF), y = f32((b >> (8 * k)) & 0xFF);
        // Each byte is blended alone, whatever channel it holds: 0 and 255 at 0.5 give 128. The
        // clamp is needed because a Hermite rate can leave 0 to 1.
        s32 v = trunc_i(0.5f + x * (1 - r) + y * r);
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        out |= u32(v) << (8 * k);
    }
    return out;
}

int ssdataGetKeyPosData(int time, int num, const SSAL_KEYFRAMEDATA* keys, int* prev, int* next) {
    s32 a, b;
    const bool r = key_pos(time, num, keys, 10, &a, &b);
    *prev = a, *next = b;
    return r;
}

int ssdataCalcKeyFrameData(int time, int unit, const SSAL_KEYFRAMEDATA* keys, int num, SSAL_KEYFRAMEDATA* out,
                           int index, f32 min, f32 max, f32 def) {
    SSAL_CHANNEL<SSAL_KEYFRAMEDATA> ch{num, {}, const_cast<SSAL_KEYFRAMEDATA*>(keys)};
    const s32 u = unit > 0 ? unit : 1;
    // A negative index asks for the default alone and writes nothing to `out`. A unit of zero or
    // less counts as 1.
    const s32 v = index < 0 ? round_i(def * f32(u)) : data_value(time, u, 1.0f / f32(u), ch, min, max, def);
    if (out && index >= 0) {
        out[index] = SSAL_KEYFRAMEDATA{};
        out[index].lFrame = time;
        out[index].lValue = v;
    }
    return v;
}

// Fills entries 1 to n - 1, starting from the last part; entry 0 is not written and part 0 is left
// out. Both lists therefore need room for n values.
void ssdataCalcFrameDrawPriority(SSAL_DATA* data, SSAL_PRIORITY* prio, int e) {
    const s32 n = data->lPartsNum;
    const s32 unit = data->lValueUnit > 0 ? data->lValueUnit : 1;
    s32* id = prio->plPartsID;
    s32* val = prio->plPriority;
    for (s32 i = 1; i < n; i++) {
        const SSAL_PARTS& p = data->pParts[n - i];
        id[i] = p.lMyID;
        if (p.lType == 3) {
            // One unit above the channel's upper limit of 127, so these parts come before the
            // others in the sorted list.
            val[i] = unit * 128;
        } else if (key_num(p.PRIO) == 0) {
            val[i] = 0;
        } else if (data->lEndTime == 0 && e >= 0 && e < p.PRIO.lKeyNum) {
            val[i] = p.PRIO.pKey[e].lValue;  // evaluated data: one entry per frame
        } else {
            // Here `e` is a time in 1/32 frame, whereas the branch above uses it as a key index.
            val[i] = data_value(e, unit, 1.0f / f32(unit), p.PRIO, -128, 127, 0);
        }
    }
    // Sorts from highest to lowest: each pass leaves the smallest remaining value at b. Priorities
    // 0, 5, 3 become 3, 5, 0 and then 5, 3, 0. Ids move along with their values, so the two lists
    // stay paired.
    for (s32 b = n - 1; b >= 2; b--)
        for (s32 j = b - 1; j >= 1; j--)
            if (val[b] > val[j]) {
                const s32 ti = id[b], tv = val[b];
                id[b] = id[j], val[b] = val[j];
                id[j] = ti, val[j] = tv;
            }
}
