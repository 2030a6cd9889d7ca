// Library side of the disc: archive reads by offset (with the load cache), loose files by path,
// archive indexes and the load cache itself.
#pragma once
#include "platform/types.h"

// ---- Archives and the read channel ----
extern char** klv_ftyp_fname;  // archive file names, by ftyp
extern int klv_ftyp_max;
// The last request: archive, offset, length, destination, and its record in the open block
// (-1 when it went to the disc).
extern int bk_ftyp, bk_ofs, bk_size;
extern u8* bk_buff;
extern int bk_mcb_ofs;

void klvFileInit(char** names, int count);
void klvFileLoadBegin(int ftyp, int offset, int size, u8* dst);
int klvFileLoadSync(int wait);

int klvSysFileLoad(const char* path, int offset, void* dst, int size);
int klvSysFileExist(const char* path);
int klvSysFileSize(const char* path);
void klvSysFileSave(const char* path, void* data, int size);
void klvFlushChache(void* p, int size);

// ---- Archive index (first 32,768 bytes of an archive; little-endian words) ----
constexpr u32 KLV_ARC_INDEX_BYTES = 32768;
constexpr u32 KLV_ARC_INDEX_MAX = KLV_ARC_INDEX_BYTES / 4 - 5;  // 8187 entries
struct KLV_ARC_ENTRY {
    u32 offset;   // byte offset in the archive
    u32 size;     // file length in bytes
    u32 readLen;  // size rounded up to the offset unit
};
// Fatal "filetbl_ovr ftyp=%d" when the index does not fit its 32,768 bytes.
void klvFileIndexCheck(int ftyp, const u8* index);
// Entry i (from 1) of an index. An i outside 1..count is fatal: it would read another file.
KLV_ARC_ENTRY klvFileIndexEntry(int ftyp, const u8* index, int i);

// ---- Load cache ----
enum : s8 { KLV_MCB_CLOSED = 0, KLV_MCB_OPEN = 1, KLV_MCB_NONE = -1, KLV_MCB_MAKE = -2 };
constexpr u16 KLV_MODE_MCB_REQUIRED = 0x1;    // klvwk.mode
constexpr u32 KLV_FLAG_MCB_RECORD = 0x40;     // klvwk.flag
constexpr u32 KLV_FLAG_MCB_NOSTAMP = 0x200;   // klvwk.flag
constexpr u32 KLV_MCB_END = 0x7FFF;           // first word of a block's end record
constexpr int KLV_MCB_BUF_SIZE = 0x300000;    // the game's block buffer

void klvMcbInit(char* indexPath, char* blockPath, u8* blockBuf, int blockBufSize, u32* stamps, int entries, u8* table);
void klvMcbOpen(u32 id);
void klvMcbClose();
int klvMcbGetSize(u32 id);
int klvMcbCalTblSz(int entries);
void klvMcbOvrCntClr();
