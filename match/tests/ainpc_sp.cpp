// Computer special-move decisions on the small match of the match-information suites (team 0
// attacks +y, goal lines at +-47.25, penalty areas 30.75 deep and 20.16 wide). Percentages of 0
// and 100 make each answer certain, so a table can name the one entry a case must read.
#include "match/ainpc.h"

#include <functional>

#include "match/PlayerDef.h"
#include "match/input.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

constexpr int kMoves = 450;

class SpAi : public MatchInfoTest {
protected:
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> records = std::vector<u8>(140 * kMoves, 0);

    void SetUp() override {
        MatchInfoTest::SetUp();
        match_setting.game_mode = 1;
        app_wk.waza_tbl = kinds.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = records.data();
        app_wk.waza_tbl2_num = kMoves;
        for (auto& w : gBtnWork) w = BTN_WORK{};
        klvwk.frame_count = 7;  // an interval of 1,000,000 frames is not due
        for (int g = 0; g < 22; g++) MI_getPlInfo(pl(g))->velkor = 1000;  // every one in his Velkor state
        ball(0.0f, 0.0f);
    }
    void TearDown() override {
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        for (auto& w : gBtnWork) w = BTN_WORK{};
        MatchInfoTest::TearDown();
    }

    // Every percentage, interval and radius of the decisions at once.
    void all(s32 v) {
        for (int n = 2224; n <= 2442; n++) param(n, v);
        for (int n = 2571; n <= 2602; n++) param(n, v);
    }
    void range(int from, int to, s32 v) {
        for (int n = from; n <= to; n++) param(n, v);
    }
    void ball(f32 x, f32 y) {
        pwk[1].pos[0] = x;
        pwk[1].pos[1] = y;
    }
    void goals(u8 a, u8 b) {
        match_mgr.goal[0] = a;
        match_mgr.goal[1] = b;
    }
    void level(int l) { match_setting.cpu_level = s8(l); }
    void cost(int move, s16 c) { put_be16(&kinds[100 * size_t(move) + 94], u16(c)); }
    void move_kind(int move, s32 k) { put_be32(&kinds[100 * size_t(move)], u32(k)); }
    void performers(int move, s16 n) { put_be16(&records[140 * size_t(move) + 20], u16(n)); }
    // Move tables of global index g: kind 0 shots, 3 keeper moves.
    void shot(int g, int slot, s16 move) { match_info.pl_waza[g][slot] = move; }
    void keeper_move(int g, int slot, s16 move) { match_info.pl_waza[g][5 + slot] = move; }
    PLAYER_DEF& def(int g) { return defs[g / 11][size_t(g % 11)]; }
};

}  // namespace

TEST_F(SpAi, DuelAnswerByScoreAndNeverForAUserTeam) {
    const struct {
        u8 own, opp;
        int entry;
    } cases[] = {{2, 1, 2350}, {1, 1, 2351}, {0, 3, 2352}};
    for (const auto& c : cases) {
        goals(c.own, c.opp);
        range(2350, 2352, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_sp_rtb(0)) << c.entry;
        range(2350, 2352, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_sp_rtb(0)) << c.entry;
    }
    range(2350, 2352, 100);
    give(0, 4);
    EXPECT_FALSE(calc_ai_sp_rtb(0));
    EXPECT_TRUE(calc_ai_sp_rtb(1));
}

