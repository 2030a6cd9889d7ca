// What the render-state cache's settings draw: blend modes, fog, the two lighting modes and
// culling, each set from a caller procedure in a layer of the drawing order table, and the EFB
// pixels compared with values worked out by hand from the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "library/tests/lib_testing.h"
#include "library/wii_video.h"
#include "platform/mtx/mtx.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb efb(u32 x, u32 y) {
    const u32 c = GXHostGetEfbColor(x, y);
    return {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255)};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tol) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ") within " << tol;
}

// Runs `draw` as the caller procedure of one layer, from a GPU reset as after a frame.
void (*g_draw)();
void runDraw(void*) { g_draw(); }

void throughLayer(void (*draw)()) {
    wiiResetGP();
    klvResetOT();
    g_draw = draw;
    OT_FUNC f = {runDraw, nullptr};
    klvSetOTFunc(40, &f);
    render_ot(40, 41);
}

// The 2D screen, untextured, unlit, no fog or culling: the settings a test does not vary.
void plain2D() {
    wiiSetStatePjMtx(0);
    wiiSetStateVtxFmt(-1);
    wiiSetStateTex(-1);
    wiiSetStateLighting(0);
    wiiSetStateFog(0);
    wiiSetStateCull(0);
}

// A 2D quad of 100 x 100 units at (100, 100), depth 0.5, in one vertex colour (0xRRGGBBAA).
void quad2D(u32 rgba) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 xy[4][2] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    for (auto& v : xy) {
        GXPosition3f32(v[0], v[1], -0.5f);
        GXColor1u32(rgba);
    }
    GXEnd();
}

// Inside the quad on the 456-line EFB (480 units high).
constexpr u32 kX = 150, kY = 150 * 456 / 480;

void fillAround(u32 rgb, u32 z) {
    for (u32 y = 80; y < 210; y++)
        for (u32 x = 80; x < 220; x++) {
            GXHostSetEfbColor(x, y, rgb << 8 | 0xFF);
            GXHostSetEfbZ(x, y, z);
        }
}

class RetcDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { libtest::start2D(); }
    void SetUp() override { klvwk.frame_count = 1; }
};

TEST_F(RetcDraw, BlendModes) {
    // Destination (100, 200, 50); the untextured combiner doubles the vertex alpha, so 0x80 is 1.
    struct Row {
        s8 mode;
        u32 src;  // vertex colour
        Rgb want;
        bool zWrite;
    } rows[] = {
        {2, 0x3C500A80, {160, 255, 60}, false},   // additive: dst + src x alpha, clamped
        {2, 0x3C500A20, {115, 220, 53}, false},   // alpha 0x40: dst + src x 64/255
        {3, 0x3C505A80, {40, 120, 0}, false},     // subtractive: dst - src, floored at 0
        {6, 0x80FF0080, {50, 200, 0}, false},     // multiplicative: src x dst / 255
        {5, 0x3C500A80, {60, 80, 10}, true},      // opaque, with depth write
    };
    static s8 mode;
    static u32 src;
    for (const Row& r : rows) {
        fillAround(0x64C832, 0xFFFFFF);
        mode = r.mode;
        src = r.src;
        throughLayer([] {
            plain2D();
            wiiSetStateSemi(mode);
            quad2D(src);
        });
        EXPECT_TRUE(near(efb(kX, kY), r.want, 1)) << "blend " << int(r.mode) << " src " << std::hex << r.src;
        EXPECT_EQ(GXHostGetEfbZ(kX, kY) != 0xFFFFFFu, r.zWrite) << "blend " << int(r.mode);
    }
}

TEST_F(RetcDraw, FogFromTheLibraryCamera) {
    // Perspective exponential-squared fog: amount 1 - 2^(-8 t^2), t = (depth - start) / (end - start),
    // start = max(2, fog start - (end - start) / 3). Halfway, t = 0.5: 0.75 of the fog colour.
    klvwk.cam_fov = 60;
    klvwk.aspect = 640.0f / 456.0f;
    klvwk.cam_near = 1.0f;
    klvwk.cam_far = 1000.0f;
    std::memset(klvsys.cam_mtx, 0, sizeof klvsys.cam_mtx);
    klvsys.cam_mtx[0][0] = klvsys.cam_mtx[1][1] = klvsys.cam_mtx[2][2] = 1.0f;
    klvwk.fog_col = 0xC86428;  // (200, 100, 40)
    struct Row {
        f32 start, end, depth;
        s8 on;
        Rgb want;
    } rows[] = {
        {40, 100, 60, 1, {150, 75, 30}},  // start 40 - 20 = 20: t = 40 / 80
        {3, 30, 16, 1, {150, 75, 30}},    // start 3 - 9 is raised to 2: t = 14 / 28
        {40, 100, 60, 0, {0, 0, 0}},      // fog off
        {40, 100, 18, 1, {0, 0, 0}},      // nearer than the start: no fog
    };
    static f32 depth;
    static s8 on;
    for (const Row& r : rows) {
        klvwk.fog_start = r.start;
        klvwk.fog_end = r.end;
        depth = r.depth;
        on = r.on;
        fillAround(0x123456, 0xFFFFFF);
        throughLayer([] {
            plain2D();
            wiiSetStatePjMtx(1);
            wiiSetStateSemi(5);
            wiiSetStateFog(on);
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            const f32 s = depth;  // wider than the view at that depth
            const f32 xy[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
            for (auto& v : xy) {
                GXPosition3f32(v[0], v[1], -depth);
                GXColor1u32(0x00000080);
            }
            GXEnd();
        });
        EXPECT_TRUE(near(efb(150, 150), r.want, 1)) << r.start << ".." << r.end << " at " << r.depth;
    }
    wiiResetGP();
}

// Lights 0 and 1 straight in front of a surface facing the viewer; distance and spot terms are 1.
void lights(GXColor c0, GXColor c1) {
    GXLightObj lt;
    std::memset(&lt, 0, sizeof lt);
    GXInitLightPos(&lt, 150, 150, 1.0e6f);
    GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0);
    GXInitLightColor(&lt, c0);
    GXLoadLightObjImm(&lt, GX_LIGHT0);
    GXInitLightColor(&lt, c1);
    GXLoadLightObjImm(&lt, GX_LIGHT1);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
}

