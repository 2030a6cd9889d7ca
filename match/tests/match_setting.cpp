// Player and team definitions and the match setting on the sample disc's master data: stored
// layouts, the record's defaults and look-ups, side lists fitted to a formation, body models,
// fusion data, both entry paths, items, keymen and bonds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "app/file_res.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_disc.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "scene/mapsys.h"

namespace {

// One boot of the sample disc's master data for the whole suite.
class MatchSettingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    }
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
    }
};

PLAYER_DEF* list(int side) { return PlyDefSideList(side); }

// ---- Stored layouts ----

void put32(u8* p, u32 v) { put_be32(p, v); }
void put16(u8* p, u16 v) { put_be16(p, v); }

// A record laid out by hand from the field table decodes field by field.
TEST_F(MatchSettingTest, HandWrittenRecordsDecode) {
    u8 raw[328] = {};
    put32(raw + 0, 192);          // ply_id
    put32(raw + 4, 7);            // entry_no
    put32(raw + 60, 2);           // body_type
    put32(raw + 64, 1000);        // scale
    put32(raw + 72, 5);           // tech_bit
    put32(raw + 80, 12);          // team_id
    put32(raw + 84, 13);          // org_team_id
    put32(raw + 92, 34);          // position
    put32(raw + 108, 4001);       // body_mdl
    put32(raw + 116, 0x1234567);  // number (32-bit)
    put32(raw + 120, 1);          // entry_w20
    put32(raw + 124, 82);         // serial
    put32(raw + 128, 33192);      // face_tex
    put32(raw + 132, 32217);      // face_tex2
    std::memcpy(raw + 136 + 24, "TEX_B", 5);
    put32(raw + 236, 0x00FFFFFF); // skin_col
    put32(raw + 244, 3);          // element
    put16(raw + 272, 0xFF9C);     // scout_price -100
    put32(raw + 276, 0xFFFFFFFF); // scout_lock -1
    put32(raw + 280, PLYDEF_KEYMAN | PLYDEF_WAZA407);
    put16(raw + 288 + 2 * 5, 210);  // waza[1][1]
    put16(raw + 320, 407);          // union_waza
    put16(raw + 322, 3);            // awake_num
    put16(raw + 326, 389);          // corv_ply_id
    PLAYER_DEF d;
    std::memcpy(&d, raw, sizeof d);
    EXPECT_EQ(d.ply_id, 192);
    EXPECT_EQ(d.entry_no, 7);
    EXPECT_EQ(d.body_type, 2);
    EXPECT_EQ(d.scale, 1000);
    EXPECT_EQ(d.tech_bit, 5);
    EXPECT_EQ(d.team_id, 12);
    EXPECT_EQ(d.org_team_id, 13);
    EXPECT_EQ(d.position, 34);
    EXPECT_EQ(d.body_mdl, 4001);
    EXPECT_EQ(d.number, 0x1234567);
    EXPECT_EQ(d.entry_w20, 1);
    EXPECT_EQ(d.serial, 82);
    EXPECT_EQ(d.face_tex, 33192);
    EXPECT_EQ(d.face_tex2, 32217);
    EXPECT_STREQ(d.swap_tex[1], "TEX_B");
    EXPECT_EQ(d.skin_col, 0x00FFFFFFu);
    EXPECT_EQ(d.element, 3);
    EXPECT_EQ(d.scout_price, -100);
    EXPECT_EQ(d.scout_lock, -1);
    EXPECT_EQ(d.flags, PLYDEF_KEYMAN | PLYDEF_WAZA407);
    EXPECT_EQ(d.waza[1][1], 210);
    EXPECT_EQ(d.union_waza, 407);
    EXPECT_EQ(d.awake_num, 3);
    EXPECT_EQ(d.corv_ply_id, 389);

    // A member entry, copied over the start of a match-player record.
    u8* m = static_cast<u8*>(klvMemGet(72, 32, 1));  // where 32-bit addresses reach it
    std::memset(m, 0, 72);
    put16(m + 0, 215);
    put16(m + 2, 13);
    put32(m + 4, 11);
    put32(m + 8, 6);
    put32(m + 12, 3);
    put32(m + 16, 0x210);
    put32(m + 20, 1);
    put32(m + 24, 33215);
    put32(m + 28, 33216);
    put16(m + 32 + 8 * 3 + 2 * 2, 4);  // waza[3][2]
    put16(m + 64, 1);                  // union_waza
    TEAM_MEMBER tm;
    std::memcpy(&tm, m, sizeof tm);
    MATCH_SETTING_PLAYER r{};
    MatchSetting_SetMember(&r, &tm);
    EXPECT_EQ(r.ply_id, 215);
    EXPECT_EQ(r.number, 13);
    EXPECT_EQ(r.position, 11);
    EXPECT_EQ(r.param_row, 6);
    EXPECT_EQ(r.awake_level, 3);
    EXPECT_EQ(r.flags, 0x210u);
    EXPECT_EQ(r.entry_w20, 1);
    EXPECT_EQ(r.face_tex, 33215);
    EXPECT_EQ(r.face_tex2, 33216);
    EXPECT_EQ(r.waza[3][2], 4);
    EXPECT_EQ(r.union_waza, 1);

    // A stored team definition: host pointers to its lists.
    alignas(4) u8 t[24] = {};
    put32(t + 0, 14);
    put32(t + 4, 9);
    put16(t + 8, 4);
    put16(t + 10, 398);
    put16(t + 12, 410);
    put32(t + 16, klvAddr(m));
    put32(t + 20, klvAddr(m + 64));
    TEAM_DEF_DATA td;
    std::memcpy(&td, t, sizeof td);
    TEAM_DEF def;
    TeamDefDecode(td, &def);
    EXPECT_EQ(def.team_no, 14);
    EXPECT_EQ(def.body_row, 9);
    EXPECT_EQ(def.formation, 4);
    EXPECT_EQ(def.coach_id, 398);
    EXPECT_EQ(def.manager_id, 410);
    EXPECT_EQ(static_cast<const void*>(def.member), static_cast<const void*>(m));
    EXPECT_EQ(def.item_list[0], 1);
    klvMemFree(m);
}

