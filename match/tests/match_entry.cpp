// The command line's match set-up over the sample disc's boot data: a team the table holds but
// whose data cannot field a side is damaged disc data (a fatal error, exit 70), not a bad command
// line.
#include "match/match_entry.h"

#include <gtest/gtest.h>

#include "app/tests/master_boot.h"
#include "match/PlayerDef.h"
#include "platform/host/options.h"

namespace {

class MatchEntryBoot : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
};

TEST_F(MatchEntryBoot, TeamDataThatCannotFieldASideIsAFatalDataError) {
    const TEAM_DEF* def = getTeamDef(4, 0);
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def->member, nullptr);
    hostOptions().matchTeam[0] = 3;
    hostOptions().matchTeam[1] = 4;
    EXPECT_EXIT(
        {
            const_cast<TEAM_DEF*>(def)->member = nullptr;  // the team's member list lost
            MatchEntry_Start();
        },
        testing::ExitedWithCode(70), "team data broken : team 4 \\(side 1\\) has fewer than 11 players");
    hostOptions().matchTeam[0] = hostOptions().matchTeam[1] = -1;
}

}  // namespace
