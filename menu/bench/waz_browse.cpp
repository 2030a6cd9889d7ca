// The special-move dictionary browsed on the sample disc, headless and undrawn: the game booted
// in-process and led by scene/tests/boot_script.txt and menu_script.txt to the main menu, the
// dictionary entered from there, its top menu's third category decided and its list browsed (the
// first group with moves, the cursor going down and up its moves). "frame_ms" is one browsing frame
// and "share_of_frame" its part of the 60 Hz frame (16.7 ms; goal: at most a quarter,
// "goal_quarter"). Each run is a child process. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "app/file.h"
#include "app/mchg.h"
#include "app/work.h"
#include "library/bench/bench_boot.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "platform/host/input.h"
#include "ui/MenuCsrPointer.h"

namespace {

using namespace NSMWVD;
using Clock = std::chrono::steady_clock;
constexpr double FRAME_60HZ = 1.0 / 60.0;
constexpr int TIMED = 120;

// Presses of controller 0 from the next frame on: each button for two frames, `gap` frames apart.
bool press(const std::vector<const char*>& buttons, int gap) {
    std::ostringstream s;
    int f = int(klvwk.frame_count) + 1;
    for (const char* b : buttons) {
        s << f << " 0 " << b << '\n' << f + 2 << " 0 -\n";
        f += gap;
    }
    std::string err;
    return hostInputLoadScript(s.str(), &err);
}

template <class F>
bool run_until(s32 limit, F cond) {
    while (klvwk.frame_count < limit && !cond()) klvFrame();
    return cond();
}

double measure() {
    const std::string save = benchboot::freshSave("bench_waz_browse");
    const s32 limit = 6000;
    std::vector<std::string> args = {"bench", "--headless", "--no-render", "--save", save, "--disc", GAME_BINARY_DIR "/disc",
                                     "--input", benchboot::mainMenuScriptFile(save), "--frames", std::to_string(limit)};
    if (!benchboot::boot(std::move(args))) return -1.0;
    double frame = -1.0;
    // the main menu, settled; then the dictionary as the club room enters it
    if (run_until(limit, [] { return cur_maph == 2 && cur_mapl == 7 && !MCHGIsExec() && klvwk.frame_count > 2300; })) {
        MCHGSet(2, 33, 14);
        const bool top = run_until(limit, [] {
            return cur_mapl == 33 && !MCHGIsExec() && s_pMWVDWork != nullptr && s_pMWVDWork->mode == MODE_TOP;
        });
        if (top) {
            const STRUC_LAYOUT& r = s_pMWVDWork->layout[0][2];
            MenuCsrPointer_SetCsr(0, r.x.get() + r.dw.get() / 2 - s_pMWVDWork->offset43, r.y.get() + r.dh.get() / 2);
            klvFrame();
            press({"A"}, 4);
            const bool list = run_until(limit, [] {
                const MWVD_WORK* w = s_pMWVDWork;
                return w != nullptr && w->mode == MODE_GROUPS && w->builtCategory == 2 && !w->pTask->IsEmpty() &&
                       w->pTask->entries[w->pTask->top].step == _taskMenu_WazListLoop;
            });
            if (list) {
                // a group with moves, then its moves
                MWVD_WORK* w = s_pMWVDWork;
                int g = 0;
                while (g < w->groupNum && w->groups[g].count == 0) g++;
                w->groupCursor = g < w->groupNum ? g : 0;
                std::vector<const char*> keys = {"A"};
                for (int i = 0; i < TIMED / 6; i++) keys.push_back(i % 8 < 4 ? "DOWN" : "UP");
                press(keys, 6);
                klvFrame();
                klvFrame();
                const auto t0 = Clock::now();
                int n = 0;
                for (; n < TIMED && s_pMWVDWork != nullptr && !MCHGIsExec(); n++) klvFrame();
                if (n > 0 && s_pMWVDWork != nullptr && s_pMWVDWork->mode == MODE_MOVES)
                    frame = std::chrono::duration<double>(Clock::now() - t0).count() / n;
            }
        }
    }
    std::filesystem::remove_all(save);
    return frame;
}

struct Result {
    double frame = -1.0;  // seconds per frame
};

void BM_DictionaryBrowsingFrame(benchmark::State& state) {
    Result r;
    for (auto _ : state) {
        r = benchboot::inChild<Result>([] { return Result{measure()}; });
        if (r.frame <= 0.0) break;
        state.SetIterationTime(r.frame);
    }
    if (r.frame <= 0.0) {
        state.SkipWithError("the dictionary's list was never browsed");
        return;
    }
    state.counters["frame_ms"] = r.frame * 1000.0;
    state.counters["share_of_frame"] = r.frame / FRAME_60HZ;
    state.counters["goal_quarter"] = r.frame / FRAME_60HZ <= 0.25 ? 1 : 0;
}
BENCHMARK(BM_DictionaryBrowsingFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
