// Power-on to the title's first frame, in-process as `game --headless --input
// scene/tests/boot_script.txt` plays it with a fresh save folder: the boot notice, the first save
// creating the file, both opening movies, the title's loads and top loop. Drawn (/1) and with
// --no-render (/0). "wall_s" is the wall time from start-up to the title's first frame (goal: under
// 0.5 s, "goal_05"), "ratio" the simulated time (frames / 60 per second) over it. Each run is a
// child process: the program boots once per process; the drawn run rasterises on 4 threads. Wall-clock: the machine's load skews it.
#include "scene/bench/power_on.h"

namespace {

void BM_PowerOnToTitle(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    // the title's first frame: the change to (0, 0) has run its top loop
    const auto script = [](const std::string&) { return std::string(GAME_SOURCE_DIR "/scene/tests/boot_script.txt"); };
    poweron::measure(state, [&] { return poweron::run("bench_power_on", script, drawn, 0, 0); }, "the title");
}
BENCHMARK(BM_PowerOnToTitle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
