// The mini-game character select on the sample disc, headless and undrawn: the game booted
// in-process and led by scene/tests/boot_script.txt, menu_script.txt (to the main menu) and
// minigame_script.txt into the character select, whose first pick starts the model loader. The
// frames while the loader's run goes on (from the pick's frame; "loading_frames") and the one that
// builds the picked player on the stage are timed: "frame_ms" is one such frame on the main thread,
// "share_of_frame" its part of the 60 Hz frame (16.7 ms; goal: at most a quarter, "goal_quarter").
// Each run is a child process. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "menu/MenuMgCharacterSelect.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FRAME_60HZ = 1.0 / 60.0;
constexpr s32 kLimit = 3700;

struct Result {
    double frame = -1.0;  // seconds per frame
    int loading = 0;      // frames that began with the loader running
};

Result measure() {
    Result r;
    const std::string save = benchboot::freshSave("bench_mg_character_select");
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", benchboot::mainMenuScriptFile(save, benchboot::miniGameScript()),
                                     "--frames", std::to_string(kLimit)};
    if (!benchboot::boot(std::move(args))) return r;
    // the character select waiting for its first pick, which queues the player's models
    const auto open = [] { return gpMGCSWork != nullptr && (gpMGCSWork->flags & MGCS_ACTIVE); };
    while (klvwk.frame_count < kLimit && !open()) klvFrame();
    const auto loading = [] {
        return !MenuMgCharacterSelectThread_isCanUseHomeButton() || (gpMGCSWork != nullptr && gpMGCSWork->users[0].load != 0);
    };
    double total = 0.0;
    int n = 0;
    while (klvwk.frame_count < kLimit && open() && !gpMGCSWork->users[0].placed) {
        const bool before = loading();
        const auto t0 = Clock::now();
        klvFrame();
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        // the frames the run goes on beside, and the one that builds the player
        if (before || loading() || (open() && gpMGCSWork->users[0].placed)) {
            total += t;
            n++;
            r.loading += before || loading() ? 1 : 0;
        }
    }
    if (n > 0 && r.loading > 0) r.frame = total / n;
    std::filesystem::remove_all(save);
    return r;
}

void BM_CharacterSelectFrameWhileLoading(benchmark::State& state) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([] { return measure(); });
        if (r.frame <= 0.0) break;
        state.SetIterationTime(r.frame);
    }
    if (r.frame <= 0.0) {
        state.SkipWithError("the first pick never stood on the stage");
        return;
    }
    state.counters["frame_ms"] = r.frame * 1000.0;
    state.counters["loading_frames"] = r.loading;
    state.counters["share_of_frame"] = r.frame / FRAME_60HZ;
    state.counters["goal_quarter"] = r.frame / FRAME_60HZ <= 0.25 ? 1 : 0;
}
BENCHMARK(BM_CharacterSelectFrameWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