TEST_F(RetcDraw, LightingModeOneLightsChannelZeroWithoutLightOne) {
    // Colour = vertex colour x (register ambient + light 0); light 1 (mask bit 0x2) is left out
    // although the mask names it: (255, 255, 128) x ((32, 32, 32) + (128, 64, 0)) / 255.
    fillAround(0, 0xFFFFFF);
    throughLayer([] {
        plain2D();
        wiiSetStateSemi(5);
        klvsys.rs_light_mask = 0x3;
        wiiSetStateLighting(1);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{32, 32, 32, 255});
        lights(GXColor{128, 64, 0, 255}, GXColor{255, 255, 255, 255});
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 xy[4][2] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        for (auto& v : xy) {
            GXPosition3f32(v[0], v[1], -0.5f);
            GXNormal3f32(0, 0, 1);
            GXColor1u32(0xFFFF8080);
        }
        GXEnd();
    });
    EXPECT_TRUE(near(efb(kX, kY), {160, 96, 16}, 1));
}

TEST_F(RetcDraw, LightingModeTwoAddsTheSecondChannel) {
    // Combiner 2 on a white texture: texture x channel 0 x 2, plus channel 1.
    // Channel 0: vertex white x light 0 (64, 32, 0), no ambient -> x 2 = (128, 64, 0).
    // Channel 1: register material white x (register ambient (16, 16, 16) + light 1 (32, 64, 96))
    //            = (48, 80, 112), light 0 not in its mask. Sum (176, 144, 112).
    alignas(32) static u8 white[32];
    std::memset(white, 0xFF, sizeof white);
    static GXTexObj tex;
    GXInitTexObj(&tex, white, 4, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    fillAround(0, 0xFFFFFF);
    throughLayer([] {
        plain2D();
        wiiSetStateSemi(5);
        wiiSetStateVtxFmt(0);
        GXLoadTexObj(&tex, GX_TEXMAP0);
        wiiSetStateTev(2);
        klvsys.rs_light_mask = 0x3;
        wiiSetStateLighting(2);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
        GXSetChanAmbColor(GX_COLOR1A1, GXColor{16, 16, 16, 255});
        GXSetChanMatColor(GX_COLOR1A1, GXColor{255, 255, 255, 255});
        lights(GXColor{64, 32, 0, 255}, GXColor{32, 64, 96, 255});
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 xy[4][2] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        for (auto& v : xy) {
            GXPosition3f32(v[0], v[1], -0.5f);
            GXNormal3f32(0, 0, 1);
            GXColor1u32(0xFFFFFF80);
            GXTexCoord2f32(0.5f, 0.5f);
        }
        GXEnd();
    });
    EXPECT_TRUE(near(efb(kX, kY), {176, 144, 112}, 2));
}

TEST_F(RetcDraw, CullingDropsFrontFacesOnly) {
    // Front faces run clockwise on screen. Cull on: only the counter-clockwise triangle is drawn.
    static s8 cull;
    for (s8 c : {s8(1), s8(0)}) {
        fillAround(0, 0xFFFFFF);
        cull = c;
        throughLayer([] {
            plain2D();
            wiiSetStateSemi(5);
            wiiSetStateCull(cull);
            GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
            const f32 tri[6][2] = {{100, 100}, {150, 100}, {100, 150},    // clockwise
                                   {160, 100}, {160, 150}, {210, 100}};   // counter-clockwise
            for (auto& v : tri) {
                GXPosition3f32(v[0], v[1], -0.5f);
                GXColor1u32(0xFF000080);
            }
            GXEnd();
        });
        const u32 y = 110 * 456 / 480;
        EXPECT_TRUE(near(efb(110, y), c ? Rgb{0, 0, 0} : Rgb{255, 0, 0}, 0)) << "cull " << int(c);
        EXPECT_TRUE(near(efb(170, y), {255, 0, 0}, 0)) << "cull " << int(c);
    }
}

}  // namespace
