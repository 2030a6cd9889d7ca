// The texture file writers against hand-written bytes, and the texconv tool end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "tools/lib/png_io.h"
#include "tools/lib/tex_format.h"
#include "platform/testing/test_tree.h"

using namespace texfmt;
using Bytes = std::vector<uint8_t>;

TEST(Kvtx, F4HeaderPaletteAndNibbles) {
    uint32_t pal[256] = {0x80FF0000, 0xFF00FF00, 0x12345678};
    std::string err;
    Bytes b = makeKvtxIndexed(Kvtx::F4, 2, 2, pal, {1, 2, 0, 15}, &err);
    // 12 bytes of header, 256 colours of four bytes, and four texels at two to a byte.
    ASSERT_EQ(b.size(), 12u + 1024 + 2) << err;
    const Bytes head = {'K', 'V', 'T', 'X', 'F', '4', 2, 0, 2, 0, 0, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), head);
    // Colours are blue, green, red, alpha.
    const Bytes colours = {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 24), colours);
    // The left texel is the high nibble.
    EXPECT_EQ(b[12 + 1024], 0x12);
    // The second row holds indices 0 and 15, which pack into 0x0F.
    EXPECT_EQ(b[12 + 1025], 0x0F);
}

TEST(Kvtx, FixedAndDirectKinds) {
    std::string err;
    uint32_t pal[256] = {};
    // ST has a fixed size, so a 16 x 16 picture is refused even though its index count is right.
    EXPECT_TRUE(makeKvtxIndexed(Kvtx::ST, 16, 16, pal, Bytes(256), &err).empty());
    Bytes st = makeKvtxIndexed(Kvtx::MI, 256, 256, pal, Bytes(65536, 7), &err);
    // The header is 8 bytes here and not 12, because a fixed-size kind does not store its width
    // and height.
    ASSERT_EQ(st.size(), 8u + 1024 + 65536);
    EXPECT_EQ(Bytes(st.begin(), st.begin() + 6), (Bytes{'K', 'V', 'T', 'X', 'M', 'I'}));
    EXPECT_EQ(st[8 + 1024], 7);

    Image img;
    img.w = 1;
    img.h = 1;
    img.argb = {0x11223344};
    Bytes ff = makeKvtx(img, Kvtx::FF, &err);
    // A direct kind has no palette: the texel follows the 12-byte header at once, in blue, green,
    // red, alpha order.
    EXPECT_EQ(ff, (Bytes{'K', 'V', 'T', 'X', 'F', 'F', 1, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
    Bytes fb = makeKvtx(img, Kvtx::FB, &err);
    EXPECT_EQ(Bytes(fb.begin() + 4, fb.begin() + 6), (Bytes{'F', 'B'}));
}

TEST(Kvtx, IndexedKindsCollectColoursAndRefuseTooMany) {
    Image img;
    img.w = 18;
    img.h = 1;
    // The counter goes into blue, which gives 18 different opaque colours, two more than a 4-bit
    // index can reach.
    for (uint32_t i = 0; i < 18; i++) img.argb.push_back(0xFF000000 | i);
    std::string err;
    EXPECT_TRUE(makeKvtx(img, Kvtx::F4, &err).empty());
    EXPECT_NE(err.find("too many colours"), std::string::npos);
    Bytes fs = makeKvtx(img, Kvtx::FS, &err);
    ASSERT_FALSE(fs.empty());
    // Colours get their indices in the order they first appear, so the last texel has index 17.
    EXPECT_EQ(fs[12 + 1024 + 17], 17);                    // index of the 18th colour
    // Palette entries are four bytes each and start with blue; entry 17 is the colour 0xFF000011.
    EXPECT_EQ(fs[12 + 17 * 4], 17);                       // its blue
}

TEST(Tiles, LayoutsOfDirectFormats) {
    Image img;
    img.w = 8;
    img.h = 4;
    // Red holds the texel's number, x + 8 * y, while green and blue stay at 8. A red byte in the
    // output therefore tells which texel it came from.
    for (int i = 0; i < 32; i++) img.argb.push_back(0xFF000000u | uint32_t(i) << 16 | 0x0808);
    std::string err;
    // RGB5A3: 4 x 4 tiles, big-endian; texel (4, 0) opens the second tile.
    Bytes t = encodeTiled(img, RGB5A3, &err);
    ASSERT_EQ(t.size(), 64u);
    // A 4 x 4 tile of 16-bit texels takes 32 bytes, so byte 32 is the first of the second tile.
    uint16_t first = uint16_t(t[32] << 8 | t[33]);
    EXPECT_EQ(first, toRgb5a3(img.at(4, 0)));
    // RGBA8: alpha-red pairs then green-blue pairs per 4 x 4 tile.
    Bytes r = encodeTiled(img, RGBA8, &err);
    ASSERT_EQ(r.size(), 128u);
    // An RGBA8 tile is 64 bytes, so offset 64 is the second tile, whose first texel is (4, 0).
    EXPECT_EQ(r[64 + 0], 0xFF);
    EXPECT_EQ(r[64 + 1], 4);       // red of (4, 0)
    // (4, 1) is the fifth texel of its tile, so its pair is 4 * 2 bytes in, and its red is 4 + 8 =
    // 12.
    EXPECT_EQ(r[64 + 2 * 4 + 1], 12);  // red of (4, 1)
    // The green-blue half starts 32 bytes into the tile; this is the green of (4, 0).
    EXPECT_EQ(r[64 + 32], 0x08);
    // I8: one 8 x 4 tile in row order.
    Bytes i8 = encodeTiled(img, I8, &err);
    ASSERT_EQ(i8.size(), 32u);
    // Texel (1, 1) is at 1 * 8 + 1 = 9, since a row of the tile is 8 bytes.
    EXPECT_EQ(i8[9], intensity(img.at(1, 1)));
    // C4: 8 x 8 tiles, rows of 4 bytes, left texel high.
    Bytes c4 = encodeTiledIndices(8, 8, Bytes(64, 0) = [] { Bytes v(64); for (int i = 0; i < 64; i++) v[i] = uint8_t(i & 15); return v; }(), C4);
    ASSERT_EQ(c4.size(), 32u);
    EXPECT_EQ(c4[0], 0x01);
    // Byte 4 opens the second row, whose first two indices are 8 and 9.
    EXPECT_EQ(c4[4], 0x89);
}

TEST(Tiles, Rgb5a3Forms) {
    // An opaque colour sets the top bit and keeps 5 bits per channel: 1 11111 00000 00000 is
    // 0xFC00.
    EXPECT_EQ(toRgb5a3(0xFFFF0000), 0xFC00);
    // With transparency the top bit is clear, followed by 3 bits of alpha and 4 per channel: alpha
    // 0x80 gives 4, and FF, 80, 40 give F, 8, 4.
    EXPECT_EQ(toRgb5a3(0x80FF8040), 0x4F84);
}

TEST(Tpl, OneImageHeader) {
    Image img;
    img.w = 2;
    img.h = 3;
    img.argb.assign(6, 0x11223344);
    TplParams p;
    p.wrapS = 1;
    p.wrapT = 2;
    p.minFilter = 0;
    std::string err;
    Bytes t = makeTpl(img, RGBA8, p, &err);
    // The 2 x 3 picture is filled up to one whole 4 x 4 tile, which is 64 bytes in RGBA8, after
    // 0x40 bytes of header.
    ASSERT_EQ(t.size(), 0x40u + 64);
    // All words are big-endian. After the magic and the image count come the offset of the image
    // table, 0x0C, then in that table the offset of the image header, 0x14, and 0 for no palette.
    const Bytes head = {0x00, 0x20, 0xAF, 0x30, 0, 0, 0, 1, 0, 0, 0, 0x0C, 0, 0, 0, 0x14, 0, 0, 0, 0,
                        0, 3, 0, 2,              // height, width
                        0, 0, 0, 6,              // RGBA8
                        0, 0, 0, 0x40,           // data offset
                        0, 0, 0, 1, 0, 0, 0, 2,  // wrap S, T
                        0, 0, 0, 0, 0, 0, 0, 1}; // min, mag filters
    EXPECT_EQ(Bytes(t.begin(), t.begin() + head.size()), head);
    EXPECT_EQ(t[0x40], 0x11);
    EXPECT_EQ(t[0x41], 0x22);
    // Alpha-red pairs fill the first 32 bytes of the tile, so green and blue begin at 0x60.
    EXPECT_EQ(t[0x60], 0x33);
    EXPECT_EQ(t[0x61], 0x44);
}

namespace {
std::filesystem::path tempDir() {
    // The process id keeps test runs that happen at the same time out of each other's files.
    auto d = std::filesystem::temp_directory_path() / ("texconv_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
}
Bytes readFile(const std::filesystem::path& p) {
    // A file that cannot be opened reads as empty, so a missing output fails the comparison that
    // uses it.
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(Texconv, PngToEachKind) {
    auto dir = tempDir();
    Image img;
    img.w = 4;
    img.h = 2;
    // Includes a half-transparent and a fully transparent texel, so the PNG round trip must keep
    // alpha as well as colour.
    img.argb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0xFFFF0000, 0xFF000000, 0x00000000, 0xFF00FF00};
    std::string err;
    ASSERT_TRUE(writePng((dir / "in.png").string(), img, &err)) << err;
    Image back;
    ASSERT_TRUE(readPng((dir / "in.png").string(), &back, &err)) << err;
    EXPECT_EQ(back.argb, img.argb);
    const std::string tool = std::string(GAME_BINARY_DIR) + "/tools/texconv";
    for (const char* kind : {"FS", "F4", "FF", "FB"}) {
        auto out = dir / (std::string(kind) + ".kvtx");
        std::string cmd = tool + " " + (dir / "in.png").string() + " " + out.string() + " --kvtx " + kind;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        Kvtx k;
        parseKvtxKind(kind, &k);
        // The tool's file is compared with the library's result for the original picture, so this
        // covers the tool's own reading, option handling and writing. The layouts themselves are
        // checked in the tests above.
        EXPECT_EQ(readFile(out), makeKvtx(img, k, &err)) << kind;
    }
    auto tpl = dir / "out.tpl";
    std::string cmd = tool + " " + (dir / "in.png").string() + " " + tpl.string() + " --tpl RGB5A3";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Default parameters match a command line without --wrap or --nearest.
    EXPECT_EQ(readFile(tpl), makeTpl(img, RGB5A3, TplParams{}, &err));
    // A broken input is refused with a message, not converted; so is a picture larger than the
    // largest texture, from its header.
    std::ofstream(dir / "bad.png") << "not a png";
    Image wide;
    // One texel over the limit of 1024 that is passed to readPng below.
    wide.w = 1025;
    wide.h = 1;
    wide.argb.assign(1025, 0xFF123456);
    ASSERT_TRUE(writePng((dir / "wide.png").string(), wide, &err)) << err;
    EXPECT_FALSE(readPng((dir / "wide.png").string(), &back, &err, 1024));
    EXPECT_NE(err.find("1025 x 1 is larger than the largest texture (1024 x 1024)"), std::string::npos) << err;
    for (const char* bad : {"bad.png", "wide.png"}) {
        // The tool's message is expected here, so it is kept out of the test output.
        cmd = tool + " " + (dir / bad).string() + " " + (dir / "x").string() + " --kvtx FS 2>/dev/null";
        EXPECT_NE(std::system(cmd.c_str()), 0) << bad;
    }
    std::filesystem::remove_all(dir);
}
