// The training parameter file (container 40107): DCReloc and the section checks over the input,
// then every section entry read as the framework reads them.
#include "app/file.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "training/tkSubCls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    TR_PARAM_FILE f{};
    bool ok = false;
    if (!fuzz::run([&] {
            DCReloc(blk.data(), blk.size(), 40107);
            ok = trParamFileRead(blk.data(), blk.size(), &f);
        }))
        return 0;
    if (!ok) return 0;
    volatile u32 sink = 0;
    for (u32 i = 0; i < f.num[0]; i++) sink = sink + get_be32(f.sec[0] + 4 * i);
    for (int k : {1, 3})
        for (u32 i = 0; i < f.num[k]; i++)
            if (u32 a = get_be32(f.sec[k] + 4 * i)) sink = sink + u8(*klvPtr<const char>(a));
    for (int k : {2, 4})
        for (u32 i = 0; i < f.num[k]; i++) sink = sink + get_be16(f.sec[k] + 2 * i);
    return 0;
}
