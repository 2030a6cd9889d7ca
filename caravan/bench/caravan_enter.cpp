// Entering a caravan map headless: the game booted in-process, then the program change to
// (492, 0) timed from its request to the map's first frame with its tasks running (the loader
// thread's loads and the scene build), per map. "wall_s" is that wall time (goal: under 0.5 s,
// "goal_05"). Each run is a child process: the program boots once per process. Wall-clock: the
// machine's load skews it.
// One frame of a map's logic with rendering off: the tasks, every marker's reset and rollover test,
// the screen positions of the markers and the cells' characters, with the pointer on the map
// ("frame_ms", goal a quarter of the 30 Hz frame, 8.3 ms: "goal_quarter").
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
#include "match/PlayerDef.h"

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

// The map's logic per frame, in ms, over many frames on map 1 with a room team.
double frame_ms() {
    const std::string save = benchboot::freshSave("bench_caravan_frame");
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--frames", "100000"};
    if (!benchboot::boot(std::move(args))) return -1.0;
    for (int f = 0; f < 4000 && !(cur_maph == 0 && (cur_mapl == 0 || cur_mapl == 2) && !MCHGIsExec()); f++) klvFrame();
    for (int f = 0; f < 30; f++) klvFrame();
    int n = 0;
    for (s32 id = 1; id <= PLYDEF_ID_MAX && n < 5; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr || s32(d->ply_id) != id || ChkPlyIDToSupporter(id)) continue;
        SV_TEAM_MEMBER& m = g_Savedata_Usr.team.member[n];
        m = SV_TEAM_MEMBER{};
        m.player = u32(id);
        m.position = n == 0 ? 0 : 5;
        m.flags = n == 0 ? 0x8 : 0;
        n++;
    }
    g_Savedata_Usr.work_67788.cur_map = 1;
    MCHGSet(492, 0, 15);
    for (int f = 0; f < 3000 && !(mapprg == mpprg_caravan && !MCHGIsExec() && MenuCaravan_IsExec()); f++) klvFrame();
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr || w->player == nullptr) return -1.0;
    w->flag |= CARAVAN_FLAG_POINTER | CARAVAN_FLAG_MENU;
    constexpr int kFrames = 600;
    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; f++) {
        MenuCaravan_Exec();
        marker_calc_screenpos();
        rollover_chk();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kFrames;
    std::filesystem::remove_all(save);
    return ms;
}

void BM_CaravanMapFrame(benchmark::State& state) {
    double ms = -1.0;
    for (auto _ : state) {
        ms = benchboot::inChild<double>([] { return frame_ms(); });
        if (ms <= 0.0) break;
        state.SetIterationTime(ms / 1000.0);
    }
    if (ms <= 0.0) {
        state.SkipWithError("the map was never entered");
        return;
    }
    state.counters["frame_ms"] = ms;
    state.counters["goal_quarter"] = ms < 1000.0 / 30.0 / 4.0 ? 1 : 0;
}
BENCHMARK(BM_CaravanMapFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
