// The texture pages' data of the sample disc: the sprite-animation writer's bytes against the
// format's table, and the tables the game reads back through its own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/master_build.h"
#include "tools/lib/resdata_build.h"
#include "tools/lib/texlist_build.h"

namespace {

const std::vector<u8>& fileOf(const std::vector<ResFile>& files, const std::string& name) {
    for (const ResFile& f : files)
        if (f.name == name) return f.data;
    static const std::vector<u8> none;
    ADD_FAILURE() << "no file " << name;
    return none;
}

class MkResDataLoaded : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
        files = new std::vector<ResFile>(resdataBuild());
        if (klvsys.tex_num < 1) klvsys.tex_num = 1;  // the check names slot 0
    }
    static std::vector<ResFile>* files;
};
std::vector<ResFile>* MkResDataLoaded::files;

// The texture lists as the game installs them: the now-loading set, the broadcast lists and the
// kits; the registries hold texture set 38 with the ball trail in its first slot.
TEST_F(MkResDataLoaded, TablesReadBackThroughTheGamesLoaders) {
    std::ifstream src(std::string(GAME_SOURCE_DIR) + "/data/disc/texlist.txt");
    std::stringstream text;
    text << src.rdbuf();
    TexListTable table;
    std::string err;
    ASSERT_TRUE(texlistParse(text.str(), "texlist.txt", &table, &err)) << err;
    std::vector<u8> tl = texlistBuild(table, &err);
    ASSERT_FALSE(tl.empty()) << err;
    DCReloc(tl.data(), u32(tl.size()), 40105);
    TEXListSet(tl.data(), u32(tl.size()));
    EXPECT_EQ(app_wk.texlist_num, RES_TEXLIST_NUM);
    struct Row {
        int list;
        std::vector<s32> labels;
    } rows[] = {
        {0, {}},
        {1, {32787, 30016}},
        {338, {35000, 35001, 35002, 35003}},
        {339, {35010, 35011, 35012, 35013, 35014}},
        {405, {34405, 34505}},
        // option rows: the labels of the pages each fills (page 123 + k is label 34701 + k)
        {525, {34701, 34702}},
        {526, {34705}},
        {528, {34703}},
        {532, {34709}},
        {524, {}},
        {598, {35101, 30012}},
        {2097, {}},
        {2098, {34292, 30700}},
    };
    for (const Row& r : rows) {
        const be<s32>* l = TEXListGet(r.list);
        std::vector<s32> got;
        while (*l != 0) got.push_back(*l++);
        EXPECT_EQ(got, r.labels) << r.list;
    }
    // the kit rows name the pictures the texture pages' data makes
    for (int t = 1; t <= 24; t++) {
        const be<s32>* l = TEXListGet(RES_TEXLIST_KIT_BASE + t);
        EXPECT_EQ(s32(l[0]), RES_KIT_HOME_BASE + t) << t;
        EXPECT_EQ(s32(l[1]), RES_KIT_AWAY_BASE + t) << t;
    }
    std::vector<u8> reg = fileOf(*files, "dc40075.bin");
    DCReloc(reg.data(), u32(reg.size()), 40075);
    EXPECT_EQ(get_be32(reg.data()), 11u);
    EXPECT_EQ(DCCount(reg.data(), 1), u32(RES_TEXSET_NUM));
    const TEXDT* sets = reinterpret_cast<const TEXDT*>(DCSection(reg.data(), 1));
    EXPECT_EQ(sets[38].label[0], RES_BALLTAIL);
    EXPECT_EQ(sets[38].flags, 0u);
    // each team's own kits after it
    EXPECT_EQ(sets[RES_TEXSET_TEAMKIT].label[0], RES_GRP_TEAMKIT);
    EXPECT_EQ(sets[RES_TEXSET_TEAMKIT + RES_TEAMKIT_NUM - 1].label[0], RES_GRP_TEAMKIT + RES_TEAMKIT_NUM - 1);
    // the club room's wall emblem: its record names the set of the team emblems
    EXPECT_EQ(sets[RES_TEXSET_ROOM_EMBLEM].label[0], RES_GRP_ROOM_EMBLEM_TEX);
    EXPECT_EQ(get_be32(static_cast<const u8*>(DCSection(reg.data(), 0)) + 92 * RES_MDL_ROOM_EMBLEM + 4), u32(RES_TEXSET_ROOM_EMBLEM));
    // Maps 1..21, one per stadium id: the shared model file (label, texture set, collision label),
    // but maps 4, 7, 8 and 20 with files of their own (labels 34-36, 7844); the club room's 22-30
    // (labels 60-68, no collision); map 31 the training stage (81, 82); 33 the board ride's slope
    // (7840, 7841) and 34 a field (7842, 7843).
    ASSERT_EQ(DCCount(reg.data(), 6), 35u);
    const u8* maps = static_cast<const u8*>(DCSection(reg.data(), 6));
    const u8 none[24] = {};
    EXPECT_EQ(std::memcmp(maps, none, 24), 0);
    for (int k = 1; k < 22; k++) {
        const int label = k == 4 ? 34 : k == 7 ? 35 : k == 8 ? 36 : k == 20 ? 7844 : 25;
        const u8 wantMap[24] = {0, 0, u8(label >> 8), u8(label), 0, 0, 0, 0, 0, 0, 0, 6};
        EXPECT_EQ(std::memcmp(maps + 24 * k, wantMap, 24), 0) << "map " << k;
    }
    for (int k = 22; k <= 30; k++) {
        const u8 wantRoom[24] = {0, 0, 0, u8(60 + k - 22)};
        EXPECT_EQ(std::memcmp(maps + 24 * k, wantRoom, 24), 0) << "map " << k;
    }
    const u8 wantStage[24] = {0, 0, 0, 81, 0, 0, 0, 0, 0, 0, 0, 82};
    EXPECT_EQ(std::memcmp(maps + 24 * 31, wantStage, 24), 0) << "the training stage";
    // map 32 mini-game 6's stage (7832, 7833)
    const u8 wantStage6[24] = {0, 0, 0x1E, 0x98, 0, 0, 0, 0, 0, 0, 0x1E, 0x99};
    EXPECT_EQ(std::memcmp(maps + 24 * 32, wantStage6, 24), 0) << "mini-game 6's stage";
    for (int k : {33, 34}) {
        const int label = 7840 + 2 * (k - 33);
        const u8 want[24] = {0, 0, u8(label >> 8), u8(label), 0, 0, 0, 0, 0, 0, u8((label + 1) >> 8), u8(label + 1)};
        EXPECT_EQ(std::memcmp(maps + 24 * k, want, 24), 0) << "map " << k;
    }
    // texture sets 1..8 the faces (GRP 11..18), 9..12 the kits (GRP 19..22)
    for (int k = 1; k <= 12; k++) EXPECT_EQ(sets[k].label[0], 10 + k) << "set " << k;
    // animation set 1: the players' animations, GRP.BIN 10 in its first slot, no sound or node-move
    // file; set 64, the title's second bodies', 64-92, the ending's and the championship's poses, the club room's 35-63
    // and the training games' 10-34 and 127-141, the same
    ASSERT_EQ(DCCount(reg.data(), 2), 142u);
    const u8 wantAnm[40] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    for (int set : {1, 10, 34, 35, 63, 64, 75, 86, 87, 92, 103, 126, 127, 141}) {
        const u8* anm = static_cast<const u8*>(DCSection(reg.data(), 2)) + 60 * set;
        EXPECT_EQ(std::memcmp(anm, wantAnm, 40), 0) << "set " << set;
    }
    // Effects 1 to 3 and 4 (the training's) name the model archive's effect and texture projects;
    // record 5 the club room's, 6 the cup's (7700 and 7701), 7 the caravan's.
    ASSERT_EQ(DCCount(reg.data(), 3), 8u);
    const u8* effs = DCSection(reg.data(), 3);
    const u8 want[8][4] = {{0, 0, 0, 0}, {0, 101, 0, 102}, {0, 103, 0, 104}, {0, 105, 0, 106}, {0, 107, 0, 108}, {0, 109, 0, 110}, {0x1E, 0x14, 0x1E, 0x15}, {0, 111, 0, 112}};
    for (int k = 0; k < 8; k++) EXPECT_EQ(std::memcmp(effs + 28 * k, want[k], 4), 0) << "effect " << k;
    // model records (label, texture set, animation set, own-motion set, radius, height): the ball
    // GRP.BIN 9, radius and resting height 0.11; face 1003 the face model 7 with texture set 3; body
    // 1131 (uniform 1, column 4: club-room field, body type 0) the humanoid 8, away field kit 11, set
    // 1 for both
    ASSERT_EQ(DCCount(reg.data(), 0), u32(RES_MDL_NUM));
    const u8* mdl = static_cast<const u8*>(DCSection(reg.data(), 0));
    struct {
        int id;
        u8 want[24];
    } recs[] = {
        {RES_MDL_BALL, {0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xE1, 0x47, 0xAE, 0x3D, 0xE1, 0x47, 0xAE}},
        {1003, {0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0xCC, 0xCC, 0xCD, 0x3F, 0xE6, 0x66, 0x66}},
        {1131, {0, 0, 0, 8, 0, 0, 0, 11, 0, 0, 0, 1, 0, 0, 0, 1, 0x3E, 0xCC, 0xCC, 0xCD, 0x3F, 0xE6, 0x66, 0x66}},
        {1137, {}},
        // past the extra parts the title's stage and carrier nodes (GRP 26, 27) and its ball
        {3906, {}},
        {3917, {0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD, 0x3D, 0xCC, 0xCC, 0xCD}},
        {3918, {0, 0, 0, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD, 0x3D, 0xCC, 0xCC, 0xCD}},
        {3919, {0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xE1, 0x47, 0xAE, 0x3D, 0xE1, 0x47, 0xAE}},
        // the main menu's icons, one file each from GRP 28
        {4012, {0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD, 0x3D, 0xCC, 0xCC, 0xCD}},
        {4017, {0, 0, 0, 33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD, 0x3D, 0xCC, 0xCC, 0xCD}},
    };
    for (auto& r : recs) EXPECT_EQ(std::memcmp(mdl + 92 * r.id, r.want, 24), 0) << r.id;
    app_wk.texlist_tbl = nullptr;
    app_wk.texlist_num = 0;
}

TEST_F(MkResDataLoaded, EveryPictureIsAWholeTexture) {
    int faces = 0;
    for (const ResFile& f : *files) {
        if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".tex") != 0) continue;
        faces += f.name.compare(0, 4, "face") == 0;
        u8* copy = static_cast<u8*>(klvMemGet(u32(f.data.size()), 32, 1));
        std::memcpy(copy, f.data.data(), f.data.size());
        klvTexCheck(copy, u32(f.data.size()), 0);  // fatal when not a whole KVTX
        klvMemFree(copy);
    }
    EXPECT_EQ(faces, RES_FACE_NUM);
    EXPECT_EQ(RES_FACE_NUM, MASTER_PLAYERS - 1) << "a face for every player id but 0";
}

}  // namespace
