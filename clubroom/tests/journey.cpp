// The training journey's rules against a set clock and fixture room parameters: who may go, the
// course states, the greeting, paying, calling back, collecting, the member select and the line-up
// editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/savedata.h"
#include "clubroom/clubroom_actor.h"
#include "ui/ClubroomComment.h"
#include "clubroom/clubroom_menu.h"
#include "clubroom/clubroom_menu_syugyo.h"
#include "clubroom/tests/room_program.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "library/klv_calc.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/MenuTpData.h"

namespace {

using namespace clubroomtest;
using Journey = ClubroomMenuSyugyo;

// Checks the training journey in two layers. JourneyRules fills the save and a parameter table and
// calls the menu's rule methods directly, while JourneyRoom opens the room, switches it to mode 26
// and drives the same menu with pad presses, frame by frame. Both point EM::s_clock at a function
// returning g_now, so time passes only when a test moves that value. The save and the clock are
// global, which is why the fixtures prepare them before each test and put the real clock back
// afterwards.
OSTime g_now;
OSTime test_clock() { return g_now; }

class JourneyRules : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        EM::s_clock = test_clock;
        // The clock stands still at 400 days until a test adds to it, so the remaining times below
        // come out exact.
        g_now = OSSecondsToTicks(OSTime(86400) * 400);
        // members 3, 4, 5, 6, 8; costs 100 .. 2500; 3 h, 6 h, 12 h, 24 h, 48 h
        const int members[5] = {3, 4, 5, 6, 8}, costs[5] = {100, 300, 600, 1200, 2500};
        // Durations are written as hours times 100 plus minutes: 300 is 3 h and 4830 is 48 h 30
        // min.
        const int hours[5] = {300, 600, 1200, 2400, 4830};
        for (int k = 0; k < 5; k++) {
            // Each parameter takes five neighbouring slots, one for each course, so course 2 finds
            // its members at 100, its cost at 105 and its duration at 110.
            params[98 + k] = members[k], params[103 + k] = costs[k], params[108 + k] = hours[k];
            // The base rewards: TP from 113, bond from 118, awakening from 123. Course 1 therefore
            // gives 30, 6 and 15.
            params[113 + k] = 20 + 10 * k, params[118 + k] = 5 + k, params[123 + k] = 10 + 5 * k;
        }
        const int bonus[6] = {5, 2, 3, 8, 3, 5};
        // The first three are added for each match and the last three for each training, in the
        // order TP, bond, awakening.
        for (int i = 0; i < 6; i++) params[128 + i] = bonus[i];
        putTable(EM::TBL_ROOMPARAM, params.data(), params.size());
        // nobody owned, an empty line-up
        for (int id = 1; id <= 411; id++) Savedata_SetPlayerFlag(id, 2, false);
        for (SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) m.player = 0;
        // Flag 2108 records that the first visit is over. Left unset, Greeting would give its
        // first-visit lines whatever else a test prepares.
        Savedata_SetFlag(2108, true);
        // A fixed seed makes the random choices repeat from run to run.
        klvRndInit(5);
    }
    void TearDown() override {
        // s_clock is static, so a test clock left in place would go on standing still for the
        // tests that follow.
        EM::s_clock = OSGetTime;
        EM::initialize();
        RoomProgram::TearDown();
    }
    std::vector<be<s32>> params = std::vector<be<s32>>(EM::ROOMPARAM_NUM);
    // Player flag 2 is what the journey counts as owned.
    static void own(int first, int last) {
        for (int id = first; id <= last; id++) Savedata_SetPlayerFlag(id, 2, true);
    }
    // Fills the line-up from its first place and leaves the places after the list as they were.
    // The list must not be longer than the line-up.
    static void lineUp(std::initializer_list<int> ids) {
        int s = 0;
        for (int id : ids) g_Savedata_Usr.team.member[s++].player = u32(id);
    }
    // State 0 is a free slot, 1 a running course and 2 an ended one waiting for collection. Only
    // as many member places as ids given are written, so earlier members stay behind, and the end
    // time is not touched.
    static void away(int k, int state, std::initializer_list<int> ids) {
        SV_ROOM_SYUGYO& s = g_Savedata_Usr.syugyo[k];
        s.state = state;
        int i = 0;
        for (int id : ids) s.member[i++] = id;
    }
    static int state(int k) { return g_Savedata_Usr.syugyo[k].state.get(); }
    Journey j;
    void SetUpMenu() { j.init(1, 3858, 3890); }
};