// What the master-data tool wrote reads back as its sources say (players.csv, members.csv).
TEST_F(MatchSettingTest, ToolWrittenRecordsReadBack) {
    const PLAYER_DEF* p = GetPlayerDefMaster(215);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ply_id, 215);
    EXPECT_EQ(p->team_id, 14);
    EXPECT_EQ(p->position, 11);
    EXPECT_EQ(p->number, 13);
    EXPECT_EQ(p->element, 1);
    EXPECT_EQ(p->body_type, 1);
    EXPECT_EQ(p->scale, 1000);
    EXPECT_EQ(p->tech_bit, 25);  // the techniques in turn by id: 20 + 215 % 7
    EXPECT_EQ(p->anm_kind, 0);
    EXPECT_EQ(p->face_tex, 36215);  // the disc's face pictures: 36000 + player id
    const TEAM_DEF* t = getTeamDef(14, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->formation, 4);
    // teams.csv gives team 14 coach 281 and manager 279. Its earlier staff, 398 and 410, were players
    // (398 plays for team 18): a team's coach and manager must be supporters, the players of the
    // supporter lists of game words 246 (coaches) and 256 (managers), so the sample team took two of
    // them and the players who held those ids took free ones.
    EXPECT_EQ(t->coach_id, 281);
    EXPECT_EQ(t->manager_id, 279);
    EXPECT_GE(GetPlyIDToSupporterDataIdx(t->coach_id), 0);
    EXPECT_GE(GetPlyIDToSupporterDataIdx(t->manager_id), 0);
    EXPECT_EQ(t->member[6].ply_id, 215);
    EXPECT_EQ(t->member[6].flags, 0x200u);
    EXPECT_EQ(t->member[6].awake_level, 3) << "a key player awakened to his row's length";
    EXPECT_EQ(t->member[16].ply_id, 0);
    EXPECT_EQ(getTeamDef(77, 0)->body_row, 77) << "a team without a container";
    EXPECT_EQ(getTeamDef(200, 0), getTeamDef(1, 0)) << "outside the table: team 1";
}

// ---- The record ----

TEST_F(MatchSettingTest, InitOnTheSampleDisc) {
    const MATCH_SETTING& ms = match_setting;
    EXPECT_EQ(ms.rule_flags, 0x1f);
    EXPECT_EQ(ms.half_length, 1);
    EXPECT_EQ(ms.mode_flag, 1);
    EXPECT_EQ(ms.controller[0].side, 0);
    EXPECT_EQ(ms.controller[0].character, 25);
    EXPECT_EQ(ms.controller[0].character_sub, 55);
    for (int s = 1; s < 4; s++) EXPECT_EQ(ms.controller[s].side, 2) << s;
    EXPECT_EQ(ms.team_mask, 0x3ffeu);
    EXPECT_EQ(ms.stadium_mask, 0x37fff6u);
    EXPECT_EQ(ms.formation_mask, -1);
    EXPECT_EQ(ms.stadium_row, 1);
    EXPECT_EQ(ms.minigame_order[0], 1);
    EXPECT_EQ(ms.minigame_order[1], 2);
    EXPECT_EQ(ms.minigame_order[2], 3);
    const TEAM_DEF* t14 = getTeamDef(14, 0);
    const s32 form4[11] = {0, 1, 2, 3, 4, 10, 11, 14, 12, 13, 20};
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        const MATCH_SETTING_TEAM& t = ms.team[side];
        EXPECT_EQ(t.team_id, 14);
        EXPECT_EQ(t.uniform, side);
        // The team entry (its last step) takes formation, coach and manager from the team: the
        // defaults set before it (formations 1 and 2, coaches 202 and 201, managers 198 and 195) give
        // way to team 14's own, formation 4, coach 281 and manager 279 (teams.csv).
        EXPECT_EQ(t.formation, t14->formation);
        EXPECT_EQ(t.coach_id, t14->coach_id);
        EXPECT_EQ(t.manager_id, t14->manager_id);
        EXPECT_EQ(t.formation, 4);
        EXPECT_EQ(t.coach_id, 281);
        EXPECT_EQ(t.manager_id, 279);
        EXPECT_EQ(t.keyman[0], 215);
        EXPECT_EQ(t.keyman[1], 219);
        EXPECT_EQ(t.item_use_limit, GameParam(2189));
        // the team's item list: a recovery item twice, the team item and two parameter items
        EXPECT_EQ(t.item_num[14 % 3], 2);
        EXPECT_EQ(t.item_num[10], 1);
        EXPECT_EQ(t.item_num[11 + 14 % 6], 1);
        EXPECT_EQ(t.item_num[11 + 16 % 6], 1);
        for (int k = 0; k < 16; k++) {
            const MATCH_SETTING_PLAYER& r = t.player[k];
            EXPECT_EQ(r.ply_id, 209 + k) << k;
            EXPECT_EQ(r.position, k < 11 ? form4[k] : 34) << k;
            EXPECT_EQ(r.gp, app_wk.team_param_tbl[14][20 * r.param_row]) << k;
            EXPECT_GT(r.param_base[6][0], 0) << k;
            EXPECT_EQ(list(side)[k].ply_id, 209 + k);
            EXPECT_EQ(list(side)[k].serial, (side ? 100 : 82) + k);
        }
        EXPECT_EQ(list(side)[16].ply_id, 0);
    }
    // Defaults that the entry leaves alone: a later Init after changes restores them.
    match_setting.team[1].uniform = 0;
    match_setting.rule_flags = 0;
    MatchSetting_Init();
    EXPECT_EQ(ms.team[1].uniform, 1);
    EXPECT_EQ(ms.rule_flags, 0x1f);
}

// Both sides' team pictures load from the disc for the default team, whose keeper (209) shows
// the fixed faces the game names itself.
TEST_F(MatchSettingTest, TeamPicturesLoadFromTheSampleDisc) {
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        RESLoad_Team(14, 0, side);
        EXPECT_EQ(g_sTexFlag[g_nEmblemTpage[side]], GetTeamIDToEmblem(14));
        for (int k = 0; k < 16; k++) {
            const PLAYER_DEF& p = list(side)[k];
            EXPECT_EQ(g_sTexFlag[p.serial], p.face_tex.get()) << k;
        }
        EXPECT_EQ(list(side)[0].face_tex.get(), 32197) << "the keeper's fixed face";
        TEXFree_TeamSide(side);
    }
}

