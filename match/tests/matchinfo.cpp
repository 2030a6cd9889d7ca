// Match information: the record's life cycle, ball-event reports with the possession change and
// their experience, action buttons and the hand-over of controlled players.
#include "match/tests/match_info.h"

#include <string>

#include "library/klv_eff.h"
#include "library/tests/lib_testing.h"
#include "match/ainpc.h"
#include "match/input.h"
#include "match/matchply.h"
#include "platform/addr.h"
#include "tools/lib/effect_build.h"

using mitest::MatchInfoTest;

// The inputs differ between the two teams and from player to player, so a value read from the
// wrong team or slot shows up. After MI_init the same record is dirtied by hand and passed through
// MI_restart.
TEST_F(MatchInfoTest, InitSetsTheGaugesAndRestartClearsThePlay) {
    match_setting.team[0].team_point_bonus = 250;
    match_setting.team[1].team_point_bonus = 40;
    match_setting.team[1].player[3].velkor_point = 321;
    defs[1][3].flags = PLYDEF_CORV_SET;
    MI_init();
    // A reference to the global record, not a copy: the checks after MI_restart read the new state
    // through it as well.
    const MATCH_INFO& mi = match_info;
    EXPECT_EQ(mi.dir_sign[0][2], 1.0f);
    EXPECT_EQ(mi.dir_sign[1][2], -1.0f);
    EXPECT_EQ(mi.tension[0].value, 250);
    EXPECT_EQ(mi.tension[1].acc, 40.0f);
    EXPECT_EQ(mi.pl_info[1][3].velkor, 321);
    EXPECT_EQ(mi.pl_info[1][3].gp, 50);
    EXPECT_EQ(mi.pl_info[1][3].gp_max, 80);
    EXPECT_EQ(mi.pl_info[1][3].corv_enable, 1);
    // Player 4 did not get PLYDEF_CORV_SET, so he is the counter-check that the flag is taken per
    // player.
    EXPECT_EQ(mi.pl_info[1][4].corv_enable, 0);
    EXPECT_EQ(mi.pl_info[0][7].stamina, 300.0f);
    EXPECT_EQ(mi.stamina_use[1][5], 1);
    // Absent and global index 0 both give 0.
    EXPECT_EQ(MI_getPlId(105, 0), 5);
    EXPECT_EQ(MI_getPlId(100, 0), 0);
    EXPECT_EQ(MI_getPlId(999, 0), 0);
    EXPECT_EQ(MI_getPlId(105, 1), 0);

    // A restart hands the ball to the restarting team and forgets the play.
    match_info.mi_state = MI_STATE_SHOOT;
    // These fields are set to values that a restart must not leave behind, so a field it forgets
    // fails its check instead of passing on an old zero. The exception is line_off[1][7], which
    // must survive.
    match_info.kick_owner = 0x10;
    match_info.button[2][26] = 5;
    match_info.button_time[2] = 9.0f;
    match_info.offside_flag[4] = 1;
    match_info.line_off[1][7] = 3.0f;
    match_info.npc_kick[6].react_time = 40.0f;
    match_info.tension_use[1] = 1;
    // The restart reads the team from here: off_tm must come out as 1 below.
    match_mgr.setplay_team = 1;
    MI_restart();
    EXPECT_EQ(mi.off_tm, 1);
    EXPECT_EQ(mi.mi_state, MI_STATE_FREE);
    EXPECT_EQ(mi.main_pl[0], 1);
    EXPECT_EQ(mi.main_pl[1], 1);
    EXPECT_EQ(mi.kick_owner, 0u);
    EXPECT_EQ(mi.button[2][26], 0);
    EXPECT_EQ(mi.button_time[2], 0.0f);
    EXPECT_EQ(mi.offside_flag[4], 0);
    EXPECT_EQ(mi.line_off[1][7], 3.0f) << "the eighth depth line is kept";
    // Reaction, press and control timers rest at -1.0 after a restart while the button times rest
    // at 0, so zero-filling the whole record would break these checks.
    EXPECT_EQ(mi.npc_kick[6].react_time, -1.0f);
    EXPECT_EQ(mi.tension_use[1], 0);
    EXPECT_EQ(mi.user_chg_time[7], 120.0f);
    EXPECT_EQ(mi.press_time[0], -1.0f);
    EXPECT_EQ(mi.ctrl_timer2, -1.0f);
}

