// Resource registries, texture pages, sprite data and the background model loader, on a disc of
// the test's own made by the tools.
#include "app/file.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "library/klv_disc.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_file.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/container.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"
#include "ui/SprAnim.h"

namespace {

std::vector<u8> packed(const std::vector<u8>& v) { return klvPack(v.data(), v.size()); }

// Each byte is seed + 13 * i cut to eight bits, so blob(3000, 1) starts 1, 14, 27. Files made with
// different seeds differ from their first byte, which lets a comparison of the contents tell which
// file was loaded.
std::vector<u8> blob(size_t n, u8 seed) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; i++) v[i] = u8(seed + i * 13);
    return v;
}

// A square picture in a single colour. An error from the converter is not reported here, so a
// failure would show only later, when the page is loaded.
std::vector<u8> picture(u32 colour, int size = 8) {
    texfmt::Image img;
    img.w = img.h = size;
    img.argb.assign(size_t(size) * size, colour);
    std::string err;
    return texfmt::makeKvtx(img, texfmt::Kvtx::FS, &err);
}

// RGBA8 takes four bytes a texel, so size 16 gives 1024 bytes of texels and size 32 gives 4096.
// The goal net tests tell the two files apart by these sizes.
std::vector<u8> tpl_picture(int size) {
    texfmt::Image img;
    img.w = img.h = size;
    img.argb.assign(size_t(size) * size, 0xFF808080u);
    std::string err;
    return texfmt::makeTpl(img, texfmt::RGBA8, texfmt::TplParams{}, &err);
}

// Labels of the test disc.
constexpr int kModelA = 1, kModelB = 2;          // GRP.BIN model files
constexpr int kTex = 30001;                      // UI.BIN pictures 30001..30020
// UI.BIN starts at 30001, so this label is index 29. SetUp fills the places after the twenty
// pictures with empty files to make the sprite file land there.
constexpr int kSprite = 30030;                   // a sprite-animation file
constexpr int kAnm = 40001;                      // DAT.BIN animation files 40001..40002
constexpr int kSan = 40003;                      // a sound-animation pack
constexpr int kNod = 40004;                      // a node-move file

// A little-endian sound pack of 44 bytes: seven index words (28 bytes) and 16 bytes of data.
// MDLRegist and the background loader both turn its entries into a table of addresses.
std::vector<u8> sound_pack() {
    // Index layout: count 2, offset unit 4, size unit 1, shift 16, mask 0xFFFF, two entries.
    std::vector<u8> p(20 + 8 + 16, 0);
    // An entry is split by the shift and the mask: (7 << 16) | 4 gives offset 7 and size 4. With
    // the offset unit 4 the first entry lies at byte 28, right after the index, and the second at
    // 8 * 4 = 32.
    const u32 w[7] = {2, 4, 1, 16, 0xFFFF, (7u << 16) | 4, (8u << 16) | 4};
    for (int i = 0; i < 7; i++) put_le32(&p[4 * i], w[i]);
    return p;
}

