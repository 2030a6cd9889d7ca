// Sprite components (tree walks, slot setters, destruction) and the sprite-set manager (groups,
// queued starts, offsets), over hand-made animations.
#include <string>
#include <vector>

#include "app/task.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "ui/SSComponent.h"
#include "ui/SSManager.h"
#include "ui/tests/ssad_testing.h"

using namespace ssadtest;
using KIT_UTILITY::CSSComponent;

namespace {

// Drives sprite components and the sprite-set manager frame by frame with tiny animations built in
// memory. Tests that play something load one short card into their slots, start it, call Exec with
// a step of 32 time units per frame, and read the slot flags and play records back. The tree tests
// use components that append to a shared string, so the order of the walk can be compared as text.
// The destruction tests compare the free heap size before and after.
class SsComponent : public SsadTest {
protected:
    void SetUp() override {
        SsadTest::SetUp();
        klvwk.frame_step = 32;
    }
    // A root and one part, `end` frames long.
    static Ssad card(u32 end) { return Ssad(end, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}, 4, 4, 0); }
    // Loads `f` into every slot of `a`.
    void fill(CSprAnim& a, u32 end) {
        keep.push_back(card(end).b);
        // A failed ASSERT leaves just this helper; the calling test records the failure and goes
        // on.
        for (int s = 0; s < a.sSlotNum; s++) ASSERT_EQ(a.SSA_load_data(s, keep.back().data(), int(keep.back().size())), 0);
    }
};

// Writes its name into a shared trace when run or drawn.
struct Traced : CSSComponent {
    // Keeps both pointers as they are, so the name and the trace string must outlive the
    // component.
    Traced(CSSComponent* parent, const char* n, std::string* t) : CSSComponent(parent, 1), name(n), trace(t) {}
    void OnExec() override { *trace += name; }
    void OnDraw() override { *trace += std::string("d") + name; }
    const char* name;
    std::string* trace;
};

TEST_F(SsComponent, TreeRunsParentsFirstInOrderAndSkipsHiddenSubtrees) {
    std::string t;
    auto* root = new Traced(nullptr, "R", &t);
    auto* a = new Traced(root, "A", &t);
    auto* b = new Traced(root, "B", &t);
    auto* c = new Traced(root, "C", &t);
    // The grandchildren are made in the reverse order of their parents, so RAaBbC can come from
    // walking the tree but not from the order of creation.
    new Traced(b, "b", &t);
    new Traced(a, "a", &t);
    EXPECT_EQ(root->pChild, a);
    EXPECT_EQ(a->pPrev, c) << "the first child's previous is the last";
    EXPECT_EQ(c->pNext, a);
    root->AllExec();
    EXPECT_EQ(t, "RAaBbC");
    t.clear();
    b->SetVisible(false);
    root->AllExec();
    EXPECT_EQ(t, "RAaC");
    t.clear();
    // B is still hidden, so drawing passes over it and its child as running did: dR, dA, da, dC.
    root->AllDraw();
    EXPECT_EQ(t, "dRdAdadC");
    // a newcomer under a parent with children is the last
    auto* d = new Traced(root, "D", &t);
    EXPECT_EQ(root->pChild->pPrev, d);
    EXPECT_EQ(c->pNext, d);
    EXPECT_EQ(d->pNext, a);
    delete root;
}

