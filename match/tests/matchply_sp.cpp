// Special times and power charges of match play: the shoot charge with its levels, effects and
// speeds, the union readiness, the fusion levels and charge, hero time, the offense and defense
// special times and the user keeper's input. Effects, sounds and fall-off colours are taken by a
// recording stub.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "match/PlayerDef.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"
#include "match/tests/mp_calls.h"

using mitest::MatchInfoTest;

namespace {

using mptest::Call;
using mptest::g_calls;
using mptest::record;

// The largest move id the tests write is 416, so 420 records keep each id inside both tables.
constexpr int kMoves = 420;
constexpr int HOLDER = 5;  // team 0's main player

// Fixture that points app_wk at two raw move tables it owns, gives the players a resting state and
// records the effect and sound calls. Tests lay out moves, buttons and the ball holder, call one
// of the per-frame functions directly and then read the player work, match_info and g_calls.
class SpTime : public MatchInfoTest {
protected:
    // The first table has 100 bytes a move and the second 140, both indexed by move id. They are
    // members, so a repeated SetUp() inside a test points at them again without clearing the
    // records already written.
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);

    // Several tests call this again for each case, paired with TearDown(), so that a case starts
    // from fresh match state although the framework has already run it once.
    void SetUp() override {
        MatchInfoTest::SetUp();
        // The speeds are percentages: with 2063 at 100 a charging frame adds 0.2 to the shoot
        // power, with 2065 at 200 it adds 0.4. 2644 to 2646 are the fusion power steps that the
        // fusion level cases hit at 60, 120 and 240.
        for (const auto& [n, v] : {std::pair{2063, 100}, {2064, 150}, {2065, 200}, {2071, 300}, {2072, 500},
                                   {2073, 100}, {2074, 200}, {2253, 10}, {2254, 20}, {2255, 30}, {2644, 60},
                                   {2645, 120}, {2646, 240}})
            param(n, v);
        app_wk.waza_tbl = kinds.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs2.data();
        app_wk.waza_tbl2_num = kMoves;
        for (int i = 0; i < 22; i++) {
            // 255 means no fusion level and -1 means a timer that is not running. These are the
            // same values the match code writes back when a charge or special time ends, so the
            // tests can compare against them.
            pl(i)->corv_lv = 255;
            pl(i)->def_sp_tm = -1.0f;
            pl(i)->hero_time = -1.0f;
        }
        match_info.off_tm = 0;
        match_info.main_pl[0] = HOLDER;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        // g_calls is global and outlives a test. It is emptied before the stub goes in, so a test
        // sees just the calls made after its own setup.
        g_calls.clear();
        MP_stub = record;
    }
    void TearDown() override {
        MP_stub = nullptr;
        // The tables die with the fixture, so the global pointers and counts must be dropped here
        // or later code would read freed memory.
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        MatchInfoTest::TearDown();
    }

    // A move record: kind 0 shoot, 1 offense, 2 defense, 3 keeper; the GP it costs.
    void move(int id, int kind, int rank, int cost, int performers = 1, int reach = 0,
              std::vector<int> partners = {}, int flags = 0) {
        // Fields are stored big-endian at fixed byte offsets. The performer count includes the
        // shooter, so a move with two partners has 3. The reach is in hundredths of a distance
        // unit: 300 lets a partner stand 3.0 away. Partner entries are player ids, where 107 is
        // the player with global index 7.
        u8* k = &kinds[100 * size_t(id)];
        put_be32(k, u32(kind));
        put_be16(k + 94, u16(cost));
        u8* d = &defs2[140 * size_t(id)];
        put_be16(d, u16(rank));
        put_be16(d + 20, u16(performers));
        put_be16(d + 24, u16(reach));
        for (size_t i = 0; i < partners.size(); i++) put_be16(d + 26 + 2 * i, u16(partners[i]));
        put_be16(d + 134, u16(flags));
    }
    // The value is read from parameter 2061, so this must run after the parameters are set up.
    void velkor(int g) { MI_getPlInfo(pl(g))->velkor = s16(MM_getParam(2061)); }
    void gp(int g, int v) { MI_getPlInfo(pl(g))->gp = s16(v); }
    // Sets one button and leaves the others as they are. A press stays set until the match code
    // consumes it or a test clears it, which some tests use to check whether it was taken.
    void press(u8 u, int b) { match_info.button[u][b] = 1; }
    // This frame's buttons of user u (the match rebuilds them every frame).
    void buttons(u8 u, std::initializer_list<int> b) {
        for (u8& v : match_info.button[u]) v = 0;
        for (int k : b) match_info.button[u][k] = 1;
    }
    // The gauge is indexed by the team's display side, not by its match number, hence the mapping
    // through MM_getUiTm.
    void gauge(int team, s32 v) { match_info.tension[MM_getUiTm(u8(team)) & 1].value = v; }

