// The model class: fall-off fades and curves, and the draw callback's alpha ids read back from the EFB.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chara/pchr.h"
#include "library/ScnObjCallback.h"
#include "library/klvScnMdl.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/gx/gx_host.h"
#include "tools/lib/falloff_build.h"

using namespace nw4r::g3d;

namespace {

// Builds small models from this text and checks the fall-off state and colour after timed updates,
// the material state after direct calls of the draw callback, and the EFB alpha after a real draw.
// Each test starts the scene, builds the resource file and constructs models on it, then destroys
// the models before releasing the file. Fall-off blocks are copied into library memory, because
// the first PlayFalloff checks them and rewrites them in place. Material 0 is white and 1 is skin,
// in the order listed.
const char* kTile =
    "file tile.glb\n"
    "model tile\n"
    "node tile - 0 0 0\n"
    "mat white color 1 1 1 1\n"
    "mat skin color 1 1 1 1 tev color0\n"
    "box tile white 0.8 0.8 0.8\n"
    "box tile skin 0.2 0.2 0.2 at 0.3 0.3 0.4\n";

KlvScnMdl* model(ResFile f) {
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0x180, 1, nullptr);
    EXPECT_NE(m, nullptr);
    return m;
}

TEST(KlvScnMdl, ConstructSizeAndFields) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kTile);
    u32 size = 0;
    // Without an allocator this is a size query: it returns null but fills in size.
    EXPECT_EQ(KlvScnMdl::Construct(nullptr, &size, f.GetResMdl(0), 0x180, 1, nullptr), nullptr);
    EXPECT_GT(size, sizeof(KlvScnMdl));
    EXPECT_EQ(size % 32, 0u);
    // An empty ResMdl gives no model, even with an allocator.
    EXPECT_EQ(KlvScnMdl::Construct(klvGetAllocator(0), &size, ResMdl(), 0x180, 1, nullptr), nullptr);
    int owner = 0;
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), &size, f.GetResMdl(0), 0x180, 40, &owner);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((void*)m->GetPDISP(), (void*)&owner);
    EXPECT_EQ(m->GetParent(), nullptr);
    EXPECT_EQ(m->GetAlphaID(), 0);
    EXPECT_TRUE(m->IsEnableFalloff());
    EXPECT_FALSE(m->IsEnableSkinColor());
    EXPECT_FALSE(m->IsEnableEdgeColor2());
    EXPECT_EQ(m->GetFalloffState(), 0u);
    EXPECT_EQ(m->GetFalloffColor()[3], 255.0f);
    EXPECT_TRUE(m->IsDerivedFrom(ScnMdl::GetTypeObjStatic()));
    // The class reports the type object of ScnMdl, so a type check cannot tell the two apart.
    EXPECT_TRUE(m->GetTypeObj() == ScnMdl::GetTypeObjStatic());
    m->Destroy();
    f.Release();
}

