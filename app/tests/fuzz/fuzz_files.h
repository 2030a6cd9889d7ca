// Harness side of the resource loaders: a disc of the harness's own, the boot's file set-up once,
// and per input the archives rewritten and their indexes read again.
#pragma once
#include <cstring>
#include <vector>
#include "app/file.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/tests/fuzz/fuzz_disc.h"
#include "library/wii_file.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "tools/lib/klv_pack.h"

namespace fuzz {

constexpr u32 kPoolSize = 0x200000;  // the work pool (gwork)

// Once per process: heaps, graphics and 8 texture slots, the disc, a work pool and the boot's
// file set-up; what that set-up keeps in the pool stays below its reset mark.
inline void startFiles() {
    startHeaps();
    startDisc();
    static bool done = false;
    if (done) return;
    done = true;
    klvInitGrp();
    klvsys.tex_num = 8;
    klvTexInit(klvMemGet(0x10000, 32, KLV_MEM1));
    startWorkPool(kPoolSize);
    gworkMemoryMode = 0;
    klvsys.mcb_buf = static_cast<u8*>(klvMemGet(0x10000, 32, KLV_MEM2));
    klvsys.mcb_buf_size = 0x10000;
    klvwk.mode = 0;
    klvwk.flag = 0;
    readf = 0;
    file_init();
    app_wk.gwork_reset = app_wk.gwork_top;
}

// The archives of this input (labels from 1 in each), their indexes read again, an emptied pool
// and no pending read.
inline void loadDisc(const std::vector<std::vector<u8>>& ui, const std::vector<std::vector<u8>>& dat) {
    static u8* index[FTYP_NUM];
    discArchive("UI.BIN", ui);
    discArchive("DAT.BIN", dat);
    for (int a : {3, 4}) {
        if (!index[a]) index[a] = static_cast<u8*>(klvMemGet(KLV_ARC_INDEX_BYTES, 64, KLV_MEM2));
        if (klvSysFileLoad(a == 3 ? "/UI.BIN" : "/DAT.BIN", 0, index[a], int(KLV_ARC_INDEX_BYTES)) != int(KLV_ARC_INDEX_BYTES))
            std::abort();
        flab_tbl[a] = index[a];
    }
    run([] { klvFileLoadSync(1); });
    readf = 0;
    gwork_sp_init();
    std::memset(g_sTexFlag, 0, sizeof g_sTexFlag);
    klvwk.flag = 0;
    app_wk.flag2 = 0;
}

// A label's file from the input: packed by the harness when the mode's low bit is clear (the
// fuzzer then works on the unpacked layout), else the input as it stands.
inline std::vector<u8> asFile(u8 mode, const u8* p, size_t n) {
    if (mode & 1) return std::vector<u8>(p, p + n);
    return klvPack(p, n);
}

} // namespace fuzz
