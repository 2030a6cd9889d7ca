// The rasteriser: triangle set-up in 1/16-pixel fixed point with the top-left fill rule, spans
// found per row, attributes stepped along each span, then TEV, alpha compare, depth, fog and
// blending into the EFB, all in integer arithmetic per pixel.
#include <cmath>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

#include "platform/gx/gx_state.h"

namespace gxi {

namespace {

struct StageSetup {
    const Decoded* tex;
    u8 wrapS, wrapT, minLinear, magLinear;
    u8 texcoord;
    s16 kc[3], ka;
    // indirect offset: the stage (-1 none), the matrix scaled by its exponent, the coordinate wraps
    s8 ind;
    u8 indWrapS, indWrapT;
    f32 indM[2][3];
};

struct IndSetup {
    StageSetup ss;  // the indirect texture
    f32 scaleS, scaleT;
};

struct DrawSetup {
    StageSetup st[16];
    u8 texUsed[8];  // texture coordinates sampled by some stage
    bool anyTex;
    // indirect stages or a depth texture: every pixel takes the general path
    bool special;
    IndSetup ind[4];
    u8 zTexOp, zTexFmt, zBeforeTex;
    u32 zTexBias;
};

// The registers the rasteriser reads while it draws.
struct Regs {
    u8 numStages, numChans;
    u8 alphaComp0, alphaRef0, alphaOp, alphaComp1, alphaRef1;
    u8 fogType;
    f32 fogStart, fogEnd, fogNear, fogFar;
    GXColor fogColor;
    u8 blendMode, blendSrc, blendDst, logicOp;
    u8 colorUpdate, alphaUpdate;
    u8 zCompare, zFunc, zUpdate;
    u8 dstAlphaOn, dstAlpha;
    u8 pixelFmt;
    s32 scLeft, scTop, scRight, scBottom;
    s32 scOffX, scOffY;
};

// fractions of the konst selectors, as 8-bit values
const s16 kFrac[8] = {255, 223, 191, 159, 128, 96, 64, 32};

s16 konstC(u8 sel, int ch) {
    const GXState& g = gxwk;
    if (sel < 8) return kFrac[sel];
    if (sel >= 0x0C && sel <= 0x0F) {
        const GXColor& k = g.kcolor[sel - 0x0C];
        return ch == 0 ? k.r : (ch == 1 ? k.g : k.b);
    }
    if (sel >= 0x10 && sel <= 0x1F) {
        const GXColor& k = g.kcolor[sel & 3];
        const u8 comp[4] = {k.r, k.g, k.b, k.a};
        return comp[(sel - 0x10) >> 2];
    }
    return 0;
}

inline s32 wrapCoord(s32 v, s32 n, u8 mode) {
    if ((u32)v < (u32)n) return v;
    switch (mode) {
    case GX_REPEAT:
        v %= n;
        return v < 0 ? v + n : v;
    case GX_MIRROR: {
        const s32 p = 2 * n;
        v %= p;
        if (v < 0) v += p;
        return v < n ? v : p - 1 - v;
    }
    default:
        return v < 0 ? 0 : n - 1;
    }
}

inline u32 lerpTexel(u32 a, u32 b, u32 f) {  // f 0..256, two channels per multiply
    const u32 rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    const u32 ga = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    return (rb & 0x00FF00FFu) | ((ga & 0x00FF00FFu) << 8);
}

// Samples at texel coordinates in 16.16 fixed point (texel centres at +0.5).
__attribute__((always_inline)) inline u32 sample(const StageSetup& s, s64 ufx, s64 vfx, bool linear) {
    const Decoded* t = s.tex;
    const s32 w = t->width, h = t->height;
    const u32* tx = t->texels.data();
    if (!linear) {
        const s64 X = ufx >> 16, Y = vfx >> 16;
        const s32 x = wrapCoord((s32)(X < -(1 << 30) ? -(1 << 30) : (X > (1 << 30) ? (1 << 30) : X)), w, s.wrapS);
        const s32 y = wrapCoord((s32)(Y < -(1 << 30) ? -(1 << 30) : (Y > (1 << 30) ? (1 << 30) : Y)), h, s.wrapT);
        return tx[(size_t)y * w + x];
    }
    ufx -= 32768;
    vfx -= 32768;
    const u32 fu = (u32)(ufx >> 8) & 255, fv = (u32)(vfx >> 8) & 255;
    const s64 X0 = ufx >> 16, Y0 = vfx >> 16;
    // far-away coordinates are brought near before wrapping, so x0 + 1 cannot overflow
    s32 x0 = (s32)(X0 < -(1 << 30) ? -(1 << 30) : (X0 > (1 << 30) ? (1 << 30) : X0));
    s32 y0 = (s32)(Y0 < -(1 << 30) ? -(1 << 30) : (Y0 > (1 << 30) ? (1 << 30) : Y0));
    s32 x1 = x0 + 1, y1 = y0 + 1;
    if ((u32)x0 >= (u32)(w - 1)) { x1 = wrapCoord(x1, w, s.wrapS); x0 = wrapCoord(x0, w, s.wrapS); }
    if ((u32)y0 >= (u32)(h - 1)) { y1 = wrapCoord(y1, h, s.wrapT); y0 = wrapCoord(y0, h, s.wrapT); }
    const u32* row0 = tx + (size_t)y0 * w;
    const u32* row1 = tx + (size_t)y1 * w;
    const u32 top = lerpTexel(row0[x0], row0[x1], fu);
    const u32 bot = lerpTexel(row1[x0], row1[x1], fu);
    return lerpTexel(top, bot, fv);
}

// Texel coordinates of one bilinear sample: the four fetch positions and the two weights.
struct Tap {
    const u32 *row0, *row1;
    s32 x0, x1;
    u32 fu, fv;
};

__attribute__((always_inline)) inline Tap linearTap(const StageSetup& s, s64 ufx, s64 vfx) {
    const Decoded* t = s.tex;
    const s32 w = t->width, h = t->height;
    ufx -= 32768;
    vfx -= 32768;
    Tap p;
    p.fu = (u32)(ufx >> 8) & 255;
    p.fv = (u32)(vfx >> 8) & 255;
    const s64 X0 = ufx >> 16, Y0 = vfx >> 16;
    s32 x0 = (s32)(X0 < -(1 << 30) ? -(1 << 30) : (X0 > (1 << 30) ? (1 << 30) : X0));
    s32 y0 = (s32)(Y0 < -(1 << 30) ? -(1 << 30) : (Y0 > (1 << 30) ? (1 << 30) : Y0));
    s32 x1 = x0 + 1, y1 = y0 + 1;
    if ((u32)x0 >= (u32)(w - 1)) { x1 = wrapCoord(x1, w, s.wrapS); x0 = wrapCoord(x0, w, s.wrapS); }
    if ((u32)y0 >= (u32)(h - 1)) { y1 = wrapCoord(y1, h, s.wrapT); y0 = wrapCoord(y0, h, s.wrapT); }
    const u32* tx = t->texels.data();
    p.row0 = tx + (size_t)y0 * w;
    p.row1 = tx + (size_t)y1 * w;
    p.x0 = x0;
    p.x1 = x1;
    return p;
}

// Two bilinear samples at once, as eight 16-bit lanes (pixel 0 low, pixel 1 high); the same
// sums as lerpTexel, each channel kept below 65536 so 16-bit lanes hold them exactly.
__attribute__((always_inline)) inline __m128i samplePair(const StageSetup& s, s64 u0, s64 v0, s64 u1, s64 v1,
                                                         bool linear) {
    const __m128i zero = _mm_setzero_si128();
    if (!linear) {
        const u32 a = sample(s, u0, v0, false), b = sample(s, u1, v1, false);
        return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)a), _mm_cvtsi32_si128((int)b)), zero);
    }
    const Tap p = linearTap(s, u0, v0), q = linearTap(s, u1, v1);
    const __m128i tl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p.row0[p.x0]), _mm_cvtsi32_si128((int)q.row0[q.x0])), zero);
    const __m128i tr = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p.row0[p.x1]), _mm_cvtsi32_si128((int)q.row0[q.x1])), zero);
    const __m128i bl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p.row1[p.x0]), _mm_cvtsi32_si128((int)q.row1[q.x0])), zero);
    const __m128i br = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p.row1[p.x1]), _mm_cvtsi32_si128((int)q.row1[q.x1])), zero);
    // weights: lanes 0-3 pixel 0's, 4-7 pixel 1's
    const __m128i f = _mm_cvtsi32_si128((int)(p.fu | q.fu << 16));
    const __m128i g = _mm_cvtsi32_si128((int)(p.fv | q.fv << 16));
    const __m128i fu = _mm_unpacklo_epi32(_mm_unpacklo_epi16(f, f), _mm_unpacklo_epi16(f, f));
    const __m128i fv = _mm_unpacklo_epi32(_mm_unpacklo_epi16(g, g), _mm_unpacklo_epi16(g, g));
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const __m128i iu = _mm_sub_epi16(k256, fu), iv = _mm_sub_epi16(k256, fv);
    const __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, iu), _mm_mullo_epi16(tr, fu)), k128), 8);
    const __m128i bot = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, iu), _mm_mullo_epi16(br, fu)), k128), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, iv), _mm_mullo_epi16(bot, fv)), k128), 8);
}

// The function's three low bits say which of less, equal and greater pass.
// samplePair for bilinear taps known to lie inside the texture: no clamping or wrapping.
__attribute__((always_inline)) inline __m128i samplePairInside(const StageSetup& s, s64 u0, s64 v0, s64 u1, s64 v1) {
    const Decoded* t = s.tex;
    const s32 w = t->width;
    const u32* tx = t->texels.data();
    u0 -= 32768; v0 -= 32768; u1 -= 32768; v1 -= 32768;
    const u32* p0 = tx + (size_t)(s32)(v0 >> 16) * w + (s32)(u0 >> 16);
    const u32* q0 = tx + (size_t)(s32)(v1 >> 16) * w + (s32)(u1 >> 16);
    const u32 *p1 = p0 + w, *q1 = q0 + w;
    const __m128i zero = _mm_setzero_si128();
    const __m128i tl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p0[0]), _mm_cvtsi32_si128((int)q0[0])), zero);
    const __m128i tr = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p0[1]), _mm_cvtsi32_si128((int)q0[1])), zero);
    const __m128i bl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p1[0]), _mm_cvtsi32_si128((int)q1[0])), zero);
    const __m128i br = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p1[1]), _mm_cvtsi32_si128((int)q1[1])), zero);
    const u32 fu0 = (u32)(u0 >> 8) & 255, fu1 = (u32)(u1 >> 8) & 255, fv0 = (u32)(v0 >> 8) & 255, fv1 = (u32)(v1 >> 8) & 255;
    const __m128i f = _mm_cvtsi32_si128((int)(fu0 | fu1 << 16));
    const __m128i g = _mm_cvtsi32_si128((int)(fv0 | fv1 << 16));
    const __m128i fu = _mm_unpacklo_epi32(_mm_unpacklo_epi16(f, f), _mm_unpacklo_epi16(f, f));
    const __m128i fv = _mm_unpacklo_epi32(_mm_unpacklo_epi16(g, g), _mm_unpacklo_epi16(g, g));
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const __m128i iu = _mm_sub_epi16(k256, fu), iv = _mm_sub_epi16(k256, fv);
    const __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, iu), _mm_mullo_epi16(tr, fu)), k128), 8);
    const __m128i bot = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, iu), _mm_mullo_epi16(br, fu)), k128), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, iv), _mm_mullo_epi16(bot, fv)), k128), 8);
}

inline bool compare(u8 func, u32 a, u32 b) { return ((func & 7) >> ((a >= b) + (a > b))) & 1; }

// A depth test: less or equal, the usual one, as itself (the predictor learns the one branch).
inline bool depthPass(u8 func, u32 a, u32 b) { return func == GX_LEQUAL ? a <= b : compare(func, a, b); }

// A span's depth in 16.16, rounded to the 24 bits the depth buffer holds.
inline u32 depth24(s64 z) {
    const s64 r = (z + 32768) >> 16;
    return (u32)(r < 0 ? 0 : (r > 16777215 ? 16777215 : r));
}

// The depths of a pair of pixels and, with early depth, whether each passes against the buffer.
template <bool EZ>
inline void pairDepth(bool needZ, bool zLevel, u32 zLv, s64 z, s64 dz, u8 zFunc, const u32* efbZ, s64 idx,
                      bool two, u32& z0, u32& z1, bool& q0, bool& q1) {
    if (needZ && zLevel) {
        z0 = z1 = zLv;
    } else if (needZ) {
        z0 = depth24(z);
        z1 = depth24(z + dz);
    }
    if (EZ) {
        // as depthPass, the second pixel's test without a branch
        if (zFunc == GX_LEQUAL) {
            q0 = z0 <= efbZ[idx];
            q1 = two & (z1 <= efbZ[idx + (s64)two]);
        } else {
            q0 = compare(zFunc, z0, efbZ[idx]);
            q1 = two && compare(zFunc, z1, efbZ[idx + 1]);
        }
    }
}

inline bool alphaPass(const Regs& g, u32 a) {
    const bool p0 = compare(g.alphaComp0, a, g.alphaRef0);
    const bool p1 = compare(g.alphaComp1, a, g.alphaRef1);
    switch (g.alphaOp) {
    case GX_AOP_AND: return p0 && p1;
    case GX_AOP_OR: return p0 || p1;
    case GX_AOP_XOR: return p0 != p1;
    default: return p0 == p1;
    }
}

// One TEV combine: d +/- lerp(a, b, c) + bias, scaled, with one rounding, then clamped.
inline s16 tevCombine(s16 a, s16 b, s16 c, s16 d, u8 op, u8 bias, u8 scale, u8 clamp) {
    const s32 a8 = a & 255, b8 = b & 255, c8 = c & 255;
    const s32 cc = c8 + (c8 >> 7);
    s32 lerp = a8 * (256 - cc) + b8 * cc;
    if (op == GX_TEV_SUB) lerp = -lerp;
    s32 v = d * 256 + lerp + (bias == GX_TB_ADDHALF ? 128 * 256 : (bias == GX_TB_SUBHALF ? -128 * 256 : 0));
    switch (scale) {
    case GX_CS_SCALE_2: v = (v * 2 + 128) >> 8; break;
    case GX_CS_SCALE_4: v = (v * 4 + 128) >> 8; break;
    case GX_CS_DIVIDE_2: v = (v + 256) >> 9; break;
    default: v = (v + 128) >> 8; break;
    }
    if (clamp) return (s16)(v < 0 ? 0 : (v > 255 ? 255 : v));
    return (s16)(v < -1024 ? -1024 : (v > 1023 ? 1023 : v));
}

inline s16 clampOut(s32 v, u8 clamp) {
    if (clamp) return (s16)(v < 0 ? 0 : (v > 255 ? 255 : v));
    return (s16)(v < -1024 ? -1024 : (v > 1023 ? 1023 : v));
}

// The TEV program of a batch: every input is an index into a per-pixel register file, so the
// per-pixel work is plain integer arithmetic without decisions on the arguments.
enum { R_PREV = 0, R_C0, R_C1, R_C2, R_TEX, R_RAS, R_KON, R_ONE, R_HALF, R_ZERO, R_N };

struct OpProg {
    s32 sign, bias, mul, rnd, sh, lo, hi;
    bool compare;
    u8 op;
};

struct StageProg {
    u16 cidx[4];
    u8 cstep[4];
    u16 aidx[4];
    OpProg cop, aop;
    u8 cout, aout;
    s8 rasCh;  // -1: no raster colour
    u8 rasSw[4], texSw[4];
    s16 kon[4];
};

struct StageVec {
    u8 csrc[4], crep[4], asrc[4];
    u8 sub, sameScale;
    __m128i bias, rnd, lo, hi;
    __m128i sh1, sh2;           // shift counts when colour and alpha scale alike
    __m128i m1, m2, m4, s8, s9;  // per-lane selections otherwise
    u8 mulShC, mulShA, shC, shA;
    u8 rasIdentity, texIdentity;
    u8 dyn[4];        // the input changes per pixel
    u8 cdyn[4], adyn[4];
    __m128i k[4];     // otherwise its value (a, b, c masked to 8 bits)
    __m128i cP, cInv; // constant c as weight and 256 - weight
    u8 acmp;          // the alpha side compares: 0 no, 1 a > b, 2 a == b
};

// Where a stage input comes from, as masks: (R[cs] & cm) | (R[as] & am) | k is fetchPair's value.
struct FetchLanes {
    __m128i cm, am, k;
    u8 cs, as;
};

struct StagePair {
    FetchLanes F[4];  // the inputs as lanes, when lanesOk; R[6] then holds register rep's alpha spread
    bool lanesOk;
    s8 rep;
    s8 copyOf;        // the stage passes this register (raster colour or texel, 0..255) unchanged, or -1
    __m128i k[4], cP, cInv;
    __m128i rnd, mulhi, signM, bias, scale, one, div2M, lo, hi;
    __m128i tK;       // the lerp term when a, b and c are all constant
    bool anyDiv2;
    bool lerpConst;   // a, b, c constant
    bool aZero;       // a constant zero: the lerp is b * c alone
    u8 kind;          // which stagePair shape runs the stage
    bool whole[4];    // the input is one register, colour and alpha alike
    bool readsRas, readsTex;  // some input changing per pixel reads the raster colour, the texel
    bool in8;                 // every result lies in 0..255 already
};

// Pixel-engine settings of a batch, read once.
struct PixelProg {
    bool alphaAlways, fog, plain;  // plain: no blending, no destination alpha
    bool alphaBlend;               // source alpha over the destination, nothing else
    bool blendUniform;             // another blend whose factors are the same for every channel
    bool dstAlpha;                 // the pixel format keeps a destination alpha
    u32 mask;
    // what a write takes from the computed colour, and the bits it sets whatever the colour (a
    // constant destination alpha, such as the models' alpha ids)
    u32 omask, cbits;
    bool zWrite;
};

// A programme whose colour stages read only constants, their own texel and the colours earlier
// stages wrote: each channel is then a running sum that 16-bit lanes hold exactly, eight pixels at
// a time (the movie's YUV to RGB shape, the full-screen effects' blurs and mixes).
enum { CH_CONST = 0, CH_TEX = 1, CH_REG = 2 };

struct ChainStage {
    u8 src[4];       // where a, b, c and d come from
    u8 reg[4];       // for a register input: which register (previous, 0, 1, 2)
    u8 out;          // the register the stage writes
    u8 tch[4][3];    // for a texel input: the texel channel feeding each colour channel
    u8 sub;
    u8 scale;        // 0 one, 1 two, 2 four, 3 half
    u8 aZero;        // a is the constant zero: the term is b * c alone
    u8 off[3];       // the channel's term is the constant zero (nothing to add)
    s16 k[4][3];     // constant inputs per channel: a, b masked to 8 bits, c as c + c / 128, d with the bias
    s16 bias;        // added to a d that changes per pixel
    s16 lo, hi;
};

struct ChainProg {
    bool ok;
    bool regs;  // some stage reads or writes a register other than the previous colour
    u8 blendSrc, blendDst;  // with a blend: 1 the factor is one, 0 zero; plain: 1, 0
    ChainStage st[16];
};

// The sprite span's inputs of its one stage as lane masks (see spriteLanes).
struct SpriteLanes {
    __m128i tm[2], rm[2], pm[2], k[2];  // b and c: texel, raster colour and alpha-spread masks, constant
    int rep;                            // register spread into the third source: -1, R_TEX or R_RAS
};

// Everything a batch of triangles is drawn with, made once when the batch begins. With worker
// threads each is made in a slot of its own (batchSlot), kept until every chunk holding it is drawn,
// so the command side may change state while they draw.
struct Batch {
    Regs g;
    DrawSetup draw;
    StageProg prog[16];
    s16 regInit[4][4];
    StageVec vec[16];
    bool vecOk;
    __m128i regVec[R_N];  // the registers every pixel starts from, and the constants
    StagePair pair[16];
    __m128i regPair[4];
    // Some stage merges colour into one register and alpha into another, reading the rest of each;
    // otherwise every register is written whole before any stage reads it.
    bool pairMerges;
    PixelProg pe;
    ChainProg chain;
    // the sprite span's lanes, found once for the batch rather than for every span
    SpriteLanes sprite;
    bool spriteOk;
    bool quadOk;   // colour alone, depth tested first, written plain: the four-pixel span's TEV can run it
    int texStage;  // the one stage that samples a texture, or -1 (none, or more than one)
    bool earlyZ;   // depth tested before the TEV (nothing after it can drop a pixel)
};

OpProg makeOp(u8 op, u8 bias, u8 scale, u8 clamp) {
    OpProg o;
    o.compare = op > GX_TEV_SUB;
    o.op = op;
    o.sign = op == GX_TEV_SUB ? -1 : 1;
    o.bias = bias == GX_TB_ADDHALF ? 128 * 256 : (bias == GX_TB_SUBHALF ? -128 * 256 : 0);
    o.mul = scale == GX_CS_SCALE_2 ? 2 : (scale == GX_CS_SCALE_4 ? 4 : 1);
    o.rnd = scale == GX_CS_DIVIDE_2 ? 256 : 128;
    o.sh = scale == GX_CS_DIVIDE_2 ? 9 : 8;
    o.lo = clamp ? 0 : -1024;
    o.hi = clamp ? 255 : 1023;
    return o;
}

// d +/- lerp(a, b, c) + bias, scaled, with one rounding, then clamped; a, b, c use 8 bits.
inline s16 clampTo(s32 v, const OpProg& o) { return (s16)(v < o.lo ? o.lo : (v > o.hi ? o.hi : v)); }

inline s16 combine(s32 a, s32 b, s32 c, s32 d, const OpProg& o) {
    a &= 255;
    b &= 255;
    c &= 255;
    c += c >> 7;
    s32 v = d * 256 + o.sign * (a * (256 - c) + b * c) + o.bias;
    v = (v * o.mul + o.rnd) >> o.sh;
    return clampTo(v, o);
}

// The comparisons of the red, green-red and blue-green-red values of a and b.
inline bool compareWide(u32 op, const s32 a[3], const s32 b[3]) {
    switch (op) {
    case GX_TEV_COMP_R8_GT: return a[0] > b[0];
    case GX_TEV_COMP_R8_EQ: return a[0] == b[0];
    case GX_TEV_COMP_GR16_GT: return (a[1] << 8 | a[0]) > (b[1] << 8 | b[0]);
    case GX_TEV_COMP_GR16_EQ: return (a[1] << 8 | a[0]) == (b[1] << 8 | b[0]);
    case GX_TEV_COMP_BGR24_GT: return (a[2] << 16 | a[1] << 8 | a[0]) > (b[2] << 16 | b[1] << 8 | b[0]);
    case GX_TEV_COMP_BGR24_EQ: return (a[2] << 16 | a[1] << 8 | a[0]) == (b[2] << 16 | b[1] << 8 | b[0]);
    default: return false;
    }
}

// The comparison operations: d + (a OP b ? c : 0).
inline void compareColor(const StageProg& sp, const s16* R, s16 c[3]) {
    s32 a8[3], b8[3];
    for (int k = 0; k < 3; k++) {
        a8[k] = R[sp.cidx[0] + k * sp.cstep[0]] & 255;
        b8[k] = R[sp.cidx[1] + k * sp.cstep[1]] & 255;
    }
    const bool all = compareWide(sp.cop.op, a8, b8);
    for (int k = 0; k < 3; k++) {
        bool p = all;
        if (sp.cop.op == GX_TEV_COMP_RGB8_GT) p = a8[k] > b8[k];
        else if (sp.cop.op == GX_TEV_COMP_RGB8_EQ) p = a8[k] == b8[k];
        const s32 cc = R[sp.cidx[2] + k * sp.cstep[2]] & 255;
        c[k] = clampTo(R[sp.cidx[3] + k * sp.cstep[3]] + (p ? cc : 0), sp.cop);
    }
}

inline s16 compareAlpha(const StageProg& sp, const s16* R) {
    const s32 a8 = R[sp.aidx[0]] & 255, b8 = R[sp.aidx[1]] & 255;
    s32 a[3], b[3];
    for (int k = 0; k < 3; k++) {
        a[k] = R[sp.cidx[0] + k * sp.cstep[0]] & 255;
        b[k] = R[sp.cidx[1] + k * sp.cstep[1]] & 255;
    }
    bool p;
    if (sp.aop.op == GX_TEV_COMP_A8_GT) p = a8 > b8;
    else if (sp.aop.op == GX_TEV_COMP_A8_EQ) p = a8 == b8;
    else p = compareWide(sp.aop.op, a, b);
    return clampTo(R[sp.aidx[3]] + (p ? (R[sp.aidx[2]] & 255) : 0), sp.aop);
}

void buildProgram(Batch& B) {
    const GXState& g = gxwk;
    std::memcpy(B.regInit, g.reg, sizeof B.regInit);
    for (int i = 0; i < g.numStages; i++) {
        const TevStage& st = g.stage[i];
        StageProg& sp = B.prog[i];
        for (int j = 0; j < 4; j++) {
            u16 src = R_ZERO;
            bool rep = false;
            switch (st.cin[j]) {
            case GX_CC_CPREV: src = R_PREV; break;
            case GX_CC_APREV: src = R_PREV; rep = true; break;
            case GX_CC_C0: src = R_C0; break;
            case GX_CC_A0: src = R_C0; rep = true; break;
            case GX_CC_C1: src = R_C1; break;
            case GX_CC_A1: src = R_C1; rep = true; break;
            case GX_CC_C2: src = R_C2; break;
            case GX_CC_A2: src = R_C2; rep = true; break;
            case GX_CC_TEXC: src = R_TEX; break;
            case GX_CC_TEXA: src = R_TEX; rep = true; break;
            case GX_CC_RASC: src = R_RAS; break;
            case GX_CC_RASA: src = R_RAS; rep = true; break;
            case GX_CC_ONE: src = R_ONE; break;
            case GX_CC_HALF: src = R_HALF; break;
            case GX_CC_KONST: src = R_KON; break;
            default: src = R_ZERO; break;
            }
            sp.cidx[j] = (u16)(src * 4 + (rep ? 3 : 0));
            sp.cstep[j] = rep ? 0 : 1;
            static const u16 asrc[8] = {R_PREV, R_C0, R_C1, R_C2, R_TEX, R_RAS, R_KON, R_ZERO};
            sp.aidx[j] = (u16)(asrc[st.ain[j] & 7] * 4 + 3);
        }
        sp.cop = makeOp(st.cop, st.cbias, st.cscale, st.cclamp);
        sp.aop = makeOp(st.aop, st.abias, st.ascale, st.aclamp);
        sp.cout = st.cout & 3;
        sp.aout = st.aout & 3;
        sp.rasCh = -1;
        if (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR0 || st.chan == GX_ALPHA0) sp.rasCh = 0;
        else if (st.chan == GX_COLOR1A1 || st.chan == GX_COLOR1 || st.chan == GX_ALPHA1) sp.rasCh = 1;
        for (int k = 0; k < 4; k++) {
            sp.rasSw[k] = g.swap[st.rasSwap][k] & 3;
            sp.texSw[k] = g.swap[st.texSwap][k] & 3;
        }
        for (int k = 0; k < 3; k++) sp.kon[k] = konstC(st.kcsel, k);
        sp.kon[3] = B.draw.st[i].ka;
    }
}

// Runs the TEV over one pixel; ras holds the two channel colours, tex the texel per stage.
inline void runTev(const Batch& B, const s16 ras[2][4], const u32* tex, s16* R, s16 out[4]) {
    const Regs& g = B.g;
    std::memcpy(R, B.regInit, sizeof B.regInit);
    std::memset(&R[R_TEX * 4], 0, 4 * sizeof(s16));
    s16 c[4] = {0, 0, 0, 0};
    const int n = g.numStages;
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        if (sp.rasCh >= 0) {
            const s16* rc = ras[sp.rasCh];
            for (int k = 0; k < 4; k++) R[R_RAS * 4 + k] = rc[sp.rasSw[k]];
        } else {
            for (int k = 0; k < 4; k++) R[R_RAS * 4 + k] = 0;
        }
        if (B.draw.st[i].tex) {
            const u32 t = tex[i];
            for (int k = 0; k < 4; k++) R[R_TEX * 4 + k] = (s16)((t >> (8 * sp.texSw[k])) & 255);
        }
        std::memcpy(&R[R_KON * 4], sp.kon, sizeof sp.kon);
        if (!sp.cop.compare) {
            for (int k = 0; k < 3; k++)
                c[k] = combine(R[sp.cidx[0] + k * sp.cstep[0]], R[sp.cidx[1] + k * sp.cstep[1]],
                               R[sp.cidx[2] + k * sp.cstep[2]], R[sp.cidx[3] + k * sp.cstep[3]], sp.cop);
        } else {
            compareColor(sp, R, c);
        }
        c[3] = !sp.aop.compare ? combine(R[sp.aidx[0]], R[sp.aidx[1]], R[sp.aidx[2]], R[sp.aidx[3]], sp.aop)
                               : compareAlpha(sp, R);
        s16* o = &R[sp.cout * 4];
        o[0] = c[0]; o[1] = c[1]; o[2] = c[2];
        R[sp.aout * 4 + 3] = c[3];
    }
    const s16 c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
    out[0] = (s16)(c0 < 0 ? 0 : (c0 > 255 ? 255 : c0));
    out[1] = (s16)(c1 < 0 ? 0 : (c1 > 255 ? 255 : c1));
    out[2] = (s16)(c2 < 0 ? 0 : (c2 > 255 ? 255 : c2));
    out[3] = (s16)(c3 < 0 ? 0 : (c3 > 255 ? 255 : c3));
}

// The same program on SSE2, four channels at once (16-bit lanes, 32-bit where sums need it).
// Used when no stage compares colours (alpha against alpha may); results are identical to runTev.

const __m128i kMaskRGB = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
const __m128i kMaskA = _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0);

void buildVector(Batch& B) {
    const GXState& g = gxwk;
    B.vecOk = true;
    for (int k = 0; k < R_N; k++) B.regVec[k] = _mm_setzero_si128();
    for (int k = 0; k < 4; k++)
        B.regVec[k] = _mm_set_epi16(0, 0, 0, 0, B.regInit[k][3], B.regInit[k][2], B.regInit[k][1], B.regInit[k][0]);
    B.regVec[R_ONE] = _mm_set1_epi16(255);
    B.regVec[R_HALF] = _mm_set1_epi16(128);
    bool wc[4] = {false, false, false, false}, wa[4] = {false, false, false, false};
    for (int i = 0; i < g.numStages; i++) {
        const StageProg& sp = B.prog[i];
        StageVec& v = B.vec[i];
        // of the comparisons only the alpha side's own (alpha a against alpha b) runs here
        const bool aOwn = sp.aop.op == GX_TEV_COMP_A8_GT || sp.aop.op == GX_TEV_COMP_A8_EQ;
        if (sp.cop.compare || (sp.aop.compare && !aOwn) || sp.cop.sign != sp.aop.sign) { B.vecOk = false; return; }
        v.acmp = !sp.aop.compare ? 0 : (sp.aop.op == GX_TEV_COMP_A8_GT ? 1 : 2);
        for (int j = 0; j < 4; j++) {
            v.csrc[j] = (u8)(sp.cidx[j] / 4);
            v.crep[j] = sp.cstep[j] == 0 && (sp.cidx[j] % 4) == 3;
            v.asrc[j] = (u8)(sp.aidx[j] / 4);
        }
        v.sub = sp.cop.sign < 0;
        v.bias = _mm_set_epi32(sp.aop.bias, sp.cop.bias, sp.cop.bias, sp.cop.bias);
        v.rnd = _mm_set_epi32(sp.aop.rnd, sp.cop.rnd, sp.cop.rnd, sp.cop.rnd);
        v.lo = _mm_set_epi16(0, 0, 0, 0, (s16)sp.aop.lo, (s16)sp.cop.lo, (s16)sp.cop.lo, (s16)sp.cop.lo);
        v.hi = _mm_set_epi16(0, 0, 0, 0, (s16)sp.aop.hi, (s16)sp.cop.hi, (s16)sp.cop.hi, (s16)sp.cop.hi);
        auto lg = [](s32 m) { return (u8)(m == 4 ? 2 : (m == 2 ? 1 : 0)); };
        v.mulShC = lg(sp.cop.mul);
        v.mulShA = lg(sp.aop.mul);
        v.shC = (u8)sp.cop.sh;
        v.shA = (u8)sp.aop.sh;
        v.sameScale = v.mulShC == v.mulShA && v.shC == v.shA;
        v.sh1 = _mm_cvtsi32_si128(v.mulShC);
        v.sh2 = _mm_cvtsi32_si128(v.shC);
        auto sel = [](bool c, bool a) { return _mm_set_epi32(a ? -1 : 0, c ? -1 : 0, c ? -1 : 0, c ? -1 : 0); };
        v.m1 = sel(v.mulShC == 0, v.mulShA == 0);
        v.m2 = sel(v.mulShC == 1, v.mulShA == 1);
        v.m4 = sel(v.mulShC == 2, v.mulShA == 2);
        v.s8 = sel(v.shC == 8, v.shA == 8);
        v.s9 = sel(v.shC == 9, v.shA == 9);
        // inputs that no earlier stage writes and that are not raster or texture colours are constants
        for (int j = 0; j < 4; j++) {
            const u8 cs = v.csrc[j], as = v.asrc[j];
            const bool cdyn = cs == R_RAS || cs == R_TEX || (cs < 4 && (v.crep[j] ? wa[cs] : wc[cs]));
            const bool adyn = as == R_RAS || as == R_TEX || (as < 4 && wa[as]);
            v.dyn[j] = cdyn || adyn;
            v.cdyn[j] = cdyn;
            v.adyn[j] = adyn;
            __m128i cv = cs == R_KON ? _mm_loadl_epi64((const __m128i*)sp.kon) : B.regVec[cs];
            __m128i av = as == R_KON ? _mm_loadl_epi64((const __m128i*)sp.kon) : B.regVec[as];
            if (v.crep[j]) cv = _mm_shufflelo_epi16(cv, 0xFF);
            __m128i in = _mm_or_si128(_mm_and_si128(cv, kMaskRGB), _mm_and_si128(av, kMaskA));
            if (j < 3) in = _mm_and_si128(in, _mm_set1_epi16(255));
            v.k[j] = in;
        }
        v.cP = _mm_add_epi16(v.k[2], _mm_srli_epi16(v.k[2], 7));
        v.cInv = _mm_sub_epi16(_mm_set1_epi16(256), v.cP);
        wc[sp.cout] = true;
        wa[sp.aout] = true;
        v.rasIdentity = sp.rasSw[0] == 0 && sp.rasSw[1] == 1 && sp.rasSw[2] == 2 && sp.rasSw[3] == 3;
        v.texIdentity = sp.texSw[0] == 0 && sp.texSw[1] == 1 && sp.texSw[2] == 2 && sp.texSw[3] == 3;
    }
}

