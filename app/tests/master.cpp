// The boot's master data from the sample disc: the strap's data thread leaves every master pointer
// of app_wk set below the pool's base mark; the small font draws; a side's player list built from
// a team definition; a broken container stops naming it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/tests/lib_testing.h"
#include "app/data.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "app/mess.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "scene/mapsys.h"
#include "tools/lib/container.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"
#include "platform/testing/test_tree.h"

namespace fs = std::filesystem;

namespace {

// One boot for the whole suite: the strap's data thread on the sample disc.
class MasterBoot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    }
};

bool below_base(const void* p) { return p != nullptr && klvAddr(p) < app_wk.gwork_reset; }

TEST_F(MasterBoot, EveryMasterPointerIsSetAndTheBootDataSurvivesAProgramChange) {
    struct Ptr {
        const char* name;
        const void* p;
    };
    const Ptr ptrs[] = {
        {"mdl_tbl", app_wk.mdl_tbl},           {"texdt_tbl", app_wk.texdt_tbl},
        {"anmdt_tbl", app_wk.anmdt_tbl},       {"effdt_tbl", app_wk.effdt_tbl},
        {"stc_key_tbl", app_wk.stc_key_tbl},   {"stc_row_tbl", app_wk.stc_row_tbl},
        {"mapdt_tbl", app_wk.mapdt_tbl},       {"reg_sec10", app_wk.reg_sec10},
        {"anm_src", app_wk.anm_src},           {"mess", app_wk.mess},
        {"mess table 0", mess_tbl.tbl[0]},     {"mess table 1", mess_tbl.tbl[1]},
        {"game_param", app_wk.game_param},     {"node_move_tbl", app_wk.node_move_tbl},
        {"node_move_size", app_wk.node_move_size},
        {"formation_tbl", app_wk.formation_tbl}, {"pos_tbl", app_wk.pos_tbl},
        {"name_tbl", app_wk.name_tbl},         {"body_tbl", app_wk.body_tbl},
        {"waza_tbl", app_wk.waza_tbl},         {"waza_tbl2", app_wk.waza_tbl2},
        {"snd_tbl", app_wk.snd_tbl[0]},        {"team_info", app_wk.team_info},
        {"texlist_tbl", app_wk.texlist_tbl},   {"bond_sec", app_wk.bond_sec[0]},
        {"shop_hdr", app_wk.shop_hdr},         {"res4973", app_wk.res4973},
        {"tcut 30426", app_wk.tcut_res[0]},    {"tcut 30008", app_wk.tcut_res[1]},
        {"tcut 30011", app_wk.tcut_res[2]},    {"layout 30013", app_wk.lo_res},
        {"small font cuts", zen_sfont_cut},    {"popup", app_wk.popup},
        {"side list 0", app_wk.plydef_list[0]}, {"side list 1", app_wk.plydef_list[1]},
        {"plydef_tbl", app_wk.plydef_tbl},     {"prec96_tbl", app_wk.prec96_tbl},
        {"awake_tbl", app_wk.awake_tbl},       {"plyscratch", app_wk.plyscratch},
        {"waza_awake_tbl", app_wk.waza_awake_tbl}, {"kizuna_level", app_wk.kizuna_level},
        {"font 0", zen_font[0]},
    };
    for (const Ptr& p : ptrs) EXPECT_NE(p.p, nullptr) << p.name;
    for (int t = 1; t < TEAM_NUM; t++) EXPECT_NE(app_wk.team_def_tbl[t], nullptr) << "team " << t;
    EXPECT_EQ(app_wk.plydef_num, 412);
    EXPECT_EQ(app_wk.team_info_num, 120);
    EXPECT_GE(app_wk.waza_num, 156);
    EXPECT_EQ(get_be32(app_wk.game_param + 16), 4725u);
    // Position rows carry their group word: the defenders' 1001 (bonds of a back line), midfield 1002.
    EXPECT_EQ(get_be32(app_wk.pos_tbl + 28 * 2 + 16), 1001u);
    EXPECT_EQ(get_be32(app_wk.pos_tbl + 28 * 6 + 16), 1001u);
    EXPECT_EQ(get_be32(app_wk.pos_tbl + 28 * 11 + 16), 1002u);
    EXPECT_EQ(get_be32(app_wk.pos_tbl + 28 * 0 + 16), 1000u);
    EXPECT_EQ(get_be32(app_wk.waza_tbl + 155 * 100), 3u) << "boot's mark on move kind 155";
    EXPECT_EQ(std::string(NameTblGet(2652)), "savedata.bin");
    // The opening movies by name-table entry: 4:3 and 16:9 logo, then title.
    const char* const movies[4] = {"op_logo", "op_logo_w", "op_title", "op_title_w"};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(std::string(NameTblGet(2654 + k)), movies[k]);
        EXPECT_TRUE(std::filesystem::exists((std::string(GAME_BINARY_DIR) + "/disc/movie/") + NameTblGet(2654 + k) + ".mo"))
            << movies[k];
    }
    EXPECT_EQ(std::string(MESSGet(0, 301)), "Drimarfio Rovers");
    EXPECT_GE(zen_sfont_num, 113);
    EXPECT_EQ(tcut_help_icon_num, 60);
    // The sample shop's 48 entries, every one priced, in their order: the bouquet, then the
    // uniforms, the team uniforms following team 43's.
    ASSERT_EQ(app_wk.shop_num[1], 48);
    const SHOP_ENTRY* shop = reinterpret_cast<const SHOP_ENTRY*>(app_wk.shop_sec[1]);
    EXPECT_EQ(shop[0].price.get(), 30);
    EXPECT_EQ(shop[10].kind.get(), 0);
    EXPECT_EQ(shop[10].id.get(), 27);
    EXPECT_EQ(shop[11].kind.get(), 1);
    EXPECT_EQ(shop[12].id.get(), 43);
    EXPECT_EQ(shop[13].kind.get(), 1);
    EXPECT_EQ(shop[13].id.get(), 1);

    // What lies in the pool lies below the base mark, so a program change that fills the pool
    // leaves the tables as they were.
    for (const void* p : {(const void*)app_wk.game_param, (const void*)app_wk.name_tbl, (const void*)app_wk.team_info,
                          (const void*)app_wk.awake_tbl, (const void*)app_wk.plydef_list[1], (const void*)zen_sfont_cut})
        EXPECT_TRUE(below_base(p));
    for (int a = 0; a < FTYP_NUM; a++) EXPECT_TRUE(below_base(flab_tbl[a])) << "archive index " << a;
    const std::string name = NameTblGet(1);
    const FLAB_POS before = file_resolve(40016);
    gwork_sp_init();
    s32 rest = gwork_rest();
    ASSERT_GT(rest, 0);
    std::memset(gwork_alloc(u32(rest), 4), 0xFF, size_t(rest));
    EXPECT_EQ(std::string(NameTblGet(1)), name);
    EXPECT_EQ(get_be32(app_wk.game_param + 16), 4725u);
    EXPECT_EQ(file_resolve(40016).offset, before.offset);
    EXPECT_EQ(file_resolve(40016).size, before.size);
    gwork_sp_init();
    // The effect records name the disc's projects: each registers through the effect system's checks.
    // (record 5 is the club room's, 7 the caravan's)
    ASSERT_EQ(app_wk.effdt_num, 8);
    const EFFDT* effs = reinterpret_cast<const EFFDT*>(app_wk.effdt_tbl);
    for (int k : {1, 2, 3, 4, 5, 7}) {
        EFFRegist(k);
        EXPECT_NE(effs[k].flags & RESF_LOADED, 0u) << "effect " << k;
        EXPECT_GT(effs[k].size, 0u) << "effect " << k;
    }
    cleanup_data();
    gwork_sp_init();
}

