// mkpictures OUT.cpp: draws the program's built-in pictures (the three disc-error pictures and
// the HOME-menu-unavailable mark) and writes them as one-image TPLs in a C++ source file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/tex_format.h"

using texfmt::Image;

namespace {

// A 5 x 7 capital font, enough for the pictures' words.
struct Glyph {
    // Matched exactly against each character of the text, so lower-case letters find no glyph.
    char c;
    // One byte a row from the top; the low five bits are the pixels, 0x10 the leftmost. 'L' is
    // 0x10 six times and then 0x1F: a left stem over a full base.
    unsigned char rows[7];
};
// A character not listed here draws nothing but still takes its place on the line. The space
// relies on that; a new word in a picture needs its letters added.
const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
};

Image blank(int w, int h, uint32_t c) {
    Image img;
    img.w = w;
    img.h = h;
    img.argb.assign(size_t(w) * h, c);
    return img;
}

// Clips pixel by pixel, so a rectangle may reach past the picture's edges.
void fillRect(Image& img, int x0, int y0, int w, int h, uint32_t c) {
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            if (x >= 0 && y >= 0 && x < img.w && y < img.h) img.at(x, y) = c;
}

// Each character takes six columns, five of glyph and one of gap, and the last gap is dropped: 10
// characters at scale 3 are (60 - 1) * 3 = 177 pixels.
int textWidth(const std::string& s, int scale) { return s.empty() ? 0 : (int(s.size()) * 6 - 1) * scale; }

// Centres the line across the picture; cy is the top row of the letters, not their middle. At 177
// pixels in a 256-pixel picture the first letter starts at x = 39.
void text(Image& img, const std::string& line, int cy, int scale, uint32_t c) {
    const char* s = line.c_str();
    int x = (img.w - textWidth(line, scale)) / 2;
    for (; *s; s++, x += 6 * scale) {
        for (const Glyph& g : kFont) {
            if (g.c != *s) continue;
            for (int r = 0; r < 7; r++)
                for (int b = 0; b < 5; b++)
                    if (g.rows[r] & (0x10 >> b)) fillRect(img, x + b * scale, cy + r * scale, scale, scale, c);
        }
    }
}

// The panel's inside is 240 pixels wide; text keeps 8 pixels from its edges.
constexpr int kTextRoom = 240 - 2 * 8;

// A framed panel with a title and advice; advice too wide for one line is split at the space
// that gives the shorter longest line.
Image discPicture(const char* title, const char* advice) {
    Image img = blank(256, 128, 0xFF000000);
    // White first, then the blue inside on top of it: what stays visible is a 4-pixel white frame
    // within a 4-pixel black margin.
    fillRect(img, 4, 4, 248, 120, 0xFFFFFFFF);
    fillRect(img, 8, 8, 240, 112, 0xFF10205A);
    text(img, title, 30, 3, 0xFFFFFFFF);
    std::string a = advice;
    if (textWidth(a, 2) <= kTextRoom) {
        text(img, a, 78, 2, 0xFFFFE060);
        return img;
    }
    // "INSERT THE GAME DISC." is 250 pixels at scale 2, more than the 224 allowed. Its three
    // spaces give longest lines of 166, 118 and 178 pixels, so it splits after "THE". On a tie the
    // earlier space stays, since only a smaller width replaces it.
    size_t best = std::string::npos;
    int bestWidth = 0;
    for (size_t sp = a.find(' '); sp != std::string::npos; sp = a.find(' ', sp + 1)) {
        int w = std::max(textWidth(a.substr(0, sp), 2), textWidth(a.substr(sp + 1), 2));
        if (best == std::string::npos || w < bestWidth) best = sp, bestWidth = w;
    }
    // The space at the split belongs to neither line. The lines are 14 pixels high and start 18
    // apart, which leaves 4 between them.
    text(img, a.substr(0, best), 70, 2, 0xFFFFE060);
    text(img, a.substr(best + 1), 88, 2, 0xFFFFE060);
    return img;
}

// A red "no entry" sign on a transparent ground.
Image noUseMark() {
    Image img = blank(56, 56, 0x00000000);
    for (int y = 0; y < 56; y++)
        for (int x = 0; x < 56; x++) {
            // Distances are taken from pixel centres to the middle of the picture at 28, so the
            // disc comes out symmetrical in the even-sized square.
            double dx = x + 0.5 - 28, dy = y + 0.5 - 28, r = std::sqrt(dx * dx + dy * dy);
            if (r <= 27) img.at(x, y) = r >= 23 ? 0xFFFFFFFF : 0xFFD01818;
        }
    // The bar's middle is also at 28 both ways: 12 + 32 / 2 and 24 + 8 / 2.
    fillRect(img, 12, 24, 32, 8, 0xFFFFFFFF);
    return img;
}

void emit(FILE* f, const char* name, const std::vector<uint8_t>& bytes, bool isStatic) {
    std::fprintf(f, "alignas(32) %sconst u8 %s[] = {", isStatic ? "static " : "", name);
    for (size_t i = 0; i < bytes.size(); i++) std::fprintf(f, "%s%u,", i % 24 ? "" : "\n", bytes[i]);
    std::fprintf(f, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkpictures OUT.cpp\n");
        return 2;
    }
    std::string err;
    texfmt::TplParams clamp;
    // The order here is the index into g_discErrPic and g_discErrPicSize, so a picture moved here
    // changes which number shows it.
    std::vector<uint8_t> pics[3] = {
        texfmt::makeTpl(discPicture("DISC ERROR", "CHECK THE DISC."), texfmt::RGB5A3, clamp, &err),
        texfmt::makeTpl(discPicture("WRONG DISC", "INSERT THE GAME DISC."), texfmt::RGB5A3, clamp, &err),
        texfmt::makeTpl(discPicture("READING DISC", "PLEASE WAIT."), texfmt::RGB5A3, clamp, &err),
    };
    std::vector<uint8_t> nouse = texfmt::makeTpl(noUseMark(), texfmt::RGBA8, clamp, &err);
    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Made by mkpictures at build time.\n#include \"library/klv_tex.h\"\n\n");
    emit(f, "discerr0", pics[0], true);
    emit(f, "discerr1", pics[1], true);
    emit(f, "discerr2", pics[2], true);
    std::fprintf(f, "const u8* const g_discErrPic[3] = {discerr0, discerr1, discerr2};\n");
    std::fprintf(f, "const u32 g_discErrPicSize[3] = {%zu, %zu, %zu};\n", pics[0].size(), pics[1].size(),
                 pics[2].size());
    emit(f, "HBMenu_nouse_label", nouse, false);
    std::fprintf(f, "const u32 HBMenu_nouse_label_size = %zu;\n", nouse.size());
    // Buffered output may reach the disk only at the close, so a failed close has to fail the tool
    // too.
    return std::fclose(f) == 0 ? 0 : 1;
}
