// Cloth: a cape of four chains on a small body model with collision spheres from a motion pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/work.h"
#include "chara/pchr.h"
#include "colli/MotionData.h"
#include "colli/phys_cloth.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "tools/lib/motion_pack.h"

using namespace colli;

namespace {

const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node trn - 0 0 0\n"
    "node chest trn 0 1.4 0\n"
    "node cape_0 chest -0.24 0.05 -0.2\n"
    "node cape_1 chest -0.08 0.05 -0.22\n"
    "node cape_2 chest 0.08 0.05 -0.22\n"
    "node cape_3 chest 0.24 0.05 -0.2\n"
    "mat m color 1 1 1 1\n"
    "box chest m 0.4 0.6 0.25\n";

// Body spheres (joint, centre in the joint's frame, radius): the chest and the hips.
struct Sph {
    const char* joint;
    f32 x, y, z, r;
};
const Sph kSpheres[] = {{"chest", 0, -0.2f, 0, 0.27f}, {"trn", 0, 0.85f, 0, 0.24f}};

std::vector<u8> Pack() {
    mkmotion::MotionPackDesc d;
    d.jointCount = 2;
    d.jointNames = {{"trn", 0}, {"chest", 1}};
    d.motionSets = {0};
    mkmotion::CollisionSet set;
    set.names = {{"body", 0}, {"hair", 1}};
    mkmotion::SphereChannel c;
    c.user = 1;
    c.joints = {1, 0};
    c.times = {0};
    c.flags = {0};
    for (const Sph& s : kSpheres) c.data.push_back({s.x, s.y, s.z, s.r});
    set.channels.push_back(c);
    // a channel of the strings is not the cloth's
    mkmotion::SphereChannel other = c;
    other.user = 0;
    other.data = {{0, 0, 0, 5.0f}, {0, 0, 0, 5.0f}};
    set.channels.push_back(other);
    d.sets = {set};
    return mkmotion::WriteMotionPack(d, true);
}

struct Body {
    nw4r::g3d::ResFile file;
    _PDISP d;
    std::vector<PD_CLOTH_ROW> rows;
};

void MakeBody(Body& b, std::vector<PD_CLOTH_ROW> rows) {
    g3dtest::startScene();
    static nw4r::g3d::ResFile file = g3dtest::build(kBody);
    static CMPKHeader* pack = [] {
        std::vector<u8> bytes = Pack();
        auto* p = static_cast<CMPKHeader*>(klvMemGet(u32(bytes.size()) + 32, 32, KLV_MEM2));
        std::memcpy(p, bytes.data(), bytes.size());
        LocationFix(p, u32(bytes.size()));
        return p;
    }();
    b.file = file;
    std::memset((void*)&b.d, 0, sizeof b.d);
    b.d.use = 1;
    b.d.scale[0] = b.d.scale[1] = b.d.scale[2] = 1.0f;
    b.rows = std::move(rows);
    b.rows.push_back({nullptr, 0, 0, 0});
    b.d.cloth = b.rows.data();
    b.d.pack = pack;
    klvCreateMdl(&b.d, file.GetResMdl(0).p, nullptr, false);
}

void FreeBody(Body& b) {
    klvGetScnRoot()->Remove(b.d.mdl);
    Cloth_Cleanup(&b.d);
    for (auto*& o : b.d.attach)
        if (o) o->Destroy(), o = nullptr;
    b.d.mdl->Destroy();
}

std::vector<PD_CLOTH_ROW> Cape(int count = 6) {
    return {{"cape_0", 100, count, 50}, {"cape_1", 100, count, 50}, {"cape_2", 100, count, 50}, {"cape_3", 100, count, 50}};
}

// Places the body and computes its world matrices, as the frame does before appLoop4.
void Place(Body& b, f32 ang) {
    b.d.ang = ang;
    klvUpdateMdl(&b.d);
    klvGetScnRoot()->Remove(b.d.mdl);
    klvScenePushBack(b.d.mdl);
    klvGetScnRoot()->CalcWorld();
}

class Cloth : public ::testing::Test {
protected:
    void SetUp() override {
        Cloth_InitWorks();
        klvwk.frames_f = 2.0f;
        klvwk.pause_a = klvwk.pause_b = 0;
        app_wk.flag = app_wk.flag2 = 0;
        klvGetScnRoot();
    }
};

// Depth into the nearest body sphere (negative when outside all), world frame.
f32 Inside(const Body& b, const _Vec3D& p) {
    f32 worst = -1e9f;
    for (const Sph& s : kSpheres) {
        nw4r::g3d::ResNode n = b.d.mdl->GetResMdl().GetResNode(s.joint);
        Mtx m;
        b.d.mdl->GetScnMtxPos(m, n.GetID());
        f32 cx = m[0][0] * s.x + m[0][1] * s.y + m[0][2] * s.z + m[0][3];
        f32 cy = m[1][0] * s.x + m[1][1] * s.y + m[1][2] * s.z + m[1][3];
        f32 cz = m[2][0] * s.x + m[2][1] * s.y + m[2][2] * s.z + m[2][3];
        worst = std::fmax(worst, s.r - std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) + (p.z - cz) * (p.z - cz)));
    }
    return worst;
}