TEST_F(SpAi, NegativeLevelNeverBlocksNorMeetsAShotInFlight) {
    all(100);
    // Team 0's player 3 in the band in front of his own box, the shot coming at his goal.
    at(3, 0.0f, -26.0f);
    ball(2.0f, -10.0f);
    match_info.mi_state = MI_STATE_WAZASHOOT;
    for (int l = -3; l <= 2; l++) {
        level(l);
        EXPECT_EQ(calc_ai_sp_shoot_block(pl(3)), l >= 0) << l;
        EXPECT_EQ(calc_ai_sp_defense(pl(3)), l >= 0) << l;
    }
    // A level outside -3..2 reads as level 0.
    level(-7);
    EXPECT_TRUE(calc_ai_sp_shoot_block(pl(3)));
    level(0);
    // Where he must stand and how the ball must come.
    const struct {
        const char* what;
        f32 px, py, bx, by;
        u16 area;
        bool want;
    } cases[] = {
        {"in the band, facing the shot", 0.0f, -26.0f, 2.0f, -10.0f, 0, true},
        {"too far up", 0.0f, -22.0f, 2.0f, -10.0f, 0, false},
        {"inside his box", 0.0f, -31.0f, 2.0f, -10.0f, 0, false},
        {"wider than the box", 21.0f, -26.0f, 22.0f, -10.0f, 0, false},
        {"in the opponents' half", 0.0f, 26.0f, 2.0f, 10.0f, 0, false},
        {"the ball in its marked area in his half", 0.0f, -26.0f, 2.0f, -10.0f, PW_AREA_ATTR30, false},
        {"the marked area in the other half", 0.0f, -26.0f, 2.0f, 10.0f, PW_AREA_ATTR30, true},
        {"the ball beside him, off the shot's line", 0.0f, -26.0f, -20.0f, -26.0f, 0, false},
    };
    for (const auto& c : cases) {
        at(3, c.px, c.py);
        ball(c.bx, c.by);
        pwk[1].area = c.area;
        EXPECT_EQ(calc_ai_sp_defense(pl(3)), c.want) << c.what;
    }
    pwk[1].area = 0;
    // The chance by score: trailing 2440, level 2441, leading 2442.
    at(3, 0.0f, -26.0f);
    ball(2.0f, -10.0f);
    const struct {
        u8 own, opp;
        int entry;
    } scores[] = {{0, 1, 2440}, {0, 0, 2441}, {1, 0, 2442}};
    for (const auto& s : scores) {
        goals(s.own, s.opp);
        range(2440, 2442, 100);
        param(s.entry, 0);
        EXPECT_FALSE(calc_ai_sp_defense(pl(3))) << s.entry;
        range(2440, 2442, 0);
        param(s.entry, 100);
        EXPECT_TRUE(calc_ai_sp_defense(pl(3))) << s.entry;
    }
}

TEST_F(SpAi, UserTeamAnswersFromItsButtonsOnly) {
    all(100);
    param(2224 + 3, 1);
    give(0, 5);  // user 0 plays player 5; player 3 of his team is computer-controlled
    _PWORK* p = pl(3);
    shot(3, 0, 11);
    match_info.union_work[3].union_on = 12;
    match_info.union_work[3].union_waza = 12;
    at(3, 0.0f, -26.0f);
    ball(0.5f, -25.0f);
    def(3).flags = PLYDEF_CORV_SET;
    p->corv_lv = 0;
    p->corv_power = 600.0f;
    _PWORK* hero = nullptr;
    const struct {
        const char* what;
        std::function<bool()> ask;
        int button;  // counted (MI_chkButton), or -1 held now (BTNGetAssign 22)
    } cases[] = {
        {"gather for a shot", [&] { return calc_ai_shoot_collect(p); }, 19},
        {"fire the shot", [&] { return calc_ai_sp_shoot_start(p); }, 19},
        {"block", [&] { return calc_ai_sp_shoot_block(p); }, 22},
        {"chain", [&] { return calc_ai_sp_shoot_chain(p, true); }, -1},
        {"offense", [&] { return calc_ai_sp_offense(p); }, 20},
        {"defense", [&] { return calc_ai_sp_defense(p); }, 21},
        {"duel", [&] { return calc_ai_sp_rtb(0); }, 0},
        {"hero time", [&] { return calc_ai_hero_time(0, &hero); }, 0},
        {"gather fusion power", [&] { return calc_ai_corvalen_collect(p); }, 0},
        {"fuse", [&] { return calc_ai_corvalen_start(p); }, 0},
        {"keeper fuses", [&] { return calc_ai_corvalen_keeper(pl(0)); }, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.ask()) << c.what << " without a button";
        if (c.button == 0) continue;
        if (c.button > 0) {
            match_info.button[0][c.button] = 1;
        } else {
            gBtnWork[0].pressed = 0x4000;  // action 22 of a kind-0 controller
        }
        EXPECT_TRUE(c.ask()) << c.what;
        // The same buttons of a user of the other team mean nothing here.
        match_info.button[0][c.button > 0 ? c.button : 0] = 0;
        gBtnWork[0].pressed = 0;
        give(1, 16);
        match_info.button[1][c.button > 0 ? c.button : 22] = 1;
        gBtnWork[1].pressed = 0x4000;
        EXPECT_FALSE(c.ask()) << c.what << " from the other team's user";
        match_info.button[1][c.button > 0 ? c.button : 22] = 0;
        gBtnWork[1].pressed = 0;
        pl(16)->user = 8;
        MI_setUserBit();
    }
    // Defense only near the ball (squared distance 2349).
    match_info.button[0][21] = 1;
    param(2349, 1);
    EXPECT_FALSE(calc_ai_sp_defense(p));
    // The same player on a computer team answers from the percentages.
    match_info.button[0][21] = 0;
    pl(5)->user = 8;
    MI_setUserBit();
    EXPECT_TRUE(calc_ai_sp_shoot_block(p));
    EXPECT_TRUE(calc_ai_sp_rtb(0));
}

