// The stadium map model: the node lists hidden for restarts, the scale and the pitch dimensions it
// rescales, and the scene camera animations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr_map.h"
#include "chara/tests/chara_testing.h"
#include "colli/phys_net.h"
#include "library/klvScnMdl.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

const char* kMap =
    "file map.glb\n"
    "model map\n"
    "node map - 0 0 0\n"
    "node center_line map 0 0 0\n"
    "node goal_0 map -47 0 0\n"
    "node goal_1 map 47 0 0\n"
    "node goal_shadow_0 map -48 0 0\n"
    "node goal_shadow_1 map 48 0 0\n"
    "node cam_0 map 0 0 -33\n"
    "node cam_1 map 5 0 -33\n"
    "node cb_0 map -49 0 -32\n"
    "node cb_1 map -49 0 32\n"
    "node cb_2 map 49 0 -32\n"
    "node cb_3 map 49 0 32\n"
    "node tb_0 map -24 0 -33\n"
    "mat m color 1 1 1 1\n"
    "box map m 1 1 1\n"
    "scene HT_cam 10 loop\n"
    "camera 0 aim\n"
    "skey camera 0 pos 0 0 10 -30\n";

// Row 1's lists: general 6, corners 204/402/600/798, any corner 996, throw-ins 1194.., any 2338.
struct MapWorld {
    charatest::World world;
    std::vector<unsigned char> glb;
    std::vector<MAPDT> maps;
    std::vector<std::string> names;
    std::vector<char> strings;
    std::vector<be<u32>> table;
    std::vector<u8> params;

    explicit MapWorld(int name_num = 2400) {
        g3dtest::build(kMap, &glb);
        maps.assign(40, MAPDT{});
        for (int m = 1; m < 39; m++) {
            maps[size_t(m)].data = klvAddr(glb.data());
            maps[size_t(m)].size = u32(glb.size());
            maps[size_t(m)].flags = RESF_LOADED;
        }
        app_wk.mapdt_tbl = reinterpret_cast<u8*>(maps.data());
        app_wk.mapdt_num = 40;
        names.assign(size_t(name_num), "");
        auto put = [&](int at, std::initializer_list<const char*> list) {
            for (const char* n : list)
                if (at < name_num) names[size_t(at++)] = n;
        };
        put(1, {"center_line", "goal_0", "goal_1", "goal_shadow_0", "goal_shadow_1", "cam_0", "cam_1"});
        put(204, {"cb_0"});
        put(402, {"cb_1", "no_such_node"});
        put(600, {"cb_2"});
        put(798, {"cb_3"});
        put(996, {"cb_0", "cb_1", "cb_2", "cb_3"});
        put(1194, {"tb_0"});
        put(2338, {"tb_0", "cb_0", "cb_1", "cb_2"});
        std::vector<u32> at;
        for (const std::string& n : names) {
            at.push_back(u32(strings.size()));
            strings.insert(strings.end(), n.begin(), n.end());
            strings.push_back('\0');
        }
        table.assign(names.size(), be<u32>{});
        for (size_t i = 0; i < names.size(); i++) table[i] = klvAddr(strings.data() + at[i]);
        app_wk.name_tbl = table.data();
        app_wk.name_num = s32(names.size());
        // pitch words 1-14: 1000 n + 1, so halving truncates
        params.assign(4 * 64, 0);
        for (int n = 1; n <= 14; n++) put_be32(&params[size_t(4 * n)], u32(1000 * n + 1));
        app_wk.game_param = params.data();
        app_wk.game_param_num = 64;
        app_wk.flag = 0;
        cur_maph = 3;
        cur_mapl = 1;
    }
    ~MapWorld() {
        MAPDestroy();
        app_wk.mapdt_tbl = nullptr;
        app_wk.mapdt_num = 0;
        app_wk.name_tbl = nullptr;
        app_wk.name_num = 0;
        app_wk.game_param = nullptr;
        app_wk.game_param_num = 0;
        if (app_wk.scn_anm) app_wk.scn_anm->Destroy();
        app_wk.scn_anm = nullptr;
        app_wk.flag = 0;
    }
    bool Visible(const char* node) const {
        nw4r::g3d::ResNode n = map_wk.disp->mdl->GetResMdl().GetResNode(node);
        EXPECT_TRUE(n.IsValid()) << node;
        return n.IsValid() && n.IsVisible();
    }
    std::vector<std::string> Hidden() const {
        std::vector<std::string> out;
        for (const char* n : {"center_line", "goal_0", "goal_1", "goal_shadow_0", "goal_shadow_1", "cam_0", "cam_1", "cb_0",
                              "cb_1", "cb_2", "cb_3", "tb_0"})
            if (!Visible(n)) out.push_back(n);
        return out;
    }
    s32 Word(int n) const { return s32(get_be32(&params[size_t(4 * n)])); }
};

