// NAND stand-in: the flash file system is a directory tree under the save root. Paths are
// confined to it (no "..", no symbolic links). A simple safe write goes to a temporary file beside
// the target and is committed by rename after the file is synced, then the directory is synced, so
// a run killed at any moment leaves either the old file or the new one. Completions arrive in
// interrupt context at the next scheduling point.
#include "platform/nand/nand.h"
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "platform/endian.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"

namespace {

// A host-only suffix longer than any NAND name, so it never meets a file of the game.
const char kSafeSuffix[] = ".nand-safe-write";
// Relative NAND paths start here, and the home limits are measured on this folder.
const char kHome[] = "/title/00010000/47414d45/data";
// The save root's lock file: longer than any NAND name, so no listing or path of the game meets it.
const char kLockName[] = "game-save.lock";

// The console's per-title quota; the whole flash's free user area is a host choice.
constexpr u32 kHomeBlocks = 0x400;
constexpr u32 kHomeInodes = 0x21;
constexpr u32 kSysBlocks = 0x4400;
constexpr u32 kSysInodes = 0x1000;

// Settings shared by the calls in here, read and changed under g_lock. ready stays false until a
// root is set, either by the host or by ensure_ready on first use.
struct NandState {
    bool ready = false;
    bool causeSaid = false;  // the save folder's fault has been said on stderr
    std::string root;
    u32 homeBlocks = kHomeBlocks, homeInodes = kHomeInodes, sysBlocks = kSysBlocks, sysInodes = kSysInodes;
    NANDHostStepHook hook = nullptr;
};

// Recursive because a step hook runs while the lock is held and may itself call a function such as
// NANDHostPath, which takes the lock again.
std::recursive_mutex g_lock;
NandState g_nand;
int g_rootLockFd = -1;  // open for the life of the process once the root is held
std::string g_lockWhy;   // why the last hold was BLOCKED

// Tells the host's hook that a named point of a file operation has been reached, so that a test
// can interrupt there. Without a hook nothing happens.
void step(const char* name) {
    if (g_nand.hook) g_nand.hook(name);
}

// Makes every folder of the path; false with errno set at the first that is no folder.
bool mkdirs(const std::string& dir) {
    std::string cur;
    size_t i = 0;
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos) j = dir.size();
        cur = dir.substr(0, j);
        struct stat st;
        // For "/x/y" the first piece is empty and skipped, then "/x" and "/x/y" are made in turn.
        // An existing folder is no error.
        if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0) {
            if (errno != EEXIST) return false;
            // stat follows links, so a link to a folder is accepted on the way. errno is replaced
            // because callers pass it to say_host_cause, which has no reason listed for EEXIST.
            if (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
        }
        i = j + 1;
    }
    return true;
}

// A flash call failed with the host's error `e`: when the cause lies with the save folder (it cannot
// be written, it is no folder, its disc is full), the player is told once which folder and why; the
// game itself only sees a flash error.
void say_host_cause(int e) {
    const char* reason;
    switch (e) {
    case EACCES: case EPERM: case EROFS: reason = "not writable"; break;
    case ENOTDIR: reason = "not a folder"; break;
    case ENOSPC: case EDQUOT: reason = "its disc is full"; break;
    case EIO: reason = "its disc cannot be written"; break;
    default: return;
    }
    // Tested after the switch, so an error unrelated to the folder does not use up the single
    // message. set_root clears the flag, and a new folder can then be reported again.
    if (g_nand.causeSaid) return;
    g_nand.causeSaid = true;
    std::fprintf(stderr, "game: save folder %s: %s (%s); the game cannot save\n", g_nand.root.c_str(), reason,
                 std::strerror(e));
}

// Takes XDG_DATA_HOME, then .local/share under HOME, then the same under the current folder. A
// variable that is set but empty counts as unset.
std::string default_root() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg) base = xdg;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/game/nand";
}

// Trailing slashes are cut so that joined paths have no doubled slash and the comparisons of a
// host path with the root hold. A root of "/" itself is kept.
void set_root(const std::string& dir) {
    g_nand.causeSaid = false;
    g_nand.root = dir.empty() ? default_root() : dir;
    while (g_nand.root.size() > 1 && g_nand.root.back() == '/') g_nand.root.pop_back();
    g_nand.ready = true;
}

