// Special-move contests on a fixture pitch: the element cycle, the random contest power, a special
// shot's power, the blocks and the keeper against it, and the duel of offense against defense with
// its team points. Offline every draw comes from the library generator, so each case replays the
// generator from a seed to know the draws and to count them.
#include <gtest/gtest.h>

#include <vector>

#include "library/klv_calc.h"
#include "match/PlayerDef.h"
#include "match/assist_system.h"
#include "match/matchwaza_vs.h"
#include "match/tests/match_info.h"
#include "match/tests/waza_moves.h"
#include "match/waza.h"

namespace {

using wztest::MoveSpec;

// The generator's values from a seed: what a run will draw, and how many it drew.
struct Draws {
    std::vector<u32> raw;
    size_t at = 0;
    explicit Draws(u32 seed) {
        klvRndInit(seed);
        for (int k = 0; k < 64; k++) raw.push_back(klvRnd());
        klvRndInit(seed);
    }
    // The next draw of [lo, hi] the code under test will make.
    int next(int lo, int hi) {
        if (lo == hi) return lo;
        return lo + int(raw[at++] % u32(hi - lo + 1));
    }
    // The number of values taken since the seed (call once, after the run).
    int used() {
        const u32 v = klvRnd();
        for (size_t k = 0; k < raw.size(); k++)
            if (raw[k] == v) return int(k);
        return -1;
    }
};

class Contest : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        mitest::MatchInfoTest::SetUp();
        moves.install();
        const struct {
            int n;
            s32 v;
        } table[] = {{2123, 20}, {2124, 40}, {2125, 30}, {2126, 25}, {2127, 80}, {2128, 10}};
        for (const auto& t : table) param(t.n, t.v);
        for (int g = 0; g < 22; g++) {
            pl(g)->def_style = 4;
            for (s32& v : match_info.player_param[g].param) v = 0;
            MI_getPlInfo(pl(g))->velkor = 1000;
        }
        for (auto& m : as_p->mgr) m.shake_count = 0;
        match_info.off_tm = 0;
        match_info.mi_state = MI_STATE_WAZASHOOT;
    }
    void TearDown() override {
        wztest::MoveTables::uninstall();
        for (auto& m : as_p->mgr) m.shake_count = 0;
        mitest::MatchInfoTest::TearDown();
    }
    void role(int g, int k, s32 v) { match_info.player_param[g].param[k] = v; }
    // A shot of player g with move id from d units before the goal team 0 attacks.
    void shot(int g, int id, f32 d) {
        at(g, 0.0f, 47.25f - d);
        match_mgr.waza = QX_WAZA_DATA{};
        match_mgr.waza.user = pl(g);
        match_mgr.waza.target = pl(11);
        match_mgr.waza.waza_id = s16(id);
    }
    // The record's user meets a shot of this power; neutral elements.
    void meets(int g, s8 kind, s8 level, s32 power) {
        match_mgr.waza = QX_WAZA_DATA{};
        match_mgr.waza.user = pl(g);
        match_mgr.waza.kind = kind;
        match_mgr.waza.level = level;
        match_mgr.waza.blocked = 1;
        match_info.sp_shoot = MI_SP_SHOOT{};
        match_info.sp_shoot.power = power;
        match_info.sp_shoot.elem = 4;
        match_info.sp_shoot.elem_kicker = 4;
    }
    void items(int g, u8 flags) { MatchSetting_GetPlayerInfo(pl(g)->side, pl(g)->ply_id)->item_flags = flags; }
    wztest::MoveTables moves;
};

TEST(Elements, CycleAndNone) {
    const int want[4][4] = {{0, -1, 0, 1}, {1, 0, -1, 0}, {0, 1, 0, -1}, {-1, 0, 1, 0}};
    for (int a = 0; a < 4; a++)
        for (int b = 0; b < 4; b++) EXPECT_EQ(MM_judgeElement(a, b), want[a][b]) << a << " vs " << b;
    for (int x = 0; x <= 4; x++) {
        EXPECT_EQ(MM_judgeElement(4, x), 0) << x;
        EXPECT_EQ(MM_judgeElement(x, 4), 0) << x;
    }
}

