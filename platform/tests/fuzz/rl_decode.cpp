// The run-length decoder on any stream: it reads only its input and writes only the 800 bytes it
// is given; what it accepts encodes back to a stream that decodes alike.
#include <cstdlib>
#include <cstring>
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/cx/cx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock in(data, size);
    fuzz::ArenaBlock out(800);
    const s32 n = CXSecureUncompressRL(in.data(), u32(size), out.data(), 800);
    if (n < 0) return 0;
    if (n > 800) std::abort();
    u8 packed[800];
    u8 again[800];
    const u32 m = CXCompressRL(static_cast<const u8*>(out.data()), u32(n), packed);
    if (m > 0 && (CXSecureUncompressRL(packed, m, again, 800) != n || std::memcmp(again, out.data(), size_t(n)) != 0))
        std::abort();
    return 0;
}
