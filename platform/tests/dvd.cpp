// DVD stand-in: paths under the root, confinement, asynchronous completion and injected faults.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/faults.h"

namespace {

// Gives the tests a private folder tree: base holds everything, base/disc is the disc root, and
// base/secret lies outside it so that an escape has a real file to reach. The root, the latency
// and the faults are settings of the whole process, so SetUp puts them back before each test,
// whatever the last one left.
class DvdTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the template must be a writable array.
        char tmpl[] = "/tmp/dvdtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        root = base + "/disc";
        mkdir(root.c_str(), 0755);
        mkdir((root + "/sub").c_str(), 0755);
        // 5003 bytes with a marked tail: the odd length lets a read cross the end of the file, and
        // END shows that the last bytes landed where they should.
        write(root + "/A.BIN", std::string(5000, 'a') + "END");
        write(root + "/sub/b.txt", "hello");
        write(base + "/secret", "outside");
        // The link itself lies inside the root and only its target is outside, so checking the
        // spelling of the path is not enough to refuse it.
        symlink((base + "/secret").c_str(), (root + "/link").c_str());
        DVDHostSetRoot(root);
        DVDHostSetLatency(0);
        hostFaultsClearAll();
        DVDInit();
    }
    // Also called by hand between the cases of KeptFilesSeeChangesAlongTheirPath, so it must leave
    // things such that SetUp can run again.
    void TearDown() override {
        hostFaultsClearAll();
        std::system(("rm -rf " + base).c_str());
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next line runs. Writing to an existing name truncates that same file; tests that need a
    // different file under the name use rename.
    static void write(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    std::string base, root;
};

TEST_F(DvdTest, PathsResolveUnderTheRootOnly) {
    EXPECT_GE(DVDConvertPathToEntrynum("/A.BIN"), 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("/A.BIN"), DVDConvertPathToEntrynum("A.BIN"));
    EXPECT_GE(DVDConvertPathToEntrynum("/sub/b.txt"), 0);
    // A ".." is allowed as long as the result stays under the root.
    EXPECT_GE(DVDConvertPathToEntrynum("/sub/../A.BIN"), 0);
    // Only regular files are disc files: a FIFO would block the open forever, a directory never
    // opens (a read channel retrying it would spin).
    ASSERT_EQ(mkfifo((root + "/fifo").c_str(), 0644), 0);
    // The cases differ in how they fail: no such file, climbing out directly or through a real
    // folder, a link leading out, leaving and coming back by the root's own name, a file used as a
    // folder, and things that are no regular file.
    for (const char* bad : {"/missing", "/../secret", "/sub/../../secret", "/link", "../disc/../secret", "/A.BIN/x",
                            "/sub", "/", "/fifo"})
        EXPECT_EQ(DVDConvertPathToEntrynum(bad), -1) << bad;
    DVDFileInfo fi;
    EXPECT_FALSE(DVDOpen("/link", &fi));
    EXPECT_FALSE(DVDOpen("/sub", &fi));
    EXPECT_FALSE(DVDOpen("/fifo", &fi)) << "refused, not waited on";
    // A file turned into a FIFO after its entry was made is refused at the open, without blocking.
    s32 e = DVDConvertPathToEntrynum("/sub/b.txt");
    ASSERT_GE(e, 0);
    // The rename puts the FIFO under the name that entry e stands for. DVDFastOpen takes the
    // number and skips the look-up by path, so the open has to check the file type itself.
    ASSERT_EQ(std::rename((root + "/fifo").c_str(), (root + "/sub/b.txt").c_str()), 0);
    EXPECT_FALSE(DVDFastOpen(e, &fi));
    ASSERT_EQ(std::remove((root + "/sub/b.txt").c_str()), 0);
    // The refusal must not stick to the path: with a regular file back, it opens again.
    write(root + "/sub/b.txt", "hello");
    ASSERT_TRUE(DVDOpen("/sub/b.txt", &fi));
    EXPECT_EQ(fi.length, 5u);
    DVDClose(&fi);
}

// Paths are resolved once per root; a resolved path still only names a regular file inside the
// root: its file replaced by a link to a file outside is refused by the look-up and by the open.
TEST_F(DvdTest, ResolvedPathsStayUnderTheRoot) {
    const s32 e = DVDConvertPathToEntrynum("/sub/b.txt");
    ASSERT_GE(e, 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("sub/b.txt"), e);
    EXPECT_EQ(DVDConvertPathToEntrynum("/sub/../sub/b.txt"), e) << "another spelling, the same entry";
    ASSERT_EQ(std::remove((root + "/sub/b.txt").c_str()), 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("/sub/b.txt"), -1) << "gone";
    ASSERT_EQ(symlink((base + "/secret").c_str(), (root + "/sub/b.txt").c_str()), 0);
    EXPECT_EQ(DVDConvertPathToEntrynum("/sub/b.txt"), -1);
    DVDFileInfo fi;
    EXPECT_FALSE(DVDOpen("/sub/b.txt", &fi));
    // The entry number was given out while the file was a good one, so the open must check
    // confinement again.
    EXPECT_FALSE(DVDFastOpen(e, &fi));
    ASSERT_EQ(std::remove((root + "/sub/b.txt").c_str()), 0);
    write(root + "/sub/b.txt", "again");
    // An entry number belongs to the path, not to the file: it survives the file's removal and
    // comes back for the new one.
    EXPECT_EQ(DVDConvertPathToEntrynum("/sub/b.txt"), e);
    ASSERT_TRUE(DVDOpen("/sub/b.txt", &fi));
    EXPECT_EQ(fi.length, 5u);
    DVDClose(&fi);
    // A new root forgets every path.
    DVDHostSetRoot(root + "/sub");
    // Under the new root this would be sub/sub/b.txt, which does not exist.
    EXPECT_EQ(DVDConvertPathToEntrynum("/sub/b.txt"), -1);
    // Numbering starts again at 0 with a new root, so numbers from the old root must not be used
    // any more. 0 is a valid entry, hence the checks for >= 0 elsewhere.
    EXPECT_EQ(DVDConvertPathToEntrynum("/b.txt"), 0);
}

TEST_F(DvdTest, ReadCompletesAtTheNextPoll) {
    DVDFileInfo fi;
    ASSERT_TRUE(DVDFastOpen(DVDConvertPathToEntrynum("/A.BIN"), &fi));
    EXPECT_EQ(fi.length, 5003u);
    // Larger than the 4096 bytes read, so the filler left after them shows an overrun.
    alignas(32) static u8 buf[6144];
    std::memset(buf, 0xEE, sizeof buf);
    // Static, so that the lambda can write it without a capture and still convert to a plain
    // function pointer.
    static s32 cbResult;
    cbResult = 12345;
    u64 before = DVDHostReadCount();
    // Reads file bytes 2048 to 6143 of a 5003-byte file: 2955 bytes come from the file and the
    // other 1141 are zeros, yet the result is the full 4096.
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 4096, 2048, [](s32 r, DVDFileInfo*) { cbResult = r; }, 2));
    EXPECT_EQ(buf[0], 0xEE) << "data arrives at completion, not when queued";
    // The order of these calls matters: even without latency the first status call reports busy
    // and the second finds the read ended. An extra status call before them would shift both
    // answers.
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_BUSY);
    EXPECT_EQ(DVDGetCommandBlockStatus(&fi.cb), DVD_STATE_END);
    EXPECT_EQ(cbResult, 4096);
    EXPECT_EQ(DVDHostReadCount(), before + 1);
    EXPECT_EQ(buf[0], 'a');
    // END is at file offset 5000, so at 5000 - 2048 = 2952 in the buffer; index 2955 is the first
    // byte past the file.
    EXPECT_EQ(std::string((char*)buf + 5003 - 2048 - 3, 3), "END");
    EXPECT_EQ(buf[5003 - 2048], 0) << "past the end of the file reads zero";
    EXPECT_EQ(buf[4096], 0xEE) << "nothing beyond the length";
    DVDClose(&fi);
}

