// The player windows: where each controller's window goes, the GP number and bar, the Velkor ring
// and its full mark, the special-move category icons and the gauge-recovery animation.
#include <array>
#include <cmath>
#include <vector>

#include "app/nc6uty_sprt.h"
#include "match/PlayerDef.h"
#include "match/gui_plwnd.h"
#include "match/match_gui.h"
#include "match/tests/gui_testing.h"
#include "platform/endian.h"
#include "ui/tests/ssad_testing.h"

namespace {

using namespace GUI_PW_V2;

constexpr int kMoves = 300;
constexpr int kVelkorMax = 1000;  // game parameter 2061 of the match fixture
constexpr s16 OT_CATEGORY = 0x100a;
constexpr s16 OT_RING = 0x100c;
constexpr s16 OT_MARK = 0x100d;
constexpr s16 OT_DIGIT = 0x100e;

class GuiPlwnd : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // the window's rows, relative to its origin, and four origins apart from each other
        for (int n = 47; n <= 68; n++) row(n, s16(2 * (n - 47)), s16(n - 40), 16, 12);
        row(56, 1, 19, 72, 8);
        const s16 ox[4] = {136, 136, 572, 572}, oy[4] = {362, 288, 362, 288};
        for (int k = 0; k < 4; k++) row(LYT_ORIGIN + k, ox[k], oy[k], 0, 0);
        for (int i = 0; i < 8; i++) cut(faces, i, 32 * i, 0, 32, 32);
        GUI::g_Work.cutFace = faces.data();
        static WORK work;
        work = WORK{};
        mpWork = &work;
        Init_Sprites();
        mSs3.SSA_alloc(4);
        ssadtest::Ssad f(10, 2);
        f.part(1, 0, -1).part(0, 1, -1, {0, 0, 16, 16}, 0, 0, 0);
        file = f.b;
        for (int i = 0; i < 4; i++) ASSERT_EQ(mSs3.SSA_load_data(i, file.data(), int(file.size())), 0);
        mSs3.SSA_set_DirectUseTextureMax(0);
        mSs3.SSA_set_texture(GUI_TEX_MAIN, 0);
        app_wk.waza_tbl = kinds.data();
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = defs2.data();
        app_wk.waza_tbl2_num = kMoves;
    }
    void TearDown() override {
        app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
        app_wk.waza_num = app_wk.waza_tbl2_num = 0;
        GUI::g_Work.cutFace = nullptr;
        mpWork = nullptr;
        GuiTest::TearDown();
    }
    // Controllers by side; controller c plays global player g[c] (-1: nobody).
    void sides(std::initializer_list<int> codes, std::initializer_list<int> players) {
        GUI_WORK& g = GUI::g_Work;
        int c = 0;
        for (int code : codes) {
            g.sideCode[c] = s8(code);
            if (code == 0 || code == 1) {
                g.humanCount[code]++;
                g.listUser[code][g.listCount[code]++] = s8(c);
            }
            c++;
        }
        c = 0;
        for (int p : players) {
            if (p >= 0) control(c, p);
            c++;
        }
    }
    // No controllers, no windows, nobody controlled.
    void clear() {
        GUI_WORK& g = GUI::g_Work;
        for (int sd = 0; sd < 2; sd++) {
            g.humanCount[sd] = g.listCount[sd] = 0;
            for (s8& u : g.listUser[sd]) u = -1;
        }
        for (s8& c : g.sideCode) c = GUI_SIDE_NONE_A;
        for (int i = 0; i < 4; i++) {
            Reset(i);
            g.windowDef[i] = nullptr;
        }
        for (int i = 0; i < 22; i++) pl(i)->user = 8;
        MI_setUserBit();
    }
    // Controller u takes player g from whoever had him.
    void control(int u, int g) {
        for (int i = 0; i < 22; i++)
            if (pl(i)->user == u) pl(i)->user = 8;
        if (g >= 0) give(u8(u), u8(g));
        MI_setUserBit();
    }
    void move(int id, int cat, int performers) {
        put_be32(&kinds[100 * size_t(id)], u32(cat));
        put_be16(&defs2[140 * size_t(id) + 20], u16(performers));
    }
    MI_PL_INFO& info(int g) { return *MI_getPlInfo(pl(g)); }
    static int cut_of(const ENTRY_PRM& e, const std::vector<KLV_TEXCUT>& t) {
        for (size_t c = 0; c < t.size(); c++)
            if (std::abs(e.uv[0][0] * guitest::kPage - f32(t[c].u + 1)) < 1e-3f &&
                std::abs(e.uv[0][1] * guitest::kPage - f32(t[c].v + 1)) < 1e-3f)
                return int(c);
        return -1;
    }
    std::vector<KLV_TEXCUT> faces = std::vector<KLV_TEXCUT>(8);
    std::vector<u8> kinds = std::vector<u8>(100 * kMoves, 0);
    std::vector<u8> defs2 = std::vector<u8>(140 * kMoves, 0);
    std::vector<u8> file;
};