    // Names of the effects started for one player, in call order. Sounds are left out, and so is
    // any call whose name starts with Falloff, which is what rfind at position 0 tests.
    static std::vector<std::string> effects(const _PWORK* p) {
        std::vector<std::string> v;
        for (const Call& c : g_calls)
            if (c.p == p && c.name != "Se" && c.name != "SeStop" && c.name.rfind("Falloff", 0) != 0) v.push_back(c.name);
        return v;
    }
    // Sound numbers passed for one player, in call order. Pass "SeStop" to get the sounds that
    // were stopped instead of started.
    static std::vector<int> sounds(const _PWORK* p, const char* kind = "Se") {
        std::vector<int> v;
        for (const Call& c : g_calls)
            if (c.p == p && c.name == kind) v.push_back(c.arg);
        return v;
    }
    // Fall-off bits the tests look at: 0x1 for hero time, 0x2, 0x4 and 0x8 for shoot levels 3 to
    // 5, and 0x10 for a ready union.
    static u32 lights(const _PWORK* p) { return match_info.mp_eff[p->ply_no].falloff_bits; }

    // The holder, a user, charging his shot for n frames with button 23.
    void charge(int n) {
        // The buttons are rebuilt in each pass, so whatever user 0 had pressed before is wiped on
        // the first frame.
        for (int f = 0; f < n; f++) {
            buttons(0, {23});
            calc_shoot_power();
        }
    }
    // Puts the holder into the state in which the shoot charge grows; the tests run it before
    // their first charge().
    void holder_charging() {
        give(0, HOLDER);
        velkor(HOLDER);
        pl(HOLDER)->act_req = 0x8;
    }
};

// ---- Shoot charge ----

