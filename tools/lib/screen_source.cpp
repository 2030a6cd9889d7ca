// The per-screen source (screen_source.h): parsed into slots and animations, each animation
// expanded into mkssa's source statements and written by the sprite-animation writer.
#include "tools/lib/screen_source.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"

// Turns a screen's text into checked records and then into sprite-animation bytes. screenParse
// fills a private ScreenSource one statement at a time and hands it over only when every check has
// passed. screenAnimSsaSource checks nothing itself and relies on the ranges and timings
// screenParse enforces. It gathers each part's keys in Channel maps before printing them, so keys
// may be added out of frame order and a later one can override an earlier one. screenAnimFile
// passes that text through ssaParseSource and ssaWrite.
const ScreenAnim* ScreenSource::anim(const std::string& n) const {
    for (const ScreenAnim& a : anims)
        if (a.name == n) return &a;
    return nullptr;
}

// The result points into the slots vector, so adding a slot can leave it dangling. Null means no
// such slot, which screenParse uses as its duplicate test.
const ScreenSlot* ScreenSource::slot(s32 n) const {
    for (const ScreenSlot& s : slots)
        if (s.slot == n) return &s;
    return nullptr;
}

namespace {

constexpr s64 kFramesMax = 36000;  // ten minutes
constexpr s64 kPosMax = 4096;

// Base 0 lets the source use hex and octal: 0x10 reads as 16 and 010 as 8. The whole word must be
// consumed, so 12a is refused, and *v is written only on success.
bool integer(const std::string& w, s64* v) {
    if (w.empty() || w.size() > 18) return false;
    errno = 0;
    char* end = nullptr;
    const long long x = std::strtoll(w.c_str(), &end, 0);
    if (errno != 0 || end == w.c_str() || *end != '\0') return false;
    *v = x;
    return true;
}

// The finite test refuses inf and nan, which strtod accepts as words, and values that overflow to
// infinity.
bool real(const std::string& w, double* v) {
    if (w.empty() || w.size() > 24) return false;
    char* end = nullptr;
    const double x = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0' || !std::isfinite(x)) return false;
    *v = x;
    return true;
}

// Names are printed bare into the generated source, so a space or punctuation could split or
// change a statement there. The word root is reserved because that source already declares a root
// of that name.
bool name_ok(const std::string& n) {
    if (n.empty() || n.size() > 31) return false;
    for (char c : n)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return n != "root";
}

std::string num(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// The keys of one channel by frame: a later key at the same frame replaces the earlier.
struct Channel {
    // The map keeps frames in ascending order, so write prints them that way whatever the order of
    // the put calls.
    std::map<s32, std::pair<double, const char*>> keys;
    void put(s32 f, double v, const char* curve) { keys[f] = {v, curve}; }
    void write(std::string& s, const char* name) const {
        for (const auto& [f, k] : keys) s += std::string("  key ") + name + " " + std::to_string(f) + " " + num(k.first) + " " + k.second + "\n";
    }
};

}  // namespace

bool screenParse(const std::string& text, const std::string& file, ScreenSource* out, std::string* err) {
    ScreenSource src;
    std::istringstream lines(text);
    std::string line;
    int ln = 0;
    // Points at the last element of src.anims and is set again after each push_back, since growth
    // can move the elements. While it is null, sprite and key lines are refused.
    ScreenAnim* anim = nullptr;
    std::set<std::string> part_names;
    auto fail = [&](const std::string& m) {
        if (err) *err = file + ":" + std::to_string(ln) + ": " + m;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so messages match the line numbers of the text.
        ln++;
        const std::vector<std::string> t = toolSourceWords(line);
        if (t.empty()) continue;
        size_t i = 1;
        auto more = [&] { return i < t.size(); };
        // Takes the next word even when it is refused, which is harmless because each failure ends
        // the parse. The range is tested in 64 bits before narrowing, so a large number cannot
        // wrap into range.
        auto whole = [&](s64 lo, s64 hi, s32* v) {
            s64 x;
            if (!more() || !integer(t[i++], &x) || x < lo || x > hi) return false;
            *v = s32(x);
            return true;
        };
        auto word = [&](std::string* w) {
            if (!more()) return false;
            *w = t[i++];
            return name_ok(*w);
        };
        const std::string& k = t[0];
        if (k == "screen") {
            // An empty name can stand for "no screen line yet" because name_ok refuses empty
            // names.
            if (!src.name.empty()) return fail("a second screen line");
            if (!word(&src.name)) return fail("screen needs a name");
        } else if (k == "texture") {
            ScreenTexture x;
            if (!whole(1, 99999, &x.label) || !whole(0, 511, &x.page)) return fail("texture needs LABEL PAGE");
            for (const ScreenTexture& o : src.textures)
                if (o.page == x.page) return fail("texture page " + std::to_string(x.page) + " named twice");
            src.textures.push_back(x);
        } else if (k == "slot") {
            ScreenSlot x;
            if (!whole(0, 63, &x.slot)) return fail("slot needs a number 0..63");
            if (src.slot(x.slot)) return fail("slot " + std::to_string(x.slot) + " named twice");
            if (!more()) return fail("slot needs set or file");
            const std::string kind = t[i++];
            if (kind == "set") {
                // Numbers start at 1 here and for file, so a slot ends up with one of set and
                // label nonzero and the other 0.
                if (!whole(1, 9999, &x.set)) return fail("slot set needs a set number");
            } else if (kind == "file") {
                if (!whole(1, 99999, &x.label)) return fail("slot file needs a label");
            } else {
                return fail("slot needs set or file");
            }
            // Only the spelling is checked now. Whether the animation exists is tested after the
            // last line, so a slot may come before its anim.
            if (!word(&x.anim)) return fail("slot needs an animation name");
            src.slots.push_back(x);
        } else if (k == "anim") {
            ScreenAnim a;
            if (!word(&a.name) || !whole(1, kFramesMax, &a.frames)) return fail("anim needs NAME FRAMES");
            if (src.anim(a.name)) return fail("anim " + a.name + " named twice");
            src.anims.push_back(a);
            anim = &src.anims.back();
            part_names.clear();
        } else if (k == "sprite" || k == "key") {
            if (anim == nullptr) return fail(k + " before any anim");
            if (anim->parts.size() >= 64) return fail("more than 64 parts in " + anim->name);
            ScreenPart p;
            p.key = k == "key";
            if (!word(&p.name)) return fail(k + " needs a name");
            if (!part_names.insert(p.name).second) return fail("part " + p.name + " named twice");
            if (p.key) {
                if (!whole(0, 0x7FFFFFFF, &p.id)) return fail("key needs an id");
            } else {
                if (!whole(0, 63, &p.picture)) return fail("sprite needs a picture 0..63");
                for (s32& v : p.image)
                    if (!whole(0, 4096, &v)) return fail("sprite needs X Y W H within 0..4096");
                if (p.image[2] == 0 || p.image[3] == 0) return fail("sprite of no size");
            }
            if (!more() || t[i++] != "at" || !whole(-kPosMax, kPosMax, &p.at[0]) || !whole(-kPosMax, kPosMax, &p.at[1]))
                return fail(k + " needs at CX CY");
            // Options come in any order, and a repeated one overwrites the earlier values. A key
            // point accepts only from, args and slide; a sprite passes its arguments through
            // callback instead.
            while (more()) {
                const std::string o = t[i++];
                bool ok = true;
                if (o == "from") ok = whole(0, kFramesMax, &p.from);
                else if (p.key && o == "args") ok = whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[0]) && whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[1]) && whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[2]);
                else if (o == "slide") ok = whole(-kPosMax, kPosMax, &p.slide[0]) && whole(-kPosMax, kPosMax, &p.slide[1]) && whole(1, kFramesMax, &p.slideLen);
                else if (p.key) return fail("unknown option " + o);
                else if (o == "fade") ok = whole(1, kFramesMax, &p.fade);
                else if (o == "until") ok = whole(0, kFramesMax, &p.until);
                else if (o == "out") ok = whole(1, kFramesMax, &p.out);
                else if (o == "blink") ok = whole(2, kFramesMax, &p.blink);
                else if (o == "callback") {
                    p.callback = true;
                    ok = whole(0, 0x7FFFFFFF, &p.id) && whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[0]) &&
                         whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[1]) && whole(-0x7FFFFFFF, 0x7FFFFFFF, &p.args[2]);
                } else if (o == "zoom") {
                    ok = more() && real(t[i++], &p.zoom) && p.zoom > 0.0 && p.zoom <= 16.0 && whole(1, kFramesMax, &p.zoomLen);
                } else {
                    return fail("unknown option " + o);
                }
                if (!ok) return fail("bad value after " + o);
            }
            const s32 end = anim->frames;
            // Tested after all options are read, since from may follow fade or slide. In an
            // animation of 60 frames, from 50 with fade 10 ends at 60 and passes, while fade 11 is
            // refused.
            if (p.from + p.fade > end || p.from + p.zoomLen > end || p.from + p.slideLen > end) return fail(p.name + " runs past the end of " + anim->name);
            // A negative until means the part is never hidden. Otherwise hiding may start only
            // once the fade-in is over, and the fade-out must finish within the animation.
            if (p.until >= 0 && (p.until < p.from + p.fade || p.until + p.out > end)) return fail(p.name + ": until outside its shown frames");
            if (p.out > 0 && p.until < 0) return fail(p.name + ": out needs until");
            anim->parts.push_back(p);
        } else {
            return fail("unknown statement " + k);
        }
    }
    // From here ln stays at the last line read, so these errors carry that number, or 0 for an
    // empty text.
    if (src.name.empty()) return fail("no screen line");
    for (const ScreenSlot& s : src.slots)
        if (!src.anim(s.anim)) return fail("slot " + std::to_string(s.slot) + " names a missing anim " + s.anim);
    // Reached only on success, so a failed parse leaves *out as it was. A null out just checks the
    // text.
    if (out) *out = std::move(src);
    return true;
}