// The windows share the corners: side 1 starts where the two sides' counts leave room.
TEST_F(GuiPlwnd, WindowsTakeTheOriginsTheHumanCountsLeave) {
    struct Case {
        std::initializer_list<int> codes;
        std::array<int, 4> origin;  // per controller, -1 none
    } cases[] = {
        {{0, 0, 1, 2}, {79, 80, 81, -1}},  // two on side 0, one on side 1
        {{0, 1, 1, 1}, {79, 80, 81, 82}},  // one and three
        {{1, 2, 2, 2}, {81, -1, -1, -1}},  // side 1 alone
        {{1, 1, 1, 2}, {79, 80, 81, -1}},  // three on side 1 alone
        {{0, 0, 0, 1}, {79, 80, 81, 82}},
    };
    for (const Case& c : cases) {
        clear();
        // side 0's controllers play its players 1, 2, ...; side 1's play 12, 13, ...
        int next[2] = {1, 12};
        std::array<int, 4> players{-1, -1, -1, -1};
        int k = 0;
        for (int code : c.codes) {
            if (code == 0 || code == 1) players[size_t(k)] = next[code]++;
            k++;
        }
        sides(c.codes, {players[0], players[1], players[2], players[3]});
        Exec();
        for (k = 0; k < 4; k++) {
            const WINDOW& w = mpWork->window[k];
            if (c.origin[size_t(k)] < 0) {
                EXPECT_EQ(w.def, nullptr) << k;
                continue;
            }
            ASSERT_NE(w.def, nullptr) << k;
            EXPECT_EQ(w.def->ply_id, 100 + players[size_t(k)]) << k;
            EXPECT_EQ(w.x, layout[size_t(c.origin[size_t(k)])].x) << "controller " << k;
            EXPECT_EQ(w.y, layout[size_t(c.origin[size_t(k)])].y) << "controller " << k;
            EXPECT_EQ(GUI::g_Work.windowDef[k], w.def);
        }
    }
}

// One digit below 10, two to 99 (in the low colour at a fifth of the maximum or less), three to
// 999 and 999 above; the bar is the GP's share of its row, never longer, and empty without a
// maximum.
TEST_F(GuiPlwnd, GpShowsItsDigitsAndBar) {
    struct Case {
        int gp, max;
        std::vector<int> cuts;  // digit cuts in drawing order
        u32 col;                // the one- and two-digit colour; 0 for three digits
        s16 bar;
    } cases[] = {
        {0, 100, {10}, 0x80800000u, 0},        {7, 100, {17}, 0x80800000u, 5},
        {20, 100, {12, 10}, 0x80800000u, 14},  {21, 100, {12, 11}, 0x80808080u, 15},
        {99, 100, {19, 19}, 0x80808080u, 71},  {100, 200, {11, 10, 10}, 0, 36},
        {999, 1000, {19, 19, 19}, 0, 71},      {1234, 1000, {19, 19, 19}, 0, 72},
        {50, 0, {15, 10}, 0x80800000u, 0},
    };
    for (const Case& c : cases) {
        klvResetOT();
        mpWork->shared[SHARED_DIGIT].col = 0;
        DrawGP_Value(c.gp, c.max, 100, 200, 0);
        const std::vector<ENTRY_PRM> s = sprites(OT_DIGIT);
        ASSERT_EQ(s.size(), c.cuts.size() + 1) << c.gp;  // the digits, then the bar
        for (size_t i = 0; i < c.cuts.size(); i++) EXPECT_EQ(cut_of(s[i], parts), c.cuts[i]) << c.gp << " digit " << i;
        if (c.col != 0) {
            EXPECT_EQ(mpWork->shared[SHARED_DIGIT].col, c.col) << c.gp;
        }
        EXPECT_EQ(mpWork->shared[SHARED_BAR].pos[1][0], c.bar) << c.gp;
        EXPECT_EQ(mpWork->shared[SHARED_BAR].pos[0][0], 100 + 1) << c.gp;
        EXPECT_EQ(mpWork->shared[SHARED_BAR].pos[0][1], 200 + 19) << c.gp;
    }
}