TEST_F(JourneyRules, AvailablePlayersAreTheOwnedOnesOutsideTheLineUpAndAwayOnes) {
    own(1, 30);
    lineUp({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    away(0, 1, {17, 18});
    away(1, 2, {19});
    away(2, 0, {20});        // free: not away
    away(3, 1, {500, 0});    // an id outside 1-411 counts as empty
    // Players 17, 18 and 19 are away, which leaves 11. The free slot and the id 500 take nobody
    // off the count.
    EXPECT_EQ(Journey::AvailableMembers(), 30 - 16 - 3);
}

TEST_F(JourneyRules, CourseStatesTestTheMemberShortageFirst) {
    SetUpMenu();
    own(1, 7);  // five available: two are away
    Savedata_SetVelkorPoint(200);
    // setSyugyo gives the course ten hours to run; away then adds the members without changing
    // that end.
    EM::setSyugyo(4, 10, 0);
    away(4, 1, {6, 7});
    // This call works out m_state and m_sel for the courses, so it must run before they are read
    // and again once the clock has moved.
    j._task_CourseSelectIn();
    // Five players are free and 200 points are in hand. Course 2 needs exactly five, so just its
    // points fall short; course 3 needs 6 players and 1200 points, and of its two shortages the
    // members are reported.
    struct Case {
        int course, sel;
        const char* label;
    } const cases[] = {
        {0, Journey::SEL_OK, "CSR_NORM00"},           // 3 members, 100 points
        {1, Journey::SEL_LACK_POINT, "CSR_LACK_P"},   // 4 members, 300 points
        {2, Journey::SEL_LACK_POINT, "CSR_LACK_P"},   // 5 members, 600 points
        {3, Journey::SEL_LACK_MEMBER, "CSR_LACK_MEMBER"},  // both short
        {4, Journey::SEL_OK, "CSR_NOW"},              // running stays selectable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(j.m_sel[c.course], c.sel) << c.course;
        EXPECT_STREQ(j.CourseLabel(c.course), c.label) << c.course;
    }
    g_now += OSSecondsToTicks(OSTime(3600) * 100);
    j._task_CourseSelectIn();
    EXPECT_EQ(j.m_state[4], 2) << "the clock passed its end";
    EXPECT_STREQ(j.CourseLabel(4), "CSR_END");
}

TEST_F(JourneyRules, PayingStartsTheSlotWithItsMembersAndTakesTheCostDownToZero) {
    SetUpMenu();
    own(1, 40);
    lineUp({1, 2, 3});
    // Course 2 costs 600: 1000 points leave 400, and 100 points stop at 0 instead of going below
    // it.
    struct Case {
        long points, after;
    } const cases[] = {{1000, 400}, {100, 0}};
    for (const Case& c : cases) {
        // Each case needs a free slot, since a slot that is already running is not paid for again.
        g_Savedata_Usr.syugyo[2] = SV_ROOM_SYUGYO{};
        Savedata_SetVelkorPoint(c.points);
        // Stands in for member select: m_chosenNum says how many entries of m_chosen count, and
        // five is what course 2 requires.
        j.m_chosenNum = 5;
        const s32 chosen[5] = {20, 21, 22, 23, 24};
        std::copy(chosen, chosen + 5, j.m_chosen);
        EXPECT_FALSE(j._task_TeamOrgCheck()) << "no line-up member leaves";
        EXPECT_EQ(j.StartJourney(2), 0);
        j.ApplyPoints();
        EXPECT_EQ(state(2), 1);
        // The five chosen take places 0 to 4 and the other eleven must read 0, the mark of an
        // empty place.
        for (int i = 0; i < 16; i++) EXPECT_EQ(g_Savedata_Usr.syugyo[2].member[i].get(), i < 5 ? chosen[i] : 0);
        EXPECT_EQ(Savedata_GetVelkorPoint(), c.after) << c.points;
        int h = 0, m = 0;
        EM::getSyugyoRestTime(&g_Savedata_Usr.syugyo[2], &h, &m);
        // The clock has not moved since the start, so all twelve hours remain: 12 * 100 + 0.
        EXPECT_EQ(h * 100 + m, 1200);
    }
    EXPECT_EQ(j.StartJourney(2), 0);
    j.ApplyPoints();
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0) << "a running slot is not paid again";
}

TEST_F(JourneyRules, GreetingRulesAndTheGrowthResultsFlag) {
    char q[Journey::kQueue][16];
    Savedata_SetFlag(2108, false);
    away(0, 1, {5});
    // The growth results flag is set along with the first visit. Its line loses to the first-visit
    // lines, yet the flag is used up all the same and cannot bring that line on a later visit.
    EM::setEventFlag(0x80);
    ASSERT_EQ(Journey::Greeting(q), 2) << "the first visit wins over all";
    EXPECT_STREQ(q[0], "FIRST00");
    EXPECT_STREQ(q[1], "FIRST01");
    EXPECT_TRUE(Savedata_ChkFlag(2108));
    EXPECT_FALSE(EM::isEventFlag(0x80));

    std::vector<std::string> seen;
    // Greeting clears 0x80 each time, so every round sets it again. The line is drawn at random,
    // and thirty draws are reduced below to the distinct labels.
    for (int i = 0; i < 30; i++) {
        EM::setEventFlag(0x80);
        ASSERT_EQ(Journey::Greeting(q), 1);
        EXPECT_FALSE(EM::isEventFlag(0x80));
        seen.push_back(q[0]);
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"IN_KIZUNA00", "IN_KIZUNA01", "IN_KIZUNA02"}));

    // With 0x80 used up the slots decide: slot 0 running gives IN_NOW, an ended slot beside it
    // wins with IN_END, and once both are free the ordinary lines return.
    Journey::Greeting(q);
    EXPECT_STREQ(q[0], "IN_NOW");
    away(1, 2, {6});
    Journey::Greeting(q);
    EXPECT_STREQ(q[0], "IN_END");
    away(0, 0, {}), away(1, 0, {});
    Journey::Greeting(q);
    // rfind from position 0 can match only at the start, so this accepts any label beginning with
    // IN_NORM0.
    EXPECT_EQ(std::string(q[0]).rfind("IN_NORM0", 0), 0u) << q[0];
}

TEST_F(JourneyRules, RewardStarsByTheSecondAndThirdLevels) {
    // The second level lies at 134 and the third at 137, with the bond's one slot further on. A
    // reward equal to a level has reached it, so TP 30 earns two stars.
    params[134] = 30, params[137] = 50;  // TP
    params[135] = 6, params[138] = 10;   // bond
    // Both must give no star at all, where even a small positive reward gives one.
    params[123] = 0, params[124] = -4;   // awakening bases of courses 0 and 1
    struct Case {
        int course, kind, stars;
    } const cases[] = {
        {0, 0, 1},  // TP 20
        {1, 0, 2},  // TP 30: the second level reached
        {2, 0, 2},  // TP 40
        {3, 0, 3},  // TP 50: the third
        {0, 1, 1},  // bond 5
        {1, 1, 2},  // bond 6
        {4, 1, 2},  // bond 9: below the third level (10)
        {0, 2, 0},  // no base: the "none" mark
        {1, 2, 0},  // a negative base too
        {5, 0, 0},  // no such course
    };
    // SetUp put the table in place before these edits, so it is put again before the rule reads
    // it.
    putTable(EM::TBL_ROOMPARAM, params.data(), params.size());
    for (const Case& c : cases) EXPECT_EQ(Journey::RewardStars(c.course, c.kind), c.stars) << c.course << "/" << c.kind;
}

