// The full-screen effects on the library's frame: what each draws, against simple pictures, and
// the state the next frame finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "chara/PostEffect.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_video.h"
#include "platform/gx/gx_host.h"
#include "platform/gx/gx_state.h"
#include "platform/tests/gx_scene.h"

namespace {

constexpr int W = 640, H = 456;

u32 rgba(u32 r, u32 g, u32 b) { return r << 24 | g << 16 | b << 8 | 0xFF; }
u32 red(u32 c) { return c >> 24; }

class PostEffect : public ::testing::Test {
protected:
    void SetUp() override {
        static bool up = false;
        if (!up) {
            libtest::start2D();
            up = true;
        }
        klvBeforeRender();
        ASSERT_EQ(klvwk.scr_w, W);
        ASSERT_EQ(klvwk.scr_h, H);
        klvwk.post_eff_hook = nullptr;
        klvwk.frames_f = 1.0f;
        klvwk.pause_a = 0;
        klvwk.cam_near = 0.4f;
        klvwk.cam_far = 1000.0f;
        klvsys.pixfmt = 0;
        rm_ = *static_cast<GXRenderModeObj*>(klvsys.rmode);
    }
    void TearDown() override {
        *static_cast<GXRenderModeObj*>(klvsys.rmode) = rm_;
        klvwk.post_eff_hook = nullptr;
        Blur_FreeWork();
        CrossFade_FreeWork();
        g_nBloomLevel = 0;
        DepthOfField_SetParam(20, 50);
        Defocus_SetParam(0.5f);
    }
    GXRenderModeObj rm_;
};

void fill(int x0, int y0, int x1, int y1, u32 (*f)(int x, int y)) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) GXHostSetEfbColor(x, y, f(x, y));
}
std::vector<u32> grab(int x0, int y0, int x1, int y1) {
    std::vector<u32> v;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) v.push_back(GXHostGetEfbColor(x, y));
    return v;
}

// The quads drawn by a call of the hook function.
u32 quadsDrawn(void (*exec)()) {
    GXHostCaptureStart();
    exec();
    GXHostCaptureStop();
    return GXHostCapturedBegins();
}

TEST_F(PostEffect, DefocusRateIsClampedAndGivesItsPasses) {
    const struct {
        f32 rate;
        u32 passes;
    } cases[] = {{1.5f, 6}, {1.0f, 6}, {0.5f, 3}, {0.1f, 1}, {0.0f, 0}, {-1.0f, 0}};
    for (const auto& c : cases) {
        Defocus_SetParam(c.rate);
        EXPECT_EQ(quadsDrawn(Defocus_Exec), c.passes) << c.rate;
    }
    // a frame-buffer setting without a copy format draws nothing
    Defocus_SetParam(1.0f);
    klvsys.pixfmt = 2;
    EXPECT_EQ(quadsDrawn(Defocus_Exec), 0u);
}

TEST_F(PostEffect, DefocusSoftensEdges) {
    fill(0, 0, W, H, [](int x, int) { return x < 320 ? rgba(0, 0, 0) : rgba(255, 255, 255); });
    Defocus_SetParam(1.0f);
    Defocus_Exec();
    int soft = 0;  // pixels between black and white across the edge
    for (int x = 300; x < 340; x++) {
        const u32 v = red(GXHostGetEfbColor(x, 200));
        soft += v > 0 && v < 250;
    }
    EXPECT_GE(soft, 4);
    EXPECT_EQ(red(GXHostGetEfbColor(100, 200)), 0u);
    EXPECT_GE(red(GXHostGetEfbColor(500, 200)), 250u);
}

TEST_F(PostEffect, FirstBlurOnlyCapturesThenTheEnlargedPreviousFrameBlendsIn) {
    Blur_AllocWork(0.5f, 8.0f);
    fill(0, 0, W, H, [](int x, int) { return x < 480 ? rgba(0, 0, 0) : rgba(200, 200, 200); });
    const std::vector<u32> before = grab(0, 0, W, H);
    EXPECT_EQ(quadsDrawn(Blur_Exec), 0u);
    EXPECT_EQ(grab(0, 0, W, H), before);
    // the next frame is black: the previous one comes back at half strength, zoomed about the centre
    fill(0, 0, W, H, [](int, int) { return rgba(0, 0, 0); });
    EXPECT_EQ(quadsDrawn(Blur_Exec), 1u);
    EXPECT_EQ(red(GXHostGetEfbColor(300, 228)), 0u);
    EXPECT_NEAR((int)red(GXHostGetEfbColor(500, 228)), 100, 4);
    EXPECT_NEAR((int)red(GXHostGetEfbColor(600, 228)), 100, 4);
    // enlarged about the centre, the dark part reaches further right: pixel 482 was lit, reads dark
    EXPECT_LT(red(GXHostGetEfbColor(482, 228)), 50u);
}

