// A whole computer-v-computer match on the sample disc, in-process from the boot, as
// `game --headless --no-render --match 1,2 --seed 7` plays it (BENCH_MATCH_RENDER=1: drawn as well).
// "ratio" is simulated match time (match frames / 30 per second) over wall time (goal: at least 50).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/klv_main.h"
#include "match/match_entry.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {

// The program can boot once per process: every repetition after the first reports nothing new.
void BM_WholeMatch(benchmark::State& state) {
    static bool played = false;
    for (auto _ : state) {
        if (played) {
            state.SkipWithError("one match per process");
            break;
        }
        played = true;
        const std::string save = (std::filesystem::temp_directory_path() / ("bench_match_" + std::to_string(getpid()))).string();
        const bool render = std::getenv("BENCH_MATCH_RENDER") != nullptr;
        std::vector<std::string> args = {"bench", "--headless", "--gx-threads", "1", "--match", "1,2", "--seed", "7",
                                         "--save", save, "--disc", GAME_BINARY_DIR "/disc"};
        if (!render) args.push_back("--no-render");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        hostParseOptions(int(argv.size()), argv.data());
        hostPresentOpen();
        hostInputInit();
        OSInit();
        DVDInit();
        VIInit();
        if (!klvStartUp()) {
            state.SkipWithError("start-up failed");
            break;
        }
        while (MatchEntry_Frames() == 0) klvFrame();  // the boot and the change to the match
        const auto t0 = std::chrono::steady_clock::now();
        const s32 limit = 100000;
        while (!MatchEntry_Done() && MatchEntry_Frames() < limit) klvFrame();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double frames = MatchEntry_Frames();
        state.SetIterationTime(wall);
        state.counters["match_frames"] = frames;
        state.counters["ended"] = MatchEntry_Done() ? 1 : 0;
        state.counters["ratio"] = frames / 30.0 / wall;
        std::filesystem::remove_all(save);
    }
}
BENCHMARK(BM_WholeMatch)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
