// The streaming disc reader of the movie player: the middleware reads the movie through it, the
// disc fills the ring ahead of the reader in 16 KB reads.
#include "library/dvdControl.h"

#include <cstring>
#include <new>

#include "library/wii_debug.h"
#include "platform/os/os.h"

namespace {

MEMAllocator* s_allocator;
dvdControlCookie* s_current;  // the cookie of the read callback

const MOMediumControlBlock dvdControlBlock = {dvdControlOpen, dvdControlGetStatus, dvdControlClose,
                                              dvdControlGetSize, dvdControlTell, dvdControlSeek, dvdControlRead};

void* get(u32 size) { return s_allocator ? MEMAllocFromAllocator(s_allocator, size) : nullptr; }
void put(void* p) {
    if (p && s_allocator) MEMFreeToAllocator(s_allocator, p);
}

void freeCookie(dvdControlCookie* c) {
    put(c->ring);
    put(c->readBuf);
    put(c);
}

void readCallback(s32 result, DVDFileInfo* info);

// A 16 KB read at the write position when the ring has room and the file has bytes left.
void rearm(dvdControlCookie* c) {
    const u32 room = DVDCTL_RING_SIZE - (c->writePos - c->readPos);
    const u32 left = c->fileSize - c->writePos;
    if (room < DVDCTL_READ_SIZE || left == 0) {
        c->state = 0;
        return;
    }
    u32 len = left < DVDCTL_READ_SIZE ? left : DVDCTL_READ_SIZE;
    c->readLen = len;
    len = (len + 31) & ~31u;
    c->state = 1;
    if (!DVDReadAsyncPrio(&c->file, c->readBuf, s32(len), s32(c->writePos), readCallback, 2)) c->state = 0;
}

void readCallback(s32 result, DVDFileInfo*) {
    dvdControlCookie* c = s_current;
    if (!c) return;
    if (result == DVD_RESULT_FATAL_ERROR) OSPanic(__FILE__, __LINE__, "[DVD] DvdReadCallback:Read failed\n");
    if (result >= 0) {
        // Only what lies inside the file goes into the ring (the read itself is rounded up to 32).
        const u32 n = c->readLen;
        const u32 at = c->writePos % DVDCTL_RING_SIZE;
        const u32 first = n < DVDCTL_RING_SIZE - at ? n : DVDCTL_RING_SIZE - at;
        std::memcpy(c->ring + at, c->readBuf, first);
        std::memcpy(c->ring, c->readBuf + first, n - first);
        c->writePos = c->writePos + n;
    }
    if (c->state == 1) {
        rearm(c);
    } else if (c->state == 2) {
        c->state = 0;
    } else {
        cprintf("[DVD] Warning : inside callback when idling\n");
    }
}

// A running reader is asked to stop; returns once no read is in flight.
void stopReader(dvdControlCookie* c) {
    if (c->state == 1) c->state = 2;
    while (c->state != 0) OSSleepMilliseconds(10);
}

}  // namespace

void DvdSetMEMAllocator(MEMAllocator* allocator) { s_allocator = allocator; }
const MOMediumControlBlock* DvdGetMediumControl() { return &dvdControlBlock; }

void* dvdControlOpen(void*, const void* path) {
    dvdControlCookie* c = static_cast<dvdControlCookie*>(get(sizeof(dvdControlCookie)));
    if (!c) return nullptr;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    new (&c->file) DVDFileInfo();
    c->ring = static_cast<u8*>(get(DVDCTL_RING_SIZE));
    c->readBuf = static_cast<u8*>(get(DVDCTL_READ_SIZE));
    if (!c->ring || !c->readBuf) {
        freeCookie(c);
        return nullptr;
    }
    const char* p = static_cast<const char*>(path);
    cprintf("[DVD] Opening <%s>\n", p);
    if (!DVDOpen(p, &c->file)) {
        freeCookie(c);
        cprintf("[DVD] DVDOpen Failed\n");
        return nullptr;
    }
    c->fileSize = c->file.length;
    cprintf("[DVD] size %d MB\n", int(c->fileSize >> 20));
    s_current = c;
    rearm(c);
    const u32 want = c->fileSize < DVDCTL_PRELOAD ? c->fileSize : DVDCTL_PRELOAD;
    while (c->writePos < want && c->state != 0) OSSleepMilliseconds(10);
    return c;
}

s32 dvdControlGetStatus(void*) { return 3; }

// A read in flight finishes before the buffers go (its callback would write into them).
void dvdControlClose(void* cookie) {
    dvdControlCookie* c = static_cast<dvdControlCookie*>(cookie);
    if (!c) return;
    stopReader(c);
    if (s_current == c) {
        DVDClose(&c->file);
        s_current = nullptr;
    }
    freeCookie(c);
}

u32 dvdControlGetSize(void* cookie) { return static_cast<dvdControlCookie*>(cookie)->fileSize; }
u32 dvdControlTell(void* cookie) { return static_cast<dvdControlCookie*>(cookie)->readPos; }

s32 dvdControlSeek(void* cookie, u32 position) {
    dvdControlCookie* c = static_cast<dvdControlCookie*>(cookie);
    if (position > c->fileSize) position = c->fileSize;
    const BOOL lv = OSDisableInterrupts();
    const bool inside = position >= c->readPos && position <= c->writePos;
    if (inside) c->readPos = position;
    OSRestoreInterrupts(lv);
    if (inside) return 0;
    stopReader(c);
    c->readPos = position;
    c->writePos = position;
    rearm(c);
    while (c->writePos == position && c->state != 0) OSSleepMilliseconds(10);
    return 0;
}

// Copies from the ring as data arrives. At the end of the file it returns what there was (the
// middleware sees the end instead of waiting for bytes that never come).
u32 dvdControlRead(void* cookie, void* dst, u32 size) {
    dvdControlCookie* c = static_cast<dvdControlCookie*>(cookie);
    u8* out = static_cast<u8*>(dst);
    u32 done = 0;
    while (done < size) {
        const BOOL lv = OSDisableInterrupts();
        const u32 r = c->readPos, w = c->writePos;
        u32 n = w - r < size - done ? w - r : size - done;
        const u32 at = r % DVDCTL_RING_SIZE;
        const u32 first = n < DVDCTL_RING_SIZE - at ? n : DVDCTL_RING_SIZE - at;
        std::memcpy(out + done, c->ring + at, first);
        std::memcpy(out + done + first, c->ring, n - first);
        c->readPos = r + n;
        done += n;
        const bool idle = c->state == 0;
        OSRestoreInterrupts(lv);
        if (idle) rearm(c);
        if (done < size) {
            if (c->readPos >= c->fileSize) break;
            OSSleepMilliseconds(10);
        }
    }
    return done;
}
