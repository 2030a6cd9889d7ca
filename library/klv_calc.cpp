// Library maths: vectors, angles, small matrices, the klvwk camera and the random generator.
#include "library/klv_calc.h"
#include <cmath>
#include "library/klv_work.h"
#include "platform/mtx/mtx.h"

namespace {
constexpr f32 KLV_PI = 3.14159265358979f;
constexpr f32 KLV_2PI = 6.28318530717959f;
}  // namespace

// ---- vectors -----------------------------------------------------------------------------------
void klvVecCpy(f32* dst, const f32* src) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}
// Each element is read before the same one is written, so dst may be a or b itself.
void klvVecAdd(f32* dst, const f32* a, const f32* b) {
    dst[0] = a[0] + b[0];
    dst[1] = a[1] + b[1];
    dst[2] = a[2] + b[2];
}
void klvVecSub(f32* dst, const f32* a, const f32* b) {
    dst[0] = a[0] - b[0];
    dst[1] = a[1] - b[1];
    dst[2] = a[2] - b[2];
}
void klvVecScMul(f32* dst, const f32* v, f32 s) {
    dst[0] = v[0] * s;
    dst[1] = v[1] * s;
    dst[2] = v[2] * s;
}
f32 klvVecDot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
f32 klvVecLen(const f32* v) { return std::sqrt(klvVecDot(v, v)); }

// A zero vector normalises to NaN; the library keeps it at zero instead.
void klvCalNormal(f32* v) {
    Vec in = {v[0], v[1], v[2]}, out;
    PSVECNormalize(&in, &out);
    if (std::isnan(out.x)) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    v[0] = out.x;
    v[1] = out.y;
    v[2] = out.z;
}

