// Strings: a strand of hair of four bones below a head, moved with the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/phys_string.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/tests/g3d_testing.h"
#include "platform/endian.h"

using namespace colli;

namespace {

const char* kHead =
    "file hair.glb\n"
    "model hair\n"
    "node trn - 0 0 0\n"
    "node head trn 0 1.6 0\n"
    "node hair_0 head 0 0.1 -0.1\n"
    "node hair_1 hair_0 0 -0.12 0\n"
    "node hair_2 hair_1 0 -0.12 0\n"
    "node hair_3 hair_2 0 -0.12 0\n"
    "mat m color 1 1 1 1\n"
    "box head m 0.2 0.2 0.2\n";

struct Head {
    nw4r::g3d::ResFile file;
    _PDISP d;
    std::vector<PD_STRING_ROW> rows;
};

void MakeHead(Head& h, int kind, std::vector<PD_STRING_ROW> rows = {}) {
    g3dtest::startScene();
    h.file = g3dtest::build(kHead);
    std::memset((void*)&h.d, 0, sizeof h.d);
    h.d.use = 1;
    h.d.scale[0] = h.d.scale[1] = h.d.scale[2] = 1.0f;
    if (rows.empty()) rows = {{"hair_0", 100, kind, 0, 0}, {"hair_1", 100, kind, 0, 0}, {"hair_2", 100, kind, 0, 0}, {"hair_3", 100, kind, 0, 0}};
    h.rows = std::move(rows);
    h.d.strings = h.rows.data();
    h.d.string_num = 1;
    klvCreateMdl(&h.d, h.file.GetResMdl(0).p, nullptr, false);
}

// Library x is the 3D library's z, library y its x.
void Place(Head& h, f32 v, int axis = 0) {
    h.d.pos[axis] = v;
    klvUpdateMdl(&h.d);
    klvGetScnRoot()->Remove(h.d.mdl);
    klvScenePushBack(h.d.mdl);
    klvGetScnRoot()->CalcWorld();
}

void FreeHead(Head& h) {
    String_Cleanup(&h.d);
    klvGetScnRoot()->Remove(h.d.mdl);
    h.d.mdl->Destroy();
    h.file.Release();
}

// Degrees of a bone's rotation away from none.
f32 Turned(const Head& h, const char* bone) {
    Quaternion q;
    h.file.GetResMdl(0).GetResNode(bone).GetRotate(&q);
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 57.29578f;
}

class String : public ::testing::Test {
protected:
    void SetUp() override {
        String_InitWorks();
        klvwk.frames_f = 2.0f;
        klvwk.pause_a = klvwk.pause_b = 0;
        app_wk.flag = app_wk.flag2 = 0;
        static std::vector<u8> block(4 * 2069, 0);
        put_be32(&block[4 * GPARAM_STRING_BEND], 4);
        put_be32(&block[4 * GPARAM_STRING_PUSH], 1);
        app_wk.game_param = block.data();
        app_wk.game_param_num = 2069;
    }
};

// Moving the head drags the strand in the same frame: the root sits on its bone, the free nodes have
// moved after it and an inextensible strand keeps its lengths; the bones are turned to follow.
TEST_F(String, FollowsItsRootInTheSameFrame) {
    Head h;
    MakeHead(h, 0);
    Place(h, 0.0f);
    ASSERT_EQ(String_InitString(7, &h.d, true, false), 1);
    _StringWork& s = StringWorkBuff[0];
    ASSERT_EQ(s.flags, STRING_USED | STRING_INEXT);
    ASSERT_EQ(s.nodeCount, 4);
    EXPECT_EQ(s.node[0].flags, STRINGN_ROOT);
    String_Exec();
    ASSERT_TRUE(s.flags & STRING_PLACED);
    EXPECT_NEAR(s.links[0].rest, 0.12f, 1e-5f);
    const _Vec3D tip = s.node[3].pos;

    Place(h, 0.3f);
    String_Exec();
    EXPECT_NEAR(s.node[0].pos.z, -0.1f + 0.3f, 1e-5f) << "the root is on its bone";
    EXPECT_GT(s.node[3].pos.z - tip.z, 0.05f) << "the tip moved after it in the same frame";
    EXPECT_LT(s.node[3].pos.z, s.node[0].pos.z) << "and trails behind";
    for (int l = 0; l < 3; l++)
        EXPECT_NEAR(Vec3D_Distance(&s.links[l].a->pos, &s.links[l].b->pos), s.links[l].rest, 1e-5f);
    EXPECT_GT(Turned(h, "hair_0"), 5.0f) << "the bone was turned towards the trailing node";
    // the written rotations are in this frame's world matrices: the bone's child lies towards node 1
    Mtx m;
    nw4r::g3d::ResNode n1 = h.file.GetResMdl(0).GetResNode("hair_1");
    ASSERT_TRUE(h.d.mdl->GetScnMtxPos(m, n1.GetID()));
    _Vec3D d1 = {m[0][3] - s.node[0].pos.x, m[1][3] - s.node[0].pos.y, m[2][3] - s.node[0].pos.z}, d2;
    Vec3D_Sub(&d2, &s.node[1].pos, &s.node[0].pos);
    Vec3D_Normal(&d1);
    Vec3D_Normal(&d2);
    EXPECT_GT(Vec3D_Dot(&d1, &d2), 0.999f);
    FreeHead(h);
}

// A bending strand swung aside comes back to its rest rotations once the head stops; switched off,
// its bones keep what was last written.
TEST_F(String, RestRotationComesBackWhenTheRootStops) {
    Head h;
    MakeHead(h, 1);
    Place(h, 0.0f);
    ASSERT_EQ(String_InitString(7, &h.d, false, false), 1);
    String_Exec();
    f32 most = 0.0f;
    for (int f = 1; f <= 10; f++) {
        Place(h, 0.08f * f, 1);
        String_Exec();
        most = std::fmax(most, Turned(h, "hair_0"));
    }
    EXPECT_GT(most, 5.0f);
    String_DisableUpdate();
    const f32 kept = Turned(h, "hair_0");
    Place(h, 2.0f, 1);
    String_Exec();
    EXPECT_EQ(Turned(h, "hair_0"), kept);
    String_EnableUpdate();
    for (int f = 0; f < 90; f++) {
        Place(h, 0.8f, 1);
        String_Exec();
    }
    for (const char* b : {"hair_0", "hair_1", "hair_2"}) EXPECT_LT(Turned(h, b), 2.0f) << b;
    FreeHead(h);
}

const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node trn - 0 0 0\n"
    "node neck trn 0 1.4 0\n"
    "mat m color 1 1 1 1\n"
    "box trn m 0.5 1.4 0.3 at 0 0.7 0\n";

// A head hung at a body's neck (as a player's face is) stays there when its strand's new rotations
// are put into this frame's world matrices: it is placed under the neck, not under the origin.
TEST_F(String, AHeadHungAtABodysNodeStaysThere) {
    Head h;
    MakeHead(h, 0);
    nw4r::g3d::ResFile bf = g3dtest::build(kBody);
    _PDISP body;
    std::memset((void*)&body, 0, sizeof body);
    body.use = 1;
    body.scale[0] = body.scale[1] = body.scale[2] = 1.0f;
    klvCreateMdl(&body, bf.GetResMdl(0).p, nullptr, true);
    ASSERT_TRUE(body.mdlx->PushBack("neck", h.d.mdl));
    const u32 neck = u32(bf.GetResMdl(0).GetResNode("neck").GetID());
    ASSERT_EQ(String_InitString(7, &h.d, true, false), 1);
    for (int f = 0; f < 4; f++) {
        SCOPED_TRACE(f);
        body.pos[0] = 5.0f + 0.2f * f, body.pos[1] = -3.0f;
        klvUpdateMdl(&body);
        klvGetScnRoot()->Remove(body.mdlx);
        klvScenePushBack(body.mdlx);
        klvGetScnRoot()->CalcWorld();
        String_Exec();
        Mtx at, head;
        ASSERT_TRUE(body.mdl->GetScnMtxPos(at, neck));
        h.d.mdl->GetMtx(nw4r::g3d::ScnObj::MTX_WORLD, head);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(head[k][3], at[k][3], 1e-4f) << k;
    }
    klvGetScnRoot()->Remove(body.mdlx);
    body.mdlx->Remove(0u);
    body.mdlx->Destroy();
    body.mdl->Destroy();
    String_Cleanup(&h.d);
    h.d.mdl->Destroy();
    h.file.Release();
    bf.Release();
}

// Definitions: missing bones are skipped, "null" ends a string early, a string of one known bone
// makes nothing, and no free record ends the call with 0.
TEST_F(String, DefinitionsAndRecords) {
    Head h;
    MakeHead(h, 0, {{"hair_0", 100, 0, 0, 0}, {"nope", 100, 0, 0, 0}, {"hair_2", 50, 0, 0, 30}, {"null", 0, 0, 0, 0},
                    {"hair_3", 100, 0, 0, 0}, {"null", 0, 0, 0, 0},
                    {"hair_1", 100, 0, 0, 0}, {"hair_2", 100, 0, 0, 0}, {"null", 0, 0, 0, 0}});
    h.d.string_num = 3;
    ASSERT_EQ(String_InitString(9, &h.d, false, true), 1);
    EXPECT_EQ(StringWorkBuff[0].nodeCount, 2);
    EXPECT_STREQ(StringWorkBuff[0].node[1].name, "hair_2");
    EXPECT_EQ(StringWorkBuff[0].node[1].invMass, 2.0f);
    EXPECT_EQ(StringWorkBuff[0].node[1].neck, -0.3f);
    EXPECT_EQ(StringWorkBuff[0].flags, STRING_USED | STRING_KEEP);
    EXPECT_STREQ(StringWorkBuff[1].node[0].name, "hair_1") << "the one-bone string left its record free";
    EXPECT_EQ(StringWorkBuff[2].flags, 0);
    for (_StringWork& w : StringWorkBuff) w.flags = STRING_USED;
    StringWorkBuff[103].flags = 0;
    EXPECT_EQ(String_InitString(9, &h.d, false, false), 0) << "one record for three strings";
    String_InitWorks();
    String_Cleanup(&h.d);
    FreeHead(h);
}

}  // namespace
