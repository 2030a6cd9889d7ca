// The master-data builder: the records it writes from the sample sources, byte by byte where the
// layouts are fixed, and its refusals of broken sources, each naming the file and the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/master_build.h"
#include "tools/lib/tool_io.h"
#include "ui/MenuTpData.h"

namespace {

std::map<std::string, std::string> sampleSources() {
    std::map<std::string, std::string> s;
    for (int i = 0; i < kMasterSourceCount; i++) {
        std::vector<u8> b;
        EXPECT_TRUE(toolReadFile(std::string(GAME_SOURCE_DIR "/data/master/") + kMasterSources[i], b));
        s[kMasterSources[i]] = std::string(b.begin(), b.end());
    }
    return s;
}

const std::vector<u8>& fileOf(const std::vector<MasterFile>& files, const std::string& name) {
    for (const MasterFile& f : files)
        if (f.name == name) return f.data;
    static const std::vector<u8> none;
    ADD_FAILURE() << "no file " << name;
    return none;
}

// Section k of an unrelocated container: its bytes from its offset, and its count.
const u8* section(const std::vector<u8>& c, int k, u32* count = nullptr) {
    EXPECT_LT(u32(k), get_be32(c.data()));
    if (count) *count = get_be32(c.data() + 16 + 8 * k);
    return c.data() + get_be32(c.data() + 12 + 8 * k);
}

struct Field {
    u32 at;
    std::vector<u8> bytes;
};
void expectBytes(const u8* rec, const std::vector<Field>& fields, const char* what) {
    for (const Field& f : fields)
        EXPECT_EQ(std::vector<u8>(rec + f.at, rec + f.at + f.bytes.size()), f.bytes) << what << " at byte " << f.at;
}

class MasterBuild : public testing::Test {
protected:
    static void SetUpTestSuite() {
        src = new std::map<std::string, std::string>(sampleSources());
        files = new std::vector<MasterFile>(masterBuild(*src));
    }
    static void TearDownTestSuite() {
        delete src;
        delete files;
    }
    static std::map<std::string, std::string>* src;
    static std::vector<MasterFile>* files;
};
std::map<std::string, std::string>* MasterBuild::src;
std::vector<MasterFile>* MasterBuild::files;

// Player 1 of the sample: "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,40,27,21,89,49,38,81,6", the
// keeper in slot 0 of team 1 (formation 1, coach 201, manager 198); move kind 155 a keeper move.
TEST_F(MasterBuild, RecordsHoldTheirFieldsWhereTheLayoutsPutThem) {
    u32 n = 0;
    const u8* defs = section(fileOf(*files, "dc40015.bin"), 0, &n);
    ASSERT_EQ(n, 412u);
    expectBytes(defs + 328, {{0, {0, 0, 0, 1}},         // ply_id
                             {12, {0, 0, 0x0D, 0x49}},  // name_no 3401
                             {60, {0, 0, 0, 2}},        // body_type
                             {64, {0, 0, 0x03, 0xE8}},  // scale 1000
                             {80, {0, 0, 0, 1}},        // team
                             {92, {0, 0, 0, 0}},        // position: keeper
                             {96, {0, 0, 0x03, 0xEA, 0, 0, 0x03, 0xE9, 0, 0, 0x03, 0xE9}},  // faces 1002, 1001, 1001
                             {116, {0, 0, 0, 1}},       // number
                             {120, {0, 0, 0, 1}},       // may sit on the bench
                             {128, {0, 0, 0x8C, 0xA1}}, // face picture 36001
                             {280, {0, 0, 0, 0}},       // flags
                             {284, {0, 0, 0, 0}}},      // param_row: slot 0
                "PLAYER_DEF 1");
    section(fileOf(*files, "dc40015.bin"), 1, &n);
    EXPECT_EQ(n, 412u) << "96-byte records";

    const u8* pp = section(fileOf(*files, "dc40009.bin"), 3, &n);
    ASSERT_EQ(n, 412u);
    // the player's parameter row, as the match reads a saved player: the GP 100 + 81 / 4 with its
    // cap, the six (value, cap) pairs (speed 2 x (49 - 20)), then TP, TP maximum and growth
    expectBytes(pp + 20, {{0, {120, 140, 29, 49, 40, 60, 27, 47, 21, 41, 89, 109, 58, 78, 38, 81, 6, 0, 0, 0}}}, "PLAYER_PARAM 1");
    u32 rows = 0;
    const u8* team1row0 = section(fileOf(*files, "dc40023.bin"), 1, &rows);
    EXPECT_EQ(std::vector<u8>(pp + 20, pp + 40), std::vector<u8>(team1row0, team1row0 + 20)) << "a new save starts player 1 with his team's row";
    section(fileOf(*files, "dc40009.bin"), 7, &n);
    EXPECT_EQ(n, 411u) << "move rows of players 1..411";

    const std::vector<u8>& team1 = fileOf(*files, "dc40023.bin");
    const u8* t0 = section(team1, 0, &n);
    EXPECT_EQ(n, 1u) << "one variant";
    // The variant's address: before relocation, the offset of the definition in the block.
    EXPECT_EQ(get_be32(t0), u32(t0 - team1.data()) + 8);
    expectBytes(t0, {{4, {0, 0, 0, 0}},  // end of the list
                     {8, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 201, 0, 198}}},
                "TEAM_DEF of team 1");
    const u8* members = t0 + 32;
    expectBytes(members, {{0, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, {20, {0, 0, 0, 1, 0, 0, 0x8C, 0xA1}}},
                "member 0 of team 1");  // face picture 36001
    expectBytes(members + 10 * 68, {{16, {0, 0, 0x02, 0x90}}}, "member 10: pk, fk near, key player");
    section(team1, 1, &n);
    EXPECT_EQ(n, 16u) << "parameter rows";

    const u8* gp = section(fileOf(*files, "dc40007.bin"), 0, &n);
    EXPECT_GE(n, 2069u);
    expectBytes(gp, {{16, {0, 0, 0x12, 0x75}}}, "game parameter word 4");
    const u8* kinds = section(fileOf(*files, "dc40079.bin"), 5, &n);
    EXPECT_GE(n, 156u);
    expectBytes(kinds + 155 * 100, {{0, {0, 0, 0, 3}}}, "move kind 155");
    section(fileOf(*files, "dc40081.bin"), 0, &n);
    EXPECT_GE(n, 156u) << "move definitions";
    const u8* info = section(fileOf(*files, "dc40115.bin"), 0, &n);
    EXPECT_EQ(n, 120u);
    // Name message 301, emblems 35201 and 35401, name table entry 3201.
    expectBytes(info + 100, {{0, {0, 0, 0x01, 0x2D}}, {4, {0, 0, 0x89, 0x81, 0, 0, 0x8A, 0x49}}, {24, {0, 0, 0x0C, 0x81}}},
                "team information 1");
}

// The shop entries in shop.csv's order: row 9 "0,24,-1,0,0,500,10,0,20,1,4" (an item listed with
// item 20 opened, on sale with save flag 4), row 12 "1,43,-1,7936,7938,1500,1,0,25,1,5" (a
// uniform) and row 13 "1,1,-1,4067,7937,700,1,1,2,2,0" (team 1's uniform, listed with save flag 2,
// named as its uniform row); row 10, the bouquet, costs 600.
TEST_F(MasterBuild, ShopEntriesFollowTheSourceInOrder) {
    u32 n = 0;
    const u8* shop = section(fileOf(*files, "dc40109.bin"), 1, &n);
    ASSERT_EQ(n, 48u);
    expectBytes(shop + 28 * 13, {{0, {0, 1, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0, 0x0F, 0xE3, 0, 0, 0x1F, 0x01,
                                       0x02, 0xBC, 0, 1, 0, 1, 0, 2, 0, 2, 0, 0}}},
                "shop entry 13");
    expectBytes(shop + 28 * 9, {{0, {0, 0, 0, 24, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0x01, 0xF4, 0, 10, 0, 0, 0, 20, 0, 1, 0, 4}}},
                "shop entry 9");
    expectBytes(shop + 28 * 12, {{0, {0, 1, 0, 43, 0xFF, 0xFF, 0, 0, 0, 0, 0x1F, 0x00, 0, 0, 0x1F, 0x02,
                                       0x05, 0xDC, 0, 1, 0, 0, 0, 25, 0, 1, 0, 5}}},
                "shop entry 12");
    expectBytes(shop + 28 * 10, {{0, {0, 0, 0, 27}}, {16, {0x02, 0x58}}}, "shop entry 10");
    // Every team uniform of the list (a row offered in both modes) but the starting team's (14) is
    // sold once, with a price; every uniform sold is a row of the list.
    std::map<int, int> sold;
    for (u32 i = 0; i < n; i++)
        if (get_be16(shop + 28 * i) != 0 && s16(get_be16(shop + 28 * i + 16)) > 0) sold[s16(get_be16(shop + 28 * i + 2))]++;
    std::map<int, int> rows;
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++)
        if (MENU_TP_DATA::GetUniformData(i)->owner == -1) rows[MENU_TP_DATA::GetUniformData(i)->team] = 1;
    for (const auto& r : rows) EXPECT_EQ(sold.count(r.first) ? sold[r.first] : 0, r.first == 14 ? 0 : 1) << "team " << r.first;
    for (const auto& e : sold) EXPECT_TRUE(rows.count(e.first)) << "team " << e.first << " has no uniform row";
}

