// The exhibition chain with scripted sub-menus: where each entry id starts, and where each
// sub-menu's answer leads by game mode.
#include "scene/tests/exhibition_testing.h"

namespace {

using namespace exhibitiontest;

class ExhibitionChain : public ExhibitionRun {
protected:
    // Runs the chain from an entry id with the sub-menus' codes until the program changes.
    std::string run(int l, int mode, std::initializer_list<int> codes) {
        fakes("PTSMR");
        fake().codes = codes;
        start(l, mode);
        EXPECT_TRUE(until([] { return false; }, 400) || changed());
        return fake().log;
    }
};

TEST_F(ExhibitionChain, EntryIdChoosesTheFirstSubMenuAndItsResumeFlag) {
    struct Case {
        int l;
        const char* first;
        int recover;
        bool two_sided;
    } cases[] = {
        {0, "P", 0, false}, {4, "P", 0, false}, {1, "T", 1, false},
        {2, "S", 0, false}, {27, "S", 0, false}, {3, "M", 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        fakes("PTSMR");
        start(c.l);
        ASSERT_TRUE(until([] { return !fake().recover.empty(); }, 200)) << c.l;
        EXPECT_EQ(fake().log, c.first) << c.l;
        EXPECT_EQ(fake().recover.at(0), c.recover) << c.l;
        EXPECT_EQ((gpExhibition_Work->nFlags & EXHIBITION_FLOW_TWO_SIDED) != 0, c.two_sided) << c.l;
        stop();
    }
}

TEST_F(ExhibitionChain, BackAndDecideRoutesByGameMode) {
    struct Case {
        int l, mode;
        std::initializer_list<int> codes;
        const char* log;
        fronttest::ProgramChange to;
    } cases[] = {
        {0, 1, {-1}, "P", {2, 7, 15}},                       // pairing back: the main menu
        {0, 1, {1, -1, -1}, "PTP", {2, 7, 15}},              // team select back: pairing again
        {0, 1, {1, 27, 1, 1}, "PTSR", {2, 6, 15}},           // one-sided team setting, rules, versus
        {0, 1, {1, 28, 1, 1}, "PTMR", {2, 6, 15}},           // two-sided
        {0, 1, {1, 27, -1, 28, 1, 1}, "PTSTMR", {2, 6, 15}},  // team setting back: team select
        {0, 0, {1, 27, -1, 27, 1, 1}, "PTSTSR", {2, 6, 15}},
        {2, 2, {-1}, "S", {2, 19, 7}},                       // tournament back: the bracket
        {2, 2, {1, 1}, "SR", {2, 6, 15}},
        {27, 7, {-1}, "S", {492, 1, 11}},                    // caravan back
        {27, 7, {1}, "S", {2, 6, 15}},                       // caravan: straight to the versus
        {2, 4, {1}, "S", {2, 6, 15}},                        // club room: straight to the versus
        {2, 5, {1}, "S", {2, 6, 15}},                        // rally
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string log = run(c.l, c.mode, c.codes);
        EXPECT_EQ(log, c.log) << c.log;
        ASSERT_FALSE(programs.empty()) << c.log;
        EXPECT_EQ(programs.last(), c.to) << c.log << " -> " << programs.str();
        if (c.l == 0 && log.size() >= 3 && log[2] == 'P') EXPECT_EQ(fake().recover.at(2), 1);
        if (c.codes.size() >= 3 && *(c.codes.begin() + 2) == -1 && log.size() >= 4 && log[3] == 'T')
            EXPECT_EQ(fake().recover.at(3), 1) << c.log;
        stop();
        programs.clear();
    }
}

TEST_F(ExhibitionChain, TournamentBackTakesTheBracketOfItsKind) {
    match_setting.tournament.flag = 1;
    run(2, 2, {-1});
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 20, 7}));
}

// Club-room matches play without extra time and shoot-out; rally and caravan matches with both.
TEST_F(ExhibitionChain, ModesWithoutRulesSetTheirRulesBeforeTheVersusScreen) {
    struct Case {
        int mode;
        u16 set, clear;
    } cases[] = {{4, 0xC, 0x3}, {5, 0xF, 0}, {7, 0xF, 0}};
    for (const Case& c : cases) {
        SetUp();
        match_setting.rule_flags = 0x3;
        match_setting.half_length = 3;
        g_Savedata_Usr.rally.flags = NSClubroomMenu::RALLY_EASY;
        g_Savedata_Usr.rally.prm_level = 2;
        run(c.mode == 7 ? 27 : 2, c.mode, {1});
        EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 6, 15})) << c.mode;
        EXPECT_EQ(match_setting.rule_flags & c.set, c.set) << c.mode;
        EXPECT_EQ(match_setting.rule_flags & c.clear, 0) << c.mode;
        EXPECT_EQ(match_setting.half_length, 1) << c.mode;
        if (c.mode == 5) {
            EXPECT_NE(match_setting.rule_flags & MS_RULE_CPU_WEAK, 0);
            EXPECT_EQ(match_setting.cpu_level, 2);
        }
        stop();
        programs.clear();
    }
}

// Leaving a rally's team setting interrupts the rally only where it may be interrupted.
TEST_F(ExhibitionChain, ClubRoomBackFollowsTheRallyInterruptRule) {
    struct Case {
        int mode, can;
        int on, off, startup, map_type;
    } cases[] = {{5, 1, 1, 0, 7, 0}, {5, 0, 0, 1, BST_STARTUP_NONE, 0}, {4, 0, 0, 0, BST_STARTUP_NONE, 1}};
    for (const Case& c : cases) {
        SetUp();
        // the second game is set up from the first on: only then may the rally be suspended
        g_Savedata_Usr.rally.games = 3;
        g_Savedata_Usr.rally.game_idx = s16(c.can ? 2 : 1);
        g_Savedata_Usr.w228 = 1;  // the old club room in winter: label 3
        g_Savedata_Usr.w22c = 3;
        run(2, c.mode, {-1});
        EXPECT_EQ(programs.last(), (fronttest::ProgramChange{4, 3, 11})) << c.mode << c.can;
        if (c.mode == 5) {
            EXPECT_EQ((g_Savedata_Usr.rally.flags & NSClubroomMenu::RALLY_SUSPENDED) != 0, c.on == 1) << c.can;
            EXPECT_EQ(g_Savedata_Usr.rally.game_idx.get(), 1) << "a suspended rally sets its game up again";
        }
        EXPECT_EQ(ClubroomEventManager::getBstStartUpMode(), c.startup);
        EXPECT_EQ(ClubroomEventManager::getStartMapType(), c.map_type);
        stop();
        programs.clear();
    }
}

// Back from the match rules re-enters the same team-setting variant, resumed.
TEST_F(ExhibitionChain, BackFromRulesReentersTheSameTeamSettingResumed) {
    for (int two : {27, 28}) {
        SetUp();
        const std::string log = run(0, 1, {1, two, 1, -1, 1, 1});
        const char v = two == 28 ? 'M' : 'S';
        EXPECT_EQ(log, std::string("PT") + v + "R" + v + "R");
        EXPECT_EQ(fake().recover.at(2), 0);
        EXPECT_EQ(fake().recover.at(4), 1);
        EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 6, 15}));
        stop();
        programs.clear();
    }
}

}  // namespace
