// The team setting's commit, the roles as controller sides and their restoring on re-entry, and the
// member panel's plates, on the sample disc's master data (both sides team 14, formation 4,
// controller 0 on side 0).
#include <gtest/gtest.h>

#include <cstring>

#include "app/savedata.h"
#include "menu/tests/team_testing.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSettingS.h"
#include "app/file.h"
#include "app/work.h"
#include "library/klv_retc.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/MenuCsrPointer.h"

namespace {

class TeamSettingCommitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        std::memset(&work, 0, sizeof work);
        for (TSS_USER& u : work.user) u = {TSS_RO_NONE, TSS_ROLE_NONE};
        work.supporter[0] = {match_setting.team[0].coach_id, 0, -1};
        work.supporter[1] = {match_setting.team[0].manager_id, 0, -1};
        gpTeamSettingS_Work = &work;
        MenuCmnTeamMember_Init(0);
    }
    void TearDown() override {
        MenuCmnTeamMember_Term();
        gpTeamSettingS_Work = nullptr;
    }
    // Cleared storage like the work pool's: the hub constructs the parts it uses and never
    // destroys the work.
    alignas(TeamSettingS_WORK) unsigned char workStore[sizeof(TeamSettingS_WORK)];
    TeamSettingS_WORK& work = *reinterpret_cast<TeamSettingS_WORK*>(workStore);
};