// ras: the two channel colours as 16-bit lanes; returns the pixel as r | g << 8 | b << 16 | a << 24.
inline u32 runTevVec(const Batch& B, const __m128i ras[2], const u32* tex) {
    const Regs& g = B.g;
    const __m128i zero = _mm_setzero_si128();
    __m128i R[R_N];
    std::memcpy(R, B.regVec, 4 * sizeof(__m128i));
    R[R_TEX] = zero;  // a stage without a texture reads zero, never stale stack
    __m128i res = zero;
    const int n = g.numStages;
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StageVec& v = B.vec[i];
        if (sp.rasCh >= 0) {
            if (v.rasIdentity) {
                R[R_RAS] = ras[sp.rasCh];
            } else {
                alignas(16) s16 t[8];
                _mm_store_si128((__m128i*)t, ras[sp.rasCh]);
                R[R_RAS] = _mm_set_epi16(0, 0, 0, 0, t[sp.rasSw[3]], t[sp.rasSw[2]], t[sp.rasSw[1]], t[sp.rasSw[0]]);
            }
        } else {
            R[R_RAS] = zero;
        }
        if (B.draw.st[i].tex) {
            const u32 t = tex[i];
            if (v.texIdentity) {
                R[R_TEX] = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t), zero);
            } else {
                R[R_TEX] = _mm_set_epi16(0, 0, 0, 0, (s16)((t >> (8 * sp.texSw[3])) & 255), (s16)((t >> (8 * sp.texSw[2])) & 255),
                                         (s16)((t >> (8 * sp.texSw[1])) & 255), (s16)((t >> (8 * sp.texSw[0])) & 255));
            }
        }
        __m128i in[4];
        for (int j = 0; j < 4; j++) {
            if (!v.dyn[j]) {
                in[j] = v.k[j];
                continue;
            }
            // the constant part comes from the precomputed value
            __m128i c = v.k[j], a = v.k[j];
            if (v.cdyn[j]) {
                c = R[v.csrc[j]];
                if (v.crep[j]) c = _mm_shufflelo_epi16(c, 0xFF);
            }
            if (v.adyn[j]) a = R[v.asrc[j]];
            in[j] = _mm_or_si128(_mm_and_si128(c, kMaskRGB), _mm_and_si128(a, kMaskA));
            if (j < 3) in[j] = _mm_and_si128(in[j], _mm_set1_epi16(255));
        }
        __m128i C = in[2], Cinv = v.cInv;
        if (v.dyn[2]) {
            C = _mm_add_epi16(C, _mm_srli_epi16(C, 7));
            Cinv = _mm_sub_epi16(_mm_set1_epi16(256), C);
        } else {
            C = v.cP;
        }
        const __m128i lerp16 = _mm_add_epi16(_mm_mullo_epi16(in[0], Cinv), _mm_mullo_epi16(in[1], C));
        const __m128i lerp = _mm_unpacklo_epi16(lerp16, zero);
        const __m128i d256 = _mm_srai_epi32(_mm_unpacklo_epi16(zero, in[3]), 8);
        __m128i val = v.sub ? _mm_sub_epi32(d256, lerp) : _mm_add_epi32(d256, lerp);
        val = _mm_add_epi32(val, v.bias);
        if (v.sameScale) {
            val = _mm_sra_epi32(_mm_add_epi32(_mm_sll_epi32(val, v.sh1), v.rnd), v.sh2);
        } else {
            val = _mm_or_si128(_mm_or_si128(_mm_and_si128(val, v.m1), _mm_and_si128(_mm_slli_epi32(val, 1), v.m2)),
                               _mm_and_si128(_mm_slli_epi32(val, 2), v.m4));
            val = _mm_add_epi32(val, v.rnd);
            val = _mm_or_si128(_mm_and_si128(_mm_srai_epi32(val, 8), v.s8), _mm_and_si128(_mm_srai_epi32(val, 9), v.s9));
        }
        res = _mm_packs_epi32(val, zero);
        res = _mm_min_epi16(_mm_max_epi16(res, v.lo), v.hi);
        if (v.acmp) {
            // alpha d + (a OP b ? c : 0), clamped; a, b and c already hold 8 bits
            const __m128i m = v.acmp == 1 ? _mm_cmpgt_epi16(in[0], in[1]) : _mm_cmpeq_epi16(in[0], in[1]);
            const __m128i a = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(in[3], _mm_and_si128(m, in[2])), v.lo), v.hi);
            res = _mm_or_si128(_mm_and_si128(res, kMaskRGB), _mm_and_si128(a, kMaskA));
        }
        R[sp.cout] = _mm_or_si128(_mm_and_si128(R[sp.cout], kMaskA), _mm_and_si128(res, kMaskRGB));
        R[sp.aout] = _mm_or_si128(_mm_and_si128(R[sp.aout], kMaskRGB), _mm_and_si128(res, kMaskA));
    }
    return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(res, zero));
}

// Two pixels at once: eight 16-bit lanes, every step kept in 16 bits. With c' = c + c/128 and
// l = a * (256 - c') + b * c', the single-rounding combine splits exactly into
// scale * (d + bias) +/- ((l + r) >> s), or (d + bias + 1 + floor(+/-l / 256)) >> 1 for a half.
const __m128i kMaskRGB2 = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
const __m128i kMaskA2 = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);

inline __m128i dup64(__m128i v) { return _mm_unpacklo_epi64(v, v); }

// The lanes of input j; a colour read as an alpha spread comes from R[6], which holds register
// *rep's (one such register per stage, else false).
inline bool fetchLanes(const StageVec& v, const StagePair& pp, int j, FetchLanes& f, int* rep) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lim = _mm_set1_epi16(j < 3 ? 255 : -1);
    const __m128i mc = _mm_and_si128(kMaskRGB2, lim), ma = _mm_and_si128(kMaskA2, lim);
    // an unused side reads the raster register, which every stage sets, through a zero mask
    f.cs = f.as = R_RAS;
    f.cm = f.am = f.k = zero;
    if (pp.whole[j]) {
        f.cs = f.as = v.csrc[j];
        f.cm = mc;
        f.am = ma;
        return true;
    }
    __m128i kc = pp.k[j], ka = pp.k[j];
    if (v.cdyn[j]) {
        f.cs = v.csrc[j];
        if (v.crep[j]) {
            if (*rep >= 0 && *rep != v.csrc[j]) return false;
            *rep = v.csrc[j];
            f.cs = 6;
        }
        f.cm = mc;
        kc = zero;
    }
    if (v.adyn[j]) {
        f.as = v.asrc[j];
        f.am = ma;
        ka = zero;
    }
    f.k = _mm_and_si128(_mm_or_si128(_mm_and_si128(kc, kMaskRGB2), _mm_and_si128(ka, kMaskA2)), lim);
    return true;
}

void buildPair(Batch& B) {
    const GXState& g = gxwk;
    for (int k = 0; k < 4; k++) B.regPair[k] = dup64(B.regVec[k]);
    B.pairMerges = false;
    for (int i = 0; i < g.numStages; i++) {
        const StageProg& sp = B.prog[i];
        const StageVec& v = B.vec[i];
        StagePair& pp = B.pair[i];
        for (int j = 0; j < 4; j++) pp.k[j] = dup64(v.k[j]);
        pp.cP = dup64(v.cP);
        pp.cInv = dup64(v.cInv);
        s16 rnd[2], mh[2], sg[2], bi[2], sc[2], on[2], dv[2], lo[2], hi[2];
        const OpProg* ops[2] = {&sp.cop, &sp.aop};
        for (int h = 0; h < 2; h++) {
            const OpProg& o = *ops[h];
            const bool sub = o.sign < 0;
            const bool half = o.sh == 9;
            const int s = half ? 8 : 8 - (o.mul == 4 ? 2 : (o.mul == 2 ? 1 : 0));
            if (half) rnd[h] = (s16)(sub ? 255 : 0);
            else rnd[h] = (s16)(sub ? (1 << (s - 1)) - 1 : 1 << (s - 1));
            mh[h] = (s16)(1 << (16 - s));
            sg[h] = (s16)(sub ? -1 : 0);
            bi[h] = (s16)(o.bias / 256);
            sc[h] = (s16)(half ? 1 : o.mul);
            on[h] = (s16)(half ? 1 : 0);
            dv[h] = (s16)(half ? -1 : 0);
            lo[h] = (s16)o.lo;
            hi[h] = (s16)o.hi;
        }
        auto lanes = [](const s16 v[2]) { return _mm_set_epi16(v[1], v[0], v[0], v[0], v[1], v[0], v[0], v[0]); };
        pp.rnd = lanes(rnd);
        pp.mulhi = lanes(mh);
        pp.signM = lanes(sg);
        pp.bias = lanes(bi);
        pp.scale = lanes(sc);
        pp.one = lanes(on);
        pp.div2M = lanes(dv);
        pp.lo = lanes(lo);
        pp.hi = lanes(hi);
        pp.anyDiv2 = dv[0] || dv[1];
        pp.lerpConst = !v.dyn[0] && !v.dyn[1] && !v.dyn[2];
        pp.aZero = !v.dyn[0] && _mm_movemask_epi8(_mm_cmpeq_epi16(pp.k[0], _mm_setzero_si128())) == 0xFFFF;
        const int ak = pp.aZero ? 1 : (v.dyn[0] ? 2 : 0);
        pp.kind = (u8)(pp.lerpConst ? (v.dyn[3] ? 1 : 0) : 2 + ak * 8 + v.dyn[1] * 4 + v.dyn[2] * 2 + v.dyn[3]);
        for (int j = 0; j < 4; j++) pp.whole[j] = v.cdyn[j] && v.adyn[j] && v.csrc[j] == v.asrc[j] && !v.crep[j];
        pp.readsRas = pp.readsTex = false;
        for (int j = 0; j < 4; j++) {
            pp.readsRas = pp.readsRas || (v.cdyn[j] && v.csrc[j] == R_RAS) || (v.adyn[j] && v.asrc[j] == R_RAS);
            pp.readsTex = pp.readsTex || (v.cdyn[j] && v.csrc[j] == R_TEX) || (v.adyn[j] && v.asrc[j] == R_TEX);
        }
        if (sp.cout != sp.aout) B.pairMerges = true;
        const __m128i l = _mm_add_epi16(_mm_mullo_epi16(pp.k[0], pp.cInv), _mm_mullo_epi16(pp.k[1], pp.cP));
        const __m128i t = _mm_mulhi_epu16(_mm_add_epi16(l, pp.rnd), pp.mulhi);
        pp.tK = _mm_sub_epi16(_mm_xor_si128(t, pp.signM), pp.signM);
        int rep = -1;
        pp.lanesOk = true;
        for (int j = 0; j < 4 && pp.lanesOk; j++) pp.lanesOk = fetchLanes(v, pp, j, pp.F[j], &rep);
        pp.rep = (s8)rep;
        // d alone, added to nothing, unscaled and clamped no tighter than 0..255: a value already in
        // 0..255 passes as it is
        auto all = [](__m128i v, s16 x) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(x))) == 0xFFFF; };
        const bool passes = pp.lerpConst && v.dyn[3] && !v.acmp && pp.whole[3] && all(pp.tK, 0) && all(pp.bias, 0) &&
                            all(pp.scale, 1) && all(pp.one, 0) && all(pp.div2M, 0) &&
                            _mm_movemask_epi8(_mm_cmpgt_epi16(pp.lo, _mm_setzero_si128())) == 0 &&
                            _mm_movemask_epi8(_mm_cmplt_epi16(pp.hi, _mm_set1_epi16(255))) == 0;
        pp.copyOf = (s8)(passes && (v.csrc[3] == R_RAS || v.csrc[3] == R_TEX) ? v.csrc[3] : -1);
        pp.in8 = pp.copyOf >= 0 || (_mm_movemask_epi8(_mm_cmplt_epi16(pp.lo, _mm_setzero_si128())) == 0 &&
                                    _mm_movemask_epi8(_mm_cmpgt_epi16(pp.hi, _mm_set1_epi16(255))) == 0);
    }
}

inline __m128i swizzle2(__m128i v, const u8 sw[4]) {
    alignas(16) s16 t[8];
    _mm_store_si128((__m128i*)t, v);
    return _mm_set_epi16(t[4 + sw[3]], t[4 + sw[2]], t[4 + sw[1]], t[4 + sw[0]], t[sw[3]], t[sw[2]], t[sw[1]], t[sw[0]]);
}

// One input of a stage for both pixels: colour and alpha parts from their registers or constants.
__attribute__((always_inline)) inline __m128i fetchPair(const StageVec& v, const StagePair& pp, const __m128i* R, int j) {
    __m128i in;
    if (pp.whole[j]) {
        in = R[v.csrc[j]];
    } else {
        __m128i c = pp.k[j], a = pp.k[j];
        if (v.cdyn[j]) {
            c = R[v.csrc[j]];
            if (v.crep[j]) c = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
        }
        if (v.adyn[j]) a = R[v.asrc[j]];
        in = _mm_or_si128(_mm_and_si128(c, kMaskRGB2), _mm_and_si128(a, kMaskA2));
    }
    return j < 3 ? _mm_and_si128(in, _mm_set1_epi16(255)) : in;
}

// One stage of a fixed shape: AK 0 a constant, 1 a zero, 2 a changing a; DB, DC, DD: b, c, d
// change per pixel; LC: a, b and c are all constant.
template <int AK, bool DB, bool DC, bool DD, bool LC>
__attribute__((always_inline)) inline __m128i stagePair(const StageVec& v, const StagePair& pp, const __m128i* R) {
    __m128i t = pp.tK;
    if (!LC) {
        __m128i C = pp.cP, Cinv = pp.cInv;
        if (DC) {
            const __m128i c = fetchPair(v, pp, R, 2);
            C = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
            Cinv = _mm_sub_epi16(_mm_set1_epi16(256), C);
        }
        const __m128i b = DB ? fetchPair(v, pp, R, 1) : pp.k[1];
        __m128i l = _mm_mullo_epi16(b, C);
        if (AK != 1) l = _mm_add_epi16(l, _mm_mullo_epi16(AK == 2 ? fetchPair(v, pp, R, 0) : pp.k[0], Cinv));
        t = _mm_mulhi_epu16(_mm_add_epi16(l, pp.rnd), pp.mulhi);
        t = _mm_sub_epi16(_mm_xor_si128(t, pp.signM), pp.signM);
    }
    const __m128i d = DD ? fetchPair(v, pp, R, 3) : pp.k[3];
    const __m128i base = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(d, pp.bias), pp.scale), pp.one);
    __m128i r = _mm_add_epi16(base, t);
    if (pp.anyDiv2) r = _mm_or_si128(_mm_andnot_si128(pp.div2M, r), _mm_and_si128(_mm_srai_epi16(r, 1), pp.div2M));
    return _mm_min_epi16(_mm_max_epi16(r, pp.lo), pp.hi);
}

// Calls f.template operator()<AK, DB, DC, DD, LC>() with the shape a stage's kind names (see
// stagePair).
template <class F>
__attribute__((always_inline)) inline void withStageShape(int kind, F&& f) {
    switch (kind) {
    case 0: f.template operator()<0, false, false, false, true>(); break;
    case 1: f.template operator()<0, false, false, true, true>(); break;
    case 2: f.template operator()<0, false, false, false, false>(); break;
    case 3: f.template operator()<0, false, false, true, false>(); break;
    case 4: f.template operator()<0, false, true, false, false>(); break;
    case 5: f.template operator()<0, false, true, true, false>(); break;
    case 6: f.template operator()<0, true, false, false, false>(); break;
    case 7: f.template operator()<0, true, false, true, false>(); break;
    case 8: f.template operator()<0, true, true, false, false>(); break;
    case 9: f.template operator()<0, true, true, true, false>(); break;
    case 10: f.template operator()<1, false, false, false, false>(); break;
    case 11: f.template operator()<1, false, false, true, false>(); break;
    case 12: f.template operator()<1, false, true, false, false>(); break;
    case 13: f.template operator()<1, false, true, true, false>(); break;
    case 14: f.template operator()<1, true, false, false, false>(); break;
    case 15: f.template operator()<1, true, false, true, false>(); break;
    case 16: f.template operator()<1, true, true, false, false>(); break;
    case 17: f.template operator()<1, true, true, true, false>(); break;
    case 18: f.template operator()<2, false, false, false, false>(); break;
    case 19: f.template operator()<2, false, false, true, false>(); break;
    case 20: f.template operator()<2, false, true, false, false>(); break;
    case 21: f.template operator()<2, false, true, true, false>(); break;
    case 22: f.template operator()<2, true, false, false, false>(); break;
    case 23: f.template operator()<2, true, false, true, false>(); break;
    case 24: f.template operator()<2, true, true, false, false>(); break;
    case 25: f.template operator()<2, true, true, true, false>(); break;
    default: break;
    }
}

// ras: channel colours of both pixels; texv: their texels per stage. Returns both pixels as
// 16-bit lanes (pixel 0 low), each channel 0..255.
__attribute__((always_inline)) inline __m128i runTevPair(const Batch& B, const __m128i ras[2], const __m128i* texv) {
    const Regs& g = B.g;
    const __m128i zero = _mm_setzero_si128();
    const __m128i m255 = _mm_set1_epi16(255);
    __m128i R[6];
    if (B.pairMerges) {
        R[0] = B.regPair[0]; R[1] = B.regPair[1]; R[2] = B.regPair[2]; R[3] = B.regPair[3];
    }
    R[R_TEX] = zero;
    __m128i res = zero;
    const int n = g.numStages;
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StageVec& v = B.vec[i];
        const StagePair& pp = B.pair[i];
        if (sp.rasCh >= 0) R[R_RAS] = v.rasIdentity ? ras[sp.rasCh] : swizzle2(ras[sp.rasCh], sp.rasSw);
        else R[R_RAS] = zero;
        if (B.draw.st[i].tex) {
            R[R_TEX] = v.texIdentity ? texv[i] : swizzle2(texv[i], sp.texSw);
        }
        withStageShape(pp.kind, [&]<int AK, bool DB, bool DC, bool DD, bool LC>() __attribute__((always_inline)) {
            res = stagePair<AK, DB, DC, DD, LC>(v, pp, R);
        });
        if (v.acmp) {
            // alpha d + (a OP b ? c : 0), clamped; a, b and c already hold 8 bits
            const __m128i a = fetchPair(v, pp, R, 0), b = fetchPair(v, pp, R, 1);
            const __m128i m = v.acmp == 1 ? _mm_cmpgt_epi16(a, b) : _mm_cmpeq_epi16(a, b);
            const __m128i t = _mm_add_epi16(fetchPair(v, pp, R, 3), _mm_and_si128(m, fetchPair(v, pp, R, 2)));
            res = _mm_or_si128(_mm_and_si128(res, kMaskRGB2), _mm_and_si128(_mm_min_epi16(_mm_max_epi16(t, pp.lo), pp.hi), kMaskA2));
        }
        if (i + 1 == n) break;  // the last result is the pixel; no later stage reads the registers
        if (sp.cout == sp.aout) {
            R[sp.cout] = res;
        } else {
            R[sp.cout] = _mm_or_si128(_mm_and_si128(R[sp.cout], kMaskA2), _mm_and_si128(res, kMaskRGB2));
            R[sp.aout] = _mm_or_si128(_mm_and_si128(R[sp.aout], kMaskRGB2), _mm_and_si128(res, kMaskA2));
        }
    }
    return _mm_min_epi16(_mm_max_epi16(res, zero), m255);
}

// The sprite combiner's shape alone: one stage, a zero, b and c read per pixel, d constant.
enum { kPairSprite = 16 };
__attribute__((always_inline)) inline __m128i runTevPairSprite(const Batch& B, const __m128i ras[2], const __m128i* texv) {
    const __m128i zero = _mm_setzero_si128();
    const StageProg& sp = B.prog[0];
    const StageVec& v = B.vec[0];
    const StagePair& pp = B.pair[0];
    __m128i R[6];
    if (B.pairMerges) {
        R[0] = B.regPair[0]; R[1] = B.regPair[1]; R[2] = B.regPair[2]; R[3] = B.regPair[3];
    }
    if (sp.rasCh >= 0) R[R_RAS] = v.rasIdentity ? ras[sp.rasCh] : swizzle2(ras[sp.rasCh], sp.rasSw);
    else R[R_RAS] = zero;
    R[R_TEX] = v.texIdentity ? texv[0] : swizzle2(texv[0], sp.texSw);
    const __m128i res = stagePair<1, true, true, false, false>(v, pp, R);
    return _mm_min_epi16(_mm_max_epi16(res, zero), _mm_set1_epi16(255));
}

// A span's live pairs for the TEV: each pair's register file, its channel colours and its texel.
struct PairRegs {
    __m128i R[7];  // the register file, and a register's alpha spread over its colour
    __m128i ras[2], tex;
};
constexpr int kRowPairs = 64;

template <int AK, bool DB, bool DC, bool DD, bool LC>
__attribute__((always_inline)) inline void stageRows(const StageVec& v, const StagePair& pp, PairRegs* P, int nl, __m128i* out) {
    for (int j = 0; j < nl; j++) out[j] = stagePair<AK, DB, DC, DD, LC>(v, pp, P[j].R);
}

// stagePair over nl pairs with the inputs fetched by their lanes and every constant held in a
// register: the same sums, without a decision per pair.
template <int AK, bool DB, bool DC, bool DD, bool LC>
void stageRowsLanes(const StagePair& pp, const FetchLanes* F, int rep, PairRegs* P, int nl, __m128i* out) {
    const __m128i tK = pp.tK, cP = pp.cP, cInv0 = pp.cInv, k0 = pp.k[0], k1 = pp.k[1], k3 = pp.k[3];
    const __m128i rnd = pp.rnd, mulhi = pp.mulhi, signM = pp.signM, bias = pp.bias, scale = pp.scale, one = pp.one;
    const __m128i div2M = pp.div2M, lo = pp.lo, hi = pp.hi, c256 = _mm_set1_epi16(256);
    const FetchLanes f0 = F[0], f1 = F[1], f2 = F[2], f3 = F[3];
    for (int j = 0; j < nl; j++) {
        __m128i* R = P[j].R;
        if (rep >= 0) R[6] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(R[rep], 0xFF), 0xFF);
        auto fetch = [R](const FetchLanes& f) {
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(R[f.cs], f.cm), _mm_and_si128(R[f.as], f.am)), f.k);
        };
        __m128i t = tK;
        if (!LC) {
            __m128i C = cP, Cinv = cInv0;
            if (DC) {
                const __m128i c = fetch(f2);
                C = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
                Cinv = _mm_sub_epi16(c256, C);
            }
            const __m128i b = DB ? fetch(f1) : k1;
            __m128i l = _mm_mullo_epi16(b, C);
            if (AK != 1) l = _mm_add_epi16(l, _mm_mullo_epi16(AK == 2 ? fetch(f0) : k0, Cinv));
            t = _mm_mulhi_epu16(_mm_add_epi16(l, rnd), mulhi);
            t = _mm_sub_epi16(_mm_xor_si128(t, signM), signM);
        }
        const __m128i d = DD ? fetch(f3) : k3;
        const __m128i base = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(d, bias), scale), one);
        __m128i r = _mm_add_epi16(base, t);
        r = _mm_or_si128(_mm_andnot_si128(div2M, r), _mm_and_si128(_mm_srai_epi16(r, 1), div2M));
        out[j] = _mm_min_epi16(_mm_max_epi16(r, lo), hi);
    }
}

// runTevPair over nl pairs, stage by stage: each stage's shape is picked once for all of them
// rather than once a pair. The texel of P[j].tex is the one textured stage's.
// Only the registers a stage reads per pixel are set for it: an input taken as a constant reads its
// register through a zero mask, so whatever an earlier stage left there adds nothing.
void runTevRows(const Batch& B, PairRegs* P, int nl, __m128i* out) {
    const Regs& g = B.g;
    const __m128i zero = _mm_setzero_si128();
    const int n = g.numStages;
    // the texel register reads zero until a textured stage sets it
    bool texZero = false;
    for (int i = 0; i < n && !B.draw.st[i].tex; i++) texZero = texZero || B.pair[i].readsTex;
    if (B.pairMerges || texZero || n == 0)
        for (int j = 0; j < nl; j++) {
            if (B.pairMerges) {
                P[j].R[0] = B.regPair[0]; P[j].R[1] = B.regPair[1]; P[j].R[2] = B.regPair[2]; P[j].R[3] = B.regPair[3];
            }
            if (texZero) P[j].R[R_TEX] = zero;
            if (n == 0) out[j] = zero;
        }
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StageVec& v = B.vec[i];
        const StagePair& pp = B.pair[i];
        const bool last = i + 1 == n;
        if (pp.copyOf == R_RAS && sp.rasCh >= 0 && v.rasIdentity && !v.acmp && (last || sp.cout == sp.aout)) {
            // the channel colour passed on as it is: straight into the pixel or the register
            if (last) {
                for (int j = 0; j < nl; j++) out[j] = P[j].ras[sp.rasCh];
                break;
            }
            for (int j = 0; j < nl; j++) P[j].R[sp.cout] = P[j].ras[sp.rasCh];
            continue;
        }
        if (!pp.readsRas) {
        } else if (sp.rasCh < 0) {
            for (int j = 0; j < nl; j++) P[j].R[R_RAS] = zero;
        } else if (v.rasIdentity) {
            for (int j = 0; j < nl; j++) P[j].R[R_RAS] = P[j].ras[sp.rasCh];
        } else {
            for (int j = 0; j < nl; j++) P[j].R[R_RAS] = swizzle2(P[j].ras[sp.rasCh], sp.rasSw);
        }
        if (B.draw.st[i].tex) {
            if (v.texIdentity) {
                for (int j = 0; j < nl; j++) P[j].R[R_TEX] = P[j].tex;
            } else {
                for (int j = 0; j < nl; j++) P[j].R[R_TEX] = swizzle2(P[j].tex, sp.texSw);
            }
        }
        const FetchLanes* F = pp.F;
        const int rep = pp.rep;
        if (pp.copyOf >= 0) {
            for (int j = 0; j < nl; j++) out[j] = P[j].R[pp.copyOf];
        } else if (pp.lanesOk) {
            withStageShape(pp.kind, [&]<int AK, bool DB, bool DC, bool DD, bool LC>() __attribute__((always_inline)) {
                stageRowsLanes<AK, DB, DC, DD, LC>(pp, F, rep, P, nl, out);
            });
        } else {
            withStageShape(pp.kind, [&]<int AK, bool DB, bool DC, bool DD, bool LC>() __attribute__((always_inline)) {
                stageRows<AK, DB, DC, DD, LC>(v, pp, P, nl, out);
            });
        }
        if (v.acmp) {
            for (int j = 0; j < nl; j++) {
                const __m128i* R = P[j].R;
                const __m128i a = fetchPair(v, pp, R, 0), b = fetchPair(v, pp, R, 1);
                const __m128i m = v.acmp == 1 ? _mm_cmpgt_epi16(a, b) : _mm_cmpeq_epi16(a, b);
                const __m128i t = _mm_add_epi16(fetchPair(v, pp, R, 3), _mm_and_si128(m, fetchPair(v, pp, R, 2)));
                out[j] = _mm_or_si128(_mm_and_si128(out[j], kMaskRGB2),
                                      _mm_and_si128(_mm_min_epi16(_mm_max_epi16(t, pp.lo), pp.hi), kMaskA2));
            }
        }
        if (i + 1 == n) break;
        if (sp.cout == sp.aout) {
            for (int j = 0; j < nl; j++) P[j].R[sp.cout] = out[j];
        } else {
            for (int j = 0; j < nl; j++) {
                __m128i* R = P[j].R;
                R[sp.cout] = _mm_or_si128(_mm_and_si128(R[sp.cout], kMaskA2), _mm_and_si128(out[j], kMaskRGB2));
                R[sp.aout] = _mm_or_si128(_mm_and_si128(R[sp.aout], kMaskRGB2), _mm_and_si128(out[j], kMaskA2));
            }
        }
    }
    if (n > 0 && B.pair[n - 1].in8) return;
    const __m128i m255 = _mm_set1_epi16(255);
    for (int j = 0; j < nl; j++) out[j] = _mm_min_epi16(_mm_max_epi16(out[j], zero), m255);
}

inline u32 blendFactor(u8 f, u32 s, u32 d, u32 sa, u32 da, bool isSrc) {
    switch (f) {
    case GX_BL_ZERO: return 0;
    case GX_BL_ONE: return 255;
    case GX_BL_SRCCLR: return isSrc ? d : s;  // the source factor reads the destination colour
    case GX_BL_INVSRCCLR: return 255 - (isSrc ? d : s);
    case GX_BL_SRCALPHA: return sa;
    case GX_BL_INVSRCALPHA: return 255 - sa;
    case GX_BL_DSTALPHA: return da;
    default: return 255 - da;
    }
}

inline u32 logicOp(u8 op, u32 s, u32 d) {
    switch (op) {
    case GX_LO_CLEAR: return 0;
    case GX_LO_AND: return s & d;
    case GX_LO_REVAND: return s & ~d;
    case GX_LO_COPY: return s;
    case GX_LO_INVAND: return ~s & d;
    case GX_LO_NOOP: return d;
    case GX_LO_XOR: return s ^ d;
    case GX_LO_OR: return s | d;
    case GX_LO_NOR: return ~(s | d);
    case GX_LO_EQUIV: return ~(s ^ d);
    case GX_LO_INV: return ~d;
    case GX_LO_REVOR: return s | ~d;
    case GX_LO_INVCOPY: return ~s;
    case GX_LO_INVOR: return ~s | d;
    case GX_LO_NAND: return ~(s & d);
    default: return 0xFFFFFFFFu;
    }
}

// Fog density 0..256 for an eye depth.
inline s32 fogAmount(const Regs& g, f32 ez, f32 depth01) {
    f32 z = (g.fogType & 8) ? g.fogNear + (g.fogFar - g.fogNear) * depth01 : ez;
    const f32 range = g.fogEnd - g.fogStart;
    f32 t = range != 0.0f ? (z - g.fogStart) / range : (z >= g.fogEnd ? 1.0f : 0.0f);
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    f32 f;
    switch (g.fogType & 7) {
    case 2: f = t; break;
    case 4: f = 1.0f - std::exp2(-8.0f * t); break;
    case 5: f = 1.0f - std::exp2(-8.0f * t * t); break;
    case 6: f = std::exp2(-8.0f * (1.0f - t)); break;
    case 7: f = std::exp2(-8.0f * (1.0f - t) * (1.0f - t)); break;
    default: f = 0.0f; break;
    }
    return (s32)(f * 256.0f + 0.5f);
}

inline bool uniformFactor(u8 f) { return f != GX_BL_SRCCLR && f != GX_BL_INVSRCCLR; }

inline u32 blendChannel(u32 s, u32 d, u32 sf, u32 df) {
    sf += sf >> 7;
    df += df >> 7;
    const u32 v = (s * sf + d * df + 128) >> 8;
    return v > 255 ? 255u : v;
}

void buildPixelProg(Batch& B) {
    const GXState& g = gxwk;
    B.pe.alphaAlways = g.alphaComp0 == GX_ALWAYS && g.alphaComp1 == GX_ALWAYS;
    B.pe.fog = g.fogType != GX_FOG_NONE;
    B.pe.mask = (g.colorUpdate ? 0x00FFFFFFu : 0u) | (g.alphaUpdate ? 0xFF000000u : 0u);
    B.pe.zWrite = g.zCompare && g.zUpdate;
    // a constant destination alpha only matters where alpha is written; it replaces whatever alpha
    // the blend gives
    const bool constAlpha = g.dstAlphaOn && g.alphaUpdate;
    B.pe.omask = constAlpha ? B.pe.mask & 0x00FFFFFFu : B.pe.mask;
    B.pe.cbits = constAlpha ? (u32)g.dstAlpha << 24 : 0u;
    B.pe.alphaBlend = !B.pe.fog && g.blendMode == GX_BM_BLEND && g.blendSrc == GX_BL_SRCALPHA &&
                      g.blendDst == GX_BL_INVSRCALPHA;
    B.pe.blendUniform = !B.pe.fog && !B.pe.alphaBlend && g.blendMode == GX_BM_BLEND &&
                        uniformFactor(g.blendSrc) && uniformFactor(g.blendDst);
    B.pe.dstAlpha = g.pixelFmt == GX_PF_RGBA6_Z24 || g.pixelFmt == GX_PF_RGB8_Z24;
    B.pe.plain = !B.pe.fog &&
                 (g.blendMode == GX_BM_NONE || (g.blendMode == GX_BM_LOGIC && g.logicOp == GX_LO_COPY));
}

// A blend with per-pixel factors the same for every channel, for two pixels (16-bit lanes, pixel 0
// low; d: the two destination colours): the same sums as blendChannel, in 32-bit lanes.
inline __m128i blendUniformPair(const Batch& B, __m128i c, u64 d) {
    const Regs& g = B.g;
    const __m128i zero = _mm_setzero_si128();
    __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)d), zero);
    if (!B.pe.dstAlpha) dv = _mm_or_si128(_mm_and_si128(dv, kMaskRGB2), _mm_and_si128(_mm_set1_epi16(255), kMaskA2));
    u32 f[2];
    for (int p = 0; p < 2; p++) {
        const u32 sa = (u32)_mm_extract_epi16(c, 3), da = (u32)_mm_extract_epi16(dv, 3);
        const u32 sa1 = (u32)_mm_extract_epi16(c, 7), da1 = (u32)_mm_extract_epi16(dv, 7);
        u32 sf = blendFactor(g.blendSrc, 0, 0, p ? sa1 : sa, p ? da1 : da, true);
        u32 df = blendFactor(g.blendDst, 0, 0, p ? sa1 : sa, p ? da1 : da, false);
        sf += sf >> 7;
        df += df >> 7;
        f[p] = sf | df << 16;
    }
    const __m128i r128 = _mm_set1_epi32(128);
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(c, dv), _mm_set1_epi32((int)f[0])), r128), 8);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(c, dv), _mm_set1_epi32((int)f[1])), r128), 8);
    return _mm_min_epi16(_mm_packs_epi32(lo, hi), _mm_set1_epi16(255));
}

