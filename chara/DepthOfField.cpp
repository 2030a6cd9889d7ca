// Depth of field: a focus map made from the frame's depth mixes a blurred half-size picture into
// the sharp one, more the further a pixel lies from the focus distance.
#include "chara/PostEffect.h"
#include "library/klv_work.h"
#include "platform/nw4r/g3d/g3d.h"

// Blur amount by focus coordinate (64 x 4 intensities in 8 x 4 tiles, the four rows equal):
// none at the middle, most at either end.
alignas(32) const u8 FocusTexData[256] = {
    224, 224, 224, 211, 196, 183, 169, 157, 224, 224, 224, 211, 196, 183, 169, 157,
    224, 224, 224, 211, 196, 183, 169, 157, 224, 224, 224, 211, 196, 183, 169, 157,
    144, 132, 121, 110, 98,  89,  79,  69,  144, 132, 121, 110, 98,  89,  79,  69,
    144, 132, 121, 110, 98,  89,  79,  69,  144, 132, 121, 110, 98,  89,  79,  69,
    61,  54,  45,  37,  30,  24,  18,  15,  61,  54,  45,  37,  30,  24,  18,  15,
    61,  54,  45,  37,  30,  24,  18,  15,  61,  54,  45,  37,  30,  24,  18,  15,
    12,  9,   7,   5,   3,   1,   0,   0,   12,  9,   7,   5,   3,   1,   0,   0,
    12,  9,   7,   5,   3,   1,   0,   0,   12,  9,   7,   5,   3,   1,   0,   0,
    0,   0,   1,   3,   5,   7,   9,   12,  0,   0,   1,   3,   5,   7,   9,   12,
    0,   0,   1,   3,   5,   7,   9,   12,  0,   0,   1,   3,   5,   7,   9,   12,
    15,  18,  24,  30,  37,  45,  54,  61,  15,  18,  24,  30,  37,  45,  54,  61,
    15,  18,  24,  30,  37,  45,  54,  61,  15,  18,  24,  30,  37,  45,  54,  61,
    69,  79,  89,  98,  110, 121, 132, 144, 69,  79,  89,  98,  110, 121, 132, 144,
    69,  79,  89,  98,  110, 121, 132, 144, 69,  79,  89,  98,  110, 121, 132, 144,
    157, 169, 183, 196, 211, 224, 224, 224, 157, 169, 183, 196, 211, 224, 224, 224,
    157, 169, 183, 196, 211, 224, 224, 224, 157, 169, 183, 196, 211, 224, 224, 224,
};

