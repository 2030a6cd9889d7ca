// Gauges, player parameters and the special-move services of match play.
#include "match/tests/match_info.h"

#include <cstring>
#include <string>

#include "library/klv_pad.h"
#include "match/assist_system.h"
#include "match/matchply.h"

using mitest::MatchInfoTest;

namespace {

// A move table of our own: move 30 a keeper move costing 40 GP, 31 a shoot move costing 25, 407 a
// shoot move whose record says 50 (it never costs).
class Gauges : public MatchInfoTest {
protected:
    // Zeroed table of 410 records of 100 bytes each, so the highest usable move id is 409.
    std::vector<u8> waza = std::vector<u8>(100 * 410, 0);

    // Writes the kind as a big-endian 32-bit word at byte 0 of the record and the cost as a
    // big-endian 16-bit word at byte 94. Nothing checks the id, so it must stay below 410.
    void move(int id, s32 kind, s16 cost) {
        put_be32(&waza[100 * size_t(id)], u32(kind));
        put_be16(&waza[100 * size_t(id) + 94], u16(cost));
    }
    void SetUp() override {
        move(30, 3, 40);
        move(31, 0, 25);
        move(32, 1, 20);
        move(407, 0, 50);
        app_wk.waza_tbl = waza.data();
        app_wk.waza_num = 410;
        MatchInfoTest::SetUp();
    }
    // The table belongs to the fixture, so the global pointer must be cleared before the vector
    // dies. The tactics are shared state that two of the tests change, and a leftover value would
    // alter the rates in later tests.
    void TearDown() override {
        app_wk.waza_tbl = nullptr;
        app_wk.waza_num = 0;
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        MatchInfoTest::TearDown();
    }
};

}  // namespace

// Reaching 0 throws the stamina down to -300, and each later call without a new dash gives back
// 2.0. After 150 calls it stands at exactly 0, which still counts as exhausted; call 151 takes it
// above 0 and it jumps to 300.
TEST_F(Gauges, AnExhaustedPlayerRecoversSlowlyThenAtOnce) {
    _PWORK* p = get_pw(4);
    MI_PL_INFO* e = MI_getPlInfo(p);
    e->stamina = 1.0f;
    MI_useStamina(p, true, true, false, false, false);
    MI_calStamina();  // 2 frames of dashing cost 1.0
    EXPECT_EQ(e->stamina, -300.0f);
    EXPECT_FALSE(MI_chkStamina(p));
    MI_calStamina();
    EXPECT_EQ(e->stamina, -298.0f) << "1.0 a 60 Hz frame";
    int calls = 1;
    // The limit of 1000 turns a recovery that never finishes into a failed count instead of an
    // endless loop.
    while (e->stamina <= 0.0f && calls < 1000) {
        MI_calStamina();
        calls++;
    }
    EXPECT_EQ(calls, 151);
    EXPECT_EQ(e->stamina, 300.0f);
    // Running without a dash never drains; a keeper's catch costs its word.
    MI_useStamina(p, false, true, false, false, false);
    MI_calStamina();
    EXPECT_EQ(e->stamina, 300.0f);
    MI_useStamina(p, true, true, true, false, false);
    MI_calStamina();
    EXPECT_EQ(e->stamina, 260.0f);
}

// With 30 GP the keeper move (40) is out of reach and the shoot move (25) is not. A full Velkor
// point waives the cost for the keeper move only: the shoot move still takes 25 and leaves 5.
TEST_F(Gauges, MoveCosts) {
    _PWORK* k = get_pw(11);  // team 1's keeper
    MI_PL_INFO* e = MI_getPlInfo(k);
    e->gp = 30;
    e->velkor = 999;
    EXPECT_FALSE(MI_chkGenkiPoint(k, 30));
    EXPECT_TRUE(MI_chkGenkiPoint(k, 31));
    e->velkor = 1000;
    EXPECT_TRUE(MI_chkGenkiPoint(k, 30)) << "a full Velkor point makes the keeper's move free";
    EXPECT_EQ(MI_useGenkiPoint(k, 30), 0);
    EXPECT_EQ(e->gp, 30);
    EXPECT_EQ(MI_useGenkiPoint(k, 31), 25);
    EXPECT_EQ(e->gp, 5);
    EXPECT_EQ(MI_useGenkiPoint(k, 407), 0);
    EXPECT_TRUE(MI_chkGenkiPoint(k, 407));
    EXPECT_EQ(e->gp, 5);
    // The result is the move's cost, not what was really taken: 25 is returned although only 5 GP
    // were left.
    EXPECT_EQ(MI_useGenkiPoint(k, 31), 25);
    EXPECT_EQ(e->gp, 0) << "never below 0";
}

