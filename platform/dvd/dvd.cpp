// DVD stand-in: disc files are files under the root directory. A path that leaves the root (by
// "..", or a symbolic link pointing out) does not exist. Reads complete in interrupt context at the
// next scheduling point or after the configured latency.
#include "platform/dvd/dvd.h"
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "platform/dvd/dvd_host.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"
#include "platform/os/os_host.h"

namespace {

struct DvdState {
    bool ready = false;
    std::string root;                   // real path of the disc root, no trailing slash
    std::vector<std::string> entries;   // entry number -> real path
    // Like the console's file table, the mapping of paths to entries is made once per root: a path
    // resolved (realpath costs a system call per component) is looked up again without it. The
    // file behind an entry is still checked at every open.
    std::map<std::string, s32> byPath;  // disc path (no leading '/') -> entry number
    std::map<std::string, s32> byReal;  // real path -> entry number
    s64 latencyUs = 0;
    u64 reads = 0;
};

std::recursive_mutex g_lock;
DvdState g_dvd;

// Disc files stay open once opened: opening one again costs one stat instead of stat, open, fstat
// and close, as long as its path still names the same unchanged file. A kept file the path no
// longer names (or of an earlier root) is retired, and closed when its last user closes it.
struct KeptFile {
    s32 entry;
    int fd;
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    int users;
    bool live;
    bool watched;  // found unchanged at its path with the watches below in place, nothing seen since
};
std::vector<KeptFile> g_kept;

// Watches (inotify) on each kept file, the folders from it up to the root, and the root's own name
// in its parent: while none of them has reported anything since a kept file was last found at its
// path, the path still names it, and reading the empty queue is all an open costs (a stat resolves
// the whole path). Any report sends the next opens back to the stat. Changes further up than the
// root's parent go unseen.
int g_notify = -1;      // the inotify descriptor, -1 when there is none
bool g_notifyTried;     // one try per root
int g_rootWatch = -1;   // the watch on the root's parent, which reports only the root's own name
std::string g_rootName;

// Even an empty read costs a system call per open. Where it can, the descriptor raises SIGIO when
// it queues a report; the handler only marks it, and the queue is read once something is marked.
// A change made by this process is marked before its system call returns.
bool g_signalled;                      // g_notify raises SIGIO for its reports
std::atomic<bool> g_marked{true};      // a report may be queued

void on_report(int) { g_marked.store(true); }

// Asks for SIGIO on reports, unless something else already handles or ignores the signal.
void signal_reports() {
    struct sigaction old;
    if (sigaction(SIGIO, nullptr, &old) != 0) return;
    if ((old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != on_report)) return;
    struct sigaction sa = {};
    sa.sa_handler = on_report;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGIO, &sa, nullptr) != 0) return;
    const int fl = fcntl(g_notify, F_GETFL);
    if (fl < 0 || fcntl(g_notify, F_SETOWN, getpid()) != 0 || fcntl(g_notify, F_SETFL, fl | O_ASYNC) != 0) return;
    g_marked.store(true);
    g_signalled = true;
}

void drop_watches() {
    if (g_notify >= 0) ::close(g_notify);
    g_notify = -1;
    g_notifyTried = false;
    g_rootWatch = -1;
    g_signalled = false;
}

constexpr u32 kChanged = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                         IN_DELETE_SELF | IN_MOVE_SELF;

// Watches a kept file at its real path, its folders and the root; false when that cannot be done.
// Added again at every stat: a watch stays with the file or folder it was added on, which may no
// longer be the one at the path (adding one on a file or folder already watched changes nothing).
bool watch_kept(const std::string& real, const std::string& root) {
    if (g_notify < 0 && !g_notifyTried) {
        g_notifyTried = true;
        g_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const size_t slash = root.rfind('/');
        if (g_notify >= 0 && slash != std::string::npos) {
            const std::string parent = slash == 0 ? "/" : root.substr(0, slash);
            g_rootName = root.substr(slash + 1);
            g_rootWatch = inotify_add_watch(g_notify, parent.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
            if (g_rootWatch < 0) drop_watches(), g_notifyTried = true;
        }
        if (g_notify >= 0) signal_reports();
    }
    if (g_notify < 0) return false;
    if (inotify_add_watch(g_notify, real.c_str(), kChanged) < 0) return false;
    for (size_t at = real.rfind('/'); at != std::string::npos && at >= root.size(); at = real.rfind('/', at - 1)) {
        if (inotify_add_watch(g_notify, real.substr(0, at).c_str(), kChanged | IN_ONLYDIR) < 0) return false;
        if (at == root.size()) break;
    }
    return true;
}

// Reads what the watches reported; true when something may have changed since the last call.
bool notified() {
    if (g_notify < 0) return true;
    // Unmarked before the read: a report queued after it marks again.
    if (g_signalled && !g_marked.exchange(false)) return false;
    bool changed = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(g_notify, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return changed || errno != EAGAIN;
        if (n == 0) return true;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* ev = reinterpret_cast<const inotify_event*>(buf + at);
            // In the root's parent only the root's own name matters.
            if (ev->wd != g_rootWatch || (ev->mask & IN_Q_OVERFLOW) || (ev->len && g_rootName == ev->name)) changed = true;
            at += ssize_t(sizeof(inotify_event) + ev->len);
        }
    }
}

