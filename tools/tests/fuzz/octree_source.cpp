// mkoctree's side of a model description: each octree's collision triangles built into a block that
// the game must take (OctTree_Init over a heap block) and answer a floor query over.
#include <string>
#include "colli/OctTree.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "tools/lib/model_build.h"
#include "tools/lib/octree_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    KlvHostNew host;  // the tool's memory is the host's, not the console's (the game's reader takes its block from the heap)
    mdlb::Desc d;
    try {
        d = mdlb::parseModelDesc(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    for (const mdlb::OctreeDesc& o : d.octrees) {
        std::vector<octb::Tri> tris;
        try {
            for (const mdlb::ColliTri& t : mdlb::collisionTriangles(d, o)) {
                octb::Tri c;
                for (int k = 0; k < 3; k++) c.v[k][0] = -t.v[k].z, c.v[k][1] = t.v[k].y, c.v[k][2] = t.v[k].x;
                c.attr = t.attr;
                tris.push_back(c);
            }
        } catch (const std::exception&) {
            continue;
        }
        if (tris.size() > 20000) continue;
        octb::Options opt;
        opt.depth = o.depth;
        std::vector<uint8_t> blk;
        try {
            blk = octb::buildOctree(tris, opt);
        } catch (const std::exception&) {
            continue;
        }
        fuzz::ArenaBlock a(blk.data(), blk.size());
        int ok = 0;
        if (!fuzz::run([&] { ok = colli::OctTree_Init(a.data(), a.size()); }) || !ok) std::abort();  // the tool wrote what the game refuses
        colli::_ResultFloor f;
        volatile int sink = colli::CheckFloor(a.data(), 0.0f, 0.0f, 1.0f, &f);
        (void)sink;
    }
    return 0;
}
