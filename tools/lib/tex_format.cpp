// KVTX and TPL writers and the GPU's tiled texel layouts.
#include "tools/lib/tex_format.h"

#include <cstring>
#include <map>

namespace texfmt {

namespace {

// Overwrites bytes that must already exist: this and the other put helpers index into the buffer
// and never grow it, so callers size the whole file first.
void putLe16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
void putBe16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}
void putBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = uint8_t(v >> (24 - 8 * i));
}
// A KVTX colour: blue, green, red, alpha (a little-endian 0xAARRGGBB).
void putColour(std::vector<uint8_t>& out, size_t at, uint32_t argb) {
    for (int i = 0; i < 4; i++) out[at + i] = uint8_t(argb >> (8 * i));
}

// Must stay in the order of the Kvtx enum: parseKvtxKind turns an index into a kind, and both
// writers turn a kind back into an index to store its two letters.
const char* kCodes[] = {"ST", "MI", "FS", "F4", "FF", "FB"};

// Callers that return bytes ignore the false and return an empty vector themselves; err may be
// null, and it is left untouched on success.
bool fail(std::string* err, const std::string& why) {
    if (err) *err = why;
    return false;
}

}  // namespace

// Matches the code exactly, upper case included; *kind is written only on a match.
bool parseKvtxKind(const std::string& code, Kvtx* kind) {
    for (int i = 0; i < 6; i++) {
        if (code == kCodes[i]) {
            *kind = Kvtx(i);
            return true;
        }
    }
    return false;
}

// Lays out header, 256 palette words, then texels in plain row order. The palette always takes
// 1024 bytes, even for F4, whose texels can reach only its first 16 entries.
std::vector<uint8_t> makeKvtxIndexed(Kvtx kind, int w, int h, const uint32_t palette[256],
                                     const std::vector<uint8_t>& indices, std::string* err) {
    if (kind == Kvtx::FF || kind == Kvtx::FB) {
        fail(err, "direct-colour kind given to the indexed writer");
        return {};
    }
    bool fixed = kind == Kvtx::ST || kind == Kvtx::MI;
    if (fixed && (w != 256 || h != 256)) {
        fail(err, "ST and MI pictures are 256 x 256");
        return {};
    }
    // Also guards the later copy: the index count must equal w * h exactly, and each side must fit
    // the header's 16-bit fields.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || indices.size() != size_t(w) * h) {
        fail(err, "picture size does not match its indices");
        return {};
    }
    // Two texels share a byte, so an even width keeps each row on whole bytes and makes the index
    // count even, which the pairwise loop below relies on when it reads i + 1.
    if (kind == Kvtx::F4 && (w % 2) != 0) {
        fail(err, "F4 pictures have an even width");
        return {};
    }
    // ST and MI have a fixed size, so their header stores none and the palette starts at 8; the
    // other kinds put width at 6 and height at 8, and their palette starts at 12.
    size_t body = fixed ? 8 : 12;
    size_t texels = kind == Kvtx::F4 ? size_t(w) * h / 2 : size_t(w) * h;
    std::vector<uint8_t> out(body + 1024 + texels, 0);
    std::memcpy(out.data(), "KVTX", 4);
    std::memcpy(out.data() + 4, kCodes[int(kind)], 2);
    if (!fixed) {
        putLe16(out, 6, uint16_t(w));
        putLe16(out, 8, uint16_t(h));
    }
    for (int i = 0; i < 256; i++) putColour(out, body + 4 * i, palette[i]);
    uint8_t* p = out.data() + body + 1024;
    if (kind == Kvtx::F4) {
        for (size_t i = 0; i < indices.size(); i += 2) {
            if (indices[i] > 15 || indices[i + 1] > 15) {
                fail(err, "F4 indices must be below 16");
                return {};
            }
            // For example, indices 3 and 10 become the byte 0x3A.
            p[i / 2] = uint8_t(indices[i] << 4 | indices[i + 1]);  // left texel in the high nibble
        }
    } else {
        std::memcpy(p, indices.data(), indices.size());
    }
    return out;
}

