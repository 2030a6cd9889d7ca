// Power-on to the title's first frame, in-process as `game --headless --input
// scene/tests/boot_script.txt` plays it with a fresh save folder: the boot notice, the first save
// creating the file, both opening movies, the title's loads and top loop. Drawn (/1) and with
// --no-render (/0). "wall_s" is the wall time from start-up to the title's first frame (goal: under
// 0.5 s, "goal_05"), "ratio" the simulated time (frames / 60 per second) over it. Each run is a
// child process: the program boots once per process; the drawn run rasterises on 4 threads. Wall-clock: the machine's load skews it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/work.h"
#include "library/klv_main.h"
#include "library/klv_work.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double wall = -1.0, frames = 0.0;
};

Result power_on(bool drawn) {
    Result r;
    const auto t0 = Clock::now();
    const std::string save = (std::filesystem::temp_directory_path() / ("bench_power_on_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(save);
    const u32 limit = 5000;
    static std::vector<std::string> args;  // the options keep pointing into these
    // a run of its own length: without one the headless run plays its default and writes screenshots
    args = {"bench", "--headless", "--save", save, "--disc", GAME_BINARY_DIR "/disc", "--input",
            GAME_SOURCE_DIR "/scene/tests/boot_script.txt", "--frames", std::to_string(limit)};
    if (!drawn) args.push_back("--no-render");
    else args.insert(args.end(), {"--gx-threads", "4"});  // drawn as a match bench draws
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    hostParseOptions(int(argv.size()), argv.data());
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    VIInit();
    if (!klvStartUp()) return r;
    // the title's first frame: the change to (0, 0) has run its top loop
    while (klvwk.frame_count < limit && !(cur_maph == 0 && cur_mapl == 0 && !(app_wk.flag & APPF_MCHG))) klvFrame();
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.frames = klvwk.frame_count;
    std::filesystem::remove_all(save);
    if (klvwk.frame_count >= limit) r.wall = -1.0;
    return r;
}

Result in_child(bool drawn) {
    Result r;
    int fd[2];
    if (pipe(fd) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const Result c = power_on(drawn);
        (void)!write(fd[1], &c, sizeof c);
        _exit(0);
    }
    close(fd[1]);
    if (read(fd[0], &r, sizeof r) != ssize_t(sizeof r)) r = Result{};
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return r;
}

void BM_PowerOnToTitle(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    Result r;
    for (auto _ : state) {
        r = in_child(drawn);
        if (r.wall <= 0.0) break;
        state.SetIterationTime(r.wall);
    }
    if (r.wall <= 0.0) {
        state.SkipWithError("the power-on's child failed or never reached the title");
        return;
    }
    state.counters["frames"] = r.frames;
    state.counters["wall_s"] = r.wall;
    state.counters["ratio"] = r.frames / 60.0 / r.wall;
    state.counters["goal_05"] = r.wall < 0.5 ? 1 : 0;
}
BENCHMARK(BM_PowerOnToTitle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
