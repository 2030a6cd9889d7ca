// The training HUD kit (count zoom, centred times, gauges), the opening's state machine, the
// finish caption, the result screen's score digits and triathlon totals, and mini-game 5's rules
// (kick reach, rope pull, balls joining and respawning, the landing, the rank).
#include <gtest/gtest.h>

#include <functional>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "training/tkSubCls.h"
#include "training/tr005.h"
#include "tools/lib/art_build.h"
#include "tools/lib/container.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/layout_source.h"
#include "app/tests/sample_messages.h"
#include "tools/lib/tool_io.h"
#include "ui/SprAnim.h"

namespace {

std::vector<PRIM_SPR> g_sprites;
std::vector<int> g_se;
void take_sprite(const PRIM_SPR& p) { g_sprites.push_back(p); }
void take_se(int se) { g_se.push_back(se); }

// A layout record as the file holds it (big-endian through the record's own fields).
STRUC_LAYOUT rec(int tex, int x, int y, int dw, int dh, u32 col = 0x80808080) {
    STRUC_LAYOUT l{};
    l.f0 = s16(tex), l.x = s16(x), l.y = s16(y), l.w = 16, l.h = 16, l.dw = s16(dw), l.dh = s16(dh), l.col = col;
    return l;
}

class Hud : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<tkSubCls>();
        layout.assign(124, rec(-1, 0, 0, 0, 0));
        layout[52] = rec(-1, 376, 12, 100, 64);                 // the count's box
        layout[57] = rec(-1, 0, 0, 0, 0, 0x80F03020);          // the zoom's red
        for (int i = 0; i < 3; i++) layout[59 + i] = rec(0, 32 * i, 0, 32, 56);
        for (int i = 0; i < 4; i++) layout[69 + i] = rec(0, 24 * i + (i >= 2 ? 8 : 0), 0, 24, 32);
        layout[73] = rec(0, 48, 0, 8, 32);
        layout[102] = rec(1, 0, 0, 200, 16);
        layout[103] = rec(1, 2, 2, 200, 12);
        g->hud_lo = layout.data();
        g->hud_lo_num = s32(layout.size());
        for (s16& t : g->tpage_map) t = -1;
        g->tpage_map[0] = 136, g->tpage_map[1] = 137;
        g_sprites.clear();
        g_se.clear();
        tkSubCls::hud_observer = take_sprite;
        tkSubCls::se_observer = take_se;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
    }
    void TearDown() override {
        tkSubCls::hud_observer = nullptr;
        tkSubCls::se_observer = nullptr;
    }
    // The drawn digits' horizontal middle (1/16 pixel; the separator, drawn last, left out).
    static long middle() {
        long lo = 1 << 30, hi = -(1 << 30);
        for (size_t i = 0; i + 1 < g_sprites.size(); i++) {
            const PRIM_SPR& p = g_sprites[i];
            lo = std::min<long>(lo, p.pos[0][0]);
            hi = std::max<long>(hi, long(p.pos[0][0]) + p.pos[1][0]);
        }
        return (lo + hi) / 2;
    }
    std::unique_ptr<tkSubCls> g;
    std::vector<STRUC_LAYOUT> layout;
};

TEST_F(Hud, TheCountZoomsOnAChangeAndSoundsUnlessZero) {
    const struct {
        int n;
        s32 zoom;
        bool se;
    } steps[] = {{7, 640, true}, {7, 608, false}, {7, 576, false}, {8, 640, true}, {0, 640, false}, {0, 608, false}};
    for (const auto& s : steps) {
        g_se.clear();
        g_sprites.clear();
        g->tkAnnNumb(s.n, 52, 4106);
        EXPECT_EQ(g->count_zoom, s.zoom) << s.n;
        EXPECT_EQ(!g_se.empty() && g_se[0] == 82, s.se) << s.n;
        ASSERT_EQ(g_sprites.size(), 1u);
        // grown by zoom x 192 / 1920 (1/16 pixel) on every side, in the red of record 57
        EXPECT_EQ(g_sprites[0].pos[1][0], 32 * 16 + 2 * (s.zoom * 192 / 1920));
        EXPECT_EQ(g_sprites[0].col, 0x80F03020u);
    }
}

TEST_F(Hud, TimesOfTwoAndThreeDigitsShareOneCentre) {
    g->tkAnnTime2(59, 52, 4106);
    const long a = middle();
    const size_t two = g_sprites.size();
    g_sprites.clear();
    g->tkAnnTime2(123, 52, 4106);
    EXPECT_EQ(two, 3u);               // two digits and the separator
    EXPECT_EQ(g_sprites.size(), 4u);  // three digits and the separator
    EXPECT_EQ(middle(), a);
    EXPECT_EQ(a, (376 + 50) * 16);    // the box's middle
}

