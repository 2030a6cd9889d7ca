// Layout archives from their readable description (lyt_build.h).
#include "tools/lib/lyt_build.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/nw4r/lyt/lyt_data.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"

namespace lytbuild {

using namespace nw4r::lyt;

namespace {

// Compiles a line-based text description into one binary archive of layouts, animations and
// textures. The main function splits each line into words, and the directive helpers turn them
// into records or throw Bad, which it catches and reports with the current line number. Layouts
// and animations are gathered as source structs until the text ends, since later lines add to
// them, while textures are encoded at once. After the cross-checks the files are serialised in the
// order they were declared.
constexpr int MAX_PANES = 255;      // the parent byte keeps 0xFF for none
constexpr int MAX_FILES = 64;
constexpr int MAX_KEYS = 1024;
constexpr int MAX_TEX_SIDE = 512;   // the sample's pictures are bands and plates

struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

f32 number(const std::string& s, const char* what) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // *end must be the terminating zero, so trailing text as in "12px" is refused. An empty string
    // would pass that test and needs its own; isfinite is there because strtod also accepts "inf"
    // and "nan".
    if (s.empty() || *end != 0 || !std::isfinite(v) || std::fabs(v) > 1e7) throw Bad(std::string("bad ") + what + " \"" + s + "\"");
    return f32(v);
}

long whole(const std::string& s, long lo, long hi, const char* what) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != 0 || v < lo || v > hi)
        throw Bad(std::string(what) + " \"" + s + "\" not in " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

u32 colour(const std::string& s) {
    if (s.size() != 8 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Bad("colour \"" + s + "\" is not RRGGBBAA");
    return u32(std::strtoul(s.c_str(), nullptr, 16));
}

std::vector<std::string> split(const std::string& s, size_t n, const char* what) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t c = s.find(',', at);
        out.push_back(s.substr(at, c == std::string::npos ? std::string::npos : c - at));
        if (c == std::string::npos) break;
        at = c + 1;
    }
    if (out.size() != n) throw Bad(std::string(what) + " takes " + std::to_string(n) + " values");
    return out;
}

void name_into(char* dst, size_t cap, const std::string& s, const char* what) {
    // A name may fill at most cap - 1 bytes: the zero left after it ends the string for the strcmp
    // calls in pane and build.
    if (s.empty() || s.size() >= cap) throw Bad(std::string(what) + " \"" + s + "\" must be 1 to " + std::to_string(cap - 1) + " characters");
    std::memset(dst, 0, cap);
    std::memcpy(dst, s.data(), s.size());
}


struct File {
    std::string name;
    std::vector<u8> bytes;
};

// A layout while its pane lines are still coming in. panes keeps the declaration order, and a
// pane's index in it is the number its children store as parent.
struct LayoutSrc {
    std::string file;
    f32 w, h;
    std::vector<PaneData> panes;
};

// An animation while its key lines are still coming in. keyCount and keyOffset in each head stay
// zero until anim_bytes knows where the keys land.
struct AnimSrc {
    std::string file;
    u16 frames;
    struct Track {
        AnimTrack head;
        std::vector<AnimKey> keys;
    };
    std::vector<Track> tracks;
};

std::vector<u8> layout_bytes(const LayoutSrc& l) {
    std::vector<u8> v(sizeof(LayoutHeader) + l.panes.size() * sizeof(PaneData));
    auto* h = reinterpret_cast<LayoutHeader*>(v.data());
    h->magic = KLYT_MAGIC;
    h->version = u16(LYT_FORMAT_VERSION);
    h->count = u16(l.panes.size());
    h->fileSize = u32(v.size());
    h->paneOffset = u32(sizeof(LayoutHeader));
    h->width = l.w;
    h->height = l.h;
    std::memcpy(v.data() + sizeof(LayoutHeader), l.panes.data(), l.panes.size() * sizeof(PaneData));
    return v;
}