// A small-font line and a "#B" icon through the renderer to the frame buffer: glyph pixels where
// the line is, none past its end.
// The sample voices: every player's voice set names a voice label for each of its types 0-37, and
// the supporters' lines of the sample managers and coaches name one too.
TEST_F(MasterBoot, VoiceSetsAndSupporterLinesNameVoiceLabels) {
    const u8* tbl = app_wk.snd_tbl[2];
    ASSERT_NE(tbl, nullptr);
    auto named = [&](int k) {
        if (k < 0 || u32(k) >= app_wk.snd_tbl_num[2]) return false;
        const u32 a = get_be32(tbl + 4 * k);
        return a != 0 && std::strncmp(klvPtr<const char>(a), "VCE_", 4) == 0;
    };
    int voiced = 0;
    for (int i = 1; i < app_wk.plydef_num; i++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(i);
        const s32 base = d->voice_no;
        if (base == 0) continue;
        voiced++;
        for (int type = 0; type <= 37; type++) EXPECT_TRUE(named(base + type)) << "player " << i << " type " << type;
    }
    EXPECT_GT(voiced, 300);
    for (int v : {4571, 4572, 4448, 4449, 4573, 4574, 4450, 4492, 4493, 4462, 4446, 5778, 5784, 5744, 5750, 5789, 5790,
                  5793, 7574, 7532})
        EXPECT_TRUE(named(v)) << "supporter line " << v;
    EXPECT_FALSE(named(4000)) << "an id between the lines names no voice";
}

