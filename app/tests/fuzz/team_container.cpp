// Team containers: DCReloc, then the boot's check of the definitions, member and item lists, then
// everything it accepted read as the side builder reads it.
#include "app/file.h"
#include "app/master.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] { DCReloc(blk.data(), blk.size(), 40023); })) return 0;
    const be<u32>* list = nullptr;
    s32 vars = 0;
    if (!fuzz::run([&] { list = TeamDefCheck(blk.data(), blk.size(), 40023, &vars); })) return 0;
    volatile u32 sink = 0;  // unsigned: sums of data may wrap
    for (s32 v = 0; v < vars; v++) {
        TEAM_DEF d;
        TeamDefDecode(*klvPtr<const TEAM_DEF_DATA>(list[v].get()), &d);
        sink = sink + u32(d.formation + d.coach_id);
        const TEAM_MEMBER* m = d.member;
        for (int k = 0; m != nullptr && k < 16 && m[k].ply_id != 0; k++) sink = sink + m[k].flags + u32(m[k].union_waza);
        for (int i = 0; d.item_list != nullptr && d.item_list[i] >= 0; i++) sink = sink + u32(d.item_list[i].get());
    }
    // Sections as the boot reads them, with element sizes from the input's last byte.
    const u32 elem = size ? data[size - 1] : 0;
    for (int k = 0; k < 4; k++) {
        u8* s = nullptr;
        if (!fuzz::run([&] { s = DCSectionChecked(blk.data(), blk.size(), 40023, k, elem); })) continue;
        const u32 n = DCCount(blk.data(), k);
        if (elem && n) sink = sink + s[u64(n) * elem - 1];
    }
    return 0;
}