namespace {

struct DOF_WORK {
    u32 FocusDist;   // world units
    u32 FocusRange;  // world units
};
DOF_WORK DofWork = {20, 50};

struct DOF_BUF {
    void* sharp;  // full size, RGB565
    void* half;   // half size, RGB565: the picture to blur, then blurred
    void* depth;  // full size, 24-bit depth; then the 8-bit focus map
};

bool DepthOfField_Alloc(DOF_BUF& b, u32 w, u32 h) {
    b.sharp = PostEffect_Alloc(PostEffect_BufSize(w, h, GX_TF_RGB565));
    b.half = PostEffect_Alloc(PostEffect_BufSize(w / 2, h / 2, GX_TF_RGB565));
    b.depth = PostEffect_Alloc(PostEffect_BufSize(w, h, GX_TF_Z24X8));
    if (b.sharp && b.half && b.depth) return true;
    PostEffect_Free(b.sharp);
    PostEffect_Free(b.half);
    PostEffect_Free(b.depth);
    return false;
}

// 2. depth, the sharp picture and the half-size one; the frame cleared to black and far depth
void DepthOfField_Capture(const DOF_BUF& b, u32 w, u32 h) {
    PostEffect_Copy(b.depth, GX_TF_Z24X8, w, h, false, false);
    PostEffect_Copy(b.sharp, GX_TF_RGB565, w, h, false, false);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    PostEffect_Copy(b.half, GX_TF_RGB565, w, h, true, true);
}

// 3. the focus map: fog by depth lands in blue's low six bits, read back as RGBA6's alpha
void DepthOfField_FocusMap(const DOF_BUF& b, u32 w, u32 h) {
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXTexObj t;
    PostEffect_InitTex(&t, b.depth, w, h, GX_TF_Z24X8, false);
    GXLoadTexObj(&t, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
    GXSetZCompLoc(GX_TRUE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    // signed: the near end lies before the camera when the range is wider than twice the distance
    const f32 half = (f32)DofWork.FocusRange * 0.5f;
    GXSetFog(GX_FOG_PERSP_LIN, (f32)DofWork.FocusDist - half, (f32)DofWork.FocusDist + half, klvwk.cam_near,
             klvwk.cam_far, GXColor{0, 0, 63, 255});
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_OR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    PostEffect_Copy(b.depth, GX_CTF_A8, w, h, false, false);
    // back to the library's own layout for the rest; the frame's bits are drawn over whole
    GXSetPixelFmt(klvsys.pixfmt == 1 ? GX_PF_RGB8_Z24 : GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
}

// 4. the half-size picture blurred in two passes added together
void DepthOfField_Blur(const DOF_BUF& b, u32 w, u32 h) {
    static const f32 ring[8][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1.4f, 1.4f}, {-1.4f, 1.4f}, {1.4f, -1.4f}, {-1.4f, -1.4f}};
    static const f32 cross[5][2] = {{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}};
    GXTexObj t;
    PostEffect_InitTex(&t, b.half, w / 2, h / 2, GX_TF_RGB565, true);
    GXLoadTexObj(&t, GX_TEXMAP0);
    for (int pass = 0; pass < 2; pass++) {
        const int n = pass == 0 ? 8 : 5;
        PostEffect_LoadTaps(pass == 0 ? ring : cross, n, w / 2, h / 2);
        GXSetNumTevStages((u8)n);
        for (int i = 0; i < n; i++) {
            const GXTevStageID st = (GXTevStageID)i;
            GXSetTevOrder(st, (GXTexCoordID)i, GX_TEXMAP0, GX_COLOR_NULL);
            GXSetTevDirect(st);
            GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
            GXSetTevKColorSel(st, pass == 1 && i == 0 ? GX_TEV_KCSEL_1_2 : GX_TEV_KCSEL_1_8);
            GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
            GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
            GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, i == n - 1 ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, i == n - 1,
                            GX_TEVPREV);
            GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        }
        if (pass == 0) GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        else GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
        PostEffect_Quad(0.0f, 0.0f, (f32)(w / 2), (f32)(h / 2));
    }
    PostEffect_Copy(b.half, GX_TF_RGB565, w / 2, h / 2, false, false);
}

// 5. blur amount b from the focus map through the table; b x blurred + (1 - b) x sharp
void DepthOfField_Composite(const DOF_BUF& b, u32 w, u32 h) {
    GXTexObj tf, tm, tb, ts;
    PostEffect_InitTex(&tf, const_cast<u8*>(FocusTexData), 64, 4, GX_TF_I8, true);
    PostEffect_InitTex(&tm, b.depth, w, h, GX_TF_I8, false);
    PostEffect_InitTex(&tb, b.half, w / 2, h / 2, GX_TF_RGB565, true);
    PostEffect_InitTex(&ts, b.sharp, w, h, GX_TF_RGB565, false);
    GXLoadTexObj(&tf, GX_TEXMAP0);
    GXLoadTexObj(&tm, GX_TEXMAP1);
    GXLoadTexObj(&tb, GX_TEXMAP2);
    GXLoadTexObj(&ts, GX_TEXMAP3);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    // focus value v: offset v x 0.5 x 2^-1 = v / 4 texels on a coordinate replaced by 0
    static const f32 ind[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    GXSetIndTexMtx(GX_ITM_0, ind, -1);
    GXSetNumTevStages(3);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_0, GX_ITW_0, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevDirect(GX_TEVSTAGE1);
    GXSetTevDirect(GX_TEVSTAGE2);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP3, GX_COLOR_NULL);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP2, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_CPREV, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    for (int i = 0; i < 3; i++) {
        const GXTevStageID st = (GXTevStageID)i;
        GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
}

}  // namespace

void DepthOfField_SetParam(unsigned long dist, unsigned long range) {
    DofWork.FocusDist = (u32)dist;
    DofWork.FocusRange = (u32)range;
}

void DepthOfField_Exec() {
    const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
    if (rm != nullptr && rm->aa) return;
    const u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    // 1. buffers
    DOF_BUF b;
    if (!DepthOfField_Alloc(b, w, h)) return;
    DepthOfField_Capture(b, w, h);
    PostEffect_BeginPass(w, h);
    DepthOfField_FocusMap(b, w, h);
    DepthOfField_Blur(b, w, h);
    DepthOfField_Composite(b, w, h);
    // 6. the default state back
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    nw4r::g3d::G3DState::Invalidate(0x7FF);
    PostEffect_Free(b.sharp);
    PostEffect_Free(b.half);
    PostEffect_Free(b.depth);
}
