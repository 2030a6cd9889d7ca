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
#include "tools/lib/model_build.h"

using namespace nw4r::g3d;

namespace {

// The sample disc's models; the humanoid's boxes split 2 x 2 per face, as a match's detail.
std::vector<ResFile> sampleFiles(u32* humanoidTris) {
    std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text, line;
    bool human = false;
    std::istringstream ls(ss.str());
    while (std::getline(ls, line)) {
        if (line.rfind("file ", 0) == 0) human = line.find("humanoid") != std::string::npos;
        if (human && line.rfind("box ", 0) == 0) line += " div 2";
        text += line + "\n";
    }
    std::vector<ResFile> files;
    for (const mdlb::File& f : mdlb::parseModelText(text)) {
        std::vector<unsigned char> glb = mdlb::writeGlb(f);
        files.push_back(ResFile::Open(glb.data(), (u32)glb.size(), f.name.c_str()));
    }
    *humanoidTris = files[0].GetResMdl(0).GetNumTriangles();
    return files;
}

void BM_MatchScene(benchmark::State& state) {
    static bool up = false;
    if (!up) {
        OSInit();
        klvInitMem();
        klvInitGrp();
        klvCreateScene(256, 512, 8, 8);
        up = true;
    }
    u32 humanTris = 0;
    std::vector<ResFile> files = sampleFiles(&humanTris);
    ScnRoot* root = klvGetScnRoot();
    MEMAllocator* al = klvGetAllocator(0);
    std::vector<ScnObj*> objs;
    ResMdl body = files[0].GetResMdl(0);
    objs.push_back(ScnMdl::Construct(al, nullptr, files[2].GetResMdl(0), 0, 1));  // pitch
    objs.push_back(ScnMdl::Construct(al, nullptr, files[4].GetResMdl(0), 0, 1));  // stadium
    std::vector<AnmObjChrRes*> anms;
    for (int i = 0; i < 23; i++) {
        ScnMdl* m = ScnMdl::Construct(al, nullptr, body, 0, 1);
        AnmObjChrRes* a = AnmObjChrRes::Construct(al, nullptr, files[0].GetResAnmChr("run"), body, false);
        a->SetFrame((f32)i);
        a->SetUpdateRate(0.5f);
        m->SetAnmObj(a, ANMOBJTYPE_CHR);
        Mtx t;
        PSMTXTrans(t, -12.0f + 4.0f * (i % 7), 0, -10.0f + 5.0f * (i / 7));
        m->SetMtx(ScnObj::MTX_LOCAL, t);
        objs.push_back(m);
        anms.push_back(a);
    }
    u32 tris = files[2].GetResMdl(0).GetNumTriangles() + files[4].GetResMdl(0).GetNumTriangles() + 23 * humanTris;
    // A broadcast view from the side of the pitch, the library's default light.
    klvwk.cam_fov = 30, klvwk.cam_near = 1.0f, klvwk.cam_far = 400.0f;
    const f32 eye[3] = {0, -38, 16}, trg[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = trg[k];
    klvwk.light_dir[0] = 1, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2;
    klvCalNormal(klvwk.light_dir);
    klvwk.light_col = 0xFFFFFF, klvwk.ambient_col = 0x404040;
    klvwk.mode &= ~0x10;
    klvCalCamMat();
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetCopyClear(GXColor{0x70, 0x90, 0xC0, 0}, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    auto matchFrame = [&] {
        klvSceneFrameBegin();
        for (ScnObj* o : objs) root->PushBack(o);
        root->UpdateFrame();
        root->CalcWorld();
        root->CalcView();
        root->GatherDrawScnObj();
        root->ZSort();
        GXSetViewport(0, 0, 640, 456, 0, 1);
        root->DrawOpa();
        root->DrawXlu();
        GXCopyDisp(xfb.data(), GX_TRUE);
        GXDrawDone();
    };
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
    state.counters["triangles"] = tris;
    state.counters["fps_5k_frame"] = litFps;
    state.counters["ratio_to_5k"] = matchFps / litFps;
    klvSceneFrameBegin();
    for (ScnObj* o : objs) o->Destroy();
    for (AnmObjChrRes* a : anms) a->Destroy();
    for (ResFile& f : files) f.Release();
    GXHostSetThreads(1);
}
BENCHMARK(BM_MatchScene)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
