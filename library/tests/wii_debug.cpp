// Diagnostics: Shift-JIS to JIS, strings, the build date, the calendar and the fatal error.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "library/klv_work.h"
#include "library/wii_calender.h"
#include "library/wii_debug.h"
#include "platform/host/options.h"
#include "platform/endian.h"
#include "platform/os/os_host.h"
#include "tools/lib/klv_pack.h"

TEST(Diagnostics, SjisToJisTable) {
    struct { u32 sjis, jis; } cases[] = {
        {0x8140, 0x2121},  // ideographic space, first cell
        {0x829F, 0x2421},  // trail byte 0x9F moves to the next row
        {0x8197, 0x2177},  // full-width "＠", the font's stand-in glyph
        {0x889F, 0x3021},  // first kanji
        {0x9FFC, 0x5E7E},  // last cell below 0xE0
        {0xE040, 0x5F21},  // the second lead range
        {0xEAA4, 0x7426},  // a valid code far beyond any small font
        {0x8180, 0x2160},  // trail 0x80 follows 0x7E
        {0x41, 0},         // a single byte is no two-byte code
        {0xA0A0, 0},       // lead byte outside both ranges
    };
    for (const auto& c : cases) EXPECT_EQ(SjisToJis(c.sjis), c.jis) << std::hex << c.sjis;
}

TEST(Diagnostics, StringHelpers) {
    char buf[32];
    hstrcpy(buf, "abc");
    hstrcat(buf, "de");
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(hstrlen(buf), 5);
    EXPECT_EQ(hstrlen(""), 0);
    EXPECT_EQ(hstrcmp("abc", "abc"), 0);
    EXPECT_EQ(hstrcmp("abc", "abd"), 1);
    EXPECT_EQ(hstrcmp("ab", "abc"), 1);
    EXPECT_EQ(hstrncmp("abc", "abd", 2), 0);
    EXPECT_EQ(hstrncmp("abc", "abd", 3), 1);
    EXPECT_EQ(hstrncmp("ab", "ab", 5), 0);
    EXPECT_EQ(hstrncmp("ab", "abc", 5), 1);
}

TEST(Diagnostics, BuildDateSplits) {
    struct { const char* date; int y, m, d; } cases[] = {
        {"Oct 29 2012", 2012, 10, 29},
        {"Jan  5 2011", 2011, 1, 5},
        {"Dec 31 1999", 1999, 12, 31},
        {"Foo 12 2012", 2012, 13, 12},
        {"Jan", 0, 1, 0},  // cut short: nothing is read past the terminator
        {"", 0, 13, 0},
    };
    for (const auto& c : cases) {
        int out[3];
        klvDebDateCnv(c.date, out);
        EXPECT_EQ(out[0], c.y) << c.date;
        EXPECT_EQ(out[1], c.m) << c.date;
        EXPECT_EQ(out[2], c.d) << c.date;
    }
}

TEST(Diagnostics, CalendarMonthForms) {
    // The virtual calendar starts at 2012-01-01 10:00:00.
    ASSERT_EQ(hostOptions().clock, "2012-01-01 10:00:00");
    u32 y, mo, d, h, mi, s;
    Calendar_GetDate(&y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y, 2012u);
    EXPECT_EQ(mo, 1u);  // 1-12 here
    EXPECT_EQ(d, 1u);
    EXPECT_EQ(h, 10u);
    u32 id = Calendar_GetDateID();
    EXPECT_EQ(id >> 26, 12u);
    EXPECT_EQ((id >> 22) & 0xF, 0u);  // 0-11 in the identifier
    EXPECT_EQ((id >> 17) & 0x1F, 1u);
    EXPECT_EQ((id >> 12) & 0x1F, 10u);
    // 2012-10-29 16:06:26, as a later time of the same clock.
    OSCalendarTime td{};
    td.year = 2012; td.mon = 9; td.mday = 29; td.hour = 16; td.min = 6; td.sec = 26;
    OSSleepTicks(OSCalendarTimeToTicks(&td) + OSMillisecondsToTicks(1) - OSHostNow());
    EXPECT_EQ(Calendar_GetDateID(), 12u << 26 | 9u << 22 | 29u << 17 | 16u << 12 | 6u << 6 | 26u);
}

namespace {
struct Exited {
    OSHostExitKind kind;
};
void throwOnExit(OSHostExitKind kind) { throw Exited{kind}; }
} // namespace

TEST(Diagnostics, FatalErrorReportsAndStops) {
    hostOptions().headless = true;
    OSHostSetExitHandler(throwOnExit);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int kind = -1;
    try {
        sys_err_prt("FAILED klv_main:%d Lines", 112);
    } catch (const Exited& e) {
        kind = e.kind;
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    OSHostSetExitHandler(nullptr);
    EXPECT_EQ(kind, OS_EXIT_FATAL);
    // The message once, on standard error, framed; nothing on standard output.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find("\n###### sys error ######\nFAILED klv_main:112 Lines\n###### sys error ######\n\n"), 0u) << err;
    EXPECT_EQ(err.find("FAILED klv_main:112 Lines", 40), std::string::npos) << "printed twice:\n" << err;
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_DEBTEXT);
    EXPECT_TRUE(klvwk.flag & KLV_FLAG_CPRINT);
    EXPECT_EQ(std::string(get_sys_err_txt()),
              "\n\n  ###### sys error ######\n\n   FAILED klv_main:112 Lines\n\n  ###### sys error ######");
}

