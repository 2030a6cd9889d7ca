// A ball shot into net 0 and caught, seen from the pitch through the scene's camera: the net is
// drawn by its own immediate-mode drawing with the goal-net texture, the ball as a small sphere.
// With NET_SHOT=FILE.png set, the picture is also written there to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/file_res.h"
#include "colli/tests/net_testing.h"
#include "library/klv_scene.h"
#include "library/tests/lib_testing.h"
#include "platform/host/present.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/resdata_build.h"

using namespace colli;

namespace {

// The ball as a sphere of black and white bands, drawn in the camera's view.
void DrawBall(const Mtx view, const _Vec3D& c, f32 r) {
    // The view matrix stands in as the position matrix, so the vertices below are given in world
    // space and c needs no transform of its own.
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
    // With culling off both sides of the sphere are drawn; the depth test and depth writes let the
    // near bands cover the far ones.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetCullMode(GX_CULL_NONE);
    const int rings = 12, segs = 16;
    for (int i = 0; i < rings; i++) {
        // The count must match the vertices sent before GXEnd: 17 columns of two, 34 in all. The
        // last column repeats the first angle to close the seam.
        GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 2 * (segs + 1));
        for (int j = 0; j <= segs; j++) {
            for (int k = 0; k < 2; k++) {
                f32 th = f32(M_PI) * f32(i + k) / rings, ph = 2.0f * f32(M_PI) * f32(j) / segs;
                f32 shade = 0.55f + 0.45f * std::cos(th - 0.6f);
                u32 g = u32(255.0f * shade);
                // Patches of three rings by four segments alternate, the dark ones at a fifth of
                // the brightness. The multiplication copies g into red, green and blue: 255 gives
                // 0xFFFFFF00, its dark partner 51 gives 0x33333300. Equal channels are what the
                // grey test further down looks for.
                u32 col = ((i / 3 + j / 4) % 2) ? (g / 5) * 0x01010100u : g * 0x01010100u;
                GXPosition3f32(c.x + r * std::sin(th) * std::cos(ph), c.y + r * std::cos(th),
                               c.z + r * std::sin(th) * std::sin(ph));
                GXColor1u32(col | 0xFF);
            }
        }
        GXEnd();
    }
}

TEST(GoalNetShot, BallCaughtInNetZero) {
    libtest::start2D(200, 0x80000);
    ASSERT_EQ(klvCreateScene(64, 64, 8, 8), 1);
    static std::vector<u8> tpl = goalnetTpl(32);
    static u8* texbuf = static_cast<u8*>(klvMemGet(0x10000, 32, KLV_MEM1));
    klvTplOpen(tpl.data(), u32(tpl.size()), TPAGE_GOALNET, texbuf, 0x10000);

    nettest::Params();
    nettest::WorkPool();
    nettest::Ball ball;
    nettest::MakeBall(&ball);
    nettest::MatchNets();
    nettest::Shoot(&ball, {-44.0f, 1.2f, -1.2f}, {-20.0f, 0.0f, -2.0f});
    int carried = 0;
    // The frames in which the net holds the ball are summed and need not be consecutive. The limit
    // of 40 ends the loop when the ball is not caught, and the assertion after it then fails.
    for (int f = 0; f < 40 && carried < 6; f++) {
        nettest::Frame(&ball);
        if (GoalNet_ChkStick(0)) carried++;
    }
    ASSERT_EQ(carried, 6) << "caught and carried";
    ASSERT_TRUE(GoalNet_ChkGoal(0));

    // the camera on the pitch, looking into the goal from half left
    nw4r::g3d::Camera cam = klvGetScnRoot()->GetCamera(0);
    cam.Init(640, 456);
    cam.SetPerspective(40.0f, 640.0f / 456.0f, 0.1f, 200.0f);
    cam.SetPosition({-45.2f, 1.9f, 2.6f});
    nw4r::g3d::PostureInfo pi{0, {0, 1, 0}, {-48.6f, 1.0f, -0.6f}, 0.0f};
    cam.SetPosture(pi);
    cam.UpdateCameraMtx(true);
    cam.SetViewport(0, 0, 640, 456);
    cam.SetScissor(0, 0, 640, 456);
    cam.GXSetViewport();

    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetColorUpdate(GX_TRUE);
    for (u32 y = 0; y < 456; y++)
        for (u32 x = 0; x < 640; x++) {
            // The frame buffer is cleared by hand. This green has red 46 and green 125, 79 apart,
            // so untouched background cannot pass the grey test (difference below 24). The largest
            // depth lets the ball pass its less-or-equal test.
            GXHostSetEfbColor(x, y, 0x2E7D32FF);
            GXHostSetEfbZ(x, y, 0xFFFFFF);
        }
    Mtx view;
    cam.GetCameraMtx(view);
    cam.GXSetProjection();
    _Vec3D p;
    // The ball's body is kept in collision coordinates; both the drawing and the projection to the
    // screen need the converted point.
    CoordinateCollisionToNw4r(&p, &ball.body->pos);
    DrawBall(view, p, 0.11f);
    GoalNet_Draw();
    // Drawing has to be finished before the pixels are read back below.
    GXDrawDone();

    // the ball is there and the net is drawn over the green: light mesh lines around the ball
    Vec screen;
    cam.Project(&screen, {p.x, p.y, p.z});
    const int bx = int(screen.x), by = int(screen.y);
    ASSERT_TRUE(bx > 10 && bx < 630 && by > 10 && by < 446);
    int ballPx = 0, net = 0;
    for (int y = 0; y < 456; y++)
        for (int x = 0; x < 640; x++) {
            u32 c = GXHostGetEfbColor(u32(x), u32(y));
            u32 r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
            bool grey = std::abs(int(r) - int(g)) < 24 && std::abs(int(g) - int(b)) < 24;
            // The window reaches 11 pixels each way from the projected centre, 23 by 23. Any grey
            // inside it counts for the ball, mesh lines included; outside it only grey with red
            // above 90 counts for the net.
            if (grey && std::abs(x - bx) < 12 && std::abs(y - by) < 12) ballPx++;
            else if (grey && r > 90) net++;
        }
    EXPECT_GT(ballPx, 40);
    EXPECT_GT(net, 5000);
    if (const char* out = std::getenv("NET_SHOT")) {
        std::vector<u8> rgb(640 * 456 * 3);
        for (u32 y = 0; y < 456; y++)
            for (u32 x = 0; x < 640; x++) {
                u32 c = GXHostGetEfbColor(x, y);
                // The frame buffer word holds red in its top byte and alpha in its lowest, which
                // is dropped. Pixel (1, 0) fills bytes 3 to 5.
                rgb[3 * (y * 640 + x)] = u8(c >> 24);
                rgb[3 * (y * 640 + x) + 1] = u8(c >> 16);
                rgb[3 * (y * 640 + x) + 2] = u8(c >> 8);
            }
        EXPECT_TRUE(hostWritePng(out, rgb.data(), 640, 456));
    }
    nettest::DropBall();
}

}  // namespace
