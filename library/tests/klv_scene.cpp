// The scene, model placement, node positions and animation records, drawn through the graphics
// stand-in where the pixels matter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "chara/pchr.h"
#include "library/klv_anm.h"
#include "library/klv_mdl.h"
#include "library/klvScnMdl.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_host.h"

using namespace nw4r::g3d;

namespace {

// A recipe for g3dtest::build: one node at the origin carrying a white box 2 units on a side. The
// half side of 1 matters to the tests below, where a face's normal is also its centre and the
// corners lie at plus or minus 1.
const char* kCube =
    "file cube.glb\n"
    "model cube\n"
    "node cube - 0 0 0\n"
    "mat white color 1 1 1 1\n"
    "box cube white 2 2 2\n";

// The library keeps its own axis order; 3D space takes the same values turned round as (y, z, x).
// A library point (1, 2, 3) becomes 3D (2, 3, 1), so library x is 3D z, y is 3D x and z is 3D y.
Vec to3d(f32 x, f32 y, f32 z) { return Vec{y, z, x}; }

// GXSetCopyClear only stores the values a later EFB copy clears with, so an empty frame is begun
// and ended first to have them applied; the second klvBeforeRender opens the frame that is really
// drawn.
void clearSceneEfb() {
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    klvBeforeRender();
    klvDoneRender();
    klvBeforeRender();
}

// Runs one scene frame by hand. World matrices come before view matrices, which build on them, and
// objects are gathered before they are sorted and drawn. The EFB is cleared just ahead of the
// draw, and DrawOpa is the sole pass, so just opaque geometry reaches the pixels.
void drawScene() {
    ScnRoot* r = klvGetScnRoot();
    r->CalcWorld();
    r->CalcView();
    r->GatherDrawScnObj();
    r->ZSort();
    clearSceneEfb();
    GXSetAlphaUpdate(GX_TRUE);
    r->DrawOpa();
}

// Aims the camera at the origin from an eye given in library axes: (6, 4, 5) stands at 3D (4, 5,
// 6). klvCalCamMat comes last because it works from the fields filled in here.
void camera(f32 ex, f32 ey, f32 ez) {
    klvwk.cam_fov = 30;
    klvwk.cam_near = 0.5f;
    klvwk.cam_far = 200.0f;
    klvwk.cam_roll = 0.0f;
    const f32 eye[3] = {ex, ey, ez}, trg[3] = {0, 0, 0};
    std::memcpy(klvwk.cam_eye, eye, sizeof eye);
    std::memcpy(klvwk.cam_trg, trg, sizeof trg);
    klvCalCamMat();
}

// The library's light lights the cube as the CPU computes it: taken every frame, or, in a scene the
// game lights itself (mode bit 0x10) that no scene animation has lit, as the default set-up left it
// (a program without a scene animation of its own draws its lit models shaded, not black).
TEST(Scene, LitCubeMatchesCpuLightingAndProjection) {
    // Both passes are held to the same formula below, so the default set-up also has to yield an
    // ambient level of 64, a light of 255 and a direction that lights one of the three visible
    // faces.
    for (bool game : {false, true}) {
        SCOPED_TRACE(game ? "the default set-up's light" : "the frame's light");
        g3dtest::startScene();
        ResFile f = g3dtest::build(kCube);
        ScnMdl* m = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
        ASSERT_NE(m, nullptr);
        camera(6, 4, 5);  // sees the 3D +x, +y and +z faces
        if (game) {
            klvwk.light_col = 0, klvwk.ambient_col = 0;  // whatever the last program left
            klvLightDefault();
            klvwk.mode |= 0x10;
            // Called once the mode bit and the default light are in place, so that it sees the
            // scene as one the game lights itself.
            klvSceneLightInit();
        } else {
            klvwk.mode &= ~0x10;
            klvwk.light_col = 0xFFFFFF;
            klvwk.ambient_col = 0x404040;
            // In 3D axes this is (0.5, -2, 1), of length 2.29, so about (0.22, -0.87, 0.44) at
            // unit length. The light travels mostly downwards: the +y face gets 0.87 of it, while
            // +x and +z face away and keep the ambient 64.
            klvwk.light_dir[0] = 1.0f, klvwk.light_dir[1] = 0.5f, klvwk.light_dir[2] = -2.0f;
            klvCalNormal(klvwk.light_dir);
        }
        // The frame begin empties the scene's list, so the model has to be pushed after it, and
        // again for each frame.
        klvSceneFrameBegin();
        klvScenePushBack(m);
        drawScene();

        Camera cam = klvGetScnRoot()->GetCurrentCamera();
        Vec d = to3d(klvwk.light_dir[0], klvwk.light_dir[1], klvwk.light_dir[2]);
        // With a half side of 1, each vector serves both as a face's normal and as the point at
        // that face's centre.
        const Vec normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        Vec eye;
        cam.GetPosition(&eye);
        int lit = 0, unlit = 0;
        for (const Vec& n : normals) {
            Vec c = n, toEye;
            PSVECSubtract(&eye, &c, &toEye);
            // Skips faces turned away from the eye, whose centre pixel would show another face.
            // From 3D (4, 5, 6), the +x face gives 4 - 1 = 3 and is kept; the -x face gives -(4 +
            // 1) = -5 and is skipped.
            if (PSVECDotProduct(&toEye, &n) <= 0.0f) continue;
            // light_dir points the way the light travels, so a face is lit when its normal runs
            // against it; hence the minus sign.
            f32 diff = -(n.x * d.x + n.y * d.y + n.z * d.z);
            if (diff < 0.0f) diff = 0.0f;
            // Ambient 0x40 is 64, and the sum saturates as a colour channel does: for the frame's
            // light on +y, 64 + 255 x 0.87 = 286 is held at 255.
            f32 want = std::min(255.0f, 64.0f + 255.0f * diff);
            Vec s;
            cam.Project(&s, c);
            u32 px = GXHostGetEfbColor((u32)s.x, (u32)s.y);
            SCOPED_TRACE(testing::Message() << "normal " << n.x << "," << n.y << "," << n.z);
            EXPECT_NEAR((f32)(px >> 24), want, 3.0f);
            EXPECT_NEAR((f32)((px >> 16) & 0xFF), want, 3.0f);
            (diff > 0.0f ? lit : unlit)++;
        }
        // Guards the loop itself: without these counts, a wrong camera or light direction could
        // leave faces untested or all at the ambient level and still pass.
        EXPECT_EQ(lit, 1);
        EXPECT_EQ(unlit, 2);

        // The projected centre is covered, and the projected corners bound the drawn pixels.
        Vec s;
        cam.Project(&s, Vec{0, 0, 0});
        // The low byte, alpha, is masked off, so covered means that some colour channel differs
        // from the black clear.
        EXPECT_NE(GXHostGetEfbColor((u32)s.x, (u32)s.y) & 0xFFFFFF00u, 0u);
        f32 lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int k = 0; k < 8; k++) {
            // The three bits of k choose the signs: k = 5, binary 101, is the corner (1, -1, 1).
            Vec c{k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f};
            cam.Project(&s, c);
            lo[0] = std::min(lo[0], s.x), hi[0] = std::max(hi[0], s.x);
            lo[1] = std::min(lo[1], s.y), hi[1] = std::max(hi[1], s.y);
        }
        // Starts from an empty box, so a frame with no drawn pixel leaves 9999 and -1 and fails
        // the comparison below.
        int dlo[2] = {9999, 9999}, dhi[2] = {-1, -1};
        for (u32 y = 0; y < 456; y++)
            for (u32 x = 0; x < 640; x++)
                if (GXHostGetEfbColor(x, y) & 0xFFFFFF00u) {
                    dlo[0] = std::min(dlo[0], (int)x), dhi[0] = std::max(dhi[0], (int)x);
                    dlo[1] = std::min(dlo[1], (int)y), dhi[1] = std::max(dhi[1], (int)y);
                }
        for (int a = 0; a < 2; a++) {
            EXPECT_NEAR(dlo[a], lo[a], 1.5f);
            // Pixel x covers the span from x to x + 1, so the right and bottom edges are one past
            // the last drawn pixel. The 1.5 allows for rounding at the edges.
            EXPECT_NEAR(dhi[a] + 1, hi[a], 1.5f);
        }
        klvGetScnRoot()->Remove(0u);
        m->Destroy();
        f.Release();
        // klvwk is shared by the tests in this program, so the mode bit is taken back before the
        // next one runs.
        klvwk.mode &= ~0x10;
    }
}