TEST(KlvScnMdl, FadeAndCurves) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kTile);
    KlvScnMdl* m = model(f);
    GXColor c;
    {
        SCOPED_TRACE("a fade to 0x80FF0000 over 0.5 s is half-way after 0.25 s");
        // The colour is ARGB, and the fade starts from black with alpha 255. Half-way, red is 255
        // / 2 = 127.5 and alpha (255 + 128) / 2 = 191.5; both lose their fraction.
        m->SetFalloff(0x80FF0000u, 0.5f);
        m->UpdateFalloff(0.25f);
        m->SetRegColor(&c);
        EXPECT_EQ(c.r, 127);
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.b, 0);
        EXPECT_EQ(c.a, 191);
        m->UpdateFalloff(0.25f);
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_DONE);
    }
    std::vector<falloff::Curve> curves(2);
    curves[0].name = "flash";
    curves[0].length = 30;
    curves[0].rgb[0].keys = {{0, 0, 0}, {15, 200, 0}, {30, 255, 0}};
    curves[0].rgb[1].constant = 10;
    curves[0].rgb[2].keys = {{0, 40, 0}, {30, 40, 0}};
    curves[1].name = "other";
    curves[1].length = 10;
    std::vector<u8> bytes = falloff::WriteFalloff(curves);
    u8* blk = static_cast<u8*>(klvMemGet((u32)bytes.size(), 32, 0));
    std::memcpy(blk, bytes.data(), bytes.size());
    // Read before the first PlayFalloff, because the fix-up replaces this offset with an address.
    const u32 arrOff = get_be32(blk + 16);
    {
        SCOPED_TRACE("without data, and with a name that is missing, the state stays");
        // Puts the model into FO_FADE, a state that the calls finding nothing to play must leave
        // alone.
        m->SetFalloff(0xFF000000u, 1.0f);
        m->PlayFalloff("flash", false);
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_FADE);
        m->SetFalloffData(blk, (u32)bytes.size());
        m->PlayFalloff("nothing", false);
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_FADE);
        EXPECT_EQ(blk[5], 1);  // fixed up by that first use
        EXPECT_EQ(get_be32(blk + 16), klvAddr(blk + arrOff));
    }
    {
        SCOPED_TRACE("a 30-frame curve ends one second after it starts, on its last keys");
        m->PlayFalloff("flash", false);
        EXPECT_EQ(get_be32(blk + 16), klvAddr(blk + arrOff));  // not fixed up twice
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_CURVE);
        EXPECT_EQ(m->GetFalloffColor()[3], 255.0f);
        // Curves run at 30 frames a second: 59 steps of 1/60 s reach frame 29.5, and the 60th
        // reaches the end at 30.
        for (int i = 0; i < 59; i++) m->UpdateFalloff(1.0f / 60.0f);
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_CURVE);
        m->UpdateFalloff(1.0f / 60.0f);
        EXPECT_EQ(m->GetFalloffState(), (u32)KlvScnMdl::FO_DONE);
        EXPECT_FLOAT_EQ(m->GetFalloffColor()[0], 255.0f);
        EXPECT_FLOAT_EQ(m->GetFalloffColor()[1], 10.0f);
        EXPECT_FLOAT_EQ(m->GetFalloffColor()[2], 40.0f);
    }
    {
        SCOPED_TRACE("Hermite between keys, exact at a key");
        m->PlayFalloff("flash", true);
        m->UpdateFalloff(0.25f);  // frame 7.5: half-way from 0 to 200 with flat slopes
        EXPECT_NEAR(m->GetFalloffColor()[0], 100.0f, 1e-3f);
        m->UpdateFalloff(0.25f);  // frame 15
        EXPECT_FLOAT_EQ(m->GetFalloffColor()[0], 200.0f);
        m->UpdateFalloff(0.6f);   // frame 33: wrapped to 3
        // The state is a set of bits. A looping curve keeps FO_CURVE past its end and gains
        // FO_WRAPPED, where the curve played without a loop went to FO_DONE.
        EXPECT_EQ(m->GetFalloffState(), (u32)(KlvScnMdl::FO_CURVE | KlvScnMdl::FO_LOOP | KlvScnMdl::FO_WRAPPED));
    }
    m->Destroy();
    // A new model starts in state 0, so a refusal shows as 0 and not as a state left from the
    // curve above.
    KlvScnMdl* m2 = model(f);
    {
        SCOPED_TRACE("a block whose curves leave it is refused");
        std::vector<u8> bad = falloff::WriteFalloff(curves);
        put_be32(bad.data() + 8, 1000);  // curve count past the end
        u8* b2 = static_cast<u8*>(klvMemGet((u32)bad.size(), 32, 0));
        std::memcpy(b2, bad.data(), bad.size());
        m2->SetFalloffData(b2, (u32)bad.size());
        m2->PlayFalloff("flash", false);
        EXPECT_EQ(m2->GetFalloffState(), 0u);
        EXPECT_EQ(b2[5], 0);
        std::vector<u8> bad2 = falloff::WriteFalloff(curves);
        // The red key offset sits 8 bytes into the curve's entry. Pointed at the last 4 bytes, it
        // leaves no room for three keys of 12 bytes each.
        put_be32(bad2.data() + arrOff + 8, (u32)bad2.size() - 4);  // keys of red leave the block
        std::memcpy(b2, bad2.data(), bad2.size());
        m2->SetFalloffData(b2, (u32)bad2.size());
        m2->PlayFalloff("flash", false);
        EXPECT_EQ(m2->GetFalloffState(), 0u);
        klvMemFree(b2);
    }
    m2->Destroy();
    // Comes before the free: the memory may be handed out again, and a later block at this address
    // must not pass for one the library has fixed up.
    KlvScnMdl::ForgetFalloffData(blk);
    klvMemFree(blk);
    f.Release();
}

