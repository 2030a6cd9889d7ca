// mkicons: the button-icon texture (16-colour KVTX) and its cut table. Every picture the text
// renderer names (46, placed at the cuts it maps them to) is a small badge of our own: a round or
// square button with a label, or a cross pad with one arm lit. Cuts 45-47 hold the three controller
// layouts that begin the rows of the training's how-to-play window: the Wii Remote with the Nunchuk,
// the Wii Remote held sideways and the Classic Controller.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/container.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"

namespace {

constexpr int CUTS = 60;
constexpr int CELL = 32;  // grid pitch in the texture
constexpr int SIZE = 24;  // picture size with its one-texel clear border

// Picture n sits at this cut (the renderer's table).
const int kPictureCut[46] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16,
                             18, 19, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35,
                             37, 38, 39, 40, 41, 42, 43, 53, 54, 55, 56, 57, 58, 59};

enum Shape { ROUND, SQUARE, PAD, STICK };
enum Controller { WITH_NUNCHUK, SIDEWAYS, CLASSIC };
// The controller pictures' cuts (the how-to-play window's rows 0-2).
constexpr int kControllerCut[3] = {45, 46, 47};
struct Picture {
    Shape shape;
    const char* label;  // ROUND/SQUARE: up to two characters; PAD: lit arm (U D L R, or * for all)
    u32 colour;
};
const Picture kPictures[46] = {
    {ROUND, "A", 0xFF3070D0}, {ROUND, "B", 0xFF404040}, {ROUND, "1", 0xFF808080}, {ROUND, "2", 0xFF808080},
    {ROUND, "+", 0xFF808080}, {ROUND, "-", 0xFF808080}, {ROUND, "H", 0xFF3070D0}, {ROUND, "C", 0xFF808080},
    {SQUARE, "Z", 0xFF404040}, {ROUND, "A", 0xFFC03030}, {ROUND, "B", 0xFFC0A020}, {ROUND, "X", 0xFF3070D0},
    {ROUND, "Y", 0xFF30A040}, {SQUARE, "L", 0xFF404040}, {SQUARE, "R", 0xFF404040}, {SQUARE, "ZL", 0xFF404040},
    {SQUARE, "ZR", 0xFF404040}, {PAD, "U", 0xFF404040}, {PAD, "*", 0xFF404040}, {PAD, "D", 0xFF404040},
    {PAD, "L", 0xFF404040}, {PAD, "R", 0xFF404040}, {STICK, "", 0xFF404040}, {STICK, "U", 0xFF404040},
    {STICK, "D", 0xFF404040}, {STICK, "*", 0xFF404040}, {STICK, "L", 0xFF404040}, {STICK, "R", 0xFF404040},
    {ROUND, "+", 0xFF3070D0}, {ROUND, "-", 0xFF3070D0}, {ROUND, "H", 0xFF404040}, {SQUARE, "C", 0xFF3070D0},
    {SQUARE, "Z", 0xFF3070D0}, {ROUND, "X", 0xFF404040}, {ROUND, "Y", 0xFF404040}, {ROUND, "1", 0xFF3070D0},
    {ROUND, "2", 0xFF3070D0}, {SQUARE, "A", 0xFF30A040}, {SQUARE, "B", 0xFFC03030}, {PAD, "U", 0xFF3070D0},
    {PAD, "D", 0xFF3070D0}, {PAD, "*", 0xFF3070D0}, {STICK, "*", 0xFF3070D0}, {ROUND, "L", 0xFF3070D0},
    {ROUND, "R", 0xFF3070D0}, {SQUARE, "H", 0xFF808080},
};

// 3 x 5 letters, rows top-down, bit 2 the left column.
struct Letter {
    char c;
    u8 rows[5];
};
const Letter kLetters[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'H', {5, 5, 7, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'R', {6, 5, 6, 5, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}},
    {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}},
};

const u32 CLEAR = 0x00000000, INK = 0xFFFFFFFF, EDGE = 0xFF101010, LIT = 0xFFF0C020;

struct Canvas {
    texfmt::Image img;
    int ox = 0, oy = 0;
    void put(int x, int y, u32 c) {
        if (x >= 1 && x < SIZE - 1 && y >= 1 && y < SIZE - 1) img.at(ox + x, oy + y) = c;
    }
};

void text(Canvas& cv, const char* s, int cx, int cy) {
    int n = int(std::strlen(s)), scale = n > 1 ? 2 : 3;
    int w = n * 3 * scale + (n - 1) * scale, x0 = cx - w / 2, y0 = cy - 5 * scale / 2;
    for (int i = 0; i < n; i++)
        for (const Letter& l : kLetters) {
            if (l.c != s[i]) continue;
            for (int r = 0; r < 5 * scale; r++)
                for (int c = 0; c < 3 * scale; c++)
                    if (l.rows[r / scale] >> (2 - c / scale) & 1) cv.put(x0 + i * 4 * scale + c, y0 + r, INK);
        }
}

