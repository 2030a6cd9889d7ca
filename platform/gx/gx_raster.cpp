// The rasteriser: triangle set-up in 1/16-pixel fixed point with the top-left fill rule, spans
// found per row, attributes stepped along each span, then TEV, alpha compare, depth, fog and
// blending into the EFB, all in integer arithmetic per pixel.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "platform/gx/gx_state.h"

namespace gxi {

namespace {

struct StageSetup {
    const Decoded* tex;
    u8 wrapS, wrapT, minLinear, magLinear;
    u8 texcoord;
    s16 kc[3], ka;
};

struct DrawSetup {
    StageSetup st[16];
    u8 texUsed[8];  // texture coordinates sampled by some stage
    bool anyTex;
} s_draw;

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

// Samples at texel-space coordinates in 1/256 texel (centres at +128).
inline u32 sample(const StageSetup& s, s32 u256, s32 v256, bool linear) {
    const Decoded* t = s.tex;
    const s32 w = t->width, h = t->height;
    if (!linear) {
        const s32 x = wrapCoord(u256 >> 8, w, s.wrapS), y = wrapCoord(v256 >> 8, h, s.wrapT);
        return t->texels[(size_t)y * w + x];
    }
    u256 -= 128;
    v256 -= 128;
    const s32 fu = u256 & 255, fv = v256 & 255;
    const s32 x0 = wrapCoord(u256 >> 8, w, s.wrapS), x1 = wrapCoord((u256 >> 8) + 1, w, s.wrapS);
    const s32 y0 = wrapCoord(v256 >> 8, h, s.wrapT), y1 = wrapCoord((v256 >> 8) + 1, h, s.wrapT);
    const u32* row0 = &t->texels[(size_t)y0 * w];
    const u32* row1 = &t->texels[(size_t)y1 * w];
    const u32 c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
    if (c00 == c10 && c00 == c01 && c00 == c11) return c00;
    const u32 w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    u32 out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const u32 v = ((c00 >> sh) & 255) * w00 + ((c10 >> sh) & 255) * w10 + ((c01 >> sh) & 255) * w01 +
                      ((c11 >> sh) & 255) * w11;
        out |= ((v + 32768) >> 16) << sh;
    }
    return out;
}

inline bool compare(u8 func, u32 a, u32 b) {
    switch (func) {
    case GX_NEVER: return false;
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return true;
    }
}

inline bool alphaPass(u32 a) {
    const GXState& g = gxwk;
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

struct PixelIn {
    s16 ras[2][4];  // channel colours
    u32 tex[8];     // sampled texel per stage
};

// Runs the TEV over one pixel; returns the final colour in out[4] (0..255).
inline void runTev(const PixelIn& px, s16 out[4]) {
    const GXState& g = gxwk;
    s16 r[4][4];
    std::memcpy(r, g.reg, sizeof r);
    s16 c[4] = {0, 0, 0, 0}, last[4] = {0, 0, 0, 0};
    for (int i = 0; i < g.numStages; i++) {
        const TevStage& st = g.stage[i];
        const StageSetup& ss = s_draw.st[i];
        // raster colour after the swap table
        s16 ras[4] = {0, 0, 0, 0};
        if (st.chan == GX_COLOR0A0 || st.chan == GX_COLOR1A1 || st.chan == GX_COLOR0 || st.chan == GX_COLOR1 ||
            st.chan == GX_ALPHA0 || st.chan == GX_ALPHA1) {
            const int ch = (st.chan == GX_COLOR1A1 || st.chan == GX_COLOR1 || st.chan == GX_ALPHA1) ? 1 : 0;
            const u8* sw = g.swap[st.rasSwap];
            for (int k = 0; k < 4; k++) ras[k] = px.ras[ch][sw[k]];
        }
        s16 tex[4] = {255, 255, 255, 255};
        if (ss.tex) {
            const u32 t = px.tex[i];
            const s16 tc[4] = {(s16)(t & 255), (s16)((t >> 8) & 255), (s16)((t >> 16) & 255), (s16)(t >> 24)};
            const u8* sw = g.swap[st.texSwap];
            for (int k = 0; k < 4; k++) tex[k] = tc[sw[k]];
        }
        s16 in[4][3];
        for (int j = 0; j < 4; j++) {
            s16* o = in[j];
            switch (st.cin[j]) {
            case GX_CC_CPREV: o[0] = r[0][0]; o[1] = r[0][1]; o[2] = r[0][2]; break;
            case GX_CC_APREV: o[0] = o[1] = o[2] = r[0][3]; break;
            case GX_CC_C0: o[0] = r[1][0]; o[1] = r[1][1]; o[2] = r[1][2]; break;
            case GX_CC_A0: o[0] = o[1] = o[2] = r[1][3]; break;
            case GX_CC_C1: o[0] = r[2][0]; o[1] = r[2][1]; o[2] = r[2][2]; break;
            case GX_CC_A1: o[0] = o[1] = o[2] = r[2][3]; break;
            case GX_CC_C2: o[0] = r[3][0]; o[1] = r[3][1]; o[2] = r[3][2]; break;
            case GX_CC_A2: o[0] = o[1] = o[2] = r[3][3]; break;
            case GX_CC_TEXC: o[0] = tex[0]; o[1] = tex[1]; o[2] = tex[2]; break;
            case GX_CC_TEXA: o[0] = o[1] = o[2] = tex[3]; break;
            case GX_CC_RASC: o[0] = ras[0]; o[1] = ras[1]; o[2] = ras[2]; break;
            case GX_CC_RASA: o[0] = o[1] = o[2] = ras[3]; break;
            case GX_CC_ONE: o[0] = o[1] = o[2] = 255; break;
            case GX_CC_HALF: o[0] = o[1] = o[2] = 128; break;
            case GX_CC_KONST: o[0] = ss.kc[0]; o[1] = ss.kc[1]; o[2] = ss.kc[2]; break;
            default: o[0] = o[1] = o[2] = 0; break;
            }
        }
        s16 ain[4];
        for (int j = 0; j < 4; j++) {
            switch (st.ain[j]) {
            case GX_CA_APREV: ain[j] = r[0][3]; break;
            case GX_CA_A0: ain[j] = r[1][3]; break;
            case GX_CA_A1: ain[j] = r[2][3]; break;
            case GX_CA_A2: ain[j] = r[3][3]; break;
            case GX_CA_TEXA: ain[j] = tex[3]; break;
            case GX_CA_RASA: ain[j] = ras[3]; break;
            case GX_CA_KONST: ain[j] = ss.ka; break;
            default: ain[j] = 0; break;
            }
        }
        if (st.cop <= GX_TEV_SUB) {
            for (int k = 0; k < 3; k++)
                c[k] = tevCombine(in[0][k], in[1][k], in[2][k], in[3][k], st.cop, st.cbias, st.cscale, st.cclamp);
        } else {
            const s32 a8[3] = {in[0][0] & 255, in[0][1] & 255, in[0][2] & 255};
            const s32 b8[3] = {in[1][0] & 255, in[1][1] & 255, in[1][2] & 255};
            bool all = false;
            switch (st.cop) {
            case GX_TEV_COMP_R8_GT: all = a8[0] > b8[0]; break;
            case GX_TEV_COMP_R8_EQ: all = a8[0] == b8[0]; break;
            case GX_TEV_COMP_GR16_GT: all = (a8[1] << 8 | a8[0]) > (b8[1] << 8 | b8[0]); break;
            case GX_TEV_COMP_GR16_EQ: all = (a8[1] << 8 | a8[0]) == (b8[1] << 8 | b8[0]); break;
            case GX_TEV_COMP_BGR24_GT: all = (a8[2] << 16 | a8[1] << 8 | a8[0]) > (b8[2] << 16 | b8[1] << 8 | b8[0]); break;
            case GX_TEV_COMP_BGR24_EQ: all = (a8[2] << 16 | a8[1] << 8 | a8[0]) == (b8[2] << 16 | b8[1] << 8 | b8[0]); break;
            default: break;
            }
            for (int k = 0; k < 3; k++) {
                bool p = all;
                if (st.cop == GX_TEV_COMP_RGB8_GT) p = a8[k] > b8[k];
                else if (st.cop == GX_TEV_COMP_RGB8_EQ) p = a8[k] == b8[k];
                c[k] = clampOut(in[3][k] + (p ? (in[2][k] & 255) : 0), st.cclamp);
            }
        }
        if (st.aop <= GX_TEV_SUB) {
            c[3] = tevCombine(ain[0], ain[1], ain[2], ain[3], st.aop, st.abias, st.ascale, st.aclamp);
        } else {
            const s32 a8 = ain[0] & 255, b8 = ain[1] & 255;
            const s32 ar = in[0][0] & 255, ag = in[0][1] & 255, ab = in[0][2] & 255;
            const s32 br = in[1][0] & 255, bg = in[1][1] & 255, bb = in[1][2] & 255;
            bool p = false;
            switch (st.aop) {
            case GX_TEV_COMP_R8_GT: p = ar > br; break;
            case GX_TEV_COMP_R8_EQ: p = ar == br; break;
            case GX_TEV_COMP_GR16_GT: p = (ag << 8 | ar) > (bg << 8 | br); break;
            case GX_TEV_COMP_GR16_EQ: p = (ag << 8 | ar) == (bg << 8 | br); break;
            case GX_TEV_COMP_BGR24_GT: p = (ab << 16 | ag << 8 | ar) > (bb << 16 | bg << 8 | br); break;
            case GX_TEV_COMP_BGR24_EQ: p = (ab << 16 | ag << 8 | ar) == (bb << 16 | bg << 8 | br); break;
            case GX_TEV_COMP_A8_GT: p = a8 > b8; break;
            case GX_TEV_COMP_A8_EQ: p = a8 == b8; break;
            default: break;
            }
            c[3] = clampOut(ain[3] + (p ? (ain[2] & 255) : 0), st.aclamp);
        }
        r[st.cout & 3][0] = c[0]; r[st.cout & 3][1] = c[1]; r[st.cout & 3][2] = c[2];
        r[st.aout & 3][3] = c[3];
        std::memcpy(last, c, sizeof last);
    }
    for (int k = 0; k < 4; k++) out[k] = (s16)(last[k] < 0 ? 0 : (last[k] > 255 ? 255 : last[k]));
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
inline s32 fogAmount(f32 ez, f32 depth01) {
    const GXState& g = gxwk;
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

// Final stage for one pixel: alpha compare, depth, fog, blend, write.
inline void writePixel(u32 idx, const s16 col[4], u32 z, f32 ez, bool zDone) {
    GXState& g = gxwk;
    if (!alphaPass((u32)col[3])) return;
    if (!zDone && g.zCompare) {
        if (!compare(g.zFunc, z, g.efbZ[idx])) return;
    }
    u32 r = (u32)col[0], gg = (u32)col[1], b = (u32)col[2], a = (u32)col[3];
    if (g.fogType != GX_FOG_NONE) {
        const s32 f = fogAmount(ez, (f32)z / 16777215.0f);
        r = (r * (256 - f) + g.fogColor.r * f + 128) >> 8;
        gg = (gg * (256 - f) + g.fogColor.g * f + 128) >> 8;
        b = (b * (256 - f) + g.fogColor.b * f + 128) >> 8;
    }
    const u32 dst = g.efbColor[idx];
    const u32 dr = dst & 255, dg = (dst >> 8) & 255, db = (dst >> 16) & 255;
    const u32 da = g.pixelFmt == GX_PF_RGBA6_Z24 || g.pixelFmt == GX_PF_RGB8_Z24 ? dst >> 24 : 255;
    u32 outc;
    switch (g.blendMode) {
    case GX_BM_BLEND: {
        const u32 sa = a;
        auto mix = [&](u32 s, u32 d) {
            u32 sf = blendFactor(g.blendSrc, s, d, sa, da, true);
            u32 df = blendFactor(g.blendDst, s, d, sa, da, false);
            sf += sf >> 7;
            df += df >> 7;
            const u32 v = (s * sf + d * df + 128) >> 8;
            return v > 255 ? 255u : v;
        };
        // the alpha channel uses the alpha of each colour factor
        auto mixA = [&](u32 s, u32 d) {
            u32 sf = blendFactor(g.blendSrc, s, d, sa, da, true);
            u32 df = blendFactor(g.blendDst, s, d, sa, da, false);
            sf += sf >> 7;
            df += df >> 7;
            const u32 v = (s * sf + d * df + 128) >> 8;
            return v > 255 ? 255u : v;
        };
        outc = packRGBA(mix(r, dr), mix(gg, dg), mix(b, db), mixA(a, da));
        break;
    }
    case GX_BM_SUBTRACT:
        outc = packRGBA(dr > r ? dr - r : 0, dg > gg ? dg - gg : 0, db > b ? db - b : 0, da > a ? da - a : 0);
        break;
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
    g.efbColor[idx] = (dst & ~mask) | (outc & mask);
    if (g.zCompare && g.zUpdate) g.efbZ[idx] = z;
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

inline s64 floorDiv(s64 a, s64 b) {  // b > 0
    s64 q = a / b;
    if ((a % b) != 0 && a < 0) q--;
    return q;
}

}  // namespace

void rasterBegin() {
    const GXState& g = gxwk;
    std::memset(s_draw.texUsed, 0, sizeof s_draw.texUsed);
    s_draw.anyTex = false;
    for (int i = 0; i < g.numStages; i++) {
        const TevStage& st = g.stage[i];
        StageSetup& ss = s_draw.st[i];
        ss.tex = nullptr;
        ss.texcoord = st.coord;
        if (st.map < 8 && st.coord < 8) {
            const Decoded* d = textureResolve(st.map);
            if (d && d->width && d->height) {
                const GXTexObj& o = g.map[st.map].obj;
                ss.tex = d;
                ss.wrapS = o.wrapS;
                ss.wrapT = o.wrapT;
                ss.minLinear = (o.minFilter == GX_LINEAR || o.minFilter == GX_LIN_MIP_NEAR || o.minFilter == GX_LIN_MIP_LIN);
                ss.magLinear = o.magFilter == GX_LINEAR;
                s_draw.texUsed[st.coord] = 1;
                s_draw.anyTex = true;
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
}

void rasterTriangle(const OutVtx& v0, const OutVtx& v1in, const OutVtx& v2in) {
    GXState& g = gxwk;
    const OutVtx* v[3] = {&v0, &v1in, &v2in};
    s64 X[3], Y[3];
    for (int i = 0; i < 3; i++) {
        if (!std::isfinite(v[i]->sx) || !std::isfinite(v[i]->sy)) return;
        const f32 fx = v[i]->sx * 16.0f, fy = v[i]->sy * 16.0f;
        if (std::fabs(fx) > 1.0e7f || std::fabs(fy) > 1.0e7f) return;
        X[i] = (s64)std::lround(fx);
        Y[i] = (s64)std::lround(fy);
    }
    s64 area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // bounds in pixels, clipped to the scissor and the EFB
    s64 minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    s64 minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    s32 x0 = (s32)std::max<s64>(floorDiv(minX - 8, 16), 0), x1 = (s32)std::min<s64>(floorDiv(maxX + 8, 16) + 1, EFB_W);
    s32 y0 = (s32)std::max<s64>(floorDiv(minY - 8, 16), 0), y1 = (s32)std::min<s64>(floorDiv(maxY + 8, 16) + 1, EFB_H);
    x0 = std::max(x0, g.scLeft - g.scOffX);
    x1 = std::min(x1, g.scRight - g.scOffX);
    y0 = std::max(y0, g.scTop - g.scOffY);
    y1 = std::min(y1, g.scBottom - g.scOffY);
    if (x0 >= x1 || y0 >= y1) return;

    // edges: E(p) = (py - Yi) * (Xj - Xi) - (px - Xi) * (Yj - Yi), positive inside
    s64 eA[3], eB[3], eC[3];
    bool tl[3];
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const s64 dx = X[j] - X[i], dy = Y[j] - Y[i];
        eA[i] = -dy;
        eB[i] = dx;
        eC[i] = dy * X[i] - dx * Y[i];
        tl[i] = dy < 0 || (dy == 0 && dx > 0);
    }

    // attribute planes
    double px[3], py[3];
    for (int i = 0; i < 3; i++) { px[i] = X[i] / 16.0; py[i] = Y[i] / 16.0; }
    const double inv = 256.0 / (double)area;
    auto plane = [&](double a, double b, double c) {
        const double vals[3] = {a, b, c};
        return makePlane(px, py, vals, inv);
    };
    const Plane pz = plane(v[0]->sz, v[1]->sz, v[2]->sz);
    Plane pc[2][4];
    for (int ch = 0; ch < 2; ch++)
        for (int k = 0; k < 4; k++) pc[ch][k] = plane(v[0]->col[ch][k], v[1]->col[ch][k], v[2]->col[ch][k]);
    const bool persp = !(v[0]->cw == v[1]->cw && v[0]->cw == v[2]->cw);
    double iw[3];
    for (int i = 0; i < 3; i++) iw[i] = 1.0 / v[i]->cw;
    const Plane pw = plane(iw[0], iw[1], iw[2]);
    Plane pt[8][3];
    bool projTex[8] = {};
    for (int t = 0; t < 8; t++) {
        if (!s_draw.texUsed[t]) continue;
        projTex[t] = persp || !(v[0]->tex[t][2] == v[1]->tex[t][2] && v[0]->tex[t][2] == v[2]->tex[t][2]);
        for (int k = 0; k < 3; k++) {
            const double m0 = projTex[t] ? iw[0] : 1.0, m1 = projTex[t] ? iw[1] : 1.0, m2 = projTex[t] ? iw[2] : 1.0;
            double q = projTex[t] ? 1.0 : 1.0 / v[0]->tex[t][2];
            pt[t][k] = plane(v[0]->tex[t][k] * m0 * q, v[1]->tex[t][k] * m1 * q, v[2]->tex[t][k] * m2 * q);
        }
    }
    // minification or magnification per stage from the texel footprint of a pixel
    bool linear[16];
    for (int i = 0; i < g.numStages; i++) {
        const StageSetup& ss = s_draw.st[i];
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
    const bool earlyZ = g.zCompare && g.zBeforeTex && g.alphaComp0 == GX_ALWAYS && g.alphaComp1 == GX_ALWAYS;
    const int nch = g.numChans;

    for (s32 y = y0; y < y1; y++) {
        const s64 pyc = 16 * (s64)y + 8;
        // span: the x range where every edge is inside
        s64 xs = x0, xe = x1 - 1;
        for (int i = 0; i < 3 && xs <= xe; i++) {
            const s64 A = eA[i] * 16;
            const s64 C = eA[i] * 8 + eB[i] * pyc + eC[i] - (tl[i] ? 0 : 1);
            if (A > 0) xs = std::max(xs, floorDiv(-C + A - 1, A));
            else if (A < 0) xe = std::min(xe, floorDiv(C, -A));
            else if (C < 0) xe = xs - 1;
        }
        if (xs > xe) continue;
        const double fy = y + 0.5, fx = xs + 0.5;
        double z = pz.a * fx + pz.b * fy + pz.c;
        s32 col[2][4], dcol[2][4];
        for (int ch = 0; ch < nch; ch++)
            for (int k = 0; k < 4; k++) {
                col[ch][k] = (s32)std::lround((pc[ch][k].a * fx + pc[ch][k].b * fy + pc[ch][k].c) * 65536.0);
                dcol[ch][k] = (s32)std::lround(pc[ch][k].a * 65536.0);
            }
        double w = pw.a * fx + pw.b * fy + pw.c;
        double tc[8][3];
        for (int t = 0; t < 8; t++)
            if (s_draw.texUsed[t])
                for (int k = 0; k < 3; k++) tc[t][k] = pt[t][k].a * fx + pt[t][k].b * fy + pt[t][k].c;
        u32 idx = (u32)y * EFB_W + (u32)xs;
        for (s64 x = xs; x <= xe; x++, idx++) {
            double zc = z < 0.0 ? 0.0 : (z > 16777215.0 ? 16777215.0 : z);
            const u32 zi = (u32)(zc + 0.5);
            bool zDone = false;
            if (earlyZ) {
                if (!compare(g.zFunc, zi, g.efbZ[idx])) goto next;
                zDone = true;
            }
            {
                PixelIn pi;
                for (int ch = 0; ch < 2; ch++)
                    for (int k = 0; k < 4; k++) {
                        if (ch < nch) {
                            const s32 c = (col[ch][k] + 32768) >> 16;
                            pi.ras[ch][k] = (s16)(c < 0 ? 0 : (c > 255 ? 255 : c));
                        } else {
                            pi.ras[ch][k] = 0;
                        }
                    }
                if (s_draw.anyTex) {
                    for (int i = 0; i < g.numStages; i++) {
                        const StageSetup& ss = s_draw.st[i];
                        if (!ss.tex) continue;
                        const int t = ss.texcoord;
                        double s = tc[t][0], tt = tc[t][1];
                        if (projTex[t]) {
                            const double q = tc[t][2];
                            if (q != 0.0) { s /= q; tt /= q; }
                        }
                        const double us = s * ss.tex->width * 256.0, vs = tt * ss.tex->height * 256.0;
                        const s32 u256 = (s32)std::floor(std::fmax(std::fmin(us, 1.0e9), -1.0e9));
                        const s32 v256 = (s32)std::floor(std::fmax(std::fmin(vs, 1.0e9), -1.0e9));
                        pi.tex[i] = sample(ss, u256, v256, linear[i]);
                    }
                }
                s16 out[4];
                runTev(pi, out);
                const f32 ez = fog ? (f32)(w != 0.0 ? 1.0 / w : 0.0) : 0.0f;
                writePixel(idx, out, zi, ez, zDone);
            }
        next:
            z += pz.a;
            for (int ch = 0; ch < nch; ch++)
                for (int k = 0; k < 4; k++) col[ch][k] += dcol[ch][k];
            w += pw.a;
            for (int t = 0; t < 8; t++)
                if (s_draw.texUsed[t])
                    for (int k = 0; k < 3; k++) tc[t][k] += pt[t][k].a;
        }
    }
}

}  // namespace gxi