// The course buttons: each course on one button, the cursor's on the front one; the running and
// ended marks, the cover of a course that cannot be chosen and the member count of a free one.
TEST_F(JourneyRules, CourseButtonsShowMarksCoverAndMemberCount) {
    own(1, 40);
    // setSyugyo gives course 1 an end five hours ahead, and away adds its members. Slot 2 below is
    // simply marked as ended.
    EM::setSyugyo(1, 5, 0);
    away(1, 1, {3, 4, 5});
    away(2, 2, {6, 7, 8, 9});
    Savedata_SetVelkorPoint(0);  // the free courses cannot be paid
    // The cursor has to be set before RefreshButtons, which deals the courses out to the buttons
    // with the cursor's course in front.
    j.m_cursor = 2;
    j._task_CourseSelectIn();
    j.RefreshButtons();
    EXPECT_EQ(j.m_button[0].button, 2) << "the front button is the cursor's";
    // Only the front button's course is fixed here. Sorting the rest shows that each course
    // appears once without relying on their order.
    std::vector<int> shown;
    for (const Journey::ButtonCB& b : j.m_button) shown.push_back(b.button);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
    // Finds the button that carries the course and calls its draw callback with the part's kind
    // and argument in the first two user data words. A return of 0 means the part is drawn; a
    // course on no button counts as hidden.
    auto visible = [&](int course, int kind, int arg) {
        for (Journey::ButtonCB& b : j.m_button) {
            if (b.button != course) continue;
            SSAL_USER_DATA ud{};
            ud.lRect[0] = kind, ud.lRect[1] = arg;
            return b.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, nullptr) == 0;
        }
        return false;
    };
    const int count0 = params[98].get();
    // Kind 31 is the mark, with argument 0 for running and 1 for ended, 32 the cover and 33 the
    // member count. Course 0 needs 3 players, so its count is drawn for argument 3 and not for 4,
    // while running course 1 hides even its own number.
    struct Case {
        int course, kind, arg;
        bool shown;
    } const cases[] = {
        {1, 31, 0, true},  {1, 31, 1, false}, {2, 31, 1, true},  {2, 31, 0, false}, {0, 31, 0, false},
        {0, 32, 0, true},  {1, 32, 0, false}, {2, 32, 0, false},  // the cover: points short, running, ended
        {0, 33, count0, true}, {0, 33, count0 + 1, false}, {1, 33, params[99].get(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(c.course, c.kind, c.arg), c.shown) << c.course << " kind " << c.kind << " arg " << c.arg;
}

// The member board's groups by screen (the line-up window taking the grid's place in the editor),
// and its parts that follow the cursors, the chosen places and the pay window's choice.
TEST_F(JourneyRules, MemberBoardShowsEachScreensGroupsAndFollowsTheCursors) {
    // Each group of the member board is one bit, so an expected set is the sum of its groups. The
    // line-up window has two groups of its own, and 3 means both.
    enum : unsigned { GRID = 1, SUM = 2, HEAD = 4, CHOSEN = 8, LIST = 16, PAY = 32, GO = 64, STOP = 128 };
    // With the editor on, the grid and its panels give way to the line-up window, but the three
    // pay groups stay in either case.
    struct Case {
        int screen;
        bool editor, view;
        unsigned member, lineUp;
    } const cases[] = {
        {Journey::SCR_COURSE, false, false, 0, 0},
        {Journey::SCR_MEMBER, false, false, GRID | SUM | HEAD | CHOSEN, 0},
        {Journey::SCR_MEMBER, true, false, 0, 3},
        {Journey::SCR_EDITOR_CONFIRM, true, false, 0, 3},
        {Journey::SCR_CHOSEN, false, false, GRID | SUM | HEAD | CHOSEN | LIST, 0},
        {Journey::SCR_VIEW, false, true, SUM | HEAD | LIST, 0},
        {Journey::SCR_CALLBACK, false, true, SUM | HEAD | LIST, 0},
        {Journey::SCR_PAY, false, false, GRID | SUM | HEAD | CHOSEN | PAY | GO | STOP, 0},
        {Journey::SCR_PAY, true, false, PAY | GO | STOP, 3},
        {Journey::SCR_WAIT, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Journey::MemberGroups(c.screen, c.editor, c.view), c.member) << c.screen << " editor " << c.editor;
        EXPECT_EQ(Journey::LineUpGroups(c.screen, c.editor), c.lineUp) << c.screen << " editor " << c.editor;
    }
    // This callback is static and gets the menu as its first argument, but it answers like the
    // buttons' one: 0 means drawn. Kind 50 is a grid cell's frame, 52 the team tab's highlight and
    // 53 the chosen list's cursor.
    auto shown = [&](int kind, int arg) {
        SSAL_USER_DATA ud{};
        ud.lRect[0] = kind, ud.lRect[1] = arg;
        return Journey::CSSMMbrCallbackFunc(&j, nullptr, &ud, 0, 0, 1.0f, nullptr) == 0;
    };
    j.m_screen = Journey::SCR_MEMBER;
    j.m_gridCursor = 5;
    EXPECT_TRUE(shown(50, 5)) << "the cursor's frame on its cell";
    EXPECT_FALSE(shown(50, 4));
    EXPECT_FALSE(shown(52, 0)) << "the team tab's highlight off the tab";
    // A grid cursor below 0 stands for the team tab, so no cell may keep its frame.
    j.m_gridCursor = -3;
    EXPECT_TRUE(shown(52, 0));
    EXPECT_FALSE(shown(50, 5));
    j.m_screen = Journey::SCR_CHOSEN;
    j.m_chosenCursor = 2;
    EXPECT_TRUE(shown(53, 2)) << "the chosen list's cursor";
    EXPECT_FALSE(shown(53, 1));
    j.m_screen = Journey::SCR_PAY;
    EXPECT_FALSE(shown(53, 2)) << "no list cursor under the pay window";
    // the pay window's highlight on its cursor's button
    Journey::ButtonCB& b = j.m_button[0];
    // The callback reaches the pay cursor through its owner, which is set by hand because this
    // test has not run the course tasks.
    b.owner = &j;
    for (int cursor : {0, 1})
        for (int button : {0, 1}) {
            j.m_payCursor = cursor;
            SSAL_USER_DATA ud{};
            ud.lRect[0] = 35, ud.lRect[1] = button;
            EXPECT_EQ(b.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, nullptr) == 0, cursor == button) << cursor << " " << button;
        }
}