// The root from the options is applied only if none has been set yet, so an earlier
// NANDHostSetRoot wins.
void ensure_ready() {
    if (!g_nand.ready) set_root(hostOptions().save);
}

bool is_temp_name(const std::string& name) {
    // sizeof counts the closing zero, hence the minus one. The name must be longer than the
    // suffix: the bare suffix is not taken for a temporary.
    size_t n = sizeof kSafeSuffix - 1;
    return name.size() > n && name.compare(name.size() - n, n, kSafeSuffix) == 0;
}

// A NAND path made absolute and checked: components are names, never "." or "..".
bool normalize(const char* path, std::string* out) {
    if (!path || !*path || std::strlen(path) >= NAND_MAX_PATH) return false;
    // "save.dat" becomes kHome plus "/save.dat". The length limit above applies to the path as
    // given, before this joining.
    std::string p = path[0] == '/' ? std::string(path) : std::string(kHome) + "/" + path;
    std::string norm;
    size_t i = 1;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string c = p.substr(i, j - i);
        // Empty components are dropped, so "/a//b/" comes out as "/a/b", and a path of slashes
        // alone as "/".
        if (!c.empty()) {
            if (c == "." || c == ".." || c.size() > NAND_MAX_NAME || is_temp_name(c)) return false;
            norm += "/" + c;
        }
        i = j + 1;
    }
    *out = norm.empty() ? "/" : norm;
    return true;
}

// The host path of a NAND path, or "" when it is invalid or passes a symbolic link.
std::string host_path(const char* path) {
    std::string norm;
    if (!normalize(path, &norm)) return "";
    std::string cur = g_nand.root;
    if (norm == "/") return cur;
    size_t i = 1;
    while (i <= norm.size()) {
        size_t j = norm.find('/', i);
        if (j == std::string::npos) j = norm.size();
        cur += "/" + norm.substr(i, j - i);
        struct stat st;
        // Each step below the root is checked, not just the last, because a link in the middle
        // would lead out of the tree too. A component that does not exist passes, which w_create
        // relies on.
        if (lstat(cur.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "";
        i = j + 1;
    }
    return cur;
}

// "/a/b" gives "/a"; "/a" gives "/", as does a path without a slash.
std::string parent_of(const std::string& p) {
    size_t s = p.rfind('/');
    return s == std::string::npos || s == 0 ? "/" : p.substr(0, s);
}

// A created, renamed or deleted name lives in its folder, so the folder needs its own fsync before
// the change is sure to outlast a crash. Failures are ignored: the file operation itself has
// already succeeded.
void sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

struct Usage {
    u64 blocks = 0, inodes = 0;
};

// Adds up what a folder holds, without counting the folder itself. Each entry below it is one
// inode; other than folders, entries also take their size rounded up to whole blocks, so an empty
// file takes none and one byte takes one. A folder that cannot be opened adds nothing.
void walk(const std::string& dir, Usage* u) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n.size() > NAND_MAX_NAME) continue;  // host files: temporaries, remotes
        std::string p = dir + "/" + n;
        struct stat st;
        // lstat does not follow links, so the walk cannot leave the tree or run in a circle.
        if (lstat(p.c_str(), &st) != 0) continue;
        u->inodes++;
        if (S_ISDIR(st.st_mode)) walk(p, u);
        else u->blocks += (u64(st.st_size) + NAND_FS_BLOCK_SIZE - 1) / NAND_FS_BLOCK_SIZE;
    }
    closedir(d);
}

// Returns a set of flags, 0 meaning that the request fits under both limits. The tree is measured
// anew on each call, so no running total can drift from the disc. With the default of 33 home
// inodes, a 33rd entry is accepted and a 34th sets NAND_CHECK_HOME_NO_INODES.
u32 check_answer(u32 blocks, u32 inodes) {
    s32 v;
    if (hostFaultTake("nand.answer", &v)) return u32(v);
    Usage home, all;
    walk(g_nand.root + kHome, &home);
    // The walk from the root includes the home folder, so home files count against both limits.
    walk(g_nand.root, &all);
    u32 a = 0;
    if (home.blocks + blocks > g_nand.homeBlocks) a |= NAND_CHECK_HOME_NO_SPACE;
    if (home.inodes + inodes > g_nand.homeInodes) a |= NAND_CHECK_HOME_NO_INODES;
    if (all.blocks + blocks > g_nand.sysBlocks) a |= NAND_CHECK_SYS_NO_SPACE;
    if (all.inodes + inodes > g_nand.sysInodes) a |= NAND_CHECK_SYS_NO_INODES;
    return a;
}

