// The icons over the users' players: which icon wins, what the move-icon option hides, the quiet
// start of a restart, off-screen players and the computer's players.
#include <gtest/gtest.h>

#include <vector>

#include "app/savedata.h"
#include "match/camera.h"
#include "match/gui_marker.h"
#include "match/match_gui.h"
#include "match/matchslow.h"
#include "match/tests/match_info.h"
#include "match/tests/waza_moves.h"
#include "library/wii_memory.h"
#include "platform/os/os.h"

namespace {

// Puts a small match into chosen states, runs the icon drawing and checks which marker requests
// come out. Each test writes the shared match globals, calls disp_plyicon or
// disp_screen_out_user_info, and reads back what the marker component recorded in the fixture's
// list. One fixture holds the common start; one built on it adds a move table, another a camera
// and display positions. The off-screen pass has to run before the icon pass, because it records
// the off-screen users that the icon pass then looks at. The list grows until a test clears it, so
// a check on one call needs a clear before that call.
constexpr u16 OPTION_MOVE_ICONS = 0x40;

// Common start for the suites below: user 0 on the attacking main player with a full gauge, every
// exclamation timer stopped and nobody off screen. Derived fixtures call this SetUp first and then
// add to it.
class MatchIcon : public mitest::MatchInfoTest {
protected:
    // The base SetUp wipes match_info and the player records, so everything set here has to come
    // after it.
    void SetUp() override {
        MatchInfoTest::SetUp();
        g_Savedata_Usr.option = OPTION_MOVE_ICONS;
        // The base fixture does not reset this global, so it is cleared here and again in TearDown
        // to keep slow motion from leaking between tests.
        slow_flag = 0;
        // A negative timer is one that is not running; zeroed timers are replaced so that a test
        // shows only the exclamations it starts itself.
        for (auto& row : match_info.excla)
            for (f32& t : row) t = -1.0f;
        for (f32& t : match_info.gp_use_time) t = -1.0f;
        // The value 8 stands for no user, as it does in a player's user field; 0 would mean that
        // user 0's player is off screen.
        for (u8& u : match_info.screen_out_user) u = 8;
        // User 0 plays player 5 of team 0, its attacking main player, in a dribble.
        give(0, 5);
        match_info.off_tm = 0;
        match_info.main_pl[0] = 5;
        match_info.mi_state = 1;
        MI_getPlInfo(pl(5))->velkor = 1000;  // a full gauge: moves allowed
        // What the match asks of the marker component; its work is not built here, so nothing is
        // drawn and the requests show every choice, also those the display setting hides.
        calls.clear();
        // The marker component writes into this fixture's own list, so the pointer must not
        // outlive the fixture.
        GUI_MARKER::mpRequests = &calls;
    }
    // Unhooks the request list before the fixture that owns it is destroyed, and puts back the
    // option and the slow-motion flag, which are globals.
    void TearDown() override {
        GUI_MARKER::mpRequests = nullptr;
        g_Savedata_Usr.option = 0;
        slow_flag = 0;
        MatchInfoTest::TearDown();
    }
    std::vector<GUI_MARKER::REQUEST> calls;
    // The calls of one kind for player g in the last disp_plyicon.
    std::vector<GUI_MARKER::REQUEST> of(int g, GUI_MARKER::REQUEST::Kind kind) {
        // Copies the matching requests in the order they were made, so the result stays valid
        // after calls is cleared.
        std::vector<GUI_MARKER::REQUEST> v;
        for (const GUI_MARKER::REQUEST& c : calls)
            if (c.ply == g && c.kind == kind) v.push_back(c);
        return v;
    }
    // Runs one icon pass on an emptied list and gives the icon number. Anything but exactly one
    // ICON request for the player gives -1, so a missing or a doubled request fails a check that
    // expects 0 for "no icon".
    int icon(int g, unsigned mask = 0xffff) {
        calls.clear();
        disp_plyicon(mask);
        const auto v = of(g, GUI_MARKER::REQUEST::ICON);
        return v.size() == 1 ? v[0].b : -1;
    }
    // Reads the requests of the last pass without running one, so icon() or disp_plyicon must come
    // first. No guide and more than one guide both give 0.
    int guide(int g) {
        const auto v = of(g, GUI_MARKER::REQUEST::GUIDE);
        return v.size() == 1 ? v[0].a : 0;
    }
};

// Each row switches on several conditions at once, so the expected number shows which of them
// wins. The timers rank 1, 0, 2, 3, 4, not in index order: with all five running the icon is 2,
// from timer 1.
TEST_F(MatchIcon, TheFirstConditionThatHoldsChoosesTheIcon) {
    struct Case {
        const char* name;
        bool union_on;
        u8 shoot_lv;
        std::vector<int> excla;  // running timers
        int want;
    } cases[] = {
        {"nothing", false, 0, {}, 0},
        {"a special time running hides the full charge", false, 3, {}, -4},
        {"union shoot with a partner before the full charge", true, 3, {1}, 14},
        {"full charge before the exclamations", false, 3, {1, 0}, 10},
        {"timer 1 first", false, 0, {0, 1, 2, 3, 4}, 2},
        {"then timer 0", false, 0, {0, 2, 3, 4}, 4},
        {"then timer 2", false, 0, {2, 3, 4}, 6},
        {"then timer 3", false, 0, {3, 4}, 8},
        {"timer 4 last", false, 0, {4}, 16},
    };
    for (const Case& c : cases) {
        // Only player 5's column is reset, since he is the only player this table touches.
        for (auto& row : match_info.excla) row[5] = -1.0f;
        for (int t : c.excla) match_info.excla[t][5] = 30.0f;
        match_info.union_work[5].union_on = c.union_on ? 7 : 0;
        pl(5)->shoot_lv = c.shoot_lv;
        // A negative want marks the row with a special time running: off_sp_time becomes 1 instead
        // of the idle 4, and the expected icon is 0 although shoot_lv is 3. Only the sign of want
        // is used there.
        pl(5)->off_sp_time = c.want < 0 ? 1 : 4;
        EXPECT_EQ(icon(5), c.want < 0 ? 0 : c.want) << c.name;
        // Looks at the same pass that icon(5) has just run, to check the colour and second icon as
        // well.
        const auto v = of(5, GUI_MARKER::REQUEST::ICON);
        ASSERT_EQ(v.size(), 1u) << c.name;
        EXPECT_EQ(v[0].a, 0) << c.name << ": user 0's colour";
        EXPECT_EQ(v[0].c, 0) << c.name << ": no second icon";
    }
}

// The same player is asked again with the option cleared: the union icon 14 goes to 0, while guide
// 13 remains. Starting timer 3 then brings icon 8 back, which shows that exclamations do not
// depend on the option.
TEST_F(MatchIcon, WithTheMoveIconOptionOffOnlyExclamationsSlowMotionAndGuidesShow) {
    pl(5)->shoot_lv = 3;
    match_info.union_work[5].union_on = 7;
    match_info.press_on[0] = 1;
    EXPECT_EQ(icon(5), 14);
    g_Savedata_Usr.option = 0;
    EXPECT_EQ(icon(5), 0);
    EXPECT_EQ(guide(5), 13) << "the pressing guide stays";
    match_info.excla[3][5] = 10.0f;
    EXPECT_EQ(icon(5), 8);
    // The slow-motion icon of a computer player of the user's team stays too.
    slow_flag = 1;
    // Player 7 has no user of his own; his icon comes from user 0 being on the same team.
    match_mgr.slow_player = pl(7);
    match_info.mi_state = 9;
    EXPECT_EQ(icon(7), 19);
}

// Player 15 has both an exclamation and slow motion, and 19 wins over the exclamation's 2. With
// mask 0x3 the slow-motion icon is barred and the same player falls back to 2.
TEST_F(MatchIcon, ComputerPlayersShowOnlyTheSlowMotionIconInTheirUsersColour) {
    give(1, 12);  // user 1 plays for team 1
    slow_flag = 1;
    match_mgr.slow_player = pl(15);
    match_info.mi_state = 9;
    match_info.excla[1][15] = 30.0f;
    match_info.press_on[1] = 1;
    calls.clear();
    disp_plyicon(0xffff);
    const auto v = of(15, GUI_MARKER::REQUEST::ICON);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].a, 1) << "the lowest local user of the team";
    EXPECT_EQ(v[0].b, 19);
    EXPECT_EQ(guide(15), 0);
    // A computer player not in slow motion: its exclamation only.
    EXPECT_EQ(icon(16), 0);
    // Player 16 has no user and is not the slow-motion player, so timer 0 alone gives him icon 4.
    match_info.excla[0][16] = 30.0f;
    EXPECT_EQ(icon(16), 4);
    // Left out of the mask: no slow-motion icon.
    EXPECT_EQ(icon(15, 0x3), 2);
    // A team without a local user gets none.
    slow_flag = 1;
    match_mgr.slow_player = pl(3);
    match_info.mi_state = 9;
    // Takes user 0 off player 5 by hand. MI_setUserBit has to follow a direct write to the user
    // field, just as give() does it, or the team would still count as having a local user.
    get_pw(5)->user = 8;
    MI_setUserBit();
    EXPECT_EQ(icon(3), 0);
}

