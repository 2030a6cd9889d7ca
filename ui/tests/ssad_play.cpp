// The sprite player's slots (time, ends, loops, pauses, controls, textures) and its drawing, read
// back from the drawing order table.
#include <cmath>
#include <fstream>
#include <sstream>

#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "tools/lib/ssa_build.h"
#include "tools/lib/tex_format.h"
#include "ui/tests/ssad_testing.h"

using namespace ssadtest;

namespace {

class SsadPlay : public SsadTest {
protected:
    void SetUp() override {
        SsadTest::SetUp();
        klvwk.wide = 0;
        klvResetOT();
        klvSetSprtMend();
        static std::vector<u8> tex = [] {
            texfmt::Image img;
            img.w = img.h = 64;
            img.argb.assign(64 * 64, 0xFFFFFFFF);
            std::string err;
            return texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
        }();
        if (!klvIsTexEnable(3)) klvTexOpen(tex.data(), 3);
    }
    static std::vector<OT_TAG*> packets(int layer) {
        std::vector<OT_TAG*> v;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) v.push_back(klvPtr<OT_TAG>(a));
        return v;
    }
    static ENTRY_INFO* info(OT_TAG* t) { return klvPtr<ENTRY_INFO>(t->payload); }
    static ENTRY_PRM* prm(OT_TAG* t) { return klvPtr<ENTRY_PRM>(info(t)->prm); }
    // A root and one part: AREA (10, 20, 42, 52), origin (16, 16), texture 0 of the table.
    static Ssad card(u32 end = 10) { return Ssad(end, 2).part(1, 0, -1).part(0, 0, -1, {10, 20, 42, 52}, 16, 16, 0); }
};

// Records what the callback is handed.
struct Recorder : SpriteAnimationCallback {
    int answer = 0;
    std::vector<PRIM_SPR> prims;
    std::vector<s32> ids;
    std::vector<long> xs;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long, f32, PRIM_SPR* prim) override {
        ids.push_back(ud ? ud->lRect[0] : -1);
        xs.push_back(x);
        if (prim) prims.push_back(*prim);
        return answer;
    }
};

TEST_F(SsadPlay, EndsLoopsAndKeeps) {
    struct Case {
        u32 flags;
        int steps;
        s32 time;
        u32 flagsAfter;
        int playNum;
    };
    const Case cases[] = {
        {0x50, 40, 319, 0x20 | 0x10 | 0x40, 1},  // keep: rests on its last frame
        {0x40, 11, 319, 0x20 | 0x40, 1},         // ended, drawn once more
        {0x40, 12, 319, 0, 0},                   // and stopped by the next Exec
        {0x48, 12, 32, 0x48 | 0x2, 1},           // loop: the overshoot is dropped, then 32 more
        {0x1050, 40, 0, 0x1050 | 0x20, 1},       // reversed: ends at 0
    };
    for (const Case& c : cases) {
        CSprAnim a;
        ASSERT_EQ(load(a, card()), 0);
        ASSERT_EQ(a.PlaySsa(0, 100, 0, 0, c.flags, nullptr), 0);
        EXPECT_EQ(a.pstPlay[0].lTime, -1);
        for (int i = 0; i < c.steps; i++) a.Exec(32, 0);
        EXPECT_EQ(a.pstPlay[0].lTime, c.time) << std::hex << c.flags;
        EXPECT_EQ(a.pstPlay[0].ulFlags, c.flagsAfter) << std::hex << c.flags;
        EXPECT_EQ(a.sPlayNum, c.playNum) << std::hex << c.flags;
    }
}

