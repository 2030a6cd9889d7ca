// Zoom blur: each frame the previous picture, a little enlarged, is laid over the new one.
#include "chara/PostEffect.h"
#include "library/klv_work.h"

namespace {

struct BLUR_WORK {
    void* TextureBuff;     // screen-sized RGB565 picture of the last frame
    f32 BlendRate;         // opacity of the previous frame
    f32 TextureOffset;     // pixels the previous frame is zoomed in on each side
    u8 TextureCapture;     // a frame has been captured
};
BLUR_WORK BlurWork = {nullptr, 0.0f, 0.0f, 0};

// 1. the previous picture over the frame
void Blur_DrawPrevious(u32 w, u32 h) {
    BLUR_WORK& b = BlurWork;
    PostEffect_BeginPass(w, h);
    GXTexObj obj;
    PostEffect_InitTex(&obj, b.TextureBuff, w, h, GX_TF_RGB565, true);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    Mtx m;
    MTXScale(m, ((f32)w - 2.0f * b.TextureOffset) / (f32)w, ((f32)h - 2.0f * b.TextureOffset) / (f32)h, 1.0f);
    m[0][3] = b.TextureOffset / (f32)w;
    m[1][3] = b.TextureOffset / (f32)h;
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, (u8)(b.BlendRate * 255.0f)});
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
    PostEffect_EndPass();
}

}  // namespace

void Blur_AllocWork(float rate, float offset) {
    BLUR_WORK& b = BlurWork;
    b.BlendRate = rate;
    b.TextureOffset = offset;
    b.TextureCapture = 0;
    if (b.TextureBuff == nullptr)
        b.TextureBuff = PostEffect_Alloc(PostEffect_BufSize((u32)klvwk.scr_w, (u32)klvwk.scr_h, GX_TF_RGB565));
}

void Blur_FreeWork() {
    PostEffect_Free(BlurWork.TextureBuff);
    BlurWork.TextureBuff = nullptr;
}

void Blur_Exec() {
    BLUR_WORK& b = BlurWork;
    if (b.TextureBuff == nullptr) return;
    const u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    if (b.TextureCapture) Blur_DrawPrevious(w, h);
    // 2. this frame becomes the next one's previous picture
    PostEffect_Copy(b.TextureBuff, GX_TF_RGB565, w, h, false, false);
    b.TextureCapture = 1;
}
