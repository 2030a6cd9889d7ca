// Frame rate of 1,000 live textured particles drawn over the graphics benchmark's 5,000-triangle
// frame at 640x456, one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/os/os.h"
#include "platform/tests/gx_scene.h"
#include "tools/lib/effect_build.h"

namespace {

struct Tri {
    Vec p[3], n[3];
    u32 c[3];
};

// 5,000 lit triangles, two stages, three layers of overdraw, as the graphics benchmark draws.
std::vector<Tri> litTriangles() {
    std::vector<Tri> tris(5000);
    u32 seed = 7;
    auto frand = [&] {
        seed = seed * 1103515245u + 12345u;
        return (f32)((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    const f32 leg = std::sqrt(2.0f * 175.0f);
    for (Tri& t : tris) {
        const f32 x = frand() * (640 - leg), y = frand() * (456 - leg), z = -1.0f - frand() * 50.0f;
        t.p[0] = {x, y, z}, t.p[1] = {x + leg, y, z}, t.p[2] = {x, y + leg, z};
        for (int k = 0; k < 3; k++) {
            Vec n = {frand() - 0.5f, frand() - 0.5f, 1.0f};
            PSVECNormalize(&n, &t.n[k]);
            t.c[k] = (u32)(frand() * 0xFFFFFF) << 8 | 0xFF;
        }
    }
    return tris;
}

void drawLit(const std::vector<Tri>& tris) {
    Mtx44 p;
    C_MTXOrtho(p, 0, 456, 0, 640, 0, 100);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    gxtest::setLitTriangleState();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 15000);
    for (const Tri& t : tris)
        for (int k = 0; k < 3; k++) {
            GXPosition3f32(t.p[k].x, t.p[k].y, t.p[k].z);
            GXNormal3f32(t.n[k].x, t.n[k].y, t.n[k].z);
            GXColor1u32(t.c[k]);
        }
    GXEnd();
}

void BM_Particles1000(benchmark::State& state) {
    static bool up = false;
    if (!up) {
        OSInit();
        klvInitMem();
        klvInitGrp();
        klvEffInit(nullptr, 64, 64, 64, 1200);
        std::vector<u8> e, t;
        std::string err;
        effbuild::build("texture soft 32 soft\n"
                        "emitter P tex=soft frames=1 rate=50 life=60000 radius=1.5 col0=FFC080C0 col1=FFC08000 "
                        "size0=0.12 size1=0.12 blend=add seed=3\n",
                        &e, &t, &err);
        u8* pe = (u8*)klvMemGet((u32)e.size(), 32, 0);
        u8* pt = (u8*)klvMemGet((u32)t.size(), 32, 0);
        std::memcpy(pe, e.data(), e.size());
        std::memcpy(pt, t.data(), t.size());
        klvEffAddPrj(pe, (u32)e.size(), pt, (u32)t.size());
        klvEffRelocate();
        // 20 effects of 50 particles in front of the camera.
        for (int i = 0; i < 20; i++) {
            const f32 pos[3] = {-8.0f - (i / 5) * 3.0f, -4.5f + 3.0f * (i % 4), -2.0f + (i % 5)};
            klvEffCreate("P", 0.0f, pos);
        }
        Mtx cam;
        PSMTXIdentity(cam);
        const f32 at[3] = {0, 0, 0};
        klvEffCalc(cam, at, 0.1f, 100.0f);
        up = true;
    }
    const std::vector<Tri> tris = litTriangles();
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetCopyClear(GXColor{0, 0, 0, 0}, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    PSMTXIdentity(klvsys.cam_mtx);
    for (auto _ : state) {
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        drawLit(tris);
        Mtx44 p;
        C_MTXPerspective(p, 40.0f, 640.0f / 456.0f, 0.1f, 100.0f);
        GXSetProjection(p, GX_PERSPECTIVE);
        effDraw();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Particles1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