TEST_F(PostEffect, CrossFadeEndsOnItsLastFrameAndIsTheMeanHalfWay) {
    auto a = [](int x, int y) { return rgba((u32)x & 255, (u32)y & 255, 100); };
    auto b = [](int x, int) { return rgba(255 - ((u32)x & 255), 50, 200); };
    CrossFade_InitWork(1.0f);
    EXPECT_TRUE(CrossFade_IsFade());
    EXPECT_EQ(klvwk.post_eff_hook, CrossFade_Exec);
    fill(100, 100, 164, 164, a);
    klvwk.post_eff_hook();  // captures the picture to fade from
    for (int call = 2; call <= 30; call++) {
        fill(100, 100, 164, 164, b);
        klvwk.post_eff_hook();
    }
    for (int y = 100; y < 164; y += 7)
        for (int x = 100; x < 164; x += 5) {
            const u32 got = GXHostGetEfbColor(x, y), ca = a(x, y), cb = b(x, y);
            for (int s = 8; s < 32; s += 8) {
                const int mean = (int)(((ca >> s) & 255) + ((cb >> s) & 255)) / 2;
                EXPECT_NEAR((int)((got >> s) & 255), mean, 2) << x << "," << y;
            }
        }
    for (int call = 31; call < 60; call++) {
        klvwk.post_eff_hook();
        ASSERT_EQ(klvwk.post_eff_hook, CrossFade_Exec) << call;
    }
    klvwk.post_eff_hook();  // the 60th
    EXPECT_EQ(klvwk.post_eff_hook, nullptr);
    EXPECT_FALSE(CrossFade_IsFade());
}

TEST_F(PostEffect, CrossFadeClockStopsDuringADiscErrorPause) {
    CrossFade_InitWork(0.5f);
    klvwk.pause_a = 0x4;
    klvwk.disc_err = 4;
    for (int i = 0; i < 40; i++) klvwk.post_eff_hook();
    EXPECT_EQ(klvwk.post_eff_hook, CrossFade_Exec);
    klvwk.disc_err = 0;
    klvwk.pause_a = 0;
    for (int i = 0; i < 30; i++) klvwk.post_eff_hook();
    EXPECT_EQ(klvwk.post_eff_hook, nullptr);
}

TEST_F(PostEffect, FocusTableInTilesHoldsItsValues) {
    const u8 half[32] = {224, 224, 224, 211, 196, 183, 169, 157, 144, 132, 121, 110, 98, 89, 79, 69,
                         61,  54,  45,  37,  30,  24,  18,  15,  12,  9,   7,   5,   3,  1,  0,  0};
    u8 row[64];
    for (int i = 0; i < 32; i++) row[i] = half[i], row[63 - i] = half[i];
    for (int tile = 0; tile < 8; tile++)
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++) ASSERT_EQ(FocusTexData[tile * 32 + y * 8 + x], row[tile * 8 + x]) << tile << "," << y << "," << x;
}

// Depth of a point d units in front of the camera, as the frame stores it.
u32 depthAt(f32 d) {
    const f32 n = klvwk.cam_near, f = klvwk.cam_far;
    return (u32)std::lround(f * (d - n) / ((f - n) * d) * 16777215.0);
}

// A fine black-and-white checker; the left half 20 units away, the right half 60.
void twoPlanes() {
    fill(0, 0, W, H, [](int x, int y) { return ((x + y) & 1) ? rgba(255, 255, 255) : rgba(0, 0, 0); });
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) GXHostSetEfbZ(x, y, depthAt(x < 320 ? 20.0f : 60.0f));
}

