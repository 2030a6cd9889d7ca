// The registries' tables taken from the disc: the texture-list container (relocated, then
// installed and every list walked to its end mark), a sound-animation pack turned into a set's
// sound table, a node-move file applied to a set's source entries, and the registries container
// whose section 10 holds the model builder's tables (every name and row read back). The first
// byte picks which.
#include <cstring>
#include <vector>
#include "app/file.h"
#include "app/master.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

void texlist(fuzz::Reader& in) {
    fuzz::ArenaBlock blk(in.rest(), in.left());
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size());
            TEXListSet(blk.data(), blk.size());
        }))
        return;
    volatile u32 sink = 0;
    for (int i = 0; i < app_wk.texlist_num; i++)
        for (const be<s32>* l = TEXListGet(i); *l != 0; l++) sink = sink + u32(l->get());
    app_wk.texlist_tbl = nullptr;
    app_wk.texlist_num = 0;
}

// Source entries (36 bytes each, their count from the input) and the file that follows them.
void anm_file(fuzz::Reader& in, bool pack) {
    const u32 n = in.u8() % 16;
    fuzz::ArenaBlock src(36 * size_t(n));
    for (u32 i = 0; i < 36 * n; i++) src.data()[i] = in.u8();
    fuzz::ArenaBlock file(in.rest(), in.left());
    ANMDT a{};
    a.entry = klvAddr(src.data());
    a.entry_num = s32(n);
    a.san_label = 40003;
    a.nod_label = 40004;
    if (!fuzz::run([&] {
            if (pack) ANMBuildSoundTable(&a, file.data(), file.size());
            else ANMApplyNodeMove(&a, file.data(), file.size());
        }))
        return;
    if (!pack) return;
    // Every table entry points into the copy of the pack behind the table.
    const u8* tbl = klvPtr<u8>(a.san_tbl);
    const u8* copy = tbl + 4 * n;
    volatile u8 sink = 0;
    for (u32 i = 0; i < n; i++) {
        const u32 at = get_be32(tbl + 4 * i);
        if (at == 0) continue;
        if (at < klvAddr(copy) || at >= klvAddr(copy) + file.size()) std::abort();
        sink = sink + *klvPtr<u8>(at);
    }
    MEMFree(klvPtr<void>(a.san_tbl));
}

// Every table MDLTablesSet accepts is read to its ends.
void mdl_tables(fuzz::Reader& in) {
    fuzz::ArenaBlock blk(in.rest(), in.left());
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size());
            MDLTablesSet(blk.data(), blk.size());
        }))
        return;
    volatile size_t sink = 0;
    for (int i = 0; i < app_wk.texname_num; i++) sink = sink + std::strlen(klvPtr<const char>(app_wk.texname_tbl[i].get()));
    for (int i = 0; i < app_wk.chr_num; i++) sink = sink + get_be32(app_wk.chr_tbl + 12 * i + 8);
    for (int i = 0; i < app_wk.nodepos_tbl_num; i++)
        for (const PD_STRING_ROW* r = app_wk.nodepos_rows[i]; r->bone; r++) sink = sink + std::strlen(r->bone);
    for (int i = 0; i < app_wk.cloth_pair_num; i++)
        for (const PD_CLOTH_ROW* r = app_wk.cloth_rows[i]; r->node; r++) sink = sink + std::strlen(r->node);
    if (app_wk.mdl_tables_host) MEMFree(app_wk.mdl_tables_host);
    app_wk.mdl_tables_host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::Reader in(data, size);
    switch (in.u8() % 4) {
    case 0: texlist(in); break;
    case 1: anm_file(in, true); break;
    case 2: anm_file(in, false); break;
    default: mdl_tables(in); break;
    }
    return 0;
}
