// Container source descriptions: the bytes they give, their errors, and a container made by the tool
// read back through the game's loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/dc_source.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace fs = std::filesystem;

namespace {

// The doubled backslash leaves \x21 for the parser, which turns it into '!'. That text then takes
// 4 bytes with its closing zero, so "cd" starts at offset 4 of section 1, where the second ptr
// aims. Section 0 points at a section declared after it, so a target can be checked only once the
// later sections are known.
const char* kSource =
    "; two names and a record that points at the second\n"
    "section 2\n"
    "  ptr 1 0\n"
    "  ptr 1 4      # \"cd\"\n"
    "section 2\n"
    "  text \"ab\\x21\"\n"
    "  text \"cd\"\n"
    "section 1\n"
    "  half 7 -1\n"
    "  zero 4\n"
    "  reloc 4 0 4\n"
    "  byte 1\n"
    "  align 4\n";

TEST(ContainerSource, GivesTheseBytes) {
    std::vector<DcSection> s;
    std::string err;
    ASSERT_TRUE(dcParseSource(kSource, s, &err)) << err;
    std::vector<u8> got = dcBuild(s, &err);
    // Blocks start on multiples of 16: the header takes 12 + 3 * 8 = 36 bytes, so section 0 goes
    // to 48; its 8 bytes end at 56, so section 1 goes to 64; that ends at 71, so section 2 goes to
    // 80. A pointer word holds its target's offset in the file until it is loaded: reloc 4 0 4
    // puts 48 + 4 = 52 at 80 + 4 = 84, and 84 is the last entry of the relocation table.
    const u8 want[] = {
        0, 0, 0, 3,  0, 0, 0, 96,  0, 0, 0, 0,       // S = 3, relocations at 96
        0, 0, 0, 48, 0, 0, 0, 2,                     // section 0 at 48, 2 elements
        0, 0, 0, 64, 0, 0, 0, 2,                     // section 1 at 64
        0, 0, 0, 80, 0, 0, 0, 1,                     // section 2 at 80
        0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,        // pad to 48
        0, 0, 0, 64, 0, 0, 0, 68,                    // 48: "ab!", "cd"
        0, 0, 0, 0,  0, 0, 0, 0,
        'a', 'b', '!', 0, 'c', 'd', 0, 0,            // 64
        0, 0, 0, 0,  0, 0, 0, 0,
        0, 7, 0xFF, 0xFF, 0, 0, 0, 52,               // 80: halves 7 and -1, the word pointing at 52
        1, 0, 0, 0,  0, 0, 0, 0,                     // the byte, aligned; pad to 96
        0, 0, 0, 3,  0, 0, 0, 48, 0, 0, 0, 52, 0, 0, 0, 84,  // three relocations
    };
    EXPECT_EQ(got, std::vector<u8>(want, want + sizeof want));
}

// A malformed statement is reported by its line, a bad pointer by its section and the word's
// position there. The word must lie wholly inside its section and be aligned (reloc 2 fails
// although 8 bytes would hold it), and its target must exist: ptr 0 5 aims past the end of a
// 4-byte section.
TEST(ContainerSource, ErrorsNameTheLine) {
    const struct {
        const char* src;
        const char* err;
    } cases[] = {
        {"word 1\n", "line 1: \"word\" before the first section"},
        {"section 1\nword 0x100000000\n", "line 2: bad value \"0x100000000\""},
        {"section 1\nbyte 256\n", "line 2: bad value \"256\""},
        {"section 1\nhalf\n", "line 2: half needs values"},
        {"section 1\ntext ab\n", "line 2: text \"...\""},
        {"section 1\ntext \"ab\n", "line 2: text \"...\""},
        {"section\n", "line 1: section COUNT"},
        {"section 1\nfrob 1\n", "line 2: unknown statement \"frob\""},
        {"section 1\nptr 1 0\n", "section 0: pointer at 0 does not fit"},
        {"section 1\nzero 2\nreloc 0 0 0\n", "section 0: pointer at 0 does not fit"},
        {"section 1\nzero 8\nreloc 2 0 0\n", "section 0: pointer at 2 does not fit"},
        {"section 1\nptr 0 5\n", "section 0: pointer at 0 does not fit"},
        // a position that wraps past 4 GiB back into the section
        {"section 1\nzero 8\nreloc 0xFFFFFFFC 0 0\n", "section 0: pointer at 4294967292 does not fit"},
        // one word relocated twice would point past its target
        {"section 1\nzero 8\nreloc 4 0 0\nreloc 4 0 4\n", "section 0: pointer at 4 is named twice"},
        {"section 1\nptr 0 0\nreloc 0 0 4\n", "section 0: pointer at 0 is named twice"},
    };
    for (const auto& c : cases) {
        std::vector<DcSection> s;
        std::string err;
        EXPECT_FALSE(dcParseSource(c.src, s, &err)) << c.src;
        // Only the start of the message is compared, so what follows it, such as further usage
        // text, is not fixed by this test.
        EXPECT_EQ(err.substr(0, std::string(c.err).size()), c.err) << c.src;
    }
}

TEST(ContainerTool, LoadsThroughTheGame) {
    const std::string tool = std::string(GAME_BINARY_DIR) + "/tools/mkcontainer";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mkcontainer not built";
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a string
    // literal.
    char tmpl[] = "/tmp/mkcontXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the tool opens it.
    std::ofstream(dir + "/c.txt") << kSource;
    ASSERT_EQ(std::system(("'" + tool + "' " + dir + "/c.txt " + dir + "/c.bin").c_str()), 0);
    std::vector<u8> dc;
    ASSERT_TRUE(toolReadFile(dir + "/c.bin", dc));
    // DAT.BIN file 2 is label 40002, container 40001.
    std::string err;
    // The one-byte filler takes the first place in DAT.BIN, which makes the container file 2.
    std::vector<u8> arc, filler = klvPack((const u8*)"x", 1);
    ASSERT_TRUE(arcBuild({filler, klvPack(dc.data(), dc.size())}, arc, &err)) << err;
    ASSERT_TRUE(toolWriteFile(dir + "/DAT.BIN", arc));
    // Reuses arc, so DAT.BIN has to be written before this. The other four archives exist but hold
    // no files.
    ASSERT_TRUE(arcBuild({}, arc, &err));
    for (const char* n : {"GRP.BIN", "SCN.BIN", "SCN_SH.BIN", "UI.BIN"}) ASSERT_TRUE(toolWriteFile(dir + "/" + n, arc));

    OSInit();
    ASSERT_NE(klvInitMem(), 0);
    DVDHostSetRoot(dir);
    DVDHostSetLatency(0);
    klvwk.mode = 0;
    klvwk.flag = 0;
    u8* pool = (u8*)klvMemGet(0x40000 + 64, 64, 1);
    // Base, top and reset all start at the pool's first byte; the end is set 64 bytes short of the
    // allocation.
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x40000;
    app_wk.gwork_sp = 32;
    u8* mcb = (u8*)klvMemGet(0x10000, 32, 1);
    klvsys.mcb_buf = mcb;
    klvsys.mcb_buf_size = 0x10000;
    file_init();

    for (s8 mode : {s8(-1), s8(0), s8(1)}) {
        // Cast to int because an s8 would be printed as a character.
        SCOPED_TRACE(int(mode));
        u8* b = static_cast<u8*>(DCLoad(40001, mode));
        ASSERT_NE(b, nullptr);
        // The section addresses must fall within the dc.size() bytes from b, which a bare file
        // offset such as 48 would not.
        u32 lo = klvAddr(b), hi = lo + u32(dc.size());
        EXPECT_EQ(get_be32(b), 3u);
        for (int k = 0; k < 3; k++) {
            u32 at = klvAddr(DCSection(b, k));
            EXPECT_GE(at, lo);
            EXPECT_LT(at, hi);
        }
        EXPECT_EQ(DCCount(b, 0), 2u);
        EXPECT_EQ(DCCount(b, 2), 1u);
        u8* s0 = DCSection(b, 0);
        // In the file this word was 64, the offset of section 1. It must now be an address that
        // klvPtr can turn into a host pointer.
        EXPECT_STREQ(klvPtr<const char>(get_be32(s0)), "ab!");
        EXPECT_STREQ(klvPtr<const char>(get_be32(s0 + 4)), "cd");
        u8* s2 = DCSection(b, 2);
        EXPECT_EQ(get_be16(s2), 7u);
        EXPECT_EQ(get_be16(s2 + 2), 0xFFFFu);
        EXPECT_EQ(get_be32(s2 + 4), klvAddr(s0 + 4));  // the relocated word points at the second name
    }
    klvMemFree(pool);
    klvMemFree(mcb);
    fs::remove_all(dir);
}

}  // namespace