// Sets the off-screen record directly instead of going through a camera. The ICON request is still
// made, but with -1 as its marker and 0 as its icon, so the check is on its contents and not on
// its absence.
TEST_F(MatchIcon, AnOffScreenUsersPlayerGetsOnlyTheEdgePointer) {
    pl(5)->shoot_lv = 3;
    match_info.press_on[0] = 1;
    match_info.screen_out_user[5] = 0;
    calls.clear();
    disp_plyicon(0xffff);
    const auto v = of(5, GUI_MARKER::REQUEST::ICON);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].a, -1);
    EXPECT_EQ(v[0].b, 0);
    EXPECT_TRUE(of(5, GUI_MARKER::REQUEST::GUIDE).empty());
}

// Tests both sides of the limit: at 5.5 the guide is held back, at exactly 6.0 it is shown. The
// full charge would give 10 in play, yet icon 4 from timer 0 appears on both sides.
TEST_F(MatchIcon, ARestartsFirstSixFramesShowOnlyExclamations) {
    match_info.press_on[0] = 1;
    pl(5)->shoot_lv = 3;
    match_info.excla[0][5] = 30.0f;
    for (s32 state : {MM_STATE_THROWIN, MM_STATE_CORNERKICK, MM_STATE_GOALKICK, MM_STATE_FREEKICK, MM_STATE_PENALTYKICK}) {
        match_mgr.state = state;
        match_mgr.state_timer = 5.5f;
        EXPECT_EQ(icon(5), 4) << state;
        EXPECT_EQ(guide(5), 0) << state;
        match_mgr.state_timer = 6.0f;
        EXPECT_EQ(icon(5), 4) << state << ": the move icons show only in play";
        EXPECT_EQ(guide(5), 13) << state;
    }
    // The kick-off is not quiet.
    match_mgr.state = MM_STATE_KICKOFF;
    match_mgr.state_timer = 0.0f;
    // The result is not needed; the call refills the request list that guide() reads next.
    icon(5);
    EXPECT_EQ(guide(5), 13);
}

