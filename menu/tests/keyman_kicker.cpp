// The key player menu's bond levels, marks and bonus, and its lifting and dropping; the kicker
// menu's role completion and reassignment; on the sample disc's master data (side 0 team 14).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/wii_pad.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuKeyman.h"
#include "menu/MenuSelectKicker.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/tests/team_testing.h"
#include "ui/MenuCsrPointer.h"

namespace {

using MENU_SELECT_KEYMAN::kParamOrder;
using MENU_SELECT_KEYMAN::MenuSelectKeyman_WORK;

class MenuTestBase : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        list = PlyDefSideList(0);
        for (int i = 0; i < 16; i++) list[i].flags = u32(list[i].flags) & ~u32(PLYDEF_KEYMAN | PLYDEF_KICKERS);
        wiiSetWideMode(1);
        MenuCmnTeamMember_Init(0);
        MenuCmnTeamMember_SetPrimPlayer(0, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
        MENUCSRPOINTER::InitWithoutData();
        MenuCsrPointer_Start(0, 300, 0, 0);
        MenuCsrPointer_SetCsr(0, -500, -500);
        host.Create(4);
    }
    void TearDown() override {
        press(0);
        MenuCsrPointer_Term();
        MenuCmnTeamMember_Term();
    }
    static void press(u32 fresh) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.pressed = p.held = p.repeat = fresh;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    // The pointer on starter i's plate.
    void point(int i) {
        int x = 0, y = 0;
        MenuCmnTeamMember_GetIndexToPos(i, 0, &x, &y);
        MenuCsrPointer_SetCsr(0, x + 2, y + 2);
        ASSERT_EQ(MenuCmnTeamMember_GetCsrToPlayer(0, false), i);
    }
    bool key(int i) const { return (u32(list[i].flags) & PLYDEF_KEYMAN) != 0; }
    PLAYER_DEF* list = nullptr;
    cTASK host;
};

class KeymanTest : public MenuTestBase {
protected:
    void SetUp() override {
        MenuTestBase::SetUp();
        std::memset(static_cast<void*>(&w), 0, sizeof w);
        w.parentTask = &host;
        w.layoutLabel = 30554;
        w.Init(0, 0);
        ASSERT_TRUE(MatchSetting_GetKizunaParamUp(list[0].ply_id, &row)) << "every team member has a bonus row";
    }
    void TearDown() override {
        w.Term();
        MenuTestBase::TearDown();
    }
    // The bonus of `levels` team-mates at each level, from starter 0's row.
    s16 bonus(int d, std::initializer_list<int> levels) const {
        int sum = 0;
        for (int level : levels)
            for (int l = 1; l <= level + 1; l++) sum += row.up[kParamOrder[d]][l];
        return s16(sum);
    }
    MenuSelectKeyman_WORK w;
    KIZUNA_PARAMUP row;
};

// Starter 0 is the key player with bond b to starter 3 and 0 to the others, from each of the three
// sources: his own average stays below 50, so only starter 3 counts.
TEST_F(KeymanTest, BondLevelsFromEachSource) {
    using Setter = std::function<void(int id0, int id3, int bond)>;
    s8 table[256] = {};
    u8* const keepTable = app_wk.team_tbl3[match_setting.team[0].team_id];
    const TEAM_DEF* team = getTeamDef(match_setting.team[0].team_id, 0);
    ASSERT_NE(team, nullptr);
    auto position = [&](int id) {
        for (int m = 0; m < 16; m++)
            if (team->member[m].ply_id == id) return m;
        return -1;
    };
    struct Source {
        const char* name;
        int mode;
        bool matchBonds;
        Setter set;
    };
    const Source sources[] = {
        {"club table", 1, false,
         [&](int a, int b, int v) {
             ASSERT_GE(position(a), 0);
             ASSERT_GE(position(b), 0);
             std::memset(table, 0, sizeof table);
             table[16 * position(a) + position(b)] = s8(v);
             app_wk.team_tbl3[match_setting.team[0].team_id] = reinterpret_cast<u8*>(table);
         }},
        {"match setting", 1, true,
         [&](int a, int b, int v) {
             MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, a);
             ASSERT_NE(r, nullptr);
             std::memset(r->kizuna, 0, sizeof r->kizuna);
             r->kizuna[MatchSetting_GetPlyidToDef(0, b)] = s8(v);
         }},
        {"save data", 4, false,
         [&](int a, int b, int v) {
             std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
             Savedata_getPlayeData_KizunaData(a, b)->level = s16(v);
         }},
    };
    struct Case {
        int bond;
        int mark;  // 255 none
        std::initializer_list<int> levels;
    };
    const Case cases[] = {{49, 255, {}}, {50, 0, {0}}, {74, 0, {0}}, {75, 1, {1}}, {99, 1, {1}}, {100, 2, {2}}};
    list[0].flags = u32(list[0].flags) | PLYDEF_KEYMAN;
    for (const Source& s : sources) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(c.bond));
            match_setting.game_mode = s16(s.mode);
            w.flags = s.matchBonds ? MENU_SELECT_KEYMAN::F_MATCH_BONDS : 0;
            ASSERT_NO_FATAL_FAILURE(s.set(list[0].ply_id, list[3].ply_id, c.bond));
            EXPECT_EQ(w.get_kizuna_value(list[0].ply_id, list[3].ply_id), c.bond);
            w.calc_param();
            EXPECT_EQ(w.keys, 1);
            EXPECT_EQ(w.marks[0][0], 100);
            EXPECT_EQ(w.marks[0][3], c.mark);
            EXPECT_EQ(w.marks[0][4], 255);
            for (int d = 0; d < 6; d++) EXPECT_EQ(w.bondBonus[d], bonus(d, c.levels)) << d;
        }
    }
    app_wk.team_tbl3[match_setting.team[0].team_id] = keepTable;
}

