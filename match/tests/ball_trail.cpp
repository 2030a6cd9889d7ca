// The ball trail's tube: rings rebuilt from the log's points and the quads sent to the graphics
// processor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/tests/g3d_testing.h"
#include "platform/gx/gx_state.h"
#include "tools/lib/effect_build.h"
#include "match/tests/ball_testing.h"
#include "platform/gx/gx_host.h"

using balltest::BallWorld;

namespace {

// The trail resource: the first kind's texture, plain white.
struct TrailWorld : BallWorld {
    std::vector<unsigned char> glb;
    nw4r::g3d::ResFile file;
    TrailWorld() {
        file = g3dtest::build(
            "file tail.glb\n"
            "tex ball_tail01 8 8 255 255 255 255\n"
            "model tail\n"
            "node tail - 0 0 0\n",
            &glb);
        app_wk.balltail_obj = file.p;
    }
    ~TrailWorld() {
        app_wk.balltail_obj = nullptr;
        file.Release();
    }
    // A log holding the points newest first (collision frame).
    BCTRL_LOG* Log(std::initializer_list<colli::_Vec3D> newest_first) {
        BCTRL_LOG* l = &bctrl_get_logwork()->logs[0];
        l->use = 1;
        l->alpha = 1.0f;
        l->tail = BALL_TAIL_01;
        l->num = 0;
        l->top = 0;
        std::vector<colli::_Vec3D> pts(newest_first);
        for (size_t k = pts.size(); k-- > 0;) {
            l->top = (l->top + 1) % BCTRL_LOG_PT_NUM;
            l->pt[l->top][0] = pts[k].x, l->pt[l->top][1] = pts[k].y, l->pt[l->top][2] = pts[k].z;
            l->num++;
        }
        return l;
    }
    // Draws one log, capturing what reaches the graphics processor.
    void Draw(BCTRL_LOG* l) {
        GXHostCaptureStart();
        bctrl_ball_effect_drawsub(l);
        GXHostCaptureStop();
    }
};

f32 RingRadius(const BCTRL_LOG* l, int r, const colli::_Vec3D& c) {
    const f32* p = l->ring_pos[r][0];
    return std::sqrt((p[0] - c.x) * (p[0] - c.x) + (p[1] - c.y) * (p[1] - c.y) + (p[2] - c.z) * (p[2] - c.z));
}

}  // namespace

// Which points make rings: one point none; two points two rings; a point nearer than 0.01 to the
// last accepted one none (though it counts); a vertical segment none.
TEST(BallTrail, RingsFromPoints) {
    TrailWorld w;
    struct Case {
        const char* what;
        std::vector<colli::_Vec3D> pts;
        int rings;
    };
    const Case cases[] = {
        {"one point", {{0, 1, 0}}, 0},
        {"two points", {{0, 1, 0}, {1, 1, 0}}, 2},
        {"a point too near", {{0, 1, 0}, {0.005f, 1, 0}}, 0},
        {"near point skipped, far kept", {{0, 1, 0}, {0.005f, 1, 0}, {1, 1, 0}}, 2},
        {"vertical segment", {{0, 1, 0}, {0, 2, 0}}, 0},
        {"three points: a middle ring between the last two", {{0, 1, 0}, {1, 1, 0}, {2, 1.2f, 0.3f}}, 4},
    };
    for (const Case& c : cases) {
        BCTRL_LOG* l = &bctrl_get_logwork()->logs[0];
        l->use = 1, l->alpha = 1.0f, l->tail = BALL_TAIL_01, l->num = 0, l->top = 0;
        for (size_t k = c.pts.size(); k-- > 0;) {
            l->top = (l->top + 1) % BCTRL_LOG_PT_NUM;
            l->pt[l->top][0] = c.pts[k].x, l->pt[l->top][1] = c.pts[k].y, l->pt[l->top][2] = c.pts[k].z;
            l->num++;
        }
        w.Draw(l);
        EXPECT_EQ(l->num, int(c.pts.size())) << c.what;
        EXPECT_EQ(l->ring_num, c.rings) << c.what;
        EXPECT_EQ(GXHostCapturedBegins(), c.rings >= 2 ? 1u : 0u) << c.what;
    }
}