// The display timers are counted down by the icon pass itself. The base fixture sets frames_f to
// 2, so one call takes 60 to 58 and 10 to 8.
TEST_F(MatchIcon, AGpUseDisplayReplacesTheGuideAndTheTimersRunDown) {
    match_info.press_on[0] = 1;
    match_info.gp_use_time[5] = 60.0f;
    match_info.ig_use_time[5] = 10.0f;
    icon(5);
    EXPECT_EQ(of(5, GUI_MARKER::REQUEST::GP).size(), 1u);
    EXPECT_TRUE(of(5, GUI_MARKER::REQUEST::GUIDE).empty());
    EXPECT_FLOAT_EQ(match_info.gp_use_time[5], 60.0f - klvwk.frames_f);
    EXPECT_FLOAT_EQ(match_info.ig_use_time[5], 10.0f - klvwk.frames_f);
    // Stops the display timer: the guide returns, and the pass must leave -1 as it is, not count
    // it further down.
    match_info.gp_use_time[5] = -1.0f;
    icon(5);
    EXPECT_TRUE(of(5, GUI_MARKER::REQUEST::GP).empty());
    EXPECT_EQ(guide(5), 13);
    EXPECT_FLOAT_EQ(match_info.gp_use_time[5], -1.0f) << "a parked timer stays";
}