// The key player's own level is the truncated average of his ten bonds (499 gives 49, no bonus);
// only the first two key-flagged starters count.
TEST_F(KeymanTest, OwnAverageAndTheFirstTwoKeyPlayers) {
    match_setting.game_mode = 4;
    struct Case {
        int lastBond;  // nine mates at 50, the tenth at this
        bool self;
    };
    list[0].flags = u32(list[0].flags) | PLYDEF_KEYMAN;
    for (const Case& c : {Case{49, false}, Case{50, true}}) {
        SCOPED_TRACE(c.lastBond);
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        for (int j = 1; j < 11; j++) Savedata_getPlayeData_KizunaData(list[0].ply_id, list[j].ply_id)->level = s16(j == 10 ? c.lastBond : 50);
        w.calc_param();
        const int mates = c.self ? 10 : 9;
        for (int d = 0; d < 6; d++) {
            const s16 want = bonus(d, {}) + s16(row.up[kParamOrder[d]][1] * (mates + (c.self ? 1 : 0)));
            EXPECT_EQ(w.bondBonus[d], want) << d;
        }
    }
    // three key bits: the third (starter 7, bonded 100 with everyone but the other two) is not a key
    // slot and adds nothing
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    list[5].flags = u32(list[5].flags) | PLYDEF_KEYMAN;
    list[7].flags = u32(list[7].flags) | PLYDEF_KEYMAN;
    for (int j = 0; j < 11; j++)
        if (j != 0 && j != 5) Savedata_getPlayeData_KizunaData(list[7].ply_id, list[j].ply_id)->level = 100;
    w.calc_param();
    EXPECT_EQ(w.keys, 2);
    EXPECT_EQ(w.marks[0][0], 100);
    EXPECT_EQ(w.marks[1][5], 100);
    EXPECT_EQ(w.marks[0][7], 255);
    EXPECT_EQ(w.marks[1][7], 255);
    for (int d = 0; d < 6; d++) EXPECT_EQ(w.bondBonus[d], 0) << d;
}

// The current gauges: the records' key-player bonus summed over the starters against a full scale
// of 11 units, filling the first piece (entry 18), then the third's width (entry 20), then the rest.
TEST_F(KeymanTest, CurrentGaugeFillsItsPiecesInOrder) {
    const STRUC_LAYOUT* l = w.layout;
    ASSERT_NE(l, nullptr);
    ASSERT_GT(w.layoutRows, 20u);
    const int a = s16(l[18].dw), b = s16(l[19].dw), c = s16(l[20].dw), full = 11 * w.gaugeUnit;
    ASSERT_GT(full, 0);
    struct Case {
        int total;  // summed bonus of record parameter 0 (the menu's first)
    };
    for (const Case k : {Case{0}, Case{full / 4}, Case{full / 2}, Case{full}, Case{2 * full}}) {
        SCOPED_TRACE(k.total);
        for (int j = 0; j < 11; j++) {
            MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(0, list[j].ply_id);
            ASSERT_NE(r, nullptr);
            std::memset(r->keyman_delta, 0, sizeof r->keyman_delta);
        }
        MatchSetting_GetPlayerInfo(0, list[4].ply_id)->keyman_delta[0] = s8(k.total / 2);
        MatchSetting_GetPlayerInfo(0, list[9].ply_id)->keyman_delta[0] = s8(k.total - k.total / 2);
        w.calc_param();
        EXPECT_EQ(w.current[0], k.total);
        const int pct = k.total * 100 / full;
        const int len = pct >= 100 ? a + b + c : (a + b + c) * pct / 100;
        EXPECT_EQ(w.gauge[0][0], std::min(len, a));
        EXPECT_EQ(w.gauge[0][1], std::min(std::max(len - a, 0), c));
        EXPECT_EQ(w.gauge[0][0] + w.gauge[0][1] + w.gauge[0][2], len);
        EXPECT_EQ(w.current[1], 0);
    }
}