// The sample's time in tenths: its point is a mark low in a cell of its own on the digits' page, so
// "12.2" does not read as a clock's "12:2" or carry a sliver of a neighbouring digit.
TEST(HudArt, TheTimesPointIsAPointClearOfTheDigits) {
    const std::string gui = GAME_SOURCE_DIR "/data/disc/gui/";
    const std::vector<LayoutRec> lo = layoutRows(csvRead(gui + "30367.lo.csv"), 74);
    const std::vector<TexCutRec> cut = texCutRows(csvRead(gui + "30365.cut.csv"), 19);
    std::vector<u8> art;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/art/ui30368.art", art));
    texfmt::Image page;
    std::string err;
    ASSERT_TRUE(artDraw(std::string(art.begin(), art.end()), "ui30368.art", nullptr, &page, &err)) << err;
    const LayoutRec& pt = lo[73];
    const int u = pt.f[7], v = pt.f[8], w = pt.f[5], h = pt.f[6];
    ASSERT_TRUE(w > 0 && h > 0 && u + w <= page.w && v + h <= page.h);
    for (int d = 9; d <= 18; d++) {
        const TexCutRec& c = cut[size_t(d)];
        const bool apart = u + w <= c.u || c.u + c.w <= u || v + h <= c.v || c.v + c.h <= v;
        EXPECT_TRUE(apart) << "the point's cell overlaps digit " << d - 9;
    }
    int high = 0, low = 0;
    for (int y = v; y < v + h; y++)
        for (int x = u; x < u + w; x++)
            if (page.at(x, y) >> 24 != 0) (y < v + h * 2 / 3 ? high : low)++;
    EXPECT_EQ(high, 0) << "a mark above the baseline";
    EXPECT_GT(low, 0) << "no point drawn";
}

TEST_F(Hud, ScorePlatesShowTheirPlacesFromTheirThresholds) {
    for (int r : {13, 14, 15, 16}) layout[size_t(r)] = rec(0, 100 - 16 * (r - 13), 0, 16, 24);
    const struct {
        int n;
        size_t digits;
    } cases[] = {{0, 1}, {7, 1}, {10, 2}, {999, 3}, {1000, 4}, {-3, 1}};
    for (const auto& c : cases) {
        g_sprites.clear();
        g->tkScorePnt(0, c.n, 74, 4106);
        EXPECT_EQ(g_sprites.size(), c.digits + 2) << c.n;  // the digits, the icon, the plate
    }
}

// A score plate's digits stand over the plate: on one layer what is queued first is drawn last, so
// every digit (page 136) is queued before the plate (page 137) it sits on.
TEST_F(Hud, ScorePlatesDrawTheirDigitsOverThePlate) {
    for (int r : {1, 2, 3, 13, 14, 15, 16, 20, 21, 22, 23}) layout[size_t(r)] = rec(0, 16 * (r % 4), 0, 16, 24);
    for (int r : {4, 17, 25}) layout[size_t(r)] = rec(1, 0, 0, 120, 32);
    const struct {
        const char* name;
        std::function<void()> draw;
    } plates[] = {
        {"the distance (tkScoreLen)", [&] { g->tkScoreLen(104, 54, 4106); }},
        {"the points (tkScorePnt)", [&] { g->tkScorePnt(0, 74, 74, 4106); }},
        {"the time (tkScoreTime)", [&] { g->tkScoreTime(0, 1234, 74, 4106); }},
    };
    for (const auto& c : plates) {
        SCOPED_TRACE(c.name);
        g_sprites.clear();
        c.draw();
        int plate = -1, lastDigit = -1;
        for (size_t i = 0; i < g_sprites.size(); i++) {
            if (g_sprites[i].tex == 137 && g_sprites[i].pos[1][0] == 120 * 16) plate = int(i);
            if (g_sprites[i].tex == 136) lastDigit = int(i);
        }
        ASSERT_GE(plate, 0) << "the plate";
        ASSERT_GE(lastDigit, 0) << "the digits";
        EXPECT_LT(lastDigit, plate) << "a digit queued after its plate lies under it";
    }
}