// ---- Reports ----

TEST_F(MatchInfoTest, ReportsOfBallEvents) {
    struct Case {
        const char* what;
        MI_STATE before, st;
        // Global player indices, with 100 for "nobody". A main_own of 100 names no new main
        // player, so the checks on the hand-over of the user are skipped for it.
        u8 team, main_own, player;
        bool give_user;
        bool offside_rule;
    };
    const Case cases[] = {
        {"pass to a computer mate with give_user", MI_STATE_DRIBBLE, MI_STATE_PASS, 0, 7, 3, true, false},
        {"dribble report of the attacking team", MI_STATE_DRIBBLE, MI_STATE_DRIBBLE, 0, 4, 100, false, false},
        {"an offside receiver takes the pass", MI_STATE_PASS, MI_STATE_DRIBBLE, 0, 100, 5, false, true},
        {"the same with no player named", MI_STATE_PASS, MI_STATE_DRIBBLE, 0, 100, 100, false, true},
        {"the same while the ball is at a player's feet", MI_STATE_DRIBBLE, MI_STATE_DRIBBLE, 0, 100, 5, false, true},
        {"shot", MI_STATE_DRIBBLE, MI_STATE_SHOOT, 0, 100, 100, false, false},
    };
    // The button slots that are dropped when the play changes. The rest of the 36 must keep the 9
    // written to them below.
    static const int pending[] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 18, 23, 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each report alters the shared match globals, so the fixture is built afresh for every
        // case.
        SetUp();
        give(0, 3);
        match_info.mi_state = c.before;
        match_info.main_pl[0] = 3;
        match_info.off_time = 50.0f;
        match_info.state_frames = 9;
        match_info.offside_flag[5] = 1;
        get_pw(5)->pos[1] = 10.0f;  // in the opponent's half
        match_setting.rule_flags = c.offside_rule ? MS_RULE_OFFSIDE : 0;
        for (int b = 0; b < 36; b++) match_info.button[5][b] = 9;
        match_info.button_time[5] = match_info.button_time2[5] = match_info.button_time3[5] = 7.0f;
        // The first number of seed 5 is noted and the generator is seeded again. If the report
        // draws nothing, the next number drawn after it is that same one.
        klvRndInit(5);
        const u32 next = klvRnd();
        klvRndInit(5);
        MI_setInformation(c.st, c.team, c.main_own, 100, c.player, false, c.give_user);
        const MATCH_INFO& mi = match_info;
        EXPECT_EQ(mi.mi_state, c.st);
        // The attacking team stays: no possession change, no cut-in draw (a foul's restart draws), its
        // clock runs on.
        EXPECT_EQ(mi.off_tm, 0);
        EXPECT_EQ(mi.off_time, 50.0f);
        if (c.main_own != 100) {
            EXPECT_EQ(mi.main_pl[0], c.main_own);
            EXPECT_EQ(get_pw(c.main_own)->user, 0) << "the user follows the ball";
            // 8 means that no user controls the player, as users are numbered 0 to 7. Player 3
            // loses user 0 unless he is himself the reported main player.
            EXPECT_EQ(get_pw(3)->user, c.main_own == 3 ? 0 : 8);
        }
        // Of the three offside cases only the first is a foul. The second names no receiver (100),
        // and in the third the ball was already being dribbled, so the flag on player 5 does not
        // count.
        const bool foul = c.offside_rule && c.player == 5 && c.before != MI_STATE_DRIBBLE;
        if (!foul) {
            EXPECT_EQ(klvRnd(), next) << "no number drawn";
        }
        EXPECT_EQ(match_mgr.state == MM_STATE_STOPPAGE, foul);
        if (foul) {
            EXPECT_EQ(match_mgr.setplay_team, 1);
        }
        // A new main player counts as a change even when the state stays the same: the dribble
        // report naming player 4 resets the frame count from 9 to 0. Only the offside case that
        // goes from dribble to dribble changes neither, and there the counter, the slots and the
        // timers all keep their values.
        const bool changed = c.st != c.before || (c.main_own != 100 && c.main_own != 3);
        EXPECT_EQ(mi.state_frames, changed ? 0 : 9);
        for (int b = 0; b < 36; b++) {
            bool p = false;
            for (int q : pending) p = p || q == b;
            EXPECT_EQ(mi.button[5][b], changed && p ? 0 : 9) << "button " << b;
        }
        EXPECT_EQ(mi.button_time[5], changed ? 0.0f : 7.0f);
        EXPECT_EQ(mi.button_time2[5], changed ? 0.0f : 7.0f);
        // The third timer is not part of the reset and keeps its 7.0 in every case.
        EXPECT_EQ(mi.button_time3[5], 7.0f);
    }
}

