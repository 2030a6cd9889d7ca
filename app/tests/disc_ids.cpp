// The ids the boot's records name on the sample disc: every player's face picture and name entry,
// every team's emblems, name entry and kit list resolve to what the sources say, and none of them
// is an id the game names itself (data/disc/fixed_ids.txt). The save bytes, game-parameter words
// and messages the game's code chose lie where the save layout puts them, clear of the ids the
// modes still to come name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_disc.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/PsoCamera.h"
#include "match/Result.h"
#include "match/match.h"
#include "menu/MenuTeamSettingM.h"
#include "platform/endian.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/mess_build.h"
#include "tools/lib/resdata_build.h"
#include "tools/lib/tool_io.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"

namespace {

DiscFixedIds fixed_table() {
    std::vector<u8> b;
    DiscFixedIds t;
    std::string err;
    EXPECT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/fixed_ids.txt", b));
    EXPECT_TRUE(discFixedIdsParse(std::string(b.begin(), b.end()), t, &err)) << err;
    return t;
}

class DiscIdsBoot : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    static DiscFixedIds fixed() { return fixed_table(); }
};

bool onDisc(int label) { return file_resolve(label).size > 0; }

TEST_F(DiscIdsBoot, PlayersFacesAndNamesResolveClearOfTheGamesIds) {
    const DiscFixedIds f = fixed();
    const CsvTable players = csvRead(GAME_SOURCE_DIR "/data/master/players.csv");
    std::set<s32> faces, names;
    int checked = 0;
    for (const CsvRow& r : players.rows) {
        const int id = int(r.num("id", 0, 411));
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        ASSERT_NE(d, nullptr) << id;
        const s32 name = d->name_no.get();
        EXPECT_EQ(std::string(NameTblGet(name)), r.text("name", true)) << "player " << id;
        EXPECT_EQ(f.firstIn(DiscIdKind::Name, name, name), -1) << "player " << id << " name entry " << name;
        EXPECT_TRUE(names.insert(name).second) << "player " << id << " shares name entry " << name;
        if (id == 0) continue;
        const s32 face = d->face_tex.get();
        EXPECT_TRUE(onDisc(face)) << "player " << id << " face " << face;
        EXPECT_EQ(f.firstIn(DiscIdKind::Label, face, face), -1) << "player " << id << " face " << face;
        EXPECT_TRUE(faces.insert(face).second) << "player " << id << " shares face " << face;
        checked++;
    }
    EXPECT_EQ(checked, 411);
}

// A team's players each have their own cell of the team's face sheet (word 22 of the definition):
// the members first, in member order, then the team's other players.
TEST_F(DiscIdsBoot, EachPlayerHasHisOwnCellOnHisTeamsFaceSheet) {
    const CsvTable members = csvRead(GAME_SOURCE_DIR "/data/master/members.csv");
    for (const CsvRow& r : members.rows) {
        const PLAYER_DEF* d = GetPlayerDefMaster(int(r.num("player", 1, 411)));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->w88.get(), r.num("slot", 0, 15)) << "player " << d->ply_id.get();
    }
    std::set<std::pair<s32, s32>> cells;
    for (int id = 1; id <= 411; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr || d->team_id.get() < 1 || d->team_id.get() > 24 || (d->flags.get() & 0x6) != 0) continue;
        EXPECT_LT(d->w88.get(), FACE_SHEET_CELLS) << "player " << id;
        EXPECT_TRUE(cells.insert({d->team_id.get(), d->w88.get()}).second) << "player " << id << " shares a cell";
    }
}