// Position rows of the sample (a side playing towards -y: own goal at +y, its right at -x): the
// kick-off place, the lane (0 centre, odd on the player's right, even on his left), the depth line
// (0 at the own goal .. 7 the forwards') and the group. 2 "CB" -1000,3200 is a right centre-back;
// 21 "CF" 800,300 a forward left of centre; 0 the keeper at 4600.
TEST_F(MasterBuild, PositionRowsGiveLaneAndDepthFromTheOwnGoal) {
    u32 n = 0;
    const u8* pos = section(fileOf(*files, "dc40013.bin"), 1, &n);
    ASSERT_EQ(n, 35u);
    expectBytes(pos + 0 * 28, {{0, {0, 0, 0, 0, 0, 0, 0x11, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8}}}, "keeper");
    expectBytes(pos + 2 * 28,
                {{0, {0xFF, 0xFF, 0xFC, 0x18, 0, 0, 0x0C, 0x80, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x03, 0xE9}}},
                "right centre-back");
    expectBytes(pos + 21 * 28,
                {{0, {0, 0, 0x03, 0x20, 0, 0, 0x01, 0x2C, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0x03, 0xEB}}}, "left forward");
}

// Every team of the sample is a full side: 16 members, the keeper in slot 0, every set-piece role,
// two key players.
TEST_F(MasterBuild, EveryTeamIsAFullSide) {
    for (int t = 1; t <= 24; t++) {
        const u8* members = section(fileOf(*files, "dc" + std::to_string(kMasterTeamContainer[t]) + ".bin"), 0) + 32;
        u32 roles = 0;
        int keys = 0, keepers = 0;
        for (int k = 0; k < 16; k++) {
            const u8* m = members + 68 * k;
            ASSERT_NE(get_be16(m), 0) << "team " << t << " member " << k;
            roles |= get_be32(m + 16) & 0x1F0;
            keys += (get_be32(m + 16) & 0x200) ? 1 : 0;
            keepers += k < 11 && get_be32(m + 4) == 0 ? 1 : 0;
        }
        EXPECT_EQ(get_be16(members + 16 * 68), 0) << "end of the list";
        EXPECT_EQ(roles, 0x1F0u) << "team " << t;
        EXPECT_EQ(keys, 2) << "team " << t;
        EXPECT_EQ(keepers, 1) << "team " << t;
        EXPECT_EQ(get_be32(members + 4), 0u) << "team " << t << ": the keeper in slot 0";
    }
}