TEST_F(MasterBoot, SmallFontTextDraws) {
    klvResetOT();
    PRIM_SPR bg{};
    bg.tex = -1;
    bg.layer = 40;
    bg.col = 0x80000000;
    bg.pos[1][0] = 640, bg.pos[1][1] = 480;
    klvSetSprt(&bg);
    const int adv = disp_str("Kick-off 1:0", 40, 40, 200, 0x80808080, ZEN_LAYER_DEFAULT);
    EXPECT_GT(adv, 60);
    disp_zen("#B0#B5", 40, 100, 100);
    klvSetSprtMend();
    int W = 0, H = 0;
    std::vector<u8> rgb = libtest::renderRGB(W, H);
    auto bright = [&](int x0, int y0, int x1, int y1) {
        const double ky = H / 480.0;
        int n = 0;
        for (int y = int(y0 * ky); y < int(y1 * ky); y++)
            for (int x = x0; x < x1; x++) n += rgb[(size_t(y) * W + x) * 3 + 1] > 96 ? 1 : 0;
        return n;
    };
    EXPECT_GT(bright(40, 40, 40 + adv, 40 + 28), 150) << "the line's glyphs";
    EXPECT_EQ(bright(44 + adv, 40, 44 + adv + 60, 40 + 28), 0) << "nothing past its end";
    EXPECT_GT(bright(40, 100, 40 + 2 * 26, 100 + 24), 60) << "the icons";
    const fs::path dir = fs::temp_directory_path() / ("master_boot_" + std::to_string(getpid()));
    fs::create_directories(dir);
    EXPECT_TRUE(hostWritePng((dir / "small_font.png").string(), rgb.data(), W, H));
    if (!getenv("MASTER_BOOT_KEEP")) fs::remove_all(dir);
}

PLAYER_DEF* side_list(int side) { return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[side]); }

int count_flag(int side, u32 flag) {
    int n = 0;
    for (int k = 0; k < SIDE_LIST_LEN; k++) n += (side_list(side)[k].flags & flag) == flag ? 1 : 0;
    return n;
}

