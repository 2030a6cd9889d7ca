// DVD: the disc as a root directory on the host, one file per disc file, asynchronous reads.
#pragma once
#include "platform/types.h"

// Command-block and drive states.
enum : s32 {
    DVD_STATE_FATAL_ERROR = -1,
    DVD_STATE_END = 0,
    DVD_STATE_BUSY = 1,
    DVD_STATE_WAITING = 2,
    DVD_STATE_COVER_CLOSED = 3,
    DVD_STATE_NO_DISK = 4,
    DVD_STATE_COVER_OPEN = 5,
    DVD_STATE_WRONG_DISK = 6,
    DVD_STATE_MOTOR_STOPPED = 7,
    DVD_STATE_PAUSING = 8,
    DVD_STATE_IGNORED = 9,
    DVD_STATE_CANCELED = 10,
    DVD_STATE_RETRY = 11,
};

// Results passed to a read callback besides the byte count.
constexpr s32 DVD_RESULT_FATAL_ERROR = -1;
constexpr s32 DVD_RESULT_CANCELED = -3;

struct DVDFileInfo;
typedef void (*DVDCallback)(s32 result, DVDFileInfo* fileInfo);

struct DVDCommandBlock {
    DVDCommandBlock* next;
    DVDCommandBlock* prev;
    u32 command;
    volatile s32 state;
    u32 offset;
    u32 length;
    void* addr;
    u32 transferredSize;
    void* userData;
};

struct DVDFileInfo {
    DVDCommandBlock cb{};
    u32 startAddr = 0;     // the file's start on the host: its entry number
    u32 length = 0;        // file length in bytes
    DVDCallback callback = nullptr;
    int hostFd = -1;       // host file while open, -1 otherwise
    u32 hostSerial = 0;    // tells a completion of an earlier read from the current one
    bool hostKept = false; // hostFd belongs to the stand-in's kept files, not to this record
};

void DVDInit();
s32 DVDConvertPathToEntrynum(const char* path);  // -1: no such file or directory
BOOL DVDFastOpen(s32 entrynum, DVDFileInfo* fileInfo);
BOOL DVDOpen(const char* path, DVDFileInfo* fileInfo);
BOOL DVDClose(DVDFileInfo* fileInfo);
// Queues a read of length bytes at offset; the data arrives and the callback runs at the next
// scheduling point (or after the configured latency). Returns FALSE when the read cannot be queued.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio);
// Busy until the read completes. Polling is a scheduling point: the status returned is the one seen
// before the poll, so a busy read is reported busy at least once.
s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block);
s32 DVDGetDriveStatus();
BOOL DVDIsDiskIdentified();