TEST_F(Contest, RandomPowerByItemsReachAndStamina) {
    struct Case {
        u8 items;
        bool near;
        bool tired;
    };
    const Case cases[] = {{0x00, false, false}, {0x00, true, false}, {0x00, false, true}, {0x10, false, false},
                          {0x20, false, false}, {0x20, true, false}, {0x30, false, true}};
    for (const Case& c : cases) {
        for (u32 seed : {3u, 17u, 40u}) {
            items(9, c.items);
            MI_getPlInfo(pl(9))->stamina = c.tired ? 0.0f : 300.0f;
            Draws d(seed);
            const int hi = c.near || c.tired ? 10 : 19;
            const int lo = (c.items & 0x10) ? d.next(0, 10) : (c.items & 0x20) ? 0 : d.next(0, 5);
            const int want = d.next(lo, hi);
            const size_t draws = d.at;
            EXPECT_EQ(calc_waza_vs_rnd_power(pl(9), c.near), want) << int(c.items) << " seed " << seed;
            EXPECT_EQ(d.used(), int(draws)) << int(c.items) << " seed " << seed;
            // A player with only the 0x20 item draws once, from 0.
            if (c.items == 0x20) {
                EXPECT_EQ(draws, 1u);
            }
        }
    }
}

TEST_F(Contest, WorkedShotFromTheChargeAndTheParameters) {
    moves.add(MoveSpec{.id = 10, .rank = 1, .power = 50, .elem = 5, .shot_type = 2, .eff = {3, 7, 11, 13}});
    wztest::give_move(9, wztest::SHOOT0, 10);
    give(0, 11);  // a user keeper: the shot's level is not read by the computer
    role(9, 0, 61);
    pl(9)->def_style = 2;
    pl(9)->shoot_lv = 3;
    pl(9)->shoot_power = 3.45f;
    shot(9, 10, 10.0f);
    Draws d(5);
    const int lo = d.next(0, 5);
    const int r = d.next(lo, 19);
    waza_set_sp_shoot_info(false);
    const MI_SP_SHOOT& sp = match_info.sp_shoot;
    // R + H 30 + base 50 + charge 10, no distance loss.
    EXPECT_EQ(sp.power, r + 90);
    EXPECT_EQ(d.used(), 2);
    EXPECT_EQ(sp.elem, 2);  // the move's own element is the shooter's
    EXPECT_EQ(sp.elem_kicker, 2);
    EXPECT_EQ(sp.eff_head, 3);
    EXPECT_EQ(sp.eff_tail, 7);
    EXPECT_EQ(sp.eff_arg0, 11);
    EXPECT_EQ(sp.eff_arg1, 13);
    EXPECT_EQ(sp.gk_level, 1);
    EXPECT_EQ(sp.near_goal, 0);
    EXPECT_EQ(sp.union_num, 1);
    EXPECT_EQ(sp.net_mark, 0);
}

TEST_F(Contest, ShotPowerWithoutAMoveOrAfterALostBlockIsLeft) {
    moves.add(MoveSpec{.id = 10, .power = 50});
    shot(9, 10, 10.0f);
    match_info.sp_shoot.power = 77;
    match_info.sp_shoot.net_mark = -1;
    match_mgr.waza.blocked = 1;
    waza_set_sp_shoot_info(false);
    EXPECT_EQ(match_info.sp_shoot.power, 77);
    EXPECT_EQ(match_info.sp_shoot.net_mark, 0);
    match_mgr.waza.blocked = 0;
    match_mgr.waza.kind = 2;
    waza_set_sp_shoot_info(false);
    EXPECT_EQ(match_info.sp_shoot.power, 77);
}

TEST_F(Contest, DistanceLossByShotType) {
    struct Case {
        int shot_type;
        f32 d;
        int loss;
    };
    // Type 1: N 30, K 25; the others: N 20, K 40. Past 200 the loss stays (200 - N) x K / 100.
    const Case cases[] = {{2, 10.0f, 0}, {2, 20.0f, 0}, {2, 66.0f, 18}, {2, 250.0f, 72},
                          {1, 30.0f, 0}, {1, 67.0f, 9},  {1, 300.0f, 42}, {3, 66.0f, 18}};
    give(0, 11);
    for (const Case& c : cases) {
        moves.add(MoveSpec{.id = 12, .power = 40, .shot_type = c.shot_type});
        shot(9, 12, c.d);
        Draws d(9);
        const int lo = d.next(0, 5);
        const int r = d.next(lo, 19);
        waza_set_sp_shoot_info(false);
        EXPECT_EQ(match_info.sp_shoot.power, r + 40 - c.loss) << c.shot_type << " at " << c.d;
    }
}