// Direct kinds are written here as a 12-byte header and one word per texel; indexed kinds get a
// palette and are handed to makeKvtxIndexed, which applies the size rules of the kind.
std::vector<uint8_t> makeKvtx(const Image& img, Kvtx kind, std::string* err) {
    if (img.w <= 0 || img.h <= 0 || img.argb.size() != size_t(img.w) * img.h) {
        fail(err, "empty picture");
        return {};
    }
    if (kind == Kvtx::FF || kind == Kvtx::FB) {
        if (img.w > 0xFFFF || img.h > 0xFFFF) {
            fail(err, "picture too large");
            return {};
        }
        std::vector<uint8_t> out(12 + img.argb.size() * 4, 0);
        std::memcpy(out.data(), "KVTX", 4);
        std::memcpy(out.data() + 4, kCodes[int(kind)], 2);
        putLe16(out, 6, uint16_t(img.w));
        putLe16(out, 8, uint16_t(img.h));
        for (size_t i = 0; i < img.argb.size(); i++) putColour(out, 12 + 4 * i, img.argb[i]);
        return out;
    }
    size_t limit = kind == Kvtx::F4 ? 16 : 256;
    // Maps each colour to its palette slot, numbered in order of first appearance from the top
    // left. The key is the whole word, so two fully transparent texels with different RGB take two
    // slots.
    std::map<uint32_t, uint8_t> seen;
    uint32_t palette[256] = {};
    std::vector<uint8_t> indices(img.argb.size());
    for (size_t i = 0; i < img.argb.size(); i++) {
        auto it = seen.find(img.argb[i]);
        if (it == seen.end()) {
            // Tested before a new colour is added, so the slot number stays at most 255 and fits
            // the byte; a colour already seen is accepted even when the palette is full.
            if (seen.size() == limit) {
                fail(err, "too many colours for kind " + std::string(kCodes[int(kind)]) + " (at most " +
                              std::to_string(limit) + ")");
                return {};
            }
            uint8_t n = uint8_t(seen.size());
            palette[n] = img.argb[i];
            it = seen.emplace(img.argb[i], n).first;
        }
        indices[i] = it->second;
    }
    return makeKvtxIndexed(kind, img.w, img.h, palette, indices, err);
}

bool parseFmt(const std::string& name, Fmt* fmt) {
    static const struct {
        const char* name;
        Fmt f;
    } names[] = {{"I4", I4},         {"I8", I8},         {"IA4", IA4},     {"IA8", IA8}, {"RGB565", RGB565},
                 {"RGB5A3", RGB5A3}, {"RGBA8", RGBA8},   {"C4", C4},       {"C8", C8}};
    for (auto& n : names) {
        if (name == n.name) {
            *fmt = n.f;
            return true;
        }
    }
    return false;
}

// The block sizes and tiledSize build on this value; the default covers the 16-bit formats IA8,
// RGB565 and RGB5A3.
int bitsPerTexel(Fmt f) {
    switch (f) {
    case I4: case C4: return 4;
    case I8: case IA4: case C8: return 8;
    case RGBA8: return 32;
    default: return 16;
    }
}
// Together with blockHeight this makes a tile 32 bytes: 8 x 8 at 4 bits, 8 x 4 at 8 bits, 4 x 4 at
// 16 bits. RGBA8 also uses 4 x 4 and so needs 64.
int blockWidth(Fmt f) { return bitsPerTexel(f) <= 8 ? 8 : 4; }
int blockHeight(Fmt f) { return bitsPerTexel(f) == 4 ? 8 : 4; }

// Rounds each side up to whole tiles: a 10 x 5 I8 picture takes 2 x 2 tiles of 8 x 4, or 128
// bytes.
size_t tiledSize(Fmt f, int w, int h) {
    int bw = blockWidth(f), bh = blockHeight(f);
    size_t tw = size_t(w + bw - 1) / bw, th = size_t(h + bh - 1) / bh;
    return tw * th * 32 * (f == RGBA8 ? 2 : 1);
}