// A group places its children by its own matrix, holds a fixed number of them, refuses an object
// that already has a parent, gives the last one back for re-appending, and lets its children go
// (and they it) when either is destroyed.
TEST(Scene, GroupsPlaceHoldAndReleaseTheirChildren) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kCube);
    MEMAllocator* a = klvGetAllocator(0);
    // Room for two children, while three models are made below, so that the third can be refused
    // for lack of room.
    ScnGroup* g = ScnGroup::Construct(a, nullptr, 2);
    ASSERT_NE(g, nullptr);
    ScnMdl* m[3];
    for (ScnMdl*& x : m) {
        x = ScnMdl::Construct(a, nullptr, f.GetResMdl(0), 0, 1);
        ASSERT_NE(x, nullptr);
    }
    EXPECT_TRUE(g->PushBack(m[0]));
    EXPECT_FALSE(g->PushBack(m[0])) << "a child twice";
    EXPECT_TRUE(g->PushBack(m[1]));
    EXPECT_FALSE(g->PushBack(m[2])) << "past its room";
    EXPECT_EQ(g->Size(), 2u);
    EXPECT_EQ(g->Capacity(), 2u);
    klvSceneFrameBegin();
    EXPECT_FALSE(klvGetScnRoot()->PushBack(m[0])) << "the scene takes no child of a group";
    klvScenePushBack(g);
    // The group's matrix moves its children: 3D x + 5, turned a quarter about y.
    Mtx t, r, gm;
    PSMTXTrans(t, 5, 0, 0);
    PSMTXRotRad(r, 'y', 1.5707963f);
    // The product applies the rotation first and the translation second. A child at (0, 0, 2) is
    // turned to (2, 0, 0) and then moved to (7, 0, 0); in the other order the shift itself would
    // be turned.
    PSMTXConcat(t, r, gm);
    g->SetMtx(ScnObj::MTX_LOCAL, gm);
    Mtx local;
    PSMTXTrans(local, 0, 0, 2);
    m[1]->SetMtx(ScnObj::MTX_LOCAL, local);
    klvGetScnRoot()->CalcWorld();
    // Column 3 of each row holds the translation, so [0][3] is the world x and [2][3] the world z.
    const f32 (*w0)[4] = m[0]->GetMtxPtr(ScnObj::MTX_WORLD);
    const f32 (*w1)[4] = m[1]->GetMtxPtr(ScnObj::MTX_WORLD);
    EXPECT_NEAR(w0[0][3], 5.0f, 1e-5f);
    EXPECT_NEAR(w1[0][3], 7.0f, 1e-5f);  // its +z turned onto +x
    EXPECT_NEAR(w1[2][3], 0.0f, 1e-5f);
    // The last child out and back.
    EXPECT_EQ(g->PopBack(), m[1]);
    EXPECT_EQ(m[1]->GetParent(), nullptr);
    EXPECT_TRUE(g->PushBack(m[1]));
    EXPECT_EQ((*g)[1], m[1]);
    // A destroyed child leaves; a destroyed group lets the others go.
    m[0]->Destroy();
    EXPECT_EQ(g->Size(), 1u);
    EXPECT_EQ((*g)[0], m[1]);
    // Takes the group out of the scene before it is destroyed, so that what follows tests the
    // group letting go of its child and not the scene's own clean-up.
    klvSceneFrameBegin();
    g->Destroy();
    EXPECT_EQ(m[1]->GetParent(), nullptr);
    klvSceneFrameBegin();
    // The scene refused a parented object earlier, so accepting this one shows that no trace of
    // the group is left on it.
    EXPECT_TRUE(klvGetScnRoot()->PushBack(m[1]));
    klvSceneFrameBegin();
    m[1]->Destroy();
    m[2]->Destroy();
    f.Release();
}