TEST_F(Hud, TheTyreGaugeKeepsItsEnds) {
    const struct {
        int a, b, shown;
    } cases[] = {{3, 100, 8}, {1, 100, 8}, {0, 100, 0}, {50, 100, 50}, {97, 100, 92}, {100, 100, 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(tkSubCls::tyre_value(c.a, c.b), c.shown) << c.a;
        g_sprites.clear();
        g->tkTyreGage(c.a, c.b, 102, 4106);
        ASSERT_EQ(g_sprites.size(), 2u);
        EXPECT_EQ(g_sprites[0].pos[1][0], 200 * 16 * c.shown / 100) << c.a;
    }
}

// The participants' plates along the bottom, for two, three and four participants, and the tyre
// punch's wear gauge on each, full, drawn from the sample's layout: all inside the middle 640 units
// of the layout that a 4:3 picture shows, each gauge within its own plate.
TEST_F(Hud, TheBottomPlatesAndTyreGaugesStandInsideA43Picture) {
    const std::vector<LayoutRec> lo = layoutRows(csvRead(GAME_SOURCE_DIR "/data/disc/gui/30367.lo.csv"), 124);
    for (size_t r = 0; r < lo.size() && r < layout.size(); r++)
        layout[r] = rec(s16(lo[r].f[0]), s16(lo[r].f[3]), s16(lo[r].f[4]), s16(lo[r].f[9]), s16(lo[r].f[10]));
    const auto span = [](const PRIM_SPR& p) {
        return std::pair<float, float>{p.pos[0][0] / 16.0f, (p.pos[0][0] + p.pos[1][0]) / 16.0f};
    };
    for (int n : {2, 3, 4}) {
        const int first = n == 2 ? 91 : n == 3 ? 93 : 96;
        for (int k = 0; k < n; k++) {
            SCOPED_TRACE(testing::Message() << n << " participants, plate " << k);
            long x = 0, y = 0;
            g->hud_pos(first + k, &x, &y);
            g_sprites.clear();
            g->lot_draw(84, 4107, x, y);
            ASSERT_EQ(g_sprites.size(), 1u);
            const auto plate = span(g_sprites[0]);
            EXPECT_GE(plate.first, 106.0f);
            EXPECT_LE(plate.second, 746.0f);
            g_sprites.clear();
            g->tkTyreGage(100, 100, first + k, 4106);
            ASSERT_EQ(g_sprites.size(), 2u);
            for (const PRIM_SPR& p : g_sprites) {
                EXPECT_GE(span(p).first, plate.first) << "gauge at " << span(p).first << " to " << span(p).second;
                EXPECT_LE(span(p).second, plate.second) << "gauge at " << span(p).first << " to " << span(p).second;
            }
        }
    }
}

// The score plates down the left, for two, three and four participants, drawn from the sample's
// layout: the drag sprint's stamina gauge of each stands clear of every plate (not over its
// digits), and on 4:3 every plate stands right of the column, 90 screen pixels wide at the left
// edge, where the versus drag sprint shows the face balloons of those who fell behind.
TEST_F(Hud, TheScorePlatesStayClearOfTheGaugesAndTheFaceBalloons) {
    const std::vector<LayoutRec> lo = layoutRows(csvRead(GAME_SOURCE_DIR "/data/disc/gui/30367.lo.csv"), 124);
    for (size_t r = 0; r < lo.size() && r < layout.size(); r++)
        layout[r] = rec(s16(lo[r].f[0]), s16(lo[r].f[3]), s16(lo[r].f[4]), s16(lo[r].f[9]), s16(lo[r].f[10]));
    struct Box {
        float x0, y0, x1, y1;
    };
    const auto box = [](const PRIM_SPR& p) {
        return Box{p.pos[0][0] / 16.0f, p.pos[0][1] / 16.0f, (p.pos[0][0] + p.pos[1][0]) / 16.0f, (p.pos[0][1] + p.pos[1][1]) / 16.0f};
    };
    for (int n : {2, 3, 4}) {
        const int base = n == 2 ? 74 : n == 3 ? 76 : 79;
        std::vector<Box> plates, gauges;
        for (int k = 0; k < n; k++) {
            g_sprites.clear();
            g->tkScoreTime(0, 1234, base + k, 4106);
            ASSERT_FALSE(g_sprites.empty());
            plates.push_back(box(g_sprites.back()));  // the plate, queued last
            g_sprites.clear();
            g->tkStaminaGage(0, 50, 100, base + k, 4108);
            for (const PRIM_SPR& p : g_sprites) gauges.push_back(box(p));
        }
        for (size_t i = 0; i < plates.size(); i++) {
            SCOPED_TRACE(testing::Message() << n << " participants, plate " << i);
            const Box& p = plates[i];
            EXPECT_GE(p.x0 - 106.0f, 90.0f) << "on 4:3 the plate starts at " << p.x0 - 106.0f << " among the face balloons";
            for (const Box& q : gauges)
                EXPECT_TRUE(q.x1 <= p.x0 || q.x0 >= p.x1 || q.y1 <= p.y0 || q.y0 >= p.y1)
                    << "a gauge at " << q.x0 << ", " << q.y0 << " to " << q.x1 << ", " << q.y1 << " over the plate at " << p.x0 << ", " << p.y0
                    << " to " << p.x1 << ", " << p.y1;
        }
    }
}

// The tyre punch's grab prompt: its record draws from the HUD sheet that holds the button icons.
TEST_F(Hud, TheTyrePromptShowsTheButtonIconOfTheSheet) {
    const std::vector<LayoutRec> lo = layoutRows(csvRead(GAME_SOURCE_DIR "/data/disc/gui/30367.lo.csv"), 124);
    const LayoutRec& r = lo[108];
    layout[108] = rec(s16(r.f[0]), s16(r.f[3]), s16(r.f[4]), s16(r.f[9]), s16(r.f[10]));
    g->tpage_map[34] = 12, g->tpage_map[35] = 134;  // as the HUD's loading fills them
    g->tkHudPages();
    KLV_TEXCUT cuts[32] = {};
    for (KLV_TEXCUT& c : cuts) c.w = 34, c.h = 34;
    KLV_TEXCUT* const saved = GUI::g_Work.cutButtons;
    GUI::g_Work.cutButtons = cuts;
    g->pad_no[0] = 0;
    app_wk.user_contype[0] = 1;
    g->tkTyreBtn(0, 104, 4106);
    GUI::g_Work.cutButtons = saved;
    ASSERT_EQ(g_sprites.size(), 1u);
    EXPECT_EQ(g_sprites[0].tex, 134) << "the HUD sheet (UI 30101) with the button icons";
}

TEST_F(Hud, TheFinishCaptionStartsOnce) {
    g->tkTelopFinish();
    EXPECT_TRUE(g->IsTelopRun());
    g->telop = 0;  // the caption has ended
    g->tkTelopFinish();
    EXPECT_FALSE(g->IsTelopRun());
}

// ---- The opening ----

class Opening : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<tkSubCls>();
        g->ply_num = 2, g->com_flag[1] = 1, g->pad_no[0] = 0;
        app_wk.user_contype[0] = 1;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        tkSubCls::tr_ball_se_enb = 0;
    }
    // Runs the opening to its end, pressing A whenever it waits; the states in order.
    std::vector<int> walk() {
        static int saved;
        std::vector<int> seen;
        g->scn_mode = 1;
        g->scn_state = 0, g->scn_timer = 0;
        g->scn_anm_save = &saved;
        app_wk.flag |= 0x00040000u | 0x20u;
        for (int f = 0; f < 2000 && g->scn_mode != 0; f++) {
            if (seen.empty() || seen.back() != g->scn_state) seen.push_back(g->scn_state);
            if (g->ssa_he.mess > 0) help.insert(g->ssa_he.mess);
            const bool waits = g->scn_state == 1 || g->scn_state == 3 || g->scn_state == 5;
            klvwk.pad[0].pressed = waits && f % 5 == 0 ? 0x10 : 0;
            g->tkSceneAnmExec();
        }
        klvwk.pad[0].pressed = 0;
        EXPECT_EQ(static_cast<void*>(app_wk.scn_anm), static_cast<void*>(&saved));
        return seen;
    }
    std::unique_ptr<tkSubCls> g;
    std::set<int> help;  // the help line's texts on the way
};

