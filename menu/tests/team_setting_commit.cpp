// The team setting's commit, the roles as controller sides and their restoring on re-entry, on
// the sample disc's master data (both sides team 14, controller 0 on side 0).
#include <gtest/gtest.h>

#include <cstring>

#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/Menu_CmnTeamMember.h"

namespace {

// Drives the commit, side-writing and recovery functions directly, without running the menu's own
// loop, and compares the roles in a hand-filled work with the controller sides in match_setting.
// The fixture boots the master data for the suite, then gives each test a cleared save, fresh
// match settings, a work published through gpTeamSettingS_Work and a started member panel. Tests
// must put sides and roles in place before the call, because the functions read them from those
// globals. The cancel question at the end needs none of this state.
class TeamSettingCommitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        std::memset(&work, 0, sizeof work);
        // Written explicitly after the clearing, so that having no role does not depend on the
        // constants being zero.
        for (TSS_USER& u : work.user) u = {TSS_RO_NONE, TSS_ROLE_NONE};
        // Index 0 is the coach and 1 the manager; the ids exist only after MatchSetting_Init has
        // filled team 0.
        work.supporter[0] = {match_setting.team[0].coach_id, 0, -1};
        work.supporter[1] = {match_setting.team[0].manager_id, 0, -1};
        gpTeamSettingS_Work = &work;
        MenuCmnTeamMember_Init(0);
    }
    void TearDown() override {
        MenuCmnTeamMember_Term();
        // The work is a member of the fixture and dies with it, so the global must not outlive the
        // test.
        gpTeamSettingS_Work = nullptr;
    }
    TeamSettingS_WORK work;
};

// One controller, exhibition: the bench gets its position, supporters keep theirs, the player
// stays on side 0 and both sides get key players.
TEST_F(TeamSettingCommitTest, DecideWithOneController) {
    const int supporter = match_setting.team[0].coach_id;
    // The later check that slot 15 keeps position 0 means something only if this id counts as a
    // supporter.
    ASSERT_EQ(ChkPlyIDToSupporter(supporter), 1);
    for (int s = 0; s < 2; s++) {
        PLAYER_DEF* list = PlyDefSideList(s);
        list[11].position = 0;
        list[15].ply_id = supporter;
        list[15].position = 0;
        // With both key players cleared, a positive id afterwards can only have been chosen during
        // the commit.
        match_setting.team[s].keyman[0] = match_setting.team[s].keyman[1] = 0;
    }
    work.userNum = 1;
    work.users[0] = 0;
    TeamSettingS_ResultSetup(0);
    EXPECT_EQ(match_setting.controller[0].side, 0);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        const PLAYER_DEF* list = PlyDefSideList(s);
        EXPECT_EQ(list[11].position, 34);
        EXPECT_EQ(list[15].ply_id, supporter);
        EXPECT_EQ(list[15].position, 0) << "a supporter keeps no position";
        EXPECT_GT(match_setting.team[s].keyman[0], 0);
        // A positive id is not enough: the key player must also be found in that same side's entry
        // list.
        EXPECT_NE(GetPLYIDToPlayerEntryTeam(match_setting.team[s].keyman[0], s), nullptr);
    }
}

// Roles become controller sides of the edited side, with the hub's coach and manager.
TEST_F(TeamSettingCommitTest, RolesBecomeControllerSides) {
    struct Case {
        int side;
        int role;
        int want;
    };
    // The wanted value is 4 + 2 * side, plus 1 for the manager: side 1's manager gives 4 + 2 + 1 =
    // 7. Without a role the plain side number stays.
    const Case cases[] = {{0, TSS_ROLE_COACH, 4}, {0, TSS_ROLE_MANAGER, 5}, {1, TSS_ROLE_COACH, 6},
                          {1, TSS_ROLE_MANAGER, 7}, {1, TSS_ROLE_NONE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 10 + c.role);
        // The previous case's commit changed controller sides and staff ids, so each case starts
        // from fresh settings.
        MatchSetting_Init();
        MatchSetting_SetSide(0, c.side);
        MatchSetting_SetSide(2, c.side);
        work.user[2].role = c.role;
        // The two ids differ, so a commit that swapped coach and manager would fail.
        work.supporter[0].id = 202;
        work.supporter[1].id = 198;
        TeamSettingS_ResultSetup(c.side);
        EXPECT_EQ(match_setting.controller[0].side, c.side);
        EXPECT_EQ(match_setting.controller[2].side, c.want);
        if (c.role == TSS_ROLE_COACH) {
            EXPECT_EQ(match_setting.controller[2].character, 202);
            EXPECT_EQ(match_setting.team[c.side].coach_id, 202);
        }
        if (c.role == TSS_ROLE_MANAGER) {
            EXPECT_EQ(match_setting.controller[2].character, 198);
            EXPECT_EQ(match_setting.team[c.side].manager_id, 198);
        }
    }
}

