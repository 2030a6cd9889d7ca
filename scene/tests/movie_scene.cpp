// The movie program over the sample disc's opening movies: movie 0 cannot be skipped, movie 1
// skips on a new press inside 0xCF0FF only, the wide pictures on a 16:9 console, and no end on the
// first frame.
#include <gtest/gtest.h>

#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_video.h"
#include "platform/gx/gx_host.h"
#include "platform/vi/vi.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"

extern s32 g_nMstrID_Movie;

namespace {

class MovieScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        VIInit();
    }
    void TearDown() override {
        mpprg_movie(MAPPRG_CLEANUP);
        app_wk.flag = 0;
        g_taskMCHG.Clear();
        klvwk.wide = 0;
    }

    // Plays movie `index` with the given buttons newly pressed from frame `from` on; the frames
    // until the program asks for its successor (or `limit`).
    int play(int index, u32 buttons, int from, int limit = 400) {
        app_wk.flag = 0;
        g_taskMCHG.Clear();
        cur_maph = 6;
        cur_mapl = index;
        mpprg_movie(MAPPRG_DATASET);
        mpprg_movie(MAPPRG_TOPLOOP);
        int f = 0;
        for (; f < limit && !(app_wk.flag & APPF_MCHG); f++) {
            klvwk.pad[0].pressed = f >= from ? buttons : 0;
            mpprg_movie(MAPPRG_EXEC);
            if (klvwk.post_eff_hook) klvwk.post_eff_hook();
            VIWaitForRetrace();
        }
        klvwk.pad[0].pressed = 0;
        return f;
    }
};

TEST_F(MovieScene, MovieZeroIgnoresButtonsAndLeadsToMovieOne) {
    const int whole = play(0, 0, 0);
    mpprg_movie(MAPPRG_CLEANUP);
    EXPECT_GT(whole, 100) << "two seconds of movie";
    fronttest::ProgramLog log;
    const int pressed = play(0, 0xCF0FF, 0);
    EXPECT_EQ(pressed, whole);
    EXPECT_EQ(log.changes(), (std::vector<fronttest::ProgramChange>{{6, 1, 7}}));
    EXPECT_EQ(g_nMstrID_Movie, 2654);
}

TEST_F(MovieScene, MovieOneSkipsOnlyOnButtonsOfTheMask) {
    const int pad_left = play(1, 0x100, 10);
    mpprg_movie(MAPPRG_CLEANUP);
    EXPECT_GT(pad_left, 100) << "0x100 is outside the mask";
    fronttest::ProgramLog log;
    const int skipped = play(1, 0x10, 10);
    EXPECT_LE(skipped, 11);
    EXPECT_GE(skipped, 10);
    EXPECT_EQ(log.changes(), (std::vector<fronttest::ProgramChange>{{0, 0, 5}}));
    EXPECT_EQ(g_nMstrID_Movie, 2656);
}

TEST_F(MovieScene, WideConsolePlaysTheWidePictures) {
    klvwk.wide = 1;
    play(0, 0, 0, 3);
    EXPECT_FALSE(app_wk.flag & APPF_MCHG) << "not ended on its first frames";
    EXPECT_EQ(g_nMstrID_Movie, 2655);
    mpprg_movie(MAPPRG_CLEANUP);
    play(1, 0, 0, 3);
    EXPECT_EQ(g_nMstrID_Movie, 2657);
}

// The scene's draw area spans the screen on both shapes: a picture dark on its left half and light
// on its right shows its halves meeting at the screen's middle and its right edge at the screen's.
TEST_F(MovieScene, ThePictureSpansTheScreenOnBothShapes) {
    constexpr u32 kW = 32, kH = 16;
    std::vector<u8> y(kW * kH), uv(kW * kH / 4, 128);
    // the plane in the graphics processor's 8 x 4 texel tiles
    for (u32 r = 0; r < kH; r++)
        for (u32 c = 0; c < kW; c++) y[((r / 4) * (kW / 8) + c / 8) * 32 + (r % 4) * 8 + c % 8] = c < kW / 2 ? 16 : 235;
    for (const int wide : {0, 1}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        wiiSetWideMode(wide);
        mpprg_movie(MAPPRG_DATASET);
        klvBeforeRender();
        const int w = klvwk.scr_w, h = klvwk.scr_h;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) GXHostSetEfbColor(u32(c), u32(r), 0);
        Movie_DrawPlanes(y.data(), uv.data(), uv.data(), kW, kH);
        const auto light = [](int x, int yy) { return (GXHostGetEfbColor(u32(x), u32(yy)) >> 24) > 128; };
        for (const int row : {10, h / 2, h - 10}) {
            EXPECT_FALSE(light(4, row));
            EXPECT_FALSE(light(w / 2 - 6, row)) << "the dark half ends at the middle";
            EXPECT_TRUE(light(w / 2 + 6, row)) << "the light half starts at the middle";
            EXPECT_TRUE(light(w - 2, row)) << "the picture's right edge on the screen's";
        }
        mpprg_movie(MAPPRG_CLEANUP);
    }
    wiiSetWideMode(0);
}

}  // namespace
