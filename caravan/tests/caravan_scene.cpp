// The caravan's maps in the game booted in this process (once per process): each map entered
// afresh, its ground, markers and roads built from the sample's models, and a return through
// (492, 1); a walk on map 1 and a match offered there and declined; a match played to its end
// and won, back on the map with its road opened; an appearing team revealed at its card's signal.
// The events met on the maps: a condition shuffle paid twice with a bonus, a condition up, an
// assist comment, an item box, a roulette, a gate shut and then opened, a key, a shuffle game and a
// slot, each played as a person would with A.
// Pictures of the three maps, their start banners, the walk, the staging, the versus card, the
// win and its road, the appearing team and the events are kept in build/shots/ (16:9 and 4:3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_condition.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "library/bench/bench_boot.h"
#include "match/MatchSetting.h"
#include "menu/MenuKizunaResult.h"
#include "menu/MenuKizunaTask.h"
#include "match/matchmgr.h"
#include "match/PlayerDef.h"
#include "match/tests/user_play.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_mdl.h"
#include "library/klv_retc.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "platform/gx/gx_host.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/host/input.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"
#include "scene/tests/front_testing.h"
#include "ui/tests/shape_testing.h"
#include "tools/lib/png_io.h"
#include "ui/ClubroomComment.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "scene/tests/cut_frame.h"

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

// The texts and sprites of the last picture's frame.
std::vector<fronttest::QueuedText> g_shot_texts;
std::vector<fronttest::QueuedSprite> g_shot_sprites;

// One drawn frame kept as build/shots/NAME.
void frame_shot(const std::string& name) {
    if (!kDrawn) {
        klvFrame();
        return;
    }
    fronttest::FrameSink sink;
    HostOptions& o = hostOptions();
    const fs::path dir = fs::temp_directory_path() / ("caravan_shots_" + std::to_string(getpid()));
    fs::create_directories(dir);
    o.shotsDir = dir.string();
    o.shotsEvery = 1;
    // the sprites as the frame queued them, read before the table is drawn and emptied
    g_shot_sprites.clear();
    const KLV_HOOK keep = klvwk.post_eff_hook;
    if (keep == nullptr) klvwk.post_eff_hook = [] { g_shot_sprites = fronttest::FrameSink::sprites(); };
    klvFrame();
    klvwk.post_eff_hook = keep;
    o.shotsEvery = 0;
    fs::path newest;
    for (const auto& e : fs::directory_iterator(dir))
        if (newest.empty() || e.path().filename() > newest.filename()) newest = e.path();
    ASSERT_FALSE(newest.empty()) << "no picture";
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    fs::copy_file(newest, shots / name, fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
    g_shot_texts = sink.texts();
    // the shape check's second rule on a 4:3 picture: nothing the screen shows runs past its edges
    const std::string tail = "_4x3.png";
    if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        fronttest::expectNothingCut(name.substr(0, name.size() - tail.size()), g_shot_sprites);
    }
}

// The roster panel in picture NAME as a person sees it. With `cursor` (the panel shows its cursor by
// the pointer's highlight) the highlight (page 41, layer 3863) rings the cursor slot's face and no neighbour: one
// slot wide. The panel's board, faces, highlight, item strip and texts and the status window beside
// them stand inside the picture, on 4:3 too, where only layout x 106..746 is shown.
void check_roster_picture(const std::string& name, bool cursor) {
    if (!kDrawn) return;
    const SSA::TEAM::CSetCallback* cb = gpCaravan_Work->cb.pTeam;
    ASSERT_NE(cb, nullptr) << name;
    const f32 shift = klvwk.wide ? 0.0f : 106.0f;
    {
        SCOPED_TRACE(name);
        shapetest::Frame f;
        for (const fronttest::QueuedSprite& q : g_shot_sprites) f.pieces.push_back({q.layer, q.tex, q.x0, q.y0, q.x1, q.y1});
        for (const fronttest::QueuedText& t : g_shot_texts) f.texts.push_back({t.text, t.x, t.y, t.layer});
        // the panel (3862-3864, its texts 3865-3866) and the status window beside it (3867, its
        // effects 3868); 3865 also holds the backdrop and 3868 the information bar's strip, which
        // run past both edges on purpose
        const float width = klvwk.wide ? 852.0f : 640.0f;
        shapetest::expectInside(f, 3862, 3865, 16, width);
        shapetest::Frame front = f;
        front.pieces.erase(std::remove_if(front.pieces.begin(), front.pieces.end(),
                                          [](const shapetest::Piece& p) { return p.layer == 3865 || (p.tex == 9 && p.x1 - p.x0 >= 600.0f); }),
                           front.pieces.end());
        shapetest::expectInside(front, 3865, 3869, 1, width);
    }
    if (!cursor) return;
    ASSERT_EQ(cb->bCursorSprite, 0) << name;
    const int pitchX = cb->nColumnX - cb->nOriginX, pitchY = cb->nRowY - cb->nOriginY;
    const f32 sx = f32(cb->nOriginX + cb->nCursor % 4 * pitchX) - shift, sy = f32(cb->nOriginY + cb->nCursor / 4 * pitchY);
    const fronttest::QueuedSprite* face = nullptr;
    std::vector<fronttest::QueuedSprite> frame;
    for (const fronttest::QueuedSprite& q : g_shot_sprites) {
        if (q.layer == 3863 && q.tex == 41) frame.push_back(q);
        else if (std::fabs(q.x0 - sx) < 1.0f && std::fabs(q.y0 - sy) < 1.0f && q.x1 - q.x0 > pitchX / 2) face = &q;
    }
    ASSERT_NE(face, nullptr) << name << ": the cursor slot's face base at " << sx << ", " << sy;
    ASSERT_EQ(frame.size(), 1u) << name << ": the pointer's highlight";
    const fronttest::QueuedSprite& h = frame[0];
    EXPECT_LE(h.x0, face->x0) << name;
    EXPECT_GE(h.x1, face->x1) << name;
    EXPECT_LE(h.y0, face->y0) << name;
    EXPECT_GE(h.y1, face->y1) << name;
    // at most a few pixels into the gap to the next slot, never onto its face
    EXPECT_LE(h.x1 - h.x0, f32(pitchX) + 6.0f) << name << ": one slot wide";
    EXPECT_LE(h.y1 - h.y0, f32(pitchY) + 6.0f) << name;
    EXPECT_NEAR((h.x0 + h.x1) / 2, (face->x0 + face->x1) / 2, 3.0f) << name << ": centred on the face";
    EXPECT_NEAR((h.y0 + h.y1) / 2, (face->y0 + face->y1) / 2, 3.0f) << name;
}

// The item strip in picture NAME: each item's icon (page 13, layer 3864) stands in its frame at the
// left of its row, its owned count (layer 3865) over its corner and its name just right of it, on
// 4:3 as on 16:9.
void check_item_icons(const std::string& name) {
    if (!kDrawn) return;
    int icons = 0;
    for (const fronttest::QueuedSprite& q : g_shot_sprites) {
        if (q.layer != 3864 || q.tex != 13) continue;
        icons++;
        // the row's texts: the owned count over the icon's corner and the name right of it
        bool named = false;
        for (const fronttest::QueuedText& t : g_shot_texts) {
            if (t.layer != 3865 || t.y / 16 < q.y0 - 4 || t.y / 16 >= q.y1) continue;
            EXPECT_GE(t.x / 16.0f, q.x0) << name << ": \"" << t.text << "\" left of its row's icon at " << q.x0;
            EXPECT_LE(t.x / 16.0f, q.x1 + 24.0f) << name << ": \"" << t.text << "\" away from its row's icon at " << q.x0;
            named |= t.x / 16.0f >= q.x1 - 2.0f;
        }
        EXPECT_TRUE(named) << name << ": a name just right of the icon at " << q.x0 << ", " << q.y0;
    }
    EXPECT_EQ(icons, 6) << name << ": six of the seven items shown";
}

// The bond chart in picture NAME as a person sees it: every member's face comes from the page the
// caravan loaded his face into (the one the roster panel shows), and the chart stands on a dark
// backdrop of its own: the map's sky no longer shows at the top corners.
void check_bond_chart(const std::string& name) {
    if (!kDrawn) return;
    const MENU_KZ_TASK::WORK* kz = MENU_KZ_TASK::mpMenuKzWork;
    ASSERT_NE(kz, nullptr) << name;
    const PLAYER_DEF* list = PlyDefSideList(0);
    ASSERT_NE(list, nullptr);
    int faces = 0;
    for (const MENU_KZ_TASK::TEAM_DATA& t : kz->team) {
        if (t.ply_id <= 0) continue;
        for (int k = 0; k < SIDE_MEMBERS; k++) {
            if (s32(list[k].ply_id) != t.ply_id) continue;
            EXPECT_EQ(t.face_tex, s32(list[k].face_tex)) << name << ": player " << t.ply_id << "'s face page";
            faces++;
        }
    }
    EXPECT_GE(faces, 5) << name;
    // the cards' strips and icon row take whole pictures of the match GUI page, none the score
    // digits that fill its top 30 texel rows
    const int gui = TEXGetTPageToFlab(30100);
    int icons = 0;
    for (const fronttest::QueuedSprite& q : g_shot_sprites) {
        if (q.tex != gui || q.layer < 0xF1D || q.layer > 0xF1D + 9) continue;
        icons++;
        EXPECT_GE(q.v0 * 512.0f, 30.0f) << name << ": a card's piece at " << q.x0 << ", " << q.y0 << " shows the score digits";
    }
    EXPECT_GE(icons, 12) << name << ": the two cards' strips, attribute marks and move rings";
    texfmt::Image img;
    std::string err;
    ASSERT_TRUE(texfmt::readPng((fs::path(GAME_BINARY_DIR) / "shots" / name).string(), &img, &err)) << err;
    for (const int x0 : {0, img.w - img.w / 12}) {
        long sum = 0, n = 0;
        for (int y = 0; y < img.h / 16; y++)
            for (int x = x0; x < x0 + img.w / 12; x++, n++) {
                const u32 c = img.at(x, y);
                sum += (299 * int(c >> 16 & 0xFF) + 587 * int(c >> 8 & 0xFF) + 114 * int(c & 0xFF)) / 1000;
            }
        EXPECT_LT(sum / n, 70) << name << ": the top corner at x " << x0 << " is dark, the chart's backdrop";
    }
}