TEST_F(MatchSettingTest, StadiumsTeamsSidesAndKits) {
    MatchSetting_SetStadium2(99);
    EXPECT_EQ(MatchSetting_GetStadiumID(), 13) << "an unknown stadium ID";
    MatchSetting_SetStadium2(7);
    EXPECT_EQ(MatchSetting_GetStadiumID(), 7);
    EXPECT_EQ(MatchSetting_GetTeamToStadium(9), 14);
    EXPECT_EQ(MatchSetting_GetTeamToStadium(13), 1);
    EXPECT_EQ(MatchSetting_GetTeamToStadium(30), 13) << "no home stadium";
    EXPECT_FALSE(MatchSetting_IsTeamUse(-1));
    EXPECT_FALSE(MatchSetting_IsTeamUse(40));
    EXPECT_FALSE(MatchSetting_IsTeamUse(0));
    EXPECT_TRUE(MatchSetting_IsTeamUse(13));
    EXPECT_EQ(MatchSetting_GetTeamIndex(5), 4);
    EXPECT_EQ(MatchSetting_GetTeamIndex(30), -1);

    // Kit clash: teams 1 and 4 are one club; the side without a user changes.
    struct Case {
        int team0, team1, uni0, uni1;
        int codes[4];
        int result, after0, after1;
    };
    const Case cases[] = {
        {1, 4, 0, 0, {2, 1, 2, 2}, 1, 1, 0},  // a user on side 1 only: side 0 changes
        {4, 1, 1, 1, {0, 2, 2, 2}, 2, 1, 0},  // a user on side 0: side 1 changes
        {1, 4, 0, 0, {2, 2, 2, 2}, 0, 0, 0},  // no user: nothing
        {1, 4, 0, 1, {0, 2, 2, 2}, 0, 0, 1},  // kits differ
        {1, 2, 0, 0, {0, 2, 2, 2}, 0, 0, 0},  // other clubs
        {5, 5, 1, 1, {6, 2, 2, 2}, 1, 0, 1},  // the coach of side 1 counts as a user of side 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.team0 << "/" << c.team1 << " " << c.codes[0] << c.codes[1]);
        match_setting.team[0].team_id = s8(c.team0);
        match_setting.team[1].team_id = s8(c.team1);
        match_setting.team[0].uniform = u8(c.uni0);
        match_setting.team[1].uniform = u8(c.uni1);
        for (int s = 0; s < 4; s++) MatchSetting_SetSide(s, c.codes[s]);
        EXPECT_EQ(MatchSetting_CheckUniform(), c.result);
        EXPECT_EQ(match_setting.team[0].uniform, c.after0);
        EXPECT_EQ(match_setting.team[1].uniform, c.after1);
    }

    // A coach counts for his side by its folded code only.
    for (int s = 0; s < 4; s++) MatchSetting_SetSide(s, (int[]){4, 0, 7, 2}[s]);
    EXPECT_EQ(MatchSetting_GetSideExNum(0), 2);
    EXPECT_EQ(MatchSetting_GetSideNum(0), 1);
    EXPECT_EQ(MatchSetting_GetSideExNum(1), 1);
    EXPECT_EQ(MatchSetting_GetSideNum(1), 0);
    EXPECT_EQ(MatchSetting_GetSideEx(2), 1);

    // The main user: the first slot taking part, in the tournament only.
    for (int s = 0; s < 4; s++) MatchSetting_SetSide(s, (int[]){2, 1, 0, 3}[s]);
    match_setting.game_mode = 2;
    EXPECT_EQ(MatchSetting_GetMainUser(), 1);
    match_setting.game_mode = 1;
    EXPECT_EQ(MatchSetting_GetMainUser(), 0);
    match_setting.game_mode = 2;
    for (int s = 0; s < 4; s++) MatchSetting_SetSide(s, 3);
    EXPECT_EQ(MatchSetting_GetMainUser(), 0) << "nobody takes part";
}

TEST_F(MatchSettingTest, ResultsAndLookups) {
    MatchSetting_SetWinLose(-1);
    EXPECT_EQ(match_setting.win_lose, -1);
    match_setting.result[1][2].kizuna_exp[5] = 9;
    match_setting.result[0][0].tp_exp = 3;
    EXPECT_EQ(MatchSetting_GetKizunaExp(1, 2, 5), 9);
    EXPECT_EQ(MatchSetting_GetPlayerResult(1, 211), &match_setting.result[1][2]);
    EXPECT_EQ(MatchSetting_GetPlayerResult(1, 1), nullptr);
    // The scan ends at an empty record.
    match_setting.team[0].player[5].ply_id = 0;
    EXPECT_EQ(MatchSetting_GetPlyidToDef(0, 213), 4);
    EXPECT_EQ(MatchSetting_GetPlyidToDef(0, 215), -1) << "behind an empty record";
    MatchSetting_InitExp();
    EXPECT_EQ(MatchSetting_GetTPExp(0, 0), 0);
    EXPECT_EQ(MatchSetting_GetKizunaExp(1, 2, 5), 0);

    EXPECT_EQ(GetPLYIDToIndex(1, 219), 10);
    EXPECT_EQ(GetPLYIDToIndex(1, 1), -1);
    EXPECT_EQ(GetPLYIDToPlayerEntry(5, 2), GetPlayerDefMaster(5)) << "side 2: the master table";
    EXPECT_EQ(GetPLYIDToPlayerEntry(219, 1), &list(1)[10]);
    EXPECT_EQ(GetPLYIDToWazID(219, 1, 5, 0), list(1)[10].waza[0][1]) << "slot taken modulo 4";
    EXPECT_EQ(GetPLYIDToWazID(219, 1, 0, 4), 0);
    EXPECT_EQ(ChkPlyIDEnableScout(0), 0);
    EXPECT_EQ(ChkPlyIDEnableScout(412), 0);
    EXPECT_EQ(ChkPlyIDEnableScout(200), 0) << "a supporter";
    EXPECT_EQ(ChkPlyIDEnableScout(215), 1);
    EXPECT_EQ(GetPlyIDToSupporterDataIdx(199), 7);
    EXPECT_EQ(GetPlyIDToSupporterDataIdx(5), -1);
    for (auto [a, b] : {std::pair{1, 2}, {17, 18}, {301, 309}, {5, 6}})
        EXPECT_EQ(GetPlayersCompatibility(a, b), GetPlayersCompatibility(b, a)) << a << " " << b;
    EXPECT_EQ(GetPlayersCompatibility(2, 1), 5);
}

// The supporters are exactly the players of the supporter index: the coaches from the first list
// of the game parameters, the managers from the second, which ends before the penalty spot word.
// Every team's coach and manager are supporters, none of its members is.
TEST_F(MatchSettingTest, SupporterListsMatchTheSupporterIndex) {
    const int coaches[] = {201, 203, 202, 200, 281, 282, 406, 407, 408};
    const int managers[] = {198, 196, 195, 197, 278, 279, 280, 199};
    for (int k = 0; k < 9; k++) EXPECT_EQ(GetPlyIDToSupporterDataIdx(coaches[k]), k) << coaches[k];
    for (int k = 0; k < 8; k++) EXPECT_EQ(GetPlyIDToSupporterDataIdx(managers[k]), k) << managers[k];
    for (int id = 0; id <= PLYDEF_ID_MAX; id++) {
        const u32 f = GetPlayerDefMaster(id)->flags;
        const bool a = std::find(std::begin(coaches), std::end(coaches), id) != std::end(coaches);
        const bool b = std::find(std::begin(managers), std::end(managers), id) != std::end(managers);
        EXPECT_EQ((f & PLYDEF_SUPPORTER_A) != 0, a) << id;
        EXPECT_EQ((f & PLYDEF_SUPPORTER_B) != 0, b) << id;
        EXPECT_EQ(ChkPlyIDToSupporter(id), a || b ? 1 : 0) << id;
        EXPECT_EQ(GetPlyIDToSupporterDataIdx(id) >= 0, a || b) << id;
    }
    EXPECT_EQ(GameParam(274), 3625) << "the penalty spot is not part of a list";
    for (int t = 1; t <= 24; t++) {
        const TEAM_DEF* d = getTeamDef(t, 0);
        EXPECT_TRUE(GetPlayerDefMaster(d->coach_id)->flags & PLYDEF_SUPPORTER_A) << t;
        EXPECT_TRUE(GetPlayerDefMaster(d->manager_id)->flags & PLYDEF_SUPPORTER_B) << t;
        for (int k = 0; k < 16 && d->member[k].ply_id != 0; k++)
            EXPECT_EQ(ChkPlyIDToSupporter(d->member[k].ply_id), 0) << t << " " << k;
    }
}