// Writes the header, then every track record, then the keys of track 0, track 1 and so on. With
// two tracks of 3 and 2 keys, the second keyOffset is the size of the header, two track records
// and three keys; offsets count from the start of this file, not of the archive.
std::vector<u8> anim_bytes(const AnimSrc& a) {
    size_t size = sizeof(AnimHeader) + a.tracks.size() * sizeof(AnimTrack);
    for (const auto& t : a.tracks) size += t.keys.size() * sizeof(AnimKey);
    std::vector<u8> v(size);
    auto* h = reinterpret_cast<AnimHeader*>(v.data());
    h->magic = KLAN_MAGIC;
    h->version = u16(LYT_FORMAT_VERSION);
    h->count = u16(a.tracks.size());
    h->fileSize = u32(size);
    h->trackOffset = u32(sizeof(AnimHeader));
    h->frames = a.frames;
    size_t keyAt = sizeof(AnimHeader) + a.tracks.size() * sizeof(AnimTrack);
    for (size_t i = 0; i < a.tracks.size(); i++) {
        AnimTrack t = a.tracks[i].head;
        t.keyCount = u16(a.tracks[i].keys.size());
        t.keyOffset = u32(keyAt);
        std::memcpy(v.data() + sizeof(AnimHeader) + i * sizeof(AnimTrack), &t, sizeof t);
        std::memcpy(v.data() + keyAt, a.tracks[i].keys.data(), a.tracks[i].keys.size() * sizeof(AnimKey));
        keyAt += a.tracks[i].keys.size() * sizeof(AnimKey);
    }
    return v;
}

// Builds a whole texture file from one line: the paint is rendered to 32-bit pixels, encodeTiled
// converts them to the chosen format, and the header goes in front. The file name in w[1] is left
// to build.
std::vector<u8> texture_bytes(const std::vector<std::string>& w) {
    if (w.size() != 6) throw Bad("texture FILE FORMAT W H PAINT");
    texfmt::Fmt fmt;
    if (!texfmt::parseFmt(w[2], &fmt) || (fmt != texfmt::I8 && fmt != texfmt::IA8 && fmt != texfmt::RGB565 &&
                                          fmt != texfmt::RGB5A3 && fmt != texfmt::RGBA8))
        throw Bad("texture format \"" + w[2] + "\" (I8, IA8, RGB565, RGB5A3 or RGBA8)");
    texfmt::Image img;
    img.w = int(whole(w[3], 1, MAX_TEX_SIDE, "width"));
    img.h = int(whole(w[4], 1, MAX_TEX_SIDE, "height"));
    img.argb.resize(size_t(img.w) * size_t(img.h));
    const std::string& paint = w[5];
    const size_t eq = paint.find('=');
    const std::string kind = paint.substr(0, eq), arg = eq == std::string::npos ? "" : paint.substr(eq + 1);
    u32 c0, c1;
    bool vertical = true;
    if (kind == "fill") c0 = c1 = colour(arg);
    else if (kind == "vgrad" || kind == "hgrad") {
        const auto c = split(arg, 2, kind.c_str());
        c0 = colour(c[0]);
        c1 = colour(c[1]);
        vertical = kind == "vgrad";
    } else
        throw Bad("paint \"" + paint + "\" (fill=, vgrad= or hgrad=)");
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++) {
            const int n = vertical ? img.h : img.w, i = vertical ? y : x;
            // Runs from 0 at the first row or column to 1 at the last, so both end colours appear
            // unmixed. A side of one pixel takes c0, and the test avoids dividing 0 by 0.
            const f32 t = n > 1 ? f32(i) / f32(n - 1) : 0.0f;
            u32 argb = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                const f32 a = f32((c0 >> sh) & 0xFF), b = f32((c1 >> sh) & 0xFF);
                // Each byte is mixed on its own: from 0x00 to 0xFF over three rows, the middle one
                // has t = 0.5, and 127.5 rounds to 128.
                argb |= u32(std::lround(a + (b - a) * t)) << sh;
            }
            // For example 0x11223344 gives 0x00112233 | 0x44000000 = 0x44112233.
            img.at(x, y) = (argb >> 8) | (argb << 24);  // RRGGBBAA to AARRGGBB
        }
    std::string err;
    const std::vector<u8> texels = texfmt::encodeTiled(img, fmt, &err);
    if (!err.empty()) throw Bad("texture: " + err);
    std::vector<u8> v(sizeof(TextureHeader) + texels.size());
    auto* h = reinterpret_cast<TextureHeader*>(v.data());
    h->magic = KLTX_MAGIC;
    h->version = u16(LYT_FORMAT_VERSION);
    h->format = u16(fmt);
    h->width = u16(img.w);
    h->height = u16(img.h);
    h->dataOffset = u32(sizeof(TextureHeader));
    h->dataSize = u32(texels.size());
    std::memcpy(v.data() + sizeof(TextureHeader), texels.data(), texels.size());
    return v;
}