// blendUniformPair with the destination's channels given as 16-bit lanes (pixel 0 low) and each
// pixel's factors found in its lanes: the same sums as blendChannel.
inline __m128i blendUniformLanes(const Batch& B, __m128i c, __m128i dv) {
    const Regs& g = B.g;
    if (!B.pe.dstAlpha) dv = _mm_or_si128(_mm_and_si128(dv, kMaskRGB2), _mm_and_si128(_mm_set1_epi16(255), kMaskA2));
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dv, 0xFF), 0xFF);
    const __m128i m255 = _mm_set1_epi16(255);
    auto factor = [&](u8 f) {
        __m128i v;
        switch (f) {
        case GX_BL_ZERO: v = _mm_setzero_si128(); break;
        case GX_BL_ONE: v = m255; break;
        case GX_BL_SRCALPHA: v = sa; break;
        case GX_BL_INVSRCALPHA: v = _mm_sub_epi16(m255, sa); break;
        case GX_BL_DSTALPHA: v = da; break;
        default: v = _mm_sub_epi16(m255, da); break;
        }
        return _mm_add_epi16(v, _mm_srli_epi16(v, 7));
    };
    const __m128i sf = factor(g.blendSrc), df = factor(g.blendDst);
    const __m128i r128 = _mm_set1_epi32(128);
    const __m128i lo = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(c, dv), _mm_unpacklo_epi16(sf, df)), r128), 8);
    const __m128i hi = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(c, dv), _mm_unpackhi_epi16(sf, df)), r128), 8);
    return _mm_min_epi16(_mm_packs_epi32(lo, hi), m255);
}

// Fast write for a packed colour when no fog, blending or destination alpha applies.
inline void writePlain(const Batch& B, u32 idx, u32 c, u32 z, bool zDone) {
    const Regs& g = B.g;
    if (!B.pe.alphaAlways && !alphaPass(g, c >> 24)) return;
    if (!zDone && g.zCompare && !depthPass(g.zFunc, z, gxwk.efbZ[idx])) return;
    gxwk.efbColor[idx] = (gxwk.efbColor[idx] & ~B.pe.mask) | (c & B.pe.omask) | B.pe.cbits;
    if (B.pe.zWrite) gxwk.efbZ[idx] = z;
}

// Alpha blending two channels per multiply; the same sums as blendChannel.
inline void writeAlphaBlend(const Batch& B, u32 idx, u32 c, u32 z, bool zDone) {
    const Regs& g = B.g;
    if (!B.pe.alphaAlways && !alphaPass(g, c >> 24)) return;
    if (!zDone && g.zCompare && !depthPass(g.zFunc, z, gxwk.efbZ[idx])) return;
    const u32 d = gxwk.efbColor[idx];
    const u32 a = c >> 24;
    const u32 sf = a + (a >> 7), df = 256 - sf;
    const u32 rb = (((c & 0x00FF00FFu) * sf + (d & 0x00FF00FFu) * df + 0x00800080u) >> 8) & 0x00FF00FFu;
    const u32 ga = ((((c >> 8) & 0x00FF00FFu) * sf + ((d >> 8) & 0x00FF00FFu) * df + 0x00800080u) >> 8) & 0x00FF00FFu;
    const u32 o = rb | (ga << 8);
    gxwk.efbColor[idx] = (d & ~B.pe.mask) | (o & B.pe.omask) | B.pe.cbits;
    if (B.pe.zWrite) gxwk.efbZ[idx] = z;
}

// Final stage for one pixel: alpha compare, depth, fog (amount f, when fog is on), blend, write.
inline void writePixelFog(const Batch& B, u32 idx, const s16 col[4], u32 z, s32 f, bool zDone) {
    const Regs& g = B.g;
    if (!(g.alphaComp0 == GX_ALWAYS && g.alphaComp1 == GX_ALWAYS) && !alphaPass(g, (u32)col[3])) return;
    if (!zDone && g.zCompare) {
        if (!depthPass(g.zFunc, z, gxwk.efbZ[idx])) return;
    }
    u32 r = (u32)col[0], gg = (u32)col[1], b = (u32)col[2], a = (u32)col[3];
    if (g.fogType != GX_FOG_NONE) {
        r = (r * (256 - f) + g.fogColor.r * f + 128) >> 8;
        gg = (gg * (256 - f) + g.fogColor.g * f + 128) >> 8;
        b = (b * (256 - f) + g.fogColor.b * f + 128) >> 8;
    }
    const u32 dst = gxwk.efbColor[idx];
    u32 outc;
    switch (g.blendMode) {
    case GX_BM_BLEND: {
        const u32 dr = dst & 255, dg = (dst >> 8) & 255, db = (dst >> 16) & 255;
        const u32 da = g.pixelFmt == GX_PF_RGBA6_Z24 || g.pixelFmt == GX_PF_RGB8_Z24 ? dst >> 24 : 255;
        const u32 sa = a;
        if (uniformFactor(g.blendSrc) && uniformFactor(g.blendDst)) {
            const u32 sf = blendFactor(g.blendSrc, 0, 0, sa, da, true);
            const u32 df = blendFactor(g.blendDst, 0, 0, sa, da, false);
            outc = packRGBA(blendChannel(r, dr, sf, df), blendChannel(gg, dg, sf, df), blendChannel(b, db, sf, df),
                            blendChannel(a, da, sf, df));
        } else {
            auto mix = [&](u32 s, u32 d) {
                return blendChannel(s, d, blendFactor(g.blendSrc, s, d, sa, da, true),
                                    blendFactor(g.blendDst, s, d, sa, da, false));
            };
            outc = packRGBA(mix(r, dr), mix(gg, dg), mix(b, db), mix(a, da));
        }
        break;
    }
    case GX_BM_SUBTRACT: {
        const u32 dr = dst & 255, dg = (dst >> 8) & 255, db = (dst >> 16) & 255, da = dst >> 24;
        outc = packRGBA(dr > r ? dr - r : 0, dg > gg ? dg - gg : 0, db > b ? db - b : 0, da > a ? da - a : 0);
        break;
    }
    case GX_BM_LOGIC:
        outc = logicOp(g.logicOp, packRGBA(r, gg, b, a), dst);
        break;
    default:
        outc = packRGBA(r, gg, b, a);
        break;
    }
    if (g.dstAlphaOn) outc = (outc & 0x00FFFFFFu) | ((u32)g.dstAlpha << 24);
    u32 mask = 0;
    if (g.colorUpdate) mask |= 0x00FFFFFFu;
    if (g.alphaUpdate) mask |= 0xFF000000u;
    gxwk.efbColor[idx] = (dst & ~mask) | (outc & mask);
    if (g.zCompare && g.zUpdate) gxwk.efbZ[idx] = z;
}

inline void writePixel(const Batch& B, u32 idx, const s16 col[4], u32 z, f32 ez, bool zDone) {
    const Regs& g = B.g;
    writePixelFog(B, idx, col, z, g.fogType != GX_FOG_NONE ? fogAmount(g, ez, (f32)z / 16777215.0f) : 0, zDone);
}

// The steps of a span drawn two pixels at a time, fixed for a triangle.
struct PairSpan {
    s64 dz, dz2;
    __m128i dcolv[2], dcolv2[2];
    s64 du, dv;          // the textured stage's coordinate steps
    const StageSetup* ss;
    bool linear;
};

// The live pairs of a triangle's spans, queued while its rows are walked: their depths tested and
// colours found, then the TEV run over them stage by stage and each written. A triangle covers each
// pixel once, so holding its writes back until its last row (or a full queue) changes nothing.
struct PairQueue {
    struct Live {
        u32 idx, z0, z1;
        bool q0, q1, two;
    };
    PairRegs P[kRowPairs];
    __m128i out[kRowPairs];
    Live L[kRowPairs];
    int n = 0;
    void (*flush)(const Batch&, PairQueue&) = nullptr;
};
thread_local PairQueue t_pairs;

// The settings a pair's write reads, taken from the batch into locals once for a run of pairs: the
// frame buffer's stores could otherwise be taken to change the batch, and each read again.
struct PairWrite {
    const Batch& B;
    u32 m, om, cb;
    u32* efbC;
    u32* efbZ;
    bool alphaAlways, zCompare, zWrite;
    u8 zFunc;
    explicit PairWrite(const Batch& b)
        : B(b), m(b.pe.mask), om(b.pe.omask), cb(b.pe.cbits), efbC(gxwk.efbColor), efbZ(gxwk.efbZ),
          alphaAlways(b.pe.alphaAlways), zCompare(b.g.zCompare), zWrite(b.pe.zWrite), zFunc(b.g.zFunc) {}
};

// One pair's alpha test, late depth test, blend and write; the queue's and the sprite's.
template <bool EZ, int BLEND>
__attribute__((always_inline)) inline void writePair(const PairWrite& W, const PairQueue::Live& l, __m128i c) {
    const Batch& B = W.B;
    const __m128i zero = _mm_setzero_si128();
    const u32 m = W.m, om = W.om, cb = W.cb;
    u32* const efbC = W.efbC;
    u32* const efbZ = W.efbZ;
    const u32 at = l.idx;
    bool q0 = l.q0, q1 = l.q1;
    if (!W.alphaAlways) {
        q0 = q0 && alphaPass(B.g, (u32)_mm_extract_epi16(c, 3));
        q1 = q1 && alphaPass(B.g, (u32)_mm_extract_epi16(c, 7));
    }
    if (!EZ && W.zCompare) {
        q0 = q0 && depthPass(W.zFunc, l.z0, efbZ[at]);
        q1 = q1 && depthPass(W.zFunc, l.z1, efbZ[at + 1]);
    }
    // a pixel written whole without a blend never reads what it replaces
    const bool keepDst = BLEND != 0 || m != 0xFFFFFFFFu;
    const u32 d0 = keepDst ? efbC[at] : 0, d1 = keepDst && l.two ? efbC[at + 1] : 0;
    if (BLEND == 2) c = blendUniformLanes(B, c, _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)d0), _mm_cvtsi32_si128((int)d1)), zero));
    if (BLEND == 1) {
        // (c * sf + d * (256 - sf) + 128) >> 8 per channel stays below 65536
        const __m128i dv = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)d0), _mm_cvtsi32_si128((int)d1)), zero);
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
        a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
        const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
        c = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(dv, ia)),
                                         _mm_set1_epi16(128)), 8);
    }
    const u64 o = (u64)_mm_cvtsi128_si64(_mm_packus_epi16(c, zero));
    if (q0) {
        efbC[at] = (d0 & ~m) | ((u32)o & om) | cb;
        if (W.zWrite) efbZ[at] = l.z0;
    }
    if (q1) {
        efbC[at + 1] = (d1 & ~m) | ((u32)(o >> 32) & om) | cb;
        if (W.zWrite) efbZ[at + 1] = l.z1;
    }
}

// The queue's TEV and writes. EZ: depth tested before the TEV, BLEND: 1 source alpha blend, 2 a
// blend by uniform factors. ONE: the batch is the single textured sprite stage.
template <bool EZ, int BLEND, bool ONE>
void flushPairs(const Batch& B, PairQueue& Q) {
    const int nl = Q.n;
    Q.n = 0;
    if (ONE) {
        for (int j = 0; j < nl; j++) Q.out[j] = runTevPairSprite(B, Q.P[j].ras, &Q.P[j].tex);
    } else {
        runTevRows(B, Q.P, nl, Q.out);
    }
    const PairWrite W(B);
    if (EZ && BLEND == 0 && W.alphaAlways && W.m == 0xFFFFFFFFu && W.zWrite) {
        // tested, written whole with its depth: writePair with nothing left to decide
        const u32 om = W.om, cb = W.cb;
        u32* const efbC = W.efbC;
        u32* const efbZ = W.efbZ;
        auto write = [&](auto plain) __attribute__((always_inline)) {
            // plain: the colour's own bytes, no constant alpha
            for (int j = 0; j < nl; j++) {
                const PairQueue::Live& l = Q.L[j];
                u64 o = (u64)_mm_cvtsi128_si64(_mm_packus_epi16(Q.out[j], _mm_setzero_si128()));
                if (!decltype(plain)::value) o = (o & ((u64)om << 32 | om)) | ((u64)cb << 32 | cb);
                if (l.q0) efbC[l.idx] = (u32)o, efbZ[l.idx] = l.z0;
                if (l.q1) efbC[l.idx + 1] = (u32)(o >> 32), efbZ[l.idx + 1] = l.z1;
            }
        };
        if (om == 0xFFFFFFFFu && cb == 0) write(std::true_type{});
        else write(std::false_type{});
        return;
    }
    for (int j = 0; j < nl; j++) writePair<EZ, BLEND>(W, Q.L[j], Q.out[j]);
}

// Two pixels a step, queued (see PairQueue); the second of an odd tail is computed and dropped.
// NCH colour channels, TEX: 1 one stage samples a texture, 2 it does so bilinearly with every kept
// pixel's taps inside the texture; EZ, BLEND and ONE as for flushPairs.
template <int NCH, int TEX, bool EZ, int BLEND, bool ONE>
__attribute__((always_inline)) inline void spanPairsInline(const Batch& B, const PairSpan& ps, s64 xs, s64 xe, u32 idx, s64 z,
                                                           __m128i colv0, __m128i colv1, s64 ufx, s64 vfx) {
    const Regs& g = B.g;
    const __m128i half = _mm_set1_epi32(32768), zero = _mm_setzero_si128(), m255 = _mm_set1_epi16(255);
    const u8 zFunc = g.zFunc;
    const bool needZ = EZ || g.zCompare || B.pe.zWrite;
    u32* const efbZ = gxwk.efbZ;
    PairQueue& Q = t_pairs;
    Q.flush = flushPairs<EZ, BLEND, ONE>;
    // a span level in depth (sprites, particles, flat layers) has one depth throughout
    const bool zLevel = ps.dz == 0;
    const u32 zLv = depth24(z);
    if constexpr (TEX == 0 && !ONE) {
        // Colour alone: each pair goes into the queue's next slot whatever its tests gave and is
        // kept by counting it (whether a pair passes its depth test follows no pattern a branch
        // predictor learns); a slot past the count is written over by the next pair. The count is
        // held here, where the queue's stores cannot be taken to change it.
        // Each pixel's colour sums carry the rounding's half from the start (integer sums in any
        // order, the same values); a slot's texel is never read, a batch of colour alone has none.
        int n = Q.n;
        __m128i c00 = _mm_add_epi32(colv0, half), c01 = _mm_add_epi32(c00, ps.dcolv[0]);
        __m128i c10 = _mm_add_epi32(colv1, half), c11 = _mm_add_epi32(c10, ps.dcolv[1]);
        const __m128i dc0 = ps.dcolv2[0], dc1 = ps.dcolv2[1];
        // the loop made for a level depth and for a test of less or equal, decided once a span
        auto pairs = [&](auto levelZ, auto lessEq) __attribute__((always_inline)) {
            constexpr bool ZL = decltype(levelZ)::value, LEQ = decltype(lessEq)::value;
            for (s64 x = xs; x <= xe; x += 2, idx += 2) {
                const bool two = x < xe;
                u32 z0 = 0, z1 = 0;
                bool q0 = true, q1 = two;
                if (ZL) {
                    z0 = z1 = zLv;
                } else if (needZ) {
                    z0 = depth24(z);
                    z1 = depth24(z + ps.dz);
                }
                if (EZ && LEQ) {
                    q0 = z0 <= efbZ[idx];
                    q1 = two & (z1 <= efbZ[idx + (s64)two]);
                } else if (EZ) {
                    q0 = compare(zFunc, z0, efbZ[idx]);
                    q1 = two && compare(zFunc, z1, efbZ[idx + 1]);
                }
                PairRegs& pr = Q.P[n];
                if (NCH >= 1) {
                    const __m128i a0 = _mm_srai_epi32(c00, 16), a1 = _mm_srai_epi32(c01, 16);
                    pr.ras[0] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), zero), m255);
                } else {
                    pr.ras[0] = zero;
                }
                if (NCH >= 2) {
                    const __m128i a0 = _mm_srai_epi32(c10, 16), a1 = _mm_srai_epi32(c11, 16);
                    pr.ras[1] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), zero), m255);
                } else {
                    pr.ras[1] = zero;
                }
                Q.L[n] = PairQueue::Live{idx, z0, z1, q0, q1, two};
                n += (int)(q0 | q1);
                if (n == kRowPairs) {
                    Q.n = n;
                    flushPairs<EZ, BLEND, ONE>(B, Q);
                    n = 0;
                }
                if (!ZL) z += ps.dz2;
                if (NCH >= 1) c00 = _mm_add_epi32(c00, dc0), c01 = _mm_add_epi32(c01, dc0);
                if (NCH >= 2) c10 = _mm_add_epi32(c10, dc1), c11 = _mm_add_epi32(c11, dc1);
            }
        };
        const bool leq = EZ && zFunc == GX_LEQUAL;
        if (needZ && zLevel) {
            if (leq) pairs(std::true_type{}, std::true_type{});
            else pairs(std::true_type{}, std::false_type{});
        } else {
            if (leq) pairs(std::false_type{}, std::true_type{});
            else pairs(std::false_type{}, std::false_type{});
        }
        Q.n = n;
        return;
    }
    for (s64 x = xs; x <= xe; x += 2, idx += 2) {
        const bool two = x < xe;
        u32 z0 = 0, z1 = 0;
        bool q0 = true, q1 = two;
        pairDepth<EZ>(needZ, zLevel, zLv, z, ps.dz, zFunc, efbZ, idx, two, z0, z1, q0, q1);
        if (q0 || q1) {
            __m128i ras[2], tex = zero;
            if (NCH >= 1) {
                const __m128i a0 = _mm_srai_epi32(_mm_add_epi32(colv0, half), 16);
                const __m128i a1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(colv0, ps.dcolv[0]), half), 16);
                ras[0] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), zero), m255);
            } else {
                ras[0] = zero;
            }
            if (NCH >= 2) {
                const __m128i a0 = _mm_srai_epi32(_mm_add_epi32(colv1, half), 16);
                const __m128i a1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(colv1, ps.dcolv[1]), half), 16);
                ras[1] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), zero), m255);
            } else {
                ras[1] = zero;
            }
            if (TEX == 1) tex = samplePair(*ps.ss, ufx, vfx, ufx + ps.du, vfx + ps.dv, ps.linear);
            // the dropped pixel of an odd tail may lie past the texture: sample the kept one twice
            if (TEX == 2) tex = samplePairInside(*ps.ss, ufx, vfx, two ? ufx + ps.du : ufx, two ? vfx + ps.dv : vfx);
            const PairQueue::Live live{idx, z0, z1, q0, q1, two};
            if (ONE) {
                // the sprite's one stage needs no queue: each pair is written at once, which a
                // triangle covering each pixel once cannot tell from the queue's later writes
                writePair<EZ, BLEND>(PairWrite(B), live, runTevPairSprite(B, ras, &tex));
            } else {
                PairRegs& pr = Q.P[Q.n];
                pr.ras[0] = ras[0];
                pr.ras[1] = ras[1];
                pr.tex = tex;
                Q.L[Q.n] = live;
                if (++Q.n == kRowPairs) flushPairs<EZ, BLEND, ONE>(B, Q);
            }
        }
        z += ps.dz2;
        if (NCH >= 1) colv0 = _mm_add_epi32(colv0, ps.dcolv2[0]);
        if (NCH >= 2) colv1 = _mm_add_epi32(colv1, ps.dcolv2[1]);
        if (TEX) {
            ufx += 2 * ps.du;
            vfx += 2 * ps.dv;
        }
    }
}

template <int NCH, int TEX, bool EZ, int BLEND, bool ONE = false>
void spanPairs(const Batch& B, const PairSpan& ps, int, s64 xs, s64 xe, u32 idx, s64 z, __m128i colv0, __m128i colv1,
               s64 ufx, s64 vfx) {
    spanPairsInline<NCH, TEX, EZ, BLEND, ONE>(B, ps, xs, xe, idx, z, colv0, colv1, ufx, vfx);
}

// The sprite's span with every tap inside the texture: spanPairs<1, 2, EZ, BLEND, true> with the
// batch's settings read once into registers, the stage's two inputs taken by masks, and the four
// texels of a pair loaded once for the run of pairs that share them (a magnified texture's texel
// covers several pixels). Each lerp a * (256 - f) + b * f + 128 is taken as a * 256 + 128 + (b - a) * f:
// the same integer below 65536, which 16-bit lanes hold whatever the sign of b - a.
bool spriteLanes(const Batch& B, SpriteLanes& sl) {
    const StagePair& pp = B.pair[0];
    const StageVec& v = B.vec[0];
    if (!pp.lanesOk || B.pairMerges || !v.rasIdentity || !v.texIdentity || B.prog[0].rasCh != 0) return false;
    if (pp.rep >= 0 && pp.rep != R_TEX && pp.rep != R_RAS) return false;
    sl.rep = pp.rep;
    const __m128i zero = _mm_setzero_si128();
    for (int j = 0; j < 2; j++) {
        const FetchLanes& f = pp.F[j + 1];
        sl.tm[j] = sl.rm[j] = sl.pm[j] = zero;
        sl.k[j] = f.k;
        auto add = [&](u8 src, __m128i m) {
            if (src == R_TEX) sl.tm[j] = _mm_or_si128(sl.tm[j], m);
            else if (src == R_RAS) sl.rm[j] = _mm_or_si128(sl.rm[j], m);
            else if (src == 6) sl.pm[j] = _mm_or_si128(sl.pm[j], m);
            else return _mm_movemask_epi8(_mm_cmpeq_epi16(m, zero)) == 0xFFFF;
            return true;
        };
        if (!add(f.cs, f.cm) || !add(f.as, f.am)) return false;
    }
    return true;
}

// Whether colourQuads can run a batch's TEV: colour alone, each stage the raster colour passed on,
// a register copied or a shape of lanes (runTevRows' own cases), none comparing.
bool quadStagesOk(const Batch& B) {
    if (B.draw.anyTex) return false;
    const int n = B.g.numStages;
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StageVec& v = B.vec[i];
        const StagePair& pp = B.pair[i];
        if (v.acmp || B.draw.st[i].tex) return false;
        if (pp.copyOf == R_RAS && sp.rasCh >= 0 && v.rasIdentity && (i + 1 == n || sp.cout == sp.aout)) continue;
        if (pp.readsRas && sp.rasCh >= 0 && !v.rasIdentity) return false;
        if (pp.copyOf < 0 && !pp.lanesOk) return false;
    }
    return true;
}

// Sprite spans, and plain spans of colour alone (colourQuads), four pixels a step where the
// processor has 256-bit integer lanes: the two-pixel routine's lanes side by side, pixels 0 and 1 in
// the low half and 2 and 3 in the high (each half's sums the same as a pair's), so the pictures are
// the same bytes with or without them.
bool g_wideSpans = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

#define GX_AVX2 __attribute__((target("avx2")))
// lambdas take no target of the function they are made in
#define GX_AVX2_INLINE __attribute__((target("avx2"), always_inline))

GX_AVX2 inline __m256i both(__m128i v) { return _mm256_broadcastsi128_si256(v); }
GX_AVX2 inline __m256i halves(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }

// Runs the sprite span from x on while four pixels remain, leaving x, idx and the steps' values
// where the pair loop goes on.
template <bool EZ, int BLEND>
GX_AVX2 void spriteQuads(const Batch& B, const PairSpan& ps, const SpriteLanes& sl, const Regs& gl, s64& xr, s64 xe,
                         u32& idxr, s64& zr, __m128i& colv0r, s64& ufxr, s64& vfxr) {
    const StagePair& pp = B.pair[0];
    const __m256i half = _mm256_set1_epi32(32768), zero = _mm256_setzero_si256(), m255 = _mm256_set1_epi16(255);
    const __m256i k128 = _mm256_set1_epi16(128), c256 = _mm256_set1_epi16(256);
    const __m256i tb = both(sl.tm[0]), rb = both(sl.rm[0]), pb = both(sl.pm[0]), kb = both(sl.k[0]);
    const __m256i tc = both(sl.tm[1]), rc = both(sl.rm[1]), pc = both(sl.pm[1]), kc = both(sl.k[1]);
    const int rep = sl.rep;
    const __m256i rnd = both(pp.rnd), mulhi = both(pp.mulhi), signM = both(pp.signM), div2M = both(pp.div2M);
    const __m256i lo = both(pp.lo), hi = both(pp.hi);
    const __m256i base = both(_mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(pp.k[3], pp.bias), pp.scale), pp.one));
    const __m128i dcol = ps.dcolv[0], dcol2 = ps.dcolv2[0];
    const __m256i dcol4 = both(_mm_add_epi32(dcol2, dcol2));
    // raster colours: pixels 0 and 2 in one register, 1 and 3 in the other, so one pack gives the pairs
    __m256i ca = halves(colv0r, _mm_add_epi32(colv0r, dcol2));
    __m256i cbv = halves(_mm_add_epi32(colv0r, dcol), _mm_add_epi32(_mm_add_epi32(colv0r, dcol2), dcol));
    const s64 du = ps.du, dv = ps.dv;
    const Decoded* t = ps.ss->tex;
    const s32 w = t->width;
    const u32* const tx = t->texels.data();
    const u8 zFunc = gl.zFunc;
    const bool zCompare = gl.zCompare, zWrite = B.pe.zWrite, alphaAlways = B.pe.alphaAlways;
    const bool needZ = EZ || zCompare || zWrite;
    const u32 m = B.pe.mask, om = B.pe.omask, cbits = B.pe.cbits;
    const __m128i nm = _mm_set1_epi32((int)~m), omv = _mm_set1_epi32((int)om), cbv4 = _mm_set1_epi32((int)cbits);
    u32* const efbC = gxwk.efbColor;
    u32* const efbZ = gxwk.efbZ;
    const bool zLevel = ps.dz == 0;
    const u32 zLv = depth24(zr);
    const s64 dz = ps.dz, dz2 = ps.dz2;
    s64 x = xr, z = zr, ufx = ufxr, vfx = vfxr;
    u32 idx = idxr;
    // a pair's four taps, widened and made ready for the lerps, kept while the next pair's are the
    // same (a magnified texel covers several pixels): the two-pixel routine's reuse, pair by pair
    struct Taps {
        const u32 *p = nullptr, *q = nullptr;
        __m128i tl, dtop, bl, dbot;
    };
    const __m128i z128 = _mm_setzero_si128(), k128h = _mm_set1_epi16(128);
    auto load = [&](Taps& t, const u32* p, const u32* q) {
        t.p = p;
        t.q = q;
        const __m128i a = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[0]), _mm_cvtsi32_si128((int)q[0])), z128);
        const __m128i b = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[1]), _mm_cvtsi32_si128((int)q[1])), z128);
        const __m128i c = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[w]), _mm_cvtsi32_si128((int)q[w])), z128);
        const __m128i d = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[w + 1]), _mm_cvtsi32_si128((int)q[w + 1])), z128);
        t.dtop = _mm_sub_epi16(b, a);
        t.dbot = _mm_sub_epi16(d, c);
        t.tl = _mm_add_epi16(_mm_slli_epi16(a, 8), k128h);
        t.bl = _mm_add_epi16(_mm_slli_epi16(c, 8), k128h);
    };
    Taps ta, tb2;
    ta.tl = ta.dtop = ta.bl = ta.dbot = z128;
    tb2 = ta;
    // the four pixels' coordinates in 64-bit lanes, for their weights
    const __m256i du4 = _mm256_set1_epi64x(4 * du), dv4 = _mm256_set1_epi64x(4 * dv), low8 = _mm256_set1_epi64x(255);
    __m256i U = _mm256_setr_epi64x(ufx - 32768, ufx - 32768 + du, ufx - 32768 + 2 * du, ufx - 32768 + 3 * du);
    __m256i V = _mm256_setr_epi64x(vfx - 32768, vfx - 32768 + dv, vfx - 32768 + 2 * dv, vfx - 32768 + 3 * dv);
    for (; x + 3 <= xe; x += 4, idx += 4) {
        u32 zs[4] = {0, 0, 0, 0};
        bool q[4] = {true, true, true, true};
        pairDepth<EZ>(needZ, zLevel, zLv, z, dz, zFunc, efbZ, idx, true, zs[0], zs[1], q[0], q[1]);
        pairDepth<EZ>(needZ, zLevel, zLv, z + dz2, dz, zFunc, efbZ, idx + 2, true, zs[2], zs[3], q[2], q[3]);
        if (q[0] || q[1] || q[2] || q[3]) {
            const __m256i ras = _mm256_min_epi16(
                _mm256_max_epi16(_mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(ca, half), 16),
                                                    _mm256_srai_epi32(_mm256_add_epi32(cbv, half), 16)),
                                 zero),
                m255);
            const u32* p[4];
            for (int i = 0; i < 4; i++) {
                const s64 u = ufx - 32768 + i * du, v = vfx - 32768 + i * dv;
                p[i] = tx + (size_t)(s32)(v >> 16) * w + (s32)(u >> 16);
            }
            // the first pair's taps may be the last pair's of the group before
            if (p[0] != tb2.p || p[1] != tb2.q) {
                load(ta, p[0], p[1]);
            } else {
                ta = tb2;
            }
            if (p[2] != ta.p || p[3] != ta.q) {
                load(tb2, p[2], p[3]);
            } else {
                tb2 = ta;
            }
            const __m256i tl = halves(ta.tl, tb2.tl), dtop = halves(ta.dtop, tb2.dtop);
            const __m256i bl = halves(ta.bl, tb2.bl), dbot = halves(ta.dbot, tb2.dbot);
            // each pixel's weight in its four words
            const __m256i fw = _mm256_and_si256(_mm256_srli_epi64(U, 8), low8);
            const __m256i gw = _mm256_and_si256(_mm256_srli_epi64(V, 8), low8);
            const __m256i fuv = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(fw, 0), 0);
            const __m256i fvv = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(gw, 0), 0);
            const __m256i top = _mm256_srli_epi16(_mm256_add_epi16(tl, _mm256_mullo_epi16(dtop, fuv)), 8);
            const __m256i bot = _mm256_srli_epi16(_mm256_add_epi16(bl, _mm256_mullo_epi16(dbot, fuv)), 8);
            const __m256i tex = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(top, 8), k128), _mm256_mullo_epi16(_mm256_sub_epi16(bot, top), fvv)), 8);
            __m256i spread = zero;
            if (rep >= 0) {
                const __m256i r = rep == R_TEX ? tex : ras;
                spread = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(r, 0xFF), 0xFF);
            }
            const __m256i b = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(tex, tb), _mm256_and_si256(ras, rb)),
                                              _mm256_or_si256(_mm256_and_si256(spread, pb), kb));
            const __m256i c = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(tex, tc), _mm256_and_si256(ras, rc)),
                                              _mm256_or_si256(_mm256_and_si256(spread, pc), kc));
            const __m256i C = _mm256_add_epi16(c, _mm256_srli_epi16(c, 7));
            __m256i tt = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(b, C), rnd), mulhi);
            tt = _mm256_sub_epi16(_mm256_xor_si256(tt, signM), signM);
            __m256i r = _mm256_add_epi16(base, tt);
            r = _mm256_or_si256(_mm256_andnot_si256(div2M, r), _mm256_and_si256(_mm256_srai_epi16(r, 1), div2M));
            r = _mm256_min_epi16(_mm256_max_epi16(r, lo), hi);
            __m256i col = _mm256_min_epi16(_mm256_max_epi16(r, zero), m255);
            if (!alphaAlways) {
                q[0] = q[0] && alphaPass(gl, (u32)_mm256_extract_epi16(col, 3));
                q[1] = q[1] && alphaPass(gl, (u32)_mm256_extract_epi16(col, 7));
                q[2] = q[2] && alphaPass(gl, (u32)_mm256_extract_epi16(col, 11));
                q[3] = q[3] && alphaPass(gl, (u32)_mm256_extract_epi16(col, 15));
            }
            if (!EZ && zCompare)
                for (int i = 0; i < 4; i++) q[i] = q[i] && depthPass(zFunc, zs[i], efbZ[idx + i]);
            const __m128i d = _mm_loadu_si128((const __m128i*)(efbC + idx));
            if (BLEND) {
                const __m256i dvv = _mm256_cvtepu8_epi16(d);
                if (BLEND == 2)
                    col = halves(blendUniformLanes(B, _mm256_castsi256_si128(col), _mm256_castsi256_si128(dvv)),
                                 blendUniformLanes(B, _mm256_extracti128_si256(col, 1), _mm256_extracti128_si256(dvv, 1)));
                if (BLEND == 1) {
                    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(col, 0xFF), 0xFF);
                    a = _mm256_add_epi16(a, _mm256_srli_epi16(a, 7));
                    const __m256i ia = _mm256_sub_epi16(c256, a);
                    col = _mm256_srli_epi16(
                        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(col, a), _mm256_mullo_epi16(dvv, ia)), k128), 8);
                }
            }
            // each half's pair of pixels in its low 64 bits, gathered into one register
            const __m128i o = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(col, zero), 0x08));
            const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(d, nm), _mm_and_si128(o, omv)), cbv4);
            if (q[0] && q[1] && q[2] && q[3]) {
                _mm_storeu_si128((__m128i*)(efbC + idx), out);
                if (zWrite)
                    for (int i = 0; i < 4; i++) efbZ[idx + i] = zs[i];
            } else {
                alignas(16) u32 ov[4];
                _mm_store_si128((__m128i*)ov, out);
                for (int i = 0; i < 4; i++)
                    if (q[i]) {
                        efbC[idx + i] = ov[i];
                        if (zWrite) efbZ[idx + i] = zs[i];
                    }
            }
        }
        z += 2 * dz2;
        ca = _mm256_add_epi32(ca, dcol4);
        cbv = _mm256_add_epi32(cbv, dcol4);
        ufx += 4 * du;
        vfx += 4 * dv;
        U = _mm256_add_epi64(U, du4);
        V = _mm256_add_epi64(V, dv4);
        colv0r = _mm_add_epi32(_mm_add_epi32(colv0r, dcol2), dcol2);
    }
    xr = x;
    idxr = idx;
    zr = z;
    ufxr = ufx;
    vfxr = vfx;
}