f32 klvCalDist2d(f32 x, f32 y) { return std::sqrt(x * x + y * y); }
f32 klvCalDist3d(f32 x, f32 y, f32 z) { return std::sqrt(x * x + y * y + z * z); }
// Leaves out the root, so compare it with a squared limit: offsets 3 and 4 give 25, to be held
// against 5 * 5.
f32 klvCalLen2dSQ(const f32* a, const f32* b) {
    f32 dx = b[0] - a[0], dy = b[1] - a[1];
    return dx * dx + dy * dy;
}
f32 klvCalLen3dSQ(const f32* a, const f32* b) {
    f32 dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
f32 klvCalLen2d(const f32* a, const f32* b) {
    f32 sq = klvCalLen2dSQ(a, b);
    return sq <= 0.0f ? 0.0f : std::sqrt(sq);
}
f32 klvCalLen3d(const f32* a, const f32* b) {
    f32 sq = klvCalLen3dSQ(a, b);
    return sq <= 0.0f ? 0.0f : std::sqrt(sq);
}
f32 klvCalAng2d(const f32* a, const f32* b) { return std::atan2(b[1] - a[1], b[0] - a[0]); }
void klvCalRot2d(f32* out, const f32* in, f32 angle) {
    f32 c = std::cos(angle), s = std::sin(angle);
    // Both inputs are copied first, so out may be the same array as in.
    f32 x = in[0], y = in[1];
    out[0] = x * c - y * s;
    out[1] = x * s + y * c;
}

// ---- angles ------------------------------------------------------------------------------------
// At most 16 corrections, so a huge or broken angle cannot loop for long.
f32 klvCalRegularAng(f32 a) {
    for (int i = 0; i < 16; i++) {
        if (a > KLV_PI)
            a -= KLV_2PI;
        else if (a < -KLV_PI)
            a += KLV_2PI;
        else
            break;
    }
    return a;
}
// The short way round from a to b: from 3.0 to -3.0 the raw -6.0 becomes about 0.283.
f32 klvCalDiffAng(f32 a, f32 b) { return klvCalRegularAng(b - a); }
// Returns the signed step to add to from, not the new angle. Differences up to about 0.1 degree
// count as arrived and give 0; maxStep must not be negative.
f32 klvCalMovAng(f32 from, f32 to, f32 maxStep) {
    f32 d = klvCalRegularAng(to - from);
    if (std::fabs(d) <= 0.0017453f) return 0.0f;
    if (d > maxStep) return maxStep;
    if (d < -maxStep) return -maxStep;
    return d;
}

// ---- matrices ----------------------------------------------------------------------------------
void klvMatInit(f32 m[4][4]) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m[r][c] = r == c ? 1.0f : 0.0f;
}
// Writes only the four cells of the x-y turn, so the rest must already be set, as by klvMatInit.
void klvMatRotZ(f32 m[4][4], f32 angle) {
    f32 c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
}
// Overwrites the diagonal instead of multiplying, so using it after klvMatRotZ on the same matrix
// would destroy the cosines.
void klvMatZoom(f32 m[4][4], f32 x, f32 y, f32 z) {
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

// ---- camera ------------------------------------------------------------------------------------
void klvCamCalAng() {
    KLVWK& w = klvwk;
    f32 d[3];
    klvVecSub(d, w.cam_trg, w.cam_eye);
    w.cam_dist = klvVecLen(d);
    w.cam_hdist = klvCalDist2d(d[0], d[1]);
    w.cam_hdiff = d[2];
    // An offset of (3, 4, 12) gives distance 13 and ground distance 5. The pitch needs cam_hdist
    // from above, and klvCalNormal comes last because it destroys the lengths in d.
    w.cam_yaw = std::atan2(d[1], d[0]);
    w.cam_pitch = std::atan2(d[2], w.cam_hdist);
    klvCalNormal(d);
    klvVecCpy(w.cam_dir, d);
}

// Direction of length `distance` from yaw and pitch.
static void cam_direction(f32* d) {
    KLVWK& w = klvwk;
    f32 height = w.cam_dist * std::sin(w.cam_pitch);
    f32 horiz = w.cam_dist * std::cos(w.cam_pitch);
    d[0] = horiz * std::cos(w.cam_yaw);
    d[1] = horiz * std::sin(w.cam_yaw);
    d[2] = height;
}
// Keeps the eye and moves the target. The offset is added before klvCalNormal shortens it to a
// unit direction; cam_hdist and cam_hdiff are not refreshed.
void klvCamCalTrg() {
    KLVWK& w = klvwk;
    f32 d[3];
    cam_direction(d);
    klvVecAdd(w.cam_trg, w.cam_eye, d);
    klvCalNormal(d);
    klvVecCpy(w.cam_dir, d);
}
// The counterpart of klvCamCalTrg: the target stays and the eye moves back along the same offset,
// so cam_dir still points from eye to target.
void klvCamCalCam() {
    KLVWK& w = klvwk;
    f32 d[3];
    cam_direction(d);
    klvVecSub(w.cam_eye, w.cam_trg, d);
    klvCalNormal(d);
    klvVecCpy(w.cam_dir, d);
}

// ---- random numbers ----------------------------------------------------------------------------
u32 rndx[521];
// Index of the word klvRnd gave last, as it steps before it reads.
s32 jrnd;

static void rnd_refresh() {
    // One pass equals 521 calls of klvRnd. The first 32 words mix with the old end of the table,
    // the others with words already renewed, so the two loops must keep this order.
    for (int i = 0; i < 32; i++) rndx[i] ^= rndx[i + 489];
    for (int i = 32; i < 521; i++) rndx[i] ^= rndx[i - 32];
}

const u32* klvRndTable(s32* next) {
    if (next) *next = jrnd;
    return rndx;
}

void klvRndInit(u32 seed) {
    for (int i = 0; i <= 16; i++) {
        u32 u = 0;
        for (int b = 0; b < 32; b++) {
            seed = seed * 1566083941u + 1u;
            // Only the top bit of each step is kept; after 32 shifts the first one drawn sits in
            // bit 0.
            u = (u >> 1) | (seed & 0x80000000u);
        }
        rndx[i] = u;
    }
    // The shift by 23 keeps just 9 bits of word 16, so the seed material is 16 * 32 + 9 = 521
    // bits.
    rndx[16] = rndx[15] ^ (rndx[0] >> 9) ^ (rndx[16] << 23);
    for (int i = 17; i < 521; i++) rndx[i] = rndx[i - 1] ^ (rndx[i - 17] << 23) ^ (rndx[i - 16] >> 9);
    rnd_refresh();
    rnd_refresh();
    // The next klvRnd wraps from here to word 0.
    jrnd = 520;
}

u32 klvRnd() {
    if (++jrnd >= 521) jrnd = 0;
    s32 j = jrnd - 32;
    if (j < 0) j += 521;
    rndx[jrnd] ^= rndx[j];
    return rndx[jrnd];
}

int klvRndi(int lo, int hi) {
    // Both ends can come up: 3 to 8 has a span of 6, so a draw of 20 gives 3 + 2 = 5. Equal ends
    // return without advancing the generator.
    if (lo == hi) return lo;
    // Unsigned arithmetic: a wide range must not overflow. The whole 32-bit range has a span
    // of 2^32, which wraps to 0: every number is in it, so none is reduced.
    u32 span = (u32)hi - (u32)lo + 1u;
    u32 r = klvRnd();
    return (int)((u32)lo + (span ? r % span : r));
}

// Can return hi itself, since the largest draws round up to 2^32 as f32. Unlike klvRndi it uses up
// a number even when both ends are equal.
f32 klvRndf(f32 lo, f32 hi) { return lo + (f32)klvRnd() * (hi - lo) / 4294967296.0f; }
