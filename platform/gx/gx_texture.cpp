// Texture objects, palettes and the console's tiled texel formats: decoding into RGBA8 for the
// rasteriser (cached; after GXInvalidateTexAll decoded again only if their bytes changed) and encoding for EFB-to-texture copies.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include <emmintrin.h>

#include "platform/gx/gx_state.h"

namespace gxi {

namespace {

struct Layout {
    u8 bw, bh, bits;  // tile width and height in texels, bits per texel
};

// The storage layout a format shares with one of the base texel formats.
u32 baseFormat(u32 fmt) {
    switch (fmt) {
    case GX_CTF_R4: return GX_TF_I4;
    case GX_TF_Z8: case GX_CTF_A8: case GX_CTF_R8: case GX_CTF_G8: case GX_CTF_B8:
    case GX_CTF_Z8M: case GX_CTF_Z8L: return GX_TF_I8;
    case GX_CTF_RA4: case GX_CTF_Z4: return fmt == GX_CTF_Z4 ? GX_TF_I4 : GX_TF_IA4;
    case GX_CTF_RA8: case GX_CTF_RG8: case GX_CTF_GB8: case GX_TF_Z16: case GX_CTF_Z16L: return GX_TF_IA8;
    case GX_TF_Z24X8: case GX_CTF_YUVA8: return GX_TF_RGBA8;
    default: return fmt;
    }
}

Layout layoutOf(u32 fmt) {
    switch (baseFormat(fmt)) {
    case GX_TF_I4: case GX_TF_C4: case GX_TF_CMPR: return {8, 8, 4};
    case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: return {8, 4, 8};
    case GX_TF_RGBA8: return {4, 4, 32};
    default: return {4, 4, 16};
    }
}

inline u32 x4(u32 v) { return v * 17; }
inline u32 x5(u32 v) { return (v << 3) | (v >> 2); }
inline u32 x6(u32 v) { return (v << 2) | (v >> 4); }
inline u32 x3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }

u32 rgb565(u32 v) { return packRGBA(x5(v >> 11), x6((v >> 5) & 63), x5(v & 31), 255); }
u32 rgb5a3(u32 v) {
    if (v & 0x8000) return packRGBA(x5((v >> 10) & 31), x5((v >> 5) & 31), x5(v & 31), 255);
    return packRGBA(x4((v >> 8) & 15), x4((v >> 4) & 15), x4(v & 15), x3((v >> 12) & 7));
}
u32 ia8(u32 v) {  // alpha in the high byte, intensity in the low
    const u32 i = v & 255;
    return packRGBA(i, i, i, v >> 8);
}
u32 paletteColor(const Tlut* t, u32 index) {
    if (!t || index >= t->data.size()) return 0;
    const u32 v = t->data[index];
    switch (t->format) {
    case GX_TL_RGB565: return rgb565(v);
    case GX_TL_RGB5A3: return rgb5a3(v);
    default: return ia8(v);
    }
}

// CMPR: 8x8 tiles of four 4x4 blocks, each two RGB565 colours and 2-bit indices.
void decodeCmprBlock(const u8* p, u32* out, u32 stride) {
    const u32 c0 = (u32)p[0] << 8 | p[1], c1 = (u32)p[2] << 8 | p[3];
    u32 pal[4];
    pal[0] = rgb565(c0);
    pal[1] = rgb565(c1);
    auto ch = [](u32 c, int s) { return (c >> s) & 255; };
    if (c0 > c1) {
        u32 a = 0, b = 0;
        for (int s = 0; s < 24; s += 8) {
            a |= ((2 * ch(pal[0], s) + ch(pal[1], s)) / 3) << s;
            b |= ((ch(pal[0], s) + 2 * ch(pal[1], s)) / 3) << s;
        }
        pal[2] = a | 0xFF000000u;
        pal[3] = b | 0xFF000000u;
    } else {
        u32 a = 0;
        for (int s = 0; s < 24; s += 8) a |= ((ch(pal[0], s) + ch(pal[1], s)) / 2) << s;
        pal[2] = a | 0xFF000000u;
        pal[3] = 0;
    }
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) out[y * stride + x] = pal[(p[4 + y] >> (6 - 2 * x)) & 3];
}

}  // namespace

