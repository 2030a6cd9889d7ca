// Small scenes drawn by the graphics stand-in, with EFB pixels worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gx/gx_indirect.h"
#include "platform/tests/gx_scene.h"

using namespace gxtest;

namespace {

void triangle(f32 x0, f32 y0, u32 c0, f32 x1, f32 y1, u32 c1, f32 x2, f32 y2, u32 c2) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(x0, y0, 0); GXColor1u32(c0);
    GXPosition3f32(x1, y1, 0); GXColor1u32(c1);
    GXPosition3f32(x2, y2, 0); GXColor1u32(c2);
    GXEnd();
}

TEST(GxDraw, FlatTriangleCoversPixelCentresWithTopLeftRule) {
    setup2D();
    fillEfb(0x000000FF);
    quad(0, 0, 4, 4, 0, 0xFF0000FF);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(3, 3), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(4, 3), 0x000000FFu);  // right edge excluded
    EXPECT_EQ(GXHostGetEfbColor(3, 4), 0x000000FFu);  // bottom edge excluded
    // two quads sharing an edge cover each pixel exactly once (additive blending shows overlap)
    fillEfb(0x000000FF);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    quad(10, 10, 20.5f, 20, 0, 0x40404040);
    quad(20.5f, 10, 30, 20, 0, 0x40404040);
    for (u32 x = 10; x < 30; x++) EXPECT_EQ(GXHostGetEfbColor(x, 15) >> 8, 0x404040u) << x;
    // a triangle: inside and outside its hypotenuse
    setup2D();
    fillEfb(0);
    triangle(0, 0, 0x00FF00FF, 10, 0, 0x00FF00FF, 0, 10, 0x00FF00FF);
    EXPECT_EQ(GXHostGetEfbColor(2, 2), 0x00FF00FFu);
    EXPECT_EQ(GXHostGetEfbColor(8, 8), 0u);
}

TEST(GxDraw, GouraudInterpolatesAcrossTheSpan) {
    setup2D();
    fillEfb(0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(0, 0, 0); GXColor4u8(0, 0, 255, 255);
    GXPosition3f32(256, 0, 0); GXColor4u8(255, 0, 255, 255);
    GXPosition3f32(256, 8, 0); GXColor4u8(255, 0, 255, 255);
    GXPosition3f32(0, 8, 0); GXColor4u8(0, 0, 255, 255);
    GXEnd();
    // red at pixel x is (x + 0.5) * 255 / 256, rounded
    const struct { u32 x, red; } cases[] = {{0, 0}, {64, 64}, {128, 128}, {200, 200}, {254, 253}};
    for (auto c : cases) {
        const u32 px = GXHostGetEfbColor(c.x, 4);
        EXPECT_NEAR((int)(px >> 24), (int)c.red, 1) << c.x;
        EXPECT_EQ(px & 0xFFFF, 0xFFFFu) << c.x;
    }
}

TEST(GxDraw, BlendModes) {
    struct Case {
        const char* name;
        GXBlendMode mode;
        GXBlendFactor src, dst;
        u32 expect;
    };
    // destination (100, 100, 100, 255), source (200, 50, 0, 128)
    const Case cases[] = {
        {"alpha", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, 0x964B32BF},
        {"additive", GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, 0xC97D64FF},
        {"saturating", GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, 0xFF9664FF},
        {"subtract", GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, 0x0032647F},
        {"copy", GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, 0xC8320080},
        {"multiply", GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, 0x4E140000 | 0x80},
        {"none", GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, 0xC8320080},
    };
    for (const Case& c : cases) {
        setup2D();
        fillEfb(0x646464FF);
        GXSetBlendMode(c.mode, c.src, c.dst, GX_LO_COPY);
        quad(0, 0, 8, 8, 0, 0xC8320080);
        EXPECT_EQ(GXHostGetEfbColor(4, 4), c.expect) << c.name << std::hex << " got " << GXHostGetEfbColor(4, 4);
    }
}

TEST(GxDraw, UpdateMasksAndDestinationAlpha) {
    setup2D();
    fillEfb(0x11223344);
    GXSetAlphaUpdate(GX_FALSE);
    quad(0, 0, 4, 4, 0, 0xAABBCCDD);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0xAABBCC44u);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetColorUpdate(GX_FALSE);
    quad(0, 0, 4, 4, 0, 0x000000DD);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0xAABBCCDDu);
    GXSetColorUpdate(GX_TRUE);
    GXSetDstAlpha(GX_TRUE, 0x07);
    quad(0, 0, 4, 4, 0, 0x010203FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x01020307u);
}

TEST(GxDraw, AlphaCompareRejectsPixels) {
    setup2D();
    fillEfb(0);
    GXSetAlphaCompare(GX_GREATER, 127, GX_AOP_AND, GX_ALWAYS, 0);
    quad(0, 0, 4, 4, 0, 0xFF000080);
    quad(10, 0, 14, 4, 0, 0xFF00007F);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0xFF000080u);
    EXPECT_EQ(GXHostGetEfbColor(11, 1), 0u);
    // OR of two tests: a < 16 or a > 240
    GXSetAlphaCompare(GX_LESS, 16, GX_AOP_OR, GX_GREATER, 240);
    quad(20, 0, 24, 4, 0, 0x00FF000F);
    quad(30, 0, 34, 4, 0, 0x00FF0080);
    EXPECT_EQ(GXHostGetEfbColor(21, 1), 0x00FF000Fu);
    EXPECT_EQ(GXHostGetEfbColor(31, 1), 0u);
}

TEST(GxDraw, DepthLessEqualAndUpdate) {
    setup2D();
    fillEfb(0);
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 0; x < 8; x++) GXHostSetEfbZ(x, y, GX_MAX_Z24);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    // eye z -0.5 is depth 0.5, eye z -0.25 is depth 0.25 (nearer)
    quad(0, 0, 8, 8, -0.5f, 0xFF0000FF);
    EXPECT_EQ(GXHostGetEfbZ(2, 2), 8388608u);
    quad(0, 0, 8, 8, -0.25f, 0x00FF00FF);
    EXPECT_EQ(GXHostGetEfbColor(2, 2), 0x00FF00FFu);
    EXPECT_EQ(GXHostGetEfbZ(2, 2), 4194304u);
    quad(0, 0, 8, 8, -0.25f, 0x0000FFFF);  // equal passes
    EXPECT_EQ(GXHostGetEfbColor(2, 2), 0x0000FFFFu);
    quad(0, 0, 8, 8, -0.5f, 0xFFFF00FF);  // farther fails
    EXPECT_EQ(GXHostGetEfbColor(2, 2), 0x0000FFFFu);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);  // passes, depth kept
    quad(0, 0, 8, 8, -0.75f, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(GXHostGetEfbZ(2, 2), 4194304u);
}

TEST(GxDraw, ScissorLimitsDrawing) {
    setup2D();
    fillEfb(0);
    GXSetScissor(10, 10, 5, 5);
    quad(0, 0, 640, 456, 0, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(9, 9), 0u);
    EXPECT_EQ(GXHostGetEfbColor(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(GXHostGetEfbColor(14, 14), 0xFFFFFFFFu);
    EXPECT_EQ(GXHostGetEfbColor(15, 14), 0u);
    EXPECT_EQ(GXHostGetEfbColor(14, 15), 0u);
}

TEST(GxDraw, CullingByScreenWinding) {
    setup2D();
    fillEfb(0);
    // top-left, top-right, bottom-right: clockwise on screen, the front face
    GXSetCullMode(GX_CULL_FRONT);
    triangle(0, 0, 0xFFFFFFFF, 10, 0, 0xFFFFFFFF, 10, 10, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(8, 2), 0u);
    GXSetCullMode(GX_CULL_BACK);
    triangle(0, 0, 0xFFFFFFFF, 10, 0, 0xFFFFFFFF, 10, 10, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(8, 2), 0xFFFFFFFFu);
    fillEfb(0);
    triangle(0, 0, 0xFFFFFFFF, 10, 10, 0xFFFFFFFF, 10, 0, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(8, 2), 0u);
}

TEST(GxDraw, TwoStageTevWithScaleAndClamp) {
    struct Case {
        GXBool clamp0;
        u32 expect;
    };
    // stage 0: raster colour (100, 150, 20) doubled; stage 1: previous colour halved
    const Case cases[] = {
        {GX_TRUE, 0x64801400 | 0xFF},   // 200, 255 (clamped), 40 -> 100, 128, 20
        {GX_FALSE, 0x64961400 | 0xFF},  // 200, 300, 40 -> 100, 150, 20
    };
    for (const Case& c : cases) {
        setup2D();
        fillEfb(0);
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, c.clamp0, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
        GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        quad(0, 0, 4, 4, 0, 0x649614FF);
        EXPECT_EQ(GXHostGetEfbColor(1, 1), c.expect) << std::hex << GXHostGetEfbColor(1, 1);
    }
    // a lerp with a register: (0, prev, C0 = 128) on (200, 255, 40) -> 101, 128, 20; bias and subtract
    setup2D();
    fillEfb(0);
    GXSetNumTevStages(2);
    GXSetTevColor(GX_TEVREG0, GXColor{128, 128, 128, 255});
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    quad(0, 0, 4, 4, 0, 0x649614FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x658014FFu);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_SUBHALF, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    quad(0, 0, 4, 4, 0, 0x649614FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x487F00FFu);  // 200-128, 255-128, 40-128 clamped
}

TEST(GxDraw, KonstColourAndSwapTable) {
    setup2D();
    fillEfb(0);
    GXSetTevKColor(GX_KCOLOR1, GXColor{10, 20, 30, 40});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K1_B);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    quad(0, 0, 4, 4, 0, 0xFFFFFFFF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x0A141E1Eu);
    // swap table 1 = (B, G, R, A) on the raster colour
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    quad(0, 0, 4, 4, 0, 0x11223344);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x33221144u);
}