// One controller, exhibition: the bench gets its position, supporters keep theirs, the player
// stays on side 0 and both sides get key players.
TEST_F(TeamSettingCommitTest, DecideWithOneController) {
    const int supporter = match_setting.team[0].coach_id;
    ASSERT_EQ(ChkPlyIDToSupporter(supporter), 1);
    for (int s = 0; s < 2; s++) {
        PLAYER_DEF* list = PlyDefSideList(s);
        list[11].position = 0;
        list[15].ply_id = supporter;
        list[15].position = 0;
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
    const Case cases[] = {{0, TSS_ROLE_COACH, 4}, {0, TSS_ROLE_MANAGER, 5}, {1, TSS_ROLE_COACH, 6},
                          {1, TSS_ROLE_MANAGER, 7}, {1, TSS_ROLE_NONE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side * 10 + c.role);
        MatchSetting_Init();
        MatchSetting_SetSide(0, c.side);
        MatchSetting_SetSide(2, c.side);
        work.user[2].role = c.role;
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
    const int want[4] = {0, 2, 5, 4};
    for (int c = 0; c < 4; c++) EXPECT_EQ(match_setting.controller[c].side, want[c]) << c;
}

// Entering again after the match rules: roles from the controller sides, users on the plates and
// the key-player marks back.
TEST_F(TeamSettingCommitTest, RecoveryRestoresRolesAndKeyPlayers) {
    work.side = 1;
    MatchSetting_SetSide(0, 1);
    MatchSetting_SetSide(2, 6);
    MatchSetting_SetSide(3, 7);
    work.user[0].role = TSS_ROLE_COACH;  // stale
    const int key = match_setting.team[1].keyman[0];
    ASSERT_GT(key, 0);
    PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(key, 1);
    ASSERT_NE(d, nullptr);
    d->flags = u32(d->flags) & ~0x4000u;
    MenuTeamSettingS_Recovery();
    EXPECT_EQ(work.user[0].role, TSS_ROLE_NONE);
    EXPECT_EQ(work.user[2].role, TSS_ROLE_COACH);
    EXPECT_EQ(work.user[3].role, TSS_ROLE_MANAGER);
    EXPECT_EQ(work.supporter[0].user, 2);
    EXPECT_EQ(work.supporter[1].user, 3);
    EXPECT_EQ(gpMenuCmnTeamMember_Work->supporter[0].selected, 2);
    EXPECT_EQ(gpMenuCmnTeamMember_Work->supporter[1].selected, 3);
    EXPECT_EQ(MenuCmnTeamMember_GetUserSide(2), 1);
    EXPECT_NE(u32(d->flags) & 0x4000u, 0u);
}

class TeamMemberPanelTest : public TeamSettingCommitTest {
protected:
    static STRUC_LAYOUT cell(int x, int y, int w, int h) {
        STRUC_LAYOUT e{};
        e.x = s16(x), e.y = s16(y), e.w = s16(w), e.h = s16(h);
        return e;
    }
    const MenuCmnTeamMember_PrimPlayer& plate(int i) const { return gpMenuCmnTeamMember_Work->plate[0][i]; }
};

// Code 10 listed twice and carried by players 5 and 9, code 99 carried by nobody, player 10's
// code 20 listed nowhere; every player still marked from an earlier placing.
TEST_F(TeamMemberPanelTest, PlatesFollowTheFormationAndMirror) {
    PLAYER_DEF* list = PlyDefSideList(0);
    list[9].position = 10;
    for (int i = 0; i < 11; i++) list[i].flags = u32(list[i].flags) | 0x80000000u;
    const s32 codes[11] = {0, 1, 2, 3, 4, 10, 11, 14, 12, 10, 99};
    STRUC_LAYOUT slots[11];
    for (int n = 0; n < 11; n++) slots[n] = cell(10 * n, 5 * n, 20, 30);
    const STRUC_LAYOUT area = cell(100, 50, 400, 301);
    struct Want {
        int player, slot;
    };
    const Want wants[] = {{0, 0}, {3, 3}, {5, 5}, {9, 9}, {6, 6}};
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        MenuCmnTeamMember_PlacePlates(0, codes, slots, &area, flip);
        for (const Want& w : wants) {
            const MenuCmnTeamMember_PrimPlayer& p = plate(w.player);
            EXPECT_EQ(p.slot, w.slot) << w.player;
            EXPECT_EQ(p.plyid, list[w.player].ply_id) << w.player;
            const int x = 10 * w.slot, y = 5 * w.slot;
            // mirrored: 2W - w - x, 2*floor(H/2) - floor(h/2) - (y + floor(h/2))
            EXPECT_EQ(p.x, 100 + (flip ? 800 - 20 - x : x)) << w.player;
            EXPECT_EQ(p.y, 50 + (flip ? 300 - 15 - (y + 15) : y)) << w.player;
        }
        EXPECT_EQ(plate(10).slot, -1) << "a code no slot lists: not placed";
        for (int i = 0; i < 10; i++) EXPECT_NE(u32(list[i].flags) & 0x80000000u, 0u) << i;
        EXPECT_EQ(u32(list[10].flags) & 0x80000000u, 0u);
    }
}

// By point the first plate holding it; by size the largest overlap, a tie to the lower index; on a
// 4:3 display the cursor counts 106 pixels further right.
TEST_F(TeamMemberPanelTest, PlateUnderTheCursor) {
    PLAYER_DEF* list = PlyDefSideList(0);
    MenuCmnTeamMember_WORK* w = gpMenuCmnTeamMember_Work;
    w->plateW = w->plateH = 40;
    w->plate[0][2] = {list[2].ply_id, &list[2], 2, 200, 100};
    w->plate[0][5] = {list[5].ply_id, &list[5], 5, 240, 100};
    w->plate[0][7] = {list[7].ply_id, &list[7], 7, 306, 300};
    struct Case {
        int x, y;
        bool bySize;
        int want;
    };
    const Case cases[] = {{210, 110, false, 2}, {250, 139, false, 5}, {250, 140, false, -1}, {220, 100, true, 2},
                          {221, 100, true, 5},  {219, 120, true, 2},  {120, 100, true, -1}, {306, 300, false, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(MenuCmnTeamMember_GetPointToPlayer(0, c.x, c.y, c.bySize), c.want) << c.x << "," << c.y << "," << c.bySize;
    MENUCSRPOINTER::InitWithoutData();
    MenuCsrPointer_Start(0, 300, 0, 0);
    for (int wide : {1, 0}) {
        wiiSetWideMode(wide);
        MenuCsrPointer_SetCsr(0, 210, 310);
        EXPECT_EQ(MenuCmnTeamMember_GetCsrToPlayer(0, false), wide ? -1 : 7) << wide;
    }
    wiiSetWideMode(1);
    MenuCsrPointer_Term();
}

// The side's formation from the match setting is laid out by that formation's own layout inside
// panel entry 2 (the slots scaled from the pitch they are drawn for, the entry's display size, to
// the entry's own), and the plates follow the display origin (the field's anchor).
TEST_F(TeamMemberPanelTest, PlatesOnTheFormationLayoutFollowTheOrigin) {
    const s32* form = MatchSetting_GetForm(0);
    ASSERT_NE(form, nullptr);
    u32 rows = 0;
    const STRUC_LAYOUT* lay = LOLoad(form[1], &rows);
    ASSERT_GE(rows, 12u);
    const STRUC_LAYOUT* area = MenuCmnTeamMember_GetIndexLayout(2);
    ASSERT_NE(area, nullptr);
    MenuCmnTeamMember_SetPrimPlayer(0, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    MenuCmnTeamMember_SetDispOrg(0, 30, -7);
    const PLAYER_DEF* list = PlyDefSideList(0);
    int placed = 0;
    for (int i = 0; i < 11; i++) {
        const MenuCmnTeamMember_PrimPlayer& p = plate(i);
        if (p.slot < 0) continue;
        placed++;
        EXPECT_EQ(list[i].position, form[3 + p.slot]) << i;
        EXPECT_EQ(p.x, 30 + s16(area->x) + s16(lay[p.slot + 1].x) * s16(area->w) / s16(area->dw)) << i;
        EXPECT_EQ(p.y, -7 + s16(area->y) + s16(lay[p.slot + 1].y) * s16(area->h) / s16(area->dh)) << i;
        int x = 0, y = 0;
        MenuCmnTeamMember_GetIndexToPos(i, 0, &x, &y);
        EXPECT_EQ(MenuCmnTeamMember_GetPointToPlayer(0, x + 1, y + 1, false), i);
    }
    EXPECT_EQ(placed, 11);
    EXPECT_NE(gpMenuCmnTeamMember_Work->flags & 0x0200u, 0u) << "side 0 shown";
    MEMFree(reinterpret_cast<u8*>(const_cast<STRUC_LAYOUT*>(lay)) - 8);
}

// The coach and manager masks lie on the panel's own plates (a plate built for another screen leaves
// them); a host may move either coordinate, -10000 keeps it.
TEST_F(TeamMemberPanelTest, SupporterMasksFollowThePlatesAndMoves) {
    MenuCmnTeamMember_WORK* w = gpMenuCmnTeamMember_Work;
    MenuCmnTeamMember_SetPrimSupporter(0, 3847, 5, 100, 200, nullptr, nullptr, nullptr);
    MenuCmnTeamMember_SetPrimSupporter(1, 3847, -1, 300, -2000, nullptr, nullptr, nullptr);
    MenuCmnTeamMember_PrimPlayerPrim elsewhere{};
    MenuCmnTeamMember_SetPrimSupporter(0, 3847, 5, 7, 8, nullptr, nullptr, &elsewhere);
    struct Step {
        int role, x, y;  // a mask call (role -1: none)
        int coachX, coachY, managerX, managerY;
    };
    const Step steps[] = {
        {-1, 0, 0, 100, 200, 300, 0},
        {0, -10000, -10000, 100, 200, 300, 0},
        {0, 40, -10000, 40, 200, 300, 0},
        {1, -10000, 60, 40, 200, 300, 60},
        {1, 5, 6, 40, 200, 5, 6},
    };
    klvResetOT();
    for (const Step& s : steps) {
        if (s.role == 0) MenuCmnTeamMember_MaskKantoku(3852, s.x, s.y);
        if (s.role == 1) MenuCmnTeamMember_MaskManager(3852, s.x, s.y);
        EXPECT_EQ(w->maskX[0], s.coachX) << s.role << " " << s.x << "," << s.y;
        EXPECT_EQ(w->maskY[0], s.coachY) << s.role << " " << s.x << "," << s.y;
        EXPECT_EQ(w->maskX[1], s.managerX) << s.role << " " << s.x << "," << s.y;
        EXPECT_EQ(w->maskY[1], s.managerY) << s.role << " " << s.x << "," << s.y;
    }
    MenuCmnTeamMember_MaskPlayer(3852);
    klvResetOT();
}

// The header and the side's large emblem draw from their pages; a host that never loaded a page
// (the half-time screen loads neither) gets nothing there rather than the missing-texture box.
TEST_F(TeamMemberPanelTest, HeaderAndEmblemDrawOnlyFromLoadedPages) {
    ASSERT_TRUE(klvIsTexEnable(136)) << "the panel's start loads the header";
    ASSERT_FALSE(klvIsTexEnable(139)) << "the emblem is the host's to load";
    auto count = [](int layer) {
        int n = 0;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) n++;
        return n;
    };
    klvResetOT();
    MenuCmnTeamMember_Exec(0x0100);
    MenuCmnTeamMember_Draw();
    EXPECT_EQ(count(3843), 1) << "the header";
    EXPECT_EQ(count(3844), 0) << "no emblem";
    klvResetOT();
    MenuCmnTeamMember_Exec(0);
    MenuCmnTeamMember_Draw();
    EXPECT_EQ(count(3843) + count(3844), 0) << "neither without the flag";
    klvResetOT();
}

// Rollovers: a callback that refuses resets; without a callback a cursor resting on one plate keeps
// its rollover; a user outside the mask is left alone; leaving the plates resets with the reset
// callback told the plate.
int g_resets = 0, g_resetPlate = -2;
bool refuse(int, int, int, int, bool) { return false; }
void count_reset(int, int plate) { g_resets++, g_resetPlate = plate; }

TEST_F(TeamMemberPanelTest, CursorRollovers) {
    wiiSetWideMode(1);
    MenuCmnTeamMember_SetPrimPlayer(0, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    MENUCSRPOINTER::InitWithoutData();
    MenuCsrPointer_Start(0, 300, 0, 0);
    MenuCsrPointer_Start(1, 300, 0, 0);
    int x = 0, y = 0;
    MenuCmnTeamMember_GetIndexToPos(0, 0, &x, &y);
    MenuCsrPointer_SetCsr(0, x + 2, y + 2);
    MenuCsrPointer_SetCsr(1, x + 2, y + 2);
    MenuCmnTeamMember_WORK* w = gpMenuCmnTeamMember_Work;
    const u32 user0 = 0x0001 | MenuCmnTeamMember_GetUserToAccessFlag(0);
    for (int f = 0; f < 3; f++) {
        MenuCmnTeamMember_Exec(user0);
        EXPECT_EQ(w->user[0].rollover, 0) << "frame " << f;
    }
    EXPECT_EQ(w->user[1].rollover, -1) << "not in the mask";
    MenuCmnTeamMember_SetRolloverCB(refuse, count_reset);
    g_resets = 0;
    MenuCmnTeamMember_Exec(user0);
    EXPECT_EQ(w->user[0].rollover, -1);
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(g_resetPlate, 0);
    MenuCmnTeamMember_SetRolloverCB(nullptr, count_reset);
    MenuCmnTeamMember_Exec(user0);
    EXPECT_EQ(w->user[0].rollover, 0);
    MenuCsrPointer_SetCsr(0, -500, -500);
    MenuCmnTeamMember_Exec(user0);
    EXPECT_EQ(w->user[0].rollover, -1);
    EXPECT_EQ(g_resetPlate, 0);
    MenuCsrPointer_Term();
}

// Formation 4 (codes 0 1 2 3 4 10 11 14 12 13 20) to formation 2 (0 1 2 3 4 11 14 12 22 20 23): each
// starter keeps his slot index and takes its new code, in the definitions and the match records.
// Player 6 carries a code (99) no old slot lists and keeps it; slot 6's old code (11) is then
// carried by nobody, so nobody takes new code 14 there.
TEST_F(TeamMemberPanelTest, ChangeFormationRewritesCodesBySlot) {
    match_setting.team[0].formation = 4;
    PLAYER_DEF* list = PlyDefSideList(0);
    const s32 oldCodes[11] = {0, 1, 2, 3, 4, 10, 99, 14, 12, 13, 20};
    for (int i = 0; i < 11; i++) list[i].position = oldCodes[i];
    SelectFormation_ChangeFormation(0, 2);
    EXPECT_EQ(match_setting.team[0].formation, 2);
    const s32 want[11] = {0, 1, 2, 3, 4, 11, 99, 12, 22, 20, 23};
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(list[i].position, want[i]) << i;
        if (i == 6) continue;
        const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, list[i].ply_id);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->position, want[i]) << i;
    }
}

// A line-up that fits stays as it is; starters on codes the formation does not list, or on a code
// already taken, fill the empty slots in list order.
TEST_F(TeamMemberPanelTest, ReassignFillsEmptySlotsInOrder) {
    match_setting.team[0].formation = 1;  // 0 1 2 3 4 10 11 12 13 20 21
    PLAYER_DEF* list = PlyDefSideList(0);
    struct Case {
        s32 before[11], after[11];
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 10, 11, 12, 13, 20, 21}, {0, 1, 2, 3, 4, 10, 11, 12, 13, 20, 21}},
        {{21, 1, 2, 3, 4, 10, 11, 12, 13, 20, 0}, {21, 1, 2, 3, 4, 10, 11, 12, 13, 20, 0}},
        {{0, 1, 2, 3, 4, 10, 10, 99, 13, 20, 21}, {0, 1, 2, 3, 4, 10, 11, 12, 13, 20, 21}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 11; i++) list[i].position = c.before[i];
        EXPECT_EQ(SelectFormation_ReassignFormation(0), 11);
        for (int i = 0; i < 11; i++) EXPECT_EQ(list[i].position, c.after[i]) << i;
    }
}

TEST(TeamSettingCancelQuestion, ByGameMode) {
    struct Case {
        int mode, rally, want;
    };
    const Case cases[] = {{0, 0, 151}, {1, 0, 151}, {2, 0, 88}, {4, 0, 513}, {5, 1, 3619}, {5, 2, 3620}, {7, 0, 514}, {3, 0, 513}};
    for (const Case& c : cases) EXPECT_EQ(TeamSettingS_CancelMessage(c.mode, c.rally), c.want) << c.mode << "," << c.rally;
}

}  // namespace
