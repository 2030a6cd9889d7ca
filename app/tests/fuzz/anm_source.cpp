// The animation-source table (container 40077): relocated, checked and installed, then every set's
// entries read the way the model builder does (each name and node word as a C string).
#include <cstring>
#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "platform/endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40077);
            ANMSrcSet(blk.data(), blk.size());
        })) {
        app_wk.anm_src = nullptr;
        app_wk.anm_src_size = 0;
        return 0;
    }
    volatile size_t sink = 0;
    for (u32 id = 0; id < ANMSrcNum(); id++) {
        const u8* b = blk.data();
        const u8* e = klvPtr<const u8>(get_be32(b + 12 + 8 * id));
        const u32 n = get_be32(b + 16 + 8 * id);
        for (u32 i = 0; i < n; i++)
            for (u32 w : {0u, 8u})
                if (const u32 a = get_be32(e + 36 * i + w); a != 0) sink = sink + std::strlen(klvPtr<const char>(a));
    }
    app_wk.anm_src = nullptr;
    app_wk.anm_src_size = 0;
    return 0;
}
