// One frame of the exhibition's team select and of the team setting hub, logic and drawing in the
// software graphics processor, headless: the game booted in-process and led there by
// scene/tests/boot_script.txt, menu_script.txt and exhibition_script.txt cut before the screen's
// first press, so the screen idles on its main step. Once the screen has settled, frames are timed
// up to the picture a window would show (each waits for its display copy, which goes on past
// GXDrawDone, as the window does). "frame_ms" is one frame, "share_of_frame" its part of the 60 Hz frame (16.67 ms); the goal is at most a quarter ("goal_quarter").
// Each run is a child process on 1 and on 4 rasteriser threads. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "menu/MenuTeamSelectQX.h"
#include "menu/MenuTeamSettingS.h"
#include "platform/gx/gx.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FRAME_60HZ = 1.0 / 60.0;
constexpr int SETTLE = 120;  // the screen's opening sequence and loads
constexpr int TIMED = 120;

enum Screen { TEAM_SELECT, HUB };

// The exhibition script's first press on team select and on the hub: the screen is left alone
// from there on.
constexpr long CUT[] = {3300, 4400};

bool onScreen(Screen s) {
    return s == TEAM_SELECT ? MenuTeamSelectQX_GetWork() != nullptr : gpTeamSettingS_Work != nullptr;
}

// The boot's and the main menu's scripts, then the exhibition one's lines before `cut`.
std::string script(const std::string& save, long cut) {
    std::filesystem::create_directories(save);
    const std::string path = save + "/script.txt";
    std::ofstream s(path);
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/menu_script.txt").rdbuf();
    std::ifstream ex(GAME_SOURCE_DIR "/scene/tests/exhibition_script.txt");
    for (std::string line; std::getline(ex, line);) {
        long frame = 0;
        if (std::istringstream(line) >> frame && frame >= cut) break;
        s << line << '\n';
    }
    return path;
}

struct Result {
    double frame = -1.0;  // seconds per frame; < 0 when the screen was never reached
};

Result measure(Screen screen, int threads) {
    Result r;
    const std::string save = benchboot::freshSave("bench_team_setting");
    const s32 limit = 6000;
    std::vector<std::string> args = {"bench",   "--headless", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", script(save, CUT[screen]), "--frames", std::to_string(limit),
                                     "--gx-threads", std::to_string(threads)};
    if (!benchboot::boot(std::move(args))) return r;
    while (klvwk.frame_count < limit && !onScreen(screen)) klvFrame();
    for (int i = 0; i < SETTLE && onScreen(screen); i++) klvFrame();
    if (!onScreen(screen)) return r;
    benchboot::waitShown();
    const auto t0 = Clock::now();
    for (int i = 0; i < TIMED; i++) {
        klvFrame();
        benchboot::waitShown();
    }
    const double spent = std::chrono::duration<double>(Clock::now() - t0).count();
    if (onScreen(screen)) r.frame = spent / TIMED;
    std::filesystem::remove_all(save);
    return r;
}

void BM_TeamSettingFrame(benchmark::State& state) {
    const Screen screen = Screen(state.range(0));
    const int threads = int(state.range(1));
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([&] { return measure(screen, threads); });
        if (r.frame <= 0.0) break;
        state.SetIterationTime(r.frame);
    }
    if (r.frame <= 0.0) {
        state.SkipWithError(screen == TEAM_SELECT ? "team select never reached or left" : "the hub never reached or left");
        return;
    }
    const double share = r.frame / FRAME_60HZ;
    state.SetLabel(screen == TEAM_SELECT ? "team select" : "team setting hub");
    state.counters["threads"] = threads;
    state.counters["frame_ms"] = r.frame * 1000.0;
    state.counters["share_of_frame"] = share;
    state.counters["goal_quarter"] = share <= 0.25 ? 1 : 0;
}
BENCHMARK(BM_TeamSettingFrame)
    ->ArgsProduct({{TEAM_SELECT, HUB}, {1, 4}})
    ->ArgNames({"hub", "threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
