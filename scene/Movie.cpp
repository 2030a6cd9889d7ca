// Movie program: one full-screen movie of the disc; index 0 and 1 open the game, 1 also follows an
// idle title.
#include <cstdio>

#include "app/master.h"
#include "app/mchg.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_sound.h"
#include "library/wii_video.h"
#include "scene/mapsys.h"

s32 g_nMstrID_Movie;

namespace {

constexpr u32 kSkipButtons = 0xCF0FF;
bool movie_skipped;

// Name-table entries of the movies: 4:3 and 16:9 pictures.
int movie_name_id(int index, bool wide) {
    int base = index == 0 ? 2654 : 2656;
    return base + (wide ? 1 : 0);
}

}  // namespace

void mpprg_movie(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        Movie_Init();
        // the movie's projection spans the frame buffer, not the 2D layout's 852 units
        Movie_SetDrawArea(0.0f, 0.0f, f32(klvwk.scr_w), f32(klvwk.scr_h + klvsys.pal_lines));
        SNDBgmFadeOut(0, 15);
        SNDBgmFadeOut(1, 15);
        movie_skipped = false;
        break;
    case MAPPRG_TOPLOOP: {
        g_nMstrID_Movie = movie_name_id(cur_mapl, klvwk.wide != 0);
        char path[256];
        std::snprintf(path, sizeof path, "movie/%s.mo", NameTblGet(g_nMstrID_Movie));
        Movie_Play(path);
        wiiTVoutput(true);
        wiiSndSetMasterVolume(1.0f, 100);
        app_wk.movie_run = 1;
        app_wk.flag |= 0x20000000u;
        klvwk.flag &= ~0x20000u;
        klvEffPause(true);
        klvEffDisp(false);
        break;
    }
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        Movie_Exec();
        if (cur_mapl == 1 && !movie_skipped && (klvwk.pad[0].pressed & kSkipButtons)) {
            Movie_Stop();
            movie_skipped = true;
        }
        if (Movie_IsPlay() && !movie_skipped) break;
        if (cur_mapl == 0) MCHGSet(6, 1, 7);
        else MCHGSet(0, 0, 5);
        break;
    case MAPPRG_CLEANUP:
        Movie_Cleanup();
        app_wk.movie_run = 0;
        klvwk.flag |= 0x20000u;
        break;
    default: break;
    }
}