// Disc files stay open between opens; a path that comes to name another file is read afresh, while
// a record still open on the old file reads the old one, and nothing is left open per open.
TEST_F(DvdTest, KeptFilesFollowTheirPath) {
    // Asking for the status is what drives the read to its end, so the loop has to poll. The
    // buffer is shared by all calls, so the bytes are copied into a string before the next read
    // overwrites them.
    auto readAll = [](DVDFileInfo& fi) {
        alignas(32) static u8 buf[8192];
        EXPECT_TRUE(DVDReadAsyncPrio(&fi, buf, s32(fi.length), 0, nullptr, 2));
        while (DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_BUSY) {
        }
        return std::string((const char*)buf, fi.length);
    };
    // F_GETFD fails on a number that is not open, so this counts the open descriptors below 4096.
    auto openFds = [] {
        int n = 0;
        for (int fd = 0; fd < 4096; fd++) n += fcntl(fd, F_GETFD) != -1;
        return n;
    };
    const s32 e = DVDConvertPathToEntrynum("/A.BIN");
    DVDFileInfo old, fresh;
    ASSERT_TRUE(DVDFastOpen(e, &old));
    EXPECT_EQ(readAll(old).substr(5000), "END");
    write(root + "/new", std::string(100, 'b'));
    // The name now leads to another file, while the old one lives on for as long as a descriptor
    // holds it.
    ASSERT_EQ(std::rename((root + "/new").c_str(), (root + "/A.BIN").c_str()), 0);
    ASSERT_TRUE(DVDFastOpen(e, &fresh));
    EXPECT_EQ(fresh.length, 100u);
    EXPECT_EQ(readAll(fresh), std::string(100, 'b'));
    EXPECT_EQ(readAll(old).substr(5000), "END") << "the record opened before still reads its file";
    DVDClose(&old);
    DVDClose(&fresh);
    // rewritten in place with another size
    write(root + "/A.BIN", "ccc");
    // The same file shrank from 100 bytes to 3, so a kept length would be wrong here.
    ASSERT_TRUE(DVDFastOpen(e, &fresh));
    EXPECT_EQ(readAll(fresh), "ccc");
    DVDClose(&fresh);
    // Taken after the file has been opened once, so a descriptor kept for it is in both counts.
    const int before = openFds();
    for (int i = 0; i < 50; i++) {
        ASSERT_TRUE(DVDFastOpen(e, &fresh));
        DVDClose(&fresh);
    }
    EXPECT_EQ(openFds(), before);
}

