// The sample's formations in the formation list: each one the table holds places the 11 starters
// on its own layout; list entries past the table are locked whatever the mask says.
#include <gtest/gtest.h>

#include <cstring>

#include "app/work.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectFormation.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/tests/team_testing.h"

namespace {

class FormationListTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        // Rewinds the work pool to its reset mark before the menu is set up, so each test starts
        // from the same pool top and no pointer into the pool may be kept from one test to the
        // next.
        app_wk.gwork_top = app_wk.gwork_reset;
        MatchSetting_Init();
        wiiSetWideMode(1);
        MenuCmnTeamMember_Init(0);
    }
    void TearDown() override { MenuCmnTeamMember_Term(); }
};

TEST_F(FormationListTest, EveryTableFormationPlacesTheElevenAndTheRestAreLocked) {
    // All bits set, so the mask locks nothing and a refusal in the loop has to come from the
    // table's size.
    match_setting.formation_mask = -1;
    int usable = 0;
    for (int id = 1; id <= SF_ENTRY_NUM; id++) {
        SCOPED_TRACE(id);
        if (!SelectFormation_IsUsable(id)) {
            EXPECT_GE(id, app_wk.formation_num) << "only formations the table lacks are locked by a full mask";
            continue;
        }
        usable++;
        SelectFormation_ChangeFormation(0, id);
        ASSERT_EQ(match_setting.team[0].formation, id);
        MenuCmnTeamMember_SetPrimPlayer(0, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
        int placed = 0;
        // A plate with a negative slot holds nobody; the comparison adds 1 for each filled plate.
        for (int i = 0; i < 11; i++) placed += gpMenuCmnTeamMember_Work->plate[0][i].slot >= 0;
        EXPECT_EQ(placed, 11);
        // The last list entry serves as the sample of the locked text, so this needs a table too
        // short to reach it: were that entry usable, it would be compared with itself and fail.
        EXPECT_STRNE(SelectFormation_ListText(id), SelectFormation_ListText(SF_ENTRY_NUM)) << "its own name, not the locked text";
    }
    EXPECT_GT(usable, 5) << "the list scrolls over more than its five rows of usable formations";
    // Clears bit 7 alone. Formation 7 must lock and 6 stay open, which shows that bit n belongs to
    // id n, with no shift by one.
    match_setting.formation_mask = ~(1 << 7);
    EXPECT_FALSE(SelectFormation_IsUsable(7));
    EXPECT_TRUE(SelectFormation_IsUsable(6));
}

}  // namespace