// The awakening stars of the summary: up to the player's most, the reached ones bright.
TEST_F(JourneyRules, SummaryStarsStopAtThePlayersMostAwakening) {
    own(1, 40);
    int player = 0;
    // Takes the first player whose most is 2 or higher. With awakening 1 reached, that leaves at
    // least one star still to be earned.
    for (int id = 1; id <= 40 && player == 0; id++)
        if (GetPlayerDefMaster(id) != nullptr && GetAwakeMaxLV(id) >= 2) player = id;
    ASSERT_NE(player, 0);
    Savedata_getPlayerData(player)->awake_lv = 1;
    j.m_screen = Journey::SCR_CHOSEN;
    j.m_chosen[0] = player, j.m_chosenNum = 1, j.m_chosenCursor = 0;
    PRIM_SPR prim{};
    // A star not yet reached is drawn from another part of the texture. Starting every first
    // coordinate at 16 lets a changed value tell the two stars apart.
    for (auto& c : prim.uv) c[0] = 16;
    auto star = [&](int i) {
        SSAL_USER_DATA ud{};
        ud.lRect[0] = 43, ud.lRect[1] = i;
        PRIM_SPR p = prim;
        const bool drawn = Journey::CSSMMbrCallbackFunc(&j, nullptr, &ud, 0, 0, 1.0f, &p) == 0;
        return drawn ? (p.uv[0][0] == 16 ? 2 : 1) : 0;  // 2 reached, 1 not yet, 0 hidden
    };
    const int most = GetAwakeMaxLV(player);
    EXPECT_EQ(star(0), 2);
    EXPECT_EQ(star(1), 1) << "past the awakening reached: the other star";
    // The search guarantees most >= 2, so the last star has index 1 or higher and is not reached
    // yet.
    EXPECT_EQ(star(most - 1), most - 1 >= 1 ? 1 : 2);
    EXPECT_EQ(star(most), 0) << "none past the player's most";
    j.m_chosenNum = 0;
    EXPECT_EQ(star(0), 0) << "no player, no stars";
}

TEST_F(JourneyRules, CallingBackFreesTheSlotWithoutRewards) {
    own(1, 10);
    away(1, 1, {3, 4, 5, 6});
    g_Savedata_Usr.syugyo[1].bonus[0] = 3;
    // A full copy of the record, compared byte by byte at the end, so that growth in any field
    // would show.
    const SAVEDATA_PLAYER before = *Savedata_getPlayerData(3);
    EM::resetSyugyo(1);
    EXPECT_EQ(state(1), 0);
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].bonus[0].get(), 0);
    // The line-up is empty in this fixture, so all ten owned players count once the slot is free.
    EXPECT_EQ(Journey::AvailableMembers(), 10);
    EXPECT_EQ(std::memcmp(&before, Savedata_getPlayerData(3), sizeof before), 0);
}

TEST_F(JourneyRules, CollectionGivesBasesAndCappedBonusesAndLeavesForTheGrowthResults) {
    own(1, 10);
    // One match and one training add 5 + 8 = 13 TP, 2 + 3 = 5 bond and 3 + 5 = 8 awakening. Twenty
    // of each would add 260, 100 and 160, which are cut to the bases 30, 6 and 15, so TP ends at
    // 30 + 30 = 60.
    struct Case {
        int matches, trainings;
        int tp, bond, awake;  // expected TP experience and the two result bonuses
    } const cases[] = {
        // course 1: A 30, B 6, C 15; per match 5, 2, 3; per training 8, 3, 5
        {0, 0, 30, 0, 0},
        {1, 1, 30 + 13, 5, 8},
        {20, 20, 60, 6, 15},  // every bonus stops at its base
    };
    for (const Case& c : cases) {
        // Collect frees the slot, so each case fills it again. The 0 in second place is a gap that
        // the results must close.
        away(1, 2, {3, 0, 4, 5});
        g_Savedata_Usr.syugyo[1].bonus[0] = c.matches;
        g_Savedata_Usr.syugyo[1].bonus[1] = c.trainings;
        // Cleared so that the 0x200 found afterwards comes from this collection and not from the
        // case before.
        g_Savedata_Usr.flag = 0;
        Journey::Collect(1);
        EXPECT_EQ(state(1), 0);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(match_setting.result[0][i].tp_exp, c.tp) << c.matches;
            EXPECT_EQ(match_setting.result[0][i].awake_exp, 15);
            // Place k is the bond with member k, so a member's own place stays 0 and the other two
            // get the base of 6. The bond and awakening bonuses are kept apart in
            // result_exp_bonus, whereas TP already includes its bonus.
            for (int k = 0; k < 3; k++) EXPECT_EQ(match_setting.result[0][i].kizuna_exp[k], k == i ? 0 : 6);
        }
        EXPECT_EQ(match_setting.result[0][3].tp_exp, 0) << "three members, packed";
        EXPECT_EQ(match_setting.result_exp_bonus[0], c.bond);
        EXPECT_EQ(match_setting.result_exp_bonus[1], c.awake);
        EXPECT_EQ(g_Savedata_Usr.flag.get() & 0x200u, 0x200u);
        // The player list closes the gap in the same way: member 4 moves up to entry 1, and the
        // third entry is numbered 2.
        const PLAYER_DEF* list = UtilityKit::getPlayerDefAddrTemp(0, 0);
        EXPECT_EQ(list[0].ply_id.get(), 3);
        EXPECT_EQ(list[1].ply_id.get(), 4);
        EXPECT_EQ(list[2].entry_no.get(), 2);
    }
}

