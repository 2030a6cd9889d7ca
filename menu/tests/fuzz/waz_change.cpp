// The move-change container 40083 as the match and the dictionary read it: DCReloc and the table
// checks over the input, then every question the rules answer, for moves and players of both
// signs, with the dictionary's variant list at its capacity.
#include "app/file.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "menu/WazDt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40083);
            NS_WAZDT::SetWazChangeData(blk.data(), blk.size());
        })) {
        NS_WAZDT::ReleaseWazChangeData();
        return 0;
    }
    volatile unsigned sink = 0;
    for (int move : {-1, 0, 1, 2, 5, 30, 197, 467})
        for (int p : {-1, 0, 1, 20, 100, 411}) {
            sink = sink + NS_WAZDT::GetChangeWazID(move, p, p + 1, -1, false) + NS_WAZDT::GetChangeWazID(move, p, -1, p, true);
            int ids[36];
            int n = 0;
            NS_WAZDT::GetComposeWazID(n, ids, 36, move);
            sink = sink + n;
            WAZ_CHANGE_DEF d;
            const int players[3] = {p, p, -1};
            if (NS_WAZDT::FindChangeDef(move, true, &d)) sink = sink + NS_WAZDT::GetChangeWazIDOfReferPlayerCore(d, players);
            sink = sink + NS_WAZDT::IsPtPlayerAssignInclude(players, p, true);
        }
    NS_WAZDT::ReleaseWazChangeData();
    return 0;
}
