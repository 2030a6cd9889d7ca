// NAND: the console's flash file system, kept in files under the save root on the host.
#pragma once
#include "platform/types.h"

// Results of every call and completion.
constexpr s32 NAND_RESULT_OK = 0;
constexpr s32 NAND_RESULT_ACCESS = -1;
constexpr s32 NAND_RESULT_ALLOC_FAILED = -2;
constexpr s32 NAND_RESULT_BUSY = -3;
constexpr s32 NAND_RESULT_CORRUPT = -4;
constexpr s32 NAND_RESULT_ECC_CRIT = -5;
constexpr s32 NAND_RESULT_EXISTS = -6;
constexpr s32 NAND_RESULT_INVALID = -8;
constexpr s32 NAND_RESULT_MAXBLOCKS = -9;
constexpr s32 NAND_RESULT_MAXFD = -10;
constexpr s32 NAND_RESULT_MAXFILES = -11;
constexpr s32 NAND_RESULT_NOEXISTS = -12;
constexpr s32 NAND_RESULT_NOTEMPTY = -13;
constexpr s32 NAND_RESULT_OPENFD = -14;
constexpr s32 NAND_RESULT_AUTHENTICATION = -15;
constexpr s32 NAND_RESULT_UNKNOWN = -64;
constexpr s32 NAND_RESULT_FATAL_ERROR = -128;

// Open modes.
constexpr u8 NAND_ACCESS_READ = 1;
constexpr u8 NAND_ACCESS_WRITE = 2;
constexpr u8 NAND_ACCESS_RW = 3;

// Permission bits of a created file.
constexpr u8 NAND_PERM_OTHER_READ = 0x01;
constexpr u8 NAND_PERM_OTHER_WRITE = 0x02;
constexpr u8 NAND_PERM_GROUP_READ = 0x04;
constexpr u8 NAND_PERM_GROUP_WRITE = 0x08;
constexpr u8 NAND_PERM_OWNER_READ = 0x10;
constexpr u8 NAND_PERM_OWNER_WRITE = 0x20;

// Types answered by NANDGetType.
constexpr u8 NAND_TYPE_NONE = 0;
constexpr u8 NAND_TYPE_FILE = 1;
constexpr u8 NAND_TYPE_DIR = 2;

// Answer bits of NANDCheck: the home directory's quota, then the whole flash.
constexpr u32 NAND_CHECK_HOME_NO_SPACE = 0x1;
constexpr u32 NAND_CHECK_HOME_NO_INODES = 0x2;
constexpr u32 NAND_CHECK_SYS_NO_SPACE = 0x4;
constexpr u32 NAND_CHECK_SYS_NO_INODES = 0x8;

// Sizes the console works in.
constexpr u32 NAND_FS_BLOCK_SIZE = 0x4000;  // 16 KB
constexpr u32 NAND_MAX_PATH = 64;
constexpr u32 NAND_MAX_NAME = 12;           // a directory entry is 13 bytes with its terminator

// An open file. Host fields only: the game treats it as opaque.
struct NANDFileInfo {
    s32 hostFd = -1;
    u32 hostPos = 0;
    u8 hostMode = 0;
    bool hostSafe = false;        // a simple safe write: writes go to the temporary file
    char hostPath[NAND_MAX_PATH] = {};
};

struct NANDCommandBlock;
typedef void (*NANDCallback)(s32 result, NANDCommandBlock* block);

struct NANDCommandBlock {
    void* userData = nullptr;
    NANDCallback hostCb = nullptr;
};

// The flash banner record (61,600 bytes with the picture of the banner and eight icons).
constexpr u32 NAND_BANNER_TITLE_MAX = 32;
constexpr u32 NAND_BANNER_ICON_MAX = 8;
constexpr u32 NAND_BANNER_SIGNATURE = 0x5749424E;  // "WIBN"
constexpr u32 NAND_BANNER_FLAG_NOCOPY = 0x10;
constexpr u32 NAND_BANNER_FLAG_ANIM_BOUNCE = 0x01;
constexpr u32 NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2;
constexpr u32 NAND_BANNER_ICON_SIZE = 48 * 48 * 2;

// Initialisation.
s32 NANDInit();

// Asynchronous calls: 0 when accepted (the callback follows at a scheduling point), or a negative
// result when refused at once. Reads and writes complete with the byte count (or a negative result).
s32 NANDOpenAsync(const char* path, NANDFileInfo* info, u8 mode, NANDCallback cb, NANDCommandBlock* block);
s32 NANDCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block);
s32 NANDGetLengthAsync(NANDFileInfo* info, u32* length, NANDCallback cb, NANDCommandBlock* block);
s32 NANDReadAsync(NANDFileInfo* info, void* buf, u32 length, NANDCallback cb, NANDCommandBlock* block);
s32 NANDWriteAsync(NANDFileInfo* info, const void* buf, u32 length, NANDCallback cb, NANDCommandBlock* block);
s32 NANDSimpleSafeOpenAsync(const char* path, NANDFileInfo* info, u8 mode, void* buf, u32 length, NANDCallback cb,
                            NANDCommandBlock* block);
s32 NANDSimpleSafeCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block);
s32 NANDSimpleSafeCancelAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block);
s32 NANDCreateAsync(const char* path, u8 perm, u8 attr, NANDCallback cb, NANDCommandBlock* block);
s32 NANDDeleteAsync(const char* path, NANDCallback cb, NANDCommandBlock* block);
s32 NANDCheckAsync(u32 fsBlocks, u32 inodes, u32* answer, NANDCallback cb, NANDCommandBlock* block);

// Synchronous calls.
// nameList null: *num gets the number of entries; else up to *num names of 13 bytes each.
s32 NANDReadDir(const char* path, char* nameList, u32* num);
s32 NANDGetType(const char* path, u8* type);
s32 NANDCheck(u32 fsBlocks, u32 inodes, u32* answer);

// Fills the header of a banner record: signature, flags, the two UTF-16 texts (big-endian,
// at most 31 characters each), every icon shown for the same time.
void NANDInitBanner(void* banner, u32 flag, const u16* title, const u16* comment);