// The cape is built as the layout says, placed straight below its nodes, and then keeps its chain
// lengths after every sub-step (inextensible chains, as capes are made).
TEST_F(Cloth, BuildPlaceAndKeepLinkLengths) {
    for (bool inext : {true}) {
        Cloth_InitWorks();
        Body b;
        MakeBody(b, Cape());
        Place(b, 0.0f);
        ASSERT_TRUE(Cloth_InitCloth(&b.d, inext, false));
        ClothWork& cw = ClothWorkBuff[0];
        EXPECT_EQ(cw.chainCount, 4);
        EXPECT_EQ(cw.chainLength, 6);
        EXPECT_EQ(cw.vertexCount, 24);
        EXPECT_EQ(cw.linkCount, 20);
        EXPECT_EQ(cw.springCount, 20 + 3 * 3 * 5);
        EXPECT_EQ(cw.vertex[1].hang, -0.2f);
        EXPECT_EQ(cw.vertex[2 * 6 + 5].u, 2.0f / 3.0f);
        EXPECT_EQ(cw.vertex[2 * 6 + 5].v, 1.0f);
        ASSERT_NE(b.d.attach[0], nullptr);
        auto* data = static_cast<ClothProcData*>(static_cast<nw4r::g3d::ScnProc*>(b.d.attach[0])->GetUserData());
        EXPECT_EQ(data->tag, 0x4D414E54u);
        EXPECT_EQ(data->work, &cw);

        Cloth_Exec();  // the first update places it
        ASSERT_TRUE(cw.flags & CLOTH_PLACED);
        EXPECT_NEAR(cw.vertex[6 + 3].pos.y, 1.45f - 0.6f, 1e-5f);
        EXPECT_NEAR(cw.vertex[6 + 3].pos.z, -0.22f, 1e-5f);
        EXPECT_NEAR(cw.link[4].restLength, 0.2f, 1e-5f);

        const f32 h = klvwk.frames_f / 60.0f * 0.25f;
        f32 worst = 0.0f;
        for (int f = 0; f < 30; f++) {
            Place(b, 0.15f * f);
            for (int i = 0; i < 4; i++) {
                Cloth_CalcForce(&cw, h);
                Cloth_CalcSpring(&cw, h);
                Cloth_CalcPos(&cw, h);
                Cloth_ChkCollision(&cw, i);
                for (int l = 0; l < cw.linkCount; l++) {
                    f32 len = Vec3D_Distance(&cw.link[l].a->pos, &cw.link[l].b->pos);
                    worst = std::fmax(worst, std::fabs(len - cw.link[l].restLength) / cw.link[l].restLength);
                }
            }
        }
        EXPECT_LT(worst, 1e-4f);
        FreeBody(b);
    }
}