TEST(GxDraw, FogBlendsTowardsTheFogColour) {
    setup2D();
    fillEfb(0);
    // orthographic linear fog over depth 0..1: depth 0.5 gives half fog
    GXSetFog(GX_FOG_ORTHO_LIN, 0.0f, 1.0f, 0.0f, 1.0f, GXColor{0, 0, 255, 0});
    quad(0, 0, 4, 4, -0.5f, 0xC80000FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x640080FFu);
    GXSetFog(GX_FOG_NONE, 0, 1, 0, 1, GXColor{0, 0, 0, 0});
    quad(0, 0, 4, 4, -0.5f, 0xC80000FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0xC80000FFu);
    // perspective exponential-squared fog: nothing before the start, full beyond the end
    setup2D();
    fillEfb(0);
    Mtx44 p;
    C_MTXPerspective(p, 90.0f, 640.0f / 456.0f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    GXSetFog(GX_FOG_PERSP_EXP2, 10.0f, 20.0f, 1.0f, 100.0f, GXColor{0, 255, 0, 0});
    quad(-1, -1, 1, 1, -5.0f, 0xFF0000FF);
    EXPECT_EQ(GXHostGetEfbColor(320, 228), 0xFF0000FFu);
    quad(-30, -30, 30, 30, -30.0f, 0xFF0000FF);
    EXPECT_EQ(GXHostGetEfbColor(320, 228), 0x01FE00FFu);  // 1 - 2^-8 of the fog colour
}

// setup2D with a normal per vertex and the identity normal matrix, on a black EFB.
void setupNormals2D() {
    setup2D();
    fillEfb(0);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
}

// A square facing the eye, its normal (0, 0, 1), in one vertex colour.
void normalSquare(f32 x, f32 y, f32 size, u32 rgba) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 c[4][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    for (auto& v : c) {
        GXPosition3f32(v[0], v[1], 0);
        GXNormal3f32(0, 0, 1);
        GXColor1u32(rgba);
    }
    GXEnd();
}

TEST(GxDraw, LitVertexColour) {
    setupNormals2D();
    GXLightObj lt;
    GXInitLightPos(&lt, 0, 0, 1.0e6f);
    GXInitLightColor(&lt, GXColor{255, 128, 0, 255});
    GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&lt, GX_LIGHT2);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 64, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    normalSquare(0, 0, 8, 0x000000FF);
    // ambient (0, 0, 64) + light (255, 128, 0) facing the normal; alpha from the vertex
    EXPECT_EQ(GXHostGetEfbColor(4, 4), 0xFF8040FFu);
}

// A stage without a texture reads zero as its texture colour, whichever pixel path draws it.
TEST(GxDraw, TextureInputWithoutATextureIsZero) {
    struct Case { const char* name; GXBlendMode mode; GXTevOp alphaOp; };
    const Case cases[] = {
        {"plain", GX_BM_NONE, GX_TEV_ADD},
        {"subtract blend", GX_BM_SUBTRACT, GX_TEV_ADD},
        {"comparing stage", GX_BM_NONE, GX_TEV_COMP_A8_GT},
    };
    for (const Case& c : cases) {
        setup2D();
        fillEfb(0x11223344);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXSetTevAlphaOp(GX_TEVSTAGE0, c.alphaOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetBlendMode(c.mode, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        quad(0, 0, 9, 3, 0, 0xFFFFFFFF);
        for (u32 x = 0; x < 9; x++) {
            const u32 want = c.mode == GX_BM_SUBTRACT ? 0x11223344u : 0u;
            EXPECT_EQ(GXHostGetEfbColor(x, 1), want) << c.name << " x=" << x;
        }
    }
}

TEST(GxCopy, DisplayCopyOfAClearIsThatGrey) {
    setup2D();
    GXSetCopyClear(GXColor{0x60, 0x60, 0x60, 0}, GX_MAX_Z24);
    fillEfb(0xFF0000FF);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 456);
    std::vector<u8> xfb(GXHostXfbSize(640, 456));
    GXCopyDisp(xfb.data(), GX_TRUE);  // the red picture, then the EFB is cleared to grey
    GXCopyDisp(xfb.data(), GX_FALSE);
    EXPECT_EQ(GXHostGetEfbZ(5, 5), (u32)GX_MAX_Z24);
    std::vector<u8> rgb(640 * 456 * 3);
    GXHostXfbToRGB(xfb.data(), 640, 456, rgb.data());
    for (size_t i = 0; i < rgb.size(); i++) ASSERT_EQ(rgb[i], 0x60) << i;
}

TEST(GxCopy, DisplayCopyColoursAndVerticalScale) {
    setup2D();
    fillEfb(0);
    quad(0, 0, 640, 228, 0, 0xFF0000FF);
    quad(0, 228, 640, 456, 0, 0x0000FFFF);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(640, 528);
    EXPECT_EQ(GXSetDispCopyYScale(GXGetYScaleFactor(456, 528)), 528u);
    std::vector<u8> xfb(GXHostXfbSize(640, 528));
    GXCopyDisp(xfb.data(), GX_FALSE);
    std::vector<u8> rgb(640 * 528 * 3);
    GXHostXfbToRGB(xfb.data(), 640, 528, rgb.data());
    auto px = [&](u32 x, u32 y) { const u8* p = &rgb[(y * 640 + x) * 3]; return std::vector<int>{p[0], p[1], p[2]}; };
    EXPECT_NEAR(px(10, 10)[0], 255, 2);
    EXPECT_NEAR(px(10, 10)[2], 0, 2);
    EXPECT_NEAR(px(10, 520)[2], 255, 2);
    EXPECT_NEAR(px(10, 520)[0], 0, 2);
}

}  // namespace

namespace {

TEST(GxDraw, IndexedVerticesAndDisplayLists) {
    setup2D();
    fillEfb(0);
    // big-endian positions (s16, 2 fractional bits) and RGBA8 colours from arrays
    alignas(32) static const u8 pos[] = {0, 0, 0, 0, 0, 0,    0, 40, 0, 0, 0, 0,
                                         0, 40, 0, 40, 0, 0,  0, 0, 0, 40, 0, 0};
    alignas(32) static const u8 clr[] = {0x12, 0x34, 0x56, 0xFF};
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 2);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetArray(GX_VA_POS, pos, 6);
    GXSetArray(GX_VA_CLR0, clr, 4);
    alignas(32) static u8 list[512];
    GXBeginDisplayList(list, sizeof list);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (u8 i = 0; i < 4; i++) {
        GXPosition1x8(i);
        GXColor1x8(0);
    }
    GXEnd();
    const u32 n = GXEndDisplayList();
    EXPECT_EQ(n % 32, 0u);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(GXHostGetEfbColor(5, 5), 0u);  // recording draws nothing
    GXCallDisplayList(list, n);
    EXPECT_EQ(GXHostGetEfbColor(5, 5), 0x123456FFu);  // a 10x10 quad (40 / 4)
    EXPECT_EQ(GXHostGetEfbColor(10, 5), 0u);
    // the list reads the arrays set when it is called
    alignas(32) static const u8 clr2[] = {0xAB, 0xCD, 0xEF, 0xFF};
    GXSetArray(GX_VA_CLR0, clr2, 4);
    GXCallDisplayList(list, n);
    EXPECT_EQ(GXHostGetEfbColor(5, 5), 0xABCDEFFFu);
    // a list that does not fit reports 0
    GXBeginDisplayList(list, 32);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (u8 i = 0; i < 4; i++) { GXPosition1x8(i); GXColor1x8(0); }
    GXEnd();
    EXPECT_EQ(GXEndDisplayList(), 0u);
}

}  // namespace

namespace {

TEST(GxCopy, DisplayCopyStaysInsideTheDeclaredFrameBuffer) {
    setup2D();
    fillEfb(0xFFFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 456);
    GXSetDispCopyDst(16, 4);  // a destination smaller than the source
    std::vector<u8> xfb(GXHostXfbSize(16, 4) + 64, 0xAA);
    GXCopyDisp(xfb.data(), GX_FALSE);
    EXPECT_EQ(xfb[0], 0xFF);  // white luma
    for (size_t i = GXHostXfbSize(16, 4); i < xfb.size(); i++) ASSERT_EQ(xfb[i], 0xAA) << i;
}

}  // namespace

namespace {

TEST(GxDraw, LinesPointsStripsAndFans) {
    setup2D();
    fillEfb(0);
    GXSetLineWidth(12, GX_TO_ZERO);  // two pixels wide
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    GXPosition3f32(10, 20, 0); GXColor1u32(0xFF0000FF);
    GXPosition3f32(30, 20, 0); GXColor1u32(0xFF0000FF);
    GXEnd();
    EXPECT_EQ(GXHostGetEfbColor(15, 19), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(15, 20), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(15, 21), 0u);
    EXPECT_EQ(GXHostGetEfbColor(15, 18), 0u);
    GXSetPointSize(24, GX_TO_ZERO);  // four pixels square
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(50, 50, 0); GXColor1u32(0x00FF00FF);
    GXEnd();
    EXPECT_EQ(GXHostGetEfbColor(48, 48), 0x00FF00FFu);
    EXPECT_EQ(GXHostGetEfbColor(51, 51), 0x00FF00FFu);
    EXPECT_EQ(GXHostGetEfbColor(52, 52), 0u);
    // a strip and a fan each covering a 10x10 square; culling keeps both windings of a strip
    GXSetCullMode(GX_CULL_BACK);
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    GXPosition3f32(100, 100, 0); GXColor1u32(0x0000FFFF);
    GXPosition3f32(110, 100, 0); GXColor1u32(0x0000FFFF);
    GXPosition3f32(100, 110, 0); GXColor1u32(0x0000FFFF);
    GXPosition3f32(110, 110, 0); GXColor1u32(0x0000FFFF);
    GXEnd();
    GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 4);
    GXPosition3f32(200, 100, 0); GXColor1u32(0xFFFF00FF);
    GXPosition3f32(210, 100, 0); GXColor1u32(0xFFFF00FF);
    GXPosition3f32(210, 110, 0); GXColor1u32(0xFFFF00FF);
    GXPosition3f32(200, 110, 0); GXColor1u32(0xFFFF00FF);
    GXEnd();
    for (u32 y = 100; y < 110; y++)
        for (u32 x = 0; x < 10; x++) {
            ASSERT_EQ(GXHostGetEfbColor(100 + x, y), 0x0000FFFFu) << x << "," << y;
            ASSERT_EQ(GXHostGetEfbColor(200 + x, y), 0xFFFF00FFu) << x << "," << y;
        }
}

