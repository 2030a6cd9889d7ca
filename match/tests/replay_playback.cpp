// Playback over a small match: too short a ring plays nothing; a played ring runs at the replay
// speed, cancels with a cross-fade and leaves the present exactly as it was.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/mchg.h"
#include "chara/PostEffect.h"
#include "chara/pchr_map.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/tests/g3d_testing.h"
#include "library/klv_work.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "match/replay_scene.h"
#include "match/tests/presentation.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/model_build.h"

namespace {

class Playback : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        for (int g = 0; g < 4; g++) pl(g)->pchr = s16(1 + g);
        for (int g = 0; g < 4; g++) {
            disp[g] = _PDISP{};
            anm[g] = _PANM{};
            anm[g].no = s16(g);
            anm[g].old_no = -1;
            anm[g].mix_no = -1;
            disp[g].anm = &anm[g];
            pl(g)->disp = &disp[g];
        }
        bctrl.body = &ball;
        ball.rot.w = 1.0f;
        klvwk.frames_f = klvwk.frames_raw_f = 2.0f;
        Replay_InitWork();
        ASSERT_NE(Replay_GetWork(), nullptr);
    }
    void TearDown() override {
        klvwk.speed = 128;
        klvwk.post_eff_hook = nullptr;
        CrossFade_FreeWork();
        bctrl.body = nullptr;
        Replay_Cleanup();
        for (int g = 0; g < 4; g++) pl(g)->disp = nullptr, pl(g)->pchr = 0;
        prtest::PresentationTest::TearDown();
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    // Records n frames of play: the characters and the ball walk, the camera pans, animations turn;
    // nothing in it makes a scene, so the replay shows the whole ring with the match camera.
    void record(int n) {
        Replay_SamplingStart();
        for (int i = 0; i < n; i++) {
            for (int g = 0; g < 4; g++) {
                disp[g].pos[0] = f32(i + g);
                disp[g].ang = 0.01f * f32(i);
                anm[g].no = s16(10 + g + i / 20);  // animations that mark no scene
            }
            ball.pos.x = f32(i) * 0.5f;
            klvwk.cam_eye[0] = f32(i);
            Replay_Exec();
        }
        Replay_SamplingEnd();
    }
    _PDISP disp[4];
    _PANM anm[4];
    colli::_RigidBody ball{};
};

TEST_F(Playback, SevenFramesPlayNothing) {
    record(7);
    Replay_Start(2);
    Replay_Exec();
    EXPECT_FALSE(Replay_IsReplay());
    EXPECT_EQ(w().flags & (RF_START | RF_PLAY), 0u);
}

TEST(ReplaySpeed, ClampedAndTruncated) {
    struct Case {
        float speed;
        float stored;
        s16 multiplier;
    } cases[] = {{2.0f, 1.0f, 128}, {0.0f, 0.01f, 1}, {0.8f, 0.8f, 102}, {0.5f, 0.5f, 64}};
    Replay_InitWork();
    ASSERT_NE(Replay_GetWork(), nullptr);
    for (const Case& c : cases) {
        Replay_SetReplaySpeed(c.speed);
        EXPECT_FLOAT_EQ(Replay_GetWork()->speed, c.stored) << c.speed;
        EXPECT_EQ(klvwk.speed, c.multiplier) << c.speed;
    }
    Replay_Cleanup();
    klvwk.speed = 128;
}

// Sixty frames play at multiplier 102; a cancel cross-fades; after the end stages everything the
// replay moved is back as it was when it started.
TEST_F(Playback, CancelCrossFadesAndRestoresThePresentExactly) {
    record(60);
    // The present differs from every recorded frame.
    for (int g = 0; g < 4; g++) {
        disp[g].pos[0] = 100.0f + f32(g);
        disp[g].pos[1] = -3.0f;
        disp[g].ang = 1.25f;
        anm[g].no = s16(7 + g);
        anm[g].weight = 0.25f;
        // The live match keeps a character's own position and facing with its display record's.
        std::memcpy(pl(g)->pos, disp[g].pos, sizeof disp[g].pos);
        pl(g)->dir = disp[g].ang;
    }
    ball.pos = {9.0f, 8.0f, 7.0f};
    ball.linMoment = {1.0f, 2.0f, 3.0f};
    klvwk.cam_eye[0] = 500.0f;
    klvwk.cam_trg[2] = 4.0f;
    const _PDISP before_disp[4] = {disp[0], disp[1], disp[2], disp[3]};
    const _PANM before_anm[4] = {anm[0], anm[1], anm[2], anm[3]};
    const colli::_RigidBody before_ball = ball;
    float before_eye[3], before_trg[3];
    std::memcpy(before_eye, klvwk.cam_eye, sizeof before_eye);
    std::memcpy(before_trg, klvwk.cam_trg, sizeof before_trg);

    Replay_Start(2);
    EXPECT_EQ(klvwk.speed, 102);
    EXPECT_TRUE(Replay_IsReplay());
    Replay_Exec();
    EXPECT_FLOAT_EQ(klvwk.cam_eye[0], 0.0f) << "the oldest frame shows first";
    for (int f = 0; f < 10; f++) Replay_Exec();
    EXPECT_GT(w().curIndex, 0);
    EXPECT_LT(klvwk.cam_eye[0], 20.0f);
    EXPECT_NE(disp[0].pos[0], before_disp[0].pos[0]);

    Replay_Cancel();
    Replay_Exec();
    EXPECT_EQ(klvwk.post_eff_hook, &CrossFade_Exec) << "the cancel cross-fades";
    EXPECT_TRUE(Replay_IsReplay()) << "the end stages follow";
    for (int f = 0; f < 3 && Replay_IsReplay(); f++) Replay_Exec();
    EXPECT_FALSE(Replay_IsReplay());
    EXPECT_EQ(klvwk.speed, 128);
    for (int g = 0; g < 4; g++) {
        EXPECT_EQ(std::memcmp(disp[g].pos, before_disp[g].pos, sizeof disp[g].pos), 0) << g;
        EXPECT_EQ(disp[g].ang, before_disp[g].ang) << g;
        EXPECT_EQ(pl(g)->dir, before_disp[g].ang) << g;
        EXPECT_EQ(anm[g].no, before_anm[g].no) << g;
        EXPECT_EQ(anm[g].weight, before_anm[g].weight) << g;
    }
    EXPECT_EQ(std::memcmp(&ball.pos, &before_ball.pos, sizeof ball.pos), 0);
    EXPECT_EQ(std::memcmp(&ball.linMoment, &before_ball.linMoment, sizeof ball.linMoment), 0);
    EXPECT_EQ(std::memcmp(klvwk.cam_eye, before_eye, sizeof before_eye), 0);
    EXPECT_EQ(std::memcmp(klvwk.cam_trg, before_trg, sizeof before_trg), 0);
}