// Two points: one band of 8 quads; the tube starts at 0.8 of the ball's radius and ends at
// nothing; vertex 8 closes the ring at t 1.0; positions leave in the 3D library's frame.
TEST(BallTrail, OneBand) {
    TrailWorld w;
    ASSERT_FLOAT_EQ(bctrl_get_ball_radius(), 0.11f);
    const colli::_Vec3D n{2, 1, 3}, o{4, 1, 3};
    BCTRL_LOG* l = w.Log({n, o});
    w.Draw(l);
    ASSERT_EQ(l->ring_num, 2);
    ASSERT_EQ(GXHostCapturedBegins(), 1u);
    const GXHostBegin b = GXHostCapturedBegin(0);
    EXPECT_EQ(b.prim, GX_QUADS);
    EXPECT_EQ(b.fmt, GX_VTXFMT0);
    EXPECT_EQ(b.nverts, 32);
    EXPECT_EQ(GXHostCapturedPositions(), 32u);
    EXPECT_EQ(GXHostCapturedTexCoords(), 32u);

    EXPECT_NEAR(RingRadius(l, 0, n), 0.088f, 1e-5f);
    EXPECT_NEAR(RingRadius(l, 1, o), 0.0f, 1e-5f);
    for (int r = 0; r < 2; r++) {
        for (int k = 0; k < 3; k++) EXPECT_EQ(l->ring_pos[r][8][k], l->ring_pos[r][0][k]);
        EXPECT_EQ(l->ring_uv[r][8][1], 1.0f);
        EXPECT_EQ(l->ring_uv[r][8][0], l->ring_uv[r][0][0]);
        EXPECT_EQ(l->ring_uv[r][3][1], 0.375f);
    }
    EXPECT_EQ(l->ring_uv[0][0][0], 0.0f);
    EXPECT_EQ(l->ring_uv[1][0][0], 1.0f);
    // the ring's vertices stand at right angles to the segment (along x), 45 degrees apart
    for (int i = 0; i < 8; i++) EXPECT_NEAR(l->ring_pos[0][i][0], n.x, 1e-6f) << i;
    EXPECT_NEAR(std::fabs(l->ring_pos[0][2][1] - n.y), 0.088f, 1e-5f);

    // the first quad: ring 0 vertex 1, ring 0 vertex 0, ring 1 vertex 0, ring 1 vertex 1, as (z, y, -x)
    const int order[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int v = 0; v < 4; v++) {
        f32 p[3], t[2];
        GXHostCapturedPosition(u32(v), p);
        GXHostCapturedTexCoord(u32(v), t);
        const f32* want = l->ring_pos[order[v][0]][order[v][1]];
        EXPECT_EQ(p[0], want[2]) << v;
        EXPECT_EQ(p[1], want[1]) << v;
        EXPECT_EQ(p[2], -want[0]) << v;
        EXPECT_EQ(t[0], l->ring_uv[order[v][0]][order[v][1]][0]) << v;
        EXPECT_EQ(t[1], l->ring_uv[order[v][0]][order[v][1]][1]) << v;
    }
}

// Without the kind's texture in the trail resource the rings are built but nothing is drawn.
TEST(BallTrail, MissingTextureDrawsNothing) {
    TrailWorld w;
    BCTRL_LOG* l = w.Log({{0, 1, 0}, {1, 1, 0}});
    l->tail = BALL_TAIL_MGCOM;
    w.Draw(l);
    EXPECT_EQ(l->ring_num, 2);
    EXPECT_EQ(GXHostCapturedBegins(), 0u);
}

// The band's colour is white with the log's opacity: 255 x alpha as the channel's material and
// ambient alpha.
TEST(BallTrail, OpacityFollowsTheLog) {
    TrailWorld w;
    const struct {
        f32 alpha;
        u8 a;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.2f, 51}, {0.0f, 0}};
    for (const auto& c : cases) {
        BCTRL_LOG* l = w.Log({{0, 1, 0}, {1, 1, 0}});
        l->alpha = c.alpha;
        gxi::gxwk.mat[0] = gxi::gxwk.amb[0] = GXColor{1, 2, 3, 4};
        w.Draw(l);
        ASSERT_EQ(GXHostCapturedBegins(), 1u) << c.alpha;
        EXPECT_EQ(gxi::gxwk.mat[0].a, c.a) << c.alpha;
        EXPECT_EQ(gxi::gxwk.amb[0].a, c.a) << c.alpha;
        EXPECT_EQ(gxi::gxwk.mat[0].r, 255) << c.alpha;
        EXPECT_EQ(gxi::gxwk.amb[0].b, 255) << c.alpha;
    }
}

// The ball's draw procedure draws the scene's particles only while the library leaves them to it
// (bit 26 of its flag word).
TEST(BallTrail, ParticlesOnlyWithTheLibrarysBit) {
    g3dtest::startScene();
    klvEffReset();
    klvEffInit(nullptr, 2, 2, 2, 2);
    std::vector<u8> e, t;
    std::string err;
    ASSERT_TRUE(effbuild::build("emitter DOT frames=1 rate=1 life=10 col0=FF0000FF col1=0000FF00 size0=20 size1=40\n",
                                &e, &t, &err))
        << err;
    u8* eff = static_cast<u8*>(klvMemGet(u32(e.size()), 32, 0));
    u8* tex = static_cast<u8*>(klvMemGet(t.empty() ? 32 : u32(t.size()), 32, 0));
    std::memcpy(eff, e.data(), e.size());
    if (!t.empty()) std::memcpy(tex, t.data(), t.size());
    klvEffAddPrj(eff, u32(e.size()), tex, u32(t.size()));
    klvEffRelocate();
    const f32 pos[3] = {0, 0, 0};
    ASSERT_NE(klvEffCreate("DOT", 0.0f, pos), 0u);
    Mtx cam;
    PSMTXIdentity(cam);
    for (int i = 0; i < 3; i++) klvEffCalc(cam, pos, 0.1f, 100.0f);
    PSMTXTrans(klvsys.cam_mtx, 0.0f, 0.0f, -5.0f);
    BCTRL_LOGWORK* logs = bctrl.log;
    bctrl.log = nullptr;  // no trails: only the particles can draw
    for (bool bit : {false, true}) {
        if (bit) klvwk.flag |= 1u << 26;
        else klvwk.flag &= ~(1u << 26);
        GXHostCaptureStart();
        bctrl_ball_effect_draw(nullptr, false);
        GXHostCaptureStop();
        EXPECT_EQ(GXHostCapturedBegins() > 0, bit) << bit;
        // never in the opaque pass
        GXHostCaptureStart();
        bctrl_ball_effect_draw(nullptr, true);
        GXHostCaptureStop();
        EXPECT_EQ(GXHostCapturedBegins(), 0u) << bit;
    }
    klvwk.flag &= ~(1u << 26);
    bctrl.log = logs;
    klvEffReset();
}
