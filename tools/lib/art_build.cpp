// UI pictures from a description (see art_build.h).
#include "tools/lib/art_build.h"
#include "tools/lib/tool_io.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tools/lib/font_build.h"
#include "tools/lib/resdata_build.h"

namespace {

constexpr int kMaxSide = 1024;

// Source-over blend of one pixel.
void blend(texfmt::Image& img, int x, int y, uint32_t c, float cover = 1.0f) {
    // All the drawing here ends in this function, so shapes may lie partly or wholly outside the
    // picture.
    if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
    // The colour's top byte is its alpha; cover scales it further for soft edges and font pixels.
    const float a = float(c >> 24) / 255.0f * cover;
    if (a <= 0) return;
    uint32_t& d = img.at(x, y);
    const float da = float(d >> 24) / 255.0f;
    // Colours are stored without alpha multiplied in, so the weighted sum below is divided by the
    // resulting alpha. Red 0x80FF0000 over opaque black gives alpha 1 and red 128: 0xFF800000.
    const float oa = a + da * (1 - a);
    uint32_t out = uint32_t(std::lround(oa * 255)) << 24;
    for (int s = 0; s < 24; s += 8) {
        const float sc = float((c >> s) & 0xFF), dc = float((d >> s) & 0xFF);
        const float v = oa > 0 ? (sc * a + dc * da * (1 - a)) / oa : 0;
        out |= uint32_t(std::lround(v)) << s;
    }
    d = out;
}

// A zero or negative width or height draws nothing. Each pixel is blended, so translucent
// rectangles that overlap show a stronger colour where they meet.
void rect(texfmt::Image& img, int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) blend(img, i, j, c);
}

// Interpolates all four channels, alpha included, so a gradient can also fade out; t = 0 gives a
// and t = 1 gives b.
uint32_t mix(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float v = float((a >> s) & 0xFF) * (1 - t) + float((b >> s) & 0xFF) * t;
        out |= uint32_t(std::lround(v)) << s;
    }
    return out;
}

// Segments a..g of a seven-segment digit.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The strokes are an eighth of the height, at least one pixel, and the digit is half as wide as
// high. At h = 32 that is t = 4 and w = 16. The flat strokes stop short of the upright ones, so a
// translucent colour is not blended twice at the corners.
void digit(texfmt::Image& img, int x, int y, int h, uint8_t seg, uint32_t c) {
    const int t = h / 8 > 0 ? h / 8 : 1, w = h / 2, m = h / 2;
    if (seg & 0x01) rect(img, x + t, y, w - 2 * t, t, c);                // a
    if (seg & 0x02) rect(img, x + w - t, y + t, t, m - t, c);            // b
    if (seg & 0x04) rect(img, x + w - t, y + m, t, h - m - t, c);        // c
    if (seg & 0x08) rect(img, x + t, y + h - t, w - 2 * t, t, c);        // d
    if (seg & 0x10) rect(img, x, y + m, t, h - m - t, c);                // e
    if (seg & 0x20) rect(img, x, y + t, t, m - t, c);                    // f
    // Segment g is centred on the middle line: at h = 32 it covers rows 14 to 17.
    if (seg & 0x40) rect(img, x + t, y + m - t / 2, w - 2 * t, t, c);    // g
}

// Next code point of UTF-8 text (0xFFFD for a broken sequence).
uint32_t next_utf8(const std::string& s, size_t& i) {
    // i must be below the text's size; at least one byte is consumed, so a caller's loop moves on
    // even through broken text.
    const uint8_t b = uint8_t(s[i++]);
    if (b < 0x80) return b;
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (n < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. E3 81 82 has n = 2: 3, then 3 << 6 | 1 = 193, then
    // 193 << 6 | 2 = 0x3042.
    uint32_t c = b & (0x3F >> n);
    while (n-- > 0) {
        // The byte that breaks the sequence is not consumed; the next call starts on it.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (uint8_t(s[i++]) & 0x3F);
    }
    return c;
}

// Base 0 takes decimal, 0x hexadecimal and, after a leading 0, octal: "010" is 8. Empty words,
// trailing characters and values out of range are refused, the last through errno, which is why it
// is cleared first.
bool integer(const std::string& t, long long* v) {
    char* end = nullptr;
    errno = 0;
    *v = std::strtoll(t.c_str(), &end, 0);
    return !t.empty() && end && *end == 0 && errno == 0;
}

}  // namespace