// The ring is filled from 30 to 90 hundredths as the Velkor points go from 0 to the maximum; a
// maximum of 0 leaves it empty.
TEST_F(GuiPlwnd, TheVelkorRingFillsFrom30To90) {
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    const WINDOW& w = mpWork->window[0];
    ASSERT_NE(w.def, nullptr);
    struct Case {
        s16 v;
        s32 max;
        int fill;
    } cases[] = {{0, kVelkorMax, 30}, {500, kVelkorMax, 60}, {999, kVelkorMax, 89},
                 {1000, kVelkorMax, 90}, {1500, kVelkorMax, 90}, {500, 0, 30}};
    for (const Case& c : cases) {
        param(2061, c.max);
        info(3).velkor = c.v;
        klvResetOT();
        render_IGV2(0, w.def, cPoint{w.x, w.y}, mpWork->window[0].sprites);
        const std::vector<ENTRY_PRM> got = sprites(OT_RING);
        klvResetOT();
        dsp_Circlegage(c.fill, 100, 1, &w.sprites[SPR_RING], 0);
        const std::vector<ENTRY_PRM> want = sprites(OT_RING);
        ASSERT_EQ(got.size(), want.size()) << c.v;
        for (size_t i = 0; i < got.size(); i++)
            for (int k = 0; k < 4; k++) {
                EXPECT_EQ(got[i].xy[k][0], want[i].xy[k][0]) << c.v;
                EXPECT_EQ(got[i].xy[k][1], want[i].xy[k][1]) << c.v;
            }
        EXPECT_EQ(sprites(OT_MARK).empty(), true);
    }
}

// At the maximum the mark cycles cuts 100, 101, 102 for three frames each, and stands on the first
// while the game is paused or the HOME menu is open.
TEST_F(GuiPlwnd, TheFullMarkCyclesAndStopsWhilePaused) {
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    const WINDOW& w = mpWork->window[0];
    info(3).velkor = kVelkorMax;
    for (const auto& [a, b] : {std::pair<u16, u16>{0, 0}, {0x4, 0}, {0, 0x400}}) {
        klvwk.pause_a = a;
        klvwk.pause_b = b;
        for (int f = 0; f < 12; f++) {
            klvwk.frame_count = f;
            klvResetOT();
            render_IGV2(0, w.def, cPoint{w.x, w.y}, mpWork->window[0].sprites);
            const std::vector<ENTRY_PRM> m = sprites(OT_MARK);
            ASSERT_EQ(m.size(), 1u);
            const int want = (a | b) ? 100 : 100 + f % 9 / 3;
            EXPECT_EQ(cut_of(m[0], parts), want) << "frame " << f << " pause " << a << "/" << b;
            EXPECT_FLOAT_EQ(m[0].xy[0][0], f32(w.x + layout[55].x)) << f;
        }
    }
}

// An empty category shows the not-available mark; with no team-mate able to help, a solo move the
// player owns lights its category and a three-man move does not.
TEST_F(GuiPlwnd, CategoryIconsTellWhatCanBeUsed) {
    constexpr int SOLO = 10, TRIO = 11;
    move(SOLO, 1, 1);
    move(TRIO, 2, 3);
    PLAYER_DEF& d = defs[0][3];
    d.waza[1][2] = s16(SOLO);
    d.waza[2][0] = s16(TRIO);
    for (PLAYER_DEF& m : defs[0]) m.body_type = 1;  // a kind no move takes as a helper
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    const WINDOW& w = mpWork->window[0];
    ASSERT_NE(w.def, nullptr);
    const bool available[4] = {false, true, false, false};
    for (int c = 0; c < 4; c++) {
        const PRIM_SPR& on = w.sprites[SPR_CATEGORY + 2 * c];
        const PRIM_SPR& off = w.sprites[SPR_CATEGORY + 2 * c + 1];
        EXPECT_EQ(on.pos[1][0] > 0, available[c]) << c;
        EXPECT_EQ(off.pos[1][0] > 0, !available[c]) << c;
        if (!available[c]) {
            EXPECT_TRUE(shows(off, parts, 75)) << c;
            EXPECT_EQ(off.pos[0][0], w.x + layout[size_t(64 + c)].x) << c;
        }
    }
    // the four shown icons go out as one batch
    klvResetOT();
    DrawSub(0, 0);
    const auto q = queued(OT_CATEGORY);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]->count, 4);
}

