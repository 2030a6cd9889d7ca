// Particle effects: the handle ring, the particle model against hand-computed values, pools,
// projects laid out by hand, broken projects and the drawn colour and size over life.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "platform/addr.h"
#include "platform/nw4r/ef/ef_data.h"
#include "tools/lib/effect_build.h"

using nw4r::ef::Effect;

namespace {

// Project bytes live in MEM1 like loaded data (relocation writes into them).
struct Project {
    u8* eff = nullptr;
    u8* tex = nullptr;
    u32 effSize = 0, texSize = 0;
};

Project load(const std::string& desc) {
    std::vector<u8> e, t;
    std::string err;
    EXPECT_TRUE(effbuild::build(desc, &e, &t, &err)) << err;
    Project p;
    p.effSize = u32(e.size());
    p.texSize = u32(t.size());
    p.eff = static_cast<u8*>(klvMemGet(p.effSize, 32, 0));
    p.tex = static_cast<u8*>(klvMemGet(p.texSize ? p.texSize : 32, 32, 0));
    std::memcpy(p.eff, e.data(), e.size());
    if (!t.empty()) std::memcpy(p.tex, t.data(), t.size());
    klvEffAddPrj(p.eff, p.effSize, p.tex, p.texSize);
    klvEffRelocate();
    return p;
}

void start(int effects, int emitters, int managers, int particles) {
    static bool up = false;
    if (!up) {
        libtest::start2D();
        up = true;
    }
    klvEffReset();
    klvEffInit(nullptr, effects, emitters, managers, particles);
}

void frame() {
    Mtx cam;
    PSMTXIdentity(cam);
    const f32 pos[3] = {0, 0, 0};
    klvEffCalc(cam, pos, 0.1f, 100.0f);
}

const nw4r::ef::Particle* firstParticle(u32 h) {
    return klvPtr<Effect>(h)->GetRootEmitter()->GetParticleManager()->first;
}

TEST(Effects, RingOf1024KeepsTheNewestAndRetiresTheOldest) {
    start(1100, 1100, 1100, 16);
    load("emitter STAY rate=0 life=10\n");
    std::vector<u32> h;
    for (int i = 0; i < 1024; i++) h.push_back(klvEffCreate("STAY", 0.0f, nullptr));
    for (u32 x : h) ASSERT_NE(x, 0u);
    EXPECT_EQ(g_nHandleID, 0);  // wrapped
    const u32 newest = klvEffCreate("STAY", 0.0f, nullptr);
    ASSERT_NE(newest, 0u);
    EXPECT_EQ(g_pHandleList[0], newest);
    EXPECT_EQ(g_nHandleID, 1);
    // Retired, it stays alive until the effect library finishes it at the next update.
    EXPECT_TRUE(klvEffIsEnable(h[0]));
    frame();
    EXPECT_FALSE(klvEffIsEnable(h[0]));
    int live = 0;
    for (int i = 0; i < 1024; i++) live += klvEffIsEnable(g_pHandleList[i]);
    EXPECT_EQ(live, 1024);
    EXPECT_TRUE(klvEffIsEnable(h[1]));
    // A dead entry is reused before any live one is retired.
    klvEffDestroy(h[5]);
    frame();
    const u32 again = klvEffCreate("STAY", 0.0f, nullptr);
    EXPECT_EQ(g_pHandleList[5], again);
    EXPECT_EQ(g_nHandleID, 6);
    EXPECT_TRUE(klvEffIsEnable(h[1]));
    for (u32 x : h) EXPECT_LT(x, 0x80000000u);  // handles fit 32 bits as positive values
}

TEST(Effects, UnknownNameAndZeroHandle) {
    start(4, 4, 4, 4);
    load("emitter A life=5\n");
    EXPECT_EQ(klvEffCreate("B", 0.0f, nullptr), 0u);
    EXPECT_EQ(g_nHandleID, 0);
    EXPECT_EQ(g_pHandleList[0], 0u);
    EXPECT_FALSE(klvEffIsEnable(0));
    klvEffDestroy(0);
    klvEffSetPos(0, 0.0f, nullptr);
    klvEffEmitSetScale(0, 1, 2, 3);
}

// One particle born at the root with v0 and gravity g: after n more frames it is at
// p0 + n v0 + g n (n - 1) / 2, its velocity turned by the yaw.
TEST(Effects, ParticlePathUnderGravity) {
    start(4, 4, 4, 4);
    load("emitter ONE frames=1 rate=1 life=100 vel=0.1,0.2,0 grav=0,-0.01,0\n");
    const f32 pos[3] = {1.0f, 2.0f, 3.0f};  // library frame: to (2, 3, 1)
    const f32 yaw = 3.14159265f / 2;        // a quarter turn: x goes to -z
    const u32 h = klvEffCreate("ONE", yaw, pos);
    frame();  // born here at the root
    const nw4r::ef::Particle* p = firstParticle(h);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->pos.x, 2.0f, 1e-5);
    EXPECT_NEAR(p->pos.y, 3.0f, 1e-5);
    EXPECT_NEAR(p->pos.z, 1.0f, 1e-5);
    for (int i = 0; i < 10; i++) frame();
    const f32 n = 10;
    EXPECT_NEAR(p->pos.x, 2.0f, 1e-4);
    EXPECT_NEAR(p->pos.y, 3.0f + n * 0.2f - 0.01f * n * (n - 1) / 2, 1e-4);  // 4.55
    EXPECT_NEAR(p->pos.z, 1.0f - n * 0.1f, 1e-4);                            // 0
    EXPECT_NEAR(p->vel.y, 0.2f - 0.01f * n, 1e-5);
    EXPECT_EQ(p->age, 10);
    // Paused by the library's flag, the frame loop skips the update; destroyed, it finishes.
    klvEffDestroy(h);
    EXPECT_TRUE(klvEffIsEnable(h));
    frame();
    EXPECT_FALSE(klvEffIsEnable(h));
}

