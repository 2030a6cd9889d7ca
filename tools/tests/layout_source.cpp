// The readable sources of cut tables and layouts: the bytes their writers make from a small source,
// and the refusals of bad sources, each naming the file and the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/layout_source.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

const std::string kCutHead = "# two cuts\ncut,u,v,w,h,kind,col\n";
const std::string kLayoutHead = "row,f1,x,y,w,h,u,v,dw,dh,kind,col\n";

TEST(CutSource, RowsBecomeLittleEndianSixteenByteRecords) {
    // The second row has blanks around its fields and a hexadecimal number, so both spellings must
    // be read. Two rows against a minimum of 2 shows that the limit itself is allowed.
    const std::vector<TexCutRec> cuts =
        texCutRows(csvParse(kCutHead + "0,1,2,30,-4,2,0x80FF0010\n1, 0x100 ,0,16,16,0,0\n", "c.csv"), 2);
    // The table has no count in front: two records make 32 bytes. The cut number is checked while
    // reading but not stored. The height -4 is the 16-bit value 0xFFFC, hence FC FF, and the kind
    // fills bytes 8 to 11, ahead of the colour.
    const std::vector<u8> want = {
        0x01, 0x00, 0x02, 0x00, 0x1E, 0x00, 0xFC, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0xFF, 0x80,
        0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(texCutFile(cuts), want);
}

TEST(LayoutSource, RowsBecomeACountAndTwentyEightByteRecords) {
    const std::vector<LayoutRec> cells =
        layoutRows(csvParse(kLayoutHead + "0,7,-10,20,32,16,8,4,-40,20,1,0xFF000080\n", "l.csv"), 1);
    // Eight bytes of count come first, then the record: 6 + 4 + 8 + 4 + 2 + 4 = 28 bytes. The kind
    // takes two bytes here, not four as in a cut, so the colour starts at byte 24 of the record.
    const std::vector<u8> want = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // one record
        0x00, 0x00, 0x07, 0x00, 0x00, 0x00,                          // f0, f1, f2 (f0, f2 absent: 0)
        0xF6, 0xFF, 0x14, 0x00,                                      // x -10, y 20
        0x20, 0x00, 0x10, 0x00, 0x08, 0x00, 0x04, 0x00,              // texture 32 x 16 at (8, 4)
        0xD8, 0xFF, 0x14, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF,  // shown -40 x 20, kind 1, colour
    };
    EXPECT_EQ(layoutFile(cells), want);
}

// A bad source, the rows the game requires, and what the refusal must name: where and why.
struct Case {
    // The whole source with its head, since line numbers count from its first line.
    std::string text;
    // 0 sets no lower limit, so a case that is about something else is not refused for having few
    // rows.
    int minRows;
    // File name and line, or the file name alone where the fault is in the header or the row count
    // and belongs to no data row.
    const char* where;
    const char* why;
};

