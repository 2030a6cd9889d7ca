// The processor features the full-screen effects use, each against a CPU reference: the pixel
// format switch, logic-op blending, the depth texture with perspective fog, the indirect stage,
// copies at full, half and quarter size, and taps through eight texture matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gx/gx_state.h"
#include "platform/tests/gx_scene.h"

using namespace gxtest;

namespace {

// Red lands in the top byte, so the tests read the three colour bytes with `>> 8` and red alone
// with `>> 24`. Nothing is masked here: an argument above 255 would spill into its neighbour.
u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r << 24 | g << 16 | b << 8 | a; }
// Repeats the top two of six bits below them, so the ends of the range map exactly: 0 gives 0 and
// 63 gives 252 | 3 = 255. The argument must already be cut to 0..63.
u32 expand6(u32 v) { return v << 2 | v >> 4; }

void drawTex(f32 x, f32 y, f32 w, f32 h) { gxtest::texQuad(x, y, w, h); }

// Keeps one texture object per map in static storage, so binding one map leaves the other maps'
// objects alone and they outlive the call. The pixels must already be in the tiled layout of
// `fmt`, and coordinates outside the picture clamp to its edge.
void bindTex(const void* data, u16 w, u16 h, GXTexFmt fmt, GXTexMapID map = GX_TEXMAP0, GXTexFilter f = GX_NEAR) {
    static GXTexObj obj[8];
    GXInitTexObj(&obj[map], const_cast<void*>(data), w, h, fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&obj[map], f, f, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj[map], map);
}