std::string screenAnimSsaSource(const ScreenAnim& a) {
    std::string s = "anim end " + std::to_string(a.frames) + " rate 60 unit 1000\nroot root\n";
    for (const ScreenPart& p : a.parts) {
        Channel x, y, tran, sca;
        const bool slide = p.slideLen > 0;
        // Holds the part at its starting offset until the slide begins. With at 100, slide -50
        // over 20 frames and from 10, posx gets 50 at frame 0, 50 at frame 10 (linear) and 100 at
        // frame 30.
        if (slide && p.from > 0) {
            x.put(0, p.at[0] + p.slide[0], "step");
            y.put(0, p.at[1] + p.slide[1], "step");
        }
        const s32 first = slide ? p.from : 0;
        x.put(first, p.at[0] + (slide ? p.slide[0] : 0), slide ? "linear" : "step");
        y.put(first, p.at[1] + (slide ? p.slide[1] : 0), slide ? "linear" : "step");
        if (slide) {
            x.put(p.from + p.slideLen, p.at[0], "step");
            y.put(p.from + p.slideLen, p.at[1], "step");
        }
        // A key point gets no picture, transparency or scale keys. Its from sets the frame of the
        // callback and the start of a slide.
        if (p.key) {
            s += "part " + p.name + " type 2\n";
            x.write(s, "posx");
            y.write(s, "posy");
            s += "  user " + std::to_string(p.from) + " callback " + std::to_string(p.id);
            for (s32 v : p.args) s += " " + std::to_string(v);
            s += "\n";
            continue;
        }
        s += "part " + p.name + " picture " + std::to_string(p.picture) + " image";
        for (s32 v : p.image) s += " " + std::to_string(v);
        // The origin is the middle of the rectangle, which makes at the centre. The division drops
        // halves: a width of 33 gives 16.
        s += " origin " + std::to_string(p.image[2] / 2) + " " + std::to_string(p.image[3] / 2) + "\n";
        x.write(s, "posx");
        y.write(s, "posy");
        // Hidden from frame 0 until the part starts. With from 10 and fade 5 the keys are 0 at
        // frame 0, 0 at frame 10 (linear) and 1 at frame 15; without a fade, 1 falls on frame 10
        // directly.
        if (p.from > 0) tran.put(0, 0, "step");
        if (p.fade > 0) tran.put(p.from, 0, "linear");
        tran.put(p.from + p.fade, 1, "step");
        const s32 stop = p.until >= 0 ? p.until : a.frames;
        if (p.blink > 0) {
            // An odd period gives the extra frame to the stretch after a bright key. Period 5 from
            // frame 0 puts 1 at 0, 0.2 at 3, 1 at 5 and 0.2 at 8. The minimum period of 2 keeps
            // half at 1 or more, so the loop advances.
            const s32 half = p.blink / 2;
            bool on = true;
            for (s32 f = p.from + p.fade; f < stop; f += on ? p.blink - half : half, on = !on) tran.put(f, on ? 1.0 : 0.2, "linear");
            tran.put(stop, 1, "step");
        }
        // Must follow the blink keys, because its key at until replaces the one blinking left
        // there. When out is 0 both puts hit the same frame and the second wins, so the part
        // vanishes at once.
        if (p.until >= 0) {
            tran.put(p.until, 1, p.out > 0 ? "linear" : "step");
            tran.put(p.until + p.out, 0, "step");
        }
        tran.write(s, "tran");
        if (p.callback) {
            s += "  user " + std::to_string(p.from) + " callback " + std::to_string(p.id);
            for (s32 v : p.args) s += " " + std::to_string(v);
            s += "\n";
        }
        // One set of keys serves both axes, so the picture keeps its proportions. It holds the
        // starting scale until from, then runs to 1.
        if (p.zoomLen > 0) {
            if (p.from > 0) sca.put(0, p.zoom, "step");
            sca.put(p.from, p.zoom, "linear");
            sca.put(p.from + p.zoomLen, 1, "step");
            sca.write(s, "scax");
            sca.write(s, "scay");
        }
    }
    return s;
}

// Both stages get the file name with the animation's name in brackets, so an error tells which
// animation failed. Empty bytes mean failure.
std::vector<u8> screenAnimFile(const ScreenAnim& a, const std::string& file, std::string* err) {
    SsaAnim ssa;
    if (!ssaParseSource(screenAnimSsaSource(a), file + " (" + a.name + ")", &ssa, err)) return {};
    return ssaWrite(ssa, file + " (" + a.name + ")", err);
}
