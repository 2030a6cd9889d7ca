// The friendly-match board and the tournament menu on the master data: the visit's steps, the
// unlocks of a win, the cursor, the start of a match or rally and a rally played to its end.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/mess.h"
#include "ui/Popup.h"
#include "library/wii_pad.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_taikai_QX.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/SprAnim.h"
#include "match/MatchSetting.h"
#include "match/matchmgr.h"
#include "match/stats.h"

namespace {

using namespace NSClubroomMenu;
using Game = CClubroomMenuGameTop;
using Cup = CClubroomMenuTaikaiTop;

// The steps of a task stack in the order they run (top first).
std::vector<TASK_STEP> run_order(const cTASK* t) {
    // The stack fills downward from the end of entries, so top is the next step to run and the
    // walk up to capacity gives the running order. With top equal to capacity the result is empty.
    std::vector<TASK_STEP> out;
    for (int i = t->top; i < t->capacity; i++) out.push_back(t->entries[i].step);
    return out;
}

class RoomMatches : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    // Also called by hand at the start of each case in the table-driven tests, because Init and
    // GoToGame write to the save and to match_setting, and a case must not inherit what the one
    // before left there.
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        std::memset(&match_setting, 0, sizeof match_setting);
        app_wk.flag &= ~APPF_MCHG;
        // Flag n opens team n on the board, and flag n + 1975 marks it as no longer new. With both
        // set for all 24 teams, a test clears just the one it needs: 21 to close a position, 3 +
        // 1975 to bring up the new-team step.
        for (int n = 1; n <= 24; n++) Savedata_SetFlag(n, true), Savedata_SetFlag(n + 1975, true);
        Savedata_SetFlag(1969, true);
        Savedata_SetFlag(1975, true);
        g_Savedata_Usr.item[25] = 1;
    }
    SV_BST_MATCH_LAST& last() { return g_Savedata_Usr.bst_match.last; }
    // Leaves the save as a finished friendly match would. The result is 1 for a win, 0 for a draw
    // and -1 for a loss, and pending tells the next Init that there is a result to deal with.
    // Callers set medal_up themselves.
    void won_against_14(int result = 1) {
        last().position = 0;  // team 14
        last().result = s16(result);
        last().pending = 1;
    }
};