TEST_F(DiscIdsBoot, TeamsEmblemsNamesAndFaceSheetsResolveClearOfTheGamesIds) {
    const DiscFixedIds f = fixed();
    const CsvTable teams = csvRead(GAME_SOURCE_DIR "/data/master/teams.csv");
    ASSERT_NE(app_wk.team_info, nullptr);
    std::set<s32> seen;
    int checked = 0;
    for (const CsvRow& r : teams.rows) {
        const int t = int(r.num("team", 1, 119));
        const u8* info = app_wk.team_info + 100 * t;
        const s32 emblem = s32(get_be32(info + 4)), large = s32(get_be32(info + 8)), name = s32(get_be32(info + 24));
        EXPECT_STREQ(MatchSetting_GetDefTeamName(t), r.text("name").c_str()) << "team " << t;
        EXPECT_EQ(std::string(NameTblGet(name)), r.text("name")) << "team " << t;
        EXPECT_EQ(f.firstIn(DiscIdKind::Name, name, name), -1) << "team " << t << " name entry " << name;
        checked++;
        if (!MENU_TP_DATA::GetEmblemDataFromTeam(t)) {
            // a classic kit or a player's own outfit shows the emblem its uniform row names
            const MENU_TP_DATA::UniformData* u = nullptr;
            for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM && u == nullptr; i++)
                if (MENU_TP_DATA::GetUniformData(i)->team == t) u = MENU_TP_DATA::GetUniformData(i);
            ASSERT_NE(u, nullptr) << "team " << t << " is in neither table";
            EXPECT_EQ(emblem, GetTeamIDToEmblem(MENU_TP_DATA::GetUniformEmblemID(u))) << "team " << t;
            EXPECT_EQ(large, GetTeamIDToEmblemLL(MENU_TP_DATA::GetUniformEmblemID(u))) << "team " << t;
            continue;
        }
        for (s32 l : {emblem, large}) {
            EXPECT_TRUE(onDisc(l)) << "team " << t << " emblem " << l;
            EXPECT_EQ(f.firstIn(DiscIdKind::Label, l, l), -1) << "team " << t << " emblem " << l;
            EXPECT_TRUE(seen.insert(l).second) << "team " << t << " shares emblem " << l;
        }
        if (t > 24) continue;
        // the face sheets of the scouting and the squad (team information words 36 and 40)
        for (int at : {36, 40}) {
            const s32 sheet = s32(get_be32(info + at));
            EXPECT_TRUE(onDisc(sheet)) << "team " << t << " face sheet " << sheet << " (word " << at << ")";
            EXPECT_EQ(f.firstIn(DiscIdKind::Label, sheet, sheet), -1) << "team " << t << " face sheet " << sheet;
        }
        EXPECT_EQ(_stTeamFaceTex::getFlabTeamN(t), s32(get_be32(info + 40)));
        EXPECT_EQ(_stTeamFaceTex::getFlabScout(t), s32(get_be32(info + 36)));
    }
    EXPECT_EQ(checked, int(teams.rows.size()));
    // every team the uniform and emblem tables name has its information
    std::set<int> named;
    for (const CsvRow& r : teams.rows) named.insert(int(r.num("team", 1, 119)));
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++) EXPECT_TRUE(named.count(MENU_TP_DATA::GetUniformData(i)->team)) << "uniform row " << i;
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++) EXPECT_TRUE(named.count(MENU_TP_DATA::GetEmblemData(i)->emblem)) << "emblem row " << i;
}

// The kit lists the texture-list table holds for each team (400 + team) name the kit pictures the
// disc holds at its own labels.
TEST_F(DiscIdsBoot, KitListsNameTheKitPictures) {
    const DiscFixedIds f = fixed();
    for (int t = 1; t < TEAM_NUM; t++) {
        if (resTeamKitParam(t, 0) <= 0) continue;
        SCOPED_TRACE(t);
        const int list = DISC_TEXLIST_KIT + t;
        EXPECT_EQ(f.firstIn(DiscIdKind::TexList, list, list), -1);
        const be<s32>* l = TEXListGet(list);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l[0].get(), DISC_KIT_HOME_LABEL + t);
        EXPECT_EQ(l[1].get(), DISC_KIT_AWAY_LABEL + t);
        EXPECT_EQ(l[2].get(), 0);
        for (int k = 0; k < 2; k++) EXPECT_TRUE(onDisc(l[k].get())) << l[k].get();
    }
}

