// Mini-game 5 on the sample disc, headless and undrawn: the game booted in-process and led by
// scene/tests/boot_script.txt, menu_script.txt (to the main menu) and minigame_script.txt into the
// mini-game chain, whose game select hands on to mini-game 5; then A every few frames through the
// opening and the play until the results. "wall_over_sim" is the wall time from the program's
// entry to the results over the simulated time of those frames (60 a second; goal: at most 0.2,
// "goal_02"). Each run is a child process. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "scene/tests/minigame_testing.h"
#include "training/tr005.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr s32 kFrom = 3300;  // the script's presses from here on: the game's own
constexpr s32 kLimit = 9000;

std::string script(const std::string& save) {
    std::ostringstream presses;
    for (s32 f = kFrom; f < kLimit; f += 8) presses << f << " 0 A\n" << f + 2 << " 0 -\n";
    return benchboot::mainMenuScriptFile(save, benchboot::miniGameScript() + presses.str());
}

struct Result {
    double wall = -1.0;  // seconds
    double sim = -1.0;   // seconds
};

Result measure() {
    Result r;
    const std::string save = benchboot::freshSave("bench_minigame5");
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", script(save), "--frames", std::to_string(kLimit)};
    if (!benchboot::boot(std::move(args))) return r;
    mgtest::script_game_select(4);
    while (klvwk.frame_count < kLimit && !(cur_maph == 5 && MCHGIsExec())) klvFrame();
    if (cur_maph != 5) return r;
    const auto t0 = Clock::now();
    const u32 f0 = klvwk.frame_count;
    while (klvwk.frame_count < kLimit && (mprg_tr005 == nullptr || mprg_tr005->state != 7)) klvFrame();
    if (mprg_tr005 == nullptr || mprg_tr005->state != 7) return r;
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.sim = double(klvwk.frame_count - f0) / 60.0;
    std::filesystem::remove_all(save);
    return r;
}

void BM_MiniGame5(benchmark::State& state) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([] { return measure(); });
        if (r.sim <= 0.0) break;
        state.SetIterationTime(r.wall);
    }
    if (r.sim <= 0.0) {
        state.SkipWithError("mini-game 5's results were never reached");
        return;
    }
    state.counters["wall_s"] = r.wall;
    state.counters["sim_s"] = r.sim;
    state.counters["wall_over_sim"] = r.wall / r.sim;
    state.counters["goal_02"] = r.wall / r.sim <= 0.2 ? 1 : 0;
}
BENCHMARK(BM_MiniGame5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
