// Reads by file label, cFile, data containers, texture cuts and layouts on a disc made by the tools.
#include "app/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/work.h"
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_file.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/container.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

namespace {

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

class FileTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OSInit();
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        char tmpl[] = "/tmp/appfileXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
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
                                           packed(layoutFile({l1, l2})), packed(pattern(3000))};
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
    std::vector<u8> empty(16, 0);
    put_be32(&empty[4], 12);  // S = 0, K = 0
    DCReloc(empty.data(), 16);
    EXPECT_EQ(get_be32(&empty[4]), 12u);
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
    EXPECT_EQ(app_wk.gwork_top, top + 32);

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

}  // namespace