// Raises the shoot request by setting its bit, the same one as SHOOT_REQUEST, and leaves the other
// request bits alone.
void pl_req(int g) { get_pw(u8(g))->act_req |= 0x8; }
// The main player 5 charged to 6 with his union move, in reach of player 7.
void union_ready() {
    // Exactly 6 is enough; the case with 5.9 shows that less is not. The 13 below is the UNION id
    // of the move table, so this setup needs MatchIconMoves.
    get_pw(5)->shoot_power = 6.0f;
    match_info.union_work[5].union_waza = 13;
}
// Defender 15 with a blocking shot, the flying ball d metres from him.
void block_ready(f32 d) {
    // The id 14 is BLOCK in the move table installed by MatchIconMoves.
    match_info.pl_waza[15][0] = 14;
    match_info.mi_state = 9;
    const _PWORK* p = get_pw(15);
    // The ball is shifted along x alone, with y and z copied from the player, so its distance from
    // him is exactly d.
    pwk[1].pos[0] = p->pos[0] + d;
    pwk[1].pos[1] = p->pos[1];
    pwk[1].pos[2] = p->pos[2];
}

// ---- The move icons, with moves of our own ----

constexpr int SHOOT = 10, OFFENSE = 11, DEFENSE = 12, UNION = 13, BLOCK = 14;
constexpr u32 SHOOT_REQUEST = 0x8;

// Adds a move table with one move of each sort, and a second user who holds an attacker and a
// defender, so that the icons which depend on a player's moves can be tested.
class MatchIconMoves : public MatchIcon {
public:
    // Public because the cases' setup functions reach it through a MatchIconMoves reference, which
    // the derived test class could not do with a protected member.
    wztest::MoveTables moves;

protected:
    void SetUp() override {
        MatchIcon::SetUp();
        // The records are patched at 140 times the move id, so the ids have to be added before the
        // writes below, and the table is installed only when it is complete.
        for (int id : {SHOOT, OFFENSE, DEFENSE, UNION, BLOCK}) moves.add({id});
        put_be16(&moves.def[140 * BLOCK + 10], 2);   // a shot that blocks
        put_be16(&moves.def[140 * BLOCK + 12], 0);   // output range row 0: 3 m
        // Player ids are 100 plus the global index, so 107 names player 7.
        put_be16(&moves.def[140 * UNION + 26], 107);  // player 7 is the union move's candidate
        moves.install();
        // The 3 m reach of range row 0, held as 300; the cases put the ball at 2.9 and 3.1 to test
        // either side of it.
        param(2106, 300);
        // User 1 plays team 0's player 7 and team 1's player 15.
        give(1, 7);
        // A second give() to the same user does not take the first player away, so user 1 now
        // holds both 7 and 15.
        give(1, 15);
        // Without a full gauge a player gets no move icon, and the base fixture fills only player
        // 5's.
        for (int g : {5, 7, 15}) MI_getPlInfo(pl(g))->velkor = 1000;
    }
    void TearDown() override {
        // Clears the move ids the players hold before the table they refer to is uninstalled.
        for (int g = 0; g < 22; g++)
            for (s16& w : match_info.pl_waza[g]) w = 0;
        wztest::MoveTables::uninstall();
        MatchIcon::TearDown();
    }
    // Icon and sub of player g.
    std::pair<int, int> shown(int g) {
        // Like icon(), but also gives the second icon; a missing or doubled request gives the pair
        // -1, -1, which no case expects.
        calls.clear();
        disp_plyicon(0xffff);
        const auto v = of(g, GUI_MARKER::REQUEST::ICON);
        return v.size() == 1 ? std::pair<int, int>{v[0].b, v[0].c} : std::pair<int, int>{-1, -1};
    }
};