TEST_F(SpAi, PowersReadTheirLevelAndScoreEntries) {
    const struct {
        int level;
        u8 own, opp;
        bool second;
        int spirit, keeper;  // e of each
    } cases[] = {
        {-3, 0, 1, false, 2389, 2365}, {-3, 1, 1, true, 2394, 2367}, {-1, 0, 2, true, 2406, 2373},
        {0, 0, 0, false, 2417, 2379},  {0, 0, 1, true, 2414, 2377},  {2, 3, 0, false, 2433, 2387},
        {2, 0, 1, true, 2430, 2385},   {5, 0, 0, false, 2417, 2379}, {-4, 0, 1, true, 2414, 2377},
    };
    for (const auto& c : cases) {
        level(c.level);
        goals(c.own, c.opp);
        range(2365, 2436, 0);
        param(c.spirit, 1000);
        param(c.spirit + 2, 1002);
        param(c.keeper, 500);
        param(c.keeper + 1, 501);
        bool top = false;
        for (u32 s = 1; s <= 12; s++) {
            klvRndInit(s);
            const int v = calc_ai_avatar_shoot_power(0, c.second);
            EXPECT_TRUE(v >= 1000 && v <= 1002) << "level " << c.level << " seed " << s << ": " << v;
            const int k = calc_ai_sp_gk_power(0);
            EXPECT_TRUE(k == 500 || k == 501) << "level " << c.level << " seed " << s << ": " << k;
            top = top || k == 501;
        }
        EXPECT_TRUE(top) << "the keeper's range includes its upper entry";
    }
}

TEST_F(SpAi, HeroTimeGoesToTheNearestFieldPlayer) {
    param(2227, 1);  // level 0: every frame
    range(2231, 2236, 100);
    _PWORK* hero = nullptr;
    at(4, 3.0f, 3.0f);
    ball(3.0f, 3.5f);
    ASSERT_TRUE(calc_ai_hero_time(0, &hero));
    EXPECT_EQ(hero, pl(4));
    // A tie goes to the first member.
    at(2, 3.0f, 4.0f);
    EXPECT_TRUE(calc_ai_hero_time(0, &hero));
    EXPECT_EQ(hero, pl(2));
    // Never the keeper, nobody from 999 on, never a team with users.
    hero = nullptr;
    at(0, 3.0f, 3.5f);
    EXPECT_FALSE(calc_ai_hero_time(0, &hero));
    for (int i = 0; i < 11; i++) at(i, 40.0f, 40.0f);
    ball(0.0f, 0.0f);
    EXPECT_FALSE(calc_ai_hero_time(0, &hero));
    EXPECT_EQ(hero, nullptr);
    at(4, 3.0f, 3.0f);
    give(0, 4);
    EXPECT_FALSE(calc_ai_hero_time(0, &hero));
    at(15, 0.5f, 0.5f);
    EXPECT_TRUE(calc_ai_hero_time(1, &hero));
    EXPECT_EQ(hero->team, 1);
    EXPECT_FALSE(calc_ai_hero_time(2, &hero));
    pl(4)->user = 8;
    MI_setUserBit();
    // No chance at an interval of 0; the chance entry by attack and score.
    param(2227, 0);
    EXPECT_FALSE(calc_ai_hero_time(0, &hero));
    param(2227, 1);
    const struct {
        u8 off, own, opp;
        int entry;
    } cases[] = {{0, 0, 0, 2231}, {1, 0, 0, 2232}, {0, 1, 0, 2233}, {1, 2, 0, 2234}, {0, 0, 1, 2235}, {1, 0, 1, 2236}};
    for (const auto& c : cases) {
        match_info.off_tm = c.off;
        goals(c.own, c.opp);
        range(2231, 2236, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_hero_time(0, &hero)) << c.entry;
        range(2231, 2236, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_hero_time(0, &hero)) << c.entry;
    }
}

