// Archive reads by label, loose disc files and the load cache, on a disc made by the tools.
#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_file.h"
#include "platform/dvd/dvd_host.h"
#include "platform/endian.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

// Load destinations must lie on a 32-byte boundary: ChannelChecksStop shows that g_buf + 8 ends
// the program.
alignas(32) u8 g_buf[0x30000];
alignas(32) u8 g_mcbBuf[0x40000];
alignas(32) u8 g_table[2048];
u8 g_index[KLV_ARC_INDEX_BYTES];
// The 64 entries take 12 bytes each, 768 in all, and the five stamps use the last 20 of them, so
// at most 62 whole entries fit ahead of the stamps.
constexpr int kEntries = 64;  // a small index: T = 2048

// 13 is odd, so seed + i * 13 alone would repeat every 256 bytes. The i >> 8 term adds one per 256
// bytes, so data shifted by 256 bytes or by a sector no longer compares equal. The seed tells
// files apart.
std::vector<u8> fixture(size_t n, u8 seed) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; i++) v[i] = u8(seed + i * 13 + (i >> 8));
    return v;
}

// Every test gets its own directory as disc root. UI.BIN in it holds three files of 1, 5,000 and
// 70,000 bytes, and g_index holds its index, which entry() uses to turn a label into an offset and
// length. The write_index, add_record, add_end and mcb_init helpers lay a load cache over those
// same reads.
class KlvFileTest : public testing::Test {
protected:
    // The threadsafe style runs the test again from its start in a new process, rather than
    // carrying on from a bare fork. Steps ahead of a death check, SetUp included, therefore run in
    // the child too.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void SetUp() override {
        dir = testdir::make("klvfile");
        ASSERT_FALSE(dir.empty());
        files = {fixture(1, 1), fixture(5000, 2), fixture(70000, 3)};
        for (int i = 0; i < 3; i++) ASSERT_TRUE(toolWriteFile(dir + "/f" + std::to_string(i), files[i]));
        std::string tool = std::string(GAME_BINARY_DIR) + "/tools/mkarc";
        // Argument order sets the numbering: f0 becomes entry 1 (label 30001), f1 entry 2 and f2
        // entry 3, so files[n - 1] is the content behind label 30000 + n.
        ASSERT_EQ(std::system((tool + " " + dir + "/UI.BIN " + dir + "/f0 " + dir + "/f1 " + dir + "/f2").c_str()), 0);
        std::vector<u8> empty;
        std::string err;
        ASSERT_TRUE(arcBuild({}, empty, &err));
        // klvFileInit stops on a missing archive, so the four that these tests never read from
        // must still exist as valid, empty ones.
        for (const char* n : {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN", "DAT.BIN"}) ASSERT_TRUE(toolWriteFile(dir + "/" + n, empty));
        DVDHostSetRoot(dir);
        DVDHostSetLatency(0);
        // These are globals that outlive a test. They are reset here so that a mode, flag or
        // recorder path left by an earlier test cannot change this one.
        klvwk.mode = 0;
        klvwk.flag = 0;
        hostOptions().recordLoadCache.clear();
        readf = 0;
        klvFileInit(const_cast<char**>(klv_disc_arc_name), KLV_DISC_ARC_COUNT);
        ASSERT_EQ(klvSysFileLoad("/UI.BIN", 0, g_index, KLV_ARC_INDEX_BYTES), int(KLV_ARC_INDEX_BYTES));
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // Label 30002 gives archive 30002 / 10000 = 3 and entry 30002 - 30000 = 2. The fixed 30000
    // means that this works for labels of archive 3 only.
    KLV_ARC_ENTRY entry(int label) { return klvFileIndexEntry(label / 10000, g_index, label - 30000); }

    // Reads a label through the channel, polling; returns the polls that saw it busy.
    int read_label(int label, u8* dst) {
        KLV_ARC_ENTRY e = entry(label);
        // Waits out a read that is still pending, since beginning a second one on the open channel
        // stops the program.
        klvFileLoadSync(1);
        klvFileLoadBegin(3, int(e.offset), int(e.readLen), dst);
        int busy = 0, r;
        while ((r = klvFileLoadSync(0)) == -1) busy++;
        EXPECT_EQ(r, int(e.readLen));
        return busy;
    }

    // Index with the given (id, offset, size) entries and the program's stamps.
    void write_index(const std::vector<u32>& words, const u32* stamps = klv_disc_arc_stamp) {
        // Three words make one entry: id, offset in the block file, size. Words not given stay 0,
        // and an id of 0 ends the list.
        std::vector<u8> t(2048, 0);
        for (size_t i = 0; i < words.size(); i++) put_le32(&t[4 * i], words[i]);
        // The stamps run backwards from the end of the entry area: with 64 entries stamps[0] is at
        // byte 764 and stamps[4] at byte 748.
        for (int k = 0; k < 5; k++) put_le32(&t[12 * kEntries - 4 - 4 * k], stamps[k]);
        ASSERT_TRUE(toolWriteFile(dir + "/mcb0.bln", t));
    }
    // A record is a 12-byte header (archive number, offset in the archive, length) with its data
    // straight after it. The next record follows without padding.
    static void add_record(std::vector<u8>& blk, u32 ftyp, u32 ofs, const u8* data, u32 len) {
        u8 h[12];
        put_le32(h, ftyp);
        put_le32(h + 4, ofs);
        put_le32(h + 8, len);
        blk.insert(blk.end(), h, h + 12);
        blk.insert(blk.end(), data, data + len);
    }
    // The end record is a header whose first word is 0x7FFF, stored low byte first, in the place
    // of an archive number. Its other two words are 0 and no data follows, so an empty block is 12
    // bytes long.
    static void add_end(std::vector<u8>& blk) {
        u8 e[12] = {0xFF, 0x7F, 0, 0};
        blk.insert(blk.end(), e, e + 12);
    }
    // Reads the index afresh from the disc root, so it must follow write_index. The size of
    // g_mcbBuf passed here is the limit a block is checked against when it is opened.
    void mcb_init() {
        klvMcbInit(const_cast<char*>("/mcb0.bln"), const_cast<char*>("/mcb1.bln"), g_mcbBuf, sizeof g_mcbBuf,
                   const_cast<u32*>(klv_disc_arc_stamp), kEntries, g_table);
    }

    std::string dir;
    std::vector<std::vector<u8>> files;
};

TEST_F(KlvFileTest, ArchiveIndexAndLabelRead) {
    EXPECT_EQ(get_le32(g_index), 3u);
    KLV_ARC_ENTRY e1 = entry(30001), e2 = entry(30002), e3 = entry(30003);
    EXPECT_EQ(e1.size, 1u);
    EXPECT_EQ(e1.readLen, 2048u) << "a 1-byte file reads one sector";
    EXPECT_EQ(e2.size, 5000u);
    EXPECT_EQ(e2.readLen, 6144u);
    EXPECT_EQ(e3.size, 70000u);
    for (auto e : {e1, e2, e3}) EXPECT_EQ(e.offset % 2048, 0u);

    std::memset(g_buf, 0xEE, sizeof g_buf);
    EXPECT_EQ(klvFileLoadSync(0), 0) << "nothing pending";
    KLV_ARC_ENTRY e = entry(30002);
    klvFileLoadBegin(3, int(e.offset), int(e.readLen), g_buf);
    EXPECT_EQ(klvFileLoadSync(0), -1) << "busy while the stand-in reports busy";
    EXPECT_EQ(klvFileLoadSync(0), int(e.readLen));
    // The length of a finished read is reported once. After that the channel is idle and gives 0
    // again, as it did before the read.
    EXPECT_EQ(klvFileLoadSync(0), 0);
    // Only the file's own 5,000 bytes are compared; the other 1,144 of the 6,144 read fill up the
    // last sector.
    EXPECT_EQ(std::memcmp(g_buf, files[1].data(), 5000), 0);

    klvFileLoadBegin(3, 2048, 4096, g_buf);  // any sector-aligned read is accepted
    EXPECT_EQ(klvFileLoadSync(1), 4096);
}

TEST_F(KlvFileTest, ChannelChecksStop) {
    EXPECT_DEATH(klvFileLoadBegin(3, 1024, 2048, g_buf), "file offset need \\*2048");
    EXPECT_DEATH(klvFileLoadBegin(3, 2048, 100, g_buf), "file size need \\*2048");
    EXPECT_DEATH(klvFileLoadBegin(3, 2048, 2048, g_buf + 8), "address must be aligned with 32 byte boundaries : UI.BIN");
    // No sync comes between the two calls, so the first read still holds the channel when the
    // second begins.
    EXPECT_DEATH(
        {
            klvFileLoadBegin(3, 2048, 2048, g_buf);
            klvFileLoadBegin(3, 2048, 2048, g_buf);
        },
        "Now File Open yet UI.BIN");
    // Past 2 GiB the signed offset is negative: no retry could ever queue the read.
    EXPECT_DEATH(klvFileLoadBegin(3, INT32_MIN, 2048, g_buf), "File offset error : UI\\.BIN\\(0x80000000\\)");
    // UI.BIN has three files and entries count from 1, so both 4 and 0 are out of range.
    EXPECT_DEATH(entry(30004), "file index error") << "a label beyond the count would read another file";
    EXPECT_DEATH(entry(30000), "file index error");
    std::vector<u8> idx(KLV_ARC_INDEX_BYTES, 0);
    // The table takes (n + 5) * 4 bytes, as ArchiveLayoutFitsEveryEntry also reckons: 8,187 files
    // need 32,768 bytes and pass, while 8,188 would need 32,772 and stop.
    put_le32(idx.data(), 8187);
    klvFileIndexCheck(3, idx.data());
    put_le32(idx.data(), 8188);
    EXPECT_DEATH(klvFileIndexCheck(3, idx.data()), "filetbl_ovr ftyp=3");
}

// A failure to open the archive or to queue the read is retried, with a console line each time.
TEST_F(KlvFileTest, OpenAndReadFailuresAreRetried) {
    hostOptions().trace = true;
    klvwk.flag |= KLV_FLAG_CPRINT;
    // The last argument is how many times the fault strikes: two failed opens, then one failed
    // read, which give the three console lines expected below.
    hostFaultSet("dvd.open", 0, 2);
    hostFaultSet("dvd.read", 0, 1);
    testing::internal::CaptureStdout();
    // Only the begin call is timed, because the retries happen inside it: it returns once the read
    // has been queued. Three failures have to cost at least 48 ms.
    OSTime t0 = OSGetTime();
    klvFileLoadBegin(3, 2048, 4096, g_buf);
    OSTime waited = OSGetTime() - t0;
    int r = klvFileLoadSync(1);
    std::string out = testing::internal::GetCapturedStdout();
    hostFaultsClearAll();
    klvwk.flag = 0;
    hostOptions().trace = false;
    EXPECT_EQ(r, 4096);
    EXPECT_EQ(out, "File Open Error : UI.BIN\nFile Open Error : UI.BIN\nFile Read Error : UI.BIN(0x800)\n");
    // Each try waits (a scheduling point), so other threads and the frames go on meanwhile.
    EXPECT_GE(OSTicksToMilliseconds(waited), 3 * 16);
}

TEST_F(KlvFileTest, MissingArchiveStopsAtInit) {
    // SetUp has already opened the archives once, so the file is removed afterwards and the init
    // run a second time.
    ASSERT_EQ(std::remove((dir + "/SCN.BIN").c_str()), 0);
    EXPECT_DEATH(klvFileInit(const_cast<char**>(klv_disc_arc_name), KLV_DISC_ARC_COUNT), "File not found : /SCN\\.BIN");
}

TEST_F(KlvFileTest, MkarcRefusesWhatCannotFit) {
    std::vector<std::vector<u8>> many(8188);
    std::vector<u8> out;
    std::string err;
    EXPECT_FALSE(arcBuild(many, out, &err));
    EXPECT_NE(err.find("8188"), std::string::npos) << err;
    // One file fewer is the largest archive accepted, the same limit that klvFileIndexCheck
    // applies when an index is loaded.
    many.resize(8187);
    ArcLayout L;
    ASSERT_TRUE(arcBuild(many, out, &err, &L));
    EXPECT_EQ(L.offsetUnit % 2048, 0u);
    std::string list = dir + "/list";
    // The list names a file that does not exist, and the tool has to report that through its exit
    // status.
    ASSERT_TRUE(toolWriteFile(list, std::vector<u8>{'n', 'o', 'p', 'e', '\n'}));
    std::string tool = std::string(GAME_BINARY_DIR) + "/tools/mkarc";
    EXPECT_NE(std::system((tool + " " + dir + "/X.BIN --list " + list + " 2>/dev/null").c_str()), 0);
}

// Units, shift and mask grow until every entry fits; each file reads back from its entry, on a
// sector boundary, without reaching into the next file.
TEST_F(KlvFileTest, ArchiveLayoutFitsEveryEntry) {
    // In the second case a size of 1,048,577 needs 21 bits, leaving 11 bits of the entry's word
    // for the offset. The fifth file would start at byte 4,204,544, which is unit 2,053 of 2,048
    // bytes and over the 11-bit limit of 2,047. With units of 4,096 it fits.
    struct Case {
        std::vector<size_t> sizes;
        u32 offsetUnit;
    } cases[] = {
        {{0, 1, 2047, 2048, 2049, 0, 100000}, 2048},
        {{(1u << 20) + 1, (1u << 20) + 1, (1u << 20) + 1, (1u << 20) + 1, (1u << 20) + 1}, 4096},  // 21 size bits
    };
    for (const Case& c : cases) {
        std::vector<std::vector<u8>> in;
        for (size_t i = 0; i < c.sizes.size(); i++) in.push_back(fixture(c.sizes[i], u8(i + 1)));
        std::vector<u8> arc;
        std::string err;
        ArcLayout L;
        ASSERT_TRUE(arcBuild(in, arc, &err, &L)) << err;
        EXPECT_EQ(L.offsetUnit, c.offsetUnit);
        // The first file may not start inside the table, which is one word per file and five more:
        // 48 bytes for the seven files of the first case.
        u32 prevEnd = (u32(in.size()) + 5) * 4;
        for (size_t i = 0; i < in.size(); i++) {
            SCOPED_TRACE(i);
            KLV_ARC_ENTRY e = klvFileIndexEntry(0, arc.data(), int(i + 1));
            EXPECT_EQ(e.offset % 2048, 0u);
            EXPECT_GE(e.offset, prevEnd);
            EXPECT_EQ(e.size, in[i].size());
            // This has to be an ASSERT: the comparison after it would run past the end of arc if
            // the entry reached too far.
            ASSERT_LE(size_t(e.offset) + e.readLen, arc.size());
            EXPECT_TRUE(std::equal(in[i].begin(), in[i].end(), arc.begin() + e.offset));
            // The end is taken from readLen and not from size, so the sector padding of one file
            // may not overlap the next file either.
            prevEnd = e.offset + e.readLen;
        }
    }
}

TEST_F(KlvFileTest, LooseFiles) {
    // One byte more than a full 65,536-byte piece, so that loading it takes a second piece.
    std::vector<u8> big = fixture(65537, 9);
    ASSERT_TRUE(toolWriteFile(dir + "/big.bin", big));
    ASSERT_TRUE(toolWriteFile(dir + "/f33", fixture(33, 1)));
    std::vector<u8> out(70000, 0);
    u64 before = DVDHostReadCount();
    EXPECT_EQ(klvSysFileLoad("/big.bin", 0, out.data(), 65537), 65537);
    EXPECT_EQ(DVDHostReadCount() - before, 2u) << "pieces of 65,536 and 1 bytes";
    EXPECT_EQ(std::memcmp(out.data(), big.data(), 65537), 0);
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(klvSysFileLoad("/big.bin", 0, out.data(), 0), 65537) << "size 0: the whole file";
    EXPECT_EQ(klvSysFileLoad("/big.bin", 100, out.data(), 10), 10);
    EXPECT_EQ(out[0], big[100]);
    EXPECT_EQ(klvSysFileLoad("/missing", 0, out.data(), 10), 0);
    // Reads stop at 2 GiB, where the piece's signed offset would overflow.
    EXPECT_EQ(klvSysFileLoad("/big.bin", INT32_MAX - 100, out.data(), 70000), 65536);
    EXPECT_EQ(klvSysFileLoad("/big.bin", -2048, out.data(), 10), 0);
    // The size is rounded up to a multiple of 32, so 33 bytes give 64.
    EXPECT_EQ(klvSysFileSize("/f33"), 64);
    EXPECT_EQ(klvSysFileSize("/missing"), 0);
    // 2 GiB (a sparse file): its size does not fit the int result.
    ASSERT_EQ(truncate((dir + "/f33").c_str(), 0x80000000ll), 0);
    EXPECT_EQ(klvSysFileSize("/f33"), 0);
    ASSERT_EQ(truncate((dir + "/f33").c_str(), 33), 0);
    EXPECT_EQ(klvSysFileExist("/f33"), 1);
    // A path that climbs out of the disc root counts as not there.
    EXPECT_EQ(klvSysFileExist("/../etc/passwd"), 0);
}

TEST_F(KlvFileTest, LoadCacheServesRecordedReads) {
    KLV_ARC_ENTRY e = entry(30002);
    std::vector<u8> data(e.readLen, 0x5A);  // distinct from the disc, so a hit is visible
    std::vector<u8> blk;
    // This record comes first, so a lookup that compared only the archive number would stop at it
    // and miss the right one.
    add_record(blk, 3, e.offset + 2048, data.data(), 2048);  // same archive, other offset
    add_record(blk, 3, e.offset, data.data(), e.readLen);
    add_end(blk);
    u32 b2 = u32(blk.size());
    add_end(blk);  // block 0x200: only the end record
    ASSERT_TRUE(toolWriteFile(dir + "/mcb1.bln", blk));
    // Four entries: 0x100 at offset 0, 0x200 with the 12 bytes after it, an entry of zeros, and
    // 0x300 behind that. The last is well formed but never reached.
    write_index({0x100, 0, b2, 0x200, b2, 12, 0, 0, 0, 0x300, 0, b2});
    klvwk.mode |= KLV_MODE_MCB_REQUIRED;
    mcb_init();
    EXPECT_EQ(klvMcbGetSize(0x100), int(b2));
    EXPECT_EQ(klvMcbGetSize(0x300), -1) << "the scan stops at the first id 0";

    u64 r0 = DVDHostReadCount();
    klvMcbOpen(0x100);
    EXPECT_EQ(DVDHostReadCount() - r0, 1u) << "one read of the block";
    std::memset(g_buf, 0, sizeof g_buf);
    u64 r1 = DVDHostReadCount();
    klvFileLoadBegin(3, int(e.offset), int(e.readLen), g_buf);
    EXPECT_EQ(klvFileLoadSync(0), int(e.readLen)) << "a hit is done at once";
    EXPECT_EQ(DVDHostReadCount(), r1) << "no disc read";
    EXPECT_EQ(g_buf[0], 0x5A);
    // same archive and offset, another length: a miss that goes to the disc
    klvFileLoadBegin(3, int(e.offset), 2048, g_buf);
    EXPECT_EQ(klvFileLoadSync(1), 2048);
    EXPECT_EQ(DVDHostReadCount(), r1 + 1);
    EXPECT_EQ(std::memcmp(g_buf, files[1].data(), 2048), 0);
    klvMcbClose();
    klvMcbClose();  // harmless

    u64 r2 = DVDHostReadCount();
    klvMcbOpen(0x100);  // still in the buffer
    klvMcbClose();
    EXPECT_EQ(DVDHostReadCount(), r2);
    klvMcbOpen(0x200);
    klvFileLoadBegin(3, int(e.offset), int(e.readLen), g_buf);
    EXPECT_EQ(klvFileLoadSync(1), int(e.readLen));
    EXPECT_EQ(std::memcmp(g_buf, files[1].data(), 5000), 0) << "an empty block serves nothing";
    klvMcbClose();
    u64 r3 = DVDHostReadCount();
    klvMcbOpen(0x100);  // another id came in between: read again
    EXPECT_EQ(DVDHostReadCount(), r3 + 1);

    // Block 0x100 is still open here. The stop happens in the child process, so this process must
    // close the block itself before going on.
    EXPECT_DEATH(klvMcbOpen(0x200), "mcb has already been opened\\.");
    klvMcbClose();
    EXPECT_DEATH(klvMcbOpen(0), "mcb_id 0 is bad\\.");
    EXPECT_DEATH(klvMcbOpen(0x300), "No MCB \\(ID=0x300\\)");
}

// An entry serves only when 0 < size <= buffer and the block lies in the block file; size 0 would
// read the whole file into the buffer, past its end when the file is larger.
TEST_F(KlvFileTest, BrokenLoadCacheEntriesServeNothing) {
    KLV_ARC_ENTRY e = entry(30002);
    std::vector<u8> data(e.readLen, 0x5A);
    std::vector<u8> blk;
    add_record(blk, 3, e.offset, data.data(), e.readLen);
    add_end(blk);
    const u32 b = u32(blk.size());
    // The extra 4,096 bytes let a block be larger than the buffer and still lie inside the file,
    // which the last check needs.
    blk.resize(sizeof g_mcbBuf + 4096, 0);  // a block file larger than the buffer
    const u32 flen = u32(blk.size());
    ASSERT_TRUE(toolWriteFile(dir + "/mcb1.bln", blk));
    // In the last case 0xFFFFF000 + 0x2000 wraps to 0x1000 in 32 bits. A check on the plain sum
    // would take that for a place inside the file.
    struct Case {
        u32 ofs, size;
        const char* what;
    } cases[] = {
        {0, 0, "size 0"},
        {flen - 32, 64, "running past the file's end"},
        {flen + 2048, 12, "starting past the file's end"},
        {0xFFFFF000u, 0x2000, "offset and size wrapping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_index({0x100, 0, b, 0x200, c.ofs, c.size});
        mcb_init();
        klvMcbOpen(0x100);  // a good block first: the broken one must not leave it to be served
        klvMcbClose();
        klvMcbOpen(0x200);
        // The buffer is cleared so that bytes from the round before cannot pass the comparison.
        std::memset(g_buf, 0, sizeof g_buf);
        klvFileLoadBegin(3, int(e.offset), int(e.readLen), g_buf);
        EXPECT_EQ(klvFileLoadSync(1), int(e.readLen));
        EXPECT_EQ(std::memcmp(g_buf, files[1].data(), 5000), 0) << "read from the disc";
        klvMcbClose();
    }
    // The block fits in the file but is 32 bytes larger than the buffer, so only the buffer limit
    // can reject it. Unlike the cases above, which fall back to the disc, this stops the program.
    write_index({0x100, 0, b, 0x200, 0, sizeof g_mcbBuf + 32});
    mcb_init();
    EXPECT_DEATH(klvMcbOpen(0x200), "mcb sz over\\.") << "larger than the buffer";
}

// A read of the index or a block that fails at boot is a disc fault: it is tried again, not taken
// for a missing cache.
TEST_F(KlvFileTest, TransientLoadCacheReadFailuresRetry) {
    KLV_ARC_ENTRY e = entry(30002);
    std::vector<u8> data(e.readLen, 0x5A);
    std::vector<u8> blk;
    add_record(blk, 3, e.offset, data.data(), e.readLen);
    add_end(blk);
    ASSERT_TRUE(toolWriteFile(dir + "/mcb1.bln", blk));
    write_index({0x100, 0, u32(blk.size())});
    klvwk.mode |= KLV_MODE_MCB_REQUIRED;
    hostOptions().trace = true;
    klvwk.flag |= KLV_FLAG_CPRINT;
    testing::internal::CaptureStdout();
    hostFaultSet("dvd.open", 0, 2);
    mcb_init();
    // Set only after the init, so that the failure hits the read of the block and not that of the
    // index.
    hostFaultSet("dvd.read", 0, 1);
    klvMcbOpen(0x100);
    std::string out = testing::internal::GetCapturedStdout();
    hostFaultsClearAll();
    klvwk.flag = 0;
    hostOptions().trace = false;
    // A failed open of the index is reported as a read error at offset 0. The init line must
    // follow both, which shows that the init went on once the file opened.
    EXPECT_NE(out.find("File Read Error : /mcb0.bln(0x0)\nFile Read Error : /mcb0.bln(0x0)\nmcb initialize\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("File Read Error : /mcb1.bln(0x0)\n"), std::string::npos) << out;
    std::memset(g_buf, 0, sizeof g_buf);
    klvFileLoadBegin(3, int(e.offset), int(e.readLen), g_buf);
    EXPECT_EQ(klvFileLoadSync(1), int(e.readLen));
    EXPECT_EQ(g_buf[0], 0x5A) << "the block was read after all";
    klvMcbClose();
}

TEST_F(KlvFileTest, StaleOrMissingIndexStops) {
    klvwk.mode |= KLV_MODE_MCB_REQUIRED;
    EXPECT_DEATH(mcb_init(), "No MCB \\(init\\)") << "missing index";
    u32 stale[5];
    std::memcpy(stale, klv_disc_arc_stamp, sizeof stale);
    // One changed bit in one of the five stamps is enough to make the index stale.
    stale[4] ^= 1;
    write_index({0x100, 0, 12}, stale);
    ASSERT_TRUE(toolWriteFile(dir + "/mcb1.bln", std::vector<u8>{0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DEATH(mcb_init(), "No MCB \\(init\\)");
    klvwk.flag |= KLV_FLAG_MCB_NOSTAMP;
    mcb_init();  // the no-stamp-check bit accepts it
    klvwk.flag &= ~KLV_FLAG_MCB_NOSTAMP;
    klvwk.mode = 0;
    mcb_init();  // not required: an unusable index is cleared and reads go to the disc
    // With the required mode off, opening an id that the cleared index lacks does not stop the
    // program.
    klvMcbOpen(0x100);
    klvMcbClose();
}

TEST_F(KlvFileTest, RecorderStopsWhenItCannotWrite) {
    hostOptions().recordLoadCache = dir + "/no/such/dir";
    // The exit happens in a child process, so the recorder path is still set here afterwards and
    // has to be cleared by hand.
    EXPECT_EXIT(mcb_init(), ::testing::ExitedWithCode(OS_EXIT_OUTPUT),
                "game: --record-load-cache .*/no/such/dir: .*/no/such/dir/.* cannot be written \\(No such file");
    hostOptions().recordLoadCache.clear();
}

TEST_F(KlvFileTest, RecorderCapturesAndReplays) {
    std::string rec = dir + "/rec";
    // The recorder does not create its directory, as the test before this one shows.
    ASSERT_EQ(mkdir(rec.c_str(), 0755), 0);
    hostOptions().recordLoadCache = rec;
    klvwk.mode |= KLV_MODE_MCB_REQUIRED;
    // No index is on the disc yet, although the mode requires one: while recording, the init does
    // not stop for that.
    mcb_init();
    klvMcbOpen(0x3F0000);
    std::vector<u8> first;
    read_label(30002, g_buf);
    first.assign(g_buf, g_buf + 6144);
    // The first read fills 6,144 bytes, so offset 8,192 keeps the two apart and is still a
    // multiple of 32.
    read_label(30003, g_buf + 8192);
    klvMcbClose();
    klvMcbOpen(0x3F0000);  // opened again: recorded again into the same entry
    read_label(30002, g_buf);
    read_label(30003, g_buf + 8192);
    klvMcbClose();
    // With the path cleared, the next mcb_init loads the recorded files for replay instead of
    // recording again.
    hostOptions().recordLoadCache.clear();
    klvwk.flag = 0;

    std::vector<u8> idx, blk;
    ASSERT_TRUE(toolReadFile(rec + "/mcb0.bln", idx));
    ASSERT_TRUE(toolReadFile(rec + "/mcb1.bln", blk));
    ASSERT_EQ(idx.size(), 2048u);
    EXPECT_EQ(get_le32(&idx[0]), 0x3F0000u);
    EXPECT_EQ(get_le32(&idx[12 * kEntries - 4]), klv_disc_arc_stamp[0]);
    // Every id of the loaders' table that fits this small index is known, those never opened with
    // only the end record.
    const size_t nIds = std::min(std::size(klv_disc_mcb_ids), size_t(kEntries - 16));
    for (size_t i = 0; i < nIds; i++) EXPECT_EQ(get_le32(&idx[12 * i]), klv_disc_mcb_ids[i]) << i;
    EXPECT_EQ(get_le32(&idx[12 * nIds]), 0u) << "a block opened twice has one entry";
    // The second id of the table was never opened, so its block is just the 12-byte end record.
    EXPECT_EQ(get_le32(&idx[12 * 1 + 8]), 12u);
    ASSERT_EQ(blk.size() % 32, 0u);
    // The recording was made outside the disc's top directory, so it is copied to the names that
    // mcb_init opens.
    ASSERT_TRUE(toolWriteFile(dir + "/mcb0.bln", idx));
    ASSERT_TRUE(toolWriteFile(dir + "/mcb1.bln", blk));

    mcb_init();
    klvMcbOpen(0x3F0000);
    std::memset(g_buf, 0, sizeof g_buf);
    u64 r = DVDHostReadCount();
    // Zero busy polls mean that the read was complete at the first check, which is how a cache hit
    // shows itself.
    EXPECT_EQ(read_label(30002, g_buf), 0);
    EXPECT_EQ(read_label(30003, g_buf + 8192), 0);
    EXPECT_EQ(DVDHostReadCount(), r) << "every recorded read is served from memory";
    EXPECT_EQ(std::memcmp(g_buf, first.data(), first.size()), 0);
    EXPECT_EQ(std::memcmp(g_buf + 8192, files[2].data(), files[2].size()), 0);
    klvMcbClose();
    // The id is in the index, so opening it does not stop the program even in the required mode.
    klvMcbOpen(0x3E0003);  // never recorded: known, empty, its reads go to the disc
    r = DVDHostReadCount();
    read_label(30002, g_buf);
    EXPECT_EQ(DVDHostReadCount(), r + 1);
    klvMcbClose();
}

} // namespace