TEST_F(SsadPlay, StepsPausesAndSlots) {
    CSprAnim a;
    ASSERT_EQ(load(a, card(100), 3), 0);
    a.PlaySsa(0, 100, 0, 0, 0x8, nullptr);
    a.Exec(32, 0);  // starts at 0
    const std::pair<int, int> steps[] = {{0, 1}, {-5, 1}, {1000, 128}, {32, 32}};
    for (auto [step, adv] : steps) {
        const s32 t = a.pstPlay[0].lTime;
        a.Exec(step, 0);
        EXPECT_EQ(a.pstPlay[0].lTime, t + adv) << step;
    }
    a.PauseSsa(0, false);
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].lTime, 162);
    a.PauseSsa(0, true);
    EXPECT_EQ(a.pstPlay[0].lTime, 0);
    a.CancelPauseSsa(0);
    a.ShowSsa(0, false);
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].lTime, 0) << "hidden: frozen";
    a.ShowSsa(0, true);
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].lTime, 32);
    a.UpdateFrame(0, 99999);
    EXPECT_EQ(a.pstPlay[0].lTime, 3200);
    // Slot numbers: a negative slot is refused; playing an active slot again counts it once.
    EXPECT_EQ(a.PlaySsa(-1, 0, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(a.PlaySsa(3, 0, 0, 0, 0, nullptr), -1);
    EXPECT_EQ(a.sPlayNum, 1);
    a.PlaySsa(0, 100, 0, 0, 0x40, nullptr);
    EXPECT_EQ(a.sPlayNum, 1);
    a.EndSsa(0);
    EXPECT_EQ(a.sPlayNum, 0);
    a.EndSsa(0);
    EXPECT_EQ(a.sPlayNum, 0);
}

TEST_F(SsadPlay, Controls) {
    CSprAnim a;
    ASSERT_EQ(load(a, card(100)), 0);
    a.PlaySsa(0, 100, 0, 0, 0x8, nullptr);
    MOVE_CONTROL m{};
    m.ulType = 1;
    m.lTargetX = 10;
    m.lTargetY = -4;
    m.lSpeedX = 64;  // 4 pixels per Exec
    m.lSpeedY = -32;
    ALPHA_CONTROL al{1, 0.5f, -0.25f};
    a.pstPlay[0].pMove = &m;
    a.pstPlay[0].pAlphaCtl = &al;
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].lX, 4);
    EXPECT_EQ(a.pstPlay[0].lY, -2);
    EXPECT_FLOAT_EQ(a.pstPlay[0].fAlpha, 0.75f);
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].pAlphaCtl, nullptr);
    EXPECT_EQ(al.ulActive, 0u);
    EXPECT_FLOAT_EQ(a.pstPlay[0].fAlpha, 0.5f);
    a.Exec(32, 0);
    EXPECT_EQ(a.pstPlay[0].lX, 10) << "limited to the target";
    EXPECT_EQ(a.pstPlay[0].lY, -4);
    EXPECT_EQ(a.pstPlay[0].pMove, nullptr);
    EXPECT_EQ(m.ulType, 0u);
    // Proportional ease: half the way per frame, snapping within a pixel.
    MOVE_CONTROL e{};
    e.ulType = 3;
    e.lTargetX = 100;
    const f32 half = 0.5f;
    std::memcpy(&e.lSpeedX, &half, 4);
    a.SSA_SetOffset(0, 0, 0);
    a.pstPlay[0].pMove = &e;
    a.Exec(64, 0);
    EXPECT_EQ(a.pstPlay[0].lX, 75);
    // A control still attached at the end is told it is done.
    a.EndSsa(0);
    EXPECT_EQ(e.ulType, 0u);
}

TEST_F(SsadPlay, TextureTable) {
    CSprAnim a;
    a.SSA_alloc(1);
    a.SSA_set_texture(5, 100);
    a.SSA_set_texture(5, 100);
    EXPECT_EQ(a.SSA_getTextureMax(), 1);
    a.SSA_set_texture(-1, 7);
    a.SSA_set_texture(-1, 8);
    EXPECT_EQ(a.SSA_getTextureMax(), 3) << "negative ids are not looked up";
    for (int i = 0; i < 65; i++) a.SSA_set_texture(10 + i, 200 + i);
    EXPECT_EQ(a.SSA_getTextureMax(), 64);
    EXPECT_EQ(a.SSA_getFileLabel(63), 200 + 60);
    a.SSA_set_textureIdx(2, 40, 41000);
    EXPECT_EQ(a.SSA_getTexturePage(2), 40);
    EXPECT_EQ(a.SSA_getFileLabel(2), 41000);
    a.SSA_set_textureIdx(2, -1, 9);
    EXPECT_EQ(a.SSA_getFileLabel(2), 41000);
    a.SSA_set_DirectUseTextureMax(2);
    a.SSA_set_DirectUseTextureIdx(1, 77);
    a.SSA_set_DirectUseTextureIdx(2, 78);
    EXPECT_EQ(a.SSA_getTexturePage(1), 77);
    EXPECT_EQ(a.SSA_getTexturePage(2), 40);
}