TEST_F(MatchInfoTest, APossessionChangeGivesEveryOutfieldPlayerAReaction) {
    // Seeds whose first draw of 0..9 is 2 or less (the cut-in) and above 2 (none).
    u32 seeds[2] = {0, 0};
    // Seeds are tried from 1 because 0 marks a slot not yet found. A later seed may overwrite an
    // earlier one of the same kind, which does no harm, and the slot number matches the cutin loop
    // variable below.
    for (u32 s = 1; seeds[0] == 0 || seeds[1] == 0; s++) {
        klvRndInit(s);
        seeds[klvRndi(0, 9) <= 2 ? 1 : 0] = s;
    }
    for (int cutin = 0; cutin < 2; cutin++) {
        SCOPED_TRACE(cutin ? "cut-in drawn" : "no cut-in");
        SetUp();
        match_info.off_time = 300.0f;
        klvRndInit(seeds[cutin]);
        // Team 1 reports the ball while team 0 is attacking, which makes this a change of
        // possession.
        MI_setInformation(MI_STATE_DRIBBLE, 1, 4, 100, 100, false, false);
        const u32 after = klvRnd();
        klvRndInit(seeds[cutin]);
        // The same seed is replayed and n numbers are skipped; the next one must equal the number
        // drawn after the report. A draw added to or removed from the possession change shifts the
        // sequence and fails here. The cut-in costs two draws more.
        const int n = cutin ? 43 : 41;
        for (int k = 0; k < n; k++) klvRnd();
        EXPECT_EQ(after, klvRnd()) << n << " numbers drawn";
        EXPECT_EQ(match_info.off_tm, 1);
        EXPECT_EQ(match_info.off_time, 0.0f);
        EXPECT_EQ(match_info.main_pl[1], 4);
        EXPECT_EQ(match_info.state_timer2, -1.0f);
        for (int i = 0; i < 22; i++) {
            const f32 t = match_info.npc_kick[i].react_time;
            // Global indices run 0 to 10 for team 0 and 11 to 21 for team 1, so the remainder is 0
            // for the keepers 0 and 11. They get no reaction time.
            if (i % 11 == 0) {
                EXPECT_EQ(t, -1.0f) << "keeper " << i;
            } else {
                EXPECT_GE(t, 30.0f) << i;
                EXPECT_LE(t, 90.0f) << i;
            }
        }
    }
}