void remove_temps(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    // Names are gathered first and removed after closedir, since deleting while readdir runs may
    // disturb the listing. It also means that the recursion holds no folder open while it goes
    // deeper.
    std::vector<std::string> sub, temps;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string p = dir + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) sub.push_back(p);
        else if (is_temp_name(n)) temps.push_back(p);
    }
    closedir(d);
    for (auto& t : temps) unlink(t.c_str());
    for (auto& s : sub) remove_temps(s);
}

// A queued operation: its work runs at completion, then the callback.
struct Op {
    s32 (*work)(Op*);
    NANDCallback cb;
    NANDCommandBlock* block;
    // info, buf and out are the caller's own memory and must stay valid until the callback; only
    // the path is copied into the operation.
    NANDFileInfo* info;
    std::string path;
    void* buf;
    u32 length;
    u32* out;
    u32 inodes;
    u8 mode;
    // Name under which a test can force this operation's result.
    const char* fault;
};

// Runs a queued operation and then reports it. A forced fault replaces the work entirely: the file
// is not touched and the forced value becomes the result.
void complete(void* arg) {
    Op* op = static_cast<Op*>(arg);
    s32 result;
    {
        std::lock_guard<std::recursive_mutex> l(g_lock);
        s32 v;
        if (op->fault && hostFaultTake(op->fault, &v)) {
            result = v;
            // a failed close or cancel of a safe write leaves nothing half-done behind
            if (op->info && op->info->hostSafe && op->info->hostFd >= 0 &&
                (std::strcmp(op->fault, "nand.safeclose") == 0 || std::strcmp(op->fault, "nand.safecancel") == 0)) {
                ::close(op->info->hostFd);
                // Only the temporary is removed, so the target keeps its old content, just as
                // after a genuine failure of the commit.
                unlink((host_path(op->info->hostPath) + kSafeSuffix).c_str());
                op->info->hostFd = -1;
                op->info->hostSafe = false;
            }
        } else {
            result = op->work(op);
        }
    }
    // What the callback needs is copied out because the operation is freed first. The callback
    // runs after the lock is released and may queue the next operation.
    NANDCallback cb = op->cb;
    NANDCommandBlock* block = op->block;
    delete op;
    if (cb) cb(result, block);
}

// NAND_RESULT_OK here means only that the work is queued. The outcome of the operation itself
// reaches the caller through the callback.
s32 post(Op* op) {
    OSHostPostEvent(OSHostNow(), complete, op);
    return NAND_RESULT_OK;
}

Op* make(s32 (*work)(Op*), const char* fault, NANDCallback cb, NANDCommandBlock* block) {
    // The empty braces set every field to null or zero, so callers fill in only what their work
    // function reads. post hands the operation to complete, which deletes it.
    Op* op = new Op{};
    op->work = work;
    op->fault = fault;
    op->cb = cb;
    op->block = block;
    if (block) block->hostCb = cb;
    return op;
}

// Turns a host error into the game's code and, on the way, lets say_host_cause speak up when the
// save folder is at fault. Errors not listed become fatal.
s32 errno_result(int e) {
    say_host_cause(e);
    switch (e) {
    case ENOENT: case ENOTDIR: return NAND_RESULT_NOEXISTS;
    case EEXIST: return NAND_RESULT_EXISTS;
    case ENOTEMPTY: return NAND_RESULT_NOTEMPTY;
    case EACCES: case EPERM: return NAND_RESULT_ACCESS;
    case ENOSPC: return NAND_RESULT_MAXBLOCKS;
    case EISDIR: case EINVAL: return NAND_RESULT_INVALID;
    default: return NAND_RESULT_FATAL_ERROR;
    }
}