TEST_F(SsadPlay, DrawsTheQuad) {
    struct Case {
        const char* what;
        Ssad f;
        s32 x0, y0, x1, y1;   // quad corners top-left and bottom-right, pixels
        f32 uL, uR;           // texture u at the left and right corners, texels
        u32 alpha;
    };
    auto with = [](auto add) {
        Ssad f = card();
        add(f);
        return f;
    };
    const Case cases[] = {
        {"plain", card(), 84, 34, 116, 66, 11, 41, 0x80},
        {"SCAX -1 mirrors the quad", with([](Ssad& f) { f.keys("SCAX", {{0, -1000, 0, 0, 0, 0, 0}}); }), 84, 34, 116, 66, 11, 41, 0x80},
        {"FLPH swaps u", with([](Ssad& f) { f.params("FLPH", {{0, 1}}); }), 84, 34, 116, 66, 41, 11, 0x80},
        {"half scale", with([](Ssad& f) { f.keys("SCAX", {{0, 500, 0, 0, 0, 0, 0}}); }), 92, 34, 108, 66, 11, 41, 0x80},
        {"TRAN 0.5", with([](Ssad& f) { f.keys("TRAN", {{0, 500, 0, 0, 0, 0, 0}}); }), 84, 34, 116, 66, 11, 41, 0x40},
    };
    for (const Case& c : cases) {
        SetUp();
        CSprAnim a;
        ASSERT_EQ(load(a, c.f), 0);
        a.SSA_set_texture(3, 30003);
        Recorder rec;
        a.PlaySsa(0, 100, 100, 50, 0, &rec);
        a.Draw();
        EXPECT_TRUE(packets(100).empty()) << "not drawn before the first Exec";
        a.Exec(32, 0);
        g_ssaCallbackNeed_f = 1;
        a.Draw();
        g_ssaCallbackNeed_f = 0;
        ASSERT_EQ(rec.prims.size(), 1u) << c.what;
        EXPECT_EQ(rec.prims[0].attr, 0x1E1u) << c.what;
        auto p = packets(100);
        ASSERT_EQ(p.size(), 1u) << c.what;
        EXPECT_EQ(info(p[0])->tex, 3);
        const ENTRY_PRM* e = prm(p[0]);
        // corners: top-left, bottom-left, bottom-right, top-right
        EXPECT_FLOAT_EQ(e->xy[0][0], f32(c.x0)) << c.what;
        EXPECT_FLOAT_EQ(e->xy[0][1], f32(c.y0)) << c.what;
        EXPECT_FLOAT_EQ(e->xy[2][0], f32(c.x1)) << c.what;
        EXPECT_FLOAT_EQ(e->xy[2][1], f32(c.y1)) << c.what;
        EXPECT_FLOAT_EQ(e->xy[1][0], f32(c.x0)) << c.what;
        EXPECT_FLOAT_EQ(e->xy[3][1], f32(c.y0)) << c.what;
        EXPECT_FLOAT_EQ(e->uv[0][0] * 64, c.uL) << c.what;
        EXPECT_FLOAT_EQ(e->uv[0][1] * 64, 21) << c.what;
        EXPECT_FLOAT_EQ(e->uv[2][0] * 64, c.uR) << c.what;
        EXPECT_FLOAT_EQ(e->uv[2][1] * 64, 51) << c.what;
        EXPECT_EQ(e->col[0], c.alpha << 24 | 0x808080u) << c.what;
    }
}