TEST(GxDraw, NearPlaneClipsAPerspectiveTriangle) {
    setup2D();
    fillEfb(0);
    Mtx44 p;
    C_MTXPerspective(p, 90.0f, 640.0f / 456.0f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    // a floor triangle reaching behind the eye still draws its visible part, without wrapping
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(-1, -1, 5); GXColor1u32(0xFFFFFFFF);
    GXPosition3f32(1, -1, 5); GXColor1u32(0xFFFFFFFF);
    GXPosition3f32(0, -1, -20); GXColor1u32(0xFFFFFFFF);
    GXEnd();
    EXPECT_EQ(GXHostGetEfbColor(320, 300), 0xFFFFFFFFu);  // below the horizon, in front
    EXPECT_EQ(GXHostGetEfbColor(320, 100), 0u);           // above the horizon
}

}  // namespace

namespace {

TEST(GxDraw, SpotLightLightsOnlyInsideItsCone) {
    setupNormals2D();
    // a spot at (100, 100, 10) pointing down the -z axis, 30 degree cone
    GXLightObj lt;
    GXInitLightPos(&lt, 100, 100, 10);
    GXInitLightDir(&lt, 0, 0, -1);
    GXInitLightSpot(&lt, 30.0f, GX_SP_FLAT);
    GXInitLightDistAttn(&lt, 0, 1, GX_DA_OFF);
    GXInitLightColor(&lt, GXColor{255, 255, 255, 255});
    GXLoadLightObjImm(&lt, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_SPOT);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
    normalSquare(98, 98, 4, 0xFFFFFFFF);   // under the spot
    normalSquare(140, 98, 4, 0xFFFFFFFF);  // 40 to the side: about 76 degrees off the axis
    EXPECT_EQ(GXHostGetEfbColor(100, 100) >> 8, 0xFFFFFFu);
    EXPECT_EQ(GXHostGetEfbColor(142, 100) >> 8, 0u);
}

// A channel's colour and alpha lit apart or together: a lit part with a light of the colour wanted
// (no ambient, a white material, no diffuse or attenuation terms) draws what an unlit part of that
// colour draws.
TEST(GxDraw, ColourAndAlphaLitApartOrTogether) {
    const GXColor light{100, 50, 200, 64}, material{30, 60, 90, 128};
    auto draw = [&](bool litColour, bool litAlpha, GXColor unlit) {
        setupNormals2D();
        GXLightObj lt;
        GXInitLightPos(&lt, 100, 100, 10);
        GXInitLightColor(&lt, light);
        GXLoadLightObjImm(&lt, GX_LIGHT0);
        GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
        // the lit parts read a white material, the unlit ones the colour given
        GXSetChanMatColor(GX_COLOR0A0, GXColor{litColour ? (u8)255 : unlit.r, litColour ? (u8)255 : unlit.g,
                                               litColour ? (u8)255 : unlit.b, litAlpha ? (u8)255 : unlit.a});
        GXSetChanCtrl(GX_COLOR0, litColour, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
        GXSetChanCtrl(GX_ALPHA0, litAlpha, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
        normalSquare(10, 10, 10, 0xFFFFFFFF);
        return GXHostGetEfbColor(15, 15);
    };
    for (int k = 0; k < 4; k++) {
        const bool litColour = k & 1, litAlpha = k & 2;
        const GXColor want{litColour ? light.r : material.r, litColour ? light.g : material.g,
                           litColour ? light.b : material.b, litAlpha ? light.a : material.a};
        EXPECT_EQ(draw(litColour, litAlpha, material), draw(false, false, want)) << "colour lit " << litColour << ", alpha lit " << litAlpha;
    }
}

}  // namespace

// Comparing stages: d + (a OP b ? c : 0), worked out by hand for each comparison.
TEST(GxDraw, ComparingStagesPickByTheirComparison) {
    struct Case { GXTevOp colourOp, alphaOp; u32 want; };
    // a = (10, 20, 30 | 40), b = (10, 25, 5 | 50), c = (100, 110, 120 | 130); alpha compares b with a
    const Case cases[] = {
        {GX_TEV_COMP_R8_GT, GX_TEV_COMP_A8_GT, 0x00000082},
        {GX_TEV_COMP_R8_EQ, GX_TEV_COMP_A8_EQ, 0x646E7800},
        {GX_TEV_COMP_GR16_GT, GX_TEV_COMP_A8_GT, 0x00000082},
        {GX_TEV_COMP_GR16_EQ, GX_TEV_COMP_A8_GT, 0x00000082},
        {GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_A8_GT, 0x646E7882},
        {GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_A8_GT, 0x00000082},
        {GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_GT, 0x00007882},
        {GX_TEV_COMP_RGB8_EQ, GX_TEV_COMP_A8_GT, 0x64000082},
    };
    for (const Case& c : cases) {
        setup2D();
        fillEfb(0x11223344);
        GXSetTevColor(GX_TEVREG0, GXColor{10, 20, 30, 40});
        GXSetTevColor(GX_TEVREG1, GXColor{10, 25, 5, 50});
        GXSetTevColor(GX_TEVREG2, GXColor{100, 110, 120, 130});
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_C1, GX_CC_C2, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, c.colourOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A1, GX_CA_A0, GX_CA_A2, GX_CA_ZERO);
        GXSetTevAlphaOp(GX_TEVSTAGE0, c.alphaOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        quad(0, 0, 4, 4, 0, 0xFFFFFFFF);
        EXPECT_EQ(GXHostGetEfbColor(1, 1), c.want) << c.colourOp << "/" << c.alphaOp;
    }
}

// Alpha compared with alpha beside an ordinary colour sum, drawn two pixels at a time (no blend)
// and one at a time (a logic op); a constant destination alpha counts only where alpha is written.
TEST(GxDraw, AlphaComparisonsBesideAColourSum) {
    struct Case { GXTevOp op; GXTevAlphaArg a, b, d; GXBool clamp; u8 want; };
    // A0 = 40, A1 = 50, A2 = 130; colour C2 = (100, 110, 120) passes through
    const Case cases[] = {
        {GX_TEV_COMP_A8_GT, GX_CA_A1, GX_CA_A0, GX_CA_ZERO, GX_TRUE, 0x82},
        {GX_TEV_COMP_A8_GT, GX_CA_A0, GX_CA_A1, GX_CA_ZERO, GX_TRUE, 0x00},
        {GX_TEV_COMP_A8_EQ, GX_CA_A1, GX_CA_A0, GX_CA_A0, GX_TRUE, 0x28},
        {GX_TEV_COMP_A8_EQ, GX_CA_A2, GX_CA_A2, GX_CA_A0, GX_TRUE, 0xAA},
        {GX_TEV_COMP_A8_GT, GX_CA_A1, GX_CA_A0, GX_CA_A2, GX_FALSE, 0xFF},
    };
    for (const Case& c : cases) {
        for (int path = 0; path < 2; path++) {
            setup2D();
            fillEfb(0);
            if (path == 1) GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_OR);
            GXSetTevColor(GX_TEVREG0, GXColor{10, 20, 30, 40});
            GXSetTevColor(GX_TEVREG1, GXColor{10, 25, 5, 50});
            GXSetTevColor(GX_TEVREG2, GXColor{100, 110, 120, 130});
            GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C2);
            GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
            GXSetTevAlphaIn(GX_TEVSTAGE0, c.a, c.b, GX_CA_A2, c.d);
            GXSetTevAlphaOp(GX_TEVSTAGE0, c.op, GX_TB_ZERO, GX_CS_SCALE_1, c.clamp, GX_TEVPREV);
            quad(0, 0, 5, 3, 0, 0xFFFFFFFF);
            for (int x = 0; x < 5; x++)
                EXPECT_EQ(GXHostGetEfbColor(x, 1), 0x646E7800u | c.want) << c.op << " " << c.want << " path " << path;
        }
    }
    setup2D();
    fillEfb(0x00000011);
    GXSetDstAlpha(GX_TRUE, 0x33);
    GXSetAlphaUpdate(GX_FALSE);
    quad(0, 0, 4, 4, 0, 0x102030FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x10203011u);
    GXSetAlphaUpdate(GX_TRUE);
    quad(0, 0, 4, 4, 0, 0x102030FF);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x10203033u);
}

namespace {

// The movie's shape of programme: Y, V and U intensity planes, each added or subtracted with a
// constant weight, then scaled. Drawn eight pixels at a time and through the general path, the
// pictures must agree bit for bit.
// Draws the quad (x0,y0)-(x1,y1) turned about its centre, texture coordinates 0..s1, 0..t1, and
// reads back the frame; the chain path is switched back on for the tests that follow.
std::vector<u32> drawTurnedQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 s1, f32 t1, f32 turn) {
    const f32 cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, cs = std::cos(turn), sn = std::sin(turn);
    const f32 corner[4][4] = {{x0, y0, 0, 0}, {x1, y0, s1, 0}, {x1, y1, s1, t1}, {x0, y1, 0, t1}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const auto& k : corner) {
        GXPosition3f32(cx + (k[0] - cx) * cs - (k[1] - cy) * sn, cy + (k[0] - cx) * sn + (k[1] - cy) * cs, 0);
        GXTexCoord2f32(k[2], k[3]);
    }
    GXEnd();
    GXDrawDone();
    std::vector<u32> efb;
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) efb.push_back(GXHostGetEfbColor(x, y));
    GXHostSetChainPath(true);
    return efb;
}

struct ChainCase {
    const char* name;
    u16 w, h;             // the Y plane; U and V are half of it each way
    GXTexFmt fmt;
    GXTexWrapMode wrap;
    f32 x0, y0, x1, y1;   // the quad on screen
    f32 s1, t1;           // texture coordinates at the far corner (the near one is 0, 0)
    f32 turn;             // the quad turned about its centre, in radians
    GXTevScale last;
    bool zOn;
};

