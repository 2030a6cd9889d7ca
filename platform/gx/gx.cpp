// Command side of the graphics processor: state setters, vertex assembly, transform, lighting,
// primitive assembly and clipping. Pixels are produced by the rasteriser.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "platform/gx/gx_host.h"
#include "platform/gx/gx_state.h"
#include "platform/host/options.h"

using namespace gxi;

namespace gxi {
// The single graphics state: the setters below write it, and vertex assembly and the rasteriser
// read it. It also holds the EFB that the host views at the end look into.
GXState gxwk;
}

// Render modes: 640-pixel frame buffers, origins centred in the TV's active area.
GXRenderModeObj GXNtsc480IntDf = {0, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_DF, 0, 0,
                                  {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                  {8, 8, 10, 12, 10, 8, 8}};
// Differs from the mode above only in the last seven numbers, the vertical filter. Both sets add
// up to 64: 8 + 8 + 10 + 12 + 10 + 8 + 8 and 21 + 22 + 21.
GXRenderModeObj GXNtsc480Int = {0, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_DF, 0, 0,
                                {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                {0, 0, 21, 22, 21, 0, 0}};
GXRenderModeObj GXNtsc480Prog = {2, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_SF, 0, 0,
                                 {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                 {0, 0, 21, 22, 21, 0, 0}};
GXRenderModeObj GXPal528IntDf = {4, 640, 528, 528, 40, 23, 640, 528, GX_XFBMODE_DF, 0, 0,
                                 {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                 {8, 8, 10, 12, 10, 8, 8}};
GXRenderModeObj GXEurgb60Hz480IntDf = {20, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_DF, 0, 0,
                                       {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                       {8, 8, 10, 12, 10, 8, 8}};
GXRenderModeObj GXEurgb60Hz480Int = {20, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_DF, 0, 0,
                                     {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                     {0, 0, 21, 22, 21, 0, 0}};
GXRenderModeObj GXEurgb60Hz480Prog = {22, 640, 480, 480, 40, 0, 640, 480, GX_XFBMODE_SF, 0, 0,
                                      {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
                                      {0, 0, 21, 22, 21, 0, 0}};

namespace {

// Commands here act when they are called, so this object only keeps the base and size given to
// GXInit.
GXFifoObj s_fifo;

void identity34(f32 m[3][4]) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

// The state GXInit starts from: identity matrices, an orthographic 640x480 view, and one TEV stage
// passing the rasterised colour. It writes gxwk directly and does not go through the setters, so
// GXInit lets the rasteriser finish first.
void resetState() {
    GXState& g = gxwk;
    std::memset(g.desc, 0, sizeof g.desc);
    std::memset(g.fmt, 0, sizeof g.fmt);
    std::memset(g.arrayBase, 0, sizeof g.arrayBase);
    std::memset(g.arrayStride, 0, sizeof g.arrayStride);
    // Matrix ids count rows, three to a matrix, so the loaders below map ids 0, 3, 6 to slots 0,
    // 1, 2.
    for (int i = 0; i < 10; i++) {
        identity34(g.posMtx[i]);
        identity34(g.texMtx[i]);
        g.texMtxRows[i] = 3;
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) g.nrmMtx[i][r][c] = (r == c) ? 1.0f : 0.0f;
    }
    for (int i = 0; i < 20; i++) identity34(g.ptMtx[i]);
    g.curPosMtx = 0;
    for (int i = 0; i < 8; i++) g.curTexMtx[i] = GX_IDENTITY;
    std::memset(g.proj, 0, sizeof g.proj);
    for (int i = 0; i < 4; i++) g.proj[i][i] = 1.0f;
    g.projType = GX_ORTHOGRAPHIC;
    g.vpLeft = 0; g.vpTop = 0; g.vpWd = 640; g.vpHt = 480; g.vpNear = 0; g.vpFar = 1;
    g.zScale = 1.0f; g.zOffset = 0.0f;
    g.scLeft = 0; g.scTop = 0; g.scRight = 640; g.scBottom = 480;
    g.scOffX = 0; g.scOffY = 0;
    g.cull = GX_CULL_BACK;
    g.clip = GX_CLIP_ENABLE;
    g.lineWidth = 6; g.pointSize = 6;
    g.numTexGens = 1;
    // Generator i passes texture coordinate i through unchanged, with neither a texture matrix nor
    // a post matrix.
    for (int i = 0; i < 8; i++) g.texGen[i] = {GX_TG_MTX2x4, (u8)(GX_TG_TEX0 + i), 0, GX_IDENTITY, GX_PTIDENTITY};
    g.numChans = 0;
    for (auto& c : g.chan) c = {0, GX_SRC_REG, GX_SRC_VTX, GX_DF_NONE, GX_AF_NONE, 0};
    for (int i = 0; i < 2; i++) { g.amb[i] = {0, 0, 0, 0}; g.mat[i] = {255, 255, 255, 255}; }
    std::memset(g.light, 0, sizeof g.light);
    for (auto& m : g.map) { std::memset(&m.obj, 0, sizeof m.obj); m.tex = nullptr; m.loaded = 0; }
    for (auto& t : g.tlut) { t.format = 0; t.entries = 0; t.data.clear(); }
    g.numStages = 1;
    for (int i = 0; i < 16; i++) {
        TevStage& s = g.stage[i];
        // The first eight stages pair coordinate i with map i; the other eight start without a
        // texture.
        s.coord = (u8)(i < 8 ? i : GX_TEXCOORD_NULL);
        s.map = (u16)(i < 8 ? i : GX_TEXMAP_NULL);
        s.chan = GX_COLOR0A0;
        // With the first three inputs zero, the stage's sum comes down to its last input, here the
        // rasterised colour. The alpha inputs below do the same.
        s.cin[0] = GX_CC_ZERO; s.cin[1] = GX_CC_ZERO; s.cin[2] = GX_CC_ZERO; s.cin[3] = GX_CC_RASC;
        s.ain[0] = GX_CA_ZERO; s.ain[1] = GX_CA_ZERO; s.ain[2] = GX_CA_ZERO; s.ain[3] = GX_CA_RASA;
        s.cop = GX_TEV_ADD; s.cbias = GX_TB_ZERO; s.cscale = GX_CS_SCALE_1; s.cclamp = 1; s.cout = GX_TEVPREV;
        s.aop = GX_TEV_ADD; s.abias = GX_TB_ZERO; s.ascale = GX_CS_SCALE_1; s.aclamp = 1; s.aout = GX_TEVPREV;
        s.kcsel = GX_TEV_KCSEL_1_4; s.kasel = GX_TEV_KASEL_1; s.rasSwap = 0; s.texSwap = 0;
        s.indStage = 0; s.indFmt = GX_ITF_8; s.indBias = GX_ITB_NONE; s.indMtx = GX_ITM_OFF;
        s.indWrapS = GX_ITW_OFF; s.indWrapT = GX_ITW_OFF; s.indAddPrev = 0;
    }
    g.numIndStages = 0;
    for (int i = 0; i < 4; i++) g.ind[i] = {(u8)i, (u8)i, GX_ITS_1, GX_ITS_1};
    std::memset(g.indMtx, 0, sizeof g.indMtx);
    std::memset(g.indExp, 0, sizeof g.indExp);
    g.zTexOp = GX_ZT_DISABLE; g.zTexFmt = GX_TF_Z24X8; g.zTexBias = 0;
    std::memset(g.reg, 0, sizeof g.reg);
    for (auto& k : g.kcolor) k = {0, 0, 0, 0};
    // Each swap table starts as the identity: channel c is taken from channel c.
    for (int t = 0; t < 4; t++)
        for (int c = 0; c < 4; c++) g.swap[t][c] = (u8)c;
    g.alphaComp0 = GX_ALWAYS; g.alphaRef0 = 0; g.alphaOp = GX_AOP_AND; g.alphaComp1 = GX_ALWAYS; g.alphaRef1 = 0;
    g.fogType = GX_FOG_NONE; g.fogStart = 0; g.fogEnd = 0; g.fogNear = 0; g.fogFar = 0; g.fogColor = {0, 0, 0, 0};
    g.blendMode = GX_BM_NONE; g.blendSrc = GX_BL_ONE; g.blendDst = GX_BL_ZERO; g.logicOp = GX_LO_COPY;
    g.colorUpdate = 1; g.alphaUpdate = 1;
    g.zCompare = 1; g.zFunc = GX_LEQUAL; g.zUpdate = 1; g.zBeforeTex = 1;
    g.dither = 1; g.dstAlphaOn = 0; g.dstAlpha = 0;
    g.pixelFmt = GX_PF_RGB8_Z24;
    g.clearColor = {0, 0, 0, 0}; g.clearZ = GX_MAX_Z24;
    g.dispLeft = 0; g.dispTop = 0; g.dispWd = 640; g.dispHt = 480; g.dispDstWd = 640; g.dispDstHt = 480;
    g.yScale = 1.0f; g.copyAA = 0; g.copyVF = 0;
    const u8 vf[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(g.vfilter, vf, 7);
    g.texLeft = 0; g.texTop = 0; g.texWd = 0; g.texHt = 0; g.texDstWd = 0; g.texDstHt = 0;
    g.texDstFmt = GX_TF_RGBA8; g.texMip = 0;
    g.inBegin = 0;
    textureInvalidateAll();
}

// ---- vertex assembly ----

// The vertices held for the primitive being assembled.
struct Assembly {
    // What is kept depends on the primitive: up to three or four vertices for triangles and quads,
    // the last two for a strip, the hub and the last one for a fan, the last one for a line strip.
    OutVtx prim[4];
    u32 count;  // vertices held for the current primitive
    u32 index;  // vertices of the primitive so far
};

// The vertex being written. Only its matrix indices, colour count and cursor start afresh after
// each vertex; a position, normal, colour or coordinate not given again keeps the value of the
// vertex before.
InVtx s_cur;
Assembly s_asm;
bool g_noRender;   // every command is accepted and nothing is drawn

// With worker threads a primitive's vertices are queued as given and transformed by the thread
// that draws them (see rasterPrimOpen).
bool s_defer;   // the primitive being submitted is queued so
u32 s_kept;     // its vertices queued so far
bool s_tailKept;  // the last primitive was queued so; vertices without a new GXBegin continue it

// Lighting of one channel pair for a vertex, in eye space.
template <class S>
void lightChannel(const S& g, int ch, const f32 eyePos[3], const f32 eyeNrm[3], const InVtx& v, f32 out[4]) {
    f32 lm4[2][4] = {}, ls4[2][4] = {};  // each part's material and light sums
    bool lit[2];
    for (int part = 0; part < 2; part++) {  // 0 colour, 1 alpha
        // chan holds the two colour channels at 0 and 1 and their alpha partners at 2 and 3, so
        // pair 1 uses entries 1 and 3.
        const Chan& c = g.chan[ch + part * 2];
        const int n0 = part == 0 ? 0 : 3, n1 = part == 0 ? 3 : 4;
        // each source read only where it is used (a vertex's lighting runs for every vertex)
        auto source = [&](u8 src, const GXColor& reg, f32 to[4]) {
            if (src == GX_SRC_VTX) {
                for (int k = 0; k < 4; k++) to[k] = v.clr[ch][k];
            } else {
                to[0] = (f32)reg.r, to[1] = (f32)reg.g, to[2] = (f32)reg.b, to[3] = (f32)reg.a;
            }
        };
        f32* const mat = lm4[part];
        f32* const sum = ls4[part];
        source(c.matSrc, g.mat[ch], mat);
        lit[part] = c.enable;
        // With lighting off the material is the result, and neither the ambient colour nor the
        // lights are read.
        if (!c.enable) {
            if (part == 0) out[0] = mat[0], out[1] = mat[1], out[2] = mat[2];
            else out[3] = mat[3];
            continue;
        }
        source(c.ambSrc, g.amb[ch], sum);
        // Visits the set bits from the lowest up, clearing each in turn: mask 5 lights with light
        // 0, then light 2.
        for (u32 lm = c.lightMask & 255u; lm; lm &= lm - 1) {
            const int li = __builtin_ctz(lm);
            const GXLightObj& L = g.light[li];
            f32 ld[3] = {L.pos.x - eyePos[0], L.pos.y - eyePos[1], L.pos.z - eyePos[2]};
            const f32 dist2 = ld[0] * ld[0] + ld[1] * ld[1] + ld[2] * ld[2];
            const f32 dist = std::sqrt(dist2);
            // A light exactly at the vertex keeps a zero direction, which avoids a division by
            // zero.
            if (dist > 0.0f) {
                // one division for the three: each lane rounds as its own would
                alignas(16) f32 q[4];
                _mm_store_ps(q, _mm_div_ps(_mm_setr_ps(ld[0], ld[1], ld[2], 1.0f), _mm_set1_ps(dist)));
                ld[0] = q[0], ld[1] = q[1], ld[2] = q[2];
            }
            f32 diff = 1.0f;
            // Without a diffuse function a light counts in full. Without GX_DF_CLAMP, a surface
            // turned away gives a negative factor that takes light out of the sum.
            if (c.diffFn != GX_DF_NONE) {
                diff = ld[0] * eyeNrm[0] + ld[1] * eyeNrm[1] + ld[2] * eyeNrm[2];
                if (c.diffFn == GX_DF_CLAMP && diff < 0.0f) diff = 0.0f;
            }
            f32 attn = 1.0f;
            if (c.attnFn == GX_AF_SPOT) {
                // dir holds the reversed spot direction, so this is the angle off the spot's axis
                const f32 cosA = ld[0] * L.dir.x + ld[1] * L.dir.y + ld[2] * L.dir.z;
                // A quadratic in the cosine over a quadratic in the distance. A negative top is
                // cut to 0, and a bottom of 0 or less switches the light off instead of dividing.
                // GXInitLightSpot and GXInitLightDistAttn supply the six coefficients.
                f32 aa = L.a0 + L.a1 * cosA + L.a2 * cosA * cosA;
                if (aa < 0.0f) aa = 0.0f;
                const f32 da = L.k0 + L.k1 * dist + L.k2 * dist2;
                attn = da > 0.0f ? aa / da : 0.0f;
            } else if (c.attnFn == GX_AF_SPEC) {
                // specular: the light's direction holds the half-angle vector
                f32 nh = eyeNrm[0] * L.dir.x + eyeNrm[1] * L.dir.y + eyeNrm[2] * L.dir.z;
                // For this kind of light the position holds a direction (see GXInitSpecularDir),
                // so its sign tells whether the surface faces the light. If it does not, nh
                // becomes 0 and the attenuation falls back to a0 / k0.
                const f32 nl = eyeNrm[0] * L.pos.x + eyeNrm[1] * L.pos.y + eyeNrm[2] * L.pos.z;
                if (nl <= 0.0f || nh < 0.0f) nh = 0.0f;
                f32 aa = L.a0 + L.a1 * nh + L.a2 * nh * nh;
                if (aa < 0.0f) aa = 0.0f;
                const f32 da = L.k0 + L.k1 * nh + L.k2 * nh * nh;
                attn = da > 0.0f ? aa / da : 0.0f;
                if (c.diffFn != GX_DF_NONE) {
                    diff = nl;
                    if (c.diffFn == GX_DF_CLAMP && diff < 0.0f) diff = 0.0f;
                }
            }
            const f32 lc[4] = {(f32)L.color.r, (f32)L.color.g, (f32)L.color.b, (f32)L.color.a};
            // Only this part's lanes are added, so the colour pass leaves alpha alone and the
            // alpha pass leaves the colour alone.
            for (int k = n0; k < n1; k++) sum[k] += lc[k] * diff * attn;
        }
    }
    // clamped and scaled: the lit parts' channels in one division
    const __m128 m = _mm_setr_ps(lm4[0][0], lm4[0][1], lm4[0][2], lm4[1][3]);
    const __m128 s = _mm_setr_ps(ls4[0][0], ls4[0][1], ls4[0][2], ls4[1][3]);
    // max and min with the bound first keep a NaN sum as it is, as the scalar tests did
    const __m128 c = _mm_min_ps(_mm_set1_ps(255.0f), _mm_max_ps(_mm_setzero_ps(), s));
    alignas(16) f32 r[4];
    // The result is the material times the light sum clamped to 0..255, over 255: a material of
    // 200 under a sum of 51 gives 40, and under a sum of 300 gives 200.
    _mm_store_ps(r, _mm_div_ps(_mm_mul_ps(m, c), _mm_set1_ps(255.0f)));
    // An unlit part already wrote its material above, so only the lit parts are stored here.
    if (lit[0]) out[0] = r[0], out[1] = r[1], out[2] = r[2];
    if (lit[1]) out[3] = r[3];
}

template <class S>
void transformVertex(const S& g, const InVtx& v, OutVtx& o) {
    // Turns a row index into a slot: 9 gives slot 3. The remainder keeps a stray index inside the
    // ten matrices, so 31 reads slot 0.
    const u32 pm = (v.pnIdx / 3) % 10;
    const f32(*M)[4] = g.posMtx[pm];
    const f32 e[3] = {
        M[0][0] * v.pos[0] + M[0][1] * v.pos[1] + M[0][2] * v.pos[2] + M[0][3],
        M[1][0] * v.pos[0] + M[1][1] * v.pos[1] + M[1][2] * v.pos[2] + M[1][3],
        M[2][0] * v.pos[0] + M[2][1] * v.pos[1] + M[2][2] * v.pos[2] + M[2][3],
    };
    const f32(*P)[4] = g.proj;
    o.cx = P[0][0] * e[0] + P[0][1] * e[1] + P[0][2] * e[2] + P[0][3];
    o.cy = P[1][0] * e[0] + P[1][1] * e[1] + P[1][2] * e[2] + P[1][3];
    o.cz = P[2][0] * e[0] + P[2][1] * e[1] + P[2][2] * e[2] + P[2][3];
    // The fourth row of the projection is not read. In perspective, w is the distance in front of
    // the eye, so a point at z = -5 has w = 5; otherwise w is 1.
    o.cw = g.projType == GX_PERSPECTIVE ? -e[2] : 1.0f;
    o.ez = -e[2];

    f32 n[3] = {0, 0, 0};
    if (v.haveNrm) {
        // The product is not normalised again, so a normal matrix that scales also scales the
        // diffuse term.
        const f32(*N)[3] = g.nrmMtx[pm];
        n[0] = N[0][0] * v.nrm[0] + N[0][1] * v.nrm[1] + N[0][2] * v.nrm[2];
        n[1] = N[1][0] * v.nrm[0] + N[1][1] * v.nrm[1] + N[1][2] * v.nrm[2];
        n[2] = N[2][0] * v.nrm[0] + N[2][1] * v.nrm[1] + N[2][2] * v.nrm[2];
    }
    // Colours come before the texture coordinates because a generator may take a lit colour as its
    // source.
    for (int ch = 0; ch < 2; ch++) {
        if (ch < g.numChans) {
            lightChannel(g, ch, e, n, v, o.col[ch]);
        } else {
            o.col[ch][0] = o.col[ch][1] = o.col[ch][2] = o.col[ch][3] = 0.0f;
        }
    }

    // The order matters: a generator whose source is GX_TG_TEXCOORD0 to 6 reads an output that an
    // earlier pass of this loop must have written.
    for (int i = 0; i < g.numTexGens; i++) {
        const TexGen& tg = g.texGen[i];
        // A texture coordinate supplies only the first two values. The third and fourth stay 1, so
        // both of the matrix's last columns are added to it.
        f32 in[4] = {0, 0, 1, 1};
        if (tg.src >= GX_TG_TEX0 && tg.src <= GX_TG_TEX7) {
            in[0] = v.tex[tg.src - GX_TG_TEX0][0];
            in[1] = v.tex[tg.src - GX_TG_TEX0][1];
        } else if (tg.src == GX_TG_POS) {
            in[0] = v.pos[0]; in[1] = v.pos[1]; in[2] = v.pos[2];
        } else if (tg.src == GX_TG_NRM) {
            in[0] = v.nrm[0]; in[1] = v.nrm[1]; in[2] = v.nrm[2];
        } else if (tg.src == GX_TG_COLOR0 || tg.src == GX_TG_COLOR1) {
            const int ch = tg.src - GX_TG_COLOR0;
            // Colours are held as 0..255 and become coordinates in 0..1, so 51 gives 0.2.
            in[0] = o.col[ch][0] / 255.0f; in[1] = o.col[ch][1] / 255.0f;
        } else if (tg.src >= GX_TG_TEXCOORD0 && tg.src <= GX_TG_TEXCOORD6) {
            const int k = tg.src - GX_TG_TEXCOORD0;
            in[0] = o.tex[k][0]; in[1] = o.tex[k][1];
        }
        // An index carried by the vertex wins over the generator's own matrix; GX_IDENTITY in the
        // vertex means it has no choice of its own.
        u32 mid = v.texIdx[i] != GX_IDENTITY ? v.texIdx[i] : tg.mtx;
        f32 r[3] = {in[0], in[1], 1.0f};
        if (tg.func == GX_TG_MTX2x4 || tg.func == GX_TG_MTX3x4) {
            if (mid >= GX_TEXMTX0 && mid < GX_IDENTITY) {
                const f32(*T)[4] = g.texMtx[(mid - GX_TEXMTX0) / 3];
                for (int k = 0; k < 3; k++) r[k] = T[k][0] * in[0] + T[k][1] * in[1] + T[k][2] * in[2] + T[k][3] * in[3];
                // The third row was multiplied as well, but a 2x4 generator has a fixed divisor of
                // 1.
                if (tg.func == GX_TG_MTX2x4) r[2] = 1.0f;
            } else {
                r[0] = in[0]; r[1] = in[1]; r[2] = tg.func == GX_TG_MTX3x4 ? in[2] : 1.0f;
            }
        }
        // Done before the post matrix, which therefore works on a unit vector. A zero vector is
        // left as it is.
        if (tg.normalize) {
            const f32 l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            if (l > 0.0f) { r[0] /= l; r[1] /= l; r[2] /= l; }
        }
        if (tg.postMtx >= GX_PTTEXMTX0 && tg.postMtx < GX_PTIDENTITY) {
            const f32(*T)[4] = g.ptMtx[(tg.postMtx - GX_PTTEXMTX0) / 3];
            f32 p[3];
            // The post matrix sees three values and an implied fourth of 1, so its last column is
            // added as a plain offset.
            for (int k = 0; k < 3; k++) p[k] = T[k][0] * r[0] + T[k][1] * r[1] + T[k][2] * r[2] + T[k][3];
            r[0] = p[0]; r[1] = p[1]; r[2] = p[2];
        }
        o.tex[i][0] = r[0]; o.tex[i][1] = r[1]; o.tex[i][2] = r[2];
    }
}

template <class S>
void toScreen(const S& g, OutVtx& o) {
    const f32 iw = 1.0f / o.cw;
    // Assembly calls this before any clipping, so a vertex behind the eye gets useless screen
    // values here. clipAndDraw uses them as they are only when the triangle needs no cut, and
    // otherwise makes them again.
    const f32 nx = o.cx * iw, ny = o.cy * iw, nz = o.cz * iw;
    // Maps -1..1 onto the viewport and then takes off the scissor offset. With a width of 640 and
    // left 0, x = -1, 0 and 1 give 0, 320 and 640; y is turned over because screen rows count
    // downwards.
    o.sx = g.vpLeft + g.vpWd * 0.5f * (1.0f + nx) - (f32)g.scOffX;
    o.sy = g.vpTop + g.vpHt * 0.5f * (1.0f - ny) - (f32)g.scOffY;
    // Normalised depth runs from -1 at the near plane to 0 at the far plane: -1 gives vpNear and 0
    // gives vpFar.
    f32 d = g.vpFar + nz * (g.vpFar - g.vpNear);  // 0..1
    d = d * g.zScale + g.zOffset;
    // The clamp keeps the scaled value below within 24 bits, since scale and offset can push it
    // out of 0..1.
    if (d < 0.0f) d = 0.0f;
    if (d > 1.0f) d = 1.0f;
    o.sz = d * 16777215.0f;
}

// Blends the clip-space position, eye depth, colours and coordinates, with t = 0 giving a. The
// screen fields are left unset, so toScreen must run on the result before it is drawn.
OutVtx lerpVtx(const OutVtx& a, const OutVtx& b, f32 t) {
    OutVtx r;
    r.cx = a.cx + (b.cx - a.cx) * t; r.cy = a.cy + (b.cy - a.cy) * t;
    r.cz = a.cz + (b.cz - a.cz) * t; r.cw = a.cw + (b.cw - a.cw) * t;
    r.ez = a.ez + (b.ez - a.ez) * t;
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 4; k++) r.col[c][k] = a.col[c][k] + (b.col[c][k] - a.col[c][k]) * t;
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++) r.tex[i][k] = a.tex[i][k] + (b.tex[i][k] - a.tex[i][k]) * t;
    return r;
}

// Clips against the near plane (z >= -w) and the far plane (z <= 0), then rasterises a fan.
template <class S, class E>
void clipAndDraw(const S& g, E& emit, const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    // wholly between the planes: nothing to cut, and the vertices already hold their screen places
    auto within = [](const OutVtx& v) { return v.cz + v.cw >= 0.0f && -v.cz >= 0.0f; };
    if (g.clip == GX_CLIP_ENABLE && within(a) && within(b) && within(c)) {
        emit(a, b, c);
        return;
    }
    // Each plane adds at most one corner to a convex shape, so three corners become at most five
    // and the nine places suffice.
    OutVtx buf0[9], buf1[9];
    int n = 3;
    buf0[0] = a; buf0[1] = b; buf0[2] = c;
    OutVtx* in = buf0;
    OutVtx* out = buf1;
    if (g.clip == GX_CLIP_ENABLE) {
        for (int plane = 0; plane < 2; plane++) {
            // Signed distance to the plane, with zero or more on the side that is kept.
            auto dist = [plane](const OutVtx& v) { return plane == 0 ? v.cz + v.cw : -v.cz; };
            int m = 0;
            for (int i = 0; i < n; i++) {
                const OutVtx& p = in[i];
                const OutVtx& q = in[(i + 1) % n];
                const f32 dp = dist(p), dq = dist(q);
                if (dp >= 0.0f) out[m++] = p;
                // An edge whose ends lie on different sides gets a new corner where it crosses the
                // plane: distances 3 and -1 give t = 0.75. The signs differ, so the divisor cannot
                // be zero.
                if ((dp >= 0.0f) != (dq >= 0.0f)) out[m++] = lerpVtx(p, q, dp / (dp - dq));
            }
            n = m;
            OutVtx* t = in; in = out; out = t;
            // Fewer than three corners means the whole triangle lay outside this plane.
            if (n < 3) return;
        }
    } else {
        // With clipping off there is no cut to remove points behind the eye, so one such vertex
        // drops the whole triangle before the division by w.
        for (int i = 0; i < 3; i++)
            if (in[i].cw <= 0.0f) return;
    }
    for (int i = 0; i < n; i++) toScreen(g, in[i]);
    // The cut shape is convex, so a fan from its first corner covers it: five corners give three
    // triangles.
    for (int i = 1; i + 1 < n; i++) emit(in[0], in[i], in[i + 1]);
}

template <class S, class E>
void emitTriangle(const S& g, E& emit, const OutVtx& a, const OutVtx& b, const OutVtx& c) {
    if (g.cull == GX_CULL_ALL) return;
    // Facing is judged only when all three vertices have a positive w. A triangle reaching behind
    // the eye has no usable projected outline yet and goes to the clipper without being culled.
    if (g.cull != GX_CULL_NONE) {
        // facing from the projected positions; clockwise on screen (y down) is the front
        if (a.cw > 0.0f && b.cw > 0.0f && c.cw > 0.0f) {
            const f32 ax = a.cx / a.cw, ay = -a.cy / a.cw;
            const f32 bx = b.cx / b.cw, by = -b.cy / b.cw;
            const f32 cx = c.cx / c.cw, cy = -c.cy / c.cw;
            // Twice the signed area. With y down, (0,0), (1,0), (0,1) runs clockwise and gives 1,
            // so it is a front. A triangle of zero area is not a front and is dropped under
            // GX_CULL_BACK.
            const f32 area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
            const bool front = area > 0.0f;
            if (g.cull == GX_CULL_FRONT && front) return;
            if (g.cull == GX_CULL_BACK && !front) return;
        }
    }
    clipAndDraw(g, emit, a, b, c);
}

// Lines and points become screen-aligned quads of the set width.
template <class S, class E>
void emitQuadAround(const S& g, E& emit, const OutVtx& a, const OutVtx& b, f32 half, bool point) {
    OutVtx p[2] = {a, b};
    // Lines are not cut at the planes: one end at or behind the eye drops the whole line.
    if (p[0].cw <= 0.0f || p[1].cw <= 0.0f) return;
    toScreen(g, p[0]);
    toScreen(g, p[1]);
    // Each corner is a full copy of one end, so colours and coordinates vary along the line and
    // stay constant across it.
    OutVtx q[4] = {p[0], p[0], p[1], p[1]};
    if (point) {
        q[0].sx -= half; q[0].sy -= half;
        q[1].sx += half; q[1].sy -= half;
        q[2] = p[0]; q[2].sx += half; q[2].sy += half;
        q[3] = p[0]; q[3].sx -= half; q[3].sy += half;
    } else {
        // A line with dx = 10 and dy = 3 is mainly horizontal, so its ends are moved up and down
        // by half, not at right angles to the line.
        const f32 dx = p[1].sx - p[0].sx, dy = p[1].sy - p[0].sy;
        // widen across the major axis, as the hardware does
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        const f32 ox = xMajor ? 0.0f : half, oy = xMajor ? half : 0.0f;
        q[0].sx -= ox; q[0].sy -= oy;
        q[1].sx += ox; q[1].sy += oy;
        q[2].sx += ox; q[2].sy += oy;
        q[3].sx -= ox; q[3].sy -= oy;
    }
    // The quads go straight to the sink, past emitTriangle, so lines and points are neither culled
    // nor clipped.
    emit(q[0], q[1], q[2]);
    emit(q[0], q[2], q[3]);
}

// One vertex into the primitive: transformed, lit, and assembled with those held before it.
template <class S, class E>
void assembleVertex(const S& g, Assembly& A, const InVtx& v, E& emit) {
    // Number of vertices that complete a separate shape. It is 0 for the kinds that draw from a
    // running window and go through the switch below.
    const u32 held = g.prim == GX_TRIANGLES ? 3 : (g.prim == GX_QUADS ? 4 : 0);
    if (A.count < held) {
        // made where the primitive holds it: no copy of the vertex
        A.index++;
        OutVtx* const P = A.prim;
        transformVertex(g, v, P[A.count]);
        toScreen(g, P[A.count]);
        if (++A.count < held) return;
        emitTriangle(g, emit, P[0], P[1], P[2]);
        // A quad is split along the diagonal from its first to its third vertex, and both halves
        // keep the quad's winding.
        if (held == 4) emitTriangle(g, emit, P[0], P[2], P[3]);
        A.count = 0;
        return;
    }
    OutVtx o;
    const u32 i = A.index++;
    transformVertex(g, v, o);
    toScreen(g, o);
    OutVtx* const P = A.prim;
    switch (g.prim) {
    case GX_TRIANGLES:
        P[A.count++] = o;
        if (A.count == 3) { emitTriangle(g, emit, P[0], P[1], P[2]); A.count = 0; }
        break;
    case GX_QUADS:
        P[A.count++] = o;
        if (A.count == 4) {
            emitTriangle(g, emit, P[0], P[1], P[2]);
            emitTriangle(g, emit, P[0], P[2], P[3]);
            A.count = 0;
        }
        break;
    case GX_TRIANGLESTRIP:
        // Every second triangle of a strip has its first two vertices exchanged so that all face
        // the same way: vertices 0, 1, 2 draw as 0, 1, 2 and vertex 3 draws 2, 1, 3. This parity
        // is why index must survive whenever assembly moves between threads.
        if (i >= 2) {
            if (i & 1) emitTriangle(g, emit, P[1], P[0], o);
            else emitTriangle(g, emit, P[0], P[1], o);
            P[0] = P[1];
            P[1] = o;
        } else {
            P[i] = o;
        }
        break;
    case GX_TRIANGLEFAN:
        // The hub in P[0] stays; only the last rim vertex is replaced.
        if (i >= 2) {
            emitTriangle(g, emit, P[0], P[1], o);
            P[1] = o;
        } else {
            P[i] = o;
        }
        break;
    case GX_LINES:
        P[A.count++] = o;
        // Widths are in sixths of a pixel, and a twelfth gives half the width: the default 6
        // becomes 0.5 to each side, one pixel in all.
        if (A.count == 2) { emitQuadAround(g, emit, P[0], P[1], g.lineWidth / 12.0f, false); A.count = 0; }
        break;
    case GX_LINESTRIP:
        if (i >= 1) emitQuadAround(g, emit, P[0], o, g.lineWidth / 12.0f, false);
        P[0] = o;
        break;
    case GX_POINTS:
        emitQuadAround(g, emit, o, o, g.pointSize / 12.0f, true);
        break;
    default:
        break;
    }
}

// The sink for triangles assembled on the command side. Worker threads pass their own sink through
// xfAssemble instead.
auto s_draw = [](const OutVtx& a, const OutVtx& b, const OutVtx& c) { rasterTriangle(a, b, c); };

// The transform state of a queued primitive: the texture and post-transform matrices and the
// lights only when something reads them (a field not copied is never read).
void takeXf(XfState& x) {
    // A copy is needed because the setters go on changing gxwk while the primitive waits for a
    // thread. The field list must cover whatever the templates above read through S; a field
    // missed here would be drawn with a stale value.
    const GXState& g = gxwk;
    std::memcpy(x.posMtx, g.posMtx, sizeof x.posMtx);
    std::memcpy(x.nrmMtx, g.nrmMtx, sizeof x.nrmMtx);
    bool post = false;
    for (int i = 0; i < g.numTexGens; i++) post |= g.texGen[i].postMtx >= GX_PTTEXMTX0 && g.texGen[i].postMtx < GX_PTIDENTITY;
    if (g.numTexGens) std::memcpy(x.texMtx, g.texMtx, sizeof x.texMtx);
    if (post) std::memcpy(x.ptMtx, g.ptMtx, sizeof x.ptMtx);
    u32 lights = 0;
    for (int ch = 0; ch < g.numChans && ch < 2; ch++)
        for (int part = 0; part < 2; part++) {
            const Chan& c = g.chan[ch + part * 2];
            // Collects the lights of the enabled parts only, since lightChannel reads no light for
            // a disabled one.
            if (c.enable) lights |= c.lightMask;
        }
    for (int i = 0; i < 8; i++)
        if (lights & (1u << i)) x.light[i] = g.light[i];
    std::memcpy(x.proj, g.proj, sizeof x.proj);
    x.projType = g.projType;
    x.vpLeft = g.vpLeft, x.vpTop = g.vpTop, x.vpWd = g.vpWd, x.vpHt = g.vpHt, x.vpNear = g.vpNear, x.vpFar = g.vpFar;
    x.zScale = g.zScale, x.zOffset = g.zOffset;
    x.scOffX = g.scOffX, x.scOffY = g.scOffY;
    x.cull = g.cull, x.clip = g.clip;
    x.lineWidth = g.lineWidth, x.pointSize = g.pointSize;
    x.prim = g.prim;
    x.numTexGens = g.numTexGens;
    std::memcpy(x.texGen, g.texGen, sizeof x.texGen);
    x.numChans = g.numChans;
    std::memcpy(x.chan, g.chan, sizeof x.chan);
    std::memcpy(x.amb, g.amb, sizeof x.amb);
    std::memcpy(x.mat, g.mat, sizeof x.mat);
}

// The leading bytes of a vertex its transform reads (see InVtx), in 16-byte pieces.
template <class S>
u32 keptBytes(const S& g) {
    // Relies on the order of fields in InVtx: what is usually needed lies first, and each later
    // field in use moves the end outwards. A new field read by transformVertex or lightChannel has
    // to be counted here as well, or queued vertices lose it.
    size_t end = offsetof(InVtx, texIdx);  // matrix index, flags, position and normal
    if (g.numTexGens) end = offsetof(InVtx, texIdx) + sizeof(u32) * g.numTexGens;
    for (int i = 0; i < g.numTexGens; i++) {
        const u32 src = g.texGen[i].src;
        if (src >= GX_TG_TEX0 && src <= GX_TG_TEX7) end = std::max(end, offsetof(InVtx, tex) + sizeof(InVtx::tex[0]) * (src - GX_TG_TEX0 + 1));
    }
    for (int ch = 0; ch < g.numChans && ch < 2; ch++)
        for (int part = 0; part < 2; part++) {
            const Chan& c = g.chan[ch + part * 2];
            if (c.matSrc == GX_SRC_VTX || c.ambSrc == GX_SRC_VTX) end = std::max(end, offsetof(InVtx, clr) + sizeof(InVtx::clr[0]) * (ch + 1));
        }
    // Rounds up to a multiple of 16, so 41 bytes become 48. The indexed path writes vertices in
    // 16-byte lines and depends on this.
    return (u32)((end + 15) & ~(size_t)15);
}

XfState s_backXf;       // a queued primitive taken back, or the last one's state
HostVec<InVtx> s_back;  // its vertices

// The queued vertices of the open primitive drawn on the command side after all, with the state
// they were given in; the rest of the primitive follows them there.
void finishPending() {
    s_defer = false;
    s_kept = 0;
    rasterPrimTakeBack(s_backXf, s_back);
    // The vertices are replayed from the first, so assembly starts from zero and the parity of a
    // strip comes out as it would have without the queue.
    s_asm.count = 0;
    s_asm.index = 0;
    for (const InVtx& v : s_back) assembleVertex(s_backXf, s_asm, v, s_draw);
}

// The end of a queued primitive: handed on whole.
void endKept() {
    s_defer = false;
    // rasterPrimOpen runs with the first vertex, so a primitive without vertices was never opened
    // and has nothing to close.
    if (s_kept == 0) return;
    s_kept = 0;
    s_tailKept = true;
    rasterPrimClose();
}

// Vertices after a queued primitive's end without a new GXBegin continue it: what the command side
// would hold of it, from its first and last two vertices.
void restoreTail() {
    s_tailKept = false;
    u32 n;
    InVtx tail[3];
    // Fetches the state the last queued primitive was drawn with, its vertex count, and its first
    // and last two vertices. They are transformed with that state, not with whatever the setters
    // have put in gxwk since.
    rasterPrimTail(s_backXf, n, tail);
    const XfState& x = s_backXf;
    OutVtx o[3];
    for (int k = 0; k < 3; k++) {
        transformVertex(x, tail[k], o[k]);
        toScreen(x, o[k]);
    }
    // Keeping the count preserves the parity: after five vertices the next one has index 5 and is
    // drawn with the odd winding.
    s_asm.index = n;
    s_asm.count = 0;  // GXEnd
    switch (x.prim) {
    case GX_TRIANGLESTRIP:
        // tail[1] and tail[2] are the last two vertices. With only one vertex given, just the
        // first place is filled and the next vertex fills the second.
        if (n >= 2) { s_asm.prim[0] = o[1]; s_asm.prim[1] = o[2]; }
        else s_asm.prim[0] = o[0];
        break;
    case GX_TRIANGLEFAN:
        s_asm.prim[0] = o[0];
        if (n >= 2) s_asm.prim[1] = o[2];
        break;
    case GX_LINESTRIP:
        s_asm.prim[0] = o[2];
        break;
    default:
        break;
    }
}

// A setter of the transform state: a queued primitive's vertices so far are made with the state
// before it.
inline void xfChanging() {
    // Has to run before the setter writes its value. With no vertex queued yet there is nothing to
    // rescue, because the state is copied only at the first vertex.
    if (s_defer && s_kept) finishPending();
}

void vertexDone() {
    GXState& g = gxwk;
    if (g_noRender) {
        // Only the count goes on, which leaves the primitive's position right without any
        // arithmetic on the vertex.
        s_asm.index++;
    } else if (s_defer) {
        // The state is copied at the first vertex, not in GXBegin, so a setter called between the
        // two still takes effect. The vertex size is also fixed here for the whole primitive.
        if (s_kept++ == 0) takeXf(rasterPrimOpen(keptBytes(g)));
        rasterPrimVertex(s_cur);
    } else {
        // Vertices given after a queued primitive has ended first need the window that the command
        // side never built.
        if (s_tailKept) restoreTail();
        assembleVertex(g, s_asm, s_cur, s_draw);
    }
    // next vertex: matrix indices fall back to the current ones
    s_cur.pnIdx = g.curPosMtx;
    // An index written for one vertex does not carry over to the next.
    for (int k = 0; k < 8; k++) s_cur.texIdx[k] = g.curTexMtx[k];
    s_cur.clrCount = 0;
    g.attrCursor = 0;
    // The count is kept for reading only: vertices beyond the number given to GXBegin are still
    // assembled.
    if (g.vtxLeft) g.vtxLeft--;
}

// The attribute that is due next, or GX_VA_NULL when none is. The put functions compare it with
// their own kind, so a call out of turn is ignored and does not move the cursor.
inline u8 currentAttr() {
    const GXState& g = gxwk;
    return g.attrCursor < g.attrCount ? g.attrOrder[g.attrCursor] : (u8)GX_VA_NULL;
}

// Advances past the attribute just written; a finished vertex is transformed.
inline void attrDone() {
    GXState& g = gxwk;
    // The vertex is complete with the last attribute of the order GXBegin built, so no separate
    // call ends it.
    if (++g.attrCursor >= g.attrCount) vertexDone();
}

// Reads one big-endian component. Integers are divided by two to the power frac: the bytes 01 80
// as GX_S16 with frac 8 are 384 / 256 = 1.5. Floats ignore frac, and an unknown type reads as 0.
f32 readComp(const u8* p, u8 type, u8 frac) {
    f32 v = 0;
    switch (type) {
    case GX_U8: v = p[0]; break;
    case GX_S8: v = (s8)p[0]; break;
    case GX_U16: v = (u16)(p[0] << 8 | p[1]); break;
    case GX_S16: v = (s16)(p[0] << 8 | p[1]); break;
    case GX_F32: {
        const u32 b = (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3];
        std::memcpy(&v, &b, 4);
        return v;
    }
    default: break;
    }
    return std::ldexp(v, -(int)frac);
}

// Depends on GX_U8 and GX_S8 coming first in the enumeration; the two 16-bit types follow.
u32 compSize(u8 type) { return type == GX_F32 ? 4 : (type <= GX_S8 ? 1 : 2); }

void readColor(const u8* p, u8 type, f32 out[4]) {
    switch (type) {
    case GX_RGB565: {
        const u32 v = (u32)p[0] << 8 | p[1];
        // Short channels are widened by repeating their top bits below, so the largest value
        // reaches 255: red 31 gives 248 | 7, and green 63 gives 252 | 3.
        out[0] = (f32)(((v >> 11) << 3) | (v >> 13)); out[1] = (f32)((((v >> 5) & 63) << 2) | ((v >> 9) & 3));
        out[2] = (f32)(((v & 31) << 3) | ((v >> 2) & 7)); out[3] = 255;
        break;
    }
    case GX_RGB8: case GX_RGBX8:
        out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = 255;
        break;
    case GX_RGBA4: {
        const u32 v = (u32)p[0] << 8 | p[1];
        // Four bits are widened by 17, which takes 15 to 255 and 8 to 136.
        out[0] = (f32)((v >> 12) * 17); out[1] = (f32)(((v >> 8) & 15) * 17);
        out[2] = (f32)(((v >> 4) & 15) * 17); out[3] = (f32)((v & 15) * 17);
        break;
    }
    case GX_RGBA6: {
        const u32 v = (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
        const u32 c[4] = {v >> 18, (v >> 12) & 63, (v >> 6) & 63, v & 63};
        // Six bits repeat their top two below: 63 gives 252 | 3 = 255.
        for (int k = 0; k < 4; k++) out[k] = (f32)((c[k] << 2) | (c[k] >> 4));
        break;
    }
    default:
        out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; out[3] = p[3];
        break;
    }
}

void indexed(u8 attr, u32 index) {
    GXState& g = gxwk;
    const u8* base = g.arrayBase[attr];
    // Without an array the vertex keeps what it held. The callers still move the cursor on, so the
    // attributes after it stay in step.
    if (!base) return;
    // The index is not checked against a length, so the array given to GXSetArray must reach the
    // largest index used.
    const u8* p = base + (size_t)index * g.arrayStride[attr];
    const AttrFmt& f = g.fmt[g.vtxFmt][attr];
    if (attr == GX_VA_POS) {
        const u32 n = f.cnt == GX_POS_XYZ ? 3 : 2;
        // A two-component position has z = 0.
        for (u32 k = 0; k < 3; k++) s_cur.pos[k] = k < n ? readComp(p + k * compSize(f.type), f.type, f.frac) : 0.0f;
    } else if (attr == GX_VA_NRM) {
        // Normals ignore the format's own fraction: bytes have 6 fractional bits, so 64 is 1.0,
        // and 16-bit values have 14, so 16384 is 1.0.
        const u8 frac = f.type == GX_S8 ? 6 : (f.type == GX_S16 ? 14 : 0);
        for (u32 k = 0; k < 3; k++) s_cur.nrm[k] = readComp(p + k * compSize(f.type), f.type, frac);
        s_cur.haveNrm = 1;
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        readColor(p, f.type, s_cur.clr[attr - GX_VA_CLR0]);
    } else if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) {
        const u32 n = f.cnt == GX_TEX_ST ? 2 : 1;
        for (u32 k = 0; k < 2; k++)
            s_cur.tex[attr - GX_VA_TEX0][k] = k < n ? readComp(p + k * compSize(f.type), f.type, f.frac) : 0.0f;
    }
}

void putPos(f32 x, f32 y, f32 z) {
    if (currentAttr() != GX_VA_POS) return;
    s_cur.pos[0] = x; s_cur.pos[1] = y; s_cur.pos[2] = z;
    attrDone();
}

void putNrm(f32 x, f32 y, f32 z) {
    if (currentAttr() != GX_VA_NRM) return;
    s_cur.nrm[0] = x; s_cur.nrm[1] = y; s_cur.nrm[2] = z;
    s_cur.haveNrm = 1;
    attrDone();
}

void putClr(f32 r, f32 g, f32 b, f32 a) {
    const u8 at = currentAttr();
    if (at != GX_VA_CLR0 && at != GX_VA_CLR1) return;
    f32* c = s_cur.clr[at - GX_VA_CLR0];
    c[0] = r; c[1] = g; c[2] = b; c[3] = a;
    attrDone();
}

void putTex(f32 s, f32 t) {
    const u8 at = currentAttr();
    if (at < GX_VA_TEX0 || at > GX_VA_TEX7) return;
    s_cur.tex[at - GX_VA_TEX0][0] = s;
    s_cur.tex[at - GX_VA_TEX0][1] = t;
    attrDone();
}

// Scales a directly given integer by the fraction set for this attribute in the format GXBegin
// chose: 384 with 8 fractional bits is 1.5.
f32 fix(s32 v, u8 attr) { return std::ldexp((f32)v, -(int)gxwk.fmt[gxwk.vtxFmt][attr].frac); }

}  // namespace

// ---- display lists ----
// A list holds the vertex calls themselves (16 bytes each) and is replayed through them, so indices
// are resolved against the arrays set when the list is called, as the hardware does.
namespace {

// These numbers are the first byte of each stored record, and GXCallDisplayList switches on them.
// The end mark is 0, so a zeroed stretch of a list ends the replay.
enum DlOp : u8 {
    DL_END_LIST = 0, DL_BEGIN, DL_END, DL_POS3F, DL_POS2F, DL_POS3S16, DL_POS2S16, DL_POS3U16, DL_POS3S8,
    DL_POS1X8, DL_POS1X16, DL_NRM3F, DL_NRM3S16, DL_NRM1X8, DL_NRM1X16, DL_CLR4U8, DL_CLR3U8, DL_CLR1U32,
    DL_CLR1X8, DL_CLR1X16, DL_TEX2F, DL_TEX2S16, DL_TEX2U16, DL_TEX2S8, DL_TEX1X8, DL_TEX1X16, DL_MTXIDX
};

// The one recording in progress. While active is set, the vertex calls write records here and
// leave the graphics state untouched.
struct DlRecorder {
    u8* base = nullptr;
    u32 size = 0, used = 0;
    bool active = false, overflow = false;
} s_dl;

// Carries a float through the integer arguments of a record bit for bit; bitsf turns it back.
u32 fbits(f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
}
f32 bitsf(u32 b) {
    f32 v;
    std::memcpy(&v, &b, 4);
    return v;
}

// Appends one record: the operation in byte 0, three zero bytes, then three 32-bit arguments. A
// record that does not fit is dropped whole and marks the list as overflowed until the next
// GXBeginDisplayList.
void dlPut(DlOp op, u32 a = 0, u32 b = 0, u32 c = 0) {
    if (s_dl.used + 16 > s_dl.size) {
        s_dl.overflow = true;
        return;
    }
    u8* p = s_dl.base + s_dl.used;
    p[0] = op;
    p[1] = p[2] = p[3] = 0;
    std::memcpy(p + 4, &a, 4);
    std::memcpy(p + 8, &b, 4);
    std::memcpy(p + 12, &c, 4);
    s_dl.used += 16;
}

}  // namespace

// Returns from the function it stands in, so it has to come before any change of state or capture.
// It ends in a block and is used without a semicolon.
#define DL_RECORD(...)        \
    if (s_dl.active) {        \
        dlPut(__VA_ARGS__);   \
        return;               \
    }

void GXBeginDisplayList(void* list, u32 size) {
    s_dl.base = (u8*)list;
    // A null list gets size 0, so the first record overflows and GXEndDisplayList returns 0
    // without a write.
    s_dl.size = list ? size : 0;
    s_dl.used = 0;
    s_dl.overflow = false;
    s_dl.active = true;
}

u32 GXEndDisplayList() {
    s_dl.active = false;
    // close the list with an end record and pad it to 32 bytes, as list sizes are
    do {
        // There is at least one end record: three records (48 bytes) and one end make 64, while
        // four records (64 bytes) need two ends to reach 96. On overflow the loop stops, since
        // used no longer grows.
        dlPut(DL_END_LIST);
    } while (!s_dl.overflow && s_dl.used % 32 != 0);
    return s_dl.overflow ? 0 : s_dl.used;
}

void GXCallDisplayList(const void* list, u32 nbytes) {
    // Calls made during a recording are ignored, so a list cannot be nested in another.
    if (!list || s_dl.active) return;
    const u8* p = (const u8*)list;
    // A remainder shorter than a record at the end of nbytes is not read.
    for (u32 off = 0; off + 16 <= nbytes; off += 16) {
        u32 a, b, c;
        std::memcpy(&a, p + off + 4, 4);
        std::memcpy(&b, p + off + 8, 4);
        std::memcpy(&c, p + off + 12, 4);
        switch ((DlOp)p[off]) {
        case DL_END_LIST: return;
        case DL_BEGIN: GXBegin((GXPrimitive)a, (GXVtxFmt)b, (u16)c); break;
        case DL_END: GXEnd(); break;
        case DL_POS3F: GXPosition3f32(bitsf(a), bitsf(b), bitsf(c)); break;
        case DL_POS2F: GXPosition2f32(bitsf(a), bitsf(b)); break;
        // Signed values were widened when recorded; the narrowing cast restores them, so -5
        // returns from 0xFFFFFFFB.
        case DL_POS3S16: GXPosition3s16((s16)a, (s16)b, (s16)c); break;
        case DL_POS2S16: GXPosition2s16((s16)a, (s16)b); break;
        case DL_POS3U16: GXPosition3u16((u16)a, (u16)b, (u16)c); break;
        case DL_POS3S8: GXPosition3s8((s8)a, (s8)b, (s8)c); break;
        case DL_POS1X8: GXPosition1x8((u8)a); break;
        case DL_POS1X16: GXPosition1x16((u16)a); break;
        case DL_NRM3F: GXNormal3f32(bitsf(a), bitsf(b), bitsf(c)); break;
        case DL_NRM3S16: GXNormal3s16((s16)a, (s16)b, (s16)c); break;
        case DL_NRM1X8: GXNormal1x8((u8)a); break;
        case DL_NRM1X16: GXNormal1x16((u16)a); break;
        case DL_CLR4U8: GXColor4u8((u8)(a >> 24), (u8)(a >> 16), (u8)(a >> 8), (u8)a); break;
        case DL_CLR3U8: GXColor3u8((u8)(a >> 24), (u8)(a >> 16), (u8)(a >> 8)); break;
        case DL_CLR1U32: GXColor1u32(a); break;
        case DL_CLR1X8: GXColor1x8((u8)a); break;
        case DL_CLR1X16: GXColor1x16((u16)a); break;
        case DL_TEX2F: GXTexCoord2f32(bitsf(a), bitsf(b)); break;
        case DL_TEX2S16: GXTexCoord2s16((s16)a, (s16)b); break;
        case DL_TEX2U16: GXTexCoord2u16((u16)a, (u16)b); break;
        case DL_TEX2S8: GXTexCoord2s8((s8)a, (s8)b); break;
        case DL_TEX1X8: GXTexCoord1x8((u8)a); break;
        case DL_TEX1X16: GXTexCoord1x16((u16)a); break;
        case DL_MTXIDX: GXMatrixIndex1x8((u8)a); break;
        // An unknown operation ends the replay instead of being skipped.
        default: return;
        }
    }
}

// ---- set-up ----

GXFifoObj* GXInit(void* base, u32 size) {
    // Queued work still reaches the EFB in gxwk, so it must finish before the thread count changes
    // and the state is reset.
    rasterSync();
    rasterSetThreads(hostOptions().gxThreads);
    // The first frame's setting; GXHostSetNoRender changes it afterwards.
    g_noRender = !hostDrawsFrame(0);
    resetState();
    s_fifo.base = base;
    s_fifo.size = size;
    efbClear(0, GX_MAX_Z24);
    return &s_fifo;
}
void GXHostReset() { GXInit(nullptr, 0); }

namespace gxi {

// The same rescue as xfChanging, offered outside this unit's unnamed namespace.
void xfFinishPending() {
    if (s_defer && s_kept) finishPending();
}

void xfAssemble(const XfState& xf, const u8* in, u32 stride, u32 n, void (*emit)(void* ctx, const OutVtx&, const OutVtx&, const OutVtx&), void* ctx) {
    // The assembly is local, so several threads can assemble different primitives at once without
    // touching s_asm.
    Assembly A;
    A.count = 0;
    A.index = 0;
    auto out = [emit, ctx](const OutVtx& a, const OutVtx& b, const OutVtx& c) { emit(ctx, a, b, c); };
    InVtx v;
    std::memset(&v, 0, sizeof v);  // the bytes past the kept ones, as a vertex taken back has them
    for (u32 i = 0; i < n; i++, in += stride) {
        // stride is the size keptBytes chose, which must not exceed sizeof(InVtx). The fields
        // beyond it are those this state does not read.
        std::memcpy(&v, in, stride);
        assembleVertex(xf, A, v, out);
    }
}

void xfAssembleIndexed(const XfState& xf, const u8* in, u32 stride, u32 nv, const u16* idx, u32 n,
                       void (*emit)(void* ctx, const OutVtx&, const OutVtx&, const OutVtx&), void* ctx) {
    // each vertex made once, as the primitive's assembly makes it where it holds it
    thread_local HostVec<OutVtx> made;
    // One store for each thread, kept between calls and only ever grown, so most primitives need
    // no allocation.
    if (made.size() < nv) made.resize(nv);
    InVtx v;
    std::memset(&v, 0, sizeof v);  // the bytes past the kept ones, as a vertex taken back has them
    for (u32 i = 0; i < nv; i++, in += stride) {
        std::memcpy(&v, in, stride);
        transformVertex(xf, v, made[i]);
        toScreen(xf, made[i]);
    }
    auto out = [emit, ctx](const OutVtx& a, const OutVtx& b, const OutVtx& c) { emit(ctx, a, b, c); };
    // The indices are not checked here; GXHostIndexedTriangles has already refused any that reach
    // nv. One or two indices left over at the end draw nothing.
    for (u32 k = 0; k + 3 <= n; k += 3) emitTriangle(xf, out, made[idx[k]], made[idx[k + 1]], made[idx[k + 2]]);
}

}  // namespace gxi

namespace {
// Records the arguments of GXBegin, GXPosition3f32 and GXTexCoord2f32; the other vertex forms are
// not captured. Positions lie flat, three floats each, and coordinates two each.
struct Capture {
    bool on = false;
    std::vector<GXHostBegin> begins;
    std::vector<f32> pos, tex;
} s_capture;
}  // namespace
void GXHostCaptureStart() {
    // Starting drops what was captured before. Stopping keeps it, so the getters can be used
    // afterwards.
    s_capture.on = true;
    s_capture.begins.clear(), s_capture.pos.clear(), s_capture.tex.clear();
}
void GXHostCaptureStop() { s_capture.on = false; }
u32 GXHostCapturedBegins() { return (u32)s_capture.begins.size(); }
GXHostBegin GXHostCapturedBegin(u32 i) { return i < s_capture.begins.size() ? s_capture.begins[i] : GXHostBegin{}; }
u32 GXHostCapturedPositions() { return (u32)s_capture.pos.size() / 3; }
void GXHostCapturedPosition(u32 i, f32 out[3]) {
    for (u32 k = 0; k < 3; k++) out[k] = 3 * i + k < s_capture.pos.size() ? s_capture.pos[3 * i + k] : 0.0f;
}
u32 GXHostCapturedTexCoords() { return (u32)s_capture.tex.size() / 2; }
void GXHostCapturedTexCoord(u32 i, f32 out[2]) {
    for (u32 k = 0; k < 2; k++) out[k] = 2 * i + k < s_capture.tex.size() ? s_capture.tex[2 * i + k] : 0.0f;
}
void GXHostSetThreads(int n) { rasterSetThreads(n); }
void GXHostSetChainPath(bool on) { rasterSetChainPath(on); }
void GXHostSetSpecialRows(bool on) { rasterSetSpecialRows(on); }
void GXHostSetByteRows(bool on) { rasterSetByteRows(on); }
void GXHostSetPairPath(bool on) { rasterSetPairPath(on); }
void GXHostSetWideSpans(bool on) { rasterSetWideSpans(on); }
void GXHostSetNoRender(bool on) { g_noRender = on; }
bool GXHostNoRender() { return g_noRender; }
// Prepares unlit textured quads whose vertices give position, colour and texture coordinate in
// that order, all direct. The texture map and the TEV inputs are not set here and stay the
// caller's choice.
void GXHostSetQuadState() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    // With lighting off and the material taken from the vertex, the vertex colour reaches the TEV
    // unchanged.
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumIndStages(0);
    GXSetCullMode(GX_CULL_NONE);
}

// True when no drawing, recording or capture would look at a vertex, so host code can leave out
// computing them.
bool GXHostVerticesUnused() { return g_noRender && !s_dl.active && !s_capture.on; }
void GXSetMisc(u32, u32) {}
void GXFlush() { rasterFlush(); }
// Only the texture copies queued are waited for here (the game may read them next; a copy queued early
// in the frame is long finished): the EFB is read through the host's views, and the XFB the display
// copy writes is waited for where it is presented or freed (rasterTouch). So the command side goes on
// with the next frame while the threads finish this one, as the console's processor would beside its
// graphics processor.
void GXDrawDone() {
    rasterFlush();
    rasterWaitCopies();
}
// Sends the queued work on without waiting; GXWaitDrawDone does the waiting for texture copies.
void GXSetDrawDone() { rasterFlush(); }
void GXWaitDrawDone() {
    rasterFlush();
    rasterWaitCopies();
}
void GXPixModeSync() {}
void GXInvalidateVtxCache() {}
void GXInvalidateTexAll() { textureInvalidateAll(); }
void GXAbortFrame() { gxwk.inBegin = 0; }

// ---- vertices ----

void GXClearVtxDesc() {
    std::memset(gxwk.desc, 0, sizeof gxwk.desc);
    // The position stays enabled after a clear, so a description is never left empty by this call.
    gxwk.desc[GX_VA_POS] = GX_DIRECT;
}
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    if (attr < GX_VA_MAX_ATTR) gxwk.desc[attr] = (u8)type;
}
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac) {
    if (fmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR) gxwk.fmt[fmt][attr] = {(u8)cnt, (u8)type, frac};
}
void GXSetArray(GXAttr attr, const void* base, u8 stride) {
    if (attr < GX_VA_MAX_ATTR) {
        // Only the address is kept. The data is read at each indexed vertex call, so the array
        // must still be valid then, and later changes to it do not reach vertices already given.
        gxwk.arrayBase[attr] = (const u8*)base;
        gxwk.arrayStride[attr] = stride;
    }
}

void GXBegin(GXPrimitive type, GXVtxFmt fmt, u16 nverts) {
    DL_RECORD(DL_BEGIN, (u32)type, (u32)fmt, nverts)
    if (s_capture.on) s_capture.begins.push_back(GXHostBegin{(u8)type, (u8)fmt, nverts});
    if (s_defer) endKept();  // the last primitive had no GXEnd
    // A new primitive does not continue the last one, so its tail is not needed any more.
    s_tailKept = false;
    GXState& g = gxwk;
    g.prim = (u8)type;
    // The mask keeps the format inside the table of eight.
    g.vtxFmt = (u8)(fmt & 7);
    g.vtxLeft = nverts;
    g.attrCount = 0;
    static const u8 order[] = {GX_VA_PNMTXIDX, GX_VA_TEX0MTXIDX, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX,
                               GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX,
                               GX_VA_TEX7MTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1,
                               GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5,
                               GX_VA_TEX6, GX_VA_TEX7};
    // Keeps the described attributes in the fixed order above, whatever the order of the
    // GXSetVtxDesc calls: position, colour 0 and texture 0 must then be given in that order for
    // each vertex.
    for (u8 a : order)
        if (g.desc[a] != GX_NONE) g.attrOrder[g.attrCount++] = a;
    g.attrCursor = 0;
    g.inBegin = 1;
    // Everything starts at zero except the matrix indices and the colours, which start as opaque
    // white for vertices that carry none.
    std::memset(&s_cur, 0, sizeof s_cur);
    s_cur.pnIdx = g.curPosMtx;
    for (int k = 0; k < 8; k++) s_cur.texIdx[k] = g.curTexMtx[k];
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 4; k++) s_cur.clr[c][k] = 255.0f;
    s_asm.count = 0;
    s_asm.index = 0;
    if (!g_noRender) rasterBegin();  // the batch's draw state (textures decoded) only when it is drawn
    if (g.attrCount == 0) g.inBegin = 0;
    // Queuing is chosen once for the whole primitive, and only when there are attributes to wait
    // for, something is drawn, and more than one thread is there to do it.
    s_defer = g.inBegin && !g_noRender && rasterThreads() > 1;
}
void GXEnd() {
    DL_RECORD(DL_END)
    gxwk.inBegin = 0;
    if (s_defer) endKept();
    // Vertices of an unfinished triangle or quad are dropped. The index stays, so a strip or fan
    // can go on if more vertices follow.
    s_asm.count = 0;
}

void GXHostIndexedTriangles(GXVtxFmt fmt, const u16* idx, u16 n, const f32* pos, const f32* nrm, const f32* tex,
                            bool texZero, u32 nv) {
    const bool withTex = tex || texZero;
    // All indices are checked before anything is opened; setting n to 0 also ends this loop. The
    // primitive is then begun and ended empty.
    for (u32 i = 0; i < n; i++)
        if (idx[i] >= nv) n = 0;  // an index past the arrays: nothing drawn
    auto given = [&] {
        for (u32 i = 0; i < n; i++) {
            const u32 k = idx[i];
            GXPosition3f32(pos[3 * k], pos[3 * k + 1], pos[3 * k + 2]);
            if (nrm) GXNormal3f32(nrm[3 * k], nrm[3 * k + 1], nrm[3 * k + 2]);
            if (tex) GXTexCoord2f32(tex[2 * k], tex[2 * k + 1]);
            else if (texZero) GXTexCoord2f32(0.0f, 0.0f);
        }
    };
    // Begun before the choice below, because this call decides s_defer and builds the attribute
    // order that is compared.
    GXBegin(GX_TRIANGLES, fmt, n);
    GXState& g = gxwk;
    // queued whole only where the calls would be queued one by one and each lands where it is meant
    bool whole = s_defer && !s_dl.active && !s_capture.on && n > 0;
    if (whole) {
        u8 want[3];
        u32 count = 0;
        want[count++] = GX_VA_POS;
        if (nrm) want[count++] = GX_VA_NRM;
        if (withTex) want[count++] = GX_VA_TEX0;
        // The description must hold exactly the attributes supplied, in this order. Otherwise the
        // separate calls would drop some values or leave vertices incomplete, and only those calls
        // reproduce that.
        whole = g.attrCount == count && g.attrCursor == 0 && std::memcmp(g.attrOrder, want, count) == 0;
    }
    if (!whole) {
        given();
        GXEnd();
        return;
    }
    const u32 keep = keptBytes(g);
    takeXf(rasterPrimOpen(keep));
    u8* at;
    u16* ix;
    // Yields room for nv vertices of keep bytes and for n indices. Each shared vertex is stored
    // once and later transformed once by xfAssembleIndexed.
    rasterPrimIndexed(nv, n, at, ix);
    // each vertex as the calls would leave it: the one GXBegin set up, its attributes written over it
    InVtx v = s_cur;
    if (nrm) v.haveNrm = 1;
    auto fill = [&](u32 k) {
        v.pos[0] = pos[3 * k], v.pos[1] = pos[3 * k + 1], v.pos[2] = pos[3 * k + 2];
        if (nrm) v.nrm[0] = nrm[3 * k], v.nrm[1] = nrm[3 * k + 1], v.nrm[2] = nrm[3 * k + 2];
        if (withTex) v.tex[0][0] = tex ? tex[2 * k] : 0.0f, v.tex[0][1] = tex ? tex[2 * k + 1] : 0.0f;
    };
    // made in registers from the first vertex's 16-byte lines (a vertex written field by field and
    // read back whole waits for its stores), and streamed past the caches as vertices given one by
    // one are: the flags and x, y; z and the normal; the first texture coordinate
    static_assert(offsetof(InVtx, pos) == 8 && offsetof(InVtx, nrm) == 20 && offsetof(InVtx, tex) == 64, "InVtx layout");
    __m128 line[sizeof(InVtx) / 16];
    std::memcpy(line, &v, sizeof line);
    const u32 lines = keep / 16;
    // The streaming stores need a 16-byte aligned address; keep is a multiple of 16, so an aligned
    // start stays aligned from vertex to vertex.
    for (u32 k = 0; k < nv; k++, at += keep) {
        const f32* const p = pos + 3 * k;
        // Joins the low half of the first line, which holds the matrix index and flags, with this
        // vertex's x and y.
        const __m128 l0 = _mm_shuffle_ps(line[0], _mm_setr_ps(p[0], p[1], 0.0f, 0.0f), _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 l1 = nrm ? _mm_setr_ps(p[2], nrm[3 * k], nrm[3 * k + 1], nrm[3 * k + 2])
                              : _mm_setr_ps(p[2], v.nrm[0], v.nrm[1], v.nrm[2]);
        _mm_stream_ps((f32*)at, l0);
        _mm_stream_ps((f32*)(at + 16), l1);
        for (u32 l = 2; l < lines; l++) {
            __m128 x = line[l];
            if (l == 4 && withTex)
                x = _mm_shuffle_ps(tex ? _mm_setr_ps(tex[2 * k], tex[2 * k + 1], 0.0f, 0.0f) : _mm_setzero_ps(), x, _MM_SHUFFLE(3, 2, 1, 0));
            _mm_stream_ps((f32*)(at + 16 * l), x);
        }
    }
    std::memcpy(ix, idx, sizeof(u16) * n);
    // The last vertex drawn is left in s_cur, as the separate calls would leave it, because a
    // vertex that follows inherits what it does not give.
    fill(idx[n - 1]);
    s_cur = v;
    // Counts the vertices as queued, so GXEnd closes the primitive instead of taking it for an
    // empty one.
    s_kept = n;
    g.vtxLeft = 0;
    GXEnd();
}

void GXPosition3f32(f32 x, f32 y, f32 z) {
    DL_RECORD(DL_POS3F, fbits(x), fbits(y), fbits(z))
    if (s_capture.on) s_capture.pos.insert(s_capture.pos.end(), {x, y, z});
    putPos(x, y, z);
}
void GXPosition2f32(f32 x, f32 y) {
    DL_RECORD(DL_POS2F, fbits(x), fbits(y))
    putPos(x, y, 0.0f);
}
void GXPosition3s16(s16 x, s16 y, s16 z) {
    DL_RECORD(DL_POS3S16, (u32)x, (u32)y, (u32)z)
    putPos(fix(x, GX_VA_POS), fix(y, GX_VA_POS), fix(z, GX_VA_POS));
}
void GXPosition2s16(s16 x, s16 y) {
    DL_RECORD(DL_POS2S16, (u32)x, (u32)y)
    putPos(fix(x, GX_VA_POS), fix(y, GX_VA_POS), 0.0f);
}
void GXPosition3u16(u16 x, u16 y, u16 z) {
    DL_RECORD(DL_POS3U16, x, y, z)
    putPos(fix(x, GX_VA_POS), fix(y, GX_VA_POS), fix(z, GX_VA_POS));
}
void GXPosition3s8(s8 x, s8 y, s8 z) {
    DL_RECORD(DL_POS3S8, (u32)x, (u32)y, (u32)z)
    putPos(fix(x, GX_VA_POS), fix(y, GX_VA_POS), fix(z, GX_VA_POS));
}
void GXPosition1x8(u8 i) {
    DL_RECORD(DL_POS1X8, i)
    if (currentAttr() == GX_VA_POS) { indexed(GX_VA_POS, i); attrDone(); }
}
void GXPosition1x16(u16 i) {
    DL_RECORD(DL_POS1X16, i)
    if (currentAttr() == GX_VA_POS) { indexed(GX_VA_POS, i); attrDone(); }
}
void GXNormal3f32(f32 x, f32 y, f32 z) {
    DL_RECORD(DL_NRM3F, fbits(x), fbits(y), fbits(z))
    putNrm(x, y, z);
}
void GXNormal3s16(s16 x, s16 y, s16 z) {
    // The fraction is fixed at 14 bits, whatever the vertex format says: 16384 is 1.0.
    DL_RECORD(DL_NRM3S16, (u32)x, (u32)y, (u32)z)
    putNrm(std::ldexp((f32)x, -14), std::ldexp((f32)y, -14), std::ldexp((f32)z, -14));
}
void GXNormal1x8(u8 i) {
    DL_RECORD(DL_NRM1X8, i)
    if (currentAttr() == GX_VA_NRM) { indexed(GX_VA_NRM, i); attrDone(); }
}
void GXNormal1x16(u16 i) {
    DL_RECORD(DL_NRM1X16, i)
    if (currentAttr() == GX_VA_NRM) { indexed(GX_VA_NRM, i); attrDone(); }
}
void GXColor4u8(u8 r, u8 g, u8 b, u8 a) {
    DL_RECORD(DL_CLR4U8, (u32)r << 24 | (u32)g << 16 | (u32)b << 8 | a)
    putClr(r, g, b, a);
}
void GXColor3u8(u8 r, u8 g, u8 b) {
    DL_RECORD(DL_CLR3U8, (u32)r << 24 | (u32)g << 16 | (u32)b << 8)
    putClr(r, g, b, 255);
}
void GXColor1u32(u32 c) {
    // Red is in the highest byte, the packing the recorded colour forms also use.
    DL_RECORD(DL_CLR1U32, c)
    putClr((f32)(c >> 24), (f32)((c >> 16) & 255), (f32)((c >> 8) & 255), (f32)(c & 255));
}
void GXColor1x8(u8 i) {
    DL_RECORD(DL_CLR1X8, i)
    const u8 at = currentAttr();
    // One call serves both colours: the cursor tells whether colour 0 or colour 1 is due.
    if (at == GX_VA_CLR0 || at == GX_VA_CLR1) { indexed(at, i); attrDone(); }
}
void GXColor1x16(u16 i) {
    DL_RECORD(DL_CLR1X16, i)
    const u8 at = currentAttr();
    if (at == GX_VA_CLR0 || at == GX_VA_CLR1) { indexed(at, i); attrDone(); }
}
void GXTexCoord2f32(f32 s, f32 t) {
    DL_RECORD(DL_TEX2F, fbits(s), fbits(t))
    if (s_capture.on) s_capture.tex.insert(s_capture.tex.end(), {s, t});
    putTex(s, t);
}
void GXTexCoord2s16(s16 s, s16 t) {
    DL_RECORD(DL_TEX2S16, (u32)s, (u32)t)
    const u8 at = currentAttr();
    // The attribute is looked up before converting, because each of the eight coordinates can have
    // its own fraction.
    if (at >= GX_VA_TEX0 && at <= GX_VA_TEX7) putTex(fix(s, at), fix(t, at));
}
void GXTexCoord2u16(u16 s, u16 t) {
    DL_RECORD(DL_TEX2U16, s, t)
    const u8 at = currentAttr();
    if (at >= GX_VA_TEX0 && at <= GX_VA_TEX7) putTex(fix(s, at), fix(t, at));
}
void GXTexCoord2s8(s8 s, s8 t) {
    DL_RECORD(DL_TEX2S8, (u32)s, (u32)t)
    const u8 at = currentAttr();
    if (at >= GX_VA_TEX0 && at <= GX_VA_TEX7) putTex(fix(s, at), fix(t, at));
}
void GXTexCoord1x8(u8 i) {
    DL_RECORD(DL_TEX1X8, i)
    const u8 at = currentAttr();
    if (at >= GX_VA_TEX0 && at <= GX_VA_TEX7) { indexed(at, i); attrDone(); }
}
void GXTexCoord1x16(u16 i) {
    DL_RECORD(DL_TEX1X16, i)
    const u8 at = currentAttr();
    if (at >= GX_VA_TEX0 && at <= GX_VA_TEX7) { indexed(at, i); attrDone(); }
}
void GXMatrixIndex1x8(u8 index) {
    DL_RECORD(DL_MTXIDX, index)
    const u8 at = currentAttr();
    // Overrides the current matrix for this vertex only; vertexDone puts the default back for the
    // next.
    if (at == GX_VA_PNMTXIDX) s_cur.pnIdx = index;
    else if (at >= GX_VA_TEX0MTXIDX && at <= GX_VA_TEX7MTXIDX) s_cur.texIdx[at - GX_VA_TEX0MTXIDX] = index;
    else return;
    attrDone();
}


// ---- transform ----

void GXSetProjection(const Mtx44 m, GXProjectionType type) { xfChanging();
    std::memcpy(gxwk.proj, m, sizeof gxwk.proj);
    gxwk.projType = (u32)type;
}
void GXSetProjectionv(const f32* p) { xfChanging();
    GXState& g = gxwk;
    std::memset(g.proj, 0, sizeof g.proj);
    // The packed form holds a type and six numbers. A type of 0 means perspective, and anything
    // else orthographic.
    g.projType = p[0] != 0.0f ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE;
    g.proj[0][0] = p[1];
    g.proj[1][1] = p[3];
    g.proj[2][2] = p[5];
    g.proj[2][3] = p[6];
    if (g.projType == GX_PERSPECTIVE) {
        // The two offsets belong in the third column for perspective, where they are multiplied by
        // z, and in the fourth for orthographic, where they are added as they are.
        g.proj[0][2] = p[2]; g.proj[1][2] = p[4]; g.proj[3][2] = -1.0f;
    } else {
        g.proj[0][3] = p[2]; g.proj[1][3] = p[4]; g.proj[3][3] = 1.0f;
    }
}
// Packs the projection into the seven numbers GXSetProjectionv takes. Matrix entries outside those
// six are not reported.
void GXGetProjectionv(f32* p) {
    const GXState& g = gxwk;
    p[0] = (f32)g.projType;
    p[1] = g.proj[0][0];
    p[3] = g.proj[1][1];
    p[5] = g.proj[2][2];
    p[6] = g.proj[2][3];
    if (g.projType == GX_PERSPECTIVE) { p[2] = g.proj[0][2]; p[4] = g.proj[1][2]; }
    else { p[2] = g.proj[0][3]; p[4] = g.proj[1][3]; }
}
// Id 3 loads slot 1; the remainder wraps an id past the last matrix, so 30 loads slot 0.
void GXLoadPosMtxImm(const Mtx m, u32 id) { xfChanging(); std::memcpy(gxwk.posMtx[(id / 3) % 10], m, sizeof(Mtx)); }
void GXLoadNrmMtxImm(const Mtx m, u32 id) { xfChanging();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) gxwk.nrmMtx[(id / 3) % 10][r][c] = m[r][c];
}
void GXLoadTexMtxImm(const Mtx m, u32 id, GXTexMtxType type) { xfChanging();
    // The id alone selects between texture and post matrices; the type only says how many rows of
    // m may be read.
    const int rows = type == GX_MTX2x4 ? 2 : 3;
    f32(*dst)[4] = nullptr;
    if (id >= GX_TEXMTX0 && id < GX_IDENTITY) dst = gxwk.texMtx[(id - GX_TEXMTX0) / 3];
    else if (id >= GX_PTTEXMTX0 && id < GX_PTIDENTITY) dst = gxwk.ptMtx[(id - GX_PTTEXMTX0) / 3];
    if (!dst) return;
    // A two-row matrix gets (0, 0, 0, 1) as its third row, so the third result is 1 and old
    // contents cannot leak in.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) dst[r][c] = r < rows ? m[r][c] : (c == 3 ? 1.0f : 0.0f);
}
// Needs no xfChanging, because each vertex carries its own copy of the index. Inside a primitive
// the change takes effect from the vertex after the one being written.
void GXSetCurrentMtx(u32 id) { gxwk.curPosMtx = id; }
void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz) { xfChanging();
    GXState& g = gxwk;
    g.vpLeft = left; g.vpTop = top; g.vpWd = wd; g.vpHt = ht; g.vpNear = nearz; g.vpFar = farz;
}
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field) {
    // the even field is drawn half a line higher
    if (field == 0) top -= 0.5f;
    GXSetViewport(left, top, wd, ht, nearz, farz);
}
void GXGetViewportv(f32* vp) {
    const GXState& g = gxwk;
    vp[0] = g.vpLeft; vp[1] = g.vpTop; vp[2] = g.vpWd; vp[3] = g.vpHt; vp[4] = g.vpNear; vp[5] = g.vpFar;
}
// Stored as edges: left 10 and width 20 give a right edge of 30, and the getter subtracts again.
// Vertex transform does not read the box, so queued vertices are not disturbed.
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht) {
    GXState& g = gxwk;
    g.scLeft = (s32)left; g.scTop = (s32)top; g.scRight = (s32)(left + wd); g.scBottom = (s32)(top + ht);
}
void GXGetScissor(u32* left, u32* top, u32* wd, u32* ht) {
    const GXState& g = gxwk;
    *left = (u32)g.scLeft; *top = (u32)g.scTop;
    *wd = (u32)(g.scRight - g.scLeft); *ht = (u32)(g.scBottom - g.scTop);
}
// Unlike the box itself, the offset goes into toScreen and so counts as transform state.
void GXSetScissorBoxOffset(s32 xoff, s32 yoff) { xfChanging(); gxwk.scOffX = xoff; gxwk.scOffY = yoff; }
void GXSetCullMode(GXCullMode mode) { xfChanging(); gxwk.cull = (u8)mode; }
void GXSetClipMode(GXClipMode mode) { xfChanging(); gxwk.clip = (u8)mode; }
void GXSetCoPlanar(GXBool) {}
void GXSetLineWidth(u8 width, GXTexOffset) { xfChanging(); gxwk.lineWidth = width; }
void GXSetPointSize(u8 size, GXTexOffset) { xfChanging(); gxwk.pointSize = size; }
void GXEnableTexOffsets(GXTexCoordID, GXBool, GXBool) {}
void GXSetZScaleOffset(f32 scale, f32 offset) { xfChanging(); gxwk.zScale = scale; gxwk.zOffset = offset; }

