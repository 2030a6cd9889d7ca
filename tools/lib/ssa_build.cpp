// Sprite-animation writer, reader and source (see ssa_build.h).
#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/endian.h"

namespace {

// Indexed by channel number, in step with kDataNames below: the tag is what the binary file holds,
// the name what the source text uses. A new channel needs an entry in both tables, a place in
// kOrder so that ssaWrite emits it, and a look at limited() for its range.
const char* const kDataTags[SSAK_DATA_NUM] = {"PRIO", "POSX", "POSY", "ANGL", "SCAX", "SCAY", "TRAN",
                                             "IMGX", "IMGY", "IMGW", "IMGH", "ORFX", "ORFY"};
const char* const kDataNames[SSAK_DATA_NUM] = {"prio", "posx", "posy", "angl", "scax", "scay", "tran",
                                              "imgx", "imgy", "imgw", "imgh", "orfx", "orfy"};
// The flag channels have their own numbering from 0, so a flag index must not be used with the
// data tables. The two flag tables run in parallel as well.
const char* const kFlagTags[SSAF_FLAG_NUM] = {"HIDE", "FLPH", "FLPV"};
const char* const kFlagNames[SSAF_FLAG_NUM] = {"hide", "flph", "flpv"};
// The order the chunks of a part are written in.
const char* const kOrder[] = {"PRIO", "POSX", "POSY", "ANGL", "SCAX", "SCAY", "TRAN", "HIDE", "FLPH", "FLPV",
                              "UDAT", "PCOL", "VERT", "IMGX", "IMGY", "IMGW", "IMGH", "ORFX", "ORFY"};

// Limits of the data channels' values (in units), where the player keeps them.
bool limited(int c, double* lo, double* hi) {
    // The limits are in real units, after division by the file's value unit: with unit 100 a
    // stored posx of 999999 is 9999.99 and just fits. The image and origin channels have no case
    // of their own and take the default range.
    switch (c) {
    case SSAK_PRIO: *lo = -128, *hi = 127; return true;
    case SSAK_POSX: case SSAK_POSY: case SSAK_ANGL: *lo = -9999.99, *hi = 9999.99; return true;
    case SSAK_SCAX: case SSAK_SCAY: *lo = -99.99, *hi = 99.99; return true;
    case SSAK_TRAN: *lo = 0, *hi = 1; return true;
    default: *lo = -9999.99, *hi = 9999.99; return true;
    }
}

// The declaration carries the attribute so that the compiler checks the arguments against the
// format string in each call.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a result longer than 511 bytes is cut there and stays
// terminated.
std::string fmt(const char* f, ...) {
    char b[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(b, sizeof b, f, ap);
    va_end(ap);
    return b;
}

// Growing byte buffer for the writer. Words are appended little-endian, and a chunk's size must be
// known when its tag goes out, since nothing is patched afterwards.
struct Out {
    std::vector<u8> b;
    // The buffer grows first and the address is taken after that, because resize may move the
    // storage.
    void w(u32 v) {
        b.resize(b.size() + 4);
        put_le32(&b[b.size() - 4], v);
    }
    // Exactly four characters are copied, without the terminator, so t must be at least four long.
    // The size is only recorded here; the caller appends that many bytes itself.
    void tag(const char* t, u32 size) {
        b.insert(b.end(), t, t + 4);
        w(size);
    }
    // A chunk with a single number: 12 bytes in all, of which the recorded size counts the last 4.
    void word(const char* t, s32 v) {
        tag(t, 4);
        w(u32(v));
    }
};

// Rounds up to a multiple of 4 with room for at least one zero byte: 3 characters take 4 bytes, 4
// characters take 8. The padding therefore always terminates the text.
u32 text_bytes(const std::string& t) { return u32((t.size() + 4) & ~size_t(3)); }

}  // namespace

// An index outside the table gives "?" and not null, so the result can go straight into a message.
const char* ssaDataChannelName(int c) { return c >= 0 && c < SSAK_DATA_NUM ? kDataNames[c] : "?"; }
const char* ssaFlagChannelName(int c) { return c >= 0 && c < SSAF_FLAG_NUM ? kFlagNames[c] : "?"; }

// Collects all problems instead of stopping at the first, since ssaWrite and ssaParseSource report
// errors.front() and other callers may want the full list. Both lists are appended to, not
// cleared, and either pointer may be null. Warnings do not affect the result; true means no error
// was found.
bool ssaCheck(const SsaAnim& a, const std::string& file, std::vector<std::string>* errors,
              std::vector<std::string>* warnings) {
    std::vector<std::string> e, w;
    auto bad = [&](const std::string& m) { e.push_back(file + ": " + m); };
    if (a.endFrame < 1 || a.endFrame > 9999) bad(fmt("end frame %u outside 1..9999", a.endFrame));
    if (a.frameRate < 1 || a.frameRate > 1000) bad(fmt("frame rate %u outside 1..1000", a.frameRate));
    if (a.valueUnit < 1 || a.valueUnit > 65536) bad(fmt("value unit %u outside 1..65536", a.valueUnit));
    const size_t n = a.parts.size();
    if (n == 0) bad("no parts");
    if (n > 999) bad(fmt("%zu parts, at most 999", n));
    bool parents = false;
    // A single part with a parent is enough to double the needs of the whole file below.
    for (const SsaPart& p : a.parts) parents |= p.parent != -1;
    // What one evaluation takes from the player's scratch pools (a request succeeds while the used
    // count stays below the capacity): each part once, twice when the file has parents.
    const u64 k = parents ? 2 : 1;
    // Factors per part: 13 data channels and 3 flag channels with two keys each give 26 and 6, and
    // the user, colour and vertex channels take 2 each. With parents the data keys run out first:
    // 137 parts need 7124 of 7168, 138 would need 7176. Without parents the draw-order list is the
    // tightest, at 255 parts.
    struct Pool {
        const char* what;
        u64 need, capacity;
    } pools[] = {{"parts", k * n, 512},         {"data keys", 26 * k * n, 7168}, {"flag keys", 6 * k * n, 2048},
                 {"user-data keys", 2 * k * n, 1024}, {"colour keys", 2 * k * n, 768}, {"vertex keys", 2 * k * n, 768},
                 {"draw-order entries", n, 256}};
    // The comparison is >= because a pool can never be filled completely, which is also why the
    // message names capacity - 1 as the limit. An animation without parts is skipped, having its
    // own error already.
    for (const Pool& p : pools)
        if (n > 0 && p.need >= p.capacity)
            bad(fmt("%zu parts%s need %llu %s, more than the player holds (%llu)", n, parents ? " with parents" : "",
                    (unsigned long long)p.need, p.what, (unsigned long long)p.capacity - 1));
    std::map<std::string, size_t> names;
    const double unit = a.valueUnit;
    for (size_t i = 0; i < n; i++) {
        const SsaPart& p = a.parts[i];
        const std::string at = fmt("part %zu (%s): ", i, p.name.c_str());
        auto pbad = [&](const std::string& m) { bad(at + m); };
        // The NAME chunk is a fixed 32 bytes and the last one must stay zero, so a longer name
        // would be cut when written.
        if (p.name.size() > 31) pbad("name longer than 31 bytes");
        // The source text writes names bare between spaces, so a space inside one would split it
        // into two words. The cast to u8 lets bytes above 0x7F through; as a signed char they
        // would compare as negative and be refused.
        for (char ch : p.name)
            if (u8(ch) <= 0x20 || ch == 0x7F) {
                pbad("name holds a space or a control byte");
                break;
            }
        // Unnamed parts are exempt from the duplicate test, so several of them may exist;
        // ssaSourceText makes up a name for each.
        if (!p.name.empty() && !names.emplace(p.name, i).second) pbad("name used twice");
        if (i == 0) {
            if (p.type != 1) pbad("part 0 must be the root (type 1)");
        } else {
            // Ids are fixed by position: part 1 has id 0, part 2 has id 1, and so on. Together
            // with the rule that a parent's id is lower than the part's own, this rules out cycles
            // and means a parent always comes before its children. A parent of -1 stands for none.
            if (p.type == 1) pbad("only part 0 is a root");
            if (p.id != s32(i) - 1) pbad(fmt("id %d, part %zu must have id %zu", p.id, i, i - 1));
            if (p.parent != -1 && (p.parent < 0 || p.parent >= p.id))
                pbad(fmt("parent %d is not an earlier part (ids 0..%d)", p.parent, p.id - 1));
        }
        if (p.picture < 0 || p.picture > 63) pbad(fmt("picture %d outside 0..63", p.picture));
        // The root and types 2 and 3 may go without an image rectangle; every other type must have
        // one.
        const bool drawn = i > 0 && p.type != 2 && p.type != 3;
        if (drawn && !p.hasArea) pbad("a drawn part needs an image rectangle");
        // The stored rectangle includes a margin of one texel on each side, so the smallest image,
        // 1 by 1, is stored 3 wide and 3 high. A left or top edge below 0 means the margin no
        // longer fits in the texture.
        if (p.hasArea) {
            if (p.area[0] < 0 || p.area[1] < 0 || p.area[2] > 9999 || p.area[3] > 9999)
                pbad("image rectangle outside the texture (one texel of margin on each side)");
            if (p.area[2] - p.area[0] < 3 || p.area[3] - p.area[1] < 3) pbad("image rectangle empty");
        }
        for (s32 o : p.origin)
            if (o < -9999 || o > 9999) pbad("origin outside -9999..9999");
        // Shared by all channel types, hence the auto parameter: it needs only a frame in each
        // key. Frames must rise strictly, so two keys on one frame are refused too. A key on
        // endFrame itself is allowed.
        auto frames = [&](const char* ch, auto& keys) {
            if (keys.size() > 9999) pbad(fmt("%s: more than 9999 keys", ch));
            for (size_t j = 0; j < keys.size(); j++) {
                if (keys[j].frame < 0 || keys[j].frame > s32(a.endFrame))
                    pbad(fmt("%s: key at frame %d outside 0..%u", ch, keys[j].frame, a.endFrame));
                if (j > 0 && keys[j].frame <= keys[j - 1].frame) pbad(fmt("%s: keys not ascending at frame %d", ch, keys[j].frame));
            }
        };
        // Curve numbers are 0 step, 1 linear, 2 Hermite and 3 Bezier. A Bezier segment runs from
        // its key to the next one, so the last key of a channel has nothing to curve towards.
        auto curve = [&](const char* ch, s32 c, bool last, s32 frame) {
            if (c < 0 || c > 3) pbad(fmt("%s: curve %d at frame %d", ch, c, frame));
            if (c == 3 && last) pbad(fmt("%s: a Bezier key cannot be the last (frame %d)", ch, frame));
        };
        for (int c = 0; c < SSAK_DATA_NUM; c++) {
            const auto& keys = p.data[c].keys;
            frames(kDataNames[c], keys);
            double lo, hi;
            limited(c, &lo, &hi);
            for (size_t j = 0; j < keys.size(); j++) {
                curve(kDataNames[c], keys[j].curve, j + 1 == keys.size(), keys[j].frame);
                // Stored values are integers, and dividing by the unit can land a hair beyond a
                // limit such as 9999.99, so the comparison allows 1e-9 on both sides.
                const double v = keys[j].value / unit;
                if (v < lo - 1e-9 || v > hi + 1e-9) pbad(fmt("%s: value %g at frame %d outside %g..%g", kDataNames[c], v, keys[j].frame, lo, hi));
            }
            if (p.data[c].rate < 0 || p.data[c].rate > 10000) pbad(fmt("%s: rate outside 0..10000", kDataNames[c]));
        }
        // Flag values have no range and no curve to test, so their frames are all that is checked.
        for (int c = 0; c < SSAF_FLAG_NUM; c++) frames(kFlagNames[c], p.flag[c].keys);
        frames("colour", p.colour.keys);
        for (size_t j = 0; j < p.colour.keys.size(); j++) {
            const SsaColourKey& k = p.colour.keys[j];
            // Kind 0 is no colour, 1 one colour for the part and 2 one for each corner;
            // ssaSourceText picks its words by these numbers.
            if (k.kind < 0 || k.kind > 2) pbad(fmt("colour: kind %d at frame %d", k.kind, k.frame));
            curve("colour", k.curve, j + 1 == p.colour.keys.size(), k.frame);
        }
        frames("vertex", p.vertex.keys);
        for (size_t j = 0; j < p.vertex.keys.size(); j++)
            curve("vertex", p.vertex.keys[j].curve, j + 1 == p.vertex.keys.size(), p.vertex.keys[j].frame);
        frames("user", p.user.keys);
        for (size_t j = 0; j < p.user.keys.size(); j++) {
            const SsaUserKey& k = p.user.keys[j];
            if (k.text.size() > 255) pbad(fmt("user: text at frame %d longer than 255 bytes", k.frame));
            // ssaRead takes the text up to the first zero byte, so anything behind one would be
            // lost on the way back.
            if (k.text.find('\0') != std::string::npos) pbad(fmt("user: text at frame %d holds a zero byte", k.frame));
            if ((k.flags & 8) && k.text.empty()) pbad(fmt("user: sound key at frame %d without a label", k.frame));
            // a sound key stays in force and plays every frame it is drawn until the next key
            if ((k.flags & 8) && !(j + 1 < p.user.keys.size() && p.user.keys[j + 1].flags == 0 &&
                                   p.user.keys[j + 1].frame == k.frame + 1))
                w.push_back(file + ": " + at + fmt("user: the sound of frame %d plays every frame until a key without flags", k.frame));
        }
    }
    // The caller's lists are filled only at the end, so one vector can gather the messages of
    // several files; each message starts with its file name.
    if (errors) errors->insert(errors->end(), e.begin(), e.end());
    if (warnings) warnings->insert(warnings->end(), w.begin(), w.end());
    return e.empty();
}

// Serialises an animation that has passed ssaCheck. On failure the result is empty and *err holds
// the first problem only; warnings are handed on in either case. An empty result cannot be
// mistaken for a file, since a good one has at least the 32-byte header.
std::vector<u8> ssaWrite(const SsaAnim& a, const std::string& file, std::string* err, std::vector<std::string>* warnings) {
    std::vector<std::string> errors;
    if (!ssaCheck(a, file, &errors, warnings)) {
        if (err) *err = errors.front();
        return {};
    }
    Out o;
    o.b = {'S', 'S', 'A', 'D'};
    // Seven words after the magic make the header 32 bytes: version, zero, end frame, zero, part
    // count, frame rate, value unit. ssaRead picks them up by position as h[0] to h[6], so both
    // sides must change together.
    for (u32 v : {0x31500u, 0u, a.endFrame, 0u, u32(a.parts.size()), a.frameRate, a.valueUnit}) o.w(v);
    for (const SsaPart& p : a.parts) {
        o.word("PART", p.type);
        // The field is always 32 bytes and zero-filled before the copy, which takes 31 bytes at
        // most, so the name ends in a zero.
        o.tag("NAME", 32);
        const size_t at = o.b.size();
        o.b.resize(at + 32, 0);
        std::memcpy(&o.b[at], p.name.data(), p.name.size() < 31 ? p.name.size() : 31);
        if (p.hasArea) {
            o.tag("AREA", 16);
            for (s32 v : p.area) o.w(u32(v));
        }
        o.word("ORGX", p.origin[0]);
        o.word("ORGY", p.origin[1]);
        o.word("MYID", p.id);
        o.word("PAID", p.parent);
        o.word("PCID", p.picture);
        if (p.blend != 0) o.word("TBDT", p.blend);
        // The outer loop walks kOrder, not the channel numbers, because the user, colour and
        // vertex chunks sit between the TRAN and IMGX data channels. For each tag the inner tests
        // find the channel it belongs to, and a channel that is not written() leaves no chunk.
        for (const char* t : kOrder) {
            // The size passed in covers the key count and the keys, but not the inherit and rate
            // words written just after it. A data channel with 2 keys records 4 + 2 * 28 = 60 and
            // takes 68 bytes after its 8-byte chunk header. ssaRead allows for the same 8 extra
            // bytes.
            auto head = [&](const auto& ch, u32 size) {
                o.tag(t, size);
                o.w(u32(ch.inherit));
                o.w(u32(ch.rate));
                o.w(u32(ch.keys.size()));
            };
            for (int c = 0; c < SSAK_DATA_NUM; c++) {
                if (std::strcmp(t, kDataTags[c]) != 0 || !p.data[c].written()) continue;
                head(p.data[c], u32(4 + 28 * p.data[c].keys.size()));
                for (const SsaKey& k : p.data[c].keys) {
                    o.w(u32(k.frame)), o.w(u32(k.value)), o.w(u32(k.curve));
                    for (s32 v : k.param) o.w(u32(v));
                }
            }
            for (int c = 0; c < SSAF_FLAG_NUM; c++) {
                if (std::strcmp(t, kFlagTags[c]) != 0 || !p.flag[c].written()) continue;
                head(p.flag[c], u32(4 + 8 * p.flag[c].keys.size()));
                for (const SsaFlagKey& k : p.flag[c].keys) o.w(u32(k.frame)), o.w(u32(k.value));
            }
            if (!std::strcmp(t, "PCOL") && p.colour.written()) {
                // A colour key is 12 words: frame, kind, op, curve, four parameters and four
                // colours. All four colours are stored whatever the kind, which keeps the record
                // at a fixed 48 bytes.
                head(p.colour, u32(4 + 48 * p.colour.keys.size()));
                for (const SsaColourKey& k : p.colour.keys) {
                    o.w(u32(k.frame)), o.w(u32(k.kind)), o.w(u32(k.op)), o.w(u32(k.curve));
                    for (s32 v : k.param) o.w(u32(v));
                    for (u32 v : k.colour) o.w(v);
                }
            }
            if (!std::strcmp(t, "VERT") && p.vertex.written()) {
                // A vertex key is 14 words: the frame, four offset pairs, the curve and four
                // parameters, 56 bytes.
                head(p.vertex, u32(4 + 56 * p.vertex.keys.size()));
                for (const SsaVertexKey& k : p.vertex.keys) {
                    o.w(u32(k.frame));
                    for (const auto& c : k.offset) o.w(u32(c[0])), o.w(u32(c[1]));
                    o.w(u32(k.curve));
                    for (s32 v : k.param) o.w(u32(v));
                }
            }
            if (!std::strcmp(t, "UDAT") && p.user.written()) {
                // User keys vary in length, so they are built in a buffer of their own first to
                // learn the size that must precede them. Unlike the other channels there is no key
                // count; the reader goes on until the size is used up.
                Out body;
                for (const SsaUserKey& k : p.user.keys) {
                    const u32 textSize = k.text.empty() ? 0 : 8 + text_bytes(k.text);
                    // The sum is KEYT 12, KEYN 12, KEYR 24 and KEYP 16, each with its 8-byte
                    // header, plus the text chunk if there is one. A sound label of 5 characters
                    // adds 8 + 8, giving 80. Adding a sub-chunk below means adding its length
                    // here.
                    body.tag("UKEY", 12 + 12 + 24 + 16 + textSize);
                    body.word("KEYT", k.frame);
                    body.word("KEYN", k.flags);
                    body.tag("KEYR", 16);
                    for (s32 v : k.rect) body.w(u32(v));
                    body.tag("KEYP", 8);
                    for (s32 v : k.point) body.w(u32(v));
                    if (!k.text.empty()) {
                        body.tag("KEYS", text_bytes(k.text));
                        const size_t at2 = body.b.size();
                        body.b.resize(at2 + text_bytes(k.text), 0);
                        std::memcpy(&body.b[at2], k.text.data(), k.text.size());
                    }
                }
                o.tag("UDAT", u32(body.b.size()));
                o.w(u32(p.user.inherit));
                o.w(u32(p.user.rate));
                o.b.insert(o.b.end(), body.b.begin(), body.b.end());
            }
        }
    }
    return o.b;
}

// ---- reading -----------------------------------------------------------------------------------

namespace {

// Reading cursor over the caller's bytes. It holds a reference, so the vector must outlive it. A
// read that does not fit returns false and leaves both the target and the position alone.
struct In {
    const std::vector<u8>& b;
    size_t at = 0;
    // Guards the subtraction, which would wrap round to a huge number if the position were past
    // the end.
    size_t left() const { return at < b.size() ? b.size() - at : 0; }
    bool w(u32* v) {
        if (left() < 4) return false;
        *v = get_le32(&b[at]);
        at += 4;
        return true;
    }
    bool s(s32* v) {
        u32 x;
        if (!w(&x)) return false;
        *v = s32(x);
        return true;
    }
};

}  // namespace

// Reads the chunks in file order into *a. It checks only that the structure holds together, not
// that ids, ranges or key order make sense; that is left to ssaCheck. *a is untouched if the
// header is refused, but may be partly filled after a later failure.
bool ssaRead(const std::vector<u8>& bytes, SsaAnim* a, std::string* err) {
    auto fail = [&](const std::string& m) {
        if (err) *err = m;
        return false;
    };
    In in{bytes};
    if (bytes.size() < 32 || std::memcmp(bytes.data(), "SSAD", 4) != 0) return fail("not a sprite-animation file");
    in.at = 4;
    u32 h[7];
    for (u32& v : h) in.w(&v);
    // Accepts 0x31500 up to 0x3FFFF: anything older, or with a higher number in the top half, is
    // refused.
    if (h[0] < 0x31500 || (h[0] >> 16) > 3) return fail(fmt("version 0x%x", h[0]));
    if (h[4] < 1 || h[4] > 999) return fail(fmt("%u parts", h[4]));
    *a = SsaAnim{};
    a->endFrame = h[2];
    a->frameRate = h[5];
    a->valueUnit = h[6];
    SsaPart* p = nullptr;
    while (in.left() > 0) {
        // A chunk header is a 4-byte tag and a 4-byte size. With 8 bytes known to be left, neither
        // the tag nor the size read below can run past the end.
        if (in.left() < 8) return fail(fmt("chunk header cut off at byte %zu", in.at));
        const std::string tag(reinterpret_cast<const char*>(&bytes[in.at]), 4);
        in.at += 4;
        u32 size;
        in.w(&size);
        const size_t start = in.at;
        // The size is tested before anything uses it, so the handlers below need only compare it
        // with what they want to read. A multiple of 4 keeps the chunks word-aligned relative to
        // each other.
        if (size % 4 != 0 || size > in.left()) return fail(fmt("chunk %s at byte %zu: bad size %u", tag.c_str(), start - 8, size));
        if (tag == "PART") {
            // The header's count is a ceiling here and must be met exactly at the end of the file.
            if (a->parts.size() >= h[4]) return fail("more PART chunks than parts");
            a->parts.emplace_back();
            // Taken afresh after each emplace_back, since growing the vector may move the parts
            // and leave an old pointer dangling. All following chunks belong to this part until
            // the next PART.
            p = &a->parts.back();
        } else if (p == nullptr) {
            return fail("the first chunk is not PART");
        }
        auto one = [&](s32* v) {
            if (size < 4) return false;
            in.s(v);
            return true;
        };
        bool ok = true;
        int dc = -1, fc = -1;
        for (int c = 0; c < SSAK_DATA_NUM; c++)
            if (tag == kDataTags[c]) dc = c;
        for (int c = 0; c < SSAF_FLAG_NUM; c++)
            if (tag == kFlagTags[c]) fc = c;
        if (tag == "PART") ok = one(&p->type);
        else if (tag == "NAME") {
            if (size < 32) return fail("short NAME");
            const char* s = reinterpret_cast<const char*>(&bytes[in.at]);
            // The length is bounded by 31, so a field filled without a terminating zero is still
            // read correctly.
            p->name.assign(s, strnlen(s, 31));
        } else if (tag == "AREA") {
            if (size < 16) return fail("short AREA");
            for (s32& v : p->area) in.s(&v);
            p->hasArea = true;
        } else if (tag == "ORGX") ok = one(&p->origin[0]);
        else if (tag == "ORGY") ok = one(&p->origin[1]);
        else if (tag == "MYID") ok = one(&p->id);
        else if (tag == "PAID") ok = one(&p->parent);
        else if (tag == "PCID") ok = one(&p->picture);
        else if (tag == "TBDT") ok = one(&p->blend);
        else if (dc >= 0 || fc >= 0 || tag == "PCOL" || tag == "VERT" || tag == "UDAT") {
            // the inheritance record lies outside the size
            if (in.left() < size_t(size) + 8) return fail(fmt("chunk %s runs past the end", tag.c_str()));
            s32 inherit, rate;
            in.s(&inherit), in.s(&rate);
            // Measured after inherit and rate have been read. That is why these chunks end with
            // continue: the common step at the bottom of the loop would stop 8 bytes short.
            const size_t bodyEnd = in.at + size;
            if (tag == "UDAT") {
                p->user.inherit = inherit, p->user.rate = rate;
                // Each nested size is checked against what remains of its enclosing block, so
                // in.at never passes bodyEnd and the unsigned difference cannot wrap. Fewer than 8
                // bytes left over are skipped.
                while (bodyEnd - in.at >= 8) {
                    const std::string t(reinterpret_cast<const char*>(&bytes[in.at]), 4);
                    in.at += 4;
                    u32 n;
                    in.w(&n);
                    if (n % 4 || n > bodyEnd - in.at) return fail("bad user-data size");
                    const size_t keyEnd = in.at + n;
                    if (t == "UKEY") {
                        SsaUserKey k;
                        // Sub-chunks may come in any order, and unknown or too short ones are
                        // passed over, leaving the key's defaults. The jump to subEnd also steps
                        // over any bytes a handler did not read.
                        while (keyEnd - in.at >= 8) {
                            const std::string st(reinterpret_cast<const char*>(&bytes[in.at]), 4);
                            in.at += 4;
                            u32 m;
                            in.w(&m);
                            if (m % 4 || m > keyEnd - in.at) return fail("bad user-key size");
                            const size_t subEnd = in.at + m;
                            if (st == "KEYT" && m >= 4) in.s(&k.frame);
                            else if (st == "KEYN" && m >= 4) in.s(&k.flags);
                            else if (st == "KEYR" && m >= 16) for (s32& v : k.rect) in.s(&v);
                            else if (st == "KEYP" && m >= 8) for (s32& v : k.point) in.s(&v);
                            else if (st == "KEYS") {
                                const char* s = reinterpret_cast<const char*>(&bytes[in.at]);
                                // Bounded by the sub-chunk's own size as well as by 256, so a text
                                // without a terminating zero cannot read into the next chunk.
                                k.text.assign(s, strnlen(s, m < 256 ? m : 256));
                            }
                            in.at = subEnd;
                        }
                        p->user.keys.push_back(k);
                    }
                    in.at = keyEnd;
                }
                in.at = bodyEnd;
                continue;
            }
            s32 count;
            if (size < 4) return fail(fmt("chunk %s without a count", tag.c_str()));
            in.s(&count);
            // Bytes per key, matching what ssaWrite emits: 28 for data, 8 for flags, 48 for
            // colours and 56 for vertices.
            const u32 rec = dc >= 0 ? 28 : fc >= 0 ? 8 : tag == "PCOL" ? 48 : 56;
            // Calculated in 64 bits because a large count times the record size would overflow 32
            // bits and appear to fit. Once this holds, the reads in the loop cannot fail, so their
            // results are not tested. Example: 3 flag keys need 3 * 8 + 4 = 28 bytes.
            if (count < 0 || u64(count) * rec + 4 > size) return fail(fmt("chunk %s: %d keys do not fit", tag.c_str(), count));
            for (s32 i = 0; i < count; i++) {
                if (dc >= 0) {
                    SsaKey k;
                    in.s(&k.frame), in.s(&k.value), in.s(&k.curve);
                    for (s32& v : k.param) in.s(&v);
                    p->data[dc].keys.push_back(k);
                } else if (fc >= 0) {
                    SsaFlagKey k;
                    in.s(&k.frame), in.s(&k.value);
                    p->flag[fc].keys.push_back(k);
                } else if (tag == "PCOL") {
                    SsaColourKey k;
                    in.s(&k.frame), in.s(&k.kind), in.s(&k.op), in.s(&k.curve);
                    for (s32& v : k.param) in.s(&v);
                    for (u32& v : k.colour) in.w(&v);
                    p->colour.keys.push_back(k);
                } else {
                    SsaVertexKey k;
                    in.s(&k.frame);
                    for (auto& c : k.offset) in.s(&c[0]), in.s(&c[1]);
                    in.s(&k.curve);
                    for (s32& v : k.param) in.s(&v);
                    p->vertex.keys.push_back(k);
                }
            }
            // Generic because each channel type is a different struct with the same two fields.
            auto set = [&](auto& ch) { ch.inherit = inherit, ch.rate = rate; };
            if (dc >= 0) set(p->data[dc]);
            else if (fc >= 0) set(p->flag[fc]);
            else if (tag == "PCOL") set(p->colour);
            else set(p->vertex);
            in.at = bodyEnd;
            continue;
        } else {
            return fail(fmt("unknown chunk %s", tag.c_str()));
        }
        if (!ok) return fail(fmt("short chunk %s", tag.c_str()));
        // Goes by the recorded size and not by what was read, so a chunk that is longer than
        // needed is stepped over in full.
        in.at = start + size;
    }
    if (a->parts.size() != h[4]) return fail(fmt("%zu of %u parts", a->parts.size(), h[4]));
    return true;
}

// ---- source ------------------------------------------------------------------------------------

namespace {

// The whole word must be used up, so "12px" fails, and infinities and NaN are refused although
// strtod accepts their spelling.
bool number(const std::string& t, double* v) {
    if (t.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(t.c_str(), &end);
    return end && *end == 0 && std::isfinite(*v);
}

// Base 0 lets the prefix decide: 0x10 is 16 and 010 is 8. errno is cleared first because strtoll
// sets it on overflow but never resets it.
bool integer(const std::string& t, s64* v) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long x = std::strtoll(t.c_str(), &end, 0);
    if (!end || *end != 0 || errno) return false;
    *v = x;
    return true;
}

// Ten significant digits without trailing zeros: a stored 150 at unit 100 comes out as 1.5, and
// reading that back rounds to 150 again.
std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

}  // namespace

// Parses line by line into a local animation and copies it to *out only after ssaCheck has
// accepted it, so a failure leaves *out as it was. Syntax errors carry the line number; errors
// from ssaCheck name the part instead, as they concern the finished animation.
bool ssaParseSource(const std::string& text, const std::string& file, SsaAnim* out, std::string* err) {
    SsaAnim a;
    bool anim = false;
    std::map<std::string, s32> ids;
    std::istringstream lines(text);
    std::string line;
    int ln = 0;
    SsaPart* p = nullptr;
    auto fail = [&](const std::string& m) {
        if (err) *err = fmt("%s:%d: ", file.c_str(), ln) + m;
        return false;
    };
    while (std::getline(lines, line)) {
        ln++;
        const std::vector<std::string> t = toolSourceWords(line);
        if (t.empty()) continue;
        // Index of the next unread word. The helpers below share it by reference and advance it as
        // they consume words, so the order of calls in a condition is the order of words on the
        // line.
        size_t i = 1;
        auto more = [&] { return i < t.size(); };
        auto real = [&](double* v) { return more() && number(t[i++], v); };
        // The target is written only if the word is an integer within lo and hi, so a failed call
        // keeps the default.
        auto whole = [&](s64 lo, s64 hi, s32* v) {
            s64 x;
            if (!more() || !integer(t[i++], &x) || x < lo || x > hi) return false;
            *v = s32(x);
            return true;
        };
        // Turns a real number into the file's integer form by multiplying with the value unit and
        // rounding: 12.34 at unit 100 is 1234. This happens at once, so the unit has to be known
        // before the first key. The range test comes before the cast, since converting a double
        // that does not fit is undefined.
        auto fixed = [&](s32* v) {
            double x;
            if (!real(&x)) return false;
            const double f = std::round(x * a.valueUnit);
            if (f < -2147483648.0 || f > 2147483647.0) return false;
            *v = s32(f);
            return true;
        };
        // [step | linear | hermite OUT IN | bezier T0 V0 T1 V1]
        auto curve = [&](s32* c, s32* param) {
            if (!more()) return true;
            const std::string k = t[i++];
            if (k == "step") *c = 0;
            else if (k == "linear") *c = 1;
            else if (k == "hermite") {
                *c = 2;
                return fixed(&param[1]) && fixed(&param[3]);
            } else if (k == "bezier") {
                *c = 3;
                return fixed(&param[0]) && fixed(&param[1]) && fixed(&param[2]) && fixed(&param[3]);
            } else {
                return false;
            }
            return true;
        };
        const std::string& cmd = t[0];
        if (cmd == "anim") {
            if (anim) return fail("a second anim line");
            anim = true;
            // The words come as pairs in any order, and those left out keep the defaults. The
            // range here is only a coarse one; ssaCheck applies the real limit for each, such as
            // 9999 for the end frame.
            while (more()) {
                const std::string k = t[i++];
                s32 v;
                if (!whole(1, 65536, &v)) return fail("anim: " + k + " needs a number");
                if (k == "end") a.endFrame = u32(v);
                else if (k == "rate") a.frameRate = u32(v);
                else if (k == "unit") a.valueUnit = u32(v);
                else return fail("anim: unknown word " + k);
            }
            continue;
        }
        if (!anim) return fail("the first line must be anim");
        if (cmd == "root" || cmd == "part") {
            // Both sides are true or both false in the good cases: root with no parts yet, or part
            // with at least one. This makes the root the first part and the only one.
            if ((cmd == "root") != a.parts.empty()) return fail(cmd == "root" ? "the root must come first" : "the first part must be the root");
            if (!more()) return fail(cmd + " needs a name");
            SsaPart np;
            np.name = t[i++];
            np.type = cmd == "root" ? 1 : 0;
            // Taken before the part is appended, so the first part after the root sees a size of 1
            // and gets id 0, as ssaCheck demands.
            np.id = cmd == "root" ? -1 : s32(a.parts.size()) - 1;
            if (ids.count(np.name)) return fail("part " + np.name + " named twice");
            while (more()) {
                const std::string k = t[i++];
                if (k == "parent") {
                    if (!more()) return fail("parent needs a name");
                    auto it = ids.find(t[i++]);
                    // Only parts already read are in the map, so a forward reference, or a part
                    // naming itself, is not found. The root is in it with id -1 and is refused as
                    // a parent; leaving the word out gives the same -1.
                    if (it == ids.end() || it->second < 0) return fail("parent " + t[i - 1] + " is not an earlier part");
                    np.parent = it->second;
                } else if (k == "type") {
                    if (!whole(0, 999, &np.type) || np.type == 1) return fail("type needs 0, 2, 3 ...");
                } else if (k == "picture") {
                    if (!whole(0, 63, &np.picture)) return fail("picture needs 0..63");
                } else if (k == "image") {
                    s32 x, y, w, h;
                    if (!whole(1, 9998, &x) || !whole(1, 9998, &y) || !whole(1, 9998, &w) || !whole(1, 9998, &h))
                        return fail("image needs X Y W H, X and Y at least 1 (one texel of margin)");
                    np.hasArea = true;
                    // Adds the margin of one texel on each side and turns width and height into a
                    // right and bottom edge: image 1 1 16 16 is stored as 0 0 18 18.
                    np.area[0] = x - 1, np.area[1] = y - 1, np.area[2] = x + w + 1, np.area[3] = y + h + 1;
                } else if (k == "origin") {
                    if (!whole(-9999, 9999, &np.origin[0]) || !whole(-9999, 9999, &np.origin[1])) return fail("origin needs X Y");
                } else if (k == "blend") {
                    if (!whole(0, 3, &np.blend)) return fail("blend needs 0..3");
                } else {
                    return fail("unknown word " + k);
                }
            }
            ids[np.name] = np.id;
            a.parts.push_back(np);
            // Fetched again after each push_back, which may have moved the parts. The statements
            // that follow add their keys to this part.
            p = &a.parts.back();
            continue;
        }
        if (p == nullptr) return fail(cmd + " before the root");
        auto channel = [&](const std::string& n, const char* const* names, int count) {
            for (int c = 0; c < count; c++)
                if (n == names[c]) return c;
            return -1;
        };
        if (cmd == "key") {
            const int c = more() ? channel(t[i++], kDataNames, SSAK_DATA_NUM) : -1;
            if (c < 0) return fail("key needs a channel (prio posx posy angl scax scay tran imgx imgy imgw imgh orfx orfy)");
            SsaKey k;
            if (!whole(0, 9999, &k.frame) || !fixed(&k.value)) return fail("key needs FRAME VALUE");
            // The conditions run from left to right, which makes the word order channel, frame,
            // value, curve.
            if (!curve(&k.curve, k.param) || more()) return fail("key: bad curve");
            p->data[c].keys.push_back(k);
        } else if (cmd == "flag") {
            const int c = more() ? channel(t[i++], kFlagNames, SSAF_FLAG_NUM) : -1;
            SsaFlagKey k;
            if (c < 0 || !whole(0, 9999, &k.frame) || !whole(-2147483647, 2147483647, &k.value) || more())
                return fail("flag needs hide|flph|flpv FRAME VALUE");
            p->flag[c].keys.push_back(k);
        } else if (cmd == "inherit") {
            if (!more()) return fail("inherit needs a channel");
            const std::string n = t[i++];
            // Without a number the channel inherits at 10000, the highest rate accepted. The rate
            // is stored as given and is not multiplied by the value unit.
            s32 rate = 10000;
            if (more() && !whole(0, 10000, &rate)) return fail("inherit: rate needs 0..10000");
            const int dc = channel(n, kDataNames, SSAK_DATA_NUM), fc = channel(n, kFlagNames, SSAF_FLAG_NUM);
            if (dc >= 0) p->data[dc].inherit = 1, p->data[dc].rate = rate;
            else if (fc >= 0) p->flag[fc].inherit = 1, p->flag[fc].rate = rate;
            else return fail("inherit: unknown channel " + n);
        } else if (cmd == "colour") {
            SsaColourKey k;
            if (!whole(0, 9999, &k.frame) || !more()) return fail("colour needs FRAME none|one|corners");
            const std::string kind = t[i++];
            const int n = kind == "none" ? 0 : kind == "one" ? 1 : kind == "corners" ? 4 : -1;
            if (n < 0) return fail("colour: kind must be none, one or corners");
            // The stored kind is not the number of colours: four corners are kind 2, while none
            // and one keep 0 and 1.
            k.kind = n == 4 ? 2 : n;
            for (int c = 0; c < n; c++) {
                // Read as s64 because a colour such as 0xFFFFFFFF does not fit the s32 that
                // whole() delivers.
                s64 v;
                if (!more() || !integer(t[i++], &v) || v < 0 || v > 0xFFFFFFFFLL) return fail("colour: a colour is a hexadecimal word");
                k.colour[c] = u32(v);
            }
            // The op must stand between the colours and the curve, since the curve parser refuses
            // a word it does not know.
            if (more() && t[i] == "op") {
                i++;
                if (!whole(-2147483647, 2147483647, &k.op)) return fail("colour: op needs a number");
            }
            if (!curve(&k.curve, k.param) || more()) return fail("colour: bad curve");
            p->colour.keys.push_back(k);
        } else if (cmd == "vertex") {
            SsaVertexKey k;
            if (!whole(0, 9999, &k.frame)) return fail("vertex needs FRAME and eight offsets");
            // Four pairs of whole numbers; unlike key values they are not multiplied by the value
            // unit.
            for (auto& c : k.offset)
                if (!whole(-9999, 9999, &c[0]) || !whole(-9999, 9999, &c[1])) return fail("vertex needs eight offsets");
            if (!curve(&k.curve, k.param) || more()) return fail("vertex: bad curve");
            p->vertex.keys.push_back(k);
        } else if (cmd == "user") {
            SsaUserKey k;
            if (!whole(0, 9999, &k.frame)) return fail("user needs FRAME");
            // Callback, sound and point can be combined on one line. The first two set flag bits 2
            // and 8. A point sets none, and the word none changes nothing: it lets a line state a
            // key without flags, as in "user 11 none" to end a sound started on frame 10.
            while (more()) {
                const std::string w = t[i++];
                if (w == "callback") {
                    k.flags |= 2;
                    if (!whole(-2147483647, 2147483647, &k.rect[0])) return fail("callback needs an id");
                    // Up to three arguments follow the id and share the rect field with it. They
                    // are optional, so the loop has to stop at the words sound and point, which
                    // would otherwise be taken for bad numbers.
                    for (int r = 1; r < 4 && more() && t[i] != "sound" && t[i] != "point"; r++)
                        if (!whole(-2147483647, 2147483647, &k.rect[r])) return fail("callback: arguments are numbers");
                } else if (w == "sound") {
                    k.flags |= 8;
                    if (!more()) return fail("sound needs a label");
                    k.text = t[i++];
                } else if (w == "point") {
                    if (!whole(-2147483647, 2147483647, &k.point[0]) || !whole(-2147483647, 2147483647, &k.point[1]))
                        return fail("point needs X Y");
                } else if (w == "none") {
                } else {
                    return fail("user: unknown word " + w);
                }
            }
            p->user.keys.push_back(k);
        } else {
            return fail("unknown statement " + cmd);
        }
    }
    if (!anim) return fail("no anim line");
    std::vector<std::string> errors;
    // Passes null for the warnings, so those of ssaCheck do not show up here; ssaWrite can deliver
    // them when the animation is written.
    if (!ssaCheck(a, file, &errors, nullptr)) {
        if (err) *err = errors.front();
        return false;
    }
    *out = a;
    return true;
}

// The reverse of ssaParseSource: prints an animation as source lines in the grammar read there,
// one statement per key. It does no checking, so it can also show one that ssaCheck would refuse,
// though such text may not parse again.
std::string ssaSourceText(const SsaAnim& a) {
    std::string s = fmt("anim end %u rate %u unit %u\n", a.endFrame, a.frameRate, a.valueUnit);
    // Avoids a division by zero for an animation whose unit is 0, which ssaRead lets through.
    const double u = a.valueUnit ? a.valueUnit : 1;
    auto fx = [&](s32 v) { return num(v / u); };
    // Prints the same parameter places the parser fills. The default prints linear, for curve 1
    // and for any number not listed.
    auto curve = [&](s32 c, const s32* p) {
        switch (c) {
        case 0: return std::string(" step");
        case 2: return " hermite " + fx(p[1]) + " " + fx(p[3]);
        case 3: return " bezier " + fx(p[0]) + " " + fx(p[1]) + " " + fx(p[2]) + " " + fx(p[3]);
        default: return std::string(" linear");
        }
    };
    // Maps the id of each part already printed to its name, so that a parent can be written by
    // name. An id not in the map, such as one of a later part, is printed as a number instead.
    std::map<s32, std::string> names;
    for (size_t i = 0; i < a.parts.size(); i++) {
        const SsaPart& p = a.parts[i];
        // The grammar needs a name on every part, so an unnamed one is called after its index: the
        // part at index 3 becomes part3.
        const std::string name = p.name.empty() ? fmt("part%zu", i) : p.name;
        if (i == 0) {
            s += "root " + name + "\n";
        } else {
            s += "part " + name;
            // This and the following properties are printed only when they differ from what the
            // parser assumes if the word is missing.
            if (p.parent != -1) s += " parent " + (names.count(p.parent) ? names[p.parent] : fmt("%d", p.parent));
            if (p.type != 0) s += fmt(" type %d", p.type);
            if (p.picture != 0) s += fmt(" picture %d", p.picture);
            if (p.hasArea)
                s += fmt(" image %d %d %d %d", p.area[0] + 1, p.area[1] + 1, p.area[2] - p.area[0] - 2, p.area[3] - p.area[1] - 2);
            if (p.origin[0] || p.origin[1]) s += fmt(" origin %d %d", p.origin[0], p.origin[1]);
            if (p.blend) s += fmt(" blend %d", p.blend);
            s += "\n";
            names[p.id] = name;
        }
        for (int c = 0; c < SSAK_DATA_NUM; c++) {
            if (p.data[c].inherit) s += fmt("  inherit %s %d\n", kDataNames[c], p.data[c].rate);
            for (const SsaKey& k : p.data[c].keys)
                s += fmt("  key %s %d ", kDataNames[c], k.frame) + fx(k.value) + curve(k.curve, k.param) + "\n";
        }
        for (int c = 0; c < SSAF_FLAG_NUM; c++) {
            if (p.flag[c].inherit) s += fmt("  inherit %s %d\n", kFlagNames[c], p.flag[c].rate);
            for (const SsaFlagKey& k : p.flag[c].keys) s += fmt("  flag %s %d %d\n", kFlagNames[c], k.frame, k.value);
        }
        for (const SsaColourKey& k : p.colour.keys) {
            s += fmt("  colour %d %s", k.frame, k.kind == 0 ? "none" : k.kind == 1 ? "one" : "corners");
            // The 0x prefix is needed, as the parser reads a word without it as decimal or octal.
            // Only the colours the kind uses are printed: one, four or none.
            for (int c = 0; c < (k.kind == 1 ? 1 : k.kind == 2 ? 4 : 0); c++) s += fmt(" 0x%08X", k.colour[c]);
            if (k.op) s += fmt(" op %d", k.op);
            s += curve(k.curve, k.param) + "\n";
        }
        for (const SsaVertexKey& k : p.vertex.keys) {
            s += fmt("  vertex %d", k.frame);
            for (const auto& c : k.offset) s += fmt(" %d %d", c[0], c[1]);
            s += curve(k.curve, k.param) + "\n";
        }
        for (const SsaUserKey& k : p.user.keys) {
            s += fmt("  user %d", k.frame);
            // All four numbers are written, even trailing zeros, so the parser's optional
            // arguments are always given in full.
            if (k.flags & 2) s += fmt(" callback %d %d %d %d", k.rect[0], k.rect[1], k.rect[2], k.rect[3]);
            if (k.flags & 8) s += " sound " + k.text;
            if (k.point[0] || k.point[1]) s += fmt(" point %d %d", k.point[0], k.point[1]);
            // 10 is bits 2 and 8 together. A key with neither callback nor sound gets the word
            // none, even after a point, as a point is not a flag.
            if (!(k.flags & 10)) s += " none";
            s += "\n";
        }
    }
    return s;
}
