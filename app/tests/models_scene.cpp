// appLoop3's models into the scene: the near or far pair by the camera's distance, with the
// animation, matrix and children carried over to the chosen pair.
#include <gtest/gtest.h>

#include <cstring>

#include "app/appli.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_mdl.h"
#include "library/klvScnMdl.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"

using namespace nw4r::g3d;

namespace {

// The box hangs on trn. The head node must exist because both tests attach a child there by that
// name.
const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node trn - 0 0 0\n"
    "node head trn 0 1.6 0\n"
    "node mant trn 0 1.2 -0.1\n"
    "mat m color 1 1 1 1\n"
    "box trn m 0.5 1.8 0.3 at 0 0.9 0\n";

// The library and its scene, once per test program.
void startOnce() {
    // ASSERT_EQ leaves only this function, so a calling test runs on after a failure here. The
    // flag is set last, so the next test then tries the start again.
    static bool up = false;
    if (up) return;
    libtest::start2D(16);
    wiiSetWideMode(0);
    ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
    up = true;
}

// One record gets a near and a far pair built from the same resource model, so the pairs differ
// only as objects and pointer comparison tells which was chosen. The record is kept across the
// cases, so the animation and child must move between the pairs in both directions.
TEST(ModelsIntoScene, NearOrFarByTheSwitchDistance) {
    startOnce();
    std::memset((void*)&app_wk, 0, sizeof app_wk);
    app_wk.flag = 0x1;  // initialised
    pdsp_reset();
    ResFile f = g3dtest::build(kBody);
    _PDISP* d = &pdsp[0];
    d->use = 1;
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    klvCreateMdl(d, f.GetResMdl(0).p, f.GetResMdl(0).p, true);
    ASSERT_NE(d->mdlx_far, nullptr);
    AnmObjChrBlend* blend = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 1);
    d->mdl->SetAnmObj(blend, ANMOBJTYPE_CHR);
    ScnProc* hat = ScnProc::Construct(klvGetAllocator(0), nullptr, nullptr, false, false, 0);
    d->mdlx->PushBack("head", hat);
    d->pos[0] = 0, d->pos[1] = 0, d->pos[2] = 0;
    d->lod_dist = 20.0f;
    klvUpdateMdl(d);
    // With lod_dist 20 the limit itself still counts as near: 20 gives near, 20.5 far. Flag 0x8
    // gives near even at 30, and 0x10 gives far even at 5. The last case ends on near, so the
    // cleanup finds the child and animation there.
    struct Case {
        f32 dist;
        u16 flag;
        bool near;
    } cases[] = {{10, 0, true}, {20, 0, true}, {20.5f, 0, false}, {30, 0x8, true}, {5, 0x10, false}, {19, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dist << " flag " << c.flag);
        // The model stands at the origin, so the eye's x alone is its distance from the camera.
        klvwk.cam_eye[0] = c.dist, klvwk.cam_eye[1] = 0, klvwk.cam_eye[2] = 0;
        klvwk.cam_trg[0] = 0, klvwk.cam_trg[1] = 0, klvwk.cam_trg[2] = 0;
        d->flag = c.flag;
        klvSceneFrameBegin();
        appLoop3();
        EXPECT_EQ(d->mdl, c.near ? d->mdl_near : d->mdl_far);
        EXPECT_EQ(d->mdlx, c.near ? d->mdlx_near : d->mdlx_far);
        EXPECT_EQ(d->mdl->GetAnmObj(ANMOBJTYPE_CHR), blend);
        // The pair not chosen must have given the animation up, not merely share it.
        EXPECT_EQ((c.near ? d->mdl_far : d->mdl_near)->GetAnmObj(ANMOBJTYPE_CHR), nullptr);
        ASSERT_EQ(d->mdlx->Size(), 1u);
        EXPECT_EQ(d->mdlx->GetChild(0), hat);
        // One entry after every pass shows that neither the other pair nor an earlier frame's
        // entry stays in the root.
        EXPECT_EQ(klvGetScnRoot()->Size(), 1u);
        EXPECT_EQ((*klvGetScnRoot())[0], d->mdlx);
    }
    klvSceneFrameBegin();
    // The child and the animation are detached before they are destroyed, so no model is left
    // holding a dead pointer.
    d->mdlx->Remove(0u);
    hat->Destroy();
    d->mdl->RemoveAnmObj(ANMOBJTYPE_CHR);
    blend->Destroy();
    d->mdlx_near->Destroy(), d->mdlx_far->Destroy();
    d->mdl_near->Destroy(), d->mdl_far->Destroy();
    std::memset((void*)d, 0, sizeof *d);
    // The resource goes last, since the models were built from its data.
    f.Release();
}

const char* kFace =
    "file face.glb\n"
    "model face\n"
    "node trn - 0 0 0\n"
    "mat m color 1 1 1 1\n"
    "box trn m 0.2 0.2 0.2\n";

// A player's face has a display record of its own but is drawn only at its body's head: the scene
// root takes the body's expanded model, never the face model a second time at its own origin.
TEST(ModelsIntoScene, AFaceIsDrawnOnlyThroughItsBody) {
    startOnce();
    std::memset((void*)&app_wk, 0, sizeof app_wk);
    app_wk.flag = 0x1;
    pdsp_reset();
    ResFile fb = g3dtest::build(kBody), ff = g3dtest::build(kFace);
    _PDISP* face = &pdsp[0];
    _PDISP* body = &pdsp[1];
    for (_PDISP* d : {face, body}) {
        d->use = 1;
        d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
        d->lod_dist = 20.0f;
    }
    // Neither record gets a far model here, and the face gets no expanded model either.
    klvCreateMdl(face, ff.GetResMdl(0).p, nullptr, false);
    klvCreateMdl(body, fb.GetResMdl(0).p, nullptr, true);
    ASSERT_NE(face->mdl, nullptr);
    ASSERT_NE(body->mdlx, nullptr);
    ASSERT_TRUE(body->mdlx->PushBack("head", face->mdl));
    klvUpdateMdl(face);
    klvUpdateMdl(body);
    // Repeated frames show that starting a new scene frame does not cut the face from its parent.
    for (int frame = 0; frame < 3; frame++) {
        SCOPED_TRACE(frame);
        klvSceneFrameBegin();
        appLoop3();
        ScnRoot* root = klvGetScnRoot();
        ASSERT_EQ(root->Size(), 1u);
        EXPECT_EQ((*root)[0], body->mdlx);
        ASSERT_EQ(body->mdlx->Size(), 1u);
        EXPECT_EQ(body->mdlx->GetChild(0), face->mdl);
        EXPECT_EQ(static_cast<ScnObj*>(face->mdl)->GetParent(), body->mdlx);
    }
    klvSceneFrameBegin();
    // Detaching the face first leaves it to be destroyed once, through its own record below.
    body->mdlx->Remove(0u);
    body->mdlx->Destroy();
    for (_PDISP* d : {face, body}) {
        d->mdl->Destroy();  // models after their expansion
        std::memset((void*)d, 0, sizeof *d);
    }
    fb.Release(), ff.Release();
}

}  // namespace
