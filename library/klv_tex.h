// Texture table: every texture the 2D layer and the library's polygons draw with lives in a
// numbered slot, converted to the GPU's tiled formats, with one texture and one palette object.
#pragma once
#include "platform/types.h"
#include "platform/endian.h"
#include "platform/gx/gx.h"

// Slot kinds.
enum : s8 {
    TEX_KIND_BLANK = -1,   // blank 256 x 256 picture the program draws into
    TEX_KIND_INDEX = 0,    // 4- or 8-bit indices with a 256-colour palette
    TEX_KIND_DIRECT = 10,  // direct colour (also screen captures)
    TEX_KIND_TPL = 11,
};

// Texture ids that bypass the table: the three disc-error pictures and the HOME-menu-unavailable one.
constexpr int TEX_ID_DISCERR0 = 9000;
constexpr int TEX_ID_HBM_NOUSE = 9003;
inline bool klvIsPictureId(int id) { return id >= TEX_ID_DISCERR0 && id <= TEX_ID_HBM_NOUSE; }

// One slot of the table.
struct TEX_SLOT {
    u32 aux;   // tiled copy of a blank picture; else 0
    u32 pal;   // 256 RGB5A3 entries (512 bytes) for indexed and blank pictures; else 0
    u32 img;   // tiled picture; a blank picture's linear image; a TPL's start
    u32 size;  // bytes of image and palette
    s16 w, h;
    s16 id;    // own number while in use, -1 when free
    u8 bits;   // 4, 8, 16, 32; 0 for a TPL
    s8 kind;
    u8 own;    // memory from the library's heaps
};

struct TEXWK {
    TEX_SLOT* slot;
    s16 tlut_id[16];      // texture id whose palette each GPU palette slot holds (-1 none)
    u8* pal_area;         // GPU-visible palettes, 512 bytes per slot
    GXTlutObj* tlut_obj;  // one per slot
    GXTexObj* tex_obj;    // one per slot
};
extern TEXWK texwk;
extern s8 g_texMemType;  // 0: MEM1 then MEM2, 1: MEM2 then MEM1

// The platform's one-image TPL header as the game reads it (big-endian; image header at 0x14).
struct TPL_IMAGE_HEADER {
    be<u16> height;
    be<u16> width;
    be<u32> format;
    be<u32> data;       // offset of the texels from the TPL start
    be<u32> wrap_s;
    be<u32> wrap_t;
    be<u32> min_filter;
    be<u32> mag_filter;
    be<f32> lod_bias;
    u8 edge_lod;
    u8 min_lod;
    u8 max_lod;
    u8 unpacked;
};
static_assert(sizeof(TPL_IMAGE_HEADER) == 0x24);
constexpr u32 TPL_HEADER_SIZE = 0x14;

u16 klvTexRGB5A3(u32 argb);  // a KVTX colour (0xAARRGGBB) as RGB5A3; alpha 250 and up is opaque

void* klvTexInit(void* buffer);
s8 klvTexSetAllocMem(s8 type);
// Stops with a fatal error naming the slot unless data holds a whole KVTX file within length bytes;
// loaders that know how many bytes they read call it before klvTexOpen.
void klvTexCheck(const void* data, u32 length, int slot);
void klvTexOpen(void* data, int slot);
u8* klvTexOpen(void* data, int slot, u8* buffer, u32 size);
u8* klvTplOpen(void* tpl, u32 length, int slot, u8* buffer, u32 size);
void klvTexRelease(int slot);
void klvTexSetTrns(int slot, u8 what);
void gcTexWrite(int slot, u8 what);
void klvTexChgPal(int slot, int first, int end, const u32* colours);
void klvTexChgImg4(int slot, int x, int y, int w, int h, const u8* src);
int klvTexScreenCap(int slot, bool sync);
void klvTexSize(int id, int* width, int* height);
bool klvIsTexEnable(int id);
void wiiGXLoadTex(s16 id, GXTexMapID map, GXTexWrapMode wrap);
void wiiGXLoadTex2(s16 slot, GXTexMapID map, GXTexWrapMode wrap, GXTexFilter min, GXTexFilter mag,
                   GXAnisotropy aniso);
void wiiTlutInit();
TPL_IMAGE_HEADER* wiiGetTPLHeader(int id, void** tpl);

// Built-in pictures (one-image TPLs made at build time) and their sizes in bytes.
// The disc-error pictures are for codes 4 (no disc or fatal), 6 (wrong disc) and 11 (retry).
extern const u8 HBMenu_nouse_label[];
extern const u32 HBMenu_nouse_label_size;
extern const u8* const g_discErrPic[3];
extern const u32 g_discErrPicSize[3];
