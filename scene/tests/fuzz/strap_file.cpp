// Strap picture file: the entries' places over any header, each inside the file.
#include <cstdint>
#include <cstdlib>

#include "scene/StrapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    for (int i = 0; i < 4; i++) {
        STRAP_ENTRY e;
        const char* why = nullptr;
        if (!StrapFile_Entry(data, u32(size), i, &e, &why)) {
            if (why == nullptr) std::abort();
            continue;
        }
        if (e.offset >= size || e.size == 0 || u64(e.offset) + e.size > size) std::abort();
    }
    return 0;
}