// Texel (x, y) of an 8-bit texture in 8 x 4 tiles.
u8 i8At(const u8* t, u32 w, u32 x, u32 y) { return t[((y / 4) * (w / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8]; }
// Depth of texel (x, y) of a 24-bit depth texture (4 x 4 tiles, the AR then the GB half).
u32 z24At(const u8* t, u32 w, u32 x, u32 y) {
    // A tile is 64 bytes: sixteen AR pairs, then sixteen GB pairs. With w = 8, texel (5, 1) is in
    // tile 1 with i = 5, so its depth comes from bytes 11, 42 and 43 of that tile, high to low.
    // Byte 2 * i, the A half of the pair, is skipped.
    const u8* tile = t + ((y / 4) * (w / 4) + x / 4) * 64;
    const u32 i = (y % 4) * 4 + x % 4;
    return (u32)tile[2 * i + 1] << 16 | (u32)tile[32 + 2 * i] << 8 | tile[32 + 2 * i + 1];
}

// Writes pixels under one format and reads them under the other without drawing in between, so any
// difference comes from the format switch alone.
TEST(GxPost, PixelFormatSwitchReadsTheStoredBitsInTheOtherLayout) {
    setup2D();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    const u32 px[4][3] = {{0x12, 0x34, 0x56}, {0xFF, 0x00, 0x3F}, {0x00, 0x00, 0x2A}, {0xA5, 0x5A, 0xC3}};
    for (u32 i = 0; i < 4; i++) GXHostSetEfbColor(i, 0, rgba(px[i][0], px[i][1], px[i][2], 255));
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    for (u32 i = 0; i < 4; i++) {
        // The three bytes form one 24-bit word that is cut into four 6-bit fields from the top.
        // 0x123456 splits into 4, 35, 17 and 22, which expand to 16, 142, 69 and 89 for r, g, b
        // and a.
        const u32 bits = px[i][0] << 16 | px[i][1] << 8 | px[i][2];
        const u32 want = rgba(expand6(bits >> 18), expand6(bits >> 12 & 63), expand6(bits >> 6 & 63), expand6(bits & 63));
        EXPECT_EQ(GXHostGetEfbColor(i, 0), want) << i;
    }
    // and back: the 24 bits come through unchanged
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    for (u32 i = 0; i < 4; i++) EXPECT_EQ(GXHostGetEfbColor(i, 0) >> 8, px[i][0] << 16 | px[i][1] << 8 | px[i][2]) << i;
}

TEST(GxPost, LogicOpsCombineWithTheFrameBitwise) {
    struct Case {
        GXLogicOp op;
        u32 (*f)(u32 s, u32 d);
    } cases[] = {
        {GX_LO_OR, [](u32 s, u32 d) { return s | d; }},
        {GX_LO_AND, [](u32 s, u32 d) { return s & d; }},
        {GX_LO_XOR, [](u32 s, u32 d) { return s ^ d; }},
        {GX_LO_COPY, [](u32 s, u32) { return s; }},
    };
    // The state and the frame are rebuilt for each operation, since the previous quad has already
    // altered the pixels that serve as destination.
    for (const Case& c : cases) {
        setup2D();
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
        fillEfb(rgba(0x0F, 0xF0, 0x33, 255));
        GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, c.op);
        quad(10, 10, 20, 20, 0, rgba(0x81, 0x18, 0x0C, 255));
        const u32 got = GXHostGetEfbColor(15, 15) >> 8;
        // Source and destination are the quad's and the fill's colours without alpha; XOR, for
        // instance, gives 0x8EE83F. The mask would matter for an operation that inverts, which
        // would otherwise set the top eight bits as well.
        const u32 want = c.f(0x81180C, 0x0FF033) & 0xFFFFFF;
        EXPECT_EQ(got, want) << c.op;
        // This pixel lies outside the quad, which starts at 10, so it must still hold the fill.
        EXPECT_EQ(GXHostGetEfbColor(5, 5) >> 8, 0x0FF033u);
    }
}

// Perspective depth of an eye distance, as the projection and viewport store it.
u32 depthOf(f32 d, f32 n, f32 f) { return (u32)std::lround(f * (d - n) / ((f - n) * d) * 16777215.0); }

TEST(GxPost, DepthTextureGivesThePixelItsDepthAndTheFogReadsIt) {
    setup2D();
    setTexturedState();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    const f32 n = 0.4f, f = 1000.0f;
    // One distance per column. With the fog range below, 1 to 30 are partly fogged while 45, 60
    // and 400 reach full fog, so both the ramp and its clamp are covered.
    const f32 dists[8] = {1, 5, 10, 20, 30, 45, 60, 400};
    for (u32 i = 0; i < 8; i++)
        for (u32 y = 0; y < 4; y++) GXHostSetEfbZ(i, y, depthOf(dists[i], n, f));
    alignas(32) static u8 z[8 * 4 * 4];
    GXSetTexCopySrc(0, 0, 8, 4);
    GXSetTexCopyDst(8, 4, GX_TF_Z24X8, GX_FALSE);
    GXCopyTex(z, GX_FALSE);
    // An assertion rather than an expectation, because everything after this uses `z` as its depth
    // texture and would fail for the wrong reason if the copy were off.
    for (u32 i = 0; i < 8; i++) ASSERT_EQ(z24At(z, 8, i, 1), depthOf(dists[i], n, f));
    GXInvalidateTexAll();

    // The quad is ORed into the frame below, so the frame has to be black for the result to be the
    // fogged colour itself.
    fillEfb(0);
    bindTex(z, 8, 4, GX_TF_Z24X8);
    // With all four inputs zero the stage outputs black, and whatever colour reaches the frame is
    // the fog's contribution.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
    GXSetZCompLoc(GX_TRUE);
    // The compare lets every pixel through but depth writing stays on; without it the texture's
    // depth would not reach the EFB to be read back.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // The start is negative, so even the nearest column gets some fog: distance 1 gives (1 + 5) /
    // 50 = 0.12.
    const f32 start = -5.0f, end = 45.0f;
    GXSetFog(GX_FOG_PERSP_LIN, start, end, n, f, GXColor{0, 0, 63, 255});
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_OR);
    // Eight by four pixels over an 8 x 4 texture puts one texel on each pixel, so screen column
    // 100 + i shows the depth made from `dists[i]`.
    drawTex(100, 100, 8, 4);
    for (u32 i = 0; i < 8; i++) {
        // the eye distance back from the stored depth, then the linear fog amount
        const f32 d01 = (f32)depthOf(dists[i], n, f) / 16777215.0f;
        // Solves the formula in `depthOf` for the distance: d01 * (f - n) equals f - n * f / d, so
        // the divisor is n * f / d.
        const f32 eye = n * f / (f - d01 * (f - n));
        const f32 t = std::clamp((eye - start) / (end - start), 0.0f, 1.0f);
        // The amount runs from 0 to 256, not 255, so full fog gives exactly 63. Distance 20 gives
        // t = 0.5, amount 128 and blue (63 * 128 + 128) >> 8 = 32.
        const u32 amt = (u32)(t * 256.0f + 0.5f);
        const u32 blue = (63 * amt + 128) >> 8;
        // All three colour bytes are compared with blue alone, so red and green must be zero too.
        EXPECT_EQ(GXHostGetEfbColor(100 + i, 101) >> 8, blue) << dists[i];
        EXPECT_EQ(GXHostGetEfbZ(100 + i, 101), depthOf(dists[i], n, f)) << dists[i];
    }
    // with a bias the depth moves by it
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{0, 0, 0, 0});
    GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 100);
    drawTex(200, 100, 8, 4);
    // Column 3 holds the depth of distance 20; the bias is added in raw 24-bit depth units.
    EXPECT_EQ(GXHostGetEfbZ(203, 102), depthOf(dists[3], n, f) + 100);
    // a compare before texturing tests the drawn depth, not the texture's
    GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
    for (u32 x = 300; x < 308; x++)
        for (u32 y = 100; y < 104; y++) GXHostSetEfbZ(x, y, 10);
    GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
    drawTex(300, 100, 8, 4);  // drawn at depth 0, below 10: every pixel passes
    // The depth written is still the texture's, although it is far larger than the 10 it replaces:
    // the early compare decides only whether the pixel is drawn.
    EXPECT_EQ(GXHostGetEfbZ(307, 103), depthOf(dists[7], n, f));
    GXSetZCompLoc(GX_FALSE);  // after texturing the texture's depth is compared: none pass
    for (u32 x = 400; x < 408; x++)
        for (u32 y = 100; y < 104; y++) GXHostSetEfbZ(x, y, 10);
    // The smallest depth in the texture, for distance 1, is about ten million, so GX_LESS against
    // 10 fails in every column and the stored 10 stays.
    drawTex(400, 100, 8, 4);
    EXPECT_EQ(GXHostGetEfbZ(403, 101), 10u);
}