// The information bar in picture NAME holds its text on its own strip, which nothing of the
// screen covers: no piece drawn over the bar (a higher layer) overlaps it.
void check_info_bar(const std::string& name) {
    if (!kDrawn) return;
    const fronttest::QueuedSprite* bar = nullptr;
    for (const fronttest::QueuedSprite& q : g_shot_sprites)
        if (q.tex == 9 && q.x1 - q.x0 >= 600.0f && std::fabs(q.y1 - q.y0 - 36.0f) < 1.0f) bar = &q;
    ASSERT_NE(bar, nullptr) << name << ": the information bar's strip";
    bool text = false;
    for (const fronttest::QueuedText& t : g_shot_texts)
        text |= t.layer == bar->layer + 1 && t.y / 16 >= bar->y0 && t.y / 16 < bar->y1;
    EXPECT_TRUE(text) << name << ": the description on its strip";
    for (const fronttest::QueuedSprite& q : g_shot_sprites) {
        if (q.layer <= bar->layer + 1 || q.y1 <= bar->y0 + 1.0f || q.y0 >= bar->y1 - 1.0f || q.x1 <= bar->x0 || q.x0 >= bar->x1) continue;
        if (q.x1 - q.x0 >= 600.0f && q.y1 - q.y0 >= 400.0f) continue;  // a full-screen mask
        ADD_FAILURE() << name << ": a piece on layer " << q.layer << " (page " << q.tex << ") at x " << q.x0 << " to " << q.x1 << ", y "
                      << q.y0 << " to " << q.y1 << " covers the information bar (layer " << bar->layer << ")";
    }
}

// The balloon's comment in picture NAME as a person reads it: dark letters over the balloon's light
// fill (not under it), the first near the fill's left edge and none on its right margin: on 4:3 the
// letters keep to the balloon as on 16:9 and a long comment ends inside it.
void check_comment_in_balloon(const std::string& name) {
    if (!kDrawn) return;
    const fronttest::QueuedText* line = nullptr;
    for (const fronttest::QueuedText& t : g_shot_texts)
        if (t.layer == 0xF05) line = &t;
    ASSERT_NE(line, nullptr) << name << ": the balloon's text is drawn";
    texfmt::Image img;
    std::string err;
    ASSERT_TRUE(texfmt::readPng((fs::path(GAME_BINARY_DIR) / "shots" / name).string(), &img, &err)) << err;
    // the picture holds the 852 x 480 layout (640 x 480 on 4:3)
    const f32 sx = f32(img.w) / (klvwk.wide ? 852.0f : 640.0f), sy = f32(img.h) / 480.0f;
    auto lum = [&](int x, int y) {
        const u32 c = img.at(x, y);
        return (299 * int(c >> 16 & 0xFF) + 587 * int(c >> 8 & 0xFF) + 114 * int(c & 0xFF)) / 1000;
    };
    // the fill: the longest light run on the empty line under the text (lines 30 apart)
    const int lines = 1 + int(std::count(line->text.begin(), line->text.end(), '\n'));
    const int top = int(f32(line->y / 16) * sy), empty = top + int(f32(40 + 30 * (lines - 1)) * sy);
    ASSERT_LT(empty, img.h);
    int left = 0, right = -1;
    for (int x = 0; x < img.w;) {
        int e = x;
        while (e < img.w && lum(e, empty) > 170) e++;
        if (e - x > right - left) left = x, right = e - 1;
        x = e + 1;
    }
    ASSERT_GT(right - left, img.w / 3) << name << ": the balloon's fill";
    int first = img.w, dark = 0, on_margin = 0;
    const int margin = int(16 * sx);
    for (int y = std::max(0, top - 2); y < std::min(img.h, top + int(28 * sy)); y++)
        for (int x = left; x <= right; x++) {
            if (lum(x, y) >= 100) continue;
            dark++;
            first = std::min(first, x);
            if (x > right - margin) on_margin++;
        }
    EXPECT_GT(dark, 50) << name << ": dark letters over the fill";
    EXPECT_LT(first - left, int(60 * sx)) << name << ": the first letter near the fill's left edge";
    EXPECT_EQ(on_margin, 0) << name << ": the comment ends inside the balloon";
}

// A close-up in picture NAME as a person sees it: in the middle third across, where the camera
// looks, the pixels of the model's own colour (`mine`) stand at least a fifth of the picture high.
void check_close_up(const std::string& name, bool (*mine)(int r, int g, int b)) {
    if (!kDrawn) return;
    texfmt::Image img;
    std::string err;
    ASSERT_TRUE(texfmt::readPng((fs::path(GAME_BINARY_DIR) / "shots" / name).string(), &img, &err)) << err;
    int top = img.h, bottom = -1;
    for (int y = 0; y < img.h; y++)
        for (int x = img.w / 3; x < img.w * 2 / 3; x++) {
            const u32 c = img.at(x, y);
            if (!mine(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF))) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0) << name << ": the model is seen";
    EXPECT_GE(bottom - top + 1, img.h / 5) << name << ": the model fills its close-up";
}
// The assist character in picture NAME stands whole inside it, on 4:3 as on 16:9: the pixels of
// his kit's colour (`mine`) are many and keep off the picture's left and right edges.
void check_speaker_inside(const std::string& name, bool (*mine)(int r, int g, int b)) {
    if (!kDrawn) return;
    texfmt::Image img;
    std::string err;
    ASSERT_TRUE(texfmt::readPng((fs::path(GAME_BINARY_DIR) / "shots" / name).string(), &img, &err)) << err;
    int left = img.w, right = -1, n = 0;
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            const u32 c = img.at(x, y);
            if (!mine(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF))) continue;
            left = std::min(left, x), right = std::max(right, x), n++;
        }
    EXPECT_GT(n, img.w * img.h / 100) << name << ": the speaker is seen";
    const int margin = img.w / 64;
    EXPECT_GE(left, margin) << name << ": the speaker cut at the left";
    EXPECT_LT(right, img.w - margin) << name << ": the speaker cut at the right (his kit runs to x " << right << " of " << img.w << ")";
}
bool maroon(int r, int g, int b) { return r > 80 && g < 50 && b < 90 && r > b + 25; }
bool gold(int r, int g, int b) { return r > 90 && g > 60 && r - b > 60 && g - b > 40; }
bool violet(int r, int g, int b) { return b > 50 && b > r + 15 && r > g + 5; }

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
    // the start shots move their camera to the map first
    EXPECT_TRUE(app_wk.loop_hook == play_marker_cb || app_wk.loop_hook == start_camera_cb);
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
        EXPECT_FLOAT_EQ(w->marker[sy][sx].mdl->pos[0], 5.0f * sy - 45.0f);
        EXPECT_FLOAT_EQ(w->marker[sy][sx].mdl->pos[1], 5.0f * sx);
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


// ---- The walk on map 1 ----

// The controller from the next frame on: a Nunchuk with its stick at (sx, sy) and, when given,
// buttons pressed for two frames first.
void pad(f32 sx, f32 sy, const char* press = nullptr) {
    char text[256];
    const int at = hostFrame() + 1;
    if (press != nullptr)
        std::snprintf(text, sizeof text, "%d 0 %s ext nunchuk stick %.2f %.2f\n%d 0 - ext nunchuk stick %.2f %.2f\n", at, press,
                      sx, sy, at + 2, sx, sy);
    else
        std::snprintf(text, sizeof text, "%d 0 - ext nunchuk stick %.2f %.2f\n", at, sx, sy);
    std::string err;
    ASSERT_TRUE(hostInputLoadScript(text, &err)) << err;
}
bool standing() {
    const cTASK* t = gpCaravan_Work->task;
    return !t->IsEmpty() && t->entries[t->top].step == Task_ControlPlayer && !caravan_dir_held();
}
bool walking() {
    const cTASK* t = gpCaravan_Work->task;
    return !t->IsEmpty() && t->entries[t->top].step == Task_TurnMovePlayer;
}
bool bird_view() { return (gpCaravan_Work->flag & CARAVAN_FLAG_BIRD_VIEW) != 0; }

// The user's character under the bird's-eye camera: its body where the scene draws it, seen through
// the scene's own camera, stands on the map below the interface's top band, and the projection the
// marks use puts it at the same place.
void check_player_in_sight(Caravan_WORK* w) {
    using namespace nw4r::g3d;
    _PDISP* body = caravan_body(w->player);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->mdl, nullptr);
    Mtx world, view;
    Mtx44 proj;
    body->mdl->GetMtx(ScnObj::MTX_WORLD, world);
    Camera cam = klvGetScnRoot()->GetCamera(0);
    cam.GetCameraMtx(view);
    cam.GetProjectionMtx(proj);
    Vec p{world[0][3], world[1][3], world[2][3]}, v;
    PSMTXMultVec(view, &p, &v);
    const f32 cx = proj[0][0] * v.x + proj[0][1] * v.y + proj[0][2] * v.z + proj[0][3];
    const f32 cy = proj[1][0] * v.x + proj[1][1] * v.y + proj[1][2] * v.z + proj[1][3];
    const f32 cw = proj[3][0] * v.x + proj[3][1] * v.y + proj[3][2] * v.z + proj[3][3];
    ASSERT_GT(cw, 0.0f) << "in front of the camera";
    const f32 x = (cx / cw + 1.0f) * 0.5f * klvwk.w2d, y = (1.0f - cy / cw) * 0.5f * klvwk.scr_h;
    EXPECT_GT(y, 0.25f * klvwk.scr_h) << "under the top band";
    EXPECT_LT(y, f32(klvwk.scr_h));
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, f32(klvwk.w2d));
    f32 s[3];
    klvCnvScreen(s, w->player->pos);
    EXPECT_NEAR(s[0], x, 1.0f);
    EXPECT_NEAR(s[1], y, 1.0f);
}

// A fresh save on map 1 whose first match and the cells north of it are cleared: the start shots
// (cancelled in the first), the banner, a walk east to the match, then north through the cleared
// item to the cleared goal; the bird's-eye view opened and closed. Returns the pictures' names.
void boot_for_walk(bool wide) {
    std::vector<std::string> args = {"caravan", "--headless", "--save", benchboot::freshSave(wide ? "caravan_walk_wide" : "caravan_walk_4x3"),
                                     "--disc", std::string(GAME_BINARY_DIR) + "/disc", "--frames", "1000000"};
    if (wide) args.push_back("--wide");
    if (!kDrawn) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;
    draw_frames(false);
    ASSERT_TRUE(until(booted, 4000));
}

// A fresh save on a map with these cells cleared (and a stop saved on a cell), with a room team of
// the sample's first players, the second of them leading, or the user's own club; the map entered
// afresh from the same random state every time.
constexpr char kNewTeamName[] = "\x82\xA8\x82\xE9\x82\xE8\x82\xB7\x82\xBF\x82\xE3\x82\xA4";
constexpr s16 kNewEmblem = 14;
constexpr size_t kUserSlot0 = 9616;  // the first user record of the save file
void enter_map(int map, std::initializer_list<int> cleared, int start_x = -1, int start_y = -1, bool own_team = false,
               void (*prepare)() = nullptr) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv = SV_CARAVAN{};
    sv.cur_map = u8(map);
    for (int cell : cleared) caravan_set_cleared(map, cell);
    if (start_x >= 0) {
        // a stop saved on that cell
        sv.cell[map - 1][0] = s8(start_x);
        sv.cell[map - 1][1] = s8(start_y);
        sv.map_flags[map - 1] = CARAVAN_MAP_POS_VALID;
    }
    // the user's own club, or a room team of the sample's first players, the second of them leading
    SV_TEAM_INFO& team = g_Savedata_Usr.team;
    team.emblem = u16(kNewEmblem);
    int n = own_team ? 5 : 0;
    for (s32 id = 1; id <= PLYDEF_ID_MAX && n < 5; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr || s32(d->ply_id) != id || ChkPlyIDToSupporter(id)) continue;
        team.member[n] = SV_TEAM_MEMBER{};
        team.member[n].player = u32(id);
        team.member[n].number = 7 + n;
        team.member[n].position = n == 0 ? 0 : 5;
        team.member[n].flags = n == 1 ? 0x8 : 0;
        n++;
    }
    // the team name and emblem a new user's record starts with
    std::strcpy(g_Savedata_Usr.team_name, kNewTeamName);
    g_Savedata_Usr.emblem = kNewEmblem;
    if (prepare != nullptr) prepare();
    pad(0, 0);
    klvRndInit(7);
    MCHGSet(492, 0, 15);
    EXPECT_TRUE(until(in_caravan, 3000));
}
void enter_map1(std::initializer_list<int> cleared) { enter_map(1, cleared); }