TEST_F(Opening, SingleAndTriathlonGamesWalkTheirPanels) {
    g->mode = TRMODE_SINGLE;
    EXPECT_EQ(walk(), (std::vector<int>{0, 2, 3, 9, 10}));
    EXPECT_EQ(app_wk.flag & (0x00040000u | 0x20u), 0u);
    EXPECT_EQ(tkSubCls::tr_ball_se_enb, 1);

    g->mode = TRMODE_TRIATHLON;
    tkSubCls::g_tri_game_idx = 0;
    tkSubCls::g_tri_ply_atc[0] = 1, tkSubCls::g_tri_ply_atc[1] = 2;
    EXPECT_EQ(walk(), (std::vector<int>{0, 1, 2, 3, 9, 10}));

    tkSubCls::g_tri_game_idx = 1;  // participant 0's turn game
    EXPECT_EQ(walk(), (std::vector<int>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(g->tri_turn_num, 1);
    EXPECT_EQ(g->tri_turn[0], 0);
    EXPECT_EQ(g->ssa_rs.atc_mode, 0);  // the turn panel ended with the opening
    tkSubCls::g_tri_game_idx = 0;
    g->mode = TRMODE_ROOM;
    walk();

    // every panel's help line says what to press
    MessTables mess;
    ASSERT_NO_FATAL_FAILURE(disctest::sampleMessages(mess));
    EXPECT_EQ(help, (std::set<int>{815, 7509, 7510, 7530}));
    for (int id : help) EXPECT_TRUE(size_t(id) < mess[1].size() && !mess[1][size_t(id)].empty()) << "help text " << id;
}

// ---- Markers over the participants ----

class Marker : public Hud {
protected:
    void SetUp() override {
        Hud::SetUp();
        for (int i = 0; i < 64; i++) cuts[i].w = 16, cuts[i].h = 24;
        cuts[54].w = 40, cuts[54].h = 20;  // the balloon
        onm_layout[164].dw = 48, onm_layout[164].dh = 48;
        saved_cuts = GUI::g_Work.cutParts, saved_layout = GUI::g_Work.layout;
        GUI::g_Work.cutParts = cuts;
        GUI::g_Work.layout = onm_layout;
        saved_list = app_wk.plydef_list[0];
        defs[0].serial = 70, defs[1].serial = 71;
        app_wk.plydef_list[0] = reinterpret_cast<u8*>(defs);
        g->ply_num = 2, g->ply_idx[1] = 1, g->com_flag[1] = 1;
        saved_w2d = klvwk.w2d, saved_scr_w = klvwk.scr_w;
        klvwk.scr_w = 640;
        std::memset(&pw, 0, sizeof pw);
    }
    void TearDown() override {
        GUI::g_Work.cutParts = saved_cuts, GUI::g_Work.layout = saved_layout;
        app_wk.plydef_list[0] = saved_list;
        klvwk.w2d = saved_w2d, klvwk.scr_w = saved_scr_w;
        Hud::TearDown();
    }
    KLV_TEXCUT cuts[64] = {};
    STRUC_LAYOUT onm_layout[165] = {};
    PLAYER_DEF defs[2] = {};
    _PWORK pw;
    KLV_TEXCUT* saved_cuts = nullptr;
    STRUC_LAYOUT* saved_layout = nullptr;
    u8* saved_list = nullptr;
    decltype(klvwk.w2d) saved_w2d{};
    decltype(klvwk.scr_w) saved_scr_w{};
};

// At the left edge of mini-game 4 the computer's marker becomes its face balloon in its row, bobbing
// with the animation counter; away from the edge the flag clears and the marker and tail return.
TEST_F(Marker, AtTheLeftEdgeOfTheRaceTheFaceBalloonStandsInTheRow) {
    g->game = 3;
    klvwk.w2d = 0;  // the projected point at the very left
    g->anm_cnt[0] = 5;  // participant 1 is 15 counts on: the wave's bottom
    g->trMarkerDraw(&pw, 1);
    ASSERT_EQ(g_sprites.size(), 3u);
    const long y = 4000;  // participant 1's row
    EXPECT_EQ(g_sprites[0].tex, 71);  // the face in the participant's own page
    EXPECT_EQ(g_sprites[0].pos[1][0], 48 * 75 * 1376 / 10000);
    EXPECT_LT(g_sprites[0].pos[1][0], 64 * 16) << "a face of a marker's size, not of half the screen";
    EXPECT_EQ(g_sprites[0].pos[0][0] + g_sprites[0].pos[1][0] / 2, 512 + 224);
    EXPECT_EQ(g_sprites[0].pos[0][1] + g_sprites[0].pos[1][1] / 2, y - 50 + 608);
    EXPECT_EQ(g_sprites[1].pos[1][0], 40 * 75 * 1600 / 10000);  // the balloon
    EXPECT_EQ(g_sprites[2].pos[0][0], 512 + 512);                      // the marker beside it
    EXPECT_EQ(g_sprites[2].pos[0][1], y - 50 + 256);
    EXPECT_EQ(g->balloon[1], 1);
    EXPECT_EQ(g->balloon_num, 1);

    g_sprites.clear();
    klvwk.w2d = 852;  // back in the middle
    g->trMarkerDraw(&pw, 1);
    ASSERT_EQ(g_sprites.size(), 2u);
    EXPECT_EQ(g->balloon[1], 0);
    EXPECT_EQ(g_sprites[0].pos[0][0], 852 * 8 - 16 * 8);
    EXPECT_EQ(g_sprites[1].pos[0][1], g_sprites[0].pos[0][1] + 256);
}

// High above the view in mini-game 7 the marker drops to the bottom edge under the character's x,
// with the balloon on its side, at layer 4109; a character low enough keeps the head marker.
TEST_F(Marker, HighAboveTheViewTheMarkerWaitsAtTheBottomEdge) {
    g->game = 6;
    klvwk.w2d = 852;
    klvwk.cam_trg[1] = 0.0f;
    pw.pos[1] = 5.5f, pw.pos[0] = 1.0f;
    g->trMarkerDraw(&pw, 0);
    ASSERT_EQ(g_sprites.size(), 3u);
    const long x = 852 * 8 - 120 * 16;
    EXPECT_EQ(g_sprites[0].pos[0][0], x - 256);
    EXPECT_EQ(g_sprites[0].pos[0][1], 6592);
    EXPECT_EQ(g_sprites[2].pos[1][0], 20 * 75 * 1792 / 10000);  // width from the cut's height
    EXPECT_EQ(g_sprites[2].pos[1][1], 40 * 75 * 1792 / 10000);
    for (const PRIM_SPR& p : g_sprites) EXPECT_EQ(p.layer, 4109);

    g_sprites.clear();
    pw.pos[0] = -40.0f;  // far to the side: held inside the edge
    g->trMarkerDraw(&pw, 0);
    EXPECT_EQ(g_sprites[0].pos[0][0], 852 * 16 - 384 - 256);

    g_sprites.clear();
    pw.pos[1] = 4.0f;
    g->trMarkerDraw(&pw, 0);
    ASSERT_EQ(g_sprites.size(), 2u);
    EXPECT_EQ(g_sprites[0].layer, 4104);
}

// On 4:3 a projected place is in screen pixels already: the head marker, the bottom-edge marker and
// its balloon, and the face balloon at the race's left edge stand where the participant is drawn
// (the sprite layer moves a wide-laid sprite 106 pixels left, which these must not take).
TEST_F(Marker, OnFourThreeTheMarkersStandOverTheParticipant) {
    const s8 wide = klvwk.wide;
    klvwk.wide = 0;
    klvwk.w2d = 640;
    const auto drawn_x = [](const PRIM_SPR& p) { return long(p.pos[0][0]) - ((p.attr & SPR_WIDE) ? 1696 : 0); };
    g->trMarkerDraw(&pw, 1);
    ASSERT_EQ(g_sprites.size(), 2u);
    EXPECT_EQ(drawn_x(g_sprites[0]), 640 * 8 - 16 * 8) << "the head marker over the screen's middle";
    EXPECT_EQ(drawn_x(g_sprites[1]), 640 * 8 - 16 * 8) << "its tail";

    g_sprites.clear();
    g->game = 6;
    klvwk.cam_trg[1] = 0.0f;
    pw.pos[1] = 5.5f, pw.pos[0] = 1.0f;
    g->trMarkerDraw(&pw, 0);
    ASSERT_EQ(g_sprites.size(), 3u);
    const long x = 640 * 8 - 120 * 16;
    EXPECT_EQ(drawn_x(g_sprites[0]), x - 256) << "the bottom-edge marker";
    EXPECT_EQ(drawn_x(g_sprites[1]) + g_sprites[1].pos[1][0] / 2, x) << "the face in its balloon";
    EXPECT_EQ(drawn_x(g_sprites[2]) + g_sprites[2].pos[1][0] / 2, x) << "the balloon";

    g_sprites.clear();
    g->game = 3;
    pw.pos[1] = 0.0f, pw.pos[0] = 0.0f;
    klvwk.w2d = 0;  // the projected point at the very left
    g->trMarkerDraw(&pw, 1);
    ASSERT_EQ(g_sprites.size(), 3u);
    EXPECT_EQ(drawn_x(g_sprites[0]) + g_sprites[0].pos[1][0] / 2, 512 + 224) << "the face inside the left edge";
    EXPECT_EQ(drawn_x(g_sprites[2]), 512 + 512) << "the marker beside it";
    klvwk.wide = wide;
}

// ---- The result screen's digits ----

TEST(ResultScreen, ScoreDigitsAndTriathlonTotals) {
    auto g = std::make_unique<tkSubCls>();
    g->ssa_rs.game = g.get();
    SSAL_PARTS part{};
    auto show = [&](int game, int total, const char* name, long y, PRIM_SPR* p) {
        g->game = s8(game);
        std::snprintf(g->res.total_text, sizeof g->res.total_text, "%8d", total);
        std::snprintf(part.szName, sizeof part.szName, "%s", name);
        *p = PRIM_SPR{};
        return g->ssa_rs.score_digit(&part, y, p);
    };
    PRIM_SPR p;
    // mini-game 1, 0.5 m: the units place shows 0, the tens place is hidden
    EXPECT_EQ(show(0, 5, "M_num_pos_0_1", 2000, &p), 0);
    EXPECT_EQ(p.uv[0][0], 0 + 576 * 0);
    EXPECT_EQ(p.uv[0][1], 704 * 1);  // 5: the second row
    EXPECT_EQ(show(0, 5, "M_num_pos_1_0", 2000, &p), 0);
    EXPECT_EQ(p.uv[0][0], 0);
    EXPECT_EQ(show(0, 5, "M_num_pos_10_0", 2000, &p), 1);
    // mini-game 5: its own parts, digit 7 moved by (2 x 576, 1 x 704); the other groups hidden
    EXPECT_EQ(show(4, 17, "C_num_pos_1", 2000, &p), 0);
    EXPECT_EQ(p.uv[1][0], 2 * 576);
    EXPECT_EQ(p.uv[3][1], 704);
    EXPECT_EQ(show(4, 17, "C_num_pos_10", 2000, &p), 0);
    EXPECT_EQ(show(4, 17, "unit_count", 2000, &p), 0);
    EXPECT_EQ(show(4, 17, "P_num_pos_1", 2000, &p), 1);
    EXPECT_EQ(show(4, 17, "C_num_pos_1", 1000, &p), 1);  // above the screen's top
    // triathlon totals: one, two or three digit parts (units first)
    const struct {
        s32 total;
        int parts[3];
    } t[] = {{7, {2, -1, -1}}, {42, {3, 4, -1}}, {100, {5, 6, 7}}, {999, {5, 6, 7}}};
    for (const auto& c : t) {
        int out[3];
        cSSA_RS::tri_digit_parts(c.total, out);
        EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(c.parts, c.parts + 3)) << c.total;
    }
}

// The sample's result screen: the medal's entry marks, and face-window animations that the screen
// can collect (at most 64 parts).
TEST(ResultScreen, SampleDataCarriesTheMarksAndFewFaceParts) {
    std::ifstream src(GAME_SOURCE_DIR "/data/screens/tr_result.txt");
    ASSERT_TRUE(src.good());
    std::map<std::string, std::vector<std::string>> parts;
    std::string line, anim;
    while (std::getline(src, line)) {
        std::istringstream w(line);
        std::string word, name;
        w >> word >> name;
        if (word == "anim") anim = name;
        else if (word == "sprite" || word == "key") parts[anim].push_back(name);
    }
    const auto& medal = parts["tr_rs_medal"];
    EXPECT_NE(std::find(medal.begin(), medal.end(), "Medal_IN"), medal.end());
    EXPECT_NE(std::find(medal.begin(), medal.end(), "Medal_IN_after_NewRec"), medal.end());
    for (const char* a : {"tr_rs_face", "tr_rs_face_tri"}) {
        ASSERT_FALSE(parts[a].empty()) << a;
        EXPECT_LE(parts[a].size(), 64u) << a;
    }
}

// The total's unit: metres, seconds, bowls and points each show a picture of their own (the counts of
// mini-game 5 and of the cannon blocking read alike), not one word for all.
TEST(ResultScreen, EachUnitShowsItsOwnPicture) {
    std::ifstream src(GAME_SOURCE_DIR "/data/screens/tr_result.txt");
    ASSERT_TRUE(src.good());
    std::map<std::string, std::array<int, 4>> cell;
    std::string line;
    while (std::getline(src, line)) {
        std::istringstream w(line);
        std::string word, name;
        int pic = 0;
        std::array<int, 4> c{};
        w >> word >> name >> pic >> c[0] >> c[1] >> c[2] >> c[3];
        if (word == "sprite" && name.rfind("unit_", 0) == 0) {
            if (cell.count(name) != 0) EXPECT_EQ(cell[name], c) << name << " shows one picture throughout";
            cell[name] = c;
        }
    }
    EXPECT_EQ(cell["unit_count"], cell["unit_Kai"]);
    const char* own[] = {"unit_M", "unit_sec", "unit_Kai", "unit_Hai", "unit_point"};
    for (const char* a : own) {
        ASSERT_EQ(cell.count(a), 1u) << a;
        for (const char* b : own)
            if (a != b) EXPECT_NE(cell[a], cell[b]) << a << " and " << b;
    }
}

// The results' title bar plays the shared title-plate animations unchanged: their plate shows the
// whole title picture (one texel in from its edges), not a corner of it.
TEST(ResultScreen, TheTitleBarShowsItsWholePicture) {
    for (const char* pic : {"ui30362.art", "ui30364.art"}) {
        std::ifstream art(std::string(GAME_SOURCE_DIR "/data/art/") + pic);
        struct {
            int w = 0, h = 0;
        } page;
        for (std::string line; std::getline(art, line);) {
            std::istringstream w(line);
            std::string word;
            if (w >> word && word == "image") w >> page.w >> page.h;
        }
        ASSERT_GT(page.w, 0) << pic;
        for (const char* anim : {"titlebar_in.txt", "titlebar_loop.txt"}) {
            std::ifstream src(std::string(GAME_SOURCE_DIR "/data/sprites/") + anim);
            ASSERT_TRUE(src.good()) << anim;
            std::string line;
            int plates = 0;
            while (std::getline(src, line)) {
                std::istringstream w(line);
                std::string word, name, key;
                int n = 0, x = 0, y = 0, iw = 0, ih = 0;
                w >> word >> name >> key >> n >> key >> x >> y >> iw >> ih;
                if (word != "part" || key != "image") continue;
                plates++;
                EXPECT_LE(x, 1) << anim;
                EXPECT_LE(y, 1) << anim;
                EXPECT_GE(x + iw, page.w - 1) << anim << " with " << pic;
                EXPECT_GE(y + ih, page.h - 1) << anim << " with " << pic;
            }
            EXPECT_EQ(plates, 1) << anim;
        }
    }
}

// The records, the game select's best score and the result's score lines name one unit per game
// (game 0's record is the distance, its lines count the presses).
TEST(ResultScreen, RecordsAndResultsNameOneUnit) {
    MessTables mess;
    ASSERT_NO_FATAL_FAILURE(disctest::sampleMessages(mess));
    const auto unit = [&](int id) {
        const std::string t = size_t(id) < mess[1].size() ? mess[1][size_t(id)] : "";
        const size_t at = t.rfind("%d");
        return at == std::string::npos ? std::string() : t.substr(at + 2);
    };
    EXPECT_EQ(unit(4342), unit(4352));
    for (int g = 1; g < 9; g++) {
        EXPECT_FALSE(unit(4362 + g).empty()) << "game " << g;
        EXPECT_EQ(unit(4342 + g), unit(4362 + g)) << "game " << g << "'s record";
        EXPECT_EQ(unit(4352 + g), unit(4362 + g)) << "game " << g << "'s best score";
    }
}

// ---- Mini-game 5 ----

class Mg5 : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<MAPCLS_MINIGAME_005>();
        params.assign(900 * 4, 0);
        g->prm_sec[0] = params.data();
        g->prm_num[0] = 900;
        g->ply_num = 2, g->human_num = 1, g->ply_class = 1;
        g->com_flag[1] = 1;
        g->pad_no[0] = 0, g->pad_no[1] = 1;
        for (int k = 0; k < 2; k++) {
            pw[k] = _PWORK{};
            g->ply[k].pw = &pw[k];
            g->ply[k].post[0] = g->row_x(k), g->ply[k].post[1] = 22.0f;
            pw[k].pos[0] = g->row_x(k), pw[k].pos[1] = 23.0f;
            g->ply[k].phase = MAPCLS_MINIGAME_005::PH_READY;
        }
        for (int b = 0; b < 6; b++) g->ball[b].pw = &balls[b];
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
        app_wk.user_contype[0] = 1;
        for (KLV_PAD& p : klvwk.pad) p.pressed = 0, p.l_mag = 0.0f;
        P(772, 100), P(773, 14), P(774, 3), P(784, 20);
    }
    void P(int n, u32 v) {
        for (int b = 0; b < 4; b++) params[size_t(4 * n + b)] = u8(v >> (24 - 8 * b));
    }
    std::unique_ptr<MAPCLS_MINIGAME_005> g;
    std::vector<u8> params;
    _PWORK pw[2];
    _PWORK balls[6];
};

