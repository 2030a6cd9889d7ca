// EFB copies: to the external frame buffer (YUV 4:2:2 with vertical scaling and the copy filter)
// and to textures in the requested format, with optional clearing; XFB to RGB for the presenter.
#include <algorithm>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include "platform/gx/gx_host.h"
#include "platform/gx/gx_memory.h"
#include "platform/gx/gx_state.h"
#include "platform/os/os.h"

using namespace gxi;

namespace {

// Full-range BT.601: greys survive the round trip through the XFB exactly.
inline void toYuv(u32 r, u32 g, u32 b, s32& y, s32& u, s32& v) {
    y = (s32)((77 * r + 150 * g + 29 * b + 128) >> 8);
    u = 128 + ((-43 * (s32)r - 85 * (s32)g + 128 * (s32)b + 128) >> 8);
    v = 128 + ((128 * (s32)r - 107 * (s32)g - 21 * (s32)b + 128) >> 8);
}

inline u8 clamp8(s32 v) { return (u8)(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Four pixels to two Y U Y V groups with the same sums as toYuv: each pixel's alpha byte is
// replaced by 1 so one multiply-add per pair of channels also adds the rounding term.
inline __m128i weigh(__m128i lo, __m128i hi, __m128i k) {
    __m128i a = _mm_madd_epi16(lo, k), b = _mm_madd_epi16(hi, k);
    a = _mm_add_epi32(a, _mm_srli_epi64(a, 32));  // lanes 0 and 2: the pixel's sum
    b = _mm_add_epi32(b, _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, 0x08), _mm_shuffle_epi32(b, 0x08));
}

void yuv4(const u32* px, u8* o) {
    const __m128i zero = _mm_setzero_si128();
    __m128i p = _mm_loadu_si128((const __m128i*)px);
    p = _mm_or_si128(_mm_and_si128(p, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(0x01000000));
    const __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    const __m128i y = _mm_srai_epi32(weigh(lo, hi, _mm_set_epi16(128, 29, 150, 77, 128, 29, 150, 77)), 8);
    const __m128i k128 = _mm_set1_epi32(128), one = _mm_set1_epi32(1);
    const __m128i u = _mm_add_epi32(k128, _mm_srai_epi32(weigh(lo, hi, _mm_set_epi16(128, 128, -85, -43, 128, 128, -85, -43)), 8));
    const __m128i v = _mm_add_epi32(k128, _mm_srai_epi32(weigh(lo, hi, _mm_set_epi16(128, -21, -107, 128, 128, -21, -107, 128)), 8));
    // the pair's chroma: lanes 0 and 2 hold (c0 + c1 + 1) >> 1 of pixels 0, 1 and 2, 3
    const __m128i ua = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(u, _mm_srli_epi64(u, 32)), one), 1);
    const __m128i va = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_srli_epi64(v, 32)), one), 1);
    const __m128i uv = _mm_unpacklo_epi64(_mm_unpacklo_epi32(ua, va), _mm_unpackhi_epi32(ua, va));
    const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi32(y, uv), _mm_unpackhi_epi32(y, uv));
    _mm_storel_epi64((__m128i*)o, _mm_packus_epi16(w, zero));
}