TEST_F(SsComponent, SetAnimeShowsOneSlotAndIsExecFollowsItsEnd) {
    CSSComponent n(nullptr, 4);
    fill(n, 3);
    n.SetOffset(30, 40);
    // All four slots are started first, so the flag check below shows that SetAnime also clears
    // the three it does not pick.
    for (int s = 0; s < 4; s++) n.PlaySsa(s, 1, 0, 0, 0x48, nullptr);
    n.SetAnime(2, 0x50);
    for (int s = 0; s < 4; s++) EXPECT_EQ(n.SlotFlags(s) != 0, s == 2) << s;
    EXPECT_EQ(n.pstPlay[2].lX, 30);
    EXPECT_EQ(n.pstPlay[2].lOT, 3891);
    EXPECT_EQ(n.lAnime, 2);
    EXPECT_TRUE(n.IsExec(-1));
    EXPECT_TRUE(n.IsExec(0)) << "an idle slot runs while another plays";
    for (int i = 0; i < 3; i++) {
        // The animation is 3 frames long and still counts as running after 3 Execs. The five that
        // follow carry it past its end, where the slot keeps its flags but IsExec(-1) turns false.
        n.Exec(32, 0);
        EXPECT_TRUE(n.IsExec(-1)) << i;
    }
    n.Exec(32, 0);
    for (int i = 0; i < 4; i++) n.Exec(32, 0);
    EXPECT_NE(n.SlotFlags(2) & SSA_KEEP, 0u) << "kept on its last frame";
    EXPECT_FALSE(n.IsExec(-1));
    n.SetAnimeStop(true);
    EXPECT_NE(n.SlotFlags(2) & SSA_PAUSE, 0u);
    n.SetOT(77);
    EXPECT_EQ(n.pstPlay[2].lOT, 77);
}

TEST_F(SsComponent, DestroyingTheRootFreesTheWholeTree) {
    const u32 before = klvGetMemFreeSize(0);
    std::string t;
    {
        auto* root = new Traced(nullptr, "R", &t);
        auto* a = new Traced(root, "A", &t);
        auto* b = new Traced(root, "B", &t);
        new Traced(root, "C", &t);
        new Traced(a, "a", &t);
        auto* b1 = new Traced(b, "b", &t);
        new Traced(b1, "x", &t);
        new Traced(b1, "y", &t);
        EXPECT_LT(klvGetMemFreeSize(0), before);
        // a child destroyed alone takes its subtree, not its siblings'
        delete b;
        // With b, x and y gone along with B, the sibling ring has to close over the gap, so A's
        // next is now C.
        EXPECT_EQ(root->pChild, a);
        EXPECT_EQ(static_cast<Traced*>(a->pNext)->name, std::string("C"));
        t.clear();
        root->AllExec();
        EXPECT_EQ(t, "RAaC");
        delete root;
    }
    // The exact starting size must come back; a single node left over from either deletion would
    // fail here.
    EXPECT_EQ(klvGetMemFreeSize(0), before);
}

// A screen: its task stack comes empty and goes with it.
struct Screen : KIT_UTILITY::CSSMenuComponent {
    Screen() : CSSMenuComponent(nullptr, 2) {}
    void Load() override { pTask->Create(8); }
    void Init() override {}
};

TEST_F(SsComponent, MenuComponentOwnsItsTaskStack) {
    const u32 before = klvGetMemFreeSize(0);
    auto* s = new Screen;
    ASSERT_NE(s->pTask, nullptr);
    EXPECT_TRUE(s->pTask->IsEmpty());
    s->Load();
    EXPECT_EQ(s->pTask->capacity, 8);
    EXPECT_EQ(s->CallbackFunction(nullptr, nullptr, 0, 0, 1.0f, nullptr), 0);
    // Deletes through the base type, so the free size returns only if destruction also reaches the
    // menu part and its task stack.
    delete static_cast<CSSComponent*>(s);
    EXPECT_EQ(klvGetMemFreeSize(0), before);
}