std::vector<u32> drawChain(const ChainCase& c, bool chain) {
    GXHostSetChainPath(chain);
    setup2D();
    fillEfb(0x10203040);
    setTexturedState();
    static std::vector<u8> planes[3];
    u32 seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, (u8)(seed >> 24); };
    GXTexObj tex[3];
    for (int i = 0; i < 3; i++) {
        const u16 w = u16(i ? c.w / 2 : c.w), h = u16(i ? c.h / 2 : c.h);
        planes[i].resize(size_t((w + 7) & ~7) * ((h + 7) & ~7));
        for (u8& b : planes[i]) b = next();
        GXInitTexObj(&tex[i], planes[i].data(), w, h, c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjLOD(&tex[i], GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex[i], GXTexMapID(GX_TEXMAP0 + i));
    }
    GXInvalidateTexAll();
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevKColor(GX_KCOLOR0, GXColor{179, 0, 0, 0});
    GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 227, 0});
    GXSetTevKColor(GX_KCOLOR2, GXColor{0, 91, 0, 0});
    GXSetTevKColor(GX_KCOLOR3, GXColor{0, 44, 0, 0});
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 68, -113, 0});
    struct Stage {
        GXTexCoordID coord;
        GXTexMapID map;
        GXTevColorArg c, d;
        GXTevOp op;
        GXTevKColorSel k;
    };
    const Stage st[6] = {
        {GX_TEXCOORD0, GX_TEXMAP0, GX_CC_HALF, GX_CC_C0, GX_TEV_ADD, GX_TEV_KCSEL_1},
        {GX_TEXCOORD1, GX_TEXMAP2, GX_CC_KONST, GX_CC_CPREV, GX_TEV_ADD, GX_TEV_KCSEL_K0},
        {GX_TEXCOORD1, GX_TEXMAP1, GX_CC_KONST, GX_CC_CPREV, GX_TEV_ADD, GX_TEV_KCSEL_K1},
        {GX_TEXCOORD1, GX_TEXMAP2, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_TEV_KCSEL_K2},
        {GX_TEXCOORD1, GX_TEXMAP1, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_TEV_KCSEL_K3},
        {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_ADD, GX_TEV_KCSEL_1},
    };
    for (int i = 0; i < 6; i++) {
        const GXTevStageID s = GXTevStageID(i);
        GXSetTevOrder(s, st[i].coord, st[i].map, GX_COLOR_NULL);
        GXSetTevKColorSel(s, st[i].k);
        GXSetTevColorIn(s, GX_CC_ZERO, i == 5 ? GX_CC_ZERO : GX_CC_TEXC, st[i].c, st[i].d);
        GXSetTevColorOp(s, st[i].op, GX_TB_ZERO, i == 5 ? c.last : GX_CS_SCALE_1, i == 5 ? GX_TRUE : GX_FALSE, GX_TEVPREV);
        GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevAlphaOp(s, st[i].op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetNumTevStages(6);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(c.zOn ? GX_TRUE : GX_FALSE, GX_ALWAYS, GX_FALSE);
    return drawTurnedQuad(c.x0, c.y0, c.x1, c.y1, c.s1, c.t1, c.turn);
}

TEST(GxDraw, IntensitySumsDrawnEightAtATimeMatchTheGeneralPath) {
    const ChainCase cases[] = {
        {"texel per pixel, full screen", 640, 456, GX_TF_I8, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, GX_CS_SCALE_2, true},
        {"magnified, off the left edge", 320, 240, GX_TF_I8, GX_CLAMP, -50.25f, 7.5f, 603.3f, 450.7f, 1, 1, 0, GX_CS_SCALE_2, true},
        {"minified, odd width", 640, 456, GX_TF_I8, GX_CLAMP, 3.4f, 2.2f, 214.9f, 161.1f, 1, 1, 0, GX_CS_DIVIDE_2, false},
        {"repeated", 64, 32, GX_TF_I8, GX_REPEAT, 10, 10, 630, 446, 3.7f, 2.2f, 0, GX_CS_SCALE_1, true},
        {"mirrored, four-bit", 48, 40, GX_TF_I4, GX_MIRROR, 0, 0, 640, 456, 2.6f, -1.3f, 0, GX_CS_SCALE_4, true},
        {"turned", 320, 240, GX_TF_I8, GX_CLAMP, 80, 60, 560, 400, 1, 1, 0.3f, GX_CS_SCALE_2, true},
    };
    for (const ChainCase& c : cases) {
        const std::vector<u32> general = drawChain(c, false), fast = drawChain(c, true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < fast.size(); i++)
            if (fast[i] != general[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << c.name << ": first at x=" << first % 640 << " y=" << first / 640;
        // the picture is drawn, not the clear colour
        std::vector<u32> v = fast;
        std::sort(v.begin(), v.end());
        EXPECT_GT(std::unique(v.begin(), v.end()) - v.begin(), 200) << c.name;
    }
}

// Colour programmes of the full-screen effects' shape: every stage reads constants, its own texel
// (a tap moved by a texture matrix) and the colour before. Eight pixels at a time and through the
// general path, the pictures must agree bit for bit.
struct ColourStage {
    GXTexMapID map;  // 0: the colour texture, 1: the intensity one
    f32 dx, dy;      // the tap's offset in texels
    GXTevColorArg a, b, c, d;
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    GXBool clamp;
    GXTevKColorSel k;
    GXTevRegID out = GX_TEVPREV;
};

struct ColourCase {
    const char* name;
    u16 w, h;  // the colour texture; the intensity one is as large
    GXTexFmt fmt;
    GXTexFilter filter;
    GXTexWrapMode wrap;
    f32 x0, y0, x1, y1;  // the quad on screen
    f32 s1, t1;          // texture coordinates at the far corner (the near one is 0, 0)
    f32 turn;            // the quad turned about its centre, in radians
    bool add;            // blended: source plus destination
    std::vector<ColourStage> st;
};

std::vector<u32> drawColour(const ColourCase& c, bool chain) {
    GXHostSetChainPath(chain);
    setup2D();
    fillEfb(0x60A0E0FF);
    setTexturedState();
    static std::vector<u8> texels[2];
    u32 seed = 777;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, (u8)(seed >> 24); };
    GXTexObj tex[2];
    for (int i = 0; i < 2; i++) {
        texels[i].resize(size_t((c.w + 7) & ~7) * ((c.h + 7) & ~7) * 4);
        for (u8& b : texels[i]) b = next();
        GXInitTexObj(&tex[i], texels[i].data(), c.w, c.h, i ? GX_TF_I8 : c.fmt, c.wrap, c.wrap, GX_FALSE);
        GXInitTexObjLOD(&tex[i], c.filter, c.filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex[i], GXTexMapID(GX_TEXMAP0 + i));
    }
    GXInvalidateTexAll();
    const int n = (int)c.st.size();
    GXSetNumTexGens((u8)n);
    GXSetNumTevStages((u8)n);
    for (int i = 0; i < n; i++) {
        const ColourStage& st = c.st[i];
        Mtx m;
        MTXTrans(m, st.dx / c.w, st.dy / c.h, 0.0f);
        GXLoadTexMtxImm(m, GX_TEXMTX0 + 3 * i, GX_MTX2x4);
        GXSetTexCoordGen(GXTexCoordID(i), GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + 3 * i);
        const GXTevStageID s = GXTevStageID(i);
        GXSetTevOrder(s, GXTexCoordID(i), st.map, GX_COLOR_NULL);
        GXSetTevKColorSel(s, st.k);
        GXSetTevColorIn(s, st.a, st.b, st.c, st.d);
        GXSetTevColorOp(s, st.op, st.bias, st.scale, st.clamp, st.out);
        // the alpha side adds or subtracts alike, as the vector paths need
        GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXSetTevAlphaOp(s, st.op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetTevColor(GX_TEVREG0, GXColor{200, 17, 96, 255});
    GXSetTevKColor(GX_KCOLOR0, GXColor{179, 40, 227, 0});
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    if (c.add) GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
    return drawTurnedQuad(c.x0, c.y0, c.x1, c.y1, c.s1, c.t1, c.turn);
}

TEST(GxDraw, ColourSumsDrawnEightAtATimeMatchTheGeneralPath) {
    const GXTexMapID C = GX_TEXMAP0, I = GX_TEXMAP1;
    // a tap: texel times an eighth added to the colour before, unclamped
    auto tap = [](f32 dx, f32 dy, bool first) {
        return ColourStage{GX_TEXMAP0, dx, dy, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, first ? GX_CC_ZERO : GX_CC_CPREV,
                           GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEV_KCSEL_1_8};
    };
    auto taps = [&](f32 r, GXTevScale last) {
        std::vector<ColourStage> v;
        const f32 at[8][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {r, r}, {-r, r}, {r, -r}, {-r, -r}};
        for (int i = 0; i < 8; i++) v.push_back(tap(at[i][0], at[i][1], i == 0));
        v.back().scale = last;
        v.back().clamp = GX_TRUE;
        return v;
    };
    const std::vector<ColourStage> replace = {
        {C, 0, 0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1}};
    // intensity squared, times intensity, times colour
    const std::vector<ColourStage> bright = {
        {I, 0, 0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_TEXC, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1},
        {I, 0, 0, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1},
        {C, 0, 0, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1}};
    // a lerp between texels, constants and the colour before, subtracted, biased and scaled
    const std::vector<ColourStage> mixed = {
        {C, 0.3f, 0, GX_CC_TEXC, GX_CC_C0, GX_CC_KONST, GX_CC_HALF, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2, GX_FALSE, GX_TEV_KCSEL_K0},
        {I, 0, 1.5f, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_DIVIDE_2, GX_FALSE, GX_TEV_KCSEL_1},
        {C, -2, 0, GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXC, GX_CC_CPREV, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_4, GX_FALSE, GX_TEV_KCSEL_1},
        {C, 1, 1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEV_KCSEL_K0},
        {I, 0, 0, GX_CC_TEXC, GX_CC_CPREV, GX_CC_HALF, GX_CC_TEXC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_FALSE, GX_TEV_KCSEL_1},
        {I, 0, 0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE, GX_TEV_KCSEL_K0}};
    // texels kept in registers 1 and 2 and read back later, register 0 only ever its set colour
    const std::vector<ColourStage> registers = {
        {C, 0, 0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1, GX_TEVREG1},
        {I, 1, 0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEV_KCSEL_1, GX_TEVREG2},
        {C, -1, 1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1},
        {I, 0, 0, GX_CC_CPREV, GX_CC_C1, GX_CC_TEXC, GX_CC_C2, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_DIVIDE_2, GX_TRUE, GX_TEV_KCSEL_1},
        {C, 0, 0, GX_CC_C2, GX_CC_CPREV, GX_CC_C1, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1, GX_TEVREG1}};
    // a glow over the frame: three quarters of one texel, the next added and halved, the frame added
    const std::vector<ColourStage> glow = {
        {I, 0, 0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEV_KCSEL_3_4},
        {C, 0.5f, 0.5f, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_FALSE, GX_TEV_KCSEL_1},
        {C, 0, 0, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEV_KCSEL_1}};
    const ColourCase cases[] = {
        {"eight taps two texels out, doubled", 320, 228, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 0, 0, 320, 228, 1, 1, 0, false, taps(2, GX_CS_SCALE_2)},
        {"fractional taps, halved, added to the frame", 320, 228, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 0, 0, 320, 228, 1, 1, 0, true, taps(1.4f, GX_CS_DIVIDE_2)},
        {"stretched to twice its size", 320, 228, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, false, replace},
        {"stretched, the other half texel", 320, 228, GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, -1, 0, 639, 456, 1, 1, 0, false, replace},
        {"stretched, wrapped at the edges", 64, 40, GX_TF_RGBA8, GX_LINEAR, GX_MIRROR, 3, 5, 600, 450, 5.3f, 5.6f, 0, true, replace},
        {"bright pass, a texel a pixel", 640, 456, GX_TF_RGB565, GX_NEAR, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, false, bright},
        {"bright pass, nearest, repeated, odd width", 60, 44, GX_TF_RGBA8, GX_NEAR, GX_REPEAT, 1.5f, 2.5f, 602.5f, 451, 3.3f, 2.7f, 0, false, bright},
        {"lerps, biases and scales", 160, 114, GX_TF_RGBA8, GX_LINEAR, GX_CLAMP, -20.5f, 3, 630, 440, 1.2f, 0.9f, 0, false, mixed},
        {"lerps, turned", 160, 114, GX_TF_RGB565, GX_LINEAR, GX_REPEAT, 80, 60, 560, 400, 1.7f, 1.3f, 0.4f, true, mixed},
        {"colours kept in registers", 320, 228, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, false, registers},
        {"colours kept in registers, added, turned", 160, 114, GX_TF_RGBA8, GX_LINEAR, GX_REPEAT, 40, 30, 600, 420, 1.3f, 1.1f, 0.25f, true, registers},
        {"quarter-size taps, turned", 160, 114, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 100, 50, 260, 164, 1, 1, -0.2f, false, taps(4, GX_CS_SCALE_1)},
        {"a glow over the frame", 640, 456, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, false, glow},
        {"a glow over the frame, stretched and turned", 160, 114, GX_TF_RGB565, GX_LINEAR, GX_CLAMP, 20, 10, 620, 440, 1, 1, 0.3f, false, glow},
    };
    for (const ColourCase& c : cases) {
        const std::vector<u32> general = drawColour(c, false), fast = drawColour(c, true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < fast.size(); i++)
            if (fast[i] != general[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << c.name << ": first at x=" << first % 640 << " y=" << first / 640;
        // the picture is drawn, not the clear colour
        std::vector<u32> v = fast;
        std::sort(v.begin(), v.end());
        EXPECT_GT(std::unique(v.begin(), v.end()) - v.begin(), 200) << c.name;
    }
}

// The display copy's vertical filter gives what the filter's sums give on the picture itself.
// The display copy's conversion, eight, four and single pixels a step, against the sums one pixel
// at a time (full-range BT.601, each pair's chroma the rounded mean), on random colours and the
// extremes of each channel, for a width of whole steps and one with a tail.
TEST(GxCopy, DisplayCopyMatchesItsSums) {
    setup2D();
    u32 seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed; };
    const u32 extremes[] = {0x0000FFFFu, 0xFF0000FFu, 0x00FF00FFu, 0xFFFFFFFFu, 0x000000FFu, 0xFFFF00FFu, 0x00FFFF00u, 0xFF00FF00u};
    std::vector<u32> pic(640 * 456);
    for (u32 i = 0; i < pic.size(); i++) pic[i] = (i / 3) % 5 == 0 ? extremes[(i / 15) % 8] : next();
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) GXHostSetEfbColor(x, y, pic[y * 640 + x]);
    auto yuv = [](u32 c, s32& y, s32& u, s32& v) {  // c as 0xRRGGBBAA
        const s32 r = (s32)(c >> 24), g = (s32)(c >> 16 & 255), b = (s32)(c >> 8 & 255);
        y = (77 * r + 150 * g + 29 * b + 128) >> 8;
        u = 128 + ((-43 * r - 85 * g + 128 * b + 128) >> 8);
        v = 128 + ((128 * r - 107 * g - 21 * b + 128) >> 8);
    };
    for (const u32 wd : {640u, 629u}) {
        GXSetDispCopySrc(0, 0, (u16)wd, 456);
        GXSetDispCopyDst((u16)wd, 456);
        std::vector<u8> xfb(GXHostXfbSize(wd, 456));
        GXCopyDisp(xfb.data(), GX_FALSE);
        const u32 stride = (wd + 15) & ~15u;
        size_t differ = 0;
        for (u32 ly = 0; ly < 456; ly++)
            for (u32 x = 0; x < wd; x += 2) {
                const u8* o = &xfb[(size_t)ly * stride * 2 + x * 2];
                s32 y0, u0, v0, y1, u1, v1;
                yuv(pic[ly * 640 + x], y0, u0, v0);
                yuv(pic[ly * 640 + (x + 1 < wd ? x + 1 : x)], y1, u1, v1);
                auto mean = [](s32 a, s32 b) { return std::min((a + b + 1) >> 1, 255); };  // pure blue's U is 256
                differ += o[0] != y0 || o[1] != mean(u0, u1);
                if (x + 1 < wd) differ += o[2] != y1 || o[3] != mean(v0, v1);
            }
        EXPECT_EQ(differ, 0u) << "width " << wd;
    }
}

TEST(GxCopy, VerticalFilterMatchesItsSums) {
    setup2D();
    u32 seed = 99;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed; };
    std::vector<u32> pic(640 * 456);
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) GXHostSetEfbColor(x, y, pic[y * 640 + x] = next());
    // GXHostSetEfbColor takes 0xRRGGBBAA; the filter works on the channels alike
    const u8 vfilter[7] = {4, 8, 12, 16, 12, 8, 4};
    const u32 left = 3, top = 5, wd = 637, ht = 440;
    GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, vfilter);
    GXSetDispCopySrc(left, top, wd, ht);
    GXSetDispCopyDst(640, ht);
    std::vector<u8> filtered(GXHostXfbSize(640, ht)), plain(filtered.size());
    GXCopyDisp(filtered.data(), GX_FALSE);
    // the sums by hand, written back and copied without the filter
    const u32 wUp = 12, wMid = 40, wDn = 12;
    for (u32 y = top; y < top + ht; y++) {
        const u32 yu = y > top ? y - 1 : y, yd = y + 1 < top + ht ? y + 1 : y;
        for (u32 x = left; x < left + wd; x++) {
            u32 c = 0;
            for (int s = 8; s < 32; s += 8) {
                const u32 v = (((pic[yu * 640 + x] >> s) & 255) * wUp + ((pic[y * 640 + x] >> s) & 255) * wMid +
                               ((pic[yd * 640 + x] >> s) & 255) * wDn + 32) >> 6;
                c |= (v > 255 ? 255 : v) << s;
            }
            GXHostSetEfbColor(x, y, c);
        }
    }
    GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
    GXCopyDisp(plain.data(), GX_FALSE);
    EXPECT_EQ(filtered, plain);
}

}  // namespace

