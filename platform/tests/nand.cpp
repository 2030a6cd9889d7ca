// NAND stand-in: confinement, file calls and their results, safe writes, accounting, faults and
// the banner header.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include "platform/host/faults.h"
#include "platform/nand/nand.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"

namespace {

// The callback leaves its result here for run(). The separate count is needed because a result
// alone cannot show that a call has completed: the value may be left from the call before.
s32 g_result;
int g_calls;
void done(s32 r, NANDCommandBlock*) {
    g_result = r;
    g_calls++;
}

// Runs one asynchronous call to its completion.
s32 run(s32 issued) {
    // A call refused when issued is not waited for; its code is returned as it is. A test that
    // uses run() therefore cannot tell a refusal at issue from an error at completion.
    if (issued != NAND_RESULT_OK) return issued;
    // The call was issued before this body began, so a callback made inside the issuing call is
    // already in this count. The loop would then poll 100 times and the check below would fail:
    // completions have to come from OSHostPoll().
    int before = g_calls;
    for (int i = 0; i < 100 && g_calls == before; i++) OSHostPoll();
    // Exactly one more: this fails when no callback came and also when one poll made two. After a
    // failure the value returned may be an earlier call's.
    EXPECT_EQ(g_calls, before + 1);
    return g_result;
}

class NandTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/nandtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        // The root is one level below the temporary folder, so tests can put things beside it,
        // outside the save root, and TearDown still removes them.
        root = base + "/nand";
        NANDHostSetRoot(root);
        // Limits and faults are not part of the fixture object and outlive a test. They are
        // cleared before NANDInit() so that nothing left armed can strike it.
        NANDHostResetLimits();
        hostFaultsClearAll();
        ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
        home = root + NANDHostHomeDir();
    }
    void TearDown() override {
        hostFaultsClearAll();
        NANDHostResetLimits();
        std::system(("rm -rf " + base).c_str());
    }
    // Reads the host's file directly, past the NAND calls. A missing file gives "" just as an
    // empty one does.
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    s32 create(const char* p) { return run(NANDCreateAsync(p, 0x30, 0, done, &cb)); }
    // Returns the write's result, which is the byte count on success, or the open's error. The
    // file is closed even after a failed write, and the result of that close is dropped. Callers
    // create the file first.
    s32 write_file(const char* p, const std::string& data) {
        NANDFileInfo fi;
        s32 r = run(NANDOpenAsync(p, &fi, NAND_ACCESS_WRITE, done, &cb));
        if (r) return r;
        r = run(NANDWriteAsync(&fi, data.data(), u32(data.size()), done, &cb));
        run(NANDCloseAsync(&fi, done, &cb));
        return r;
    }
    std::string base, root, home;
    // One block serves every call of a test because run() completes each call before the next is
    // issued.
    NANDCommandBlock cb;
    u8 safebuf[NAND_FS_BLOCK_SIZE];
};

TEST_F(NandTest, PathsStayUnderTheSaveRoot) {
    // A relative path is taken from the home folder, one that begins with a slash from the save
    // root.
    EXPECT_EQ(NANDHostPath("save.bin"), home + "/save.bin");
    EXPECT_EQ(NANDHostPath("/shared2/x"), root + "/shared2/x");
    // A host link inside the home that leads out of the root. The text of "link/x" looks harmless,
    // so refusing it takes a look at the host's folders.
    symlink("/tmp", (home + "/link").c_str());
    // The long path is made of names of 10 characters, so no single name is the cause: it has six
    // of them, 66 characters in all. The lone name of 13 characters is one above what a 13-byte
    // listing slot holds with its terminator.
    for (const char* bad : {"../x", "/a/../b", "/./a", "link/x", "link", "", "/aaaaaaaaaaaaa",
                            "x.nand-safe-write", "/0123456789/0123456789/0123456789/0123456789/0123456789/0123456789"})
        EXPECT_EQ(NANDHostPath(bad), "") << bad;
    EXPECT_EQ(create("../escape"), NAND_RESULT_INVALID);
    EXPECT_EQ(create("link/x"), NAND_RESULT_INVALID);
    struct stat st;
    // This path is base + "/escape", where the refused create would have landed.
    EXPECT_NE(stat((root + "/../escape").c_str(), &st), 0);
}

