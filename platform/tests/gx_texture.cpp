// Texel formats, palettes, filtering, wrapping, the texture cache and EFB-to-texture copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gx/gx_state.h"
#include "platform/tests/gx_scene.h"

using namespace gxtest;

namespace {

// Draws a texture 1:1 with its top-left corner at (x, y), texture colour replacing everything.
void setupTextured() {
    setup2D();
    setTexturedState();
}

void drawTex(f32 x, f32 y, f32 w, f32 h, f32 s1 = 1.0f, f32 t1 = 1.0f) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x, y, 0); GXTexCoord2f32(0, 0);
    GXPosition3f32(x + w, y, 0); GXTexCoord2f32(s1, 0);
    GXPosition3f32(x + w, y + h, 0); GXTexCoord2f32(s1, t1);
    GXPosition3f32(x, y + h, 0); GXTexCoord2f32(0, t1);
    GXEnd();
}

void bindTex(void* data, u16 w, u16 h, GXTexFmt fmt, GXTexFilter filt = GX_NEAR, GXTexWrapMode wrap = GX_CLAMP) {
    static GXTexObj obj;
    GXInitTexObj(&obj, data, w, h, fmt, wrap, wrap, GX_FALSE);
    GXInitTexObjLOD(&obj, filt, filt, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
}

u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r << 24 | g << 16 | b << 8 | a; }

// Lays raw texel values (of `bits` bits each) into the console's tiles of bw x bh texels.
std::vector<u8> tile(const std::vector<u32>& raw, u32 w, u32 h, u32 bw, u32 bh, u32 bits) {
    std::vector<u8> out(w * h * bits / 8);
    size_t pos = 0;
    for (u32 ty = 0; ty < h; ty += bh)
        for (u32 tx = 0; tx < w; tx += bw)
            for (u32 y = 0; y < bh; y++)
                for (u32 x = 0; x < bw; x += (bits == 4 ? 2 : 1)) {
                    const u32 v = raw[(ty + y) * w + tx + x];
                    if (bits == 4) out[pos++] = (u8)(v << 4 | raw[(ty + y) * w + tx + x + 1]);
                    else if (bits == 8) out[pos++] = (u8)v;
                    else { out[pos++] = (u8)(v >> 8); out[pos++] = (u8)v; }
                }
    return out;
}

struct FormatCase {
    const char* name;
    GXTexFmt fmt;
    u32 bw, bh, bits;
    u32 mask;                            // random raw values are masked to this
    std::function<u32(u32)> expand;      // raw value -> 0xRRGGBBAA
};

TEST(GxTexture, EachTexelFormatDecodesToTheSourcePicture) {
    auto x4 = [](u32 v) { return v * 17; };
    auto x5 = [](u32 v) { return (v << 3) | (v >> 2); };
    auto x6 = [](u32 v) { return (v << 2) | (v >> 4); };
    auto x3 = [](u32 v) { return (v << 5) | (v << 2) | (v >> 1); };
    const FormatCase cases[] = {
        {"I4", GX_TF_I4, 8, 8, 4, 0xF, [&](u32 v) { return rgba(x4(v), x4(v), x4(v), x4(v)); }},
        {"I8", GX_TF_I8, 8, 4, 8, 0xFF, [](u32 v) { return rgba(v, v, v, v); }},
        {"IA4", GX_TF_IA4, 8, 4, 8, 0xFF, [&](u32 v) { return rgba(x4(v & 15), x4(v & 15), x4(v & 15), x4(v >> 4)); }},
        {"IA8", GX_TF_IA8, 4, 4, 16, 0xFFFF, [](u32 v) { return rgba(v & 255, v & 255, v & 255, v >> 8); }},
        {"RGB565", GX_TF_RGB565, 4, 4, 16, 0xFFFF,
         [&](u32 v) { return rgba(x5(v >> 11), x6((v >> 5) & 63), x5(v & 31), 255); }},
        {"RGB5A3", GX_TF_RGB5A3, 4, 4, 16, 0xFFFF, [&](u32 v) {
             return (v & 0x8000) ? rgba(x5((v >> 10) & 31), x5((v >> 5) & 31), x5(v & 31), 255)
                                 : rgba(x4((v >> 8) & 15), x4((v >> 4) & 15), x4(v & 15), x3((v >> 12) & 7));
         }},
    };
    u32 seed = 12345;
    auto rnd = [&]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (const FormatCase& c : cases) {
        const u32 w = 16, h = 16;
        std::vector<u32> raw(w * h);
        for (auto& v : raw) v = rnd() & c.mask;
        std::vector<u8> data = tile(raw, w, h, c.bw, c.bh, c.bits);
        setupTextured();
        bindTex(data.data(), w, h, c.fmt);
        drawTex(100, 50, w, h);
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++)
                ASSERT_EQ(GXHostGetEfbColor(100 + x, 50 + y), c.expand(raw[y * w + x]))
                    << c.name << " at " << x << "," << y;
    }
}

