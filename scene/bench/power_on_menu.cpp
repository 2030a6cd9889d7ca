// Power-on to the main menu's first frame, in-process as `game --headless` plays
// scene/tests/boot_script.txt and scene/tests/menu_script.txt with a fresh save folder: the boot,
// the title, a new user made in the save-slot select and saved, the main menu's loads and top loop.
// Drawn (/1) and with --no-render (/0). "wall_s" is the wall time from start-up to the main menu's
// first frame (goal: under 0.5 s, "goal_05"), "ratio" the simulated time (frames / 60 per second)
// over it. Each run is a
// child process: the program boots once per process; the drawn run rasterises on 4 threads. Wall-clock: the machine's load skews it.
#include "scene/bench/power_on.h"

#include <fstream>

namespace {

// the boot's script and the main menu's one after it, in the save folder
std::string bootThenMenu(const std::string& save) {
    std::filesystem::create_directories(save);
    const std::string script = save + "/script.txt";
    std::ofstream s(script);
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/boot_script.txt").rdbuf();
    s << std::ifstream(GAME_SOURCE_DIR "/scene/tests/menu_script.txt").rdbuf();
    return script;
}

void BM_PowerOnToMainMenu(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    // the main menu's first frame: the change to (2, 7) has run its top loop
    poweron::measure(state, [&] { return poweron::run("bench_power_on_menu", bootThenMenu, drawn, 2, 7); }, "the main menu");
}
BENCHMARK(BM_PowerOnToMainMenu)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
