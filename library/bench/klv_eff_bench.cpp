// Frame rate of 1,000 live textured particles drawn over the graphics benchmark's 5,000-triangle
// frame at 640x456, on one and on four rasteriser threads (wall clock; the machine's load skews it),
// with the 5,000-triangle frame's own rate in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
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
    const gxtest::LitFrame lit;
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetCopyClear(GXColor{0, 0, 0, 0}, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    PSMTXIdentity(klvsys.cam_mtx);
    // The rasteriser's threads (the game draws on the host's cores, up to 8).
    GXHostSetThreads((int)state.range(0));
    // Wall time: the workers' time is not the calling thread's.
    auto now = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    // The 5,000-triangle frame alone, in the same run.
    const int litFrames = 30;
    const double t0 = now();
    for (int i = 0; i < litFrames; i++) {
        lit.draw();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }
    const double litFps = litFrames / (now() - t0);
    const double m0 = now();
    for (auto _ : state) {
        lit.draw();
        Mtx44 p;
        C_MTXPerspective(p, 40.0f, 640.0f / 456.0f, 0.1f, 100.0f);
        GXSetProjection(p, GX_PERSPECTIVE);
        effDraw();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }
    state.counters["threads"] = (double)state.range(0);
    state.counters["fps"] = (double)state.iterations() / (now() - m0);
    state.counters["fps_5k_frame"] = litFps;
    GXHostSetThreads(1);
}
BENCHMARK(BM_Particles1000)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
