// The caravan's maps in the game booted in this process (once per process): each map entered
// afresh, its ground, markers and roads built from the sample's models, and a return through
// (492, 1). Pictures of the three maps and their start banners are kept in build/shots/ (16:9 and
// 4:3).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "library/bench/bench_boot.h"
#include "library/klvScnMdl.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/host/options.h"
#include "platform/testing/test_tree.h"
#include "ui/Popup.h"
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

// The marks over the characters: the user's from cut 1 of their picture, the targets' from cut 0,
// on the picture the tools drew; the markers' step draws them every frame.
void check_marks(const Caravan_WORK* w) {
    const int page = TEXGetTPageToFlab(30824);
    ASSERT_GE(page, 0) << "the marks' picture is loaded with the interface";
    int tw = 0, th = 0;
    klvTexSize(page, &tw, &th);
    EXPECT_EQ(tw, 64);
    EXPECT_EQ(th, 32);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const PRIM_SPR& p = w->mark_prim[i];
        EXPECT_EQ(p.tex, page);
        EXPECT_EQ(p.layer, 0xF04);
        EXPECT_EQ(p.pos[1][0], 32);
        EXPECT_EQ(p.pos[1][1], 32);
        EXPECT_EQ(p.uv[0][0], i == 0 ? 32 * 16 : 0) << "the user's mark is the right half";
    }
    EXPECT_EQ(app_wk.loop_hook, play_marker_cb);
}

// The interface's callbacks as the map starts: easy mode pushes the points panel aside.
void check_callbacks(const Caravan_WORK* w, bool easy) {
    const CARAVAN_SSA_CALLBACKS& cb = w->cb;
    const void* all[] = {cb.pNext, cb.pInfo, cb.pMenuTop, cb.pScroll, cb.pTeam, cb.pInfoBalloon, cb.pVsDialogue,
                         cb.pCondition, cb.pConditionBad, cb.pConditionNormal, cb.pConditionGood, cb.pVsEffect,
                         cb.pItem, cb.pMapSelect, cb.pAppearTeam};
    for (const void* c : all) ASSERT_NE(c, nullptr);
    EXPECT_EQ(cb.pInfo->nOffsetX, easy ? -736 : 0);
    for (f32 f : cb.pMenuTop->fScale) EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(cb.pTeam->nCursor, 0);
    EXPECT_EQ(cb.pTeam->nMarked, -1);
    EXPECT_EQ(cb.pTeam->bCaptainMark, 1);
    EXPECT_EQ(cb.pInfoBalloon->szLine1[0], 0);
    EXPECT_EQ(cb.pVsEffect->bWideOnly, 1);
    EXPECT_EQ(cb.pItem->fRadius, 0.0f);
}

// The ground's colours: at rest after the build; the way back from the tint ends at rest again.
void check_ground_colours(Caravan_WORK* w) {
    using namespace nw4r::g3d;
    for (auto* a : w->clr_anm) ASSERT_NE(a, nullptr);
    KlvScnMdl* mdl = w->bg_disp[0]->mdl;
    EXPECT_EQ(w->clr_state, 0);
    EXPECT_EQ(mdl->GetAnmObj(ANMOBJTYPE_MATCLR), w->clr_anm[0]);
    EXPECT_GT(w->clr_frames[1], 0);
    caravan_bg_colour(1, 1.0f);
    EXPECT_EQ(mdl->GetAnmObj(ANMOBJTYPE_MATCLR), w->clr_anm[1]);
    for (int f = 0; f < w->clr_frames[1] / 2; f++) klvFrame();
    EXPECT_EQ(w->clr_state, 1) << "still on its way back";
    for (int f = 0; f < w->clr_frames[1] && w->clr_state == 1; f++) klvFrame();
    EXPECT_EQ(w->clr_state, 0);
    EXPECT_EQ(mdl->GetAnmObj(ANMOBJTYPE_MATCLR), w->clr_anm[0]);
    EXPECT_LT(w->clr_anm[0]->GetFrame(), 4.0f) << "the resting colours start over";
}

// The popup of the map as its event steps run it, and the marks held where a person can see them.
cPopup* g_popup = nullptr;
void run_popup() {
    if (g_popup != nullptr) g_popup->exec(0);
    PRIM_SPR* m = gpCaravan_Work->mark_prim;
    for (int i = 0; i < 3; i++) {
        m[i].pos[0][0] = s16(300 + 40 * i);
        m[i].pos[0][1] = 60;
        klvSetSprt(&m[i]);
    }
}

void queue_capture() {
    OT_FUNC f{screen_cap_callback, nullptr};
    klvSetOTFunc(0xF02, &f);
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
        check_marks(w);
        check_callbacks(w, map == 3);
        check_ground_colours(w);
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
        if (map == 1) {
            // the frame captured at its layer stands in for the map, which is then hidden (the
            // picture shows the markers though none is drawn), tinted as under the banners
            caravan_bg_colour(2, 1.0f);
            for (int f = 0; f < 4; f++) klvFrame();
            draw_frames(true);
            app_wk.loop_hook = queue_capture;
            klvFrame();
            app_wk.loop_hook = play_marker_cb;
            EXPECT_TRUE(w->flag & CARAVAN_FLAG_CAPTURE);
            int cw = 0, ch = 0;
            klvTexSize(w->cap_tex, &cw, &ch);
            EXPECT_EQ(cw, klvwk.scr_w);
            EXPECT_EQ(ch, klvwk.scr_h);
            disp_all_object(false);
            for (_PDISP* d : w->bg_disp)
                if (d != nullptr) d->flag |= 0x1;
            klvFrame();
            ASSERT_NO_FATAL_FAILURE(frame_shot(std::string("caravan_capture") + (wide ? "_wide.png" : "_4x3.png")));
            // a question over the frozen map
            alignas(16) static u8 mem[4096];
            cPopup popup;
            popup.alloc_mem(mem, 2, 0xF20);
            popup.add_item(0, "Move to the next map?", 0);
            popup.add_item(1, "Yes", POPUP_CHOICE);
            popup.open(1, 0);
            g_popup = &popup;
            w->popup = &popup;
            w->flag |= CARAVAN_FLAG_POPUP;
            app_wk.loop_hook = run_popup;
            for (int f = 0; f < 20; f++) klvFrame();
            ASSERT_NO_FATAL_FAILURE(frame_shot(std::string("caravan_popup") + (wide ? "_wide.png" : "_4x3.png")));
            app_wk.loop_hook = play_marker_cb;
            w->flag &= ~CARAVAN_FLAG_POPUP;
            w->popup = nullptr;
            g_popup = nullptr;
            w->flag &= ~CARAVAN_FLAG_CAPTURE;
            ASSERT_NO_FATAL_FAILURE(frame_shot(std::string("caravan_hidden") + (wide ? "_wide.png" : "_4x3.png")));
            for (_PDISP* d : w->bg_disp)
                if (d != nullptr) d->flag &= ~0x1;
            disp_all_object(true);
            caravan_bg_colour(0, 1.0f);
        }
        draw_frames(false);
        if (map == 2) g_Savedata_Usr.flag = u32(g_Savedata_Usr.flag) | 0x2;
    }
    g_Savedata_Usr.flag = u32(g_Savedata_Usr.flag) & ~0x2u;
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
