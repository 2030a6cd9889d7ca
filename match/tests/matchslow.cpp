// Slow motion, the goal performance and the event cut-ins.
#include <set>

#include "app/work.h"
#include "library/klv_calc.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "match/action.h"
#include "match/assist_system.h"
#include "match/matchslow.h"
#include "match/tests/presentation.h"
#include "match/waza.h"

namespace {

class Slow : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        klvwk.frames_f = 1.0f;
        match_mgr.slow_timer = -1.0f;
    }
    void nice_shot(int g, bool on) {
        pl(g)->act = 3;
        pl(g)->act_w0 = on ? shoot_work(0, 1, false) : 0u;
        match_info.kick_owner = on ? 1u << g : 0u;
    }
};

TEST_F(Slow, ARequestIsQuarterSpeedForOneFrameInAnyState) {
    for (s32 state : {0, 10, 9}) {
        match_mgr.state = state;
        match_mgr.slow_req = 1;
        slow_ctrl(true);
        EXPECT_EQ(klvwk.speed, 32) << state;
        EXPECT_EQ(match_mgr.slow_on, 1);
        EXPECT_EQ(slow_flag, 1);
        slow_ctrl(true);
        EXPECT_EQ(klvwk.speed, 128) << state;
        EXPECT_EQ(match_mgr.slow_on, 0);
        EXPECT_EQ(slow_flag, 0);
    }
}

// A fine shot runs at half speed while it lasts, with sound 168 once per start.
TEST_F(Slow, AFineShotRunsAtHalfSpeedWithOneSound) {
    const int se0 = replay_se_log.num;
    nice_shot(14, true);
    for (int f = 0; f < 5; f++) {
        slow_ctrl(true);
        EXPECT_EQ(klvwk.speed, 64);
        EXPECT_EQ(match_mgr.slow_player, pl(14));
    }
    EXPECT_EQ(replay_se_log.num, se0 + 1);
    EXPECT_EQ(replay_se_log.se, 168);
    nice_shot(14, false);
    slow_ctrl(true);
    EXPECT_EQ(klvwk.speed, 128);
    EXPECT_EQ(match_mgr.slow_on, 0);
    nice_shot(14, true);
    slow_ctrl(true);
    EXPECT_EQ(replay_se_log.num, se0 + 2);
    // A shot without the fine mark, or not the claimed kick, is no slow motion.
    nice_shot(14, false);
    pl(14)->act_w0 = shoot_work(0, 3, false);
    slow_ctrl(true);
    EXPECT_EQ(match_mgr.slow_on, 0);
    // The mark is the direct-shot kind the shot action wrote, not its aim or direct flag.
    match_info.kick_owner = 1u << 14;
    pl(14)->act_w0 = shoot_work(2, 0, true);
    slow_ctrl(true);
    EXPECT_EQ(match_mgr.slow_on, 0);
    pl(14)->act_w0 = shoot_work(0, 2, false);
    slow_ctrl(true);
    EXPECT_EQ(match_mgr.slow_on, 1);
}

// A sliding hit while a player holds the ball: normal speed, slow_on for the 30-frame tail.
TEST_F(Slow, ASlidingHitKeepsTheFlagForThirtyFramesAtNormalSpeed) {
    match_info.mi_state = MI_STATE_DRIBBLE;
    match_info.off_tm = 0;
    pl(15)->act = 10;
    pl(15)->slow_flag = 1;
    const int se0 = replay_se_log.num;
    int on = 0;
    for (int f = 0; f < 40; f++) {
        slow_ctrl(true);
        if (f == 0) pl(15)->slow_flag = 0;
        EXPECT_EQ(klvwk.speed, 128) << f;
        EXPECT_EQ(match_mgr.slow_on, f < 29 ? 1 : 0) << f;
        on += match_mgr.slow_on;
    }
    EXPECT_EQ(on, 29);  // the hit frame and the frames until the 30 run out
    EXPECT_EQ(replay_se_log.num, se0 + 1);
    // Without a held ball, or by the attacking team, there is no tail; a stoppage ends one.
    match_info.mi_state = MI_STATE_PASS;
    pl(15)->slow_flag = 1;
    slow_ctrl(true);
    EXPECT_EQ(match_mgr.slow_on, 0);
    match_info.mi_state = MI_STATE_DRIBBLE;
    slow_ctrl(true);
    match_mgr.state = MM_STATE_STOPPAGE;
    slow_ctrl(true);
    EXPECT_EQ(match_mgr.slow_on, 0);
    EXPECT_EQ(match_mgr.slow_timer, -1.0f);
}