bool same_file(const struct stat& st, const KeptFile& k) {
    return st.st_dev == k.dev && st.st_ino == k.ino && st.st_size == k.size && st.st_mtim.tv_sec == k.mtime.tv_sec &&
           st.st_mtim.tv_nsec == k.mtime.tv_nsec;
}

// Retires a kept file: closed now if nobody reads it, else by its last user.
void retire(size_t i) {
    if (g_kept[i].users > 0) {
        g_kept[i].live = false;
        return;
    }
    ::close(g_kept[i].fd);
    g_kept.erase(g_kept.begin() + long(i));
}

void release_kept(int fd) {
    for (size_t i = 0; i < g_kept.size(); i++) {
        if (g_kept[i].fd != fd) continue;
        if (g_kept[i].users > 0) g_kept[i].users--;
        if (!g_kept[i].live) retire(i);
        return;
    }
}

std::string exe_dir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    std::string s(buf);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

void set_root(const std::string& dir) {
    std::string d = dir.empty() ? exe_dir() + "/disc" : dir;
    char real[PATH_MAX];
    g_dvd.root = realpath(d.c_str(), real) ? std::string(real) : d;
    while (g_dvd.root.size() > 1 && g_dvd.root.back() == '/') g_dvd.root.pop_back();
    g_dvd.entries.clear();
    g_dvd.byPath.clear();
    g_dvd.byReal.clear();
    for (size_t i = g_kept.size(); i-- > 0;)
        if (g_kept[i].live) retire(i);
    drop_watches();
    g_dvd.ready = true;
}

void ensure_ready() {
    if (!g_dvd.ready) {
        set_root(hostOptions().disc);
        g_dvd.latencyUs = hostOptions().dvdLatencyUs;
    }
}

