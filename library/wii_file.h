// Disc side of the archive read channel: one asynchronous read in flight at a time.
#pragma once
#include "platform/dvd/dvd.h"
#include "platform/types.h"

constexpr int WII_FILE_ARC_MAX = 16;

extern s32 entrynum[WII_FILE_ARC_MAX];  // disc entry number of each archive
extern s8 readf;                         // a read is pending
extern s32 readsize;                     // its length
extern DVDFileInfo g_fileInfo;           // the archive of the pending read

void wiiFileInit();
// The pause between two tries of a disc access that failed (a scheduling point; on the frame
// loop's own thread, a frame).
void wiiFileRetryWait();
void wiiFileLoadBegin(int ftyp, int offset, int size, u8* dst);
// -1 while the read is busy (wait 0), else its length once it is done; 0 with nothing pending.
int wiiFileLoadSync(int wait);