TEST_F(SpTime, ShootChargeClimbsThroughTheLevelsItsMovesAllow) {
    // A charging frame adds 0.2, so 15 frames give 3.0. If the slot-0 move costs more than the
    // player's 50 GP, the power sticks at 2.9 and the level at 2. From 3.0 three more frames at
    // 0.4 give 4.2. After 40 frames the sum would be far above 6.0, so the cap shows. The level is
    // the whole part of the power, at most 5.
    const struct {
        const char* what;
        int cost0;   // GP cost of the slot-0 move (the player has 50)
        int frames;
        f32 power;
        int level;
    } cases[] = {
        {"half a second of a payable slot-0 move", 10, 15, 3.0f, 3},
        {"a slot-0 move he cannot pay", 60, 15, 2.9f, 2},
        {"the empty slot 1 lets him on to level 4", 10, 18, 4.2f, 4},  // 3.0, then 0.4 a frame (P2065)
        {"the charge stops at 6.0", 10, 40, 6.0f, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        move(1, 0, 0, c.cost0);
        match_info.pl_waza[HOLDER][0] = 1;
        match_info.pl_waza[HOLDER][1] = 0;
        holder_charging();
        charge(c.frames);
        EXPECT_NEAR(pl(HOLDER)->shoot_power, c.power, 1e-4f) << c.what;
        EXPECT_EQ(MP_getShootLevel(pl(HOLDER)), c.level) << c.what;
        EXPECT_EQ(match_mgr.power_charging, 1) << c.what;
        TearDown();
    }
}

TEST_F(SpTime, ShootButtonsKeepResetOrClearBothCharges) {
    move(1, 0, 0, 10);
    match_info.pl_waza[HOLDER][0] = 1;
    holder_charging();
    charge(5);
    // Five frames of 0.2 give about 1.0. The value is kept so that the next step can ask for
    // exactly the same number, which a frame of growth or decay would break.
    const f32 held = pl(HOLDER)->shoot_power;
    ASSERT_GT(held, 0.0f);
    buttons(0, {2});  // the shoot button alone keeps the charge
    calc_shoot_power();
    EXPECT_EQ(pl(HOLDER)->shoot_power, held);
    buttons(0, {});  // neither button: reset
    calc_shoot_power();
    EXPECT_EQ(pl(HOLDER)->shoot_power, 0.0f);

    charge(5);
    // Gives the fusion charge and level values other than their resting ones, so that the clearing
    // by button 22 below can be seen on both charges.
    pl(HOLDER)->corv_power = 50.0f;
    pl(HOLDER)->corv_lv = 0;
    buttons(0, {22});
    calc_shoot_power();
    EXPECT_EQ(pl(HOLDER)->shoot_power, 0.0f);
    EXPECT_EQ(pl(HOLDER)->corv_power, 0.0f);
    EXPECT_EQ(pl(HOLDER)->corv_lv, 255);
    EXPECT_FALSE(MI_chkButton(22, 0));

    // Not the attacking main player, or not in a dribble: no charge at all.
    charge(5);
    // Button 23 is still held in the next frame, yet the power of the five frames before is lost:
    // leaving the dribble discards the charge and does not merely pause it.
    match_info.mi_state = MI_STATE_PASS;
    charge(1);
    EXPECT_EQ(pl(HOLDER)->shoot_power, 0.0f);
}

// The result is the power minus the stored shoot_lv, held between 0 and 0.9. Power 2.95 at level 2
// gives 0.95 and is cut to 0.9; power 3.0 at level 4 would give -1 and becomes 0. The level comes
// from the player's field and is not worked out again from the power.
TEST_F(SpTime, ShootPowerIsTheAdvanceInsideTheLevelAtMostNineTenths) {
    const struct {
        f32 power;
        u8 level;
        f32 want;
    } cases[] = {{0.0f, 0, 0.0f}, {0.5f, 0, 0.5f}, {2.95f, 2, 0.9f}, {5.99f, 3, 0.9f}, {6.0f, 5, 0.9f}, {3.0f, 4, 0.0f}};
    for (const auto& c : cases) {
        pl(HOLDER)->shoot_power = c.power;
        pl(HOLDER)->shoot_lv = c.level;
        EXPECT_NEAR(MP_getShootPower(pl(HOLDER)), c.want, 1e-6f) << c.power;
    }
}

TEST_F(SpTime, ChargeEffectsByLevelAndTeam) {
    const struct {
        int level;
        const char* user;
        const char* cpu;
        u32 light;        // fall-off bit
        int se, charge_se;  // 0: none
    } cases[] = {
        {0, "EFF_Ball_Stock1", "EFF_Ball_Stock1_2p", 0, 0, 113},
        {1, "EFF_Ball_Stock2", "EFF_Ball_Stock2_2p", 0, 0, 0},
        {2, "EFF_Ball_Stock3", "EFF_Ball_Stock3_2p", 0, 0, 0},
        {3, "EFF_Ball_Stock_loop", "EFF_Ball_Stock_loop_2p", 0x2, 176, 171},
        {4, "EFF_Ball_Stock_loop_LV2", "EFF_Ball_Stock_loop_LV2_2p", 0x4, 177, 172},
        {5, "EFF_Ball_Stock_loop_LV3", "EFF_Ball_Stock_loop_LV3_2p", 0x8, 178, 173},
    };
    give(0, HOLDER);
    _PWORK* u = pl(HOLDER);
    _PWORK* c = pl(14);  // team 1 has no user
    // The levels run upwards on the same player without a reset between them. As the whole 0xE
    // group is compared, going from level 3 to 4 must drop bit 0x2 as well as set 0x4.
    for (const auto& k : cases) {
        g_calls.clear();
        set_shoot_effect(u, k.level);
        set_shoot_effect(c, k.level);
        EXPECT_EQ(effects(u), std::vector<std::string>{k.user}) << k.level;
        EXPECT_EQ(effects(c), std::vector<std::string>{k.cpu}) << k.level;
        std::vector<int> want;
        if (k.se) want.push_back(k.se);
        if (k.charge_se) want.push_back(k.charge_se);
        EXPECT_EQ(sounds(u), want) << k.level;
        EXPECT_EQ(lights(u) & 0xE, k.light) << k.level;
        EXPECT_EQ(match_info.mp_eff[HOLDER].shoot_eff_low, k.level >= 3 ? 1 : 0) << k.level;
    }
    g_calls.clear();
    // The player is still at level 5 from the last case, so the reset must stop that level's
    // charge sound, 173, and no other.
    MP_resetShootPower(u);
    EXPECT_EQ(lights(u) & 0xE, 0u);
    EXPECT_EQ(match_info.mp_eff[HOLDER].shoot_eff_on, 0);
    EXPECT_EQ(sounds(u, "SeStop"), std::vector<int>{173});
}

// The parameter depends on hero time and on the power reached. Without hero time 10 percent gives
// 2 x 0.1 x 0.10 = 0.02; in hero time power 1.0 takes 20 percent, 0.04, and power 3.0 takes 30
// percent, 0.06.
TEST_F(SpTime, ComputerChargeSpeedByLevelHeroTimeAndFullCharge) {
    _PWORK* c = pl(14);
    const struct {
        f32 from;
        f32 hero;
        f32 step;  // 2 frames x 0.1 x P / 100
    } cases[] = {{0.0f, -1.0f, 0.02f}, {1.0f, 36000.0f, 0.04f}, {3.0f, 36000.0f, 0.06f}};
    for (const auto& k : cases) {
        c->shoot_power = k.from;
        c->hero_time = k.hero;
        energy_shoot_power(c);
        EXPECT_NEAR(c->shoot_power - k.from, k.step, 1e-5f) << k.from;
    }
}

// ---- Union and fusion ----

TEST_F(SpTime, UnionIsReadyWhenItsListedPartnersStandWithinReach) {
    // These records are written once before the loop. They survive the SetUp() of each case
    // because the tables belong to the fixture object.
    move(50, 0, 3, 10, 3, 300, {107, 108});
    move(51, 0, 3, 10, 1);
    move(52, 0, 3, 10, 6, 300, {107, 108, 109, 110, 106});
    const struct {
        const char* what;
        int move;
        f32 far;  // distance of the second partner
        bool ready;
        std::vector<std::string> eff;
    } cases[] = {
        {"two partners within reach", 50, 3.0f, true, {"EFF_Ball_Stock_loop_LV5_ptnr", "EFF_Ball_Stock_change_Union3"}},
        {"a partner 0.01 beyond", 50, 3.01f, false, {}},
        {"one participant", 51, 9.0f, true, {"EFF_Ball_Stock_loop_LV5"}},
        {"more partners than a union shoot holds", 52, 1.0f, false, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        _PWORK* s = pl(HOLDER);
        velkor(HOLDER);
        s->shoot_power = 6.0f;
        match_info.union_work[HOLDER].union_waza = c.move;
        // A marker in the third partner entry: when the union is not ready, this entry must still
        // hold it afterwards.
        const _PWORK* sentinel = pl(0);
        match_info.union_work[HOLDER].union_pw[2] = const_cast<_PWORK*>(sentinel);
        // The shooter stands at the origin and each partner on one axis, so a partner's coordinate
        // is his distance. With a reach of 3.0 the second partner passes at exactly 3.0 and fails
        // at 3.01, so the limit itself is included.
        at(HOLDER, 0.0f, 0.0f);
        at(7, 2.0f, 0.0f);
        at(8, 0.0f, c.far);
        for (int g : {6, 9, 10}) at(g, 20.0f, 20.0f);
        union_shoot_calc();
        // A reference, not a copy, so the check after the partner has walked away reads the
        // updated entry.
        const MP_UNION_WORK& w = match_info.union_work[HOLDER];
        EXPECT_EQ(w.union_on, c.ready ? c.move : 0) << c.what;
        EXPECT_EQ(effects(s), c.eff) << c.what;
        if (c.ready) {
            EXPECT_EQ(sounds(s), (std::vector<int>{179, 180})) << c.what;
            EXPECT_EQ(lights(s) & 0x10, 0x10u) << c.what;
        }
        if (c.move == 50 && c.ready) {
            EXPECT_EQ(w.union_pw[0], pl(7));
            EXPECT_EQ(w.union_pw[1], pl(8));
        }
        if (!c.ready) {
            EXPECT_EQ(w.union_pw[2], sentinel) << c.what;
        }
        // The partner walks away: the union ends.
        if (c.ready && c.move == 50) {
            // 5.0 is beyond the reach of 3.0. Readiness is worked out again in each call, so the
            // second call must take back both union_on and the light.
            at(8, 0.0f, 5.0f);
            union_shoot_calc();
            EXPECT_EQ(w.union_on, 0);
            EXPECT_EQ(lights(s) & 0x10, 0u);
        }
        TearDown();
    }
}

TEST_F(SpTime, FusionLevelByPowerRowAndFlags) {
    // -2 is below the first step, -1 is charging, 0 the first fusion row and 1 the second. The
    // second row needs both a player who has one and PLYDEF_CORV_LV: 194 stays at 0 even with 300.
    // With that flag 301 is still at -1 with 120 and reaches 1 at 240, unless PLYDEF_CORV_STAGE2
    // is set, which gives 0 at 120.
    const struct {
        int ply_id;  // 301 has a second fusion row, 194 only a first
        u32 flags;
        f32 power;
        int level;
    } cases[] = {
        {194, 0, 0.0f, -2},
        {194, PLYDEF_CORV_SET, 59.0f, -2},
        {194, PLYDEF_CORV_SET, 60.0f, -1},
        {194, PLYDEF_CORV_SET, 120.0f, 0},
        {194, PLYDEF_CORV_SET | PLYDEF_CORV_LV, 300.0f, 0},
        {301, PLYDEF_CORV_SET, 300.0f, 0},
        {301, PLYDEF_CORV_SET | PLYDEF_CORV_LV, 240.0f, 1},
        {301, PLYDEF_CORV_SET | PLYDEF_CORV_LV, 120.0f, -1},
        {301, PLYDEF_CORV_SET | PLYDEF_CORV_LV | PLYDEF_CORV_STAGE2, 120.0f, 0},
        {301, PLYDEF_CORV_SET | PLYDEF_CORV_LV, 59.0f, -2},
        {0, 0, 600.0f, -2},  // no fusion set up
    };
    for (const auto& c : cases) {
        // An id of 0 in a case stands for 105, the holder's usual id, which also undoes the id
        // left by the case before. The id is written to both the definition and the player work so
        // that the two agree.
        defs[0][HOLDER].ply_id = c.ply_id == 0 ? 105 : c.ply_id;
        defs[0][HOLDER].flags = c.flags;
        pl(HOLDER)->ply_id = s16(defs[0][HOLDER].ply_id);
        pl(HOLDER)->corv_power = c.power;
        EXPECT_EQ(MP_getCorvLevel(pl(HOLDER)), c.level) << c.ply_id << " " << c.flags << " " << c.power;
    }
}

TEST_F(SpTime, FusionChargeStopsAt600AndNeverForAFusedPlayer) {
    defs[0][HOLDER].flags = PLYDEF_CORV_SET;
    give(0, HOLDER);
    // The loop runs on well past the moment the charge is full, so the lists below also show that
    // the effects and sound 174 are started once and not again on each frame.
    for (int f = 0; f < 400; f++) {
        press(0, 32);
        calc_corv_power();
    }
    EXPECT_EQ(pl(HOLDER)->corv_power, 600.0f);
    EXPECT_EQ(effects(pl(HOLDER)), (std::vector<std::string>{"CND_Mix_Drawing", "IND_Mix_OK"}));
    EXPECT_EQ(sounds(pl(HOLDER)), std::vector<int>{174});
    EXPECT_EQ(sounds(pl(HOLDER), "SeStop"), std::vector<int>{174});
    // Letting go resets it.
    buttons(0, {});
    calc_corv_power();
    EXPECT_EQ(pl(HOLDER)->corv_power, 0.0f);

    // The power is 0 from the release just above, so any growth for a player who is already fused
    // would show.
    defs[0][HOLDER].flags = PLYDEF_CORV_SET | PLYDEF_CORV_ON;
    for (int f = 0; f < 5; f++) {
        press(0, 32);
        calc_corv_power();
    }
    EXPECT_EQ(pl(HOLDER)->corv_power, 0.0f);
}

// ---- Hero time ----

TEST_F(SpTime, HeroTimeStartsForEveryUserOfTheTeamOnThePress) {
    // Users 0 and 2 are on the same team and only user 0 presses. Both players must get hero time,
    // while the sound comes once, from the presser's player, and tension_use rises by 1 and not by
    // 2. The number in the effect name is the user number plus one.
    give(0, HOLDER);
    give(2, 7);
    gauge(0, MM_getParam(2060));
    chk_hero_time();  // full gauge, no press: nothing
    EXPECT_LT(pl(HOLDER)->hero_time, 0.0f);
    EXPECT_EQ(match_info.tension_use[0], 0);

    press(0, 29);
    chk_hero_time();
    EXPECT_EQ(pl(HOLDER)->hero_time, 36000.0f);
    EXPECT_EQ(pl(7)->hero_time, 36000.0f);
    EXPECT_EQ(effects(pl(HOLDER)), std::vector<std::string>{"HEROTIME_P1"});
    EXPECT_EQ(effects(pl(7)), std::vector<std::string>{"HEROTIME_P3"});
    EXPECT_EQ(sounds(pl(HOLDER)), std::vector<int>{161});
    EXPECT_TRUE(sounds(pl(7)).empty());
    EXPECT_EQ(match_info.tension_use[0], 1);
    EXPECT_FALSE(MI_chkButton(29, 0));
    EXPECT_EQ(lights(pl(HOLDER)) & 1, 1u);

    // An empty gauge ends the team's hero times.
    pl(14)->hero_time = 36000.0f;
    gauge(0, 0);
    // Team 1 keeps a little in its gauge, so player 14's hero time must survive while team 0's
    // ends. It also has to stay at exactly 36000: this check does not count the time down.
    gauge(1, 5);
    chk_hero_time();
    EXPECT_EQ(pl(HOLDER)->hero_time, -1.0f);
    EXPECT_EQ(pl(7)->hero_time, -1.0f);
    EXPECT_EQ(pl(14)->hero_time, 36000.0f);
    EXPECT_EQ(lights(pl(HOLDER)) & 1, 0u);
}

// ---- Offense and defense ----

TEST_F(SpTime, OffenseSpecialTimeStartsAndEndsWithItsAreaEffects) {
    // The move's flags choose the area effect and its matching close effect. Bit 0x2 is stronger
    // than bit 0x1, so 0x3 gives the same pair as 0x2.
    const struct {
        int flags;
        const char* area;
        const char* close;
    } cases[] = {{0, "DEF_AREA_OF_LV3", "DEF_AREA_OF_Close"},
                 {0x2, "DEF_AREA_OF_AMD", "DEF_AREA_OF_Close_AMD"},
                 {0x3, "DEF_AREA_OF_AMD", "DEF_AREA_OF_Close_AMD"},
                 {0x1, "DEF_AREA_OF_KS", "DEF_AREA_OF_Close_KS"}};
    for (const auto& c : cases) {
        SetUp();
        move(60, 1, 2, 10, 1, 0, {}, c.flags);
        // Slot 3 holds the offense move; the tests below use slot 4 for defense and slots 5 to 7
        // for the keeper.
        match_info.pl_waza[HOLDER][3] = 60;
        give(0, HOLDER);
        velkor(HOLDER);
        // A fusion charge is put in place because starting the offense special time must cancel
        // it.
        pl(HOLDER)->corv_lv = 1;
        pl(HOLDER)->corv_power = 30.0f;
        press(0, 10);
        chk_off_sp_time();
        // The running value is the move's rank, here 2. The value 4 means no special time is
        // active.
        EXPECT_EQ(pl(HOLDER)->off_sp_time, 2) << c.flags;
        EXPECT_EQ(pl(HOLDER)->corv_lv, 255);
        EXPECT_EQ(pl(HOLDER)->corv_power, 0.0f);
        EXPECT_EQ(effects(pl(HOLDER)), std::vector<std::string>{c.area});
        EXPECT_EQ(sounds(pl(HOLDER)), std::vector<int>{183});
        // No button is released before this call. Button 10 works as a toggle, so the value stays
        // 2 only because the start consumed the press.
        chk_off_sp_time();  // armed, no press: it stays
        EXPECT_EQ(pl(HOLDER)->off_sp_time, 2);
        g_calls.clear();
        press(0, 10);
        chk_off_sp_time();
        EXPECT_EQ(pl(HOLDER)->off_sp_time, 4);
        EXPECT_EQ(sounds(pl(HOLDER)), std::vector<int>{223});
        EXPECT_EQ(effects(pl(HOLDER)), std::vector<std::string>{c.close});
        TearDown();
    }
    // Losing the ball ends it with sound 224.
    SetUp();
    move(60, 1, 1, 10);
    match_info.pl_waza[HOLDER][3] = 60;
    give(0, HOLDER);
    velkor(HOLDER);
    press(0, 10);
    chk_off_sp_time();
    EXPECT_EQ(pl(HOLDER)->off_sp_time, 1);
    EXPECT_EQ(effects(pl(HOLDER)), std::vector<std::string>{"DEF_AREA_OF_LV2"});
    g_calls.clear();
    // The main player changes under a running special time. This forced end plays 224, while the
    // user's own second press above plays 223.
    match_info.main_pl[0] = 6;
    chk_off_sp_time();
    EXPECT_EQ(pl(HOLDER)->off_sp_time, 4);
    EXPECT_EQ(sounds(pl(HOLDER)), std::vector<int>{224});
}

TEST_F(SpTime, OffenseNeedsAPayableMoveAndNoFullCharge) {
    move(60, 1, 2, 60);  // costs more than his 50 GP
    match_info.pl_waza[HOLDER][3] = 60;
    give(0, HOLDER);
    velkor(HOLDER);
    press(0, 10);
    chk_off_sp_time();
    EXPECT_EQ(pl(HOLDER)->off_sp_time, 4);
    // The same record is rewritten with a cost he can pay, so from here the full shoot charge,
    // level 3, is the only thing changed to hold the start back. The press from the first attempt
    // is still set and serves the second one too.
    move(60, 1, 2, 10);
    pl(HOLDER)->shoot_lv = 3;
    chk_off_sp_time();
    EXPECT_EQ(pl(HOLDER)->off_sp_time, 4);
    EXPECT_TRUE(MI_chkButton(10, 0)) << "a press that starts nothing is left";
}

TEST_F(SpTime, DefenseTimerRestartsOnAZeroDraw) {
    move(70, 2, 0, 10);
    const int g = 14;
    match_info.pl_waza[g][4] = 70;
    give(1, u8(g));
    velkor(g);
    press(1, 10);
    chk_def_sp_time();
    ASSERT_EQ(pl(g)->def_sp_time, 0);
    EXPECT_EQ(effects(pl(g)), std::vector<std::string>{"DEF_AREA_DF"});
    EXPECT_EQ(pl(g)->def_sp_tm, -1.0f);

    // No level value: no draw.
    const s32 before = MatchRandomCount();
    chk_def_sp_time();
    EXPECT_EQ(MatchRandomCount(), before);
    EXPECT_EQ(pl(g)->def_sp_tm, -1.0f);

    // Parameter 2562 makes the draw possible and 2568 is the time the timer is set to once the
    // draw is zero.
    param(2562, 1);  // level 0 (a user team)
    param(2568, 77);
    int frames = 0;
    // The number of calls until a zero comes up is random. The limit of 64 turns a draw that never
    // succeeds into a failed assertion instead of an endless loop.
    while (pl(g)->def_sp_tm == -1.0f && frames < 64) {
        chk_def_sp_time();
        frames++;
    }
    ASSERT_EQ(pl(g)->def_sp_tm, 77.0f) << "after " << frames << " frames";
    chk_def_sp_time();
    // A call takes 2 from a running timer, so 77 becomes 75.
    EXPECT_EQ(pl(g)->def_sp_tm, 75.0f);

    // His team wins the ball: it ends with sound 224 and the timer parked.
    g_calls.clear();
    // Player 14 is on team 1, so making that team the attacker ends his defense.
    match_info.off_tm = 1;
    chk_def_sp_time();
    EXPECT_EQ(pl(g)->def_sp_time, 4);
    EXPECT_EQ(pl(g)->def_sp_tm, -1.0f);
    EXPECT_EQ(sounds(pl(g)), std::vector<int>{224});
}

// ---- Keeper input ----

TEST_F(SpTime, UserKeeperStepsThroughItsSlotsAndMashes) {
    const int k = 11;  // team 1's keeper
    // gk_sp_time counts from slot 5: 0 to 2 are slots 5 to 7, 3 is the fusion keeper move and 4 is
    // none. As slot 5 costs 60 GP, stepping up from none lands on 1.
    move(80, 3, 0, 60);  // slot 0: he cannot pay it
    move(81, 3, 1, 10);
    move(82, 3, 2, 10);
    move(416, 3, 2, 10);  // the fusion keeper move of player 194's fusion row
    match_info.pl_waza[k][5] = 80;
    match_info.pl_waza[k][6] = 81;
    match_info.pl_waza[k][7] = 82;
    give(1, u8(k));
    // A second user on the keeper's team, needed for the mashing part at the end.
    give(3, 15);
    match_mgr.state = MM_STATE_GKWAZA;
    match_mgr.stop_waza = 1;
    _PWORK* K = pl(k);

    press(1, 11);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 1) << "the first payable slot from none";
    EXPECT_EQ(effects(K), std::vector<std::string>{"DEF_AREA_GK_LV2"});
    EXPECT_EQ(sounds(K), std::vector<int>{183});
    press(1, 11);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 2);
    press(1, 11);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 2) << "no fusion keeper move";

    // Player 11 is entry 0 of team 1's definitions. Move 416 has been in the table since the
    // start, but button 11 can reach it only now that the keeper has a fusion row and its flags.
    defs[1][0].ply_id = 194;
    defs[1][0].flags = PLYDEF_CORV_SET | PLYDEF_CORV_STAGE2;
    K->ply_id = 194;
    press(1, 11);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 3) << "from slot 2 to the fusion keeper move";

    // Button 12 steps down past the slot he cannot pay, then ends it.
    press(1, 12);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 2);
    press(1, 12);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 1);
    g_calls.clear();
    press(1, 12);
    MP_playGkWazaUser();
    EXPECT_EQ(K->gk_sp_time, 4);
    EXPECT_EQ(sounds(K), std::vector<int>{223});
    EXPECT_EQ(effects(K), std::vector<std::string>{"DEF_AREA_GK_Close"});

    // Mashing: user 1 (the team's first) 0.2 a press up to 0.5, user 3 0.1 up to 0.3.
    for (int f = 0; f < 4; f++) {
        // Four presses would give user 1 0.8 and user 3 0.4, so both run into their limits of 0.5
        // and 0.3. The keeper's power is the sum, 0.8.
        press(1, 13);
        press(3, 13);
        MP_playGkWazaUser();
        // Both buttons are released by hand so that the next pass counts as a new press.
        match_info.button[1][13] = match_info.button[3][13] = 0;
    }
    EXPECT_NEAR(match_mgr.mp_work[1], 0.5f, 1e-6f);
    EXPECT_NEAR(match_mgr.mp_work[3], 0.3f, 1e-6f);
    EXPECT_NEAR(K->gk_waza_power, 0.8f, 1e-6f);
    MP_resetGkWazaPower();
    EXPECT_EQ(K->gk_waza_power, 0.0f);
    EXPECT_EQ(match_mgr.mp_work[1], 0.0f);
}