TEST(GxTexture, HandWrittenTiles) {
    // RGBA8: one 4x4 tile, 32 bytes of AR pairs then 32 bytes of GB pairs
    u8 rgba8[64] = {};
    rgba8[0] = 0x11; rgba8[1] = 0x22; rgba8[32] = 0x33; rgba8[33] = 0x44;  // texel (0,0)
    rgba8[10] = 0x55; rgba8[11] = 0x66; rgba8[42] = 0x77; rgba8[43] = 0x88;  // texel (1,1)
    setupTextured();
    bindTex(rgba8, 4, 4, GX_TF_RGBA8);
    drawTex(0, 0, 4, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0x22334411u);
    EXPECT_EQ(GXHostGetEfbColor(1, 1), 0x66778855u);
    EXPECT_EQ(GXHostGetEfbColor(2, 0), 0u);
    // RGB5A3: opaque red 0xFC00; translucent 0x7F00 (alpha 7 -> 255, red 15); 0x3A50 (alpha 3, 10, 5, 0)
    u8 rgb5a3[32] = {0xFC, 0x00, 0x7F, 0x00, 0x3A, 0x50, 0x80, 0x1F};
    bindTex(rgb5a3, 4, 4, GX_TF_RGB5A3);
    drawTex(0, 0, 4, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(1, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(2, 0), 0xAA55006Du);
    EXPECT_EQ(GXHostGetEfbColor(3, 0), 0x0000FFFFu);
}

TEST(GxTexture, PalettedTexturesReadTheLoadedPalette) {
    // C4: high nibble is the left texel; palette in RGB565
    u8 c4[32] = {0x12};
    u8 pal565[32] = {0, 0, 0xF8, 0x00, 0x07, 0xE0};  // 0 black, 1 red, 2 green
    setupTextured();
    GXTlutObj tl;
    GXInitTlutObj(&tl, pal565, GX_TL_RGB565, 16);
    GXLoadTlut(&tl, GX_TLUT3);
    GXTexObj obj;
    GXInitTexObjCI(&obj, c4, 8, 8, GX_TF_C4, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT3);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    drawTex(0, 0, 8, 8);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(1, 0), 0x00FF00FFu);
    EXPECT_EQ(GXHostGetEfbColor(2, 0), 0x000000FFu);
    // C8 with an RGB5A3 palette and an IA8 palette
    std::vector<u8> c8(8 * 4, 0);
    c8[0] = 200;
    c8[1] = 1;
    std::vector<u8> pal(512, 0);
    pal[400] = 0x80; pal[401] = 0x1F;  // entry 200: opaque blue
    pal[2] = 0x40; pal[3] = 0x80;      // entry 1: alpha 4, intensity 0x80 read as 5A3 -> (0, 8, 0) alpha 4
    GXInitTlutObj(&tl, pal.data(), GX_TL_RGB5A3, 256);
    GXLoadTlut(&tl, GX_TLUT0);
    GXInitTexObjCI(&obj, c8.data(), 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, GX_TLUT0);
    GXInitTexObjLOD(&obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&obj, GX_TEXMAP0);
    drawTex(0, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0x0000FFFFu);
    EXPECT_EQ(GXHostGetEfbColor(1, 0), 0x00880092u);
    GXInitTlutObj(&tl, pal.data(), GX_TL_IA8, 256);
    GXLoadTlut(&tl, GX_TLUT0);  // a new palette in the same slot is seen at once
    drawTex(0, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(1, 0), 0x80808040u);
}