TEST_F(JourneyRules, MemberSelectTakesLineUpMembersOnlyToTheExactCountAndForcesTheEditor) {
    SetUpMenu();
    own(1, 411);
    lineUp({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    away(0, 1, {30});
    j.m_required = 3;
    ASSERT_TRUE(j._CreatePlayerList(-1, 1, false, false));
    EXPECT_EQ(j.m_team, 0) << "the own team first";
    EXPECT_EQ(j.m_entryNum, 16);
    // The argument tells which rule applies: false judges who may go on the journey, true, further
    // down, who may fill a place in the line-up.
    j._UpdatePlayerListCanSelect(false);
    EXPECT_EQ(j.m_entrySel[0], Journey::ENTRY_FREE) << "line-up members may go";
    // DecideMember takes a place in the grid, not a player id. m_full turns true when the third of
    // the three required is taken.
    EXPECT_TRUE(j.DecideMember(0));
    EXPECT_FALSE(j.DecideMember(0)) << "already taken";
    EXPECT_FALSE(j.DecideMember(16)) << "outside the grid";
    EXPECT_TRUE(j.DecideMember(5));
    EXPECT_FALSE(j.m_full);
    EXPECT_TRUE(j.DecideMember(6));
    EXPECT_TRUE(j.m_full);
    EXPECT_FALSE(j.DecideMember(7)) << "only the exact count";
    // RemoveChosen counts in the chosen list. Entry 1 came from grid place 5; once it is gone the
    // rest move up, place 2 is empty and grid place 5 can be taken again.
    EXPECT_TRUE(j.RemoveChosen(1));
    EXPECT_FALSE(j.RemoveChosen(2)) << "an empty cell of the chosen list";
    EXPECT_TRUE(j.DecideMember(5));

    ASSERT_TRUE(j._task_TeamOrgCheck());
    // Line-up places 0, 5 and 6 lose their players. m_new is the line-up to come, with -1 for a
    // place still to be filled, and m_firstEmpty is the lowest such place.
    EXPECT_EQ(j.m_firstEmpty, 0);
    EXPECT_EQ(j.m_new[5], -1);
    EXPECT_EQ(j.m_new[1], 2);
    // the editor lists the other teams: line-up, chosen and away players may not fill a place
    j.m_editor = 1;
    ASSERT_TRUE(j._CreatePlayerList(-1, 1, true, false));
    EXPECT_NE(j.m_team, 0);
    j._UpdatePlayerListCanSelect(true);
    // Player 30 is away on course 0 and so counts as taken. Players 1, 6 and 7 are about to leave,
    // but they still count as line-up members and cannot replace themselves.
    for (int i = 0; i < j.m_entryNum; i++) {
        const s32 id = j.m_entryId[i];
        const bool lineup = id >= 1 && id <= 16;
        const int want = lineup ? Journey::ENTRY_LINEUP : id == 30 ? Journey::ENTRY_TAKEN : Journey::ENTRY_FREE;
        EXPECT_EQ(j.m_entrySel[i], want) << id;
    }
    int free = -1;
    for (int i = 0; i < j.m_entryNum && free < 0; i++)
        if (j.m_entrySel[i] == Journey::ENTRY_FREE) free = i;
    ASSERT_GE(free, 0);
    // The entry arrays run over all pages, while DecideEditor takes a place on the current one.
    // Entry 20, for example, is place 4 of page 1.
    j.m_page = free / 16;
    const s32 first = j.m_entryId[free];
    EXPECT_TRUE(j.DecideEditor(free % 16));
    EXPECT_EQ(j.m_new[0], first);
    EXPECT_EQ(j.m_entrySel[free], Journey::ENTRY_LINEUP) << "a placed player is in the line-up now";
    EXPECT_FALSE(j.DecideEditor(free % 16));
    // Place 0 has just been filled, so the next one to fill is 5, the second place that lost its
    // player.
    EXPECT_EQ(j.m_firstEmpty, 5);
    j.ClearReplacements();
    EXPECT_EQ(j.m_new[0], -1) << "declining empties every replaced place";
    EXPECT_EQ(j.m_firstEmpty, 0);
}

TEST_F(JourneyRules, TeamsWithMoreThanSixteenPlayersHaveTwoPagesAndEmptyTeamsAreSkipped) {
    SetUpMenu();
    // the players of three organisation rows: only rows 2 and 5 own any; row 5 owns more than 16
    std::vector<int> row[27];
    // Sorts the players by row. Row r reads organisation entry r - 1 because row 0 is the own
    // team.
    for (int id = 1; id <= 411; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        for (int r = 1; r < 27 && d != nullptr; r++) {
            const MENU_TP_DATA::TeamOrgData* o = MENU_TP_DATA::GetTeamOrgData(r - 1);
            if (o != nullptr && d->team_id.get() == o->team) row[r].push_back(id);
        }
    }
    // big becomes the first row with more than 16 players and small the first with 1 to 16. The
    // upper limit in the second test keeps a further big row from being taken as the small one.
    int big = -1, small = -1;
    for (int r = 1; r < 27; r++) {
        if (big < 0 && row[r].size() > 16) big = r;
        else if (small < 0 && !row[r].empty() && row[r].size() <= 16) small = r;
    }
    ASSERT_GT(big, 0) << "a row with more than 16 players in the sample data";
    ASSERT_GT(small, 0);
    for (int id : row[big]) Savedata_SetPlayerFlag(id, 2, true);
    for (int id : row[small]) Savedata_SetPlayerFlag(id, 2, true);
    // One player in the line-up gives the own team something to show, so the list opens on row 0.
    lineUp({row[small][0]});
    ASSERT_TRUE(j._CreatePlayerList(-1, 1, false, false));
    EXPECT_EQ(j.m_team, 0);
    std::vector<int> visited{0};
    // The own team and the small row have a single page each, so at most two turns lead to the big
    // row. The bound ends the loop if it is never reached.
    for (int i = 0; i < 4 && j.m_team != big; i++) {
        j.TurnPage(1);
        visited.push_back(j.m_team);
    }
    for (int t : visited) EXPECT_TRUE(t == 0 || t == small || t == big) << "rows without players are skipped: " << t;
    ASSERT_EQ(j.m_team, big);
    EXPECT_EQ(j.m_pages, 2);
    EXPECT_EQ(j.m_page, 0);
    j.TurnPage(1);
    EXPECT_EQ(j.m_team, big);
    EXPECT_EQ(j.m_page, 1) << "right from the first page: its second";
    j.TurnPage(1);
    EXPECT_NE(j.m_team, big) << "right from the last page: the next team";
    j.TurnPage(-1);
    EXPECT_EQ(j.m_team, big) << "left from a team's first page: the previous team";
    EXPECT_EQ(j.m_page, 1) << "on its last page";
}

}  // namespace

namespace {

using namespace clubroomtest;

// The journey at the riverbed, hosted by the coach.
class JourneyRoom : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        EM::s_clock = test_clock;
        g_now = OSSecondsToTicks(OSTime(86400) * 400);
        klvRndInit(3);
        Savedata_SetFlag(2108, true);
        // Ids without master data are left unowned, so every owned id has a player behind it.
        for (int id = 1; id <= 411; id++) Savedata_SetPlayerFlag(id, 2, GetPlayerDefMaster(id) != nullptr);
    }
    void TearDown() override {
        // The hold is static and a failed assertion can leave it on, so it is released before the
        // room is left.
        ClubroomActor::s_holdModelLoader = false;
        if (ClubroomManager::getInstance() != nullptr) leave();
        EM::s_clock = OSGetTime;
        RoomFrames::TearDown();
    }
    static Journey& J() { return NSClubroomMenu::SyugyoPart(); }
    // Enters the journey and waits up to 200 frames for the course screen and its menu switch to
    // settle. A timeout just ends the loop, and the assertion after it reports it. An ASSERT
    // returns from this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void journey() {
        open(1);
        free_room();
        m->reqMode(1, 26);
        ASSERT_TRUE(until(26));
        for (int i = 0; i < 200 && !(J().m_screen == Journey::SCR_COURSE && m->m_menu.m_childSwitch.lMode == 1); i++) frame();
        ASSERT_EQ(J().m_screen, Journey::SCR_COURSE);
        frame();
    }
    // The frames without buttons let go of the pad, so that the next press counts as a new one.
    // With after at 0 nothing is released in between.
    void press(u32 pads, int after = 1) {
        frame(pads);
        for (int i = 0; i < after; i++) frame();
    }
    static bool inLineUp(s32 id) {
        for (const SV_TEAM_MEMBER& mem : g_Savedata_Usr.team.member)
            if (s32(mem.player.get()) == id) return true;
        return false;
    }
    // Walks member select with the pad, choosing free players outside the line-up until the screen
    // changes; the players chosen.
    std::vector<s32> chooseOutsideLineUp() {
        std::vector<s32> chosen;
        for (int c = 0; c < 120 && J().m_screen == Journey::SCR_MEMBER; c++) {
            const int cur = J().m_gridCursor, at = J().m_page * 16 + cur;
            // The cursor is on the team tab, where there is no player to read. Odd steps go down
            // into the grid and even ones turn to another team.
            if (cur < 0) {
                press(c % 2 ? PAD_DOWN : PAD_RIGHT);
                continue;
            }
            const s32 id = J().m_entryId[at];
            // ENTRY_FREE is not enough, because line-up members may also go on a journey. Choosing
            // one would lead to the editor instead of the pay window.
            if (J().m_entrySel[at] == Journey::ENTRY_FREE && id > 0 && !inLineUp(id)) {
                chosen.push_back(id);
                press(btn(BTN_OK));
                // The last required player changes the screen at once, and a further press would
                // land on the new screen.
                if (J().m_screen != Journey::SCR_MEMBER) break;
            }
            // The grid has four columns, so the walk goes down from the last one and right from
            // the others.
            press(cur % 4 == 3 ? PAD_DOWN : PAD_RIGHT);
        }
        return chosen;
    }
};