// A block the fix-up cannot trust is refused whole, its bytes left as they were: one that says it
// is fixed up already (only this library fixes blocks up), a name table inside the header the
// fix-up rewrites, a block shorter than its header, a key frame that is not a number.
TEST(KlvScnMdl, FalloffBlocksTheFixUpCannotTrustAreRefused) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kTile);
    std::vector<falloff::Curve> curves(1);
    curves[0].name = "flash";
    curves[0].length = 30;
    curves[0].rgb[0].keys = {{0, 0, 0}, {15, 200, 0}, {30, 255, 0}};
    const std::vector<u8> good = falloff::WriteFalloff(curves);
    const u32 arr = get_be32(good.data() + 16);
    struct Case {
        const char* what;
        // The array offset is an argument because a lambda with captures does not convert to a
        // function pointer. The last case follows the red key offset at arr + 8 and skips one
        // 12-byte key to reach the second key's frame.
        void (*spoil)(std::vector<u8>&, u32 arr);
        u32 size;  // 0: the whole block
    } cases[] = {
        {"marked fixed up in the file", [](std::vector<u8>& b, u32) { b[5] = 1; }, 0},
        {"name table inside the header", [](std::vector<u8>& b, u32) { put_be32(b.data() + 12, 4); }, 0},
        {"shorter than its header, marked fixed up", [](std::vector<u8>& b, u32) { b[5] = 1; }, 6},
        {"a key frame that is not a number",
         [](std::vector<u8>& b, u32 a) { put_be32(b.data() + get_be32(b.data() + a + 8) + 12, 0x7FC00000u); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> bad = good;
        c.spoil(bad, arr);
        u8* blk = static_cast<u8*>(klvMemGet((u32)bad.size(), 32, 0));
        std::memcpy(blk, bad.data(), bad.size());
        KlvScnMdl* m = model(f);
        // A stated size of 6 takes in the mark at byte 5 but none of the words from 8 on. The
        // memory behind it is still the whole block, so the compare below can read it all.
        m->SetFalloffData(blk, c.size ? c.size : (u32)bad.size());
        m->PlayFalloff("flash", false);
        EXPECT_EQ(m->GetFalloffState(), 0u);
        EXPECT_EQ(std::memcmp(blk, bad.data(), bad.size()), 0);
        m->Destroy();
        KlvScnMdl::ForgetFalloffData(blk);
        klvMemFree(blk);
    }
    {
        SCOPED_TRACE("the same block, sound, is fixed up once and then shared");
        u8* blk = static_cast<u8*>(klvMemGet((u32)good.size(), 32, 0));
        std::memcpy(blk, good.data(), good.size());
        KlvScnMdl* a = model(f);
        KlvScnMdl* b = model(f);
        a->SetFalloffData(blk, (u32)good.size());
        b->SetFalloffData(blk, (u32)good.size());
        a->PlayFalloff("flash", false);
        // The block carries the mark by now, like the refused one above, but here the library set
        // it itself, so the second model may play it.
        b->PlayFalloff("flash", false);
        EXPECT_EQ(a->GetFalloffState(), (u32)KlvScnMdl::FO_CURVE);
        EXPECT_EQ(b->GetFalloffState(), (u32)KlvScnMdl::FO_CURVE);
        a->Destroy();
        b->Destroy();
        KlvScnMdl::ForgetFalloffData(blk);
        klvMemFree(blk);
    }
    f.Release();
}

TEST(KlvScnMdl, OwnerFlagsOverrideTheMaterials) {
    g3dtest::startScene();
    ResFile f = g3dtest::build(kTile);
    _PDISP owner{}, parent{};
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), nullptr, f.GetResMdl(0), 0x180, 1, &owner);
    ASSERT_NE(m, nullptr);
    ScnMdl::CopiedMatAccess mat(m, 0);
    MatState* st = mat.GetResMatPix().p;
    // The callback changes this state in place, so each case starts again from the saved copy.
    const MatState init = *st;
    // Added to 0x20, 0x40 brings blending and konst alpha 96, and 0x80 on top of that turns depth
    // writing off. 0x4000 or 0x8000 makes the destination alpha 0; otherwise it is the model's id,
    // here 4.
    struct Case {
        u16 flag;
        u8 blend;
        bool zUpdate;
        u8 dst;      // destination alpha written
        u8 k3a;      // konst colour 3 alpha
    } cases[] = {
        {0x20 | 0x40 | 0x80, GX_BM_BLEND, false, 4, 96},
        {0x20 | 0x40, GX_BM_BLEND, true, 4, 96},
        {0x20, GX_BM_NONE, true, 4, 255},
        {0, GX_BM_NONE, true, 4, 255},
        {0x4000, GX_BM_NONE, true, 0, 255},
        {0x8000, GX_BM_NONE, true, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        *st = init;
        st->konst[3] = GXColor{1, 2, 3, 255};
        owner.flag = c.flag;
        // A model keeps an id it already has, so the id is cleared and the count restarted; each
        // case that takes an id then gets the first one.
        m->SetAlphaID(0);
        MdlCB.InitAlphaID();
        MdlCB.ExecCallback_DRAW_OPA(IScnObjCallback::CALLBACK_TIMING_A, m, 0, nullptr);
        EXPECT_EQ(st->blendMode, c.blend);
        EXPECT_EQ(st->zUpdate, c.zUpdate);
        EXPECT_TRUE(st->dstAlphaOn);
        EXPECT_EQ(st->dstAlpha, c.dst);
        EXPECT_EQ(st->konst[3].a, c.k3a);
        if (!(c.flag & 0x20) && !(c.flag & 0xC000)) {
            EXPECT_EQ(st->konst[3].r, 0);  // the fall-off colour
        }
    }
    // A linked record's flags apply instead of the owner's; the owner's depth scale is kept.
    owner.flag = 0;
    owner.next = &parent;
    parent.flag = 0x4000;
    m->SetAlphaID(0);
    MdlCB.ExecCallback_DRAW_OPA(IScnObjCallback::CALLBACK_TIMING_A, m, 0, nullptr);
    EXPECT_EQ(st->dstAlpha, 0);
    // Nothing was drawn with an id, so the model still has none.
    EXPECT_EQ(m->GetAlphaID(), 0);
    m->Destroy();
    f.Release();
}

