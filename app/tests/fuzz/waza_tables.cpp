// The boot's special-move tables: containers 40079 (names, the kind records behind their pointer
// table, layout rows, scene records, awakened records) and 40081 (move definitions), relocated as
// DCLoad does and read as the boot reads them. What was accepted is then read as the scenes read
// it: every scene record's kind record through the pointer table, its names, prop groups, layout
// row and effect table, its awakened record, and the definitions through the move queries.
//
// Input: chunks of [u8 container choice (even 40079, odd 40081)][u24 big-endian length][bytes]; a
// length past the input's end takes the rest.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/master.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/waza.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

constexpr u32 kPoolSize = 0x100000;

APP_WORK g_clean;

void start() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::startWorkPool(kPoolSize);
    std::memcpy(&g_clean, &app_wk, sizeof app_wk);
}

u32 name_len(s32 index) {
    if (index < 0) return 0;
    return u32(std::strlen(klvPtr<const char>(get_be32(app_wk.waza_sec[0] + 4 * index))));
}

// The tables read as the scene player reads them.
void use() {
    volatile u32 sink = 0;
    const bool kinds = app_wk.waza_tbl != nullptr && app_wk.waza_sec[1] != nullptr;
    for (s32 m = 0; kinds && m < app_wk.waza_num; m++) {
        const u8* r = WAZGetSceneKind(m);
        for (int at = 0; at < 292; at += 4) sink = sink + get_be32(r + at);
        sink = sink + name_len(s32(get_be32(r + 8)));
        for (int k = 0; k < 4; k++) sink = sink + name_len(s32(get_be32(r + 96 + 4 * k)));
        for (int at = 172; at <= 192; at += 4) sink = sink + name_len(s32(get_be32(r + at)));
        const u8* props = klvPtr<const u8>(get_be32(r + 144));
        for (int k = 0; k < 4 && props != nullptr; k++) {
            const s32 start = s32(get_be32(r + 148 + 4 * k));
            for (s32 j = start; j >= 0; j++) {
                const s32 v = s32(get_be32(props + 4 * j));
                if (v < 0) break;
                sink = sink + name_len(v);
            }
        }
        const u8* row = app_wk.waza_sec[4] + 16 * size_t(get_be32(r + 196));
        for (int k = 1; k < 4; k++) sink = sink + name_len(s32(get_be32(row + 4 * k)));
        if (const u8* eff = klvPtr<const u8>(get_be32(r + 228)))
            for (int e = 0; e < 32 * 12; e += 4) sink = sink + get_be32(eff + e);
        const u8* aw = app_wk.waza_sec[7] + 18 * size_t(m);
        for (int at = 0; at < 18; at += 2) sink = sink + get_be16(aw + at);
        if (const u32 voice = get_be32(app_wk.waza_tbl + 100 * size_t(m) + 96)) sink = sink + u32(std::strlen(klvPtr<const char>(voice)));
    }
    const s32 both = app_wk.waza_tbl2 != nullptr && kinds ? std::min(app_wk.waza_num, app_wk.waza_tbl2_num) : 0;
    for (s32 m = 0; m < both; m++)
        sink = sink + u32(WAZIsAvatarGroup(m)) + u32(WAZIsCorvalen(m)) + u32(WAZGetCategory(m));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    std::vector<fuzz::ArenaBlock*> blocks;
    bool accepted = true;
    size_t at = 0;
    while (accepted && at + 4 <= size) {
        const int n = (data[at] & 1) ? 40081 : 40079;
        size_t len = (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        if (len > size - at) len = size - at;
        fuzz::ArenaBlock* blk = new fuzz::ArenaBlock(data + at, len);
        blocks.push_back(blk);
        at += len;
        accepted = fuzz::run([&] {
            DCReloc(blk->data(), blk->size(), n);
            MasterContainerSet(n, blk->data(), blk->size());
        });
    }
    if (accepted) use();
    std::memcpy(&app_wk, &g_clean, sizeof app_wk);
    gwork_sp_init();
    for (fuzz::ArenaBlock* b : blocks) delete b;
    return 0;
}