// Batches with an indirect stage or a depth texture: texels found pixel by pixel and the TEV run two
// pixels at a time must give the general path's colours and depths bit for bit.
namespace {

struct SpecialCase {
    const char* name;
    GXIndTexWrap wrap;     // the indirect stage's wrap of its own coordinate (none: no indirect stage)
    bool zTex;             // the second stage's texel replaces or adds to the depth
    GXFogType fog;
    GXBlendMode blend;
    GXCompare alpha;       // first alpha comparison, against 96
    f32 turn;              // the quad turned about the screen centre, in radians
    f32 fogStart = 100.0f, fogEnd = 700.0f;
    // 0: two texels summed; 1: the first stage's texel kept in register 0 weighs a mix of the other
    // two (colour only written); 2: a constant colour
    int prog = 0;
    GXCompare zFunc = GX_LEQUAL;
    bool zUpdate = true;
    bool zOn = true;
    f32 dt = 0.0f;  // added to every t coordinate
};


// Waits for the drawing, then reads every pixel's colour and depth.
std::vector<u32> drawnEfb() {
    GXDrawDone();
    std::vector<u32> efb;
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) {
            efb.push_back(GXHostGetEfbColor(x, y));
            efb.push_back(GXHostGetEfbZ(x, y));
        }
    return efb;
}

std::vector<u32> drawSpecial(const SpecialCase& c, bool rows) {
    GXHostSetSpecialRows(rows);
    setup2D();
    setScreen(1000);
    fillEfb(0x80604020);
    u32 seed = 4242;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) GXHostSetEfbZ(x, y, next() & 0xFFFFFF);
    setTexturedState();
    static std::vector<u8> texels[3];
    const u16 size[3][2] = {{64, 48}, {160, 120}, {320, 228}};
    GXTexObj tex[3];
    for (int i = 0; i < 3; i++) {
        texels[i].resize(size_t(size[i][0]) * size[i][1] * 4);
        for (u8& b : texels[i]) b = (u8)next();
        GXInitTexObj(&tex[i], texels[i].data(), size[i][0], size[i][1], GX_TF_RGBA8, GX_CLAMP, GX_REPEAT, GX_FALSE);
        const GXTexFilter f = i == 1 ? GX_NEAR : GX_LINEAR;
        GXInitTexObjLOD(&tex[i], f, f, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex[i], GXTexMapID(GX_TEXMAP0 + i));
    }
    GXInvalidateTexAll();
    const int stages = c.prog == 1 ? 3 : 2;
    GXSetNumTevStages((u8)stages);
    for (int i = 0; i < stages; i++) {
        const GXTevStageID s = GXTevStageID(i);
        GXSetTevOrder(s, GX_TEXCOORD0, GXTexMapID(GX_TEXMAP1 + (i & 1)), GX_COLOR_NULL);
        GXSetTevDirect(s);
        GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, i == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, i == 0 ? GX_CA_ZERO : GX_CA_APREV);
        GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    if (c.prog == 1) {
        // register 0 = texel; then texel; then (1 - r0) * that + r0 * another texel, halved with a bias
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_CPREV, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV);
        GXSetAlphaUpdate(GX_FALSE);
    } else if (c.prog == 2) {
        for (int i = 0; i < 2; i++) {
            GXSetTevColorIn(GXTevStageID(i), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, i ? GX_CC_HALF : GX_CC_ONE);
            GXSetTevAlphaIn(GXTevStageID(i), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        }
    }
    if (c.wrap != GX_MAX_ITWRAP) {
        static const f32 m[2][3] = {{0.5f, -0.25f, 0.125f}, {0.0f, 0.375f, -0.5f}};
        GXSetNumIndStages(1);
        GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
        GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
        GXSetIndTexMtx(GX_ITM_0, m, 2);
        GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, c.wrap, c.wrap, GX_FALSE,
                         GX_FALSE, GX_ITBA_OFF);
    }
    GXSetZTexture(c.zTex ? GX_ZT_ADD : GX_ZT_DISABLE, GX_TF_Z16, 0x1234);
    GXSetZCompLoc(c.zTex && c.prog != 2 ? GX_FALSE : GX_TRUE);
    GXSetZMode(c.zOn ? GX_TRUE : GX_FALSE, c.zFunc, c.zUpdate ? GX_TRUE : GX_FALSE);
    GXSetAlphaCompare(c.alpha, 96, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetFog(c.fog, c.fogStart, c.fogEnd, 1.0f, 1000.0f, GXColor{30, 200, 90, 255});
    GXSetBlendMode(c.blend, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_OR);
    const f32 cs = std::cos(c.turn), sn = std::sin(c.turn);
    const f32 corner[4][4] = {{-250, -190, 0, 0}, {250, -190, 1.3f, 0}, {250, 190, 1.3f, 1.1f}, {-250, 190, 0, 1.1f}};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int k = 0; k < 4; k++) {
        const f32* p = corner[k];
        GXPosition3f32(320 + p[0] * cs - p[1] * sn, 228 + p[0] * sn + p[1] * cs, -0.1f - 0.2f * (f32)k);
        GXTexCoord2f32(p[2], p[3] + c.dt);
    }
    GXEnd();
    const std::vector<u32> efb = drawnEfb();
    GXSetNumIndStages(0);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
    GXSetAlphaUpdate(GX_TRUE);
    GXHostSetSpecialRows(true);
    return efb;
}

