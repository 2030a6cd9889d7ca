// Sound players of animation records: a sound key of the animation starts its sound on the game
// frame the animation reaches it, once per pass, and its events reach the global callback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chara/pchr.h"
#include "library/klvAnimSound.h"
#include "library/klv_anm.h"
#include "library/klv_mdl.h"
#include "library/klvScnMdl.h"
#include "library/tests/g3d_testing.h"
#include "library/tests/snd_testing.h"
#include "tools/lib/sndarc_build.h"

using namespace nw4r::g3d;

namespace {

struct Event {
    long type;
    std::string label;
    u32 param;
    void* panm;
};
std::vector<Event> g_events;

void record(long type, const char* label, u32 param, void* panm) {
    g_events.push_back({type, label ? label : "", param, panm});
}

TEST(AnmSound, SoundKeyStartsItsSoundOnTheFrameTheAnimationReachesIt) {
    g3dtest::startScene();
    sndtest::startSound();
    sndtest::quiet();
    ResFile f = g3dtest::build(g3dtest::kWalker);
    ResMdl mdl = f.GetResMdl(0);
    _PDISP d;
    _PANM a;
    std::memset((void*)&d, 0, sizeof d);
    std::memset((void*)&a, 0, sizeof a);
    d.scale[0] = d.scale[1] = d.scale[2] = 1.0f;
    klvAnmInit(&a);
    a.blend = AnmObjChrBlend::Construct(klvGetAllocator(0), nullptr, mdl, 3);
    for (int i = 0; i < 3; i++) a.blend->Attach(i, AnmObjChrRes::Construct(klvGetAllocator(0), nullptr, f.GetResAnmChr(i), mdl, false));
    a.blend->SetWeight(0, 1.0f);
    a.anm_num = 3;
    d.anm = &a;
    klvCreateMdl(&d, mdl.p, nullptr, false);
    klvScenePushBack(d.mdl);

    // The walk (10 frames, half a frame per game frame) with a sound key at frame 4.
    AnmSndEvent ev;
    ev.label = "SE_0003";
    ev.userParam = 200;
    std::vector<u8> data = sndBuildAnimSound(10, {{4, 5, 0x1 | 0x2, 0, 0, 0}}, {ev});
    void* snd[3] = {nullptr, nullptr, nullptr};
    {
        SCOPED_TRACE("refused requests make nothing");
        klvAnmCreateSndAnm(&a, 3, data.data());
        klvAnmCreateSndAnm(&a, 0, data.data());  // no sound array yet
    }
    a.snd = snd;
    klvAnmCreateSndAnm(&a, 0, data.data());
    ASSERT_NE(snd[0], nullptr);
    EXPECT_EQ(snd[1], nullptr);
    klvsys.anm_snd_cb = record;
    g_events.clear();

    std::vector<f32> startFrames;  // the animation's frame on each game frame a start is logged
    for (int i = 0; i < 30; i++) {
        const f32 at = a.blend->GetChild(0)->GetFrame();
        const size_t before = sndtest::ops(nw4r::snd::SNDLOG_START).size();
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        klvAnmExec(&a);
        if (sndtest::ops(nw4r::snd::SNDLOG_START).size() > before) startFrames.push_back(at);
        klvGetScnRoot()->UpdateFrame();
        klvAnmExec_PostUpdate(&a);
    }
    // 30 game frames cover the walk one and a half times: frame 4 twice.
    ASSERT_EQ(startFrames.size(), 2u);
    EXPECT_EQ(startFrames[0], 4.0f);
    EXPECT_EQ(startFrames[1], 4.0f);
    auto starts = sndtest::ops(nw4r::snd::SNDLOG_START);
    EXPECT_EQ(starts[0].soundId, u32(sndtest::id("SE_0003")));
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].type, 0);
    EXPECT_EQ(g_events[0].label, "SE_0003");
    EXPECT_EQ(g_events[0].param, 200u);
    EXPECT_EQ(g_events[0].panm, &a);

    klvsys.anm_snd_cb = nullptr;
    klvAnmDestroySndAnm(&a, 0);
    klvGetScnRoot()->Remove(0u);
    for (int i = 0; i < 3; i++)
        if (AnmObjChrRes* c = a.blend->Detach(i)) c->Destroy();
    a.blend->Destroy();
    d.mdl->Destroy();
    f.Release();
}

}  // namespace
