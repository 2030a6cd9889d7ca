// A goal replay whose ring holds a special move: the move's scene plays whole at the normal speed
// with the stadium shrunk, then the replay goes on at its own speed from the frame after the move
// and gives the present back at its end.
#include <gtest/gtest.h>

#include <cstring>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/pchr_map.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/tests/snd_testing.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "match/replay_scene.h"
#include "match/tests/presentation.h"
#include "match/tests/waza_files.h"
#include "match/tests/waza_moves.h"
#include "match/tests/waza_regist_testing.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

// Records a short stretch of play with one shoot move in it, replays it, and watches the move's
// scene take over and hand back. SetUp builds that move's table rows by hand and points the
// application's globals at the fixture's own display, ball and name buffers, so TearDown has to
// take those pointers out again. record fills the ring through Replay_Exec, and frame later drives
// the same function together with the scene graph and the fade. The test itself hands over the
// scene's files through loaded, once the replay has asked for the scene.
constexpr int kMoves = 40;
constexpr int SHOT = 11;
constexpr u32 APPF_LOADED = 0x4, APPF_SCENE = 0x8, APPF_CLOSE = 0x10;
constexpr int MOVE_AT = 20;  // the recorded frame that carries the move

class ReplayWaza : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        wrtest::reset();
        sndtest::startSound();
        sndtest::quiet();
        if (klvGetScnRoot() == nullptr) ASSERT_EQ(klvCreateScene(64, 128, 8, 8), 1);
        wztest::install_tables(kinds, defs2, scene, kMoves);
        // Name entries are 32-bit big-endian addresses four bytes apart, so the two entries
        // counted in waza_sec_num sit at bytes 0 and 4. The text has to stay in strings for as
        // long as the section is installed.
        put_be32(&names[0], klvAddr(str("")));
        put_be32(&names[4], klvAddr(str("WAZA_cam")));
        app_wk.waza_sec[0] = names.data();
        app_wk.waza_sec_num[0] = 2;
        param(22, 2000);
        param(108, 2);
        param(109, s32(0xFF112233u));
        param(110, s32(0xFF000000u));
        param(111, s32(0xFFAA0000u));
        // A shoot move whose scene has no slots of its own: its camera flight is the scene.
        put_be32(&kinds[100 * size_t(SHOT)], 0);
        // Rows of kinds are 100 bytes, so move 11 starts at byte 1100 and its own number goes to
        // byte 1120.
        put_be32(&kinds[100 * size_t(SHOT) + 20], u32(SHOT));
        u8* k = &scene[WAZ_KIND_SIZE * size_t(SHOT)];
        put_be32(k + 8, 1);
        for (int i = 0; i < 8; i++) put_be32(k + 16 + 4 * i, u32(-1));
        for (int i = 0; i < 4; i++) put_be32(k + 148 + 4 * i, u32(-1));
        put_be32(k + 280, 1000);
        cur_maph = 3;
        app_wk.fade_mode = 0;
        klvwk.frame_step = 64;
        map_disp.scale[0] = map_disp.scale[1] = map_disp.scale[2] = 1.0f;
        map_wk.disp = &map_disp;
        for (int g = 0; g < 4; g++) {
            pl(g)->pchr = s16(1 + g);
            disp[g] = _PDISP{};
            anm[g] = _PANM{};
            anm[g].no = s16(10 + g);
            anm[g].old_no = anm[g].mix_no = -1;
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
        // Either sign of a live scene is enough to release it, as a test that stopped early may
        // leave a start id without a group. This comes before the name section and the tables go,
        // while the data the scene was set up from is still installed.
        if (g_pWaza->start_id != 0 || g_pWaza->group != nullptr) WAZRelease();
        WAZA::task.Clear();
        klvwk.speed = 128;
        klvwk.post_eff_hook = nullptr;
        CrossFade_FreeWork();
        Replay_Cleanup();
        // These globals point into the fixture object, which is destroyed after the test, so none
        // of them may keep its address.
        bctrl.body = nullptr;
        map_wk.disp = nullptr;
        for (int g = 0; g < 4; g++) pl(g)->disp = nullptr, pl(g)->pchr = 0;
        app_wk.waza_sec[0] = nullptr;
        app_wk.waza_sec_num[0] = 0;
        wztest::uninstall_tables();
        sndtest::quiet();
        app_wk.flag = 0;
        prtest::PresentationTest::TearDown();
    }
    // Places s behind the strings already stored and moves str_at past its terminator, so earlier
    // pointers stay valid. All strings of one test together must fit in the 4096 bytes.
    const char* str(const char* s) {
        char* p = reinterpret_cast<char*>(strings.data()) + str_at;
        std::strcpy(p, s);
        str_at += std::strlen(s) + 1;
        return p;
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    // Sixty frames of play; at frame MOVE_AT player 100 of side 0 starts the move, whose scene
    // ends four frames later (nothing is recorded while it runs).
    void record() {
        Replay_SamplingStart();
        for (int i = 0; i < 60; i++) {
            for (int g = 0; g < 4; g++) {
                // Frames get values that tell them apart: frame 20 puts player 3 at 23, the ball
                // at 10 and the camera at 20.
                disp[g].pos[0] = f32(i + g);
                disp[g].ang = 0.01f * f32(i);
            }
            ball.pos.x = f32(i) * 0.5f;
            klvwk.cam_eye[0] = f32(i);
            if (i == MOVE_AT) {
                int ids[4] = {100, 0, 0, 0};
                Replay_SetWaza(SHOT, ids, 0, 0, false);
            }
            // The test plays the scene's end by hand: both flags are up for the Replay_Exec call
            // of frame 24 and down again from frame 25. Sixty calls therefore leave 57 recorded
            // frames.
            if (i == MOVE_AT + 4) app_wk.flag |= APPF_SCENE | APPF_CLOSE;
            if (i == MOVE_AT + 5) app_wk.flag &= ~(APPF_SCENE | APPF_CLOSE);
            Replay_Exec();
        }
        Replay_SamplingEnd();
    }
    // The registered scene's files as the loader leaves them: 60 frames, the track ends it at 40.
    void loaded() {
        // The bytes are kept in members because g_pWaza holds raw pointers into them while the
        // scene plays.
        file_scene = wztest::scene_glb(60);
        file_track = wztest::track(60, {{40, 2000}});
        WAZA_WORK& z = *g_pWaza;
        z.file[WAZA_FILE_SCENE] = file_scene.data();
        z.file_size[WAZA_FILE_SCENE] = u32(file_scene.size());
        z.file[WAZA_FILE_SND] = file_track.data();
        z.file_size[WAZA_FILE_SND] = u32(file_track.size());
        z.regist_id = SHOT;
        z.loaded = 1;
        app_wk.flag |= APPF_LOADED;
    }
    // One frame as the application runs it during a replay.
    void frame() {
        Replay_Exec();
        if (klvGetScnRoot() != nullptr) klvGetScnRoot()->UpdateFrame();
        appFadeExec();
    }

    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    wztest::LowBytes scene{WAZ_KIND_SIZE * size_t(kMoves)};
    wztest::LowBytes strings{4096};
    std::vector<u8> names = std::vector<u8>(4 * 8, 0);
    std::vector<u8> file_scene, file_track;
    size_t str_at = 0;
    _PDISP map_disp{};
    _PDISP disp[4];
    _PANM anm[4];
    colli::_RigidBody ball{};
};

