// Texture table: KVTX and TPL opening, palettes and their banks, uploads, edits and screen capture,
// checked by what the GPU draws.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/tex_testing.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "tools/lib/tex_format.h"

using namespace textest;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds texture files in memory, opens them into slots of the library's texture table, and
// compares the slot fields, the tiled bytes and the drawn pixels with what the input should give.
// A typical test runs from a file maker through klvTexOpen or klvTplOpen to wiiGXLoadTex and
// drawTexRect, then reads the result from the EFB. The arenas and the 32-slot table are set up
// once and shared, so SetUp releases used slots and resets the graphics state before each test.
// Bad input is expected to end the process with exit code 70, which those tests observe in a child
// process.
class TexTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // TexTableDeath is an alias of this class but a suite of its own, so googletest calls this
        // function once for each suite. The flag keeps the second call from initialising the
        // arenas again under a live table.
        static bool done;
        if (done) return;
        done = true;
        OSInit();
        ASSERT_EQ(klvInitMem(), 1);
        // klvTexInit receives only a buffer, so the slot count must be set before it runs. It
        // makes 0 to 31 the valid slot numbers.
        klvsys.tex_num = 32;
        void* buf = klvMemGet(0x40000, 32, 0);
        void* end = klvTexInit(buf);
        ASSERT_LE((u8*)end, (u8*)buf + 0x40000);
    }
    void SetUp() override {
        GXHostReset();
        clearEfb();
        // The table outlives each test, and several tests leave slots open. Releasing them here
        // gives every test free slots and returns memory the slots own.
        for (int i = 0; i < klvsys.tex_num; i++)
            if (klvIsTexEnable(i)) klvTexRelease(i);
        // The palette ids remembered in texwk.tlut_id also outlive a test. They are reset together
        // with the graphics state so that a bind does not take an earlier test's palette for the
        // current one.
        wiiTlutInit();
    }
    // A copy in the arena (texture memory must lie in it).
    static u8* inArena(const Bytes& b) {
        u8* p = (u8*)klvMemGet((u32)b.size() + 64, 32, 1);
        std::memcpy(p, b.data(), b.size());
        return p;
    }
    // The EFB's colour at (x, y) without alpha.
    static uint32_t at(int x, int y) { return rgb(GXHostGetEfbColor(x, y)); }
};

// Sixteen well-separated opaque colours for palette bank b.
uint32_t bankColour(int bank, int i) {
    static const uint32_t comps[4] = {0x00, 0x42, 0x84, 0xFF};  // exact in 5 bits
    // The low two bits of i choose red, the next two green, and the bank chooses blue. Bank 3,
    // entry 7 gives red comps[3], green comps[1] and blue comps[3], so 0xFFFF42FF. Blue repeats
    // every four banks, so banks 0 and 4 have equal colours.
    return 0xFF000000u | comps[i & 3] << 16 | comps[(i >> 2) & 3] << 8 | comps[bank & 3];
}

// The palette holds 16 banks of 16 colours, with bank b starting at entry 16 * b. The indices are
// passed one per byte and stay below 16, so the bank chosen at bind time decides which colours
// appear.
Bytes makeF4Fixture() {
    uint32_t pal[256] = {};
    for (int b = 0; b < 16; b++)
        for (int i = 0; i < 16; i++) pal[16 * b + i] = bankColour(b, i);
    Bytes idx(16);
    // Seven is odd, so the 16 texels use each index exactly once, in a scrambled order: 0, 7, 14,
    // 5 across the first row. A misplaced texel therefore shows as a wrong colour.
    for (int i = 0; i < 16; i++) idx[i] = uint8_t((i * 7) & 15);
    std::string err;
    return texfmt::makeKvtxIndexed(texfmt::Kvtx::F4, 4, 4, pal, idx, &err);
}

// Takes the colour through the library's own conversion and widens it again, so drawing tests
// allow for the lost low bits. It cannot reveal an error in klvTexRGB5A3 itself; Rgb5a3Conversion
// pins that with literal values.
uint32_t expectedRgb(uint32_t argb) { return rgb(expandRgb5a3(klvTexRGB5A3(argb))); }

} // namespace

TEST(TexColour, Rgb5a3Conversion) {
    struct {
        u32 in;
        u16 out;
    } cases[] = {
        {0xFFFF0000, 0xFC00}, {0xFA00FF00, 0x83E0},  // 250 and up: opaque 5-5-5
        {0xF90000FF, 0x700F},                        // 249: translucent 3-4-4-4
        {0x00FFFFFF, 0x0FFF}, {0x80123456, 0x4135},
    };
    // For the translucent form alpha keeps three bits and each colour four: 0x80123456 gives 4, 1,
    // 3 and 5, hence 0x4135. Alpha 0 keeps its colour bits, as 0x00FFFFFF becomes 0x0FFF.
    for (auto& c : cases) EXPECT_EQ(klvTexRGB5A3(c.in), c.out) << std::hex << c.in;
}