TEST_F(Gauges, AFullVelkorPointIsSpentByTheComputerAfterItsTeamsTime) {
    param(2220, 60);  // the level-0 computer team's time
    give(0, 4);
    _PWORK* user = get_pw(4);
    _PWORK* cpu = get_pw(15);
    MI_getPlInfo(user)->velkor = 1000;
    MI_getPlInfo(cpu)->velkor = 1000;
    klvwk.frame_count = 1;  // off the 30-frame gains
    // Each call counts 2 frames, so 29 calls leave the wait at 58, one call short of the 60 set
    // above.
    for (int f = 0; f < 29; f++) MI_calVelkorPoint();
    EXPECT_EQ(MI_getPlInfo(cpu)->velkor, 1000);
    EXPECT_EQ(match_info.velkor_wait[15], 58.0f);
    MI_calVelkorPoint();
    EXPECT_EQ(MI_getPlInfo(cpu)->velkor, 500) << "halved at 60 frames";
    EXPECT_EQ(match_info.ig_use_time[15], 120.0f);
    EXPECT_EQ(match_info.ig_use_from[15], 500);
    // 600 more frames, ten times the computer's wait. The user's wait stays at 0, so his time is
    // not even counted.
    for (int f = 0; f < 300; f++) MI_calVelkorPoint();
    EXPECT_EQ(MI_getPlInfo(user)->velkor, 1000) << "a user's is never spent";
    EXPECT_EQ(match_info.velkor_wait[4], 0.0f);
}

TEST_F(Gauges, VelkorGainsByEventKind) {
    _PWORK* p = get_pw(6);
    // Words 0 to 22 hold 100 to 122, all different, so reading the wrong word shows up as a wrong
    // gain.
    for (int w = 0; w < 23; w++) prec_word(6, w, 100 + w);
    match_info.player_param[6].velkor_bonus = 1;
    const struct {
        int kind;
        s32 gain;
    } kinds[] = {{0, 101}, {2, 102}, {20, 121}, {21, 120}, {22, 122}, {23, 100}, {24, 20}, {26, 0}};
    for (const auto& k : kinds) {
        // Gains add to the present value, so each kind has to start from 0.
        MI_getPlInfo(p)->velkor = 0;
        MI_addVelkorPoint(p, k.kind);
        EXPECT_EQ(MI_getPlInfo(p)->velkor, k.gain) << "kind " << k.kind;
    }
    MI_addVelkorPoint(p, 25);
    EXPECT_EQ(MI_getPlInfo(p)->velkor, 1000) << "filled, never above P2061";
    p->off_sp_time = 1;
    // Emptied first because a point already at its cap could not show a gain. Kind 2 gave 102
    // above, so special time alone accounts for the 0 here.
    MI_getPlInfo(p)->velkor = 0;
    MI_addVelkorPoint(p, 2);
    EXPECT_EQ(MI_getPlInfo(p)->velkor, 0) << "nothing in special time";
}

TEST_F(Gauges, TensionDrainsOnlyAfterUse) {
    match_info.tension[0] = {500, 500.0f};
    MI_calTensionGauge();  // 0.01 x 2 x 50 a call
    EXPECT_EQ(MI_getTensionGauge(0, false), 501);
    MI_useTensionGauge(0);
    MI_calTensionGauge();  // 0.01 x 2 x 200 a call
    EXPECT_EQ(MI_getTensionGauge(0, false), 497);
    int calls = 0;
    // The use flag stays set until the gauge is empty. From 497 at 4 a call, 124 calls leave 1;
    // call 125 stops at 0 and clears the flag.
    while (match_info.tension_use[0] && calls < 1000) {
        MI_calTensionGauge();
        calls++;
    }
    EXPECT_EQ(calls, 125);
    EXPECT_EQ(MI_getTensionGauge(0, true), 0);
    MI_calTensionGauge();
    EXPECT_EQ(MI_getTensionGauge(0, true), 1) << "rising again";
    // A trailing team with a tactic rises faster; the cap holds.
    *MM_getGoal(1, false) = 1;
    as_p->mgr[0].tactics = 1;
    MI_calTensionGauge();  // 1 + 0.4 + 0.6
    EXPECT_FLOAT_EQ(match_info.tension[0].acc, 3.0f);
    // At the rate of 2 a call this would reach 1001.5, so the cap has to cut it to 1000.
    match_info.tension[0].acc = 999.5f;
    MI_calTensionGauge();
    EXPECT_EQ(MI_getTensionGauge(0, false), 1000);
    EXPECT_TRUE(MI_chkTensionGauge(0, false));
}