TEST_F(SsadPlay, AlphaColoursAndBlend) {
    // TRAN 0.5 on the root and on the part: alpha 32.
    {
        Ssad f(10, 2);
        f.part(1, 0, -1).keys("TRAN", {{0, 500, 0, 0, 0, 0, 0}});
        f.part(0, 0, -1, {0, 0, 8, 8}, 0, 0, 0).keys("TRAN", {{0, 500, 0, 0, 0, 0, 0}});
        f.chunk("TBDT", {2});
        CSprAnim a;
        ASSERT_EQ(load(a, f), 0);
        a.SSA_set_texture(3, 1);
        Recorder rec;
        a.PlaySsa(0, 101, 0, 0, 0x40, &rec);
        a.Exec(32, 0);
        g_ssaCallbackNeed_f = 1;
        a.Draw();
        g_ssaCallbackNeed_f = 0;
        ASSERT_EQ(packets(101).size(), 1u);
        EXPECT_EQ(prm(packets(101)[0])->col[0] >> 24, 32u);
        EXPECT_EQ(info(packets(101)[0])->semi, 2) << "blend type 2";
        ASSERT_EQ(rec.prims.size(), 1u);
        EXPECT_EQ(rec.prims[0].attr, 0x1E2u | 0x2000u | 0x10000u) << "wide layout";
    }
    // Corner colours: 0xFF becomes 0x7F, bytes 0 and 2 change places, corners go to their places.
    {
        Ssad f(10, 2);
        f.part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}, 0, 0, 0);
        f.colours({{0, 2, 0, 0, 0, 0, 0, 0, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF102030}});
        CSprAnim a;
        ASSERT_EQ(load(a, f), 0);
        a.SSA_set_texture(3, 1);
        a.PlaySsa(0, 102, 0, 0, 0, nullptr);
        a.Exec(32, 0);
        a.Draw();
        ASSERT_EQ(packets(102).size(), 1u);
        const ENTRY_PRM* e = prm(packets(102)[0]);
        EXPECT_EQ(e->col[0], 0x807F0000u);  // top-left
        EXPECT_EQ(e->col[3], 0x80007F00u);  // top-right
        EXPECT_EQ(e->col[1], 0x8000007Fu);  // bottom-left
        EXPECT_EQ(e->col[2], 0x80181008u);  // bottom-right
    }
    // One colour: its alpha scales the part's.
    {
        Ssad f(10, 2);
        f.part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}, 0, 0, 0);
        f.colours({{0, 1, 0, 0, 0, 0, 0, 0, 0x800000FF, 0, 0, 0}});
        CSprAnim a;
        ASSERT_EQ(load(a, f), 0);
        a.SSA_set_texture(3, 1);
        a.PlaySsa(0, 103, 0, 0, 0, nullptr);
        a.Exec(32, 0);
        a.Draw();
        ASSERT_EQ(packets(103).size(), 1u);
        EXPECT_EQ(prm(packets(103)[0])->col[0], 0x407F0000u);
    }
}

TEST_F(SsadPlay, UserDataAndCallbacks) {
    // A type-2 part with a callback key: the callback runs, nothing is queued. A sound key whose
    // label is unknown leaves its part undrawn that frame. The root's key gets whole pixels.
    Ssad f(10, 4);
    f.part(1, 0, -1).keys("POSX", {{0, 7000, 0, 0, 0, 0, 0}}).user({{0, 2, {300, 0, 0, 0}, ""}});
    f.part(2, 0, -1, {0, 0, 8, 8}).user({{0, 2, {100, 1, 2, 3}, ""}});
    f.part(0, 1, -1, {0, 0, 8, 8}).user({{0, 8, {0, 0, 0, 0}, "no_such_sound_label"}});
    f.part(0, 2, -1, {0, 0, 8, 8}).user({{0, 2, {200, 0, 0, 0}, ""}});
    CSprAnim a;
    ASSERT_EQ(load(a, f), 0);
    a.SSA_set_texture(3, 1);
    Recorder rec;
    rec.answer = 0;
    a.PlaySsa(0, 104, 5, 0, 0, &rec);
    a.Exec(32, 0);
    a.Draw();
    ASSERT_EQ(rec.ids.size(), 3u);
    EXPECT_EQ(rec.ids[0], 300);
    EXPECT_EQ(rec.xs[0], 12) << "root: slot offset plus position, pixels";
    EXPECT_EQ(packets(104).size(), 1u) << "only the last part is drawn";
    // A callback answering 1 keeps its part from being drawn.
    SetUp();
    rec.answer = 1;
    a.Draw();
    EXPECT_TRUE(packets(104).empty());
    // A never-played slot draws nothing.
    CSprAnim b;
    ASSERT_EQ(load(b, f, 2), 0);
    b.PlaySsa(1, 105, 0, 0, 0, nullptr);
    b.SSA_Draw(0);
    b.SSA_Draw(-1);
    EXPECT_TRUE(packets(105).empty());
}

