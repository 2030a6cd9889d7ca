// Character attachment, node-scale callbacks and the fall-off colour of a player.
#include "chara/ChrAttach.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/tests/chara_testing.h"
#include "library/klv_mdl.h"

using namespace nw4r::g3d;
using charatest::World;

namespace {
// Every node of a model placed from its animation results (rest pose, callbacks).
void calc(_PDISP* d) {
    Mtx id;
    PSMTXIdentity(id);
    u32 p = 0;
    klvUpdateMdl(d);
    d->mdl->CalcWorldMtx(id, &p);
}

struct NodeScale : ICalcWorldCallback {
    u32 node;
    f32 s;
    void ExecCallbackA(ChrAnmResult* r, ResMdl, FuncObjCalcWorld* f) override {
        if (f->nodeId == node) r->SetScale(Vec{s, s, s});
    }
};
}  // namespace

TEST(ChrAttach, FollowsANodeWithItsScale) {
    World w;
    _PWORK* target = pw_aloc(nullptr, charatest::BODY, 0);
    _PWORK* child = pw_aloc(nullptr, charatest::FACE_A, 0);
    ASSERT_TRUE(target && child);
    _PDISP* td = pw_get_pdisp(target);
    ResMdl mdl = td->mdl->GetResMdl();
    const char* names[2] = {"arm_l", "foot1L"};
    const f32 place[7] = {0, 0, 0, 0, 0, 0, 1.0f};

    // a child with a per-frame procedure of its own is refused; so is a list without any node
    child->proc = [](void*, uintptr_t) {};
    EXPECT_EQ(ChrAttach_Attach(target, child, (void*)place, names, nullptr, 0, nullptr), 0);
    child->proc = nullptr;
    const char* none[2] = {"nothing", nullptr};
    EXPECT_EQ(ChrAttach_Attach(target, child, (void*)place, none, nullptr, 0, nullptr), 0);
    // detaching what this module did not attach changes nothing
    EXPECT_EQ(ChrAttach_Detach(child), 0);

    ChrAttachWork work;
    ASSERT_EQ(ChrAttach_Attach(target, child, (void*)place, names, &work, 0, nullptr), 1);
    EXPECT_EQ(work.node_sel, 0);
    // the first node scaled to nothing: the second is used from then on
    NodeScale cb;
    cb.node = mdl.GetResNode("arm_l").GetID();
    cb.s = 0.0f;
    td->mdl->SetCalcWorldCallback(&cb);
    calc(td);
    child->proc(child, child->proc_arg);
    EXPECT_EQ(work.node_sel, 1);
    Mtx foot;
    td->mdl->GetScnMtxPos(foot, mdl.GetResNode("foot1L").GetID());
    _PDISP* cd = pw_get_pdisp(child);
    EXPECT_NEAR(cd->pos[0], foot[2][3], 1e-5f);  // library x is the 3D library's z
    EXPECT_NEAR(cd->pos[1], foot[0][3], 1e-5f);
    EXPECT_NEAR(cd->pos[2], foot[1][3], 1e-5f);
    EXPECT_EQ(cd->flag & 0x0206, 0x0206);
    // placement scale 1 at a node of world scale 2 gives 2
    cb.node = mdl.GetResNode("foot1L").GetID();
    cb.s = 2.0f;
    calc(td);
    child->proc(child, child->proc_arg);
    EXPECT_EQ(work.node_sel, 1);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(cd->scale[k], 2.0f, 1e-5f) << k;
    td->mdl->SetCalcWorldCallback(nullptr);

    EXPECT_EQ(ChrAttach_Detach(child), 1);
    EXPECT_EQ(child->proc, nullptr);
    // an allocated work is freed by the detach
    ASSERT_EQ(ChrAttach_Attach(target, child, (void*)place, names, nullptr, 1, nullptr), 1);
    EXPECT_EQ(reinterpret_cast<ChrAttachWork*>(child->proc_arg)->flag, 0x01);
    EXPECT_EQ(ChrAttach_Detach(child), 1);
}

TEST(NodeScale, SlotsAndSceneCallbacksScaleTheirNode) {
    World w;
    _PWORK* pw = pw_aloc(nullptr, charatest::BODY, 0);
    ASSERT_NE(pw, nullptr);
    _PDISP* d = pw_get_pdisp(pw);
    ResMdl mdl = d->mdl->GetResMdl();
    const u32 root = mdl.GetResNode("root").GetID(), chest = mdl.GetResNode("chest").GetID();
    gCBNodeScale[1].active = 1;
    gCBNodeScale[1].node = root;
    pchr_node_set_scale(1, 2, 2, 2);
    d->mdl->SetCalcWorldCallback(&gCBNodeScale[1]);
    calc(d);
    Mtx m;
    d->mdl->GetScnMtxPos(m, chest);
    EXPECT_NEAR(m[1][3], 2.0f * 1.35f, 1e-4f);  // the chest's rest height doubled below the root
    WazaNodeCalcWorldCallback waza;
    EXPECT_EQ(waza.scale, 1.0f);
    waza.SetScale(0.5f);
    d->mdl->SetCalcWorldCallback(&waza);
    calc(d);
    d->mdl->GetScnMtxPos(m, root);
    EXPECT_NEAR(m[0][0], 0.5f, 1e-5f);
    d->mdl->SetCalcWorldCallback(nullptr);
}

TEST(Falloff, SetsBothModelsOfTheFaceRecord) {
    World w;
    w.Player(0, 0, 5);
    _PWORK* pw = pw_aloc_id(&w.side[0][0], nullptr, 5, 0, 1);
    ASSERT_NE(pw, nullptr);
    Falloff_Set(pw, 0xFF204080, 0.5f);
    EXPECT_NE(pw->disp->mdl_near->GetFalloffState(), 0u);
    EXPECT_EQ(pw_get_pdisp(pw)->mdl_near->GetFalloffState(), 0u);  // the body follows its parent
    Falloff_Set(nullptr, 0, 0);  // nothing for no work
    GoalFlag = 0;
    GNEffect_GoalGudgment();
    EXPECT_EQ(GoalFlag, 1);
}
