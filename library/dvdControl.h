// The streaming disc reader the movie middleware reads through: one file at a time, a 512 KB ring
// filled by 16 KB asynchronous reads.
#pragma once
#include "platform/dvd/dvd.h"
#include "platform/mem/mem.h"
#include "platform/movie/movie.h"
#include "platform/types.h"

enum : u32 { DVDCTL_RING_SIZE = 512 * 1024, DVDCTL_READ_SIZE = 16 * 1024, DVDCTL_PRELOAD = 256 * 1024 };

struct dvdControlCookie {
    volatile s32 state;  // 0 idle, 1 a read in flight, 2 stop requested
    DVDFileInfo file;
    u8* ring;
    u8* readBuf;
    volatile u32 readPos;   // file offset the consumer has reached
    volatile u32 writePos;  // file offset up to which the ring holds data
    u32 readLen;            // length of the read in flight
    u32 fileSize;
};

void DvdSetMEMAllocator(MEMAllocator* allocator);
const MOMediumControlBlock* DvdGetMediumControl();

// The seven medium calls.
void* dvdControlOpen(void* user, const void* path);
s32 dvdControlGetStatus(void* cookie);
void dvdControlClose(void* cookie);
u32 dvdControlGetSize(void* cookie);
u32 dvdControlTell(void* cookie);
s32 dvdControlSeek(void* cookie, u32 position);
u32 dvdControlRead(void* cookie, void* dst, u32 size);