// ---- Side lists ----

// A saved team: the header and 16 entries (player, position, flags).
struct SvEntry {
    int ply_id, position, flags;
};
SV_TEAM_HEAD saved_team(int team, int formation, std::initializer_list<SvEntry> es) {
    SV_TEAM_HEAD h{};
    h.team_id = s16(team);
    h.formation = formation;
    int k = 0;
    for (const SvEntry& e : es) {
        h.entry[k].ply_id = e.ply_id;
        h.entry[k].number = k + 1;
        h.entry[k].position = e.position;
        h.entry[k].flags = e.flags;
        k++;
    }
    return h;
}

// Formation 1: 0, 1, 2, 3, 4, 10, 11, 12, 13, 20, 21. Player 216 doubles code 11, 200 is a
// supporter, 219 a bench keeper, 211-213 all carry the key flag.
TEST_F(MatchSettingTest, SideFromASavedTeamFitsTheFormation) {
    const SV_TEAM_HEAD h = saved_team(14, 1,
                                      {{209, 0, 0},
                                       {210, 1, 0},
                                       {211, 2, SV_ENTRY_KEY},
                                       {212, 3, SV_ENTRY_KEY},
                                       {213, 4, SV_ENTRY_KEY},
                                       {214, 10, 0},
                                       {215, 11, 0},
                                       {216, 11, 0},
                                       {200, 13, 0},
                                       {217, 20, 0x10},
                                       {218, 21, 0},
                                       {220, 12, SV_ENTRY_BENCH},
                                       {219, 0, SV_ENTRY_BENCH}});
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        const int first = side ? 100 : 82;
        MakePlyDefFromTeam(&h, side, first, true);
        EXPECT_EQ(match_setting.team[side].formation, 1);
        struct Want {
            int id, position, serial;
        };
        const Want want[] = {{209, 0, 0},   {210, 1, 1},   {211, 2, 2},  {212, 3, 3},
                             {213, 4, 4},   {214, 10, 5},  {215, 11, 6}, {220, 12, 10},
                             {216, 13, 7},  {217, 20, 8},  {218, 21, 9}, {219, 34, 11}};
        for (int k = 0; k < 12; k++) {
            EXPECT_EQ(list(side)[k].ply_id, want[k].id) << k;
            EXPECT_EQ(list(side)[k].position, want[k].position) << k;
            EXPECT_EQ(list(side)[k].serial, first + want[k].serial) << k;
            EXPECT_EQ((list(side)[k].flags & PLYDEF_RESERVE) != 0, k == 11) << k;
        }
        EXPECT_EQ(list(side)[12].ply_id, 0) << "the supporter is not entered";
        EXPECT_TRUE(list(side)[2].flags & PLYDEF_KEYMAN);
        EXPECT_TRUE(list(side)[3].flags & PLYDEF_KEYMAN);
        EXPECT_FALSE(list(side)[4].flags & PLYDEF_KEYMAN) << "a third key flag";
        EXPECT_EQ(list(side)[9].flags & PLYDEF_KICKERS, PLYDEF_KICKER_PK);
    }
    // A supporter put into a list leaves it when the list is fitted again.
    list(0)[12] = *GetPlayerDefMaster(200);
    CheckAndReassignPlydefToPosition(0);
    for (int k = 0; k < SIDE_MEMBERS; k++) EXPECT_NE(list(0)[k].ply_id, 200) << k;
    EXPECT_EQ(list(0)[11].ply_id, 219);

    // No keeper among the starters: the bench keeper is.
    const SV_TEAM_HEAD nk = saved_team(14, 1,
                                       {{210, 1, 0}, {211, 2, 0}, {212, 3, 0}, {213, 4, 0}, {214, 10, 0}, {215, 11, 0},
                                        {216, 12, 0}, {217, 13, 0}, {218, 20, 0}, {220, 21, 0}, {221, 14, 0},
                                        {219, 0, SV_ENTRY_BENCH}});
    MakePlyDefFromTeam(&nk, 0, 82, false);
    EXPECT_EQ(GetPLYIDToPlayerEntryTeam(219, 0)->position, 0);
    EXPECT_FALSE(GetPLYIDToPlayerEntryTeam(219, 0)->flags & PLYDEF_SHOW_MARK);
}

// Character list 10013 has player 275 in it but never counts him.
TEST_F(MatchSettingTest, CharacterLists) {
    EXPECT_EQ(GetPLYIDToListID(276, 0), 10013);
    EXPECT_EQ(GetPLYIDToListID(275, 0), 10013);
    EXPECT_EQ(ChkPlyID_Mavik(275, 0), 0);
    EXPECT_EQ(ChkPlyID_Mavik(276, 0), 1);
    EXPECT_EQ(ChkPlyID_Mavik(5, 0), 0);
    int models[64], pairs[64];
    ListupMDLRegist(275, models, pairs);
    EXPECT_EQ(models[0], 0);
    ListupMDLRegist(277, models, pairs);
    EXPECT_EQ(models[0], 3890);
    EXPECT_EQ(pairs[0], 525);
    EXPECT_EQ(pairs[2], 532);
    // The option models and texture pages a group of players uses: the pages come from the
    // option rows' texture lists on the disc (row 525 fills two pages, the others one).
    struct Use {
        std::vector<int> ids, models, pages;
    } uses[] = {
        {{277}, {3890, 3891}, {123, 124, 131}},
        {{193, 49}, {3895, 3896, 3902, 3903}, {126, 129, 130, 131}},
        {{50, 49, 92}, {3895, 3896, 3901}, {126, 131}},
        {{189, 336}, {3894, 3905}, {131}},
        {{5, 275}, {}, {}},
        {{276, 191, 74, 83, 193, 50}, {3890, 3891, 3892, 3893, 3895, 3896, 3897, 3898, 3899, 3900, 3902, 3903},
         {123, 124, 125, 126, 127, 128, 129, 130, 131}},
    };
    for (const Use& u : uses) {
        std::vector<int> ids = u.ids;
        ids.push_back(0);
        int m[64], t[64], unused[64];
        ListupMDLOptUse(ids.data(), m, t);
        EXPECT_EQ(std::vector<int>(m, std::find(m, m + 64, 0)), u.models) << u.ids[0];
        EXPECT_EQ(std::vector<int>(t, std::find(t, t + 64, 0)), u.pages) << u.ids[0];
        ListupMDLOptNotUseTex(t, unused);
        std::vector<int> rest;
        for (int p = 123; p <= 131; p++)
            if (std::find(u.pages.begin(), u.pages.end(), p) == u.pages.end()) rest.push_back(p);
        EXPECT_EQ(std::vector<int>(unused, std::find(unused, unused + 64, 0)), rest) << u.ids[0];
    }
    s32 ids[5];
    GetPLYIDToListIDTbl(ids, 309, 0);
    EXPECT_EQ(ids[0], 301);
    EXPECT_EQ(ids[1], 309);
    GetPLYIDToListIDTbl(ids, 5, 0);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ChkPlyIDIsSame(301, 309, 0), 1);
    EXPECT_EQ(ChkPlyIDIsSame(301, 5, 0), 0);
    EXPECT_EQ(GetPLYIDToListID(301, 3), 0) << "no table 3";
}