// Eight pixels to four Y U Y V groups with the same sums as toYuv, each channel in a 16-bit lane:
// Y's sum stays below 65536 (unsigned); U's and V's lie within +-32640 before their rounding term,
// and floor((t + 128) / 256) is floor((floor(t / 2) + 64) / 128), which stays inside 16 bits.
void yuv8(const u32* px, u8* o) {
    const __m128i p0 = _mm_loadu_si128((const __m128i*)px), p1 = _mm_loadu_si128((const __m128i*)(px + 4));
    const __m128i m8 = _mm_set1_epi32(255);
    const __m128i r = _mm_packs_epi32(_mm_and_si128(p0, m8), _mm_and_si128(p1, m8));
    const __m128i g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), m8), _mm_and_si128(_mm_srli_epi32(p1, 8), m8));
    const __m128i b = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), m8), _mm_and_si128(_mm_srli_epi32(p1, 16), m8));
    auto mul = [](__m128i v, int k) { return _mm_mullo_epi16(v, _mm_set1_epi16((s16)k)); };
    const __m128i y = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(mul(r, 77), mul(g, 150)), _mm_add_epi16(mul(b, 29), _mm_set1_epi16(128))), 8);
    auto chroma = [](__m128i t) {
        return _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(t, 1), _mm_set1_epi16(64)), 7), _mm_set1_epi16(128));
    };
    const __m128i u = chroma(_mm_sub_epi16(mul(b, 128), _mm_add_epi16(mul(r, 43), mul(g, 85))));
    const __m128i v = chroma(_mm_sub_epi16(mul(r, 128), _mm_add_epi16(mul(g, 107), mul(b, 21))));
    // each pair's chroma, (c0 + c1 + 1) >> 1, in the low half of its 32-bit lane
    const __m128i lo16 = _mm_set1_epi32(0xFFFF), one = _mm_set1_epi32(1);
    const __m128i ua = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_and_si128(u, lo16), _mm_srli_epi32(u, 16)), one), 1);
    const __m128i va = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_and_si128(v, lo16), _mm_srli_epi32(v, 16)), one), 1);
    const __m128i uv = _mm_or_si128(ua, _mm_slli_epi32(va, 16));  // U, V of each pair
    const __m128i w0 = _mm_unpacklo_epi16(y, uv), w1 = _mm_unpackhi_epi16(y, uv);
    _mm_storeu_si128((__m128i*)o, _mm_packus_epi16(w0, w1));
}

// n words of v, eight a step (the compiler's own fill goes one word a step)
inline void fill32(u32* p, u32 n, u32 v) {
    const __m128i vv = _mm_set1_epi32((int)v);
    u32 i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128((__m128i*)(p + i), vv);
        _mm_storeu_si128((__m128i*)(p + i + 4), vv);
    }
    for (; i < n; i++) p[i] = v;
}

// The same past the caches: the lines are not read first from wherever they lie
inline void streamFill32(u32* p, u32 n, u32 v) {
    const __m128i vv = _mm_set1_epi32((int)v);
    u32 i = 0;
    for (; i < n && ((uintptr_t)(p + i) & 15); i++) p[i] = v;
    for (; i + 4 <= n; i += 4) _mm_stream_si128((__m128i*)(p + i), vv);
    for (; i < n; i++) p[i] = v;
}

void clearRect(u32 left, u32 top, u32 wd, u32 ht, u32 c, u32 z, bool stream = false) {
    GXState& g = gxwk;
    if (left >= (u32)EFB_W) return;
    const u32 n = std::min<u32>(wd, (u32)EFB_W - left);
    for (u32 y = top; y < top + ht && y < (u32)EFB_H; y++) {
        if (stream) {
            streamFill32(&g.efbColor[y * EFB_W + left], n, c);
            streamFill32(&g.efbZ[y * EFB_W + left], n, z);
        } else {
            fill32(&g.efbColor[y * EFB_W + left], n, c);
            fill32(&g.efbZ[y * EFB_W + left], n, z);
        }
    }
    if (stream) _mm_sfence();  // in memory before the band is handed on
}

inline u32 efbAt(s32 x, s32 y) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= EFB_W) x = EFB_W - 1;
    if (y >= EFB_H) y = EFB_H - 1;
    return gxwk.efbColor[y * EFB_W + x];
}

}  // namespace

void gxi::efbClear(u32 color, u32 z) { clearRect(0, 0, EFB_W, EFB_H, color, z); }

void GXSetCopyClear(GXColor color, u32 z) {
    gxwk.clearColor = color;
    gxwk.clearZ = z & GX_MAX_Z24;
}

void GXSetCopyFilter(GXBool aa, const u8[12][2], GXBool vf, const u8 vfilter[7]) {
    gxwk.copyAA = aa;
    gxwk.copyVF = vf;
    if (vf && vfilter) std::memcpy(gxwk.vfilter, vfilter, 7);
}