TEST_F(Mg5, AKickTakesEveryBallWithinReach) {
    // participant 0 at (1.25, 23) facing +y: the kick point (1.25, 23.3, 0.2)
    pw[0].dir = 1.5707964f;
    const f32 spots[6][3] = {{1.25f, 23.3f, 0.2f}, {1.8f, 23.6f, 0.5f}, {1.25f, 24.11f, 0.2f},
                             {1.25f, 23.3f, 1.01f}, {0.46f, 23.3f, 0.2f}, {-5.0f, 30.0f, 0.0f}};
    for (int b = 0; b < 6; b++) std::memcpy(g->ball[b].pos, spots[b], sizeof spots[b]);
    EXPECT_EQ(g->chr_ball_kick(&pw[0], 0), 3);  // 0, 1 and 4 (0.79 across); 2 and 3 (0.81 off) out of reach
    EXPECT_EQ(g->first_kick, 1);
    EXPECT_EQ(g->ball[0].flight, 7680);
    EXPECT_EQ(g->ball[2].flight, 0);
}

TEST_F(Mg5, TheRopePullsHarderTheFurtherOut) {
    const struct {
        f32 dx, dy;
        int mode, straight;
        f32 stretch;
        f32 fx, fy;
    } cases[] = {{0.0f, 1.0f, 0, 0, 0.0f, 0.0f, 0.0f},  {0.0f, 4.0f, 0, 0, 3.0f, 0.0f, -0.15f},
                 {3.0f, 2.0f, 0, 0, 2.0f, -0.0832f, -0.0555f}, {1.0f, 6.0f, 0, 1, 5.0f, 0.0f, -0.25f},
                 {0.0f, 2.0f, 2, 0, 6.0f, 0.0f, -0.3f}};
    for (const auto& c : cases) {
        pw[0].pos[0] = g->ply[0].post[0] + c.dx, pw[0].pos[1] = 22.0f + c.dy;
        f32 fx, fy;
        EXPECT_NEAR(g->cal_gomlen_pow(0, &fx, &fy, c.mode, c.straight), c.stretch, 1e-4) << c.dx << " " << c.dy;
        EXPECT_NEAR(fx, c.fx, 1e-3);
        EXPECT_NEAR(fy, c.fy, 1e-3);
    }
}

