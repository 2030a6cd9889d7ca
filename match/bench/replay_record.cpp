// The goal replay's recorder over a whole undrawn computer-v-computer match (`game --headless
// --no-render --match 3,4 --seed 7`): the match with its recording (/1) against the same match with
// the recorder taken away once the match has started (/0), in one run. "frame_us" is wall time per
// match frame; "record_pct" the time spent in the recorder's per-frame step and its ball
// re-sampling (wrapped at link time, CMakeLists.txt) over the rest of the match's wall time. Goal:
// recording adds at most 10 % to the frame time ("goal_10", from record_pct: the two runs' wall
// times move with the machine's load).
#include <benchmark/benchmark.h>

#include "match/bench/boot_match.h"

#include <chrono>

#include "library/klv_main.h"
#include "match/Result.h"
#include "match/match_entry.h"
#include "match/replay.h"

namespace {

using Clock = std::chrono::steady_clock;
double spent = 0.0;
bool timing = false;

template <class F>
void timed(F&& f) {
    if (!timing) return f();
    const auto t0 = Clock::now();
    f();
    spent += std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

extern "C" {
void __real__Z11Replay_Execv();
void __real__Z23Replay_SamplingBallInfov();
void __wrap__Z11Replay_Execv() { timed([] { __real__Z11Replay_Execv(); }); }
void __wrap__Z23Replay_SamplingBallInfov() { timed([] { __real__Z23Replay_SamplingBallInfov(); }); }
}

namespace {

struct Result {
    double wall = -1.0, frames = 0.0, record = 0.0, sampled = 0.0;
};

Result play(bool recording) {
    Result r;
    if (!benchmatch::boot("bench_replay", "3,4", 1, {"--no-render"})) return r;
    while (MatchEntry_Frames() == 0) klvFrame();
    if (!recording) Replay_Cleanup();
    spent = 0.0;
    const auto t0 = Clock::now();
    timing = true;
    while (!MatchEntry_Done() && MatchEntry_Frames() < 100000) klvFrame();
    timing = false;
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.frames = MatchEntry_Frames();
    r.record = spent;
    r.sampled = Replay_GetWork() != nullptr ? Replay_GetWork()->count : 0;
    benchmatch::removeSave();
    return r;
}

void BM_ReplayRecording(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([recording] { return play(recording); });
        if (r.wall <= 0.0) break;
        state.SetIterationTime(r.wall);
    }
    if (r.wall <= 0.0 || r.frames <= 0.0) {
        state.SkipWithError("the match's child failed");
        return;
    }
    const double pct = r.wall > r.record ? 100.0 * r.record / (r.wall - r.record) : 0.0;
    state.counters["match_frames"] = r.frames;
    state.counters["frame_us"] = 1e6 * r.wall / r.frames;
    state.counters["ring_frames"] = r.sampled;
    state.counters["record_pct"] = pct;
    if (recording) state.counters["goal_10"] = pct <= 10.0 ? 1 : 0;
}
BENCHMARK(BM_ReplayRecording)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
