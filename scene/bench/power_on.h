// Power-on runs for the start-up benchmarks: the game booted in-process with a fresh save folder and
// a scripted input, timed from start-up until a scene's first frame.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/mchg.h"
#include "app/work.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "platform/testing/test_tree.h"

namespace poweron {

struct Result {
    double wall = -1.0, frames = 0.0;
};

// From start-up until the change to (maph, mapl) has run its top loop, drawn on 4 threads as a match
// bench draws or with --no-render. `script(save)` gives the input script's path; wall < 0 when the
// start-up failed or the scene never came within the frame limit.
template <class Script>
Result run(const std::string& tag, Script&& script, bool drawn, s32 maph, s32 mapl) {
    using Clock = std::chrono::steady_clock;
    Result r;
    const auto t0 = Clock::now();
    const std::string save = benchboot::freshSave(tag);
    const s32 limit = 5000;
    // a run of its own length: without one the headless run plays its default and writes screenshots
    std::vector<std::string> args = {"bench", "--headless", "--save", save, "--disc", std::string(GAME_BINARY_DIR) + "/disc",
                                     "--input", script(save), "--frames", std::to_string(limit)};
    if (!drawn) args.push_back("--no-render");
    else args.insert(args.end(), {"--gx-threads", "4"});
    if (!benchboot::boot(std::move(args))) return r;
    while (klvwk.frame_count < limit && !(cur_maph == maph && cur_mapl == mapl && !(app_wk.flag & APPF_MCHG))) klvFrame();
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.frames = klvwk.frame_count;
    std::filesystem::remove_all(save);
    if (klvwk.frame_count >= limit) r.wall = -1.0;
    return r;
}

// One run per iteration, each in a child process, with its wall time and counters; `scene` names
// the goal in the error.
template <class Run>
void measure(benchmark::State& state, Run&& one, const char* scene) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>(one);
        if (r.wall <= 0.0) break;
        state.SetIterationTime(r.wall);
    }
    if (r.wall <= 0.0) {
        state.SkipWithError((std::string("the power-on's child failed or never reached ") + scene).c_str());
        return;
    }
    state.counters["frames"] = r.frames;
    state.counters["wall_s"] = r.wall;
    state.counters["ratio"] = r.frames / 60.0 / r.wall;
    state.counters["goal_05"] = r.wall < 0.5 ? 1 : 0;
}

}  // namespace poweron