// Fills one pane record from its line; l is only read, to find duplicate names and the parent.
// Defaults are set before the options, so options may come in any order and a repeated one
// replaces the earlier value.
PaneData pane(const std::vector<std::string>& w, const LayoutSrc& l) {
    if (w.size() < 8) throw Bad("pane NAME KIND PARENT X Y W H [options]");
    // Tested before the new pane joins the list, so the highest index is 254 and cannot collide
    // with the parent byte's 0xFF.
    if (l.panes.size() >= size_t(MAX_PANES)) throw Bad("more than 255 panes");
    PaneData p{};
    name_into(p.name, LYT_PANE_NAME_LEN, w[1], "pane name");
    for (const PaneData& q : l.panes)
        if (std::strcmp(q.name, p.name) == 0) throw Bad("pane \"" + w[1] + "\" given twice");
    p.kind = w[2] == "null" ? u8(PANE_NULL) : w[2] == "rect" ? u8(PANE_RECT) : w[2] == "pic" ? u8(PANE_PICTURE) : u8(0xFF);
    if (p.kind == 0xFF) throw Bad("pane kind \"" + w[2] + "\" (null, rect or pic)");
    p.parent = LYT_NO_PARENT;
    if (w[3] != "-") {
        // Only panes already in the layout are searched, so a parent has a lower index than its
        // child and no cycle can form. The loop ends at the first match, when parent stops being
        // LYT_NO_PARENT.
        for (size_t i = 0; i < l.panes.size() && p.parent == LYT_NO_PARENT; i++)
            if (w[3] == l.panes[i].name) p.parent = u8(i);
        if (p.parent == LYT_NO_PARENT) throw Bad("parent \"" + w[3] + "\" is not an earlier pane");
    }
    p.flags = PANE_FLAG_VISIBLE;
    p.alpha = 255;
    p.trans[0] = number(w[4], "x");
    p.trans[1] = number(w[5], "y");
    p.size[0] = number(w[6], "width");
    p.size[1] = number(w[7], "height");
    if (p.size[0].get() < 0 || p.size[1].get() < 0) throw Bad("negative size");
    p.scale[0] = 1.0f;
    p.scale[1] = 1.0f;
    for (int k = 0; k < 4; k++) p.colour[k] = 0xFFFFFFFFu;
    // The first two coordinates are still zero from PaneData{}, so the default S0,T0,S1,T1 is
    // 0,0,1,1.
    p.texCoord[2] = 1.0f;
    p.texCoord[3] = 1.0f;
    // An option without '=' gets an empty value, which the value parsers refuse. tex on a pane
    // that is not a picture matches no branch and ends in the same error as an unknown option.
    for (size_t i = 8; i < w.size(); i++) {
        const std::string& o = w[i];
        const size_t eq = o.find('=');
        const std::string key = o.substr(0, eq), val = eq == std::string::npos ? "" : o.substr(eq + 1);
        if (o == "hide") p.flags = 0;
        else if (key == "rot") p.rotate = number(val, "rot");
        else if (key == "alpha") p.alpha = u8(whole(val, 0, 255, "alpha"));
        else if (key == "scale") {
            const auto s = split(val, 2, "scale");
            p.scale[0] = number(s[0], "scale");
            p.scale[1] = number(s[1], "scale");
        } else if (key == "colour") {
            const u32 c = colour(val);
            for (int k = 0; k < 4; k++) p.colour[k] = c;
        } else if (key == "corners") {
            const auto s = split(val, 4, "corners");
            for (int k = 0; k < 4; k++) p.colour[k] = colour(s[size_t(k)]);
        } else if (key == "tex" && p.kind == PANE_PICTURE) name_into(p.texture, LYT_TEX_NAME_LEN, val, "texture");
        else if (key == "uv") {
            const auto s = split(val, 4, "uv");
            for (int k = 0; k < 4; k++) p.texCoord[k] = number(s[size_t(k)], "uv");
        } else
            throw Bad("pane option \"" + o + "\"");
    }
    return p;
}

