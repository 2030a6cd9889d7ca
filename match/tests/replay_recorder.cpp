// The replay recorder: the ring, the ball's rewrite, the sampling conditions and the registrations
// of effects, sounds and voices over a small match.
#include <cstring>
#include <string>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/tests/g3d_testing.h"
#include "match/ballctrl.h"
#include "match/replay.h"
#include "match/tests/presentation.h"
#include "platform/addr.h"
#include "tools/lib/effect_build.h"
#include "wifi/wifi.h"

namespace {

class Recorder : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        // Entries 3071-3073 of a name table of our own: the effects never recorded.
        // Table strings live in the arena, where 32-bit addresses reach them.
        text = static_cast<char*>(klvMemGet(32, 32, 0));
        std::memcpy(text, "\0EFF_Excluded", 14);
        names.assign(3118, be<u32>(klvAddr(text)));
        names[3071] = be<u32>(klvAddr(text + 1));
        app_wk.name_tbl = names.data();
        app_wk.name_num = 3118;
        for (int g = 0; g < 4; g++) pl(g)->pchr = s16(1 + g);
        Replay_InitWork();
        ASSERT_NE(Replay_GetWork(), nullptr);
    }
    void TearDown() override {
        Replay_Cleanup();
        app_wk.name_tbl = nullptr;
        app_wk.name_num = 0;
        klvMemFree(text);
        for (int g = 0; g < 22; g++) pl(g)->pchr = 0;
        prtest::PresentationTest::TearDown();
    }
    ReplayWork& w() { return *Replay_GetWork(); }
    // One frame of play: player 0 stands at x, the ball at bx.
    void frame(f32 x, f32 bx = 0.0f) {
        pl(0)->pos[0] = x;
        ball.pos.x = bx;
        Replay_Exec();
    }
    void with_ball() {
        ball = colli::_RigidBody{};
        bctrl.body = &ball;
    }
    std::vector<be<u32>> names;
    char* text = nullptr;
    colli::_RigidBody ball{};
};

// 241 samples leave 240 frames, slot 0 holding the last; the ball's rewrite goes into the frame just
// written, slot 239 once the write index has wrapped.
TEST_F(Recorder, RingWrapsAndTheBallIsRewrittenInTheLastFrame) {
    with_ball();
    Replay_SamplingStart();
    EXPECT_EQ(w().count, 0);
    for (int i = 0; i < 241; i++) frame(f32(i), f32(i));
    EXPECT_EQ(w().count, 240);
    EXPECT_EQ(w().writeIndex, 1);
    EXPECT_FLOAT_EQ(w().ring[0].chr[0].pos[0], 240.0f) << "slot 0 is overwritten";
    EXPECT_FLOAT_EQ(w().ring[1].chr[0].pos[0], 1.0f);
    EXPECT_EQ(w().ring[0].chrCount, 4);
    EXPECT_EQ(w().ring[0].chr[0].pwork, pl(0));

    ball.pos.x = 77.0f;
    Replay_SamplingBallInfo();
    EXPECT_FLOAT_EQ(w().ring[0].ball.pos[0], 77.0f);
    EXPECT_FLOAT_EQ(w().ring[239].ball.pos[0], 239.0f);

    // Wrapped write index: the previous slot is 239.
    Replay_SamplingEnd();
    Replay_SamplingStart();
    for (int i = 0; i < 240; i++) frame(1.0f, 5.0f);
    EXPECT_EQ(w().writeIndex, 0);
    ball.pos.x = 9.0f;
    Replay_SamplingBallInfo();
    EXPECT_FLOAT_EQ(w().ring[239].ball.pos[0], 9.0f);
    EXPECT_FLOAT_EQ(w().ring[238].ball.pos[0], 5.0f);
    bctrl.body = nullptr;
}

