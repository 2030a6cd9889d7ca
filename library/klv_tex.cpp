// Texture table: slots filled from KVTX files, TPL files, blank drawable pictures or frame-buffer
// captures; converted to the GPU's tiled formats and bound for drawing with a palette cache.
#include "library/klv_tex.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/addr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"

TEXWK texwk;
s8 g_texMemType;

namespace {

constexpr u32 PAL_BYTES = 512;
constexpr int BLANK_SIZE = 256;
constexpr u32 BLANK_IMAGE = BLANK_SIZE * BLANK_SIZE;
constexpr u32 BLANK_TOTAL = 0x20200;  // palette, linear image, tiled copy
constexpr int TEX_MAX_SIZE = 1024;     // the GPU's largest texture side

#define TEX_FATAL() sys_err_prt("FAILED klv_tex:%d Lines", __LINE__)
#define TEX_FATAL_MSG(...) tex_fatal(__LINE__, __VA_ARGS__)

[[noreturn]] __attribute__((format(printf, 2, 3))) void tex_fatal(int line, const char* fmt, ...) {
    char msg[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    sys_err_prt("FAILED klv_tex:%d Lines\n%s", line, msg);
}

inline int tex_num() { return klvsys.tex_num; }
inline TEX_SLOT& slot_rec(int slot) { return texwk.slot[slot]; }
inline u8* align_up(void* p, u32 a) { return (u8*)(((uintptr_t)p + a - 1) & ~(uintptr_t)(a - 1)); }
inline u32 round_up(u32 v, u32 a) { return (v + a - 1) & ~(a - 1); }

void* tex_mem_get(u32 size, int align) { return klvMemGet(size, align, g_texMemType ? 3 : 2); }

// The KVTX kinds: code, bits per texel, kind of slot.
struct KvtxKind {
    char code[3];
    u8 bits;
    bool fixed;  // 256 x 256, body at offset 8
};
const KvtxKind kKinds[] = {{"ST", 8, true}, {"MI", 8, true}, {"FS", 8, false},
                           {"F4", 4, false}, {"FF", 32, false}, {"FB", 16, false}};

// TPL image formats the GPU decodes; the three colour-index ones take the TPL's palette.
bool tpl_format_ok(u32 fmt) { return fmt <= GX_TF_RGBA8 || (fmt >= GX_TF_C4 && fmt <= GX_TF_C14X2) || fmt == GX_TF_CMPR; }
bool tpl_format_ci(u32 fmt) { return fmt >= GX_TF_C4 && fmt <= GX_TF_C14X2; }

// A TPL's palette: its header's place is the image table's second word (file offset 0x10); the
// header holds the entry count (u16), two bytes, the palette format (u32) and the data's offset.
constexpr u32 TPL_PALETTE_REF = 0x10;
constexpr u32 TPL_PALETTE_HEADER_SIZE = 12;
constexpr u32 TPL_PALETTE_MAX = 16384;  // the index range of C14X2
struct TplPalette {
    u32 entries, format, data;
};
bool tpl_palette(const u8* tpl, u32 length, TplPalette* out) {
    u32 hd = get_be32(tpl + TPL_PALETTE_REF);
    if (hd == 0 || hd > length || length - hd < TPL_PALETTE_HEADER_SIZE) return false;
    out->entries = get_be16(tpl + hd);
    out->format = get_be32(tpl + hd + 4);
    out->data = get_be32(tpl + hd + 8);
    return out->entries > 0 && out->entries <= TPL_PALETTE_MAX && out->format <= GX_TL_RGB5A3 &&
           out->data <= length && (length - out->data) / 2 >= out->entries;
}

// A colour-index TPL's palette goes into GPU palette slot (slot & 15) through the palette cache.
void load_tpl_palette(int slot, s16 id) {
    int p = slot & 15;
    if (texwk.tlut_id[p] == id) return;
    GXLoadTlut(&texwk.tlut_obj[slot], (u32)p);
    texwk.tlut_id[p] = id;
}

// Tile sizes of the GPU's formats by bits per texel.
int tile_w(int bits) { return bits <= 8 ? 8 : 4; }
int tile_h(int bits) { return bits == 4 ? 8 : 4; }

// Bytes of a picture in the tiled layout (whole tiles).
u32 tiled_size(int bits, int w, int h) {
    u32 tw = (u32)(w + tile_w(bits) - 1) / tile_w(bits);
    u32 th = (u32)(h + tile_h(bits) - 1) / tile_h(bits);
    return tw * th * 32 * (bits == 32 ? 2 : 1);
}

} // namespace

u16 klvTexRGB5A3(u32 c) {
    u32 a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (a >= 250) return (u16)(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    return (u16)((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// A linear picture (rows of w texels; 4-bit rows of w / 2 bytes, 16-bit big-endian,
// 32-bit big-endian 0xAARRGGBB) into the GPU's tiled layout; texels beyond the picture are 0.
static void copy_tex_tile(u8* dst, const u8* src, int w, int h, int bits) {
    if (bits != 4 && bits != 8 && bits != 16 && bits != 32) TEX_FATAL_MSG("copy_tex_tile() err");
    const int tw = tile_w(bits), th = tile_h(bits);
    const u32 row = (u32)w * bits / 8;
    if (bits == 32) {
        for (int ty = 0; ty < h; ty += 4)
            for (int tx = 0; tx < w; tx += 4) {
                for (int i = 0; i < 16; i++) {
                    int x = tx + (i & 3), y = ty + (i >> 2);
                    u8 px[4] = {0, 0, 0, 0};
                    if (x < w && y < h) std::memcpy(px, src + (u32)y * row + (u32)x * 4, 4);
                    dst[2 * i] = px[0];  // alpha-red pairs, then green-blue pairs
                    dst[2 * i + 1] = px[1];
                    dst[32 + 2 * i] = px[2];
                    dst[32 + 2 * i + 1] = px[3];
                }
                dst += 64;
            }
        return;
    }
    const u32 line = (u32)tw * bits / 8;  // bytes of one tile row: always 4 or 8
    if (w % tw == 0 && h % th == 0) {
        // Whole tiles: every tile row is a fixed-size copy.
        for (int ty = 0; ty < h; ty += th)
            for (u32 x0 = 0; x0 < row; x0 += line)
                for (int y = ty; y < ty + th; y++, dst += line) {
                    if (line == 8) std::memcpy(dst, src + (u32)y * row + x0, 8);
                    else std::memcpy(dst, src + (u32)y * row + x0, 4);
                }
        return;
    }
    for (int ty = 0; ty < h; ty += th)
        for (int tx = 0; tx < w; tx += tw)
            for (int y = ty; y < ty + th; y++) {
                u32 x0 = (u32)tx * bits / 8;
                u32 n = 0;
                if (y < h && (u32)tx < (u32)w) n = std::min<u32>(line, row - x0);
                if (n) std::memcpy(dst, src + (u32)y * row + x0, n);
                if (n < line) std::memset(dst + n, 0, line - n);
                dst += line;
            }
}

void* klvTexInit(void* buffer) {
    int n = tex_num();
    u8* p = align_up(buffer, 32);
    texwk.slot = (TEX_SLOT*)p;
    p += sizeof(TEX_SLOT) * n;
    p = align_up(p, 64);
    texwk.pal_area = p;
    p += PAL_BYTES * n;
    p = align_up(p, 64);
    texwk.tlut_obj = (GXTlutObj*)p;
    p += sizeof(GXTlutObj) * n;
    p = align_up(p, 64);
    texwk.tex_obj = (GXTexObj*)p;
    p += sizeof(GXTexObj) * n;
    for (int i = 0; i < n; i++) {
        std::memset(&texwk.slot[i], 0, sizeof(TEX_SLOT));
        texwk.slot[i].id = -1;
        new (&texwk.tlut_obj[i]) GXTlutObj();
        new (&texwk.tex_obj[i]) GXTexObj();
    }
    wiiTlutInit();
    g_texMemType = 1;
    return p;
}

s8 klvTexSetAllocMem(s8 type) {
    s8 old = g_texMemType;
    g_texMemType = type;
    return old;
}

void wiiTlutInit() {
    for (auto& t : texwk.tlut_id) t = -1;
}

// ---- Opening a KVTX file ---------------------------------------------------------------------

namespace {

// Where an open takes its memory: the heaps, or a caller's buffer.
struct TexDest {
    u8* buffer;  // null: heaps
    u32 size;
};

// 1. Slot and header checks. Returns the kind index.
int tex_open_check(const u8* data, int slot) {
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    if (std::memcmp(data, "KVTX", 4) != 0) TEX_FATAL_MSG("tex type err");
    for (int k = 0; k < 6; k++)
        if (data[4] == kKinds[k].code[0] && data[5] == kKinds[k].code[1]) return k;
    TEX_FATAL_MSG("tex type err");
}

// 2. The slot record.
void tex_open_record(const u8* data, int slot, int k) {
    TEX_SLOT& s = slot_rec(slot);
    int w = BLANK_SIZE, h = BLANK_SIZE;
    if (!kKinds[k].fixed) {
        w = get_le16(data + 6);
        h = get_le16(data + 8);
    }
    // A picture the GPU cannot hold would read far past the file.
    if (w <= 0 || h <= 0 || w > TEX_MAX_SIZE || h > TEX_MAX_SIZE || (kKinds[k].bits == 4 && (w & 1)))
        TEX_FATAL_MSG("tex size err [%d] %dx%d", slot, w, h);
    s.id = (s16)slot;
    s.w = (s16)w;
    s.h = (s16)h;
    s.bits = kKinds[k].bits;
    s.kind = kKinds[k].bits <= 8 ? TEX_KIND_INDEX : TEX_KIND_DIRECT;
    s.own = 1;
    s.aux = 0;
    s.pal = 0;
}

void alloc_failed(int slot, int line) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Failed AllocMem Tex %d", slot);
    sys_err_prt("FAILED klv_tex:%d Lines\n%s", line, msg);
}

// 3. Memory for image, palette and the temporary linear image (*temp_heap: freed by the caller).
u8* tex_open_memory(int slot, const TexDest& dest, u8** temp, bool* temp_heap) {
    TEX_SLOT& s = slot_rec(slot);
    u32 img_size = tiled_size(s.bits, s.w, s.h);
    u32 lin_size = (u32)s.w * s.h * s.bits / 8;
    bool indexed = s.bits <= 8;
    s.size = img_size + (indexed ? PAL_BYTES : 0);
    if (!dest.buffer) {
        u8* img = (u8*)tex_mem_get(img_size, 32);
        u8* pal = indexed ? (u8*)tex_mem_get(PAL_BYTES, 32) : nullptr;
        *temp = (u8*)tex_mem_get(lin_size, -32);
        *temp_heap = true;
        if (!img || (indexed && !pal) || !*temp) alloc_failed(slot, __LINE__);
        s.img = klvAddr(img);
        s.pal = indexed ? klvAddr(pal) : 0;
        return nullptr;
    }
    u8* start = align_up(dest.buffer, 64);
    u32 room = dest.size - std::min<u32>(dest.size, (u32)(start - dest.buffer));
    if (room < s.size) TEX_FATAL_MSG("TEX BUFF OVR [%d]", slot);
    u8* kept_end = start + s.size;
    s.own = 0;
    s.img = klvAddr(start);
    s.pal = indexed ? klvAddr(start + img_size) : 0;
    // The temporary image goes after what is kept when the buffer has room for it; otherwise it is
    // borrowed from the heaps, so that nothing is written past the caller's buffer.
    if (room - s.size >= lin_size) {
        *temp = kept_end;
        *temp_heap = false;
    } else {
        *temp = (u8*)tex_mem_get(lin_size, -32);
        *temp_heap = true;
        if (!*temp) alloc_failed(slot, __LINE__);
    }
    return kept_end;
}

// 4. Palette and texels into the temporary image.
void tex_open_convert(const u8* data, int slot, int k, u8* temp) {
    TEX_SLOT& s = slot_rec(slot);
    const u8* body = data + (kKinds[k].fixed ? 8 : 12);
    u32 texels = (u32)s.w * s.h;
    if (s.bits <= 8) {
        u8* pal = klvPtr<u8>(s.pal);
        for (int i = 0; i < 256; i++) put_be16(pal + 2 * i, klvTexRGB5A3(get_le32(body + 4 * i)));
        body += 1024;
        u32 row = (u32)s.w * s.bits / 8;
        for (int y = 0; y < s.h; y++) std::memcpy(temp + y * row, body + y * row, row);
    } else if (s.bits == 32) {
        for (u32 i = 0; i < texels; i++) put_be32(temp + 4 * i, get_le32(body + 4 * i));
    } else {
        for (u32 i = 0; i < texels; i++) put_be16(temp + 2 * i, klvTexRGB5A3(get_le32(body + 4 * i)));
    }
}

// A blank drawable picture: zeroed palette and linear image, and room for its tiled copy.
u8* tex_open_blank(int slot, const TexDest& dest) {
    TEX_SLOT& s = slot_rec(slot);
    s.id = (s16)slot;
    s.w = s.h = BLANK_SIZE;
    s.bits = 8;
    s.kind = TEX_KIND_BLANK;
    s.size = BLANK_TOTAL;
    u8 *pal, *img, *aux, *ret = nullptr;
    if (!dest.buffer) {
        s.own = 1;
        pal = (u8*)tex_mem_get(PAL_BYTES, 32);
        img = (u8*)tex_mem_get(BLANK_IMAGE, 32);
        aux = (u8*)tex_mem_get(BLANK_IMAGE, 32);
        if (!pal || !img || !aux) alloc_failed(slot, __LINE__);
    } else {
        s.own = 0;
        u8* start = align_up(dest.buffer, 64);
        u32 room = dest.size - std::min<u32>(dest.size, (u32)(start - dest.buffer));
        if (room < BLANK_TOTAL) TEX_FATAL_MSG("TEX BUFF OVR [%d]", slot);
        pal = start;
        img = start + PAL_BYTES;
        aux = start + PAL_BYTES + BLANK_IMAGE;
        ret = start + BLANK_TOTAL;
    }
    std::memset(pal, 0, PAL_BYTES);
    std::memset(img, 0, BLANK_IMAGE);
    s.pal = klvAddr(pal);
    s.img = klvAddr(img);
    s.aux = klvAddr(aux);
    return ret;
}

// Bytes of a KVTX file of kind k: header and body.
u32 kvtx_file_size(int k, int w, int h) {
    u32 texels = (u32)w * (u32)h;
    if (kKinds[k].bits <= 8) return 12 - (kKinds[k].fixed ? 4 : 0) + 1024 + texels * kKinds[k].bits / 8;
    return 12 + texels * 4;
}

u8* tex_open(void* data, int slot, const TexDest& dest) {
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    // Reopening a used slot releases what it held (its memory would be lost otherwise).
    if (slot_rec(slot).id >= 0) klvTexRelease(slot);
    u8* ret;
    if (!data) {
        ret = tex_open_blank(slot, dest);
    } else {
        const u8* d = (const u8*)data;
        int k = tex_open_check(d, slot);
        tex_open_record(d, slot, k);
        u8* temp;
        bool temp_heap;
        ret = tex_open_memory(slot, dest, &temp, &temp_heap);
        TEX_SLOT& s = slot_rec(slot);
        tex_open_convert(d, slot, k, temp);
        copy_tex_tile(klvPtr<u8>(s.img), temp, s.w, s.h, s.bits);
        if (temp_heap) klvMemFree(temp);
    }
    klvTexSetTrns(slot, 3);
    return ret;
}

} // namespace

void klvTexCheck(const void* data, u32 length, int slot) {
    const u8* d = (const u8*)data;
    if (!d || length < 8) TEX_FATAL_MSG("tex size err [%d] %u bytes", slot, length);
    int k = tex_open_check(d, slot);
    if (!kKinds[k].fixed && length < 12) TEX_FATAL_MSG("tex size err [%d] %u bytes", slot, length);
    int w = kKinds[k].fixed ? BLANK_SIZE : get_le16(d + 6);
    int h = kKinds[k].fixed ? BLANK_SIZE : get_le16(d + 8);
    if (w <= 0 || h <= 0 || w > TEX_MAX_SIZE || h > TEX_MAX_SIZE || (kKinds[k].bits == 4 && (w & 1)) ||
        length < kvtx_file_size(k, w, h))
        TEX_FATAL_MSG("tex size err [%d] %dx%d in %u bytes", slot, w, h, length);
}

void klvTexOpen(void* data, int slot) { tex_open(data, slot, TexDest{nullptr, 0}); }

u8* klvTexOpen(void* data, int slot, u8* buffer, u32 size) {
    if (!buffer) TEX_FATAL_MSG("TEX BUFF OVR [%d]", slot);
    return tex_open(data, slot, TexDest{buffer, size});
}

// ---- TPL ---------------------------------------------------------------------------------------

u8* klvTplOpen(void* tpl, u32 length, int slot, u8* buffer, u32 size) {
    if (!tpl) return buffer;
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    if (!buffer) TEX_FATAL_MSG("TEX BUFF OVR [%d]", slot);
    u8* start = align_up(buffer, 32);
    u8* end = buffer + size;
    if (start > end || (u32)(end - start) < length) TEX_FATAL_MSG("TEX BUFF OVR [%d]", slot);
    // The header and the texels it points at must lie inside the bytes given.
    if (length < TPL_HEADER_SIZE + sizeof(TPL_IMAGE_HEADER)) TEX_FATAL_MSG("tpl size err [%d]", slot);
    const TPL_IMAGE_HEADER* h = (const TPL_IMAGE_HEADER*)((const u8*)tpl + TPL_HEADER_SIZE);
    u32 w = h->width, ht = h->height, fmt = h->format, off = h->data;
    bool mip = h->max_lod > 1;
    // With mipmaps every level up to the maximum LOD must be there as well.
    u32 levels = mip ? std::min<u32>(h->max_lod + 1u, 11u) : 0;
    if (w == 0 || ht == 0 || w > TEX_MAX_SIZE || ht > TEX_MAX_SIZE || !tpl_format_ok(fmt) || off > length ||
        length - off < GXGetTexBufferSize((u16)w, (u16)ht, fmt, mip ? GX_TRUE : GX_FALSE, (u8)levels))
        TEX_FATAL_MSG("tpl format err [%d]", slot);
    // Wrap and filter values the GPU does not have.
    if ((u32)h->wrap_s > GX_MIRROR || (u32)h->wrap_t > GX_MIRROR || (u32)h->min_filter > GX_LIN_MIP_LIN ||
        (u32)h->mag_filter > GX_LINEAR)
        TEX_FATAL_MSG("tpl format err [%d]", slot);
    TplPalette pal{};
    if (tpl_format_ci(fmt) && !tpl_palette((const u8*)tpl, length, &pal))
        TEX_FATAL_MSG("tpl palette err [%d]", slot);
    if (slot_rec(slot).id >= 0) klvTexRelease(slot);
    std::memmove(start, tpl, length);
    h = (const TPL_IMAGE_HEADER*)(start + TPL_HEADER_SIZE);
    TEX_SLOT& s = slot_rec(slot);
    s.id = (s16)slot;
    s.img = klvAddr(start);
    s.pal = 0;
    s.aux = 0;
    s.size = length;
    s.w = (s16)w;
    s.h = (s16)ht;
    s.bits = 0;
    s.kind = TEX_KIND_TPL;
    s.own = 0;
    GXTexObj* obj = &texwk.tex_obj[slot];
    if (tpl_format_ci(fmt)) {
        GXInitTlutObj(&texwk.tlut_obj[slot], start + pal.data, (GXTlutFmt)pal.format, (u16)pal.entries);
        GXInitTexObjCI(obj, start + off, (u16)w, (u16)ht, (GXCITexFmt)fmt, (GXTexWrapMode)(u32)h->wrap_s,
                       (GXTexWrapMode)(u32)h->wrap_t, h->max_lod > 1 ? GX_TRUE : GX_FALSE, (u32)(slot & 15));
        // The slot's palette is new: the GPU's copy of an earlier one must not be taken for it.
        if (texwk.tlut_id[slot & 15] >= 0 && (texwk.tlut_id[slot & 15] & 0x7FF) == slot) texwk.tlut_id[slot & 15] = -1;
    } else {
        GXInitTexObj(obj, start + off, (u16)w, (u16)ht, (GXTexFmt)fmt, (GXTexWrapMode)(u32)h->wrap_s,
                     (GXTexWrapMode)(u32)h->wrap_t, h->max_lod > 1 ? GX_TRUE : GX_FALSE);
    }
    GXInitTexObjLOD(obj, (GXTexFilter)(u32)h->min_filter, (GXTexFilter)(u32)h->mag_filter, h->min_lod,
                    h->max_lod, h->lod_bias, GX_TRUE, h->edge_lod, GX_ANISO_1);
    return start + length;
}

// ---- Release, upload, edits ----------------------------------------------------------------------

void klvTexRelease(int slot) {
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    TEX_SLOT& s = slot_rec(slot);
    bool used = s.id >= 0;
    s.id = -1;
    if (used && s.own) {
        if (s.pal) klvMemFree(klvPtr(s.pal));
        if (s.img) klvMemFree(klvPtr(s.img));
        if (s.aux) klvMemFree(klvPtr(s.aux));
    }
    s.pal = s.img = s.aux = 0;
    s.own = 0;
}

void klvTexSetTrns(int slot, u8 what) { gcTexWrite(slot, what); }

void gcTexWrite(int slot, u8 what) {
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    TEX_SLOT& s = slot_rec(slot);
    wiiLockMutexGX();
    // 2. Palette: the GPU-visible copy and its palette object.
    if ((what & 2) && s.kind != TEX_KIND_DIRECT && s.pal) {
        u8* area = texwk.pal_area + PAL_BYTES * slot;
        std::memcpy(area, klvPtr(s.pal), PAL_BYTES);
        GXInitTlutObj(&texwk.tlut_obj[slot], area, GX_TL_RGB5A3, 256);
        // A palette slot of the GPU still holding this texture's old colours must load them again.
        s16& cached = texwk.tlut_id[slot & 15];
        if (cached >= 0 && (cached & 0x7FF) == slot) cached = -1;
    }
    // 3. Image: a blank picture is tiled into its auxiliary image first.
    if ((what & 1) && s.img && (s.bits == 4 || s.bits == 8 || s.bits == 16 || s.bits == 32)) {
        u8* img = klvPtr<u8>(s.img);
        if (s.kind == TEX_KIND_BLANK) {
            copy_tex_tile(klvPtr<u8>(s.aux), img, s.w, s.h, 8);
            img = klvPtr<u8>(s.aux);
        }
        GXTexObj* obj = &texwk.tex_obj[slot];
        switch (s.bits) {
        case 32: GXInitTexObj(obj, img, s.w, s.h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE); break;
        case 16: GXInitTexObj(obj, img, s.w, s.h, GX_TF_RGB5A3, GX_CLAMP, GX_CLAMP, GX_FALSE); break;
        case 8: GXInitTexObjCI(obj, img, s.w, s.h, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, slot & 15); break;
        default: GXInitTexObjCI(obj, img, s.w, s.h, GX_TF_C4, GX_CLAMP, GX_CLAMP, GX_FALSE, slot & 15); break;
        }
        // 4. Linear filters, no LOD.
        GXInitTexObjLOD(obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        // The texels at this address may have changed under the GPU's texture cache.
        GXInvalidateTexAll();
    }
    wiiUnlockMutexGX();
}

namespace {
TEX_SLOT& used_slot(int slot, int line) {
    if (slot < 0 || slot >= tex_num() || slot_rec(slot).id < 0) sys_err_prt("FAILED klv_tex:%d Lines", line);
    return slot_rec(slot);
}
} // namespace

void klvTexChgPal(int slot, int first, int end, const u32* colours) {
    TEX_SLOT& s = used_slot(slot, __LINE__);
    if (!s.pal) return;
    // Entries outside the 256 of the palette are left alone.
    int from = first < 0 ? 0 : first;
    int to = end > 256 ? 256 : end;
    u8* pal = klvPtr<u8>(s.pal);
    for (int i = from; i < to; i++) put_be16(pal + 2 * i, klvTexRGB5A3(colours[i - first]));
}

void klvTexChgImg4(int slot, int x, int y, int w, int h, const u8* src) {
    TEX_SLOT& s = used_slot(slot, __LINE__);
    if (s.kind != TEX_KIND_BLANK) TEX_FATAL_MSG("tex not drawable [%d]", slot);
    u8* img = klvPtr<u8>(s.img);
    int row = w / 2;
    for (int j = 0; j < h; j++) {
        int py = y + j;
        for (int i = 0; i < w; i++) {
            int px = x + i;
            u8 b = src[j * row + i / 2];
            u8 v = (i & 1) ? (b >> 4) : (b & 15);
            // Pixels outside the picture are dropped.
            if (px >= 0 && px < s.w && py >= 0 && py < s.h) img[py * s.w + px] = v;
        }
    }
}

// ---- Screen capture ----------------------------------------------------------------------------

int klvTexScreenCap(int slot, bool sync) {
    if (slot < 0 || slot >= tex_num()) TEX_FATAL();
    int w = klvwk.scr_w, h = klvwk.scr_h;
    int bits;
    GXTexFmt fmt;
    if (klvsys.pixfmt == 0) {
        bits = 16;
        fmt = GX_TF_RGB565;
    } else if (klvsys.pixfmt == 1) {
        bits = 32;
        fmt = GX_TF_RGBA8;
    } else {
        return 0;
    }
    TEX_SLOT& s = slot_rec(slot);
    u32 bytes = GXGetTexBufferSize((u16)w, (u16)h, fmt, GX_FALSE, 0);
    if (s.id >= 0) {
        if (s.w != w || s.h != h) {
            cprintf("! Failed klvTexScreenCap allready use tpage !\n");
            return 0;
        }
        if (s.bits != bits || !s.img || s.kind != TEX_KIND_DIRECT || s.size < bytes) return 0;
    } else {
        void* img = tex_mem_get(bytes, 32);
        if (!img) return 0;
        s.id = (s16)slot;
        s.w = (s16)w;
        s.h = (s16)h;
        s.bits = (u8)bits;
        s.kind = TEX_KIND_DIRECT;
        s.own = 1;
        s.pal = 0;
        s.aux = 0;
        s.img = klvAddr(img);
        s.size = bytes;
    }
    // The object always describes the capture's format, also for a reused slot.
    GXTexObj* obj = &texwk.tex_obj[slot];
    GXInitTexObj(obj, klvPtr(s.img), (u16)w, (u16)h, fmt, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXSetTexCopySrc(0, 0, (u16)w, (u16)h);
    GXSetTexCopyDst((u16)w, (u16)h, fmt, GX_FALSE);
    GXCopyTex(klvPtr(s.img), GX_FALSE);
    if (sync) {
        GXPixModeSync();
        GXInvalidateTexAll();
    }
    return 1;
}

// ---- Queries and binding -----------------------------------------------------------------------

void klvTexSize(int id, int* width, int* height) {
    // The built-in pictures have no slot; their size is in their header.
    if (klvIsPictureId(id)) {
        if (TPL_IMAGE_HEADER* h = wiiGetTPLHeader(id, nullptr)) {
            *width = h->width;
            *height = h->height;
            return;
        }
    }
    TEX_SLOT& s = used_slot(id & 0x7FF, __LINE__);
    *width = s.w;
    *height = s.h;
}

bool klvIsTexEnable(int id) {
    if (id < 0) return false;
    int slot = id & 0x7FF;
    return slot < tex_num() && slot_rec(slot).id >= 0;
}

TPL_IMAGE_HEADER* wiiGetTPLHeader(int id, void** tpl) {
    const u8* p = nullptr;
    if (id >= TEX_ID_DISCERR0 && id < TEX_ID_HBM_NOUSE) p = (const u8*)klvwk.disc_err_pic[id - TEX_ID_DISCERR0];
    else if (id == TEX_ID_HBM_NOUSE) p = HBMenu_nouse_label;
    if (!p) return nullptr;
    if (tpl) *tpl = (void*)p;
    return (TPL_IMAGE_HEADER*)(p + TPL_HEADER_SIZE);
}

void wiiGXLoadTex(s16 id, GXTexMapID map, GXTexWrapMode wrap) {
    // 1. Built-in pictures bypass the table.
    if (klvIsPictureId(id)) {
        void* tpl;
        TPL_IMAGE_HEADER* h = wiiGetTPLHeader(id, &tpl);
        if (!h) return;
        static GXTexObj pic;
        GXInitTexObj(&pic, (u8*)tpl + (u32)h->data, h->width, h->height, (GXTexFmt)(u32)h->format, GX_CLAMP,
                     GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&pic, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&pic, map);
        return;
    }
    int slot = id & 0x7FF;
    // A slot outside the table or a free one has nothing to bind.
    if (id < 0 || slot >= tex_num() || slot_rec(slot).id < 0) return;
    // 2. Palette, from entry 16 x bank, through the cache of the GPU's 16 palette slots.
    if (slot_rec(slot).kind < TEX_KIND_DIRECT) {
        int p = slot & 15;
        if (texwk.tlut_id[p] != id) {
            int bank = (id >> 11) & 15;
            GXInitTlutObj(&texwk.tlut_obj[slot], texwk.pal_area + PAL_BYTES * slot + 32 * bank, GX_TL_RGB5A3,
                          (u16)(256 - 16 * bank));
            GXLoadTlut(&texwk.tlut_obj[slot], (u32)p);
            texwk.tlut_id[p] = id;
        }
    }
    if (slot_rec(slot).kind == TEX_KIND_TPL && texwk.tex_obj[slot].ci) load_tpl_palette(slot, id);
    // 3. Wrap and load.
    GXInitTexObjWrapMode(&texwk.tex_obj[slot], wrap, wrap);
    GXLoadTexObj(&texwk.tex_obj[slot], map);
}

void wiiGXLoadTex2(s16 slot, GXTexMapID map, GXTexWrapMode wrap, GXTexFilter min, GXTexFilter mag,
                   GXAnisotropy aniso) {
    if (slot < 0 || slot >= tex_num() || slot_rec(slot).id < 0) return;
    if (slot_rec(slot).kind < TEX_KIND_DIRECT) {
        int p = slot & 15;
        if (texwk.tlut_id[p] != slot) {
            GXInitTlutObj(&texwk.tlut_obj[slot], texwk.pal_area + PAL_BYTES * slot, GX_TL_RGB5A3, 256);
            GXLoadTlut(&texwk.tlut_obj[slot], (u32)p);
            texwk.tlut_id[p] = slot;
        }
    }
    if (slot_rec(slot).kind == TEX_KIND_TPL && texwk.tex_obj[slot].ci) load_tpl_palette(slot, slot);
    GXTexObj* obj = &texwk.tex_obj[slot];
    GXInitTexObjWrapMode(obj, wrap, wrap);
    // Filters are set before the load so that this drawing uses them.
    GXInitTexObjFilter(obj, min, mag);
    GXInitTexObjMaxAniso(obj, aniso);
    if (aniso > GX_ANISO_1) obj->edgeLod = GX_TRUE;
    GXLoadTexObj(obj, map);
}