void textureDecode(const void* srcv, u32 format, u16 width, u16 height, const Tlut* tlut, u32* out) {
    const Layout L = layoutOf(format);
    textureDecodeRows(srcv, format, width, height, tlut, out, 0, (height + L.bh - 1) / L.bh);
}

void textureDecodeRows(const void* srcv, u32 format, u16 width, u16 height, const Tlut* tlut, u32* out, u32 first,
                       u32 last, bool stream) {
    const u8* src = (const u8*)srcv;
    const u32 fmt = baseFormat(format);
    const Layout L = layoutOf(format);
    const u32 tilesX = (width + L.bw - 1) / L.bw;
    const u32 tileBytes = 32u * (fmt == GX_TF_RGBA8 ? 2 : 1);
    u32 tmp[64];
    for (u32 ty = first; ty < last; ty++) {
        for (u32 tx = 0; tx < tilesX; tx++) {
            const u8* t = src + (size_t)(ty * tilesX + tx) * tileBytes;
            const u32 n = (u32)L.bw * L.bh;
            if (fmt == GX_TF_CMPR) {
                for (int b = 0; b < 4; b++) decodeCmprBlock(t + b * 8, tmp + (b >> 1) * 32 + (b & 1) * 4, 8);
            } else if (fmt == GX_TF_I8) {
                // the movie's planes and the outline's copy: one byte to all four channels
                if ((tx + 1) * 8 <= width && (ty + 1) * 4 <= height) {
                    u32* o = out + (size_t)ty * 4 * width + tx * 8;
                    const bool past = stream && ((uintptr_t)out & 15) == 0 && width % 4 == 0;
                    for (u32 y = 0; y < 4; y++, o += width) {
                        const __m128i b = _mm_loadl_epi64((const __m128i*)(t + 8 * y));
                        const __m128i w2 = _mm_unpacklo_epi8(b, b);
                        const __m128i lo = _mm_unpacklo_epi16(w2, w2), hi = _mm_unpackhi_epi16(w2, w2);
                        if (past) {
                            _mm_stream_si128((__m128i*)o, lo);
                            _mm_stream_si128((__m128i*)(o + 4), hi);
                        } else {
                            _mm_storeu_si128((__m128i*)o, lo);
                            _mm_storeu_si128((__m128i*)(o + 4), hi);
                        }
                    }
                    continue;
                }
                for (u32 i = 0; i < n; i++) tmp[i] = t[i] * 0x01010101u;
            } else if (fmt == GX_TF_RGB565) {
                // the full-screen effects' copies
                for (u32 i = 0; i < n; i++) tmp[i] = rgb565((u32)t[2 * i] << 8 | t[2 * i + 1]);
            } else {
                for (u32 i = 0; i < n; i++) {
                    u32 c = 0;
                    switch (fmt) {
                    case GX_TF_I4: {
                        const u32 v = (t[i >> 1] >> ((i & 1) ? 0 : 4)) & 15;
                        c = packRGBA(x4(v), x4(v), x4(v), x4(v));
                        break;
                    }
                    case GX_TF_I8: c = packRGBA(t[i], t[i], t[i], t[i]); break;
                    case GX_TF_IA4: {
                        const u32 iv = x4(t[i] & 15), a = x4(t[i] >> 4);
                        c = packRGBA(iv, iv, iv, a);
                        break;
                    }
                    case GX_TF_IA8: c = ia8((u32)t[2 * i] << 8 | t[2 * i + 1]); break;
                    case GX_TF_RGB565: c = rgb565((u32)t[2 * i] << 8 | t[2 * i + 1]); break;
                    case GX_TF_RGB5A3: c = rgb5a3((u32)t[2 * i] << 8 | t[2 * i + 1]); break;
                    case GX_TF_RGBA8:
                        c = packRGBA(t[2 * i + 1], t[32 + 2 * i], t[32 + 2 * i + 1], t[2 * i]);
                        break;
                    case GX_TF_C4: c = paletteColor(tlut, (t[i >> 1] >> ((i & 1) ? 0 : 4)) & 15); break;
                    case GX_TF_C8: c = paletteColor(tlut, t[i]); break;
                    case GX_TF_C14X2: c = paletteColor(tlut, ((u32)t[2 * i] << 8 | t[2 * i + 1]) & 0x3FFF); break;
                    default: break;
                    }
                    tmp[i] = c;
                }
            }
            for (u32 y = 0; y < L.bh; y++) {
                const u32 py = ty * L.bh + y;
                if (py >= height) break;
                for (u32 x = 0; x < L.bw; x++) {
                    const u32 pxl = tx * L.bw + x;
                    if (pxl < width) out[(size_t)py * width + pxl] = tmp[y * L.bw + x];
                }
            }
        }
    }
}

