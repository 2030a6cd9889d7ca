// Frame rates of the software graphics processor on typical frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/tests/gx_scene.h"

namespace {

// Shared by all frand() calls in this file. BM_Sprites sets it back to 3, because the benchmark
// library may call a benchmark several times and each call has to draw the same scene.
u32 s_seed = 1;
// Steps a linear congruential generator modulo 2^32 and scales bits 8 to 23 to 0..1, both ends
// included. From seed 3 the state becomes 3310558080, the 16 bits are 21275 and the result is
// about 0.325, which makes the first texture byte 82.
f32 frand() {
    s_seed = s_seed * 1103515245u + 12345u;
    return (f32)((s_seed >> 8) & 0xFFFF) / 65535.0f;
}

// 5,000 lit, Gouraud-shaded triangles, two TEV stages, depth tested, three layers of overdraw
// over a 640x456 frame.
void BM_LitTriangles(benchmark::State& state) {
    GXInit(nullptr, 0);
    const gxtest::LitFrame lit;
    // The clear depth is the farthest value. GXCopyDisp with GX_TRUE applies it after each copy,
    // so the next iteration's triangles aren't rejected against the depths of the last frame.
    GXSetCopyClear(GXColor{0, 0, 0, 0}, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    for (auto _ : state) {
        lit.draw();
        GXCopyDisp(xfb.data(), GX_TRUE);
        // Waits for the drawing to finish, so that a frame's whole cost falls inside its own
        // iteration.
        GXDrawDone();
    }
    // kIsRate divides the iteration count by the measured time; one iteration is one frame.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LitTriangles)->Unit(benchmark::kMillisecond);

// 2,000 bilinear-filtered sprites spread over the whole screen, half RGBA8, half C8 with a
// palette, alpha blended, from 32x32 textures. The argument is the sprite's size on screen:
// 12 covers the screen about once (2,000 x 144 pixels), 32 about seven times.
void BM_Sprites(benchmark::State& state) {
    const f32 size = (f32)state.range(0);
    GXInit(nullptr, 0);
    // The palette is 256 entries of two bytes, one for each value a C8 texel can take.
    std::vector<u8> rgba8(32 * 32 * 4), c8(32 * 32), pal(512);
    s_seed = 3;
    for (auto& b : rgba8) b = (u8)(frand() * 255);
    for (auto& b : c8) b = (u8)(frand() * 255);
    for (auto& b : pal) b = (u8)(frand() * 255);
    GXTexObj texA, texB;
    GXInitTexObj(&texA, rgba8.data(), 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&texA, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObjCI(&texB, c8.data(), 32, 32, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT0);
    GXInitTexObjLOD(&texB, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXTlutObj tl;
    GXInitTlutObj(&tl, pal.data(), GX_TL_RGB5A3, 256);
    GXLoadTlut(&tl, GX_TLUT0);
    struct Spr { f32 x, y; u32 c; };
    std::vector<Spr> spr(2000);
    // Subtracting the size keeps every sprite wholly on screen: at size 12, x runs from 0 to 628.
    // The low byte of the colour is alpha, fixed at 0x80.
    for (Spr& s : spr) s = {frand() * (640 - size), frand() * (456 - size), ((u32)(frand() * 0xFFFFFF) << 8) | 0x80};
    gxtest::setScreen();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    // texture x vertex colour x 2, as the sprite combiner does
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    // Vertex alpha 0x80 doubled is about 1, so the texture's own alpha reaches the blender nearly
    // unchanged.
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    // With the depth test off no sprite hides another: every one is blended, in the order drawn.
    GXSetZMode(GX_FALSE, GX_NEVER, GX_FALSE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    for (auto _ : state) {
        // Drops cached texels, so that an iteration doesn't profit from the textures of the one
        // before.
        GXInvalidateTexAll();
        for (size_t i = 0; i < spr.size(); i++) {
            if (i == 0) GXLoadTexObj(&texA, GX_TEXMAP0);
            // Both textures use GX_TEXMAP0, so sprites 0 to 999 show the RGBA8 one and 1000 to
            // 1999 the C8 one, with two loads per frame.
            if (i == spr.size() / 2) GXLoadTexObj(&texB, GX_TEXMAP0);
            const Spr& s = spr[i];
            // One batch per sprite. Each vertex must send position, colour and texture coordinate,
            // matching the descriptors enabled above.
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            GXPosition3f32(s.x, s.y, 0); GXColor1u32(s.c); GXTexCoord2f32(0, 0);
            GXPosition3f32(s.x + size, s.y, 0); GXColor1u32(s.c); GXTexCoord2f32(1, 0);
            GXPosition3f32(s.x + size, s.y + size, 0); GXColor1u32(s.c); GXTexCoord2f32(1, 1);
            GXPosition3f32(s.x, s.y + size, 0); GXColor1u32(s.c); GXTexCoord2f32(0, 1);
            GXEnd();
        }
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sprites)->Arg(12)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
