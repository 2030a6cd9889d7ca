// What the full-screen effects share: their buffers, the screen-quad pass and the debug switch.
#include "chara/PostEffect.h"

#include <cstring>
#include <string>

#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_host.h"
#include "platform/host/options.h"
#include "platform/nw4r/g3d/g3d.h"

// Buffers come from the tail of MEM1, else MEM2, so they never split the main allocations.
void* PostEffect_Alloc(u32 size) { return klvMemGet(size, -32, KLV_MEM1_OR_2); }

void PostEffect_Free(void* p) {
    if (p) klvMemFree(p);
}

u32 PostEffect_BufSize(u32 w, u32 h, u32 fmt) { return GXGetTexBufferSize((u16)w, (u16)h, fmt, GX_FALSE, 0); }

void PostEffect_BeginPass(u32 w, u32 h) {
    Mtx44 p;
    // Top is 0 and bottom is h, so y grows downwards and positions are in pixels:
    // PostEffect_Quad(0, 0, w, h) covers the whole area.
    MTXOrtho(p, 0.0f, (f32)h, 0.0f, (f32)w, 0.0f, 1.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    GXSetScissor(0, 0, w, h);
    Mtx m;
    MTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetColorUpdate(GX_TRUE);
    // Colour is written but the frame's alpha stays as it was. Depth is neither compared nor
    // written, so the quad can't be hidden and leaves the scene's depth whole.
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetNumIndStages(0);
    GXSetCullMode(GX_CULL_NONE);
    // One coordinate and one stage are the starting point; a pass that needs more, through
    // PostEffect_LoadTaps for example, must set them after this call.
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

void PostEffect_EndPass() {
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    // The pass set GX directly, behind the 3D library's record of the state, so that record is
    // dropped.
    nw4r::g3d::G3DState::Invalidate(0x7FF);
}

void PostEffect_Quad(f32 x0, f32 y0, f32 x1, f32 y1) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, 0.0f);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(x1, y0, 0.0f);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(x1, y1, 0.0f);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(x0, y1, 0.0f);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
}

// The area w x h at the top left into dst; half: 2 x 2 box filtered to w/2 x h/2.
namespace {
// With half, a 640 x 480 area gives a 320 x 240 texture. When copy is false dst keeps its contents
// and clear has no effect, yet the sync and the texture invalidation still run.
void copyFrame(void* dst, u32 fmt, u32 w, u32 h, bool half, bool clear, bool copy) {
    GXSetTexCopySrc(0, 0, (u16)w, (u16)h);
    GXSetTexCopyDst((u16)(half ? w / 2 : w), (u16)(half ? h / 2 : h), fmt, half ? GX_TRUE : GX_FALSE);
    if (copy) GXCopyTex(dst, clear ? GX_TRUE : GX_FALSE);
    // Holds back later drawing until the copy is through, then drops cached texels so that a
    // lookup in dst can't return the old picture.
    GXPixModeSync();
    GXInvalidateTexAll();
}
}  // namespace

void PostEffect_Copy(void* dst, u32 fmt, u32 w, u32 h, bool half, bool clear) {
    copyFrame(dst, fmt, w, h, half, clear, true);
}

void PostEffect_CopyForPass(void* dst, u32 fmt, u32 w, u32 h, bool half, bool clear) {
    copyFrame(dst, fmt, w, h, half, clear, !GXHostNoRender());
}

void PostEffect_InitTex(GXTexObj* obj, void* buf, u32 w, u32 h, u32 fmt, bool linear) {
    GXInitTexObj(obj, buf, (u16)w, (u16)h, (GXTexFmt)fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
    const GXTexFilter f = linear ? GX_LINEAR : GX_NEAR;
    GXInitTexObjLOD(obj, f, f, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

void PostEffect_LoadTaps(const f32 (*taps)[2], int n, u32 w, u32 h) {
    GXSetNumTexGens((u8)n);
    for (int i = 0; i < n; i++) {
        Mtx m;
        // Taps are in texels but lookups run from 0 to 1: a tap of 2 on a texture 320 wide shifts
        // s by 0.00625. Matrix ids lie 3 apart, hence 3 * i; GX has 8 texture coordinates, so n
        // may be 8 at most.
        MTXTrans(m, taps[i][0] / (f32)w, taps[i][1] / (f32)h, 0.0f);
        GXLoadTexMtxImm(m, GX_TEXMTX0 + 3 * i, GX_MTX2x4);
        GXSetTexCoordGen((GXTexCoordID)i, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + 3 * i);
    }
}

// --post-effect: the chosen effect stays installed over the whole run, each program change
// (which empties the hook) installing it again; scenes that install their own keep theirs.
void PostEffect_Debug() {
    const std::string& e = hostOptions().postEffect;
    // A filled hook ends the call, so the setup below isn't repeated while an effect is installed.
    // An unknown name matches no branch and installs nothing.
    if (e.empty() || klvwk.post_eff_hook != nullptr) return;
    if (e == "blur") {
        Blur_AllocWork(0.8f, 4.0f);
        klvwk.post_eff_hook = Blur_Exec;
    } else if (e == "crossfade") {
        CrossFade_InitWork(1.0f);
    } else if (e == "defocus") {
        Defocus_SetParam(0.5f);
        klvwk.post_eff_hook = Defocus_Exec;
    } else if (e == "bloom") {
        klvwk.post_eff_hook = Bloom_Exec;
    } else if (e == "dof") {
        klvwk.post_eff_hook = DepthOfField_Exec;
    }
}