// A cape on a body turning on the spot swings out but stays outside the body's spheres.
TEST_F(Cloth, CapeOnATurningBodyStaysOutsideTheBody) {
    Body b;
    MakeBody(b, Cape(8));
    Place(b, 0.0f);
    ASSERT_TRUE(Cloth_InitCloth(&b.d, true, false));
    ClothWork& cw = ClothWorkBuff[0];
    f32 worst = -1.0f, swing = 0.0f;
    for (int f = 0; f < 120; f++) {
        Place(b, f < 60 ? 0.12f * f : 7.2f);
        Cloth_Exec();
        if (f < 10) continue;  // the first frames push the hanging cape off the hips
        for (int i = 0; i < cw.vertexCount; i++) {
            if (cw.vertex[i].flags & CLOTHV_ATTACHED) continue;
            worst = std::fmax(worst, Inside(b, cw.vertex[i].pos));
            swing = std::fmax(swing, std::hypot(cw.vertex[i].pos.x, cw.vertex[i].pos.z));
        }
    }
    EXPECT_LT(worst, 0.03f) << "deepest point inside a body sphere";
    EXPECT_GT(swing, 0.3f) << "the turn swings the cape out";
    // the owner's hidden flag, a paused animation and the global switch stop it
    const _Vec3D before = cw.vertex[7].pos;
    _PANM anm;
    std::memset((void*)&anm, 0, sizeof anm);
    b.d.anm = &anm;
    struct { u16 flag; u16 anmFlag; u8 update; } stops[] = {{0x1, 0, 1}, {0, 0x2000, 1}, {0, 0, 0}};
    for (auto& s : stops) {
        b.d.flag = s.flag;
        anm.flag = s.anmFlag;
        UpdateFlag = s.update;
        Place(b, 1.0f);
        Cloth_Exec();
        EXPECT_TRUE(Vec3D_Same(&cw.vertex[7].pos, &before));
    }
    b.d.flag = 0;
    b.d.anm = nullptr;
    UpdateFlag = 1;
    // restart puts it back below its nodes
    Cloth_Restart();
    Place(b, 0.0f);
    Cloth_Exec();
    EXPECT_NEAR(cw.vertex[7].pos.x, cw.vertex[0].pos.x, 1e-5f);
    EXPECT_NEAR(cw.vertex[7].pos.y, cw.vertex[0].pos.y - 1.0f, 1e-5f);
    EXPECT_NEAR(cw.link[0].restLength, 1.0f / 7.0f, 1e-5f);
    FreeBody(b);
}

// The cape's scene procedure draws its strips at the vertices' world positions through the camera.
TEST_F(Cloth, ProcedureDrawsTheStripsWhereTheClothIs) {
    Body b;
    MakeBody(b, Cape());
    Place(b, 0.0f);
    ASSERT_TRUE(Cloth_InitCloth(&b.d, true, false));
    Cloth_Exec();
    Cloth_Exec();
    auto* proc = static_cast<nw4r::g3d::ScnProc*>(b.d.attach[0]);
    // the procedure sits somewhere in the world: its own matrix must not move the cape
    Mtx world, cam;
    PSMTXTrans(world, 5.0f, 0.0f, 3.0f);
    proc->SetMtx(nw4r::g3d::ScnObj::MTX_WORLD, world);
    const Vec eye = {0, 1.0f, -3.0f}, up = {0, 1, 0}, at = {0, 1.0f, 0};
    C_MTXLookAt(cam, &eye, &up, &at);
    proc->CalcViewMtx(cam);
    Mtx44 proj;
    C_MTXPerspective(proj, 40.0f, 640.0f / 456.0f, 0.1f, 100.0f);
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetViewport(0, 0, 640, 456, 0, 1);
    GXSetScissor(0, 0, 640, 456);
    GXSetColorUpdate(GX_TRUE);
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) GXHostSetEfbColor(x, y, 0x2040C0FF), GXHostSetEfbZ(x, y, 0xFFFFFF);
    Cloth_Draw(proc, false);  // not in the translucent pass
    GXDrawDone();
    EXPECT_EQ(GXHostGetEfbColor(320, 200), 0x2040C0FFu);
    Cloth_Draw(proc, true);
    GXDrawDone();
    // the cape hangs 1 m from 1.45 m high, 0.5 m wide, straight ahead of the camera: centre of the
    // screen, in the model's register colour (black)
    int cape = 0, minY = 456, maxY = 0;
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++)
            if ((GXHostGetEfbColor(x, y) >> 8) == 0) {
                cape++;
                minY = std::min(minY, int(y)), maxY = std::max(maxY, int(y));
            }
    EXPECT_GT(cape, 5000);
    EXPECT_EQ(GXHostGetEfbColor(320, 228) >> 8, 0u);
    EXPECT_LT(minY, 228);
    EXPECT_GT(maxY, 228);
    FreeBody(b);
}

