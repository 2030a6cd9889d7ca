// The goal-scene list: DCReloc, then the list's check, then every record it accepted read as the
// cut-scene reads it (the label, the name, the slot kinds).
#include <cstring>

#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/goaldirect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] { DCReloc(blk.data(), blk.size(), GOALDIRECT_LIST_CONTAINER); })) return 0;
    const ptr32<GOALDIRECT_REC>* list = nullptr;
    if (!fuzz::run([&] { list = GoalDirect_SetList(blk.data(), blk.size()); })) return 0;
    volatile u32 sink = 0;
    for (int s = 1; s <= GOALDIRECT_SCENES; s++) {
        const GOALDIRECT_REC* r = list[s].get();
        if (r == nullptr) continue;
        sink = sink + u32(s32(r->label)) + u32(std::strlen(r->name.get()));
        for (int k = 0; k < GOALDIRECT_SLOTS; k++) sink = sink + u32(s32(r->kinds[k]));
    }
    return 0;
}