std::vector<std::string> walk_map1(bool wide, const std::string& tag) {
    std::vector<std::string> shots;
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    enter_map1({5 + 10 * 8, 5 + 10 * 5, 5 + 10 * 1});
    Caravan_WORK* w = gpCaravan_Work;
    EXPECT_NE(w->player, nullptr) << "the lead player stands on the map";
    if (w->player == nullptr) return shots;
    EXPECT_EQ(w->player->crv_cell[0], 1);
    EXPECT_EQ(w->player->crv_cell[1], 8);
    auto shot = [&](const std::string& name) {
        draw_frames(true);
        frame_shot(name + tag + (wide ? "_wide.png" : "_4x3.png"));
        draw_frames(false);
        shots.push_back(name + tag + (wide ? "_wide.png" : "_4x3.png"));
    };
    // the start shots: the first holds until cancelled, then one cross-fade ends them
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    for (int f = 0; f < 30; f++) klvFrame();
    shot("caravan_walk_shot");
    pad(0, 0, "B");
    EXPECT_TRUE(until([] { return !(gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT); }, 600)) << "one cross-fade";
    EXPECT_TRUE(u32(sv.map_flags[0]) & CARAVAN_MAP_START_SEEN);
    // the banner, then the map's interface and the user in control
    EXPECT_TRUE(until([] { return (gpCaravan_Work->ui_request & 0x2) != 0; }, 120));
    for (int f = 0; f < 40; f++) klvFrame();
    shot("caravan_walk_banner");
    EXPECT_TRUE(until(standing, 900));
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_UI_ACTION) != 0; }, 120)) << "the marks show";
    // east along the road to the cleared match, where the pad points at no road: it stops there
    pad(1, 0);
    EXPECT_TRUE(until(walking, 60));
    for (int f = 0; f < 20; f++) klvFrame();
    shot("caravan_walk_route");
    pad(0, 0);
    EXPECT_TRUE(until(standing, 900));
    EXPECT_EQ(w->player->crv_cell[0], 5);
    EXPECT_EQ(w->player->crv_cell[1], 8);
    EXPECT_EQ(sv.cell[0][0], 5) << "the stop is saved";
    // north through the cleared item without a stop, to the goal where no road goes on north
    pad(0, 1);
    EXPECT_TRUE(until(walking, 60));
    bool passed = false;
    for (int f = 0; f < 900 && !standing(); f++) {
        klvFrame();
        if (w->player->crv_cell[1] == 5 && walking()) passed = true;
    }
    EXPECT_TRUE(passed) << "walked on over the cleared item";
    pad(0, 0);
    EXPECT_TRUE(until(standing, 300));
    EXPECT_EQ(w->player->crv_cell[0], 5);
    EXPECT_EQ(w->player->crv_cell[1], 1);
    for (int f = 0; f < 10; f++) klvFrame();
    shot("caravan_walk_goal");
    // the status button: the bird's-eye view, and the same button back
    pad(0, 0, "Z");
    EXPECT_TRUE(until(bird_view, 60));
    for (int f = 0; f < 60; f++) klvFrame();
    EXPECT_NEAR(klvwk.cam_dist, 50.0f, 0.5f);
    check_player_in_sight(w);
    shot("caravan_walk_bird");
    pad(0, 0, "Z");
    EXPECT_TRUE(until([] { return !bird_view() && standing(); }, 300));
    EXPECT_NEAR(klvwk.cam_dist, f32(w->cam_param[0]) / 100.0f, 0.01f);
    return shots;
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void leave_to_title() {
    MCHGSet(0, 0, 15);
    until([] { return mapprg != mpprg_caravan && !MCHGIsExec(); }, 3000);
    for (int f = 0; f < 600 && !klvIsFinishedThread(&app_wk.mchg_thread); f++) klvFrame();
    for (int f = 0; f < 60; f++) klvFrame();
}

// The walk, then the same walk again from the title: the same pictures.
void walk_map1_twice(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    const std::vector<std::string> a = walk_map1(wide, "");
    leave_to_title();
    if (::testing::Test::HasFailure()) return;
    const std::vector<std::string> b = walk_map1(wide, "_again");
    leave_to_title();
    if (!kDrawn) return;
    const fs::path dir = fs::path(GAME_BINARY_DIR) / "shots";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_TRUE(file_bytes(dir / a[i]) == file_bytes(dir / b[i])) << a[i] << " differs the second time";
        if (!::testing::Test::HasFailure()) fs::remove(dir / b[i]);
    }
}

// ---- A match offered on map 1 ----

bool on_top(TASK_STEP step) {
    const cTASK* t = gpCaravan_Work->task;
    return !t->IsEmpty() && t->entries[t->top].step == step;
}

// The first match of map 1 not yet played: the walk east stops on it, the map freezes, the two
// characters slide in and the opponent speaks; the versus card offers the match, and the refusal
// walks the character back one road. Pictures of the staging and of the card.
void offer_map1(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    enter_map1({5 + 10 * 5, 5 + 10 * 1});
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    auto shot = [&](const std::string& name) { frame_shot(name + tail); };
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    pad(1, 0);
    EXPECT_TRUE(until(walking, 60));
    pad(0, 0);
    // drawn from here on: the frozen picture is the map as it was drawn when the walk stopped
    draw_frames(true);
    EXPECT_TRUE(until([] { return on_top(Task_CommentStartMatch); }, 900)) << "the walk stops on the match";
    EXPECT_EQ(w->player->crv_cell[0], 5);
    EXPECT_EQ(w->player->crv_cell[1], 8);
    EXPECT_TRUE(w->flag & CARAVAN_FLAG_CAPTURE) << "the map frozen";
    ASSERT_NE(w->match_player, nullptr);
    const f32 d = f32(caravan_param(0x1EA4)) / 100.0f;
    EXPECT_NEAR(w->match_player->pos[0], -d, 1e-4f) << "slid in to the stand-off";
    // both stand in front of the frozen picture: the opponent slid in to the other side
    const _PWORK* opponent = w->marker[8][5].chara;
    ASSERT_NE(opponent, nullptr) << "the match names a character";
    EXPECT_NEAR(opponent->pos[0], d, 1e-4f);
    EXPECT_EQ(opponent->flag & 0x81, 0) << "the opponent shown";
    EXPECT_EQ(w->match_player->flag & 0x81, 0) << "the lead player shown";
    for (int f = 0; f < 60; f++) klvFrame();
    shot("caravan_stage");
    check_comment_in_balloon("caravan_stage" + tail);
    for (int k = 0; k < 6 && !on_top(Task_AskStartMatch); k++) {
        pad(0, 0, "A");
        until([] { return on_top(Task_AskStartMatch); }, 40);
    }
    ASSERT_TRUE(on_top(Task_AskStartMatch));
    EXPECT_TRUE(until([] { return gpCaravan_Work->spr[CARAVAN_SPR_VS]->SlotFlags(8) != 0; }, 120)) << "yes offered";
    for (int f = 0; f < 30; f++) klvFrame();
    shot("caravan_card");
    draw_frames(false);
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 900)) << "declined: back on the map";
    EXPECT_FALSE(w->player->crv_cell[0] == 5 && w->player->crv_cell[1] == 8) << "one road back";
    EXPECT_FALSE(w->flag & (CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_CHARACTER));
    EXPECT_FALSE(caravan_is_cleared(1, 5 + 10 * 8));
    leave_to_title();
}

// The duel of map 1: east to the cleared match, north one road to the cleared item, west to the
// duel; the card offers the mini-game, the setting button opens the roster panel, cancel brings
// the card back and a refusal ends it. Pictures of the duel's card and of the roster panel.
void duel_map1(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    enter_map1({5 + 10 * 8, 5 + 10 * 5, 5 + 10 * 1});
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    auto walk = [](f32 sx, f32 sy) {
        pad(sx, sy);
        EXPECT_TRUE(until(walking, 60));
        pad(0, 0);
    };
    walk(1, 0);
    EXPECT_TRUE(until(standing, 900));
    walk(0, 1);
    EXPECT_TRUE(until(standing, 900));
    EXPECT_EQ(w->player->crv_cell[1], 5) << "a walk let go stops on the cleared item";
    walk(-1, 0);
    draw_frames(true);
    EXPECT_TRUE(until([] { return on_top(Task_CommentStartMatch); }, 900)) << "the walk stops on the duel";
    for (int k = 0; k < 6 && !on_top(Task_AskStartMatch); k++) {
        pad(0, 0, "A");
        until([] { return on_top(Task_AskStartMatch); }, 40);
    }
    ASSERT_TRUE(on_top(Task_AskStartMatch));
    EXPECT_TRUE(until([] { return gpCaravan_Work->spr[CARAVAN_SPR_VS]->SlotFlags(8) != 0; }, 120));
    for (int f = 0; f < 30; f++) klvFrame();
    frame_shot("caravan_card_duel" + tail);
    if (kDrawn) {
        // the card shows its mini-game's whole picture: from its corner, in the picture's shape
        int pages = 0;
        for (const fronttest::QueuedSprite& q : g_shot_sprites) {
            bool icon = false;
            for (s16 t : w->duel_icon[0]) icon |= t > 0 && q.tex == t;
            if (!icon) continue;
            pages++;
            int tw = 0, th = 0;
            klvTexSize(q.tex, &tw, &th);
            ASSERT_GT(tw * th, 0);
            EXPECT_LE(q.u0 * f32(tw), 2.0f) << "the picture from its left edge";
            EXPECT_NEAR((q.x1 - q.x0) / (q.y1 - q.y0), f32(tw) / f32(th), 0.1f) << "the whole picture, in its own shape";
        }
        EXPECT_EQ(pages, 1) << "the duel's picture on the card";
    }
    pad(0, 0, "C");
    EXPECT_TRUE(until([] { return on_top(Task_ChangeMatchPlayer); }, 300)) << "the roster panel up";
    EXPECT_TRUE(w->flag & CARAVAN_FLAG_PANEL);
    // the emblem part shows the page of the room team's emblem, which no face shares
    const int emblem = TEXGetTPageToFlab(GetTeamIDToEmblem(kNewEmblem));
    EXPECT_GE(emblem, 0);
    EXPECT_EQ(w->team_emblem, emblem);
    for (int k = 0; k < 16; k++) EXPECT_NE(s32(PlyDefSideList(0)[k].face_tex), emblem) << "face " << k;
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_roster" + tail);
    check_roster_picture("caravan_roster" + tail, true);
    pad(0, 0, "B");
    EXPECT_TRUE(until([] { return on_top(Task_AskStartMatch) && gpCaravan_Work->spr[CARAVAN_SPR_VS]->SlotFlags(8) != 0; }, 600))
        << "the card back with yes chosen";
    EXPECT_FALSE(w->flag & CARAVAN_FLAG_PANEL);
    draw_frames(false);
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 900)) << "declined";
    leave_to_title();
}

