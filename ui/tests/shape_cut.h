// The second rule of the screen shape check: on a 4:3 screen, a settled sprite or text that runs
// past the 640-pixel picture's left or right edge is named with its layer, page, layout part and
// message; the pieces that stand there on purpose are named with their reasons, and the screens
// known to be wrong are listed once, for every test that applies the rule.
#pragma once
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace shapecut {

constexpr int kSettle = 3;  // frames a piece stands still to count as settled

// One line of the game's draw log: "draw FRAME S|T LAYER PAGE X0 X1 Y0 Y1 ALPHA PART MESSAGE TEXT".
struct Drawn {
    int frame = 0;
    char kind = 'S';  // S a sprite, T a text (its glyphs together)
    int layer = 0, tex = 0;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int alpha = 0;
    std::string part;  // "FILE.ROW" of its layout part, "-" when not drawn from one
    int message = -1;
    std::string text;  // as the game holds it (Shift-JIS)
    std::string screen;  // the screen whose frame it is (or whose frame it settles for)
};

inline std::vector<Drawn> read_draw_log(const std::string& out) {
    std::vector<Drawn> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("draw ", 0) != 0) continue;
        Drawn d;
        char part[64] = {};
        int used = 0;
        if (std::sscanf(line.c_str(), "draw %d %c %d %d %f %f %f %f %d %63s %d%n", &d.frame, &d.kind, &d.layer, &d.tex, &d.x0,
                        &d.x1, &d.y0, &d.y1, &d.alpha, part, &d.message, &used) != 11)
            continue;
        d.part = part;
        if (size_t(used) < line.size()) d.text = line.substr(size_t(used) + 1);
        v.push_back(d);
    }
    return v;
}

// A Shift-JIS text as UTF-8, for the report.
inline std::string utf8(const std::string& sjis) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1)) return sjis;
    std::string in = sjis, out(sjis.size() * 3 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
        if (ol < 4) break;
        *op++ = '?', ol--, ip++, il--;  // a byte the table lacks
    }
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

// The pieces that stand at a screen's edge on purpose: on 4:3 they run past the picture and are
// left out of the second rule, each for its reason.
struct EdgePiece {
    const char* name;
    const char* why;
    std::function<bool(const Drawn&)> is;
};
inline const std::vector<EdgePiece>& edge_pieces() {
    static const std::vector<EdgePiece> v = {
        {"backdrop", "a full-screen backdrop or bar laid 852 wide shows its middle 640 on 4:3",
         [](const Drawn& d) { return d.kind == 'S' && d.x0 <= 0.5f && d.x1 >= 639.5f; }},
        {"backdrop layers", "the menus' backdrop (layers 0-3) and its drifting rings cross both edges on either shape",
         [](const Drawn& d) { return d.kind == 'S' && d.layer <= 3; }},
        {"soft edge", "a sprite's clear margin: a rectangle past the edge by less than 3 pixels shows nothing there",
         [](const Drawn& d) { return d.x0 > -3.0f && d.x1 < 643.0f; }},
        {"training carousel", "the special training's carousel shows its neighbours half at both edges, as on 16:9",
         [](const Drawn& d) { return d.screen == "special_training" && d.kind == 'S' && d.layer == 3842 && d.y0 > 190 && d.y1 < 275; }},
    };
    return v;
}

// Screens the check finds wrong that are being repaired apart: each must still fail (either rule);
// once right, it is taken off the list.
struct KnownWrong {
    const char* screen;
    const char* what;
};
inline const std::vector<KnownWrong> kKnownWrong = {
};
inline const KnownWrong* known_wrong(const std::string& screen) {
    for (const KnownWrong& k : kKnownWrong)
        if (screen == k.screen) return &k;
    return nullptr;
}

// Every settled piece of the screen's frame on 4:3 that runs past the picture's left or right edge
// (not fading to nothing, not a named edge piece), described.
// (`settle`: a piece counts only when it stood at the same place kSettle frames before.)
inline std::vector<std::string> cut_pieces(const std::vector<Drawn>& drawn, const std::string& screen, int frame, bool settle = true) {
    std::vector<std::string> out;
    for (const Drawn& d : drawn) {
        if (d.frame != frame || d.alpha == 0 || d.x1 - d.x0 < 1.0f) continue;
        Drawn named = d;
        named.screen = screen;
        const bool left = d.x0 < -0.5f && d.x1 > 0.5f, right = d.x0 < 639.5f && d.x1 > 640.5f;
        if (!left && !right) continue;
        if (std::any_of(edge_pieces().begin(), edge_pieces().end(), [&](const EdgePiece& e) { return e.is(named); })) continue;
        const bool settled = !settle || std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& e) {
            return e.frame == frame - kSettle && e.kind == d.kind && e.layer == d.layer && e.tex == d.tex &&
                   std::fabs(e.x0 - d.x0) < 0.5f && std::fabs(e.x1 - d.x1) < 0.5f && std::fabs(e.y0 - d.y0) < 0.5f;
        });
        if (!settled) continue;
        std::ostringstream m;
        m << (d.kind == 'T' ? "text" : "sprite") << " on layer " << d.layer << " (page " << d.tex << ") x " << d.x0 << " to "
          << d.x1 << ", y " << d.y0 << " to " << d.y1 << ", layout row " << d.part << ", message "
          << (d.message >= 0 ? std::to_string(d.message) : std::string("-"));
        if (d.kind == 'T') m << " \"" << utf8(d.text) << "\"";
        out.push_back(m.str());
    }
    return out;
}

}  // namespace shapecut