TEST(GxTexture, BilinearFilterAndWrapModes) {
    u8 tex[32] = {};  // I8 2x1 in an 8x4 tile: black, white
    tex[1] = 255;
    struct Case {
        GXTexWrapMode wrap;
        u32 expect[4];
    };
    const Case cases[] = {
        {GX_CLAMP, {0, 64, 191, 255}},
        {GX_REPEAT, {64, 64, 191, 191}},
        {GX_MIRROR, {0, 64, 191, 255}},
    };
    for (const Case& c : cases) {
        setupTextured();
        bindTex(tex, 2, 1, GX_TF_I8, GX_LINEAR, c.wrap);
        drawTex(0, 0, 4, 1);
        for (u32 x = 0; x < 4; x++) EXPECT_EQ(GXHostGetEfbColor(x, 0) >> 24, c.expect[x]) << c.wrap << " x " << x;
    }
    // nearest with repeat: texture coordinates 0..2 show the texture twice
    setupTextured();
    bindTex(tex, 2, 1, GX_TF_I8, GX_NEAR, GX_REPEAT);
    drawTex(0, 0, 4, 1, 2.0f, 1.0f);
    const u32 want[4] = {0, 255, 0, 255};
    for (u32 x = 0; x < 4; x++) EXPECT_EQ(GXHostGetEfbColor(x, 0) >> 24, want[x]) << x;
}

TEST(GxTexture, ChangedTextureMemoryIsReadAgainAfterInvalidate) {
    u8 tex[32] = {10};
    setupTextured();
    bindTex(tex, 8, 4, GX_TF_I8);
    drawTex(0, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0) >> 24, 10u);
    tex[0] = 99;
    drawTex(0, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0) >> 24, 10u);  // still cached
    GXInvalidateTexAll();
    drawTex(0, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(0, 0) >> 24, 99u);
}

