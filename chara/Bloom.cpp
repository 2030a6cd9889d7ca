// Bloom: the bright parts of the frame, cubed and blurred at half and quarter size, glow around
// themselves when laid back over the picture.
#include "chara/PostEffect.h"
#include "library/klv_work.h"

s32 g_nBloomLevel = 0;

namespace {

struct BLOOM_BUF {
    void* intensity;  // full size, I8
    void* colour;     // full size, RGB565
    void* half;       // half size, RGB565
    void* quarter;    // quarter size, RGB565
};

// Stage i adds texel i times the konst fraction sel to the stages before it.
void Bloom_TapStage(int i, GXTevKColorSel sel) {
    const GXTevStageID st = (GXTevStageID)i;
    GXSetTevOrder(st, (GXTexCoordID)i, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevDirect(st);
    GXSetTevKColorSel(st, sel);
    GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
    GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

// The last stage's result scaled and clamped.
void Bloom_LastStage(int i, GXTevScale scale) {
    GXSetTevColorOp((GXTevStageID)i, GX_TEV_ADD, GX_TB_ZERO, scale, GX_TRUE, GX_TEVPREV);
}

// 1. the four buffers, all or none; they live for this call and only its passes read them
bool Bloom_Alloc(BLOOM_BUF& b, u32 w, u32 h) {
    b.intensity = PostEffect_Alloc(PostEffect_BufSize(w, h, GX_TF_I8));
    b.colour = PostEffect_Alloc(PostEffect_BufSize(w, h, GX_TF_RGB565));
    b.half = PostEffect_Alloc(PostEffect_BufSize(w / 2, h / 2, GX_TF_RGB565));
    b.quarter = PostEffect_Alloc(PostEffect_BufSize(w / 4, h / 4, GX_TF_RGB565));
    if (b.intensity && b.colour && b.half && b.quarter) return true;
    PostEffect_Free(b.intensity);
    PostEffect_Free(b.colour);
    PostEffect_Free(b.half);
    PostEffect_Free(b.quarter);
    return false;
}

// 3. bright pass: intensity cubed times colour, halved into the half-size buffer
void Bloom_BrightPass(const BLOOM_BUF& b, u32 w, u32 h) {
    GXTexObj ti, tc;
    PostEffect_InitTex(&ti, b.intensity, w, h, GX_TF_I8, false);
    PostEffect_InitTex(&tc, b.colour, w, h, GX_TF_RGB565, false);
    GXLoadTexObj(&ti, GX_TEXMAP0);
    GXLoadTexObj(&tc, GX_TEXMAP1);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(3);
    for (int i = 0; i < 3; i++) {
        const GXTevStageID st = (GXTevStageID)i;
        GXSetTevOrder(st, GX_TEXCOORD0, i < 2 ? GX_TEXMAP0 : GX_TEXMAP1, GX_COLOR_NULL);
        GXSetTevDirect(st);
        GXSetTevColorIn(st, GX_CC_ZERO, i == 0 ? GX_CC_TEXC : GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
    }
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
    PostEffect_CopyForPass(b.half, GX_TF_RGB565, w, h, true, true);
}

// 4. eight taps two texels out, doubled, halved into the quarter-size buffer
void Bloom_Blur1(const BLOOM_BUF& b, u32 w, u32 h) {
    static const f32 taps[8][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
    GXTexObj t;
    PostEffect_InitTex(&t, b.half, w / 2, h / 2, GX_TF_RGB565, true);
    GXLoadTexObj(&t, GX_TEXMAP0);
    PostEffect_LoadTaps(taps, 8, w / 2, h / 2);
    GXSetNumTevStages(8);
    for (int i = 0; i < 8; i++) Bloom_TapStage(i, GX_TEV_KCSEL_1_8);
    Bloom_LastStage(7, GX_CS_SCALE_2);
    PostEffect_Quad(0.0f, 0.0f, (f32)(w / 2), (f32)(h / 2));
    PostEffect_CopyForPass(b.quarter, GX_TF_RGB565, w / 2, h / 2, true, true);
}

// 5. seven taps along the axes; the bloom level weakens the first taps
void Bloom_Blur2(const BLOOM_BUF& b, u32 w, u32 h) {
    static const f32 taps[7][2] = {{0, 0}, {4, 0}, {-4, 0}, {0, 4}, {0, -4}, {8, 0}, {-8, 0}};
    const s32 level = g_nBloomLevel < 0 ? 0 : (g_nBloomLevel > 7 ? 7 : g_nBloomLevel);
    GXTexObj t;
    PostEffect_InitTex(&t, b.quarter, w / 4, h / 4, GX_TF_RGB565, true);
    GXLoadTexObj(&t, GX_TEXMAP0);
    PostEffect_LoadTaps(taps, 7, w / 4, h / 4);
    GXSetNumTevStages(7);
    for (int i = 0; i < 7; i++) Bloom_TapStage(i, i < level ? GX_TEV_KCSEL_1_8 : GX_TEV_KCSEL_1_2);
    Bloom_LastStage(6, level == 7 ? GX_CS_SCALE_1 : GX_CS_DIVIDE_2);
    PostEffect_Quad(0.0f, 0.0f, (f32)(w / 4), (f32)(h / 4));
    PostEffect_CopyForPass(b.quarter, GX_TF_RGB565, w / 4, h / 4, false, false);
}

// 6. eight taps four texels out, added to the frame, then into the quarter-size buffer
void Bloom_Blur3(const BLOOM_BUF& b, u32 w, u32 h) {
    static const f32 taps[8][2] = {{4, 0}, {-4, 0}, {0, 4}, {0, -4}, {4, 4}, {-4, 4}, {4, -4}, {-4, -4}};
    GXTexObj t;
    PostEffect_InitTex(&t, b.quarter, w / 4, h / 4, GX_TF_RGB565, true);
    GXLoadTexObj(&t, GX_TEXMAP0);
    PostEffect_LoadTaps(taps, 8, w / 4, h / 4);
    GXSetNumTevStages(8);
    for (int i = 0; i < 8; i++) Bloom_TapStage(i, GX_TEV_KCSEL_1_8);
    Bloom_LastStage(7, GX_CS_SCALE_1);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)(w / 4), (f32)(h / 4));
    PostEffect_CopyForPass(b.quarter, GX_TF_RGB565, w / 4, h / 4, false, true);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

// 7. The frame at full strength plus the glow, (3/4 half glow + quarter glow) / 2, clamped. The
// weights the glow is built with would otherwise fall on the frame itself and dim the whole scene to
// well under half while the glow stays faint.
void Bloom_Composite(const BLOOM_BUF& b, u32 w, u32 h) {
    GXTexObj tc, th, tq;
    PostEffect_InitTex(&tc, b.colour, w, h, GX_TF_RGB565, false);
    PostEffect_InitTex(&th, b.half, w / 2, h / 2, GX_TF_RGB565, true);
    PostEffect_InitTex(&tq, b.quarter, w / 4, h / 4, GX_TF_RGB565, true);
    GXLoadTexObj(&tc, GX_TEXMAP0);
    GXLoadTexObj(&th, GX_TEXMAP1);
    GXLoadTexObj(&tq, GX_TEXMAP2);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(3);
    static const GXTexMapID maps[3] = {GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP0};  // half, quarter, frame
    for (int i = 0; i < 3; i++) {
        const GXTevStageID st = (GXTevStageID)i;
        GXSetTevOrder(st, GX_TEXCOORD0, maps[i], GX_COLOR_NULL);
        GXSetTevDirect(st);
        GXSetTevSwapMode(st, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_3_4);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_FALSE, GX_TEVPREV);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
}

}  // namespace

void Bloom_Exec() {
    const u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    BLOOM_BUF b;
    if (!Bloom_Alloc(b, w, h)) return;
    // 2. the frame as colour and as intensity
    PostEffect_CopyForPass(b.colour, GX_TF_RGB565, w, h, false, false);
    PostEffect_CopyForPass(b.intensity, GX_TF_I8, w, h, false, false);
    PostEffect_BeginPass(w, h);
    Bloom_BrightPass(b, w, h);
    Bloom_Blur1(b, w, h);
    Bloom_Blur2(b, w, h);
    Bloom_Blur3(b, w, h);
    Bloom_Composite(b, w, h);
    // 8. the state the frame expects back
    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetScissor(0, 0, w, h);
    PostEffect_EndPass();
    PostEffect_Free(b.intensity);
    PostEffect_Free(b.colour);
    PostEffect_Free(b.half);
    PostEffect_Free(b.quarter);
}
