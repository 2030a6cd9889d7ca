// The shape check's second rule on a frame a test queued on a 4:3 screen: no sprite runs past the
// picture's left or right edge, but the pieces standing there on purpose; a screen known to be
// wrong must still be (ui/tests/shape_cut.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace fronttest
