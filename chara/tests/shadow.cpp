// Character shadows: the blob records, where spots land, and the render-to-texture works.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/mchg.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/tests/chara_testing.h"
#include "colli/OctTree.h"
#include "library/klvScnMdl.h"
#include "library/klv_mdl.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/gx/gx_host.h"
#include "tools/lib/octree_build.h"

namespace {

// A figure with the shadow nodes (no "head") and a training centre, standing at the origin.
const char* kFigure =
    "file fig.glb\n"
    "model fig\n"
    "node root - 0 0 0\n"
    "node center root 0 1 0\n"
    "node waist center 0.5 0.2 0.3\n"
    "node leg2L center 0.1 -0.5 0\n"
    "node leg2R center -0.1 -0.5 0\n"
    "mat m color 1 1 1 1\n"
    "box center m 0.4 1.8 0.3\n";

// A flat floor 20 x 20 around the origin at height 0 (collision frame, y up).
void* Floor() {
    static void* block = nullptr;
    if (block == nullptr) {
        std::vector<octb::Tri> t;
        t.push_back(octb::Tri{{{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}}, 0});
        t.push_back(octb::Tri{{{10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}, 0});
        octb::Options o;
        o.depth = 2;
        const std::vector<uint8_t> blk = octb::buildOctree(t, o);
        block = klvMemGet(u32(blk.size()) + 32, 32, KLV_MEM2);
        std::memcpy(block, blk.data(), blk.size());
        EXPECT_EQ(colli::OctTree_Init(block, u32(blk.size())), 1);
    }
    return block;
}

struct ShadowWorld {
    charatest::World world;
    std::vector<unsigned char> glb;
    nw4r::g3d::ResFile file;
    ShadowWorld() {
        file = g3dtest::build(kFigure, &glb);
        cur_maph = 3;
        Shadow_InitOffset();
    }
    ~ShadowWorld() {
        for (int i = 0; i < pdsp_num; i++) pdsp_clr_sub(&pdsp[i]);
        file.Release();
        app_wk.colli_blk = nullptr;
        cur_maph = 0;
    }
    _PDISP* Figure(f32 x = 0, f32 y = 0, f32 z = 0) {
        _PDISP* d = pd_aloc();
        d->use = 1;
        d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
        d->scale2 = 0.5f;
        d->pos[0] = x, d->pos[1] = y, d->pos[2] = z;
        klvCreateMdl(d, file.GetResMdl(0).p, nullptr, false);
        Mtx id;
        PSMTXIdentity(id);
        d->mdl->CalcWorldMtx(id, nullptr);
        return d;
    }
    static nw4r::g3d::ScnProc* Proc(_PDISP* d, int slot) { return static_cast<nw4r::g3d::ScnProc*>(d->attach[slot]); }
    static SHADOW_REC* Rec(_PDISP* d, int slot) { return static_cast<SHADOW_REC*>(Proc(d, slot)->GetUserData()); }
    // The quads the procedure sends in the translucent pass.
    static u32 Spots(_PDISP* d, int slot = 0) {
        GXHostCaptureStart();
        Proc(d, slot)->G3dProc(nw4r::g3d::G3dObj::G3DPROC_DRAW_OPA, 0, nullptr);
        Proc(d, slot)->G3dProc(nw4r::g3d::G3dObj::G3DPROC_DRAW_XLU, 0, nullptr);
        GXHostCaptureStop();
        return GXHostCapturedBegins();
    }
};

}  // namespace

// A new record: 36 bytes, tagged, faint black, enabled, nodes unresolved; floor spots rise 0.001 a
// record in creation order and start again after Shadow_InitOffset.
TEST(Shadow, Records) {
    ShadowWorld w;
    _PDISP* a = w.Figure();
    _PDISP* b = w.Figure();
    _PDISP* c = w.Figure();
    ASSERT_EQ(Shadow_Init(a, false, false, 3, true), 1);
    ASSERT_EQ(Shadow_Init(b, false, true, 3, false), 1);
    ASSERT_EQ(Shadow_Init(c, false, false, 3, false), 1);
    EXPECT_EQ(sizeof(SHADOW_REC), 36u);
    const SHADOW_REC* r = ShadowWorld::Rec(a, 0);
    EXPECT_EQ(r->tag, 0x4B414745u);
    EXPECT_EQ(r->rgba, 0x00000040u);
    EXPECT_EQ(r->enabled, 1);
    EXPECT_EQ(r->resolved, 0);
    EXPECT_EQ(r->floor_check, 1);
    EXPECT_EQ(r->node_mode, 0);
    EXPECT_EQ(ShadowWorld::Rec(b, 0)->node_mode, 1);
    for (s32 n : r->node) EXPECT_EQ(n, -1);
    EXPECT_NEAR(ShadowWorld::Rec(b, 0)->offset - r->offset, 0.001f, 1e-6f);
    EXPECT_NEAR(ShadowWorld::Rec(c, 0)->offset - r->offset, 0.002f, 1e-6f);
    Shadow_InitOffset();
    _PDISP* d = w.Figure();
    ASSERT_EQ(Shadow_Init(d, false, false, 3, false), 1);
    EXPECT_EQ(ShadowWorld::Rec(d, 0)->offset, r->offset);
    // no model, no shadow
    _PDISP* bare = pd_aloc();
    bare->use = 1;
    EXPECT_EQ(Shadow_Init(bare, false, false, 3, false), 0);
    EXPECT_EQ(bare->attach[0], nullptr);
}

// The setters act on tagged records only.
TEST(Shadow, SettersTouchOnlyTaggedRecords) {
    ShadowWorld w;
    _PDISP* d = w.Figure();
    _PWORK pw{};
    pw.disp = d;
    // a procedure of someone else first, whose data is not a shadow record
    u32 size = 0;
    nw4r::g3d::ScnProc* other =
        nw4r::g3d::ScnProc::Construct(klvGetAllocator(0), &size, [](nw4r::g3d::ScnProc*, bool) {}, false, true, 0);
    SHADOW_REC* fake = static_cast<SHADOW_REC*>(MEMAlloc(sizeof(SHADOW_REC), 4, MEMAREA_MEM1, 29));
    std::memset(fake, 0, sizeof *fake);
    fake->rgba = 0x11223344;
    other->SetUserData(fake);
    d->attach[0] = other;
    Shadow_SetRGBA(&pw, 0xFF000080);
    EXPECT_EQ(fake->rgba, 0x11223344u);
    ASSERT_EQ(Shadow_Init(d, false, false, 3, false), 1);
    SHADOW_REC* r = ShadowWorld::Rec(d, 1);
    Shadow_SetRGBA(&pw, 0xFF000080);
    Shadow_SetOffset(&pw, 0.25f);
    Shadow_Disable(&pw);
    EXPECT_EQ(r->rgba, 0xFF000080u);
    EXPECT_EQ(r->offset, 0.25f);
    EXPECT_EQ(r->enabled, 0);
    EXPECT_EQ(fake->rgba, 0x11223344u);
    EXPECT_EQ(ShadowWorld::Spots(d, 1), 0u);  // disabled: nothing drawn
    Shadow_Enable(&pw);
    EXPECT_EQ(r->enabled, 1);
    EXPECT_EQ(ShadowWorld::Spots(d, 1), 1u);
}

// Floor mode with the check: a spot only where the octree has a floor.
TEST(Shadow, FloorCheck) {
    ShadowWorld w;
    app_wk.colli_blk = Floor();
    _PDISP* on = w.Figure(1, 2, 0);
    _PDISP* off = w.Figure(30, 0, 0);
    _PDISP* unchecked = w.Figure(30, 0, 0);
    ASSERT_EQ(Shadow_Init(on, false, false, 3, true), 1);
    ASSERT_EQ(Shadow_Init(off, false, false, 3, true), 1);
    ASSERT_EQ(Shadow_Init(unchecked, false, false, 3, false), 1);
    EXPECT_EQ(ShadowWorld::Spots(on), 1u);
    EXPECT_EQ(ShadowWorld::Spots(off), 0u);
    EXPECT_EQ(ShadowWorld::Spots(unchecked), 1u);
    // the spot: a square of half-size scale2 around the record, at its offset (3D library frame)
    ShadowWorld::Spots(on);
    f32 p[3];
    GXHostCapturedPosition(0, p);
    EXPECT_FLOAT_EQ(p[0], 2.0f - 0.5f);
    EXPECT_FLOAT_EQ(p[1], ShadowWorld::Rec(on, 0)->offset);
    EXPECT_FLOAT_EQ(p[2], 1.0f - 0.5f);
}

// Node mode: one spot per table node the model has ("head" is missing); in training only "center";
// each spot where the light line through its node meets the ground.
TEST(Shadow, NodeSpots) {
    ShadowWorld w;
    klvwk.light_dir[0] = 0.3f, klvwk.light_dir[1] = -0.2f, klvwk.light_dir[2] = -1.0f;
    _PDISP* d = w.Figure();
    ASSERT_EQ(Shadow_Init(d, false, true, 3, false), 1);
    EXPECT_EQ(ShadowWorld::Spots(d), 3u);
    const SHADOW_REC* r = ShadowWorld::Rec(d, 0);
    EXPECT_EQ(r->resolved, 1);
    EXPECT_EQ(r->node[1], -1);
    // the waist at (0.5, 1.2, 0.3) of the 3D library's frame is (0.3, 0.5, 1.2) in the library's
    ShadowWorld::Spots(d);
    f32 c[3] = {0, 0, 0};
    for (u32 v = 0; v < 4; v++) {
        f32 p[3];
        GXHostCapturedPosition(v, p);
        for (int k = 0; k < 3; k++) c[k] += p[k] / 4.0f;
    }
    const f32 node[3] = {0.3f, 0.5f, 1.2f};
    const f32 t = (0.02f - node[2]) / klvwk.light_dir[2];
    const f32 want[3] = {node[0] + t * klvwk.light_dir[0], node[1] + t * klvwk.light_dir[1], 0.02f};
    EXPECT_NEAR(c[0], want[1], 1e-5f);  // 3D library x = library y
    EXPECT_NEAR(c[1], want[2], 1e-5f);
    EXPECT_NEAR(c[2], want[0], 1e-5f);
    f32 corner[3];
    GXHostCapturedPosition(0, corner);
    EXPECT_NEAR(c[0] - corner[0], 0.5f * 0.7f, 1e-5f);  // half-size: scale2 x the waist's 0.7

    cur_maph = 5;
    _PDISP* t2 = w.Figure();
    ASSERT_EQ(Shadow_Init(t2, false, true, 3, false), 1);
    EXPECT_EQ(ShadowWorld::Spots(t2), 1u);
    klvwk.light_dir[0] = klvwk.light_dir[1] = klvwk.light_dir[2] = 0.0f;
}

// Render-to-texture works: four at most; the hook is installed and removed; the frame's pass does
// nothing while pause bit 0x400 holds.
TEST(Shadow, RenderToTextureWorks) {
    ShadowWorld w;
    Shadow_InitTexDrawOrtho();
    EXPECT_EQ(klvwk.world_hook, &Shadow_TexDrawOrthoExec);
    _PDISP* d[5];
    for (_PDISP*& p : d) p = w.Figure();
    for (int i = 0; i < 4; i++) Shadow_SetTexDrawOrtho(u8(0x40 + i), d[i], nullptr, d[4], nullptr);
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(RenTexShadowWorkTbl[i], nullptr);
        EXPECT_EQ(RenTexShadowWorkTbl[i]->num, 2);
        EXPECT_EQ(RenTexShadowWorkTbl[i]->grey, u32(0x40 + i) * 0x01010100u);
        EXPECT_EQ(RenTexShadowWorkTbl[i]->enabled, 1);
        EXPECT_NE(d[i]->attach[0], nullptr);
    }
    Shadow_SetTexDrawOrtho(0x80, d[4], nullptr, nullptr, nullptr);
    EXPECT_EQ(d[4]->attach[0], nullptr);
    // paused: no texture is drawn, no flag changes
    for (int i = 0; i < 4; i++) {
        RenTexShadowWorkTbl[i]->drawn = 0;
        std::memset(RenTexShadowWorkTbl[i]->tex, 0xAB, sizeof RenTexShadowWorkTbl[i]->tex);
    }
    klvwk.pause_b |= 0x400;
    GXHostCaptureStart();
    Shadow_TexDrawOrthoExec();
    GXHostCaptureStop();
    EXPECT_EQ(GXHostCapturedBegins(), 0u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(RenTexShadowWorkTbl[i]->drawn, 0);
        EXPECT_EQ(RenTexShadowWorkTbl[i]->tex[0], 0xAB);
    }
    klvwk.pause_b &= ~0x400;
    Shadow_TexDrawOrthoExec();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(RenTexShadowWorkTbl[i]->drawn, 1);
        EXPECT_NE(RenTexShadowWorkTbl[i]->tex[0], 0xAB);
    }
    Shadow_DisableTexDrawOrtho(d[2]);
    EXPECT_EQ(RenTexShadowWorkTbl[2]->enabled, 0);
    Shadow_ClrTexDrawOrtho(d[1]);
    EXPECT_EQ(RenTexShadowWorkTbl[1], nullptr);
    EXPECT_EQ(d[1]->attach[0], nullptr);
    Shadow_ClrAllTexDrawOrtho();
    for (RenTexShadowWork* rw : RenTexShadowWorkTbl) EXPECT_EQ(rw, nullptr);
    Shadow_CleanupTexDrawOrtho();
    EXPECT_EQ(klvwk.world_hook, nullptr);
}