// What a part's user-data callback places on the part follows the part on a 4:3 screen, so it is
// handed the part marked as wide-laid when the slot plays wide, and unmarked otherwise.
TEST_F(SsadPlay, UserDataCallbacksSeeAWidePlayedPartAsWide) {
    Ssad f(10, 2);
    f.part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}).user({{0, 2, {800, 0, 0, 0}, ""}});
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide slot" : "plain slot");
        CSprAnim a;
        ASSERT_EQ(load(a, f), 0);
        a.SSA_set_texture(3, 1);
        Recorder rec;
        a.PlaySsa(0, 104, 5, 0, wide ? SSA_WIDE : 0, &rec);
        a.Exec(32, 0);
        a.Draw();
        ASSERT_EQ(rec.prims.size(), 1u);
        EXPECT_EQ(rec.ids[0], 800);
        EXPECT_EQ((rec.prims[0].attr & SPR_WIDE) != 0, wide);
        SetUp();
    }
}

TEST_F(SsadPlay, RotationAboutTheOrigin) {
    // A 32 x 32 part with its origin at its centre, a quarter turn: the corners turn about it.
    Ssad f(10, 2);
    f.part(1, 0, -1).part(0, 0, -1, {0, 0, 32, 32}, 16, 16, 0).keys("ANGL", {{0, 15708, 0, 0, 0, 0, 0}});
    put_le32(&f.b[28], 10000);
    CSprAnim a;
    ASSERT_EQ(load(a, f), 0);
    a.SSA_set_texture(3, 1);
    a.PlaySsa(0, 106, 100, 100, 0, nullptr);
    a.Exec(32, 0);
    a.Draw();
    ASSERT_EQ(packets(106).size(), 1u);
    const ENTRY_PRM* e = prm(packets(106)[0]);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(std::fabs(e->xy[i][0] - 100), 16, 0.2) << i;
        EXPECT_NEAR(std::fabs(e->xy[i][1] - 100), 16, 0.2) << i;
    }
    // the top-left corner went to the bottom-left (a negative angle on screen turns it that way)
    EXPECT_NEAR(e->xy[0][0], 84, 0.2);
    EXPECT_NEAR(e->xy[0][1], 116, 0.2);
}

TEST_F(SsadPlay, LayoutAndClone) {
    Ssad f(10, 3);
    f.part(1, 0, -1);
    f.part(0, 0, -1, {10, 20, 42, 52}, 16, 16, 0).params("HIDE", {{0, 1}});
    f.name("ball");
    f.part(0, 1, -1, {0, 0, 8, 4}, 0, 0, 0);
    CSprAnim a;
    ASSERT_EQ(load(a, f), 0);
    long n = -1;
    SS_LAYOUT* l = a.GetLayoutData(0, &n);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(l[0].cHide, 1);
    EXPECT_EQ(l[0].sX, -16 * 16);
    EXPECT_EQ(l[0].sW, 32 * 16);
    EXPECT_EQ(l[0].sU, 11 * 16);
    EXPECT_EQ(l[1].sH, 4 * 16);
    EXPECT_EQ(CSprAnim::SearchLayoutData("ball", l, n), &l[0]);
    EXPECT_EQ(CSprAnim::SearchLayoutData("none", l, n), nullptr);
    // Clone: same data, own slots, nothing playing.
    a.SSA_set_texture(3, 1);
    a.PlaySsa(0, 107, 0, 0, 0x8, nullptr);
    CSprAnim* c = a.Clone();
    EXPECT_EQ(c->sPlayNum, 0);
    EXPECT_EQ(c->sSlotNum, 1);
    EXPECT_NE(c->pstData, a.pstData);
    EXPECT_EQ(c->pstData[0].stData.pParts, a.pstData[0].stData.pParts);
    EXPECT_EQ(c->SSA_getTexturePage(0), 3);
    delete c;
}

}  // namespace

