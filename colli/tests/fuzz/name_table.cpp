// Name tables: HashStrTbl_LocationFix over a table at the start of its block (either byte order),
// then searches by name (the game library's) and by value (the collision library's).
#include <string>
#include "colli/HashStrTbl.h"
#include "library/tests/fuzz/fuzz_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    fuzz::ArenaBlock blk(in.rest(), in.left());
    auto* t = reinterpret_cast<HashStrTblHeader*>(blk.data());
    if (!fuzz::run([&] { HashStrTbl_LocationFix(t, mode & 1, blk.size()); })) return 0;
    volatile unsigned long sink = 0;
    long value = 0;
    for (const char* name : {"", "root", "head", "a"}) sink = sink + ::HashStrTbl_Serch(t, name, &value);
    const char* name = nullptr;
    for (long v = -1; v < 4; v++)
        if (colli::HashStrTbl_Serch(t, v, &name)) sink = sink + long(std::string(name).size());
    return 0;
}
