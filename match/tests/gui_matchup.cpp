// The match-up screen driven as the match manager drives it: started once loaded, both sides' inputs
// fed every frame, the outcome read back. Every panel slot is an animation of a set length.
#include <gtest/gtest.h>

#include <vector>

#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "match/gui.h"
#include "match/gui_matchup.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/mm_matchup.h"
#include "match/tests/presentation.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace MATCHUP;

constexpr u16 LEFT = 0x0800, RIGHT = 0x0400;
constexpr u8 CPU = CONTROLLER_CPU;
constexpr int WINDOW_FRAMES = 5760 / 32;

class Matchup : public prtest::PresentationTest {
protected:
    void SetUp() override {
        prtest::PresentationTest::SetUp();
        klvwk.frame_step = 32;
        GUI::g_Work.humanCount[0] = GUI::g_Work.humanCount[1] = 1;
        mpMatchup_Work = nullptr;
        MATCHUP::Init();
        match_info.off_tm = 0;
        mm_matchup_set(pl(5), 0, pl(16), 0);
    }
    void TearDown() override {
        MATCHUP::Term();
        app_wk.flag4 = 0;
        prtest::PresentationTest::TearDown();
    }
    // Registered as the manager registers it, the load done, then started.
    void start(u32 choiceFrames = 6) {
        Regist();
        MATCHUP_WORK& w = *mpMatchup_Work;
        w.tasks->Clear();
        w.loaded = 1;
        anim = ssadtest::Ssad(2, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 16, 16}).b;
        chosen = ssadtest::Ssad(choiceFrames, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 16, 16}).b;
        for (MATCHUP_PANEL& p : w.panels)
            for (int s = 0; s < PANEL_SLOTS; s++) {
                std::vector<u8>& a = s >= 17 && s <= 19 ? chosen : anim;
                p.player->SSA_load_data(s, a.data(), int(a.size()));
            }
        w.overlay->SSA_load_data(0, anim.data(), int(anim.size()));
        match_matchup_stats(1);
    }
    // One frame: the inputs (attacker's, then defender's), the screen and the cut-ins.
    s8 frame(u8 au, u16 ab, s8 as, u8 du, u16 db, s8 ds) {
        const s8 o = match_matchup_pad(au, ab, as, du, db, ds);
        MATCHUP::Update(32);
        if (run_cutins) match_gui_cutin_exec();
        return o;
    }
    // Frames until the outcome is read (at most n); the outcome.
    s8 until_outcome(int n, u8 au, u16 ab, s8 as, u8 du, u16 db, s8 ds) {
        for (int f = 0; f < n; f++) {
            const s8 o = frame(au, ab, as, du, db, ds);
            if (o != 0) return o;
            frames_to_outcome = f + 1;
        }
        return 0;
    }
    // Frames until the choice window has closed (the winner known).
    int until_result(int n, u8 au, u16 ab, s8 as, u8 du, u16 db, s8 ds) {
        for (int f = 0; f < n; f++) {
            frame(au, ab, as, du, db, ds);
            if (mpMatchup_Work->result != RESULT_CHOOSING) return f + 1;
        }
        return -1;
    }
    static const MATCHUP_PANEL& P(int n) { return mpMatchup_Work->panels[n]; }
    static u16 middle(int n) { return joy_Direction[P(n).screenSide][1]; }

    std::vector<u8> anim, chosen;
    bool run_cutins = true;
    int frames_to_outcome = 0;
};

TEST_F(Matchup, NobodyPressesTheDefenderWinsAfterThreeSeconds) {
    start();
    EXPECT_EQ(mpMatchup_Work->defender, 1);
    const int closed = until_result(400, 0, middle(0), 0, 1, middle(1), 0);
    EXPECT_GE(closed, WINDOW_FRAMES);
    EXPECT_LE(closed, WINDOW_FRAMES + 3);
    EXPECT_EQ(mpMatchup_Work->result, 1);
    EXPECT_EQ(match_matchup_pad(0, middle(0), 0, 1, middle(1), 0), 0) << "no outcome before the finish";
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_CUTIN_SHOW) << "the faces' cut-in";
    EXPECT_EQ(until_outcome(400, 0, middle(0), 0, 1, middle(1), 0), -1);
    EXPECT_GE(frames_to_outcome, (1920 + 3840) / 32) << "the result and the faces' exit play first";
    frame(0, 0, 0, 1, 0, 0);
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_CUTIN_SHOW);
    EXPECT_TRUE(mpMatchup_Work->tasks->IsEmpty());
}