TEST(GxPost, IndirectStageLooksUpATableByTheIndirectTexel) {
    setup2D();
    setTexturedState();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    // a 64 x 4 table, column c holding 3c + 10, and a 16 x 4 map of values 0 .. 255
    alignas(32) static u8 table[64 * 4], map[16 * 4];
    // The largest entry is 3 * 63 + 10 = 199, so no column wraps in the byte and each has a
    // distinct value.
    for (u32 y = 0; y < 4; y++)
        for (u32 x = 0; x < 64; x++) table[((y / 4) * 8 + x / 8) * 32 + (y % 4) * 8 + x % 8] = (u8)(3 * x + 10);
    u8 vals[16];
    // Steps of 17 spread sixteen columns over the full byte range, since 15 * 17 = 255.
    for (u32 x = 0; x < 16; x++) vals[x] = (u8)(x * 17);
    for (u32 y = 0; y < 4; y++)
        for (u32 x = 0; x < 16; x++) map[((y / 4) * 2 + x / 8) * 32 + (y % 4) * 8 + x % 8] = vals[x];
    bindTex(table, 64, 4, GX_TF_I8, GX_TEXMAP0);
    bindTex(map, 16, 4, GX_TF_I8, GX_TEXMAP1);
    // The 0.5 is scaled by 2 to the power -1 when loaded, so a map value v moves the lookup v / 4
    // texels across. The zero second row leaves the row unmoved.
    static const f32 m[2][3] = {{0.5f, 0, 0}, {0, 0, 0}};
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    GXSetIndTexMtx(GX_ITM_0, m, -1);
    // Both wraps of GX_ITW_0 drop the ordinary coordinate, leaving the indirect offset alone to
    // choose the column. Without a bias the map value stays unsigned: 17 reads column 4 and yields
    // 22, and 255 reads the last column, 63.
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_0, GX_ITW_0, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    drawTex(100, 100, 16, 4);
    for (u32 x = 0; x < 16; x++) {
        const u32 want = 3 * (vals[x] / 4) + 10;  // column v / 4
        EXPECT_EQ(GXHostGetEfbColor(100 + x, 102) >> 24, want) << x;
    }
    // without the indirect stage the same stage reads the table directly again
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetNumIndStages(0);
    // The quad is now as wide as the table, so pixel 40 reads column 40 and must show 130.
    drawTex(200, 100, 64, 4);
    EXPECT_EQ(GXHostGetEfbColor(200 + 40, 101) >> 24, 3u * 40 + 10);
}

