// The draw log: see draw_log.h. Off (an empty-list test per call) unless --draw-log names a frame.
#include "app/draw_log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/file.h"
#include "library/klv_sprt_capture.h"
#include "platform/host/draw_log_frames.h"
#include "platform/host/present.h"

namespace {

// A loaded layout file: where its rows stand (their names' key) and a copy of them, which the log
// reads, since the file itself may be freed and its memory taken while the entry stays.
struct Layout {
    const STRUC_LAYOUT* rows;
    u32 n;
    int flab;
    std::vector<STRUC_LAYOUT> copy;
};

struct Fetched {
    int table, n;
    const char* text;
};

struct Text {
    std::string s;
    int layer = -1, tex = -1, alpha = 0;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
};

struct Log {
    std::vector<Layout> layouts;  // the files loaded, newest last; an area loaded over drops the old
    Fetched fetched[32] = {};     // the messages taken lately, a ring
    int next = 0;
    const STRUC_LAYOUT* part = nullptr;
    int message = -1;
    Text text;
    bool inText = false;
    int textMessage = -1;
    const STRUC_LAYOUT* textPart = nullptr;
};

Log& lg() {
    static Log l;
    return l;
}

bool on() { return hostDrawLogOn(); }

bool wanted() { return hostDrawLogWanted(hostFrame()); }

// "FLAB.ROW" of a part of a loaded layout file, "-" when unknown.
std::string partName(const STRUC_LAYOUT* p) {
    if (p == nullptr) return "-";
    const std::vector<Layout>& v = lg().layouts;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (p >= it->rows && p < it->rows + it->n) return std::to_string(it->flab) + "." + std::to_string(p - it->rows);
    return "-";
}

// The message a text shows: the one named by its caller, else the latest taken message it holds.
int messageOf(const char* text) {
    const Log& l = lg();
    if (l.message >= 0) return l.message;
    for (int k = 1; k <= 32; k++) {
        const Fetched& f = l.fetched[(l.next - k + 64) % 32];
        if (f.text == nullptr || f.table != 1) continue;
        if (f.text == text || (std::strlen(f.text) >= 2 && std::strstr(text, f.text) != nullptr)) return f.n;
    }
    return -1;
}

int alphaOf(u32 col) { return int(col >> 24); }

void print(char kind, int layer, int tex, float x0, float x1, float y0, float y1, int alpha, const STRUC_LAYOUT* part,
           int message, const std::string& text) {
    std::string t;
    for (char c : text) t += (c == '\n' || c == '\r') ? '|' : c;
    std::printf("draw %d %c %d %d %.1f %.1f %.1f %.1f %d %s %d %s\n", hostFrame(), kind, layer, tex, x0, x1, y0, y1, alpha,
                partName(part).c_str(), message, t.c_str());
}

// The part of a loaded layout whose texture rectangle a sprite shows (its place is the drawer's):
// the newest file's row of that rectangle, one of its display size first.
const STRUC_LAYOUT* partByCut(const ENTRY_INFO& info, const ENTRY_PRM& p, float w, float h) {
    if (info.tex < 0 || info.w <= 0 || info.h <= 0) return nullptr;
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (int i = 0; i < 4; i++) {
        u0 = std::min(u0, p.uv[i][0]), u1 = std::max(u1, p.uv[i][0]);
        v0 = std::min(v0, p.uv[i][1]), v1 = std::max(v1, p.uv[i][1]);
    }
    const int tu = int(std::lround(u0 * float(info.w))), tv = int(std::lround(v0 * float(info.h)));
    const int tw = int(std::lround((u1 - u0) * float(info.w))), th = int(std::lround((v1 - v0) * float(info.h)));
    if (tw <= 0 || th <= 0) return nullptr;
    const STRUC_LAYOUT* any = nullptr;
    const std::vector<Layout>& v = lg().layouts;
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        for (u32 r = 0; r < it->n; r++) {
            const STRUC_LAYOUT& l = it->copy[r];
            if (std::abs(l.tu - tu) > 1 || std::abs(l.tv - tv) > 1 || std::abs(l.w - tw) > 1 || std::abs(l.h - th) > 1) continue;
            if (std::fabs(std::fabs(float(l.dw)) - w) < 1.5f && std::fabs(std::fabs(float(l.dh)) - h) < 1.5f) return it->rows + r;
            if (any == nullptr) any = it->rows + r;
        }
    return any;
}

void capture(int layer, const ENTRY_INFO& info, const ENTRY_PRM& p) {
    if (!wanted()) return;
    const int tex = info.tex;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; i++) {
        x0 = std::min(x0, p.xy[i][0]), x1 = std::max(x1, p.xy[i][0]);
        y0 = std::min(y0, p.xy[i][1]), y1 = std::max(y1, p.xy[i][1]);
    }
    int alpha = 0;
    for (int i = 0; i < 4; i++) alpha = std::max(alpha, alphaOf(p.col[i]));
    Log& l = lg();
    if (l.inText) {
        Text& t = l.text;
        t.layer = layer, t.tex = tex, t.alpha = std::max(t.alpha, alpha);
        t.x0 = std::min(t.x0, x0), t.x1 = std::max(t.x1, x1), t.y0 = std::min(t.y0, y0), t.y1 = std::max(t.y1, y1);
        return;
    }
    print('S', layer, tex, x0, x1, y0, y1, alpha, l.part != nullptr ? l.part : partByCut(info, p, x1 - x0, y1 - y0), -1, "");
}

void install() {
    static bool done = false;
    if (done || !on()) return;
    done = true;
    klv_sprt_capture = capture;
}

}  // namespace

void drawLogLayout(const STRUC_LAYOUT* rows, u32 n, int flab) {
    if (!on()) return;
    install();
    std::vector<Layout>& v = lg().layouts;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Layout& o) { return o.rows < rows + n && rows < o.rows + o.n; }), v.end());
    v.push_back({rows, n, flab, std::vector<STRUC_LAYOUT>(rows, rows + n)});
}

void drawLogFetched(int table, int n, const char* text) {
    if (!on()) return;
    install();
    Log& l = lg();
    l.fetched[l.next] = {table, n, text};
    l.next = (l.next + 1) % 32;
}

DrawLogPart::DrawLogPart(const STRUC_LAYOUT* part) : keep_(lg().part), on_(on()) {
    if (on_) lg().part = part;
}
DrawLogPart::~DrawLogPart() {
    if (on_) lg().part = keep_;
}

DrawLogMessage::DrawLogMessage(int n) : keep_(lg().message), on_(on()) {
    if (on_) lg().message = n;
}
DrawLogMessage::~DrawLogMessage() {
    if (on_) lg().message = keep_;
}

DrawLogText::DrawLogText(const char* text, int x) : on_(on() && x >= -16000 && !lg().inText && wanted()) {
    if (!on_) return;
    install();
    Log& l = lg();
    l.inText = true;
    l.text = Text{};
    l.text.s = text != nullptr ? text : "";
    l.textMessage = messageOf(l.text.s.c_str());
    l.textPart = l.part;
}

DrawLogText::~DrawLogText() {
    if (!on_) return;
    Log& l = lg();
    l.inText = false;
    const Text& t = l.text;
    if (t.layer >= 0) print('T', t.layer, t.tex, t.x0, t.x1, t.y0, t.y1, t.alpha, l.textPart, l.textMessage, t.s);
}