// ---- texture coordinates and lighting ----

void GXSetNumTexGens(u8 n) { xfChanging(); gxwk.numTexGens = n > 8 ? 8 : n; }
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx, GXBool normalize, u32 postMtx) { xfChanging();
    if (dst >= GX_MAX_TEXCOORD) return;
    gxwk.texGen[dst] = {(u8)func, (u8)src, normalize, mtx, postMtx};
    // The generator's matrix also becomes the index that vertices start with, so one without its
    // own index uses this matrix.
    gxwk.curTexMtx[dst] = mtx;
}
void GXSetTexCoordScaleManually(GXTexCoordID, GXBool, u16, u16) {}

void GXSetNumChans(u8 n) { xfChanging(); gxwk.numChans = n > 2 ? 2 : n; }
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) { xfChanging();
    // Entries 0 and 1 are the colours, 2 and 3 the alphas. The combined names write both entries
    // of a pair, which can later be changed separately.
    const Chan c = {enable, (u8)ambSrc, (u8)matSrc, (u8)diffFn, (u8)attnFn, lightMask};
    switch (chan) {
    case GX_COLOR0: gxwk.chan[0] = c; break;
    case GX_COLOR1: gxwk.chan[1] = c; break;
    case GX_ALPHA0: gxwk.chan[2] = c; break;
    case GX_ALPHA1: gxwk.chan[3] = c; break;
    case GX_COLOR0A0: gxwk.chan[0] = c; gxwk.chan[2] = c; break;
    case GX_COLOR1A1: gxwk.chan[1] = c; gxwk.chan[3] = c; break;
    default: break;
    }
}
// Colour and alpha of a pair share one register, so the three names of a pair give the same index.
static int chanIndex(GXChannelID chan) {
    return (chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1) ? 1 : 0;
}
void GXSetChanAmbColor(GXChannelID chan, GXColor color) { xfChanging();
    GXColor& d = gxwk.amb[chanIndex(chan)];
    // The alpha names leave the register's colour alone, and the colour names leave its alpha
    // alone.
    if (chan == GX_ALPHA0 || chan == GX_ALPHA1) d.a = color.a;
    else if (chan == GX_COLOR0 || chan == GX_COLOR1) { d.r = color.r; d.g = color.g; d.b = color.b; }
    else d = color;
}
void GXSetChanMatColor(GXChannelID chan, GXColor color) { xfChanging();
    GXColor& d = gxwk.mat[chanIndex(chan)];
    if (chan == GX_ALPHA0 || chan == GX_ALPHA1) d.a = color.a;
    else if (chan == GX_COLOR0 || chan == GX_COLOR1) { d.r = color.r; d.g = color.g; d.b = color.b; }
    else d = color;
}
void GXInitLightColor(GXLightObj* lt, GXColor color) { lt->color = color; }
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z) { lt->pos = {x, y, z}; }
// Stored reversed, because lightChannel multiplies it with the direction from the vertex to the
// light: a vertex on the spot's axis then gives a cosine of 1.
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) { lt->dir = {-nx, -ny, -nz}; }
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2) {
    lt->a0 = a0; lt->a1 = a1; lt->a2 = a2; lt->k0 = k0; lt->k1 = k1; lt->k2 = k2;
}
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2) { lt->a0 = a0; lt->a1 = a1; lt->a2 = a2; }
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2) { lt->k0 = k0; lt->k1 = k1; lt->k2 = k2; }
void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn fn) {
    f32 a0 = 1, a1 = 0, a2 = 0;
    // An angle outside this range, or GX_SP_OFF, keeps 1, 0, 0, an even light in all directions.
    if (cutoff > 0.0f && cutoff <= 90.0f && fn != GX_SP_OFF) {
        const f32 cr = std::cos(cutoff * 3.14159265f / 180.0f);
        switch (fn) {
        case GX_SP_FLAT: a0 = -1000.0f * cr; a1 = 1000.0f; a2 = 0; break;
        // At a cutoff of 60 degrees cr is 0.5, so a0 = -1 and a1 = 2: full light on the axis,
        // where the cosine is 1, and none at the cutoff, where it is 0.5.
        case GX_SP_COS: a0 = -cr / (1.0f - cr); a1 = 1.0f / (1.0f - cr); a2 = 0; break;
        case GX_SP_COS2: a0 = 0; a1 = -cr / (1.0f - cr); a2 = 1.0f / (1.0f - cr); break;
        // For cr = 0.5 the coefficients are -3, 8 and -4. They also give 1 on the axis and 0 at
        // the cutoff, but the curve is level at the axis.
        case GX_SP_SHARP: { const f32 d = (1.0f - cr) * (1.0f - cr); a0 = cr * (cr - 2.0f) / d; a1 = 2.0f / d; a2 = -1.0f / d; break; }
        // For cr = 0.5 the coefficients are -8, 24 and -16: dark on the axis and at the cutoff,
        // and full at a cosine of 0.75 between them.
        case GX_SP_RING1: { const f32 d = (1.0f - cr) * (1.0f - cr); a0 = -4.0f * cr / d; a1 = 4.0f * (1.0f + cr) / d; a2 = -4.0f / d; break; }
        case GX_SP_RING2: { const f32 d = (1.0f - cr) * (1.0f - cr); a0 = 1.0f - 2.0f * cr * cr / d; a1 = 4.0f * cr / d; a2 = -2.0f / d; break; }
        default: break;
        }
    }
    GXInitLightAttnA(lt, a0, a1, a2);
}
void GXInitLightDistAttn(GXLightObj* lt, f32 refDist, f32 refBright, GXDistAttnFn fn) {
    f32 k0 = 1, k1 = 0, k2 = 0;
    // A brightness outside 0..1, either end included, keeps k0 = 1 with no falloff.
    if (refDist >= 0.0f && refBright > 0.0f && refBright < 1.0f && fn != GX_DA_OFF) {
        switch (fn) {
        // Chosen so that the light has refBright left at refDist: 0.5 at distance 100 gives k1 =
        // 0.01, and there 1 / (1 + 1) = 0.5. The other two curves meet the same point with a
        // squared term.
        case GX_DA_GENTLE: k1 = (1.0f - refBright) / (refBright * refDist); break;
        case GX_DA_MEDIUM: k1 = 0.5f * (1.0f - refBright) / (refBright * refDist); k2 = 0.5f * (1.0f - refBright) / (refBright * refDist * refDist); break;
        case GX_DA_STEEP: k2 = (1.0f - refBright) / (refBright * refDist * refDist); break;
        default: break;
        }
    }
    GXInitLightAttnK(lt, k0, k1, k2);
}
void GXInitSpecularDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz) {
    // half-angle between the light and a viewer on the z axis; the position holds the light direction
    Vec l = {-nx, -ny, -nz};
    const f32 len = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    if (len > 0.0f) { l.x /= len; l.y /= len; l.z /= len; }
    Vec h = {l.x, l.y, l.z + 1.0f};
    const f32 hl = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    if (hl > 0.0f) { h.x /= hl; h.y /= hl; h.z /= hl; }
    // The direction is pushed out by 1048576, so taking off a vertex position hardly turns it, and
    // the light acts as one infinitely far away.
    lt->pos = {l.x * 1048576.0f, l.y * 1048576.0f, l.z * 1048576.0f};
    // The half-angle vector is stored as it is, not reversed as GXInitLightDir does, because it is
    // compared with the normal.
    lt->dir = h;
}
// A light id is a single bit, so 4 loads light 2. Zero or several bits together load nothing.
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) { xfChanging();
    for (int i = 0; i < 8; i++)
        if ((u32)light == (1u << i)) gxwk.light[i] = *lt;
}

