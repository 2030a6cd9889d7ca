// The member change's exchanges and reserve pick, and the member panel's status and special-move
// pages with the move set written back, on the sample disc's master data (both sides team 14).
#include <gtest/gtest.h>

#include <cstring>

#include "app/mchg.h"
#include "app/savedata.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuMemberChange.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/tests/team_testing.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/StatusWindow.h"

namespace {

class MemberChangeTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        list = PlyDefSideList(0);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(MatchSetting_GetReserverNum(0), 2) << "the sample side has a bench";
        bench = 11;
        while (bench < 16 && (list[bench].ply_id == 0 || ChkPlyIDToSupporter(list[bench].ply_id))) bench++;
        ASSERT_LT(bench, 16);
    }
    PLAYER_DEF* list = nullptr;
    int bench = 11;
};

// A starter out, a bench player in: the roles go to the incoming player, who takes the starter's
// code and list slot; the outgoing player keeps his code on the bench; body models are made when a
// code was 0 and a fused player's form takes them.
TEST_F(MemberChangeTest, StarterAndBenchPlayerExchange) {
    struct Case {
        const char* name;
        int outCode, inCode;
        bool fused;
        bool bodySet;
    };
    const Case cases[] = {{"codes kept", 7, 34, false, false},
                          {"incoming had no code", 7, 0, false, true},
                          {"outgoing had no code", 0, 34, false, true},
                          {"fused form", 7, 34, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PLAYER_DEF& o = list[4];
        PLAYER_DEF& n = list[bench];
        const int outId = o.ply_id, inId = n.ply_id;
        o.position = c.outCode;
        n.position = c.inCode;
        o.flags = u32(o.flags) | 0x41F0u | 0x2u;
        n.flags = (u32(n.flags) & ~0x41F0u) | 0x8u;
        n.body_mdl = -1;
        n.body_mdl2 = -1;
        PLAYER_DEF form{};
        MATCH_SETTING_PLAYER* rec = MatchSetting_GetPlayerInfo(0, inId);
        ASSERT_NE(rec, nullptr);
        if (c.fused) {
            n.flags = u32(n.flags) | PLYDEF_CORV_ON;
            n.corv_ply_id = s16(900);
            n.body_mdl = 1234;
            n.body_mdl2 = 1235;
            form.ply_id = 900;
            rec->corv_def[0] = &form;
        }
        ASSERT_TRUE(MemberChange_XchgPlayerToReserver(0, outId, inId));
        EXPECT_EQ(list[4].ply_id, inId) << "the incoming player in the starter slot";
        EXPECT_EQ(list[bench].ply_id, outId);
        EXPECT_EQ(u32(list[4].flags) & 0x41F0u, 0x41F0u);
        EXPECT_EQ(u32(list[4].flags) & 0xFu, 0x8u) << "only the role bits move";
        EXPECT_EQ(u32(list[bench].flags) & 0x41F0u, 0u);
        EXPECT_EQ(u32(list[bench].flags) & 0x2u, 0x2u);
        EXPECT_EQ(list[4].position, c.outCode);
        EXPECT_EQ(list[bench].position, c.outCode) << "the outgoing player keeps his code";
        EXPECT_EQ(list[4].body_mdl != -1, c.bodySet || c.fused);
        if (c.fused) {
            EXPECT_EQ(form.body_mdl, 1234);
            EXPECT_EQ(form.body_mdl2, 1235);
        }
        rec->corv_def[0] = nullptr;
    }
}

// Two starters swap codes; a name the side does not have changes nothing.
TEST_F(MemberChangeTest, StartersSwapAndUnknownPlayersAreRefused) {
    list[2].position = 5;
    list[8].position = 9;
    list[8].body_mdl = -1;
    ASSERT_TRUE(MemberChange_XchgStarters(0, list[2].ply_id, list[8].ply_id));
    EXPECT_EQ(list[2].position, 9);
    EXPECT_EQ(list[8].position, 5);
    EXPECT_EQ(list[8].body_mdl, -1) << "no code was 0: the bodies stay";
    PLAYER_DEF before[16];
    std::memcpy(static_cast<void*>(before), list, sizeof before);
    const int absent = 30000;
    EXPECT_FALSE(MemberChange_XchgPlayerToReserver(0, absent, list[bench].ply_id));
    EXPECT_FALSE(MemberChange_XchgPlayerToReserver(0, list[3].ply_id, absent));
    EXPECT_FALSE(MemberChange_XchgPlayerToReserver(0, list[3].ply_id, 0));
    EXPECT_FALSE(MemberChange_XchgStarters(0, absent, list[3].ply_id));
    EXPECT_EQ(std::memcmp(before, list, sizeof before), 0);
}

// The reserve under the cursor: by point the one holding it; by size the largest overlap.
TEST(MemberChangeReserve, LargestOverlapWins) {
    const s32 rects[3][4] = {{100, 400, 48, 48}, {196, 400, 48, 48}, {292, 400, 48, 48}};
    struct Case {
        int x, y, w, h;
        int want;
    };
    const Case cases[] = {{120, 420, 0, 0, 0},   {150, 420, 0, 0, -1}, {150, 410, 48, 48, 1},
                          {147, 410, 48, 48, 0}, {260, 430, 48, 48, 2}, {400, 410, 48, 48, -1},
                          {100, 448, 48, 48, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MemberChange_PickReserve(rects, 3, c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.y << "," << c.w;
    EXPECT_EQ(MemberChange_PickReserve(rects, 0, 120, 420, 0, 0), -1) << "an empty row";
}

class PanelPagesTest : public MemberChangeTest {
protected:
    void SetUp() override {
        MemberChangeTest::SetUp();
        MenuCmnTeamMember_Init(0);
    }
    void TearDown() override { MenuCmnTeamMember_Term(); }
};

// The page's parameters are the record's 0, 2, 4, 3, 5, 1, each less both bonuses, at least 0; the
// move groups count the further move in group 0.
TEST_F(PanelPagesTest, StatusPageParameters) {
    PLAYER_DEF& d = list[0];
    MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, d.ply_id);
    ASSERT_NE(r, nullptr);
    const s8 total[6] = {50, 61, 72, 83, 94, 20};
    const s8 item[6] = {5, 1, 2, 3, 4, 15};
    const s8 key[6] = {1, 10, 0, 0, 0, 10};
    for (int p = 0; p < 6; p++) r->param[p] = total[p], r->item_delta[p] = item[p], r->keyman_delta[p] = key[p];
    std::memset(r->waza, 0, sizeof r->waza);
    r->union_waza = 0;
    r->waza[2][3] = 40;
    stStatusData page{};
    MenuCmnTeamMember_StatusPage(0, r, &d, false, &page);
    const int want[6] = {44, 70, 90, 80, 0, 50};
    for (int p = 0; p < 6; p++) EXPECT_EQ(page.value[p], want[p]) << p;
    EXPECT_EQ(page.moveKinds, 0x4);
    r->union_waza = 41;
    MenuCmnTeamMember_StatusPage(0, r, &d, false, &page);
    EXPECT_EQ(page.moveKinds, 0x5) << "the further move counts for group 0";
}

// The special-move page of a player without save data holds his record's groups reversed, the
// further move in place 0 of group 0; written back, the k-th paged player takes the k-th page and a
// page of another player is skipped.
TEST_F(PanelPagesTest, MoveSetsGoBackToTheirOwnPlayers) {
    PLAYER_DEF* d0 = &list[0];
    MATCH_SETTING_PLAYER* r0 = MatchSetting_GetPlayerInfo(0, d0->ply_id);
    ASSERT_NE(r0, nullptr);
    for (int g = 0; g < 4; g++)
        for (int m = 0; m < 4; m++) r0->waza[g][m] = s16(100 + 10 * g + m);
    r0->union_waza = 7;
    auto* page = new stHissatsuWazaData{};
    MenuCmnTeamMember_WazaPage(r0, d0, false, page);
    EXPECT_EQ(page->set[1][3], 110);
    EXPECT_EQ(page->set[1][0], 113);
    EXPECT_EQ(page->set[0][0], 7);
    EXPECT_EQ(page->set[0][1], 102);
    delete page;

    MenuCmnTeamMember_SetWazaPages(0);
    stHissatsuWazaWindow* ww = gpMenuCmnTeamMember_Work->wazaWindow[0];
    ASSERT_GE(ww->pageCount, 3);
    ww->pages[0].set[2][3] = 321;  // player 0's group 2 move 0
    ww->pages[0].set[0][0] = 55;
    ww->pages[1].set[2][3] = 654;
    ww->pages[1].playerId = 30000;  // a page of somebody else
    const PLAYER_DEF* d1 = &list[1];
    const s16 before = d1->waza[2][0];
    MenuCmnTeamMember_UpdateWazaSet(0);
    EXPECT_EQ(d0->waza[2][0], 321);
    EXPECT_EQ(r0->waza[2][0], 321);
    EXPECT_EQ(d0->union_waza, 55);
    EXPECT_EQ(r0->union_waza, 55);
    EXPECT_EQ(d1->waza[2][0], before) << "a page of another id writes nothing";
}

// Save data supplies the move sets in the club room, and in the own-team modes on a side with a
// controller unless the match is online; the window edits only then.
TEST_F(PanelPagesTest, SaveDataRule) {
    struct Case {
        int mode;
        bool online;
        int controllerSide;
        bool room;
        bool want;
    };
    const Case cases[] = {{1, false, 0, false, false}, {4, false, 0, false, true},  {5, false, 0, false, true},
                          {7, false, 0, false, true},  {7, false, 1, false, false}, {4, true, 0, false, false},
                          {1, true, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.online * 10 + c.controllerSide);
        MatchSetting_Init();
        match_setting.game_mode = s16(c.mode);
        if (c.online) match_setting.rule_flags |= MS_RULE_ONLINE;
        MatchSetting_SetSide(0, c.controllerSide);
        gpMenuCmnTeamMember_Work->clubRoom = c.room;
        EXPECT_EQ(MenuCmnTeamMember_ChkUseFromSavedata(0), c.want);
        MenuCmnTeamMember_WazaWindow_EditSetting(0, false);
        EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].editMode, c.want ? 1 : 0);
        EXPECT_EQ(gpMenuCmnTeamMember_Work->wazaWindow[0]->editMode, c.want ? 1 : 0);
        MenuCmnTeamMember_WazaWindow_EditSetting(0, true);
        EXPECT_EQ(gpMenuCmnTeamMember_Work->sideTask[0].editMode, 0) << "forced off";
    }
}

}  // namespace