// Every team's three most forward starters own shoot moves in slots 0-2; the first owns the
// team's union move (440 + team - 1), whose record names the other two as partners within 15 units.
// Each union move also has its bond event (dc40011: 8-byte hint rows {move, keys}, 12-byte event
// rows {three players, three keys}): the move's first hint names an event that names its performers.
TEST_F(MasterBuild, EveryTeamHasThreeShootersAndAUnionMove) {
    u32 n = 0, hints = 0, events = 0;
    const u8* moves = section(fileOf(*files, "dc40081.bin"), 0, &n);
    ASSERT_GE(n, 464u);
    const u8* hint = section(fileOf(*files, "dc40011.bin"), 8, &hints);
    const u8* event = section(fileOf(*files, "dc40011.bin"), 9, &events);
    ASSERT_EQ(hints, 24u);
    ASSERT_EQ(events, 24u);
    for (int t = 1; t <= 24; t++) {
        SCOPED_TRACE("team " + std::to_string(t));
        const u8* members = section(fileOf(*files, "dc" + std::to_string(kMasterTeamContainer[t]) + ".bin"), 0) + 32;
        const int u = 440 + t - 1;
        const u8* rec = moves + 140 * u;
        expectBytes(rec, {{0, {0, 3, 0, 3}}, {20, {0, 3, 0, 0, 0x05, 0xDC}}, {30, {0, 0}}, {134, {0, 0}}}, "union move");
        const auto shooter = [&](int id) {
            for (int k = 0; k < 11; k++) {
                const u8* m = members + 68 * k;
                if (get_be16(m) != id) continue;
                return get_be16(m + 32) != 0 && get_be16(m + 34) != 0 && get_be16(m + 36) != 0;
            }
            return false;
        };
        int owner = 0;
        for (int k = 0; k < 11; k++)
            if (get_be16(members + 68 * k + 64) == u) owner = get_be16(members + 68 * k);
        ASSERT_NE(owner, 0);
        const int p1 = get_be16(rec + 26), p2 = get_be16(rec + 28);
        EXPECT_TRUE(shooter(owner) && shooter(p1) && shooter(p2)) << owner << " " << p1 << " " << p2;
        EXPECT_TRUE(owner != p1 && owner != p2 && p1 != p2);
        u32 h = 0;
        while (h < hints && get_be16(hint + 8 * h) != u) h++;
        ASSERT_LT(h, hints) << "a hint of the union move";
        const u16 key = get_be16(hint + 8 * h + 2);
        ASSERT_NE(key, 0);
        u32 e = 0;
        while (e < events && get_be16(event + 12 * e + 6) != key) e++;
        ASSERT_LT(e, events) << "the hinted event";
        EXPECT_EQ(get_be16(event + 12 * e), owner);
        EXPECT_EQ(get_be16(event + 12 * e + 2), p1);
        EXPECT_EQ(get_be16(event + 12 * e + 4), p2);
    }
}

