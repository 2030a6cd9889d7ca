// The effect builder: a description of textures and emitters into the two project files.
//
//   texture NAME SIZE KIND         KIND: soft (a soft round dot), spark (a bright streak),
//                                  ring (a thin ring); white in intensity, the shape in alpha (IA8)
//   emitter NAME key=value ...     keys below; unnamed keys keep their defaults
//
// Emitter keys: tex (a texture's name), frames (emission frames, 0 = until retired), life,
// liferand, rate (particles per frame), vel=x,y,z and velrand=x,y,z (per frame), grav=x,y,z
// (per frame per frame), col0 and col1 (RRGGBBAA at birth and at the end), size0 and size1
// (half sides), radius, blend (alpha|add), seed, child (another emitter's name, started with this
// one; up to two). Axes are the 3D library's: y is up.
#include "tools/lib/effect_build.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/nw4r/ef/ef_data.h"
#include "tools/lib/tex_format.h"

using namespace nw4r::ef;

namespace effbuild {
namespace {

struct Tex {
    std::string name;
    int size;
    std::vector<u8> data;
};

// True only for exactly n comma-separated numbers: with n = 3, "0,1,0" passes and "0,1" does not.
// out may be partly written on failure.
bool parseFloats(const std::string& v, int n, f32* out) {
    std::stringstream ss(v);
    std::string part;
    int i = 0;
    while (std::getline(ss, part, ',')) {
        // Tested before the write, so a surplus part cannot run past the caller's array.
        if (i >= n) return false;
        char* end = nullptr;
        out[i++] = std::strtof(part.c_str(), &end);
        // Refuses an empty part, trailing characters, infinities and NaN.
        if (end == part.c_str() || *end || !std::isfinite(out[i - 1])) return false;
    }
    return i == n;
}

bool parseUint(const std::string& v, u32 max, u32* out, int base = 10) {
    char* end = nullptr;
    const unsigned long x = std::strtoul(v.c_str(), &end, base);
    // strtoul accepts a minus sign and wraps the value round, so a leading '-' is refused
    // separately.
    if (v.empty() || *end || x > max || v[0] == '-') return false;
    *out = u32(x);
    return true;
}

// The texture's alpha by kind, over a size x size square.
bool makeTexture(const std::string& kind, int size, std::vector<u8>* out) {
    texfmt::Image img;
    img.w = img.h = size;
    img.argb.assign(size_t(size) * size, 0);
    // The centre lies between pixels when size is even: 1.5 for size 4.
    const f32 c = (size - 1) * 0.5f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Scaled by half the size, so pixel centres stay inside -1..1: for size 4 they run
            // from -0.75 to 0.75.
            const f32 dx = (x - c) / (c + 0.5f), dy = (y - c) / (c + 0.5f);
            const f32 r = std::sqrt(dx * dx + dy * dy);
            f32 a;
            // Squaring makes the dot fade softly: halfway out the alpha is 0.25. The spark is
            // narrow across x and long along y, reaching zero a quarter of the way out in x. The
            // ring peaks at radius 0.75 and is gone a sixth to either side.
            if (kind == "soft") a = std::fmax(0.0f, 1.0f - r) * std::fmax(0.0f, 1.0f - r);
            else if (kind == "spark") a = std::fmax(0.0f, 1.0f - std::fabs(dx) * 4.0f) * std::fmax(0.0f, 1.0f - std::fabs(dy));
            else if (kind == "ring") a = std::fmax(0.0f, 1.0f - std::fabs(r - 0.75f) * 6.0f);
            else return false;
            // The shape can only change alpha: the colour stays white, and alpha goes in the top
            // byte of the ARGB pixel.
            const u32 al = u32(std::lround(std::fmin(1.0f, a) * 255.0f));
            img.at(x, y) = al << 24 | 0xFFFFFF;
        }
    std::string err;
    *out = texfmt::encodeTiled(img, texfmt::IA8, &err);
    return err.empty();
}

// Copies without a bounds test, so f must already have its full size; build() assigns both files
// before filling them.
void put(std::vector<u8>& f, size_t at, const void* p, size_t n) { std::memcpy(f.data() + at, p, n); }

}  // namespace

