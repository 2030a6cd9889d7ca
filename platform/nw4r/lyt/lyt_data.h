// Byte layouts of the layout library's files: the archive ("KLYA"), the layout ("KLYT"), the layout
// animation ("KLAN") and the picture ("KLTX"); FORMAT.md describes them. Shared with the layout
// writer in tools/.
#pragma once
#include <cstddef>

#include "platform/endian.h"

namespace nw4r {
namespace lyt {

enum : u32 {
    KLYA_MAGIC = 0x4B4C5941,
    KLYT_MAGIC = 0x4B4C5954,
    KLAN_MAGIC = 0x4B4C414E,
    KLTX_MAGIC = 0x4B4C5458,
    LYT_FORMAT_VERSION = 1
};
enum : u32 { LYT_PATH_LEN = 40, LYT_PANE_NAME_LEN = 16, LYT_TEX_NAME_LEN = 24, LYT_MAX_SIDE = 1024 };
enum : u8 { LYT_NO_PARENT = 0xFF };
// Pane kinds.
enum : u8 { PANE_NULL = 0, PANE_PICTURE = 1, PANE_RECT = 2, PANE_KIND_NUM = 3 };
// Pane flags.
enum : u8 { PANE_FLAG_VISIBLE = 0x1 };
// What an animation track drives.
enum : u8 {
    ANIM_TRANS_X = 0,
    ANIM_TRANS_Y = 1,
    ANIM_ROTATE = 2,
    ANIM_SCALE_X = 3,
    ANIM_SCALE_Y = 4,
    ANIM_ALPHA = 5,
    ANIM_VISIBLE = 6,
    ANIM_TARGET_NUM = 7
};

struct ArchiveHeader {
    be<u32> magic;
    be<u16> version;
    be<u16> count;       // entries
    be<u32> fileSize;
    be<u32> entryOffset;
};
static_assert(sizeof(ArchiveHeader) == 16);

struct ArchiveEntry {
    char path[LYT_PATH_LEN];  // "<root>/<name>", zero-terminated
    be<u32> offset;           // from the archive's start
    be<u32> size;
};
static_assert(sizeof(ArchiveEntry) == 48);

struct LayoutHeader {
    be<u32> magic;
    be<u16> version;
    be<u16> count;       // panes
    be<u32> fileSize;
    be<u32> paneOffset;
    be<f32> width, height;
    u8 reserved[8];
};
static_assert(sizeof(LayoutHeader) == 32);

struct PaneData {
    char name[LYT_PANE_NAME_LEN];
    u8 kind;                       // PANE_*
    u8 flags;                      // PANE_FLAG_*
    u8 parent;                     // an earlier pane's index, or LYT_NO_PARENT
    u8 alpha;                      // 0..255
    be<f32> trans[2];              // x right, y up, in layout units
    be<f32> rotate;                // degrees, counter-clockwise
    be<f32> scale[2];
    be<f32> size[2];               // width, height (not negative); the pane is centred on its origin
    be<u32> colour[4];             // 0xRRGGBBAA: top left, top right, bottom right, bottom left
    char texture[LYT_TEX_NAME_LEN];  // picture: the KLTX resource; empty: untextured
    be<f32> texCoord[4];           // picture: s, t of the top left and of the bottom right corner
};
static_assert(sizeof(PaneData) == 104);
static_assert(offsetof(PaneData, trans) == 20 && offsetof(PaneData, colour) == 48 && offsetof(PaneData, texture) == 64 &&
              offsetof(PaneData, texCoord) == 88);

struct AnimHeader {
    be<u32> magic;
    be<u16> version;
    be<u16> count;       // tracks
    be<u32> fileSize;
    be<u32> trackOffset;
    be<u16> frames;      // frame count
    u8 reserved[14];
};
static_assert(sizeof(AnimHeader) == 32);

struct AnimTrack {
    char pane[LYT_PANE_NAME_LEN];
    u8 target;                     // ANIM_*
    u8 reserved0;
    be<u16> keyCount;              // at least 1
    be<u32> keyOffset;             // from the file's start
    u8 reserved[8];
};
static_assert(sizeof(AnimTrack) == 32);

struct AnimKey {
    be<f32> frame;                 // ascending
    be<f32> value;
};
static_assert(sizeof(AnimKey) == 8);

struct TextureHeader {
    be<u32> magic;
    be<u16> version;
    be<u16> format;                // graphics texture format
    be<u16> width, height;         // 1..LYT_MAX_SIDE
    be<u32> dataOffset;            // a multiple of 32, from the file's start
    be<u32> dataSize;
    u8 reserved[12];
};
static_assert(sizeof(TextureHeader) == 32);

}  // namespace lyt
}  // namespace nw4r
