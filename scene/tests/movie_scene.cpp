// The movie program over the sample disc's opening movies: movie 0 cannot be skipped, movie 1
// skips on a new press inside 0xCF0FF only, the wide pictures on a 16:9 console, and no end on the
// first frame.
#include <gtest/gtest.h>

#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/movie.h"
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

}  // namespace