using Names = std::vector<std::string>;

}  // namespace

// Every hide call, on a map with lists and on one without: which nodes end up hidden.
TEST(StadiumMap, HideLists) {
    struct Case {
        const char* what;
        int map;
        void (*call)();
        Names hidden;
    };
    const Case cases[] = {
        {"general list", 1, [] { MAPHideNode(true); }, {"cam_0", "cam_1"}},
        {"corner 0", 1, [] { MAPHideCornerKickNode(true, 0); }, {"cb_0"}},
        {"corner 1, a name the model lacks is passed over", 1, [] { MAPHideCornerKickNode(true, 1); }, {"cb_1"}},
        {"corner 3", 1, [] { MAPHideCornerKickNode(true, 3); }, {"cb_3"}},
        {"any corner: column 5", 1, [] { MAPHideCornerKickNode(true, -1); }, {"cb_0", "cb_1", "cb_2", "cb_3"}},
        {"throw-in 0", 1, [] { MAPHideThrowinNode(true, 0); }, {"tb_0"}},
        {"any throw-in: column 10", 1, [] { MAPHideThrowinNode(true, -1); }, {"cb_0", "cb_1", "cb_2", "tb_0"}},
        {"free kick at goal 0", 1, [] { MAPHideFreeKickNode(true, 0); }, {"goal_0", "goal_shadow_0"}},
        {"free kick at goal 1", 1, [] { MAPHideFreeKickNode(true, 1); }, {"goal_1", "goal_shadow_1"}},
        {"centre line", 1, [] { MAPHideCenterLineNode(true); }, {"center_line"}},
        {"goal shadows", 1, [] { MAPHideShadowNode(true); }, {"goal_shadow_0", "goal_shadow_1"}},
        {"map 22: no lists", 22, [] { MAPHideNode(true); MAPHideCornerKickNode(true, -1); MAPHideThrowinNode(true, -1); }, {}},
        {"map 34: no lists", 34, [] { MAPHideCornerKickNode(true, 2); MAPHideThrowinNode(true, 0); }, {}},
        {"map 35 repeats row 10", 35, [] { MAPHideCornerKickNode(true, -1); }, {"cb_0", "cb_1", "cb_2", "cb_3"}},
    };
    for (const Case& c : cases) {
        MapWorld w;
        MAPCreate(c.map, false);
        ASSERT_NE(map_wk.disp, nullptr) << c.what;
        c.call();
        EXPECT_EQ(w.Hidden(), c.hidden) << c.what;
    }
}

// The general list follows its hidden flag: a second hide does nothing, a show brings the list back;
// the application's flag 0x1000 (the match's fusion switch) is left alone.
TEST(StadiumMap, GeneralListFlag) {
    MapWorld w;
    MAPCreate(1, false);
    app_wk.flag &= ~0x1000u;
    MAPHideNode(true);
    EXPECT_TRUE(map_wk.hidden);
    EXPECT_FALSE(app_wk.flag & 0x1000u);
    EXPECT_EQ(w.Hidden(), (Names{"cam_0", "cam_1"}));
    // a node shown behind the flag's back stays shown: the second call does not walk the list
    map_wk.disp->mdl->GetResMdl().GetResNode("cam_0").SetVisibility(true);
    MAPHideNode(true);
    EXPECT_EQ(w.Hidden(), (Names{"cam_1"}));
    MAPHideNode(false);
    EXPECT_FALSE(map_wk.hidden);
    EXPECT_EQ(w.Hidden(), Names{});
    MAPHideCornerKickNode(true, 2);
    MAPHideCornerKickNode(false, 2);
    EXPECT_EQ(w.Hidden(), Names{});
}

