// Helpers of the front-end screens' tests: the log of program changes (in-process through
// MCHGSet, or read back from a headless run's trace) and a sink of the sprites and texts that a
// frame queued.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/mess.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "platform/addr.h"

namespace fronttest {

struct ProgramChange {
    int h, l;
    u8 flags;
    bool operator==(const ProgramChange&) const = default;
};

// "(0,1)(0,2)": the form the tests compare.
inline std::string programString(const std::vector<ProgramChange>& v) {
    std::string s;
    for (const ProgramChange& c : v) s += "(" + std::to_string(c.h) + "," + std::to_string(c.l) + ")";
    return s;
}

// Every change MCHGSet accepts while the log lives (one log at a time).
class ProgramLog {
public:
    ProgramLog() {
        active() = this;
        MCHGSet_Observer = [](int h, int l, u8 f) {
            if (active() != nullptr) active()->changes_.push_back({h, l, f});
        };
    }
    ~ProgramLog() {
        MCHGSet_Observer = nullptr;
        active() = nullptr;
    }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    const std::vector<ProgramChange>& changes() const { return changes_; }
    std::string str() const { return programString(changes_); }
    bool empty() const { return changes_.empty(); }
    const ProgramChange& last() const { return changes_.back(); }
    void clear() { changes_.clear(); }

private:
    static ProgramLog*& active() {
        static ProgramLog* p = nullptr;
        return p;
    }
    std::vector<ProgramChange> changes_;
};

// The program changes of a headless run's --trace output, in order (flags are not traced: 0).
inline std::vector<ProgramChange> programLogOfTrace(const std::string& out) {
    std::vector<ProgramChange> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        int h = 0, l = 0;
        const size_t at = line.find("--- mchg start");  // the loader's read lines end without a break
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "--- mchg start H:%d L:%d ---", &h, &l) == 2)
            v.push_back({h, l, 0});
    }
    return v;
}

struct QueuedSprite {
    int layer;
    int tex;      // -1 untextured
    f32 x0, y0;   // top-left corner, screen pixels
    f32 x1, y1;   // bottom-right corner
    u32 col;      // first corner's colour
    f32 u0 = 0, v0 = 0;  // first corner's texture coordinates, normalised
};

struct QueuedText {
    std::string text;
    int x, y;  // 1/16 pixel
    int layer;
};

// What the frame queued: the texts as the renderer was asked for them, the sprites as they stand
// in the drawing order table. Frame() empties both.
class FrameSink {
public:
    FrameSink() {
        active() = this;
        zen_text_capture = [](const char* t, int x, int y, int layer) {
            if (active() != nullptr) active()->texts_.push_back({t ? t : "", x, y, layer});
        };
    }
    ~FrameSink() {
        zen_text_capture = nullptr;
        active() = nullptr;
    }
    FrameSink(const FrameSink&) = delete;
    FrameSink& operator=(const FrameSink&) = delete;

    // A new frame: the table and the texts emptied.
    void Frame() {
        texts_.clear();
        klvResetOT();
    }
    const std::vector<QueuedText>& texts() const { return texts_; }
    bool hasText(const std::string& part) const {
        for (const QueuedText& t : texts_)
            if (t.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Every sprite of the table, layer by layer from the lowest, each layer in queuing order.
    static std::vector<QueuedSprite> sprites(int first = 0, int end = KLV_OT_LAYERS) {
        std::vector<QueuedSprite> v;
        if (klvsys.ot == nullptr) return v;
        for (int layer = first; layer < end; layer++) {
            std::vector<QueuedSprite> one;
            for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) {
                const OT_TAG* tag = klvPtr<OT_TAG>(a);
                if (tag->type != OTP_SPR0) continue;
                const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(tag->payload);
                std::vector<QueuedSprite> batch;
                for (int k = 0; k < i->count; k++) {
                    const ENTRY_PRM& p = klvPtr<ENTRY_PRM>(i->prm)[k];
                    batch.push_back({layer, i->tex, p.xy[0][0], p.xy[0][1], p.xy[2][0], p.xy[2][1], p.col[0], p.uv[0][0], p.uv[0][1]});
                }
                one.insert(one.begin(), batch.begin(), batch.end());  // the layer is a stack
            }
            v.insert(v.end(), one.begin(), one.end());
        }
        return v;
    }
    static std::vector<QueuedSprite> spritesOfPage(int tex) {
        std::vector<QueuedSprite> v;
        for (const QueuedSprite& s : sprites())
            if (s.tex == tex) v.push_back(s);
        return v;
    }

private:
    static FrameSink*& active() {
        static FrameSink* p = nullptr;
        return p;
    }
    std::vector<QueuedText> texts_;
};

}  // namespace fronttest
