// mkfont: the game's two font files, and the ruby glyph texture with its cut table, from a TrueType
// font (fonts-ipafont-gothic by default).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/container.h"
#include "tools/lib/font_build.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"

static const char* kDefaultFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6 || !std::strcmp(argv[1], "--help")) {
        std::fprintf(argc >= 2 && !std::strcmp(argv[1], "--help") ? stdout : stderr,
                     "usage: mkfont FONT0 FONT1 RUBYTEX RUBYCUTS [TTF]\n");
        return argc >= 2 && !std::strcmp(argv[1], "--help") ? 0 : 2;
    }
    std::string ttf = argc == 6 ? argv[5] : kDefaultFont, err;
    FontRaster r;
    if (!r.open(ttf, &err)) {
        std::fprintf(stderr, "mkfont: %s\n", err.c_str());
        return 1;
    }
    std::vector<u8> font = fontBuild(r, &err);
    // Both sets come from the one font.
    if (!toolWriteFile(argv[1], font) || !toolWriteFile(argv[2], font)) {
        std::fprintf(stderr, "mkfont: cannot write the font files\n");
        return 1;
    }
    // Ruby: hiragana 0x829F-0x82F1 then the long-vowel mark, 12 x 12 cells in a 4-bit texture.
    texfmt::Image img;
    img.w = 128;
    img.h = 128;
    img.argb.assign(size_t(img.w) * img.h, 0x00FFFFFFu);
    std::vector<TexCutRec> cuts;
    for (int k = 0; k < 84; k++) {
        u16 code = k < 83 ? u16(0x829F + k) : 0x815B;
        u8 cell[FONT_CELL_BYTES];
        r.cell(sjisToUnicode(code), cell);
        int cx = (k % 10) * 12, cy = (k / 10) * 12;
        // Half-size glyph: every second pixel of the 24 x 24 cell.
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 12; x++) {
                int sx = 2 * x, sy = 2 * y;
                int v = (cell[sy * 12 + sx / 2] >> ((sx & 1) * 4)) & 15;
                img.at(cx + x, cy + y) = u32(v * 0x11) << 24 | 0xFFFFFF;
            }
        cuts.push_back({u16(cx), u16(cy), 12, 12, 0, 0x80808080u});
    }
    std::vector<u8> tex = texfmt::makeKvtx(img, texfmt::Kvtx::F4, &err);
    if (tex.empty() || !toolWriteFile(argv[3], tex) || !toolWriteFile(argv[4], texCutFile(cuts))) {
        std::fprintf(stderr, "mkfont: ruby texture: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