// A move's scene: its kind record (by move id, word 5 of the move kind) gives each slot's target:
// a union shoot of three the shooter, two team-mates and the keeper; a defense move the defender,
// the attacker and another opponent. The keepers' own moves reach by range row 2; shots by row 1.
TEST_F(MasterBuild, MovesNameTheirSceneSlotsAndReaches) {
    u32 n = 0, nk = 0;
    const std::vector<u8>& c = fileOf(*files, "dc40079.bin");
    const u8* kinds = section(c, 5, &n);
    const u8* ptrs = section(c, 1, &nk);
    const u8* defs = section(fileOf(*files, "dc40081.bin"), 0);
    ASSERT_EQ(nk, n);
    const auto slots = [&](int id) {
        std::vector<int> v;
        // Unrelocated, a kind record's address is its offset in the block.
        const u8* k = c.data() + get_be32(ptrs + 4 * get_be32(kinds + 100 * id + 20));
        for (int i = 0; i < 8 && s32(get_be32(k + 16 + 4 * i)) == 0; i++) v.push_back(s32(get_be32(k + 48 + 4 * i)));
        return v;
    };
    EXPECT_EQ(slots(440), (std::vector<int>{1, 2, 2, 3}));
    int defense = 0;
    for (int id = 1; id < 200; id++)
        if (get_be32(kinds + 100 * id) == 2 && get_be16(defs + 140 * id + 10) == 2) defense = id;
    ASSERT_NE(defense, 0);
    EXPECT_EQ(slots(defense), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(slots(0), std::vector<int>{});
    for (int id : {85, 86, 95, 155}) {
        EXPECT_EQ(get_be32(kinds + 100 * id), 3u) << id;
        EXPECT_EQ(get_be16(defs + 140 * id + 12), 2) << id;
    }
    EXPECT_EQ(get_be16(defs + 140 * 440 + 12), 1);
}

// What a registered scene loads: the kind record names its template's scene file and track, the
// camera flight by an index into the name table, no props or head animations; moves 1 and 2 show
// layout 0 (move 1 also its awakened variant) and layout 1 through row 1 of the layout table, whose
// names are those of the layout archives; the one move with a failure track (242) also names the
// effect project pair and its failure frames; move 235 is a fusion move; every move has an awakened
// prompt row. Section 0's string addresses are relocated words pointing into section 3.
TEST_F(MasterBuild, MovesNameTheFilesTheirScenesLoad) {
    const std::vector<u8>& c = fileOf(*files, "dc40079.bin");
    u32 nn = 0, nk = 0, na = 0, nl = 0;
    const u8* names = section(c, 0, &nn);
    const u8* ptrs = section(c, 1, &nk);
    const u8* kinds = section(c, 5);
    const u8* rows = section(c, 4, &nl);
    section(c, 7, &na);
    EXPECT_EQ(nl, 2u);
    EXPECT_EQ(na, nk);
    ASSERT_GE(nn, 9u);
    EXPECT_STREQ(reinterpret_cast<const char*>(c.data() + get_be32(names + 4)), "WAZA_cam");
    // The relocation table (its offset in header word 1) names the name table's words.
    const u8* reloc = c.data() + get_be32(c.data() + 4);
    const u32 names_at = u32(names - c.data());
    int named = 0;
    for (u32 j = 0; j < get_be32(reloc); j++) {
        const u32 at = get_be32(reloc + 4 + 4 * j);
        named += (at == names_at || at == names_at + 4) ? 1 : 0;
    }
    EXPECT_EQ(named, 2);
    const auto kind = [&](int id) { return c.data() + get_be32(ptrs + 4 * get_be32(kinds + 100 * id + 20)); };
    const auto name = [&](const u8* at) {
        return std::string(reinterpret_cast<const char*>(c.data() + get_be32(names + 4 * get_be32(at))));
    };
    struct Case {
        int id;
        u32 scene, track, fail, effect, lyt, lyt_awake;
    } cases[] = {{242, 5001, 5011, 5021, 5031, 0, 0}, {1, 5001, 5011, 0, 0, 5041, 5042}, {2, 5002, 5012, 0, 0, 5041, 0},
                 {155, 5003, 5013, 0, 0, 0, 0},      {407, 5004, 5014, 0, 0, 0, 0},      {219, 5004, 5014, 0, 0, 0, 0},
                 {235, 5004, 5014, 0, 0, 0, 0},      {440, 5001, 5011, 0, 0, 0, 0},
                 {243, 5001, 5015, 0, 0, 0, 0}};  // a spirit shot with an armed spirit: the track with its voices
    for (const Case& k : cases) {
        const u8* r = kind(k.id);
        EXPECT_EQ(get_be32(r + 4), k.scene) << k.id;
        EXPECT_EQ(get_be32(r + 8), 1u) << k.id;
        EXPECT_EQ(get_be32(r + 212), k.track) << k.id;
        EXPECT_EQ(get_be32(r + 216), k.fail) << k.id;
        EXPECT_EQ(get_be32(r + 220), k.effect) << k.id;
        EXPECT_EQ(get_be32(r + 224), k.effect ? k.effect + 1 : 0u) << k.id;
        EXPECT_EQ(get_be32(r + 164), k.lyt) << k.id;
        EXPECT_EQ(get_be32(r + 168), k.lyt_awake) << k.id;
        EXPECT_EQ(get_be32(r + 196), k.lyt ? 1u : 0u) << k.id;
        if (k.lyt) EXPECT_EQ(name(r + 172) + " " + name(r + 176) + " " + name(r + 180), "waza cut.klyt cut.klan") << k.id;
        if (k.lyt_awake) EXPECT_EQ(name(r + 184) + " " + name(r + 188) + " " + name(r + 192), "waza_aw cut.klyt cut.klan");
    }
    // Every move's props come from its template's scene file: a model, then the animations of that
    // file bound by extension; the effect project's move places its effects on their nodes.
    using namespace nw4r::g3d;
    std::map<u32, ResFile> scenes;
    for (const Case& k : cases) {
        const u8* r = kind(k.id);
        const u32 label = get_be32(r + 4);
        if (!scenes.count(label)) {
            const std::vector<u8>& g = fileOf(*files, "wazascene" + std::to_string(label - 5001) + ".glb");
            std::string err;
            scenes[label] = ResFile(ResFile::Parse(g.data(), u32(g.size()), "scene", &err));
            ASSERT_TRUE(scenes[label].IsValid()) << err;
        }
        const ResFile& file = scenes[label];
        ASSERT_NE(get_be32(r + 144), 0u) << k.id;
        const u8* list = c.data() + get_be32(r + 144);
        std::vector<std::string> models;
        for (int g = 0; g < 4; g++) {
            const s32 at = s32(get_be32(r + 148 + 4 * g));
            if (at < 0) continue;
            const std::string m = name(list + 4 * at);
            ASSERT_GT(m.size(), 5u);
            ASSERT_EQ(m.substr(m.size() - 5), ".rmdl") << k.id;
            const std::string base = m.substr(0, m.size() - 5);
            EXPECT_TRUE(file.GetResMdl(base.c_str()).IsValid()) << base;
            models.push_back(base);
            std::string exts;
            for (int j = at + 1; s32(get_be32(list + 4 * j)) >= 0; j++) {
                const std::string a = name(list + 4 * j);
                const std::string an = a.substr(0, a.size() - 5), ext = a.substr(a.size() - 5);
                const bool found = ext == ".rcha"   ? file.GetResAnmChr(an.c_str()).IsValid()
                                   : ext == ".rcla" ? file.GetResAnmClr(an.c_str()).IsValid()
                                   : ext == ".rvia" ? file.GetResAnmVis(an.c_str()).IsValid()
                                   : ext == ".rtpa" ? file.GetResAnmTexPat(an.c_str()).IsValid()
                                   : ext == ".rtsa" ? file.GetResAnmTexSrt(an.c_str()).IsValid()
                                                    : false;
                EXPECT_TRUE(found) << k.id << " " << a;
                exts += ext;
            }
            EXPECT_NE(exts.find(".rcha"), std::string::npos) << base << " moves";
        }
        EXPECT_EQ(models, (std::vector<std::string>{"wzorb", "wzring"})) << k.id;
        EXPECT_EQ(get_be32(r + 228) != 0, k.effect != 0) << k.id;
        if (k.effect == 0) continue;
        const u8* eff = c.data() + get_be32(r + 228);
        int rows_named = 0;
        for (int row = 0; row < 32; row++) {
            if (s32(get_be32(eff + 12 * row)) < 0) continue;
            rows_named++;
            const std::string prop = name(eff + 12 * row + 4), node = name(eff + 12 * row + 8);
            EXPECT_TRUE(std::find(models.begin(), models.end(), prop) != models.end()) << prop;
            EXPECT_TRUE(file.GetResMdl(prop.c_str()).GetResNode(node.c_str()).IsValid()) << prop << " " << node;
        }
        EXPECT_GE(rows_named, 2);
    }
    for (auto& [label, f] : scenes) f.Release();
    EXPECT_EQ(get_be32(rows + 16), 5043u);
    EXPECT_EQ(name(rows + 20) + " " + name(rows + 24) + " " + name(rows + 28), "frame frame.klyt frame.klan");
    EXPECT_EQ(get_be32(kinds + 100 * 242 + 24), 40u);
    EXPECT_EQ(get_be32(kinds + 100 * 242 + 28), 70u);
    const u8* d235 = section(fileOf(*files, "dc40081.bin"), 0) + 140 * 235;
    EXPECT_EQ(get_be16(d235 + 134), 0x5) << "move 235 is a fusion move";
    for (const char* f : {"wazascene0.glb", "wazascene3.glb", "wazatrack2.bin", "wazaarmed.bin", "wazafail.bin", "grp4970.bin"})
        EXPECT_FALSE(fileOf(*files, f).empty()) << f;
}

// The words a special-move scene reads, on sample rows. The definition (140 bytes): rank at 0 and 2,
// the category at 10 (5 "Falcon Strike", a solo shoot, chains: 3; keeper moves 12 and 4 punch: 4
// and 5), the time down of the players a move hits at 18 (150 + 30 a rank), the performers at 20,
// the mashing delay at 132 and the flags at 134 (bit 0 a fusion move or the first mashing set, bit 1
// the second, bit 2 a fusion move).
// The kind record (25 words): 8 the hit players' action (47 + id % 4), 10 the shooter's
// follow-through kind, 11 and 12 the ball's effect kinds by element, 13 and 14 the after-scene
// effects (resident names 2720-2723), 15 and 16 the sounds.
TEST_F(MasterBuild, MovesCarryTheirSceneWords) {
    const u8* defs = section(fileOf(*files, "dc40081.bin"), 0);
    const u8* kinds = section(fileOf(*files, "dc40079.bin"), 5);
    struct Case {
        int id;
        std::vector<Field> def, kind;
    } cases[] = {
        // 240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,70: a solo shoot with an id divisible by 5
        // chains; element 0 (fire: burst 3, spiral 31); a second effect (240 % 3 = 0)
        {240,
         {{0, {0, 1, 0, 1}}, {10, {0, 3}}, {18, {0, 0xB4, 0, 1}}, {132, {0, 70, 0, 1}}},
         {{32, {0, 0, 0, 47}}, {40, {0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 31}}, {52, {0, 0, 0x0A, 0xA0, 0, 0, 0x0A, 0xA1}},
          {60, {0, 0, 0, 0, 0, 0, 0, 0}}}},
        // 241,Beacon Spirit Shot,shoot,2,77,1,1,0,0,2,50: the second set; element 1 (sky: 8, 35)
        {241,
         {{0, {0, 2, 0, 2}}, {10, {0, 0}}, {18, {0, 0xD2, 0, 1}}, {132, {0, 50, 0, 2}}},
         {{32, {0, 0, 0, 48}}, {40, {0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 35}}, {52, {0, 0, 0x0A, 0xA1, 0, 0, 0, 0}}}},
        // 210,Twin Comet Fusion,shoot,1,88,4,1,0,1,1,50: a fusion shoot mashes (fusion, first set);
        // a solo shoot with an id divisible by 5 chains; no element (1, 24)
        {210,
         {{10, {0, 3}}, {132, {0, 50, 0, 5}}},
         {{40, {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 24}}, {60, {0, 0, 0x01, 0x13, 0, 0, 0, 0}}}},
        // 5,Falcon Strike,shoot,2,63,1,1,0,0,0,0: a chain shoot; its line trail (8, 13)
        {5,
         {{10, {0, 3}}, {18, {0, 0xD2, 0, 1}}, {132, {0, 0, 0, 0}}},
         {{32, {0, 0, 0, 48}}, {40, {0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 13}}, {60, {0, 0, 0, 0, 0, 0, 0, 0}}}},
        // 2,Tidal Feint,offense,1,47,1,1,0,0,0,0: the hit sound and the dribbler's touch
        {2,
         {{10, {0, 1}}, {18, {0, 0xB4}}, {134, {0, 0}}},
         {{32, {0, 0, 0, 49}}, {40, {0, 0, 0, 0}}, {52, {0, 0, 0x0A, 0xA2, 0, 0, 0, 0, 0, 0, 0x01, 0x13, 0, 0, 0, 102}}}},
        // 12,Thunder Catch,keeper,2,69,0,...: punches (12 % 3 = 0); a second effect; the struck ball
        {12,
         {{10, {0, 4}}, {18, {0, 0xD2}}},
         {{32, {0, 0, 0, 47}}, {52, {0, 0, 0x0A, 0xA0, 0, 0, 0x0A, 0xA1, 0, 0, 0x01, 0x13, 0, 0, 0, 111}}}},
        // 4,Cyclone Shield,keeper,2,75,1,...: the second punch (4 % 3 = 1)
        {4, {{10, {0, 5}}}, {{64, {0, 0, 0, 111}}}},
        // fusion moves of every kind carry both fusion bits; the fused forms of the fusion table own
        // them: defence 215 (form 386), offence 219 (382), keeper 381 (385), a shoot of three 407 (389)
        {215, {{54, {0x01, 0x82, 0, 0}}, {134, {0, 5}}}, {}},
        {219, {{54, {0x01, 0x7E, 0, 0}}, {134, {0, 5}}}, {}},
        {381, {{54, {0x01, 0x81, 0, 0}}, {134, {0, 5}}}, {}},
        {407, {{20, {0, 3}}, {54, {0x01, 0x85, 0, 0}}, {134, {0, 5}}}, {}},
    };
    for (const Case& c : cases) {
        expectBytes(defs + 140 * c.id, c.def, ("definition " + std::to_string(c.id)).c_str());
        expectBytes(kinds + 100 * c.id, c.kind, ("kind record " + std::to_string(c.id)).c_str());
    }
}

// Every team's spirit shot (240 + team - 1) is the first shoot move of the team's union shooter, and
// the mashing sets of the game parameters: full power M, presses N and rising marks up to N.
TEST_F(MasterBuild, EveryTeamHasASpiritShot) {
    for (int t = 1; t <= 24; t++) {
        const u8* members = section(fileOf(*files, "dc" + std::to_string(kMasterTeamContainer[t]) + ".bin"), 0) + 32;
        int owners = 0;
        for (int k = 0; k < 11; k++) {
            const u8* m = members + 68 * k;
            if (get_be16(m + 64) == 440 + t - 1) {
                owners++;
                EXPECT_EQ(get_be16(m + 32), 240 + t - 1) << "team " << t;
            }
        }
        EXPECT_EQ(owners, 1) << "team " << t;
    }
    const u8* gp = section(fileOf(*files, "dc40007.bin"), 0);
    expectBytes(gp + 4 * 2075,
                {{0, {0, 0, 0, 30, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 12}},
                 {24, {0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0, 16}}},
                "game parameters 2075-2086");
}

// Bond level thresholds (dc40011 section 7): rows of three s16 by level (compatibility 0, above 0,
// below 0), level 0 climbing by row 1; and the moves' awakening levels (dc40009 section 5): 68-byte
// rows {player, 8 moves at level 1, 8 at level 3}, the union shooter's union move in the second.
TEST_F(MasterBuild, BondLevelsAndAwakeningLevels) {
    u32 n = 0;
    const u8* lv = section(fileOf(*files, "dc40011.bin"), 7, &n);
    ASSERT_EQ(n, 101u);
    expectBytes(lv, {{0, {0, 10, 0, 8, 0, 14, 0, 10, 0, 8, 0, 14}}}, "levels 0 and 1");
    expectBytes(lv + 6 * 50, {{0, {0x07, 0xD0, 0x06, 0x72, 0x08, 0x34}}}, "level 50: 2000, 1650, 2100");
    expectBytes(lv + 6 * 99, {{0, {0x1A, 0xD6, 0x16, 0x3C, 0x1A, 0xDA}}}, "level 99: 6870, 5692, 6874");

    const u8* wake = section(fileOf(*files, "dc40009.bin"), 5, &n);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(get_be32(wake + 68 * (n - 1)), 0u) << "the last row ends the table";
    const u8* defs = section(fileOf(*files, "dc40015.bin"), 0);
    int unions = 0;
    for (u32 r = 0; r + 1 < n; r++) {
        const u8* row = wake + 68 * r;
        const u8* def = defs + 328 * get_be32(row);
        const auto listed = [&](int at, u32 move) {
            for (int i = 0; i < 8; i++)
                if (get_be32(row + at + 4 * i) == move) return true;
            return false;
        };
        for (int k = 0; k < 4; k++) {
            const u16 first = get_be16(def + 288 + 8 * k), third = get_be16(def + 292 + 8 * k);
            if (first) EXPECT_TRUE(listed(4, first)) << "a first move wakes at level 1, player " << get_be32(row);
            if (third) EXPECT_TRUE(listed(36, third)) << "a third move wakes at level 3, player " << get_be32(row);
        }
        const u16 u = get_be16(def + 320);
        if (u == 0) continue;
        unions++;
        EXPECT_TRUE(listed(36, u)) << "the union move wakes at level 3, player " << get_be32(row);
    }
    EXPECT_EQ(unions, 24);
}

// A fused form is made in the middle of a match, when only the starters' face models are loaded:
// his second and third face-model candidates (PLAYER_DEF bytes 100, 104) are his base player's
// (1001 + id % 8). 385 (base 301: 1006) and 389 (base 192: 1001); 2, no form, falls back on 1001.
TEST_F(MasterBuild, FusedFormsFallBackOnTheirBasePlayersFace) {
    const u8* defs = section(fileOf(*files, "dc40015.bin"), 0);
    expectBytes(defs + 328 * 385, {{96, {0, 0, 0x03, 0xEA, 0, 0, 0x03, 0xEE, 0, 0, 0x03, 0xEE}}}, "PLAYER_DEF 385");
    expectBytes(defs + 328 * 389, {{96, {0, 0, 0x03, 0xEE, 0, 0, 0x03, 0xE9, 0, 0, 0x03, 0xE9}}}, "PLAYER_DEF 389");
    expectBytes(defs + 328 * 2, {{96, {0, 0, 0x03, 0xEB, 0, 0, 0x03, 0xE9, 0, 0, 0x03, 0xE9}}}, "PLAYER_DEF 2");
}

// One change to one source, the message it must give. The row is named by its line in the file.
TEST_F(MasterBuild, BrokenSourcesAreRefusedNamingFileAndRow) {
    struct Case {
        const char* file;
        const char* find;     // text of the row to change
        const char* replace;  // its new text
        const char* why;      // what the message says after "FILE line N: "
    };
    const Case cases[] = {
        {"players.csv", "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,", "1,Vihal Zotavas,1,player,0,1,0,2,1000,,",
         "missing field \"shoot\""},
        {"players.csv", "2,Torfio Tahalqu,", "1,Torfio Tahalqu,", "duplicate id id=1"},
        {"players.csv", "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,40,27,21,89,",
         "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,40,27,21,120,", "field \"keeper\" out of range 1..99: 120"},
        {"players.csv", "1,Vihal Zotavas,1,player,0,1,", "1,Vihal Zotavas,1,player,0,100,",
         "field \"number\" out of range 0..99: 100"},
        {"players.csv", "1,Vihal Zotavas,1,player,0,", "1,Vihal Zotavas,1,player,7,",
         "field \"position\": code 7 is not in positions.csv"},
        {"players.csv", "1,Vihal Zotavas,1,player,", "1,Vihal Zotavas,1,goalie,",
         "field \"role\" is not player, coach or manager: \"goalie\""},
        {"players.csv", "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,40,27,21,89,49,38,81,6",
         "1,Vihal Zotavas,1,player,0,1,0,2,1000,29,40,27,21,89,49,38,81", "17 fields where the header has 18"},
        {"members.csv", "1,1,2,-,0", "1,0,2,-,0", "duplicate id team=1,slot=0"},
        {"members.csv", "1,10,11,pk+fkn,1", "1,10,11,pk+xx,1", "field \"roles\": unknown role \"xx\""},
        {"members.csv", "1,1,2,-,0", "1,1,2,-,", "missing field \"key\""},
        {"teams.csv", "1,Drimarfio Rovers,301,1,", "1,Drimarfio Rovers,301,19,",
         "field \"formation\": formation 19 is not in formations.csv"},
        {"teams.csv", "1,Drimarfio Rovers,301,1,201,198,1,C83030", "1,Drimarfio Rovers,301,1,201,198,1,C8303Z",
         "field \"kit_home\" is not a colour RRGGBB: \"C8303Z\""},
        {"teams.csv", "36,Lendra Larks,", "38,Lendra Larks,", "team 38 has no emblem of its own and no uniform row naming one"},
        {"teams.csv", "25,Aldren Eagles,", "120,Aldren Eagles,", "field \"team\" out of range 1..119: 120"},
        {"moves.csv", "1,Comet Drive,shoot,", "1,Comet Drive,kick,", "field \"kind\" is not one of"},
        {"moves.csv", "1,Comet Drive,shoot,3,75,", "1,Comet Drive,shoot,3,0,", "field \"power\" out of range 1..99: 0"},
        {"moves.csv", "440,Aurora Trinity,shoot,3,90,0,3,", "440,Aurora Trinity,shoot,3,90,0,5,",
         "field \"performers\" out of range 1..4: 5"},
        {"moves.csv", "440,Aurora Trinity,shoot,", "440,Aurora Trinity,offense,", "a union move (non-fusion, id from 200)"},
        {"moves.csv", "2,Tidal Feint,offense,1,47,1,1,0,0,0,0", "2,Tidal Feint,offense,1,47,1,1,0,0,1,60",
         "field \"mash\": only a shoot move mashes"},
        {"moves.csv", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,70", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,3,70",
         "field \"mash\" out of range 0..2: 3"},
        {"moves.csv", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,70", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,0",
         "field \"mash_delay\": 1..600 for a move that mashes, else 0"},
        {"moves.csv", "5,Falcon Strike,shoot,2,63,1,1,0,0,0,0", "5,Falcon Strike,shoot,2,63,1,1,0,0,0,60",
         "field \"mash_delay\": 1..600 for a move that mashes, else 0"},
        {"moves.csv", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,70", "240,Amber Spirit Shot,shoot,1,70,0,1,0,0,1,601",
         "field \"mash_delay\" out of range 0..600: 601"},
        {"moves.csv", "210,Twin Comet Fusion,shoot,1,88,4,1,0,1,1,50", "210,Twin Comet Fusion,shoot,1,88,4,1,0,1,0,0",
         "field \"mash\": a fusion shoot move mashes (1 or 2)"},
        {"moves.csv", "5,Falcon Strike,shoot,2,63,1,1,0,0,0,0", "5,Falcon Strike,shoot,2,63,1,1,0,0,2,60",
         "field \"mash\": a spirit shot (non-fusion, mashing) takes an id from 200"},
        {"moves.csv", "240,Amber Spirit Shot,shoot,1,70,0,1,", "240,Amber Spirit Shot,shoot,1,70,0,2,",
         "a spirit shot (non-fusion, mashing) has one performer"},
        // a move id the save's move flags cannot hold (a user record would be refused at load)
        {"moves.csv", "463,Zenith Trinity,", "468,Zenith Trinity,", "move id 468 not below 468"},
        {"formations.csv", "1,4-4-2,30141,1146,0,", "1,4-4-2,30141,1146,1,", "slot 0 and only slot 0 holds the keeper"},
        {"formations.csv", "1,4-4-2,30141,", "1,4-4-2,60000,", "field \"layout\""},
        {"positions.csv", "1,RB,-3000,", "1,RB,9000,", "field \"x\" out of range -5250..5250: 9000"},
        {"game_param.csv", "4,4725,", "4,4700,", "word 4 (goal-line half length) must be 4725"},
        {"game_param.csv", "5,2016,", "4,2016,", "duplicate id word=4"},
        {"game_param.csv", "2076,12,", "2076,0,", "word 2076 (presses of a spirit shot's full power) out of range 1..1000: 0"},
        {"game_param.csv", "2077,3,", "2077,4,", "word 2077 (number of spirit-shot mashing marks) out of range 1..3: 4"},
        {"game_param.csv", "2079,8,", "2079,4,", "word 2079 (spirit-shot mashing mark, above the one before, at most the full presses) out of range 5..12: 4"},
        {"game_param.csv", "2086,16,", "2086,17,", "word 2086 (spirit-shot mashing mark, above the one before, at most the full presses) out of range 11..16: 17"},
        {"game_param.csv", "2081,40,", "2081,-1,", "word 2081 (spirit shot's full extra power) out of range 0..1000: -1"},
        {"names.csv", "2652,savedata.bin", "2652,\"savedata.bin", "unterminated or misplaced quote"},
        {"names.csv", "2652,savedata.bin", "3812,savedata.bin", "field \"index\" out of range 1..3811: 3812"},
        // An entry of the table has one owner: a fixed entry, a team's name or a player's.
        {"names.csv", "2652,savedata.bin", "3203,savedata.bin", "entry 3203 is also the name of team 3"},
        {"names.csv", "2652,savedata.bin", "3405,savedata.bin", "entry 3405 is also the name of player 5"},
        {"names.csv", "2652,savedata.bin", "3400,savedata.bin", "entry 3400 is also the name of player 0"},
        {"names.csv", "2653,banner.bin", "2652,banner.bin", "duplicate id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.replace);
        std::map<std::string, std::string> s = *src;
        std::string& text = s[c.file];
        const size_t at = text.find(c.find);
        ASSERT_NE(at, std::string::npos);
        const int line = 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
        text.replace(at, std::strlen(c.find), c.replace);
        try {
            masterBuild(s);
            ADD_FAILURE() << "accepted";
        } catch (const CsvError& e) {
            const std::string want = std::string(c.file) + " line " + std::to_string(line) + ": " + c.why;
            EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want);
        }
    }
}

// Refusals of the whole sources: what is missing rather than wrong in one row.
TEST_F(MasterBuild, IncompleteSourcesAreRefused) {
    struct Case {
        const char* file;
        const char* find;
        const char* why;  // a part of the message
    };
    const Case cases[] = {
        {"players.csv", "411,", "players.csv: player id 411 is missing"},
        {"teams.csv", "24,", "teams.csv: team 24 is missing"},
        {"members.csv", "1,15,16,", "members.csv: team 1 has no member in slot 15"},
        {"members.csv", "1,10,11,pk+fkn,1", "team 1: not every kicker role"},
        {"game_param.csv", "13,", "word 13 (the shots' aim half width) must be from half of word 1814"},
        {"game_param.csv", "2083,", "game_param.csv: word 2083 (number of spirit-shot mashing marks) is missing"},
        {"game_param.csv", "44,", "game_param.csv: word 44 (the match camera's field of view) is missing"},
        {"game_param.csv", "2159,", "game_param.csv: word 2159 (side 1's radar colour) is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::map<std::string, std::string> s = *src;
        std::string& text = s[c.file];
        size_t at = text.find("\n" + std::string(c.find));
        ASSERT_NE(at, std::string::npos);
        text.erase(at + 1, text.find('\n', at + 1) - at);
        if (std::string(c.find) == "1,10,11,pk+fkn,1") text.insert(at + 1, "1,10,11,-,1\n");
        try {
            masterBuild(s);
            ADD_FAILURE() << "accepted";
        } catch (const CsvError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    std::map<std::string, std::string> s = *src;
    s.erase("moves.csv");
    EXPECT_THROW(masterBuild(s), CsvError);
}

TEST(CsvSource, QuotesAndBlankCells) {
    CsvTable t = csvParse("# comment\nid,text\n1,\"a, \"\"b\"\"\"\n\n2,  plain  \n3,\n", "t.csv");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].text("text"), "a, \"b\"");
    EXPECT_EQ(t.rows[0].line, 3);
    EXPECT_EQ(t.rows[1].text("text"), "plain");
    EXPECT_EQ(t.rows[2].text("text", true), "");
    EXPECT_EQ(t.rows[1].num("id", 0, 9), 2);
    EXPECT_THROW(t.rows[2].text("text"), CsvError);
    EXPECT_THROW(t.rows[0].num("id", 2, 9), CsvError);
    EXPECT_THROW(csvParse("id,id\n", "t.csv"), CsvError);
    EXPECT_THROW(csvParse("# only a comment\n", "t.csv"), CsvError);
    EXPECT_THROW(csvParse("id\n\"1\" x\n", "t.csv"), CsvError);
}

}  // namespace

// Growth tables of dc40009: the TP experience by TP value from 100 (s16), the awakening thresholds
// parallel to the awakening rows (a threshold where the row names a stage), the union shooters'
// bond moves and the union moves they let the team learn.
TEST_F(MasterBuild, GrowthTables) {
    u32 n = 0;
    const std::vector<u8>& g = fileOf(*files, "dc40009.bin");
    const u8* tp = section(g, 0, &n);
    ASSERT_EQ(n, 156u) << "TP values 100 to 255";
    expectBytes(tp, {{0, {0, 40, 0, 44, 0, 48}}}, "TP 100-102: 40, 44, 48");
    u32 rows = 0;
    const u8* awake = section(g, 8, &rows);
    const u8* thr = section(g, 1, &n);
    ASSERT_EQ(n, rows);
    expectBytes(thr, {{0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}, "row 0 wakes nothing");
    for (u32 r = 1; r < rows; r++)
        for (u32 w = 0; w < 3; w++)
            EXPECT_EQ(get_be32(thr + 12 * r + 4 * w) != 0, get_be32(awake + 12 * r + 4 * w) != 0) << "row " << r << " stage " << w + 1;
    expectBytes(thr + 12, {{0, {0, 0, 0x03, 0xE8}}}, "stage 1 at 1000");
    u32 bonds = 0, learns = 0;
    const u8* bond = section(g, 2, &bonds);
    const u8* learn = section(g, 4, &learns);
    ASSERT_EQ(bonds, 24u) << "a row per team with a union move";
    ASSERT_EQ(learns, bonds);
    const u8* defs = section(fileOf(*files, "dc40081.bin"), 0);
    for (u32 r = 0; r < bonds; r++) {
        const u8* b = bond + 12 * r;
        const u8* l = learn + 8 * r;
        EXPECT_EQ(get_be16(l + 2), get_be16(b + 6)) << "the union move needs the bond-50 move, row " << r;
        EXPECT_EQ(get_be16(defs + 140 * get_be16(l) + 26), get_be16(b + 2)) << "its first partner is the second shooter";
    }
}
