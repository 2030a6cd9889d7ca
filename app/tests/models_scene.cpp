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

const char* kBody =
    "file body.glb\n"
    "model body\n"
    "node trn - 0 0 0\n"
    "node head trn 0 1.6 0\n"
    "node mant trn 0 1.2 -0.1\n"
    "mat m color 1 1 1 1\n"
    "box trn m 0.5 1.8 0.3 at 0 0.9 0\n";

TEST(ModelsIntoScene, NearOrFarByTheSwitchDistance) {
    libtest::start2D(16);
    wiiSetWideMode(0);
    ASSERT_EQ(klvCreateScene(256, 512, 8, 8), 1);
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
    struct Case {
        f32 dist;
        u16 flag;
        bool near;
    } cases[] = {{10, 0, true}, {20, 0, true}, {20.5f, 0, false}, {30, 0x8, true}, {5, 0x10, false}, {19, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dist << " flag " << c.flag);
        klvwk.cam_eye[0] = c.dist, klvwk.cam_eye[1] = 0, klvwk.cam_eye[2] = 0;
        klvwk.cam_trg[0] = 0, klvwk.cam_trg[1] = 0, klvwk.cam_trg[2] = 0;
        d->flag = c.flag;
        klvSceneFrameBegin();
        appLoop3();
        EXPECT_EQ(d->mdl, c.near ? d->mdl_near : d->mdl_far);
        EXPECT_EQ(d->mdlx, c.near ? d->mdlx_near : d->mdlx_far);
        EXPECT_EQ(d->mdl->GetAnmObj(ANMOBJTYPE_CHR), blend);
        EXPECT_EQ((c.near ? d->mdl_far : d->mdl_near)->GetAnmObj(ANMOBJTYPE_CHR), nullptr);
        ASSERT_EQ(d->mdlx->Size(), 1u);
        EXPECT_EQ(d->mdlx->GetChild(0), hat);
        EXPECT_EQ(klvGetScnRoot()->Size(), 1u);
        EXPECT_EQ((*klvGetScnRoot())[0], d->mdlx);
    }
    klvSceneFrameBegin();
    d->mdlx->Remove(0u);
    hat->Destroy();
    d->mdl->RemoveAnmObj(ANMOBJTYPE_CHR);
    blend->Destroy();
    d->mdlx_near->Destroy(), d->mdlx_far->Destroy();
    d->mdl_near->Destroy(), d->mdl_far->Destroy();
    std::memset((void*)d, 0, sizeof *d);
    f.Release();
}

}  // namespace