TEST_F(Gauges, ParametersSpeedsAndTactics) {
    // The factors go by bands of the parameter: 60 gives the plain speeds, while 59 already falls
    // into the slower band. Sliding speed is the same in every row.
    const struct {
        s8 param5;
        f32 normal, dribble;
    } speeds[] = {{60, 0.095f, 0.088f}, {59, 0.095f * 0.94f, 0.088f * 0.95f}, {100, 0.095f * 1.10f, 0.088f * 1.05f},
                  {19, 0.095f * 0.85f, 0.088f * 0.90f}};
    for (const auto& s : speeds) {
        match_setting.team[0].player[2].param[5] = s.param5;
        MI_makePlayerParam();
        EXPECT_FLOAT_EQ(match_info.player_param[2].spd_normal, s.normal) << int(s.param5);
        EXPECT_FLOAT_EQ(match_info.player_param[2].spd_dribble, s.dribble) << int(s.param5);
        EXPECT_FLOAT_EQ(match_info.player_param[2].spd_sliding, 0.132f);
    }
    // Bits 0x01 and 0x10 each add 1 to the bonus, so 0x11 gives 2. Bit 0x20 alone takes 1 away but
    // has no effect beside 0x10: 0x30 gives 1, not 0.
    const struct {
        u8 items;
        s32 bonus;
        u8 velkor_item, gp_fast;
    } items[] = {{0x00, 0, 0, 0}, {0x01, 1, 0, 0}, {0x30, 1, 0, 0}, {0x20, -1, 0, 0}, {0x11, 2, 0, 0}, {0x0a, 0, 1, 1}};
    for (const auto& it : items) {
        match_setting.team[1].player[3].item_flags = it.items;
        // The values are derived from the match setting, so they must be made again after every
        // change to it. Player 14 is team 1's number 3 (11 + 3).
        MI_makePlayerParam();
        EXPECT_EQ(match_info.player_param[14].velkor_bonus, it.bonus) << int(it.items);
        EXPECT_EQ(match_info.player_param[14].velkor_item, it.velkor_item) << int(it.items);
        EXPECT_EQ(get_pw(14)->gp_fast, it.gp_fast) << int(it.items);
    }
    // P2101 = 7: tactic 1 for kinds 0 and 4, tactic 2 for 1-3, either for 5.
    _PWORK* p = get_pw(2);
    for (int tactic = 0; tactic <= 2; tactic++) {
        as_p->mgr[0].tactics = tactic;
        for (int kind = 0; kind <= 5; kind++) {
            // Tactic 2 with kind 1 compares false with false, so it counts as on and 50 becomes
            // 57. Tactic 0 leaves even kind 5 at 50.
            const bool on = tactic != 0 && (kind == 5 || (tactic == 1) == (kind == 0 || kind == 4));
            EXPECT_EQ(MI_getPlayerParamValue(p, 50, kind), on ? 57 : 50) << "tactic " << tactic << " kind " << kind;
        }
    }
}

// ---- Special-move services ----

TEST_F(Gauges, MoveTablesAndShotEffects) {
    // The first index is the move's kind as in the table above, the second the slot. The
    // definitions must be filled in before setup_waza_info, which makes them available to
    // MP_getWazaId.
    defs[0][3].waza[3][0] = 30;
    defs[0][3].waza[0][1] = 31;
    defs[0][3].waza[1][0] = 0;
    defs[0][3].waza[1][1] = 32;  // the first offense move named is used
    setup_waza_info(3);
    EXPECT_EQ(MP_getWazaId(3, 3, 0), 30);
    EXPECT_EQ(MP_getWazaId(3, 0, 1), 31);
    EXPECT_EQ(MP_getWazaId(3, 1, 2), 32) << "the slot is ignored for offense";
    for (u8 g : {u8(0), u8(3), u8(21)}) EXPECT_EQ(MP_getWazaId(g, 3, 3), 155);
    // The codes sit on the edges of the ranges: from 38 the name is built from the number in three
    // digits, and codes above 144 are held at 144.
    const struct {
        u8 code;
        const char* name;
    } heads[] = {{0, "SHH_BURST_AIR"}, {37, "SHH_BURST_FIRE_SHORT"}, {38, "SHH_EXTRA_038"}, {143, "SHH_EXTRA_143"},
                 {144, "SHH_EXTRA_144"}, {255, "SHH_EXTRA_144"}};
    for (const auto& h : heads) EXPECT_STREQ(MP_getShootHeadName(h.code), h.name) << int(h.code);
    const struct {
        u8 code;
        const char* name;
        bool found;
    } tails[] = {{0, "", false}, {1, "SHB_LINE_AIR", true}, {36, "SHB_SPIRAL_TRICOLOR", true}, {37, "", false}};
    for (const auto& t : tails) {
        // Starts as the opposite of the expected answer, so the check fails if the function leaves
        // it unwritten.
        bool found = !t.found;
        EXPECT_STREQ(MP_getShootTailName(t.code, &found), t.name) << int(t.code);
        EXPECT_EQ(found, t.found) << int(t.code);
    }
}

