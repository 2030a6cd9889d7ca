// Layouts: LOLoad of label 30001 (the file packed by the harness, or the packed stream as given).
#include "app/tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startFiles();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    fuzz::loadDisc({fuzz::asFile(mode, in.rest(), in.left())}, {});
    fuzz::run([&] { LOLoad(30001); });
    return 0;
}