// The own-team modes write side-0 values for the listed users only.
TEST_F(TeamSettingCommitTest, SetSideWritesSideZeroValues) {
    work.side = 1;
    work.userNum = 3;
    work.users[0] = 0, work.users[1] = 2, work.users[2] = 3;
    work.user[2].role = TSS_ROLE_MANAGER;
    work.user[3].role = TSS_ROLE_COACH;
    MatchSetting_SetSide(1, 1);
    MenuTeamSettingS_SetSide();
    // Although work.side is 1, manager and coach give 5 and 4, not 7 and 6, and user 0 without a
    // role gives 0. Controller 1 is not in users and ends at 2, not at the side 1 it was given.
    const int want[4] = {0, 2, 5, 4};
    for (int c = 0; c < 4; c++) EXPECT_EQ(match_setting.controller[c].side, want[c]) << c;
}

// Entering again after the match rules: roles from the controller sides, users on the plates and
// the key-player marks back.
TEST_F(TeamSettingCommitTest, RecoveryRestoresRolesAndKeyPlayers) {
    work.side = 1;
    MatchSetting_SetSide(0, 1);
    // Sides 6 and 7 are side 1's coach and manager, the reverse of the mapping the commit test
    // checks.
    MatchSetting_SetSide(2, 6);
    MatchSetting_SetSide(3, 7);
    work.user[0].role = TSS_ROLE_COACH;  // stale
    const int key = match_setting.team[1].keyman[0];
    ASSERT_GT(key, 0);
    PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(key, 1);
    ASSERT_NE(d, nullptr);
    // The mark is removed first, so finding it set at the end proves that the recovery put it
    // back.
    d->flags = u32(d->flags) & ~0x4000u;
    MenuTeamSettingS_Recovery();
    EXPECT_EQ(work.user[0].role, TSS_ROLE_NONE);
    EXPECT_EQ(work.user[2].role, TSS_ROLE_COACH);
    EXPECT_EQ(work.user[3].role, TSS_ROLE_MANAGER);
    EXPECT_EQ(work.supporter[0].user, 2);
    EXPECT_EQ(work.supporter[1].user, 3);
    EXPECT_EQ(gpMenuCmnTeamMember_Work->supporter[0].selected, 2);
    EXPECT_EQ(gpMenuCmnTeamMember_Work->supporter[1].selected, 3);
    // Controller side 6 must be reduced to team side 1 for the panel.
    EXPECT_EQ(MenuCmnTeamMember_GetUserSide(2), 1);
    EXPECT_NE(u32(d->flags) & 0x4000u, 0u);
}

TEST(TeamSettingCancelQuestion, ByGameMode) {
    struct Case {
        int mode, rally, want;
    };
    // The rally value decides only within mode 5 here, 1 giving 3619 and 2 giving 3620; the other
    // modes are asked with 0.
    const Case cases[] = {{0, 0, 151}, {1, 0, 151}, {2, 0, 88}, {4, 0, 513}, {5, 1, 3619}, {5, 2, 3620}, {7, 0, 514}, {3, 0, 513}};
    for (const Case& c : cases) EXPECT_EQ(TeamSettingS_CancelMessage(c.mode, c.rally), c.want) << c.mode << "," << c.rally;
}

}  // namespace