// ---- A match played on map 1 ----

// The map's program back (its fade-in may still run: the return's first steps run under it).
bool back_from_match() { return mapprg == mpprg_caravan && gpCaravan_Work != nullptr && cur_mapl == 1; }

// From the yes on the versus card to the map's return: the team settings before the match and at
// half time started (plus, then yes on their question), A every 40 frames through the versus
// screen, the match's restarts, its result pages and the bond results' pop-ups, which are then
// left with cancel, as a person who wants to get on would press; open play played (userplay::play).
bool play_to_the_return(int frames) {
    int at = -1, since = 0, tick = 0, kickoff = -1;
    bool playing = false;
    for (int f = 0; f < frames; f++) {
        if (back_from_match()) return true;
        if (cur_maph * 1000 + cur_mapl != at) {
            at = cur_maph * 1000 + cur_mapl;
            since = f;
        }
        const bool was = playing;
        // the player's rhythm counts from the kick-off, so that the match plays alike however long
        // the map and the menus took to get there
        if (kickoff < 0 && cur_maph == 3 && match_mgr.state == MM_STATE_INPLAY) kickoff = f;
        playing = userplay::play(kickoff < 0 ? f : f - kickoff, [](float x, float y, const char* b) { pad(x, y, b); });
        if (was && !playing) pad(0, 0);
        if (!playing) userplay::press_through(f, since, tick, [](float x, float y, const char* b) { pad(x, y, b); });
        klvFrame();
    }
    return back_from_match();
}

// The match's result as the match hands it over (the program change to the bond results, or to a
// shoot-out that decides a draw): the win/lose byte and the club's and the opponent's goals.
struct Score {
    int win_lose = -2, club = -1, opponent = -1;
    bool shootout = false;
};
Score g_score;
void keep_the_score(int maph, int mapl, u8) {
    // the match's random numbers start alike however many the map drew before it
    if (maph == 3) klvRndInit(7);
    if (cur_maph == 3 && maph == 491) g_score.shootout = true;
    if (!(cur_maph == 3 || cur_maph == 491) || maph != 2 || mapl != 24) return;
    g_score.win_lose = match_setting.win_lose;
    for (u8 i = 0; i < 22; i++)
        if (get_pw(i)->user == 0) {
            const u8 club = get_pw(i)->team & 1;
            g_score.club = *MM_getGoal(club, false);
            g_score.opponent = *MM_getGoal(u8(1 - club), false);
        }
}

std::string caravan_bytes() {
    const SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    return std::string(reinterpret_cast<const char*>(&sv), sizeof sv);
}

struct Trip {
    std::vector<std::string> shots;  // the pictures after the match
    std::string saved;      // the caravan block of the save file at the match's hand-over
    std::string returned;   // the caravan block in memory once the map is handed back
};

// The goal match of map 1 (against team 15) from the cell west of it, on a new user's club: the
// staging, yes on the card, the team setting, the versus screen, the match played to its end and
// won (the test plays the club's side, userplay::play), its results and the bond results; back
// through (492, 1): the win's poses and comment, the checks'
// pop-ups, the road east of the item that the goal opens appearing with its pop-up, and the map
// handed back with the cell cleared. Pictures of each step.
Trip round_trip_map1(const fs::path& save_file, bool wide, const std::string& tag) {
    Trip trip;
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    enter_map(1, {5 + 10 * 8, 5 + 10 * 5, 5 + 10 * 1}, 5, 1, true);
    Caravan_WORK* w = gpCaravan_Work;
    EXPECT_NE(w, nullptr);
    if (w == nullptr || w->player == nullptr) return trip;
    EXPECT_EQ(w->player->crv_cell[0], 5);
    EXPECT_EQ(w->player->crv_cell[1], 1);
    // every picture is compared with the other trip's: the second trip's map before its match is
    // lit as the first one's (the first trip's match left no stadium light on the scene)
    auto shot = [&](const std::string& name) {
        const std::string file = name + tag + (wide ? "_wide.png" : "_4x3.png");
        frame_shot(file);
        trip.shots.push_back(file);
    };
    // drawn from the map's start: what the staging freezes and blurs is drawn alike in both trips
    draw_frames(true);
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    // the road east of the item opens with the goal
    const _PDISP* road = w->marker[5][5].route[0];
    EXPECT_NE(road, nullptr);
    if (road == nullptr) return trip;
    EXPECT_TRUE(road->flag & 0x1) << "closed before the match";
    pad(1, 0);
    EXPECT_TRUE(until(walking, 60));
    pad(0, 0);
    draw_frames(true);
    EXPECT_TRUE(until([] { return on_top(Task_CommentStartMatch); }, 900)) << "the walk stops on the goal match";
    EXPECT_EQ(w->player->crv_cell[0], 8);
    EXPECT_EQ(w->player->crv_cell[1], 1);
    for (int f = 0; f < 60; f++) klvFrame();
    shot("caravan_trip_stage");
    for (int k = 0; k < 6 && !on_top(Task_AskStartMatch); k++) {
        pad(0, 0, "A");
        until([] { return on_top(Task_AskStartMatch); }, 40);
    }
    EXPECT_TRUE(on_top(Task_AskStartMatch));
    EXPECT_TRUE(until([] { return gpCaravan_Work->spr[CARAVAN_SPR_VS]->SlotFlags(8) != 0; }, 120)) << "yes offered";
    for (int f = 0; f < 30; f++) klvFrame();
    shot("caravan_trip_card");
    draw_frames(false);
    pad(0, 0, "A");
    EXPECT_TRUE(until([] { return mapprg != mpprg_caravan; }, 900)) << "yes: the match's team setting";
    EXPECT_EQ(cur_maph, 2);
    EXPECT_EQ(cur_mapl, 27);
    // the hand-over record and the save as the yes wrote them
    const CARAVAN_MATCH_DATA& cd = *MenuCaravan_GetCaravanData();
    EXPECT_EQ(cd.team, 15);
    EXPECT_EQ(cd.level, 2);
    EXPECT_EQ(cd.cpu_level, 2);
    EXPECT_EQ(match_setting.game_mode, 7);
    EXPECT_EQ(match_setting.team[1].team_id, 15);
    EXPECT_EQ(sv.result[0], 0) << "lost until the match says otherwise";
    EXPECT_EQ(u32(sv.map_flags[0]) & (CARAVAN_MAP_POS_VALID | CARAVAN_MAP_RESULT), CARAVAN_MAP_POS_VALID | CARAVAN_MAP_RESULT);
    EXPECT_EQ(sv.cell[0][0], 8);
    EXPECT_EQ(sv.cell[0][1], 1);
    EXPECT_FALSE(caravan_is_cleared(1, 8 + 10 * 1));
    const u8* growth = app_wk.awake_tbl;
    g_score = Score{};
    MCHGSet_Observer = keep_the_score;
    const bool back = play_to_the_return(60000);
    EXPECT_EQ(app_wk.awake_tbl, growth) << "the growth results leave the resident growth tables where they were";
    MCHGSet_Observer = nullptr;
    // the new club, played, beats the map's goal opponent (in play, or in the shoot-out after a draw)
    EXPECT_EQ(g_score.win_lose, 1) << "the club's goals " << g_score.club << ", the opponent's " << g_score.opponent;
    if (g_score.shootout) EXPECT_EQ(g_score.club, g_score.opponent) << "a draw goes to the shoot-out";
    else EXPECT_GT(g_score.club, g_score.opponent);
    if (!back) {
        ADD_FAILURE() << "no return to the map (at " << cur_maph << ", " << cur_mapl << ")";
        return trip;
    }
    // the bond results' autosave wrote the win, still to be shown on the map
    {
        std::ifstream in(save_file, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = kUserSlot0 + offsetof(SAVEDATA_USR, work_67788);
        EXPECT_GE(file.size(), at + sizeof(SV_CARAVAN));
        if (file.size() >= at + sizeof(SV_CARAVAN)) trip.saved = file.substr(at, sizeof(SV_CARAVAN));
        SV_CARAVAN disk;
        std::memcpy(&disk, trip.saved.data(), std::min(trip.saved.size(), sizeof disk));
        EXPECT_EQ(disk.result[0], 1);
        EXPECT_EQ(u32(disk.map_flags[0]) & CARAVAN_MAP_RESULT, CARAVAN_MAP_RESULT);
        EXPECT_EQ(disk.cell[0][0], 8);
        EXPECT_EQ(disk.cell[0][1], 1);
    }
    w = gpCaravan_Work;
    draw_frames(true);
    // the steps of the return as they come on top, named
    std::string steps;
    TASK_STEP top = nullptr;
    auto frame = [&] {
        klvFrame();
        const cTASK* t = w->task;
        const TASK_STEP now = t->IsEmpty() ? nullptr : t->entries[t->top].step;
        const std::string name = caravantest::return_step_name(now);
        if (now != top && name != "?") steps += (steps.empty() ? "" : " ") + name;
        top = now;
    };
    for (int f = 0; f < 600 && !on_top(Task_WinGame); f++) frame();
    EXPECT_TRUE(on_top(Task_WinGame)) << "the win's poses: " << steps;
    for (int f = 0; f < 20; f++) frame();
    shot("caravan_trip_win");
    // the comment and the checks' pop-ups read with A, the road appearing, the map handed back
    bool road_shot = false, comment_shot = false, clear_shot = false;
    for (int f = 0; f < 6000 && !standing(); f++) {
        if (!clear_shot && on_top(Task_Clear)) {
            for (int k = 0; k < 30; k++) frame();
            shot("caravan_trip_clear");
            clear_shot = true;
            continue;
        }
        if (!comment_shot && on_top(Task_WinComment) && w->comment != nullptr && w->comment->length > 0 && !w->comment->IsTyping()) {
            shot("caravan_trip_comment");
            comment_shot = true;
            continue;
        }
        if (!road_shot && on_top(Task_InitDispRoute) && !(road->flag & 0x1)) {
            // the road shown, its appearing effects on the way
            for (int k = 0; k < 10; k++) frame();
            shot("caravan_trip_road");
            road_shot = true;
            continue;
        }
        if (f % 20 == 19 && (w->flag & CARAVAN_FLAG_POPUP || on_top(Task_WinComment))) pad(0, 0, "A");
        frame();
    }
    EXPECT_TRUE(standing()) << "handed back: " << steps;
    EXPECT_TRUE(road_shot) << "the road appeared";
    EXPECT_TRUE(comment_shot) << "the win's comment";
    EXPECT_TRUE(clear_shot) << "the map's clear banner";
    // the map's goal: its clear banner before the checks, its team's players offered to the
    // scouting; one road shown, its pop-up, no other map's road, no appearing team on this map
    const size_t route = steps.find("SetInitDispRoute");
    EXPECT_EQ(steps.rfind("ReturnCaravan WinGame WinComment ClearPre Clear ChkScout InfoScout ChkScout ChkMatch", 0), 0u) << steps;
    EXPECT_NE(route, std::string::npos) << steps;
    if (route != std::string::npos)
        EXPECT_EQ(steps.substr(route), "SetInitDispRoute InitDispRoute SetInitDispRoute ChkDispRoute SetOtherMapRoute ChkAppearTeam");
    for (int f = 0; f < 40; f++) klvFrame();
    shot("caravan_trip_back");
    draw_frames(false);
    // what the return wrote: the cell cleared, the result taken, the opponent's flags
    EXPECT_TRUE(caravan_is_cleared(1, 8 + 10 * 1));
    EXPECT_EQ(u32(sv.map_flags[0]) & (CARAVAN_MAP_RESULT | CARAVAN_MAP_REMATCH), 0u);
    EXPECT_EQ(sv.result[0], 1);
    for (int flag : {15, 14, 49 + 15}) EXPECT_TRUE(Savedata_ChkFlag(flag)) << "flag " << flag;
    EXPECT_FALSE(road->flag & 0x1) << "the road east of the item shows";
    EXPECT_FALSE(w->flag & (CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_CHARACTER | CARAVAN_FLAG_ROUTE_CHANGED | CARAVAN_FLAG_POPUP));
    EXPECT_EQ(w->player->crv_cell[0], 8);
    EXPECT_EQ(w->player->crv_cell[1], 1);
    trip.returned = caravan_bytes();
    return trip;
}

// A new user made in slot 0 of a new save file by the boot and menu scripts, resting on the main
// menu. The save file's path.
fs::path boot_to_main_menu(bool wide) {
    const std::string save = benchboot::freshSave(wide ? "caravan_trip_wide" : "caravan_trip_4x3");
    std::vector<std::string> args = {"caravan", "--headless", "--save", save, "--disc", std::string(GAME_BINARY_DIR) + "/disc",
                                     "--input", benchboot::mainMenuScriptFile(save), "--frames", "1000000"};
    if (wide) args.push_back("--wide");
    if (!kDrawn) args.push_back("--no-render");
    EXPECT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;
    draw_frames(false);
    EXPECT_TRUE(until([] { return cur_maph == 2 && cur_mapl == 7 && !MCHGIsExec() && hostFrame() > 2500; }, 6000))
        << "the main menu (at " << cur_maph << ", " << cur_mapl << ")";
    return fs::path(save) / "title/00010000/47414d45/data/savedata.bin";
}

// The round trip, then the same trip again from the title on the same user record: the same
// pictures and the same save bytes.
void round_trip_twice(bool wide) {
    const fs::path save_file = boot_to_main_menu(wide);
    if (::testing::Test::HasFailure()) return;
    ASSERT_TRUE(fs::exists(save_file)) << save_file;
    // a club whose players have trained to their limits: it beats the map's goal opponent
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
        const u32 id = m.player;
        if (id == 0 || id >= SAVEDATA_PLAYERS) continue;
        u8* p = g_Savedata_Usr.player[id].param;
        p[0] = p[1];
        for (int k = 2; k < 14; k += 2) p[k] = p[k + 1];
    }
    const std::vector<u8> user(reinterpret_cast<const u8*>(&g_Savedata_Usr), reinterpret_cast<const u8*>(&g_Savedata_Usr + 1));
    auto to_main_menu = [] {
        MCHGSet(2, 7, 15);
        EXPECT_TRUE(until([] { return cur_maph == 2 && cur_mapl == 7 && !MCHGIsExec(); }, 3000));
        for (int f = 0; f < 600 && !klvIsFinishedThread(&app_wk.mchg_thread); f++) klvFrame();
        for (int f = 0; f < 60; f++) klvFrame();
    };
    const Trip a = round_trip_map1(save_file, wide, "");
    // the sanitizer build, ten times slower and drawing nothing, plays the trip once
    if (!kDrawn) {
        leave_to_title();
        return;
    }
    to_main_menu();
    if (::testing::Test::HasFailure()) return;
    std::memcpy(static_cast<void*>(&g_Savedata_Usr), user.data(), user.size());
    const Trip b = round_trip_map1(save_file, wide, "_again");
    leave_to_title();
    EXPECT_TRUE(a.saved == b.saved) << "the save file's caravan block";
    EXPECT_TRUE(a.returned == b.returned) << "the caravan block after the return";
    const fs::path dir = fs::path(GAME_BINARY_DIR) / "shots";
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (size_t i = 0; i < a.shots.size(); i++) {
        EXPECT_TRUE(file_bytes(dir / a.shots[i]) == file_bytes(dir / b.shots[i])) << a.shots[i] << " differs the second time";
        if (!::testing::Test::HasFailure()) fs::remove(dir / b.shots[i]);
    }
}