// The scale: x and y of the map record, and the pitch words 1-14 from their own loaded values.
TEST(StadiumMap, ScaleRescalesThePitch) {
    MapWorld w;
    MAPCreate(1, false);
    for (int n = 1; n <= 14; n++) EXPECT_EQ(w.Word(n), 1000 * n + 1) << n;
    MAPSetScale(0.5f, true);
    EXPECT_EQ(map_wk.disp->scale[0], 0.5f);
    EXPECT_EQ(map_wk.disp->scale[1], 0.5f);
    EXPECT_EQ(map_wk.disp->scale[2], 1.0f);
    for (int n = 1; n <= 14; n++) EXPECT_EQ(w.Word(n), 500 * n) << n;
    MAPSetScale(1.0f, true);
    for (int n = 1; n <= 14; n++) EXPECT_EQ(w.Word(n), 1000 * n + 1) << n;
    EXPECT_EQ(w.Word(0), 0);
    EXPECT_EQ(w.Word(15), 0);
}

// The goal nets follow the scale's flag in the match and in the shoot-out, whatever their map;
// every other program leaves them as they are.
TEST(StadiumMap, ScaleShowsOrHidesTheNetsInTheMatchAndTheShootOut) {
    struct Case {
        const char* what;
        s32 maph, mapl;
        bool show;
        bool hidden;  // both nets afterwards, starting shown
    } cases[] = {
        {"match, hide", 3, 1, false, true},
        {"match, show", 3, 1, true, false},
        {"shoot-out, hide", 491, 3, false, true},
        {"shoot-out, show", 491, 3, true, false},
        {"another program with map 491 leaves them", 2, 491, false, false},
        {"club room leaves them", 4, 1, false, false},
    };
    for (const Case& c : cases) {
        MapWorld w;
        MAPCreate(1, false);
        for (colli::NetWork& n : colli::NetWorkBuff) n.status = colli::NET_USED;
        cur_maph = c.maph, cur_mapl = c.mapl;
        MAPSetScale(1.0f, c.show);
        for (int g = 0; g < 2; g++)
            EXPECT_EQ((colli::NetWorkBuff[g].status & colli::NET_HIDDEN) != 0, c.hidden) << c.what << " goal " << g;
        for (colli::NetWork& n : colli::NetWorkBuff) n.status = 0;
    }
}

// "HT_cam" goes to the application's slot with flag 0x20 and 0x40 cleared; a missing one leaves
// 0x20 clear.
TEST(StadiumMap, SceneAnimation) {
    MapWorld w;
    MAPCreate(1, false);
    app_wk.flag |= APPF_MAP_SCNANM_SET;
    MDLSet_AnmScn(1, true);
    EXPECT_TRUE(app_wk.flag & APPF_MAP_SCNANM);
    EXPECT_FALSE(app_wk.flag & APPF_MAP_SCNANM_SET);
    ASSERT_NE(app_wk.scn_anm, nullptr);
    EXPECT_EQ(app_wk.scn_anm->GetFrame(), 0.0f);
    MDLSet_AnmScn(1, false);  // the sample file has no "OP_cam"
    EXPECT_FALSE(app_wk.flag & APPF_MAP_SCNANM);
}

// Faults that stop the game: an unregistered map; a hide list that runs off the name table.
TEST(StadiumMapDeathTest, Faults) {
    EXPECT_DEATH(
        {
            MapWorld w;
            w.maps[39].flags = 0;
            MAPCreate(39, false);
        },
        "MAPCreate NOT REGIST PCHR = 39");
    EXPECT_DEATH(
        {
            MapWorld w(2342);  // the last list's entries fill the table to its end
            MAPCreate(1, false);
            MAPHideThrowinNode(true, -1);
        },
        "MAP 1 hide list 2338 has no end");
}
