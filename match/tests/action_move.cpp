// Movement choice, speed classes and animation requests: the move types, the pressing turns, the
// dash decisions, the running animations with their speeds and variants, the mirrored kick rows,
// the claim permission and its drop, and the damage and special-shot tests of match play.
#include <cmath>
#include <functional>

#include "match/action.h"
#include "match/assist_system.h"
#include "match/matchply.h"
#include "match/tests/match_info.h"

using mitest::MatchInfoTest;

namespace {

// Fixture that sets one baseline for the tests to bend: dribbling, team 0 attacking, global 5
// holding the ball, no tactics and a zeroed move table. The code under test works on globals, so
// SetUp points these at the fixture's own records and TearDown unhooks them. Tests with a case
// table call TearDown and SetUp themselves before each row, so both must stand being run many
// times within one test.
class ActionMoveTest : public MatchInfoTest {
protected:
    // The record set_animation writes through. A player only gets it when a test sets his disp,
    // after which the results are read from anm.
    _PDISP body{};
    _PANM anm{};
    // Eight move records of 140 bytes, so record n starts at byte 140 * n.
    std::vector<u8> waza = std::vector<u8>(140 * 8, 0);

    void SetUp() override {
        MatchInfoTest::SetUp();
        // Level 0 is what makes a player a fusion charge runner (type 14), so 255 keeps all 22 out
        // of that rule until a row asks for it.
        for (int i = 0; i < 22; i++) get_pw(u8(i))->corv_lv = 255;
        match_info.off_tm = 0;
        // Indices within the team: 5 is global 5, while 3 on team 1 is global 11 + 3 = 14, the
        // marker of the ball in the cases below.
        match_info.main_pl[0] = 5;
        match_info.main_pl[1] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        klvwk.frame_count = 0;
        app_wk.waza_tbl2 = waza.data();
        app_wk.waza_tbl2_num = 8;
        anm.no = -1;
        anm.old_no = 7;
        anm.speed = 128;
        anm.flag = 0x0002;
        body.anm = &anm;
    }
    void TearDown() override {
        as_p->mgr[0].tactics = as_p->mgr[1].tactics = 0;
        // The table pointer and the players' disp refer to members of this fixture, so they must
        // be cleared before it is destroyed or the globals would dangle.
        app_wk.waza_tbl2 = nullptr;
        app_wk.waza_tbl2_num = 0;
        for (int i = 0; i < 22; i++) get_pw(u8(i))->disp = nullptr;
        MatchInfoTest::TearDown();
    }
    void stamina(int g, f32 v) { MI_getPlInfo(pl(g))->stamina = v; }
};

TEST_F(ActionMoveTest, MoveTypeByTheFirstRuleThatAppliesThenTheAdjustments) {
    struct Case {
        const char* what;
        int g;
        // Runs after the baseline is restored, so a row states only what differs from it.
        std::function<void()> set;
        int type;
    };
    // Globals 0 to 10 attack and 11 to 21 defend. Many rows come in pairs that differ in one
    // condition, which shows the rule it belongs to: tactic 2 gives 11 for player 7 but leaves
    // keeper 0 at 1.
    const Case cases[] = {
        {"keeper state, user", 7, [&] { match_info.mi_state = MI_STATE_KEEPER; give(0, 7); }, 4},
        {"keeper state, computer", 7, [] { match_info.mi_state = MI_STATE_KEEPER; }, 1},
        {"after a special shot scene", 14,
         [&] { match_info.mi_state = MI_STATE_WAZASHOOT; pl(14)->act = ACT_AS_MOVE; }, 13},
        {"holder", 5, [] {}, 0},
        {"holder after an attacking pass", 5,
         [] { match_info.mi_state = MI_STATE_ATTACKPASS; match_info.ctrl_timer = 10.0f; }, 7},
        {"holder after an attacking pass that has landed", 5,
         [] { match_info.mi_state = MI_STATE_ATTACKPASS; }, 0},
        {"attacking user", 7, [&] { give(0, 7); }, 4},
        {"attacking computer", 7, [] {}, 1},
        {"attacking keeper meets the ball in his box", 0,
         [&] {
             // Type 6 takes the catch bit and the ball's area flag together; the next row keeps
             // the bit and the position but not the flag, and falls back to 1.
             pl(0)->act_req = ACT_BIT(ACT_CATCH);
             pwk[1].pos[1] = -40.0f;
             pwk[1].area = PW_AREA_ATTR30;
         }, 6},
        {"attacking keeper, ball outside the box", 0,
         [&] { pl(0)->act_req = ACT_BIT(ACT_CATCH); pwk[1].pos[1] = -40.0f; }, 1},
        {"collecting for a union shot", 7, [] { match_info.union_work[7].union_on = 3; }, 8},
        {"own run target", 7, [&] { pl(7)->role = 6; }, 9},
        {"coach tactic 1", 7, [] { as_p->mgr[0].tactics = 1; }, 10},
        {"coach tactic 2", 7, [] { as_p->mgr[0].tactics = 2; }, 11},
        {"a keeper ignores the tactic", 0, [] { as_p->mgr[0].tactics = 2; }, 1},
        {"covering the carrier", 7,
         [] { match_info.state_timer2 = 5.0f; match_info.state_pl = 7; }, 12},
        {"cover timer for another", 7,
         [] { match_info.state_timer2 = 5.0f; match_info.state_pl = 8; }, 1},
        {"fusion charge", 7, [&] { pl(7)->corv_lv = 0; }, 14},
        {"defending user", 18, [&] { give(1, 18); }, 4},
        {"defending keeper meets a shot", 11,
         [&] { pl(11)->act_req = ACT_BIT(ACT_CATCH); match_info.mi_state = MI_STATE_SHOOT; }, 6},
        {"defending keeper without the catch bit", 11,
         [] { match_info.mi_state = MI_STATE_SHOOT; }, 1},
        {"marker of the ball", 14, [] {}, 5},
        {"marker of the ball under tactic 1", 14, [] { as_p->mgr[1].tactics = 1; }, 10},
        {"defensive move armed", 16, [&] { pl(16)->def_sp_time = 1; }, 5},
        {"defensive move timer running, no user", 16,
         [&] { pl(16)->def_sp_time = 1; pl(16)->def_sp_tm = 30.0f; }, 3},
        {"defensive move timer running, team has a user", 16,
         [&] { pl(16)->def_sp_time = 1; pl(16)->def_sp_tm = 30.0f; give(1, 20); }, 5},
        {"holder without offense time", 16, [] {}, 1},
        {"holder in offense time, ball far", 16, [&] { pl(5)->off_sp_time = 0; }, 1},
        {"holder in offense time, ball near, in the turn", 15,
         [&] {
             pl(5)->off_sp_time = 0;
             // 3 m off on both axes is 9 + 9 = 18 squared, inside the pressing limit of 36.
             pwk[1].pos[0] = pl(15)->pos[0] + 3.0f;
             pwk[1].pos[1] = pl(15)->pos[1] + 3.0f;
             // Counts repeat every 160, so 170 acts as 10, the first count of global 15's turn.
             klvwk.frame_count = 160 + 10;
         }, 0},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so each pass closes that round before opening
        // a new one; the last SetUp is closed by the framework's own TearDown.
        TearDown();
        SetUp();
        c.set();
        EXPECT_EQ(sel_move_type(pl(c.g)), c.type) << c.what;
    }
}

TEST_F(ActionMoveTest, DefendersPressTheBallInTurnsOfTheMatchCount) {
    pl(5)->off_sp_time = 0;  // the holder arms an offense move
    for (int g : {15, 17}) {
        // Both stand on the ball, so distance cannot hold them back and only the count decides.
        pl(g)->pos[0] = pwk[1].pos[0] = 1.0f;
        pl(g)->pos[1] = pwk[1].pos[1] = 2.0f;
    }
    // team_no 4 (global 15) from 10 to 50, team_no 6 (global 17) from 20 to 60, in every 160.
    const struct {
        // 0 is pressing and 1 is not. Both ends of a turn are inclusive: at 50 global 15 still
        // presses, at 51 he stops. 170 and 380 fall in later cycles, as 10 and 60.
        int count;
        int t4, t6;
    } rows[] = {{9, 1, 1}, {10, 0, 1}, {19, 0, 1}, {20, 0, 0}, {50, 0, 0}, {51, 1, 0},
                {60, 1, 0}, {61, 1, 1}, {159, 1, 1}, {170, 0, 1}, {320 + 60, 1, 0}};
    for (const auto& r : rows) {
        klvwk.frame_count = r.count;
        EXPECT_EQ(sel_move_type(pl(15)), r.t4) << "count " << r.count;
        EXPECT_EQ(sel_move_type(pl(17)), r.t6) << "count " << r.count;
    }
    // The ball 6 m away no longer draws them (above 36 squared).
    klvwk.frame_count = 30;
    // The y values still match, so the distance is all in x: 6 squared is exactly 36 and passes,
    // while 6.01 squared is about 36.12 and does not. Count 30 lies in both turns.
    pwk[1].pos[0] = 1.0f + 6.0f;
    EXPECT_EQ(sel_move_type(pl(15)), 0) << "exactly 6 m still presses";
    pwk[1].pos[0] = 1.0f + 6.01f;
    EXPECT_EQ(sel_move_type(pl(15)), 1);
}

TEST_F(ActionMoveTest, UnionSupportRunnerNeedsAChargedHolderAndAListedPartner) {
    // Move 3: a union shoot whose partners list the character 107.
    put_be16(&waza[140 * 3 + 26 + 2 * 4], 107);
    MATCH_INFO& m = match_info;
    // Selects record 3 of the fixture's table, the one the partner was written into. The
    // supporter's type therefore depends on the holder's chosen move, not on his own work.
    m.union_work[5].union_waza = 3;
    pl(5)->shoot_power = 6.0f;
    MI_getPlInfo(pl(5))->velkor = 1000;  // full gauge
    // Checked first so that a wrong type below cannot come from the gauge.
    ASSERT_TRUE(MI_chkVelkorState(pl(5)));
    EXPECT_EQ(sel_move_type(pl(7)), 8) << "107 is listed";
    EXPECT_EQ(sel_move_type(pl(8)), 1) << "108 is not";
    // The player flag and the bit written into the move are both set here; 108 is still missing
    // from the partner list.
    pl(8)->flag |= PW_CORV;
    put_be16(&waza[140 * 3 + 134], 0x1);
    EXPECT_EQ(sel_move_type(pl(8)), 8) << "a fused player needs no listing for a fusion move";
    // The holder's conditions are broken one at a time and the charge is put back before the gauge
    // is lowered, so each check has a single cause.
    pl(5)->shoot_power = 5.9f;
    EXPECT_EQ(sel_move_type(pl(7)), 1) << "the holder's charge is below 6";
    pl(5)->shoot_power = 6.0f;
    MI_getPlInfo(pl(5))->velkor = 999;
    EXPECT_EQ(sel_move_type(pl(7)), 1) << "the holder's gauge is not full";
}

TEST_F(ActionMoveTest, SpeedClassesAndTheRunningAnimations) {
    _PWORK* p = pl(7);
    p->disp = &body;
    // Kinds 1 to 3 would swap in their own animations (117 to 122); this test needs the common
    // ones.
    defs[0][7].anm_kind = 0;
    struct Case {
        const char* what;
        std::function<void()> set;
        int cls;
        int anim;
        int speed;
    };
    // The class turns a request for animation 2 into the one played: a dash gives 3 at 148,
    // tiredness keeps 2 but slows it to 108, hero time gives 4 at 128. Classes 4, 5 and 6 are the
    // tactic counterparts of 0, 2 and 3, with the same animation and speed.
    const Case cases[] = {
        {"normal", [] {}, 0, 2, 128},
        {"hero time, even exhausted", [&] { p->hero_time = 100.0f; stamina(7, 0.0f); }, 1, 4, 128},
        {"user dashing", [&] { give(0, 7); match_info.button[0][28] = 1; }, 2, 3, 148},
        {"user dashing, exhausted", [&] { give(0, 7); match_info.button[0][28] = 1; stamina(7, 0.0f); }, 3, 2, 108},
        {"after a special move", [&] { p->act_tm2 = 40.0f; }, 2, 3, 148},
        {"tactic, normal", [&] { as_p->mgr[0].tactics = 1; match_info.dash_on[7] = 0; p->field_pos = 0; }, 4, 2, 128},
        {"tactic, computer dashes", [&] { as_p->mgr[0].tactics = 1; }, 5, 3, 148},
        {"tactic, tired", [&] { as_p->mgr[0].tactics = 2; stamina(7, -1.0f); }, 6, 2, 108},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // TearDown has cleared disp and SetUp does not restore it; without it set_animation would
        // write nothing to anm.
        p->disp = &body;
        c.set();
        EXPECT_EQ(get_move_spd_type(p, false, false, false), c.cls) << c.what;
        set_animation(p, 2, false, 128, false);
        EXPECT_EQ(anm.no, c.anim) << c.what;
        EXPECT_EQ(anm.speed, c.speed) << c.what;
    }
    // Hero time marks the dash whatever the button.
    TearDown();
    SetUp();
    p->hero_time = 1.0f;
    // The return value and the stored flag differ here: the call says no dash, yet dash_on becomes
    // 1.
    EXPECT_FALSE(chk_dash(p, false, false, true));
    EXPECT_EQ(match_info.dash_on[7], 1);
}

TEST_F(ActionMoveTest, PlayerVariantsOfTheRunningAnimationsAndTheRecordFlags) {
    _PWORK* p = pl(7);
    p->disp = &body;
    // For kinds 1 to 3 the walk variant is 115 + 2 * kind and the dash variant one more: kind 2
    // gives 119 and 120. Kind 4 and animation 31 pass through unchanged.
    const struct {
        int kind, anim, out;
    } rows[] = {{1, 2, 117}, {1, 3, 118}, {2, 2, 119}, {2, 3, 120}, {3, 2, 121}, {3, 3, 122}, {4, 2, 2}, {2, 31, 31}};
    for (const auto& r : rows) {
        defs[0][7].anm_kind = r.kind;
        // Cleared so that a number left by the previous row cannot satisfy the check.
        anm.no = -1;
        set_animation(p, r.anim, false, 128, false);
        EXPECT_EQ(anm.no, r.out) << "kind " << r.kind << " animation " << r.anim;
    }
    // A dash becomes the player's dash variant at the dash speed.
    defs[0][7].anm_kind = 2;
    // A running act_tm2 puts him in dash class 2, so the request goes from 2 to 3 and then to the
    // kind 2 variant 120; the requested speed 128 gives way to 148.
    p->act_tm2 = 1.0f;
    anm.no = -1;
    set_animation(p, 2, false, 128, false);
    EXPECT_EQ(anm.no, 120);
    EXPECT_EQ(anm.speed, 148);

    // Restart drops the blend source; blend asks for the cross-fade; the ended bit is cleared.
    anm.flag = 0x0002;
    anm.old_no = 9;
    // act_tm2 is still running, but 31 is no running animation, so neither its number nor the
    // requested speed 100 is replaced.
    set_animation(p, 31, true, 100, true);
    EXPECT_EQ(anm.no, 31);
    EXPECT_EQ(anm.old_no, -1);
    EXPECT_EQ(anm.flag & 0x8002, 0x8000);
    EXPECT_EQ(anm.speed, 100);
    EXPECT_EQ(anm.anm_on, 10);
    // A request without blend sets anm_on back to 0, so the earlier cross-fade does not carry
    // over.
    set_animation(p, 33, false, 128, false);
    EXPECT_EQ(anm.no, 33);
    EXPECT_EQ(anm.anm_on, 0);
    // A player without a body record asks for nothing and survives.
    p->disp = nullptr;
    set_animation(p, 2, true, 128, true);
}

TEST_F(ActionMoveTest, SpeedRatesByClass) {
    // The parameters are in thousandths: 1300 becomes 1.3 for class 5, 1100 becomes 1.1 for class
    // 4 and 800 becomes 0.8 for class 6.
    param(2102, 1300);
    param(2103, 1100);
    param(2104, 800);
    const struct {
        int cls;
        f32 rate;
    } rows[] = {{0, 1.0f}, {1, 1.5f}, {2, 1.2f}, {3, 0.75f}, {4, 1.1f}, {5, 1.3f}, {6, 0.8f}};
    for (const auto& r : rows) EXPECT_FLOAT_EQ(get_move_spd_rate(r.cls), r.rate) << "class " << r.cls;
}

TEST_F(ActionMoveTest, ComputerSupportRunnerDashesFromFullAndGoesOnAboveTheLowMark) {
    _PWORK* p = pl(7);
    // Not support: no dash; without update the stored decision stands.
    EXPECT_FALSE(chk_dash(p, false, false, true));
    // With the last argument false the stored 1 is returned, even though the same call with it
    // true has just refused the dash.
    match_info.dash_on[7] = 1;
    EXPECT_TRUE(chk_dash(p, false, false, false));
    match_info.dash_on[7] = 0;
    // Starting and continuing have different limits: a dash starts from 200 and goes on while
    // stamina is above 10. So 199 refuses a player who was not dashing but keeps one who was, and
    // 10.5 goes on where 10.0 stops.
    const struct {
        f32 stamina;
        u8 was;
        bool dash;
    } rows[] = {{300.0f, 0, true}, {200.0f, 0, true}, {199.0f, 0, false}, {199.0f, 1, true},
                {10.5f, 1, true},  {10.0f, 1, false}, {50.0f, 0, false}};
    for (const auto& r : rows) {
        stamina(7, r.stamina);
        match_info.dash_on[7] = r.was;
        EXPECT_EQ(chk_dash(p, true, true, true), r.dash) << r.stamina << " was " << int(r.was);
        EXPECT_EQ(match_info.dash_on[7], r.dash ? 1 : 0);
        EXPECT_EQ(match_info.stamina_use[0][7], r.dash ? 1 : 0) << "a dash spends stamina";
        // Cleared by hand so that the next row's mark can come only from its own call.
        match_info.stamina_use[0][7] = 0;
    }
    // A union collector dashes only with the holder.
    stamina(7, 300.0f);
    match_info.dash_on[7] = 0;
    match_info.union_work[7].union_on = 2;
    // His own stamina is full, so the holder's dash_on is the only thing that changes between the
    // two checks.
    match_info.dash_on[5] = 0;
    EXPECT_FALSE(chk_dash(p, false, true, true));
    match_info.dash_on[5] = 1;
    EXPECT_TRUE(chk_dash(p, false, true, true));
}

TEST_F(ActionMoveTest, MirroredTwinsOfTheKickRows) {
    // The twin's number follows no single rule: 31 and 32 go up by 37, the others go down by 1.
    const int twins[][2] = {{31, 68}, {32, 69}, {53, 52}, {55, 54}, {57, 56}, {60, 59}, {67, 66}};
    for (const auto& t : twins) {
        EXPECT_EQ(get_lr_anm_id(t[0], 0.5f, 1.0f), t[1]) << "kick to the right of the reference";
        EXPECT_EQ(get_lr_anm_id(t[0], 1.5f, 1.0f), t[0]);
        EXPECT_EQ(get_lr_anm_id(t[0], 1.0f, 1.0f), t[0]) << "straight ahead keeps the row";
        // The raw difference of -6 would read as a kick to the right; wrapped by a full turn it is
        // about +0.28, to the left, so the row stays.
        EXPECT_EQ(get_lr_anm_id(t[0], -3.0f, 3.0f), t[0]) << "the difference wraps";
    }
    // A row that is already a twin is not mapped back, and 33 has no twin in this mapping; both
    // come back unchanged even for a kick to the right.
    EXPECT_EQ(get_lr_anm_id(68, 0.5f, 1.0f), 68);
    EXPECT_EQ(get_lr_anm_id(33, 0.5f, 1.0f), 33);
}

TEST_F(ActionMoveTest, ClaimPermissionAndTheDropOfAStaleClaim) {
    _PWORK* p = pl(7);
    struct Case {
        const char* what;
        std::function<void()> set;
        bool ok;
    };
    // kick_owner holds one bit per global index. For player 7 only the bit of an outfield mate
    // blocks the claim; his own, his keeper's (0) and an opponent's (12) do not, and a user is not
    // held back even by a mate.
    const Case cases[] = {
        {"open play", [] {}, true},
        {"just kicked", [] { pwk[1].ball_wait = 3; }, false},
        {"keeper holds", [] { match_info.mi_state = MI_STATE_KEEPER; }, false},
        {"special shot", [] { match_info.mi_state = MI_STATE_WAZASHOOT; }, false},
        {"set play", [] { match_mgr.state = 4; }, false},
        {"goal state is no set play", [] { match_mgr.state = 3; }, true},
        {"holder after an attacking pass", [&] {
             match_info.mi_state = MI_STATE_ATTACKPASS;
             match_info.ctrl_timer = 1.0f;
             match_info.main_pl[0] = 7;
         }, false},
        {"outfield mate claimed", [] { match_info.kick_owner = 1u << 8; }, false},
        {"own claim", [] { match_info.kick_owner = 1u << 7; }, true},
        {"keeper claimed", [] { match_info.kick_owner = 1u << 0; }, true},
        {"opponent claimed", [] { match_info.kick_owner = 1u << 12; }, true},
        {"a user ignores the mate's claim", [&] { match_info.kick_owner = 1u << 8; give(0, 7); }, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.set();
        EXPECT_EQ(chk_correct(p), c.ok) << c.what;
    }

    // The rows probe the ends of the action runs that keep a claim, 1 to 8, 11 to 14 and 20 to 26,
    // and the actions just outside them.
    const struct {
        int act;
        bool kept;
    } rows[] = {{1, true}, {5, true}, {8, true}, {9, false}, {10, false}, {11, true}, {14, true},
                {15, false}, {19, false}, {20, true}, {26, true}, {27, false}, {0, false}, {40, false}};
    for (const auto& r : rows) {
        match_info.kick_owner = 1u << 7;
        p->act = r.act;
        correct_cancel(p);
        EXPECT_EQ(match_info.kick_owner, r.kept ? 1u << 7 : 0u) << "act " << r.act;
        // Repeated for each action because even one that drops his own claim must leave the bit of
        // player 8 alone.
        match_info.kick_owner = 1u << 8;
        correct_cancel(p);
        EXPECT_EQ(match_info.kick_owner, 1u << 8) << "another's claim stays, act " << r.act;
    }
}

TEST_F(ActionMoveTest, StickDirectionAndTacticTargets) {
    klvwk.cam_yaw = 0.25f;
    EXPECT_NEAR(cnv_input_dir(1.0f), klvCalRegularAng(0.25f + 1.0f - 3.14159265f / 2.0f), 1e-5f);
    // 3 + 0.25 less a quarter turn is about 1.68, already within the regular range, so no wrapping
    // is needed.
    EXPECT_NEAR(cnv_input_dir(3.0f), 3.0f + 0.25f - 3.14159265f / 2.0f, 1e-5f);
    // Online the fixed yaw of the parameter table counts, not the camera.
    param(42, 90);
    // The 90 degrees of the parameter cancel the quarter turn and the stick angle comes back as it
    // was; the camera yaw of 0.25 is still set and would give about -0.32.
    app_wk.wifi_flag = 0x2;
    EXPECT_NEAR(cnv_input_dir(1.0f), 1.0f, 1e-5f);
    app_wk.wifi_flag = 0;

    // Game parameter 6 is 3075: the targets lie offset from 30.75 m, signed per team.
    const struct {
        // Type 10 lies at +y for team 0 and at -y for team 1, type 11 the other way round. The
        // keeper's 39.75 is 30.75 + 9, and 32.75 is 30.75 + 2.
        int g, type;
        f32 x, y;
    } rows[] = {{0, 10, 12.0f, 39.75f}, {0, 11, 9.0f, -39.75f}, {15, 10, 4.0f, -30.75f}, {15, 11, 4.0f, 32.75f},
                {10, 10, -12.0f, 39.75f}, {19, 11, -10.0f, 32.75f}};
    for (const auto& r : rows) {
        // z starts at 7 to show that only x and y are written; the caller's height is kept.
        f32 out[3] = {0, 0, 7.0f};
        get_tactics_trg_pos(pl(r.g), r.type, out);
        EXPECT_FLOAT_EQ(out[0], r.x) << r.g << " type " << r.type;
        EXPECT_FLOAT_EQ(out[1], r.y) << r.g << " type " << r.type;
        EXPECT_EQ(out[2], 7.0f);
    }
}

TEST_F(ActionMoveTest, DamageAndSpecialShotActions) {
    _PWORK* p = pl(3);
    for (int a = 0; a < 60; a++) {
        p->act = a;
        // Two separate runs count as damage, 15 to 18 and 47 to 52; sweeping 0 to 59 covers both
        // edges of each.
        const bool dmg = (a >= 15 && a <= 18) || (a >= 47 && a <= 52);
        EXPECT_EQ(MP_chkDamageAction(p), dmg) << "act " << a;
    }
    p->disp = &body;
    // Action 40 counts whatever is playing. With action 0 the animation decides, and the same
    // animation 32 does not count under action 3 or 41.
    const struct {
        int act, anim;
        bool sp;
    } rows[] = {{40, 2, true}, {0, 32, true}, {0, 83, true}, {0, 89, true}, {0, 93, true},
                {0, 31, false}, {3, 32, false}, {41, 32, false}};
    for (const auto& r : rows) {
        p->act = r.act;
        anm.no = s16(r.anim);
        EXPECT_EQ(MP_chkSpShotAction(p), r.sp) << r.act << " " << r.anim;
    }
    p->disp = nullptr;
    p->act = 0;
    EXPECT_FALSE(MP_chkSpShotAction(p)) << "no body record, no special shot";
}

}  // namespace
