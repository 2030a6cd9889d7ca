// A test card of textured sprites, palette sprites, a polygon and a line, drawn through the drawing
// order table and the frame buffer copy, saved as a PNG and compared with a picture drawn here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/tests/tex_testing.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"

using namespace textest;

namespace {

const uint32_t kQuad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};  // red green / blue yellow
const uint32_t kBg = 0x80303030;

uint32_t bank(int b, int i) { return i == 0 ? 0xFF000000u | (0x40u * b) << 8 : 0xFFFFFFFFu - 0x40u * b; }

// The reference: shapes as flat rectangles in XFB pixels, and the pixels near their edges that
// filtering and the copy's vertical filter may blur.
struct Reference {
    int w, h;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> care;
    Reference(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_, 0), care(size_t(w_) * h_, 1) {}
    void fill(double x0, double y0, double x1, double y1, uint32_t c) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double cx = x + 0.5, cy = y + 0.5;
                if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) rgb[size_t(y) * w + x] = c;
            }
        blur(x0, y0, x1, y1);
    }
    // Pixels within 4 of the edges of the rectangle are not compared.
    void blur(double x0, double y0, double x1, double y1) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double cx = x + 0.5, cy = y + 0.5;
                bool inOuter = cx > x0 - 4 && cx < x1 + 4 && cy > y0 - 4 && cy < y1 + 4;
                bool inInner = cx > x0 + 4 && cx < x1 - 4 && cy > y0 + 4 && cy < y1 - 4;
                if (inOuter && !inInner) care[size_t(y) * w + x] = 0;
            }
    }
};

uint32_t gpuColour(uint32_t argb) { return rgb(expandRgb5a3(klvTexRGB5A3(argb))); }

} // namespace