TEST_F(RoomMatches, TheFirstWinOverTeam14AnnouncesItsUnlocksInOrder) {
    won_against_14();
    last().medal_up = 1;
    Savedata_SetFlag(3 + 1975, false);  // and team 3 is new: the longest visit
    Game g;
    g.Init();
    // A step that appears several times announces one unlock each time, so two stadiums, two
    // jerseys, two coaches and three managers take nine steps. The scouting notice takes one for
    // all the players it reveals.
    const std::vector<TASK_STEP> want = {
        Game::AlgoWait,     Game::AlgoMedalGetWait, Game::AlgoMedalGet, Game::AlgoMedalWait, Game::AlgoStadium,
        Game::AlgoStadium,  Game::AlgoScout,        Game::AlgoJersy,    Game::AlgoJersy,     Game::AlgoKantoku,
        Game::AlgoKantoku,  Game::AlgoManager,      Game::AlgoManager,  Game::AlgoManager,   Game::AlgoNewTeam,
        Game::AlgoIn,       Game::AlgoLoop};
    EXPECT_EQ(run_order(g.m_task), want) << "17 steps";
    EXPECT_EQ(g.m_cursor, 0) << "the medal's opponent under the cursor";
    // the notices as they open, one after the other
    struct Shown {
        int line0, line1, arg;
    };
    std::vector<Shown> shown;
    // run_order returns a copy, so the steps can be started one by one here without the stack
    // being updated. Each start overwrites m_notice and m_noticeArg, which is why they are saved
    // before the next step opens.
    for (TASK_STEP s : run_order(g.m_task)) {
        if (s != Game::AlgoStadium && s != Game::AlgoScout && s != Game::AlgoJersy && s != Game::AlgoKantoku &&
            s != Game::AlgoManager)
            continue;
        s(TASK_PHASE_START, &g);
        shown.push_back({g.m_notice[0], g.m_notice[1], g.m_noticeArg});
    }
    // In the order of the steps kept above: stadiums 10 and 11, the scouting notice with 0,
    // jerseys 14 and 60, coaches 281 and 282, managers 278 to 280.
    const std::vector<int> args = {10, 11, 0, 14, 60, 281, 282, 278, 279, 280};
    ASSERT_EQ(shown.size(), args.size());
    for (size_t i = 0; i < args.size(); i++) EXPECT_EQ(shown[i].arg, args[i]) << i;
    EXPECT_EQ(shown[2].line0, 2380);
    EXPECT_EQ(shown[2].line1, 2381);
    EXPECT_EQ(shown[3].line0, 334);
    EXPECT_EQ(shown[4].line0, 2384);
    EXPECT_EQ(shown[5].line0, 324);
    EXPECT_EQ(shown[7].line0, 326);
    for (int f : {3249, 3250, 3258, 3259, 3260, 91, 92}) EXPECT_TRUE(Savedata_ChkFlag(f)) << f;
    EXPECT_TRUE(Savedata_ChkUniformFlag(13, 0)) << "uniform 13 on sale";
    int revealed = 0;
    for (int id = 1; id <= 411; id++) revealed += Savedata_ChkPlayerFlag(id, 0) ? 1 : 0;
    EXPECT_GT(revealed, 0);
    // Init uses up the result. If pending stayed set, the next visit would announce the same match
    // again.
    EXPECT_EQ(last().pending.get(), 0);
    EXPECT_EQ(last().result.get(), 0);

    // a second win: every player of team 14 is already scoutable
    won_against_14();
    // Without a medal and with nothing left to unlock, the plain win comment takes the place of
    // the presentation and the notices. The new-team step does not come back either, although the
    // loop above never started it.
    last().medal_up = 0;
    g.Init();
    EXPECT_EQ(run_order(g.m_task), (std::vector<TASK_STEP>{Game::AlgoWait, Game::AlgoWin, Game::AlgoIn, Game::AlgoLoop}));
}

TEST_F(RoomMatches, ADrawALossOrABadPositionUnlocksNothing) {
    // The board's positions run from 0 to 23, so 24 and -1 are the nearest values outside it. They
    // are combined with a win, the one result that could unlock something.
    struct Case {
        int result, position;
        TASK_STEP comment;
    } cases[] = {{0, 0, Game::AlgoDraw}, {-1, 0, Game::AlgoLose}, {1, 24, Game::AlgoWin}, {1, -1, Game::AlgoWin}};
    for (const Case& c : cases) {
        SetUp();
        won_against_14(c.result);
        last().position = s16(c.position);
        last().medal_up = c.position < 0 || c.position > 23 ? 1 : 0;  // off the board: no presentation
        Game g;
        g.Init();
        EXPECT_EQ(run_order(g.m_task), (std::vector<TASK_STEP>{Game::AlgoWait, c.comment, Game::AlgoIn, Game::AlgoLoop}))
            << c.result << " at " << c.position;
        // This holds for the two cases at position 0 as well: their medal_up is 0, while the first
        // test, with medal_up at 1, finds the cursor on the opponent.
        EXPECT_EQ(g.m_cursor, -1) << "no cursor off the board";
        EXPECT_FALSE(Savedata_ChkFlag(3249));
        for (int id = 1; id <= 411; id++) ASSERT_FALSE(Savedata_ChkPlayerFlag(id, 0)) << id;
    }
}