TEST_F(TexTable, F4SlotWithPaletteBankDrawsBankColours) {
    Bytes f4 = makeF4Fixture();
    klvTexOpen(f4.data(), 5);
    // An id carries the slot in its low 11 bits and the palette bank above them, here slot 5 and
    // bank 3, or 6149. Bank 15 still fits a signed 16-bit id: 15 * 2048 + 31 is 30751.
    const s16 id = 5 + 2048 * 3;
    ASSERT_TRUE(klvIsTexEnable(id));
    int w, h;
    klvTexSize(id, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(texwk.slot[5].bits, 4);
    EXPECT_EQ(texwk.slot[5].kind, TEX_KIND_INDEX);
    // The 4 by 4 picture still occupies a whole 8 by 8 tile of 4-bit texels, 32 bytes. The 256
    // palette entries take two bytes each, 512 in all.
    EXPECT_EQ(texwk.slot[5].size, 8u * 8 / 2 + 512);
    wiiGXLoadTex(id, GX_TEXMAP0, GX_CLAMP);
    // The cache keeps the full id, bank included, so binding the same slot with another bank
    // counts as a change.
    EXPECT_EQ(texwk.tlut_id[5], id);
    drawTexRect(0, 0, 4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(at(x, y), expectedRgb(bankColour(3, ((y * 4 + x) * 7) & 15))) << x << "," << y;
}

TEST_F(TexTable, PaletteCacheReloadsOnlyWhenTheIdChanges) {
    Bytes f4 = makeF4Fixture();
    klvTexOpen(f4.data(), 1);
    klvTexOpen(f4.data(), 17);
    // Both slots come from the same file, so a stale palette would go unnoticed. Making entry 0
    // magenta in slot 17 alone tells them apart at texel (0,0), whose index is 0.
    klvTexChgPal(17, 0, 1, (const u32[]){0xFFFF00FF});
    klvTexSetTrns(17, 2);
    // Slots 1 and 17 share GPU palette slot 1: each bind must bring its own palette back.
    for (int round = 0; round < 2; round++) {
        wiiGXLoadTex(1, GX_TEXMAP0, GX_CLAMP);
        EXPECT_EQ(texwk.tlut_id[1], 1);
        drawTexRect(0, 0, 4, 4);
        EXPECT_EQ(at(0, 0), expectedRgb(bankColour(0, 0)));
        wiiGXLoadTex(17, GX_TEXMAP0, GX_CLAMP);
        EXPECT_EQ(texwk.tlut_id[1], 17);
        drawTexRect(0, 0, 4, 4);
        EXPECT_EQ(at(0, 0), 0xFF00FFu);
    }
    // A palette edit of the loaded texture shows after the upload, without waiting for wiiTlutInit.
    klvTexChgPal(17, 0, 1, (const u32[]){0xFF00FF00});
    // The cached id is already 17, so comparing ids alone would keep the magenta palette. Marking
    // the palette for transfer is what makes the next bind load the green one.
    klvTexSetTrns(17, 2);
    wiiGXLoadTex(17, GX_TEXMAP0, GX_CLAMP);
    drawTexRect(0, 0, 4, 4);
    EXPECT_EQ(at(0, 0), 0x00FF00u);
}

TEST_F(TexTable, DirectColourKindsDrawTheirTexels) {
    texfmt::Image img;
    img.w = 8;
    img.h = 8;
    // Red rises and green falls by 4 per texel, so all 64 colours differ and stay within a byte:
    // the last texel has red 252 and green 3.
    for (int i = 0; i < 64; i++) img.argb.push_back(0xFF000000u | uint32_t(i * 4) << 16 | uint32_t(255 - i * 4) << 8 | 0x84);
    std::string err;
    Bytes ff = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
    Bytes fb = texfmt::makeKvtx(img, texfmt::Kvtx::FB, &err);
    klvTexOpen(ff.data(), 2);
    klvTexOpen(fb.data(), 3);
    EXPECT_EQ(texwk.slot[2].bits, 32);
    EXPECT_EQ(texwk.slot[3].bits, 16);
    EXPECT_EQ(texwk.slot[2].kind, TEX_KIND_DIRECT);
    // The tiled bytes are the GPU's RGBA8 layout.
    Bytes tiled = texfmt::encodeTiled(img, texfmt::RGBA8, &err);
    EXPECT_EQ(0, std::memcmp(klvPtr<u8>(texwk.slot[2].img), tiled.data(), tiled.size()));
    wiiGXLoadTex(2, GX_TEXMAP0, GX_CLAMP);
    drawTexRect(0, 0, 8, 8);
    wiiGXLoadTex(3, GX_TEXMAP0, GX_CLAMP);
    // Drawn 16 pixels to the right so that both 8-pixel-wide pictures can be read from one EFB.
    drawTexRect(16, 0, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            // The 32-bit picture must come back exactly, while the 16-bit one is compared after
            // the loss of its low bits.
            EXPECT_EQ(at(x, y), img.at(x, y) & 0xFFFFFF);
            EXPECT_EQ(at(16 + x, y), expectedRgb(img.at(x, y)));
        }
}

// Every kind's texels land in the GPU's tiled layout, whole tiles and pictures with a part tile.
TEST_F(TexTable, TexelsOfEveryWidthAreTiled) {
    uint32_t pal[256];
    for (int i = 0; i < 256; i++) pal[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
    // GX tiles are 8 by 8 for 4-bit texels, 8 by 4 for 8-bit ones and 4 by 4 for 16-bit ones. The
    // last two sizes end inside a tile in both directions. All widths are even because a 4-bit
    // picture of odd width is refused.
    struct Size {
        int w, h;
    } sizes[] = {{16, 8}, {8, 16}, {10, 6}, {6, 5}};
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        const int n = z.w * z.h;
        Bytes idx(size_t(n), 0);
        texfmt::Image img;
        img.w = z.w;
        img.h = z.h;
        for (int i = 0; i < n; i++) {
            // The row number is added because i * 5 alone repeats on every row of a 16-wide
            // picture, which would hide swapped rows. With it texel 16 gets index 1 where texel 0
            // has 0. The mask keeps the indices usable by the 4-bit kind.
            idx[size_t(i)] = uint8_t((i * 5 + i / z.w) & 15);
            // For larger i the products exceed a byte and spill into the neighbouring channels.
            // That does no harm: the file and the expected bytes come from the same image, and the
            // alpha bits are already all ones.
            img.argb.push_back(0xFF000000u | uint32_t(i * 37) << 16 | uint32_t(255 - i * 3) << 8 | uint32_t(i * 11));
        }
        std::string err;
        Bytes f4 = texfmt::makeKvtxIndexed(texfmt::Kvtx::F4, z.w, z.h, pal, idx, &err);
        Bytes fs = texfmt::makeKvtxIndexed(texfmt::Kvtx::FS, z.w, z.h, pal, idx, &err);
        Bytes fb = texfmt::makeKvtx(img, texfmt::Kvtx::FB, &err);
        ASSERT_TRUE(err.empty()) << err;
        klvTexOpen(f4.data(), 4);
        klvTexOpen(fs.data(), 5);
        klvTexOpen(fb.data(), 6);
        // The expected length covers whole tiles, so the padding beside a picture's edge is
        // compared too. At 10 by 6 the 4-bit picture takes two 8 by 8 tiles, 64 bytes.
        const Bytes want4 = texfmt::encodeTiledIndices(z.w, z.h, idx, texfmt::C4);
        const Bytes want8 = texfmt::encodeTiledIndices(z.w, z.h, idx, texfmt::C8);
        const Bytes want16 = texfmt::encodeTiled(img, texfmt::RGB5A3, &err);
        EXPECT_EQ(Bytes(klvPtr<u8>(texwk.slot[4].img), klvPtr<u8>(texwk.slot[4].img) + want4.size()), want4);
        EXPECT_EQ(Bytes(klvPtr<u8>(texwk.slot[5].img), klvPtr<u8>(texwk.slot[5].img) + want8.size()), want8);
        EXPECT_EQ(Bytes(klvPtr<u8>(texwk.slot[6].img), klvPtr<u8>(texwk.slot[6].img) + want16.size()), want16);
    }
}

TEST_F(TexTable, AlphaThresholdOfDirectTexels) {
    texfmt::Image img;
    img.w = 4;
    img.h = 4;
    img.argb.assign(16, 0xFAFF0000);  // alpha 250: opaque
    img.argb[1] = 0xF9FF0000;         // alpha 249: translucent
    std::string err;
    Bytes fb = texfmt::makeKvtx(img, texfmt::Kvtx::FB, &err);
    klvTexOpen(fb.data(), 4);
    const u8* t = klvPtr<u8>(texwk.slot[4].img);
    EXPECT_EQ(get_be16(t), 0xFC00);
    // Alpha 249 selects the form with three alpha bits and four per colour, so alpha 7 and red 15
    // give 0x7F00. Texel 1 sits at byte 2 because a 4 by 4 tile begins with four texels of the top
    // row.
    EXPECT_EQ(get_be16(t + 2), 0x7F00);
}

TEST_F(TexTable, BlankPictureShowsEditsAfterUpload) {
    klvTexOpen(nullptr, 6);
    EXPECT_EQ(texwk.slot[6].kind, TEX_KIND_BLANK);
    // The palette takes 0x200 bytes. The linear image and its tiled copy take 0x10000 each, one
    // byte for each of the 256 by 256 texels.
    EXPECT_EQ(texwk.slot[6].size, 0x20200u);
    u32 pal[2] = {0xFF000000, 0xFFFFFFFF};
    klvTexChgPal(6, 0, 2, pal);
    // Value 2 marks the palette for transfer and value 1 the image. With only the palette sent,
    // the first draw still shows index 0, black, although the image edit has already been made.
    klvTexSetTrns(6, 2);
    // Pixels (0,0)=1 (0,1)=0 (1,0)=0 (1,1)=1: low nibble first.
    const u8 src[2] = {0x01, 0x10};
    klvTexChgImg4(6, 0, 0, 2, 2, src);
    wiiGXLoadTex(6, GX_TEXMAP0, GX_CLAMP);
    // Drawn at one pixel per texel, so EFB coordinates are also texel coordinates.
    drawTexRect(0, 0, 256, 256);
    EXPECT_EQ(at(0, 0), 0x000000u);  // not uploaded yet
    klvTexSetTrns(6, 1);
    wiiGXLoadTex(6, GX_TEXMAP0, GX_CLAMP);
    drawTexRect(0, 0, 256, 256);
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(1, 0), 0x000000u);
    EXPECT_EQ(at(1, 1), 0xFFFFFFu);
}

TEST_F(TexTable, BufferFormKeepsImageAndPaletteAndReleasesNothing) {
    Bytes f4 = makeF4Fixture();
    u32 before = klvGetMemFreeSize(1);
    u8* buf = (u8*)klvMemGet(0x1000, 32, 1) + 8;  // not 64-aligned on purpose
    // Measured after the buffer is taken, so that any later difference comes from the slot and not
    // from the buffer.
    u32 freeWithBuf = klvGetMemFreeSize(1);
    u8* end = klvTexOpen(f4.data(), 7, buf, 0x1000 - 8);
    // The picture starts at the next multiple of 64 inside the buffer. The bytes skipped to reach
    // it count against the length the caller gives.
    u8* start = (u8*)(((uintptr_t)buf + 63) & ~(uintptr_t)63);
    EXPECT_EQ(klvPtr<u8>(texwk.slot[7].img), start);
    EXPECT_EQ(klvPtr<u8>(texwk.slot[7].pal), start + 32);
    // The returned pointer is the first byte after the 32-byte image and the 512-byte palette, so
    // a caller can place the next texture there.
    EXPECT_EQ(end, start + 32 + 512);
    EXPECT_EQ(texwk.slot[7].own, 0);
    klvTexRelease(7);
    EXPECT_FALSE(klvIsTexEnable(7));
    EXPECT_EQ(klvGetMemFreeSize(1), freeWithBuf);
    // The heap must get back the pointer it handed out, not the shifted one.
    klvMemFree(buf - 8);
    EXPECT_EQ(klvGetMemFreeSize(1), before);
    // A blank picture in a buffer: palette, linear image, tiled copy.
    u8* big = (u8*)klvMemGet(0x20300, 64, 1);
    EXPECT_EQ(klvTexOpen(nullptr, 8, big, 0x20300), big + 0x20200);
    EXPECT_EQ(klvPtr<u8>(texwk.slot[8].aux), big + 0x10200);
    klvTexRelease(8);
    klvMemFree(big);
}

TEST_F(TexTable, ReopeningAUsedSlotReleasesItsMemory) {
    Bytes f4 = makeF4Fixture();
    klvTexSetAllocMem(1);
    u32 before = klvGetMemFreeSize(1);
    klvTexOpen(f4.data(), 9);
    klvTexOpen(f4.data(), 9);
    // The third open needs a block of another size, 0x20200 bytes instead of 544, so keeping the
    // old block cannot satisfy it.
    klvTexOpen(nullptr, 9);
    klvTexRelease(9);
    EXPECT_EQ(klvGetMemFreeSize(1), before);
}

TEST_F(TexTable, TplSlotDrawsItsPicture) {
    texfmt::Image img;
    img.w = 4;
    img.h = 4;
    for (int i = 0; i < 16; i++) img.argb.push_back(0xFF000000u | uint32_t(i * 16) << 16 | 0x2040);
    std::string err;
    Bytes tpl = texfmt::makeTpl(img, texfmt::RGBA8, texfmt::TplParams{}, &err);
    u8* buf = (u8*)klvMemGet(0x400, 32, 1);
    // With no file the call returns the buffer position unchanged, so nothing in the buffer is
    // used up.
    EXPECT_EQ(klvTplOpen(nullptr, 0, 10, buf, 0x400), buf);
    u8* end = klvTplOpen(tpl.data(), (u32)tpl.size(), 10, buf, 0x400);
    // The slot keeps the whole file, headers included, so the end moves by the file size and not
    // by the texel size.
    EXPECT_EQ(end, buf + tpl.size());
    EXPECT_EQ(texwk.slot[10].kind, TEX_KIND_TPL);
    EXPECT_EQ(texwk.slot[10].bits, 0);
    int w, h;
    klvTexSize(10, &w, &h);
    EXPECT_EQ(w, 4);
    wiiGXLoadTex(10, GX_TEXMAP0, GX_CLAMP);
    drawTexRect(0, 0, 4, 4);
    for (int i = 0; i < 16; i++) EXPECT_EQ(at(i % 4, i / 4), img.argb[i] & 0xFFFFFF);
    u32 free1 = klvGetMemFreeSize(1);
    klvTexRelease(10);
    EXPECT_EQ(klvGetMemFreeSize(1), free1);
    klvMemFree(buf);
}

namespace {
// A one-image TPL laid out by hand: file header, image table (image header 0x14, palette header
// 0x38), image header, palette header at 0x38 with its entries from 0x44, texels from 0x60.
Bytes handTpl(u32 fmt, u16 w, u16 h, const std::vector<u16>& pal, const Bytes& texels, u32 palRef = 0x38) {
    Bytes b(0x60 + texels.size(), 0);
    auto be16 = [&](size_t at, u32 v) { b[at] = u8(v >> 8), b[at + 1] = u8(v); };
    auto be32 = [&](size_t at, u32 v) { be16(at, v >> 16), be16(at + 2, v & 0xFFFF); };
    be32(0x00, 0x0020AF30);  // magic
    be32(0x04, 1);           // images
    be32(0x08, 0x0C);        // image table
    be32(0x0C, 0x14);        // image header
    be32(0x10, pal.empty() ? 0 : palRef);
    be16(0x14, h);
    be16(0x16, w);
    be32(0x18, fmt);
    be32(0x1C, 0x60);        // texels; wrap, filters (nearest) and LOD all 0
    if (!pal.empty()) {
        be16(0x38, u32(pal.size()));
        be32(0x3C, 2);       // RGB5A3
        be32(0x40, 0x44);
        // Between 0x44 and the texels at 0x60 there is room for 14 entries, and the second
        // condition stops the copy from running into the texels.
        for (size_t i = 0; i < pal.size() && 0x44 + 2 * i + 1 < 0x60; i++) be16(0x44 + 2 * i, pal[i]);
    }
    std::copy(texels.begin(), texels.end(), b.begin() + 0x60);
    return b;
}
}  // namespace

// Every format the graphics stand-in decodes opens as a TPL; the colour-index ones draw through
// the TPL's own palette.
TEST_F(TexTable, TplSlotsOfEveryDecodedFormat) {
    const std::vector<u16> pal = {0xFC00, 0x83E0, 0x801F, 0xFFFF};  // red, green, blue, white
    const uint32_t rgbOf[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Each array is exactly one 32-byte tile of its format, so linear order and tile order agree
    // and no separate tiling step is needed.
    Bytes c8(32), c4(32), c14(32), cmpr(32);
    for (int i = 0; i < 32; i++) c8[i] = u8(i % 8 % 4);                    // 8 x 4: index x % 4
    // The high nibble is the left texel of a pair, so the bytes alternate 0x01 and 0x23 and every
    // row reads 0, 1, 2, 3 twice.
    for (int i = 0; i < 32; i++) c4[i] = u8(((2 * i) % 4) << 4 | ((2 * i + 1) % 4));  // 8 x 8
    // Bit 14 is set in each entry, so 0x4001 must still select palette entry 1. A decoder that did
    // not mask to 14 bits would read far outside the palette.
    for (int i = 0; i < 16; i++) c14[2 * i] = 0x40, c14[2 * i + 1] = u8(i % 4);  // the top bits are not index
    // A CMPR index byte holds four 2-bit selectors. 0x55 is 01 four times, so each of the four
    // blocks uses a single one of its colours.
    const u8 blockIdx[4] = {0x00, 0x55, 0xAA, 0xFF};
    for (int bl = 0; bl < 4; bl++) {
        u8* p = &cmpr[8 * bl];
        p[0] = 0xF8, p[1] = 0x00, p[2] = 0x00, p[3] = 0x1F;  // red > blue: four-colour block
        for (int r = 0; r < 4; r++) p[4 + r] = blockIdx[bl];
    }
    // The third and fourth colours lie one third and two thirds of the way from red to blue: (2 *
    // 255 + 0) / 3 is 170, or 0xAA, and 255 / 3 is 85, or 0x55.
    const uint32_t cmprCol[4] = {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA};
    struct Case {
        const char* what;
        u32 fmt;
        int w, h;
        Bytes texels;
        std::vector<u16> pal;
        std::function<uint32_t(int, int)> want;
    } cases[] = {
        {"C8", GX_TF_C8, 8, 4, c8, pal, [&](int x, int) { return rgbOf[x % 4]; }},
        {"C4", GX_TF_C4, 8, 8, c4, pal, [&](int x, int y) { return rgbOf[(y * 8 + x) % 4]; }},
        {"C14X2", GX_TF_C14X2, 4, 4, c14, pal, [&](int x, int y) { return rgbOf[(y * 4 + x) % 4]; }},
        {"CMPR", GX_TF_CMPR, 8, 8, cmpr, {}, [&](int x, int y) { return cmprCol[(y / 4) * 2 + x / 4]; }},
    };
    u8* buf = (u8*)klvMemGet(0x400, 32, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes tpl = handTpl(c.fmt, u16(c.w), u16(c.h), c.pal, c.texels);
        klvTplOpen(tpl.data(), (u32)tpl.size(), 11, buf, 0x400);
        // The index formats draw similar stripes, so pixels left from the previous case could hide
        // a draw that did nothing.
        clearEfb();
        wiiGXLoadTex(11, GX_TEXMAP0, GX_CLAMP);
        drawTexRect(0, 0, float(c.w), float(c.h));
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) EXPECT_EQ(at(x, y), c.want(x, y)) << x << "," << y;
    }
    // A colour-index TPL whose palette is missing or reaches past the file is refused.
    Bytes noPal = handTpl(GX_TF_C8, 8, 4, {}, c8);
    // EXPECT_EXIT makes the call in a child process, so slot 11 and the buffer in this process
    // stay as the last case left them.
    EXPECT_EXIT(klvTplOpen(noPal.data(), (u32)noPal.size(), 11, buf, 0x400), ::testing::ExitedWithCode(70),
                "tpl palette err \\[11\\]");
    Bytes longPal = handTpl(GX_TF_C8, 8, 4, pal, c8);
    // Only the high byte of the big-endian count changes, turning 4 into 0x4004. Those entries
    // would run far beyond this 128-byte file.
    longPal[0x38] = 0x40;  // 16,384 entries
    EXPECT_EXIT(klvTplOpen(longPal.data(), (u32)longPal.size(), 11, buf, 0x400), ::testing::ExitedWithCode(70),
                "tpl palette err \\[11\\]");
    // Here the palette header itself lies outside the file, so the reference must be checked
    // before the entry count can be read.
    Bytes farRef = handTpl(GX_TF_C8, 8, 4, pal, c8, 0x7FF0);
    EXPECT_EXIT(klvTplOpen(farRef.data(), (u32)farRef.size(), 11, buf, 0x400), ::testing::ExitedWithCode(70),
                "tpl palette err \\[11\\]");
    // Formats the GPU does not have stay refused.
    for (u32 fmt : {7u, 11u, 12u, 13u, 15u}) {
        // The GX texture formats are 0 to 6, 8 to 10 and 14; the values tried here fall into the
        // gaps or just past the end.
        Bytes odd = handTpl(fmt, 8, 4, {}, c8);
        EXPECT_EXIT(klvTplOpen(odd.data(), (u32)odd.size(), 11, buf, 0x400), ::testing::ExitedWithCode(70),
                    "tpl format err") << fmt;
    }
    klvTexRelease(11);
    klvMemFree(buf);
}

TEST_F(TexTable, BuiltInPictures) {
    void* tpl = nullptr;
    TPL_IMAGE_HEADER* h = wiiGetTPLHeader(9003, &tpl);
    ASSERT_NE(h, nullptr);
    // The second argument receives the start of the TPL, while the return value points at the
    // image header inside it.
    EXPECT_EQ((u8*)h, (u8*)tpl + 0x14);
    EXPECT_EQ((u32)h->width, 56u);
    EXPECT_EQ((u32)h->height, 56u);
    EXPECT_EQ((u32)h->format, (u32)GX_TF_RGBA8);
    klvwk.disc_err_pic[1] = (void*)g_discErrPic[1];
    // The TPL start is an optional output: with null the header is still returned.
    h = wiiGetTPLHeader(9001, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_GT((u32)h->width, 0u);
    // An unknown number gives null instead of stopping the program, and so does 5, which is in the
    // range of ordinary slots.
    EXPECT_EQ(wiiGetTPLHeader(9004, nullptr), nullptr);
    EXPECT_EQ(wiiGetTPLHeader(5, nullptr), nullptr);
    // The HOME mark: a white ring around a red disc, transparent corners.
    wiiGXLoadTex(9003, GX_TEXMAP0, GX_CLAMP);
    // The built-in number is bound directly, with no slot opened for it.
    drawTexRect(0, 0, 56, 56);
    EXPECT_EQ(at(28, 10), 0xD01818u);
    EXPECT_EQ(at(28, 28), 0xFFFFFFu);
}

TEST_F(TexTable, ScreenCaptureGivesBackThePixels) {
    klvwk.scr_w = 640;
    klvwk.scr_h = 456;
    // The EFB colour is written with alpha in the lowest byte, unlike the ARGB values used for
    // images. The shift drops whatever the sum holds above 24 bits, which is why the check below
    // masks it.
    for (uint32_t y = 0; y < 456; y++)
        for (uint32_t x = 0; x < 640; x++) GXHostSetEfbColor(x, y, (x * 0x010203u + y * 0x030100u) << 8 | 0xFF);
    klvsys.pixfmt = 1;
    ASSERT_EQ(klvTexScreenCap(11, true), 1);
    EXPECT_EQ(texwk.slot[11].bits, 32);
    // Wipes the source pixels, so what is read afterwards can only come from the captured texture.
    clearEfb();
    // Point sampling, so that each pixel reads exactly its own texel.
    wiiGXLoadTex2(11, GX_TEXMAP0, GX_CLAMP, GX_NEAR, GX_NEAR, GX_ANISO_1);
    drawTexRect(0, 0, 640, 456);
    for (uint32_t y = 0; y < 456; y += 37)
        for (uint32_t x = 0; x < 640; x += 23) ASSERT_EQ(at(x, y), (x * 0x010203u + y * 0x030100u) & 0xFFFFFF);
    // Captured again into the same slot; a 16-bit frame buffer cannot reuse it.
    EXPECT_EQ(klvTexScreenCap(11, true), 1);
    klvsys.pixfmt = 0;
    // Slot 11 still holds the 32-bit capture, so the call reports 0 instead of replacing it.
    EXPECT_EQ(klvTexScreenCap(11, true), 0);
    klvsys.pixfmt = 2;
    // Slot 12 is free at this point, so it is the frame buffer format that makes this call fail.
    EXPECT_EQ(klvTexScreenCap(12, true), 0);
    // A slot holding another picture is left alone.
    klvsys.pixfmt = 1;
    // With the format valid again, the blank picture in slot 12 is the only thing left that can
    // make the capture fail.
    klvTexOpen(nullptr, 12);
    EXPECT_EQ(klvTexScreenCap(12, true), 0);
    EXPECT_EQ(texwk.slot[12].kind, TEX_KIND_BLANK);
    EXPECT_EQ(texwk.slot[12].w, 256);
}

using TexTableDeath = TexTable;

TEST_F(TexTableDeath, BadInputStopsWithAClearError) {
    // In this style the child starts the program again and runs this test up to the checked
    // statement, so the steps before each check have to be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes f4 = makeF4Fixture();
    Bytes bad = f4;
    bad[4] = 'Z';
    EXPECT_EXIT(klvTexOpen(bad.data(), 1), ::testing::ExitedWithCode(70), "tex type err");
    bad = f4;
    bad[0] = 'X';
    EXPECT_EXIT(klvTexOpen(bad.data(), 1), ::testing::ExitedWithCode(70), "tex type err");
    bad = f4;
    bad[6] = 0xFF;
    bad[7] = 0x7F;  // 32767 texels wide
    EXPECT_EXIT(klvTexOpen(bad.data(), 1), ::testing::ExitedWithCode(70), "tex size err \\[1\\]");
    // These two numbers lie just outside the table on either side, as the valid slots are 0 to 31.
    EXPECT_EXIT(klvTexOpen(f4.data(), -1), ::testing::ExitedWithCode(70), "klv_tex");
    EXPECT_EXIT(klvTexOpen(f4.data(), 32), ::testing::ExitedWithCode(70), "klv_tex");
    // The buffer form checks what it keeps and its scratch space.
    u8* buf = (u8*)klvMemGet(0x1000, 64, 1);
    EXPECT_EXIT(klvTexOpen(f4.data(), 2, buf, 512), ::testing::ExitedWithCode(70), "TEX BUFF OVR \\[2\\]");
    // The buffer is aligned to 64, so nothing is lost to rounding, and 543 bytes is exactly one
    // short of the 32-byte image plus the 512-byte palette.
    EXPECT_EXIT(klvTexOpen(f4.data(), 2, buf, 32 + 512 - 1), ::testing::ExitedWithCode(70), "TEX BUFF OVR \\[2\\]");
    // A length without a buffer is an error; it does not fall back to heap memory.
    EXPECT_EXIT(klvTexOpen(f4.data(), 2, nullptr, 0x1000), ::testing::ExitedWithCode(70), "TEX BUFF OVR \\[2\\]");
    EXPECT_EXIT(klvTexOpen(nullptr, 2, buf, 0x1000), ::testing::ExitedWithCode(70), "TEX BUFF OVR \\[2\\]");
    // TPLs whose header or texels do not fit the bytes given.
    texfmt::Image img;
    img.w = img.h = 4;
    img.argb.assign(16, 0xFFFFFFFF);
    std::string err;
    Bytes tpl = texfmt::makeTpl(img, texfmt::RGBA8, texfmt::TplParams{}, &err);
    // The image header begins at 0x14 and is 0x24 bytes long, so a length of 0x20 cuts it in the
    // middle.
    EXPECT_EXIT(klvTplOpen(tpl.data(), 0x20, 3, buf, 0x1000), ::testing::ExitedWithCode(70), "tpl size err");
    EXPECT_EXIT(klvTplOpen(tpl.data(), (u32)tpl.size() - 1, 3, buf, 0x1000), ::testing::ExitedWithCode(70),
                "tpl format err");
    Bytes off = tpl;
    off[0x14 + 0x0B] = 0xFF;  // data offset past the end
    EXPECT_EXIT(klvTplOpen(off.data(), (u32)off.size(), 3, buf, 0x1000), ::testing::ExitedWithCode(70),
                "tpl format err");
    EXPECT_EXIT(klvTplOpen(tpl.data(), (u32)tpl.size(), 3, buf, 16), ::testing::ExitedWithCode(70),
                "TEX BUFF OVR \\[3\\]");
    EXPECT_EXIT(klvTplOpen(tpl.data(), (u32)tpl.size(), 3, nullptr, 0x1000), ::testing::ExitedWithCode(70),
                "TEX BUFF OVR \\[3\\]");
    // Header values the GPU does not have, and mipmap levels the file does not hold.
    for (size_t at : {size_t(0x14 + 0x0F), size_t(0x14 + 0x13), size_t(0x14 + 0x17), size_t(0x14 + 0x1B), size_t(0x14 + 0x22)}) {
        Bytes b = tpl;
        // The offsets are the low bytes of the two wrap modes and the two filters, then the
        // highest mipmap level. Nine is above every defined wrap and filter value, and as a level
        // it calls for texels this one-level file lacks.
        b[at] = 9;
        EXPECT_EXIT(klvTplOpen(b.data(), (u32)b.size(), 3, buf, 0x1000), ::testing::ExitedWithCode(70),
                    "tpl format err \\[3\\]")
            << at;
    }
    // Queries of free slots.
    int w, h;
    // Asking the size of a free slot stops the program, whereas klvIsTexEnable merely answers
    // false, even for numbers outside the table. It can therefore be called first as a guard.
    EXPECT_EXIT(klvTexSize(20, &w, &h), ::testing::ExitedWithCode(70), "klv_tex");
    EXPECT_FALSE(klvIsTexEnable(20));
    EXPECT_FALSE(klvIsTexEnable(-3));
    EXPECT_FALSE(klvIsTexEnable(40));
    klvMemFree(buf);
}

TEST_F(TexTableDeath, KvtxMustFitTheBytesRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes f4 = makeF4Fixture();  // 12 + 1024 + 8 bytes
    // A good file simply returns; a wrong refusal would end the whole test process here.
    klvTexCheck(f4.data(), (u32)f4.size(), 1);
    texfmt::Image img;
    img.w = 3;
    img.h = 2;
    img.argb.assign(6, 0xFF102030);
    std::string err;
    Bytes ff = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
    klvTexCheck(ff.data(), (u32)ff.size(), 1);
    uint32_t pal[256] = {};
    Bytes st = texfmt::makeKvtxIndexed(texfmt::Kvtx::ST, 256, 256, pal, Bytes(256 * 256, 1), &err);
    klvTexCheck(st.data(), (u32)st.size(), 1);
    Bytes odd = f4;
    odd[6] = 3;  // a 4-bit picture of odd width
    Bytes wide = f4;
    // The matching case claims 0x100000 bytes, far more than 1028 by 4 texels need, so it is the
    // width and not the length that must be refused.
    wide[7] = 0x04;  // 1028 texels wide
    // The 4-bit file is 1044 bytes long. Its palette ends at 1036, so 1035 is one byte short of
    // it, and 10 and 4 stop inside the 12-byte header.
    struct {
        const Bytes* file;
        u32 length;
        const char* what;
    } cases[] = {
        {&f4, (u32)f4.size() - 1, "tex size err \\[1\\]"},   // last byte of the texels missing
        {&f4, 1035, "tex size err \\[1\\]"},                 // palette cut short
        {&f4, 10, "tex size err \\[1\\]"},                   // header cut short
        {&f4, 4, "tex size err \\[1\\]"},
        {&ff, (u32)ff.size() - 4, "tex size err \\[1\\]"},
        {&st, (u32)st.size() - 1, "tex size err \\[1\\]"},
        {&odd, (u32)odd.size(), "tex size err \\[1\\]"},
        {&wide, 0x100000, "tex size err \\[1\\]"},
    };
    for (auto& c : cases)
        EXPECT_EXIT(klvTexCheck(c.file->data(), c.length, 1), ::testing::ExitedWithCode(70), c.what) << c.length;
    Bytes bad = f4;
    bad[5] = '?';
    EXPECT_EXIT(klvTexCheck(bad.data(), (u32)bad.size(), 1), ::testing::ExitedWithCode(70), "tex type err");
}

TEST_F(TexTable, TightBufferBorrowsScratchFromTheHeap) {
    // Room for image and palette only: the linear scratch image must not land past the buffer.
    texfmt::Image img;
    img.w = img.h = 8;
    for (int i = 0; i < 64; i++) img.argb.push_back(0xFF000000u | uint32_t(i) << 18 | 0x4080);
    std::string err;
    Bytes fb = texfmt::makeKvtx(img, texfmt::Kvtx::FB, &err);
    const u32 kept = 8 * 8 * 2;
    // The 256 bytes after the kept 128 serve as a guard area. A linear copy placed behind the
    // tiled image would overwrite the 0xA5 pattern there.
    u8* raw = (u8*)klvMemGet(kept + 256, 64, 1);
    std::memset(raw, 0xA5, kept + 256);
    // Read after the buffer is allocated, so a difference at the end can only be scratch memory
    // that was not returned.
    u32 free2 = klvGetMemFreeSize(1);
    EXPECT_EQ(klvTexOpen(fb.data(), 13, raw, kept), raw + kept);
    for (u32 i = kept; i < kept + 256; i++) ASSERT_EQ(raw[i], 0xA5) << i;
    EXPECT_EQ(klvGetMemFreeSize(1), free2);  // the borrowed scratch went back
    wiiGXLoadTex(13, GX_TEXMAP0, GX_CLAMP);
    drawTexRect(0, 0, 8, 8);
    for (int i = 0; i < 64; i++) EXPECT_EQ(at(i % 8, i / 8), expectedRgb(img.argb[i])) << i;
    klvTexRelease(13);
    klvMemFree(raw);
}

TEST_F(TexTable, SixteenBitScreenCaptureGivesBackThePixels) {
    klvwk.scr_w = 640;
    klvwk.scr_h = 456;
    auto colour = [](uint32_t x, uint32_t y) { return (x * 0x000305u + y * 0x070100u) & 0xFFFFFF; };
    for (uint32_t y = 0; y < 456; y++)
        for (uint32_t x = 0; x < 640; x++) GXHostSetEfbColor(x, y, colour(x, y) << 8 | 0xFF);
    klvsys.pixfmt = 0;
    ASSERT_EQ(klvTexScreenCap(14, true), 1);
    EXPECT_EQ(texwk.slot[14].bits, 16);
    EXPECT_EQ(texwk.slot[14].kind, TEX_KIND_DIRECT);
    clearEfb();
    wiiGXLoadTex2(14, GX_TEXMAP0, GX_CLAMP, GX_NEAR, GX_NEAR, GX_ANISO_1);
    drawTexRect(0, 0, 640, 456);
    // RGB565: five bits of red and blue, six of green, widened back by repeating the top bits.
    auto e5 = [](uint32_t v) { v >>= 3; return (v << 3) | (v >> 2); };
    // For example 0x47 keeps 17 in six bits and widens to 68 + 1, or 0x45, while five bits keep 8
    // and widen to 0x42.
    auto e6 = [](uint32_t v) { v >>= 2; return (v << 2) | (v >> 4); };
    for (uint32_t y = 0; y < 456; y += 41)
        for (uint32_t x = 0; x < 640; x += 29) {
            uint32_t c = colour(x, y);
            ASSERT_EQ(at(x, y), e5(c >> 16) << 16 | e6((c >> 8) & 0xFF) << 8 | e5(c & 0xFF)) << x << "," << y;
        }
    // The format is shared library state that SetUp does not reset, so it is put back for
    // whichever test runs next.
    klvsys.pixfmt = 1;
}