// Gives each test a fresh disc, work pool and set of registry tables. The app_wk pointers lead
// straight into this fixture's vectors, so a vector must not be resized without setting its
// pointer again, and TearDown has to clear the pointers before the vectors die. Tables() may be
// called again inside a test to return the registries to their empty state, but only once the
// loaded data has been released.
class ResTest : public testing::Test {
protected:
    // This runs once for ResTest and again for the MdlSyncTest suite that inherits it. The static
    // flag keeps the 2D start-up to one call per process.
    static void SetUpTestSuite() {
        // In this style a death test's child process starts the test again from the beginning, so
        // SetUp builds another disc for it instead of using a copy of the running threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        static bool started = false;
        if (!started) libtest::start2D(TPAGE_NUM, 0x100000);
        started = true;
    }
    // The order matters: the archives and cache files must be on the disc before the root is set,
    // and the pool and its cursors must exist before file_init, which keeps the file indexes in
    // the pool.
    void SetUp() override {
        dir = testdir::make("appres");
        ASSERT_FALSE(dir.empty());
        std::string err;
        // The vector reaches up to label 4811 so that both goal net textures get their real
        // labels. Entries that are not filled in stay empty files.
        std::vector<std::vector<u8>> grp(4811);
        grp[kModelA - 1] = packed(blob(3000, 1));
        grp[kModelB - 1] = packed(blob(2000, 2));
        grp[4810 - 1] = packed(tpl_picture(16));
        grp[4811 - 1] = packed(tpl_picture(32));
        std::vector<std::vector<u8>> ui;
        // The colours step by 0x0A, 0x0B and 0x0C in the three channels. At i = 19 they are 190,
        // 209 and 228, so no channel carries into the next and the twenty pictures all differ.
        for (int i = 0; i < 20; i++) ui.push_back(packed(picture(0xFF000000u | u32(i * 0x0A0B0C))));
        while (ui.size() < size_t(kSprite - 30001)) ui.push_back({});
        ui.push_back(packed(blob(96, 3)));
        // Two big-endian records of 36 bytes. Their second words, 1 and 2, match the second words
        // of the animation source entries built in Tables(); the words at 20 and 24 are the values
        // the tests look for after loading.
        std::vector<u8> nod(2 * 36, 0);
        put_be32(&nod[4], 1), put_be32(&nod[20], 5), put_be32(&nod[24], 6);
        put_be32(&nod[36 + 4], 2), put_be32(&nod[36 + 20], 7);
        std::vector<std::vector<u8>> dat = {packed(blob(500, 4)), packed(blob(700, 5)), packed(sound_pack()),
                                            packed(nod)};
        std::vector<u8> arc;
        for (auto& [name, files] : {std::pair<const char*, std::vector<std::vector<u8>>*>{"GRP.BIN", &grp},
                                    {"UI.BIN", &ui}, {"DAT.BIN", &dat}}) {
            ASSERT_TRUE(arcBuild(*files, arc, &err)) << err;
            ASSERT_TRUE(toolWriteFile(dir + "/" + name, arc));
        }
        ASSERT_TRUE(arcBuild({}, arc, &err));
        for (const char* n : {"SCN.BIN", "SCN_SH.BIN"}) ASSERT_TRUE(toolWriteFile(dir + "/" + n, arc));
        // A load cache knowing the disc's block ids, each an empty block (an opened id stays the last).
        std::vector<u8> table(size_t(klvMcbCalTblSz(KLV_DISC_MCB_ENTRIES)), 0), block(12, 0);
        put_le32(block.data(), KLV_MCB_END);
        int i = 0;
        // The increment sits in the second call, so both writes of one pass go to the same entry
        // before i moves on.
        for (u32 id : klv_disc_mcb_ids) put_le32(&table[12 * i], id), put_le32(&table[12 * i++ + 8], 12);
        // The archive stamps are stored backwards from the end of the entry area: stamp 0 takes
        // the last word, stamp 1 the word before it, and so on.
        for (int k = 0; k < KLV_DISC_ARC_COUNT; k++)
            put_le32(&table[12 * KLV_DISC_MCB_ENTRIES - 4 - 4 * k], klv_disc_arc_stamp[k]);
        ASSERT_TRUE(toolWriteFile(dir + "/mcb0.bln", table) && toolWriteFile(dir + "/mcb1.bln", block));
        DVDHostSetRoot(dir);
        DVDHostSetLatency(0);
        klvwk.mode = 0;
        klvwk.flag = 0;
        readf = 0;
        // The block is 64 bytes larger than the pool that gwork_end allows, so the pool's limit
        // lies inside the allocation.
        pool = (u8*)klvMemGet(kPool + 64, 64, 1);
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        app_wk.flag = 0;
        gworkMemoryMode = 0;
        mcb = (u8*)klvMemGet(0x10000, 32, 1);
        klvsys.mcb_buf = mcb;
        klvsys.mcb_buf_size = 0x10000;
        file_init();
        // The reset point moves up past what file_init claimed. Left at the base, it would lie
        // below the file indexes.
        app_wk.gwork_reset = app_wk.gwork_top;
        cur_maph = 2, cur_mapl = 0;
        Tables();
    }
    // Texture pages go first because their texels may lie in the pool, as the goal net's do. The
    // table pointers are cleared as well, since they lead into vectors that are destroyed with the
    // fixture.
    void TearDown() override {
        for (int p = 0; p < TPAGE_NUM; p++) klvTexRelease(p);
        for (u8** p : {&app_wk.mdl_tbl, &app_wk.texdt_tbl, &app_wk.anmdt_tbl, &app_wk.node_move_tbl, &app_wk.plydef_tbl,
                       &app_wk.plydef_list[0], &app_wk.plydef_list[1], &app_wk.texlist_tbl, &app_wk.anm_src})
            *p = nullptr;
        app_wk.mdl_num = app_wk.texdt_num = app_wk.anmdt_num = app_wk.node_move_num = app_wk.plydef_num = 0;
        app_wk.team_info = nullptr;
        std::memset(app_wk.ssa, 0, sizeof app_wk.ssa);
        std::memset(&match_setting, 0, sizeof match_setting);
        klvMemFree(pool);
        klvMemFree(mcb);
        std::system(("rm -rf " + dir).c_str());
    }
    // Registry tables: models 1..9, texture sets 1..5, animation sets 1..2, the texture-list table,
    // the animation-source table (two sets of two entries) and 40 player definitions.
    void Tables() {
        // Entry 0 is left out of the tests' numbering, so ten models mean ids 1 to 9 and id 10 is
        // the first one out of range. The node-move table is used from entry 0.
        mdl.assign(10, PCHRDT{});
        tex.assign(6, TEXDT{});
        anm.assign(3, ANMDT{});
        nod.assign(2, NODEMOVE{});
        nod_size.assign(2, 0);
        app_wk.mdl_tbl = reinterpret_cast<u8*>(mdl.data()), app_wk.mdl_num = 10;
        app_wk.texdt_tbl = reinterpret_cast<u8*>(tex.data()), app_wk.texdt_num = 6;
        app_wk.anmdt_tbl = reinterpret_cast<u8*>(anm.data()), app_wk.anmdt_num = 3;
        app_wk.node_move_tbl = reinterpret_cast<u8*>(nod.data()), app_wk.node_move_num = 2;
        app_wk.node_move_size = nod_size.data();
        // Animation source: 3 sections, set 1 with 2 entries whose second words are 1 and 2.
        std::vector<DcSection> src(3);
        // 72 bytes are two entries of 36. The words at 4 and 40 hold 1 and 2, the same numbers as
        // in the node-move file's records, which is how the values of that file find their entry.
        src[1].data.assign(72, 0);
        src[1].count = 2;
        put_be32(&src[1].data[4], 1);
        put_be32(&src[1].data[36 + 4], 2);
        std::string err;
        anm_src = dcBuild(src, &err);
        // Relocation turns the offsets into addresses within this very buffer, so anm_src must not
        // be copied or moved afterwards.
        DCReloc(anm_src.data(), u32(anm_src.size()));
        app_wk.anm_src = anm_src.data(), app_wk.anm_src_size = u32(anm_src.size());
        // Texture lists: 0 empty, 1 {sprite, 30005, 30006}, 338 and 339 broadcast lists.
        lists.assign(340, {});
        lists[1] = {kSprite, kTex + 4, kTex + 5};
        lists[338] = {kTex, kTex + 1};
        for (int i = 0; i < 12; i++) lists[339].push_back(kTex + i);
        SetLists();
        plydef.assign(40, PLAYER_DEF{});
        // A player's id equals the index in plydef, which Player() relies on when it sets the team
        // there as well.
        for (int i = 0; i < 40; i++) plydef[size_t(i)].ply_id = i;
        // Fresh side lists drop the players of an earlier case when a test calls Tables() again.
        side[0].assign(SIDE_LIST_LEN, PLAYER_DEF{});
        side[1].assign(SIDE_LIST_LEN, PLAYER_DEF{});
        app_wk.plydef_tbl = reinterpret_cast<u8*>(plydef.data()), app_wk.plydef_num = 40;
        for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = reinterpret_cast<u8*>(side[s].data());
        team_info.assign(100 * 30, 0);
        // The word at offset 4 of each 100-byte record is a picture label. Team 9 gets 30001 + 10
        // + 1 = 30012, and t % 8 keeps the labels within the twenty pictures on the disc.
        for (int t = 0; t < 30; t++) put_be32(&team_info[100 * t + 4], u32(kTex + 10 + t % 8));
        app_wk.team_info = team_info.data(), app_wk.team_info_num = 30;
    }
    // Builds one section that starts with a word per list, followed by the lists themselves, each
    // closed by a zero word. With 340 lists the words take 1360 bytes: empty list 0 is just a zero
    // at 1360, list 1 starts at 1364, and its three labels and end mark put list 2 at 1380. Call
    // it again after changing `lists`.
    void SetLists() {
        DcSection s;
        s.count = u32(lists.size());
        s.data.assign(4 * lists.size(), 0);
        for (size_t i = 0; i < lists.size(); i++) {
            // The target is the section's size before this list is added, which is the list's
            // start. Taking it after the labels were added would point past them.
            s.pointers.push_back({u32(4 * i), 0, u32(s.data.size())});
            for (s32 l : lists[i]) s.data.insert(s.data.end(), {u8(l >> 24), u8(l >> 16), u8(l >> 8), u8(l)});
            s.data.insert(s.data.end(), 4, 0);
        }
        std::string err;
        texlist = dcBuild({s}, &err);
        ASSERT_FALSE(texlist.empty()) << err;
        DCReloc(texlist.data(), u32(texlist.size()));
        TEXListSet(texlist.data(), u32(texlist.size()));
    }
    // A side-list player of `team` with face (body) model, option model and face picture.
    PLAYER_DEF& Player(int s, int slot, int id, int face, int opt, int team = 1) {
        PLAYER_DEF& p = side[s][size_t(slot)];
        p.ply_id = id;
        p.face_mdl[0] = face;
        p.body_mdl = opt;
        p.team_id = team;
        p.serial = (s == 0 ? TPAGE_FACE0 : TPAGE_FACE1) + slot;
        p.face_tex = kTex + slot;
        plydef[size_t(id)].team_id = team;
        return p;
    }
    // The count runs on through the whole process, so tests compare it with a value taken just
    // before the step they measure.
    static u64 reads() { return DVDHostReadCount(); }