TEST_F(SpAi, ChainReadsItsLevelAndScoreEntry) {
    const struct {
        int level;
        u8 own, opp;
        int entry;
    } cases[] = {{-3, 1, 0, 2311}, {-3, 0, 2, 2313}, {-1, 0, 0, 2318}, {0, 2, 0, 2320},
                 {0, 0, 0, 2321}, {0, 0, 1, 2322}, {2, 0, 1, 2328}, {9, 0, 0, 2321}};
    for (const auto& c : cases) {
        level(c.level);
        goals(c.own, c.opp);
        range(2311, 2328, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_sp_shoot_chain(pl(3), true)) << c.entry;
        EXPECT_FALSE(calc_ai_sp_shoot_chain(pl(3), false)) << c.entry;
        range(2311, 2328, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_sp_shoot_chain(pl(3), true)) << c.entry;
    }
}

TEST_F(SpAi, KeeperWhoCanPayHisMoveTakesNoOtherMove) {
    all(100);
    param(2341, 0);
    at(0, 0.0f, -26.0f);
    ball(0.5f, -25.5f);
    MI_getPlInfo(pl(0))->gp = 50;
    keeper_move(0, 1, 30);  // the first keeper move is in slot 1
    const auto asks = [this] {
        return std::vector<bool>{calc_ai_sp_shoot_block(pl(0)), calc_ai_sp_shoot_chain(pl(0), true),
                                 calc_ai_sp_defense(pl(0))};
    };
    cost(30, 40);
    EXPECT_EQ(asks(), (std::vector<bool>{false, false, false}));
    cost(30, 60);  // he cannot pay it: free for the others
    EXPECT_EQ(asks(), (std::vector<bool>{true, true, true}));
    // Only the first keeper move counts.
    keeper_move(0, 2, 31);
    EXPECT_EQ(asks(), (std::vector<bool>{true, true, true}));
}

