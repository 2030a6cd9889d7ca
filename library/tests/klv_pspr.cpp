// Sprites, polygons and lines: what the packets hold and what the drawing order table draws.
#include <gtest/gtest.h>

#include <cstring>

#include "library/tests/lib_testing.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/tex_testing.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "tools/lib/tex_format.h"

using namespace textest;

namespace {

class Sprites : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        libtest::start2D(32);
    }
    void SetUp() override {
        klvsys.zcmp_layer = 4101;
        klvwk.wide = 0;
        klvResetOT();
        klvSetSprtMend();
        clearEfb(0x000000FF);
        for (int i = 0; i < klvsys.tex_num; i++)
            if (klvIsTexEnable(i)) klvTexRelease(i);
        wiiTlutInit();
    }
    static void draw() { render_ot(0, KLV_OT_LAYERS); }
    static uint32_t at(int x, int y) { return rgb(GXHostGetEfbColor(x, y)); }
    // The packets of a layer, first drawn first.
    static std::vector<OT_TAG*> packets(int layer) {
        std::vector<OT_TAG*> v;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) v.push_back(klvPtr<OT_TAG>(a));
        return v;
    }
    static ENTRY_INFO* info(OT_TAG* t) { return klvPtr<ENTRY_INFO>(t->payload); }
    static ENTRY_PRM* prm(OT_TAG* t, int i = 0) { return klvPtr<ENTRY_PRM>(info(t)->prm) + i; }
    static PRIM_SPR rect(int x, int y, int w, int h, u32 col, int layer = 100, s16 tex = -1, u32 attr = 0) {
        PRIM_SPR s{};
        s.col = col;
        s.attr = attr;
        s.tex = tex;
        s.layer = (s16)layer;
        s.pos[0][0] = (s16)x, s.pos[0][1] = (s16)y, s.pos[1][0] = (s16)w, s.pos[1][1] = (s16)h;
        return s;
    }
};

} // namespace

TEST_F(Sprites, UntexturedRectangleFillsItsEfbRectangle) {
    // The 2D screen is 480 lines high; the EFB has 456.
    for (u32 attr : {0u, (u32)SPR_SUBPIXEL}) {
        SetUp();
        int k = attr ? 16 : 1;
        PRIM_SPR s = rect(10 * k, 20 * k, 30 * k, 40 * k, 0x80FF0000, 100, -1, attr);
        klvSetSprt(&s);
        draw();
        int y0 = 20 * 456 / 480, y1 = 60 * 456 / 480;  // 19 and 57
        for (int y = y0 - 2; y < y1 + 2; y++)
            for (int x = 8; x < 42; x++) {
                bool in = x >= 10 && x < 40 && y >= y0 && y < y1;
                ASSERT_EQ(at(x, y), in ? 0xFF0000u : 0u) << x << "," << y << " attr " << attr;
            }
    }
}