// N is deduced from the array, so a case can be added without touching a count. An exception other
// than CsvError is not caught here and fails the test.
template <size_t N, class Read>
void expectRefused(const Case (&cases)[N], Read read) {
    for (const Case& c : cases) {
        try {
            read(c);
            // Reached when the source was accepted. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const CsvError& e) {
            // Both texts are looked for inside the message, which may therefore say more than the
            // case lists.
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST(CutSource, BadSourcesAreRefusedNamingFileAndLine) {
    const Case cases[] = {
        {kCutHead + "1,0,0,8,8,0,0\n", 0, "c.csv line 3", "cut 1 where cut 0 is due"},
        {kCutHead + "0,0,0,8,8,0,0\n0,0,0,8,8,0,0\n", 0, "c.csv line 4", "cut 0 where cut 1 is due"},
        {kCutHead + "0,-1,0,8,8,0,0\n", 0, "c.csv line 3", "\"u\" out of range"},
        {kCutHead + "0,0,0,40000,8,0,0\n", 0, "c.csv line 3", "\"w\" out of range"},
        {kCutHead + "0,0,0,8,8,0,0x1FFFFFFFF\n", 0, "c.csv line 3", "\"col\" out of range"},
        {kCutHead + "0,0,0,8,eight,0,0\n", 0, "c.csv line 3", "\"h\" is not a number"},
        {kCutHead + "0,0,0,8,8,0\n", 0, "c.csv line 3", "fields where the header has"},
        {"cut,u,v,w,h,col\n0,0,0,8,8,0\n", 0, "c.csv", "no column \"kind\""},
        {"cut,u,v,w,h,kind,col,x\n", 0, "c.csv", "unknown column \"x\""},
        {kCutHead + "0,0,0,8,8,0,0\n", 140, "c.csv", "1 cuts where the game reads 140"},
    };
    // Parsing happens inside the guarded call too, so a refusal counts whether it comes from
    // csvParse or from texCutRows.
    expectRefused(cases, [](const Case& c) { texCutRows(csvParse(c.text, "c.csv"), c.minRows); });
}

TEST(LayoutSource, BadSourcesAreRefusedNamingFileAndLine) {
    // A valid row: in the first case the fault can then lie only in the line after it, and in the
    // last only in the row count.
    const std::string row = "0,0,10,10,8,8,0,0,8,8,0,0\n";
    // The texture width -8 is refused although the record test accepts a shown width of -40: a
    // negative size is for the shown size. The source without dh lacks f1 as well, yet dh is what
    // gets named, because f1 may be left out.
    const Case cases[] = {
        {kLayoutHead + row + "2,0,10,10,8,8,0,0,8,8,0,0\n", 0, "l.csv line 3", "row 2 where row 1 is due"},
        {kLayoutHead + "0,0,10,10,-8,8,0,0,8,8,0,0\n", 0, "l.csv line 2", "\"w\" out of range"},
        {kLayoutHead + "0,0,40000,10,8,8,0,0,8,8,0,0\n", 0, "l.csv line 2", "\"x\" out of range"},
        {kLayoutHead + "0,70000,10,10,8,8,0,0,8,8,0,0\n", 0, "l.csv line 2", "\"f1\" out of range"},
        {kLayoutHead + "0,0,10,10,8,8,0,0,8,8,-1,0\n", 0, "l.csv line 2", "\"kind\" out of range"},
        {"row,x,y,w,h,u,v,dw,kind,col\n", 0, "l.csv", "no column \"dh\""},
        {"row,x,y,w,h,tu,v,dw,dh,kind,col\n", 0, "l.csv", "unknown column \"tu\""},
        {kLayoutHead + row, 312, "l.csv", "1 rows where the game reads 312"},
    };
    expectRefused(cases, [](const Case& c) { layoutRows(csvParse(c.text, "l.csv"), c.minRows); });
    EXPECT_EQ(layoutRows(csvParse(kLayoutHead, "l.csv")).size(), 0u) << "an empty layout where none is required";
}

// The fuzz seeds are sources the readers accept, so fuzzing starts from inside the format.
TEST(LayoutSource, FuzzSeedsAreAccepted) {
    const std::string dir = GAME_SOURCE_DIR "/tools/tests/fuzz/corpus/";
    // The minimum makes a seed with fewer than two cuts fail as well, so an empty seed would be
    // noticed.
    for (const char* f : {"small", "mirrored", "commented"}) EXPECT_NO_THROW(texCutRows(csvRead(dir + "cut_source/" + f), 2)) << f;
    for (const char* f : {"small", "flags", "commented"}) EXPECT_NO_THROW(layoutRows(csvRead(dir + "layout_source/" + f), 1)) << f;
}

// The disc tool turns a listed source into the game's file, packed like any other, and refuses a
// broken source naming it and its line; nothing else of the list is touched.
TEST(LayoutSource, MkdiscConvertsListedSources) {
    // mkdtemp writes the unique name over the X's, so this must be a writable array, and it may be
    // copied into dir only after the call.
    char tmpl[] = "/tmp/layout_source_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, tool = std::string(GAME_BINARY_DIR) + "/tools/mkdisc";
    // An ASSERT inside a lambda returns from the lambda alone: a failed write is reported, but the
    // test goes on.
    auto put = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(toolWriteFile(dir + "/src/" + name, reinterpret_cast<const u8*>(text.data()), text.size()));
    };
    // The error file is written anew by each run, so after the second run it holds that run's
    // messages alone.
    auto run = [&] { return std::system((tool + " " + dir + "/out --src " + dir + "/src 2>" + dir + "/err").c_str()); };
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/src").c_str()), 0);
    const std::string cutText = kCutHead + "0,1,2,30,-4,2,0x80FF0010\n1,0x100,0,16,16,0,0\n";
    const std::string loText = kLayoutHead + "0,7,-10,20,32,16,8,4,-40,20,1,0xFF000080\n";
    put("fixed_ids.txt", "label 30005\n");
    // @7 gives the next file number 7 and the following ones count on: 7, 8 and 9, as read back
    // below.
    put("UI.BIN.list", "@7\nt.cut.csv\nl.lo.csv\nplain.csv\n");
    put("t.cut.csv", cutText);
    put("l.lo.csv", loText);
    put("plain.csv", "a,b\n");
    ASSERT_EQ(run(), 0);
    std::vector<u8> arc;
    ASSERT_TRUE(toolReadFile(dir + "/out/UI.BIN", arc));
    auto fileAt = [&](int i) {
        const KLV_ARC_ENTRY e = klvFileIndexEntry(0, arc.data(), i);
        std::vector<u8> packed(arc.begin() + e.offset, arc.begin() + e.offset + e.size);
        // The packed data itself tells its unpacked size, which must be known before the output is
        // allocated.
        std::vector<u8> out(klvUnpackGetSize(packed.data(), u32(packed.size())));
        klvUnpack(packed.data(), out.data(), u32(packed.size()), u32(out.size()));
        return out;
    };
    // The expected bytes come from the same library calls, so this checks that the tool applies
    // them; the byte layout itself is checked by hand in the tests above.
    EXPECT_EQ(fileAt(7), texCutFile(texCutRows(csvParse(cutText, "t.cut.csv"))));
    EXPECT_EQ(fileAt(8), layoutFile(layoutRows(csvParse(loText, "l.lo.csv"))));
    EXPECT_EQ(fileAt(9), std::vector<u8>({'a', ',', 'b', '\n'}));
    put("t.cut.csv", kCutHead + "0,1,2,30,-4,2,0x80FF0010\n2,0,0,16,16,0,0\n");
    EXPECT_NE(run(), 0);
    std::vector<u8> err;
    toolReadFile(dir + "/err", err);
    const std::string said(err.begin(), err.end());
    EXPECT_NE(said.find("t.cut.csv line 4"), std::string::npos) << said;
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