// Mean difference between neighbours over a box: 255 for the sharp checker, small once blurred.
f64 contrast(int x0, int x1) {
    f64 sum = 0;
    int n = 0;
    for (int y = 150; y < 300; y++)
        for (int x = x0; x < x1; x++, n++) sum += std::abs((int)red(GXHostGetEfbColor(x, y)) - (int)red(GXHostGetEfbColor(x + 1, y)));
    return sum / n;
}

TEST_F(PostEffect, DepthOfFieldKeepsTheFocusSharpAndBlursTheFar) {
    twoPlanes();
    DepthOfField_SetParam(20, 50);
    DepthOfField_Exec();
    EXPECT_GT(contrast(40, 280), 250.0);
    EXPECT_LT(contrast(360, 600), 60.0);
    // the blurred far plane is grey around the middle
    EXPECT_NEAR((int)red(GXHostGetEfbColor(500, 200)), 128, 40);
}

// Noise in colour and depth: depths from before the near plane to the far one, whole runs at
// one depth, and the cleared far depth.
void noisyFrame(u32 seed) {
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const u32 v = next();
            GXHostSetEfbColor(x, y, v << 8 | 0xFF);
            u32 z;
            if (y % 50 < 5) z = 0xFFFFFF;
            else if (x % 64 < 8) z = depthAt(20.0f + (f32)(y / 8));
            else z = depthAt(0.3f + (f32)(next() % 90000) / 100.0f);
            GXHostSetEfbZ(x, y, z);
        }
}

TEST_F(PostEffect, DepthOfFieldDrawsTheSameRowByRowAsPixelByPixel) {
    const struct {
        u32 dist, range;
        int threads;
    } cases[] = {{20, 50, 1}, {10, 60, 1}, {300, 400, 3}};
    const int was = gxi::rasterThreads();
    for (const auto& c : cases) {
        GXHostSetThreads(c.threads);
        DepthOfField_SetParam(c.dist, c.range);
        std::vector<u32> pics[2];
        for (int rows = 0; rows < 2; rows++) {
            GXHostSetSpecialRows(rows != 0);
            noisyFrame(77);
            DepthOfField_Exec();
            pics[rows] = grab(0, 0, W, H);
        }
        GXHostSetSpecialRows(true);
        GXHostSetThreads(was);
        int differ = 0;
        for (size_t i = 0; i < pics[0].size(); i++) differ += pics[0][i] != pics[1][i];
        EXPECT_EQ(differ, 0) << c.dist << " " << c.range;
    }
}

TEST_F(PostEffect, DepthOfFieldLeavesAnAntiAliasedFrameUntouched) {
    static_cast<GXRenderModeObj*>(klvsys.rmode)->aa = 1;
    twoPlanes();
    const std::vector<u32> before = grab(0, 0, W, H);
    EXPECT_EQ(quadsDrawn(DepthOfField_Exec), 0u);
    EXPECT_EQ(grab(0, 0, W, H), before);
}

// Light outside a white square of 40 x 40 pixels on black, in a band 4 to 40 pixels wide.
f64 glowAround() {
    fill(0, 0, W, H, [](int x, int y) { return x >= 300 && x < 340 && y >= 208 && y < 248 ? rgba(255, 255, 255) : rgba(0, 0, 0); });
    Bloom_Exec();
    f64 sum = 0;
    for (int y = 168; y < 288; y++)
        for (int x = 260; x < 380; x++) {
            const bool inner = x >= 296 && x < 344 && y >= 204 && y < 252;
            if (!inner) sum += red(GXHostGetEfbColor(x, y));
        }
    return sum;
}

TEST_F(PostEffect, BloomLevelZeroGlowsMoreThanSeven) {
    g_nBloomLevel = 0;
    const f64 strong = glowAround();
    g_nBloomLevel = 7;
    const f64 weak = glowAround();
    EXPECT_GT(weak, 0.0);
    EXPECT_GT(strong, weak * 1.5);
    // the square itself stays bright and the far corners dark
    EXPECT_GE(red(GXHostGetEfbColor(320, 228)), 180u);
    EXPECT_EQ(red(GXHostGetEfbColor(20, 20)), 0u);
}