TEST_F(NandTest, FileCallsAndTheirResults) {
    EXPECT_EQ(create("a.bin"), NAND_RESULT_OK);
    EXPECT_EQ(create("a.bin"), NAND_RESULT_EXISTS);
    EXPECT_EQ(create("/nodir/a.bin"), NAND_RESULT_NOEXISTS);
    NANDFileInfo fi;
    EXPECT_EQ(run(NANDOpenAsync("missing", &fi, NAND_ACCESS_READ, done, &cb)), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(write_file("a.bin", std::string(100, 'x')), 100);

    ASSERT_EQ(run(NANDOpenAsync("a.bin", &fi, NAND_ACCESS_READ, done, &cb)), NAND_RESULT_OK);
    u32 len = 0;
    EXPECT_EQ(run(NANDGetLengthAsync(&fi, &len, done, &cb)), NAND_RESULT_OK);
    EXPECT_EQ(len, 100u);
    char buf[128] = {};
    // 128 bytes are asked for and 100 are there: a short read succeeds with its count. The
    // position moves on, so the next read gives 0, not an error.
    EXPECT_EQ(run(NANDReadAsync(&fi, buf, 128, done, &cb)), 100);  // the bytes there are
    EXPECT_EQ(run(NANDReadAsync(&fi, buf, 128, done, &cb)), 0);
    EXPECT_EQ(run(NANDWriteAsync(&fi, buf, 4, done, &cb)), NAND_RESULT_ACCESS);  // opened for reading
    EXPECT_EQ(run(NANDCloseAsync(&fi, done, &cb)), NAND_RESULT_OK);

    u8 type = 9;
    EXPECT_EQ(NANDGetType("a.bin", &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_FILE);
    EXPECT_EQ(NANDGetType(NANDHostHomeDir(), &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_DIR);
    EXPECT_EQ(NANDGetType("nothing", &type), NAND_RESULT_NOEXISTS);

    EXPECT_EQ(run(NANDDeleteAsync("a.bin", done, &cb)), NAND_RESULT_OK);
    EXPECT_EQ(run(NANDDeleteAsync("a.bin", done, &cb)), NAND_RESULT_NOEXISTS);
}

TEST_F(NandTest, ReadDirListsNamesInOrderWithoutHostFiles) {
    // Created in reverse, so that "a" before "b" in the listing shows sorting and not the order of
    // creation.
    create("b");
    create("a");
    // Written through the host, since NANDHostPath() refuses a name with this ending.
    std::ofstream(home + "/c.nand-safe-write") << "left by a killed run";
    u32 n = 0;
    // With no buffer the call only counts. The count it leaves in n is passed on to the second
    // call, which fills slots of 13 bytes each.
    ASSERT_EQ(NANDReadDir(NANDHostHomeDir(), nullptr, &n), NAND_RESULT_OK);
    ASSERT_EQ(n, 2u);
    char names[2 * 13];
    ASSERT_EQ(NANDReadDir(NANDHostHomeDir(), names, &n), NAND_RESULT_OK);
    EXPECT_STREQ(names, "a");
    EXPECT_STREQ(names + 13, "b");
    EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
    struct stat st;
    EXPECT_NE(stat((home + "/c.nand-safe-write").c_str(), &st), 0) << "init removes stale temporaries";
}

TEST_F(NandTest, SafeWriteCommitsOnCloseAndDiscardsOnCancel) {
    create("s.bin");
    write_file("s.bin", "old contents");
    // The cancel has to come first: it leaves "old contents" for the second pass, while a commit
    // changes the file for good.
    for (bool commit : {false, true}) {
        NANDFileInfo fi;
        ASSERT_EQ(run(NANDSimpleSafeOpenAsync("s.bin", &fi, NAND_ACCESS_RW, safebuf, sizeof safebuf, done, &cb)), 0);
        // Three of the file's 12 bytes are written, yet the commit gives "NEW contents": the safe
        // open starts from a copy of the file, not from an empty one.
        EXPECT_EQ(run(NANDWriteAsync(&fi, "NEW", 3, done, &cb)), 3);
        EXPECT_EQ(slurp(home + "/s.bin"), "old contents") << "nothing changes before the close";
        if (commit) EXPECT_EQ(run(NANDSimpleSafeCloseAsync(&fi, done, &cb)), 0);
        else EXPECT_EQ(run(NANDSimpleSafeCancelAsync(&fi, done, &cb)), 0);
        EXPECT_EQ(slurp(home + "/s.bin"), commit ? "NEW contents" : "old contents");
        struct stat st;
        EXPECT_NE(stat((home + "/s.bin.nand-safe-write").c_str(), &st), 0);
    }
    NANDFileInfo fi;
    EXPECT_EQ(run(NANDSimpleSafeOpenAsync("none.bin", &fi, NAND_ACCESS_RW, safebuf, sizeof safebuf, done, &cb)),
              NAND_RESULT_NOEXISTS);
    // Issued without run(), because a buffer smaller than a block is refused at once and there is
    // no completion to wait for.
    EXPECT_EQ(NANDSimpleSafeOpenAsync("s.bin", &fi, NAND_ACCESS_RW, safebuf, 100, done, &cb), NAND_RESULT_INVALID);
}

TEST_F(NandTest, CheckCountsBlocksAndInodesAgainstTheLimits) {
    create("f");
    write_file("f", std::string(NAND_FS_BLOCK_SIZE + 1, 'z'));  // 2 blocks, 1 inode in the home
    // home: 2 blocks, 1 file; whole flash: 2 blocks, 5 inodes (4 directories of the home path + f)
    struct Case {
        // The limits on blocks and inodes for the home, then for the whole flash; then the request
        // and its expected answer. Reaching a limit is allowed: 2 + 8 blocks and 1 + 9 inodes fit
        // in 10 and 10, while 2 + 9 blocks do not. For the whole flash, 5 + 2 inodes exceed 6. The
        // last row exceeds all four limits, so the answer bits combine.
        u32 hb, hi, sb, si, blocks, inodes, answer;
    } cases[] = {
        {10, 10, 100, 100, 8, 9, 0},
        {10, 10, 100, 100, 9, 9, NAND_CHECK_HOME_NO_SPACE},
        {10, 10, 100, 100, 8, 10, NAND_CHECK_HOME_NO_INODES},
        {100, 100, 10, 100, 9, 0, NAND_CHECK_SYS_NO_SPACE},
        {100, 100, 100, 6, 0, 2, NAND_CHECK_SYS_NO_INODES},
        {1, 1, 1, 1, 1, 1, 0xF},
    };
    for (const Case& c : cases) {
        NANDHostSetLimits(c.hb, c.hi, c.sb, c.si);
        u32 answer = 99;
        // The call itself succeeds even when space is lacking; the shortage is told only through
        // the answer.
        EXPECT_EQ(run(NANDCheckAsync(c.blocks, c.inodes, &answer, done, &cb)), 0);
        EXPECT_EQ(answer, c.answer) << c.blocks << " " << c.inodes;
    }
    // The limits also bind real calls: three blocks do not fit in a flash of two, and below, "f"
    // already takes the only inode the home may have.
    NANDHostSetLimits(100, 100, 2, 100);
    EXPECT_EQ(write_file("f", std::string(3 * NAND_FS_BLOCK_SIZE, 'z')), NAND_RESULT_MAXBLOCKS);
    NANDHostSetLimits(100, 1, 100, 100);
    EXPECT_EQ(create("g"), NAND_RESULT_MAXFILES);
}

TEST_F(NandTest, EveryCallTakesItsInjectedResult) {
    create("x");
    std::string err;
    // The result -9, for one call. The second create of "y" gives OK and not EXISTS, so the failed
    // one made nothing.
    ASSERT_TRUE(hostFaultParse("nand.create=-9x1", &err)) << err;
    EXPECT_EQ(create("y"), NAND_RESULT_MAXBLOCKS);
    EXPECT_EQ(create("y"), NAND_RESULT_OK);
    hostFaultSet("nand.open", NAND_RESULT_AUTHENTICATION);
    NANDFileInfo fi;
    EXPECT_EQ(run(NANDOpenAsync("x", &fi, NAND_ACCESS_READ, done, &cb)), NAND_RESULT_AUTHENTICATION);
    ASSERT_EQ(run(NANDSimpleSafeOpenAsync("x", &fi, NAND_ACCESS_RW, safebuf, sizeof safebuf, done, &cb)), 0);
    hostFaultSet("nand.write", NAND_RESULT_ECC_CRIT);
    EXPECT_EQ(run(NANDWriteAsync(&fi, "abc", 3, done, &cb)), NAND_RESULT_ECC_CRIT);
    hostFaultSet("nand.safeclose", NAND_RESULT_CORRUPT);
    // The fault set for the write was used up by the call before, so this one succeeds and the
    // failing close has data to discard.
    EXPECT_EQ(run(NANDWriteAsync(&fi, "abc", 3, done, &cb)), 3);
    EXPECT_EQ(run(NANDSimpleSafeCloseAsync(&fi, done, &cb)), NAND_RESULT_CORRUPT);
    EXPECT_EQ(slurp(home + "/x"), "") << "a failed close commits nothing";
    // This one replaces the answer NANDCheckAsync() writes, while its result stays 0.
    hostFaultSet("nand.answer", 0x5);
    u32 answer = 0;
    EXPECT_EQ(run(NANDCheckAsync(1, 1, &answer, done, &cb)), 0);
    EXPECT_EQ(answer, 0x5u);
    hostFaultSet("nand.init", NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
    // the whole family is listed for --help-faults
    for (const char* n : {"nand.init", "nand.open", "nand.close", "nand.length", "nand.read", "nand.write",
                          "nand.safeopen", "nand.safeclose", "nand.safecancel", "nand.create", "nand.delete",
                          "nand.check", "nand.answer", "nand.readdir", "nand.gettype"})
        EXPECT_TRUE(hostFaultKnown(n)) << n;
}

// A save folder the host cannot use: the flash calls fail as flash errors, and the player is told
// once which folder and why. A missing file is the game's own business: nothing is said.
TEST_F(NandTest, UnusableSaveFolderIsNamedOnceWithItsReason) {
    testing::internal::CaptureStderr();
    NANDFileInfo fi;
    EXPECT_EQ(run(NANDOpenAsync("missing", &fi, NAND_ACCESS_READ, done, &cb)), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The folder is a file.
    const std::string file = base + "/file";
    std::ofstream(file) << "x";
    NANDHostSetRoot(file);
    testing::internal::CaptureStderr();
    EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
    // The second failure adds no text: the comparison below is with the whole output, a single
    // line.
    EXPECT_NE(create("y"), NAND_RESULT_OK);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "game: save folder " + file + ": not a folder (Not a directory); the game cannot save\n");
    // A folder below a file.
    NANDHostSetRoot(file + "/nand/");
    // Setting a root allows the message again, and the folder is named without the trailing slash
    // it was given with.
    testing::internal::CaptureStderr();
    EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "game: save folder " + file + "/nand: not a folder (Not a directory); the game cannot save\n");
    NANDHostSetRoot(root);
}

// The save root is held through a lock file that nobody else can lock while it is held (another
// open of it stands for a second game), that the game's listings never show, and that a new root
// lets go of. A root the host cannot make is not held, and the flash calls say why.
TEST_F(NandTest, TheHeldSaveRootIsLockedAndItsLockFileUnseen) {
    const std::string fresh = base + "/other/nand";
    NANDHostSetRoot(fresh);
    ASSERT_EQ(NANDHostLockRoot(), NANDHostLock::HELD);
    EXPECT_EQ(NANDHostLockRoot(), NANDHostLock::HELD) << "asked again";
    const std::string lock = fresh + "/game-save.lock";
    // flock() locks belong to the open file description, so a second open conflicts even within
    // this process.
    const int other = ::open(lock.c_str(), O_RDONLY);
    ASSERT_GE(other, 0) << "the root was made with its lock file";
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
    u32 n = 0;
    ASSERT_EQ(NANDReadDir("/", nullptr, &n), NAND_RESULT_OK);
    EXPECT_EQ(n, 1u) << "only the title folder";
    NANDFileInfo fi;
    EXPECT_EQ(run(NANDOpenAsync("/game-save.lock", &fi, NAND_ACCESS_READ, done, &cb)), NAND_RESULT_INVALID);
    NANDHostSetRoot(root);
    // The same descriptor now gets the lock, so changing the root released it without NANDInit()
    // being called.
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the old root was let go";
    ::close(other);
    const std::string file = base + "/file";
    std::ofstream(file) << "x";
    NANDHostSetRoot(file);
    EXPECT_EQ(NANDHostLockRoot(), NANDHostLock::NONE);
    NANDHostSetRoot(root);
}

TEST(NandBanner, HeaderBytes) {
    static u8 banner[0xF0A0];
    // A filler other than 0 shows which bytes NANDInitBanner() writes, the zero padding included.
    std::memset(banner, 0xEE, sizeof banner);
    const u16 title[] = {u'A', u'b', 0};
    const u16 comment[] = {0x3042, 0};
    NANDInitBanner(banner, 0x11, title, comment);
    const u8 head[] = {'W', 'I', 'B', 'N', 0, 0, 0, 0x11, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(banner, head, sizeof head), 0);
    // Each 16-bit character is stored high byte first, whatever the host's order: 0x3042 in the
    // comment becomes 0x30, 0x42.
    const u8 texts[] = {0, 'A', 0, 'b', 0, 0};
    EXPECT_EQ(std::memcmp(banner + 0x20, texts, sizeof texts), 0);
    const u8 comm[] = {0x30, 0x42, 0, 0};
    EXPECT_EQ(std::memcmp(banner + 0x60, comm, sizeof comm), 0);
    // The last byte of the comment's area, 0x60 to 0x9F: the rest after a short text is cleared,
    // not left as it was.
    EXPECT_EQ(banner[0x9F], 0);
    EXPECT_EQ(banner[0xA0], 0xEE) << "the pictures are the caller's";
}

} // namespace
