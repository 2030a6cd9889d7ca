// The caravan's maps in the game booted in this process (once per process): each map entered
// afresh, its ground, markers and roads built from the sample's models, and a return through
// (492, 1). Pictures of the three maps and their start banners are kept in build/shots/ (16:9 and
// 4:3).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/bench/bench_boot.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "platform/gx/gx_host.h"
#include "platform/host/options.h"
#include "platform/testing/test_tree.h"
#include "ui/SprAnim.h"

namespace {

namespace fs = std::filesystem;

const bool kDrawn = !gametest::sanitized();

// Frames nobody looks at are played undrawn (as a --draw-shots-only run plays them), the few
// before each picture drawn.
void draw_frames(bool on) {
    if (!kDrawn) return;
    hostOptions().drawShotsOnly = !on;
    GXHostSetNoRender(!on);
}

bool until(bool (*cond)(), int frames) {
    for (int f = 0; f < frames; f++) {
        if (cond()) return true;
        klvFrame();
    }
    return cond();
}
bool booted() { return cur_maph == 0 && (cur_mapl == 2 || cur_mapl == 0) && !MCHGIsExec(); }
bool in_caravan() { return mapprg == mpprg_caravan && !MCHGIsExec() && gpCaravan_Work != nullptr; }

// One drawn frame kept as build/shots/NAME.
void frame_shot(const std::string& name) {
    if (!kDrawn) {
        klvFrame();
        return;
    }
    HostOptions& o = hostOptions();
    const fs::path dir = fs::temp_directory_path() / ("caravan_shots_" + std::to_string(getpid()));
    fs::create_directories(dir);
    o.shotsDir = dir.string();
    o.shotsEvery = 1;
    klvFrame();
    o.shotsEvery = 0;
    fs::path newest;
    for (const auto& e : fs::directory_iterator(dir))
        if (newest.empty() || e.path().filename() > newest.filename()) newest = e.path();
    ASSERT_FALSE(newest.empty()) << "no picture";
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    fs::copy_file(newest, shots / name, fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
}

void enter_maps(bool wide) {
    std::vector<std::string> args = {"caravan", "--headless", "--save", benchboot::freshSave(wide ? "caravan_wide" : "caravan_narrow"),
                                     "--disc", std::string(GAME_BINARY_DIR) + "/disc", "--frames", "1000000"};
    if (wide) args.push_back("--wide");
    if (!kDrawn) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;
    draw_frames(false);
    ASSERT_TRUE(until(booted, 4000)) << "the boot (at " << cur_maph << ", " << cur_mapl << ")";
    for (int map = 1; map <= 3; map++) {
        SCOPED_TRACE(map);
        g_Savedata_Usr.work_67788.cur_map = u8(map);
        MCHGSet(492, 0, 15);
        ASSERT_TRUE(until(in_caravan, 3000));
        Caravan_WORK* w = gpCaravan_Work;
        EXPECT_EQ(w->map, map);
        ASSERT_NE(w->bg_disp[0], nullptr) << "the map's ground";
        EXPECT_EQ(w->bg_disp[1] != nullptr, map == 2) << "the clouds belong to map 2";
        // the start point's marker stands on its cell node, the node's (tx, ty, tz) as (tz, tx, ty)
        const int sx = w->start_cell[0], sy = w->start_cell[1];
        ASSERT_NE(w->marker[sy][sx].mdl, nullptr);
        EXPECT_FLOAT_EQ(w->marker[sy][sx].mdl->pos[0], 5.0f * sx);
        EXPECT_FLOAT_EQ(w->marker[sy][sx].mdl->pos[1], 5.0f * (9 - sy));
        EXPECT_FLOAT_EQ(w->spacing, 5.0f);
        EXPECT_EQ(w->player_cell[0], sx);
        EXPECT_EQ(w->player_cell[1], sy);
        if (map == 1) {
            // the road between (1, 5) and (5, 5) is one pair of pieces, built from its west end
            ASSERT_NE(w->marker[5][1].route[0], nullptr);
            EXPECT_EQ(w->marker[5][5].route[4], w->marker[5][1].route[0]);
            EXPECT_EQ(w->marker[5][5].arrow[4], w->marker[5][1].arrow[0]);
            EXPECT_EQ(w->marker[5][1].arrow[0]->flag & 0x201, 0x201) << "highlights start hidden";
        }
        if (map == 2) {
            // the goal match against team 24 waits hidden until its team appears
            ASSERT_NE(w->marker[9][9].mdl, nullptr);
            EXPECT_EQ(w->marker[9][9].mdl->flag & 0x201, 0x201);
        }
        // the item games' boxes and the show model wait hidden at the origin
        for (auto& box : w->shuffle_box)
            for (_PDISP* d : box) {
                ASSERT_NE(d, nullptr);
                EXPECT_EQ(d->flag & 0x4001, 0x1);
                EXPECT_EQ(d->pos[0], 0.0f);
            }
        ASSERT_NE(w->show_mdl, nullptr);
        EXPECT_EQ(w->show_mdl->flag & 0x4001, 0x1);
        for (int f = 0; f < 30; f++) {
            if (f == 26) draw_frames(true);
            klvFrame();
        }
        ASSERT_NO_FATAL_FAILURE(frame_shot("caravan_map" + std::to_string(map) + (wide ? "_wide.png" : "_4x3.png")));
        // the map's start banner as its start step plays it, held in the middle of the screen
        CSprAnim* banner = w->spr[CARAVAN_SPR_START];
        ASSERT_NE(banner, nullptr);
        w->flag |= CARAVAN_FLAG_UI;
        banner->PlaySsa(0, 0xF15, 0, 0, 0x40, nullptr);
        for (int f = 0; f < 40; f++) {
            if (f == 36) draw_frames(true);
            klvFrame();
        }
        EXPECT_FALSE(banner->SlotEnded(0)) << "the banner holds";
        ASSERT_NO_FATAL_FAILURE(frame_shot("caravan_start" + std::to_string(map) + (wide ? "_wide.png" : "_4x3.png")));
        banner->EndSsa(0);
        w->flag &= ~CARAVAN_FLAG_UI;
        draw_frames(false);
    }
    // leaving through a return: the map comes back with its return step
    MCHGSet(492, 1, 15);
    ASSERT_TRUE(until([] { return in_caravan() && cur_mapl == 1; }, 3000));
    EXPECT_EQ(gpCaravan_Work->map, 3);
    EXPECT_TRUE(MenuCaravan_IsExec());
    // and away to the title: the program's clean-up gives the work back
    MCHGSet(0, 0, 15);
    ASSERT_TRUE(until([] { return mapprg != mpprg_caravan && !MCHGIsExec(); }, 3000));
    EXPECT_EQ(gpCaravan_Work, nullptr);
    // the title's loads finish before the process ends
    for (int f = 0; f < 600 && !klvIsFinishedThread(&app_wk.mchg_thread); f++) klvFrame();
    for (int f = 0; f < 60; f++) klvFrame();
}

TEST(CaravanScene, MapsEnteredAfreshAndOnAReturnWide) { enter_maps(true); }
TEST(CaravanScene, MapsEnteredAfreshAndOnAReturnNarrow) { enter_maps(false); }

}  // namespace