// Every row of the uniform list can be worn: its team's body row dresses an outfield player in the
// team's own kit (home and away, in a match and in the club room) from a file on the disc, a keeper
// in the shared keepers' kit; the teams past 24 with kits are exactly those rows' teams.
TEST_F(DiscIdsBoot, EveryUniformRowIsWornInItsOwnKit) {
    std::set<int> rowTeams;
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++) rowTeams.insert(MENU_TP_DATA::GetUniformData(i)->team);
    std::set<int> extra(std::begin(RES_EXTRAKIT_TEAMS), std::end(RES_EXTRAKIT_TEAMS));
    std::set<int> past24;
    for (int t : rowTeams)
        if (t > 24) past24.insert(t);
    EXPECT_EQ(extra, past24);
    std::set<int> files;
    const u8 saved = app_wk.roombody_flag;
    for (int t : rowTeams)
        for (int u = 0; u < 2; u++)
            for (u8 room : {u8(0), u8(1)}) {
                SCOPED_TRACE(testing::Message() << "team " << t << " uniform " << u << (room ? " in the room" : ""));
                app_wk.roombody_flag = room;
                PLAYER_DEF d{};
                d.team_id = t;
                d.ply_id = 1;
                const int m = GetTeamDefToBody(&d, 1, u, getTeamDef(t, 0), 0);
                EXPECT_EQ(m, resTeamKitModel(t, u));
                const PCHRDT* rec = MDLGet(m);
                ASSERT_NE(rec, nullptr);
                EXPECT_EQ(rec->texset.get(), resTeamKitTexSet(t, u));
                const TEXDT* set = TEXGet(rec->texset.get());
                ASSERT_NE(set, nullptr);
                EXPECT_TRUE(onDisc(set->label[0].get())) << set->label[0].get();
                files.insert(set->label[0].get());
                const PCHRDT* keeper = MDLGet(GetTeamDefToBody(&d, POSITION_KEEPER, u, getTeamDef(t, 0), 0));
                ASSERT_NE(keeper, nullptr);
                EXPECT_EQ(keeper->texset.get(), RES_TEXSET_KIT + 2 * u + 1) << "the keepers' kit";
            }
    app_wk.roombody_flag = saved;
    EXPECT_EQ(files.size(), 2 * rowTeams.size()) << "a file of its own for every team's kit";
    // the room opens a load-cache block per team, kit and body
    for (int t : rowTeams)
        for (u32 kit : {0x100000u, 0x180000u})
            for (u32 j : {0u, 1u, 2u, 3u, 4u, 5u, 0x10u})
                EXPECT_NE(std::find(klv_disc_mcb_ids.begin(), klv_disc_mcb_ids.end(), kit + u32(t) * 256 + j), klv_disc_mcb_ids.end())
                    << "team " << t << " block " << std::hex << kit + u32(t) * 256 + j;
}

// Every row of the emblem table has its emblem and large emblem on the disc, and its name text.
TEST_F(DiscIdsBoot, EveryEmblemRowHasItsPicturesAndName) {
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM; i++) {
        const MENU_TP_DATA::EmblemData* e = MENU_TP_DATA::GetEmblemData(i);
        SCOPED_TRACE(testing::Message() << "emblem " << e->emblem);
        EXPECT_EQ(GetTeamIDToEmblem(e->emblem), DISC_EMBLEM_LABEL + e->emblem);
        EXPECT_EQ(GetTeamIDToEmblemLL(e->emblem), DISC_EMBLEM_LL_LABEL + e->emblem);
        EXPECT_TRUE(onDisc(GetTeamIDToEmblem(e->emblem)));
        EXPECT_TRUE(onDisc(GetTeamIDToEmblemLL(e->emblem)));
        const char* name = MESSGet(1, e->name);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, MatchSetting_GetDefTeamName(e->emblem)) << "the emblem's name is its team's";
    }
}

// How far apart two colours (RGB) look: the red-weighted distance, 0 to about 765.
double colour_distance(u32 a, u32 b) {
    const double r = ((a >> 16 & 0xFF) + (b >> 16 & 0xFF)) / 2.0;
    const double dr = double(a >> 16 & 0xFF) - double(b >> 16 & 0xFF), dg = double(a >> 8 & 0xFF) - double(b >> 8 & 0xFF),
                 db = double(a & 0xFF) - double(b & 0xFF);
    return std::sqrt((2 + r / 256) * dr * dr + 4 * dg * dg + (2 + (255 - r) / 256) * db * db);
}

