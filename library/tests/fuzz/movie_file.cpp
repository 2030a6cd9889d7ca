// Movie containers: opened by the movie middleware from bytes in the game's heap through a medium
// over them; an accepted movie is decoded to its end, pictures and audio packets taken.
#include <cstring>
#include <vector>

#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "platform/movie/movie.h"

namespace {
// g_mem is the one cursor the callbacks below share. It does not own p, which points into the
// current input's block and is replaced for each input.
struct Mem {
    const u8* p;
    u32 n, pos;
} g_mem;

const MOMediumControlBlock kMedium = {
    [](void*, const void*) -> void* { return &g_mem; },
    [](void*) -> s32 { return 3; },
    [](void*) {},
    [](void*) -> u32 { return g_mem.n; },
    [](void*) -> u32 { return g_mem.pos; },
    [](void*, u32 p) -> s32 {
        // Any position is taken, even one past the end: the next read then finds nothing left and
        // returns 0.
        g_mem.pos = p;
        return 0;
    },
    [](void*, void* dst, u32 n) -> u32 {
        // With n 100 and pos 90, a request for 32 copies 10. The comparison keeps the unsigned
        // subtraction from wrapping when pos is past n.
        const u32 left = g_mem.pos < g_mem.n ? g_mem.n - g_mem.pos : 0;
        n = n < left ? n : left;
        std::memcpy(dst, g_mem.p + g_mem.pos, n);
        g_mem.pos += n;
        return n;
    },
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static MOInstance* in = [] {
        MOInit(klvGetAllocator(0));
        MOInstance* i = nullptr;
        MOCreateInstance(&i, &kMedium, nullptr);
        return i;
    }();
    fuzz::ArenaBlock file(data, size);
    g_mem = {file.data(), file.size(), 0};
    if (MOOpen(in, "fuzz") != MO_RESULT_OK) return 0;
    const u32 w = MOGetVideoWidth(in), h = MOGetVideoHeight(in);
    // Chroma planes are a quarter of the luma: 64 x 48 gives 3072 bytes of y and 768 each of u and
    // v.
    std::vector<u8> y(w * h), u(w * h / 4), v(w * h / 4), a;
    void* const bufs[3] = {y.data(), u.data(), v.data()};
    const u32 strides[3] = {w, w / 2, w / 2};
    for (int f = 0; f < 64 && MODecode(in) == MO_DECODE_FRAME; f++) {
        MOGetYUVImage(in, bufs, strides);
        a.resize(MOGetNextAudioPacketSize(in));
        if (!a.empty()) MOGetAudioPacket(in, a.data(), u32(a.size()));
    }
    if (MOGetTotalFrames(in) > 1) MOGoToIFrame(in, MOGetPreviousIntraFrameNumber(in, 1));
    MOClose(in);
    return 0;
}