// Each step of the body-model choice, on a body table and parameters of the test's own: the
// parameter word 1000 * step + 10 * body-table word holds model 100000 + that word (+ body type).
TEST_F(MatchSettingTest, BodyModelPrecedence) {
    std::vector<u8> body(120 * 100, 0);
    std::vector<u8> gp(8000 * 4, 0);
    u8* const body_keep = app_wk.body_tbl;
    const u8* const gp_keep = app_wk.game_param;
    const s32 gp_num_keep = app_wk.game_param_num;
    app_wk.body_tbl = body.data();
    app_wk.game_param = gp.data();
    app_wk.game_param_num = 8000;
    for (int i = 1000; i < 8000; i++) put_be32(&gp[size_t(4 * i)], u32(100000 + i));
    auto word = [&](int row, int w, int step) { put_be32(&body[size_t(100 * row + 4 * w)], u32(1000 * step + 10 * w)); };
    const int player = 215;    // team 14, a field player
    const int supporter = 203;  // a coach: supporter
    const int orgP = GetPlayerDefMaster(player)->org_team_id, orgS = GetPlayerDefMaster(supporter)->org_team_id;
    const int team = 7, row = 9;
    for (int r : {orgP, orgS}) ASSERT_TRUE(r != 1 && r != team && r != row && r > 0) << r;
    struct Case {
        const char* what;
        int ply_id, position, uniform, variant;
        bool room;
        int steps;  // the steps whose rows hold words
        int want;   // model - 100000
    };
    const Case cases[] = {
        {"1 club room, keeper, away kit", player, 0, 1, 1, true, 0x7e, 1000 + 10 * 19},
        {"2 supporter's own team", supporter, 3, 0, 0, false, 0x5c, 2000 + 10 * 9},
        {"3 the player's team, variant 1", player, 3, 1, 1, false, 0x78, 3000 + 10 * 16},
        {"4 the team's body row, keeper", player, 0, 0, 0, false, 0x70, 4000 + 10 * 9},
        {"5 own team by his own position", player, 0, 0, 0, false, 0x60, 5000 + 10 * 8},
        {"6 row 1", player, 3, 0, 1, false, 0x40, 6000 + 10 * 10},
        {"none", player, 3, 0, 0, false, 0, -100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(body.begin(), body.end(), 0);
        for (int w = 8; w < 20; w++) {
            if (c.steps & 0x02) word(team, w, 1);
            if ((c.steps & 0x04) && w == 9) word(orgS, w, 2);
            if (c.steps & 0x08) word(team, w, 3);
            if (c.steps & 0x10) word(row, w, 4);
            if (c.steps & 0x20) word(c.ply_id == supporter ? orgS : orgP, w, 5);
            if (c.steps & 0x40) word(1, w, 6);
        }
        if (c.steps & 0x02) word(team, (c.position == 0 ? 13 : 12) + 6 * c.uniform, 1);
        app_wk.roombody_flag = c.room ? 1 : 0;
        PLAYER_DEF d = *GetPlayerDefMaster(c.ply_id);
        d.team_id = team;
        d.body_type = 0;
        TEAM_DEF tdef{};
        tdef.body_row = c.steps & 0x10 ? row : 0;
        EXPECT_EQ(GetTeamDefToBody(&d, c.position, c.uniform, &tdef, c.variant), 100000 + c.want);
    }
    // The body type picks the next parameter word.
    std::fill(body.begin(), body.end(), 0);
    word(team, 8, 3);
    PLAYER_DEF d = *GetPlayerDefMaster(player);
    d.team_id = team;
    d.body_type = 2;
    EXPECT_EQ(GetTeamDefToBody(&d, 3, 0, nullptr, 0), 100000 + 3000 + 80 + 2);
    app_wk.roombody_flag = 0;
    app_wk.body_tbl = body_keep;
    app_wk.game_param = gp_keep;
    app_wk.game_param_num = gp_num_keep;
}

// ---- Fusion ----

TEST_F(MatchSettingTest, FusionData) {
    const CORVALEN_DATA* r = GetCorvalenData(192, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->partner_id, 389);
    EXPECT_EQ(r->corv_waza, 210);
    EXPECT_EQ(r->corv_waza2, 407);
    EXPECT_EQ(GetCorvalenData(204, 1), r) << "a character list shared with 192";
    EXPECT_EQ(GetCorvalenPlyID(309, 0), 377) << "309 shares 301's list";
    EXPECT_EQ(GetCorvalenPlyID(5, 0), 0);
    EXPECT_EQ(GetCorvalenData(14)->base_id, 350);
    EXPECT_EQ(GetCorvalenData(15), nullptr);
    EXPECT_EQ(GetCorvalenData(-1), nullptr);
    int base = 0;
    EXPECT_EQ(IsCorvalenPlayer(385, &base), 1);
    EXPECT_EQ(base, 301);
    EXPECT_EQ(GetCorvalenWazaKeeper(301), 381);
    EXPECT_EQ(ChkCorvalenGK(192), 0);

    // Move 210: shoot, rank 1; move 407: shoot, rank 3, the union move. 407 needs its flag.
    for (bool has407 : {false, true}) {
        SCOPED_TRACE(has407);
        PLAYER_DEF d = *GetPlayerDefMaster(192);
        d.waza[0][1] = 5;
        d.union_waza = 9;
        d.waza[2][3] = 416;  // a fused form's move from before
        d.flags = has407 ? u32(PLYDEF_WAZA407) : 0u;
        SetWazaCorvalen(&d, 1);
        EXPECT_EQ(d.waza[0][1], 210);
        EXPECT_EQ(d.waza[2][3], 0);
        EXPECT_EQ(d.union_waza, has407 ? 407 : 9);
    }
    PLAYER_DEF d = *GetPlayerDefMaster(192);
    d.corv_ply_id = 389;
    EXPECT_EQ(GetNowCTranceLevel(&d), 0) << "not fused";
    d.flags = PLYDEF_CORV_ON;
    EXPECT_EQ(GetNowCTranceLevel(&d), 2);
    SetCTranceLevel(&d, 2);
    EXPECT_EQ(GetCTranceLevel(&d), 2);
    SetCTranceLevel(&d, 3);
    EXPECT_EQ(d.flags & PLYDEF_CTRANCE, 0u);
}

// Team 3's player 301 gets his two fused forms prepared in the ring.
TEST_F(MatchSettingTest, FusedFormsPrepared) {
    MatchSetting_EntryPlayerForMatch(0, 3, 0);
    const int k = GetPLYIDToIndex(0, 301);
    ASSERT_GE(k, 0);
    const PLAYER_DEF& d = list(0)[k];
    EXPECT_TRUE(d.flags & PLYDEF_CORV_SET);
    EXPECT_TRUE(d.flags & PLYDEF_CORV_STAGE2);
    const PLAYER_DEF* f = MatchSetting_GetIDToCorvalenPlyDef(0, 301, 385);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ply_id, 385);
    EXPECT_EQ(f->body_mdl, d.body_mdl);
    EXPECT_EQ(f->serial, d.serial);
    EXPECT_EQ(f->position, d.position);
    EXPECT_NE(MatchSetting_GetIDToCorvalenPlyDef(0, 301, 377), nullptr);
    EXPECT_EQ(MatchSetting_GetIDToCorvalenPlyDef(0, 301, 0), nullptr);
    EXPECT_EQ(MatchSetting_GetIDToCorvalenPlyDef(0, 301, 389), nullptr);
}