// A texture object read from garbage can name sizes no texture has: nothing is decoded (no
// allocation of width x height texels, no read of that many bytes) and nothing drawn.
TEST(GxTexture, OversizedTextureObjectIsRefused) {
    static u8 small[64];
    struct Case {
        u16 w, h;
        bool drawn;
    };
    for (const Case& c : {Case{1024, 4, true}, Case{4, 1024, true}, Case{1032, 4, false}, Case{4, 0xFFF8, false},
                          Case{0xFFF8, 0xFFF8, false}}) {
        std::vector<u8> room(c.drawn ? size_t(c.w + 7) / 8 * 8 * (size_t(c.h + 3) / 4 * 4) : 0, 7);  // whole 8 x 4 tiles
        GXTexObj obj;
        GXInitTexObj(&obj, c.drawn ? room.data() : small, c.w, c.h, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXLoadTexObj(&obj, GX_TEXMAP1);
        const gxi::Decoded* d = gxi::textureResolve(1);
        EXPECT_EQ(d != nullptr, c.drawn) << c.w << " x " << c.h;
    }
}

// Effects copy the screen into the same buffers every frame and invalidate after each copy: the
// copied-to texture must show the new pixels, while textures the copy did not touch keep their
// decoded texels instead of being decoded again.
TEST(GxTexture, InvalidateAfterCopyRereadsOnlyChangedTextures) {
    setupTextured();
    alignas(32) static u8 other[32];
    std::memset(other, 7, sizeof other);
    bindTex(other, 8, 4, GX_TF_I8);
    drawTex(0, 0, 8, 4);
    const gxi::Decoded* kept = gxi::textureResolve(GX_TEXMAP0);
    ASSERT_NE(kept, nullptr);

    alignas(32) static u8 dst[8 * 4 * 4];
    GXSetTexCopySrc(0, 0, 8, 4);
    GXSetTexCopyDst(8, 4, GX_TF_RGBA8, GX_FALSE);
    const u32 shots[3] = {rgba(10, 20, 30, 255), rgba(200, 100, 50, 255), rgba(10, 20, 30, 255)};
    for (u32 shot : shots) {
        for (u32 y = 0; y < 4; y++)
            for (u32 x = 0; x < 8; x++) GXHostSetEfbColor(x, y, shot + (x << 8));
        GXCopyTex(dst, GX_FALSE);  // in place, over the last copy
        GXInvalidateTexAll();
        bindTex(dst, 8, 4, GX_TF_RGBA8);
        drawTex(100, 0, 8, 4);
        for (u32 x = 0; x < 8; x++) ASSERT_EQ(GXHostGetEfbColor(100 + x, 3), shot + (x << 8)) << std::hex << shot << " " << x;
    }

    bindTex(other, 8, 4, GX_TF_I8);
    EXPECT_EQ(gxi::textureResolve(GX_TEXMAP0), kept);
    drawTex(200, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(207, 3) >> 24, 7u);

    // long unused, dropped from the cache: decoded again from its current bytes
    for (int i = 0; i < 200; i++) GXInvalidateTexAll();
    other[31] = 66;
    drawTex(200, 0, 8, 4);
    EXPECT_EQ(GXHostGetEfbColor(207, 3) >> 24, 66u);
    EXPECT_EQ(GXHostGetEfbColor(206, 3) >> 24, 7u);
}

TEST(GxTexture, ScreenCaptureIntoTextureDrawsBackTheSamePixels) {
    setupTextured();
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) GXHostSetEfbColor(x, y, rgba(x * 16, y * 16, (x ^ y) * 8, 255 - x));
    alignas(32) static u8 buf[16 * 16 * 4];
    GXSetTexCopySrc(0, 0, 16, 16);
    GXSetTexCopyDst(16, 16, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(buf, GX_FALSE);
    EXPECT_EQ(GXGetTexBufferSize(16, 16, GX_TF_RGBA8, GX_FALSE, 0), sizeof buf);
    bindTex(buf, 16, 16, GX_TF_RGBA8);
    drawTex(200, 100, 16, 16);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) ASSERT_EQ(GXHostGetEfbColor(200 + x, 100 + y), GXHostGetEfbColor(x, y)) << x << "," << y;

    // RGB565 keeps the top bits of each channel; A8 keeps the alpha as intensity
    static u8 b565[16 * 16 * 2], a8[16 * 16];
    GXSetTexCopyDst(16, 16, GX_TF_RGB565, GX_FALSE);
    GXCopyTex(b565, GX_FALSE);
    GXSetTexCopyDst(16, 16, GX_CTF_A8, GX_FALSE);
    GXCopyTex(a8, GX_FALSE);
    bindTex(b565, 16, 16, GX_TF_RGB565);
    drawTex(300, 100, 16, 16);
    bindTex(a8, 16, 16, GX_TF_I8);
    drawTex(400, 100, 16, 16);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) {
            const u32 src = GXHostGetEfbColor(x, y), got = GXHostGetEfbColor(300 + x, 100 + y);
            EXPECT_EQ(got >> 27, src >> 27);
            EXPECT_EQ((got >> 18) & 63, (src >> 18) & 63);
            EXPECT_EQ((got >> 11) & 31, (src >> 11) & 31);
            EXPECT_EQ(GXHostGetEfbColor(400 + x, 100 + y) >> 24, src & 255);
        }

    // the box filter halves the picture, averaging 2x2 blocks
    for (u32 y = 0; y < 2; y++)
        for (u32 x = 0; x < 2; x++) GXHostSetEfbColor(x, y, rgba(x * 100 + y * 40, 0, 0, 255));
    static u8 half[64];
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(half, GX_FALSE);
    bindTex(half, 4, 4, GX_TF_RGBA8);
    drawTex(500, 100, 4, 4);
    EXPECT_EQ(GXHostGetEfbColor(500, 100) >> 24, 70u);  // (0 + 100 + 40 + 140) / 4
}

