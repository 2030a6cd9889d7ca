// Frame rate of the drawn match: the computer-v-computer match of `game --headless --match 3,4
// --seed 7` at 640x456 (stadium, 23 skinned players with blob shadows, the ball and its trail), a
// whole frame of the program (logic, scene, 2D, display copy) timed over open play, on 1, 2, 4 and 8
// rasteriser threads (a display copy goes on past its frame's GXDrawDone: the run waits for the
// last one at its end). "ratio_to_23" compares it with the graphics benchmark's frame of 23 running
// humanoids on the pitch and the stadium shell (library/bench/g3d_bench.cpp), measured in the same
// run on as many threads. Each measure runs in a child process: the program boots once per process.
// BM_DrawnSceneFrame times the frames of a special-move scene with four participants the same way
// (the three performers and the keeper of the trinity shot of `--match 4,1 --seed 100`; goal: 60
// frames per second) and counts what the scene held.
// Goals: at least 30 frames per second ("goal_30"), and 120 (four times real time, "goal_120") on
// four threads. BM_DrawnMatchScaling sets four threads against one, measured in turn five times each
// so that the machine's changes of speed fall on both alike (goal: three times, "goal_3x"). Rates are
// wall-clock; the machine's load skews them ("fps_fastest_tenth", the rate of the fastest tenth of
// the frames, the least).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/work.h"
#include "library/bench/humanoid_scene.h"
#include "match/bench/boot_match.h"
#include "library/klv_calc.h"
#include "library/klv_main.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "match/match_entry.h"
#include "match/waza_work.h"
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

// Runs f in a child process and reads back what it returns (a double or a record of them);
// negative on failure.
template <class F, class T = decltype(std::declval<F>()())>
T in_child(F f) {
    T v;
    std::memset(&v, 0, sizeof v);
    *(double*)&v = -1.0;
    int fd[2];
    if (pipe(fd) != 0) return v;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const T r = f();
        (void)!write(fd[1], &r, sizeof r);
        _exit(0);
    }
    close(fd[1]);
    if (read(fd[0], &v, sizeof v) != ssize_t(sizeof v)) *(double*)&v = -1.0;
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return v;
}

struct Rates {
    double fps, fastest;  // over all frames; over the fastest tenth, the least disturbed by other work
};

// The match, drawn: frames per second over open play.
Rates match_fps(int threads) {
    if (!benchmatch::boot("bench_frame", "3,4", threads)) return {-1.0, -1.0};
    while (MatchEntry_Frames() < 120 && !MatchEntry_Done()) klvFrame();  // the boot and the kick-off
    const int frames = 600;
    std::vector<double> times;
    const double t0 = now();
    double t = t0;
    for (int n = 0; n < frames && !MatchEntry_Done(); n++) {
        klvFrame();
        const double t1 = now();
        times.push_back(t1 - t);
        t = t1;
    }
    // the last frames' pictures finished: their display copies go on past the frames' GXDrawDone
    benchboot::waitShown();
    const double end = now();
    if (!times.empty()) times.back() += end - t;
    t = end;
    benchmatch::removeSave();
    if (times.empty()) return {-1.0, -1.0};
    std::sort(times.begin(), times.end());
    const size_t tenth = std::max<size_t>(times.size() / 10, 1);
    double sum = 0;
    for (size_t i = 0; i < tenth; i++) sum += times[i];
    return {times.size() / (t - t0), tenth / sum};
}

// The graphics benchmark's match-sized scene: pitch, stadium shell and 23 running humanoids.
double humanoid_fps(int threads) {
    OSInit();
    klvInitMem();
    klvInitGrp();
    klvCreateScene(256, 512, 8, 8);
    benchscene::HumanoidScene scene;
    GXHostSetThreads(threads);
    auto frame = [&] { scene.frame(); };
    frame();
    const int frames = 60;
    const double t0 = now();
    for (int i = 0; i < frames; i++) frame();
    return frames / (now() - t0);
}

