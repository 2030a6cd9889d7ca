// Animation channels: AnmData_LocationFix of a channel at an offset of its pack (the pack has
// placed the 32-byte channel inside itself), either byte order.
#include "colli/AnmData.h"
#include "library/tests/fuzz/fuzz_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    u32 at = in.u16();
    fuzz::ArenaBlock pack(in.rest(), in.left());
    if (pack.size() < sizeof(colli::AnmChannel)) return 0;
    at = (at % (pack.size() - sizeof(colli::AnmChannel) + 1)) & ~3u;
    auto* ch = reinterpret_cast<colli::AnmChannel*>(pack.data() + at);
    fuzz::run([&] { colli::AnmData_LocationFix(ch, reinterpret_cast<unsigned long>(pack.data()), mode & 1, pack.size()); });
    return 0;
}