    static constexpr u32 kPool = 0x300000;
    std::string dir;
    u8* pool = nullptr;
    u8* mcb = nullptr;
    std::vector<PCHRDT> mdl;
    std::vector<TEXDT> tex;
    std::vector<ANMDT> anm;
    std::vector<NODEMOVE> nod;
    std::vector<u32> nod_size;
    std::vector<u8> anm_src, texlist, team_info;
    std::vector<std::vector<s32>> lists;
    std::vector<PLAYER_DEF> plydef, side[2];
};

// ---- Registries ----

TEST_F(ResTest, ModelsSharingALabelReadItOnceAndReleaseAtTheProgramChange) {
    // Models 1 and 2 name one file, which makes the first to load the lender and the second the
    // borrower. Model 3 has its own file and asks for the work pool.
    mdl[1].label = kModelA;
    mdl[2].label = kModelA;
    mdl[3].label = kModelB;
    mdl[3].flags = MDLF_GWORK;
    u64 r0 = reads();
    // The result is the number of bytes this call loaded. A borrower or a model that is already
    // loaded adds none, so it returns 0.
    EXPECT_EQ(MDLRegist(1), 3000);
    EXPECT_EQ(reads() - r0, 1u);
    EXPECT_EQ(MDLRegist(2), 0);
    EXPECT_EQ(MDLRegist(1), 0) << "a loaded model reads nothing";
    EXPECT_EQ(reads() - r0, 1u);
    struct Row {
        int id;
        u32 has, lacks;
    } rows[] = {
        {1, MDLF_LOADED | MDLF_OWN | MDLF_LEND, MDLF_BORROW},
        {2, MDLF_LOADED | MDLF_BORROW, MDLF_OWN | MDLF_LEND},
    };
    // The flags are compared with the whole mask, so every bit of `has` must be set and every bit
    // of `lacks` clear.
    for (const Row& r : rows) {
        EXPECT_EQ(mdl[size_t(r.id)].flags & r.has, r.has) << r.id;
        EXPECT_EQ(mdl[size_t(r.id)].flags & r.lacks, 0u) << r.id;
    }
    EXPECT_EQ(mdl[2].data, mdl[1].data);
    EXPECT_EQ(std::memcmp(klvPtr<u8>(mdl[1].data), blob(3000, 1).data(), 3000), 0);
    EXPECT_EQ(MDLIsLoaded(kModelA), &mdl[1]);
    // A work-pool model is claimed where it was unpacked and owns nothing.
    EXPECT_EQ(MDLRegist(3), 2000);
    EXPECT_GE(mdl[3].data, app_wk.gwork_base);
    EXPECT_EQ(mdl[3].flags & MDLF_OWN, 0u);

    // Model 2 still points at this data, so freeing it here would leave the borrower with a dead
    // address. The lender lets go only in cleanup_data, even after the borrower has been released.
    MDLRelease(1);
    EXPECT_TRUE(MDLIsRegist(1)) << "a lender keeps its data";
    EXPECT_NE(mdl[1].data, 0u);
    MDLRelease(2);
    EXPECT_FALSE(MDLIsRegist(2));
    cleanup_data();
    for (int id : {1, 2, 3}) {
        EXPECT_FALSE(MDLIsRegist(id)) << id;
        EXPECT_EQ(mdl[size_t(id)].data, 0u) << id;
        EXPECT_EQ(mdl[size_t(id)].flags & (MDLF_LEND | MDLF_BORROW | MDLF_OWN), 0u) << id;
    }
}

TEST_F(ResTest, NoSharingLoadsPrivateCopies) {
    mdl[1].label = kModelA;
    mdl[2].label = kModelA;
    // This flag turns sharing off: the second model reads the same file again into memory of its
    // own, and the first is not marked as a lender.
    app_wk.flag |= 0x10000000;
    u64 r0 = reads();
    MDLRegist(1);
    MDLRegist(2);
    EXPECT_EQ(reads() - r0, 2u);
    EXPECT_NE(mdl[1].data, mdl[2].data);
    EXPECT_EQ(mdl[1].flags & MDLF_LEND, 0u);
}

