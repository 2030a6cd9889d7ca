// Commentary: which lines an event speaks, in which order, and when. Voice channel 3 is a double:
// a line started on it loads for a set number of frames, then plays for a set number, then ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/sound.h"
#include "app/work.h"
#include "library/tests/snd_testing.h"
#include "library/wii_memory.h"
#include "match/broadcast.h"
#include "match/stats.h"
#include "match/tests/presentation.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "wifi/wifi.h"

namespace {

constexpr int kLines = 206;

// Line n of both commentators names the sample sound BRD_nnn (line 0 none).
const u8* line_table() {
    static const u8* t = [] {
        u8* b = static_cast<u8*>(klvMemGet(8 * kLines + 8 * kLines, 32, KLV_MEM2));
        char* names = reinterpret_cast<char*>(b + 8 * kLines);
        for (int n = 0; n < kLines; n++) {
            char* s = names + 8 * n;
            std::snprintf(s, 8, "BRD_%03d", n);
            put_be32(b + 8 * n, n ? klvAddr(s) : 0);
            put_be32(b + 8 * n + 4, n ? klvAddr(s) : 0);
        }
        return b;
    }();
    return t;
}

struct Said {
    int line;
    bool cut;  // a later line started before it ended
};

class Broadcast : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        sndtest::startSound();
        sndtest::quiet();
        app_wk.brd_line_tbl = line_table();
        app_wk.brd_line_num = kLines;
        klvwk.frames_f = 1.0f;
        for (int n = 1; n < kLines; n++) {
            char s[8];
            std::snprintf(s, sizeof s, "BRD_%03d", n);
            ids.push_back(wiiSndGetNameToID(s));
            ASSERT_GT(ids.back(), 0) << s;
        }
        wifi_standin_reset();
        StatsInit();
        BroadcastInit();
        channel(-1, 0);
    }
    void TearDown() override {
        klvVceStop(BROADCAST_VCE_CH);
        app_wk.brd_line_tbl = nullptr;
        app_wk.brd_line_num = 0;
        app_wk.wifi_flag = 0;
        wifi_standin_reset();
        prtest::PresentationTest::TearDown();
    }
    static void channel(s8 state, s8 playing) {
        VCE::METHOD& v = g_Snd.vce[BROADCAST_VCE_CH];
        v.state = state;
        v.playing = playing;
    }
    // One frame: the commentary, then the channel double.
    void frame() {
        VCE::METHOD& v = g_Snd.vce[BROADCAST_VCE_CH];
        v.id = 0xFFFFFFFFu;
        BroadcastCtrl();
        if (v.id != 0xFFFFFFFFu) {
            if (!said.empty() && left > 0) said.back().cut = true;
            int line = 0;
            for (size_t k = 0; k < ids.size(); k++)
                if (u32(ids[k]) == v.id) line = int(k) + 1;
            said.push_back({line, false});
            left = load + play;
        }
        if (left > 0) left--;
        if (left > play) channel(0, 1);
        else if (left > 0) channel(1, 1);
        else channel(-1, 0);
    }
    void frames(int n) {
        for (int k = 0; k < n; k++) frame();
    }
    std::vector<int> lines() const {
        std::vector<int> v;
        for (const Said& s : said) v.push_back(s.line);
        return v;
    }
    // Goals of screen sides 0 and 1 (first half: internal teams as they are).
    static void score(int a, int b) {
        match_mgr.goal[0] = u8(a);
        match_mgr.goal[1] = u8(b);
    }

    int load = 3, play = 20, left = 0;
    std::vector<int> ids;
    std::vector<Said> said;
};

using V = std::vector<int>;

