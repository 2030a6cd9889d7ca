// Message tables: source parsing, Shift-JIS conversion checked against the font, the container's
// bytes, and the tool refusing a character the font cannot draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/endian.h"
#include "tools/lib/font_build.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/mess_build.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

// A font file of FONT_GLYPHS glyphs, all inked except `blank_index`.
std::vector<u8> fake_font(int blank_index = -1) {
    // One non-zero byte is enough to make a cell count as inked; the all-zero cell is the blank
    // one.
    u8 ink[FONT_CELL_BYTES] = {}, none[FONT_CELL_BYTES] = {};
    ink[100] = 0x5A;
    std::vector<u8> pi = klvPack(ink, sizeof ink), pn = klvPack(none, sizeof none);
    std::vector<u8> f(4 + 4 * FONT_GLYPHS);
    // Little-endian, unlike the message container: a glyph count, then one offset per glyph from
    // the start of the file. Glyphs share the two packed cells, so the font stays small. The
    // second offset is rounded up to a multiple of 4, so a 13-byte packed cell would take 16.
    put_le32(&f[0], FONT_GLYPHS);
    u32 at_ink = u32(f.size()), at_none = at_ink + u32((pi.size() + 3) & ~size_t(3));
    for (int i = 0; i < FONT_GLYPHS; i++) put_le32(&f[4 + 4 * size_t(i)], i == blank_index ? at_none : at_ink);
    f.insert(f.end(), pi.begin(), pi.end());
    // Fills the rounding gap with zeros so the blank cell lands exactly at the offset already
    // written in the table.
    f.resize(at_none, 0);
    f.insert(f.end(), pn.begin(), pn.end());
    return f;
}

TEST(MessBuild, OneTableHasThisLayout) {
    MessTables utf8, sjis;
    std::string err;
    ASSERT_TRUE(messParse("; menu\n0: あA\n1: 漢\n", utf8, &err)) << err;
    ASSERT_TRUE(messConvert(utf8, fake_font(), sjis, &err)) << err;
    std::vector<u8> got = messTableFile(sjis, &err);
    // Words are big-endian. The header is 12 bytes plus 8 per section, 28 here, padded to 32. "あA"
    // takes 4 bytes with its terminator, so the second string starts at 48 + 4 = 52. The
    // relocations give the positions of the words that hold offsets, 32 and 36, not the offsets
    // themselves.
    const u8 want[] = {
        0, 0, 0, 2,  0, 0, 0, 64,  0, 0, 0, 0,     // S = 2, relocations at 64
        0, 0, 0, 32, 0, 0, 0, 2,                   // section 0: the addresses, 2 messages
        0, 0, 0, 48, 0, 0, 0, 2,                   // section 1: the strings
        0, 0, 0, 0,                                // pad to 16
        0, 0, 0, 48, 0, 0, 0, 52,                  // 32: offsets of the two strings
        0, 0, 0, 0, 0, 0, 0, 0,                    // pad
        0x82, 0xA0, 'A', 0, 0x8A, 0xBF, 0,         // 48: "あA", "漢"
        0, 0, 0, 0, 0, 0, 0, 0, 0,                 // pad to 64
        0, 0, 0, 2,  0, 0, 0, 32,  0, 0, 0, 36,    // two relocations
    };
    EXPECT_EQ(got, std::vector<u8>(want, want + sizeof want));
}

TEST(MessBuild, TablesGapsAndEscapes) {
    MessTables t;
    std::string err;
    // The leading @table adds no empty table before it, skipped numbers 0 and 2 become empty
    // strings, and the carriage return is dropped. A # inside a message is plain text.
    ASSERT_TRUE(messParse("@table\n1: a\\nb\n3: c\\\\d #c444\n@table\n0: x\r\n", t, &err)) << err;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], (std::vector<std::string>{"", "a\nb", "", "c\\d #c444"}));
    EXPECT_EQ(t[1], (std::vector<std::string>{"x"}));
    // The second table's addresses are section 1, its strings section 3.
    MessTables sjis;
    ASSERT_TRUE(messConvert(t, fake_font(), sjis, &err)) << err;
    std::vector<u8> f = messTableFile(sjis, &err);
    // Two tables make four sections, so the header needs 12 + 4 * 8 = 44 bytes. Section i has its
    // offset at 12 + 8i and its count at 16 + 8i. Count 0 is 4 because the gaps are counted too.
    ASSERT_GE(f.size(), 44u);
    EXPECT_EQ(get_be32(&f[0]), 4u);
    EXPECT_EQ(get_be32(&f[16]), 4u);  // count 0
    EXPECT_EQ(get_be32(&f[24]), 1u);  // count 1
    EXPECT_EQ(get_be32(&f[get_be32(&f[20])]), get_be32(&f[36]));  // table 1 entry 0 = start of section 3
}