void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    gxwk.dispLeft = left; gxwk.dispTop = top; gxwk.dispWd = wd; gxwk.dispHt = ht;
}
void GXSetDispCopyDst(u16 wd, u16 ht) { gxwk.dispDstWd = wd; gxwk.dispDstHt = ht; }
void GXSetDispCopyFrame2Field(GXCopyMode) {}
void GXSetDispCopyGamma(GXGamma) {}

f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight) {
    return efbHeight ? (f32)xfbHeight / (f32)efbHeight : 1.0f;
}
u16 GXGetNumXfbLines(u16 efbHeight, f32 yscale) { return (u16)((f32)efbHeight * yscale + 0.5f); }
u32 GXSetDispCopyYScale(f32 vscale) {
    gxwk.yScale = vscale < 1.0f ? 1.0f : vscale;
    return GXGetNumXfbLines(gxwk.dispHt, gxwk.yScale);
}

namespace {

// A display copy in progress: every band converts the lines read from its strips. It keeps what it
// reads of the copy state, as the command side goes on past a queued copy.
struct DispCopy {
    u8* out;
    u32 stride, wd, ht, lines;
    u32 wUp, wMid, wDn;
    u32 left, top;
    f32 yScale;
};

// The EFB line that XFB line ly is read from.
s32 dispSourceLine(const DispCopy& d, u32 ly) {
    const u32 scaled = GXGetNumXfbLines((u16)d.ht, d.yScale);
    return (s32)d.top + (s32)((u64)ly * d.ht / (scaled ? scaled : 1));
}

// The same inside the EFB: the line whose neighbours the filter reads (a line past an edge reads the
// edge's).
s32 dispReadLine(const DispCopy& d, u32 ly) { return std::clamp(dispSourceLine(d, ly), 0, EFB_H - 1); }

void dispCopyLines(const DispCopy& d, u32 first, u32 last) {
    const GXState& g = gxwk;
    const u32 stride = d.stride, wd = d.wd, ht = d.ht;
    const u32 wUp = d.wUp, wMid = d.wMid, wDn = d.wDn;
    u8* out = d.out;
    if (first >= last) return;
    thread_local HostVec<u32> row;  // copies run on the workers: the game's heaps stay as the game left them
    row.resize(wd);
    for (u32 ly = first; ly < last; ly++) {
        const s32 sy = dispSourceLine(d, ly);
        const bool unfiltered = wUp == 0 && wDn == 0 && wMid == 64;
        const u32* src = row.data();
        if (unfiltered && sy >= 0 && sy < EFB_H && (u32)d.left + wd <= (u32)EFB_W) {
            // the whole line lies inside the EFB: converted where it lies
            src = &g.efbColor[(u32)sy * EFB_W + d.left];
        } else if (!unfiltered && wUp + wMid + wDn <= 256 && (u32)d.left + wd <= (u32)EFB_W) {
            // the filter on a line inside the EFB's width, four pixels a step: every weighted sum
            // stays below 65536, so 16-bit lanes hold it exactly
            const auto rowAt = [&](s32 y) {
                return &g.efbColor[(u32)(y < 0 ? 0 : (y >= EFB_H ? EFB_H - 1 : y)) * EFB_W + d.left];
            };
            const u32* pm = rowAt(sy);
            const u32* pu = rowAt(sy > (s32)d.top ? sy - 1 : sy);
            const u32* pd = rowAt(sy + 1 < (s32)(d.top + ht) ? sy + 1 : sy);
            const __m128i zero = _mm_setzero_si128(), k32 = _mm_set1_epi16(32), k255 = _mm_set1_epi16(255);
            const __m128i ku = _mm_set1_epi16((s16)wUp), km = _mm_set1_epi16((s16)wMid), kd = _mm_set1_epi16((s16)wDn);
            const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
            u32 x = 0;
            const auto filter = [&](__m128i up, __m128i mid, __m128i dn) {
                const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(up, ku), _mm_mullo_epi16(mid, km)), _mm_mullo_epi16(dn, kd));
                return _mm_min_epi16(_mm_srli_epi16(_mm_add_epi16(v, k32), 6), k255);
            };
            for (; x + 4 <= wd; x += 4) {
                const __m128i up = _mm_loadu_si128((const __m128i*)(pu + x));
                const __m128i mid = _mm_loadu_si128((const __m128i*)(pm + x));
                const __m128i dn = _mm_loadu_si128((const __m128i*)(pd + x));
                const __m128i lo = filter(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(mid, zero), _mm_unpacklo_epi8(dn, zero));
                const __m128i hi = filter(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(mid, zero), _mm_unpackhi_epi8(dn, zero));
                _mm_storeu_si128((__m128i*)(row.data() + x), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
            }
            for (; x + 2 <= wd; x += 2) {
                const __m128i v = filter(_mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(pu + x)), zero),
                                         _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(pm + x)), zero),
                                         _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(pd + x)), zero));
                _mm_storel_epi64((__m128i*)(row.data() + x), _mm_and_si128(_mm_packus_epi16(v, zero), rgb));
            }
            for (; x < wd; x++) {
                u32 c = 0;
                for (int s = 0; s < 24; s += 8) {
                    const u32 v = (((pu[x] >> s) & 255) * wUp + ((pm[x] >> s) & 255) * wMid + ((pd[x] >> s) & 255) * wDn + 32) >> 6;
                    c |= (v > 255 ? 255 : v) << s;
                }
                row[x] = c;
            }
        } else {
            for (u32 x = 0; x < wd; x++) {
                const s32 sx = (s32)d.left + (s32)x;
                const u32 m = efbAt(sx, sy);
                if (unfiltered) {
                    row[x] = m;
                    continue;
                }
                const u32 up = efbAt(sx, sy > (s32)d.top ? sy - 1 : sy);
                const u32 dn = efbAt(sx, sy + 1 < (s32)(d.top + ht) ? sy + 1 : sy);
                u32 c = 0;
                for (int s = 0; s < 24; s += 8) {
                    const u32 v = (((up >> s) & 255) * wUp + ((m >> s) & 255) * wMid + ((dn >> s) & 255) * wDn + 32) >> 6;
                    c |= (v > 255 ? 255 : v) << s;
                }
                row[x] = c;
            }
        }
        u8* o = out + (size_t)ly * stride * 2;
        u32 x = 0;
        for (; x + 8 <= wd; x += 8) yuv8(&src[x], o + x * 2);
        for (; x + 4 <= wd; x += 4) yuv4(&src[x], o + x * 2);
        for (; x + 1 < wd + 1; x += 2) {
            const u32 c0 = src[x], c1 = x + 1 < wd ? src[x + 1] : src[x];
            s32 y0, u0, v0, y1, u1, v1;
            toYuv(c0 & 255, (c0 >> 8) & 255, (c0 >> 16) & 255, y0, u0, v0);
            toYuv(c1 & 255, (c1 >> 8) & 255, (c1 >> 16) & 255, y1, u1, v1);
            o[x * 2 + 0] = clamp8(y0);
            o[x * 2 + 1] = clamp8((u0 + u1 + 1) >> 1);
            if (x + 1 < wd) {
                o[x * 2 + 2] = clamp8(y1);
                o[x * 2 + 3] = clamp8((v0 + v1 + 1) >> 1);
            }
        }
    }
}

