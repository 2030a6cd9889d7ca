// The match camera's cost per match frame: `CameraCtrl` over the frames of the computer-v-computer
// match of `game --headless --no-render --match 1,2 --seed 7` (open play, restarts, goals), timed
// alone after each frame of the match. "pct_of_frame" is its share of the 0.67 ms a match frame may
// take at 50 times real time; the goal is a small part of the 5% the GUI and the camera share.
#include <benchmark/benchmark.h>

#include <chrono>

#include "library/klv_main.h"
#include "library/klv_work.h"
#include "match/bench/boot_match.h"
#include "match/camera.h"
#include "match/match_entry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudget = 0.67e-3;  // seconds of a match frame at 50x real time

void BM_CameraCtrlPerMatchFrame(benchmark::State& state) {
    static const bool booted = benchmatch::boot("bench_camera", "1,2", 1, {"--no-render"});
    if (!booted) {
        state.SkipWithError("the match did not start");
        return;
    }
    while (MatchEntry_Frames() == 0) klvFrame();
    double spent = 0.0;
    for (auto _ : state) {
        if (!MatchEntry_Done()) klvFrame();
        // Once more in the frame the match just played: the same views and smoothing, state and all.
        const auto t0 = Clock::now();
        CameraCtrl(false);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        spent += s;
    }
    state.counters["pct_of_frame"] = 100.0 * spent / double(state.iterations()) / kFrameBudget;
}
BENCHMARK(BM_CameraCtrlPerMatchFrame)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchmatch::removeSave();
    return 0;
}