// Nothing is sampled in states 16-18, while the match is paused, while a move's sampling is stopped
// or before sampling starts; after a restart the ring is empty again.
TEST_F(Recorder, NothingIsSampledWhenItMustNotBe) {
    frame(0.0f);
    EXPECT_EQ(w().count, 0) << "not started";
    Replay_SamplingStart();
    struct Case {
        const char* name;
        s32 state;
        u16 pause_b;
        bool waza_stop;
        int added;
    } cases[] = {
        {"in play", MM_STATE_INPLAY, 0, false, 1},
        {"state 16", MM_STATE_WAZAAFTER, 0, false, 0},
        {"state 17", MM_STATE_TACTICS, 0, false, 0},
        {"state 18", MM_STATE_GKWAZA, 0, false, 0},
        {"pause menu", MM_STATE_INPLAY, 0x400, false, 0},
        {"move stopped", MM_STATE_INPLAY, 0, true, 0},
        {"set play", MM_STATE_CORNERKICK, 0, false, 1},
    };
    for (const Case& c : cases) {
        match_mgr.state = c.state;
        klvwk.pause_b = c.pause_b;
        if (c.waza_stop) Replay_WazaSamplingStop();
        const int before = w().count;
        frame(1.0f);
        EXPECT_EQ(w().count - before, c.added) << c.name;
        if (c.waza_stop) Replay_WazaSamplingRestart();
    }
    klvwk.pause_b = 0;
    match_mgr.state = MM_STATE_INPLAY;
    Replay_SamplingStart();
    EXPECT_EQ(w().count, 2) << "a second start while sampling is ignored";
    Replay_SamplingEnd();
    Replay_SamplingStart();
    EXPECT_EQ(w().count, 0);
    EXPECT_EQ(w().ring[0].flags, 0);
}

// Online there is no recorder at all: every call only plays.
TEST_F(Recorder, OnlineHasNoRecorder) {
    Replay_Cleanup();
    match_setting.game_mode = 8;
    app_wk.wifi_flag |= 0x1;
    if (!is_wifi_mode()) GTEST_FAIL() << "the fixture could not make the game online";
    Replay_InitWork();
    EXPECT_EQ(Replay_GetWork(), nullptr);
    Replay_SamplingStart();
    Replay_Exec();
    EXPECT_FALSE(Replay_IsReplay());
    EXPECT_GE(Replay_SeRegist(95), -1);
    app_wk.wifi_flag = 0;
    match_setting.game_mode = 2;
    Replay_InitWork();
}

// A special move: the frame that carries it is the last until the scene reports its end.
TEST_F(Recorder, MoveSceneHoldsTheRing) {
    Replay_SamplingStart();
    frame(0.0f);
    int players[4] = {100, 101, -1, -1};
    Replay_SetWaza(42, players, 1, 3, true);
    frame(1.0f);
    ASSERT_EQ(w().count, 2);
    const ReplayFrame& f = w().ring[1];
    EXPECT_EQ(f.wazaId, 42);
    EXPECT_EQ(f.wazaSide, 1);
    EXPECT_EQ(f.wazaPlayers[1], 101);
    EXPECT_EQ(f.wazaStartArg, 3);
    EXPECT_EQ(f.wazaRegistFlag, 1);
    EXPECT_EQ(w().ring[0].wazaId, -1);
    for (int i = 0; i < 5; i++) frame(2.0f);
    EXPECT_EQ(w().count, 2) << "the scene runs";
    app_wk.flag |= 0x18;
    frame(3.0f);
    EXPECT_EQ(w().count, 3);
    EXPECT_EQ(w().ring[2].wazaId, -1);
    app_wk.flag &= ~0x18u;
    frame(4.0f);
    EXPECT_EQ(w().count, 4);
}