TEST_F(Contest, ChainedShotCarriesThePreviousPower) {
    struct Case {
        s32 previous;
        s8 chain;
        int flags;
        int bonus;
    };
    // previous (0 when negative) x 80 / 100 + chain x 10; a fusion move gets none.
    const Case cases[] = {{-5, 1, 0, 10}, {0, 1, 0, 10}, {50, 2, 0, 60}, {51, 1, 0, 50}, {50, 2, 1, 0}};
    give(0, 11);
    for (const Case& c : cases) {
        moves.add(MoveSpec{.id = 14, .power = 40, .flags = c.flags});
        shot(9, 14, 5.0f);
        match_mgr.waza.chain = c.chain;
        match_info.sp_shoot.power = c.previous;
        pl(9)->shoot_lv = 3;
        pl(9)->shoot_power = 3.9f;  // a first shot would count 20 from this charge
        Draws d(11);
        const int lo = d.next(0, 5);
        const int r = d.next(lo, 19);
        waza_set_sp_shoot_info(true);
        EXPECT_EQ(match_info.sp_shoot.power, r + 40 + c.bonus) << c.previous << " chain " << int(c.chain);
    }
}

TEST_F(Contest, ComputerKeeperLevelDrawsReverseForWeakTeams) {
    struct Case {
        s8 level;
        s32 up, down, down2;
        int gk_level;
        int draws;
    };
    // Rank 1. Strong teams try +1 first, weak ones -2 first; at most one change, clamped to 0..2.
    const Case cases[] = {
        {1, 100, 0, 100, 2, 1},  {-1, 100, 0, 100, 0, 1}, {0, 0, 100, 0, 0, 2},
        {-2, 0, 100, 0, 0, 2},   {1, 0, 0, 0, 1, 3},      {-3, 0, 0, 100, 0, 1},
    };
    moves.add(MoveSpec{.id = 16, .rank = 1, .power = 40});
    for (const Case& c : cases) {
        match_setting.cpu_level = c.level;
        const int row = c.level >= -3 && c.level <= 1 ? 2475 + 3 * (c.level + 3) : 2490;
        param(row, c.up);
        param(row + 1, c.down);
        param(row + 2, c.down2);
        shot(9, 16, 5.0f);
        Draws d(21);
        const int lo = d.next(0, 5);
        d.next(lo, 19);
        waza_set_sp_shoot_info(false);
        EXPECT_EQ(match_info.sp_shoot.gk_level, c.gk_level) << "level " << int(c.level);
        EXPECT_EQ(d.used(), 2 + c.draws) << "level " << int(c.level);
        param(row, 0);
        param(row + 1, 0);
        param(row + 2, 0);
    }
}

TEST_F(Contest, ShotNearTheKeeperAndItsUnionPartners) {
    moves.add(MoveSpec{.id = 18, .power = 40, .performers = 3});
    give(0, 11);
    shot(9, 18, 6.0f);
    at(11, 3.0f, 47.25f - 2.0f);  // 5.0 from the shooter exactly
    match_info.union_work[9].union_pw[0] = pl(7);
    match_info.union_work[9].union_pw[1] = pl(8);
    waza_set_sp_shoot_info(false);
    EXPECT_EQ(match_info.sp_shoot.near_goal, 1);
    EXPECT_EQ(match_info.sp_shoot.union_num, 2);
    EXPECT_EQ(match_info.sp_shoot.sp_union_pw[0], pl(7));
    EXPECT_EQ(match_info.sp_shoot.sp_union_pw[1], pl(8));
    at(11, 3.01f, 47.25f - 2.0f);
    waza_set_sp_shoot_info(false);
    EXPECT_EQ(match_info.sp_shoot.near_goal, 0);
}