// OK lifts a key player, OK on another starter drops the role there; OK on the other key player is
// refused; Cancel puts a lifted one back; OK on a plain starter with nobody lifted changes nothing.
TEST_F(KeymanTest, LiftAndDrop) {
    list[1].flags = u32(list[1].flags) | PLYDEF_KEYMAN;
    list[2].flags = u32(list[2].flags) | PLYDEF_KEYMAN;
    const u32 ok = button(BTN_OK), cancel = button(BTN_CANCEL);
    auto frame = [&](u32 b) {
        press(b);
        return w.accept_main();
    };
    ASSERT_NO_FATAL_FAILURE(point(4));
    frame(ok);
    EXPECT_FALSE(key(4)) << "no key player lifted: OK on a plate does nothing";
    ASSERT_NO_FATAL_FAILURE(point(1));
    frame(ok);
    EXPECT_FALSE(key(1));
    EXPECT_TRUE(w.flags & MENU_SELECT_KEYMAN::F_LIFTED);
    ASSERT_NO_FATAL_FAILURE(point(2));
    frame(ok);
    EXPECT_TRUE(w.flags & MENU_SELECT_KEYMAN::F_LIFTED) << "the other key player refuses";
    ASSERT_NO_FATAL_FAILURE(point(6));
    frame(0);
    EXPECT_FALSE(key(6)) << "hovering only previews";
    EXPECT_EQ(w.marks[1][6], 100) << "the preview counts him";
    frame(cancel);
    EXPECT_TRUE(key(1)) << "cancel puts him back";
    EXPECT_FALSE(key(6));
    EXPECT_FALSE(w.flags & MENU_SELECT_KEYMAN::F_LIFTED);
    ASSERT_NO_FATAL_FAILURE(point(1));
    frame(ok);
    ASSERT_NO_FATAL_FAILURE(point(6));
    frame(ok);
    EXPECT_TRUE(key(6));
    EXPECT_FALSE(key(1));
    EXPECT_TRUE(key(2));
    EXPECT_FALSE(w.flags & MENU_SELECT_KEYMAN::F_LIFTED);
    MenuCsrPointer_SetCsr(0, -500, -500);
    EXPECT_EQ(frame(cancel), -1) << "cancel with nothing lifted leaves";
}

using MENU_KICKER_SELECT::cKickerInfo;
using MENU_KICKER_SELECT::kRoleBit;

class KickerTest : public MenuTestBase {};

// No role bits: five draws from 0-10 under a seed, written into the definitions (the same seed
// gives the same starters); a role held by two starters goes to the later one; held roles stay.
TEST_F(KickerTest, SetupCompletesTheRoles) {
    int first[5];
    for (int run = 0; run < 2; run++) {
        for (int i = 0; i < 16; i++) list[i].flags = u32(list[i].flags) & ~u32(PLYDEF_KICKERS);
        klvRndInit(77);
        cKickerInfo info(0);
        EXPECT_EQ(info.Setup(3847), 3846);
        for (int r = 0; r < 5; r++) {
            const int i = info.kickers[r].index;
            ASSERT_GE(i, 0);
            ASSERT_LE(i, 10);
            EXPECT_EQ(info.kickers[r].def, &list[i]);
            EXPECT_NE(u32(list[i].flags) & kRoleBit[r], 0u) << r;
            int holders = 0;
            for (int j = 0; j < 11; j++) holders += (u32(list[j].flags) & kRoleBit[r]) != 0;
            EXPECT_EQ(holders, 1) << r;
            if (run == 0) first[r] = i;
            else EXPECT_EQ(i, first[r]) << "a seeded draw repeats";
        }
    }
    for (int i = 0; i < 16; i++) list[i].flags = u32(list[i].flags) & ~u32(PLYDEF_KICKERS);
    list[2].flags = u32(list[2].flags) | PLYDEF_KICKER_PK | PLYDEF_KICKER_CK1;
    list[8].flags = u32(list[8].flags) | PLYDEF_KICKER_PK;
    list[5].flags = u32(list[5].flags) | PLYDEF_KICKER_CK2 | PLYDEF_KICKER_FK_NEAR | PLYDEF_KICKER_FK_FAR;
    cKickerInfo info(0);
    info.Setup(3847);
    const int want[5] = {8, 2, 5, 5, 5};
    for (int r = 0; r < 5; r++) EXPECT_EQ(info.kickers[r].index, want[r]) << r;
    EXPECT_NE(u32(list[2].flags) & PLYDEF_KICKER_PK, 0u) << "the earlier holder keeps his bit until a change";
}

