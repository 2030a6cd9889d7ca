// Motion packs: LocationFix over the pack in a heap block, then the lookups the characters make
// (joint and collision names, the collision channels of each motion and their spheres).
#include <algorithm>
#include "colli/MotionData.h"
#include "library/tests/fuzz/fuzz_arena.h"

using namespace colli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock pack(data, size);
    auto* mpk = reinterpret_cast<CMPKHeader*>(pack.data());
    if (!fuzz::run([&] { LocationFix(mpk, pack.size()); })) return 0;
    volatile unsigned long sink = 0;
    for (long id = 0; id < 4; id++) sink = sink + (GetJointName(mpk, id) != nullptr);
    const long sets = std::min<long>(GetCollisionCount(mpk), 8);
    for (long s = 0; s < sets; s++)
        for (long id = 0; id < 4; id++) sink = sink + (GetCollisionName(mpk, s, id) != nullptr);
    for (long m = 0; m < std::min<long>(mpk->motionCount, 8); m++) {
        const long n = std::min<long>(GetCollisionChannelCount(mpk, m), 8);
        for (long i = 0; i < n; i++) {
            const CollisionChannel* ch = GetCollisionChannel(mpk, m, i);
            if (!ch) continue;
            CollisionDataSphere sph;
            for (long e = 0; e < std::min<long>(ch->elemCount, 4); e++)
                for (f32 frame : {-1.0f, 0.0f, 0.5f, 3.0f, 1e9f}) sink = sink + GetCollisionSphere(ch, e, frame, &sph);
        }
    }
    return 0;
}