TEST_F(SpTime, KeeperSpecialTimeArmsAgainstASpecialShot) {
    const int k = 11;  // team 1's keeper, in his own half
    move(80, 3, 0, 60);  // slot 0: he cannot pay it
    move(81, 3, 1, 10);
    move(82, 3, 2, 10);
    // Moves 80 to 82 go into slots 5 to 7, so slot 5 holds the one he cannot pay.
    for (int s = 0; s < 3; s++) match_info.pl_waza[k][5 + s] = s16(80 + s);
    _PWORK* K = pl(k);
    K->area = PW_AREA_ATTR30;
    match_info.mi_state = MI_STATE_WAZASHOOT;
    chk_gk_sp_time();
    EXPECT_EQ(K->gk_sp_time, 4) << "not before a special-move scene has ended";
    match_mgr.waza_after = 1;

    // The computer: candidates by estimate, best first; one pass accepts the sure one (slot 2, 100).
    param(2472, 1);
    param(2503, -1);  // slot 1 at most 99: taken first if the order were the slots'
    param(2504, 100);
    chk_gk_sp_time();
    EXPECT_EQ(K->gk_sp_time, 2);
    EXPECT_EQ(effects(K), std::vector<std::string>{"DEF_AREA_GK_LV3"});

    // A user team's keeper takes his first payable slot; the keeper flag stops it all.
    MP_endGkSpTime(K, 0);
    give(1, u8(k));
    // Everything else needed for a start is in place, so the value 4 after this call is due to the
    // flag alone, and clearing it lets the next call start.
    match_mgr.gk_waza_flag = 1;
    chk_gk_sp_time();
    EXPECT_EQ(K->gk_sp_time, 4);
    match_mgr.gk_waza_flag = 0;
    chk_gk_sp_time();
    // The user team's keeper gets slot 1, the first he can pay, where the computer's estimates led
    // to slot 2 with the same moves.
    EXPECT_EQ(K->gk_sp_time, 1);
}

}  // namespace