TEST_F(SpAi, GatheringForASpecialShot) {
    all(0);
    _PWORK* p = pl(8);
    at(8, 0.0f, 20.0f);
    // Nothing to charge: no shot and no union move.
    range(2264, 2296, 100);
    param(2290, 1);
    EXPECT_FALSE(calc_ai_shoot_collect(p));
    shot(8, 1, 20);
    match_info.union_work[8].union_waza = 21;
    for (const s32 st : {MM_STATE_INPLAY, MM_STATE_WAZAAFTER, MM_STATE_TACTICS}) {
        match_mgr.state = st;
        match_info.ai_union_shoot = 0;
        EXPECT_TRUE(calc_ai_shoot_collect(p)) << st;
        EXPECT_EQ(match_info.ai_union_shoot, 1) << st;
    }
    for (const s32 st : {MM_STATE_KICKOFF, MM_STATE_STOPPAGE, MM_STATE_WAZAPFM, MM_STATE_GKWAZA}) {
        match_mgr.state = st;
        EXPECT_FALSE(calc_ai_shoot_collect(p)) << st;
    }
    match_mgr.state = MM_STATE_INPLAY;
    // Out of his Velkor state, or unable to pay his first shot: no; already charging: yes at once.
    MI_getPlInfo(p)->velkor = 999;
    EXPECT_FALSE(calc_ai_shoot_collect(p));
    MI_getPlInfo(p)->velkor = 1000;
    MI_getPlInfo(p)->gp = 10;
    cost(20, 11);
    EXPECT_FALSE(calc_ai_shoot_collect(p));
    cost(20, 0);
    range(2264, 2296, 0);
    EXPECT_FALSE(calc_ai_shoot_collect(p));
    p->shoot_power = 0.1f;
    EXPECT_TRUE(calc_ai_shoot_collect(p));
    p->shoot_power = 0.0f;
    // A single player's shot when the union is refused: his union move unpaid.
    param(2269, 100);  // the union row at level 2
    range(2270, 2289, 100);
    range(2291, 2296, 100);
    param(2290, 1);
    level(2);
    cost(21, 11);
    match_info.ai_union_shoot = 1;
    EXPECT_TRUE(calc_ai_shoot_collect(p));
    EXPECT_EQ(match_info.ai_union_shoot, 0);
    cost(21, 0);
    // The union chance by play kind, score and half.
    const struct {
        s32 kind;
        u8 own, opp;
        u32 period;
        int entry;
    } cases[] = {{0, 0, 0, 0, 2270}, {1, 0, 0, 0, 2274}, {4, 0, 1, 1, 2289}, {3, 1, 0, 3, 2283},
                 {5, 0, 0, 0, 2270}, {-1, 0, 2, 0, 2272}, {2, 0, 0, 2, 2278}};
    for (const auto& c : cases) {
        def(8).ai_kind = c.kind;
        goals(c.own, c.opp);
        match_mgr.period = c.period;
        range(2270, 2289, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_shoot_collect_union(p)) << c.entry;
        range(2270, 2289, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_shoot_collect_union(p)) << c.entry;
    }
    match_mgr.period = 0;
    goals(0, 0);
    range(2270, 2289, 100);
    // A long ball state: only every 2263 frames.
    param(2262, 30);
    param(2263, 1000000);
    match_info.state_frames = 31;
    EXPECT_FALSE(calc_ai_shoot_collect_union(p));
    match_info.state_frames = 30;
    EXPECT_TRUE(calc_ai_shoot_collect_union(p));
    // The single shot's chance by score and half.
    const struct {
        u8 own, opp;
        f32 y;
        int entry;
    } only[] = {{0, 0, -5.0f, 2291}, {0, 0, 5.0f, 2292}, {1, 0, -5.0f, 2293},
                {2, 1, 5.0f, 2294}, {0, 1, -5.0f, 2295}, {0, 3, 5.0f, 2296}};
    for (const auto& c : only) {
        goals(c.own, c.opp);
        at(8, 0.0f, c.y);
        range(2291, 2296, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_shoot_collect_only(p)) << c.entry;
        range(2291, 2296, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_shoot_collect_only(p)) << c.entry;
    }
}

TEST_F(SpAi, FiringACharge) {
    all(0);
    param(2297, 100);
    _PWORK* p = pl(8);
    at(8, 0.0f, 30.0f);
    // A union gathering fires only at level 3 and up with their keeper within 4 (team 1's keeper
    // stands at (-5, 5) in the fixture).
    match_info.ai_union_shoot = 1;
    p->shoot_lv = 3;
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    at(11, 0.0f, 34.0f);
    EXPECT_TRUE(calc_ai_sp_shoot_start(p));
    p->shoot_lv = 2;
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    at(11, 0.0f, 45.0f);
    match_info.ai_union_shoot = 0;
    // No move at level 2: only a full charge inside the level fires.
    p->shoot_power = 2.85f;
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    p->shoot_power = 2.95f;
    EXPECT_TRUE(calc_ai_sp_shoot_start(p));
    // A level-4 charge reads slot 1 on: the move there fires by the pressing opponents.
    p->shoot_lv = 4;
    p->shoot_power = 4.0f;
    shot(8, 0, 20);  // below his level: not his charge's move
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    shot(8, 2, 22);
    param(2299, 100);
    EXPECT_TRUE(calc_ai_sp_shoot_start(p));
    MI_getPlInfo(p)->gp = 10;
    cost(22, 11);  // unpaid, and no union move to fall back on
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    match_info.union_work[8].union_waza = 23;
    EXPECT_TRUE(calc_ai_sp_shoot_start(p));
    // A union shoot being formed is not fired from here.
    match_info.union_work[8].union_on = 23;
    EXPECT_FALSE(calc_ai_sp_shoot_start(p));
    match_info.union_work[8].union_on = 0;
    // The chance by pressing opponents (squared distance 2298); their keeper within 4 counts three.
    param(2298, 4);
    range(2299, 2302, 0);
    const struct {
        int near;
        bool keeper;
        int entry;
    } cases[] = {{0, false, 2299}, {1, false, 2300}, {2, false, 2301}, {3, false, 2302}, {5, false, 2302}, {0, true, 2302}};
    for (const auto& c : cases) {
        for (int i = 1; i < 11; i++) at(11 + i, f32(i) * 3.0f - 40.0f, 0.0f);
        for (int i = 0; i < c.near; i++) at(12 + i, 0.5f * f32(i), 31.0f);
        at(11, 0.0f, c.keeper ? 33.0f : 45.0f);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_sp_shoot_start(p)) << c.near << " " << c.keeper;
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_sp_shoot_start(p)) << c.near << " " << c.keeper;
    }
}

