// A training program on the sample disc, headless and undrawn: the game booted in-process and led
// by scene/tests/boot_script.txt, menu_script.txt (to the main menu) and minigame_script.txt into
// the mini-game chain's game (four participants, the debug set, and its spectators). "build_s" is
// the wall time from the program change's start to the game object built on the loader thread
// (goal: under 0.3 s, "goal_03"); "frame_ms" one training frame afterwards and "share_of_frame" its
// part of the 30 Hz frame (33.3 ms; goal: at most a quarter, "goal_quarter"). Each run is a child
// process. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "library/wii_thread.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "training/tkSubCls.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME_30HZ = 1.0 / 30.0;
constexpr int TIMED = 60;

struct Result {
    double build = -1.0;  // seconds
    double frame = -1.0;  // seconds per frame
};

Result measure() {
    Result r;
    const std::string save = benchboot::freshSave("bench_training");
    const s32 limit = 5000;
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", benchboot::mainMenuScriptFile(save, benchboot::miniGameScript()),
                                     "--frames", std::to_string(limit)};
    if (!benchboot::boot(std::move(args))) return r;
    while (klvwk.frame_count < limit && !(cur_maph == 5 && MCHGIsExec())) klvFrame();
    if (cur_maph != 5) return r;
    const auto t0 = Clock::now();
    while (klvwk.frame_count < limit && tkSubCls::running == nullptr) klvFrame();
    while (klvwk.frame_count < limit && !klvIsFinishedThread(&app_wk.mchg_thread)) klvFrame();
    r.build = std::chrono::duration<double>(Clock::now() - t0).count();
    while (klvwk.frame_count < limit && MCHGIsExec()) klvFrame();
    const auto t1 = Clock::now();
    int n = 0;
    for (; n < TIMED && tkSubCls::running != nullptr && !MCHGIsExec(); n++) klvFrame();
    if (n > 0) r.frame = std::chrono::duration<double>(Clock::now() - t1).count() / n;
    std::filesystem::remove_all(save);
    return r;
}

void BM_TrainingProgram(benchmark::State& state) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([] { return measure(); });
        if (r.frame <= 0.0) break;
        state.SetIterationTime(r.frame);
    }
    if (r.frame <= 0.0) {
        state.SkipWithError("the training program was never reached");
        return;
    }
    state.counters["build_s"] = r.build;
    state.counters["goal_03"] = r.build < 0.3 ? 1 : 0;
    state.counters["frame_ms"] = r.frame * 1000.0;
    state.counters["share_of_frame"] = r.frame / FRAME_30HZ;
    state.counters["goal_quarter"] = r.frame / FRAME_30HZ <= 0.25 ? 1 : 0;
}
BENCHMARK(BM_TrainingProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