// ---- TEV ----

void GXSetNumTevStages(u8 n) { gxwk.numStages = n < 1 ? 1 : (n > 16 ? 16 : n); }
void GXSetTevOp(GXTevStageID id, GXTevMode mode) {
    // The first stage has no earlier result to build on, so it takes the rasterised colour where
    // later stages take the previous output.
    const GXTevColorArg carg = id == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    const GXTevAlphaArg aarg = id == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        // A stage blends from its first input to its second by its third and adds the fourth. From
        // zero to the texture by the incoming colour is the product of the two.
        GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_TEXC, carg, GX_CC_ZERO);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_TEXA, aarg, GX_CA_ZERO);
        break;
    case GX_DECAL:
        // Goes from the incoming colour to the texture's by the texture's alpha, while the
        // incoming alpha passes through.
        GXSetTevColorIn(id, carg, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
        break;
    case GX_BLEND:
        // Goes from the incoming colour towards white by the texture's colour; the alphas are
        // multiplied.
        GXSetTevColorIn(id, carg, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_TEXA, aarg, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    default:
        GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, carg);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, aarg);
        break;
    }
    GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}
void GXSetTevOrder(GXTevStageID id, GXTexCoordID coord, u32 map, GXChannelID color) {
    if (id >= GX_MAX_TEVSTAGE) return;
    TevStage& s = gxwk.stage[id];
    s.coord = (u8)coord;
    // The disable flag turns into the null map, so readers of the stage need to test only one
    // value.
    s.map = (u16)((map & GX_TEX_DISABLE) ? (u32)GX_TEXMAP_NULL : (map & 0xFF));
    s.chan = (u8)color;
}
void GXSetTevColorIn(GXTevStageID id, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    if (id >= GX_MAX_TEVSTAGE) return;
    u8* in = gxwk.stage[id].cin;
    in[0] = (u8)a; in[1] = (u8)b; in[2] = (u8)c; in[3] = (u8)d;
}
void GXSetTevAlphaIn(GXTevStageID id, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    if (id >= GX_MAX_TEVSTAGE) return;
    u8* in = gxwk.stage[id].ain;
    in[0] = (u8)a; in[1] = (u8)b; in[2] = (u8)c; in[3] = (u8)d;
}
void GXSetTevColorOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    if (id >= GX_MAX_TEVSTAGE) return;
    TevStage& s = gxwk.stage[id];
    s.cop = (u8)op; s.cbias = (u8)bias; s.cscale = (u8)scale; s.cclamp = clamp; s.cout = (u8)out;
}
void GXSetTevAlphaOp(GXTevStageID id, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
    if (id >= GX_MAX_TEVSTAGE) return;
    TevStage& s = gxwk.stage[id];
    s.aop = (u8)op; s.abias = (u8)bias; s.ascale = (u8)scale; s.aclamp = clamp; s.aout = (u8)out;
}
void GXSetTevColor(GXTevRegID reg, GXColor c) {
    s16* r = gxwk.reg[reg & 3];
    r[0] = c.r; r[1] = c.g; r[2] = c.b; r[3] = c.a;
}
// Holds a register inside the signed range -1024..1023, so 2000 becomes 1023. GXSetTevColor needs
// no clamp, since its bytes are 0..255.
static s16 clamp10(s16 v) { return v < -1024 ? -1024 : (v > 1023 ? 1023 : v); }
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
    s16* r = gxwk.reg[reg & 3];
    r[0] = clamp10(c.r); r[1] = clamp10(c.g); r[2] = clamp10(c.b); r[3] = clamp10(c.a);
}
void GXSetTevKColor(GXTevKColorID id, GXColor c) { gxwk.kcolor[id & 3] = c; }
void GXSetTevKColorSel(GXTevStageID id, GXTevKColorSel sel) { if (id < GX_MAX_TEVSTAGE) gxwk.stage[id].kcsel = (u8)sel; }
void GXSetTevKAlphaSel(GXTevStageID id, GXTevKAlphaSel sel) { if (id < GX_MAX_TEVSTAGE) gxwk.stage[id].kasel = (u8)sel; }
void GXSetTevSwapMode(GXTevStageID id, GXTevSwapSel ras, GXTevSwapSel tex) {
    if (id >= GX_MAX_TEVSTAGE) return;
    gxwk.stage[id].rasSwap = (u8)(ras & 3);
    gxwk.stage[id].texSwap = (u8)(tex & 3);
}
void GXSetTevSwapModeTable(GXTevSwapSel t, GXTevColorChan r, GXTevColorChan g, GXTevColorChan b, GXTevColorChan a) {
    u8* s = gxwk.swap[t & 3];
    s[0] = (u8)r; s[1] = (u8)g; s[2] = (u8)b; s[3] = (u8)a;
}
// A direct stage is an indirect one with its matrix and wrapping off and nothing added from the
// stage before.
void GXSetTevDirect(GXTevStageID id) {
    GXSetTevIndirect(id, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
}
void GXSetNumIndStages(u8 n) { gxwk.numIndStages = n > 4 ? 4 : n; }
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
    if (stage >= GX_MAX_INDTEXSTAGE) return;
    gxwk.ind[stage].coord = (u8)coord;
    gxwk.ind[stage].map = (u8)map;
}
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
    if (stage >= GX_MAX_INDTEXSTAGE) return;
    gxwk.ind[stage].scaleS = (u8)scaleS;
    gxwk.ind[stage].scaleT = (u8)scaleT;
}
// Ids other than the three matrices are ignored. The exponent is stored beside the matrix and not
// multiplied in here.
void GXSetIndTexMtx(GXIndTexMtxID id, const f32 offset[2][3], s8 scaleExp) {
    if (id < GX_ITM_0 || id > GX_ITM_2) return;
    std::memcpy(gxwk.indMtx[id - GX_ITM_0], offset, sizeof gxwk.indMtx[0]);
    gxwk.indExp[id - GX_ITM_0] = scaleExp;
}
void GXSetTevIndirect(GXTevStageID tevStage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool,
                      GXIndTexAlphaSel) {
    if (tevStage >= GX_MAX_TEVSTAGE) return;
    TevStage& s = gxwk.stage[tevStage];
    s.indStage = (u8)(indStage & 3);
    s.indFmt = (u8)format;
    s.indBias = (u8)bias;
    // An id outside the three loadable matrices is stored as GX_ITM_OFF, so a stage never indexes
    // past indMtx.
    s.indMtx = (u8)(mtx >= GX_ITM_0 && mtx <= GX_ITM_2 ? mtx : GX_ITM_OFF);
    s.indWrapS = (u8)wrapS;
    s.indWrapT = (u8)wrapT;
    s.indAddPrev = addPrev;
}
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1) {
    GXState& g = gxwk;
    g.alphaComp0 = (u8)comp0; g.alphaRef0 = ref0; g.alphaOp = (u8)op; g.alphaComp1 = (u8)comp1; g.alphaRef1 = ref1;
}
void GXSetZTexture(GXZTexOp op, GXTexFmt fmt, u32 bias) {
    gxwk.zTexOp = (u8)op;
    gxwk.zTexFmt = (u8)fmt;
    // The bias is held to 24 bits, like the depth it belongs to.
    gxwk.zTexBias = bias & GX_MAX_Z24;
}

