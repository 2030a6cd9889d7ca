// The full-screen effects' cost on a rendered match: the sample match booted in-process and drawn
// (as `game --headless --match 1,2 --seed 7` draws it), then, frame after frame, the hook function
// of each effect timed on its own. "*_ratio" is an effect's time per call over the time of a whole
// rendered match frame without effects on as many rasteriser threads (goal: at most 1 each);
// "frame_ms" is that frame. Measured on 1 and on 4 threads, each in a child process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "chara/PostEffect.h"
#include "match/bench/boot_match.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "match/match_entry.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {

using Clock = std::chrono::steady_clock;

void (*s_exec)() = nullptr;
double s_spent = 0.0;
int s_calls = 0;

// The rasteriser threads may still be drawing the frame when the hook runs: that drawing is
// finished first, so the effect is not charged with it, and the effect's own drawing is finished
// before the clock stops.
void timedHook() {
    GXDrawDone();
    const auto t0 = Clock::now();
    s_exec();
    GXDrawDone();
    s_spent += std::chrono::duration<double>(Clock::now() - t0).count();
    s_calls++;
}

// Seconds per call of exec over n frames of the match.
double effectCost(void (*exec)(), int n) {
    s_exec = exec;
    s_spent = 0.0;
    s_calls = 0;
    for (int i = 0; i < n && !MatchEntry_Done(); i++) {
        klvwk.post_eff_hook = timedHook;
        klvFrame();
    }
    klvwk.post_eff_hook = nullptr;
    return s_calls ? s_spent / s_calls : 0.0;
}

// The frame and each effect's cost on `threads` rasteriser threads, in seconds: frame, blur,
// cross-fade, defocus, bloom, depth of field; empty when the start-up failed.
std::vector<double> measure(int threads) {
    if (!benchmatch::boot("bench_post", "1,2", threads)) return {};
    while (MatchEntry_Frames() < 300 && !MatchEntry_Done()) klvFrame();  // into open play
    const int n = 40;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; i++) klvFrame();
    const double frame = std::chrono::duration<double>(Clock::now() - t0).count() / n;
    Blur_AllocWork(0.8f, 4.0f);
    const double blur = effectCost(Blur_Exec, n);
    Blur_FreeWork();
    CrossFade_InitWork(1000.0f);
    const double fade = effectCost(CrossFade_Exec, n);
    CrossFade_FreeWork();
    Defocus_SetParam(1.0f);  // the most passes
    const double defocus = effectCost(Defocus_Exec, n);
    g_nBloomLevel = 0;
    const double bloom = effectCost(Bloom_Exec, n);
    const double dof = effectCost(DepthOfField_Exec, n);
    benchmatch::removeSave();
    return {frame, blur, fade, defocus, bloom, dof};
}

// Runs measure in a child process (the program boots once per process) and reads its numbers back.
std::vector<double> measureInChild(int threads) {
    int fd[2];
    if (pipe(fd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const std::vector<double> v = measure(threads);
        (void)!write(fd[1], v.data(), v.size() * sizeof(double));
        _exit(0);
    }
    close(fd[1]);
    std::vector<double> v(6);
    if (read(fd[0], v.data(), v.size() * sizeof(double)) != ssize_t(v.size() * sizeof(double))) v.clear();
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return v;
}

// Frame and effects on as many rasteriser threads, so each ratio compares like with like.
void BM_PostEffects(benchmark::State& state) {
    const int threads = int(state.range(0));
    std::vector<double> v;
    for (auto _ : state) {
        v = measureInChild(threads);
        if (v.empty()) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.SetIterationTime(v[0]);
    }
    if (v.empty()) return;
    const double frame = v[0];
    state.counters["threads"] = threads;
    state.counters["frame_ms"] = frame * 1000.0;
    state.counters["blur_ratio"] = v[1] / frame;
    state.counters["crossfade_ratio"] = v[2] / frame;
    state.counters["defocus_ratio"] = v[3] / frame;
    state.counters["bloom_ratio"] = v[4] / frame;
    state.counters["dof_ratio"] = v[5] / frame;
}
BENCHMARK(BM_PostEffects)->Arg(1)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