// ---- An appearing team ----

// Map 2 with the assist cell and the team-18 match cleared, the user standing on that match: the
// appearing check finds team 24's goal (its one condition met), glides there, shows its marker and
// roads, plays the team's card and reveals the character at the card's signal, before the card
// ends; then the camera glides back and the map is handed back. Pictures of the card over the
// revealed team and of the map after it.
void appear_map2(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    constexpr int kGoal = 9 + 10 * 9;
    enter_map(2, {5 + 10 * 9, 9}, 9, 0);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    ASSERT_EQ(w->player->crv_cell[0], 9);
    ASSERT_EQ(w->player->crv_cell[1], 0);
    ASSERT_FALSE(caravan_is_revealed(2, kGoal));
    EXPECT_EQ(w->marker[9][9].mdl->flag & 0x201, 0x201) << "hidden until it appears";
    CSprAnim* card = w->spr[CARAVAN_SPR_APPEAR + 2];  // team 24's
    ASSERT_NE(card, nullptr);
    w->task->Push(Task_ChkAppearTeam, nullptr);
    int start = -1, reveal = -1, last = -1;
    bool shown = false;
    for (int f = 0; f < 1500 && !(f > 10 && standing()); f++) {
        klvFrame();
        const bool playing = card->SlotFlags(0) != 0;
        if (playing && start < 0) start = f;
        if (playing) last = f;
        if (reveal < 0 && caravan_is_revealed(2, kGoal)) {
            reveal = f;
            EXPECT_TRUE(playing) << "revealed while the card plays";
            EXPECT_NE(w->marker[9][9].chara, nullptr) << "the team's character on its cell";
        }
        if (reveal >= 0 && !shown && f == reveal + 4) {
            draw_frames(true);
            frame_shot("caravan_appear_card" + tail);
            draw_frames(false);
            shown = true;
        }
    }
    EXPECT_TRUE(standing()) << "the map handed back";
    ASSERT_GE(start, 0) << "the card played";
    ASSERT_GE(reveal, 0) << "the team revealed";
    // the card's signal comes halfway through its animation: the character shows with the card
    // still on screen, well before its end
    EXPECT_GE(reveal - start, 10);
    EXPECT_GE(last - reveal, 10);
    EXPECT_FALSE(w->flag & CARAVAN_FLAG_CHARACTER);
    for (int f = 0; f < 30; f++) klvFrame();
    draw_frames(true);
    frame_shot("caravan_appear_after" + tail);
    draw_frames(false);
    leave_to_title();
}

// ---- The in-map menu ----

// The cursor put at (x, y) (the pointer moves it by the stick; a script holds no place for it)
// and, when given, buttons pressed for two frames.
void point(int x, int y, const char* press = nullptr) {
    MenuCsrPointer_SetCsr(0, x, y);
    pad(0, 0, press);
}
bool menu_idle() {
    return on_top(Task_ControlMenu) && (gpCaravan_Work->flag & CARAVAN_FLAG_POINTER) && !(gpCaravan_Work->ui_request & 0xFE00);
}

// The menu's four icons in picture NAME are pictures, not a lone letter on a disc: inside each
// icon's disc stand at least four colours (each of a tenth of its pixels or more would be too
// strict for small drawings: a twentieth).
void check_menu_icons(const std::string& name) {
    if (!kDrawn) return;
    texfmt::Image img;
    std::string err;
    ASSERT_TRUE(texfmt::readPng((fs::path(GAME_BINARY_DIR) / "shots" / name).string(), &img, &err)) << err;
    const f32 sx = f32(img.w) / (klvwk.wide ? 852.0f : 640.0f), sy = f32(img.h) / 480.0f;
    for (int k = 0; k < 4; k++) {
        const s32* r = gpCaravan_Work->cb.pMenuTop->nRect[k];
        const f32 cx = (r[0] + r[2]) / 2.0f * sx, cy = (r[1] + r[3]) / 2.0f * sy, rad = (r[2] - r[0]) * 0.32f * sx;
        std::vector<int> bins(512, 0);
        int n = 0;
        for (int y = int(cy - rad); y <= int(cy + rad); y++)
            for (int x = int(cx - rad); x <= int(cx + rad); x++) {
                if (x < 0 || y < 0 || x >= img.w || y >= img.h || std::hypot(x - cx, y - cy) > rad) continue;
                const u32 c = img.at(x, y);
                bins[(c >> 21 & 7) << 6 | (c >> 13 & 7) << 3 | (c >> 5 & 7)]++;
                n++;
            }
        const int colours = int(std::count_if(bins.begin(), bins.end(), [n](int b) { return b * 20 >= n; }));
        EXPECT_GE(colours, 4) << name << ": icon " << k << " shows " << colours << " colours over " << n << " pixels";
    }
}

