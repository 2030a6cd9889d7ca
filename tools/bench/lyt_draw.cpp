// Drawing the special-move scenes' two sample layouts (the band of layout 0 and the letterbox of
// layout 1, read from their descriptions under data/layouts) over a 640x456 frame, as a scene shows
// them on top of its 3D picture: animate, matrices, draw, copy out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/lyt/lyt.h"
#include "tools/lib/lyt_build.h"
#include "tools/lib/tool_io.h"

namespace {

using namespace nw4r::lyt;

// Measures the processor cost of drawing two animated layouts per frame. Load() turns a text
// description into an archive in memory and builds the layout, its animation and a projection from
// it. Both are loaded once before the timed loop, which then poses, draws and copies out a frame
// per iteration. The archive bytes stay in the same struct because the accessor and layout keep
// pointing into them.
struct Loaded {
    std::vector<u8> arc;
    ArcResourceAccessor acc;
    Layout lyt;
    AnimTransform* anm = nullptr;
    Mtx44 proj;
    // Stops at the first step that fails and returns false, leaving the object partly filled; it
    // may be drawn only after true.
    bool Load(const char* file, const char* root, const char* lname, const char* aname) {
        std::vector<u8> src;
        std::string err;
        if (!toolReadFile(std::string(GAME_SOURCE_DIR) + "/data/layouts/" + file, src)) return false;
        if (!lytbuild::build(std::string(src.begin(), src.end()), &arc, &err)) return false;
        u32 ls = 0, as = 0;
        if (!acc.Attach(arc.data(), u32(arc.size()), root)) return false;
        void* l = acc.GetResource(RES_TYPE_LAYOUT, lname, &ls);
        void* a = acc.GetResource(RES_TYPE_ANIMATION, aname, &as);
        if (!l || !a || !lyt.Build(l, ls, &acc)) return false;
        anm = lyt.CreateAnimTransform(a, as, &acc);
        if (anm == nullptr) return false;
        lyt.BindAnimation(anm);
        const nw4r::ut::Rect r = lyt.GetLayoutRect();
        // The projection spans the layout's own rectangle, so its coordinates fill the viewport
        // whatever its size.
        C_MTXOrtho(proj, r.top, r.bottom, r.left, r.right, -1000, 1000);
        return true;
    }
};

void BM_SceneLayouts(benchmark::State& state) {
    GXInit(nullptr, 0);
    Loaded l0, l1;
    if (!l0.Load("waza_cut.lyt", "waza", "cut.klyt", "cut.klan") || !l1.Load("waza_frame.lyt", "frame", "frame.klyt", "frame.klan")) {
        state.SkipWithError("sample layouts not readable");
        return;
    }
    GXSetViewport(0, 0, 640, 456, 0, 1);
    GXSetScissor(0, 0, 640, 456);
    // With depth testing off, layers cover each other purely in drawing order.
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    DrawInfo info;
    int frame = 0;
    for (auto _ : state) {
        for (Loaded* l : {&l0, &l1}) {
            // Frames 0 to 19 repeat: iteration 20 shows frame 0 again.
            l->anm->SetFrame(f32(frame % 20));  // both shown through their sweep
            GXSetProjection(l->proj, GX_ORTHOGRAPHIC);
            l->lyt.Animate();
            l->lyt.CalculateMtx(info);
            l->lyt.Draw(info);
        }
        // GX_TRUE clears the drawing buffer after the copy, so the next iteration does not blend
        // over this one.
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
        frame++;
    }
    // The iteration count divided by the measured time: 500 iterations in 2 seconds show as 250.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneLayouts)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
