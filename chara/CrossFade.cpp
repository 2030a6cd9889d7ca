// Cross-fade: the frame of the first call, frozen, fades out over the new frames.
#include "chara/PostEffect.h"
#include "library/klv_work.h"

namespace {

struct CROSSFADE_WORK {
    u32 TextureFormat;  // RGBA8 when the frame buffer keeps alpha, else RGB565
    void* TextureBuff;
    f32 FadeTime;       // seconds
    f32 Timer;          // seconds
    u8 TextureCapture;
    f32 Frames;         // 60 Hz frames so far: the timer is kept as their count over 60, so that
                        // a fade of n / 60 seconds ends on its n-th frame without rounding drift
};
CROSSFADE_WORK CrossFadeWork = {GX_TF_RGB565, nullptr, 0.0f, 0.0f, 0, 0.0f};

// 1. the clock, stopped while the pause shows a disc error; true once the fade is over
bool CrossFade_Tick() {
    CROSSFADE_WORK& c = CrossFadeWork;
    if (!((klvwk.pause_a & 0x4) && klvwk.disc_err != 0)) c.Frames += klvwk.frames_f;
    c.Timer = c.Frames / 60.0f;
    if (c.Timer < c.FadeTime) return false;
    CrossFade_FreeWork();
    klvwk.post_eff_hook = nullptr;
    return true;
}

// 3. the frozen picture over the frame, opaque at the start and gone at the end
void CrossFade_Draw(u32 w, u32 h) {
    CROSSFADE_WORK& c = CrossFadeWork;
    const f32 t = c.FadeTime > 0.0f ? c.Timer / c.FadeTime : 1.0f;
    PostEffect_BeginPass(w, h);
    GXTexObj obj;
    PostEffect_InitTex(&obj, c.TextureBuff, w, h, c.TextureFormat, true);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, (u8)(255.0f * t)});
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_INVSRCALPHA, GX_BL_SRCALPHA, GX_LO_CLEAR);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
    PostEffect_EndPass();
}

}  // namespace

void CrossFade_InitWork(float seconds) {
    CROSSFADE_WORK& c = CrossFadeWork;
    c.Timer = 0.0f;
    c.Frames = 0.0f;
    c.FadeTime = seconds;
    c.TextureCapture = 0;
    klvwk.post_eff_hook = CrossFade_Exec;
    if (c.TextureBuff == nullptr) {
        // frame-buffer setting 0 is the one with alpha
        c.TextureFormat = klvsys.pixfmt == 0 ? GX_TF_RGBA8 : GX_TF_RGB565;
        c.TextureBuff = PostEffect_Alloc(PostEffect_BufSize((u32)klvwk.scr_w, (u32)klvwk.scr_h, c.TextureFormat));
    }
}

void CrossFade_FreeWork() {
    PostEffect_Free(CrossFadeWork.TextureBuff);
    CrossFadeWork.TextureBuff = nullptr;
}

bool CrossFade_IsFade() { return klvwk.post_eff_hook == CrossFade_Exec && CrossFadeWork.TextureBuff != nullptr; }

void CrossFade_Exec() {
    CROSSFADE_WORK& c = CrossFadeWork;
    if (c.TextureBuff == nullptr) return;
    if (CrossFade_Tick()) return;
    const u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    // 2. the picture to fade from
    if (!c.TextureCapture) {
        PostEffect_Copy(c.TextureBuff, c.TextureFormat, w, h, false, false);
        c.TextureCapture = 1;
    }
    CrossFade_Draw(w, h);
}