// Reads one track: pane name, target and FRAME:VALUE pairs. Whether the pane exists is left to
// build, which can tell only after the whole text, as the layout may follow the animation.
AnimSrc::Track key(const std::vector<std::string>& w) {
    if (w.size() < 4) throw Bad("key PANE TARGET F:V [F:V ...]");
    AnimSrc::Track t{};
    name_into(t.head.pane, LYT_PANE_NAME_LEN, w[1], "pane name");
    // The position in this table is the target number stored in the file, so reordering the names
    // changes what is written.
    static const char* targets[ANIM_TARGET_NUM] = {"x", "y", "rot", "sx", "sy", "alpha", "show"};
    t.head.target = 0xFF;
    for (u8 i = 0; i < ANIM_TARGET_NUM; i++)
        if (w[2] == targets[i]) t.head.target = i;
    if (t.head.target == 0xFF) throw Bad("key target \"" + w[2] + "\" (x, y, rot, sx, sy, alpha or show)");
    if (w.size() - 3 > size_t(MAX_KEYS)) throw Bad("more than 1024 keys");
    for (size_t i = 3; i < w.size(); i++) {
        const size_t c = w[i].find(':');
        if (c == std::string::npos) throw Bad("key \"" + w[i] + "\" is not FRAME:VALUE");
        AnimKey k;
        k.frame = number(w[i].substr(0, c), "frame");
        k.value = number(w[i].substr(c + 1), "value");
        // Equal frames pass; only a step back is refused.
        if (!t.keys.empty() && k.frame.get() < t.keys.back().frame.get()) throw Bad("key frames must ascend");
        t.keys.push_back(k);
    }
    return t;
}

}  // namespace