namespace {

// The now-loading mark of the sample disc, built from its source as the disc build does: the ball
// sits at the lower right of the 4:3 picture and turns a quarter in 15 frames.
TEST_F(SsadPlay, NowLoadingMarkTurnsAtTheLowerRight) {
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/data/sprites/nld.txt");
    std::stringstream text;
    text << in.rdbuf();
    SsaAnim anim;
    std::string err;
    ASSERT_TRUE(ssaParseSource(text.str(), "nld.txt", &anim, &err)) << err;
    const std::vector<u8> bytes = ssaWrite(anim, "nld.txt", &err);
    ASSERT_FALSE(bytes.empty()) << err;
    Ssad f;
    f.b = bytes;
    CSprAnim a;
    ASSERT_EQ(load(a, f), 0);
    EXPECT_EQ(a.pstData[0].stData.pParts[1].lMyID, 0);
    EXPECT_EQ(a.pstData[0].stData.pParts[1].lParentID, -1);
    a.SSA_set_texture(3, 30016);
    a.PlaySsa(0, 108, 0, 0, 0x48, nullptr);
    a.Exec(32, 0);
    f32 first[4][2];
    for (int frame : {0, 15}) {
        SetUp();
        a.UpdateFrame(0, frame * 32);
        a.Draw();
        auto p = packets(108);
        ASSERT_EQ(p.size(), 1u) << frame;
        const ENTRY_PRM* e = prm(p[0]);
        f32 cx = 0, cy = 0;
        for (int i = 0; i < 4; i++) cx += e->xy[i][0] / 4, cy += e->xy[i][1] / 4;
        // 716 in the wide layout is 610 on a 4:3 picture of 640 x 480
        EXPECT_NEAR(cx, 610, 0.5) << frame;
        EXPECT_NEAR(cy, 430, 0.5) << frame;
        if (frame == 0) {
            for (int i = 0; i < 4; i++) first[i][0] = e->xy[i][0], first[i][1] = e->xy[i][1];
            EXPECT_NEAR(first[0][0], 594, 0.1);
            EXPECT_NEAR(first[0][1], 414, 0.1);
        } else {
            // turned a quarter: each corner stands where its neighbour stood
            EXPECT_NEAR(e->xy[0][0], first[1][0], 0.3);
            EXPECT_NEAR(e->xy[0][1], first[1][1], 0.3);
        }
    }
}

}  // namespace

namespace {

// A sound label that fills its whole 256-byte field has no terminating zero: it is looked up as
// its first 255 bytes (never read past the field) and, found or not, leaves the part undrawn.
TEST_F(SsadPlay, FullLengthSoundLabelStaysInsideItsField) {
    Ssad f(10, 2);
    f.part(1, 0, -1).part(0, 0, -1, {0, 0, 8, 8}, 0, 0, 0).user({{0, 8, {0, 0, 0, 0}, std::string(299, 's')}});
    CSprAnim a;
    ASSERT_EQ(load(a, f), 0);
    ASSERT_EQ(a.pstData[0].stData.pParts[1].UDAT.pKey[0].szText[255], 's');
    a.SSA_set_texture(3, 1);
    a.PlaySsa(0, 109, 0, 0, 0, nullptr);
    a.Exec(32, 0);
    a.Draw();
    EXPECT_TRUE(packets(109).empty());
}

// A sine-eased move runs from where it finds the slot to its target and reports done there.
TEST_F(SsadPlay, SineEasedMoveEndsOnItsTarget) {
    CSprAnim a;
    ASSERT_EQ(load(a, card(100)), 0);
    a.PlaySsa(0, 100, 10, 20, 0x8, nullptr);
    MOVE_CONTROL m{};
    m.ulType = 2;
    m.lTargetX = 110;
    m.lTargetY = -80;
    m.fPhaseSpeed = 2880.0f / (4 * 32);  // a quarter turn in four frames
    a.pstPlay[0].pMove = &m;
    s32 last = 10;
    for (int i = 0; i < 4; i++) {
        a.Exec(32, 0);
        EXPECT_GT(a.pstPlay[0].lX, last) << i;
        last = a.pstPlay[0].lX;
    }
    EXPECT_EQ(a.pstPlay[0].lX, 110);
    EXPECT_EQ(a.pstPlay[0].lY, -80);
    EXPECT_EQ(a.pstPlay[0].pMove, nullptr);
    EXPECT_EQ(m.ulType, 0u);
}

}  // namespace