// Writes everything or returns false, in which case some of the bytes may already be in the file.
// Offsets are explicit, so the descriptor's own position plays no part.
bool write_all(int fd, const u8* p, u32 len, off_t at, bool steps) {
    u32 done = 0;
    while (done < len) {
        // Pieces of at most 64 KB let the step hook fire in the middle of a large write: 150000
        // bytes go out as 65536, 65536 and 18928 if the host takes each in full.
        u32 piece = std::min<u32>(len - done, 0x10000);
        ssize_t n = pwrite(fd, p + done, piece, at + done);
        // A signal before any byte was written is no failure; the same piece is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that makes no progress without an error is treated as a full disc.
            say_host_cause(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += u32(n);
        if (steps) step("safe-write");
    }
    return true;
}

// Opens an existing regular file; it never creates one. info is filled only on success, so a
// failed open leaves the caller's structure as it was.
s32 open_file(const std::string& hp, NANDFileInfo* info, u8 mode) {
    struct stat st;
    if (stat(hp.c_str(), &st) != 0) return errno_result(errno);
    if (!S_ISREG(st.st_mode)) return NAND_RESULT_INVALID;
    // Both access bits must be set for read and write together; testing for any common bit would
    // open a read-only request for writing.
    int flags = (mode & NAND_ACCESS_RW) == NAND_ACCESS_RW ? O_RDWR : (mode & NAND_ACCESS_WRITE) ? O_WRONLY : O_RDONLY;
    int fd = ::open(hp.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno_result(errno);
    info->hostFd = fd;
    info->hostPos = 0;
    info->hostMode = mode;
    info->hostSafe = false;
    return NAND_RESULT_OK;
}

s32 w_open(Op* op) {
    std::string hp = host_path(op->path.c_str());
    if (hp.empty()) return NAND_RESULT_INVALID;
    s32 r = open_file(hp, op->info, op->mode);
    // The NAND path is stored, not the host path, so it is checked again whenever it is turned
    // into a host path.
    if (r == NAND_RESULT_OK) std::snprintf(op->info->hostPath, sizeof op->info->hostPath, "%s", op->path.c_str());
    return r;
}

s32 w_close(Op* op) {
    if (op->info->hostFd < 0) return NAND_RESULT_INVALID;
    ::close(op->info->hostFd);
    // -1 marks the structure as closed, so a second close answers NAND_RESULT_INVALID instead of
    // closing a descriptor that may by then belong to another file.
    op->info->hostFd = -1;
    return NAND_RESULT_OK;
}

s32 w_length(Op* op) {
    struct stat st;
    if (op->info->hostFd < 0 || fstat(op->info->hostFd, &st) != 0) return NAND_RESULT_INVALID;
    *op->out = u32(st.st_size);
    return NAND_RESULT_OK;
}

// Reads from the stored position and returns the number of bytes, which is smaller than asked only
// at the end of the file. After an error the position has not moved.
s32 w_read(Op* op) {
    NANDFileInfo* fi = op->info;
    if (fi->hostFd < 0 || !(fi->hostMode & NAND_ACCESS_READ)) return NAND_RESULT_ACCESS;
    u8* dst = static_cast<u8*>(op->buf);
    u32 done = 0;
    while (done < op->length) {
        // The host may deliver fewer bytes than asked, so the loop goes on until the length is met
        // or the file ends.
        ssize_t n = pread(fi->hostFd, dst + done, op->length - done, off_t(fi->hostPos) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return NAND_RESULT_FATAL_ERROR;
        if (n == 0) break;
        done += u32(n);
    }
    fi->hostPos += done;
    return s32(done);
}

s32 w_write(Op* op) {
    NANDFileInfo* fi = op->info;
    if (fi->hostFd < 0 || !(fi->hostMode & NAND_ACCESS_WRITE)) return NAND_RESULT_ACCESS;
    struct stat st;
    if (fstat(fi->hostFd, &st) != 0) return NAND_RESULT_FATAL_ERROR;
    // Computed in 64 bits so that position plus length cannot wrap around and slip past the size
    // check.
    u64 end = u64(fi->hostPos) + op->length;
    if (end > u64(st.st_size)) {
        // Only blocks that are new count against the limit. Growing from 1 byte to a full block
        // adds none; one byte more adds one. Writing inside the present size needs no check at
        // all.
        u32 grow = u32((end + NAND_FS_BLOCK_SIZE - 1) / NAND_FS_BLOCK_SIZE -
                       (u64(st.st_size) + NAND_FS_BLOCK_SIZE - 1) / NAND_FS_BLOCK_SIZE);
        if (grow && (check_answer(grow, 0) & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE)))
            return NAND_RESULT_MAXBLOCKS;
    }
    if (!write_all(fi->hostFd, static_cast<const u8*>(op->buf), op->length, off_t(fi->hostPos), fi->hostSafe))
        return NAND_RESULT_FATAL_ERROR;
    // The position moves only after the whole write succeeded, so a caller that tries again writes
    // to the same place.
    fi->hostPos += op->length;
    return s32(op->length);
}

// Prepares a safe write: copies the target into a temporary beside it and points info at the copy.
// Later reads and writes go to the copy until w_safe_close renames it or w_safe_cancel discards
// it. The target must already exist.
s32 w_safe_open(Op* op) {
    std::string hp = host_path(op->path.c_str());
    if (hp.empty()) return NAND_RESULT_INVALID;
    NANDFileInfo orig;
    s32 r = open_file(hp, &orig, NAND_ACCESS_READ);
    if (r != NAND_RESULT_OK) return r;
    std::string tmp = hp + kSafeSuffix;
    // O_TRUNC clears whatever an earlier broken attempt left under this name. The file lies in the
    // target's own folder because rename cannot cross file systems.
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        ::close(orig.hostFd);
        return errno_result(errno);
    }
    // the temporary file starts as a copy, so a partial write keeps the rest of the file
    std::vector<u8> chunk(0x10000);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = pread(orig.hostFd, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        // Zero is the normal end of the file and a negative count an error; ok tells them apart
        // after the loop.
        if (n <= 0) break;
        if (!write_all(fd, chunk.data(), u32(n), at, false)) {
            ok = false;
            break;
        }
        at += n;
    }
    ::close(orig.hostFd);
    if (!ok) {
        ::close(fd);
        unlink(tmp.c_str());
        return NAND_RESULT_FATAL_ERROR;
    }
    step("safe-open");
    NANDFileInfo* fi = op->info;
    // info is filled last, when the copy is complete, so a failed open never leaves it pointing at
    // a partial temporary.
    fi->hostFd = fd;
    fi->hostPos = 0;
    fi->hostMode = op->mode;
    fi->hostSafe = true;
    std::snprintf(fi->hostPath, sizeof fi->hostPath, "%s", op->path.c_str());
    return NAND_RESULT_OK;
}

s32 w_safe_close(Op* op) {
    NANDFileInfo* fi = op->info;
    if (fi->hostFd < 0 || !fi->hostSafe) return NAND_RESULT_INVALID;
    std::string hp = host_path(fi->hostPath);
    std::string tmp = hp + kSafeSuffix;
    // The data must be on the disc before the rename. In the other order a crash could leave the
    // new name with missing content and the old file gone.
    bool ok = fsync(fi->hostFd) == 0;
    ::close(fi->hostFd);
    // Cleared before the outcome is known: whether the commit succeeds or fails, the handle is
    // spent and cannot be closed again.
    fi->hostFd = -1;
    fi->hostSafe = false;
    step("safe-sync");
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    // If anything failed, the temporary is dropped and the old file stays.
    if (!ok || hp.empty() || rename(tmp.c_str(), hp.c_str()) != 0) {
        if (!hp.empty()) say_host_cause(errno);
        unlink(tmp.c_str());
        return NAND_RESULT_FATAL_ERROR;
    }
    step("safe-rename");
    sync_dir(parent_of(hp));
    step("safe-dirsync");
    return NAND_RESULT_OK;
}

s32 w_safe_cancel(Op* op) {
    NANDFileInfo* fi = op->info;
    // Cancelling twice, or after the close, is therefore harmless and reports success.
    if (fi->hostFd < 0 || !fi->hostSafe) return NAND_RESULT_OK;  // nothing open: nothing to discard
    ::close(fi->hostFd);
    fi->hostFd = -1;
    fi->hostSafe = false;
    unlink((host_path(fi->hostPath) + kSafeSuffix).c_str());
    return NAND_RESULT_OK;
}

s32 w_create(Op* op) {
    std::string hp = host_path(op->path.c_str());
    // The root itself is refused, since it is the whole flash and not an entry in it.
    if (hp.empty() || hp == g_nand.root) return NAND_RESULT_INVALID;
    struct stat st;
    if (lstat(hp.c_str(), &st) == 0) return NAND_RESULT_EXISTS;
    // Parent folders are not made on demand; a missing one is reported to the game.
    if (stat(parent_of(hp).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return NAND_RESULT_NOEXISTS;
    // A new file is empty, so it asks for one inode and no blocks.
    u32 a = check_answer(0, 1);
    if (a & (NAND_CHECK_HOME_NO_INODES | NAND_CHECK_SYS_NO_INODES)) return NAND_RESULT_MAXFILES;
    // O_EXCL makes the host refuse if the name has appeared since the check above, so an existing
    // file is never opened as if it were new.
    int fd = ::open(hp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno_result(errno);
    fsync(fd);
    ::close(fd);
    sync_dir(parent_of(hp));
    step("create");
    return NAND_RESULT_OK;
}

s32 w_delete(Op* op) {
    std::string hp = host_path(op->path.c_str());
    if (hp.empty() || hp == g_nand.root) return NAND_RESULT_INVALID;
    struct stat st;
    if (lstat(hp.c_str(), &st) != 0) return NAND_RESULT_NOEXISTS;
    // rmdir takes only empty folders; a filled one comes back as NAND_RESULT_NOTEMPTY and nothing
    // in it is lost.
    int r = S_ISDIR(st.st_mode) ? rmdir(hp.c_str()) : unlink(hp.c_str());
    if (r != 0) return errno_result(errno);
    sync_dir(parent_of(hp));
    step("delete");
    return NAND_RESULT_OK;
}

s32 w_check(Op* op) {
    *op->out = check_answer(op->length, op->inodes);
    return NAND_RESULT_OK;
}

// Refusals at the call (before anything is queued).
s32 refuse_info(NANDFileInfo* info) { return info ? NAND_RESULT_OK : NAND_RESULT_INVALID; }

} // namespace

// Closing the descriptor gives up the lock on the old root. The new root is not locked until
// NANDHostLockRoot is called again.
void NANDHostSetRoot(const std::string& dir) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (g_rootLockFd >= 0) {  // the hold was on the root before
        ::close(g_rootLockFd);
        g_rootLockFd = -1;
    }
    set_root(dir);
}

const std::string& NANDHostGetRoot() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    return g_nand.root;
}

const std::string& NANDHostLockWhy() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    return g_lockWhy;
}

