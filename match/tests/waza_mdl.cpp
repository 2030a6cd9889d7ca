// A participant rebuilt for a special-move scene on the character fixture: his head and body as
// copies in the scene's blocks, the expansion carrying the head, the node callback, his scale and
// an extra body part; a character that is not registered stops the game naming it.
#include <gtest/gtest.h>

#include <cstring>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/pchr.h"
#include "chara/tests/chara_testing.h"
#include "library/klvScnMdl.h"
#include "library/wii_memory.h"
#include "match/waza_work.h"
#include "platform/addr.h"

namespace {

using namespace nw4r::g3d;

constexpr u32 kPool = 0x200000;

class WazaMdl : public testing::Test {
protected:
    void SetUp() override {
        g3dtest::startScene();
        static bool started = false;
        if (!started) {
            started = true;
            u8* pool = static_cast<u8*>(klvMemGet(kPool + 64, 64, KLV_MEM2));
            app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
            app_wk.gwork_end = app_wk.gwork_base + kPool;
            app_wk.gwork_sp = 32;
            WAZInit();
            app_wk.gwork_reset = app_wk.gwork_top;
        }
        WAZBlockFree();
        for (auto& r : app_wk.resobj) r.obj = nullptr;
    }
    // The registered objects of a tag (1 body, 2 head, 4 expansion, 0 extra part).
    static int tagged(int tag) {
        int n = 0;
        for (const auto& r : app_wk.resobj) n += r.obj != nullptr && r.tag == tag;
        return n;
    }
    static int blocks() {
        int n = 0;
        for (const WAZA_BLOCK& b : g_pWaza->block) n += b.kind != 0;
        return n;
    }
    ResFile scene;
};

TEST_F(WazaMdl, HeadAndBodyAreCopiesCarriedByTheExpansion) {
    charatest::World w;
    PLAYER_DEF& p = w.Player(0, 0, 5);
    p.scale = 1200;
    WazaNodeCalcWorldCallback cb;
    ScnMdlExpand* x = WAZCreateMdl(&p, scene, 0, 0, 0, &cb);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(blocks(), 2) << "the head's and the body's files, copied into the scene's blocks";
    EXPECT_EQ(std::memcmp(g_pWaza->block[0].p, w.face.data(), w.face.size()), 0);
    EXPECT_EQ(std::memcmp(g_pWaza->block[1].p, w.body.data(), w.body.size()), 0);
    ASSERT_EQ(x->Size(), 1u);
    auto* head = static_cast<KlvScnMdl*>(x->GetChild(0));
    auto* body = static_cast<KlvScnMdl*>(x->GetScnMdl());
    EXPECT_EQ(head->GetParent(), body);
    EXPECT_EQ(std::strcmp(head->GetResMdl().GetResNode(0).GetName(), "face"), 0);
    EXPECT_TRUE(body->GetResMdl().GetResNode("mant").IsValid());
    EXPECT_EQ(tagged(1), 1);
    EXPECT_EQ(tagged(2), 1);
    EXPECT_EQ(tagged(4), 1);
    EXPECT_EQ(tagged(0), 0);
    EXPECT_FLOAT_EQ(cb.scale, 1.2f) << "a scaled player's body";
}

TEST_F(WazaMdl, AnExtraPartHangsUnderTheBody) {
    charatest::World w;
    PLAYER_DEF& p = w.Player(0, 0, 191);  // the cape 3892 on every body
    ScnMdlExpand* x = WAZCreateMdl(&p, scene, 1, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->Size(), 2u);
    EXPECT_EQ(static_cast<KlvScnMdl*>(x->GetChild(1))->GetParent(), x->GetScnMdl());
    EXPECT_EQ(tagged(0), 1);
}

TEST_F(WazaMdl, ACharacterNotRegisteredStops) {
    charatest::World w;
    PLAYER_DEF& p = w.Player(0, 0, 5);
    p.face_mdl[0] = charatest::FACE_UNREG;
    EXPECT_DEATH(WAZCreateMdl(&p, scene, 0, 0, 0, nullptr), "WAZCreateMdl:Head NOT REGIST 11,ID=5");
    p.face_mdl[0] = charatest::FACE_A;
    p.body_mdl = 30;
    EXPECT_DEATH(WAZCreateMdl(&p, scene, 0, 0, 0, nullptr), "WAZCreateMdl:Body NOT REGIST 30,ID=5");
}

}  // namespace

namespace {
// The body character's head scale reaches the scene's head only when all three values differ from 1.
TEST_F(WazaMdl, TheBodysHeadScaleReachesTheHeadWhenAllThreeAreSet) {
    const struct {
        f32 s[3];
        Vec want;
    } cases[] = {{{1.1f, 1.2f, 0.9f}, {1.1f, 1.2f, 0.9f}}, {{1.1f, 1.0f, 0.9f}, {1.0f, 1.0f, 1.0f}}};
    for (const auto& c : cases) {
        charatest::World w;
        for (int k = 0; k < 3; k++) w.mdl[charatest::BODY].disp_size[k] = c.s[k];
        PLAYER_DEF& p = w.Player(0, 0, 5);
        ScnMdlExpand* x = WAZCreateMdl(&p, scene, 0, 0, 0, nullptr);
        ASSERT_NE(x, nullptr);
        Vec s;
        static_cast<KlvScnMdl*>(x->GetChild(0))->GetScale(&s);
        EXPECT_FLOAT_EQ(s.x, c.want.x) << c.s[1];
        EXPECT_FLOAT_EQ(s.y, c.want.y) << c.s[1];
        EXPECT_FLOAT_EQ(s.z, c.want.z) << c.s[1];
        WAZBlockFree();
        for (auto& r : app_wk.resobj) r.obj = nullptr;
    }
}
}  // namespace