TEST_F(MatchInfoTest, ShotsAfterPassesGiveVelkorAndExperience) {
    // Three different values, so that the velkor gained tells which word was read: 21 after an
    // attacking pass, 22 after a through pass. The 33 in word 20 must not turn up in any case.
    prec_word(7, 20, 33);
    prec_word(7, 21, 44);
    prec_word(7, 22, 55);
    struct Case {
        const char* what;
        MI_STATE before;
        u8 kicker;
        // The shot alone is worth 20 to the shooter. An attacking pass from a team-mate raises
        // that to 30 and gives the passer 30 too, while a through pass adds no tp but a bond of
        // 12. A shooter who was himself the last kicker gets only the 20.
        s16 velkor, tp_shooter, tp_kicker, bond;
    };
    // The shooter (global 7) stands in the opponent's half inside the box (area 0x20): 2617 gives 20.
    const Case cases[] = {
        {"after an attacking pass", MI_STATE_ATTACKPASS, 3, 44, 30, 30, 11},
        {"after a through pass", MI_STATE_THROUGH, 3, 55, 20, 0, 12},
        {"by the last kicker himself", MI_STATE_ATTACKPASS, 7, 0, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        _PWORK* shooter = get_pw(7);
        shooter->pos[1] = 30.0f;
        shooter->area = 0x20;
        // The last kicker is kept on pwk[1]. The velkor, the passer's tp and the bond depend on
        // his being someone other than the shooter.
        pwk[1].ball_kicker = c.kicker;
        match_info.mi_state = c.before;
        MI_setInformation(MI_STATE_SHOOT, 0, 7, 100, 7, false, false);
        EXPECT_EQ(match_info.pl_info[0][7].velkor, c.velkor);
        EXPECT_EQ(match_setting.result[0][7].tp_exp, c.tp_shooter);
        EXPECT_EQ(match_setting.result[0][3].tp_exp, c.tp_kicker);
        EXPECT_EQ(match_setting.result[0][7].kizuna_exp[3], c.bond);
        // The bond is written on both sides, the shooter's entry for the kicker and the kicker's
        // for the shooter.
        EXPECT_EQ(match_setting.result[0][3].kizuna_exp[7], c.bond);
    }
}

// ---- Action buttons ----

namespace {

// One match frame of user u's pad (controller kind 0): held bits, edges from the previous frame.
void pad_frame(u8 u, u32 held) {
    BTN_WORK& w = gBtnWork[u];
    // The history takes the old held bits, so this has to come before they are overwritten. The
    // button masks used here fit in the 16 bits kept.
    gBtnHist[u][1] = u16(w.held);
    w.kind = 0;
    // Only bits that were up in the previous frame count as pressed, so pressing a button twice
    // needs a frame with it released in between.
    w.pressed = held & ~w.held;
    w.held = held;
    make_user_button();
}

constexpr u32 KICK = 0x8000, PASS = 0x4000, CALL = 0x1000;

// Adds to the match fixture a live effect system with one small package whose emitter is
// IND_CHARGED, so that a charge can create its mark and ball_eff can become non-zero. The fixture
// owns the two package buffers.
class Buttons : public MatchInfoTest {
protected:
    u8* eff = nullptr;
    u8* tex = nullptr;

    void SetUp() override {
        // The 2D system is started once per process, while the effects are reset and set up again
        // for every test.
        static bool up = false;
        if (!up) {
            libtest::start2D();
            up = true;
        }
        klvEffReset();
        klvEffInit(nullptr, 8, 8, 8, 64);
        std::vector<u8> e, t;
        std::string err;
        ASSERT_TRUE(effbuild::build("texture soft 8 soft\nemitter IND_CHARGED tex=soft rate=1 life=4\n", &e, &t, &err)) << err;
        eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
        // A build without texture bytes still gets a 32-byte buffer, so no zero-size allocation is
        // requested.
        tex = static_cast<u8*>(klvMemGet(u32(t.size() ? t.size() : 32), 32, 0));
        std::memcpy(eff, e.data(), e.size());
        if (!t.empty()) std::memcpy(tex, t.data(), t.size());
        // The package is registered by these two addresses, and TearDown needs them again to
        // remove it.
        klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
        klvEffRelocate();
        for (int u = 0; u < 8; u++) {
            gBtnWork[u] = BTN_WORK{};
            // Pads start with kind -1; pad_frame gives kind 0 to the one it drives.
            gBtnWork[u].kind = -1;
            gBtnHist[u][1] = 0;
        }
        MatchInfoTest::SetUp();
    }
    void TearDown() override {
        // Running effects are dropped first, then the package is removed, and only then is its
        // memory freed.
        klvEffReset();
        klvEffRemovePrj(eff, tex);
        klvMemFree(eff);
        klvMemFree(tex);
        MatchInfoTest::TearDown();
    }
};

}  // namespace

TEST_F(Buttons, TheChargeButtonGivesAShortOrALongKickOnRelease) {
    struct Case {
        const char* what;
        u8 player;  // global index controlled by user 0
        int frames;  // held; P2068 = 20 frames, 2 a call
        int action, other;
        bool mark;
    };
    // With 2 added per call, 3 frames reach 6 and stay below the threshold of 20, giving the short
    // kick in slot 0. The tenth call (f = 9) reaches 20, so 11 frames give the long kick in slot
    // 1.
    const Case cases[] = {
        {"short press", 3, 3, 0, 1, false},
        {"hold past the threshold, main player with the ball", 3, 11, 1, 0, true},
        {"hold past the threshold, another player", 5, 11, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp allocates the package buffers, so the previous ones are released first. The first
        // pass undoes the framework's own SetUp, and the framework's final TearDown matches the
        // last SetUp made here.
        TearDown();
        SetUp();
        give(0, c.player);
        match_info.main_pl[0] = 3;
        match_info.mi_state = MI_STATE_DRIBBLE;
        u32 mark = 0;
        for (int f = 0; f < c.frames; f++) {
            pad_frame(0, KICK);
            EXPECT_FALSE(MI_chkButton(0, 0) || MI_chkButton(1, 0)) << "nothing while held, frame " << f;
            if (f == 9) mark = match_info.ball_eff;  // the crossing frame: 18 -> 20
            if (f < 9) {
                EXPECT_EQ(match_info.ball_eff, 0u) << f;
            }
        }
        // The mark needs a full charge by the main player. Player 5 is not main_pl[0], so his long
        // hold leaves ball_eff at 0 although his kick is still a long one.
        EXPECT_EQ(mark != 0, c.mark);
        EXPECT_EQ(match_info.ball_eff, mark) << "created once";
        // The release is what decides the kick; until then both slots had to stay empty.
        pad_frame(0, 0);
        EXPECT_EQ(match_info.button[0][c.action], 10);
        EXPECT_EQ(match_info.button[0][c.other], 0);
        EXPECT_EQ(match_info.button_time[0], 0.0f);
    }
}

TEST_F(Buttons, FiltersOfTheMatchSituation) {
    give(0, 3);
    give(2, 14);  // a defender
    // A pass on its way: the pass button is ignored for its first 4 frames.
    match_info.mi_state = MI_STATE_PASS;
    // Frame 4 is the last one ignored and frame 5 the first accepted.
    match_info.state_frames = 4;
    pad_frame(0, PASS);
    EXPECT_EQ(match_info.button[0][2], 0);
    // Without this release the second press would give no new edge and could not be accepted.
    pad_frame(0, 0);
    match_info.state_frames = 5;
    pad_frame(0, PASS);
    EXPECT_EQ(match_info.button[0][2], 30);

    // A call for a team-mate counts once within its memory.
    pad_frame(2, CALL);
    pad_frame(2, 0);
    // The slot still holds the full 30 after the release frame, so the call is registered on
    // release, not on the press.
    EXPECT_EQ(match_info.button[2][17], 30);
    EXPECT_EQ(match_info.excla[2][14], 60.0f);
    // Stands for a memory that has half run out. It must still be 30 after the second call, which
    // shows that an ignored call does not renew it either.
    match_info.excla[2][14] = 30.0f;
    pad_frame(2, CALL);
    pad_frame(2, 0);
    // 30 less one for each of the two frames since; a counted call would have put it back to 30.
    EXPECT_EQ(match_info.button[2][17], 28) << "the second call does not count";
    EXPECT_EQ(match_info.excla[2][14], 30.0f);
    // The attacker's call is not a call for a team-mate.
    pad_frame(0, CALL);
    pad_frame(0, 0);
    EXPECT_EQ(match_info.button[0][17], 0);

    // A user without a player gets nothing and keeps what he had.
    match_info.button[3][5] = 7;
    gBtnWork[3].kind = 0;
    // Every button is down, so anything registered for a user without a player would show.
    gBtnWork[3].pressed = gBtnWork[3].held = 0xffff;
    make_user_button();
    // The 7 is not even counted down, as slots age only for users who control a player.
    EXPECT_EQ(match_info.button[3][5], 7);
    EXPECT_EQ(match_info.button[3][4], 0);

    // A stoppage clears everything.
    match_mgr.state = MM_STATE_STOPPAGE;
    make_user_button();
    EXPECT_EQ(match_info.button[0][2], 0);
    EXPECT_EQ(match_info.button[3][5], 0);
}

// ---- Controlled players ----

TEST_F(MatchInfoTest, AKeepersPassHandsTheReceiverToAUser) {
    for (bool mate : {true, false}) {
        SCOPED_TRACE(mate ? "another user on the team" : "the keeper's user alone");
        SetUp();
        give(0, 0);  // the keeper
        if (mate) give(1, 9);
        match_info.mi_state = MI_STATE_KEEPER;
        match_info.main_pl[0] = 0;
        // Cleared so that the 120.0 expected at the end must come from the hand-over.
        match_info.user_chg_time[0] = 0.0f;
        MI_setInformation(MI_STATE_LONGPASS, 0, 6, 100, 0, false, false);
        if (mate) {
            // User 1 leaves 9 for the receiver 6, and the keeper's user 0 goes to the nearest one
            // left, 7.
            EXPECT_EQ(get_pw(6)->user, 1);
            EXPECT_EQ(get_pw(9)->user, 8);
            // 5 and 7 stand as near the receiver: the higher team number.
            EXPECT_EQ(get_pw(7)->user, 0);
            EXPECT_EQ(get_pw(0)->user, 8);
        } else {
            // With no other user on the team, the keeper's user takes the receiver himself.
            EXPECT_EQ(get_pw(6)->user, 0);
            EXPECT_EQ(get_pw(0)->user, 8);
        }
        EXPECT_EQ(match_info.user_chg_time[0], 120.0f);
    }
}

TEST_F(MatchInfoTest, DefendersAreHandedOnlyToUsersWithoutManualDefence) {
    for (s8 manual : {s8(1), s8(0)}) {
        SCOPED_TRACE(manual ? "manual defence" : "semi-automatic defence");
        SetUp();
        give(2, 15);
        match_setting.control_option[2] = manual;
        pwk[1].pos[0] = 0.0f;
        pwk[1].pos[1] = 0.0f;
        MI_setInformation(MI_STATE_PASS, 0, 4, 100, 3, false, false);
        // The expected defender comes from the game's own selection, so this test fixes who gets
        // the user and not how the defender is chosen.
        const u8 best = MP_selectBestDefender(1, get_exclude(1, 1, 1, 1));
        // The user starts on global 15, which is number 4 of team 1. Were the best defender that
        // same player, the two modes could not be told apart.
        EXPECT_NE(best, 4);
        EXPECT_EQ(get_pw(1, best)->user, manual ? 8 : 2);
        EXPECT_EQ(get_pw(15)->user, manual ? 2 : 8);
    }
}

TEST_F(MatchInfoTest, TheSwitchButton) {
    give(0, 3);
    give(1, 8);
    match_info.main_pl[0] = 3;
    // The ball holder's switch is consumed and does nothing.
    match_info.button[0][9] = 30;
    chg_user_pw();
    EXPECT_EQ(match_info.button[0][9], 0);
    EXPECT_EQ(get_pw(3)->user, 0);
    // Another attacker switches to the player nearest the ball, skipping the keeper and the users.
    pwk[1].pos[0] = get_pw(2)->pos[0];
    pwk[1].pos[1] = get_pw(2)->pos[1];
    match_info.button[1][9] = 30;
    chg_user_pw();
    EXPECT_EQ(get_pw(2)->user, 1);
    // The first 8 is the player user 1 has left, the second the value for "no user".
    EXPECT_EQ(get_pw(8)->user, 8);
}

TEST_F(MatchInfoTest, NearestPlayerTiesAndSearchBoxes) {
    // Team 0's players stand at (n - 5, -(5 + n)); 5 and 7 are as near 6's spot.
    const float mid[3] = {1.0f, -11.0f, 0.0f};
    // The point is player 6's own spot, (6 - 5, -(5 + 6)). Players 5 at (0, -10) and 7 at (2, -12)
    // are both 1.41 away, and the higher number wins.
    EXPECT_EQ(sel_near(mid, 0, 1u << 6), 7);
    EXPECT_EQ(sel_near(mid, 0, (1u << 6) | (1u << 7)), 5);
    EXPECT_EQ(sel_near(mid, 0, 0x7ff), 6) << "with everyone excluded the exclusions are ignored";
    const u8 nos[3] = {2, 9, 4};
    const float pts[3][3] = {{0, 1, 0}, {0, -1, 0}, {5, 5, 0}};
    const float zero[3] = {0, 0, 0};
    // Numbers 2 and 9 are both 1.0 away and 9 wins. The exclusion bits go by player number, not by
    // position in the list, so bit 9 leaves 2.
    EXPECT_EQ(sel_near(zero, 3, nos, pts, 0), 9);
    EXPECT_EQ(sel_near(zero, 3, nos, pts, 1u << 9), 2);
    // Team numbers end at 10.
    EXPECT_EQ(get_pw(0, 11), nullptr);

    // Distance to a segment; beyond either end -1.0.
    const float a[2] = {0, 0}, b[2] = {4, 0};
    // The point's foot on the line must lie within x 0 to 4, ends included: at x = 0 the distance
    // is 1, at -0.01 the result is already -1.
    const struct {
        float x, y, d;
    } seg[] = {{2, 3, 3}, {0, -1, 1}, {4, 2, 2}, {-0.01f, 0, -1}, {4.01f, 1, -1}, {9, 0, -1}};
    for (const auto& s : seg) {
        const float p[2] = {s.x, s.y};
        EXPECT_FLOAT_EQ(calc_len_point_segline_2d(p, a, b), s.d) << s.x << "," << s.y;
    }
    // The box 2 x 2.0 wide reaching 3.0 ahead of (0, -12) toward +y, the rest of the team far away.
    for (int i = 0; i < 11; i++) get_pw(u8(i))->pos[0] = -20.0f, get_pw(u8(i))->pos[1] = -40.0f;
    const struct {
        u8 no;
        float x, y;
    } at[] = {{4, 0.5f, -10.0f}, {5, -1.0f, -9.5f}, {8, 2.5f, -10.0f}, {9, 0.0f, -8.5f}, {6, 0.0f, -13.0f}};
    for (const auto& p : at) get_pw(p.no)->pos[0] = p.x, get_pw(p.no)->pos[1] = p.y;
    // Toward +y the box covers x from -2 to 2 and y from -12 to -9. Player 8 at x 2.5 and player 9
    // at y -8.5 fall just outside it.
    const float base[3] = {0.0f, -12.0f, 0.0f};
    const f32 up = 1.5707964f;
    EXPECT_EQ(chk_exist(0, base, 3.0f, up, 2.0f, 0), 2) << "4 and 5; 8 beside, 9 beyond, 6 behind";
    EXPECT_EQ(chk_exist(0, base, 3.0f, up, 2.0f, 1u << 5), 1);
    const float near_pt[3] = {-1.0f, -9.0f, 0.0f};
    // Both 4 and 5 are in the box; 5 is 0.5 from near_pt and 4 is about 1.8.
    EXPECT_EQ(get_exist(0, base, near_pt, 3.0f, up, 2.0f, 0), 5);
    // Turned toward -y, the box covers y from -12 to -15 and finds only 6, one unit away.
    EXPECT_EQ(get_exist(0, base, near_pt, 3.0f, -up, 0.5f, 0), 6);
    // Toward +x nobody is in the box, and 100 is returned for nobody.
    EXPECT_EQ(get_exist(0, base, near_pt, 1.0f, 0.0f, 0.5f, 0), 100);
    EXPECT_EQ(chk_exist(0, base, 1.0f, 0), 1) << "6 at exactly 1.0";
}

TEST_F(MatchInfoTest, CollisionPriority) {
    match_info.main_pl[0] = 3;
    match_info.main_pl[1] = 2;
    struct Case {
        const char* what;
        u8 global;
        s32 act;
        // One bit per global player, so 1 << 5 marks player 5 as the kicker.
        u32 kick_owner;
        s32 mi_state;
        int level;
    };
    const Case cases[] = {
        {"keeper catching", 11, 11, 0, MI_STATE_FREE, 10},
        {"kicker", 5, 0, 1u << 5, MI_STATE_FREE, 9},
        {"attacking main with the ball", 3, 0, 0, MI_STATE_DRIBBLE, 7},
        {"attacking main without", 3, 0, 0, MI_STATE_PASS, 5},
        {"another attacker", 4, 0, 0, MI_STATE_DRIBBLE, 3},
        {"defender sliding", 16, 10, 0, MI_STATE_DRIBBLE, 6},
        {"defender with the holder's number", 14, 0, 0, MI_STATE_DRIBBLE, 4},
        {"defending keeper", 11, 0, 0, MI_STATE_DRIBBLE, 8},
        {"another defender", 20, 0, 0, MI_STATE_DRIBBLE, 2},
    };
    for (const Case& c : cases) {
        _PWORK* p = get_pw(c.global);
        p->act = c.act;
        match_info.kick_owner = c.kick_owner;
        match_info.mi_state = c.mi_state;
        set_colli_pri(p);
        // The level is scaled by the 22 players and the global index added, so no two players
        // share a priority and no index can lift one over the next level. The catching keeper gets
        // 10 * 22 + 11 = 231, the kicker 9 * 22 + 5 = 203.
        EXPECT_EQ(p->colli_pri, c.level * 22 + c.global) << c.what;
        // The fixture is not rebuilt between these cases, and player 11 comes up again: with his
        // catching act left in place he would not be rated as a plain defending keeper.
        p->act = 0;
    }
}
