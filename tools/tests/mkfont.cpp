// The font builder's files read back through the library's glyph lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/klv_debug.h"
#include "tools/lib/font_build.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

const char* kTtf = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

TEST(FontBuild, GlyphsReadBackAsRasterised) {
    FontRaster r;
    std::string err;
    ASSERT_TRUE(r.open(kTtf, &err)) << err;
    // The font the build made with mkfont for the sample disc: rasterising every glyph again here
    // would cost more than the rest of the tool tests together.
    std::vector<u8> font;
    ASSERT_TRUE(toolReadFile(std::string(GAME_BINARY_DIR) + "/disc_gen/font0.bin", font));
    ASSERT_FALSE(font.empty());
    klvFontCodeSet(0x4D8, 0x33C, 0x23C);
    const struct {
        int code;
        u32 unicode;
    } cases[] = {
        {0x82A0, 0x3042},  // hiragana a
        {0x8ABF, 0x6F22},  // kan
        {0x41, 'A'},        // one-byte range
        {0x141, 'A'},       // the half-width set maps to the same glyphs
        {0x200, 0x8594},    // first extra kanji
        {0x8197, 0xFF20},   // full-width at sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        u8 want[FONT_CELL_BYTES], got[FONT_CELL_BYTES];
        ASSERT_TRUE(r.cell(c.unicode, want));
        klvFontGet(font.data(), u32(font.size()), c.code, got);
        EXPECT_EQ(std::memcmp(want, got, sizeof want), 0);
        int ink = 0;
        for (u8 b : got) ink += (b & 15) + (b >> 4);
        EXPECT_GT(ink, 50);
    }
    // A glyph beyond the font shows the at sign.
    u8 at[FONT_CELL_BYTES], far[FONT_CELL_BYTES];
    klvFontGet(font.data(), u32(font.size()), 0x8197, at);
    klvFontGet(font.data(), u32(font.size()), 0xEAA4, far);
    EXPECT_EQ(std::memcmp(at, far, sizeof at), 0);
}

TEST(FontBuild, JisRowsMapToShiftJis) {
    EXPECT_EQ(fontGlyphChar(0), 0x3000u);            // row 1 cell 1: ideographic space
    EXPECT_EQ(fontGlyphChar(3 * 94 + 1), 0x3042u);   // row 4 cell 2: a
    EXPECT_EQ(fontGlyphChar(15 * 94), 0x4E9Cu);      // row 16 cell 1: first level-1 kanji
    EXPECT_EQ(fontGlyphChar(796 + 0x7E), u32('~'));
    EXPECT_EQ(fontGlyphChar(8 * 94), 0u);            // row 9 is empty
}

}  // namespace