// Claims the save root for this process. HELD means it is ours, also on a repeated call; IN_USE
// that another holder has it; NONE that the folder or its lock file could not be made or opened;
// BLOCKED that something prevents locking, with the reason in g_lockWhy.
NANDHostLock NANDHostLockRoot() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    if (g_rootLockFd >= 0) return NANDHostLock::HELD;
    if (!mkdirs(g_nand.root)) return NANDHostLock::NONE;
    const std::string path = g_nand.root + "/" + kLockName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // flock needs no write access, so a root that is only readable can still be locked through an
    // existing lock file.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Something other than a file in the lock's place (a folder, a link, even one to nowhere)
        // would let a second game in unseen: the folder is not used.
        const int err = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return NANDHostLock::NONE;
        g_lockWhy = path + (S_ISLNK(st.st_mode)   ? " is a link"
                            : S_ISDIR(st.st_mode) ? " is a folder"
                                                  : " is not a file (" + std::string(std::strerror(err)) + ")");
        return NANDHostLock::BLOCKED;
    }
    // The open can also succeed on something like a device or a pipe, so the type is checked on
    // the descriptor itself.
    if (struct stat st {}; ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        g_lockWhy = path + " is not a file";
        return NANDHostLock::BLOCKED;
    }
    // LOCK_NB returns at once instead of waiting for the other holder to quit. A signal just means
    // another try.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return NANDHostLock::IN_USE;
        g_lockWhy = path + " cannot be locked (" + std::strerror(err) + ")";
        return NANDHostLock::BLOCKED;
    }
    // The descriptor is kept because the lock lasts only as long as it is open; the host drops it
    // when the process ends, even if killed.
    g_rootLockFd = fd;
    return NANDHostLock::HELD;
}

