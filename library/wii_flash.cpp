// Flash-memory job machine. A job is a chain of stages; each stage is one asynchronous NAND call
// at its base step s: s issues the call, s+1 waits, s+2 (set by the completion) decides.
#include "library/wii_flash.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "library/wii_debug.h"

// A request call stores its parameters in the statics below and moves FlashAction from 0 to 2; the
// next Flash_Exec turns it to 1 and runs the job's function on each call until end_job sets it
// back to 0 and tells the requester. A NAND completion leaves its result in CBResult and advances
// FlashTask, and a later Flash_Exec acts on both. One set of statics serves all jobs, so a request
// made while another is pending returns false. Flash_Init comes first; if NANDInit fails,
// FlashAction becomes 3 and requests are refused.
int FlashAction = 0;
void* (*Flash_MemGet)(u32 size) = nullptr;
void (*Flash_MemFree)(void* p) = nullptr;

namespace {

enum { JOB_NONE, JOB_CHKFILE, JOB_SIZE, JOB_READ, JOB_WRITE, JOB_CREATE, JOB_DELETE, JOB_CHKFREE };

// A safe write that keeps failing with damage is retried this often before it is reported.
constexpr int kWriteRetries = 8;

int FlashJob = 0;
// Volatile, like CBResult, because the NAND completion changes it behind the job functions' backs.
volatile int FlashTask = 0;
char FilePath[64];
NANDFileInfo FileInfo;
NANDCommandBlock CommandBlock;
volatile s32 CBResult = 0;
u32 Answer = 0;
FlashCallback UserCB = nullptr;
void* Buff = nullptr;
u32 Size = 0;
u32* RWSize = nullptr;
u32 CheckBlock = 0, CheckNode = 0;
u8 Perm = 0, Attr = 0;
void* WorkBuff = nullptr;
void* SafeBuff = nullptr;
u8 SimpleSafe = 0;
int WriteRetry = 0;
u32 ReadCount = 0;  // bytes the read delivered

// Rounds a transfer length up to a multiple of 32: 1 and 32 give 32, 33 gives 64, 0 stays 0.
u32 padded(u32 n) { return (n + 31) & ~31u; }

void log_result(const char* name, s32 r) {
    static const struct {
        s32 code;
        const char* text;
    } kNames[] = {
        {-1, "NAND_RESULT_ACCESS"},    {-2, "NAND_RESULT_ALLOC_FAILED"}, {-3, "NAND_RESULT_BUSY"},
        {-4, "NAND_RESULT_CORRUPT"},   {-5, "NAND_RESULT_ECC_CRIT"},     {-6, "NAND_RESULT_EXISTS"},
        {-8, "NAND_RESULT_INVALID"},   {-9, "NAND_RESULT_MAXBLOCKS"},    {-10, "NAND_RESULT_MAXFD"},
        {-11, "NAND_RESULT_MAXFILES"}, {-12, "NAND_RESULT_NOEXISTS"},    {-13, "NAND_RESULT_NOTEMPTY"},
        {-14, "NAND_RESULT_OPENFD"},   {-15, "NAND_RESULT_AUTHENTICATION"}, {-64, "NAND_RESULT_UNKNOWN"},
        {-128, "NAND_RESULT_FATAL_ERROR"},
    };
    for (const auto& n : kNames)
        if (n.code == r) {
            cprintf("*** %s %s ***\n", name, n.text);
            return;
        }
    // A code missing from the table, such as -7, is logged by name alone.
    cprintf("*** %s ***", name);
}

// Clears the pointers too, since a write retry releases the buffers and end_job later runs this
// again.
void release_buffers() {
    if (WorkBuff && Flash_MemFree) Flash_MemFree(WorkBuff);
    if (SafeBuff && Flash_MemFree) Flash_MemFree(SafeBuff);
    WorkBuff = nullptr;
    SafeBuff = nullptr;
}

// The state is idle and the buffers are given back before the callback runs, so the callback may
// request the next job itself. That leaves FlashAction at 2, which is why job loops stop on
// anything but 1.
void end_job(long r) {
    FlashAction = 0;
    FlashJob = JOB_NONE;
    release_buffers();
    FlashCallback cb = UserCB;
    UserCB = nullptr;
    if (cb) cb(r);
}

long mapped(s32 r) {
    log_result("Callback", r);
    return r == NAND_RESULT_ECC_CRIT || r == NAND_RESULT_AUTHENTICATION ? FLASH_RESULT_BROKEN : FLASH_RESULT_ERROR;
}

bool damaged(s32 r) { return r == NAND_RESULT_ECC_CRIT || r == NAND_RESULT_AUTHENTICATION; }

// Issues a stage's call at its base step; a refusal completes the stage at once.
void issue(int base, const char* name, s32 immediate) {
    // With base 10, an accepted call waits at 11; a refused one goes straight to 12 with the
    // refusal as its result, so one decision step handles both.
    if (immediate == NAND_RESULT_OK) {
        FlashTask = base + 1;
        return;
    }
    log_result(name, immediate);
    CBResult = immediate;
    FlashTask = base + 2;
}

// With no lender installed the result is null, so reads and writes take the same path as when
// memory runs out.
void* mem_get(u32 size) { return Flash_MemGet ? Flash_MemGet(size) : nullptr; }

// Open (base 10) and close (base 20), shared by the file check, size and read jobs.
bool stage_open(int next) {
    if (FlashTask == 10) issue(10, "NANDOpenAsync", NANDOpenAsync(FilePath, &FileInfo, NAND_ACCESS_READ, Flash_NANDCallback, &CommandBlock));
    if (FlashTask != 12) return false;
    if (CBResult == NAND_RESULT_OK) FlashTask = next;
    else if (damaged(CBResult)) end_job(FLASH_RESULT_BROKEN);
    // only a missing file is "no file": one that is there but cannot be opened must never be
    // taken for a free name, or a caller would create over it
    else if (CBResult == NAND_RESULT_NOEXISTS) end_job(FLASH_RESULT_OPEN);
    else end_job(mapped(CBResult));
    // True means the open was decided, not that it worked: the job may have ended, so callers test
    // FlashAction before going on.
    return true;
}

bool stage_close(long ok) {
    if (FlashTask == 20) issue(20, "NANDCloseAsync", NANDCloseAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
    if (FlashTask != 22) return false;
    end_job(CBResult == NAND_RESULT_OK ? ok : mapped(CBResult));
    return true;
}

// A failed middle stage closes the file (its own result is not examined), then ends with `r`.
long g_pendingEnd = 0;
bool stage_close_then_end() {
    if (FlashTask == 200) issue(200, "NANDCloseAsync", NANDCloseAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
    if (FlashTask != 202) return false;
    end_job(g_pendingEnd);
    return true;
}

// The result is mapped and kept now because the close that follows overwrites CBResult.
void fail_after_open(s32 r) {
    g_pendingEnd = mapped(r);
    FlashTask = 200;
}

// Each job runs its stages until one waits for a completion or the job ends.
void job_chkfile() {
    if (FlashTask == 0) FlashTask = 10;
    for (;;) {
        if (FlashTask >= 10 && FlashTask < 20) {
            if (!stage_open(20)) return;
        } else if (FlashTask >= 20 && FlashTask < 30) {
            stage_close(FLASH_RESULT_OK);
            return;
        } else return;
        // A failed open has ended the job here; a successful one left step 20, and the loop issues
        // the close in the same call.
        if (FlashAction != 1) return;
    }
}

void job_size() {
    if (FlashTask == 0) FlashTask = 10;
    for (;;) {
        if (FlashAction != 1) return;
        if (FlashTask >= 10 && FlashTask < 20) {
            if (!stage_open(70)) return;
        } else if (FlashTask >= 70 && FlashTask < 80) {
            // NAND writes the length straight through RWSize, so the requester's variable must
            // live until the callback.
            if (FlashTask == 70)
                issue(70, "NANDGetLengthAsync", NANDGetLengthAsync(&FileInfo, RWSize, Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 72) return;
            if (CBResult == NAND_RESULT_OK) FlashTask = 20;
            else fail_after_open(CBResult);
        } else if (FlashTask >= 200) {
            stage_close_then_end();
            return;
        } else {
            stage_close(FLASH_RESULT_OK);
            return;
        }
    }
}

// Path: open 10, read 80, close 20. A failure after the open goes through 200, so the file is
// closed before the requester hears of it.
void job_read() {
    if (FlashTask == 0) {
        FlashTask = 10;
        ReadCount = 0;
    }
    for (;;) {
        if (FlashAction != 1) return;
        if (FlashTask >= 10 && FlashTask < 20) {
            if (!stage_open(80)) return;
        } else if (FlashTask >= 80 && FlashTask < 90) {
            if (FlashTask == 80) {
                WorkBuff = mem_get(padded(Size));
                if (!WorkBuff) {
                    // without a transfer buffer the read cannot happen: close and report a failure
                    g_pendingEnd = FLASH_RESULT_ERROR;
                    FlashTask = 200;
                    continue;
                }
                issue(80, "NANDReadAsync", NANDReadAsync(&FileInfo, WorkBuff, padded(Size), Flash_NANDCallback, &CommandBlock));
            }
            if (FlashTask != 82) return;
            if (CBResult >= 0) {
                // only the bytes the file delivered reach the caller: the rest of the transfer
                // buffer is lent memory holding someone else's data
                ReadCount = u32(CBResult);
                // The count covers the padded transfer and can exceed Size: asking for 100 bytes
                // of a 128-byte file reports 128, while the copy below stops at 100.
                if (RWSize) *RWSize = ReadCount;
                if (ReadCount > 0) std::memcpy(Buff, WorkBuff, std::min(ReadCount, Size));
                FlashTask = 20;
            } else {
                fail_after_open(CBResult);
            }
        } else if (FlashTask >= 200) {
            stage_close_then_end();
            return;
        } else {
            if (FlashTask == 20) issue(20, "NANDCloseAsync", NANDCloseAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 22) return;
            // The outcome is decided only after the close, so Buff may already hold data when an
            // error is reported. A request for 0 bytes also ends as an error, since ReadCount
            // stays 0.
            if (CBResult != NAND_RESULT_OK) end_job(mapped(CBResult));
            // a file shorter than the size asked for is a failed read, never a whole one
            else end_job(ReadCount == 0 || ReadCount < Size ? FLASH_RESULT_ERROR : FLASH_RESULT_OK);
            return;
        }
    }
}

// Path: safe open 30, write 90, safe close 40. Damage during the write cancels at 50 and starts
// again from 30; other write failures cancel at 60 and end the job. The target file is replaced
// only by a successful safe close.
void job_write() {
    if (FlashTask == 0) {
        FlashTask = 30;
        WriteRetry = 0;
    }
    for (;;) {
        if (FlashAction != 1) return;
        switch (FlashTask) {
        case 30:
            SafeBuff = mem_get(NAND_FS_BLOCK_SIZE);
            if (!SafeBuff) {
                end_job(FLASH_RESULT_ERROR);
                return;
            }
            issue(30, "NANDSimpleSafeOpenAsync",
                  NANDSimpleSafeOpenAsync(FilePath, &FileInfo, NAND_ACCESS_RW, SafeBuff, NAND_FS_BLOCK_SIZE,
                                          Flash_NANDCallback, &CommandBlock));
            // Step 31 means the call is under way. A refusal has already set 32, so control falls
            // into the decision without waiting for another Flash_Exec; the other stages do the
            // same.
            if (FlashTask != 32) return;
            [[fallthrough]];
        case 32:
            if (CBResult == NAND_RESULT_OK) {
                SimpleSafe = 1;
                FlashTask = 90;
            } else if (damaged(CBResult)) {
                FlashTask = 60;  // nothing is open: the cancel is refused and the job ends mapped
            } else {
                // No safe open succeeded, so there is nothing to cancel and end_job only has to
                // give SafeBuff back.
                end_job(FLASH_RESULT_OPEN);
                return;
            }
            break;
        case 90:
            WorkBuff = mem_get(padded(Size));
            if (!WorkBuff) {
                FlashTask = 60;
                break;
            }
            // Zeroes the padding first: for a Size of 100, 128 bytes are written and the last 28
            // are zeros rather than leftovers of the lent memory.
            std::memset(WorkBuff, 0, padded(Size));
            std::memcpy(WorkBuff, Buff, Size);
            issue(90, "NANDWriteAsync", NANDWriteAsync(&FileInfo, WorkBuff, padded(Size), Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 92) return;
            [[fallthrough]];
        case 92:
            // Only damage met by the write earns a new try; damage at the open went to 60 above.
            if (damaged(CBResult)) FlashTask = 50;
            else if (CBResult < 0) FlashTask = 60;
            else {
                // Counts the padding as well: a Size of 100 written in full reports 128.
                if (RWSize) *RWSize = u32(CBResult);
                FlashTask = 40;
            }
            break;
        case 40:
            SimpleSafe = 0;
            issue(40, "NANDSimpleSafeCloseAsync", NANDSimpleSafeCloseAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 42) return;
            [[fallthrough]];
        case 42:
            end_job(CBResult == NAND_RESULT_OK ? FLASH_RESULT_OK : mapped(CBResult));
            return;
        case 50:
            SimpleSafe = 0;
            issue(50, "NANDSimpleSafeCancelAsync", NANDSimpleSafeCancelAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 52) return;
            [[fallthrough]];
        case 52:
            if (CBResult != NAND_RESULT_OK) {
                end_job(mapped(CBResult));
                return;
            }
            // Step 30 borrows both buffers anew, so the old pair must go back first, and only now
            // that the cancel has completed.
            release_buffers();
            // damage that does not go away is reported rather than retried for ever
            if (++WriteRetry >= kWriteRetries) {
                end_job(FLASH_RESULT_BROKEN);
                return;
            }
            FlashTask = 30;
            break;
        case 60:
            SimpleSafe = 0;
            issue(60, "NANDSimpleSafeCancelAsync", NANDSimpleSafeCancelAsync(&FileInfo, Flash_NANDCallback, &CommandBlock));
            if (FlashTask != 62) return;
            [[fallthrough]];
        case 62:
            // A cancel that succeeds still reports BROKEN, because the new contents were not
            // saved; a failed cancel reports its own mapped error.
            end_job(CBResult == NAND_RESULT_OK ? FLASH_RESULT_BROKEN : mapped(CBResult));
            return;
        default:
            return;  // waiting (an odd step)
        }
    }
}

// Runs a job of one NAND call and no open file. The call comes as a function because it must be
// made only at the base step, not on each Flash_Exec that finds the job waiting.
void job_single(int base, const char* name, s32 (*call)()) {
    if (FlashTask == 0) FlashTask = base;
    if (FlashTask == base) issue(base, name, call());
    if (FlashTask != base + 2) return;
    end_job(CBResult == NAND_RESULT_OK ? FLASH_RESULT_OK : mapped(CBResult));
}

s32 call_create() { return NANDCreateAsync(FilePath, Perm, Attr, Flash_NANDCallback, &CommandBlock); }
s32 call_delete() { return NANDDeleteAsync(FilePath, Flash_NANDCallback, &CommandBlock); }

void job_chkfree() {
    if (FlashTask == 0) FlashTask = 120;
    if (FlashTask == 120)
        issue(120, "NANDCheckAsync", NANDCheckAsync(CheckBlock, CheckNode, &Answer, Flash_NANDCallback, &CommandBlock));
    if (FlashTask != 122) return;
    // The bits are tested from the lowest up and the first one set decides: an Answer of 0x6 gives
    // NOFILES, since 0x2 is tested before 0x4.
    if (CBResult != NAND_RESULT_OK) end_job(mapped(CBResult));
    else if (Answer & 0x1) end_job(FLASH_RESULT_NOBLOCKS);
    else if (Answer & 0x2) end_job(FLASH_RESULT_NOFILES);
    else if (Answer & 0x4) end_job(FLASH_RESULT_NOBLOCKS);
    else if (Answer & 0x8) end_job(FLASH_RESULT_NOFILES);
    else end_job(FLASH_RESULT_OK);
}

// Copies the path, so the caller's string may go away at once; names over 63 characters are cut.
// No NAND call is made here: setting FlashAction to 2 leaves the start to the next Flash_Exec.
bool request(int job, const char* path, FlashCallback cb) {
    if (FlashAction != 0) return false;
    std::memset(FilePath, 0, sizeof FilePath);
    if (path) std::strncpy(FilePath, path, sizeof FilePath - 1);  // always terminated
    UserCB = cb;
    FlashJob = job;
    FlashAction = 2;
    return true;
}

} // namespace

void Flash_NANDCallback(s32 result, NANDCommandBlock*) {
    // The result is stored before the step moves, so a job that sees s+2 finds the matching
    // CBResult.
    CBResult = result;
    FlashTask = FlashTask + 1;
}

// Buffer pointers are dropped without being freed, so this belongs at start-up, before any job has
// borrowed memory.
void Flash_Init() {
    FlashAction = 0;
    FlashJob = JOB_NONE;
    UserCB = nullptr;
    WorkBuff = nullptr;
    SafeBuff = nullptr;
    SimpleSafe = 0;
    s32 r = NANDInit();
    if (r != NAND_RESULT_OK) {
        log_result("Flash_Init", r);
        FlashAction = 3;
    }
}

bool Flash_Exec() {
    if (FlashAction == 0 || FlashAction == 3) return false;
    if (FlashAction == 2) {
        FlashAction = 1;
        // Each job function reads step 0 as its start and sets its own first step, whatever the
        // last job left here.
        FlashTask = 0;
    }
    if (FlashAction == 1) {
        switch (FlashJob) {
        case JOB_CHKFILE: job_chkfile(); break;
        case JOB_SIZE: job_size(); break;
        case JOB_READ: job_read(); break;
        case JOB_WRITE: job_write(); break;
        case JOB_CREATE: job_single(100, "NANDCreateAsync", call_create); break;
        case JOB_DELETE: job_single(110, "NANDDeleteAsync", call_delete); break;
        case JOB_CHKFREE: job_chkfree(); break;
        default: end_job(FLASH_RESULT_ERROR); break;
        }
    }
    // Tested afresh because the job may have ended above; it is true again if the callback queued
    // another one.
    return FlashAction == 1 || FlashAction == 2;
}

bool Flash_IsAccess() { return FlashAction == 1 || FlashAction == 2; }

// Blocks of 16 KiB, rounded up: 0 gives 0, 1 and 16384 give 1, 16385 gives 2. The 64-bit sum keeps
// sizes near 4 GiB from wrapping.
u32 Flash_FileSizeToNANDBlock(u32 bytes) { return u32((u64(bytes) + 0x3FFF) >> 14); }

bool Flash_ChkFile(const char* path, FlashCallback cb) { return request(JOB_CHKFILE, path, cb); }

bool Flash_GetFileSize(const char* path, u32* size, FlashCallback cb) {
    // The check in request would come too late here: storing the parameters first would redirect
    // the job already running. The other calls that store parameters do the same.
    if (FlashAction != 0) return false;
    RWSize = size;
    return request(JOB_SIZE, path, cb);
}

// buf and readSize are filled during later Flash_Exec calls, so both must stay valid until the
// callback; readSize may be null.
bool Flash_LoadFile(const char* path, u32 size, void* buf, u32* readSize, FlashCallback cb) {
    if (FlashAction != 0) return false;
    Size = size;
    Buff = buf;
    RWSize = readSize;
    return request(JOB_READ, path, cb);
}

// buf is read when the write step is reached, and again on each retry, so it must stay valid and
// unchanged until the callback.
bool Flash_SaveFile(const char* path, u32 size, void* buf, u32* writtenSize, FlashCallback cb) {
    if (FlashAction != 0) return false;
    Size = size;
    Buff = buf;
    RWSize = writtenSize;
    return request(JOB_WRITE, path, cb);
}

bool Flash_CreateFile(const char* path, u8 perm, u8 attr, FlashCallback cb) {
    if (FlashAction != 0) return false;
    Perm = perm;
    Attr = attr;
    return request(JOB_CREATE, path, cb);
}

bool Flash_Delete(const char* path, FlashCallback cb) { return request(JOB_DELETE, path, cb); }

bool Flash_ChkFree(u32 blocks, u32 inodes, FlashCallback cb) {
    if (FlashAction != 0) return false;
    CheckBlock = blocks;
    CheckNode = inodes;
    return request(JOB_CHKFREE, nullptr, cb);
}