TEST_F(RoomMatches, TheBoardsCursorLabelsAndRecords) {
    Savedata_SetFlag(21, false);  // position 1 is not selectable
    Game g;
    g.Init();
    EXPECT_EQ(Game::m_sTeamTable[0], 14);
    EXPECT_STREQ(Game::m_szTeamMess[0], "SEL13");
    for (int p = 0; p < Game::kBoard; p++) {
        char want[8];
        // Labels count from zero while teams count from one, so team 14 reads SEL13.
        std::snprintf(want, sizeof want, "SEL%02d", Game::m_sTeamTable[p] - 1);
        EXPECT_STREQ(Game::m_szTeamMess[p], want) << p;
    }
    g.m_cursor = 0;
    // With no key pressed HitCheck leaves the cursor where it is and just refreshes the comment
    // for that position.
    g.HitCheck(0, 0);
    EXPECT_STREQ(g.m_comment, "SEL13");
    struct Move {
        // The board is three rows of eight. A held key moves within it (10 up to 2, 10 down to 18)
        // but stops at an edge; only a fresh press wraps, and it stays in the same row or column:
        // 7 right goes to 0, not 8, and 3 up goes to 19.
        int from;
        u32 fresh, repeat;
        int to;
    } moves[] = {{7, 0, PAD_RIGHT, 7},  {7, PAD_RIGHT, PAD_RIGHT, 0}, {0, 0, PAD_LEFT, 0},  {0, PAD_LEFT, 0, 7},   {3, 0, PAD_UP, 3},
                 {3, PAD_UP, 0, 19}, {19, 0, PAD_DOWN, 19}, {19, PAD_DOWN, 0, 3}, {10, 0, PAD_UP, 2}, {10, 0, PAD_DOWN, 18}};
    for (const Move& m : moves) {
        g.m_cursor = s16(m.from);
        g.HitCheck(m.fresh, m.repeat);
        EXPECT_EQ(g.m_cursor, m.to) << m.from << " fresh " << m.fresh << " repeat " << m.repeat;
    }
    g.m_cursor = 1;
    g.HitCheck(0, 0);
    EXPECT_STREQ(g.m_comment, "SELNG");
    EXPECT_FALSE(g.Selectable(1));

    // Records are indexed by team number less one, so entry 13 is team 14, the team asked for
    // below.
    SV_BST_MATCH_TEAM& r = g_Savedata_Usr.bst_match.team[13];
    struct Rec {
        // Wins, losses and draws are capped at 999, games are not. Draws are worked out from the
        // capped numbers: 1500 games with 1000 wins and 499 losses give 1500 - 999 - 499 = 2, not
        // 1. For 3000 games, 3000 - 999 - 999 = 1002 is shown as 999, and 2 - 5 - 5 is raised to
        // 0.
        int games, wins, losses;
        Game::Shown shown;
    } recs[] = {{5, 2, 1, {5, 2, 1, 2}}, {3000, 1200, 1100, {3000, 999, 999, 999}},
                {1500, 1000, 499, {1500, 999, 499, 2}}, {2, 5, 5, {2, 5, 5, 0}}};
    for (const Rec& c : recs) {
        r.games = s16(c.games), r.wins = s16(c.wins), r.losses = s16(c.losses);
        const Game::Shown s = Game::ShownRecord(14);
        EXPECT_EQ(s.games, c.shown.games);
        EXPECT_EQ(s.wins, c.shown.wins);
        EXPECT_EQ(s.losses, c.shown.losses);
        EXPECT_EQ(s.draws, c.shown.draws) << c.games;
    }
}

