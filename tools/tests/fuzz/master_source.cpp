// mkmaster's sources: the input's first byte picks the source it replaces (the others are the
// sample's); a refused source is a CsvError; whatever the builder writes must relocate in the game.
#include <map>
#include <string>
#include <vector>
#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/master_build.h"
#include "tools/lib/tool_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    KlvHostNew host;  // mkmaster's memory is the host's, not the console's
    static std::map<std::string, std::string>* sample = [] {
        auto* m = new std::map<std::string, std::string>;
        for (int i = 0; i < kMasterSourceCount; i++) {
            std::vector<u8> b;
            if (!toolReadFile(std::string(GAME_SOURCE_DIR "/data/master/") + kMasterSources[i], b)) std::abort();
            (*m)[kMasterSources[i]] = std::string(b.begin(), b.end());
        }
        return m;
    }();
    if (size < 1) return 0;
    std::map<std::string, std::string> src = *sample;
    src[kMasterSources[data[0] % kMasterSourceCount]] = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<MasterFile> out;
    try {
        out = masterBuild(src);
    } catch (const CsvError&) {
        return 0;
    }
    for (const MasterFile& f : out) {
        if (f.name.compare(0, 2, "dc") != 0) continue;
        fuzz::ArenaBlock blk(f.data.data(), f.data.size());
        if (!fuzz::run([&] { DCReloc(blk.data(), blk.size()); })) std::abort();  // the tool wrote what the game refuses
    }
    return 0;
}
