// Entering a caravan map headless: the game booted in-process, then the program change to
// (492, 0) timed from its request to the map's first frame with its tasks running (the loader
// thread's loads and the scene build), per map. "wall_s" is that wall time (goal: under 0.5 s,
// "goal_05"). Each run is a child process: the program boots once per process. Wall-clock: the
// machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/mchg.h"
#include "app/savedata.h"
#include "caravan/caravan.h"
#include "caravan/caravan_work.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"

namespace {

using Clock = std::chrono::steady_clock;

double measure(int map) {
    const std::string save = benchboot::freshSave("bench_caravan_enter");
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--frames", "100000"};
    if (!benchboot::boot(std::move(args))) return -1.0;
    for (int f = 0; f < 4000 && !(cur_maph == 0 && !MCHGIsExec()); f++) klvFrame();
    for (int f = 0; f < 30; f++) klvFrame();
    g_Savedata_Usr.work_67788.cur_map = u8(map);
    const auto t0 = Clock::now();
    MCHGSet(492, 0, 15);
    for (int f = 0; f < 3000 && !(mapprg == mpprg_caravan && !MCHGIsExec() && MenuCaravan_IsExec()); f++) klvFrame();
    const double spent = std::chrono::duration<double>(Clock::now() - t0).count();
    std::filesystem::remove_all(save);
    return mapprg == mpprg_caravan && gpCaravan_Work != nullptr ? spent : -1.0;
}

void BM_CaravanEnterMap(benchmark::State& state) {
    const int map = int(state.range(0));
    double s = -1.0;
    for (auto _ : state) {
        s = benchboot::inChild<double>([&] { return measure(map); });
        if (s <= 0.0) break;
        state.SetIterationTime(s);
    }
    if (s <= 0.0) {
        state.SkipWithError("the map was never entered");
        return;
    }
    state.counters["wall_s"] = s;
    state.counters["goal_05"] = s < 0.5 ? 1 : 0;
}
BENCHMARK(BM_CaravanEnterMap)->Arg(1)->Arg(2)->Arg(3)->ArgName("map")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