// The first XFB line read from EFB row `row` or below (the lines' rows only grow).
u32 dispFirstLineFrom(const DispCopy& d, s32 row) {
    u32 lo = 0, hi = d.lines;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (dispReadLine(d, mid) < row) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Each band converts the lines read from its own strips; the filter reads a row either side, so the
// job is queued to wait for the neighbouring bands rather than for every band.
void dispCopyBand(const void* arg, s32 shift, s32 n, s32 w) {
    const DispCopy& d = *(const DispCopy*)arg;
    if (n == 1) {
        dispCopyLines(d, 0, d.lines);
        return;
    }
    for (s32 s = w; (s << shift) < EFB_H; s += n)
        dispCopyLines(d, dispFirstLineFrom(d, s << shift), dispFirstLineFrom(d, (s + 1) << shift));
}

void noRows(const void*, s32, s32, s32) {}

// The clear after a copy, a share of the rows per thread, with the clear values it was queued with.
struct ClearBox {
    u32 left, top, wd, ht;
    u32 color, z;
};

ClearBox clearBox(u32 left, u32 top, u32 wd, u32 ht) {
    const GXState& g = gxwk;
    return {left, top, wd, ht, packRGBA(g.clearColor.r, g.clearColor.g, g.clearColor.b, g.clearColor.a),
            g.clearZ & GX_MAX_Z24};
}

void clearRows(const void* arg, s32 shift, s32 n, s32 w) {
    const ClearBox& c = *(const ClearBox*)arg;
    if (n == 1) {
        clearRect(c.left, c.top, c.wd, c.ht, c.color, c.z);
        return;
    }
    const u32 end = std::min<u32>(c.top + c.ht, (u32)EFB_H);
    for (u32 y = c.top, next; y < end; y = next) {
        const u32 strip = y >> shift;
        next = std::min<u32>((strip + 1) << shift, end);
        // The rows were last drawn and copied on other processors: streamed stores spare fetching
        // every line from their caches only to overwrite it.
        if ((s32)(strip % (u32)n) == w) clearRect(c.left, y, c.wd, next - y, c.color, c.z, true);
    }
}

}  // namespace