// The top bit selects the form. Any alpha below 0xFF drops to 3 bits of alpha and 4 bits per
// colour with that bit clear: 0x80FF0000 gives 0x4F00.
uint16_t toRgb5a3(uint32_t argb) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a == 0xFF) return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return uint16_t((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

uint8_t intensity(uint32_t argb) {
    uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // The weights add up to 256 and 128 rounds to nearest, so white gives 65408 >> 8 = 255 and the
    // sum cannot overflow the byte.
    return uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

namespace {
// Visits the texels of a tiled picture in storage order; outside texels are (x, y) beyond the picture.
template <class F> void forTiles(int w, int h, int bw, int bh, F&& fn) {
    for (int ty = 0; ty < h; ty += bh)
        for (int tx = 0; tx < w; tx += bw)
            for (int y = ty; y < ty + bh; y++)
                for (int x = tx; x < tx + bw; x++) fn(x, y);
}
}  // namespace

// Walks the picture tile by tile and appends each texel at a running position, so the visiting
// order alone decides the layout.
std::vector<uint8_t> encodeTiled(const Image& img, Fmt f, std::string* err) {
    if (f == C4 || f == C8) {
        fail(err, "indexed formats need indices");
        return {};
    }
    std::vector<uint8_t> out(tiledSize(f, img.w, img.h), 0);
    // Padding texels at the right and bottom edges read as 0, transparent black; they must still
    // be written so that the position stays in step with the tiles.
    auto texel = [&](int x, int y) -> uint32_t { return x < img.w && y < img.h ? img.at(x, y) : 0; };
    size_t pos = 0;
    int bw = blockWidth(f), bh = blockHeight(f);
    // Handled apart because each 64-byte tile is split in two halves: alpha and red pairs in the
    // first 32 bytes, green and blue pairs in the next 32. Texel 5 of a tile (x 1, y 1) fills
    // bytes 10, 11, 42 and 43.
    if (f == RGBA8) {
        for (int ty = 0; ty < img.h; ty += 4)
            for (int tx = 0; tx < img.w; tx += 4) {
                for (int i = 0; i < 16; i++) {
                    uint32_t c = texel(tx + i % 4, ty + i / 4);
                    out[pos + 2 * i] = uint8_t(c >> 24);
                    out[pos + 2 * i + 1] = uint8_t(c >> 16);
                    out[pos + 32 + 2 * i] = uint8_t(c >> 8);
                    out[pos + 32 + 2 * i + 1] = uint8_t(c);
                }
                pos += 64;
            }
        return out;
    }
    // I4 counts half bytes with this instead of pos; the even texel goes in the high nibble.
    // Or-ing works because the buffer starts zeroed.
    size_t nibble = 0;
    forTiles(img.w, img.h, bw, bh, [&](int x, int y) {
        uint32_t c = texel(x, y);
        switch (f) {
        case I4: {
            uint8_t v = intensity(c) >> 4;
            out[nibble / 2] |= (nibble % 2) ? v : uint8_t(v << 4);
            nibble++;
            break;
        }
        case I8: out[pos++] = intensity(c); break;
        // Alpha in the high nibble, intensity in the low: 0x80FFFFFF gives 0x8F.
        case IA4: out[pos++] = uint8_t((c >> 28) << 4 | intensity(c) >> 4); break;
        case IA8:
            out[pos++] = uint8_t(c >> 24);
            out[pos++] = intensity(c);
            break;
        case RGB565: {
            uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            putBe16(out, pos, uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
            pos += 2;
            break;
        }
        case RGB5A3:
            putBe16(out, pos, toRgb5a3(c));
            pos += 2;
            break;
        default: break;
        }
    });
    return out;
}

// Takes indices in row order, w * h of them, and pads partial tiles with index 0. For C4 only the
// low 4 bits of an index are kept.
std::vector<uint8_t> encodeTiledIndices(int w, int h, const std::vector<uint8_t>& indices, Fmt f) {
    std::vector<uint8_t> out(tiledSize(f, w, h), 0);
    size_t n = 0;
    forTiles(w, h, blockWidth(f), blockHeight(f), [&](int x, int y) {
        uint8_t v = x < w && y < h ? indices[size_t(y) * w + x] : 0;
        if (f == C4) out[n / 2] |= (n % 2) ? (v & 15) : uint8_t(v << 4);
        else out[n] = v;
        n++;
    });
    return out;
}

std::vector<uint8_t> makeTpl(const Image& img, Fmt f, const TplParams& params, std::string* err) {
    if (img.w <= 0 || img.h <= 0 || img.w > 1024 || img.h > 1024) {
        fail(err, "TPL pictures are 1 to 1024 texels wide and high");
        return {};
    }
    std::vector<uint8_t> data = encodeTiled(img, f, err);
    // With the size already checked, only the indexed formats give no data here, and encodeTiled
    // has then set the error.
    if (data.empty()) return {};
    std::vector<uint8_t> out(TPL_DATA + data.size(), 0);
    putBe32(out, 0, TPL_MAGIC);
    // The image count; the table that the next word points to has one entry, a header offset
    // followed by a palette offset.
    putBe32(out, 4, 1);
    putBe32(out, 8, TPL_IMAGE_TABLE);
    putBe32(out, TPL_IMAGE_TABLE, TPL_IMAGE_HEADER);
    putBe32(out, TPL_IMAGE_TABLE + 4, 0);  // no palette
    size_t hd = TPL_IMAGE_HEADER;
    // Height comes before width in this header.
    putBe16(out, hd + 0x00, uint16_t(img.h));
    putBe16(out, hd + 0x02, uint16_t(img.w));
    putBe32(out, hd + 0x04, uint32_t(f));
    putBe32(out, hd + 0x08, TPL_DATA);
    putBe32(out, hd + 0x0C, params.wrapS);
    putBe32(out, hd + 0x10, params.wrapT);
    putBe32(out, hd + 0x14, params.minFilter);
    putBe32(out, hd + 0x18, params.magFilter);
    uint32_t bias;
    // Copies the float's bit pattern into an integer so that putBe32 can store it big-endian
    // whatever the host's byte order.
    std::memcpy(&bias, &params.lodBias, 4);
    putBe32(out, hd + 0x1C, bias);
    out[hd + 0x20] = params.edgeLod;
    out[hd + 0x21] = params.minLod;
    out[hd + 0x22] = params.maxLod;
    std::memcpy(out.data() + TPL_DATA, data.data(), data.size());
    return out;
}

}  // namespace texfmt