TEST_F(SpAi, UnionShootFiresAtOnceForSeveralPerformers) {
    all(0);
    _PWORK* p = pl(8);
    at(8, 0.0f, 20.0f);
    EXPECT_FALSE(calc_ai_union_shoot_start(p));
    match_info.union_work[8].union_on = 40;
    performers(40, 2);
    EXPECT_TRUE(calc_ai_union_shoot_start(p));
    performers(40, 1);
    EXPECT_FALSE(calc_ai_union_shoot_start(p));
    // One performer: the chance by pressing opponents, else their keeper within 4.
    param(2303, 100);
    param(2305, 100);
    EXPECT_TRUE(calc_ai_union_shoot_start(p));
    param(2303, 0);
    EXPECT_FALSE(calc_ai_union_shoot_start(p));
    at(11, 0.0f, 23.0f);
    EXPECT_TRUE(calc_ai_union_shoot_start(p));
    // A move id outside the table reads no performers.
    match_info.union_work[8].union_on = kMoves + 5;
    at(11, 0.0f, 45.0f);
    EXPECT_FALSE(calc_ai_union_shoot_start(p));
}

TEST_F(SpAi, OffenseMove) {
    all(0);
    _PWORK* p = pl(8);
    at(8, 0.3f, 12.0f);
    param(2331, 100);
    EXPECT_TRUE(calc_ai_sp_offense(p));
    for (const s32 a : {1, 2, 3, 4}) {
        p->act = a;
        EXPECT_FALSE(calc_ai_sp_offense(p)) << a;
    }
    p->act = 0;
    p->shoot_power = 0.5f;
    EXPECT_FALSE(calc_ai_sp_offense(p));
    p->shoot_power = 0.0f;
    // His shots are read again from his definition up to the first he has.
    def(8).waza[0][0] = 0;
    def(8).waza[0][1] = 33;
    def(8).waza[0][2] = 34;
    match_info.pl_waza[8][0] = 7;
    match_info.pl_waza[8][2] = 9;
    param(2330, 1000000);
    EXPECT_FALSE(calc_ai_sp_offense(p));  // a shooter tries every 2330 frames
    EXPECT_EQ(match_info.pl_waza[8][0], 0);
    EXPECT_EQ(match_info.pl_waza[8][1], 33);
    EXPECT_EQ(match_info.pl_waza[8][2], 9);
    def(8).waza[0][1] = 0;
    def(8).waza[0][2] = 0;
    EXPECT_TRUE(calc_ai_sp_offense(p));  // 2329 (0: always) for one without
    match_info.union_work[8].union_waza = 35;
    EXPECT_FALSE(calc_ai_sp_offense(p));
    param(2330, 0);
    // The chance by opponents near (level row 2335), their keeper left out.
    range(2335, 2340, 4);
    param(2338, 9);  // level 0
    range(2331, 2334, 0);
    const struct {
        int near;
        int entry;
    } cases[] = {{0, 2331}, {1, 2332}, {2, 2333}, {3, 2334}, {4, 2334}};
    for (const auto& c : cases) {
        for (int i = 0; i < 11; i++) at(11 + i, f32(i) * 3.0f - 40.0f, 40.0f);
        at(11, 0.3f, 13.0f);  // their keeper, not counted
        for (int i = 0; i < c.near; i++) at(12 + i, 2.8f, 12.0f + 0.5f * f32(i));
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_sp_offense(p)) << c.near;
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_sp_offense(p)) << c.near;
    }
}