void GXCopyDisp(void* dest, GXBool clear) {
    GXState& g = gxwk;
    if (!dest || GXHostNoRender()) return;
    DispCopy d;
    d.out = (u8*)dest;
    d.stride = (g.dispDstWd + 15u) & ~15u;
    d.wd = std::min<u32>(g.dispWd, d.stride);
    d.ht = g.dispHt;
    // never more lines or pixels than the destination was declared to hold
    d.lines = std::min<u32>(GXGetNumXfbLines((u16)d.ht, g.yScale), g.dispDstHt);
    // vertical filter: the line above, the line and the line below, weights in 64ths
    d.wUp = 0, d.wMid = 64, d.wDn = 0;
    if (g.copyVF) {
        d.wUp = g.vfilter[0] + g.vfilter[1];
        d.wMid = g.vfilter[2] + g.vfilter[3] + g.vfilter[4];
        d.wDn = g.vfilter[5] + g.vfilter[6];
    }
    d.left = g.dispLeft;
    d.top = g.dispTop;
    d.yScale = g.yScale;
    // Into the game's memory (its XFB) the copy and its clear are queued, and the command side goes on
    // with the next frame: the XFB is waited for where it is read (presented, a screenshot) or its heap
    // frees it (rasterTouch). Into the host's memory (tests, benchmarks) the copy is there on return.
    const bool queued = OSIsArenaAddress(dest);
    // each line reads the EFB's lines around it, so what is queued behind it waits for the
    // neighbouring bands' lines before changing a band's rows: the clear, or else nothing
    rasterBandRows(dispCopyBand, &d, sizeof d, false, true);
    if (queued) rasterWrites(dest, (size_t)d.lines * d.stride * 2);
    if (clear) {
        const ClearBox c = clearBox(g.dispLeft, g.dispTop, g.dispWd, d.ht);
        rasterBandRows(clearRows, &c, sizeof c, !queued, true);
    } else {
        rasterBandRows(noRows, &d, 0, !queued, true);
    }
}

void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht) {
    gxwk.texLeft = left; gxwk.texTop = top; gxwk.texWd = wd; gxwk.texHt = ht;
}
void GXSetTexCopyDst(u16 wd, u16 ht, u32 format, GXBool mipmap) {
    gxwk.texDstWd = wd; gxwk.texDstHt = ht; gxwk.texDstFmt = format; gxwk.texMip = mipmap;
}