TEST(GxDraw, SpecialBatchesDrawnRowByRowMatchTheGeneralPath) {
    const SpecialCase cases[] = {
        {"indirect, own coordinate kept, alpha blend, tested", GX_ITW_OFF, false, GX_FOG_NONE, GX_BM_BLEND, GX_GREATER, 0.3f},
        {"indirect, coordinate replaced, fog, logic or", GX_ITW_0, false, GX_FOG_ORTHO_LIN, GX_BM_LOGIC, GX_ALWAYS, 0.0f},
        {"indirect, coordinate wrapped at 32, no blend", GX_ITW_32, false, GX_FOG_ORTHO_EXP, GX_BM_NONE, GX_NEQUAL, -0.7f},
        {"depth texture added after the alpha test, fog by depth", GX_MAX_ITWRAP, true, GX_FOG_PERSP_LIN, GX_BM_NONE, GX_GEQUAL, 0.2f},
        {"depth texture and a replaced coordinate, alpha blend", GX_ITW_0, true, GX_FOG_PERSP_EXP2, GX_BM_BLEND, GX_ALWAYS, 1.0f},
        // the depths the texture gives lie at eye distances 1 to 1.006: fog from none to full over them
        {"depth texture, fog ramping over its depths", GX_MAX_ITWRAP, true, GX_FOG_PERSP_LIN, GX_BM_NONE, GX_ALWAYS, 0.1f, 1.001f, 1.004f},
        {"depth texture, a replaced coordinate, fog ramping, logic or", GX_ITW_0, true, GX_FOG_PERSP_LIN, GX_BM_LOGIC, GX_ALWAYS, -0.4f, 1.0f, 1.006f},
        // the depth-of-field mix: eight pixels at a time through register 0
        {"a replaced coordinate's texel weighing a mix, nothing tested", GX_ITW_0, false, GX_FOG_NONE, GX_BM_NONE, GX_ALWAYS, 0.0f, 100.0f, 700.0f, 1, GX_ALWAYS, false, true, -0.35f},
        {"an offset texel weighing a mix, turned, depth off", GX_ITW_OFF, false, GX_FOG_NONE, GX_BM_NONE, GX_ALWAYS, 0.5f, 100.0f, 700.0f, 1, GX_NEVER, false, false, 0.2f},
        // the focus map: a constant fogged by the depth texture's depths
        {"a constant fogged by depth, logic or, depth tested first", GX_MAX_ITWRAP, true, GX_FOG_PERSP_LIN, GX_BM_LOGIC, GX_ALWAYS, 0.15f, 1.0f, 1.006f, 2, GX_LEQUAL, false},
        {"a constant fogged by depth, written whole", GX_MAX_ITWRAP, true, GX_FOG_PERSP_LIN, GX_BM_NONE, GX_ALWAYS, -0.3f, 1.001f, 1.004f, 2, GX_ALWAYS, false},
    };
    for (const auto& c : cases) {
        const std::vector<u32> general = drawSpecial(c, false);
        const std::vector<u32> rows = drawSpecial(c, true);
        int differ = 0;
        for (size_t i = 0; i < general.size(); i++) differ += general[i] != rows[i];
        EXPECT_EQ(differ, 0) << c.name;
        // the batch drew over much of the frame and kept the rest
        int drawn = 0;
        for (size_t i = 0; i < general.size(); i += 2) drawn += general[i] != 0x80604020u;
        EXPECT_GT(drawn, 20000) << c.name;
        EXPECT_LT(drawn, 640 * 456 - 20000) << c.name;
    }
}

// Programmes fed only by intensity texels, of the outline's shape: an id texture read at the pixel
// and at two neighbours, compared with a threshold and with each other, picking one of two colours
// and an alpha the alpha test keeps or drops. Drawn by their texels' bytes and through the general
// path, the pictures must agree bit for bit.
struct ByteCase {
    const char* name;
    u16 w, h;
    GXTexFmt fmt;
    GXTexWrapMode wrap;
    f32 x0, y0, x1, y1;  // the quad on screen
    f32 s1, t1;          // texture coordinates at the far corner
    f32 turn;
    f32 offset;          // the neighbours' distance in texels
    GXBlendMode blend;
    GXCompare alpha;     // the alpha test against 0
    bool zOn;
    int cls;             // 0 every edge, 1 first-colour edges, 2 second-colour edges
};