// On a pitch-coloured frame with one white square the bloom keeps the picture as it was (its mean
// within 3 %, a pixel far from the square unchanged) and makes the square's surroundings glow.
TEST_F(PostEffect, BloomKeepsThePictureAndAddsTheGlow) {
    auto lum = [](u32 c) { return 0.299 * (c >> 24) + 0.587 * ((c >> 16) & 0xFF) + 0.114 * ((c >> 8) & 0xFF); };
    fill(0, 0, W, H, [](int x, int y) {
        return x >= 300 && x < 340 && y >= 208 && y < 248 ? rgba(255, 255, 255) : rgba(33, 81, 41);  // exact in RGB565
    });
    const std::vector<u32> before = grab(0, 0, W, H);
    Bloom_Exec();
    const std::vector<u32> after = grab(0, 0, W, H);
    f64 sumBefore = 0, sumAfter = 0;
    for (size_t i = 0; i < before.size(); i++) sumBefore += lum(before[i]), sumAfter += lum(after[i]);
    EXPECT_NEAR(sumAfter / sumBefore, 1.0, 0.03) << "mean " << sumBefore / before.size() << " -> " << sumAfter / after.size();
    EXPECT_EQ(after[20 * W + 20] >> 8, before[20 * W + 20] >> 8) << "far from the square the colour is unchanged";
    EXPECT_GE(red(after[228 * W + 320]), 250u) << "the square stays white";
    // a band around the square is lit
    f64 glowBefore = 0, glowAfter = 0;
    for (int y = 190; y < 266; y++)
        for (int x = 282; x < 358; x++) {
            if (x >= 296 && x < 344 && y >= 204 && y < 252) continue;
            glowBefore += lum(before[size_t(y * W + x)]), glowAfter += lum(after[size_t(y * W + x)]);
        }
    EXPECT_GT(glowAfter, glowBefore * 1.2);
}

// The next frame as the library draws it: opaque, depth-tested quads in a frame's own set-up.
std::vector<u32> nextFrame() {
    klvBeforeRender();
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, W, H);
    GXSetTexCopyDst(W, H, GX_TF_RGB565, GX_FALSE);
    static std::vector<u8> scratch(W * H * 2);
    GXCopyTex(scratch.data(), GX_TRUE);  // a cleared frame
    Mtx44 p;
    MTXOrtho(p, 0, H, 0, W, 0, 100);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx m;
    MTXIdentity(m);
    GXLoadPosMtxImm(m, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    gxtest::passVertexColour();
    const struct {
        f32 x0, y0, x1, y1, z;
        u32 c;
    } quads[] = {{100, 100, 300, 300, -10, rgba(200, 40, 40)}, {200, 200, 400, 400, -50, rgba(40, 200, 40)},
                 {150, 250, 450, 280, -5, rgba(40, 40, 200)}};
    for (const auto& q : quads) {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXPosition3f32(q.x0, q.y0, q.z); GXColor1u32(q.c);
        GXPosition3f32(q.x1, q.y0, q.z); GXColor1u32(q.c);
        GXPosition3f32(q.x1, q.y1, q.z); GXColor1u32(q.c);
        GXPosition3f32(q.x0, q.y1, q.z); GXColor1u32(q.c);
        GXEnd();
    }
    return grab(0, 0, W, H);
}

TEST_F(PostEffect, NextFrameDrawsAsWithoutTheEffect) {
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_NONE);
    const std::vector<u32> want = nextFrame();
    const u8 fmt = gxi::gxwk.pixelFmt;
    struct {
        const char* name;
        void (*exec)();
    } effects[] = {{"blur", Blur_Exec}, {"crossfade", CrossFade_Exec}, {"defocus", Defocus_Exec},
                   {"bloom", Bloom_Exec}, {"dof", DepthOfField_Exec}};
    Blur_AllocWork(0.5f, 4.0f);
    for (const auto& e : effects) {
        if (e.exec == CrossFade_Exec) CrossFade_InitWork(1.0f);
        twoPlanes();
        e.exec();
        e.exec();  // twice: the blur and the cross-fade draw from their second call
        EXPECT_EQ(gxi::gxwk.pixelFmt, fmt) << e.name;
        EXPECT_EQ(gxi::gxwk.numIndStages, 0) << e.name;
        EXPECT_EQ(gxi::gxwk.zTexOp, GX_ZT_DISABLE) << e.name;
        EXPECT_EQ(gxi::gxwk.fogType, GX_FOG_NONE) << e.name;
        EXPECT_TRUE(nextFrame() == want) << e.name;
    }
}

}  // namespace
