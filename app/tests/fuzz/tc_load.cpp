// Texture cuts: TCLoad of label 30001 into the work pool (the file packed by the harness, or the
// packed stream as the input gives it).
#include "app/tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startFiles();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    fuzz::loadDisc({fuzz::asFile(mode, in.rest(), in.left())}, {});
    KLV_TEXCUT* cuts = nullptr;
    int n = 0;
    if (!fuzz::run([&] { n = TCLoad(30001, &cuts, nullptr); })) return 0;
    volatile u32 sink = 0;
    for (int i = 0; i < n; i++) sink = sink + u32(cuts[i].u + cuts[i].h) + cuts[i].col.get();
    return 0;
}
