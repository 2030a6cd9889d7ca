// Sprite builders: cuts and layout cells to sprites, scaling about a box, the circular gauge.
#include "library/tests/lib_testing.h"
#include "app/nc6uty_sprt.h"

#include <gtest/gtest.h>

#include "app/file.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/os/os.h"

namespace {

class Sprt : public testing::Test {
protected:
    static void SetUpTestSuite() {
        libtest::start2D();
    }
    void SetUp() override {
        klvResetOT();
        klvSetSprtMend();
    }
};

TEST_F(Sprt, CutModeOneInSixteenthsShrinksSizeAndInsetsTexture) {
    KLV_TEXCUT c{};
    c.u = 40, c.v = 8, c.w = 30, c.h = 20, c.kind = 3, c.col = 0x80102030u;
    PRIM_SPR p{};
    make_sprtprim(&c, &p, 160, 320, 0x10 | 0x0, 1.0f);
    EXPECT_EQ(p.attr, 0x24u | SPR_SUBPIXEL);
    EXPECT_EQ(p.col, 0x80102030u);
    EXPECT_EQ(p.pos[0][0], 160);
    EXPECT_EQ(p.pos[0][1], 320);
    EXPECT_EQ(p.pos[1][0], 28 * 16);
    EXPECT_EQ(p.pos[1][1], 18 * 16);
    EXPECT_EQ(p.uv[0][0], 41 * 16);
    EXPECT_EQ(p.uv[0][1], 9 * 16);
    EXPECT_EQ(p.uv[1][0], 28 * 16);
    EXPECT_EQ(p.uv[1][1], 18 * 16);
    // Mode 2 takes the rectangle exactly; half alpha adds the blend bit; 0x20 lays out for 852.
    make_sprtprim(&c, &p, 5, 6, 0x22, 0.5f);
    EXPECT_EQ(p.attr, 0x24u | SPR_SEMI1 | SPR_WIDE | 0x10000u);
    EXPECT_EQ(p.col, 0x40102030u);
    EXPECT_EQ(p.pos[1][0], 30);
    EXPECT_EQ(p.uv[0][0], 40 * 16);
    EXPECT_EQ(p.uv[1][1], 20 * 16);
}

TEST_F(Sprt, LayoutCellsFlipOnNegativeSizes) {
    STRUC_LAYOUT l{};
    l.x = 10, l.y = 20, l.w = 16, l.h = 8, l.tu = 2, l.tv = 4, l.dw = 40, l.dh = -30, l.kind = 2;
    l.col = 0x60AABBCCu;
    PRIM_SPR p{};
    make_sprt_layout(&l, &p, 0x2, -2000, -2000, 1.0f);
    EXPECT_EQ(p.attr, 0x21u | SPR_FREE_POS);
    // upside down: top corners at y + 30, bottom corners one pixel below the unflipped top
    const int want[4][2] = {{10, 50}, {50, 50}, {50, 21}, {10, 21}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p.pos[i][0], want[i][0]) << i;
        EXPECT_EQ(p.pos[i][1], want[i][1]) << i;
    }
    EXPECT_EQ(p.uv[0][0], 2 * 16);
    EXPECT_EQ(p.uv[1][0], 16 * 16);
    // A negative width swaps left and right; alpha keeps the kind's own blend bits.
    l.dw = -40, l.dh = 30, l.kind = 3;
    make_sprt_layout(&l, &p, 0x0, 100, -2000, 0.5f);
    EXPECT_EQ(p.attr, 0x24u | SPR_FREE_POS);
    EXPECT_EQ(p.col, 0x30AABBCCu);
    EXPECT_EQ(p.pos[0][0], 140);
    EXPECT_EQ(p.pos[1][0], 100);
    EXPECT_EQ(p.pos[0][1], 20);
    EXPECT_EQ(p.pos[2][1], 50);
    // Plain kind with alpha below 1 gets the blend bit; positive sizes give a rectangle.
    l.dw = 40, l.kind = 0;
    make_sprt_layout(&l, &p, 0x1, 7, 8, 0.25f);
    EXPECT_EQ(p.attr, 0x20u | SPR_SEMI1);
    EXPECT_EQ(p.pos[0][0], 7);
    EXPECT_EQ(p.pos[1][0], 40);
    EXPECT_EQ(p.pos[1][1], 30);
}

