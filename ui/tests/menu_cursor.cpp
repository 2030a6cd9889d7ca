// The menus' cursor rules (wrap, key repeat, ties, paging), scrolled lists, button slots, the
// dimming rectangle and the teams' face-texture pages.
#include <gtest/gtest.h>

#include <vector>

#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/MenuWork.h"
#include "ui/tests/ssad_testing.h"

namespace {

enum : u32 { L = 0x100, R = 0x200, D = 0x400, U = 0x800 };

// A pad whose buttons are freshly pressed (fresh) or only repeating (the repeat word).
PAD_DATA pad(u32 fresh, u32 repeat = 0) {
    PAD_DATA p{};
    p.pressed = fresh;
    p.repeat = repeat | fresh;
    return p;
}

struct Move {
    int from;
    PAD_DATA pad;
    unsigned long flags;
    int to, dx, dy;
};

void check(const std::vector<Move>& cases, int count, int cols, int mode) {
    for (size_t i = 0; i < cases.size(); i++) {
        const Move& m = cases[i];
        int c = m.from, dx = 9, dy = 9;
        MenuWork_CursorMove(&c, &dx, &dy, &m.pad, count, cols, mode, m.flags);
        EXPECT_EQ(c, m.to) << "case " << i;
        EXPECT_EQ(dx, m.dx) << "case " << i;
        EXPECT_EQ(dy, m.dy) << "case " << i;
    }
}

TEST(MenuCursor, AGridOfEightInThreeColumnsWrapsEachColumnOnAFreshPressOnly) {
    check({
              {7, pad(D), 0, 1, 0, 1},        // last row, second column: down wraps to the top
              {7, pad(0, D), 0, 7, 0, 0},     // on key repeat it stops
              {2, pad(U), 0, 5, 0, -1},       // the third column has two rows
              {2, pad(0, U), 0, 2, 0, 0},
              {5, pad(D), 0, 2, 0, 1},        // and wraps back from its second row
              {4, pad(D), 0, 7, 0, 1},
              {7, pad(0, D), 0x8, 1, 0, 1},   // flag 0x8 wraps on repeat too
              {7, pad(D), 0x20, 7, 0, 0},     // flag 0x20 never wraps
              {6, pad(R), 0, 7, 1, 0},        // the short last row is two wide
              {7, pad(R), 0, 6, 1, 0},
              {4, pad(D | R), 0, 6, 1, 1},  // down to 7, then right wraps in the short row
          },
          8, 3, 0);
}

TEST(MenuCursor, LeftAtTheRowStartWrapsByTheFlags) {
    check({
              {3, pad(L), 0, 5, -1, 0},
              {3, pad(0, L), 0, 3, 0, 0},
              {3, pad(0, L), 0x4, 5, -1, 0},
              {3, pad(L), 0x10, 3, 0, 0},
              {3, pad(0, L), 0x14, 3, 0, 0},
              {4, pad(0, L), 0, 3, -1, 0},    // inside the row repeat moves
              {4, pad(0, L), 0x40, 4, 0, 0},  // fresh presses only
              {4, pad(L), 0x1, 4, 0, 0},      // horizontal input ignored
          },
          9, 3, 0);
}

TEST(MenuCursor, TiesCancelUnlessAFlagNamesTheWinner) {
    check({
              {4, pad(L | R), 0, 4, 0, 0},
              {4, pad(L | R), 0x8000, 3, -1, 0},
              {4, pad(L | R), 0x10000, 5, 1, 0},
              {4, pad(U | D), 0, 4, 0, 0},
              {4, pad(U | D), 0x2000, 1, 0, -1},
              {4, pad(U | D), 0x4000, 7, 0, 1},
              // one axis a frame: vertical read first, left wins a tie
              {4, pad(U | L), 0x1000, 1, 0, -1},
              {4, pad(U | L), 0x21000, 3, -1, 0},
              {4, pad(L | R), 0x1000, 3, -1, 0},
              {4, pad(L | R), 0x11000, 5, 1, 0},
              {4, pad(U | D), 0x1000, 1, 0, -1},
              {4, pad(U | D), 0x5000, 7, 0, 1},
          },
          9, 3, 0);
}

TEST(MenuCursor, PagingAndFullGridModes) {
    // mode 1: the first row reports the direction and stays
    check({
              {2, pad(R), 0, 2, 1, 0},
              {2, pad(0, R), 0, 2, 0, 0},
              {2, pad(0, R), 0x4, 2, 1, 0},
              {2, pad(R), 0x10, 2, 0, 0},
              {6, pad(R), 0, 7, 1, 0},
          },
          20, 4, 1);
    // mode 2: the grid counts as full, a move past the last item lands on it
    check({
              {2, pad(U), 0, 7, 0, -1},
              {1, pad(U), 0, 7, 0, -1},
              {2, pad(D), 0, 5, 0, 1},
          },
          8, 3, 2);
}

TEST(MenuCursor, NothingMovesWithoutACursorPadOrItems) {
    PAD_DATA p = pad(D);
    int c = 0;
    EXPECT_FALSE(MenuWork_CursorMove(&c, nullptr, 5, 1, 0, 0));
    EXPECT_FALSE(MenuWork_CursorMove(nullptr, &p, 5, 1, 0, 0));
    EXPECT_FALSE(MenuWork_CursorMove(&c, &p, 0, 1, 0, 0));
    EXPECT_FALSE(MenuWork_CursorMove(&c, &p, 5, 0, 0, 0));
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(MenuWork_CursorMove(&c, &p, 5, 9, 0, 0)) << "columns are clamped to the count: one row";
    EXPECT_EQ(c, 0) << "a single row wraps vertically onto itself";
    // The one-axis forms: a stick press counts like a button
    PAD_DATA s{};
    s.stick_pressed = s.stick_repeat = R | D;
    int dx = 0, dy = 0;
    c = 1;
    EXPECT_TRUE(MenuWork_CursorMoveXOnly(&c, &dx, &s, 4, MWCSR_NO_X));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(dx, 1);
    c = 1;
    EXPECT_TRUE(MenuWork_CursorMoveYOnly(&c, &dy, &s, 4, MWCSR_NO_Y));
    EXPECT_EQ(c, 2);
    EXPECT_EQ(dy, 1);
}

TEST(MenuCursor, ScrollKeepsTheCursorOffTheEdgesButAtTheEnds) {
    struct Case {
        int cursor, scroll, count, cols, visible, want;
    };
    for (const Case& c : {Case{9, 0, 30, 1, 5, 6}, Case{28, 0, 30, 1, 5, 25}, Case{3, 0, 30, 1, 5, 0},
                          Case{5, 3, 30, 1, 5, 3}, Case{4, 3, 30, 1, 5, 3}, Case{3, 3, 30, 1, 5, 2},
                          Case{2, 0, 4, 1, 5, 0}, Case{14, 0, 30, 3, 4, 2}})
        EXPECT_EQ(MenuWork_CalcScrollY(c.cursor, c.scroll, c.count, c.cols, c.visible), c.want)
            << c.cursor << " " << c.scroll << " " << c.count << "/" << c.cols;
}

TEST(MenuCursor, ButtonSlots) {
    EXPECT_EQ(MenuWork_GetButtonSsaIdx(2, 0), 1);
    EXPECT_EQ(MenuWork_GetButtonSsaIdx(2, 1), 2);
    EXPECT_EQ(MenuWork_GetButtonSsaIdx(2, 2), 0);
    EXPECT_EQ(MenuWork_GetButtonSsaIdx(2, 3), 3);
}

TEST(MenuCursor, FacePagesByTeam) {
    _stTeamFaceTex::init();
    _stTeamFaceTex::setTexpage(3, 120);
    _stTeamFaceTex::setTexpage(27, 121);
    _stTeamFaceTex::setTexpage(29, 122);  // outside the table: ignored
    EXPECT_EQ(_stTeamFaceTex::getTexpageFromTeam(3), 120);
    EXPECT_EQ(_stTeamFaceTex::getTexpageFromTeam(102), 121);
    EXPECT_EQ(_stTeamFaceTex::getTexpageFromTeam(25), -1);
    EXPECT_EQ(_stTeamFaceTex::getTexpageFromTeam(4), -1);
    // the labels come from the team information table
    std::vector<u8> info(100 * 120, 0);
    put_be32(&info[100 * 89 + 36], 31000);
    put_be32(&info[100 * 89 + 40], 31001);
    app_wk.team_info = info.data();
    app_wk.team_info_num = 120;
    EXPECT_EQ(_stTeamFaceTex::getFlabScout(26), 31000);
    EXPECT_EQ(_stTeamFaceTex::getFlabTeamN(26), 31001);
    EXPECT_EQ(_stTeamFaceTex::getFlabScout(1), -1) << "no label";
    EXPECT_EQ(_stTeamFaceTex::getFlabScout(29), -1);
    app_wk.team_info = nullptr;
    app_wk.team_info_num = 0;
    _stTeamFaceTex::init();
}

class MenuDraw : public ssadtest::SsadTest {
protected:
    void SetUp() override {
        SsadTest::SetUp();
        klvResetOT();
    }
    static std::vector<ENTRY_PRM> queued(int layer) {
        klvSetSprtMend();
        std::vector<ENTRY_PRM> v;
        for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* e = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            for (int k = 0; k < e->count; k++) v.push_back(klvPtr<ENTRY_PRM>(e->prm)[k]);
        }
        return v;
    }
};

TEST_F(MenuDraw, TheMaskAndCellsMoveLeftOnANarrowScreen) {
    const u8 wide = klvwk.wide;
    for (int w : {1, 0}) {
        klvwk.wide = u8(w);
        klvResetOT();
        disp_bmask(300, 0x40000000, 0, 0, 852, 480);
        const std::vector<ENTRY_PRM> m = queued(300);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_FLOAT_EQ(m[0].xy[0][0], w ? 0.0f : -106.0f);
        EXPECT_EQ(m[0].col[0], 0x40000000u);
    }
    klvwk.wide = wide;
}

}  // namespace
