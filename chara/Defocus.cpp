// Defocus: the frame halved and drawn back up to six times, blurrier with each pass.
#include "chara/PostEffect.h"
#include "library/klv_work.h"

namespace {

struct DEFOCUS_WORK {
    f32 DefocusRate;  // 0 to 1
};
DEFOCUS_WORK DefocusWork = {0.5f};

// 4. one pass: the frame box-filtered to half size and stretched back over it
void Defocus_Pass(void* buf, u32 fmt, u32 w, u32 h) {
    GXDrawDone();
    PostEffect_Copy(buf, fmt, w, h, true, false);
    PostEffect_Quad(0.0f, 0.0f, (f32)w, (f32)h);
}

}  // namespace

void Defocus_SetParam(float rate) { DefocusWork.DefocusRate = rate < 0.0f ? 0.0f : (rate > 1.0f ? 1.0f : rate); }

void Defocus_Exec() {
    // 1. passes
    const f32 rate = DefocusWork.DefocusRate;
    if (!(rate > 0.0f)) return;
    const int passes = (int)(rate / 0.2f) + 1;
    // 2. the copy format follows the frame-buffer setting
    u32 fmt;
    if (klvsys.pixfmt == 0) fmt = GX_TF_RGB565;
    else if (klvsys.pixfmt == 1) fmt = GX_TF_RGBA8;
    else return;
    // 3. a half-size buffer for this call only
    const u32 w = (u32)klvwk.scr_w, h = (u32)klvwk.scr_h;
    void* buf = PostEffect_Alloc(PostEffect_BufSize(w / 2, h / 2, fmt));
    if (buf == nullptr) return;
    PostEffect_BeginPass(w, h);
    GXTexObj obj;
    PostEffect_InitTex(&obj, buf, w / 2, h / 2, fmt, true);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    for (int i = 0; i < passes; i++) Defocus_Pass(buf, fmt, w, h);
    PostEffect_EndPass();
    PostEffect_Free(buf);
}
