// The match GUI's share of a match frame: `match_gui_exec` and `match_gui_draw` (the frame and every
// component it runs and draws: emblems, gauges, player windows, score, clock, radar, guides) over
// open play of `game --headless --no-render --match 1,2 --seed 7`, the sprites queued into the
// drawing order and dropped undrawn (/0), and with the match camera's step added (/1); the first HUD
// alone (tension gauges, score, clock and radar) in BM_MatchHud. "share" is
// the time over the 0.67 ms a match frame may take at 50 times real time; goal: under 5 %
// ("goal_5pct"). The program boots once per process. Times are wall-clock; the machine's load
// skews them.
#include <benchmark/benchmark.h>

#include "match/bench/boot_match.h"

#include <chrono>

#include "library/klv_main.h"
#include "library/klv_retc.h"
#include "match/camera.h"
#include "match/gui.h"
#include "match/gui_mini.h"
#include "match/gui_phase.h"
#include "match/gui_score.h"
#include "match/gui_tg.h"
#include "match/match_entry.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME_BUDGET = 0.67e-3;  // seconds: 1/30 s at 50 times real time

bool booted() {
    static const bool ok = [] {
        if (!benchmatch::boot("bench_gui", "1,2", 1, {"--no-render"})) return false;
        while (MatchEntry_Frames() < 300 && !MatchEntry_Done()) klvFrame();  // the kick-off, into open play
        return !MatchEntry_Done();
    }();
    return ok;
}

void BM_MatchGuiFrame(benchmark::State& state) {
    if (!booted()) {
        state.SkipWithError("the match did not reach open play");
        return;
    }
    const bool camera = state.range(0) != 0;
    double spent = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (camera) CameraCtrl(false);
        match_gui_exec();
        match_gui_draw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        spent += t;
        state.SetIterationTime(t);
        klvResetOT();  // queued, not rasterised
    }
    const double share = spent / double(state.iterations()) / FRAME_BUDGET;
    state.counters["camera"] = camera ? 1 : 0;
    state.counters["share_pct"] = 100.0 * share;
    state.counters["goal_5pct"] = share < 0.05 ? 1 : 0;
}
BENCHMARK(BM_MatchGuiFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MatchHud(benchmark::State& state) {
    if (!booted()) {
        state.SkipWithError("the match did not reach open play");
        return;
    }
    double spent = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        GUI_TG::Exec();
        GUI_TG::Draw();
        GUI_SCORE::Draw();
        GUI_PHASE::Draw();
        GUI_MINI::Draw();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        spent += t;
        state.SetIterationTime(t);
        klvResetOT();
    }
    const double share = spent / double(state.iterations()) / FRAME_BUDGET;
    state.counters["share_pct"] = 100.0 * share;
    state.counters["goal_5pct"] = share < 0.05 ? 1 : 0;
}
BENCHMARK(BM_MatchHud)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchmatch::removeSave();
    return 0;
}