// The world callback comes at timing C once every world matrix is placed (a model later in the
// scene already has its own), and only to an object that asked for the timing and the call.
TEST(Scene, WorldCallbackRunsAtTimingCAfterEveryWorldMatrix) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kCube);
    MEMAllocator* a = klvGetAllocator(0);
    // Records when it was called and where another model stood at that moment. The x starts at -1,
    // a value no model here has, so a call that never came cannot pass for a placed model.
    struct Seen : IScnObjCallback {
        ScnObj* other = nullptr;
        std::vector<Timing> timings;
        f32 other_x = -1;
        void ExecCallback_CALC_WORLD(Timing t, ScnObj*, u32, void*) override {
            timings.push_back(t);
            other_x = other->GetMtxPtr(ScnObj::MTX_WORLD)[0][3];
        }
    };
    ScnMdl* m[3];
    for (ScnMdl*& x : m) {
        x = ScnMdl::Construct(a, nullptr, f.GetResMdl(0), 0, 1);
        ASSERT_NE(x, nullptr);
    }
    Seen seen, deaf, drawing;
    // All three watch the last model pushed. Its x of 4 can be seen from the first model's
    // callback only if the call waits until the whole list has its matrices.
    seen.other = deaf.other = drawing.other = m[2];
    m[0]->SetScnObjCallback(&seen);
    m[0]->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_C);
    m[0]->EnableScnObjCallbackExecOp(ScnObj::EXECOP_CALC_WORLD);
    m[1]->SetScnObjCallback(&deaf);  // the call without the timing
    m[1]->EnableScnObjCallbackExecOp(ScnObj::EXECOP_CALC_WORLD);
    m[2]->SetScnObjCallback(&drawing);  // the timing without the call
    m[2]->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_C);
    klvSceneFrameBegin();
    for (ScnMdl* x : m) klvScenePushBack(x);
    Mtx t;
    PSMTXTrans(t, 4, 0, 0);
    m[2]->SetMtx(ScnObj::MTX_LOCAL, t);
    klvGetScnRoot()->CalcWorld();
    // Comparing whole vectors also checks the count: one call, at timing C, and none at another
    // timing.
    EXPECT_EQ(seen.timings, std::vector<IScnObjCallback::Timing>{IScnObjCallback::CALLBACK_TIMING_C});
    EXPECT_NEAR(seen.other_x, 4.0f, 1e-5f) << "the last model was placed before the call";
    EXPECT_TRUE(deaf.timings.empty());
    EXPECT_TRUE(drawing.timings.empty());
    klvSceneFrameBegin();
    for (ScnMdl* x : m) x->Destroy();
    f.Release();
}

// A model destroyed between frames while the scene still lists it (a player rebuilt after a move's
// scene) must leave the scene, or the next frame's clearing walks freed memory.
TEST(Scene, ADestroyedModelLeavesTheSceneThatHeldIt) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kCube);
    ScnMdl* a = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
    ScnMdl* b = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
    ASSERT_TRUE(a && b);
    ScnRoot* r = klvGetScnRoot();
    klvSceneFrameBegin();
    klvScenePushBack(a);
    klvScenePushBack(b);
    // Destroyed while still listed, with no Remove and no frame begin in between: the model has to
    // take itself off the list.
    a->Destroy();
    ASSERT_EQ(r->Size(), 1u);
    EXPECT_EQ((*r)[0], b);
    EXPECT_EQ(b->GetParent(), r);
    // Walks the list that held the destroyed model; a stale entry would be followed here.
    klvSceneFrameBegin();
    EXPECT_EQ(r->Size(), 0u);
    EXPECT_EQ(b->GetParent(), nullptr);
    // A part hung on a model and drawn in the scene as well (a face) leaves both; a parent set by
    // hand afterwards does not hide either.
    klvScenePushBack(b);
    u32 size = 0;
    // A part list on model b with room for two parts; it keeps its own record of the parts, apart
    // from the scene's.
    ScnMdlExpand* x = ScnMdlExpand::Construct(klvGetAllocator(0), &size, b, 2);
    ScnMdl* c = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
    ASSERT_TRUE(x && c);
    ASSERT_TRUE(x->PushBack("cube", c));
    klvScenePushBack(c);
    // Overwrites the single parent pointer, which now names neither the scene nor the part list.
    // Destroy therefore cannot find its holders through that pointer alone.
    c->SetParent(b);
    c->Destroy();
    // Just b is left: c went from the scene and, as the next line checks, from the part list too.
    EXPECT_EQ(r->Size(), 1u);
    EXPECT_EQ(x->Size(), 0u);
    // A model that outlives the part list it hung on forgets the list.
    ScnMdl* d = ScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0, 1);
    ASSERT_TRUE(x->PushBack("cube", d));
    // The list goes before its part. If d still pointed at it, d's own Destroy would reach into
    // freed memory.
    x->Destroy();
    d->Destroy();
    r->Remove(0u);
    b->Destroy();
    f.Release();
}