u32 textureTileRows(u32 format) { return layoutOf(format).bh; }

// Encodes RGBA (r | g << 8 | b << 16 | a << 24) and depth into a tiled texture of a copy format.
void textureEncode(void* destv, u32 format, u16 width, u16 height, const u32* rgba, const u32* z) {
    const Layout L = layoutOf(format);
    textureEncodeRows(destv, format, width, height, rgba, z, 0, (height + L.bh - 1) / L.bh);
}

namespace {

// The copy formats of the full-screen effects, for pictures of whole tiles: every texel written
// once, the same values as the general encoder.
void encodeWholeTiles(u8* dest, u32 format, u32 stride, u32 tilesX, const Layout& L, u32 tileBytes, const u32* rgba,
                      const u32* z, u32 first, u32 last) {
    for (u32 ty = first; ty < last; ty++) {
        for (u32 tx = 0; tx < tilesX; tx++) {
            u8* t = dest + (size_t)(ty * tilesX + tx) * tileBytes;
            const u32* src = rgba + (size_t)(ty - first) * L.bh * stride + tx * L.bw;
            const u32* zs = z ? z + (size_t)(ty - first) * L.bh * stride + tx * L.bw : nullptr;
            if (format == GX_CTF_A8) {  // the outline's copy: the alpha bytes of eight texels at once
                for (u32 y = 0; y < 4; y++, src += stride) {
                    const __m128i a = _mm_srli_epi32(_mm_loadu_si128((const __m128i*)src), 24);
                    const __m128i b = _mm_srli_epi32(_mm_loadu_si128((const __m128i*)(src + 4)), 24);
                    const __m128i w = _mm_packs_epi32(a, b);
                    _mm_storel_epi64((__m128i*)(t + 8 * y), _mm_packus_epi16(w, w));
                }
                continue;
            }
            for (u32 y = 0; y < L.bh; y++, src += stride, zs = zs ? zs + stride : nullptr) {
                for (u32 x = 0; x < L.bw; x++) {
                    const u32 i = y * L.bw + x, c = src[x];
                    switch (format) {
                    case GX_TF_RGB565: {
                        const u32 v = ((c & 255) >> 3) << 11 | (((c >> 8) & 255) >> 2) << 5 | (((c >> 16) & 255) >> 3);
                        t[2 * i] = (u8)(v >> 8);
                        t[2 * i + 1] = (u8)v;
                        break;
                    }
                    case GX_TF_I8:
                        t[i] = (u8)(((c & 255) * 77 + ((c >> 8) & 255) * 150 + ((c >> 16) & 255) * 29 + 128) >> 8);
                        break;
                    case GX_CTF_A8: t[i] = (u8)(c >> 24); break;
                    case GX_TF_RGBA8:
                        t[2 * i] = (u8)(c >> 24);
                        t[2 * i + 1] = (u8)c;
                        t[32 + 2 * i] = (u8)(c >> 8);
                        t[32 + 2 * i + 1] = (u8)(c >> 16);
                        break;
                    default: {  // GX_TF_Z24X8
                        const u32 zz = zs ? zs[x] : 0;
                        t[2 * i] = 0xFF;
                        t[2 * i + 1] = (u8)(zz >> 16);
                        t[32 + 2 * i] = (u8)(zz >> 8);
                        t[32 + 2 * i + 1] = (u8)zz;
                        break;
                    }
                    }
                }
            }
        }
    }
}

}  // namespace

