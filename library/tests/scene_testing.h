// A scene root over the C heap, for tests that run the library's camera or frame without the
// game's heaps.
#pragma once
#include <cstdlib>

#include "platform/mem/mem.h"
#include "platform/nw4r/g3d/g3d.h"

namespace scenetest {

inline nw4r::g3d::ScnRoot* hostScnRoot() {
    static const MEMAllocatorFunc funcs = {
        [](MEMAllocator*, u32 n) -> void* { return std::aligned_alloc(32, (n + 31u) & ~31u); },
        [](MEMAllocator*, void* p) { std::free(p); }};
    static MEMAllocator heap = {&funcs, nullptr, 32, 0};
    static nw4r::g3d::ScnRoot* root = nw4r::g3d::ScnRoot::Construct(&heap, nullptr, 8, 8, 1, 1);
    return root;
}

}  // namespace scenetest