TEST_F(Matchup, ALoneSpecialMoveAgainstADeclineClosesAtOnceAndWaitsForItsCutIn) {
    start();
    const int closed = until_result(20, 0, middle(0), 1, 1, middle(1), -1);
    EXPECT_GT(closed, 0);
    EXPECT_LE(closed, 6) << "closes on the window's first frame";
    EXPECT_EQ(mpMatchup_Work->result, 0);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_MATCHUP_CUTIN);
    // The wait step holds the finish while the special-move cut-in runs.
    run_cutins = false;
    GUI::g_Work.state |= GUI_ST_MATCHUP_CUTIN;
    EXPECT_EQ(until_outcome(600, 0, 0, 0, 1, 0, 0), 0);
    run_cutins = true;
    EXPECT_EQ(until_outcome(600, 0, 0, 0, 1, 0, 0), 10);
}

// Two moves: the manager's verdict, whatever the directions say.
TEST_F(Matchup, BothSpecialTheVerdictDecides) {
    struct Case {
        long attackerMove, defenderMove;
        u16 attackerPress;  // the defender keeps the middle
        s8 want;
    } cases[] = {
        {5, 0, 0, 10},       // the directions would give the defender
        {0, 5, LEFT, -10},   // the directions would give the attacker
        {0, 0, LEFT, -10},   // even: the defender holds
    };
    for (const Case& c : cases) {
        mm_matchup_set(pl(5), c.attackerMove, pl(16), c.defenderMove);
        start();
        for (int f = 0; f < 3; f++) frame(0, f == 1 ? c.attackerPress : middle(0), 1, 1, middle(1), 1);
        EXPECT_EQ(until_outcome(900, 0, 0, 1, 1, 0, 1), c.want) << c.attackerMove << " vs " << c.defenderMove;
        match_matchup_stats(10);
    }
}

// A computer side counts as chosen: the user's pick closes the window once his animation ends.
TEST_F(Matchup, AComputerCountsAsHavingChosen) {
    start(6);
    frame(0, middle(0), 0, CPU, middle(1), 0);
    const int closed = until_result(400, 0, LEFT, 0, CPU, middle(1), 0);
    EXPECT_GT(closed, 0);
    EXPECT_LE(closed, 12);
    EXPECT_EQ(P(0).choice, 0);
    EXPECT_EQ(P(1).choice, 1);
    EXPECT_EQ(until_outcome(600, 0, 0, 0, CPU, 0, 0), 1) << "different directions: the attacker";
}

// In periods 1 and 3 the panels change screen sides, and their direction bits with them; the
// attacker stays the attacker.
TEST_F(Matchup, PanelsSwapSidesInTheSecondHalves) {
    for (u32 period : {0u, 1u, 2u, 3u}) {
        match_mgr.period = period;
        start();
        const bool swapped = period & 1;
        EXPECT_EQ(P(0).screenSide, swapped ? 1 : 0) << period;
        EXPECT_EQ(P(1).screenSide, swapped ? 0 : 1) << period;
        EXPECT_EQ(mpMatchup_Work->defender, 1) << period;
        EXPECT_EQ(P(0).playerId, 105);
        EXPECT_EQ(P(1).playerId, 116);
        // Side 1's middle is 0x0100, side 0's 0x0200.
        EXPECT_EQ(middle(0), swapped ? 0x0100 : 0x0200);
        until_result(20, 0, RIGHT, 0, CPU, middle(1), 0);
        EXPECT_EQ(P(0).choice, 2) << period;
        match_matchup_stats(10);
    }
}

TEST(MatchupIds, SideZerosPlayerFirst) {
    _PWORK a{}, d{};
    a.side = 1, a.ply_id = 7;
    d.side = 0, d.ply_id = 9;
    mm_matchup_set(&a, 0, &d, 0);
    int x = 0, y = 0;
    mm_matchup_get_plyid(&x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 7);
}

}  // namespace