namespace {
// Grey level (red channel, 8 bits) of texel (x, y) of a 128 x 128 RGB565 texture in 4 x 4 tiles.
int TexelGrey(const u8* tex, int x, int y) {
    const int tile = (y / 4) * (128 / 4) + x / 4;
    const u8* t = tex + tile * 32 + ((y % 4) * 4 + x % 4) * 2;
    const int r5 = t[0] >> 3;
    return (r5 << 3) | (r5 >> 2);
}
}  // namespace

// A work's silhouette: the figure drawn along the light in the work's grey into the texture, the
// ground quad where the light carries the window's corners, the figure back in its scene; the
// points of the figure carried along the light land on grey texels, a node beside it on black, and
// the window's rim stays black.
TEST(Shadow, SilhouetteRenderedToTexture) {
    ShadowWorld w;
    klvwk.light_dir[0] = 0.3f, klvwk.light_dir[1] = -0.2f, klvwk.light_dir[2] = -1.0f;
    _PDISP* d = w.Figure(1.0f, 2.0f, 0.0f);
    d->radius = 0.3f;
    Mtx at;
    PSMTXTrans(at, 2.0f, 0.0f, 1.0f);  // 3D library frame: library (1, 2, 0)
    d->mdl->CalcWorldMtx(at, nullptr);
    nw4r::g3d::ScnObj* placed = d->mdlx ? static_cast<nw4r::g3d::ScnObj*>(d->mdlx) : d->mdl;
    nw4r::g3d::ScnObj* parent = placed->GetParent();
    Shadow_InitTexDrawOrtho();
    Shadow_SetTexDrawOrtho(0x80, d, nullptr, nullptr, nullptr);
    RenTexShadowWork* rw = RenTexShadowWorkTbl[0];
    ASSERT_NE(rw, nullptr);
    Shadow_TexDrawOrthoExec();
    ASSERT_EQ(rw->drawn, 1);
    EXPECT_EQ(placed->GetParent(), parent);

    // the quad lies on the ground
    for (const auto& q : rw->quad) EXPECT_NEAR(q[2], 0.0f, 1e-4f);
    // where each node's light line meets the ground, in the quad's texture coordinates
    auto uv_of = [&](const f32* p, f32* u, f32* v) {
        const f32 e1[2] = {rw->quad[1][0] - rw->quad[0][0], rw->quad[1][1] - rw->quad[0][1]};
        const f32 e2[2] = {rw->quad[3][0] - rw->quad[0][0], rw->quad[3][1] - rw->quad[0][1]};
        const f32 r[2] = {p[0] - rw->quad[0][0], p[1] - rw->quad[0][1]};
        const f32 det = e1[0] * e2[1] - e1[1] * e2[0];
        *u = (r[0] * e2[1] - r[1] * e2[0]) / det;
        *v = (e1[0] * r[1] - e1[1] * r[0]) / det;
    };
    nw4r::g3d::ResMdl mdl = d->mdl->GetResMdl();
    // the body is one box about "center": the legs' nodes lie inside it, the waist's 0.3 outside
    const struct {
        const char* name;
        int grey;
    } nodes[] = {{"center", 0x80}, {"leg2L", 0x80}, {"leg2R", 0x80}, {"waist", 0}};
    for (const auto& [name, grey] : nodes) {
        Mtx m;
        ASSERT_TRUE(d->mdl->GetScnMtxPos(m, mdl.GetResNode(name).GetID()));
        const f32 node[3] = {m[2][3], m[0][3], m[1][3]};
        f32 spot[3], u, v;
        ASSERT_TRUE(Shadow_CalcNodeSpot(node, klvwk.light_dir, 0.0f, spot));
        uv_of(spot, &u, &v);
        ASSERT_GT(u, 0.0f) << name;
        ASSERT_LT(u, 1.0f) << name;
        ASSERT_GT(v, 0.0f) << name;
        ASSERT_LT(v, 1.0f) << name;
        EXPECT_NEAR(TexelGrey(rw->tex, int(u * 128), int(v * 128)), grey, 8) << name;
    }
    for (int k = 0; k < 128; k++) {
        EXPECT_EQ(TexelGrey(rw->tex, k, 0), 0) << k;
        EXPECT_EQ(TexelGrey(rw->tex, 0, k), 0) << k;
        EXPECT_EQ(TexelGrey(rw->tex, k, 127), 0) << k;
    }

    // laid on the ground: one quad, lifted 0.01, in the 3D library's frame
    GXHostCaptureStart();
    static_cast<nw4r::g3d::ScnProc*>(d->attach[0])->G3dProc(nw4r::g3d::G3dObj::G3DPROC_DRAW_XLU, 0, nullptr);
    GXHostCaptureStop();
    ASSERT_EQ(GXHostCapturedBegins(), 1u);
    EXPECT_EQ(GXHostCapturedBegin(0).nverts, 4);
    for (u32 k = 0; k < 4; k++) {
        f32 p[3];
        GXHostCapturedPosition(k, p);
        EXPECT_FLOAT_EQ(p[0], rw->quad[k][1]);
        EXPECT_NEAR(p[1], rw->quad[k][2] + 0.01f, 1e-5f);
        EXPECT_FLOAT_EQ(p[2], rw->quad[k][0]);
    }

    // a hidden figure casts nothing, and the quad is not laid
    d->flag |= 0x1;
    Shadow_TexDrawOrthoExec();
    EXPECT_EQ(rw->drawn, 0);
    GXHostCaptureStart();
    static_cast<nw4r::g3d::ScnProc*>(d->attach[0])->G3dProc(nw4r::g3d::G3dObj::G3DPROC_DRAW_XLU, 0, nullptr);
    GXHostCaptureStop();
    EXPECT_EQ(GXHostCapturedBegins(), 0u);
    d->flag &= ~0x1;
    Shadow_ClrAllTexDrawOrtho();
    Shadow_CleanupTexDrawOrtho();
    klvwk.light_dir[0] = klvwk.light_dir[1] = klvwk.light_dir[2] = 0.0f;
}