TEST(Effects, LifeAndPoolExhaustion) {
    start(2, 2, 2, 5);
    load("emitter MANY rate=10 life=3\nemitter FEW frames=2 rate=1 life=2\n");
    const u32 a = klvEffCreate("MANY", 0.0f, nullptr);
    const u32 b = klvEffCreate("FEW", 0.0f, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(klvEffCreate("MANY", 0.0f, nullptr), 0u);  // no effect left in the pool
    frame();
    auto* mm = nw4r::ef::EffectSystem::GetInstance()->GetMemoryManager();
    EXPECT_EQ(klvPtr<Effect>(a)->GetNumParticle(), 5);  // the pool of 5 ran out
    EXPECT_EQ(klvPtr<Effect>(b)->GetNumParticle(), 0);
    EXPECT_EQ(mm->GetNumFreeParticle(), 0);
    // FEW finds no particle free while MANY holds the pool, and ends after its two frames.
    for (int i = 0; i < 6; i++) frame();
    EXPECT_FALSE(klvEffIsEnable(b));
    EXPECT_TRUE(klvEffIsEnable(a));
    klvEffDestroyAll();
    frame();
    EXPECT_FALSE(klvEffIsEnable(a));
    frame();
    EXPECT_EQ(mm->GetNumFreeEffect(), 2);
    EXPECT_EQ(mm->GetNumFreeParticle(), 5);
    EXPECT_EQ(mm->GetNumFreeEmitter(), 2);
}

TEST(Effects, RootEmitterScaleAndDrawFlag) {
    start(4, 4, 4, 4);
    load("emitter A life=5\n");
    const u32 h = klvEffCreate("A", 0.0f, nullptr);
    klvEffEmitSetScale(h, 1, 2, 3);
    f32 x = 0, y = 0, z = 0;
    klvEffEmitGetScale(h, &x, &y, &z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    const Vec s = klvPtr<Effect>(h)->GetRootEmitter()->GetScale();  // stored (y, z, x)
    EXPECT_EQ(s.x, 2);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.z, 1);
    klvEffEmitMulScale(h, 2, 2, 2);
    klvEffEmitGetScale(h, &x, nullptr, &z);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(z, 6);
    klvEffEmitSetFlagDisableDraw(h, true);
    EXPECT_EQ(klvPtr<Effect>(h)->GetRootEmitter()->GetFlag() & 2u, 2u);
    klvEffEmitSetFlagDisableDraw(h, false);
    EXPECT_EQ(klvPtr<Effect>(h)->GetRootEmitter()->GetFlag() & 2u, 0u);
}

// Byte-for-byte project: header and one emitter record written at their offsets.
TEST(Effects, HandLaidProject) {
    start(4, 4, 4, 8);
    u8* f = static_cast<u8*>(klvMemGet(160, 32, 0));
    std::memset(f, 0, 160);
    const u8 head[16] = {'K', 'E', 'F', 'P', 0, 1, 0, 1, 0, 0, 0, 160, 0, 0, 0, 32};
    std::memcpy(f, head, sizeof head);
    u8* e = f + 32;
    std::memcpy(e, "HAND", 5);
    e[48] = 0, e[49] = 2;             // emitFrames 2
    e[50] = 0, e[51] = 7;             // life 7
    e[56] = 0x40, e[57] = 0x40;       // rate 3.0
    e[60] = 0x3F, e[61] = 0x80;       // velocity x 1.0
    e[88] = 0xBF, e[89] = 0x80;       // gravity y -1.0
    e[96] = 0xFF, e[99] = 0xFF;       // colour0 0xFF0000FF
    e[120] = 0, e[123] = 1;           // seed 1
    u8* t = static_cast<u8*>(klvMemGet(32, 32, 0));
    const u8 thead[16] = {'K', 'E', 'F', 'T', 0, 1, 0, 0, 0, 0, 0, 32, 0, 0, 0, 32};
    std::memset(t, 0, 32);
    std::memcpy(t, thead, sizeof thead);
    klvEffAddPrj(f, 160, t, 32);
    klvEffRelocate();
    const u32 h = klvEffCreate("HAND", 0.0f, nullptr);
    ASSERT_NE(h, 0u);
    frame();
    EXPECT_EQ(klvPtr<Effect>(h)->GetNumParticle(), 3);
    frame();
    const nw4r::ef::Particle* p = firstParticle(h);
    EXPECT_EQ(klvPtr<Effect>(h)->GetNumParticle(), 6);
    EXPECT_EQ(p->life, 7);
    frame();
    // The oldest three moved twice: x 1 + 1, y 0 then -1.
    const nw4r::ef::Particle* q = p;
    while (q->next) q = q->next;
    EXPECT_EQ(q->age, 2);
    EXPECT_FLOAT_EQ(q->pos.x, 2.0f);
    EXPECT_FLOAT_EQ(q->pos.y, -1.0f);
}

// Broken projects stop the game naming what is wrong.
TEST(EffectsDeath, BrokenProjectsAreFatal) {
    start(4, 4, 4, 4);
    std::vector<u8> e, t;
    std::string err;
    ASSERT_TRUE(effbuild::build("texture soft 8 soft\nemitter A tex=soft child=B\nemitter B\n", &e, &t, &err)) << err;
    struct Case {
        const char* name;
        void (*spoil)(std::vector<u8>& e, std::vector<u8>& t);
        const char* message;
    };
    const Case cases[] = {
        {"count past the end", [](std::vector<u8>& e, std::vector<u8>&) { e[7] = 3; }, "emitter table leaves the file"},
        {"size past the bytes", [](std::vector<u8>& e, std::vector<u8>&) { e[9] = 1; }, "size beyond its bytes"},
        {"wrong magic", [](std::vector<u8>& e, std::vector<u8>&) { e[0] = 'X'; }, "not an effect project"},
        {"child out of range", [](std::vector<u8>& e, std::vector<u8>&) { e[32 + 118] = 9; }, "emitter 0: child"},
        {"unterminated name", [](std::vector<u8>& e, std::vector<u8>&) { std::memset(&e[32], 'A', 32); },
         "emitter 0: name unterminated"},
        {"texture data past the end", [](std::vector<u8>&, std::vector<u8>& t) { t[32 + 27] = 0xF0; },
         "texture 0: data leaves the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> e2 = e, t2 = t;
        c.spoil(e2, t2);
        u8* pe = static_cast<u8*>(klvMemGet(u32(e2.size()), 32, 0));
        u8* pt = static_cast<u8*>(klvMemGet(u32(t2.size()), 32, 0));
        std::memcpy(pe, e2.data(), e2.size());
        std::memcpy(pt, t2.data(), t2.size());
        EXPECT_EXIT(klvEffAddPrj(pe, u32(e2.size()), pt, u32(t2.size())), ::testing::ExitedWithCode(70), c.message);
    }
    EXPECT_EXIT(klvEffAddPrj(nullptr, 0, nullptr, 0), ::testing::ExitedWithCode(70), "FAILED klv_eff");
    klvEffReset();
    alignas(32) static u8 buf[64 * 1024];
    EXPECT_EXIT(klvEffInit(buf + 4, 1, 1, 1, 1), ::testing::ExitedWithCode(70),
                "klvEffInit FAILED MEMORY ALIGNMENT 32byte");
}

TEST(Effects, InitInTheCallersBuffer) {
    start(1, 1, 1, 1);
    klvEffReset();
    u8* buf = static_cast<u8*>(klvMemGet(64 * 1024, 32, 0));
    const u32 used = klvEffInit(buf, 2, 3, 4, 5);
    // Pools 320+32, 1024+32, 768+32, 1152+32 and 608 bookkeeping, then the 4096-byte ring.
    EXPECT_EQ(used, 352u + 1056u + 800u + 1184u + 608u + 4096u);
    EXPECT_EQ((u8*)g_pHandleList, buf + 4000);
    EXPECT_EQ(klvwk.flag & KLV_FLAG_EFF_OWN, 0u);
    klvEffReset();
    EXPECT_EQ(klvEffInit(nullptr, 2, 3, 4, 5), 4000u + 4096u);
    EXPECT_NE(klvwk.flag & KLV_FLAG_EFF_OWN, 0u);
}

// One untextured particle drawn through an orthographic view: its colour and size half-way
// through its life, blended over the frame.
TEST(Effects, ColourAndSizeOverLifeDrawn) {
    start(2, 2, 2, 2);
    load("emitter DOT frames=1 rate=1 life=10 col0=FF0000FF col1=0000FF00 size0=20 size1=40\n");
    const f32 pos[3] = {0, 0, 0};
    const u32 h = klvEffCreate("DOT", 0.0f, pos);
    for (int i = 0; i < 6; i++) frame();  // born, then five frames: age 5
    ASSERT_EQ(firstParticle(h)->age, 5);
    klvBeforeRender();
    for (int y = 0; y < 456; y++)
        for (int x = 0; x < 640; x++) {
            GXHostSetEfbColor(x, y, 0x00FF0000u);
            GXHostSetEfbZ(x, y, 0xFFFFFF);
        }
    Mtx44 p;
    C_MTXOrtho(p, 228, -228, -320, 320, 0.0f, 100.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    // A camera 5 units in front of the particle, looking down -z.
    PSMTXTrans(klvsys.cam_mtx, 0.0f, 0.0f, -5.0f);
    effDraw();
    // Colour at age 5 of 10: r = 255 - 127, b = 127, alpha 128 over green.
    const u32 c = GXHostGetEfbColor(320, 228);
    auto blend = [](u32 s, u32 d, u32 a) {
        const u32 sf = a + (a >> 7), df = 255 - a + ((255 - a) >> 7);
        return (s * sf + d * df + 128) >> 8;
    };
    EXPECT_EQ(c >> 24, blend(128, 0, 128));
    EXPECT_EQ((c >> 16) & 255, blend(0, 255, 128));
    EXPECT_EQ((c >> 8) & 255, blend(127, 0, 128));
    // Half side 20 + 20 * 5 / 10 = 30 pixels.
    EXPECT_NE(GXHostGetEfbColor(320 + 29, 228), 0x00FF0000u);
    EXPECT_EQ(GXHostGetEfbColor(320 + 31, 228), 0x00FF0000u);
    EXPECT_NE(GXHostGetEfbColor(320, 228 - 29), 0x00FF0000u);
    EXPECT_EQ(GXHostGetEfbColor(320, 228 - 31), 0x00FF0000u);
    // Hidden by the draw-disable bit.
    for (int y = 0; y < 456; y++)
        for (int x = 0; x < 640; x++) GXHostSetEfbColor(x, y, 0x00FF0000u);
    klvEffEmitSetFlagDisableDraw(h, true);
    effDraw();
    EXPECT_EQ(GXHostGetEfbColor(320, 228), 0x00FF0000u);
}

}  // namespace