// 64 tiles in an 8 x 8 grid facing the camera, drawn with fresh ids.
struct Grid {
    ResFile f;
    std::vector<KlvScnMdl*> tiles;
};

// Tile i goes to column i % 8 and row i / 8, so tile 9 lands at (-3.125, 3.125). A joined model is
// pushed just before tile joinedAt; its matrix is set by the caller.
void drawGrid(Grid& g, int n, KlvScnMdl* joined = nullptr, int joinedAt = -1) {
    ScnRoot* r = klvGetScnRoot();
    while (r->Size()) r->Remove(0u);
    Camera cam = r->GetCamera(0);
    cam.SetOrtho(5, -5, -6.66f, 6.66f, 0.1f, 100.0f);
    Mtx view;
    Vec eye{0, 0, 10}, up{0, 1, 0}, at{0, 0, 0};
    C_MTXLookAt(view, &eye, &up, &at);
    cam.SetCameraMtxDirectly(view);
    for (int i = 0; i < n; i++) {
        Mtx m;
        PSMTXTrans(m, -4.375f + 1.25f * (i % 8), 4.375f - 1.25f * (i / 8), 0);
        g.tiles[i]->SetMtx(ScnObj::MTX_LOCAL, m);
        if (i == joinedAt) r->PushBack(joined);
        r->PushBack(g.tiles[i]);
    }
    r->CalcWorld();
    r->CalcView();
    r->GatherDrawScnObj();
    r->ZSort();
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    // Runs an empty frame first: GX clears the EFB as part of a copy, with the clear colour set
    // above, so the tiles are drawn over alpha 0.
    klvBeforeRender();
    klvDoneRender();
    klvBeforeRender();
    GXSetAlphaUpdate(GX_TRUE);
    MdlCB.InitAlphaID();
    // The frame is left open here, so the EFB still holds the picture when alphaAt reads it.
    r->DrawOpa();
}

