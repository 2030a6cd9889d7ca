// Movie decode and drawing at 640x456 on one core: frames per second of decoding a frame (zlib,
// difference frames between intra frames every 15) and drawing its three planes full screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/movie/movie.h"
#include "platform/os/os.h"
#include "tools/lib/movie_build.h"

namespace {

// A generated movie is encoded into memory and played through the MO calls, which read it by way
// of callbacks over one global buffer and position. Because that state is shared, only one movie
// can be in use at a time, and each benchmark replaces the bytes before opening its instance. One
// benchmark times decoding together with drawing, the other decoding and plane output alone.
struct Mem {
    std::vector<u8> b;
    u32 pos = 0;
} g_mem;

// The entries follow the order open, status, close, size, tell, seek, read. The cookie is ignored,
// since they all work on g_mem, and the name given to open is not used either.
const MOMediumControlBlock kMedium = {
    [](void*, const void*) -> void* { return &g_mem; },
    [](void*) -> s32 { return 3; },
    [](void*) {},
    [](void*) -> u32 { return u32(g_mem.b.size()); },
    [](void*) -> u32 { return g_mem.pos; },
    [](void*, u32 p) -> s32 {
        g_mem.pos = p;
        return 0;
    },
    [](void*, void* dst, u32 n) -> u32 {
        const u32 left = u32(g_mem.b.size()) - g_mem.pos;
        // A read near the end is cut short: 300 bytes asked for at position 900 of 1000 copies and
        // returns 100.
        n = n < left ? n : left;
        std::memcpy(dst, g_mem.b.data() + g_mem.pos, n);
        g_mem.pos += n;
        return n;
    },
};

void BM_MovieDecodeAndDraw640x456(benchmark::State& state) {
    OSInit();
    klvInitMem();
    klvInitGrp();
    std::string err;
    g_mem.b = moviebuild::encode(moviebuild::generate("title", 640, 456, 30, 30 * 256, 0), &err);
    MOInit(klvGetAllocator(0));
    MOInstance* in = nullptr;
    MOCreateInstance(&in, &kMedium, nullptr);
    MOOpen(in, "bench");
    // The planes have room for 460 rows, four more than the picture. Chroma is halved in both
    // directions, so 320 x 228 = 72960 bytes go into 73600.
    std::vector<u8> y(640 * 460), u(640 * 460 / 4), v(640 * 460 / 4);
    void* const bufs[3] = {y.data(), u.data(), v.data()};
    const u32 strides[3] = {640, 320, 320};
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    klvwk.scr_w = 640;
    klvwk.scr_h = 456;
    for (auto _ : state) {
        // Any result other than a frame sends the movie back to frame 0 and decodes again, so the
        // loop can outlast the movie.
        if (MODecode(in) != MO_DECODE_FRAME) {
            MOGoToIFrame(in, 0);
            MODecode(in);
        }
        MOGetYUVImage(in, bufs, strides);
        // The player's drawing, over these planes, full screen.
        GXSetViewport(0, 0, 640, 456, 0, 1);
        Movie_SetDrawArea(0, 0, 640, 456);
        Movie_DrawPlanes(y.data(), u.data(), v.data(), 640, 456);
        GXCopyDisp(xfb.data(), GX_TRUE);
        // Waits for the drawing to finish, so its cost falls within the iteration that issued it.
        GXDrawDone();
    }
    // kIsRate divides the count by the elapsed time: 200 iterations in 2 s show as 100.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    MOClose(in);
}
BENCHMARK(BM_MovieDecodeAndDraw640x456)->Unit(benchmark::kMillisecond);

// The decoding alone: one frame unpacked and handed out as texture tiles.
void BM_MovieDecode640x456(benchmark::State& state) {
    std::string err;
    g_mem.b = moviebuild::encode(moviebuild::generate("title", 640, 456, 30, 30 * 256, 0), &err);
    // The open callback does not rewind, so a position left by an earlier run is cleared here.
    g_mem.pos = 0;
    MOInstance* in = nullptr;
    MOCreateInstance(&in, &kMedium, nullptr);
    MOOpen(in, "bench");
    std::vector<u8> y(640 * 460), u(640 * 460 / 4), v(640 * 460 / 4);
    void* const bufs[3] = {y.data(), u.data(), v.data()};
    const u32 strides[3] = {640, 320, 320};
    for (auto _ : state) {
        if (MODecode(in) != MO_DECODE_FRAME) {
            MOGoToIFrame(in, 0);
            MODecode(in);
        }
        // Plane output is part of the measured time, though nothing is drawn from it.
        MOGetYUVImage(in, bufs, strides);
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    MOClose(in);
    MODestroyInstance(in);
}
BENCHMARK(BM_MovieDecode640x456)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