TEST_F(Sprites, PreparedCornersAndCoordinates) {
    // Texture 3: 64 x 64 for the texture rectangle.
    texfmt::Image img;
    img.w = img.h = 64;
    img.argb.assign(64 * 64, 0xFFFFFFFF);
    std::string err;
    auto ff = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
    klvTexOpen(ff.data(), 3);
    struct Case {
        u32 attr;
        s16 x, y, w, h;
        bool wide;
        float c0x, c0y, c2x, c2y;
        u8 semi;
    } cases[] = {
        {0, 10, 20, 30, 40, false, 10, 20, 40, 60, 0},
        {SPR_SUBPIXEL, 10, 20, 30, 40, false, 0.625f, 1.25f, 2.5f, 3.75f, 0},
        {SPR_WIDE, 106, 0, 10, 10, false, 0, 0, 10, 10, 0},
        {SPR_WIDE, 106, 0, 10, 10, true, 106, 0, 116, 10, 0},
        {0x3, 0, 0, 1, 1, false, 0, 0, 1, 1, 1},
        {0x2, 0, 0, 1, 1, false, 0, 0, 1, 1, 2},
        {0x4, 0, 0, 1, 1, false, 0, 0, 1, 1, 3},
        {0x8, 0, 0, 1, 1, false, 0, 0, 1, 1, 6},
    };
    for (auto& c : cases) {
        SetUp();
        klvTexOpen(ff.data(), 3);
        klvwk.wide = c.wide;
        PRIM_SPR s = rect(c.x, c.y, c.w, c.h, 0x80808080, 7, 3, c.attr);
        s.uv[0][0] = 0, s.uv[0][1] = 0, s.uv[1][0] = 1024, s.uv[1][1] = 1024;
        klvSetSprt(&s);
        auto p = packets(7);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]->type, OTP_SPR0);
        EXPECT_EQ(info(p[0])->count, 1);
        EXPECT_EQ(info(p[0])->w, 64);
        EXPECT_EQ(info(p[0])->semi, c.semi) << c.attr;
        ENTRY_PRM* e = prm(p[0]);
        EXPECT_FLOAT_EQ(e->xy[0][0], c.c0x) << c.attr;
        EXPECT_FLOAT_EQ(e->xy[0][1], c.c0y);
        EXPECT_FLOAT_EQ(e->xy[2][0], c.c2x);
        EXPECT_FLOAT_EQ(e->xy[2][1], c.c2y);
        EXPECT_FLOAT_EQ(e->xy[1][0], c.c2x);  // corner 1 = (x + w, y)
        EXPECT_FLOAT_EQ(e->xy[1][1], c.c0y);
        EXPECT_FLOAT_EQ(e->uv[0][0], 0.0f);
        EXPECT_FLOAT_EQ(e->uv[2][0], 1.0f);
        EXPECT_FLOAT_EQ(e->uv[2][1], 1.0f);
        EXPECT_EQ(e->col[3], 0x80808080u);
    }
    // Four free corners, texture corners and colours.
    SetUp();
    klvTexOpen(ff.data(), 3);
    PRIM_SPR s{};
    s.attr = SPR_FREE_POS | SPR_FREE_UV | SPR_COL4;
    s.tex = 3;
    s.layer = 7;
    s16 pos[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    std::memcpy(s.pos, pos, sizeof pos);
    s.uv[3][0] = 512;
    s.uv[3][1] = 256;
    for (int i = 0; i < 4; i++) s.col4[i] = 0x80000000u + i;
    klvSetSprt(&s);
    ENTRY_PRM* e = prm(packets(7)[0]);
    EXPECT_FLOAT_EQ(e->xy[3][0], 7);
    EXPECT_FLOAT_EQ(e->xy[2][1], 6);
    EXPECT_FLOAT_EQ(e->uv[3][0], 0.5f);
    EXPECT_FLOAT_EQ(e->uv[3][1], 0.25f);
    EXPECT_EQ(e->col[2], 0x80000002u);
}

TEST_F(Sprites, MissingTextureDrawsADarkGreyBox) {
    PRIM_SPR s = rect(0, 0, 20, 20, 0x80FF0000, 100, 25);
    klvSetSprt(&s);
    EXPECT_EQ(s.tex, -1);
    EXPECT_EQ(s.col, 0x80404040u);
    EXPECT_EQ(info(packets(100)[0])->tex, -1);
    draw();
    EXPECT_EQ(at(5, 5), 0x404040u);
    // Picture ids take their size from the built-in picture.
    klvwk.disc_err_pic[1] = (void*)g_discErrPic[1];
    PRIM_SPR p = rect(0, 0, 20, 20, 0x80808080, 101, 9001);
    klvSetSprt(&p);
    EXPECT_EQ(info(packets(101)[0])->tex, 9001);
    EXPECT_EQ(info(packets(101)[0])->w, (s32)(u32)wiiGetTPLHeader(9001, nullptr)->width);
}

