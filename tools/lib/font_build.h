// The game's glyph set rasterised from a TrueType font into the font file format: a little-endian
// glyph count, the glyph offsets, and each glyph (24 x 25 pixels of 4 bits, low nibble first) packed.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

constexpr int FONT_GLYPHS = 47 * 94;  // JIS rows 1-47 (level 1 ends in row 47)
constexpr int FONT_CELL_BYTES = 12 * 25;

class FontRaster {
public:
    ~FontRaster();
    bool open(const std::string& ttf, std::string* err);
    // One glyph of a Unicode character into a 24 x 25 cell (300 bytes); false when the font lacks it.
    bool cell(u32 unicode, u8 out[FONT_CELL_BYTES]);
private:
    void* lib_ = nullptr;
    void* face_ = nullptr;
};

// The character of glyph index i (0 for none): JIS rows and cells, the one-byte range at 796 and
// the 77 extra kanji at 1240.
u32 fontGlyphChar(int index);
// Unicode of a two-byte Shift-JIS code (CP932), 0 when it has none.
u32 sjisToUnicode(u16 sjis);
std::vector<u8> fontBuild(FontRaster& r, std::string* err);
