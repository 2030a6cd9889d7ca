// mkcontainer's source description: parsed and built; a container the tool writes must relocate
// in the game (DCReloc over a heap block).
#include <string>
#include <vector>
#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "tools/lib/container.h"
#include "tools/lib/dc_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    std::vector<u8> out;
    {
        KlvHostNew host;  // the tool's memory is the host's, not the console's
        std::vector<DcSection> secs;
        std::string err;
        if (!dcParseSource(std::string(reinterpret_cast<const char*>(data), size), secs, &err)) return 0;
        out = dcBuild(secs, &err);
    }
    if (out.empty() || out.size() > 0x100000) return 0;
    fuzz::ArenaBlock blk(out.data(), out.size());
    if (!fuzz::run([&] { DCReloc(blk.data(), blk.size()); })) std::abort();  // the tool wrote what the game refuses
    return 0;
}