TEST_F(Sprites, BatchesShareOnePacket) {
    PRIM_SPR a = rect(0, 0, 10, 10, 0x80FF0000, 50);
    PRIM_SPR b = rect(5, 0, 10, 10, 0x8000FF00, 50);
    PRIM_SPR c = rect(20, 0, 10, 10, 0x800000FF, 51);
    klvSetSprtM(&a);
    klvSetSprtM(&b);
    ASSERT_EQ(packets(50).size(), 1u);
    EXPECT_EQ(info(packets(50)[0])->count, 2);
    EXPECT_EQ(g_spb.count, 2);
    klvSetSprtM(&c);
    EXPECT_EQ(packets(51).size(), 1u);
    // A single sprite ends the batch; the next batched sprite opens another packet.
    klvSetSprt(&a);
    klvSetSprtM(&c);
    EXPECT_EQ(packets(51).size(), 2u);
    EXPECT_EQ(packets(50).size(), 2u);
    // Blend bits are part of the batch key.
    klvSetSprtMend();
    PRIM_SPR d = rect(0, 0, 1, 1, 0x80FFFFFF, 52);
    klvSetSprtM(&d);
    d.attr = 0x2;
    klvSetSprtM(&d);
    EXPECT_EQ(packets(52).size(), 2u);
}

TEST_F(Sprites, BatchLeftOpenAcrossAnotherPacketKeepsDrawing) {
    // A caller that forgets klvSetSprtMend before klvSetOTFunc: the next sprites go to a new batch
    // instead of writing over the procedure's packet or being lost.
    PRIM_SPR a = rect(0, 0, 10, 10, 0x80FF0000, 53);
    PRIM_SPR b = rect(20, 0, 10, 10, 0x8000FF00, 53);
    klvSetSprtM(&a);
    OT_FUNC f{[](void*) {}, nullptr};
    klvSetOTFunc(54, &f);
    OT_FUNC before = *klvPtr<OT_FUNC>(packets(54)[0]->payload);
    klvSetSprtM(&b);
    klvSetSprtM(&b);
    auto p = packets(53);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(info(p[0])->count, 2);  // the newer batch
    EXPECT_EQ(info(p[1])->count, 1);
    EXPECT_EQ(0, std::memcmp(klvPtr<OT_FUNC>(packets(54)[0]->payload), &before, sizeof before));
    klvSetSprtMend();
    draw();
    EXPECT_EQ(at(5, 5), 0xFF0000u);
    EXPECT_EQ(at(25, 5), 0x00FF00u);
}

TEST_F(Sprites, FirstQueuedEndsUpOnTop) {
    // Layer 60: red then green (single sprites) overlap; layer 61 draws later, on top of both.
    PRIM_SPR red = rect(0, 0, 20, 20, 0x80FF0000, 60);
    PRIM_SPR green = rect(10, 0, 20, 20, 0x8000FF00, 60);
    PRIM_SPR blue = rect(25, 0, 20, 20, 0x800000FF, 61);
    klvSetSprt(&red);
    klvSetSprt(&green);
    klvSetSprt(&blue);
    // A batch in layer 62: white then grey, the first added on top.
    PRIM_SPR white = rect(100, 0, 20, 20, 0x80FFFFFF, 62);
    PRIM_SPR grey = rect(110, 0, 20, 20, 0x80808080, 62);
    klvSetSprtM(&white);
    klvSetSprtM(&grey);
    klvSetSprtMend();
    draw();
    EXPECT_EQ(at(15, 5), 0xFF0000u);
    EXPECT_EQ(at(27, 5), 0x0000FFu);
    EXPECT_EQ(at(115, 5), 0xFFFFFFu);
    EXPECT_EQ(at(125, 5), 0x808080u);
    // The table is empty after drawing.
    EXPECT_TRUE(packets(60).empty());
}

TEST_F(Sprites, FullPacketBufferDropsSprites) {
    klvsys.pkt_end = klvsys.pkt_ptr + 1000;
    PRIM_SPR s = rect(0, 0, 10, 10, 0x80FF0000, 70);
    klvSetSprt(&s);
    EXPECT_TRUE(packets(70).empty());
    // A batch stops at the end of the buffer instead of writing past it.
    klvsys.pkt_end = klvsys.pkt_ptr + 64 + 80 * 3;
    for (int i = 0; i < 10; i++) klvSetSprtM(&s);
    ASSERT_EQ(packets(70).size(), 1u);
    EXPECT_LE(info(packets(70)[0])->count, 3);
    EXPECT_LE(klvsys.pkt_ptr, klvsys.pkt_end);
}

