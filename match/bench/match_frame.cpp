// Frame rate of the drawn match: the computer-v-computer match of `game --headless --match 3,4
// --seed 7` at 640x456 (stadium, 23 skinned players with blob shadows, the ball and its trail), a
// whole frame of the program (logic, scene, 2D, display copy) timed over open play, on 1 and on 4
// rasteriser threads. "ratio_to_23" compares it with the graphics benchmark's frame of 23 running
// humanoids on the pitch and the stadium shell (library/bench/g3d_bench.cpp), measured in the same
// run on as many threads. Each measure runs in a child process: the program boots once per process.
// Goal: at least 30 frames per second. Rates are wall-clock; the machine's load skews them.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/klv_calc.h"
#include "library/klv_main.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "match/match_entry.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "tools/lib/model_build.h"

using namespace nw4r::g3d;

namespace {

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Runs f in a child process and reads back the number it writes; negative on failure.
template <class F>
double in_child(F f) {
    int fd[2];
    if (pipe(fd) != 0) return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const double v = f();
        (void)!write(fd[1], &v, sizeof v);
        _exit(0);
    }
    close(fd[1]);
    double v = -1.0;
    if (read(fd[0], &v, sizeof v) != ssize_t(sizeof v)) v = -1.0;
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return v;
}

// The match, drawn: frames per second over open play.
double match_fps(int threads) {
    const std::string save =
        (std::filesystem::temp_directory_path() / ("bench_frame_" + std::to_string(getpid()))).string();
    std::vector<std::string> args = {"bench", "--headless", "--gx-threads", std::to_string(threads), "--match", "3,4",
                                     "--seed", "7", "--save", save, "--disc", GAME_BINARY_DIR "/disc"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    hostParseOptions(int(argv.size()), argv.data());
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    VIInit();
    if (!klvStartUp()) return -1.0;
    while (MatchEntry_Frames() < 120 && !MatchEntry_Done()) klvFrame();  // the boot and the kick-off
    const int frames = 600;
    const double t0 = now();
    int n = 0;
    for (; n < frames && !MatchEntry_Done(); n++) klvFrame();
    const double fps = n / (now() - t0);
    std::filesystem::remove_all(save);
    return fps;
}

// The graphics benchmark's match-sized scene: pitch, stadium shell and 23 running humanoids.
double humanoid_fps(int threads) {
    OSInit();
    klvInitMem();
    klvInitGrp();
    klvCreateScene(256, 512, 8, 8);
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
    std::vector<std::vector<unsigned char>> glbs;
    std::vector<ResFile> files;
    for (const mdlb::File& f : mdlb::parseModelText(text)) {
        glbs.push_back(mdlb::writeGlb(f));
        files.push_back(ResFile::Open(glbs.back().data(), u32(glbs.back().size()), f.name.c_str()));
    }
    ScnRoot* root = klvGetScnRoot();
    MEMAllocator* al = klvGetAllocator(0);
    std::vector<ScnObj*> objs;
    ResMdl body = files[0].GetResMdl(0);
    objs.push_back(ScnMdl::Construct(al, nullptr, files[2].GetResMdl(0), 0, 1));
    objs.push_back(ScnMdl::Construct(al, nullptr, files[4].GetResMdl(0), 0, 1));
    for (int i = 0; i < 23; i++) {
        ScnMdl* m = ScnMdl::Construct(al, nullptr, body, 0, 1);
        AnmObjChrRes* a = AnmObjChrRes::Construct(al, nullptr, files[0].GetResAnmChr("run"), body, false);
        a->SetFrame(f32(i));
        a->SetUpdateRate(0.5f);
        m->SetAnmObj(a, ANMOBJTYPE_CHR);
        Mtx t;
        PSMTXTrans(t, -12.0f + 4.0f * f32(i % 7), 0, -10.0f + 5.0f * f32(i / 7));
        m->SetMtx(ScnObj::MTX_LOCAL, t);
        objs.push_back(m);
    }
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
    GXHostSetThreads(threads);
    auto frame = [&] {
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
    frame();
    const int frames = 60;
    const double t0 = now();
    for (int i = 0; i < frames; i++) frame();
    return frames / (now() - t0);
}

void BM_DrawnMatchFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    double fps = 0, ref = 0;
    for (auto _ : state) {
        const double t0 = now();
        fps = in_child([threads] { return match_fps(threads); });
        ref = in_child([threads] { return humanoid_fps(threads); });
        state.SetIterationTime(now() - t0);
    }
    if (fps <= 0 || ref <= 0) {
        state.SkipWithError("a measuring child failed");
        return;
    }
    state.counters["threads"] = threads;
    state.counters["fps"] = fps;
    state.counters["fps_23_humanoids"] = ref;
    state.counters["ratio_to_23"] = fps / ref;
    state.counters["goal_30"] = fps >= 30.0 ? 1 : 0;
}
BENCHMARK(BM_DrawnMatchFrame)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