TEST(MessBuild, BadSourceLinesAreNamed) {
    const struct {
        const char* src;
        const char* err;
    } cases[] = {
        {"0: a\nzz\n", "line 2: expected \"N: text\""},
        {"2: a\n1: b\n", "line 2: message 1 out of order"},
        {"0: a\\t\n", "line 1: unknown escape"},
        {": a\n", "line 1: expected \"N: text\""},
    };
    for (const auto& c : cases) {
        MessTables t;
        std::string err;
        EXPECT_FALSE(messParse(c.src, t, &err)) << c.src;
        EXPECT_EQ(err, c.err);
    }
}

TEST(MessBuild, CharactersTheFontCannotDrawAreRefused) {
    // 漢 is JIS row 20 cell 33: glyph 19 * 94 + 32.
    const int kan = 19 * 94 + 32;
    // A blank of -1 leaves every glyph inked, so those refusals come from the character itself.
    // Only the second case depends on ink: glyph 1818 exists but is empty. The last text is a
    // three-byte UTF-8 sequence cut after two bytes.
    const struct {
        const char* text;
        int blank;
        bool ok;
        const char* err;
    } cases[] = {
        {"薔薇とＡＢ、。　", -1, true, ""},  // extra kanji, full-width forms, the blank space
        {"漢", kan, false, "the font has no glyph for Shift-JIS 8ABF"},
        {"弌", -1, false, "the font has no glyph for Shift-JIS 989F"},  // level 2, not an extra
        {"ⅰ", -1, false, "the font has no glyph for Shift-JIS FA40"},  // beyond the JIS rows
        {"ｱ", -1, false, "byte 0xB1 is not text"},
        {"a\tb", -1, false, "byte 0x09 is not text"},
        {"\xF0\x9F\x98\x80", -1, false, "not convertible to Shift-JIS"},
        {"\xE3\x81", -1, false, "not convertible to Shift-JIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Two good messages come first, so the error has to carry the index 2 and not just 0.
        MessTables utf8 = {{"ok", "ok", c.text}}, sjis;
        std::string err;
        EXPECT_EQ(messConvert(utf8, fake_font(c.blank), sjis, &err), c.ok);
        if (!c.ok) {
            EXPECT_EQ(err, std::string("table 0 message 2: ") + c.err);
        }
    }
    // A truncated font draws nothing.
    std::vector<u8> cut = fake_font();
    // Keeps the count and the first 15 offsets. The count still promises FONT_GLYPHS, but あ is
    // glyph 3 * 94 + 1 = 283, whose offset would be at byte 1136.
    cut.resize(64);
    MessTables utf8 = {{"あ"}}, sjis;
    std::string err;
    EXPECT_FALSE(messConvert(utf8, cut, sjis, &err));
}

TEST(MessTool, RefusesWithTheMessageNumber) {
    const std::string tool = std::string(GAME_BINARY_DIR) + "/tools/mkmess";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mkmess not built";
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/mkmessXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    ASSERT_TRUE(toolWriteFile(dir + "/font.bin", fake_font()));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(dir + "/good.txt") << "0: はい\n1: いいえ\n";
    std::ofstream(dir + "/bad.txt") << "0: はい\n7: 弌\n";
    std::string run = "'" + tool + "' " + dir + "/good.txt " + dir + "/font.bin " + dir + "/good.bin";
    EXPECT_EQ(std::system(run.c_str()), 0);
    std::vector<u8> out;
    ASSERT_TRUE(toolReadFile(dir + "/good.bin", out));
    EXPECT_EQ(get_be32(&out[16]), 2u);
    // Stderr goes to a file so the wording can be checked. The number reported is the 7 from the
    // source, although it is only the second message written there.
    run = "'" + tool + "' " + dir + "/bad.txt " + dir + "/font.bin " + dir + "/bad.bin 2>" + dir + "/err.txt";
    EXPECT_NE(std::system(run.c_str()), 0);
    std::stringstream ss;
    ss << std::ifstream(dir + "/err.txt").rdbuf();
    EXPECT_NE(ss.str().find("table 0 message 7: the font has no glyph for Shift-JIS 989F"), std::string::npos) << ss.str();
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.bin"));
    std::filesystem::remove_all(dir);
}

}  // namespace