template <bool EZ, int BLEND>
void spanSprite(const Batch& B, const PairSpan& ps, int, s64 xs, s64 xe, u32 idx, s64 z, __m128i colv0, __m128i,
                s64 ufx, s64 vfx) {
    if (!B.spriteOk) {
        spanPairs<1, 2, EZ, BLEND, true>(B, ps, 0, xs, xe, idx, z, colv0, _mm_setzero_si128(), ufx, vfx);
        return;
    }
    const Regs& g = B.g;
    const StagePair& pp = B.pair[0];
    const __m128i half = _mm_set1_epi32(32768), zero = _mm_setzero_si128(), m255 = _mm_set1_epi16(255);
    const __m128i k128 = _mm_set1_epi16(128), c256 = _mm_set1_epi16(256);
    const SpriteLanes& sl = B.sprite;
    const __m128i tb = sl.tm[0], rb = sl.rm[0], pb = sl.pm[0], kb = sl.k[0];
    const __m128i tc = sl.tm[1], rc = sl.rm[1], pc = sl.pm[1], kc = sl.k[1];
    const int rep = sl.rep;
    const __m128i rnd = pp.rnd, mulhi = pp.mulhi, signM = pp.signM, div2M = pp.div2M, lo = pp.lo, hi = pp.hi;
    const __m128i base = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(pp.k[3], pp.bias), pp.scale), pp.one);
    const __m128i dcol = ps.dcolv[0], dcol2 = ps.dcolv2[0];
    const s64 du = ps.du, dv = ps.dv, du2 = 2 * du, dv2 = 2 * dv;
    const Decoded* t = ps.ss->tex;
    const s32 w = t->width;
    const u32* const tx = t->texels.data();
    const u8 zFunc = g.zFunc;
    const bool zCompare = g.zCompare, zWrite = B.pe.zWrite, alphaAlways = B.pe.alphaAlways;
    const bool needZ = EZ || zCompare || zWrite;
    const u32 m = B.pe.mask, om = B.pe.omask, cb = B.pe.cbits;
    const Regs gl = g;  // the alpha test's settings, out of reach of the frame buffer's stores
    u32* const efbC = gxwk.efbColor;
    u32* const efbZ = gxwk.efbZ;
    const bool zLevel = ps.dz == 0;
    const u32 zLv = depth24(z);
    const u32 *lastP = nullptr, *lastQ = nullptr;
    __m128i tl = zero, dtop = zero, bl = zero, dbot = zero;
    s64 x = xs;
    if (g_wideSpans && xe - xs >= 3) spriteQuads<EZ, BLEND>(B, ps, sl, gl, x, xe, idx, z, colv0, ufx, vfx);
    for (; x <= xe; x += 2, idx += 2) {
        const bool two = x < xe;
        u32 z0 = 0, z1 = 0;
        bool q0 = true, q1 = two;
        pairDepth<EZ>(needZ, zLevel, zLv, z, ps.dz, zFunc, efbZ, idx, two, z0, z1, q0, q1);
        if (q0 || q1) {
            const __m128i a0 = _mm_srai_epi32(_mm_add_epi32(colv0, half), 16);
            const __m128i a1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(colv0, dcol), half), 16);
            const __m128i ras = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), zero), m255);
            // the dropped pixel of an odd tail may lie past the texture: sample the kept one twice
            const s64 u0 = ufx - 32768, v0 = vfx - 32768;
            const s64 u1 = two ? u0 + du : u0, v1 = two ? v0 + dv : v0;
            const u32* p = tx + (size_t)(s32)(v0 >> 16) * w + (s32)(u0 >> 16);
            const u32* q = tx + (size_t)(s32)(v1 >> 16) * w + (s32)(u1 >> 16);
            if (p != lastP || q != lastQ) {
                lastP = p;
                lastQ = q;
                tl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[0]), _mm_cvtsi32_si128((int)q[0])), zero);
                const __m128i tr = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[1]), _mm_cvtsi32_si128((int)q[1])), zero);
                bl = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[w]), _mm_cvtsi32_si128((int)q[w])), zero);
                const __m128i br = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)p[w + 1]), _mm_cvtsi32_si128((int)q[w + 1])), zero);
                dtop = _mm_sub_epi16(tr, tl);
                dbot = _mm_sub_epi16(br, bl);
                tl = _mm_add_epi16(_mm_slli_epi16(tl, 8), k128);
                bl = _mm_add_epi16(_mm_slli_epi16(bl, 8), k128);
            }
            const u32 fu0 = (u32)(u0 >> 8) & 255, fu1 = (u32)(u1 >> 8) & 255, fv0 = (u32)(v0 >> 8) & 255, fv1 = (u32)(v1 >> 8) & 255;
            const __m128i f = _mm_cvtsi32_si128((int)(fu0 | fu1 << 16));
            const __m128i h = _mm_cvtsi32_si128((int)(fv0 | fv1 << 16));
            const __m128i fu = _mm_unpacklo_epi32(_mm_unpacklo_epi16(f, f), _mm_unpacklo_epi16(f, f));
            const __m128i fv = _mm_unpacklo_epi32(_mm_unpacklo_epi16(h, h), _mm_unpacklo_epi16(h, h));
            const __m128i top = _mm_srli_epi16(_mm_add_epi16(tl, _mm_mullo_epi16(dtop, fu)), 8);
            const __m128i bot = _mm_srli_epi16(_mm_add_epi16(bl, _mm_mullo_epi16(dbot, fu)), 8);
            const __m128i tex = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(top, 8), k128), _mm_mullo_epi16(_mm_sub_epi16(bot, top), fv)), 8);
            // the stage: b * c' rounded and scaled, d constant
            __m128i spread = zero;
            if (rep >= 0) {
                const __m128i r = rep == R_TEX ? tex : ras;
                spread = _mm_shufflehi_epi16(_mm_shufflelo_epi16(r, 0xFF), 0xFF);
            }
            const __m128i b = _mm_or_si128(_mm_or_si128(_mm_and_si128(tex, tb), _mm_and_si128(ras, rb)),
                                           _mm_or_si128(_mm_and_si128(spread, pb), kb));
            const __m128i c = _mm_or_si128(_mm_or_si128(_mm_and_si128(tex, tc), _mm_and_si128(ras, rc)),
                                           _mm_or_si128(_mm_and_si128(spread, pc), kc));
            const __m128i C = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
            (void)c256;
            __m128i tt = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(b, C), rnd), mulhi);
            tt = _mm_sub_epi16(_mm_xor_si128(tt, signM), signM);
            __m128i r = _mm_add_epi16(base, tt);
            r = _mm_or_si128(_mm_andnot_si128(div2M, r), _mm_and_si128(_mm_srai_epi16(r, 1), div2M));
            r = _mm_min_epi16(_mm_max_epi16(r, lo), hi);
            __m128i col = _mm_min_epi16(_mm_max_epi16(r, zero), m255);
            // the write
            if (!alphaAlways) {
                q0 = q0 && alphaPass(gl, (u32)_mm_extract_epi16(col, 3));
                q1 = q1 && alphaPass(gl, (u32)_mm_extract_epi16(col, 7));
            }
            if (!EZ && zCompare) {
                q0 = q0 && depthPass(zFunc, z0, efbZ[idx]);
                q1 = q1 && depthPass(zFunc, z1, efbZ[idx + 1]);
            }
            const u32 d0 = efbC[idx], d1 = two ? efbC[idx + 1] : 0;
            if (BLEND) {
                const __m128i dvv = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128((int)d0), _mm_cvtsi32_si128((int)d1)), zero);
                if (BLEND == 2) col = blendUniformLanes(B, col, dvv);
                if (BLEND == 1) {
                    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(col, 0xFF), 0xFF);
                    a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
                    const __m128i ia = _mm_sub_epi16(c256, a);
                    col = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(col, a), _mm_mullo_epi16(dvv, ia)), k128), 8);
                }
            }
            const u64 o = (u64)_mm_cvtsi128_si64(_mm_packus_epi16(col, zero));
            if (q0) {
                efbC[idx] = (d0 & ~m) | ((u32)o & om) | cb;
                if (zWrite) efbZ[idx] = z0;
            }
            if (q1) {
                efbC[idx + 1] = (d1 & ~m) | ((u32)(o >> 32) & om) | cb;
                if (zWrite) efbZ[idx + 1] = z1;
            }
        }
        z += ps.dz2;
        colv0 = _mm_add_epi32(colv0, dcol2);
        ufx += du2;
        vfx += dv2;
    }
}

using SpanFn = void (*)(const Batch&, const PairSpan&, int, s64, s64, u32, s64, __m128i, __m128i, s64, s64);

template <int NCH, int TEX, bool ONE = false>
SpanFn pickSpan(bool ez, int blend) {
    static constexpr SpanFn fns[2][3] = {
        {spanPairs<NCH, TEX, false, 0, ONE>, spanPairs<NCH, TEX, false, 1, ONE>, spanPairs<NCH, TEX, false, 2, ONE>},
        {spanPairs<NCH, TEX, true, 0, ONE>, spanPairs<NCH, TEX, true, 1, ONE>, spanPairs<NCH, TEX, true, 2, ONE>}};
    return fns[ez][blend];
}

template <int TEX>
SpanFn pickSpanSprite(bool ez, int blend) {
    if (TEX == 2) {
        static constexpr SpanFn fns[2][3] = {{spanSprite<false, 0>, spanSprite<false, 1>, spanSprite<false, 2>},
                                             {spanSprite<true, 0>, spanSprite<true, 1>, spanSprite<true, 2>}};
        return fns[ez][blend];
    }
    return pickSpan<1, TEX, true>(ez, blend);
}

template <int NCH>
SpanFn pickSpan(int tex, bool ez, int blend) {
    if (tex == 2) return pickSpan<NCH, 2>(ez, blend);
    return tex ? pickSpan<NCH, 1>(ez, blend) : pickSpan<NCH, 0>(ez, blend);
}

SpanFn pickSpan(int nch, int tex, bool ez, int blend) {
    switch (nch) {
    case 0: return pickSpan<0>(tex, ez, blend);
    case 1: return pickSpan<1>(tex, ez, blend);
    default: return pickSpan<2>(tex, ez, blend);
    }
}

struct Plane {
    double a, b, c;  // value = a * x + b * y + c, at pixel centres in pixels
};

inline Plane makePlane(const double x[3], const double y[3], const double v[3], double inv) {
    Plane p;
    p.a = ((v[1] - v[0]) * (y[2] - y[0]) - (v[2] - v[0]) * (y[1] - y[0])) * inv;
    p.b = ((v[2] - v[0]) * (x[1] - x[0]) - (v[1] - v[0]) * (x[2] - x[0])) * inv;
    p.c = v[0] - p.a * x[0] - p.b * y[0];
    return p;
}

// Round half away from zero, inline (values stay far inside the 64-bit range).
inline s64 roundFx(double v) {
    if (!(v > -4.0e18 && v < 4.0e18)) return 0;
    return (s64)(v + (v >= 0.0 ? 0.5 : -0.5));
}

// Nearest integer, halves away from zero, for |f| <= 1e7: in double the fraction is exact.
inline s64 roundHalfAway(f32 f) {
    const double d = f;
    s64 t = (s64)d;
    const double frac = d - (double)t;
    if (frac >= 0.5) t++;
    else if (frac <= -0.5) t--;
    return t;
}

inline s32 clampFx(s64 v, s64 lim) { return (s32)(v < -lim ? -lim : (v > lim ? lim : v)); }

// Narrows k0 .. k1 to the pixels k whose texture coordinate c + k * d (16.16, taps at texel
// centres) keeps both bilinear taps among the n texels of its axis.
inline void insideRun(s64 c, s64 d, s64 n, s64& k0, s64& k1) {
    // (c - 32768) >> 16 within 0 .. n - 2: c within lo .. hi
    const s64 lo = 32768, hi = (n - 1) * 65536 + 32767;
    auto floorDiv = [](s64 a, s64 b) { const s64 q = a / b; return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q; };
    auto ceilDiv = [](s64 a, s64 b) { const s64 q = a / b; return (a % b != 0 && (a < 0) == (b < 0)) ? q + 1 : q; };
    if (n < 2 || (d == 0 && (c < lo || c > hi))) {
        k1 = k0 - 1;
        return;
    }
    if (d == 0) return;
    const s64 a = d > 0 ? ceilDiv(lo - c, d) : ceilDiv(hi - c, d);
    const s64 b = d > 0 ? floorDiv(hi - c, d) : floorDiv(lo - c, d);
    k0 = std::max(k0, a);
    k1 = std::min(k1, b);
}

// One row of a triangle with one affine textured stage (st) drawn by its span routines: by the
// inside one (spanInside, linear taps that need no wrap or clamp; null for none) where every drawn
// pixel's taps lie within the texture, else by span. dcol: the colour steps in ps.dcolv.
__attribute__((always_inline)) inline void texSpanRow(const Batch& B, const PairSpan& ps, int st, SpanFn span,
                                                      SpanFn spanInside, const s32 (&dcol)[2][4], s32 y, s64 xs, s64 xe,
                                                      s64 z, const __m128i cv[2], s64 u, s64 vv) {
    SpanFn fn = span;
    if (spanInside) {
        // every drawn pixel's taps within the texture?
        const s64 last = xe - xs;
        const Decoded* tx = ps.ss->tex;
        auto inside = [](s64 c, s64 n) { const s64 i = (c - 32768) >> 16; return i >= 0 && i <= n - 2; };
        if (inside(u, tx->width) && inside(u + last * ps.du, tx->width) && inside(vv, tx->height) &&
            inside(vv + last * ps.dv, tx->height)) {
            fn = spanInside;
        } else {
            // a span whose taps wrap or clamp only near its ends: its inside run on its own
            // (a pixel's colour does not depend on where its span starts)
            s64 k0 = 0, k1 = last;
            insideRun(u, ps.du, tx->width, k0, k1);
            insideRun(vv, ps.dv, tx->height, k0, k1);
            if (k1 - k0 >= 7 && inside(u + k0 * ps.du, tx->width) && inside(u + k1 * ps.du, tx->width) &&
                inside(vv + k0 * ps.dv, tx->height) && inside(vv + k1 * ps.dv, tx->height)) {
                const u32 at = (u32)y * EFB_W + (u32)xs;
                // inlined: it runs in the rows loops of the triangle routines
                auto part = [&](SpanFn f, s64 a, s64 b) __attribute__((always_inline)) {
                    if (a > b) return;
                    __m128i c2[2];
                    for (int ch = 0; ch < 2; ch++) {
                        alignas(16) s32 t4[4];
                        _mm_store_si128((__m128i*)t4, cv[ch]);
                        for (int k = 0; k < 4; k++) t4[k] = (s32)((u32)t4[k] + (u32)a * (u32)dcol[ch][k]);
                        c2[ch] = _mm_load_si128((const __m128i*)t4);
                    }
                    f(B, ps, st, xs + a, xs + b, at + (u32)a, z + a * ps.dz, c2[0], c2[1], u + a * ps.du, vv + a * ps.dv);
                };
                part(span, 0, k0 - 1);
                part(spanInside, k0, k1);
                part(span, k1 + 1, last);
                return;
            }
        }
    }
    fn(B, ps, st, xs, xe, (u32)y * EFB_W + (u32)xs, z, cv[0], cv[1], u, vv);
}

// The four planes of a colour channel, a, b and c apart, for planeRow4.
struct Planes4 {
    alignas(16) double a[4], b[4], c[4];
};

// clampFx(roundFx((a * fx + b * fy + c) * 65536.0), 1 << 28) for the four planes, two at a time:
// the same double sums; a value clamped to +-2^28 before rounding rounds to the clamped integer.
inline __m128i planeRow4(const Planes4& p, double fx, double fy) {
    const __m128d vx = _mm_set1_pd(fx), vy = _mm_set1_pd(fy), scale = _mm_set1_pd(65536.0);
    const __m128d lim = _mm_set1_pd(268435456.0), nlim = _mm_set1_pd(-268435456.0);
    const __m128d big = _mm_set1_pd(4.0e18), nbig = _mm_set1_pd(-4.0e18), zero = _mm_setzero_pd();
    const __m128d pos = _mm_set1_pd(0.5), neg = _mm_set1_pd(-0.5);
    __m128i r[2];
    for (int h = 0; h < 2; h++) {
        const __m128d a = _mm_load_pd(p.a + 2 * h), b = _mm_load_pd(p.b + 2 * h), c = _mm_load_pd(p.c + 2 * h);
        const __m128d v = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(a, vx), _mm_mul_pd(b, vy)), c), scale);
        const __m128d in = _mm_and_pd(_mm_cmpgt_pd(v, nbig), _mm_cmplt_pd(v, big));
        const __m128d vc = _mm_min_pd(_mm_max_pd(v, nlim), lim);
        const __m128d up = _mm_cmpge_pd(vc, zero);
        const __m128d rv = _mm_add_pd(vc, _mm_or_pd(_mm_and_pd(up, pos), _mm_andnot_pd(up, neg)));
        const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(in), _MM_SHUFFLE(3, 3, 2, 0));
        r[h] = _mm_and_si128(_mm_cvttpd_epi32(rv), keep);
    }
    return _mm_unpacklo_epi64(r[0], r[1]);
}

inline s64 floorDiv(s64 a, s64 b) {  // b > 0
    s64 q = a / b;
    if ((a % b) != 0 && a < 0) q--;
    return q;
}

// Are both bilinear taps of a 16.16 texel coordinate inside a texture of n texels?
inline bool tapInside(s64 c, s64 n) {
    const s64 i = (c - 32768) >> 16;
    return i >= 0 && i <= n - 2;
}

// The chain programme of a batch: stages that read constants, their own texel and the colours
// earlier stages wrote (not their alphas), no raster colour, and a pixel engine that writes colour
// alone (plain, or source plus destination) with nothing to test qualify; anything else draws
// through the general path.
bool g_chainOn = true;
bool g_specialRowsOn = true;

void buildChain(Batch& B) {
    ChainProg& ch = B.chain;
    ch.ok = false;
    const int n = B.g.numStages;
    const Regs& g = B.g;
    if (!g_chainOn || n < 1 || !B.vecOk || B.pe.fog || !B.pe.alphaAlways || B.pe.zWrite ||
        (g.zCompare && g.zFunc != GX_ALWAYS) || (B.pe.mask & 0xFF000000u) != 0)
        return;
    // plain, or a blend adding the source and the destination each once or not at all
    const auto oneOrZero = [](u8 f) { return f == GX_BL_ONE || f == GX_BL_ZERO; };
    if (B.pe.plain) {
        ch.blendSrc = 1;
        ch.blendDst = 0;
    } else if (B.pe.blendUniform && g.blendMode == GX_BM_BLEND && oneOrZero(g.blendSrc) && oneOrZero(g.blendDst)) {
        ch.blendSrc = g.blendSrc == GX_BL_ONE;
        ch.blendDst = g.blendDst == GX_BL_ONE;
    } else {
        return;
    }
    // registers whose colour (alpha) an earlier stage wrote; the rest hold their set values
    bool wc[4] = {false, false, false, false}, wa[4] = {false, false, false, false};
    ch.regs = false;
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StageSetup& ss = B.draw.st[i];
        ChainStage& cs = ch.st[i];
        if (sp.cop.compare || sp.rasCh >= 0) return;
        for (int j = 0; j < 4; j++) {
            const int reg = sp.cidx[j] / 4;
            const bool rep = (sp.cidx[j] & 3) == 3;
            cs.src[j] = CH_CONST;
            cs.reg[j] = 0;
            for (int k = 0; k < 3; k++) {
                const int c = rep ? 3 : k;
                s16 v = 0;
                switch (reg) {
                case R_PREV: case R_C0: case R_C1: case R_C2:
                    if (rep ? wa[reg] : wc[reg]) {
                        if (rep) return;  // a written alpha is not followed
                        cs.src[j] = CH_REG;
                        cs.reg[j] = (u8)reg;
                    }
                    v = B.regInit[reg][c];
                    break;
                case R_KON: v = sp.kon[c]; break;
                case R_ONE: v = 255; break;
                case R_HALF: v = 128; break;
                case R_ZERO: v = 0; break;
                case R_TEX:
                    if (!ss.tex) return;
                    cs.src[j] = CH_TEX;
                    cs.tch[j][k] = sp.texSw[c];
                    break;
                default: return;
                }
                if (j < 3) v = (s16)(v & 255);
                if (j == 2) v = (s16)(v + (v >> 7));
                if (j == 3) v = (s16)(v + sp.cop.bias / 256);
                cs.k[j][k] = v;
            }
        }
        const OpProg& o = sp.cop;
        if (o.mul == 1 && o.sh == 8) cs.scale = 0;
        else if (o.mul == 2) cs.scale = 1;
        else if (o.mul == 4) cs.scale = 2;
        else cs.scale = 3;
        cs.sub = o.sign < 0;
        cs.bias = (s16)(o.bias / 256);
        cs.aZero = cs.src[0] == CH_CONST && cs.k[0][0] == 0 && cs.k[0][1] == 0 && cs.k[0][2] == 0;
        for (int k = 0; k < 3; k++)
            cs.off[k] = cs.aZero && ((cs.src[1] == CH_CONST && cs.k[1][k] == 0) || (cs.src[2] == CH_CONST && cs.k[2][k] == 0));
        cs.lo = (s16)o.lo;
        cs.hi = (s16)o.hi;
        cs.out = sp.cout;
        for (int j = 0; j < 4; j++) ch.regs = ch.regs || (cs.src[j] == CH_REG && cs.reg[j] != R_PREV);
        ch.regs = ch.regs || cs.out != R_PREV;
        wc[sp.cout] = true;
        wa[sp.aout] = true;
    }
    ch.ok = true;
}

// The textures of a chain row: one entry per distinct sample, the coordinates at the row's first
// pixel and their steps, and which sample each stage reads.
struct ChainRow {
    int nSamples;
    const StageSetup* ss[16];
    s64 u[16], v[16], du[16], dv[16];
    u8 linear[16];
    u8 chans[16];  // texel channels some stage reads, a bit each
    s8 sample[16];
};

// Do a row's coordinates, from its first pixel to its last, stay well inside 32 bits?
inline bool chainFits(s64 u, s64 du, s64 last) {
    const s64 e = u + last * du, lim = s64(1) << 29;
    return u > -lim && u < lim && e > -lim && e < lim;
}

// One channel of eight texels as 16-bit lanes.
inline __m128i texChannel(const u32* p, int c) {
    const __m128i m = _mm_set1_epi32(255);
    const __m128i lo = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128((const __m128i*)p), 8 * c), m);
    const __m128i hi = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128((const __m128i*)(p + 4)), 8 * c), m);
    return _mm_packs_epi32(lo, hi);
}

// Is the texture's every texel grey, its channels alike (intensity formats)?
inline bool greyFormat(u32 fmt) { return fmt == GX_TF_I8 || fmt == GX_TF_I4; }

// The stages' constants in every lane, made once a row.
struct ChainLanes {
    __m128i kv[16][4][3], lo[16], hi[16], bias[16];
};

void chainLanes(const Batch& B, ChainLanes& L) {
    for (int i = 0; i < B.g.numStages; i++) {
        const ChainStage& cs = B.chain.st[i];
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 3; k++) L.kv[i][j][k] = _mm_set1_epi16(cs.k[j][k]);
        L.lo[i] = _mm_set1_epi16(cs.lo);
        L.hi[i] = _mm_set1_epi16(cs.hi);
        L.bias[i] = _mm_set1_epi16(cs.bias);
    }
}

// Runs a chain batch's stages over eight pixels, stage i reading the texel channels
// smp[sample[i]], and writes the first `count` of them from d on. REGS: some stage uses a register
// other than the previous colour (without, every register index is 0 and the compiler keeps them
// all in registers).
template <bool REGS>
__attribute__((always_inline)) inline void chainEight(const Batch& B, const ChainLanes& L, const __m128i (*smp)[4], const s8* sample, u32* d, s64 count) {
    const ChainProg& ch = B.chain;
    const int nst = B.g.numStages;
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    const __m128i m = _mm_set1_epi32((int)B.pe.mask), nm = _mm_set1_epi32((int)~B.pe.mask);
    const bool full = count >= 8;
    // per channel: d * 256 +/- (a * (256 - c) + b * c) + bias, scaled, rounded once, clamped;
    // the term t fits 16 bits unsigned, so every split below is exact (see tevCombine).
    // The registers, previous first; a stage reads only those earlier stages wrote.
    __m128i x[REGS ? 4 : 1][3] = {};
    for (int i = 0; i < nst; i++) {
        const ChainStage& cs = ch.st[i];
        const __m128i* tv = cs.src[0] == CH_TEX || cs.src[1] == CH_TEX || cs.src[2] == CH_TEX || cs.src[3] == CH_TEX
                                ? smp[sample[i]] : nullptr;
        const __m128i m255 = _mm_set1_epi16(255);
        for (int k = 0; k < 3; k++) {
            auto in = [&](int j) {
                if (cs.src[j] == CH_TEX) return tv[cs.tch[j][k]];
                if (cs.src[j] == CH_REG) {
                    const __m128i r = x[REGS ? cs.reg[j] : 0][k];
                    return j < 3 ? _mm_and_si128(r, m255) : r;
                }
                return L.kv[i][j][k];
            };
            __m128i d = in(3);
            if (cs.src[3] != CH_CONST) d = _mm_add_epi16(d, L.bias[i]);
            __m128i r;
            if (cs.off[k]) {
                static const int mul[4] = {1, 2, 4, 1};
                r = cs.scale == 3 ? _mm_srai_epi16(_mm_add_epi16(d, one), 1)
                                  : _mm_mullo_epi16(d, _mm_set1_epi16((s16)mul[cs.scale]));
            } else {
                __m128i c = in(2);
                if (cs.src[2] != CH_CONST) c = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
                __m128i t = _mm_mullo_epi16(in(1), c);
                if (!cs.aZero) t = _mm_add_epi16(t, _mm_mullo_epi16(in(0), _mm_sub_epi16(k256, c)));
                switch (cs.scale) {
                case 0:
                    r = cs.sub ? _mm_sub_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(127)), 8))
                               : _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, k128), 8));
                    break;
                case 1:
                    d = _mm_slli_epi16(d, 1);
                    r = cs.sub ? _mm_sub_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(63)), 7))
                               : _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(64)), 7));
                    break;
                case 2:
                    d = _mm_slli_epi16(d, 2);
                    r = cs.sub ? _mm_sub_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(31)), 6))
                               : _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(32)), 6));
                    break;
                default:
                    d = _mm_add_epi16(d, one);
                    r = _mm_srai_epi16(cs.sub ? _mm_sub_epi16(d, _mm_srli_epi16(_mm_add_epi16(t, m255), 8))
                                              : _mm_add_epi16(d, _mm_srli_epi16(t, 8)), 1);
                    break;
                }
            }
            x[REGS ? cs.out : 0][k] = _mm_min_epi16(_mm_max_epi16(r, L.lo[i]), L.hi[i]);
        }
    }
    // the last stage's colour as r | g << 8 | b << 16, each clamped to 0..255
    const __m128i* xo = x[REGS ? ch.st[nst - 1].out : 0];
    const __m128i rg = _mm_unpacklo_epi8(_mm_packus_epi16(xo[0], zero), _mm_packus_epi16(xo[1], zero));
    const __m128i b0 = _mm_unpacklo_epi8(_mm_packus_epi16(xo[2], zero), zero);
    __m128i px[2] = {_mm_unpacklo_epi16(rg, b0), _mm_unpackhi_epi16(rg, b0)};
    alignas(16) u32 old[8] = {};
    if (full) {
        _mm_store_si128((__m128i*)old, _mm_loadu_si128((const __m128i*)d));
        _mm_store_si128((__m128i*)(old + 4), _mm_loadu_si128((const __m128i*)(d + 4)));
    } else {
        for (s64 k = 0; k < count; k++) old[k] = d[k];
    }
    if (!ch.blendSrc || ch.blendDst) {
        // each channel min(255, s + d) with factors one or zero
        for (int h = 0; h < 2; h++) {
            const __m128i s = ch.blendSrc ? px[h] : zero;
            const __m128i dd = ch.blendDst ? _mm_load_si128((const __m128i*)(old + 4 * h)) : zero;
            px[h] = _mm_adds_epu8(s, dd);
        }
    }
    for (int h = 0; h < 2; h++)
        px[h] = _mm_or_si128(_mm_and_si128(_mm_load_si128((const __m128i*)(old + 4 * h)), nm), _mm_and_si128(px[h], m));
    if (full) {
        _mm_storeu_si128((__m128i*)d, px[0]);
        _mm_storeu_si128((__m128i*)(d + 4), px[1]);
    } else {
        alignas(16) u32 c[8];
        _mm_store_si128((__m128i*)c, px[0]);
        _mm_store_si128((__m128i*)(c + 4), px[1]);
        for (s64 k = 0; k < count; k++) d[k] = c[k];
    }
}

// Eight samples of one texture as channel lanes (the channels in `chans`, a bit each; all of a grey
// texture's): lane k at u + k * du, v + k * dv (16.16 texels, within 2^29); lanes from n on repeat
// lane n - 1.
__attribute__((always_inline)) inline void chainSample(const StageSetup& ss, bool linear, u8 chans, s32 u, s32 du, s32 v, s32 dv, s32 n, __m128i out[4]) {
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const bool full = n >= 8;
    const Decoded* t = ss.tex;
    const s32 w = t->width, h = t->height;
    const u32* tx = t->texels.data();
    const bool grey = greyFormat(t->format);
    if (grey) chans = 1;
    if (!linear) {
        // nearest: one texel a lane
        alignas(16) u32 q[8];
        const u32* p = q;
        const s32 fx = u >> 16, fy = v >> 16;
        if (full && du == 65536 && dv == 0 && fx >= 0 && fx + 8 <= w && fy >= 0 && fy < h) {
            p = tx + (size_t)fy * w + fx;
        } else {
            for (int k = 0; k < 8; k++) {
                const s32 at = k < n ? k : n - 1;
                const s32 x = wrapCoord((u + at * du) >> 16, w, ss.wrapS);
                const s32 y = wrapCoord((v + at * dv) >> 16, h, ss.wrapT);
                q[k] = tx[(size_t)y * w + x];
            }
        }
        for (int c = 0; c < 4; c++)
            if (chans >> c & 1) out[c] = texChannel(p, c);
    } else {
        alignas(16) u32 a[8], b[8], c[8], d[8];
        const u32 *pa = a, *pb = b, *pc = c, *pd = d;
        int halfStep = 0;
        __m128i f, g;
        const s32 u0 = u - 32768, v0 = v - 32768;
        const s32 fx = u0 >> 16, fy = v0 >> 16;
        if (full && du == 65536 && dv == 0 && fx >= 0 && fx + 8 <= w - 1 && fy >= 0 && fy <= h - 2) {
            // a texel a pixel along a row, inside the texture: consecutive taps, one weight
            pa = tx + (size_t)fy * w + fx;
            pb = pa + 1;
            pc = pa + w;
            pd = pc + 1;
            f = _mm_set1_epi16((s16)((u0 >> 8) & 255));
            g = _mm_set1_epi16((s16)((v0 >> 8) & 255));
        } else if (full && du == 32768 && dv == 0 && fx >= 0 && fx + 8 <= w && fy >= 0 && fy <= h - 2) {
            // a texel every two pixels (a picture stretched to twice its size): lane k's
            // left tap is texel fx + (k + e) / 2, e the coordinate's half; the weights alternate
            halfStep = (u0 >> 15) & 1 ? 2 : 1;
            pa = tx + (size_t)fy * w + fx;
            pc = pa + w;
            const s16 f0 = (s16)((u0 >> 8) & 255), f1 = (s16)(((u0 + 32768) >> 8) & 255);
            f = _mm_set_epi16(f1, f0, f1, f0, f1, f0, f1, f0);
            g = _mm_set1_epi16((s16)((v0 >> 8) & 255));
        } else if (dv == 0) {
            // along a texture row: the rows and their weight are the same for every lane
            alignas(16) u16 fu[8];
            s32 y0 = fy, y1 = fy + 1;
            if ((u32)y0 >= (u32)(h - 1)) { y1 = wrapCoord(y1, h, ss.wrapT); y0 = wrapCoord(y0, h, ss.wrapT); }
            const u32* r0 = tx + (size_t)y0 * w;
            const u32* r1 = tx + (size_t)y1 * w;
            for (int k = 0; k < 8; k++) {
                const s32 uu = u0 + (k < n ? k : n - 1) * du;
                s32 x0 = uu >> 16, x1 = x0 + 1;
                if ((u32)x0 >= (u32)(w - 1)) { x1 = wrapCoord(x1, w, ss.wrapS); x0 = wrapCoord(x0, w, ss.wrapS); }
                a[k] = r0[x0];
                b[k] = r0[x1];
                c[k] = r1[x0];
                d[k] = r1[x1];
                fu[k] = (u16)((uu >> 8) & 255);
            }
            f = _mm_load_si128((const __m128i*)fu);
            g = _mm_set1_epi16((s16)((v0 >> 8) & 255));
        } else {
            alignas(16) u16 fu[8], fv[8];
            for (int k = 0; k < 8; k++) {
                const s32 at = k < n ? k : n - 1;
                const s32 uu = u0 + at * du, vv = v0 + at * dv;
                // the taps of linearTap, wrapped at the texture's edges
                s32 x0 = uu >> 16, y0 = vv >> 16, x1 = x0 + 1, y1 = y0 + 1;
                if ((u32)x0 >= (u32)(w - 1)) { x1 = wrapCoord(x1, w, ss.wrapS); x0 = wrapCoord(x0, w, ss.wrapS); }
                if ((u32)y0 >= (u32)(h - 1)) { y1 = wrapCoord(y1, h, ss.wrapT); y0 = wrapCoord(y0, h, ss.wrapT); }
                const u32* r0 = tx + (size_t)y0 * w;
                const u32* r1 = tx + (size_t)y1 * w;
                a[k] = r0[x0];
                b[k] = r0[x1];
                c[k] = r1[x0];
                d[k] = r1[x1];
                fu[k] = (u16)((uu >> 8) & 255);
                fv[k] = (u16)((vv >> 8) & 255);
            }
            f = _mm_load_si128((const __m128i*)fu);
            g = _mm_load_si128((const __m128i*)fv);
        }
        // the same sums as samplePairInside, a channel at a time
        const __m128i iu = _mm_sub_epi16(k256, f), iv = _mm_sub_epi16(k256, g);
        for (int ci = 0; ci < 4; ci++) {
            if (!(chans >> ci & 1)) continue;
            __m128i tl, tr, bl, br;
            if (halfStep) {
                const __m128i c0 = texChannel(pa, ci), c1 = texChannel(pc, ci);
                const __m128i e0 = _mm_srli_si128(c0, 2), e1 = _mm_srli_si128(c1, 2);
                if (halfStep == 1) {
                    tl = _mm_unpacklo_epi16(c0, c0);
                    tr = _mm_unpacklo_epi16(e0, e0);
                    bl = _mm_unpacklo_epi16(c1, c1);
                    br = _mm_unpacklo_epi16(e1, e1);
                } else {
                    tl = _mm_unpacklo_epi16(c0, e0);
                    tr = _mm_unpacklo_epi16(e0, _mm_srli_si128(c0, 4));
                    bl = _mm_unpacklo_epi16(c1, e1);
                    br = _mm_unpacklo_epi16(e1, _mm_srli_si128(c1, 4));
                }
            } else {
                tl = texChannel(pa, ci);
                tr = texChannel(pb, ci);
                bl = texChannel(pc, ci);
                br = texChannel(pd, ci);
            }
            const __m128i top = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, iu), _mm_mullo_epi16(tr, f)), k128), 8);
            const __m128i bot = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, iu), _mm_mullo_epi16(br, f)), k128), 8);
            out[ci] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, iv), _mm_mullo_epi16(bot, g)), k128), 8);
        }
    }
    if (grey) out[1] = out[2] = out[3] = out[0];
}