namespace {
// A cape plays the scene's cape animation of its participant's slot, from its start.
TEST_F(WazaMdl, ACapePlaysTheCapeAnimationOfItsSlot) {
    std::vector<unsigned char> keep;
    ResFile sc = g3dtest::build(
        "file s.glb\nmodel stage\nnode root - 0 0 0\n"
        "anim P1_mant 20\nkey root rot 0 0 0 0\nkey root rot 20 0 90 0\n"
        "anim P1_cape 20\nkey root rot 0 0 0 0\n",
        &keep);
    ASSERT_TRUE(sc.IsValid());
    const struct {
        int slot;
        bool bound;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const auto& c : cases) {
        charatest::World w;
        PLAYER_DEF& p = w.Player(0, 0, 191);
        ScnMdlExpand* x = WAZCreateMdl(&p, sc, c.slot, 0, 0, nullptr);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->Size(), 2u);
        auto* cape = static_cast<KlvScnMdl*>(x->GetChild(1));
        const AnmObj* a = cape->GetAnmObj(ANMOBJTYPE_CHR);
        EXPECT_EQ(a != nullptr, c.bound) << "slot " << c.slot;
        if (a != nullptr) EXPECT_FLOAT_EQ(a->GetFrame(), 0.0f);
        EXPECT_EQ(static_cast<KlvScnMdl*>(x->GetScnMdl())->GetAnmObj(ANMOBJTYPE_CHR), nullptr) << "the body takes its own animation later";
        WAZBlockFree();
        for (auto& r : app_wk.resobj) r.obj = nullptr;
    }
    sc.Release();
}
}  // namespace

namespace {
// A cape takes the texture of its wearer's costume kind (the kind of his master record) from the
// part's texture set: kinds 1 and 4 one cape, 2 and 33 another, the rest the cape's own.
TEST_F(WazaMdl, ACapeWearsTheTextureOfItsCostumeKind) {
    std::vector<unsigned char> cape, capetex;
    g3dtest::build("file cape.glb\ntex mavik_mant_base 2 2 255 255 255 255\nmodel cape\nnode cape - 0 0 0\n"
                   "mat cloth color 1 1 1 1 tex mavik_mant_base\nbox cape cloth 0.4 0.8 0.02\n",
                   &cape);
    g3dtest::build("file capetex.glb\ntex mavik_mant 2 2 0 255 0 255\ntex mavik_mant_b 2 2 0 0 255 255\n"
                   "model t\nnode n - 0 0 0\n",
                   &capetex);
    std::vector<char> strs(64, 0);
    std::strcpy(&strs[1], "mavik_mant");
    std::strcpy(&strs[12], "mavik_mant_base");
    std::strcpy(&strs[28], "mavik_mant_b");
    std::vector<be<u32>> names(2640, be<u32>{});
    for (auto& n : names) n = klvAddr(&strs[0]);
    names[2630] = klvAddr(&strs[1]);
    names[2631] = klvAddr(&strs[12]);
    names[2632] = klvAddr(&strs[28]);
    const struct {
        u16 kind;
        const char* tex;
    } cases[] = {{1, "mavik_mant"}, {4, "mavik_mant"}, {2, "mavik_mant_b"}, {33, "mavik_mant_b"}, {3, "mavik_mant_base"}};
    for (const auto& c : cases) {
        charatest::World w;
        w.tex.push_back(TEXDT{});
        w.tex[2].data[0] = klvAddr(capetex.data());
        w.tex[2].size = u32(capetex.size());
        app_wk.texdt_tbl = reinterpret_cast<u8*>(w.tex.data()), app_wk.texdt_num = 3;
        PCHRDT& part = w.mdl[charatest::CAPE_ALT];
        part.data = klvAddr(cape.data());
        part.size = u32(cape.size());
        part.texset = 2;
        PLAYER_DEF master{};
        master.ply_id = 191;
        master.team_id = c.kind;
        app_wk.plydef_tbl = reinterpret_cast<u8*>(&master), app_wk.plydef_num = 1;
        app_wk.name_tbl = names.data(), app_wk.name_num = s32(names.size());
        PLAYER_DEF& p = w.Player(0, 0, 191);
        ScnMdlExpand* x = WAZCreateMdl(&p, scene, 1, 0, 0, nullptr);
        app_wk.plydef_tbl = nullptr, app_wk.plydef_num = 0;
        app_wk.name_tbl = nullptr, app_wk.name_num = 0;
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->Size(), 2u);
        EXPECT_STREQ(static_cast<KlvScnMdl*>(x->GetChild(1))->GetMatTexName(0), c.tex) << "kind " << c.kind;
        WAZBlockFree();
        for (auto& r : app_wk.resobj) r.obj = nullptr;
    }
}
}  // namespace

namespace {
// The files a participant's models were read from (head, body, their texture files, the cape and
// the texture its costume takes) stay open while the models live and go with the scene's release
// list; three scenes in a row leave nothing behind.
TEST_F(WazaMdl, TheFilesOfAParticipantGoWithTheScenesRelease) {
    charatest::World w;
    PLAYER_DEF& p = w.Player(0, 0, 191);  // head, body and the cape 3892
    const u32 before = ResFile::GetLiveNum();
    for (int n = 0; n < 3; n++) {
        RESObjSetUseAddList(true);
        ScnMdlExpand* x = WAZCreateMdl(&p, scene, 1, 0, 0, nullptr);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->Size(), 2u);
        EXPECT_GE(ResFile::GetLiveNum(), before + 3) << "head, body and cape files open with their models";
        RESObjReleaseAddList();
        pchr_release_resfiles();
        WAZBlockFree();
        EXPECT_EQ(ResFile::GetLiveNum(), before) << "scene " << n;
    }
}
}  // namespace