// Parses the text in one pass, then checks and serialises. A Bad error returns before *archive is
// touched; on success err is left as it was.
bool build(const std::string& text, std::vector<u8>* archive, std::string* err) {
    std::string root;
    std::vector<File> files;
    LayoutSrc* lay = nullptr;
    AnimSrc* anim = nullptr;
    std::vector<LayoutSrc> layouts;
    std::vector<AnimSrc> anims;
    std::vector<std::pair<size_t, int>> order;  // (index, 0 layout / 1 anim / 2 texture)
    std::vector<std::vector<u8>> textures;
    std::vector<std::string> names;
    // lay and anim point at the newest element of these vectors, and a reallocation would leave
    // them dangling. MAX_FILES bounds all files together, so the reserved room is never exceeded.
    layouts.reserve(MAX_FILES);
    anims.reserve(MAX_FILES);
    int lineNo = 0;
    size_t at = 0;
    try {
        while (at <= text.size()) {
            size_t nl = text.find('\n', at);
            // A last line without a newline ends at text.size(); at then steps one past it, which
            // ends the loop.
            if (nl == std::string::npos) nl = text.size();
            const std::string line = text.substr(at, nl - at);
            at = nl + 1;
            lineNo++;
            const std::vector<std::string> w = toolSourceWords(line);
            if (w.empty()) continue;
            const std::string& d = w[0];
            if (d == "archive") {
                if (!root.empty()) throw Bad("archive given twice");
                if (w.size() != 2) throw Bad("archive ROOT");
                if (w[1].size() >= 16 || w[1].find('/') != std::string::npos) throw Bad("root \"" + w[1] + "\": 1 to 15 characters, no '/'");
                root = w[1];
                continue;
            }
            if (root.empty()) throw Bad("the first directive is archive ROOT");
            if (d == "layout" || d == "anim" || d == "texture") {
                if (names.size() >= size_t(MAX_FILES)) throw Bad("more than 64 files");
                // The two 1s are the '/' between root and name and the terminating zero: the copy
                // into the entry's path at the end makes no length check of its own.
                if (w.size() < 2 || root.size() + 1 + w[1].size() + 1 > LYT_PATH_LEN || w[1].find('/') != std::string::npos)
                    throw Bad("file name missing, too long or with '/'");
                for (const std::string& n : names)
                    if (n == w[1]) throw Bad("file \"" + w[1] + "\" given twice");
            }
            if (d == "layout") {
                if (w.size() != 4) throw Bad("layout FILE WIDTH HEIGHT");
                const f32 lw = number(w[2], "width"), lh = number(w[3], "height");
                if (lw <= 0 || lh <= 0) throw Bad("layout size must be positive");
                layouts.push_back({w[1], lw, lh, {}});
                lay = &layouts.back();
                // Opening a layout closes the current animation, so a key line is refused until
                // the next anim. The anim and texture directives reset these pointers in the same
                // way.
                anim = nullptr;
                names.push_back(w[1]);
                order.push_back({layouts.size() - 1, 0});
            } else if (d == "pane") {
                if (lay == nullptr) throw Bad("pane outside a layout");
                lay->panes.push_back(pane(w, *lay));
            } else if (d == "anim") {
                if (w.size() != 3) throw Bad("anim FILE FRAMES");
                anims.push_back({w[1], u16(whole(w[2], 1, 65535, "frames")), {}});
                anim = &anims.back();
                lay = nullptr;
                names.push_back(w[1]);
                order.push_back({anims.size() - 1, 1});
            } else if (d == "key") {
                if (anim == nullptr) throw Bad("key outside an animation");
                if (anim->tracks.size() >= 1024) throw Bad("more than 1024 tracks");
                anim->tracks.push_back(key(w));
            } else if (d == "texture") {
                textures.push_back(texture_bytes(w));
                names.push_back(w[1]);
                order.push_back({textures.size() - 1, 2});
                lay = nullptr;
                anim = nullptr;
            } else
                throw Bad("unknown directive \"" + d + "\"");
        }
        if (root.empty()) throw Bad("no archive directive");
        for (const LayoutSrc& l : layouts)
            if (l.panes.empty()) throw Bad("layout \"" + l.file + "\" has no pane");
        // A key on a pane no layout of the archive has would be dropped without a word.
        for (const AnimSrc& a : anims)
            for (const AnimSrc::Track& t : a.tracks) {
                bool found = false;
                for (const LayoutSrc& l : layouts)
                    for (const PaneData& q : l.panes) found = found || std::strcmp(q.name, t.head.pane) == 0;
                if (!found) throw Bad("animation \"" + a.file + "\": no layout has a pane \"" + t.head.pane + "\"");
            }
    } catch (const Bad& e) {
        *err = "line " + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    // Header, entries, then every file at a multiple of 32 (pictures' texels stay aligned).
    const size_t n = names.size();
    std::vector<u8>& v = *archive;
    v.assign(sizeof(ArchiveHeader) + n * sizeof(ArchiveEntry), 0);
    for (size_t i = 0; i < n; i++) {
        const auto& o = order[i];
        const std::vector<u8> bytes = o.second == 0 ? layout_bytes(layouts[o.first])
                                      : o.second == 1 ? anim_bytes(anims[o.first])
                                                      : textures[o.first];
        // Rounds up to a multiple of 32: 70 becomes 101 & ~31 = 96, while 64 stays 64. The gap is
        // filled with zeros and is not counted in the entry's size.
        v.resize((v.size() + 31) & ~size_t(31), 0);
        ArchiveEntry e{};
        const std::string path = root + "/" + names[i];
        std::memcpy(e.path, path.data(), path.size());
        e.offset = u32(v.size());
        e.size = u32(bytes.size());
        // The address is taken afresh for each entry because resize and insert may move the
        // buffer. For the same reason the archive header is filled in last, when the total size is
        // final too.
        std::memcpy(v.data() + sizeof(ArchiveHeader) + i * sizeof(ArchiveEntry), &e, sizeof e);
        v.insert(v.end(), bytes.begin(), bytes.end());
    }
    v.resize((v.size() + 31) & ~size_t(31), 0);
    auto* h = reinterpret_cast<ArchiveHeader*>(v.data());
    h->magic = KLYA_MAGIC;
    h->version = u16(LYT_FORMAT_VERSION);
    h->count = u16(n);
    h->fileSize = u32(v.size());
    h->entryOffset = u32(sizeof(ArchiveHeader));
    return true;
}

}  // namespace lytbuild
