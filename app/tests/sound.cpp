// Sound choice against the sound layer's log: the match and special-move music hand-over, the menu
// rule, music off, effect groups on their loader thread, positional effects and pans.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sound.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/tests/snd_testing.h"
#include "match/MatchSetting.h"
#include "match/Result.h"
#include "platform/addr.h"
#include "platform/endian.h"

using namespace nw4r::snd;
using sndtest::ops;

namespace {

// Sound tables as the boot loader leaves them: parameter words and label tables of addresses.
struct Tables {
    u8* param = nullptr;
    u8* bgm = nullptr;
    u8* grp = nullptr;
    u8* se = nullptr;
    void build() {
        param = static_cast<u8*>(klvMemGet(4 * 150, 32, 1));
        for (int w = 0; w < 150; w++) put_be32(param + 4 * w, u32(w == 1 || w == 4 || w == 7 ? 1000 : 1 + w % 15));
        put_be32(param + 4 * 27, 0);
        bgm = labels("BGM_%02d", 16);
        grp = labels("GRP_%02d", 15);
        se = labels("SE_%04d", 280);
        app_wk.snd_tbl[0] = param, app_wk.snd_tbl_num[0] = 150;
        app_wk.snd_tbl[1] = bgm, app_wk.snd_tbl_num[1] = 16;
        app_wk.snd_tbl[3] = se, app_wk.snd_tbl_num[3] = 280;
        app_wk.snd_tbl[4] = grp, app_wk.snd_tbl_num[4] = 15;
    }
    static u8* labels(const char* fmt, int n) {
        u8* t = static_cast<u8*>(klvMemGet(4 * n, 32, 1));
        for (int i = 0; i < n; i++) {
            char* s = static_cast<char*>(klvMemGet(16, 4, 1));
            std::snprintf(s, 16, fmt, i);
            put_be32(t + 4 * i, klvAddr(s));
        }
        return t;
    }
};

class SoundChoice : public testing::Test {
protected:
    void SetUp() override {
        sndtest::startSound();
        static Tables t;
        if (!t.param) {
            t.build();
            app_wk.snd_res_level = wiiSndSaveState();  // after the resident group, as at boot
        }
        sndtest::quiet();
        g_BgmStatus[0] = g_BgmStatus[1] = 0;
        app_wk.bgm_variant = 0;
        match_setting = MATCH_SETTING{};
        klvwk.frame_count = 0;
    }
    static u32 bgmId(int word) {
        char l[16];
        std::snprintf(l, sizeof l, "BGM_%02d", SNDGetParam(word));
        return u32(wiiSndGetNameToID(l));
    }
    // The log as (op, archive id, frames) in order, starts, stops and prepares only.
    static std::vector<std::string> script() {
        std::vector<std::string> out;
        for (const SndLogEntry& e : SndHostLog())
            if (e.op == SNDLOG_START || e.op == SNDLOG_STOP)
                out.push_back(std::string(1, e.op) + " " + std::to_string(e.soundId) + " " + std::to_string(e.frames));
        return out;
    }
    static std::string st(char op, u32 id, int frames) { return std::string(1, op) + " " + std::to_string(id) + " " + std::to_string(frames); }
};

TEST_F(SoundChoice, SpecialMoveMusicHandsOverAndBack) {
    app_wk.bgm_variant = 2;
    SNDBgmPlayField(false);
    wiiSndUpdate();
    SNDBgmPlayField(false);  // already playing: not restarted
    SNDBgmPlayHerotime(false);
    wiiSndUpdate();
    SNDBgmPlayField(false);
    const u32 field = bgmId(23 + 2), hero = bgmId(41);
    // The field tune was still fading on channel 0: loading the channel stops it there again.
    EXPECT_EQ(script(), (std::vector<std::string>{st('S', field, 0), st('T', field, 15), st('S', hero, 0),
                                                  st('T', hero, 15), st('T', field, 15), st('S', field, 0)}));
    EXPECT_EQ(g_BgmStatus[0], SNDGetParam(25));
    EXPECT_EQ(g_BgmStatus[1], 0);
    SndHostClearLog();
    SNDBgmPlayField(true);  // forced: restarted
    EXPECT_EQ(ops(SNDLOG_START).size(), 1u);
}

TEST_F(SoundChoice, MusicOffTurnsEveryPlayIntoAStop) {
    SNDBgmPlayTitle();
    wiiSndUpdate();
    klvwk.volume[KLV_VOL_BGM] = 0;
    SndHostClearLog();
    SNDBgmPlayMainMenu();
    SNDBgmPlayGameSetting();
    SNDBgmPlay(3, 1);
    EXPECT_TRUE(ops(SNDLOG_START).empty());
    ASSERT_EQ(ops(SNDLOG_STOP).size(), 1u);  // channel 0 held the title tune; the rest were empty
    EXPECT_EQ(ops(SNDLOG_STOP)[0].soundId, bgmId(10));
}

TEST_F(SoundChoice, MenuRuleKeepsAPlayingTuneAndRestartsAnEndedOne) {
    SNDBgmPlaySavedata();
    wiiSndUpdate();
    SNDBgmPlaySavedata();
    EXPECT_EQ(ops(SNDLOG_START).size(), 1u);
    SNDBgmStop(0);
    SNDBgmPlaySavedata();
    EXPECT_EQ(ops(SNDLOG_START).size(), 2u);

    sndtest::quiet();
    g_BgmStatus[0] = g_BgmStatus[1] = 0;
    SNDBgmPlayResult();
    wiiSndUpdate();
    SNDBgmPlayResult();
    EXPECT_EQ(ops(SNDLOG_START).size(), 1u);
    klvBgmStop(0);  // the tune ended underneath
    SNDBgmPlayResult();
    EXPECT_EQ(ops(SNDLOG_START).size(), 2u);
}

TEST_F(SoundChoice, RallyAndSpecialTeamsChooseTheirTunes) {
    struct Case {
        int mode, team1, variant, word;
    } cases[] = {
        {5, 24, 1, -1},  // rally against team 24, odd variant: the word after bgmTable[24]
        {5, 24, 0, 81},
        {7, 2, 0, 63},
        {5, 0, 3, 23 + 3},  // bgmTable -1: the match list
    };
    for (const Case& c : cases) {
        sndtest::quiet();
        g_BgmStatus[0] = g_BgmStatus[1] = 0;
        match_setting.game_mode = s16(c.mode);
        match_setting.team[1].team_id = u8(c.team1);
        app_wk.bgm_variant = c.variant;
        SNDBgmPlayField(false);
        const int k = c.word < 0 ? SNDGetParam(81) + 1 : SNDGetParam(c.word);
        EXPECT_EQ(g_BgmStatus[0], k) << c.mode << " " << c.team1;
    }
}

TEST_F(SoundChoice, EffectGroupsLoadOnTheirThreadAndANinthIsRefused) {
    // The loader thread's record as SNDInit fills it.
    SEGRP::thLoadSeGrp.entry = SEGRP::cbLoadSeGrp;
    SEGRP::thLoadSeGrp.stack = klvMemGet(0x8000, 64, 0);
    SEGRP::thLoadSeGrp.stack_size = 0x8000;
    SEGRP::thLoadSeGrp.priority = 31;
    SEGRP::taskSeGrp.Create(8);
    SNDLoadSeGrp_Init();
    SNDLoadSEGrpMatch();
    SNDLoadSEGrpMenu();
    for (int g = 0; g < 6; g++) SNDLoadSEGrp(3);
    SNDLoadSEGrp(5);  // a ninth: dropped
    EXPECT_EQ(SEGRP::grp_ent_num, 8);
    int frames = 0;
    while (SNDLoadSeGrp_Exec() != 0 && frames < 100) {
        OSSleepMilliseconds(16);  // the loader thread runs while the main thread waits
        frames++;
    }
    EXPECT_LT(frames, 100);
    EXPECT_TRUE(wiiSndGetPlayer(0)->IsLoadedGroup(2));
    EXPECT_TRUE(wiiSndGetPlayer(0)->IsLoadedGroup(10));
    EXPECT_FALSE(wiiSndGetPlayer(0)->IsLoadedGroup(5));  // the ninth was never queued
    SNDUnloadSEGrp();
    EXPECT_FALSE(wiiSndGetPlayer(0)->IsLoadedGroup(2));
    EXPECT_TRUE(wiiSndGetPlayer(0)->IsLoadedGroup(1));  // the resident group stays
    EXPECT_EQ(app_wk.snd_grp_word, -1);
}

TEST_F(SoundChoice, EffectsPansAndVolumes) {
    klvwk.volume[KLV_VOL_SE] = 0;
    EXPECT_EQ(SNDSePlay(5, 128, 128), -1);
    SNDSeSysOK(0);
    EXPECT_TRUE(ops(SNDLOG_START).empty());
    klvwk.volume[KLV_VOL_SE] = 1000;
    SNDSeSysOK(0);
    ASSERT_EQ(ops(SNDLOG_START).size(), 1u);
    EXPECT_EQ(ops(SNDLOG_START)[0].soundId, u32(wiiSndGetNameToID("SE_0002")));
    EXPECT_EQ(SNDSePlay(9999, 128, 128), -1);  // beyond the table

    EXPECT_FLOAT_EQ(SNDGetPanSide(0), -0.8f);
    EXPECT_FLOAT_EQ(SNDGetPanSide(3), 0.8f);

    struct Case {
        float x, pan;
    } cases[] = {{320, 0}, {221, 0}, {419, 0}, {100, -0.8f}, {540, 0.8f}, {50, -0.8f}, {600, 0.8f}, {160, -0.4f}, {495, 0.5f}};
    for (const Case& c : cases) EXPECT_NEAR(SNDScreenPan(c.x), c.pan, 1e-5f) << c.x;

}

// The match's sound registrations play while the replay only keeps them: at full volume, at a given
// volume, panned by position; the returned handle stops the sound.
TEST_F(SoundChoice, MatchSoundRegistrationsPlay) {
    const int h = Replay_SeRegist(2);
    Replay_SeRegist(3, 64);
    float pos[3] = {0.0f, 0.0f, 0.0f};
    Replay_SeRegistPos(4, pos);
    const auto starts = ops(SNDLOG_START);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].soundId, u32(wiiSndGetNameToID("SE_0002")));
    EXPECT_EQ(starts[1].soundId, u32(wiiSndGetNameToID("SE_0003")));
    EXPECT_EQ(starts[2].soundId, u32(wiiSndGetNameToID("SE_0004")));
    ASSERT_GT(h, 0);
    EXPECT_TRUE(klvSndIsSePlay(h));
    Replay_SeStop(2, h);
    EXPECT_FALSE(klvSndIsSePlay(h));
}

}  // namespace