// One stage's texels along a row from each pixel's own coordinates (16.16 texels): eight at a time
// where the eight step evenly and stay within 2^29, one at a time otherwise; the same texels as
// sample() either way. Writes out[0] up to the end of the last group of eight.
void sampleRow(const StageSetup& ss, bool linear, const s64* u, const s64* v, s64 n, u32* out) {
    const s64 lim = s64(1) << 29;
    auto near = [&](s64 c) { return c > -lim && c < lim; };
    for (s64 o = 0; o < n; o += 8) {
        const s32 m = (s32)std::min<s64>(8, n - o);
        const s64 *uu = u + o, *vv = v + o;
        const s64 du = m > 1 ? uu[1] - uu[0] : 0, dv = m > 1 ? vv[1] - vv[0] : 0;
        bool even = near(du) && near(dv);
        for (s32 k = 0; k < m && even; k++)
            even = uu[k] == uu[0] + k * du && vv[k] == vv[0] + k * dv && near(uu[k]) && near(vv[k]);
        if (!even) {
            for (s32 k = 0; k < m; k++) out[o + k] = sample(ss, uu[k], vv[k], linear);
            continue;
        }
        __m128i c[4];
        chainSample(ss, linear, 15, (s32)uu[0], (s32)du, (s32)vv[0], (s32)dv, m, c);
        const __m128i rg = _mm_or_si128(c[0], _mm_slli_epi16(c[1], 8)), ba = _mm_or_si128(c[2], _mm_slli_epi16(c[3], 8));
        _mm_storeu_si128((__m128i*)(out + o), _mm_unpacklo_epi16(rg, ba));
        _mm_storeu_si128((__m128i*)(out + o + 4), _mm_unpackhi_epi16(rg, ba));
    }
}

// One row of a chain batch whose coordinates stay within 2^29 (see chainFits). Lanes past the
// row's end repeat its last pixel and are not written.
void chainRow(const Batch& B, const ChainRow& cr, s64 xs, s64 xe, u32 idx) {
    const s64 last = xe - xs;
    ChainLanes L;
    chainLanes(B, L);
    __m128i smp[16][4];
    for (s64 o = 0; o <= last; o += 8) {
        const bool full = o + 7 <= last;
        for (int s = 0; s < cr.nSamples; s++)
            chainSample(*cr.ss[s], cr.linear[s], cr.chans[s], (s32)(cr.u[s] + o * cr.du[s]), (s32)cr.du[s],
                        (s32)(cr.v[s] + o * cr.dv[s]), (s32)cr.dv[s], full ? 8 : (s32)(last - o) + 1, smp[s]);
        u32* const d = gxwk.efbColor + idx + (u32)o;
        if (B.chain.regs) chainEight<true>(B, L, smp, cr.sample, d, full ? 8 : last - o + 1);
        else chainEight<false>(B, L, smp, cr.sample, d, full ? 8 : last - o + 1);
    }
}

void buildBatch(Batch& B) {
    const GXState& g = gxwk;
    Regs& r = B.g;
    r.numStages = g.numStages;
    r.numChans = g.numChans;
    r.alphaComp0 = g.alphaComp0, r.alphaRef0 = g.alphaRef0, r.alphaOp = g.alphaOp;
    r.alphaComp1 = g.alphaComp1, r.alphaRef1 = g.alphaRef1;
    r.fogType = g.fogType;
    r.fogStart = g.fogStart, r.fogEnd = g.fogEnd, r.fogNear = g.fogNear, r.fogFar = g.fogFar;
    r.fogColor = g.fogColor;
    r.blendMode = g.blendMode, r.blendSrc = g.blendSrc, r.blendDst = g.blendDst, r.logicOp = g.logicOp;
    r.colorUpdate = g.colorUpdate, r.alphaUpdate = g.alphaUpdate;
    r.zCompare = g.zCompare, r.zFunc = g.zFunc, r.zUpdate = g.zUpdate;
    r.dstAlphaOn = g.dstAlphaOn, r.dstAlpha = g.dstAlpha;
    r.pixelFmt = g.pixelFmt;
    r.scLeft = g.scLeft, r.scTop = g.scTop, r.scRight = g.scRight, r.scBottom = g.scBottom;
    r.scOffX = g.scOffX, r.scOffY = g.scOffY;
    std::memset(B.draw.texUsed, 0, sizeof B.draw.texUsed);
    B.draw.anyTex = false;
    B.draw.special = false;
    B.draw.zTexOp = g.zTexOp;
    B.draw.zTexFmt = g.zTexFmt;
    B.draw.zTexBias = g.zTexBias;
    B.draw.zBeforeTex = g.zBeforeTex;
    for (int k = 0; k < g.numIndStages && k < 4; k++) {
        const IndStage& is = g.ind[k];
        IndSetup& d = B.draw.ind[k];
        d.ss.tex = nullptr;
        d.ss.texcoord = is.coord;
        d.scaleS = 1.0f / (f32)(1u << (is.scaleS & 15));
        d.scaleT = 1.0f / (f32)(1u << (is.scaleT & 15));
        if (is.map < 8 && is.coord < 8) {
            const Decoded* t = textureResolve(is.map);
            if (t && t->width && t->height) {
                const GXTexObj& o = g.map[is.map].obj;
                d.ss.tex = t;
                d.ss.wrapS = o.wrapS;
                d.ss.wrapT = o.wrapT;
                d.ss.minLinear = d.ss.magLinear = o.magFilter == GX_LINEAR;
                B.draw.texUsed[is.coord] = 1;
            }
        }
    }
    for (int i = 0; i < g.numStages; i++) {
        const TevStage& st = g.stage[i];
        StageSetup& ss = B.draw.st[i];
        ss.tex = nullptr;
        ss.texcoord = st.coord;
        ss.ind = -1;
        if (st.indStage < g.numIndStages && B.draw.ind[st.indStage].ss.tex &&
            (st.indMtx != GX_ITM_OFF || st.indWrapS != GX_ITW_OFF || st.indWrapT != GX_ITW_OFF)) {
            ss.ind = (s8)st.indStage;
            ss.indWrapS = st.indWrapS;
            ss.indWrapT = st.indWrapT;
            std::memset(ss.indM, 0, sizeof ss.indM);
            if (st.indMtx != GX_ITM_OFF) {
                const f32 k = std::ldexp(1.0f, g.indExp[st.indMtx - GX_ITM_0]);
                for (int r = 0; r < 2; r++)
                    for (int c = 0; c < 3; c++) ss.indM[r][c] = g.indMtx[st.indMtx - GX_ITM_0][r][c] * k;
            }
            B.draw.special = true;
        }
        if (st.map < 8 && st.coord < 8) {
            const Decoded* d = textureResolve(st.map);
            if (d && d->width && d->height) {
                const GXTexObj& o = g.map[st.map].obj;
                ss.tex = d;
                ss.wrapS = o.wrapS;
                ss.wrapT = o.wrapT;
                ss.minLinear = (o.minFilter == GX_LINEAR || o.minFilter == GX_LIN_MIP_NEAR || o.minFilter == GX_LIN_MIP_LIN);
                ss.magLinear = o.magFilter == GX_LINEAR;
                B.draw.texUsed[st.coord] = 1;
                B.draw.anyTex = true;
            }
        }
        for (int k = 0; k < 3; k++) ss.kc[k] = konstC(st.kcsel, k);
        ss.ka = st.kasel < 8 ? kFrac[st.kasel] : konstC(st.kasel, 3) ;
        if (st.kasel >= 0x10) {
            const GXColor& k = g.kcolor[st.kasel & 3];
            const u8 comp[4] = {k.r, k.g, k.b, k.a};
            ss.ka = comp[(st.kasel - 0x10) >> 2];
        }
    }
    if (g.zTexOp != GX_ZT_DISABLE) B.draw.special = true;
    buildProgram(B);
    buildVector(B);
    if (B.vecOk) buildPair(B);
    buildPixelProg(B);
    buildChain(B);
    B.spriteOk = B.vecOk && spriteLanes(B, B.sprite);
    B.quadOk = B.vecOk && quadStagesOk(B);
    B.texStage = -1;
    for (int i = 0; i < g.numStages; i++)
        if (B.draw.st[i].tex) B.texStage = B.texStage == -1 ? i : -2;
    if (B.texStage < 0) B.texStage = -1;
    B.earlyZ = g.zCompare && (g.zTexOp != GX_ZT_DISABLE ? g.zBeforeTex != 0 : g.alphaComp0 == GX_ALWAYS && g.alphaComp1 == GX_ALWAYS);
}

// The rows one thread draws: strips of 1 << shift rows dealt out in turn to n threads, this one
// being w. Every row's pixels depend on that row alone, so any split gives the same picture.
struct Band {
    s32 shift, n, w;
    bool owns(s32 y) const { return n == 1 || ((y >> shift) % n) == w; }
    // the first row of the band's next strip after row y, which it does not own
    s32 next(s32 y) const {
        const s32 s = y >> shift;
        return (s + (w - s % n + n) % n) << shift;
    }
    bool ownsAny(s32 y0, s32 y1) const { return owns(y0) || next(y0) < y1; }  // a row of y0 .. y1 - 1
};

// Where a stage's indirect texel lies, in 16.16 texels of the indirect texture.
// c: the indirect stage's coordinate (s, t, q).
inline void indCoord(const IndSetup& is, const double* c, s64& u, s64& v) {
    double is_ = c[0], it = c[1];
    if (c[2] != 0.0 && c[2] != 1.0) { is_ /= c[2]; it /= c[2]; }  // dividing by 1 changes nothing
    is_ *= is.scaleS * is.ss.tex->width;
    it *= is.scaleT * is.ss.tex->height;
    const auto fx = [](double x) {
        x = (x < -1.0e9 ? -1.0e9 : (x > 1.0e9 ? 1.0e9 : x)) * 65536.0;
        const s64 t = (s64)x;  // exact floor: truncation, one lower for negative fractions
        return (double)t > x ? t - 1 : t;
    };
    u = fx(is_);
    v = fx(it);
}

// The indirect texel a stage's offset reads.
inline u32 indTexelAt(const Batch& B, const StageSetup& ss, const double* c) {
    const IndSetup& is = B.draw.ind[ss.ind];
    s64 u, v;
    indCoord(is, c, u, v);
    return sample(is.ss, u, v, is.ss.magLinear);
}

inline u32 indTexel(const Batch& B, const StageSetup& ss, const double tc[8][3]) {
    return indTexelAt(B, ss, tc[B.draw.ind[ss.ind].ss.texcoord]);
}

// The offset itself: the regular coordinate (normalised in, texels out) is wrapped or replaced by
// 0, then offset by the matrix times the indirect texel's (alpha, blue, green).
inline void indOffset(const StageSetup& ss, u32 texel, double& s, double& t) {
    const f32 vs = (f32)(texel >> 24), vt = (f32)((texel >> 16) & 255), vu = (f32)((texel >> 8) & 255);
    const auto wrap = [](double v, u8 mode) {
        if (mode == GX_ITW_OFF) return v;
        if (mode >= GX_ITW_0) return 0.0;
        const double n = (double)(256 >> (mode - 1));
        return v - std::floor(v / n) * n;
    };
    s = wrap(s * ss.tex->width, ss.indWrapS) + ss.indM[0][0] * vs + ss.indM[0][1] * vt + ss.indM[0][2] * vu;
    t = wrap(t * ss.tex->height, ss.indWrapT) + ss.indM[1][0] * vs + ss.indM[1][1] * vt + ss.indM[1][2] * vu;
}

void indirect(const Batch& B, const StageSetup& ss, const double tc[8][3], double& s, double& t) {
    indOffset(ss, indTexel(B, ss, tc), s, t);
}

// The depth a depth texel gives the pixel.
inline u32 depthTexel(const Batch& B, u32 texel, u32 z) {
    const u32 r = texel & 255, gg = (texel >> 8) & 255, b = (texel >> 16) & 255, a = texel >> 24;
    u32 v;
    switch (B.draw.zTexFmt) {
    case GX_TF_Z8: v = r; break;
    case GX_TF_Z16: v = a << 8 | r; break;
    default: v = r << 16 | gg << 8 | b; break;
    }
    u64 out = (u64)v + B.draw.zTexBias + (B.draw.zTexOp == GX_ZT_ADD ? z : 0);
    return (u32)(out > 16777215 ? 16777215 : out);
}

// The eye distance a perspective depth stands for, through the fog's near and far planes.
inline f32 eyeDepth(const Regs& g, u32 z) {
    if (g.fogType & 8) return 0.0f;  // orthographic fog reads the depth itself
    const f32 d = (f32)z / 16777215.0f, n = g.fogNear, f = g.fogFar;
    const f32 den = f - d * (f - n);
    return den > 0.0f ? n * f / den : f;
}

// Can fogRow find the fog amounts? Perspective linear fog, the depth texture's own depths.
inline bool fogRowFits(const Regs& g) { return g.fogType == GX_FOG_PERSP_LIN; }

// fogAmount(g, eyeDepth(g, z[k])) for n depths, four at a time: the same float operations in the
// same order, so the same amounts.
void fogRow(const Regs& g, const u32* z, s64 n, s32* out) {
    const f32 nf = g.fogNear * g.fogFar, span = g.fogFar - g.fogNear, range = g.fogEnd - g.fogStart;
    const __m128 kMax = _mm_set1_ps(16777215.0f), kFar = _mm_set1_ps(g.fogFar), kSpan = _mm_set1_ps(span);
    const __m128 kNF = _mm_set1_ps(nf), kStart = _mm_set1_ps(g.fogStart), kRange = _mm_set1_ps(range);
    const __m128 kEnd = _mm_set1_ps(g.fogEnd), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (s64 k = 0; k < n; k += 4) {
        const __m128 d = _mm_div_ps(_mm_cvtepi32_ps(_mm_loadu_si128((const __m128i*)(z + k))), kMax);
        const __m128 den = _mm_sub_ps(kFar, _mm_mul_ps(d, kSpan));
        const __m128 pos = _mm_cmpgt_ps(den, zero);
        const __m128 ez = _mm_or_ps(_mm_and_ps(pos, _mm_div_ps(kNF, den)), _mm_andnot_ps(pos, kFar));
        __m128 t;
        if (range != 0.0f) t = _mm_div_ps(_mm_sub_ps(ez, kStart), kRange);
        else t = _mm_and_ps(_mm_cmpge_ps(ez, kEnd), one);
        // t < 0 gives 0 and t > 1 gives 1, as the scalar tests do (-0 and 0 give the same amount)
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128i f = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(256.0f)), _mm_set1_ps(0.5f)));
        _mm_storeu_si128((__m128i*)(out + k), f);
    }
}

// floor(c[k] * a * b) for a row of n values, two at a time where both lie within 31 bits (the
// same doubles, so the same floors); scalar(k) gives any other.
template <class Scalar>
inline void floorRow(const double* c, double a, double b, s64 n, s64* out, Scalar scalar) {
    const __m128d va = _mm_set1_pd(a), vb = _mm_set1_pd(b), lim = _mm_set1_pd(2147483647.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    s64 k = 0;
    for (; k + 1 < n; k += 2) {
        const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(c + k), va), vb);
        if (_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v, magnitude), lim)) != 3) {
            out[k] = scalar(k);
            out[k + 1] = scalar(k + 1);
            continue;
        }
        // truncation, one lower where that rounded a negative fraction up
        __m128i t = _mm_cvttpd_epi32(v);
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), v)), _MM_SHUFFLE(3, 3, 2, 0));
        t = _mm_add_epi32(t, up);
        _mm_storeu_si128((__m128i*)(out + k), _mm_unpacklo_epi32(t, _mm_srai_epi32(t, 31)));
    }
    if (k < n) out[k] = scalar(k);
}

// A constant colour c fogged by each pixel's amount and written with nothing left to test, plain or
// by a logic op, eight pixels at a time: writePixelFog's sums. fog and live hold n pixels' amounts
// and whether each is drawn, readable up to the end of the last group of eight.
void fogConstRow(const Batch& B, u32 c, const s32* fog, const u8* live, s64 n, u32* d) {
    const Regs& g = B.g;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
    const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
    const __m128i cr = _mm_set1_epi16((s16)(c & 255)), cg = _mm_set1_epi16((s16)((c >> 8) & 255));
    const __m128i cb = _mm_set1_epi16((s16)((c >> 16) & 255)), ca = _mm_set1_epi16((s16)((c >> 24) << 8));
    const __m128i fr = _mm_set1_epi16(g.fogColor.r), fg = _mm_set1_epi16(g.fogColor.g), fb = _mm_set1_epi16(g.fogColor.b);
    const __m128i m = _mm_set1_epi32((int)B.pe.mask);
    const __m128i dstA = _mm_set1_epi32((int)((u32)g.dstAlpha << 24)), rgb = _mm_set1_epi32(0x00FFFFFF);
    const u8 op = g.blendMode == GX_BM_LOGIC ? g.logicOp : (u8)GX_LO_COPY;
    auto logic = [&](__m128i s, __m128i t) {
        switch (op) {
        case GX_LO_CLEAR: return zero;
        case GX_LO_AND: return _mm_and_si128(s, t);
        case GX_LO_REVAND: return _mm_andnot_si128(t, s);
        case GX_LO_COPY: return s;
        case GX_LO_INVAND: return _mm_andnot_si128(s, t);
        case GX_LO_NOOP: return t;
        case GX_LO_XOR: return _mm_xor_si128(s, t);
        case GX_LO_OR: return _mm_or_si128(s, t);
        case GX_LO_NOR: return _mm_xor_si128(_mm_or_si128(s, t), ones);
        case GX_LO_EQUIV: return _mm_xor_si128(_mm_xor_si128(s, t), ones);
        case GX_LO_INV: return _mm_xor_si128(t, ones);
        case GX_LO_REVOR: return _mm_or_si128(s, _mm_xor_si128(t, ones));
        case GX_LO_INVCOPY: return _mm_xor_si128(s, ones);
        case GX_LO_INVOR: return _mm_or_si128(_mm_xor_si128(s, ones), t);
        case GX_LO_NAND: return _mm_xor_si128(_mm_and_si128(s, t), ones);
        default: return ones;
        }
    };
    for (s64 o = 0; o < n; o += 8) {
        const s64 count = std::min<s64>(8, n - o);
        const __m128i f = _mm_packs_epi32(_mm_loadu_si128((const __m128i*)(fog + o)), _mm_loadu_si128((const __m128i*)(fog + o + 4)));
        const __m128i inv = _mm_sub_epi16(k256, f);
        // (x * (256 - f) + fog * f + 128) >> 8 stays below 65536
        auto mix = [&](__m128i x, __m128i y) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, inv), _mm_mullo_epi16(y, f)), k128), 8);
        };
        const __m128i rg = _mm_or_si128(mix(cr, fr), _mm_slli_epi16(mix(cg, fg), 8)), ba = _mm_or_si128(mix(cb, fb), ca);
        const __m128i src[2] = {_mm_unpacklo_epi16(rg, ba), _mm_unpackhi_epi16(rg, ba)};
        alignas(16) u32 old[8] = {};
        for (s64 k = 0; k < count; k++) old[k] = d[o + k];
        const __m128i lv = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(live + o)), zero);
        const __m128i on[2] = {_mm_cmpgt_epi32(_mm_unpacklo_epi16(lv, zero), zero), _mm_cmpgt_epi32(_mm_unpackhi_epi16(lv, zero), zero)};
        alignas(16) u32 out[8];
        for (int h = 0; h < 2; h++) {
            const __m128i t = _mm_load_si128((const __m128i*)(old + 4 * h));
            __m128i v = logic(src[h], t);
            if (g.dstAlphaOn) v = _mm_or_si128(_mm_and_si128(v, rgb), dstA);
            v = _mm_or_si128(_mm_andnot_si128(m, t), _mm_and_si128(v, m));
            v = _mm_or_si128(_mm_and_si128(on[h], v), _mm_andnot_si128(on[h], t));
            _mm_store_si128((__m128i*)(out + 4 * h), v);
        }
        for (s64 k = 0; k < count; k++) d[o + k] = out[k];
    }
}

// A row of a batch with a depth texture or indirect stages: the texels and depth of each pixel,
// found one pixel at a time, for the TEV to run on two at a time.
struct SpecialRowBuf {
    u32 tex[16][EFB_W];
    u32 z[EFB_W + 3];
    f32 ez[EFB_W];
    s32 fog[EFB_W + 3];  // fog amounts by depth, four at a time (see fogRow)
    u8 live[EFB_W + 7];
    double tc[8][3][EFB_W];  // each texture coordinate along the row, stepped as one pixel at a time would
    s64 u[EFB_W], v[EFB_W];  // one stage's texel coordinates
    u32 ind[EFB_W];          // one stage's indirect texels
    // a stage whose own coordinate is replaced by 0 samples where its indirect texel alone says:
    // its texel by indirect texel, looked up before sampling again
    u32 memoKey[16][256], memoVal[16][256];
    u8 memoOk[16][256];
};
thread_local SpecialRowBuf t_rows;

inline u32 memoSlot(u32 v) { return (v ^ v >> 8 ^ v >> 16 ^ v >> 24) & 255; }

// A programme fed only by nearest texels of intensity textures (every channel one byte), with no
// raster colour, fog, depth test or depth write: a pixel's colour is a function of its texels'
// bytes alone (the outline's id comparisons). Its rows gather each texture's bytes, pass over
// sixteen pixels at once where every byte is one value whose colour the alpha test drops, and run
// the TEV once per new combination of bytes.
bool g_byteRowsOn = true;
bool g_pairsOn = true;

struct ByteRows {
    int n;                      // distinct samples, at most 4
    const StageSetup* ss[4];
    s64 du[4], dv[4];
    s8 sample[16];              // the sample a stage reads, -1 none
    u64 seen[4];                // the colours of rows of one byte found so far
    u32 one[256];
};

// A pixel's colour from its samples' bytes (sample s in bits 8s..8s+7), as the general path finds it.
inline u32 byteColour(const Batch& B, const ByteRows& br, u32 key) {
    u32 tex[16] = {};
    for (int i = 0; i < B.g.numStages; i++)
        if (br.sample[i] >= 0) tex[i] = ((key >> (8 * br.sample[i])) & 255) * 0x01010101u;
    const __m128i rv[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    return runTevVec(B, rv, tex);
}

// The bytes of n nearest texels from (u, v) on, stepping (du, dv) (16.16 texels): the texels
// sample() finds; a row of one texel a pixel is read sixteen at a time inside the texture.
void gatherBytes(const StageSetup& ss, s64 u, s64 v, s64 du, s64 dv, s64 n, u8* out) {
    const Decoded* t = ss.tex;
    s64 k = 0;
    if (du == 65536 && dv == 0) {
        const s64 Y = v >> 16, X = u >> 16;
        const s32 y = wrapCoord((s32)(Y < -(1 << 30) ? -(1 << 30) : (Y > (1 << 30) ? (1 << 30) : Y)), t->height, ss.wrapT);
        const u32* row = t->texels.data() + (size_t)y * t->width;
        // pixels before the texture's first column, then those inside it
        for (; k < n && X + k < 0; k++) out[k] = (u8)sample(ss, u + k * du, v, false);
        const s64 end = std::min<s64>(n, (s64)t->width - X);
        for (; k + 16 <= end; k += 16) {
            const __m128i* p = (const __m128i*)(row + X + k);
            const __m128i a = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(p), 24), _mm_srli_epi32(_mm_loadu_si128(p + 1), 24));
            const __m128i b = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(p + 2), 24), _mm_srli_epi32(_mm_loadu_si128(p + 3), 24));
            _mm_storeu_si128((__m128i*)(out + k), _mm_packus_epi16(a, b));
        }
        for (; k < end; k++) out[k] = (u8)row[X + k];
    }
    for (; k < n; k++) out[k] = (u8)sample(ss, u + k * du, v + k * dv, false);
}

// One row of such a batch, n pixels from EFB index idx; u, v: each sample's coordinates at the
// row's first pixel.
void byteRow(const Batch& B, ByteRows& br, s64 n, u32 idx, const s64* u, const s64* v) {
    alignas(16) u8 buf[4][EFB_W + 16];
    const s64 padded = (n + 15) & ~15;
    for (int s = 0; s < br.n; s++) {
        gatherBytes(*br.ss[s], u[s], v[s], br.du[s], br.dv[s], n, buf[s]);
        std::memset(buf[s] + n, buf[s][n - 1], (size_t)(padded - n));  // lanes past the end repeat the last
    }
    const bool blend = B.pe.alphaBlend;
    auto put = [&](u32 i, u32 c) {
        if (blend) writeAlphaBlend(B, i, c, 0, true);
        else writePlain(B, i, c, 0, true);
    };
    u32 lastKey = 0, lastC = 0;
    bool have = false;
    for (s64 o = 0; o < n; o += 16) {
        const s64 m = std::min<s64>(16, n - o);
        const u8 b0 = buf[0][o];
        const __m128i vb = _mm_set1_epi8((char)b0);
        __m128i eq = _mm_cmpeq_epi8(_mm_load_si128((const __m128i*)(buf[0] + o)), vb);
        for (int s = 1; s < br.n; s++) eq = _mm_and_si128(eq, _mm_cmpeq_epi8(_mm_load_si128((const __m128i*)(buf[s] + o)), vb));
        if (_mm_movemask_epi8(eq) == 0xFFFF) {
            if (!(br.seen[b0 >> 6] >> (b0 & 63) & 1)) {
                br.one[b0] = byteColour(B, br, b0 * 0x01010101u);
                br.seen[b0 >> 6] |= 1ull << (b0 & 63);
            }
            const u32 c = br.one[b0];
            if (!B.pe.alphaAlways && !alphaPass(B.g, c >> 24)) continue;
            for (s64 k = 0; k < m; k++) put(idx + (u32)(o + k), c);
            continue;
        }
        for (s64 k = 0; k < m; k++) {
            u32 key = 0;
            for (int s = 0; s < br.n; s++) key |= (u32)buf[s][o + k] << (8 * s);
            if (!have || key != lastKey) {
                lastC = byteColour(B, br, key);
                lastKey = key;
                have = true;
            }
            put(idx + (u32)(o + k), lastC);
        }
    }
}

// Triangles drawn two pixels at a time whose set-up the general routine below would spend mostly on
// what they do not use: colour alone (no texture, fog or chain programme; the lit models' shape), or
// one affine textured stage (sprites, particles). The same sums in the same order as drawTriangleGeneral,
// with the colour planes kept in registers and, for colour alone, the span routine inlined.

// clampFx(roundFx(v), lim) for two values at once: a value clamped to +-lim before rounding rounds
// to the clamped integer (the two low lanes of the result).
inline __m128i roundClamp2(__m128d v, __m128d lim, __m128d nlim) {
    const __m128d big = _mm_set1_pd(4.0e18), nbig = _mm_set1_pd(-4.0e18);
    const __m128d in = _mm_and_pd(_mm_cmpgt_pd(v, nbig), _mm_cmplt_pd(v, big));
    const __m128d vc = _mm_min_pd(_mm_max_pd(v, nlim), lim);
    const __m128d up = _mm_cmpge_pd(vc, _mm_setzero_pd());
    const __m128d rv = _mm_add_pd(vc, _mm_or_pd(_mm_and_pd(up, _mm_set1_pd(0.5)), _mm_andnot_pd(up, _mm_set1_pd(-0.5))));
    const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(in), _MM_SHUFFLE(3, 3, 2, 0));
    return _mm_and_si128(_mm_cvttpd_epi32(rv), keep);
}

// The floor, within +-1e15: truncation, one lower for negative fractions.
inline s64 floorFx(double v) {
    v = v < -1.0e15 ? -1.0e15 : (v > 1.0e15 ? 1.0e15 : v);
    const s64 t = (s64)v;
    return (double)t > v ? t - 1 : t;
}

// A triangle's edges and bounds. Each edge bounds the span on one side: the bound is a floor
// division whose numerator grows by a fixed step per row, so quotient and remainder are carried from
// row to row.
struct TriEdges {
    const OutVtx* v[3];
    s32 x0, x1, y0, y1;
    double px[3], py[3], inv;
    struct Walk {
        s64 q, r, d, sq, sr;
        int side;  // 1: first x inside, -1: last x inside, 0: level edge (q holds the edge value)
    } ew[3];
    int walk[3], nWalk;
    s64 xsBase, xeBase;
};

// A triangle's corners in 1/16 pixel as the rasteriser rounds them, and the box of the pixel
// centres they may cover, clamped to the EFB (x0..x1 and y0..y1, the ends excluded; empty when the
// triangle covers none). False for a corner not finite or far out, which draws nothing.
__attribute__((always_inline)) inline bool triBox(const OutVtx* const v[3], s64 X[3], s64 Y[3], s32& x0, s32& x1, s32& y0,
                                                 s32& y1) {
    for (int i = 0; i < 3; i++) {
        if (!std::isfinite(v[i]->sx) || !std::isfinite(v[i]->sy)) return false;
        const f32 fx = v[i]->sx * 16.0f, fy = v[i]->sy * 16.0f;
        if (std::fabs(fx) > 1.0e7f || std::fabs(fy) > 1.0e7f) return false;
        X[i] = roundHalfAway(fx);
        Y[i] = roundHalfAway(fy);
    }
    const s64 minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const s64 minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    x0 = (s32)std::max<s64>(floorDiv(minX - 8, 16), 0), x1 = (s32)std::min<s64>(floorDiv(maxX + 8, 16) + 1, EFB_W);
    y0 = (s32)std::max<s64>(floorDiv(minY - 8, 16), 0), y1 = (s32)std::min<s64>(floorDiv(maxY + 8, 16) + 1, EFB_H);
    return true;
}

// False when the triangle draws nothing in this band. Inlined: the general routine, called for
// every triangle of a projective batch, would pay for the call and the struct kept in memory.
__attribute__((always_inline)) inline bool triEdges(TriEdges& T, const Regs& g, const Band& band, const OutVtx& v0, const OutVtx& v1,
                                                   const OutVtx& v2) {
    const OutVtx** v = T.v;
    v[0] = &v0, v[1] = &v1, v[2] = &v2;
    s64 X[3], Y[3];
    s32 x0, x1, y0, y1;
    if (!triBox(v, X, Y, x0, x1, y0, y1)) return false;
    s64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    x0 = std::max(x0, g.scLeft - g.scOffX);
    x1 = std::min(x1, g.scRight - g.scOffX);
    y0 = std::max(y0, g.scTop - g.scOffY);
    y1 = std::min(y1, g.scBottom - g.scOffY);
    if (x0 >= x1 || y0 >= y1 || !band.ownsAny(y0, y1)) return false;
    // the first two rows' EFB lines, fetched while the set-up runs (the rows ask for the later ones
    // two rows ahead)
    for (s32 y = y0; y < y0 + 2 && y < y1; y++) {
        const u32 at = (u32)y * EFB_W;
        __builtin_prefetch(gxwk.efbZ + at + x0);
        __builtin_prefetch(gxwk.efbZ + at + x1 - 1);
        __builtin_prefetch(gxwk.efbColor + at + x0);
        __builtin_prefetch(gxwk.efbColor + at + x1 - 1);
    }
    for (int i = 0; i < 3; i++) { T.px[i] = X[i] / 16.0; T.py[i] = Y[i] / 16.0; }
    T.inv = 256.0 / (double)area;
    const s64 pyc = 16 * (s64)y0 + 8;
    s64 xsBase = x0, xeBase = x1 - 1;
    T.nWalk = 0;
    s32 skip = 0;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const s64 dx = X[j] - X[i], dy = Y[j] - Y[i];
        const s64 eA = -dy, eB = dx, eC = dy * X[i] - dx * Y[i];
        const bool tl = dy < 0 || (dy == 0 && dx > 0);
        TriEdges::Walk& e = T.ew[i];
        const s64 A = eA * 16;
        const s64 C = eA * 8 + eB * pyc + eC - (tl ? 0 : 1);
        s64 n, step;
        if (A > 0) { e.side = 1; e.d = A; n = -C + A - 1; step = -16 * eB; }
        else if (A < 0) { e.side = -1; e.d = -A; n = C; step = 16 * eB; }
        else { e.side = 0; e.d = 1; n = C; step = 16 * eB; }
        e.q = floorDiv(n, e.d);
        e.r = n - e.q * e.d;
        e.sq = floorDiv(step, e.d);
        e.sr = step - e.sq * e.d;
    }
    // edges whose bound does not move from row to row (vertical ones) narrow the x range once;
    // a level edge only decides which rows are inside at all, so it narrows the y range once
    for (int i = 0; i < 3; i++) {
        const TriEdges::Walk& e = T.ew[i];
        if (e.side == 0) {
            // the edge value on row y0 + k is q + k * sq (d is 1)
            if (e.sq == 0) {
                if (e.q < 0) return false;
            } else if (e.sq > 0) {
                if (e.q < 0) skip = (s32)std::max<s64>(skip, std::min<s64>(floorDiv(-e.q + e.sq - 1, e.sq), y1 - y0));
            } else {
                if (e.q < 0) return false;
                y1 = (s32)std::min<s64>(y1, y0 + floorDiv(e.q, -e.sq) + 1);
            }
        } else if (e.sq == 0 && e.sr == 0) {
            if (e.side > 0) xsBase = std::max(xsBase, e.q);
            else xeBase = std::min(xeBase, e.q);
        } else {
            T.walk[T.nWalk++] = i;
        }
    }
    if (xsBase > xeBase) return false;
    skip = std::min(skip, y1 - y0);
    if (skip > 0) {
        // k rows at once: the same quotient and remainder as k single steps
        for (int j = 0; j < T.nWalk; j++) {
            TriEdges::Walk& e = T.ew[T.walk[j]];
            const s64 r = e.r + skip * e.sr;
            e.q += skip * e.sq + r / e.d;
            e.r = r % e.d;
        }
        y0 += skip;
    }
    T.x0 = x0, T.x1 = x1, T.y0 = y0, T.y1 = y1;
    T.xsBase = xsBase, T.xeBase = xeBase;
    return true;
}

