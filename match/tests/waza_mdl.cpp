// A participant rebuilt for a special-move scene on the character fixture: his head and body as
// copies in the scene's blocks, the expansion carrying the head, the node callback, his scale and
// an extra body part; a character that is not registered stops the game naming it.
#include <gtest/gtest.h>

#include <cstring>

#include "app/work.h"
#include "chara/WazaNodeCalcWorldCallback.h"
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