std::string NANDHostPath(const char* path) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    return host_path(path);
}

const char* NANDHostHomeDir() { return kHome; }

// New limits apply from the next check on. Files already stored beyond them stay; only growth and
// new files are refused.
void NANDHostSetLimits(u32 homeBlocks, u32 homeInodes, u32 sysBlocks, u32 sysInodes) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_nand.homeBlocks = homeBlocks;
    g_nand.homeInodes = homeInodes;
    g_nand.sysBlocks = sysBlocks;
    g_nand.sysInodes = sysInodes;
}

void NANDHostResetLimits() { NANDHostSetLimits(kHomeBlocks, kHomeInodes, kSysBlocks, kSysInodes); }

void NANDHostSetStepHook(NANDHostStepHook hook) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_nand.hook = hook;
}

// Makes the root and the home folder and clears leftovers. It must run before any safe write is
// open, because remove_temps would delete that write's temporary as well.
s32 NANDInit() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    s32 v;
    if (hostFaultTake("nand.init", &v)) return v;
    if (!mkdirs(g_nand.root + kHome)) {
        say_host_cause(errno);
        return NAND_RESULT_FATAL_ERROR;
    }
    remove_temps(g_nand.root);  // a run killed during a safe write left its temporary file
    return NAND_RESULT_OK;
}

