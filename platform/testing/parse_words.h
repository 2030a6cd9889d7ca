// Parses a command line given as words, as `game WORDS...` would have it.
#pragma once

#include <string>
#include <vector>

#include "platform/host/options.h"

namespace gametest {

inline void parseWords(std::vector<std::string> words) {
    words.insert(words.begin(), "game");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    hostParseOptions(static_cast<int>(words.size()), argv.data());
}

}  // namespace gametest