TEST_F(ResTest, TextureSetsShareLendAndKeepLentSlots) {
    // Sharing works per slot, not per set: set 2 borrows its slot 0 from set 1 but reads slot 1
    // itself, which makes two reads for three labels.
    tex[1].label[0] = kTex;
    tex[2].label[0] = kTex;
    tex[2].label[1] = kTex + 1;
    tex[3].label[1] = kTex + 2;  // first slot unused
    u64 r0 = reads();
    const int one = TEXRegist(1, 8);
    EXPECT_GT(one, 0);
    TEXRegist(2, 8);
    EXPECT_EQ(reads() - r0, 2u) << "the shared label is read once";
    EXPECT_NE(tex[2].flags & (TEXF_SLOT_BORROW << 0), 0u);
    EXPECT_NE(tex[1].flags & (TEXF_SLOT_LEND << 0), 0u);
    EXPECT_EQ(tex[2].data[0], tex[1].data[0]);
    EXPECT_EQ(TEXRegist(1, 8), one) << "registered again: its size, no read";
    EXPECT_EQ(reads() - r0, 2u);
    TEXRegist(3, 8);
    // A slot with label 0 is skipped and keeps data 0, while the slots after it are still loaded.
    EXPECT_EQ(tex[3].data[0], 0u);
    EXPECT_NE(tex[3].data[1], 0u);

    const u32 lent = tex[1].data[0];
    // The set stays marked as loaded because its one slot is lent out. Set 2 has only borrowed and
    // private slots, so its release clears it entirely; cleanup_data then ends the loan and
    // empties set 1.
    TEXRelease(&tex[1]);
    EXPECT_EQ(tex[1].data[0], lent) << "a lent slot survives its set's release";
    EXPECT_NE(tex[1].flags & RESF_LOADED, 0u);
    TEXRelease(&tex[2]);
    EXPECT_EQ(tex[2].data[0], 0u);
    EXPECT_EQ(tex[2].flags & RESF_LOADED, 0u);
    cleanup_data();
    EXPECT_EQ(tex[1].data[0], 0u);
    EXPECT_EQ(tex[1].flags & (RESF_LOADED | (TEXF_SLOT_LEND << 0)), 0u);
}

TEST_F(ResTest, ResidentSetsSurviveTheProgramChange) {
    tex[1].label[0] = kTex;
    TEXRegist(1, 19);
    // The bit is added after loading, so it is cleanup_data that must respect it, not the
    // registration.
    tex[1].flags = tex[1].flags | RESF_RESIDENT;
    const u32 data = tex[1].data[0];
    cleanup_data();
    EXPECT_EQ(tex[1].data[0], data);
    EXPECT_NE(tex[1].flags & RESF_LOADED, 0u);
}

TEST_F(ResTest, ModelRegistersItsSetsAndBareModelsOnlyTheirFile) {
    // Model 1 pulls in its texture set, animation set and node-move file. Model 2 names sets too,
    // but MDLF_BARE limits it to its own file.
    mdl[1].label = kModelA;
    mdl[1].texset = 1;
    mdl[1].anm = 1;
    mdl[2].label = kModelB;
    mdl[2].texset = 2;
    mdl[2].anm = 2;
    mdl[2].flags = MDLF_BARE;
    tex[1].label[0] = kTex;
    tex[2].label[0] = kTex + 1;
    anm[1].label[0] = kAnm;
    anm[1].label[2] = kAnm + 1;
    anm[1].san_label = kSan;
    anm[1].nod_label = kNod;
    // The node-move entry is found by its model number, and its file is the one the animation set
    // names as nod_label.
    nod[0].model = 1;
    nod[0].label = kNod;
    cur_maph = 3;
    int bytes = MDLRegist(1);
    EXPECT_NE(mdl[1].flags & MDLF_NODMV, 0u);
    EXPECT_NE(nod[0].data, 0u);
    EXPECT_EQ(nod_size[0], 72u);
    EXPECT_NE(tex[1].flags & RESF_LOADED, 0u);
    EXPECT_NE(anm[1].flags & RESF_LOADED, 0u);
    // Label 1 of the set was left at 0, so data 1 stays empty while data 2 behind it holds the
    // 700-byte file.
    EXPECT_EQ(anm[1].data[1], 0u);
    EXPECT_EQ(std::memcmp(klvPtr<u8>(anm[1].data[2]), blob(700, 5).data(), 700), 0);
    // The returned size adds up everything the model brought in: its own 3000 bytes, the 72-byte
    // node-move file and both sets.
    EXPECT_EQ(bytes, 3000 + 72 + int(tex[1].size) + int(anm[1].size));
    // Sound table: entries 1 and 2 of the pack, at (7 and 8) x the offset unit 4.
    const u8* tbl = klvPtr<u8>(anm[1].san_tbl);
    // Two 4-byte addresses come first in the block, one per sound entry, and the pack follows them
    // directly.
    const u8* pack = tbl + 8;
    EXPECT_EQ(get_be32(tbl), klvAddr(pack + 28));
    EXPECT_EQ(get_be32(tbl + 4), klvAddr(pack + 32));
    // Node-move values: word 5 doubled, words 6..8 copied.
    const u8* e = klvPtr<u8>(anm[1].entry);
    EXPECT_EQ(anm[1].entry_num, 2);
    // The file holds 5 and 7 in this word for the two entries, so 10 and 14 show one doubling
    // each. The 6 in the next word is copied as it stands.
    EXPECT_EQ(get_be32(e + 20), 10u);
    EXPECT_EQ(get_be32(e + 24), 6u);
    EXPECT_EQ(get_be32(e + 36 + 20), 14u);

    u64 r0 = reads();
    EXPECT_EQ(MDLRegist(2), 2000);
    EXPECT_EQ(reads() - r0, 1u);
    EXPECT_EQ(tex[2].flags & RESF_LOADED, 0u);
    EXPECT_EQ(anm[2].flags & RESF_LOADED, 0u);
}

TEST_F(ResTest, BrokenIndexesStop) {
    // This is the low byte of the container's big-endian section count. Lowering it from 3 to 2
    // leaves sections 0 and 1, so set 2 is the first one out of range.
    anm_src[3] = 2;  // two sections only
    EXPECT_DEATH(ANMRegist(2), "INDEX OVER anim.src");
    EXPECT_DEATH(MDLRegist(10), "model index error : 10 \\(container 40075\\)");
    EXPECT_DEATH(TEXRegist(6, 8), "texture set index error : 6 \\(container 40075\\)");
    EXPECT_DEATH(TEXListGet(340), "texture list 340 out of range : container 40105");
    // Model 1 itself is in range; the load has to stop at the texture set it names.
    mdl[1].texset = 77;
    mdl[1].label = kModelA;
    EXPECT_DEATH(MDLRegist(1), "texture set index error : 77");
}