s32 NANDOpenAsync(const char* path, NANDFileInfo* info, u8 mode, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    // Refused at the call: nothing is queued and the callback will not run. At least one of the
    // read and write bits is required.
    if (!path || refuse_info(info) || !(mode & NAND_ACCESS_RW)) return NAND_RESULT_INVALID;
    Op* op = make(w_open, "nand.open", cb, block);
    op->path = path;
    op->info = info;
    op->mode = mode;
    return post(op);
}

s32 NANDCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (refuse_info(info)) return NAND_RESULT_INVALID;
    Op* op = make(w_close, "nand.close", cb, block);
    op->info = info;
    return post(op);
}

s32 NANDGetLengthAsync(NANDFileInfo* info, u32* length, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (refuse_info(info) || !length) return NAND_RESULT_INVALID;
    Op* op = make(w_length, "nand.length", cb, block);
    op->info = info;
    op->out = length;
    return post(op);
}

s32 NANDReadAsync(NANDFileInfo* info, void* buf, u32 length, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    // The result is a signed count with negative values for errors, so longer requests could not
    // be reported. A null buffer is accepted only with length 0.
    if (refuse_info(info) || (!buf && length) || length > 0x7FFFFFFF) return NAND_RESULT_INVALID;
    Op* op = make(w_read, "nand.read", cb, block);
    op->info = info;
    op->buf = buf;
    op->length = length;
    return post(op);
}

s32 NANDWriteAsync(NANDFileInfo* info, const void* buf, u32 length, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (refuse_info(info) || (!buf && length) || length > 0x7FFFFFFF) return NAND_RESULT_INVALID;
    Op* op = make(w_write, "nand.write", cb, block);
    op->info = info;
    // The cast only fits the shared field; w_write just reads from it. The bytes are not copied,
    // so the caller must leave them unchanged until the callback.
    op->buf = const_cast<void*>(buf);
    op->length = length;
    return post(op);
}

s32 NANDSimpleSafeOpenAsync(const char* path, NANDFileInfo* info, u8 mode, void* buf, u32 length, NANDCallback cb,
                            NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    // The caller's buffer is only checked here; w_safe_open copies through a buffer of its own.
    if (!path || refuse_info(info) || !buf || length < NAND_FS_BLOCK_SIZE || !(mode & NAND_ACCESS_RW))
        return NAND_RESULT_INVALID;
    Op* op = make(w_safe_open, "nand.safeopen", cb, block);
    op->path = path;
    op->info = info;
    op->mode = mode;
    return post(op);
}

s32 NANDSimpleSafeCloseAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (refuse_info(info)) return NAND_RESULT_INVALID;
    Op* op = make(w_safe_close, "nand.safeclose", cb, block);
    op->info = info;
    return post(op);
}

s32 NANDSimpleSafeCancelAsync(NANDFileInfo* info, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    if (refuse_info(info)) return NAND_RESULT_INVALID;
    Op* op = make(w_safe_cancel, "nand.safecancel", cb, block);
    op->info = info;
    return post(op);
}

s32 NANDCreateAsync(const char* path, u8 perm, u8 attr, NANDCallback cb, NANDCommandBlock* block) {
    (void)perm;  // the host's own permissions apply; the game only ever asks for owner read/write
    (void)attr;
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    if (!path) return NAND_RESULT_INVALID;
    Op* op = make(w_create, "nand.create", cb, block);
    op->path = path;
    return post(op);
}

s32 NANDDeleteAsync(const char* path, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    if (!path) return NAND_RESULT_INVALID;
    Op* op = make(w_delete, "nand.delete", cb, block);
    op->path = path;
    return post(op);
}