// ---- Goal performance ----

// What the goal cut-scene was started with: its scene, players and side.
class GoalPfm : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        static u8* pool = [] {
            OSInit();
            // the cut-in probe of the fixture may have set up the heaps already
            const bool heaps = klvsys.mem1_heap != nullptr || klvInitMem() == 1;
            return heaps ? static_cast<u8*>(klvMemGet(kPool, 64, 1)) : nullptr;
        }();
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        GoalDirect_Init();
    }
    void TearDown() override {
        GoalDirect_Term();
        app_wk.flag &= ~APPF_GD_RUN;
        prtest::PresentationTest::TearDown();
    }
    static const GOALDIRECT_WORK& gd() { return *g_pGoalDirect; }
    static constexpr u32 kPool = 0x10000;
    // The scorer g of team g / 11; team 1 conceded.
    void score(int g, bool own = false) {
        match_mgr.goal_player = u8(g);
        match_mgr.own_goal = own ? 1 : 0;
        match_mgr.setplay_team = u8(1 - g / 11);
        match_mgr.assist_num = 0;
    }
    static void random_order() {
        bool seen[11] = {};
        for (int n = 0; n < 11;) {
            const int v = klvRndi(0, 10);
            if (!seen[v]) seen[v] = true, n++;
        }
    }
    std::set<int> shown() const {
        std::set<int> s;
        for (int k = 0; k < 4; k++)
            if (gd().players[k] != 0) s.insert(gd().players[k]);
        return s;
    }
};

TEST_F(GoalPfm, OwnGoalAndKeeperBeatersShowTheirFew) {
    for (u32 seed : {1u, 2u, 3u, 4u}) {
        // An own goal shows the scorer alone, 17 or 18, and he says nothing.
        score(14, true);
        klvRndInit(seed);
        const int r = klvRndi(0, 1);
        klvRndInit(seed);
        const int v0 = replay_vce_log.num;
        goalpfm_start();
        EXPECT_EQ(gd().scene, r == 0 ? 17 : 18);
        EXPECT_EQ(shown(), std::set<int>{114});
        EXPECT_EQ(gd().side, 1);
        EXPECT_EQ(replay_vce_log.num, v0);
        // Motion kind 3 adds the opposing keeper: 15 or 16.
        score(4);
        def(4).motion_kind = 3;
        klvRndInit(seed);
        goalpfm_start();
        klvRndInit(seed);
        EXPECT_EQ(gd().scene, klvRndi(0, 1) == 0 ? 15 : 16) << seed;
        EXPECT_EQ(shown(), (std::set<int>{104, 111}));
        EXPECT_EQ(gd().side, 0);
        def(4).motion_kind = 0;
    }
}

// A goal against a user team: the conceding keeper's view, by his body type; 19 when a shown
// player of the scoring side is of body type 1 or 3.
TEST_F(GoalPfm, AGoalAgainstAUserTeamIsSeenFromItsKeeper) {
    const int chibi[] = {32, 34, 19}, fat[] = {32, 19}, norm[] = {31, 32, 33, 34, 19};
    struct Case {
        int keeper_body, scorer_body;
        const int* list;
        int len;
    } cases[] = {{2, 0, chibi, 3}, {1, 0, fat, 2}, {0, 0, norm, 5}, {2, 3, nullptr, 0}, {0, 1, nullptr, 0}};
    for (const Case& c : cases) {
        for (u32 seed : {3u, 8u}) {
            score(5);
            match_info.user_bit[1] = 1;
            match_info.user_bit[0] = 0;
            def(11).body_type = c.keeper_body;
            def(5).body_type = c.scorer_body;
            klvRndInit(seed);
            const int idx = klvRndi(0, c.len > 0 ? c.len - 1 : 4);
            klvRndInit(seed);
            goalpfm_start();
            EXPECT_EQ(gd().scene, c.list ? c.list[idx] : 19) << c.keeper_body << " " << c.scorer_body;
            EXPECT_EQ(gd().players[0], 111);
            EXPECT_EQ(gd().players[1], 105);
            EXPECT_EQ(gd().side, 1);
            EXPECT_EQ(shown().size(), 4u);
        }
    }
}