// Only regular files are disc files: opening a FIFO blocks forever, a directory never opens. A
// real path never ends in a symbolic link; one found there later (pointing who knows where) is
// not the disc file.
bool regular_file(const std::string& real) {
    struct stat st;
    return lstat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The kept file of an entry when it is still the one at its path with nothing reported since, or
// g_kept.size().
size_t kept_watched(s32 entry) {
    if (notified())
        for (KeptFile& kf : g_kept) kf.watched = false;
    for (size_t k = 0; k < g_kept.size(); k++)
        if (g_kept[k].live && g_kept[k].entry == entry) return g_kept[k].watched ? k : g_kept.size();
    return g_kept.size();
}
bool still_kept(s32 entry) { return kept_watched(entry) < g_kept.size(); }

// The real path of a disc path (leading slashes gone), or "" when it does not exist or lies
// outside the root.
std::string resolve(const std::string& p) {
    std::string full = g_dvd.root + "/" + p;
    char real[PATH_MAX];
    if (!realpath(full.c_str(), real)) return "";
    std::string r(real);
    if (r != g_dvd.root && r.compare(0, g_dvd.root.size() + 1, g_dvd.root + "/") != 0) return "";
    return r;
}

// The entry number of a disc path, or -1. A path seen before skips the resolution; `check` then
// still asks that its file be a regular file now (an open checks that itself).
s32 entry_of(const char* path, bool check) {
    if (!path) return -1;
    while (*path == '/') path++;
    const std::string p = path;
    const auto seen = g_dvd.byPath.find(p);
    if (seen != g_dvd.byPath.end())
        return !check || still_kept(seen->second) || regular_file(g_dvd.entries[size_t(seen->second)]) ? seen->second
                                                                                                          : -1;
    const std::string r = resolve(p);
    if (r.empty() || !regular_file(r)) return -1;
    const auto known = g_dvd.byReal.find(r);
    s32 e;
    if (known != g_dvd.byReal.end()) {
        e = known->second;
    } else {
        e = s32(g_dvd.entries.size());
        g_dvd.entries.push_back(r);
        g_dvd.byReal.emplace(r, e);
    }
    g_dvd.byPath.emplace(p, e);
    return e;
}

bool open_entry(s32 entry, DVDFileInfo* fi) {
    s32 v;
    if (hostFaultTake("dvd.open", &v)) return false;
    if (entry < 0 || size_t(entry) >= g_dvd.entries.size()) return false;
    // Checked again here (the file may have been replaced since), and opened without blocking in
    // case it turns into a FIFO between the check and the open.
    const std::string& real = g_dvd.entries[size_t(entry)];
    if (notified())
        for (KeptFile& kf : g_kept) kf.watched = false;
    size_t k = 0;
    while (k < g_kept.size() && !(g_kept[k].live && g_kept[k].entry == entry)) k++;
    int fd = -1;
    off_t size;
    if (k < g_kept.size() && g_kept[k].watched) {
        fd = g_kept[k].fd;
        size = g_kept[k].size;
        g_kept[k].users++;
    } else {
        // Watched before the stat: a change after it is reported.
        const bool watched = watch_kept(real, g_dvd.root);
        struct stat st;
        if (lstat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (k < g_kept.size() && same_file(st, g_kept[k])) {
            fd = g_kept[k].fd;
            g_kept[k].users++;
            g_kept[k].watched = watched;
        } else {
            if (k < g_kept.size()) retire(k);
            fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
            if (fd < 0) return false;
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFll) {
                ::close(fd);
                return false;
            }
            g_kept.push_back(KeptFile{entry, fd, st.st_dev, st.st_ino, st.st_size, st.st_mtim, 1, true, watched});
        }
        size = st.st_size;
    }
    u32 serial = fi->hostSerial;  // keeps earlier queued completions from matching a new read
    *fi = DVDFileInfo{};
    fi->hostSerial = serial + 1;
    fi->startAddr = u32(entry);
    fi->length = u32(size);
    fi->hostFd = fd;
    fi->hostKept = true;
    fi->cb.state = DVD_STATE_END;
    return true;
}

struct ReadEvent {
    DVDFileInfo* fi;  // null once the file was closed: the record may be gone by completion
    u32 serial;
};
std::vector<ReadEvent*> g_queued;  // reads queued and not yet completed
DVDHostReadHook g_read_hook;       // benchmarks: every completed read

void forget_event(ReadEvent* ev) {
    for (size_t i = 0; i < g_queued.size(); i++)
        if (g_queued[i] == ev) {
            g_queued[i] = g_queued.back();
            g_queued.pop_back();
            return;
        }
}

// Reads up to this size go through one staging buffer and are then copied to their destination.
// In a virtual machine the kernel's first write to a page of the large arenas can cost microseconds
// (a 48 KB read measured ten times slower than the same read into a buffer the kernel writes often),
// far more than the copy; larger reads are few and go straight to their destination.
constexpr u32 kStaged = 65536;
std::vector<u8> g_staging;  // under g_lock

// Reads n bytes at off into dst: the count read, 0 at the end of the file, -1 on an error.
ssize_t read_at(int fd, u8* dst, u32 n, off_t off, bool staged) {
    if (!staged) return pread(fd, dst, n, off);
    if (g_staging.size() < kStaged) g_staging.resize(kStaged);
    const ssize_t got = pread(fd, g_staging.data(), n, off);
    if (got > 0) std::memcpy(dst, g_staging.data(), size_t(got));
    return got;
}

// Completion in interrupt context: the data arrives now. Bytes past the end of the file read as 0.
void complete_read(void* arg) {
    DVDFileInfo* fi;
    DVDCallback cb;
    s32 result;
    {
        std::lock_guard<std::recursive_mutex> l(g_lock);
        ReadEvent ev = *static_cast<ReadEvent*>(arg);
        forget_event(static_cast<ReadEvent*>(arg));
        delete static_cast<ReadEvent*>(arg);
        fi = ev.fi;
        if (!fi) return;  // closed while queued
        if (fi->hostSerial != ev.serial || fi->cb.state != DVD_STATE_BUSY) return;  // closed or reused
        u8* dst = static_cast<u8*>(fi->cb.addr);
        u32 done = 0, len = fi->cb.length;
        bool ok = fi->hostFd >= 0;
        while (ok && done < len) {
            ssize_t n = read_at(fi->hostFd, dst + done, len - done, off_t(fi->cb.offset) + done, len <= kStaged);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            done += u32(n);
        }
        if (ok && done < len) std::memset(dst + done, 0, len - done);
        g_dvd.reads++;
        if (ok && g_read_hook) g_read_hook(fi->hostFd, u64(fi->cb.offset), len);
        fi->cb.transferredSize = ok ? len : 0;
        fi->cb.state = ok ? DVD_STATE_END : DVD_STATE_FATAL_ERROR;
        result = ok ? s32(len) : DVD_RESULT_FATAL_ERROR;
        cb = fi->callback;
    }
    if (cb) cb(result, fi);
}

} // namespace