// A copy from the middle of the picture encodes its box's own pixels, row after row, the texels past
// a partial tile repeating the box's last column and row.
TEST(GxTexture, CopyFromInsideThePictureTakesItsBoxsPixels) {
    setupTextured();
    for (u32 y = 0; y < 40; y++)
        for (u32 x = 0; x < 80; x++) GXHostSetEfbColor(x, y, rgba(x * 3, y * 5, (x * y) & 255, (x * 7 + y * 13) & 255));
    auto lum = [](u32 c) { return ((c >> 24) * 77 + ((c >> 16) & 255) * 150 + ((c >> 8) & 255) * 29 + 128) >> 8; };
    struct Case {
        GXTexFmt fmt;
        u32 w, h;
    };
    for (const Case c : {Case{(GXTexFmt)GX_CTF_A8, 16, 8}, Case{(GXTexFmt)GX_CTF_A8, 12, 6}, Case{GX_TF_I8, 16, 8}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.fmt << " " << c.w << "x" << c.h);
        const u32 left = 41, top = 19, pw = (c.w + 7) & ~7u, ph = (c.h + 3) & ~3u;
        std::vector<u32> raw(pw * ph);
        for (u32 y = 0; y < ph; y++)
            for (u32 x = 0; x < pw; x++) {
                const u32 px = GXHostGetEfbColor(left + std::min(x, c.w - 1), top + std::min(y, c.h - 1));
                raw[y * pw + x] = c.fmt == GX_TF_I8 ? lum(px) : px & 255;
            }
        alignas(32) static u8 buf[16 * 8];
        GXSetTexCopySrc((u16)left, (u16)top, (u16)c.w, (u16)c.h);
        GXSetTexCopyDst((u16)c.w, (u16)c.h, c.fmt, GX_FALSE);
        GXCopyTex(buf, GX_FALSE);
        GXDrawDone();
        const std::vector<u8> want = tile(raw, pw, ph, 8, 4, 8);
        for (u32 i = 0; i < want.size(); i++) ASSERT_EQ(buf[i], want[i]) << i;
    }
}

// A copy of a frame that was not drawn (--no-render, the undrawn frames of --draw-shots-only) is
// an empty texture, never what the memory held before (the frozen match behind the result screen
// showed an old picture's texels as noise); the bytes past the copy are left alone.
TEST(GxTexture, ACopyOfAnUndrawnFrameIsEmpty) {
    setupTextured();
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) GXHostSetEfbColor(x, y, rgba(200, 100, 50, 255));
    struct Case {
        GXTexFmt fmt;
        GXBool box;
        u32 bytes;
    };
    for (const Case c : {Case{GX_TF_RGB565, GX_FALSE, 16 * 16 * 2}, Case{GX_TF_RGBA8, GX_FALSE, 16 * 16 * 4},
                         Case{GX_TF_RGBA8, GX_TRUE, 8 * 8 * 4}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.fmt << " box " << int(c.box));
        alignas(32) static u8 buf[16 * 16 * 4 + 64];
        std::memset(buf, 0xA5, sizeof buf);
        GXSetTexCopySrc(0, 0, 16, 16);
        GXSetTexCopyDst(c.box ? 8 : 16, c.box ? 8 : 16, c.fmt, c.box);
        GXHostSetNoRender(true);
        GXCopyTex(buf, GX_FALSE);
        GXHostSetNoRender(false);
        for (u32 i = 0; i < c.bytes; i++) ASSERT_EQ(buf[i], 0u) << i;
        for (u32 i = c.bytes; i < sizeof buf; i++) ASSERT_EQ(buf[i], 0xA5u) << i;
        // drawn, the copy is the frame again
        GXCopyTex(buf, GX_FALSE);
        bindTex(buf, c.box ? 8 : 16, c.box ? 8 : 16, c.fmt);
        drawTex(200, 100, 4, 4);
        EXPECT_EQ(GXHostGetEfbColor(200, 100) >> 27, 200u >> 3);
    }
}

}  // namespace