// ---- placement -------------------------------------------------------------------------------------
struct Placed {
    // The model and the animations are built from this file, so freeWalker releases it last.
    ResFile f;
    _PDISP d;
    // d.anm may point at this member, so a Placed must stay where it is between makeWalker and
    // freeWalker; a copy would still point into the first one.
    _PANM a;
};

// Builds the walker model with its placement record and, if asked, an animation record blending
// the file's three animations, with the first at full weight. d.anm is filled in before
// klvCreateMdl, so the record is complete when the model is made from it.
void makeWalker(Placed& p, bool withAnm) {
    g3dtest::startScene();
    p.f = g3dtest::build(g3dtest::kWalker);
    std::memset((void*)&p.d, 0, sizeof p.d);
    // Zeroing leaves blend null, which is how freeWalker later knows that no animations were made.
    std::memset((void*)&p.a, 0, sizeof p.a);
    // The cleared record would otherwise scale the model to nothing.
    p.d.scale[0] = p.d.scale[1] = p.d.scale[2] = 1.0f;
    if (withAnm) {
        ResMdl mdl = p.f.GetResMdl(0);
        klvAnmInit(&p.a);
        p.a.blend = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, mdl, 3);
        for (int i = 0; i < 3; i++)
            p.a.blend->Attach(i, AnmObjChrRes::Construct(klvGetAllocator(0), nullptr, p.f.GetResAnmChr(i), mdl, false));
        p.a.blend->SetWeight(0, 1.0f);
        p.a.anm_num = 3;
        p.d.anm = &p.a;
    }
    klvCreateMdl(&p.d, p.f.GetResMdl(0).p, nullptr, false);
}

// Undoes makeWalker from the outside in: the children leave the blend before it is destroyed, then
// the model goes, then the file. A model pushed to the scene is removed by the caller first.
void freeWalker(Placed& p) {
    if (p.a.blend) {
        for (int i = 0; i < 3; i++)
            if (AnmObjChrRes* c = p.a.blend->Detach(i)) c->Destroy();
        p.a.blend->Destroy();
    }
    p.d.mdl->Destroy();
    p.f.Release();
}

void expectMtx(const Mtx a, const Mtx b) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(a[r][c], b[r][c], 1e-5f) << "row " << r << " col " << c;
}

// Rebuilds each expected matrix from plain rotations and compares it with what klvUpdateMdl gives
// the model and an attached object, for each way the flags choose an orientation.
TEST(Scene, UpdateMdlOrientationsAndAttachedObjects) {
    Placed p;
    makeWalker(p, false);
    ScnProc* att = ScnProc::Construct(klvGetAllocator(0), nullptr, nullptr, false, false, 0);
    p.d.attach[2] = att;
    p.d.pos[0] = 1, p.d.pos[1] = 2, p.d.pos[2] = 3;
    p.d.ang_x = 0.3f, p.d.ang_y = -0.7f, p.d.ang = 1.1f;
    const f32 q[4] = {0.2f, 0.4f, -0.1f, 0.888819f};
    std::memcpy(p.d.quat, q, sizeof q);
    Mtx t, rz, rx, ry, qm, xm, want, got;
    // The record's position (1, 2, 3) in 3D axes. The angles follow the same exchange: ang_x turns
    // about 3D z, ang_y about 3D x and ang about 3D y.
    PSMTXTrans(t, 2, 3, 1);
    PSMTXRotRad(rz, 'z', 0.3f);
    PSMTXRotRad(rx, 'x', -0.7f);
    PSMTXRotRad(ry, 'y', 1.1f);
    Quaternion qq{q[0], q[1], q[2], q[3]};
    PSMTXQuat(qm, &qq);
    PSMTXRotRad(xm, 'x', -1.5707963f);
    struct Case {
        u16 flag;
        int kind;  // 0 Euler, 1 quaternion alone, 2 quaternion and the turn, 3 fixed turn
    } cases[] = {{0, 0}, {0x2 | 0x4, 1}, {0x2, 2}, {0x8000, 3}, {0x8000 | 0x2, 3}};
    // The last case sets 0x2 beside 0x8000 and expects the fixed turn, so 0x8000 takes precedence
    // over the quaternion. The fixed turn also drops the position, as its expected matrix has no
    // translation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        p.d.flag = c.flag;
        klvUpdateMdl(&p.d);
        Mtx r;
        switch (c.kind) {
        case 0: PSMTXConcat(rz, rx, r), PSMTXConcat(r, ry, r), PSMTXConcat(t, r, want); break;
        case 1: PSMTXConcat(t, qm, want); break;
        case 2: PSMTXConcat(qm, xm, r), PSMTXConcat(t, r, want); break;
        default: PSMTXRotRad(want, 'y', 1.5707963f); break;
        }
        p.d.mdl->GetMtx(ScnObj::MTX_LOCAL, got);
        expectMtx(got, want);
        att->GetMtx(ScnObj::MTX_LOCAL, got);
        Mtx id;
        PSMTXIdentity(id);
        // The attached object follows the position but never the rotation; with the fixed turn it
        // sits at the origin.
        expectMtx(got, c.kind == 3 ? id : t);
    }
    // Scale goes over as (y, z, x) unless 0x100.
    p.d.flag = 0;
    p.d.scale[0] = 2, p.d.scale[1] = 3, p.d.scale[2] = 4;
    klvUpdateMdl(&p.d);
    Vec s;
    p.d.mdl->GetScale(&s);
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 4);
    EXPECT_EQ(s.z, 2);
    p.d.flag = 0x100;
    // Changed on purpose: the z scale must stay at the 2 set before, which shows that 0x100 skips
    // the scale and not merely that the values agree.
    p.d.scale[0] = 9;
    klvUpdateMdl(&p.d);
    p.d.mdl->GetScale(&s);
    EXPECT_EQ(s.z, 2);
    // Flag 0x1 leaves the model where it was.
    p.d.flag = 0x1;
    // Library x is 3D z, so an update would put 50 in row 2; the 1 from the first position has to
    // remain.
    p.d.pos[0] = 50;
    klvUpdateMdl(&p.d);
    p.d.mdl->GetMtx(ScnObj::MTX_LOCAL, got);
    EXPECT_NEAR(got[2][3], 1.0f, 1e-6f);
    att->Destroy();
    freeWalker(p);
}