// A window is rebuilt only when its controller takes another player; a controller controlling
// nobody keeps his last window.
TEST_F(GuiPlwnd, AWindowFollowsItsControllersPlayer) {
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    EXPECT_EQ(mpWork->window[0].def->ply_id, 103);
    mpWork->window[0].sprites[SPR_FACE].col = 1;  // a mark a rebuild would overwrite
    Exec();
    EXPECT_EQ(mpWork->window[0].sprites[SPR_FACE].col, 1u);
    control(0, 5);
    Exec();
    EXPECT_EQ(mpWork->window[0].def->ply_id, 105);
    EXPECT_NE(mpWork->window[0].sprites[SPR_FACE].col, 1u);
    info(5).gp = 42;
    control(0, -1);
    ASSERT_EQ(MI_getUserPLYID(0), 0);
    Exec();
    EXPECT_EQ(mpWork->window[0].def->ply_id, 105);
    EXPECT_NE(mpWork->window[0].gp, 42);  // not updated while nobody is controlled
}

// The recovery animation plays while the controller's gauge is refilled and ends with it.
TEST_F(GuiPlwnd, TheRecoveryAnimationFollowsTheRefill) {
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    EXPECT_EQ(mpWork->window[0].recovering, 0);
    match_info.ig_use_time[3] = 30.0f;
    match_info.ig_use_from[3] = 0;
    Exec();
    EXPECT_EQ(mpWork->window[0].recovering, 1);
    EXPECT_NE(mSs3.SlotFlags(0), 0u);
    match_info.ig_use_time[3] = 0.0f;
    Exec();
    EXPECT_EQ(mpWork->window[0].recovering, 0);
}

// On request a window shows a given player of a side, and keeps its last player when asked for
// one who is not entered.
TEST_F(GuiPlwnd, AWindowOnRequestShowsAnEnteredPlayer) {
    klvResetOT();
    match_gui_disp_plwnd(1, 115, 2);
    const WINDOW& w = mpWork->window[2];
    ASSERT_NE(w.def, nullptr);
    EXPECT_EQ(w.def->ply_id, 115);
    EXPECT_EQ(w.x, layout[81].x);
    EXPECT_FALSE(sprites(OT_DIGIT).empty());
    match_gui_disp_plwnd(1, 999, 2);
    EXPECT_EQ(w.def->ply_id, 115);
    match_gui_disp_plwnd(1, 115, 7);  // no such window: nothing
}

// In a manager's recovery area the glow pulses from 48 up to 128 and back every 45 frames; out of
// it nothing glows. A player with a fused form wears the badge until he fuses.
TEST_F(GuiPlwnd, TheRecoveryAreaGlowsAndAFusablePlayerWearsTheBadge) {
    constexpr s16 OT_GLOW = 0x1003, OT_BADGE = 0x100f;
    sides({0, 2, 2, 2}, {3, -1, -1, -1});
    Exec();
    klvResetOT();
    DrawSub(0, 0);
    EXPECT_TRUE(sprites(OT_GLOW).empty());
    match_info.ply_flag22[3] = 1;
    for (const auto& [frame, alpha] : {std::pair{0, 48u}, {11, 103u}, {22, 127u}, {34, 103u}, {45, 48u}}) {
        klvwk.frame_count = frame;
        klvResetOT();
        DrawSub(0, 0);
        EXPECT_EQ(sprites(OT_GLOW).size(), 1u) << frame;
        EXPECT_EQ(mpWork->shared[SHARED_GLOW].col >> 24, alpha) << frame;
    }
    // the badge shares its layer with the GP bar's frame
    const size_t plain = sprites(OT_BADGE).size();
    defs[0][3].flags = 0x00100000;
    klvResetOT();
    DrawSub(0, 0);
    EXPECT_EQ(sprites(OT_BADGE).size(), plain + 1);
    defs[0][3].flags = 0x00300000;  // fused
    Exec();
    klvResetOT();
    DrawSub(0, 0);
    EXPECT_EQ(sprites(OT_BADGE).size(), plain);
    EXPECT_EQ(mpWork->window[0].fused, 1);
}

}  // namespace