// Every pairing of the sample teams: both sides start in their first kit and a side of the same
// club changes to its second (any other second kit is apart from every first kit too); the field players' body models then wear kit files of their own whose
// shirts differ clearly, and differ from the keepers' kits.
TEST_F(DiscIdsBoot, EveryPairingOfTeamsWearsKitsToldApart) {
    auto shirt = [](int team, int uniform, int* label) -> u32 {
        PLAYER_DEF d{};
        d.team_id = team;
        const PCHRDT* m = MDLGet(GetTeamDefToBody(&d, 1, uniform, getTeamDef(team, 0), 0));
        const TEXDT* set = m != nullptr ? TEXGet(m->texset.get()) : nullptr;
        *label = set != nullptr ? set->label[0].get() : -1;
        const int k = *label - RES_GRP_TEAMKIT;
        if (k < 0 || k >= RES_TEAMKIT_NUM) return 0xFFFFFFFF;
        return resTeamKitShirt(k / 2 + 1, k % 2);
    };
    for (int a = 1; a <= 24; a++) {
        for (int u = 0; u < 2; u++) {
            int l = 0;
            const u32 c = shirt(a, u, &l);
            ASSERT_NE(c, 0xFFFFFFFFu) << "team " << a << " uniform " << u << " wears file " << l;
            for (int k = 0; k < 2; k++) EXPECT_GE(colour_distance(c, resKeeperShirt(k)), 100.0) << "team " << a << " uniform " << u;
        }
        for (int b = 1; b <= 24; b++) {
            const int ub = MatchSetting_ChkSameTeam(a, b) ? 1 : 0;
            int la = 0, lb = 0;
            const u32 ca = shirt(a, 0, &la), cb = shirt(b, ub, &lb);
            EXPECT_NE(la, lb) << a << " v " << b;
            EXPECT_GE(colour_distance(ca, cb), 100.0) << a << " v " << b;
            // a second side put in its second kit (as --match does) is told apart as well
            if (b != a) EXPECT_GE(colour_distance(ca, shirt(b, 1, &lb)), 100.0) << a << " v " << b << " in its second kit";
        }
    }
}

// Each field, word or message that once sat on an id of a mode still to come: where it lies now
// (the save layout's offset, or the id the game's code chose), and where it lay, which the fixed
// table keeps for that mode.
struct MovedId {
    const char* what;
    DiscIdKind kind;
    s64 now, expected, was;
};
const MovedId kMoved[] = {
    {"rally flags", DiscIdKind::SaveByte, s64(offsetof(SAVEDATA_USR, rally) + offsetof(SV_RALLY, flags)), 0xAC68, 0x67804},
    {"rally result", DiscIdKind::SaveByte, s64(offsetof(SAVEDATA_USR, rally) + offsetof(SV_RALLY, result)), 0xAC6A, 0x67800},
    {"last training game", DiscIdKind::SaveByte, s64(offsetof(SAVEDATA_USR, last_game)), 0x6776B, 0x6778E},
    {"club-room match level", DiscIdKind::SaveByte,
     s64(offsetof(SAVEDATA_USR, bst_match) + offsetof(SV_BST_MATCH, last) + offsetof(SV_BST_MATCH_LAST, level)), 0xACB3, 0x67777},
    {"shoot-out reaction camera time", DiscIdKind::GameParam, PSO_PRM_REACT_TIME, 2900, 297},
    {"shoot-out reaction camera height", DiscIdKind::GameParam, PSO_PRM_REACT_HEIGHT, 2901, 298},
    {"shoot-out reaction camera side", DiscIdKind::GameParam, PSO_PRM_REACT_SIDE, 2902, 299},
    {"shoot-out reaction camera forward", DiscIdKind::GameParam, PSO_PRM_REACT_FWD, 2903, 300},
    {"shoot-out field of view", DiscIdKind::GameParam, PSO_PRM_FOV, 2904, 301},
    {"growth band bonus", DiscIdKind::GameParam, RESULT::GP_BAND_BONUS, 2905, 1950},
    {"growth bouquet bonus", DiscIdKind::GameParam, RESULT::GP_BOUQUET_BONUS, 2906, 1951},
    {"growth bond rank 2", DiscIdKind::GameParam, RESULT::GP_RANK2, 2907, 1952},
    {"growth bond rank 3", DiscIdKind::GameParam, RESULT::GP_RANK3, 2908, 1953},
    {"growth awakening TP", DiscIdKind::GameParam, RESULT::GP_AWAKE_TP, 2909, 1954},
    {"growth awakening parameters", DiscIdKind::GameParam, RESULT::GP_AWAKE_PARAM, 2910, 1955},
    {"two-side setting time limit", DiscIdKind::GameParam, TSM_PARAM_TIME_LIMIT, 2911, 1956},
    {"two-side decision time limit", DiscIdKind::GameParam, TSM_PARAM_DECIDE_LIMIT, 2912, 1957},
    {"online time-out dialog", DiscIdKind::Message, MESS_MATCH_TIMEOUT, 2536, 2532},
    {"online wait dialog", DiscIdKind::Message, MESS_MATCH_WAIT, 2537, 2533},
    {"online dropout dialog", DiscIdKind::Message, MESS_MATCH_DROPOUT, 2538, 2534},
};