// The board's sprite parts by kind and index: the level select's pips and arrows follow the level,
// the medal mark's part gives the medal model its place while a new medal is presented, and nothing
// of the panel shows without a cursor.
TEST_F(RoomMatches, ThePanelsPartsFollowTheLevelAndTheMedal) {
    Game g;
    g.Init();
    g.m_cursor = 0;  // team 14
    g.m_medal = 1;
    SSAL_USER_DATA ud{};
    PRIM_SPR p{};
    // Asks the callback about a single sprite part. ud and p are captured by reference, so corners
    // written to p later in the test are what the callback sees.
    const auto part = [&](int kind, int index) {
        ud.lRect[0] = kind, ud.lRect[1] = index;
        return g.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p);
    };
    // 1 hides the part: pips 23-27 (23 at level 0, 24 at 0-1, 25 always, 26 at 1-2, 27 at 2)
    struct Level {
        // The three visible pips slide with the level: 23 to 25 at level 0, 24 to 26 at level 1,
        // 25 to 27 at level 2. An arrow is hidden when there is no level further that way, so
        // level 1 shows both.
        int level;
        int hidden[5];
        int arrows[2];
    };
    const Level levels[] = {{0, {0, 0, 0, 1, 1}, {1, 0}}, {1, {1, 0, 0, 0, 1}, {0, 0}}, {2, {1, 1, 0, 0, 0}, {0, 1}}};
    g.m_levelOpen = 1;
    for (const Level& l : levels) {
        g.m_level = s8(l.level);
        for (int k = 0; k < 5; k++) EXPECT_EQ(part(300, 23 + k), l.hidden[k]) << "level " << l.level << " pip " << 23 + k;
        for (int a = 0; a < 2; a++) EXPECT_EQ(part(1, a), l.arrows[a]) << "level " << l.level << " arrow " << a;
    }
    g.m_levelOpen = 0;
    EXPECT_EQ(part(300, 25), 1) << "no pips with the select closed";
    // a medal being presented: its mark's part is not drawn and its centre is the model's place
    last().medal_up = 1;
    // Corners are in sixteenths of a pixel, and the centre is the midpoint of the opposite corners
    // 0 and 2: (635 + 665) / 2 = 650 and (271 + 301) / 2 = 286.
    p.pos[0][0] = 16 * 635, p.pos[0][1] = 16 * 271, p.pos[2][0] = 16 * 665, p.pos[2][1] = 16 * 301;
    klvwk.wide = 1;
    EXPECT_EQ(part(300, 11), 1);
    EXPECT_TRUE(g.m_medalPosLaid);
    EXPECT_EQ(g.m_medalPos[0], 650.0f);
    EXPECT_EQ(g.m_medalPos[1], 286.0f);
    EXPECT_EQ(part(300, 9), 1);
    g.m_cursor = -1;
    EXPECT_EQ(part(300, 0), 1) << "nothing without a cursor";
}

TEST(StartVoice, EachManagerHisLineAndOthersNone) {
    const int table[][2] = {{198, 4233}, {196, 4502}, {195, 4581}, {197, 4353}, {278, 6710},
                            {279, 6724}, {280, 6738}, {199, 4457}, {0, -1},     {200, -1}};
    // Ids without a line, such as 0 for no manager, must give -1 rather than some other manager's
    // voice.
    for (const auto& c : table) EXPECT_EQ(StartVoice(c[0]), c[1]) << c[0];
}

