// A whole computer-v-computer match on the sample disc, in-process from the boot, as
// `game --headless --no-render --match 1,2 --seed 7` plays it (/0), and drawn as `game --headless
// --match 1,2 --seed 7 --gx-threads 4` draws it (/1). "ratio" is simulated match time (match frames
// / 30 per second) over wall time; goal: at least 200 without drawing ("goal_200"), at least 1 drawn
// ("goal_1"). The shares (percent of the match's wall time) come from the frame's main parts,
// wrapped at link time (CMakeLists.txt): the ball with its prediction, the claim table, the
// actions and the characters (collision pass and animations). Each match runs in a child process:
// the program boots once per process. Rates are wall-clock; the machine's load skews them
// ("ratio_cpu", over the process's CPU time, less so).
#include <benchmark/benchmark.h>

#include "match/bench/boot_match.h"

#include <x86intrin.h>

#include <chrono>
#include <ctime>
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
// Time-stamp counter ticks: some 140 parts a frame are timed, and the clock's own calls cost a few
// per cent of an undrawn frame, which the game does not spend. The shares are ticks over the match's.
u64 spent[PARTS];
bool timing = false;

template <class F>
void timed(Part part, F&& f) {
    if (!timing) return f();
    const u64 t0 = __rdtsc();
    f();
    spent[part] += __rdtsc() - t0;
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

struct Result {
    double wall = -1.0, cpu = 0.0, frames = 0.0, ended = 0.0;
    double pct[PARTS] = {};
};

// The process's CPU time: on a loaded machine it moves less than the wall clock.
double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

Result play(bool drawn) {
    Result r;
    const std::vector<std::string> extra = drawn ? std::vector<std::string>{} : std::vector<std::string>{"--no-render"};
    if (!benchmatch::boot("bench_match", "1,2", drawn ? 4 : 1, extra)) return r;
    while (MatchEntry_Frames() == 0) klvFrame();  // the boot and the change to the match
    const auto t0 = Clock::now();
    const double c0 = cpu_now();
    const u64 ticks0 = __rdtsc();
    const s32 limit = 100000;
    timing = true;
    while (!MatchEntry_Done() && MatchEntry_Frames() < limit) klvFrame();
    timing = false;
    const u64 ticks = __rdtsc() - ticks0;
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.cpu = cpu_now() - c0;
    r.frames = MatchEntry_Frames();
    r.ended = MatchEntry_Done() ? 1.0 : 0.0;
    for (int k = 0; k < PARTS; k++) r.pct[k] = ticks ? 100.0 * double(spent[k]) / double(ticks) : 0.0;
    benchmatch::removeSave();
    return r;
}

void BM_WholeMatch(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([drawn] { return play(drawn); });  // wall < 0 when it failed
        if (r.wall <= 0.0) break;
        state.SetIterationTime(r.wall);
    }
    if (r.wall <= 0.0) {
        state.SkipWithError("the match's child failed");
        return;
    }
    const double ratio = r.frames / 30.0 / r.wall;
    state.counters["match_frames"] = r.frames;
    state.counters["ended"] = r.ended;
    state.counters["ratio"] = ratio;
    if (!drawn && r.cpu > 0.0) state.counters["ratio_cpu"] = r.frames / 30.0 / r.cpu;
    state.counters[drawn ? "goal_1" : "goal_200"] = ratio >= (drawn ? 1.0 : 200.0) ? 1 : 0;
    state.counters["ball_pct"] = r.pct[BALL];
    state.counters["claims_pct"] = r.pct[CLAIMS];
    state.counters["actions_pct"] = r.pct[ACTIONS];
    state.counters["characters_pct"] = r.pct[CHARACTERS];
}
BENCHMARK(BM_WholeMatch)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
