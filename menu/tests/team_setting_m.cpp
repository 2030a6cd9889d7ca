// The two-side team setting's queries after the screen: the member changes of a side, and the
// release of its per-side data at the end of each opening and of the match.
#include <gtest/gtest.h>

#include <vector>

#include "app/task.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSetting.h"
#include "menu/MenuTeamSettingM.h"
#include "menu/tests/team_testing.h"

namespace {

class TeamSettingM : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        saved[0] = app_wk.plydef_list[0], saved[1] = app_wk.plydef_list[1];
        for (int s = 0; s < 2; s++) {
            list[s].assign(20, PLAYER_DEF{});
            for (int k = 0; k < 16; k++) list[s][size_t(k)].ply_id = s16(ids(s, k));
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(list[s].data());
        }
        MenuTeamSettingM_Match_Init();
        ASSERT_NE(gpTeamSettingM_Work, nullptr);
        MenuTeamSettingM_Match_Restart();
    }
    void TearDown() override {
        MenuTeamSettingM_Match_Term_All();
        app_wk.plydef_list[0] = saved[0], app_wk.plydef_list[1] = saved[1];
    }
    // Player k of side s at the opening: field players of the sample tables (none a supporter).
    static int ids(int s, int k) { return 1 + 20 * s + k; }
    void set(int s, int k, int id) { list[s][size_t(k)].ply_id = s16(id); }
    int changes(int s, std::vector<int>& out, std::vector<int>& in) {
        int o[5] = {}, i[5] = {};
        const int n = MenuTeamSettingM_GetChangeMember(s, o, i);
        out.clear(), in.clear();
        for (int k = 0; k < 5 && o[k] != 0; k++) out.push_back(o[k]);
        for (int k = 0; k < 5 && i[k] != 0; k++) in.push_back(i[k]);
        return n;
    }
    std::vector<PLAYER_DEF> list[2];
    u8* saved[2] = {};
};

// The first 11 reordered (a position swap, a bench player swapped in and back) is no change; two
// bench players coming on list their (out, in) pairs in slot order, side by side.
TEST_F(TeamSettingM, ChangesAreNewPlayersInTheFirstEleven) {
    std::vector<int> out, in;
    set(0, 0, ids(0, 10));
    set(0, 10, ids(0, 0));
    EXPECT_EQ(changes(0, out, in), 0);
    EXPECT_TRUE(out.empty() && in.empty());

    set(1, 3, ids(1, 12));
    set(1, 12, ids(1, 3));
    set(1, 7, ids(1, 14));
    set(1, 14, ids(1, 7));
    EXPECT_EQ(changes(1, out, in), 2);
    EXPECT_EQ(out, (std::vector<int>{ids(1, 3), ids(1, 7)}));
    EXPECT_EQ(in, (std::vector<int>{ids(1, 12), ids(1, 14)}));
    EXPECT_EQ(changes(0, out, in), 0) << "the other side is its own";

    MenuTeamSettingM_SetMemberList(1);
    EXPECT_EQ(changes(1, out, in), 0) << "after the announcement the new line-up is the reference";
}

// The end of an opening releases the side data and keeps the work, twice harmlessly; the match's
// end frees it.
TEST_F(TeamSettingM, ReleasesKeepTheWorkUntilTheMatchEnds) {
    ASSERT_NE(gpTeamSettingM_Work->flags & TSM_FLAG_SIDES, 0u);
    MenuTeamSettingM_Match_Term();
    EXPECT_EQ(gpTeamSettingM_Work->flags & TSM_FLAG_SIDES, 0u);
    MenuTeamSettingM_Match_Term();
    ASSERT_NE(gpTeamSettingM_Work, nullptr);
    EXPECT_EQ(gpTeamSettingM_Work->flags & TSM_FLAG_MATCH, TSM_FLAG_MATCH);
    MenuTeamSettingM_Match_Term_All();
    EXPECT_EQ(gpTeamSettingM_Work, nullptr);
    MenuTeamSettingM_Match_Term_All();
}

// The half-time step marks the work and pops itself on its first running frame.
TEST_F(TeamSettingM, HalftimeStepMarksAndPops) {
    cTASK t;
    t.Create(4);
    t.Push(MenuTeamSettingM_SetHalftime, &t);
    t.Update();
    t.Update();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_NE(gpTeamSettingM_Work->flags & TSM_FLAG_HALFTIME, 0u);
}

}  // namespace