TEST(DiscIdsMoved, FieldsWordsAndMessagesLeftTheIdsOfModesToCome) {
    const DiscFixedIds f = fixed_table();
    const CsvTable words = csvRead(GAME_SOURCE_DIR "/data/master/game_param.csv");
    std::vector<u8> src;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/text/mess.txt", src));
    MessTables mess;
    std::string err;
    ASSERT_TRUE(messParse(std::string(src.begin(), src.end()), mess, &err)) << err;
    ASSERT_GE(mess.size(), 2u);
    // The caravan's own parameters took the words the project's left.
    auto word_listed = [&](s64 n) {
        for (const CsvRow& r : words.rows)
            if (r.num("word", 0, 0x7FFFFFFF) == n) return r.text("note", true).rfind("caravan:", 0) != 0;
        return false;
    };
    // The shoot-out's old words hold the mini-game list's order now.
    auto game_list = [&](s64 n) {
        for (const CsvRow& r : words.rows)
            if (r.num("word", 0, 0x7FFFFFFF) == n) return r.text("note", true).rfind("mini-game list position", 0) == 0;
        return false;
    };
    for (const MovedId& m : kMoved) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(m.now, m.expected);
        EXPECT_EQ(f.firstIn(m.kind, m.was, m.was), m.was) << "the fixed table keeps the old place";
        if (m.kind == DiscIdKind::SaveByte) continue;  // the save layout's own offsets
        EXPECT_EQ(f.firstIn(m.kind, m.now, m.now), -1);
        if (m.kind == DiscIdKind::GameParam) {
            EXPECT_TRUE(word_listed(m.now)) << "the sample's word moved with it";
            EXPECT_FALSE(word_listed(m.was) && !game_list(m.was)) << "left, or the mini-game list's since";
        } else {
            ASSERT_LT(size_t(m.now), mess[1].size());
            EXPECT_FALSE(mess[1][size_t(m.now)].empty()) << "the sample's text moved with it";
            // left empty, or taken since by the mode that owns the id (the uniform change's loading line)
            const bool reused = m.was == 2532;
            EXPECT_TRUE(reused || size_t(m.was) >= mess[1].size() || mess[1][size_t(m.was)].empty());
        }
    }
    // The formations' descriptions: every one has its text, none on an id the game names.
    const CsvTable forms = csvRead(GAME_SOURCE_DIR "/data/master/formations.csv");
    ASSERT_FALSE(forms.rows.empty());
    for (const CsvRow& r : forms.rows) {
        const s64 d = r.num("desc", 1, 0xFFFF);
        EXPECT_EQ(f.firstIn(DiscIdKind::Message, d, d), -1) << "formation " << r.text("name");
        ASSERT_LT(size_t(d), mess[1].size());
        EXPECT_FALSE(mess[1][size_t(d)].empty()) << "formation " << r.text("name");
    }
}

// The menu-item texts (table 1) the code names: every call that takes a text id (a text, a help
// bar's line, a popup's item) with a number, or with a constant its file sets to a number, finds a
// text on the sample disc, so a blank title, help bar or popup line fails here.

// The arguments of the call whose opening bracket ends just before `at`, split at the commas of its
// own level.
std::vector<std::string> call_args(const std::string& src, size_t at) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    for (size_t i = at; i < src.size(); i++) {
        const char c = src[i];
        if (c == '(' || c == '[' || c == '{') depth++;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                out.push_back(cur);
                break;
            }
            depth--;
        }
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    for (std::string& a : out) {
        while (!a.empty() && std::isspace(static_cast<unsigned char>(a.front()))) a.erase(a.begin());
        while (!a.empty() && std::isspace(static_cast<unsigned char>(a.back()))) a.pop_back();
    }
    return out;
}