// Checks node positions in library axes. The body node stands 1 above the record's position, so
// (5, -2, 0) gives (5, -2, 1), and an offset of 1 ahead adds the cosine and sine of the heading.
TEST(Scene, NodeCalPosAndNodeId) {
    Placed p;
    makeWalker(p, false);
    p.d.pos[0] = 5, p.d.pos[1] = -2, p.d.pos[2] = 0;
    p.d.ang = 0.5f;
    klvUpdateMdl(&p.d);
    klvScenePushBack(p.d.mdl);
    klvGetScnRoot()->CalcWorld();
    const f32 zero[3] = {0, 0, 0}, ahead[3] = {1, 0, 0};
    f32 out[3];
    klvNodeCalPos(&p.d, "body", zero, out, 2.0f);  // the yaw is ignored without an offset
    EXPECT_NEAR(out[0], 5, 1e-5f);
    EXPECT_NEAR(out[1], -2, 1e-5f);
    EXPECT_NEAR(out[2], 1, 1e-5f);
    klvNodeCalPos(&p.d, "body", ahead, out, 0.0f);  // yaw 0.0: the record's heading
    EXPECT_NEAR(out[0], 5 + std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(out[1], -2 + std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(out[2], 1, 1e-5f);
    // An unknown node clears the output to zero and does not fall back to the record's position,
    // so a caller cannot tell it from a node at the origin by the output alone.
    klvNodeCalPos(&p.d, "nothing", ahead, out, 0.0f);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(klvGetNodeID(&p.d, "trn"), 0);
    EXPECT_EQ(klvGetNodeID(&p.d, "body"), 1);
    EXPECT_EQ(klvGetNodeID(&p.d, "nothing"), -1);
    _PDISP empty{};
    EXPECT_EQ(klvGetNodeID(&empty, "trn"), -1);
    // A null name ends the program with code 70. EXPECT_EXIT runs the call in a child process, so
    // this one carries on with its state untouched.
    EXPECT_EXIT(klvNodeCalPos(&p.d, nullptr, zero, out, 0.0f), ::testing::ExitedWithCode(70), "klv_mdl");
    klvGetScnRoot()->Remove(0u);
    freeWalker(p);
}

// ---- animation records ---------------------------------------------------------------------------
// One game frame at 60 frames per second: the record's step, the scene's frame update, root motion.
void frame(Placed& p) {
    klvwk.frame_step = 32;
    klvwk.frames_f = 1.0f;
    // The order matters: the step sets weights and rate, the scene update advances the frames by
    // them, and root motion is then taken from the new frames. The model must be in the scene, or
    // UpdateFrame does not reach its blend.
    klvAnmExec(&p.a);
    klvGetScnRoot()->UpdateFrame();
    klvAnmExec_PostUpdate(&p.a);
}

// A blend of many children gives, bit for bit, the weighted walk over every child in index order,
// however many count at once and in whatever order weights come and go.
TEST(Anim, BlendOfManyChildrenSumsTheWeightedOnesInIndexOrder) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(g3dtest::kWalker);
    ResMdl mdl = f.GetResMdl(0);
    constexpr int kKids = 12;
    AnmObjChrBlend* b = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, mdl, kKids);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < kKids; i++) {
        AnmObjChrRes* c = AnmObjChrRes::Construct(klvGetAllocator(0), nullptr, f.GetResAnmChr(i % 3), mdl, false);
        ASSERT_NE(c, nullptr);
        b->Attach(i, c);
        // Spreads the children over different frames, so that two children sharing one of the
        // three animations still give different poses and a swapped child shows up.
        c->SetFrame(0.83f * f32(i));
    }
    // The reference: a plain weighted sum over the children, worked out afresh for each node and
    // compared with the blend's own result. It must keep the same order and form of arithmetic,
    // since float addition gives other low bits when regrouped.
    auto expect_walk = [&](const char* what) {
        SCOPED_TRACE(what);
        for (u32 node = 0; node < mdl.GetResNodeNumEntries(); node++) {
            ChrAnmResult rest;
            // A translation other than zero, so a component that an animation leaves alone is seen
            // to keep the caller's value.
            rest.s = Vec{1, 1, 1}, rest.q = Quaternion{0, 0, 0, 1}, rest.t = Vec{0.25f, 0.5f, 0.75f};
            f32 wsum = 0.0f;
            Vec t{0, 0, 0}, s{0, 0, 0};
            Quaternion q{0, 0, 0, 0};
            for (int i = 0; i < kKids; i++) {
                const f32 w = b->GetWeight(i);
                if (!b->GetChild(i) || w <= 0.0f) continue;
                ChrAnmResult c = rest;
                // A child with no result for this node adds neither pose nor weight, so the
                // division below is by the weights that really took part.
                if (!b->GetChild(i)->GetResult(&c, node)) continue;
                // q and -q are the same rotation, but summed they cancel: (0, 0, 0, 1) plus (0, 0,
                // 0, -1) is zero. Each child is flipped to the side of the sum so far, which makes
                // the result depend on the order of the walk. The first child has no sum to follow
                // and is kept as it is.
                if (wsum > 0.0f && PSQUATDotProduct(&q, &c.q) < 0.0f) c.q = Quaternion{-c.q.x, -c.q.y, -c.q.z, -c.q.w};
                t.x += c.t.x * w, t.y += c.t.y * w, t.z += c.t.z * w;
                s.x += c.s.x * w, s.y += c.s.y * w, s.z += c.s.z * w;
                q.x += c.q.x * w, q.y += c.q.y * w, q.z += c.q.z * w, q.w += c.q.w * w;
                wsum += w;
            }
            ChrAnmResult got = rest;
            const bool any = b->GetResult(&got, node);
            ASSERT_EQ(any, wsum > 0.0f) << "node " << node;
            if (!any) continue;
            ChrAnmResult want = rest;
            want.t = Vec{t.x / wsum, t.y / wsum, t.z / wsum};
            want.s = Vec{s.x / wsum, s.y / wsum, s.z / wsum};
            // The rotation is brought to unit length and not divided by the weights. If the sum
            // has cancelled to zero, it has no direction and the rest rotation stands.
            if (PSQUATDotProduct(&q, &q) > 0.0f) PSQUATNormalize(&q, &want.q);
            // Compares bytes, not values within a tolerance. Both results start as copies of rest,
            // so whatever neither side writes agrees.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << "node " << node << " t.z " << got.t.z << " / " << want.t.z;
        }
    };
    expect_walk("nothing weighted");
    const f32 w[kKids] = {0.3f, 0.0f, 0.7f, 1.1f, 0.05f, 0.9f, 0.45f, 0.6f, 0.15f, 0.35f, 0.8f, 0.2f};
    // Deliberately not ascending: a blend that summed children in the order their weights arrived
    // would differ in the low bits. Child 1 is given weight 0, so its turn must change nothing.
    const int order[kKids] = {7, 2, 11, 0, 5, 9, 3, 10, 1, 4, 8, 6};
    int set = 0;
    for (int k : order) {
        b->SetWeight(k, w[k]);
        set++;
        expect_walk(("weights set: " + std::to_string(set)).c_str());
    }
    // Detach hands the child back without destroying it; it is kept for the re-attachment below.
    AnmObjChrRes* off = b->Detach(5);
    expect_walk("one child detached while all count");
    for (int k : {11, 3, 0, 9}) b->SetWeight(k, 0.0f);
    expect_walk("back to eight counting");
    // A negative weight counts as none, like zero, and is not subtracted from the sum.
    b->SetWeight(9, -1.0f);
    b->SetWeight(4, 0.0f);
    expect_walk("seven");
    b->Attach(5, off);
    expect_walk("attached again with its weight");
    for (int k = 0; k < kKids; k++) b->SetWeight(k, k == 6 ? 1.0f : 0.0f);
    expect_walk("one child");
    // Setting a weight again must not enter the child twice; child 1, added afterwards, still has
    // to be summed before child 6.
    b->SetWeight(6, 1.0f);
    b->SetWeight(1, 0.5f);
    expect_walk("the same weight twice, then a lower index");
    for (int i = 0; i < kKids; i++)
        if (AnmObjChrRes* c = b->Detach(i)) c->Destroy();
    expect_walk("all detached");
    b->Destroy();
    f.Release();
}