std::vector<u32> drawByteRows(const ByteCase& c, bool bytes) {
    GXHostSetByteRows(bytes);
    setup2D();
    fillEfb(0x10203040);
    setTexturedState();
    // runs of ids, some long enough to fill whole tiles, some a texel or two
    static std::vector<u8> ids;
    ids.assign(size_t((c.w + 7) & ~7) * ((c.h + 7) & ~7), 0);
    const u8 pick[8] = {0, 0, 3, 40, 129, 130, 200, 255};
    u32 seed = 777;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (size_t i = 0; i < ids.size();) {
        const size_t run = next() % 4 == 0 ? 1 + next() % 3 : 16 + next() % 200;
        const u8 v = pick[next() % 8];
        for (size_t k = 0; k < run && i < ids.size(); k++) ids[i++] = v;
    }
    GXTexObj tex;
    GXInitTexObj(&tex, ids.data(), c.w, c.h, c.fmt, c.wrap, c.wrap, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXInvalidateTexAll();
    Mtx m;
    PSMTXTrans(m, c.offset / f32(c.w), 0.0f, 0.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    PSMTXTrans(m, 0.0f, c.offset / f32(c.h), 0.0f);
    GXLoadTexMtxImm(m, GX_TEXMTX1, GX_MTX2x4);
    GXSetNumTexGens(3);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
    GXSetTevColor(GX_TEVREG0, GXColor{200, 30, 60, 129});
    GXSetTevColor(GX_TEVREG1, GXColor{20, 90, 250, 0});
    GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 0, 170});
    struct Stage {
        GXTexCoordID coord;
        GXTevAlphaArg a, b, c, d;
        GXTevOp op;
        GXTevRegID out;
    };
    std::vector<Stage> st = {
        {GX_TEXCOORD0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_TEV_ADD, GX_TEVREG1},
        {GX_TEXCOORD0, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_ZERO, GX_TEV_COMP_A8_GT, GX_TEVREG2},
        {GX_TEXCOORD1, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_A2, GX_TEV_COMP_A8_GT, GX_TEVREG2},
        {GX_TEXCOORD2, GX_CA_TEXA, GX_CA_A0, GX_CA_KONST, GX_CA_A2, GX_TEV_COMP_A8_GT, GX_TEVREG2},
        {GX_TEXCOORD2, GX_CA_TEXA, GX_CA_A1, GX_CA_KONST, GX_CA_ZERO, GX_TEV_COMP_A8_EQ, GX_TEVPREV},
        {GX_TEXCOORD1, GX_CA_TEXA, GX_CA_A1, GX_CA_APREV, GX_CA_ZERO, GX_TEV_COMP_A8_EQ, GX_TEVPREV},
        {GX_TEXCOORD_NULL, GX_CA_KONST, GX_CA_ZERO, GX_CA_APREV, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV},
    };
    if (c.cls == 1) st.push_back({GX_TEXCOORD_NULL, GX_CA_APREV, GX_CA_ZERO, GX_CA_A2, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV});
    if (c.cls == 2) st.push_back({GX_TEXCOORD_NULL, GX_CA_ZERO, GX_CA_APREV, GX_CA_A2, GX_CA_ZERO, GX_TEV_ADD, GX_TEVPREV});
    for (size_t i = 0; i < st.size(); i++) {
        const GXTevStageID s = GXTevStageID(i);
        GXSetTevOrder(s, st[i].coord, st[i].coord == GX_TEXCOORD_NULL ? GX_TEXMAP_NULL : GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevKAlphaSel(s, i == 6 ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_1);
        GXSetTevAlphaIn(s, st[i].a, st[i].b, st[i].c, st[i].d);
        GXSetTevAlphaOp(s, st[i].op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, st[i].out);
        if (i == 6) GXSetTevColorIn(s, GX_CC_C0, GX_CC_C1, GX_CC_A2, GX_CC_ZERO);
        else GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetNumTevStages(u8(st.size()));
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(c.zOn ? GX_TRUE : GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetBlendMode(c.blend, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetAlphaCompare(c.alpha, 0, GX_AOP_AND, GX_ALWAYS, 0);
    const std::vector<u32> efb = drawTurnedQuad(c.x0, c.y0, c.x1, c.y1, c.s1, c.t1, c.turn);
    GXHostSetByteRows(true);
    return efb;
}

TEST(GxDraw, IdComparisonsDrawnByTheirBytesMatchTheGeneralPath) {
    const ByteCase cases[] = {
        {"texel per pixel, full screen, one over", 640, 456, GX_TF_I8, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, 1, GX_BM_BLEND, GX_GREATER, true, 0},
        {"texel per pixel, three over, first colour", 640, 456, GX_TF_I8, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, 3, GX_BM_BLEND, GX_GREATER, true, 1},
        {"texel per pixel, a fraction over, second colour", 640, 456, GX_TF_I8, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, 1.5f, GX_BM_BLEND, GX_GREATER, false, 2},
        {"off the left edge, clamped, written plain", 640, 456, GX_TF_I8, GX_CLAMP, -37.5f, 3, 602.5f, 459, 1, 1, 0, 2, GX_BM_NONE, GX_GREATER, true, 0},
        {"nothing dropped", 640, 456, GX_TF_I8, GX_CLAMP, 0, 0, 640, 456, 1, 1, 0, 1, GX_BM_BLEND, GX_ALWAYS, false, 0},
        {"magnified, repeated, four-bit", 96, 64, GX_TF_I4, GX_REPEAT, 5, 7, 630, 450, 2.5f, 3.25f, 0, 1, GX_BM_BLEND, GX_GREATER, true, 0},
        {"minified, mirrored", 640, 456, GX_TF_I8, GX_MIRROR, 20, 10, 400, 300, 1.3f, 1.1f, 0, 2, GX_BM_BLEND, GX_GREATER, false, 1},
        {"turned", 640, 456, GX_TF_I8, GX_CLAMP, 80, 60, 560, 400, 1, 1, 0.3f, 1, GX_BM_BLEND, GX_GREATER, true, 0},
    };
    for (const ByteCase& c : cases) {
        const std::vector<u32> general = drawByteRows(c, false), fast = drawByteRows(c, true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < fast.size(); i++)
            if (fast[i] != general[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << c.name << ": first at x=" << first % 640 << " y=" << first / 640;
        // edges were drawn and the clear colour kept elsewhere
        size_t kept = 0;
        for (u32 v : fast) kept += v == 0x10203040u;
        EXPECT_GT(fast.size() - kept, 2000u) << c.name;
        if (c.alpha != GX_ALWAYS) {
            EXPECT_GT(kept, 20000u) << c.name;
        }
    }
}

// Lit models writing their alpha id as a constant destination alpha, plain, blended or added,
// textured or not: drawn two pixels at a time and through the general path and its general write,
// colours, alphas and depths must agree bit for bit.
struct LitCase {
    const char* name;
    bool dstAlpha, alphaUpdate, textured;
    GXBlendMode blend;
    GXBlendFactor src, dst;
    GXCompare alpha;  // the alpha test against 100
    bool level = false;  // each triangle at one depth (the graphics benchmarks' frame)
    GXCompare depth = GX_LEQUAL;
    bool wide = true;  // plain spans four pixels a step where the processor can
};

std::vector<u32> drawLit(const LitCase& c, bool pairs) {
    GXHostSetPairPath(pairs);
    GXHostSetWideSpans(c.wide);
    setup2D();
    fillEfb(0x10203040);
    setScreen(100);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadNrmMtxImm(id, GX_PNMTX0);
    setLitTriangleState();
    GXSetZMode(GX_TRUE, c.depth, GX_TRUE);
    static std::vector<u8> texels(64 * 64 * 4);
    u32 seed = 99;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (u8& b : texels) b = (u8)next();
    if (c.textured) {
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXTexObj tex;
        GXInitTexObj(&tex, texels.data(), 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex, GX_TEXMAP0);
        GXInvalidateTexAll();
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    }
    GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetDstAlpha(c.dstAlpha ? GX_TRUE : GX_FALSE, 0x87);
    GXSetAlphaUpdate(c.alphaUpdate ? GX_TRUE : GX_FALSE);
    GXSetBlendMode(c.blend, c.src, c.dst, GX_LO_COPY);
    GXSetAlphaCompare(c.alpha, 100, GX_AOP_AND, GX_ALWAYS, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 400);
    for (int t = 0; t < 400; t++) {
        const f32 x = f32(next() % 600), y = f32(next() % 420), z = -1.0f - f32(next() % 5000) / 100.0f;
        const f32 p[3][2] = {{x, y}, {x + 10 + f32(next() % 60), y + f32(next() % 9)}, {x + f32(next() % 7), y + 10 + f32(next() % 50)}};
        for (int k = 0; k < 3; k++) {
            GXPosition3f32(p[k][0], p[k][1], c.level ? z : z - f32(k));
            Vec n = {f32(next() % 100) / 100.0f - 0.5f, f32(next() % 100) / 100.0f - 0.5f, 1.0f};
            PSVECNormalize(&n, &n);
            GXNormal3f32(n.x, n.y, n.z);
            GXColor1u32(next());
            if (c.textured) GXTexCoord2f32(p[k][0] / 37.0f, p[k][1] / 29.0f);
        }
    }
    GXEnd();
    const std::vector<u32> efb = drawnEfb();
    GXSetDstAlpha(GX_FALSE, 0);
    GXHostSetPairPath(true);
    GXHostSetWideSpans(true);
    return efb;
}

TEST(GxDraw, LitModelsWritingAlphaIdsDrawnInPairsMatchTheGeneralPath) {
    const LitCase cases[] = {
        {"alpha id, written plain", true, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS},
        {"alpha id, blended by source alpha", true, true, false, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS},
        {"alpha id, added, alpha tested", true, true, false, GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_GREATER},
        {"alpha id, blended, textured", true, true, true, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS},
        {"alpha id, plain, textured, alpha tested", true, true, true, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LEQUAL},
        {"alpha id without alpha writes", true, false, false, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS},
        {"no alpha id, blended", false, true, false, GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS},
        // the benchmarks' frame: colour alone, written plain, each triangle level in depth
        {"no alpha id, plain, level", false, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, true},
        {"no alpha id, added, alpha tested, level", false, true, false, GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_GREATER, true},
        {"no alpha id, plain, textured, level", false, true, true, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, true},
        // plain spans four pixels a step, and the same two at a time
        {"no alpha id, plain", false, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS},
        {"no alpha id, plain, depth less", false, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, false, GX_LESS},
        {"no alpha id, plain, level, depth less", false, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, true, GX_LESS},
        {"alpha id, plain, two at a time", true, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, false, GX_LEQUAL, false},
        {"no alpha id, plain, level, two at a time", false, true, false, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_ALWAYS, true, GX_LEQUAL, false},
    };
    for (const LitCase& c : cases) {
        const std::vector<u32> general = drawLit(c, false), fast = drawLit(c, true);
        size_t differ = 0, first = 0, ids = 0, drawn = 0;
        for (size_t i = 0; i < fast.size(); i++)
            if (fast[i] != general[i] && differ++ == 0) first = i / 2;
        for (size_t i = 0; i < fast.size(); i += 2) {
            drawn += fast[i] != 0x10203040u;
            ids += (fast[i] & 0xFF) == 0x87;
        }
        EXPECT_EQ(differ, 0u) << c.name << ": first at x=" << first % 640 << " y=" << first / 640;
        EXPECT_GT(drawn, 20000u) << c.name;
        if (c.dstAlpha && c.alphaUpdate) {
            EXPECT_GT(ids, 20000u) << c.name;
        }
    }
}


// Programmes of colour alone written plain, depth tested first: drawn four pixels a step, two at a
// time and through the general path, colours and depths must agree bit for bit. Each programme
// reads a register in another way: the channel colour passed on and read back, colour and alpha
// written to different registers, an alpha spread over the colour, a constant register copied, the
// second channel, and a register's alpha kept from its set value.
struct TevStep {
    GXChannelID chan;
    bool pass;  // GX_PASSCLR; else the inputs and ops below
    GXTevColorArg c[4];
    GXTevAlphaArg a[4];
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    GXBool clamp;
    GXTevRegID cout, aout;
};
struct ColourProgram {
    const char* name;
    int n;
    TevStep st[3];
};

void setColourProgram(const ColourProgram& c) {
    GXSetNumTevStages((u8)c.n);
    for (int i = 0; i < c.n; i++) {
        const TevStep& t = c.st[i];
        const GXTevStageID s = GXTevStageID(GX_TEVSTAGE0 + i);
        GXSetTevOrder(s, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, t.chan);
        if (t.pass) {
            GXSetTevOp(s, GX_PASSCLR);
            continue;
        }
        GXSetTevColorIn(s, t.c[0], t.c[1], t.c[2], t.c[3]);
        GXSetTevAlphaIn(s, t.a[0], t.a[1], t.a[2], t.a[3]);
        GXSetTevColorOp(s, t.op, t.bias, t.scale, t.clamp, t.cout);
        GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, t.aout);
    }
}

std::vector<u32> drawColourProgram(const ColourProgram& c, bool pairs, bool wide) {
    GXHostSetPairPath(pairs);
    GXHostSetWideSpans(wide);
    setup2D();
    setScreen(100);
    GXSetNumChans(2);
    GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetTevColor(GX_TEVREG0, GXColor{200, 40, 90, 77});
    GXSetTevColor(GX_TEVREG1, GXColor{10, 250, 128, 200});
    GXSetTevColor(GX_TEVREG2, GXColor{64, 64, 192, 33});
    setColourProgram(c);
    u32 seed = 5;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) {
            GXHostSetEfbColor(x, y, 0x10203040u);
            GXHostSetEfbZ(x, y, 0x400000u + (next() & 0x7FFFFF));
        }
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 300);
    for (int t = 0; t < 300; t++) {
        const f32 x = f32(next() % 600), y = f32(next() % 420), z = -1.0f - f32(next() % 9000) / 100.0f;
        const f32 p[3][2] = {{x, y}, {x + 5 + f32(next() % 40), y + f32(next() % 9)}, {x + f32(next() % 7), y + 5 + f32(next() % 40)}};
        for (int k = 0; k < 3; k++) {
            GXPosition3f32(p[k][0], p[k][1], t % 2 ? z : z - f32(k));
            GXColor1u32(next());
            GXColor1u32(next());
        }
    }
    GXEnd();
    const std::vector<u32> efb = drawnEfb();
    GXHostSetPairPath(true);
    GXHostSetWideSpans(true);
    return efb;
}

TEST(GxDraw, ColourProgrammesDrawnFourPixelsAStepMatchTheGeneralPath) {
    constexpr GXTevColorArg CZ = GX_CC_ZERO;
    constexpr GXTevAlphaArg AZ = GX_CA_ZERO;
    const TevStep pass0{GX_COLOR0A0, true}, pass1{GX_COLOR1A1, true};
    const ColourProgram programmes[] = {
        {"the colour passed on and modulated by a register", 2,
         {pass0, {GX_COLOR_NULL, false, {CZ, GX_CC_CPREV, GX_CC_C0, CZ}, {AZ, GX_CA_APREV, GX_CA_A0, AZ}, GX_TEV_ADD, GX_TB_ZERO,
                  GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
        {"colour and alpha to different registers", 2,
         {{GX_COLOR0A0, false, {CZ, GX_CC_RASC, GX_CC_C1, CZ}, {AZ, AZ, AZ, GX_CA_RASA}, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1,
           GX_TRUE, GX_TEVREG2, GX_TEVPREV},
          {GX_COLOR0A0, false, {CZ, GX_CC_C2, GX_CC_RASC, CZ}, {AZ, GX_CA_A2, GX_CA_APREV, AZ}, GX_TEV_ADD, GX_TB_ZERO,
           GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
        {"an alpha spread over the colour, the second channel", 2,
         {pass1, {GX_COLOR0A0, false, {GX_CC_CPREV, GX_CC_RASC, GX_CC_APREV, CZ}, {GX_CA_APREV, GX_CA_RASA, GX_CA_A1, AZ},
                  GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
        {"a register copied, then the colour added", 2,
         {{GX_COLOR0A0, false, {CZ, CZ, CZ, GX_CC_C1}, {AZ, AZ, AZ, GX_CA_A1}, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
           GX_TEVPREV, GX_TEVPREV},
          {GX_COLOR0A0, false, {CZ, CZ, CZ, GX_CC_RASC}, {AZ, AZ, AZ, GX_CA_APREV}, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1,
           GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
        {"the colour passed on, then its colour replaced and its alpha kept", 3,
         {pass0,
          {GX_COLOR_NULL, false, {CZ, CZ, CZ, GX_CC_C0}, {AZ, AZ, AZ, GX_CA_A1}, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
           GX_TEVPREV, GX_TEVREG1},
          {GX_COLOR_NULL, false, {CZ, GX_CC_CPREV, GX_CC_APREV, CZ}, {AZ, AZ, AZ, GX_CA_APREV}, GX_TEV_ADD, GX_TB_ZERO,
           GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
        {"a register's colour written, its set alpha read", 2,
         {{GX_COLOR0A0, false, {CZ, CZ, CZ, GX_CC_RASC}, {AZ, AZ, AZ, GX_CA_RASA}, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE,
           GX_TEVREG0, GX_TEVPREV},
          {GX_COLOR_NULL, false, {CZ, GX_CC_C0, GX_CC_A0, CZ}, {AZ, GX_CA_A0, GX_CA_APREV, AZ}, GX_TEV_ADD, GX_TB_ZERO,
           GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV, GX_TEVPREV}}},
    };
    for (const ColourProgram& c : programmes) {
        const std::vector<u32> general = drawColourProgram(c, false, true);
        for (const bool wide : {true, false}) {
            const std::vector<u32> fast = drawColourProgram(c, true, wide);
            size_t differ = 0, first = 0, drawn = 0;
            for (size_t i = 0; i < fast.size(); i++)
                if (fast[i] != general[i] && differ++ == 0) first = i / 2;
            for (size_t i = 0; i < fast.size(); i += 2) drawn += fast[i] != 0x10203040u;
            EXPECT_EQ(differ, 0u) << c.name << (wide ? ", four a step" : ", two a step") << ": first at x=" << first % 640
                                  << " y=" << first / 640;
            EXPECT_GT(drawn, 20000u) << c.name;
        }
    }
}

// Particle quads: a bilinear texel times the vertex colour, alpha tested, depth tested without
// writing it, blended by uniform factors (added by source alpha, as effects draw them). Drawn two
// pixels at a time (the sprite's spans also four) and through the general path and its general
// write, colours, alphas and depths must agree bit for bit.
struct ParticleCase {
    const char* name;
    GXPixelFmt fmt;
    GXBlendFactor src, dst;
    GXCompare alpha;  // the alpha test against 0
    bool zWrite;
    // quads' size, their texture coordinates kept this far from the edges (where taps stay inside
    // the texture, spans take the sprite's own routine), how many
    f32 scale = 1.0f, inset = 0.0f;
    int quads = 600;
    GXBlendMode mode = GX_BM_BLEND;
    bool shaded = false;  // each corner its own colour
    GXTexWrapMode wrap = GX_CLAMP;
};

std::vector<u32> drawParticles(const ParticleCase& c, bool pairs, std::vector<u32>* background = nullptr, bool wide = true) {
    GXHostSetPairPath(pairs);
    GXHostSetWideSpans(wide);
    setup2D();
    setScreen(100);
    GXSetPixelFmt(c.fmt, GX_ZC_LINEAR);
    u32 seed = 4242;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) {
            GXHostSetEfbColor(x, y, 0x10203040u + (next() & 0x3F3F3F3F));
            GXHostSetEfbZ(x, y, 0x400000u + (next() & 0x7FFFFF));
            if (background) background->push_back(GXHostGetEfbColor(x, y));
        }
    // soft texels, their alphas falling to 0 towards the edges
    static std::vector<u8> texels(32 * 32 * 4);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (u8)(i % 4 == 0 ? (next() % 3 == 0 ? 0 : next()) : next());
    GXTexObj tex;
    GXInitTexObj(&tex, texels.data(), 32, 32, GX_TF_RGBA8, c.wrap, c.wrap, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXInvalidateTexAll();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, c.zWrite ? GX_TRUE : GX_FALSE);
    GXSetAlphaCompare(c.alpha, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(c.mode, c.src, c.dst, GX_LO_CLEAR);
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * c.quads));
    for (int q = 0; q < c.quads; q++) {
        const f32 x = f32(next() % 620) - 10.0f, y = f32(next() % 440) - 10.0f,
                  h = (2.5f + f32(next() % 300) / 10.0f) * c.scale;
        const f32 z = -1.0f - f32(next() % 9000) / 100.0f;
        const u32 col = next() << 8 | (next() & 255);
        const f32 a = c.inset, b = 1.0f - c.inset;
        const f32 corner[4][4] = {{x - h, y - h, a, a}, {x + h, y - h, b, a}, {x + h, y + h, b, b}, {x - h, y + h, a, b}};
        for (const auto& k : corner) {
            GXPosition3f32(k[0], k[1], z);
            GXColor1u32(c.shaded ? next() << 8 | (next() & 255) : col);
            GXTexCoord2f32(k[2], k[3]);
        }
    }
    GXEnd();
    const std::vector<u32> efb = drawnEfb();
    GXHostSetPairPath(true);
    GXHostSetWideSpans(true);
    return efb;
}

TEST(GxDraw, ParticlesDrawnInPairsMatchTheGeneralPath) {
    const ParticleCase cases[] = {
        {"added by source alpha", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_GREATER, false},
        {"added, depth written", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_GREATER, true},
        {"added, nothing dropped", GX_PF_RGB8_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_ALWAYS, false},
        {"by destination alpha", GX_PF_RGBA6_Z24, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_GREATER, false},
        {"by destination alpha, none kept", GX_PF_RGB565_Z16, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_GREATER, false},
        {"inverse source alpha over zero", GX_PF_RGBA6_Z24, GX_BL_INVSRCALPHA, GX_BL_ZERO, GX_NEQUAL, false},
        // the menus' layers: small textures blown up many times, taps inside, over by source alpha
        {"over, magnified", GX_PF_RGB8_Z24, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS, false, 8.0f, 0.1f, 16},
        {"over, magnified, alpha tested, depth written", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_GREATER,
         true, 5.0f, 0.03f, 24},
        {"added, magnified", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_GREATER, false, 4.0f, 0.05f, 40},
        {"by destination alpha, magnified", GX_PF_RGBA6_Z24, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_ALWAYS, false, 4.0f,
         0.05f, 40},
        {"unblended, magnified", GX_PF_RGB8_Z24, GX_BL_ONE, GX_BL_ZERO, GX_GREATER, false, 6.0f, 0.2f, 24, GX_BM_NONE},
        {"over, minified, taps inside", GX_PF_RGB8_Z24, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS, false, 0.4f, 0.1f,
         3000},
        {"over, magnified, shaded corners", GX_PF_RGB8_Z24, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS, false, 7.0f, 0.1f,
         16, GX_BM_BLEND, true},
        {"added, magnified, shaded, depth written", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_GREATER, true, 5.0f,
         0.05f, 30, GX_BM_BLEND, true},
        // taps past the edges at both ends of each span, inside between: clamped, and wrapped
        {"over, magnified, clamped at the ends", GX_PF_RGB8_Z24, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_ALWAYS, false, 8.0f,
         -0.15f, 16, GX_BM_BLEND, true},
        {"added, magnified, wrapped at the ends, depth written", GX_PF_RGBA6_Z24, GX_BL_SRCALPHA, GX_BL_ONE, GX_GREATER,
         true, 5.0f, -0.3f, 30, GX_BM_BLEND, false, GX_REPEAT},
    };
    for (const ParticleCase& c : cases) {
        std::vector<u32> background;
        const std::vector<u32> general = drawParticles(c, false, &background);
        // sprite spans four pixels a step (where the processor has the lanes for it) and two
        std::vector<u32> fast;
        for (const bool wide : {false, true}) {
            fast = drawParticles(c, true, nullptr, wide);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < fast.size(); i++)
                if (fast[i] != general[i] && differ++ == 0) first = i / 2;
            EXPECT_EQ(differ, 0u) << c.name << (wide ? ", wide" : ", narrow") << ": first at x=" << first % 640
                                  << " y=" << first / 640;
        }
        // many pixels changed, many kept by the depth or the alpha test
        size_t changed = 0;
        for (size_t i = 0; i < fast.size(); i += 2) changed += fast[i] != background[i / 2];
        EXPECT_GT(changed, c.scale < 1.0f ? 20000u : 50000u) << c.name;
        if (c.scale == 1.0f) EXPECT_LT(changed, 640u * 456u - 20000u) << c.name;
    }
}

}  // namespace