namespace {
// A camera at the origin looking down the 3D library's -z: library x is the depth.
void lookAhead() {
    klvwk.cam_fov = 60;
    klvwk.aspect = 640.0f / 456.0f;
    klvwk.cam_near = 1.0f;
    klvwk.cam_far = 100.0f;
    std::memset(klvsys.cam_mtx, 0, sizeof klvsys.cam_mtx);
    klvsys.cam_mtx[0][0] = klvsys.cam_mtx[1][1] = klvsys.cam_mtx[2][2] = 1.0f;
}
PRIM_POL square(float half, u32 col, s16 tex, int layer = 4110) {
    PRIM_POL p{};
    p.attr = POL_LAYER;
    p.tex = tex;
    p.layer = layer;
    // Vertices 0-3: top right, bottom right, bottom left, top left on screen.
    const float c[4][2] = {{half, half}, {half, -half}, {-half, -half}, {-half, half}};
    for (int i = 0; i < 4; i++) {
        p.vtx[i][0] = -10.0f;    // depth
        p.vtx[i][1] = c[i][0];   // 3D x
        p.vtx[i][2] = c[i][1];   // 3D y
        p.col[i] = col;
    }
    return p;
}
} // namespace

TEST_F(Sprites, PolygonTextureRectangleIsUpright) {
    lookAhead();
    // 2 x 2 texture: red, green / blue, white.
    texfmt::Image img;
    img.w = img.h = 2;
    img.argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::string err;
    auto ff = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
    klvTexOpen(ff.data(), 4);
    PRIM_POL p = square(2.0f, 0x80808080, 4);
    p.uv[1][0] = 32;
    p.uv[1][1] = 32;
    klvSetPoly(&p);
    ASSERT_EQ(packets(4110).size(), 1u);
    EXPECT_EQ(std::memcmp(klvPtr(packets(4110)[0]->payload), &p, sizeof p), 0);
    draw();
    // The square spans about 320 +- 55 by 228 +- 55; look near its corners.
    EXPECT_EQ(at(275, 183), 0xFF0000u);
    EXPECT_EQ(at(365, 183), 0x00FF00u);
    EXPECT_EQ(at(275, 273), 0x0000FFu);
    EXPECT_EQ(at(365, 273), 0xFFFFFFu);
    EXPECT_EQ(at(200, 228), 0u);
}

TEST_F(Sprites, PolygonDepthCompareFollowsItsLayer) {
    lookAhead();
    for (int layer : {4097, 4101}) {
        SetUp();
        lookAhead();
        // Something nearer already in the depth buffer.
        for (u32 y = 0; y < 456; y++)
            for (u32 x = 0; x < 640; x++) GXHostSetEfbZ(x, y, 0);
        PRIM_POL p = square(2.0f, 0x80FF0000, -1, layer);
        klvSetPoly(&p);
        draw();
        EXPECT_EQ(at(320, 228), layer >= 4101 ? 0xFF0000u : 0u) << layer;
        for (u32 y = 0; y < 456; y++)
            for (u32 x = 0; x < 640; x++) GXHostSetEfbZ(x, y, 0xFFFFFF);
    }
}

TEST_F(Sprites, LinesAndOutlines) {
    lookAhead();
    PRIM_POL p = square(2.0f, 0x8000FF00, -1);
    // A horizontal line through the middle of the screen.
    p.vtx[0][1] = -2.0f, p.vtx[0][2] = 0.0f;
    p.vtx[1][1] = 2.0f, p.vtx[1][2] = 0.0f;
    klvSetLine(&p);
    ASSERT_EQ(packets(4110).size(), 1u);
    EXPECT_EQ(packets(4110)[0]->type, OTP_LINE);
    draw();
    bool hit = false;
    for (int y = 225; y <= 231; y++) hit |= at(320, y) == 0x00FF00u;
    EXPECT_TRUE(hit);
    EXPECT_EQ(at(320, 200), 0u);
    // An outline of the square: its edges, not its inside.
    SetUp();
    PRIM_POL q = square(2.0f, 0x80FFFFFF, -1);
    OTP_BOXL_proc(&q);
    EXPECT_EQ(at(320, 228), 0u);
    hit = false;
    for (int x = 394; x <= 404; x++) hit |= at(x, 228) == 0xFFFFFFu;
    EXPECT_TRUE(hit);
}
