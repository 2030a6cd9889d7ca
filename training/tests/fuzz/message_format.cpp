// The results' message formats (texts of the disc's message tables): a format and the kinds of the
// arguments a call passes, from the input, written into a small buffer.
#include <cstring>
#include <string>

#include "training/tkSubCls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // the first byte: the argument kinds (bit k: argument k is a number, else text), their count
    // in bits 4-5, the output size in bits 6-7; the rest: the format
    if (size < 1) return 0;
    const u8 head = data[0];
    const int n = (head >> 4) & 3;
    char kinds[4] = {};
    for (int k = 0; k < n; k++) kinds[k] = (head >> k) & 1 ? 'd' : 's';
    const std::string fmt(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* args[3] = {"12", "a name", "\x83\x7B\x81\x5B\x83\x8B"};
    static const int sizes[4] = {1, 8, 64, 128};
    char out[128];
    trFormat(out, sizes[head >> 6], fmt.c_str(), kinds, args);
    volatile size_t sink = std::strlen(out);
    (void)sink;
    return 0;
}