TEST(GxPost, CopiesAtFullHalfAndQuarterSizeWithBoxFilterAndClear) {
    setup2D();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    std::vector<u32> src(16 * 16);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) {
            // All three channels get the same value, so the intensity conversion returns it
            // unchanged and the full-size copy can be compared with `src` directly. The sum
            // reaches 300, hence the mask.
            src[y * 16 + x] = (x * 13 + y * 7) & 255;
            GXHostSetEfbColor(x, y, rgba(src[y * 16 + x], src[y * 16 + x], src[y * 16 + x], 255));
            GXHostSetEfbZ(x, y, x * 1000 + y);
        }
    // The quarter picture is only 4 x 4, but an I8 tile is 8 x 4 texels, so it still takes a whole
    // 32-byte tile. That is also why it is read back below with a width of 8.
    alignas(32) static u8 full[16 * 16], half[8 * 8], quarter[8 * 4], z[16 * 16 * 4];
    GXSetTexCopySrc(0, 0, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_I8, GX_FALSE);
    GXCopyTex(full, GX_FALSE);
    // The source rectangle is still 16 x 16; the last argument asks for the filtered halving to 8
    // x 8.
    GXSetTexCopyDst(8, 8, GX_TF_I8, GX_TRUE);
    GXCopyTex(half, GX_FALSE);
    GXSetTexCopyDst(16, 16, GX_TF_Z24X8, GX_FALSE);
    GXCopyTex(z, GX_FALSE);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) {
            ASSERT_EQ(i8At(full, 16, x, y), src[y * 16 + x]);
            ASSERT_EQ(z24At(z, 16, x, y), x * 1000 + y);
        }
    // Averages a 2 x 2 block, with the added 2 rounding to nearest. Block (0, 0) holds 0, 13, 7
    // and 20, giving 42 / 4 = 10.
    auto box = [&](u32 x, u32 y) {
        return (src[2 * y * 16 + 2 * x] + src[2 * y * 16 + 2 * x + 1] + src[(2 * y + 1) * 16 + 2 * x] +
                src[(2 * y + 1) * 16 + 2 * x + 1] + 2) / 4;
    };
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 0; x < 8; x++) ASSERT_EQ(i8At(half, 8, x, y), box(x, y)) << x << "," << y;
    // a quarter: the half-size picture drawn back 1:1 and halved again, clearing what it read
    setTexturedState();
    bindTex(half, 8, 8, GX_TF_I8);
    drawTex(100, 100, 8, 8);
    GXSetCopyClear(GXColor{1, 2, 3, 4}, 0x123456);
    GXSetTexCopySrc(100, 100, 8, 8);
    GXSetTexCopyDst(4, 4, GX_TF_I8, GX_TRUE);
    // The clear argument resets the source rectangle to the copy-clear colour and depth once it
    // has been read.
    GXCopyTex(quarter, GX_TRUE);
    for (u32 y = 0; y < 4; y++)
        for (u32 x = 0; x < 4; x++) {
            // An average of four averages that were already rounded. Averaging the sixteen source
            // pixels in one go could differ by one, so the reference rounds twice as the two
            // copies do.
            const u32 h = (box(2 * x, 2 * y) + box(2 * x + 1, 2 * y) + box(2 * x, 2 * y + 1) + box(2 * x + 1, 2 * y + 1) + 2) / 4;
            EXPECT_EQ(i8At(quarter, 8, x, y), h) << x << "," << y;
        }
    // The source covers 100 to 107 both ways, so this is its last pixel, and (108, 108) below is
    // the first one diagonally outside.
    EXPECT_EQ(GXHostGetEfbColor(107, 107), rgba(1, 2, 3, 4));
    EXPECT_EQ(GXHostGetEfbZ(100, 100), 0x123456u);
    EXPECT_NE(GXHostGetEfbColor(108, 108), rgba(1, 2, 3, 4));  // outside the source
}