TEST_F(Contest, BlocksStopTheShotOrTakeAThirdOfTheirTotal) {
    struct Case {
        bool defense;  // defense block, else shoot block
        int total;
        s32 power;
        bool shake;
        bool elements;  // the move and the blocker each beat the shot's elements: +20
        u8 won;
        s32 left;
    };
    const Case cases[] = {
        {false, 2, 100, false, false, 0, 100}, {false, 30, 100, false, false, 0, 90},
        {true, 30, 100, false, false, 0, 90},  {true, 100, 100, false, false, 1, 100},
        {false, 99, 100, false, false, 0, 67}, {false, 100, 100, true, false, 1, 100},
        {true, 99, 100, true, true, 0, 67},    {false, 0, 100, false, false, 0, 100},
    };
    for (const Case& c : cases) {
        const int g = 14;  // a defender of team 1
        role(g, 0, c.defense ? 0 : 20);
        role(g, 3, c.defense ? 20 : 0);
        items(g, 0x20);
        as_p->mgr[MM_getUiTm(1)].shake_count = c.shake ? 10 : 0;
        pl(g)->def_style = c.elements ? 1 : 4;
        Draws d(13);
        const int r = d.next(0, 19);
        const int power = c.total - r - 10 - (c.shake ? 30 : 0) - (c.elements ? 20 : 0);
        moves.add(MoveSpec{.id = 20, .power = power, .elem = c.elements ? 0 : 4});
        wztest::give_move(g, c.defense ? wztest::DEFENSE : wztest::SHOOT0, 20, c.defense ? 0 : 1);
        meets(g, c.defense ? 2 : 0, 1, c.power);
        if (c.elements) {
            match_info.sp_shoot.elem = 3;
            match_info.sp_shoot.elem_kicker = 0;
        }
        if (c.defense) waza_sh_vs_df();
        else waza_sh_vs_sh();
        EXPECT_EQ(match_mgr.waza.won, c.won) << c.defense << " total " << c.total;
        EXPECT_EQ(match_info.sp_shoot.power, c.left) << c.defense << " total " << c.total;
        EXPECT_EQ(d.used(), 1);
    }
}

TEST_F(Contest, KeeperAtANormalShotWinsWithoutDrawing) {
    match_info.mi_state = MI_STATE_SHOOT;
    meets(11, 3, 0, 500);
    Draws d(7);
    waza_sh_vs_gk(0);
    EXPECT_EQ(match_mgr.waza.won, 1);
    EXPECT_EQ(match_info.sp_shoot.power, 500);
    EXPECT_EQ(d.used(), 0);
}

TEST_F(Contest, KeeperTotalsByLevelChargeAndForcedMove) {
    struct Case {
        s8 level;
        long forced;
        bool user;
        f32 charge;
        s32 cpu_power;
        bool near;
        int extra;  // what the total holds beyond move, half parameter and the draw
    };
    // Keeper slot 0 holds move 22 (power 30), 155 has power 60; a level-4 keeper has no move and
    // fights with his own element 0 against the shot's 3 (+10).
    const Case cases[] = {
        {0, 0, true, 0.45f, 99, false, 30 + 25}, {0, 0, true, 0.95f, 99, false, 30 + 50},
        {0, 0, true, 0.0f, 99, true, 30},        {0, 0, false, 0.5f, 7, false, 30 + 7},
        {0, 155, false, 0.0f, 0, false, 60},     {4, 0, true, 0.0f, 0, false, 10},
    };
    moves.add(MoveSpec{.id = 22, .power = 30, .elem = 4});
    moves.add(MoveSpec{.id = 155, .power = 60, .elem = 4});
    wztest::give_move(11, wztest::KEEPER0, 22);
    role(11, 1, 41);  // half: 20
    pl(11)->def_style = 0;
    for (const Case& c : cases) {
        for (bool beaten : {false, true}) {
            match_info.user_bit[1] = c.user ? 0x1 : 0;
            pl(11)->gk_waza_power = c.charge;
            Draws d(29);
            const int lo = d.next(0, 5);
            const int r = d.next(lo, c.near ? 10 : 19);
            const int total = 20 + r + c.extra;
            meets(11, 3, c.level, beaten ? total + 1 : total);
            match_info.sp_shoot.elem = 3;
            match_info.sp_shoot.near_goal = c.near ? 1 : 0;
            match_info.sp_shoot.cpu_gk_power = c.cpu_power;
            waza_sh_vs_gk(c.forced);
            EXPECT_EQ(match_mgr.waza.won, beaten ? 0 : 1) << "level " << int(c.level) << " forced " << c.forced;
            EXPECT_EQ(match_info.sp_shoot.power, beaten ? total + 1 - total / 3 : total);
        }
    }
}

class ContestDuel : public Contest {
protected:
    void SetUp() override {
        Contest::SetUp();
        // The offense player 9 (team 0) and the defender 14 (team 1): equal in everything.
        moves.add(MoveSpec{.id = 30, .rank = 1, .power = 50, .elem = 4, .awake = 70});
        moves.add(MoveSpec{.id = 31, .rank = 1, .power = 50, .elem = 4});
    }
    s32 velkor(int g) { return MI_getPlInfo(pl(g))->velkor; }
    void reset() {
        velkor_set(9);
        velkor_set(14);
    }
    void velkor_set(int g) { MI_getPlInfo(pl(g))->velkor = 1000; }
};

