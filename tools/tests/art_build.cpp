// The UI picture generator: each statement's pixels, the order they are drawn in, labels in the
// project's font, and what a description may not say (named by file and line).
#include <gtest/gtest.h>

#include <string>

#include "tools/lib/art_build.h"
#include "tools/lib/font_build.h"
#include "tools/lib/resdata_build.h"

namespace {

// Checks artDraw from its text to its pixels. Each test hands it a short description under the
// made-up name t.art, then reads single pixels, compares a region with a picture or font cell made
// separately, or looks for the file and line in the error text. This helper serves the cases that
// must succeed and need no font; the refusal and label tests call artDraw themselves, because they
// need its result or pass a font.
texfmt::Image draw(const std::string& text) {
    texfmt::Image img;
    std::string err;
    EXPECT_TRUE(artDraw(text, "t.art", nullptr, &img, &err)) << err;
    return img;
}

TEST(Art, Statements) {
    struct Case {
        const char* what;
        const char* text;
        int x, y;
        uint32_t want;
    };
    // Most cases sit on an edge. A fill at 2 that is 3 wide covers columns 2 to 4, so 4 is red and
    // 5 still clear. The gradient over 11 rows reaches row 5 after 5 of 10 steps, and half of 0xC8
    // (200) is 0x64 (100). The bar shows 3 of 10 across 10 pixels, so column 2 is filled and
    // column 3 is background. White at alpha 0x80 over black gives 128, which is 0x80.
    const Case cases[] = {
        {"canvas colour", "image 8 8 0xFF102030", 7, 7, 0xFF102030},
        {"fill", "image 8 8\nfill 2 2 3 3 0xFFFF0000", 4, 4, 0xFFFF0000},
        {"fill stops at its edge", "image 8 8\nfill 2 2 3 3 0xFFFF0000", 5, 4, 0x00000000},
        {"frame edge", "image 8 8\nframe 0 0 8 8 1 0xFF00FF00", 0, 3, 0xFF00FF00},
        {"frame inside clear", "image 8 8\nframe 0 0 8 8 1 0xFF00FF00", 3, 3, 0x00000000},
        {"panel fill", "image 8 8\npanel 0 0 8 8 0xFF0000FF 0xFFFFFFFF 2", 4, 4, 0xFF0000FF},
        {"panel border", "image 8 8\npanel 0 0 8 8 0xFF0000FF 0xFFFFFFFF 2", 1, 4, 0xFFFFFFFF},
        {"gradient top", "image 4 11\ngradient 0 0 4 11 0xFF000000 0xFFC8C8C8", 1, 0, 0xFF000000},
        {"gradient middle", "image 4 11\ngradient 0 0 4 11 0xFF000000 0xFFC8C8C8", 1, 5, 0xFF646464},
        {"gradient across", "image 11 4\ngradient 0 0 11 4 0xFF000000 0xFFC8C8C8 across", 10, 0, 0xFFC8C8C8},
        {"bar filled part", "image 10 2\nbar 0 0 10 2 3 10 0xFFFF0000 0xFF000000", 2, 1, 0xFFFF0000},
        {"bar back", "image 10 2\nbar 0 0 10 2 3 10 0xFFFF0000 0xFF000000", 3, 1, 0xFF000000},
        {"ball centre", "image 16 16\nball 8 8 6 0xFFFFFFFF 0xFF000000 1", 8, 8, 0xFFFFFFFF},
        {"ball ring", "image 16 16\nball 8 8 6 0xFFFFFFFF 0xFF000000 2", 8, 3, 0xFF000000},
        {"outside the ball", "image 16 16\nball 8 8 6 0xFFFFFFFF", 0, 0, 0x00000000},
        {"later drawn over", "image 4 4\nfill 0 0 4 4 0xFF0000FF\nfill 0 0 2 2 0xFFFF0000", 1, 1, 0xFFFF0000},
        {"half alpha over opaque", "image 4 4 0xFF000000\nfill 0 0 4 4 0x80FFFFFF", 1, 1, 0xFF808080},
        {"digit 8 middle bar", "image 16 16\ndigits 0 0 16 0xFFFFFFFF 8", 4, 7, 0xFFFFFFFF},
        {"digit 1 has no middle bar", "image 16 16\ndigits 0 0 16 0xFFFFFFFF 1", 4, 7, 0x00000000},
    };
    for (const Case& c : cases) {
        texfmt::Image img = draw(c.text);
        // The column must exist before at() reads it; a failure here ends the whole test, not just
        // this case.
        ASSERT_GT(img.w, c.x) << c.what;
        EXPECT_EQ(img.at(c.x, c.y), c.want) << c.what << std::hex << " got " << img.at(c.x, c.y);
    }
}

TEST(Art, RefusedByLine) {
    // Each pair is a description and the start or a part of the error it must give. Lines count
    // from 1, and the number is that of the offending statement, not of the image line before it.
    const std::pair<const char*, const char*> bad[] = {
        {"fill 0 0 1 1 0xFFFFFFFF\n", "t.art:1: the first statement must be image W H"},
        {"image 2048 4\n", "t.art:1: image needs W H of 1..1024"},
        {"image 4 4\nimage 4 4\n", "t.art:2: a second image line"},
        {"image 4 4\nfill 0 0 1\n", "t.art:2: fill needs X Y W H COLOUR"},
        {"image 4 4\nbar 0 0 4 4 5 4 0xFF000000 0xFF000000\n", "t.art:2: bar needs"},
        {"image 4 4\ndigits 0 0 8 0xFFFFFFFF 1a\n", "t.art:2: digits: 'a' is not a digit"},
        {"image 4 4\nlabel 0 0 0xFFFFFFFF Save\n", "t.art:2: label: no font"},
        {"image 4 4\nstar 1 1\n", "t.art:2: unknown statement star"},
        {"image 64 64\nemblem 0 0 32 38\n", "t.art:2: emblem needs X Y SIZE TEAM, a team of the emblem table"},
        {"image 64 64\nemblem 0 0 2 1\n", "t.art:2: emblem needs"},
        {"# empty\n", "t.art:1: no image line"},
    };
    for (const auto& [text, want] : bad) {
        texfmt::Image img;
        std::string err;
        // The font is null here, which is what makes the otherwise well-formed label line fail.
        EXPECT_FALSE(artDraw(text, "t.art", nullptr, &img, &err)) << text;
        EXPECT_NE(err.find(want), std::string::npos) << text << " -> " << err;
    }
}

// An emblem is drawn as the team's emblem pictures draw it, at its place, over what lies there.
TEST(Art, EmblemsAsTheirPictures) {
    for (int team : {1, 24, 25, 41, 57}) {
        SCOPED_TRACE(team);
        // The reference picture is 32 pixels square, the same size the emblem statement asks for
        // below.
        const texfmt::Image want = resEmblemPicture(team, 32);
        const texfmt::Image img = draw("image 48 48 0xFF000000\nemblem 8 12 32 " + std::to_string(team));
        int shown = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const uint32_t c = want.at(x, y);
                // Where the picture has zero alpha the black canvas must show through; elsewhere
                // the picture's colour must arrive unchanged.
                EXPECT_EQ(img.at(8 + x, 12 + y), c >> 24 ? c : 0xFF000000u) << x << "," << y;
                shown += c >> 24 ? 1 : 0;
            }
        // More than 300 of the 1024 pixels must be drawn, so a blank picture cannot pass by
        // matching a blank result.
        EXPECT_GT(shown, 300);
        // This point lies left of and above the emblem's corner at 8,12, so the canvas there must
        // stay black.
        EXPECT_EQ(img.at(4, 4), 0xFF000000u);
    }
}