// Every channel of a coloured frame through the copy formats of the effects, whole and halved,
// inside the EFB and reaching past its right and bottom edges (the last pixels repeat there).
TEST(GxPost, CopiesKeepEveryChannelInEachFormat) {
    setup2D();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    auto at = [](s32 x, s32 y) {  // the stored pixel, as r | g << 8 | b << 16 | a << 24
        // Each channel has its own pair of multipliers, so swapped channels, rows or columns show
        // up as mismatches.
        const u32 r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 53) & 255, b = (x * 91 + y * 3) & 255, a = (x * 17 + y * 29) & 255;
        return r | g << 8 | b << 16 | a << 24;
    };
    const s32 W = gxi::EFB_W, H = gxi::EFB_H;  // the whole EFB, taller than the screen
    for (s32 y = 0; y < H; y++)
        for (s32 x = 0; x < W; x++) {
            const u32 c = at(x, y);
            GXHostSetEfbColor(x, y, rgba(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24));
            // Column and row occupy separate groups of twelve bits, so a wrong depth tells which
            // pixel was read.
            GXHostSetEfbZ(x, y, u32(x * 4096 + y));
        }
    // the pixel a copy reads: the EFB's last row and column repeat beyond it
    auto src = [&](s32 x, s32 y) { return at(std::min(x, W - 1), std::min(y, H - 1)); };
    // Clamping happens in `src` before the average, so a block straddling the edge counts the last
    // pixel more than once. Each channel is averaged on its own and peaks at (4 * 255 + 2) / 4 =
    // 255, so none carries into the next.
    auto half = [&](s32 x, s32 y) {
        u32 out = 0;
        for (int s = 0; s < 32; s += 8) {
            const u32 v = ((src(2 * x, 2 * y) >> s & 255) + (src(2 * x + 1, 2 * y) >> s & 255) + (src(2 * x, 2 * y + 1) >> s & 255) +
                           (src(2 * x + 1, 2 * y + 1) >> s & 255) + 2) / 4;
            out |= v << s;
        }
        return out;
    };
    struct Case { GXTexFmt fmt; u16 left, top, w, h; bool mip; };
    // The last two rows are the ones that run past the right and bottom edges. Halved cases need
    // an even left, top and size, because the check below finds their blocks from left / 2 and top
    // / 2.
    const Case cases[] = {
        {GX_TF_RGB565, 0, 0, 640, 456, false}, {GX_TF_RGB565, 0, 0, 640, 456, true},
        {GX_TF_RGBA8, 8, 4, 64, 32, true},     {(GXTexFmt)GX_CTF_A8, 0, 0, 64, 32, false},
        {GX_TF_I8, 16, 8, 64, 32, false},      {GX_TF_Z24X8, 32, 16, 32, 32, false},
        {GX_TF_RGB565, 620, 512, 32, 32, false}, {GX_TF_RGBA8, 624, 520, 32, 16, true},
    };
    // Big enough for the largest case at four bytes per texel, and reused by every case. At over a
    // megabyte it is better off static than on the stack.
    alignas(32) static u8 buf[640 * 456 * 4];
    for (const Case& c : cases) {
        GXSetTexCopySrc(c.left, c.top, c.w, c.h);
        const u16 ow = c.mip ? c.w / 2 : c.w, oh = c.mip ? c.h / 2 : c.h;
        GXSetTexCopyDst(ow, oh, c.fmt, c.mip ? GX_TRUE : GX_FALSE);
        GXCopyTex(buf, GX_FALSE);
        for (u32 y = 0; y < oh; y++)
            for (u32 x = 0; x < ow; x++) {
                const u32 p = c.mip ? half(c.left / 2 + x, c.top / 2 + y) : src(c.left + x, c.top + y);
                const u32 r = p & 255, g = (p >> 8) & 255, b = (p >> 16) & 255, a = p >> 24;
                u32 want = 0, got = 0;
                if (c.fmt == GX_TF_RGB565) {
                    // RGB565 tiles are 4 x 4 texels of two bytes, 32 bytes in all, with the high
                    // byte first.
                    const u8* t = buf + ((y / 4) * (ow / 4) + x / 4) * 32 + ((y % 4) * 4 + x % 4) * 2;
                    got = (u32)t[0] << 8 | t[1];
                    want = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
                } else if (c.fmt == GX_TF_RGBA8) {
                    const u8* t = buf + ((y / 4) * (ow / 4) + x / 4) * 64;
                    const u32 i = (y % 4) * 4 + x % 4;
                    // Same split tile as the depth texture: alpha and red pairs in the first 32
                    // bytes, green and blue in the second.
                    got = (u32)t[2 * i] << 24 | (u32)t[2 * i + 1] << 16 | (u32)t[32 + 2 * i] << 8 | t[32 + 2 * i + 1];
                    want = a << 24 | r << 16 | g << 8 | b;
                } else if (c.fmt == GX_TF_Z24X8) {
                    got = z24At(buf, ow, x, y);
                    // Computed without clamping or averaging, which holds because the one depth
                    // case is full size and lies inside the EFB.
                    want = (c.left + x) * 4096 + c.top + y;
                } else {
                    got = i8At(buf, ow, x, y);
                    // The weights add up to 256, so white stays 255 and a grey keeps its value.
                    // The remaining format, GX_CTF_A8, copies alpha alone.
                    want = c.fmt == GX_TF_I8 ? (r * 77 + g * 150 + b * 29 + 128) >> 8 : a;
                }
                ASSERT_EQ(got, want) << c.fmt << " at " << c.left << "," << c.top << (c.mip ? " halved " : " ") << x << "," << y;
            }
    }
}