TEST_F(JourneyRoom, ThreePlayersGoOnTheFirstCourseAndComeBackThroughTheGrowthResults) {
    Savedata_SetVelkorPoint(1000);
    ASSERT_NO_FATAL_FAILURE(journey());
    EXPECT_EQ(m->m_selectActor, 16) << "the coach hosts";
    EXPECT_EQ(J().m_cursor, 0);
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_MEMBER);
    EXPECT_EQ(J().m_team, 0);
    EXPECT_EQ(J().m_required, EM::getRoomParam(98));
    // up to the team tab, right to the next team, down to its first row
    press(PAD_UP);
    EXPECT_LT(J().m_gridCursor, 0);
    press(PAD_RIGHT);
    EXPECT_NE(J().m_team, 0);
    press(PAD_DOWN);
    const std::vector<s32> chosen = chooseOutsideLineUp();
    ASSERT_EQ(J().m_screen, Journey::SCR_PAY) << "no line-up member leaves: straight to paying";
    ASSERT_EQ(chosen.size(), 3u);
    press(btn(BTN_OK), 3);
    EXPECT_EQ(J().m_screen, Journey::SCR_COURSE);
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].state.get(), 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(g_Savedata_Usr.syugyo[0].member[i].get(), chosen[size_t(i)]);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 1000 - EM::getRoomParam(103));
    EXPECT_STREQ(J().CourseLabel(0), "CSR_NOW");
    press(btn(BTN_CANCEL));
    EXPECT_TRUE(until(2, 600)) << "back to the room";

    // past the end, the course goes straight to collection and the room leaves for the results
    g_now += OSSecondsToTicks(OSTime(3600) * 4);
    // The clock moved on while the room was out of the journey; entering it again is what finds
    // the course ended.
    m->reqMode(1, 26);
    ASSERT_TRUE(until(26));
    for (int i = 0; i < 200 && !(J().m_screen == Journey::SCR_COURSE && m->m_menu.m_childSwitch.lMode == 1); i++) frame();
    EXPECT_EQ(J().m_state[0], 2);
    EXPECT_STREQ(J().CourseLabel(0), "CSR_END");
    press(btn(BTN_OK), 3);
    // Mode 53 together with flag 0x200 sends the room to the growth results. The slot is already
    // free by now, so the same journey cannot be collected a second time.
    EXPECT_EQ(m->m_mode.lMode, 53);
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].state.get(), 0);
    EXPECT_NE(g_Savedata_Usr.flag.get() & 0x200u, 0u);
}

TEST_F(JourneyRoom, MoreThanFiveLineUpReplacementsShowTheLoadingNotice) {
    ASSERT_NO_FATAL_FAILURE(journey());
    // The two counts lie on either side of the limit: five replacements bring no notice, six do.
    for (int n : {5, 6}) {
        SCOPED_TRACE(n);
        // Both rounds use the same room and menu, so the slots, the draw flags and the choice are
        // cleared by hand.
        for (SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) s = SV_ROOM_SYUGYO{};
        Journey& j = J();
        j.m_drawFlag = 0;
        j.m_chosenNum = 0;
        // The first n line-up members are sent away, which empties exactly places 0 to n - 1.
        for (int s = 0; s < n; s++) j.m_chosen[j.m_chosenNum++] = s32(g_Savedata_Usr.team.member[s].player.get());
        ASSERT_TRUE(j._task_TeamOrgCheck());
        // the replacements: owned players outside the line-up
        int next = 1;
        for (int s = 0; s < n; s++) {
            // Passes over players who are not owned or already stand in the line-up. next is never
            // set back, so no player is given to two places.
            while (next <= 411 && (!Savedata_ChkPlayerFlag(next, 2) ||
                                   std::any_of(std::begin(g_Savedata_Usr.team.member), std::end(g_Savedata_Usr.team.member),
                                               [&](const SV_TEAM_MEMBER& m) { return s32(m.player.get()) == next; })))
                next++;
            j.m_new[s] = next++;
        }
        // Holding the loader keeps the new actors from finishing, so the waiting screen can be
        // examined before it is released.
        ClubroomActor::s_holdModelLoader = true;
        j.PayGo(3);
        EXPECT_EQ(j.LoadingShown(), n > 5);
        EXPECT_EQ(j.m_screen, Journey::SCR_WAIT);
        ClubroomActor::s_holdModelLoader = false;
        for (int i = 0; i < 300 && j.m_screen == Journey::SCR_WAIT; i++) frame();
        EXPECT_FALSE(j.LoadingShown()) << "until every actor has loaded";
        EXPECT_EQ(j.m_screen, Journey::SCR_COURSE);
    }
}

}  // namespace

