// mkeffect's text description: whatever the builder writes, the game's effect reader accepts.
#include <string>
#include <vector>

#include "library/klv_eff.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "tools/lib/effect_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool up = (klvEffInit(nullptr, 4, 4, 4, 16), true);
    (void)up;
    std::vector<u8> e, t;
    {
        KlvHostNew host;  // mkeffect's memory is the host's, not the console's
        std::string err;
        if (!effbuild::build(std::string(reinterpret_cast<const char*>(data), size), &e, &t, &err)) return 0;
    }
    fuzz::ArenaBlock eff(e.data(), e.size()), tex(t.data(), t.size());
    if (!fuzz::run([&] { klvEffAddPrj(eff.data(), eff.size(), tex.data(), tex.size()); }))
        std::abort();  // the tool wrote what the game refuses
    klvEffRelocate();
    klvEffRemovePrj(g_pKlvEffEffWork, g_pKlvEffTexWork);
    return 0;
}
