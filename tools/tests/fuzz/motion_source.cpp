// mkmotion's text description: parsed and written in its byte order; a pack the tool writes must
// relocate in the game (LocationFix over a heap block) and answer its lookups.
#include <string>
#include "colli/MotionData.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "tools/lib/motion_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    std::vector<u8> pack;
    {
        KlvHostNew host;  // mkmotion's memory is the host's, not the console's
        mkmotion::MotionPackDesc desc;
        bool big = true;
        std::string err;
        if (!mkmotion::ParseMotionPackText(std::string(reinterpret_cast<const char*>(data), size), &desc, &big, &err))
            return 0;
        pack = mkmotion::WriteMotionPack(desc, big);
    }
    if (pack.empty() || pack.size() > 0x400000) return 0;
    fuzz::ArenaBlock blk(pack.data(), pack.size());
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(blk.data());
    if (!fuzz::run([&] { colli::LocationFix(mpk, blk.size()); })) std::abort();  // the tool wrote what the game refuses
    volatile unsigned long sink = 0;
    for (long s = 0; s < colli::GetCollisionCount(mpk) && s < 4; s++) sink = sink + (colli::GetCollisionName(mpk, s, 0) != nullptr);
    for (long m = 0; m < mpk->motionCount && m < 4; m++) sink = sink + colli::GetCollisionChannelCount(mpk, m);
    return 0;
}