// A sample team on either side: the members in their slots, face pages 82 + k (side 0) and
// 100 + k (side 1), two key players, every set-piece role, five bench players with the bench flag.
TEST_F(MasterBoot, SideListOfASampleTeam) {
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        const int team = 5 + side;
        PLYDEFLoad_Team(side, team, 0);
        const TEAM_MEMBER* mem = getTeamDef(team, 0)->member;
        ASSERT_NE(mem, nullptr);
        for (int k = 0; k < 16; k++) {
            const PLAYER_DEF& d = side_list(side)[k];
            EXPECT_EQ(d.ply_id, mem[k].ply_id) << k;
            EXPECT_EQ(d.entry_no, k);
            EXPECT_EQ(d.serial, (side ? 100 : 82) + k);
            EXPECT_EQ(d.team_id, team);
            EXPECT_EQ(d.number, mem[k].number);
            EXPECT_EQ(d.face_tex, mem[k].face_tex);
            EXPECT_EQ((d.flags & PLYDEF_RESERVE) != 0, k >= 11) << k;
            EXPECT_EQ(match_setting.team[side].player[k].ply_id, mem[k].ply_id);
        }
        EXPECT_EQ(side_list(side)[16].ply_id, 0);
        EXPECT_EQ(side_list(side)[0].position, 0) << "the keeper";
        EXPECT_EQ(count_flag(side, PLYDEF_KEYMAN), 2);
        for (u32 role = PLYDEF_KICKER_PK; role <= PLYDEF_KICKER_FK_FAR; role <<= 1) EXPECT_GE(count_flag(side, role), 1);
        const TEAM_DEF* def = getTeamDef(team, 0);
        EXPECT_EQ(match_setting.team[side].formation, def->formation);
        EXPECT_EQ(match_setting.team[side].coach_id, def->coach_id);
    }
}

// Every sample team's sixteen own every dribble technique (action ids 20-26) between them.
TEST_F(MasterBoot, EverySampleTeamOwnsEveryDribbleTechnique) {
    for (int team = 1; team <= 24; team++) {
        const TEAM_MEMBER* mem = getTeamDef(team, 0)->member;
        ASSERT_NE(mem, nullptr) << team;
        u32 bits = 0;
        for (int k = 0; k < 16; k++) {
            const PLAYER_DEF* d = GetPlayerDefMaster(mem[k].ply_id);
            ASSERT_NE(d, nullptr) << team << " " << k;
            ASSERT_GE(d->tech_bit, 20) << mem[k].ply_id;
            ASSERT_LE(d->tech_bit, 26) << mem[k].ply_id;
            bits |= 1u << s32(d->tech_bit);
        }
        EXPECT_EQ(bits, 0x7Fu << 20) << team;
    }
}