TEST_F(Mg5, BallsJoinOneAFrameAfterTheFirstKickAndRespawn) {
    P(785, 4), P(786, 10), P(787, 6), P(797, 8), P(798, 24);
    g->state = 4;
    g->remain = 30 * 1920;
    g->in_play = 2;
    g->game_ctrl();
    EXPECT_EQ(g->in_play, 2);  // nothing joins before a kick
    g->first_kick = 1;
    for (int f = 0; f < 5; f++) g->game_ctrl();
    EXPECT_EQ(g->in_play, 4);
    for (int b : {2, 3}) {  // placed over the row and dropped at once
        EXPECT_EQ(g->ball[b].shadow, 1);
        EXPECT_EQ(g->ball[b].respawn, 0);
        EXPECT_NEAR(g->ball[b].pos[1], 29.0f, 0.75f);
        EXPECT_FLOAT_EQ(g->ball[b].pos[2], 10.0f);
        EXPECT_GE(g->ball[b].pos[0], g->ply[1].post[0] - 1.0f);
        EXPECT_LE(g->ball[b].pos[0], g->ply[0].post[0] + 1.0f);
    }
    g->remain = 9 * 1920;  // the hurry moment: up to P[787]
    for (int f = 0; f < 5; f++) g->game_ctrl();
    EXPECT_EQ(g->hurry, 1);
    EXPECT_EQ(g->in_play, 6);

    // a kicked ball respawns past y = 35.0 at once, else when its flight time runs out
    TR005_BALL& B = g->ball[0];
    B.flight = 7680, B.pos[1] = 35.5f;
    g->ball_ctrl(0);
    EXPECT_EQ(g->goal_hit, 1);
    EXPECT_GT(B.respawn, 0);
    EXPECT_EQ(B.flight, 0);
    B.flight = 64, B.respawn = 0, B.pos[1] = 30.0f;
    g->ball_ctrl(0);
    EXPECT_EQ(B.respawn, 0);
    g->ball_ctrl(0);
    EXPECT_GT(B.respawn, 0);
}