namespace {

// Pictures for a person to look at: course select, member select and the line-up editor.
TEST_F(JourneyRoom, Pictures) {
    Savedata_SetVelkorPoint(1000);
    EM::setSyugyo(2, 5, 30);
    g_Savedata_Usr.syugyo[2].member[0] = 40;
    ASSERT_NO_FATAL_FAILURE(journey());
    for (int i = 0; i < 60; i++) frame();
    EXPECT_TRUE(Journey::commentWindow()->IsOpened()) << "the coach greets";
    {
        // every line of the coach's comments fits the window's text row (its width at its size)
        const stClubroomBalloon& b = Journey::commentWindow()->balloon;
        ASSERT_NE(b.layout, nullptr);
        const STRUC_LAYOUT* text = nullptr;
        // The text row is the one whose f0 has 1 in its low byte; if several match, the last is
        // used.
        for (int r = 0; r <= 10; r++)
            if ((u16(s16(b.layout[r].f0)) & 0xFF) == 1) text = &b.layout[r];
        ASSERT_NE(text, nullptr);
        // A row height of 24 gives size 100, and other heights scale with it.
        const int size = text->dh * 100 / 24;
        for (int id = 4520; id <= 4538; id++) {
            std::string all = MESSGet(1, id);
            // Each line is measured by itself. After the last line break find returns npos, which
            // min cuts to the message's length; at then becomes one more than the length and the
            // loop ends.
            for (size_t at = 0; at <= all.size();) {
                const size_t end = std::min(all.find('\n', at), all.size());
                // Message 13 goes in front of every line, so its width counts towards the limit.
                const std::string line = std::string(MESSGet(0, 13)) + all.substr(at, end - at);
                const int w = disp_zenf(line.c_str(), ZEN_MEASURE_X, 0, size * 10) / 16;
                EXPECT_LE(w, s32(text->dw)) << "message " << id;
                at = end + 1;
            }
        }
    }
    {
        // the course board (panels, information, points, the five course buttons) stands whole
        // inside a 4:3 screen, 106 pixels left of its 16:9 place
        shapetest::Frame wide, narrow;
        draw_both(m, wide, narrow);
        const int first = J().m_ot[0], end = J().m_ot[0] + 4;
        shapetest::expectPiecesMoveOnce(narrow, wide, first, end, 5 * 2 + 2);
        shapetest::expectInside(narrow, first, end, 5 * 2 + 2);
        // The screen mode is global. It is switched for this picture and must be put back, or the
        // pictures after it would be 4:3 as well.
        wiiSetWideMode(0);
        roomShot(m, "journey_courses_43.png");
        wiiSetWideMode(1);
    }
    roomShot(m, "journey_courses.png");
    press(btn(BTN_OK), 10);
    roomShot(m, "journey_members.png");
    for (int i = 0; i < 30; i++) frame();
    {
        // the member screen: both panels and their texts whole inside the 4:3 picture (there the
        // panels close up: side by side they are wider than it) and inside the 16:9 one
        shapetest::Frame wide, narrow;
        draw_both(m, wide, narrow);
        const int bar = HELPBAR::GetWork()->nOT;
        shapetest::expectInside(narrow, 3800, bar, 20);
        shapetest::expectInside(wide, 3800, bar, 20, 852.0f);
        for (int w : {1, 0}) {
            wiiSetWideMode(w);
            roomShot(m, w ? "journey_members_wide.png" : "journey_members_43.png");
        }
        wiiSetWideMode(1);
    }
    // three line-up members: the editor
    for (int c = 0; c < 3; c++) press(c == 0 ? btn(BTN_OK) : PAD_RIGHT, 0), press(btn(BTN_OK));
    // the member board gone, the line-up window in
    for (int i = 0; i < 30; i++) frame();
    EXPECT_TRUE(J().m_editor);
    roomShot(m, "journey_lineup.png");
}

}  // namespace

namespace {

// Member select plays the member board; three line-up players chosen bring the line-up window
// in its place.
TEST_F(JourneyRoom, TheBoardsFollowTheScreens) {
    Savedata_SetVelkorPoint(1000);
    ASSERT_NO_FATAL_FAILURE(journey());
    press(btn(BTN_OK), 20);
    ASSERT_EQ(J().m_screen, Journey::SCR_MEMBER);
    ASSERT_NE(J().m_mbr, nullptr);
    EXPECT_TRUE(J().m_mbr->SSM_isSsaExec(0)) << "the grid";
    EXPECT_TRUE(J().m_mbr->SSM_isSsaExec(3)) << "the chosen members' panel";
    EXPECT_FALSE(J().m_org->SSM_isSsaExec(0));
    for (int c = 0; c < 3; c++) press(c == 0 ? btn(BTN_OK) : PAD_RIGHT, 0), press(btn(BTN_OK));
    for (int i = 0; i < 30; i++) frame();
    ASSERT_TRUE(J().m_editor);
    EXPECT_TRUE(J().m_org->SSM_isSsaExec(0)) << "the line-up's places";
    EXPECT_TRUE(J().m_org->SSM_isSsaExec(1)) << "the replacements";
    EXPECT_FALSE(J().m_mbr->SSM_isSsaExec(0)) << "the grid gone";
    // who leaves the team is said first; its one choice goes on to the editor
    ASSERT_NE(J().m_popup, nullptr);
    // A popup takes OK only after it has opened, so the press is repeated. The loop stops as soon
    // as the popup is gone, which keeps further presses from reaching the editor.
    for (int i = 0; i < 60 && J().m_popup != nullptr; i++) press(btn(BTN_OK));
    EXPECT_EQ(J().m_popup, nullptr);
    EXPECT_TRUE(J().m_editor) << "still the editor";
}

}  // namespace