// One table for three roles: the attacking main player 5, his team-mate 7 and the defender 15.
// Rows that differ in a single condition sit together, so a failure points at that condition or at
// its place in the order.
TEST_F(MatchIconMoves, EachPlayersConditionsInTheirOrder) {
    using wztest::give_move;
    struct Case {
        const char* name;
        int g;
        // A plain function pointer, so the setups cannot capture anything and reach the fixture
        // only through their argument.
        void (*setup)(MatchIconMoves&);
        int icon, sub;
    } cases[] = {
        // The attacking main player, user 0's player 5.
        {"shoot move with the request", 5, [](MatchIconMoves&) { give_move(5, wztest::SHOOT0, SHOOT); pl_req(5); }, 9, 0},
        {"a later shoot slot counts", 5, [](MatchIconMoves&) { give_move(5, wztest::SHOOT0, SHOOT, 2); pl_req(5); }, 9, 0},
        {"shoot move without the request: the offense move", 5,
         [](MatchIconMoves&) { give_move(5, wztest::SHOOT0, SHOOT); give_move(5, wztest::OFFENSE, OFFENSE); }, 11, 0},
        {"offense move with the third exclamation", 5,
         [](MatchIconMoves&) {
             give_move(5, wztest::OFFENSE, OFFENSE);
             match_info.excla[2][5] = 20.0f;
         },
         11, 6},
        {"the union move without a shoot move", 5,
         [](MatchIconMoves&) {
             match_info.union_work[5].union_waza = UNION;
             pl_req(5);
         },
         9, 0},
        {"a shoot move without the request: no union icon either", 5,
         [](MatchIconMoves&) {
             // A shoot move in a slot blocks the union move's icon even when its own request is
             // missing, so the result is 0 and not 9.
             give_move(5, wztest::SHOOT0, SHOOT);
             match_info.union_work[5].union_waza = UNION;
         },
         0, 0},
        {"a full charge before the shoot move", 5,
         [](MatchIconMoves&) {
             give_move(5, wztest::SHOOT0, SHOOT);
             pl_req(5);
             get_pw(5)->shoot_lv = 3;
         },
         10, 0},
        {"a union partner before everything", 5,
         [](MatchIconMoves&) {
             // Four conditions are prepared together: the partner's 14 wins over the full charge's
             // 10 and the shoot move's 9.
             give_move(5, wztest::SHOOT0, SHOOT);
             pl_req(5);
             get_pw(5)->shoot_lv = 3;
             match_info.union_work[5].union_on = 1;
         },
         14, 0},
        {"no moves without a full gauge", 5,
         [](MatchIconMoves&) {
             give_move(5, wztest::SHOOT0, SHOOT);
             pl_req(5);
             // One below the 1000 of a full gauge, which is enough to hide the shoot icon.
             MI_getPlInfo(get_pw(5))->velkor = 999;
         },
         0, 0},
        {"the slow-motion shooter", 5,
         [](MatchIconMoves&) {
             give_move(5, wztest::OFFENSE, OFFENSE);
             match_info.mi_state = 9;
             match_mgr.slow_req = 1;
             match_mgr.slow_player = get_pw(5);
         },
         19, 0},
        // User 1's attacker 7 joins the main player's union shoot.
        {"joins the union shoot", 7, [](MatchIconMoves&) { union_ready(); }, 15, 0},
        {"the main player's charge below 6", 7,
         [](MatchIconMoves&) {
             union_ready();
             get_pw(5)->shoot_power = 5.9f;
         },
         0, 0},
        {"the main player already has a partner", 7,
         [](MatchIconMoves&) {
             union_ready();
             match_info.union_work[5].union_on = 1;
         },
         0, 0},
        {"not a candidate of the move", 7,
         [](MatchIconMoves& t) {
             union_ready();
             // The ids in this match run from 100 to 121, so 199 matches nobody and player 7 is no
             // longer a candidate.
             put_be16(&t.moves.def[140 * UNION + 26], 199);
         },
         0, 0},
        // User 1's defender 15.
        {"defense move", 15, [](MatchIconMoves&) { give_move(15, wztest::DEFENSE, DEFENSE); }, 11, 0},
        {"defense move with the third exclamation", 15,
         [](MatchIconMoves&) {
             give_move(15, wztest::DEFENSE, DEFENSE);
             // Timers 2 and 4 both run, but there is room for one second icon: timer 2's 6 is
             // shown, and timer 4's 16 is not.
             match_info.excla[2][15] = 20.0f;
             match_info.excla[4][15] = 20.0f;
         },
         11, 6},
        {"a blocking shot within reach of the flying ball", 15, [](MatchIconMoves&) { block_ready(2.9f); }, 19, 0},
        {"the flying ball out of reach", 15, [](MatchIconMoves&) { block_ready(3.1f); }, 0, 0},
        {"a shot that does not block", 15,
         [](MatchIconMoves&) {
             // The ball is well within 3 m, so only the change to a move without the blocking
             // value can remove the icon.
             block_ready(1.0f);
             match_info.pl_waza[15][0] = SHOOT;
         },
         0, 0},
        {"the slow-motion player before his defense move", 15,
         [](MatchIconMoves&) {
             give_move(15, wztest::DEFENSE, DEFENSE);
             match_info.mi_state = 9;
             match_mgr.slow_req = 1;
             match_mgr.slow_player = get_pw(15);
         },
         19, 0},
        {"the exclamation when nothing else holds", 15, [](MatchIconMoves&) { match_info.excla[4][15] = 20.0f; }, 16, 0},
    };
    for (const Case& c : cases) {
        // Each case from the same start.
        for (int g = 0; g < 22; g++) {
            // Everything a setup may write has to be undone here, since SetUp runs once for the
            // whole table. A new case that touches another field needs that field reset as well.
            for (s16& w : match_info.pl_waza[g]) w = 0;
            for (auto& row : match_info.excla) row[g] = -1.0f;
            pl(g)->act_req = 0;
            pl(g)->shoot_lv = 0;
            pl(g)->shoot_power = 0.0f;
            match_info.union_work[g] = MP_UNION_WORK{};
        }
        // Restores the candidate and then the gauges, which the "not a candidate" and "full gauge"
        // cases overwrite.
        put_be16(&moves.def[140 * UNION + 26], 107);
        for (int g : {5, 7, 15}) MI_getPlInfo(pl(g))->velkor = 1000;
        match_info.mi_state = 1;
        match_mgr.slow_req = 0;
        match_mgr.slow_player = nullptr;
        // The ball goes back to the origin. Player 15 stands at x -1, y 9, about 9 m away and so
        // out of his reach.
        pwk[1].pos[0] = pwk[1].pos[1] = pwk[1].pos[2] = 0.0f;
        c.setup(*this);
        EXPECT_EQ(shown(c.g), (std::pair<int, int>{c.icon, c.sub})) << c.name;
    }
}