TEST_F(ReplayWaza, TheMovesScenePlaysWholeAtNormalSpeedThenTheReplayGoesOn) {
    record();
    ASSERT_EQ(w().count, 57) << "nothing recorded while the move's scene ran";
    ASSERT_EQ(w().ring[MOVE_AT].wazaId, SHOT);
    ASSERT_EQ(w().ring[MOVE_AT + 1].wazaId, -1);
    // The present differs from every recorded frame.
    for (int g = 0; g < 4; g++) {
        // None of these values occurs in the recording: positions there end at 59 + 3 = 62, angles
        // at 0.59 and the camera at 59. The ball's x of 9 does occur, at frame 18, but with y and
        // z at zero instead of 8 and 7.
        disp[g].pos[0] = 100.0f + f32(g);
        disp[g].ang = 1.25f;
        std::memcpy(pl(g)->pos, disp[g].pos, sizeof disp[g].pos);
        pl(g)->dir = disp[g].ang;
    }
    ball.pos = {9.0f, 8.0f, 7.0f};
    klvwk.cam_eye[0] = 500.0f;
    // The copies have to be taken before Replay_Start, since the replay puts recorded frames into
    // these same objects.
    const _PDISP before[4] = {disp[0], disp[1], disp[2], disp[3]};
    const colli::_RigidBody before_ball = ball;

    Replay_Start(2);
    int started = -1, ended = -1, frames = 0;
    bool shrunk = false, normal_speed = true, held = true;
    f32 last_track_frame = 0.0f;
    // The limit of 600 turns a replay that never ends into a failed expectation below instead of a
    // hang.
    for (; frames < 600 && Replay_IsReplay(); frames++) {
        frame();
        const bool in_scene = (w().flags & RF_WAZA_SCENE) != 0;
        // Entered once, on the first frame that shows the scene flag. The files are handed over
        // after the checks, so the scene is first seen requested with nothing loaded.
        if (in_scene && started < 0) {
            started = frames;
            EXPECT_EQ(w().curIndex, MOVE_AT);
            EXPECT_EQ(g_pWaza->start_id, SHOT) << "the recorded move's scene";
            EXPECT_NE(app_wk.flag & APPF_SCENE, 0u);
            loaded();
        }
        if (in_scene) {
            // Speed and index have to hold on every scene frame, so a single lapse leaves their
            // flags false for good. The shrunken size needs to be seen on one frame only.
            normal_speed = normal_speed && klvwk.speed == 128;
            held = held && w().curIndex == MOVE_AT;
            shrunk = shrunk || map_disp.scale[0] == 0.86958f;
            // Read only while the group exists, so the value kept is the last one seen during the
            // scene; it is compared below with 40, the frame of the track's end event.
            if (g_pWaza->group != nullptr) last_track_frame = g_pWaza->snd_frame;
        }
        if (started >= 0 && ended < 0 && !in_scene) {
            ended = frames;
            EXPECT_EQ(map_disp.scale[0], 1.0f) << "the stadium back to size";
            EXPECT_EQ(klvwk.speed, 102) << "the replay's own speed again";
        }
        // Checked once, three frames after the scene, which leaves the replay time to step past
        // frame 20.
        if (ended >= 0 && frames == ended + 3) EXPECT_GT(w().curIndex, MOVE_AT) << "the replay goes on after the move";
    }
    ASSERT_GE(started, 0) << "the move's scene never started";
    ASSERT_GT(ended, started) << "the move's scene never ended";
    EXPECT_TRUE(normal_speed) << "the scene runs at the normal speed";
    EXPECT_TRUE(held) << "the replay waits on the move's frame while its scene runs";
    EXPECT_TRUE(shrunk) << "a shoot move's scene shrinks the stadium";
    EXPECT_GE(last_track_frame, 40.0f) << "the scene played to its end event";
    EXPECT_FALSE(Replay_IsReplay()) << "the replay ends by itself after the move";
    EXPECT_EQ(klvwk.speed, 128);
    for (int g = 0; g < 4; g++) {
        // memcmp leaves no room for rounding: the positions must come back bit for bit as they
        // were before the replay.
        EXPECT_EQ(std::memcmp(disp[g].pos, before[g].pos, sizeof disp[g].pos), 0) << g;
        EXPECT_EQ(disp[g].ang, before[g].ang) << g;
    }
    EXPECT_EQ(std::memcmp(&ball.pos, &before_ball.pos, sizeof ball.pos), 0);
    EXPECT_FLOAT_EQ(klvwk.cam_eye[0], 500.0f);
}

}  // namespace
