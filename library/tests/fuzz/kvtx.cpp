// KVTX textures: checked against the bytes read (klvTexCheck), then opened into the heaps and into
// a caller's buffer as the loaders do.
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool grp = [] {
        klvInitGrp();
        klvsys.tex_num = 4;
        klvTexInit(klvMemGet(0x10000, 32, KLV_MEM1));
        return true;
    }();
    (void)grp;
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    const u32 room = u32(in.u16()) << 4;  // a caller's buffer of up to 1 MiB
    fuzz::ArenaBlock tex(in.rest(), in.left());
    const int slot = mode & 3;
    if (!fuzz::run([&] { klvTexCheck(tex.data(), tex.size(), slot); })) return 0;
    if (mode & 4) {
        fuzz::ArenaBlock buf(room);
        fuzz::run([&] { klvTexOpen(tex.data(), slot, buf.data(), buf.size()); });
        fuzz::run([&] { klvTexRelease(slot); });
    } else {
        fuzz::run([&] { klvTexOpen(tex.data(), slot); });
        fuzz::run([&] { klvTexRelease(slot); });
    }
    return 0;
}