s32 NANDCheckAsync(u32 fsBlocks, u32 inodes, u32* answer, NANDCallback cb, NANDCommandBlock* block) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    if (!answer) return NAND_RESULT_INVALID;
    Op* op = make(w_check, "nand.check", cb, block);
    // The length field carries the block count for this operation; w_check reads it that way.
    op->length = fsBlocks;
    op->inodes = inodes;
    op->out = answer;
    return post(op);
}

// The immediate form of NANDCheckAsync: the answer is written before it returns, with no callback.
s32 NANDCheck(u32 fsBlocks, u32 inodes, u32* answer) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    s32 v;
    if (hostFaultTake("nand.check", &v)) return v;
    if (!answer) return NAND_RESULT_INVALID;
    *answer = check_answer(fsBlocks, inodes);
    return NAND_RESULT_OK;
}

// With a null nameList it only reports how many names there are. Otherwise num gives the room in
// entries on entry and the number filled on return.
s32 NANDReadDir(const char* path, char* nameList, u32* num) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    s32 v;
    if (hostFaultTake("nand.readdir", &v)) return v;
    if (!num) return NAND_RESULT_INVALID;
    std::string hp = host_path(path);
    if (hp.empty()) return NAND_RESULT_INVALID;
    DIR* d = opendir(hp.c_str());
    if (!d) return errno_result(errno);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n.size() > NAND_MAX_NAME) continue;  // temporaries and host files
        names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());  // the host's order is not stable from run to run
    if (!nameList) {
        *num = u32(names.size());
        return NAND_RESULT_OK;
    }
    // Names beyond the caller's room are left out without an error; asking for the count first
    // avoids that.
    u32 n = std::min<u32>(*num, u32(names.size()));
    for (u32 i = 0; i < n; i++) {
        // Each entry has a fixed width of NAND_MAX_NAME + 1 and is zeroed first, so even a name of
        // full length ends in a zero.
        std::memset(nameList + i * (NAND_MAX_NAME + 1), 0, NAND_MAX_NAME + 1);
        std::memcpy(nameList + i * (NAND_MAX_NAME + 1), names[i].data(), names[i].size());
    }
    *num = n;
    return NAND_RESULT_OK;
}

s32 NANDGetType(const char* path, u8* type) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    s32 v;
    if (hostFaultTake("nand.gettype", &v)) return v;
    if (!type) return NAND_RESULT_INVALID;
    std::string hp = host_path(path);
    if (hp.empty()) return NAND_RESULT_INVALID;
    struct stat st;
    // Any failure to look at the entry counts as not existing, and type is then left unchanged.
    if (lstat(hp.c_str(), &st) != 0) return NAND_RESULT_NOEXISTS;
    *type = S_ISDIR(st.st_mode) ? NAND_TYPE_DIR : S_ISREG(st.st_mode) ? NAND_TYPE_FILE : NAND_TYPE_NONE;
    return NAND_RESULT_OK;
}

void NANDInitBanner(void* banner, u32 flag, const u16* title, const u16* comment) {
    u8* b = static_cast<u8*>(banner);
    // Only the first 0xA0 bytes, the header and both texts, are cleared; whatever follows in the
    // banner is left to the caller.
    std::memset(b, 0, 0xA0);
    // The fields are stored big-endian whatever the host's order, and copied by memcpy so that the
    // banner needs no particular alignment.
    be<u32> sig(NAND_BANNER_SIGNATURE), fl(flag);
    be<u16> speed(0xAAAA);  // eight icons, each at normal speed
    std::memcpy(b + 0, &sig, 4);
    std::memcpy(b + 4, &fl, 4);
    std::memcpy(b + 8, &speed, 2);
    const u16* texts[2] = {title, comment};
    for (int t = 0; t < 2; t++) {
        // A missing text leaves its field all zero, which reads as an empty string.
        if (!texts[t]) continue;
        // Stops one short of the limit, so a longer text is cut and still ends in a zero from the
        // clearing above.
        for (u32 i = 0; i + 1 < NAND_BANNER_TITLE_MAX && texts[t][i]; i++) {
            be<u16> c(texts[t][i]);
            // The title starts at 0x20 and the comment at 0x60, two bytes a character: the
            // comment's third character goes to 0x20 + 0x40 + 4 = 0x64.
            std::memcpy(b + 0x20 + t * 0x40 + i * 2, &c, 2);
        }
    }
}