// A kept file is taken again without a stat while nothing on its path has changed: a change to the
// file, to a folder on the way or to the root itself is still seen at the next open.
TEST_F(DvdTest, KeptFilesSeeChangesAlongTheirPath) {
    auto readAll = [](DVDFileInfo& fi) {
        alignas(32) static u8 buf[8192];
        EXPECT_TRUE(DVDReadAsyncPrio(&fi, buf, s32(fi.length), 0, nullptr, 2));
        while (DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_BUSY) {
        }
        return std::string((const char*)buf, fi.length);
    };
    struct Case {
        const char* path;
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get the folders as
        // arguments. A failed ASSERT in one leaves just the lambda, and the test goes on.
        void (*change)(const std::string& base, const std::string& root);
    } cases[] = {
        {"/sub/b.txt", "another file renamed over it",
         [](const std::string&, const std::string& root) {
             write(root + "/new", "fresh");
             ASSERT_EQ(std::rename((root + "/new").c_str(), (root + "/sub/b.txt").c_str()), 0);
         }},
        {"/sub/b.txt", "its folder replaced",
         [](const std::string&, const std::string& root) {
             // The file itself is untouched, only the folder above it moves, so watching the file
             // alone would miss this.
             ASSERT_EQ(std::rename((root + "/sub").c_str(), (root + "/old").c_str()), 0);
             mkdir((root + "/sub").c_str(), 0755);
             write(root + "/sub/b.txt", "fresh");
         }},
        {"/A.BIN", "the root replaced",
         [](const std::string& base, const std::string& root) {
             // Moved within base, so TearDown still removes it.
             ASSERT_EQ(std::rename(root.c_str(), (base + "/old").c_str()), 0);
             mkdir(root.c_str(), 0755);
             write(root + "/A.BIN", "fresh");
         }},
        {"/A.BIN", "another process renames a file over it",
         [](const std::string&, const std::string& root) {
             write(root + "/new", "fresh");
             // Built before the fork, so that the child does no more than rename and _exit, which
             // skips the parent's exit handlers and buffered output.
             const std::string from = root + "/new", to = root + "/A.BIN";
             const pid_t pid = fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) _exit(std::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1);
             int status = 0;
             ASSERT_EQ(waitpid(pid, &status, 0), pid);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
        {"/A.BIN", "rewritten in place",
         [](const std::string&, const std::string& root) { write(root + "/A.BIN", "fresh"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so that tree goes first; each case then starts
        // from a fresh one.
        TearDown();
        SetUp();
        const s32 e = DVDConvertPathToEntrynum(c.path);
        ASSERT_GE(e, 0);
        DVDFileInfo fi;
        for (int i = 0; i < 2; i++) {  // kept, then taken again unchanged
            ASSERT_TRUE(DVDFastOpen(e, &fi));
            EXPECT_NE(readAll(fi), "fresh");
            DVDClose(&fi);
        }
        c.change(base, root);
        ASSERT_TRUE(DVDFastOpen(e, &fi));
        EXPECT_EQ(readAll(fi), "fresh");
        DVDClose(&fi);
        ASSERT_TRUE(DVDFastOpen(e, &fi));
        EXPECT_EQ(readAll(fi), "fresh") << "and kept from then on";
        DVDClose(&fi);
        // The new file and folders are watched in turn.
        write(root + "/again", "again");
        // In the folder and root cases this lands in the replacement, so it is seen only if the
        // watch moved on from the old one.
        ASSERT_EQ(std::rename((root + "/again").c_str(), (root + c.path).c_str()), 0);
        ASSERT_TRUE(DVDFastOpen(e, &fi));
        EXPECT_EQ(readAll(fi), "again");
        DVDClose(&fi);
    }
}

TEST_F(DvdTest, LatencyKeepsTheBlockBusyLonger) {
    DVDHostSetLatency(50000);
    DVDFileInfo fi;
    ASSERT_TRUE(DVDOpen("/A.BIN", &fi));
    alignas(32) static u8 buf[2048];
    ASSERT_TRUE(DVDReadAsyncPrio(&fi, buf, 2048, 0, nullptr, 2));
    int polls = 0;
    while (DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_BUSY) polls++;
    EXPECT_GE(polls, 1);
    EXPECT_EQ(buf[0], 'a');
    DVDClose(&fi);
    DVDHostSetLatency(0);
}

// A file closed while its read is queued: the completion touches neither the record (which may be
// gone by then) nor the destination.
TEST_F(DvdTest, CloseWhileBusyCancelsTheRead) {
    alignas(32) static u8 buf[2048];
    std::memset(buf, 0xEE, sizeof buf);
    {
        // On the heap, so that it can be freed while its cancelled read is still queued.
        auto* fi = new DVDFileInfo;
        ASSERT_TRUE(DVDOpen("/A.BIN", fi));
        ASSERT_TRUE(DVDReadAsyncPrio(fi, buf, 2048, 0, nullptr, 2));
        DVDClose(fi);
        EXPECT_EQ(fi->cb.state, DVD_STATE_CANCELED);
        delete fi;
    }
    DVDFileInfo other;
    ASSERT_TRUE(DVDOpen("/sub/b.txt", &other));
    alignas(32) static u8 small[32];
    // The closed record can no longer be polled, so a second read is needed to drive the queue
    // past the cancelled one.
    ASSERT_TRUE(DVDReadAsyncPrio(&other, small, 32, 0, nullptr, 2));
    while (DVDGetCommandBlockStatus(&other.cb) == DVD_STATE_BUSY) {}  // both completions run here
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(small[0], 'h');
    DVDClose(&other);
}

TEST_F(DvdTest, InjectedFaults) {
    DVDFileInfo fi;
    // The last argument is how many calls fail: two opens are refused and the third works.
    hostFaultSet("dvd.open", 0, 2);
    EXPECT_FALSE(DVDOpen("/A.BIN", &fi));
    EXPECT_FALSE(DVDOpen("/A.BIN", &fi));
    ASSERT_TRUE(DVDOpen("/A.BIN", &fi));
    alignas(32) static u8 buf[2048];
    hostFaultSet("dvd.read", 0, 1);
    // The fault refuses the read when it is queued, and the same record can be used for the next
    // try.
    EXPECT_FALSE(DVDReadAsyncPrio(&fi, buf, 2048, 0, nullptr, 2));
    EXPECT_TRUE(DVDReadAsyncPrio(&fi, buf, 2048, 0, nullptr, 2));
    while (DVDGetCommandBlockStatus(&fi.cb) == DVD_STATE_BUSY) {}
    DVDClose(&fi);

    std::string err;
    // Value 4 from frame 10 for 3 frames: 10, 11 and 12 report no disk, 9 and 13 do not.
    ASSERT_TRUE(hostFaultParse("dvd.status=4@frame10x3", &err)) << err;
    hostFaultsSetFrame(9);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    hostFaultsSetFrame(10);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK) << "frame faults are not used up by calls";
    EXPECT_FALSE(DVDIsDiskIdentified());
    hostFaultsSetFrame(13);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    EXPECT_TRUE(DVDIsDiskIdentified());
    hostFaultsSetFrame(0);

    // A hexadecimal value followed by a count: 0xb for two calls. Without a frame, the count is
    // used up by calls.
    ASSERT_TRUE(hostFaultParse("dvd.status=0xbx2", &err)) << err;
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    ASSERT_TRUE(hostFaultParse("dvd.status=-1", &err));
    for (int i = 0; i < 5; i++) EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR) << "no count: until the end";
    // In turn: no value, an unknown name, a value that is no number, a count of zero, and a frame
    // without its number.
    for (const char* bad : {"dvd.status", "nosuch.fault=1", "dvd.status=x", "dvd.status=4x0", "dvd.status=4@frame"})
        EXPECT_FALSE(hostFaultParse(bad, &err)) << bad;
}

} // namespace