void draw(Canvas& cv, const Picture& p) {
    const int c = SIZE / 2;
    for (int y = 1; y < SIZE - 1; y++)
        for (int x = 1; x < SIZE - 1; x++) {
            int dx = 2 * x + 1 - SIZE, dy = 2 * y + 1 - SIZE;  // doubled distance from the centre
            int d2 = dx * dx + dy * dy;
            switch (p.shape) {
            case ROUND:
            case STICK:
                if (d2 <= 20 * 20) cv.put(x, y, d2 > 17 * 17 ? EDGE : p.colour);
                break;
            case SQUARE:
                cv.put(x, y, (x <= 2 || y <= 2 || x >= SIZE - 3 || y >= SIZE - 3) ? EDGE : p.colour);
                break;
            case PAD: {
                bool arm = (x >= 8 && x < 16) || (y >= 8 && y < 16);
                bool edge = arm && (x == 1 || y == 1 || x == SIZE - 2 || y == SIZE - 2 ||
                                    ((x == 8 || x == 15) && (y < 8 || y >= 16)) ||
                                    ((y == 8 || y == 15) && (x < 8 || x >= 16)));
                if (arm) cv.put(x, y, edge ? EDGE : p.colour);
                break;
            }
            }
        }
    if (p.shape == ROUND || p.shape == SQUARE) {
        text(cv, p.label, c, c);
        return;
    }
    // Lit arms of the pad, or the stick's knob pushed that way.
    const char* dirs = p.label;
    bool all = dirs[0] == '*';
    struct Arm {
        char d;
        int x0, y0, x1, y1, kx, ky;
    } arms[4] = {{'U', 9, 2, 15, 8, 0, -5}, {'D', 9, 16, 15, 22, 0, 5}, {'L', 2, 9, 8, 15, -5, 0},
                 {'R', 16, 9, 22, 15, 5, 0}};
    if (p.shape == PAD) {
        for (const Arm& a : arms)
            if (all || dirs[0] == a.d)
                for (int y = a.y0; y < a.y1; y++)
                    for (int x = a.x0; x < a.x1; x++) cv.put(x, y, LIT);
        return;
    }
    int kx = 0, ky = 0;
    for (const Arm& a : arms)
        if (dirs[0] == a.d) kx = a.kx, ky = a.ky;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            int dx = 2 * x + 1 - SIZE - 2 * kx, dy = 2 * y + 1 - SIZE - 2 * ky;
            if (dx * dx + dy * dy <= 9 * 9) cv.put(x, y, all ? LIT : INK);
        }
}

// A box of ink edged in black, corners (x0, y0) to (x1, y1) exclusive.
void box(Canvas& cv, int x0, int y0, int x1, int y1, u32 fill) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) cv.put(x, y, (x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1) ? EDGE : fill);
}

void controller(Canvas& cv, Controller c) {
    switch (c) {
    case WITH_NUNCHUK:  // the remote upright, its cord to the Nunchuk beside it
        box(cv, 3, 2, 10, 22, INK);
        cv.put(6, 5, EDGE), cv.put(6, 6, EDGE), cv.put(5, 6, EDGE), cv.put(7, 6, EDGE);
        for (int x = 10; x < 15; x++) cv.put(x, 19, EDGE);
        box(cv, 14, 10, 21, 22, 0xFF808080);
        box(cv, 15, 11, 20, 15, INK);
        break;
    case SIDEWAYS:  // the remote held across: the pad on the left, 1 and 2 on the right
        box(cv, 1, 7, 23, 17, INK);
        for (int k = -2; k <= 2; k++) cv.put(5 + k, 12, EDGE), cv.put(5, 12 + k, EDGE);
        box(cv, 14, 10, 17, 14, 0xFF808080);
        box(cv, 18, 10, 21, 14, 0xFF808080);
        break;
    case CLASSIC:  // a wide body with its two grips, the pad left and the buttons right
        box(cv, 1, 6, 23, 15, 0xFF808080);
        box(cv, 2, 13, 8, 21, 0xFF808080);
        box(cv, 16, 13, 22, 21, 0xFF808080);
        for (int k = -2; k <= 2; k++) cv.put(6 + k, 10, INK), cv.put(6, 10 + k, INK);
        cv.put(17, 9, INK), cv.put(19, 11, INK), cv.put(15, 11, INK), cv.put(17, 13, INK);
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        bool help = argc >= 2 && !std::strcmp(argv[1], "--help");
        std::fprintf(help ? stdout : stderr, "usage: mkicons TEXTURE CUTS\n");
        return help ? 0 : 2;
    }
    Canvas cv;
    cv.img.w = 8 * CELL;
    cv.img.h = 8 * CELL;
    cv.img.argb.assign(size_t(cv.img.w) * cv.img.h, CLEAR);
    std::vector<TexCutRec> cuts(CUTS);
    for (int k = 0; k < CUTS; k++)
        cuts[size_t(k)] = {u16((k % 8) * CELL), u16((k / 8) * CELL), SIZE, SIZE, 0, 0x80808080u};
    for (int n = 0; n < 46; n++) {
        int k = kPictureCut[n];
        cv.ox = (k % 8) * CELL;
        cv.oy = (k / 8) * CELL;
        draw(cv, kPictures[n]);
    }
    for (int c = 0; c < 3; c++) {
        const int k = kControllerCut[c];
        cv.ox = (k % 8) * CELL;
        cv.oy = (k / 8) * CELL;
        controller(cv, Controller(c));
    }
    std::string err;
    std::vector<u8> tex = texfmt::makeKvtx(cv.img, texfmt::Kvtx::F4, &err);
    if (tex.empty() || !toolWriteFile(argv[1], tex) || !toolWriteFile(argv[2], texCutFile(cuts))) {
        std::fprintf(stderr, "mkicons: cannot write the icons %s\n", err.c_str());
        return 1;
    }
    return 0;
}