// Assists: one gives 1 (heavy) or 12, 3, 4; two give 11 (heavy) or 11, 1; none the scorer's list,
// skipping 30 for motion kind 2. The assistants are shown, the last first.
TEST_F(GoalPfm, AssistsAndTheScorersList) {
    for (u32 seed = 1; seed <= 6; seed++) {
        // One assistant, no heavy player: the draw after the two random team-mates.
        score(3);
        match_mgr.assist_pw[0] = pl(6);
        match_mgr.assist_num = 1;
        klvRndInit(seed);
        random_order();
        random_order();
        const int one[] = {12, 3, 4};
        const int want1 = one[klvRndi(0, 2)];
        klvRndInit(seed);
        goalpfm_start();
        EXPECT_EQ(gd().scene, want1) << seed;
        EXPECT_EQ(gd().players[1], 106);
        EXPECT_EQ(shown().size(), 4u);
        // The same with a heavy assistant: 1.
        score(3);
        match_mgr.assist_pw[0] = pl(6);
        match_mgr.assist_num = 1;
        def(6).body_type = 3;
        goalpfm_start();
        EXPECT_EQ(gd().scene, 1);
        def(6).body_type = 0;
        // Two assistants: the last one shown first.
        score(3);
        match_mgr.assist_pw[0] = pl(6);
        match_mgr.assist_pw[1] = pl(8);
        match_mgr.assist_num = 2;
        klvRndInit(seed);
        random_order();
        const int want2 = klvRndi(0, 1) == 0 ? 11 : 1;
        klvRndInit(seed);
        goalpfm_start();
        EXPECT_EQ(gd().scene, want2) << seed;
        EXPECT_EQ(gd().players[1], 108);
        EXPECT_EQ(gd().players[2], 106);
        EXPECT_EQ(match_mgr.assist_num, 0);
    }
    // No assistant: the scorer's list; entry 30 becomes the next one for motion kind 2.
    u32 seed = 1;
    for (;; seed++) {
        klvRndInit(seed);
        if (klvRndi(0, 10) == 4) break;  // normList's fifth entry, 30
    }
    for (int kind : {0, 2}) {
        score(3);
        def(3).motion_kind = kind;
        klvRndInit(seed);
        goalpfm_start();
        EXPECT_EQ(gd().scene, kind == 2 ? 5 : 30);
    }
    def(3).motion_kind = 0;
}

// With every team-mate a keeper (or of motion kind 3) the picks still find players not yet shown.
TEST_F(GoalPfm, EveryMateAKeeperStillFindsPlayersAndTheScorerCalls) {
    for (int i = 0; i < 11; i++) pl(i)->field_pos = 0;
    for (int i = 0; i < 11; i++) def(i).motion_kind = 3;
    def(3).motion_kind = 0;
    score(3);
    const int v0 = replay_vce_log.num;
    goalpfm_start();
    const std::set<int> s = shown();
    EXPECT_EQ(s.size(), 4u);
    EXPECT_TRUE(s.count(103));
    EXPECT_EQ(replay_vce_log.num, v0 + 1);
    EXPECT_GE(replay_vce_log.type, 17);
    EXPECT_LE(replay_vce_log.type, 19);
    EXPECT_EQ(replay_vce_log.ply_id, 103);
}

// ---- Event cut-ins ----

class Cutin : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        klvwk.frames_f = 2.0f;
        as_voice_log = AS_VOICE_LOG{};
        // every player's face on a page of its own, so that a cut-in's page names its player
        for (int g = 0; g < 22; g++) def(g).serial = kPageOf + g;
    }
    static constexpr int kPageOf = 300;
    // A seed whose first draw of 0..25 is c.
    static u32 seed_for(int c) {
        for (u32 s = 1;; s++) {
            klvRndInit(s);
            if (klvRndi(0, 25) == c) return s;
        }
    }
};

TEST_F(Cutin, NoneBeforeThreeHundredFramesOfOpenPlay) {
    match_info.last_cutin = 99;
    for (int f = 0; f < 150; f++) event_cutin();  // 300.0 frames: not yet
    EXPECT_EQ(match_info.last_cutin, 99);
    match_mgr.state = MM_STATE_THROWIN;
    event_cutin();
    match_info.mi_state = MI_STATE_WAZASHOOT;
    match_mgr.state = MM_STATE_INPLAY;
    event_cutin();
    EXPECT_EQ(match_mgr.cutin_timer, 300.0f);
    match_info.mi_state = MI_STATE_NONE;
    event_cutin();
    EXPECT_NE(match_info.last_cutin, 99);
    EXPECT_EQ(match_mgr.cutin_timer, 0.0f);
}

