// The move-name container 40005: DCReloc and the names' check over the input, then every name read
// to its end as the menus show it.
#include <cstring>

#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "ui/HissatsuWaza.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40005);
            setWazaStr(blk.data(), blk.size());
        }))
        return 0;
    volatile size_t sink = 0;
    for (int i = -1; i <= nWazaStr; i++) sink = sink + std::strlen(getWazaStr(i));
    relWazaStr();
    return 0;
}