// Runs the statements in order, each painting over the ones before. The picture is built aside and
// reaches *out only when every line succeeded, so a failure leaves *out as it was. font may be
// null as long as no label is used.
bool artDraw(const std::string& text, const std::string& file, FontRaster* font, texfmt::Image* out, std::string* err) {
    texfmt::Image img;
    std::istringstream lines(text);
    std::string line;
    int ln = 0;
    auto fail = [&](const std::string& m) {
        if (err) *err = file + ":" + std::to_string(ln) + ": " + m;
        return false;
    };
    while (std::getline(lines, line)) {
        ln++;
        const std::vector<std::string> w = toolSourceWords(line);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        // numbers: coordinates and sizes within +-4096, colours as words
        std::vector<long long> n;
        // After the loop this is the index of the first word that is not a number, or w.size() if
        // there is none; gradient looks there for its keyword.
        size_t words = 1;
        for (; words < w.size(); words++) {
            long long v;
            if (!integer(w[words], &v)) break;
            n.push_back(v);
        }
        // need has to come first in each condition, because coord and colour index n without
        // checking its length.
        auto need = [&](size_t count) { return n.size() >= count; };
        auto coord = [&](size_t i) { return n[i] >= -4096 && n[i] <= 4096; };
        auto colour = [&](size_t i) { return n[i] >= 0 && n[i] <= 0xFFFFFFFFLL; };
        if (cmd == "image") {
            // The width doubles as the sign that an image line was seen, since a valid one is at
            // least 1.
            if (img.w) return fail("a second image line");
            if (!need(2) || n[0] < 1 || n[1] < 1 || n[0] > kMaxSide || n[1] > kMaxSide) return fail("image needs W H of 1..1024");
            if (n.size() > 2 && !colour(2)) return fail("image: bad colour");
            img.w = int(n[0]), img.h = int(n[1]);
            img.argb.assign(size_t(img.w) * size_t(img.h), n.size() > 2 ? uint32_t(n[2]) : 0u);
            continue;
        }
        if (!img.w) return fail("the first statement must be image W H");
        if (cmd == "fill") {
            if (!need(5) || !coord(0) || !coord(1) || !coord(2) || !coord(3) || !colour(4)) return fail("fill needs X Y W H COLOUR");
            rect(img, int(n[0]), int(n[1]), int(n[2]), int(n[3]), uint32_t(n[4]));
        } else if (cmd == "frame" || cmd == "panel") {
            const bool panel = cmd == "panel";
            if (!need(panel ? 7 : 6) || !coord(0) || !coord(1) || !coord(2) || !coord(3))
                return fail(panel ? "panel needs X Y W H FILL BORDER WIDTH" : "frame needs X Y W H WIDTH COLOUR");
            const int x = int(n[0]), y = int(n[1]), wd = int(n[2]), ht = int(n[3]);
            // The two statements order their numbers differently: a panel has fill, border and
            // width at 4, 5 and 6, a frame has width and colour at 4 and 5.
            const long long bw = panel ? n[6] : n[4];
            const size_t bc = panel ? 5 : 5;
            if (bw < 0 || bw > 256 || !colour(bc) || (panel && !colour(4))) return fail(cmd + ": bad width or colour");
            const int b = int(bw);
            // The fill stays inside the border, and the side strips leave out the rows of the top
            // and bottom ones, so translucent colours do not double up. A frame 40 high with width
            // 4 gets sides of 32.
            if (panel) rect(img, x + b, y + b, wd - 2 * b, ht - 2 * b, uint32_t(n[4]));
            const uint32_t c = uint32_t(n[bc]);
            rect(img, x, y, wd, b, c);
            rect(img, x, y + ht - b, wd, b, c);
            rect(img, x, y + b, b, ht - 2 * b, c);
            rect(img, x + wd - b, y + b, b, ht - 2 * b, c);
        } else if (cmd == "gradient") {
            if (!need(6) || !coord(0) || !coord(1) || !coord(2) || !coord(3) || !colour(4) || !colour(5))
                return fail("gradient needs X Y W H FROM TO");
            const bool across = words < w.size() && w[words] == "across";
            const int x = int(n[0]), y = int(n[1]), wd = int(n[2]), ht = int(n[3]);
            for (int j = 0; j < ht; j++)
                for (int i = 0; i < wd; i++) {
                    const int span = across ? wd : ht, at = across ? i : j;
                    // Dividing by span - 1 makes the last row or column exactly the second colour:
                    // 5 rows use 0, 0.25, 0.5, 0.75 and 1. A span of 1 would divide by zero and
                    // takes the first colour.
                    blend(img, x + i, y + j, mix(uint32_t(n[4]), uint32_t(n[5]), span > 1 ? float(at) / float(span - 1) : 0));
                }
        } else if (cmd == "bar") {
            if (!need(8) || !coord(0) || !coord(1) || !coord(2) || !coord(3) || n[5] <= 0 || n[4] < 0 || n[4] > n[5] ||
                !colour(6) || !colour(7))
                return fail("bar needs X Y W H VALUE MAX FILL BACK with 0 <= VALUE <= MAX");
            const int x = int(n[0]), y = int(n[1]), wd = int(n[2]), ht = int(n[3]);
            rect(img, x, y, wd, ht, uint32_t(n[7]));
            // Drawn over the full-width background: 30 of 40 in a bar 200 wide fills 150 pixels,
            // rounded down. MAX was checked to be above 0.
            rect(img, x, y, int(wd * n[4] / n[5]), ht, uint32_t(n[6]));
        } else if (cmd == "ball") {
            if (!need(4) || !coord(0) || !coord(1) || n[2] < 1 || n[2] > 1024 || !colour(3)) return fail("ball needs CX CY R COLOUR");
            const float cx = float(n[0]), cy = float(n[1]), r = float(n[2]);
            const float rw = n.size() > 5 ? float(n[5]) : 0;
            // The ring's colour and width must come together. With no ring or width 0, rw is 0 and
            // n[4] is not read below.
            if (n.size() > 4 && (!colour(4) || n.size() < 6 || n[5] < 0 || n[5] > n[2])) return fail("ball: RING WIDTH");
            for (int j = int(cy - r) - 1; j <= int(cy + r) + 1; j++)
                for (int i = int(cx - r) - 1; i <= int(cx + r) + 1; i++) {
                    const float d = std::hypot(float(i) + 0.5f - cx, float(j) + 0.5f - cy);
                    // Softens the edge over one pixel: for r = 10, a pixel centre at distance 9.5
                    // is fully covered, at 10 half and at 10.5 not at all. The loops reach a pixel
                    // past the radius to include it.
                    const float cover = std::fmin(1.0f, std::fmax(0.0f, r - d + 0.5f));
                    if (cover <= 0) continue;
                    // The ring lies inside the radius, taking its outermost rw pixels, so it does
                    // not enlarge the ball.
                    blend(img, i, j, (rw > 0 && d > r - rw) ? uint32_t(n[4]) : uint32_t(n[3]), cover);
                }
        } else if (cmd == "emblem") {
            // The team's range is tested before resHasEmblem is asked, so only 1 to 119 gets
            // there.
            if (!need(4) || !coord(0) || !coord(1) || n[2] < 4 || n[2] > 256 || n[3] < 1 || n[3] > 119 || !resHasEmblem(int(n[3])))
                return fail("emblem needs X Y SIZE TEAM, a team of the emblem table");
            const texfmt::Image e = resEmblemPicture(int(n[3]), int(n[2]));
            for (int j = 0; j < e.h; j++)
                for (int i = 0; i < e.w; i++)
                    if (e.argb[size_t(j * e.w + i)] >> 24) blend(img, int(n[0]) + i, int(n[1]) + j, e.argb[size_t(j * e.w + i)]);
        } else if (cmd == "digits") {
            if (!need(4) || !coord(0) || !coord(1) || n[2] < 4 || n[2] > 512 || !colour(3)) return fail("digits needs X Y H COLOUR TEXT");
            std::string t;
            // the text may itself read as a number: take the words after the colour
            for (size_t i = 5; i < w.size(); i++) t += w[i];
            // The statement, its four numbers and at least one word of text make six words.
            if (w.size() < 6) return fail("digits needs a text");
            int x = int(n[0]);
            const int h = int(n[2]);
            for (char ch : t) {
                // The minus sign is segment g alone, 0x40. Any other character, such as a colon,
                // stops the whole drawing.
                if (ch >= '0' && ch <= '9') digit(img, x, int(n[1]), h, kSegments[ch - '0'], uint32_t(n[3]));
                else if (ch == '-') digit(img, x, int(n[1]), h, 0x40, uint32_t(n[3]));
                else return fail(std::string("digits: '") + ch + "' is not a digit");
                // One digit's width and a gap of a sixth of the height: 16 + 5 = 21 pixels at h =
                // 32.
                x += h / 2 + h / 6;
            }
        } else if (cmd == "label") {
            if (!need(3) || !coord(0) || !coord(1) || !colour(2)) return fail("label needs X Y COLOUR TEXT");
            if (font == nullptr) return fail("label: no font");
            // the text: everything after the colour word, as written
            size_t at = 0;
            // Each round skips blanks to the start of a word, and the first four also skip the
            // word itself: label, X, Y and the colour. The fifth stops at the start of the text,
            // whose inner spaces are thus kept.
            for (int k = 0; k < 5 && at != std::string::npos; k++) {
                at = line.find_first_not_of(" \t", at);
                if (k < 4 && at != std::string::npos) at = line.find_first_of(" \t", at);
            }
            std::string t = at == std::string::npos ? "" : line.substr(at);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\r')) t.pop_back();
            if (t.empty()) return fail("label needs a text");
            int x = int(n[0]);
            for (size_t i = 0; i < t.size();) {
                const uint32_t ch = next_utf8(t, i);
                u8 cell[FONT_CELL_BYTES];
                if (ch == ' ') {
                    // A space only moves the pen and never asks the font for a glyph.
                    x += 12;
                    continue;
                }
                if (!font->cell(ch, cell)) return fail("label: the font has no glyph for a character");
                for (int yy = 0; yy < 25; yy++)
                    for (int xx = 0; xx < 24; xx++) {
                        // A cell row is 12 bytes for 24 pixels, four bits each, with the left
                        // pixel of a pair in the low half: pixel 5 is the high half of byte 2.
                        const u8 byte = cell[yy * 12 + xx / 2];
                        const int v = (xx & 1) ? byte >> 4 : byte & 0xF;
                        // The four-bit value is the coverage, 15 being full, so the glyph's soft
                        // edges blend with what lies below.
                        if (v) blend(img, x + xx, int(n[1]) + yy, uint32_t(n[2]), float(v) / 15.0f);
                    }
                // ASCII characters advance 14 pixels and all others the full cell of 24, whatever
                // the glyph's own width; "Hi" takes 28.
                x += ch < 0x80 ? 14 : 24;
            }
        } else {
            return fail("unknown statement " + cmd);
        }
    }
    // Reached when the text holds no statements at all; any other first statement was already
    // refused above.
    if (!img.w) return fail("no image line");
    *out = img;
    return true;
}