// The menu opened by the setting button on map 1: an icon hovered, a marker's balloon asked for,
// the club room's question declined, the save question declined and the menu closed again.
void menu_map1(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    enter_map1({});
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_UI_ACTION) != 0; }, 300));
    point(320, 240, "C");
    EXPECT_TRUE(until(menu_idle, 300)) << "the menu opens";
    EXPECT_TRUE(w->flag & CARAVAN_FLAG_POINTER);
    for (int f = 0; f < 10; f++) klvFrame();
    draw_frames(true);
    frame_shot("caravan_menu" + tail);
    check_menu_icons("caravan_menu" + tail);
    // over the items icon: it grows
    const s32* r = w->cb.pMenuTop->nRect[1];
    EXPECT_GT(r[2], r[0]) << "the icons' boxes are taken as they are drawn";
    point((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    for (int f = 0; f < 20; f++) klvFrame();
    EXPECT_EQ(w->cb.pMenuTop->nHover, 0x2);
    frame_shot("caravan_menu_icon" + tail);
    // over the first match's marker, decide: its balloon (on 4:3 the marker stands past the
    // screen's right edge from the start cell, where no marker is ever rolled over)
    const Caravan_WORK::_MARKER& m = w->marker[8][5];
    int cx = 0, cy = 0;
    for (const auto& c : m.corner) cx += c[0], cy += c[1];
    cx /= 4, cy /= 4;
    const bool in_sight = cx >= 0 && cx <= klvwk.w2d;
    EXPECT_EQ(in_sight, wide);
    point(cx, cy);
    for (int f = 0; f < 5; f++) klvFrame();
    point(cx, cy, "A");
    EXPECT_EQ(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_ROLLOVER) != 0; }, 30), in_sight) << "the balloon";
    for (int f = 0; f < 30; f++) klvFrame();
    if (in_sight) {
        // the marker under the pointer has risen on its node "root" and stays up
        const f32 zero[3] = {0, 0, 0};
        f32 top[3];
        klvNodeCalPos(m.mdl, "root", zero, top, 0.0f);
        EXPECT_EQ(m.mdl->anm->no, 1) << "risen";
        EXPECT_GT(top[2] - m.mdl->pos[2], 0.55f);
        EXPECT_LT(top[2] - m.mdl->pos[2], 0.8f);
    }
    frame_shot("caravan_menu_balloon" + tail);
    // the club room icon: its question, declined
    r = w->cb.pMenuTop->nRect[3];
    point((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    for (int f = 0; f < 5; f++) klvFrame();
    point((r[0] + r[2]) / 2, (r[1] + r[3]) / 2, "A");
    EXPECT_TRUE(until([] { return on_top(Task_AskReturnBST); }, 30));
    for (int f = 0; f < 30; f++) klvFrame();
    frame_shot("caravan_return_question" + tail);
    pad(0, 0, "B");
    EXPECT_TRUE(until(menu_idle, 120));
    // the save question, declined
    point(320, 400, "PLUS");
    EXPECT_TRUE(until([] { return on_top(Task_AskSaveCaravan); }, 30));
    for (int f = 0; f < 30; f++) klvFrame();
    frame_shot("caravan_save_question" + tail);
    pad(0, 0, "B");
    EXPECT_TRUE(until(menu_idle, 120));
    // closed: the map's control again
    point(320, 400, "B");
    EXPECT_TRUE(until(standing, 300));
    EXPECT_FALSE(w->flag & CARAVAN_FLAG_POINTER);
    draw_frames(false);
    leave_to_title();
}

// ---- The menu's screens ----

void press_icon(int k) {
    const s32* r = gpCaravan_Work->cb.pMenuTop->nRect[k];
    point((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    for (int f = 0; f < 5; f++) klvFrame();
    point((r[0] + r[2]) / 2, (r[1] + r[3]) / 2, "A");
}
bool screen_idle(TASK_STEP step) { return on_top(step) && !(gpCaravan_Work->ui_request & 0xFE00); }

// The menu's three screens on map 1, seven items owned (18-24) and the first member below his
// maximum: an item raises his first parameter and is used up; the information swaps slots 0 and 2,
// so that the third member leads and the map character is built again on its cell; the special-move
// window and the bond chart open and close; the map select turns right and takes the caravan to map 2, the cell it left kept.
// Pictures of each screen.
void menu_screens_map1(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    for (int item = 18; item <= 27; item++) Savedata_SetItemNum(item, item <= 24 ? 1 : 0);
    enter_map1({});
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    const PLAYER_DEF* list = PlyDefSideList(0);
    const int first = s32(list[0].ply_id), third = s32(list[2].ply_id);
    u8* rec = reinterpret_cast<u8*>(Savedata_getPlayerData(first));
    ASSERT_NE(rec, nullptr);
    rec[11] = 60, rec[10] = 40;  // the first parameter's maximum and current value
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_UI_ACTION) != 0; }, 300));
    point(320, 240, "C");
    ASSERT_TRUE(until(menu_idle, 300)) << "the menu opens";
    draw_frames(true);
    // the items: six of seven shown, the first used on the first member
    press_icon(1);
    ASSERT_TRUE(until([] { return screen_idle(Task_DispItem) && !caravan_panel_playing(0); }, 300)) << "the item screen";
    EXPECT_EQ(w->cb.pTeam->nListNum, 7);
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_items" + tail);
    check_roster_picture("caravan_items" + tail, false);
    check_item_icons("caravan_items" + tail);
    check_info_bar("caravan_items" + tail);
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return on_top(Task_DispItemSelectPlayer); }, 300)) << "the player's choice";
    for (int f = 0; f < 20; f++) klvFrame();
    EXPECT_TRUE(w->use_ok) << "below his maximum";
    frame_shot("caravan_item_player" + tail);
    check_roster_picture("caravan_item_player" + tail, true);
    {
        // the status window's face frame holds the member's face: its page is one the caravan loaded
        const stStatusData* d = w->status_win != nullptr ? w->status_win->page() : nullptr;
        ASSERT_NE(d, nullptr);
        EXPECT_GT(d->facePage, 0);
        EXPECT_TRUE(TEX_isUse(d->facePage)) << d->facePage;
    }
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return on_top(Task_DispItemConfirmUse); }, 60));
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_item_question" + tail);
    {
        // every line of the question stays inside its window
        const cPopup* q = static_cast<const cPopup*>(w->popup);
        ASSERT_NE(q, nullptr);
        for (int i = 0; i < q->nItems; i++)
            EXPECT_LE(q->pItems[i].nTextW, q->nWinW) << "line " << i << " of a window " << q->nWinW << " wide";
    }
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return on_top(Task_DispItem); }, 600)) << "back on the strip";
    const int rise = caravan_param(0x227C);
    EXPECT_EQ(rec[10], std::min(40 + rise, 60)) << "raised, never past the maximum";
    EXPECT_EQ(Savedata_GetItemNum(18), 0);
    EXPECT_EQ(w->cb.pTeam->nListNum, 6) << "the used item leaves the strip";
    pad(0, 0, "B");
    ASSERT_TRUE(until(menu_idle, 300)) << "the menu again";
    // the information: slots 0 and 2 swapped, the third member leads
    press_icon(2);
    ASSERT_TRUE(until([] { return screen_idle(Task_DispInfo) && !caravan_panel_playing(0); }, 300)) << "the information";
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_info" + tail);
    check_roster_picture("caravan_info" + tail, true);
    const int cell[2] = {w->player->crv_cell[0], w->player->crv_cell[1]};
    pad(0, 0, "C");
    ASSERT_TRUE(until([] { return on_top(Task_SelectChangePlayer); }, 60));
    for (int k = 0; k < 2; k++) {
        pad(1, 0);
        klvFrame();
        pad(0, 0);
        for (int f = 0; f < 4; f++) klvFrame();
    }
    EXPECT_EQ(w->cb.pTeam->nCursor, 2);
    frame_shot("caravan_info_swap" + tail);
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return on_top(Task_DispInfo) && gpCaravan_Work->player != nullptr; }, 900)) << "the lead changed";
    EXPECT_EQ(s32(list[0].ply_id), third);
    EXPECT_EQ(w->player->ply_id, third) << "the map character shows the new lead";
    EXPECT_EQ(w->player->crv_cell[0], cell[0]);
    EXPECT_EQ(w->player->crv_cell[1], cell[1]);
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_info_swapped" + tail);
    // the special moves of the player under the cursor, closed again
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return on_top(Task_DispWaza); }, 60)) << "the special-move window";
    for (int f = 0; f < 40; f++) klvFrame();
    EXPECT_TRUE(w->flag & CARAVAN_FLAG_WAZA_WINDOW);
    frame_shot("caravan_waza" + tail);
    for (int k = 0; k < 10 && !on_top(Task_DispInfo); k++) {
        pad(0, 0, "B");
        until([] { return on_top(Task_DispInfo); }, 60);
    }
    ASSERT_TRUE(on_top(Task_DispInfo)) << "the window closed";
    EXPECT_FALSE(w->flag & (CARAVAN_FLAG_WAZA | CARAVAN_FLAG_WAZA_WINDOW));
    EXPECT_EQ(w->cb.pTeam->bCursorSprite, 0);
    // the bond chart of the player under the cursor, closed again
    pad(0, 0, "Z");
    ASSERT_TRUE(until([] { return on_top(Task_DispKizuna); }, 60)) << "the bond chart";
    for (int f = 0; f < 40; f++) klvFrame();
    frame_shot("caravan_bond" + tail);
    check_bond_chart("caravan_bond" + tail);
    for (int k = 0; k < 10 && !on_top(Task_DispInfo); k++) {
        pad(0, 0, "B");
        until([] { return on_top(Task_DispInfo); }, 60);
    }
    ASSERT_TRUE(on_top(Task_DispInfo)) << "the chart closed";
    pad(0, 0, "B");
    ASSERT_TRUE(until(menu_idle, 300)) << "the menu again";
    // the map select: map 2, right of map 1
    press_icon(0);
    ASSERT_TRUE(until([] { return on_top(Task_SelectMap); }, 300)) << "the carousel";
    for (int f = 0; f < 20; f++) klvFrame();
    frame_shot("caravan_mapsel" + tail);
    pad(1, 0);
    ASSERT_TRUE(until([] { return on_top(Task_SelectMapR); }, 30));
    pad(0, 0);
    ASSERT_TRUE(until([] { return on_top(Task_SelectMap); }, 120));
    EXPECT_EQ(w->cb.pMapSelect->nMap, 2);
    for (int f = 0; f < 10; f++) klvFrame();
    frame_shot("caravan_mapsel_turned" + tail);
    draw_frames(false);
    // a game without saving: a save in this process ends in the save task's error popup, which
    // would hold the map select's save step
    app_wk.flag |= APPF_NOSAVE;
    pad(0, 0, "A");
    ASSERT_TRUE(until([] { return in_caravan() && gpCaravan_Work->map == 2; }, 3000)) << "the caravan on map 2";
    app_wk.flag &= ~u32(APPF_NOSAVE);
    const SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    EXPECT_EQ(sv.cur_map, 2);
    EXPECT_EQ(sv.cell[0][0], cell[0]);
    EXPECT_EQ(sv.cell[0][1], cell[1]);
    EXPECT_TRUE(u32(sv.map_flags[0]) & CARAVAN_MAP_POS_VALID);
    leave_to_title();
}

// ---- Events met on the maps ----

// The map's start shots cancelled and the user in control.
void start_on_map() {
    EXPECT_TRUE(until([] { return (gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT) && gpCaravan_Work->step == 1; }, 600));
    pad(0, 0, "B");
    EXPECT_TRUE(until(standing, 1500));
}

std::string step_label(TASK_STEP s);

