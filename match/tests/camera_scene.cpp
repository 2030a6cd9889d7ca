// The match camera and the stadium's scene animation, in a headless match booted in this process
// (once: the program boots once per process). The application core binds the stadium's animation to
// the scene root, which applies its camera after the library camera went to the scene: the picture
// must still be the match camera's view in every frame the match camera placed, and the animation's
// where the camera stood still.
#include <gtest/gtest.h>

#include <cmath>

#include "app/work.h"
#include "library/klv_main.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "match/bench/boot_match.h"
#include "match/match_entry.h"
#include "match/matchmgr.h"
#include "platform/nw4r/g3d/g3d.h"

namespace {

using namespace nw4r::g3d;

// A stadium opening animation that holds its camera high over a corner, looking at the centre spot.
struct OpeningCamera : AnmScn {
    mutable int asked = 0;
    OpeningCamera() : AnmScn(nullptr) {}
    void SetFrame(f32) override {}
    f32 GetFrame() const override { return 0.0f; }
    void UpdateFrame() override {}
    void SetUpdateRate(f32) override {}
    f32 GetUpdateRate() const override { return 1.0f; }
    void SetPlayPolicy(PlayPolicyFunc) override {}
    PlayPolicyFunc GetPlayPolicy() const override { return nullptr; }
    bool GetCameraResult(CameraAnmResult* r, u32 ref) const override {
        if (ref != 0) return false;
        asked++;
        r->flags = CameraAnmResult::FLAG_AIM;
        r->pos = Vec{30.0f, 60.0f, 40.0f};  // the 3D library's frame: y up
        r->aim = Vec{0.0f, 0.0f, 0.0f};
        return true;
    }
    bool GetLightResult(LightAnmResult*, u32) const override { return false; }
    bool GetAmbLightResult(AmbLightAnmResult*, u32) const override { return false; }
    bool GetFogResult(FogAnmResult*, u32) const override { return false; }
};

// A point of the match world in the 3D library's frame.
Vec to_g3d(const f32* p) { return Vec{p[1], p[2], p[0]}; }

// p seen through the scene camera.
Vec in_view(const f32* p) {
    Mtx m;
    klvGetScnRoot()->GetCamera(0).GetCameraMtx(m);
    Vec w = to_g3d(p), v;
    PSMTXMultVec(m, &w, &v);
    return v;
}

TEST(MatchCameraScene, AnOpenPlayFrameShowsTheMatchCameraOverTheStadiumAnimation) {
    ASSERT_TRUE(benchmatch::boot("camera_scene", "1,2", 1, {"--no-render"}));
    for (int k = 0; k < 2000 && !(match_mgr.state == MM_STATE_INPLAY && MatchEntry_Frames() > 150); k++) klvFrame();
    ASSERT_EQ(match_mgr.state, MM_STATE_INPLAY);
    OpeningCamera opening;
    app_wk.scn_anm = &opening;
    app_wk.flag = (app_wk.flag | 0x20u) & ~(0x40u | 0x80u);  // to be bound by the next frame
    for (int k = 0; k < 30; k++) {
        klvFrame();
        ASSERT_EQ(klvGetScnRoot()->GetAnmScn(), &opening);
        const Vec eye = in_view(klvwk.cam_eye), trg = in_view(klvwk.cam_trg);
        ASSERT_NEAR(eye.x, 0.0f, 1e-3f) << k;
        ASSERT_NEAR(eye.y, 0.0f, 1e-3f) << k;
        ASSERT_NEAR(eye.z, 0.0f, 1e-3f) << k;
        ASSERT_NEAR(trg.x, 0.0f, 1e-3f) << k;
        ASSERT_NEAR(trg.y, 0.0f, 1e-3f) << k;
        ASSERT_NEAR(trg.z, -klvwk.cam_dist, 1e-2f) << k << " the target straight ahead";
    }
    EXPECT_GE(opening.asked, 30) << "the animation was applied every frame";
    // While the goal cut-scene's flag stands the camera stands still: the animation drives the view.
    app_wk.flag |= 0x400000u;
    klvFrame();
    app_wk.flag &= ~0x400000u;
    Vec pos;
    klvGetScnRoot()->GetCamera(0).GetPosition(&pos);
    EXPECT_NEAR(pos.x, 30.0f, 1e-3f);
    EXPECT_NEAR(pos.y, 60.0f, 1e-3f);
    EXPECT_NEAR(pos.z, 40.0f, 1e-3f);
    klvGetScnRoot()->RemoveAnmScn();
    app_wk.scn_anm = nullptr;
    app_wk.flag &= ~(0x20u | 0x40u);
    benchmatch::removeSave();
}

}  // namespace
