// Reads by file label, cFile, data containers, texture cuts and layouts on a disc made by the tools.
#include "app/file.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_file.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/endian.h"
#include "platform/mem/mem_poison.h"
#include "platform/os/os.h"
#include "scene/mapsys.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/container.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

// Reads a pool byte that belongs to no claim (poisoned in the sanitizer build) on purpose.
MEM_NO_POISON_CHECK u8 peek(const u8* p) { return *static_cast<const volatile u8*>(p); }

std::vector<u8> pattern(size_t n) {
    std::vector<u8> v(n);
    for (size_t i = 0; i < n; i++) v[i] = u8(i * 7 + (i >> 8));
    return v;
}

std::vector<u8> packed(const std::vector<u8>& v) { return klvPack(v.data(), v.size()); }

// A container: section 0 two words pointing into section 1, section 1 "ab\0cd\0".
std::vector<u8> sample_container() {
    std::vector<DcSection> s(2);
    s[0].data.assign(8, 0);
    s[0].count = 2;
    s[0].pointers = {{0, 1, 0}, {4, 1, 3}};
    s[1].data = {'a', 'b', 0, 'c', 'd', 0};
    s[1].count = 6;
    std::string err;
    return dcBuild(s, &err);
}

// The same tables written out by hand, byte by byte.
// 30006: two cuts (u, v, w, h, kind little-endian, two untouched bytes, colour) and 8 bytes more.
const std::vector<u8> kHandCuts = {
    0x02, 0x01, 0x04, 0x03, 0x05, 0x00, 0x06, 0x00, 0x02, 0x00, 0xAA, 0xBB, 0x33, 0x22, 0x11, 0x80,
    0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0x03, 0x00, 0xCC, 0xDD, 0x66, 0x55, 0x44, 0x40,
    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
// 30007: an 8-byte header, one whole layout record (halfwords 0x0100 + h, colour 0x80A0B0C0) and a
// second record that ends after its twelve halfwords (0x0200 + h): 60 bytes, (60 - 4) / 28 = 2.
std::vector<u8> hand_layout() {
    std::vector<u8> v = {'L', 'O', 'H', 'D', 0, 0, 0, 2};
    for (int h = 0; h < 12; h++) v.insert(v.end(), {u8(h), 0x01});
    v.insert(v.end(), {0xC0, 0xB0, 0xA0, 0x80});
    for (int h = 0; h < 12; h++) v.insert(v.end(), {u8(h), 0x02});
    return v;
}
const std::vector<u8> kHandLayout = hand_layout();
// 30008: a container, big-endian: S = 2, R = 36; section 0 at 28 (one word holding offset 32),
// section 1 at 32 ("wxy"); one relocation, the word at 28.
const std::vector<u8> kHandContainer = {
    0, 0, 0, 2, 0, 0, 0, 36, 0, 0, 0, 0,        // S, R, unused
    0, 0, 0, 28, 0, 0, 0, 1,                    // section 0
    0, 0, 0, 32, 0, 0, 0, 4,                    // section 1
    0, 0, 0, 32,                                // 28: an offset within the block
    'w', 'x', 'y', 0,                           // 32
    0, 0, 0, 1, 0, 0, 0, 28};                   // 36: K, relocation 0

class FileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        dir = testdir::make("appfile");
        ASSERT_FALSE(dir.empty());
        raw5000 = pattern(5000);
        // UI.BIN: 30001 raw 5000 bytes, 30002 container, 30003 cuts (40 bytes), 30004 layout,
        // 30005 a packed 3000-byte file. DAT.BIN: 40004 the extra message table.
        std::vector<TexCutRec> cuts = {{1, 2, 3, 4, 1, 0x80112233}, {5, 6, 7, 8, 2, 0x40445566}};
        std::vector<u8> cutf = texCutFile(cuts);
        cutf.resize(40, 0xEE);
        LayoutRec l1{}, l2{};
        for (int h = 0; h < 12; h++) {
            l1.f[h] = u16(100 + h);
            l2.f[h] = u16(200 + h);
        }
        l1.col = 0x80A0B0C0;
        l2.col = 0x11223344;
        std::vector<std::vector<u8>> ui = {raw5000, packed(sample_container()), packed(cutf),
                                           packed(layoutFile({l1, l2})), packed(pattern(3000)),
                                           packed(kHandCuts), packed(kHandLayout), packed(kHandContainer)};
        std::vector<DcSection> ms;
        dcStringTable(ms, {"first", "second"});
        std::string err;
        std::vector<std::vector<u8>> dat = {packed(pattern(10)), packed(pattern(10)), packed(pattern(10)),
                                            packed(dcBuild(ms, &err))};
        std::vector<u8> arc;
        ASSERT_TRUE(arcBuild(ui, arc, &err, &layout)) << err;
        ASSERT_TRUE(toolWriteFile(dir + "/UI.BIN", arc));
        ASSERT_TRUE(arcBuild(dat, arc, &err)) << err;
        ASSERT_TRUE(toolWriteFile(dir + "/DAT.BIN", arc));
        ASSERT_TRUE(arcBuild({}, arc, &err));
        for (const char* n : {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN"}) ASSERT_TRUE(toolWriteFile(dir + "/" + n, arc));
        DVDHostSetRoot(dir);
        DVDHostSetLatency(0);
        klvwk.mode = 0;
        klvwk.flag = 0;
        readf = 0;
        pool = (u8*)klvMemGet(0x80000 + 64, 64, 1);
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x80000;
        app_wk.gwork_sp = 32;
        gworkMemoryMode = 0;
        mcb = (u8*)klvMemGet(0x10000, 32, 1);
        klvsys.mcb_buf = mcb;
        klvsys.mcb_buf_size = 0x10000;
        file_init();
    }
    void TearDown() override {
        klvMemFree(pool);
        klvMemFree(mcb);
        std::system(("rm -rf " + dir).c_str());
    }
    u32 unit() const { return layout.offsetUnit; }
    // Rewrites one archive with these files and reads the indexes again.
    void replace_archive(const std::string& name, const std::vector<std::vector<u8>>& files) {
        std::vector<u8> arc;
        std::string err;
        ASSERT_TRUE(arcBuild(files, arc, &err)) << err;
        ASSERT_TRUE(toolWriteFile(dir + "/" + name, arc));
        file_init();
    }
    std::string dir;
    std::vector<u8> raw5000;
    ArcLayout layout;
    u8* pool = nullptr;
    u8* mcb = nullptr;
};

TEST_F(FileTest, IndexesStayInThePoolAndLabelsResolve) {
    for (int a = 0; a < FTYP_NUM; a++) {
        ASSERT_NE(flab_tbl[a], nullptr);
        EXPECT_EQ(klvAddr(flab_tbl[a]) % 64, 0u);
        EXPECT_GE(klvAddr(flab_tbl[a]), app_wk.gwork_base);
    }
    // Only the index itself is claimed: UI.BIN holds 5 files, 40 bytes.
    EXPECT_EQ(klvAddr(flab_tbl[4]) - klvAddr(flab_tbl[3]), 64u);
    FLAB_POS p = file_resolve(30001);
    EXPECT_EQ(p.ftyp, 3);
    EXPECT_EQ(p.idx, 1);
    EXPECT_EQ(p.size, 5000u);
    EXPECT_EQ(p.readLen, (5000 + unit() - 1) / unit() * unit());
}

TEST_F(FileTest, LoadFileReadsIntoTheCallersBuffer) {
    FLAB_POS p = file_resolve(30001);
    std::vector<u8> buf(p.readLen + 64, 0);
    u8* dst = (u8*)(((uintptr_t)buf.data() + 31) & ~uintptr_t(31));
    EXPECT_EQ(load_file(30001, dst, int(p.readLen)), int(p.readLen));
    EXPECT_EQ(std::memcmp(dst, raw5000.data(), 5000), 0);
}

TEST_F(FileTest, LoadFileRefusesLabelZeroAndShortBuffers) {
    alignas(32) static u8 dst[0x4000];
    EXPECT_DEATH(load_file(0, dst, sizeof dst), "file index error : idx=0");
    FLAB_POS p = file_resolve(30001);
    EXPECT_DEATH(load_file(30001, dst, int(p.readLen) - 1), "file size ovr : \\[UI.BIN\\],idx=1");
    EXPECT_DEATH(load_file(90001, dst, sizeof dst), "file index error : idx=90001");
}

TEST_F(FileTest, CFileWaitsPollsAndUnpacks) {
    DVDHostSetLatency(1000);
    {
        cFile f(0);
        FLAB_POS p = file_resolve(30001);
        EXPECT_EQ(f.Load(30001, false), int(p.readLen));
        EXPECT_EQ(f.dataSize, p.readLen);
        EXPECT_FALSE(OSIsMEM2Address(f.data));  // mode 0 prefers MEM1
        int r, busy = 0;
        while ((r = f.LoadSync(false)) == -1) busy++;
        EXPECT_GT(busy, 0);
        EXPECT_EQ(r, int(p.readLen));
        EXPECT_EQ(std::memcmp(f.data, raw5000.data(), 5000), 0);
    }
    cFile g(1);
    EXPECT_EQ(g.LoadUnpack(30005, nullptr, true), 3000);
    EXPECT_TRUE(OSIsMEM2Address(g.data));
    EXPECT_EQ(g.unpackedSize, 3000u);
    EXPECT_EQ(klvAddr(g.unpacked) % 32, 0u);
    std::vector<u8> want = pattern(3000);
    EXPECT_EQ(std::memcmp(g.unpacked, want.data(), 3000), 0);
    EXPECT_DEATH(g.Load(-3, true), "file index error : idx=-3");
}

TEST_F(FileTest, UnpackBufferSettings) {
    u32 before = UnpackbfSetSize(0x1234);
    EXPECT_EQ(before, 0x400000u);
    EXPECT_EQ(UnpackbfSetSize(0), 0x1234u);
    EXPECT_EQ(UNPACK_BUFF_SIZE, 0x400000u);
    int x;
    UnpackbfSetBuff(&x, 64);
    EXPECT_EQ(UNPACK_BUFF_SIZE, 64u);
    UnpackbfSetBuff(nullptr, 64);
    EXPECT_EQ(UNPACK_BUFF_ADDR, nullptr);
    EXPECT_EQ(UNPACK_BUFF_SIZE, 0x400000u);
}

TEST_F(FileTest, ContainersRelocateInEveryPlacement) {
    for (s8 mode : {s8(-1), s8(0), s8(1)}) {
        u32 top = app_wk.gwork_top;
        u8* b = (u8*)DCLoad(30001, mode);
        ASSERT_NE(b, nullptr);
        if (mode == -1) {
            EXPECT_EQ(klvAddr(b), (top + 15) & ~15u);
        } else {
            EXPECT_EQ(OSIsMEM2Address(b), mode == 1);
        }
        EXPECT_EQ(get_be32(b), 2u);
        EXPECT_EQ(DCCount(b, 0), 2u);
        u8* s0 = DCSection(b, 0);
        EXPECT_GT(s0, b);
        EXPECT_STREQ(klvPtr<const char>(get_be32(s0)), "ab");
        EXPECT_STREQ(klvPtr<const char>(get_be32(s0 + 4)), "cd");
        if (mode != -1) klvMemFree(b);
    }
}

TEST_F(FileTest, BrokenContainerIsRefused) {
    std::vector<u8> c = sample_container();
    u32 r = get_be32(&c[4]);
    put_be32(&c[r + 4], u32(c.size()) + 8);  // a relocation outside the block
    EXPECT_DEATH(DCReloc(c.data(), u32(c.size())), "data container broken");
    // A relocation of a section's count (word 16 of the table) would make the count an address.
    c = sample_container();
    put_be32(&c[r + 4], 16);
    EXPECT_DEATH(DCReloc(c.data(), u32(c.size())), "data container broken : container=0 ofs=0x10");
    std::vector<u8> empty(16, 0);
    put_be32(&empty[4], 12);  // S = 0, K = 0
    DCReloc(empty.data(), 16);
    EXPECT_EQ(get_be32(&empty[4]), 12u);
    // A header that ends before a section's entry: its count word is never read from past the block.
    std::vector<u8> bare(12, 0);
    put_be32(&bare[4], 8);  // S = 0, K = 0
    DCReloc(bare.data(), 12);
    EXPECT_DEATH(DCCountChecked(bare.data(), 12, 40117, 0), "data container broken : container=40117 no section 0");
    c = sample_container();
    DCReloc(c.data(), u32(c.size()), 9);
    EXPECT_EQ(DCCountChecked(c.data(), u32(c.size()), 9, 0), 2u);
    EXPECT_DEATH(DCCountChecked(c.data(), 20, 9, 1), "container=9 no section 1");
    EXPECT_DEATH(DCCountChecked(c.data(), u32(c.size()), 9, 2), "container=9 no section 2");
}

TEST_F(FileTest, CutsAndLayoutsAreConvertedAtTheCursor) {
    u8* area = (u8*)klvMemGet(256, 32, 1);
    u8* cur = area + 3;
    KLV_TEXCUT* t = nullptr;
    EXPECT_EQ(TCLoad(30003, &t, &cur), 2);
    EXPECT_EQ((u8*)t, area + 16);
    EXPECT_EQ(cur, area + 16 + 32);
    EXPECT_EQ(t[0].u, 1);
    EXPECT_EQ(t[0].h, 4);
    EXPECT_EQ(t[0].kind, 1);
    EXPECT_EQ(t[0].col, 0x80112233u);
    EXPECT_EQ(t[1].w, 7);
    EXPECT_EQ(t[1].col, 0x40445566u);
    klvMemFree(area);
    u32 top = gwork_align(16);
    EXPECT_EQ(TCLoad(30003, &t, nullptr), 2);
    EXPECT_EQ(klvAddr(t), top);
    EXPECT_EQ(app_wk.gwork_top, top + 32 + (gametest::sanitized() ? 16 : 0));  // and the sanitizer's red zone

    u32 at = gwork_align(16);
    STRUC_LAYOUT* l = LOLoad(30004);
    EXPECT_EQ(klvAddr(l), at + 8);
    EXPECT_EQ(l[0].x, 103);
    EXPECT_EQ(l[0].y, 104);
    EXPECT_EQ(l[0].dh, 110);
    EXPECT_EQ(l[0].col, 0x80A0B0C0u);
    EXPECT_EQ(l[1].kind, 211);
    EXPECT_EQ(l[1].col, 0x11223344u);
}

TEST_F(FileTest, ExtraMessageTableComesFromFile40004) {
    MESSTLoad();
    ASSERT_EQ(app_wk.mess, &mess_tbl);
    EXPECT_EQ(mess_tbl.ex_num, 2);
    EXPECT_STREQ(MESSGet(2, 0), "first");
    EXPECT_STREQ(MESSGet(2, 1), "second");
    EXPECT_STREQ(MESSGet(2, 2), "");
    EXPECT_STREQ(MESSGet(2, -1), "");
}

// The extra message table's container must have its section, and every string word must have been
// relocated into the block (one missing from the relocation list still holds a bare offset).
TEST_F(FileTest, BrokenExtraMessageTableIsRefused) {
    struct Case {
        std::vector<u8> blk;
        const char* msg;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}, "message table broken : file=40004 no section 0"},
        // S = 2, R = 36, section 0 at 28 (one word: offset 32), section 1 at 32 ("hi"), K = 0
        {{0, 0, 0, 2, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 3,
          0, 0, 0, 32, 'h', 'i', 0, 0, 0, 0, 0, 0},
         "message table broken : file=40004 entry=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        replace_archive("DAT.BIN", {packed(pattern(10)), packed(pattern(10)), packed(pattern(10)), packed(c.blk)});
        EXPECT_DEATH(MESSTLoad(), c.msg);
    }
    // With its relocation (K = 1, the word at 28) the same table loads.
    std::vector<u8> good = cases[1].blk;
    good[39] = 1;
    good.insert(good.end(), {0, 0, 0, 28});
    replace_archive("DAT.BIN", {packed(pattern(10)), packed(pattern(10)), packed(pattern(10)), packed(good)});
    MESSTLoad();
    EXPECT_STREQ(MESSGet(2, 0), "hi");
}