TEST(Diagnostics, ReleaseBuildPrintsNothing) {
    if (!klvIsReleaseBuild() || hostOptions().trace) GTEST_SKIP() << "debug build";
    klvwk.flag |= KLV_FLAG_CPRINT | KLV_FLAG_DEBTEXT;
    testing::internal::CaptureStdout();
    cprintf("--- mchg start H:%d L:%d ---\n", 1, 2);
    bprintf("text");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(textbuff_top, 0);
}

TEST(Diagnostics, DebugTextFillsUpToItsLastByteThenDrops) {
    const bool trace = hostOptions().trace;
    hostOptions().trace = true;  // debug output on, as in a debug build
    klvwk.flag |= KLV_FLAG_DEBTEXT;
    bprintf_clr();
    std::string chunk(1000, 'a');
    bprintf("%s", chunk.c_str());
    bprintf("%s", chunk.c_str());
    EXPECT_EQ(textbuff_top, 2000);
    bprintf("%s", std::string(48, 'b').c_str());  // 2,048 would not leave room for the terminator
    EXPECT_EQ(textbuff_top, 2000);
    bprintf("%s", std::string(47, 'c').c_str());  // exactly 2,047
    EXPECT_EQ(textbuff_top, 2047);
    EXPECT_EQ(textbuff[2047], '\0');
    EXPECT_EQ(textbuff[2046], 'c');
    eprintf("disc %d", 4);
    EXPECT_STREQ(errdisp_txt, "disc 4");
    EXPECT_EQ(errdisp_cnt, 9600);
    bprintf_clr();
    EXPECT_EQ(textbuff_top, 0);
    EXPECT_EQ(textbuff[0], '\0');
    errdisp_cnt = 0;
    hostOptions().trace = trace;
}

namespace {
// A font of n glyphs in the library's font format; glyph i is filled with the byte i.
std::vector<u8> makeFont(int n) {
    std::vector<std::vector<u8>> packed;
    for (int i = 0; i < n; i++) {
        std::vector<u8> cell(12 * 25, static_cast<u8>(i));
        packed.push_back(klvPack(cell.data(), cell.size()));
    }
    std::vector<u8> font(4 + 4 * n);
    put_le32(font.data(), static_cast<u32>(n));
    for (int i = 0; i < n; i++) {
        put_le32(font.data() + 4 + 4 * i, static_cast<u32>(font.size()));
        font.insert(font.end(), packed[i].begin(), packed[i].end());
    }
    return font;
}
} // namespace

TEST(Diagnostics, FontGlyphLookupFallsBackToTheAtSign) {
    // 0x8197 is JIS 0x2177: row 1, cell 87, glyph index 86, the last one of this font.
    std::vector<u8> font = makeFont(87);
    klvFontCodeSet(40, -33, -279);
    struct { int code, glyph; } cases[] = {
        {0x41, 0},     // one-byte range: 0x41 + (-33) - 32
        {0x141, 10},   // second range: 0x141 + (-279) - 32
        {0x205, 45},   // third range: 0x205 + 40 - 512
        {0x8197, 86},  // the at sign itself
        {0x8140, 0},   // JIS 0x2121: the first cell
        {0x889F, 86},  // JIS 0x3021, row 16: beyond this font
        {0x20, 86},    // an index below 0
        {0xA0A0, 86},  // no two-byte code at all
    };
    for (const auto& c : cases) {
        u8 out[12 * 25];
        std::memset(out, 0xEE, sizeof out);
        klvFontGet(font.data(), u32(font.size()), c.code, out);
        EXPECT_EQ(out[0], c.glyph) << std::hex << c.code;
        EXPECT_EQ(out[299], c.glyph) << std::hex << c.code;
    }
    klvFontCodeSet(0, 0, 0);
}

// The font's size bounds every glyph: nothing is read past the file's end.
TEST(Diagnostics, FontGlyphsStayInsideTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    hostOptions().headless = true;
    klvFontCodeSet(0, 0, 0);
    const std::vector<u8> good = makeFont(3);  // glyph 2 is the file's last bytes
    struct {
        const char* what;
        std::vector<u8> font;
        int code;  // 0x20 + k: glyph k
        int want;  // byte the cell holds afterwards
    } cases[] = {
        {"the last glyph, whole", good, 0x22, 2},
        {"a count beyond the offsets the file can hold", [&] {
             std::vector<u8> f = good;
             put_le32(f.data(), 1000);
             return f;
         }(), 0x20 + 200, 0xEE},
        {"an offset at the file's end", [&] {
             std::vector<u8> f = good;
             put_le32(f.data() + 4 + 4 * 2, static_cast<u32>(f.size()));
             return f;
         }(), 0x22, 0xEE},
        {"a four-byte file", std::vector<u8>(4, 0), 0x20, 0xEE},
    };
    for (auto& c : cases) {
        u8 out[12 * 25];
        std::memset(out, 0xEE, sizeof out);
        klvFontGet(c.font.data(), static_cast<u32>(c.font.size()), c.code, out);
        EXPECT_EQ(out[0], c.want) << c.what;
        EXPECT_EQ(out[299], c.want) << c.what;
    }
    // The last glyph's packed bytes cut by the file's end: refused as broken, not read on.
    std::vector<u8> cut(good.begin(), good.end() - 3);
    u8 out[12 * 25];
    EXPECT_DEATH(klvFontGet(cut.data(), static_cast<u32>(cut.size()), 0x22, out), "klv_melt");
}
