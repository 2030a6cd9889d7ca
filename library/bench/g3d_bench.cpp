// Frame rate of a match-sized scene: the pitch, the stadium shell and 23 running skinned humanoids
// (about 25,000 triangles) at 640x456, on 1 and on 4 rasteriser threads, with the 5,000-triangle
// frame of the graphics benchmark measured in the same run, on as many threads, for the ratio.
// Rates are wall-clock frames per second; the machine's load skews them.
#include <benchmark/benchmark.h>

#include <time.h>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "library/klv_calc.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "platform/tests/gx_scene.h"
#include "library/bench/humanoid_scene.h"
#include "tools/lib/model_build.h"

using namespace nw4r::g3d;

namespace {

void BM_MatchScene(benchmark::State& state) {
    static bool up = false;
    if (!up) {
        OSInit();
        klvInitMem();
        klvInitGrp();
        klvCreateScene(256, 512, 8, 8);
        up = true;
    }
    benchscene::HumanoidScene scene;
    std::vector<u8>& xfb = scene.xfb;
    auto matchFrame = [&] { scene.frame(); };
    // The rasteriser's threads for both frames.
    GXHostSetThreads((int)state.range(0));
    // The 5,000-triangle frame, timed in the same run.
    const gxtest::LitFrame lit;
    GXSetDstAlpha(GX_FALSE, 0);
    // Wall time: the workers' time is not the calling thread's.
    auto now = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    lit.draw();
    GXCopyDisp(xfb.data(), GX_TRUE);
    const double t0 = now();
    const int litFrames = 30;
    for (int i = 0; i < litFrames; i++) {
        lit.draw();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    }
    const double litFps = litFrames / (now() - t0);
    const double m0 = now();
    for (auto _ : state) matchFrame();
    const double matchFps = (double)state.iterations() / (now() - m0);
    state.counters["threads"] = (double)state.range(0);
    state.counters["fps"] = matchFps;
    state.counters["triangles"] = scene.tris;
    state.counters["fps_5k_frame"] = litFps;
    state.counters["ratio_to_5k"] = matchFps / litFps;
    scene.release();
    GXHostSetThreads(1);
}
BENCHMARK(BM_MatchScene)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
