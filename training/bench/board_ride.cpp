// The board ride's frame on the sample disc, headless and undrawn: the game booted in-process and led
// by the boot, menu and mini-game chain scripts (scene/tests) into the board ride, A every few frames.
// Once the course is placed and the riders are well down the slope with 40 objects shown,
// "frame_ms" is the mean wall time of one frame (logic, characters and the draw step); goal: at most
// a quarter of the 30 Hz frame budget ("goal_quarter", 8.33 ms). Each run is a child process.
// Wall-clock: the machine's load skews it.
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
#include "menu/MenuMgCharacterSelect.h"
#include "training/tr007.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr s32 kLimit = 12000;
constexpr int kFrames = 200;

// The chain's scripts up to the game select, then the game's own presses.
std::string chain_script(const std::string& dir) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/script.txt";
    std::ofstream out(path);
    for (const char* part : {"boot_script", "menu_script", "minigame_script"}) {
        std::ifstream in(std::string(GAME_SOURCE_DIR "/scene/tests/") + part + ".txt");
        for (std::string line; std::getline(in, line);) {
            long at = 0;
            const bool menu = std::string(part) == "menu_script";
            if (menu && std::istringstream(line) >> at && at >= 2450) break;  // before the exhibition's choice
            out << line << '\n';
        }
    }
    for (s32 f = 3300; f < kLimit; f += 8) out << f << " 0 A\n" << f + 2 << " 0 -\n";
    return path;
}

struct Result {
    double ms = -1.0;  // a frame's mean
    int riders = 0, shown = 0;
    double pace = 0.0;  // the pace line's y at the end
};

Result measure() {
    Result r;
    const std::string save = benchboot::freshSave("bench_board_ride");
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", chain_script(save), "--frames", std::to_string(kLimit)};
    if (!benchboot::boot(std::move(args))) return r;
    menu_mg_standin = MENU_MG_STANDIN{};
    menu_mg_standin.game = 6;
    while (klvwk.frame_count < kLimit && (mprg_tr007 == nullptr || mprg_tr007->state != 4)) klvFrame();
    if (mprg_tr007 == nullptr || mprg_tr007->state != 4) return r;
    for (int f = 0; f < 150; f++) klvFrame();  // well down the slope
    const auto t0 = Clock::now();
    int done = 0;
    for (; done < kFrames && mprg_tr007 != nullptr && mprg_tr007->state == 4; done++) klvFrame();
    if (done == 0 || mprg_tr007 == nullptr) return r;
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / done;
    r.riders = mprg_tr007->ply_num;
    r.pace = mprg_tr007->pace_y;
    for (_PWORK* pw : mprg_tr007->shown) r.shown += pw != nullptr;
    std::filesystem::remove_all(save);
    return r;
}

void BM_BoardRideFrame(benchmark::State& state) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([] { return measure(); });
        if (r.ms <= 0.0) break;
        state.SetIterationTime(r.ms / 1000.0);
    }
    if (r.ms <= 0.0) {
        state.SkipWithError("the board ride was never in play");
        return;
    }
    state.counters["frame_ms"] = r.ms;
    state.counters["riders"] = r.riders;
    state.counters["shown"] = r.shown;
    state.counters["pace_y"] = r.pace;
    state.counters["goal_quarter"] = r.ms <= 1000.0 / 30.0 / 4.0 ? 1 : 0;
}
BENCHMARK(BM_BoardRideFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