// A set's rate reaches every child, also when the same rate is asked again after a child was given
// another alone, to a child attached later, bit for bit (-0 after 0), and through a child two sets
// share.
TEST(Anim, SetRateReachesEveryChild) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(g3dtest::kWalker);
    ResMdl mdl = f.GetResMdl(0);
    AnmObjChrBlend* a = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, mdl, 4);
    AnmObjChrBlend* b = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, mdl, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Children 0 to 2 start in the first set, 3 joins it later, and 4 belongs to the second set,
    // which also takes child 2.
    AnmObjChrRes* kids[5];
    for (int i = 0; i < 5; i++) {
        kids[i] = AnmObjChrRes::Construct(klvGetAllocator(0), nullptr, f.GetResAnmChr(i % 3), mdl, false);
        ASSERT_NE(kids[i], nullptr);
    }
    for (int i = 0; i < 3; i++) a->Attach(i, kids[i]);
    auto rates = [&](f32 want, const char* what) {
        SCOPED_TRACE(what);
        for (int i = 0; i < a->GetNumChild(); i++)
            if (AnmObjChrRes* c = a->GetChild(i)) {
                const f32 got = c->GetUpdateRate();
                // Compared as bytes because 0.0 == -0.0 holds for floats, so an ordinary
                // comparison would miss the sign checked further down.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "child " << i << ": " << got;
            }
    };
    a->SetUpdateRate(0.5f);
    rates(0.5f, "set");
    a->SetUpdateRate(0.5f);
    rates(0.5f, "the same again");
    kids[1]->SetUpdateRate(2.0f);
    // The set already has 0.5, so skipping the work because the rate is unchanged would leave
    // child 1 at 2.0.
    a->SetUpdateRate(0.5f);
    rates(0.5f, "after a child's own rate");
    // No rate is set after this: the child must take 0.5 from the set as it is attached.
    a->Attach(3, kids[3]);
    rates(0.5f, "a child attached later");
    a->SetUpdateRate(0.0f);
    a->SetUpdateRate(-0.0f);
    rates(-0.0f, "-0 after 0");
    a->SetUpdateRate(0.25f);
    b->Attach(0, kids[2]);
    b->Attach(1, kids[4]);
    // Gives the shared child 2 a rate of 0.75 behind the first set's back. Repeating 0.25 on the
    // first set has to win it back.
    b->SetUpdateRate(0.75f);
    a->SetUpdateRate(0.25f);
    rates(0.25f, "a child in two sets");
    for (AnmObjChrBlend* s : {a, b}) {
        // Both sets let go of their children before any is destroyed, because child 2 is in both
        // and must be destroyed once.
        for (int i = 0; i < s->GetNumChild(); i++) s->Detach(i);
        s->Destroy();
    }
    for (AnmObjChrRes* c : kids) c->Destroy();
    f.Release();
}