void textureEncodeRows(void* destv, u32 format, u16 width, u16 height, const u32* rgba, const u32* z, u32 first,
                       u32 last, u32 stride) {
    u8* dest = (u8*)destv;
    if (!stride) stride = width;
    const u32 fmt = baseFormat(format);
    const Layout L = layoutOf(format);
    const u32 tilesX = (width + L.bw - 1) / L.bw;
    const u32 tileBytes = 32u * (fmt == GX_TF_RGBA8 ? 2 : 1);
    const u32 rowBase = first * L.bh;
    const bool whole = width % L.bw == 0 && height % L.bh == 0;
    if (whole && (format == GX_TF_RGB565 || format == GX_TF_I8 || format == GX_CTF_A8 || format == GX_TF_RGBA8 ||
                  format == GX_TF_Z24X8)) {
        encodeWholeTiles(dest, format, stride, tilesX, L, tileBytes, rgba, z, first, last);
        return;
    }
    auto lum = [](u32 c) { return ((c & 255) * 77 + ((c >> 8) & 255) * 150 + ((c >> 16) & 255) * 29 + 128) >> 8; };
    // one value (8 or 16 bits) per texel for the channel-picking formats
    auto pick = [&](u32 c, u32 zz) -> u32 {
        const u32 r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
        switch (format) {
        case GX_CTF_A8: return a;
        case GX_CTF_R8: case GX_CTF_R4: return r;
        case GX_CTF_G8: return g;
        case GX_CTF_B8: return b;
        case GX_CTF_RA4: return (a >> 4) << 4 | (r >> 4);
        case GX_CTF_RA8: return a << 8 | r;
        case GX_CTF_RG8: return g << 8 | r;  // red as "intensity" in the low byte, green as "alpha"
        case GX_CTF_GB8: return b << 8 | g;
        case GX_TF_Z8: case GX_CTF_Z4: return zz >> 16;
        case GX_CTF_Z8M: return (zz >> 8) & 255;
        case GX_CTF_Z8L: return zz & 255;
        case GX_TF_Z16: return (zz >> 16) << 8 | ((zz >> 8) & 255);
        case GX_CTF_Z16L: return ((zz >> 8) & 255) << 8 | (zz & 255);
        default: return 0;
        }
    };
    const bool direct = format == (u32)fmt;  // I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8
    for (u32 ty = first; ty < last; ty++) {
        for (u32 tx = 0; tx < tilesX; tx++) {
            u8* t = dest + (size_t)(ty * tilesX + tx) * tileBytes;
            std::memset(t, 0, tileBytes);
            for (u32 y = 0; y < L.bh; y++) {
                for (u32 x = 0; x < L.bw; x++) {
                    const u32 i = y * L.bw + x;
                    const u32 px = std::min<u32>(tx * L.bw + x, width - 1u), py = std::min<u32>(ty * L.bh + y, height - 1u);
                    const u32 c = rgba[(size_t)(py - rowBase) * stride + px];
                    const u32 zz = z ? z[(size_t)(py - rowBase) * stride + px] : 0;
                    const u32 r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255, a = c >> 24;
                    switch (fmt) {
                    case GX_TF_I4: {
                        const u32 v = (direct ? lum(c) : pick(c, zz)) >> 4;
                        t[i >> 1] |= (u8)((i & 1) ? v : v << 4);
                        break;
                    }
                    case GX_TF_I8: t[i] = (u8)(direct ? lum(c) : pick(c, zz)); break;
                    case GX_TF_IA4: t[i] = (u8)(direct ? ((a >> 4) << 4 | (lum(c) >> 4)) : pick(c, zz)); break;
                    case GX_TF_IA8: {
                        const u32 v = direct ? (a << 8 | lum(c)) : pick(c, zz);
                        t[2 * i] = (u8)(v >> 8);
                        t[2 * i + 1] = (u8)v;
                        break;
                    }
                    case GX_TF_RGB565: {
                        const u32 v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
                        t[2 * i] = (u8)(v >> 8);
                        t[2 * i + 1] = (u8)v;
                        break;
                    }
                    case GX_TF_RGB5A3: {
                        u32 v;
                        if (a >= 0xE0) v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
                        else v = (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
                        t[2 * i] = (u8)(v >> 8);
                        t[2 * i + 1] = (u8)v;
                        break;
                    }
                    case GX_TF_RGBA8:
                        if (format == GX_TF_Z24X8) {
                            t[2 * i] = 0xFF;
                            t[2 * i + 1] = (u8)(zz >> 16);
                            t[32 + 2 * i] = (u8)(zz >> 8);
                            t[32 + 2 * i + 1] = (u8)zz;
                        } else {
                            t[2 * i] = (u8)a;
                            t[2 * i + 1] = (u8)r;
                            t[32 + 2 * i] = (u8)g;
                            t[32 + 2 * i + 1] = (u8)b;
                        }
                        break;
                    default: break;
                    }
                }
            }
        }
    }
}

namespace {

using Key = std::tuple<const void*, u32, u16, u16, u32, u32>;
// A decoded texture keeps the bytes it came from: after an invalidation it is decoded again only
// if they changed (a copy into it, new data loaded there). One not asked for over many
// invalidations is dropped, so textures the game no longer draws do not pile up.
// The cache, its entries and their copies are the host's memory (see HostAlloc): a game heap
// nearly full must not make the first drawing of a picture fail.
struct DecodedDelete {
    void operator()(Decoded* d) const {
        d->~Decoded();
        std::free(d);
    }
};
struct Entry {
    std::unique_ptr<Decoded, DecodedDelete> d;
    HostVec<u8> bytes;
    u32 seen = 0;        // the invalidation count when last checked or decoded
    u32 queued = 0;      // the mark of its decode queued behind a texture copy, which fills `bytes` too
};
std::map<Key, Entry, std::less<Key>, HostAlloc<std::pair<const Key, Entry>>> s_cache;

std::unique_ptr<Decoded, DecodedDelete> newDecoded() {
    void* p = std::malloc(sizeof(Decoded));
    if (!p) throw std::bad_alloc();
    return std::unique_ptr<Decoded, DecodedDelete>(new (p) Decoded);
}
u32 s_invalidations = 0;
const u32 kKeepFor = 64;  // invalidations an unused entry survives
const u32 kMaxTexSize = 1024;  // the largest side a texture may have

// A large texture is decoded by every rasteriser thread, a share of the tile rows each (the command
// side waits for it: the texture object and the palette are read where they are).
struct DecodeJob {
    const GXTexObj* obj;
    const Tlut* tlut;
    u32* out;
};

void decodeRows(const void* arg, int w, int n) {
    const DecodeJob& d = *(const DecodeJob*)arg;
    const GXTexObj& o = *d.obj;
    const u32 tilesY = (o.height + layoutOf(o.format).bh - 1) / layoutOf(o.format).bh;
    const u32 first = (u32)((u64)tilesY * w / n), last = (u32)((u64)tilesY * (w + 1) / n);
    if (first < last) textureDecodeRows(o.image, o.format, o.width, o.height, d.tlut, d.out, first, last);
}

// The decode of a texture a queued copy writes, queued behind it: the command side has not seen the
// bytes, so each share of the job also keeps its share of them for the next comparison.
struct CopiedDecodeJob {
    GXTexObj obj;
    u32* out;
    u8* bytes;
    u32 size;
};

void copiedDecodeRows(const void* arg, int w, int n) {
    const CopiedDecodeJob& d = *(const CopiedDecodeJob*)arg;
    const GXTexObj& o = d.obj;
    const u32 tilesY = (o.height + layoutOf(o.format).bh - 1) / layoutOf(o.format).bh;
    const u32 first = (u32)((u64)tilesY * w / n), last = (u32)((u64)tilesY * (w + 1) / n);
    // with several threads the texels go past this processor's cache: the bands read them elsewhere
    if (first < last) textureDecodeRows(o.image, o.format, o.width, o.height, nullptr, d.out, first, last, n > 1);
    _mm_sfence();
    const u32 b0 = (u32)((u64)d.size * w / n), b1 = (u32)((u64)d.size * (w + 1) / n);
    std::memcpy(d.bytes + b0, (const u8*)o.image + b0, b1 - b0);
}

}  // namespace

// Queued batches point at decoded textures, so what is queued may still read any entry: an entry is
// dropped or decoded again in place only once it is drawn (the command side need not wait here, at
// the start of a frame, for the last frame's end).
void textureInvalidateAll() {
    s_invalidations++;
    rasterForgetBatch();
    bool drop = false;
    for (const auto& kv : s_cache) drop |= s_invalidations - kv.second.seen > kKeepFor;
    if (!drop) return;
    rasterSync();
    for (auto it = s_cache.begin(); it != s_cache.end();)
        it = s_invalidations - it->second.seen > kKeepFor ? s_cache.erase(it) : std::next(it);
}

const Decoded* textureResolve(u32 mapId) {
    TexMap& m = gxwk.map[mapId];
    if (!m.loaded || !m.obj.image || !m.obj.width || !m.obj.height) return nullptr;
    const GXTexObj& o = m.obj;
    // beyond what the graphics processor addresses (a header read from garbage): nothing is drawn
    // rather than gigabytes asked for
    if (o.width > kMaxTexSize || o.height > kMaxTexSize) return nullptr;
    const u32 slot = o.ci ? (o.tlut & 15) : 0;
    const u32 stamp = o.ci ? gxwk.tlut[slot].stamp : 0;
    const Key key(o.image, o.format, o.width, o.height, o.ci ? slot : 0xFFFFFFFFu, stamp);
    const size_t size = GXGetTexBufferSize(o.width, o.height, o.format, GX_FALSE, 0);
    const Tlut* tlut = o.ci ? &gxwk.tlut[slot] : nullptr;
    // every texel of the picture is written, so a decoded texture can be decoded over
    // in place: over texels that batches queued before may still read
    auto decode = [&](u32* out, bool inPlace) {
        if ((u32)o.width * o.height >= 65536u && rasterThreads() > 1) {
            // queued behind them: it starts once they are drawn
            const DecodeJob job = {&o, tlut, out};
            rasterRows(decodeRows, &job, sizeof job);
        } else {
            if (inPlace) rasterSync();
            textureDecode(o.image, o.format, o.width, o.height, tlut, out);
        }
    };
    // Bytes a queued texture copy writes are not read here: a large texture (not colour-indexed) is
    // decoded behind the copy, as changed; anything else waits for the copy.
    u32 copy = rasterCopyPending(o.image, size);
    const bool behindCopy = copy && !o.ci && (u32)o.width * o.height >= 65536u;
    if (copy && !behindCopy) rasterWait(copy);
    auto decodeBehindCopy = [&](Entry& e) {
        e.bytes.resize(size);
        const CopiedDecodeJob job = {o, e.d->texels.data(), e.bytes.data(), (u32)size};
        rasterRows(copiedDecodeRows, &job, sizeof job, false);
        rasterWrites(o.image, size);  // it reads them: a heap's free of them waits for it too
        e.queued = rasterMark();
    };
    auto it = s_cache.find(key);
    if (it != s_cache.end()) {
        Entry& e = it->second;
        if (e.seen == s_invalidations) return e.d.get();
        e.seen = s_invalidations;
        if (behindCopy) {
            decodeBehindCopy(e);
            return e.d.get();
        }
        if (e.queued) {
            rasterWait(e.queued);  // its bytes are being kept
            e.queued = 0;
        }
        if (e.bytes.size() == size && std::memcmp(e.bytes.data(), o.image, size) == 0) return e.d.get();
        // changed (a copy into it): decoded again in place once nothing queued reads it
        decode(e.d->texels.data(), true);
        e.bytes.assign((const u8*)o.image, (const u8*)o.image + size);
        return e.d.get();
    }
    auto d = newDecoded();
    d->image = o.image;
    d->format = o.format;
    d->width = o.width;
    d->height = o.height;
    d->tlut = slot;
    d->tlutStamp = stamp;
    d->texels.resize((size_t)o.width * o.height);
    const Decoded* p = d.get();
    Entry e;
    e.d = std::move(d);
    e.seen = s_invalidations;
    if (behindCopy) {
        decodeBehindCopy(e);
    } else {
        decode(e.d->texels.data(), false);
        e.bytes.assign((const u8*)o.image, (const u8*)o.image + size);
    }
    s_cache.emplace(key, std::move(e));
    return p;
}

u32 texelFetch(const Decoded* t, s32 u, s32 v) {
    if (!t || u < 0 || v < 0 || u >= t->width || v >= t->height) return 0;
    return t->texels[(size_t)v * t->width + u];
}

}  // namespace gxi