// Unpacked sizes near 4 GiB must not wrap the room checks into small numbers.
TEST_F(FileTest, UnpackedSizesNear4GiBAreRefused) {
    std::vector<u8> huge = {0xFC, 0xAA, 0x55, 0xA7, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x5F, 0xFF, 0x2A, 0x00};
    replace_archive("UI.BIN", {huge});
    EXPECT_DEATH(load_zfont(), "font gwork ovr : file=30001");
    EXPECT_DEATH(
        {
            cFile f(1);
            f.LoadUnpack(30001, nullptr, true);
        },
        "MEMAlloc failed : size=0xfffffff0");
}

// An empty entry is a broken file for every reader of packed files, refused before any of its
// (missing) bytes is read.
TEST_F(FileTest, EmptyEntriesAreRefusedAsBrokenFiles) {
    replace_archive("UI.BIN", {{}});
    replace_archive("DAT.BIN", {{}});
    KLV_TEXCUT* t = nullptr;
    EXPECT_DEATH(LOLoad(30001), "file broken : \\[UI.BIN\\],idx=1 size=0");
    EXPECT_DEATH(TCLoad(30001, &t, nullptr), "file broken : \\[UI.BIN\\],idx=1 size=0");
    EXPECT_DEATH(load_zfont(), "file broken : \\[UI.BIN\\],idx=1 size=0");
    EXPECT_DEATH(DCLoad(40000, -1, nullptr), "file broken : \\[DAT.BIN\\],idx=1 size=0");
    EXPECT_DEATH(
        {
            cFile f(1);
            f.LoadUnpack(30001, nullptr, true);
        },
        "file broken : \\[UI.BIN\\],idx=1 size=0");
}