struct EventRun {
    std::vector<TASK_STEP> seen;  // the steps on top, each once in the order they first came
    bool back = false;            // the map's control came back
    bool shot = false;            // the picture was taken
    std::vector<f32> box_x;       // the shown shuffle boxes' x when the choice of a box began
    bool box_between = false;     // a shown shuffle box stood between two places on its way
    bool cell_chara_shown = false;  // a cell character was shown when the picture was taken
    int roulette_icons = -1;        // the roulette's icons when it stopped
    f32 roulette_off = -1.0f;       // their worst distance to a cell of the ring then, degrees
};

// The roulette stopped: its icons and how far (degrees round the ring's middle) the worst of them
// stands from the nearest of the twelve cells painted on the ring, cell 0 at the top.
void roulette_on_cells(EventRun& run) {
    const Caravan_WORK* w = gpCaravan_Work;
    const SSA::ITEM::CSetCallback* c = w->cb.pItem;
    if (c == nullptr) return;
    run.roulette_icons = 0;
    run.roulette_off = 0.0f;
    for (int k = 0; k < 12 && w->ig.cell[k] >= 0; k++) {
        const f32 x = f32(w->ig.spr[k].pos[0][0]) + 19.0f - f32(c->nCenter[0]), y = f32(w->ig.spr[k].pos[0][1]) + 19.0f - f32(c->nCenter[1]);
        f32 off = std::fmod(std::atan2(x, -y) * 57.29578f + 360.0f, 30.0f);
        run.roulette_off = std::max(run.roulette_off, std::min(off, 30.0f - off));
        run.roulette_icons++;
    }
}

// The x of every shown shuffle box.
std::vector<f32> shown_box_x() {
    std::vector<f32> xs;
    for (const auto& kinds : gpCaravan_Work->shuffle_box)
        for (const _PDISP* d : kinds)
            if (d != nullptr && !(d->flag & 0x1)) xs.push_back(d->pos[0]);
    std::sort(xs.begin(), xs.end());
    return xs;
}

// A walk along the stick into an event and through it as a person would play it: A every 20
// frames until the map's control is back. Drawn while the map freezes, then undrawn; when
// `shot_step` has been on top for `hold` frames its picture is taken (drawn from 10 frames before),
// A held back until then.
EventRun through_event(f32 sx, f32 sy, TASK_STEP shot_step, const std::string& shot, int hold = 40, int frames = 6000) {
    EventRun run;
    // what a cleared cell opened shows first
    for (int f = 0, still = 0; f < 900 && still < 30; f++) {
        still = standing() ? still + 1 : 0;
        klvFrame();
    }
    draw_frames(true);
    // the stick held over the long roads' waypoints until the event takes over
    pad(sx, sy);
    EXPECT_TRUE(until(walking, 60)) << shot;
    EXPECT_TRUE(until(
        [] {
            const cTASK* t = gpCaravan_Work->task;
            const TASK_STEP s = t->IsEmpty() ? nullptr : t->entries[t->top].step;
            return s != Task_TurnMovePlayer && s != Task_StopPlayer && s != Task_ControlPlayer;
        },
        900))
        << shot << ": the event";
    pad(0, 0);
    bool drawn = true;
    int held = 0, since_press = 0;
    for (int f = 0; f < frames && !standing(); f++) {
        const cTASK* t = gpCaravan_Work->task;
        const TASK_STEP top = t->IsEmpty() ? nullptr : t->entries[t->top].step;
        if (top != nullptr && std::find(run.seen.begin(), run.seen.end(), top) == run.seen.end()) run.seen.push_back(top);
        if (drawn && (gpCaravan_Work->flag & CARAVAN_FLAG_CAPTURE)) {
            draw_frames(false);
            drawn = false;
        }
        held = top == shot_step && !run.shot ? held + 1 : 0;
        if (held == hold - 10) draw_frames(true);
        if (held == hold) {
            frame_shot(shot);
            draw_frames(false);
            run.shot = true;
            for (const auto& row : gpCaravan_Work->marker)
                for (const Caravan_WORK::_MARKER& m : row)
                    if (m.chara != nullptr && !(m.chara->flag & 0x1)) run.cell_chara_shown = true;
            continue;
        }
        if (top == Task_RandomShuffle02 && run.box_x.empty()) run.box_x = shown_box_x();
        if (top == Task_RandomRoulette02 && run.roulette_icons < 0) roulette_on_cells(run);
        for (f32 x : shown_box_x())
            if (std::fabs(x) > 0.01f && std::fabs(std::fabs(x) - 2.4f) > 0.01f) run.box_between = true;
        const bool waiting = top == shot_step && !run.shot;
        if (!waiting && ++since_press >= 20) {
            pad(0, 0, "A");
            since_press = 0;
        }
        klvFrame();
    }
    draw_frames(false);
    run.back = standing();
    std::string seen;
    for (TASK_STEP s : run.seen) seen += step_label(s) + " ";
    const cTASK* t = gpCaravan_Work->task;
    const std::string where = "; seen " + seen + "; on top " + (t->IsEmpty() ? "none" : step_label(t->entries[t->top].step)) +
                              "; at " + std::to_string(gpCaravan_Work->player->crv_cell[0]) + "," +
                              std::to_string(gpCaravan_Work->player->crv_cell[1]) + " target " +
                              std::to_string(gpCaravan_Work->player->crv_trg_cell[0]) + "," +
                              std::to_string(gpCaravan_Work->player->crv_trg_cell[1]) + " pos " +
                              std::to_string(gpCaravan_Work->player->pos[0]) + "," + std::to_string(gpCaravan_Work->player->pos[1]);
    std::string col;
    for (int y = 0; y < 10; y++)
        if (const CARAVAN_CELL* c = caravan_cell(5, y)) col += " " + std::to_string(s32(c->value)) + "/" + std::to_string(u32(c->road));
    EXPECT_TRUE(run.back) << shot << ": the map's control back" << where << col;
    EXPECT_TRUE(run.shot) << shot << ": the picture" << where << col;
    return run;
}
std::string step_label(TASK_STEP s) {
#define STEP_LABEL(n) \
    if (s == n) return #n;
    CARAVAN_ASSIST_TASK_LIST(STEP_LABEL)
    CARAVAN_CONDITION_TASK_LIST(STEP_LABEL)
    CARAVAN_ITEM_TASK_LIST(STEP_LABEL)
    CARAVAN_GATE_TASK_LIST(STEP_LABEL)
    CARAVAN_RETURN_TASK_LIST(STEP_LABEL)
    CARAVAN_ROUTE_TASK_LIST(STEP_LABEL)
#undef STEP_LABEL
    if (s == Task_EffectStartMatch) return "Task_EffectStartMatch";
    if (s == Task_LoadNameTexture) return "Task_LoadNameTexture";
    if (s == Task_TurnMovePlayer) return "Task_TurnMovePlayer";
    if (s == Task_StopPlayer) return "Task_StopPlayer";
    if (s == Task_ControlPlayer) return "Task_ControlPlayer";
    return "?";
}
bool saw(const EventRun& r, TASK_STEP s) { return std::find(r.seen.begin(), r.seen.end(), s) != r.seen.end(); }
bool at(int x, int y) { return gpCaravan_Work->player->crv_cell[0] == x && gpCaravan_Work->player->crv_cell[1] == y; }

// The room team filled up to sixteen with the sample's next players (the assist of map 2 left out),
// as a player's team stands when the condition panel shows the whole grid.
void fill_team() {
    SV_TEAM_INFO& team = g_Savedata_Usr.team;
    int n = 0;
    while (n < 16 && s32(team.member[n].player.get()) > 0) n++;
    s32 id = 1;
    for (int k = 0; k < n; k++) id = std::max(id, s32(team.member[k].player.get()) + 1);
    for (; id <= PLYDEF_ID_MAX && n < 16; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d == nullptr || s32(d->ply_id) != id || ChkPlyIDToSupporter(id) || id == 150) continue;
        team.member[n] = SV_TEAM_MEMBER{};
        team.member[n].player = u32(id);
        team.member[n].number = 7 + n;
        team.member[n].position = 5;
        n++;
    }
}

// Map 2 from the team-18 match (cleared, the road south of it opened by another map) with the
// price of six shuffles and a full team: south to the condition shuffle, spun and spun again until
// the points run out, left at a balance of 0; west to the condition up; south to the assist comment of player 150, who slides in, speaks
// twice (a voice with the first words only) and becomes scoutable.
void events_map2(const std::string& tail) {
    enter_map(2, {9}, 9, 0, false, [] {
        g_Savedata_Usr.work_67788.opened_route = 1u << 1;
        Savedata_SetVelkorPoint(6 * caravan_param(0x1EE0));
        fill_team();
    });
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    start_on_map();
    ASSERT_TRUE(at(9, 0));
    // the shuffle: each spin stops column by column; a row or diagonal alike pays a bonus
    int spins = 0;
    EventRun r = through_event(0, -1, Task_WaitStartConditionShuffle, "caravan_ev_condition" + tail);
    for (TASK_STEP s : r.seen) spins += s == Task_ChangeConditionShuffle ? 1 : 0;
    EXPECT_TRUE(at(9, 4));
    EXPECT_TRUE(saw(r, Task_ChangeConditionShuffle));
    EXPECT_TRUE(saw(r, Task_BonusConditionShuffle01)) << "a bonus line in one of the spins";
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0) << "six spins paid";
    EXPECT_TRUE(caravan_is_cleared(2, 9 + 10 * 4));
    EXPECT_FALSE(w->flag & (CARAVAN_FLAG_CONDITION | CARAVAN_FLAG_CAPTURE));
    // the condition up: everyone one step up, good stays good
    const PLAYER_DEF* list = PlyDefSideList(0);
    int before[16];
    for (int p = 0; p < 16; p++) before[p] = caravan_condition_level(list[p].ply_id);
    r = through_event(-1, 0, Task_ChangeConditionUp, "caravan_ev_condition_up" + tail, 60);
    EXPECT_TRUE(at(5, 4));
    for (int p = 0; p < 16; p++)
        if (s32(list[p].ply_id) > 0) EXPECT_EQ(caravan_condition_level(list[p].ply_id), std::min(before[p] + 1, 2)) << p;
    EXPECT_TRUE(saw(r, Task_EndConditionShuffle)) << "the panel with the team's faces came and left";
    // the map's help is back once the map is handed back
    for (int f = 0; f < 60; f++) klvFrame();
    EXPECT_TRUE(HelpBar_IsDisp()) << "the map's help bar after the condition up";
    EXPECT_EQ(HelpBar_GetTextID(), caravan_pad_help(caravan_map_help(false)));
    // the assist comment
    nw4r::snd::SndHostClearLog();
    r = through_event(0, -1, Task_CommentStartAssist, "caravan_ev_assist" + tail);
    check_comment_in_balloon("caravan_ev_assist" + tail);
    check_speaker_inside("caravan_ev_assist" + tail, maroon);
    EXPECT_TRUE(at(5, 9));
    EXPECT_TRUE(saw(r, Task_CharaStartAssist) && saw(r, Task_CommentEndAssist) && saw(r, Task_WaitEndAssist));
    EXPECT_TRUE(caravan_is_cleared(2, 5 + 10 * 9));
    EXPECT_FALSE(w->flag & (CARAVAN_FLAG_CHARACTER | CARAVAN_FLAG_CAPTURE));
    EXPECT_EQ(w->player->flag & 0x81, 0u) << "the map character shown again";
    EXPECT_EQ(w->marker[9][5].chara != nullptr ? w->marker[9][5].chara->crv_cell[0] : -1, 5) << "the character back on its cell";
    int voices = 0, first = 0;
    const u32 v12 = u32(wiiSndGetNameToID("VCE_012"));
    for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog())
        if (e.op == nw4r::snd::SNDLOG_START) {
            for (int v = 0; v < 64; v++) {
                char label[16];
                std::snprintf(label, sizeof label, "VCE_%03d", v);
                if (e.soundId == u32(wiiSndGetNameToID(label))) voices++;
            }
            first += e.soundId == v12 ? 1 : 0;
        }
    EXPECT_EQ(first, 1) << "the first words' voice";
    EXPECT_EQ(voices, 1) << "the last words have none";
    EXPECT_TRUE(ChkPlyIDToSupporter(150) ? Savedata_ChkFlag(Savedata_GetSupporterFlag(150)) : Savedata_ChkPlayerFlag(150, 0))
        << "the assisting character scoutable";
}