// ---- Entry ----

// Player 215 (team 14, slot 6) is a key player at awakening level 3.
TEST_F(MatchSettingTest, AwakenedPlayerOfTheTeamTable) {
    SAVEDATA_PLAYER& sp = *Savedata_getPlayerData(215);
    sp.waza_ex[1] = 5;  // stage 2: shoot, rank 2
    sp.waza_ex[2] = 2;  // stage 2: offense
    sp.waza_ex[4] = 4;  // stage 3: keeper, rank 2
    sp.waza_ex[5] = 3;  // stage 3: defense
    match_setting.result[1][4].awake_exp = 7;
    MatchSetting_EntryPlayerForMatch(0, 14, 0);
    EXPECT_EQ(match_setting.result[1][4].awake_exp, 0) << "an entry clears both sides' experience";
    const MATCH_SETTING_PLAYER& r = match_setting.team[0].player[6];
    ASSERT_EQ(r.ply_id, 215);
    ASSERT_EQ(r.awake_level, 3);
    const u8* row = app_wk.team_param_tbl[14] + 20 * r.param_row;
    EXPECT_EQ(r.param_base[0][0], row[0] + GameParam(1907)) << "once, not per stage";
    EXPECT_EQ(r.param_base[0][1], row[1] + GameParam(1907));
    for (int p = 1; p < 7; p++) {
        EXPECT_EQ(r.param_base[p][0], u8(row[2 * p] + GameParam(1906))) << p;
        EXPECT_EQ(r.param_base[p][1], u8(row[2 * p + 1] + GameParam(1906))) << p;
    }
    EXPECT_EQ(r.gp, row[0]) << "the GP from the row, before the bonus";
    const PLAYER_DEF& d = list(0)[6];
    EXPECT_EQ(d.waza[0][2], 5);
    EXPECT_EQ(d.waza[1][0], 2);
    EXPECT_EQ(d.waza[3][2], 4);
    EXPECT_EQ(d.waza[2][0], 3);
    EXPECT_EQ(r.awake_bonus, s32(get_be32(app_wk.awake_tbl + 4 * (d.awake_row * 3 + 2))));
    EXPECT_NE(d.awake_row, 0);
    EXPECT_EQ(match_setting.team[0].player[10].awake_level, 1);
    EXPECT_EQ(list(0)[10].waza[3][2], GetPlayerDefMaster(219)->waza[3][2]) << "level 1: no stage moves";
}

// A saved team record (a Wii Remote or club-room team).
struct Rim {
    SAVEDATA_RIM rec{};
    RIM_TEAM& team() { return *reinterpret_cast<RIM_TEAM*>(rec.team); }
    SV_TEAM_HEAD& head() { return *reinterpret_cast<SV_TEAM_HEAD*>(team().head); }
    Rim(int team_id, std::initializer_list<SvEntry> es) {
        head() = saved_team(team_id, 2, es);
        head().uniform = 1;
        head().coach_id = 203;
        head().manager_id = 196;
        std::memcpy(team().team_name, "SAVED XI", 8);
        for (int k = 0; k < 16; k++) {
            for (int g = 0; g < 16; g++) team().kizuna[k][g] = s8(10 * k + g);
            team().player[k].param[0] = u8(150 + k);
            team().player[k].param[12] = u8(60 + k);  // the sixth parameter
            team().player[k].waza[0] = s16(1 + k);
            team().player[k].waza[16] = 9;
        }
        team().item[3] = 2;
    }
};

std::initializer_list<SvEntry> kSixteen = {
    {209, 0, 0},  {210, 1, 0},  {211, 2, 0},  {212, 3, 0},  {213, 4, 0},  {214, 10, 0}, {215, 11, 0}, {216, 12, 0},
    {217, 13, 0}, {218, 20, 0}, {219, 21, 0}, {220, 0, SV_ENTRY_BENCH}, {221, 34, SV_ENTRY_BENCH}};

TEST_F(MatchSettingTest, SavedTeamEntry) {
    // Three key flags, the first on a bench player: the first two starters with the flag.
    Rim rim(14, kSixteen);
    rim.head().entry[11].flags = SV_ENTRY_BENCH | SV_ENTRY_KEY;
    rim.head().entry[3].flags = SV_ENTRY_KEY | SV_ENTRY_MARK;
    rim.head().entry[5].flags = SV_ENTRY_KEY;
    rim.head().entry[8].flags = SV_ENTRY_KEY;
    rim.team().player[4].mode_flags = 0x2 | 0x40;
    match_setting.result[1][0].tp_exp = 5;
    MatchSetting_SetTeamID(1, &rim.rec);
    MatchSetting_EntryPlayerForMatch(1, &rim.rec);
    const MATCH_SETTING_TEAM& t = match_setting.team[1];
    EXPECT_EQ(t.saved_team, 1);
    EXPECT_STREQ(t.team_name, "SAVED XI");
    EXPECT_EQ(t.uniform, 1);
    EXPECT_EQ(t.coach_id, 203);
    EXPECT_EQ(t.formation, 2);
    MatchSetting_SetKeyman(1);
    EXPECT_EQ(t.keyman[0], 212);
    EXPECT_EQ(t.keyman[1], 214);
    EXPECT_FALSE(list(1)[8].flags & PLYDEF_KEYMAN);
    EXPECT_FALSE(list(1)[11].flags & PLYDEF_KEYMAN);
    EXPECT_TRUE(list(1)[3].flags & PLYDEF_SHOW_MARK);
    EXPECT_EQ(match_setting.result[1][0].tp_exp, 0);
    EXPECT_EQ(list(1)[11].ply_id, 220);
    EXPECT_EQ(list(1)[11].position, 34) << "a bench keeper";
    EXPECT_TRUE(list(1)[11].flags & PLYDEF_RESERVE);
    EXPECT_EQ(list(1)[0].serial, 100);
    EXPECT_EQ(list(1)[12].serial, 112);
    EXPECT_EQ(list(1)[13].ply_id, 0);
    EXPECT_EQ(t.player[13].ply_id, 0);
    EXPECT_EQ(t.player[2].kizuna[5], 25);
    EXPECT_EQ(t.player[2].kizuna[2], 0) << "none toward himself";
    EXPECT_EQ(t.player[4].item_flags, 0x20);
    EXPECT_TRUE(list(1)[4].flags & PLYDEF_WAZA407);
    EXPECT_EQ(t.player[4].param[5], 64);
    EXPECT_EQ(t.player[4].gp, 154);
    EXPECT_EQ(t.player[4].waza[0][0], 5);
    EXPECT_EQ(t.player[4].waza_saved[16], 9);
    EXPECT_EQ(list(1)[4].union_waza, 9);
    EXPECT_EQ(t.item_num[3], 2);

    // No key flags: the first two starters.
    Rim none(14, kSixteen);
    MatchSetting_EntryPlayerForMatch(0, &none.rec);
    MatchSetting_SetKeyman(0);
    EXPECT_EQ(match_setting.team[0].keyman[0], 209);
    EXPECT_EQ(match_setting.team[0].keyman[1], 210);
    EXPECT_TRUE(list(0)[0].flags & PLYDEF_SHOW_MARK) << "no marked player: the first";

    // An empty member slot: the player entries are packed, the bonds keep the slots.
    Rim gap(14, kSixteen);
    gap.head().entry[2].ply_id = 0;
    MatchSetting_EntryPlayerForMatch(0, &gap.rec);
    EXPECT_EQ(match_setting.team[0].player[2].ply_id, 212);
    EXPECT_EQ(match_setting.team[0].player[2].waza[0][0], 3) << "entry 2 belongs to member slot 3";
    EXPECT_EQ(match_setting.team[0].player[2].kizuna[3], 34) << "bond row 3, column 4";
}