TEST_F(Gauges, ExperienceAndRumble) {
    _PWORK* p = get_pw(5);
    // The first row has the box bit set in the player's own half and still earns nothing: the half
    // is decided first, and the box only doubles 10 to 20.
    const struct {
        const char* where;
        f32 y;
        u16 area;
        s16 tp;
    } shots[] = {{"own half", -10.0f, 0x20, 0}, {"opponent's half outside the box", 20.0f, 0, 10},
                 {"opponent's half in the box", 40.0f, 0x20, 20}};
    for (const auto& s : shots) {
        match_setting.result[0][5].tp_exp = 0;
        p->pos[1] = s.y;
        p->area = s.area;
        MP_addTPExp(2617, p);
        EXPECT_EQ(match_setting.result[0][5].tp_exp, s.tp) << s.where;
    }
    // Not reset after the last shot, so the 30 gained here comes on top of its 20.
    MP_addTPExp(2622, p);
    EXPECT_EQ(match_setting.result[0][5].tp_exp, 50);
    MP_addKizunaExp(2603, p, get_pw(9));
    EXPECT_EQ(match_setting.result[0][5].kizuna_exp[9], 5);
    EXPECT_EQ(match_setting.result[0][9].kizuna_exp[5], 5);

    // User 1 holds pad 2, so the rumble must show on pad 2 and not on the pad with the user's own
    // number.
    app_wk.user_pad[1] = 2;
    app_wk.user_vib[1] = 1;
    for (int kind : {1, 0, 3}) {
        klvwk.pad[2].vib_timer[0] = 0;
        p->user = 8;
        MP_setViberation(p, kind);
        EXPECT_EQ(klvwk.pad[2].vib_timer[0], 0) << "the computer's players do not rumble";
        p->user = 1;
        MP_setViberation(p, kind);
        EXPECT_EQ(klvwk.pad[2].vib_timer[0], kind == 1 ? 960 : 1920);
    }
    app_wk.user_vib[1] = 3;
    klvwk.pad[2].vib_timer[0] = 0;
    MP_setViberation(p, 1);
    EXPECT_EQ(klvwk.pad[2].vib_timer[0], 0) << "rumble switched off";
    // Put back by hand, since the TearDown above does not reset the pad assignment.
    app_wk.user_pad[1] = 0;
    app_wk.user_vib[1] = 0;
}

TEST_F(Gauges, HeroTimeFollowsTheUser) {
    give(0, 3);
    _PWORK* from = get_pw(3);
    _PWORK* to = get_pw(4);
    // The remaining 100 is not handed over: the new player starts with a full 36000, and the old
    // one gets -1, the value for no hero time.
    from->hero_time = 100.0f;
    to->hero_time = -1.0f;
    from->off_sp_time = 1;
    match_info.gp_use_time[4] = 50.0f;
    match_info.button[0][29] = 9;
    MP_changeUserPw(0, from, to, true, true, false);
    EXPECT_EQ(to->user, 0);
    EXPECT_EQ(from->user, 8);
    EXPECT_EQ(to->hero_time, 36000.0f);
    EXPECT_EQ(from->hero_time, -1.0f);
    EXPECT_EQ(from->off_sp_time, 4);
    EXPECT_EQ(match_info.gp_use_time[4], 0.0f);
    EXPECT_EQ(match_info.button[0][29], 0);
    EXPECT_EQ(to->corv_lv, 255);
    // The best defender measures from 3.0 in front of his own goal, the later number on ties.
    pwk[1].pos[0] = 0.0f;
    pwk[1].pos[1] = 0.0f;
    EXPECT_EQ(MP_selectBestDefender(1, get_exclude(1, 1, 1, 1)), 2);
    pwk[1].pos[1] = 47.25f;  // on the goal's middle: from the ball itself
    // Player 20 is team 1's number 9 and stands 0.25 from the ball. The result is the number
    // within the team, hence 9 and not 20.
    get_pw(20)->pos[0] = 0.0f, get_pw(20)->pos[1] = 47.0f;
    EXPECT_EQ(MP_selectBestDefender(1, 0), 9);
}