TEST_F(Broadcast, GoalVariantsByScoreScorerAndSetPlaySide) {
    struct Case {
        const char* what;
        u8 own;
        int a, b, t;     // goals of screen sides 0 and 1, the set-play side
        int scorer_has;  // goals of player 0 (team 0) in his team's history
        u32 want;
    } cases[] = {
        {"own goal", 1, 1, 0, 0, 0, 11},
        {"1-0", 0, 1, 0, 1, 1, 5},
        {"0-1", 0, 0, 1, 0, 0, 5},
        {"level", 0, 2, 2, 1, 1, 6},
        {"his third", 0, 3, 1, 1, 3, 8},
        {"his fourth", 0, 4, 2, 1, 4, 12},
        {"three ahead, side 1 restarts", 0, 3, 0, 1, 1, 9},
        {"three behind, side 0 restarts", 0, 0, 3, 0, 0, 9},
        {"three behind, side 1 restarts", 0, 0, 3, 1, 0, 12},
        {"five ahead", 0, 5, 0, 1, 1, 10},
        {"five behind", 0, 0, 5, 0, 0, 10},
        {"2-1", 0, 2, 1, 1, 1, 12},
    };
    for (const Case& c : cases) {
        score(c.a, c.b);
        match_mgr.own_goal = c.own;
        match_mgr.setplay_team = u8(c.t);
        match_mgr.goal_player = 0;
        StatsInit();
        for (int k = 0; k < c.a; k++) stats->team[MM_getUiTm(0)].goal_scorer[k] = s16(k < c.scorer_has ? 100 : 101);
        EXPECT_EQ(select_goal(), c.want) << c.what;
        BroadcastReq(12);
        EXPECT_EQ(broadcast->request, c.want) << c.what;
    }
}

TEST_F(Broadcast, RestartsAfterATacticsRequestAreShort) {
    match_mgr.tactics_req[1] = 1;
    BroadcastReq(23);
    EXPECT_EQ(broadcast->request, 24u);
    frames(200);
    EXPECT_EQ(lines(), V{75});
    EXPECT_EQ(broadcast->step, -1);

    // Without it the team line (or the generic 76) follows.
    match_mgr.tactics_req[1] = 0;
    said.clear();
    BroadcastReq(23);
    frames(200);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].line, 75);
    EXPECT_TRUE(said[1].line == 76 || said[1].line == 0) << said[1].line;
}

// A line that is loading is waited for; a new post cuts the sounding line at its first step and
// starts the event again.
TEST_F(Broadcast, PostingTwiceRestartsAndCutsTheSoundingLine) {
    match_setting.team[0].team_id = 3;
    BroadcastReq(23);
    frames(2);  // the first line loads
    ASSERT_EQ(lines(), V{75});
    BroadcastReq(23);
    frame();  // still loading: nothing new
    EXPECT_EQ(lines(), V{75});
    frames(load + 2);  // now playing
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[0].cut);
    EXPECT_EQ(said[1].line, 75);
    frames(200);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_FALSE(said[1].cut) << "the second line is waited for";
    EXPECT_TRUE(said[2].line == 87 || said[2].line == 76) << said[2].line;
}

TEST_F(Broadcast, FullTimeNamesTheWinnerUnlessHisTeamIsSaved) {
    match_setting.team[0].team_id = 3;
    score(1, 0);
    BroadcastReq(56);
    frames(300);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0].line, 28);
    EXPECT_EQ(said[1].line, 150);
    EXPECT_TRUE(said[2].line == 30 || said[2].line == 29);
    EXPECT_TRUE(said[3].line == 37 || said[3].line == 36);

    said.clear();
    match_setting.team[0].saved_team = 1;
    BroadcastReq(56);
    frames(300);
    ASSERT_EQ(said.size(), 3u) << "the name step is silent";
    EXPECT_EQ(said[0].line, 28);
    EXPECT_TRUE(said[1].line == 30 || said[1].line == 29);

    said.clear();
    score(1, 1);
    BroadcastReq(56);
    frames(300);
    EXPECT_EQ(lines(), (V{28, 31}));
}