// Calls row(y, xs, xe) for each of the band's rows the triangle covers; every triangle routine walks
// its rows here.
template <class Row>
__attribute__((always_inline)) inline void triRows(TriEdges& T, const Band& band, Row&& row) {
    const s32 y1 = T.y1;
    const int nWalk = T.nWalk;
    for (s32 y = T.y0; y < y1; y++) {
        if (!band.owns(y)) {
            // the rows of other threads' strips are passed over at once
            const s32 to = std::min(band.next(y), y1);
            for (int j = 0; j < nWalk; j++) {
                TriEdges::Walk& e = T.ew[T.walk[j]];
                const s64 r = e.r + (to - y) * e.sr;
                e.q += (to - y) * e.sq + r / e.d;
                e.r = r % e.d;
            }
            y = to - 1;
            continue;
        }
        s64 xs = T.xsBase, xe = T.xeBase;
        for (int j = 0; j < nWalk; j++) {
            TriEdges::Walk& e = T.ew[T.walk[j]];
            if (e.side > 0) xs = std::max(xs, e.q);
            else xe = std::min(xe, e.q);
            // without a branch: whether the remainder carries follows no pattern the predictor learns
            e.r += e.sr;
            const s64 carry = -(s64)(e.r >= e.d);
            e.r -= e.d & carry;
            e.q += e.sq - carry;
        }
        if (xs > xe) continue;
        if (y + 2 < y1) {
            // the EFB's rows lie 2.5 KB apart, beyond what the hardware prefetcher follows: ask for
            // the lines two rows down (spans move a few pixels a row) while this row draws
            const u32 ahead = (u32)(y + 2) * EFB_W;
            __builtin_prefetch(gxwk.efbZ + ahead + xs);
            __builtin_prefetch(gxwk.efbZ + ahead + xe);
            __builtin_prefetch(gxwk.efbColor + ahead + xs);
            __builtin_prefetch(gxwk.efbColor + ahead + xe);
        }
        row(y, xs, xe);
    }
}

// A triangle's depth and colour planes, and the steps along x the spans take.
struct TriPlanes {
    Plane pz;
    __m128d pa[2][2], pb[2][2], pc[2][2];  // makePlane's a, b, c of each colour's four channels, two a lane
    bool zFlat, chFlat[2];
    s64 zRow;
    __m128i chRow[2];  // a colour level in x and y: every row's start, 0 * x + 0 * y + c being c
};

template <int NCH>
__attribute__((always_inline)) inline void triPlanes(const TriEdges& T, TriPlanes& P, PairSpan& ps) {
    const OutVtx* const* v = T.v;
    const double zv[3] = {v[0]->sz, v[1]->sz, v[2]->sz};
    P.pz = makePlane(T.px, T.py, zv, T.inv);
    const __m128d x0d = _mm_set1_pd(T.px[0]), y0d = _mm_set1_pd(T.py[0]);
    const __m128d x10 = _mm_set1_pd(T.px[1] - T.px[0]), x20 = _mm_set1_pd(T.px[2] - T.px[0]);
    const __m128d y10 = _mm_set1_pd(T.py[1] - T.py[0]), y20 = _mm_set1_pd(T.py[2] - T.py[0]);
    const __m128d invd = _mm_set1_pd(T.inv);
    const __m128d s = _mm_set1_pd(65536.0), lim = _mm_set1_pd(16777216.0), nlim = _mm_set1_pd(-16777216.0);
    for (int ch = 0; ch < 2; ch++) {
        if (ch >= NCH) {
            ps.dcolv[ch] = ps.dcolv2[ch] = P.chRow[ch] = _mm_setzero_si128();
            P.chFlat[ch] = true;
            continue;
        }
        __m128i d[2];
        for (int h = 0; h < 2; h++) {
            const __m128d c0 = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(v[0]->col[ch] + 2 * h))));
            const __m128d c1 = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(v[1]->col[ch] + 2 * h))));
            const __m128d c2 = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(v[2]->col[ch] + 2 * h))));
            const __m128d d1 = _mm_sub_pd(c1, c0), d2 = _mm_sub_pd(c2, c0);
            const __m128d a = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, y20), _mm_mul_pd(d2, y10)), invd);
            const __m128d b = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, x10), _mm_mul_pd(d1, x20)), invd);
            P.pa[ch][h] = a;
            P.pb[ch][h] = b;
            P.pc[ch][h] = _mm_sub_pd(_mm_sub_pd(c0, _mm_mul_pd(a, x0d)), _mm_mul_pd(b, y0d));
            d[h] = roundClamp2(_mm_mul_pd(a, s), lim, nlim);
        }
        const __m128d zero = _mm_setzero_pd();
        const __m128d level = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(P.pa[ch][0], zero), _mm_cmpeq_pd(P.pa[ch][1], zero)),
                                         _mm_and_pd(_mm_cmpeq_pd(P.pb[ch][0], zero), _mm_cmpeq_pd(P.pb[ch][1], zero)));
        P.chFlat[ch] = _mm_movemask_pd(level) == 3;
        P.chRow[ch] = _mm_setzero_si128();
        if (P.chFlat[ch]) {
            const __m128d rs = _mm_set1_pd(65536.0), rlim = _mm_set1_pd(268435456.0), rnlim = _mm_set1_pd(-268435456.0);
            P.chRow[ch] = _mm_unpacklo_epi64(roundClamp2(_mm_mul_pd(P.pc[ch][0], rs), rlim, rnlim),
                                             roundClamp2(_mm_mul_pd(P.pc[ch][1], rs), rlim, rnlim));
        }
        ps.dcolv[ch] = _mm_unpacklo_epi64(d[0], d[1]);
        ps.dcolv2[ch] = _mm_add_epi32(ps.dcolv[ch], ps.dcolv[ch]);
    }
    ps.dz = roundFx(P.pz.a * 65536.0);
    ps.dz2 = 2 * ps.dz;
    P.zFlat = P.pz.a == 0.0 && P.pz.b == 0.0;
    P.zRow = roundFx(P.pz.c * 65536.0);
}

// A row's first depth and channel colours (planeRow4's sums; a level plane's are its constant's).
template <int NCH>
__attribute__((always_inline)) inline s64 rowStart(const TriPlanes& P, double fx, double fy, __m128i cv[2]) {
    const __m128d scale = _mm_set1_pd(65536.0), lim = _mm_set1_pd(268435456.0), nlim = _mm_set1_pd(-268435456.0);
    const __m128d vx = _mm_set1_pd(fx), vy = _mm_set1_pd(fy);
    cv[0] = cv[1] = _mm_setzero_si128();
    for (int ch = 0; ch < NCH; ch++) {
        if (P.chFlat[ch]) {
            cv[ch] = P.chRow[ch];
            continue;
        }
        __m128i r[2];
        for (int h = 0; h < 2; h++)
            r[h] = roundClamp2(_mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(P.pa[ch][h], vx), _mm_mul_pd(P.pb[ch][h], vy)), P.pc[ch][h]), scale),
                               lim, nlim);
        cv[ch] = _mm_unpacklo_epi64(r[0], r[1]);
    }
    return P.zFlat ? P.zRow : roundFx((P.pz.a * fx + P.pz.b * fy + P.pz.c) * 65536.0);
}

// rowStart with a colour's four channels in one register: the same sums, lane by lane.
template <int NCH>
GX_AVX2_INLINE inline s64 rowStartWide(const TriPlanes& P, double fx, double fy, __m128i cv[2]) {
    const __m256d scale = _mm256_set1_pd(65536.0), lim = _mm256_set1_pd(268435456.0), nlim = _mm256_set1_pd(-268435456.0);
    const __m256d big = _mm256_set1_pd(4.0e18), nbig = _mm256_set1_pd(-4.0e18), zero = _mm256_setzero_pd();
    const __m256d vx = _mm256_set1_pd(fx), vy = _mm256_set1_pd(fy);
    const __m256i low32 = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    cv[0] = cv[1] = _mm_setzero_si128();
    for (int ch = 0; ch < NCH; ch++) {
        if (P.chFlat[ch]) {
            cv[ch] = P.chRow[ch];
            continue;
        }
        const __m256d a = _mm256_loadu_pd((const double*)P.pa[ch]), b = _mm256_loadu_pd((const double*)P.pb[ch]);
        const __m256d c = _mm256_loadu_pd((const double*)P.pc[ch]);
        const __m256d v = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, vx), _mm256_mul_pd(b, vy)), c), scale);
        // roundClamp2's steps
        const __m256d in = _mm256_and_pd(_mm256_cmp_pd(v, nbig, _CMP_GT_OQ), _mm256_cmp_pd(v, big, _CMP_LT_OQ));
        const __m256d vc = _mm256_min_pd(_mm256_max_pd(v, nlim), lim);
        const __m256d up = _mm256_cmp_pd(vc, zero, _CMP_GE_OQ);
        const __m256d rv = _mm256_add_pd(vc, _mm256_blendv_pd(_mm256_set1_pd(-0.5), _mm256_set1_pd(0.5), up));
        const __m128i keep = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(in), low32));
        cv[ch] = _mm_and_si128(_mm256_cvttpd_epi32(rv), keep);
    }
    return P.zFlat ? P.zRow : roundFx((P.pz.a * fx + P.pz.b * fy + P.pz.c) * 65536.0);
}

// colourQuads' steps with a pixel passing, queued while a triangle's rows are walked: each step's
// register file, channel colours, passing lanes and depths. The TEV then runs over the queue stage
// by stage and each step is written (a triangle covers each pixel once, so holding its writes back
// changes nothing).
struct QuadSlot {
    __m256i R[9];  // the register file, a register's alpha spread (6), and the channel colours (7, 8)
    __m128i pass, z;
    u32 idx;
    int pm;  // the passing lanes' bits
};
constexpr int kQuadSlots = 32;

struct QuadStage;
using QuadRowsFn = void (*)(const QuadStage&, QuadSlot*, int, __m256i*);

// A stage of colourQuads: the StagePair's constants and lanes in both 128-bit halves, made once a
// triangle so each step reads them as they are.
struct QuadStage {
    __m256i tK, cP, cInv, k0, k1, k3, rnd, mulhi, signM, bias, scale, one, div2M, lo, hi;
    __m256i cm[4], am[4], k[4];
    u8 cs[4], as[4];
    s8 rep, copyOf, pass;  // pass: the raster colour of this channel passed on unchanged, or -1
    u8 cout, aout, coutWas, aoutWas;  // the registers written, and where their old values lie
    bool zeroRas, split;  // zeroRas: the stage reads the raster register without a channel
    QuadRowsFn rows;  // stageQuadRows of the stage's kind
};

// stageRowsLanes' sums, two pairs a step, over n queued steps.
template <int AK, bool DB, bool DC, bool DD, bool LC>
GX_AVX2 void stageQuadRows(const QuadStage& q, QuadSlot* S, int n, __m256i* out) {
    const __m256i tK = q.tK, cP = q.cP, cInv0 = q.cInv, k0 = q.k0, k1 = q.k1, k3 = q.k3;
    const __m256i rnd = q.rnd, mulhi = q.mulhi, signM = q.signM, bias = q.bias, scale = q.scale, one = q.one;
    const __m256i div2M = q.div2M, lo = q.lo, hi = q.hi, c256 = _mm256_set1_epi16(256);
    const int rep = q.rep;
    for (int j = 0; j < n; j++) {
        __m256i* R = S[j].R;
        if (rep >= 0) R[6] = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(R[rep], 0xFF), 0xFF);
        auto fetch = [&](int f) GX_AVX2_INLINE {
            return _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(R[q.cs[f]], q.cm[f]), _mm256_and_si256(R[q.as[f]], q.am[f])), q.k[f]);
        };
        __m256i t = tK;
        if (!LC) {
            __m256i C = cP, Cinv = cInv0;
            if (DC) {
                const __m256i c = fetch(2);
                C = _mm256_add_epi16(c, _mm256_srli_epi16(c, 7));
                Cinv = _mm256_sub_epi16(c256, C);
            }
            const __m256i b = DB ? fetch(1) : k1;
            __m256i l = _mm256_mullo_epi16(b, C);
            if (AK != 1) l = _mm256_add_epi16(l, _mm256_mullo_epi16(AK == 2 ? fetch(0) : k0, Cinv));
            t = _mm256_mulhi_epu16(_mm256_add_epi16(l, rnd), mulhi);
            t = _mm256_sub_epi16(_mm256_xor_si256(t, signM), signM);
        }
        const __m256i d = DD ? fetch(3) : k3;
        const __m256i base = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_add_epi16(d, bias), scale), one);
        __m256i r = _mm256_add_epi16(base, t);
        r = _mm256_or_si256(_mm256_andnot_si256(div2M, r), _mm256_and_si256(_mm256_srai_epi16(r, 1), div2M));
        out[j] = _mm256_min_epi16(_mm256_max_epi16(r, lo), hi);
    }
}

// A register holding a channel colour unchanged is read where the colour lies (at[r]: 7 + the
// channel), rather than copied into it for every step.
GX_AVX2 inline void makeQuadStages(const Batch& B, QuadStage* qs) {
    const int n = B.g.numStages;
    u8 at[7] = {0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < n; i++) {
        const StageProg& sp = B.prog[i];
        const StagePair& pp = B.pair[i];
        QuadStage& q = qs[i];
        q.pass = -1;
        q.cout = sp.cout, q.aout = sp.aout, q.split = sp.cout != sp.aout;
        q.coutWas = at[sp.cout], q.aoutWas = at[sp.aout];
        if (pp.copyOf == R_RAS && sp.rasCh >= 0 && B.vec[i].rasIdentity && (i + 1 == n || !q.split)) {
            q.pass = sp.rasCh;
            at[sp.cout] = (u8)(7 + sp.rasCh);
            continue;
        }
        // the stage's inputs, read before it writes: the raster register is its channel's colour,
        // or a zero written for the stage
        q.zeroRas = pp.readsRas && sp.rasCh < 0;
        if (pp.readsRas) at[R_RAS] = sp.rasCh < 0 ? (u8)R_RAS : (u8)(7 + sp.rasCh);
        q.copyOf = pp.copyOf >= 0 ? (s8)at[pp.copyOf] : (s8)-1;
        q.rep = pp.rep >= 0 ? (s8)at[pp.rep] : (s8)-1;
        q.rows = nullptr;
        withStageShape(pp.kind, [&]<int AK, bool DB, bool DC, bool DD, bool LC>() { q.rows = stageQuadRows<AK, DB, DC, DD, LC>; });
        if (pp.copyOf < 0) {
            q.tK = both(pp.tK), q.cP = both(pp.cP), q.cInv = both(pp.cInv);
            q.k0 = both(pp.k[0]), q.k1 = both(pp.k[1]), q.k3 = both(pp.k[3]);
            q.rnd = both(pp.rnd), q.mulhi = both(pp.mulhi), q.signM = both(pp.signM), q.bias = both(pp.bias);
            q.scale = both(pp.scale), q.one = both(pp.one), q.div2M = both(pp.div2M), q.lo = both(pp.lo), q.hi = both(pp.hi);
            for (int j = 0; j < 4; j++) {
                q.cm[j] = both(pp.F[j].cm), q.am[j] = both(pp.F[j].am), q.k[j] = both(pp.F[j].k);
                q.cs[j] = at[pp.F[j].cs], q.as[j] = at[pp.F[j].as];
            }
        }
        at[sp.cout] = sp.cout;
        at[sp.aout] = sp.aout;
    }
}

// The queue of colourQuads, one a thread.
struct QuadQueue {
    QuadSlot S[kQuadSlots];
    __m256i out[kQuadSlots];
};
thread_local QuadQueue t_quads;

// A triangle of colour alone, depth tested before the TEV and written without a blend or alpha
// test (drawColourTriangle's EZ, BLEND 0 case with Batch::quadOk), four pixels a step: the depths
// tested at once, the steps with a pixel passing queued, the TEV run over the queue stage by stage
// (runTevRows' stages on two pairs in one register) and the passing pixels written by mask.
template <int NCH, bool LEQ>
GX_AVX2 void colourQuads(const Batch& B, const Band& band, TriEdges& T, const TriPlanes& P, const PairSpan& ps) {
    const int ns = B.g.numStages;
    QuadStage qs[16];
    makeQuadStages(B, qs);
    const __m256i zero = _mm256_setzero_si256(), m255 = _mm256_set1_epi16(255), half = _mm256_set1_epi32(32768);
    const __m256i maskRGB = both(kMaskRGB2), maskA = both(kMaskA2);
    const bool in8 = ns > 0 && B.pair[ns - 1].in8;
    const bool merges = B.pairMerges;
    __m256i Rinit[4];
    for (int k = 0; k < 4; k++) Rinit[k] = merges ? both(B.regPair[k]) : zero;
    const u8 zFunc = B.g.zFunc;
    const bool zWrite = B.pe.zWrite;
    const u32 m = B.pe.mask, om = B.pe.omask, cbits = B.pe.cbits;
    const bool keepDst = m != 0xFFFFFFFFu, plainOut = om == 0xFFFFFFFFu && cbits == 0;
    const __m128i nm = _mm_set1_epi32((int)~m), omv = _mm_set1_epi32((int)om), cbv = _mm_set1_epi32((int)cbits);
    u32* const efbC = gxwk.efbColor;
    u32* const efbZ = gxwk.efbZ;
    const s64 dz = ps.dz;
    const bool zLevel = dz == 0;
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3), all = _mm_set1_epi32(-1);
    QuadQueue& Q = t_quads;
    QuadSlot* const S = Q.S;
    __m256i* const out = Q.out;
    // the queue's TEV, stage by stage, and its writes
    auto flush = [&](int n) GX_AVX2_INLINE {
        for (int j = 0; j < n; j++) {
            __m256i* R = S[j].R;
            R[R_TEX] = zero;
            if (merges) R[0] = Rinit[0], R[1] = Rinit[1], R[2] = Rinit[2], R[3] = Rinit[3];
        }
        if (ns == 0)
            for (int j = 0; j < n; j++) out[j] = zero;
        for (int i = 0; i < ns; i++) {
            const QuadStage& q = qs[i];
            const bool last = i + 1 == ns;
            if (q.pass >= 0) {
                // the later stages read the colour where it lies (makeQuadStages)
                if (!last) continue;
                for (int j = 0; j < n; j++) out[j] = S[j].R[7 + q.pass];
                break;
            }
            if (q.zeroRas)
                for (int j = 0; j < n; j++) S[j].R[R_RAS] = zero;
            if (q.copyOf >= 0) {
                for (int j = 0; j < n; j++) out[j] = S[j].R[q.copyOf];
            } else {
                q.rows(q, S, n, out);
            }
            if (last) break;
            if (!q.split) {
                for (int j = 0; j < n; j++) S[j].R[q.cout] = out[j];
            } else {
                for (int j = 0; j < n; j++) {
                    __m256i* R = S[j].R;
                    R[q.cout] = _mm256_or_si256(_mm256_and_si256(R[q.coutWas], maskA), _mm256_and_si256(out[j], maskRGB));
                    R[q.aout] = _mm256_or_si256(_mm256_and_si256(R[q.aoutWas], maskRGB), _mm256_and_si256(out[j], maskA));
                }
            }
        }
        for (int j = 0; j < n; j++) {
            const QuadSlot& sl = S[j];
            const __m256i res = in8 ? out[j] : _mm256_min_epi16(_mm256_max_epi16(out[j], zero), m255);
            __m128i o = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(res, zero), 0x08));
            const u32 idx = sl.idx;
            if (keepDst) {
                const __m128i d = _mm_maskload_epi32((const int*)(efbC + idx), sl.pass);
                o = _mm_or_si128(_mm_or_si128(_mm_and_si128(d, nm), _mm_and_si128(o, omv)), cbv);
            } else if (!plainOut) {
                o = _mm_or_si128(_mm_and_si128(o, omv), cbv);
            }
            if (sl.pm == 15) {
                _mm_storeu_si128((__m128i*)(efbC + idx), o);
                if (zWrite) _mm_storeu_si128((__m128i*)(efbZ + idx), sl.z);
            } else {
                _mm_maskstore_epi32((int*)(efbC + idx), sl.pass, o);
                if (zWrite) _mm_maskstore_epi32((int*)(efbZ + idx), sl.pass, sl.z);
            }
        }
    };
    // each channel's colours: pixels 0 and 2 in one register, 1 and 3 in the other (spriteQuads' layout)
    __m256i dcol4[2];
    for (int ch = 0; ch < 2; ch++) dcol4[ch] = both(_mm_add_epi32(ps.dcolv2[ch], ps.dcolv2[ch]));
    int n = 0;
    auto rows = [&](auto levelZ) GX_AVX2_INLINE {
        constexpr bool ZL = decltype(levelZ)::value;
        triRows(T, band, [&](s32 y, s64 xs, s64 xe) GX_AVX2 {
            __m128i cv[2];
            s64 z = rowStartWide<NCH>(P, xs + 0.5, y + 0.5, cv);
            const __m128i zLv = _mm_set1_epi32((int)depth24(z));
            __m256i ca[2], cb[2];
            for (int ch = 0; ch < NCH; ch++) {
                const __m128i c0 = _mm_add_epi32(cv[ch], _mm256_castsi256_si128(half));
                ca[ch] = halves(c0, _mm_add_epi32(c0, ps.dcolv2[ch]));
                cb[ch] = halves(_mm_add_epi32(c0, ps.dcolv[ch]), _mm_add_epi32(_mm_add_epi32(c0, ps.dcolv2[ch]), ps.dcolv[ch]));
            }
            u32 idx = (u32)y * EFB_W + (u32)xs;
            for (s64 x = xs; x <= xe; x += 4, idx += 4) {
                const bool full = xe - x >= 3;
                const __m128i valid = full ? all : _mm_cmpgt_epi32(_mm_set1_epi32((int)(xe - x + 1)), lane);
                const __m128i zv = ZL ? zLv : _mm_setr_epi32((int)depth24(z), (int)depth24(z + dz), (int)depth24(z + 2 * dz),
                                                             (int)depth24(z + 3 * dz));
                const __m128i ez = full ? _mm_loadu_si128((const __m128i*)(efbZ + idx)) : _mm_maskload_epi32((const int*)(efbZ + idx), valid);
                __m128i pass;
                if (LEQ) {
                    // depths hold 24 bits: the signed compare is the unsigned one
                    pass = _mm_andnot_si128(_mm_cmpgt_epi32(zv, ez), valid);
                } else {
                    alignas(16) u32 zs[4], es[4];
                    alignas(16) s32 ok[4];
                    _mm_store_si128((__m128i*)zs, zv);
                    _mm_store_si128((__m128i*)es, ez);
                    for (int k = 0; k < 4; k++) ok[k] = -(s32)compare(zFunc, zs[k], es[k]);
                    pass = _mm_and_si128(_mm_load_si128((const __m128i*)ok), valid);
                }
                const int pm = _mm_movemask_ps(_mm_castsi128_ps(pass));
                // every step goes into the next slot and is kept by counting it (whether one passes
                // follows no pattern a branch predictor learns)
                QuadSlot& sl = S[n];
                for (int ch = 0; ch < NCH; ch++)
                    sl.R[7 + ch] = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(_mm256_srai_epi32(ca[ch], 16), _mm256_srai_epi32(cb[ch], 16)), zero), m255);
                for (int ch = NCH; ch < 2; ch++) sl.R[7 + ch] = zero;
                sl.pass = pass, sl.z = zv, sl.idx = idx, sl.pm = pm;
                n += pm != 0;
                if (n == kQuadSlots) {
                    flush(n);
                    n = 0;
                }
                if (!ZL) z += 4 * dz;
                for (int ch = 0; ch < NCH; ch++) ca[ch] = _mm256_add_epi32(ca[ch], dcol4[ch]), cb[ch] = _mm256_add_epi32(cb[ch], dcol4[ch]);
            }
        });
    };
    if (zLevel) rows(std::true_type{});
    else rows(std::false_type{});
    if (n) flush(n);
}

template <int NCH, bool EZ, int BLEND>
void drawColourTriangle(const Batch& B, const Band& band, const OutVtx& v0, const OutVtx& v1, const OutVtx& v2) {
    TriEdges T;
    if (!triEdges(T, B.g, band, v0, v1, v2)) return;
    TriPlanes P;
    PairSpan ps;
    triPlanes<NCH>(T, P, ps);
    ps.ss = nullptr;
    ps.du = ps.dv = 0;
    ps.linear = false;
    if constexpr (EZ && BLEND == 0) {
        if (g_wideSpans && B.quadOk && B.pe.alphaAlways) {
            if (B.g.zFunc == GX_LEQUAL) colourQuads<NCH, true>(B, band, T, P, ps);
            else colourQuads<NCH, false>(B, band, T, P, ps);
            return;
        }
    }
    triRows(T, band, [&](s32 y, s64 xs, s64 xe) {
        __m128i cv[2];
        const s64 z = rowStart<NCH>(P, xs + 0.5, y + 0.5, cv);
        spanPairsInline<NCH, 0, EZ, BLEND, false>(B, ps, xs, xe, (u32)y * EFB_W + (u32)xs, z, cv[0], cv[1], 0, 0);
    });
    if (t_pairs.n) flushPairs<EZ, BLEND, false>(B, t_pairs);
}

void drawTriangleGeneral(const Batch& B, const Band& band, const OutVtx& v0, const OutVtx& v1in, const OutVtx& v2in);

// One affine textured stage (st: its index), one or two colour channels; a projective triangle
// takes the general routine.
template <int NCH>
void drawTexTriangle(const Batch& B, const Band& band, const OutVtx& v0, const OutVtx& v1, const OutVtx& v2) {
    const int st = B.texStage;
    const StageSetup& ss = B.draw.st[st];
    const int t = ss.texcoord;
    if (!(v0.cw == v1.cw && v0.cw == v2.cw) || !(v0.tex[t][2] == v1.tex[t][2] && v0.tex[t][2] == v2.tex[t][2])) {
        drawTriangleGeneral(B, band, v0, v1, v2);
        return;
    }
    const Regs& g = B.g;
    TriEdges T;
    if (!triEdges(T, g, band, v0, v1, v2)) return;
    TriPlanes P;
    PairSpan ps;
    triPlanes<NCH>(T, P, ps);
    const OutVtx* const* v = T.v;
    const double q = 1.0 / v[0]->tex[t][2], m = 1.0;
    Plane pt[2];
    for (int k = 0; k < 2; k++) {
        const double vals[3] = {v[0]->tex[t][k] * m * q, v[1]->tex[t][k] * m * q, v[2]->tex[t][k] * m * q};
        pt[k] = makePlane(T.px, T.py, vals, T.inv);
    }
    // minification or magnification from the texel footprint of a pixel
    const double du = pt[0].a * ss.tex->width, dv = pt[1].a * ss.tex->height;
    const double eu = pt[0].b * ss.tex->width, ev = pt[1].b * ss.tex->height;
    const bool linear = std::fabs(du * ev - dv * eu) > 1.0 ? ss.minLinear : ss.magLinear;
    const double sw = ss.tex->width * 65536.0, sh = ss.tex->height * 65536.0;
    const bool sprite = NCH == 1 && g.numStages == 1 && B.pair[0].kind == kPairSprite && !B.vec[0].acmp;
    const int blend = B.pe.alphaBlend ? 1 : (B.pe.blendUniform ? 2 : 0);
    const bool ez = B.earlyZ || (g.zCompare && !B.pe.zWrite);
    const SpanFn span = sprite ? pickSpanSprite<1>(ez, blend) : pickSpan(NCH, 1, ez, blend);
    const SpanFn spanInside = !linear ? nullptr : sprite ? pickSpanSprite<2>(ez, blend) : pickSpan(NCH, 2, ez, blend);
    ps.ss = &ss;
    ps.du = floorFx(pt[0].a * sw + 0.5);
    ps.dv = floorFx(pt[1].a * sh + 0.5);
    ps.linear = linear;
    alignas(16) s32 dcol[2][4];
    _mm_store_si128((__m128i*)dcol[0], ps.dcolv[0]);
    _mm_store_si128((__m128i*)dcol[1], ps.dcolv[1]);
    triRows(T, band, [&](s32 y, s64 xs, s64 xe) {
        const double fy = y + 0.5, fx = xs + 0.5;
        __m128i cv[2];
        const s64 z = rowStart<NCH>(P, fx, fy, cv);
        const s64 u = floorFx((pt[0].a * fx + pt[0].b * fy + pt[0].c) * sw);
        const s64 vv = floorFx((pt[1].a * fx + pt[1].b * fy + pt[1].c) * sh);
        texSpanRow(B, ps, st, span, spanInside, dcol, y, xs, xe, z, cv, u, vv);
    });
    if (t_pairs.n) t_pairs.flush(B, t_pairs);
}

using FastTriFn = void (*)(const Batch&, const Band&, const OutVtx&, const OutVtx&, const OutVtx&);
template <int NCH>
FastTriFn pickColourTri(bool ez, int blend) {
    static constexpr FastTriFn fns[2][3] = {
        {drawColourTriangle<NCH, false, 0>, drawColourTriangle<NCH, false, 1>, drawColourTriangle<NCH, false, 2>},
        {drawColourTriangle<NCH, true, 0>, drawColourTriangle<NCH, true, 1>, drawColourTriangle<NCH, true, 2>}};
    return fns[ez][blend];
}

// The routine for a batch's triangles (see buildBatch): one of the above, or the general one.
FastTriFn fastTriFor(const Batch& B) {
    const Regs& g = B.g;
    if (!g_pairsOn || !B.vecOk || g.fogType != GX_FOG_NONE || B.chain.ok || B.draw.special ||
        !(B.pe.plain || B.pe.alphaBlend || B.pe.blendUniform) || g.numChans > 2)
        return drawTriangleGeneral;
    const bool ez = B.earlyZ || (g.zCompare && !B.pe.zWrite);
    const int blend = B.pe.alphaBlend ? 1 : (B.pe.blendUniform ? 2 : 0);
    if (!B.draw.anyTex) {
        switch (g.numChans) {
        case 0: return pickColourTri<0>(ez, blend);
        case 1: return pickColourTri<1>(ez, blend);
        default: return pickColourTri<2>(ez, blend);
        }
    }
    if (B.texStage >= 0 && g.numChans == 1) return drawTexTriangle<1>;
    if (B.texStage >= 0 && g.numChans == 2) return drawTexTriangle<2>;
    return drawTriangleGeneral;
}

void drawTriangle(const Batch& B, const Band& band, const OutVtx& v0, const OutVtx& v1, const OutVtx& v2) {
    fastTriFor(B)(B, band, v0, v1, v2);
}

