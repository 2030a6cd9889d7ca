// Match voices: the rule rows over small rosters, the channels with pre-emption, the pans and the
// chance draws offline and online.
#include <functional>

#include "app/sound.h"
#include "library/klv_calc.h"
#include "match/matchply.h"
#include "match/matchvoice.h"
#include "match/tests/presentation.h"

namespace {

using prtest::IDLE;
using prtest::LOADING;
using prtest::PLAYING;

class Voice : public prtest::PresentationTest {
protected:
    // select_voice_type for player g: the type and the global index of the speaker.
    std::pair<int, int> say(int g, int situation, int other = -1) {
        int type = 0;
        _PWORK* s = select_voice_type(pl(g), situation, other < 0 ? nullptr : pl(other), &type);
        return {type, s == nullptr ? -1 : int(s->ply_no)};
    }
};

// Rules without a chance, over rosters of team 0 (players 0-10) and team 1 (11-21).
TEST_F(Voice, RulesPickTheTypeAndTheSpeaker) {
    struct Case {
        const char* name;
        std::function<void()> roster;
        int g, situation, other;
        int type, speaker;
    } cases[] = {
        {"29: the last 187 of the team-mates speaks",
         [this] { id(1, 1), id(3, 187), id(5, 41), id(7, 187); }, 1, 29, -1, 29, 7},
        {"29: 41 when no 184 or 187 plays", [this] { id(1, 1), id(5, 41); }, 1, 29, -1, 29, 5},
        {"29: 184 comes first", [this] { id(1, 1), id(2, 184), id(7, 187); }, 1, 29, -1, 29, 2},
        {"29: silent without them", [this] { id(1, 1); }, 1, 29, -1, -1, 1},
        {"29: silent for anyone else", [this] { id(3, 187), id(7, 187); }, 1, 29, -1, -1, 1},
        {"29: id 272 never takes a character-1 rule", [this] { id(1, 272), id(7, 187); }, 1, 29, -1, -1,
         1},
        {"25: character 1 against 140", [this] { id(1, 1), id(12, 140); }, 1, 25, 12, 29, 1},
        {"25: not for 272", [this] { id(1, 272), id(12, 140); }, 1, 25, 12, 25, 1},
        {"1: 23 to 55", [this] { id(2, 23), id(4, 55); }, 2, 1, 4, 29, 2},
        {"1: 23 to anyone else", [this] { id(2, 23); }, 2, 1, 4, 1, 2},
        {"17: 184's character-1 team-mate answers, 272 skipped",
         [this] { id(6, 184), id(2, 272), id(4, 1), id(9, 1); }, 6, 17, -1, 30, 4},
        {"19: 184 without a character-1 team-mate", [this] { id(6, 184); }, 6, 19, -1, 19, 6},
        {"22: 38 calls the move of character 1", [this] { id(3, 38), id(14, 1); }, 3, 22, 14, 29, 3},
        {"28: 31 with all three of his group", [this] { id(2, 31), id(3, 38), id(4, 157), id(5, 120); },
         2, 28, -1, 29, 2},
        {"28: 38 of the same group says 30", [this] { id(2, 31), id(3, 38), id(4, 157), id(5, 120); },
         3, 28, -1, 30, 3},
        {"28: a member missing", [this] { id(2, 31), id(3, 38), id(5, 120); }, 2, 28, -1, 28, 2},
        {"28: id 4 with character 186", [this] { id(2, 4), id(8, 186); }, 2, 28, -1, 29, 2},
        {"28: 259 against 193 and 192", [this] { id(2, 259), id(12, 193), id(13, 192); }, 2, 28, -1,
         29, 2},
        {"28: 259 against 193 alone", [this] { id(2, 259), id(12, 193); }, 2, 28, -1, 28, 2},
        {"28: character 1 under coach 200",
         [this] { id(0, 1), match_setting.team[0].coach_id = 200; }, 0, 28, -1, 31, 0},
        {"28: character 1 under another coach", [this] { id(0, 1); }, 0, 28, -1, 28, 0},
        {"30 and above pass unchanged", [this] { id(1, 1), id(7, 187); }, 1, 33, -1, 33, 1},
        {"no rules for 7", [this] { id(2, 23), id(4, 55); }, 2, 7, 4, 7, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        c.roster();
        EXPECT_EQ(say(c.g, c.situation, c.other), std::make_pair(c.type, c.speaker)) << c.name;
        TearDown();
    }
}

// 272 passes the character-1 rule of the cut-in on to the later rules (here 6's: a character-1
// team-mate), where 1 itself would stop at its own rule and stay silent without coach 200.
TEST_F(Voice, IdTwoSeventyTwoGoesOnToTheNextRules) {
    id(2, 272);
    id(3, 6);
    id(5, 1);
    EXPECT_EQ(say(3, 28), std::make_pair(29, 3));
    EXPECT_EQ(say(2, 28), std::make_pair(28, 2));  // no rule of its own further down
    EXPECT_EQ(say(5, 28), std::make_pair(28, 5));  // character 1, no coach 200: no special line
}

// The alternatives of 301 in the cut-in are tried in order. Online the chance reads the lock-step
// counter (0 here) and the library generator is left alone.
TEST_F(Voice, AlternativesInOrderAndOnlineChancesLeaveTheGenerator) {
    app_wk.wifi_flag |= 0x2;
    struct Case {
        bool mate192, coach200, mate263;
        int type;
    } cases[] = {
        {true, true, true, 29},
        {false, true, true, 37},
        {false, false, true, 36},
        {false, false, false, 28},
    };
    for (const Case& c : cases) {
        id(2, 301);
        id(5, c.mate192 ? 192 : 105);
        id(6, c.mate263 ? 263 : 106);
        match_setting.team[0].coach_id = c.coach200 ? 200 : 0;
        klvRndInit(5);
        EXPECT_EQ(say(2, 28).first, c.type);
        const int next = klvRndi(0, 99999);
        klvRndInit(5);
        EXPECT_EQ(next, klvRndi(0, 99999)) << "the generator moved online";
    }
}

// Offline a chance draws klvRndi(0, 99) once: 50 % for 395 beside 396 when possession is won.
TEST_F(Voice, OfflineChancesDrawTheLibraryGenerator) {
    id(2, 395);
    id(7, 396);
    int hits = 0;
    for (u32 seed = 1; seed <= 40; seed++) {
        klvRndInit(seed);
        const int r = klvRndi(0, 99), after = klvRndi(0, 99999);
        klvRndInit(seed);
        const int type = say(2, 26).first;
        EXPECT_EQ(type, r < 50 ? 29 : 26) << seed;
        EXPECT_EQ(klvRndi(0, 99999), after) << "one draw, seed " << seed;
        hits += type == 29;
    }
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, 40);
}

// Channels: priority lines stop every channel that is not loading and take the last; others take
// the first idle one, else the first playing one; all loading drops the line.
TEST_F(Voice, ChannelsAndPreemption) {
    struct Case {
        int situation;
        prtest::Ch ch[3];
        int want;  // -1: dropped
    } cases[] = {
        {17, {LOADING, PLAYING, IDLE}, 2},
        {18, {IDLE, PLAYING, LOADING}, 1},
        {19, {LOADING, LOADING, LOADING}, -1},
        {28, {PLAYING, PLAYING, PLAYING}, 2},
        {8, {PLAYING, PLAYING, PLAYING}, 0},
        {8, {PLAYING, LOADING, IDLE}, 2},
        {14, {LOADING, PLAYING, IDLE}, 2},
        {14, {LOADING, PLAYING, PLAYING}, 1},
        {10, {LOADING, LOADING, LOADING}, -1},
    };
    for (const Case& c : cases) {
        channels(c.ch[0], c.ch[1], c.ch[2]);
        replay_vce_log = REPLAY_VCE_LOG{};
        MP_playVoice(pl(3), c.situation, nullptr);
        if (c.want < 0) {
            EXPECT_EQ(replay_vce_log.num, 0) << c.situation;
            continue;
        }
        ASSERT_EQ(replay_vce_log.num, 1) << c.situation;
        EXPECT_EQ(replay_vce_log.ch, c.want) << c.situation;
        EXPECT_EQ(replay_vce_log.type, c.situation);
        for (int k = 0; k < 3; k++)
            if (c.ch[k] == LOADING) {
                EXPECT_EQ(klvVcePlayChk(k), 1) << "a loading channel was stopped";
            }
        if (c.situation >= 17 && c.situation <= 19)
            for (int k = 0; k < 3; k++)
                if (c.ch[k] == PLAYING) {
                    EXPECT_EQ(klvVcePlayChk(k), 0) << "a celebration leaves a channel playing";
                }
    }
}

// 22-25 write the channel into voice_pl, other lines -1; a line resets the cut-in timer; the states
// of a stoppage or a period's end are silent.
TEST_F(Voice, MoveCallsStoppagesAndTheCutInTimer) {
    for (int situation : {22, 23, 24, 25, 8}) {
        channels(PLAYING, IDLE, PLAYING);
        match_mgr.waza.voice_pl = 7;
        match_mgr.cutin_timer = 120.0f;
        MP_playVoice(pl(3), situation, nullptr);
        EXPECT_EQ(match_mgr.waza.voice_pl, situation == 8 ? -1 : 2) << situation;
        EXPECT_EQ(match_mgr.waza.voice_as, -1);
        EXPECT_EQ(match_mgr.cutin_timer, 0.0f);
    }
    for (s32 state : {9, 11, 12, 13}) {
        match_mgr.state = state;
        replay_vce_log = REPLAY_VCE_LOG{};
        MP_playVoice(pl(3), 8, nullptr);
        MP_playVoice(pl(3), 17, nullptr);
        EXPECT_EQ(replay_vce_log.num, 0) << state;
    }
}

// Priority lines pan -0.8/+0.8 by the requester's team, others by his position; a team-mate who
// answers is heard at the requester's pan and registered with his own id and side.
TEST_F(Voice, PanIsAlwaysTheRequesters) {
    MP_playVoice(pl(14), 17, nullptr);
    EXPECT_FLOAT_EQ(replay_vce_log.pan, 0.8f);
    MP_playVoice(pl(3), 24, nullptr);
    EXPECT_FLOAT_EQ(replay_vce_log.pan, -0.8f);
    MP_playVoice(pl(14), 8, nullptr);
    EXPECT_FLOAT_EQ(replay_vce_log.pan, SNDGetPan3D(pl(14)->pos));
    id(1, 1);
    id(7, 187);
    pl(7)->pos[0] = 30.0f;
    MP_playVoice(pl(1), 29, nullptr);
    EXPECT_EQ(replay_vce_log.ply_id, 187);
    EXPECT_EQ(replay_vce_log.type, 29);
    EXPECT_FLOAT_EQ(replay_vce_log.pan, SNDGetPan3D(pl(1)->pos));
    id(16, 184);
    id(12, 1);
    MP_playVoice(pl(16), 18, nullptr);
    EXPECT_EQ(replay_vce_log.ply_id, 1);
    EXPECT_EQ(replay_vce_log.side, 1);
    EXPECT_EQ(replay_vce_log.type, 30);
    EXPECT_FLOAT_EQ(replay_vce_log.pan, 0.8f);
}

}  // namespace
