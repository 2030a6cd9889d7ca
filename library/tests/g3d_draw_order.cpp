// The scene root's draw lists: opaque objects by priority, in entry order within one priority;
// translucent ones by priority, then far to near, in entry order at one depth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/mem/mem.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

using namespace nw4r::g3d;

std::vector<std::pair<int, bool>> drawn;  // (object, opaque) in draw order

void record(ScnProc* p, bool opa) { drawn.push_back({int(reinterpret_cast<intptr_t>(p->GetUserData())), opa}); }

TEST(G3dDrawOrder, OpaqueByPriorityInEntryOrderTranslucentByPriorityThenFarToNear) {
    static const MEMAllocatorFunc funcs = {
        [](MEMAllocator*, u32 n) -> void* { return std::aligned_alloc(32, (n + 31u) & ~31u); },
        [](MEMAllocator*, void* p) { std::free(p); }};
    static MEMAllocator heap = {&funcs, nullptr, 32, 0};
    ScnRoot* root = ScnRoot::Construct(&heap, nullptr, 8, 8, 1, 1);
    ASSERT_NE(root, nullptr);
    struct Obj {
        u8 opa, xlu;
        f32 depth;  // of the view matrix: how far in front of the camera
    };
    const Obj objs[] = {{2, 1, 5}, {1, 1, 9}, {2, 0, 1}, {1, 1, 9}, {0, 1, 3}, {1, 0, 20}};
    std::vector<ScnProc*> procs;
    for (int i = 0; i < 6; i++) {
        ScnProc* p = ScnProc::Construct(&heap, nullptr, record, true, true, 0);
        ASSERT_NE(p, nullptr);
        p->SetUserData(reinterpret_cast<void*>(intptr_t(i)));
        p->SetPriorityDrawOpa(objs[i].opa);
        p->SetPriorityDrawXlu(objs[i].xlu);
        Mtx v;
        PSMTXTrans(v, 0.0f, 0.0f, -objs[i].depth);
        p->SetMtx(ScnObj::MTX_VIEW, v);
        ASSERT_TRUE(root->PushBack(p));
        procs.push_back(p);
    }
    root->GatherDrawScnObj();
    root->ZSort();
    drawn.clear();
    root->DrawOpa();
    root->DrawXlu();
    const std::vector<std::pair<int, bool>> want = {{4, true},  {1, true},  {3, true},  {5, true},  {0, true},  {2, true},
                                                    {5, false}, {2, false}, {1, false}, {3, false}, {0, false}, {4, false}};
    EXPECT_EQ(drawn, want);
    root->Destroy();
    for (ScnProc* p : procs) p->Destroy();
}

}  // namespace