namespace {

// A running course shows its members; calling them back frees the slot; cancelling the pay window
// brings member select back with nothing chosen.
TEST_F(JourneyRoom, CallingBackARunningCourseAndCancellingThePayWindow) {
    Savedata_SetVelkorPoint(1000);
    EM::setSyugyo(1, 6, 0);
    // setSyugyo starts the course without naming members, so four are written straight into the
    // slot. The view must then list exactly these four.
    for (int i = 0; i < 4; i++) g_Savedata_Usr.syugyo[1].member[i] = 300 + i;
    ASSERT_NO_FATAL_FAILURE(journey());
    press(PAD_RIGHT);
    ASSERT_EQ(J().m_cursor, 1);
    EXPECT_STREQ(J().CourseLabel(1), "CSR_NOW");
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_VIEW);
    EXPECT_EQ(J().m_chosenNum, 4);
    EXPECT_EQ(J().m_restH[1] * 100 + J().m_restM[1], 600);
    // declining keeps the journey
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_CALLBACK);
    ASSERT_NE(J().m_popup, nullptr);
    EXPECT_NE(std::string(J().m_popup->pItems[0].pText).find(MESSGet(1, 4475)), std::string::npos) << "the question names the course";
    // A percent sign left in the text would mean that the course's name was not filled into the
    // question.
    EXPECT_EQ(std::string(J().m_popup->pItems[0].pText).find('%'), std::string::npos);
    // Waits until the popup is fully open, so that the press after it is answered.
    for (int i = 0; i < 100 && (J().m_popup == nullptr || J().m_popup->sPhase != cPopup::PHASE_OPEN); i++) frame();
    press(btn(BTN_CANCEL), 30);
    EXPECT_EQ(J().m_screen, Journey::SCR_VIEW);
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].state.get(), 1);
    press(btn(BTN_OK));
    for (int i = 0; i < 100 && (J().m_popup == nullptr || J().m_popup->sPhase != cPopup::PHASE_OPEN); i++) frame();
    press(btn(BTN_OK), 30);
    EXPECT_EQ(J().m_screen, Journey::SCR_COURSE);
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].state.get(), 0) << "called back";
    EXPECT_EQ(Savedata_GetVelkorPoint(), 1000) << "nothing paid back or taken";

    // course 0 with three players of the second team, then the pay window cancelled
    press(PAD_LEFT);
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_MEMBER);
    EXPECT_EQ(chooseOutsideLineUp().size(), 3u);
    ASSERT_EQ(J().m_screen, Journey::SCR_PAY);
    press(btn(BTN_CANCEL));
    EXPECT_EQ(J().m_screen, Journey::SCR_MEMBER);
    EXPECT_EQ(J().m_chosenNum, 0) << "the choice is cleared";
    EXPECT_EQ(g_Savedata_Usr.syugyo[0].state.get(), 0);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 1000);
}

}  // namespace

namespace {

// The status button opens the status window of the player under the cursor; decide shows his
// special moves; cancel closes it and the list takes the buttons again.
TEST_F(JourneyRoom, StatusWindowFromMemberSelect) {
    Savedata_SetVelkorPoint(1000);
    ASSERT_NO_FATAL_FAILURE(journey());
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_MEMBER);
    press(PAD_UP);
    ASSERT_LT(J().m_gridCursor, 0);
    press(btn(BTN_STATUS));
    // m_statusPhase is 0 with no window, 2 with the status window up and 6 with the special moves
    // up. The changes between them take several frames, which is why the test waits for each
    // value.
    EXPECT_EQ(J().m_statusPhase, 0) << "the team tab has no player";
    press(PAD_DOWN);
    // Read before the window opens. The list is on its first page, so the grid place is also the
    // index into m_entryId.
    const s32 shown = J().m_entryId[J().m_gridCursor];
    press(btn(BTN_STATUS));
    EXPECT_EQ(J().m_statusPlayer, shown);
    for (int i = 0; i < 200 && J().m_statusPhase != 2; i++) frame();
    ASSERT_EQ(J().m_statusPhase, 2);
    // Bit 1 goes with the status window and bit 2 with the special moves; the two are not set
    // together once a change is complete.
    EXPECT_TRUE(J().m_drawFlag & 1);
    for (int i = 0; i < 60; i++) frame();
    roomShot(m, "journey_status.png");
    // decide: the player's special moves in place of the status window; closing them brings it back
    press(btn(BTN_OK));
    EXPECT_EQ(J().m_chosenNum, 0) << "the list does not take OK while the window is up";
    for (int i = 0; i < 200 && J().m_statusPhase != 6; i++) frame();
    ASSERT_EQ(J().m_statusPhase, 6);
    EXPECT_TRUE(J().m_drawFlag & 2);
    EXPECT_FALSE(J().m_drawFlag & 1);
    for (int i = 0; i < 60; i++) frame();
    EXPECT_TRUE(ClubroomMenu::wazaWindow()->isOpen());
    roomShot(m, "journey_waza.png");
    // Cancel is repeated with four frames of release between, as closing may take more than one
    // press. The loop ends at phase 2, so no cancel goes on to close the status window.
    for (int i = 0; i < 300 && J().m_statusPhase != 2; i++) press(btn(BTN_CANCEL), 4);
    ASSERT_EQ(J().m_statusPhase, 2) << "the special moves closed";
    EXPECT_FALSE(J().m_drawFlag & 2);
    EXPECT_TRUE(J().m_drawFlag & 1);
    EXPECT_EQ(J().m_screen, Journey::SCR_MEMBER);
    for (int i = 0; i < 60; i++) frame();
    press(btn(BTN_CANCEL));
    for (int i = 0; i < 200 && J().m_statusPhase != 0; i++) frame();
    EXPECT_EQ(J().m_statusPhase, 0);
    EXPECT_EQ(J().m_statusFace, -1) << "the face page freed";
    EXPECT_EQ(J().m_screen, Journey::SCR_MEMBER);
    press(btn(BTN_OK));
    EXPECT_EQ(J().m_chosenNum, 1);
}

}  // namespace

namespace {

// The setting button in the member view opens the bond chart of the members; leaving it gives the
// view back.
TEST_F(JourneyRoom, BondChartOfARunningCoursesMembers) {
    EM::setSyugyo(1, 6, 0);
    for (int i = 0; i < 4; i++) g_Savedata_Usr.syugyo[1].member[i] = 300 + i;
    ASSERT_NO_FATAL_FAILURE(journey());
    press(PAD_RIGHT);
    press(btn(BTN_OK));
    ASSERT_EQ(J().m_screen, Journey::SCR_VIEW);
    press(btn(BTN_SETTING));
    ASSERT_NE(J().m_kizunaPhase, 0);
    for (int i = 0; i < 300 && J().m_kizunaPhase != 2; i++) frame();
    ASSERT_EQ(J().m_kizunaPhase, 2);
    for (int i = 0; i < 60; i++) frame();
    roomShot(m, "journey_bonds.png");
    // Cancel goes down on every tenth frame and is released between, so each one is a new press.
    // The loop ends once the chart has closed, before a further cancel could leave the view.
    for (int i = 0; i < 300 && J().m_kizunaPhase != 0; i++) frame(i % 10 ? 0 : btn(BTN_CANCEL));
    EXPECT_EQ(J().m_kizunaPhase, 0);
    EXPECT_EQ(J().m_screen, Journey::SCR_VIEW);
    EXPECT_EQ(g_Savedata_Usr.syugyo[1].state.get(), 1);
}

}  // namespace
