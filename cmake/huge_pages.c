// Preloaded into the build's compilers and linkers (CMakeLists.txt), never into a program of ours:
// their large anonymous mappings are advised into huge pages, and a precompiled header is read
// into such memory instead of being mapped privately from its file (the compiler writes to it, and
// each write to a page of a private file mapping is a copy and a fault). On the virtual machines
// we build on a page fault is dear, and several processes faulting at once are dearer still: a
// compile took some 80,000 faults and under this library about 6,000, and eight compiles side by
// side ran three times as fast. The objects are the same bytes either way.
#define _GNU_SOURCE
#include <string.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { kHugePage = 2 << 20 };

static void* sysMmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
    return (void*)syscall(SYS_mmap, addr, len, prot, flags, fd, off);
}

static int isPrecompiledHeader(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 4 && memcmp(path + n - 4, ".gch", 4) == 0;
}

// The file's bytes in anonymous memory where the mapping would have been; null where the file is
// shorter than the mapping or cannot be read, which the real mapping then handles as it would.
static void* readIn(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
    void* p = sysMmap(addr, len, prot, flags | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return NULL;
    madvise(p, len, MADV_HUGEPAGE);
    size_t done = 0;
    while (done < len) {
        const ssize_t r = pread(fd, (char*)p + done, len - done, off + (off_t)done);
        if (r <= 0) {
            munmap(p, len);
            return NULL;
        }
        done += (size_t)r;
    }
    return p;
}

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
    if (len >= kHugePage && (flags & MAP_TYPE) == MAP_PRIVATE) {
        if (flags & MAP_ANONYMOUS) {
            void* p = sysMmap(addr, len, prot, flags, fd, off);
            if (p != MAP_FAILED) madvise(p, len, MADV_HUGEPAGE);
            return p;
        }
        if ((prot & PROT_WRITE) && off % sysconf(_SC_PAGESIZE) == 0 && isPrecompiledHeader(fd)) {
            void* p = readIn(addr, len, prot, flags, fd, off);
            if (p) return p;
        }
    }
    return sysMmap(addr, len, prot, flags, fd, off);
}

void* mmap64(void* addr, size_t len, int prot, int flags, int fd, off_t off) __attribute__((alias("mmap")));