// While the duel's moves are picked only the offense and defense moves show, for both users.
TEST_F(MatchIconMoves, ThePickStepShowsOnlyTheDuelsMoves) {
    // Step 96 is the pick and step 98 lies after it. The moves and player 5's gauge do not change
    // between the two checks, so the step alone turns his icon from 11 to 0.
    match_mgr.state = MM_STATE_WAZAPFM;
    match_mgr.step = 96;
    wztest::give_move(5, wztest::SHOOT0, SHOOT);
    pl(5)->act_req = SHOOT_REQUEST;
    EXPECT_EQ(shown(5), (std::pair<int, int>{0, 0})) << "no shoot icon in the pick";
    wztest::give_move(5, wztest::OFFENSE, OFFENSE);
    wztest::give_move(15, wztest::DEFENSE, DEFENSE);
    EXPECT_EQ(shown(5), (std::pair<int, int>{11, 0}));
    EXPECT_EQ(shown(15), (std::pair<int, int>{11, 0}));
    // Empties only the defender's gauge, to show that the pick step asks for a full gauge too.
    MI_getPlInfo(pl(15))->velkor = 0;
    EXPECT_EQ(shown(15), (std::pair<int, int>{0, 0})) << "without a full gauge";
    match_mgr.step = 98;
    EXPECT_EQ(shown(5), (std::pair<int, int>{0, 0})) << "after the pick";
}


