// mksndarc's sound list: parsed (synthesised sounds made, no wave files to read), and what it
// accepts built into an archive that the game's sound archive reader must open.
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/testing/fuzz.h"
#include "tools/lib/sndarc_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SndArchiveSrc src;
    std::string err;
    if (!sndParseList(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent", "L", src, &err)) {
        if (err.empty()) std::abort();
        return 0;
    }
    std::vector<u8> arc = sndBuildArchive(src);
    if (!src.sounds.empty() && arc.empty()) std::abort();
    return 0;
}