// Sounds, stops and voices go into the frame sampled next and leave their slots; ids and channels
// the replay leaves out are only played; an 11th sound still plays but is not recorded.
TEST_F(Recorder, SoundsAndVoicesAreRecordedOnce) {
    Replay_SamplingStart();
    Replay_SeRegist(95, 90);
    Replay_SeRegist(169);  // never recorded
    Replay_SeStop(96, 1234);
    Replay_VceRegist(101, 0, 8, 1, 0.5f);
    Replay_VceRegist(101, 0, 8, 2, 0.5f);  // channel 2 is not recorded
    frame(0.0f);
    const ReplayFrame& f = w().ring[0];
    ASSERT_EQ(f.seCount, 2);
    EXPECT_EQ(f.se[0].id, 95);
    EXPECT_EQ(f.se[0].kind, 1);
    EXPECT_EQ(f.se[0].volume, 90u);
    EXPECT_EQ(f.se[0].handle, f.se[0].live) << "the recorded handle is the live one";
    EXPECT_EQ(f.se[1].id, 96);
    EXPECT_EQ(f.se[1].kind, 0);
    EXPECT_EQ(f.se[1].handle, 1234u);
    ASSERT_EQ(f.vceCount, 1);
    EXPECT_EQ(f.vce[0].id, 101);
    EXPECT_EQ(f.vce[0].ch, 1);
    EXPECT_EQ(f.vce[0].event, 8);
    frame(0.0f);
    EXPECT_EQ(w().ring[1].seCount, 0) << "a recorded sound is in one frame only";

    const int plays = replay_se_log.num;
    for (int i = 0; i < 11; i++) Replay_SeRegist(100 + i);
    EXPECT_EQ(replay_se_log.num - plays, 11) << "the eleventh sound still plays";
    frame(0.0f);
    EXPECT_EQ(w().ring[2].seCount, 10);
    EXPECT_EQ(w().ring[2].se[9].id, 109);

    match_mgr.state = MM_STATE_TACTICS;
    Replay_SeRegist(95);
    match_mgr.state = MM_STATE_INPLAY;
    frame(0.0f);
    EXPECT_EQ(w().ring[3].seCount, 0) << "state 17 records no sound";
}

// Effects through the effect layer: an excluded name is created but never recorded; a recorded one
// is new in its first frame only and carries its root matrix while alive.
TEST_F(Recorder, ExcludedEffectIsCreatedButNeverRecorded) {
    g3dtest::startScene();
    klvEffReset();
    klvEffInit(nullptr, 8, 8, 8, 64);
    std::vector<u8> e, t;
    std::string err;
    std::string src;
    for (const char* n : {"EFF_Excluded", "EFF_Kept"})
        src += std::string("emitter ") + n + " frames=0 rate=1 life=10 col0=FF0000FF col1=0000FF00 size0=20 size1=40\n";
    ASSERT_TRUE(effbuild::build(src, &e, &t, &err)) << err;
    u8* eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
    u8* tex = static_cast<u8*>(klvMemGet(t.empty() ? 32 : u32(t.size()), 32, 0));
    std::memcpy(eff, e.data(), e.size());
    if (!t.empty()) std::memcpy(tex, t.data(), t.size());
    klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
    klvEffRelocate();

    Replay_SamplingStart();
    const float at[3] = {1.0f, 2.0f, 3.0f};
    const unsigned long x = Replay_EffCreate("EFF_Excluded", 0.0f, at);
    const unsigned long k = Replay_EffCreate("EFF_Kept", 0.5f, at);
    EXPECT_NE(x, 0u) << "the excluded effect is created";
    ASSERT_NE(k, 0u);
    frame(0.0f);
    frame(0.0f);
    for (int i = 0; i < 2; i++) {
        const ReplayFrame& f = w().ring[i];
        ASSERT_EQ(f.effCount, 1) << i;
        EXPECT_STREQ(f.eff[0].name, "EFF_Kept");
        EXPECT_EQ(f.eff[0].handle, u32(k));
        EXPECT_EQ(f.eff[0].is_new, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(f.eff[0].alive, 1);
        EXPECT_FLOAT_EQ(f.eff[0].yaw, 0.5f);
        EXPECT_FLOAT_EQ(f.eff[0].pos[2], 3.0f);
    }
    klvEffDestroy(u32(k));
    for (int i = 0; i < 60 && klvEffIsEnable(u32(k)); i++) klvEffCalc(klvsys.cam_mtx, klvsys.cam_pos, 1.0f, 1000.0f);
    ASSERT_FALSE(klvEffIsEnable(u32(k)));
    frame(0.0f);
    ASSERT_EQ(w().ring[2].effCount, 1);
    EXPECT_EQ(w().ring[2].eff[0].alive, 0) << "a dead effect is noted once and freed";
    frame(0.0f);
    EXPECT_EQ(w().ring[3].effCount, 0);
    klvEffDestroyAll();
    klvEffReset();
}

}  // namespace