TEST_F(SpAi, DefenseMoveNearTheBall) {
    all(0);
    param(2342, 100);
    range(2343, 2348, 9);
    param(2346, 16);  // level 0: within 4
    at(3, 0.0f, 0.0f);
    ball(0.0f, 3.9f);
    EXPECT_TRUE(calc_ai_sp_defense(pl(3)));
    ball(0.0f, 4.1f);
    EXPECT_FALSE(calc_ai_sp_defense(pl(3)));
    level(-2);
    ball(0.0f, 2.9f);
    EXPECT_TRUE(calc_ai_sp_defense(pl(3)));
    ball(0.0f, 3.1f);
    EXPECT_FALSE(calc_ai_sp_defense(pl(3)));
    ball(0.0f, 1.0f);
    param(2342, 0);
    EXPECT_FALSE(calc_ai_sp_defense(pl(3)));
    param(2342, 100);
    param(2341, 1000000);
    EXPECT_FALSE(calc_ai_sp_defense(pl(3)));
}

TEST_F(SpAi, FusionDecisions) {
    all(0);
    _PWORK* p = pl(9);
    put_be32(&pos[28 * 5 + 16], 1003);  // position row 5: forwards
    range(2571, 2579, 1);
    param(2584, 100);  // level 0
    param(2590, 2);
    // Not set up for fusion: no.
    EXPECT_FALSE(calc_ai_corvalen_collect(p));
    def(9).flags = PLYDEF_CORV_SET;
    p->corv_lv = 255;
    EXPECT_TRUE(calc_ai_corvalen_collect(p));
    EXPECT_EQ(p->corv_lv, 0);
    // The interval by position group and score.
    const struct {
        s32 group;
        u8 own, opp;
        int entry;
    } cases[] = {{1001, 0, 0, 2571}, {1003, 0, 0, 2573}, {1002, 1, 0, 2575}, {1001, 0, 1, 2577}, {1003, 0, 2, 2579}};
    for (const auto& c : cases) {
        put_be32(&pos[28 * 5 + 16], u32(c.group));
        goals(c.own, c.opp);
        range(2571, 2579, 1);
        param(c.entry, 1000000);
        EXPECT_FALSE(calc_ai_corvalen_collect(p)) << c.entry;
        range(2571, 2579, 1000000);
        param(c.entry, 1);
        EXPECT_TRUE(calc_ai_corvalen_collect(p)) << c.entry;
    }
    goals(0, 0);
    range(2571, 2579, 1);
    for (const s32 g : {0, 1000, 1004}) {
        put_be32(&pos[28 * 5 + 16], u32(g));
        EXPECT_FALSE(calc_ai_corvalen_collect(p)) << g;
    }
    put_be32(&pos[28 * 5 + 16], 1003);
    // Enough fused team-mates already, or no chance: no.
    def(4).flags = PLYDEF_CORV_ON;
    def(5).flags = PLYDEF_CORV_ON;
    EXPECT_FALSE(calc_ai_corvalen_collect(p));
    def(5).flags = 0;
    EXPECT_TRUE(calc_ai_corvalen_collect(p));
    param(2584, 0);
    EXPECT_FALSE(calc_ai_corvalen_collect(p));
    param(2584, 100);
    // Gathering already: yes at once.
    param(2584, 0);
    p->corv_power = 1.0f;
    EXPECT_TRUE(calc_ai_corvalen_collect(p));
    p->corv_power = 0.0f;
    param(2584, 100);
    // The form of a player with a second fused form, by his level bits.
    p->ply_id = 301;
    def(9).ply_id = 301;
    const struct {
        u32 bits;
        s32 p2580;
        u8 form;
    } forms[] = {{0, 0, 0}, {PLYDEF_CORV_LV, 100, 1}, {PLYDEF_CORV_STAGE2, 0, 0},
                 {PLYDEF_CORV_LV | PLYDEF_CORV_STAGE2, 0, 1}, {PLYDEF_CORV_LV | PLYDEF_CORV_STAGE2, 100, 0}};
    for (const auto& f : forms) {
        def(9).flags = PLYDEF_CORV_SET | f.bits;
        param(2580, f.p2580);
        p->corv_lv = 255;
        EXPECT_TRUE(calc_ai_corvalen_collect(p));
        EXPECT_EQ(p->corv_lv, f.form) << f.bits << " " << f.p2580;
    }
    // Fusing: the level reached and the ball within 2602.
    def(9).flags = PLYDEF_CORV_SET;
    param(2644, 100);
    param(2645, 200);
    param(2602, 3);
    at(9, 0.0f, 0.0f);
    ball(0.0f, 2.9f);
    p->corv_lv = 0;
    p->corv_power = 199.0f;
    EXPECT_FALSE(calc_ai_corvalen_start(p));
    p->corv_power = 200.0f;
    EXPECT_TRUE(calc_ai_corvalen_start(p));
    ball(0.0f, 3.1f);
    EXPECT_FALSE(calc_ai_corvalen_start(p));
    ball(0.0f, 1.0f);
    p->corv_lv = 255;
    EXPECT_FALSE(calc_ai_corvalen_start(p));
}