// The animation-source table's name and node words become C strings: a word outside the block, one
// whose string runs to the block's end, or one the relocation list left as an offset is refused.
TEST_F(ResTest, AnimationSourceStringWordsMustEndInsideTheContainer) {
    // Set 1: two entries, the first naming "run" on node "hip", the second unnamed; the strings
    // follow the entries, as the tool writes them.
    std::vector<DcSection> src(2);
    // Two entries fill bytes 0 to 71, so "run" starts at 72 and "hip" at 76. The pointers make
    // word 0 of the first entry lead to the name and its word at 8 to the node.
    src[1].data.assign(72, 0);
    src[1].data.insert(src[1].data.end(), {'r', 'u', 'n', 0, 'h', 'i', 'p', 0});
    src[1].count = 2;
    src[1].pointers = {{0, 1, 72}, {8, 1, 76}};
    std::string err;
    const std::vector<u8> good = dcBuild(src, &err);
    ASSERT_FALSE(good.empty()) << err;
    struct Case {
        const char* what;
        int entry;
        u32 word;
        int how;  // 0 the word as an offset, 1 the block's end, 2 its last byte made non-zero
    } cases[] = {
        {"name left as an offset", 0, 0, 0},
        {"node left as an offset", 0, 8, 0},
        {"name at the block's end", 1, 0, 1},
        {"node string without its zero", 0, 8, 2},
    };
    std::vector<u8> blk = good;
    DCReloc(blk.data(), u32(blk.size()));
    ANMSrcSet(blk.data(), u32(blk.size()));
    // The section table starts at byte 12 with eight bytes per section, so the word at 20 is the
    // address of section 1. The word at 8 in its first entry then leads to the node's name.
    EXPECT_STREQ(klvPtr<const char>(get_be32(klvPtr<u8>(get_be32(blk.data() + 20)) + 8)), "hip");
    EXPECT_EQ(app_wk.anm_src, blk.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blk = good;
        // The entry is located before DCReloc runs, while the word at 20 is still an offset.
        // Afterwards it is an address, and adding it to the block's start would give a wrong
        // place.
        u8* e = blk.data() + get_be32(blk.data() + 20) + 36 * c.entry;
        const u32 at = get_be32(e + c.word);
        DCReloc(blk.data(), u32(blk.size()));
        const u32 base = klvAddr(blk.data());
        // Puts the offset back over the relocated address, as if the relocation list had left this
        // word out.
        if (c.how == 0) put_be32(e + c.word, at == 0 ? 4 : at);
        // One past the last byte: the first address that no longer belongs to the block.
        if (c.how == 1) put_be32(e + c.word, base + u32(blk.size()));
        // This has to follow DCReloc, so that changing the block's last byte cannot affect the
        // relocation. The string then starts inside the block but finds no zero before its end.
        if (c.how == 2) {
            // The node string moved to the block's last byte, which holds no zero.
            blk.back() = 'x';
            put_be32(e + c.word, base + u32(blk.size()) - 1);
        }
        std::string msg = "animation source broken : container 40077 set=1 entry=" + std::to_string(c.entry);
        EXPECT_DEATH(ANMSrcSet(blk.data(), u32(blk.size())), msg);
    }
}

TEST_F(ResTest, BrokenTextureListTablesAreRefused) {
    // A container by hand: S = 1, R = 36; section 0 at 20 (two list addresses), lists at 28 and 32.
    std::vector<u8> t = {0, 0, 0, 1, 0, 0, 0, 36, 0, 0, 0, 0,
                         0, 0, 0, 20, 0, 0, 0, 2,
                         0, 0, 0, 28, 0, 0, 0, 32,
                         0, 0, 0x75, 0x31, 0, 0, 0, 0,
                         0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 24};
    // The good table is loaded first, so that the refusals below are known to come from the one
    // changed word. Bytes 0x75 0x31 are label 30001, and list 1 is nothing but its end mark.
    std::vector<u8> ok = t;
    DCReloc(ok.data(), u32(ok.size()));
    TEXListSet(ok.data(), u32(ok.size()));
    EXPECT_EQ(app_wk.texlist_num, 2);
    EXPECT_EQ(TEXListGet(0)[0], 30001);
    EXPECT_EQ(TEXListGet(1)[0], 0);
    struct Case {
        size_t at;
        u32 value;
        const char* msg;
    } cases[] = {
        {16, 8, "texture list broken : container 40105\n"},          // more lists than the block holds
        {24, 48, "texture list broken : container 40105 list=1"},    // a list at the block's end
        {24, 44, "texture list broken : container 40105 list=1"},    // no end mark inside the block
    };
    // The word is changed before DCReloc, so a list offset still becomes an address. The block is
    // 48 bytes long: 8 lists from byte 20 would need 52, offset 48 is just past the end, and at 44
    // the only word left is the relocation 24, which is not a zero.
    for (const Case& c : cases) {
        std::vector<u8> b = t;
        put_be32(&b[c.at], c.value);
        DCReloc(b.data(), u32(b.size()));
        EXPECT_DEATH(TEXListSet(b.data(), u32(b.size())), c.msg) << c.at;
    }
}

// ---- Player models ----