using namespace gxi;

void GXInitTexObj(GXTexObj* obj, void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
    std::memset(obj, 0, sizeof *obj);
    obj->image = image;
    obj->width = width;
    obj->height = height;
    obj->format = (u32)format;
    obj->wrapS = (u8)wrapS;
    obj->wrapT = (u8)wrapT;
    obj->mipmap = mipmap;
    obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilter = GX_LINEAR;
    obj->maxLod = mipmap ? 10.0f : 0.0f;
    obj->edgeLod = 0;
    obj->maxAniso = GX_ANISO_1;
}

void GXInitTexObjCI(GXTexObj* obj, void* image, u16 width, u16 height, GXCITexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, GXBool mipmap, u32 tlut) {
    GXInitTexObj(obj, image, width, height, (GXTexFmt)format, wrapS, wrapT, mipmap);
    obj->ci = 1;
    obj->tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso) {
    obj->minFilter = (u8)minFilt;
    obj->magFilter = (u8)magFilt;
    obj->minLod = minLod;
    obj->maxLod = maxLod;
    obj->lodBias = lodBias;
    obj->biasClamp = biasClamp;
    obj->edgeLod = edgeLod;
    obj->maxAniso = (u8)maxAniso;
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t) { obj->wrapS = (u8)s; obj->wrapT = (u8)t; }
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
    obj->minFilter = (u8)minFilt;
    obj->magFilter = (u8)magFilt;
}
void GXInitTexObjMaxAniso(GXTexObj* obj, GXAnisotropy maxAniso) { obj->maxAniso = (u8)maxAniso; }
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut) { obj->tlut = tlut; }
void GXInitTexObjData(GXTexObj* obj, void* image) { obj->image = image; }
void GXInitTexObjUserData(GXTexObj* obj, void* userData) { obj->userData = userData; }
void* GXGetTexObjUserData(const GXTexObj* obj) { return obj->userData; }
void* GXGetTexObjData(const GXTexObj* obj) { return obj->image; }
u16 GXGetTexObjWidth(const GXTexObj* obj) { return obj->width; }
u16 GXGetTexObjHeight(const GXTexObj* obj) { return obj->height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj) { return (GXTexFmt)obj->format; }

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id) {
    if ((u32)id >= 8) return;
    gxwk.map[id].obj = *obj;
    gxwk.map[id].loaded = 1;
    gxwk.map[id].tex = nullptr;
}

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod) {
    const Layout L = layoutOf(format);
    const u32 tileBytes = 32u * (baseFormat(format) == GX_TF_RGBA8 ? 2 : 1);
    u32 total = 0;
    u32 w = width, h = height;
    const u32 levels = mipmap ? (maxLod ? maxLod : 1) : 1;
    for (u32 i = 0; i < levels; i++) {
        total += ((w + L.bw - 1) / L.bw) * ((h + L.bh - 1) / L.bh) * tileBytes;
        if (w == 1 && h == 1) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, u16 entries) {
    obj->data = lut;
    obj->format = (u32)format;
    obj->entries = entries;
}

// Loading copies the palette into the processor, as the hardware's palette memory does.
void GXLoadTlut(const GXTlutObj* obj, u32 slot) {
    if (slot >= 16) return;
    Tlut& t = gxwk.tlut[slot];
    t.format = obj->format;
    t.entries = obj->entries;
    t.data.resize(obj->entries);
    const u8* p = (const u8*)obj->data;
    if (const u32 copy = rasterCopyPending(p, 2u * obj->entries)) rasterWait(copy);  // a texture copy into it
    for (u32 i = 0; i < obj->entries; i++) t.data[i] = p ? (u16)(p[2 * i] << 8 | p[2 * i + 1]) : 0;
    // A stamp names one palette's contents: a palette loaded again (every frame, or taking turns
    // with others in the slot) keeps the stamp it had, so its textures stay decoded.
    struct Seen {
        u32 format = 0, stamp = 0;
        std::vector<u16> data;
    };
    constexpr int kSeen = 8;
    static Seen s_seen[16][kSeen];
    static int s_next[16];
    static u32 s_stamp = 0;
    for (Seen& e : s_seen[slot])
        if (e.stamp && e.format == t.format && e.data == t.data) {
            t.stamp = e.stamp;
            return;
        }
    t.stamp = ++s_stamp;
    Seen& e = s_seen[slot][s_next[slot]];
    s_next[slot] = (s_next[slot] + 1) % kSeen;
    e.format = t.format, e.stamp = t.stamp, e.data = t.data;
}