void BM_DrawnMatchFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    double fps = 0, ref = 0, fastest = 0;
    for (auto _ : state) {
        const double t0 = now();
        const Rates r = in_child([threads] { return match_fps(threads); });
        fps = r.fps;
        fastest = r.fastest;
        ref = in_child([threads] { return humanoid_fps(threads); });
        state.SetIterationTime(now() - t0);
    }
    if (fps <= 0 || ref <= 0) {
        state.SkipWithError("a measuring child failed");
        return;
    }
    state.counters["threads"] = threads;
    state.counters["fps"] = fps;
    state.counters["fps_fastest_tenth"] = fastest;
    state.counters["fps_23_humanoids"] = ref;
    state.counters["ratio_to_23"] = fps / ref;
    state.counters["goal_30"] = fps >= 30.0 ? 1 : 0;
    if (threads == 4) state.counters["goal_120"] = fps >= 120.0 ? 1 : 0;
}
BENCHMARK(BM_DrawnMatchFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_DrawnMatchScaling(benchmark::State& state) {
    constexpr int kRounds = 5;
    std::vector<double> one, four, ratios;
    for (auto _ : state) {
        const double t0 = now();
        for (int r = 0; r < kRounds; r++) {
            one.push_back(in_child([] { return match_fps(1); }).fps);
            four.push_back(in_child([] { return match_fps(4); }).fps);
            ratios.push_back(four.back() / one.back());
        }
        state.SetIterationTime(now() - t0);
    }
    if (*std::min_element(one.begin(), one.end()) <= 0 || *std::min_element(four.begin(), four.end()) <= 0) {
        state.SkipWithError("a measuring child failed");
        return;
    }
    const double ratio = median(four) / median(one);
    state.counters["fps_1"] = median(one);
    state.counters["fps_4"] = median(four);
    state.counters["ratio_4_to_1"] = ratio;
    state.counters["ratio_least"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_most"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["goal_3x"] = ratio >= 3.0 ? 1 : 0;
}
BENCHMARK(BM_DrawnMatchScaling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// What a special-move scene holds while it plays, and its drawn frame rate.
struct SceneRates {
    double fps, fastest;
    double frames, participants, props, layouts, effects;
};

// The first special-move scene of the match with four participants, drawn: frames per second while
// it plays (from its start to the end of its fade back), with what it held at its busiest frame.
SceneRates scene_fps(int threads) {
    SceneRates r{-1.0, -1.0, 0, 0, 0, 0, 0};
    if (!benchmatch::boot("bench_scene", "4,1", threads, {}, "100")) return r;
    constexpr u32 kScene = 0x8;  // application bit: a special-move scene runs
    constexpr int kParticipants = 4;
    while (!MatchEntry_Done()) {
        while (!(app_wk.flag & kScene) && !MatchEntry_Done()) klvFrame();
        r = SceneRates{-1.0, -1.0, 0, 0, 0, 0, 0};
        std::vector<double> times;
        const double t0 = now();
        double t = t0;
        while ((app_wk.flag & kScene) && !MatchEntry_Done() && times.size() < 2000) {
            klvFrame();
            const double t1 = now();
            times.push_back(t1 - t);
            t = t1;
            if (g_pWaza == nullptr) continue;
            int props = 0, effects = 0;
            for (const WAZA_PROP& p : g_pWaza->prop) props += p.mdl != nullptr;
            for (const WAZA_EFFECT& e : g_pWaza->eff) effects += e.prop >= 0;
            const int layouts = g_pWaza->lyt_shown[0] + g_pWaza->lyt_shown[1];
            r.participants = std::max(r.participants, double(g_pWaza->player_num));
            r.props = std::max(r.props, double(props));
            r.effects = std::max(r.effects, double(effects) + (g_pWaza->effline_shown ? 1 : 0));
            r.layouts = std::max(r.layouts, double(layouts));
        }
        benchboot::waitShown();  // the scene's last picture finished
        const double end = now();
        if (!times.empty()) times.back() += end - t;
        t = end;
        // A scene with fewer participants is played through; the next one is measured.
        if (r.participants < kParticipants || times.empty()) continue;
        r.frames = double(times.size());
        std::sort(times.begin(), times.end());
        const size_t tenth = std::max<size_t>(times.size() / 10, 1);
        double sum = 0;
        for (size_t i = 0; i < tenth; i++) sum += times[i];
        r.fps = times.size() / (t - t0);
        r.fastest = tenth / sum;
        break;
    }
    benchmatch::removeSave();
    return r;
}

void BM_DrawnSceneFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    SceneRates r{};
    double ref = 0;
    for (auto _ : state) {
        const double t0 = now();
        r = in_child([threads] { return scene_fps(threads); });
        ref = in_child([threads] { return humanoid_fps(threads); });
        state.SetIterationTime(now() - t0);
    }
    if (r.fps <= 0 || ref <= 0) {
        state.SkipWithError("a measuring child failed or the match showed no scene of four participants");
        return;
    }
    state.counters["threads"] = threads;
    state.counters["fps"] = r.fps;
    state.counters["fps_fastest_tenth"] = r.fastest;
    state.counters["fps_23_humanoids"] = ref;
    state.counters["scene_frames"] = r.frames;
    state.counters["participants"] = r.participants;
    state.counters["props"] = r.props;
    state.counters["layouts"] = r.layouts;
    state.counters["effects"] = r.effects;
    state.counters["goal_60"] = r.fps >= 60.0 ? 1 : 0;
}
BENCHMARK(BM_DrawnSceneFrame)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