// Twenty-one cloths fit; the 22nd is refused and leaves nothing behind; clean-up frees one.
TEST_F(Cloth, TwentySecondClothIsRefused) {
    Body bodies[6];
    int made = 0;
    for (Body& b : bodies) {
        MakeBody(b, Cape(3));
        for (int k = 0; k < 4 && made < 21; k++) made += Cloth_InitCloth(&b.d, false, false);
    }
    ASSERT_EQ(made, 21);
    ASSERT_EQ(bodies[5].d.attach[1], nullptr);
    EXPECT_FALSE(Cloth_InitCloth(&bodies[5].d, false, false));
    EXPECT_EQ(bodies[5].d.attach[1], nullptr);
    Cloth_Cleanup(&bodies[2].d);
    EXPECT_EQ(ClothWorkBuff[8].flags, 0);
    EXPECT_EQ(bodies[2].d.attach[0], nullptr);
    EXPECT_NE(bodies[2].d.attach[1], nullptr);
    EXPECT_TRUE(Cloth_InitCloth(&bodies[5].d, false, false));
    Body none;
    MakeBody(none, Cape(3));
    Cloth_Cleanup(&none.d);  // no cloth: nothing
    FreeBody(none);
    for (Body& b : bodies) {
        while (b.d.attach[0] || b.d.attach[1] || b.d.attach[2] || b.d.attach[3]) {
            int before = 0;
            for (auto* o : b.d.attach) before += o != nullptr;
            Cloth_Cleanup(&b.d);
            int after = 0;
            for (auto* o : b.d.attach) after += o != nullptr;
            if (after == before) break;
        }
        FreeBody(b);
    }
}

// Layouts the record cannot hold are refused with a message and leave the record free.
TEST_F(Cloth, LayoutsOutsideTheArraysAreRefused) {
    struct Case {
        const char* what;
        std::vector<PD_CLOTH_ROW> rows;
    } cases[] = {
        {"missing node", {{"cape_0", 100, 4, 50}, {"cape_9", 100, 4, 50}}},
        {"one chain", {{"cape_0", 100, 4, 50}}},
        {"chain of one vertex", {{"cape_0", 100, 1, 50}, {"cape_1", 100, 1, 50}}},
        {"chains of other lengths", {{"cape_0", 100, 4, 50}, {"cape_1", 100, 5, 50}}},
        {"65 vertices", {{"cape_0", 100, 13, 50}, {"cape_1", 100, 13, 50}, {"cape_2", 100, 13, 50},
                         {"cape_3", 100, 13, 50}, {"cape_0", 100, 13, 50}}},
        {"mass 0", {{"cape_0", 100, 4, 0}, {"cape_1", 100, 4, 50}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b;
        MakeBody(b, c.rows);
        EXPECT_FALSE(Cloth_InitCloth(&b.d, false, false));
        EXPECT_EQ(ClothWorkBuff[0].flags, 0);
        EXPECT_EQ(b.d.attach[0], nullptr);
        FreeBody(b);
    }
    Body ok;
    MakeBody(ok, {{"cape_0", 100, 16, 50}, {"cape_1", 100, 16, 50}, {"cape_2", 100, 16, 50}, {"cape_3", 100, 16, 50}});
    EXPECT_TRUE(Cloth_InitCloth(&ok.d, false, false)) << "64 vertices fit";
    FreeBody(ok);
}

}  // namespace