// Map 1 from the first match (cleared): north to the item box, north to the roulette.
void events_map1(const std::string& tail) {
    enter_map(1, {5 + 10 * 8}, 5, 8);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    start_on_map();
    const int items = Savedata_GetItemNum(5);
    EventRun r = through_event(0, 1, Task_AskGetItem, "caravan_ev_box" + tail);
    EXPECT_TRUE(at(5, 5));
    EXPECT_EQ(Savedata_GetItemNum(5), std::min(items + 1, 99)) << "the box's item";
    EXPECT_TRUE(caravan_is_cleared(1, 5 + 10 * 5));
    r = through_event(0, 1, Task_RandomRoulette02, "caravan_ev_roulette" + tail, 12);
    EXPECT_TRUE(at(5, 1));
    EXPECT_TRUE(saw(r, Task_RandomRouletteEnd));
    // stopped, the ring's twelve cells each hold a prize's icon
    EXPECT_EQ(r.roulette_icons, 12) << "a prize on every cell of the ring";
    EXPECT_LT(r.roulette_off, 2.0f) << "the icons stand on the ring's cells";
    EXPECT_TRUE(caravan_is_cleared(1, 5 + 10 * 1));
    EXPECT_FALSE(w->flag & CARAVAN_FLAG_ITEM_GAME);
}

// Map 1 from the duel south of the gate (cleared): north to the gate, which needs one road opened
// from another map: shut, the walk turned back; then with one, open.
void gate_map1(const std::string& tail) {
    enter_map(1, {1 + 10 * 5}, 1, 5);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    start_on_map();
    // the gate shut: 1.5 short of it and back
    EventRun r = through_event(0, 1, Task_AskStopRoute, "caravan_ev_gate_shut" + tail, 30);
    check_close_up("caravan_ev_gate_shut" + tail, violet);
    EXPECT_FALSE(at(1, 1)) << "walked back";
    EXPECT_FALSE(caravan_is_cleared(1, 1 + 10 * 1));
    // one road opened from another map: the gate opens
    g_Savedata_Usr.work_67788.other_route = 1u << 5;
    r = through_event(0, 1, Task_AskOpenRoute, "caravan_ev_gate_open" + tail, 30);
    EXPECT_TRUE(saw(r, Task_DispOpenRoute));
    EXPECT_TRUE(at(1, 1)) << "the walk ends on the gate";
    EXPECT_TRUE(caravan_is_cleared(1, 1 + 10 * 1));
}

// Map 3 from its first match (cleared): east to the key, on to the shuffle game, north to the slot.
void events_map3(const std::string& tail) {
    enter_map(3, {0 + 10 * 9}, 0, 9);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    start_on_map();
    const u32 flags = u32(g_Savedata_Usr.work_67788.flags);
    EventRun r = through_event(1, 0, Task_AskGetItem, "caravan_ev_key" + tail, 20);
    check_close_up("caravan_ev_key" + tail, gold);
    EXPECT_TRUE(at(2, 9));
    EXPECT_TRUE(caravan_is_cleared(3, 2 + 10 * 9));
    EXPECT_EQ(u32(g_Savedata_Usr.work_67788.flags) & 0x420u, flags & 0x420u) << "a key is no item";
    r = through_event(1, 0, Task_RandomShuffle01, "caravan_ev_shuffle" + tail);
    EXPECT_TRUE(at(5, 9));
    EXPECT_TRUE(saw(r, Task_RandomShuffleEnd));
    EXPECT_TRUE(r.box_between) << "the boxes travel between the places";
    EXPECT_FALSE(r.cell_chara_shown) << "the cell characters leave the close-up (one stands where the boxes do)";
    ASSERT_EQ(r.box_x.size(), 3u);
    EXPECT_NEAR(r.box_x[0], -2.4f, 1e-4f) << "after the moves one box stands on each place";
    EXPECT_NEAR(r.box_x[1], 0.0f, 1e-4f);
    EXPECT_NEAR(r.box_x[2], 2.4f, 1e-4f);
    EXPECT_TRUE(caravan_is_cleared(3, 5 + 10 * 9));
    // pictured with its prize: the icon stands before the prize line's text
    r = through_event(0, 1, Task_RandomSlotEnd, "caravan_ev_slot_prize" + tail);
    EXPECT_TRUE(at(5, 5));
    EXPECT_TRUE(saw(r, Task_RandomSlotEnd));
    EXPECT_TRUE(caravan_is_cleared(3, 5 + 10 * 5));
    EXPECT_FALSE(w->flag & CARAVAN_FLAG_ITEM_GAME);
}

// Map 2 from the condition up (cleared) south to the assist: while the character speaks the
// camera looks at its head (the target 0.3 above it).
void assist_camera_map2() {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(true));
    enter_map(2, {9, 9 + 10 * 4, 5 + 10 * 4}, 5, 4);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->player, nullptr);
    start_on_map();
    pad(0, -1);
    ASSERT_TRUE(until([] { return on_top(Task_CommentStartAssist); }, 900));
    pad(0, 0);
    const _PWORK* c = w->marker[9][5].chara;
    ASSERT_NE(c, nullptr);
    EXPECT_GT(klvwk.cam_trg[2], 1.2f) << "the head of a standing player, not its knees";
    leave_to_title();
}

void events_on_the_maps(bool wide) {
    ASSERT_NO_FATAL_FAILURE(boot_for_walk(wide));
    const std::string tail = wide ? "_wide.png" : "_4x3.png";
    events_map2(tail);
    leave_to_title();
    events_map1(tail);
    leave_to_title();
    gate_map1(tail);
    leave_to_title();
    events_map3(tail);
    leave_to_title();
}

// Models made with their animations blended (the markers and the shuffle boxes among them) carry
// an animation record with every animation of their file, run every frame.
TEST(CaravanScene, TheMarkersAndShuffleBoxesCarryTheirAnimations) {
    std::vector<std::string> args = {"caravan", "--headless", "--save", benchboot::freshSave("caravan_boxes"),
                                     "--disc", std::string(GAME_BINARY_DIR) + "/disc", "--frames", "1000000", "--wide"};
    if (!kDrawn) args.push_back("--no-render");
    ASSERT_TRUE(benchboot::boot(args));
    hostOptions().shotsEvery = 0;
    draw_frames(false);
    ASSERT_TRUE(until(booted, 4000));
    g_Savedata_Usr.work_67788.cur_map = 1;
    MCHGSet(492, 0, 15);
    ASSERT_TRUE(until(in_caravan, 3000));
    for (const auto& kinds : gpCaravan_Work->shuffle_box)
        for (const _PDISP* d : kinds) {
            ASSERT_NE(d, nullptr) << "the box";
            ASSERT_NE(d->anm, nullptr) << "its animation record";
            EXPECT_EQ(d->anm->anm_num, 10);
            ASSERT_NE(d->anm->frames, nullptr);
            EXPECT_GT(d->anm->frames[3], 0.0f) << "a move lasts";
            ASSERT_NE(d->anm->blend, nullptr);
            EXPECT_EQ(d->mdl->GetAnmObj(nw4r::g3d::ANMOBJTYPE_CHR), d->anm->blend) << "the blend drives the model";
            EXPECT_EQ(d->anm->no, 1) << "closed";
            EXPECT_NE(d->mdlx, nullptr) << "characters can ride it";
        }
    // every marker carries its four animations (the rise is seen in the in-map menu's run)
    for (auto& row : gpCaravan_Work->marker)
        for (Caravan_WORK::_MARKER& m : row) {
            if (m.mdl == nullptr) continue;
            ASSERT_NE(m.mdl->anm, nullptr) << "a marker's animation record";
            EXPECT_EQ(m.mdl->anm->anm_num, 4);
            EXPECT_NE(m.mdl->mdlx, nullptr);
        }
}

TEST(CaravanScene, MapsEnteredAfreshAndOnAReturnWide) { enter_maps(true); }
TEST(CaravanScene, MapsEnteredAfreshAndOnAReturnNarrow) { enter_maps(false); }
TEST(CaravanScene, ScriptedWalkOnMapOneWide) { walk_map1_twice(true); }
TEST(CaravanScene, ScriptedWalkOnMapOneNarrow) { walk_map1_twice(false); }
TEST(CaravanScene, AMatchOfferedAndDeclinedWide) { offer_map1(true); }
TEST(CaravanScene, AMatchOfferedAndDeclinedNarrow) { offer_map1(false); }
TEST(CaravanScene, ADuelsPlayerChangeOnTheRosterWide) { duel_map1(true); }
TEST(CaravanScene, ADuelsPlayerChangeOnTheRosterNarrow) { duel_map1(false); }
TEST(CaravanScene, AMatchPlayedToItsEndAndWonOpensItsRoadWide) { round_trip_twice(true); }
TEST(CaravanScene, AMatchPlayedToItsEndAndWonOpensItsRoadNarrow) { round_trip_twice(false); }
TEST(CaravanScene, AnAppearingTeamRevealedAtItsCardsSignalWide) { appear_map2(true); }
TEST(CaravanScene, AnAppearingTeamRevealedAtItsCardsSignalNarrow) { appear_map2(false); }
TEST(CaravanScene, TheInMapMenuWide) { menu_map1(true); }
TEST(CaravanScene, TheInMapMenuNarrow) { menu_map1(false); }

}  // namespace
TEST(CaravanScene, TheMenusScreensWide) { menu_screens_map1(true); }
TEST(CaravanScene, TheMenusScreensNarrow) { menu_screens_map1(false); }
TEST(CaravanScene, EventsMetOnTheMapsWide) { events_on_the_maps(true); }
TEST(CaravanScene, EventsMetOnTheMapsNarrow) { events_on_the_maps(false); }
TEST(CaravanScene, TheAssistCameraLooksAtTheSpeakersHead) { assist_camera_map2(); }
