// The shape check's second rule on a frame a test queued on a 4:3 screen: no sprite runs past the
// picture's left or right edge, but the pieces standing there on purpose; a screen known to be
// wrong must still be (ui/tests/shape_cut.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tests/disc_files.h"
#include "library/wii_video.h"
#include "platform/host/present.h"
#include "platform/testing/test_tree.h"
#include "scene/tests/front_testing.h"
#include "ui/tests/shape_cut.h"

namespace fronttest {

inline void expectNothingCut(const std::string& screen, const std::vector<QueuedSprite>& sprites) {
    std::vector<shapecut::Drawn> drawn;
    for (const QueuedSprite& q : sprites) {
        shapecut::Drawn d;
        d.layer = q.layer, d.tex = q.tex, d.alpha = int(q.col >> 24), d.part = "-";
        d.x0 = std::min(q.x0, q.x1), d.x1 = std::max(q.x0, q.x1), d.y0 = std::min(q.y0, q.y1), d.y1 = std::max(q.y0, q.y1);
        drawn.push_back(d);
    }
    std::string wrong;
    for (const std::string& c : shapecut::cut_pieces(drawn, screen, 0, false)) wrong += "\n  cut by the 4:3 picture's edge: " + c;
    if (const shapecut::KnownWrong* k = shapecut::known_wrong(screen))
        EXPECT_FALSE(wrong.empty()) << "screen " << screen << " is right now: remove it from kKnownWrong (" << k->what << ")";
    else
        EXPECT_TRUE(wrong.empty()) << "screen " << screen << ":" << wrong;
}

// The same on the frame queued now (the drawing order table), named after its picture NAME.png.
inline void expectNothingCutInShot(std::string name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    expectNothingCut(name, FrameSink::sprites());
}

// A screen that a test shows on 16:9, drawn once more on a 4:3 screen by `draw` (its drawing step
// alone, the logic left where it stands) and held to the same rule as SCREEN; the shape and an empty
// table are put back, so the test goes on as before. (`picture`: kept as a picture too; a test that
// compares the frame buffer between runs leaves it out.)
inline void expectNothingCutDrawnAt43(const std::string& screen, const std::function<void()>& draw, bool picture = true) {
    const int wide = klvwk.wide;
    wiiSetWideMode(0);
    klvResetOT();
    draw();
    disctest::endSprites();
    expectNothingCut(screen, FrameSink::sprites());
    if (picture && !gametest::sanitized()) {  // its picture, build/shots/SCREEN_redrawn_4x3.png
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / (screen + "_redrawn_4x3.png")).string(), rgb.data(), w, h));
    }
    klvResetOT();
    wiiSetWideMode(wide);
}

}  // namespace fronttest
