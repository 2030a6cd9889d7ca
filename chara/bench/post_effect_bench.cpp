// The full-screen effects' cost on a rendered match: the sample match booted in-process and drawn
// (as `game --headless --match 1,2 --seed 7` draws it), then, frame after frame, the hook function
// of each effect timed on its own. "*_ratio" is an effect's time per call over the time of a whole
// rendered match frame without effects (goal: at most 1 each); "frame_ms" is that frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "chara/PostEffect.h"
#include "match/bench/boot_match.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "match/match_entry.h"
#include "platform/dvd/dvd.h"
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

void timedHook() {
    const auto t0 = Clock::now();
    s_exec();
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

void BM_PostEffects(benchmark::State& state) {
    static bool booted = false;
    for (auto _ : state) {
        if (booted) {
            state.SkipWithError("one boot per process");
            break;
        }
        booted = true;
        if (!benchmatch::boot("bench_post", "1,2", 1)) {
            state.SkipWithError("start-up failed");
            break;
        }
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
        state.SetIterationTime(frame);
        state.counters["frame_ms"] = frame * 1000.0;
        state.counters["blur_ratio"] = blur / frame;
        state.counters["crossfade_ratio"] = fade / frame;
        state.counters["defocus_ratio"] = defocus / frame;
        state.counters["bloom_ratio"] = bloom / frame;
        state.counters["dof_ratio"] = dof / frame;
        benchmatch::removeSave();
    }
}
BENCHMARK(BM_PostEffects)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