// The clock remark comes once per period; silence brings a score remark every 600 frames.
TEST_F(Broadcast, ClockRemarkOncePerPeriodAndSilenceRemarksByScore) {
    match_mgr.count = 90000u << 5;
    frames(100);
    EXPECT_EQ(lines(), V{12});
    said.clear();
    frames(620);
    EXPECT_EQ(lines(), V{133}) << "level: one remark after 600 silent frames";
    frames(600);
    EXPECT_EQ(lines(), (V{133, 133}));

    struct Case {
        int a, b;
        V want;
    } cases[] = {{1, 0, {130, 131, 132, 130}}, {0, 2, {131, 132, 130, 131}}, {4, 1, {134, 134, 134, 134}}};
    for (const Case& c : cases) {
        said.clear();
        score(c.a, c.b);
        frames(4 * 630);
        EXPECT_EQ(lines(), c.want) << c.a << "-" << c.b;
    }

    // No remark while out of play or during a scene; the next period has its own clock remark.
    said.clear();
    match_mgr.state = MM_STATE_THROWIN;
    frames(700);
    match_mgr.state = MM_STATE_INPLAY;
    app_wk.flag |= 0x8;
    frames(700);
    app_wk.flag &= ~0x8u;
    EXPECT_TRUE(said.empty());
    match_mgr.period = 1;
    frame();
    EXPECT_EQ(broadcast->request, 45u);
}

TEST_F(Broadcast, PassTackleAndCatchOnlyInPlay) {
    for (u32 e : {40u, 41u, 42u, 43u}) {
        match_mgr.state = MM_STATE_FREEKICK;
        BroadcastReq(63);
        BroadcastReq(e);
        EXPECT_EQ(broadcast->request, 63u) << e;
        match_mgr.state = MM_STATE_INPLAY;
        BroadcastReq(e);
        EXPECT_EQ(broadcast->request, e);
    }
    // Other events come at any state.
    match_mgr.state = MM_STATE_GOAL;
    BroadcastReq(22);
    EXPECT_EQ(broadcast->request, 22u);
    // Long passes rotate through three lines.
    match_mgr.state = MM_STATE_INPLAY;
    said.clear();
    for (int k = 0; k < 4; k++) {
        BroadcastReq(40);
        frames(40);
    }
    EXPECT_EQ(lines(), (V{52, 53, 55, 52}));
}

// Online the two-way choices follow bit 0 of the lock-step counter, so both consoles agree.
TEST_F(Broadcast, OnlinePairsFollowTheLockStepCounter) {
    app_wk.wifi_flag |= 0x2;
    struct Case {
        u32 event;
        s32 count;
        int want;
    } cases[] = {{18, 0, 48}, {18, 1, 47}, {18, 6, 48}, {19, 3, 49}, {43, 0, 68}, {43, 5, 67}, {57, 2, 21}};
    for (const Case& c : cases) {
        said.clear();
        wifi_standin().sync_counter = c.count;
        BroadcastReq(c.event);
        frames(40);
        EXPECT_EQ(lines(), V{c.want}) << c.event << " at " << c.count;
    }
}

// A commentator column or team id outside the tables plays nothing.
TEST_F(Broadcast, OutsideTheTablesNothingIsSaid) {
    match_setting.broadcast = 2;
    BroadcastReq(63);
    frames(40);
    EXPECT_TRUE(said.empty());
    match_setting.broadcast = 1;
    BroadcastReq(63);
    frames(40);
    EXPECT_EQ(lines(), V{38});

    said.clear();
    match_setting.team[0].team_id = -1;
    match_mgr.setplay_team = 0;
    BroadcastReq(25);
    frames(40);
    EXPECT_TRUE(said.empty());
}

// The commentator's cut-in comes with a goal and stays until the lines have been said.
TEST_F(Broadcast, GoalCutInLeavesOnceTheLinesAreSaid) {
    score(2, 1);
    BroadcastReq(12);
    frame();
    EXPECT_TRUE(cutin.showing());
    EXPECT_EQ(cutin.rec(0).slot, CUTIN::SLOT_BROADCAST_IN);
    GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_FINISH);
    frames(10);
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_CUTIN_FINISH) << "still speaking";
    frames(40);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_CUTIN_FINISH);
}

}  // namespace