// Left alone, the replay runs to the last recorded frame and ends by itself.
TEST_F(Playback, RunsToTheLastFrameAndEnds) {
    record(60);
    Replay_Start(2);
    int frames = 0;
    while (Replay_IsReplay() && frames < 400) {
        Replay_Exec();
        frames++;
    }
    EXPECT_FALSE(Replay_IsReplay());
    // The fixture's frame step is not scaled: one recorded frame a frame, then the end stages.
    EXPECT_GT(frames, 60);
    EXPECT_LT(frames, 90);
}

// In stadiums 4, 7 and 8 the parts that stand between the goal cameras and the nets (each in the
// stadium's own map file) are hidden while the goal plays and shown again after the replay; the
// shared map of the other stadiums has none of them.
TEST_F(Playback, TheGoalCamerasBlockingPartsAreHiddenWhileTheGoalPlays) {
    g3dtest::startScene();
    std::ifstream in(GAME_SOURCE_DIR "/data/models/sample.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<mdlb::File> files = mdlb::parseModelText(text.str());
    struct Case {
        int stadium;
        const char* file;
        std::vector<const char*> parts;
    } cases[] = {
        {4, "map4.glb", {"east_statue", "west_statue"}},
        {7, "map7.glb", {"head_blue4", "head_red4"}},
        {8, "map8.glb", {"sandglass", "foundation1", "foundation2", "foundation3", "wall5"}},
        {1, "map.glb", {"east_statue", "head_red4", "sandglass", "wall5"}},
    };
    const s32 keep_mapl = cur_mapl;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<unsigned char> glb;
        for (const mdlb::File& f : files)
            if (f.name == c.file) glb = mdlb::writeGlb(f);
        ASSERT_FALSE(glb.empty());
        nw4r::g3d::ResFile rf = nw4r::g3d::ResFile::Open(glb.data(), u32(glb.size()), c.file);
        ASSERT_GT(rf.GetResMdlNumEntries(), 0u);
        _PDISP map{};
        map.use = 1;
        klvCreateMdl(&map, rf.GetResMdl(int(rf.GetResMdlNumEntries()) - 1).p, nullptr, false);
        ASSERT_NE(map.mdl, nullptr);
        map_wk.disp = &map;
        cur_mapl = c.stadium;
        const bool own = c.stadium != 1;
        auto shown = [&] {
            int n = 0;
            for (const char* name : c.parts) {
                nw4r::g3d::ResNode node = map.mdl->GetResMdl().GetResNode(name);
                EXPECT_EQ(node.IsValid(), own) << name;
                n += node.IsValid() && node.IsVisible() ? 1 : 0;
            }
            return n;
        };
        const int all = own ? int(c.parts.size()) : 0;
        EXPECT_EQ(shown(), all) << "shown in play";
        record(60);
        // A goal in side 0's net from frame 40 on: the replay is the goal's scene.
        for (int i = 40; i < 60; i++) w().ring[i].flags |= RFF_GOAL0;
        Replay_Start(2);
        Replay_Exec();
        Replay_Exec();
        ASSERT_TRUE(RepScene_IsGoalScene());
        EXPECT_EQ(shown(), 0) << "hidden while the goal plays";
        for (int f = 0; f < 400 && Replay_IsReplay(); f++) Replay_Exec();
        EXPECT_FALSE(Replay_IsReplay());
        EXPECT_EQ(shown(), all) << "shown again after the replay";
        map_wk.disp = nullptr;
        pdsp_clr_sub(&map);
        rf.Release();
    }
    cur_mapl = keep_mapl;
}

}  // namespace