// ---- fog ----

void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color) {
    GXState& g = gxwk;
    g.fogType = (u8)type; g.fogStart = startz; g.fogEnd = endz; g.fogNear = nearz; g.fogFar = farz; g.fogColor = color;
}
void GXSetFogRangeAdj(GXBool, u16, const void*) {}

// ---- pixel engine ----

void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
    GXState& g = gxwk;
    g.blendMode = (u8)type; g.blendSrc = (u8)src; g.blendDst = (u8)dst; g.logicOp = (u8)op;
}
void GXSetColorUpdate(GXBool enable) { gxwk.colorUpdate = enable; }
void GXSetAlphaUpdate(GXBool enable) { gxwk.alphaUpdate = enable; }
void GXSetZMode(GXBool compare, GXCompare func, GXBool update) {
    gxwk.zCompare = compare; gxwk.zFunc = (u8)func; gxwk.zUpdate = update;
}
void GXSetZCompLoc(GXBool beforeTex) { gxwk.zBeforeTex = beforeTex; }
void GXSetDither(GXBool enable) { gxwk.dither = enable; }
void GXSetDstAlpha(GXBool enable, u8 alpha) { gxwk.dstAlphaOn = enable; gxwk.dstAlpha = alpha; }
namespace {

// Widens six bits to eight by repeating the top two: 63 gives 255 and 32 gives 130.
inline u32 expand6(u32 v) { return (v << 2) | (v >> 4); }

// The EFB keeps every channel as 8 bits; the 24 stored bits of a pixel are read in the other layout.
void reinterpretRows(const void* arg, int w, int n) {
    GXState& g = gxwk;
    const bool toRgba6 = *(const u8*)arg == GX_PF_RGBA6_Z24;
    // Splits the rows among n callers. Part w ends where part w + 1 begins, so no row is missed or
    // converted twice; the 64-bit product cannot overflow.
    const u32 first = (u32)((u64)EFB_H * w / n), last = (u32)((u64)EFB_H * (w + 1) / n);
    for (u32 i = first * EFB_W; i < last * EFB_W; i++) {
        const u32 c = g.efbColor[i];
        const u32 r = c & 255, gg = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
        if (toRgba6) {
            // The same 24 bits are cut into four sixes. Pure red, 0xFF0000, gives 63, 48, 0, 0,
            // which is stored as red 255, green 195, blue 0, alpha 0.
            const u32 bits = r << 16 | gg << 8 | b;
            g.efbColor[i] = packRGBA(expand6(bits >> 18), expand6((bits >> 12) & 63), expand6((bits >> 6) & 63),
                                     expand6(bits & 63));
        } else {
            // The way back: the top six bits of each channel are joined and cut into three bytes,
            // so 255, 195, 0, 0 becomes pure red again. This layout has no alpha, so it reads as
            // 255.
            const u32 bits = (r >> 2) << 18 | (gg >> 2) << 12 | (b >> 2) << 6 | (a >> 2);
            g.efbColor[i] = packRGBA(bits >> 16, (bits >> 8) & 255, bits & 255, 255);
        }
    }
}

}  // namespace

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16) {
    GXState& g = gxwk;
    // Taken before the new format is stored, since the conversion depends on both.
    const u8 old = g.pixelFmt;
    g.pixelFmt = (u8)pixFmt;
    // Only a change between these two layouts rewrites the pixels. Setting the same format again,
    // or any other one, leaves the EFB as it is.
    const bool swap = (old == GX_PF_RGB8_Z24 && pixFmt == GX_PF_RGBA6_Z24) ||
                      (old == GX_PF_RGBA6_Z24 && pixFmt == GX_PF_RGB8_Z24);
    if (swap && !GXHostNoRender()) rasterRows(reinterpretRows, &g.pixelFmt, sizeof g.pixelFmt);
}
void GXSetFieldMask(GXBool, GXBool) {}
void GXSetFieldMode(GXBool, GXBool) {}
void GXClearBoundingBox() {}

