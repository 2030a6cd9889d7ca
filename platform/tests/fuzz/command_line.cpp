// The game's whole command line: the input's lines (or NUL-separated words) as argv, parsed into a
// fresh option record; a refused line is an exit 2, anything else a crash. Words asking for help
// (which print and end the program) are left out. The parser only looks at the places its options
// name; it writes nothing.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/host/options.h"
#include "platform/testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    std::vector<std::string> words{"game"};
    std::string w;
    for (size_t i = 0; i <= size && words.size() < 64; i++) {
        if (i == size || data[i] == '\n' || data[i] == 0) {
            if (w.compare(0, 6, "--help") == 0) return 0;
            words.push_back(w);
            w.clear();
        } else {
            w += char(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    const HostOptions saved = hostOptions();
    hostOptions() = HostOptions{};
    fuzz::run([&] { hostParseOptions(int(words.size()), argv.data()); });
    hostOptions() = saved;
    return 0;
}