TEST_F(Mg5, AFlungHumanWhoPressesLandsOnItsFeet) {
    g->state = 4;
    for (bool presses : {false, true}) {
        TR005_PLY& p = g->ply[0];
        p.phase = MAPCLS_MINIGAME_005::PH_FLUNG;
        p.recover = 0, p.kicked = p.missed_close = 0;
        pw[0].pos[0] = p.post[0], pw[0].pos[1] = 23.5f;
        for (int f = 0; f < 60 && p.phase == MAPCLS_MINIGAME_005::PH_FLUNG; f++) {
            klvwk.pad[0].pressed = presses && f == 0 ? 0x20 : 0;
            g->chr_ctrl(0);
        }
        klvwk.pad[0].pressed = 0;
        EXPECT_FLOAT_EQ(pw[0].pos[1], 22.4f);
        EXPECT_EQ(p.phase, presses ? MAPCLS_MINIGAME_005::PH_LANDING : MAPCLS_MINIGAME_005::PH_FALLING) << presses;
    }
}

TEST_F(Mg5, TheRankComesFromTheClassThresholds) {
    P(799, 30), P(800, 22), P(801, 14);  // class 1
    P(803, 40), P(804, 30), P(805, 20);  // class 2
    const struct {
        int cls;
        s32 a, b;
        int rank;
    } cases[] = {{1, 20, 10, 0}, {1, 15, 7, 1}, {1, 14, 0, 2}, {1, 6, 7, 3}, {2, 20, 10, 1}, {2, 12, 7, 3}, {2, 25, 15, 0}};
    for (const auto& c : cases) {
        g->ply_class = s8(c.cls);
        g->ply[0].score = c.a, g->ply[1].score = c.b;
        g->set_score();
        EXPECT_EQ(g->result_rank, c.rank) << c.cls << " " << c.a + c.b;
        EXPECT_EQ(g->res.total, c.a + c.b);
        EXPECT_EQ(g->res.score[1], c.b);
    }
}

}  // namespace