TEST(Anim, EdgeCases) {
    Placed p;
    makeWalker(p, true);
    klvScenePushBack(p.d.mdl);
    AnmObjChrBlend* b = p.a.blend;
    struct Step {
        const char* what;
    };
    {
        SCOPED_TRACE("a request while nothing plays switches at once");
        // An old_no of -1 means nothing is playing, so there is nothing to fade from: the request
        // gets full weight in one frame and 0x10, the fading flag, stays clear.
        p.a.old_no = -1, p.a.no = 1;
        frame(p);
        EXPECT_EQ(p.a.old_no, 1);
        EXPECT_EQ(b->GetWeight(1), 1.0f);
        EXPECT_EQ(p.a.flag & 0x10, 0);
    }
    {
        SCOPED_TRACE("cross-fade of 8 frames");
        p.a.no = 2, p.a.blend_cnt = 0;
        // Each frame moves one eighth of the weight across: after the third, the new animation has
        // 0.375 and the old one 0.625. old_no keeps naming the old animation until the eighth
        // frame completes the change.
        for (int k = 1; k <= 7; k++) {
            frame(p);
            EXPECT_FLOAT_EQ(p.a.weight, k / 8.0f);
            EXPECT_FLOAT_EQ(b->GetWeight(2), k / 8.0f);
            EXPECT_FLOAT_EQ(b->GetWeight(1), 1.0f - k / 8.0f);
            EXPECT_TRUE(p.a.flag & 0x10);
            EXPECT_EQ(p.a.old_no, 1);
        }
        frame(p);
        EXPECT_EQ(p.a.old_no, 2);
        EXPECT_EQ(b->GetWeight(2), 1.0f);
        EXPECT_EQ(b->GetWeight(1), 0.0f);
        EXPECT_EQ(p.a.flag & 0x10, 0);
    }
    {
        SCOPED_TRACE("0x8000 switches at once and restarts every child");
        // Moves all the children off frame 0 first, so that the restart can be seen, including on
        // those with no weight.
        for (int i = 0; i < 3; i++) b->GetChild(i)->SetFrame(4.0f);
        p.a.no = 0, p.a.flag |= 0x8000;
        // Not the full frame helper: its scene update would advance the children past the 0.0
        // checked below.
        klvAnmExec(&p.a);
        EXPECT_EQ(p.a.old_no, 0);
        EXPECT_EQ(p.a.flag & 0x8000, 0);
        for (int i = 0; i < 3; i++) EXPECT_EQ(b->GetChild(i)->GetFrame(), 0.0f);
    }
    for (bool through : {false, true}) {
        SCOPED_TRACE(through ? "root motion through the end (0x1000)" : "root motion, previous step repeated");
        p.a.flag = through ? 0x1000 : 0;
        // last_frame and the blend's frame are reset together; if they disagreed, the first step
        // of root motion would measure the gap between them.
        p.a.last_frame = 0.0f;
        b->SetFrame(0.0f);
        bool prev = false;
        int wraps = 0;
        for (int i = 0; i < 45; i++) {
            frame(p);
            // The animation advances half a frame per update, so the step is 0.5. It has to stay
            // so on the update that wraps to the start, where a plain difference of positions
            // would jump backwards.
            EXPECT_NEAR(p.a.move[2], 0.5f, 1e-5f) << "frame " << i << " at " << b->GetChild(0)->GetFrame();
            const bool w = p.a.flag & 0x1;
            EXPECT_FALSE(w && prev) << "0x1 two frames running at " << i;
            if (w && b->GetChild(0)->GetFrame() < 1.0f) wraps++;
            prev = w;
        }
        // Half a frame per update makes 20 updates for the 10-frame loop. The 45 updates pass the
        // wraps at 20 and 40 and stop short of the one at 60.
        EXPECT_EQ(wraps, 2);  // frames 0.0 after 20 and 40 updates
    }
    {
        SCOPED_TRACE("a one-shot animation reaches its end");
        // With both numbers set alike, no change is pending and no cross-fade starts; the weight
        // is therefore set by hand.
        p.a.no = 2, p.a.old_no = 2, p.a.flag = 0;
        b->SetWeight(2, 1.0f);
        b->SetFrame(0.0f);
        int n = 0;
        while (!(p.a.flag & 0x2) && n < 40) frame(p), n++;
        // At half a frame per update, frame 9 is reached after 18. The limit of 40 in the loop
        // keeps a missing end flag from hanging the test.
        EXPECT_EQ(n, 18);  // frame 9 = length - 1
    }
    {
        SCOPED_TRACE("paused: rate 0");
        p.a.flag = 0x2000;
        f32 f0 = b->GetChild(2)->GetFrame();
        frame(p);
        EXPECT_EQ(b->GetUpdateRate(), 0.0f);
        EXPECT_EQ(b->GetChild(2)->GetFrame(), f0);
    }
    // The blend has three children, so index 3 is the first one out of range; it ends the program
    // instead of being ignored.
    EXPECT_EXIT(b->SetWeight(3, 1.0f), ::testing::ExitedWithCode(70), "AnmObjChrBlend");
    klvGetScnRoot()->Remove(0u);
    freeWalker(p);
}

