// mktexlist's source: parsed and built; the container relocates in the game and every set reads
// back its labels through TEXListGet.
#include <cstdlib>
#include <string>
#include <vector>
#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"
#include "tools/lib/texlist_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    TexListTable t;
    std::string err;
    if (!texlistParse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &t, &err)) return 0;
    std::vector<u8> out = texlistBuild(t, &err);
    if (out.empty()) std::abort();  // a parsed table always builds
    fuzz::ArenaBlock blk(out.data(), out.size());
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40105);
            TEXListSet(blk.data(), blk.size());
        }))
        std::abort();
    if (app_wk.texlist_num != t.sets) std::abort();
    for (const auto& [set, labels] : t.rows) {
        const be<s32>* l = TEXListGet(set);
        for (s32 want : labels)
            if (*l++ != want) std::abort();
        if (*l != 0) std::abort();
    }
    app_wk.texlist_tbl = nullptr;
    app_wk.texlist_num = 0;
    return 0;
}
