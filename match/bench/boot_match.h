// Boots the game in-process into a sample match, as `game --headless --match A,B --seed N` plays it,
// for the benchmarks that time a match's frames. The program boots once per process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "library/bench/bench_boot.h"
#include "platform/testing/test_tree.h"

namespace benchmatch {

// The run's save file, removed by removeSave once the benchmark is done.
inline std::string& savePath() {
    static std::string path;
    return path;
}
inline void removeSave() { std::filesystem::remove_all(savePath()); }

// `teams` "A,B" with `seed`, on `threads` rasteriser threads, with `extra` options; the save file is
// a fresh one named after `tag`. False when the start-up failed.
inline bool boot(const char* tag, const char* teams, int threads, const std::vector<std::string>& extra = {},
                 const char* seed = "7") {
    const std::string save = benchboot::freshSave(tag);
    savePath() = save;
    std::vector<std::string> args = {"bench", "--headless", "--gx-threads", std::to_string(threads), "--match", teams,
                                     "--seed", seed, "--save", save, "--disc", std::string(GAME_BINARY_DIR) + "/disc"};
    args.insert(args.end(), extra.begin(), extra.end());
    return benchboot::boot(std::move(args));
}

}  // namespace benchmatch
