// A headless run whose drive reports "no disc" from frame 10 shows the disc-error picture over
// a black screen; the text of every disc-error picture stays inside its panel.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "library/klv_tex.h"
#include "platform/endian.h"
#include "tools/lib/png_io.h"

namespace {
int channelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    for (int sh : {0, 8, 16}) d = std::max(d, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
    return d;
}
}  // namespace

TEST(DiscPicture, NoDiscShowsPicture9000) {
    namespace fs = std::filesystem;
    const fs::path dir = gametest::freshDir("disc_picture");
    const gametest::GameRun run =
        gametest::runGame(dir, "--frames 60 --fault dvd.status=4@frame10 --shot 5:ok.png --shot 59:err.png");
    ASSERT_EQ(run.status, 0) << run.out;
    texfmt::Image err, ok;
    std::string why;
    ASSERT_TRUE(texfmt::readPng((dir / "err.png").string(), &err, &why)) << why;
    ASSERT_TRUE(texfmt::readPng((dir / "ok.png").string(), &ok, &why)) << why;
    ASSERT_EQ(err.w, 640);
    // The 256 x 128 picture is centred on the 2D screen; around it the screen is black.
    const int cx = err.w / 2, cy = err.h / 2;
    const uint32_t panel = 0x10215A, white = 0xFFFFFF;
    EXPECT_LE(channelDiff(err.at(cx - 110, cy + 40), panel), 12);
    EXPECT_LE(channelDiff(err.at(cx - 123, cy), white), 12);    // the frame
    EXPECT_LE(channelDiff(err.at(cx + 122, cy), white), 12);
    EXPECT_LE(channelDiff(err.at(40, 40), 0), 8);
    EXPECT_LE(channelDiff(err.at(cx + 200, cy), 0), 8);
    // The title is there: light pixels in the upper half of the panel.
    int light = 0;
    for (int y = cy - 45; y < cy - 15; y++)
        for (int x = cx - 100; x < cx + 100; x++) light += (err.at(x, y) & 0xFF) > 0xC0;
    EXPECT_GT(light, 300);
    // Before the fault there is no picture.
    EXPECT_GT(channelDiff(ok.at(cx - 110, cy + 40), panel), 12);
    fs::remove_all(dir);
}

namespace {
// A one-image RGB5A3 TPL as 0xRRGGBB of 5-bit channels (each 0-31), row by row.
std::vector<uint32_t> decodeRgb5a3(const u8* tpl, int* w, int* h) {
    const u32 image = get_be32(tpl + get_be32(tpl + 8));
    *h = get_be16(tpl + image);
    *w = get_be16(tpl + image + 2);
    EXPECT_EQ(get_be32(tpl + image + 4), 5u) << "RGB5A3";
    const u8* data = tpl + get_be32(tpl + image + 8);
    std::vector<uint32_t> px(size_t(*w) * *h);
    size_t at = 0;
    for (int by = 0; by < *h; by += 4)
        for (int bx = 0; bx < *w; bx += 4)
            for (int y = by; y < by + 4; y++)
                for (int x = bx; x < bx + 4; x++, at += 2) {
                    u16 v = get_be16(data + at);
                    EXPECT_TRUE(v & 0x8000) << "opaque";
                    px[size_t(y) * *w + x] = u32((v >> 10) & 31) << 16 | u32((v >> 5) & 31) << 8 | (v & 31);
                }
    return px;
}
}  // namespace

TEST(DiscPicture, EveryTextFitsItsPanel) {
    // 256 x 128: a black edge of 4, a white frame of 4, the panel inside (8 to 247, 8 to 119).
    const uint32_t black = 0, white = 0x1F1F1F, panel = 0x02040B;
    for (int i = 0; i < 3; i++) {
        int w = 0, h = 0;
        std::vector<uint32_t> px = decodeRgb5a3(g_discErrPic[i], &w, &h);
        ASSERT_EQ(w, 256);
        ASSERT_EQ(h, 128);
        int x0 = w, x1 = -1, y0 = h, y1 = -1, spoilt = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t c = px[size_t(y) * w + x];
                const bool edge = x < 4 || y < 4 || x >= 252 || y >= 124;
                const bool frame = !edge && (x < 8 || y < 8 || x >= 248 || y >= 120);
                spoilt += (edge && c != black) || (frame && c != white);
                if (edge || frame || c == panel) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        EXPECT_EQ(spoilt, 0) << "picture " << i << ": text over the frame";
        ASSERT_GE(x1, 0) << "picture " << i << " has text";
        // The text keeps at least 8 pixels from the panel's sides and 4 from its top and bottom.
        EXPECT_GE(x0, 16) << "picture " << i;
        EXPECT_LE(x1, 239) << "picture " << i;
        EXPECT_GE(y0, 12) << "picture " << i;
        EXPECT_LE(y1, 115) << "picture " << i;
    }
}