// While nothing is drawn a model's nodes are placed when first asked for: bit for bit as they would
// have been placed at once, whatever changed in between (weights, frames, bindings, a child gone,
// the model moved), for a blend, a single animation, a blend with more children than are copied,
// and a model without animation.
TEST(Anim, NodesPutOffWhileNothingIsDrawnAreAsPlacedAtOnce) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(g3dtest::kWalker);
    ResMdl mdl = f.GetResMdl(0);
    MEMAllocator* al = klvGetAllocator(0);
    const u32 nn = mdl.GetResNodeNumEntries();
    enum Anim { BLEND, SINGLE, WIDE_BLEND, NONE };
    enum Change { NOTHING, WEIGHTS, FRAMES, RELEASED, DESTROYED, MOVED };
    for (Anim anim : {BLEND, SINGLE, WIDE_BLEND, NONE}) {
        for (Change change : {NOTHING, WEIGHTS, FRAMES, RELEASED, DESTROYED, MOVED}) {
            SCOPED_TRACE("animation " + std::to_string(anim) + ", change " + std::to_string(change));
            ScnMdl* m = ScnMdl::Construct(al, nullptr, mdl, 0, 1);
            ASSERT_NE(m, nullptr);
            const int kids = anim == WIDE_BLEND ? 12 : 3;
            AnmObjChrBlend* b = anim == SINGLE || anim == NONE ? nullptr : AnmObjChrBlend::Construct(al, nullptr, mdl, kids);
            std::vector<AnmObjChrRes*> c;
            for (int i = 0; i < (anim == NONE ? 0 : kids); i++) {
                c.push_back(AnmObjChrRes::Construct(al, nullptr, f.GetResAnmChr(i % 3), mdl, false));
                // Uneven frames and a rate of 0.6 keep the poses between key positions, so a pose
                // taken from a later frame differs from the expected one.
                c.back()->SetFrame(1.7f + 0.9f * f32(i));
                c.back()->SetUpdateRate(0.6f);
                // The weights repeat as 0.2, 0.5, 0.8 and 1.1, none of them zero, so all the
                // children take part, including the twelve of the wide blend.
                if (b) b->Attach(i, c.back()), b->SetWeight(i, 0.2f + 0.3f * f32(i % 4));
            }
            if (anim != NONE) ASSERT_TRUE(m->SetAnmObj(b ? (AnmObj*)b : c[0], ANMOBJTYPE_CHR));
            Mtx parent, want[8], got[8];
            PSMTXRotRad(parent, 'y', 0.4f);
            parent[0][3] = 3.0f, parent[2][3] = -2.0f;
            m->SetScale(1.0f, 1.5f, 1.0f);
            // want and got have room for eight nodes, so a larger model has to stop the test here.
            ASSERT_LE(nn, 8u);
            // The reference: with rendering on, the nodes are placed inside CalcWorldMtx and read
            // back before anything changes.
            GXHostSetNoRender(false);
            m->CalcWorldMtx(parent, nullptr);
            for (u32 n = 0; n < nn; n++) ASSERT_TRUE(m->GetScnMtxPos(want[n], n));
            GXHostSetNoRender(true);
            PSMTXIdentity(got[0]);
            // Overwrites the world matrix left by the first pass, so that matching results must
            // come from the second CalcWorldMtx and not from leftovers. got[0] is just scratch
            // space here.
            m->SetMtx(ScnObj::MTX_WORLD, got[0]);
            m->CalcWorldMtx(parent, nullptr);
            // Each change comes after CalcWorldMtx but before the nodes are asked for. None may
            // show in the result, which has to be the pose as it stood at the call.
            switch (change) {
            case NOTHING: break;
            case WEIGHTS:
                if (b) b->SetWeight(0, 0.0f), b->SetWeight(2, 2.0f);
                break;
            case FRAMES:
                if (b) b->UpdateFrame();
                else if (!c.empty()) c[0]->UpdateFrame();
                break;
            case RELEASED:
                for (AnmObjChrRes* k : c) k->Release(mdl, 0, AnmObjChrRes::BIND_PARTIAL);
                break;
            case DESTROYED:
                // The child is also erased from the list, so the clean-up below does not destroy
                // it again. The single animation and the model without one have no blend, so
                // nothing changes for them here.
                if (b && c.size() > 1) b->Detach(1)->Destroy(), c.erase(c.begin() + 1);
                break;
            case MOVED:
                m->SetMtx(ScnObj::MTX_WORLD, parent);
                m->SetScale(2.0f, 2.0f, 2.0f);
                break;
            }
            // Testing before decrementing lets the unsigned counter end at node 0 without
            // wrapping. Asking for the deepest index first means the parents' matrices must be
            // worked out on demand.
            for (u32 n = nn; n-- > 0;) ASSERT_TRUE(m->GetScnMtxPos(got[n], n));  // a child before its parent
            // The switch is global, so it is turned back before the checks and before the next
            // round builds its reference.
            GXHostSetNoRender(false);
            for (u32 n = 0; n < nn; n++) EXPECT_EQ(std::memcmp(want[n], got[n], sizeof(Mtx)), 0) << "node " << n;
            // The model goes before the animations bound to it, and the blend lets go of its
            // children before they are destroyed one by one.
            m->Destroy();
            if (b) {
                for (int i = 0; i < kids; i++) b->Detach(i);
                b->Destroy();
            }
            for (AnmObjChrRes* k : c) k->Destroy();
        }
    }
    f.Release();
}

}  // namespace