TEST_F(Sprt, ScaleKeepsTheBoxCentre) {
    PRIM_SPR p{};
    set_prim_scale(&p, 10, 20, 100, 50, 50);
    EXPECT_EQ(p.pos[0][0], 35);
    EXPECT_EQ(p.pos[0][1], 32);
    EXPECT_EQ(p.pos[1][0], 50);
    EXPECT_EQ(p.pos[1][1], 25);
    set_prim_scale(&p, 10, 20, 101, 50, 200);
    EXPECT_EQ(p.pos[0][0], 10 - 101 / 2);
    EXPECT_EQ(p.pos[1][0], 202);
}

// The sprites a gauge queues, read back from the packet buffer as corner positions.
struct Gauge {
    int count;
    f32 xy[8][4][2];
};

Gauge run_gauge(int value, int max, int anticlockwise, int no_draw) {
    PRIM_SPR t{};
    t.tex = -1;
    t.layer = 100;
    t.col = 0x80808080u;
    t.pos[0][0] = 100, t.pos[0][1] = 200, t.pos[1][0] = 64, t.pos[1][1] = 32;
    // Two sprites first (the first in a layer may take more), to learn how many bytes each takes.
    PRIM_SPR probe = t;
    klvSetSprt(&probe);
    u8* a = klvsys.pkt_ptr;
    klvSetSprt(&probe);
    int stride = int(klvsys.pkt_ptr - a);
    u8* b = klvsys.pkt_ptr;
    dsp_Circlegage(value, max, anticlockwise, &t, no_draw);
    Gauge g{};
    g.count = int(klvsys.pkt_ptr - b) / stride;
    for (int k = 0; k < g.count && k < 8; k++) {
        const ENTRY_PRM* prm = reinterpret_cast<const ENTRY_PRM*>(b + stride * (k + 1) - sizeof(ENTRY_PRM));
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 2; j++) g.xy[k][i][j] = prm->xy[i][j];
    }
    return g;
}

TEST_F(Sprt, CircleGaugeSegments) {
    // max 100: step 12
    const struct {
        int value, anticlockwise, no_draw, count;
    } cases[] = {{0, 0, 0, 0}, {6, 0, 0, 1}, {12, 0, 0, 1}, {95, 0, 0, 8},
                 {96, 0, 0, 8}, {500, 0, 0, 8}, {96, 0, 1, 0}, {12, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        klvResetOT();
        Gauge g = run_gauge(c.value, 100, c.anticlockwise, c.no_draw);
        EXPECT_EQ(g.count, c.count);
    }
    // Grid: columns 100, 132, 164; rows 200, 216, 232; the first point is the top centre.
    klvResetOT();
    Gauge full = run_gauge(12, 100, 0, 0);
    const f32 seg0[4][2] = {{132, 216}, {164, 200}, {164, 200}, {132, 200}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(full.xy[0][i][0], seg0[i][0]) << i;
        EXPECT_EQ(full.xy[0][i][1], seg0[i][1]) << i;
    }
    // Half of the first segment: corner 1 at the centre, corner 2 halfway along the edge.
    klvResetOT();
    Gauge half = run_gauge(6, 100, 0, 0);
    const f32 part[4][2] = {{132, 216}, {132, 216}, {148, 200}, {132, 200}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(half.xy[0][i][0], part[i][0]) << i;
        EXPECT_EQ(half.xy[0][i][1], part[i][1]) << i;
    }
    // Anticlockwise starts towards the top left; the full circle ends back at the top centre.
    klvResetOT();
    Gauge acw = run_gauge(12, 100, 1, 0);
    EXPECT_EQ(acw.xy[0][2][0], 100.0f);
    klvResetOT();
    Gauge all = run_gauge(96, 100, 0, 0);
    EXPECT_EQ(all.xy[7][3][0], 100.0f);  // point 7: (0, 0)
    EXPECT_EQ(all.xy[7][2][0], 132.0f);  // point 8: the top centre again
    EXPECT_EQ(all.xy[7][2][1], 200.0f);
}

}  // namespace