// Works in three steps: read all lines, resolve the names between emitters and textures, then lay
// out both files. effect and texture are written only after the last check, so a refused
// description leaves them as they were. err must not be null.
bool build(const std::string& text, std::vector<u8>* effect, std::vector<u8>* texture, std::string* err) {
    std::vector<Tex> texs;
    std::vector<EmitterData> ems;
    // children[i] holds the child names of ems[i]. They stay text until all lines are read, so an
    // emitter may name one described further down.
    std::vector<std::vector<std::string>> children;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto fail = [&](const std::string& why) {
        *err = "line " + std::to_string(n) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        n++;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "texture") {
            Tex t;
            std::string kind;
            if (!(ls >> t.name >> t.size >> kind)) return fail("texture NAME SIZE KIND");
            // The length limit leaves room for the terminating zero that the later strcpy writes.
            if (t.name.size() >= EF_TEXNAME_LEN) return fail("texture name longer than 15 bytes");
            if (t.size < 4 || t.size > 256 || t.size % 4) return fail("texture size 4 to 256, a multiple of 4");
            for (const Tex& o : texs)
                if (o.name == t.name) return fail("texture " + t.name + " named twice");
            if (!makeTexture(kind, t.size, &t.data)) return fail("unknown texture kind " + kind);
            texs.push_back(t);
        } else if (word == "emitter") {
            EmitterData e;
            // Gives zero to the fields not set below, such as the velocities and the radius, and
            // to the unused tail of the names. The record is copied to the file byte for byte, so
            // no stray memory ends up there.
            std::memset(&e, 0, sizeof e);
            std::string name;
            if (!(ls >> name)) return fail("emitter NAME key=value ...");
            if (name.size() >= EF_NAME_LEN) return fail("emitter name longer than 31 bytes");
            for (const EmitterData& o : ems)
                if (name == o.name) return fail("emitter " + name + " named twice");
            std::strcpy(e.name, name.c_str());
            e.life = 30;
            e.rate = 1.0f;
            e.colour0 = 0xFFFFFFFFu;
            // White with zero alpha against the opaque white at birth, so by default particles
            // fade out.
            e.colour1 = 0xFFFFFF00u;
            e.size0 = 0.1f;
            e.size1 = 0.1f;
            e.seed = 1;
            e.binding = EF_NO_TEXTURE;
            // Added before the keys are read, because child= writes to children.back(). ems gets
            // its record after them, and a failure in between leaves the function, so the indexes
            // stay in step.
            children.emplace_back();
            while (ls >> word) {
                const size_t eq = word.find('=');
                if (eq == std::string::npos) return fail("expected key=value, got " + word);
                const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
                f32 f[3];
                u32 u;
                // Each branch tests the key and parses its value in one condition. An unknown key,
                // a value out of range and a child beyond EF_MAX_CHILD therefore all fall through
                // to the same "bad value" refusal.
                if (k == "tex") {
                    if (v.size() >= EF_TEXNAME_LEN) return fail("texture name longer than 15 bytes");
                    // Only the name is kept; whether such a texture exists is checked after the
                    // last line, so textures may follow their emitters.
                    std::strcpy(e.texture, v.c_str());
                } else if (k == "frames" && parseUint(v, 65535, &u)) {
                    e.emitFrames = u16(u);
                } else if (k == "life" && parseUint(v, 65535, &u) && u > 0) {
                    e.life = u16(u);
                } else if (k == "liferand" && parseUint(v, 65535, &u)) {
                    e.lifeRandom = u16(u);
                } else if (k == "rate" && parseFloats(v, 1, f) && f[0] >= 0.0f && f[0] <= 1024.0f) {
                    e.rate = f[0];
                } else if ((k == "vel" || k == "velrand" || k == "grav") && parseFloats(v, 3, f)) {
                    be<f32>* dst = k == "vel" ? e.velocity : k == "velrand" ? e.velocityRandom : e.gravity;
                    for (int i = 0; i < 3; i++) dst[i] = f[i];
                } else if ((k == "col0" || k == "col1") && v.size() == 8 && parseUint(v, 0xFFFFFFFFu, &u, 16)) {
                    (k == "col0" ? e.colour0 : e.colour1) = u;
                } else if ((k == "size0" || k == "size1" || k == "radius") && parseFloats(v, 1, f) && f[0] >= 0.0f) {
                    (k == "size0" ? e.size0 : k == "size1" ? e.size1 : e.radius) = f[0];
                } else if (k == "blend" && (v == "alpha" || v == "add")) {
                    e.blend = v == "add" ? EF_BLEND_ADD : EF_BLEND_ALPHA;
                } else if (k == "seed" && parseUint(v, 0xFFFFFFFFu, &u)) {
                    e.seed = u;
                } else if (k == "child" && children.back().size() < EF_MAX_CHILD) {
                    children.back().push_back(v);
                } else {
                    return fail("bad value " + word);
                }
            }
            ems.push_back(e);
        } else {
            return fail("unknown word " + word);
        }
    }
    // The header's count is 16 bits wide, which sets the upper limit. n still holds the last
    // line's number for the message.
    if (ems.empty() || ems.size() > 65535) return fail("no emitter");
    for (size_t i = 0; i < ems.size(); i++) {
        for (const std::string& c : children[i]) {
            size_t k = 0;
            while (k < ems.size() && c != ems[k].name) k++;
            // An emitter cannot be its own child, and the index is stored in one byte, so only the
            // first 256 emitters can be children.
            if (k == ems.size() || k == i || k > 255) {
                *err = std::string("emitter ") + ems[i].name + ": no other emitter " + c;
                return false;
            }
            // numChild starts at 0 from the memset, and the reading loop has already held the
            // names to EF_MAX_CHILD, so child is not overrun.
            ems[i].child[ems[i].numChild++] = u8(k);
        }
        // An empty name means no texture was asked for and passes.
        bool found = !ems[i].texture[0];
        for (const Tex& t : texs) found = found || t.name == ems[i].texture;
        if (!found) {
            *err = std::string("emitter ") + ems[i].name + ": no texture " + ems[i].texture;
            return false;
        }
    }
    // The effect project: header, then the emitter records.
    ProjectHeader h;
    std::memset(&h, 0, sizeof h);
    h.magic = KEFP_MAGIC;
    h.version = EF_FORMAT_VERSION;
    h.count = u16(ems.size());
    h.recordOffset = sizeof h;
    h.fileSize = u32(sizeof h + ems.size() * sizeof(EmitterData));
    effect->assign(h.fileSize, 0);
    put(*effect, 0, &h, sizeof h);
    // The records in memory are the file's records, so a change to EmitterData changes the file
    // format.
    put(*effect, sizeof h, ems.data(), ems.size() * sizeof(EmitterData));
    // The texture project: header, records, then each texture's tiles at a multiple of 32.
    std::memset(&h, 0, sizeof h);
    h.magic = KEFT_MAGIC;
    h.version = EF_FORMAT_VERSION;
    h.count = u16(texs.size());
    h.recordOffset = sizeof h;
    // Adding 31 and clearing the low five bits rounds up to a multiple of 32: 65 becomes 96, while
    // 64 stays.
    size_t at = (sizeof h + texs.size() * sizeof(TextureData) + 31) & ~size_t(31);
    std::vector<TextureData> recs(texs.size());
    for (size_t i = 0; i < texs.size(); i++) {
        TextureData& r = recs[i];
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.name, texs[i].name.c_str());
        r.width = u16(texs[i].size);
        r.height = u16(texs[i].size);
        r.format = u32(texfmt::IA8);
        r.dataOffset = u32(at);
        r.dataSize = u32(texs[i].data.size());
        // Rounds up after the last texture too, so the file's size is also a multiple of 32.
        at = (at + texs[i].data.size() + 31) & ~size_t(31);
    }
    h.fileSize = u32(at);
    // The zero fill supplies the padding between the textures.
    texture->assign(at, 0);
    put(*texture, 0, &h, sizeof h);
    // With no textures the project is just a padded header, and there are no records to copy.
    if (!recs.empty()) put(*texture, sizeof h, recs.data(), recs.size() * sizeof(TextureData));
    for (size_t i = 0; i < texs.size(); i++) put(*texture, recs[i].dataOffset, texs[i].data.data(), texs[i].data.size());
    return true;
}

}  // namespace effbuild