// ---- Off-screen players, seen through the library's camera ----

class MatchIconScreen : public MatchIcon {
protected:
    static void SetUpTestSuite() {
        OSInit();
        // A static local, so the heaps are set up once per process even if the suite is run again.
        static bool heaps = klvInitMem() != 0;  // the test camera's block
        ASSERT_TRUE(heaps);
    }
    // Owned by the fixture while the global player records point into it; TearDown therefore
    // clears those pointers.
    _PDISP disp[22];
    void SetUp() override {
        MatchIcon::SetUp();
        klvwk.scr_w = 640, klvwk.scr_h = 480;
        klvwk.cam_fov = 40, klvwk.cam_near = 1.0f, klvwk.cam_far = 1000.0f, klvwk.aspect = 4.0f / 3.0f;
        klvwk.cam_roll = 0.0f;
        // Behind team 0's goal line, high, looking at the centre spot.
        const f32 eye[3] = {0.0f, -60.0f, 30.0f}, trg[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = eye[k], klvwk.cam_trg[k] = trg[k];
        for (int i = 0; i < 22; i++) {
            disp[i] = _PDISP{};
            pl(i)->disp = &disp[i];
            // Both the match position and the display position go to the centre spot, the point
            // the camera looks at.
            at(i, 0.0f, 0.0f);  // on screen
            disp[i].pos[0] = disp[i].pos[1] = disp[i].pos[2] = 0.0f;
        }
        give(1, 15);
    }
    void TearDown() override {
        for (int i = 0; i < 22; i++) pl(i)->disp = nullptr;
        MatchIcon::TearDown();
    }
    // Moves both positions so that they agree. The eye is about 67 m from the centre spot, so 200
    // m sideways is roughly 71 degrees off the view axis.
    void away(int i) { disp[i].pos[0] = pl(i)->pos[0] = 200.0f; }  // far off to the side
    int pointers(int g) { return int(of(g, GUI_MARKER::REQUEST::SCREEN_OUT).size()); }
};

TEST_F(MatchIconScreen, ALocalUsersPlayerOffScreenGetsTheEdgePointerAndNoIcon) {
    away(5);
    away(15);
    away(3);  // the computer's
    pl(15)->user = 4;  // a remote user's
    match_info.excla[0][5] = 30.0f;
    calls.clear();
    disp_screen_out_user_info();
    // The record holds the user's number, here 0, and not a yes or no; 8 is the value for a player
    // who needs no pointer.
    EXPECT_EQ(match_info.screen_out_user[5], 0);
    EXPECT_EQ(pointers(5), 1);
    EXPECT_EQ(of(5, GUI_MARKER::REQUEST::FUKI).size(), 1u);
    // Three reasons for no pointer: 3 has no user, 15 belongs to a remote user, and 7 is on
    // screen.
    for (int g : {3, 15, 7}) {
        EXPECT_EQ(match_info.screen_out_user[g], 8) << g;
        EXPECT_EQ(pointers(g), 0) << g;
    }
    // The list is not cleared first, which does no harm because the earlier pass made pointer
    // requests and the check below counts only ICON ones.
    disp_plyicon(0xffff);
    const auto v = of(5, GUI_MARKER::REQUEST::ICON);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].a, -1) << "no marker";
    EXPECT_EQ(v[0].b, 0) << "no icon above the player";
    // Back on screen: the icon again, no pointer.
    disp[5].pos[0] = pl(5)->pos[0] = 0.0f;
    calls.clear();
    disp_screen_out_user_info();
    EXPECT_EQ(match_info.screen_out_user[5], 8);
    EXPECT_EQ(pointers(5), 0);
    // Timer 0 was started at the top of the test, hence icon 4 as soon as the player is back in
    // view.
    EXPECT_EQ(icon(5), 4);
}

