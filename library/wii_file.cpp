#include "library/wii_file.h"
#include <cstdint>
#include <string>
#include "library/klv_file.h"
#include "library/klv_main.h"
#include "library/wii_debug.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"

s32 entrynum[WII_FILE_ARC_MAX];
s8 readf;
s32 readsize;
DVDFileInfo g_fileInfo;

namespace {
// Between tries of a failed open or read: long enough for a frame, so the game goes on (the
// disc-error picture included) while the drive is at fault.
constexpr int kRetryWaitMs = 16;

const char* arc_name(int ftyp) {
    return (ftyp >= 0 && ftyp < klv_ftyp_max && klv_ftyp_fname) ? klv_ftyp_fname[ftyp] : "?";
}
// Completion is found by polling; nothing reads what the callback could record.
void dvd_callback(s32, DVDFileInfo*) {}
} // namespace

void wiiFileInit() {
    DVDInit();
    for (int ftyp = 0; ftyp < klv_ftyp_max && ftyp < WII_FILE_ARC_MAX; ftyp++) {
        std::string path = std::string("/") + klv_ftyp_fname[ftyp];
        entrynum[ftyp] = DVDConvertPathToEntrynum(path.c_str());
        if (entrynum[ftyp] < 0)
            sys_err_prt("File not found : %s\nThe disc in the folder %s has no archive %s.", path.c_str(),
                        DVDHostGetRoot().c_str(), klv_ftyp_fname[ftyp]);
    }
}

void wiiFileRetryWait() {
    // On the frame loop's own thread nothing else would present a frame: the wait is one.
    if (klvOnFrameThread()) klvDiscWaitFrame();
    else OSSleepMilliseconds(kRetryWaitMs);
}

void wiiFileLoadBegin(int ftyp, int offset, int size, u8* dst) {
    if (ftyp < 0 || ftyp >= klv_ftyp_max || ftyp >= WII_FILE_ARC_MAX) sys_err_prt("File type error : %d\n", ftyp);
    if (reinterpret_cast<uintptr_t>(dst) & 31) sys_err_prt("address must be aligned with 32 byte boundaries : %s\n", arc_name(ftyp));
    if (readf) sys_err_prt("Now File Open yet %s", arc_name(ftyp));
    // Past 2 GiB the read's signed offset has gone negative: no retry could ever queue it.
    if (offset < 0 || size < 0) sys_err_prt("File offset error : %s(0x%X)\n", arc_name(ftyp), unsigned(offset));
    while (DVDFastOpen(entrynum[ftyp], &g_fileInfo) != 1) {
        cprintf("File Open Error : %s\n", arc_name(ftyp));
        wiiFileRetryWait();
    }
    while (DVDReadAsyncPrio(&g_fileInfo, dst, size, offset, dvd_callback, 2) != 1) {
        cprintf("File Read Error : %s(0x%X)\n", arc_name(ftyp), unsigned(offset));
        wiiFileRetryWait();
    }
    readsize = size;
    readf = 1;
}

int wiiFileLoadSync(int wait) {
    if (!readf) {
        readsize = 0;
        return 0;
    }
    if (wait) {
        while (DVDGetCommandBlockStatus(&g_fileInfo.cb) != 0) {}
    } else if (DVDGetCommandBlockStatus(&g_fileInfo.cb) != 0) {
        return -1;
    }
    readf = 0;
    DVDClose(&g_fileInfo);
    return readsize;
}
