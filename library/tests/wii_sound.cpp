// Sound layer: the effect ring and play ids, music fades and pauses, the voice state machine and its
// stream-instance refusal, the streamed animation sound and the quick stop before a reset.
#include <gtest/gtest.h>

#include "library/tests/snd_testing.h"

using namespace nw4r::snd;
using sndtest::id;
using sndtest::ops;
using sndtest::retraces;

namespace {

class SoundLayer : public testing::Test {
protected:
    void SetUp() override {
        sndtest::startSound();
        sndtest::quiet();
    }
};

TEST_F(SoundLayer, EffectRingPlayIdsAndLevels) {
    std::vector<int> ids;
    for (int i = 0; i < 32; i++) ids.push_back(klvSePlay(id("SE_0000") + i, 128, 128));
    for (int i = 0; i < 32; i++) EXPECT_EQ(ids[i], ids[0] + i);
    EXPECT_EQ(klvSePlay(id("SE_0040"), 128, 128), -1);  // 32 held: no handle
    EXPECT_TRUE(klvSndIsSePlay(ids[5]));

    // A stop detaches at once; the next play takes that handle.
    klvSeStop(0, ids[5], 0);
    EXPECT_FALSE(klvSndIsSePlay(ids[5]));
    auto stops = ops(SNDLOG_STOP);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].frames, 15);  // 0 frames means 15
    EXPECT_EQ(stops[0].id, u32(ids[5]));
    sndtest::quiet();

    // Play ids skip 0 when the counter wraps.
    g_Snd.se_playid = -1;
    EXPECT_EQ(klvSePlay(id("SE_0001"), 128, 128), -1);  // the id -1 itself is handed out
    EXPECT_EQ(klvSePlay(id("SE_0001"), 128, 128), 1);

    // Levels: volume from the louder side, pan from the difference (sides above 128 count as 128).
    SndHostClearLog();
    klvwk.volume[KLV_VOL_SE] = 500;
    int p = klvSePlay(id("SE_0002"), 64, 200);
    auto vol = ops(SNDLOG_VOLUME);
    auto pan = ops(SNDLOG_PAN);
    ASSERT_EQ(vol.size(), 1u);
    ASSERT_EQ(pan.size(), 1u);
    EXPECT_FLOAT_EQ(vol[0].value, 200.0f / 128.0f * 0.5f);
    EXPECT_FLOAT_EQ(pan[0].value, 0.5f);
    klvSndSeSetVolume(p, 500);
    EXPECT_FLOAT_EQ(ops(SNDLOG_VOLUME).back().value, 0.25f);
    // A play id that was never handed out matches nothing.
    size_t n = SndHostLog().size();
    klvSeStop(0, 99999, 5);
    klvSePause(0, 99999, true, 0);
    EXPECT_EQ(SndHostLog().size(), n);
}

TEST_F(SoundLayer, MusicFadeOutStopsOverItsFramesAndTheChannelEmpties) {
    klvwk.volume[KLV_VOL_BGM] = 500;
    klvBgmLoad(0, id("BGM_01"), 500, 1);
    EXPECT_FLOAT_EQ(ops(SNDLOG_VOLUME).back().value, 0.25f);
    EXPECT_FALSE(klvBgmPlayChk(0));  // a stream: prepared by the next update
    wiiSndUpdate();
    ASSERT_TRUE(klvBgmPlayChk(0));

    klvBgmFadeOut(0, 32 * 60, 0);
    auto stops = ops(SNDLOG_STOP);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].frames, 60);
    EXPECT_EQ(klvBgmFadeChk(0), 0);  // no volume fade runs
    retraces(59);
    wiiSndUpdate();
    EXPECT_TRUE(klvBgmPlayChk(0));
    retraces(1);
    wiiSndUpdate();
    EXPECT_FALSE(klvBgmPlayChk(0));

    // A volume fade to a target, followed by the update until it ends.
    klvBgmLoad(1, id("BGM_02"), 1000, 1);
    wiiSndUpdate();
    klvBgmFadeOut(1, 32 * 10, 500);
    EXPECT_EQ(ops(SNDLOG_VOLUME).back().frames, 10);
    retraces(4);
    wiiSndUpdate();
    EXPECT_EQ(klvBgmFadeChk(1), 6);
    retraces(6);
    wiiSndUpdate();
    EXPECT_EQ(klvBgmFadeChk(1), 0);
    EXPECT_EQ(g_Snd.bgm[1].fade, 0);

    // Pause only acts on a prepared channel; toggle flips it.
    klvBgmPause(1, -1);
    EXPECT_TRUE(g_Snd.bgm[1].handle.IsPause());
    klvBgmPause(1, 0);
    EXPECT_FALSE(g_Snd.bgm[1].handle.IsPause());

    // While a reset request is latched a stop is immediate.
    wiiwk.reset_last = 0x2;
    klvBgmStop(1);
    EXPECT_EQ(ops(SNDLOG_STOP).back().frames, 0);
}