// The menu: a role plate, then a member plate moves the role (the other holder loses it); the
// member panel's cancel changes nothing; the random fill stays after the menu is cancelled.
TEST_F(KickerTest, MenuReassignsAndKeepsTheFill) {
    using namespace MENU_KICKER_SELECT;
    for (int i = 0; i < 16; i++) list[i].flags = u32(list[i].flags) & ~u32(PLYDEF_KICKERS);
    list[2].flags = u32(list[2].flags) | PLYDEF_KICKER_PK;
    list[8].flags = u32(list[8].flags) | PLYDEF_KICKER_PK;
    MenuKickerSelect_WORK k;
    std::memset(static_cast<void*>(&k), 0, sizeof k);
    k.parentTask = &host;
    k.otKicker = k.otMember = 3844;
    k.otPlate = 3847;
    k.kickerY = k.memberY = 84;
    for (int r = 0; r < 5; r++) k.roleOffset[r][0] = 0, k.roleOffset[r][1] = 36 + 56 * r;
    for (int i = 0; i < 11; i++) k.memberOffset[i][0] = i < 6 ? 0 : 120, k.memberOffset[i][1] = 28 + 56 * (i % 6);
    klvRndInit(5);
    k.Init(0, 0);
    host.Push(MainTask, &k);
    const u32 ok = button(BTN_OK), cancel = button(BTN_CANCEL);
    auto frame = [&](u32 b) {
        press(b);
        host.Update();
        k.Exec();
    };
    for (int i = 0; i < 20; i++) frame(0);
    ASSERT_TRUE(k.flags & F_LOOP);
    u32 filled[11];
    for (int i = 0; i < 11; i++) filled[i] = u32(list[i].flags) & PLYDEF_KICKERS;
    for (int r = 0; r < 5; r++) EXPECT_GE(k.info->kickers[r].index, 0);
    EXPECT_EQ(k.info->kickers[0].index, 8);
    // the penalty role's plate, then starter 4's member plate
    auto on_role = [&](int r) { MenuCsrPointer_SetCsr(0, k.kickerX + 10, k.kickerY + k.roleOffset[r][1] + 10); };
    auto on_member = [&](int i) { MenuCsrPointer_SetCsr(0, k.memberX + k.memberOffset[i][0] + 10, k.memberY + k.memberOffset[i][1] + 10); };
    on_role(0);
    frame(ok);
    for (int i = 0; i < 20; i++) frame(0);
    ASSERT_NE(k.memberShown, 0);
    frame(cancel);
    for (int i = 0; i < 20; i++) frame(0);
    EXPECT_EQ(k.memberShown, 0);
    for (int i = 0; i < 11; i++) EXPECT_EQ(u32(list[i].flags) & PLYDEF_KICKERS, filled[i]) << "cancel changes nothing";
    on_role(0);
    frame(ok);
    for (int i = 0; i < 20; i++) frame(0);
    on_member(4);
    frame(ok);
    for (int i = 0; i < 20; i++) frame(0);
    EXPECT_NE(u32(list[4].flags) & PLYDEF_KICKER_PK, 0u);
    EXPECT_EQ(u32(list[2].flags) & PLYDEF_KICKER_PK, 0u);
    EXPECT_EQ(u32(list[8].flags) & PLYDEF_KICKER_PK, 0u);
    EXPECT_EQ(k.info->kickers[0].index, 4);
    frame(cancel);
    for (int i = 0; i < 20 && !host.IsEmpty(); i++) frame(0);
    EXPECT_TRUE(host.IsEmpty()) << "cancel on the role panel leaves";
    for (int r = 1; r < 5; r++) {
        int holders = 0;
        for (int j = 0; j < 11; j++) holders += (u32(list[j].flags) & kRoleBit[r]) != 0;
        EXPECT_EQ(holders, 1) << "the drawn role " << r << " stays";
    }
    k.Term();
}

}  // namespace