TEST(MedalSpin, SlowsByFourPercentNotBelowADegreeAndEndsAtExactlyZero) {
    // Angles are in radians: the spin starts at 60 degrees a frame and 0.0174533 is one degree. At
    // 0.96 a frame it takes about 101 frames to come down to that floor.
    f32 angle = 0, speed = 1.0472f;
    int frames = 0;
    // The limit turns a spin that never ends into a failed check instead of a hang.
    for (; frames < 10000; frames++) {
        const f32 before = speed;
        Game::MedalSpin(&angle, &speed, 1.0f);
        ASSERT_GE(speed, 0.0174533f);
        if (before > 0.0174533f) ASSERT_NEAR(speed, std::max(before * 0.96f, 0.0174533f), 1e-6f);
        ASSERT_LE(std::fabs(angle), 3.1416f);
        // The comparison with zero is exact on purpose, since the medal has to stop facing
        // straight ahead, not merely close to it.
        if (angle == 0.0f && frames > 0) break;
    }
    EXPECT_LT(frames, 10000) << "the spin ends";
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(RoomMatches, GoToGameRecordsTheMatchToStart) {
    struct Case {
        bool beginner;
        int level, recorded;
        u16 weak;
    } cases[] = {{false, 2, 2, 0}, {true, 2, 0, MS_RULE_CPU_WEAK}};
    for (const Case& c : cases) {
        SetUp();
        g_Savedata_Usr.flag = c.beginner ? 0x2 : 0;
        // The flag starts as the opposite of what the case expects, so the test shows GoToGame
        // both setting it for a beginner and clearing it otherwise.
        match_setting.rule_flags = c.beginner ? 0 : MS_RULE_CPU_WEAK;
        Game g;
        g.Init();
        g.m_cursor = 23;  // team 18
        g.m_level = s8(c.level);
        EXPECT_EQ(g.GoToGame(), 51);
        EXPECT_EQ(match_setting.team[1].team_id, 18);
        EXPECT_EQ(match_setting.broadcast, 1);
        // A beginner's match is recorded at level 0 even though level 2 was chosen.
        EXPECT_EQ(last().level, c.recorded);
        EXPECT_EQ(last().position.get(), 23);
        EXPECT_EQ(match_setting.rule_flags & MS_RULE_CPU_WEAK, c.weak);
    }
}

// ---- the tournament ----

class Tournament : public RoomMatches {
protected:
    void SetUp() override {
        // The base goes first because it clears the whole save, which would wipe the rally flags
        // set next.
        RoomMatches::SetUp();
        // Both runs stop after eight rallies. Flag 2044, the ninth's, stays clear so that the
        // ninth rally starts closed.
        for (int r = 0; r < 8; r++) Savedata_SetFlag(2036 + r, true), Savedata_SetFlag(2045 + r, true);
        Savedata_SetFlag(2035, true);
    }
    SV_RALLY& R() { return g_Savedata_Usr.rally; }
    // A game of the rally played: its result through the match end and the growth results.
    void play(s8 result) {
        app_wk.flag &= ~APPF_MCHG;
        match_setting.game_mode = 5;
        match_setting.win_lose = result;
        StatsInit();
        MCHGSet_MatchEnd();
        app_wk.flag &= ~APPF_MCHG;
        // The growth results are ended only if the match end led to their screen.
        if (cur_maph == 2 && cur_mapl == 24) MCHGSet_KizunaResultEnd();
        app_wk.flag &= ~APPF_MCHG;
    }
};

TEST_F(Tournament, TheNinthRallyOpensAfterTheEighthTrophyAndDrawsOneFromEachGroup) {
    Cup c;
    c.Init();
    EXPECT_FALSE(c.Open(8));
    for (int r = 0; r < 8; r++) Savedata_SetFlag(2002 + r, true);
    // Opening the ninth rally is decided in Init, so the trophies set above count from this second
    // call on.
    c.Init();
    EXPECT_TRUE(Savedata_ChkFlag(2044));
    EXPECT_TRUE(c.Open(8));
    EXPECT_EQ(run_order(c.m_task), (std::vector<TASK_STEP>{Cup::AlgoWait, Cup::Algo9thOpen, Cup::AlgoNew, Cup::AlgoIn, Cup::AlgoLoop}));
    // a new rank-8 rally draws one record of each group
    std::set<int> seen[3];
    for (u32 seed = 1; seed <= 40; seed++) {
        klvRndInit(seed);
        c.m_cursor = 8;
        // With -1 no rally is suspended, so GoToGame draws a new one for every seed instead of
        // resuming the last.
        c.m_suspended = -1;
        EXPECT_EQ(c.GoToGame(), 50);
        ASSERT_EQ(R().games.get(), 3);
        for (int g = 0; g < 3; g++) {
            const int team = R().team[g];
            int rec = -1;
            // A group's records run from its start up to the first one without a team.
            for (int i = Cup::kGroupStart[g]; c.TableTeam(i) > 0; i++)
                if (c.TableTeam(i) == team) rec = i;
            EXPECT_GE(rec, 0) << "game " << g << " team " << team;
            seen[g].insert(team);
        }
        EXPECT_EQ(R().rank, 8);
        EXPECT_EQ(R().game_idx.get(), 1);
        EXPECT_EQ(match_setting.team[1].team_id, R().team[0]);
    }
    for (int g = 0; g < 3; g++) EXPECT_GT(seen[g].size(), 1u) << "group " << g << " is drawn at random";
}

TEST_F(Tournament, TheCarouselWrapsAndShowsTheNeighbours) {
    Cup c;
    c.Init();
    c.m_cursor = 8;
    c.HitCheck(PAD_RIGHT);
    EXPECT_EQ(c.m_cursor, 0);
    c.HitCheck(PAD_LEFT);
    EXPECT_EQ(c.m_cursor, 8);
    EXPECT_STREQ(c.m_comment, "LOCK") << "rank 8 is closed";
    c.HitCheck(PAD_RIGHT);
    EXPECT_STREQ(c.m_comment, "START01");
    for (int centre = 0; centre < 9; centre++) {
        // Position 2 is the centre. Positions 1 and 3 are its neighbours, 4 is two ahead and 5 two
        // behind, modulo nine: around rank 0 they show 8, 1, 2 and 7.
        EXPECT_EQ(Cup::PositionRank(2, centre), centre);
        EXPECT_EQ(Cup::PositionRank(1, centre), (centre + 8) % 9);
        EXPECT_EQ(Cup::PositionRank(3, centre), (centre + 1) % 9);
        EXPECT_EQ(Cup::PositionRank(4, centre), (centre + 2) % 9);
        EXPECT_EQ(Cup::PositionRank(5, centre), (centre + 7) % 9);
    }
}

TEST_F(Tournament, AWonRallyGrantsItsTrophyAndTheNextVisitPresentsIt) {
    Cup c;
    c.Init();
    c.m_cursor = 2;
    c.GoToGame();
    ASSERT_EQ(R().games.get(), 3);
    EXPECT_EQ(RallyIsVictoryFirst(), 1);
    for (int g = 0; g < 3; g++) {
        // Ranks below the ninth have three records each, starting at rank * 3, so rank 2 plays
        // records 6, 7 and 8. Each play also sets up the next opponent, which is why the check
        // comes before it.
        EXPECT_EQ(match_setting.team[1].team_id, c.TableTeam(6 + g)) << g;
        play(1);
    }
    EXPECT_TRUE(Savedata_ChkFlag(2004));
    EXPECT_EQ(cur_mapl, 22) << "the victory screen";
    EXPECT_NE(R().flags & RALLY_ENDED, 0);
    c.Init();
    EXPECT_EQ(run_order(c.m_task), (std::vector<TASK_STEP>{Cup::AlgoWait, Cup::AlgoVictory, Cup::AlgoTrophyIn, Cup::AlgoLoop}));
    // The visit clears both flags, so the trophy is presented once.
    EXPECT_EQ(R().flags & (RALLY_ENDED | RALLY_VICTORY), 0);
    EXPECT_EQ(c.m_cursor, 2);
}

TEST_F(Tournament, LosingTheSecondGameShowsLoseAndNoTrophy) {
    Cup c;
    c.Init();
    c.m_cursor = 0;
    c.GoToGame();
    play(1);
    play(-1);
    EXPECT_FALSE(Savedata_ChkFlag(2002));
    c.Init();
    EXPECT_EQ(run_order(c.m_task), (std::vector<TASK_STEP>{Cup::AlgoWait, Cup::AlgoLose, Cup::AlgoLoop}));
    Cup::AlgoLose(TASK_PHASE_START, &c);
    EXPECT_TRUE(std::string(c.m_comment) == "LOSE01" || std::string(c.m_comment) == "LOSE02") << c.m_comment;
}

TEST_F(Tournament, ASuspendedRallyIsResumedOrGivenUpAndLocksTheBeginnerSwitch) {
    Cup c;
    c.Init();
    c.m_cursor = 1;
    c.GoToGame();
    play(1);
    // left between games: suspended with its second game to set up again
    RallyInterruptOn(0);
    ASSERT_NE(R().flags & RALLY_SUSPENDED, 0);
    // game_idx counts the games set up. The interruption leaves it at 1, so that resuming sets up
    // game two and raises it to 2.
    ASSERT_EQ(R().game_idx.get(), 1);
    c.Init();
    EXPECT_EQ(run_order(c.m_task), (std::vector<TASK_STEP>{Cup::AlgoWait, Cup::AlgoRestart, Cup::AlgoLoop}));
    EXPECT_EQ(c.m_suspended, 1);
    EXPECT_STREQ(c.RankLabel(1), "RESTART02");
    // the beginner switch is refused
    c.m_task->Push(Cup::AlgoNotBeginner, &c);
    c.m_task->Update();
    EXPECT_EQ(c.m_notice, 4042);
    EXPECT_EQ(g_Savedata_Usr.flag.get() & 0x4, 0u);
    // resuming sets the second game up
    c.m_cursor = 1;
    c.GoToGame();
    EXPECT_EQ(R().game_idx.get(), 2);
    EXPECT_EQ(match_setting.team[1].team_id, c.TableTeam(4));
    // giving it up for rank 3
    RallyInterruptOn(0);
    c.Init();
    // Choosing a rank other than the suspended one is what brings up the give-up question.
    c.m_cursor = 3;
    c.m_task->Push(Cup::AlgoDecide, &c);
    c.m_task->Update();
    c.m_task->Update();
    ASSERT_EQ(c.m_task->entries[c.m_task->top].step, Cup::AlgoConfirmRetire);
    ASSERT_NE(c.m_popup, nullptr) << "the give-up question with its choices";
    EXPECT_EQ(c.m_popup->nChoices, 2);
    EXPECT_EQ(c.m_popup->nCursor, 1) << "opened on no";
    EXPECT_NE(std::string(c.m_popup->pItems[0].pText).find(MESSGet(1, 3346 + 1)), std::string::npos) << "names the suspended rally";
    // the question open, `pads` pressed in turn on user 0's remote until it has closed
    app_wk.user_pad[0] = 0;
    klvwk.frames_f = 1.0f;
    const auto answer = [&](std::vector<u32> pads) {
        for (int f = 0; f < 300 && c.m_popup != nullptr; f++) {
            u32 p = 0;
            // Keys are fed only while the popup is fully open, and at most every fourth frame, so
            // two presses in a row arrive as separate ones. pads is a copy, used up as it goes.
            if (c.m_popup->sPhase == cPopup::PHASE_OPEN && f % 4 == 0 && !pads.empty()) p = pads.front(), pads.erase(pads.begin());
            klvwk.pad[0].pressed = klvwk.pad[0].repeat = p;
            c.m_task->Update();
        }
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
    };
    const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
    answer({ok});
    EXPECT_EQ(c.m_popup, nullptr);
    EXPECT_EQ(c.m_suspended, 1) << "a single A keeps the rally";
    EXPECT_NE(R().flags & RALLY_SUSPENDED, 0);
    EXPECT_NE(c.m_task->entries[c.m_task->top].step, Cup::AlgoOut);
    // asked again, up to yes and A: given up, the start goes on
    c.m_task->Push(Cup::AlgoConfirmRetire, &c);
    c.m_task->Update();
    // The question opens on no, choice 1, so up is needed to reach yes before confirming.
    answer({PAD_UP, ok});
    EXPECT_EQ(c.m_suspended, -1);
    EXPECT_EQ(R().flags & RALLY_SUSPENDED, 0);
    EXPECT_EQ(c.m_task->entries[c.m_task->top].step, Cup::AlgoStartVoice);
    delete c.m_popup;
    c.m_popup = nullptr;
    c.GoToGame();
    EXPECT_EQ(R().flags & RALLY_SUSPENDED, 0);
    EXPECT_EQ(R().rank, 3);
    EXPECT_EQ(R().game_idx.get(), 1);
    EXPECT_EQ(match_setting.team[1].team_id, c.TableTeam(9));
}

}  // namespace