TEST_F(SoundLayer, VoicesPrepareStartAndEndThroughTheUpdate) {
    const int v = id("VCE_001");
    EXPECT_EQ(klvVcePlay(v, 2, 1000), 1);  // not loaded: prepares and plays when ready
    EXPECT_EQ(klvVcePlayChk(2), 1);
    EXPECT_EQ(klvVceLoadEndChk(2), 0);
    EXPECT_TRUE(ops(SNDLOG_START).empty());
    wiiSndUpdate();  // the stream's first data arrives with this update; the voice sees it on the next
    EXPECT_EQ(g_Snd.vce_preparing, 1u << 2);
    wiiSndUpdate();
    EXPECT_EQ(g_Snd.vce_preparing, 0u);
    EXPECT_EQ(klvVcePlayChk(2), 2);
    EXPECT_EQ(ops(SNDLOG_START).size(), 1u);
    retraces(60);  // the voice ends
    wiiSndUpdate();
    EXPECT_EQ(klvVcePlayChk(2), 0);
    EXPECT_EQ(klvVceLoadEndChk(2), -1);

    // Mode 0 prepares; the preparing mask shows it until the update sees it ready.
    EXPECT_EQ(klvVceLoad(u32(v), 4, 0), 0);
    EXPECT_EQ(klvVceLoadEndChk(4), 0);
    wiiSndUpdate();
    EXPECT_EQ(klvVceLoadEndChk(4), 0);
    wiiSndUpdate();
    EXPECT_EQ(klvVceLoadEndChk(4), 1);
    EXPECT_EQ(klvVcePlayChk(4), 0);  // ready, not playing
    EXPECT_EQ(klvVcePlay(v, 4, 500), 1);
    EXPECT_EQ(klvVcePlayChk(4), 2);
    klvVceSetPan(4, -0.5f);
    EXPECT_FLOAT_EQ(ops(SNDLOG_PAN).back().value, -0.5f);
    klvVceStop(4);
    EXPECT_EQ(ops(SNDLOG_STOP).back().frames, 15);
    EXPECT_EQ(klvVcePlayChk(4), 0);
}

TEST_F(SoundLayer, VoicesAreRefusedAtTwoFreeStreamInstances) {
    SoundArchivePlayer& p0 = *wiiSndGetPlayer(0);
    SoundHandle held[4];
    for (SoundHandle& h : held) ASSERT_EQ(p0.StartSound(&h, u32(id("VCE_010"))), SoundStartable::START_SUCCESS);
    EXPECT_EQ(klvVceLoad(u32(id("VCE_002")), 0, 0), 0);
    EXPECT_EQ(klvVceLoad(u32(id("VCE_003")), 1, 0), 0);
    EXPECT_EQ(p0.GetFreeStrmSoundCount(), 2);
    EXPECT_EQ(klvVceLoad(u32(id("VCE_004")), 2, 0), -1);
    EXPECT_EQ(klvVcePlay(id("VCE_004"), 2, 1000), 0);
    EXPECT_EQ(klvVceLoadEndChk(2), -1);
    for (SoundHandle& h : held) h.Stop(0);
}

TEST_F(SoundLayer, StreamedAnimationSoundAndClubRoomPlayers) {
    klvSndAnmLoad("NO_SUCH_LABEL");
    EXPECT_EQ(klvSndAnmLoadWait(), 0);
    klvSndAnmLoad("ANM_STRM_00");
    EXPECT_EQ(klvSndAnmLoadWait(), 1);
    EXPECT_EQ(ops(SNDLOG_PREPARE).back().player, 1);  // the animation player
    wiiSndUpdate();
    wiiSndUpdate();
    EXPECT_EQ(klvSndAnmLoadWait(), 2);
    klvSndAnmPlay();
    EXPECT_EQ(ops(SNDLOG_START).size(), 1u);
    klvSndAnmStop();
    EXPECT_EQ(ops(SNDLOG_STOP).back().frames, 5);
    EXPECT_EQ(klvSndAnmLoadWait(), 0);

    // The club room lends players 1 and 2 away: music and the animation sound use player 0.
    wiiSndArchiveShutdown(1);
    wiiSndArchiveShutdown(2);
    EXPECT_FALSE(wiiSndIsPlayerSetup(1));
    klvBgmLoad(0, id("BGM_03"), 1000, 1);
    EXPECT_EQ(ops(SNDLOG_START).back().player, 0);
    klvSndAnmLoad("ANM_STRM_00");
    EXPECT_EQ(ops(SNDLOG_PREPARE).back().player, 0);
    EXPECT_EQ(wiiSndArchiveSetup(1), 0);
    EXPECT_EQ(wiiSndArchiveSetup(1), 1);  // already set up
    EXPECT_EQ(wiiSndArchiveSetup(2), 0);
    klvBgmLoad(0, id("BGM_03"), 1000, 1);
    EXPECT_EQ(ops(SNDLOG_START).back().player, 2);
}

TEST_F(SoundLayer, HeapLevelsAndTheQuickStopBeforeAReset) {
    const int lev = wiiSndSaveState();
    EXPECT_EQ(wiiSndGetSaveStateLev(), lev);
    wiiSndLoadGroup("GRP_02");
    wiiSndLoadState(lev);
    EXPECT_EQ(wiiSndGetSaveStateLev(), lev);
    EXPECT_EQ(wiiSndGetNameToID("NOT_A_SOUND"), -1);

    klvBgmLoad(0, id("BGM_01"), 1000, 1);
    klvVcePlay(id("VCE_005"), 5, 1000);
    wiiSndUpdate();
    wiiSndFinish1();
    EXPECT_FALSE(g_Snd.bgm[0].handle.IsAttachedSound());
    EXPECT_EQ(g_Snd.bgm[0].fade_factor, 0.0f);
    EXPECT_EQ(klvVcePlayChk(5), 0);
    wiiSndFinish2();
    EXPECT_EQ(SndHostActiveSounds(), 0);
    SoundSystem::InitSoundSystem(2, 1);  // back to work for the next tests
}

}  // namespace