// Out-of-range values of a saved record are refused before any is used as an index.
TEST_F(MatchSettingTest, DamagedSavedTeamIsNeverEntered) {
    struct Case {
        const char* what;
        void (*spoil)(Rim&);
    };
    const Case cases[] = {
        {"team id", [](Rim& r) { r.head().team_id = 120; }},
        {"negative team id", [](Rim& r) { r.head().team_id = -1; }},
        {"player id", [](Rim& r) { r.head().entry[3].ply_id = 412; }},
        {"negative player id", [](Rim& r) { r.head().entry[3].ply_id = -5; }},
        {"position", [](Rim& r) { r.head().entry[2].position = 35; }},
        {"formation", [](Rim& r) { r.head().formation = 40; }},
        {"kit", [](Rim& r) { r.head().uniform = 2; }},
        {"awakening level", [](Rim& r) { r.team().player[1].awake_level = 4; }},
        {"move", [](Rim& r) { r.team().player[1].waza[3] = 5000; }},
        {"item stock", [](Rim& r) { r.team().item[31] = -1; }},
        {"no members", [](Rim& r) {
             for (auto& e : r.head().entry) e.ply_id = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchSetting_Init();
        Rim rim(14, kSixteen);
        EXPECT_TRUE(MatchSetting_ChkSavedTeam(&rim.rec));
        c.spoil(rim);
        EXPECT_FALSE(MatchSetting_ChkSavedTeam(&rim.rec));
        MatchSetting_SetTeamID(0, &rim.rec);
        MatchSetting_EntryPlayerForMatch(0, &rim.rec);
        EXPECT_EQ(match_setting.team[0].saved_team, 0);
        EXPECT_EQ(match_setting.team[0].player[0].ply_id, 209) << "the side as it was";
        EXPECT_EQ(list(0)[1].ply_id, 210);
    }
}

// A favourite line-up: supporters left out, moves from the favourite, parameters from the save.
// The block is written byte by byte: the team's head of 16 bytes, its members of 20 bytes from
// byte 16, the move settings (17 words per player id) from byte 336.
TEST_F(MatchSettingTest, FavouriteLineUpAndBench) {
    static SV_FAVORITE_DATA fav{};
    static_assert(sizeof fav == 14344);
    u8* b = reinterpret_cast<u8*>(&fav);
    std::memset(b, 0, sizeof fav);
    const int ids[4] = {215, 200, 219, 0};
    for (int k = 0; k < 4; k++) {
        put_be32(b + 16 + 20 * k, u32(ids[k]));
        put_be32(b + 16 + 20 * k + 4, u32(20 + k));
    }
    b[4 + 3] = 9;  // the formation word is not a member
    put_be16(b + 336 + (219 * 17 + 3) * 2, 8);
    put_be16(b + 336 + (219 * 17 + 16) * 2, 1);
    SAVEDATA_PLAYER& sp = *Savedata_getPlayerData(219);
    sp.param[0] = 140;
    sp.param[12] = 77;
    MatchSetting_MakePlayerFromFavorite(&fav, 1);
    const MATCH_SETTING_TEAM& t = match_setting.team[1];
    EXPECT_EQ(t.player[0].ply_id, 215);
    EXPECT_EQ(t.player[1].ply_id, 219) << "the supporter is left out";
    EXPECT_EQ(t.player[1].number, 22);
    EXPECT_EQ(t.player[1].waza[0][3], 8);
    EXPECT_EQ(t.player[1].union_waza, 1);
    EXPECT_EQ(t.player[1].gp, 140);
    EXPECT_EQ(t.player[1].param[5], 77);
    EXPECT_EQ(t.player[2].ply_id, 0);

    // Bench marks follow the list; supporters are not counted as bench players.
    list(0)[3].flags = list(0)[3].flags | PLYDEF_RESERVE;
    list(0)[13] = *GetPlayerDefMaster(200);
    MatchSetting_ResetReserver();
    EXPECT_FALSE(list(0)[3].flags & PLYDEF_RESERVE);
    EXPECT_TRUE(list(0)[13].flags & PLYDEF_RESERVE);
    EXPECT_EQ(MatchSetting_GetReserverNum(0), 4);

    // The move setting as entered goes back to the save.
    match_setting.team[0].player[2].waza_saved[5] = 6;
    MatchSetting_RestoreWazaSetting(0);
    EXPECT_EQ(g_Savedata_Usr.wazaset[211][5], 6);
}

// ---- Items ----

TEST_F(MatchSettingTest, ItemUses) {
    MATCH_SETTING_TEAM& t = match_setting.team[0];
    for (int i = 0; i < 32; i++) EXPECT_EQ(MatchSetting_EntryUseItem(0, i % 11, i < 9 ? 0 : 20), 1) << i;
    EXPECT_EQ(t.item_spent_count, 8) << "the ninth of a kind is entered, not spent";
    EXPECT_EQ(MatchSetting_EntryUseItem(0, 1, 2), 0) << "the 33rd";
    EXPECT_EQ(t.item_use_count, 32);
    EXPECT_FALSE(MatchSetting_IsEntryUseItem(0));
    int slot = -1;
    EXPECT_EQ(MatchSetting_GetEntryUseItem(0, 31, &slot), 20);
    EXPECT_EQ(slot, 9);
    EXPECT_EQ(MatchSetting_GetEntryUseItem(0, 32, &slot), -1);

    MatchSetting_InitItemUseNum(0);
    const int mate = 3;
    EXPECT_EQ(MatchSetting_EntryUseItem(0, 2, 11), 1);
    for (int k = 11; k <= 16; k++) {
        EXPECT_EQ(MatchSetting_IsEnableUseItem(0, 2, k), 0) << "kind 11 blocks " << k;
        EXPECT_EQ(MatchSetting_IsEnableUseItem(0, mate, k), 1) << k;
    }
    EXPECT_TRUE(MatchSetting_IsUsedItemPlayer(0, match_setting.team[0].player[2].ply_id));
    EXPECT_FALSE(MatchSetting_IsUsedItemTeam(0));
    EXPECT_EQ(MatchSetting_GetItemNum(0, 7), 0);
    MatchSetting_SetItemNum(0, 5, 4, false);
    EXPECT_EQ(MatchSetting_GetItemNum(0, 5), 4);
    MatchSetting_RecoverItemNum(0);
    EXPECT_EQ(MatchSetting_GetItemNum(0, 5), 0);

    // Kind 3 with the Velkor point full is still possible while the GP is below its base.
    MATCH_SETTING_PLAYER& r = t.player[4];
    r.velkor_point = s16(GameParam(2061));
    r.gp = s16(r.param_base[0][0] - 1);
    EXPECT_EQ(MatchSetting_IsEnableUseItem(0, 4, 3), 1);
    r.gp = r.param_base[0][0];
    EXPECT_EQ(MatchSetting_IsEnableUseItem(0, 4, 3), 0);
}

// Applying the entered uses again (every half-time update) gives the same parameters.
TEST_F(MatchSettingTest, ItemsAndKeymenApplyOnce) {
    MATCH_SETTING_TEAM& t = match_setting.team[0];
    MatchSetting_EntryUseItem(0, 2, 12);  // parameter 1 up by P 2202
    MatchSetting_EntryUseItem(0, 2, 20);  // parameter 2 up by P 2209
    MatchSetting_EntryUseItem(0, 3, 3);   // Velkor half
    MatchSetting_EntryUseItem(0, 0, 10);  // the team item
    const MATCH_SETTING_PLAYER before = t.player[2];
    MatchSetting_Exb2Update();
    const MATCH_SETTING_TEAM once = t;
    MatchSetting_Exb2Update();
    for (int k = 0; k < 16; k++)
        for (int p = 0; p < 6; p++) EXPECT_EQ(t.player[k].param[p], once.player[k].param[p]) << k << " " << p;
    EXPECT_EQ(t.player[2].item_delta[1], GameParam(2202));
    EXPECT_EQ(t.player[2].param[1], before.param[1] + GameParam(2202) + t.player[2].keyman_delta[1]);
    EXPECT_EQ(t.player[3].velkor_point, GameParam(2061) / 2) << "once";
    EXPECT_TRUE(t.player[3].item_flags & 0x02);
    EXPECT_EQ(t.team_item_flags, 1);
    EXPECT_TRUE(MatchSetting_IsUsedItemTeam(0));
}

// ---- Keymen and bonds ----

TEST_F(MatchSettingTest, BondLevels) {
    KIZUNA_PARAMUP row{};
    for (int p = 0; p < 6; p++) row.up[p][0] = 50, row.up[p][1] = 1, row.up[p][2] = 10, row.up[p][3] = 100;
    struct Case {
        int bond, rise;
    };
    for (const Case& c : {Case{49, 0}, Case{50, 1}, Case{74, 1}, Case{75, 11}, Case{99, 11}, Case{100, 111}, Case{-5, 0}}) {
        SCOPED_TRACE(c.bond);
        MatchSetting_InitPlayerParam(0, true);
        MATCH_SETTING_PLAYER& r = match_setting.team[0].player[5];
        const s8 p3 = r.param[3];
        update_keyman_param(0, 5, &row, c.bond);
        EXPECT_EQ(r.keyman_delta[3], c.rise);
        EXPECT_EQ(r.param[3], s8(p3 + c.rise));
    }
}

TEST_F(MatchSettingTest, KeymenAndTheirUsers) {
    for (int s = 0; s < 4; s++) MatchSetting_SetSide(s, s < 3 ? 0 : 1);
    MatchSetting_SetCharacter(2, 77, 5);
    EXPECT_EQ(MatchSetting_SetKeyman(0), 4);
    EXPECT_EQ(MatchSetting_GetCharacter(0, 1), 215);
    EXPECT_EQ(MatchSetting_GetCharacter(1, 1), 219);
    EXPECT_EQ(MatchSetting_GetCharacter(1, 2), 0);
    EXPECT_EQ(MatchSetting_GetCharacter(2, 1), 77) << "a third user gets no keyman";
    EXPECT_EQ(MatchSetting_SetKeyman(1), 2);
    // With no coach or manager chosen in the menus, a former coach plays for his side again.
    MatchSetting_SetSide(3, MS_SIDE_MANAGER1);
    MatchSetting_Exb2Update();
    EXPECT_EQ(MatchSetting_GetSide(3), 1);

    // Bonds from the team's table (here a table of the test's own): keyman 215 in slot 6 is bonded
    // 75 with his mates, 49 with slot 3 and 100 with slot 12 (bench); keyman 219 in slot 10 with
    // nobody. 215's bonus row (row 3 of the sample) rises 3, 3 + p % 2 and 6 at levels 0, 1, 2.
    s8 bonds[256] = {};
    for (int j = 0; j < 16; j++) bonds[16 * 6 + j] = j == 3 ? 49 : j == 12 ? 100 : j == 6 ? 0 : 75;
    u8* const keep = app_wk.team_tbl3[14];
    app_wk.team_tbl3[14] = reinterpret_cast<u8*>(bonds);
    MatchSetting_UpdateParamToKeyman(0);
    app_wk.team_tbl3[14] = keep;
    const MATCH_SETTING_TEAM& t = match_setting.team[0];
    for (int p = 0; p < 6; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(t.player[6].keyman_delta[p], 3) << "his average bond with the non-bench (72): level 0";
        EXPECT_EQ(t.player[3].keyman_delta[p], 0) << "bond 49";
        EXPECT_EQ(t.player[0].keyman_delta[p], 6 + p % 2) << "bond 75: levels 0 and 1";
        EXPECT_EQ(t.player[10].keyman_delta[p], 6 + p % 2) << "the other keyman as a mate";
        EXPECT_EQ(t.player[12].keyman_delta[p], 12 + p % 2) << "bond 100 on the bench: levels 0 to 2";
    }

    // A keyman whose mates are all on the bench has no average bond and gets nothing himself.
    PLAYER_DEF* l = list(0);
    for (int j = 0; j < 16; j++)
        if (j != 6) l[j].flags = l[j].flags | PLYDEF_RESERVE;
    match_setting.team[0].keyman[1] = 0;
    MatchSetting_UpdateParamToKeyman(0);
    for (int p = 0; p < 6; p++) EXPECT_EQ(match_setting.team[0].player[6].keyman_delta[p], 0) << p;
}

}  // namespace
