// The extra message table: MESSTLoad of label 40004 (a data container), then every message read
// through MESSGet as the text renderer reads it.
#include <cstring>
#include "app/mess.h"
#include "app/tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startFiles();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    std::vector<u8> other = klvPack(reinterpret_cast<const u8*>("x"), 1);
    fuzz::loadDisc({}, {other, other, other, fuzz::asFile(mode, in.rest(), in.left())});
    mess_tbl = MESS_TABLE{};
    if (!fuzz::run([] { MESSTLoad(); })) return 0;
    // The table lives in the pool above its reset mark: every message must start and end there.
    const u8* lo = klvPtr<u8>(app_wk.gwork_reset);
    const u8* hi = klvPtr<u8>(app_wk.gwork_top);
    for (s32 n = -1; n <= mess_tbl.ex_num && n < 4096; n++) {
        const u8* m = reinterpret_cast<const u8*>(MESSGet(2, n));
        if (n < 0 || n >= mess_tbl.ex_num) continue;
        if (m < lo || m >= hi || !std::memchr(m, 0, size_t(hi - m))) std::abort();
    }
    mess_tbl = MESS_TABLE{};
    return 0;
}
