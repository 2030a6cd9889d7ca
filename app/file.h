// Resource loading by file label: the archive tables, load_file and cFile; data containers,
// texture cuts, layouts and the extra message table.
#pragma once
#include <cstddef>
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/types.h"

struct APP_WORK;

constexpr int FTYP_NUM = 5;
extern const char* ftyp_fname[FTYP_NUM];
extern u32 ftyp_ftime[FTYP_NUM];
extern const s32 ftyp_fofs[FTYP_NUM];
extern const s8 ftyp_cnv[FTYP_NUM];
extern u8* flab_tbl[FTYP_NUM];

// Where a label lies: archive, byte offset, stored size and read length.
struct FLAB_POS {
    int ftyp;
    int idx;  // index within the archive
    u32 offset;
    u32 size;
    u32 readLen;
};
FLAB_POS file_resolve(int flab);

void file_init();
int load_file(int flab, void* dst, int max);

// Animation-set unpack buffer (used by the animation registry).
extern void* UNPACK_BUFF_ADDR;
extern u32 UNPACK_BUFF_SIZE;
void UnpackbfSetBuff(void* buf, u32 size);
u32 UnpackbfSetSize(u32 size);

class cFile {
public:
    s32 mode;          // 0: MEM1 first, else MEM2 first
    void* data;        // the file as read
    u32 dataSize;      // read length (allocation size of data)
    void* unpacked;    // buffer allocated by Unpack, or null
    u32 unpackedSize;

    explicit cFile(int mode = 0);
    ~cFile();
    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;
    int Load(int flab, bool wait);
    int LoadSync(bool wait);
    int Unpack(void* dst);
    int LoadUnpack(int flab, void* dst, bool wait);
};

APP_WORK* app();

// ---- Data containers (big-endian words), texture cuts and layouts (little-endian on disc) ----

// One rectangle of a texture page; converted to the processor's order on load.
struct KLV_TEXCUT {
    be<s16> u, v, w, h;
    be<s16> kind;   // draw kind: 1, 2, 3 or other
    u8 rsv[2];
    be<u32> col;    // 0xAARRGGBB
};
static_assert(sizeof(KLV_TEXCUT) == 16);

// One screen cell of a layout file.
struct STRUC_LAYOUT {
    be<s16> f0, f1, f2;
    be<s16> x, y;
    be<s16> w, h;        // texture rectangle size
    be<s16> tu, tv;      // texture rectangle position
    be<s16> dw, dh;      // display size; negative mirrors
    be<s16> kind;        // blend kind
    be<u32> col;
};
static_assert(sizeof(STRUC_LAYOUT) == 28);
static_assert(offsetof(STRUC_LAYOUT, x) == 6 && offsetof(STRUC_LAYOUT, tu) == 14 &&
              offsetof(STRUC_LAYOUT, dw) == 18 && offsetof(STRUC_LAYOUT, kind) == 22 &&
              offsetof(STRUC_LAYOUT, col) == 24);

// Relocates a container block in place (offsets become addresses); a broken block is fatal,
// naming container n.
void DCReloc(u8* blk, u32 size, int n = 0);
// *size (when given) receives the block's length.
void* DCLoad(int n, s8 mode, u32* size = nullptr);
// Section k of a relocated container, and its element count.
inline u8* DCSection(const void* blk, int k) { return klvPtr<u8>(get_be32(static_cast<const u8*>(blk) + 12 + 8 * k)); }
inline u32 DCCount(const void* blk, int k) { return get_be32(static_cast<const u8*>(blk) + 16 + 8 * k); }
// The count word of section k of container n (a relocated block of size bytes), read once the header
// is known to hold section k's entry. Fatal "data container broken : container=%d no section %d" if not.
u32 DCCountChecked(const void* blk, u32 size, int n, int k);
// Section k of container n (a relocated block of size bytes) holding `count` elements of `elem`
// bytes (DC_SECTION_COUNT: the section's own count). Fatal "data container broken : container=%d …"
// when the block has no section k or the elements do not lie inside the block.
constexpr u32 DC_SECTION_COUNT = 0xFFFFFFFFu;
u8* DCSectionChecked(const void* blk, u32 size, int n, int k, u32 elem, u32 count = DC_SECTION_COUNT);
int TCLoad(int flab, KLV_TEXCUT** table, u8** bump);
// *rows (when given) receives the number of whole cells the file holds.
STRUC_LAYOUT* LOLoad(int flab, u32* rows = nullptr);
void MESSTLoad();

#include "app/file_res.h"
#include "app/mdlsync.h"