TEST_F(FileTest, HandWrittenTablesReadAsTheirBytesSay) {
    // Cuts: fields swapped, the two spare bytes as they were; the writer gives the same bytes.
    KLV_TEXCUT* t = nullptr;
    EXPECT_EQ(TCLoad(30006, &t, nullptr), 2);
    EXPECT_EQ(t[0].u, 0x0102);
    EXPECT_EQ(t[0].v, 0x0304);
    EXPECT_EQ(t[0].w, 5);
    EXPECT_EQ(t[0].h, 6);
    EXPECT_EQ(t[0].kind, 2);
    EXPECT_EQ(t[0].rsv[0], 0xAA);
    EXPECT_EQ(t[0].rsv[1], 0xBB);
    EXPECT_EQ(t[0].col, 0x80112233u);
    EXPECT_EQ(t[1].h, 0x40);
    EXPECT_EQ(t[1].kind, 3);
    EXPECT_EQ(t[1].col, 0x40445566u);
    std::vector<u8> w = texCutFile({{0x0102, 0x0304, 5, 6, 2, 0x80112233}, {0x10, 0x20, 0x30, 0x40, 3, 0x40445566}});
    ASSERT_EQ(w.size(), 32u);
    for (int i : {10, 11, 26, 27}) w[i] = kHandCuts[i];
    EXPECT_TRUE(std::equal(w.begin(), w.end(), kHandCuts.begin()));

    // Layout: the record that ends early has its halfwords converted and nothing past the file's
    // end is touched.
    u32 at = gwork_align(16);
    std::memset(klvPtr<u8>(at + 60), 0x5A, 4);
    STRUC_LAYOUT* l = LOLoad(30007);
    EXPECT_EQ(klvAddr(l), at + 8);
    EXPECT_EQ(l[0].f0, 0x0100);
    EXPECT_EQ(l[0].x, 0x0103);
    EXPECT_EQ(l[0].w, 0x0105);
    EXPECT_EQ(l[0].tu, 0x0107);
    EXPECT_EQ(l[0].dw, 0x0109);
    EXPECT_EQ(l[0].kind, 0x010B);
    EXPECT_EQ(l[0].col, 0x80A0B0C0u);
    EXPECT_EQ(l[1].y, 0x0204);
    EXPECT_EQ(l[1].kind, 0x020B);
    for (int i = 0; i < 4; i++) EXPECT_EQ(peek(klvPtr<u8>(at + 60) + i), 0x5A);
    LayoutRec r{};
    for (int h = 0; h < 12; h++) r.f[h] = u16(0x0100 + h);
    r.col = 0x80A0B0C0;
    std::vector<u8> lw = layoutFile({r});
    ASSERT_EQ(lw.size(), 36u);
    EXPECT_TRUE(std::equal(lw.begin() + 8, lw.end(), kHandLayout.begin() + 8));

    // Container: container number 30007 is file 30008.
    u8* b = static_cast<u8*>(DCLoad(30007, -1));
    EXPECT_EQ(DCSection(b, 0), b + 28);
    EXPECT_EQ(DCSection(b, 1), b + 32);
    EXPECT_EQ(DCCount(b, 1), 4u);
    EXPECT_EQ(get_be32(b + 28), klvAddr(b) + 32);
    EXPECT_STREQ(klvPtr<const char>(get_be32(b + 28)), "wxy");
}

}  // namespace