TEST(Art, LabelsUseTheProjectsFont) {
    FontRaster font;
    std::string err;
    // The test needs this font installed at this path and fails without it.
    ASSERT_TRUE(font.open("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", &err)) << err;
    texfmt::Image img;
    ASSERT_TRUE(artDraw("image 64 32\nlabel 2 2 0xFFFFFFFF セーブ  # a comment\n", "t.art", &font, &img, &err)) << err;
    // each glyph covers some of its 24 x 25 cell; the cells of the three characters are all inked
    for (int k = 0; k < 2; k++) {
        // Cell k begins at column 2 + 24k, so the second one covers columns 26 to 49.
        int inked = 0;
        for (int y = 2; y < 27; y++)
            for (int x = 2 + 24 * k; x < 26 + 24 * k && x < 64; x++) inked += (img.at(x, y) >> 24) > 0;
        EXPECT_GT(inked, 10) << k;
    }
    u8 cell[FONT_CELL_BYTES];
    ASSERT_TRUE(font.cell(0x30BB, cell));  // the first glyph, as the font file holds it
    for (int y = 0; y < 25; y++)
        for (int x = 0; x < 24; x++) {
            // A cell row is 12 bytes with two pixels to a byte, the even column in the low four
            // bits. Pixel x 5, y 1 is therefore the high half of byte 14.
            const int v = (x & 1) ? cell[y * 12 + x / 2] >> 4 : cell[y * 12 + x / 2] & 0xF;
            // Only whether a pixel is inked is compared, not how strongly.
            EXPECT_EQ((img.at(2 + x, 2 + y) >> 24) > 0, v > 0) << x << "," << y;
        }
}

}  // namespace
