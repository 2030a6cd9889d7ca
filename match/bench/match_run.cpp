// A whole computer-v-computer match on the sample disc, in-process from the boot, as
// `game --headless --no-render --match 1,2 --seed 7` plays it (BENCH_MATCH_RENDER=1: drawn as well).
// "ratio" is simulated match time (match frames / 30 per second) over wall time (goal: at least 50).
// The shares (percent of the match's wall time) come from the frame's main parts, wrapped at link
// time (CMakeLists.txt): the ball with its prediction, the claim table, the actions and the
// characters (collision pass and animations).
#include <benchmark/benchmark.h>

#include "match/bench/boot_match.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/klv_main.h"
#include "match/match_entry.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

struct _PWORK;
struct _PANM;

namespace {

using Clock = std::chrono::steady_clock;
enum Part { BALL, CLAIMS, ACTIONS, CHARACTERS, PARTS };
double spent[PARTS];
bool timing = false;

template <class F>
void timed(Part part, F&& f) {
    if (!timing) return f();
    const auto t0 = Clock::now();
    f();
    spent[part] += std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

extern "C" {
void __real__Z8BallCtrlv();
void __real__Z17calc_ball_correctP6_PWORK(_PWORK*);
void __real__Z10TakeActionP6_PWORK(_PWORK*);
void __real__ZN5colli12ChrColliCtrlEPP6_PWORKi(_PWORK**, int);
void __real__ZN5colli16ChrBallCollisionEPP6_PWORKi(_PWORK**, int);
void __real__Z10klvAnmExecP5_PANM(_PANM*);
void __wrap__Z8BallCtrlv() { timed(BALL, [] { __real__Z8BallCtrlv(); }); }
void __wrap__Z17calc_ball_correctP6_PWORK(_PWORK* p) { timed(CLAIMS, [p] { __real__Z17calc_ball_correctP6_PWORK(p); }); }
void __wrap__Z10TakeActionP6_PWORK(_PWORK* p) { timed(ACTIONS, [p] { __real__Z10TakeActionP6_PWORK(p); }); }
void __wrap__ZN5colli12ChrColliCtrlEPP6_PWORKi(_PWORK** l, int n) {
    timed(CHARACTERS, [=] { __real__ZN5colli12ChrColliCtrlEPP6_PWORKi(l, n); });
}
void __wrap__ZN5colli16ChrBallCollisionEPP6_PWORKi(_PWORK** l, int n) {
    timed(CHARACTERS, [=] { __real__ZN5colli16ChrBallCollisionEPP6_PWORKi(l, n); });
}
void __wrap__Z10klvAnmExecP5_PANM(_PANM* a) { timed(CHARACTERS, [a] { __real__Z10klvAnmExecP5_PANM(a); }); }
}

namespace {

// The program can boot once per process: every repetition after the first reports nothing new.
void BM_WholeMatch(benchmark::State& state) {
    static bool played = false;
    for (auto _ : state) {
        if (played) {
            state.SkipWithError("one match per process");
            break;
        }
        played = true;
        const bool render = std::getenv("BENCH_MATCH_RENDER") != nullptr;
        if (!benchmatch::boot("bench_match", "1,2", 1, render ? std::vector<std::string>{} : std::vector<std::string>{"--no-render"})) {
            state.SkipWithError("start-up failed");
            break;
        }
        while (MatchEntry_Frames() == 0) klvFrame();  // the boot and the change to the match
        const auto t0 = Clock::now();
        const s32 limit = 100000;
        timing = true;
        while (!MatchEntry_Done() && MatchEntry_Frames() < limit) klvFrame();
        timing = false;
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double frames = MatchEntry_Frames();
        state.SetIterationTime(wall);
        state.counters["match_frames"] = frames;
        state.counters["ended"] = MatchEntry_Done() ? 1 : 0;
        state.counters["ratio"] = frames / 30.0 / wall;
        state.counters["ball_pct"] = 100.0 * spent[BALL] / wall;
        state.counters["claims_pct"] = 100.0 * spent[CLAIMS] / wall;
        state.counters["actions_pct"] = 100.0 * spent[ACTIONS] / wall;
        state.counters["characters_pct"] = 100.0 * spent[CHARACTERS] / wall;
        benchmatch::removeSave();
    }
}
BENCHMARK(BM_WholeMatch)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
