// Boots the game in-process into a sample match, as `game --headless --match A,B --seed N` plays it,
// for the benchmarks that time a match's frames. The program boots once per process.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/klv_main.h"
#include "platform/dvd/dvd.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace benchmatch {

// The run's save file, removed by removeSave once the benchmark is done.
inline std::string& savePath() {
    static std::string path;
    return path;
}
inline void removeSave() { std::filesystem::remove_all(savePath()); }

// `teams` "A,B", on `threads` rasteriser threads, with `extra` options; the save file is a fresh
// one named after `tag`. False when the start-up failed.
inline bool boot(const char* tag, const char* teams, int threads, const std::vector<std::string>& extra = {}) {
    const std::string save =
        (std::filesystem::temp_directory_path() / (std::string(tag) + "_" + std::to_string(getpid()))).string();
    savePath() = save;
    static std::vector<std::string> args;  // the options keep pointing into these
    args = {"bench", "--headless", "--gx-threads", std::to_string(threads), "--match", teams, "--seed", "7",
            "--save", save, "--disc", GAME_BINARY_DIR "/disc"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    hostParseOptions(int(argv.size()), argv.data());
    hostPresentOpen();
    hostInputInit();
    OSInit();
    DVDInit();
    VIInit();
    return klvStartUp();
}

}  // namespace benchmatch