TEST_F(SpAi, KeeperFusionByScoreStaminaAndVelkor) {
    all(0);
    _PWORK* k = pl(0);
    k->ply_id = 192;
    def(0).ply_id = 192;
    def(0).flags = PLYDEF_CORV_SET;
    range(2593, 2601, 100);
    EXPECT_FALSE(calc_ai_corvalen_keeper(k));  // no keeper fusion move
    move_kind(348, 3);
    EXPECT_TRUE(calc_ai_corvalen_keeper(k));
    def(0).flags = PLYDEF_CORV_SET | PLYDEF_CORV_ON;
    EXPECT_FALSE(calc_ai_corvalen_keeper(k));  // fused already
    def(0).flags = PLYDEF_CORV_SET;
    const struct {
        u8 own, opp;
        f32 stamina;
        s16 velkor;
        int entry;
    } cases[] = {{0, 0, 300.0f, 0, 2593},   {0, 0, 300.0f, 1000, 2594}, {0, 0, -1.0f, 1000, 2595},
                 {1, 0, 300.0f, 0, 2596},   {2, 1, 300.0f, 1000, 2597}, {1, 0, 0.0f, 0, 2598},
                 {0, 1, 300.0f, 999, 2599}, {0, 1, 300.0f, 1000, 2600}, {0, 2, -5.0f, 0, 2601}};
    for (const auto& c : cases) {
        goals(c.own, c.opp);
        MI_getPlInfo(k)->stamina = c.stamina;
        MI_getPlInfo(k)->velkor = c.velkor;
        range(2593, 2601, 0);
        param(c.entry, 100);
        EXPECT_TRUE(calc_ai_corvalen_keeper(k)) << c.entry;
        range(2593, 2601, 100);
        param(c.entry, 0);
        EXPECT_FALSE(calc_ai_corvalen_keeper(k)) << c.entry;
    }
}

TEST(KeeperCandidates, OrderByPercentNeverTies) {
    // (slot, percent) pairs: the larger percent first; equal percents never compare equal, so an
    // insertion sort that moves an entry only past larger-first ones keeps their slot order.
    const struct {
        s32 a[2], b[2];
        int want;
    } cases[] = {{{0, 40}, {1, 70}, 1}, {{0, 70}, {1, 40}, -1}, {{0, 55}, {1, 55}, -1}, {{2, -5}, {0, -5}, -1},
                 {{1, -10}, {2, 0}, 1}};
    for (const auto& c : cases) EXPECT_EQ(compare_per(c.a, c.b), c.want) << c.a[1] << " " << c.b[1];
}