long text_id(const std::string& src, const std::string& arg) {
    auto digits = [](const std::string& t) { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
    if (digits(arg)) return std::stol(arg);
    if (arg.empty() || arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789") != std::string::npos)
        return -1;
    // "NAME = 123" in the same file
    for (size_t at = src.find(arg + " = "); at != std::string::npos; at = src.find(arg + " = ", at + 1)) {
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_')) continue;
        const size_t v = at + arg.size() + 3;
        const size_t e = src.find_first_not_of("0123456789", v);
        if (e > v && e != std::string::npos && (src[e] == ';' || src[e] == ',' || src[e] == ' ' || src[e] == '}'))
            return std::stol(src.substr(v, e - v));
    }
    return -1;
}

TEST(SampleMessages, TheCodeFindsEveryTextItNames) {
    std::vector<u8> b;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/text/mess.txt", b));
    MessTables mess;
    std::string err;
    ASSERT_TRUE(messParse(std::string(b.begin(), b.end()), mess, &err)) << err;
    ASSERT_GE(mess.size(), 2u);
    // the call and which of its arguments is the text id
    const struct {
        const char* call;
        size_t arg;
    } calls[] = {{"MESSGet(1, ", 0},   {"HelpBar_Start(", 0}, {"HelpBar_SetTextID(", 0}, {"HelpBar_Push(", 0},
                 {"HelpBar_AddText(", 0}, {"add_item(", 1},     {"set_itemtext(", 1}};
    int found = 0;
    std::set<std::string> folders;
    for (const char* dir : {"app", "caravan", "chara", "clubroom", "colli", "library", "match", "menu", "scene", "training", "ui", "wifi"}) {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(GAME_SOURCE_DIR) + "/" + dir)) {
            const std::string f = e.path().string();
            if (e.path().extension() == ".cpp" && f.find("/tests/") == std::string::npos) files.push_back(f);
        }
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) {
            std::vector<u8> t;
            ASSERT_TRUE(toolReadFile(f, t));
            const std::string src(t.begin(), t.end());
            for (const auto& c : calls) {
                const std::string call = c.call;
                for (size_t at = src.find(call); at != std::string::npos; at = src.find(call, at + 1)) {
                    // the whole name: not a longer one ending in it
                    if (at > 0 && (std::isalnum(static_cast<unsigned char>(src[at - 1])) || src[at - 1] == '_')) continue;
                    // the call's own bracket: "MESSGet(1, " has it inside
                    const std::vector<std::string> args = call_args(src, at + call.find('(') + 1);
                    const size_t arg = call == "MESSGet(1, " ? 1 : c.arg;
                    if (args.size() <= arg) continue;
                    const long id = text_id(src, args[arg]);
                    if (id < 0) continue;
                    found++;
                    folders.insert(dir);
                    EXPECT_TRUE(size_t(id) < mess[1].size() && !mess[1][size_t(id)].empty())
                        << f.substr(std::strlen(GAME_SOURCE_DIR) + 1) << " names text " << id;
                }
            }
        }
    }
    // the post-match score notice's texts, which the match manager names by assignment
    std::vector<u8> t;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/match/matchmgr_frame.cpp", t));
    const std::string src(t.begin(), t.end());
    int points = 0;
    for (size_t at = src.find("result_points = "); at != std::string::npos; at = src.find("result_points = ", at + 1)) {
        const long id = std::strtol(src.c_str() + at + std::strlen("result_points = "), nullptr, 10);
        points++;
        EXPECT_TRUE(size_t(id) < mess[1].size() && mess[1][size_t(id)].find("%d") != std::string::npos)
            << "the score notice's text " << id << " with its %d";
    }
    EXPECT_GE(points, 2) << "the score notice's texts were found";
    EXPECT_GT(found, 500) << "the calls were found";
    EXPECT_GE(folders.size(), 9u) << "in the modes' folders too";
}

// The dialog of a leave this player chose (the pause menu's, set_dropout(true)) tells of that leave,
// not of a partner lost: the partner's leave is told after the match by 7426.
TEST(SampleMessages, TheOwnLeaveNoticeTellsOfTheOwnLeave) {
    std::vector<u8> b;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/text/mess.txt", b));
    MessTables mess;
    std::string err;
    ASSERT_TRUE(messParse(std::string(b.begin(), b.end()), mess, &err)) << err;
    ASSERT_GT(mess[1].size(), size_t(MESS_MATCH_DROPOUT));
    const std::string own = mess[1][MESS_MATCH_DROPOUT];
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(own.find("相手"), std::string::npos) << own << ": names no partner";
    EXPECT_NE(own.find("やめ"), std::string::npos) << own << ": the leave the player chose";
}

}  // namespace