namespace {

// A texture copy in progress: every thread reads and encodes its share of the tile rows.
struct TexCopy {
    u8* dest;
    u32 fmt, ow, oh, tileRows;
    bool mip, inside;  // inside: every source pixel lies in the EFB
    u32 texLeft, texTop;
};

// Reads and encodes the tile rows first..last (exclusive).
void copyTiles(const TexCopy& c, u32 first, u32 last) {
    struct {
        const u32 *efbColor, *efbZ;
        u32 texLeft, texTop;
    } const g = {gxwk.efbColor, gxwk.efbZ, c.texLeft, c.texTop};
    if (first >= last) return;
    const u32 y0 = first * c.tileRows, y1 = std::min(last * c.tileRows, c.oh);
    const u32 ow = c.ow;
    if (c.inside && !c.mip) {
        // encoded straight from the EFB's rows
        const size_t at = (size_t)(g.texTop + y0) * EFB_W + g.texLeft;
        textureEncodeRows(c.dest, c.fmt, (u16)ow, (u16)c.oh, &g.efbColor[at], &g.efbZ[at], first, last, EFB_W);
        return;
    }
    // Kept by each thread from copy to copy: a picture's rows are megabytes, and the heap handed
    // their pages back to the system after every copy, to fault them in again at the next.
    // Every row below is written whole before it is read.
    thread_local HostVec<u32> rgba, z;  // as above
    rgba.resize((size_t)ow * (y1 - y0));
    z.resize((size_t)ow * (y1 - y0));
    for (u32 y = y0; y < y1; y++) {
        u32* const orow = &rgba[(size_t)(y - y0) * ow];
        u32* const zrow = &z[(size_t)(y - y0) * ow];
        if (c.inside) {  // halved, without clamping
            const size_t at = (size_t)(g.texTop + 2 * y) * EFB_W + g.texLeft;
            const u32* r0 = &g.efbColor[at];
            const u32* r1 = r0 + EFB_W;
            const u32* zr = &g.efbZ[at];
            for (u32 x = 0; x < ow; x++) {
                const u32 p0 = r0[2 * x], p1 = r0[2 * x + 1], p2 = r1[2 * x], p3 = r1[2 * x + 1];
                // two channels per sum: each stays below 1024
                const u32 rb = (p0 & 0x00FF00FFu) + (p1 & 0x00FF00FFu) + (p2 & 0x00FF00FFu) + (p3 & 0x00FF00FFu) + 0x00020002u;
                const u32 ga = ((p0 >> 8) & 0x00FF00FFu) + ((p1 >> 8) & 0x00FF00FFu) + ((p2 >> 8) & 0x00FF00FFu) +
                               ((p3 >> 8) & 0x00FF00FFu) + 0x00020002u;
                orow[x] = ((rb >> 2) & 0x00FF00FFu) | (((ga >> 2) & 0x00FF00FFu) << 8);
                zrow[x] = zr[2 * x];
            }
            continue;
        }
        for (u32 x = 0; x < ow; x++) {
            if (!c.mip) {
                const s32 sx = g.texLeft + x, sy = g.texTop + y;
                orow[x] = efbAt(sx, sy);
                zrow[x] = g.efbZ[std::min(sy, EFB_H - 1) * EFB_W + std::min(sx, EFB_W - 1)];
                continue;
            }
            u32 acc[4] = {0, 0, 0, 0};
            for (u32 k = 0; k < 4; k++) {
                const u32 px = efbAt(g.texLeft + 2 * x + (k & 1), g.texTop + 2 * y + (k >> 1));
                for (int s = 0; s < 4; s++) acc[s] += (px >> (8 * s)) & 255;
            }
            orow[x] = packRGBA((acc[0] + 2) >> 2, (acc[1] + 2) >> 2, (acc[2] + 2) >> 2, (acc[3] + 2) >> 2);
            const s32 sx = std::min<s32>(g.texLeft + 2 * x, EFB_W - 1), sy = std::min<s32>(g.texTop + 2 * y, EFB_H - 1);
            zrow[x] = g.efbZ[sy * EFB_W + sx];
        }
    }
    textureEncodeRows(c.dest, c.fmt, (u16)ow, (u16)c.oh, rgba.data(), z.data(), first, last);
}

u32 tilesDown(const TexCopy& c) { return (c.oh + c.tileRows - 1) / c.tileRows; }

void texCopyRows(const void* arg, int w, int n) {
    const TexCopy& c = *(const TexCopy*)arg;
    const u32 tilesY = tilesDown(c);
    copyTiles(c, (u32)((u64)tilesY * w / n), (u32)((u64)tilesY * (w + 1) / n));
}

// The EFB rows one tile row reads.
u32 tileSpan(const TexCopy& c) { return c.tileRows * (c.mip ? 2u : 1u); }

// A copy whose tile rows each read rows of one strip only (it starts at a tile row's edge inside the
// EFB): each band copies its own strips' tile rows as it comes to the copy, waiting for no other.
bool byBands(const TexCopy& c) {
    const u32 span = tileSpan(c);
    return c.inside && c.texTop % span == 0 && (1u << kRasterStripShift) % span == 0;
}

void texCopyBand(const void* arg, int shift, int n, int w) {
    const TexCopy& c = *(const TexCopy*)arg;
    const u32 span = tileSpan(c), tilesY = tilesDown(c);
    const u32 top = c.texTop, bottom = top + tilesY * span;  // the EFB rows read, tile rows whole
    for (u32 s = top >> shift; (s << shift) < bottom; s++) {
        if ((s % (u32)n) != (u32)w) continue;
        const u32 r0 = std::max(s << shift, top), r1 = std::min((s + 1) << shift, bottom);
        copyTiles(c, (r0 - top) / span, (r1 - top) / span);
    }
}

}  // namespace