void drawTriangleGeneral(const Batch& B, const Band& band, const OutVtx& v0, const OutVtx& v1in, const OutVtx& v2in) {
    const Regs& g = B.g;
    // edges and bounds (triEdges; a triangle that draws nothing here returns before its set-up)
    TriEdges te;
    if (!triEdges(te, g, band, v0, v1in, v2in)) return;
    const OutVtx* const* v = te.v;
    const double* px = te.px;
    const double* py = te.py;
    const double inv = te.inv;

    // attribute planes
    auto plane = [&](double a, double b, double c) {
        const double vals[3] = {a, b, c};
        return makePlane(px, py, vals, inv);
    };
    const Plane pz = plane(v[0]->sz, v[1]->sz, v[2]->sz);
    Plane pc[2][4];
    for (int ch = 0; ch < 2 && ch < g.numChans; ch++)
        for (int k = 0; k < 4; k++) pc[ch][k] = plane(v[0]->col[ch][k], v[1]->col[ch][k], v[2]->col[ch][k]);
    const bool persp = !(v[0]->cw == v[1]->cw && v[0]->cw == v[2]->cw);
    // 1 / w is read by texture coordinates and fog alone
    bool anyTexUsed = false;
    for (int t = 0; t < 8; t++) anyTexUsed = anyTexUsed || B.draw.texUsed[t];
    double iw[3] = {1.0, 1.0, 1.0};
    Plane pw = {0.0, 0.0, 0.0};
    if (anyTexUsed || g.fogType != GX_FOG_NONE) {
        for (int i = 0; i < 3; i++) iw[i] = 1.0 / v[i]->cw;
        pw = plane(iw[0], iw[1], iw[2]);
    }
    Plane pt[8][3];
    bool projTex[8] = {};
    for (int t = 0; t < 8; t++) {
        if (!B.draw.texUsed[t]) continue;
        projTex[t] = B.draw.special || persp || !(v[0]->tex[t][2] == v[1]->tex[t][2] && v[0]->tex[t][2] == v[2]->tex[t][2]);
        for (int k = 0; k < 3; k++) {
            const double m0 = projTex[t] ? iw[0] : 1.0, m1 = projTex[t] ? iw[1] : 1.0, m2 = projTex[t] ? iw[2] : 1.0;
            double q = projTex[t] ? 1.0 : 1.0 / v[0]->tex[t][2];
            pt[t][k] = plane(v[0]->tex[t][k] * m0 * q, v[1]->tex[t][k] * m1 * q, v[2]->tex[t][k] * m2 * q);
        }
    }
    // minification or magnification per stage from the texel footprint of a pixel
    bool linear[16];
    for (int i = 0; i < g.numStages; i++) {
        const StageSetup& ss = B.draw.st[i];
        linear[i] = false;
        if (!ss.tex) continue;
        const int t = ss.texcoord;
        const double du = pt[t][0].a * ss.tex->width, dv = pt[t][1].a * ss.tex->height;
        const double eu = pt[t][0].b * ss.tex->width, ev = pt[t][1].b * ss.tex->height;
        double fp = std::fabs(du * ev - dv * eu);
        if (projTex[t]) {
            const double cx = (px[0] + px[1] + px[2]) / 3, cy = (py[0] + py[1] + py[2]) / 3;
            const double w = pw.a * cx + pw.b * cy + pw.c;
            const double q = pt[t][2].a * cx + pt[t][2].b * cy + pt[t][2].c;
            (void)w;
            fp = q != 0.0 ? fp / (q * q) : fp;
        }
        linear[i] = fp > 1.0 ? ss.minLinear : ss.magLinear;
    }

    const bool fog = g.fogType != GX_FOG_NONE;
    // with no alpha compare the TEV cannot drop a pixel, so testing depth first changes nothing
    const bool earlyZ = g.zCompare && (B.draw.zTexOp != GX_ZT_DISABLE ? B.draw.zBeforeTex != 0
                                                                       : g.alphaComp0 == GX_ALWAYS && g.alphaComp1 == GX_ALWAYS);
    const int nch = g.numChans;
    const int nst = g.numStages;
    s16 R[R_N * 4];
    for (int k = 0; k < 4; k++) {
        R[R_TEX * 4 + k] = 0;
        R[R_ONE * 4 + k] = 255;
        R[R_HALF * 4 + k] = 128;
        R[R_ZERO * 4 + k] = 0;
    }
    // texture coordinates per stage: affine ones stepped in 16.16 texels, projective ones per pixel
    struct TexStep {
        bool on, proj;
        double sw, sh;  // texture size
        u8 coord;
    } ts[16];
    for (int i = 0; i < nst; i++) {
        const StageSetup& ss = B.draw.st[i];
        ts[i].on = ss.tex != nullptr;
        if (!ts[i].on) continue;
        ts[i].coord = ss.texcoord;
        ts[i].proj = projTex[ss.texcoord];
        ts[i].sw = ss.tex->width * 65536.0;
        ts[i].sh = ss.tex->height * 65536.0;
    }
    bool anyProj = false;
    int affine[16], nAffine = 0;
    for (int i = 0; i < nst; i++) {
        anyProj = anyProj || (ts[i].on && ts[i].proj);
        if (ts[i].on && !ts[i].proj) affine[nAffine++] = i;
    }
    // a stage sampling the texture an earlier stage samples, at the same coordinates and in the
    // same way, takes that stage's texel instead of sampling again
    int sameAs[16];
    for (int j = 0; j < nAffine; j++) {
        const int i = affine[j];
        const StageSetup& a = B.draw.st[i];
        sameAs[j] = -1;
        for (int k = 0; k < j && sameAs[j] < 0; k++) {
            const StageSetup& b = B.draw.st[affine[k]];
            if (a.tex == b.tex && a.texcoord == b.texcoord && a.wrapS == b.wrapS && a.wrapT == b.wrapT &&
                linear[i] == linear[affine[k]])
                sameAs[j] = k;
        }
    }
    // the common case runs two pixels at a time
    const bool shortcuts = g_pairsOn;
    const bool pairs = shortcuts && B.vecOk && !fog && !anyProj && (B.pe.plain || B.pe.alphaBlend || B.pe.blendUniform);

    // steps along x, the same for every row; colour steps are bounded so sums cannot overflow
    const s64 dz = roundFx(pz.a * 65536.0);
    s32 dcol[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int ch = 0; ch < nch; ch++)
        for (int k = 0; k < 4; k++) dcol[ch][k] = clampFx(roundFx(pc[ch][k].a * 65536.0), 1 << 24);
    __m128i dcolv[2];
    for (int ch = 0; ch < 2; ch++) dcolv[ch] = _mm_loadu_si128((const __m128i*)dcol[ch]);
    s64 dufx[16], dvfx[16];
    for (int j = 0; j < nAffine; j++) {
        const int i = affine[j];
        const int t = ts[i].coord;
        dufx[i] = floorFx(pt[t][0].a * ts[i].sw + 0.5);
        dvfx[i] = floorFx(pt[t][1].a * ts[i].sh + 0.5);
    }
    // planes level in x and y give every row the same start value: 0 * x + 0 * y + c is c
    const bool zFlat = pz.a == 0.0 && pz.b == 0.0;
    const s64 zRow = roundFx(pz.c * 65536.0);
    bool chFlat[2] = {false, false};
    __m128i chRow[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    for (int ch = 0; ch < nch && ch < 2; ch++) {
        chFlat[ch] = true;
        s32 c4[4];
        for (int k = 0; k < 4; k++) {
            chFlat[ch] = chFlat[ch] && pc[ch][k].a == 0.0 && pc[ch][k].b == 0.0;
            c4[k] = clampFx(roundFx(pc[ch][k].c * 65536.0), 1 << 28);
        }
        if (chFlat[ch]) chRow[ch] = _mm_loadu_si128((const __m128i*)c4);
    }
    Planes4 pc4[2];
    for (int ch = 0; ch < nch && ch < 2; ch++)
        for (int k = 0; k < 4; k++) {
            pc4[ch].a[k] = pc[ch][k].a;
            pc4[ch].b[k] = pc[ch][k].b;
            pc4[ch].c[k] = pc[ch][k].c;
        }
    // one textured stage at most: a span routine made for the batch's settings
    SpanFn span = nullptr, spanInside = nullptr;
    PairSpan ps;
    if (pairs && nAffine <= 1 && nch <= 2) {
        const bool sprite = nch == 1 && nst == 1 && nAffine == 1 && B.pair[0].kind == kPairSprite && !B.vec[0].acmp;
        const int blend = B.pe.alphaBlend ? 1 : (B.pe.blendUniform ? 2 : 0);
        // without a depth write, testing depth before the alpha test changes nothing: both must pass
        const bool ez = earlyZ || (g.zCompare && !B.pe.zWrite);
        if (sprite) {
            span = pickSpanSprite<1>(ez, blend);
            if (linear[0]) spanInside = pickSpanSprite<2>(ez, blend);
        } else {
            span = pickSpan(nch, nAffine == 1 ? 1 : 0, ez, blend);
            if (nAffine == 1 && linear[affine[0]]) spanInside = pickSpan(nch, 2, ez, blend);
        }
        ps.dz = dz;
        ps.dz2 = 2 * dz;
        for (int ch = 0; ch < 2; ch++) {
            ps.dcolv[ch] = dcolv[ch];
            ps.dcolv2[ch] = _mm_add_epi32(dcolv[ch], dcolv[ch]);
        }
        ps.ss = nullptr;
        ps.du = ps.dv = 0;
        ps.linear = false;
        if (nAffine == 1) {
            ps.ss = &B.draw.st[affine[0]];
            ps.du = dufx[affine[0]];
            ps.dv = dvfx[affine[0]];
            ps.linear = linear[affine[0]];
        }
    }

    // a chain batch draws its rows eight pixels at a time where every tap lies inside the textures
    bool chainTri = pairs && B.chain.ok;
    ChainRow cr;
    cr.nSamples = 0;
    for (int j = 0; j < nAffine && chainTri; j++) {
        const int i = affine[j];
        if (sameAs[j] >= 0) {
            cr.sample[i] = cr.sample[affine[sameAs[j]]];
        } else {
            const int n = cr.nSamples++;
            cr.sample[i] = (s8)n;
            cr.ss[n] = &B.draw.st[i];
            cr.du[n] = dufx[i];
            cr.dv[n] = dvfx[i];
            cr.linear[n] = linear[i];
            cr.chans[n] = 0;
        }
        const ChainStage& cs = B.chain.st[i];
        for (int k = 0; k < 4; k++)
            if (cs.src[k] == CH_TEX)
                for (int c = 0; c < 3; c++) cr.chans[cr.sample[i]] |= (u8)(1 << cs.tch[k][c]);
    }


    // a programme fed by intensity texels alone, drawn by its bytes
    ByteRows br;
    bool byteRows = g_byteRowsOn && B.vecOk && !chainTri && nch == 0 && !B.draw.special && !fog && !anyProj &&
                    nAffine > 0 && (B.pe.plain || B.pe.alphaBlend) && (!g.zCompare || g.zFunc == GX_ALWAYS) &&
                    !B.pe.zWrite;
    if (byteRows) {
        br.n = 0;
        std::memset(br.sample, -1, sizeof br.sample);
        std::memset(br.seen, 0, sizeof br.seen);
        for (int j = 0; j < nAffine && byteRows; j++) {
            const int i = affine[j];
            if (sameAs[j] >= 0) {
                br.sample[i] = br.sample[affine[sameAs[j]]];
                continue;
            }
            byteRows = br.n < 4 && !linear[i] && greyFormat(B.draw.st[i].tex->format);
            if (!byteRows) break;
            br.sample[i] = (s8)br.n;
            br.ss[br.n] = &B.draw.st[i];
            br.du[br.n] = dufx[i];
            br.dv[br.n] = dvfx[i];
            br.n++;
        }
    }

    // special batches (depth texture, indirect stages) without colour channels: texels per pixel
    // as the general path finds them, the TEV two pixels at a time
    const bool rowsSpecial = g_specialRowsOn && B.draw.special && B.vecOk && !pairs && nch == 0;
    bool tevConst = true;  // no stage reads anything that changes per pixel
    u32 constC = 0;
    bool memo[16] = {};
    u32 fogZ = 0xFFFFFFFFu;  // the last depth the fog was found for, and its amount
    s32 fogF = 0;
    if (rowsSpecial) {
        for (int i = 0; i < nst; i++)
            for (int j = 0; j < 4; j++) tevConst = tevConst && !B.vec[i].dyn[j];
        if (tevConst) {
            const __m128i rv[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
            const u32 none[16] = {};
            constC = runTevVec(B, rv, none);
        }
        for (int i = 0; i < nst; i++) {
            const StageSetup& ss = B.draw.st[i];
            memo[i] = ts[i].on && ss.ind >= 0 && ss.indWrapS >= GX_ITW_0 && ss.indWrapT >= GX_ITW_0;
            if (memo[i]) std::memset(t_rows.memoOk[i], 0, sizeof t_rows.memoOk[i]);
        }
    }
    // a chain programme runs over the row's texels eight pixels at a time (nothing is tested, so
    // every pixel is drawn), each stage reading its own texels
    const bool rowsChain = rowsSpecial && B.chain.ok;
    // a constant colour fogged by the depth texture's depths, nothing tested after the depth and no
    // depth written (the focus map's shape)
    const bool rowsFogConst = rowsSpecial && !rowsChain && tevConst && fog && B.draw.zTexOp != GX_ZT_DISABLE &&
                              fogRowFits(g) && (B.pe.alphaAlways || alphaPass(g, constC >> 24)) &&
                              (earlyZ || !g.zCompare) && !B.pe.zWrite && g.blendMode != GX_BM_BLEND &&
                              g.blendMode != GX_BM_SUBTRACT;
    ChainLanes rowLanes;
    u8 rowChans[16] = {};
    static constexpr s8 kOwnTexels[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (rowsChain) {
        chainLanes(B, rowLanes);
        for (int i = 0; i < nst; i++)
            for (int j = 0; j < 4; j++)
                if (B.chain.st[i].src[j] == CH_TEX)
                    for (int c = 0; c < 3; c++) rowChans[i] |= (u8)(1 << B.chain.st[i].tch[j][c]);
    }

    // the rows (triRows), each drawn by the first of the ways below that applies
    triRows(te, band, [&](s32 y, s64 xs, s64 xe) __attribute__((always_inline)) {
        const double fy = y + 0.5, fx = xs + 0.5;
        s64 z = zFlat ? zRow : roundFx((pz.a * fx + pz.b * fy + pz.c) * 65536.0);
        if (byteRows) {
            s64 bu[4], bv[4];
            for (int j = 0; j < nAffine; j++) {
                const int i = affine[j];
                if (sameAs[j] >= 0) continue;
                const int t = ts[i].coord;
                bu[br.sample[i]] = floorFx((pt[t][0].a * fx + pt[t][0].b * fy + pt[t][0].c) * ts[i].sw);
                bv[br.sample[i]] = floorFx((pt[t][1].a * fx + pt[t][1].b * fy + pt[t][1].c) * ts[i].sh);
            }
            byteRow(B, br, xe - xs + 1, (u32)y * EFB_W + (u32)xs, bu, bv);
            return;
        }
        if (span && !chainTri) {
            // only what the span routine reads
            __m128i cv[2] = {chRow[0], chRow[1]};
            for (int ch = 0; ch < nch; ch++)
                if (!chFlat[ch]) cv[ch] = planeRow4(pc4[ch], fx, fy);
            s64 u = 0, vv = 0;
            int ti = 0;
            if (nAffine == 1) {
                ti = affine[0];
                const int t = ts[ti].coord;
                u = floorFx((pt[t][0].a * fx + pt[t][0].b * fy + pt[t][0].c) * ts[ti].sw);
                vv = floorFx((pt[t][1].a * fx + pt[t][1].b * fy + pt[t][1].c) * ts[ti].sh);
            }
            // ps.dz is dz here: the span routines are picked only where ps is set
            texSpanRow(B, ps, ti, span, spanInside, dcol, y, xs, xe, z, cv, u, vv);
            return;
        }
        s32 col[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        for (int ch = 0; ch < nch; ch++)
            for (int k = 0; k < 4; k++)
                col[ch][k] = clampFx(roundFx((pc[ch][k].a * fx + pc[ch][k].b * fy + pc[ch][k].c) * 65536.0), 1 << 28);
        __m128i colv[2];
        for (int ch = 0; ch < 2; ch++) colv[ch] = _mm_loadu_si128((const __m128i*)col[ch]);
        double w = pw.a * fx + pw.b * fy + pw.c;
        double tc[8][3];
        s64 ufx[16], vfx[16];
        for (int t = 0; t < 8; t++)
            if (B.draw.texUsed[t])
                for (int k = 0; k < 3; k++) tc[t][k] = pt[t][k].a * fx + pt[t][k].b * fy + pt[t][k].c;
        for (int j = 0; j < nAffine; j++) {
            const int i = affine[j];
            const int t = ts[i].coord;
            ufx[i] = floorFx(tc[t][0] * ts[i].sw);
            vfx[i] = floorFx(tc[t][1] * ts[i].sh);
        }
        s16 ras[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        u32 tex[16];
        u32 idx = (u32)y * EFB_W + (u32)xs;
        if (rowsSpecial) {
            SpecialRowBuf& rb = t_rows;
            const s64 n = xe - xs + 1;
            // depths and which pixels are drawn (a test that always passes reads no depth)
            const bool testZ = earlyZ && g.zFunc != GX_ALWAYS;
            for (s64 k = 0; k < n; k++) {
                const s64 zr = (z + 32768) >> 16;
                const u32 zi = (u32)(zr < 0 ? 0 : (zr > 16777215 ? 16777215 : zr));
                const bool live = !testZ || depthPass(g.zFunc, zi, gxwk.efbZ[idx + k]);
                rb.live[k] = live;
                rb.z[k] = zi;
                if (live && fog && B.draw.zTexOp == GX_ZT_DISABLE) rb.ez[k] = (f32)(w != 0.0 ? 1.0 / w : 0.0);
                z += dz;
                if (fog) w += pw.a;
            }
            // a coordinate whose q is 0 or 1 along the whole row divides by nothing
            auto qFlat = [&](int t) { return pt[t][2].a == 0.0 && (tc[t][2] == 0.0 || tc[t][2] == 1.0); };
            if (B.draw.anyTex) {
                // the coordinates by the same sums, one row at a time
                for (int t = 0; t < 8; t++)
                    if (B.draw.texUsed[t])
                        for (int c = 0; c < 3; c++) {
                            double* o = rb.tc[t][c];
                            double cv = tc[t][c];
                            const double a = pt[t][c].a;
                            if (a == 0.0) {
                                // level along the row: from the second pixel on every sum is cv + a
                                o[0] = cv;
                                std::fill(o + 1, o + n, cv + a);
                                continue;
                            }
                            for (s64 k = 0; k < n; k++) {
                                o[k] = cv;
                                cv += a;
                            }
                        }
                for (int i = 0; i < nst; i++) {
                    if (!ts[i].on) continue;
                    const StageSetup& ss = B.draw.st[i];
                    const int t = ts[i].coord;
                    const double *S = rb.tc[t][0], *T = rb.tc[t][1], *Q = rb.tc[t][2];
                    u32* out = rb.tex[i];
                    if (ss.ind >= 0) {
                        // the indirect texels first, a row at a time
                        const IndSetup& is = B.draw.ind[ss.ind];
                        const int ic = is.ss.texcoord;
                        if (qFlat(ic)) {
                            const double *IS = rb.tc[ic][0], *IT = rb.tc[ic][1];
                            const double a = is.scaleS * is.ss.tex->width, b = is.scaleT * is.ss.tex->height;
                            auto one = [&](s64 k, bool second) {
                                const double c[3] = {IS[k], IT[k], rb.tc[ic][2][k]};
                                s64 u, v;
                                indCoord(is, c, u, v);
                                return second ? v : u;
                            };
                            floorRow(IS, a, 65536.0, n, rb.u, [&](s64 k) { return one(k, false); });
                            floorRow(IT, b, 65536.0, n, rb.v, [&](s64 k) { return one(k, true); });
                        } else {
                            for (s64 k = 0; k < n; k++) {
                                const double c[3] = {rb.tc[ic][0][k], rb.tc[ic][1][k], rb.tc[ic][2][k]};
                                indCoord(is, c, rb.u[k], rb.v[k]);
                            }
                        }
                        sampleRow(is.ss, is.ss.magLinear, rb.u, rb.v, n, rb.ind);
                        u32 lastIt = 0, lastTexel = 0;
                        bool haveLast = false;
                        for (s64 k = 0; k < n; k++) {
                            if (!rb.live[k]) continue;
                            const u32 it = rb.ind[k];
                            if (memo[i] && haveLast && it == lastIt) {
                                out[k] = lastTexel;  // the neighbour's indirect texel, so its texel
                                continue;
                            }
                            double s = S[k], tt = T[k];
                            const double q = Q[k];
                            if (q != 0.0 && q != 1.0) { s /= q; tt /= q; }  // dividing by 1 changes nothing
                            const u32 slot = memoSlot(it);
                            u32 texel;
                            if (memo[i] && rb.memoOk[i][slot] && rb.memoKey[i][slot] == it) {
                                texel = rb.memoVal[i][slot];
                            } else {
                                indOffset(ss, it, s, tt);
                                texel = sample(ss, floorFx(s * 65536.0), floorFx(tt * 65536.0), linear[i]);
                                if (memo[i]) {
                                    rb.memoOk[i][slot] = 1;
                                    rb.memoKey[i][slot] = it;
                                    rb.memoVal[i][slot] = texel;
                                }
                            }
                            lastIt = it;
                            lastTexel = texel;
                            haveLast = true;
                            out[k] = texel;
                        }
                        continue;
                    }
                    // texel coordinates first, then the fetches
                    const double sw = ts[i].sw, sh = ts[i].sh;
                    if (qFlat(t)) {
                        floorRow(S, sw, 1.0, n, rb.u, [&](s64 k) { return floorFx(S[k] * sw); });
                        floorRow(T, sh, 1.0, n, rb.v, [&](s64 k) { return floorFx(T[k] * sh); });
                    } else {
                        for (s64 k = 0; k < n; k++) {
                            double s = S[k], tt = T[k];
                            const double q = Q[k];
                            if (q != 0.0 && q != 1.0) { s /= q; tt /= q; }
                            rb.u[k] = floorFx(s * sw);
                            rb.v[k] = floorFx(tt * sh);
                        }
                    }
                    sampleRow(ss, linear[i], rb.u, rb.v, n, out);
                }
                if (B.draw.zTexOp != GX_ZT_DISABLE && nst > 0 && ts[nst - 1].on)
                    for (s64 k = 0; k < n; k++)
                        if (rb.live[k]) rb.z[k] = depthTexel(B, rb.tex[nst - 1][k], rb.z[k]);
            }
            if (rowsChain) {
                __m128i smp[16][4];
                for (s64 o = 0; o < n; o += 8) {
                    // lanes past the row's end read texels of earlier rows and are not written
                    for (int i = 0; i < nst; i++)
                        for (int c = 0; c < 4; c++)
                            if (rowChans[i] >> c & 1) smp[i][c] = texChannel(rb.tex[i] + o, c);
                    u32* const d = gxwk.efbColor + idx + (u32)o;
                    if (B.chain.regs) chainEight<true>(B, rowLanes, smp, kOwnTexels, d, std::min<s64>(8, n - o));
                    else chainEight<false>(B, rowLanes, smp, kOwnTexels, d, std::min<s64>(8, n - o));
                }
                return;
            }
            const __m128i zero = _mm_setzero_si128();
            const __m128i rv[2] = {zero, zero};
            // fog by the depth texture's depths: every pixel's amount at once
            const bool fogByRow = fog && B.draw.zTexOp != GX_ZT_DISABLE && fogRowFits(g);
            if (fogByRow) {
                for (s64 k = n; k < ((n + 3) & ~3); k++) rb.z[k] = 0;
                fogRow(g, rb.z, n, rb.fog);
                if (rowsFogConst) {
                    fogConstRow(B, constC, rb.fog, rb.live, n, gxwk.efbColor + idx);
                    return;
                }
            }
            auto put = [&](s64 k, u32 c) {
                const u32 zi = rb.z[k];
                if (B.pe.plain) {
                    writePlain(B, idx + (u32)k, c, zi, earlyZ);
                    return;
                }
                if (B.pe.alphaBlend) {
                    writeAlphaBlend(B, idx + (u32)k, c, zi, earlyZ);
                    return;
                }
                const s16 out[4] = {(s16)(c & 255), (s16)((c >> 8) & 255), (s16)((c >> 16) & 255), (s16)(c >> 24)};
                s32 f = 0;
                if (fog) {
                    if (fogByRow) {
                        f = rb.fog[k];
                    } else if (B.draw.zTexOp != GX_ZT_DISABLE) {
                        if (zi != fogZ) {
                            fogZ = zi;
                            fogF = fogAmount(g, eyeDepth(g, zi), (f32)zi / 16777215.0f);
                        }
                        f = fogF;
                    } else {
                        f = fogAmount(g, rb.ez[k], (f32)zi / 16777215.0f);
                    }
                }
                writePixelFog(B, idx + (u32)k, out, zi, f, earlyZ);
            };
            for (s64 k = 0; k < n; k += 2) {
                const bool l0 = rb.live[k] != 0, l1 = k + 1 < n && rb.live[k + 1] != 0;
                if (!l0 && !l1) continue;
                if (tevConst) {
                    if (l0) put(k, constC);
                    if (l1) put(k + 1, constC);
                    continue;
                }
                // a dropped pixel's lane repeats the kept one's texels
                const s64 a = l0 ? k : k + 1, b = l1 ? k + 1 : k;
                __m128i texv[16];
                for (int i = 0; i < nst; i++)
                    if (ts[i].on)
                        texv[i] = _mm_unpacklo_epi8(
                            _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)rb.tex[i][a]), _mm_cvtsi32_si128((int)rb.tex[i][b])), zero);
                const u64 o = (u64)_mm_cvtsi128_si64(_mm_packus_epi16(runTevPair(B, rv, texv), zero));
                if (l0) put(k, (u32)o);
                if (l1) put(k + 1, (u32)(o >> 32));
            }
            return;
        }
        if (pairs) {
            // two pixels a step; the second of an odd tail is computed and dropped. A span whose
            // every bilinear tap lies inside its texture skips the wrapping.
            bool inside = true;
            for (int j = 0; j < nAffine && inside; j++) {
                const int i = affine[j];
                if (sameAs[j] >= 0 || !linear[i]) continue;
                const Decoded* tx = B.draw.st[i].tex;
                const s64 last = xe - xs;
                inside = tapInside(ufx[i], tx->width) && tapInside(ufx[i] + last * dufx[i], tx->width) &&
                         tapInside(vfx[i], tx->height) && tapInside(vfx[i] + last * dvfx[i], tx->height);
            }
            if (chainTri) {
                bool fits = true;
                for (int j = 0; j < nAffine && fits; j++) {
                    const int i = affine[j];
                    if (sameAs[j] >= 0) continue;
                    fits = chainFits(ufx[i], dufx[i], xe - xs) && chainFits(vfx[i], dvfx[i], xe - xs);
                    cr.u[cr.sample[i]] = ufx[i];
                    cr.v[cr.sample[i]] = vfx[i];
                }
                if (fits) {
                    chainRow(B, cr, xs, xe, idx);
                    return;
                }
            }
            const __m128i half = _mm_set1_epi32(32768), zero = _mm_setzero_si128();
            for (s64 x = xs; x <= xe; x += 2, idx += 2) {
                const bool two = x < xe;
                const s64 zr0 = (z + 32768) >> 16, zr1 = (z + dz + 32768) >> 16;
                const u32 z0 = (u32)(zr0 < 0 ? 0 : (zr0 > 16777215 ? 16777215 : zr0));
                const u32 z1 = (u32)(zr1 < 0 ? 0 : (zr1 > 16777215 ? 16777215 : zr1));
                const bool p0 = !earlyZ || depthPass(g.zFunc, z0, gxwk.efbZ[idx]);
                const bool p1 = two && (!earlyZ || depthPass(g.zFunc, z1, gxwk.efbZ[idx + 1]));
                if (p0 || p1) {
                    __m128i rv[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
                    for (int ch = 0; ch < nch; ch++) {
                        const __m128i a0 = _mm_srai_epi32(_mm_add_epi32(colv[ch], half), 16);
                        const __m128i a1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(colv[ch], dcolv[ch]), half), 16);
                        rv[ch] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a0, a1), _mm_setzero_si128()), _mm_set1_epi16(255));
                    }
                    __m128i texv[16];
                    for (int j = 0; j < nAffine; j++) {
                        const int i = affine[j];
                        if (sameAs[j] >= 0) {
                            texv[i] = texv[affine[sameAs[j]]];
                        } else if (inside && linear[i]) {
                            // the dropped pixel of an odd tail may lie past the texture: sample the kept one twice
                            texv[i] = samplePairInside(B.draw.st[i], ufx[i], vfx[i], two ? ufx[i] + dufx[i] : ufx[i],
                                                       two ? vfx[i] + dvfx[i] : vfx[i]);
                        } else {
                            texv[i] = samplePair(B.draw.st[i], ufx[i], vfx[i], ufx[i] + dufx[i], vfx[i] + dvfx[i], linear[i]);
                        }
                    }
                    __m128i c = runTevPair(B, rv, texv);
                    bool q0 = p0, q1 = p1;
                    if (!B.pe.alphaAlways) {
                        q0 = q0 && alphaPass(g, (u32)_mm_extract_epi16(c, 3));
                        q1 = q1 && alphaPass(g, (u32)_mm_extract_epi16(c, 7));
                    }
                    if (!earlyZ && g.zCompare) {
                        q0 = q0 && depthPass(g.zFunc, z0, gxwk.efbZ[idx]);
                        q1 = q1 && depthPass(g.zFunc, z1, gxwk.efbZ[idx + 1]);
                    }
                    if (q0 || q1) {
                        const u32 d0 = gxwk.efbColor[idx], d1 = two ? gxwk.efbColor[idx + 1] : 0;
                        const u64 d = (u64)d1 << 32 | d0;
                        if (B.pe.alphaBlend) {
                            // (c * sf + d * (256 - sf) + 128) >> 8 per channel stays below 65536
                            const __m128i dv = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)d), zero);
                            __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
                            a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
                            const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
                            c = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(dv, ia)),
                                                             _mm_set1_epi16(128)), 8);
                        } else if (B.pe.blendUniform) {
                            c = blendUniformPair(B, c, d);
                        }
                        const u64 o = (u64)_mm_cvtsi128_si64(_mm_packus_epi16(c, zero));
                        const u32 m = B.pe.mask, om = B.pe.omask, cb = B.pe.cbits;
                        if (q0) gxwk.efbColor[idx] = (d0 & ~m) | ((u32)o & om) | cb;
                        if (q1) gxwk.efbColor[idx + 1] = (d1 & ~m) | ((u32)(o >> 32) & om) | cb;
                        if (B.pe.zWrite) {
                            if (q0) gxwk.efbZ[idx] = z0;
                            if (q1) gxwk.efbZ[idx + 1] = z1;
                        }
                    }
                }
                z += 2 * dz;
                colv[0] = _mm_add_epi32(colv[0], _mm_add_epi32(dcolv[0], dcolv[0]));
                colv[1] = _mm_add_epi32(colv[1], _mm_add_epi32(dcolv[1], dcolv[1]));
                for (int j = 0; j < nAffine; j++) {
                    const int i = affine[j];
                    ufx[i] += 2 * dufx[i];
                    vfx[i] += 2 * dvfx[i];
                }
            }
            return;
        }
        for (s64 x = xs; x <= xe; x++, idx++) {
            const s64 zr = (z + 32768) >> 16;
            u32 zi = (u32)(zr < 0 ? 0 : (zr > 16777215 ? 16777215 : zr));
            if (!earlyZ || depthPass(g.zFunc, zi, gxwk.efbZ[idx])) {
                if (!B.vecOk)
                    for (int ch = 0; ch < nch; ch++)
                        for (int k = 0; k < 4; k++) {
                            const s32 c = (col[ch][k] + 32768) >> 16;
                            ras[ch][k] = (s16)(c < 0 ? 0 : (c > 255 ? 255 : c));
                        }
                if (B.draw.anyTex) {
                    for (int i = 0; i < nst; i++) {
                        if (!ts[i].on) continue;
                        const StageSetup& ss = B.draw.st[i];
                        if (!ts[i].proj) {
                            tex[i] = sample(ss, ufx[i], vfx[i], linear[i]);
                        } else {
                            const int t = ts[i].coord;
                            double s = tc[t][0], tt = tc[t][1];
                            const double q = tc[t][2];
                            if (q != 0.0 && q != 1.0) { s /= q; tt /= q; }  // dividing by 1 changes nothing
                            if (ss.ind >= 0) {
                                indirect(B, ss, tc, s, tt);
                                tex[i] = sample(ss, floorFx(s * 65536.0), floorFx(tt * 65536.0), linear[i]);
                            } else {
                                tex[i] = sample(ss, floorFx(s * ts[i].sw), floorFx(tt * ts[i].sh), linear[i]);
                            }
                        }
                    }
                    if (B.draw.zTexOp != GX_ZT_DISABLE && nst > 0 && ts[nst - 1].on) zi = depthTexel(B, tex[nst - 1], zi);
                }
                s16 out[4];
                if (B.vecOk) {
                    __m128i rv[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
                    for (int ch = 0; ch < nch; ch++) {
                        const __m128i v = _mm_srai_epi32(_mm_add_epi32(colv[ch], _mm_set1_epi32(32768)), 16);
                        rv[ch] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128()), _mm_set1_epi16(255));
                    }
                    const u32 c = runTevVec(B, rv, tex);
                    if (B.pe.plain && shortcuts) {
                        writePlain(B, idx, c, zi, earlyZ);
                        goto stepped;
                    }
                    if (B.pe.alphaBlend && shortcuts) {
                        writeAlphaBlend(B, idx, c, zi, earlyZ);
                        goto stepped;
                    }
                    out[0] = (s16)(c & 255); out[1] = (s16)((c >> 8) & 255);
                    out[2] = (s16)((c >> 16) & 255); out[3] = (s16)(c >> 24);
                } else {
                    runTev(B, ras, tex, R, out);
                }
                f32 ez = fog ? (f32)(w != 0.0 ? 1.0 / w : 0.0) : 0.0f;
                if (fog && B.draw.zTexOp != GX_ZT_DISABLE) ez = eyeDepth(g, zi);
                writePixel(B, idx, out, zi, ez, earlyZ);
            }
        stepped:
            z += dz;
            if (B.vecOk) {
                colv[0] = _mm_add_epi32(colv[0], dcolv[0]);
                colv[1] = _mm_add_epi32(colv[1], dcolv[1]);
            } else {
                for (int ch = 0; ch < nch; ch++)
                    for (int k = 0; k < 4; k++) col[ch][k] = (s32)((u32)col[ch][k] + (u32)dcol[ch][k]);
            }
            if (fog) w += pw.a;
            for (int j = 0; j < nAffine; j++) {
                const int i = affine[j];
                ufx[i] += dufx[i];
                vfx[i] += dvfx[i];
            }
            if (anyProj)
                for (int t = 0; t < 8; t++)
                    if (B.draw.texUsed[t])
                        for (int k = 0; k < 3; k++) tc[t][k] += pt[t][k].a;
        }
    });
    // the spans' queued pairs are written before the next triangle draws
    if (span && t_pairs.n) t_pairs.flush(B, t_pairs);
}

// ---- worker threads ----
//
// With more than one thread the command side only queues triangles, each with a copy of its
// batch, into a ring of chunks. The EFB's rows are split into a fixed set of bands (interleaved
// strips); a thread claims a band, draws that band's share of every published chunk in order and
// lets it go. One thread at a time per band keeps each pixel's triangles in submission order, and
// any thread may take any band, so a worker the host leaves waiting holds nobody up; the command
// side takes bands too while it waits. Reading or changing the EFB from the command side, and
// dropping decoded textures, first waits for the queue to drain. A whole-EFB job (a copy, a clear)
// is queued like triangles; the bands wait at it for one another, so the command side need not.

enum {
    kChunkTris = 512,
    kChunkBatches = 16,
    kChunks = 16,
    kStripShift = kRasterStripShift,  // strips of 16 rows
    kBands = 32,      // dealt out in turn to the bands
    kMaxThreads = 8,
    kJobParts = 32,   // a whole-EFB job's share, finer than the bands so the threads end together
    kChunkPrims = 64,
    kChunkPrimVerts = 2048,  // a chunk with this many vertices of queued primitives is handed over
    kBatchSlots = 256,       // a frame of the match makes about 130 batches
};

const u32 kAllBands = ~0u >> (32 - kBands);  // a bit for every band
const u8 kPrimItem = 0xFF;  // batchOf of an item that is a queued primitive, vtxAt its index

// A primitive queued with its vertices as given (see rasterPrimOpen): made into triangles by the
// first thread that comes to it, then drawn by every band.
struct Prim {
    XfState xf;
    u32 at, n, keep;  // its vertices in the chunk's store: from byte `at`, n of `keep` bytes
    // or, given indexed (nv > 0), nv vertices from `at` and the n indices that take them from idxAt
    u32 nv, idxAt;
    u8 batch;
    std::atomic<u32> done{0};
    HostVec<u8> tri;   // its triangles: three cut vertices each, and room to read the last whole
    HostVec<u32> bands;  // each one's bands (bandMask)
    u32 nTri, used;
};

struct Chunk {
    const Batch* batch[kChunkBatches];  // in the pool's batch slots
    u32 nBatch, nTri;
    u32 bands;  // a bit for each band with something to draw
    // a whole-EFB job every thread runs its share of, instead of triangles; atomic as an idle thread
    // may look at a slot's job while the command side refills the slot (it then looks again)
    std::atomic<RowJob> job;
    // or a job every band runs on its own rows as it comes to it, no band waiting for another
    std::atomic<BandRowJob> bandJob;
    // a band job that reads the rows next to a band's own (a filtered display copy), or one behind
    // it: a band starts it once the bands either side have finished everything queued before it
    std::atomic<bool> nearRows;
    alignas(16) u8 jobArg[kRowJobArg];  // what it reads of the command side's state, copied when queued
    mutable std::atomic<u32> partNext, partDone;  // the job's parts handed out and finished
    std::atomic<u32> arrived;  // a bit for each band that has drawn everything before the job
    u8 batchOf[kChunkTris];
    u32 triBands[kChunkTris];  // the bands each triangle may touch (bandMask)
    // each triangle's three vertices one after another from vtxAt, each cut to the leading bytes
    // its batch reads (vtxBytes); the room after the last lets a cut vertex be read as a whole
    u32 vtxAt[kChunkTris];
    u32 vtxBytes[kChunkBatches];
    u32 lastSerial;  // the serial of the submitted batch its last batch is
    u32 vtxUsed;
    alignas(64) u8 vtx[(kChunkTris * 3 + 1) * sizeof(OutVtx)];
    Prim prim[kChunkPrims];
    u32 nPrim, primVerts;
    HostVec<u8> inv;  // the queued primitives' vertices
    u32 invUsed;
    std::atomic<u32> primNext;  // the next primitive to be made into triangles
};