TEST(GxPost, EightTapsThroughEightTextureMatrices) {
    setup2D();
    setTexturedState();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    alignas(32) static u8 tex[32 * 32];
    // Clamps as the texture's wrap mode does, so taps reaching beyond the border read the edge
    // texel in the reference too.
    auto val = [](s32 x, s32 y) {
        x = std::clamp(x, 0, 31), y = std::clamp(y, 0, 31);
        return (u32)((x * 37 + y * 91 + (x * y) % 17) & 255);
    };
    for (u32 y = 0; y < 32; y++)
        for (u32 x = 0; x < 32; x++) tex[((y / 4) * 4 + x / 8) * 32 + (y % 4) * 8 + x % 8] = (u8)val(x, y);
    bindTex(tex, 32, 32, GX_TF_I8);
    const s32 taps[8][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
    GXSetNumTexGens(8);
    GXSetNumTevStages(8);
    for (int i = 0; i < 8; i++) {
        Mtx m;
        // Texture coordinates run from 0 to 1 over 32 texels, so an offset of 2 texels is 2 / 32.
        // The divisor must follow the texture size.
        PSMTXTrans(m, taps[i][0] / 32.0f, taps[i][1] / 32.0f, 0);
        // Matrix ids are numbered by row and advance by three per matrix, hence 3 * i here and in
        // the coordinate generator that uses it.
        GXLoadTexMtxImm(m, GX_TEXMTX0 + 3 * i, GX_MTX2x4);
        GXSetTexCoordGen((GXTexCoordID)i, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + 3 * i);
        const GXTevStageID st = (GXTevStageID)i;
        GXSetTevOrder(st, (GXTexCoordID)i, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevKColorSel(st, GX_TEV_KCSEL_1_8);
        // The stage computes d + c * b: the running sum plus the texel times the constant. The
        // first stage has no sum yet and starts from zero.
        GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, i ? GX_CC_CPREV : GX_CC_ZERO);
        GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, i == 7 ? GX_CS_SCALE_2 : GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    drawTex(100, 100, 32, 32);
    // Samples a coarse grid that still includes row and column 0 and 30, where some taps fall
    // outside the texture.
    for (s32 y = 0; y < 32; y += 5)
        for (s32 x = 0; x < 32; x += 3) {
            // each stage adds an eighth (32 / 256 after the 7-bit rounding of the weight), the last doubles
            s32 acc = 0;
            for (int i = 0; i < 8; i++) {
                const s32 v = acc * 256 + (s32)val(x + taps[i][0], y + taps[i][1]) * 32;
                // The doubling comes before the rounding, so it keeps a bit that doubling a
                // rounded sum would lose. With acc = 100 and texel 80, v is 28160: an ordinary
                // stage gives 110 and the last gives 220. Every stage rounds and clamps, so the
                // taps must be summed in stage order.
                acc = i == 7 ? std::min((v * 2 + 128) >> 8, 255) : std::min((v + 128) >> 8, 255);
            }
            EXPECT_EQ(GXHostGetEfbColor(100 + x, 100 + y) >> 24, (u32)acc) << x << "," << y;
        }
}

}  // namespace
