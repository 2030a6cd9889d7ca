// Visibility, texture-pattern, material-colour and scene animations, applied and drawn: the drawn
// pixels and the scene root's camera, lights and fog against values worked out by hand from the keys.
#include <gtest/gtest.h>

#include <cmath>

#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_host.h"

using namespace nw4r::g3d;

namespace {

// Four unit quads facing the camera (+z): a at x -2, b at x 2, c at y 2 (textured), d at y -2.
const char* kBoard =
    "file board.glb\n"
    "tex red 4 4 255 0 0 255\n"
    "tex blue 4 4 0 0 255 255\n"
    "model board\n"
    "node root - 0 0 0\n"
    "node a root -2 0 0\n"
    "node b root 2 0 0\n"
    "node c root 0 2 0\n"
    "node d root 0 -2 0\n"
    "mat plain color 1 1 1 1 unlit\n"
    "mat pic color 1 1 1 1 unlit tex red\n"
    "mat tint color 0 0 0 1 unlit\n"
    "quad a plain 1 0 1 rot 90 0 0\n"
    "quad b plain 1 0 1 rot 90 0 0\n"
    "quad c pic 1 0 1 rot 90 0 0\n"
    "quad d tint 1 0 1 rot 90 0 0\n"
    "anim show 20 loop\n"
    "vis a 0 1\n"
    "vis a 10 0\n"
    "vis b 0 0\n"
    "vis b 10 1\n"
    "pattern pic 0 red\n"
    "pattern pic 10 blue\n"
    "color tint mat 0 0 0 0 255\n"
    "color tint mat 20 200 100 50 255\n"
    "color tint konst3 0 0 0 0 255\n"
    "color tint konst3 20 100 60 20 255\n"
    "scene cam 10\n"
    "camera 0 aim\n"
    "skey camera 0 pos 0 0 0 10\n"
    "skey camera 0 pos 10 10 0 10\n"
    "skey camera 0 aim 0 0 0 0\n"
    "skey camera 0 aim 10 10 0 0\n"
    "skey camera 0 fovy 0 30\n"
    "skey camera 0 near 0 1\n"
    "skey camera 0 far 0 100\n"
    "light 1\n"
    "skey light 1 enable 0 1\n"
    "skey light 1 enable 6 0\n"
    "skey light 1 color 0 0 0 0 255\n"
    "skey light 1 color 10 200 100 0 255\n"
    "skey light 1 dir 0 0 -1 0\n"
    "ambient 1\n"
    "skey ambient 1 color 0 10 20 30 255\n"
    "fog 2 linear\n"
    "skey fog 2 start 0 10\n"
    "skey fog 2 end 0 50\n"
    "skey fog 2 end 10 70\n"
    "skey fog 2 color 0 255 255 255 255\n"
    "scene turned 1\n"
    "camera 0 rot\n"
    "skey camera 0 pos 0 1 2 3\n"
    "skey camera 0 rot 0 0 90 0\n"
    "skey camera 0 fovy 0 30\n"
    "skey camera 0 near 0 1\n"
    "skey camera 0 far 0 100\n";

struct Board {
    ResFile f;
    ScnMdl* m = nullptr;
    AnmObjVisRes* vis = nullptr;
    AnmObjTexPatRes* pat = nullptr;
    AnmObjMatClrRes* clr = nullptr;
};

void makeBoard(Board& b) {
    g3dtest::startScene();
    b.f = g3dtest::build(kBoard);
    MEMAllocator* al = klvGetAllocator(0);
    ResMdl mdl = b.f.GetResMdl("board");
    b.m = ScnMdl::Construct(al, nullptr, mdl, 0x180, 1);
    ASSERT_NE(b.m, nullptr);
    b.vis = AnmObjVisRes::Construct(al, nullptr, b.f.GetResAnmVis("show"), mdl);
    b.pat = AnmObjTexPatRes::Construct(al, nullptr, b.f.GetResAnmTexPat("show"), mdl);
    b.clr = AnmObjMatClrRes::Construct(al, nullptr, b.f.GetResAnmClr("show"), mdl);
    ASSERT_TRUE(b.vis && b.pat && b.clr);
    ASSERT_TRUE(b.m->SetAnmObj(b.vis, ANMOBJTYPE_VIS));
    ASSERT_TRUE(b.m->SetAnmObj(b.pat, ANMOBJTYPE_TEXPAT));
    ASSERT_TRUE(b.m->SetAnmObj(b.clr, ANMOBJTYPE_NOT_SPECIFIED));
}

void freeBoard(Board& b) {
    if (b.m) b.m->Destroy();
    for (AnmObj* o : {(AnmObj*)b.vis, (AnmObj*)b.pat, (AnmObj*)b.clr})
        if (o) o->Destroy();
    b.f.Release();
}

// Camera 0 at (0, 0, 10) looking at the origin.
void frontCamera() {
    Camera cam = klvGetScnRoot()->GetCamera(0);
    klvGetScnRoot()->SetCurrentCamera(0);
    cam.SetPosition(Vec{0, 0, 10});
    cam.SetPosture(PostureInfo{0, Vec{0, 1, 0}, Vec{0, 0, 0}, 0.0f});
    cam.UpdateCameraMtx(true);
    cam.SetPerspective(30.0f, 640.0f / 456.0f, 1.0f, 100.0f);
    cam.SetViewport(0, 0, 640, 456);
    cam.SetScissor(0, 0, 640, 456);
}

// The scene's frame as the library runs it (rate 0: the frames stay where they were set), drawn.
void drawFrame() {
    ScnRoot* r = klvGetScnRoot();
    r->UpdateFrame();
    r->CalcWorld();
    r->CalcView();
    r->GatherDrawScnObj();
    r->ZSort();
    r->CalcMaterial();
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    klvBeforeRender();
    klvDoneRender();
    klvBeforeRender();
    r->DrawOpa();
}

u32 pixelAt(const Vec& world) {
    Vec s;
    klvGetScnRoot()->GetCurrentCamera().Project(&s, world);
    return GXHostGetEfbColor((u32)s.x, (u32)s.y) >> 8;  // 0xRRGGBB
}

TEST(G3dAnim, VisibilityPatternAndColourKeysInTheDrawnFrame) {
    Board b;
    makeBoard(b);
    frontCamera();
    klvGetScnRoot()->PushBack(b.m);
    struct Case {
        f32 frame;
        bool aShown, bShown;
        u32 pic;   // the textured quad: the pattern's texture times white
        u32 tint;  // the colour animation's material colour, interpolated over 20 frames
    } cases[] = {
        {0, true, false, 0xFF0000, 0x000000},
        {5, true, false, 0xFF0000, 0x32190D},   // 200, 100, 50 x 5/20 = 50, 25, 12.5 (rounded up)
        {9.5f, true, false, 0xFF0000, 0x5F2F18},  // x 9.5/20 = 95, 47.5, 23.75
        {10, false, true, 0x0000FF, 0x643219},  // the steps switch on their key's frame
        {19, false, true, 0x0000FF, 0xBE5F30},  // 190, 95, 47.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        for (AnmObj* o : {(AnmObj*)b.vis, (AnmObj*)b.pat, (AnmObj*)b.clr}) o->SetFrame(c.frame), o->SetUpdateRate(0.0f);
        drawFrame();
        EXPECT_EQ(pixelAt(Vec{-2, 0, 0}), c.aShown ? 0xFFFFFFu : 0u);
        EXPECT_EQ(pixelAt(Vec{2, 0, 0}), c.bShown ? 0xFFFFFFu : 0u);
        EXPECT_EQ(b.m->IsNodeVisible(b.m->GetResMdl().GetResNode("a").GetID()), c.aShown);
        EXPECT_EQ(pixelAt(Vec{0, 2, 0}), c.pic);
        const u32 tint = pixelAt(Vec{0, -2, 0});
        for (int sh : {16, 8, 0}) EXPECT_NEAR((int)((tint >> sh) & 0xFF), (int)((c.tint >> sh) & 0xFF), 1) << sh;
    }
    // Konst colour 3 of the model's copy (the fall-off colour register) follows its keys too.
    const MatState* st = b.m->GetMatState(b.m->GetResMdl().GetResMat("tint").GetID());
    EXPECT_EQ(st->konst[3].r, 95);  // 100 x 19/20
    EXPECT_EQ(st->konst[3].g, 57);
    EXPECT_EQ(st->konst[3].b, 19);
    klvGetScnRoot()->Remove(b.m);
    freeBoard(b);
}

TEST(G3dAnim, ModelSlotsPoliciesAndRemoval) {
    Board b;
    makeBoard(b);
    // Each object has its own slot; a named slot must be the object's.
    EXPECT_FALSE(b.m->SetAnmObj(b.vis, ANMOBJTYPE_MATCLR));
    EXPECT_EQ(b.m->GetAnmObj(ANMOBJTYPE_VIS), b.vis);
    EXPECT_EQ(b.m->GetAnmObj(ANMOBJTYPE_TEXPAT), b.pat);
    EXPECT_EQ(b.m->GetAnmObj(ANMOBJTYPE_MATCLR), b.clr);
    EXPECT_EQ(b.m->GetAnmObj(ANMOBJTYPE_CHR), nullptr);

    // Frames after one update: the resource's policy (loop) until another is set.
    struct Case {
        PlayPolicyFunc policy;
        f32 from, rate, want;
    } cases[] = {
        {nullptr, 19.5f, 1.0f, 0.5f},  // loop of 20 frames wraps
        {nullptr, -0.5f, 1.0f, 0.5f},
        {nullptr, 0.25f, -1.0f, 19.25f},  // backwards through the start
        {PlayPolicy_Onetime, 19.5f, 1.0f, 20.0f},  // held at the end
        {PlayPolicy_Onetime, 0.5f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        if (c.policy) b.vis->SetPlayPolicy(c.policy);
        b.vis->SetFrame(c.from);
        b.vis->SetUpdateRate(c.rate);
        b.vis->UpdateFrame();
        EXPECT_FLOAT_EQ(b.vis->GetFrame(), c.want) << c.from << " + " << c.rate;
    }

    // Removing the colour and pattern objects gives the materials their own settings back.
    const u32 tint = b.m->GetResMdl().GetResMat("tint").GetID(), pic = b.m->GetResMdl().GetResMat("pic").GetID();
    b.clr->SetFrame(20.0f);
    b.pat->SetFrame(15.0f);
    b.m->G3dProc(G3dObj::G3DPROC_CALC_MAT, 0, nullptr);
    EXPECT_EQ(b.m->GetMatState(tint)->matColor.r, 200);
    EXPECT_EQ(b.m->GetMatState(pic)->tex, 1);
    EXPECT_EQ(b.m->RemoveAnmObj(ANMOBJTYPE_MATCLR), b.clr);
    EXPECT_TRUE(b.m->RemoveAnmObj(b.pat));
    EXPECT_EQ(b.m->GetMatState(tint)->matColor.r, 0);
    EXPECT_EQ(b.m->GetMatState(pic)->tex, 0);
    EXPECT_EQ(b.m->GetAnmObj(ANMOBJTYPE_TEXPAT), nullptr);

    // Texture numbers are the file's: a pattern does not bind to another file's model.
    ResFile other = g3dtest::build(g3dtest::kWalker);
    EXPECT_FALSE(b.pat->Bind(other.GetResMdl(0)));
    other.Release();
    freeBoard(b);
}

TEST(G3dAnim, SceneAnimationMovesCameraLightAndFog) {
    Board b;
    makeBoard(b);
    ScnRoot* r = klvGetScnRoot();
    AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), nullptr, b.f.GetResAnmScn("cam"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->Bind(a->GetResAnm()));
    r->RemoveAnmScn();
    r->SetAnmScn(a);
    a->SetUpdateRate(0.0f);
    struct Case {
        f32 frame;
        f32 x;  // camera at (x, 0, 10) aimed at (x, 0, 0)
        u8 red, green;  // light 1's colour
        bool lit;
        f32 fogEnd;
    } cases[] = {
        {0, 0, 0, 0, true, 50},
        {5, 5, 100, 50, true, 60},
        {6, 6, 120, 60, false, 62},  // enable steps off at frame 6
        {10, 10, 200, 100, false, 70},
        {12, 10, 200, 100, false, 70},  // past the end: the last keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        a->SetFrame(c.frame);
        r->UpdateFrame();
        Camera cam = r->GetCamera(0);
        // Looking straight down -z from (x, 0, 10): no turn, translation (-x, 0, -10).
        Mtx m;
        cam.GetCameraMtx(m);
        const f32 want[3][4] = {{1, 0, 0, -c.x}, {0, 1, 0, 0}, {0, 0, 1, -10}};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 4; j++) EXPECT_NEAR(m[i][j], want[i][j], 1e-5f) << i << "," << j;
        f32 fovy, aspect, nz, fz;
        cam.GetProjectionParam(&fovy, &aspect, &nz, &fz);
        EXPECT_FLOAT_EQ(fovy, 30.0f);
        EXPECT_FLOAT_EQ(fz, 100.0f);
        const LightObj& L = r->GetLightSetting().GetLightObjArray()[1];
        EXPECT_EQ(L.color.r, c.red);
        EXPECT_EQ(L.color.g, c.green);
        EXPECT_EQ(L.IsEnable(), c.lit);
        EXPECT_FLOAT_EQ(L.dir.y, -1.0f);
        const AmbLightObj& A = r->GetLightSetting().GetAmbLightObjArray()[1];
        EXPECT_EQ(A.r, 10);
        EXPECT_EQ(A.b, 30);
        Fog fog = r->GetFog(2);
        EXPECT_EQ(fog.p->type, (u32)GX_FOG_PERSP_LIN);
        EXPECT_FLOAT_EQ(fog.p->start, 10.0f);
        EXPECT_FLOAT_EQ(fog.p->end, c.fogEnd);
        EXPECT_EQ(fog.p->color.g, 255);
    }
    // Objects the animation has no keys for are left alone.
    EXPECT_FALSE(r->GetLightSetting().GetLightObjArray()[2].IsEnable());
    // Played once by its resource: an update past the end holds the last frame.
    a->SetUpdateRate(1.0f);
    a->SetFrame(9.5f);
    r->UpdateFrame();
    EXPECT_FLOAT_EQ(a->GetFrame(), 10.0f);
    a->SetPlayPolicy(PlayPolicy_Loop);
    a->SetFrame(9.5f);
    r->UpdateFrame();
    EXPECT_FLOAT_EQ(a->GetFrame(), 0.5f);
    EXPECT_EQ(r->RemoveAnmScn(), a);
    a->Destroy();

    // Rotate mode: from (1, 2, 3) turned 90 degrees about y, the camera looks along -x.
    AnmScnRes* t = AnmScnRes::Construct(klvGetAllocator(0), nullptr, b.f.GetResAnmScn("turned"));
    ASSERT_NE(t, nullptr);
    t->SetUpdateRate(0.0f);
    r->SetAnmScn(t);
    r->UpdateFrame();
    Camera cam = r->GetCamera(0);
    cam.SetViewport(0, 0, 640, 456);
    Vec eye, s;
    cam.GetPosition(&eye);
    EXPECT_NEAR(eye.x, 1.0f, 1e-5f);
    EXPECT_NEAR(eye.y, 2.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 3.0f, 1e-5f);
    cam.Project(&s, Vec{-9, 2, 3});
    EXPECT_NEAR(s.x, 320.0f, 1e-3f);
    EXPECT_NEAR(s.y, 228.0f, 1e-3f);
    r->RemoveAnmScn();
    t->Destroy();
    freeBoard(b);
}

}  // namespace