// ---- host view of the EFB ----

u32 GXHostGetEfbColor(u32 x, u32 y) {
    // Queued drawing has to finish first, or the pixel read could be older than the commands
    // already given. The other three accessors wait for the same reason.
    rasterSync();
    if (x >= EFB_W || y >= EFB_H) return 0;
    const u32 c = gxwk.efbColor[y * EFB_W + x];
    // Red is stored in the lowest byte and returned in the highest: 0x44332211 is returned as
    // 0x11223344.
    return (c & 0xFF) << 24 | ((c >> 8) & 0xFF) << 16 | ((c >> 16) & 0xFF) << 8 | (c >> 24);
}
u32 GXHostGetEfbZ(u32 x, u32 y) {
    rasterSync();
    return (x < EFB_W && y < EFB_H) ? gxwk.efbZ[y * EFB_W + x] : 0;
}
void GXHostSetEfbColor(u32 x, u32 y, u32 rgba) {
    rasterSync();
    if (x < EFB_W && y < EFB_H) gxwk.efbColor[y * EFB_W + x] = packRGBA(rgba >> 24, (rgba >> 16) & 255, (rgba >> 8) & 255, rgba & 255);
}
void GXHostSetEfbZ(u32 x, u32 y, u32 z) {
    rasterSync();
    // Masked to 24 bits; a place outside the EFB is ignored.
    if (x < EFB_W && y < EFB_H) gxwk.efbZ[y * EFB_W + x] = z & GX_MAX_Z24;
}