TEST_F(SsComponent, ManagerQueuesAStartBehindAnEnd) {
    // Groups share one row of slots, each beginning where the one before ends: 2 + 3 + 0 gives 5
    // slots. Group 1 begins at 2, so its animation 0 is slot 2 and its animation 2 is slot 4.
    int counts[] = {2, 3, 0};
    CSSManager m(3, counts);
    ASSERT_EQ(m.sSlotNum, 5);
    EXPECT_EQ(m.pGroups[1].nBase, 2);
    fill(m, 2);
    ASSERT_EQ(m.SSM_PlaySsa(1, 0, 0x50), 0);
    // The last argument is the group to wait for, with -1 meaning the group's own current
    // animation. The answer is 1 when the start is queued and 0 when it is refused.
    EXPECT_EQ(m.SSM_NextPlaySsa(1, 2, 0x48, -1), 1);
    m.SSM_Exec(32, 0);
    EXPECT_EQ(m.SSM_GetAnmNo(1), 0) << "waits while the current one plays";
    int f = 0;
    while (m.SSM_GetAnmNo(1) == 0 && f < 10) m.SSM_Exec(32, 0), f++;
    EXPECT_EQ(f, 3) << "starts on the first Exec after the end";
    EXPECT_EQ(m.SSM_GetAnmNo(1), 2);
    EXPECT_EQ(m.SlotFlags(2), 0u) << "the ended one is released";
    EXPECT_NE(m.SlotFlags(4) & SSA_LOOP, 0u);
    // beyond the count: the current one ends
    EXPECT_EQ(m.SSM_PlaySsa(1, 99, 0x50), -1);
    EXPECT_EQ(m.SSM_GetAnmNo(1), -1);
    EXPECT_EQ(m.SlotFlags(4), 0u);
    // offset and layer apply to the next start
    m.SSM_SSA_SetOffset(0, 120, 40);
    m.SSM_SSA_SetOT(0, 300);
    m.SSM_PlaySsa(0, 1, 0x40);
    EXPECT_EQ(m.pstPlay[1].lX, 120);
    EXPECT_EQ(m.pstPlay[1].lY, 40);
    EXPECT_EQ(m.pstPlay[1].lOT, 300);
    // The end is given in time units, not frames: 2 frames times 32 is 64.
    EXPECT_EQ(m.SSM_SSA_GetEndFrame(0), 64);
    // a group of no animations never plays, bad numbers change nothing
    EXPECT_EQ(m.SSM_PlaySsa(2, 0, 0x40), -1);
    EXPECT_EQ(m.SSM_NextPlaySsa(2, 0, 0x40, -1), 0);
    EXPECT_EQ(m.SSM_NextPlaySsa(0, 0, 0x40, 7), 0);
    EXPECT_EQ(m.SSM_isSsaExec(2), 0);
    EXPECT_EQ(m.SSM_GetAnmNo(5), -1);
    EXPECT_EQ(m.SSM_SSA_GetNowFrame(-1), 0);
}

TEST_F(SsComponent, ManagerWaitsOnAnotherGroupAndForwardsItsCallback) {
    int counts[] = {1, 2};
    CSSManager m(2, counts);
    fill(m, 2);
    m.SSM_PlaySsa(0, 0, 0x48);
    // Group 1 waits on group 0 here, not on itself, so it stays idle although nothing of its own
    // is playing.
    m.SSM_NextPlaySsa(1, 1, 0x40, 0);
    for (int i = 0; i < 10; i++) m.SSM_Exec(32, 0);
    EXPECT_EQ(m.SSM_GetAnmNo(1), -1) << "a looping animation is waited for until someone ends it";
    EXPECT_EQ(m.SSM_isSsaPlayExcludeLoop(0), 0);
    m.SSM_EndSsa(0);
    m.SSM_Exec(32, 0);
    EXPECT_EQ(m.SSM_GetAnmNo(1), 1);
    EXPECT_EQ(m.SSM_isSsaPlayExcludeLoop(1), 1);
    EXPECT_EQ(m.SSM_isSsaExec(1), 1);
    struct Hit {
        void* user = nullptr;
        long x = 0;
    } hit;
    // The function captures nothing, so it converts to a plain function pointer and must get its
    // state through the user pointer. Its return value comes back unchanged through the manager's
    // callback object, which the groups share.
    m.SSM_CreateCallback(
        [](void* u, const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long, f32, PRIM_SPR*) {
            auto* h = static_cast<Hit*>(u);
            h->user = u, h->x = x;
            return 7;
        },
        &hit);
    EXPECT_EQ(m.pGroups[0].pCb, m.pCallback);
    EXPECT_EQ(m.pCallback->CallbackFunction(nullptr, nullptr, 12, 0, 1.0f, nullptr), 7);
    EXPECT_EQ(hit.user, &hit);
    EXPECT_EQ(hit.x, 12);
    m.SSM_EndSsaAll();
    EXPECT_EQ(m.sPlayNum, 0);
}

}  // namespace