TEST_F(ContestDuel, MissingMovesDecideWithoutCharges) {
    EXPECT_EQ(waza_off_vs_def(pl(9), 0, pl(14), 0), 0);
    EXPECT_EQ(waza_off_vs_def(pl(9), 0, pl(14), 31), 2);
    EXPECT_EQ(waza_off_vs_def(pl(9), 30, pl(14), 0), 1);
    EXPECT_EQ(velkor(9), 1000);
    EXPECT_EQ(velkor(14), 1000);
}

TEST_F(ContestDuel, EverythingEqualIsADrawThatChargesNobody) {
    role(9, 2, 60);
    role(14, 3, 60);
    EXPECT_EQ(waza_off_vs_def(pl(9), 30, pl(14), 31), 0);
    EXPECT_EQ(velkor(9), 1000);
    EXPECT_EQ(velkor(14), 1000);
}

TEST_F(ContestDuel, FactorBandsAndTeamPoints) {
    struct Case {
        int power_o, power_d;
        int elem_o, elem_d;      // the moves' elements
        int style_o, style_d;    // the players' elements
        int rank_o, rank_d;
        s32 off, def;            // offense and defense parameters
        int result;
        int lose_o, lose_d;      // team points lost, in units of P2061 / 10
    };
    const Case cases[] = {
        {71, 50, 4, 4, 4, 4, 1, 1, 60, 60, 1, 0, 2},   // power +21: 2
        {70, 50, 4, 4, 4, 4, 1, 1, 60, 60, 1, 0, 1},   // +20: 1
        {50, 50, 4, 4, 4, 4, 1, 1, 61, 60, 1, 0, 1},   // parameters +1: 1
        {31, 50, 4, 4, 4, 4, 1, 1, 60, 60, 2, 1, 0},   // -19: -1
        {30, 50, 4, 4, 4, 4, 1, 1, 60, 60, 2, 2, 0},   // -20: -2
        {55, 50, 0, 1, 4, 4, 1, 1, 60, 60, 0, 1, 1},   // power +1, move elements -1: even, both pay
        {75, 50, 4, 4, 4, 4, 1, 1, 70, 60, 1, 0, 1},   // power 2 then parameters 1: the last, 1, counts
        {50, 50, 4, 4, 2, 1, 1, 1, 35, 60, 2, 2, 1},   // players' elements +1, parameters -2
        {50, 50, 4, 4, 4, 4, 2, 1, 60, 60, 1, 0, 1},   // rank +1
        {50, 50, 3, 2, 4, 4, 0, 1, 60, 60, 0, 1, 1},   // move elements +1, rank -1
    };
    for (const Case& c : cases) {
        reset();
        moves.add(MoveSpec{.id = 40, .rank = c.rank_o, .power = c.power_o, .elem = c.elem_o});
        moves.add(MoveSpec{.id = 41, .rank = c.rank_d, .power = c.power_d, .elem = c.elem_d});
        pl(9)->def_style = u8(c.style_o);
        pl(14)->def_style = u8(c.style_d);
        role(9, 2, c.off);
        role(14, 3, c.def);
        EXPECT_EQ(waza_off_vs_def(pl(9), 40, pl(14), 41), c.result) << c.power_o << " " << c.off;
        EXPECT_EQ(velkor(9), 1000 - 100 * c.lose_o) << c.power_o << " " << c.off;
        EXPECT_EQ(velkor(14), 1000 - 100 * c.lose_d) << c.power_o << " " << c.off;
    }
}

TEST_F(ContestDuel, AwakenedPowerAndFusedPlayers) {
    role(9, 2, 60);
    role(14, 3, 60);
    // Awakened, move 30 counts 70 against 50.
    pl(9)->level = 2;
    EXPECT_EQ(waza_off_vs_def(pl(9), 30, pl(14), 31), 1);
    EXPECT_EQ(velkor(14), 1000 - 100);
    // A fused defender pays nothing.
    reset();
    defs[1][3].flags = defs[1][3].flags | PLYDEF_CORV_ON;
    EXPECT_EQ(waza_off_vs_def(pl(9), 30, pl(14), 31), 1);
    EXPECT_EQ(velkor(14), 1000);
}

}  // namespace