TEST(SpriteCard, DrawnCardMatchesTheReference) {
    libtest::start2D(16, 0x20000);
    klvsys.zcmp_layer = 4101;
    klvResetOT();

    // Slot 1: four 8 x 8 quadrants of direct colour. Slot 2: 4-bit halves, left index 0, right 1,
    // with a palette of four banks.
    texfmt::Image quad;
    quad.w = quad.h = 16;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) quad.argb.push_back(kQuad[(y / 8) * 2 + x / 8]);
    std::string err;
    auto ff = texfmt::makeKvtx(quad, texfmt::Kvtx::FF, &err);
    klvTexOpen(ff.data(), 1);
    uint32_t pal[256] = {};
    for (int b = 0; b < 4; b++) pal[16 * b] = bank(b, 0), pal[16 * b + 1] = bank(b, 1);
    std::vector<uint8_t> idx;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) idx.push_back(x < 8 ? 0 : 1);
    auto f4 = texfmt::makeKvtxIndexed(texfmt::Kvtx::F4, 16, 16, pal, idx, &err);
    klvTexOpen(f4.data(), 2);

    auto sprite = [](int x, int y, int w, int h, u32 col, s16 tex, int layer) {
        PRIM_SPR s{};
        s.col = col;
        s.tex = tex;
        s.layer = (s16)layer;
        s.pos[0][0] = (s16)x, s.pos[0][1] = (s16)y, s.pos[1][0] = (s16)w, s.pos[1][1] = (s16)h;
        s.uv[1][0] = 256, s.uv[1][1] = 256;
        return s;
    };
    PRIM_SPR bg = sprite(0, 0, 640, 480, kBg, -1, 40);
    PRIM_SPR tex = sprite(40, 40, 128, 128, 0x80808080, 1, 100);
    PRIM_SPR pal1 = sprite(220, 40, 128, 128, 0x80808080, 2 + 2048 * 1, 100);
    PRIM_SPR pal3 = sprite(400, 40, 128, 128, 0x80808080, 2 + 2048 * 3, 100);
    klvSetSprt(&bg);
    klvSetSprtM(&tex);
    klvSetSprtM(&pal1);
    klvSetSprtM(&pal3);
    klvSetSprtMend();

    // The 3D part: a camera at the origin looking along the library's x.
    klvwk.cam_fov = 60;
    klvwk.aspect = 640.0f / 456.0f;
    klvwk.cam_near = 1.0f;
    klvwk.cam_far = 100.0f;
    std::memset(klvsys.cam_mtx, 0, sizeof klvsys.cam_mtx);
    klvsys.cam_mtx[0][0] = klvsys.cam_mtx[1][1] = klvsys.cam_mtx[2][2] = 1.0f;
    PRIM_POL pol{};
    pol.attr = POL_LAYER;
    pol.tex = -1;
    pol.layer = 4110;
    const float c[4][2] = {{1, -0.5f}, {1, -2.5f}, {-1, -2.5f}, {-1, -0.5f}};
    for (int i = 0; i < 4; i++) {
        pol.vtx[i][0] = -10, pol.vtx[i][1] = c[i][0], pol.vtx[i][2] = c[i][1];
        pol.col[i] = 0x80FF8000;
    }
    klvSetPoly(&pol);
    PRIM_POL line = pol;
    line.vtx[0][1] = -3, line.vtx[0][2] = -3.5f;
    line.vtx[1][1] = 3, line.vtx[1][2] = -3.5f;
    for (auto& col : line.col) col = 0x80FFFFFF;
    klvSetLine(&line);

    int W = 0, H = 0;
    std::vector<u8> rgb8 = libtest::renderRGB(W, H);
    auto dir = std::filesystem::temp_directory_path() / ("sprite_card_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string shot = (dir / "card.png").string();
    ASSERT_TRUE(hostWritePng(shot, rgb8.data(), W, H));

    // The reference, in XFB pixels: 2D y scales by H / 480, EFB y by H / 456.
    Reference ref(W, H);
    const double k2 = H / 480.0, ke = H / double(((GXRenderModeObj*)klvsys.rmode)->efbHeight);
    ref.fill(0, 0, 640, 480 * k2, kBg & 0xFFFFFF);
    for (int q = 0; q < 4; q++) {
        double x0 = 40 + 64 * (q % 2), y0 = 40 + 64 * (q / 2);
        ref.fill(x0, y0 * k2, x0 + 64, (y0 + 64) * k2, kQuad[q] & 0xFFFFFF);
    }
    for (int s = 0; s < 2; s++) {
        int b = s ? 3 : 1;
        double x0 = s ? 400 : 220;
        ref.fill(x0, 40 * k2, x0 + 64, 168 * k2, gpuColour(bank(b, 0)));
        ref.fill(x0 + 64, 40 * k2, x0 + 128, 168 * k2, gpuColour(bank(b, 1)));
    }
    // Polygon: x 320 +- 1 / (10 tan 30 deg aspect) * 320, y 228 + (0.5 .. 2.5) / (10 tan 30) * 228.
    const double t = std::tan(30.0 * 3.14159265358979 / 180.0) * 10.0;
    const double px = 320.0 / (t * 640.0 / 456.0);
    ref.fill(320 - px, (228 + 0.5 / t * 228) * ke, 320 + px, (228 + 2.5 / t * 228) * ke, 0xFF8000);
    const double ly = (228 + 3.5 / t * 228) * ke;
    ref.blur(320 - 3 * px, ly - 1, 320 + 3 * px, ly + 1);

    texfmt::Image got;
    ASSERT_TRUE(texfmt::readPng(shot, &got, &err)) << err;
    ASSERT_EQ(got.w, W);
    ASSERT_EQ(got.h, H);
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = size_t(y) * W + x;
            if (!ref.care[i]) continue;
            uint32_t g = got.argb[i], r = ref.rgb[i];
            for (int sh : {0, 8, 16}) {
                int d = int((g >> sh) & 0xFF) - int((r >> sh) & 0xFF);
                if (d < -12 || d > 12) {
                    if (bad++ < 10) ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << (g & 0xFFFFFF) << " want " << r;
                    break;
                }
            }
        }
    EXPECT_EQ(bad, 0);
    // The line is there along its row (softened by the copy's vertical filter), brighter than the
    // background around it.
    auto green = [&](int x, int y) { return int((got.argb[size_t(y) * W + x] >> 8) & 0xFF); };
    for (int x : {240, 320, 400}) {
        int peak = 0;
        for (int y = int(ly) - 3; y <= int(ly) + 3; y++) peak = std::max(peak, green(x, y));
        EXPECT_GT(peak, 0x30 + 40) << x;
    }
    EXPECT_LT(green(320, int(ly) + 8), 0x30 + 12);
    if (const char* keep = std::getenv("SPRITE_CARD_KEEP")) std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(dir);
}
