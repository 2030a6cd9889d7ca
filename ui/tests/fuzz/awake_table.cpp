// The growth container 40009 as the special-move window reads it when the boot left no awakening
// table: DCReloc and the section-5 check over the input, then the awakening levels of every row's
// player read through the save module as the window and the match read them.
#include "app/file.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/endian.h"
#include "ui/HissatsuWazaWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    app_wk.waza_awake_tbl = nullptr;
    app_wk.waza_awake_num = 0;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40009);
            HissatsuWazaWindow_SetAwake(blk.data(), blk.size());
        }))
        return 0;
    volatile unsigned sink = 0;
    for (int n = 0; n < g_SvMaster.awake_num; n++) {
        const int player = s32(get_be32(g_SvMaster.awake_tbl + 68 * size_t(n)));
        for (int move : {0, 1, 30, 31, 467})
            for (int level = 0; level <= 3; level++) sink = sink + isWazaAwakeLevel(level, player, move);
    }
    app_wk.waza_awake_tbl = nullptr;
    app_wk.waza_awake_num = 0;
    Savedata_SetMaster();
    return 0;
}
