// Outline post-process: the opaque pass leaves every model's alpha id in the frame buffer's alpha;
// that alpha is copied into a texture and full-screen passes colour each pixel whose id differs
// from the id a few pixels to its right or below.
#include "library/wii_ppoutline.h"

#include "library/klv_work.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

// 640 x 480 one-byte texels: room for the whole screen.
alignas(32) u8 TexBuff[640 * 480];

// Ids above this count as second-colour ids (the 0x80 mark, and the plain ids from 132 on).
constexpr u8 kSecondIdFloor = 129;
// The 2D vertical offset added to the projection's bottom (none on this host).
constexpr f32 kOffset2DY = 0.0f;

enum EdgeClass { EDGE_ALL, EDGE_FIRST, EDGE_SECOND };

GXColor rgbaColor(u32 c) { return GXColor{u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)}; }

// Step 1: the alpha ids into TexBuff, bound as an 8-bit intensity texture on map 0.
void copyAlpha(u16 w, u16 h) {
    GXSetTexCopySrc(0, 0, w, h);
    GXSetTexCopyDst(w, h, GX_CTF_A8, GX_FALSE);
    // Only the passes below read it, and they draw nothing while nothing is drawn (where the copy
    // would only empty it, a full screen's clearing each frame).
    if (!GXHostNoRender()) GXCopyTex(TexBuff, GX_FALSE);
    GXPixModeSync();
    GXInvalidateTexAll();
    GXTexObj obj;
    GXInitTexObj(&obj, TexBuff, w, h, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
}

// Step 2: screen-space orthographic projection and the vertex format of the quad.
void setupProjection(u16 w, u16 h) {
    Mtx44 p;
    C_MTXOrtho(p, 0.0f, f32(h) + kOffset2DY, 0.0f, f32(w), 0.0f, 1.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S8, 0);
    GXSetNumChans(0);
    GXSetCullMode(GX_CULL_NONE);
}

// Step 3: coordinate 0 is the pixel, 1 the pixel `offset` to the right, 2 the pixel below.
void setupTexCoords(f32 offset, u16 w, u16 h) {
    Mtx m;
    PSMTXTrans(m, offset / f32(w), 0.0f, 0.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    PSMTXTrans(m, 0.0f, offset / f32(h), 0.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX1, GX_MTX2x4);
    GXSetNumTexGens(3);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
}

void stageAlpha(int s, GXTexCoordID coord, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d,
                GXTevOp op, GXTevRegID out) {
    const GXTevStageID st = GXTevStageID(s);
    GXSetTevOrder(st, coord, coord == GX_TEXCOORD_NULL ? GX_TEXMAP_NULL : GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevDirect(st);
    GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevKAlphaSel(st, GX_TEV_KASEL_1);
    GXSetTevKColorSel(st, GX_TEV_KCSEL_1);
    GXSetTevAlphaIn(st, a, b, c, d);
    GXSetTevAlphaOp(st, op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, out);
    // The colour side passes the previous colour through untouched.
    GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// The combiner program. Registers: REG0 = colour 1 with the id threshold in its alpha, REG1 =
// colour 2 with the pixel's id in its alpha, REG2.a = second-colour flag, PREV.a = "no edge" flag,
// konst 0 alpha = the pass alpha.
void setupTev(u32 colour1, u32 colour2, u8 passAlpha, EdgeClass cls) {
    GXSetNumIndStages(0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    GXColor c1 = rgbaColor(colour1), c2 = rgbaColor(colour2);
    c1.a = kSecondIdFloor;
    GXSetTevColor(GX_TEVREG0, c1);
    GXSetTevColor(GX_TEVREG1, c2);
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, passAlpha});
    int s = 0;
    // c into REG1.a; second flag = c, r or d above the threshold; same = r == c and d == c.
    stageAlpha(s++, GX_TEXCOORD0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_TEV_ADD, GX_TEVREG1);
    stageAlpha(s++, GX_TEXCOORD0, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_ZERO, GX_TEV_COMP_A8_GT, GX_TEVREG2);
    stageAlpha(s++, GX_TEXCOORD1, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_A2, GX_TEV_COMP_A8_GT, GX_TEVREG2);
    stageAlpha(s++, GX_TEXCOORD2, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_A2, GX_TEV_COMP_A8_GT, GX_TEVREG2);
    stageAlpha(s++, GX_TEXCOORD2, GX_CA_TEXA, GX_CA_A1, GX_CA_KONST, GX_CA_ZERO, GX_TEV_COMP_A8_EQ, GX_TEVPREV);
    stageAlpha(s++, GX_TEXCOORD1, GX_CA_TEXA, GX_CA_A1, GX_CA_APREV, GX_CA_ZERO, GX_TEV_COMP_A8_EQ, GX_TEVPREV);
    // Colour 1 or 2 by the flag; the pass alpha where there is an edge, else 0.
    const GXTevStageID last = GXTevStageID(s);
    stageAlpha(s++, GX_TEXCOORD_NULL, GX_CA_KONST, GX_CA_ZERO, GX_CA_APREV, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV);
    GXSetTevKAlphaSel(last, GX_TEV_KASEL_K0_A);
    GXSetTevColorIn(last, GX_CC_C0, GX_CC_C1, GX_CC_A2, GX_CC_ZERO);
    // One class of edges only: the other class's pixels lose their alpha.
    if (cls == EDGE_FIRST) {
        stageAlpha(s++, GX_TEXCOORD_NULL, GX_CA_APREV, GX_CA_ZERO, GX_CA_A2, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV);
    } else if (cls == EDGE_SECOND) {
        stageAlpha(s++, GX_TEXCOORD_NULL, GX_CA_ZERO, GX_CA_APREV, GX_CA_A2, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV);
    }
    GXSetNumTevStages(u8(s));
}

// Step 4: pixel state of a pass: depth always and unwritten, tested after texturing, no alpha
// writes, blended by the source alpha; the alpha test drops pixels that are not edges.
void setupPixel() {
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXSetZCompLoc(GX_FALSE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
}

void drawQuad(u16 w, u16 h) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0.0f, 0.0f, 0.0f);
    GXTexCoord2s8(0, 0);
    GXPosition3f32(f32(w), 0.0f, 0.0f);
    GXTexCoord2s8(1, 0);
    GXPosition3f32(f32(w), f32(h), 0.0f);
    GXTexCoord2s8(1, 1);
    GXPosition3f32(0.0f, f32(h), 0.0f);
    GXTexCoord2s8(0, 1);
    GXEnd();
}

// Step 5: the frame's usual pixel state again, and the 3D library sends all of its state anew.
// Alpha writes go back on as the opaque pass had them.
void restoreState(const f32* proj) {
    GXSetAlphaUpdate(GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetZCompLoc(GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    // The projection is the caller's as well (the 2D layers after this keep their own cache).
    GXSetProjectionv(proj);
    nw4r::g3d::G3DState::Invalidate(0x7FF);
}

// The passes shared by the three variants: offsets `first`..`last` (or the one fractional
// offset when first == last), one TEV programme per class.
void runPasses(f32 firstOffset, int passes, u32 colour1, u32 colour2, u8 passAlpha, EdgeClass cls) {
    const u16 w = u16(klvwk.scr_w), h = u16(klvwk.scr_h);
    f32 proj[7];
    GXGetProjectionv(proj);
    copyAlpha(w, h);
    setupProjection(w, h);
    setupTev(colour1, colour2, passAlpha, cls);
    setupPixel();
    for (int i = 0; i < passes; i++) {
        setupTexCoords(passes > 1 ? f32(i + 1) : firstOffset, w, h);
        drawQuad(w, h);
    }
    restoreState(proj);
}

// Pass alpha and pass count of a thickness: n passes at alpha / n when n > 1, else one pass.
u8 passAlphaOf(int n, u32 colour) { return n > 1 ? u8((colour & 0xFF) / u32(n)) : u8(colour & 0xFF); }
int passCountOf(int n) { return n > 1 ? n : 1; }

}  // namespace

void PostProcessOutline(float width, u32 colour) {
    runPasses(width, 1, colour, colour, u8(colour & 0xFF), EDGE_ALL);
}

void PostProcessOutline(int thickness, u32 colour1, u32 colour2) {
    runPasses(f32(thickness), passCountOf(thickness), colour1, colour2, passAlphaOf(thickness, colour1), EDGE_ALL);
}

void PostProcessOutline(int thickness, u32 colour, bool first) {
    runPasses(f32(thickness), passCountOf(thickness), colour, colour, passAlphaOf(thickness, colour),
              first ? EDGE_FIRST : EDGE_SECOND);
}