namespace {

TEST(GxTexture, CompressedBlocks) {
    // one 8x8 tile of four 4x4 blocks; block 0 four-colour, block 1 three-colour with transparency
    u8 cmpr[32] = {};
    const u8 b0[8] = {0xF8, 0x00, 0x00, 0x1F, 0x1B, 0, 0, 0};  // red, blue; row 0 indices 0 1 2 3
    const u8 b1[8] = {0x00, 0x1F, 0xF8, 0x00, 0x1B, 0, 0, 0};  // blue <= red: 2 is the mean, 3 clear
    std::memcpy(cmpr, b0, 8);
    std::memcpy(cmpr + 8, b1, 8);
    setupTextured();
    bindTex(cmpr, 8, 8, GX_TF_CMPR);
    drawTex(0, 0, 8, 8);
    EXPECT_EQ(GXHostGetEfbColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(1, 0), 0x0000FFFFu);
    EXPECT_EQ(GXHostGetEfbColor(2, 0), 0xAA0055FFu);
    EXPECT_EQ(GXHostGetEfbColor(3, 0), 0x5500AAFFu);
    EXPECT_EQ(GXHostGetEfbColor(0, 1), 0xFF0000FFu);  // index 0 on the other rows
    EXPECT_EQ(GXHostGetEfbColor(4, 0), 0x0000FFFFu);
    EXPECT_EQ(GXHostGetEfbColor(5, 0), 0xFF0000FFu);
    EXPECT_EQ(GXHostGetEfbColor(6, 0), 0x7F007FFFu);
    EXPECT_EQ(GXHostGetEfbColor(7, 0), 0x00000000u);
}

TEST(GxTexture, TextureMatrixAndPerspectiveCorrectCoordinates) {
    u8 tex[32] = {};  // I8 2x1: black, white
    tex[1] = 255;
    setupTextured();
    bindTex(tex, 2, 1, GX_TF_I8, GX_NEAR, GX_REPEAT);
    // texture matrix 0 doubles s: four texels across four pixels show the texture twice
    Mtx m;
    PSMTXScale(m, 2, 1, 1);
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    drawTex(0, 0, 4, 1);
    const u32 want[4] = {0, 255, 0, 255};
    for (u32 x = 0; x < 4; x++) EXPECT_EQ(GXHostGetEfbColor(x, 0) >> 24, want[x]) << x;

    // a quad leaning away from the eye: the texture's midpoint lands nearer the far edge on screen
    setupTextured();
    bindTex(tex, 2, 1, GX_TF_I8, GX_NEAR, GX_CLAMP);
    Mtx44 p;
    C_MTXPerspective(p, 90.0f, 640.0f / 456.0f, 1.0f, 100.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(-2, -1, -2); GXTexCoord2f32(0, 0);
    GXPosition3f32(2, -1, -6); GXTexCoord2f32(1, 0);
    GXPosition3f32(2, 1, -6); GXTexCoord2f32(1, 1);
    GXPosition3f32(-2, 1, -2); GXTexCoord2f32(0, 1);
    GXEnd();
    // find the black/white boundary on the centre row and the screen x of the quad's middle (0, 0, -4)
    u32 edge = 0;
    for (u32 x = 0; x < 640; x++)
        if ((GXHostGetEfbColor(x, 228) >> 24) == 255) { edge = x; break; }
    EXPECT_NEAR((f32)edge, 320.0f, 2.0f);  // the middle of the quad is on the view axis
    EXPECT_EQ(GXHostGetEfbColor(edge - 40, 228) >> 24, 0u);
}

TEST(GxTexture, PositionAsTextureSource) {
    u8 tex[32] = {};  // I8 2x1: black, white
    tex[1] = 255;
    setupTextured();
    bindTex(tex, 2, 1, GX_TF_I8, GX_NEAR, GX_CLAMP);
    // s = x / 8 from the vertex position through texture matrix 1
    Mtx m;
    PSMTXScale(m, 1.0f / 8, 0, 0);
    GXLoadTexMtxImm(m, GX_TEXMTX1, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX1);
    drawTex(0, 0, 8, 1);
    EXPECT_EQ(GXHostGetEfbColor(1, 0) >> 24, 0u);
    EXPECT_EQ(GXHostGetEfbColor(6, 0) >> 24, 255u);
}

}  // namespace
