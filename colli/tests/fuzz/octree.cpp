// Stadium octree blocks: OctTree_Init over the block in a heap block, then the queries the game
// makes of a stadium (floor, sphere, capsule, segment), a second preparation and a stamp wrap.
#include "colli/OctTree.h"
#include "library/tests/fuzz/fuzz_arena.h"

using namespace colli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    fuzz::ArenaBlock blk(data, size);
    int ok = 0;
    if (!fuzz::run([&] { ok = OctTree_Init(blk.data(), blk.size()); }) || !ok) return 0;
    auto* t = reinterpret_cast<_OctTree*>(blk.data());
    volatile unsigned long sink = 0;
    _ResultFloor f;
    _ResultSphereWork s;
    _ResultCapsuleWork c;
    const _Vec3D pts[] = {{0, 0, 0}, {-2, 2, 0.5f}, {1, -1, 3}};
    for (const _Vec3D& p : pts) {
        sink = sink + CheckFloor(t, p.x, p.y, p.z, &f);
        const _Vec3D down = {0, 0, -1}, q = {p.x + 1, p.y, p.z - 1};
        sink = sink + CheckSphere(t, nullptr, true, 0, &p, &down, 0.5f, &s);
        sink = sink + CheckSphere(t, nullptr, false, 1, &p, nullptr, 2.0f, &s);
        sink = sink + CheckCapsule(t, s.count ? s.hit[0].node : nullptr, true, 0, &p, &q, 0.4f, &c);
        if (t->nodeNum != 0u) {
            _Line line;
            const _Vec3D d = {3, -4, 2};
            Line_Init(&line, &p, &d);
            _ResultLine r;
            r.t = 3.4e38f;
            CheckLineSub(t, OctTree_GetSerchID(t), OctTree_GetNode(t, 0), 0, &line, &r);
            sink = sink + (r.t <= 1.0f);
        }
    }
    sink = sink + OctTree_Init(blk.data(), blk.size());
    t->serch = 0xFFFFFFFFu;
    sink = sink + CheckFloor(t, 0, 0, 1, &f);
    return 0;
}
