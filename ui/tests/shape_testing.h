// A screen drawn on both shapes: what one frame drew on 16:9 and on 4:3, and the check that the
// 852-unit layout moved 106 pixels left on 4:3, exactly once, texts and pieces alike.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/mess.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "scene/tests/front_testing.h"

namespace shapetest {

constexpr float kShift = 106.0f;  // the layout's move on 4:3, pixels

struct Text {
    std::string s;
    int x, y;  // 1/16 pixel
    int layer;
};

struct Piece {
    int layer, tex;
    float x0, y0, x1, y1;  // first and third corners, screen pixels
};

struct Frame {
    std::vector<Text> texts;
    std::vector<Piece> pieces;  // layer by layer, each layer in queuing order
    // The first text holding `part` (null when none).
    const Text* text(const std::string& part) const {
        for (const Text& t : texts)
            if (t.s.find(part) != std::string::npos) return &t;
        return nullptr;
    }
    std::vector<Piece> on(int first, int end) const {
        std::vector<Piece> v;
        for (const Piece& p : pieces)
            if (p.layer >= first && p.layer < end) v.push_back(p);
        return v;
    }
};

inline std::vector<Text>*& log() {
    static std::vector<Text>* p = nullptr;
    return p;
}

// `draw` queues one frame (the table emptied first by the caller or by it); the shape is set for
// the call and the 16:9 one put back after.
inline Frame drawOn(bool wide, const std::function<void()>& draw) {
    Frame f;
    auto* const keep = zen_text_capture;
    log() = &f.texts;
    zen_text_capture = [](const char* t, int x, int y, int layer) {
        if (log() != nullptr) log()->push_back({t != nullptr ? t : "", x, y, layer});
    };
    wiiSetWideMode(wide ? 1 : 0);
    draw();
    zen_text_capture = keep;
    log() = nullptr;
    for (const fronttest::QueuedSprite& q : fronttest::FrameSink::sprites())
        f.pieces.push_back({q.layer, q.tex, q.x0, q.y0, q.x1, q.y1});
    wiiSetWideMode(1);
    return f;
}

// Every text on the layers [first, end) drawn on both shapes (matched by text and height) is asked
// for 106 pixels left of its 16:9 place on 4:3 (one with the renderer's wide code at the same place);
// at least `atLeast` of them were compared.
inline void expectTextsMoveOnce(const Frame& narrow, const Frame& wide, int first, int end, int atLeast = 1) {
    int compared = 0;
    const auto same = [](const Text& a, const Text& b) { return a.s == b.s && a.y == b.y && a.layer == b.layer; };
    for (size_t i = 0; i < wide.texts.size(); i++) {
        const Text& w = wide.texts[i];
        if (w.layer < first || w.layer >= end || w.x < -1000 * 16) continue;
        // the k-th drawing of the same text at that height on one shape against the k-th on the other
        int k = 0;
        for (size_t j = 0; j < i; j++) k += same(wide.texts[j], w);
        for (const Text& n : narrow.texts) {
            if (!same(n, w) || k-- > 0) continue;
            compared++;
            // a text holding the renderer's wide code (#W) is moved by the renderer
            const float shift = w.s.find("#W") != std::string::npos ? 0.0f : kShift;
            EXPECT_NEAR(n.x / 16.0f, w.x / 16.0f - shift, 1.0f)
                << "\"" << w.s << "\" on layer " << w.layer << ": 16:9 at " << w.x / 16.0f << ", 4:3 at " << n.x / 16.0f;
            break;
        }
    }
    if (compared < atLeast) {
        std::string seen;
        for (const Text& t : wide.texts) seen += "\n  layer " + std::to_string(t.layer) + " y " + std::to_string(t.y / 16) + ": " + t.s;
        ADD_FAILURE() << compared << " texts drawn on both shapes on layers " << first << ".." << end - 1 << ", " << atLeast
                      << " wanted; drawn on 16:9:" << seen;
    }
}

// Every piece on the layers [first, end) stands on 4:3 106 pixels left of its 16:9 place (both
// frames queue the same pieces there); at least `atLeast` of them.
inline void expectPiecesMoveOnce(const Frame& narrow, const Frame& wide, int first, int end, int atLeast = 1) {
    const std::vector<Piece> n = narrow.on(first, end), w = wide.on(first, end);
    ASSERT_EQ(n.size(), w.size()) << "pieces on layers " << first << ".." << end - 1;
    EXPECT_GE(int(n.size()), atLeast);
    for (size_t k = 0; k < n.size(); k++)
        EXPECT_NEAR(n[k].x0, w[k].x0 - kShift, 1.0f)
            << "piece " << k << " on layer " << n[k].layer << " (page " << n[k].tex << "): 16:9 at " << w[k].x0
            << ", 4:3 at " << n[k].x0;
}

// Every piece on the layers [first, end) that the 16:9 picture shows stands inside the 4:3 picture,
// none cut by its edges (a piece off both pictures, slid out, or of no size is left alone); at least
// `atLeast`.
inline void expectInsideNarrow(const Frame& narrow, int first, int end, int atLeast = 1) {
    int checked = 0;
    for (const Piece& p : narrow.on(first, end)) {
        const float left = std::min(p.x0, p.x1), right = std::max(p.x0, p.x1);
        if (right < -kShift || left > 640.0f + kShift || left == right || p.y0 == p.y1) continue;
        checked++;
        EXPECT_TRUE(left >= -0.5f && right <= 640.5f && std::min(p.y0, p.y1) >= -0.5f && std::max(p.y0, p.y1) <= 480.5f)
            << "piece on layer " << p.layer << " (page " << p.tex << ") at x " << left << " to " << right << ", y "
            << std::min(p.y0, p.y1) << " to " << std::max(p.y0, p.y1) << " on 4:3";
    }
    EXPECT_GE(checked, atLeast) << "pieces on layers " << first << ".." << end - 1;
}

// Every piece on the layers [first, end) of a frame stands whole inside the picture (640 pixels wide
// on 4:3, 852 on 16:9) and every text there starts inside it (at least `atLeast` pieces): nothing a
// player needs is cut.
inline void expectInside(const Frame& f, int first, int end, int atLeast = 1, float kWidth = 640.0f) {
    const std::vector<Piece> n = f.on(first, end);
    EXPECT_GE(int(n.size()), atLeast) << "pieces on layers " << first << ".." << end - 1;
    for (const Piece& p : n) {
        EXPECT_GE(std::min(p.x0, p.x1), -0.5f) << "a piece on layer " << p.layer << " (page " << p.tex << ") cut at the left: x "
                                               << p.x0 << " to " << p.x1;
        EXPECT_LE(std::max(p.x0, p.x1), kWidth + 0.5f)
            << "a piece on layer " << p.layer << " (page " << p.tex << ") cut at the right: x " << p.x0 << " to " << p.x1;
    }
    for (const Text& t : f.texts) {
        if (t.layer < first || t.layer >= end || t.x < -1000 * 16) continue;  // measured off screen
        EXPECT_GE(t.x / 16.0f, -0.5f) << "\"" << t.s << "\" on layer " << t.layer << " starts left of the picture";
        EXPECT_LT(t.x / 16.0f, kWidth) << "\"" << t.s << "\" on layer " << t.layer << " starts right of the picture";
    }
}

}  // namespace shapetest
