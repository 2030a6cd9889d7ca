// The dictionary's player changes (container 40129) as the replay reads them: DCReloc and the
// table checks over the input, then the replacement of players of both signs in moves' replays.
#include <cstring>

#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "menu/MenuWazaVisualDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static MWVD_WORK work;
    std::memset(static_cast<void*>(&work), 0, sizeof work);
    s_pMWVDWork = &work;
    fuzz::ArenaBlock blk(data, size);
    if (fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40129);
            _setPlayerChangeData(blk.data(), blk.size());
        })) {
        volatile unsigned sink = 0;
        for (int move : {-1, 0, 1, 2, 30, 467})
            for (int p : {-1, 0, 1, 7, 8, 411}) sink = sink + _getChangePlayerIDCore(move, p);
    }
    s_pMWVDWork = nullptr;
    return 0;
}