// Side lists built from the side's own player records (a team without a container): missing
// set-piece roles and key players, short sides, bench members the master table keeps off the bench.
TEST_F(MasterBoot, SideListRulesFromOwnRecords) {
    auto own = [](int n) {
        auto& sb = match_setting.team[0];
        sb.team_id = 30;
        for (int k = 0; k < 16; k++) sb.player[k] = MATCH_SETTING_PLAYER{};
        for (int k = 0; k < n; k++) {
            sb.player[k].ply_id = s16(17 + k);  // team 2's players
            sb.player[k].number = s16(k + 1);
            sb.player[k].position = k == 0 ? 0 : k < 11 ? 11 : 34;
            sb.player[k].param_row = k;
        }
    };
    struct Case {
        const char* what;
        int members;
        int offBench;  // member index whose master definition keeps him off the bench, or -1
        int seed;
    };
    const Case cases[] = {{"9 members", 9, -1, 7}, {"9 members, another seed", 9, -1, 1234},
                          {"full side", 16, -1, 7}, {"one bench member kept off", 16, 13, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own(c.members);
        PLAYER_DEF* off = c.offBench >= 0 ? GetPlayerDefMaster(17 + c.offBench) : nullptr;
        const s32 keep = off ? s32(off->entry_w20) : 0;
        if (off) off->entry_w20 = 0;
        klvRndInit(u32(c.seed));
        const int expectWho = c.members < 11 ? klvRndi(0, c.members - 1) : 10;
        klvRndInit(u32(c.seed));
        PLYDEFLoad_Team(0, 0, 0);
        if (off) off->entry_w20 = keep;
        const int listed = c.members - (off ? 1 : 0);
        for (int k = 0; k < SIDE_LIST_LEN; k++) EXPECT_EQ(side_list(0)[k].ply_id != 0, k < listed) << k;
        // Without marks the first two starters are the key players.
        EXPECT_EQ(count_flag(0, PLYDEF_KEYMAN), 2);
        EXPECT_TRUE(side_list(0)[0].flags & PLYDEF_KEYMAN);
        EXPECT_TRUE(side_list(0)[1].flags & PLYDEF_KEYMAN);
        // Nobody held a role: all five go to one member, a random one of a short side, else slot 10.
        EXPECT_EQ(count_flag(0, PLYDEF_KICKERS), 1);
        EXPECT_EQ(side_list(0)[expectWho].flags & PLYDEF_KICKERS, PLYDEF_KICKERS);
        // The bench: flagged, no gap, the kept-off member is not listed.
        for (int k = 11; k < listed; k++) {
            EXPECT_TRUE(side_list(0)[k].flags & PLYDEF_RESERVE) << k;
            EXPECT_EQ(side_list(0)[k].serial, 82 + k);
            if (off) {
                EXPECT_NE(side_list(0)[k].ply_id, 17 + c.offBench) << k;
            }
        }
    }
}

// A section the block does not have, or elements past its end, stop naming the container.
TEST_F(MasterBoot, BrokenSectionStopsNamingTheContainer) {
    u32 size = 0;
    const u32 top = app_wk.gwork_top;
    u8* blk = static_cast<u8*>(DCLoad(40023, -1, &size));
    EXPECT_DEATH(DCSectionChecked(blk, size, 40023, 3, 0), "data container broken : container=40023 no section 3");
    EXPECT_DEATH(DCSectionChecked(blk, size, 40023, 1, 20, 100), "data container broken : container=40023 section 1");
    EXPECT_EQ(DCSectionChecked(blk, size, 40023, 1, 20), DCSection(blk, 1));
    app_wk.gwork_top = top;
}

// The players' animation set must name every animation a dribble move ends a phase on: the sample
// set does; one lacking a name stops, naming the number.
TEST_F(MasterBoot, PlayersAnimationSetLackingADribbleAnimationStops) {
    ANMSrcCheckPlayers();
    u8* entries = klvPtr<u8>(get_be32(app_wk.anm_src + 12 + 8));
    EXPECT_DEATH(
        {
            std::memset(entries + 36 * 151, 0, 4);
            ANMSrcCheckPlayers();
        },
        "animation source lacks animation 151 : container 40077");
}

// The model builder's tables in section 10 of the registries container, written out by hand:
// the index (address, count) x 5 at 0, texture names at 40, a 12-byte character entry at 48, a
// node-position pair at 60, the table addresses at 68, a cloth pair at 72, a node-position table
// (a bone, "null", the end row) at 80, a cloth definition (a chain, the end row) at 140, strings
// from 172. Pointer words hold offsets within the section until the container is relocated.
struct HandTables {
    std::vector<u8> blk;
    u32 size = 0;
    HandTables() {
        const u32 w[43] = {
            40, 2, 48, 1, 60, 1, 68, 1, 72, 1,  // index
            172, 173,                           // texture names "", "num00"
            7, 0, 9,                            // character 7: a word 0, value 9
            5, 0,                               // character 5: node-position table 0
            80,                                 // table 0
            5, 140,                             // character 5: its cloth definition
            179, 100, 1, 2, 30,                 // "hair_0": mass 100 %, kind 1, group 2, neck 30 %
            186, 0, 0, 0, 0,                    // "null" ends the string
            0, 0, 0, 0, 0,                      // the end of the table
            191, 70, 5, 100,                    // "mant_0": 70 cm, 5 vertices, mass 100
            0, 0, 0, 0};                        // the end of the definition
        std::vector<DcSection> s(11);
        for (u32 i = 0; i < 43; i++) {
            s[10].data.insert(s[10].data.end(), {u8(w[i] >> 24), u8(w[i] >> 16), u8(w[i] >> 8), u8(w[i])});
        }
        const char text[] = "\0num00\0hair_0\0null\0mant_0\0";
        s[10].data.insert(s[10].data.end(), text, text + sizeof text - 1);
        s[10].data.resize(200, 0);
        s[10].count = 1;
        for (u32 at : {0u, 8u, 16u, 24u, 32u, 40u, 44u, 68u, 76u, 80u, 100u, 140u})
            s[10].pointers.push_back({at, 10, get_be32(&s[10].data[at])});
        std::string err;
        std::vector<u8> dc = dcBuild(s, &err);
        EXPECT_FALSE(dc.empty()) << err;
        size = u32(dc.size());
        u8* p = static_cast<u8*>(klvMemGet(size, 32, 1));
        std::memcpy(p, dc.data(), size);
        DCReloc(p, size);
        blk.assign(p, p + size);  // a pristine copy; the tests work on p
        mem = p;
    }
    u8* mem = nullptr;
    u8* sec() const { return DCSection(mem, 10); }
    void reset() const { std::memcpy(mem, blk.data(), size); }
};

TEST(MdlTables, SectionTenIsReadAndItsStringsAndClothRowsAreDecoded) {
    libtest::start2D();
    HandTables h;
    MDLTablesSet(h.mem, h.size);
    ASSERT_EQ(app_wk.texname_num, 2);
    EXPECT_STREQ(klvPtr<const char>(app_wk.texname_tbl[0].get()), "");
    EXPECT_STREQ(klvPtr<const char>(app_wk.texname_tbl[1].get()), "num00");
    ASSERT_EQ(app_wk.chr_num, 1);
    EXPECT_EQ(get_be32(app_wk.chr_tbl), 7u);
    EXPECT_EQ(get_be32(app_wk.chr_tbl + 8), 9u);
    ASSERT_EQ(app_wk.nodepos_pair_num, 1);
    EXPECT_EQ(app_wk.nodepos_pair[0].get(), 5);
    ASSERT_EQ(app_wk.nodepos_tbl_num, 1);
    EXPECT_EQ(klvPtr<const u8>(app_wk.nodepos_tbl[0].get()), h.sec() + 80);
    const PD_STRING_ROW* r = app_wk.nodepos_rows[0];
    EXPECT_STREQ(r[0].bone, "hair_0");
    EXPECT_EQ(r[0].mass, 100);
    EXPECT_EQ(r[0].kind, 1);
    EXPECT_EQ(r[0].group, 2);
    EXPECT_EQ(r[0].neck, 30);
    EXPECT_STREQ(r[1].bone, "null");
    EXPECT_EQ(r[2].bone, nullptr);
    ASSERT_EQ(app_wk.cloth_pair_num, 1);
    EXPECT_EQ(app_wk.cloth_pair[0].get(), 5u);
    const PD_CLOTH_ROW* c = app_wk.cloth_rows[0];
    EXPECT_STREQ(c[0].node, "mant_0");
    EXPECT_EQ(c[0].length, 70);
    EXPECT_EQ(c[0].count, 5);
    EXPECT_EQ(c[0].mass, 100);
    EXPECT_EQ(c[1].node, nullptr);

    // Whatever would lead outside the block stops, naming the table.
    struct Bad {
        u32 at, value;
        bool addr;  // value is an offset within the section
        const char* what;
    };
    const Bad bad[] = {
        {4, 0x10001, false, "texture names 65537"},         // a count beyond any table
        {44, 4000, true, "texture name 1"},                   // a name outside the block
        {64, 1, false, "node position pair 0"},               // a table that does not exist
        {68, 196, true, "node position table 0"},             // rows that run off the block
        {140, 0x7FFFFFF0, false, "cloth definition 0"},       // a row name outside the block
        {0, 42, true, "texture names"},                       // a table not on a word
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        h.reset();
        put_be32(h.sec() + b.at, b.addr ? klvAddr(h.sec()) + b.value : b.value);
        EXPECT_DEATH(MDLTablesSet(h.mem, h.size), std::string("data container broken : container=40075 ") + b.what);
    }
    h.reset();
    app_wk.texname_tbl = nullptr, app_wk.texname_num = 0, app_wk.chr_tbl = nullptr, app_wk.chr_num = 0;
    app_wk.nodepos_pair = nullptr, app_wk.nodepos_pair_num = 0, app_wk.nodepos_tbl = nullptr, app_wk.nodepos_tbl_num = 0;
    app_wk.nodepos_rows = nullptr, app_wk.cloth_pair = nullptr, app_wk.cloth_pair_num = 0, app_wk.cloth_rows = nullptr;
}

}  // namespace