// A bit for each band with a row in y0..y1 (inclusive). Worked out once, where the triangle is
// queued or assembled: every band tests its bit instead of walking the strips again.
inline u32 bandMask(s32 y0, s32 y1) {
    static_assert(kBands <= 32 && (kBands & (kBands - 1)) == 0);
    const s32 s0 = y0 >> kStripShift, s1 = y1 >> kStripShift;
    if (s1 - s0 + 1 >= kBands) return kAllBands;
    u32 m = 0;
    for (s32 s = s0; s <= s1; s++) m |= 1u << (s & (kBands - 1));
    return m;
}

// The rows a triangle may touch, a little wide (the rasteriser finds the exact ones); false when it
// lies wholly above or below the EFB.
inline bool triRows(const OutVtx& a, const OutVtx& b, const OutVtx& c, s32& y0, s32& y1) {
    const f32 lo = std::min({a.sy, b.sy, c.sy}), hi = std::max({a.sy, b.sy, c.sy});
    y0 = 0, y1 = EFB_H - 1;
    if (lo >= -4.0f && hi <= (f32)EFB_H + 4.0f) {
        y0 = std::max((s32)std::floor(lo) - 1, 0);
        y1 = std::min((s32)std::ceil(hi) + 1, EFB_H - 1);
    } else if (lo > (f32)EFB_H + 4.0f || hi < -4.0f) {
        return false;
    }
    return true;
}

// The bands whose rows the triangle routines may draw: their bounds before the scissor, worked out as
// triEdges does. None when its box holds no pixel's centre (a triangle smaller than a pixel, or off
// the EFB; most of a distant model's): it draws nothing and is not queued. A vertex not finite or far
// out (which triEdges turns away) is left to the wider rows of triRows.
inline u32 drawnBands(const OutVtx& a, const OutVtx& b, const OutVtx& c, s32 wideY0, s32 wideY1) {
    const OutVtx* const v[3] = {&a, &b, &c};
    s64 X[3], Y[3];
    s32 x0, x1, y0, y1;
    if (!triBox(v, X, Y, x0, x1, y0, y1)) return bandMask(wideY0, wideY1);
    if (x0 >= x1 || y0 >= y1) return 0;
    return bandMask(y0, y1 - 1);
}

// Three vertices cut to their leading k bytes (a multiple of 16), one after another.
inline void putCut(u8* at, u32 k, const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    // whole 16-byte pieces (a vertex is 160 bytes): a few moves instead of a call per vertex
    const OutVtx* const src[3] = {&a, &b, &c};
    for (int v = 0; v < 3; v++)
        for (u32 o = 0; o < k; o += 16)
            _mm_storeu_si128((__m128i*)(at + v * k + o), _mm_loadu_si128((const __m128i*)((const u8*)src[v] + o)));
}

struct PrimOut {
    Prim* pr;
    u32 k;  // the bytes kept of a vertex
};

void primTriangle(void* ctx, const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    const PrimOut& o = *(const PrimOut*)ctx;
    Prim& pr = *o.pr;
    s32 y0, y1;
    if (!triRows(a, b, c, y0, y1)) return;
    const u32 m = drawnBands(a, b, c, y0, y1);
    if (!m) return;
    const size_t need = pr.used + 3 * o.k + sizeof(OutVtx);
    if (pr.tri.size() < need) pr.tri.resize(std::max(need, 2 * pr.tri.size()));
    putCut(pr.tri.data() + pr.used, o.k, a, b, c);
    pr.used += 3 * o.k;
    pr.bands.push_back(m);
    pr.nTri++;
}

// Makes the chunk's queued primitives into triangles, each taken by whoever comes first.
void makePrims(Chunk& c) {
    for (u32 k; (k = c.primNext.fetch_add(1)) < c.nPrim;) {
        Prim& pr = c.prim[k];
        pr.nTri = 0;
        pr.used = 0;
        pr.bands.clear();
        PrimOut o = {&pr, c.vtxBytes[pr.batch]};
        if (pr.nv)
            xfAssembleIndexed(pr.xf, c.inv.data() + pr.at, pr.keep, pr.nv, (const u16*)(c.inv.data() + pr.idxAt), pr.n,
                              primTriangle, &o);
        else
            xfAssemble(pr.xf, c.inv.data() + pr.at, pr.keep, pr.n, primTriangle, &o);
        pr.done.store(1, std::memory_order_release);
        pr.done.notify_all();
    }
}

void runChunk(Chunk& c, const Band& band) {
    if (const BandRowJob job = c.bandJob.load(std::memory_order_relaxed)) {
        job(c.jobArg, band.shift, band.n, band.w);
        return;
    }
    if (const RowJob job = c.job.load(std::memory_order_relaxed)) {
        // whoever comes takes the next part; a band is past the job once every part is finished
        for (u32 k; (k = c.partNext.fetch_add(1)) < (u32)kJobParts;) {
            job(c.jobArg, (int)k, kJobParts);
            if (c.partDone.fetch_add(1) + 1 == (u32)kJobParts) c.partDone.notify_all();
        }
        // a short spin, then sleep until the last part is finished
        for (int spins = 0; spins < 1024 && c.partDone.load() < (u32)kJobParts; spins++) _mm_pause();
        for (u32 d; (d = c.partDone.load()) < (u32)kJobParts;) c.partDone.wait(d);
        return;
    }
    if (c.nPrim) makePrims(c);
    const u32 bit = band.n == 1 ? kAllBands : 1u << band.w;
    // the routine of the last batch drawn: picked once per batch rather than once per triangle
    u32 fnBatch = ~0u;
    FastTriFn fn = nullptr;
    for (u32 i = 0; i < c.nTri; i++) {
        if (c.batchOf[i] == kPrimItem) {
            Prim& pr = c.prim[c.vtxAt[i]];
            // made by another thread: a short spin, then sleep until it is
            for (int spins = 0; spins < 1024 && !pr.done.load(std::memory_order_acquire); spins++) _mm_pause();
            while (!pr.done.load(std::memory_order_acquire)) pr.done.wait(0);
            const Batch& B = *c.batch[pr.batch];
            const u32 k = c.vtxBytes[pr.batch];
            const u8* t = pr.tri.data();
            for (u32 j = 0; j < pr.nTri; j++, t += 3 * k) {
                if (!(pr.bands[j] & bit)) continue;
                if (fnBatch != pr.batch) fn = fastTriFor(B), fnBatch = pr.batch;
                fn(B, band, *(const OutVtx*)t, *(const OutVtx*)(t + k), *(const OutVtx*)(t + 2 * k));
            }
            continue;
        }
        if (!(c.triBands[i] & bit)) continue;
        const u8* t = c.vtx + c.vtxAt[i];
        const u32 k = c.vtxBytes[c.batchOf[i]];
        const Batch& B = *c.batch[c.batchOf[i]];
        if (fnBatch != c.batchOf[i]) fn = fastTriFor(B), fnBatch = c.batchOf[i];
        fn(B, band, *(const OutVtx*)t, *(const OutVtx*)(t + k), *(const OutVtx*)(t + 2 * k));
    }
}

struct Pool {
    int n = 1;
    std::vector<std::thread> threads;
    // in the host's memory (see HostAlloc), made when the pool starts
    struct RingFree {
        void operator()(Chunk* c) const {
            for (int i = 0; i < kChunks; i++) c[i].~Chunk();
            std::free(c);
        }
    };
    std::unique_ptr<Chunk[], RingFree> ring;
    // the batches made while the pool runs, each made in a slot of its own and queued by its place:
    // a slot is made again once every chunk that holds it is finished
    struct SlotsFree {
        void operator()(Batch* b) const { std::free(b); }
    };
    std::unique_ptr<Batch[], SlotsFree> slots;
    u32 slotUse[kBatchSlots] = {};  // the mark each slot's last chunk is finished at
    u32 slotNext = 0;
    // sequence numbers of chunks: published to the workers, and finished in each band
    alignas(64) std::atomic<u32> published{0};
    struct alignas(64) BandState {
        std::atomic<u32> done{0};
        std::atomic<bool> busy{false};  // a thread is drawing the band
    } band[kBands];
    std::atomic<bool> quit{false};
    // sleeping: workers waiting for a chunk, and the command side waiting for the workers
    std::mutex m;
    std::condition_variable workCv, doneCv;
    std::atomic<int> idleWorkers{0}, waitingMain{0};
    std::atomic<u32> mainWaitsFor{0};  // the chunk the sleeping command side waits to see finished
    // command side only
    u32 fill = 0;          // the chunk being filled (the next to publish)
    bool open = false;     // that chunk is claimed
    bool batchIn = false;  // the current batch is in it, as its last batch
};

Batch s_batchOne;              // made here on one thread
Batch* s_batch = &s_batchOne;  // the batch being submitted: s_batchOne or a pool's slot
int s_batchSlot = -1;          // its slot, or -1
u32 s_batchSerial;  // counts the batches made; unchanged while s_batch is reused
u32 s_vtxBytes = sizeof(OutVtx);  // the leading bytes of a vertex the batch's triangles read
Pool* s_pool;       // null: one thread, drawing at once
// The bytes of the game's memory that queued jobs write (see rasterWrites), each range with the mark
// its job is finished at, in queue order; those seen finished are dropped. Kept apart rather than as
// one span: a span from an XFB to a texture copy's buffer took in the heaps between them, and every
// free there waited for the whole queue.
struct QueuedWrite {
    uintptr_t lo, hi;
    u32 mark;
    bool copy;  // a texture copy's
};
HostVec<QueuedWrite> s_writes;
int s_threads = 1;
// Marks (see rasterMark) go on counting from one pool to the next, so that a mark kept from an earlier
// pool (a texture's queued decode) reads as finished, never as a chunk the new pool has yet to draw.
u32 s_markBase = 0;

const Band kWhole = {kStripShift, 1, 0};

// The last closed primitive (see rasterPrimTail): where it is queued, or its copy once its chunk is
// reused.
struct Tail {
    bool valid, saved;
    const Chunk* chunk;
    u32 prim;
    XfState xf;
    u32 n;
    InVtx v[3];
} s_tail;

// A queued vertex made whole again: its kept bytes, zeros after them.
inline void expand(const u8* src, u32 keep, InVtx& v) {
    std::memset(&v, 0, sizeof v);
    std::memcpy(&v, src, keep);
}

// The k-th vertex of a queued primitive, as it was given.
inline const u8* primVertex(const Chunk& c, const Prim& pr, u32 k) {
    const u8* in = c.inv.data() + pr.at;
    if (pr.nv) k = ((const u16*)(c.inv.data() + pr.idxAt))[k];
    return in + (size_t)k * pr.keep;
}

void tailFrom(const Chunk& c, const Prim& pr, XfState& xf, u32& n, InVtx v[3]) {
    xf = pr.xf;
    n = pr.n;
    expand(primVertex(c, pr, 0), pr.keep, v[0]);
    expand(primVertex(c, pr, pr.n >= 2 ? pr.n - 2 : 0), pr.keep, v[1]);
    expand(primVertex(c, pr, pr.n - 1), pr.keep, v[2]);
}

void saveTail() {
    tailFrom(*s_tail.chunk, s_tail.chunk->prim[s_tail.prim], s_tail.xf, s_tail.n, s_tail.v);
    s_tail.saved = true;
    s_tail.chunk = nullptr;
}

// A spin of some 50 microseconds, then sleep until the condition holds: the next chunk or job of a
// frame often comes within that, and a sleeping thread is slow to wake.
template <class Cond>
void waitUntil(Pool* p, std::atomic<int>& sleepers, std::condition_variable& cv, Cond cond) {
    for (int i = 0; i < 2500; i++) {
        if (cond()) return;
        _mm_pause();
    }
    std::unique_lock<std::mutex> lk(p->m);
    sleepers.fetch_add(1);
    cv.wait(lk, cond);
    sleepers.fetch_sub(1);
}

void wake(Pool* p, std::atomic<int>& sleepers, std::condition_variable& cv) {
    if (sleepers.load() == 0) return;
    { std::lock_guard<std::mutex> lk(p->m); }
    cv.notify_all();
}

// Have the bands drawing the strips above and below band b's finished the chunks before `seq`?
bool neighboursPast(Pool* p, int b, u32 seq) {
    return (s32)(p->band[(b + kBands - 1) % kBands].done.load() - seq) >= 0 &&
           (s32)(p->band[(b + 1) % kBands].done.load() - seq) >= 0;
}

// Can band b go on with chunk `seq`? Not while it waits at a job for the other bands: a job reads
// and writes rows of every band, so it starts once every band has drawn what was queued before it.
// (A chunk's slot is not reused before every band is past it.) `seq` must be published: the band's
// count of chunks done read first, then the count published, so that the one is not past the other
// (a chunk not yet published is still being filled by the command side).
bool bandMayGo(Pool* p, int b, u32 seq) {
    const Chunk& c = p->ring[seq % kChunks];
    if (c.nearRows.load(std::memory_order_relaxed)) return neighboursPast(p, b, seq);
    if (!c.job.load(std::memory_order_relaxed)) return true;
    const u32 a = c.arrived.load();
    return a == kAllBands || !(a & (1u << b));
}

// Is there a band with chunks to draw that nobody is drawing?
bool claimable(Pool* p) {
    for (int b = 0; b < kBands; b++) {
        const u32 d = p->band[b].done.load();
        if (d != p->published.load() && !p->band[b].busy.load() && bandMayGo(p, b, d)) return true;
    }
    return false;
}

// Has every band finished the chunks before `seq`?
bool allDone(Pool* p, u32 seq) {
    for (int b = 0; b < kBands; b++)
        if ((s32)(p->band[b].done.load() - seq) < 0) return false;
    return true;
}

// Draws every published chunk of every band it can claim, starting at band `first`; true if it drew.
bool help(Pool* p, int first) {
    bool any = false;
    for (int k = 0; k < kBands; k++) {
        const int b = (first + k) % kBands;
        Pool::BandState& st = p->band[b];
        // after letting a band go, look again: a chunk published meanwhile may have found it busy
        bool parked = false;
        for (u32 d; !parked && (d = st.done.load()) != p->published.load() && bandMayGo(p, b, d) &&
                    !st.busy.exchange(true);) {
            const Band band = {kStripShift, kBands, b};
            for (u32 seq = st.done.load(); seq != p->published.load(); seq++) {
                Chunk& c = p->ring[seq % kChunks];
                if (c.nearRows.load(std::memory_order_relaxed) && !neighboursPast(p, b, seq)) {
                    parked = true;  // its thread draws elsewhere; a neighbour's thread wakes it
                    break;
                }
                if (c.job.load(std::memory_order_relaxed)) {
                    const u32 bit = 1u << b;
                    const u32 was = c.arrived.fetch_or(bit);
                    if ((was | bit) != kAllBands) {
                        // the band waits here for the others; its thread draws elsewhere
                        parked = true;
                        break;
                    }
                    if (!(was & bit)) {
                        // the last band to arrive: whoever sleeps can take parts of the job
                        wake(p, p->idleWorkers, p->workCv);
                        wake(p, p->waitingMain, p->doneCv);
                    }
                }
                runChunk(c, band);
                st.done.store(seq + 1);
                if (seq + 1 != p->published.load() && p->ring[(seq + 1) % kChunks].nearRows.load(std::memory_order_relaxed)) {
                    // a neighbour may be parked at it, waiting for this band
                    wake(p, p->idleWorkers, p->workCv);
                    wake(p, p->waitingMain, p->doneCv);
                }
                // the command side sleeps until everything it waits for is finished: woken once
                if (p->waitingMain.load() && allDone(p, p->mainWaitsFor.load())) wake(p, p->waitingMain, p->doneCv);
            }
            st.busy.store(false);
            any = true;
        }
    }
    return any;
}

void workerMain(Pool* p, int w) {
    const int first = w * kBands / p->n;
    for (;;) {
        if (help(p, first)) continue;
        waitUntil(p, p->idleWorkers, p->workCv, [&] { return claimable(p) || p->quit.load(); });
        if (p->quit.load() && !claimable(p)) return;
    }
}

// Waits until every band has finished the chunks before `seq`, drawing what it can meanwhile.
void waitDone(u32 seq) {
    Pool* p = s_pool;
    auto finished = [&] { return allDone(p, seq); };
    while (!finished()) {
        if (help(p, 0)) continue;
        // every band left is being drawn by a worker
        p->mainWaitsFor.store(seq);
        waitUntil(p, p->waitingMain, p->doneCv, [&] { return finished() || claimable(p); });
    }
}

void publish() {
    Pool* p = s_pool;
    if (!p->open) return;
    _mm_sfence();  // the streamed vertices are in memory before a worker may read them
    p->published.store(p->fill + 1);
    // a sleeping worker for each band given something to draw that no thread is drawing (a thread
    // drawing a band looks again for chunks published meanwhile before it lets the band go)
    if (int idle = p->idleWorkers.load()) {
        const u32 m = p->ring[p->fill % kChunks].bands;
        int bands = 0;
        for (int b = 0; b < kBands; b++) bands += (m >> b & 1) && !p->band[b].busy.load();
        { std::lock_guard<std::mutex> lk(p->m); }
        if (bands >= idle) p->workCv.notify_all();
        else
            for (int i = 0; i < bands; i++) p->workCv.notify_one();
    }
    p->fill++;
    p->open = false;
}

// The slot the next batch is made in, in turn, once every chunk holding what it held is finished.
Batch* batchSlot(int& slot) {
    Pool* p = s_pool;
    const u32 k = p->slotNext++ % kBatchSlots;
    if (const u32 use = p->slotUse[k]) {
        if ((s32)(use - p->fill) > 0) publish();  // the chunk being filled holds it
        if (!allDone(p, use)) waitDone(use);
    }
    slot = (int)k;
    return &p->slots[k];
}

Chunk& claim() {
    Pool* p = s_pool;
    Chunk& c = p->ring[p->fill % kChunks];
    if (!p->open) {
        // the chunk that last used this slot must be finished everywhere
        if (p->fill >= (u32)kChunks) waitDone(p->fill - kChunks + 1);
        c.nBatch = 0;
        c.nTri = 0;
        c.vtxUsed = 0;
        c.bands = 0;
        c.job.store(nullptr, std::memory_order_relaxed);
        c.bandJob.store(nullptr, std::memory_order_relaxed);
        c.nearRows.store(false, std::memory_order_relaxed);
        if (s_tail.valid && s_tail.chunk == &c) saveTail();  // the slot is reused
        c.nPrim = 0;
        c.primVerts = 0;
        c.invUsed = 0;
        c.primNext.store(0);
        c.partNext.store(0);
        c.partDone.store(0);
        c.arrived.store(0);
        p->open = true;
        p->batchIn = false;
    }
    return c;
}

void drain() {
    if (!s_pool) return;
    xfFinishPending();  // vertices kept on the command side are drawn before the EFB is
    publish();
    waitDone(s_pool->fill);
}

// At the program's exit (atExit) the command side's thread_locals, the rows a copy or a primitive is
// made in, are already destroyed (a thread's go before the atexit functions run): it draws nothing
// then, and leaves what is queued to the workers.
void stopPool(bool atExit = false) {
    Pool* p = s_pool;
    if (!p) return;
    if (!atExit) drain();
    if (s_batchSlot >= 0) {  // the batch being submitted outlives the slots
        s_batchOne = *s_batch;
        s_batch = &s_batchOne;
        s_batchSlot = -1;
    }
    s_writes.clear();  // their marks count this pool's chunks
    if (s_tail.valid && s_tail.chunk) saveTail();
    p->quit.store(true);
    { std::lock_guard<std::mutex> lk(p->m); }
    p->workCv.notify_all();
    for (std::thread& t : p->threads) t.join();
    s_markBase = p->fill;
    s_pool = nullptr;
    delete p;
}

void startPool(int n) {
    Pool* p = new Pool;
    p->n = n;
    p->fill = s_markBase;
    p->published.store(s_markBase);
    for (Pool::BandState& b : p->band) b.done.store(s_markBase);
    void* mem = std::aligned_alloc(alignof(Chunk), sizeof(Chunk) * kChunks);
    if (!mem) throw std::bad_alloc();
    Chunk* ring = (Chunk*)mem;
    for (int i = 0; i < kChunks; i++) new (&ring[i]) Chunk;
    p->ring.reset(ring);
    static_assert(std::is_trivially_destructible_v<Batch>);
    void* slots = std::aligned_alloc(alignof(Batch), sizeof(Batch) * kBatchSlots);
    if (!slots) throw std::bad_alloc();
    for (int i = 0; i < kBatchSlots; i++) new ((Batch*)slots + i) Batch;
    p->slots.reset((Batch*)slots);
    s_pool = p;
    try {
        for (int w = 0; w < n; w++) p->threads.emplace_back(workerMain, p, w);
    } catch (const std::system_error&) {
        // no threads to be had: draw on the command side
        p->n = (int)p->threads.size();
        stopPool();
        s_threads = 1;
    }
}

// Puts the batch being submitted into the chunk, unless it is the chunk's last.
void chunkBatch(Chunk& ch) {
    Pool* p = s_pool;
    if (p->batchIn) return;
    // a batch made before the pool started (vertices going on past a change of threads) moves into
    // a slot: the pool's first, which no chunk holds
    if (s_batchSlot < 0) {
        int slot;
        Batch* const b = batchSlot(slot);
        *b = *s_batch;
        s_batch = b;
        s_batchSlot = slot;
    }
    // a batch reused since the last one was queued is that one
    if (ch.nBatch == 0 || (ch.lastSerial != s_batchSerial && std::memcmp(ch.batch[ch.nBatch - 1], s_batch, sizeof(Batch)) != 0)) {
        ch.vtxBytes[ch.nBatch] = s_vtxBytes;
        ch.batch[ch.nBatch++] = s_batch;
    }
    p->slotUse[s_batchSlot] = p->fill + 1;
    ch.lastSerial = s_batchSerial;
    p->batchIn = true;
}

void queueTriangle(const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    s32 y0, y1;
    if (!triRows(a, b, c, y0, y1)) return;
    const u32 m = drawnBands(a, b, c, y0, y1);
    if (!m) return;
    Pool* p = s_pool;
    if (p->open) {
        const Chunk& cur = p->ring[p->fill % kChunks];
        if (cur.nTri == kChunkTris || (!p->batchIn && cur.nBatch == kChunkBatches)) publish();
    }
    Chunk& ch = claim();
    chunkBatch(ch);
    const u32 i = ch.nTri++;
    ch.batchOf[i] = (u8)(ch.nBatch - 1);
    ch.triBands[i] = m;
    ch.bands |= m;
    ch.vtxAt[i] = ch.vtxUsed;
    putCut(ch.vtx + ch.vtxUsed, s_vtxBytes, a, b, c);
    ch.vtxUsed += 3 * s_vtxBytes;
}

// The state a batch is made from: the scissor, the channel count, the texture maps, the TEV, the
// indirect stages, fog and the pixel engine, with the chain path's switch.
struct BatchKey {
    s32 sc[6];
    u8 numChans;
    bool chainOn;
    TexMap map[8];
    u8 tev[offsetof(GXState, pixelFmt) + 1 - offsetof(GXState, numStages)];
};
BatchKey s_key;
bool s_keyValid;

void makeKey(BatchKey& k) {
    const GXState& g = gxwk;
    std::memset(&k, 0, sizeof k);  // the padding too: keys are compared as bytes
    static_assert(offsetof(GXState, scOffY) - offsetof(GXState, scLeft) == 5 * sizeof(s32), "scissor layout");
    std::memcpy(k.sc, &g.scLeft, sizeof k.sc);
    k.numChans = g.numChans;
    k.chainOn = g_chainOn;
    std::memcpy(k.map, g.map, sizeof k.map);
    std::memcpy(k.tev, &g.numStages, sizeof k.tev);
}

// The textures buildBatch would resolve, resolved in its order (a resolve may decode), and whether
// each is the one s_batch holds.
bool sameTextures() {
    const GXState& g = gxwk;
    auto usable = [](const Decoded* t) { return t && t->width && t->height ? t : nullptr; };
    bool same = true;
    for (int k = 0; k < g.numIndStages && k < 4; k++) {
        const IndStage& is = g.ind[k];
        if (is.map < 8 && is.coord < 8) same &= usable(textureResolve(is.map)) == s_batch->draw.ind[k].ss.tex;
    }
    for (int i = 0; i < g.numStages; i++) {
        const TevStage& st = g.stage[i];
        if (st.map < 8 && st.coord < 8) same &= usable(textureResolve(st.map)) == s_batch->draw.st[i].tex;
    }
    return same;
}

}  // namespace

void rasterForgetBatch() { s_keyValid = false; }

namespace {

// Makes the batch, or keeps the last one when nothing it is made from has changed: the same bytes.
void beginBatch() {
    BatchKey k;
    makeKey(k);
    if (s_keyValid && std::memcmp(&k, &s_key, sizeof k) == 0 && sameTextures()) return;
    int slot = -1;
    Batch* const b = s_pool ? batchSlot(slot) : &s_batchOne;
    buildBatch(*b);
    s_batch = b;
    s_batchSlot = slot;
    s_key = k;
    s_keyValid = true;
    s_batchSerial++;
}

}  // namespace

void rasterBegin() {
    beginBatch();
    if (s_pool) s_pool->batchIn = false;
    // a queued vertex is copied only up to its last field the set-up reads: the screen position,
    // depth and w, the colours of the channels in use, the texture coordinates sampled
    static_assert(offsetof(OutVtx, col) == 8 * sizeof(f32) && offsetof(OutVtx, tex) == 16 * sizeof(f32), "OutVtx layout");
    int lastTex = -1;
    for (int t = 0; t < 8; t++)
        if (s_batch->draw.texUsed[t]) lastTex = t;
    static_assert(sizeof(OutVtx) % 16 == 0, "OutVtx copied in 16-byte pieces");
    s_vtxBytes = lastTex >= 0 ? (u32)(offsetof(OutVtx, tex) + sizeof(OutVtx::tex[0]) * (lastTex + 1))
                              : (u32)(offsetof(OutVtx, col) + sizeof(OutVtx::col[0]) * std::min<u32>(s_batch->g.numChans, 2));
    s_vtxBytes = (s_vtxBytes + 15) & ~15u;
}

XfState& rasterPrimOpen(u32 keep) {
    Pool* p = s_pool;
    if (p->open) {
        const Chunk& cur = p->ring[p->fill % kChunks];
        if (cur.nTri == kChunkTris || cur.nPrim == kChunkPrims || cur.primVerts >= (u32)kChunkPrimVerts ||
            (!p->batchIn && cur.nBatch == kChunkBatches))
            publish();
    }
    Chunk& ch = claim();
    chunkBatch(ch);
    const u32 i = ch.nTri++;
    ch.batchOf[i] = kPrimItem;
    ch.vtxAt[i] = ch.nPrim;
    ch.bands = kAllBands;  // its rows are known once it is made
    Prim& pr = ch.prim[ch.nPrim++];
    pr.at = ch.invUsed;
    pr.n = 0;
    pr.nv = 0;
    pr.keep = keep;
    pr.batch = (u8)(ch.nBatch - 1);
    pr.done.store(0, std::memory_order_relaxed);
    return pr.xf;
}

void rasterPrimVertex(const InVtx& v) {
    Chunk& ch = s_pool->ring[s_pool->fill % kChunks];
    Prim& pr = ch.prim[ch.nPrim - 1];
    if (ch.invUsed + pr.keep > ch.inv.size()) ch.inv.resize(std::max<size_t>(2 * ch.inv.size(), 256 * 1024));
    u8* const at = ch.inv.data() + ch.invUsed;
    // streamed past the caches: the command side never reads them again, a worker reads them once
    for (u32 o = 0; o < pr.keep; o += 16)
        _mm_stream_si128((__m128i*)(at + o), _mm_loadu_si128((const __m128i*)((const u8*)&v + o)));
    ch.invUsed += pr.keep;
    pr.n++;
}

void rasterPrimIndexed(u32 nv, u32 n, u8*& at, u16*& idx) {
    Chunk& ch = s_pool->ring[s_pool->fill % kChunks];
    Prim& pr = ch.prim[ch.nPrim - 1];
    const size_t vtx = (size_t)nv * pr.keep, ix = ((size_t)n * sizeof(u16) + 15) & ~(size_t)15;
    if (ch.invUsed + vtx + ix > ch.inv.size()) ch.inv.resize(std::max({2 * ch.inv.size(), ch.invUsed + vtx + ix, (size_t)256 * 1024}));
    pr.nv = nv;
    pr.n = n;
    pr.idxAt = pr.at + (u32)vtx;
    at = ch.inv.data() + pr.at;
    idx = (u16*)(ch.inv.data() + pr.idxAt);
    ch.invUsed = pr.idxAt + (u32)ix;
}

void rasterPrimClose() {
    Pool* p = s_pool;
    Chunk& ch = p->ring[p->fill % kChunks];
    ch.primVerts += ch.prim[ch.nPrim - 1].n;
    s_tail.valid = true;
    s_tail.saved = false;
    s_tail.chunk = &ch;
    s_tail.prim = ch.nPrim - 1;
    if (ch.primVerts >= (u32)kChunkPrimVerts) publish();
}

void rasterPrimTakeBack(XfState& xf, HostVec<InVtx>& in) {
    Chunk& ch = s_pool->ring[s_pool->fill % kChunks];
    const Prim& pr = ch.prim[ch.nPrim - 1];
    xf = pr.xf;
    in.resize(pr.n);
    for (u32 k = 0; k < pr.n; k++) expand(primVertex(ch, pr, k), pr.keep, in[k]);
    ch.invUsed = pr.at;
    ch.nPrim--;
    ch.nTri--;
}

void rasterPrimTail(XfState& xf, u32& n, InVtx tail[3]) {
    if (s_tail.saved) {
        xf = s_tail.xf;
        n = s_tail.n;
        for (int k = 0; k < 3; k++) tail[k] = s_tail.v[k];
    } else {
        tailFrom(*s_tail.chunk, s_tail.chunk->prim[s_tail.prim], xf, n, tail);
    }
}

void rasterTriangle(const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    if (s_pool) queueTriangle(a, b, c);
    else drawTriangle(*s_batch, kWhole, a, b, c);
}

void rasterFlush() {
    if (!s_pool) return;
    xfFinishPending();  // a chunk is handed over whole
    publish();
}

void rasterSync() {
    drain();
    s_writes.clear();
}

namespace {

// A whole-EFB job of either kind, in a chunk of its own behind what is queued.
void queueJob(RowJob rows, BandRowJob bands, const void* arg, u32 size, bool wait, bool nearRows = false) {
    if (size > (u32)kRowJobArg) std::abort();
    xfFinishPending();
    publish();
    Chunk& c = claim();
    // published with the chunk
    c.job.store(rows, std::memory_order_relaxed);
    c.bandJob.store(bands, std::memory_order_relaxed);
    c.nearRows.store(nearRows, std::memory_order_relaxed);
    std::memcpy(c.jobArg, arg, size);
    c.bands = kAllBands;
    publish();
    if (wait) waitDone(s_pool->fill);
}

}  // namespace

void rasterRows(RowJob job, const void* arg, u32 size, bool wait) {
    if (!s_pool) {
        job(arg, 0, 1);
        return;
    }
    // the threads start it once every band has drawn what is queued before it
    queueJob(job, nullptr, arg, size, wait);
}

void rasterBandRows(BandRowJob job, const void* arg, u32 size, bool wait, bool nearRows) {
    if (!s_pool) {
        job(arg, kStripShift, 1, 0);
        return;
    }
    queueJob(nullptr, job, arg, size, wait, nearRows);
}

u32 rasterMark() { return s_pool ? s_pool->fill : 0; }

bool rasterDone(u32 mark) { return !s_pool || allDone(s_pool, mark); }

void rasterWait(u32 mark) {
    if (!rasterDone(mark)) waitDone(mark);
}

namespace {

void forgetFinishedWrites() {
    size_t k = 0;
    for (const QueuedWrite& w : s_writes)
        if (!rasterDone(w.mark)) s_writes[k++] = w;
    s_writes.resize(k);
}

void queuedWrite(const void* p, size_t n, bool copy) {
    if (!s_pool || !n) return;
    forgetFinishedWrites();
    if (s_writes.size() >= 64) rasterSync();  // never this many in a frame; kept bounded
    s_writes.push_back({(uintptr_t)p, (uintptr_t)p + n, rasterMark(), copy});
}

// The mark of the last queued job that writes into [p, p + n), or 0.
u32 lastWriteInto(const void* p, size_t n) {
    if (s_writes.empty()) return 0;
    forgetFinishedWrites();
    const uintptr_t a = (uintptr_t)p, b = a + n;
    u32 mark = 0;
    for (const QueuedWrite& w : s_writes)
        if (a < w.hi && w.lo < b) mark = w.mark;
    return mark;
}

}  // namespace

void rasterWrites(const void* p, size_t n) { queuedWrite(p, n, false); }

void rasterTouch(const void* p, size_t n) {
    if (const u32 mark = lastWriteInto(p, n)) rasterWait(mark);
}

void rasterCopied(const void* p, size_t n) { queuedWrite(p, n, true); }

u32 rasterCopyPending(const void* p, size_t n) { return lastWriteInto(p, n); }

void rasterWaitCopies() {
    u32 mark = 0;
    for (const QueuedWrite& w : s_writes)
        if (w.copy) mark = w.mark;
    if (mark) rasterWait(mark);
}

void rasterSetChainPath(bool on) { g_chainOn = on; }
void rasterSetSpecialRows(bool on) { g_specialRowsOn = on; }
void rasterSetByteRows(bool on) { g_byteRowsOn = on; }
void rasterSetPairPath(bool on) { g_pairsOn = on; }
void rasterSetWideSpans(bool on) { g_wideSpans = on && __builtin_cpu_supports("avx2"); }

void rasterSetThreads(int n) {
    n = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
    if (n == s_threads) return;
    static bool s_atExit = false;
    if (!s_atExit) {
        // workers stop before the statics they read (the texture cache) are destroyed
        std::atexit([] { stopPool(true); });
        s_atExit = true;
    }
    stopPool();
    s_threads = n;
    if (n > 1) startPool(n);
}

int rasterThreads() { return s_threads; }

}  // namespace gxi