// Needs a drawGrid first, for the world matrix and the picture. The matrix's last column is the
// model's origin, which is projected to a pixel; the cast keeps the colour's low byte, the alpha.
u8 alphaAt(KlvScnMdl* m) {
    Vec s;
    Mtx w;
    m->GetMtx(ScnObj::MTX_WORLD, w);
    klvGetScnRoot()->GetCurrentCamera().Project(&s, Vec{w[0][3], w[1][3], w[2][3]});
    return (u8)GXHostGetEfbColor((u32)s.x, (u32)s.y);
}

TEST(KlvScnMdl, AlphaIdsInDrawingOrder) {
    g3dtest::startScene();
    Grid g;
    g.f = g3dtest::build(kTile);
    for (int i = 0; i < 64; i++) {
        g.tiles.push_back(model(g.f));
        g.tiles[i]->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
        g.tiles[i]->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
        g.tiles[i]->SetScnObjCallback(&MdlCB);
    }
    drawGrid(g, 64);
    // Ids go up in steps of 4, so tile 62 gets 252. The next step, 256, does not fit a byte, so
    // tile 63 gets 4 again and 8 is next.
    for (int i = 0; i < 63; i++) EXPECT_EQ(alphaAt(g.tiles[i]), 4 * (i + 1)) << "tile " << i;
    EXPECT_EQ(alphaAt(g.tiles[63]), 4);
    EXPECT_EQ(MdlCB.next_id, 8u);

    // A joined part drawn before its parent writes the parent's id; the parent keeps it.
    for (KlvScnMdl* t : g.tiles) t->SetAlphaID(0);
    KlvScnMdl* part = model(g.f);
    part->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
    part->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
    part->SetScnObjCallback(&MdlCB);
    part->SetParent(g.tiles[3]);
    Mtx m;
    // Far below the one row of tiles drawn next, at y 4.375, so the pixel read for the part shows
    // the part alone.
    PSMTXTrans(m, 0, -3.0f, 0);
    part->SetMtx(ScnObj::MTX_LOCAL, m);
    g.tiles[3]->EnableEdgeColor2();
    // Tile 0 takes 4, the part takes 8 on behalf of tile 3, and tiles 1 and 2 take 12 and 16. Tile
    // 3 already has its id, so tile 4 takes 20. Edge colour 2 on the parent adds 0x80 to the id
    // they share.
    drawGrid(g, 8, part, 1);
    EXPECT_EQ(part->GetAlphaID(), 0);
    EXPECT_EQ(g.tiles[3]->GetAlphaID(), 8 + 0x80);
    EXPECT_EQ(alphaAt(part), 8 + 0x80);
    EXPECT_EQ(alphaAt(g.tiles[0]), 4);
    EXPECT_EQ(alphaAt(g.tiles[1]), 12);
    EXPECT_EQ(alphaAt(g.tiles[3]), 8 + 0x80);
    EXPECT_EQ(alphaAt(g.tiles[4]), 20);

    // Skin colours reach colour register 0 of the skin material only.
    part->SetSkinColor(0xFF102030u, 0xFF405060u, "skin", "nail");
    // The model has no material called nail, so the second skin colour has nowhere to land.
    ScnMdl::CopiedMatAccess white(part, 0), skin(part, 1);
    part->GetScnObjCallback()->ExecCallback_DRAW_OPA(IScnObjCallback::CALLBACK_TIMING_A, part, 0, nullptr);
    GXColor c0 = skin.GetResMatTevColor().p->reg[0];
    EXPECT_EQ(c0.r, 0x10);
    EXPECT_EQ(c0.g, 0x20);
    EXPECT_EQ(c0.b, 0x30);
    EXPECT_EQ(white.GetResMatTevColor().p->reg[0].r, 255);

    while (klvGetScnRoot()->Size()) klvGetScnRoot()->Remove(0u);
    part->Destroy();
    for (KlvScnMdl* t : g.tiles) t->Destroy();
    g.f.Release();
}

}  // namespace