TEST_F(ResTest, PlayerModelReleaseKeepsWhatSearchedPlayersUse) {
    // One player is released while at most one other player uses some of the same resources. The
    // rows show the rule: with `shared` set only the player's own side is searched, otherwise both
    // are; a face model in use is kept only in the shared case, but its texture set is kept in
    // either case if a searched player needs it.
    struct Case {
        const char* what;
        int other_side;  // -1: no other player
        int other_face, other_opt;
        int other_texset;  // texture set of the other's face model
        bool shared;
        bool face_released, texset_released, opt_released;
    } cases[] = {
        {"alone", -1, 0, 0, 0, true, true, true, true},
        {"same face on the side, shared", 0, 1, 0, 0, true, false, false, true},
        {"same face on the side, not shared", 0, 1, 0, 0, false, true, false, true},
        {"same face on the other side, shared", 1, 1, 0, 0, true, true, true, true},
        {"same face on the other side, not shared", 1, 1, 0, 0, false, true, false, true},
        {"same body set on the side", 0, 3, 0, 1, true, true, false, true},
        {"same body set on the other side, not shared", 1, 3, 0, 1, false, true, false, true},
        {"same option model on the side", 0, 3, 2, 0, true, true, true, false},
        {"same option model on the other side, shared", 1, 3, 2, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row from empty registries and side lists. The previous row's cleanup_data
        // has already freed what the old entries pointed to, which must happen before they are
        // overwritten.
        Tables();
        mdl[1].label = kModelA, mdl[1].texset = 1;
        mdl[2].label = kModelB;
        mdl[3].label = kModelB, mdl[3].texset = c.other_texset;
        tex[1].label[0] = kTex;
        PLAYER_DEF& p = Player(0, 0, 5, 1, 2);
        // On the same side the other player takes slot 1, because slot 0 is the player being
        // released.
        if (c.other_side >= 0) Player(c.other_side, c.other_side == 0 ? 1 : 0, 6, c.other_face, c.other_opt);
        MDLRegist(1);
        MDLRegist(2);
        PLYMDL_Release(&p, 0, c.shared);
        // The columns say "released", so each check is turned round to match.
        EXPECT_EQ(!MDLIsRegist(1), c.face_released);
        EXPECT_EQ((tex[1].flags & RESF_LOADED) == 0, c.texset_released);
        EXPECT_EQ(!MDLIsRegist(2), c.opt_released);
        cleanup_data();
    }
}

// ---- Match loading ----

TEST_F(ResTest, MatchLoadRegistersTheFirstElevenOfBothSides) {
    mdl[1].label = kModelA;  // side 0's face model
    mdl[2].label = kModelB;  // side 0's option model
    mdl[3].label = kModelA;  // side 1's face model, sharing side 0's file
    mdl[4].label = kModelB;  // side 1's option model
    mdl[5].label = kModelA;  // the bench players' models
    mdl[6].label = kModelB;
    anm[1].label[0] = kAnm;      // one of the match's animation sets
    anm[2].label[0] = kAnm + 1;  // not one of them
    match_setting.team[0].team_id = 9;
    match_setting.team[1].team_id = 7;
    match_setting.team[1].uniform = 1;
    // Thirteen players a side: slots 0 to 10 use the side's own models, while 11 and 12 use models
    // 5 and 6, which must stay unloaded.
    for (int k = 0; k < 13; k++) {
        Player(0, k, 1 + k, k < 11 ? 1 : 5, k < 11 ? 2 : 6, 9);
        Player(1, k, 20 + k, k < 11 ? 3 : 5, k < 11 ? 4 : 6, 7);
    }
    EXPECT_EQ(MDLRegistMatch(), 3000 + 2000 + 500) << "side 1 borrows side 0's files";
    for (int id : {1, 2, 3, 4}) EXPECT_TRUE(MDLIsRegist(id)) << id;
    for (int id : {5, 6}) EXPECT_FALSE(MDLIsRegist(id)) << id << ": a bench player's";
    EXPECT_NE(anm[1].flags & RESF_LOADED, 0u);
    EXPECT_EQ(anm[2].flags & RESF_LOADED, 0u);
    // Face pictures go further than models: all thirteen players get theirs, the two on the bench
    // included.
    for (int k = 0; k < 13; k++) {
        EXPECT_EQ(g_sTexFlag[TPAGE_FACE0 + k], kTex + k) << k;
        EXPECT_EQ(g_sTexFlag[TPAGE_FACE1 + k], kTex + k) << k;
    }
    EXPECT_EQ(klvsys.mcb_last_id, 0x20107u) << "side 1's option models come from its second-kit block";
    cleanup_data();
    // A player id beyond the load cache's player blocks.
    side[1][4].ply_id = 0x1000;
    EXPECT_DEATH(MDLRegistMatch(), "player id error : 4096");
}

// ---- Texture pages ----

TEST_F(ResTest, PageSearches) {
    // The end of the range is not part of it, so 10 to 10 holds no page, and a range that runs
    // backwards is treated as empty too.
    EXPECT_EQ(TEX_Alloc(kTex, 10, 10), -1);
    EXPECT_EQ(TEX_SearchFree(12, 11), -1);
    // Page 158 is free and comes earlier, yet the search must return 200, as the label is already
    // there.
    g_sTexFlag[200] = kTex;
    EXPECT_EQ(MenuTEX_Alloc(kTex), 200) << "the page holding the label before a free one";
    EXPECT_EQ(MenuTEX_Alloc(kTex + 1), 158);
    EXPECT_EQ(g_sTexFlag[158], kTex + 1) << "reserved without loading";
    EXPECT_EQ(TEXGetTPageToFlab(kTex + 1), 158);
    EXPECT_EQ(TEXGetTPageToFlab(kTex + 9), -1);
    EXPECT_EQ(MenuTEXLoad_Alloc(-3), -1);
    // Pages 158 to 285 are the whole menu range. Filling them with a foreign label leaves neither
    // a match nor a free page.
    for (int p = 158; p < 286; p++) g_sTexFlag[p] = 1;
    EXPECT_EQ(MenuTEX_Alloc(kTex + 2), -1);
}

TEST_F(ResTest, TexLoadReadsOncePerPageAndGeneralLoadsAvoidTheTeamPages) {
    u64 r0 = reads();
    TEXLoad(kTex, 40);
    TEXLoad(kTex, 40);
    EXPECT_EQ(reads() - r0, 1u);
    EXPECT_TRUE(klvIsTexEnable(40));
    // Pages 80..132 are free, yet a general load goes above them: the team loaders overwrite them.
    const int page = TEXLoad_Alloc(kTex + 1);
    EXPECT_EQ(page, 133);
    // The second request finds the label on page 133 and reads nothing, so the count of two covers
    // one read per label.
    EXPECT_EQ(TEXLoad_Alloc(kTex + 1), 133);
    EXPECT_EQ(reads() - r0, 2u);
    TEXFree(page);
    EXPECT_EQ(g_sTexFlag[page], 0);
    EXPECT_FALSE(klvIsTexEnable(page));
}

TEST_F(ResTest, ProgramChangeClearsPerProgramPagesAndSpriteSlots) {
    TEXLoad(kTex, 12);  // a page below 32 that the match GUI's clean-up leaves alone
    TEXLoad(kTex + 1, 32);
    TEXLoad(kTex + 2, 80);
    TEXLoad(kTex + 3, 421);
    // The two loads of one label take separate slots, 0 and 1. Only the first carries flag 0x1,
    // which makes its slot outlive the program change.
    SSALoad(kSprite, 0x1);
    SSALoad(kSprite, 0);
    cleanup_data();
    EXPECT_EQ(g_sTexFlag[12], kTex);
    EXPECT_TRUE(klvIsTexEnable(12));
    for (int p : {32, 80, 421}) {
        EXPECT_EQ(g_sTexFlag[p], 0) << p;
        EXPECT_FALSE(klvIsTexEnable(p)) << p;
    }
    EXPECT_EQ(app_wk.ssa[0].label, kSprite) << "resident slot";
    EXPECT_EQ(app_wk.ssa[1].label, 0);
    EXPECT_EQ(app_wk.ssa[1].flags, 0u);
}

// For a custom team the players decide: the team that at least eight of them belong to gives the
// block, with 0 if there is none. Seven of team 5 and three of team 7 therefore give 0, while
// eight and three give 5.
TEST_F(ResTest, CustomTeamBlockIsTheTeamWithEightPlayers) {
    struct Case {
        int custom, team, of5, of7;
        int want;
    } cases[] = {
        {0, 9, 0, 0, 9},   // a regular team: its own number
        {1, 9, 8, 3, 5},
        {1, 9, 7, 3, 0},
        {1, 9, 3, 8, 7},
        {1, 9, 8, 8, 5},   // a tie: the lower team
    };
    for (const Case& c : cases) {
        Tables();
        match_setting.team[0].saved_team = u8(c.custom);
        match_setting.team[0].team_id = u8(c.team);
        int slot = 0;
        // One slot counter runs through both loops, so the players of team 7 follow those of team
        // 5 instead of overwriting them.
        for (int i = 0; i < c.of5; i++, slot++) Player(0, slot, 10 + slot, 0, 0, 5);
        for (int i = 0; i < c.of7; i++, slot++) Player(0, slot, 10 + slot, 0, 0, 7);
        EXPECT_EQ(MCB_GetTeamID(0), c.want) << c.of5 << " of 5, " << c.of7 << " of 7";
    }
}

TEST_F(ResTest, TeamResourcesComeFromTheTeamBlock) {
    match_setting.team[0].saved_team = 1;
    match_setting.team[0].team_id = 9;
    // The coach is an ordinary player definition. Id 30 lies outside the ids 10 to 20 used by the
    // side's players, so his two pictures do not touch theirs.
    match_setting.team[0].coach_id = 30;
    plydef[30].face_tex = kTex + 15;
    plydef[30].face_tex2 = kTex + 16;
    // Eight players of team 5 and three of team 7, so the block search has a clear answer although
    // the team's own number is 9.
    for (int k = 0; k < 11; k++) Player(0, k, 10 + k, 0, 0, k < 8 ? 5 : 7);
    side[0][3].serial = 150;  // not a face page of side 0
    // Cleared so that the id checked below can only come from this load.
    klvsys.mcb_last_id = 0;
    RESLoad_Team(9, 0, 0);
    EXPECT_EQ(klvsys.mcb_last_id, 0x3E0007u);
    EXPECT_EQ(g_sTexFlag[80], GetTeamIDToEmblem(9));
    // Slot 3 was given a page that is not one of side 0's face pages, so its picture is skipped
    // and page 85 stays empty.
    for (int k = 0; k < 11; k++) EXPECT_EQ(g_sTexFlag[82 + k], k == 3 ? 0 : kTex + k) << k;
    EXPECT_EQ(plydef[30].serial, 98);
    EXPECT_EQ(g_sTexFlag[98], kTex + 15);
    EXPECT_EQ(g_sTexFlag[118], kTex + 16);
    u64 r0 = reads();
    TEXLoad_TeamSide2(0);
    EXPECT_EQ(reads() - r0, 0u) << "every page already holds its label";
    // Frees the emblem, the faces and the coach's page, so their labels no longer count as loaded.
    TEXFree_TeamSide(0);
    EXPECT_EQ(g_sTexFlag[80], 0);
    EXPECT_EQ(g_sTexFlag[82], 0);
    EXPECT_EQ(g_sTexFlag[98], 0);
}

TEST_F(ResTest, GoalNetByStadiumAtThePoolCursor) {
    // Stadium 3 takes file 4811 and stadium 1 takes 4810. The second pass finds the first net
    // still on the page, so it also checks that a different label causes a new load.
    for (int stadium : {3, 1}) {
        cur_maph = 3, cur_mapl = stadium;
        const u32 before = app_wk.gwork_top;
        TEXLoad_Goalnet();
        const int want = stadium == 3 ? 4811 : 4810;
        EXPECT_EQ(g_sTexFlag[TPAGE_GOALNET], want);
        int w = 0, h = 0;
        klvTexSize(TPAGE_GOALNET, &w, &h);
        EXPECT_EQ(w, stadium == 3 ? 32 : 16);
        EXPECT_GT(app_wk.gwork_top, before) << "the texels stay at the cursor";
        // The page already holds this stadium's label, so calling again reads nothing.
        u64 r0 = reads();
        TEXLoad_Goalnet();
        EXPECT_EQ(reads(), r0);
    }
}

TEST_F(ResTest, GoalNetRefusesAPoolTooSmallForBothCopies) {
    cur_maph = 3, cur_mapl = 3;
    // 32x32 RGBA8 is about 4 KB: leave less than that below the top megabyte.
    app_wk.gwork_top = app_wk.gwork_end - 0x100000 - 0x800;
    EXPECT_DEATH(TEXLoad_Goalnet(), "goal net texture ovr : file=4811");
}

TEST_F(ResTest, BroadcastListStopsBeforeTheGoalNetPage) {
    // The label stands in for a loaded goal net; it must still be there after a list that is too
    // long.
    g_sTexFlag[TPAGE_GOALNET] = 4810;
    // The setting picks list 338 + broadcast: 0 gives two pictures, 1 gives the twelve of list
    // 339.
    match_setting.broadcast = 0;
    TEXLoad_Broadcast();
    EXPECT_EQ(g_sTexFlag[122], kTex);
    EXPECT_EQ(g_sTexFlag[123], kTex + 1);
    EXPECT_EQ(g_sTexFlag[124], 0);
    match_setting.broadcast = 1;  // twelve textures: ten fit in 122..131
    TEXLoad_Broadcast();
    for (int i = 0; i < 10; i++) EXPECT_EQ(g_sTexFlag[122 + i], kTex + i) << i;
    EXPECT_EQ(g_sTexFlag[TPAGE_GOALNET], 4810);
}

// ---- Sprite data ----

TEST_F(ResTest, SpriteCacheAndPageMapping) {
    int size = 0;
    EXPECT_EQ(SSAGet(kSprite, &size), nullptr);
    SSALoad(kSprite, 0);
    u8* d = SSAGet(kSprite, &size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(size, 96);
    EXPECT_EQ(std::memcmp(d, blob(96, 3).data(), 96), 0);
    EXPECT_GE(klvAddr(d), app_wk.gwork_base);
    EXPECT_LE(klvAddr(d) + 96, app_wk.gwork_top) << "claimed in the pool";

    CSprAnim player;
    // List 1 starts with the sprite file, which is not a texture, so the player gets two textures
    // from its three labels.
    SSASetTPage(&player, 1);
    ASSERT_EQ(player.SSA_getTextureMax(), 2);
    EXPECT_EQ(player.SSA_getTexturePage(0), -1) << "not loaded";
    EXPECT_EQ(player.SSA_getTexturePage(1), -1);
    TEXLoad(kTex + 5, 170);
    // Looks for the pages that hold the list's textures at this moment. Texture 0 is on no page
    // yet and stays at -1, which does not stop texture 1 from being mapped.
    SSALoadSet2(&player, 0, 1);
    EXPECT_EQ(player.SSA_getTexturePage(0), -1);
    EXPECT_EQ(player.SSA_getTexturePage(1), 170);
    EXPECT_EQ(player.SSA_getFileLabel(1), kTex + 5);
    TEXLoad(kTex + 4, 171);
    // Loading a page does not change the player by itself; the mapping has to run again before it
    // sees page 171.
    SSATPageMapping(&player);
    EXPECT_EQ(player.SSA_getTexturePage(0), 171);
}

TEST_F(ResTest, NinthSpriteLoadStops) {
    // There are eight slots, and loading the same label again takes a new one, so the ninth load
    // has nowhere to go.
    for (int i = 0; i < 8; i++) SSALoad(kSprite, 0);
    EXPECT_DEATH(SSALoad(kSprite, 0), "Failed SSALoad = 30030");
}

// ---- Background model loader ----

class MdlSyncTest : public ResTest {
protected:
    // Runs the loader for at most `frames` updates; the number of updates it took.
    int Run(int frames) {
        for (int f = 1; f <= frames; f++) {
            // Each update advances the time by 32 units, so a wait of 1920 units lasts 60 updates.
            klvwk.frame_step = 32;
            appFadeExec();
            if (MDLSyncLoadExec() == 0) return f;
            OSSleepMilliseconds(0);
        }
        // A loader that never finishes gives -1, which fails the callers' checks instead of
        // hanging the test.
        return -1;
    }
};

// Both requests are queued before anything is loaded, so the sharing has to be settled while the
// loader works through its entries.
TEST_F(MdlSyncTest, TwoEntriesNamingOneModelReadItOnce) {
    mdl[1].label = kModelA;
    mdl[1].texset = 1;
    mdl[2].label = kModelA;
    mdl[2].texset = 2;
    tex[1].label[0] = kTex;
    tex[2].label[0] = kTex;
    Player(0, 0, 11, 1, 0);
    Player(1, 0, 12, 2, 0);
    // Set beforehand so that the check at the end can tell whether the loader restores the bit
    // when it is done.
    app_wk.flag |= APPF_HOME_OK;
    MDLSyncLoadInit(0);
    EXPECT_EQ(MDLSyncLoadEntry(11, 0, false), 0);
    EXPECT_EQ(MDLSyncLoadEntry(12, 1, false), 1);
    EXPECT_EQ(MDLSyncLoadEntry(12, 2, false), 2) << "a side without a list finds no definition";
    u64 r0 = reads();
    // Also fails if the loader never ends, since Run then returns -1.
    EXPECT_GT(Run(60), 2);
    EXPECT_EQ(MDLSyncLoadIsExec(), 0);
    EXPECT_EQ(reads() - r0, 2u) << "one model and one texture read";
    EXPECT_NE(mdl[1].flags & (MDLF_LOADED | MDLF_OWN | MDLF_LEND), 0u);
    EXPECT_EQ(mdl[2].flags & (MDLF_LOADED | MDLF_BORROW), MDLF_LOADED | MDLF_BORROW);
    EXPECT_EQ(mdl[2].data, mdl[1].data);
    EXPECT_EQ(std::memcmp(klvPtr<u8>(mdl[1].data), blob(3000, 1).data(), 3000), 0);
    EXPECT_NE(tex[2].flags & (TEXF_SLOT_BORROW << 0), 0u);
    EXPECT_EQ(tex[2].data[0], tex[1].data[0]);
    EXPECT_NE(app_wk.flag & APPF_HOME_OK, 0u) << "the HOME bit is given back";
}

TEST_F(MdlSyncTest, LoadedEntriesEndInTheNextFrameAndFadedLoadsWait) {
    mdl[1].label = kModelA;
    // The model is loaded before the request, so the loader has nothing to read and ends on the
    // second update.
    MDLRegist(1);
    Player(0, 0, 11, 1, 0);
    MDLSyncLoadInit(0);
    MDLSyncLoadEntry(11, 0, false);
    u64 r0 = reads();
    EXPECT_EQ(Run(10), 2);
    EXPECT_EQ(reads(), r0);

    // From here on the load goes through a fade-out: 1920 units at 32 per update put its start at
    // update 60, although the model needs no reading.
    app_wk.fadeout_frames = 1;
    MDLSyncLoadInit(1);
    MDLSyncLoadEntry(11, 0, false);
    const int frames = Run(200);
    EXPECT_GE(frames, 60) << "the fade-out starts after 1920 units";
    EXPECT_LT(frames, 200);
    EXPECT_EQ(app_wk.wait_time, 60);
}

TEST_F(MdlSyncTest, AnimationSetWithASoundPackLoadsThePackOnce) {
    mdl[1].label = kModelA;
    mdl[1].anm = 1;
    anm[1].label[0] = kAnm;
    anm[1].label[1] = kAnm + 1;
    anm[1].san_label = kSan;
    anm[1].nod_label = kNod;
    Player(0, 0, 11, 1, 0);
    MDLSyncLoadInit(0);
    MDLSyncLoadEntry(11, 0, false);
    u64 r0 = reads();
    EXPECT_GT(Run(60), 0);
    EXPECT_EQ(reads() - r0, 5u) << "model, two animations, the pack and the node-move file";
    EXPECT_NE(anm[1].san_tbl, 0u);
    // The file holds 5 in this word, so 10 means the values were applied once. A second pass over
    // them would give 20.
    EXPECT_EQ(get_be32(klvPtr<u8>(anm[1].entry) + 20), 10u);
}

TEST_F(MdlSyncTest, FullArraysRefuseWithAMessage) {
    MDLSyncLoadInit(0);
    // The same player is asked for each time, and every request still takes a place of its own and
    // returns its index.
    for (int i = 0; i < MDLSYNC::ENTRY_MAX; i++) EXPECT_EQ(MDLSyncLoadEntry(11, 0, false), i);
    EXPECT_EQ(MDLSyncLoadEntry(11, 0, false), -1);
    // The refused request must not raise the count, or the loader would go past the end of its
    // array.
    EXPECT_EQ(MDLSYNC::mpMDLSync_Work->count, MDLSYNC::ENTRY_MAX);
}

}  // namespace