void DVDHostSetRoot(const std::string& dir) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    set_root(dir);
}

const std::string& DVDHostGetRoot() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    return g_dvd.root;
}

void DVDHostSetLatency(s64 us) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    g_dvd.latencyUs = us < 0 ? 0 : us;
}

void DVDHostSetReadHook(DVDHostReadHook hook) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    g_read_hook = hook;
}

u64 DVDHostReadCount() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    return g_dvd.reads;
}

void DVDInit() {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
}

s32 DVDConvertPathToEntrynum(const char* path) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    return entry_of(path, true);
}

BOOL DVDFastOpen(s32 entrynum, DVDFileInfo* fileInfo) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    return open_entry(entrynum, fileInfo) ? TRUE : FALSE;
}

BOOL DVDOpen(const char* path, DVDFileInfo* fileInfo) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    ensure_ready();
    const s32 entry = entry_of(path, false);
    return entry >= 0 && open_entry(entry, fileInfo) ? TRUE : FALSE;
}

BOOL DVDClose(DVDFileInfo* fileInfo) {
    std::lock_guard<std::recursive_mutex> l(g_lock);
    for (ReadEvent* ev : g_queued)
        if (ev->fi == fileInfo) ev->fi = nullptr;
    if (fileInfo->hostFd >= 0) {
        if (fileInfo->hostKept) release_kept(fileInfo->hostFd);
        else ::close(fileInfo->hostFd);
    }
    fileInfo->hostFd = -1;
    fileInfo->hostKept = false;
    fileInfo->hostSerial++;  // a completion still queued finds nothing to do
    if (fileInfo->cb.state == DVD_STATE_BUSY) fileInfo->cb.state = DVD_STATE_CANCELED;
    return TRUE;
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio) {
    (void)prio;  // one read at a time on the host: priorities have nothing to order
    std::lock_guard<std::recursive_mutex> l(g_lock);
    s32 v;
    if (hostFaultTake("dvd.read", &v)) return FALSE;
    if (fileInfo->hostFd < 0 || length < 0 || offset < 0 || fileInfo->cb.state == DVD_STATE_BUSY) return FALSE;
    fileInfo->callback = callback;
    fileInfo->cb.addr = addr;
    fileInfo->cb.length = u32(length);
    fileInfo->cb.offset = u32(offset);
    fileInfo->cb.transferredSize = 0;
    fileInfo->cb.state = DVD_STATE_BUSY;
    u32 serial = ++fileInfo->hostSerial;
    OSTime when = OSHostNow() + OSMicrosecondsToTicks(g_dvd.latencyUs);
    ReadEvent* ev = new ReadEvent{fileInfo, serial};
    g_queued.push_back(ev);
    OSHostPostEvent(when, complete_read, ev);
    return TRUE;
}

s32 DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
    s32 state;
    {
        std::lock_guard<std::recursive_mutex> l(g_lock);
        state = block->state;
    }
    if (state != DVD_STATE_END) OSHostPoll();  // a failed read must not spin without yielding
    return state;
}

s32 DVDGetDriveStatus() {
    s32 v;
    if (hostFaultTake("dvd.status", &v)) return v;
    return DVD_STATE_END;
}

BOOL DVDIsDiskIdentified() {
    s32 v;
    if (hostFaultPeek("dvd.status", &v)) return v == DVD_STATE_NO_DISK || v == DVD_STATE_WRONG_DISK ? FALSE : TRUE;
    return TRUE;
}