TEST_F(Cutin, PlayersAndSupporters) {
    struct Case {
        const char* name;
        int drawn, last;
        s16 manager0, coach1;
        int cutin_of;   // global index whose cut-in and voice 28 start, -1 none
        int whisper[3];  // side, position (the team's screen side), picture; side -1 none
        int voice;       // supporter voice base, 0 none
    } cases[] = {
        {"a player", 7, 3, 0, 0, 7, {-1}, 0},
        {"a 25 after a 25 is player 0", 25, 25, 0, 0, 0, {-1}, 0},
        {"the side-0 manager whispers", 24, 0, 195, 0, -1, {0, 0, 1}, 4573},
        {"no side-0 manager", 24, 0, 0, 0, -1, {-1}, 0},
        {"the side-1 coach whispers", 23, 0, 0, 201, -1, {1, 1, 0}, 5772},
        {"no side-1 coach", 23, 0, 195, 0, -1, {-1}, 0},
    };
    for (const Case& c : cases) {
        match_setting.team[0].manager_id = c.manager0;
        match_setting.team[1].coach_id = c.coach1;
        match_info.last_cutin = u8(c.last);
        match_mgr.cutin_timer = 301.0f;
        cutin.stop();
        cutin.start();
        as_voice_log = AS_VOICE_LOG{};
        const int v0 = replay_vce_log.num;
        const u32 seed = seed_for(c.drawn);
        const int r = klvRndi(0, 1);  // the manager's line: the library draw after the cut-in's
        klvRndInit(seed);
        event_cutin();
        EXPECT_EQ(match_mgr.cutin_timer, 0.0f) << c.name;
        if (c.cutin_of < 0 && c.whisper[0] < 0) EXPECT_TRUE(cutin.idle()) << c.name;
        if (c.cutin_of >= 0) {
            // the player's small face in the slot of his team's edge
            const int slot = pl(c.cutin_of)->team == 1 ? 1 : 0;
            EXPECT_TRUE(cutin.showing()) << c.name;
            EXPECT_EQ(cutin.rec(slot).slot, slot) << c.name;
            EXPECT_EQ(cutin.rec(slot).facePage[0], kPageOf + c.cutin_of) << c.name;
            EXPECT_EQ(cutin.rec(slot).side, pl(c.cutin_of)->side);
            EXPECT_EQ(cutin.rec(slot).kind, -1);
            EXPECT_EQ(replay_vce_log.num, v0 + 1);
            EXPECT_EQ(replay_vce_log.type, 28);
        } else {
            EXPECT_EQ(replay_vce_log.num, v0) << c.name;
        }
        if (c.whisper[0] >= 0) {
            // side, position (the screen side), picture (the manager's second)
            const CUTIN::CSetCallback& w = cutin.rec(c.whisper[1]);
            EXPECT_TRUE(cutin.showing()) << c.name;
            EXPECT_EQ(w.slot, c.whisper[1]) << c.name;
            EXPECT_EQ(w.side, c.whisper[0]) << c.name;
            EXPECT_EQ(w.facePage[0], (c.whisper[0] == 0 ? 98 : 116) + c.whisper[2]) << c.name;
            EXPECT_EQ(as_voice_log.voice, c.voice == 4573 ? 4573 + r : c.voice) << c.name;
            EXPECT_EQ(as_voice_log.side, c.whisper[0]);
        } else {
            EXPECT_EQ(as_voice_log.num, 0) << c.name;
        }
    }
}

// The supporters' event lines, with the pair lines that need their partners.
TEST_F(Cutin, SupporterEventVoices) {
    app_wk.wifi_flag |= 0x2;  // online: r is the lock-step counter, 0 here
    match_setting.team[1].coach_id = 282;
    EXPECT_EQ(select_as_event_voice(406, 0, 0), 7532);
    match_setting.team[1].coach_id = 0;
    EXPECT_EQ(select_as_event_voice(406, 0, 0), 7524);
    EXPECT_EQ(select_as_event_voice(407, 0, 0), 7545);
    id(15, 192);
    EXPECT_EQ(select_as_event_voice(407, 0, 0), 7554);
    id(2, 301);
    match_mgr.goal[1] = 1;
    EXPECT_EQ(select_as_event_voice(408, 0, 0), 7574);
    match_mgr.goal[1] = 0;
    EXPECT_EQ(select_as_event_voice(408, 0, 0), 7566);
    EXPECT_EQ(select_as_event_voice(196, 0, 0), 4495);
    EXPECT_EQ(select_as_event_voice(5, 0, 0), 4450);
}

}  // namespace