void GXCopyTex(void* dest, GXBool clear) {
    GXState& g = gxwk;
    if (!dest || !g.texWd || !g.texHt) return;
    // with the box filter the picture is halved in each direction
    const u32 ow = g.texMip ? g.texWd / 2u : g.texWd, oh = g.texMip ? g.texHt / 2u : g.texHt;
    if (!ow || !oh) return;
    if (GXHostNoRender()) {
        // Nothing was drawn, so the copy is empty: left alone, the texture would show whatever
        // that memory held before (a freed picture's texels, as glyph-like noise).
        std::memset(dest, 0, GXGetTexBufferSize((u16)ow, (u16)oh, g.texDstFmt, GX_FALSE, 0));
        return;
    }
    TexCopy c;
    c.dest = (u8*)dest;
    c.texLeft = g.texLeft;
    c.texTop = g.texTop;
    c.fmt = g.texDstFmt;
    c.ow = ow;
    c.oh = oh;
    c.tileRows = textureTileRows(g.texDstFmt);
    c.mip = g.texMip;
    const u32 k = g.texMip ? 2u : 1u;
    c.inside = (u32)g.texLeft + k * ow <= (u32)EFB_W && (u32)g.texTop + k * oh <= (u32)EFB_H;
    // Queued behind the drawing, and the command side goes on: the texture's bytes are read once the
    // copy is finished (a texture resolved from them decodes them in turn behind it, or waits), and
    // GXDrawDone and the heaps' frees wait for it.
    if (byBands(c)) rasterBandRows(texCopyBand, &c, sizeof c, false);
    else rasterRows(texCopyRows, &c, sizeof c, false);
    rasterCopied(dest, GXGetTexBufferSize((u16)ow, (u16)oh, g.texDstFmt, GX_FALSE, 0));
    if (clear) {
        const ClearBox b = clearBox(g.texLeft, g.texTop, g.texWd, g.texHt);
        rasterBandRows(clearRows, &b, sizeof b, false);
    }
}

void GXHostTouchMemory(const void* p, size_t size) { rasterTouch(p, size); }

void GXHostXfbToRGB(const void* xfb, u32 width, u32 height, u8* rgb) {
    rasterTouch(xfb, GXHostXfbSize(width, height));  // a display copy into it may still be queued
    const u8* in = (const u8*)xfb;
    const u32 stride = (width + 15u) & ~15u;
    for (u32 y = 0; y < height; y++) {
        const u8* row = in + (size_t)y * stride * 2;
        for (u32 x = 0; x < width; x++) {
            const u32 pair = x & ~1u;
            const s32 Y = row[x * 2];
            const s32 U = row[pair * 2 + 1] - 128;
            const s32 V = (pair + 1 < stride ? row[pair * 2 + 3] : 128) - 128;
            u8* o = rgb + ((size_t)y * width + x) * 3;
            o[0] = clamp8(Y + ((359 * V + 128) >> 8));
            o[1] = clamp8(Y - ((88 * U + 183 * V + 128) >> 8));
            o[2] = clamp8(Y + ((454 * U + 128) >> 8));
        }
    }
}