TEST_F(MatchIconScreen, NoPointersDuringScenesPresentationsAndAQuietRestart) {
    away(5);
    struct Case {
        const char* name;
        s32 state;
        f32 timer;
        bool pointer;
    } cases[] = {
        {"in play", MM_STATE_INPLAY, 0.0f, true},
        {"the kick-off's first frames", MM_STATE_KICKOFF, 1.0f, true},
        {"a throw-in's first frames", MM_STATE_THROWIN, 5.9f, false},
        {"a throw-in after them", MM_STATE_THROWIN, 6.0f, true},
        {"a duel", MM_STATE_MATCHUP, 20.0f, false},
        {"a move's performance", MM_STATE_WAZAPFM, 20.0f, false},
        {"the keeper's move", MM_STATE_GKWAZA, 20.0f, false},
        {"after a move", MM_STATE_WAZARETURN, 20.0f, false},
        {"a goal", MM_STATE_GOAL, 20.0f, false},
    };
    for (const Case& c : cases) {
        match_mgr.state = c.state;
        match_mgr.state_timer = c.timer;
        // A leftover value that is neither expected result, so the check fails if the pass does
        // not write the record afresh.
        match_info.screen_out_user[5] = 3;  // last frame's
        calls.clear();
        disp_screen_out_user_info();
        EXPECT_EQ(match_info.screen_out_user[5], c.pointer ? 0 : 8) << c.name;
        EXPECT_EQ(pointers(5), c.pointer ? 1 : 0) << c.name;
    }
}

// The penalty's camera (mode 5) looks from behind the spot: off-screen users are still recorded, but
// their edge pointers are not drawn; the throw-in's camera draws them.
TEST_F(MatchIconScreen, ThePenaltyCameraHidesTheEdgePointers) {
    away(5);
    struct Case {
        const char* name;
        s32 state;
        int mode;
        int pointers;
    } cases[] = {
        {"a penalty", MM_STATE_PENALTYKICK, CAMERA_MODE_PENALTY, 0},
        {"a throw-in", MM_STATE_THROWIN, CAMERA_MODE_THROWIN, 1},
    };
    for (const Case& c : cases) {
        match_mgr.state = c.state;
        match_mgr.state_timer = 20.0f;  // past the restart's quiet start
        // The camera picks its mode from the match state, so the state must be set before this
        // call.
        CameraRestart();
        ASSERT_EQ(CameraGetMode(), c.mode) << c.name;
        calls.clear();
        disp_screen_out_user_info();
        // The record is 0 in both cases; only the drawing of the pointer depends on the camera's
        // mode.
        EXPECT_EQ(match_info.screen_out_user[5], 0) << c.name;
        EXPECT_EQ(pointers(5), c.pointers) << c.name;
    }
    // The camera's mode outlives the test and SetUp does not restart it, so it is put back to play
    // here.
    match_mgr.state = MM_STATE_INPLAY;
    CameraRestart();
}

}  // namespace
